// The character client's agent and monster-class records.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"

#include <cstring>
#include <cwchar>

namespace {

// All zero is the free state, so clearing a record also resets every field. Colour shift is the
// exception: its default is not zero and is set when a record is added.
struct AgentRecord {
    unsigned agentId; // 0: free
    uint32_t classFlags;
    uint8_t classProfession;
    uint32_t colorShift;
    unsigned compositeCount;
    // Only the first compositeCount entries count; those behind them may be left from a longer
    // list.
    uint16_t compositeIds[CHAR_COMPOSITE_IDS_MAX];
    uint8_t allegiance; // 0: unset
    bool companion;
    uint16_t handItems[CHAR_HANDS];
    wchar_t name[CHAR_AGENT_NAME_CHARS]; // empty: none
    uint32_t heldItem;
};

AgentRecord s_agents[CHAR_AGENTS_MAX];
CharMonsterClass s_classes[CHAR_MONSTER_CLASSES];

constexpr uint32_t DEFAULT_COLOR_SHIFT = 100u << 24;

// The records are found by agent id through an open-addressed index of
// their slots (linear probing, entries moved back on removal, so a look-up
// stops at the first empty entry); a free slot is the lowest clear bit of
// the used words, as the first free record was before.
constexpr unsigned INDEX_ENTRIES = 2 * CHAR_AGENTS_MAX;
// A power of two lets the probing wrap with a mask instead of a division.
static_assert((INDEX_ENTRIES & (INDEX_ENTRIES - 1)) == 0);
// Whole words mean that no bit of s_used stands for a slot past the table, and the upper limit
// lets slot + 1 fit an index entry.
static_assert(CHAR_AGENTS_MAX % 32 == 0 && CHAR_AGENTS_MAX < 0xFFFF);
uint16_t s_index[INDEX_ENTRIES]; // slot + 1; 0: empty
uint32_t s_used[CHAR_AGENTS_MAX / 32];

unsigned Home (unsigned agentId) {
    // The product wraps at 32 bits and its top 11 bits are kept, then masked to the table.
    // Neighbouring ids land far apart: before the mask, agent 1 gives 1265 and agent 2 gives 483.
    return (agentId * 2654435761u) >> 21 & (INDEX_ENTRIES - 1);
}

AgentRecord * Find (unsigned agentId) {
    if (!agentId)
        return nullptr;
    // Ends because the index has twice as many entries as there are records, so an empty one is
    // always met.
    for (unsigned i = Home(agentId);; i = (i + 1) & (INDEX_ENTRIES - 1)) {
        const unsigned entry = s_index[i];
        if (!entry)
            return nullptr;
        if (s_agents[entry - 1].agentId == agentId)
            return &s_agents[entry - 1];
    }
}

// Compares ids through the records, so it must run while the record still holds its agent id.
void Unindex (unsigned agentId) {
    unsigned i = Home(agentId);
    while (s_index[i] && s_agents[s_index[i] - 1].agentId != agentId)
        i = (i + 1) & (INDEX_ENTRIES - 1);
    if (!s_index[i])
        return;
    // Moves back each later entry of the run that its home lets stand in
    // the gap, so that no look-up stops short of it.
    for (unsigned j = (i + 1) & (INDEX_ENTRIES - 1); s_index[j]; j = (j + 1) & (INDEX_ENTRIES - 1)) {
        const unsigned home = Home(s_agents[s_index[j] - 1].agentId);
        // An entry moves only if its home is not past the gap, with distances masked so that they
        // hold across the table's end. With the gap at 10, an entry at 12 with home 10 moves (2 >=
        // 2). One with home 11 stays (1 < 2), since a look-up starting at 11 would never see it at
        // 10.
        if (((j - home) & (INDEX_ENTRIES - 1)) >= ((j - i) & (INDEX_ENTRIES - 1))) {
            s_index[i] = s_index[j];
            i = j;
        }
    }
    s_index[i] = 0;
}

// Clears the record and gives its slot back.
void Free (AgentRecord * r) {
    // Must come before the record is cleared, which would wipe the id the index is searched by.
    Unindex(r->agentId);
    const unsigned slot = (unsigned)(r - s_agents);
    s_used[slot / 32] &= ~(1u << (slot % 32));
    *r = {};
}

// Gives null for agent 0 or when every slot is taken, which the setters pass on as false.
AgentRecord * FindOrAdd (unsigned agentId) {
    if (AgentRecord * r = Find(agentId))
        return r;
    if (agentId)
        for (unsigned w = 0; w < CHAR_AGENTS_MAX / 32; ++w)
            if (~s_used[w]) {
                // The test above keeps zero from __builtin_ctz, whose result is undefined for it.
                // With used bits 1011 in word 1, the lowest clear bit is 2 and the slot is 1 * 32
                // + 2 = 34.
                const unsigned slot = w * 32 + (unsigned)__builtin_ctz(~s_used[w]);
                s_used[w] |= 1u << (slot % 32);
                AgentRecord & r = s_agents[slot];
                r = {};
                r.agentId = agentId;
                r.colorShift = DEFAULT_COLOR_SHIFT;
                // Find has already failed for this id, so the first empty entry from its home can
                // take it without making a duplicate.
                unsigned i = Home(agentId);
                while (s_index[i])
                    i = (i + 1) & (INDEX_ENTRIES - 1);
                s_index[i] = (uint16_t)(slot + 1);
                return &r;
            }
    LogMsg(2, "CharCli: no record for agent %u (%u agents held)", agentId, CHAR_AGENTS_MAX);
    return nullptr;
}

void PostHireable (unsigned agentId, bool hireable) {
    // Lives only for the length of the broadcast, so a listener must copy the id and not keep the
    // pointer.
    uintptr_t msg[1] = { agentId };
    FrameBroadcast(hireable ? UI_MSG_HENCHMAN_AVAILABLE : UI_MSG_HENCHMAN_UNAVAILABLE, msg, nullptr);
}

struct Slot {
    unsigned shift;
    unsigned bits;
};
// The fields fill all 32 bits without overlapping, so widening one means taking bits from a
// neighbour.
const Slot s_slots[CHAR_APPEARANCE_SLOTS] = { { 15, 5 }, { 10, 5 }, { 24, 6 }, { 20, 4 }, { 30, 2 }, { 1, 4 }, { 0, 1 }, { 5, 5 } };
constexpr unsigned SLOT_HEIGHT = 5;

} // namespace

