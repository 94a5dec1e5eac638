/*
 * Holds the client's guild state in one context, kept in a property slot and reached through
 * GuildCtx: guild records by index, the alliance list, territories and the player's own
 * membership. Message handling calls the store, add and remove functions, which change the context
 * and, in many cases, tell the interface through GuildCliPost; the getters then read the result.
 * Records, alliance entries, members and invitations are separate allocations owned by the
 * context. Records and alliance entries are matched by 16-byte identifier, because an index can
 * pass to another guild. An index of 0 generally means the player's own guild.
 */
#include "zq/guild/cli/guildlocal.h"

#include "engine/frame/frame.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

void * CreateProc () {
    return GuildCliContextCreate();
}
void DestroyProc (void * value) {
    GuildCliContextDestroy(static_cast<GuildContext *>(value));
}
// Initialising these constants is what registers the two procedures, so it happens during static
// initialisation and needs no explicit call.
const unsigned s_createSlot = PropRegisterCreate(PROP_SLOT_GUILD, CreateProc);
const unsigned s_destroySlot = PropRegisterDestroy(PROP_SLOT_GUILD, DestroyProc);
// Borrowed, not owned, and outside the context, so it survives a reset. It is null until set, and
// the object must live as long as it stays set.
const GuildCliMissionQuery * s_missionQuery;

bool SameGuid (const uint8_t a[16], const uint8_t b[16]) {
    return std::memcmp(a, b, 16) == 0;
}

// Returns zeroed memory and runs no constructor, so it suits only types for which all-zero bytes
// are a valid start. Release the result with MemFree.
template <class T>
T * New () {
    return static_cast<T *>(MemAlloc(sizeof(T), MEM_FLAG_ZERO, __FILE__, __LINE__));
}

// Searches the list but not allianceOwn. The position is written only when an entry is found, so
// callers must test the result before using it.
GuildAllianceEntry * FindAlliance (const uint8_t guid[16], unsigned * position) {
    TArray<GuildAllianceEntry *> & list = GuildCtx().allianceList;
    for (unsigned i = 0; i < list.Count(); ++i)
        if (SameGuid(list[i]->guid, guid)) {
            *position = i;
            return list[i];
        }
    return nullptr;
}

// Index 0 stands for the player's guild. List entries are preferred; the own entry answers when
// the list has no match.
GuildAllianceEntry * FindAllianceOf (unsigned guildIndex) {
    GuildContext & g = GuildCtx();
    unsigned index = guildIndex ? guildIndex : g.guildIndex;
    for (GuildAllianceEntry * e : g.allianceList)
        if (e->guildIndex == index)
            return e;
    if (g.allianceOwn && g.allianceOwn->guildIndex == index)
        return g.allianceOwn;
    return nullptr;
}

// The array can hold null where no record was stored. Alliance entries refer to guilds by index
// and aren't touched here.
void FreeGuilds () {
    GuildContext & g = GuildCtx();
    for (Guild *& r : g.guilds) {
        MemFree(r);
        r = nullptr;
    }
    g.guilds.ArraySetCount(0);
}

// Sorts the territories by key, equal keys in any order.
void SortTerritories (TArray<GuildTerritory> * entries) {
    std::sort(entries->begin(), entries->end(), [] (const GuildTerritory & a, const GuildTerritory & b) { return a.key < b.key; });
}

// Clears more than texts: identifier, index, hall map and rank go too, which is all that marks the
// player as being in a guild.
void ClearTexts (GuildContext & g) {
    std::memset(g.guildGuid, 0, sizeof(g.guildGuid));
    g.guildIndex = 0;
    g.hallMapId = GUILD_MAP_NONE;
    g.announcement[0] = 0;
    g.announcementAuthor[0] = 0;
    g.playerRank = 0;
}

} // namespace

// Dereferences without a test, so the context must have been created before anything here is
// called.
GuildContext & GuildCtx () {
    return *GuildCliContext();
}

GuildContext * GuildCliContext () {
    return static_cast<GuildContext *>(PropGet(PROP_SLOT_GUILD));
}

GuildContext * GuildCliContextCreate () {
    GuildCliLinkChannel();
    // Allocation and construction are separate steps because the arrays inside need their
    // constructors, which MemAlloc doesn't run. Destruction has to mirror this.
    void * block = MemAlloc(sizeof(GuildContext), MEM_FLAG_ZERO, __FILE__, __LINE__);
    auto * g = new (block) GuildContext();
    // Slot 0 is reserved in both tables, so real members and invitations start at 1 and 0 can mean
    // none.
    g->members.slots.ArrayAdd(nullptr);
    g->invitations.slots.ArrayAdd(nullptr);
    return g;
}

