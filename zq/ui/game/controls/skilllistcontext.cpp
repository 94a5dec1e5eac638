// The skill lists' open groups per commanded character, kind of list and
// sort method, and the attribute groups that follow the points spent.
#include "zq/ui/game/controls/skilllist.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charhero.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"

#include <cstring>

namespace {

struct GroupKey {
    uint32_t prefType;
    uint32_t sortMethod;
    uint32_t groupCode;
};
// HashOf and Find read a key as raw bytes, so padding inside it could make two equal keys differ.
// A new field has to keep the struct free of padding as well as change the size here.
static_assert(sizeof(GroupKey) == 12);

struct GroupState {
    GroupKey m_key;
    THashLink<GroupState> m_link;
    bool m_open;
};

struct User {
    // Holds only groups that have been toggled or set away from their default; a group not found
    // here has the state Default gives. An entry stays until Reset, even when its state returns to
    // the default.
    THash<GroupState> m_groups{ (uint32_t)offsetof(GroupState, m_link), 8 };
    // One bit per attribute, set when its base rank was not zero at the last sync. SyncAttribute
    // compares against it to notice a change.
    CBitArray m_attributes{ 64 };
    unsigned m_count = 0;
};

// Made before the program's entry and freed at its exit.
struct Context {
    // Slot 0 is the controlled character and slot heroId + 1 a hero, as UserOf assigns them.
    User users[SKILL_LIST_USERS];
    ~Context() { Reset(); }
    void Reset () {
        for (User & u : users) {
            // Ends only because deleting a state also takes its link off the list, so Head gives
            // the next one.
            while (GroupState * g = u.m_groups.m_fullList.Head())
                delete g;
            u.m_count = 0;
            // With the bits gone, the next sync sees each attribute that has points as newly
            // raised and opens its group again.
            u.m_attributes.ArraySetAlloc(0, 0);
        }
    }
};
Context s_context;

uint32_t HashOf (const GroupKey & key) {
    return HashData(&key, sizeof(key));
}

GroupState * Find (User & u, const GroupKey & key) {
    const uint32_t hash = HashOf(key);
    for (GroupState * g = u.m_groups.m_fullList.Head(); g; g = u.m_groups.m_fullList.ListNext(g)) {
        if (g->m_link.m_hash == hash && !std::memcmp(&g->m_key, &key, sizeof(key)))
            return g;
    }
    return nullptr;
}

// Groups start open, except the attribute groups of kind 1 under sort method 0, which start closed
// until points are spent. So {1, 0, 5} is closed if 5 is below CHAR_ATTRIBS, while {0, 0, 5} is
// open.
bool Default (unsigned prefType, unsigned sortMethod, uint32_t groupCode) {
    return !(prefType == 1 && sortMethod == 0 && groupCode < CHAR_ATTRIBS);
}

// The user of an agent; SKILL_LIST_USERS for none.
unsigned UserOf (unsigned agent) {
    if (!agent)
        return SKILL_LIST_USERS;
    if (agent == CharCliAgentGetControlled())
        return 0;
    const CharHero * hero = CharCliHeroFind(agent);
    // The bound keeps heroId + 1 inside the users array.
    if (!hero || hero->heroId >= SKILL_LIST_USERS - 1)
        return SKILL_LIST_USERS;
    return hero->heroId + 1;
}

void Post (unsigned agent, const GroupKey & key, bool open) {
    SkillListMsgGroupOpen msg = { agent, key.prefType, key.sortMethod, key.groupCode, open };
    FrameBroadcast(UI_MSG_SKILL_LIST_GROUP_OPEN_CHANGED, &msg, nullptr);
}

// Does not look for an existing entry, so call it only after Find has returned null. Null means
// the user's limit is reached, and callers then leave the group as it was.
GroupState * Create (User & u, const GroupKey & key) {
    if (u.m_count >= SKILL_LIST_GROUP_STATES_MAX) {
        LogMsg(1, L"Skill lists: no room for the state of group %u", key.groupCode);
        return nullptr;
    }
    GroupState * g = new GroupState{ key, {}, Default(key.prefType, key.sortMethod, key.groupCode) };
    u.m_groups.HashAdd(g, HashOf(key));
    ++u.m_count;
    return g;
}

// Acts only when the base rank passes between zero and non-zero. A rank going from 3 to 4 changes
// nothing, so a group the player closed by hand stays closed.
void SyncAttribute (unsigned user, unsigned attribute, unsigned agent) {
    const CharAttrib record = CharCliAttribGet(agent, attribute);
    const bool has = record.baseRank != 0;
    CBitArray & bits = s_context.users[user].m_attributes;
    // The array is empty after a reset, so the word is checked before the bit is read: attribute
    // 40 lies in word 1 and needs a count of at least 2.
    const bool had = attribute / 32 < bits.Count() && bits.BitArrayTest(attribute);
    if (had == has)
        return;
    if (has)
        bits.BitArraySetBit(attribute);
    else
        bits.BitArrayClearBit(attribute);
    SkillListContextSetGroupOpen(user, 1, 0, attribute, has, agent);
}

} // namespace

