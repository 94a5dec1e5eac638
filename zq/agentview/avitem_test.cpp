// Item views: hidden until their chest opens or their owner goes, falling
// on their carrier and landing with a glow and the drop sound, dimmed and
// filtered when reserved for another agent, kept while a character picks
// them up, and the module's lists bounded.
#include "zq/agentview/avitem.h"

#include "zq/agentview/av.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avgadget.h"
#include "zq/agentview/avsound.h"

#include "zq/agentview/test/avgadgetdouble.h"
#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avrecordtest.h"
#include "zq/agentview/test/avsoundrecord.h"

#include "zq/gadget/cli/gadgetcli.h"
#include "zq/item/cli/itemcli.h"

#include "engine/text/text.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "zq/char/cli/charappear.h"

#include <random>

using namespace avtest;
using IAgentView::AvGadget;
using IAgentView::AvItem;

namespace {

// Follows item views from their announcement through fall, landing and reservation to pick-up,
// with gadget, agent and sound doubles standing around them. The fixture stores the models and
// item data, and its Create helper puts the agent on the map before the view is made. Time moves
// when a test calls AvTriggerUpdate, so falls and activations can be stopped halfway. Results are
// read from the view's flags and models, the list counts, the recorded sounds and the posted
// messages. Tests that depend on a hidden item announce it before they create it.
constexpr uint32_t ITEM_PLAIN = 1, ITEM_CINEMATIC = 2, ITEM_NO_GLOW = 3, ITEM_SWORD = 4;
// BuildModel hands the data flags to ConstItemColorIsDefault, which decides whether the model's
// texture is recoloured. The fixture's items all carry this flag.
constexpr uint32_t UNDYED = ITEM_FLAG_ALT_DYE;

class Item : public AgentView {
protected:
    // The items share one box model and differ in type and flags, so a difference in sound, glow
    // or drawing comes from the data. The carrier's second sequence lasts 3 seconds: a fall that
    // played it instead of the first would still be going when the tests expect the landing.
    void SetUp () override {
        AgentView::SetUp();
        MissionDoubleReset();
        GadgetDoubleReset();
        ItemCliRemoveAllData();
        AvTriggerClockReset();
        AvSoundInit();
        PlayedSounds().clear();
        // The glow, and the carrier whose first sequence lasts half a
        // second.
        ModelFileStoreAt(AV_ITEM_GLOW_FILE, {});
        TestModel fall;
        fall.sequences = { { 7, 0.5f }, { 9, 3 } };
        ModelFileStoreAt(AV_ITEM_FALL_FILE, fall);
        const FileId box = ModelFileStoreId({});
        ItemCliSetData(ITEM_PLAIN, { box, 0, 0, 0, 0, UNDYED });
        ItemCliSetData(ITEM_CINEMATIC, { box, 6, 0, 0, 0, UNDYED });
        ItemCliSetData(ITEM_NO_GLOW, { box, 10, 0, 0, 0, UNDYED | ITEM_DATA_FLAG_NO_GLOW });
        ItemCliSetData(ITEM_SWORD, { box, 7, 0, 0, 0, UNDYED });
        TestModel chest;
        chest.sequences = { { GADGET_SEQ_ACTIVATE, 2, 0, 1 }, { GADGET_SEQ_IDLE, 1 } };
        GadgetDoubleSetType(0, { ModelFileStoreId(chest), 0x2, 100, L"" });
    }
    void TearDown () override {
        // The records go while the module's lists still exist, because an item's destructor looks
        // through the pick-ups. The manager is started again afterwards, before the base fixture's
        // own TearDown runs.
        ManagerShutdown();
        ItemViewsShutdown();
        AvTriggerClearAll();
        AvActionPoolsClear();
        AvSoundShutdown();
        CharVisShutdown();
        ManagerInit();
        AgentView::TearDown();
        ItemCliRemoveAllData();
        GadgetDoubleReset();
    }
    // The point is set first because the constructor already builds the model at the agent's
    // position. The hit test counts on this place, 300, 300 at height 0.
    static AvItem * Create (AgentId agent, uint32_t item) {
        AgentDouble(agent).point = { 300, 300, 0, 0 };
        return ItemViewCreate(agent, item);
    }
    // Counts the recorded sounds of one file. It serves for pick-up sounds as well as drops.
    static unsigned Drops (const std::wstring & file) {
        unsigned n = 0;
        for (const PlayedSound & p : PlayedSounds())
            n += p.file == file;
        return n;
    }
    // Gives what Animate returns: 1 for an item drawn, 0 for one left out.
    static unsigned Draw (AvItem * item) {
        TArray<HGrModel> list;
        return item->Animate(false, 0.01f, &list);
    }
};

TEST_F(Item, AnItemDroppedByAChestWaitsForItsActivationThenFallsAndLands) {
    AgentDouble(5).point = { 300, 300, 0, 0 };
    AvGadget * chest = GadgetViewCreate(5, 0);
    ASSERT_NE(chest, nullptr);
    AvItemExpectDrop(10, 5);
    AvItem * item = Create(10, ITEM_PLAIN);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->TestFlags(ITEM_VIEW_FLAG_SHOWN));
    EXPECT_EQ(item->GetGlowModel(), nullptr);
    EXPECT_EQ(Draw(item), 0u);
    // The view used up the announcement when it was made. The pair of item and owner is still
    // listed, and that is what the activation will find.
    EXPECT_EQ(ItemPendingDropCount(), 0u);
    EXPECT_EQ(Drops(IdPath(ItemDropSound(0))), 0u);

