/*
 * Runs player composites through the class itself and through the handle-based API, and checks the
 * outcome on the records that a model double keeps. Test data is written once for the suite and
 * loaded again before each test. A typical test builds a composite from an appearance word, puts
 * items into slots through the client item table, lets CompositeUpdate do the queued work, and
 * then reads geometry, textures or links. State set on a composite reaches the model's geometry
 * list only at that update, so checks made before it would see the old list. The item table, the
 * model double and the composite data are shared by all the tests, which must also give back the
 * references they take.
 */
#include "zq/composite/composite.h"
#include "zq/composite/cpslocal.h"
#include "zq/composite/test/cpsmodeldouble.h"
#include "zq/composite/test/cpsplayerdata.h"
#include "zq/composite/test/cpstestdata.h"

#include "base/rtl/array.h"
#include "zq/const/const.h"

#include "engine/gr/grtex2d.h"

#include <gtest/gtest.h>

using namespace cpstest;

namespace {

// Common ground for the tests: fresh shared state on both sides of each one, and helpers that
// create, equip and inspect a composite. TearDown expects a composite count of zero.
class CompositePlayer : public testing::Test {
protected:
    static void SetUpTestSuite () {
        ASSERT_TRUE(WritePlayerFiles());
    }
    // The data is loaded per test, not per suite, because one test swaps in an empty data file and
    // the next must not inherit it.
    void SetUp () override {
        ASSERT_TRUE(CompositeDataLoad(PLAYER_DATA_FILE));
        ModelDoubleReset();
        ItemCliRemoveAllData();
        GrTextureSetModificationBudget(false);
    }
    // CompositeReset comes before the count check because it lets go of the controlled player,
    // which otherwise still counts as a live composite after its creator has closed the handle.
    void TearDown () override {
        CompositeReset();
        ItemCliRemoveAllData();
        ModelDoubleReset();
        EXPECT_EQ(CompositeGetCount(), 0u);
    }
    // Returns a composite with one reference that the caller must release, or null if
    // initialisation refuses the word. The reference is taken before CompositePlayerInit so that
    // the failure path can end the object with an ordinary release. The model handle handed out is
    // closed at once; tests go on using p->m_model, which relies on the composite holding the
    // model itself.
    static CICompositePlayer * Make (uint32_t word, uint32_t flags = 0) {
        auto * p = new CICompositePlayer;
        p->HandleObjectAddRef();
        HModel model = nullptr;
        float scale = 0;
        if (!p->CompositePlayerInit(flags, 0, word, {}, &model, &scale)) {
            p->HandleObjectRelease();
            return nullptr;
        }
        HandleClose(model);
        return p;
    }
    // Not a plain getter: it runs CompositeUpdate first, so pending changes are applied and the
    // queue moves on. The list is returned by value, so a later update does not alter a result
    // already taken.
    static std::vector<uint32_t> Geometries (CICompositePlayer * p) {
        CompositeUpdate();
        return ModelDoubleGet(p->m_model)->geometryFiles;
    }
    static bool Has (const std::vector<uint32_t> & list, uint32_t id) { return std::find(list.begin(), list.end(), id) != list.end(); }
    // Registers the item in the client table before naming it in the slot. The slot does not
    // decide the component, the composite id does: in slot 2, PART1 lands in component 1 but
    // MASKED in component 3. The default dye 57400 means undyed. A failed ASSERT here leaves only
    // this helper, and the calling test carries on.
    static void Equip (CICompositePlayer * p, unsigned slot, unsigned itemId, uint32_t compositeId, uint16_t dye = 57400, uint32_t flags = ITEM_FLAG_COMPOSITE) {
        ASSERT_TRUE(ItemCliSetData(itemId, { compositeId, 11, 0, dye, 0, flags }));
        p->CompositeBaseSetSlotItem(slot, itemId, 0);
    }
};

} // namespace

