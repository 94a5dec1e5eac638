// The pre-game scene: the Game frame's child behind the login screen and
// the character selection. It creates its state children, keeps a slot a
// character of the account, answers the state query and relays its
// children's notifications to the Game frame.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The colour behind the screens (ARGB).
constexpr uint32_t UI_PREGAME_BACKDROP = 0xff18223a;

// Its state children.
constexpr int32_t UI_PREGAME_CHILD_LOGIN = 0;
constexpr int32_t UI_PREGAME_CHILD_SELECT = 1;
constexpr int32_t UI_PREGAME_CHILD_CREATE_PAGE = 2;

// Private messages (of those the Game frame sends).
constexpr uint32_t UI_PREGAME_MSG_BACK = 70;
constexpr uint32_t UI_PREGAME_MSG_START_CREATION = 71;
constexpr uint32_t UI_PREGAME_MSG_GET_STATE = 78; // result: uint32_t
constexpr uint32_t UI_PREGAME_MSG_PREFILL = 79; // msg: three words
constexpr uint32_t UI_PREGAME_MSG_LOGGED_IN = 80;
constexpr uint32_t UI_PREGAME_MSG_SHOW_STATE = 83; // msg: shown flag

// Notifications to the Game frame.
constexpr uint32_t UI_PREGAME_NOTIFY_LOGIN_RELAY = 6;
constexpr uint32_t UI_PREGAME_NOTIFY_EDIT_ACCOUNT = 7;
constexpr uint32_t UI_PREGAME_NOTIFY_LOGIN_OTHER = 9;
constexpr uint32_t UI_PREGAME_NOTIFY_SELECT_OTHER = 10;
constexpr uint32_t UI_PREGAME_NOTIFY_LOGGED_IN = 11; // param: the login screen's value
constexpr uint32_t UI_PREGAME_NOTIFY_PLAY = 12; // param: the play record
constexpr uint32_t UI_PREGAME_NOTIFY_SELECT_RELAY = 13;
constexpr uint32_t UI_PREGAME_NOTIFY_CREATE = 14; // value: the PvP/PvE choice

// Interface messages.
constexpr uint32_t UI_MSG_PREGAME_LEAVE = 0x1000009b; // {flag, reason}
constexpr uint32_t UI_MSG_PREGAME_CHAR_SELECT = 0x10000142;
constexpr uint32_t UI_MSG_PREGAME_LOGGED_OUT = 0x10000143;
constexpr uint32_t UI_MSG_PREGAME_TO_LOGIN = 0x10000171;

// The create parameter: non-null shows the login screen, null goes
// straight to the character selection.
int32_t UiPregameProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The slots the scene keeps (a name each, empty for an empty slot), for
// tests and the stage.
unsigned UiPregameGetSlotCount ();
const wchar_t * UiPregameGetSlotName (unsigned slot);
int32_t UiPregameGetSelectedSlot ();
