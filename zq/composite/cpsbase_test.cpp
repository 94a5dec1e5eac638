/*
 * Exercises the composite base and the monster composite against a model double, which records
 * links, scales and geometry in place of a real renderer. A test registers item data and archive
 * files, sets slots, runs an update, and then reads what was linked to the owner's model. Slot
 * calls only mark work, so links are checked after an update call. The item data, agents, models
 * and composite lists are shared by the whole program; the fixture therefore clears the first
 * three around each test, and tests release the composites they make.
 */
#include "zq/composite/cpslocal.h"
#include "zq/composite/test/cpsmodeldouble.h"
#include "zq/composite/test/cpstestdata.h"

#include "base/rtl/math.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"

#include <gtest/gtest.h>

using namespace cpstest;

namespace {

// The base object with a profession of the test's choosing.
class CTestComposite : public CICompositeBase {
public:
    // BuildLink links to m_model, so the owner needs a model before its first update. The base
    // destructor closes it. Tests that want no costumes pass 11, which lies outside 1 to 10.
    explicit CTestComposite(unsigned profession)
        : m_profession(profession) {
        const MathVec3 origin = {};
        m_model = ModelCreateComposite(L"owner", &origin, 0, nullptr);
    }
    unsigned GetProfession () override { return m_profession; }
    unsigned m_profession;
};

constexpr FileId OWNER_FILE = 5000;

class CompositeBase : public testing::Test {
protected:
    // Cleared here as well as in TearDown, so that a test does not depend on what ran before the
    // fixture was first used.
    void SetUp () override {
        ModelDoubleReset();
        ItemCliRemoveAllData();
        CharCliAgentRemoveAll();
    }
    void TearDown () override {
        ItemCliRemoveAllData();
        CharCliAgentRemoveAll();
        ModelDoubleReset();
        // A composite that a test forgot to release would stay in the registry and be seen by the
        // tests after it, so the leak fails the test that caused it.
        EXPECT_EQ(CompositeGetCount(), 0u);
    }
    // An item of a type whose model file is in the archive (or not).
    static void Item (unsigned itemId, FileId file, unsigned type, bool present = true, uint16_t dye = 57400, uint32_t flags = 0) {
        // Setting an id again replaces its data, which the tests use to change an item under a
        // composite. With present false the file is deleted, in case one is left from elsewhere.
        ASSERT_TRUE(ItemCliSetData(itemId, { file, (uint8_t)type, 0, dye, 0, flags }));
        if (present)
            ASSERT_TRUE(WriteArchiveFile(file, { 1, 2, 3 }));
        else
            DeleteArchiveFile(file);
    }
    // The keys come in the order in which the links were made. Update goes through the points from
    // 0 upwards, so an item at two points gives P0 before P1.
    static std::vector<uint32_t> LinkKeys (CICompositeBase * c) {
        std::vector<uint32_t> keys;
        for (const ModelLinkRecord & l : ModelDoubleGet(c->m_model)->links)
            keys.push_back(l.key);
        return keys;
    }
    // A new composite starts without a reference. Taking one and dropping it brings the count back
    // to zero, which destroys the object.
    static void Release (CICompositeBase * c) {
        c->HandleObjectAddRef();
        c->HandleObjectRelease();
    }
};

// Short names for the keys of the four link points, so that the expected lists below read as
// points.
const uint32_t P0 = COMPOSITE_ACTION_POINTS[0];
const uint32_t P1 = COMPOSITE_ACTION_POINTS[1];
const uint32_t P2 = COMPOSITE_ACTION_POINTS[2];
const uint32_t P3 = COMPOSITE_ACTION_POINTS[3];

} // namespace

TEST_F(CompositeBase, ItemTypesPickTheirLinkPoints) {
    struct Case {
        unsigned type;
        std::vector<uint32_t> keys;
    };
    // Covers each mask that CompositeLinkPointsOfType can return: a single bit for each point, two
    // bits for type 32 and none for type 11.
    const Case cases[] = {
        { 5, { P0 } },
        { 35, { P0 } },
        { 2, { P1 } },
        { 42, { P1 } },
        { 16, { P2 } },
        { 24, { P3 } },
        { 32, { P0, P1 } },
        { 11, {} },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.type);
        auto * comp = new CTestComposite(11);
        // Item 10 is defined anew for each case, with a file id that depends on the type, so type
        // 5 uses file 5105.
        Item(10, 5100 + c.type, c.type);
        comp->CompositeBaseSetSlotItem(0, 10, 0);
        CompositeBaseUpdateAll();
        EXPECT_EQ(LinkKeys(comp), c.keys);
        EXPECT_EQ(CompositeGetQueuedCount(), 0u);
        // Taking the item out marks its points again, and the update then unlinks the models. For
        // type 11 no point is marked and the composite is not queued.
        comp->CompositeBaseSetSlotItem(0, 0, 0);
        CompositeBaseUpdateAll();
        EXPECT_TRUE(LinkKeys(comp).empty());
        Release(comp);
    }
}

