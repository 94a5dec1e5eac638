// The login dialog: the account login control, the login button, the
// password-reset link, the login with its wait dialog and its results.
#include "zq/ui/account/act.h"

#include "base/os/win32/install/install.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/sound/snd.h"
#include "engine/text/text.h"
#include "net/diaglib/win32/diag.h"
#include "net/gamelib/gamelib.h"
#include "zq/friend/friend.h"
#include "zq/net/cli/gc.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <new>

namespace {

// Children that may not exist (yet) are left alone.
void EnableIf (FrameId frame, uint32_t enable) {
    if (frame)
        FrameEnable(frame, enable);
}

// The same slot number is declared again in actedit.cpp, where the re-authentication dialog reads
// the name that OnLoginResult stores here; the two must stay equal or that dialog would fall back
// to a different string.
constexpr unsigned PREF_STRING_SECURITY = 2;
constexpr unsigned URL_PASSWORD_RESET = 11;
constexpr uint32_t TEXT_BAD_ACCOUNT = 1276;
constexpr uint32_t TEXT_NET_DIAG = 82770;
constexpr unsigned NET_DIAG_FADE_MS = 100;
// The support help centre's row of the web-page buttons.
constexpr uintptr_t URL_ROW_SUPPORT = 13;
constexpr uint32_t LINK_COLOR = 0xFFFFEAB8;
constexpr uint32_t LINK_HOVER_COLOR = 0xFFFFF5DF;

// State of one login dialog: allocated at FRAME_MSG_CREATE, kept in the frame's parameter slot and
// freed at FRAME_MSG_DESTROY. The functions below take it by reference, so they rely on the
// procedure having found it.
struct Dialog {
    FrameId m_frame;
    // Filled by a GC_REPLY_EMAIL_STATUS message and handed on with the result of a successful
    // login; it stays 0 when no such message came first.
    uint32_t m_emailStatus = 0;
    // The dialog's own copy of an accepted login. The record given to OnLoginResult is a local of
    // the message handler, while m_result needs something that outlives that call.
    GcLoginRecord m_record = {};
    // Holds a pointer into m_record, so whoever receives it through ACT_DLG_NOTIFY_LOGGED_IN must
    // be done with it before the dialog is destroyed, when the record is wiped and freed.
    ActLoginResult m_result = {};
};

// The login page control; the messages of the account login control go
// through it to its page.
FrameId Login (const Dialog & d) {
    return FrameGetChild(d.m_frame, ACT_DLG_CHILD_LOGIN);
}

constexpr uint32_t TEXT_PAGE_LOGIN = 89218;
constexpr uint32_t TEXT_TERRITORY = 47364;
constexpr float TERRITORY_LIST_SIZE = 100;

// One choice of the territory list: its text and the territory it stands for. The list items carry
// the row's index, not the territory value, so the order of the table is part of what the login
// control is told.
struct TerritoryRow {
    uint32_t text;
    int territory;
};
// Row 0 is also the fallback of ActLoginTerritoryRow, so the entry for any territory has to stay
// first.
const TerritoryRow s_territoryRows[LOGIN_TERRITORIES] = {
    { 47369, ACT_TERRITORY_ANY },
    { 47368, ACT_TERRITORY_ROW_1 },
    { 47759, ACT_TERRITORY_ROW_2 },
};

// Chooses the drop list's row for the language and hands it to the login
// control; the list shows only where a login territory is to be chosen.
void SelectTerritory (const Dialog & d, unsigned language) {
    // The query's return value is ignored: if it leaves the variable alone, -1 matches neither
    // special territory, and the row then depends on the language alone.
    int territory = -1;
    (void)GcQueryTerritory(&territory);
    // For example, simplified Chinese gives row 1 whatever the account's territory is; another
    // language with ACT_TERRITORY_ROW_2 gives row 2, and with -1 it gives row 0.
    const unsigned row = ActLoginTerritoryRow(language, territory);
    if (const FrameId list = FrameGetChild(d.m_frame, ACT_DLG_CHILD_DRP_TERRITORY)) {
        FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void *>((uintptr_t)row), nullptr);
        // The data is read back from the list, so the login control gets the same value here as
        // when the user picks the row by hand. The login control must already exist, which is why
        // Create makes it before calling this.
        const uint32_t data = CtlDropListGetItemData(list, row);
        FrameSendMessage(Login(d), ACT_CTL_MSG_SET_TERRITORY, reinterpret_cast<void *>((uintptr_t)data), nullptr);
    }
    // Visibility follows the installation and the language, not the account's territory. The
    // selection above is made even when the list stays hidden, so the login control has a
    // territory either way.
    const bool shown = ActLoginShowsTerritories(InstallGetTerritory(), language);
    for (int32_t id : { ACT_DLG_CHILD_DRP_TERRITORY, ACT_DLG_CHILD_TXT_TERRITORY }) {
        if (const FrameId child = FrameGetChild(d.m_frame, id))
            FrameShow(child, shown ? 1 : 0);
    }
}

