// Title bar moves, edge resizes and the close button, driven by mouse
// events over a window whose hit test answers element codes.
#include "engine/frame/frinputtest.h"

using namespace frtest;

namespace {

using Inputs_ = std::vector<Input>;

// Coordinates grow upwards here, so the title bar is the band with the greatest y. A point given
// to Drag, less the window's lower left corner, is what the hit test sees: (150, 190) becomes (50,
// 90).
class FrameNonclient : public InputTest {
protected:
    FrameId m_window = 0;

    // A window of 200 x 100 at (100, 100): a title bar 20 high with a
    // close button at its right end, a left edge 5 wide.
    void SetUp () override {
        InputTest::SetUp();
        // Codes answered below: 2 for the close button, 12 for the title bar, 11 for the left
        // edge, 1 for the inside.
        HitElements() = [] (float x, float y) -> uint32_t {
            if (y >= 80)
                return x >= 190 ? 2 : 12;
            return x < 5 ? 11 : 1;
        };
        In([&] {
            m_window = FrameCreate(0, 0, 0, InputProc, nullptr, nullptr);
            FrameSetRect(m_window, { 100, 100 }, { 200, 100 });
        });
        Layout();
    }

    // Moves and resizes change just the placement, so a layout has to run before the outer rect is
    // read.
    MathRect Outer () {
        Layout();
        MathRect r = {};
        In([&] { r = CMsg::Lookup(m_window)->rect.m_outer; });
        return r;
    }

