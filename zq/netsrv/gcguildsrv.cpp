// The loopback server's guild: a made-up guild the player of the newest
// connection joins, as a scripted run needs one to open the guild window
// of a guilded player, and its cape service for the cape page of the
// guild's leader.
#include "zq/netsrv/gcsrv.h"
#include "zq/netsrv/gcsrvlocal.h"

#include "zq/char/cli/charvendor.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/guild/cli/guildwire.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {

struct Member {
    const wchar_t * name;
    uint32_t status; // 0: offline
    uint32_t offlineMinutes;
    uint32_t rank; // 1 invited to 5 leader: each in its roster category
    const wchar_t * note;
};
const Member s_members[] = {
    { L"Maren Hollow", 1, 0, GUILD_RANK_LEADER, L"Founder" },
    { L"Teodor Ashby", 1, 0, 2, L"" },
    { L"Isolde Brack", 0, 95, 1, L"Back at the weekend" },
    { L"Corin Vey", 0, 4320, 4, L"" },
};

void Copy (wchar_t * to, size_t chars, const wchar_t * from) {
    wcsncpy(to, from, chars - 1);
    to[chars - 1] = 0;
}

void SendMember (MsgConn * conn, const wchar_t name[], uint32_t status, uint32_t offlineMinutes, uint32_t rank, const wchar_t note[]) {
    GsMsgMember m = {};
    m.code = GS_MSG_MEMBER;
    Copy(m.name, std::size(m.name), name);
    Copy(m.displayName, std::size(m.displayName), name);
    Copy(m.text64, std::size(m.text64), note);
    m.status = status;
    m.offlineMinutes = offlineMinutes;
    m.rank = rank;
    GcSrvSendGame(conn, sizeof(m), &m);
}

// The guild's record; dressed, with its cape and the data level that
// shows it.
GsMsgGuildFull GuildRecord (bool dressed) {
    GsMsgGuildFull guild = {};
    guild.code = GS_MSG_GUILD_FULL;
    guild.guildIndex = GC_SRV_GUILD;
    for (unsigned i = 0; i < 16; ++i)
        guild.guid[i] = (uint8_t)(0x41 + i);
    Copy(guild.name, std::size(guild.name), GC_SRV_GUILD_NAME);
    Copy(guild.tag, std::size(guild.tag), GC_SRV_GUILD_TAG);
    guild.dataLevel = 1;
    guild.rating = 1200;
    guild.points = 340;
    guild.position = 17;
    if (dressed) {
        guild.dataLevel = GUILD_LEVEL_CAPE;
        std::copy(std::begin(GC_SRV_GUILD_CAPE), std::end(GC_SRV_GUILD_CAPE), guild.cape.values);
    }
    return guild;
}

} // namespace

bool GcSrvJoinGuild (GcSrv * srv) {
    CCritSectLock lock(&srv->lock);
    GcSrvClient * c = GcSrvNewest(srv);
    if (!c || !MsgConnIsEstablished(c->conn))
        return false;
    MsgConn * conn = c->conn;
    const GsMsgGuildFull guild = GuildRecord(false);
    GcSrvSendGame(conn, sizeof(guild), &guild);
    GsMsgJoin join = {};
    join.code = GS_MSG_JOIN;
    join.guildIndex = GC_SRV_GUILD;
    std::copy(std::begin(guild.guid), std::end(guild.guid), join.guid);
    join.rank = GC_SRV_GUILD_PLAYER_RANK;
    GcSrvSendGame(conn, sizeof(join), &join);
    // The player among its members, online (a connection without a play
    // key has no character).
    if (!c->stay.character.empty())
        SendMember(conn, c->stay.character.c_str(), 1, 0, GC_SRV_GUILD_PLAYER_RANK, L"");
    for (const Member & m : s_members)
        SendMember(conn, m.name, m.status, m.offlineMinutes, m.rank, m.note);
    GsMsgAnnouncement announcement = {};
    announcement.code = GS_MSG_ANNOUNCEMENT;
    Copy(announcement.announcement, std::size(announcement.announcement), L"Welcome, wardens. We meet at the lantern hall on Friday evening.");
    Copy(announcement.author, std::size(announcement.author), s_members[0].name);
    GcSrvSendGame(conn, sizeof(announcement), &announcement);
    const uint32_t ready[] = { GS_MSG_DATA_READY };
    GcSrvSendGame(conn, sizeof(ready), ready);
    return true;
}

bool GcSrvOfferGuildCape (GcSrv * srv, uint32_t vendorAgent) {
    CCritSectLock lock(&srv->lock);
    GcSrvClient * c = GcSrvNewest(srv);
    if (!c || !MsgConnIsEstablished(c->conn))
        return false;
    const GsMsgGuildFull guild = GuildRecord(true);
    GcSrvSendGame(c->conn, sizeof(guild), &guild);
    const GsMsgValue rank = { GS_MSG_PLAYER_RANK, GUILD_RANK_LEADER };
    GcSrvSendGame(c->conn, sizeof(rank), &rank);
    const CharMsgVendorService service = GcSrvVendorService(CHAR_TRANSACTION_GUILD_TABARD, vendorAgent, GC_SRV_GUILD_CAPE_PRICE, true, 1.0f);
    MsgConnSend(c->conn, sizeof(service), &service);
    MsgConnFlush(c->conn);
    return true;
}
