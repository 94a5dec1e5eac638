// Tournaments: lists replaced in batches, the player's team entries, the
// rounds' match records, and the notice about the next tournament.
#include "zq/mission/cli/missionlocal.h"

#include "zq/mission/cli/mcextern.h"
#include "zq/mission/cli/mcwire.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

namespace {

// An age below this answers the poll locally. The comparison is strict, so 1999 ms is answered
// from here and 2000 ms goes to the server.
constexpr unsigned POLL_RECENT_MS = 2000;
// Only an age above this drops the stored round value: at 60000 ms it is still sent, at 60001 ms
// the poll carries 0.
constexpr unsigned POLL_STALE_MS = 60000;

// The array must own its records when this is called. Attaching hands the pending records to a
// round, so that path empties the pending array without coming here.
void FreeMatches (TArray<MatchRecord *> & matches) {
    for (MatchRecord * m : matches)
        MemFree(m);
    matches.ArraySetCount(0);
}

// Leaves the tournament itself usable with no rounds, which the clear handler relies on. Slots are
// indexed by round number, so null holes are normal.
void FreeRounds (Tournament * t) {
    for (TournamentRound * r : t->rounds) {
        if (!r)
            continue;
        // The records are reachable only through this array, so they have to be freed before the
        // destructor ends the array's life.
        FreeMatches(r->matches);
        // The round was built by placement new in a MemAlloc block, so the destructor runs by hand
        // and the block goes back through MemFree instead of delete.
        r->~TournamentRound();
        MemFree(r);
    }
    t->rounds.ArraySetAlloc(0, 0);
}

// Touches neither the slot in byId nor the live count. The caller has to overwrite or empty the
// slot and keep the count right.
void FreeTournament (Tournament * t) {
    FreeRounds(t);
    t->~Tournament();
    MemFree(t);
}

void FreeList (TournamentList * list) {
    for (Tournament * t : list->byId)
        if (t)
            FreeTournament(t);
    list->byId.ArraySetAlloc(0, 0);
    // FreeTournament does no counting, so the count is reset here together with the array.
    list->live = 0;
}

void FreeEntries (MissionContext * context) {
    for (TournamentEntry * e : context->entries)
        MemFree(e);
    context->entries.ArraySetCount(0);
}

// Gives null both for an id past the array and for a hole inside it. The caller picks the list:
// getters search the current one, message handlers the building one.
Tournament * Find (TournamentList * list, uint32_t id) {
    return id < list->byId.Count() ? list->byId[id] : nullptr;
}

// Adding an entry does not check for an equal key, so several can share one; the earliest in array
// order is found.
TournamentEntry * EntryOf (MissionContext * context, uint32_t key) {
    for (TournamentEntry * e : context->entries)
        if (e->entryKey == key)
            return e;
    return nullptr;
}

// Removes the first entry with the key (and the value, when second is
// non-zero); the last entry takes its place.
bool RemoveEntry (MissionContext * context, uint32_t key, uint32_t second) {
    for (unsigned i = 0; i < context->entries.Count(); ++i) {
        TournamentEntry * e = context->entries[i];
        // Zero for second matches any value, so an entry whose value is 0 cannot be singled out by
        // its value.
        if (e->entryKey == key && (!second || e->entryValue == second)) {
            MemFree(e);
            // This changes the order, and with it which duplicate EntryOf finds. With values 10,
            // 20, 30 under one key, removing the first leaves 30, 20, and the key then reads 30.
            context->entries.ArrayRemoveAtFast(i);
            return true;
        }
    }
    return false;
}

// Inside a batch the changes go to a list the getters do not read yet, so the message is held
// back; the end of the batch posts one for the whole.
void PostTable (MissionContext * context) {
    if (!MissionIsBatching(context))
        MissionCliPost(UI_MSG_TOURNAMENT_TABLE_CHANGED, nullptr);
}

void CopyName (wchar_t dst[], const wchar_t src[], unsigned chars) {
    StrCopy(dst, src, chars);
}

// Places a tournament built from the message into the building list; false
// (nothing placed) for an id past the bound.
bool AddTournament (MissionContext * context, const McMsgTournament & m) {
    uint32_t id = m.fields[0];
    // The id becomes an array index below, so this bound also limits how far byId can grow. The
    // compare is unsigned, which refuses 0xffffffff as well.
    if (id > MISSION_TOURNAMENT_ID_MAX) {
        LogMsg(2, "Mission: tournament id %u is past the last", id);
        return false;
    }
    void * block = MemAlloc(sizeof(Tournament), MEM_FLAG_ZERO, __FILE__, __LINE__);
    auto * t = new (block) Tournament();
    // The raw slots are kept whole beside the named members, so the loop bound has to match the
    // size of fields in McMsgTournament.
    for (unsigned i = 0; i < 23; ++i)
        t->fields[i] = m.fields[i];
    t->tournamentId = id;
    t->tournamentKind = m.fields[1];
    t->nameTextId = m.fields[2];
    t->tournamentValue4 = m.fields[3];
    // The message carries an age in seconds, which is turned into a point on the local clock. With
    // the clock at 10000 and an age of 700, startTime is 9300; a startDelay of 600 then puts the
    // start at 9900.
    t->startTime = TimeGetSeconds() - m.fields[4];
    t->startDelay = m.fields[7];
    t->displayNumber1 = m.fields[10];
    t->roundFormat = m.fields[11];
    t->displayNumber2 = m.fields[12];
    t->tournamentState = m.fields[22];
    TournamentList * list = context->buildingList;
    if (id >= list->byId.Count()) {
        unsigned old = list->byId.Count();
        list->byId.ArraySetCount(id + 1);
        // The new slots must be nulled because lookups and FreeList take a non-null slot for a
        // tournament. Id 5 in an empty list makes six slots, of which 0 to 4 stay null.
        for (unsigned i = old; i <= id; ++i)
            list->byId[i] = nullptr;
    }
    // An id already present is replaced: the old tournament goes with its rounds, and live stays
    // as it is because the number of filled slots does not change.
    if (list->byId[id])
        FreeTournament(list->byId[id]);
    else
        ++list->live;
    list->byId[id] = t;
    return true;
}

} // namespace

