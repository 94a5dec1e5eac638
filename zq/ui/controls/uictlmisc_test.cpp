// The game's small controls: menu button, paged-control skins, label and
// overlay.
#include "zq/ui/controls/uictl.h"

#include "zq/ui/controls/test/uiurllistener.h"

#include "engine/controls/ctltest.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"

using namespace ctltest;

namespace {

// A skin over the menu button that logs the kinds it is asked for.
std::vector<std::pair<uint32_t, uint32_t>> & Kinds () {
    // Lives as long as the process and so is shared by the tests; SetUp empties it to keep one
    // test's entries out of the next.
    static std::vector<std::pair<uint32_t, uint32_t>> s_kinds;
    return s_kinds;
}
// Stands in for a real skin: it records each element's kind and state and returns without
// painting, so the tests can check what the button asks for and in which order.
int32_t MenuSkinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY)
        *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlMenuButtonProc;
    if (hdr.msgId == FRAME_MSG_ADD_ELEMENT) {
        // Elements of kind 0 are left out of the log, which would otherwise break the exact
        // comparisons below.
        const FrameElement & e = *static_cast<const FrameElement *>(msg);
        if (e.kind)
            Kinds().push_back({ e.kind, e.state });
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Gives each test a fresh parent frame and an empty log. Frame calls go through In, while Pass
// runs the update in which invalid content is asked for again.
class Small : public CtlTest {
protected:
    FrameId m_parent = 0;
    void SetUp () override {
        CtlTest::SetUp();
        Kinds().clear();
        m_parent = Parent();
    }
    MathRect Margins (FrameId id) {
        // Zeroed first, so a frame that leaves its margins unset reads as all zero.
        MathRect m = {};
        In([&] { FrameGetMargins(id, &m); });
        return m;
    }
};

TEST_F(Small, TheMenuButtonTogglesMeasuresAndAsksItsSkin) {
    FrameId btn = Create(m_parent, 0, 1, MenuSkinProc, Word(42), { 10, 10, 34, 34 });
    MathVec2 size = {};
    // The height of 10 is below the limit of 24, so it decides both sides; in the next measurement
    // the limit does.
    In([&] { FrameMeasure(&size, btn, { 100, 10 }); });
    EXPECT_EQ(size.x, 10);
    EXPECT_EQ(size.y, 10);
    In([&] { FrameMeasure(&size, btn, { 100, 100 }); });
    EXPECT_EQ(size.x, 24);
    Pass();
    // The order follows the layers, background before icon, and the 42 given at creation arrives
    // as the icon's state. There is no highlight, as the pointer is elsewhere and the bit is
    // clear.
    EXPECT_EQ(Kinds(), (std::vector<std::pair<uint32_t, uint32_t>>{ { UI_CTL_MENU_BTN_KIND_BACKGROUND, 0 }, { UI_CTL_MENU_BTN_KIND_ICON, 42 } }));
    // A press toggles: pressed, then released, each told.
    Click(btn, 5, 5);
    Click(btn, 5, 5);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, UI_CTL_MENU_BTN_NOTIFY_PRESSED, 0 }, { 1, UI_CTL_MENU_BTN_NOTIFY_RELEASED, 0 } }));
    // Pressed: no highlight, the pressed kinds.
    Send(btn, UI_CTL_MENU_BTN_MSG_SET_PRESSED, Word(1));
    Send(btn, UI_CTL_MENU_BTN_MSG_SET_VALUE, Word(7));
    // Cleared after the messages and before Pass, so the log holds a single repaint that shows
    // both changes.
    Kinds().clear();
    Pass();
    EXPECT_EQ(Kinds(), (std::vector<std::pair<uint32_t, uint32_t>>{ { UI_CTL_MENU_BTN_KIND_PRESSED, 0 }, { UI_CTL_MENU_BTN_KIND_ICON_PRESSED, 7 } }));
    // Released and highlighted.
    Send(btn, UI_CTL_MENU_BTN_MSG_SET_PRESSED, Word(0));
    Send(btn, UI_CTL_MENU_BTN_MSG_SET_HIGHLIGHT, Word(1));
    Kinds().clear();
    Pass();
    // The highlight is on the last layer the button fills, so it is the last entry logged.
    EXPECT_EQ(Kinds().back().first, UI_CTL_MENU_BTN_KIND_HIGHLIGHT);
    // An unchanged value redraws nothing.
    Pass();
    Send(btn, UI_CTL_MENU_BTN_MSG_SET_VALUE, Word(7));
    // The Pass before this left nothing invalid, so a bit found here could only come from the
    // message.
    EXPECT_EQ(IFrameLookup(btn)->content.m_invalid, 0u);
    // Icon only: no background, no mouse.
    FrameId icon = Create(m_parent, UI_CTL_MENU_BTN_STYLE_ICON_ONLY, 2, MenuSkinProc, Word(3), { 50, 10, 74, 34 });
    // The first button is still valid and is not asked again, so the exact list below holds just
    // the new button's icon.
    Kinds().clear();
    Pass();
    EXPECT_EQ(Kinds(), (std::vector<std::pair<uint32_t, uint32_t>>{ { UI_CTL_MENU_BTN_KIND_ICON, 3 } }));
    Notes().clear();
    Click(icon, 5, 5);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(Small, PagedControlsLabelsAndOverlays) {
    FrameId pages = Create(m_parent, 0, 3, UiCtlPageProc, nullptr, { 10, 50, 310, 250 });
    CtlPageMetrics m = {};
    // The null msg asks for the real skin; the request further down passes a non-null one.
    In([&] { FrameSendMessage(pages, CTL_PAGE_MSG_GET_METRICS, nullptr, &m); });
    EXPECT_EQ(m.btnProc, UiCtlPageTabProc);
    EXPECT_EQ(m.pageProc, UiCtlPagePanelProc);
    EXPECT_EQ(m.tabHeight, 26);
    EXPECT_EQ(m.pageGap, -2);
    In([&] { FrameSendMessage(pages, CTL_PAGE_MSG_GET_METRICS, Word(1), &m); });
    // m still held the values of the first request, so null and zero here show that the second one
    // overwrote them.
    EXPECT_EQ(m.btnProc, nullptr);
    EXPECT_EQ(m.tabHeight, 0);
    EXPECT_EQ(RectOfInts(Margins(pages)), (std::vector<int>{ 0, 0, 0, 0 }));
    FrameId page = 0;
    In([&] { page = CtlPageAdd(pages, nullptr, 0, 0, nullptr, nullptr); });
    Pass();
    // The page was added without naming a proc, so its class shows that the control took the panel
    // proc from the metrics.
    In([&] { EXPECT_TRUE(FrameHasClass(page, UiCtlPagePanelProc)); });
    EXPECT_EQ(RectOfInts(Margins(page)), (std::vector<int>{ 8, 8, 8, 12 }));
    // Its tab (shown: margins 4 above and 12 below), 26 high, gives up its
    // margins above and below alike so that a line of its label is not cut.
    FrameId tab = 0;
    float tabLine = 0;
    In([&] {
        tab = FrameGetChild(pages, ~0);
        tabLine = tab ? FrameGetTextHeight(tab) : 0;
    });
    // Asserted outside the lambda because a failing ASSERT returns only from the function it is
    // written in.
    ASSERT_NE(tab, 0u);
    // The tab's full margins take 16 of its 26, leaving 10. A line must be taller than that for
    // the margins to have to give way, or the checks below would prove little.
    ASSERT_GT(tabLine, 10.0f);
    const MathRect tm = Margins(tab);
    EXPECT_FLOAT_EQ(tm.x0, 16);
    EXPECT_FLOAT_EQ(tm.x1, 16);
    EXPECT_LE(tm.y0 + tm.y1, 26 - tabLine + 0.01f);
    // The shrunken margins keep their 4 to 12 proportion. With a line of 14, 12 would be left,
    // split as 3 and 9.
    EXPECT_NEAR(tm.y0 * 3, tm.y1, 0.01f);

    FrameId label = Create(m_parent, CTLTEXT_STYLE_CENTER_V, 4, UiCtlLabelProc, nullptr, { 10, 260, 110, 290 });
    float line = 0;
    In([&] {
        EXPECT_EQ(FrameGetTextStyle(label), 8u);
        line = FrameGetTextHeight(label);
    });
    MathRect lm = Margins(label);
    EXPECT_FLOAT_EQ(lm.y0, line / 2);
    EXPECT_FLOAT_EQ(lm.y1, line / 2);
    FrameId plain = Create(m_parent, 0, 5, UiCtlLabelProc, nullptr, { 120, 260, 220, 290 });
    EXPECT_EQ(RectOfInts(Margins(plain)), (std::vector<int>{ 0, 0, 0, 0 }));

    FrameId panel = Create(m_parent, 0, 6, ParentProc, nullptr, { 200, 10, 300, 40 });
    FrameId inner = Create(panel, 0, 1, ParentProc, nullptr, { 10, 5, 40, 25 });
    // The overlay is added to a frame that already exists, and its create step still runs, as the
    // opacity read next shows.
    In([&] { FrameAddClass(panel, UiCtlOverlayProc, 0); });
    float opacity = 0;
    In([&] { opacity = FrameGetOpacity(panel); });
    EXPECT_FLOAT_EQ(opacity, UI_CTL_OVERLAY_OPACITY);
    // Into a frame inside it: it fades to full.
    Pass();
    const MathVec2 p = At(inner, 5, 5);
    Move(p.x, p.y);
    // Makes sure the mouse is on the child and not on the panel itself, so that the fade depends
    // on the overlay's ancestor test.
    In([&] { EXPECT_EQ(FrameGetMouseFrame(), inner); });
    Pass();
    // Moves time on by a second, which must be longer than the fade for the opacity to have
    // reached its end value.
    In([] { IFrameContentUpdate(1.0f); });
    In([&] { opacity = FrameGetOpacity(panel); });
    EXPECT_FLOAT_EQ(opacity, 1.0f);
    const MathVec2 out = At(m_parent, 5, 5);
    Move(out.x, out.y);
    Pass();
    In([] { IFrameContentUpdate(1.0f); });
    In([&] { opacity = FrameGetOpacity(panel); });
    EXPECT_FLOAT_EQ(opacity, UI_CTL_OVERLAY_OPACITY);
}

