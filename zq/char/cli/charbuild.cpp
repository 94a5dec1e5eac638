// Characters' builds: professions and the secondary-profession bits,
// attribute points, skill bars, the controlled player's flags, and the
// build requests the player makes.
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/const/const.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"
#include "zq/net/cli/gc.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Keeps one build record per agent in a fixed table, and a ring of the newest build requests the
// player made. Setters find or create the agent's record, change it and, for some changes,
// broadcast so that listeners can read the new state; getters answer with a fallback value when
// the agent has no record. Requests pass a check for a controlled character, are validated, stored
// in the ring and then sent on the game connection. Hot key changes and profession previews are
// sent without being stored in the ring. The message tables are registered while the program's
// static objects are constructed.
struct Build {
    unsigned agentId; // 0: free
    uint32_t primary;
    uint32_t secondary;
    uint32_t mask;
    unsigned attribCount;
    CharAttribEntry attribs[CHAR_BUILD_ATTRIBS_MAX];
    uint32_t skills[CHAR_SKILL_BAR_SLOTS];
    uint32_t copies[CHAR_SKILL_BAR_SLOTS];
};

// Static storage starts zeroed, so every slot begins free. A slot once taken stays with its agent
// until CharCliBuildReset.
Build s_builds[CHAR_AGENTS_MAX];
uint32_t s_playerFlags;
CharBuildRequest s_requests[CHAR_BUILD_REQUESTS_MAX];
unsigned s_requestCount; // all requests made; the newest CHAR_BUILD_REQUESTS_MAX are kept

// Agent 0 is turned away first, because 0 marks a free slot and the search would otherwise return
// one.
Build * Find (unsigned agentId) {
    if (!agentId)
        return nullptr;
    for (Build & b : s_builds)
        if (b.agentId == agentId)
            return &b;
    return nullptr;
}

// Returns the agent's record, or claims the first free slot for it. Null, logged, for agent 0 or
// when the table is full, so callers must check the result before writing.
Build * FindOrAdd (unsigned agentId) {
    if (Build * b = Find(agentId))
        return b;
    if (agentId)
        for (Build & b : s_builds)
            if (!b.agentId) {
                // Clearing the slot gives a new record professions 0/0, an empty mask, no
                // attributes and an empty bar.
                b = {};
                b.agentId = agentId;
                return &b;
            }
    LogMsg(2, "CharCli: no build record for agent %u (%u agents held)", agentId, CHAR_AGENTS_MAX);
    return nullptr;
}