// There is no separate flag for an open batch; the two list pointers differ exactly while one is
// open.
bool MissionIsBatching (const MissionContext * context) {
    return context->currentList != context->buildingList;
}

// Pointing both pointers at the same list also closes a batch that was open. Nothing is posted, so
// the interface is not told from here.
void MissionTournamentReset (MissionContext * context) {
    FreeList(&context->tournLists[0]);
    FreeList(&context->tournLists[1]);
    context->currentList = &context->tournLists[0];
    context->buildingList = &context->tournLists[0];
    context->noticeFlags = 0;
    FreeEntries(context);
    FreeMatches(context->pendingMatches);
}

// Reads the current list, so an open batch stays invisible. The list owns the result, which dies
// when a remove, a replace or the end of a batch frees it.
const Tournament * MissionCliGetTournament (uint32_t id) {
    return Find(MissionCliContext()->currentList, id);
}

// The caller starts the cursor at 0 and passes it back unchanged. Results come in ascending id
// order; with ids 5 and 7 the cursor reads 6 after the first call and 8 after the second.
const Tournament * MissionCliEnumTournaments (unsigned * cursor) {
    TournamentList * list = MissionCliContext()->currentList;
    while (*cursor < list->byId.Count()) {
        Tournament * t = list->byId[(*cursor)++];
        if (t)
            return t;
    }
    return nullptr;
}

unsigned MissionCliGetTournamentCount () {
    // The array size would count holes: ids 5 and 7 alone take eight slots but give a live count
    // of 2.
    return MissionCliContext()->currentList->live;
}

// A result of 0 means either no entry or an entry whose value is 0. Entries exist once, not per
// list, so an open batch already shows here.
unsigned MissionCliGetEntryValue (uint32_t tournamentId) {
    TournamentEntry * e = EntryOf(MissionCliContext(), tournamentId);
    return e ? e->entryValue : 0;
}

unsigned MissionCliGetEntryStatus (uint32_t tournamentId) {
    TournamentEntry * e = EntryOf(MissionCliContext(), tournamentId);
    return e ? e->entryStatus : 0;
}

const MatchRecord * MissionCliGetMatchRecord (uint32_t tournamentId, unsigned round, unsigned index) {
    Tournament * t = Find(MissionCliContext()->currentList, tournamentId);
    if (!t || round >= t->rounds.Count() || !t->rounds[round])
        return nullptr;
    TournamentRound * r = t->rounds[round];
    return index < r->matches.Count() ? r->matches[index] : nullptr;
}

unsigned MissionCliGetMatchCount (uint32_t tournamentId, unsigned round) {
    Tournament * t = Find(MissionCliContext()->currentList, tournamentId);
    if (!t || round >= t->rounds.Count() || !t->rounds[round])
        return 0;
    return t->rounds[round]->matches.Count();
}

