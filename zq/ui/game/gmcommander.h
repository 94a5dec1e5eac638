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
// The behaviour buttons' icons: one pair (plain, current) a mode.
constexpr unsigned AI_MODE_ICONS = 3;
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

// ---------------------------------------------------------------------------
// The agent commander: one hero or henchman with its doll, effects, skill
// bar, energy and health, three behaviour buttons and a target button.

constexpr int32_t AGENT_COMMANDER_CHILD_AI_FIRST = 0; // 0 .. 2
constexpr int32_t AGENT_COMMANDER_CHILD_DOLL = 3;
constexpr int32_t AGENT_COMMANDER_CHILD_EFFECTS = 4;
constexpr int32_t AGENT_COMMANDER_CHILD_SKILL_BAR = 5;
constexpr int32_t AGENT_COMMANDER_CHILD_ENERGY = 6;
constexpr int32_t AGENT_COMMANDER_CHILD_HEALTH = 7;
constexpr int32_t AGENT_COMMANDER_CHILD_TARGET = 8;
constexpr int32_t AGENT_COMMANDER_CHILD_EFFECTS2 = 9;
constexpr uint32_t AGENT_COMMANDER_MSG_SET_AGENT = 70; // agent as a word
constexpr uint32_t AGENT_COMMANDER_AI_MSG_SET_MODE = 71; // mode as a word
// Broadcasts of the window, each {agent}; IS_OPEN is {agent, out flag}.
constexpr uint32_t UI_MSG_AGENT_COMMANDER_CLOSED = 0x10000181;
constexpr uint32_t UI_MSG_AGENT_COMMANDER_IS_OPEN = 0x10000182;
constexpr uint32_t UI_MSG_AGENT_COMMANDER_OPENED = 0x10000183;
struct UiMsgAgentCommanderIsOpen {
    uint32_t agentId;
    uint32_t open;
};
// The character client's broadcasts the buttons follow.
constexpr uint32_t UI_MSG_AGENT_BUNDLE_TAKEN = 0x10000031; // {agent, item}
constexpr uint32_t UI_MSG_AGENT_BUNDLE_RELEASED = 0x10000032; // {agent}
constexpr uint32_t UI_MSG_HERO_BEHAVIOUR_CHANGED = 0x1000003a; // const CharHero *
constexpr uint32_t UI_MSG_HERO_TARGET_CHANGED = 0x1000003f; // const CharHero *

// The window's title (coded): a hero's with its roster number, its
// professions and name; a henchman's without the number. A hero whose
// commander record is missing is titled as a henchman, logged.
const wchar_t * GmAgentCommanderTitle (unsigned agent);
// The behaviour button's image: the mode's pair, the second while the
// hero keeps that behaviour.
unsigned GmAgentCommanderAiImage (unsigned mode, bool current);
// What the target button shows (image) and whether it is enabled.
struct GmTargetButtonFacts {
    bool gameMap;
    bool hero;
    bool carriesBundle;
    bool lockedTarget;
    bool targetable; // the current target is a live, targetable agent
};
bool GmAgentCommanderTargetEnabled (const GmTargetButtonFacts & facts);
unsigned GmAgentCommanderTargetImage (const GmTargetButtonFacts & facts);
// A valid character of allegiance 2 or 3.
bool GmAgentCommanderIsTargetable (unsigned agentId);

int32_t GmAgentCommanderProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmAgentCommanderAiButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmAgentCommanderTargetButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// The pet commander: one pet (the create parameter, its agent) with its
// doll, effects and health, and three behaviour buttons. A pet without a
// record gets no window (it destroys itself, logged).

constexpr int32_t PET_COMMANDER_CHILD_AI_FIRST = 0; // 0 .. 2
constexpr int32_t PET_COMMANDER_CHILD_DOLL = 4;
constexpr int32_t PET_COMMANDER_CHILD_EFFECTS = 5;
constexpr int32_t PET_COMMANDER_CHILD_HEALTH = 6;
constexpr int32_t PET_COMMANDER_CHILD_EFFECTS2 = 7;
constexpr uint32_t PET_COMMANDER_MSG_GET_PET = 70; // msg: uint32_t * out
constexpr uint32_t PET_COMMANDER_AI_MSG_CLICK = 70;
// The buttons' questions to the window (notifications, param uint32_t *
// out): the pet; the behaviour to show (value 1) or to restore (value 0);
// the cached locked target; and the target to cache (value).
constexpr uint32_t PET_NOTIFY_GET_PET = 6;
constexpr uint32_t PET_NOTIFY_GET_BEHAVIOUR = 7;
constexpr uint32_t PET_NOTIFY_GET_LOCK = 8;
constexpr uint32_t PET_NOTIFY_SET_LOCK = 9;
constexpr uint32_t UI_MSG_PET_REMOVED = 0x1000004a; // {pet}
constexpr uint32_t UI_MSG_PET_BEHAVIOUR_CHANGED = 0x1000004b; // {pet, mode}
constexpr uint32_t UI_MSG_PET_TARGET_CHANGED = 0x1000004c; // {pet, target}
constexpr uint32_t UI_MSG_PET_RENAMED = 0x100000ab; // {pet}
constexpr uint32_t UI_MSG_PET_GET_PARTY_NUMBER = 0x100001a4; // {pet, uint32_t * out}
constexpr uint32_t UI_MSG_PET_COMMANDER_CLOSED = 0x100001ab; // {pet}
constexpr uint32_t UI_MSG_PET_COMMANDER_IS_OPEN = 0x100001ac; // UiMsgAgentCommanderIsOpen
constexpr uint32_t UI_MSG_PET_COMMANDER_OPENED = 0x100001ae; // {pet}
struct UiMsgPetPartyNumber {
    uint32_t petId;
    uint32_t * number;
};
// The press of a pet behaviour button: the lock and behaviour to request.
// Mode 0 locks the current target; pressed again on the same target (or
// with none) it releases the lock and restores the remembered behaviour.
struct GmPetRequest {
    unsigned target;
    unsigned mode;
};
GmPetRequest GmPetCommanderRequest (unsigned buttonMode, unsigned currentTarget, unsigned cachedLock, int32_t remembered);
int32_t GmPetCommanderProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmPetCommanderAiButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
