// The account login control, the login dialog and the login screen on the
// frame system; login results are the network client's replies as they
// reach the subscribed frames.
#include "zq/ui/account/act.h"

#include "zq/ui/controls/test/uiurllistener.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/uidialog.h"
#include "zq/ui/uitest.h"

#include "base/os/win32/install/install.h"
#include "base/os/win32/osinput.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/str.h"
#include "base/rtl/testcatch.h"
#include "base/services/profile.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/event/event.h"
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "net/diaglib/win32/diag.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The pointer is never read: its initialiser registers the environment during static
// initialisation, before the test run starts and sets environments up. The framework takes
// ownership of the object, so nothing here may delete it.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// One notification as it arrived at the parent frame. Only the pointer in param is kept, not what
// it points to, so a test must read through it while the sender's data still lives;
// TheDialogsLoginResults does that before it destroys the dialog.
struct Heard {
    uint32_t id;
    uint32_t value;
    void * param;
};
// The list is one for the whole program and outlives each test, so SetUp empties it, and a test
// that loops over cases empties it again where an older entry could pass for a new one. Being a
// function static, it is built on first use.
std::vector<Heard> & Notes () {
    static std::vector<Heard> s_notes;
    return s_notes;
}
// Stands in for whatever would own the frames under test. A child notification with an id of 6 or
// more is recorded and 5 or less is not, which keeps the low ids out of the tests that look at the
// last entry or count entries. Every message still goes on to the default handling, recorded or
// not.
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId >= 6)
            Notes().push_back({ n->notifyId, n->value, n->param });
    }
    return FrameDefProc(hdr, msg, result);
}

// One call of ActLoginSuffixKey, its arguments in order, and the key expected from it.
struct SuffixCase {
    unsigned territory, language;
    int accountTerritory;
    uint32_t key;
};
// The rows show an order of precedence: a territory of 1 or 2 decides alone, then the language,
// then the account's territory. So 1, 1, 3 gives 5 although language 1 alone would give 1, and 3,
// 6, 4 gives 3 although account territory 4 gives 4 in the row with language 2. Where none of the
// three decides, as in 3, 0, 2, there is no suffix.
const SuffixCase s_suffixes[] = {
    { 2, 0, -1, 6 },
    { 1, 1, 3, 5 },
    { 1, 8, -1, 5 },
    { 3, 1, -1, 1 },
    { 3, 6, 4, 3 },
    { 3, 8, -1, 4 },
    { 3, 0, 1, 1 },
    { 3, 0, 3, 3 },
    { 0, 2, 4, 4 },
    { 3, 0, 2, ACT_SUFFIX_NONE },
    { 3, 0, -1, ACT_SUFFIX_NONE },
};

TEST(ActLogin, SuffixKeys) {
    for (const SuffixCase & c : s_suffixes) {
        SCOPED_TRACE(testing::Message() << c.territory << " " << c.language << " " << c.accountTerritory);
        EXPECT_EQ(ActLoginSuffixKey(c.territory, c.language, c.accountTerritory), c.key);
        // Both sides are truth values, so this checks two things: a real key's text starts with
        // the at sign, and the text for ACT_SUFFIX_NONE does not. The latter must still be a
        // readable string, since its first character is looked at.
        EXPECT_EQ(ActLoginSuffixText(c.key)[0] == L'@', c.key != ACT_SUFFIX_NONE);
    }
}

// The arguments are the typed name, the name with its suffix, and the password. An empty name
// stops the login even with a password; an empty password stops it unless the second argument
// holds a backslash.
TEST(ActLogin, WhenALoginMayStart) {
    EXPECT_FALSE(ActLoginCanLogIn(L"", L"", L"pw"));
    EXPECT_FALSE(ActLoginCanLogIn(L"ilse", L"ilse", L""));
    EXPECT_TRUE(ActLoginCanLogIn(L"ilse", L"ilse", L"pw"));
    EXPECT_TRUE(ActLoginCanLogIn(L"dom\\ilse", L"dom\\ilse", L""));
    // The suffix counts for the backslash.
    EXPECT_TRUE(ActLoginCanLogIn(L"ilse", L"ilse\\x", L""));
}

// The arguments are a territory and the licence version already accepted. Territories below zero
// and past the end, up to the largest int, must answer false without being used as an index.
// Territory 5 needs the licence with 0 accepted and no longer needs it with 4.
TEST(ActLogin, TheLicenceStepSkipsTerritoriesOutsideTheTable) {
    EXPECT_FALSE(ActLoginNeedsLicence(-1, 0));
    EXPECT_FALSE(ActLoginNeedsLicence(7, 0));
    EXPECT_FALSE(ActLoginNeedsLicence(0x7fffffff, 0));
    EXPECT_FALSE(ActLoginNeedsLicence(-5, 0));
    EXPECT_FALSE(ActLoginNeedsLicence(0, 9)); // version 0: nothing to accept
    EXPECT_TRUE(ActLoginNeedsLicence(5, 0));
    EXPECT_FALSE(ActLoginNeedsLicence(5, 4)); // accepted already
}

// Gives each test a parent frame that records notifications. The tests do their frame work inside
// In; where a reply is needed they post it there, advance the test clock and pump events outside
// In, then enter In again to look at the outcome.
class Act : public uitest::Interface {
protected:
    FrameId m_parent = 0;
    // The base class goes first because In and the root frame belong to the interface it sets up.
    // The notes are emptied before the parent exists, so a test starts without the entries of the
    // one before it.
    void SetUp () override {
        uitest::Interface::SetUp();
        Notes().clear();
        In([&] { m_parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, ParentProc, nullptr, nullptr); });
    }
    // Replaces the whole text of one field and then sends the change notification in the edit
    // box's name, so that its parent reacts as it would to typing. No key events are involved and
    // the focus does not move; tests of either raise the events themselves.
    static void Type (FrameId control, int32_t field, const wchar_t text[]) {
        const FrameId edit = FrameGetChild(control, field);
        CtlEditSetText(edit, text);
        FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
    }
};

TEST_F(Act, TheControlBuildsTheRequestAndCutsTheLongPassword) {
    In([&] {
        const ActLoginInitial initial = { L"ilse@example.test", L"Guard" };
        const FrameId c = FrameCreate(m_parent, 0, 1, ActCtlLoginProc, const_cast<ActLoginInitial *>(&initial), nullptr);
        // With an account name given at creation the password is what is left to type, so the
        // focus starts there. TypedKeysReachTheFocusedField shows the other case: without a name
        // it starts in the account field.
        EXPECT_EQ(FrameGetFocus(), FrameGetChild(c, ACT_CTL_CHILD_PASSWORD));
        const std::wstring longPassword(150, L'p');
        Type(c, ACT_CTL_CHILD_PASSWORD, longPassword.c_str());
        ActLoginRequest request;
        FrameSendMessage(c, ACT_CTL_MSG_FILL_REQUEST, &request, nullptr);
        EXPECT_STREQ(request.account, L"ilse@example.test");
        // 150 characters were typed, so this shows a cut only while ACT_PASSWORD_CHARS is smaller
        // than that. A larger limit needs a longer password here.
        EXPECT_EQ(StrLen(request.password), ACT_PASSWORD_CHARS);
        EXPECT_STREQ(request.security, L"Guard");
        uint32_t can = 0;
        FrameSendMessage(c, ACT_CTL_MSG_CAN_LOG_IN, nullptr, &can);
        EXPECT_EQ(can, 1u);
        FrameSendMessage(c, ACT_CTL_MSG_CLEAR_PASSWORD, nullptr, nullptr);
        EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(c, ACT_CTL_CHILD_PASSWORD)), 0u);
        // Clearing the password is a change like any other and is reported to the parent. The
        // notification's value is 0 because the account name alone, without a backslash, does not
        // let a login start.
        EXPECT_EQ(Notes().back().id, ACT_CTL_NOTIFY_CHANGED);
        EXPECT_EQ(Notes().back().value, 0u);
    });
}

// The suffix each text language shows, and what it adds to the request;
// the five suffixes differ.
TEST_F(Act, TheSuffixFollowsTheTextLanguage) {
    // Language 8 comes twice, the second time straight after language 0, which has no suffix. That
    // makes the last pass build the suffix again after it was removed, rather than only swap one
    // for another.
    const struct {
        unsigned language;
        uint32_t key;
    } cases[] = { { 1, 1 }, { 6, 3 }, { 8, 4 }, { 0, ACT_SUFFIX_NONE }, { 8, 4 } };
    // A set drops duplicates, so a size of 5 means that no two suffix texts are equal. Without
    // that, the comparison of the request's account further down could pass with the wrong suffix.
    std::set<std::wstring> texts;
    for (uint32_t key : { 1u, 3u, 4u, 5u, 6u })
        texts.insert(ActLoginSuffixText(key));
    EXPECT_EQ(texts.size(), 5u);
    In([&] {
        // The text language is shared by the whole program, so it is remembered here and put back
        // at the end; otherwise the tests that follow would run in the last case's language.
        const unsigned before = TextGetLanguage();
        const FrameId c = FrameCreate(m_parent, 0, 1, ActCtlLoginProc, nullptr, nullptr);
        Type(c, ACT_CTL_CHILD_ACCOUNT, L"ilse");
        for (const auto & t : cases) {
            SCOPED_TRACE(t.language);
            ASSERT_TRUE(TextSetLanguage(t.language));
            // The text language is switched first and the frames are told second, so that a frame
            // reacting to the change already finds the new language in place.
            FrameSetLanguage(t.language, 1);
            // The suffix is a child of the account edit box, not of the control, and comes and
            // goes with the language, so it is looked up again on each pass. A lookup of 0 means
            // no suffix; otherwise the frame's user data holds its key.
            const FrameId suffix = FrameGetChild(FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT), ACT_ACCOUNT_EDIT_CHILD_SUFFIX);
            EXPECT_EQ(suffix ? FrameGetUserData(suffix) : ACT_SUFFIX_NONE, t.key);
            ActLoginRequest request;
            FrameSendMessage(c, ACT_CTL_MSG_FILL_REQUEST, &request, nullptr);
            EXPECT_EQ(std::wstring(request.account), std::wstring(L"ilse") + ActLoginSuffixText(t.key));
        }
        EXPECT_TRUE(TextSetLanguage(before));
        FrameSetLanguage(before, 1);
    });
}

