// The looks of heroes and pets, and the characters' combo states: kept
// here, and taken from the game server's records.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"

#include <iterator>

namespace {

// Indexed directly by hero id, hence the extra element for CHAR_HERO_ID_LAST. A look never set
// reads as zeroes.
CharMonsterClass s_heroLooks[CHAR_HERO_ID_LAST + 1];
// An agent id of 0 marks a free entry, which is why agent 0 can neither be given a look nor be
// found.
struct PetLook {
    unsigned agentId;
    CharMonsterClass look;
};
PetLook s_petLooks[CHAR_PETS_MAX];
// An entry with agent 0 is free. State 0 is never kept: an agent without an entry reads as 0.
CharMsgComboState s_combos[CHAR_COMBO_AGENTS_MAX];

// The agent id is the message itself, as the agent view's creation
// broadcast has it.
void LookChanged (unsigned agentId) {
    FrameBroadcast(UI_MSG_AGENT_LOOK_CHANGED, reinterpret_cast<void *>((uintptr_t)agentId), nullptr);
}

// The look is kept by hero id even when the hero has no agent. The broadcast needs an agent, so
// without one the look waits in the table until it is asked for.
unsigned OnHeroLook (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<CharMsgHeroLook>(record, bytes);
    if (CharCliHeroSetLook(m.heroId, m.look)) {
        const CharHero * hero = CharCliHeroFindById(m.heroId);
        if (hero && hero->agentId)
            LookChanged(hero->agentId);
    }
    return 1;
}

unsigned OnPetLook (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<CharMsgPetLook>(record, bytes);
    // A refused look is not announced, yet the handler returns 1 either way.
    if (CharCliPetSetLook(m.agent, m.look))
        LookChanged(m.agent);
    return 1;
}

unsigned OnComboState (void *, MsgConn *, const void * record, unsigned bytes) {
    const CharMsgComboState m = MsgRecordCopy<CharMsgCombo>(record, bytes).combo;
    (void)CharCliAgentSetComboState(m.agent, m.state);
    return 1;
}

const uint32_t s_heroLookFields[] = { CHAR_MSG_HERO_LOOK, 0x404, 0x404, 0x404 };
const uint32_t s_petLookFields[] = { CHAR_MSG_PET_LOOK, 0x404, 0x404, 0x404 };
const uint32_t s_comboFields[] = { CHAR_MSG_COMBO_STATE, 0x404, 0x404 };
const MsgRecvFormat s_recv[] = {
    { s_heroLookFields, (unsigned)std::size(s_heroLookFields), OnHeroLook },
    { s_petLookFields, (unsigned)std::size(s_petLookFields), OnPetLook },
    { s_comboFields, (unsigned)std::size(s_comboFields), OnComboState },
};
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, nullptr, 0, s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

} // namespace

bool CharCliHeroSetLook (unsigned heroId, const CharMonsterClass & look) {
    if (heroId > CHAR_HERO_ID_LAST) {
        LogMsg(2, "CharCli: look of hero %u refused", heroId);
        return false;
    }
    s_heroLooks[heroId] = look;
    return true;
}

// Returns a copy, and a zeroed look for an id past the table, so callers need no range check of
// their own.
CharMonsterClass CharCliHeroGetLook (unsigned heroId) {
    return heroId <= CHAR_HERO_ID_LAST ? s_heroLooks[heroId] : CharMonsterClass{};
}

bool CharCliPetSetLook (unsigned agentId, const CharMonsterClass & look) {
    if (!agentId) {
        LogMsg(2, "CharCli: look of pet agent 0 refused");
        return false;
    }
    // The first free entry is only remembered while the search goes on, because the agent's own
    // entry may stand further back. Taking the free one at once could give an agent two entries.
    PetLook * free = nullptr;
    for (PetLook & p : s_petLooks) {
        if (p.agentId == agentId) {
            p.look = look;
            return true;
        }
        if (!p.agentId && !free)
            free = &p;
    }
    // Reached only for an agent without an entry, so a full table still lets known pets change
    // their look.
    if (!free) {
        LogMsg(2, "CharCli: look of pet %u refused, %u held", agentId, CHAR_PETS_MAX);
        return false;
    }
    *free = { agentId, look };
    return true;
}

CharMonsterClass CharCliPetGetLook (unsigned agentId) {
    for (const PetLook & p : s_petLooks)
        if (agentId && p.agentId == agentId)
            return p.look;
    return {};
}

// Empties both look tables without a broadcast. The combo states are separate and have
// CharCliComboStatesRemoveAll.
void CharCliLooksRemoveAll () {
    for (CharMonsterClass & h : s_heroLooks)
        h = {};
    for (PetLook & p : s_petLooks)
        p = {};
}

// Keeps one entry per agent whose state is not 0 and broadcasts real changes only. For agent 5,
// state 2 takes an entry and broadcasts, 2 again does nothing, and 0 broadcasts and frees the
// entry.
bool CharCliAgentSetComboState (unsigned agentId, uint32_t state) {
    if (!agentId || state >= CHAR_COMBO_STATES) {
        LogMsg(2, "CharCli: combo state %u of agent %u refused", state, agentId);
        return false;
    }
    CharMsgComboState * entry = nullptr;
    CharMsgComboState * free = nullptr;
    for (CharMsgComboState & c : s_combos) {
        if (c.agent == agentId)
            entry = &c;
        else if (!c.agent && !free)
            free = &c;
    }
    if (!entry) {
        // Clearing an agent that has no entry is already done; returning here avoids using up an
        // entry, or failing on a full table.
        if (!state)
            return true;
        if (!free) {
            LogMsg(2, "CharCli: combo state of agent %u refused, %u held", agentId, CHAR_COMBO_AGENTS_MAX);
            return false;
        }
        // The new entry starts at state 0, so the nonzero state asked for differs from it and
        // passes the repeat check below.
        entry = free;
        *entry = { agentId, 0 };
    }
    if (entry->state == state)
        return true;
    entry->state = state;
    // Copied before the entry may be cleared, so that the broadcast for state 0 still names the
    // agent. The table is already up to date when listeners run.
    CharMsgComboState changed = *entry;
    if (!state)
        *entry = {};
    FrameBroadcast(UI_MSG_AGENT_COMBO_STATE, &changed, nullptr);
    return true;
}

// Agent 0 is excluded because it would match the free entries.
uint32_t CharCliAgentGetComboState (unsigned agentId) {
    for (const CharMsgComboState & c : s_combos)
        if (agentId && c.agent == agentId)
            return c.state;
    return 0;
}

void CharCliComboStatesRemoveAll () {
    for (CharMsgComboState & c : s_combos)
        c = {};
}
