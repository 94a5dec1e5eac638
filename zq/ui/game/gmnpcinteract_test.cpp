// The NPC interaction window on the recording back end: options from the
// server and from the speech's links, one answer, the close value, the
// web-page option waiting for its page and the edge buttons.
#include "zq/ui/game/gmnpcinteract.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/uitest.h"

#include "base/rtl/math.h"
#include "base/rtl/testcatch.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charinteract.h"
#include "zq/mission/cli/missionlocal.h"

#include <vector>

namespace {

// Drives the interaction window through its own messages and watches the last interact answer the
// client recorded. A test opens the window with Open, feeds it options with Button and Links, and
// finds an option again by its value with OptionOf. Click then sends mouse messages straight to
// that option's frame. The result is read as NewAnswers, the answer count since the baseline in
// m_answers. Calls into the frame system go through In, and a replaced URL opener counts pages in
// place of opening them.
class NpcInteract : public uitest::RootInterface {
protected:
    // Set by Open; a test that opens the window in a loop destroys this one before the next pass.
    FrameId m_window = 0;
    // The answer count when the test or the pass began. The client's count runs on, so checks
    // compare differences, not totals.
    unsigned m_answers = 0;

    // The pages the window asked the browser for: none opens for real.
    static unsigned & Opened () {
        // The counter is static because the opener is a lambda without captures, which cannot
        // reach the fixture object. SetUp sets it back to zero.
        static unsigned s_opened;
        return s_opened;
    }
    void SetUp () override {
        Opened() = 0;
        UrlSetOpenProc([] (const char *, const wchar_t *) -> uintptr_t {
            ++Opened();
            return 33;
        });
        // The counting opener is installed before the base set-up and removed after the base
        // tear-down, so it covers the interface's whole life.
        uitest::RootInterface::SetUp();
        CharCliAgentSetControlled(7);
        // Taken last, so that nothing sent during set-up counts as a new answer.
        m_answers = Last().count;
    }
    void TearDown () override {
        CharCliAgentSetControlled(0);
        uitest::RootInterface::TearDown();
        UrlSetOpenProc(nullptr);
    }

    static CharInteractAnswer Last () {
        CharInteractAnswer answer;
        CharCliGetLastInteract(&answer);
        return answer;
    }
    unsigned NewAnswers () const { return Last().count - m_answers; }

