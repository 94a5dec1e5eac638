// The controlled character's stats, factions' caps, levels and leaning.
#pragma once

#include <cstdint>

// The caps of the four factions' available points (stats 1, 3, 11 and 5);
// a change broadcasts UI_MSG_FACTION_MAX_CHANGED + faction, no payload. A
// faction past CHAR_FACTIONS is refused, logged.
constexpr unsigned CHAR_FACTIONS = 4;
constexpr uint32_t UI_MSG_FACTION_MAX_CHANGED = 0x10000067; // to 0x1000006a
bool CharCliSetFactionMax (unsigned faction, uint32_t cap); // Only the tests call this.
uint32_t CharCliGetFactionMax0 ();
uint32_t CharCliGetFactionMax1 ();
uint32_t CharCliGetFactionMax2 ();
uint32_t CharCliGetFactionMax3 ();

// The level that holds an experience total: the experience at its start
// and at the start of the next level, CHAR_LEVEL_TERM_TOP at the top level
// (CHAR_LEVELS).
constexpr unsigned CHAR_LEVELS = 20;
constexpr uint32_t CHAR_LEVEL_TERM_TOP = 0xffffffff;
void CharCliGetLevelRange (uint32_t experience, uint32_t * levelStart, uint32_t * levelTerm);
// The experience at which a level starts (1 .. CHAR_LEVELS; 0 reads as 1,
// a level past the top as the top).
uint32_t CharCliGetLevelStart (unsigned level);
// The controlled character's stats (index below CHAR_STATS): 1 and 3 the
// faction points, 11 the reward points, 13 the unspent skill points, 14
// the skill points earned. Another index reads 0 and is refused, logged.
constexpr unsigned CHAR_STATS = 15;
constexpr unsigned CHAR_STAT_SKILL_POINTS = 13;
constexpr unsigned CHAR_STAT_SKILL_POINTS_EARNED = 14;
// A skill's price at a trainer by the skill points spent (20 and more: the
// last price), and the points spent: stat 14 less stat 13, 0 (logged) when
// more are unspent than were earned.
uint32_t CharCliGetSkillPrice (uint32_t spent);
uint32_t CharCliGetSkillPriceIndex ();
// A change of a stat broadcasts UI_MSG_CHAR_STAT_CHANGED, its index as the
// message itself.
constexpr uint32_t UI_MSG_CHAR_STAT_CHANGED = 0x10000066;
bool CharCliSetStat (unsigned index, uint32_t value);
uint32_t CharCliGetStat (unsigned index);
constexpr unsigned CHAR_STAT_EXPERIENCE = 0;
constexpr unsigned CHAR_STAT_LEVEL = 9;
// The controlled character's leaning by its faction totals (stats 2 and
// 4): CHAR_FACTION_0 or CHAR_FACTION_1 for the larger, CHAR_ALLEGIANCE_NEUTRAL
// when they are equal.
constexpr unsigned CHAR_FACTION_0 = 0;
constexpr unsigned CHAR_FACTION_1 = 1;
constexpr unsigned CHAR_ALLEGIANCE_NEUTRAL = 4;
constexpr unsigned CHAR_STAT_FACTION_0 = 1;
constexpr unsigned CHAR_STAT_FACTION_0_TOTAL = 2;
constexpr unsigned CHAR_STAT_FACTION_1 = 3;
constexpr unsigned CHAR_STAT_FACTION_1_TOTAL = 4;
unsigned CharCliGetAllegiance ();