TEST_F(CompositePlayer, BuildsTheBodyOfTheAppearance) {
    CICompositePlayer * p = Make(Word(3, 1, 0));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_race, 1u);
    EXPECT_EQ(p->m_profession, 3u);
    const ModelRecord * r = ModelDoubleGet(p->m_model);
    EXPECT_TRUE(r->composite);
    EXPECT_EQ(r->file, CompositePath(1000).text);
    EXPECT_EQ(r->flags, 0x100u);
    const std::vector<uint32_t> g = Geometries(p);
    // The whole vector is compared, so the order counts as well as the contents: face, hair, then
    // the body parts, with BASE4 last.
    EXPECT_EQ(g, (std::vector<uint32_t>{ Geometry(FACE0), Geometry(HAIR0), Geometry(BASE3), Geometry(BASE5), Geometry(BASE6), Geometry(BASE4) }));
    EXPECT_FALSE(p->IsQueued());
    p->HandleObjectRelease();
}

TEST_F(CompositePlayer, SubstitutesAMissingRaceLoggedOnce) {
    struct Case {
        uint32_t word;
        unsigned race, sex, profession;
        unsigned substituted;
    };
    // A row's last number is how many "Substituting" lines are expected. Word(15, 3, 0) has both
    // its race and its profession replaced, yet logs one line, not two.
    const Case cases[] = {
        { Word(3, 1, 0), 1, 0, 3, 0 },
        { Word(3, 0, 0), 1, 0, 3, 1 }, // race 0 has no base parts: race 1
        { Word(3, 2, 1), 1, 1, 3, 1 },
        { Word(15, 3, 0), 1, 0, 5, 1 }, // wild values from the server
        { Word(4, 1, 0), 1, 0, 5, 1 }, // no assets for profession 4: the next that has them
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        CICompositePlayer * p = nullptr;
        // Creation runs inside the lambda so that its log lines are captured; p is captured by
        // reference to bring the result out.
        const std::vector<std::wstring> lines = LogLines([&] { p = Make(c.word); });
        ASSERT_TRUE(p);
        EXPECT_EQ(p->m_race, c.race);
        EXPECT_EQ(p->m_sex, c.sex);
        EXPECT_EQ(p->m_profession, c.profession);
        EXPECT_EQ(CountLines(lines, L"Substituting"), c.substituted);
        p->HandleObjectRelease();
    }
    // Without any data: no composite, no assertion.
    ASSERT_TRUE(WriteArchiveFile(PLAYER_DATA_FILE + 1, { 0 }));
    // Replaces the data loaded by SetUp, so anything added below this line would run without
    // assets.
    ASSERT_TRUE(CompositeDataLoad(PLAYER_DATA_FILE + 1));
    const std::vector<std::wstring> lines = LogLines([&] { EXPECT_FALSE(CompositeCreatePlayer(0, 0, Word(3, 1, 0), nullptr, nullptr, nullptr)); });
    EXPECT_EQ(CountLines(lines, L"Failed to find any composite assets"), 1u);
}

// Heights run from -8 to 7, which is 16 values and 15 steps across a range 0.16 wide. For
// profession 3, sex 0 spans 0.87 to 1.03. Sex 1 starts at 0.81, and height 0 is 8 steps up: 0.81 +
// 0.16 / 15 * 8, about 0.895, slightly above the middle of the range.
TEST_F(CompositePlayer, HeightsSpanTheProfessionsRange) {
    EXPECT_FLOAT_EQ(CompositePlayerGetScale(3, 0, -8), 0.95f - 0.08f);
    EXPECT_FLOAT_EQ(CompositePlayerGetScale(3, 0, 7), 0.95f + 0.08f);
    EXPECT_FLOAT_EQ(CompositePlayerGetScale(3, 1, 0), (0.95f - 0.14f) + 0.16f / 15 * 8);
    CICompositePlayer * p = Make(Word(3, 1, 0, -8));
    EXPECT_FLOAT_EQ(ModelGetScale(p->m_model), 0.87f);
    float scale = 0;
    // A return of 1 means the appearance was applied to the existing composite; 0 means it could
    // not be and the caller has to create another.
    EXPECT_EQ(p->CompositePlayerSetAppearance(Word(3, 1, 0, 7), &scale), 1u);
    EXPECT_FLOAT_EQ(scale, 1.03f);
    EXPECT_FLOAT_EQ(ModelGetScale(p->m_model), 1.03f);
    // Another sex needs a new composite.
    EXPECT_EQ(p->CompositePlayerSetAppearance(Word(3, 1, 1, 7), &scale), 0u);
    // The face changes its geometry.
    EXPECT_EQ(p->CompositePlayerSetAppearance(Word(3, 1, 0, 7, 1), &scale), 1u);
    // The earlier refusal for the other sex left the composite usable: the new face arrives on the
    // same object.
    EXPECT_TRUE(Has(Geometries(p), Geometry(FACE1)));
    p->HandleObjectRelease();
}

