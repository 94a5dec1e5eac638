// The party channel: its formats, its registration and the handlers of
// the party records' messages. Party search's handlers are beside the
// search state.
#include "zq/party/cli/partylocal.h"
#include "zq/party/cli/partywire.h"

#include "base/rtl/array.h"
#include "engine/frame/frame.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/comm/comm.h"
#include "zq/net/cli/gc.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <cstring>
#include <iterator>

// Handles party traffic between the game server and the client's party state. A static object
// registers two format tables at start-up; the receive table pairs each message format with a
// handler. A handler copies its record into a typed struct, changes the PartyClientState or a
// Party found by id, then usually tells the windows through PartyCliPost and refreshes agents'
// sides in the view. A full party arrives between a transfer begin and a transfer end, and is
// gathered in m_partyBuilding meanwhile. The handlers defined here return 1 even when they ignore
// or refuse a record.
unsigned PartyCliOnSearchRelate (void *, MsgConn *, const void * record, unsigned bytes);
unsigned PartyCliOnSearchUnrelate (void *, MsgConn *, const void * record, unsigned bytes);
unsigned PartyCliOnSearchEntry (void *, MsgConn *, const void * record, unsigned bytes);
unsigned PartyCliOnSearchOwn (void *, MsgConn *, const void * record, unsigned bytes);
unsigned PartyCliOnSearchRemove (void *, MsgConn *, const void * record, unsigned bytes);
unsigned PartyCliOnSearchValues (void *, MsgConn *, const void * record, unsigned bytes);
unsigned PartyCliOnSearchMode (void *, MsgConn *, const void * record, unsigned bytes);

namespace {

// Field codes for the format arrays below. In the string codes the digits above the low byte equal
// the length in the name: 0x1417 goes with 20 (0x14) and 0x7a17 with 122 (0x7a). Handlers that
// copy or end those strings rely on the same lengths, so change both together.
constexpr uint32_t U8 = 0x104;
constexpr uint32_t U16 = 0x204;
constexpr uint32_t U32 = 0x404;
constexpr uint32_t B16 = 0x1005;
constexpr uint32_t S20 = 0x1417;
constexpr uint32_t S32 = 0x2017;
constexpr uint32_t S64 = 0x4017;
constexpr uint32_t S122 = 0x7a17;
constexpr uint32_t C16 = 0x101b;
constexpr uint32_t VB = 0x6;
constexpr uint32_t ARR16 = 0x100c;

PartyClientState & S () {
    // Dereferences the context without a check, so the context must exist before a handler runs.
    // The reference is to the shared state itself, and writes through it are seen by the other
    // handlers at once.
    return PartyCliContext()->client;
}

// A party that must exist; logged when it does not.
Party * Need (unsigned partyId, uint32_t code) {
    Party * p = PartyCliFind(partyId);
    if (!p)
        LogMsg(2, "Party: message 0x%x names party %u, which is not known", code, partyId);
    return p;
}

// Henchman, hero and player additions go to the record being transferred.
Party * Target (unsigned partyId, bool * building) {
    // The open transfer wins over the known party of the same id: while party 7 is being
    // transferred, additions for 7 go to the new record and the old one stays as it was. Callers
    // use *building to stay silent, because the windows are not to hear of entries in a record
    // that is not in place yet. Removals do not come through here and act on the known party.
    PartyClientState & s = S();
    *building = s.m_partyBuilding && s.m_partyBuilding->partyId == partyId;
    return *building ? s.m_partyBuilding : PartyCliFind(partyId);
}

// Writes *position only when the player is found, so callers must test the result before they read
// it. The pointer leads into the players array and goes stale as soon as that array grows or loses
// an entry.
PartyPlayer * FindPlayer (Party * p, unsigned playerId, unsigned * position) {
    for (unsigned i = 0; i < p->players.Count(); ++i)
        if (p->players[i].playerId == playerId) {
            *position = i;
            return &p->players[i];
        }
    return nullptr;
}

// Shared by the handlers whose record is one result code. A code without a text skips the notice
// channel but is still posted, with 0 as its second word, so listeners must accept a null text.
void PostCodeText (uint32_t msgId, unsigned code) {
    const wchar_t * text = PartyCliResultText(code);
    if (text)
        CommCliPostCodedText(COMM_CHANNEL_NOTICE, text);
    PartyCliPost(msgId, { code, (uintptr_t)text });
}

// Makes a party the own one and sets whether party actions are allowed. The party must have
// arrived before this message, since its id is only looked up here.
unsigned OnOwnParty (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgTwo>(record, bytes);
    PartyClientState & s = S();
    s.flags &= ~PARTY_FLAGS_PENDING;
    if (m.a) {
        // Indexes the array directly, with the bound checked first, as the id comes from the
        // message. An unknown party is logged and leaves the previous own party in place, yet the
        // flags and posts below still follow. An id of 0 also keeps the own party and logs
        // nothing.
        Party * p = m.a < s.parties.Count() ? s.parties[m.a] : nullptr;
        if (!p)
            LogMsg(2, "Party: own party %u is not known", m.a);
        else
            s.m_partyClient = p;
    }
    if (m.b)
        s.flags |= PARTY_FLAG_ACTIONS;
    else
        s.flags &= ~PARTY_FLAG_ACTIONS;
    // Runs after m_partyClient has been replaced, so that sides are worked out against the new own
    // party.
    PartyCliViewUpdateSideAll();
    PartyCliPost(UI_MSG_PARTY_RESET, { m.a, m.b });
    if (m.b)
        PartyCliPost(UI_MSG_PARTY_FLAG_CHANGED, {});
    return 1;
}

// Adds or overwrites the battle whose id is its index in the array. The array owns the records,
// and an empty slot is null.
void StoreBattle (const PsMsgBattle & m) {
    TArray<PartyBattleRecord *> & battles = S().battles;
    // Fills the gap with nulls up to the id: with an empty array, battle 5 adds six entries, 0 to
    // 5, and only slot 5 gets a record.
    while (battles.Count() <= m.battleId)
        battles.ArrayAdd(nullptr);
    // Taken after the growth loop, because adding entries may move the array and would leave an
    // earlier reference dangling. Being a reference, it also lets the allocation below land in the
    // array itself.
    PartyBattleRecord *& slot = battles[m.battleId];
    if (!slot)
        slot = static_cast<PartyBattleRecord *>(MemAlloc(sizeof(PartyBattleRecord), MEM_FLAG_ZERO, __FILE__, __LINE__));
    slot->battleId = m.battleId;
    slot->type = m.type;
    StrCopy(slot->name, m.name, 32);
    slot->value = m.value;
    slot->smallValue = m.smallValue;
    slot->missionId = m.missionId;
}

unsigned OnBattleAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgBattle>(record, bytes);
    StoreBattle(m);
    if (m.type != PARTY_BATTLE_TOURNAMENT)
        PartyCliPost(UI_MSG_TOURNAMENT_LIST_CHANGED, {});
    return 1;
}
// Frees the battles before the post, so that windows which reread the list find it already empty.
unsigned OnBattleClear (void *, MsgConn *, const void *, unsigned) {
    PartyCliDeleteBattles();
    PartyCliPost(UI_MSG_TOURNAMENT_LIST_CHANGED, {});
    return 1;
}
// Stores without telling the windows. A run of these can be closed by one OnBattlePost, which
// redraws the list once rather than once per battle.
unsigned OnBattleStore (void *, MsgConn *, const void * record, unsigned bytes) {
    StoreBattle(MsgRecordCopy<PsMsgBattle>(record, bytes));
    return 1;
}
unsigned OnBattlePost (void *, MsgConn *, const void *, unsigned) {
    PartyCliPost(UI_MSG_TOURNAMENT_LIST_CHANGED, {});
    return 1;
}
unsigned OnBattleRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgValue>(record, bytes);
    TArray<PartyBattleRecord *> & battles = S().battles;
    // Ids beyond the array are skipped, but the list change is posted all the same.
    if (m.value < battles.Count()) {
        MemFree(battles[m.value]);
        // The slot is emptied, not removed: later battles are found by index and would shift to
        // wrong ids. The null also keeps the freed record from being used again and makes
        // StoreBattle allocate a fresh one.
        battles[m.value] = nullptr;
    }
    PartyCliPost(UI_MSG_TOURNAMENT_LIST_CHANGED, {});
    return 1;
}

