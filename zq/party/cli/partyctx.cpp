/*
 * Keeps the party client's state in one context held by a property slot, and gives the lookups,
 * edits and posts that work on it. Parties sit in an array indexed by party id, with the own party
 * also reachable as id 0. Edits change a party's separate lists and mark it dirty; the next member
 * query rebuilds the merged member list and its two sorted indexes. Changes are announced through
 * PartyCliPost, while questions to the mission client and refreshes of the agent view go through
 * function tables that have to be set first.
 */
#include "zq/party/cli/partylocal.h"

#include "engine/frame/frame.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

#include <algorithm>
#include <new>

namespace {

void * CreateProc () {
    return PartyCliContextCreate();
}
void DestroyProc (void * value) {
    PartyCliContextDestroy(static_cast<PartyContext *>(value));
}
// Initializing these two constants is what performs the registrations, so both procs are known to
// the property system once static initialization has run.
const unsigned s_createSlot = PropRegisterCreate(PROP_SLOT_PARTY, CreateProc);
const unsigned s_destroySlot = PropRegisterDestroy(PROP_SLOT_PARTY, DestroyProc);
// Both tables are held by pointer and stay null until set; the wrappers below then answer null or
// 0, or do nothing.
const PartyCliMissionQuery * s_mission;
const PartyCliAgentView * s_view;

// The slot's pointer is dereferenced unchecked, so the context must exist before anything that
// goes through here is called.
PartyClientState & S () {
    return PartyCliContext()->client;
}

// The record holds arrays, so offsetof does not apply: the offset is
// measured on one record.
uint32_t LinkOffset () {
    Party probe;
    return (uint32_t)(reinterpret_cast<const char *>(&probe.link) - reinterpret_cast<const char *>(&probe));
}

// Both lists chain through the same link member, so a party can be on the received or the sent
// list, not on both at once.
void InitLists (PartyClientState * s) {
    static const uint32_t s_offset = LinkOffset();
    s->received.ListSetLinkOffset(s_offset);
    s->sent.ListSetLinkOffset(s_offset);
}

// Releases every party, battle and search entry; the record stays.
void ReleaseAll (PartyContext * context) {
    PartyClientState & s = context->client;
    // The lists run through a link inside each Party, so they are emptied while the records are
    // still alive; the freeing starts further down.
    while (Party * p = s.received.Head()) {
        p->link.LinkUnlink();
        p->listKind = 0;
    }
    while (Party * p = s.sent.Head()) {
        p->link.LinkUnlink();
        p->listKind = 0;
    }
    s.receivedCount = 0;
    s.sentCount = 0;
    // The own party may also sit in a slot. It is skipped here and freed once below, otherwise its
    // record would go back to the pool twice. No such test is made for m_partyBuilding, which
    // therefore must not be in the array.
    for (Party *& p : s.parties) {
        if (p && p != s.m_partyClient)
            PartyCliFreeParty(p);
        p = nullptr;
    }
    if (s.m_partyClient)
        PartyCliFreeParty(s.m_partyClient);
    if (s.m_partyBuilding)
        PartyCliFreeParty(s.m_partyBuilding);
    s.m_partyClient = nullptr;
    s.m_partyBuilding = nullptr;
    s.parties.ArraySetCount(0);
    for (PartyBattleRecord *& b : s.battles) {
        MemFree(b);
        b = nullptr;
    }
    s.battles.ArraySetCount(0);
    s.marked.ArraySetCount(0);
    for (PartySearchEntry *& e : context->search.entries) {
        MemFree(e);
        e = nullptr;
    }
    context->search.entries.ArraySetCount(0);
}

// Sorts an index by key (keys are unique in practice).
void SortIndex (TArray<PartyIndexEntry> * index) {
    // FindIn searches with ArraySortedFind, which depends on this order.
    std::sort(index->begin(), index->end(), [] (const PartyIndexEntry & a, const PartyIndexEntry & b) { return a.key < b.key; });
}

// Lays the members out as each player followed by the heroes that player owns, then henchmen, then
// minions. With players 10 and 20, hero agent 300 owned by 20 and henchman 400, the positions are
// 0 for player 10, 1 for player 20, 2 for agent 300 and 3 for agent 400. Returns at once when
// nothing was marked dirty.
void Rebuild (Party * p) {
    if (!p->dirty)
        return;
    p->members.ArraySetCount(0);
    p->agentIndex.ArraySetCount(0);
    p->playerIndex.ArraySetCount(0);
    auto addMember = [p] (uint32_t kind, uint32_t id) {
        // Read before the add, so the count equals the index the new member gets.
        uint32_t position = p->members.Count();
        p->members.ArrayAdd({ position, kind, id });
        if (kind == PARTY_MEMBER_PLAYER)
            p->playerIndex.ArrayAdd({ id, position });
        else
            p->agentIndex.ArrayAdd({ id, position });
    };
    for (const PartyPlayer & player : p->players) {
        addMember(PARTY_MEMBER_PLAYER, player.playerId);
        // A hero whose owner is not among the players matches no pass of this loop and gets no
        // place in the member list.
        for (const PartyHero & hero : p->heroes)
            if (hero.ownerId == player.playerId)
                addMember(PARTY_MEMBER_AGENT, hero.agentId);
    }
    for (const PartyHenchman & h : p->henchmen)
        addMember(PARTY_MEMBER_AGENT, h.agentId);
    for (uint32_t minion : p->minions)
        addMember(PARTY_MEMBER_AGENT, minion);
    // Entries were appended in member order, not key order, so sorting waits until the last one is
    // in.
    SortIndex(&p->agentIndex);
    SortIndex(&p->playerIndex);
    p->dirty = 0;
}

// Expects a rebuilt party. The local position is the place within the index; the place within
// members is the one stored in the entry.
const PartyMember * FindIn (Party * p, TArray<PartyIndexEntry> & index, uint32_t key) {
    unsigned position;
    const PartyIndexEntry * entry = index.ArraySortedFind(key, &position);
    return entry ? &p->members[entry->position] : nullptr;
}

// Appends behind whatever ids already holds. The count only sizes the growth; the ids themselves
// come from walking the list.
void AppendIds (const TList<Party> & list, unsigned count, TArray<uint32_t> * ids) {
    ids->ArrayGrow(ids->Count() + count, ids->Count());
    for (Party * p = list.Head(); p; p = list.ListNext(p))
        ids->ArrayAdd(p->partyId);
}

} // namespace

