// The re-authentication dialog: the logged-in account's password asked
// again, and the login with the same account and security name.
#include "zq/ui/account/act.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/char/cli/charplayer.h"
#include "zq/chat/chat.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/game/charcreate/cr.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <initializer_list>

#include <new>

namespace {

constexpr uint32_t TEXT_TITLE = 343;
constexpr uint32_t TEXT_LOGIN = 344;
constexpr uint32_t TEXT_CANCEL = 345;
// Must equal the slot used by the login dialog in actdlglogin.cpp, which writes the name read here
// as the fallback.
constexpr unsigned PREF_STRING_SECURITY = 2;

// State of one re-authentication dialog, held in the frame's parameter slot between creation and
// destruction.
struct Auth {
    FrameId m_frame;
    // Holds the record behind the login-elsewhere message with its result code replaced, leaving
    // the record that was received untouched.
    GcLoginRecord m_shown = {};
};

void EnableIf (FrameId frame, uint32_t enable) {
    if (frame)
        FrameEnable(frame, enable);
}

// Sets up a login control in which the account comes from the running session and cannot be
// changed. What remains to be entered is the password and, when no player name is known, the
// security name.
void Create (Auth & a) {
    const FrameId f = a.m_frame;
    const FrameId title = FrameCreate(f, 0, ACT_AUTH_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_TITLE)), L"TxtTitle");
    FrameSetTextStyle(title, 1);
    // Zeroed first, so the control gets an empty string if no account name is written.
    wchar_t account[GC_ACCOUNT_CHARS] = {};
    GcGetAccountName(account, GC_ACCOUNT_CHARS);
    // The security name: the first name of the current player's account
    // name, which then cannot be edited; without one the name kept.
    wchar_t security[GC_CHARACTER_CHARS] = {};
    uint32_t style = ACT_CTL_STYLE_ACCOUNT_READ_ONLY | ACT_CTL_STYLE_NO_REMEMBER;
    const unsigned player = MissionCliGetPlayerId();
    // Player id 0 means there is no current player, and the name is not looked up. A null or empty
    // name leads to the stored security name, which then stays editable.
    const wchar_t * playerName = player ? CharCliPlayerGetName(player) : nullptr;
    if (playerName && playerName[0]) {
        ChatExtractName(security, playerName, GC_CHARACTER_CHARS);
        style |= ACT_CTL_STYLE_SECURITY_READ_ONLY;
    } else
        StrCopy(security, PrefGetString(PREF_STRING_SECURITY), GC_CHARACTER_CHARS);
    // The struct and both arrays are locals, so the login control has to take the names during its
    // creation.
    const ActLoginInitial initial = { account, security };
    FrameCreate(f, style, ACT_AUTH_CHILD_LOGIN, ActCtlLoginProc, const_cast<ActLoginInitial *>(&initial), L"CtlLogin");
    const FrameId login = FrameCreate(f, 0x224002, ACT_AUTH_CHILD_BTN_LOGIN, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_LOGIN)), L"BtnLogin");
    // No password has been entered yet; the control's ACT_CTL_NOTIFY_CHANGED turns the button on
    // later.
    FrameEnable(login, 0);
    FrameCreate(f, 0x222000, ACT_AUTH_CHILD_BTN_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
    FrameApplyForm(f, L"ActDlgAuth");
    // Done last, when the children exist and the form has been applied, so that the user can start
    // typing at once.
    FrameSendMessage(FrameGetChild(f, ACT_AUTH_CHILD_LOGIN), ACT_CTL_MSG_FOCUS_FIELD, nullptr, nullptr);
}

