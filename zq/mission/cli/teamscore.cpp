#include "zq/mission/cli/teamscore.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

bool TeamTableAdd (TeamTable * table, unsigned partyId, uint32_t key, uint32_t flags, uint32_t colorId, uint32_t kind, const wchar_t name[]) {
    if (TeamTableGetByPartyId(table, partyId))
        return false;
    auto * team = static_cast<Team *>(MemAlloc(sizeof(Team), MEM_FLAG_ZERO, __FILE__, __LINE__));
    team->partyId = partyId;
    team->key = key;
    team->flags = flags;
    team->colorId = colorId;
    team->kind = kind;
    StrCopy(team->name, name, TEAM_NAME_CHARS);
    table->list.ArrayAdd(team);
    return true;
}

Team * TeamTableEnum (TeamTable * table, const Team * prev) {
    unsigned next = 0;
    if (prev) {
        for (unsigned i = 0; i < table->list.Count(); ++i) {
            if (table->list[i] == prev) {
                next = i + 1;
                break;
            }
        }
    }
    return next < table->list.Count() ? table->list[next] : nullptr;
}

Team * TeamTableFind (TeamTable * table, uint32_t key, unsigned skip) {
    for (Team * team : table->list) {
        if (team->key != key)
            continue;
        if (!skip)
            return team;
        --skip;
    }
    return nullptr;
}

Team * TeamTableGetByPartyId (TeamTable * table, unsigned partyId) {
    for (Team * team : table->list)
        if (team->partyId == partyId)
            return team;
    return nullptr;
}

unsigned TeamTableCount (const TeamTable & table) {
    return table.list.Count();
}

bool TeamTableSetAccount (TeamTable * table, unsigned partyId, uint32_t rating, uint32_t flags, const wchar_t name[]) {
    Team * team = TeamTableGetByPartyId(table, partyId);
    if (!team || !(team->flags & TEAM_PARTY_FLAG_ACCOUNT))
        return false;
    if (!team->accountInfo)
        team->accountInfo = static_cast<TeamAccountInfo *>(MemAlloc(sizeof(TeamAccountInfo), MEM_FLAG_ZERO, __FILE__, __LINE__));
    team->accountInfo->rating = rating;
    team->accountInfo->flags = flags;
    StrCopy(team->accountInfo->name, name, TEAM_NAME_CHARS);
    return true;
}

bool TeamTableSetGuild (TeamTable * table, unsigned partyId, uint32_t rating, uint32_t flags, const uint32_t block[TEAM_GUILD_BLOCK_WORDS], const wchar_t name[], const wchar_t tag[]) {
    Team * team = TeamTableGetByPartyId(table, partyId);
    if (!team || !(team->flags & TEAM_PARTY_FLAG_GUILD))
        return false;
    if (!team->guildInfo)
        team->guildInfo = static_cast<TeamGuildInfo *>(MemAlloc(sizeof(TeamGuildInfo), MEM_FLAG_ZERO, __FILE__, __LINE__));
    TeamGuildInfo * g = team->guildInfo;
    g->rating = rating;
    g->flags = flags;
    MemCopy(g->block, block, sizeof(g->block));
    StrCopy(g->name, name, TEAM_GUILD_NAME_CHARS);
    StrCopy(g->tag, tag, TEAM_GUILD_TAG_CHARS);
    return true;
}

void TeamTableReset (TeamTable * table) {
    for (Team * team : table->list) {
        MemFree(team->accountInfo);
        MemFree(team->guildInfo);
        MemFree(team);
    }
    table->list.ArraySetCount(0);
}

void TeamTableDestroy (TeamTable * table) {
    TeamTableReset(table);
    table->list.ArraySetAlloc(0, 0);
}

namespace {

wchar_t * DupOrNull (const wchar_t text[]) {
    return text ? StrDup(text) : nullptr;
}

unsigned Elapsed (const ScoreEntry & e) {
    return (e.flags & SCORE_FLAG_RUNNING) ? TimeGetMs() - e.time : e.time;
}

ScoreEntry * Timer (const ScoreTable & table, unsigned entryId) {
    if (entryId >= SCORE_ENTRIES)
        return nullptr;
    ScoreEntry * e = table.entries[entryId];
    return e && (e->flags & SCORE_FLAG_TIMER) ? e : nullptr;
}

} // namespace

void ScoreTableSet (ScoreTable * table, unsigned entryId, const ScoreEntry & entry) {
    if (entryId >= SCORE_ENTRIES)
        return;
    ScoreTableRemove(table, entryId);
    auto * e = static_cast<ScoreEntry *>(MemAlloc(sizeof(ScoreEntry), MEM_FLAG_ZERO, __FILE__, __LINE__));
    *e = entry;
    e->text = DupOrNull(entry.text);
    e->text2 = DupOrNull(entry.text2);
    e->time = 0;
    if (e->flags & SCORE_FLAG_TIMER) {
        e->flags |= SCORE_FLAG_RUNNING;
        e->time = TimeGetMs();
    }
    table->entries[entryId] = e;
}

const ScoreEntry * ScoreTableGet (const ScoreTable & table, unsigned entryId) {
    return entryId < SCORE_ENTRIES ? table.entries[entryId] : nullptr;
}

void ScoreTableRemove (ScoreTable * table, unsigned entryId) {
    if (entryId >= SCORE_ENTRIES || !table->entries[entryId])
        return;
    ScoreEntry * e = table->entries[entryId];
    MemFree(const_cast<wchar_t *>(e->text));
    MemFree(const_cast<wchar_t *>(e->text2));
    MemFree(e);
    table->entries[entryId] = nullptr;
}

unsigned ScoreTableGetTimer (const ScoreTable & table, unsigned entryId) {
    const ScoreEntry * e = Timer(table, entryId);
    if (!e)
        return 0;
    unsigned elapsed = Elapsed(*e);
    if (!e->value)
        return elapsed;
    return elapsed < e->value ? e->value - elapsed : 0;
}

void ScoreTableResume (ScoreTable * table, unsigned entryId, unsigned * out) {
    ScoreEntry * e = Timer(*table, entryId);
    if (!e)
        return;
    unsigned elapsed = Elapsed(*e);
    if (out)
        *out = elapsed;
    if (!(e->flags & SCORE_FLAG_RUNNING)) {
        e->flags |= SCORE_FLAG_RUNNING;
        e->time = TimeGetMs() - elapsed;
    }
}

void ScoreTableStop (ScoreTable * table, unsigned entryId, unsigned value) {
    ScoreEntry * e = Timer(*table, entryId);
    if (!e || !(e->flags & SCORE_FLAG_RUNNING))
        return;
    e->flags &= ~SCORE_FLAG_RUNNING;
    e->time = value;
}

void ScoreTableReset (ScoreTable * table) {
    for (unsigned i = 0; i < SCORE_ENTRIES; ++i)
        ScoreTableRemove(table, i);
}