uint32_t CanLogIn (const Dialog & d) {
    // Starts at 0 because the pages control returns without writing a result while it has no page;
    // that case then counts as not ready.
    uint32_t can = 0;
    FrameSendMessage(Login(d), ACT_CTL_MSG_CAN_LOG_IN, nullptr, &can);
    return can;
}

// The common way back from an attempt that did not log in, called directly or when the message
// frame is closed. The account stays in its field, but the password has to be typed again. The
// frames are enabled first, so that the field asked to take the focus is usable by then.
void ReEnable (Dialog & d) {
    EnableIf(d.m_frame, 1);
    EnableIf(Login(d), 1);
    // The button takes the control's answer instead of a plain 1, so that enabling the dialog does
    // not offer a login with fields missing.
    EnableIf(FrameGetChild(d.m_frame, ACT_DLG_CHILD_BTN_LOGIN), CanLogIn(d));
    FrameSendMessage(Login(d), ACT_CTL_MSG_CLEAR_PASSWORD, nullptr, nullptr);
    FrameSendMessage(Login(d), ACT_CTL_MSG_FOCUS_FIELD, nullptr, nullptr);
}

// Starts a login with the request; the request is zeroed here.
void StartLogin (Dialog & d, ActLoginRequest & request) {
    // Disabling the dialog and its login control keeps a second attempt from being started while
    // this one runs. Each way an attempt can fail has to end in ReEnable, or the user is left with
    // a dead dialog.
    EnableIf(d.m_frame, 0);
    EnableIf(Login(d), 0);
    wchar_t formatted[GC_ACCOUNT_CHARS];
    // The formatted name serves as a check and as the text of the message; the login itself sends
    // request.account as the control filled it in.
    if (NameCopyFormatted(formatted, request.account, GC_ACCOUNT_CHARS, NAME_FLAG_ACCOUNT | NAME_FLAG_EXTENDED) != NAME_OK) {
        // This early return needs its own wipe, since the password in the request would otherwise
        // stay in the caller's stack memory.
        MemZero(&request, sizeof(request));
        const FrameId box = UiCreateMessageFrame(d.m_frame, ACT_DLG_CHILD_MESSAGE, TextEncodeFormat(TEXT_BAD_ACCOUNT, TEXT_PARAM_LITERAL_FIRST, formatted, 0), 0, 1);
        // Centres the box on x 500 with its top edge at y 500: the corner is { 250, 370 } and the
        // size { 500, 130 }. The dialog stays disabled until the box reports OK.
        FrameSetRect(box, { 500 - 250, 500 - 130 }, { 500, 130 });
        return;
    }
    // The wait frame and the subscription are in place before GcLogin is called, so a reply cannot
    // arrive before there is something to receive it. OnLoginResult takes both down again.
    FrameCreate(d.m_frame, 0, ACT_DLG_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    FrameSubscribe(d.m_frame, FRAME_MSG_APP_MESSAGE);
    FriendClear();
    GcLogin(request.account, request.password, ParamGetString(PARAM_STRING_CHARACTER), request.security);
    // The password is needed no longer than the call above, so it is cleared from memory at once;
    // callers must not use the request after this function.
    MemZero(&request, sizeof(request));
}

// Enter while a login cannot start: a message says what is missing; its
// closing re-enables the dialog.
void ShowWhyNot (Dialog & d) {
    // Enter may be pressed again while the message is open; a second frame with the same child id
    // is not made.
    if (FrameGetChild(d.m_frame, ACT_DLG_CHILD_MESSAGE))
        return;
    ActLoginRequest request;
    // The request is filled only to look at the account name, but it brings the password along,
    // hence the wipe a few lines down.
    FrameSendMessage(Login(d), ACT_CTL_MSG_FILL_REQUEST, &request, nullptr);
    // A suffix alone is no account name.
    const bool noAccount = !request.account[0] || request.account[0] == L'@';
    MemZero(&request, sizeof(request));
    EnableIf(d.m_frame, 0);
    EnableIf(Login(d), 0);
    // A missing account is reported before a missing password, so with both fields empty the user
    // is asked for the account first.
    UiCreateMessageFrame(d.m_frame, ACT_DLG_CHILD_MESSAGE, TextEncode(noAccount ? ACT_TEXT_NEED_ACCOUNT : ACT_TEXT_NEED_PASSWORD), 0, 1);
}

// Gathers the request from the login control and hands it to StartLogin, which wipes it. A
// non-null password replaces the typed one while the account and security name still come from the
// control; null keeps what was typed.
void StartFromControl (Dialog & d, const wchar_t password[]) {
    ActLoginRequest request;
    FrameSendMessage(Login(d), ACT_CTL_MSG_FILL_REQUEST, &request, nullptr);
    // The limit counts the terminator, so up to ACT_PASSWORD_CHARS characters are kept and the
    // field is not overrun by a longer string.
    if (password)
        StrCopy(request.password, password, ACT_PASSWORD_CHARS + 1);
    StartLogin(d, request);
}

// Ends the attempt begun by StartLogin. The wait frame and the subscription go first for every
// result, so the next attempt can set up its own pair. After that the result decides whether the
// dialog is given back at once, given back when a message closes, or left disabled because the
// login succeeded.
void OnLoginResult (Dialog & d, const GcLoginRecord & record) {
    if (const FrameId wait = FrameGetChild(d.m_frame, ACT_DLG_CHILD_WAIT))
        FrameDestroy(wait);
    FrameUnsubscribe(d.m_frame, FRAME_MSG_APP_MESSAGE);
    if (record.result)
        LogMsg(0, "OnAccountLogin err=%u", record.result);
    switch (record.result) {
        case GC_RESULT_OK: {
            // Without the remember flag the two strings are overwritten with empty ones, so names
            // kept by an earlier login are forgotten as well.
            const bool remember = PrefGetFlag(ACT_PREF_FLAG_REMEMBER) != 0;
            PrefSetString(PREF_STRING_ACCOUNT, remember ? record.accountName : L"");
            PrefSetString(PREF_STRING_SECURITY, remember ? record.securityName : L"");
            // The copy is made before m_result is built, since the parent reads the record through
            // that pointer during the notification.
            d.m_record = record;
            d.m_result = { &d.m_record, d.m_emailStatus };
            FrameNotifyParent(d.m_frame, ACT_DLG_NOTIFY_LOGGED_IN, 0, &d.m_result);
            break;
        }
        case GC_RESULT_CANCELLED:
            // The user asked for the cancel, so no message is shown and the dialog is usable again
            // at once.
            ReEnable(d);
            break;
        case GC_RESULT_ACCOUNT_IN_USE:
            // The session is ended before the error is shown, so the retry that follows the
            // message starts from a logged-out state.
            GcLogout();
            UiCreateErrorFrame(d.m_frame, ACT_DLG_CHILD_MESSAGE, GC_REPLY_LOGIN, &record);
            break;
        case GC_RESULT_LOGIN_ELSEWHERE: {
            // The error frame is chosen by the result code in the record, so a copy with the code
            // replaced brings up a different message while the caller's record stays unchanged.
            // This frame has its own child id, whose notifications the procedure does not handle;
            // that is why ReEnable is called here and not on closing.
            GcLoginRecord shown = record;
            shown.result = ACT_LOGIN_ELSEWHERE_SHOWN;
            UiCreateErrorFrame(d.m_frame, ACT_DLG_CHILD_ERROR, GC_REPLY_LOGIN, &shown);
            ReEnable(d);
            break;
        }
        default:
            // Unlike the case above, the dialog stays disabled under this message; its OK
            // notification, sent with ACT_DLG_CHILD_MESSAGE, leads to ReEnable.
            UiCreateErrorFrame(d.m_frame, ACT_DLG_CHILD_MESSAGE, GC_REPLY_LOGIN, &record);
            break;
    }
}

// The network diagnostics, with their log in the user-data folder.
void RunNetDiag () {
    SndStopAll(NET_DIAG_FADE_MS);
    wchar_t path[OS_PATH_CHARS];
    InstallGetUserDataPath(path, OS_PATH_CHARS);
    // The 1 reserves room for a backslash and the strict comparison leaves room for the
    // terminator. With a 20-character folder and an 11-character log name, 32 has to be below
    // OS_PATH_CHARS. An empty folder is rejected first, which also keeps the index of the last
    // character below from going under 0.
    if (path[0] && StrLen(path) + 1 + StrLen(DiagGetLogFileName()) < OS_PATH_CHARS) {
        if (!PathIsSlash(path[StrLen(path) - 1]))
            StrCat(path, L"\\", OS_PATH_CHARS);
        StrCat(path, DiagGetLogFileName(), OS_PATH_CHARS);
    } else {
        LogMsg(1, "Login: no user-data folder for the network diagnostics' log");
        // With no folder, or one too long, the log gets a bare file name, so the diagnostics still
        // run.
        StrCopy(path, DiagGetLogFileName(), OS_PATH_CHARS);
    }
    DiagRunDialog(path);
}

void Layout (const Dialog & d, float width, float height) {
    // Keeps margins of 20 on both sides and never goes below a width of 20: a dialog 400 wide
    // gives 360, one of 60 or less gives 20.
    const float w = width > 60 ? width - 40 : 20;
    // Coordinates grow upwards, so positions are taken from the top edge. The control covers
    // height - 220 to height - 20, and the button starts 10 below it.
    UiPlaceChild(Login(d), { 20, height - 220 }, { w, 200 });
    UiPlaceChild(FrameGetChild(d.m_frame, ACT_DLG_CHILD_BTN_LOGIN), { 20, height - 260 }, { w, 30 });
    UiPlaceChild(FrameGetChild(d.m_frame, ACT_DLG_CHILD_BTN_FORGOT), { 20, height - 290 }, { w, 20 });
    UiPlaceChild(FrameGetChild(d.m_frame, ACT_DLG_CHILD_BTN_NET_DIAG), { 20, height - 314 }, { w, 20 });
    UiPlaceChild(FrameGetChild(d.m_frame, ACT_DLG_CHILD_URL_SUPPORT), { 20, height - 338 }, { w, 20 });
    // The territory row under the links, the label at its left.
    UiPlaceChild(FrameGetChild(d.m_frame, ACT_DLG_CHILD_TXT_TERRITORY), { 20, height - 366 }, { w * 0.4f, 22 });
    // Label and list split the row 40 to 60. With w at 360 the label is 144 wide, and the list
    // starts at x 164 and is 216 wide.
    UiPlaceChild(FrameGetChild(d.m_frame, ACT_DLG_CHILD_DRP_TERRITORY), { 20 + w * 0.4f, height - 366 }, { w * 0.6f, 22 });
}

// Builds the children in an order later steps need: the login control before the button that asks
// it for its state, and the territory list with its items before SelectTerritory chooses among
// them.
void Create (Dialog & d) {
    const FrameId f = d.m_frame;
    const bool remember = PrefGetFlag(ACT_PREF_FLAG_REMEMBER) != 0;
    const wchar_t * account = remember ? PrefGetString(PREF_STRING_ACCOUNT) : L"";
    const wchar_t * security = remember ? PrefGetString(PREF_STRING_SECURITY) : L"";
    // Start parameters win over remembered names, each on its own: with only the e-mail parameter
    // given, the security name still comes from the preferences, if remembering is on.
    if (ParamGetString(PARAM_STRING_EMAIL)[0])
        account = ParamGetString(PARAM_STRING_EMAIL);
    if (ParamGetString(PARAM_STRING_CHARACTER)[0])
        security = ParamGetString(PARAM_STRING_CHARACTER);
    // A local, passed by address through the pages control to the login page. The page has to take
    // what it needs while it is being created, because the struct is gone once Create returns.
    const ActLoginInitial initial = { account, security };
    const FrameId login = FrameCreate(f, 0, ACT_DLG_CHILD_LOGIN, ActLoginPagesProc, const_cast<ActLoginInitial *>(&initial), L"Login");
    FrameSetLayer(login, -1);
    const FrameId button = FrameCreate(f, CTL_BTN_STYLE_ENTER | CTL_BTN_STYLE_DEFAULT | CTL_BTN_STYLE_PUSHLIKE, ACT_DLG_CHILD_BTN_LOGIN, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(173)), L"BtnLogin");
    // Prefilled names alone may not be enough for a login, so the button starts with the control's
    // own answer; later ACT_CTL_NOTIFY_CHANGED messages keep it up to date.
    EnableIf(button, CanLogIn(d));
    const FrameId label = FrameCreate(f, 0, ACT_DLG_CHILD_TXT_TERRITORY, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_TERRITORY)), L"TxtTerritory");
    FrameSetLayer(label, 1);
    const FrameId list = FrameCreate(f, 0, ACT_DLG_CHILD_DRP_TERRITORY, UiCtlDropListProc, nullptr, L"DrpTerritory");
    FrameSetLayer(list, 1);
    CtlDropListSetListSize(list, TERRITORY_LIST_SIZE);
    for (unsigned row = 0; row < LOGIN_TERRITORIES; ++row)
        CtlDropListAddCodedItem(list, TextEncode(s_territoryRows[row].text), row);
    SelectTerritory(d, TextGetLanguage());
    const FrameId forgot = FrameCreate(f, 0, ACT_DLG_CHILD_BTN_FORGOT, CtlTextBtnProc, const_cast<wchar_t *>(TextEncode(177)), L"BtnForgot");
    FrameAddClass(forgot, UiBulletArtProc, 0);
    const FrameId diag = FrameCreate(f, 0, ACT_DLG_CHILD_BTN_NET_DIAG, CtlTextBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_NET_DIAG)), L"BtnNetDiag");
    FrameAddClass(diag, UiBulletArtProc, 0);
    const FrameId support = FrameCreate(f, 0, ACT_DLG_CHILD_URL_SUPPORT, UiCtlUrlProc, reinterpret_cast<void *>((uintptr_t)URL_ROW_SUPPORT), L"UrlSupport");
    FrameAddClass(support, UiBulletArtProc, 0);
    for (const FrameId link : { forgot, diag, support }) {
        FrameSendMessage(link, CTL_TEXTBTN_MSG_SET_COLOR, reinterpret_cast<void *>((uintptr_t)LINK_COLOR), nullptr);
        FrameSendMessage(link, CTL_TEXTBTN_MSG_SET_HOVER_COLOR, reinterpret_cast<void *>((uintptr_t)LINK_HOVER_COLOR), nullptr);
    }
    d.m_emailStatus = 0;
    FrameApplyForm(f, L"ActDlgLogin");
    // A language change can move the territory row and show or hide the list; the handler runs
    // SelectTerritory again with the new language.
    FrameSubscribe(f, FRAME_MSG_LANGUAGE);
}