TEST_F(CompositeBase, SettingTheSameItemAgain) {
    auto * comp = new CTestComposite(11);
    Item(10, 5200, 2);
    comp->CompositeBaseSetSlotItem(1, 10, 0);
    CompositeBaseUpdateAll();
    // The owner's model and the first link are already in this count, so the checks below see only
    // what is made afterwards.
    const unsigned made = ModelDoubleMadeCount();
    comp->CompositeBaseSetSlotItem(1, 10, 0);
    // Same item and same dye: the call returns before it marks anything, so nothing is queued.
    EXPECT_EQ(CompositeGetQueuedCount(), 0u);
    CompositeBaseUpdateAll();
    EXPECT_EQ(ModelDoubleMadeCount(), made);
    // A new dye rebuilds the link; the slot keeps its item.
    comp->CompositeBaseSetSlotItem(1, 10, 77);
    // A dye passed in the call is stored with the flag for an alternative dye, which counts as a
    // change of dye even without a new item.
    EXPECT_EQ(comp->m_slotItemData[1].dyeColor, 77u);
    EXPECT_TRUE(comp->m_slotItemData[1].flags & ITEM_FLAG_ALT_DYE);
    CompositeBaseUpdateAll();
    // Exactly one model more, and still a single link: BuildLink takes the old model off before it
    // puts the new one on.
    EXPECT_EQ(ModelDoubleMadeCount(), made + 1);
    EXPECT_EQ(LinkKeys(comp), (std::vector<uint32_t>{ P1 }));
    Release(comp);
}

TEST_F(CompositeBase, LinkedModelsTakeTheOwnersScale) {
    struct Case {
        float fileScale, top, ownerScale;
        float expected;
    };
    // The third owner is 90 high, which is within 48 to 96, but its own scale of 1.1 makes it 99;
    // 99 / 72 = 1.375 is then held to 1.2. The fifth, at 45, is below 48, and 45 / 72 = 0.625 is
    // raised to 0.8.
    const Case cases[] = {
        { 1.0f, 120, 1, 1.2f }, // 1.667 clamped
        { 1.0f, 72, 1, 1.0f },
        { 1.0f, 90, 1.1f, 1.2f * 0 + 99.0f / 72 > 1.2f ? 1.2f : 99.0f / 72 }, // 99: past 96
        { 1.0f, 40, 1, 0.8f }, // 0.556 clamped
        { 1.0f, 45, 1, 45.0f / 72 < 0.8f ? 0.8f : 45.0f / 72 },
        { 1.3f, 120, 1, 1.3f }, // a file scale wins whatever the size
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileScale << " " << c.top);
        ModelFile owner;
        owner.defaultScale = c.fileScale;
        owner.top = c.top;
        ModelDoubleSetFile(OWNER_FILE, owner);
        const CompositePath path(OWNER_FILE);
        auto * comp = new CTestComposite(11);
        // The composite owns m_model, so the handle made by its constructor is closed before
        // another takes its place. The new one is created from a file because the default scale
        // and the bounds come from there.
        HandleClose(comp->m_model);
        const MathVec3 origin = {};
        comp->m_model = ModelCreate(path.text, &origin, 0, nullptr);
        ModelSetScale(comp->m_model, c.ownerScale);
        Item(10, 5300, 5);
        comp->CompositeBaseSetSlotItem(0, 10, 0);
        CompositeBaseUpdateAll();
        ASSERT_EQ(ModelDoubleGet(comp->m_model)->links.size(), 1u);
        EXPECT_FLOAT_EQ(ModelGetScale(ModelDoubleGet(comp->m_model)->links[0].link), c.expected);
        Release(comp);
    }
}