bool CharCliAgentSetClassFlags (unsigned agentId, uint32_t flags) {
    AgentRecord * r = FindOrAdd(agentId);
    if (!r)
        return false;
    const bool was = r->classFlags & CHAR_CLASS_FLAG_HIREABLE;
    r->classFlags = flags;
    const bool is = flags & CHAR_CLASS_FLAG_HIREABLE;
    // Broadcasts only when the hireable bit changes, and after the flags are stored, so a listener
    // that asks back sees the new state.
    if (was != is)
        PostHireable(agentId, is);
    return true;
}

bool CharCliAgentSetClassProfession (unsigned agentId, uint8_t profession) {
    AgentRecord * r = FindOrAdd(agentId);
    if (r)
        r->classProfession = profession;
    return r;
}

bool CharCliAgentSetColorShift (unsigned agentId, uint32_t colorShift) {
    AgentRecord * r = FindOrAdd(agentId);
    if (r)
        r->colorShift = colorShift;
    return r;
}

bool CharCliAgentSetCompositeIds (unsigned agentId, unsigned count, const uint16_t ids[]) {
    // A list that is too long is cut and kept, not refused. A count of 0 empties the list, and ids
    // may then be null.
    if (count > CHAR_COMPOSITE_IDS_MAX) {
        LogMsg(2, "CharCli: %u composite ids for agent %u, at most %u kept", count, agentId, CHAR_COMPOSITE_IDS_MAX);
        count = CHAR_COMPOSITE_IDS_MAX;
    }
    AgentRecord * r = FindOrAdd(agentId);
    if (!r)
        return false;
    r->compositeCount = count;
    if (count)
        std::memcpy(r->compositeIds, ids, count * sizeof(uint16_t));
    return true;
}

