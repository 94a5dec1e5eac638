// The battle guide ("PartyBattle"): in an outpost of mission type 4 or 15
// the player picks which of the party client's battles the party enters,
// names it for one kind, and enters it or opens its tournament.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

int32_t PtBattleGuideProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t PtBattleEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);

constexpr int32_t PT_BATTLE_CHILD_ACTION = 0;
constexpr int32_t PT_BATTLE_CHILD_CLOSE = 1;
constexpr int32_t PT_BATTLE_CHILD_TOURNAMENT = 2;
constexpr int32_t PT_BATTLE_CHILD_CONFIRM = 3;
constexpr int32_t PT_BATTLE_CHILD_NAME = 4;
constexpr int32_t PT_BATTLE_CHILD_LIST = 5;
constexpr int32_t PT_BATTLE_CHILD_NOTE = 6;
constexpr int32_t PT_BATTLE_ENTRY_CHILD_ICON = 0;
constexpr int32_t PT_BATTLE_ENTRY_CHILD_HIGHLIGHT = 1;
constexpr int32_t PT_BATTLE_ENTRY_CHILD_DESCRIPTION = 2;
constexpr int32_t PT_BATTLE_ENTRY_CHILD_TITLE = 3;

// Battle types 0..PT_BATTLE_TYPES - 1; 8 and 9 are never listed, larger
// types are the server's and are left out (logged once each).
constexpr uint32_t PT_BATTLE_TYPES = 11;
constexpr uint32_t PT_BATTLE_TYPE_NAMED = 3;
constexpr uint32_t PT_BATTLE_TYPE_TOURNAMENT_ENTRY = 7;
constexpr uint32_t PT_BATTLE_TYPE_NONE = 11;
// Outposts the guide serves.
constexpr unsigned PT_BATTLE_OUTPOST_A = 4;
constexpr unsigned PT_BATTLE_OUTPOST_B = 15;

// The sort code of a battle type (ascending); a type without one sorts
// with code 0.
uint32_t PtBattleSortCode (uint32_t type);
// The action button's label and whether it is enabled, for the selected
// type (PT_BATTLE_TYPE_NONE: nothing selected), the name box holding text
// and the tournament's ticket type.
struct PtBattleAction {
    uint32_t label;
    bool enabled;
};
PtBattleAction PtBattleGetAction (uint32_t type, bool named, uint32_t ticketType);
// The title, description and icon of a battle type in an outpost of the
// mission type; false for a type the outpost has no row for.
struct PtBattleTexts {
    uint32_t title;
    uint32_t description;
    uint32_t icon;
};
bool PtBattleGetTexts (unsigned outpostType, uint32_t type, PtBattleTexts * texts);
// Whether the guide lists a battle of the type in that outpost.
bool PtBattleIsListed (unsigned outpostType, uint32_t type);
