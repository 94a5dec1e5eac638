// The appearance pickers: arrow keys on the grid, its height, the cells'
// preview words and their one-by-one refresh.
#include "zq/ui/game/charcreate/crappearance.h"

#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crlocal.h"
#include "zq/ui/game/charcreate/crtest.h"

#include "zq/char/cli/charappear.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/main/standin/compositestandin.h"
#include "zq/ui/game/gmdoll.h"

namespace {

constexpr uint32_t DOWN = 28, LEFT = 29, RIGHT = 30, UP = 31;

TEST(CreationAppearance, ArrowsWrapRowsAndColumns) {
    struct Case {
        uint32_t key;
        int32_t from;
        unsigned count;
        int32_t to;
    } cases[] = {
        { LEFT, 0, 6, 5 }, // the first wraps to the last
        { RIGHT, 5, 6, 0 },
        { RIGHT, 2, 6, 3 },
        { DOWN, 1, 6, 5 },
        { DOWN, 5, 6, 1 }, // the last row wraps to the first, same column
        { DOWN, 3, 6, 3 }, // a column of one row
        { UP, 1, 6, 5 },
        { UP, 5, 6, 1 },
        { UP, 3, 6, 3 },
        { UP, 0, 16, 12 },
        { DOWN, 12, 16, 0 },
        { LEFT, 30, 6, 0 }, // a value past the grid starts at the first
        { RIGHT, -1, 6, 0 },
        { LEFT, 0, 0, -1 }, // no choices
        { 9, 0, 6, -1 }, // not an arrow
    };
    for (const Case & c : cases)
        EXPECT_EQ(CrAppearanceArrow(c.key, c.from, c.count), c.to) << c.key << " " << c.from << " " << c.count;
    for (unsigned n = 1; n <= CR_PICK_CELLS; ++n)
        for (int32_t i = 0; i < (int32_t)n; ++i)
            for (uint32_t key : { DOWN, LEFT, RIGHT, UP }) {
                const int32_t to = CrAppearanceArrow(key, i, n);
                EXPECT_TRUE(to >= 0 && to < (int32_t)n) << key << " " << i << " " << n;
            }
}

TEST(CreationAppearance, GridHeightAndPreviewWord) {
    EXPECT_EQ(CrAppearancePickHeight(6), 173.0f);
    EXPECT_EQ(CrAppearancePickHeight(4), 100.0f);
    EXPECT_EQ(CrAppearancePickHeight(16), 319.0f);
    const uint32_t word = CharCliAppearancePack(CHAR_APPEARANCE_HAIR_STYLE, 2) | CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, 3) | CharCliAppearancePack(CHAR_APPEARANCE_SEX, 1);
    const uint32_t cell = CrAppearanceCellWord(word, CHAR_APPEARANCE_HAIR_STYLE, 5);
    EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_STYLE, cell), 5);
    EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_HEIGHT, cell), -1);
    EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, cell), 1);
}

class Appearance : public crtest::CreationPage {
protected:
    void SetUp () override {
        crtest::CreationPage::SetUp();
        Open(CR_STATE_APPEARANCE);
    }
    // The preview word of a cell of a picker (0 hair style, 2 face).
    uint32_t CellWord (int32_t picker, unsigned cell) {
        uint32_t word = 0;
        In([&] { word = FrameGetUserData(FrameGetChild(FrameGetChild(FrameGetChild(m_frame, CR_CHILD_APPEARANCE), picker), 3 + (int32_t)cell)); });
        return word;
    }
    bool CellShown (int32_t picker, unsigned cell) {
        bool shown = false;
        In([&] { shown = FrameIsShown(FrameGetChild(FrameGetChild(FrameGetChild(m_frame, CR_CHILD_APPEARANCE), picker), 3 + (int32_t)cell)); });
        return shown;
    }
};

// Each picker's cells frame the character by the picker's view (hair
// style and colour the head, the face closer, the skin the bust), show
// the head's parts (the face, component 0, and the hair, component 2:
// the pickers' choices) but not the rest of the body (the doll's mask
// names the parts left out), and take no turning or zooming from the mouse; the
// expanded picker's cells idle out of step, each held up to 2 s.
TEST_F(Appearance, TheCellsTakeTheirPickersView) {
    In([&] {
        const FrameId page = FrameGetChild(m_frame, CR_CHILD_APPEARANCE);
        const unsigned presets[4] = { 5, 5, 4, 3 };
        for (int32_t picker = 0; picker < 4; ++picker) {
            GmDollState state = {};
            ASSERT_TRUE(GmDollGetState(FrameGetChild(FrameGetChild(page, picker), 3), &state)) << picker;
            EXPECT_TRUE(state.preset == presets[picker] || state.pendingPreset == presets[picker]) << picker;
            EXPECT_EQ(state.partMask & 0x5u, 0u) << picker;
            EXPECT_EQ(state.partMask & 0xFFF0u, 0xFFF0u) << picker;
            EXPECT_FALSE(state.mouseEnabled) << picker;
            if (picker == 0) {
                EXPECT_TRUE(state.hold >= 0 && state.hold < 2) << state.hold;
            }
        }
    });
}