// Ends the wait for a lock request and reports the code. It neither sets PARTY_FLAG_LOCKED nor
// takes a lock reference; OnLocked does that.
unsigned OnLockResult (void *, MsgConn *, const void * record, unsigned bytes) {
    S().flags &= ~PARTY_FLAG_LOCK_PENDING;
    PostCodeText(UI_MSG_PARTY_LOCK_RESULT, MsgRecordCopy<PsMsgValue>(record, bytes).value);
    return 1;
}
unsigned OnLocked (void *, MsgConn *, const void *, unsigned) {
    PartyClientState & s = S();
    // Sets the lock and ends the pending request in one step, before the post, so listeners never
    // see a party that is both locked and still waiting.
    s.flags = (s.flags | PARTY_FLAG_LOCKED) & ~PARTY_FLAG_LOCK_PENDING;
    // Takes one lock reference, which OnUnlocked gives back. OnState holds its own reference in
    // the same way, so the two can overlap.
    PartyCliLockAcquire();
    PartyCliPost(UI_MSG_PARTY_LOCK_FLAG_CHANGED, { 1 });
    return 1;
}
// Undoes OnLocked and drops the battles with the lock. State is cleared first, then the windows
// are told, and the lock reference goes last. The result of the release is ignored, so an unlock
// with no reference held passes quietly.
unsigned OnUnlocked (void *, MsgConn *, const void *, unsigned) {
    PartyClientState & s = S();
    PartyCliDeleteBattles();
    s.flags &= ~(PARTY_FLAG_LOCKED | PARTY_FLAG_LOCK_PENDING);
    PartyCliPost(UI_MSG_TOURNAMENT_LIST_CHANGED, {});
    PartyCliPost(UI_MSG_PARTY_LOCK_FLAG_CHANGED, { 0 });
    (void)PartyCliLockRelease();
    return 1;
}
unsigned OnNoticeFlag (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgNoticeFlag>(record, bytes);
    // Ends a text that fills its 122 units without a terminator; index 121 is the last one. The
    // write goes to the local copy, not to the received record.
    m.text[121] = 0;
    if (m.flag)
        S().flags |= PARTY_FLAG_NOTICE;
    else
        S().flags &= ~PARTY_FLAG_NOTICE;
    // The text pointer leads into this handler's stack frame, so a listener that wants the text
    // later must copy it during the post.
    PartyCliPost(UI_MSG_PARTY_STATUS_TEXT, { (uintptr_t)m.text, m.flag, m.value });
    return 1;
}
unsigned OnResult (void *, MsgConn *, const void * record, unsigned bytes) {
    PostCodeText(UI_MSG_PARTY_STATUS, MsgRecordCopy<PsMsgValue>(record, bytes).value);
    return 1;
}
unsigned OnOptions (void *, MsgConn *, const void * record, unsigned bytes) {
    // The options word is replaced as a whole, not merged. The tournament notice is told
    // afterwards so that it reads the new value.
    S().options = MsgRecordCopy<PsMsgValue>(record, bytes).value;
    PartyCliTournamentNoticeChanged();
    return 1;
}
unsigned OnFlag10 (void *, MsgConn *, const void * record, unsigned bytes) {
    uint32_t on = MsgRecordCopy<PsMsgValue>(record, bytes).value;
    if (on)
        S().flags |= PARTY_FLAG_OPTION;
    else
        S().flags &= ~PARTY_FLAG_OPTION;
    PartyCliPost(UI_MSG_PARTY_MODE_CHANGED, { on });
    return 1;
}