// The arrays hold plain pointers, so what they point to is freed first, then the destructor
// releases the arrays, and the block itself goes last. Nothing is posted.
void GuildCliContextDestroy (GuildContext * context) {
    GuildContext & g = *context;
    for (GuildAllianceEntry * e : g.allianceList)
        MemFree(e);
    MemFree(g.allianceOwn);
    for (GuildEvent * e : g.events)
        MemFree(e);
    for (Guild * r : g.guilds)
        MemFree(r);
    for (GuildInvitation * i : g.invitations.slots)
        MemFree(i);
    for (GuildMember * m : g.members.slots)
        MemFree(m);
    MemFree(g.memberUpdate);
    context->~GuildContext();
    MemFree(context);
}

// Pads the words with zeros to a record of twelve, which is also the most a caller may pass. The
// record lives on this function's stack and is gone once it returns.
void GuildCliPost (uint32_t msgId, std::initializer_list<uintptr_t> words) {
    uintptr_t record[12] = {};
    unsigned i = 0;
    for (uintptr_t w : words)
        record[i++] = w;
    FrameBroadcast(msgId, record, nullptr);
}

// Index 0 is replaced by the player's guild. Without one it stays 0 and is looked up as slot 0, so
// callers for whom 0 means no guild test for it first. The result is null past the end or in an
// empty slot.
Guild * GuildCliFind (unsigned guildIndex) {
    GuildContext & g = GuildCtx();
    unsigned index = guildIndex ? guildIndex : g.guildIndex;
    return index < g.guilds.Count() ? g.guilds[index] : nullptr;
}

Guild * GuildCliFindByGuid (const uint8_t guid[16]) {
    for (Guild * r : GuildCtx().guilds)
        if (r && SameGuid(r->guid, guid))
            return r;
    return nullptr;
}

// Lookup by identifier scans the records, so a slot whose record takes a
// new identifier is found by the new one only.
Guild * GuildCliStore (const GuildRecordFields & f) {
    GuildContext & g = GuildCtx();
    // Fills the gap with nulls: storing index 5 in an empty array makes six slots, of which 0 to 4
    // stay null.
    while (g.guilds.Count() <= f.index)
        g.guilds.ArrayAdd(nullptr);
    Guild *& slot = g.guilds[f.index];
    if (!slot) {
        slot = New<Guild>();
    } else if (!SameGuid(slot->guid, f.guid)) {
        // The slot now belongs to another guild. A summary doesn't carry these fields, so the
        // former guild's values would otherwise show under the new name.
        slot->flags = 0;
        slot->position = 0;
        slot->points = 0;
        slot->territory = GUILD_TERRITORY_NONE;
    }
    Guild * r = slot;
    std::memcpy(r->guid, f.guid, 16);
    r->dataLevel = f.dataLevel;
    r->cape = f.cape;
    r->faction = f.faction;
    r->factionPoints = f.factionPoints;
    r->index = f.index;
    StrCopy(r->name, f.name, 32);
    StrCopy(r->tag, f.tag, 5);
    // A full record assigns the flags, dropping earlier bits, while a summary leaves them and can
    // only add. After a summary with flag value 3, another with 0 keeps both bits, but a full
    // record with 0 clears them.
    if (f.full) {
        r->position = f.position;
        r->points = f.points;
        r->rating = f.rating;
        r->territory = f.territory;
        r->flags = GUILD_FLAG_FULL_RECORD;
    } else {
        r->rating = 0;
    }
    if (f.flagByte & 1)
        r->flags |= GUILD_FLAG_SERVER_A;
    if (f.flagByte & 2)
        r->flags |= GUILD_FLAG_SERVER_B;
    // Tests the stored flags, not the incoming byte, so a summary for a guild that kept the bit
    // from before also makes it the flagged one.
    if (r->flags & GUILD_FLAG_SERVER_B)
        g.flaggedIndex = f.index;
    unsigned position;
    GuildAllianceEntry * e = FindAlliance(r->guid, &position);
    if (!e && g.allianceOwn && SameGuid(g.allianceOwn->guid, r->guid))
        e = g.allianceOwn;
    // Connects the record with its alliance entry, whichever came first. This also corrects an
    // entry with an outdated index and restores the flag that a full record or a change of
    // identifier has just cleared.
    if (e) {
        e->guildIndex = f.index;
        r->flags |= GUILD_FLAG_IN_ALLIANCE;
    }
    return r;
}

