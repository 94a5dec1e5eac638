// The re-authentication dialog: the logged-in account's password asked
// again, and the login with the same account and security name.
#include "zq/ui/account/act.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/net/cli/gc.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/uidialog.h"

#include <new>

namespace {

constexpr uint32_t TEXT_TITLE = 343;
constexpr uint32_t TEXT_LOGIN = 344;
constexpr uint32_t TEXT_CANCEL = 345;
constexpr unsigned PREF_STRING_SECURITY = 2;

struct Auth {
    FrameId m_frame;
    GcLoginRecord m_shown = {};
};

void EnableIf (FrameId frame, uint32_t enable) {
    if (frame)
        FrameEnable(frame, enable);
}

void Create (Auth & a) {
    const FrameId f = a.m_frame;
    const FrameId title = FrameCreate(f, 0, ACT_AUTH_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_TITLE)), L"TxtTitle");
    FrameSetTextStyle(title, 1);
    wchar_t account[GC_ACCOUNT_CHARS] = {};
    GcGetAccountName(account, GC_ACCOUNT_CHARS);
    wchar_t security[GC_CHARACTER_CHARS] = {};
    StrCopy(security, PrefGetString(PREF_STRING_SECURITY), GC_CHARACTER_CHARS);
    const ActLoginInitial initial = { account, security };
    FrameCreate(f, ACT_CTL_STYLE_ACCOUNT_READ_ONLY | ACT_CTL_STYLE_NO_REMEMBER, ACT_AUTH_CHILD_LOGIN, ActCtlLoginProc, const_cast<ActLoginInitial *>(&initial), L"CtlLogin");
    const FrameId login = FrameCreate(f, 0x224002, ACT_AUTH_CHILD_BTN_LOGIN, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_LOGIN)), L"BtnLogin");
    FrameEnable(login, 0);
    FrameCreate(f, 0x222000, ACT_AUTH_CHILD_BTN_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
    FrameApplyForm(f, L"ActDlgAuth");
    FrameSendMessage(FrameGetChild(f, ACT_AUTH_CHILD_LOGIN), ACT_CTL_MSG_FOCUS_FIELD, nullptr, nullptr);
}

void StartLogin (Auth & a) {
    ActLoginRequest request;
    FrameSendMessage(FrameGetChild(a.m_frame, ACT_AUTH_CHILD_LOGIN), ACT_CTL_MSG_FILL_REQUEST, &request, nullptr);
    FrameCreate(a.m_frame, 0, ACT_AUTH_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
    FrameSubscribe(a.m_frame, FRAME_MSG_APP_MESSAGE);
    FrameEnable(a.m_frame, 0);
    GcLogin(request.account, request.password, nullptr, request.security);
    MemZero(&request, sizeof(request));
}

void OnLoginResult (Auth & a, const GcLoginRecord & record) {
    if (const FrameId wait = FrameGetChild(a.m_frame, ACT_AUTH_CHILD_WAIT))
        FrameDestroy(wait);
    FrameUnsubscribe(a.m_frame, FRAME_MSG_APP_MESSAGE);
    switch (record.result) {
        case GC_RESULT_OK:
            FrameNotifyParent(a.m_frame, ACT_AUTH_NOTIFY_LOGGED_IN, 0, nullptr);
            break;
        case GC_RESULT_CANCELLED:
            FrameEnable(a.m_frame, 1);
            break;
        case GC_RESULT_ACCOUNT_IN_USE:
            GcLogout();
            UiCreateErrorFrame(a.m_frame, ACT_AUTH_CHILD_ERROR_OTHER, GC_REPLY_LOGIN, &record);
            break;
        case ACT_AUTH_RESULT_FIELD:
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
    const float w = width > 40 ? width - 40 : 0;
    FrameSetRect(FrameGetChild(a.m_frame, ACT_AUTH_CHILD_TITLE), { 20, height - 36 }, { w, 24 });
    FrameSetRect(FrameGetChild(a.m_frame, ACT_AUTH_CHILD_LOGIN), { 20, height > 240 ? height - 240 : 0 }, { w, 200 });
    FrameSetRect(FrameGetChild(a.m_frame, ACT_AUTH_CHILD_BTN_LOGIN), { width / 2 - 124, 12 }, { 120, 28 });
    FrameSetRect(FrameGetChild(a.m_frame, ACT_AUTH_CHILD_BTN_CANCEL), { width / 2 + 4, 12 }, { 120, 28 });
}

} // namespace

int32_t ActDlgAuthProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    Auth * a = hdr.param ? static_cast<Auth *>(*hdr.param) : nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
            break;
        case FRAME_MSG_CREATE:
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
            if (a && app && app->code == GC_REPLY_LOGIN && app->bytes >= sizeof(GcLoginRecord)) {
                GcLoginRecord record;
                MemCopy(&record, app->data, sizeof(record));
                OnLoginResult(*a, record);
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
                        EnableIf(FrameGetChild(hdr.frameId, ACT_AUTH_CHILD_WAIT), 0);
                    }
                    return 0;
                case ACT_AUTH_CHILD_ERROR_FIELD:
                case ACT_AUTH_CHILD_ERROR_ACCOUNT:
                case ACT_AUTH_CHILD_ERROR_OTHER:
                    if (n.notifyId == UI_DIALOG_NOTIFY_OK) {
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
