// The e-mail dialogs of the login screen: the validation dialog (resend
// the mail, change the address, go on, cancel) and the address change.
#include "zq/ui/account/act.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "net/gamelib/gamelib.h"
#include "zq/net/cli/gc.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/uidialog.h"

namespace {

// Runs two login dialogs that each send a request to the server and wait for its reply. Both
// follow one path: disable the dialog, put up a wait child, subscribe to application messages,
// send the request. The reply handler then removes the wait child, ends the subscription and
// either tells the parent, enables the dialog again or shows an error. Cancelling the wait only
// asks for the transaction to be cancelled; the wait child stays until a reply comes in. Neither
// dialog closes itself: the outcome goes to the parent as a notification.
constexpr uint32_t TEXT_VALIDATION_TITLE = 334;
constexpr uint32_t TEXT_VALIDATION_CHANGE = 335;
constexpr uint32_t TEXT_VALIDATION_RESEND = 336;
constexpr uint32_t TEXT_VALIDATION_CONTINUE = 337;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_CHANGE_TITLE = 310;
constexpr uint32_t TEXT_EMAIL1 = 312;
constexpr uint32_t TEXT_EMAIL2 = 313;
constexpr uint32_t TEXT_PASSWORD = 172;
constexpr uint32_t TEXT_SUBMIT = 33;
constexpr uint32_t TEXT_BAD_ADDRESS = 1276;
constexpr uint32_t TEXT_SAME_ADDRESS = 317;
constexpr uint32_t TEXT_ADDRESSES_DIFFER = 316;
constexpr uint32_t COLOR_TEXT = 0xFFF0F0F0;
constexpr uint32_t COLOR_LINK = 0xFFFFEAB8;
constexpr uint32_t COLOR_LINK_HOVER = 0xFFFFF5DF;
constexpr float ROW = 28;

// Places the children from the top down, y counting up from the bottom edge. A row is at least ROW
// high, with half a text line below it. With height 200, text height 12 and a first child 20 high,
// that child gets 28 and sits at 172, and the next row ends at 166. An id without a child takes no
// space.
void Stack (FrameId frame, const int32_t ids[], unsigned count, float width, float height) {
    float top = height;
    for (unsigned i = 0; i < count; ++i) {
        const FrameId child = FrameGetChild(frame, ids[i]);
        if (!child)
            continue;
        MathVec2 size;
        FrameMeasure(&size, child, { width, height });
        const float h = size.y > ROW ? size.y : ROW;
        top -= h;
        FrameSetRect(child, { 0, top }, { width, h });
        top -= FrameGetTextHeight(frame) / 2;
    }
}

// The login result passed at creation is read only in OnCreate and no pointer to it is kept. While
// a resend is under way, the wait child itself is the mark of it.
class CValidation : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        const auto * login = static_cast<const ActLoginResult *>(param);
        // The title takes the account name from the record, so a login result without one cannot
        // be shown. Other values of emailStatus are a caller's error.
        ASSERT(login && login->record && (login->emailStatus == 2 || login->emailStatus == 3));
        FrameCreate(m_frameId, 0x20300, ACT_VALIDATION_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_VALIDATION_TITLE, TEXT_PARAM_LITERAL_FIRST, login->record->accountName, 0)), nullptr);
        const uint32_t texts[] = { TEXT_VALIDATION_CHANGE, TEXT_VALIDATION_RESEND, TEXT_VALIDATION_CONTINUE };
        for (unsigned i = 0; i < 3; ++i) {
            // The ids are counted up from the first text, so CHANGE, RESEND and CONTINUE must be
            // consecutive and in the order of texts[]: i = 1 has to give the resend line, which
            // OnChildNotify tells apart by id.
            const FrameId text = FrameCreate(m_frameId, 768, ACT_VALIDATION_CHILD_CHANGE + (int32_t)i, CtlTextMlProc, const_cast<wchar_t *>(TextEncode(texts[i])), nullptr);
            CtlTextMlSetTextColor(text, COLOR_TEXT);
            CtlTextMlSetAnchorColor(text, COLOR_LINK);
            CtlTextMlSetAnchorHoverColor(text, COLOR_LINK_HOVER);
        }
        FrameCreate(m_frameId, 0x222300, ACT_VALIDATION_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case ACT_VALIDATION_CHILD_CHANGE:
                if (n.notifyId == CTL_TEXTML_NOTIFY_ANCHORS || n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR)
                    FrameNotifyParent(m_frameId, ACT_VALIDATION_NOTIFY_CHANGE, 0, nullptr);
                break;
            case ACT_VALIDATION_CHILD_RESEND:
                // A wait child means that a resend is still unanswered, so a further click on the
                // link sends nothing.
                if (n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR && !Child(ACT_VALIDATION_CHILD_WAIT)) {
                    FrameEnable(m_frameId, 0);
                    FrameCreate(m_frameId, 0, ACT_VALIDATION_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
                    // Subscribed before the request goes out, so that the reply cannot come in
                    // unheard.
                    FrameSubscribe(m_frameId, FRAME_MSG_APP_MESSAGE);
                    GcResendValidationMail();
                }
                break;
            case ACT_VALIDATION_CHILD_CONTINUE:
                if (n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR)
                    FrameNotifyParent(m_frameId, ACT_VALIDATION_NOTIFY_CONTINUE, 0, nullptr);
                break;
            case ACT_VALIDATION_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, ACT_VALIDATION_NOTIFY_CANCEL, 0, nullptr);
                break;
            case ACT_VALIDATION_CHILD_ERROR:
                // A failed resend leaves the dialog disabled under its error frame; this OK is
                // what makes it usable again.
                if (n.notifyId == UI_DIALOG_NOTIFY_OK)
                    FrameEnable(m_frameId, 1);
                break;
            case ACT_VALIDATION_CHILD_WAIT:
                // The resend is transaction kind 3.
                if (n.notifyId == DLG_NET_CANCEL_NOTIFY) {
                    // Disabling the wait child keeps the cancel from being asked for twice. The
                    // dialog itself stays disabled until OnAppMessage gets the reply.
                    FrameEnable(Child(ACT_VALIDATION_CHILD_WAIT), 0);
                    GcTransCancel(GC_TRANS_RESEND_MAIL);
                }
                break;
            default:
                break;
        }
    }
    void OnAppMessage (const FrameMsgAppMessage & app) override {
        // The subscription brings in other application messages too. Those with another code, and
        // replies too short to hold the 4-byte result, are passed over and the wait goes on.
        if (app.code != GC_REPLY_RESEND_MAIL || app.bytes < 4)
            return;
        uint32_t result;
        // Copied byte by byte, so app.data needs no particular alignment.
        MemCopy(&result, app.data, 4);
        // One subscription serves one request. Ending it and removing the wait child puts the
        // dialog back in the state from which the next resend can start.
        FrameUnsubscribe(m_frameId, FRAME_MSG_APP_MESSAGE);
        if (const FrameId wait = Child(ACT_VALIDATION_CHILD_WAIT))
            FrameDestroy(wait);
        // After a success the dialog stays disabled and the next step is the parent's. A cancelled
        // resend enables it at once, and other results enable it only after the OK on the error
        // frame.
        if (result == GC_RESULT_OK)
            FrameNotifyParent(m_frameId, ACT_VALIDATION_NOTIFY_SENT, 0, nullptr);
        else if (result == GC_RESULT_CANCELLED)
            FrameEnable(m_frameId, 1);
        else {
            // The error frame is given a pointer to the result, so it is kept in a member, which
            // outlives this call, and not in the local.
            m_result = result;
            UiCreateErrorFrame(m_frameId, ACT_VALIDATION_CHILD_ERROR, GC_REPLY_RESEND_MAIL, &m_result);
        }
    }
    void OnLayout (const FrameMsgLayout & l) override {
        static const int32_t s_rows[] = { ACT_VALIDATION_CHILD_TITLE, ACT_VALIDATION_CHILD_CHANGE, ACT_VALIDATION_CHILD_RESEND, ACT_VALIDATION_CHILD_CONTINUE };
        // The rows start one ROW below the top edge. The 4 is the length of s_rows and has to
        // follow it when a row is added.
        Stack(m_frameId, s_rows, 4, l.width, l.height - ROW);
        // Centred on the bottom edge: a dialog 300 wide puts the 120 wide button from 90 to 210.
        FrameSetRect(Child(ACT_VALIDATION_CHILD_CANCEL), { l.width / 2 - 60, 0 }, { 120, ROW });
    }

