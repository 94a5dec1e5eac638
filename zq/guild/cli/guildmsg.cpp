// The guild channel: its formats, its registration, the handlers and the
// guild requests.
#include "zq/guild/cli/guildlocal.h"
#include "zq/guild/cli/guildwire.h"

#include "engine/frame/frame.h"
#include "zq/comm/comm.h"
#include "zq/net/cli/gc.h"

#include "engine/text/text.h"

#include "net/msg/msgrecord.h"

#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t U8 = 0x104;
constexpr uint32_t U16 = 0x204;
constexpr uint32_t U32 = 0x404;
constexpr uint32_t B16 = 0x1005;
constexpr uint32_t S6 = 0x617;
constexpr uint32_t S20 = 0x1417;
constexpr uint32_t S32 = 0x2017;
constexpr uint32_t S64 = 0x4017;
constexpr uint32_t S256 = 0x10017;
#define CAPE U8, U8, U8, U8, U8, U16, U8

// A record the message must name; logged when it does not exist.
Guild * Need (unsigned guildIndex, uint32_t code) {
    Guild * r = guildIndex ? GuildCliFind(guildIndex) : nullptr;
    if (!r)
        LogMsg(2, "Guild: message 0x%x names guild %u, which is not known", code, guildIndex);
    return r;
}

bool IsOwn (unsigned guildIndex) {
    return guildIndex && guildIndex == GuildCtx().guildIndex;
}

unsigned GuildCliOnAllianceAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgAllianceAdd>(record, bytes);
    Guild * r = m.guildIndex < GuildCtx().guilds.Count() ? GuildCtx().guilds[m.guildIndex] : nullptr;
    if (!m.guildIndex || !r) {
        LogMsg(2, "Guild: %d Rank: %d", (int)m.guildIndex, (int)m.relation);
        return 1;
    }
    if (m.relation == GUILD_RELATION_MEMBER)
        GuildCliInviteSweepKind0();
    GuildCliAllianceAdd(m.guildIndex, m.guid, m.value, m.relation);
    r->flags |= GUILD_FLAG_IN_ALLIANCE;
    return 1;
}

unsigned GuildCliOnAllianceRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgGuid>(record, bytes);
    GuildContext & g = GuildCtx();
    if (Guild * r = GuildCliFindByGuid(m.guid))
        r->flags &= ~GUILD_FLAG_IN_ALLIANCE;
    bool own = (g.allianceOwn && std::memcmp(g.allianceOwn->guid, m.guid, 16) == 0) || (g.guildIndex && std::memcmp(g.guildGuid, m.guid, 16) == 0);
    if (own)
        GuildCliAllianceEmpty();
    else
        GuildCliAllianceRemove(m.guid);
    return 1;
}

unsigned GuildCliOnTerritory (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgTerritory>(record, bytes);
    GuildTerritory t = {};
    t.value0 = m.value0;
    t.side = m.side;
    t.value1 = m.value1;
    StrCopy(t.name, m.name, 32);
    StrCopy(t.tag, m.tag, 5);
    t.cape = m.cape;
    t.key = m.key;
    GuildCliTerritoryAdd(t);
    return 1;
}
unsigned GuildCliOnTerritoryEnd (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgTwo>(record, bytes);
    GuildCliTerritoryEnd(m.a, m.b);
    return 1;
}
unsigned GuildCliOnPlayerRank (void *, MsgConn *, const void * record, unsigned bytes) {
    uint32_t rank = MsgRecordCopy<GsMsgValue>(record, bytes).value;
    GuildCtx().playerRank = rank;
    GuildCliPost(UI_MSG_GUILD_RANK_CHANGED, { rank });
    return 1;
}
unsigned GuildCliOnDataReady (void *, MsgConn *, const void *, unsigned) {
    GuildCtx().dataReady = 1;
    GuildCliPost(UI_MSG_GUILD_READY, {});
    return 1;
}
unsigned GuildCliOnEvent (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgEvent>(record, bytes);
    m.text[63] = 0;
    GuildCliEventAdd(m.value, m.text);
    return 1;
}
// A value of a known guild; the windows hear of the own guild's.
void SetValue (const void * record, unsigned bytes, uint32_t Guild::*field, uint32_t msgId) {
    auto m = MsgRecordCopy<GsMsgTwo>(record, bytes);
    if (Guild * r = Need(m.a, m.code)) {
        r->*field = m.b;
        if (IsOwn(m.a))
            GuildCliPost(msgId, { m.b });
    }
}