const uint32_t s_secondaryFields[] = { CHAR_MSG_SECONDARY_PROF, 0x404, 0x404 };
// The entry array's capacity is shifted above the low byte of its descriptor: 0x0c | 12 << 8 gives
// 0xc0c. Raising CHAR_BUILD_ATTRIBS_MAX therefore changes this table along with the record that
// Send builds.
const uint32_t s_attribFields[] = { CHAR_MSG_ATTRIBUTES, 0x404, 0x0c | CHAR_BUILD_ATTRIBS_MAX << 8, 0x104, 0x104 };
const uint32_t s_skillBarFields[] = { CHAR_MSG_SKILL_BAR, 0x404, 0x2b | CHAR_SKILL_BAR_SLOTS << 8, 0x6 };
// One descriptor for each word after the code, matching the five-word record CharCliSkillSetHotKey
// builds; the two must change together.
const uint32_t s_setHotKeyFields[] = { CHAR_MSG_SKILL_SET_HOT_KEY, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s_swapFields[] = { CHAR_MSG_SKILL_SWAP_HOT_KEYS, 0x404, 0x404, 0x404 };
const uint32_t s_moveFields[] = { CHAR_MSG_SKILL_MOVE_HOT_KEY, 0x404, 0x404, 0x404 };
const uint32_t s_previewFields[] = { CHAR_MSG_PREVIEW_PROFESSION, 0x404, 0x404 };
// Pairs each field table with its length in words, taken by std::size so that it follows the
// table.
const MsgSendFormat s_send[] = {
    { s_previewFields, (unsigned)std::size(s_previewFields) },
    { s_secondaryFields, (unsigned)std::size(s_secondaryFields) },
    { s_attribFields, (unsigned)std::size(s_attribFields) },
    { s_skillBarFields, (unsigned)std::size(s_skillBarFields) },
    { s_setHotKeyFields, (unsigned)std::size(s_setHotKeyFields) },
    { s_swapFields, (unsigned)std::size(s_swapFields) },
    { s_moveFields, (unsigned)std::size(s_moveFields) },
};
// The controlled agent is set first, so the focus call after it runs with the new agent already in
// place.
unsigned OnControlledAgent (void *, MsgConn *, const void * record, unsigned bytes) {
    CharCliAgentSetControlled(MsgRecordCopy<CharMsgControlledAgent>(record, bytes).agent);
    CharCliViewFocusControlled();
    return 1;
}

const uint32_t s_controlledFields[] = { CHAR_MSG_CONTROLLED_AGENT, 0x404 };
const MsgRecvFormat s_recv[] = {
    { s_controlledFields, (unsigned)std::size(s_controlledFields), OnControlledAgent },
};
// The constructor registers both tables as a side effect of creating the one static object below,
// so no start-up code has to call it.
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
// Defined after s_send and s_recv, since objects in one source file are initialised in order of
// definition and the constructor needs both tables.
const Registration s_registration;

// The request goes out on the game connection as well as being kept.
void Send (const CharBuildRequest & r) {
    // Without a connection the request is only logged here; it was put in the ring before this
    // call and stays there, and is not sent later.
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "CharCli: build request %u not sent: no game connection", r.kind);
        return;
    }
    switch (r.kind) {
        case CHAR_REQUEST_SECONDARY_PROF: {
            const uint32_t record[] = { CHAR_MSG_SECONDARY_PROF, r.agentId, r.profession };
            MsgConnSend(conn, sizeof(record), record);
            break;
        }
        case CHAR_REQUEST_ATTRIBUTES: {
            // The record is always sent at its full 3 + 2 * 12 = 27 words. With count 2 the pairs
            // fill words 3 to 6, and words 7 to 26 stay zero from the initialiser.
            uint32_t record[3 + 2 * CHAR_BUILD_ATTRIBS_MAX] = { CHAR_MSG_ATTRIBUTES, r.agentId, r.count };
            for (unsigned i = 0; i < r.count; ++i) {
                record[3 + 2 * i] = r.attribs[i].attrib;
                record[4 + 2 * i] = r.attribs[i].points;
            }
            MsgConnSend(conn, sizeof(record), record);
            break;
        }
        case CHAR_REQUEST_SKILL_BAR: {
            // The count word is the fixed slot number, not r.count: a bar always travels whole, 3
            // + 8 = 11 words, with empty slots as 0.
            uint32_t record[3 + CHAR_SKILL_BAR_SLOTS] = { CHAR_MSG_SKILL_BAR, r.agentId, CHAR_SKILL_BAR_SLOTS };
            std::memcpy(record + 3, r.skills, sizeof(r.skills));
            MsgConnSend(conn, sizeof(record), record);
            break;
        }
    }
}

// Called before a request is validated or stored, so without a controlled character nothing enters
// the ring.
bool MayRequest (const char what[]) {
    if (CharCliAgentGetControlled())
        return true;
    LogMsg(1, "CharCli: %s not sent: no controlled character", what);
    return false;
}

// Takes the next ring slot and counts the request in one step. The 17th request, made when the
// count is 16, lands in slot 0 and overwrites the oldest. Callers validate first, because taking a
// slot may already have dropped a kept request.
CharBuildRequest & NewRequest (unsigned kind, unsigned agentId) {
    CharBuildRequest & r = s_requests[s_requestCount++ % CHAR_BUILD_REQUESTS_MAX];
    // The slot may hold an older request of another kind; clearing it keeps that one's attributes
    // or skills out of this one.
    r = {};
    r.kind = kind;
    r.agentId = agentId;
    return r;
}

} // namespace

// Storing the receiver's address in a volatile static keeps the reference in the program; nothing
// is called through it.
void CharCliBuildMsgLink () {
    // The professions message is the vendor channel's: linking its receiver
    // links that channel's tables too.
    static volatile FMsgHandler s_professions = CharCliOnAgentProfessions;
    (void)s_professions;
}

unsigned CharCliGetPlayerAgent () {
    return CharCliAgentGetControlled();
}

