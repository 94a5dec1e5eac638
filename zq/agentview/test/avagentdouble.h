// A double of the client world's getters for the agent view's tests: the
// real worlds reach a position, direction or velocity only through the
// server's messages and their clock, and these tests set them exactly.
#pragma once

#include "engine/agent/agent.h"

namespace avtest {

struct AgentState {
    AgentPoint point = { 0, 0, 0, 0 };
    float dirX = 1;
    float dirY = 0;
    float velX = 0;
    float velY = 0;
    unsigned def = 0; // the agent's definition, AgentGetDef's answer
};

void AgentDoubleReset ();
// An agent is valid once a test gave it a state, until AgentUpdate
// removes every agent.
AgentState & AgentDouble (AgentId agent);
// The milliseconds the worlds were advanced by since the reset.
int AgentDoubleElapsedMs ();

} // namespace avtest
