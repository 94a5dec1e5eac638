// The forced rename dialog: a character the server marks (status 107)
// takes a new name before it may be played.
#include "zq/ui/char/uichrenamebase.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/net/cli/gc.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/dialog/uidlg.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

namespace {

// Runs the rename a marked character must go through, and holds the request and reply handling
// that the paid dialog shares. Accept reads the new name, disables the dialog, puts up a wait
// child and sends the request. OnReply takes the answer only while that child exists and only for
// this dialog's character. Success hands both names to the parent and closes the dialog; a refusal
// or a cancelled wait leaves it enabled for another try.
constexpr uint32_t TEXT_CANCEL = 444;
constexpr uint32_t TEXT_ACCEPT = 445;
constexpr uint32_t TEXT_PROMPT = 446;
constexpr float BUTTON_WIDTH = 100;
constexpr float ROW = 28;

class UiCharRename : public CUiChRenameBase {
public:
    // Qualified because this overload hides the base's two-argument one.
    void Entered (wchar_t name[GC_CHARACTER_CHARS]) const { CUiChRenameBase::Entered(UICH_RENAME_CHILD_NAME, name); }
    // Recomputes both buttons from the entry's current contents. Accept needs an enabled dialog,
    // an acceptable name and one that differs from the old name; Cancel needs only the enabled
    // dialog.
    void Update () {
        const bool enabled = FrameIsEnabled(m_frameId);
        uint32_t acceptable = 0;
        FrameSendMessage(Child(UICH_RENAME_CHILD_NAME), UI_NAME_MSG_IS_ACCEPTABLE, &acceptable, nullptr);
        wchar_t name[GC_CHARACTER_CHARS];
        Entered(name);
        FrameEnable(Child(UICH_RENAME_CHILD_ACCEPT), enabled && acceptable && StrCmp(name, m_oldCharacterName));
        FrameEnable(Child(UICH_RENAME_CHILD_CANCEL), enabled);
    }
    // Copies the current name from param, or an empty one for null, then makes the children before
    // Update reads them.
    void OnCreate (void * param) override {
        StrCopy(m_oldCharacterName, param ? static_cast<const wchar_t *>(param) : L"", GC_CHARACTER_CHARS);
        FrameCreate(m_frameId, 0x222300, UICH_RENAME_CHILD_CANCEL, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CANCEL)), nullptr);
        FrameCreate(m_frameId, 0x224300, UICH_RENAME_CHILD_ACCEPT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_ACCEPT)), nullptr);
        const FrameId entry = FrameCreate(m_frameId, 0x300, UICH_RENAME_CHILD_NAME, UiNameCreatorProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x300, UICH_RENAME_CHILD_TEXT, CtlTextProc, const_cast<wchar_t *>(TextEncodeFormat(TEXT_PROMPT, TEXT_PARAM_LITERAL_FIRST, m_oldCharacterName, 0)), nullptr);
        FrameSubscribe(m_frameId, FRAME_MSG_APP_MESSAGE);
        // The entry is a composite, so the focus goes to the edit box inside it.
        FrameSetFocus(FrameGetChild(entry, UI_NAME_CHILD_EDIT));
        Update();
    }
    void OnEnable (bool enabled) override {
        FrameEnable(Child(UICH_RENAME_CHILD_NAME), enabled);
        Update();
    }
    void OnChildNotify (const FrameNotify & n) override {
        // The focused box reports a last change as the dialog goes, after
        // the controls it updates have gone.
        if (FrameIsDestroying(m_frameId))
            return;
        switch (n.childId) {
            case UICH_RENAME_CHILD_NAME:
                if (n.notifyId == UI_NAME_NOTIFY_CHANGED)
                    Update();
                break;
            case UICH_RENAME_CHILD_ACCEPT:
                // A click while a wait child exists is ignored, so one request is pending at a
                // time.
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK && !Child(UICH_RENAME_CHILD_WAIT)) {
                    wchar_t name[GC_CHARACTER_CHARS];
                    Entered(name);
                    FrameEnable(m_frameId, 0);
                    // Made before the request is sent, since OnReply drops a reply that finds no
                    // wait child.
                    FrameCreate(m_frameId, 0, UICH_RENAME_CHILD_WAIT, DlgNetCancelProc, nullptr, nullptr);
                    GcCharacterRename(m_oldCharacterName, name);
                }
                break;
            case UICH_RENAME_CHILD_CANCEL:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Cancel();
                break;
            case UICH_RENAME_CHILD_WAIT:
                if (n.notifyId == DLG_NET_CANCEL_NOTIFY)
                    GcTransCancel(GC_TRANS_RENAME);
                break;
            default:
                break;
        }
    }
    // No onDone here: a forced rename does not count against the renames bought.
    void OnAppMessage (const FrameMsgAppMessage & app) override { OnReply(app, GC_REPLY_RENAME, nullptr); }
    // The old name's text and the name entry a line apart from the top; the
    // buttons side by side at the bottom right, Cancel last.
    void OnLayout (const FrameMsgLayout & l) override {
        MathRect r = { 0, 0, l.width, l.height };
        FrameMarginsParams fit = {};
        FrameMarginsPlace(Child(UICH_RENAME_CHILD_TEXT), FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_HEIGHT, &r, &fit);
        FrameMarginsConsume(FrameGetTextHeight(m_frameId), FRAME_MARGINS_TOP, &r);
        // The name entry measures nothing itself: it fills the width, a
        // row high.
        FrameMarginsParams entry = { 8, 0, ROW, 0, 0, 0, 0 };
        FrameMarginsPlace(Child(UICH_RENAME_CHILD_NAME), FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &r, &entry);
        // Placed from the right edge inwards, so the first of the two ends up outermost.
        for (int32_t id : { UICH_RENAME_CHILD_CANCEL, UICH_RENAME_CHILD_ACCEPT }) {
            FrameMarginsParams button = { 1, BUTTON_WIDTH, 0, 0, 0, 0, 0 };
            FrameMarginsPlace(Child(id), FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_WIDTH, &r, &button);
        }
    }
};

} // namespace

