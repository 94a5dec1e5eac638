// Triggers: small records that fire after a delay on the agent view's own
// clock, into the view record of their agent or into a callback. The same
// pools hold the character view's action and effect records.
//
// Game thread only.
#pragma once

#include "engine/agent/agentpoint.h"

#include "base/rtl/list.h"
#include "base/rtl/priq.h"

#include <cstdint>

constexpr unsigned TRIGGER_TYPES = 22;
constexpr uint32_t TRIGGER_TYPE_GHOST_DESTROY_FINAL = 11;
constexpr uint32_t TRIGGER_TYPE_GHOST_DESTROY_START = 12;
constexpr uint32_t TRIGGER_TYPE_SEQUENCE_CHANGE = 17;
// The third word of a kind that has none.
constexpr uint32_t TRIGGER_WORD_NONE = 0xffffffff;

namespace IAgentView {

class CTrigger;
struct EffectChar;

// An action of a character (its data is the character view's).
struct ActionChar {
    uint32_t m_code;
    AgentId m_agent;
    uint32_t m_sequence;
    uint32_t m_value;
    // Queued at this time of the agent view's clock, with the code's
    // payload words; a barrier's callback and its context.
    float m_time;
    uint32_t m_payload[6];
    void (*m_barrier)(void * context);
    void * m_barrierContext;
    // Parked on a trigger, out of the character's queue.
    bool m_parked;
    TLink<ActionChar> m_queueLink;
    TLink<ActionChar> m_sequenceLink;
    TLink<ActionChar> m_triggerLink;
    TList<EffectChar> m_effects;
    ActionChar();
};

// An effect of a character, bound to an action while it plays.
struct EffectChar {
    uint32_t m_code;
    AgentId m_agent;
    // The kind's payload words.
    uint32_t m_payload[6];
    TLink<EffectChar> m_actionLink;
    TLink<EffectChar> m_link;
};

using FTriggerCallback = void (*)(CTrigger * trigger);

class CTrigger : public TBasePriorityLink<CTrigger> {
public:
    float m_due;
    // In the owner's trigger list.
    TLink<CTrigger> m_listLink;
    AgentId m_owner; // 0 for a callback trigger
    uint32_t m_fired;
    uint32_t m_kind;
    FTriggerCallback m_callback;
    uint32_t m_value;
    uintptr_t m_value2;
    // Actions parked on the trigger, through ActionChar::m_triggerLink.
    TList<ActionChar> m_actions;

    CTrigger();
    ~CTrigger() override;
};

} // namespace IAgentView

// What the view records read of a kind (kind < TRIGGER_TYPES).
struct TriggerKindInfo {
    uint32_t visualBit; // set on the owner while one is pending
    bool firesOnFlush;
    uint32_t word;
};
const TriggerKindInfo & AvTriggerKind (uint32_t kind);

// Due at (f32) clock + delay; queued. The caller links it into the owner's
// trigger list (m_listLink).
IAgentView::CTrigger * AvTriggerCreate (uint32_t kind, float delay, uint32_t value, uintptr_t value2, AgentId owner);
IAgentView::CTrigger * AvTriggerCreateCallback (uint32_t kind, float delay, uint32_t value, uintptr_t value2, IAgentView::FTriggerCallback callback);
// Fires it now.
void AvTriggerFire (IAgentView::CTrigger * trigger);
// Takes it out of the queue and its owner's list; unless it is firing,
// destroys it (a handler may cancel the trigger that fires).
void AvTriggerCancel (IAgentView::CTrigger * trigger);
// Advances the clock and fires, earliest first, every trigger due by then,
// also those created meanwhile.
void AvTriggerUpdate (float seconds);
void AvTriggerClockReset ();
double AvTriggerGetClock ();
unsigned AvTriggerPendingCount ();
// Destroys every queued trigger and frees the pool and the queue.
void AvTriggerClearAll ();

IAgentView::ActionChar * AvActionCharCreate ();
// Unlinks the action from every list and empties its bound effects.
void AvActionCharDestroy (IAgentView::ActionChar * action);
IAgentView::EffectChar * AvEffectCharCreate ();
void AvEffectCharDestroy (IAgentView::EffectChar * effect);
void AvActionPoolsClear ();
