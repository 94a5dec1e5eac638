// Hover, buttons, the wheel, ephemeral frames and mouse operations, driven
// by mouse events raised through the event system.
#include "engine/frame/frinputtest.h"

using namespace frtest;

namespace {

using Inputs_ = std::vector<Input>;

class FrameMouse : public InputTest {
protected:
    // The input messages without the non-client element news.
    static Inputs_ WithoutNonclient () {
        Inputs_ found;
        for (const Input & in : Inputs())
            if (in.msgId != FRAME_MSG_NONCLIENT)
                found.push_back(in);
        return found;
    }

    // Frames 100 units wide at x, 0 to 100 high.
    FrameId At (float x, FrameId parent = 0, uint32_t style = 0) {
        FrameId id = 0;
        In([&] {
            id = FrameCreate(parent, style, 0, InputProc, nullptr, nullptr);
            FrameSetRect(id, { x, 0 }, { 100, 100 });
        });
        return id;
    }
};

TEST_F(FrameMouse, ButtonsGoToTheHoveredFrameAndReleasesToEveryTaker) {
    FrameId a = At(0);
    FrameId b = At(200);
    In([&] { FrameSetMouseFlags(a, FRAME_MOUSE_BUTTON1, 0); });
    Layout();
    Move(50, 50);
    EXPECT_EQ(WithoutNonclient(), (Inputs_{ { a, FRAME_MSG_MOUSE_OVER, { 1 } }, { a, FRAME_MSG_MOUSE_MOVE, { 0, 1, 0 } } }));
    In([&] { EXPECT_EQ(FrameGetMouseFrame(), a); });
    Inputs().clear();
    Press(0, 50, 50, 1);
    Move(250, 50, 1); // held: the move goes to the holder, not under it
    Press(1, 250, 50, 3); // a second button keeps the hover
    Release(0, 250, 50, 2);
    Release(1, 50, 50, 0);
    EXPECT_EQ(WithoutNonclient(), (Inputs_{
                                      { a, FRAME_MSG_MOUSE_DOWN, { 0, 1, 1 } },
                                      { a, FRAME_MSG_MOUSE_MOVE, { 0, 0, 1 } },
                                      { a, FRAME_MSG_MOUSE_DOWN, { 1, 1, 3 } },
                                      { a, FRAME_MSG_MOUSE_UP, { 0, 0, 2 } },
                                      { a, FRAME_MSG_MOUSE_UP, { 1, 1, 0 } },
                                  }));
    Inputs().clear();
    Move(250, 50);
    EXPECT_EQ(WithoutNonclient(), (Inputs_{ { a, FRAME_MSG_MOUSE_OVER, { 0 } }, { b, FRAME_MSG_MOUSE_OVER, { 1 } }, { b, FRAME_MSG_MOUSE_MOVE, { 0, 1, 0 } } }));
    // The mouse leaves the window.
    Inputs().clear();
    Raise(EVENT_MOUSE_LEAVE, 0, nullptr);
    EXPECT_EQ(WithoutNonclient(), (Inputs_{ { b, FRAME_MSG_MOUSE_OVER, { 0 } } }));
}

TEST_F(FrameMouse, FramesBehindAModalFrameAreNeverHovered) {
    FrameId behind = At(0);
    FrameId modal = At(200, 0, FRAME_STYLE_MODAL);
    Layout();
    Move(50, 50);
    Press(0, 50, 50, 1);
    Release(0, 50, 50, 0);
    EXPECT_EQ(WithoutNonclient(), Inputs_{});
    Move(250, 50);
    In([&] { EXPECT_EQ(FrameGetMouseFrame(), modal); });
    (void)behind;
}

TEST_F(FrameMouse, AClickOutsideClosesTheEphemeralFrameFirst) {
    FrameId parent = At(0);
    FrameId menu = At(0, parent, FRAME_STYLE_EPHEMERAL);
    FrameId other = At(200);
    Layout();
    // A click on its parent keeps it.
    Move(50, 50);
    Press(0, 50, 50, 1);
    Release(0, 50, 50, 0);
    In([&] { EXPECT_TRUE(FrameIsValid(menu)); });
    bool menuAtClick = true;
    InputHook() = [&] (const FrameMsgHdr & hdr, void *) {
        if (hdr.msgId == FRAME_MSG_MOUSE_DOWN && hdr.frameId == other)
            menuAtClick = FrameIsValid(menu);
    };
    Move(250, 50);
    Press(0, 250, 50, 1);
    Release(0, 250, 50, 0);
    EXPECT_FALSE(menuAtClick);
    // Escape closes a new one.
    menu = At(0, parent, FRAME_STYLE_EPHEMERAL);
    Down(9);
    In([&] { EXPECT_FALSE(FrameIsValid(menu)); });
}

TEST_F(FrameMouse, ADropNeedsTheTargetsAccept) {
    for (bool accept : { false, true }) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        FrameId source = At(0);
        FrameId target = At(200);
        In([&] { FrameSetMouseFlags(target, FRAME_MOUSE_DROP, 0); });
        Layout();
        InputHook() = [&] (const FrameMsgHdr & hdr, void * msg) {
            if (hdr.msgId == FRAME_MSG_DRAG_OVER && accept)
                *static_cast<int32_t *>(static_cast<FrameMsgDrag *>(msg)->accept) = 1;
        };
        Move(50, 50);
        Press(0, 50, 50, 1);
        uint32_t payload = 0x1234;
        In([&] { FrameMouseOpBegin(source, 0, 0, 7, &payload, sizeof(payload)); });
        payload = 0; // the operation holds a copy
        const void * seenData = nullptr;
        InputHook() = [&] (const FrameMsgHdr & hdr, void * msg) {
            if (hdr.msgId == FRAME_MSG_DRAG_OVER) {
                seenData = static_cast<FrameMsgDrag *>(msg)->data;
                if (accept)
                    *static_cast<int32_t *>(static_cast<FrameMsgDrag *>(msg)->accept) = 1;
            }
        };
        Inputs().clear();
        Move(250, 50, 1);
        ASSERT_NE(seenData, nullptr);
        EXPECT_EQ(*static_cast<const uint32_t *>(seenData), 0x1234u);
        Release(0, 250, 50, 0);
        Inputs_ expect = {
            { target, FRAME_MSG_DROP_TARGET, { 1 } },
            { target, FRAME_MSG_DRAG_OVER, { 7 } },
            { source, FRAME_MSG_DRAG_MOVE, { 7, accept ? 1u : 0u } },
            { target, FRAME_MSG_DRAG_OVER, { 7 } },
        };
        if (accept)
            expect.push_back({ target, FRAME_MSG_DRAG_DROP, { 7 } });
        expect.push_back({ source, FRAME_MSG_MOUSE_OP_END, { 7, accept ? 1u : 0u } });
        expect.push_back({ target, FRAME_MSG_DROP_TARGET, { 0 } });
        EXPECT_EQ(WithoutNonclient(), expect);
        InputHook() = nullptr;
        In([&] {
            FrameDestroy(source);
            FrameDestroy(target);
        });
        Release(0, 0, 0, 0);
        Inputs().clear();
    }
}