unsigned GuildCliOnRating (void *, MsgConn *, const void * record, unsigned bytes) {
    SetValue(record, bytes, &Guild::rating, UI_MSG_GUILD_RATING_CHANGED);
    return 1;
}
unsigned GuildCliOnJoin (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgJoin>(record, bytes);
    GuildContext & g = GuildCtx();
    g.guildIndex = m.guildIndex;
    std::memcpy(g.guildGuid, m.guid, 16);
    g.playerRank = m.rank;
    GuildCliInviteSweepKind2();
    GuildCliCopyPlayerName();
    GuildCliAllianceSetOwn(m.guildIndex);
    Guild * r = m.guildIndex ? GuildCliFind(m.guildIndex) : nullptr;
    if (!r)
        LogMsg(2, "Guild: joined guild %u, which is not known", m.guildIndex);
    uintptr_t record2[9] = { (uintptr_t)(r ? r->name : L""), (uintptr_t)(r ? r->tag : L"") };
    if (r)
        for (unsigned i = 0; i < 7; ++i)
            record2[2 + i] = r->cape.values[i];
    FrameBroadcast(UI_MSG_GUILD_INFO, record2, nullptr);
    return 1;
}
unsigned GuildCliOnLeave (void *, MsgConn *, const void *, unsigned) {
    GuildCliLeave();
    return 1;
}
unsigned GuildCliOnGuild (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgGuild>(record, bytes);
    m.name[31] = 0;
    m.tag[5] = 0;
    GuildRecordFields f = { m.guildIndex, m.guid, m.name, m.tag, m.dataLevel, m.cape, m.faction, m.factionPoints, m.flags, false, 0, 0, 0, 0 };
    Guild * r = GuildCliStore(f);
    GuildCliPost(UI_MSG_GUILD_RECORD, { m.guildIndex, (uintptr_t)r });
    return 1;
}
unsigned GuildCliOnGuildFull (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgGuildFull>(record, bytes);
    m.name[31] = 0;
    m.tag[5] = 0;
    GuildRecordFields f = { m.guildIndex, m.guid, m.name, m.tag, m.dataLevel, m.cape, m.faction, m.factionPoints, m.flags, true, m.position, m.points, m.rating, m.territory };
    Guild * r = GuildCliStore(f);
    GuildCliPost(UI_MSG_GUILD_RECORD_FULL, { m.guildIndex, (uintptr_t)r });
    return 1;
}
unsigned GuildCliOnFaction (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgThree>(record, bytes);
    if (Guild * r = Need(m.a, m.code)) {
        r->faction = m.b;
        r->factionPoints = m.c;
        if (IsOwn(m.a))
            GuildCliPost(UI_MSG_GUILD_FACTION_CHANGED, { m.b, m.c });
    }
    return 1;
}
unsigned GuildCliOnPosition (void *, MsgConn *, const void * record, unsigned bytes) {
    SetValue(record, bytes, &Guild::position, UI_MSG_GUILD_POSITION_CHANGED);
    return 1;
}
unsigned GuildCliOnDataLevel (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgTwo>(record, bytes);
    if (Guild * r = Need(m.a, m.code)) {
        r->dataLevel = m.b;
        GuildCliPost(UI_MSG_GUILD_LEVEL_CHANGED, { m.a, m.b });
    }
    return 1;
}
unsigned GuildCliOnHall (void *, MsgConn *, const void * record, unsigned bytes) {
    uint32_t map = MsgRecordCopy<GsMsgValue>(record, bytes).value;
    GuildCtx().hallMapId = map;
    GuildCliPost(UI_MSG_GUILD_HALL_CHANGED, { map });
    return 1;
}
unsigned GuildCliOnPoints (void *, MsgConn *, const void * record, unsigned bytes) {
    SetValue(record, bytes, &Guild::points, UI_MSG_GUILD_POINTS_CHANGED);
    return 1;
}
unsigned GuildCliOnReset (void *, MsgConn *, const void *, unsigned) {
    GuildCliFullReset();
    return 1;
}
unsigned GuildCliOnCapeRefresh (void *, MsgConn *, const void *, unsigned) {
    GuildCliPost(UI_MSG_GUILD_CAPE_REFRESH, {});
    return 1;
}
unsigned GuildCliOnInviteAdd (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgInviteAdd>(record, bytes);
    GuildInvitation i = {};
    StrCopy(i.guildName, m.guildName, 32);
    StrCopy(i.tag, m.tag, 5);
    StrCopy(i.inviter, m.inviter, 20);
    i.ageMinutes = m.ageMinutes;
    i.sent = m.sent;
    i.kind = m.kind;
    std::memcpy(i.guid, m.guid, 16);
    GuildCliInviteAdd(i);
    return 1;
}
unsigned GuildCliOnInviteRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgInviteRemove>(record, bytes);
    GuildCliInviteRemove(m.guid, m.kind);
    return 1;
}
unsigned GuildCliOnMember (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgMember>(record, bytes);
    GuildMember member = {};
    StrCopy(member.name, m.name, 20);
    StrCopy(member.displayName, m.displayName, 20);
    StrCopy(member.text20, m.text20, 20);
    StrCopy(member.text64, m.text64, 64);
    member.offlineMinutes = m.offlineMinutes;
    member.value = m.value;
    member.status = m.status;
    member.rank = m.rank;
    GuildCliMemberAdd(member);
    return 1;
}
unsigned GuildCliOnMemberRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgName>(record, bytes);
    m.name[19] = 0;
    GuildCliMemberRemove(m.name);
    return 1;
}
unsigned GuildCliOnMemberName (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgName>(record, bytes);
    GuildMemberUpdate * u = GuildCliUpdate();
    StrCopy(u->displayName, m.name, 20);
    u->flags |= GUILD_UPDATE_NAME;
    return 1;
}
unsigned GuildCliOnMemberCommit (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgName>(record, bytes);
    m.name[19] = 0;
    GuildCliMemberCommit(m.name);
    return 1;
}
unsigned GuildCliOnMemberText (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgMemberText>(record, bytes);
    GuildMemberUpdate * u = GuildCliUpdate();
    StrCopy(u->text64, m.text64, 64);
    u->flags |= GUILD_UPDATE_TEXT;
    return 1;
}
unsigned GuildCliOnMemberStatus (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgTwo>(record, bytes);
    GuildMemberUpdate * u = GuildCliUpdate();
    u->offlineMinutes = m.a;
    u->status = m.b;
    u->flags |= GUILD_UPDATE_STATUS;
    return 1;
}
unsigned GuildCliOnMemberRank (void *, MsgConn *, const void * record, unsigned bytes) {
    GuildMemberUpdate * u = GuildCliUpdate();
    u->rank = MsgRecordCopy<GsMsgValue>(record, bytes).value;
    u->flags |= GUILD_UPDATE_RANK;
    return 1;
}
unsigned GuildCliOnAnnouncement (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgAnnouncement>(record, bytes);
    GuildContext & g = GuildCtx();
    StrCopy(g.announcement, m.announcement, 256);
    StrCopy(g.announcementAuthor, m.author, 20);
    if (g.announcement[0])
        CommCliPostCodedText(COMM_CHANNEL_NOTICE, TextEncodeFormat(532, 7, g.announcementAuthor, 8, g.announcement, 0));
    GuildCliPost(UI_MSG_GUILD_ANNOUNCEMENT, { (uintptr_t)g.announcement, (uintptr_t)GuildCliGetAnnouncementAuthor() });
    return 1;
}
unsigned GuildCliOnTransactionResult (void *, MsgConn *, const void * record, unsigned bytes) {
    auto m = MsgRecordCopy<GsMsgTwo>(record, bytes);
    GuildCliPost(UI_MSG_GUILD_TRANSACTION_RESULT, { m.a, m.b });
    return 1;
}
unsigned GuildCliOnTransferValue (void *, MsgConn *, const void * record, unsigned bytes) {
    uint32_t value = MsgRecordCopy<GsMsgValue>(record, bytes).value;
    uint32_t & stored = GuildCtx().transferValue;
    stored = value == 0 ? 0 : (value > stored ? value : stored);
    return 1;
}

