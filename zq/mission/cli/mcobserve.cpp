// Observable games: announced in batches, published by the server.
#include "zq/mission/cli/missionlocal.h"

#include "zq/mission/cli/mcwire.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

namespace {

// The pool goes first because its address is held in the game. The team names point into it and
// end with it.
void FreeGame (ObservedGame * game) {
    MemFree(game->namePool);
    MemFree(game);
}

// The count is reset because the array would otherwise keep pointers to freed games.
void FreeAll (TArray<ObservedGame *> & games) {
    for (ObservedGame * game : games)
        FreeGame(game);
    games.ArraySetCount(0);
}

} // namespace

// A game sits in one list at a time, so clearing both frees each game once.
void MissionObserveReset (MissionContext * context) {
    FreeAll(context->observed);
    FreeAll(context->announced);
}

unsigned MissionCliGetObservedCount () {
    return MissionCliContext()->observed.Count();
}

// Sees published games only. The pointer holds until the next publish or reset, both of which free
// the list.
const ObservedGame * MissionCliGetObservedGame (unsigned index) {
    MissionContext * context = MissionCliContext();
    return index < context->observed.Count() ? context->observed[index] : nullptr;
}

const ObservedGame * MissionCliFindObservedGame (uint32_t gameKey) {
    for (ObservedGame * game : MissionCliContext()->observed)
        if (game->gameKey == gameKey)
            return game;
    return nullptr;
}

// True means that the game is listed and the request was handed on, not that the server agreed.
bool MissionCliObserveGame (uint32_t gameKey) {
    if (!MissionCliFindObservedGame(gameKey)) {
        LogMsg(2, "Mission: game %u to observe is not listed", gameKey);
        return false;
    }
    MissionCliSendRecord(McMsgValue{ MC_MSG_OBSERVE, gameKey });
    return true;
}

unsigned MissionCliOnObserveAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    McMsgObserveAdd local;
    const McMsgObserveAdd * m = MissionCliArrayRecord(&local, record, bytes, offsetof(McMsgObserveAdd, teams), sizeof(local.teams[0]), &local.teamCount);
    if (!m)
        return 1;
    // The limit counts the batch being gathered, not the published list.
    if (MissionCliContext()->announced.Count() >= MISSION_OBSERVED_GAMES_MAX) {
        LogMsg(2, "Mission: observable game %u refused, %u are announced already", m->gameKey, MISSION_OBSERVED_GAMES_MAX);
        return 1;
    }
    auto * game = static_cast<ObservedGame *>(MemAlloc(sizeof(ObservedGame), MEM_FLAG_ZERO, __FILE__, __LINE__));
    game->gameKey = m->gameKey;
    game->gameMissionId = m->missionId;
    game->gameMinutes = m->minutes;
    game->gameValue3 = m->value3;
    game->gameValue4 = m->value4;
    game->gameValue5 = m->value5;
    // Capped at 2, and both loops below rely on this count.
    game->teamCount = m->teamCount <= 2 ? m->teamCount : 2;
    // All names share one block, terminators included: "ab" and "c" need 3 + 2 = 5 characters.
    // With no teams the pool stays null and neither loop runs.
    unsigned chars = 0;
    for (unsigned i = 0; i < game->teamCount; ++i)
        chars += StrLen(m->teams[i].name) + 1;
    game->namePool = chars ? static_cast<wchar_t *>(MemAlloc(chars * sizeof(wchar_t), 0, __FILE__, __LINE__)) : nullptr;
    wchar_t * at = game->namePool;
    for (unsigned i = 0; i < game->teamCount; ++i) {
        const McMsgObservedTeam & w = m->teams[i];
        ObservedTeam & t = game->teams[i];
        // Bit 0 and bit 1 are split out: flags of 2 give 0 and 1.
        t.teamFlagA = w.flags & 1;
        t.teamHasEmblem = (w.flags >> 1) & 1;
        t.teamColor = w.color;
        for (unsigned e = 0; e < 7; ++e)
            t.emblem[e] = w.emblem[e];
        unsigned n = StrLen(w.name) + 1;
        MemCopy(at, w.name, n * sizeof(wchar_t));
        t.teamName = at;
        at += n;
    }
    MissionCliContext()->announced.ArrayAdd(game);
    return 1;
}

unsigned MissionCliOnObservePublish (void *, MsgConn *, const void *, unsigned) {
    MissionContext * context = MissionCliContext();
    FreeAll(context->observed);
    for (ObservedGame * game : context->announced)
        context->observed.ArrayAdd(game);
    // Ownership has moved to the published list, so the pointers are dropped without freeing. The
    // broadcast follows, when the new list is complete; an empty batch publishes an empty list.
    context->announced.ArraySetCount(0);
    MissionCliPost(UI_MSG_MISSION_OBSERVE_CHANGED, nullptr);
    return 1;
}