// A party's list that holds PARTY_ENTRIES_MAX entries takes no more.
bool Full (unsigned count, const char what[], unsigned id, unsigned partyId) {
    // Counts the entries already held, so the last free place can still be filled and the refusal
    // starts at exactly PARTY_ENTRIES_MAX. The refusal is logged here, and callers simply return.
    if (count < PARTY_ENTRIES_MAX)
        return false;
    LogMsg(2, "Party: %s %u refused, party %u holds %u already", what, id, partyId, PARTY_ENTRIES_MAX);
    return true;
}

unsigned OnHenchmanAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgHenchman>(record, bytes);
    bool building;
    Party * p = Target(m.partyId, &building);
    if (!p)
        return 1;
    // An agent is listed once per party, so a repeated add is dropped silently. The test comes
    // before the capacity check, so a repeat on a full list is not logged as a refusal.
    for (const PartyHenchman & h : p->henchmen)
        if (h.agentId == m.agentId)
            return 1;
    if (Full(p->henchmen.Count(), "henchman", m.agentId, m.partyId))
        return 1;
    PartyHenchman h = { m.agentId, {}, m.value1, m.value2 };
    StrCopy(h.name, m.name, 20);
    p->henchmen.ArrayAdd(h);
    PartyCliMarkDirty(p);
    if (!building) {
        // Passes the address of the entry inside the array, not of the local h. It holds only
        // until the henchmen array next changes.
        PartyCliPost(UI_MSG_PARTY_HENCHMAN_ADDED, { PartyCliReportId(p), (uintptr_t)&p->henchmen[p->henchmen.Count() - 1] });
        PartyCliViewUpdateSide(m.agentId);
    }
    return 1;
}
unsigned OnHenchmanRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgTwo>(record, bytes);
    Party * p = PartyCliFind(m.a);
    if (!p)
        return 1;
    for (unsigned i = 0; i < p->henchmen.Count(); ++i)
        if (p->henchmen[i].agentId == m.b) {
            p->henchmen.ArrayRemoveAt(i);
            PartyCliMarkDirty(p);
            PartyCliPost(UI_MSG_PARTY_HENCHMAN_REMOVED, { PartyCliReportId(p), m.b });
            PartyCliViewUpdateSide(m.b);
            // The loop must stop here: the removal has shifted later entries down, and
            // OnHenchmanAdd keeps one entry per agent, so there is no second match.
            break;
        }
    return 1;
}
unsigned OnHenchmanClear (void *, MsgConn *, const void * record, unsigned bytes) {
    Party * p = PartyCliFind(MsgRecordCopy<PsMsgValue>(record, bytes).value);
    if (!p)
        return 1;
    p->henchmen.ArraySetCount(0);
    PartyCliMarkDirty(p);
    PartyCliPost(UI_MSG_PARTY_HENCHMEN_CLEARED, { PartyCliReportId(p) });
    // The removed agents are no longer listed at this point, so sides are refreshed for everyone
    // instead of one by one.
    PartyCliViewUpdateSideAll();
    return 1;
}
unsigned OnHeroAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgHero>(record, bytes);
    bool building;
    Party * p = Target(m.partyId, &building);
    if (!p || Full(p->heroes.Count(), "hero", m.agentId, m.partyId))
        return 1;
    p->heroes.ArrayAdd({ m.agentId, m.ownerId, m.number, 0, 0, m.value });
    PartyCliMarkDirty(p);
    if (!building) {
        PartyCliPost(UI_MSG_PARTY_MEMBER_ADDED, { PartyCliReportId(p), (uintptr_t)&p->heroes[p->heroes.Count() - 1] });
        PartyCliViewUpdateSide(m.agentId);
    }
    return 1;
}
// Matches by the agent id in the third field alone. The second field is not compared with the
// entry; it is only passed on to the windows.
unsigned OnHeroRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgThree>(record, bytes);
    Party * p = PartyCliFind(m.a);
    if (!p)
        return 1;
    for (unsigned i = 0; i < p->heroes.Count(); ++i)
        if (p->heroes[i].agentId == m.c) {
            // Read before the removal, after which index i holds the next hero or nothing. A hero
            // with number 0 leaves without a post, but the party is still marked dirty and the
            // agent's side refreshed.
            uint32_t number = p->heroes[i].number;
            p->heroes.ArrayRemoveAt(i);
            PartyCliMarkDirty(p);
            if (number)
                PartyCliPost(UI_MSG_PARTY_HERO_REMOVED, { PartyCliReportId(p), m.c, m.b, number });
            PartyCliViewUpdateSide(m.c);
            break;
        }
    return 1;
}