TEST_F(Act, TheSuffixFollowsTheTerritoryAndTheAtSign) {
    In([&] {
        const FrameId c = FrameCreate(m_parent, 0, 1, ActCtlLoginProc, nullptr, nullptr);
        EXPECT_FALSE(FrameGetChild(FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT), ACT_ACCOUNT_EDIT_CHILD_SUFFIX));
        // The territory number travels in the message pointer itself; there is no object behind
        // it. Territory 1 leads to key 5, as in the SuffixKeys table.
        FrameSendMessage(c, ACT_CTL_MSG_SET_TERRITORY, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        ASSERT_TRUE(FrameGetChild(FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT), ACT_ACCOUNT_EDIT_CHILD_SUFFIX));
        EXPECT_EQ(FrameGetUserData(FrameGetChild(FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT), ACT_ACCOUNT_EDIT_CHILD_SUFFIX)), 5u);
        Type(c, ACT_CTL_CHILD_ACCOUNT, L"ilse");
        ActLoginRequest request;
        FrameSendMessage(c, ACT_CTL_MSG_FILL_REQUEST, &request, nullptr);
        EXPECT_STREQ(request.account, (std::wstring(L"ilse") + ActLoginSuffixText(5)).c_str());
        // Typing "@" removes it at once; deleting it brings it back.
        Type(c, ACT_CTL_CHILD_ACCOUNT, L"ilse@");
        EXPECT_FALSE(FrameGetChild(FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT), ACT_ACCOUNT_EDIT_CHILD_SUFFIX));
        Type(c, ACT_CTL_CHILD_ACCOUNT, L"ilse");
        EXPECT_TRUE(FrameGetChild(FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT), ACT_ACCOUNT_EDIT_CHILD_SUFFIX));
        // AssertionOf hands back the text of the assertion that the call raised. Three is the
        // first number past the valid territories 0 to 2, so this pins the bound exactly.
        EXPECT_EQ(AssertionOf([&] { FrameSendMessage(c, ACT_CTL_MSG_SET_TERRITORY, reinterpret_cast<void *>((uintptr_t)3), nullptr); }), "index < LOGIN_TERRITORIES");
    });
}

// The suffix stands right behind the typed name as the box measures it,
// as tall as the box: a narrow name brings it nearer than a wide one of as
// many letters.
TEST_F(Act, TheSuffixStandsRightBehindTheTypedName) {
    In([&] {
        const FrameId c = FrameCreate(m_parent, 0, 1, ActCtlLoginProc, nullptr, nullptr);
        // The control needs a size before its fields can be laid out, as the positions are
        // compared further down.
        FrameSetRect(c, { 0, 0 }, { 300, 200 });
        FrameSendMessage(c, ACT_CTL_MSG_SET_TERRITORY, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        const FrameId account = FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT);
        float left[2] = {};
        // Two names of four letters each, so a suffix placed by the number of characters instead
        // of by measured width would land in the same place for both and fail the last comparison.
        const wchar_t * const names[2] = { L"iiii", L"WWWW" };
        for (unsigned i = 0; i < 2; ++i) {
            Type(c, ACT_CTL_CHILD_ACCOUNT, names[i]);
            // Typing changes the suffix's place, but the rectangles read below are those of the
            // last layout, so a pass has to run first.
            IFrameLayoutPass();
            const FrameId suffix = FrameGetChild(account, ACT_ACCOUNT_EDIT_CHILD_SUFFIX);
            ASSERT_TRUE(suffix);
            MathVec2 pos = {}, size = {}, box = {};
            FrameGetRects(suffix, &pos, &size, &box, nullptr);
            // The rectangle is far larger than any name here, so the measured width is that of the
            // text itself and is not limited by the space given.
            const float rect[4] = { 0, 0, 1e6f, 1e6f };
            const float width = FrameMeasureText(account, names[i], -1, rect, FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr).width;
            // The name starts 4 units inside the box, and the suffix follows with no further gap:
            // a name measured as 20 wide puts the suffix at 24.
            EXPECT_NEAR(pos.x, 4 + width, 0.01f);
            EXPECT_NEAR(size.y, box.y, 0.01f);
            left[i] = pos.x;
        }
        EXPECT_LT(left[0], left[1]);
        FrameDestroy(c);
    });
}

// A form of the data set's form file for the login control: the password
// field where the form puts it, the account field left to the control.
bool ReadLoginForm (const wchar_t path[], TArray<uint8_t> * data) {
    // The reader knows one file name. For any other it reports failure and leaves the data
    // untouched.
    if (wcscmp(path, L"forms.ini"))
        return false;
    // The text starts with a byte order mark, and the escape for it ends at the bracket because
    // that is not a hexadecimal digit; a letter from A to F there would be swallowed by the
    // escape. The size passed on is in bytes and leaves out the terminating zero.
    const wchar_t text[] = L"\xFEFF[ActCtlLogin]\r\nDefSize=300,200\r\nEditPassword=10,30,200,24,LT\r\n";
    data->ArrayAssign(reinterpret_cast<const uint8_t *>(text), (unsigned)(sizeof(text) - sizeof(wchar_t)));
    return true;
}

// The control places its fields only where no form does: the form's field
// moves to the form's place even when the form comes after the control
// placed it (the form file is fetched), and a control made later starts
// there; the fields the form does not name stay where the control puts
// them.
TEST_F(Act, AFormPlacesTheFieldsItNamesAndTheControlTheRest) {
    In([&] {
        // Returns position and size as one vector, so a single comparison covers all four numbers
        // and a failure prints them together.
        auto rectOf = [] (FrameId frame) {
            MathVec2 pos = {}, size = {};
            FrameGetRects(frame, &pos, &size, nullptr, nullptr);
            return std::vector<float>{ pos.x, pos.y, size.x, size.y };
        };
        const FrameId early = FrameCreate(m_parent, 0, 1, ActCtlLoginProc, nullptr, nullptr);
        FrameSetRect(early, { 0, 0 }, { 300, 200 });
        IFrameLayoutPass();
        // By the control: 92 below the top, as wide as the control.
        EXPECT_EQ(rectOf(FrameGetChild(early, ACT_CTL_CHILD_PASSWORD)), (std::vector<float>{ 0, 84, 300, 24 }));
        // The file reader is replaced only for the time of the load and put back straight after
        // it, so that later profile reads do not end in the test's reader.
        ProfileSetFileProcs(ReadLoginForm, nullptr);
        EXPECT_TRUE(FrameLoadForms(L"forms.ini"));
        ProfileSetFileProcs(nullptr, nullptr);
        IFrameLayoutPass();
        // Made after the form was loaded and under another child number than the first, since both
        // controls stay alive side by side for the comparison.
        const FrameId late = FrameCreate(m_parent, 0, 2, ActCtlLoginProc, nullptr, nullptr);
        FrameSetRect(late, { 0, 0 }, { 300, 200 });
        IFrameLayoutPass();
        for (const FrameId c : { early, late }) {
            // 30 below the top: 200 - 30 - 24 above the bottom.
            EXPECT_EQ(rectOf(FrameGetChild(c, ACT_CTL_CHILD_PASSWORD)), (std::vector<float>{ 10, 146, 200, 24 }));
            // The form has no line for the account field, so it stays where the control puts it:
            // 200 - 156 - 24 leaves 20 above it, at the control's full width. It holds for both
            // controls, so loading the form did not disturb the early one.
            EXPECT_EQ(rectOf(FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT)), (std::vector<float>{ 0, 156, 300, 24 }));
        }
        // Loaded forms outlast the frames they were applied to. Without this reset the controls of
        // later tests would be placed by this test's form.
        IFrameFormsResetForTest();
    });
}

// A tab press in one field and the field that has the focus afterwards, for a control created with
// the given style bits.
struct FocusCase {
    const char * what;
    uint32_t style;
    int32_t from;
    int32_t to;
};
// The cycle runs from password to security to account and back to password. A read-only field is
// passed over, so with the security field read-only the password leads straight to the account,
// and with both read-only the password leads to itself.
const FocusCase s_focus[] = {
    { "password to security", 0, ACT_CTL_CHILD_PASSWORD, ACT_CTL_CHILD_SECURITY },
    { "security to account", 0, ACT_CTL_CHILD_SECURITY, ACT_CTL_CHILD_ACCOUNT },
    { "account to password", 0, ACT_CTL_CHILD_ACCOUNT, ACT_CTL_CHILD_PASSWORD },
    { "password to account without security", ACT_CTL_STYLE_SECURITY_READ_ONLY, ACT_CTL_CHILD_PASSWORD, ACT_CTL_CHILD_ACCOUNT },
    { "password stays without both", ACT_CTL_STYLE_SECURITY_READ_ONLY | ACT_CTL_STYLE_ACCOUNT_READ_ONLY, ACT_CTL_CHILD_PASSWORD, ACT_CTL_CHILD_PASSWORD },
    { "security to password without account", ACT_CTL_STYLE_ACCOUNT_READ_ONLY, ACT_CTL_CHILD_SECURITY, ACT_CTL_CHILD_PASSWORD },
};

