// The paged control: adding and selecting pages, the tab row's widths and
// rows, the single-tab style, measuring and the pages' notifications.
#include "engine/controls/ctllocal.h"
#include "engine/controls/ctltest.h"

#include <map>

using namespace ctltest;

namespace {

// Keyed by page code, which is also the page's child id. The map is shared by the whole binary and
// outlives a test, so SetUp empties it.
std::map<int32_t, MathVec2> & PageSizes () {
    static std::map<int32_t, MathVec2> s_sizes;
    return s_sizes;
}
std::map<int32_t, float> & TabWidths () {
    static std::map<int32_t, float> s_widths;
    return s_widths;
}

// Writes the size from the table and still passes the message on. A page without an entry is left
// to the default measuring.
int32_t PageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        auto found = PageSizes().find(FrameGetChildId(hdr.frameId));
        if (found != PageSizes().end())
            *static_cast<FrameMsgMeasure *>(msg)->size = found->second;
    }
    return FrameDefProc(hdr, msg, result);
}

// Stacked on the tab buttons: a fixed measured width by page code.
int32_t TabProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The default goes first because it fills in the size; afterwards just the width is replaced
    // and the measured height stays.
    int32_t value = FrameDefProc(hdr, msg, result);
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        // A tab button's child id is the complement of its page's code, so complementing it again
        // gives the code back: page 2 has button ~2 = -3, and ~-3 = 2.
        auto found = TabWidths().find(~FrameGetChildId(hdr.frameId));
        if (found != TabWidths().end())
            static_cast<FrameMsgMeasure *>(msg)->size->x = found->second;
    }
    return value;
}
// Adds no behaviour. It exists as a distinct address that FrameHasClass can find on a page, as
// SingleTabProc does for a tab button.
int32_t MultiPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}
int32_t SingleTabProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FrameDefProc(hdr, msg, result);
}

std::vector<CtlPageNotify> & Forwarded () {
    static std::vector<CtlPageNotify> s_forwarded;
    return s_forwarded;
}

// A parent that reads the pages' forwarded notifications while they last.
int32_t HolderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The notification's value carries a pointer to the record, so the record is copied here and
    // the tests can read it after the sender has returned.
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
        if (note.notifyId == CTL_PAGE_NOTIFY_PAGE)
            Forwarded().push_back(*reinterpret_cast<const CtlPageNotify *>((uintptr_t)note.value));
    }
    return ParentProc(hdr, msg, result);
}

// What SkinProc answers with. A test that needs other metrics changes them before it creates its
// control.
CtlPageMetrics & SkinMetrics () {
    static CtlPageMetrics s_metrics;
    return s_metrics;
}

