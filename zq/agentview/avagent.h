// The view records of the agent view: one per shown agent, owned by the
// manager (avmanager.h), which indexes them by agent id. AvAgent is the
// part every kind of record shares; the kinds (characters, gadgets, items)
// derive from it.
#pragma once

#include "engine/agent/agentpoint.h"

#include "base/rtl/list.h"

#include <cstdint>

namespace IAgentView {
class CTrigger;
}

// View types, also their bits in filter masks.
constexpr uint32_t AV_TYPE_CHAR = 219;
constexpr uint32_t AV_TYPE_GADGET = 512;
constexpr uint32_t AV_TYPE_ITEM = 1024;

class AvAgent {
public:
    AvAgent(AgentId agent, uint32_t type);
    AvAgent(const AvAgent &) = delete;
    AvAgent & operator= (const AvAgent &) = delete;
    virtual ~AvAgent();

    // Called before the manager destroys the record.
    virtual void Flush () {}
    // weight = 0; the mask's bits of the view type.
    virtual uint32_t FilterTest (uint32_t mask, float * weight);
    // A trigger owned by the record's agent fires.
    virtual void OnTrigger (IAgentView::CTrigger *) {}

    AgentId GetAgent () const { return m_agent; }
    uint32_t GetType () const { return m_type; }

    // Membership in the manager's character list or other list.
    TLink<AvAgent> m_managerLink;

private:
    AgentId m_agent;
    uint32_t m_type;
};