// Invitation lists: 1 received, 2 sent.
void LinkInvite (unsigned partyId, uint32_t kind, uint32_t code, uint32_t msgId) {
    Party * p = Need(partyId, code);
    if (!p)
        return;
    // A party has a single link, so it can be in one invitation list at a time. A nonzero listKind
    // says it is already linked; linking it again would upset the other list and its count.
    if (p->listKind) {
        LogMsg(2, "Party: message 0x%x: party %u is already in an invitation list", code, partyId);
        return;
    }
    PartyClientState & s = S();
    if (kind == 1) {
        s.received.ListLinkTail(p);
        ++s.receivedCount;
    } else {
        s.sent.ListLinkTail(p);
        ++s.sentCount;
    }
    // Keeps the rule UnlinkInvite depends on: listKind is 0 outside the lists, 1 in received and 2
    // in sent, and each count moves together with its list.
    p->listKind = kind;
    PartyCliPost(msgId, { PartyCliReportId(p) });
}
void UnlinkInvite (unsigned partyId, uint32_t kind, uint32_t code, uint32_t reason) {
    Party * p = Need(partyId, code);
    if (!p)
        return;
    // The kind must match before anything changes. The link could be undone without knowing its
    // list, but the wrong counter would go down: a party in sent, removed as received, would lower
    // receivedCount.
    if (p->listKind != kind) {
        LogMsg(2, "Party: message 0x%x: party %u is not in that invitation list", code, partyId);
        return;
    }
    p->link.LinkUnlink();
    p->listKind = 0;
    PartyClientState & s = S();
    if (kind == 1)
        --s.receivedCount;
    else
        --s.sentCount;
    // The reason is the only thing that tells the four removal messages apart for the windows: 1
    // and 3 come from the sent list, 0 and 2 from the received list.
    PartyCliPost(UI_MSG_PARTY_INVITE_REMOVED, { PartyCliReportId(p), reason });
}
unsigned OnInviteSent (void *, MsgConn *, const void * record, unsigned bytes) {
    LinkInvite(MsgRecordCopy<PsMsgValue>(record, bytes).value, 2, PS_MSG_INVITE_SENT, UI_MSG_PARTY_INVITE_SENT);
    return 1;
}
unsigned OnInviteReceived (void *, MsgConn *, const void * record, unsigned bytes) {
    LinkInvite(MsgRecordCopy<PsMsgValue>(record, bytes).value, 1, PS_MSG_INVITE_RECEIVED, UI_MSG_PARTY_INVITE_RECEIVED);
    return 1;
}
unsigned OnSentRemoved1 (void *, MsgConn *, const void * record, unsigned bytes) {
    UnlinkInvite(MsgRecordCopy<PsMsgValue>(record, bytes).value, 2, PS_MSG_SENT_REMOVED_1, 1);
    return 1;
}
unsigned OnReceivedRemoved0 (void *, MsgConn *, const void * record, unsigned bytes) {
    UnlinkInvite(MsgRecordCopy<PsMsgValue>(record, bytes).value, 1, PS_MSG_RECEIVED_REMOVED_0, 0);
    return 1;
}
unsigned OnReceivedRemoved2 (void *, MsgConn *, const void * record, unsigned bytes) {
    UnlinkInvite(MsgRecordCopy<PsMsgValue>(record, bytes).value, 1, PS_MSG_RECEIVED_REMOVED_2, 2);
    return 1;
}
unsigned OnSentRemoved3 (void *, MsgConn *, const void * record, unsigned bytes) {
    UnlinkInvite(MsgRecordCopy<PsMsgValue>(record, bytes).value, 2, PS_MSG_SENT_REMOVED_3, 3);
    return 1;
}

unsigned OnActions (void *, MsgConn *, const void * record, unsigned bytes) {
    if (MsgRecordCopy<PsMsgValue>(record, bytes).value)
        S().flags |= PARTY_FLAG_ACTIONS;
    else
        S().flags &= ~PARTY_FLAG_ACTIONS;
    PartyCliPost(UI_MSG_PARTY_FLAG_CHANGED, {});
    return 1;
}

// Adds a player to the known party or to the one in transfer. Unlike the henchman and hero
// additions, it logs an unknown party.
unsigned OnPlayerAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgThree>(record, bytes);
    bool building;
    Party * p = Target(m.a, &building);
    if (!p) {
        LogMsg(2, "Party: player %u added to party %u, which is not known", m.b, m.a);
        return 1;
    }
    if (Full(p->players.Count(), "player", m.b, m.a))
        return 1;
    // Only two state bits are accepted from the add message. PARTY_PLAYER_STATE4 is masked out and
    // starts clear; it changes through OnPlayerSet4 and OnPlayerClear4.
    p->players.ArrayAdd({ m.b, 0, m.c & (PARTY_PLAYER_STATE1 | PARTY_PLAYER_STATE2) });
    PartyCliMarkDirty(p);
    if (!building)
        PartyCliPost(UI_MSG_PARTY_PLAYER_ADDED, { PartyCliReportId(p), (uintptr_t)&p->players[p->players.Count() - 1] });
    return 1;
}

