// Shared inside the guild client.
#pragma once

#include "zq/guild/cli/guildcli.h"

#include <cstdint>
#include <initializer_list>

using GuildClient::Guild;

GuildContext & GuildCtx ();
Guild * GuildCliFind (unsigned guildIndex);
Guild * GuildCliFindByGuid (const uint8_t guid[16]);
// Stores a summary (full false) or full record; the record stored.
struct GuildRecordFields {
    unsigned index;
    const uint8_t * guid;
    const wchar_t * name;
    const wchar_t * tag;
    uint32_t dataLevel;
    GuildCape cape;
    uint32_t faction;
    uint32_t factionPoints;
    uint32_t flagByte;
    bool full;
    uint32_t position;
    uint32_t points;
    uint32_t rating;
    uint32_t territory;
};
Guild * GuildCliStore (const GuildRecordFields & f);
void GuildCliAllianceAdd (unsigned guildIndex, const uint8_t guid[16], uint32_t value, uint32_t relation);
void GuildCliAllianceRemove (const uint8_t guid[16]);
void GuildCliAllianceEmpty ();
void GuildCliAllianceClear ();
void GuildCliAllianceSetOwn (unsigned guildIndex);
void GuildCliTerritoryAdd (const GuildTerritory & entry);
void GuildCliTerritoryEnd (uint32_t value32, uint32_t value8);
void GuildCliLeave ();
void GuildCliFullReset ();
void GuildCliCopyPlayerName ();

// Members, invitations, events.
void GuildCliMemberAdd (const GuildMember & member);
void GuildCliMemberRemove (const wchar_t name[]);
GuildMemberUpdate * GuildCliUpdate ();
void GuildCliMemberCommit (const wchar_t name[]);
void GuildCliMembersClear ();
void GuildCliInviteAdd (const GuildInvitation & invitation);
void GuildCliInviteRemove (const uint8_t guid[16], uint32_t kind);
void GuildCliInviteSweepKind0 ();
void GuildCliInviteSweepKind2 ();
void GuildCliInvitesClear ();
void GuildCliEventAdd (uint32_t value, const wchar_t text[]);
void GuildCliEventsClear ();

void GuildCliPost (uint32_t msgId, std::initializer_list<uintptr_t> words);

// The channel registers itself before the entry. The context creator calls
// this, so that a program that links the context also links the channel.
void GuildCliLinkChannel ();