// The login page control.
FrameId Pages (FrameId frame) {
    return FrameGetChild(frame, ACT_PAGES_CHILD_PAGES);
}

} // namespace

// Picks the list row in two steps: first the territory, with simplified Chinese taking precedence
// over the account's own, then the table row holding it. An unknown account territory counts as
// ACT_TERRITORY_ANY.
unsigned ActLoginTerritoryRow (unsigned language, int accountTerritory) {
    int territory = ACT_TERRITORY_ANY;
    if (language == ACT_LANGUAGE_CHINESE_SIMPLIFIED)
        territory = ACT_TERRITORY_ROW_1;
    else if (accountTerritory == ACT_TERRITORY_ROW_1 || accountTerritory == ACT_TERRITORY_ROW_2)
        territory = accountTerritory;
    for (unsigned row = 0; row < LOGIN_TERRITORIES; ++row) {
        if (s_territoryRows[row].territory == territory)
            return row;
    }
    return 0;
}

// One of the two special installation territories is enough, and so is the language alone; an
// installation elsewhere shows the list as soon as the language becomes simplified Chinese.
bool ActLoginShowsTerritories (int installTerritory, unsigned language) {
    return installTerritory == ACT_TERRITORY_ROW_1 || installTerritory == ACT_TERRITORY_ROW_2 || language == ACT_LANGUAGE_CHINESE_SIMPLIFIED;
}