    AvGadgetActivate(5, 0);
    // A tiny step lets the activation start the drop and uses up almost nothing of the half-second
    // fall. The fall is then 0.4 seconds old at the next check and still going, and 0.6 at the one
    // after, when it has landed.
    AvTriggerUpdate(0.001f);
    EXPECT_TRUE(item->TestFlags(ITEM_VIEW_FLAG_SHOWN));
    EXPECT_NE(item->GetFallModel(), nullptr);
    EXPECT_EQ(item->GetGlowModel(), nullptr);
    EXPECT_EQ(Draw(item), 1u);
    // It lands when the carrier's sequence ends.
    AvTriggerUpdate(0.4f);
    EXPECT_NE(item->GetFallModel(), nullptr);
    AvTriggerUpdate(0.2f);
    EXPECT_EQ(item->GetFallModel(), nullptr);
    EXPECT_NE(item->GetGlowModel(), nullptr);
    EXPECT_EQ(Drops(IdPath(ItemDropSound(0))), 1u);
    // A second activation drops nothing more.
    AvGadgetActivate(5, 0);
    AvTriggerUpdate(1);
    EXPECT_EQ(Drops(IdPath(ItemDropSound(0))), 1u);

    // The agent view stops while an item falls: the triggers go first,
    // then the records.
    AvItemExpectDrop(11, 5);
    AvItem * falling = Create(11, ITEM_PLAIN);
    AvGadgetActivate(5, 0);
    AvTriggerUpdate(0.001f);
    ASSERT_NE(falling->GetFallModel(), nullptr);
    // With the triggers cleared first, the item's destructor must find its own trigger list empty
    // and not cancel something already gone.
    AvTriggerClearAll();
    ManagerShutdown();
    EXPECT_EQ(AvTriggerPendingCount(), 0u);
    ManagerInit();
}

