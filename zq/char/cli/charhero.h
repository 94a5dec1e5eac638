// Heroes and pets: the account's heroes, their pool, behaviours, looks and
// mercenaries, and the requests about them.
#pragma once

#include "zq/char/cli/charagent.h"

#include <cstdint>

// The heroes of the account as the server describes them, by hero id
// (1 .. CHAR_HERO_ID_LAST): the agent that stands for the hero in the
// current map (0 none), its behaviour (0 .. CHAR_AI_MODES - 1) and its
// locked target (0 none). A hero id or a behaviour out of range is
// refused, logged.
constexpr unsigned CHAR_AI_MODES = 3;
constexpr unsigned CHAR_AI_MODE_AGGRESSIVE = 0;
constexpr unsigned CHAR_HERO_ID_LAST = 38;
struct CharHero {
    unsigned heroId;
    unsigned agentId;
    unsigned behaviour;
    unsigned lockedTarget;
};
bool CharCliHeroSet (const CharHero & hero);
// The hero data's flag word (non-zero: the hero has a name of its own); 0
// for a hero not known or out of range.
uint32_t CharCliHeroGetDataFlags (unsigned heroId);
// Pets as the server describes them, by their agent: the owner's agent, the
// pet's name (coded, as given), its behaviour and its locked target. At
// most CHAR_PETS_MAX; a further one, a behaviour out of range or a name
// past CHAR_AGENT_NAME_CHARS - 1 characters is refused, logged.
constexpr unsigned CHAR_PETS_MAX = 16;
struct CharPet {
    unsigned agentId;
    unsigned ownerAgentId;
    wchar_t name[CHAR_AGENT_NAME_CHARS];
    unsigned behaviour;
    unsigned lockedTarget;
};
bool CharCliPetSet (unsigned agentId, unsigned ownerAgentId, const wchar_t name[], unsigned behaviour, unsigned lockedTarget); // Only the tests call this.
void CharCliPetRemove (unsigned agentId); // Only the tests call this.
void CharCliPetRemoveAll ();
const CharPet * CharCliPetFind (unsigned agentId);

