// The choose account dialog on the login screen, with its game accounts
// from the loopback authentication server.
#include "zq/ui/account/act.h"

#include "zq/ui/uidialog.h"
#include "zq/ui/uitestauth.h"

#include "base/rtl/array.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gcauth.h"
#include "zq/netsrv/gcsrv.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// The variable exists for its initialiser, which registers the environment before the tests run;
// GoogleTest then owns the object.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// The notices recorded by the frame procedures, in order. They are plain functions with no place
// for test data, so the record is shared and each test clears it before counting.
std::vector<uint32_t> & Heard () {
    static std::vector<uint32_t> s_heard;
    return s_heard;
}
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Ids below 6 are not recorded, which keeps them out of the exact comparisons below. Recorded
    // or not, the message still goes on to the default procedure.
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<const FrameNotify *>(msg)->notifyId >= 6)
        Heard().push_back(static_cast<const FrameNotify *>(msg)->notifyId);
    return FrameDefProc(hdr, msg, result);
}

// The portal account lists its games out of name order, so the row test can tell a sorted list
// from an unsorted one. The 4 after the code 4321 goes with the second wording that the code test
// expects. The accounts with a result serve the re-authentication cases.
const char s_accounts[] = "account portal@example.test pw games=zeta.game,alpha.game,mid.game\n"
                          "account coded@example.test pw code=4321,4\n"
                          "account plain@example.test pw\n"
                          "account busy@example.test pw result=8\n"
                          "account field@example.test pw result=11\n"
                          "account moved@example.test pw result=3039\n"
                          "account zeta.game -\n"
                          "account alpha.game -\n"
                          "account mid.game -\n";

// Puts the real login screen under a recording parent and connects it to the loopback server.
// Tests act as the player by sending the notices that the controls would send, then pump until the
// server's answer shows.
class ChooseAccount : public uitest::AuthInterface {
protected:
    FrameId m_screen = 0;

    void SetUp () override {
        // The base comes first, since Connect and In rely on what it sets up.
        uitest::AuthInterface::SetUp();
        Heard().clear();
        Connect(s_accounts);
        In([&] {
            // The screen hangs under this frame and not under the root, so that its notices reach
            // ParentProc.
            const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, ParentProc, nullptr, nullptr);
            m_screen = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 0, ActFrLoginProc, nullptr, nullptr);
        });
    }
    void TearDown () override {
        // The current account name outlives a single test; cleared here, it cannot rule out a row
        // in the next one.
        In([] { CharCliSetAccountNameData(nullptr); });
        uitest::AuthInterface::TearDown();
    }
    // Looked up anew at each call, because the screen opens and removes the dialog during a test;
    // 0 means it is not open.
    FrameId Dialog () const { return FrameGetChild(m_screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_CHOOSE_ACCOUNT); }
    // The rows are children of the view's page, so the tests have to ask for it just as the dialog
    // does.
    static FrameId List (FrameId dialog) {
        FrameId page = 0;
        FrameSendMessage(FrameGetChild(dialog, ACT_CHOOSE_CHILD_LIST), CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
        return page;
    }
    static std::wstring Name (FrameId row) {
        std::wstring name;
        FrameSendMessage(row, ACT_CHOOSE_ROW_MSG_GET_NAME, &name, nullptr);
        return name;
    }
    // The rows in list order.
    static std::vector<FrameId> Rows (FrameId dialog) {
        std::vector<FrameId> rows;
        const FrameId list = List(dialog);
        FrameId row = 0;
        // The walk goes by code: each step asks for the row after this one. The codes are not in
        // list order, so counting them up would not give the rows as shown.
        int32_t code = -1;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &row, &code);
        while (row) {
            rows.push_back(row);
            // Reset on each step, so that a lookup finding nothing ends the loop.
            FrameId next = 0;
            // The old code goes in by value and the new one comes out through the same variable.
            CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, code, &next, &code);
            row = next;
        }
        return rows;
    }
    static bool OkEnabled (FrameId dialog) { return FrameIsEnabled(FrameGetChild(dialog, ACT_CHOOSE_CHILD_OK)); }
    // Takes the path of a player: fills in the account, gives the edit's changed notice, submits
    // the password, then waits for the dialog that this account should bring up.
    void StartLogin (const wchar_t account[] = L"portal@example.test", unsigned dialog = ACT_DLG_CHOOSE_ACCOUNT) {
        In([&] {
            const FrameId control = ActDlgLoginGetControl(FrameGetChild(m_screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN));
            const FrameId edit = FrameGetChild(control, ACT_CTL_CHILD_ACCOUNT);
            CtlEditSetText(edit, account);
            FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
            ActFrLoginSubmitPassword(m_screen, L"pw");
        });
        ASSERT_TRUE(Pump([&] { return FrameGetChild(m_screen, ACT_FR_CHILD_DIALOGS + (int32_t)dialog) != 0; })) << "no dialog";
    }
};