TEST_F(Item, DropsOfItemsWithoutRecordsAndOfOwnersThatGoStillShow) {
    AgentDouble(5).point = { 300, 300, 0, 0 };
    GadgetViewCreate(5, 0);
    // The chest opens before the item's record comes: it comes landed.
    AvItemExpectDrop(10, 5);
    AvGadgetActivate(5, 0);
    AvTriggerUpdate(0.001f);
    AvItem * early = Create(10, ITEM_PLAIN);
    EXPECT_TRUE(early->TestFlags(ITEM_VIEW_FLAG_SHOWN));
    // The glow shows that the item went through Land in its constructor: the chest's opening had
    // taken the announcement back, so nothing was left to hide it.
    EXPECT_NE(early->GetGlowModel(), nullptr);
    // The chest goes before it opens: its items drop.
    AvItemExpectDrop(11, 5);
    AvItem * late = Create(11, ITEM_PLAIN);
    EXPECT_FALSE(late->TestFlags(ITEM_VIEW_FLAG_SHOWN));
    // The owner's end has to start the drop, because no activation can come from this chest any
    // more and the item would stay hidden.
    AvDestroyGadget(5);
    EXPECT_TRUE(late->TestFlags(ITEM_VIEW_FLAG_SHOWN));
    // A character owner that goes drops its items too.
    AgentDouble(6).point = { 300, 300, 0, 0 };
    ASSERT_NE(CharViewCreate(6, 7, 3, 0), nullptr);
    AvItemExpectDrop(12, 6);
    AvItem * carried = Create(12, ITEM_PLAIN);
    EXPECT_FALSE(carried->TestFlags(ITEM_VIEW_FLAG_SHOWN));
    AvDestroyChar(6);
    EXPECT_TRUE(carried->TestFlags(ITEM_VIEW_FLAG_SHOWN));
    // One that dies drops them at its death.
    AgentDouble(9).point = { 300, 300, 0, 0 };
    ASSERT_NE(CharViewCreate(9, 7, 3, 0), nullptr);
    AvItemExpectDrop(14, 9);
    AvItem * loot = Create(14, ITEM_PLAIN);
    // A change of another status bit must not drop anything; the death that follows must.
    AvCharChangeStatus(9, 0x4, false);
    EXPECT_FALSE(loot->TestFlags(ITEM_VIEW_FLAG_SHOWN));
    AvCharSetStatus(9, CHAR_STATUS_DEAD);
    EXPECT_TRUE(loot->TestFlags(ITEM_VIEW_FLAG_SHOWN));
    EXPECT_NE(loot->GetFallModel(), nullptr);
    // An owner without a record, or one that is an item, announces nothing.
    AvItemExpectDrop(13, 77);
    // Agent 77 has no record and agent 10 is an item, so both announcements are refused and item
    // 13 shows as soon as it is made.
    AvItemExpectDrop(13, 10);
    EXPECT_TRUE(Create(13, ITEM_PLAIN)->TestFlags(ITEM_VIEW_FLAG_SHOWN));
}

TEST_F(Item, AnItemReservedForAnotherIsDimmedAndFilteredUntilItsOwnerHasTheFocus) {
    AgentDouble(7).point = { 0, 0, 0, 0 };
    AgentDouble(8).point = { 0, 0, 0, 0 };
    // Without a focus agent, an item with any owner counts as reserved for somebody else.
    AvSetFocusAgent(0);
    AvItem * item = Create(10, ITEM_PLAIN);
    EXPECT_FALSE(item->TestFlags(AV_FLAG_DIMMED));
    EXPECT_TRUE(AvFilterTest(10, AV_TYPE_ITEM | ITEM_FILTER_FOR_VIEWER));
    AvItemSetOwner(10, 7);
    EXPECT_EQ(item->GetOwner(), 7u);
    EXPECT_TRUE(item->TestFlags(AV_FLAG_DIMMED));
    EXPECT_FALSE(AvFilterTest(10, AV_TYPE_ITEM | ITEM_FILTER_FOR_VIEWER));
    // Without the viewer bit the filter does not look at the owner, so the same item passes.
    EXPECT_TRUE(AvFilterTest(10, AV_TYPE_ITEM));
    // The focus moves to the owner (it has a view).
    Add(7, 0, 0, AV_TYPE_GADGET);
    // The dimming must clear through the change of focus alone: the item is neither updated nor
    // given a new owner in between.
    AvSetFocusAgent(7);
    EXPECT_FALSE(item->TestFlags(AV_FLAG_DIMMED));
    EXPECT_TRUE(AvFilterTest(10, AV_TYPE_ITEM | ITEM_FILTER_FOR_VIEWER));
    AvItemSetOwner(10, 0);
    EXPECT_FALSE(item->TestFlags(AV_FLAG_DIMMED));
    // Agent 11 has no item view, and the answer for it is 0.
    EXPECT_EQ(AvItemGetItem(10), ITEM_PLAIN);
    EXPECT_EQ(AvItemGetItem(11), 0u);
}

