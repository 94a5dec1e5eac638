// The guild channel's message records: the code, then one slot per field.
#pragma once

#include "zq/guild/cli/guildcli.h"

#include <cstdint>

constexpr uint32_t GC_MSG_LEADER_ACTION = 0xbb;
constexpr uint32_t GC_MSG_LEADER_RANK_ACTION = 0xbc;
constexpr uint32_t GC_MSG_INVITE = 0xbd;
constexpr uint32_t GC_MSG_INVITE_ACCEPT = 0xbe;
constexpr uint32_t GC_MSG_INVITE_DECLINE = 0xbf;
constexpr uint32_t GC_MSG_MEMBER_C0 = 0xc0;
constexpr uint32_t GC_MSG_ALLIANCE_GUILD = 0xc1;
constexpr uint32_t GC_MSG_MEMBER_C2 = 0xc2;
constexpr uint32_t GC_MSG_LEAVE = 0xc3;
constexpr uint32_t GC_MSG_LEAVE_ALLIANCE = 0xc4;
constexpr uint32_t GC_MSG_MEMBER_C5 = 0xc5;
constexpr uint32_t GC_MSG_ANNOUNCEMENT = 0xc6;
constexpr uint32_t GC_MSG_INVITE_CANCEL = 0xc7;

constexpr uint32_t GS_MSG_ALLIANCE_ADD = 0x119;
constexpr uint32_t GS_MSG_ALLIANCE_REMOVE = 0x11a;
constexpr uint32_t GS_MSG_JOIN = 0x11b;
constexpr uint32_t GS_MSG_LEAVE = 0x11c;
constexpr uint32_t GS_MSG_TERRITORY = 0x11d;
constexpr uint32_t GS_MSG_TERRITORY_END = 0x11e;
constexpr uint32_t GS_MSG_DATA_READY = 0x11f;
constexpr uint32_t GS_MSG_PLAYER_RANK = 0x120;
constexpr uint32_t GS_MSG_RATING = 0x121;
constexpr uint32_t GS_MSG_EVENT = 0x122;
constexpr uint32_t GS_MSG_GUILD = 0x123;
constexpr uint32_t GS_MSG_GUILD_FULL = 0x124;
constexpr uint32_t GS_MSG_FACTION = 0x125;
constexpr uint32_t GS_MSG_INVITE_ADD = 0x126;
constexpr uint32_t GS_MSG_INVITE_REMOVE = 0x127;
constexpr uint32_t GS_MSG_POSITION = 0x128;
constexpr uint32_t GS_MSG_DATA_LEVEL = 0x129;
constexpr uint32_t GS_MSG_MEMBER = 0x12a;
constexpr uint32_t GS_MSG_MEMBER_REMOVE = 0x12b;
constexpr uint32_t GS_MSG_MEMBER_NAME = 0x12c;
constexpr uint32_t GS_MSG_MEMBER_COMMIT = 0x12d;
constexpr uint32_t GS_MSG_MEMBER_TEXT = 0x12e;
constexpr uint32_t GS_MSG_MEMBER_STATUS = 0x12f;
constexpr uint32_t GS_MSG_MEMBER_RANK = 0x130;
constexpr uint32_t GS_MSG_HALL = 0x131;
constexpr uint32_t GS_MSG_ANNOUNCEMENT = 0x132;
constexpr uint32_t GS_MSG_POINTS = 0x133;
constexpr uint32_t GS_MSG_RESET = 0x134;
constexpr uint32_t GS_MSG_TRANSACTION_RESULT = 0x135;
constexpr uint32_t GS_MSG_TRANSFER_VALUE = 0x136;
constexpr uint32_t GS_MSG_CAPE_REFRESH = 0x137;
constexpr unsigned GS_SERVER_MESSAGES = 31;
constexpr unsigned GC_CLIENT_MESSAGES = 13;

struct GsMsgValue {
    uint32_t code;
    uint32_t value;
};
struct GsMsgTwo {
    uint32_t code;
    uint32_t a;
    uint32_t b;
};
struct GsMsgThree {
    uint32_t code;
    uint32_t a;
    uint32_t b;
    uint32_t c;
};
struct GsMsgAllianceAdd {
    uint32_t code;
    uint32_t guildIndex;
    uint8_t guid[16];
    uint32_t relation;
    uint32_t value;
};
struct GsMsgGuid {
    uint32_t code;
    uint8_t guid[16];
};
struct GsMsgTerritory {
    uint32_t code;
    uint32_t key;
    uint32_t value0;
    uint32_t side;
    uint32_t value1;
    wchar_t name[32];
    wchar_t tag[6];
    GuildCape cape;
};
struct GsMsgEvent {
    uint32_t code;
    uint32_t value;
    wchar_t text[64];
};
struct GsMsgJoin {
    uint32_t code;
    uint32_t guildIndex;
    uint8_t guid[16];
    uint32_t rank;
};
struct GsMsgGuild {
    uint32_t code;
    uint32_t guildIndex;
    uint8_t guid[16];
    wchar_t name[32];
    wchar_t tag[6];
    uint32_t dataLevel;
    GuildCape cape;
    uint32_t faction;
    uint32_t factionPoints;
    uint32_t flags;
};
struct GsMsgGuildFull {
    uint32_t code;
    uint32_t guildIndex;
    uint8_t guid[16];
    wchar_t name[32];
    wchar_t tag[6];
    uint32_t dataLevel;
    uint32_t territory;
    GuildCape cape;
    uint32_t faction;
    uint32_t factionPoints;
    uint32_t rating;
    uint32_t points;
    uint32_t position;
    uint32_t flags;
};
struct GsMsgInviteAdd {
    uint32_t code;
    uint8_t guid[16];
    wchar_t guildName[32];
    wchar_t tag[6];
    wchar_t inviter[20];
    uint32_t sent;
    uint32_t ageMinutes;
    uint32_t kind;
};
struct GsMsgInviteRemove {
    uint32_t code;
    uint8_t guid[16];
    uint32_t kind;
};
struct GsMsgMember {
    uint32_t code;
    wchar_t name[20];
    wchar_t displayName[20];
    wchar_t text20[20];
    wchar_t text64[64];
    uint32_t unused;
    uint32_t offlineMinutes;
    uint32_t value;
    uint32_t status;
    uint32_t rank;
};
struct GsMsgName {
    uint32_t code;
    wchar_t name[20];
};
struct GsMsgMemberText {
    uint32_t code;
    uint32_t unused;
    wchar_t text64[64];
};
struct GsMsgAnnouncement {
    uint32_t code;
    wchar_t announcement[256];
    wchar_t author[20];
};
static_assert(sizeof(GsMsgTerritory) == 124);
static_assert(sizeof(GsMsgGuild) == 144);
static_assert(sizeof(GsMsgGuildFull) == 160);
static_assert(sizeof(GsMsgInviteAdd) == 148);
static_assert(sizeof(GsMsgMember) == 272);
static_assert(sizeof(GsMsgAnnouncement) == 556);
