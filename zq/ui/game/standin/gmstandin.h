// The procedures of the game view's children and dialogs that are not
// built yet: each makes an empty frame under the name the view gives it.
// The view links them from the stand-in library until each lands.
#pragma once

#include "engine/frame/frame.h"

int32_t GmStartMenuButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The agent doll (its messages from 84 on), until it is built.
int32_t GmAgentDollProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmMercenaryRosterProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The game's character doll, until the game's own control lands: it keeps
// the appearance word it is given (GM_DOLL_MSG_SET_APPEARANCE) in its
// frame's user data and draws nothing.
constexpr uint32_t GM_DOLL_MSG_SET_APPEARANCE = 71; // msg: the word
int32_t GmDollProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The leader's name and profession line of a party row: 74 (player id as
// a word) shows that player's name, 71 (const uint32_t * ARGB) its colour;
// the stand-in shows the name only.
constexpr uint32_t GM_NAME_PROFESSION_MSG_SET_COLOR = 71;
constexpr uint32_t GM_NAME_PROFESSION_MSG_SET_PLAYER = 74;
int32_t GmNameProfessionProc (const FrameMsgHdr & hdr, void * msg, void * result);