// Returns the age in milliseconds when the last poll or attach is too recent, and 0 when a poll
// was sent or the tournament is unknown.
unsigned MissionCliPollTournamentRound (uint32_t tournamentId, unsigned round) {
    Tournament * t = Find(MissionCliContext()->currentList, tournamentId);
    if (!t)
        return 0;
    TournamentRound * r = round < t->rounds.Count() ? t->rounds[round] : nullptr;
    uint32_t value = r ? r->roundValue : 0;
    unsigned now = TimeGetMs();
    if (r && r->roundTime) {
        // Unsigned subtraction keeps the age right when the millisecond clock wraps: from
        // 0xffffff00 to 0x100 it gives 512.
        unsigned elapsed = now - r->roundTime;
        if (elapsed < POLL_RECENT_MS)
            return elapsed;
        if (elapsed > POLL_STALE_MS)
            value = 0;
    }
    // Zero in roundTime means no time is known, so a clock reading of 0 is stored as 1. Without a
    // round there is nowhere to store the time, and repeated polls are not held back.
    if (r)
        r->roundTime = now ? now : 1;
    MissionCliSendRecord(McMsgValue3{ MC_MSG_POLL_ROUND, tournamentId, round, value });
    return 0;
}

// Walks the current list for the eligible tournament with the fewest seconds to its start and
// posts it, or withdraws an earlier notice if none is left.
void MissionCliUpdateTournamentNotice () {
    MissionContext * context = MissionCliContext();
    // A batch empties the entries at its beginning while the old list is still current, so
    // choosing now would pair new entries with old tournaments.
    if (MissionIsBatching(context) || !context->currentList->live)
        return;
    unsigned type = ConstMissionGetClientData(context->missionId).missionType;
    if (type != 4 && type != 15)
        return;
    bool found = false;
    MissionMsgTournamentNotice best = {};
    unsigned now = TimeGetSeconds();
    for (Tournament * t : context->currentList->byId) {
        if (!t)
            continue;
        TournamentEntry * e = EntryOf(context, t->tournamentId);
        if (!e)
            continue;
        // Kind 1 belongs to mission type 4 and kind 0 to type 15; other kinds, such as 2, pass in
        // both.
        if ((t->tournamentKind == 1 && type != 4) || (t->tournamentKind == 0 && type != 15))
            continue;
        uint32_t start = t->startTime + t->startDelay;
        // The signed view tells a past start from a future one. With start 9900 and now 10000 the
        // difference is -100 and remaining becomes 0; taken unsigned it would be 4294967196.
        unsigned remaining = (int32_t)(start - now) > 0 ? start - now : 0;
        // On a tie the one found first stays, which is the lower id, since the list is walked by
        // ascending id.
        if (found && remaining >= best.secondsToStart)
            continue;
        switch (e->entryStatus) {
            case 1:
            case 4:
            case 6:
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
            case 12:
                break;
            default:
                // Inside a switch, continue goes on with the surrounding loop, so a status such as
                // 0, 2, 3 or 5 skips the tournament.
                continue;
        }
        const wchar_t * text;
        unsigned urgency;
        switch (t->tournamentState) {
            case 2: {
                unsigned textId;
                // Status 1 is decided before the party is looked at; only the other accepted
                // statuses depend on it.
                if (e->entryStatus == 1) {
                    textId = 63053, urgency = 4;
                } else if (PartyCliIsStateThreeOrOption()) {
                    textId = 59885;
                    urgency = (PartyCliHasPartyState() && (PartyCliGetPartyFlags() & 0x80)) ? 6 : 4;
                } else {
                    textId = 61782, urgency = 5;
                }
                // Number and value alternate up to the closing 0, so a new argument has to be
                // added as a pair in front of it.
                text = TextEncodeFormat(textId, 1, t->displayNumber1, 2, t->displayNumber2, 10, TextEncode(t->nameTextId), 7, e->entryName, 11, ConstTournamentFormatRound(*t), 0);
                break;
            }
            case 3:
                text = TextEncodeFormat(59901, 10, TextEncode(t->nameTextId), 11, ConstTournamentFormatRound(*t), 1, t->displayNumber1, 2, t->displayNumber2, 0);
                urgency = 4;
                break;
            case 1:
                text = TextEncodeFormat(59884, 10, TextEncode(t->nameTextId), 0);
                urgency = 4;
                break;
            default:
                continue;
        }
        found = true;
        // Later rounds of the loop may encode further texts, so the text kept here has to stay
        // valid until the post below.
        best = { text, urgency, t->tournamentId, remaining };
    }
    if (found) {
        MissionCliPost(UI_MSG_TOURNAMENT_NOTICE, &best);
        // This bit remembers that a notice is out, so that the empty one which withdraws it is
        // posted once and not on every later update.
        context->noticeFlags |= 0x02;
    } else if (context->noticeFlags & 0x02) {
        MissionMsgTournamentNotice none = {};
        MissionCliPost(UI_MSG_TOURNAMENT_NOTICE, &none);
        context->noticeFlags &= ~0x02u;
    }
}