PartyContext * PartyCliContext () {
    return static_cast<PartyContext *>(PropGet(PROP_SLOT_PARTY));
}

PartyContext * PartyCliContextCreate () {
    PartyCliLinkChannel();
    void * block = MemAlloc(sizeof(PartyContext), MEM_FLAG_ZERO, __FILE__, __LINE__);
    auto * context = new (block) PartyContext();
    // The link offset has to be set before the first party is linked into either list.
    InitLists(&context->client);
    return context;
}

// Parties go back to the pool through PartyCliFreeParty, which finds the pool by
// PartyCliContext(), so the slot must still yield this context while it is being destroyed. The
// pool is part of the context, hence the release before the destructor.
void PartyCliContextDestroy (PartyContext * context) {
    ReleaseAll(context);
    context->~PartyContext();
    MemFree(context);
}

// The pointer is kept, not a copy, so the table must live as long as it is installed.
void PartyCliSetMissionQuery (const PartyCliMissionQuery * query) {
    s_mission = query;
}
void PartyCliSetAgentView (const PartyCliAgentView * view) {
    s_view = view;
}

const MissionClientData * PartyCliCurrentMission () {
    return s_mission ? &s_mission->missionData(s_mission->missionId()) : nullptr;
}
const Tournament * PartyCliFindTournament (uint32_t tournamentId) {
    return s_mission ? s_mission->tournament(tournamentId) : nullptr;
}
unsigned PartyCliTournamentEntryStatus (uint32_t tournamentId) {
    return s_mission ? s_mission->entryStatus(tournamentId) : 0;
}
void PartyCliTournamentNoticeChanged () {
    if (s_mission)
        s_mission->updateTournamentNotice();
}
void PartyCliViewUpdateSide (unsigned agentId) {
    if (s_view)
        s_view->updatePartySide(agentId);
}
void PartyCliViewUpdateSideAll () {
    if (s_view)
        s_view->updatePartySideAll();
}

