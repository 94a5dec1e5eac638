// The placement control: following its target, moving and sizing it, the
// placement preference kept and restored.
#include "zq/ui/controls/uictl.h"

#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

constexpr unsigned PREF = 62;
constexpr int32_t TARGET = 5;

TEST(PlaceHitTest, HandlesBeforeTheWholeRect) {
    struct Case {
        float x, y;
        uint32_t part;
    };
    const Case cases[] = {
        { 1, 99, 4 },
        { 199, 97, 5 },
        { 203, 2, 6 },
        { 0, 0, 7 },
        { 100, 100, 8 },
        { 200, 50, 9 },
        { 104, 0, 10 },
        { 3, 46, 11 },
        { 50, 50, 12 },
        { 10, 90, 12 },
        { 250, 50, 0 },
        { 50, -20, 0 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(UiCtlPlaceHitTest(c.x, c.y, 200, 100), c.part) << c.x << ", " << c.y;
}

// A window whose content has a fixed size of 200 x 100.
int32_t FixedProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        *static_cast<const FrameMsgMeasure *>(msg)->size = { 200, 100 };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class Placement : public CtlTest {
protected:
    FrameId m_parent = 0;
    FrameId m_target = 0;
    UiCtlPlaceCreate m_create = { (uint32_t)TARGET, PREF };

    void SetUp () override {
        CtlTest::SetUp();
        In([] { PrefResetWindow(PREF); });
        m_parent = Parent({ 0, 0, 800, 600 });
    }
    FrameId Target (MathRect rect = { 50, 60, 250, 160 }, FrameProc proc = FixedProc, uint32_t style = 0) {
        m_target = Create(m_parent, style, TARGET, proc, nullptr, rect);
        Pass();
        return m_target;
    }
    FrameId Place () {
        FrameId place = Create(m_parent, 0, 6, UiCtlPlaceProc, &m_create);
        Pass();
        return place;
    }
    std::vector<int> RectOf (FrameId id) {
        MathVec2 pos = {}, size = {};
        In([&] { FrameGetRects(id, &pos, &size, nullptr, nullptr); });
        return { (int)MathRound(pos.x), (int)MathRound(pos.y), (int)MathRound(size.x), (int)MathRound(size.y) };
    }
    // A message of the frame system's own, as it sends them.
    void System (FrameId id, uint32_t msgId, const void * msg = nullptr) {
        In([&] { IFrameLookup(id)->msg.Send(msgId, const_cast<void *>(msg), nullptr); });
    }
    void Nonclient (FrameId place, uint32_t part, uint32_t doubleClick = 0) {
        FrameMsgNonclient nc = { doubleClick, 1u << part, part, 0 };
        System(place, FRAME_MSG_NONCLIENT, &nc);
    }
    PrefWindow Pref () {
        PrefWindow w = {};
        In([&] { PrefGetWindow(PREF, &w); });
        return w;
    }
};

TEST_F(Placement, TakesTheTargetsPlaceAnchoredToItsParent) {
    // Anchored to the parent's nearer sides; a centred target is centred
    // unless its style asks for sides.
    const uint32_t L = FRAME_ALIGN_LEFT, R = FRAME_ALIGN_RIGHT, B = FRAME_ALIGN_BOTTOM, T = FRAME_ALIGN_TOP;
    struct Case {
        MathRect rect;
        uint32_t style;
        uint32_t align;
    };
    const Case cases[] = {
        { { 50, 60, 250, 160 }, 0, L | B },
        { { 550, 440, 750, 540 }, UI_CTL_PLACE_TARGET_STYLE_NO_CENTRE, R | T },
        { { 300, 250, 500, 350 }, 0, 0 },
        { { 300, 250, 500, 350 }, UI_CTL_PLACE_TARGET_STYLE_NO_CENTRE, L | B },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.rect.x0);
        Target(c.rect, FixedProc, c.style);
        FrameId place = Place();
        EXPECT_EQ(RectOf(place), (std::vector<int>{ (int)c.rect.x0, (int)c.rect.y0, 200, 100 }));
        uint32_t align = ~0u;
        In([&] { FrameGetRects(place, nullptr, nullptr, nullptr, &align); });
        EXPECT_EQ(align, c.align) << c.style;
        In([&] {
            FrameDestroy(place);
            FrameDestroy(m_target);
        });
    }
}

// A window larger than it measures (a form's place), as a button is.
int32_t SmallProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        *static_cast<const FrameMsgMeasure *>(msg)->size = { 84, 21 };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Following the target lays the placement out where the target is: the
// target keeps its size, also when it moved and is followed again; only a
// part held sizes it.
TEST_F(Placement, FollowingKeepsTheTargetsSize) {
    Target({ 50, 60, 250, 160 }, SmallProc);
    FrameId place = Place();
    EXPECT_EQ(RectOf(m_target), (std::vector<int>{ 50, 60, 200, 100 }));
    EXPECT_EQ(RectOf(place), (std::vector<int>{ 50, 60, 200, 100 }));
    In([&] { FrameSetRect(m_target, { 300, 200 }, { 140, 36 }); });
    Pass();
    System(place, FRAME_MSG_MOVE_END);
    Pass();
    EXPECT_EQ(RectOf(place), (std::vector<int>{ 300, 200, 140, 36 }));
    EXPECT_EQ(RectOf(m_target), (std::vector<int>{ 300, 200, 140, 36 }));
    Nonclient(place, 6);
    const FrameMsgRectChanged sized = { 300, 180, 160, 56, 800, 600 };
    System(place, FRAME_MSG_RECT_CHANGED, &sized);
    Pass();
    EXPECT_EQ(RectOf(m_target), (std::vector<int>{ 300, 215, 84, 21 }));
}

TEST_F(Placement, AWindowWithoutASizeIsFollowedOnceItHasOne) {
    Target({ 0, 0, 0, 0 }, FrameDefProc);
    FrameId place = Place();
    const std::vector<int> before = RectOf(place);
    Tick(0.1f);
    Pass();
    EXPECT_EQ(RectOf(place), before);
    In([&] { FrameSetRect(m_target, { 300, 200 }, { 120, 40 }); });
    Pass();
    Tick(0.1f);
    Pass();
    EXPECT_EQ(RectOf(place), (std::vector<int>{ 300, 200, 120, 40 }));
    Tick(0.1f); // no longer waiting: ticks are not followed
}

TEST_F(Placement, SizingKeepsTheEdgeOppositeTheHandle) {
    struct Case {
        FrameProc proc;
        uint32_t part;
        FrameMsgRectChanged rect;
        std::vector<int> target;
    };
    const Case cases[] = {
        // A fixed width: the left handle keeps the right edge, so the window
        // stays where it is.
        { FixedProc, 11, { 30, 60, 220, 100, 800, 600 }, { 50, 60, 200, 100 } },
        // A window that takes any size follows the rectangle.
        { FrameDefProc, 11, { 30, 60, 220, 100, 800, 600 }, { 30, 60, 220, 100 } },
        { FrameDefProc, 4, { 50, 60, 200, 140, 800, 600 }, { 50, 60, 200, 140 } },
        // The top handle keeps the bottom edge, the others the top.
        { FixedProc, 8, { 50, 60, 200, 140, 800, 600 }, { 50, 60, 200, 100 } },
        { FixedProc, 10, { 50, 20, 200, 140, 800, 600 }, { 50, 60, 200, 100 } },
    };
    for (const Case & c : cases) {
        Target({ 50, 60, 250, 160 }, c.proc);
        FrameId p = Place();
        Nonclient(p, c.part);
        System(p, FRAME_MSG_RECT_CHANGED, &c.rect);
        Pass();
        EXPECT_EQ(RectOf(m_target), c.target) << c.part;
        In([&] {
            FrameDestroy(p);
            FrameDestroy(m_target);
        });
    }
}

TEST_F(Placement, ArrowKeysMoveByAPixelAndADoubleClickRestores) {
    In([] { PrefSetWindow(PREF, { PREF_WINDOW_VISIBLE | PREF_WINDOW_LEFT, 5, 6, 7, 8 }); });
    Target();
    FrameId place = Place();
    float pixel = 0;
    In([&] { pixel = FrameGetPixelScale(); });
    FrameMsgKey right = { 30, 0, 0 }, up = { 31, 0, 0 };
    // Two keys within one frame add up.
    System(place, FRAME_MSG_KEY_DOWN, &right);
    System(place, FRAME_MSG_KEY_DOWN, &up);
    Pass();
    MathVec2 pos = {};
    In([&] { FrameGetRects(m_target, &pos, nullptr, nullptr, nullptr); });
    EXPECT_FLOAT_EQ(pos.x, 50 + pixel);
    EXPECT_FLOAT_EQ(pos.y, 60 + pixel);
    EXPECT_EQ(RectOf(place), RectOf(m_target));
    // Saved at once, anchored left and bottom as the anchoring answered.
    PrefWindow saved = Pref();
    EXPECT_EQ(saved.flags, PREF_WINDOW_VISIBLE | PREF_WINDOW_LEFT | PREF_WINDOW_BOTTOM);
    EXPECT_FLOAT_EQ(saved.x1, 50 + pixel);
    // Hidden meanwhile: the double click restores the place, not the
    // visibility.
    In([] { PrefSetWindowVisible(PREF, false); });
    Nonclient(place, UI_CTL_PLACE_PART_MOVE, 1);
    const PrefWindow restored = Pref();
    EXPECT_TRUE(PrefWindowEqual(restored, { PREF_WINDOW_LEFT, 5, 6, 7, 8 }));
    // A move that ends saves where the window is.
    System(place, FRAME_MSG_MOVE_END);
    EXPECT_FLOAT_EQ(Pref().x1, 50 + pixel);
    EXPECT_EQ(Pref().flags & PREF_WINDOW_VISIBLE, 0u);
}

TEST_F(Placement, DrawsTheTargetAndItsHandlesWithTheFocus) {
    Target();
    FrameId place = Place();
    EXPECT_EQ(Layer(place, 0).Count(), 1u);
    In([&] { FrameSetFocus(place); });
    Pass();
    EXPECT_EQ(Layer(place, 0).Count(), 9u);
    // The placement frame sized apart from its window: its own dashed rect.
    In([&] { FrameSetRect(place, { 50, 60 }, { 260, 100 }); });
    Pass();
    EXPECT_EQ(Layer(place, 0).Count(), 10u);
}

// A window's controls sit a level deeper than the window: the outline
// stands over them too, for the pointer as for drawing, also over a
// window made after it and one of a higher layer.
TEST_F(Placement, StandsOverTheWindowsControls) {
    Target();
    const FrameId control = Create(m_target, 0, 1, ParentProc, nullptr, { 0, 0, 200, 100 });
    FrameId place = Place();
    const FrameId later = Create(m_parent, 0, 7, ParentProc, nullptr, { 40, 50, 300, 200 });
    Create(later, 0, 1, ParentProc, nullptr, { 0, 0, 260, 150 });
    const FrameId raised = Create(m_parent, 0, 8, ParentProc, nullptr, { 60, 70, 120, 120 });
    const FrameId raisedControl = Create(raised, 0, 1, ParentProc, nullptr, { 0, 0, 60, 50 });
    In([&] { FrameSetLayer(raised, 9); });
    Pass();
    // A press there takes hold of the outline (its move part), not of the
    // control.
    Click(control, 20, 20);
    In([&] { EXPECT_TRUE(FrameHasFocus(place)); });
    uint32_t placeIndex = 0, controlIndex = 0, raisedIndex = 0;
    In([&] {
        placeIndex = IFrameLookup(place)->cacheIndex;
        controlIndex = IFrameLookup(control)->cacheIndex;
        raisedIndex = IFrameLookup(raisedControl)->cacheIndex;
    });
    EXPECT_GT(placeIndex, controlIndex);
    EXPECT_GT(placeIndex, raisedIndex);
}

TEST_F(Placement, TheCustomisationDialogShowsHidesAndEndsIt) {
    Target();
    FrameId place = Place();
    UiMsgCustomizeShow show = { 0 };
    In([&] { CMsg::Broadcast(UI_MSG_CUSTOMIZE_SHOW, &show, nullptr); });
    bool shown = true;
    In([&] { shown = FrameIsShown(place); });
    EXPECT_FALSE(shown);
    show.shown = 1;
    In([&] { CMsg::Broadcast(UI_MSG_CUSTOMIZE_SHOW, &show, nullptr); });
    In([&] { shown = FrameIsShown(place); });
    EXPECT_TRUE(shown);
    In([&] { CMsg::Broadcast(UI_MSG_CUSTOMIZE_END, nullptr, nullptr); });
    bool valid = true;
    In([&] { valid = FrameIsValid(place); });
    EXPECT_FALSE(valid);
    In([&] { valid = FrameIsValid(m_target); });
    EXPECT_TRUE(valid);
}

} // namespace
