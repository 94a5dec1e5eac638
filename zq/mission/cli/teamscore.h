// The team table and the score table of a game map.
//
// Teams are found by their 32-bit key (several teams may share one) and by
// party id. A team flagged TEAM_PARTY_FLAG_ACCOUNT carries an account
// record, one flagged TEAM_PARTY_FLAG_GUILD a guild record, once the
// server has sent it. Score entries are numbered 0 to 255; a timer entry
// counts on the millisecond clock.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

constexpr uint32_t TEAM_PARTY_FLAG_ACCOUNT = 0x01;
constexpr uint32_t TEAM_PARTY_FLAG_GUILD = 0x02;
constexpr uint32_t TEAM_PARTY_FLAG_GUILD_BLOCK = 0x04;
constexpr unsigned TEAM_PARTY_IDS = 0x10000; // party ids are 16-bit
constexpr unsigned TEAM_NAME_CHARS = 20;
constexpr unsigned TEAM_GUILD_NAME_CHARS = 32;
constexpr unsigned TEAM_GUILD_TAG_CHARS = 6;
constexpr unsigned TEAM_GUILD_BLOCK_WORDS = 7;

struct TeamAccountInfo {
    uint32_t rating;
    uint32_t flags;
    wchar_t name[TEAM_NAME_CHARS];
};

struct TeamGuildInfo {
    uint32_t rating;
    uint32_t flags;
    uint32_t block[TEAM_GUILD_BLOCK_WORDS];
    wchar_t name[TEAM_GUILD_NAME_CHARS];
    wchar_t tag[TEAM_GUILD_TAG_CHARS];
};

struct Team {
    uint32_t partyId;
    uint32_t key;
    uint32_t flags;
    uint32_t colorId;
    uint32_t kind;
    wchar_t name[TEAM_NAME_CHARS];
    TeamAccountInfo * accountInfo;
    TeamGuildInfo * guildInfo;
};

struct TeamTable {
    TArray<Team *> list; // in the order added
};

// False, and nothing added, when a team holds the party id already.
[[nodiscard]] bool TeamTableAdd (TeamTable * table, unsigned partyId, uint32_t key, uint32_t flags, uint32_t colorId, uint32_t kind, const wchar_t name[]);
// The team after prev in the table's order (null: the first), or null.
Team * TeamTableEnum (TeamTable * table, const Team * prev);
// The team with the key after skipping that many matches, or null.
Team * TeamTableFind (TeamTable * table, uint32_t key, unsigned skip);
Team * TeamTableGetByPartyId (TeamTable * table, unsigned partyId);
unsigned TeamTableCount (const TeamTable & table);
// False when no team has the party id or it lacks the record's flag.
[[nodiscard]] bool TeamTableSetAccount (TeamTable * table, unsigned partyId, uint32_t rating, uint32_t flags, const wchar_t name[]);
[[nodiscard]] bool TeamTableSetGuild (TeamTable * table, unsigned partyId, uint32_t rating, uint32_t flags, const uint32_t block[TEAM_GUILD_BLOCK_WORDS], const wchar_t name[], const wchar_t tag[]);
void TeamTableReset (TeamTable * table);
void TeamTableDestroy (TeamTable * table);

// Score entry flags.
constexpr uint32_t SCORE_FLAG_TIMER = 0x02;
constexpr uint32_t SCORE_FLAG_RUNNING = 0x08;
constexpr unsigned SCORE_ENTRIES = 256;

struct ScoreEntry {
    uint32_t flags;
    uint32_t value; // a timer's limit, 0: counts up
    const wchar_t * text;
    uint32_t value2;
    const wchar_t * text2;
    uint32_t more[3];
    uint32_t time; // running: the start on the ms clock; stopped: the elapsed time
};

struct ScoreTable {
    ScoreEntry * entries[SCORE_ENTRIES];
};

// Replaces the entry (copies of both texts); a timer entry starts at once.
void ScoreTableSet (ScoreTable * table, unsigned entryId, const ScoreEntry & entry);
const ScoreEntry * ScoreTableGet (const ScoreTable & table, unsigned entryId);
void ScoreTableRemove (ScoreTable * table, unsigned entryId);
// A timer's remaining time (elapsed without a limit); 0 for other entries.
unsigned ScoreTableGetTimer (const ScoreTable & table, unsigned entryId);
// A timer entry: *out the elapsed time; a stopped one runs again from it.
void ScoreTableResume (ScoreTable * table, unsigned entryId, unsigned * out);
// A running timer stops with value as its elapsed time.
void ScoreTableStop (ScoreTable * table, unsigned entryId, unsigned value);
void ScoreTableReset (ScoreTable * table);
