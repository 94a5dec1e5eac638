// The preview model without the composites' data: no character can be
// made, so a preview keeps no model and draws nothing; its sequence lists
// and its fade bounds hold either way.
#include "zq/ui/char/uichmodel.h"

#include "zq/ui/uitest.h"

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