TEST_F(CompositePlayer, OverlayItemsAddAndOthersReplace) {
    CICompositePlayer * p = Make(Word(3, 1, 0));
    Equip(p, 3, 1, ARMOUR);
    std::vector<uint32_t> g = Geometries(p);
    EXPECT_TRUE(Has(g, Geometry(ARMOUR)));
    EXPECT_FALSE(Has(g, Geometry(BASE5))); // component 4's body part
    Equip(p, 3, 2, OVERLAY);
    g = Geometries(p);
    ASSERT_TRUE(Has(g, Geometry(OVERLAY)));
    ASSERT_TRUE(Has(g, Geometry(BASE5)));
    // The body part has to come before the overlay laid on it. Both were asserted present above,
    // so neither find returns end() and the comparison is meaningful.
    EXPECT_LT(std::find(g.begin(), g.end(), Geometry(BASE5)), std::find(g.begin(), g.end(), Geometry(OVERLAY)));
    // The item's geometry flags are its class flags.
    ModelDoubleSetGeometryFlags(Geometry(OVERLAY), 0x77);
    p->CompositePlayerSetMasks(0, 0x10, 0, 0); // any change rebuilds the list
    CompositeUpdate();
    // The argument is the slot given to Equip, not the component: the overlay sits in slot 3,
    // while the body part it covers belongs to component 4.
    EXPECT_EQ(p->GetItemClassFlags(3), 0x77u);
    EXPECT_EQ(p->GetItemClassFlags(4), 0u);
    p->HandleObjectRelease();
}

TEST_F(CompositePlayer, ItemsOfAnotherProfessionAndWildIdsAreRefused) {
    CICompositePlayer * p = Make(Word(5, 1, 0));
    ASSERT_EQ(p->m_profession, 5u);
    struct Case {
        uint32_t id;
        const wchar_t * line;
    };
    const Case cases[] = {
        { ARMOUR, L"Composite item 60 is not compatible with character profession 5" },
        { 0, L"is not compatible" },
        { 60000, L"is not compatible" },
    };
    // A refused id logs exactly one line and leaves component 4 empty. Zero and an id beyond the
    // data take the same path as an item of the wrong profession.
    for (const Case & c : cases) {
        const std::vector<std::wstring> lines = LogLines([&] { p->SetItem(c.id, 57400, 0, 0); });
        EXPECT_EQ(CountLines(lines, c.line), 1u) << c.id;
        EXPECT_EQ(p->m_componentItem[4].m_id, 0u);
    }
    p->SetItem(ARMOUR5, 57400, 0, 0);
    // Shows that component 4 is where accepted armour goes, so the zeros checked in the loop do
    // come from refusal.
    EXPECT_EQ(p->m_componentItem[4].m_id, (unsigned)ARMOUR5);
    p->HandleObjectRelease();
    CICompositePlayer * q = Make(Word(3, 1, 0));
    const std::vector<std::wstring> lines = LogLines([&] { q->SetItem(DEV, 57400, 0, 0); });
    EXPECT_EQ(CountLines(lines, L"marked with DEV flag"), 1u);
    q->HandleObjectRelease();
}