bool CharCliAgentSetAllegiance (unsigned agentId, uint8_t allegiance) {
    // Checked before FindOrAdd, so a refused value does not create a record.
    if (allegiance < CHAR_ALLEGIANCE_FIRST || allegiance > CHAR_ALLEGIANCE_LAST) {
        LogMsg(2, "CharCli: allegiance %u of agent %u refused", allegiance, agentId);
        return false;
    }
    AgentRecord * r = FindOrAdd(agentId);
    if (r)
        r->allegiance = allegiance;
    return r;
}

uint8_t CharCliAgentGetAllegiance (unsigned agentId) {
    const AgentRecord * r = Find(agentId);
    // A record made by another setter still has allegiance 0, which reads as the default, just
    // like an agent without a record.
    return r && r->allegiance ? r->allegiance : CHAR_ALLEGIANCE_DEFAULT;
}

bool CharCliAgentSetCompanion (unsigned agentId, bool companion) {
    AgentRecord * r = FindOrAdd(agentId);
    if (r)
        r->companion = companion;
    return r;
}

bool CharCliAgentIsCompanion (unsigned agentId) {
    const AgentRecord * r = Find(agentId);
    return r && r->companion;
}

bool CharCliAgentSetHandItem (unsigned agentId, unsigned hand, uint16_t item) {
    if (hand >= CHAR_HANDS) {
        LogMsg(2, "CharCli: hand %u of agent %u refused", hand, agentId);
        return false;
    }
    AgentRecord * r = FindOrAdd(agentId);
    if (r)
        r->handItems[hand] = item;
    return r;
}

uint16_t CharCliAgentGetHandItem (unsigned agentId, unsigned hand) {
    const AgentRecord * r = Find(agentId);
    return r && hand < CHAR_HANDS ? r->handItems[hand] : 0;
}

void CharCliAgentRemove (unsigned agentId) {
    if (AgentRecord * r = Find(agentId)) {
        // Read before Free clears the flags. The broadcast follows the removal, so listeners no
        // longer find the agent.
        const bool hireable = r->classFlags & CHAR_CLASS_FLAG_HIREABLE;
        Free(r);
        if (hireable)
            PostHireable(agentId, false);
    }
}

void CharCliAgentRemoveAll () {
    // Every record goes before anyone hears of it: a listener may ask again.
    unsigned hireable[CHAR_AGENTS_MAX];
    unsigned count = 0;
    for (AgentRecord & r : s_agents) {
        if (r.agentId && (r.classFlags & CHAR_CLASS_FLAG_HIREABLE))
            hireable[count++] = r.agentId;
        r = {};
    }
    // The index and the used words are cleared whole, which spares moving entries back for each
    // record. Both must be empty before the broadcasts, as a listener may add agents again. The
    // monster classes stay.
    std::memset(s_index, 0, sizeof(s_index));
    std::memset(s_used, 0, sizeof(s_used));
    for (unsigned i = 0; i < count; ++i)
        PostHireable(hireable[i], false);
}

// The caller starts the cursor at 0 and calls until 0 comes back. The cursor is a slot number, and
// records never change slot, so removing the returned agent between calls skips nobody.
unsigned CharCliHenchmanEnum (unsigned * cursor) {
    while (*cursor < CHAR_AGENTS_MAX) {
        const AgentRecord & r = s_agents[(*cursor)++];
        if (r.agentId && (r.classFlags & CHAR_CLASS_FLAG_HIREABLE))
            return r.agentId;
    }
    return 0;
}

// Unlike CharCliAgentGetClassData, tells a missing record from one whose class data is zero; out
// is left untouched when false.
bool CharCliAgentGetMonsterClass (unsigned agentId, CharClassData * out) {
    const AgentRecord * r = Find(agentId);
    if (!r)
        return false;
    out->flags = r->classFlags;
    out->profession = r->classProfession;
    return true;
}