    void Open (uint32_t kind) {
        In([&] {
            // The record is a local of this lambda, so the window has to read it while it is being
            // created.
            const GmNpcInteraction record = { kind, 0, TextEncode(1) };
            m_window = FrameCreate(UiGetRootFrame(), 0, 77, NpcInteractProc, const_cast<GmNpcInteraction *>(&record), L"NPCInteract");
        });
        ASSERT_NE(m_window, 0u);
        ASSERT_NE(Page(), 0u);
    }
    FrameId Page () {
        FrameId page = 0;
        // The window's view child holds the page, so the page is asked for by message. The result
        // starts at 0, which Open treats as no page.
        In([&] { FrameSendMessage(FrameGetChild(m_window, GM_NPC_WINDOW_VIEW), CTL_VIEW_MSG_GET_PAGE, nullptr, &page); });
        return page;
    }
    void Button (uint32_t type, uint32_t value, uint32_t extraId = 0) {
        In([&] {
            const GmDialogButton b = { type, TextEncode(2), value, extraId };
            // Sent as a broadcast, the way the server's options arrive, not as a call on the
            // window.
            FrameBroadcast(UI_MSG_DIALOG_BUTTON, const_cast<GmDialogButton *>(&b), nullptr);
        });
    }
    void Links (std::vector<int32_t> ids) {
        In([&] {
            std::vector<CtlTextMlAnchor> anchors(ids.size());
            for (size_t i = 0; i < ids.size(); ++i) {
                // The anchor's id is what becomes the link option's value; the label is the same
                // one letter for each.
                anchors[i].anchorId = ids[i];
                anchors[i].text[0] = L'a';
                anchors[i].text[1] = 0;
            }
            CtlTextMlAnchors list = { anchors.data(), (unsigned)anchors.size() };
            // The notification goes out in the speech child's name, so the page handles it as if
            // the speech itself had found the links.
            FrameNotifyParent(FrameGetChild(Page(), GM_NPC_PAGE_SPEECH), CTL_TEXTML_NOTIFY_ANCHORS, (uint32_t) reinterpret_cast<uintptr_t>(&list), nullptr);
        });
    }
    // The page's options in child order: their values, link options
    // negative.
    std::vector<int32_t> Options () {
        // The sign tells the two sources apart in one list: links 3 and 4 followed by a server
        // option 10 read as -3, -4, 10. The speech child matches neither id and is left out.
        std::vector<int32_t> values;
        In([&] {
            const FrameId page = Page();
            for (FrameId c = FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(page, FRAME_REL_NEXT_CHILD, c)) {
                const int32_t id = FrameGetChildId(c);
                if (id == GM_NPC_PAGE_SERVER_OPTION)
                    values.push_back((int32_t)FrameGetUserData(c));
                else if (id == GM_NPC_PAGE_LINK_OPTION)
                    values.push_back(-(int32_t)FrameGetUserData(c));
            }
        });
        return values;
    }
    FrameId OptionOf (uint32_t value) {
        FrameId found = 0;
        In([&] {
            const FrameId page = Page();
            for (FrameId c = FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(page, FRAME_REL_NEXT_CHILD, c)) {
                // The speech is skipped so that its user data cannot be mistaken for an option's
                // value. The search runs to the end, so of two options with one value the later
                // child is returned; 0 means none.
                if (FrameGetChildId(c) != GM_NPC_PAGE_SPEECH && FrameGetUserData(c) == value)
                    found = c;
            }
        });
        return found;
    }
    // A primary-button press on the option and its release, over the
    // option or away from it.
    void Click (uint32_t value, bool releaseOver = true) {
        const FrameId option = OptionOf(value);
        ASSERT_NE(option, 0u);
        In([&] {
            // The messages go directly to the option's frame, so no layout or hit test is needed
            // before a click.
            FrameMsgMouse down = { 0, 0, 1, 1, 1, 1, 0 };
            IFrameLookup(option)->msg.Send(FRAME_MSG_MOUSE_DOWN, &down, nullptr);
            // The fifth field says whether the release was over the option; with 0 the press must
            // not choose it.
            FrameMsgMouse up = { 0, 0, 1, 1, releaseOver ? 1u : 0u, 0, 0 };
            IFrameLookup(option)->msg.Send(FRAME_MSG_MOUSE_UP, &up, nullptr);
        });
    }
    void UrlMessage (uint32_t msgId) {
        In([&] { FrameBroadcast(msgId, const_cast<char *>("page"), nullptr); });
    }
    bool WindowLive () {
        bool live = false;
        // A frame that is still being destroyed already counts as gone.
        In([&] { live = FrameIsValid(m_window) && !FrameIsDestroying(m_window); });
        return live;
    }
};

TEST(NpcOptionIcon, ByType) {
    struct Case {
        uint32_t type;
        int32_t icon;
    };
    // The rows take both icon lists, the types that have no icon and a value far past the known
    // types. A small icon carries the flag with its index: type 26 gives 0x100 | 14, which is
    // 0x10e.
    const Case cases[] = {
        { 0, 20 },
        { 10, 24 },
        { 11, GM_NPC_ICON_SMALL | 0 },
        { GM_NPC_TYPE_EDGE_BUTTON, GM_NPC_ICON_NONE },
        { 16, 0 },
        { 23, 4 },
        { 26, GM_NPC_ICON_SMALL | 14 },
        { GM_NPC_TYPE_SKILL, GM_NPC_ICON_NONE },
        { GM_NPC_TYPE_WEB_PAGE, GM_NPC_ICON_SMALL | 16 },
        { GM_NPC_TYPE_NONE, GM_NPC_ICON_NONE },
        { 0xffffffff, GM_NPC_ICON_NONE },
    };
    for (const Case & c : cases)
        EXPECT_EQ(GmNpcOptionIcon(c.type), c.icon) << c.type;
}

TEST_F(NpcInteract, AnEmptyTextOpensNothing) {
    In([] {
        // A null text and an empty one are separate cases, and both must be refused before a frame
        // is created.
        const GmNpcInteraction none = { GM_NPC_KIND_CHARACTER, 0, nullptr };
        const GmNpcInteraction empty = { GM_NPC_KIND_CHARACTER, 0, L"" };
        EXPECT_EQ(GmViewOpenNpcInteract(UiGetRootFrame(), none), 0u);
        EXPECT_EQ(GmViewOpenNpcInteract(UiGetRootFrame(), empty), 0u);
        // A server text that is not coded text is refused, not handed to the decoder.
        const GmNpcInteraction cut = { GM_NPC_KIND_CHARACTER, 0, L"Hello" };
        EXPECT_FALSE(GmNpcInteractionIsWhole(cut));
        EXPECT_EQ(GmViewOpenNpcInteract(UiGetRootFrame(), cut), 0u);
        EXPECT_TRUE(GmNpcInteractionIsWhole({ GM_NPC_KIND_CHARACTER, 0, TextEncode(1) }));
    });
}

TEST_F(NpcInteract, LinkOptionsStandBeforeTheServerOptionsInTheirOrder) {
    Open(GM_NPC_KIND_CHARACTER);
    Links({ 3, 4 });
    EXPECT_EQ(Options(), (std::vector<int32_t>{ -3, -4 }));
    Button(1, 10);
    Button(2, 11);
    EXPECT_EQ(Options(), (std::vector<int32_t>{ -3, -4, 10, 11 }));
    // A new list of links replaces the last one, still before the server's.
    Links({ 5, 6, 7 });
    Button(3, 12);
    // Links 3 and 4 are gone, 10 and 11 keep their order, and 12 joins at the end.
    EXPECT_EQ(Options(), (std::vector<int32_t>{ -5, -6, -7, 10, 11, 12 }));
}

TEST_F(NpcInteract, OneAnswerByTheSpeakersKind) {
    struct Case {
        uint32_t kind;
        unsigned answerKind;
    };
    for (const Case c : { Case{ GM_NPC_KIND_CHARACTER, CHAR_INTERACT_CHARACTER }, Case{ GM_NPC_KIND_GADGET, CHAR_INTERACT_GADGET } }) {
        // The loop opens the window twice in one test, so the baseline is taken again for each
        // speaker kind.
        m_answers = Last().count;
        Open(c.kind);
        Button(1, 10);
        Button(2, 11);
        // Released away from the option: nothing.
        Click(10, false);
        EXPECT_EQ(NewAnswers(), 0u);
        // The second option is chosen, so the value 11 shows that the answer comes from the
        // clicked option and not from the first one.
        Click(11);
        EXPECT_EQ(NewAnswers(), 1u);
        EXPECT_EQ(Last().kind, c.answerKind);
        EXPECT_EQ(Last().value, 11u);
        // Answered: later choices do nothing.
        Click(10);
        // A link that arrives after the answer still becomes an option, since Click requires it to
        // exist, but choosing it sends nothing.
        Links({ 4 });
        Click(4);
        EXPECT_EQ(NewAnswers(), 1u);
        In([&] { FrameDestroy(m_window); });
    }
}

TEST_F(NpcInteract, TheCloseValueClosesWithoutAnswering) {
    Open(GM_NPC_KIND_CHARACTER);
    // The close value is given as a link's id here, so a link in the speech can close the window
    // too.
    Links({ (int32_t)GM_NPC_VALUE_CLOSE });
    Click(GM_NPC_VALUE_CLOSE);
    // The window is looked at after a pass, not directly after the click.
    Pass(16);
    EXPECT_FALSE(WindowLive());
    EXPECT_EQ(NewAnswers(), 0u);
}

TEST_F(NpcInteract, AWebPageOptionWaitsForItsPage) {
    struct Case {
        uint32_t extraId;
        unsigned atOnce; // answers on the click
        unsigned afterPage; // answers once the page opened
        unsigned pages; // pages opened
    };
    // With URL id 20 the click sends nothing and opens one page, and the opened message then
    // releases one answer. With 0 the answer goes out on the click, and the later message adds
    // none.
    const Case cases[] = {
        { 0, 1, 1, 0 }, // no page: answers at once
        { 20, 0, 1, 1 }, // waits for the page
        { 999, 0, 0, 0 }, // a URL id past the table: no page, nothing waits
    };
    for (const Case & c : cases) {
        m_answers = Last().count;
        Opened() = 0;
        Open(GM_NPC_KIND_CHARACTER);
        // A page opened elsewhere before any choice answers nothing.
        UrlMessage(UI_MSG_URL_OPENED);
        EXPECT_EQ(NewAnswers(), 0u) << c.extraId;
        Button(GM_NPC_TYPE_WEB_PAGE, 30, c.extraId);
        Click(30);
        EXPECT_EQ(NewAnswers(), c.atOnce) << c.extraId;
        EXPECT_EQ(Opened(), c.pages) << c.extraId;
        UrlMessage(UI_MSG_URL_OPENED);
        EXPECT_EQ(NewAnswers(), c.afterPage) << c.extraId;
        // Without an answer in this pass, Last would still return the one from an earlier case.
        if (c.afterPage) {
            EXPECT_EQ(Last().value, 30u);
        }
        // A second release message must not send the answer again: for URL id 20 the count stays
        // at 1.
        UrlMessage(UI_MSG_URL_PROMPT_DECLINED);
        EXPECT_EQ(NewAnswers(), c.afterPage) << c.extraId;
        In([&] { FrameDestroy(m_window); });
    }
}

TEST_F(NpcInteract, ADeclinedPageReleasesTheAnswer) {
    Open(GM_NPC_KIND_GADGET);
    // URL id 20 is the one that opens a page in the test above, so the click alone leaves the
    // answer pending.
    Button(GM_NPC_TYPE_WEB_PAGE, 31, 20);
    Click(31);
    UrlMessage(UI_MSG_URL_PROMPT_DECLINED);
    EXPECT_EQ(NewAnswers(), 1u);
    EXPECT_EQ(Last().kind, CHAR_INTERACT_GADGET);
    EXPECT_EQ(Last().value, 31u);
}

TEST_F(NpcInteract, EdgeButtonsStandFirstAndAnswerTheirValue) {
    Open(GM_NPC_KIND_CHARACTER);
    Button(GM_NPC_TYPE_EDGE_BUTTON, 40);
    Button(GM_NPC_TYPE_EDGE_BUTTON, 41);
    // Edge buttons are children of the window, not of the page, so the page lists no options.
    EXPECT_EQ(Options(), std::vector<int32_t>{});
    FrameId first = 0;
    In([&] { first = FrameGetRelative(m_window, FRAME_REL_FIRST_CHILD, 0); });
    ASSERT_NE(first, 0u);
    In([&] {
        EXPECT_EQ(FrameGetChildId(first), GM_NPC_WINDOW_EDGE_BUTTON);
        // Of 40 and 41 the later one stands first, so a new edge button is placed before the older
        // ones.
        EXPECT_EQ(FrameGetUserData(first), 41u);
        // The click is reported in the button's name, without mouse messages.
        FrameNotifyParent(first, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
    });
    EXPECT_EQ(NewAnswers(), 1u);
    EXPECT_EQ(Last().value, 41u);
}

TEST_F(NpcInteract, TheAcceleratorChoosesAnOption) {
    Open(GM_NPC_KIND_CHARACTER);
    Button(5, 50);
    const FrameId option = OptionOf(50);
    ASSERT_NE(option, 0u);
    // Starts at 0, so the 1 checked below can only have been written by the option taking the
    // accelerator.
    int32_t taken = 0;
    In([&] {
        uint32_t accel[2] = { 0, 1 };
        IFrameLookup(option)->msg.Send(CTL_MSG_ACCELERATOR, accel, &taken);
    });
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(NewAnswers(), 1u);
    EXPECT_EQ(Last().value, 50u);
}

TEST_F(NpcInteract, HoverShowsTheIconsHoverFormAndTheHoverStyle) {
    Open(GM_NPC_KIND_CHARACTER);
    Button(0, 60); // large icon 20
    const FrameId option = OptionOf(60);
    ASSERT_NE(option, 0u);
    In([&] {
        const FrameId icon = FrameGetChild(option, 1);
        const FrameId label = FrameGetChild(option, 0);
        ASSERT_NE(icon, 0u);
        EXPECT_EQ(CtlImageListGetIndex(icon), 20);
        // The first field is the frame now under the mouse and the second the one it left. The
        // label is a child of the option, and being over it counts as being over the option.
        FrameMsgMouseFrame over = { label, 0 };
        IFrameLookup(option)->msg.Send(FRAME_MSG_MOUSE_FRAME, &over, nullptr);
        // The hover form is the next image in the list, 20 becoming 21; the label's text style
        // goes from 3 to 5 and back with it.
        EXPECT_EQ(CtlImageListGetIndex(icon), 21);
        EXPECT_EQ(FrameGetTextStyle(label), 5u);
        FrameMsgMouseFrame away = { m_window, label };
        IFrameLookup(option)->msg.Send(FRAME_MSG_MOUSE_FRAME, &away, nullptr);
        EXPECT_EQ(CtlImageListGetIndex(icon), 20);
        EXPECT_EQ(FrameGetTextStyle(label), 3u);
    });
}

TEST_F(NpcInteract, OptionsStackCentredAtMost250Wide) {
    Open(GM_NPC_KIND_CHARACTER);
    Button(1, 10);
    Button(2, 11);
    const FrameId first = OptionOf(10);
    const FrameId second = OptionOf(11);
    for (const float width : { 200.0f, 600.0f }) {
        In([&] {
            FrameSetRect(m_window, { 0, 0 }, { width, 500 });
            // The rectangles read below are only current once a layout pass has run on the new
            // size.
            IFrameLayoutPass();
            MathVec2 pagePos, pageSize, parent, pos1, size1, pos2, size2;
            uint32_t align = 0;
            FrameGetRects(Page(), &pagePos, &pageSize, &parent, &align);
            FrameGetRects(first, &pos1, &size1, &parent, &align);
            FrameGetRects(second, &pos2, &size2, &parent, &align);
            ASSERT_GT(pageSize.x, 0.0f);
            // On a page 400 wide an option is 250 wide and starts at 75; on one 180 wide it fills
            // the page and starts at 0.
            const float expected = pageSize.x < 250 ? pageSize.x : 250;
            EXPECT_FLOAT_EQ(size1.x, expected) << width;
            EXPECT_FLOAT_EQ(size2.x, expected) << width;
            EXPECT_FLOAT_EQ(pos1.x, (pageSize.x - expected) / 2) << width;
            // Downwards (lower y), 4 apart.
            EXPECT_FLOAT_EQ(pos2.y + size2.y + 4, pos1.y) << width;
        });
    }
}

// The game view opens the window on an object's long text and closes it
// on an empty one.
TEST_F(NpcInteract, TheViewOpensTheWindowOnAnObjectsLongText) {
    In([] {
        MissionCliContext()->mapKind = 0;
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        const FrameId view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        ASSERT_TRUE(view);
        // Held in a wstring so the text stays alive for both broadcasts that point to it.
        const std::wstring speech = TextEncode(5);
        UiMsgGadgetText text = { 31, speech.c_str() };
        FrameBroadcast(UI_MSG_NPC_INTERACT, &text, nullptr);
        const FrameId window = DialogGetFrame(view, DLG_NPC_INTERACT);
        ASSERT_TRUE(window);
        EXPECT_TRUE(FrameHasClass(window, NpcInteractProc));
        EXPECT_EQ(GmViewGetVendorAgent(), 31u);
        // Text that is not coded text opens nothing and keeps the vendor.
        const wchar_t bad[] = { 0x8001, 0 };
        UiMsgGadgetText broken = { 32, bad };
        FrameBroadcast(UI_MSG_NPC_INTERACT, &broken, nullptr);
        // The window opened by the first text is gone as well, and the vendor stays 31, not 32.
        EXPECT_FALSE(DialogGetFrame(view, DLG_NPC_INTERACT));
        EXPECT_EQ(GmViewGetVendorAgent(), 31u);
        // Opened again so that the empty text has a window to close.
        FrameBroadcast(UI_MSG_NPC_INTERACT, &text, nullptr);
        ASSERT_TRUE(DialogGetFrame(view, DLG_NPC_INTERACT));
        UiMsgGadgetText none = { 31, nullptr };
        FrameBroadcast(UI_MSG_NPC_INTERACT, &none, nullptr);
        EXPECT_FALSE(DialogGetFrame(view, DLG_NPC_INTERACT));
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

} // namespace
