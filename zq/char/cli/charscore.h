// The score history of a match between teams and the character's score
// entry.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

// The score history of a match between teams: one series per team index
// (1 and up), each a run of time slices holding CHAR_SCORES_TEAM values of
// 0..255. Until its server message is known the history is filled through
// the setters below, which post the broadcasts the score chart follows.
constexpr unsigned CHAR_SCORES_TEAM = 3;
// Team indices run 1..CHAR_SCORE_TEAMS_MAX; a series keeps at most
// CHAR_SCORE_SLICES_MAX slices (later slices are refused, logged).
constexpr unsigned CHAR_SCORE_TEAMS_MAX = 16;
constexpr unsigned CHAR_SCORE_SLICES_MAX = 65536;
constexpr uint32_t UI_MSG_SCORE_SUMMARY = 0x10000158; // UiMsgScoreSummary
constexpr uint32_t UI_MSG_SCORE_HISTORY_RESET = 0x10000159; // none
constexpr uint32_t UI_MSG_SCORE_HISTORY_SLICE = 0x1000015a; // {slice count}
struct UiMsgScoreSummary {
    uint32_t colorId1;
    const wchar_t * text1; // coded
    uint32_t colorId2;
    const wchar_t * text2; // coded
    uint32_t unused;
};
static_assert(sizeof(UiMsgScoreSummary) == 20);
// The game server's score summary of a match between two teams:
// CHAR_MSG_SCORE_SUMMARY {first team's colour, its text id, second team's
// colour, its text id} (both colours 0: the first text alone; text id 0:
// no text), broadcast as UI_MSG_SCORE_SUMMARY with the texts coded.
constexpr uint32_t CHAR_MSG_SCORE_SUMMARY = 0x7e18;
struct MsgConn;
unsigned CharCliOnScoreSummary (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// The next team index after *iterator (start 0) whose series holds a slice;
// 0 ends the walk.
unsigned CharCliScoreEnumTeams (unsigned * iterator);
// Appends the score type's value of every slice of the team's series,
// oldest first.
void CharCliScoreGetSamples (unsigned team, unsigned scoreType, TArray<uint32_t> * samples);
// Replaces the whole history by slices x teams slices (values in slice,
// team, type order; team t of the values is index t + 1) and posts
// UI_MSG_SCORE_HISTORY_RESET. False (nothing changed, logged) past a bound.
bool CharCliScoreSetHistory (unsigned teams, unsigned slices, const uint8_t values[]); // Only the tests call this.
// Appends one slice to every team's series (values in team, type order)
// and posts UI_MSG_SCORE_HISTORY_SLICE with the slice count.
bool CharCliScoreAddSlice (unsigned teams, const uint8_t values[]); // Only the tests call this.
// The character's score entry: the first team series of the score history
// that holds a slice, with its slice count and the latest slice's values
// by score type. False (the entry left as it was) while the history is
// empty.
struct CharScoreEntry {
    unsigned team;
    unsigned slices;
    uint8_t latest[CHAR_SCORES_TEAM];
};
bool CharCliScoreGet (CharScoreEntry * entry);
