// The wait and timeout dialogs on the frame system with an injected clock.
#include "zq/ui/controls/uictl.h"
#include "zq/ui/dialog/uidlg.h"

#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"

#include <string>
#include <vector>

namespace {

// Drives the two dialogs through simulated time and checks what the user and the parent window
// would notice. ParentProc collects the notifications that reach the parent, and SpyProc, added on
// top of a timeout dialog, collects each text the dialog sets on itself. Both lists are static and
// shared by the tests, so the fixture empties them before each one. Frame calls run inside In,
// while Advance and Pass move the clock between them.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// The parent: the notifications it hears.
std::vector<uint32_t> & Heard () {
    static std::vector<uint32_t> s_heard;
    return s_heard;
}
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Ids below 6 are left out, so the lists compared below hold just the dialogs' own
    // notifications, 7 and 9.
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<const FrameNotify *>(msg)->notifyId >= 6)
        Heard().push_back(static_cast<const FrameNotify *>(msg)->notifyId);
    return FrameDefProc(hdr, msg, result);
}

// Above a dialog: the texts it sets on its box.
std::vector<std::wstring> & Texts () {
    static std::vector<std::wstring> s_texts;
    return s_texts;
}
int32_t SpyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The text is copied before the message goes on to the dialog, which still handles it as
    // usual.
    if (hdr.msgId == DLG_MSG_MSG_SET_TEXT)
        Texts().push_back(static_cast<const wchar_t *>(msg));
    return FrameDefProc(hdr, msg, result);
}

// Builds the expected text with the same parameters in the same order as DlgTimeoutProc; the two
// must change together, or each comparison fails.
std::wstring Countdown (const wchar_t text[], unsigned left) {
    return TextEncodeFormat(DLG_TEXT_TIMEOUT, TEXT_PARAM_CODED_FIRST, text, TEXT_PARAM_NUMBER_FIRST, left, 0);
}

class Dialogs : public uitest::Interface {
protected:
    FrameId m_parent = 0;
    void SetUp () override {
        uitest::Interface::SetUp();
        Heard().clear();
        Texts().clear();
        In([&] { m_parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, ParentProc, nullptr, nullptr); });
    }
};

TEST_F(Dialogs, TheWaitDialogShowsItselfAfterThreeSeconds) {
    FrameId wait = 0;
    In([&] { wait = FrameCreate(m_parent, 0, 11, DlgNetCancelProc, nullptr, nullptr); });
    ASSERT_TRUE(wait);
    In([&] {
        EXPECT_TRUE(FrameHasClass(wait, DlgMsgProc));
        // The game's skin: its dialog frame and its buttons.
        EXPECT_TRUE(FrameHasClass(wait, UiCtlDlgProc));
        EXPECT_TRUE(FrameHasClass(FrameGetChild(wait, DLG_MSG_CHILD_CANCEL), UiCtlBtnProc));
        EXPECT_FALSE(FrameIsShown(wait));
        EXPECT_TRUE(FrameGetChild(wait, DLG_MSG_CHILD_CANCEL));
    });
    // 2.9 seconds stay just short of the 3 second delay; the next 200 milliseconds carry the clock
    // to 3.1, just past it.
    Advance(2900);
    In([&] { EXPECT_FALSE(FrameIsShown(wait)); });
    Advance(200);
    In([&] {
        EXPECT_TRUE(FrameIsShown(wait));
        // Cancel tells the parent and the dialog stays for its owner.
        FrameNotifyParent(FrameGetChild(wait, DLG_MSG_CHILD_CANCEL), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_EQ(Heard(), std::vector<uint32_t>{ DLG_NET_CANCEL_NOTIFY });
        EXPECT_TRUE(FrameIsValid(wait));
    });
}

TEST_F(Dialogs, AReplyWithinThreeSecondsNeverShowsTheWait) {
    FrameId wait = 0;
    In([&] { wait = FrameCreate(m_parent, 0, 11, DlgNetCancelProc, nullptr, nullptr); });
    Advance(1000);
    In([&] { FrameDestroy(wait); });
    // Runs the clock to 4 seconds, past the moment at which the destroyed dialog would have shown
    // itself.
    Advance(3000);
    In([&] { EXPECT_FALSE(FrameIsValid(wait)); });
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Dialogs, TheTimeoutCountsDownAndNotifiesAtZero) {
    const std::wstring text = TextEncode(4242);
    FrameId timeout = 0;
    In([&] {
        timeout = FrameCreate(m_parent, DLG_MSG_STYLE_BTN_NO, 12, DlgTimeoutProc, const_cast<wchar_t *>(text.c_str()), nullptr);
        // The spy has to be in place before the countdown starts, or the first text, the full
        // count, would be missed.
        FrameAddClass(timeout, SpyProc, 0);
        DlgTimeoutStart(timeout, 15);
    });
    // Enough for the zero-delay first tick and far too short for a second one, hence exactly one
    // text.
    Advance(50);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], Countdown(text.c_str(), 15));
    // Ends at 1 because left is unsigned; the step to 0 is checked apart, since it also notifies
    // the parent and destroys the dialog.
    for (unsigned left = 14; left >= 1; --left) {
        Advance(1000);
        ASSERT_EQ(Texts().back(), Countdown(text.c_str(), left)) << left;
    }
    EXPECT_TRUE(Heard().empty());
    Advance(1000);
    EXPECT_EQ(Heard(), std::vector<uint32_t>{ DLG_TIMEOUT_NOTIFY });
    // The final 0 is set before the notification, so the spy still sees it although the dialog is
    // gone by now.
    EXPECT_EQ(Texts().back(), Countdown(text.c_str(), 0));
    In([&] { EXPECT_FALSE(FrameIsValid(timeout)); });
}

TEST_F(Dialogs, AStalledFrameCountsEverySecondThatPassed) {
    const std::wstring text = TextEncode(4242);
    FrameId timeout = 0;
    In([&] {
        timeout = FrameCreate(m_parent, 0, 12, DlgTimeoutProc, const_cast<wchar_t *>(text.c_str()), nullptr);
        FrameAddClass(timeout, SpyProc, 0);
        DlgTimeoutStart(timeout, 10);
    });
    Advance(50);
    // Five seconds between two passes.
    Pass(5000);
    // A single tick sees about 5 seconds elapsed and takes them off at once, 10 - 5 = 5, without
    // showing 9 to 6 one by one.
    EXPECT_EQ(Texts().back(), Countdown(text.c_str(), 5));
    EXPECT_TRUE(Heard().empty());
    // A stall past the end stops at zero.
    Pass(60000);
    EXPECT_EQ(Texts().back(), Countdown(text.c_str(), 0));
    // 60 seconds against the 5 left still give a single notification, as the countdown arms no
    // further timer once it reaches 0.
    EXPECT_EQ(Heard(), std::vector<uint32_t>{ DLG_TIMEOUT_NOTIFY });
    In([&] { EXPECT_FALSE(FrameIsValid(timeout)); });
}

} // namespace
