// The guild client: the guilds the server described (by index and by
// identifier), the own guild and rank, the alliance, the territory table,
// the announcement, the event history, the own guild's members, the
// invitations the player holds, and the guild requests. Guild index 0
// names the own guild in every getter.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

// What the guild client asks of the mission client, which sits above it
// and gives its answers when it starts: the name of the player's
// character (none while they are not given).
struct GuildCliMissionQuery {
    const wchar_t * (*characterName)();
};
void GuildCliSetMissionQuery (const GuildCliMissionQuery * query);

// Tables that grow from the server's messages stop at these; an entry past
// one is refused with a log line (the connection stays).
constexpr unsigned GUILD_MEMBERS_MAX = 1024;
constexpr unsigned GUILD_INVITATIONS_MAX = 256;
constexpr unsigned GUILD_EVENTS_MAX = 256;
constexpr unsigned GUILD_TERRITORIES_MAX = 1024;
constexpr unsigned GUILD_ALLIANCE_MAX = 64;

constexpr unsigned GUILD_RANKS = 6;
constexpr unsigned GUILD_RANK_LEADER = 5;
constexpr unsigned GUILD_INVITE_KINDS = 3;
constexpr unsigned GUILD_FACTION_NONE = 4;
constexpr unsigned GUILD_TERRITORY_NONE = 7;
constexpr unsigned GUILD_MAP_NONE = 877;
constexpr unsigned GUILD_RELATION_LEADER = 3;
constexpr unsigned GUILD_RELATION_MEMBER = 2;
constexpr unsigned GUILD_LEVEL_CAPE = 20;
constexpr unsigned GUILD_LEVEL_HALL = 40;

constexpr uint32_t GUILD_FLAG_IN_ALLIANCE = 0x1;
constexpr uint32_t GUILD_FLAG_FULL_RECORD = 0x2;
constexpr uint32_t GUILD_FLAG_SERVER_A = 0x4;
constexpr uint32_t GUILD_FLAG_SERVER_B = 0x8;

// Transaction results given locally.
constexpr uint32_t GUILD_RESULT_NO_INVITATION = 17;
constexpr uint32_t GUILD_RESULT_RANK = 25;

// Member update flags.
constexpr uint32_t GUILD_UPDATE_NAME = 1;
constexpr uint32_t GUILD_UPDATE_TEXT = 2;
constexpr uint32_t GUILD_UPDATE_STATUS = 4;
constexpr uint32_t GUILD_UPDATE_RANK = 8;

// Interface messages.
constexpr uint32_t UI_MSG_GUILD_ALLIANCE_CHANGED = 0x100000c6; // {entry}
constexpr uint32_t UI_MSG_GUILD_ALLIANCE_GUILD_CHANGED = 0x100000c7; // {guild index}
constexpr uint32_t UI_MSG_GUILD_ALLIANCE_CLEARED = 0x100000c8;
constexpr uint32_t UI_MSG_GUILD_INFO = 0x100000c9; // {name, tag, cape: 7 words}
constexpr uint32_t UI_MSG_GUILD_CHANGED = 0x100000ca;
constexpr uint32_t UI_MSG_GUILD_TERRITORIES_CHANGED = 0x100000cb;
constexpr uint32_t UI_MSG_GUILD_READY = 0x100000cc;
constexpr uint32_t UI_MSG_GUILD_RANK_CHANGED = 0x100000cd; // {rank}
constexpr uint32_t UI_MSG_GUILD_RECORD_FULL = 0x100000ce; // {guild index, record}
constexpr uint32_t UI_MSG_GUILD_RECORD = 0x100000cf; // {guild index, record}
constexpr uint32_t UI_MSG_GUILD_RATING_CHANGED = 0x100000d0; // {rating}
constexpr uint32_t UI_MSG_GUILD_EVENT_ADDED = 0x100000d1; // {event}
constexpr uint32_t UI_MSG_GUILD_FACTION_CHANGED = 0x100000d2; // {faction, points}
constexpr uint32_t UI_MSG_GUILD_INVITE_ADDED = 0x100000d3; // {invitation}
constexpr uint32_t UI_MSG_GUILD_INVITE_REMOVED = 0x100000d4; // {slot}
constexpr uint32_t UI_MSG_GUILD_LEVEL_CHANGED = 0x100000d5; // {guild index, level}
constexpr uint32_t UI_MSG_GUILD_MEMBER_ADDED = 0x100000d6; // {name}
constexpr uint32_t UI_MSG_GUILD_MEMBER_REMOVED = 0x100000d7; // {slot}
constexpr uint32_t UI_MSG_GUILD_MEMBER_UPDATED = 0x100000d8; // {name, previous time, previous status}
constexpr uint32_t UI_MSG_GUILD_HALL_CHANGED = 0x100000d9; // {map id}
constexpr uint32_t UI_MSG_GUILD_ANNOUNCEMENT = 0x100000da; // {announcement, author}
constexpr uint32_t UI_MSG_GUILD_POSITION_CHANGED = 0x100000db; // {position}
constexpr uint32_t UI_MSG_GUILD_POINTS_CHANGED = 0x100000dc; // {points}
constexpr uint32_t UI_MSG_GUILD_TRANSACTION_RESULT = 0x100000dd; // {transaction, result}
constexpr uint32_t UI_MSG_GUILD_CAPE_REFRESH = 0x100000de;