// Refuses out-of-range values before touching the table, so a refused call creates no record. 0 is
// accepted for either profession.
bool CharCliAgentSetProfessions (unsigned agentId, unsigned primary, unsigned secondary) {
    if (primary >= CHAR_PROFESSIONS || secondary >= CHAR_PROFESSIONS) {
        LogMsg(1, "CharCli: professions %u/%u of agent %u refused", primary, secondary, agentId);
        return false;
    }
    Build * b = FindOrAdd(agentId);
    if (!b)
        return false;
    // A new record holds 0/0, so giving a new agent 0/0 creates its record without a broadcast.
    // The view sink below is told either way.
    if (b->primary != primary || b->secondary != secondary) {
        b->primary = primary;
        b->secondary = secondary;
        UiMsgAgentProfessions msg = { agentId, primary, secondary };
        FrameBroadcast(UI_MSG_AGENT_PROFESSIONS_CHANGED, &msg, nullptr);
    }
    // The agent's view shows them too (the name lines, the attributes).
    if (const CharViewSink * sink = CharWorldSink(); sink && sink->professions)
        sink->professions(agentId, (uint8_t)primary, (uint8_t)secondary);
    return true;
}

// Setting bits 0 on an agent without a record creates the record and returns true with no
// broadcast, because a new mask is already 0.
bool CharCliAgentSetSecondaryProfMask (unsigned agentId, uint32_t bits) {
    Build * b = FindOrAdd(agentId);
    if (!b)
        return false;
    if (b->mask == bits)
        return true;
    // Stored before the broadcast, so a listener that asks for the mask gets the new one.
    b->mask = bits;
    UiMsgProfessionBits msg = { agentId, bits };
    FrameBroadcast(UI_MSG_PROFESSION_BITS_CHANGED, &msg, nullptr);
    return true;
}

// CHAR_PROFESSIONS means the agent has no record, which differs from 0, a record whose primary
// profession is none.
unsigned CharCliAgentGetPrimaryProf (unsigned agentId) {
    const Build * b = Find(agentId);
    return b ? b->primary : CHAR_PROFESSIONS;
}

unsigned CharCliAgentGetSecondaryProf (unsigned agentId) {
    const Build * b = Find(agentId);
    return b ? b->secondary : CHAR_PROFESSIONS;
}

// 0 stands both for an agent without a record and for one with an empty mask; callers can't tell
// them apart here.
uint32_t CharCliAgentGetSecondaryProfMask (unsigned agentId) {
    const Build * b = Find(agentId);
    return b ? b->mask : 0;
}

// Count 0 is valid, even with null entries, and empties the list. No broadcast follows a change.
bool CharCliAttribSet (unsigned agentId, unsigned count, const CharAttribEntry entries[]) {
    if (count > CHAR_BUILD_ATTRIBS_MAX || (count && !entries)) {
        LogMsg(1, "CharCli: %u attributes of agent %u refused", count, agentId);
        return false;
    }
    Build * b = FindOrAdd(agentId);
    if (!b)
        return false;
    // Entries past the new count keep their old contents, but CharCliAttribEnum stops at
    // attribCount and never returns them.
    b->attribCount = count;
    if (count)
        std::memcpy(b->attribs, entries, count * sizeof(CharAttribEntry));
    return true;
}

// The returned pointer leads into the build table, so a later CharCliAttribSet or
// CharCliBuildReset changes what it shows. At the end the iterator is left where it is.
const CharAttribEntry * CharCliAttribEnum (unsigned agentId, unsigned * iterator) {
    ASSERT(iterator);
    const Build * b = Find(agentId);
    if (!b || *iterator >= b->attribCount)
        return nullptr;
    return &b->attribs[(*iterator)++];
}

// Accepts fewer than eight skills; the slots past count become empty. It does not broadcast, so a
// caller that needs listeners told does so itself, as CharCliSkillBarLoad does.
bool CharCliSkillBarSet (unsigned agentId, unsigned count, const uint32_t skills[]) {
    if (count > CHAR_SKILL_BAR_SLOTS || (count && !skills)) {
        LogMsg(1, "CharCli: a skill bar of %u slots for agent %u refused", count, agentId);
        return false;
    }
    Build * b = FindOrAdd(agentId);
    if (!b)
        return false;
    std::memset(b->skills, 0, sizeof(b->skills));
    // The loop below adds to these counts, so they must start at zero. Skills 5, 0, 5, 9, 5 give
    // copies 0, 0, 1, 0, 2.
    std::memset(b->copies, 0, sizeof(b->copies));
    if (count)
        std::memcpy(b->skills, skills, count * sizeof(uint32_t));
    // A bar given whole numbers the copies of a skill in slot order.
    for (unsigned slot = 0; slot < CHAR_SKILL_BAR_SLOTS; ++slot)
        if (b->skills[slot])
            for (unsigned s = 0; s < slot; ++s)
                b->copies[slot] += b->skills[s] == b->skills[slot];
    return true;
}

