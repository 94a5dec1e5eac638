// The hero-commander registry: which of the player's heroes owns which of
// the seven commander slots (the floating rows AgentCommander0 to
// AgentCommander6 and their placements) and its number in the player's
// hero roster. Kept in the game-interface context, sorted by hero id.
#pragma once

#include "zq/ui/game/gm.h"

#include <cstdint>

// Posted when a hero's roster number changes ({hero agent}) and when a
// hero's commander is to open ({hero id}); each record is one uint32_t.
constexpr uint32_t UI_MSG_HERO_ROSTER_INDEX_CHANGED = 0x10000184;
constexpr uint32_t UI_MSG_HERO_COMMANDER_OPEN = 0x10000198;
// The placement preference of a commander slot.
unsigned GmHeroCommanderWindowPref (unsigned slot);

// The hero's record, or null.
GmHeroCommander * GmHeroCommanderFind (uint32_t heroId);
// The hero's record, made in the lowest free slot when the hero has none
// (roster index -1). With every slot taken the hero gets no commander:
// null, logged.
GmHeroCommander * GmHeroCommanderAdd (uint32_t heroId);
// Adds the hero with its roster index: its place among the own party's
// heroes of this client's player. A hero that is not one of them is
// refused (null, logged).
GmHeroCommander * GmHeroCommanderAddFromParty (uint32_t heroId);
// Frees the hero's slot; every hero numbered after it moves one up and is
// announced, when its hero record still names an agent (else skipped,
// logged).
void GmHeroCommanderRemove (uint32_t heroId);
// The record of the next occupied slot from *slot (which is left one past
// it); null after the last slot.
GmHeroCommander * GmHeroCommanderEnum (unsigned * slot);
GmHeroCommander * GmHeroCommanderGetBySlot (unsigned slot);
// Brings the registry in line with the own party's heroes of this
// client's player (at most GM_HERO_COMMANDER_SLOTS; more are logged and
// get no commander): the others' records go, each gets its roster index,
// and a hero whose slot's window is remembered as open is asked to open.
void GmHeroCommanderSync ();
// The same over the player's heroes in roster order (found may pass the
// slots; only the first GM_HERO_COMMANDER_SLOTS are read).
struct GmPlayerHero {
    int32_t rosterIndex;
    uint32_t heroId;
};
void GmHeroCommanderSyncHeroes (const GmPlayerHero heroes[], unsigned found);