// Empties the state for reuse while the context, its pool and the list offsets stay in place.
void PartyCliContextReset () {
    PartyContext * context = PartyCliContext();
    ReleaseAll(context);
    PartyClientState & s = context->client;
    s.flags = 0;
    s.options = 0;
    s.state = 0;
    // The count drops to zero without a post. A holder from before the reset that releases
    // afterwards gets false from PartyCliLockRelease.
    s.m_membershipLockRefCount = 0;
    context->flags = 0;
    context->formations.ids.ArraySetCount(0);
    context->formations.triples.ArraySetCount(0);
}

// Id 0 means the own party, or null if there is none. Empty slots and ids past the end also give
// null; nothing is created here.
Party * PartyCliFind (unsigned partyId) {
    PartyClientState & s = S();
    if (partyId == 0)
        return s.m_partyClient;
    return partyId < s.parties.Count() ? s.parties[partyId] : nullptr;
}

// Turns a party into the id used in posts, the reverse of PartyCliFind: an own party with id 5
// reports 0, another with id 7 reports 7. Null reports 0 as well.
uint32_t PartyCliReportId (const Party * party) {
    return party && party == S().m_partyClient ? 0 : (party ? party->partyId : 0);
}

Party * PartyCliNewParty (unsigned partyId) {
    Party * p = new (S().pool.PoolAlloc()) Party();
    p->partyId = partyId;
    return p;
}

// Touches neither the slot nor the other pointers to the record; the caller clears those, as
// ReleaseAll does.
void PartyCliFreeParty (Party * party) {
    party->~Party();
    PartyCliContext()->client.pool.PoolFree(party);
}

// Must follow each change to players, heroes, henchmen or minions, or member queries keep
// answering from the old list.
void PartyCliMarkDirty (Party * party) {
    party->dirty = 1;
}

// Fills the gap with null slots: with two slots present, id 5 adds slots 2 to 5. The result points
// into the array, so a later growth may leave it dangling.
Party ** PartyCliSlot (unsigned partyId) {
    TArray<Party *> & parties = S().parties;
    while (parties.Count() <= partyId)
        parties.ArrayAdd(nullptr);
    return &parties[partyId];
}

void PartyCliLockAcquire () {
    // Only the step from 0 to 1 is announced, and on release the step back to 0: two nested
    // acquires and their releases make two posts in all.
    if (S().m_membershipLockRefCount++ == 0)
        PartyCliPost(UI_MSG_PARTY_LOCK_CHANGED, { 1 });
}

bool PartyCliLockRelease () {
    PartyClientState & s = S();
    // The count is unsigned, so decrementing it at zero would wrap and leave the lock held.
    if (s.m_membershipLockRefCount == 0) {
        LogMsg(2, "Party: lock released while not held");
        return false;
    }
    if (--s.m_membershipLockRefCount == 0)
        PartyCliPost(UI_MSG_PARTY_LOCK_CHANGED, { 0 });
    return true;
}

void PartyCliDeleteBattles () {
    TArray<PartyBattleRecord *> & battles = S().battles;
    for (PartyBattleRecord *& b : battles) {
        MemFree(b);
        b = nullptr;
    }
    battles.ArraySetCount(0);
}

// Keeps the marks in step when the player at this position leaves the own party and later players
// move down one. Marks {0, 2, 3} with position 2 dropped become {0, 2}.
void PartyCliDropMarked (unsigned position) {
    TArray<uint32_t> & marked = S().marked;
    // Walking from the end means a removal shifts only entries already handled, so none is
    // skipped.
    for (unsigned i = marked.Count(); i-- > 0;) {
        if (marked[i] == position)
            marked.ArrayRemoveAt(i);
        else if (marked[i] > position)
            --marked[i];
    }
}

// Takes at most 16 words; the rest of the record stays zero. The record lives on the stack, so
// receivers must not keep its address after the broadcast returns.
void PartyCliPost (uint32_t msgId, std::initializer_list<uintptr_t> words) {
    uintptr_t record[16] = {};
    unsigned i = 0;
    for (uintptr_t w : words)
        record[i++] = w;
    FrameBroadcast(msgId, record, nullptr);
}