// The name is the viewer's when the item is for it (no owner, the focus
// agent, an owner gone) and grey otherwise; the title is the name text,
// with the owner's name when the owner is a live character, or the owner's
// name alone; an item the item client forgot shows nothing.
TEST_F(Item, TheNameIsGreyForAnotherAndTheTitleNamesTheCharacterItIsFor) {
    const std::wstring sword = TextEncodeFormat(1, 7, L"sword", 0), stone = TextEncodeFormat(1, 7, L"stone", 0), old = TextEncodeFormat(1, 7, L"of old", 0);
    ASSERT_TRUE(ItemCliSetNames(ITEM_SWORD, sword.c_str(), old.c_str()));
    // The stone has no name text, so its title can hold nothing but the owner's name, or stay
    // empty.
    ASSERT_TRUE(ItemCliSetNames(ITEM_PLAIN, stone.c_str(), nullptr));
    ASSERT_TRUE(CharCliAgentSetName(7, L"Mira"));
    AgentDouble(7).def = ZQ_AGENTDEF_CHAR;
    // Agent 8 is a gadget: it reserves the item and greys the name, but the title does not mention
    // it.
    AgentDouble(8).def = ZQ_AGENTDEF_GADGET;
    AgentDouble(9).def = ZQ_AGENTDEF_CHAR;
    // The focus agent has a record.
    Add(7, 0, 0, AV_TYPE_GADGET);
    Add(9, 0, 0, AV_TYPE_GADGET);
    const std::wstring forMira = TextEncodeFormat(ITEM_TEXT_RESERVED_FOR, 10, L"Mira", 0);
    const std::wstring swordForMira = TextConcatFormat(old.c_str(), ITEM_TEXT_RESERVED_FOR, 10, L"Mira", 0);
    const struct {
        uint32_t item;
        AgentId owner, focus;
        uint32_t color;
        std::wstring title;
        AgentId ownerAfter;
    } cases[] = {
        { ITEM_SWORD, 0, 9, 0, old, 0 },
        { ITEM_SWORD, 7, 9, ITEM_NAME_COLOR_RESERVED, swordForMira, 7 },
        { ITEM_SWORD, 7, 7, 0, swordForMira, 7 }, // the focus agent's own
        { ITEM_PLAIN, 7, 9, ITEM_NAME_COLOR_RESERVED, forMira, 7 }, // no name text
        { ITEM_SWORD, 8, 9, ITEM_NAME_COLOR_RESERVED, old, 8 }, // a gadget's
        { ITEM_PLAIN, 8, 9, ITEM_NAME_COLOR_RESERVED, L"", 8 },
        { ITEM_SWORD, 12, 9, 0, old, 0 }, // an owner no longer there
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.owner << " " << c.focus);
        // The focus is set before the name is asked for, as the colour depends on it. In the last
        // case owner 12 was never set up, so the call forgets it: colour 0, plain title, owner 0.
        AvSetFocusAgent(c.focus);
        AvItem * item = Create(10, c.item);
        ASSERT_TRUE(item);
        item->SetOwner(c.owner);
        AvTagInfo name, title;
        item->GetNameInfo(&name, &title);
        ASSERT_TRUE(name.text);
        EXPECT_EQ(std::wstring(name.text), c.item == ITEM_SWORD ? sword : stone);
        EXPECT_EQ(name.style, 1u);
        EXPECT_EQ(name.color, c.color);
        EXPECT_EQ(name.nearbyColor, c.color);
        EXPECT_EQ(std::wstring(title.text ? title.text : L""), c.title);
        EXPECT_EQ(item->GetOwner(), c.ownerAfter);
        // Removing the view lets the next case start with a new one at agent 10 instead of
        // replacing this one.
        ItemRemove(10);
    }
    AvItem * item = Create(10, ITEM_SWORD);
    // The data goes while the view stays. The outputs are filled with text beforehand, so null
    // afterwards proves that the call emptied them.
    ItemCliRemoveData(ITEM_SWORD);
    AvTagInfo name = { L"x", 1, 1, 1, 1 }, title = name;
    item->GetNameInfo(&name, &title);
    EXPECT_EQ(name.text, nullptr);
    EXPECT_EQ(title.text, nullptr);
    AvSetFocusAgent(0);
}