TEST_F(CompositePlayer, CostumeAndHeadgearHideTheHead) {
    CICompositePlayer * p = Make(Word(3, 1, 0));
    Equip(p, 7, 1, COSTUME);
    // The low three bits cover the head, and bit 0 is the face. The costume clears all three in
    // both masks.
    EXPECT_EQ(p->m_maskBase & 7, 0);
    EXPECT_EQ(p->m_maskItem & 7, 0);
    std::vector<uint32_t> g = Geometries(p);
    EXPECT_FALSE(Has(g, Geometry(FACE0)));
    EXPECT_FALSE(Has(g, Geometry(HAIR0)));
    // Headgear 2784 in slot 8 keeps the face hidden once the costume goes.
    Equip(p, 8, 2, HEADGEAR);
    // Item id 0 empties the slot. The headgear went on while the costume still hid everything, so
    // the masks must be worked out from what remains worn: 6 is binary 110, hair back and face
    // still hidden.
    p->CompositeBaseSetSlotItem(7, 0, 0);
    EXPECT_EQ(p->m_maskBase & 7, 6);
    EXPECT_EQ(p->m_maskItem & 7, 6);
    g = Geometries(p);
    EXPECT_FALSE(Has(g, Geometry(FACE0)));
    EXPECT_TRUE(Has(g, Geometry(HAIR0)));
    p->CompositeBaseSetSlotItem(8, 0, 0);
    EXPECT_EQ(p->m_maskBase & 7, 7);
    EXPECT_TRUE(Has(Geometries(p), Geometry(FACE0)));
    p->HandleObjectRelease();
}

// PART1 and PART2 fill components 1 and 2 from separate slots, but emptying either slot clears
// both components. Each direction is tried, with both items equipped again in between.
TEST_F(CompositePlayer, ComponentsOneAndTwoGoTogether) {
    CICompositePlayer * p = Make(Word(3, 1, 0));
    Equip(p, 2, 1, PART1);
    Equip(p, 4, 2, PART2);
    EXPECT_EQ(p->m_componentItem[1].m_id, (unsigned)PART1);
    EXPECT_EQ(p->m_componentItem[2].m_id, (unsigned)PART2);
    p->CompositeBaseSetSlotItem(4, 0, 0);
    EXPECT_EQ(p->m_componentItem[1].m_id, 0u);
    EXPECT_EQ(p->m_componentItem[2].m_id, 0u);
    Equip(p, 2, 1, PART1);
    Equip(p, 4, 2, PART2);
    p->CompositeBaseSetSlotItem(2, 0, 0);
    EXPECT_EQ(p->m_componentItem[1].m_id, 0u);
    EXPECT_EQ(p->m_componentItem[2].m_id, 0u);
    p->HandleObjectRelease();
}

