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
// The Create buttons' tooltip while every slot holds a character: parameter
// 1 the number of slots.
constexpr uint32_t UICH_TEXT_SLOTS_FULL = 1254;
constexpr int32_t UICH_CHILD_CREATE = 10;
constexpr int32_t UICH_CHILD_CREATE_NO_CHAR = 11;
constexpr int32_t UICH_CHILD_DELETE = 12;
constexpr int32_t UICH_CHILD_EDIT_ACCOUNT = 13;
constexpr int32_t UICH_CHILD_INFO = 14;
constexpr int32_t UICH_CHILD_DELETE_DIALOG = 15;
constexpr int32_t UICH_CHILD_RENAME = 16;
constexpr int32_t UICH_CHILD_RENAME_DIALOG = 20;
constexpr int32_t UICH_CHILD_PAID_RENAME_DIALOG = 19;
// The online status the character starts with (a drop list).
constexpr int32_t UICH_CHILD_STATUS = 17;
// The list order: its drop list notifies CTL_DROPLIST_NOTIFY_CHANGED with
// the order as the box's own.
constexpr int32_t UICH_CHILD_SORT = 23;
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
constexpr uint32_t UICH_NOTIFY_RENAMED = 13; // param: UiChRenameNames *
constexpr uint32_t UICH_NOTIFY_PLAY = 14; // param: UiChPlayRecord *
constexpr uint32_t UICH_NOTIFY_SELECTION = 15; // param: name or null

class UiCharModel;
struct UiChSlotPair {
    const CharacterInfo * info; // null for an empty slot
    UiCharModel * model; // the character's preview model, or null
};

struct UiChPlayRecord {
    uint8_t id[16];
    wchar_t name[GC_CHARACTER_CHARS];
    uint32_t summaryBytes;
    uint8_t summary[GC_SUMMARY_BYTES];
    uint32_t status; // the online status chosen
};
static_assert(sizeof(UiChPlayRecord) == 128);

// The art under the information panel.
constexpr uint32_t UICH_ART_INFO_BACKDROP = 296984;

// The status a character that must be renamed first carries.
constexpr uint32_t UICH_STATUS_RENAME = 107;

int32_t UiChSelectProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The delete dialog; its create parameter is the character's name. The
// delete button is enabled while the typed text, normalised
// (NameNormalize), is the name; it notifies UICH_DELETE_NOTIFY_CONFIRMED
// with the name, or UICH_DELETE_NOTIFY_CANCELLED, and goes.
// The type-to-confirm dialog's handlers, for a dialog with these
// children whose instance data is the expected name: on the edit box's
// change the confirm button is enabled while the normalised text is the
// name; confirm notifies GM_CONFIRM_NAME_NOTIFY_CONFIRMED with the name,
// cancel GM_CONFIRM_NAME_NOTIFY_CANCELLED, each destroying the dialog;
// measuring stacks the text and the edit box at most 300 wide.
constexpr int32_t GM_CONFIRM_NAME_CHILD_TEXT = 0;
constexpr int32_t GM_CONFIRM_NAME_CHILD_EDIT = 1;
constexpr int32_t GM_CONFIRM_NAME_CHILD_CONFIRM = 2;
constexpr int32_t GM_CONFIRM_NAME_CHILD_CANCEL = 3;
constexpr uint32_t GM_CONFIRM_NAME_NOTIFY_CONFIRMED = 6; // param: the name
constexpr uint32_t GM_CONFIRM_NAME_NOTIFY_CANCELLED = 7;
int32_t GmConfirmNameDlg (const FrameMsgHdr & hdr, void * msg, void * result);

constexpr int32_t UICH_DELETE_CHILD_TEXT = GM_CONFIRM_NAME_CHILD_TEXT;
constexpr int32_t UICH_DELETE_CHILD_EDIT = GM_CONFIRM_NAME_CHILD_EDIT;
constexpr int32_t UICH_DELETE_CHILD_DELETE = GM_CONFIRM_NAME_CHILD_CONFIRM;
constexpr int32_t UICH_DELETE_CHILD_CANCEL = GM_CONFIRM_NAME_CHILD_CANCEL;
constexpr uint32_t UICH_DELETE_NOTIFY_CONFIRMED = GM_CONFIRM_NAME_NOTIFY_CONFIRMED;
constexpr uint32_t UICH_DELETE_NOTIFY_CANCELLED = GM_CONFIRM_NAME_NOTIFY_CANCELLED;
int32_t UiChDeleteProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Opens the delete dialog of the character over the window as childId,
// in the game's dialog frame, with the keyboard focus in its name box.
FrameId UiChOpenDeleteDialog (FrameId window, int32_t childId, const wchar_t name[]);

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