TEST_F(Item, APickUpKeepsTheItemUntilThePickersPickUpIsDone) {
    AgentDouble(6).point = { 300, 300, 0, 0 };
    ASSERT_NE(CharViewCreate(6, 7, 1, 0), nullptr);
    // The sound and the message are for the focus agent, so the picker has to be it.
    AvSetFocusAgent(6);
    AvItem * item = Create(10, ITEM_SWORD);
    AvItemPickUp(10, 6);
    EXPECT_TRUE(item->TestFlags(ITEM_VIEW_FLAG_PICKING_UP));
    EXPECT_FALSE(AvFilterTest(10, AV_TYPE_ITEM));
    // Removal waits for the pick-up.
    AvItemRemove(10);
    EXPECT_EQ(ItemViewFind(10), item);
    PostedMsgs().clear();
    ItemPickupDone(6, true);
    EXPECT_EQ(ItemViewFind(10), nullptr);
    // The sword is of type 7, whose pick-up sound is 91605 and not the default.
    EXPECT_EQ(Drops(IdPath(ItemPickupSound(7))), 1u);
    // The message carries the item id 4, not the agent id 10.
    EXPECT_EQ(PostedMsgs(), (std::vector<Posted>{ { UI_MSG_ITEM_PICKED_UP, (int32_t)ITEM_SWORD } }));
    EXPECT_EQ(ItemPickupCount(), 0u);

    // Anyone but a character takes it at once.
    Create(11, ITEM_PLAIN);
    // Agent 77 has no character view that could finish a pick-up later, so the item goes in the
    // same call.
    AvItemPickUp(11, 77);
    EXPECT_EQ(ItemViewFind(11), nullptr);
}

TEST_F(Item, APickerThatGoesFirstTakesItsItemsAlongAndTheIdComesBack) {
    AgentDouble(6).point = { 300, 300, 0, 0 };
    CharViewCreate(6, 7, 1, 0);
    Create(10, ITEM_PLAIN);
    Create(11, ITEM_PLAIN);
    AvItemPickUp(10, 6);
    // Two items for one picker: ending its pick-ups must remove both entries in one pass, although
    // the list shrinks while it is walked.
    AvItemPickUp(11, 6);
    PostedMsgs().clear();
    AvDestroyChar(6);
    EXPECT_EQ(ItemViewFind(10), nullptr);
    EXPECT_EQ(ItemViewFind(11), nullptr);
    EXPECT_EQ(ItemPickupCount(), 0u);
    // The items are gone, but a picker that leaves has not completed anything, so no message may
    // tell of it.
    for (const Posted & p : PostedMsgs())
        EXPECT_NE(p.msgId, UI_MSG_ITEM_PICKED_UP);
    // A new record at an id still being picked up replaces it.
    AgentDouble(8).point = { 300, 300, 0, 0 };
    CharViewCreate(8, 7, 1, 0);
    AvItem * old = Create(12, ITEM_PLAIN);
    AvItemPickUp(12, 8);
    CLogCapture log;
    AvItem * fresh = Create(12, ITEM_NO_GLOW);
    EXPECT_TRUE(log.Contains("Agentview type 1024 replaced by item"));
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(ItemViewFind(12), fresh);
    // The replaced view's destructor took its entry along. The new view starts without the
    // picking-up flag.
    EXPECT_EQ(ItemPickupCount(), 0u);
    EXPECT_FALSE(fresh->TestFlags(ITEM_VIEW_FLAG_PICKING_UP));
    (void)old;
    // Without the glow of its data.
    EXPECT_EQ(fresh->GetGlowModel(), nullptr);
    // The character's pick-up ending later finds nothing.
    ItemPickupDone(8, true);
    // Pick-ups are matched by agent id. An entry left over from the old view would have made this
    // call destroy the new one.
    EXPECT_EQ(ItemViewFind(12), fresh);

    // A picker whose id an item takes over ends its pick-ups too.
    AvItem * taken = Create(13, ITEM_PLAIN);
    AvItemPickUp(13, 8);
    EXPECT_EQ(ItemPickupCount(), 1u);
    // Agent 8 is still a character with a pick-up under way. Making an item at its id ends that
    // pick-up as if the character had gone, so item 13 goes too.
    Create(8, ITEM_PLAIN);
    EXPECT_EQ(ItemPickupCount(), 0u);
    EXPECT_EQ(ItemViewFind(13), nullptr);
    (void)taken;
}