TEST_F(CompositePlayer, BodyPartsAreDyedWithoutMasksItemsNot) {
    // The face (component 0) shows its grey layer-0 texture in the skin
    // colour (brighter); the undyed armour part keeps its grey; the masked item is
    // dyed on its mask's left half only.
    CICompositePlayer * p = Make(Word(3, 1, 0));
    Equip(p, 3, 1, ARMOUR, 0x0f88); // a dye, but no mask and no 0x800: undyed
    Equip(p, 2, 2, MASKED, 0x8000);
    CompositeUpdate();
    HGrTexture skin = nullptr, armour = nullptr;
    // ModelGetTexture hands out handles that this test closes at the end. Texture 0 holds the
    // skin, texture 1 the armour and items.
    ModelGetTexture(p->m_model, 0, &skin, nullptr);
    ModelGetTexture(p->m_model, 1, &armour, nullptr);
    GrDims dims;
    std::vector<uint32_t> px = Pixels(skin, &dims);
    const uint32_t face = px[10 * dims.x + 10];
    EXPECT_NE(face & 0xffffff, 0u);
    // The source grey is 0x80 and 12 is the tolerance used for unchanged pixels below, so the face
    // must be brighter than that tolerance could explain.
    EXPECT_GT((int)(face & 0xff), 0x80 + 12) << std::hex << face; // the skin colour brightens the grey
    px = Pixels(armour, &dims);
    // Component 4's cell (0, 256)-(128, 512); component 3's (384, 0)-(512, 256).
    const uint32_t plain = px[300 * dims.x + 10];
    // The sample is x 10, y 300, inside component 4's cell. Two channels are checked because a dye
    // could leave one of them near grey.
    EXPECT_NEAR((int)(plain & 0xff), 0x80, 12);
    EXPECT_NEAR((int)(plain >> 16 & 0xff), 0x80, 12);
    // Component 3's cell spans x 384 to 512, so its middle is 448: x 390 falls in the masked left
    // half and x 500 in the clear right half.
    const uint32_t dyed = px[10 * dims.x + 390], clear = px[10 * dims.x + 500];
    EXPECT_NEAR((int)(clear & 0xff), 0x80, 12);
    EXPECT_LT((int)(dyed & 0xff), 0x70) << std::hex << dyed;
    // Set again undyed: the dye goes.
    Equip(p, 2, 3, MASKED, 57400);
    // Both colours must be empty after the undyed item is set, not left over from the dyed one.
    EXPECT_FALSE(p->m_componentItem[3].m_color[0]);
    EXPECT_FALSE(p->m_componentItem[3].m_color[1]);
    HandleClose(skin);
    HandleClose(armour);
    p->HandleObjectRelease();
}

TEST_F(CompositePlayer, TabardAndEmblem) {
    CICompositePlayer * p = Make(Word(3, 1, 0));
    p->CompositePlayerSetTabard(3, nullptr);
    // The emblem is held as a base part in component 7, not as an item.
    EXPECT_EQ(p->m_componentBase[7].m_id, (unsigned)EMBLEM);
    const ModelRecord * r = ModelDoubleGet(p->m_model);
    ASSERT_TRUE(r->constantSet[3]);
    const uint32_t team = ConstColorGetTeamColor(3);
    // Constant 3 carries the team colour scaled to 0..1, and its first element comes from bits 16
    // to 23; a byte of 0x80 would give about 0.502.
    EXPECT_FLOAT_EQ(r->constants[3][0], (float)(team >> 16 & 0xff) / 255);
    EXPECT_TRUE(Has(Geometries(p), Geometry(EMBLEM)));
    p->ClearEmblem();
    EXPECT_FALSE(Has(Geometries(p), Geometry(EMBLEM)));
    p->HandleObjectRelease();
}

TEST_F(CompositePlayer, ApiHandlesAndTheControlledPlayer) {
    HModel model = nullptr;
    HCompositePlayer h = CompositeCreatePlayer(0, 0, Word(3, 1, 0), nullptr, &model, nullptr);
    ASSERT_TRUE(h);
    CompositeSetControlledPlayer(h);
    // The same one again keeps it alive.
    CompositeSetControlledPlayer(h);
    // Gives up the creator's reference. The composite now lives only through being the controlled
    // player, hence the count of 1; setting it twice must not add a second reference, or the reset
    // below would not bring the count to 0.
    HandleClose(h);
    EXPECT_EQ(CompositeGetCount(), 1u);
    ASSERT_TRUE(ItemCliSetData(5, { ARMOUR, 11, 0, 57400, 0, ITEM_FLAG_COMPOSITE }));
    ASSERT_TRUE(ItemCliSetData(6, { MASKED, 11, 9, 0, 0, ITEM_FLAG_COMPOSITE | ITEM_FLAG_ALT_DYE }));
    CompositeSummary summary;
    // A null handle stands for the controlled player, here and in CompositeSetItem.
    ASSERT_EQ(CompositeGetSummary(nullptr, &summary), 1u);
    EXPECT_EQ(summary.appearance, Word(3, 1, 0));
    // Items 5 and 6 are only in the item table. Neither has been put into a slot, so the summary
    // lists nothing.
    EXPECT_EQ(summary.count, 0u);
    CompositeSetItem(nullptr, ARMOUR, 57400, 0);
    EXPECT_EQ(CompositeGetGeometry(ARMOUR), Geometry(ARMOUR));
    EXPECT_EQ(CompositeGetClass(0), 20u);
    EXPECT_EQ(CompositeGetClass(60000), 20u);
    EXPECT_TRUE(CompositeIsItem(ARMOUR));
    EXPECT_FALSE(CompositeIsItem(FACE0));
    EXPECT_TRUE(CompositeCheckClass(ARMOUR, 3, 16));
    EXPECT_FALSE(CompositeCheckClass(ARMOUR, 5, 16));
    HandleClose(model);
    CompositeReset();
    EXPECT_EQ(CompositeGetCount(), 0u);
    // With no player to describe, the call returns 0 and still overwrites the summary, which held
    // a real appearance until now.
    EXPECT_EQ(CompositeGetSummary(nullptr, &summary), 0u);
    EXPECT_EQ(summary.appearance, 0u);
    // Without a controlled player nothing happens.
    CompositeSetItem(nullptr, ARMOUR, 57400, 0);
}

