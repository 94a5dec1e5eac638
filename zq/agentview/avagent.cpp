// The part of a view record that every kind shares.
#include "zq/agentview/avagent.h"

AvAgent::AvAgent(AgentId agent, uint32_t type)
    : m_agent(agent), m_type(type) {}

AvAgent::~AvAgent() {
    m_managerLink.LinkUnlink();
}

uint32_t AvAgent::FilterTest(uint32_t mask, float * weight) {
    if (weight)
        *weight = 0;
    return mask & m_type;
}