bool CharCliMonsterClassSet (unsigned classId, const CharMonsterClass & record) {
    if (classId >= CHAR_MONSTER_CLASSES) {
        LogMsg(2, "CharCli: monster class %u is past the table of %u", classId, CHAR_MONSTER_CLASSES);
        return false;
    }
    s_classes[classId] = record;
    return true;
}

CharClassData CharCliAgentGetClassData (unsigned agentId) {
    const AgentRecord * r = Find(agentId);
    if (!r)
        return {};
    return { r->classFlags, r->classProfession };
}

uint32_t CharCliAgentGetColorShift (unsigned agentId) {
    const AgentRecord * r = Find(agentId);
    return r ? r->colorShift : DEFAULT_COLOR_SHIFT;
}

// Returns 1 for each id and moves the cursor on by one, then 0 at the end of the list, with
// compositeId unchanged.
unsigned CharCliCharacterEnumCompositeData (unsigned agentId, unsigned * cursor, uint32_t * compositeId) {
    const AgentRecord * r = Find(agentId);
    if (!r || *cursor >= r->compositeCount)
        return 0;
    *compositeId = r->compositeIds[(*cursor)++];
    return 1;
}

CharMonsterClass CharCliMonsterClassGet (unsigned classId) {
    return classId < CHAR_MONSTER_CLASSES ? s_classes[classId] : CharMonsterClass{};
}

int32_t CharCliAppearanceUnpack (unsigned slot, uint32_t appearance) {
    if (slot >= CHAR_APPEARANCE_SLOTS)
        return 0;
    const Slot & s = s_slots[slot];
    const uint32_t v = (appearance >> s.shift) & ((1u << s.bits) - 1);
    // Height is a signed four-bit value, and this extends its sign: 15 gives 7 - 8 = -1, 7 gives
    // 15 - 8 = 7, and 8 gives -8.
    if (slot == SLOT_HEIGHT)
        return (int32_t)(v ^ 8) - 8;
    return (int32_t)v;
}

uint32_t CharCliAppearancePack (unsigned slot, int32_t value) {
    if (slot >= CHAR_APPEARANCE_SLOTS)
        return 0;
    const Slot & s = s_slots[slot];
    const uint32_t mask = ((1u << s.bits) - 1) << s.shift;
    // Gives the slot's whole field set to ones, which for height is also the plain value -1.
    if (value == -1)
        return mask;
    // The mask cuts whatever does not fit the field. Height -3 shifted by 1 and masked with 0x1E
    // leaves 0x1A, whose field value 13 unpacks to 5 - 8 = -3 again.
    return ((uint32_t)value << s.shift) & mask;
}

bool CharCliAgentSetName (unsigned agentId, const wchar_t name[]) {
    AgentRecord * r = FindOrAdd(agentId);
    if (!r)
        return false;
    // Cleared first, so a name refused as too long leaves the agent without a name and not with
    // its old one.
    r->name[0] = 0;
    if (!name || !name[0])
        return true;
    const size_t chars = wcslen(name);
    // The limit includes the terminator, which the copy below takes along with chars + 1.
    if (chars >= CHAR_AGENT_NAME_CHARS) {
        LogMsgCounted(2, __FILE__, __LINE__, "CharCli: the name of agent %u refused (%u characters)", agentId, (unsigned)chars);
        return false;
    }
    std::memcpy(r->name, name, (chars + 1) * sizeof(wchar_t));
    return true;
}

// Points into the record itself, so the text holds only until the agent is renamed or removed.
const wchar_t * CharCliAgentGetName (unsigned agentId) {
    const AgentRecord * r = Find(agentId);
    return r && r->name[0] ? r->name : nullptr;
}

bool CharCliAgentSetHeldItem (unsigned agentId, uint32_t itemId) {
    AgentRecord * r = FindOrAdd(agentId);
    if (r)
        r->heldItem = itemId;
    return r;
}

// An agent without a record and one whose held item was never set both give 0.
uint32_t CharCliAgentGetHeldItem (unsigned agentId) {
    const AgentRecord * r = Find(agentId);
    return r ? r->heldItem : 0;
}