// Faces and hair styles of each sex are counted from the data's lists;
// a kind, race row or profession without a list counts none.
TEST_F(CompositePlayer, PartCountsOfFacesAndHairStyles) {
    struct Case {
        unsigned kind, raceRow, profession, count;
    };
    const Case cases[] = {
        { COMPOSITE_PART_FACE_SEX0, 0, 3, 2 },
        { COMPOSITE_PART_FACE_SEX1, 0, 3, 1 },
        { COMPOSITE_PART_HAIR_SEX0, 0, 5, 2 },
        { COMPOSITE_PART_HAIR_SEX1, 0, 5, 1 },
        { COMPOSITE_PART_FACE_SEX0, 0, 4, 0 }, // no lists for the profession
        { COMPOSITE_PART_FACE_SEX0, 3, 3, 0 }, // past the race rows
        { COMPOSITE_PART_FACE_SEX0, 0, 11, 0 }, // past the professions
        { 20, 0, 3, 0 }, // past the kinds
    };
    for (const Case & c : cases) {
        // Starts at a value no case expects, so a count of 0 proves that the function wrote it.
        unsigned count = 99;
        CompositeGetPartCount(c.kind, c.raceRow, c.profession, &count);
        EXPECT_EQ(count, c.count) << c.kind << " " << c.raceRow << " " << c.profession;
    }
    // A null count pointer has to be tolerated.
    CompositeGetPartCount(COMPOSITE_PART_FACE_SEX0, 0, 3, nullptr);
}

TEST_F(CompositePlayer, SummaryOfTheArmourSlots) {
    HCompositePlayer h = CompositeCreatePlayer(0, 0, Word(3, 1, 0), nullptr, nullptr, nullptr);
    ASSERT_TRUE(ItemCliSetData(5, { ARMOUR, 11, 0, 57400, 0, ITEM_FLAG_COMPOSITE }));
    ASSERT_TRUE(ItemCliSetData(6, { MASKED, 11, 0, 5, 0, ITEM_FLAG_COMPOSITE | ITEM_FLAG_ALT_DYE }));
    // Lacks ITEM_FLAG_COMPOSITE, so it is left out of the summary's count of 2, though slot 1
    // still reports its id at the end.
    ASSERT_TRUE(ItemCliSetData(7, { 4242, 2, 0, 0, 0, 0 }));
    // The slots are filled in descending order, so the order of the summary must come from slot
    // numbers and not from the order of the calls.
    CompositeSetSlotItem(h, 3, 5, 0);
    CompositeSetSlotItem(h, 2, 6, 0);
    CompositeSetSlotItem(h, 1, 7, 0);
    CompositeSummary s;
    ASSERT_EQ(CompositeGetSummary(h, &s), 1u);
    ASSERT_EQ(s.count, 2u);
    EXPECT_EQ(s.ids[0], (uint32_t)MASKED); // slot 2 before slot 3
    EXPECT_EQ(s.dyeBytes[0], 43u);
    EXPECT_EQ(s.ids[1], (uint32_t)ARMOUR);
    EXPECT_EQ(s.dyeBytes[1], 0u);
    EXPECT_EQ(CompositeGetSlotItemId(h, 1), 7u);
    HandleClose(h);
}

