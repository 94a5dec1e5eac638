// The own guild's members, the invitations the player holds and the guild
// event history.
#include "zq/guild/cli/guildlocal.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

#include <cstring>

namespace {

template <class T>
uint32_t TakeSlot (GuildSlots<T> * table, T * record) {
    uint32_t slot;
    if (table->freeSlots.Count()) {
        slot = table->freeSlots.ArrayPop();
    } else {
        slot = table->slots.Count();
        table->slots.ArrayAdd(nullptr);
    }
    table->slots[slot] = record;
    return slot;
}

template <class T>
void FreeSlot (GuildSlots<T> * table, uint32_t slot) {
    MemFree(table->slots[slot]);
    table->slots[slot] = nullptr;
    table->freeSlots.ArrayAdd(slot);
}

template <class T>
void ClearSlots (GuildSlots<T> * table) {
    for (T *& record : table->slots) {
        MemFree(record);
        record = nullptr;
    }
    table->slots.ArraySetCount(1);
    table->freeSlots.ArraySetCount(0);
}

// Ranks outside the table are kept on the member and counted nowhere.
void CountRank (uint32_t rank, int step) {
    GuildContext & g = GuildCtx();
    if (rank < GUILD_RANKS)
        g.rankCounts[rank] += step;
}

GuildMember * FindMember (const wchar_t name[]) {
    for (GuildMember * m : GuildCtx().members.slots)
        if (m && StrCmp(m->name, name) == 0)
            return m;
    return nullptr;
}

void RemoveMember (GuildMember * m) {
    GuildContext & g = GuildCtx();
    uint32_t slot = m->slot;
    --g.memberCount;
    CountRank(m->rank, -1);
    FreeSlot(&g.members, slot);
    GuildCliPost(UI_MSG_GUILD_MEMBER_REMOVED, { slot });
}

void RemoveInvitation (uint32_t slot, bool post) {
    GuildContext & g = GuildCtx();
    GuildInvitation * i = g.invitations.slots[slot];
    if (i->kind < GUILD_INVITE_KINDS)
        --g.inviteCounts[i->kind];
    FreeSlot(&g.invitations, slot);
    if (post)
        GuildCliPost(UI_MSG_GUILD_INVITE_REMOVED, { slot });
}

} // namespace

void GuildCliMemberAdd (const GuildMember & member) {
    GuildContext & g = GuildCtx();
    if (GuildMember * old = FindMember(member.name)) {
        RemoveMember(old);
    } else if (g.memberCount >= GUILD_MEMBERS_MAX) {
        LogMsg(2, "Guild: member refused, the roster holds %u already", GUILD_MEMBERS_MAX);
        return;
    }
    auto * m = static_cast<GuildMember *>(MemAlloc(sizeof(GuildMember), MEM_FLAG_ZERO, __FILE__, __LINE__));
    *m = member;
    m->name[19] = 0;
    if (!member.displayName[0])
        StrCopy(m->displayName, m->name, 20);
    m->displayName[19] = 0;
    m->text20[19] = 0;
    m->text64[63] = 0;
    m->updateTime = TimeGetMs();
    if (m->rank >= GUILD_RANKS)
        LogMsg(2, "Guild: member rank %u", m->rank);
    m->slot = TakeSlot(&g.members, m);
    ++g.memberCount;
    CountRank(m->rank, 1);
    GuildCliPost(UI_MSG_GUILD_MEMBER_ADDED, { (uintptr_t)m->name });
}

void GuildCliMemberRemove (const wchar_t name[]) {
    if (GuildMember * m = FindMember(name))
        RemoveMember(m);
}

GuildMemberUpdate * GuildCliUpdate () {
    GuildContext & g = GuildCtx();
    if (!g.memberUpdate)
        g.memberUpdate = static_cast<GuildMemberUpdate *>(MemAlloc(sizeof(GuildMemberUpdate), MEM_FLAG_ZERO, __FILE__, __LINE__));
    return g.memberUpdate;
}

void GuildCliMemberCommit (const wchar_t name[]) {
    GuildContext & g = GuildCtx();
    GuildMember * m = FindMember(name);
    if (!m)
        return;
    GuildMemberUpdate * u = g.memberUpdate;
    if (!u) {
        (void)name;
        LogMsg(2, "Guild: member update applied without its fields");
        return;
    }
    uint32_t time = m->updateTime;
    uint32_t status = m->status;
    if (u->flags & GUILD_UPDATE_NAME)
        StrCopy(m->displayName, u->displayName, 20);
    if (u->flags & GUILD_UPDATE_TEXT)
        StrCopy(m->text64, u->text64, 64);
    if (u->flags & GUILD_UPDATE_STATUS) {
        m->offlineMinutes = u->offlineMinutes;
        m->updateTime = TimeGetMs();
        m->status = u->status;
    }
    if (u->flags & GUILD_UPDATE_RANK) {
        // The count moves with the rank.
        CountRank(m->rank, -1);
        m->rank = u->rank;
        CountRank(m->rank, 1);
    }
    GuildCliPost(UI_MSG_GUILD_MEMBER_UPDATED, { (uintptr_t)m->name, time, status });
    MemFree(u);
    g.memberUpdate = nullptr;
}