TEST_F(Small, TheShyTextFadesWhileTheMouseIsOverItsSibling) {
    FrameId sibling = Create(m_parent, 0, 7, ParentProc, nullptr, { 10, 100, 110, 150 });
    FrameId left = Create(sibling, 0, 1, ParentProc, nullptr, { 0, 0, 50, 50 });
    FrameId right = Create(sibling, 0, 2, ParentProc, nullptr, { 50, 0, 100, 50 });
    FrameId shy = Create(m_parent, 0, 8, UiCtlTextShyProc, nullptr, { 120, 100, 220, 120 });
    In([&] { EXPECT_TRUE(FrameHasClass(shy, CtlTextProc)); });
    // The watched frame is named by its child id under the common parent, here the 7 that sibling
    // was created with.
    Send(shy, UI_CTL_TEXT_SHY_MSG_SET_WATCHED, Word(7));
    Pass();
    // Each call moves time on and then reads the opacity, so successive calls add up.
    auto opacityAfter = [&] (float seconds) {
        float opacity = 0;
        In([&] {
            IFrameContentUpdate(seconds);
            opacity = FrameGetOpacity(shy);
        });
        return opacity;
    };
    MathVec2 p = At(left, 5, 5);
    Move(p.x, p.y);
    Pass();
    EXPECT_NEAR(opacityAfter(0.25f), 0.2f, 0.001f);
    // Between two children of the sibling: no new fade.
    p = At(right, 5, 5);
    Move(p.x, p.y);
    Pass();
    EXPECT_NEAR(opacityAfter(0.25f), 0.2f, 0.001f);
    // Out: back to full, in 0.6 s.
    p = At(m_parent, 300, 250);
    Move(p.x, p.y);
    Pass();
    // A quarter of a second into a fade of 0.6, so the value must lie strictly between the two
    // ends. The next call brings the total to 0.75, past the end.
    const float halfway = opacityAfter(0.25f);
    EXPECT_GT(halfway, 0.2f);
    EXPECT_LT(halfway, 1.0f);
    EXPECT_NEAR(opacityAfter(0.5f), 1.0f, 0.001f);
    // Watching a sibling the mouse is on fades at once; no sibling at all
    // brings the text back.
    p = At(left, 5, 5);
    Move(p.x, p.y);
    Pass();
    // Run just to let the fade finish, so the next steps start from a settled 0.2; the value
    // returned is not needed.
    opacityAfter(1.0f);
    // An id of -1 matches no sibling, although the mouse has not moved.
    Send(shy, UI_CTL_TEXT_SHY_MSG_SET_WATCHED, Word(-1));
    EXPECT_NEAR(opacityAfter(1.0f), 1.0f, 0.001f);
    Send(shy, UI_CTL_TEXT_SHY_MSG_SET_WATCHED, Word(7));
    EXPECT_NEAR(opacityAfter(1.0f), 0.2f, 0.001f);
}

