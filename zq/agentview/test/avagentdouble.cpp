// The client world's getters over a table.
#include "zq/agentview/test/avagentdouble.h"

#include <map>

namespace avtest {

namespace {

std::map<AgentId, AgentState> s_agents;

} // namespace

void AgentDoubleReset () {
    s_agents.clear();
}

AgentState & AgentDouble (AgentId agent) {
    return s_agents[agent];
}

} // namespace avtest

using namespace avtest;

AgentPoint AgentGetPoint (AgentId agent) {
    return AgentDouble(agent).point;
}

void AgentGetDirection (AgentId agent, float * x, float * y) {
    *x = AgentDouble(agent).dirX;
    *y = AgentDouble(agent).dirY;
}

void AgentGetVelocity (AgentId agent, float * x, float * y) {
    *x = AgentDouble(agent).velX;
    *y = AgentDouble(agent).velY;
}