TEST_F(CompositeBase, AnAbsentLinkFileWaitsInTheQueue) {
    auto * comp = new CTestComposite(11);
    Item(10, 5400, 5, false);
    comp->CompositeBaseSetSlotItem(0, 10, 0);
    // Two updates, to show that a failed try leaves the point marked and the composite queued
    // rather than giving up after the first.
    CompositeBaseUpdateAll();
    CompositeBaseUpdateAll();
    EXPECT_TRUE(LinkKeys(comp).empty());
    EXPECT_TRUE(comp->IsQueued());
    // Bit 0 stands for link point 0, the only one that type 5 uses.
    EXPECT_EQ(comp->m_linkInvalid, 1u);
    ASSERT_TRUE(WriteArchiveFile(5400, { 1 }));
    // No slot is set again here: the mark that was left is enough for the link to be built once
    // the file exists.
    CompositeBaseUpdateAll();
    EXPECT_EQ(LinkKeys(comp), (std::vector<uint32_t>{ P0 }));
    EXPECT_FALSE(comp->IsQueued());
    Release(comp);
}

TEST_F(CompositeBase, ADyedLinkedItemIsDyedThroughItsBase) {
    // The linked model's armour texture is grey; its base texture's alpha
    // is the dye mask (left half opaque).
    ModelFile weapon;
    // Index 1 is the texture that BuildLink dyes. The base is opaque on the left and clear on the
    // right, so in the first row pixel 0 lies inside the mask and pixel 7 outside.
    weapon.blit[1] = MakeDxt5Texture(8, 8, 0xff808080);
    weapon.base[1] = MakeDxt5Texture(8, 8, 0xffffffff, 0x00ffffff);
    ModelDoubleSetFile(5500, weapon);
    auto * comp = new CTestComposite(11);
    Item(10, 5500, 5, true, 0x8000 /* brightness -1/4, no hue */, 0);
    comp->CompositeBaseSetSlotItem(0, 10, 0);
    CompositeBaseUpdateAll();
    ASSERT_EQ(ModelDoubleGet(comp->m_model)->links.size(), 1u);
    HGrTexture blit = nullptr;
    ModelGetTexture(ModelDoubleGet(comp->m_model)->links[0].link, 1, &blit, nullptr);
    const std::vector<uint32_t> p = Pixels(blit);
    // Read back through the same decoding as the dyed pixels. Comparing with 0xff808080 itself
    // could fail, since DXT5 compression is lossy.
    const uint32_t grey = Pixels(weapon.blit[1]).at(7);
    EXPECT_NE(p[0], grey); // dyed where the mask is opaque
    EXPECT_EQ(p[7], grey); // not where it is clear
    HandleClose(blit);
    // A model without an armour texture: logged, not dyed.
    Item(11, 5501, 5, true, 0x8000, 0);
    const std::vector<std::wstring> lines = LogLines([&] {
        comp->CompositeBaseSetSlotItem(0, 11, 0);
        CompositeBaseUpdateAll();
    });
    // File 5501 was given no textures in the double, so the dye has nothing to work on and one
    // line is logged.
    EXPECT_EQ(CountLines(lines, L"does not define an armor texture"), 1u);
    Release(comp);
}

