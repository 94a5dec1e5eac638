// The interface's message and error dialogs: a frame over its parent that
// holds the message box, tells its parent the answer (UI_DIALOG_NOTIFY_*)
// and then destroys itself.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The answers: the first button (OK), the second (Cancel).
constexpr uint32_t UI_DIALOG_NOTIFY_OK = 6;
constexpr uint32_t UI_DIALOG_NOTIFY_SECOND = 7;

// Texts of the dialogs.
constexpr uint32_t UI_TEXT_OK = 23;
constexpr uint32_t UI_TEXT_CANCEL = 24;
constexpr uint32_t UI_TEXT_ERROR_CODE = 1240; // %str1% the message, %str2% its code
constexpr uint32_t UI_TEXT_ERROR_NAME_TAKEN = 1273; // code 25, with the name
constexpr uint32_t UI_TEXT_ERROR_NAME_INVALID = 1274; // code 29, with the name
constexpr uint32_t UI_TEXT_ERROR_NAME_RESERVED = 1275; // code 31, with the name
// The messages of the error table, by result code: a failure of its own,
// or any other failure.
constexpr uint32_t UI_TEXT_ERROR_FAILED = 1241; // any code not in the table
constexpr uint32_t UI_TEXT_ERROR_UNREACHABLE = 1242; // 2: no server answers
constexpr uint32_t UI_TEXT_ERROR_BAD_CREDENTIALS = 1243; // 3: unknown account or wrong password
constexpr uint32_t UI_TEXT_ERROR_ACCOUNT_IN_USE = 1244; // 8
constexpr uint32_t UI_TEXT_ERROR_NOT_FOUND = 1245; // 9: no such character
constexpr uint32_t UI_TEXT_ERROR_ADDRESS_TAKEN = 1246; // 10
constexpr uint32_t UI_TEXT_ERROR_LOGIN_ELSEWHERE = 1247; // 247
constexpr uint32_t UI_TEXT_ERROR_NOT_READY = 1248; // 248: no authentication server
constexpr uint32_t UI_TEXT_ERROR_DISCONNECTED = 1256; // 6: the game server's connection ended
constexpr uint32_t UI_TEXT_ERROR_MAP_REFUSED = 1257; // 7: the map could not be entered
// The codes the world is left with (shown on the character selection).
// The map that did not come in time has no message of its own in the
// table: its dialog shows UI_TEXT_ERROR_FAILED with the code.
constexpr uint32_t UI_ERROR_CODE_WORLD_TIMED_OUT = 5;
constexpr uint32_t UI_ERROR_CODE_WORLD_DISCONNECTED = 6;
constexpr uint32_t UI_ERROR_CODE_WORLD_MAP_REFUSED = 7;
// The message of a result code, without the code (UI_TEXT_ERROR_FAILED for
// a code the table does not name).
uint32_t UiErrorTextId (uint32_t errorCode);
// The error dialogs' text: the message of the code in text 1240 with the
// code printed by "%03u". message is a coded text, or null for the
// table's message of the code.
const wchar_t * UiEncodeErrorText (uint32_t errorCode, const wchar_t message[] = nullptr);

// The code whose dialog asks with two buttons.
constexpr uint32_t UI_ERROR_CODE_TWO_BUTTONS = 104;

// The dialog frame's own child: the message box, the game's skinned one
// (UiCtlDlgMsgProc with the game dialog's frame), centred in the dialog
// frame at the size it measures for its text and buttons.
constexpr int32_t UI_DIALOG_CHILD_BOX = 1;

// A message dialog with an OK button (text 23) under parent (0 for the
// Root frame) as child childId. The frame's style is 0xA0 (it fills its
// parent as a popup), with 0x1000 when flag1 is set and 0x2000 when flag2
// is; both callers' forms pass 0 for what they do not use. Returns the
// frame.
FrameId UiCreateMessageFrame (FrameId parent, int32_t childId, const wchar_t codedText[], uint32_t flag1 = 0, uint32_t flag2 = 0);

// The dialog of a game server's error code (style 0x80): codes 25, 29 and
// 31 show texts 1273, 1274 and 1275 with the name, other codes the table's
// message, each in text 1240 with the code printed by "%03u"; code 104
// asks with two buttons (texts 23 and 24), the others with one. name may
// be null.
FrameId UiCreateCodeErrorFrame (FrameId parent, int32_t childId, uint32_t errorCode, const wchar_t name[]);
// The error dialog of a failed transaction: the reply's kind and its
// record, whose first word is the result code; the table's message of the
// code in text 1240 with the code printed by "%03u", and an OK button that
// notifies 6. Code
// UI_ERROR_REAUTHENTICATE instead hosts the re-authentication dialog: its
// login notifies 7, its cancel 6, and the frame goes.
constexpr uint32_t UI_ERROR_REAUTHENTICATE = 14;
FrameId UiCreateErrorFrame (FrameId parent, int32_t childId, uint32_t replyKind, const void * record);
// The same without a name.
FrameId UiCreateErrorCodeFrame (FrameId parent, int32_t childId, uint32_t errorCode);

// The dialog frame's procedure; its create parameter is a UiDialogParam.
struct UiDialogParam {
    const wchar_t * codedText;
    uint32_t boxStyle; // the message box's buttons (DLG_MSG_STYLE_*)
    uint32_t okText;
    uint32_t secondText; // 0 without a second button
};
int32_t UiDialogProc (const FrameMsgHdr & hdr, void * msg, void * result);
