// The hero-commander registry.
#include "zq/ui/game/gmcommander.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "zq/char/cli/charhero.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/pref/pref.h"

namespace {

// Keeps two views of the commanders in the shared context: an array of records sorted by hero id,
// and a table giving the hero id in each slot, 0 when free. Adding, removing and synchronising
// change both together, so a slot leads to its record by way of the id. Roster indices are
// separate from slots: they follow party order and shift when a hero leaves, while a hero keeps
// its slot as long as its record lives.
constexpr unsigned PREF_FIRST_LOW = 51; // slots 0-2
constexpr unsigned PREF_FIRST_HIGH = 91; // slots 3-6, from 91 + 3
constexpr unsigned LOW_SLOTS = 3;

// The broadcast gets the address of a local, valid only until this returns.
void Post (uint32_t msgId, uint32_t word) {
    uint32_t record = word;
    FrameBroadcast(msgId, &record, nullptr);
}

// The own party's heroes of this client's player in party order, at most
// max of them; the count of all of them.
unsigned CollectHeroes (GmPlayerHero out[], unsigned max) {
    const unsigned player = MissionCliGetPlayerId();
    const unsigned count = PartyCliGetHeroCount(0);
    unsigned found = 0;
    for (unsigned i = 0; i < count; ++i) {
        const PartyHero * hero = PartyCliGetHero(0, i);
        if (!hero || hero->ownerId != player)
            continue;
        // Counting goes on past max, so a caller must limit its reads to max itself. The index
        // counts only this player's heroes: if the party's first and third heroes are theirs,
        // those get 0 and 1.
        if (found < max)
            out[found] = { (int32_t)found, hero->number };
        ++found;
    }
    return found;
}

} // namespace

// The preferences lie in two separate runs: slot 2 gives 53, slot 3 gives 94.
unsigned GmHeroCommanderWindowPref (unsigned slot) {
    return slot < LOW_SLOTS ? PREF_FIRST_LOW + slot : PREF_FIRST_HIGH + slot;
}

// The pointer leads into the sorted array; adding or removing a hero can shift the records, so it
// should not be kept across such calls.
GmHeroCommander * GmHeroCommanderFind (uint32_t heroId) {
    unsigned index = 0;
    if (!GmHeroCommanderLowerBound(heroId, &index))
        return nullptr;
    return &GmContextGet().heroCommanders[index];
}

GmHeroCommander * GmHeroCommanderAdd (uint32_t heroId) {
    GmContext & c = GmContextGet();
    unsigned index = 0;
    if (GmHeroCommanderLowerBound(heroId, &index))
        return &c.heroCommanders[index];
    // A zero entry means free, so a hero id must not be 0.
    unsigned slot = 0;
    while (slot < GM_HERO_COMMANDER_SLOTS && c.heroCommanderSlot[slot])
        ++slot;
    if (slot == GM_HERO_COMMANDER_SLOTS) {
        LogMsg(2, "GmHeroCommander: hero %u gets no commander: all %u slots are taken", heroId, GM_HERO_COMMANDER_SLOTS);
        return nullptr;
    }
    c.heroCommanderSlot[slot] = heroId;
    // A failed lookup leaves index at the insertion point, which keeps the array sorted by hero
    // id.
    c.heroCommanders.ArrayInsert(index, { -1, (int32_t)slot, heroId });
    return &c.heroCommanders[index];
}

GmHeroCommander * GmHeroCommanderAddFromParty (uint32_t heroId) {
    GmPlayerHero heroes[GM_HERO_COMMANDER_SLOTS];
    const unsigned count = CollectHeroes(heroes, GM_HERO_COMMANDER_SLOTS);
    int32_t rosterIndex = -1;
    for (unsigned i = 0; i < count && i < GM_HERO_COMMANDER_SLOTS; ++i)
        if (heroes[i].heroId == heroId)
            rosterIndex = heroes[i].rosterIndex;
    // Checked before adding, so a refused hero takes no slot.
    if (rosterIndex < 0) {
        LogMsg(2, "GmHeroCommander: hero %u is not one of the player's heroes", heroId);
        return nullptr;
    }
    GmHeroCommander * commander = GmHeroCommanderAdd(heroId);
    if (commander)
        commander->rosterIndex = rosterIndex;
    return commander;
}

