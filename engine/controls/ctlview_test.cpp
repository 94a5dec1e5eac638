// Scroll views: bars as the page outgrows the view, alignment, paging,
// show-rectangle, the page's messages and notifications.
#include "engine/controls/ctltest.h"

#include <map>

using namespace ctltest;

namespace {

// Tests the scroll view through a fixture whose pages report whatever size a test gives them. The
// sizes sit in a static map keyed by frame id: PageProc looks its own frame up when measured, and
// a test changes an entry, invalidates the layout and runs it to see the view react. Make builds a
// view with id 7 that way, and the rectangles of its children are compared exactly, relative to
// their parent and with y upwards.
std::map<FrameId, MathVec2> & PageSizes () {
    static std::map<FrameId, MathVec2> s_sizes;
    return s_sizes;
}

// A page of a fixed size that answers message 90 with 5.
int32_t PageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        // The entry overrides whatever room is offered, so a page does not shrink when a bar
        // narrows the clip. A frame without an entry is left to FrameDefProc.
        auto found = PageSizes().find(hdr.frameId);
        if (found != PageSizes().end())
            *static_cast<FrameMsgMeasure *>(msg)->size = found->second;
    }
    // Adds 5 to the word it is sent, so the answer shows that both message and result came
    // through: 2 gives 7.
    if (hdr.msgId == 90) {
        *static_cast<int32_t *>(result) = (int32_t) reinterpret_cast<uintptr_t>(msg) + 5;
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class View : public CtlTest {
protected:
    FrameId m_parent = 0;

    void SetUp () override {
        CtlTest::SetUp();
        // The map is static and outlives a test, so sizes left under old frame ids have to go.
        PageSizes().clear();
        m_parent = Parent();
    }

    FrameId Make (uint32_t style, MathVec2 pageSize, MathRect rect = { 0, 0, 100, 100 }) {
        CtlViewFrameDef def = { 0, PageProc, nullptr };
        FrameId view = Create(m_parent, style, 7, CtlViewProc, &def, rect);
        FrameId page = 0;
        In([&] { page = CtlViewGetPage(view); });
        PageSizes()[page] = pageSize;
        // The page's id is known only after creation, so its size is entered late and a layout has
        // to be asked for to pick it up.
        In([&] { FrameInvalidateLayout(view); });
        Layout();
        return view;
    }

    FrameId Child (FrameId parent, int32_t id) {
        FrameId child = 0;
        In([&] { child = FrameGetChild(parent, id); });
        return child;
    }

    std::vector<float> Rect (FrameId id) {
        MathVec2 pos = {}, size = {};
        In([&] { FrameGetRects(id, &pos, &size, nullptr, nullptr); });
        return { pos.x, pos.y, pos.x + size.x, pos.y + size.y };
    }

    CtlViewScrollData DataV (FrameId view) {
        CtlViewScrollData data = {};
        In([&] { CtlViewGetScrollDataV(view, &data); });
        return data;
    }

    // Reads the offset applied to the clip, as against the bar's position that DataV gives;
    // checking both shows that the page really moved.
    static int ScrollY (FrameId view) {
        return IFrameLookup(FrameGetChild(view, CTL_VIEW_CHILD_CLIP))->rect.m_scrollY;
    }
};

TEST_F(View, BarsComeOnlyPastATenthOfAUnit) {
    struct Case {
        uint32_t style;
        float height;
        bool bar;
    };
    const Case cases[] = {
        { CTL_VIEW_STYLE_SCROLL_ON_RIGHT, 100.05f, false },
        { CTL_VIEW_STYLE_SCROLL_ON_RIGHT, 100.2f, true },
        { CTL_VIEW_STYLE_SCROLL_ON_RIGHT | CTL_VIEW_STYLE_SCROLL_ALWAYS, 50, true },
        { 0, 400, false },
    };
    for (const Case & c : cases) {
        FrameId view = Make(c.style, { 60, c.height });
        EXPECT_EQ(Child(view, CTL_VIEW_CHILD_SCROLL_V) != 0, c.bar) << c.height;
        In([&] { FrameDestroy(view); });
    }
}

TEST_F(View, AGrowingPageGetsABarThatNarrowsIt) {
    FrameId view = Make(CTL_VIEW_STYLE_SCROLL_ON_RIGHT, { 60, 80 });
    FrameId page = 0;
    In([&] { page = CtlViewGetPage(view); });
    EXPECT_EQ(Child(view, CTL_VIEW_CHILD_SCROLL_V), 0u);
    EXPECT_EQ(Rect(page), (std::vector<float>{ 0, 20, 60, 100 }));
    PageSizes()[page] = { 60, 250 };
    In([&] { FrameInvalidateLayout(view); });
    Layout();
    FrameId bar = Child(view, CTL_VIEW_CHILD_SCROLL_V);
    ASSERT_TRUE(bar);
    EXPECT_EQ(Rect(bar), (std::vector<float>{ 88, 0, 100, 100 }));
    // The bar takes 12 units, from 88 to 100, and the gap another 4, which leaves 84 for the clip.
    EXPECT_EQ(Rect(Child(view, CTL_VIEW_CHILD_CLIP)), (std::vector<float>{ 0, 0, 84, 100 }));
    CtlViewScrollData data = DataV(view);
    EXPECT_EQ(data.page, 100);
    EXPECT_EQ(data.max, 250);
    // The parent heard of the new size.
    bool resized = false;
    for (const Note & n : Notes())
        resized |= n.notifyId == CTL_VIEW_NOTIFY_PAGE_RESIZED;
    EXPECT_TRUE(resized);
    // Hidden bars keep their room; the wheel scrolls only while one shows.
    In([&] { CtlViewShowScrollBars(view, false); });
    Layout();
    bool shown = true;
    In([&] { shown = FrameIsShown(bar); });
    EXPECT_FALSE(shown);
    EXPECT_EQ(Rect(Child(view, CTL_VIEW_CHILD_CLIP)), (std::vector<float>{ 0, 0, 84, 100 }));
    // Fitting again, the bar goes.
    PageSizes()[page] = { 60, 90 };
    In([&] { FrameInvalidateLayout(view); });
    Layout();
    EXPECT_EQ(Child(view, CTL_VIEW_CHILD_SCROLL_V), 0u);
}

TEST_F(View, ShortPagesAlign) {
    FrameId top = Make(0, { 40, 30 });
    FrameId bottom = Make(CTL_VIEW_STYLE_ALIGN_BOTTOM | CTL_VIEW_STYLE_ALIGN_RIGHT, { 40, 30 }, { 150, 0, 250, 100 });
    FrameId a = 0, b = 0;
    In([&] {
        a = CtlViewGetPage(top);
        b = CtlViewGetPage(bottom);
    });
    EXPECT_EQ(Rect(a), (std::vector<float>{ 0, 70, 40, 100 }));
    // Positions are relative to the clip, so the second view's offset of 150 does not show: right
    // alignment gives x = 100 - 40 and bottom alignment y = 0.
    EXPECT_EQ(Rect(b), (std::vector<float>{ 60, 0, 100, 30 }));
}

TEST_F(View, PagingAViewLowerThanAStep) {
    FrameId view = Make(CTL_VIEW_STYLE_SCROLL_ON_RIGHT, { 60, 200 }, { 0, 0, 100, 20 });
    FrameId bar = Child(view, CTL_VIEW_CHILD_SCROLL_V);
    ASSERT_TRUE(bar);
    // Sent in the bar's name. The view is 20 high, less than one step, so the page step is the
    // full 20.
    In([&] { FrameNotifyParent(bar, CTL_SCROLL_NOTIFY_PAGE_NEXT, 0, nullptr); });
    for (unsigned i = 0; i < 6; ++i)
        Tick(0.05f);
    EXPECT_EQ(DataV(view).pos, 20);
    EXPECT_EQ(ScrollY(view), 20);
    // Arrows glide by the step; the wheel too, upwards for a positive
    // notch.
    In([&] { FrameNotifyParent(bar, CTL_SCROLL_NOTIFY_NEXT, 0, nullptr); });
    for (unsigned i = 0; i < 6; ++i)
        Tick(0.05f);
    // One step of 32 on from 20.
    EXPECT_EQ(DataV(view).pos, 52);
    In([&] { CtlViewSetScrollPosV(view, 100); });
    EXPECT_EQ(ScrollY(view), 100);
}

TEST_F(View, ShowRectScrollsItIntoView) {
    FrameId view = Make(CTL_VIEW_STYLE_SCROLL_ON_RIGHT, { 60, 400 });
    // The page's bottom: positions count from its top.
    In([&] { CtlViewShowRect(view, { 0, 0, 10, 10 }); });
    // In a page 400 high, y 0 to 10 lies 390 to 400 from the top; with 100 visible, position 300
    // brings its end into view.
    EXPECT_EQ(DataV(view).pos, 300);
    EXPECT_EQ(ScrollY(view), 300);
    In([&] { CtlViewShowRect(view, { 0, 390, 10, 400 }); });
    EXPECT_EQ(DataV(view).pos, 0);
    In([&] { EXPECT_EQ(AssertionOf([&] { CtlViewShowRect(view, { 0, 10, 10, 0 }); }), "MathRectIsValid(*data)"); });
}

TEST_F(View, ThePageHearsAndSpeaksThroughTheView) {
    FrameId view = Make(0, { 40, 30 });
    int32_t answer = 0;
    In([&] { answer = FrameSendMessage(view, 90, Word(2), &answer) ? answer : answer; });
    EXPECT_EQ(answer, 7);
    FrameId page = 0;
    In([&] { page = CtlViewGetPage(view); });
    Notes().clear();
    In([&] { FrameNotifyParent(page, 9, 3, nullptr); });
    // The owner sees the view's id 7, not the page's 0: clip and view both pass the notification
    // on as their own.
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 7, 9, 3 } }));
    // A header sits above the page.
    In([&] { CtlViewSetHeader(view, 0, PageProc, nullptr); });
    FrameId header = 0;
    In([&] { header = CtlViewGetHeader(view); });
    PageSizes()[header] = { 100, 10 };
    In([&] { FrameInvalidateLayout(view); });
    Layout();
    // The header's 10 units come off the top, so the clip ends at 90 until the header is hidden.
    EXPECT_EQ(Rect(header), (std::vector<float>{ 0, 90, 100, 100 }));
    EXPECT_EQ(Rect(Child(view, CTL_VIEW_CHILD_CLIP)), (std::vector<float>{ 0, 0, 100, 90 }));
    In([&] { CtlViewShowHeader(view, false); });
    Layout();
    EXPECT_EQ(Rect(Child(view, CTL_VIEW_CHILD_CLIP)), (std::vector<float>{ 0, 0, 100, 100 }));
    // Without a create parameter there is neither page nor header, so showing the header asserts.
    FrameId bare = Create(m_parent, 0, 8, CtlViewProc, nullptr, { 0, 0, 10, 10 });
    In([&] { EXPECT_EQ(AssertionOf([&] { CtlViewShowHeader(bare, true); }), "headerId"); });
}

} // namespace
