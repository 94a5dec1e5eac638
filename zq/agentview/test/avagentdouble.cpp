// The client world's getters over a table.
#include "zq/agentview/test/avagentdouble.h"

#include <map>

namespace avtest {

namespace {

// An agent counts as valid when its key is in this map, whatever its state holds.
std::map<AgentId, AgentState> s_agents;
int s_elapsedMs;

} // namespace

void AgentDoubleReset () {
    s_agents.clear();
    s_elapsedMs = 0;
}

int AgentDoubleElapsedMs () {
    return s_elapsedMs;
}

AgentState & AgentDouble (AgentId agent) {
    // Indexing inserts a default state for an unknown id, so AgentGetPoint, AgentGetDirection and
    // AgentGetVelocity, which come through here, also make that agent valid.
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

bool AgentGetDef (AgentId agent, unsigned * agentDef, void ** ownerData) {
    // Tested before the map is indexed, so a question about an unknown agent answers 0 and adds no
    // entry.
    const bool known = s_agents.count(agent) != 0;
    *agentDef = known ? s_agents[agent].def : 0;
    *ownerData = nullptr;
    return known;
}

bool AgentIsValid (AgentId agent) {
    return s_agents.count(agent) != 0;
}

int AgentAdvanceTime (int elapsedMs) {
    s_elapsedMs += elapsedMs;
    return -1;
}

void AgentUpdate (bool) {
    // References handed out by AgentDouble dangle after this; the elapsed time stays.
    s_agents.clear();
}