struct GuildCape {
    uint32_t values[7];
};

namespace GuildClient {
struct Guild {
    uint8_t guid[16];
    uint32_t index;
    uint32_t position;
    uint32_t dataLevel;
    wchar_t name[32];
    uint32_t points;
    uint32_t faction;
    uint32_t factionPoints;
    uint32_t rating;
    wchar_t tag[5];
    uint32_t flags;
    GuildCape cape;
    uint32_t territory;
};
} // namespace GuildClient

struct GuildAllianceEntry {
    uint32_t guildIndex;
    uint32_t value;
    uint32_t relation;
    uint8_t guid[16];
};

struct GuildTerritory {
    uint32_t value0;
    uint32_t side;
    uint32_t value1;
    wchar_t name[32];
    wchar_t tag[5];
    GuildCape cape;
    uint32_t key;
};

struct GuildTerritoryTable {
    TArray<GuildTerritory> entries{ 2 };
    uint32_t sideCounts[2] = {};
    uint32_t endValue8 = 0;
    uint32_t endValue32 = 0;
    uint32_t complete = 1;
};

struct GuildMember {
    wchar_t name[20];
    wchar_t displayName[20];
    wchar_t text20[20];
    wchar_t text64[64];
    uint32_t offlineMinutes;
    uint32_t updateTime;
    uint32_t value;
    uint32_t rank;
    uint32_t status;
    uint32_t slot;
};

struct GuildMemberUpdate {
    uint32_t flags;
    wchar_t displayName[20];
    wchar_t text64[64];
    uint32_t offlineMinutes;
    uint32_t rank;
    uint32_t status;
};

struct GuildInvitation {
    wchar_t guildName[32];
    wchar_t tag[5];
    wchar_t inviter[32];
    uint32_t ageMinutes;
    uint32_t receivedTime;
    uint32_t sent;
    uint32_t slot;
    uint32_t kind;
    uint8_t guid[16];
};

struct GuildEvent {
    uint32_t value;
    wchar_t text[64];
    uint32_t sequence;
};

// A slot table with slot 0 reserved and a stack of freed slots.
template <class T>
struct GuildSlots {
    TArray<T *> slots{ 64 };
    TArray<uint32_t> freeSlots{ 16 };
};

struct GuildContext {
    GuildAllianceEntry * allianceOwn = nullptr;
    TArray<GuildAllianceEntry *> allianceList{ 8 }; // the leader first
    wchar_t playerName[20] = {};
    uint32_t dataReady = 0;
    uint32_t guildIndex = 0;
    uint8_t guildGuid[16] = {};
    uint32_t hallMapId = GUILD_MAP_NONE;
    wchar_t announcement[256] = {};
    wchar_t announcementAuthor[20] = {};
    uint32_t playerRank = 0;
    uint32_t transferValue = 0;
    GuildTerritoryTable territories;
    TArray<GuildEvent *> events{ 16 };
    TArray<GuildClient::Guild *> guilds{ 64 };
    uint32_t flaggedIndex = 0;
    GuildSlots<GuildInvitation> invitations;
    uint32_t inviteCounts[GUILD_INVITE_KINDS] = {};
    GuildSlots<GuildMember> members;
    uint32_t memberCount = 0;
    uint32_t rankCounts[GUILD_RANKS] = {};
    GuildMemberUpdate * memberUpdate = nullptr;
};

// The context in property slot 15.
GuildContext * GuildCliContext ();
GuildContext * GuildCliContextCreate ();
void GuildCliContextDestroy (GuildContext * context);