bool SkillListContextIsGroupOpen (unsigned agent, unsigned prefType, unsigned sortMethod, uint32_t groupCode) {
    const unsigned user = UserOf(agent);
    // Without a user, or with no kind of list set, there is no stored state and groups are simply
    // open.
    if (user == SKILL_LIST_USERS || prefType == GM_CTL_SKILL_LIST_PREF_TYPES)
        return true;
    ASSERT(prefType < GM_CTL_SKILL_LIST_PREF_TYPES);
    ASSERT(sortMethod < SKILL_LIST_SORT_METHODS);
    if (const GroupState * g = Find(s_context.users[user], { prefType, sortMethod, groupCode }))
        return g->m_open;
    return Default(prefType, sortMethod, groupCode);
}

void SkillListContextToggleGroup (unsigned agent, unsigned prefType, unsigned sortMethod, uint32_t groupCode) {
    const unsigned user = UserOf(agent);
    if (user == SKILL_LIST_USERS || prefType == GM_CTL_SKILL_LIST_PREF_TYPES)
        return;
    ASSERT(prefType < GM_CTL_SKILL_LIST_PREF_TYPES);
    ASSERT(sortMethod < SKILL_LIST_SORT_METHODS);
    const GroupKey key = { prefType, sortMethod, groupCode };
    User & u = s_context.users[user];
    GroupState * g = Find(u, key);
    // A new state starts at the default, so the flip below turns a closed attribute group open on
    // its first toggle.
    if (!g)
        g = Create(u, key);
    if (!g)
        return;
    g->m_open = !g->m_open;
    Post(agent, key, g->m_open);
}

// The user picks the stored state, while the agent only goes into the message, where lists match
// it against their own. The two must therefore name the same character.
void SkillListContextSetGroupOpen (unsigned user, unsigned prefType, unsigned sortMethod, uint32_t groupCode, bool open, unsigned agent) {
    ASSERT(user < SKILL_LIST_USERS);
    ASSERT(prefType < GM_CTL_SKILL_LIST_PREF_TYPES);
    ASSERT(sortMethod < SKILL_LIST_SORT_METHODS);
    const GroupKey key = { prefType, sortMethod, groupCode };
    User & u = s_context.users[user];
    GroupState * g = Find(u, key);
    if (!g) {
        // Leaves no entry for a state that equals the default, which saves room under the limit.
        if (open == Default(prefType, sortMethod, groupCode))
            return;
        g = Create(u, key);
        if (!g)
            return;
    }
    if (g->m_open == open)
        return;
    g->m_open = open;
    Post(agent, key, open);
}

void SkillListContextSyncAttribute (unsigned agent, unsigned attribute) {
    if (attribute >= CHAR_ATTRIBS) {
        LogMsg(1, L"Skill lists: attribute %u of agent %u ignored", attribute, agent);
        return;
    }
    const unsigned user = UserOf(agent);
    if (user == SKILL_LIST_USERS)
        return;
    SyncAttribute(user, attribute, agent);
}

void SkillListContextSyncAgent (unsigned agent) {
    const unsigned user = UserOf(agent);
    if (user == SKILL_LIST_USERS)
        return;
    for (unsigned a = CHAR_ATTRIBS; a--;)
        SyncAttribute(user, a, agent);
}

void SkillListContextSyncAll () {
    if (const unsigned own = CharCliAgentGetControlled())
        SkillListContextSyncAgent(own);
    unsigned cursor = 0;
    while (const CharHero * hero = CharCliHeroEnum(&cursor))
        SkillListContextSyncAgent(hero->agentId);
}

// The second pointer-sized word of the record is read as the address of the party hero. Heroes of
// other players are passed over.
void SkillListContextSyncPartyAgent (const void * record) {
    const auto * words = static_cast<const uintptr_t *>(record);
    const auto * hero = words ? reinterpret_cast<const PartyHero *>(words[1]) : nullptr;
    if (hero && hero->ownerId == MissionCliGetPlayerId())
        SkillListContextSyncAgent(hero->agentId);
}

// Drops the states without posting a message, so a list that is already showing keeps its groups
// as they are until it asks again.
void SkillListContextUpdate () {
    s_context.Reset();
}

unsigned SkillListContextCount (unsigned user) {
    return user < SKILL_LIST_USERS ? s_context.users[user].m_count : 0;
}
