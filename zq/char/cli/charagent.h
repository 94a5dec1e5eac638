// The records of agents that the composite appearance and the views read:
// class flags, colour shift, composite ids, allegiance, names, hands and
// bundles, the monster classes, the controlled agent and its record flags,
// hireable henchmen and combo states. Tables are bounded; a set past a
// bound is refused with a log line, and a query of an unknown agent or
// class answers for none (zeros, no ids).
#pragma once

#include <cstdint>

// Agents with records, and composite ids per agent.
constexpr unsigned CHAR_AGENTS_MAX = 1024;
constexpr unsigned CHAR_COMPOSITE_IDS_MAX = 16;
constexpr unsigned CHAR_MONSTER_CLASSES = 4096;

// Class flags: the agent has composite ids; its model is the outpost one.
constexpr uint32_t CHAR_CLASS_FLAG_COMPOSITE = 0x4;
constexpr uint32_t CHAR_CLASS_FLAG_OUTPOST_MODEL = 0x8000;

// Class flags under which the class record's profession stands in for a
// character's primary profession of 0 (its footsteps).
constexpr uint32_t CHAR_CLASS_FLAGS_OWN_PROFESSION = 0x2030;

struct CharClassData {
    uint32_t flags;
    uint8_t profession; // 0 none
};

struct CharMonsterClass {
    uint32_t modelFileId;
    uint32_t skinFileId; // 0 none
};

// Setters; false when the table is full (logged).
bool CharCliAgentSetClassFlags (unsigned agentId, uint32_t flags); // Only the tests call this.
bool CharCliAgentSetClassProfession (unsigned agentId, uint8_t profession); // Only the tests call this.
bool CharCliAgentSetColorShift (unsigned agentId, uint32_t colorShift); // Only the tests call this.
bool CharCliAgentSetCompositeIds (unsigned agentId, unsigned count, const uint16_t ids[]); // Only the tests call this.
void CharCliAgentRemove (unsigned agentId);
void CharCliAgentRemoveAll ();
bool CharCliMonsterClassSet (unsigned classId, const CharMonsterClass & record);

// An unknown agent has flags 0 and profession 0.
CharClassData CharCliAgentGetClassData (unsigned agentId);
// Byte 0 hue, byte 1 saturation, byte 2 value (signed), byte 3 the scale in
// percent; 100 << 24 for an unknown agent.
uint32_t CharCliAgentGetColorShift (unsigned agentId);
// The agent's next composite id from *cursor (0 at the start): 0 at the
// end.
unsigned CharCliCharacterEnumCompositeData (unsigned agentId, unsigned * cursor, uint32_t * compositeId);
// The agent's allegiance, derived by the server's channel from its team
// token: 1 ally, 2 neutral, 3 enemy, 4..6 further kinds. A value outside
// 1..6 is refused (logged); an agent without one is neutral.
constexpr uint8_t CHAR_ALLEGIANCE_FIRST = 1;
constexpr uint8_t CHAR_ALLEGIANCE_DEFAULT = 2;
constexpr uint8_t CHAR_ALLEGIANCE_LAST = 6;
bool CharCliAgentSetAllegiance (unsigned agentId, uint8_t allegiance); // Only the tests call this.
uint8_t CharCliAgentGetAllegiance (unsigned agentId);
// Whether the agent is one of the client's own companions.
bool CharCliAgentSetCompanion (unsigned agentId, bool companion); // Only the tests call this.
bool CharCliAgentIsCompanion (unsigned agentId);
// The item a character holds in hand 0 (main) or 1 (off-hand), 0 none; a
// hand past the two is refused (logged) and reads 0.
constexpr unsigned CHAR_HANDS = 2;
bool CharCliAgentSetHandItem (unsigned agentId, unsigned hand, uint16_t item);
uint16_t CharCliAgentGetHandItem (unsigned agentId, unsigned hand);
// The agent's name as the server gave it (coded text, not checked here, at
// most CHAR_AGENT_NAME_CHARS - 1 characters): a longer one is refused,
// logged, and the agent keeps none. Null for none.
constexpr unsigned CHAR_AGENT_NAME_CHARS = 64;
bool CharCliAgentSetName (unsigned agentId, const wchar_t name[]);
const wchar_t * CharCliAgentGetName (unsigned agentId);
// The bundle item an agent carries (0 none), as the server reports it.
bool CharCliAgentSetHeldItem (unsigned agentId, uint32_t itemId); // Only the tests call this.
uint32_t CharCliAgentGetHeldItem (unsigned agentId);
// Zeros for a class past the table or never set.
CharMonsterClass CharCliMonsterClassGet (unsigned classId);

// The agent the client controls (0 none), set as the agent channel names it.
void CharCliAgentSetControlled (unsigned agentId);
unsigned CharCliAgentGetControlled ();
// The controlled character's record flags; they clear when another
// character comes under control. CHAR_RECORD_FLAG_MOVING is set while the
// client world moves the character on a move of its own (a walk to a point
// or in a direction) and clears when it comes to rest: it arrives, a stop
// ends the move, or an obstacle or another agent stops it. While
// CHAR_RECORD_FLAG_BLOCKED is set the character takes no action: it
// answers no dialogue.
constexpr uint32_t CHAR_RECORD_FLAG_MOVING = 0x1;
constexpr uint32_t CHAR_RECORD_FLAG_BLOCKED = 0x10;
void CharCliControlledSetFlags (uint32_t flags);
uint32_t CharCliControlledGetFlags ();
// Bundles: an agent took an item into its hands or let it go.
constexpr uint32_t UI_MSG_BUNDLE_HELD = 0x10000031; // {agent, item}
constexpr uint32_t UI_MSG_BUNDLE_RELEASED = 0x10000032; // {agent}
// ---------------------------------------------------------------------------
// Hireable henchmen and an agent's class record.

// An agent whose class flags have this bit can be hired as a henchman.
constexpr uint32_t CHAR_CLASS_FLAG_HIREABLE = 0x10;
// Posted when an agent becomes or stops being hireable (its class flags
// gain or lose the bit, or its record goes): {agent}.
constexpr uint32_t UI_MSG_HENCHMAN_AVAILABLE = 0x10000036;
constexpr uint32_t UI_MSG_HENCHMAN_UNAVAILABLE = 0x10000037;
// The agent id of the next hireable henchman from the cursor (0 to
// start), 0 at the end; in the order of the agent records.
unsigned CharCliHenchmanEnum (unsigned * cursor);
// The agent's class record; false, and out untouched, for an agent the
// client holds no record of.
[[nodiscard]] bool CharCliAgentGetMonsterClass (unsigned agentId, CharClassData * out);
// The combo state a character's last attack skill left for the next one:
// 0 none, 1 .. CHAR_COMBO_STATES - 1. The client keeps states other than 0
// of at most CHAR_COMBO_AGENTS_MAX agents; agent 0, a state past the last
// or an agent past the bound is refused (logged, false). A change is
// broadcast as UI_MSG_AGENT_COMBO_STATE {agent, state}; a repeat is not.
constexpr unsigned CHAR_COMBO_STATES = 4;
constexpr unsigned CHAR_COMBO_AGENTS_MAX = 64;
constexpr uint32_t UI_MSG_AGENT_COMBO_STATE = 0x10000501;
struct CharMsgComboState {
    uint32_t agent;
    uint32_t state;
};
bool CharCliAgentSetComboState (unsigned agentId, uint32_t state);
uint32_t CharCliAgentGetComboState (unsigned agentId);
void CharCliComboStatesRemoveAll (); // Only the tests call this.
