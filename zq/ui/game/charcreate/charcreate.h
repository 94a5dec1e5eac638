// Character creation: the full-screen frame that leads the player through
// the six creation states (chapter, profession, sex, appearance, body and
// colours, name) and asks the servers to create the character. It is the
// Game frame's child, in front of the pre-game scene whose stage shows the
// character being made.
#pragma once

#include "engine/frame/frame.h"
#include "zq/net/cli/gclogin.h"

#include <cstdint>

// The create parameter.
struct CharCreateParam {
    uint32_t pvp; // non-zero: a PvP character
    FrameId pregameFrame;
};

// Notifications to the parent.
constexpr uint32_t CHAR_CREATE_NOTIFY_GIVE_UP = 6; // after the authentication server's answer
constexpr uint32_t CHAR_CREATE_NOTIFY_CANCELLED = 7;
constexpr uint32_t CHAR_CREATE_NOTIFY_ACCEPTED = 8; // param: CharCreateAccepted

// The character the game server accepted and the authentication server
// lets the player play.
constexpr unsigned NET_CHARACTER_SUMMARY_MAX = 64;
constexpr unsigned CHAR_CREATE_NAME_CHARS = 20;
struct CharCreateAccepted {
    uint32_t id[4];
    wchar_t name[CHAR_CREATE_NAME_CHARS]; // terminated
    uint32_t mapId;
    uint32_t summaryBytes;
    uint8_t summary[NET_CHARACTER_SUMMARY_MAX];
};

// Asked by the Game frame when the game connection ends; the answer is
// written to a uint32_t result.
constexpr uint32_t UI_MSG_CHAR_CREATE_CANCELLED = 0x10000167; // 1: the user cancelled
constexpr uint32_t UI_MSG_CHAR_CREATE_HANDING_OVER = 0x10000168; // 1: waiting for the authentication server

// The page table's child ids.
constexpr int32_t CR_CHILD_APPEARANCE = 0;
constexpr int32_t CR_CHILD_BODY_SCALE = 1;
constexpr int32_t CR_CHILD_CAMERA_HELP = 2;
constexpr int32_t CR_CHILD_CHAPTER = 3;
constexpr int32_t CR_CHILD_DOLL = 4;
constexpr int32_t CR_CHILD_ITEM_COLOR = 5;
constexpr int32_t CR_CHILD_NAME = 6;
constexpr int32_t CR_CHILD_PROFESSION = 7;
constexpr int32_t CR_CHILD_SEX = 8;
constexpr int32_t CR_CHILD_STATE = 9;
constexpr int32_t CR_CHILD_CANCEL = 10;
constexpr int32_t CR_CHILD_CREATE = 11;
constexpr int32_t CR_CHILD_NEXT = 12;
constexpr int32_t CR_CHILD_PREV = 13;
constexpr int32_t CR_CHILD_TITLE = 14;
constexpr unsigned CR_PAGES = 15;
constexpr int32_t CR_CHILD_WAIT = 16;
constexpr int32_t CR_CHILD_REFUSED = 17;
constexpr int32_t CR_CHILD_AUTH_ERROR = 18;

// The frame's procedure (style 0x80, layer 1).
int32_t CharCreateProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The frame's message: the context it owns (result: CrContext *).
constexpr uint32_t CHAR_CREATE_MSG_GET_CONTEXT = 70;

// The name page's message: fills the buffer of a UiNameGet (msg, zq/ui/ui.h)
// with the typed name.
constexpr uint32_t CR_NAME_MSG_GET_NAME = 70;

// The saved slot order with a character of the name created in the
// slot: the account's characters (deletion marker 0) keep the slots the
// saved order gives them and the new one takes the slot, all in name
// order. out holds at least CHAR_SLOTS_MAX / 2 + 2 characters.
void CharCreateWriteSlotOrder (const wchar_t saved[], const CharacterInfo characters[], unsigned count, const wchar_t name[], unsigned slot, wchar_t out[]);