// Adds an entry or replaces the one with the same identifier. A replacement removes the old entry
// first, so it works even when the list is full, but the guild moves to the end unless it is the
// leader.
void GuildCliAllianceAdd (unsigned guildIndex, const uint8_t guid[16], uint32_t value, uint32_t relation) {
    GuildContext & g = GuildCtx();
    unsigned position;
    if (GuildAllianceEntry * old = FindAlliance(guid, &position)) {
        g.allianceList.ArrayRemoveAt(position);
        GuildCliPost(UI_MSG_GUILD_ALLIANCE_GUILD_CHANGED, { old->guildIndex });
        // Once the leader's entry has gone, the player's own entry stands in for it, so the
        // interface is told to show that one.
        if (old->relation == GUILD_RELATION_LEADER && g.allianceOwn)
            GuildCliPost(UI_MSG_GUILD_ALLIANCE_CHANGED, { (uintptr_t)g.allianceOwn });
        MemFree(old);
    } else if (g.allianceList.Count() >= GUILD_ALLIANCE_MAX) {
        LogMsg(2, "Guild: alliance guild %u refused, the alliance holds %u already", guildIndex, GUILD_ALLIANCE_MAX);
        return;
    }
    auto * e = New<GuildAllianceEntry>();
    e->guildIndex = guildIndex;
    e->value = value;
    e->relation = relation;
    std::memcpy(e->guid, guid, 16);
    // The leader goes to the front because GuildCliGetAllianceLeader and GuildCliGetFactionInfo
    // look for it only at position 0.
    if (relation == GUILD_RELATION_LEADER) {
        if (g.allianceOwn)
            GuildCliPost(UI_MSG_GUILD_ALLIANCE_GUILD_CHANGED, { g.allianceOwn->guildIndex });
        g.allianceList.ArrayInsert(0, e);
    } else {
        g.allianceList.ArrayAdd(e);
    }
    GuildCliPost(UI_MSG_GUILD_ALLIANCE_CHANGED, { (uintptr_t)e });
}

// Takes the entry out of the list before posting, so a receiver that enumerates the alliance no
// longer meets it, and frees it last because its index and relation are still needed. An unknown
// identifier changes nothing.
void GuildCliAllianceRemove (const uint8_t guid[16]) {
    GuildContext & g = GuildCtx();
    unsigned position;
    GuildAllianceEntry * e = FindAlliance(guid, &position);
    if (!e)
        return;
    g.allianceList.ArrayRemoveAt(position);
    GuildCliPost(UI_MSG_GUILD_ALLIANCE_GUILD_CHANGED, { e->guildIndex });
    if (e->relation == GUILD_RELATION_LEADER && g.allianceOwn)
        GuildCliPost(UI_MSG_GUILD_ALLIANCE_CHANGED, { (uintptr_t)g.allianceOwn });
    MemFree(e);
}

// Empties the list but keeps the own entry, which enumeration falls back to. GuildCliAllianceClear
// drops that one as well.
void GuildCliAllianceEmpty () {
    GuildContext & g = GuildCtx();
    for (GuildAllianceEntry * e : g.allianceList)
        MemFree(e);
    g.allianceList.ArraySetCount(0);
    GuildCliPost(UI_MSG_GUILD_ALLIANCE_CLEARED, {});
    if (g.allianceOwn)
        GuildCliPost(UI_MSG_GUILD_ALLIANCE_CHANGED, { (uintptr_t)g.allianceOwn });
}

void GuildCliAllianceClear () {
    GuildContext & g = GuildCtx();
    for (GuildAllianceEntry * e : g.allianceList)
        MemFree(e);
    g.allianceList.ArraySetCount(0);
    MemFree(g.allianceOwn);
    g.allianceOwn = nullptr;
    GuildCliPost(UI_MSG_GUILD_ALLIANCE_CLEARED, {});
}

