// Presence notifications of other people: a friend or guild member who
// comes online or goes offline is held for two seconds, repeated reports
// about the same character merged, and then dispatched (which shows
// nothing in this client).
#include "zq/ui/game/gm.h"

#include "base/rtl/err.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <string>

namespace {

struct PersonNode {
    TLink<PersonNode> link;
    uint32_t type;
    float secondsUntilDispatch;
    std::wstring characterName;
    std::wstring friendName;
    std::wstring guildMemberName;
};

struct PersonContext {
    TList<PersonNode> nodes{ LinkOffsetOf(&PersonNode::link) };
    unsigned count = 0;
};

PersonContext * s_context;

void Delete (PersonNode * node) {
    s_context->nodes.ListUnlinkNode(node);
    --s_context->count;
    delete node;
}

// The pending node of the type for the character, made when there is none;
// null past the bound or for an empty name (logged).
PersonNode * Find (uint32_t type, const wchar_t characterName[]) {
    ASSERT(s_context);
    if (!characterName || !characterName[0]) {
        LogMsg(1, L"Person: a report without a character's name is dropped");
        return nullptr;
    }
    for (PersonNode * node = s_context->nodes.Head(); node; node = s_context->nodes.ListNext(node))
        if (node->type == type && !StrCmpI(node->characterName.c_str(), characterName))
            return node;
    if (s_context->count >= PERSON_NOTIFICATIONS_MAX) {
        LogMsg(1, L"Person: %u reports are pending, the one about %s is dropped", s_context->count, characterName);
        return nullptr;
    }
    PersonNode * node = new PersonNode{ {}, type, PERSON_DISPATCH_SECONDS, characterName, {}, {} };
    s_context->nodes.ListLinkTail(node);
    ++s_context->count;
    return node;
}

void Report (uint32_t type, const wchar_t characterName[], const wchar_t name[], bool guild) {
    if (!name) {
        LogMsg(1, L"Person: a report without the %s name is dropped", guild ? L"guild member's" : L"friend's");
        return;
    }
    if (PersonNode * node = Find(type, characterName))
        (guild ? node->guildMemberName : node->friendName) = name;
}

} // namespace

void PersonCreate () {
    ASSERT(!s_context);
    s_context = new PersonContext;
}

void PersonDestroy () {
    if (!s_context)
        return;
    PersonUpdate();
    delete s_context;
    s_context = nullptr;
}

void PersonUpdate () {
    ASSERT(s_context);
    while (PersonNode * node = s_context->nodes.Head())
        Delete(node);
}

void PersonTick (float seconds) {
    ASSERT(s_context);
    for (PersonNode * node = s_context->nodes.Head(); node;) {
        PersonNode * next = s_context->nodes.ListNext(node);
        node->secondsUntilDispatch -= seconds;
        // A due report is dispatched: this client shows nothing for it.
        if (node->secondsUntilDispatch <= 0.0f)
            Delete(node);
        node = next;
    }
}

unsigned PersonGetPendingCount () {
    return s_context ? s_context->count : 0;
}

void PersonNotifyFriendOnline (const wchar_t friendName[], const wchar_t characterName[]) {
    Report(PERSON_ONLINE, characterName, friendName, false);
}

void PersonNotifyFriendOffline (const wchar_t friendName[], const wchar_t characterName[]) {
    Report(PERSON_OFFLINE, characterName, friendName, false);
}

void PersonNotifyGuildMemberOnline (const wchar_t guildMemberName[], const wchar_t characterName[]) {
    Report(PERSON_ONLINE, characterName, guildMemberName, true);
}

void PersonNotifyGuildMemberOffline (const wchar_t guildMemberName[], const wchar_t characterName[]) {
    Report(PERSON_OFFLINE, characterName, guildMemberName, true);
}