// Requests about a hero or pet agent, on the game connection: its
// behaviour (CHAR_MSG_SET_BEHAVIOUR {agent, mode}; a mode past the modes is
// refused, logged), the target it keeps to (CHAR_MSG_LOCK_TARGET {agent,
// target}, 0 releases) and the bundle it drops (CHAR_MSG_DROP_BUNDLE
// {agent}). False when nothing was sent (logged).
// A call-out to the party about an agent (CHAR_MSG_AGENT_ACTION {kind,
// agent}): kinds 0 dead, 1 energy, 5 health among others.
constexpr uint32_t CHAR_MSG_AGENT_ACTION = 38;
bool CharCliSendAgentAction (unsigned kind, unsigned agentId);
constexpr uint32_t CHAR_MSG_SET_BEHAVIOUR = 23;
constexpr uint32_t CHAR_MSG_LOCK_TARGET = 24;
constexpr uint32_t CHAR_MSG_DROP_BUNDLE = 25;
bool CharCliAgentSetBehaviour (unsigned agentId, unsigned mode);
bool CharCliAgentLockTarget (unsigned agentId, unsigned targetId);
bool CharCliAgentDropBundle (unsigned agentId);
void CharCliHeroRemove (unsigned heroId); // Only the tests call this.
void CharCliHeroRemoveAll ();
// Null when the hero is not known; CharCliHeroFind looks up by agent.
const CharHero * CharCliHeroFindById (unsigned heroId);
const CharHero * CharCliHeroFind (unsigned agentId);
// The player's hero pool as the server describes it, by hero id (1 ..
// CHAR_HERO_ID_LAST): the agent while the hero is in the party (0 when
// not), level, primary and secondary profession, whether the hero has a
// name of its own (and that name) and whether it may not be added. A hero
// id out of range or a name past CHAR_HERO_NAME_CHARS - 1 characters is
// refused, logged. A record set for a hero id not held broadcasts
// UI_MSG_HERO_ADDED {record}, a changed one UI_MSG_HERO_CHANGED {record};
// the agent becoming non-zero also UI_MSG_HERO_ACTIVATED {record}. The
// disabled bit's changes broadcast UI_MSG_HERO_DISABLED or
// UI_MSG_HERO_ENABLED {record}.
constexpr uint32_t UI_MSG_HERO_ACTIVATED = 0x10000038;
constexpr uint32_t UI_MSG_HERO_ADDED = 0x10000039;
constexpr uint32_t UI_MSG_HERO_CHANGED = 0x1000003b;
constexpr uint32_t UI_MSG_HERO_DISABLED = 0x1000003c;
constexpr uint32_t UI_MSG_HERO_ENABLED = 0x1000003d;
constexpr unsigned CHAR_HERO_NAME_CHARS = 20;
struct CharHeroData {
    uint32_t heroId;
    uint32_t agentId;
    uint32_t level;
    uint32_t primary;
    uint32_t secondary;
    uint32_t customName;
    wchar_t name[CHAR_HERO_NAME_CHARS];
    uint32_t disabled;
};
bool CharCliHeroDataSet (const CharHeroData & data); // Only the tests call this.
bool CharCliHeroDataSetDisabled (unsigned heroId, bool disabled);
void CharCliHeroDataRemoveAll ();
// The next record in hero id order from *cursor (0 at the start),
// advancing it; null at the end.
const CharHeroData * CharCliHeroDataEnum (unsigned * cursor);
// Null when the hero is not in the pool.
const CharHeroData * CharCliHeroDataFind (unsigned heroId);
// False for a hero not in the pool.
bool CharCliHeroIsDisabled (unsigned heroId);
// The server's limit on heroes in the party (0 until it is told).
void CharCliHeroSetLimit (unsigned limit); // Only the tests call this.
unsigned CharCliHeroGetLimit ();
// Hero requests on the game connection; callers check that the player is
// in an outpost. The add (CHAR_MSG_HERO_ADD {hero id}) takes a hero id 1 ..
// CHAR_HERO_ID_LAST - 1; the kick (CHAR_MSG_HERO_KICK {hero id}) 1 ..
// CHAR_HERO_ID_LAST, where CHAR_HERO_ID_LAST asks for every hero. Another
// hero id is refused (logged); false when nothing was sent.
constexpr uint32_t CHAR_MSG_HERO_ADD = 33;
constexpr uint32_t CHAR_MSG_HERO_KICK = 34;
bool CharCliHeroAdd (unsigned heroId);
bool CharCliHeroKick (unsigned heroId);
// The agent of the next pet record from *cursor (0 at the start),
// advancing it; 0 at the end.
unsigned CharCliPetEnumNext (unsigned * cursor);
// The looks of heroes (by hero id) and pets (by agent) as the server
// describes them, for their dolls: a model file and its geometry. A hero id
// past CHAR_HERO_ID_LAST, pet agent 0 or a pet past CHAR_PETS_MAX is
// refused, logged; a look of {0, 0} is none.
bool CharCliHeroSetLook (unsigned heroId, const CharMonsterClass & look);
CharMonsterClass CharCliHeroGetLook (unsigned heroId);
bool CharCliPetSetLook (unsigned agentId, const CharMonsterClass & look);
CharMonsterClass CharCliPetGetLook (unsigned agentId);
void CharCliLooksRemoveAll (); // Only the tests call this.
// Mercenaries: hero slots (hero ids CHAR_MERCENARY_HERO_FIRST ..
// CHAR_MERCENARY_HERO_LAST) dressed as one of the player's characters. A
// slot holds a mercenary while it has a look: the character's appearance
// word and its five composite parts {id (low 16 bits the part, high 16 bits
// its kind), value}. The create request stores the look given (the
// player's own, which the caller reads from the composite appearance),
// kicks the hero when in an outpost (CHAR_MSG_HERO_KICK) and sends
// CHAR_MSG_MERCENARY {hero, chatter + 1}; the delete request disables the
// hero, clears its look, kicks it when in an outpost and sends
// CHAR_MSG_MERCENARY {hero, 0}. A hero id past the slots or a chatter line
// past CHAR_MERCENARY_CHATTER_LINES is refused (logged); false when nothing
// was sent.
constexpr uint32_t CHAR_MSG_MERCENARY = 93;
constexpr unsigned CHAR_MERCENARY_HERO_FIRST = 28;
constexpr unsigned CHAR_MERCENARY_HERO_LAST = 35;
constexpr unsigned CHAR_MERCENARY_PARTS = 5;
constexpr unsigned CHAR_MERCENARY_CHATTER_LINES = 14;
struct CharMercenaryLook {
    uint32_t appearance;
    uint32_t partIds[CHAR_MERCENARY_PARTS];
    uint32_t partValues[CHAR_MERCENARY_PARTS];
};
bool CharCliMercenarySetLook (unsigned heroId, const CharMercenaryLook & look);
void CharCliMercenaryClearLook (unsigned heroId);
// Null for a slot without a mercenary (or a hero id past the slots).
const CharMercenaryLook * CharCliMercenaryGetLook (unsigned heroId);
bool CharCliMercenaryCreate (unsigned heroId, unsigned chatter, const CharMercenaryLook & own, bool outpost);
bool CharCliMercenaryDelete (unsigned heroId, bool outpost);
// Heroes' and pets' looks and characters' combo states as the game server
// sends them (this project's own records, on the character channel):
// CHAR_MSG_HERO_LOOK {hero id, model file id, geometry file id},
// CHAR_MSG_PET_LOOK {pet agent, model file id, geometry file id} and
// CHAR_MSG_COMBO_STATE {agent, state}. Looks are kept as the setters above
// keep them; a record they refuse is dropped (logged). A look taken is
// broadcast as UI_MSG_AGENT_LOOK_CHANGED, the agent id as the message
// itself, for the dolls that show it (a hero's only once its record names
// its agent).
constexpr uint32_t UI_MSG_AGENT_LOOK_CHANGED = 0x10000502;
constexpr uint32_t CHAR_MSG_HERO_LOOK = 0x7e50;
constexpr uint32_t CHAR_MSG_PET_LOOK = 0x7e51;
constexpr uint32_t CHAR_MSG_COMBO_STATE = 0x7e52;
struct CharMsgHeroLook {
    uint32_t code;
    uint32_t heroId;
    CharMonsterClass look;
};
struct CharMsgPetLook {
    uint32_t code;
    uint32_t agent;
    CharMonsterClass look;
};
struct CharMsgCombo {
    uint32_t code;
    CharMsgComboState combo;
};