// Replaces the entry that represents the player's guild while there is no alliance list; index 0
// just removes it. The joined identifier must already be in the context, since it is used when the
// record is missing. Nothing is posted.
void GuildCliAllianceSetOwn (unsigned guildIndex) {
    GuildContext & g = GuildCtx();
    MemFree(g.allianceOwn);
    g.allianceOwn = nullptr;
    if (!guildIndex)
        return;
    auto * e = New<GuildAllianceEntry>();
    e->guildIndex = guildIndex;
    e->relation = GUILD_RELATION_LEADER;
    // The record's identifier; the joined one while the record is missing.
    Guild * r = GuildCliFind(guildIndex);
    std::memcpy(e->guid, r ? r->guid : g.guildGuid, 16);
    g.allianceOwn = e;
}

// A finished table stays readable until the first entry of the next batch, which empties it.
// Entries are appended unsorted, so searching by key works only after GuildCliTerritoryEnd. An
// entry with a side above 1 is kept but not counted.
void GuildCliTerritoryAdd (const GuildTerritory & entry) {
    GuildTerritoryTable & t = GuildCtx().territories;
    if (t.complete) {
        t.entries.ArraySetCount(0);
        t.sideCounts[0] = t.sideCounts[1] = 0;
        t.complete = 0;
    }
    if (t.entries.Count() >= GUILD_TERRITORIES_MAX) {
        LogMsg(2, "Guild: territory %u refused, the table holds %u already", entry.key, GUILD_TERRITORIES_MAX);
        return;
    }
    t.entries.ArrayAdd(entry);
    if (entry.side < 2)
        ++t.sideCounts[entry.side];
    else
        LogMsg(2, "Guild: territory %u on side %u", entry.key, entry.side);
}

void GuildCliTerritoryEnd (uint32_t value32, uint32_t value8) {
    GuildTerritoryTable & t = GuildCtx().territories;
    t.endValue32 = value32;
    t.endValue8 = value8;
    t.complete = 1;
    // Sorting comes before the post, so that receivers can already look territories up.
    SortTerritories(&t.entries);
    GuildCliPost(UI_MSG_GUILD_TERRITORIES_CHANGED, {});
}

void GuildCliSetMissionQuery (const GuildCliMissionQuery * query) {
    s_missionQuery = query;
}

// Without a query or a name the stored name is empty, which GuildCliGetPlayerName reports as null.
void GuildCliCopyPlayerName () {
    const wchar_t * name = s_missionQuery ? s_missionQuery->characterName() : nullptr;
    StrCopy(GuildCtx().playerName, name ? name : L"", 20);
}

// Ends the membership but keeps guild records, invitations and the data-ready mark. The change is
// posted last, when the rest has been cleared.
void GuildCliLeave () {
    GuildContext & g = GuildCtx();
    ClearTexts(g);
    GuildCliAllianceClear();
    GuildCliEventsClear();
    GuildCliMembersClear();
    GuildCliCopyPlayerName();
    GuildCliPost(UI_MSG_GUILD_CHANGED, {});
}

// Goes further than leaving, since invitations and the transfer value go too, but guild records
// and the data-ready mark remain.
void GuildCliFullReset () {
    GuildContext & g = GuildCtx();
    ClearTexts(g);
    g.transferValue = 0;
    GuildCliAllianceClear();
    GuildCliEventsClear();
    GuildCliMembersClear();
    GuildCliInvitesClear();
    GuildCliPost(UI_MSG_GUILD_CHANGED, {});
}

// Also forgets the player's name, the data-ready mark, the guild records and a pending member
// update. The context itself stays and can be filled again.
void GuildCliReset () {
    GuildContext & g = GuildCtx();
    g.playerName[0] = 0;
    g.dataReady = 0;
    g.transferValue = 0;
    ClearTexts(g);
    GuildCliAllianceClear();
    GuildCliEventsClear();
    FreeGuilds();
    GuildCliInvitesClear();
    GuildCliMembersClear();
    MemFree(g.memberUpdate);
    g.memberUpdate = nullptr;
    GuildCliPost(UI_MSG_GUILD_CHANGED, {});
}

void GuildCliClearPlayerGuild () {
    GuildCtx().guildIndex = 0;
    GuildCtx().playerRank = 0;
}

// Sets the entries' indexes to 0 because the records they name are about to be freed. The entries
// keep their identifiers, so GuildCliStore connects them again when the records return. Nothing is
// posted.
void GuildCliClearGuilds () {
    GuildContext & g = GuildCtx();
    g.guildIndex = 0;
    g.playerRank = 0;
    if (g.allianceOwn)
        g.allianceOwn->guildIndex = 0;
    for (GuildAllianceEntry * e : g.allianceList)
        e->guildIndex = 0;
    FreeGuilds();
}

