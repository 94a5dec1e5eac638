// Characters' builds: professions, attribute entries, skill bars and the
// build requests to the server.
#pragma once

#include <cstdint>

// Characters' builds: professions, the secondary professions they may take,
// attribute points and skill bars, per agent (at most CHAR_AGENTS_MAX; a
// set past that is refused, logged), and the controlled player's flag
// word. Set through the setters until the server's channel is here; the
// requests a player makes are kept, the newest CHAR_BUILD_REQUESTS_MAX of
// them, in the order they were made.
constexpr unsigned CHAR_PROFESSION_NONE = 0;
constexpr unsigned CHAR_PROFESSIONS = 11; // 1..10; 11 also answers for an agent without an entry
constexpr unsigned CHAR_BUILD_ATTRIBS_MAX = 12;
constexpr unsigned CHAR_SKILL_BAR_SLOTS = 8;
constexpr uint32_t UI_MSG_PROFESSION_BITS_CHANGED = 0x1000004d; // {agent id, bits}
constexpr uint32_t UI_MSG_AGENT_PROFESSIONS_CHANGED = 0x1000004e; // {agent id, primary, secondary}
constexpr uint32_t UI_MSG_SKILL_BAR_CHANGED = 0x1000005e; // {agent id}
struct UiMsgProfessionBits {
    uint32_t agentId;
    uint32_t bits;
};
struct UiMsgAgentProfessions {
    uint32_t agentId;
    uint32_t primary;
    uint32_t secondary;
};

// Professions outside 0..10 are refused, logged; a change broadcasts
// UI_MSG_AGENT_PROFESSIONS_CHANGED, and the agents' view is told of every
// one (the view sink's professions).
bool CharCliAgentSetProfessions (unsigned agentId, unsigned primary, unsigned secondary);
// Bit p: profession p may be taken as secondary; a change broadcasts
// UI_MSG_PROFESSION_BITS_CHANGED.
bool CharCliAgentSetSecondaryProfMask (unsigned agentId, uint32_t bits); // Only the tests call this.
unsigned CharCliAgentGetPrimaryProf (unsigned agentId);
unsigned CharCliAgentGetSecondaryProf (unsigned agentId);
uint32_t CharCliAgentGetSecondaryProfMask (unsigned agentId);

struct CharAttribEntry {
    uint32_t attrib;
    uint32_t points;
};
// Replaces the agent's attribute entries (at most CHAR_BUILD_ATTRIBS_MAX).
bool CharCliAttribSet (unsigned agentId, unsigned count, const CharAttribEntry entries[]); // Only the tests call this.
// The agent's entry at *iterator (0 at the start), advancing it; null at
// the end.
const CharAttribEntry * CharCliAttribEnum (unsigned agentId, unsigned * iterator);

// A skill bar slot: its skill id (0 empty) and how many earlier slots hold
// the same skill.
bool CharCliSkillBarSet (unsigned agentId, unsigned count, const uint32_t skills[]);
void CharCliSkillGetHotKeyState (unsigned agentId, unsigned slot, uint32_t * skillId, uint32_t * value);

// The controlled player's flag word; bit 11 also enables the PvP item
// functions of the inventory.
void CharCliSetPlayerFlags (uint32_t flags);
bool CharCliIsFlag11Set ();

// Requests to the server. Without a controlled character nothing is asked
// (logged); lists past their bounds are refused, logged. Each request is
// kept and sent on the game connection: CHAR_MSG_SECONDARY_PROF {agent,
// profession}, CHAR_MSG_ATTRIBUTES {agent, count, {attribute, points} x
// count (a byte each)}, CHAR_MSG_SKILL_BAR {agent, 8, the 8 skill ids}.
constexpr uint32_t CHAR_MSG_SECONDARY_PROF = 0x3d;
constexpr uint32_t CHAR_MSG_ATTRIBUTES = 0x3e;
constexpr uint32_t CHAR_MSG_SKILL_BAR = 0x3f;
constexpr unsigned CHAR_REQUEST_SECONDARY_PROF = 1;
constexpr unsigned CHAR_REQUEST_ATTRIBUTES = 2;
constexpr unsigned CHAR_REQUEST_SKILL_BAR = 3;
struct CharBuildRequest {
    unsigned kind;
    unsigned agentId;
    unsigned count; // attributes or skills
    uint32_t profession;
    CharAttribEntry attribs[CHAR_BUILD_ATTRIBS_MAX];
    uint32_t skills[CHAR_SKILL_BAR_SLOTS];
};
constexpr unsigned CHAR_BUILD_REQUESTS_MAX = 16;
void CharCliSendSecondaryProfChange (unsigned agentId, unsigned profession);
// Character creation: asks the game server to dress the creation character
// for the profession (1..10) of the chapter (0 for a PvP character, else
// 1..3): CHAR_MSG_PREVIEW_PROFESSION {chapter, profession}. The server
// answers with the new items and the confirmed profession. False, nothing
// sent, for values out of range (logged) or without a game connection.
constexpr uint32_t CHAR_MSG_PREVIEW_PROFESSION = 0x67;
struct CharMsgPreviewProfession {
    uint32_t code;
    uint32_t chapter;
    uint32_t profession;
};
bool CharCliPreviewProfession (unsigned chapter, unsigned profession);
// The server's side of it, on the character channel: the agent this
// client controls (CHAR_MSG_CONTROLLED_AGENT {agent}, 0 none); an
// agent's professions come as CHAR_MSG_AGENT_PROFESSIONS (below).
// CharCliBuildMsgLink links the channel's tables into a program that calls
// nothing else of them.
constexpr uint32_t CHAR_MSG_CONTROLLED_AGENT = 0x7e10;
struct CharMsgControlledAgent {
    uint32_t code;
    uint32_t agent;
};
void CharCliBuildMsgLink ();
// The player's current agent: the one the client controls.
unsigned CharCliGetPlayerAgent ();
void CharCliAttribSendSet (unsigned agentId, unsigned count, const uint32_t attribs[], const uint32_t points[]);
// Loads the skills into the agent's bar: the request is kept, the bar set
// and UI_MSG_SKILL_BAR_CHANGED broadcast. Callers check that the player is
// in an outpost.
void CharCliSkillBarLoad (unsigned agentId, unsigned count, const uint32_t skills[]);
// The kept requests at *cursor (0 at the start, oldest first), advancing it.
bool CharCliBuildRequestEnum (unsigned * cursor, CharBuildRequest * request);
void CharCliBuildReset ();