TEST_F(Act, TypedKeysReachTheFocusedField) {
    FrameId c = 0;
    In([&] {
        c = FrameCreate(m_parent, 0, 1, ActCtlLoginProc, nullptr, nullptr);
        FrameSetRect(c, { 0, 0 }, { 300, 200 });
        EXPECT_EQ(FrameGetFocus(), FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT));
        // A character reaches the focus while its key is held.
        for (wchar_t ch : std::wstring(L"ilse")) {
            // The three events are raised in the order of a real key press. The character is the
            // part that carries the letter; the key number is the same for every letter here.
            const EventKey down = { 50, 0, 0 }, typed = { (uint32_t)ch, 0, 0 }, up = { 50, 0, 0 };
            EventRaise(m_context, EVENT_KEY_DOWN, sizeof(down), &down, true, false);
            EventRaise(m_context, EVENT_CHAR, sizeof(typed), &typed, true, false);
            EventRaise(m_context, EVENT_KEY_UP, sizeof(up), &up, true, false);
        }
        // Counts the four letters of the name. One letter lost or delivered twice would change the
        // length.
        EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT)), 4u);
    });
}

// A click on the remember box takes no text: the keys typed after it go
// to the password field (shown masked), not after the account name; the
// box is the game's check box, not a field.
TEST_F(Act, AClickOnTheRememberBoxSendsTheNextKeysToThePassword) {
    FrameId c = 0;
    In([&] {
        c = FrameCreate(m_parent, 0, 1, ActCtlLoginProc, nullptr, nullptr);
        // The control stands away from the parent's corner, so a click computed in the control's
        // own coordinates instead of the root's would miss the box.
        FrameSetRect(c, { 100, 100 }, { 300, 200 });
        Type(c, ACT_CTL_CHILD_ACCOUNT, L"ilse@example.test");
        // The focus is put on the account field on purpose. The later check for the password field
        // then shows that the click moved it.
        FrameSetFocus(FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT));
        IFrameLayoutPass();
        const FrameId remember = FrameGetChild(c, ACT_CTL_CHILD_REMEMBER);
        EXPECT_TRUE(FrameHasClass(remember, UiCtlBtnProc));
        EXPECT_FALSE(FrameHasClass(remember, CtlEditProc));
        // The box's starting state is read rather than assumed, and the check after the click is
        // only that it has flipped.
        const bool wasChecked = CtlBtnIsChecked(remember);
        // Pressed and released over its middle, as the window system
        // reports a click.
        MathVec2 size = {}, centre = {}, root = {};
        FrameGetRects(remember, nullptr, &size, nullptr, nullptr);
        // The middle of the box is mapped to root coordinates, because mouse events give a
        // position as a fraction of the root's size: a point at 512 in a root 1024 wide is sent as
        // 0.5.
        FrameMapPoint(&centre, remember, { size.x / 2, size.y / 2 }, 0);
        FrameGetRootSize(&root);
        const EventMouse move = { 0, 0, centre.x / root.x, centre.y / root.y, 0, 0 };
        // The pointer is moved over the box before the button goes down, as it would be with a
        // real mouse, so the box is already under the pointer when the press arrives.
        EventRaise(m_context, EVENT_MOUSE_MOVE, sizeof(move), &move, true, false);
        const EventMouse down = { 0, 0, centre.x / root.x, centre.y / root.y, 1, 0 };
        EventRaise(m_context, EVENT_BUTTON_DOWN, sizeof(down), &down, true, false);
        const EventMouse up = { 0, 0, centre.x / root.x, centre.y / root.y, 0, 0 };
        EventRaise(m_context, EVENT_BUTTON_UP, sizeof(up), &up, true, false);
        EXPECT_NE(CtlBtnIsChecked(remember), wasChecked);
        EXPECT_EQ(FrameGetFocus(), FrameGetChild(c, ACT_CTL_CHILD_PASSWORD));
        for (wchar_t ch : std::wstring(L"pw")) {
            const EventKey keyDown = { 50, 0, 0 }, typed = { (uint32_t)ch, 0, 0 }, keyUp = { 50, 0, 0 };
            EventRaise(m_context, EVENT_KEY_DOWN, sizeof(keyDown), &keyDown, true, false);
            EventRaise(m_context, EVENT_CHAR, sizeof(typed), &typed, true, false);
            EventRaise(m_context, EVENT_KEY_UP, sizeof(keyUp), &keyUp, true, false);
        }
        // The account name is 17 characters long and has to stay so; had the two typed letters
        // gone there, it would be 19.
        EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT)), 17u);
        EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(c, ACT_CTL_CHILD_PASSWORD)), 2u);
        // With the account name empty the account field takes them.
        Type(c, ACT_CTL_CHILD_ACCOUNT, L"");
        // Here the click is a message to the box and not mouse input, so what is tested is where
        // the control sends the focus after it, which depends on whether there is an account name.
        FrameSendMessage(remember, CTL_BTN_MSG_CLICK, nullptr, nullptr);
        EXPECT_EQ(FrameGetFocus(), FrameGetChild(c, ACT_CTL_CHILD_ACCOUNT));
        FrameDestroy(c);
    });
}

TEST_F(Act, TabCyclesTheFields) {
    In([&] {
        for (const FocusCase & f : s_focus) {
            SCOPED_TRACE(f.what);
            const FrameId c = FrameCreate(m_parent, f.style, 1, ActCtlLoginProc, nullptr, nullptr);
            // The notification is sent in the name of the starting field, so the case does not
            // depend on where the focus happened to be when the control was created.
            FrameNotifyParent(FrameGetChild(c, f.from), CTL_EDIT_NOTIFY_TAB, 0, nullptr);
            EXPECT_EQ(FrameGetFocus(), FrameGetChild(c, f.to));
            // Each case creates its control under the same child number, so the old one has to go
            // first.
            FrameDestroy(c);
        }
    });
}

// The security field holds a character name: letters and digits, words of
// one space, each capitalised; its description is a text with links.
TEST_F(Act, TheSecurityFieldTakesACharacterName) {
    In([&] {
        const FrameId c = FrameCreate(m_parent, 0, 1, ActCtlLoginProc, nullptr, nullptr);
        const FrameId security = FrameGetChild(c, ACT_CTL_CHILD_SECURITY);
        // In the first row the leading blanks go, the two blanks between the words become one, the
        // exclamation mark is dropped, and each word gets one capital with the rest in lower case.
        // The last row shows that a dropped character does not begin a new word: a.b-c becomes
        // Abc, not ABC.
        const struct {
            const wchar_t * typed;
            const wchar_t * kept;
        } cases[] = {
            { L"  ilse  WREN!", L"Ilse Wren" },
            { L"guard2", L"Guard2" },
            { L"a.b-c", L"Abc" },
        };
        for (const auto & k : cases) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(k.typed)));
            Type(c, ACT_CTL_CHILD_SECURITY, k.typed);
            wchar_t text[32];
            CtlEditGetText(security, 32, text);
            // The corrected name is written back into the edit box itself, so the user sees the
            // same text that the request then carries.
            EXPECT_STREQ(text, k.kept);
            ActLoginRequest request;
            FrameSendMessage(c, ACT_CTL_MSG_FILL_REQUEST, &request, nullptr);
            EXPECT_STREQ(request.security, k.kept);
        }
        EXPECT_TRUE(FrameHasClass(FrameGetChild(c, 6), CtlTextMlProc));
        FrameDestroy(c);
    });
}

// The password goes when the dialog loses the focus, also to its own field.
TEST_F(Act, TheDialogLosingTheFocusClearsThePassword) {
    In([&] {
        const FrameId dialog = FrameCreate(m_parent, 0, 11, ActDlgLoginProc, nullptr, nullptr);
        const FrameId control = ActDlgLoginGetControl(dialog);
        Type(control, ACT_CTL_CHILD_ACCOUNT, L"ilse@example.test");
        Type(control, ACT_CTL_CHILD_PASSWORD, L"swordfish");
        FrameSetFocus(dialog);
        // Setting the focus to the dialog does not leave it there: the dialog hands it on to the
        // password field. The password typed before is gone by then, and the login button is
        // disabled with it.
        EXPECT_EQ(FrameGetFocus(), FrameGetChild(control, ACT_CTL_CHILD_PASSWORD));
        EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(control, ACT_CTL_CHILD_PASSWORD)), 0u);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_DLG_CHILD_BTN_LOGIN)));
        FrameDestroy(dialog);
    });
}

TEST_F(Act, AccountCharactersAreMarkedAfterLowerCasing) {
    In([&] {
        const FrameId c = FrameCreate(m_parent, 0, 1, ActCtlLoginProc, nullptr, nullptr);
        // Upper case is allowed, a blank is not: the marks reach the box
        // (its own test shows the marks drawn); here the login may start
        // with either, the server refuses what it does not know.
        Type(c, ACT_CTL_CHILD_ACCOUNT, L"Ilse x");
        Type(c, ACT_CTL_CHILD_PASSWORD, L"pw");
        uint32_t can = 0;
        FrameSendMessage(c, ACT_CTL_MSG_CAN_LOG_IN, nullptr, &can);
        // This message asks whether enough has been typed, not whether the characters are valid. A
        // name with a blank passes here and is stopped later, when the dialog handles the click;
        // ABadAccountNameSendsNothing shows that side.
        EXPECT_EQ(can, 1u);
    });
}

// The login dialog's results as the network client's replies reach it
// (posted ahead of the click, they are delivered after it; the client's
// own reply without a server, 248, comes last and finds nobody).
struct ResultCase {
    uint32_t result;
    bool loggedIn; // notification 6
    int32_t errorChild; // 0 none
    bool enabled; // the dialog afterwards
};
// The two children differ in what they do to the dialog: with the message child up it stays
// disabled, with the error child it is usable again. After success it also stays disabled, because
// the login goes on from there. A cancelled login brings neither child and simply gives the dialog
// back.
const ResultCase s_results[] = {
    { GC_RESULT_OK, true, 0, false },
    { GC_RESULT_CANCELLED, false, 0, true },
    { GC_RESULT_ACCOUNT_IN_USE, false, ACT_DLG_CHILD_MESSAGE, false },
    { GC_RESULT_LOGIN_ELSEWHERE, false, ACT_DLG_CHILD_ERROR, true },
    { GC_RESULT_BAD_CREDENTIALS, false, ACT_DLG_CHILD_MESSAGE, false },
    { GC_RESULT_NOT_READY, false, ACT_DLG_CHILD_MESSAGE, false },
};