unsigned GuildCliGetPlayerGuildId () {
    return GuildCtx().guildIndex;
}
// The pointer leads into the record itself: a later record for this index changes the text in
// place, and freeing the records ends its validity.
const wchar_t * GuildCliGetName (unsigned guildIndex) {
    Guild * r = GuildCliFind(guildIndex);
    return r ? r->name : nullptr;
}
const wchar_t * GuildCliGetTag (unsigned guildIndex) {
    Guild * r = GuildCliFind(guildIndex);
    return r ? r->tag : nullptr;
}
bool GuildCliIsKnown (unsigned guildIndex) {
    return GuildCliFind(guildIndex) != nullptr;
}
uint32_t GuildCliFindEntryValue (unsigned guildIndex) {
    GuildAllianceEntry * e = FindAllianceOf(guildIndex);
    return e ? e->value : 0;
}
uint32_t GuildCliGetDataLevel (unsigned guildIndex) {
    Guild * r = GuildCliFind(guildIndex);
    return r ? r->dataLevel : 0;
}
// The cape is stored at any level but given out only from GUILD_LEVEL_CAPE on; the tests see null
// at 19 and a cape at 20.
const GuildCape * GuildCliGetCape (unsigned guildIndex) {
    Guild * r = GuildCliFind(guildIndex);
    return r && r->dataLevel >= GUILD_LEVEL_CAPE ? &r->cape : nullptr;
}
unsigned GuildCliGetFeatureBit (unsigned guildIndex) {
    Guild * r = GuildCliFind(guildIndex);
    return r && (r->flags & GUILD_FLAG_SERVER_A) ? 1 : 0;
}
unsigned GuildCliIsInAlliance (unsigned guildIndex) {
    Guild * r = GuildCliFind(guildIndex);
    return r && (r->flags & GUILD_FLAG_IN_ALLIANCE) ? 1 : 0;
}
void GuildCliGetFaction (unsigned guildIndex, uint32_t * faction, uint32_t * points) {
    Guild * r = GuildCliFind(guildIndex);
    *faction = r ? r->faction : GUILD_FACTION_NONE;
    *points = r ? r->factionPoints : 0;
}
uint32_t GuildCliGetPosition (unsigned guildIndex) {
    Guild * r = GuildCliFind(guildIndex);
    return r ? r->position : 0;
}
uint32_t GuildCliGetPoints (unsigned guildIndex) {
    Guild * r = GuildCliFind(guildIndex);
    return r ? r->points : 0;
}
uint32_t GuildCliGetRating (unsigned guildIndex) {
    Guild * r = GuildCliFind(guildIndex);
    return r ? r->rating : 0;
}
uint32_t GuildCliGetTerritory (unsigned guildIndex) {
    Guild * r = GuildCliFind(guildIndex);
    return r ? r->territory : GUILD_TERRITORY_NONE;
}
uint32_t GuildCliGetStateValue () {
    return GuildCtx().flaggedIndex;
}
uint32_t GuildCliGetTerritoryValue () {
    return GuildCtx().territories.endValue8;
}
uint32_t GuildCliGetHallMapId () {
    GuildContext & g = GuildCtx();
    // The test for 0 matters: without a guild, GuildCliFind(0) would look at slot 0 and could
    // return a record that isn't the player's.
    Guild * own = g.guildIndex ? GuildCliFind(0) : nullptr;
    return own && own->dataLevel >= GUILD_LEVEL_HALL ? g.hallMapId : GUILD_MAP_NONE;
}
uint32_t GuildCliGetPlayerRank () {
    return GuildCtx().playerRank;
}
const uint8_t * GuildCliGetOwnGuildGuid () {
    return GuildCtx().guildGuid;
}
const wchar_t * GuildCliGetPlayerName () {
    return GuildCtx().playerName[0] ? GuildCtx().playerName : nullptr;
}
uint32_t GuildCliIsDataReady () {
    return GuildCtx().dataReady;
}
uint32_t GuildCliGetTransferValue () {
    return GuildCtx().transferValue;
}
const wchar_t * GuildCliGetAnnouncement () {
    return GuildCtx().announcement;
}
// With no announcement there is no author to show, so the empty text is returned instead of a
// name.
const wchar_t * GuildCliGetAnnouncementAuthor () {
    GuildContext & g = GuildCtx();
    return g.announcement[0] ? g.announcementAuthor : g.announcement;
}

