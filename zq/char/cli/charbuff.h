// Effects on agents and the ones they maintain, per-agent counters and
// morale, and the mission's count pair.
#pragma once

#include <cstdint>

// Buffs: the effects on agents and the ones agents maintain, by buff id
// (non-zero, unique; at most CHAR_BUFFS_MAX of each kind, a further one
// refused, logged). An add of a known buff id updates it.
//   UI_MSG_BUFF_ADDED {agent, buff}: a buff on an agent;
//   UI_MSG_BUFF_UPDATED {buff id, rank value, duration};
//   UI_MSG_BUFF_REMOVED (the buff id in place of a record);
//   UI_MSG_BUFF_SOURCE_ADDED {agent, maintained buff};
//   UI_MSG_BUFF_SOURCE_REMOVED {agent, buff id}.
constexpr unsigned CHAR_BUFFS_MAX = 512;
constexpr uint32_t UI_MSG_BUFF_ADDED = 0x10000055;
constexpr uint32_t UI_MSG_BUFF_UPDATED = 0x10000056;
constexpr uint32_t UI_MSG_BUFF_REMOVED = 0x10000057;
constexpr uint32_t UI_MSG_BUFF_SOURCE_ADDED = 0x10000062;
constexpr uint32_t UI_MSG_BUFF_SOURCE_REMOVED = 0x10000063;
struct CharBuff {
    uint32_t skillId;
    uint32_t buffId;
    uint32_t rank;
    uint32_t sourceAgentId;
    float duration; // seconds, 0 untimed
    uint32_t startMs;
};
struct CharBuffSource {
    uint32_t skillId;
    uint32_t buffId;
    uint32_t rank;
    uint32_t targetAgentId;
};
// The broadcasts carry the records whole after the agent.
struct UiMsgCharBuff {
    uint32_t agentId;
    CharBuff buff;
};
struct UiMsgCharBuffUpdated {
    uint32_t buffId;
    uint32_t rank;
    float duration;
};
struct UiMsgCharBuffSource {
    uint32_t agentId;
    CharBuffSource buff;
};
struct UiMsgCharBuffSourceRemoved {
    uint32_t agentId;
    uint32_t buffId;
};
bool CharCliBuffAdd (unsigned agentId, const CharBuff & buff);
bool CharCliBuffUpdate (uint32_t buffId, uint32_t rank, float duration, uint32_t startMs); // Only the tests call this.
bool CharCliBuffRemove (uint32_t buffId); // Only the tests call this.
bool CharCliBuffSourceAdd (unsigned agentId, const CharBuffSource & buff); // Only the tests call this.
bool CharCliBuffSourceRemove (unsigned agentId, uint32_t buffId); // Only the tests call this.
// The next buff on the agent, or maintained by it, from *cursor (0 at the
// start); null at the end.
const CharBuff * CharCliBuffTargetEnum (unsigned agentId, unsigned * cursor);
const CharBuffSource * CharCliBuffSourceEnum (unsigned agentId, unsigned * cursor);
void CharCliBuffReset ();
// Per-agent counters and morale (100 neutral), and the mission's count
// pair; each change broadcasts. At most CHAR_BAR_AGENTS_MAX agents.
constexpr uint32_t UI_MSG_AGENT_COUNTER = 0x10000046; // {agent, value}
constexpr uint32_t UI_MSG_AGENT_MORALE = 0x10000047; // {agent, morale}
constexpr uint32_t UI_MSG_MISSION_COUNT = 0x1000006c; // {done, remaining}
constexpr uint32_t UI_MSG_MISSION_STATE_BITS = 0x10000154;
constexpr uint32_t CHAR_MORALE_NEUTRAL = 100;
bool CharCliSetAgentCounter (unsigned agentId, uint32_t value); // Only the tests call this.
uint32_t CharCliGetAgentCounter (unsigned agentId);
bool CharCliSetMorale (unsigned agentId, uint32_t morale); // Only the tests call this.
uint32_t CharCliGetMorale (unsigned agentId);
void CharCliSetMissionCount (uint32_t done, uint32_t left); // Only the tests call this.
uint32_t CharCliGetMissionCountDone ();
uint32_t CharCliGetMissionCountLeft ();
void CharCliCountersReset (); // Only the tests call this.