TEST_F(Act, TheDialogsLoginResults) {
    for (const ResultCase & c : s_results) {
        SCOPED_TRACE(c.result);
        Notes().clear();
        FrameId dialog = 0;
        In([&] {
            dialog = FrameCreate(m_parent, 0, 11, ActDlgLoginProc, nullptr, nullptr);
            const FrameId control = ActDlgLoginGetControl(dialog);
            Type(control, ACT_CTL_CHILD_ACCOUNT, L"ilse@example.test");
            Type(control, ACT_CTL_CHILD_PASSWORD, L"swordfish");
            const uint32_t status = 3;
            // The address status is posted before the login reply so that the dialog knows it when
            // the login succeeds; the 3 sent here has to turn up in the result that the logged-in
            // notification carries.
            EXPECT_TRUE(EventPost(m_context, 0, GC_REPLY_EMAIL_STATUS, &status, 4));
            GcLoginRecord record = {};
            record.result = c.result;
            StrCopy(record.accountName, L"ilse@example.test", GC_ACCOUNT_CHARS);
            // For this row no login reply is posted. The only one to arrive is then the client's
            // own, which it gives because there is no server.
            if (c.result != GC_RESULT_NOT_READY) {
                EXPECT_TRUE(EventPost(m_context, 0, GC_REPLY_LOGIN, &record, sizeof(record)));
            }
            FrameNotifyParent(FrameGetChild(dialog, ACT_DLG_CHILD_BTN_LOGIN), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
            EXPECT_TRUE(FrameGetChild(dialog, ACT_DLG_CHILD_WAIT));
            // From the click until a reply arrives the dialog is disabled and covered by the wait
            // child, so a second click cannot start another login.
            EXPECT_FALSE(FrameIsEnabled(dialog));
        });
        // Posted events are delivered by the idle pass, which is given the test's own clock. The
        // clock is moved on by hand, so the test does not depend on real time.
        evtest::F().ms += 5;
        EventIdleProc(evtest::F().ms, 1);
        In([&] {
            EXPECT_FALSE(FrameGetChild(dialog, ACT_DLG_CHILD_WAIT));
            EXPECT_EQ(FrameIsEnabled(dialog), c.enabled);
            EXPECT_EQ(FrameGetChild(dialog, ACT_DLG_CHILD_MESSAGE) != 0, c.errorChild == ACT_DLG_CHILD_MESSAGE);
            EXPECT_EQ(FrameGetChild(dialog, ACT_DLG_CHILD_ERROR) != 0, c.errorChild == ACT_DLG_CHILD_ERROR);
            bool loggedIn = false;
            for (const Heard & h : Notes()) {
                if (h.id == ACT_DLG_NOTIFY_LOGGED_IN) {
                    loggedIn = true;
                    // The notification passes a pointer to the login result, which points on to
                    // the record. Both are read here while the dialog still exists.
                    const auto * result = static_cast<const ActLoginResult *>(h.param);
                    EXPECT_STREQ(result->record->accountName, L"ilse@example.test");
                    EXPECT_EQ(result->emailStatus, 3u);
                }
            }
            EXPECT_EQ(loggedIn, c.loggedIn);
            // A failed login leaves no password behind.
            const FrameId control = ActDlgLoginGetControl(dialog);
            // Looked at where the login failed and the dialog is back in use, which among these
            // rows means the cancelled login and the login from elsewhere.
            if (!c.loggedIn && c.enabled) {
                EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(control, ACT_CTL_CHILD_PASSWORD)), 0u);
            }
            FrameDestroy(dialog);
        });
    }
}

// The diagnostics button runs the diagnostics window until it is closed,
// its log in the user-data folder.
TEST_F(Act, TheDiagnosticsButtonRunsTheDiagnostics) {
    wchar_t folder[OS_PATH_CHARS];
    InstallGetUserDataPath(folder, OS_PATH_CHARS);
    ASSERT_TRUE(folder[0]);
    // The path may come with or without a final backslash, so one is added only when it is
    // missing. Looking at the last character is allowed because the check above has made sure that
    // the path is not empty.
    std::wstring log = folder;
    if (log.back() != L'\\')
        log += L'\\';
    log += DIAG_LOG_FILE_NAME;
    // A log left from an earlier run would make the check at the end pass without anything having
    // been written.
    DeleteFileW(log.c_str());
    // Set by the closing thread and read by the test's thread, hence atomic.
    std::atomic<bool> closed{ false };
    // Only this program's diagnostics window: other test programs running
    // beside this one may have one open.
    std::thread closer([&] {
        // Looks every 10 milliseconds for up to 30 seconds, so the thread ends even if no window
        // appears. The elapsed time is an unsigned difference and stays right when the tick count
        // wraps: from 0xFFFFFFF0 to 0x10 gives 32.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(10)) {
            HWND window = nullptr;
            // Passing the last window found makes the search go on behind it, so several windows
            // of the class are looked at in turn. A null start means from the beginning, and a
            // null result ends the round.
            while ((window = FindWindowExW(nullptr, window, DIAG_WINDOW_CLASS, nullptr)) != nullptr) {
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process == GetCurrentProcessId()) {
                    // The close message is posted, not sent, so this thread does not wait for the
                    // window to act on it. The flag tells whether the message could be posted.
                    closed = PostMessageW(window, WM_CLOSE, 0, 0) != 0;
                    return;
                }
            }
        }
    });
    // A failed ASSERT in here leaves only the lambda. The join below is still reached, which
    // matters because destroying a thread that was not joined ends the program.
    In([&] {
        const FrameId dialog = FrameCreate(m_parent, 0, 11, ActDlgLoginProc, nullptr, nullptr);
        const FrameId button = FrameGetChild(dialog, ACT_DLG_CHILD_BTN_NET_DIAG);
        ASSERT_TRUE(button);
        EXPECT_TRUE(FrameHasClass(button, UiBulletArtProc));
        EXPECT_TRUE(FrameHasClass(FrameGetChild(dialog, ACT_DLG_CHILD_BTN_FORGOT), UiBulletArtProc));
        // This call does not come back until the diagnostics window is closed, which is why the
        // closing thread had to be started before it.
        FrameNotifyParent(button, 6, 0, nullptr);
        FrameDestroy(dialog);
    });
    closer.join();
    EXPECT_TRUE(closed) << "no diagnostics window";
    EXPECT_NE(GetFileAttributesW(log.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(log.c_str());
}

// The rating notice follows the territory the server names: built for the
// Korean region, kept as it is when the same region comes again, gone for
// any other.
TEST_F(Act, TheRatingNoticeFollowsTheTerritory) {
    FrameId screen = 0;
    In([&] { screen = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 0, ActFrLoginProc, nullptr, nullptr); });
    // Posts the territory and delivers it in the same call, so the value whose address is posted
    // is alive until the reply has been handled.
    auto territory = [&] (int32_t t) {
        In([&] { EXPECT_TRUE(EventPost(m_context, 0, GC_REPLY_TERRITORY, &t, 4)); });
        evtest::F().ms += 5;
        EventIdleProc(evtest::F().ms, 1);
    };
    struct Notice {
        FrameId rating, reason, text;
    };
    // Looks up the three parts again each time. A part that does not exist comes back as 0, so the
    // same function serves to check that the notice is there and that it is gone.
    auto notice = [&] {
        Notice n = {};
        In([&] { n = { FrameGetChild(screen, ACT_FR_CHILD_RATING), FrameGetChild(screen, ACT_FR_CHILD_RATING_REASON), FrameGetChild(screen, ACT_FR_CHILD_RATING_TEXT) }; });
        return n;
    };
    territory(ACT_RATING_REGION_KOREA);
    const Notice built = notice();
    ASSERT_TRUE(built.rating && built.reason && built.text);
    In([&] {
        // The rating keeps the region it was built for in its user data.
        EXPECT_EQ(FrameGetUserData(built.rating), (uint32_t)ACT_RATING_REGION_KOREA);
        EXPECT_TRUE(FrameHasClass(built.reason, ActRatingBorderProc));
        EXPECT_EQ(CtlImageListGetIndex(built.rating), 2);
        MathRect margins = {};
        FrameGetMargins(built.reason, &margins);
        EXPECT_EQ(margins.x0, 9);
        EXPECT_EQ(margins.y0, 10);
        EXPECT_EQ(margins.x1, 9);
        EXPECT_EQ(margins.y1, 3);
    });
    territory(ACT_RATING_REGION_KOREA);
    const Notice again = notice();
    // Equal frame numbers mean that the notice was left alone. Rebuilding it on each report of the
    // same territory would still look right but would give new frames.
    EXPECT_EQ(again.rating, built.rating) << "rebuilt";
    EXPECT_EQ(again.reason, built.reason);
    EXPECT_EQ(again.text, built.text);
    territory(4);
    const Notice gone = notice();
    EXPECT_FALSE(gone.rating || gone.reason || gone.text);
    // After the notice was removed by territory 4, the first region has to build it again, so a
    // region seen earlier must not be taken as already shown.
    territory(ACT_RATING_REGION_KOREA);
    EXPECT_TRUE(notice().rating);
    In([&] { FrameDestroy(screen); });
}

// Until the server reports the territory the panel lists nothing and
// stays faded out, whatever the events say.
TEST_F(Act, TheMotdWaitsForTheTerritory) {
    FrameId panel = 0;
    In([&] {
        panel = FrameCreate(m_parent, 0, ACT_FR_CHILD_MOTD, ActMotdProc, nullptr, L"Motd");
        ASSERT_TRUE(panel);
        EXPECT_TRUE(FrameGetChild(panel, ACT_MOTD_CHILD_TITLE));
        EXPECT_EQ(ActMotdCount(panel), 0u);
        // Opacity 0 is compared exactly because it is a starting value and not the result of a
        // calculation.
        EXPECT_EQ(FrameGetOpacity(panel), 0.0f);
        const int32_t territory = 2;
        EXPECT_TRUE(EventPost(m_context, 0, GC_REPLY_TERRITORY, &territory, 4));
    });
    evtest::F().ms += 5;
    EventIdleProc(evtest::F().ms, 1);
    In([&] {
        // The territory reply has been delivered by now, yet the list is still empty: a territory
        // alone adds no announcement.
        EXPECT_EQ(ActMotdCount(panel), 0u);
        FrameDestroy(panel);
    });
}