TEST_F(FrameMouse, AnOperationOnPressEndsOnTheNextPress) {
    FrameId source = At(0);
    Layout();
    Move(50, 50);
    In([&] { FrameMouseOpBegin(source, 1, 1, 3, nullptr, 0); });
    Inputs().clear();
    Press(0, 50, 50, 1); // another button: not the end
    Release(0, 50, 50, 0);
    Press(1, 50, 50, 2);
    EXPECT_EQ(Got(FRAME_MSG_MOUSE_OP_END), (Inputs_{ { source, FRAME_MSG_MOUSE_OP_END, { 3, 0 } } }));
    // Escape cancels an operation.
    In([&] { FrameMouseOpBegin(source, 1, 1, 4, nullptr, 0); });
    Inputs().clear();
    Down(9);
    EXPECT_EQ(Got(FRAME_MSG_MOUSE_OP_END), (Inputs_{ { source, FRAME_MSG_MOUSE_OP_END, { 4, 0 } } }));
    EXPECT_EQ(Got(FRAME_MSG_KEY_DOWN), Inputs_{});
}

TEST_F(FrameMouse, ExtraButtonsArriveAsKeysAndTheWheelNeedsItsFlag) {
    FrameId frame = At(0);
    Layout();
    In([&] {
        FrameAddHotkey(frame, 110, 0);
        FrameAddHotkey(frame, 111, 0);
    });
    Press(3, 50, 50, 8);
    Release(3, 50, 50, 0);
    Press(4, 50, 50, 16);
    Release(4, 50, 50, 0);
    EXPECT_EQ(WithoutNonclient(), (Inputs_{
                                      { frame, FRAME_MSG_KEY_DOWN, { 110, 0, 0 } },
                                      { frame, FRAME_MSG_KEY_UP, { 110, 0, 0 } },
                                      { frame, FRAME_MSG_KEY_DOWN, { 111, 0, 0 } },
                                      { frame, FRAME_MSG_KEY_UP, { 111, 0, 0 } },
                                  }));
    Inputs().clear();
    Mouse(EVENT_WHEEL, 120, 50, 50, 0);
    In([&] { FrameSetMouseFlags(frame, FRAME_MOUSE_WHEEL, 0); });
    Mouse(EVENT_WHEEL, 120, 50, 50, 0);
    EXPECT_EQ(WithoutNonclient(), (Inputs_{ { frame, FRAME_MSG_WHEEL, { 120, 1, 0 } } }));
}