// Takes the fields from the login control and logs in again. Unlike the login dialog, it checks no
// name format, because the account is the one already in use, and it passes no character name.
void StartLogin (Auth & a) {
    ActLoginRequest request;
    FrameSendMessage(FrameGetChild(a.m_frame, ACT_AUTH_CHILD_LOGIN), ACT_CTL_MSG_FILL_REQUEST, &request, nullptr);
    FrameCreate(a.m_frame, 0, ACT_AUTH_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    // Subscribed before the login is sent, so the reply cannot be missed; OnLoginResult ends the
    // subscription.
    FrameSubscribe(a.m_frame, FRAME_MSG_APP_MESSAGE);
    FrameEnable(a.m_frame, 0);
    GcLogin(request.account, request.password, nullptr, request.security);
    // The request holds the password in plain form, so it is cleared as soon as the call returns.
    MemZero(&request, sizeof(request));
}

// Removes the wait frame and the subscription, then sorts the result. Errors open a frame whose
// child id records which field is to get the focus when it closes; the dialog stays disabled until
// then.
void OnLoginResult (Auth & a, const GcLoginRecord & record) {
    if (const FrameId wait = FrameGetChild(a.m_frame, ACT_AUTH_CHILD_WAIT))
        FrameDestroy(wait);
    FrameUnsubscribe(a.m_frame, FRAME_MSG_APP_MESSAGE);
    switch (record.result) {
        case GC_RESULT_OK:
            FrameNotifyParent(a.m_frame, ACT_AUTH_NOTIFY_LOGGED_IN, 0, nullptr);
            break;
        case GC_RESULT_CANCELLED:
            // There is no message to close after a cancel, so the dialog is enabled here directly.
            FrameEnable(a.m_frame, 1);
            break;
        case GC_RESULT_ACCOUNT_IN_USE:
            // The session is closed before the message appears, so the next attempt does not start
            // on top of it.
            GcLogout();
            UiCreateErrorFrame(a.m_frame, ACT_AUTH_CHILD_ERROR_OTHER, GC_REPLY_LOGIN, &record);
            break;
        case ACT_AUTH_RESULT_FIELD:
            // The FIELD id makes the closing handler focus the login control's current field; the
            // other two ids send the focus to the account part.
            UiCreateErrorFrame(a.m_frame, ACT_AUTH_CHILD_ERROR_FIELD, GC_REPLY_LOGIN, &record);
            break;
        case GC_RESULT_LOGIN_ELSEWHERE:
            a.m_shown = record;
            a.m_shown.result = ACT_LOGIN_ELSEWHERE_SHOWN;
            UiCreateErrorFrame(a.m_frame, ACT_AUTH_CHILD_ERROR_ACCOUNT, GC_REPLY_LOGIN, &a.m_shown);
            break;
        default:
            UiCreateErrorFrame(a.m_frame, ACT_AUTH_CHILD_ERROR_OTHER, GC_REPLY_LOGIN, &record);
            break;
    }
}

void Layout (const Auth & a, float width, float height) {
    // Leaves margins of 20; at a width of 40 or less the result is 0 and never negative.
    const float w = width > 40 ? width - 40 : 0;
    UiPlaceChild(FrameGetChild(a.m_frame, ACT_AUTH_CHILD_TITLE), { 20, height - 36 }, { w, 24 });
    // Coordinates grow upwards. At a height of 300 the control covers 60 to 260 and the title 264
    // to 288; at 240 or less the control sits on the bottom edge.
    UiPlaceChild(FrameGetChild(a.m_frame, ACT_AUTH_CHILD_LOGIN), { 20, height > 240 ? height - 240 : 0 }, { w, 200 });
    // The two buttons are centred as a pair with a gap of 8: in a width of 400 they cover 76 to
    // 196 and 204 to 324.
    UiPlaceChild(FrameGetChild(a.m_frame, ACT_AUTH_CHILD_BTN_LOGIN), { width / 2 - 124, 12 }, { 120, 28 });
    UiPlaceChild(FrameGetChild(a.m_frame, ACT_AUTH_CHILD_BTN_CANCEL), { width / 2 + 4, 12 }, { 120, 28 });
}

} // namespace