// The licence's answer: accepted goes on to the end of the steps,
// declined back to the login dialog; the dialog goes either way.
TEST_F(Act, TheLicenceAnswerLeadsOnOrBack) {
    for (const uint32_t answer : { ACT_EULA_NOTIFY_ACCEPTED, ACT_EULA_NOTIFY_DECLINED }) {
        SCOPED_TRACE(answer);
        Notes().clear();
        In([&] {
            const FrameId screen = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 0, ActFrLoginProc, nullptr, nullptr);
            // The screen numbers its dialogs from a common base, so the child number of a dialog
            // is ACT_FR_CHILD_DIALOGS plus the dialog's own number.
            const FrameId login = FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN);
            ASSERT_TRUE(FrameGetChild(screen, ACT_FR_CHILD_MOTD));
            const FrameId eula = ActFrLoginOpenDialog(screen, ACT_DLG_EULA, 0, reinterpret_cast<void *>(1));
            ASSERT_TRUE(eula);
            // The licence was opened directly instead of by a finished login, so the login dialog
            // is still visible and has to be hidden by hand. Only then can the check below tell
            // that declining brings it back.
            FrameShow(login, 0);
            FrameNotifyParent(eula, answer, 3, nullptr);
            EXPECT_FALSE(FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_EULA));
            // Declining may leave no notification at all, and back on an empty vector is not
            // allowed, so emptiness is tested first.
            const bool done = !Notes().empty() && Notes().back().id == ACT_FR_NOTIFY_LOGGED_IN;
            EXPECT_EQ(done, answer == ACT_EULA_NOTIFY_ACCEPTED);
            EXPECT_EQ(FrameIsShown(login), answer == ACT_EULA_NOTIFY_DECLINED);
            FrameDestroy(screen);
        });
    }
}

// An announcement starts as asked and toggles on its button and its
// header, each time telling the panel to stack the list again.
TEST_F(Act, AnnouncementsExpandAndCollapse) {
    In([&] {
        // The creation data points to the item and the item to its texts. They are locals that
        // outlive the frame made from them.
        const ActMotdItem item = { L"Header", L"Body", ACT_MOTD_TEXT_LITERAL, ACT_MOTD_TEXT_LITERAL };
        const ActMotdItemCreate create = { &item, true };
        FrameId frame = 0;
        // An empty text means that creating the item raised no assertion. The frame is assigned
        // inside the lambda, through the reference capture.
        EXPECT_EQ(AssertionOf([&] { frame = FrameCreate(m_parent, 0, 0, ActMotdItemProc, const_cast<ActMotdItemCreate *>(&create), nullptr); }), "");
        const FrameId expand = FrameGetChild(frame, ACT_MOTD_ITEM_CHILD_EXPAND);
        const FrameId body = FrameGetChild(frame, ACT_MOTD_ITEM_CHILD_BODY);
        EXPECT_TRUE(FrameIsShown(body));
        EXPECT_TRUE(CtlBtnIsChecked(expand));
        // Creating the item may have reported its size already. The list is emptied so that the
        // count below covers just the two toggles.
        Notes().clear();
        FrameNotifyParent(expand, CTL_BTN_NOTIFY_UNCHECKED, 0, nullptr);
        EXPECT_FALSE(FrameIsShown(body));
        // The notification was sent by hand and did not touch the button, so an unchecked state
        // here means that the item set the button itself. That is what keeps the button right when
        // the header does the toggling.
        EXPECT_FALSE(CtlBtnIsChecked(expand));
        FrameNotifyParent(FrameGetChild(frame, ACT_MOTD_ITEM_CHILD_HEADER), CTL_TEXTML_NOTIFY_ANCHOR, 0, nullptr);
        EXPECT_TRUE(FrameIsShown(body));
        ASSERT_EQ(Notes().size(), 2u);
        EXPECT_EQ(Notes()[0].id, ACT_MOTD_ITEM_NOTIFY_RESIZED);
        FrameDestroy(frame);
        const ActMotdItemCreate collapsed = { &item, false };
        const FrameId second = FrameCreate(m_parent, 0, 1, ActMotdItemProc, const_cast<ActMotdItemCreate *>(&collapsed), nullptr);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(second, ACT_MOTD_ITEM_CHILD_BODY)));
        FrameDestroy(second);
    });
}

// An announcement measures while one of its texts is not there (the
// header's text may tell of its size while the item is still being made,
// before its body is, and the panel then measures the item): the missing
// text measures nothing.
TEST_F(Act, AnAnnouncementWithoutItsBodyMeasuresItsHeader) {
    In([&] {
        for (const bool expanded : { false, true }) {
            SCOPED_TRACE(expanded);
            const ActMotdItem item = { L"Header", L"Body", ACT_MOTD_TEXT_LITERAL, ACT_MOTD_TEXT_LITERAL };
            const ActMotdItemCreate create = { &item, expanded };
            const FrameId frame = FrameCreate(m_parent, 0, 0, ActMotdItemProc, const_cast<ActMotdItemCreate *>(&create), nullptr);
            MathVec2 whole;
            // The width is fixed at 400 and the height practically unlimited, so the result is the
            // height that the texts need at that width.
            FrameMeasure(&whole, frame, { 400, 1e6f });
            // Removing the body afterwards gives the same situation as measuring before the body
            // is made, which a test could not easily reach during creation.
            FrameDestroy(FrameGetChild(frame, ACT_MOTD_ITEM_CHILD_BODY));
            MathVec2 size = {};
            EXPECT_EQ(AssertionOf([&] { FrameMeasure(&size, frame, { 400, 1e6f }); }), "");
            EXPECT_GT(size.y, 0.0f);
            // Less or equal serves both passes: a collapsed item leaves its body out, so its
            // height may stay the same, while an expanded one may lose the body's share.
            EXPECT_LE(size.y, whole.y);
            FrameDestroy(frame);
        }
    });
}

// The matrix-card step: the card opens after the login with the record's
// challenge; the server's 0 ends the steps, an error shows its frame and,
// once closed, goes back to the login dialog.
TEST_F(Act, TheMatrixCardStep) {
    for (const uint32_t result : { GC_RESULT_OK, GC_RESULT_BAD_CREDENTIALS }) {
        SCOPED_TRACE(result);
        Notes().clear();
        FrameId screen = 0;
        In([&] {
            screen = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 0, ActFrLoginProc, nullptr, nullptr);
            const FrameId login = FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN);
            // The record asks for a card and names three cells as the challenge. It is handed to
            // the screen through the login dialog's notification, so no login reply is needed.
            GcLoginRecord record = {};
            record.matrixCard = 1;
            record.matrixCells[0] = 0;
            record.matrixCells[1] = 40;
            record.matrixCells[2] = 80;
            ActLoginResult done = { &record, 0 };
            FrameNotifyParent(login, ACT_DLG_NOTIFY_LOGGED_IN, 0, &done);
            EXPECT_FALSE(FrameIsShown(login));
            const FrameId card = FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_MATRIX_CARD);
            ASSERT_TRUE(card);
            EXPECT_EQ(FrameGetFocus(), FrameGetChild(card, ACT_MATRIX_CHILD_ANSWER)) << "the answer is typed at once";
            wchar_t ch = 0;
            // The record names 0, 40 and 80, yet the cell asked for here is 55 and it is a
            // challenge: the card's own cell numbers are not the record's.
            EXPECT_EQ(ActMatrixCellType(card, 55, &ch), ACT_MATRIX_CELL_CHALLENGE);
            EXPECT_EQ(ch, L'2');
            EXPECT_TRUE(EventPost(m_context, 0, GC_REPLY_MATRIX_CARD, &result, 4));
        });
        evtest::F().ms += 5;
        EventIdleProc(evtest::F().ms, 1);
        In([&] {
            // Found again by number, because whether these frames still exist is the very thing to
            // check after the reply.
            const FrameId card = FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_MATRIX_CARD);
            const FrameId error = FrameGetChild(screen, ACT_FR_CHILD_ERROR);
            if (result == GC_RESULT_OK) {
                EXPECT_FALSE(card);
                EXPECT_FALSE(error);
                ASSERT_FALSE(Notes().empty());
                EXPECT_EQ(Notes().back().id, ACT_FR_NOTIFY_LOGGED_IN);
            } else {
                // On an error the card stays open beneath the error frame. It is closed, and the
                // login dialog shown again, only when the error is confirmed.
                EXPECT_TRUE(card);
                ASSERT_TRUE(error);
                FrameNotifyParent(error, UI_DIALOG_NOTIFY_OK, 0, nullptr);
                EXPECT_FALSE(FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_MATRIX_CARD));
                EXPECT_TRUE(FrameIsShown(FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN)));
            }
            FrameDestroy(screen);
        });
    }
}