// A skin over the control: its metrics, with other procedures while no
// tab row shows.
int32_t SkinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlPageProc;
    if (hdr.msgId == CTL_PAGE_MSG_GET_METRICS) {
        // Works on a copy, so that the single-tab procedures put in below don't stay behind in the
        // shared metrics.
        CtlPageMetrics m = SkinMetrics();
        if (msg)
            m.pageProc = nullptr, m.btnProc = SingleTabProc;
        *static_cast<CtlPageMetrics *>(result) = m;
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class Page : public CtlTest {
protected:
    FrameId m_parent = 0;

    // The tables are static and would carry entries from one test into the next, so they are reset
    // before a control can read them. The parent runs HolderProc, which is what fills Forwarded.
    void SetUp () override {
        CtlTest::SetUp();
        PageSizes().clear();
        TabWidths().clear();
        SkinMetrics() = { MultiPageProc, TabProc, 0, 0, 0, 20, 0 };
        Forwarded().clear();
        m_parent = Create(0, 0, 0, HolderProc, nullptr, { 0, 0, 400, 300 });
    }

    // The control is child 1 of the parent, the id that the expected notes carry. The default size
    // of 180 by 200 is what the expected rectangles are worked out from.
    FrameId Control (uint32_t style, MathRect rect = { 0, 0, 180, 200 }) { return Create(m_parent, style, 1, SkinProc, nullptr, rect); }

    // The page's code is the argument that later finds both frames: Child(ctl, code) is the page
    // and Child(ctl, ~code) its tab button.
    FrameId Add (FrameId ctl, int32_t code) {
        FrameId page = 0;
        In([&] { page = CtlPageAdd(ctl, nullptr, 0, code, PageProc, nullptr); });
        return page;
    }

    int32_t Code (FrameId ctl) { return Send(ctl, CTL_PAGE_MSG_GET_CODE); }

    FrameId Child (FrameId ctl, int32_t childId) {
        FrameId id = 0;
        In([&] { id = FrameGetChild(ctl, childId); });
        return id;
    }

    // Gives the edges x0, y0, x1, y1, not a position and a size: position (60, 180) with size (60,
    // 20) becomes { 60, 180, 120, 200 }.
    std::vector<float> Rect (FrameId id) {
        MathVec2 pos = {}, size = {};
        In([&] { FrameGetRects(id, &pos, &size, nullptr, nullptr); });
        return { pos.x, pos.y, pos.x + size.x, pos.y + size.y };
    }

    bool Shown (FrameId id) {
        bool shown = false;
        In([&] { shown = FrameIsShown(id); });
        return shown;
    }
};

TEST_F(Page, TheFirstPageShowsAndTabsSelect) {
    FrameId ctl = Control(0);
    FrameId a = Add(ctl, 0);
    FrameId b = Add(ctl, 5);
    // The buttons get their places in the layout, and the click further down needs them there.
    Layout();
    EXPECT_EQ(Code(ctl), 0);
    // The first page was selected by being added, and that raises no notification.
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(Shown(a));
    EXPECT_FALSE(Shown(b));
    Click(Child(ctl, ~5), 5, 5);
    // One note from child 1 with the code of the chosen page as its value; a click on a tab is
    // reported by page code, not by button id.
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, CTL_PAGE_NOTIFY_SELECT, 5 } }));
    EXPECT_EQ(Code(ctl), 5);
    EXPECT_FALSE(Shown(a));
    EXPECT_TRUE(Shown(b));
    // The states are collected inside In and checked outside it. Exactly the shown page's button
    // may be checked.
    bool checked[2] = {};
    In([&] {
        checked[0] = CtlBtnIsChecked(FrameGetChild(ctl, ~0));
        checked[1] = CtlBtnIsChecked(FrameGetChild(ctl, ~5));
    });
    EXPECT_FALSE(checked[0]);
    EXPECT_TRUE(checked[1]);
    // The shown page's tab again raises nothing; message 77 selects
    // without a notification.
    Notes().clear();
    Layout();
    Click(Child(ctl, ~5), 5, 5);
    Send(ctl, CTL_PAGE_MSG_SELECT, Word(0));
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(Code(ctl), 0);
    // A page's own notifications come through as notification 7.
    In([&] { FrameNotifyParent(a, 9, 77, nullptr); });
    // An ASSERT, since the lines below index the first entry and must not run on an empty list.
    ASSERT_EQ(Forwarded().size(), 1u);
    EXPECT_EQ(Forwarded()[0].pageCode, 0);
    EXPECT_EQ(Forwarded()[0].notifyId, 9u);
    EXPECT_EQ(Forwarded()[0].value, 77u);
}

