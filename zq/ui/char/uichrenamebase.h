// What the forced and the paid rename dialogs share: the old name, the
// name entry's name, cancel, and the server's reply of their kind. Both
// keep the children UICH_RENAME_CHILD_CANCEL, _ACCEPT, _WAIT and _ERROR.
#pragma once

#include "zq/ui/char/uichselect.h"

#include "zq/ui/controls/uictlinstance.h"

class CUiChRenameBase : public UiCtlInstance {
public:
    wchar_t m_oldCharacterName[GC_CHARACTER_CHARS] = {};
    UiChRenameNames m_names = {};
    GcReplyRename m_reply = {};

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // The name entry's name (terminated, at most GC_CHARACTER_CHARS).
    void Entered (int32_t entryChild, wchar_t name[GC_CHARACTER_CHARS]) const;
    // Notifies UICH_RENAME_NOTIFY_CANCELLED and goes.
    void Cancel ();
    // The reply of kind to this dialog's request: the wait ends; on
    // success (after onDone) the names go up with UICH_RENAME_NOTIFY_DONE
    // and the dialog goes, a refusal shows its error in the dialog.
    void OnReply (const FrameMsgAppMessage & app, uint32_t kind, void (*onDone)());
};