#define FIELDS(name, ...) const uint32_t name[] = { __VA_ARGS__ }
#define ENTRY(f) \
    { f, (unsigned)std::size(f) }
#define RECV(f, h) \
    { f, (unsigned)std::size(f), h }

FIELDS(cbb, GC_MSG_LEADER_ACTION, U32, S20);
FIELDS(cbc, GC_MSG_LEADER_RANK_ACTION, U32, S20);
FIELDS(cbd, GC_MSG_INVITE, U32, S32, U8);
FIELDS(cbe, GC_MSG_INVITE_ACCEPT, U32, B16, U8);
FIELDS(cbf, GC_MSG_INVITE_DECLINE, U32, B16, U8);
FIELDS(cc0, GC_MSG_MEMBER_C0, U32, S20);
FIELDS(cc1, GC_MSG_ALLIANCE_GUILD, U32, U16);
FIELDS(cc2, GC_MSG_MEMBER_C2, U32, S20);
FIELDS(cc4, GC_MSG_LEAVE_ALLIANCE, U32);
FIELDS(cc3, GC_MSG_LEAVE, U32);
FIELDS(cc5, GC_MSG_MEMBER_C5, U32, S20);
FIELDS(cc6, GC_MSG_ANNOUNCEMENT, U32, S256);
FIELDS(cc7, GC_MSG_INVITE_CANCEL, U32, U8, S32);
const MsgSendFormat s_send[] = {
    ENTRY(cbb),
    ENTRY(cbc),
    ENTRY(cbd),
    ENTRY(cbe),
    ENTRY(cbf),
    ENTRY(cc0),
    ENTRY(cc1),
    ENTRY(cc2),
    ENTRY(cc4),
    ENTRY(cc3),
    ENTRY(cc5),
    ENTRY(cc6),
    ENTRY(cc7),
};
static_assert(std::size(s_send) == GC_CLIENT_MESSAGES);