// Follows one page through the change from a hidden to a visible row: the button exists from the
// start, and adding a page swaps the procedures on frames that are already there.
TEST_F(Page, ASingleTabHidesItsRowUntilASecondPage) {
    FrameId ctl = Control(CTL_PAGE_STYLE_HIDE_SINGLE_TAB);
    FrameId a = Add(ctl, 0);
    Layout();
    FrameId btnA = Child(ctl, ~0);
    EXPECT_FALSE(Shown(btnA));
    // With the row hidden the page has the full 200 of height; once the row shows, a strip of 20
    // is taken off and the page ends at 180.
    EXPECT_EQ(Rect(a), (std::vector<float>{ 0, 0, 180, 200 }));
    bool single = false;
    In([&] { single = FrameHasClass(btnA, SingleTabProc); });
    EXPECT_TRUE(single);
    Add(ctl, 1);
    Layout();
    EXPECT_TRUE(Shown(btnA));
    In([&] {
        EXPECT_TRUE(FrameHasClass(btnA, TabProc));
        EXPECT_FALSE(FrameHasClass(btnA, SingleTabProc));
        // SkinProc gives no page procedure for a single tab, so the first page must receive this
        // one later, when the second page is added.
        EXPECT_TRUE(FrameHasClass(a, MultiPageProc));
    });
    EXPECT_EQ(Rect(a), (std::vector<float>{ 0, 0, 180, 180 }));
}

// Checks the width limit twice, first as plain arithmetic and then through the laid out buttons.
// In the first case 100 + 80 + 40 = 220 is more than 180, and the cap is an even third, 60.
TEST_F(Page, TabWidthCaps) {
    struct Case {
        std::vector<float> widths;
        float room, gap, cap;
    };
    const Case cases[] = {
        { { 100, 80, 40 }, 180, 0, 60 },
        { { 50, 50 }, 180, 0, 1e30f }, // fits
        { { 100, 80, 40 }, 0, 0, 0 }, // no room
        { { 30, 30 }, 50, 10, 25 }, // a gap and equal widths
        { { 10 }, 5, 5, 5 },
    };
    for (const Case & c : cases) {
        float cap = ICtlPageWidthCap(c.widths.data(), (unsigned)c.widths.size(), c.room, c.gap);
        // Room and gap are printed on failure to tell which row of the table it was.
        EXPECT_FLOAT_EQ(cap, c.cap) << c.room << " " << c.gap;
    }
    // Placed by the control: 100, 80 and 40 in 180 (the buttons' margins
    // of 4 are measured with them).
    FrameId ctl = Control(0);
    const float widths[] = { 100, 80, 40 };
    for (int32_t code = 0; code < 3; ++code) {
        // The 8 taken off is the margin of 4 on both sides: 92 + 8 = 100. The width is entered
        // before the page is added, so it is there whenever the button is measured.
        TabWidths()[code] = widths[code] - 8;
        Add(ctl, code);
    }
    Layout();
    EXPECT_EQ(Rect(Child(ctl, ~0)), (std::vector<float>{ 0, 180, 60, 200 }));
    EXPECT_EQ(Rect(Child(ctl, ~1)), (std::vector<float>{ 60, 180, 120, 200 }));
    // Narrower than the cap of 60, this tab keeps its 40. The row therefore ends at 160 and 20 of
    // the 180 stay empty.
    EXPECT_EQ(Rect(Child(ctl, ~2)), (std::vector<float>{ 120, 180, 160, 200 }));
}