// Both results are zeroed first, so an unknown agent or a slot past the bar reads as an empty
// slot.
void CharCliSkillGetHotKeyState (unsigned agentId, unsigned slot, uint32_t * skillId, uint32_t * value) {
    ASSERT(skillId && value);
    *skillId = 0;
    *value = 0;
    const Build * b = Find(agentId);
    if (!b || slot >= CHAR_SKILL_BAR_SLOTS)
        return;
    *skillId = b->skills[slot];
    *value = b->skills[slot] ? b->copies[slot] : 0;
}

// True for an agent with any build record, even one made by setting professions alone, whose bar
// is still empty.
bool CharCliSkillHasBar (unsigned agentId) {
    return Find(agentId) != nullptr;
}

// Needs an existing record and never creates one. Skill 0 empties the slot. The copy number is
// taken from the caller, and the other slots are not renumbered as they are in CharCliSkillBarSet.
bool CharCliSkillSetHotKey (unsigned agentId, unsigned hotKey, uint32_t skillId, uint32_t copy) {
    Build * b = Find(agentId);
    if (!b || hotKey >= CHAR_SKILL_BAR_SLOTS || skillId >= SKILLS) {
        LogMsg(1, "CharCli: skill %u for hot key %u of agent %u refused", skillId, hotKey, agentId);
        return false;
    }
    // An empty slot has no copy number, so 0 goes out whatever the caller passed; the local slot
    // below follows the same rule.
    const uint32_t record[] = { CHAR_MSG_SKILL_SET_HOT_KEY, agentId, hotKey, skillId, skillId ? copy : 0 };
    CharSendRecord(record);
    // The local bar changes at once, without waiting for an answer from the server.
    b->skills[hotKey] = skillId;
    b->copies[hotKey] = skillId ? copy : 0;
    CharBarClearHotKey(agentId, hotKey);
    uint32_t agent = agentId;
    // Broadcast last, when the slot already holds its new skill, so listeners can read the bar
    // back.
    FrameBroadcast(UI_MSG_SKILL_BAR_CHANGED, &agent, nullptr);
    return true;
}

bool CharCliSkillSwapHotKeys (unsigned agentId, unsigned hotKey1, unsigned hotKey2) {
    Build * b = Find(agentId);
    if (!b || hotKey1 >= CHAR_SKILL_BAR_SLOTS || hotKey2 >= CHAR_SKILL_BAR_SLOTS || hotKey1 == hotKey2) {
        LogMsg(1, "CharCli: hot keys %u and %u of agent %u not swapped", hotKey1, hotKey2, agentId);
        return false;
    }
    // Two filled slots are sent as a swap; with one empty, the filled one is sent as a move into
    // it.
    if (b->skills[hotKey1] && b->skills[hotKey2]) {
        const uint32_t record[] = { CHAR_MSG_SKILL_SWAP_HOT_KEYS, agentId, hotKey1, hotKey2 };
        CharSendRecord(record);
    } else {
        // With hot key 2 empty and hot key 5 filled, a call with (2, 5) sends a move from 5 to 2.
        const unsigned from = b->skills[hotKey1] ? hotKey1 : hotKey2;
        const uint32_t record[] = { CHAR_MSG_SKILL_MOVE_HOT_KEY, agentId, from, from == hotKey1 ? hotKey2 : hotKey1 };
        CharSendRecord(record);
    }
    // Exchanging the slots serves the move as well, since the empty side carries 0 across. The
    // copy numbers travel with their skills.
    std::swap(b->skills[hotKey1], b->skills[hotKey2]);
    std::swap(b->copies[hotKey1], b->copies[hotKey2]);
    CharBarSwapHotKeys(agentId, hotKey1, hotKey2);
    uint32_t agent = agentId;
    FrameBroadcast(UI_MSG_SKILL_BAR_CHANGED, &agent, nullptr);
    return true;
}

void CharCliSetPlayerFlags (uint32_t flags) {
    s_playerFlags = flags;
}

bool CharCliIsFlag11Set () {
    // The shift binds before the mask, so this tests 0x800. The stored flags survive a change of
    // controlled agent, but read as unset while there is none.
    return CharCliAgentGetControlled() && (s_playerFlags >> 11 & 1);
}