TEST_F(CompositeBase, CostumesReplaceTheBodySlots) {
    // Body set 1's part 0 for profession index 0 is the costume 2801.
    auto * comp = new CTestComposite(3);
    // Indexed by slot; the first two entries are fillers. Slots 2 to 6 get items 20 to 24 with
    // files 5602 to 5606.
    const unsigned own[] = { 0, 0, 20, 21, 22, 23, 24 };
    for (unsigned s = 2; s <= 6; ++s) {
        Item(own[s], 5600 + s, 11, true, 57400);
        comp->CompositeBaseSetSlotItem(s, own[s], 0);
    }
    Item(30, 2801, 11, true, 0x1234, ITEM_FLAG_COMPOSITE);
    comp->CompositeBaseSetSlotItem(7, 30, 0);
    EXPECT_EQ(comp->m_slotItemData[7].fileId, 2801u);
    EXPECT_EQ(comp->m_slotItemData[7].flags & COMPOSITE_OVERRIDE_FLAGS, COMPOSITE_OVERRIDE_FLAGS);
    // The body part for each slot, as BodyPartOfSlot has it. The 0 for slot 4 is a filler, because
    // the loop below leaves that slot out.
    const unsigned parts[] = { 0, 0, 3, 1, 0, 0, 2 };
    for (unsigned s : { 2u, 3u, 5u, 6u }) {
        SCOPED_TRACE(s);
        // Profession 3 gives the table index 2. The costume item carries the file for index 0, so
        // this shows that the set is looked up and the part for the wearer's own profession is
        // taken.
        EXPECT_EQ(comp->m_slotItemData[s].fileId, ConstCostumeGetBodyPart(1, parts[s], 2));
        EXPECT_EQ(comp->m_slotItemData[s].dyeColor, 0x1234u);
        // The slot keeps the id of its own item while the costume covers it; that id is what
        // brings the item back afterwards.
        EXPECT_EQ(comp->m_slotItemId[s], own[s]);
    }
    EXPECT_EQ(comp->m_slotItemData[4].fileId, 5604u); // no hat: slot 4 keeps its own
    // Off again: the slots' own items come back.
    comp->CompositeBaseSetSlotItem(7, 0, 0);
    // Emptying slot 7 sets the four covered slots again, now without an override. Slot 4 is
    // checked too, to show that it came through unchanged.
    for (unsigned s = 2; s <= 6; ++s) {
        EXPECT_EQ(comp->m_slotItemData[s].fileId, 5600 + s) << s;
        EXPECT_EQ(comp->m_slotOverride[s], 0u) << s;
    }
    Release(comp);
    // A monster (profession 11) never takes a costume.
    auto * monster = new CTestComposite(11);
    Item(21, 5603, 11);
    monster->CompositeBaseSetSlotItem(3, 21, 0);
    // Slot 7 holds the costume item here as well, but without a valid profession no override is
    // looked up for it or for slot 3.
    monster->CompositeBaseSetSlotItem(7, 30, 0);
    EXPECT_EQ(monster->m_slotOverride[3], 0u);
    EXPECT_EQ(monster->m_slotItemData[3].fileId, 5603u);
    EXPECT_EQ(monster->m_slotOverride[7], 0u);
    Release(monster);
}

TEST_F(CompositeBase, HatCostumeReplacesSlotFour) {
    auto * comp = new CTestComposite(5);
    Item(40, 5704, 11);
    comp->CompositeBaseSetSlotItem(4, 40, 0);
    // The item carries the hat's file for index 0, while profession 5 wears the one for index 4.
    // The two lookups differ so that copying the file of slot 8 into slot 4 would not pass.
    const unsigned hat = ConstCostumeGetHat(3, 0);
    Item(41, hat, 11, true, 0x0042);
    comp->CompositeBaseSetSlotItem(8, 41, 0);
    EXPECT_EQ(comp->m_slotItemData[4].fileId, ConstCostumeGetHat(3, 4));
    // The dye comes from the hat costume, not from item 40.
    EXPECT_EQ(comp->m_slotItemData[4].dyeColor, 0x42u);
    comp->CompositeBaseSetSlotItem(8, 0, 0);
    EXPECT_EQ(comp->m_slotItemData[4].fileId, 5704u);
    Release(comp);
}

TEST_F(CompositeBase, RefreshItemReloadsItsData) {
    auto * comp = new CTestComposite(11);
    Item(10, 5800, 5);
    comp->CompositeBaseSetSlotItem(0, 10, 0);
    CompositeBaseUpdateAll();
    // The slot still holds file 5800 after this. Setting item 10 again would not help, since an
    // unchanged item is compared by dye alone.
    Item(10, 5801, 5);
    CompositeBaseRefreshItem(10);
    EXPECT_EQ(comp->m_slotItemData[0].fileId, 5801u);
    EXPECT_TRUE(comp->IsQueued());
    CompositeBaseUpdateAll();
    // One link, and from the new file: the model of file 5800 was replaced, not joined by a
    // second.
    ASSERT_EQ(ModelDoubleGet(comp->m_model)->links.size(), 1u);
    EXPECT_EQ(ModelDoubleGet(ModelDoubleGet(comp->m_model)->links[0].link)->file, CompositePath(5801).text);
    Release(comp);
}

TEST_F(CompositeBase, MonsterScaleFromTheColourWord) {
    ASSERT_TRUE(CharCliMonsterClassSet(40, { 5900, 0 }));
    struct Case {
        uint32_t percent;
        float scale;
        bool set;
        unsigned logged;
    };
    // 6 is the lowest percentage taken as it stands and 5 the highest that is replaced by 100,
    // which is also logged once.
    const Case cases[] = { { 100, 1.0f, false, 0 }, { 120, 1.2f, true, 0 }, { 6, 0.06f, true, 0 }, { 5, 1.0f, false, 1 }, { 0, 1.0f, false, 1 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.percent);
        // The percentage sits in the top byte, so 120 is stored as 0x78000000.
        ASSERT_TRUE(CharCliAgentSetColorShift(700, c.percent << 24));
        auto * m = new CICompositeMonster;
        HModel model = nullptr;
        float scale = 0;
        const std::vector<std::wstring> lines = LogLines([&] { m->CompositeMonsterInitFromAgent(700, 40, {}, &model, &scale); });
        EXPECT_FLOAT_EQ(scale, c.scale);
        EXPECT_FLOAT_EQ(ModelGetScale(model), c.scale);
        EXPECT_EQ(CountLines(lines, L"100% is used"), c.logged);
        // The init call handed out a handle of its own; releasing the composite closes only the
        // other one.
        HandleClose(model);
        Release(m);
    }
}

