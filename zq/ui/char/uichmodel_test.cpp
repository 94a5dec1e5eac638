// The preview model without the composites' data: no character can be
// made, so a preview keeps no model and draws nothing; its sequence lists
// and its fade bounds hold either way. Then with the composite double's
// player composites: dressing and the equipment slots.
#include "zq/ui/char/uichmodel.h"

#include "zq/ui/test/uicompositedouble.h"
#include "zq/ui/test/uimodelfile.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/filetestutil.h"
#include "zq/char/cli/charappear.h"
#include "zq/const/const.h"

#include <cmath>

namespace {

class CharModel : public uitest::Interface {};

TEST_F(CharModel, APreviewWithoutItsCompositeHasNoModelAndDrawsNothing) {
    In([] {
        UiCharModel * m = UiCharModelCreate();
        UiCharModelAddRef(m);
        EXPECT_FALSE(UiCharModelSetAppearance(m, 0x12345678));
        EXPECT_EQ(m->m_appearance, 0x12345678u);
        EXPECT_EQ(m->m_composite, nullptr);
        EXPECT_EQ(m->m_model, nullptr);
        TArray<HGrModel> drawn;
        UiCharModelUpdate(m, 0.5f, &drawn);
        EXPECT_EQ(drawn.Count(), 0u);
        float heights[2] = { 9, 9 }, current = 9;
        UiCharModelMeasure(m, heights, &current);
        EXPECT_EQ(heights[0], 0);
        EXPECT_EQ(heights[1], 0);
        EXPECT_EQ(current, 0);
        heights[0] = heights[1] = 9;
        UiCharModelMeasureDrawn(m, heights);
        EXPECT_EQ(heights[0], 0);
        EXPECT_EQ(heights[1], 0);
        EXPECT_EQ(UiCharModelGetScale(m), 1.0f);
        // Nothing to link to, to dress or to make controlled.
        UiCharModelLink(m, 0x1234);
        EXPECT_EQ(m->m_linked, nullptr);
        UiCharModelSetItem(m, 5, 0, 0);
        UiCharModelClearItems(m);
        UiCharModelMakeControlled(m);
        UiCharModelRelease(m);
    });
}

TEST_F(CharModel, APurposeWithoutIdsPlaysTheFirstIdleId) {
    In([] {
        UiCharModel * m = UiCharModelCreate();
        UiCharModelAddRef(m);
        struct Case {
            unsigned purpose;
            uint32_t id;
        };
        const Case made[] = { { 0, 0x8985FC38 }, { 1, 0x8985FC38 }, { 2, 0x8985FC38 }, { 3, 0x7F6FAA22 }, { 4, 0xC2420D5A }, { 5, 0xD0EB63A4 }, { 6, 0x372E7A83 } };
        for (const Case & c : made)
            EXPECT_EQ(UiCharModelPickId(m, c.purpose), c.id) << c.purpose;
        // A list of several ids: every pick is one of them.
        const uint32_t ids[3] = { 11, 12, 13 };
        UiCharModelSetSequences(m, 2, 3, ids);
        for (int i = 0; i < 30; ++i) {
            const uint32_t id = UiCharModelPickId(m, 2);
            EXPECT_TRUE(id >= 11 && id <= 13) << id;
        }
        // The idle list replaced: the fallback is its first id; emptied,
        // nothing is played.
        const uint32_t idle[2] = { 21, 21 };
        UiCharModelSetSequences(m, 1, 2, idle);
        EXPECT_EQ(UiCharModelPickId(m, 0), 21u);
        UiCharModelSetSequences(m, 1, 0, nullptr);
        EXPECT_EQ(UiCharModelPickId(m, 0), 0u);
        // A purpose past the lists and an oversized list are refused.
        UiCharModelSetSequences(m, UICH_MODEL_PURPOSES, 3, ids);
        uint32_t many[UICH_MODEL_SEQUENCES_MAX + 1] = {};
        UiCharModelSetSequences(m, 3, UICH_MODEL_SEQUENCES_MAX + 1, many);
        EXPECT_EQ(UiCharModelPickId(m, 3), 0x7F6FAA22u);
        UiCharModelRelease(m);
    });
}

TEST_F(CharModel, TheTargetOpacityStaysBetweenZeroAndOne) {
    In([] {
        UiCharModel * m = UiCharModelCreate();
        UiCharModelAddRef(m);
        const float cases[][2] = { { 0.25f, 0.25f }, { -3, 0 }, { 7, 1 }, { NAN, 1 } };
        for (const auto & c : cases) {
            UiCharModelSetTargetAlpha(m, c[0]);
            EXPECT_EQ(m->m_targetAlpha, c[1]) << c[0];
        }
        UiCharModelRelease(m);
    });
}

} // namespace

// With a player composite (the composite double, over a model file): the
// armour set for the character's profession in a standard colour, any
// other colour replaced by a standard one; the equipment slots' values on
// the composite's slots, a slot past them refused.
class CharModelDressed : public uitest::Interface {
protected:
    CFileTestDir m_dir{ L"chmodeldress" };
    HArchive m_archive = nullptr;