// A change of another property rebuilds the expanded picker's cells one
// every 1/32 s; the folded pickers wait until they are expanded.
TEST_F(Appearance, OtherPropertyRefreshesTheExpandedPickerCellByCell) {
    const unsigned styles = ConstCharGetAppearanceCount(CHAR_APPEARANCE_HAIR_STYLE, m_ctx->GetChapterIndex(), 1, m_ctx->GetSex());
    ASSERT_GE(styles, 3u);
    EXPECT_TRUE(CellShown(0, 0));
    EXPECT_FALSE(CellShown(0, styles)); // past the choices
    EXPECT_FALSE(CellShown(2, 0)); // folded
    const uint32_t faceBefore = CellWord(2, 0);
    const int32_t hair = m_ctx->GetPropertyIndex(CHAR_APPEARANCE_HAIR_COLOR) == 1 ? 2 : 1;
    In([&] { m_ctx->SetProperty(CHAR_APPEARANCE_HAIR_COLOR, hair); });
    const int32_t hairValue = m_ctx->GetProperty(CHAR_APPEARANCE_HAIR_COLOR);
    auto refreshed = [&] (unsigned cell) { return CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_COLOR, CellWord(0, cell)) == hairValue; };
    EXPECT_FALSE(refreshed(0));
    Advance(40);
    EXPECT_TRUE(refreshed(0));
    EXPECT_FALSE(refreshed(styles - 1));
    for (unsigned step = 0; step < styles; ++step)
        Pass(40);
    for (unsigned cell = 0; cell < styles; ++cell)
        EXPECT_TRUE(refreshed(cell)) << cell;
    EXPECT_EQ(CellWord(2, 0), faceBefore);
}

// The hair style picker shows as many cells as the composite appearance
// has hair styles of the sex; after a change of sex on the sex page it
// shows the other sex's.
TEST_F(Appearance, TheCellsAreTheCompositesParts) {
    In([&] {
        FrameDestroy(m_frame);
        m_frame = 0;
        for (unsigned race = 0; race < 3; ++race) {
            CompositeStandinSetPartCount(COMPOSITE_PART_HAIR_SEX0, race, 1, 3);
            CompositeStandinSetPartCount(COMPOSITE_PART_HAIR_SEX1, race, 1, 5);
        }
    });
    Open(CR_STATE_APPEARANCE);
    auto shown = [&] {
        unsigned n = 0;
        while (n < CR_PICK_CELLS && CellShown(0, n))
            ++n;
        return n;
    };
    const unsigned sex = m_ctx->GetSex();
    EXPECT_EQ(shown(), sex ? 5u : 3u);
    In([&] {
        m_ctx->SetState(CR_STATE_SEX);
        m_ctx->SetSex(1 - sex);
        m_ctx->SetState(CR_STATE_APPEARANCE);
    });
    EXPECT_EQ(shown(), sex ? 3u : 5u);
    In([] { CompositeStandinResetPartCounts(); });
}

// A profession confirmed while the grid is open brings its own number of
// choices: cells it adds show, cells past it hide.
TEST_F(Appearance, AProfessionConfirmedWhileOpenShowsItsChoices) {
    In([&] {
        FrameDestroy(m_frame);
        m_frame = 0;
        for (unsigned race = 0; race < 3; ++race)
            for (unsigned kind : { COMPOSITE_PART_HAIR_SEX0, COMPOSITE_PART_HAIR_SEX1 }) {
                CompositeStandinSetPartCount(kind, race, 1, 3);
                CompositeStandinSetPartCount(kind, race, 2, 5);
            }
    });
    Open(CR_STATE_APPEARANCE);
    auto shown = [&] {
        unsigned n = 0;
        while (n < CR_PICK_CELLS && CellShown(0, n))
            ++n;
        return n;
    };
    EXPECT_EQ(shown(), 3u);
    In([&] { m_ctx->SetProfession(2); });
    EXPECT_EQ(shown(), 5u);
    EXPECT_FALSE(CellShown(0, 5));
    In([&] { m_ctx->SetProfession(1); });
    EXPECT_EQ(shown(), 3u);
    EXPECT_FALSE(CellShown(0, 3));
    In([] { CompositeStandinResetPartCounts(); });
}

TEST_F(Appearance, CellsShowTheirChoiceFromTheStart) {
    In([&] {
        const FrameId cell = FrameGetChild(FrameGetChild(FrameGetChild(m_frame, CR_CHILD_APPEARANCE), 0), 3 + 2);
        ASSERT_TRUE(cell);
        EXPECT_EQ(CharCliAppearanceUnpack(CHAR_APPEARANCE_HAIR_STYLE, FrameGetUserData(cell)), CrContext::ChoiceToValue(CHAR_APPEARANCE_HAIR_STYLE, 2, m_ctx->GetChapterIndex(), m_ctx->GetSex(), 1));
    });
}

} // namespace