unsigned PartyCliGetPlayerPartyId () {
    Party * own = S().m_partyClient;
    return own ? own->partyId : 0;
}

unsigned PartyCliGetPlayerCount (unsigned partyId) {
    Party * p = PartyCliFind(partyId);
    return p ? p->players.Count() : 0;
}
const PartyPlayer * PartyCliGetPlayer (unsigned partyId, unsigned index) {
    Party * p = PartyCliFind(partyId);
    return p && index < p->players.Count() ? &p->players[index] : nullptr;
}
unsigned PartyCliGetHenchmanCount (unsigned partyId) {
    Party * p = PartyCliFind(partyId);
    return p ? p->henchmen.Count() : 0;
}
const PartyHenchman * PartyCliGetHenchman (unsigned partyId, unsigned index) {
    Party * p = PartyCliFind(partyId);
    return p && index < p->henchmen.Count() ? &p->henchmen[index] : nullptr;
}
unsigned PartyCliGetHeroCount (unsigned partyId) {
    Party * p = PartyCliFind(partyId);
    return p ? p->heroes.Count() : 0;
}
const PartyHero * PartyCliGetHero (unsigned partyId, unsigned index) {
    Party * p = PartyCliFind(partyId);
    return p && index < p->heroes.Count() ? &p->heroes[index] : nullptr;
}
unsigned PartyCliGetMinionCount (unsigned partyId) {
    Party * p = PartyCliFind(partyId);
    return p ? p->minions.Count() : 0;
}
const uint32_t * PartyCliGetMinion (unsigned partyId, unsigned index) {
    Party * p = PartyCliFind(partyId);
    return p && index < p->minions.Count() ? &p->minions[index] : nullptr;
}

// A failed search also leaves 0 in position, which is a valid position too, so callers must look
// at the return value.
bool PartyCliFindPlayer (unsigned partyId, unsigned playerId, unsigned * position) {
    *position = 0;
    if (Party * p = PartyCliFind(partyId))
        for (unsigned i = 0; i < p->players.Count(); ++i)
            if (p->players[i].playerId == playerId) {
                *position = i;
                return true;
            }
    return false;
}
bool PartyCliFindHenchman (unsigned partyId, unsigned agentId, unsigned * position) {
    *position = 0;
    if (Party * p = PartyCliFind(partyId))
        for (unsigned i = 0; i < p->henchmen.Count(); ++i)
            if (p->henchmen[i].agentId == agentId) {
                *position = i;
                return true;
            }
    return false;
}
bool PartyCliFindHero (unsigned partyId, unsigned heroAgentId, unsigned * owner) {
    *owner = 0;
    if (Party * p = PartyCliFind(partyId))
        for (const PartyHero & h : p->heroes)
            if (h.agentId == heroAgentId) {
                *owner = h.ownerId;
                return true;
            }
    return false;
}

// The position counts in the merged order made by Rebuild. The pointer holds only until the
// party's next rebuild.
const PartyMember * PartyCliGetMember (unsigned partyId, unsigned position) {
    Party * p = PartyCliFind(partyId);
    if (!p)
        return nullptr;
    Rebuild(p);
    return position < p->members.Count() ? &p->members[position] : nullptr;
}
// Finds heroes, henchmen and minions; players are indexed by player id alone, so a player's agent
// is not found here.
const PartyMember * PartyCliFindMemberByAgent (unsigned partyId, unsigned agentId) {
    Party * p = PartyCliFind(partyId);
    if (!p)
        return nullptr;
    Rebuild(p);
    return FindIn(p, p->agentIndex, agentId);
}
const PartyMember * PartyCliFindMemberByPlayer (unsigned partyId, unsigned playerId) {
    Party * p = PartyCliFind(partyId);
    if (!p)
        return nullptr;
    Rebuild(p);
    return FindIn(p, p->playerIndex, playerId);
}

uint32_t PartyCliGetPartyValue (unsigned partyId) {
    Party * p = PartyCliFind(partyId);
    return p ? p->value : 0;
}

