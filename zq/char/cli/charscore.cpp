// The score history of a match between teams and the score summary.
#include "zq/char/cli/charscore.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"

namespace {

// One series per team index; index 0 stays empty.
TArray<uint8_t> s_series[CHAR_SCORE_TEAMS_MAX + 1];

// Both bounds are inclusive. The two writers call this before touching a series, so a refused call
// leaves the history as it was.
bool Fits (unsigned teams, unsigned slices) {
    if (teams > CHAR_SCORE_TEAMS_MAX || slices > CHAR_SCORE_SLICES_MAX) {
        LogMsg(2, "CharCli: a score history of %u teams and %u slices is past the bound", teams, slices);
        return false;
    }
    return true;
}

} // namespace

unsigned CharCliScoreEnumTeams (unsigned * iterator) {
    while (*iterator < CHAR_SCORE_TEAMS_MAX) {
        // The iterator holds the last index looked at, so stepping first skips the empty index 0
        // and ends on the highest team.
        const unsigned team = ++*iterator;
        if (s_series[team].Count())
            return team;
    }
    return 0;
}

void CharCliScoreGetSamples (unsigned team, unsigned scoreType, TArray<uint32_t> * samples) {
    if (team > CHAR_SCORE_TEAMS_MAX || scoreType >= CHAR_SCORES_TEAM)
        return;
    const TArray<uint8_t> & s = s_series[team];
    for (unsigned i = scoreType; i < s.Count(); i += CHAR_SCORES_TEAM)
        samples->ArrayAdd(s[i]);
}

bool CharCliScoreSetHistory (unsigned teams, unsigned slices, const uint8_t values[]) {
    if (!Fits(teams, slices))
        return false;
    // Every series is emptied, not just the first ones, or a smaller match would keep teams of the
    // one before.
    for (TArray<uint8_t> & s : s_series)
        s.ArraySetCount(0);
    // With 2 teams, slice 1 of team 0 starts at value (1 * 2 + 0) * 3 = 6 and goes to series 1.
    for (unsigned t = 0; t < teams; ++t)
        for (unsigned k = 0; k < slices; ++k)
            s_series[t + 1].ArrayAppend(values + (k * teams + t) * CHAR_SCORES_TEAM, CHAR_SCORES_TEAM);
    FrameBroadcast(UI_MSG_SCORE_HISTORY_RESET, nullptr, nullptr);
    return true;
}

bool CharCliScoreAddSlice (unsigned teams, const uint8_t values[]) {
    // Team 1 stands for the whole history: 12 stored values are 4 slices, so this one is the
    // fifth.
    const unsigned slices = s_series[1].Count() / CHAR_SCORES_TEAM + 1;
    if (!Fits(teams, slices))
        return false;
    for (unsigned t = 0; t < teams; ++t)
        s_series[t + 1].ArrayAppend(values + t * CHAR_SCORES_TEAM, CHAR_SCORES_TEAM);
    uint32_t count = slices;
    FrameBroadcast(UI_MSG_SCORE_HISTORY_SLICE, &count, nullptr);
    return true;
}

bool CharCliScoreGet (CharScoreEntry * entry) {
    unsigned iterator = 0;
    const unsigned team = CharCliScoreEnumTeams(&iterator);
    if (!team)
        return false;
    // A null entry just asks whether there is a history. The team found has at least one whole
    // slice, so counting back from the end cannot wrap.
    if (entry) {
        const TArray<uint8_t> & s = s_series[team];
        entry->team = team;
        entry->slices = s.Count() / CHAR_SCORES_TEAM;
        for (unsigned k = 0; k < CHAR_SCORES_TEAM; ++k)
            entry->latest[k] = s[s.Count() - CHAR_SCORES_TEAM + k];
    }
    return true;
}