// The address change: its checks show their message without a request;
// a request goes with the wait dialog and its failure shows the error.
TEST_F(Act, TheAddressChangeChecksBeforeItAsks) {
    // What is typed into the two address fields, and whether a click on the submit button then
    // starts a request.
    struct ChangeCase {
        const wchar_t * address;
        const wchar_t * confirm;
        bool asks;
    };
    const ChangeCase cases[] = {
        { L"new address", L"new address", false }, // not an address
        { L"Ilse@New.test", L"ilse@new.test", false }, // the confirmation differs in case
        { L"ilse@new.test", L"ilse@new.test", true },
    };
    for (const ChangeCase & c : cases) {
        SCOPED_TRACE(testing::Message() << c.confirm);
        FrameId dialog = 0;
        In([&] {
            dialog = FrameCreate(m_parent, 0, 13, ActCtlChangeEmailProc, nullptr, nullptr);
            const FrameId submit = FrameGetChild(dialog, ACT_EMAIL_CHILD_SUBMIT);
            Type(dialog, ACT_EMAIL_CHILD_EMAIL1, c.address);
            Type(dialog, ACT_EMAIL_CHILD_EMAIL2, c.confirm);
            // Both addresses are in, but the button waits for the password as well. Once that is
            // typed it is enabled even for addresses that do not pass, because they are checked at
            // the click.
            EXPECT_FALSE(FrameIsEnabled(submit));
            Type(dialog, ACT_EMAIL_CHILD_PASSWORD, L"swordfish");
            EXPECT_TRUE(FrameIsEnabled(submit));
            FrameNotifyParent(submit, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
            // Exactly one of the two appears: the wait child when a request has been started, the
            // message child when a check has stopped it.
            EXPECT_EQ(FrameGetChild(dialog, ACT_EMAIL_CHILD_WAIT) != 0, c.asks);
            EXPECT_EQ(FrameGetChild(dialog, ACT_EMAIL_CHILD_MESSAGE) != 0, !c.asks);
        });
        evtest::F().ms += 5;
        EventIdleProc(evtest::F().ms, 1);
        In([&] {
            // Without a server the request fails: its error is shown.
            EXPECT_FALSE(FrameGetChild(dialog, ACT_EMAIL_CHILD_WAIT));
            // For the third case this is the failure of the request. For the first two it is the
            // message of the check, which is still open after the events were delivered.
            EXPECT_TRUE(FrameGetChild(dialog, ACT_EMAIL_CHILD_MESSAGE));
            FrameDestroy(dialog);
        });
    }
}

// The validation dialog's links and buttons, and where the login screen
// goes from them.
TEST_F(Act, TheValidationStep) {
    In([&] {
        Notes().clear();
        const FrameId screen = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 0, ActFrLoginProc, nullptr, nullptr);
        const FrameId login = FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN);
        GcLoginRecord record = {};
        StrCopy(record.accountName, L"ilse@example.test", GC_ACCOUNT_CHARS);
        // The second value is the address status. With 2 the screen goes to the validation dialog,
        // where a status of 0 in TheScreenReportsTheLoginOnceTheStepsAreDone ends the steps at
        // once.
        ActLoginResult done = { &record, 2 };
        FrameNotifyParent(login, ACT_DLG_NOTIFY_LOGGED_IN, 0, &done);
        const FrameId validation = FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_VALIDATION_ERROR);
        ASSERT_TRUE(validation);
        EXPECT_FALSE(FrameIsShown(login));
        // The resend link: the wait, then (no server) the error frame.
        FrameNotifyParent(FrameGetChild(validation, ACT_VALIDATION_CHILD_RESEND), CTL_TEXTML_NOTIFY_ANCHOR, 0, nullptr);
        EXPECT_TRUE(FrameGetChild(validation, ACT_VALIDATION_CHILD_WAIT));
        EXPECT_FALSE(FrameIsEnabled(validation));
    });
    evtest::F().ms += 5;
    EventIdleProc(evtest::F().ms, 1);
    In([&] {
        // The frame variables of the first block ended with it, so the screen is found again as
        // child 0 of the parent, the number it was created under.
        const FrameId screen = FrameGetChild(m_parent, 0);
        const FrameId validation = FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_VALIDATION_ERROR);
        EXPECT_FALSE(FrameGetChild(validation, ACT_VALIDATION_CHILD_WAIT));
        const FrameId error = FrameGetChild(validation, ACT_VALIDATION_CHILD_ERROR);
        ASSERT_TRUE(error);
        FrameNotifyParent(error, UI_DIALOG_NOTIFY_OK, 0, nullptr);
        // The validation dialog was disabled when the resend began and becomes usable again once
        // the error is confirmed. The next step depends on that.
        EXPECT_TRUE(FrameIsEnabled(validation));
        // Changing the address opens the change dialog; its cancel goes
        // back to the login dialog.
        FrameNotifyParent(FrameGetChild(validation, ACT_VALIDATION_CHILD_CHANGE), CTL_TEXTML_NOTIFY_ANCHOR, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_VALIDATION_ERROR));
        const FrameId change = FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_RENAME);
        ASSERT_TRUE(change);
        FrameNotifyParent(FrameGetChild(change, ACT_EMAIL_CHILD_CANCEL), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_RENAME));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN)));
        FrameDestroy(screen);
    });
}

TEST_F(Act, ABadAccountNameSendsNothing) {
    In([&] {
        const FrameId dialog = FrameCreate(m_parent, 0, 11, ActDlgLoginProc, nullptr, nullptr);
        const FrameId control = ActDlgLoginGetControl(dialog);
        Type(control, ACT_CTL_CHILD_ACCOUNT, L"ilse x");
        // With a password present the login could start, so the message below can only be about
        // the name and not about a missing field.
        Type(control, ACT_CTL_CHILD_PASSWORD, L"pw");
        FrameNotifyParent(FrameGetChild(dialog, ACT_DLG_CHILD_BTN_LOGIN), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(dialog, ACT_DLG_CHILD_WAIT));
        EXPECT_TRUE(FrameGetChild(dialog, ACT_DLG_CHILD_MESSAGE));
    });
}

// Enter while a login cannot start says what is missing, and sends
// nothing; the message's OK gives the dialog back.
TEST_F(Act, EnterWithoutAPasswordSaysWhy) {
    // In the second row both fields are empty and the message is about the account, so a missing
    // name is reported before a missing password.
    In([&] {
        const struct {
            const wchar_t * account;
            uint32_t text;
        } cases[] = {
            { L"ilse@example.test", ACT_TEXT_NEED_PASSWORD },
            { L"", ACT_TEXT_NEED_ACCOUNT },
        };
        for (const auto & c : cases) {
            SCOPED_TRACE(testing::Message() << c.text);
            const FrameId dialog = FrameCreate(m_parent, 0, 11, ActDlgLoginProc, nullptr, nullptr);
            FrameSetRect(dialog, { 200, 100 }, { 340, 310 });
            const FrameId control = ActDlgLoginGetControl(dialog);
            Type(control, ACT_CTL_CHILD_ACCOUNT, c.account);
            // The focus is put where a user would be when pressing Enter: in the password field
            // when there is a name, else in the account field. The last check expects it back in
            // the same place once the message is closed.
            FrameSetFocus(FrameGetChild(control, c.account[0] ? ACT_CTL_CHILD_PASSWORD : ACT_CTL_CHILD_ACCOUNT));
            const EventKey enter = { KEY_ENTER, 0, 0 };
            // Enter goes in as real key events through the focused field, not as a notification to
            // the dialog, so the whole way from the key to the message is covered.
            EventRaise(m_context, EVENT_KEY_DOWN, sizeof(enter), &enter, true, false);
            EventRaise(m_context, EVENT_KEY_UP, sizeof(enter), &enter, true, false);
            EXPECT_FALSE(FrameGetChild(dialog, ACT_DLG_CHILD_WAIT));
            const FrameId message = FrameGetChild(dialog, ACT_DLG_CHILD_MESSAGE);
            ASSERT_TRUE(message);
            const FrameId box = FrameGetChild(message, UI_DIALOG_CHILD_BOX);
            TArray<wchar_t> coded;
            // The message shows its text in a page inside a scrolled view, so the view's page is
            // asked for it. The coded form is compared with the encoded text number, which makes
            // the check independent of the current language.
            CtlTextMlGetCodedText(CtlViewGetPage(FrameGetChild(box, DLG_MSG_CHILD_TEXT)), &coded);
            ASSERT_TRUE(coded.Count());
            EXPECT_EQ(std::wstring(coded.Ptr()), std::wstring(TextEncode(c.text)));
            FrameNotifyParent(box, DLG_MSG_NOTIFY_OK, 0, nullptr);
            EXPECT_FALSE(FrameGetChild(dialog, ACT_DLG_CHILD_MESSAGE));
            EXPECT_TRUE(FrameIsEnabled(dialog));
            EXPECT_EQ(FrameGetFocus(), FrameGetChild(control, c.account[0] ? ACT_CTL_CHILD_PASSWORD : ACT_CTL_CHILD_ACCOUNT));
            FrameDestroy(dialog);
        }
    });
}

TEST_F(Act, TheScreenReportsTheLoginOnceTheStepsAreDone) {
    In([&] {
        const FrameId screen = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 0, ActFrLoginProc, nullptr, nullptr);
        const FrameId dialog = FrameGetChild(screen, ACT_FR_CHILD_DIALOGS + (int32_t)ACT_DLG_LOGIN);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(FrameGetChild(screen, ACT_FR_CHILD_OPTIONS));
        GcLoginRecord record = {};
        StrCopy(record.accountName, L"ilse@example.test", GC_ACCOUNT_CHARS);
        ActLoginResult login = { &record, 0 };
        // Neither a card nor an address status asks for a further step here, so the screen reports
        // the login while it handles this very notification.
        FrameNotifyParent(dialog, ACT_DLG_NOTIFY_LOGGED_IN, 0, &login);
        ASSERT_FALSE(Notes().empty());
        EXPECT_EQ(Notes().back().id, ACT_FR_NOTIFY_LOGGED_IN);
        // The parameter points to a pointer to the record, one level more than with the dialog's
        // result, so it is dereferenced twice.
        const auto * address = static_cast<const GcLoginRecord * const *>(Notes().back().param);
        EXPECT_STREQ((*address)->accountName, L"ilse@example.test");
        EXPECT_FALSE(FrameIsEnabled(screen));
        // The hide-interface toggle keeps its preference.
        FrameNotifyParent(FrameGetChild(screen, ACT_FR_CHILD_HIDE_UI), CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
        EXPECT_EQ(PrefGetFlag(ACT_PREF_FLAG_HIDE_UI), 1u);
        // The screen holds one dialog of a kind at a time. The login dialog was there from the
        // start, so opening it again raises the assertion.
        EXPECT_EQ(AssertionOf([&] { ActFrLoginOpenDialog(screen, ACT_DLG_LOGIN, 0, nullptr); }), "!Dialog(frame, dialog)");
    });
}