FIELDS(s119, GS_MSG_ALLIANCE_ADD, U16, B16, U8, U32);
FIELDS(s11a, GS_MSG_ALLIANCE_REMOVE, B16);
FIELDS(s11d, GS_MSG_TERRITORY, U16, U8, U8, U32, S32, S6, CAPE);
FIELDS(s11e, GS_MSG_TERRITORY_END, U32, U8);
FIELDS(s120, GS_MSG_PLAYER_RANK, U8);
FIELDS(s11f, GS_MSG_DATA_READY);
FIELDS(s122, GS_MSG_EVENT, U32, S64);
FIELDS(s121, GS_MSG_RATING, U16, U32);
FIELDS(s11b, GS_MSG_JOIN, U16, B16, U8);
FIELDS(s11c, GS_MSG_LEAVE);
FIELDS(s123, GS_MSG_GUILD, U16, B16, S32, S6, U8, CAPE, U8, U32, U8);
FIELDS(s124, GS_MSG_GUILD_FULL, U16, B16, S32, S6, U8, U8, CAPE, U8, U32, U32, U32, U32, U8);
FIELDS(s125, GS_MSG_FACTION, U16, U8, U32);
FIELDS(s128, GS_MSG_POSITION, U16, U32);
FIELDS(s129, GS_MSG_DATA_LEVEL, U16, U8);
FIELDS(s131, GS_MSG_HALL, U16);
FIELDS(s133, GS_MSG_POINTS, U16, U32);
FIELDS(s134, GS_MSG_RESET);
FIELDS(s137, GS_MSG_CAPE_REFRESH);
FIELDS(s126, GS_MSG_INVITE_ADD, B16, S32, S6, S20, U32, U32, U8);
FIELDS(s127, GS_MSG_INVITE_REMOVE, B16, U8);
FIELDS(s12a, GS_MSG_MEMBER, S20, S20, S20, S64, U32, U32, U32, U32, U8);
FIELDS(s12b, GS_MSG_MEMBER_REMOVE, S20);
FIELDS(s12c, GS_MSG_MEMBER_NAME, S20);
FIELDS(s12d, GS_MSG_MEMBER_COMMIT, S20);
FIELDS(s12e, GS_MSG_MEMBER_TEXT, U32, S64);
FIELDS(s12f, GS_MSG_MEMBER_STATUS, U32, U32);
FIELDS(s130, GS_MSG_MEMBER_RANK, U8);
FIELDS(s132, GS_MSG_ANNOUNCEMENT, S256, S20);
FIELDS(s135, GS_MSG_TRANSACTION_RESULT, U32, U8);
FIELDS(s136, GS_MSG_TRANSFER_VALUE, U32);
const MsgRecvFormat s_recv[] = {
    RECV(s119, GuildCliOnAllianceAdd),
    RECV(s11a, GuildCliOnAllianceRemove),
    RECV(s11d, GuildCliOnTerritory),
    RECV(s11e, GuildCliOnTerritoryEnd),
    RECV(s120, GuildCliOnPlayerRank),
    RECV(s11f, GuildCliOnDataReady),
    RECV(s122, GuildCliOnEvent),
    RECV(s121, GuildCliOnRating),
    RECV(s11b, GuildCliOnJoin),
    RECV(s11c, GuildCliOnLeave),
    RECV(s123, GuildCliOnGuild),
    RECV(s124, GuildCliOnGuildFull),
    RECV(s125, GuildCliOnFaction),
    RECV(s128, GuildCliOnPosition),
    RECV(s129, GuildCliOnDataLevel),
    RECV(s131, GuildCliOnHall),
    RECV(s133, GuildCliOnPoints),
    RECV(s134, GuildCliOnReset),
    RECV(s137, GuildCliOnCapeRefresh),
    RECV(s126, GuildCliOnInviteAdd),
    RECV(s127, GuildCliOnInviteRemove),
    RECV(s12a, GuildCliOnMember),
    RECV(s12b, GuildCliOnMemberRemove),
    RECV(s12c, GuildCliOnMemberName),
    RECV(s12d, GuildCliOnMemberCommit),
    RECV(s12e, GuildCliOnMemberText),
    RECV(s12f, GuildCliOnMemberStatus),
    RECV(s130, GuildCliOnMemberRank),
    RECV(s132, GuildCliOnAnnouncement),
    RECV(s135, GuildCliOnTransactionResult),
    RECV(s136, GuildCliOnTransferValue),
};
static_assert(std::size(s_recv) == GS_SERVER_MESSAGES);

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, GC_CLIENT_MESSAGES, s_recv, GS_SERVER_MESSAGES); }
};
const Registration s_registration;