TEST_F(Item, ARebuildTakesTheItemsDataAsItIsNow) {
    // Unknown data: no model, and a rebuild is harmless.
    CLogCapture log;
    AvItem * item = Create(10, 77);
    EXPECT_TRUE(log.Contains("item 77 unknown"));
    EXPECT_EQ(item->GetModel(), nullptr);
    // There is no model to release and still no data to build one from, so the rebuild must cope
    // with null on both sides.
    AvItemRebuild(10);
    EXPECT_EQ(item->GetModel(), nullptr);
    // The data comes: the rebuild makes the model; the old one is
    // released at the next update.
    ItemCliSetData(77, { ModelFileStoreId({}), 0, 0, 0, 0, UNDYED });
    AvItemRebuild(10);
    HModel first = item->GetModel();
    ASSERT_NE(first, nullptr);
    // This time a model is already there and has to be replaced.
    AvItemRebuild(10);
    EXPECT_NE(item->GetModel(), nullptr);
    ManagerUpdate(0.01f);
    // An agent without an item view gets a log line and nothing else.
    AvItemRebuild(11);
    EXPECT_TRUE(log.Contains("AvItemRebuild: agent 11 has no item view"));
}

TEST_F(Item, CinematicsDrawOnlyTheirItemTypes) {
    AvItem * plain = Create(10, ITEM_PLAIN);
    AvItem * shown = Create(11, ITEM_CINEMATIC);
    EXPECT_EQ(Draw(plain), 1u);
    // The plain item is of type 0 and the other of type 6, one of the two types a cinematic lets
    // through. Before this both would be drawn.
    ManagerSetFlags(MANAGER_FLAG_CINEMATIC);
    EXPECT_EQ(Draw(plain), 0u);
    EXPECT_EQ(Draw(shown), 1u);
    ManagerClearFlags(MANAGER_FLAG_CINEMATIC);
}

TEST_F(Item, TheHitCylinderIsWiderAndAtLeast25High) {
    AvItem * item = Create(10, ITEM_PLAIN);
    // The box: radius 20, height 40; the item's cylinder 30 wide.
    const struct {
        MathVec3 origin;
        bool hit;
    } rays[] = {
        { { 300 + 25, 0, -10 }, true },
        { { 300 + 31, 0, -10 }, false },
        { { 300, 0, -39 }, true },
        { { 300, 0, -41 }, false },
    };
    // The rays start at y 0 and run towards the item at y 300, so x tests the width and z the
    // height. An offset of 25 is inside the radius of 1.5 * 20 = 30 and 31 is outside. The box's
    // height of 40 exceeds the minimum of 25, so -39 hits and -41 misses.
    for (const auto & c : rays) {
        // The start value is far beyond the item, so the distance itself cannot rule out a hit.
        float distance = 1e9f;
        EXPECT_EQ(item->HitTest(c.origin, { 0, 1, 0 }, &distance), c.hit) << c.origin.x << " " << c.origin.z;
    }
}

TEST_F(Item, TheListsStayBounded) {
    AgentDouble(5).point = { 300, 300, 0, 0 };
    GadgetViewCreate(5, 0);
    CLogCapture log;
    // 296 announcements go into a list of 256, so the first 40, items 100 to 139, fall out.
    for (AgentId item = 100; item < 100 + AV_ITEM_LIST_MAX + 40; ++item)
        AvItemExpectDrop(item, 5);
    EXPECT_EQ(ItemPendingDropCount(), AV_ITEM_LIST_MAX);
    EXPECT_TRUE(log.Contains("the oldest entry goes"));
    // The newest are kept: they drop with the chest.
    AvItem * newest = Create(100 + AV_ITEM_LIST_MAX + 39, ITEM_PLAIN);
    EXPECT_FALSE(newest->TestFlags(ITEM_VIEW_FLAG_SHOWN));
    // Item 100 lost its announcement, so its view shows at once instead of waiting for the chest.
    // Item 395, the last one, still waits.
    AvItem * oldest = Create(100, ITEM_PLAIN);
    EXPECT_TRUE(oldest->TestFlags(ITEM_VIEW_FLAG_SHOWN));
}