    void SetUp () override {
        uitest::Interface::SetUp();
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        const std::vector<uint8_t> bytes = uitest::ModelFileBytes(0x7b000, { uitest::ModelUpright(-15, 15, 0, 70) });
        HFile f = FileOpenIdStream(nullptr, 0x7a001, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
        uitest::CompositeDoubleSetPlayerModel(0x7a001);
    }
    void TearDown () override {
        uitest::CompositeDoubleSetPlayerModel(0);
        In([] { ModelShutdown(); });
        FileTestCloseArchive(m_archive);
        uitest::Interface::TearDown();
    }
};

TEST_F(CharModelDressed, TheArmourSetAndTheEquipmentSlots) {
    In([] {
        const struct {
            unsigned profession;
            uint32_t colour;
            bool kept;
        } cases[] = { { 3, 5, true }, { 3, 14, false }, { 7, 2, true }, { 0, 9, true } };
        for (const auto & c : cases) {
            UiCharModel * m = UiCharModelCreate();
            UiCharModelAddRef(m);
            ASSERT_TRUE(UiCharModelSetAppearance(m, CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, (int32_t)c.profession)));
            UiCharModelSetItem(m, 4242, 1, 0);
            UiCharModelDressSet(m, 2, c.colour);
            const auto & items = uitest::CompositeDoubleItems();
            ASSERT_EQ(items.size(), c.profession ? CONST_ARMOR_SET_SLOTS : 0u) << c.profession;
            for (unsigned slot = 0; slot < items.size(); ++slot) {
                EXPECT_EQ(items[slot].id, ConstArmorSetGetItem(2, c.profession, slot));
                if (c.kept) {
                    EXPECT_EQ(items[slot].colour, c.colour);
                }
                bool standard = false;
                for (unsigned i = 0; i < CONST_ITEM_STANDARD_COLORS; ++i)
                    standard = standard || items[slot].colour == ConstItemColorGetStandard(i);
                EXPECT_TRUE(standard) << items[slot].colour;
                EXPECT_EQ(items[slot].colour, items[0].colour) << "one colour for the set";
            }
            UiCharModelRelease(m);
        }

        UiCharModel * m = UiCharModelCreate();
        UiCharModelAddRef(m);
        ASSERT_TRUE(UiCharModelSetAppearance(m, 0));
        auto & items = uitest::CompositeDoubleItems();
        items.clear();
        UiCharModelSetEquipmentSlot(m, 77, 2);
        ASSERT_EQ(items.size(), UICH_MODEL_EQUIPMENT_SLOTS);
        for (unsigned slot = 0; slot < UICH_MODEL_EQUIPMENT_SLOTS; ++slot) {
            EXPECT_TRUE(items[slot].bySlot);
            EXPECT_EQ(items[slot].slot, slot);
            EXPECT_EQ(items[slot].id, slot == 2 ? 77u : 0u);
        }
        items.clear();
        UiCharModelSetEquipmentSlot(m, 5, UICH_MODEL_EQUIPMENT_SLOTS);
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(m->m_equipment[2], 77u);
        UiCharModelRelease(m);
    });
}

// A preview with its model: drawn and measured (the double's composite
// keeps one scale, so both framing heights are the model's height); faded
// out it is no longer drawn nor measured, faded in again it is.
TEST_F(CharModelDressed, APreviewWithItsModelDrawsMeasuresAndFades) {
    In([] {
        UiCharModel * m = UiCharModelCreate();
        UiCharModelAddRef(m);
        ASSERT_TRUE(UiCharModelSetAppearance(m, 0));
        TArray<HGrModel> drawn;
        UiCharModelUpdate(m, 0.1f, &drawn);
        EXPECT_GE(drawn.Count(), 1u);
        float heights[2] = {}, current = 0;
        UiCharModelMeasure(m, heights, &current);
        EXPECT_GE(current, 70);
        EXPECT_FLOAT_EQ(heights[0], current);
        EXPECT_FLOAT_EQ(heights[1], current);
        // The quad 30 wide and 70 tall: its sphere reaches about 3 past its
        // top and its foot, its drawn extent is its own 70.
        EXPECT_GT(current, 75);
        float box[2] = {};
        UiCharModelMeasureDrawn(m, box);
        EXPECT_NEAR(box[0], 70, 0.01f);
        EXPECT_NEAR(box[1], 70, 0.01f);
        // A quarter second at four a second takes it from 1 to 0.
        UiCharModelSetTargetAlpha(m, 0);
        drawn.ArraySetCount(0);
        UiCharModelUpdate(m, 0.125f, &drawn);
        EXPECT_FLOAT_EQ(m->m_alpha, 0.5f);
        EXPECT_GE(drawn.Count(), 1u);
        drawn.ArraySetCount(0);
        UiCharModelUpdate(m, 0.25f, &drawn);
        EXPECT_EQ(m->m_alpha, 0);
        EXPECT_EQ(drawn.Count(), 0u);
        UiCharModelMeasure(m, heights, &current);
        EXPECT_EQ(current, 0);
        UiCharModelSetTargetAlpha(m, 1);
        UiCharModelUpdate(m, 0.1f, &drawn);
        EXPECT_GE(drawn.Count(), 1u);
        UiCharModelRelease(m);
    });
}