TEST_F(ChooseAccount, RowsInNameOrderAndTheCurrentAccountCannotBeChosen) {
    // Set before the login, because the dialog compares against the current account as soon as it
    // is created and selects its first row.
    In([] { CharCliSetAccountNameData(L"alpha.game"); });
    StartLogin();
    In([&] {
        EXPECT_FALSE(FrameIsShown(FrameGetChild(m_screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN)));
        const FrameId dialog = Dialog();
        const std::vector<FrameId> rows = Rows(dialog);
        ASSERT_EQ(rows.size(), 3u);
        // The server's line has zeta, alpha, mid; the dialog has to show alpha, mid, zeta.
        EXPECT_EQ(Name(rows[0]), L"alpha.game");
        EXPECT_EQ(Name(rows[1]), L"mid.game");
        EXPECT_EQ(Name(rows[2]), L"zeta.game");
        // The first row, the current account, is selected: OK stays off,
        // and a double click on it chooses nothing.
        EXPECT_FALSE(OkEnabled(dialog));
        // The list passes this to the dialog, which clicks the disabled OK; Choose then stops at
        // CanChoose, so the dialog must still be there.
        FrameNotifyParent(rows[0], ACT_CHOOSE_ROW_NOTIFY_DOUBLE_CLICK, 0, nullptr);
        EXPECT_TRUE(Dialog());
        // Selecting another row turns OK on, and going back to the current account turns it off
        // again.
        FrameNotifyParent(rows[2], ACT_CHOOSE_ROW_NOTIFY_CLICK, 0, nullptr);
        EXPECT_TRUE(OkEnabled(dialog));
        FrameNotifyParent(rows[0], ACT_CHOOSE_ROW_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(OkEnabled(dialog));
    });
}

// A double click chooses at once; the login goes on as the chosen account.
TEST_F(ChooseAccount, ADoubleClickChoosesAndTheLoginGoesOn) {
    StartLogin();
    In([&] {
        const std::vector<FrameId> rows = Rows(Dialog());
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_TRUE(OkEnabled(Dialog())); // no current account
        // The click selects the row and the double click then chooses it, as two quick presses
        // would. mid.game is the middle row, so it could not be chosen just by being selected at
        // the start.
        FrameNotifyParent(rows[1], ACT_CHOOSE_ROW_NOTIFY_CLICK, 0, nullptr);
        FrameNotifyParent(rows[1], ACT_CHOOSE_ROW_NOTIFY_DOUBLE_CLICK, 0, nullptr);
        // The screen handles the choice within the notice, so the dialog is already gone here.
        EXPECT_FALSE(Dialog());
        EXPECT_TRUE(FrameIsShown(FrameGetChild(m_screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN)));
    });
    // The login's answer comes from the server later, so the account name is polled.
    ASSERT_TRUE(Pump([] {
        wchar_t name[GC_ACCOUNT_CHARS] = {};
        GcGetAccountName(name, GC_ACCOUNT_CHARS);
        return StrCmp(name, L"mid.game") == 0;
    }));
}

// Once an account is chosen further presses do nothing (a pressed OK
// reaches the dialog even while disabled); cancel stops the login.
TEST_F(ChooseAccount, OneChoiceOnlyAndCancelStopsTheLogin) {
    StartLogin();
    In([&] {
        // A second dialog under a separate probe: the probe just records the choice and keeps the
        // dialog alive, so it can be pressed again. The screen's own dialog stays open for the
        // cancel check.
        const FrameId probe = FrameCreate(UiGetRootFrame(), 0, 9, ParentProc, nullptr, nullptr);
        const FrameId dialog = FrameCreate(probe, 0, 0, ActDlgChooseAccountProc, nullptr, nullptr);
        const std::vector<FrameId> rows = Rows(dialog);
        ASSERT_EQ(rows.size(), 3u);
        Heard().clear();
        // The first press counts, as the first row is selected and there is no current account.
        // The double click and the direct notice after it find the choice already made.
        FrameSendMessage(FrameGetChild(dialog, ACT_CHOOSE_CHILD_OK), CTL_BTN_MSG_CLICK, nullptr, nullptr);
        FrameNotifyParent(rows[2], ACT_CHOOSE_ROW_NOTIFY_DOUBLE_CLICK, 0, nullptr);
        FrameNotifyParent(FrameGetChild(dialog, ACT_CHOOSE_CHILD_OK), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        // Compared as a whole list, so a second chosen notice would fail as surely as none.
        EXPECT_EQ(Heard(), std::vector<uint32_t>{ ACT_CHOOSE_NOTIFY_CHOSEN });
        EXPECT_FALSE(OkEnabled(dialog));
        FrameDestroy(probe);
        // Back to the screen's own dialog, where cancel has to bring the login dialog back and
        // leave the client offline.
        FrameNotifyParent(FrameGetChild(Dialog(), ACT_CHOOSE_CHILD_CANCEL), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(Dialog());
        EXPECT_TRUE(FrameIsShown(FrameGetChild(m_screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN)));
        EXPECT_FALSE(GcIsOnline());
    });
}

// The second step: the code dialog (its wording by the reason) sends the
// code once; a right code logs in and the dialog goes.
TEST_F(ChooseAccount, TheAccountCodeLogsIn) {
    StartLogin(L"coded@example.test", ACT_DLG_ACCOUNT_CODE);
    In([&] {
        const FrameId dialog = FrameGetChild(m_screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_ACCOUNT_CODE);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(m_screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN)));
        TArray<wchar_t> text;
        CtlTextMlGetCodedText(FrameGetChild(dialog, ACT_CODE_CHILD_TEXT), &text);
        // The wording for reason 4, compared in its coded form and thus independent of the decoded
        // text.
        EXPECT_EQ(StrCmp(text.Ptr(), TextEncode(99707)), 0);
        EXPECT_TRUE(CtlBtnIsChecked(FrameGetChild(dialog, ACT_CODE_CHILD_REMEMBER)));
        CtlEditSetText(FrameGetChild(dialog, ACT_CODE_CHILD_CODE), L"4321");
        const FrameId ok = FrameGetChild(dialog, ACT_CODE_CHILD_OK);
        FrameNotifyParent(ok, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(FrameIsEnabled(ok));
        // The second notice comes from a button that is now disabled; the dialog must ignore it,
        // which the count at the end confirms.
        FrameNotifyParent(ok, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
    });
    // Two waits: first the reply closes the dialog, then the account name shows that the login
    // went through.
    ASSERT_TRUE(Pump([this] { return FrameGetChild(m_screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_ACCOUNT_CODE) == 0; }));
    ASSERT_TRUE(Pump([] {
        wchar_t name[GC_ACCOUNT_CHARS] = {};
        GcGetAccountName(name, GC_ACCOUNT_CHARS);
        return StrCmp(name, L"coded@example.test") == 0;
    }));
    // One code went to the server.
    unsigned codes = 0;
    for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
        // Each message's first 4 bytes are its code; the comparison adds 1 for a match and 0
        // otherwise.
        uint32_t code = 0;
        GcSrvGetMessage(m_srv, i, &code, 4);
        codes += code == GC_AUTH_MSG_SECOND_STEP_CODE;
    }
    EXPECT_EQ(codes, 1u);
}

// The login's reply closes the dialog; cancel stays usable only for the
// results that let the player try again.
TEST_F(ChooseAccount, TheLoginReplyClosesTheCodeDialog) {
    struct ResultCase {
        uint32_t result;
        bool cancelKept;
    };
    // The four results for which the dialog leaves cancel alone, then three others, among them 0,
    // for which it must disable it.
    const ResultCase cases[] = { { 42, true }, { 49, true }, { 241, true }, { 244, true }, { 0, false }, { 3, false }, { 248, false } };
    for (const ResultCase & c : cases) {
        SCOPED_TRACE(c.result);
        FrameId dialog = 0;
        bool cancelAtNote = false;
        // Statics, because a lambda turned into a plain FrameProc cannot capture. They are set
        // again in each round, as the frame and the flag they refer to are new each time.
        static FrameId s_dialog;
        static bool * s_cancel;
        s_cancel = &cancelAtNote;
        const FrameProc probeProc = [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
            // Cancel is read during the notice itself, the moment at which a parent would look at
            // it.
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && static_cast<const FrameNotify *>(msg)->notifyId == ACT_CODE_NOTIFY_CLOSED) {
                Heard().push_back(ACT_CODE_NOTIFY_CLOSED);
                *s_cancel = FrameIsEnabled(FrameGetChild(s_dialog, ACT_CODE_CHILD_CANCEL));
            }
            return FrameDefProc(hdr, msg, result);
        };
        Heard().clear();
        FrameId probe = 0;
        In([&] {
            probe = FrameCreate(UiGetRootFrame(), 0, 9, probeProc, nullptr, nullptr);
            // Reason 0 brings the first wording, the counterpart to the reason 4 of the test
            // above.
            const uint32_t reason = 0;
            dialog = s_dialog = FrameCreate(probe, 0, 0, ActDlgAccountCodeProc, const_cast<uint32_t *>(&reason), nullptr);
            TArray<wchar_t> text;
            CtlTextMlGetCodedText(FrameGetChild(dialog, ACT_CODE_CHILD_TEXT), &text);
            EXPECT_EQ(StrCmp(text.Ptr(), TextEncode(88922)), 0);
            // A made-up reply stands for the server's, so each result can be tried without a login
            // that produces it.
            GcLoginRecord record = {};
            record.result = c.result;
            EXPECT_TRUE(EventPost(m_context, 0, GC_REPLY_LOGIN, &record, sizeof(record)));
        });
        // The posted event is not handled on the spot; these passes let it reach the dialog.
        Pass(5);
        In([&] {
            EXPECT_EQ(Heard(), std::vector<uint32_t>{ ACT_CODE_NOTIFY_CLOSED });
            EXPECT_EQ(cancelAtNote, c.cancelKept);
            FrameDestroy(probe);
        });
    }
}

// Re-authentication: the current account, read only, with the password
// again; the login's result decides what follows.
TEST_F(ChooseAccount, ReauthenticationResults) {
    // The dialog shows the account in use, so there has to be one; the name appearing below tells
    // that the login is done.
    In([] { GcLogin(L"plain@example.test", L"pw", nullptr, L""); });
    ASSERT_TRUE(Pump([] {
        wchar_t name[GC_ACCOUNT_CHARS] = {};
        GcGetAccountName(name, GC_ACCOUNT_CHARS);
        return name[0] != 0;
    }));
    // The login's own reply reaches the frames before the dialog listens.
    for (unsigned i = 0; i < 10; ++i)
        Pass(5);
    // A null account keeps the one the dialog shows; otherwise the name is typed over it.
    struct AuthCase {
        const wchar_t * account;
        const wchar_t * password;
        uint32_t notify; // 0: none
        int32_t error; // the error frame's child, -1 none
    };
    // The server's result 11 leads to the field error, 3039 to the account error and 8 to the
    // general one. A wrong password also ends in the general one.
    const AuthCase cases[] = {
        { nullptr, L"pw", ACT_AUTH_NOTIFY_LOGGED_IN, -1 },
        { nullptr, L"wrong", 0, ACT_AUTH_CHILD_ERROR_OTHER },
        { L"field@example.test", L"pw", 0, ACT_AUTH_CHILD_ERROR_FIELD },
        { L"moved@example.test", L"pw", 0, ACT_AUTH_CHILD_ERROR_ACCOUNT },
        { L"busy@example.test", L"pw", 0, ACT_AUTH_CHILD_ERROR_OTHER },
    };
    for (const AuthCase & c : cases) {
        SCOPED_TRACE(testing::Message() << c.password << " " << (c.account ? c.account : L"-"));
        Heard().clear();
        FrameId probe = 0, dialog = 0;
        In([&] {
            probe = FrameCreate(UiGetRootFrame(), 0, 9, ParentProc, nullptr, nullptr);
            dialog = FrameCreate(probe, 0, 0, ActDlgAuthProc, nullptr, nullptr);
            const FrameId control = FrameGetChild(dialog, ACT_AUTH_CHILD_LOGIN);
            wchar_t shown[GC_ACCOUNT_CHARS] = {};
            CtlEditGetText(FrameGetChild(control, ACT_CTL_CHILD_ACCOUNT), GC_ACCOUNT_CHARS, shown);
            // The prefilled name is checked in the rows that go on to use it.
            if (!c.account) {
                EXPECT_STREQ(shown, L"plain@example.test");
            }
            // The account is filled in but the password is not, so login must be off; it turns on
            // after the password's changed notice.
            EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_AUTH_CHILD_BTN_LOGIN)));
            if (c.account)
                CtlEditSetText(FrameGetChild(control, ACT_CTL_CHILD_ACCOUNT), c.account);
            const FrameId password = FrameGetChild(control, ACT_CTL_CHILD_PASSWORD);
            CtlEditSetText(password, c.password);
            FrameNotifyParent(password, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
            EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_AUTH_CHILD_BTN_LOGIN)));
            FrameNotifyParent(FrameGetChild(dialog, ACT_AUTH_CHILD_BTN_LOGIN), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
            // The wait frame appears within the press, and its removal below is the sign that the
            // result has been handled.
            EXPECT_TRUE(FrameGetChild(dialog, ACT_AUTH_CHILD_WAIT));
        });
        ASSERT_TRUE(Pump([&] { return !FrameGetChild(dialog, ACT_AUTH_CHILD_WAIT); }));
        In([&] {
            EXPECT_EQ(Heard(), c.notify ? std::vector<uint32_t>{ c.notify } : std::vector<uint32_t>{});
            // All three error frames are looked at, so the expected one must be there alone; with
            // -1 none of them may exist.
            for (const int32_t child : { ACT_AUTH_CHILD_ERROR_FIELD, ACT_AUTH_CHILD_ERROR_ACCOUNT, ACT_AUTH_CHILD_ERROR_OTHER })
                EXPECT_EQ(FrameGetChild(dialog, child) != 0, child == c.error) << child;
            if (c.error >= 0) {
                // Its OK goes back to the dialog.
                FrameNotifyParent(FrameGetChild(dialog, c.error), UI_DIALOG_NOTIFY_OK, 0, nullptr);
                EXPECT_FALSE(FrameGetChild(dialog, c.error));
                // With the error gone the dialog takes input again and the player could retry.
                EXPECT_TRUE(FrameIsEnabled(dialog));
            }
            FrameDestroy(probe);
        });
    }
    // The account in use was logged out.
    In([] { EXPECT_FALSE(GcIsOnline()); });
}