unsigned MissionCliOnTournBegin (void *, MsgConn *, const void *, unsigned) {
    MissionContext * context = MissionCliContext();
    // Going on here would empty the half-filled list and lose what the open batch has added so
    // far.
    if (MissionIsBatching(context)) {
        LogMsg(2, "Mission: tournament batch begins while one is open");
        return 1;
    }
    // The two lists take turns: the one not shown is emptied and filled while the getters keep
    // reading the other.
    context->buildingList = context->currentList == &context->tournLists[0] ? &context->tournLists[1] : &context->tournLists[0];
    FreeList(context->buildingList);
    FreeEntries(context);
    return 1;
}

unsigned MissionCliOnTournEnd (void *, MsgConn *, const void *, unsigned) {
    MissionContext * context = MissionCliContext();
    if (!MissionIsBatching(context)) {
        LogMsg(2, "Mission: tournament batch ends while none is open");
        return 1;
    }
    FreeList(context->currentList);
    // The pointers have to be equal before the notice is updated, because that function returns at
    // once while a batch is open.
    context->currentList = context->buildingList;
    MissionCliPost(UI_MSG_TOURNAMENT_LIST_CHANGED, nullptr);
    MissionCliPost(UI_MSG_TOURNAMENT_TABLE_CHANGED, nullptr);
    MissionCliUpdateTournamentNotice();
    return 1;
}

unsigned MissionCliOnTournAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgTournament))
        return 1;
    MissionContext * context = MissionCliContext();
    if (!AddTournament(context, *static_cast<const McMsgTournament *>(record)))
        return 1;
    PostTable(context);
    MissionCliUpdateTournamentNotice();
    return 1;
}

unsigned MissionCliOnTournRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue))
        return 1;
    uint32_t id = static_cast<const McMsgValue *>(record)->value;
    MissionContext * context = MissionCliContext();
    // The entry goes before the tournament is looked up, so it is removed even when the id is
    // unknown.
    RemoveEntry(context, id, 0);
    TournamentList * list = context->buildingList;
    Tournament * t = Find(list, id);
    if (!t) {
        LogMsg(2, "Mission: tournament %u to remove does not exist", id);
        return 1;
    }
    FreeTournament(t);
    // The slot stays as a hole and the array does not shrink, since the ids of the others are
    // their indexes.
    list->byId[id] = nullptr;
    --list->live;
    PostTable(context);
    return 1;
}

unsigned MissionCliOnTournClear (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue))
        return 1;
    uint32_t id = static_cast<const McMsgValue *>(record)->value;
    MissionContext * context = MissionCliContext();
    Tournament * t = Find(context->buildingList, id);
    if (!t) {
        LogMsg(2, "Mission: tournament %u to clear does not exist", id);
        return 1;
    }
    // The tournament itself stays in the list; only its rounds and the first entry with its id go.
    FreeRounds(t);
    RemoveEntry(context, id, 0);
    PostTable(context);
    MissionCliUpdateTournamentNotice();
    return 1;
}

unsigned MissionCliOnTournReplace (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgTournament))
        return 1;
    auto * m = static_cast<const McMsgTournament *>(record);
    MissionContext * context = MissionCliContext();
    // The tournament must exist already, so a replace cannot grow the list. AddTournament then
    // builds a new one, and the rounds of the old are lost.
    if (!Find(context->buildingList, m->fields[0])) {
        LogMsg(2, "Mission: tournament %u to replace does not exist", m->fields[0]);
        return 1;
    }
    if (!AddTournament(context, *m))
        return 1;
    PostTable(context);
    MissionCliUpdateTournamentNotice();
    return 1;
}

unsigned MissionCliOnEntryAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgEntry))
        return 1;
    auto * m = static_cast<const McMsgEntry *>(record);
    if (MissionCliContext()->entries.Count() >= MISSION_TOURNAMENT_ENTRIES_MAX) {
        LogMsg(2, "Mission: tournament entry %u refused, %u are kept already", m->key, MISSION_TOURNAMENT_ENTRIES_MAX);
        return 1;
    }
    // Entries are filled in without a constructor, which is why freeing them needs MemFree alone.
    auto * e = static_cast<TournamentEntry *>(MemAlloc(sizeof(TournamentEntry), MEM_FLAG_ZERO, __FILE__, __LINE__));
    e->entryKey = m->key;
    e->entryValue = m->value;
    e->entryStatus = m->status;
    CopyName(e->entryName, m->name, MISSION_TOURNAMENT_NAME_CHARS);
    MissionCliContext()->entries.ArrayAdd(e);
    // Posted during a batch too, since entries have no hidden second copy.
    MissionCliPost(UI_MSG_TOURNAMENT_LIST_CHANGED, nullptr);
    MissionCliUpdateTournamentNotice();
    return 1;
}