TEST_F(CompositePlayer, ItemModelsAndDownloadLists) {
    ASSERT_TRUE(ItemCliSetData(5, { ARMOUR, 11, 0, 57400, 0, ITEM_FLAG_COMPOSITE }));
    HModel m = CompositeCreateItemModel(5, nullptr);
    ASSERT_TRUE(m);
    EXPECT_EQ(ModelDoubleGet(m)->geometryFiles, (std::vector<uint32_t>{ Geometry(ARMOUR) }));
    HandleClose(m);
    ASSERT_TRUE(ItemCliSetData(6, { FACE0, 11, 0, 57400, 0, ITEM_FLAG_COMPOSITE }));
    const std::vector<std::wstring> lines = LogLines([&] { m = CompositeCreateItemModel(6, nullptr); });
    EXPECT_EQ(CountLines(lines, L"is not an item"), 1u);
    // The refused item still yields a model handle, one with an empty file name, and it has to be
    // closed like any other.
    EXPECT_EQ(ModelDoubleGet(m)->file, L"");
    HandleClose(m);
    // The geometry without a player is sex 0's.
    EXPECT_EQ(CompositePlayerGetCompositeGeometry(BASE3, nullptr), 0u); // not an item
    EXPECT_EQ(CompositePlayerGetCompositeGeometry(ARMOUR, nullptr), Geometry(ARMOUR));
    TArray<uint32_t> files;
    const uint32_t ids[] = { ARMOUR, DEV, FACE0, 60000 };
    CompositeCollectFiles(4, ids, &files);
    // Each accepted id adds its geometry and then its texture. DEV and the unknown 60000 add
    // nothing, and GREY_FILE appears twice because repeats are not merged.
    EXPECT_EQ(std::vector<uint32_t>(files.begin(), files.end()), (std::vector<uint32_t>{ Geometry(ARMOUR), GREY_FILE, Geometry(FACE0), GREY_FILE }));
    TArray<uint32_t> all;
    CompositeCollectAllFiles(&all);
    const std::vector<uint32_t> v(all.begin(), all.end());
    EXPECT_TRUE(Has(v, 1000)); // geometry: its own id
    EXPECT_TRUE(Has(v, GREY_FILE + 1)); // textures: the half-size id
    // Unlike the list collected by id above, the full list names the half-size texture in place of
    // the full-size one.
    EXPECT_FALSE(Has(v, GREY_FILE));
    EXPECT_FALSE(Has(v, Geometry(DEV)));
}

TEST_F(CompositePlayer, UiTextures) {
    HGrTexture ui = MakeDxt5Texture(64, 64, 0xff808080);
    HGrTexture mask = MakeDxt5Texture(64, 64, 0xffffffff);
    ModelDoubleSetUiTexture(Geometry(ARMOUR), ui, mask);
    // The default dye: the model's image itself.
    HGrTexture t = CompositeLoadUiTextureDyed(ARMOUR, ITEM_FLAG_COMPOSITE, 0, 0);
    // Compares the identity of the textures behind the handles: with the default dye no new image
    // is made.
    EXPECT_EQ(TextureId(t), TextureId(ui));
    HandleClose(t);
    t = CompositeLoadUiTextureDyed(ARMOUR, ITEM_FLAG_COMPOSITE, 7, 3);
    // A real dye must produce a separate texture of the same width, leaving the model's own image
    // as it was.
    EXPECT_NE(TextureId(t), TextureId(ui));
    EXPECT_EQ(DimsOf(t).x, 64u);
    HandleClose(t);
    std::vector<std::wstring> lines = LogLines([&] { t = CompositeLoadUiTextureFlags(FACE0, ITEM_FLAG_COMPOSITE); });
    EXPECT_EQ(CountLines(lines, L"does not have geometry"), 1u);
    HandleClose(t);
    // Only ARMOUR's geometry was given a UI texture above, so OVERLAY's has none to find.
    lines = LogLines([&] { t = CompositeLoadUiTextureFile(Geometry(OVERLAY)); });
    EXPECT_EQ(CountLines(lines, L"missing ui texture"), 1u);
    HandleClose(t);
}