void GuildCliMembersClear () {
    GuildContext & g = GuildCtx();
    ClearSlots(&g.members);
    g.memberCount = 0;
    std::memset(g.rankCounts, 0, sizeof(g.rankCounts));
}

void GuildCliInviteAdd (const GuildInvitation & invitation) {
    GuildContext & g = GuildCtx();
    if (invitation.kind >= GUILD_INVITE_KINDS) {
        LogMsg(2, "Guild: invitation of kind %u dropped", invitation.kind);
        return;
    }
    if (g.inviteCounts[0] + g.inviteCounts[1] + g.inviteCounts[2] >= GUILD_INVITATIONS_MAX) {
        LogMsg(2, "Guild: invitation refused, %u are kept already", GUILD_INVITATIONS_MAX);
        return;
    }
    auto * i = static_cast<GuildInvitation *>(MemAlloc(sizeof(GuildInvitation), MEM_FLAG_ZERO, __FILE__, __LINE__));
    *i = invitation;
    i->receivedTime = TimeGetMs();
    i->slot = TakeSlot(&g.invitations, i);
    ++g.inviteCounts[i->kind];
    GuildCliPost(UI_MSG_GUILD_INVITE_ADDED, { (uintptr_t)i });
}

void GuildCliInviteRemove (const uint8_t guid[16], uint32_t kind) {
    TArray<GuildInvitation *> & slots = GuildCtx().invitations.slots;
    for (unsigned slot = 1; slot < slots.Count(); ++slot)
        if (slots[slot] && slots[slot]->kind == kind && std::memcmp(slots[slot]->guid, guid, 16) == 0) {
            RemoveInvitation(slot, true);
            return;
        }
}

void GuildCliInviteSweepKind0 () {
    TArray<GuildInvitation *> & slots = GuildCtx().invitations.slots;
    for (unsigned slot = 1; slot < slots.Count(); ++slot)
        if (slots[slot] && slots[slot]->kind == 0)
            RemoveInvitation(slot, true);
}

void GuildCliInviteSweepKind2 () {
    TArray<GuildInvitation *> & slots = GuildCtx().invitations.slots;
    for (unsigned slot = 1; slot < slots.Count(); ++slot)
        if (slots[slot] && slots[slot]->kind == 2)
            RemoveInvitation(slot, false);
    GuildCtx().inviteCounts[2] = 0;
}

void GuildCliInvitesClear () {
    GuildContext & g = GuildCtx();
    ClearSlots(&g.invitations);
    std::memset(g.inviteCounts, 0, sizeof(g.inviteCounts));
}

void GuildCliEventAdd (uint32_t value, const wchar_t text[]) {
    GuildContext & g = GuildCtx();
    if (g.events.Count() >= GUILD_EVENTS_MAX) {
        LogMsg(2, "Guild: event refused, %u are kept already", GUILD_EVENTS_MAX);
        return;
    }
    auto * e = static_cast<GuildEvent *>(MemAlloc(sizeof(GuildEvent), MEM_FLAG_ZERO, __FILE__, __LINE__));
    e->value = value;
    StrCopy(e->text, text, 64);
    e->sequence = g.events.Count();
    g.events.ArrayAdd(e);
    GuildCliPost(UI_MSG_GUILD_EVENT_ADDED, { (uintptr_t)e });
}

void GuildCliEventsClear () {
    GuildContext & g = GuildCtx();
    for (GuildEvent * e : g.events)
        MemFree(e);
    g.events.ArraySetCount(0);
}

const GuildMember * GuildCliGetMember (unsigned slot) {
    const TArray<GuildMember *> & slots = GuildCtx().members.slots;
    return slot < slots.Count() ? slots[slot] : nullptr;
}

const GuildMember * GuildCliFindMemberByCursor (unsigned * cursor) {
    const TArray<GuildMember *> & slots = GuildCtx().members.slots;
    while (*cursor < slots.Count())
        if (const GuildMember * m = slots[(*cursor)++])
            return m;
    return nullptr;
}

unsigned GuildCliCountFullMembers () {
    const uint32_t * counts = GuildCtx().rankCounts;
    return counts[3] + counts[4] + counts[5];
}

const GuildInvitation * GuildCliGetInvitation (unsigned slot) {
    const TArray<GuildInvitation *> & slots = GuildCtx().invitations.slots;
    return slot < slots.Count() ? slots[slot] : nullptr;
}

const uint8_t * GuildCliGetInvitationGuid (unsigned slot) {
    const GuildInvitation * i = GuildCliGetInvitation(slot);
    return i ? i->guid : nullptr;
}

const GuildInvitation * GuildCliEnumInvites (unsigned * cursor) {
    const TArray<GuildInvitation *> & slots = GuildCtx().invitations.slots;
    while (*cursor < slots.Count())
        if (const GuildInvitation * i = slots[(*cursor)++])
            return i;
    return nullptr;
}

unsigned GuildCliGetInviteCount (unsigned kind) {
    return kind < GUILD_INVITE_KINDS ? GuildCtx().inviteCounts[kind] : 0;
}

const GuildEvent * GuildCliGetEvent (unsigned index) {
    const TArray<GuildEvent *> & events = GuildCtx().events;
    return index < events.Count() ? events[index] : nullptr;
}