void Result (uint32_t transaction, uint32_t result) {
    GuildCliPost(UI_MSG_GUILD_TRANSACTION_RESULT, { transaction, result });
}

void Send (const void * record, unsigned bytes) {
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Guild: message 0x%x not sent: no game connection", *static_cast<const uint32_t *>(record));
        return;
    }
    MsgConnSend(conn, bytes, record);
}

struct NameRequest {
    uint32_t code;
    uint32_t transaction;
    wchar_t name[20];
};
static_assert(sizeof(NameRequest) == 48);

void SendName (uint32_t code, uint32_t transaction, const wchar_t name[], bool allowed) {
    if (!allowed) {
        Result(transaction, GUILD_RESULT_RANK);
        return;
    }
    NameRequest m = { code, transaction, {} };
    StrCopy(m.name, name ? name : L"", 20);
    Send(&m, sizeof(m));
}

void SendInviteAnswer (uint32_t code, uint32_t transaction, unsigned slot) {
    const GuildInvitation * i = GuildCliGetInvitation(slot);
    if (!i) {
        Result(transaction, GUILD_RESULT_NO_INVITATION);
        return;
    }
    struct {
        uint32_t code;
        uint32_t transaction;
        uint8_t guid[16];
        uint32_t kind;
    } m = { code, transaction, {}, i->kind };
    static_assert(sizeof(m) == 28);
    std::memcpy(m.guid, i->guid, 16);
    Send(&m, sizeof(m));
}