// The error of code 14 hosts the re-authentication dialog and passes its
// answers on swapped.
TEST_F(ChooseAccount, TheErrorOfCode14AsksForThePasswordAgain) {
    // Left is what the dialog reports, right what the host's parent must hear: cancelled comes out
    // as the host's OK, logged in as 7. Both are high enough for ParentProc to record.
    const struct {
        uint32_t fromDialog, heard;
    } cases[] = { { ACT_AUTH_NOTIFY_CANCELLED, UI_DIALOG_NOTIFY_OK }, { ACT_AUTH_NOTIFY_LOGGED_IN, 7 } };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.fromDialog);
        Heard().clear();
        In([&] {
            const FrameId probe = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 9, ParentProc, nullptr, nullptr);
            const uint32_t record[2] = { UI_ERROR_REAUTHENTICATE, 0 };
            const FrameId host = UiCreateErrorFrame(probe, 5, GC_REPLY_PLAY, record);
            ASSERT_TRUE(host);
            // The host keeps the re-authentication dialog as its child 0; finding the login
            // control inside confirms that it is that dialog.
            const FrameId dialog = FrameGetChild(host, 0);
            ASSERT_TRUE(FrameGetChild(dialog, ACT_AUTH_CHILD_LOGIN));
            // Cancelling goes through the real button. The logged-in answer is given in the
            // dialog's name, which spares a round trip to the server.
            if (c.fromDialog == ACT_AUTH_NOTIFY_CANCELLED)
                FrameNotifyParent(FrameGetChild(dialog, ACT_AUTH_CHILD_BTN_CANCEL), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
            else
                FrameNotifyParent(dialog, c.fromDialog, 0, nullptr);
            // One notice in all: the dialog's own answer must not reach the probe beside the
            // translated one.
            EXPECT_EQ(Heard(), std::vector<uint32_t>{ c.heard });
            // The answer also takes the host away, so its child id is free again.
            EXPECT_FALSE(FrameGetChild(probe, 5));
            FrameDestroy(probe);
        });
    }
}

} // namespace