// The entry writes through the pointer in get. The buffer is emptied first, so the caller reads an
// empty name if the entry writes nothing.
void CUiChRenameBase::Entered(int32_t entryChild, wchar_t name[GC_CHARACTER_CHARS]) const {
    UiNameGet get = { GC_CHARACTER_CHARS, name };
    name[0] = 0;
    FrameSendMessage(Child(entryChild), UI_NAME_MSG_GET, &get, nullptr);
}

// The parent may destroy the dialog while handling the notification, and this object with it. The
// frame id is therefore kept in a local, and the members are not touched afterwards.
void CUiChRenameBase::Cancel() {
    const FrameId f = m_frameId;
    FrameNotifyParent(f, UICH_RENAME_NOTIFY_CANCELLED, 0, nullptr);
    if (FrameIsValid(f))
        FrameDestroy(f);
}

// Kind picks the reply each dialog waits for, and the size is checked before the data is copied. A
// reply for another character leaves this dialog's wait in place.
void CUiChRenameBase::OnReply(const FrameMsgAppMessage & app, uint32_t kind, void (*onDone)()) {
    if (app.code != kind || app.bytes < sizeof(GcReplyRename) || !Child(UICH_RENAME_CHILD_WAIT))
        return;
    MemCopy(&m_reply, app.data, sizeof(m_reply));
    // Forces an end on both names so that the compare and the copies below stay inside the arrays.
    m_reply.oldCharacterName[GC_CHARACTER_CHARS - 1] = 0;
    m_reply.newCharacterName[GC_CHARACTER_CHARS - 1] = 0;
    if (StrCmp(m_reply.oldCharacterName, m_oldCharacterName))
        return; // another dialog's
    // The wait goes and the dialog is enabled for any result, so a refused or cancelled rename can
    // be tried again.
    FrameDestroy(Child(UICH_RENAME_CHILD_WAIT));
    FrameEnable(m_frameId, 1);
    if (m_reply.result == GC_RESULT_OK) {
        // Runs before the parent is told, so a count it changes is already current when the parent
        // reacts.
        if (onDone)
            onDone();
        StrCopy(m_names.oldName, m_reply.oldCharacterName, GC_CHARACTER_CHARS);
        StrCopy(m_names.newName, m_reply.newCharacterName, GC_CHARACTER_CHARS);
        const FrameId f = m_frameId;
        FrameNotifyParent(f, UICH_RENAME_NOTIFY_DONE, 0, &m_names);
        if (FrameIsValid(f))
            FrameDestroy(f);
    } else if (m_reply.result != GC_RESULT_CANCELLED)
        UiCreateErrorFrame(m_frameId, UICH_RENAME_CHILD_ERROR, kind, &m_reply);
}

int32_t UiChRenameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<UiCharRename>(hdr, msg, result);
}