uint32_t Rank () {
    return GuildCtx().playerRank;
}

} // namespace

void GuildCliRequestLeaderAction (uint32_t transaction, const wchar_t member[]) {
    SendName(GC_MSG_LEADER_ACTION, transaction, member, Rank() >= GUILD_RANK_LEADER);
}
void GuildCliRequestLeaderRankAction (uint32_t transaction, const wchar_t member[]) {
    SendName(GC_MSG_LEADER_RANK_ACTION, transaction, member, Rank() == GUILD_RANK_LEADER);
}
void GuildCliRequestInvite (uint32_t transaction, const wchar_t name[], unsigned kind) {
    if (Rank() < (kind == 0 ? 5u : 4u)) {
        Result(transaction, GUILD_RESULT_RANK);
        return;
    }
    struct {
        uint32_t code;
        uint32_t transaction;
        wchar_t name[32];
        uint32_t kind;
    } m = { GC_MSG_INVITE, transaction, {}, kind };
    static_assert(sizeof(m) == 76);
    StrCopy(m.name, name ? name : L"", 32);
    Send(&m, sizeof(m));
}
void GuildCliRequestInviteAccept (uint32_t transaction, unsigned slot) {
    SendInviteAnswer(GC_MSG_INVITE_ACCEPT, transaction, slot);
}
void GuildCliRequestInviteDecline (uint32_t transaction, unsigned slot) {
    SendInviteAnswer(GC_MSG_INVITE_DECLINE, transaction, slot);
}
void GuildCliRequestMemberActionC0 (uint32_t transaction, const wchar_t member[]) {
    SendName(GC_MSG_MEMBER_C0, transaction, member, Rank() >= 4);
}
void GuildCliRequestAllianceGuildAction (uint32_t transaction, unsigned guildIndex) {
    if (Rank() < GUILD_RANK_LEADER) {
        Result(transaction, GUILD_RESULT_RANK);
        return;
    }
    const uint32_t m[] = { GC_MSG_ALLIANCE_GUILD, transaction, guildIndex };
    Send(m, sizeof(m));
}
void GuildCliRequestMemberActionC2 (uint32_t transaction, const wchar_t member[]) {
    SendName(GC_MSG_MEMBER_C2, transaction, member, Rank() >= 4);
}
void GuildCliRequestLeaveAlliance (uint32_t transaction) {
    if (GuildCliGetAllianceLeader() == GuildCtx().guildIndex)
        return;
    const uint32_t m[] = { GC_MSG_LEAVE_ALLIANCE, transaction };
    Send(m, sizeof(m));
}
void GuildCliRequestLeave (uint32_t transaction) {
    const uint32_t m[] = { GC_MSG_LEAVE, transaction };
    Send(m, sizeof(m));
}
void GuildCliRequestMemberActionC5 (uint32_t transaction, const wchar_t member[]) {
    SendName(GC_MSG_MEMBER_C5, transaction, member, Rank() >= 4);
}
void GuildCliRequestAnnouncement (uint32_t transaction, const wchar_t text[]) {
    if (Rank() < 4) {
        Result(transaction, GUILD_RESULT_RANK);
        return;
    }
    struct {
        uint32_t code;
        uint32_t transaction;
        wchar_t text[256];
    } m = { GC_MSG_ANNOUNCEMENT, transaction, {} };
    static_assert(sizeof(m) == 520);
    StrCopy(m.text, text ? text : L"", 256);
    Send(&m, sizeof(m));
}
void GuildCliRequestInviteCancel (uint32_t transaction, unsigned kind, const wchar_t name[]) {
    if (Rank() < 4) {
        Result(transaction, GUILD_RESULT_RANK);
        return;
    }
    struct {
        uint32_t code;
        uint32_t transaction;
        uint32_t kind;
        wchar_t name[32];
    } m = { GC_MSG_INVITE_CANCEL, transaction, kind, {} };
    static_assert(sizeof(m) == 76);
    StrCopy(m.name, name ? name : L"", 32);
    Send(&m, sizeof(m));
}

void GuildCliLinkChannel () {
}