void GmHeroCommanderRemove (uint32_t heroId) {
    GmContext & c = GmContextGet();
    unsigned index = 0;
    if (!GmHeroCommanderLowerBound(heroId, &index))
        return;
    // Copied, because the slot and roster index are still needed after the record leaves the
    // array.
    const GmHeroCommander removed = c.heroCommanders[index];
    if (removed.slotIndex >= 0 && (unsigned)removed.slotIndex < GM_HERO_COMMANDER_SLOTS)
        c.heroCommanderSlot[removed.slotIndex] = 0;
    c.heroCommanders.ArrayRemoveAt(index);
    for (GmHeroCommander & other : c.heroCommanders) {
        if (other.rosterIndex <= removed.rosterIndex)
            continue;
        // The number changes before the agent check, so it stays right even when the announcement
        // is skipped. With indices 0, 1 and 2, removing 1 turns 2 into 1.
        --other.rosterIndex;
        // A hero that left together with the removed one has no agent any
        // more: its record goes at the next synchronisation.
        const CharHero * hero = CharCliHeroFindById(other.heroId);
        if (!hero || !hero->agentId) {
            LogMsg(1, "GmHeroCommander: hero %u renumbered without an agent", other.heroId);
            continue;
        }
        Post(UI_MSG_HERO_ROSTER_INDEX_CHANGED, hero->agentId);
    }
}

GmHeroCommander * GmHeroCommanderGetBySlot (unsigned slot) {
    if (slot >= GM_HERO_COMMANDER_SLOTS)
        return nullptr;
    const uint32_t heroId = GmContextGet().heroCommanderSlot[slot];
    return heroId ? GmHeroCommanderFind(heroId) : nullptr;
}

// Start with *slot at 0. With slots 0 and 2 taken, the calls return those two records, leaving
// *slot at 1 and then 3; the next returns null.
GmHeroCommander * GmHeroCommanderEnum (unsigned * slot) {
    ASSERT(slot);
    while (*slot < GM_HERO_COMMANDER_SLOTS) {
        GmHeroCommander * commander = GmHeroCommanderGetBySlot((*slot)++);
        if (commander)
            return commander;
    }
    return nullptr;
}

void GmHeroCommanderSync () {
    GmPlayerHero heroes[GM_HERO_COMMANDER_SLOTS];
    const unsigned found = CollectHeroes(heroes, GM_HERO_COMMANDER_SLOTS);
    GmHeroCommanderSyncHeroes(heroes, found);
}

void GmHeroCommanderSyncHeroes (const GmPlayerHero heroes[], unsigned found) {
    if (found > GM_HERO_COMMANDER_SLOTS)
        LogMsg(2, "GmHeroCommander: %u heroes of the player, %u get a commander", found, GM_HERO_COMMANDER_SLOTS);
    const unsigned count = found < GM_HERO_COMMANDER_SLOTS ? found : GM_HERO_COMMANDER_SLOTS;
    GmContext & c = GmContextGet();
    // Stale records go before new heroes are added, so that their slots can be reused; with all
    // slots taken, a swapped hero would otherwise find none. Walking backwards keeps a removal
    // from shifting records not yet visited.
    for (unsigned i = c.heroCommanders.Count(); i-- > 0;) {
        const GmHeroCommander record = c.heroCommanders[i];
        bool kept = false;
        for (unsigned h = 0; h < count && !kept; ++h)
            kept = heroes[h].heroId == record.heroId;
        if (kept)
            continue;
        if (record.slotIndex >= 0 && (unsigned)record.slotIndex < GM_HERO_COMMANDER_SLOTS)
            c.heroCommanderSlot[record.slotIndex] = 0;
        c.heroCommanders.ArrayRemoveAt(i);
    }
    // GmHeroCommanderAdd returns the existing record for a hero that stayed, so its slot is kept
    // and only the roster index is refreshed. The open message is posted for such heroes too, at
    // every synchronisation.
    for (unsigned h = 0; h < count; ++h) {
        GmHeroCommander * commander = GmHeroCommanderAdd(heroes[h].heroId);
        if (!commander)
            continue;
        commander->rosterIndex = heroes[h].rosterIndex;
        if (PrefGetWindowVisible(GmHeroCommanderWindowPref((unsigned)commander->slotIndex)))
            Post(UI_MSG_HERO_COMMANDER_OPEN, heroes[h].heroId);
    }
}