// The information panel: the summary of a character of the account (its
// create parameter and message UICH_INFO_MSG_SHOW name it), or that it
// cannot be shown.
constexpr int32_t UICH_INFO_CHILD_CHAPTER = 0;
constexpr int32_t UICH_INFO_CHILD_LEVEL = 1;
constexpr int32_t UICH_INFO_CHILD_LOCATION = 2;
constexpr int32_t UICH_INFO_CHILD_NAME = 3;
constexpr int32_t UICH_INFO_CHILD_PROFESSIONS = 4;
constexpr int32_t UICH_INFO_CHILD_INVALID = 5;
constexpr int32_t UICH_INFO_CHILD_KIND = 6;
constexpr uint32_t UICH_INFO_MSG_GET_CHAPTER = 70; // result: int32_t, -1 without a summary
constexpr uint32_t UICH_INFO_MSG_IS_PVP = 71; // result: uint32_t
constexpr uint32_t UICH_INFO_MSG_GET_PRIMARY = 72; // result: uint32_t, 11 none
constexpr uint32_t UICH_INFO_MSG_GET_SECONDARY = 73; // result: uint32_t, 11 none
constexpr uint32_t UICH_INFO_MSG_IS_VALID = 74; // result: uint32_t
constexpr uint32_t UICH_INFO_MSG_SHOW = 75; // msg: name
constexpr uint32_t UICH_INFO_STATE_PVP = 0x1;
constexpr uint32_t UICH_INFO_STATE_VALID = 0x2;
constexpr uint32_t UICH_INFO_STATE_EXTRA = 0x4;
int32_t UiChInfoProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The paid rename dialog; its create parameter is the character's name.
// Accept is enabled while the old name is typed (normalised), the name
// entry holds a name of the rules other than the old one and renames are
// left; a confirmation box asks once more, then the server
// (GcCharacterRenamePaid, with the wait dialog). On success it counts the
// rename used and notifies UICH_RENAME_NOTIFY_DONE with the names and
// goes; a refusal shows the error in the dialog. Cancel notifies
// UICH_RENAME_NOTIFY_CANCELLED and goes.
constexpr int32_t UICH_PAID_CHILD_CANCEL = UICH_RENAME_CHILD_CANCEL;
constexpr int32_t UICH_PAID_CHILD_ACCEPT = UICH_RENAME_CHILD_ACCEPT;
constexpr int32_t UICH_PAID_CHILD_WAIT = UICH_RENAME_CHILD_WAIT;
constexpr int32_t UICH_PAID_CHILD_ERROR = UICH_RENAME_CHILD_ERROR;
constexpr int32_t UICH_PAID_CHILD_OLD_NAME = 4;
constexpr int32_t UICH_PAID_CHILD_NAME = 5;
constexpr int32_t UICH_PAID_CHILD_EXPLAIN = 6;
constexpr int32_t UICH_PAID_CHILD_OLD_PROMPT = 7;
constexpr int32_t UICH_PAID_CHILD_NEW_PROMPT = 8;
constexpr int32_t UICH_PAID_CHILD_LEFT_IMAGE = 9;
constexpr int32_t UICH_PAID_CHILD_LEFT_TEXT = 10;
constexpr int32_t UICH_PAID_CHILD_TYPED_IMAGE = 11;
constexpr int32_t UICH_PAID_CHILD_TYPED_TEXT = 12;
constexpr int32_t UICH_PAID_CHILD_CONFIRM = 13;
int32_t UiChRenamePaidProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The renames bought and not used, 0 when more were used than bought.
uint32_t UiChRenamesLeft ();

// The character cards: a card a slot on the card carousel (its child 0),
// a character's face rendered from its preview model over the art of the
// region of its last map, an empty slot's the plain card art. Choices come
// as UICH_SELECTOR_NOTIFY_CHOICE with the card's name (null for an empty
// slot), the double-click flag and the index.
constexpr int32_t UICH_SELECTOR_CHILD_CAROUSEL = 0;
constexpr uint32_t UICH_SELECTOR_MSG_ADD = 70; // msg: const UiChSlotPair *
constexpr uint32_t UICH_SELECTOR_MSG_CLEAR = 71;
constexpr uint32_t UICH_SELECTOR_MSG_SELECT = 72; // msg: name or null
constexpr uint32_t UICH_SELECTOR_MSG_GET_INDEX = 73; // result: int32_t
constexpr uint32_t UICH_SELECTOR_MSG_REMOVE = 74; // msg: name; the slot keeps its place
constexpr uint32_t UICH_SELECTOR_MSG_RENAME = 75; // msg: const UiChRenameNames *
constexpr uint32_t UICH_SELECTOR_NOTIFY_CHOICE = 7; // param: UiChSelectorChoice *
struct UiChSelectorChoice {
    const wchar_t * name; // null for an empty slot
    uint32_t doubleClick;
    int32_t slot;
};
// The region of the character's last map (7 when its summary does not
// decode, it has no map or the region is past the table) and the file of
// a region's card background.
unsigned UiChSelectorRegion (const CharacterInfo & info);
uint32_t UiChSelectorBackgroundFile (unsigned region);
int32_t UiChSelectorProc (const FrameMsgHdr & hdr, void * msg, void * result);
