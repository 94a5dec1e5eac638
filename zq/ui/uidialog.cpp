// The interface's message and error dialogs.
#include "zq/ui/uidialog.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gclogin.h"
#include "zq/ui/account/act.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

namespace {

// Builds the dialogs and carries their answers back to the parent. Messages and error codes become
// one coded text in a UiDialogParam, which Create hands to UiDialogProc; that makes the message
// box, centres it and turns its button into an answer. Reply code UI_ERROR_REAUTHENTICATE goes to
// ReauthHostProc instead. Both procedures notify the parent first and destroy their own frame
// afterwards.
constexpr uint32_t UI_DIALOG_STYLE = FRAME_STYLE_FILL_PARENT | FRAME_STYLE_POPUP;
constexpr uint32_t UI_CODE_DIALOG_STYLE = FRAME_STYLE_FILL_PARENT;

// The parameter is the caller's local variable, so UiDialogProc must read it while handling the
// create message and keep no pointer to it.
FrameId Create (FrameId parent, int32_t childId, uint32_t style, const UiDialogParam & param) {
    if (!parent)
        parent = UiGetRootFrame();
    return FrameCreate(parent, style, childId, UiDialogProc, const_cast<UiDialogParam *>(&param), nullptr);
}

struct ErrorText {
    uint32_t code;
    uint32_t textId;
};
// Searched from the top, so the first row with a code wins. A code without a row gets
// UI_TEXT_ERROR_FAILED from UiErrorTextId.
const ErrorText s_errorTexts[] = {
    { GC_CONNECT_RESULT_UNREACHABLE, UI_TEXT_ERROR_UNREACHABLE },
    { GC_RESULT_BAD_CREDENTIALS, UI_TEXT_ERROR_BAD_CREDENTIALS },
    { GC_RESULT_ACCOUNT_IN_USE, UI_TEXT_ERROR_ACCOUNT_IN_USE },
    { GC_RESULT_NOT_FOUND, UI_TEXT_ERROR_NOT_FOUND },
    { GC_RESULT_NAME_TAKEN, UI_TEXT_ERROR_ADDRESS_TAKEN },
    { 247, UI_TEXT_ERROR_LOGIN_ELSEWHERE },
    { GC_RESULT_NOT_READY, UI_TEXT_ERROR_NOT_READY },
    { UI_ERROR_CODE_WORLD_DISCONNECTED, UI_TEXT_ERROR_DISCONNECTED },
    { UI_ERROR_CODE_WORLD_MAP_REFUSED, UI_TEXT_ERROR_MAP_REFUSED },
};

constexpr float REAUTH_WIDTH = 400;
constexpr float REAUTH_HEIGHT = 320;

// Hosts the re-authentication dialog (child 0) and passes its answers on
// swapped: a login is not the error's dismissal.
int32_t ReauthHostProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            FrameCreate(hdr.frameId, 0, 0, ActDlgAuthProc, nullptr, L"ActDlgAuth");
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            // Centred by halving the space left over: a host of 800 by 600 puts the 400 by 320
            // dialog at 200, 140.
            FrameSetRect(FrameGetChild(hdr.frameId, 0), { (l->width - REAUTH_WIDTH) / 2, (l->height - REAUTH_HEIGHT) / 2 }, { REAUTH_WIDTH, REAUTH_HEIGHT });
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & n = *static_cast<const FrameNotify *>(msg);
            if (n.childId == 0 && (n.notifyId == ACT_AUTH_NOTIFY_LOGGED_IN || n.notifyId == ACT_AUTH_NOTIFY_CANCELLED)) {
                const FrameId self = hdr.frameId;
                // A login goes out as 7, the value of UI_DIALOG_NOTIFY_SECOND, and a cancel as
                // UI_DIALOG_NOTIFY_OK.
                FrameNotifyParent(self, n.notifyId == ACT_AUTH_NOTIFY_LOGGED_IN ? 7 : UI_DIALOG_NOTIFY_OK, 0, nullptr);
                // The parent may have destroyed this frame while handling the notice, so the
                // handle is checked before it is used again.
                if (FrameIsValid(self))
                    FrameDestroy(self);
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

uint32_t UiErrorTextId (uint32_t errorCode) {
    for (const ErrorText & e : s_errorTexts)
        if (e.code == errorCode)
            return e.textId;
    return UI_TEXT_ERROR_FAILED;
}

const wchar_t * UiEncodeErrorText (uint32_t errorCode, const wchar_t message[]) {
    // %03u pads but never cuts: 7 gives 007 and 247 stays 247. The longest uint32_t has 10 digits,
    // so 16 characters hold the code and its terminator.
    wchar_t code[16];
    StrPrintf(code, 16, L"%03u", errorCode);
    if (!message)
        message = TextEncode(UiErrorTextId(errorCode));
    // The message goes in as a coded parameter and the digits as a literal one, because only the
    // message is itself coded text.
    return TextEncodeFormat(UI_TEXT_ERROR_CODE, TEXT_PARAM_CODED_FIRST, message, TEXT_PARAM_LITERAL_FIRST + 1, code, 0);
}

int32_t UiDialogProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const auto * param = static_cast<const UiDialogParam *>(*static_cast<void **>(msg));
            const FrameId box = FrameCreate(hdr.frameId, param->boxStyle, UI_DIALOG_CHILD_BOX, UiCtlDlgMsgProc, const_cast<wchar_t *>(param->codedText), nullptr);
            FrameAddClass(box, UiCtlDlgProc, 0);
            FrameSendMessage(box, DLG_MSG_MSG_SET_OK_TEXT, const_cast<wchar_t *>(TextEncode(param->okText)), nullptr);
            // Sent only when there is a second label; the button itself comes from boxStyle, so
            // the two fields have to agree.
            if (param->secondText)
                FrameSendMessage(box, DLG_MSG_MSG_SET_CANCEL_TEXT, const_cast<wchar_t *>(TextEncode(param->secondText)), nullptr);
            break;
        }
        case FRAME_MSG_LAYOUT: {
            // The box at the size its text and buttons take, in the middle.
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            const FrameId box = FrameGetChild(hdr.frameId, UI_DIALOG_CHILD_BOX);
            if (box) {
                MathVec2 size = {};
                FrameMeasure(&size, box, { l->width, l->height });
                // The minimum is applied first and the parent's size last, so the parent wins when
                // both cannot hold. A box measured 500 wide in a frame of 400 becomes 400 and sits
                // at x = 0.
                size = { MathMin(MathMax(size.x, DLG_MSG_MIN_WIDTH), l->width), MathMin(MathMax(size.y, DLG_MSG_MIN_HEIGHT), l->height) };
                FrameSetRect(box, { (l->width - size.x) / 2, (l->height - size.y) / 2 }, size);
            }
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & notify = *static_cast<const FrameNotify *>(msg);
            if (notify.childId != UI_DIALOG_CHILD_BOX)
                break;
            uint32_t answer = 0;
            if (notify.notifyId == DLG_MSG_NOTIFY_OK)
                answer = UI_DIALOG_NOTIFY_OK;
            else if (notify.notifyId == DLG_MSG_NOTIFY_CANCEL)
                answer = UI_DIALOG_NOTIFY_SECOND;
            if (!answer)
                break;
            // The parent hears the answer; the dialog goes with its box.
            const FrameId self = hdr.frameId;
            // Sent before the frame is destroyed, since the notice comes from it.
            FrameNotifyParent(self, answer, 0, nullptr);
            if (FrameIsValid(self))
                FrameDestroy(self);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

FrameId UiCreateMessageFrame (FrameId parent, int32_t childId, const wchar_t codedText[], uint32_t flag1, uint32_t flag2) {
    const UiDialogParam param = { codedText, DLG_MSG_STYLE_BTN_OK, UI_TEXT_OK, 0 };
    const uint32_t style = UI_DIALOG_STYLE | (flag1 ? 0x1000u : 0u) | (flag2 ? 0x2000u : 0u);
    return Create(parent, childId, style, param);
}

FrameId UiCreateCodeErrorFrame (FrameId parent, int32_t childId, uint32_t errorCode, const wchar_t name[]) {
    // A null name is replaced here, so the formatted texts below do not get a null literal.
    const wchar_t * shown = name ? name : L"";
    const wchar_t * coded;
    switch (errorCode) {
        case 25:
            coded = TextEncodeFormat(UI_TEXT_ERROR_NAME_TAKEN, TEXT_PARAM_LITERAL_FIRST, shown, 0);
            break;
        case 29:
            coded = TextEncodeFormat(UI_TEXT_ERROR_NAME_INVALID, TEXT_PARAM_LITERAL_FIRST, shown, 0);
            break;
        case 31:
            coded = TextEncodeFormat(UI_TEXT_ERROR_NAME_RESERVED, TEXT_PARAM_LITERAL_FIRST, shown, 0);
            break;
        default:
            coded = nullptr;
            break;
    }
    coded = UiEncodeErrorText(errorCode, coded);
    UiDialogParam param = { coded, DLG_MSG_STYLE_BTN_OK, UI_TEXT_OK, 0 };
    // Both fields change together: the style gives the box its Cancel button and secondText gives
    // the button its label.
    if (errorCode == UI_ERROR_CODE_TWO_BUTTONS) {
        param.boxStyle = DLG_MSG_STYLE_BTN_OK | DLG_MSG_STYLE_BTN_CANCEL;
        param.secondText = UI_TEXT_CANCEL;
    }
    LogMsg(0, "Interface: error dialog of code %u", errorCode);
    return Create(parent, childId, UI_CODE_DIALOG_STYLE, param);
}

FrameId UiCreateErrorCodeFrame (FrameId parent, int32_t childId, uint32_t errorCode) {
    return UiCreateCodeErrorFrame(parent, childId, errorCode, nullptr);
}

FrameId UiCreateErrorFrame (FrameId parent, int32_t childId, uint32_t replyKind, const void * record) {
    // Stays 0 without a record; that code has no row in the table, so the dialog shows the general
    // failure with 000.
    uint32_t code = 0;
    if (record)
        MemCopy(&code, record, 4);
    LogMsg(0, "Interface: reply %u failed with %u", replyKind, code);
    // This path does not pass through Create, so it falls back to the root frame itself.
    // ReauthHostProc reads no create parameter, so none is passed.
    if (code == UI_ERROR_REAUTHENTICATE)
        return FrameCreate(parent ? parent : UiGetRootFrame(), UI_DIALOG_STYLE, childId, ReauthHostProc, nullptr, nullptr);
    const UiDialogParam param = { UiEncodeErrorText(code), DLG_MSG_STYLE_BTN_OK, UI_TEXT_OK, 0 };
    return Create(parent, childId, UI_DIALOG_STYLE, param);
}