// Adds up the alliance's points for the faction of its first entry. With guilds of 100, 10, 1 and
// 1000 points, where the third has relation 1 and the fourth another faction, the result is 110.
// Without a list, the player's own guild answers alone, and with no usable record the outcome is
// GUILD_FACTION_NONE and 0.
void GuildCliGetFactionInfo (uint32_t * faction, uint32_t * points) {
    GuildContext & g = GuildCtx();
    *faction = GUILD_FACTION_NONE;
    *points = 0;
    if (!g.allianceList.Count()) {
        Guild * r = g.allianceOwn ? GuildCliFind(g.allianceOwn->guildIndex) : nullptr;
        if (r && g.allianceOwn->guildIndex) {
            *faction = r->faction;
            *points = r->factionPoints;
        }
        return;
    }
    Guild * leader = g.allianceList[0]->guildIndex ? GuildCliFind(g.allianceList[0]->guildIndex) : nullptr;
    if (!leader)
        return;
    *faction = leader->faction;
    for (GuildAllianceEntry * e : g.allianceList) {
        Guild * r = e->guildIndex ? GuildCliFind(e->guildIndex) : nullptr;
        if (e->relation > 1 && r && r->faction == *faction)
            *points += r->factionPoints;
    }
}

// The first list entry counts only if it has the leader relation. Otherwise the own entry answers,
// so a guild without an alliance is its own leader.
unsigned GuildCliGetAllianceLeader () {
    GuildContext & g = GuildCtx();
    if (g.allianceList.Count() && g.allianceList[0]->relation == GUILD_RELATION_LEADER)
        return g.allianceList[0]->guildIndex;
    return g.allianceOwn ? g.allianceOwn->guildIndex : 0;
}

unsigned GuildCliIsAllianceLeader () {
    GuildContext & g = GuildCtx();
    return g.guildIndex && g.playerRank == GUILD_RANK_LEADER && GuildCliGetAllianceLeader() == g.guildIndex ? 1 : 0;
}

uint32_t GuildCliGetAllianceRelation (unsigned guildIndex) {
    GuildAllianceEntry * e = FindAllianceOf(guildIndex);
    return e ? e->relation : 0;
}
const uint8_t * GuildCliGetAllianceGuid (unsigned guildIndex) {
    GuildAllianceEntry * e = FindAllianceOf(guildIndex);
    return e ? e->guid : nullptr;
}

// Pass null to start and the last result to go on. The own entry is returned only when the list is
// empty, and since it isn't in the list, the next call ends the walk. Writing i + 1 < Count()
// avoids subtracting from an unsigned zero.
const GuildAllianceEntry * GuildCliEnumAlliance (const GuildAllianceEntry * previous) {
    GuildContext & g = GuildCtx();
    TArray<GuildAllianceEntry *> & list = g.allianceList;
    if (!previous)
        return list.Count() ? list[0] : g.allianceOwn;
    for (unsigned i = 0; i + 1 < list.Count(); ++i)
        if (list[i] == previous)
            return list[i + 1];
    return nullptr;
}

// Counts from 0 in enumeration order and gives 0 past the end. Each step searches the list again,
// which is acceptable for at most GUILD_ALLIANCE_MAX entries.
unsigned GuildCliGetAllianceGuild (unsigned index) {
    const GuildAllianceEntry * e = GuildCliEnumAlliance(nullptr);
    for (unsigned i = 0; e && i < index; ++i)
        e = GuildCliEnumAlliance(e);
    return e ? e->guildIndex : 0;
}

// Binary search for the first entry whose key is not below the one wanted. Looking for 30 in 10,
// 10, 20, 30, 40: position 2 holds 20, so lo becomes 3; position 4 holds 40, so hi becomes 4;
// position 3 matches. The pointer leads into the array, so don't keep it across
// GuildCliTerritoryAdd.
const GuildTerritory * GuildCliFindTerritory (uint32_t key) {
    const TArray<GuildTerritory> & entries = GuildCtx().territories.entries;
    unsigned lo = 0;
    unsigned hi = entries.Count();
    while (lo < hi) {
        unsigned mid = lo + (hi - lo) / 2;
        if (entries[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < entries.Count() && entries[lo].key == key ? &entries[lo] : nullptr;
}