private:
    uint32_t m_result = 0;
};

// A form that checks the typed addresses locally before it asks the server. Messages from those
// checks and errors from the server share one child id, so a single OK handler brings the form
// back after either.
class CChangeEmail : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    unsigned Length (int32_t id) const { return CtlEditGetTextLength(Child(id)); }

    void OnCreate (void *) override {
        wchar_t account[GC_ACCOUNT_CHARS];
        GcGetAccountName(account, GC_ACCOUNT_CHARS);
        FrameCreate(m_frameId, 0x40000, ACT_EMAIL_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_CHANGE_TITLE, TEXT_PARAM_LITERAL_FIRST, account, 0)), L"TxtTitle");
        FrameCreate(m_frameId, 0, ACT_EMAIL_CHILD_LABEL1, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_EMAIL1)), L"TxtEmail1");
        Edit(ACT_EMAIL_CHILD_EMAIL1, 0, GC_ACCOUNT_CHARS, L"EditEmail1");
        FrameCreate(m_frameId, 0, ACT_EMAIL_CHILD_LABEL2, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_EMAIL2)), L"TxtEmail2");
        Edit(ACT_EMAIL_CHILD_EMAIL2, 0, GC_ACCOUNT_CHARS, L"EditEmail2");
        FrameCreate(m_frameId, 0, ACT_EMAIL_CHILD_LABEL_PASSWORD, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_PASSWORD)), L"TxtPass");
        Edit(ACT_EMAIL_CHILD_PASSWORD, CTL_EDIT_STYLE_PASSWORD, GC_PASSWORD_CHARS, L"EditPass");
        const FrameId submit = FrameCreate(m_frameId, 0x224002, ACT_EMAIL_CHILD_SUBMIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_SUBMIT)), L"BtnSubmit");
        // The fields start out empty, so Submit starts disabled; OnChildNotify enables it once all
        // three hold text.
        FrameEnable(submit, 0);
        FrameCreate(m_frameId, 0x222000, ACT_EMAIL_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
        FrameApplyForm(m_frameId, L"ActCtlChangeEmail");
        FrameSetFocus(Child(ACT_EMAIL_CHILD_EMAIL1));
    }
    void Edit (int32_t id, uint32_t style, unsigned chars, const wchar_t name[]) {
        const FrameId edit = FrameCreate(m_frameId, style, id, UiCtlEditProc, nullptr, name);
        // chars is the size of a buffer with its terminating zero, so the field takes one
        // character less: a size of 64 would allow 63 typed ones.
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX_CHARS, reinterpret_cast<void *>((uintptr_t)(chars - 1)), nullptr);
    }
    // The form stays disabled while the message is up and is enabled again by the message's OK in
    // OnChildNotify. A null param selects the plain text without a parameter.
    void Message (uint32_t text, const wchar_t param[]) {
        FrameEnable(m_frameId, 0);
        UiCreateMessageFrame(m_frameId, ACT_EMAIL_CHILD_MESSAGE, param ? TextEncodeFormat(text, TEXT_PARAM_LITERAL_FIRST, param, 0) : TextEncode(text), 0, 1);
    }
    // The checks run in a fixed order and the first failure ends the attempt with its own message:
    // the form of the address, then whether it is the current one, then whether both fields agree.
    // Nothing is sent until all of them have passed.
    void Submit () {
        wchar_t typed[GC_ACCOUNT_CHARS], address[GC_ACCOUNT_CHARS], confirm[GC_PASSWORD_CHARS], current[GC_ACCOUNT_CHARS];
        CtlEditGetText(Child(ACT_EMAIL_CHILD_EMAIL1), GC_ACCOUNT_CHARS, typed);
        // An address is an account name: its rules, lower-cased.
        if (NameCopyFormatted(address, typed, GC_ACCOUNT_CHARS, NAME_FLAG_ACCOUNT) != NAME_OK) {
            Message(TEXT_BAD_ADDRESS, address);
            return;
        }
        GcGetAccountName(current, GC_ACCOUNT_CHARS);
        // It is the formatted address that is compared, not the typed text, so the current address
        // typed in capitals is still found to be the same.
        if (!StrCmp(address, current)) {
            Message(TEXT_SAME_ADDRESS, nullptr);
            return;
        }
        CtlEditGetText(Child(ACT_EMAIL_CHILD_EMAIL2), GC_PASSWORD_CHARS, confirm);
        if (StrCmp(typed, confirm)) {
            Message(TEXT_ADDRESSES_DIFFER, nullptr);
            return;
        }
        wchar_t password[GC_PASSWORD_CHARS];
        CtlEditGetText(Child(ACT_EMAIL_CHILD_PASSWORD), GC_PASSWORD_CHARS, password);
        FrameEnable(m_frameId, 0);
        FrameCreate(m_frameId, 0, ACT_EMAIL_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
        // As with the resend, the subscription must stand before the request is made, or a quick
        // reply could be missed.
        FrameSubscribe(m_frameId, FRAME_MSG_APP_MESSAGE);
        GcChangeEmail(address, password);
        // The local copy of the password is cleared once the request has been made. The edit field
        // keeps its own text until a message is confirmed or the dialog is destroyed.
        MemZero(password, sizeof(password));
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case ACT_EMAIL_CHILD_EMAIL1:
            case ACT_EMAIL_CHILD_EMAIL2:
            case ACT_EMAIL_CHILD_PASSWORD:
                // Worked out afresh on each change, so emptying any one field disables Submit
                // again.
                if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED)
                    FrameEnable(Child(ACT_EMAIL_CHILD_SUBMIT), Length(ACT_EMAIL_CHILD_EMAIL1) && Length(ACT_EMAIL_CHILD_EMAIL2) && Length(ACT_EMAIL_CHILD_PASSWORD));
                break;
            case ACT_EMAIL_CHILD_SUBMIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Submit();
                break;
            case ACT_EMAIL_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, ACT_EMAIL_NOTIFY_CANCELLED, 0, nullptr);
                break;
            case ACT_EMAIL_CHILD_MESSAGE:
                if (n.notifyId == UI_DIALOG_NOTIFY_OK) {
                    // After any message the password has to be typed again, while both addresses
                    // stay as they were. The focus moves to the password field last, once the form
                    // is enabled.
                    CtlEditSetText(Child(ACT_EMAIL_CHILD_PASSWORD), L"");
                    if (const FrameId message = Child(ACT_EMAIL_CHILD_MESSAGE))
                        FrameDestroy(message);
                    FrameEnable(m_frameId, 1);
                    FrameSetFocus(Child(ACT_EMAIL_CHILD_PASSWORD));
                }
                break;
            case ACT_EMAIL_CHILD_WAIT:
                if (n.notifyId == DLG_NET_CANCEL_NOTIFY) {
                    FrameEnable(Child(ACT_EMAIL_CHILD_WAIT), 0);
                    GcTransCancel(GC_TRANS_EMAIL_CHANGE);
                }
                break;
            default:
                break;
        }
    }
    void OnAppMessage (const FrameMsgAppMessage & app) override {
        // A reply counts only if it holds the whole structure, since all of it is copied next.
        if (app.code != GC_REPLY_EMAIL_CHANGE || app.bytes < sizeof(GcReplyEmailChange))
            return;
        // Kept in a member because both the parent's notification and the error frame receive a
        // pointer to it, which a local could not back after this call.
        MemCopy(&m_reply, app.data, sizeof(m_reply));
        if (const FrameId wait = Child(ACT_EMAIL_CHILD_WAIT))
            FrameDestroy(wait);
        FrameUnsubscribe(m_frameId, FRAME_MSG_APP_MESSAGE);
        // A cancelled request gives the form back with its fields untouched, the password
        // included. Any other failure shows an error in the shared message child, whose OK clears
        // the password.
        if (m_reply.result == GC_RESULT_OK)
            FrameNotifyParent(m_frameId, ACT_EMAIL_NOTIFY_CHANGED, 0, &m_reply);
        else if (m_reply.result == GC_RESULT_CANCELLED)
            FrameEnable(m_frameId, 1);
        else
            UiCreateErrorFrame(m_frameId, ACT_EMAIL_CHILD_MESSAGE, GC_REPLY_EMAIL_CHANGE, &m_reply);
    }
    // The password text is taken out of its field before the dialog goes. The child is looked up
    // first, as it may not be there any more.
    void OnDestroy () override {
        if (const FrameId password = Child(ACT_EMAIL_CHILD_PASSWORD))
            CtlEditSetText(password, L"");
    }
    void OnLayout (const FrameMsgLayout & l) override {
        static const int32_t s_rows[] = { ACT_EMAIL_CHILD_TITLE, ACT_EMAIL_CHILD_LABEL1, ACT_EMAIL_CHILD_EMAIL1, ACT_EMAIL_CHILD_LABEL2, ACT_EMAIL_CHILD_EMAIL2, ACT_EMAIL_CHILD_LABEL_PASSWORD, ACT_EMAIL_CHILD_PASSWORD };
        // The 7 must match the number of entries in s_rows: a larger count would read past the
        // array and a smaller one would leave rows unplaced.
        Stack(m_frameId, s_rows, 7, l.width, l.height - ROW);
        // The two buttons take the bottom corners: in a dialog 400 wide, Submit covers 0 to 120
        // and Cancel 280 to 400.
        FrameSetRect(Child(ACT_EMAIL_CHILD_SUBMIT), { 0, 0 }, { 120, ROW });
        FrameSetRect(Child(ACT_EMAIL_CHILD_CANCEL), { l.width - 120, 0 }, { 120, ROW });
    }

private:
    GcReplyEmailChange m_reply = {};
};

} // namespace

int32_t ActDlgValidationProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CValidation>(hdr, msg, result);
}

int32_t ActCtlChangeEmailProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CChangeEmail>(hdr, msg, result);
}