unsigned MissionCliOnEntryRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue2))
        return 1;
    auto * m = static_cast<const McMsgValue2 *>(record);
    if (!RemoveEntry(MissionCliContext(), m->a, m->b))
        return 1;
    MissionCliPost(UI_MSG_TOURNAMENT_LIST_CHANGED, nullptr);
    MissionCliUpdateTournamentNotice();
    return 1;
}

unsigned MissionCliOnEntryUpdate (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgEntry))
        return 1;
    auto * m = static_cast<const McMsgEntry *>(record);
    MissionContext * context = MissionCliContext();
    if (TournamentEntry * e = EntryOf(context, m->key)) {
        e->entryValue = m->value;
        e->entryStatus = m->status;
        CopyName(e->entryName, m->name, MISSION_TOURNAMENT_NAME_CHARS);
    }
    MissionCliPost(UI_MSG_TOURNAMENT_LIST_CHANGED, nullptr);
    MissionCliUpdateTournamentNotice();
    return 1;
}

unsigned MissionCliOnMatchAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgMatch))
        return 1;
    auto * m = static_cast<const McMsgMatch *>(record);
    if (MissionCliContext()->pendingMatches.Count() >= MISSION_PENDING_MATCHES_MAX) {
        LogMsg(2, "Mission: match record refused, %u wait for their round already", MISSION_PENDING_MATCHES_MAX);
        return 1;
    }
    auto * r = static_cast<MatchRecord *>(MemAlloc(sizeof(MatchRecord), MEM_FLAG_ZERO, __FILE__, __LINE__));
    r->field1 = m->field1;
    CopyName(r->name, m->name, MISSION_TOURNAMENT_NAME_CHARS);
    CopyName(r->tag, m->tag, 5);
    // Values from 0xffff upwards become -1, while 5 stays 5.
    r->field4 = m->field4 >= 0xffff ? -1 : (int32_t)m->field4;
    for (unsigned i = 0; i < 16; ++i)
        r->fields[i] = m->fields[i];
    MissionCliContext()->pendingMatches.ArrayAdd(r);
    return 1;
}

unsigned MissionCliOnMatchAttach (void *, MsgConn *, const void * record, unsigned bytes) {
    if (bytes < sizeof(McMsgValue3))
        return 1;
    auto * m = static_cast<const McMsgValue3 *>(record);
    MissionContext * context = MissionCliContext();
    Tournament * t = Find(context->buildingList, m->a);
    if (!t) {
        // Dropping the waiting records keeps them from ending up in the round that the next attach
        // names.
        FreeMatches(context->pendingMatches);
        return 1;
    }
    unsigned round = m->b;
    if (round >= t->rounds.Count()) {
        unsigned old = t->rounds.Count();
        t->rounds.ArraySetCount(round + 1);
        for (unsigned i = old; i <= round; ++i)
            t->rounds[i] = nullptr;
    }
    TournamentRound * r = t->rounds[round];
    if (!r) {
        void * block = MemAlloc(sizeof(TournamentRound), MEM_FLAG_ZERO, __FILE__, __LINE__);
        r = new (block) TournamentRound();
        t->rounds[round] = r;
    }
    unsigned now = TimeGetMs();
    // Stamping the time here makes the attach count as a poll, so a poll soon afterwards is
    // answered without a message.
    r->roundTime = now ? now : 1;
    r->roundValue = m->c;
    // An attach replaces the round's earlier records and does not add to them.
    FreeMatches(r->matches);
    unsigned sequence = 0;
    for (MatchRecord * match : context->pendingMatches) {
        // Numbers start at 1 in order of arrival, so the record at index 0 has sequence 1.
        match->sequence = ++sequence;
        r->matches.ArrayAdd(match);
    }
    // The round owns the records now. Calling FreeMatches here would leave it with pointers to
    // freed memory.
    context->pendingMatches.ArraySetCount(0);
    uint32_t payload[2] = { m->a, round };
    MissionCliPost(UI_MSG_TOURNAMENT_ROUND_CHANGED, payload);
    return 1;
}