// Only asks the server: the agent's build record is left as it is.
void CharCliSendSecondaryProfChange (unsigned agentId, unsigned profession) {
    if (!MayRequest("secondary profession change"))
        return;
    if (profession >= CHAR_PROFESSIONS) {
        LogMsg(1, "CharCli: secondary profession %u refused", profession);
        return;
    }
    CharBuildRequest & r = NewRequest(CHAR_REQUEST_SECONDARY_PROF, agentId);
    r.profession = profession;
    Send(r);
}

// Takes ids and points as two parallel arrays and joins them into entries. The agent's own
// attribute list is not changed here.
void CharCliAttribSendSet (unsigned agentId, unsigned count, const uint32_t attribs[], const uint32_t points[]) {
    if (!MayRequest("attribute set"))
        return;
    if (count > CHAR_BUILD_ATTRIBS_MAX || (count && (!attribs || !points))) {
        LogMsg(1, "CharCli: an attribute set of %u entries refused", count);
        return;
    }
    // Ids and points travel as a byte each.
    for (unsigned i = 0; i < count; ++i)
        if (attribs[i] > 0xff || points[i] > 0xff) {
            LogMsg(1, "CharCli: attribute %u at %u points refused", attribs[i], points[i]);
            return;
        }
    // Reached only when every entry has passed, so one bad entry refuses the whole set and no
    // partly filled request is kept.
    CharBuildRequest & r = NewRequest(CHAR_REQUEST_ATTRIBUTES, agentId);
    r.count = count;
    for (unsigned i = 0; i < count; ++i)
        r.attribs[i] = { attribs[i], points[i] };
    Send(r);
}

void CharCliSkillBarLoad (unsigned agentId, unsigned count, const uint32_t skills[]) {
    if (!MayRequest("skill bar load"))
        return;
    // Exactly eight are required, because the copy below reads sizeof(r.skills) bytes from the
    // caller's array whatever count says.
    if (count != CHAR_SKILL_BAR_SLOTS || !skills) {
        LogMsg(1, "CharCli: a skill bar load of %u skills refused", count);
        return;
    }
    CharBuildRequest & r = NewRequest(CHAR_REQUEST_SKILL_BAR, agentId);
    r.count = count;
    std::memcpy(r.skills, skills, sizeof(r.skills));
    Send(r);
    // The local bar is set even if Send found no connection, because Send reports nothing back.
    // The broadcast is skipped when the agent can get no record.
    if (CharCliSkillBarSet(agentId, count, skills)) {
        uint32_t agent = agentId;
        FrameBroadcast(UI_MSG_SKILL_BAR_CHANGED, &agent, nullptr);
    }
}

bool CharCliBuildRequestEnum (unsigned * cursor, CharBuildRequest * request) {
    ASSERT(cursor && request);
    // After 20 requests 16 are kept: cursor 0 reads request index 20 - 16 = 4 in slot 4, the
    // oldest, and cursor 15 reads index 19 in slot 3.
    unsigned kept = s_requestCount < CHAR_BUILD_REQUESTS_MAX ? s_requestCount : CHAR_BUILD_REQUESTS_MAX;
    if (*cursor >= kept)
        return false;
    *request = s_requests[(s_requestCount - kept + (*cursor)++) % CHAR_BUILD_REQUESTS_MAX];
    return true;
}

// Frees every agent's slot and empties the ring without any broadcast. The controlled agent is
// kept elsewhere and stays set.
void CharCliBuildReset () {
    for (Build & b : s_builds)
        b = {};
    s_playerFlags = 0;
    // The old requests remain in the array, but a count of 0 makes them unreachable, and
    // NewRequest clears each slot before reuse.
    s_requestCount = 0;
}

// Unlike the build requests it needs no controlled character and is not kept in the ring. True
// means the record was handed to the connection, not that the server agreed.
bool CharCliPreviewProfession (unsigned chapter, unsigned profession) {
    if (chapter > 3 || !profession || profession >= CHAR_PROFESSIONS) {
        LogMsg(1, "CharCli: profession preview %u of chapter %u refused", profession, chapter);
        return false;
    }
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "CharCli: profession preview not sent: no game connection");
        return false;
    }
    const CharMsgPreviewProfession record = { CHAR_MSG_PREVIEW_PROFESSION, chapter, profession };
    MsgConnSend(conn, sizeof(record), &record);
    return true;
}