// The two misses differ: an unknown party answers true, a player absent from a known party answers
// false.
bool PartyCliGetPlayerState2 (unsigned partyId, unsigned playerId) {
    Party * p = PartyCliFind(partyId);
    if (!p)
        return true;
    for (const PartyPlayer & player : p->players)
        if (player.playerId == playerId)
            return (player.state & PARTY_PLAYER_STATE2) != 0;
    return false;
}

bool PartyCliIsPlayerInvited (unsigned playerId) {
    const TList<Party> & sent = S().sent;
    for (Party * p = sent.Head(); p; p = sent.ListNext(p))
        for (const PartyPlayer & player : p->players)
            if (player.playerId == playerId)
                return true;
    return false;
}

void PartyCliGetReceivedInvites (TArray<uint32_t> * ids) {
    AppendIds(S().received, S().receivedCount, ids);
}
void PartyCliGetSentInvites (TArray<uint32_t> * ids) {
    AppendIds(S().sent, S().sentCount, ids);
}

const PartyBattleRecord * PartyCliGetBattle (unsigned battleId) {
    const TArray<PartyBattleRecord *> & battles = S().battles;
    return battleId < battles.Count() ? battles[battleId] : nullptr;
}

// Start with *cursor at 0 and pass the same variable until null comes back. The cursor moves past
// each slot before it is judged, so skipped records are not seen again.
const PartyBattleRecord * PartyCliEnumBattles (unsigned * cursor) {
    const TArray<PartyBattleRecord *> & battles = S().battles;
    while (*cursor < battles.Count()) {
        const PartyBattleRecord * b = battles[(*cursor)++];
        if (!b)
            continue;
        // missionId is looked up as a tournament id here. Zero means no tournament is tied to the
        // record, and a nonzero id that cannot be found hides it.
        bool known = b->missionId && PartyCliFindTournament(b->missionId);
        if (b->missionId && !known)
            continue;
        // A tournament record shows only while its entry status is 0, and the two entered types
        // only once it is not. Other types pass without a status test.
        if (b->type == PARTY_BATTLE_TOURNAMENT) {
            if (!known || PartyCliTournamentEntryStatus(b->missionId) != 0)
                continue;
        } else if (b->type == PARTY_BATTLE_ENTERED_7 || b->type == PARTY_BATTLE_ENTERED_8) {
            if (!known || PartyCliTournamentEntryStatus(b->missionId) == 0)
                continue;
        }
        return b;
    }
    return nullptr;
}

const PartyPlayer * PartyCliGetMarkedPlayer (unsigned n) {
    PartyClientState & s = S();
    if (!s.m_partyClient || n >= s.marked.Count())
        return nullptr;
    // Marks are read newest first: with marks {1, 3}, n = 0 gives position 3 and n = 1 gives
    // position 1. The check on n above keeps the subtraction from wrapping.
    unsigned position = s.marked[s.marked.Count() - 1 - n];
    return position < s.m_partyClient->players.Count() ? &s.m_partyClient->players[position] : nullptr;
}

bool PartyCliIsMembershipLockFlag () {
    return (S().flags & PARTY_FLAG_LOCKED) != 0;
}
// Reads the count kept by acquire and release, which is independent of the PARTY_FLAG_LOCKED bit
// tested above.
bool PartyCliIsMembershipLocked () {
    return S().m_membershipLockRefCount != 0;
}
bool PartyCliIsFlag10 () {
    return (S().flags & PARTY_FLAG_OPTION) != 0;
}
bool PartyCliIsFlag80 () {
    return (S().flags & PARTY_FLAG_ACTIONS) != 0;
}
bool PartyCliIsFlag100 () {
    return (S().flags & PARTY_FLAG_SERVER) != 0;
}
uint32_t PartyCliGetPartyFlags () {
    return S().flags;
}
bool PartyCliHasPartyState () {
    return S().state != 0;
}
bool PartyCliHasPartyBuilding () {
    return S().m_partyBuilding != nullptr;
}
bool PartyCliIsStateThreeOrOption () {
    return S().state == 3 || (S().options & 1) != 0;
}