TEST_F(Item, ItemSoundsByType) {
    // Each row holds a type, its drop sound and its pick-up sound. Type 1 has no pair of its own,
    // and 46 and 999 lie past the item types; all three must give the defaults.
    const unsigned sounds[][3] = {
        { 0, 91602, 91603 },
        { 19, 91602, 91603 },
        { 24, 91612, 91613 },
        { 32, 91617, 91618 },
        { 26, 91626, 91627 },
        { 7, 91604, 91605 },
        { 10, 91619, 91620 },
        { 20, 91606, 91611 },
        { 1, 91607, 91614 },
        { 46, 91607, 91614 },
        { 999, 91607, 91614 },
    };
    for (const auto & c : sounds) {
        EXPECT_EQ(ItemDropSound(c[0]), c[1]) << c[0];
        EXPECT_EQ(ItemPickupSound(c[0]), c[2]) << c[0];
    }
}

} // namespace

namespace {

TEST_F(Item, SeededCallStreamsOfGadgetsAndItemsNeverAssertAndStayBounded) {
    // The few small ids make gadgets, items and characters meet on the same agent again and again,
    // which exercises replacement. The others try no agent, the ends of the id range and values
    // past it.
    const AgentId ids[] = { 0, 1, 2, 3, 4, 5, 6, 7, 65535, 65536, 0xffffffff };
    const uint32_t items[] = { 0, ITEM_PLAIN, ITEM_CINEMATIC, ITEM_NO_GLOW, ITEM_SWORD, 99 };
    for (AgentId id : ids)
        if (id && id < AGENT_ID_LIMIT)
            AgentDouble(id).point = { 100.0f * (float)(id % 7), 300, 0, 0 };
    CLogCapture log;
    // A fixed seed gives the same calls on each run, so a failure can be repeated.
    std::mt19937 random(124);
    for (int step = 0; step < 6000; ++step) {
        const AgentId agent = ids[random() % std::size(ids)];
        const AgentId other = ids[random() % std::size(ids)];
        const uint32_t bits = random();
        switch (random() % 16) {
            case 0:
                AvCreateGadget(agent, bits % 3);
                break;
            case 1:
                AvDestroyGadget(agent);
                break;
            case 2:
                (bits & 1) ? AvGadgetActivate(agent, bits) : AvGadgetDeactivate(agent, bits);
                break;
            case 3:
                AvGadgetLaunch(agent);
                break;
            case 4:
                AvGadgetSetDisabled(agent, bits & 1);
                AvGadgetGetFlags(agent);
                break;
            case 5:
                AvCreateItem(agent, items[bits % std::size(items)]);
                break;
            case 6:
                AvItemExpectDrop(agent, other);
                break;
            case 7:
                AvItemSetOwner(agent, other);
                break;
            case 8:
                AvItemRebuild(agent);
                break;
            case 9:
                AvItemRemove(agent);
                break;
            case 10:
                AvItemPickUp(agent, other);
                break;
            case 11:
                // CharViewCreate is called directly here, so the test itself sees to it that the
                // id is usable and free.
                if (agent && agent < AGENT_ID_LIMIT && !ManagerFindAgent(agent))
                    CharViewCreate(agent, 7, 1 + bits % 6, 0);
                break;
            case 12:
                AvDestroyChar(agent);
                break;
            case 13:
                ItemPickupDone(agent, bits & 1);
                break;
            case 14:
                AvSetFocusAgent(agent);
                break;
            case 15: {
                // Steps run from 0 to 0.99 seconds, so some end a half-second fall in one go and
                // others leave it under way for the calls that follow.
                AvTriggerUpdate((float)(bits % 100) * 0.01f);
                ManagerUpdate(0.05f);
                TArray<HGrModel> list;
                ManagerDraw(0.05f, &list);
                break;
            }
        }
        // Checked after every step, so a list that grows too long is caught at the call that
        // caused it.
        ASSERT_LE(ItemPendingDropCount(), AV_ITEM_LIST_MAX);
        ASSERT_LE(ItemPickupCount(), AV_ITEM_LIST_MAX);
    }
    // Every pick-up under way is an item's that shows it.
    unsigned pickingUp = 0;
    for (AgentId id = 1; id < ManagerGetCount(); ++id)
        if (const AvItem * item = ItemViewFind(id))
            pickingUp += item->TestFlags(ITEM_VIEW_FLAG_PICKING_UP);
    // The flag on the view and the entry in the list must still agree after the whole stream: an
    // entry without a marked view, or a marked view without an entry, would make the counts
    // differ.
    EXPECT_EQ(ItemPickupCount(), pickingUp);
}

} // namespace