// Two questions share each row: the row preselected depends on the language and the account's
// territory, while showing the list depends on the language and the installation's territory.
struct TerritoryCase {
    unsigned language;
    int accountTerritory, installTerritory;
    unsigned row;
    bool shown;
};
// Language 7 picks row 1 whatever the account says, as 7, 6 shows, where account territory 6 would
// give row 2 under language 0. The list is shown for language 7 and for installations in territory
// 5 or 6; the first, second and last rows have neither.
const TerritoryCase s_territories[] = {
    { 0, -1, -1, 0, false },
    { 0, 5, -1, 1, false },
    { 0, 6, 5, 2, true },
    { 0, 3, 6, 0, true },
    { 7, -1, -1, 1, true },
    { 7, 6, 0, 1, true },
    { 1, 7, 7, 0, false },
};

TEST(ActLogin, TheTerritoryRowAndWhenItIsShown) {
    for (const TerritoryCase & c : s_territories) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.accountTerritory << " " << c.installTerritory);
        EXPECT_EQ(ActLoginTerritoryRow(c.language, c.accountTerritory), c.row);
        // The argument order is the reverse of the call above: here the language comes second.
        EXPECT_EQ(ActLoginShowsTerritories(c.installTerritory, c.language), c.shown);
    }
}

// The data set's forms of the login screen: the dialog's shown children
// lie inside its client area, none over another, and the room under the
// lowest is no more than the room over the highest, with the territory
// row hidden (no empty band at the foot) and shown (its label and list
// have a place of their own).
const char s_loginForms[] =
#include "tools/dataset/dsforms.inc"
    ;
bool ReadLoginForms (const wchar_t path[], TArray<uint8_t> * data) {
    if (wcscmp(path, L"loginforms.ini"))
        return false;
    // The forms are compiled in as narrow text and widened one byte at a time. Going through
    // unsigned char keeps a byte such as 0xE9 at 0x00E9; as a signed value it would become 0xFFE9.
    std::wstring text = L"\xFEFF";
    for (const char * c = s_loginForms; *c; ++c)
        text += (wchar_t)(unsigned char)*c;
    // The length is counted in bytes and covers the byte order mark but not a terminating zero.
    data->ArrayAssign(reinterpret_cast<const uint8_t *>(text.c_str()), (unsigned)(text.size() * sizeof(wchar_t)));
    return true;
}

TEST_F(Act, TheDataSetsLoginDialogHoldsItsShownRowsWithoutAnEmptyFoot) {
    In([&] {
        ProfileSetFileProcs(ReadLoginForms, nullptr);
        EXPECT_TRUE(FrameLoadForms(L"loginforms.ini"));
        ProfileSetFileProcs(nullptr, nullptr);
        // The forms are loaded before the dialog is made, so its children are placed by them from
        // the start. The dialog is opened directly under the test's parent, without a login screen
        // around it.
        const FrameId dialog = ActFrLoginOpenDialog(m_parent, ACT_DLG_LOGIN, 0, nullptr);
        ASSERT_TRUE(dialog);
        const int32_t children[] = { ACT_DLG_CHILD_LOGIN, ACT_DLG_CHILD_BTN_LOGIN, ACT_DLG_CHILD_BTN_FORGOT, ACT_DLG_CHILD_BTN_NET_DIAG, ACT_DLG_CHILD_URL_SUPPORT, ACT_DLG_CHILD_TXT_TERRITORY, ACT_DLG_CHILD_DRP_TERRITORY };
        const unsigned before = TextGetLanguage();
        // The same dialog is checked in both languages. Switching the language while it is open
        // has to show the territory row and lay the dialog out again.
        for (const unsigned language : { 0u, ACT_LANGUAGE_CHINESE_SIMPLIFIED }) {
            SCOPED_TRACE(language);
            ASSERT_TRUE(TextSetLanguage(language));
            FrameSetLanguage(language, 1);
            IFrameLayoutPass();
            const bool territory = language == ACT_LANGUAGE_CHINESE_SIMPLIFIED;
            EXPECT_EQ(FrameIsShown(FrameGetChild(dialog, ACT_DLG_CHILD_DRP_TERRITORY)), territory);
            MathVec2 size = {};
            FrameGetRects(dialog, nullptr, &size, nullptr, nullptr);
            MathRect margins = {};
            FrameGetMargins(dialog, &margins);
            // Positions of children count from the inner corner of the dialog, so the area they
            // may fill is its size without the margins on both sides.
            const float width = size.x - margins.x0 - margins.x1, height = size.y - margins.y0 - margins.y1;
            std::vector<std::pair<int32_t, MathRect>> shown;
            for (const int32_t id : children) {
                const FrameId child = FrameGetChild(dialog, id);
                ASSERT_TRUE(child) << id;
                if (!FrameIsShown(child))
                    continue;
                MathVec2 pos = {}, extent = {};
                FrameGetRects(child, &pos, &extent, nullptr, nullptr);
                const MathRect r = { pos.x, pos.y, pos.x + extent.x, pos.y + extent.y };
                EXPECT_GT(extent.x, 0) << id;
                EXPECT_GT(extent.y, 0) << id;
                EXPECT_GE(r.x0, 0) << id;
                EXPECT_GE(r.y0, 0) << id;
                EXPECT_LE(r.x1, width) << id;
                EXPECT_LE(r.y1, height) << id;
                // Each child is compared with those accepted before it, so every pair is looked at
                // once. Edges that only touch do not count as overlap: one row from 0 to 24 and
                // the next from 24 to 48 are fine.
                for (const auto & [other, o] : shown)
                    EXPECT_FALSE(r.x0 < o.x1 && o.x0 < r.x1 && r.y0 < o.y1 && o.y0 < r.y1) << id << " over " << other;
                shown.emplace_back(id, r);
            }
            // Without the count, a row hidden by mistake would pass, since hidden children are
            // skipped above.
            EXPECT_EQ(shown.size(), territory ? 7u : 5u);
            // y grows upward: the foot is the lowest y0, the head the top.
            float foot = height, head = 0;
            for (const auto & entry : shown) {
                foot = std::min(foot, entry.second.y0);
                head = std::max(head, entry.second.y1);
            }
            // Height minus head is the room over the highest row. In an area 300 high whose top
            // row ends at 290, the lowest row may start at 10 at most.
            EXPECT_LE(foot, height - head) << "the room under the lowest row";
        }
        EXPECT_TRUE(TextSetLanguage(before));
        FrameSetLanguage(before, 1);
        FrameDestroy(dialog);
        IFrameFormsResetForTest();
    });
}

// The dialog's drop list lists the three login territories, hidden where
// none is to be chosen; a row chosen gives the control its suffix. The
// control is the one page of the login page control, whose changes and
// Enter reach the dialog through it.
TEST_F(Act, TheTerritoryListAndTheLoginPage) {
    In([&] {
        const FrameId dialog = FrameCreate(m_parent, 0, 11, ActDlgLoginProc, nullptr, nullptr);
        const FrameId list = FrameGetChild(dialog, ACT_DLG_CHILD_DRP_TERRITORY);
        ASSERT_TRUE(list);
        EXPECT_EQ(CtlDropListGetCount(list), LOGIN_TERRITORIES);
        EXPECT_EQ(CtlDropListGetSelection(list), 0u);
        EXPECT_FALSE(FrameIsShown(list));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(dialog, ACT_DLG_CHILD_TXT_TERRITORY)));
        // The three links in the dialog's link colours.
        for (int32_t id : { ACT_DLG_CHILD_BTN_FORGOT, ACT_DLG_CHILD_BTN_NET_DIAG, ACT_DLG_CHILD_URL_SUPPORT }) {
            SCOPED_TRACE(id);
            const FrameId link = FrameGetChild(dialog, id);
            ASSERT_TRUE(link);
            uint32_t color = 0, hover = 0;
            FrameSendMessage(link, CTL_TEXTBTN_MSG_GET_COLOR, nullptr, &color);
            FrameSendMessage(link, CTL_TEXTBTN_MSG_GET_HOVER_COLOR, nullptr, &hover);
            EXPECT_EQ(color, 0xFFFFEAB8u);
            EXPECT_EQ(hover, 0xFFFFF5DFu);
        }
        const FrameId control = ActDlgLoginGetControl(dialog);
        ASSERT_TRUE(control);
        // The control is two levels below the dialog's login child, with a page frame between
        // them. Code that needs it goes through ActDlgLoginGetControl and not through a direct
        // child lookup.
        EXPECT_EQ(FrameGetParent(FrameGetParent(control)), FrameGetChild(dialog, ACT_DLG_CHILD_LOGIN));
        Type(control, ACT_CTL_CHILD_ACCOUNT, L"ilse");
        EXPECT_FALSE(FrameGetChild(FrameGetChild(control, ACT_CTL_CHILD_ACCOUNT), ACT_ACCOUNT_EDIT_CHILD_SUFFIX));
        // The selection is set by message and the change is then reported by hand, because the
        // dialog acts on the notification. Row 2 gives key 6, as territory 2 does in the
        // SuffixKeys table.
        FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void *>((uintptr_t)2), nullptr);
        FrameNotifyParent(list, CTL_DROPLIST_NOTIFY_CHANGED, 2, nullptr);
        ASSERT_TRUE(FrameGetChild(FrameGetChild(control, ACT_CTL_CHILD_ACCOUNT), ACT_ACCOUNT_EDIT_CHILD_SUFFIX));
        EXPECT_EQ(FrameGetUserData(FrameGetChild(FrameGetChild(control, ACT_CTL_CHILD_ACCOUNT), ACT_ACCOUNT_EDIT_CHILD_SUFFIX)), 6u);
        // The request comes through the page control.
        ActLoginRequest request;
        FrameSendMessage(dialog, ACT_DLG_MSG_FILL_REQUEST, &request, nullptr);
        EXPECT_EQ(std::wstring(request.account), std::wstring(L"ilse") + ActLoginSuffixText(6));
        // A password enables the button; Enter in it starts the login.
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_DLG_CHILD_BTN_LOGIN)));
        Type(control, ACT_CTL_CHILD_PASSWORD, L"pw");
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_DLG_CHILD_BTN_LOGIN)));
        FrameNotifyParent(FrameGetChild(control, ACT_CTL_CHILD_PASSWORD), CTL_EDIT_NOTIFY_ENTER, 0, nullptr);
        EXPECT_TRUE(FrameGetChild(dialog, ACT_DLG_CHILD_WAIT));
        // The password field was not disabled itself; it counts as disabled because the dialog
        // above it is while the wait child is up.
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(control, ACT_CTL_CHILD_PASSWORD)));
    });
}

