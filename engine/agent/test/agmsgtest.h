// For the tests of the agents' owners: the records of the agent channel's
// creation and removal (net/PROTOCOL.md), as a scripted game server sends
// them.
#pragma once

#include "engine/agent/agent.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

// 0x21: a standing agent of the definition at (x, y), 300 units per second,
// body radius 20.
inline std::vector<uint32_t> AgentTestCreateWords (AgentId agent, unsigned def, uint32_t defValue, float x = 1000, float y = 1000) {
    const uint32_t inf = std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity());
    auto f = [] (float v) { return std::bit_cast<uint32_t>(v); };
    return { 0x21, agent, defValue, def, 1, f(x), f(y), 0, f(1), f(0), 1, f(300), f(1), f(20), 0, f(10), 0, 0, 0, 0, 0, 0, inf, inf, 0, 0, inf, inf, 0 };
}

// 0x22: the agent's removal.
inline std::vector<uint32_t> AgentTestRemoveWords (AgentId agent) {
    return { 0x22, agent };
}

// The world the tests' agents stand in.
inline void AgentTestSetWorld () {
    const float rect[4] = { 0, 0, 20000, 20000 };
    AgentSetWorldRect(rect);
}
