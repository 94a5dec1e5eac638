// For the tests of the agents' owners: the records of the agent channel's
// creation and removal (net/PROTOCOL.md), as a scripted game server sends
// them.
#pragma once

#include "engine/agent/agent.h"
#include "engine/agent/agwire.h"

#include <cstdint>
#include <cstring>
#include <vector>

// 0x21: a standing agent of the definition at (x, y), 300 units per second,
// body radius 20.
inline std::vector<uint32_t> AgentTestCreateWords (AgentId agent, unsigned def, uint32_t defValue, float x = 1000, float y = 1000) {
    const AgentMsgCreateRec r = AgentMsgStandingRec(agent, def, defValue, x, y, 300);
    std::vector<uint32_t> words(sizeof(r) / 4);
    std::memcpy(words.data(), &r, sizeof(r));
    return words;
}

// 0x22: the agent's removal.
inline std::vector<uint32_t> AgentTestRemoveWords (AgentId agent) {
    return { AGENT_MSG_REMOVE, agent };
}

// The world the tests' agents stand in.
inline void AgentTestSetWorld () {
    const float rect[4] = { 0, 0, 20000, 20000 };
    AgentSetWorldRect(rect);
}
