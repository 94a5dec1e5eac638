// The characters' display data that outlives their views: one record per
// agent id (CharVisibleData), created on first use and kept until the
// agent view stops, holding the guild, professions, level, team colour,
// pose style, the two statistics and the status word. The agent-view API
// writes it at once when the server reports a change, so that the windows
// always read current values, also for agents that have no view yet; a
// character's view copies it when it is created.
//
// The statistics (energy and health) are fractions of a maximum with a
// target and a current fraction, each with a rate per second; the shown
// fraction is the smaller of the two.
//
// Agent ids come from the game modules: an id at or past AGENT_ID_LIMIT is
// refused with a log line, which bounds the table.
//
// Game thread only.
#pragma once

#include "zq/agentview/av.h"

#include "engine/agent/agentpoint.h"

#include <cstdint>

// The statistics' indices are in av.h.
constexpr unsigned AV_CHAR_STATS = 2;

// Status bits.
constexpr uint32_t CHAR_STATUS_DEAD = 0x10;
// The bits the user interface is told of.
constexpr uint32_t CHAR_STATUS_POSTED = 0x80008892;

constexpr uint8_t CHAR_LEVEL_UNSET = 255;

// Damage flags: the change is shown only, the stored health is left.
constexpr uint32_t CHAR_DAMAGE_SHOW_ONLY = 0x2;
// Statistic change flags: an agent without a view skips the change.
constexpr uint32_t CHAR_STAT_CHANGE_VIEW_ONLY = 0x1;

// User-interface messages.
constexpr uint32_t UI_MSG_AGENT_EFFECT_FLAGS = 0x10000009;
constexpr uint32_t UI_MSG_AGENT_LEVEL = 0x10000014;
constexpr uint32_t UI_MSG_AGENT_PROFESSIONS = 0x1000001d;

struct AvMsgAgentEffectFlags {
    AgentId agent;
    uint32_t status; // the status & CHAR_STATUS_POSTED
    uint32_t changed; // the bits that changed, within CHAR_STATUS_POSTED
};
struct AvMsgAgentLevel {
    AgentId agent;
    uint32_t level;
};
struct AvMsgAgentProfessions {
    AgentId agent;
    uint32_t primary;
    uint32_t secondary;
};

struct CharStat {
    float rateTarget;
    float rateCurrent;
    float target;
    float current;
    uint32_t maximum;
};
constexpr CharStat CHAR_STAT_INITIAL = { 0, 0, 1, 1, 0 };

// Adds amount to the shown fraction and makes it the current one: above 1
// it stops at 1; below both the shown fraction and 0 it stops at 0 (or at
// the shown fraction when that is not above 0). The change applied.
float CharStatApply (CharStat * stat, float amount);
// Moves each fraction whose rate is not 0 by rate x seconds, limited as
// CharStatApply limits.
void CharStatAdvance (CharStat * stat, float seconds);
// A new maximum: 0 resets the statistic. Otherwise, from a maximum above
// 0, each fraction keeps its points moved by the points the maximum moved
// (a rise adds no more than the fraction lacked), and its rate keeps its
// points per second.
void CharStatSetMax (CharStat * stat, uint32_t maximum);
float CharStatShown (const CharStat & stat);

struct CharVisibleData {
    uint16_t guild;
    uint8_t primary;
    uint8_t secondary;
    uint8_t level; // CHAR_LEVEL_UNSET when unset
    uint8_t teamColor; // 1..7, 0 none
    uint8_t spare;
    uint8_t poseStyle; // 0 none, 1..5
    CharStat stats[AV_CHAR_STATS];
    uint32_t status;
};

// The agent's record, created in the initial state on first use; null
// (logged) for an id at or past AGENT_ID_LIMIT.
CharVisibleData * CharVisGet (AgentId agent);
// The record when there is one.
CharVisibleData * CharVisFind (AgentId agent);
// Back to the initial state (when there is a record).
void CharVisReset (AgentId agent);

// Readers answer for the initial state without a record.
uint8_t CharVisGetLevel (AgentId agent);
// which 0: primary, else secondary.
uint8_t CharVisGetProfession (AgentId agent, unsigned which);
// A record whose level is set.
bool CharVisIsKnown (AgentId agent);
// A statistic index past the two reads as without a record (fraction 1).
void CharVisGetStat (AgentId agent, unsigned stat, CharStatInfo * info);
uint32_t CharVisGetStatus (AgentId agent);

void CharVisSetGuild (AgentId agent, uint16_t guild);
// Posts UI_MSG_AGENT_PROFESSIONS.
void CharVisSetProfessions (AgentId agent, uint8_t primary, uint8_t secondary);
// Posts UI_MSG_AGENT_LEVEL.
void CharVisSetLevel (AgentId agent, uint8_t level);
// Refreshes the agent's selection marker.
void CharVisSetTeamColor (AgentId agent, uint8_t color);
void CharVisSetPoseStyle (AgentId agent, uint8_t style);

// The statistic entries; a statistic index past the two is refused with a
// log line. Set current: the current fraction.
void CharVisSetStatCurrent (AgentId agent, unsigned stat, float fraction);
// rescale: CharStatSetMax unless dead; else (an agent without a view) the
// maximum is stored as it comes.
void CharVisSetStatMax (AgentId agent, unsigned stat, uint32_t maximum, bool rescale);
// The target fraction and its rate.
void CharVisSetStatRates (AgentId agent, unsigned stat, float target, float rate);
// The rate of the current fraction.
void CharVisSetStatRate (AgentId agent, unsigned stat, float rate);
// Applies amount; the change applied (0 when skipped: flags
// CHAR_STAT_CHANGE_VIEW_ONLY with skipViewOnly).
float CharVisStatChange (AgentId agent, unsigned stat, float amount, uint32_t flags, bool skipViewOnly);
// Damage to the stored health, unless flags CHAR_DAMAGE_SHOW_ONLY; the
// change applied. Damage is never positive: a positive amount counts as 0,
// logged.
float CharVisDamage (AgentId agent, float amount, uint32_t flags);

// Set: stores the status; a dead one zeroes the current fraction and its
// rate of both statistics; post posts UI_MSG_AGENT_EFFECT_FLAGS with every
// posted bit. Change: stores it; only a status that becomes dead zeroes
// them; post posts the bits that changed, when any posted bit changed.
void CharVisSetStatus (AgentId agent, uint32_t status, bool post);
void CharVisChangeStatus (AgentId agent, uint32_t status, bool post);

// The frame: both statistics of every record advance.
void CharVisAdvanceAll (float seconds);
// Frees every record (at the agent view's stop).
void CharVisShutdown ();
unsigned CharVisCount ();