// The player state messages: set or clear bits, then post the entry.
void PlayerState (const void * record, unsigned bytes, uint32_t set, uint32_t clear, uint32_t msgId, bool partyOptional) {
    auto m = MsgRecordCopy<PsMsgThree>(record, bytes);
    // With partyOptional an unknown party is ignored without a log line; otherwise Need logs it. A
    // player missing from a known party is logged in both cases.
    Party * p = partyOptional ? PartyCliFind(m.a) : Need(m.a, m.code);
    if (!p)
        return;
    unsigned position;
    PartyPlayer * player = FindPlayer(p, m.b, &position);
    if (!player) {
        LogMsg(2, "Party: message 0x%x: player %u is not in party %u", m.code, m.b, m.a);
        return;
    }
    // This message carries its direction in the third field, so the set and clear arguments are
    // replaced here: nonzero sets the bit, zero clears it. The other four player state formats
    // have no third field, and m.c is not consulted for them.
    if (m.code == PS_MSG_PLAYER_STATE2)
        set = m.c ? PARTY_PLAYER_STATE2 : 0, clear = m.c ? 0 : PARTY_PLAYER_STATE2;
    // Clearing comes after setting, so a bit named in both masks would end up clear. Bits in
    // neither mask keep their value.
    player->state = (player->state | set) & ~clear;
    PartyCliPost(msgId, { PartyCliReportId(p), (uintptr_t)player });
}
unsigned OnPlayerClear4 (void *, MsgConn *, const void * record, unsigned bytes) {
    PlayerState(record, bytes, 0, PARTY_PLAYER_STATE4, UI_MSG_PARTY_PLAYER_CLEAR4, false);
    return 1;
}
unsigned OnPlayerSet4 (void *, MsgConn *, const void * record, unsigned bytes) {
    PlayerState(record, bytes, PARTY_PLAYER_STATE4, 0, UI_MSG_PARTY_PLAYER_SET4, false);
    return 1;
}
unsigned OnPlayerSet1 (void *, MsgConn *, const void * record, unsigned bytes) {
    PlayerState(record, bytes, PARTY_PLAYER_STATE1, 0, UI_MSG_PARTY_PLAYER_FLAG0_SET, false);
    return 1;
}
unsigned OnPlayerClear1 (void *, MsgConn *, const void * record, unsigned bytes) {
    // The only caller that passes partyOptional as true: this message may name a party the client
    // does not know, without being logged.
    PlayerState(record, bytes, 0, PARTY_PLAYER_STATE1, UI_MSG_PARTY_PLAYER_FLAG0_CLEARED, true);
    return 1;
}
unsigned OnPlayerState2 (void *, MsgConn *, const void * record, unsigned bytes) {
    PlayerState(record, bytes, 0, 0, UI_MSG_PARTY_PLAYER_FLAG1_CHANGED, false);
    return 1;
}
unsigned OnPlayerRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgTwo>(record, bytes);
    Party * p = PartyCliFind(m.a);
    if (!p)
        return 1;
    unsigned position;
    // The position is kept for two uses: removing the entry, and correcting the marked stack when
    // this is the own party. With marks 0, 2 and 3, removing position 2 leaves marks 0 and 2, the
    // latter being the player who was at 3.
    if (!FindPlayer(p, m.b, &position)) {
        LogMsg(2, "Party: player %u to remove is not in party %u", m.b, m.a);
        return 1;
    }
    p->players.ArrayRemoveAt(position);
    PartyCliMarkDirty(p);
    // The marked stack holds positions in the own party's player array.
    if (p == S().m_partyClient)
        PartyCliDropMarked(position);
    PartyCliPost(UI_MSG_PARTY_PLAYER_REMOVED, { PartyCliReportId(p), m.b });
    // Id 0 means the player has no agent at the moment, and then there is no side to refresh.
    if (unsigned agent = CharCliPlayerGetAgent(m.b))
        PartyCliViewUpdateSide(agent);
    return 1;
}

unsigned OnTransferBegin (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgValue>(record, bytes);
    PartyClientState & s = S();
    // One transfer can be open at a time. A second begin is refused and the first stays open,
    // since replacing the pointer would lose the record it holds.
    if (s.m_partyBuilding) {
        LogMsg(2, "Party: transfer of party %u begins while party %u is open", m.value, s.m_partyBuilding->partyId);
        return 1;
    }
    s.m_partyBuilding = PartyCliNewParty(m.value);
    return 1;
}
unsigned OnTransferEnd (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgValue>(record, bytes);
    PartyClientState & s = S();
    Party * b = s.m_partyBuilding;
    // An end for another party leaves the open transfer untouched, so its own end can still
    // complete it.
    if (!b || b->partyId != m.value) {
        LogMsg(2, "Party: transfer end of party %u without its begin", m.value);
        return 1;
    }
    // Closed before the lookups and updates below, so that from here on additions for this id
    // reach the party in place.
    s.m_partyBuilding = nullptr;
    // A known party keeps its record and takes over only the three lists. m_partyClient and the
    // invitation link refer to that record, so swapping it for the new one would leave them
    // pointing at the old one. The new record then goes back to the pool. For an unknown id the
    // slot takes the record itself, and it must not be freed here.
    if (Party * p = PartyCliFind(m.value)) {
        p->players = b->players;
        p->henchmen = b->henchmen;
        p->heroes = b->heroes;
        PartyCliMarkDirty(p);
        if (p == s.m_partyClient)
            s.marked.ArraySetCount(0); // positions of the old player list
        PartyCliFreeParty(b);
    } else {
        *PartyCliSlot(m.value) = b;
    }
    // Additions during the transfer refreshed no sides, so this one call makes up for them.
    PartyCliViewUpdateSideAll();
    return 1;
}