int32_t ActDlgAuthProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Auth * a = hdr.param ? static_cast<Auth *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
            break;
        case FRAME_MSG_CREATE:
            // The state goes into the slot before Create runs, so notifications sent by the
            // children during creation can already be handled.
            a = new (MemAlloc(sizeof(Auth), MEM_FLAG_ZERO, __FILE__, __LINE__)) Auth{ hdr.frameId };
            *hdr.param = a;
            Create(*a);
            break;
        case FRAME_MSG_DESTROY:
            if (a) {
                a->~Auth();
                MemFree(a);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (a)
                Layout(*a, static_cast<const FrameMsgLayout *>(msg)->width, static_cast<const FrameMsgLayout *>(msg)->height);
            break;
        case FRAME_MSG_APP_MESSAGE: {
            const auto * app = static_cast<const FrameMsgAppMessage *>(msg);
            // Other replies are ignored, as is a login reply too short to hold a whole record; the
            // copy below reads exactly that many bytes.
            if (a && app && app->code == GC_REPLY_LOGIN && app->bytes >= sizeof(GcLoginRecord)) {
                GcLoginRecord record;
                MemCopy(&record, app->data, sizeof(record));
                OnLoginResult(*a, record);
                // The local copy of the login record is wiped once the result is dealt with, so
                // that it does not linger on the stack.
                MemZero(&record, sizeof(record));
            }
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (!a)
                break;
            switch (n.childId) {
                case ACT_AUTH_CHILD_LOGIN:
                    if (n.notifyId == ACT_CTL_NOTIFY_CHANGED)
                        EnableIf(FrameGetChild(hdr.frameId, ACT_AUTH_CHILD_BTN_LOGIN), n.value ? 1 : 0);
                    return 0;
                case ACT_AUTH_CHILD_BTN_LOGIN:
                    if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                        StartLogin(*a);
                    return 0;
                case ACT_AUTH_CHILD_BTN_CANCEL:
                    if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                        FrameNotifyParent(hdr.frameId, ACT_AUTH_NOTIFY_CANCELLED, 0, nullptr);
                    return 0;
                case ACT_AUTH_CHILD_WAIT:
                    if (n.notifyId == DLG_NET_CANCEL_NOTIFY) {
                        GcTransCancel(GC_TRANS_LOGIN);
                        // The frame is disabled, not destroyed, so cancel cannot be pressed twice;
                        // it goes away when the login result arrives.
                        EnableIf(FrameGetChild(hdr.frameId, ACT_AUTH_CHILD_WAIT), 0);
                    }
                    return 0;
                case ACT_AUTH_CHILD_ERROR_FIELD:
                case ACT_AUTH_CHILD_ERROR_ACCOUNT:
                case ACT_AUTH_CHILD_ERROR_OTHER:
                    if (n.notifyId == UI_DIALOG_NOTIFY_OK) {
                        // This dialog destroys the error frame itself, then enables itself, and
                        // only then moves the focus, which needs an enabled control to land in.
                        FrameDestroy(FrameGetChild(hdr.frameId, n.childId));
                        FrameEnable(hdr.frameId, 1);
                        FrameSendMessage(FrameGetChild(hdr.frameId, ACT_AUTH_CHILD_LOGIN), n.childId == ACT_AUTH_CHILD_ERROR_FIELD ? ACT_CTL_MSG_FOCUS_FIELD : ACT_CTL_MSG_FOCUS_ACCOUNT, nullptr, nullptr);
                    }
                    return 0;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The account edit wizard: the account's type explained, its choices
// leading to the support pages, and the password-reset page.
namespace {

// States serve as bit positions in a 32-bit mask, so this number must not grow beyond 32.
constexpr unsigned WIZARD_STATES = 24;
constexpr uint32_t URL_SUPPORT = 17;
constexpr uint32_t URL_EDIT_KORVEL = 34;
constexpr uint32_t TEXT_WEB_TITLE = 97913;
constexpr uint32_t TEXT_NEXT = 28;
constexpr uint32_t TEXT_RESET = 31;
constexpr uint32_t TEXT_BACK = 27;
constexpr uint32_t ACT_EDIT_NOTIFY_LINK = 7;

// Flags of a child row.
constexpr uint32_t ROW_NEEDS_NEXT = 0x1; // enabled only with a next state
// The child takes the keyboard focus when its state is shown, unless it or one of its descendants
// has it already.
constexpr uint32_t ROW_FOCUS = 0x2;
// The child gets the panel art added as a class when it is created.
constexpr uint32_t ROW_PANEL = 0x4;

// Declared ahead of its definition because the row table below needs its address.
int32_t WebPageProc (const FrameMsgHdr & hdr, void * msg, void * result);

// Describes a child of the wizard and the states it appears in. ShowState creates the child when a
// state first needs it and from then on only shows or hides it, so style, text and layer take
// effect once.
struct WizardRow {
    int32_t id;
    const wchar_t * name;
    FrameProc proc;
    uint32_t style;
    uint32_t text; // 0 none
    uint32_t states; // a bit a state
    int32_t layer;
    uint32_t flags;
};
// Turns a list of states into a mask, for example { 1, 4 } into 0x12. It is constexpr, so the
// masks of the table can be worked out while compiling; a state of 32 or more would shift out of
// range.
constexpr uint32_t Bits (std::initializer_list<unsigned> states) {
    uint32_t bits = 0;
    for (unsigned s : states)
        bits |= 1u << s;
    return bits;
}
// The states that explain an account type. ACT_EDIT_STATE_TITLE_ONLY is left out, so that state
// shows just the rows marked ~0u: the bottom bar, Back and the title.
constexpr uint32_t TYPE_STATES = Bits({ ACT_EDIT_STATE_TYPE_DEFAULT, ACT_EDIT_STATE_TYPE_COIN_B, ACT_EDIT_STATE_TYPE_COIN_A, ACT_EDIT_STATE_TYPE_KORVEL });
// To add a child, give it a row here and a place in OnLayout. Next and Reset share one spot on the
// screen, so their state masks must not overlap.
const WizardRow s_rows[] = {
    { ACT_EDIT_CHILD_BOTTOM_BAR, L"BottomBar", UiBottomBarProc, 0, 0, ~0u, -1, 0 },
    { ACT_EDIT_CHILD_NEXT, L"BtnNext", UiCtlBtnProc, 0x24000, TEXT_NEXT, TYPE_STATES, 1, ROW_NEEDS_NEXT },
    { ACT_EDIT_CHILD_BACK, L"BtnBack", UiCtlBtnProc, 0x24000, TEXT_BACK, ~0u, 1, 0 },
    { ACT_EDIT_CHILD_RESET, L"BtnReset", UiCtlBtnProc, 0x24000, TEXT_RESET, Bits({ ACT_EDIT_STATE_PASSWORD_RESET }), 1, ROW_NEEDS_NEXT },
    { ACT_EDIT_CHILD_TITLE, L"TopBarText", CrStateTitleProc, 0, 0, ~0u, 1, 0 },
    { ACT_EDIT_CHILD_PASSWORD_RESET, L"PasswordReset", WebPageProc, 0, 0, Bits({ ACT_EDIT_STATE_PASSWORD_RESET }), 0, ROW_FOCUS | ROW_PANEL },
    { ACT_EDIT_CHILD_TYPE_TEXT, L"TypeExplainText", CtlTextProc, 0, 136, TYPE_STATES, -1, ROW_PANEL },
    { ACT_EDIT_CHILD_ACCOUNT_NAME, L"TypeAccountNameBtn", UiCtlBtnProc, 0x40000, 137, Bits({ ACT_EDIT_STATE_TYPE_DEFAULT }), 0, 0 },
    { ACT_EDIT_CHILD_PASSWORD, L"TypePasswordBtn", UiCtlBtnProc, 0x40000, 140, TYPE_STATES, 0, 0 },
    { ACT_EDIT_CHILD_ADDRESS, L"TypeAddressBtn", UiCtlBtnProc, 0x40000, 138, TYPE_STATES, 0, 0 },
    { ACT_EDIT_CHILD_KORVEL, L"KorvelExplain", CtlTextMlProc, 0, 41047, TYPE_STATES, 1, 0 },
};

// The title text and the form applied when the wizard enters a state.
struct WizardState {
    unsigned state;
    uint32_t title;
    const wchar_t * form;
};
// Holds an entry for each state that ActEditEntryState can return. In a state without an entry the
// previous title and form would simply remain.
const WizardState s_states[] = {
    { ACT_EDIT_STATE_PASSWORD_RESET, 339, L"ActEdit-Base" },
    { ACT_EDIT_STATE_TYPE_DEFAULT, 149, L"ActEdit-TypeDefault" },
    { ACT_EDIT_STATE_TITLE_ONLY, 47370, L"ActEdit-Base" },
    { ACT_EDIT_STATE_TYPE_COIN_B, 151, L"ActEdit-TypeTeskCoin" },
    { ACT_EDIT_STATE_TYPE_COIN_A, 150, L"ActEdit-TypeTeskCoin" },
    { ACT_EDIT_STATE_TYPE_KORVEL, 153, L"ActEdit-TypeKorvel" },
};

// The wizard keeps a current state and, once the user has picked a choice, a next state. Choose
// sets the next state, the Next button acts on it, and ShowState brings the children in line with
// both.
class CWizard : public UiCtlInstance {
public:
    // The initial state is a placeholder until OnCreate sets the entry state, which happens before
    // anything is shown.
    UiInterfaceState m_states{ WIZARD_STATES, ACT_EDIT_STATE_TYPE_DEFAULT };

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Makes the children match the state machine. It can be called repeatedly: existing children
    // are reused, and those not in the current state are hidden, so it has to follow every change
    // of the state or of the next state.
    void ShowState () {
        const unsigned state = (unsigned)m_states.GetState();
        // -1 stands for no choice made yet; buttons marked ROW_NEEDS_NEXT are then visible but
        // disabled.
        const bool next = m_states.GetNextState() != -1;
        for (const WizardRow & row : s_rows) {
            FrameId child = Child(row.id);
            if (!(row.states & (1u << state))) {
                if (child)
                    FrameShow(child, 0);
                continue;
            }
            if (!child) {
                // A text id of 0 gives a null creation parameter, used for rows such as the bottom
                // bar and the title, which ShowState fills separately.
                child = FrameCreate(m_frameId, row.style, row.id, row.proc, row.text ? const_cast<wchar_t *>(TextEncode(row.text)) : nullptr, row.name);
                FrameSetLayer(child, row.layer);
                if (row.flags & ROW_PANEL)
                    FrameAddClass(child, UiArtPanelProc, 0);
                if (row.id == ACT_EDIT_CHILD_TYPE_TEXT) {
                    FrameSetTextStyle(child, 8);
                    FrameAddClass(child, ActEditBannerProc, ACT_EDIT_BANNER_TYPE_TEXT);
                }
            }
            FrameShow(child, 1);
            // Calling ShowState again must not pull the focus away from a field inside the child,
            // hence the ancestor test and not just a comparison with the child.
            const FrameId focus = FrameGetFocus();
            if ((row.flags & ROW_FOCUS) && focus != child && !(focus && FrameIsAncestor(child, focus)))
                FrameSetFocus(child);
            if (row.flags & ROW_NEEDS_NEXT)
                FrameEnable(child, next ? 1 : 0);
        }
        // Runs after the rows, because the title must exist before its text is set and the form
        // should find the children it arranges.
        for (const WizardState & s : s_states) {
            if (s.state != state)
                continue;
            CtlTextSetCodedText(Child(ACT_EDIT_CHILD_TITLE), TextEncode(s.title));
            FrameApplyForm(m_frameId, s.form);
        }
    }
    void OnCreate (void *) override {
        // The password-reset style of the frame takes precedence; without it the kind of the
        // logged-in account decides which explanation is shown.
        unsigned entry = ActEditEntryState(FrameTestStyles(m_frameId, ACT_EDIT_STYLE_PASSWORD_RESET) != 0, GcGetAccountKind());
        m_states.SetState(entry);
        // Back and Escape leave the wizard.
        FrameAddHotkey(m_frameId, CTL_KEY_ESCAPE, 0);
        ShowState();
    }
    // Marks where Next would lead without going there. A later choice replaces an earlier one, and
    // ShowState then enables Next.
    void Choose (int32_t child) {
        const unsigned state = (unsigned)m_states.GetState();
        const unsigned next = ActEditChoiceState(state, child);
        // ActEditChoiceState returns the state it was given when a child leads nowhere, so this
        // leaves any earlier choice in place.
        if (next == state)
            return;
        m_states.SetNextState(next);
        ShowState();
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case ACT_EDIT_CHILD_ACCOUNT_NAME:
            case ACT_EDIT_CHILD_PASSWORD:
            case ACT_EDIT_CHILD_ADDRESS:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Choose(n.childId);
                break;
            case ACT_EDIT_CHILD_NEXT: {
                if (n.notifyId != CTL_BTN_NOTIFY_CLICK)
                    break;
                const int next = m_states.GetNextState();
                if (next == -1)
                    break;
                // For a web destination the support page opens and the state does not move, so the
                // wizard is still on the same explanation when the user comes back.
                if (ActEditLeadsToWeb((unsigned)next))
                    UiOpenUrlId(URL_SUPPORT);
                else {
                    m_states.GoNext();
                    ShowState();
                }
                break;
            }
            case ACT_EDIT_CHILD_BACK:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, ACT_EDIT_NOTIFY_CLOSE, 0, nullptr);
                break;
            case ACT_EDIT_CHILD_PASSWORD_RESET:
                // The web page asks for the state.
                if (n.notifyId == ACT_EDIT_NOTIFY_GET_STATE && n.param)
                    *static_cast<uint32_t *>(n.param) = (uint32_t)m_states.GetState();
                break;
            case ACT_EDIT_CHILD_KORVEL:
                // Only link number 1 of the text leads to a page; other links are ignored.
                if (n.notifyId == ACT_EDIT_NOTIFY_LINK && n.value == 1)
                    UiOpenUrlId(URL_EDIT_KORVEL);
                break;
            default:
                break;
        }
    }
    void OnLayout (const FrameMsgLayout & l) override {
        // Until the forms place them: the title at the top, the page in
        // the middle, the choices under it and Next at the bottom right.
        const float w = l.width, h = l.height;
        // The panel is 520 wide where there is room: a width of 800 gives x 140. At 560 both
        // formulas give 520, so it does not jump, and at 500 the panel is 460 wide with x 20.
        const float panelW = w > 560 ? 520 : w - 40;
        const float x = (w - panelW) / 2;
        auto place = [&] (int32_t id, float px, float py, float pw, float ph) { UiPlaceChild(Child(id), { px, py }, { pw, ph }); };
        // The bar is 58 high, and the buttons at y 14 with a height of 30 end at 44, inside it.
        place(ACT_EDIT_CHILD_BOTTOM_BAR, 0, 0, w, 58);
        place(ACT_EDIT_CHILD_TITLE, 20, h - 50, w - 40, 30);
        place(ACT_EDIT_CHILD_PASSWORD_RESET, x, h - 380, panelW, 300);
        // The text covers h - 280 to h - 80 and the three choices follow below it in steps of 36,
        // each 30 high; a taller text box would run into them.
        place(ACT_EDIT_CHILD_TYPE_TEXT, x, h - 280, panelW, 200);
        place(ACT_EDIT_CHILD_ACCOUNT_NAME, x, h - 320, panelW, 30);
        place(ACT_EDIT_CHILD_PASSWORD, x, h - 356, panelW, 30);
        place(ACT_EDIT_CHILD_ADDRESS, x, h - 392, panelW, 30);
        place(ACT_EDIT_CHILD_KORVEL, x, h - 460, panelW, 60);
        place(ACT_EDIT_CHILD_NEXT, w - 160, 14, 140, 30);
        place(ACT_EDIT_CHILD_BACK, 20, 14, 140, 30);
        // The same rectangle as Next. Reset belongs to the password-reset state and Next to the
        // type states, so the two are not shown together.
        place(ACT_EDIT_CHILD_RESET, w - 160, 14, 140, 30);
    }
};

// The password-reset page: its title, asking the wizard for the state
// when made and when shown.
int32_t WebPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const FrameId title = FrameCreate(hdr.frameId, 0x24000, 0, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_WEB_TITLE)), L"Title");
            FrameSetTextStyle(title, 8);
            FrameAddClass(title, ActEditBannerProc, ACT_EDIT_BANNER_WEB_TITLE);
            FrameApplyForm(hdr.frameId, L"ActEditWeb");
            // Preset to 0, which is what gets stored if the parent does not answer.
            uint32_t state = 0;
            // The wizard sets its state before ShowState creates this page, so the answer is
            // already right during creation.
            FrameNotifyParent(hdr.frameId, ACT_EDIT_NOTIFY_GET_STATE, 0, &state);
            FrameSetUserData(hdr.frameId, state);
            break;
        }
        case FRAME_MSG_SHOW:
            // The page is hidden and shown again rather than rebuilt, so the state stored at
            // creation could be out of date.
            if (msg) {
                uint32_t state = 0;
                FrameNotifyParent(hdr.frameId, ACT_EDIT_NOTIFY_GET_STATE, 0, &state);
                FrameSetUserData(hdr.frameId, state);
            }
            break;
        case FRAME_MSG_LAYOUT: {
            const auto & l = *static_cast<const FrameMsgLayout *>(msg);
            // Child id 0 is the title made above, kept as a strip 30 high along the top edge.
            UiPlaceChild(FrameGetChild(hdr.frameId, 0), { 0, l.height - 30 }, { l.width, 30 });
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

// Decodes the flags given with ActEditBannerProc when it is added as a class. Bit 0 selects the
// art, bit 2 variant 1 and bit 3 variant 2. A word of 5 gives file 191400 with hue -3 and
// saturation 1, and a word of 8 gives file 191398 with hue -1.6 and saturation 0.46.
ActEditBannerArt ActEditBanner (uint32_t word) {
    struct Variant {
        float hue, saturation;
    };
    static const uint32_t s_art[2] = { 191398, 191400 };
    // The first index is the art and the second the variant. Variant 0 holds hue 0 and saturation
    // 1, the pair that ActEditBannerProc treats as no colour change.
    static const Variant s_variants[2][3] = {
        { { 0, 1 }, { -3, 1 }, { -1.6f, 0.46f } },
        { { 0, 1 }, { -3, 1 }, { -2.5f, 1 } },
    };
    const unsigned art = word & 1;
    // Bit 2 wins when both bits are set, so a word of 12 gives variant 1.
    const unsigned variant = (word & 4) ? 1 : (word & 8) ? 2
                                                         : 0;
    return { s_art[art], s_variants[art][variant].hue, s_variants[art][variant].saturation };
}

// Added as a class on top of a text frame: it puts the banner art into the frame's content and
// then passes the message on, so the frame's own content is still produced.
int32_t ActEditBannerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId != FRAME_MSG_UPDATE_CONTENT)
        return FrameDefProc(hdr, msg, result);
    const auto & update = *static_cast<const FrameMsgUpdateContent *>(msg);
    // The banner stops 8 short of the right edge and always reaches 380 from y0, whatever the
    // frame's height. A frame rectangle 528 wide and 200 high from 0, 0 gives a banner of 520 by
    // 380.
    const MathRect banner = { update.rect.x0, update.rect.y0, update.rect.x1 - 8, update.rect.y0 + 380 };
    // Nothing is added when the layer behind bit 2 is still valid, or when the frame is 8 wide or
    // less and the banner would be empty.
    if (!(update.invalidLayers & 2) || banner.x1 <= banner.x0)
        return FrameDefProc(hdr, msg, result);
    const ActEditBannerArt art = ActEditBanner(hdr.classFlags);
    // The art's own copy takes the colour change: the file's texture is
    // shared with its other users.
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(art.fileId).chars, GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_SINGLE_LEVEL | GR_TEXTURE_SINGLE_LEVEL_DEVICE);
    // If the art cannot be loaded, the frame goes without a banner and its other content is
    // unaffected.
    if (texture) {
        // The neutral pair needs no change, so the work on the texture is skipped for variant 0.
        if (art.hue != 0 || art.saturation != 1)
            GrTextureAdjustColor(texture, 0, 1, art.hue, art.saturation, 1);
        const uint32_t texOp = 7, texFlags = 18;
        HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0x3e0, 0);
        // Each handle is closed once the next object has been built from it: the texture after the
        // material, the material after the content. Leaving one out would leak a handle on each
        // content update.
        HandleClose(texture);
        FrameAddMaterialContent(hdr.frameId, banner, material, { 1, 1 }, { 0, 0 }, 1, nullptr);
        HandleClose(material);
    }
    return FrameDefProc(hdr, msg, result);
}