TEST_F(CompositePlayer, APlaceholderKeepsTheCompositeQueued) {
    // Leaves only the half-size file, LATE_FILE + 1, available, so the composite has to start with
    // the 64 by 128 placeholder.
    DeleteArchiveFile(LATE_FILE);
    ASSERT_TRUE(WriteTexture(LATE_FILE + 1, 64, 128, 0xff404040, 1, 0, GR_FORMAT_DXT5));
    CICompositePlayer * p = Make(Word(3, 1, 0));
    CompositeUpdate();
    ASSERT_FALSE(p->IsQueued());
    Equip(p, 3, 1, WAITING);
    CompositeUpdate();
    // 0x10 is 1 << 4, the bit of component 4, where the armour of slot 3 goes.
    EXPECT_TRUE(p->m_pending & 0x10);
    EXPECT_TRUE(p->IsQueued());
    // A second update with nothing new on disk must keep the composite queued; if it dropped out
    // here, the full-size file would never be picked up.
    CompositeUpdate();
    EXPECT_TRUE(p->IsQueued());
    ASSERT_TRUE(WriteTexture(LATE_FILE, 128, 256, 0xffc0c0c0, 1, 0, GR_FORMAT_DXT5));
    CompositeUpdate();
    EXPECT_EQ(p->m_pending, 0u);
    EXPECT_FALSE(p->IsQueued());
    // A width of 128 shows that the full-size texture took the place of the 64-wide placeholder.
    EXPECT_EQ(DimsOf(p->m_componentItem[4].m_texture[0]).x, 128u);
    p->HandleObjectRelease();
}

// Two composites get the same weapon and differ only in the creation flag, so any difference
// between them comes from that flag.
TEST_F(CompositePlayer, ReadyLinksOnlyWhenAsked) {
    // A weapon whose model is not loaded yet: a composite made with
    // creation flag 4 links it only once it is, and waits in the queue.
    ModelFile loading;
    loading.ready = false;
    ModelDoubleSetFile(8500, loading);
    ASSERT_TRUE(WriteArchiveFile(8500, { 1 }));
    // Without ITEM_FLAG_COMPOSITE the id 8500 is the weapon's model file, which is linked to the
    // player's model instead of adding geometry to it.
    ASSERT_TRUE(ItemCliSetData(9, { 8500, 2, 0, 57400, 0, 0 }));
    CICompositePlayer * careful = Make(Word(3, 1, 0), COMPOSITE_CREATE_READY_LINKS);
    CICompositePlayer * eager = Make(Word(3, 1, 0));
    careful->CompositeBaseSetSlotItem(0, 9, 0);
    eager->CompositeBaseSetSlotItem(0, 9, 0);
    CompositeUpdate();
    EXPECT_TRUE(ModelDoubleGet(careful->m_model)->links.empty());
    EXPECT_TRUE(careful->IsQueued());
    // Without the flag the link is made at once, loaded or not, and nothing is left to wait for.
    EXPECT_EQ(ModelDoubleGet(eager->m_model)->links.size(), 1u);
    EXPECT_FALSE(eager->IsQueued());
    loading.ready = true;
    ModelDoubleSetFile(8500, loading);
    // Nothing is equipped again: staying in the queue is what lets this update make the careful
    // composite's link.
    CompositeUpdate();
    EXPECT_EQ(ModelDoubleGet(careful->m_model)->links.size(), 1u);
    EXPECT_FALSE(careful->IsQueued());
    careful->HandleObjectRelease();
    eager->HandleObjectRelease();
}