TEST_F(FrameMouse, DestroyedAndDisabledFramesLetGoOfTheMouse) {
    FrameId frame = At(0);
    FrameId other = At(200);
    Layout();
    Move(50, 50);
    Press(0, 50, 50, 1);
    Inputs().clear();
    In([&] { FrameEnable(frame, 0); });
    EXPECT_EQ(WithoutNonclient(), (Inputs_{ { frame, FRAME_MSG_MOUSE_UP, { 0, 0, 0 } }, { frame, FRAME_MSG_MOUSE_OVER, { 0 } } }));
    Release(0, 50, 50, 0);
    In([&] { FrameEnable(frame, 1); });
    Move(250, 50);
    Press(0, 250, 50, 1);
    In([&] { FrameDestroy(other); });
    Inputs().clear();
    Release(0, 250, 50, 0);
    Move(50, 50);
    EXPECT_EQ(WithoutNonclient(), (Inputs_{ { frame, FRAME_MSG_MOUSE_OVER, { 1 } }, { frame, FRAME_MSG_MOUSE_MOVE, { 0, 1, 0 } } }));
}

} // namespace

namespace {

TEST_F(FrameMouse, RelativeMovesReachTheHoldersInRootUnits) {
    FrameId frame = At(0);
    Layout();
    Move(50, 50);
    Press(0, 50, 50, 1);
    FrameMsgMouse seen = {};
    InputHook() = [&] (const FrameMsgHdr & hdr, void * msg) {
        if (hdr.msgId == FRAME_MSG_MOUSE_DELTA)
            seen = *static_cast<FrameMsgMouse *>(msg);
    };
    Inputs().clear();
    EventMouse delta = { 0, 0, 0.5f, -0.25f, 1, 0 };
    Raise(EVENT_MOUSE_DELTA, sizeof(delta), &delta);
    EXPECT_EQ(Inputs(), (Inputs_{ { frame, FRAME_MSG_MOUSE_DELTA, { 0, 0, 1 } } }));
    EXPECT_FLOAT_EQ(seen.x, 512);
    EXPECT_FLOAT_EQ(seen.y, -192);
    Release(0, 50, 50, 0);
}

} // namespace

namespace {

std::vector<FrameId> & TipFrames () {
    static std::vector<FrameId> s_tips;
    return s_tips;
}

// A tooltip 40 x 20 that notes its frames.
int32_t TipProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATED)
        TipFrames().push_back(hdr.frameId);
    if (hdr.msgId == FRAME_MSG_MEASURE)
        *static_cast<FrameMsgMeasure *>(msg)->size = { 40, 20 };
    return FrameDefProc(hdr, msg, result);
}

class FrameTips : public FrameMouse {
protected:
    FrameId Owner (float x, float y) {
        FrameId id = 0;
        In([&] {
            id = FrameCreate(0, 0, 0, InputProc, nullptr, nullptr);
            FrameSetRect(id, { x, y }, { 100, 50 });
            FrameSetTooltip(id, 0, TipProc, nullptr, 0);
        });
        return id;
    }

    // The shown tooltip's outer rect after layout, or nothing.
    bool Shown (MathRect * rect) {
        Layout();
        bool shown = false;
        In([&] {
            if (!TipFrames().empty() && FrameIsValid(TipFrames().back())) {
                *rect = CMsg::Lookup(TipFrames().back())->rect.m_outer;
                shown = true;
            }
        });
        return shown;
    }
};

