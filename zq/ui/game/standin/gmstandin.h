// The procedures of the game view's children and dialogs that are not
// built yet: each makes an empty frame under the name the view gives it.
// The view links them from the stand-in library until each lands.
#pragma once

#include "engine/frame/frame.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmstartmenu.h"


// The leader's name and profession line of a party row: 74 (player id as
// a word) shows that player's name, 71 (const uint32_t * ARGB) its colour;
// the stand-in shows the name only.
constexpr uint32_t GM_NAME_PROFESSION_MSG_SET_COLOR = 71;
constexpr uint32_t GM_NAME_PROFESSION_MSG_SET_PLAYER = 74;
int32_t GmNameProfessionProc (const FrameMsgHdr & hdr, void * msg, void * result);