// The state in which the account wizard starts, given whether it is a password reset and the kind
// of the account.
struct EntryCase {
    bool reset;
    uint32_t kind;
    unsigned state;
};
// A reset wins over the kind: kind 9 starts in the reset state with the flag and in the second
// coin state without it. Kinds 4 and 13 share a state, as do 10 and 12, and 0 and 7 both start in
// the default one.
const EntryCase s_entries[] = {
    { true, 9, ACT_EDIT_STATE_PASSWORD_RESET },
    { false, 4, ACT_EDIT_STATE_TYPE_COIN_A },
    { false, 13, ACT_EDIT_STATE_TYPE_COIN_A },
    { false, 8, ACT_EDIT_STATE_TYPE_KORVEL },
    { false, 9, ACT_EDIT_STATE_TYPE_COIN_B },
    { false, 10, ACT_EDIT_STATE_TITLE_ONLY },
    { false, 12, ACT_EDIT_STATE_TITLE_ONLY },
    { false, 0, ACT_EDIT_STATE_TYPE_DEFAULT },
    { false, 7, ACT_EDIT_STATE_TYPE_DEFAULT },
};

struct ChoiceCase {
    unsigned state;
    int32_t child;
    unsigned next;
};
// The same choice leads to different states depending on where the wizard started: the address
// goes to 2 from the default state and to 10 from the Korvel one. In both coin states the password
// and the address lead to the same state.
const ChoiceCase s_choices[] = {
    { ACT_EDIT_STATE_TYPE_DEFAULT, ACT_EDIT_CHILD_ACCOUNT_NAME, 11 },
    { ACT_EDIT_STATE_TYPE_DEFAULT, ACT_EDIT_CHILD_PASSWORD, 3 },
    { ACT_EDIT_STATE_TYPE_DEFAULT, ACT_EDIT_CHILD_ADDRESS, 2 },
    { ACT_EDIT_STATE_TYPE_COIN_B, ACT_EDIT_CHILD_PASSWORD, 7 },
    { ACT_EDIT_STATE_TYPE_COIN_B, ACT_EDIT_CHILD_ADDRESS, 7 },
    { ACT_EDIT_STATE_TYPE_COIN_A, ACT_EDIT_CHILD_PASSWORD, 6 },
    { ACT_EDIT_STATE_TYPE_COIN_A, ACT_EDIT_CHILD_ADDRESS, 6 },
    { ACT_EDIT_STATE_TYPE_KORVEL, ACT_EDIT_CHILD_PASSWORD, 3 },
    { ACT_EDIT_STATE_TYPE_KORVEL, ACT_EDIT_CHILD_ADDRESS, 10 },
};

TEST(ActEdit, EntryStatesAndChoices) {
    for (const EntryCase & c : s_entries) {
        SCOPED_TRACE(testing::Message() << c.reset << " " << c.kind);
        EXPECT_EQ(ActEditEntryState(c.reset, c.kind), c.state);
    }
    for (const ChoiceCase & c : s_choices) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.child);
        EXPECT_EQ(ActEditChoiceState(c.state, c.child), c.next);
        // Each state that a choice in the table leads to is one with a web page behind it; 1 and
        // 12, checked below, are not.
        EXPECT_TRUE(ActEditLeadsToWeb(c.next));
    }
    EXPECT_FALSE(ActEditLeadsToWeb(1));
    EXPECT_FALSE(ActEditLeadsToWeb(12));
}

// The banner's word: the art by bit 0, the colour variant by bit 2, else
// bit 3.
// The logo follows either language: traditional Chinese before
// simplified, either of them before the rest.
TEST(ActLogin, TheLogoOfTheLanguage) {
    // The third and fourth rows show that one matching language is enough: with 6 as the user's
    // language the traditional logo is taken, whether the text language is 0 or 7. A pair without
    // 6 or 7, such as 1 and 8, falls back to the first row's logo.
    const struct {
        unsigned text, user;
        uint32_t fileId;
        float height, offset;
    } cases[] = {
        { 0, 0, 134737, 128, -18 },
        { 6, 0, 164309, 256, 0 },
        { 0, 6, 164309, 256, 0 },
        { 7, 6, 164309, 256, 0 },
        { 0, 7, 199311, 256, 26 },
        { 1, 8, 134737, 128, -18 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.user);
        const ActLoginLogo logo = ActFrLoginLogo(c.text, c.user);
        EXPECT_EQ(logo.fileId, c.fileId);
        EXPECT_FLOAT_EQ(logo.width, 512);
        EXPECT_FLOAT_EQ(logo.height, c.height);
        EXPECT_FLOAT_EQ(logo.offset, c.offset);
    }
}

TEST(ActEdit, BannerArtAndColours) {
    struct BannerCase {
        uint32_t word;
        uint32_t fileId;
        float hue, saturation;
    };
    // Word 12 has bits 2 and 3 set and gets the hue of word 4, so bit 2 goes before bit 3. Word 5
    // takes its art from bit 0 and its hue from bit 2, which shows that the two choices are
    // independent. Word 0x12 has neither of these bits and looks like word 0.
    const BannerCase cases[] = {
        { 0, 191398, 0, 1 },
        { 4, 191398, -3, 1 },
        { ACT_EDIT_BANNER_TYPE_TEXT, 191398, -1.6f, 0.46f },
        { 12, 191398, -3, 1 },
        { 1, 191400, 0, 1 },
        { 5, 191400, -3, 1 },
        { ACT_EDIT_BANNER_WEB_TITLE, 191400, -2.5f, 1 },
        { 0x12, 191398, 0, 1 }, // other bits pick nothing
    };
    for (const BannerCase & c : cases) {
        SCOPED_TRACE(testing::Message() << c.word);
        const ActEditBannerArt art = ActEditBanner(c.word);
        EXPECT_EQ(art.fileId, c.fileId);
        EXPECT_FLOAT_EQ(art.hue, c.hue);
        EXPECT_FLOAT_EQ(art.saturation, c.saturation);
    }
}

// The account page of a default account: a choice arms Next, which opens
// the support page and stays. The reset page shows
// its button disabled and its web page knows the state.
TEST_F(Act, TheWizardLeadsToTheWeb) {
    In([&] {
        // The list of opened addresses is shared, so it is emptied first, and the listener frame
        // has to exist before Next is pressed to catch what the wizard opens.
        uiurltest::Opened().clear();
        FrameCreate(m_parent, 0, 30, uiurltest::ListenerProc, nullptr, nullptr);
        const FrameId wizard = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 2, ActEditProc, nullptr, nullptr);
        const FrameId next = FrameGetChild(wizard, ACT_EDIT_CHILD_NEXT);
        ASSERT_TRUE(next);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(wizard, ACT_EDIT_CHILD_ACCOUNT_NAME)));
        EXPECT_FALSE(FrameGetChild(wizard, ACT_EDIT_CHILD_RESET));
        // The page's title and the type text on its banner.
        EXPECT_TRUE(FrameHasClass(FrameGetChild(wizard, ACT_EDIT_CHILD_TITLE), UiCtlTitleTextProc));
        EXPECT_TRUE(FrameHasClass(FrameGetChild(wizard, ACT_EDIT_CHILD_TYPE_TEXT), ActEditBannerProc));
        EXPECT_FALSE(FrameIsEnabled(next));
        FrameNotifyParent(FrameGetChild(wizard, ACT_EDIT_CHILD_PASSWORD), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_TRUE(FrameIsEnabled(next));
        FrameNotifyParent(next, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        // One press opens one page. The wizard does not move on from there: the choices are still
        // shown and Next can be pressed again.
        EXPECT_EQ(uiurltest::Opened().size(), 1u);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(wizard, ACT_EDIT_CHILD_ACCOUNT_NAME)));
        EXPECT_TRUE(FrameIsEnabled(next));
        // Back leaves it, as Escape does.
        const FrameId back = FrameGetChild(wizard, ACT_EDIT_CHILD_BACK);
        ASSERT_TRUE(back);
        EXPECT_TRUE(FrameIsShown(back));
        EXPECT_TRUE(FrameIsEnabled(back));
        // The reset wizard below takes the same child number, so this one has to go first.
        FrameDestroy(wizard);

        // The style bit alone makes it a reset wizard; no account data is passed in. It has the
        // reset button in place of Next.
        const FrameId reset = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT | ACT_EDIT_STYLE_PASSWORD_RESET, 2, ActEditProc, nullptr, nullptr);
        ASSERT_TRUE(FrameGetChild(reset, ACT_EDIT_CHILD_RESET));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(reset, ACT_EDIT_CHILD_RESET)));
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(reset, ACT_EDIT_CHILD_RESET)));
        EXPECT_FALSE(FrameGetChild(reset, ACT_EDIT_CHILD_NEXT));
        const FrameId page = FrameGetChild(reset, ACT_EDIT_CHILD_PASSWORD_RESET);
        ASSERT_TRUE(page);
        // The web page frame is given the wizard's state as its user data, and can tell from it
        // which page is wanted.
        EXPECT_EQ(FrameGetUserData(page), ACT_EDIT_STATE_PASSWORD_RESET);
        FrameDestroy(reset);
    });
}

} // namespace
