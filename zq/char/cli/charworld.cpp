// The characters of the map: their views' sink and def values, and the
// server's records of monster classes and of what characters hold.
#include "zq/char/cli/charworld.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "engine/agent/agent.h"
#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"

#include <bitset>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Keeps the state shared by the map's characters: the installed view sink, the def value of each
// agent and the queue of views to build again. Server records are checked here, stored through the
// character client's setters and, for hand items, passed on to the sink. Refresh requests only
// mark an agent; CharCliViewFlush later hands the marked ones to the sink. The sink may be null,
// so it is tested before use.
const CharViewSink * s_sink;

// The agents whose views wait to be built again (CharCliViewFlush): each
// at most once, however many records changed it.
std::bitset<AGENT_ID_LIMIT> s_refreshPending;
// Holds the ids in the order they were asked for, while the bitset answers whether an id is
// already waiting. The two must change together.
std::vector<uint32_t> s_refreshAgents;

// The def values of the character agents, by agent id (0: none).
uint32_t s_defValues[AGENT_ID_LIMIT];

constexpr uint32_t WORD = 0x404;
const uint32_t s_classFields[] = { CHAR_MSG_MONSTER_CLASS, WORD, WORD, WORD };
const uint32_t s_handFields[] = { CHAR_MSG_HAND_ITEM, WORD, WORD, WORD };

unsigned OnMonsterClass (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<CharMsgMonsterClass>(record, bytes);
    // Accepts model files from 1 up to and including FILE_ID_PATH_MAX. The skin file is passed on
    // without a test here.
    if (!m.modelFile || m.modelFile > FILE_ID_PATH_MAX) {
        LogMsg(2, "Char: monster class %u refused: model file %u", m.classId, m.modelFile);
        return 1;
    }
    (void)CharCliMonsterClassSet(m.classId, { m.modelFile, m.skinFile });
    return 1;
}

unsigned OnHandItem (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<CharMsgHandItem>(record, bytes);
    // The agent bound comes first because the next test indexes s_defValues with it. Items up to
    // 65535 pass; 65536 would become 0 in the 16-bit cast and empty the hand.
    if (m.agent >= AGENT_ID_LIMIT || !s_defValues[m.agent] || m.hand >= CHAR_HANDS || m.item > 0xffff) {
        LogMsg(2, "Char: hand item of agent %u refused (hand %u, item %u)", m.agent, m.hand, m.item);
        return 1;
    }
    // The view hears of the item only after the setter has returned true.
    if (!CharCliAgentSetHandItem(m.agent, m.hand, (uint16_t)m.item))
        return 1;
    if (s_sink && s_sink->exists(m.agent))
        s_sink->equip(m.agent, m.hand, (uint16_t)m.item);
    return 1;
}

const MsgRecvFormat s_recv[] = {
    { s_classFields, (unsigned)std::size(s_classFields), OnMonsterClass },
    { s_handFields, (unsigned)std::size(s_handFields), OnHandItem },
};
struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, nullptr, 0, s_recv, (unsigned)std::size(s_recv)); }
};
const Registration s_registration;

} // namespace

void CharCliSetViewSink (const CharViewSink * sink) {
    s_sink = sink;
}

const CharViewSink * CharWorldSink () {
    return s_sink;
}

void CharWorldSetDefValue (unsigned agentId, uint32_t defValue) {
    if (agentId < AGENT_ID_LIMIT)
        s_defValues[agentId] = defValue;
}

uint32_t CharCliAgentGetDefValue (unsigned agentId) {
    return agentId < AGENT_ID_LIMIT ? s_defValues[agentId] : 0;
}

void CharCliViewRefresh (unsigned agentId) {
    if (!agentId || agentId >= AGENT_ID_LIMIT || s_refreshPending[agentId])
        return;
    s_refreshPending[agentId] = true;
    s_refreshAgents.push_back(agentId);
}

void CharCliViewFlush () {
    std::vector<uint32_t> agents;
    // Swapping the queue out lets a refresh callback queue agents for the next flush without
    // disturbing this loop.
    agents.swap(s_refreshAgents);
    for (uint32_t agentId : agents) {
        // Cleared before the callback, so that a request made during it is queued again instead of
        // being dropped as a duplicate.
        s_refreshPending[agentId] = false;
        if (s_sink && s_sink->exists(agentId))
            s_sink->refresh(agentId);
    }
}

void CharCliViewFocusControlled () {
    const unsigned agentId = CharCliAgentGetControlled();
    if (agentId && s_sink && s_sink->exists(agentId))
        s_sink->focus(agentId);
}

void CharCliReset () {
    // The bits are cleared through the list, so this must come before the list is emptied. A bit
    // left set would make CharCliViewRefresh ignore that agent from then on.
    for (uint32_t agentId : s_refreshAgents)
        s_refreshPending[agentId] = false;
    s_refreshAgents.clear();
    CharCliPlayerRemoveAllRecords();
    CharCliAgentSetControlled(0);
}
