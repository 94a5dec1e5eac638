// The character select window, and the strip of slots it picks from.
#pragma once

#include "engine/frame/frame.h"
#include "zq/net/cli/gclogin.h"

#include <cstdint>

// Children.
constexpr int32_t UICH_CHILD_TITLE = 0;
constexpr int32_t UICH_CHILD_LOGOUT = 6;
constexpr int32_t UICH_CHILD_PLAY = 7;
constexpr int32_t UICH_CHILD_PLAY_NO_CHAR = 8;
constexpr int32_t UICH_CHILD_CREATE = 10;
constexpr int32_t UICH_CHILD_CREATE_NO_CHAR = 11;
constexpr int32_t UICH_CHILD_DELETE = 12;
constexpr int32_t UICH_CHILD_EDIT_ACCOUNT = 13;
constexpr int32_t UICH_CHILD_DELETE_DIALOG = 15;
constexpr int32_t UICH_CHILD_RENAME_DIALOG = 16;
constexpr int32_t UICH_CHILD_SELECTOR = 21;
constexpr int32_t UICH_CHILD_SLOT_COUNT = 22;
constexpr int32_t UICH_CHILD_DELETE_WAIT = 24;
constexpr int32_t UICH_CHILD_PLAY_WAIT = 25;
constexpr int32_t UICH_CHILD_ERROR = 26;

// Private messages.
constexpr uint32_t UICH_MSG_GET_LAST_SLOT = 70; // result: uint32_t
constexpr uint32_t UICH_MSG_PLAY_NAMED = 71; // msg: name
constexpr uint32_t UICH_MSG_SELECT_NAMED = 72; // msg: name

// Notifications to the parent.
constexpr uint32_t UICH_NOTIFY_EDIT_ACCOUNT = 6;
constexpr uint32_t UICH_NOTIFY_SLOT = 7; // param: UiChSlotPair *
constexpr uint32_t UICH_NOTIFY_CREATE = 8; // value: slot index
constexpr uint32_t UICH_NOTIFY_REBUILD = 9;
constexpr uint32_t UICH_NOTIFY_DELETED = 10; // param: name
constexpr uint32_t UICH_NOTIFY_LOGOUT = 11;
constexpr uint32_t UICH_NOTIFY_RENAMED = 13;
constexpr uint32_t UICH_NOTIFY_PLAY = 14; // param: UiChPlayRecord *
constexpr uint32_t UICH_NOTIFY_SELECTION = 15; // param: name or null

struct UiChSlotPair {
    const CharacterInfo * info; // null for an empty slot
    void * model; // the preview model (none yet: null)
};

struct UiChPlayRecord {
    uint8_t id[16];
    wchar_t name[GC_CHARACTER_CHARS];
    uint32_t summaryBytes;
    uint8_t summary[GC_SUMMARY_BYTES];
    uint32_t status; // the online status chosen
};
static_assert(sizeof(UiChPlayRecord) == 128);

// The status a character that must be renamed first carries.
constexpr uint32_t UICH_STATUS_RENAME = 107;

int32_t UiChSelectProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The delete dialog; its create parameter is the character's name. The
// delete button is enabled while the typed text, normalised
// (NameNormalize), is the name; it notifies UICH_DELETE_NOTIFY_CONFIRMED
// with the name, or UICH_DELETE_NOTIFY_CANCELLED, and goes.
constexpr int32_t UICH_DELETE_CHILD_TEXT = 0;
constexpr int32_t UICH_DELETE_CHILD_EDIT = 1;
constexpr int32_t UICH_DELETE_CHILD_DELETE = 2;
constexpr int32_t UICH_DELETE_CHILD_CANCEL = 3;
constexpr uint32_t UICH_DELETE_NOTIFY_CONFIRMED = 6; // param: the name
constexpr uint32_t UICH_DELETE_NOTIFY_CANCELLED = 7;
int32_t UiChDeleteProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The forced rename dialog; its create parameter is the character's name.
// Accept is enabled while the name entry holds a name of the rules other
// than the old one; it asks the server (GcCharacterRename, with the wait
// dialog) and on success notifies UICH_RENAME_NOTIFY_DONE with the names
// and goes; a refusal shows the error in the dialog. Cancel notifies
// UICH_RENAME_NOTIFY_CANCELLED and goes.
constexpr int32_t UICH_RENAME_CHILD_CANCEL = 0;
constexpr int32_t UICH_RENAME_CHILD_ACCEPT = 1;
constexpr int32_t UICH_RENAME_CHILD_WAIT = 2;
constexpr int32_t UICH_RENAME_CHILD_ERROR = 3;
constexpr int32_t UICH_RENAME_CHILD_NAME = 4;
constexpr int32_t UICH_RENAME_CHILD_TEXT = 5;
constexpr uint32_t UICH_RENAME_NOTIFY_DONE = 6; // param: UiChRenameNames *
constexpr uint32_t UICH_RENAME_NOTIFY_CANCELLED = 7;
struct UiChRenameNames {
    wchar_t oldName[GC_CHARACTER_CHARS];
    wchar_t newName[GC_CHARACTER_CHARS];
};
int32_t UiChRenameProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The slot strip: one button a slot, the selected one checked.
constexpr uint32_t UICH_SELECTOR_MSG_ADD = 70; // msg: const UiChSlotPair *
constexpr uint32_t UICH_SELECTOR_MSG_CLEAR = 71;
constexpr uint32_t UICH_SELECTOR_MSG_SELECT = 72; // msg: name or null
constexpr uint32_t UICH_SELECTOR_MSG_GET_INDEX = 73; // result: int32_t
constexpr uint32_t UICH_SELECTOR_MSG_REMOVE = 74; // msg: name
constexpr uint32_t UICH_SELECTOR_NOTIFY_CHOICE = 7; // param: UiChSelectorChoice *
struct UiChSelectorChoice {
    const wchar_t * name; // null for an empty slot
    uint32_t doubleClick;
    int32_t slot;
};
int32_t UiChSelectorProc (const FrameMsgHdr & hdr, void * msg, void * result);
