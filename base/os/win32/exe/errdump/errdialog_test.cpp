// The crash dialog under a display: found by its caption, its buttons
// pressed, the mail sent to the loopback stand-in.
#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/errdump/errsmtp_test.h"

#include "base/rtl/err.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the real dialog from outside, as a user would. ErrCrashDialog blocks until it closes, so
// Show runs it on the m_ui thread while the test thread finds its windows, posts button presses
// and reads the controls. The dialog and the message box carry the same caption and are told apart
// by the notes control, which only the dialog has. Presses are posted, so a test must poll or join
// before it checks their effect.
const char CAPTION[] = "ZqDialogTest.exe";
// These ids repeat the dialog's own, which are local to its file, and must change together with
// them.
constexpr int ID_REPORT = 1003;
constexpr int ID_NOTES = 1004;
constexpr int ID_INCLUDE_SENDER = 1005;
constexpr int ID_DETAILS = 1006;
constexpr int ID_MESSAGE_TEXT = 0xFFFF;

// want is borrowed from FindOwnWindow, which outlives the enumeration because EnumWindows returns
// only when it is over.
struct Search {
    std::function<bool(HWND)> * want;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match. A title that cannot be read stays empty
// and so does not match.
BOOL CALLBACK SearchWindow (HWND window, LPARAM param) {
    Search * s = (Search *)param;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof(title));
    if (pid == GetCurrentProcessId() && !strcmp(title, CAPTION) && IsWindowVisible(window) && (*s->want)(window)) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

// This process's top-level window with the caption for which want holds.
HWND FindOwnWindow (std::function<bool(HWND)> want) {
    Search search = { &want, nullptr };
    EnumWindows(SearchWindow, (LPARAM)&search);
    return search.found;
}

// Polls up to 500 times with 20 ms between, about 10 s, then gives null, which the tests assert
// on.
HWND WaitForWindow (std::function<bool(HWND)> want) {
    for (int i = 0; i < 500; ++i) {
        if (HWND window = FindOwnWindow(want))
            return window;
        Sleep(20);
    }
    return nullptr;
}

HWND WaitForDialog () {
    return WaitForWindow([] (HWND w) { return GetDlgItem(w, ID_NOTES) != nullptr; });
}

// The message box that reports the outcome of the mail.
HWND WaitForMessageBox () {
    return WaitForWindow([] (HWND w) { return GetDlgItem(w, ID_NOTES) == nullptr; });
}

// Cuts the text at 1023 characters, enough for the short report that SetUp writes.
std::string ItemText (HWND dialog, int id) {
    char text[1024] = "";
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

// Posting returns at once, so the test thread does not wait for the handler, which may stop a mail
// or open a message box.
void Press (HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// Reads the control's own style bit; IsWindowVisible would also depend on its parent.
bool Visible (HWND dialog, int id) {
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

class ErrDialog : public testing::Test {
protected:
    CSmtpStandIn m_server;
    std::string m_serverText;
    // Must have room for the mail record as well as the text: of 65536 bytes, 65536 - 2332 = 63204
    // remain for the report.
    std::vector<char> m_report = std::vector<char>(65536, 0);
    std::thread m_ui;

    // The server is set up but not started here, so that a test can first choose its replies. The
    // time-out of 60 s keeps the deadline out of the tests that do not set their own.
    void SetUp () override {
        m_serverText = m_server.Server();
        ErrMailDeployment d = { m_serverText.c_str(), 60000, "reports@maker.test", "noreply@maker.test", "maker.test" };
        ErrMailSetDeployment(&d);
        strcpy(m_report.data(), "*--> Crash <--*\r\nAssertion: x\r\n");
    }
    // The join comes first: the dialog's thread may still use the deployment, and destroying a
    // joinable std::thread ends the program.
    void TearDown () override {
        if (m_ui.joinable())
            m_ui.join();
        ErrMailSetDeployment(nullptr);
    }
    void Show () {
        m_ui = std::thread([this] { ErrCrashDialog(CAPTION, "Assertion", "c:\\src\\thing.cpp", 7, (unsigned)m_report.size(), m_report.data()); });
    }
};

} // namespace

TEST_F(ErrDialog, ShowsTextsAndDetailsThenMailsTheWideNotes) {
    m_server.Start();
    Show();
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);

    // The numbers are the dialog's built-in text indexes: 0 for send, 1 for don't send, 2 for the
    // intro and 9 for details.
    EXPECT_EQ(ItemText(dialog, IDOK), ErrGetBuiltInText(0));
    EXPECT_EQ(ItemText(dialog, IDCANCEL), ErrGetBuiltInText(1));
    EXPECT_EQ(ItemText(dialog, 1000), ErrGetBuiltInText(2));
    EXPECT_EQ(ItemText(dialog, ID_DETAILS), ErrGetBuiltInText(9));
    EXPECT_EQ(ItemText(dialog, ID_REPORT), m_report.data());
    EXPECT_FALSE(Visible(dialog, ID_REPORT));
    EXPECT_EQ(IsDlgButtonChecked(dialog, ID_INCLUDE_SENDER), (UINT)BST_CHECKED);

    // Details: the dialog grows and shows the report.
    RECT before, after;
    GetWindowRect(dialog, &before);
    Press(dialog, ID_DETAILS);
    // ShowDetails resizes, hides its button and shows the report last, so once the report is
    // visible the other changes are done too.
    for (int i = 0; i < 250 && !Visible(dialog, ID_REPORT); ++i)
        Sleep(20);
    GetWindowRect(dialog, &after);
    EXPECT_TRUE(Visible(dialog, ID_REPORT));
    EXPECT_FALSE(Visible(dialog, ID_DETAILS));
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
    EXPECT_LT(after.top, before.top);

    // Notes outside the ANSI code page reach the mail as UTF-8.
    SetDlgItemTextW(dialog, ID_NOTES, L"Zo\u00eb \u2713 \u6771\u4eac\r\n.\r\nend");
    Press(dialog, IDOK);
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ItemText(box, ID_MESSAGE_TEXT), ErrGetBuiltInText(6));
    // Closing the box lets Finish go on to close the dialog, which the join then waits for.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    m_ui.join();
    // The server's thread must be done before m_data is read.
    m_server.Join();

    // A line with a single "." ends a message in SMTP, so finding "end" after it shows that the
    // mail was not cut there.
    EXPECT_NE(m_server.m_data.find("User notes:\r\nZo\xc3\xab \xe2\x9c\x93 \xe6\x9d\xb1\xe4\xba\xac\r\n.\r\nend\r\n"), std::string::npos) << m_server.m_data;
    // The subject names the file without its folder and marks that the user left notes.
    EXPECT_NE(m_server.m_data.find("Subject: Error:Assertion ZqDialogTest.exe (thing.cpp:7) (notes)\r\n"), std::string::npos);
}

TEST_F(ErrDialog, CancelWhileSendingClosesAndStopsTheMail) {
    m_server.m_replies["greeting"] = "hang";
    m_server.Start();
    Show();
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    Press(dialog, IDOK);
    // rfind with position 0 tests only for the prefix, as the seconds after it vary. ErrMailStart
    // writes this text last, so the hidden and disabled controls can be checked without another
    // wait.
    for (int i = 0; i < 250 && ItemText(dialog, IDOK).rfind("Cancel send:", 0) != 0; ++i)
        Sleep(20);
    EXPECT_EQ(ItemText(dialog, IDOK).rfind("Cancel send:", 0), 0u) << ItemText(dialog, IDOK);
    EXPECT_FALSE(Visible(dialog, IDCANCEL));
    EXPECT_FALSE(Visible(dialog, ID_INCLUDE_SENDER));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, ID_NOTES)));
    // The same button now cancels, because a mail thread is held.
    Press(dialog, IDOK);
    m_ui.join();
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(ErrDialog, RefusedMailEndsInTheFailureMessage) {
    // A 554 greeting refuses the session, so the mail fails well before the deadline, and with one
    // server there is no further attempt.
    m_server.m_replies["greeting"] = "554 not here\r\n";
    m_server.Start();
    Show();
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    Press(dialog, IDOK);
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ItemText(box, ID_MESSAGE_TEXT), ErrGetBuiltInText(7));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    m_ui.join();
}

// The server is never started, as this road must not need it.
TEST_F(ErrDialog, DontSendClosesWithoutMail) {
    Show();
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    Press(dialog, IDCANCEL);
    m_ui.join();
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(ErrDialog, MailStillRunningAtTheDeadlineEndsInTheFailureMessage) {
    // The server never answers; with a time-out of 0 the first tick of the
    // countdown finds the deadline passed and no server left to try.
    ErrMailDeployment d = { m_serverText.c_str(), 0, "reports@maker.test", "noreply@maker.test", "maker.test" };
    // Has to come before the press, since the time-out is read when the attempt starts.
    ErrMailSetDeployment(&d);
    m_server.m_replies["greeting"] = "hang";
    m_server.Start();
    Show();
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    Press(dialog, IDOK);
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ItemText(box, ID_MESSAGE_TEXT), ErrGetBuiltInText(7));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    m_ui.join();
    EXPECT_FALSE(IsWindow(dialog));
}