// Asks the page control in two steps, first for the code of the current page and then for the
// frame under that code. Returns 0 for a null frame, a missing page control or no current page, so
// callers test the result before sending to it.
FrameId ActLoginPagesGetPage (FrameId pages) {
    const FrameId control = pages ? Pages(pages) : 0;
    if (!control)
        return 0;
    // Preset to a negative value, so an unanswered query reads as no page and not as page 0.
    int32_t code = -1;
    FrameSendMessage(control, CTL_PAGE_MSG_GET_CODE, nullptr, &code);
    if (code < 0)
        return 0;
    FrameId page = 0;
    FrameSendMessage(control, CTL_PAGE_MSG_GET_PAGE, reinterpret_cast<void *>((intptr_t)code), &page);
    return page;
}

FrameId ActDlgLoginGetControl (FrameId dialog) {
    return ActLoginPagesGetPage(FrameGetChild(dialog, ACT_DLG_CHILD_LOGIN));
}

// A thin layer between the dialog and the login page. Account messages go down to the current
// page, and the page's notifications come up as if this frame had sent them, so the dialog can
// treat the whole as one login control.
int32_t ActLoginPagesProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId f = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const FrameId pages = FrameCreate(f, ACT_PAGES_STYLE, ACT_PAGES_CHILD_PAGES, UiCtlPageProc, nullptr, nullptr);
            // For a create message, msg points to the creation parameter; passing it on gives the
            // page the ActLoginInitial that the dialog supplied.
            const CtlPageItem item = { TextEncode(TEXT_PAGE_LOGIN), FrameTestStyles(f, ACT_PAGES_PAGE_STYLES), ACT_PAGES_PAGE_LOGIN, ActCtlLoginProc, *static_cast<void * const *>(msg) };
            FrameSendMessage(pages, CTL_PAGE_MSG_ADD, const_cast<CtlPageItem *>(&item), nullptr);
            break;
        }
        case FRAME_MSG_LAYOUT:
            if (const FrameId pages = Pages(f)) {
                const auto & layout = *static_cast<const FrameMsgLayout *>(msg);
                FrameSetRect(pages, { 0, 0 }, { layout.width, layout.height });
            }
            break;
        case FRAME_MSG_ENABLE: {
            // The page's fields follow the control.
            const uint32_t enabled = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            if (const FrameId pages = Pages(f))
                FrameEnable(pages, enabled);
            if (const FrameId page = ActLoginPagesGetPage(f))
                FrameEnable(page, enabled);
            break;
        }
        case FRAME_MSG_MEASURE:
            if (const FrameId pages = Pages(f)) {
                // The page control's own measurement becomes this frame's answer, so the default
                // handling is skipped.
                FrameSendMessage(pages, FRAME_MSG_MEASURE, msg, result);
                return 0;
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (n.childId != ACT_PAGES_CHILD_PAGES)
                break;
            // Another page was selected: the password typed there is dropped, and the dialog is
            // told whether a login can start from this page. Without a page, can stays 0 and the
            // login button is disabled.
            if (n.notifyId == CTL_PAGE_NOTIFY_SELECT) {
                const FrameId page = ActLoginPagesGetPage(f);
                uint32_t can = 0;
                if (page) {
                    FrameSendMessage(page, ACT_CTL_MSG_CLEAR_PASSWORD, nullptr, nullptr);
                    FrameSendMessage(page, ACT_CTL_MSG_CAN_LOG_IN, nullptr, &can);
                }
                FrameNotifyParent(f, ACT_CTL_NOTIFY_CHANGED, can, nullptr);
            } else if (n.notifyId == CTL_PAGE_NOTIFY_PAGE && n.value) {
                // The page control wraps a notification of its page, carrying a pointer in the
                // value. It is unwrapped here, and only ids from FRAME_NOTIFY_EX up are passed on,
                // which keeps the basic frame notifications from reaching the dialog.
                const auto & page = *reinterpret_cast<const CtlPageNotify *>((uintptr_t)n.value);
                if (page.notifyId >= FRAME_NOTIFY_EX)
                    FrameNotifyParent(f, page.notifyId, page.value, nullptr);
            }
            return 0;
        }
        default:
            // The test depends on the account messages being numbered in one run; a message added
            // outside these two ends would not reach the page.
            if (hdr.msgId >= ACT_CTL_MSG_FILL_REQUEST && hdr.msgId <= ACT_CTL_MSG_SET_TERRITORY) {
                if (const FrameId page = ActLoginPagesGetPage(f))
                    return FrameSendMessage(page, hdr.msgId, msg, result);
                return 0;
            }
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t ActDlgLoginProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Dialog * d = hdr.param ? static_cast<Dialog *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
            break;
        case FRAME_MSG_CREATE:
            // The slot is set before Create runs, so notifications that children send while they
            // are being made already find the dialog's state.
            d = new (MemAlloc(sizeof(Dialog), 0, __FILE__, __LINE__)) Dialog{ hdr.frameId };
            *hdr.param = d;
            Create(*d);
            break;
        case FRAME_MSG_DESTROY:
            if (d) {
                // The record of the login is wiped before its memory is returned to the heap.
                // Clearing the slot afterwards makes later messages see a null state.
                MemZero(&d->m_record, sizeof(d->m_record));
                d->~Dialog();
                MemFree(d);
                *hdr.param = nullptr;
            }
            break;
        case FRAME_MSG_LAYOUT:
            if (d)
                Layout(*d, static_cast<const FrameMsgLayout *>(msg)->width, static_cast<const FrameMsgLayout *>(msg)->height);
            break;
        case FRAME_MSG_SHOW:
        case FRAME_MSG_FOCUS:
            // While the wait frame is up a login is running, so a change of focus or visibility
            // must not touch the password or bring the login button back.
            if (!d || FrameGetChild(hdr.frameId, ACT_DLG_CHILD_WAIT))
                break;
            if (msg) {
                FrameSendMessage(Login(*d), ACT_CTL_MSG_FOCUS_FIELD, nullptr, nullptr);
                EnableIf(FrameGetChild(hdr.frameId, ACT_DLG_CHILD_BTN_LOGIN), CanLogIn(*d));
                // A focus message ends here, since the focus was just given to a field; a show
                // message still goes on to the default handling.
                if (hdr.msgId == FRAME_MSG_FOCUS)
                    return 0;
            } else {
                // A password never outlives the dialog being hidden or
                // losing the focus.
                FrameSendMessage(Login(*d), ACT_CTL_MSG_CLEAR_PASSWORD, nullptr, nullptr);
            }
            break;
        case FRAME_MSG_LANGUAGE:
            if (d && msg)
                SelectTerritory(*d, static_cast<const FrameMsgLanguage *>(msg)->language);
            break;
        case FRAME_MSG_APP_MESSAGE: {
            const auto * app = static_cast<const FrameMsgAppMessage *>(msg);
            if (!d || !app)
                break;
            // The size is checked before the copy, so a message too short for a whole record is
            // ignored and the wait frame stays up.
            if (app->code == GC_REPLY_LOGIN && app->bytes >= sizeof(GcLoginRecord)) {
                GcLoginRecord record;
                MemCopy(&record, app->data, sizeof(record));
                // The reply ends the attempt; an e-mail status has to be stored before this point
                // to be part of the result handed to the parent.
                OnLoginResult(*d, record);
            } else if (app->code == GC_REPLY_EMAIL_STATUS && app->bytes >= 4)
                MemCopy(&d->m_emailStatus, app->data, 4);
            else if (app->code == GC_REPLY_SECOND_STEP && app->bytes >= 4) {
                uint32_t word;
                MemCopy(&word, app->data, 4);
                FrameNotifyParent(hdr.frameId, ACT_DLG_NOTIFY_SECOND_STEP, word, nullptr);
            } else if (app->code == GC_REPLY_CHOOSE_ACCOUNT)
                FrameNotifyParent(hdr.frameId, ACT_DLG_NOTIFY_CHOOSE_ACCOUNT, 0, nullptr);
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (!d)
                break;
            switch (n.childId) {
                case ACT_DLG_CHILD_LOGIN:
                    // The value is the control's verdict on whether a login can start. Enter does
                    // not pass through the button, so the branches below ask the control
                    // themselves.
                    if (n.notifyId == ACT_CTL_NOTIFY_CHANGED)
                        EnableIf(FrameGetChild(hdr.frameId, ACT_DLG_CHILD_BTN_LOGIN), n.value != 0);
                    else if (n.notifyId == CTL_EDIT_NOTIFY_ENTER && CanLogIn(*d))
                        StartFromControl(*d, nullptr);
                    else if (n.notifyId == CTL_EDIT_NOTIFY_ENTER)
                        ShowWhyNot(*d);
                    return 0;
                case ACT_DLG_CHILD_BTN_LOGIN:
                    if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                        StartFromControl(*d, nullptr);
                    return 0;
                case ACT_DLG_CHILD_DRP_TERRITORY:
                    if (n.notifyId == CTL_DROPLIST_NOTIFY_CHANGED) {
                        const FrameId list = FrameGetChild(hdr.frameId, ACT_DLG_CHILD_DRP_TERRITORY);
                        const uint32_t data = CtlDropListGetItemData(list, CtlDropListGetSelection(list));
                        // Guards against data that names no row, for instance when nothing is
                        // selected.
                        if (data < LOGIN_TERRITORIES)
                            FrameSendMessage(Login(*d), ACT_CTL_MSG_SET_TERRITORY, reinterpret_cast<void *>((uintptr_t)data), nullptr);
                    }
                    return 0;
                case ACT_DLG_CHILD_BTN_FORGOT:
                    if (n.notifyId == 6)
                        UiOpenUrlId(URL_PASSWORD_RESET);
                    return 0;
                case ACT_DLG_CHILD_BTN_NET_DIAG:
                    if (n.notifyId == 6)
                        RunNetDiag();
                    return 0;
                case ACT_DLG_CHILD_WAIT:
                    if (n.notifyId == DLG_NET_CANCEL_NOTIFY) {
                        // Cancelling is a request: the wait frame is only disabled, which prevents
                        // a second cancel, and stays until the login result arrives and
                        // OnLoginResult removes it.
                        GcTransCancel(GC_TRANS_LOGIN);
                        if (const FrameId wait = FrameGetChild(hdr.frameId, ACT_DLG_CHILD_WAIT))
                            EnableIf(wait, 0);
                    }
                    return 0;
                case ACT_DLG_CHILD_MESSAGE:
                    if (n.notifyId == UI_DIALOG_NOTIFY_OK) {
                        // The message frame destroys itself after telling.
                        ReEnable(*d);
                    }
                    return 0;
                default:
                    break;
            }
            break;
        }
        case ACT_DLG_MSG_LOG_IN:
            // Lets the owner start a login from outside: a null msg uses the typed password,
            // otherwise msg is the password to use in its place.
            StartFromControl(*d, static_cast<const wchar_t *>(msg));
            return 0;
        case ACT_DLG_MSG_CLEAR:
            FrameSendMessage(Login(*d), ACT_CTL_MSG_CLEAR, nullptr, nullptr);
            return 0;
        case ACT_DLG_MSG_CLEAR_PASSWORD:
            FrameSendMessage(Login(*d), ACT_CTL_MSG_CLEAR_PASSWORD, nullptr, nullptr);
            return 0;
        case ACT_DLG_MSG_FILL_REQUEST:
            FrameSendMessage(Login(*d), ACT_CTL_MSG_FILL_REQUEST, msg, nullptr);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