TEST_F(Small, TheGroupHeaderOpensFromItsButtonOrName) {
    Strings({ L"Weapons" });
    // Declared outside the lambda because the header is created from a pointer into this string,
    // which has to stay alive until then.
    std::wstring coded;
    In([&] { coded = TextEncode(0); });
    struct Case {
        uint32_t style;
        bool opens;
    };
    // Goes up each round: both headers stay under the same parent, and the notes are told apart by
    // child id.
    int32_t childId = 20;
    for (const Case & c : { Case{ 0, true }, Case{ UI_CTL_GROUP_HEADER_STYLE_FIXED, false } }) {
        FrameId header = Create(m_parent, c.style, childId, UiCtlGroupHeaderProc, const_cast<wchar_t *>(coded.c_str()), { 10, 200, 210, 220 });
        FrameId open = 0, name = 0;
        In([&] {
            open = FrameGetChild(header, UI_CTL_GROUP_HEADER_CHILD_OPEN);
            name = FrameGetChild(header, UI_CTL_GROUP_HEADER_CHILD_NAME);
            ASSERT_TRUE(FrameHasClass(open, UiCtlBtnExpandProc));
            ASSERT_TRUE(FrameHasClass(name, CtlTextBtnProc));
            // Fixed places for the two children, so that a click at 5, 5 in either one surely
            // lands on it.
            FrameSetRect(open, { 0, 0 }, { 16, 16 });
            FrameSetRect(name, { 20, 0 }, { 100, 20 });
            EXPECT_EQ(FrameIsEnabled(name), c.opens);
        });
        Decode();
        Pass();
        Notes().clear();
        Click(name, 5, 5);
        // The name opens a normal header. A fixed one has its name disabled, so the click changes
        // nothing.
        EXPECT_EQ(Send<uint32_t>(header, UI_CTL_GROUP_HEADER_MSG_IS_OPEN), c.opens ? 1u : 0u) << c.style;
        if (c.opens) {
            Click(open, 5, 5);
            EXPECT_EQ(Send<uint32_t>(header, UI_CTL_GROUP_HEADER_MSG_IS_OPEN), 0u);
            // Two clicks, two notes: the last number is the new state, 1 from the name and 0 from
            // the button.
            EXPECT_EQ(Notes(), (std::vector<Note>{ { childId, UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 1 }, { childId, UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0 } }));
        } else {
            EXPECT_TRUE(Notes().empty());
        }
        // Setting by message works for the fixed style too, which only stops the user's clicks.
        Send(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, Word(1));
        EXPECT_EQ(Send<uint32_t>(header, UI_CTL_GROUP_HEADER_MSG_IS_OPEN), 1u);
        TArray<wchar_t> text;
        In([&] { FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_GET_NAME, nullptr, &text); });
        EXPECT_STREQ(text.Ptr(), L"Weapons");
        ++childId;
    }
}

TEST_F(Small, TheUrlLinkOpensItsRowsPage) {
    Strings({ L"Support" });
    FrameId link = Create(m_parent, 0, 30, UiCtlUrlProc, Word(13), { 10, 250, 110, 270 });
    In([&] { EXPECT_TRUE(FrameHasClass(link, CtlTextBtnProc)); });
    Decode();
    Pass();
    // The list of opened pages is shared, so it is emptied before the listener that fills it is
    // created.
    uiurltest::Opened().clear();
    Create(m_parent, 0, 31, uiurltest::ListenerProc, nullptr);
    Click(link, 5, 5);
    // The row and its page have different numbers (13 gives 17, 25 gives 51), so a link that
    // passed its row straight through would fail.
    EXPECT_EQ(uiurltest::Opened(), std::vector<std::string>{ uiurltest::Page(17) });
    // Another row: its page and its label.
    Send(link, UI_CTL_URL_MSG_SET_ROW, Word(25));
    Decode();
    Pass();
    Click(link, 5, 5);
    // The list was not cleared in between: the first page is still there, and the second click
    // added just one.
    EXPECT_EQ(uiurltest::Opened(), (std::vector<std::string>{ uiurltest::Page(17), uiurltest::Page(51) }));
}

} // namespace