    void Drag (float x0, float y0, std::vector<MathVec2> path) {
        // The first move makes the element hovered before the press. With an empty path the
        // release falls on the press point, which makes a plain click.
        Move(x0, y0);
        Press(0, x0, y0, 1);
        for (const MathVec2 & p : path)
            Move(p.x, p.y, 1);
        MathVec2 end = path.empty() ? MathVec2{ x0, y0 } : path.back();
        Release(0, end.x, end.y, 0);
    }
};

void ExpectRect (const MathRect & r, float x0, float y0, float x1, float y1) {
    EXPECT_FLOAT_EQ(r.x0, x0);
    EXPECT_FLOAT_EQ(r.y0, y0);
    EXPECT_FLOAT_EQ(r.x1, x1);
    EXPECT_FLOAT_EQ(r.y1, y1);
}

TEST_F(FrameNonclient, TheTitleBarMovesTheWindowBeyondFourUnits) {
    Inputs().clear();
    // The path ends 2 to the right and 1 up, too short to begin a move.
    Drag(150, 190, { { 152, 191 } });
    ExpectRect(Outer(), 100, 100, 300, 200);
    EXPECT_EQ(Got(FRAME_MSG_MOVE_BEGIN).size() + Got(FRAME_MSG_MOVE_END).size(), 0u);
    // Hovering the title bar tracks it, the press makes it the click too.
    Inputs_ nc = Got(FRAME_MSG_NONCLIENT);
    ASSERT_GE(nc.size(), 2u);
    // The words are a mask with the bits of the old and the new element, then the pressed element,
    // then the hovered one. Hovering goes from 0 to 12, so bits 0 and 12 are set.
    EXPECT_EQ(nc[0], (Input{ m_window, FRAME_MSG_NONCLIENT, { 1u | (1u << 12), 0, 12 } }));
    EXPECT_EQ(nc[1], (Input{ m_window, FRAME_MSG_NONCLIENT, { 1u | (1u << 12), 12, 12 } }));

    Inputs().clear();
    bool flagged = false;
    // The flag is read inside the message, since the drag has ended by the time Drag returns.
    InputHook() = [&] (const FrameMsgHdr & hdr, void *) {
        if (hdr.msgId == FRAME_MSG_MOVE_BEGIN)
            flagged = CMsg::Lookup(m_window)->state.Test(FRAME_STATE_TITLE_DRAG) != 0;
    };
    Drag(150, 190, { { 160, 185 }, { 170, 180 } });
    EXPECT_TRUE(flagged);
    // From press to last point the mouse went by (20, -10), and so did all four edges.
    ExpectRect(Outer(), 120, 90, 320, 190);
    EXPECT_EQ(Got(FRAME_MSG_MOVE_BEGIN).size(), 1u);
    EXPECT_EQ(Got(FRAME_MSG_MOVE_END).size(), 1u);
    In([&] { EXPECT_FALSE(CMsg::Lookup(m_window)->state.Test(FRAME_STATE_TITLE_DRAG)); });
}

TEST_F(FrameNonclient, TheLeftEdgeResizesWithinTheLimits) {
    Inputs().clear();
    Drag(102, 150, { { 152, 150 } });
    ExpectRect(Outer(), 150, 100, 300, 200);
    EXPECT_EQ(Got(FRAME_MSG_SIZE_BEGIN).size(), 1u);
    EXPECT_EQ(Got(FRAME_MSG_SIZE_END).size(), 1u);
    // Never below 10 units.
    Drag(152, 150, { { 600, 150 } });
    ExpectRect(Outer(), 290, 100, 300, 200);
    In([&] {
        FrameSetMinSize(m_window, 60, 0);
        FrameSetSizeLimit(m_window, 250, 0);
    });
    Drag(291, 150, { { 600, 150 } });
    ExpectRect(Outer(), 240, 100, 300, 200);
    // Following the mouse by -241 would give a width of 301; the limit of 250 puts the edge at 50.
    Drag(241, 150, { { 0, 150 } });
    ExpectRect(Outer(), 50, 100, 300, 200);
}

TEST_F(FrameNonclient, TheCloseButtonClosesOnlyOnAReleaseOverIt) {
    Inputs().clear();
    // Pressed at (195, 95) inside the window, which is the close button, and released over the
    // content.
    Drag(295, 195, { { 150, 150 } });
    In([&] { EXPECT_TRUE(FrameIsValid(m_window)); });
    EXPECT_EQ(Got(FRAME_MSG_NONCLIENT), (Inputs_{
                                            { m_window, FRAME_MSG_NONCLIENT, { 1u | 4u, 0, 2 } },
                                            { m_window, FRAME_MSG_NONCLIENT, { 1u | 4u, 2, 2 } },
                                            { m_window, FRAME_MSG_NONCLIENT, { 4u | 2u, 2, 1 } },
                                            { m_window, FRAME_MSG_NONCLIENT, { 4u | 1u, 0, 1 } },
                                        }));
    Drag(295, 195, {});
    In([&] { EXPECT_FALSE(FrameIsValid(m_window)); });
}

// The content rebuild tells the procedures which elements are pressed and
// hovered, so that they draw the close button and borders in their states;
// other frames see none.
TEST_F(FrameNonclient, RebuildsCarryThePressedAndHoveredElements) {
    FrameId other = Make(0, 0, 500);
    InputHook() = [&] (const FrameMsgHdr & hdr, void *) {
        if (hdr.msgId == FRAME_MSG_NONCLIENT)
            FrameInvalidate(hdr.frameId);
    };
    // Runs a layout and a content update and returns the pressed and the hovered element told to
    // the frame. The pair of 99 matches no expectation, so a rebuild that never came fails there
    // too.
    auto rebuilt = [&] (FrameId id) {
        Inputs().clear();
        In([&] {
            FrameInvalidate(other);
            IFrameLayoutPass();
            IFrameContentUpdate(0);
        });
        std::vector<Input> got;
        for (const Input & in : Got(FRAME_MSG_UPDATE_CONTENT))
            if (in.frameId == id)
                got.push_back(in);
        EXPECT_EQ(got.size(), 1u);
        return got.empty() ? std::pair<uint32_t, uint32_t>{ 99, 99 } : std::pair{ got[0].words[1], got[0].words[2] };
    };
    using Pair = std::pair<uint32_t, uint32_t>;
    Move(295, 195);
    EXPECT_EQ(rebuilt(m_window), (Pair{ 0, 2 }));
    Press(0, 295, 195, 1);
    EXPECT_EQ(rebuilt(m_window), (Pair{ 2, 2 }));
    EXPECT_EQ(rebuilt(other), (Pair{ 0, 0 }));
    // Leaving the button while it is held changes the hovered element; the pressed one stays 2
    // until the release.
    Move(150, 150, 1);
    EXPECT_EQ(rebuilt(m_window), (Pair{ 2, 1 }));
    Release(0, 150, 150, 0);
    EXPECT_EQ(rebuilt(m_window), (Pair{ 0, 1 }));
}

} // namespace
