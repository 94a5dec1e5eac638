// Agent ids and agent points, shared by the agent worlds, the map's queries
// and the path finder.
#pragma once

#include <cstdint>
#include <limits>

// The index of an agent, the same in both worlds, in the agent view and in
// the game modules. 0 is never an agent.
using AgentId = uint32_t;

// A position in world units on a path-map plane (0 = the ground); reserved
// is written 0 (the path finder keeps the trapezoid that holds the point
// there).
struct AgentPoint {
    float x;
    float y;
    uint32_t plane;
    uint32_t reserved;
};
static_assert(sizeof(AgentPoint) == 16);

// No position: both coordinates +infinity.
constexpr AgentPoint AGENT_INVALID_POSITION = { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0, 0 };

// A point is valid when either coordinate differs from +infinity.
inline bool AgentPointIsValid (const AgentPoint & p) {
    return p.x != std::numeric_limits<float>::infinity() || p.y != std::numeric_limits<float>::infinity();
}

// Two points are the same position when x and y are equal; the plane is not
// compared.
inline bool AgentPointSamePosition (const AgentPoint & a, const AgentPoint & b) {
    return a.x == b.x && a.y == b.y;
}