TEST_F(FrameTips, TooltipsArePlacedAgainstTheOwner) {
    struct Case {
        const char * name;
        MathVec2 owner;
        bool placement;
        uint32_t anchor, align;
        MathVec2 offset;
        MathRect expect;
    };
    const Case cases[] = {
        { "default: above and to the right", { 100, 300 }, false, 0, 0, { 0, 0 }, { 200, 350, 240, 370 } },
        { "below, left-aligned", { 100, 300 }, true, 2 | 1, 8 | 2, { 0, 0 }, { 100, 280, 140, 300 } },
        { "centred with an offset", { 100, 300 }, true, 0, 0, { 5, -5 }, { 135, 310, 175, 330 } },
        { "shifted back inside the root", { 950, 300 }, false, 0, 0, { 0, 0 }, { 984, 350, 1024, 370 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TipFrames().clear();
        FrameId owner = Owner(c.owner.x, c.owner.y);
        if (c.placement)
            In([&] { FrameSetTooltipPlacement(owner, c.anchor, c.align, c.offset); });
        Layout();
        Move(c.owner.x + 10, c.owner.y + 10);
        MathRect r = {};
        ASSERT_TRUE(Shown(&r));
        EXPECT_FLOAT_EQ(r.x0, c.expect.x0);
        EXPECT_FLOAT_EQ(r.y0, c.expect.y0);
        EXPECT_FLOAT_EQ(r.x1, c.expect.x1);
        EXPECT_FLOAT_EQ(r.y1, c.expect.y1);
        In([&] { FrameDestroy(owner); });
        EXPECT_FALSE(Shown(&r));
    }
}

// A tooltip whose content has no size until later (a text still being
// decoded), 40 x 20 once s_lateSize says so.
MathVec2 s_lateSize;
int32_t LateTipProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATED)
        TipFrames().push_back(hdr.frameId);
    if (hdr.msgId == FRAME_MSG_MEASURE)
        *static_cast<FrameMsgMeasure *>(msg)->size = s_lateSize;
    return FrameDefProc(hdr, msg, result);
}

TEST_F(FrameTips, ATooltipIsPlacedAgainOnceItsContentHasASize) {
    TipFrames().clear();
    s_lateSize = { 0, 0 };
    FrameId owner = Owner(100, 300);
    In([&] {
        FrameSetTooltip(owner, 0, LateTipProc, nullptr, 0);
        // Below and to the left, as the network indicator places its own.
        FrameSetTooltipPlacement(owner, 2 | 1, 8 | 4, { 0, 0 });
    });
    Layout();
    Move(110, 310);
    MathRect r = {};
    ASSERT_TRUE(Shown(&r));
    s_lateSize = { 40, 20 };
    ASSERT_TRUE(Shown(&r));
    EXPECT_EQ(TipFrames().size(), 1u) << "the same tooltip, placed again";
    EXPECT_FLOAT_EQ(r.x0, 60);
    EXPECT_FLOAT_EQ(r.y0, 280);
    EXPECT_FLOAT_EQ(r.x1, 100);
    EXPECT_FLOAT_EQ(r.y1, 300);
    In([&] { FrameDestroy(owner); });
}

TEST_F(FrameTips, TheTooltipGoesWhenTheMouseLeavesOrTheTipChanges) {
    TipFrames().clear();
    FrameId owner = Owner(100, 300);
    FrameId other = At(400);
    Layout();
    MathRect r = {};
    Move(110, 310);
    ASSERT_TRUE(Shown(&r));
    In([&] { EXPECT_TRUE(FrameHasTooltip(owner)); });
    // A new tooltip with a copied parameter is shown again at once.
    uint32_t param = 7;
    In([&] { FrameSetTooltip(owner, 0, TipProc, &param, sizeof(param)); });
    EXPECT_EQ(TipFrames().size(), 2u);
    ASSERT_TRUE(Shown(&r));
    Move(450, 50);
    EXPECT_FALSE(Shown(&r));
    Move(110, 310);
    ASSERT_TRUE(Shown(&r));
    In([&] {
        FrameClearTooltip(owner);
        EXPECT_FALSE(FrameHasTooltip(owner));
    });
    EXPECT_FALSE(Shown(&r));
    (void)other;
}

} // namespace