unsigned OnText (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgText>(record, bytes);
    m.text[121] = 0;
    PartyCliPost(UI_MSG_MISSION_PARTY_TEXT, { (uintptr_t)m.text });
    return 1;
}
unsigned OnFlag100 (void *, MsgConn *, const void *, unsigned) {
    S().flags |= PARTY_FLAG_SERVER;
    PartyCliPost(UI_MSG_PARTY_FLAG_100_SET, {});
    return 1;
}
unsigned OnABResult (void *, MsgConn *, const void * record, unsigned bytes) {
    S().flags &= ~PARTY_FLAG_AB_PENDING;
    PostCodeText(UI_MSG_PARTY_AB_RESULT, MsgRecordCopy<PsMsgValue>(record, bytes).value);
    return 1;
}
// Receives the choices offered for formations. They are kept in the context, not in the client
// state that the other handlers change.
unsigned OnFormations (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgFormations>(record, bytes);
    PartyContext * context = PartyCliContext();
    context->flags |= PARTY_CONTEXT_FORMATIONS;
    // The counts come from the message and are capped at 16 before they bound the loops: a count
    // of 20 copies 16 entries, a count of 3 copies 3.
    unsigned ids = m.idCount < 16 ? m.idCount : 16;
    unsigned triples = m.tripleCount < 16 ? m.tripleCount : 16;
    // Emptied first, so each message replaces the earlier choices instead of adding to them. A
    // count of 0 leaves an empty list.
    context->formations.ids.ArraySetCount(0);
    for (unsigned i = 0; i < ids; ++i)
        context->formations.ids.ArrayAdd(m.ids[i]);
    context->formations.triples.ArraySetCount(0);
    for (unsigned i = 0; i < triples; ++i)
        context->formations.triples.ArrayAdd({ m.triples[i].a, m.triples[i].b, m.triples[i].c });
    PartyCliPost(UI_MSG_PARTY_CHOICES_RECEIVED, { (uintptr_t)&context->formations });
    return 1;
}
unsigned OnRedirect (void *, MsgConn *, const void *, unsigned) {
    S().flags |= PARTY_FLAG_REDIRECT_OFFERED;
    PartyCliPost(UI_MSG_PARTY_REDIRECT, {});
    return 1;
}
// Follows the party's state number, in which 0 means no hold. Leaving 0 takes a lock reference and
// returning to 0 gives it back.
unsigned OnState (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgState>(record, bytes);
    m.text[121] = 0;
    PartyClientState & s = S();
    // Done before the comparison below, so a message that repeats the current state still ends the
    // pending requests and updates the notice flag.
    s.flags &= ~(PARTY_FLAG_AB_PENDING | PARTY_FLAG_ENTRY_PENDING);
    if (m.state && m.flag)
        s.flags |= PARTY_FLAG_NOTICE;
    else
        s.flags &= ~PARTY_FLAG_NOTICE;
    // Without this return a repeated 0 would reach the release branch and give back a reference
    // that this handler had not taken.
    if (m.state == s.state)
        return 1;
    uint32_t old = s.state;
    s.state = m.state;
    // Only the edges to and from 0 count. For the states 0, 2, 3, 0 the reference is taken at 2,
    // kept at 3 and released at the last 0, so takes and releases stay paired.
    if (!old) {
        PartyCliLockAcquire();
        PartyCliPost(UI_MSG_PARTY_HOLD_CHANGED, { 1 });
        // The text is shown only when the hold begins, and only if it is not empty. A change from
        // one nonzero state to another ignores it.
        if (m.text[0])
            PartyCliPost(UI_MSG_PARTY_STATUS_TEXT, { (uintptr_t)m.text, m.flag, 0 });
    } else if (!m.state) {
        PartyCliPost(UI_MSG_PARTY_HOLD_CHANGED, { 0 });
        (void)PartyCliLockRelease();
    }
    // Reached on each real change, also between two nonzero states, where no window message is
    // posted.
    PartyCliTournamentNoticeChanged();
    return 1;
}
unsigned OnValue (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgTwo>(record, bytes);
    if (Party * p = PartyCliFind(m.a)) {
        p->value = m.b;
        PartyCliPost(UI_MSG_PARTY_EXTRA_COUNT, { PartyCliReportId(p), m.b });
    }
    return 1;
}
// One of three answers to an entry request. Each clears the pending flag and posts the same
// message with a code, a notice number and a text. PARTY_NOTICES fills the notice place when the
// answer has no notice, as here and in OnEntryText.
unsigned OnEntryRefused (void *, MsgConn *, const void * record, unsigned bytes) {
    unsigned code = MsgRecordCopy<PsMsgValue>(record, bytes).value;
    S().flags &= ~PARTY_FLAG_ENTRY_PENDING;
    PartyCliPost(UI_MSG_PARTY_REQUEST_ANSWER, { code, PARTY_NOTICES, (uintptr_t)PartyCliResultText(code) });
    return 1;
}
unsigned OnEntryText (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<PsMsgText>(record, bytes);
    m.text[121] = 0;
    S().flags &= ~PARTY_FLAG_ENTRY_PENDING;
    PartyCliPost(UI_MSG_PARTY_REQUEST_ANSWER, { PARTY_RESULT_OK, PARTY_NOTICES, (uintptr_t)m.text });
    return 1;
}
unsigned OnEntryNotice (void *, MsgConn *, const void * record, unsigned bytes) {
    unsigned notice = MsgRecordCopy<PsMsgValue>(record, bytes).value;
    S().flags &= ~PARTY_FLAG_ENTRY_PENDING;
    PartyCliPost(UI_MSG_PARTY_REQUEST_ANSWER, { PARTY_RESULT_OK, notice, (uintptr_t)PartyCliNoticeText(notice) });
    return 1;
}
// Posts a notice outside an entry request, so it leaves the pending flag alone, unlike
// OnEntryNotice.
unsigned OnNotice (void *, MsgConn *, const void * record, unsigned bytes) {
    unsigned notice = MsgRecordCopy<PsMsgValue>(record, bytes).value;
    PartyCliPost(UI_MSG_PARTY_NOTICE, { notice, (uintptr_t)PartyCliNoticeText(notice) });
    return 1;
}

// Builds a format as a named array: the message id first, then one code per field in wire order.
// ca9 becomes { PC_MSG_INVITE_NAME, S20 }, two elements.
#define FIELDS(name, ...) const uint32_t name[] = { __VA_ARGS__ }
// The element count includes the message id, so a message without fields, such as ca0, counts 1.
// std::size needs the array itself, which is why the formats are named arrays and not pointers.
#define SEND(f) \
    { f, (unsigned)std::size(f) }
#define RECV(f, h) \
    { f, (unsigned)std::size(f), h }