unsigned GuildCliGetPlayerGuildId ();
const wchar_t * GuildCliGetName (unsigned guildIndex);
const wchar_t * GuildCliGetTag (unsigned guildIndex);
// Whether the guild's record is here (guild 0 is this client's own).
bool GuildCliIsKnown (unsigned guildIndex);
// The guild's entry value in the alliance list, 0 when it has no entry.
uint32_t GuildCliFindEntryValue (unsigned guildIndex);
uint32_t GuildCliGetDataLevel (unsigned guildIndex);
const GuildCape * GuildCliGetCape (unsigned guildIndex);
unsigned GuildCliGetFeatureBit (unsigned guildIndex);
unsigned GuildCliIsInAlliance (unsigned guildIndex);
void GuildCliGetFaction (unsigned guildIndex, uint32_t * faction, uint32_t * points);
uint32_t GuildCliGetPosition (unsigned guildIndex);
uint32_t GuildCliGetPoints (unsigned guildIndex);
uint32_t GuildCliGetRating (unsigned guildIndex);
uint32_t GuildCliGetTerritory (unsigned guildIndex);
uint32_t GuildCliGetStateValue ();
uint32_t GuildCliGetTerritoryValue ();
uint32_t GuildCliGetHallMapId ();
uint32_t GuildCliGetPlayerRank ();
const uint8_t * GuildCliGetOwnGuildGuid ();
const wchar_t * GuildCliGetPlayerName ();
uint32_t GuildCliIsDataReady ();
uint32_t GuildCliGetTransferValue ();
const wchar_t * GuildCliGetAnnouncement ();
const wchar_t * GuildCliGetAnnouncementAuthor ();
void GuildCliGetFactionInfo (uint32_t * faction, uint32_t * points);
unsigned GuildCliGetAllianceLeader ();
unsigned GuildCliIsAllianceLeader ();
uint32_t GuildCliGetAllianceRelation (unsigned guildIndex);
const uint8_t * GuildCliGetAllianceGuid (unsigned guildIndex);
const GuildAllianceEntry * GuildCliEnumAlliance (const GuildAllianceEntry * previous);
// The guild index of the alliance's entry at index in GuildCliEnumAlliance
// order, or 0 when there is no such entry.
unsigned GuildCliGetAllianceGuild (unsigned index);
const GuildTerritory * GuildCliFindTerritory (uint32_t key);
void GuildCliClearPlayerGuild ();
void GuildCliClearGuilds ();
void GuildCliReset ();

// Members, invitations, events.
const GuildMember * GuildCliGetMember (unsigned slot);
const GuildMember * GuildCliFindMemberByCursor (unsigned * cursor);
unsigned GuildCliCountFullMembers ();
const GuildInvitation * GuildCliGetInvitation (unsigned slot);
const uint8_t * GuildCliGetInvitationGuid (unsigned slot);
const GuildInvitation * GuildCliEnumInvites (unsigned * cursor);
unsigned GuildCliGetInviteCount (unsigned kind);
const GuildEvent * GuildCliGetEvent (unsigned index);

// Requests: each carries the caller's transaction id; the server answers
// with UI_MSG_GUILD_TRANSACTION_RESULT, and so does a local refusal.
void GuildCliRequestLeaderAction (uint32_t transaction, const wchar_t member[]);
void GuildCliRequestLeaderRankAction (uint32_t transaction, const wchar_t member[]);
void GuildCliRequestInvite (uint32_t transaction, const wchar_t name[], unsigned kind);
void GuildCliRequestInviteAccept (uint32_t transaction, unsigned slot);
void GuildCliRequestInviteDecline (uint32_t transaction, unsigned slot);
void GuildCliRequestMemberActionC0 (uint32_t transaction, const wchar_t member[]);
void GuildCliRequestAllianceGuildAction (uint32_t transaction, unsigned guildIndex);
void GuildCliRequestMemberActionC2 (uint32_t transaction, const wchar_t member[]);
void GuildCliRequestLeaveAlliance (uint32_t transaction);
void GuildCliRequestLeave (uint32_t transaction);
void GuildCliRequestMemberActionC5 (uint32_t transaction, const wchar_t member[]);
void GuildCliRequestAnnouncement (uint32_t transaction, const wchar_t text[]);
void GuildCliRequestInviteCancel (uint32_t transaction, unsigned kind, const wchar_t name[]);