// The tabs 100 and 90 make 190 and don't fit side by side in 180, so the second begins a new row;
// 90 + 40 = 130 lets the third join it.
TEST_F(Page, MultiRowTabsAndMeasure) {
    SkinMetrics().tabGap = 0;
    FrameId ctl = Control(CTL_PAGE_STYLE_MULTI_ROW);
    const float widths[] = { 100, 90, 40 };
    for (int32_t code = 0; code < 3; ++code) {
        TabWidths()[code] = widths[code] - 8;
        // The sizes are 50 by 30, 60 by 50 and 70 by 70, so the last page decides both measured
        // extents.
        PageSizes()[code] = { 50.0f + (float)code * 10, 30.0f + (float)code * 20 };
        Add(ctl, code);
    }
    // Before the first layout the buttons have no height: one row.
    MathVec2 size = {};
    In([&] { FrameMeasure(&size, ctl, { 500, 500 }); });
    EXPECT_EQ(size.x, 70);
    EXPECT_EQ(size.y, 70 + 20);
    Layout();
    EXPECT_EQ(Rect(Child(ctl, ~0)), (std::vector<float>{ 0, 180, 100, 200 }));
    // Rows are filled from the high y end downwards: the first lies at 180 to 200, the second at
    // 160 to 180, and the page keeps what is below.
    EXPECT_EQ(Rect(Child(ctl, ~1)), (std::vector<float>{ 0, 160, 90, 180 }));
    EXPECT_EQ(Rect(Child(ctl, ~2)), (std::vector<float>{ 90, 160, 130, 180 }));
    EXPECT_EQ(Rect(Child(ctl, 0)), (std::vector<float>{ 0, 0, 180, 160 }));
    In([&] { FrameMeasure(&size, ctl, { 500, 500 }); });
    // The layout has now produced two rows of 20, so the same measuring gives 110 where it gave 90
    // before.
    EXPECT_EQ(size.y, 70 + 40);
    // Fitting the shown page's height.
    FrameId fit = Create(m_parent, CTL_PAGE_STYLE_FIT_HEIGHT, 2, SkinProc, nullptr, { 200, 0, 400, 200 });
    // Reuses the sizes entered above for codes 0 and 2. Page 0 was added first and is shown, so
    // its height of 30 counts and not the 70 of page 2.
    Add(fit, 0);
    Add(fit, 2);
    In([&] { FrameMeasure(&size, fit, { 500, 500 }); });
    EXPECT_EQ(size.y, 30 + 20);
}

TEST_F(Page, EnablingTabsAndContracts) {
    FrameId ctl = Control(0);
    Add(ctl, 0);
    Add(ctl, 1);
    In([&] {
        FrameSendMessage(ctl, CTL_PAGE_MSG_DISABLE, Word(1), nullptr);
        EXPECT_FALSE(CtlPageIsEnabled(ctl, 1));
        EXPECT_TRUE(CtlPageIsEnabled(ctl, 0));
        FrameSendMessage(ctl, CTL_PAGE_MSG_ENABLE, Word(1), nullptr);
        EXPECT_TRUE(CtlPageIsEnabled(ctl, 1));
        // A page without a button: nothing.
        FrameSendMessage(ctl, CTL_PAGE_MSG_DISABLE, Word(7), nullptr);
        // Button codes are the complements of page codes and so negative, while page codes are
        // zero or more. The asserting calls below each pass a code from the wrong side: -1 is ~0,
        // -2 is ~1 and -3 is ~2.
        EXPECT_EQ(CtlPageGetPageCode(ctl, ~1), 1);
        EXPECT_EQ(CtlPageGetItemFrame(ctl, 7), 0u);
        // The comparison is with the text of the asserted expression, so renaming a variable
        // inside such an ASSERT also means changing the string here.
        EXPECT_EQ(AssertionOf([&] { CtlPageAdd(ctl, nullptr, 0, -1, PageProc, nullptr); }), "!IsBtnCode(item.code)");
        EXPECT_EQ(AssertionOf([&] { CtlPageGetItemFrame(ctl, -2); }), "!IsBtnCode(pageCode)");
        EXPECT_EQ(AssertionOf([&] { CtlPageGetPageCode(ctl, 2); }), "IsBtnCode(btnCode)");
        // Asking about a page without a button asserts, whereas disabling it was ignored and
        // looking up its frame gave 0.
        EXPECT_EQ(AssertionOf([&] { CtlPageIsEnabled(ctl, 7); }), "btnFrame");
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(ctl, CTL_PAGE_MSG_GET_CODE, nullptr, nullptr); }), "code");
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(ctl, CTL_PAGE_MSG_SELECT, Word(-3), nullptr); }), "!IsBtnCode(code)");
    });
}

} // namespace
