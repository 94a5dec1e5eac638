// Triggers on the agent view's clock, and the pools of actions and effects.
#include "zq/agentview/avtrigger.h"

#include "zq/agentview/avmanager.h"
#include "zq/agentview/avutil.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"

#include <cmath>
#include <new>

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

namespace {

// Indexed by trigger kind, so the order of the rows matters: kind 3 has visual bit 0x40, fires on
// a flush and has word 22.
const TriggerKindInfo s_kinds[TRIGGER_TYPES] = {
    { 0, false, 22 },
    { 0, true, 19 },
    { 0, true, 22 },
    { 0x40, true, 22 },
    { 0x100, true, 22 },
    { 0x200, true, 1 },
    { 0, true, 21 },
    { 0, true, 22 },
    { 0, true, 22 },
    { 0, false, 22 },
    { 0x80, false, 22 },
    { 0, false, 22 },
    { 0, false, 22 },
    { 0, true, 22 },
    { 0, true, 1 },
    { 0, true, 1 },
    { 0, true, 22 },
    { 0, false, 18 },
    { 0, true, 22 },
    { 0, true, 22 },
    { 0, false, 22 },
    { 0, true, TRIGGER_WORD_NONE },
};

bool DueBefore (const TPriq<CTrigger> &, const CTrigger * a, const CTrigger * b) {
    return a->m_due < b->m_due;
}

// Kept in double so that adding up many short frames loses little; due times are rounded to float.
double s_clock;
TPriq<CTrigger> s_queue(DueBefore, 0);
TPool<CTrigger> s_triggerPool;
TPool<ActionChar> s_actionPool;
TPool<EffectChar> s_effectPool;
unsigned s_live;

// Returns the trigger unqueued. The queue orders by m_due, which is final here, so the creators
// set the owner or callback and then add it.
CTrigger * Make (uint32_t kind, float delay, uint32_t value, uintptr_t value2) {
    ASSERT(kind < TRIGGER_TYPES);
    CTrigger * t = new (s_triggerPool.PoolAlloc(sizeof(CTrigger), "IAgentView::CTrigger")) CTrigger;
    ++s_live;
    // A delay that is not a number (a length read from a model file) would
    // break the queue's order: it is due at once.
    if (std::isnan(delay)) {
        AvLog(2, "Trigger of kind %u: a delay that is not a number is due at once", kind);
        delay = 0;
    }
    t->m_due = (float)s_clock + delay;
    t->m_kind = kind;
    t->m_value = value;
    t->m_value2 = value2;
    return t;
}

void Destroy (CTrigger * t) {
    // The actions are the handler's; they are released, not freed.
    t->m_actions.ListUnlinkAll();
    t->~CTrigger();
    s_triggerPool.PoolFree(t);
    --s_live;
}

void TakeOut (CTrigger * t) {
    // A handler may have cancelled the trigger being fired, in which case it has left the queue
    // already.
    if (t->IsLinked())
        s_queue.PriqRemoveAt(t->m_index);
    t->m_listLink.LinkUnlink();
}

} // namespace

// Bound effects are chained through m_actionLink, which leaves an effect's m_link free for another
// list.
IAgentView::ActionChar::ActionChar()
    : m_code(0), m_agent(0), m_sequence(0), m_value(0), m_time(0), m_payload{}, m_barrier(nullptr), m_barrierContext(nullptr), m_parked(false), m_effects(LinkOffsetOf(&EffectChar::m_actionLink)) {}

IAgentView::CTrigger::CTrigger()
    : m_due(0), m_owner(0), m_fired(0), m_kind(0), m_callback(nullptr), m_value(0), m_value2(0), m_actions(LinkOffsetOf(&ActionChar::m_triggerLink)) {}

IAgentView::CTrigger::~CTrigger() = default;

const TriggerKindInfo & AvTriggerKind (uint32_t kind) {
    ASSERT(kind < TRIGGER_TYPES);
    return s_kinds[kind];
}

CTrigger * AvTriggerCreate (uint32_t kind, float delay, uint32_t value, uintptr_t value2, AgentId owner) {
    CTrigger * t = Make(kind, delay, value, value2);
    t->m_owner = owner;
    s_queue.PriqAdd(t);
    return t;
}

CTrigger * AvTriggerCreateCallback (uint32_t kind, float delay, uint32_t value, uintptr_t value2, IAgentView::FTriggerCallback callback) {
    CTrigger * t = Make(kind, delay, value, value2);
    t->m_callback = callback;
    s_queue.PriqAdd(t);
    return t;
}

// m_fired is set before the handler runs: if the handler cancels this trigger, AvTriggerCancel
// only unlinks it, and the Destroy below remains the one that frees it. When the owner is no
// longer found nothing is called, but the trigger still goes.
void AvTriggerFire (CTrigger * t) {
    ASSERT(!t->m_fired);
    t->m_fired = 1;
    if (t->m_owner) {
        if (AvAgent * record = ManagerFindAgent(t->m_owner))
            record->OnTrigger(t);
    } else if (t->m_callback) {
        t->m_callback(t);
    }
    TakeOut(t);
    Destroy(t);
}

void AvTriggerCancel (CTrigger * t) {
    TakeOut(t);
    if (!t->m_fired)
        Destroy(t);
}

void AvTriggerUpdate (float seconds) {
    s_clock += seconds;
    // Due times are single precision: compare at the precision they were
    // made in, so a delay of 0 is due at once.
    while (CTrigger * t = s_queue.PriqRoot()) {
        // The root is the earliest, so the first one not yet due ends the pass. It is read afresh
        // each round because a handler may add or cancel triggers.
        if (t->m_due > (float)s_clock)
            break;
        AvTriggerFire(t);
    }
}

// Queued triggers keep their absolute due times: one due at 12 when the clock reads 10 waits 12
// seconds after a reset, not 2.
void AvTriggerClockReset () {
    s_clock = 0;
}

double AvTriggerGetClock () {
    return s_clock;
}

unsigned AvTriggerPendingCount () {
    return s_queue.Count();
}

// The triggers go without firing. This must not be called from a handler, as AvTriggerFire still
// uses its trigger after the handler returns.
void AvTriggerClearAll () {
    while (CTrigger * t = s_queue.PriqRoot()) {
        TakeOut(t);
        Destroy(t);
    }
    ASSERT(!s_live);
    s_queue.PriqClear();
    s_triggerPool.PoolDestroy();
}

ActionChar * AvActionCharCreate () {
    return new (s_actionPool.PoolAlloc(sizeof(ActionChar), "IAgentView::ActionChar")) ActionChar;
}

void AvActionCharDestroy (ActionChar * action) {
    action->m_queueLink.LinkUnlink();
    action->m_sequenceLink.LinkUnlink();
    action->m_triggerLink.LinkUnlink();
    // The effects are unlinked, not destroyed; each still has to go through AvEffectCharDestroy.
    action->m_effects.ListUnlinkAll();
    action->~ActionChar();
    s_actionPool.PoolFree(action);
}

EffectChar * AvEffectCharCreate () {
    // The braces zero the code, agent and payload, as EffectChar has no constructor to do it.
    return new (s_effectPool.PoolAlloc(sizeof(EffectChar), "IAgentView::EffectChar")) EffectChar{};
}

void AvEffectCharDestroy (EffectChar * effect) {
    effect->~EffectChar();
    s_effectPool.PoolFree(effect);
}

// Calls no destructors itself, so actions and effects are to be destroyed one by one beforehand.
void AvActionPoolsClear () {
    s_actionPool.PoolDestroy();
    s_effectPool.PoolDestroy();
}
