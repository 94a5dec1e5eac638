// The colour picker: cells, layout, selection, the none swatch and the
// swatches' spring.
#include "zq/ui/game/controls/colorpick.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "zq/ui/ui.h"

#include <vector>

namespace {

// Checks the colour picker at three depths: the cell arithmetic as a plain function, the swatch
// spring stepped by hand, and a live picker in the interface fixture. In the fixture a parent
// frame records child notifications in s_heard, Make puts a picker under it and draws it once, and
// Look and Selection ask the result back by message. Make has to run before either of them, and a
// test that changes the selection calls Redraw before it reads looks again.
TEST(ColorPickLayout, CellsAreSquaresThatLetEveryRowFit) {
    struct Case {
        uint32_t count, rows;
        float w, h;
        uint32_t columns;
        float side;
    };
    // The side is the smaller of width over columns and height over rows, with columns as count
    // over rows rounded up. For 5 cells in 2 rows on 90 by 100 that is 3 columns, 90 / 3 = 30
    // against 100 / 2 = 50, so 30.
    const Case cases[] = {
        { 8, 1, 400, 50, 8, 50 }, // eight in one row
        { 8, 1, 400, 30, 8, 30 },
        { 8, 2, 200, 200, 4, 50 },
        { 8, 2, 400, 60, 4, 30 }, // the height shared by two rows
        { 8, 4, 100, 40, 2, 10 },
        { 5, 2, 90, 100, 3, 30 },
        { 5, 0, 100, 100, 5, 20 }, // no rows read as one
        { 1, 4, 50, 200, 1, 50 },
    };
    for (const Case & c : cases) {
        uint32_t columns = 0;
        EXPECT_FLOAT_EQ(GmCtlColorPickCell(c.count, c.rows, c.w, c.h, &columns), c.side) << c.count << " in " << c.rows;
        EXPECT_EQ(columns, c.columns) << c.count << " in " << c.rows;
    }
}

// From 0.85 to 1 at 60 frames a second: no overshoot, there within a few
// tenths of a second; and back.
TEST(ColorPickSpring, GrowsWithoutOvershoot) {
    // Both directions run through the same checks, so the bounds below use min and max rather than
    // from and to.
    for (const auto & [from, to] : { std::pair<float, float>{ 0.85f, 1 }, { 1, 0.85f } }) {
        // A negative reached means the target has not been met yet; only the first arrival is
        // recorded.
        float scale = from, velocity = 0, t = 0, reached = -1;
        for (int i = 0; i < 60; ++i) {
            // The spring updates scale and velocity in place, so both must carry over from one
            // step to the next.
            GmCtlColorSwatchSpring(to, 1 / 60.0f, &scale, &velocity);
            t += 1 / 60.0f;
            // The 1e-6 margin allows for float rounding at the ends of the range; a real overshoot
            // is larger and fails.
            EXPECT_LE(std::min(from, to) - 1e-6f, scale);
            EXPECT_GE(std::max(from, to) + 1e-6f, scale);
            if (reached < 0 && std::abs(scale - to) < 0.005f)
                reached = t;
        }
        // The lower bound catches a swatch that jumps to its size: arriving on the first or second
        // step gives at most 0.033.
        EXPECT_GT(reached, 0.05f);
        EXPECT_LT(reached, 0.4f);
        EXPECT_NEAR(scale, to, 1e-4f);
    }
}

// Notification id and value, in order of arrival. It is a global because ParentProc is a plain
// function with no fixture to write to, so SetUp clears it between tests.
std::vector<std::pair<uint32_t, uint32_t>> s_heard;

// Stands in for the picker's owner: it records child notifications and leaves all other messages
// to the default procedure.
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        s_heard.push_back({ n->notifyId, n->value });
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

const uint32_t COLORS[8] = { 0x01000000, 0x02102030, 0x03203040, 0x04304050, 0x05405060, 0x06506070, 0x07607080, 0x08708090 };

// Owns a parent frame of 400 by 50 under the root; the picker a test makes is child 1 of that
// frame.
class ColorPick : public uitest::Interface {
protected:
    FrameId m_parent = 0;
    FrameId m_pick = 0;
    // The base fixture comes up before the parent frame is created, and TearDown destroys that
    // frame before the base goes down.
    void SetUp () override {
        uitest::Interface::SetUp();
        s_heard.clear();
        In([&] {
            m_parent = FrameCreate(UiGetRootFrame(), 0, 60, ParentProc, nullptr, nullptr);
            FrameSetRect(m_parent, { 10, 10 }, { 400, 50 });
        });
    }
    void TearDown () override {
        In([&] { FrameDestroy(m_parent); });
        uitest::Interface::TearDown();
    }
    // With the default size, one row of eight gives cells of 50 by 50. The layout pass comes
    // before the content update so that the swatches have their rectangles when they draw.
    void Make (uint32_t noneFirst, uint32_t rows, uint32_t selection, float w = 400, float h = 50) {
        In([&] {
            GmCtlColorPickCreate create = { COLORS, 1, noneFirst, 8, rows, selection };
            m_pick = FrameCreate(m_parent, 0, 1, GmCtlColorPickProc, &create, nullptr);
            FrameSetRect(m_pick, { 0, 0 }, { w, h });
            IFrameLayoutPass();
            FrameInvalidate(m_pick);
            IFrameContentUpdate(0);
        });
    }
    // Swatch i is the picker's child i, so the look is asked of the swatch itself and not of the
    // picker.
    GmCtlColorSwatchLook Look (uint32_t i) {
        GmCtlColorSwatchLook look = {};
        In([&] { FrameSendMessage(FrameGetChild(m_pick, (int32_t)i), GM_CTL_COLOR_SWATCH_MSG_GET_LOOK, nullptr, &look); });
        return look;
    }
    uint32_t Selection () {
        // If the message goes unanswered, 0xdead remains, which matches no index the tests expect.
        uint32_t index = 0xdead;
        In([&] { FrameSendMessage(m_pick, GM_CTL_COLOR_PICK_MSG_GET, nullptr, &index); });
        return index;
    }
    // Unlike Make, this invalidates nothing: the picker must have marked its own swatches for
    // drawing when the selection changed.
    void Redraw () {
        In([&] {
            IFrameLayoutPass();
            IFrameContentUpdate(0);
        });
    }
};

TEST_F(ColorPick, EightColoursInOneRowFromTheLeft) {
    Make(0, 1, 2);
    In([&] {
        for (int32_t j = 0; j < 8; ++j) {
            MathVec2 pos = {}, size = {};
            FrameGetRects(FrameGetChild(m_pick, j), &pos, &size, nullptr, nullptr);
            EXPECT_FLOAT_EQ(pos.x, 50.0f * (float)j) << j;
            EXPECT_FLOAT_EQ(pos.y, 0) << j;
            EXPECT_FLOAT_EQ(size.x, 50) << j;
            EXPECT_FLOAT_EQ(size.y, 50) << j;
        }
    });
    EXPECT_EQ(Selection(), 2u);
    // Two rows: the first row on top.
    In([&] { FrameDestroy(m_pick); });
    // The first picker is destroyed before this because Make reuses child id 1. Two rows on 200 by
    // 100 make 4 columns of 50, so swatch 4 opens the second row; y grows upwards, which puts the
    // first row at 50 and the second at 0.
    Make(0, 2, GM_CTL_COLOR_PICK_NONE, 200, 100);
    In([&] {
        MathVec2 first = {}, fifth = {}, size = {};
        FrameGetRects(FrameGetChild(m_pick, 0), &first, &size, nullptr, nullptr);
        FrameGetRects(FrameGetChild(m_pick, 4), &fifth, nullptr, nullptr, nullptr);
        EXPECT_FLOAT_EQ(size.x, 50);
        EXPECT_FLOAT_EQ(first.y, 50);
        EXPECT_FLOAT_EQ(fifth.y, 0);
        EXPECT_FLOAT_EQ(fifth.x, 0);
    });
    EXPECT_EQ(Selection(), GM_CTL_COLOR_PICK_NONE);
}

// The chosen swatch starts below full size and grows, while the others rest at the small size with
// target and scale equal from the start.
TEST_F(ColorPick, TheChosenSwatchIsFullSizeWithItsHighlight) {
    Make(1, 1, 3);
    GmCtlColorSwatchLook chosen = Look(3), other = Look(4), none = Look(0);
    EXPECT_FLOAT_EQ(chosen.target, 1);
    EXPECT_EQ(chosen.frameImage, 2u);
    EXPECT_TRUE(chosen.highlight);
    EXPECT_FLOAT_EQ(other.target, GM_CTL_COLOR_SWATCH_SMALL);
    EXPECT_FLOAT_EQ(other.scale, GM_CTL_COLOR_SWATCH_SMALL);
    EXPECT_EQ(other.frameImage, 0u);
    EXPECT_FALSE(other.highlight);
    EXPECT_TRUE(other.color);
    // With the none swatch first, swatch 0 shows only its frame.
    EXPECT_FALSE(none.color);
    // The chosen swatch grows on the ticks to its full size.
    float previous = Look(3).scale;
    for (int i = 0; i < 20; ++i) {
        Advance(50);
        const float scale = Look(3).scale;
        // Together the two bounds require growth that neither shrinks between ticks nor passes
        // full size.
        EXPECT_GE(scale, previous);
        EXPECT_LE(scale, 1);
        previous = scale;
    }
    EXPECT_NEAR(Look(3).scale, 1, 1e-3f);
    EXPECT_FLOAT_EQ(Look(4).scale, GM_CTL_COLOR_SWATCH_SMALL);
}

TEST_F(ColorPick, SelectingRaisesTheNotificationOfAClick) {
    Make(0, 1, 1);
    // The index travels as the pointer value itself, not as the address of a number.
    In([&] { FrameSendMessage(m_pick, GM_CTL_COLOR_PICK_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)5), nullptr); });
    EXPECT_EQ(Selection(), 5u);
    ASSERT_FALSE(s_heard.empty());
    // Only the last notification is compared, so others before it do not fail the test.
    EXPECT_EQ(s_heard.back(), (std::pair<uint32_t, uint32_t>{ GM_CTL_COLOR_PICK_NOTIFY_SELECT, 5 }));
    In([&] {
        EXPECT_TRUE(CtlBtnIsChecked(FrameGetChild(m_pick, 5)));
        EXPECT_FALSE(CtlBtnIsChecked(FrameGetChild(m_pick, 1)));
    });
    Redraw();
    EXPECT_TRUE(Look(5).highlight);
    EXPECT_FALSE(Look(1).highlight);
    // A clicked swatch alike.
    s_heard.clear();
    // The click goes to the swatch's button, so this also covers the way from the swatch through
    // the picker to the parent.
    In([&] { FrameSendMessage(FrameGetChild(m_pick, 6), CTL_BTN_MSG_CLICK, nullptr, nullptr); });
    EXPECT_EQ(Selection(), 6u);
    ASSERT_FALSE(s_heard.empty());
    EXPECT_EQ(s_heard.back(), (std::pair<uint32_t, uint32_t>{ GM_CTL_COLOR_PICK_NOTIFY_SELECT, 6 }));
    // An index past the colours is refused (logged): nothing changes.
    s_heard.clear();
    // Eight colours have indices 0 to 7, so 8 is the first one out of range.
    In([&] { FrameSendMessage(m_pick, GM_CTL_COLOR_PICK_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)8), nullptr); });
    EXPECT_EQ(Selection(), 6u);
    EXPECT_TRUE(s_heard.empty());
    // New colours select their own swatch, raising nothing.
    In([&] {
        GmCtlColorPickColors colors = { COLORS, 2 };
        FrameSendMessage(m_pick, GM_CTL_COLOR_PICK_MSG_SET_COLORS, &colors, nullptr);
        EXPECT_TRUE(CtlBtnIsChecked(FrameGetChild(m_pick, 2)));
        EXPECT_FALSE(CtlBtnIsChecked(FrameGetChild(m_pick, 6)));
    });
    EXPECT_EQ(Selection(), 2u);
    EXPECT_TRUE(s_heard.empty());
}

} // namespace