FIELDS(ca0, PC_MSG_LOCK);
FIELDS(ca1, PC_MSG_UNLOCK);
FIELDS(ca2, PC_MSG_FORMATIONS);
FIELDS(ca3, PC_MSG_FLAG10, U8);
FIELDS(ca4, PC_MSG_ACCEPT, U16);
FIELDS(ca5, PC_MSG_CANCEL, U16);
FIELDS(ca6, PC_MSG_DECLINE, U16);
FIELDS(ca7, PC_MSG_INVITE_PLAYER, U16);
FIELDS(ca8, PC_MSG_INVITE_AGENT, U16);
FIELDS(ca9, PC_MSG_INVITE_NAME, S20);
FIELDS(caa, PC_MSG_LEAVE);
FIELDS(cab, PC_MSG_AB);
FIELDS(cac, PC_MSG_ENTER_BATTLE, U8, S64);
FIELDS(cad, PC_MSG_ENTER_DEFAULT, U8);
FIELDS(cae, PC_MSG_ENTER_MISSION, U16, U32, U8);
FIELDS(caf, PC_MSG_REDIRECT);
FIELDS(cb0, PC_MSG_ADD_HENCHMAN, U16);
FIELDS(cb1, PC_MSG_REMOVE_HENCHMAN, U16);
FIELDS(cb2, PC_MSG_SEARCH_POST, U8, S32, U16);
FIELDS(cb3, PC_MSG_B3);
FIELDS(cb4, PC_MSG_SEARCH_B4, U16);
FIELDS(cb5, PC_MSG_SEARCH_B5, U16);
FIELDS(cb6, PC_MSG_SEARCH_B6, U8);
FIELDS(cb7, PC_MSG_PLAYER_TOGGLE, U8);
FIELDS(cb8, PC_MSG_PLACEMENT0, B16, U8);
FIELDS(cb9, PC_MSG_PLACEMENT1, U16, U8, U16, U8, U8);
FIELDS(cba, PC_MSG_PLACEMENT2, U8);

// Points into the arrays above, which have static storage and so last as long as the registered
// channel may need them.
const MsgSendFormat s_send[] = {
    SEND(ca0),
    SEND(ca1),
    SEND(ca2),
    SEND(ca3),
    SEND(ca4),
    SEND(ca5),
    SEND(ca6),
    SEND(ca7),
    SEND(ca8),
    SEND(ca9),
    SEND(caa),
    SEND(cab),
    SEND(cac),
    SEND(cad),
    SEND(cae),
    SEND(caf),
    SEND(cb0),
    SEND(cb1),
    SEND(cb2),
    SEND(cb3),
    SEND(cb4),
    SEND(cb5),
    SEND(cb6),
    SEND(cb7),
    SEND(cb8),
    SEND(cb9),
    SEND(cba),
};
// Registration passes the constant and not the real size, so a message added on one side only must
// stop the build. The check covers the count, not the order of the entries.
static_assert(std::size(s_send) == PC_CLIENT_MESSAGES);

// Formats of the received messages. Each must agree with the struct its handler copies the record
// into; a field changed here needs the same change there.
FIELDS(s1b8, PS_MSG_OWN_PARTY, U16, U8);
FIELDS(s1b9, PS_MSG_BATTLE_ADD, U8, U8, S32, U32, U8, U32);
FIELDS(s1ba, PS_MSG_BATTLE_CLEAR);
FIELDS(s1bb, PS_MSG_BATTLE_STORE, U8, U8, S32, U32, U8, U32);
FIELDS(s1bc, PS_MSG_BATTLE_POST);
FIELDS(s1bd, PS_MSG_BATTLE_REMOVE, U8);
FIELDS(s1be, PS_MSG_LOCK_RESULT, U8);
FIELDS(s1bf, PS_MSG_LOCKED);
FIELDS(s1c0, PS_MSG_UNLOCKED);
FIELDS(s1c1, PS_MSG_NOTICE_FLAG, U16, U8, S122);
FIELDS(s1c2, PS_MSG_RESULT, U8);
FIELDS(s1c3, PS_MSG_OPTIONS, U32);
FIELDS(s1c4, PS_MSG_FLAG10, U8);
FIELDS(s1c5, PS_MSG_HENCHMAN_ADD, U16, U16, S20, U8, U8);
FIELDS(s1c6, PS_MSG_HENCHMAN_REMOVE, U16, U16);
FIELDS(s1c7, PS_MSG_HENCHMAN_CLEAR, U16);
FIELDS(s1c8, PS_MSG_HERO_ADD, U16, U16, U16, U8, U8);
FIELDS(s1c9, PS_MSG_HERO_REMOVE, U16, U16, U16);
FIELDS(s1ca, PS_MSG_INVITE_SENT, U16);
FIELDS(s1cb, PS_MSG_INVITE_RECEIVED, U16);
FIELDS(s1cc, PS_MSG_SENT_REMOVED_1, U16);
FIELDS(s1cd, PS_MSG_RECEIVED_REMOVED_0, U16);
FIELDS(s1ce, PS_MSG_RECEIVED_REMOVED_2, U16);
FIELDS(s1cf, PS_MSG_SENT_REMOVED_3, U16);
FIELDS(s1d0, PS_MSG_ACTIONS, U8);
FIELDS(s1d1, PS_MSG_PLAYER_ADD, U16, U16, U8);
FIELDS(s1d2, PS_MSG_PLAYER_CLEAR4, U16, U16);
FIELDS(s1d3, PS_MSG_PLAYER_SET4, U16, U16);
FIELDS(s1d4, PS_MSG_PLAYER_SET1, U16, U16);
FIELDS(s1d5, PS_MSG_PLAYER_CLEAR1, U16, U16);
FIELDS(s1d6, PS_MSG_PLAYER_REMOVE, U16, U16);
FIELDS(s1d7, PS_MSG_PLAYER_STATE2, U16, U16, U8);
FIELDS(s1d8, PS_MSG_TRANSFER_BEGIN, U16);
FIELDS(s1d9, PS_MSG_TRANSFER_END, U16);
FIELDS(s1da, PS_MSG_TEXT, S122);
FIELDS(s1db, PS_MSG_FLAG100);
FIELDS(s1dc, PS_MSG_AB_RESULT, U8);
FIELDS(s1dd, PS_MSG_FORMATIONS, C16, VB, ARR16, U32, U32, U32);
FIELDS(s1de, PS_MSG_REDIRECT);
FIELDS(s1df, PS_MSG_STATE, U8, U8, S122);
FIELDS(s1e0, PS_MSG_VALUE, U16, U8);
FIELDS(s1e1, PS_MSG_SEARCH_RELATE, U16, U16);
FIELDS(s1e2, PS_MSG_SEARCH_UNRELATE, U16, U16);
FIELDS(s1e3, PS_MSG_SEARCH_ENTRY, U16, U16, U8, U8, U8, U8, U8, S32, S20, U8, U8, U8, U32);
FIELDS(s1e4, PS_MSG_SEARCH_OWN, U16);
FIELDS(s1e5, PS_MSG_SEARCH_REMOVE, U16);
FIELDS(s1e6, PS_MSG_SEARCH_VALUES, U16, U8, U8);
FIELDS(s1e8, PS_MSG_SEARCH_MODE, U16, U8, U8);
FIELDS(s1e9, PS_MSG_ENTRY_REFUSED, U8);
FIELDS(s1ea, PS_MSG_ENTRY_TEXT, S122);
FIELDS(s1eb, PS_MSG_ENTRY_NOTICE, U8);
FIELDS(s1ec, PS_MSG_NOTICE, U8);