TEST_F(CompositeBase, AgentGeometryOfCompositeAgentsOnly) {
    const uint16_t ids[] = { 4, 5 };
    // Both agents have the same ids and only 801 has the class flag, so a difference between them
    // can come only from the flag.
    ASSERT_TRUE(CharCliAgentSetCompositeIds(801, 2, ids));
    ASSERT_TRUE(CharCliAgentSetCompositeIds(802, 2, ids));
    ASSERT_TRUE(CharCliAgentSetClassFlags(801, CHAR_CLASS_FLAG_COMPOSITE));
    auto * m = new CICompositeMonster;
    m->CompositeMonsterInitFromFile(5950, 6, {}, nullptr);
    EXPECT_EQ(ModelDoubleGet(m->m_model)->geometryFiles, (std::vector<uint32_t>{ 6 }));
    m->CompositeBaseSetAgentGeometry(802);
    // The count is still the one from the init call, so the agent without the flag caused no
    // second set of geometry.
    EXPECT_EQ(ModelDoubleGet(m->m_model)->geometrySets, 1u);
    m->CompositeBaseSetAgentGeometry(801);
    // The agent's ids replace geometry 6 and are not added to it.
    EXPECT_EQ(ModelDoubleGet(m->m_model)->geometryFiles, (std::vector<uint32_t>{ 4, 5 }));
    Release(m);
}

namespace {

// A composite whose Update is the test's: it notes its turn and finishes
// or stays queued as told.
class CQueuedComposite : public CTestComposite {
public:
    // Queues itself when made, so the order of creation is the order in the queue. The vector is
    // borrowed and has to outlive the composite.
    CQueuedComposite(std::vector<int> * order, int name)
        : CTestComposite(11), m_order(order), m_name(name) {
        CompositeBaseQueue();
    }
    // Replaces the building of links altogether, so the test sees only how the queue treats the
    // two results.
    bool Update () override {
        m_order->push_back(m_name);
        return !m_waiting;
    }
    std::vector<int> * m_order;
    int m_name;
    bool m_waiting = false;
};

} // namespace

TEST_F(CompositeBase, AFramesUpdateTakesTheOldestWithinItsBudget) {
    std::vector<int> order;
    std::vector<CQueuedComposite *> made;
    // Three more than one call can visit, so that some composites are left for a second call.
    const int n = int(COMPOSITE_UPDATE_BUDGET) + 3;
    for (int i = 0; i < n; ++i)
        made.push_back(new CQueuedComposite(&order, i));
    // The first waits for its files: it goes behind the others and does not
    // hold them up.
    made[0]->m_waiting = true;
    CompositeUpdate();
    std::vector<int> expected;
    for (int i = 0; i < int(COMPOSITE_UPDATE_BUDGET); ++i)
        expected.push_back(i);
    EXPECT_EQ(order, expected);
    // The three not reached, and composite 0, which went to the tail when its Update returned
    // false.
    EXPECT_EQ(CompositeGetQueuedCount(), 4u);
    order.clear();
    CompositeUpdate();
    // Those left, oldest first, then the waiting one, each once a call.
    expected = { int(COMPOSITE_UPDATE_BUDGET), n - 2, n - 1, 0 };
    // With a budget of B, the queue held B, B + 1, B + 2 and then 0. Composite 0 was the tail when
    // the call began, so the call ends with it and does not visit it twice.
    EXPECT_EQ(order, expected);
    EXPECT_EQ(CompositeGetQueuedCount(), 1u);
    made[0]->m_waiting = false;
    order.clear();
    CompositeUpdate();
    // Once it no longer waits, a single visit finishes it and takes it off the queue.
    EXPECT_EQ(order, std::vector<int>{ 0 });
    EXPECT_EQ(CompositeGetQueuedCount(), 0u);
    for (CQueuedComposite * c : made)
        Release(c);
}