// Sets or, with agentId 0, clears the agent a player of the own party has marked. The marked array
// works as a stack of player positions with the newest mark last.
void PartyCliSetPlayerMark (unsigned playerId, unsigned agentId) {
    PartyClientState & s = S();
    Party * own = s.m_partyClient;
    if (!own)
        return;
    unsigned position;
    if (!PartyCliFindPlayer(0, playerId, &position))
        return;
    PartyPlayer & player = own->players[position];
    uint32_t old = player.markedAgent;
    player.markedAgent = agentId;
    // Tells whether the mark being taken away was the newest, since only then does an older mark
    // come to the top.
    bool wasTop = false;
    if (old) {
        for (unsigned i = s.marked.Count(); i-- > 0;)
            if (s.marked[i] == position) {
                wasTop = i == s.marked.Count() - 1;
                s.marked.ArrayRemoveAt(i);
                break;
            }
    }
    if (agentId) {
        // An earlier mark was removed above, so marking again moves the player to the top instead
        // of listing the position twice.
        s.marked.ArrayAdd(position);
        PartyCliPost(UI_MSG_PARTY_CALLED_TARGET, { playerId, agentId, 0 });
        return;
    }
    // With marks {0, 2}, clearing the player at position 2 posts the player at 0 with that
    // player's agent; clearing the one at 0 posts zeros. The third word names the player who
    // cleared.
    if (wasTop && s.marked.Count()) {
        const PartyPlayer & top = own->players[s.marked[s.marked.Count() - 1]];
        PartyCliPost(UI_MSG_PARTY_CALLED_TARGET, { top.playerId, top.markedAgent, playerId });
    } else {
        PartyCliPost(UI_MSG_PARTY_CALLED_TARGET, { 0, 0, playerId });
    }
}

// An unknown nonzero id gets a new party, so a minion may arrive before the rest of its party. Id
// 0 cannot be created this way and is only logged.
void PartyCliAddMinion (unsigned partyId, unsigned agentId) {
    Party * p = PartyCliFind(partyId);
    if (!p && partyId) {
        Party ** slot = PartyCliSlot(partyId);
        *slot = PartyCliNewParty(partyId);
        p = *slot;
    }
    if (p) {
        bool listed = false;
        for (uint32_t m : p->minions)
            listed = listed || m == agentId;
        if (!listed && p->minions.Count() >= PARTY_ENTRIES_MAX) {
            LogMsg(2, "Party: minion %u refused, party %u holds %u already", agentId, partyId, PARTY_ENTRIES_MAX);
        } else if (!listed) {
            p->minions.ArrayAdd(agentId);
            PartyCliMarkDirty(p);
            // The second word is the address of the stored id, not the id, and holds only until
            // the minion array changes.
            PartyCliPost(UI_MSG_PARTY_TEAM_AGENT_ADDED, { PartyCliReportId(p), (uintptr_t)&p->minions[p->minions.Count() - 1] });
        }
    } else {
        LogMsg(2, "Party: minion %u for the own party, which is not known", agentId);
    }
    // The view is refreshed on each path, including a duplicate or refused minion.
    PartyCliViewUpdateSide(agentId);
}

void PartyCliRemoveMinion (unsigned partyId, unsigned agentId) {
    if (Party * p = PartyCliFind(partyId)) {
        for (unsigned i = 0; i < p->minions.Count(); ++i)
            if (p->minions[i] == agentId) {
                p->minions.ArrayRemoveAt(i);
                PartyCliMarkDirty(p);
                // The element is gone by now, so this post carries the agent id itself, unlike the
                // one for adding.
                PartyCliPost(UI_MSG_PARTY_TEAM_AGENT_REMOVED, { PartyCliReportId(p), agentId });
                break;
            }
    }
    PartyCliViewUpdateSide(agentId);
}

// Looks only at the slot array; the own party counts only if it also has a slot.
bool PartyCliPlayerInAnyParty (unsigned playerId) {
    PartyClientState & s = S();
    for (unsigned id = 0; id < s.parties.Count(); ++id) {
        if (const Party * p = s.parties[id])
            for (unsigned i = 0; i < p->players.Count(); ++i)
                if (p->players[i].playerId == playerId)
                    return true;
    }
    return false;
}