// Ties each format to its handler. Nothing at compile time checks that the two belong together, as
// the handlers share one signature. The search handlers come from outside the unnamed namespace,
// hence their declarations at the top.
const MsgRecvFormat s_recv[] = {
    RECV(s1b8, OnOwnParty),
    RECV(s1b9, OnBattleAdd),
    RECV(s1ba, OnBattleClear),
    RECV(s1bb, OnBattleStore),
    RECV(s1bc, OnBattlePost),
    RECV(s1bd, OnBattleRemove),
    RECV(s1be, OnLockResult),
    RECV(s1bf, OnLocked),
    RECV(s1c0, OnUnlocked),
    RECV(s1c1, OnNoticeFlag),
    RECV(s1c2, OnResult),
    RECV(s1c3, OnOptions),
    RECV(s1c4, OnFlag10),
    RECV(s1c5, OnHenchmanAdd),
    RECV(s1c6, OnHenchmanRemove),
    RECV(s1c7, OnHenchmanClear),
    RECV(s1c8, OnHeroAdd),
    RECV(s1c9, OnHeroRemove),
    RECV(s1ca, OnInviteSent),
    RECV(s1cb, OnInviteReceived),
    RECV(s1cc, OnSentRemoved1),
    RECV(s1cd, OnReceivedRemoved0),
    RECV(s1ce, OnReceivedRemoved2),
    RECV(s1cf, OnSentRemoved3),
    RECV(s1d0, OnActions),
    RECV(s1d1, OnPlayerAdd),
    RECV(s1d2, OnPlayerClear4),
    RECV(s1d3, OnPlayerSet4),
    RECV(s1d4, OnPlayerSet1),
    RECV(s1d5, OnPlayerClear1),
    RECV(s1d6, OnPlayerRemove),
    RECV(s1d7, OnPlayerState2),
    RECV(s1d8, OnTransferBegin),
    RECV(s1d9, OnTransferEnd),
    RECV(s1da, OnText),
    RECV(s1db, OnFlag100),
    RECV(s1dc, OnABResult),
    RECV(s1dd, OnFormations),
    RECV(s1de, OnRedirect),
    RECV(s1df, OnState),
    RECV(s1e0, OnValue),
    RECV(s1e1, PartyCliOnSearchRelate),
    RECV(s1e2, PartyCliOnSearchUnrelate),
    RECV(s1e3, PartyCliOnSearchEntry),
    RECV(s1e4, PartyCliOnSearchOwn),
    RECV(s1e5, PartyCliOnSearchRemove),
    RECV(s1e6, PartyCliOnSearchValues),
    RECV(s1e8, PartyCliOnSearchMode),
    RECV(s1e9, OnEntryRefused),
    RECV(s1ea, OnEntryText),
    RECV(s1eb, OnEntryNotice),
    RECV(s1ec, OnNotice),
};
static_assert(std::size(s_recv) == PS_SERVER_MESSAGES);

// The channel is registered before the entry, on the game protocol.
struct Registration {
    // Hands over the tables by address and their lengths by constant. The two static_asserts are
    // what makes these lengths true.
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, PC_CLIENT_MESSAGES, s_recv, PS_SERVER_MESSAGES); }
};
// Its constructor does the registering, so the object looks unused but must stay. It is defined
// after both tables, so they are initialized before the constructor reads them.
const Registration s_registration;

} // namespace

// The record must begin with its 32-bit message id, which the log line reads. Nothing is queued
// when there is no connection, and with no return value the caller cannot tell that the message
// was dropped.
void PartyCliSend (const void * record, unsigned bytes) {
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Party: message 0x%x not sent: no game connection", *static_cast<const uint32_t *>(record));
        return;
    }
    MsgConnSend(conn, bytes, record);
}

// Empty because the reference is the point: calling it makes the linker take this object file from
// a library, and s_registration comes along with it.
void PartyCliLinkChannel () {
}