// Chooses the first state of the wizard. A password reset wins whatever the account kind is, and
// kinds without a case, 0 among them, get the default explanation. A new return value also needs
// an entry in s_states.
unsigned ActEditEntryState (bool passwordReset, uint32_t accountKind) {
    if (passwordReset)
        return ACT_EDIT_STATE_PASSWORD_RESET;
    switch (accountKind) {
        case 4:
        case 13:
            return ACT_EDIT_STATE_TYPE_COIN_A;
        case 8:
            return ACT_EDIT_STATE_TYPE_KORVEL;
        case 9:
            return ACT_EDIT_STATE_TYPE_COIN_B;
        case 10:
        case 12:
            return ACT_EDIT_STATE_TITLE_ONLY;
        default:
            return ACT_EDIT_STATE_TYPE_DEFAULT;
    }
}

// Maps a choice button to the state that Next would lead to. In the ACT_EDIT_STATE_TYPE_KORVEL
// state, for example, the password gives 3 and the address 10; in the default state they give 3
// and 2. The account name gives 11 in any state.
unsigned ActEditChoiceState (unsigned state, int32_t child) {
    switch (child) {
        case ACT_EDIT_CHILD_ACCOUNT_NAME:
            return 11;
        case ACT_EDIT_CHILD_PASSWORD:
            return state == ACT_EDIT_STATE_TYPE_COIN_B ? 7 : state == ACT_EDIT_STATE_TYPE_COIN_A ? 6
                                                                                                 : 3;
        case ACT_EDIT_CHILD_ADDRESS:
            return state == ACT_EDIT_STATE_TYPE_COIN_B ? 7 : state == ACT_EDIT_STATE_TYPE_COIN_A ? 6
                : state == ACT_EDIT_STATE_TYPE_KORVEL                                            ? 10
                                                                                                 : 2;
        default:
            // An unknown child yields the current state, which Choose takes to mean that nothing
            // was chosen.
            return state;
    }
}

// Both ends count. The range covers all the numbers ActEditChoiceState returns for its choices: 2,
// 3, 6, 7, 10 and 11.
bool ActEditLeadsToWeb (unsigned next) {
    return next >= 2 && next <= 11;
}

int32_t ActEditProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Escape leaves the wizard, and goes no further.
    if (hdr.msgId == FRAME_MSG_KEY_DOWN && msg && static_cast<const FrameMsgKey *>(msg)->code == CTL_KEY_ESCAPE) {
        // Sends the same notification as the Back button, so the parent has one way of closing to
        // handle. Returning 0 keeps the key from the wizard instance and from the default
        // handling.
        FrameNotifyParent(hdr.frameId, ACT_EDIT_NOTIFY_CLOSE, 0, nullptr);
        return 0;
    }
    // All other messages go to the CWizard that belongs to the frame, which receives them through
    // its On methods.
    return UiCtlInstanceProc<CWizard>(hdr, msg, result);
}
