// The cursor shown for hovered frames and resize edges, the hide and show
// count, the device or drawn cursor, and the drag frame, driven by events
// raised through the event system.
#include "engine/frame/frinputtest.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"

using namespace frtest;

namespace {

class FrameCursor : public InputTest {
protected:
    bool m_deviceCursor = true;

    std::string m_shown = "none";

    void SetUp () override {
        m_adapterCaps = m_deviceCursor ? 0x40 : 0;
        InputTest::SetUp();
    }

    // Frames 100 units square at x.
    FrameId At (float x, FrameId parent = 0) {
        FrameId id = 0;
        In([&] {
            id = FrameCreate(parent, 0, 0, InputProc, nullptr, nullptr);
            FrameSetRect(id, { x, 0 }, { 100, 100 });
        });
        Layout();
        return id;
    }

    void Update () {
        In([] { IFrameCursorUpdate(); });
    }
    void ShowEvent (uint32_t show) { Raise(EVENT_CURSOR_SHOW, sizeof(show), &show); }

    // The device cursor's hot spot after the next cursor update, or
    // "none", from the cursor commands the device sent. The cursors are
    // the frame system's own copies of their art, so the hot spots tell
    // them apart.
    std::string Shown () {
        Update();
        for (const GrRecordedCmd & cmd : frgr::Of(DDI_CMD_SET_CURSOR)) {
            uint32_t texture = cmd.payload.at(0);
            if (texture == DDI_INVALID_ID) {
                m_shown = "none";
                continue;
            }
            m_shown = "@" + std::to_string((int32_t)cmd.payload.at(1)) + "," + std::to_string((int32_t)cmd.payload.at(2));
        }
        frgr::ClearCalls();
        return m_shown;
    }
};

TEST_F(FrameCursor, HoveredFramesShowTheirOwnCursorOrTheArrow) {
    FrameId a = At(0);
    FrameId child = At(10, a);
    In([&] { FrameSetCursorImage(a, L"hand.tga", { 3, 4 }); });
    In([&] { FrameSetSystemCursor(0, L"arrow.tga", { 1, 2 }); });
    EXPECT_EQ(Shown(), "@3,4"); // shown at once, hovered or not
    Move(300, 50);
    EXPECT_EQ(Shown(), "@1,2");
    Move(5, 50);
    EXPECT_EQ(Shown(), "@3,4");
    // The child has no cursor of its own: the arrow, not its parent's.
    Move(20, 20);
    EXPECT_EQ(Shown(), "@1,2");
    Move(5, 50);
    EXPECT_EQ(Shown(), "@3,4");
    In([&] { FrameClearCursor(a); });
    EXPECT_EQ(Shown(), "@1,2");
    // A frame given a system cursor shows a copy of it.
    In([&] { FrameSetCursor(a, 0); });
    Move(5, 60);
    EXPECT_EQ(Shown(), "@1,2");
    (void)child;
}

TEST_F(FrameCursor, OneFileIsLoadedOnceForEveryFrame) {
    FrameId a = At(0);
    FrameId b = At(200);
    // The file is missing: each load of it logs its problem once.
    LogQueue * log = LogQueueCreate(0);
    In([&] {
        FrameSetCursorFile(a, L"Sword.tga");
        FrameSetCursorFile(b, L"sword.TGA");
        FrameSetSystemCursor(1, L"SWORD.tga", { 0, 0 });
    });
    unsigned loads = 0;
    int severity;
    while (const wchar_t * line = LogQueueNext(log, &severity))
        loads += std::wstring(line).find(L"Sword.tga") != std::wstring::npos;
    LogQueueDestroy(log);
    EXPECT_EQ(loads, 1u);
}

TEST_F(FrameCursor, DestroyingTheShownFrameShowsTheSystemCursor) {
    FrameId a = At(0);
    In([&] { FrameSetCursorImage(a, L"hand.tga", { 3, 4 }); });
    Move(50, 50);
    EXPECT_EQ(Shown(), "@3,4");
    In([&] { FrameDestroy(a); });
    EXPECT_EQ(Shown(), "@0,0");
}

TEST_F(FrameCursor, ResizeEdgesShowTheResizeCursor) {
    HitElements() = [] (float x, float) -> uint32_t { return x < 5 ? 11 : 1; };
    At(100);
    In([&] { FrameSetSystemCursor(2, L"sizewe.tga", { 16, 16 }); });
    Move(150, 50);
    EXPECT_EQ(Shown(), "@0,0");
    Move(102, 50); // the left edge: nothing hovered, cursor 2
    EXPECT_EQ(Shown(), "@16,16");
    Move(150, 50);
    EXPECT_EQ(Shown(), "@0,0");
}

TEST_F(FrameCursor, HidesAndShowsAreCounted) {
    EXPECT_EQ(Shown(), "@0,0");
    ShowEvent(0);
    EXPECT_EQ(Shown(), "none"); // removed from the device
    ShowEvent(0);
    ShowEvent(1);
    EXPECT_EQ(Shown(), "none");
    In([] { EXPECT_FALSE(FrameIsCursorVisible()); });
    ShowEvent(1);
    EXPECT_EQ(Shown(), "@0,0");
    In([] { EXPECT_TRUE(FrameIsCursorVisible()); });
}

TEST_F(FrameCursor, TheDragFrameFollowsTheMouseAndIsNeverHit) {
    FrameId under = At(0);
    Move(50, 50);
    FrameId drag = 0;
    In([&] { drag = FrameDragBegin(0, InputProc, nullptr, { 40, 40 }, { 5, 5 }); });
    Layout();
    In([&] {
        MathVec2 pos, size, parent;
        uint32_t align;
        FrameGetRects(drag, &pos, &size, &parent, &align);
        EXPECT_EQ(pos.x, 45);
        EXPECT_EQ(pos.y, 45);
        EXPECT_EQ(size.x, 40);
    });
    Layout();
    Move(60, 70);
    Layout();
    In([&] {
        MathVec2 pos, size, parent;
        uint32_t align;
        FrameGetRects(drag, &pos, &size, &parent, &align);
        EXPECT_EQ(pos.x, 55);
        EXPECT_EQ(pos.y, 65);
        EXPECT_EQ(FrameGetMouseFrame(), under);
        EXPECT_EQ(AssertionOf([] { FrameDragBegin(0, InputProc, nullptr, { 1, 1 }, { 0, 0 }); }), "frameProc && !s_dragFrame");
    });
    In([] { FrameDragEnd(); });
    In([&] { EXPECT_FALSE(FrameIsValid(drag)); });
}

TEST_F(FrameCursor, TheDragFrameStaysAboveEveryPopupThatIsActivated) {
    // Popups in stacking order, the top last.
    auto order = [] {
        Frame * frames[8];
        unsigned count = IFrameEnumPopups(frames, 8);
        std::vector<FrameId> ids;
        for (unsigned i = 0; i < count; ++i)
            ids.push_back(frames[i]->msg.m_id);
        return ids;
    };
    using Ids = std::vector<FrameId>;
    In([&] {
        FrameId first = FrameCreate(0, FRAME_STYLE_POPUP, 0, InputProc, nullptr, nullptr);
        FrameId second = FrameCreate(0, FRAME_STYLE_POPUP, 0, InputProc, nullptr, nullptr);
        FrameId drag = FrameDragBegin(0, InputProc, nullptr, { 40, 40 }, { 5, 5 });
        EXPECT_EQ(order(), (Ids{ first, second, drag }));
        // A popup activated or opened while dragging goes below the drag
        // frame.
        FrameActivate(first);
        EXPECT_EQ(order(), (Ids{ second, first, drag }));
        FrameId opened = FrameCreate(0, FRAME_STYLE_POPUP, 0, InputProc, nullptr, nullptr);
        EXPECT_EQ(order(), (Ids{ second, first, opened, drag }));
        FrameActivate(drag);
        EXPECT_EQ(order(), (Ids{ second, first, opened, drag }));
        // The tooltip (the root's child -1) stays above the drag frame.
        FrameId tooltip = FrameCreate(0, FRAME_STYLE_POPUP, -1, InputProc, nullptr, nullptr);
        FrameActivate(tooltip);
        EXPECT_EQ(order(), (Ids{ second, first, opened, drag, tooltip }));
        FrameActivate(drag);
        FrameActivate(second);
        EXPECT_EQ(order(), (Ids{ first, opened, second, drag, tooltip }));
        FrameDragEnd();
        FrameActivate(first);
        EXPECT_EQ(order(), (Ids{ opened, second, first, tooltip }));
        for (FrameId id : { tooltip, opened, first, second })
            FrameDestroy(id);
    });
}

TEST_F(FrameCursor, ADragFrameDestroyedElsewhereIsForgotten) {
    FrameId drag = 0;
    In([&] { drag = FrameDragBegin(0, InputProc, nullptr, { 40, 40 }, { 5, 5 }); });
    In([&] { FrameDestroy(drag); });
    Move(60, 70); // would move a dead frame
    In([&] {
        drag = FrameDragBegin(0, InputProc, nullptr, { 40, 40 }, { 5, 5 });
        EXPECT_TRUE(FrameIsValid(drag));
        FrameDragEnd();
    });
}

TEST_F(FrameCursor, EndingAMouseOperationClosesTheDragFrame) {
    FrameId source = At(0);
    Move(50, 50);
    Press(0, 50, 50, 1);
    FrameId drag = 0;
    In([&] {
        FrameMouseOpBegin(source, 0, 0, 7, nullptr, 0);
        drag = FrameDragBegin(0, InputProc, nullptr, { 40, 40 }, { 5, 5 });
    });
    Release(0, 60, 60, 0);
    In([&] { EXPECT_FALSE(FrameIsValid(drag)); });
}

class FrameDrawnCursor : public FrameCursor {
protected:
    void SetUp () override {
        m_deviceCursor = false;
        FrameCursor::SetUp();
    }
};

TEST_F(FrameDrawnCursor, WithoutTheAdapterFlagTheCursorIsDrawnNotGiven) {
    // On the screen, so that the drawn cursor is not culled.
    Move(512, 384);
    frgr::ClearCalls();
    Update();
    In([] { IFrameCursorDraw(); });
    EXPECT_EQ(frgr::Count(DDI_CMD_SET_CURSOR), 0u);
    EXPECT_EQ(frgr::DrawCounts(), (std::vector<double>{ 1 }));
    // Hidden, it is not drawn; the device is never asked.
    ShowEvent(0);
    frgr::ClearCalls();
    In([] { IFrameCursorDraw(); });
    EXPECT_TRUE(frgr::DrawCounts().empty());
}

TEST_F(FrameDrawnCursor, TheModelFollowsTheMouseAndTheHotSpot) {
    FrameId a = At(0);
    In([&] { FrameSetCursorImage(a, L"hand.tga", { 16, 8 }); });
    frgr::ClearCalls();
    Move(512, 384);
    EXPECT_EQ(frgr::Transform(1).m[0][3], 512.0f);
    EXPECT_EQ(frgr::Transform(1).m[1][3], 384.0f);
    // The drawn model is bound to that view and drawn.
    In([] { IFrameCursorDraw(); });
    EXPECT_EQ(frgr::DrawCounts(), (std::vector<double>{ 1 }));
}

// A new display size rebuilds the drawn cursor at the new pixel scale,
// keeping the active art and its hot spot.
TEST_F(FrameDrawnCursor, ADisplaySizeChangeRebuildsTheModelAtTheNewScale) {
    FrameId a = At(0);
    In([&] { FrameSetCursorImage(a, L"hand.tga", { 16, 8 }); });
    Move(512, 384);
    Update();
    float before = 0, after = 0;
    In([&] { before = FrameGetPixelScale(); });
    // The world matrix the last build of the model left behind.
    const float hotBefore = frgr::Transform(GR_TRANSFORM_WORLD).m[0][3];
    EventSize size = { 800, 600 }; // a small screen draws larger
    Raise(EVENT_DISPLAY_SIZE, sizeof(size), &size);
    In([&] { after = FrameGetPixelScale(); });
    EXPECT_NE(after, before);
    // The model was built again, its hot spot placed at the new scale.
    EXPECT_FLOAT_EQ(frgr::Transform(GR_TRANSFORM_WORLD).m[0][3], hotBefore * after / before);
    frgr::ClearCalls();
    In([] { IFrameCursorDraw(); });
    EXPECT_EQ(frgr::DrawCounts(), (std::vector<double>{ 1 }));
}

} // namespace
