// The view of a gadget agent (a chest, a lever, a launcher): the model of
// its gadget type, its idle, opening and launching animations on the
// agent view's triggers, and whether it can be targeted.
//
// Created by GadgetViewCreate for an agent id without a record and
// destroyed by the manager (ManagerDestroyAgent). Game thread only.
#pragma once

#include "zq/agentview/avagent.h"
#include "zq/agentview/avtrigger.h"

#include "base/rtl/list.h"

#include <cstdint>

// Gadget flags of the shared record.
constexpr uint32_t GADGET_FLAG_ACTIVATED = 0x8000;
constexpr uint32_t GADGET_FLAG_DISABLED = 0x20000;
// The gadget type's flags that make it targetable.
constexpr uint32_t GADGET_TYPE_FLAGS_TARGETABLE = 0x6;
// Sequences.
constexpr uint32_t GADGET_SEQ_IDLE = 0x36f05e31;
constexpr uint32_t GADGET_SEQ_ACTIVATE = 0x35e6ae29;
constexpr uint32_t GADGET_SEQ_LAUNCH = 0x6ebf21c4;
// The model event that times the activation and the launch.
constexpr uint32_t GADGET_EVENT_EXECUTE = 1;
// Trigger kinds.
constexpr uint32_t GADGET_TRIGGER_ACTIVATE = 0;
constexpr uint32_t GADGET_TRIGGER_EFFECT = 14;
constexpr uint32_t GADGET_TRIGGER_LAUNCH = 15;
// Creation and sequence flags.
constexpr uint32_t GADGET_MODEL_FLAGS = 2;
constexpr uint32_t GADGET_RENDER_FLAGS = 3;
constexpr uint32_t GADGET_IDLE_PLAY_FLAGS = 7;
constexpr uint32_t GADGET_LAUNCH_PLAY_FLAGS = 4;
// Activation flags: 0x8 plays without blending in, 0x2 (activation) and
// 0x4 (deactivation) play without holding the last frame.
constexpr uint32_t GADGET_ACTIVATE_NO_BLEND = 0x8;
constexpr uint32_t GADGET_ACTIVATE_NO_HOLD = 0x2;
constexpr uint32_t GADGET_DEACTIVATE_NO_HOLD = 0x4;
// The model's blit textures a team colour or a guild's emblem goes on:
// the emblem's first, else the colour's.
constexpr uint32_t GADGET_BLIT_EMBLEM = 2;
constexpr uint32_t GADGET_BLIT_COLOR = 1;
// A launch leaves from this attachment point for its target's ground
// (from this height); at most GADGET_ACTIONS_MAX launches and effects
// wait on a gadget (a further one is refused, logged).
constexpr uint32_t GADGET_LAUNCH_POINT = 0x884e;
constexpr float GADGET_LAUNCH_GROUND_HEIGHT = 5;
constexpr unsigned GADGET_ACTIONS_MAX = 64;
constexpr uint32_t GADGET_ACTION_LAUNCH = 11;
constexpr uint32_t GADGET_ACTION_EFFECT = 12;
// The name tag's colour.
constexpr uint32_t GADGET_NAME_COLOR = 0xffffff00;

namespace IAgentView {

class AvGadget : public AvAgent {
public:
    AvGadget(AgentId agent, uint32_t typeIndex, uint32_t fileId, uint32_t typeFlags, uint32_t scale);
    ~AvGadget() override;

    uint32_t GetMarkerColor (bool selected, AvMarkerStyle * out) override;
    void GetNameInfo (AvTagInfo * name, AvTagInfo * title) override;
    void Flush () override;
    unsigned Animate (bool skip, float seconds, TArray<HGrModel> * models) override;
    uint32_t FilterTest (uint32_t mask, float * weight) override;
    void OnTrigger (CTrigger * trigger) override;

    void Activate (uint32_t flags);
    void Deactivate (uint32_t flags);
    void Launch ();
    // At the launch (or at once without one) a projectile of the
    // effect's model flies to the target at the speed (units per second);
    // its arrival is the effect trigger of the value.
    bool LaunchAt (const AgentPoint & target, uint32_t effect, float speed, uint32_t value);
    // The effect a waits for the effect trigger pending (or the next
    // frame).
    bool PlayEffect (uint32_t a, uint32_t b);
    unsigned PendingActions () const;
    void SetDisabled (bool on);
    // Tints the model's blit texture with the team colour of the id (0:
    // the texture as its file has it).
    void SetColor (unsigned colorId);
    // The team's guild emblem in the team's colour, or its colour alone;
    // a team without an owner is refused (false, logged).
    bool SetTeam (uint32_t teamToken);

    uint32_t GetGadget () const { return m_gadget; }
    uint32_t GetGadgetFlags () const { return m_gadgetFlags; }
    unsigned PendingTriggers () const;

private:
    CTrigger * PendingTrigger (uint32_t kind);
    bool AddAction (CTrigger * trigger, uint32_t code, const uint32_t payload[6]);
    void Fire (const ActionChar & action);

    TList<ActionChar> m_actions;
    uint32_t m_gadget;
    uint32_t m_gadgetFlags;
    TList<CTrigger> m_triggers;
};

} // namespace IAgentView

// A new gadget view of the gadget type for an agent without a record;
// null (logged) for an id past the agents' limit, one that holds a record
// or a type the gadget client does not describe.
IAgentView::AvGadget * GadgetViewCreate (AgentId agent, uint32_t typeIndex);
// The agent's gadget view, or null.
IAgentView::AvGadget * GadgetViewFind (AgentId agent);
