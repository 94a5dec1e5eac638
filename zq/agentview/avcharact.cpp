// The character's action queue: queueing, the global sequence order and
// its barriers, playing, parking on the hit triggers, pacing and flushing;
// attacks, casts, emotes and hit reactions; the effects bound to actions.
#include "zq/agentview/avcharact.h"

#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/aveffect.h"
#include "zq/agentview/avfootprint.h"
#include "zq/agentview/avitem.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avmusic.h"
#include "zq/agentview/avproj.h"
#include "zq/agentview/avselect.h"
#include "zq/agentview/avsound.h"
#include "zq/agentview/avutil.h"

#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/model/mdlapi.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/math.h"
#include "base/rtl/rand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using IAgentView::ActionChar;
using IAgentView::CCharData;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

namespace {

// The key of a sequence's execute and release events, and of its
// projectile's.
constexpr uint32_t SEQ_EVENT_EXECUTE = 1;
constexpr uint32_t SEQ_EVENT_RELEASE = 19;
// The events of a sequence at which the left and the right foot step.
constexpr uint32_t SEQ_EVENT_STEP_LEFT = 2;
constexpr uint32_t SEQ_EVENT_STEP_RIGHT = 6;
// The model's play flags: no cross-fade, once.
constexpr uint32_t CHAR_PLAY_NO_FADE = 0x2;
constexpr uint32_t CHAR_PLAY_ONCE = 0x4;
// The dead pose, and classes whose idles turn restless now and then.
constexpr unsigned CHAR_ANIM_DEAD_POSE = 61;
constexpr uint32_t CHAR_CLASS_FLAG_RESTLESS = 0x8000;
constexpr uint32_t SEQ_EVENT_PROJECTILE = 21;

// Holds the actions of all characters and the barriers in the order they were queued. An action is
// linked here through m_sequenceLink as well as in its owner's list, while a barrier is linked
// here alone. The loops that destroy the head until the list is empty rely on destruction taking
// the node off the list.
TList<ActionChar> s_sequence(LinkOffsetOf(&ActionChar::m_sequenceLink));
// The number of barriers linked in s_sequence. It rises when CharActionBarrier links one and falls
// in RunBarriers before the callback runs, so a callback that adds a barrier is measured against
// the true count.
unsigned s_barriers;
// Set while RunBarriers is calling back. A callback may finish an action or flush a character,
// which comes back into RunBarriers; the nested call then returns at once and the outer loop
// carries on with the new head.
bool s_runningBarriers;
// The action context: effects bind to the newest action of this code in
// the owner's queue.
AgentId s_contextOwner;
// Read only while s_contextOwner is not 0. A code of 0 does not mean that there is no context,
// since SetsContext accepts 0; the owner is what tells. An action of the world character, whose
// agent is 0, therefore leaves the effects after it unbound.
uint32_t s_contextCode;

// Bit 0x1 waits for the hit (0x4 at the pre-hit), 0x2 for the impact.
uint32_t ActionFlags (uint32_t code) {
    switch (code) {
        case CHAR_ACTION_AWAIT_HIT:
        case CHAR_ACTION_SKILL_AWAIT_HIT:
            return 5;
        case CHAR_ACTION_AWAIT_IMPACT:
        case CHAR_ACTION_SKILL_AWAIT_IMPACT:
            return 2;
        case 11:
        case CHAR_ACTION_SKILL_AWAIT_HIT_QUIET:
            return 1;
        default:
            return 0;
    }
}

// After one of these codes, the effects queued next bind to that action. Queueing an action with
// any other code clears the context, so later effects stay free until a code from this set comes
// again.
bool SetsContext (uint32_t code) {
    return code == 0 || code == 1 || code == 11 || code == 12 || code == 17 || code == 18 || code == 22;
}

// The gate of QueueAction. A code added here also needs a case in PlayAction, or it is queued,
// logged as not played and finished with no result. Barriers are not in the set: they enter
// through CharActionBarrier.
bool Plays (uint32_t code) {
    switch (code) {
        case CHAR_ACTION_AWAIT_HIT:
        case CHAR_ACTION_AWAIT_IMPACT:
        case CHAR_ACTION_STOP_ATTACK:
        case CHAR_ACTION_ATTACK:
        case CHAR_ACTION_EMOTE:
        case CHAR_ACTION_CELEBRATE:
        case CHAR_ACTION_SKILL_ATTACK:
        case CHAR_ACTION_EFFECT_SEQUENCE:
        case CHAR_ACTION_EFFECT_SEQUENCE_2:
        case CHAR_ACTION_EQUIP:
        case CHAR_ACTION_UNEQUIP:
        case CHAR_ACTION_LAUNCH:
        case CHAR_ACTION_GROUP:
        case CHAR_ACTION_SET_GEOMETRY:
        case CHAR_ACTION_PICK_UP:
        case CHAR_ACTION_SKILL_AWAIT_HIT:
        case CHAR_ACTION_SKILL_AWAIT_IMPACT:
        case CHAR_ACTION_SKILL_CANCEL:
        case CHAR_ACTION_SKILL_AWAIT_HIT_QUIET:
        case CHAR_ACTION_SKILL_INTERRUPT:
        case CHAR_ACTION_CAST_TIME:
        case CHAR_ACTION_CAST:
            return true;
        default:
            return false;
    }
}

float Now () {
    return (float)AvTriggerGetClock();
}

// Runs the barriers at the front of the sequence and stops at the first ordinary action. A barrier
// thus waits until everything queued before it has left the global order, whichever character it
// belonged to. This must be called after anything that can take the head off.
void RunBarriers () {
    if (s_runningBarriers)
        return;
    s_runningBarriers = true;
    while (ActionChar * head = s_sequence.Head()) {
        if (head->m_code != CHAR_ACTION_BARRIER)
            break;
        // The callback and its context are copied out because the node is destroyed before the
        // call. With the list and the count settled first, the callback is free to queue actions
        // or further barriers.
        void (*callback)(void *) = head->m_barrier;
        void * context = head->m_barrierContext;
        AvActionCharDestroy(head);
        --s_barriers;
        callback(context);
    }
    s_runningBarriers = false;
}

void WorldTrigger (CTrigger * trigger) {
    if (CCharData * world = CharWorld())
        world->OnTrigger(trigger);
}

// Tells whether a blow shown together with this effect should play no reaction. A knock-down
// counts just as a death does; the two status effects count only when the first payload word
// carries the dead bit.
bool IsDeathEffect (const EffectChar & effect) {
    if (effect.m_code == CHAR_EFFECT_KNOCK_DOWN)
        return true;
    return (effect.m_code == CHAR_EFFECT_STATUS_SET || effect.m_code == CHAR_EFFECT_STATUS_CHANGE) && (effect.m_payload[0] & CHAR_STATUS_DEAD);
}

} // namespace

uint32_t CharEffectSequenceModel (uint32_t code, uint32_t value) {
    static const uint32_t s_first[5] = { 143808, 143811, 151825, 157995, 345363 };
    static const uint32_t s_second[12] = { 344776, 344787, 344798, 344801, 344804, 344807, 344810, 344813, 344816, 344819, 344822, 344825 };
    if (code == CHAR_ACTION_EFFECT_SEQUENCE) {
        // The signed 64-bit type lets values under 3 go negative instead of wrapping, and the
        // division rounds toward zero. Values 0 to 5 take entry 0, 6 to 8 entry 1, 9 to 11 entry
        // 2, 12 to 14 entry 3, and 15 upward the last, entry 4.
        const int64_t entry = ((int64_t)value - 3) / 3;
        return s_first[entry < 1 ? 0 : entry > 3 ? 4
                                                 : entry];
    }
    // The value counts from 1 here: 1 takes the first model, 12 and anything above it the last. A
    // value of 0 falls through to the 0 below, which PlayAction takes as no effect model.
    if (code == CHAR_ACTION_EFFECT_SEQUENCE_2 && value)
        return s_second[std::min(value, 12u) - 1];
    return 0;
}

uint32_t CharCelebrationSequence (unsigned profession, unsigned sex) {
    // By profession 1..10; another profession has the first form's
    // sequence of profession 1.
    static const uint32_t s_sex1[10] = { 0x3730e013, 0x3730e013, 0x4ef90442, 0x352ab742, 0x4fa342d5, 0x51a96bb6, 0x3730e015, 0x3730e015, 0xd18c4b39, 0xd559e6f2 };
    static const uint32_t s_sex0[10] = { 0x3730e023, 0x3730e013, 0x51a96ba6, 0x3730e013, 0x352ab742, 0x3730e013, 0x352ab742, 0x3730e015, 0xd18c4b3a, 0xd559e6f2 };
    if (profession < 1 || profession > 10)
        return 0x3730e023;
    return (sex == 1 ? s_sex1 : s_sex0)[profession - 1];
}

uint32_t CharCelebrationModel (uint32_t level) {
    if (!level)
        return 0;
    return level == 1 ? 352171 : 352174;
}

// Calls back once every action queued so far has left the global order. With an empty sequence the
// callback runs before this function returns, so the caller must be ready for that. A barrier
// still waiting at the end of CharActionsShutdown is destroyed without its call, so the callback
// cannot be relied on to release the context.
void CharActionBarrier (FCharBarrier callback, void * context) {
    if (!callback) {
        AvLog(2, "A barrier without a callback refused");
        return;
    }
    if (!s_sequence.Head()) {
        callback(context);
        return;
    }
    // At the limit the callback runs ahead of its turn rather than being lost, so the order it
    // asked for is not kept in that case.
    if (s_barriers >= CHAR_BARRIERS_MAX) {
        AvLog(2, "%u barriers wait, this one runs now", CHAR_BARRIERS_MAX);
        callback(context);
        return;
    }
    // The barrier goes into s_sequence only and into no character's queue, so DropActions does not
    // reach it. RunBarriers or the last loop of CharActionsShutdown destroys it.
    ActionChar * barrier = AvActionCharCreate();
    barrier->m_code = CHAR_ACTION_BARRIER;
    barrier->m_time = Now();
    barrier->m_barrier = callback;
    barrier->m_barrierContext = context;
    s_sequence.ListLinkTail(barrier);
    ++s_barriers;
}

// Barriers count too, and so do parked actions, which keep their place in the sequence until they
// finish. Group actions are the exception: they are unlinked from it when they park.
unsigned CharActionSequenceCount () {
    unsigned count = 0;
    for (const ActionChar * a = s_sequence.Head(); a; a = s_sequence.ListNext(a))
        ++count;
    return count;
}

// The oldest entry's age decides for the whole sequence. One stuck head holds back the barriers of
// all characters, so when it is older than CHAR_SEQUENCE_STALL the world and every view found are
// flushed, not just its owner. Nothing is judged while the clock is still within
// CHAR_SEQUENCE_STARTUP.
void CharActionsCheckCongestion () {
    const ActionChar * head = s_sequence.Head();
    const float now = Now();
    if (!head || now <= CHAR_SEQUENCE_STARTUP || now - head->m_time <= CHAR_SEQUENCE_STALL)
        return;
    AvLog(2, "Sequence queue congestion");
    if (CCharData * world = CharWorld())
        world->Flush();
    const unsigned count = ManagerGetCount();
    for (unsigned id = 0; id < count; ++id)
        if (CCharData * view = CharViewFind(id))
            view->Flush();
    // Finishing an action already runs the barriers behind it, but if the flushes finished none, a
    // barrier at the head would still be waiting without this call.
    RunBarriers();
}

// Dropping goes through FinishAction, which runs the barriers that reach the head on the way, so
// callbacks can still come during shutdown. Only those left after the drops are destroyed
// uncalled. The context is cleared last so that no later effect looks for an owner from before.
void CharActionsShutdown () {
    if (CCharData * world = CharWorld())
        world->DropActions();
    const unsigned count = ManagerGetCount();
    for (unsigned id = 0; id < count; ++id)
        if (CCharData * view = CharViewFind(id))
            view->DropActions();
    if (s_barriers)
        AvLog(2, "%u barriers dropped at shutdown", s_barriers);
    while (ActionChar * a = s_sequence.Head())
        AvActionCharDestroy(a);
    s_barriers = 0;
    s_contextOwner = 0;
    s_contextCode = 0;
}

// Queueing.

void CCharData::QueueAction(uint32_t code, const uint32_t payload[6]) {
    // A refused code changes nothing: no node is made, and the effect context of the action before
    // it stays in force.
    if (!Plays(code)) {
        AvLog(2, "Agent %u: action code %u refused", GetAgent(), code);
        return;
    }
    if (m_actionCount >= CHAR_ACTIONS_MAX) {
        // Full: the pending moments happen now and the oldest plays, so
        // the order stays and nothing is dropped.
        AvLog(2, "Agent %u: %u actions queued, the oldest plays now", GetAgent(), CHAR_ACTIONS_MAX);
        FireTriggers(false);
        // Each path through PlayAction either finishes the action or parks it, and both lower
        // m_actionCount by one, so there is room for the new action afterwards. PlayAction is
        // called directly and does not look at the waiting bit. The bit is cleared first and comes
        // back only if the oldest action parks on a hit trigger itself.
        if (m_actionCount >= CHAR_ACTIONS_MAX) {
            m_visual &= ~CHAR_VISUAL_WAITING;
            PlayAction(m_actions.Head());
        }
    }
    ActionChar * action = AvActionCharCreate();
    action->m_code = code;
    action->m_agent = GetAgent();
    action->m_time = Now();
    std::copy(payload, payload + 6, action->m_payload);
    // The pending mark belongs to the next attack queued and is used up by it. It overwrites
    // whatever the caller passed in payload word 3, which Attack and SkillAttack read later to
    // choose the animation and the timing.
    if (code == CHAR_ACTION_ATTACK || code == CHAR_ACTION_SKILL_ATTACK) {
        action->m_payload[3] = m_pendingAttack ? 1 : 0;
        m_pendingAttack = false;
    }
    // The two links serve different orders: the owner's list decides what this character plays
    // next, the global one decides when barriers may run. m_actionCount covers only the owner's
    // unparked actions.
    m_actions.ListLinkTail(action);
    s_sequence.ListLinkTail(action);
    ++m_actionCount;
    if (SetsContext(code)) {
        s_contextOwner = GetAgent();
        s_contextCode = code;
    } else {
        s_contextOwner = 0;
        s_contextCode = 0;
    }
}

void CCharData::QueueEffect(uint32_t code, const uint32_t payload[6]) {
    // Makes room by showing the oldest effect early, even if the action it is bound to has not hit
    // yet. No action is passed with it, so it is shown without the one that caused it.
    if (m_effectCount >= CHAR_EFFECTS_MAX) {
        AvLog(2, "Agent %u: %u effects queued, the oldest applied now", GetAgent(), CHAR_EFFECTS_MAX);
        EffectChar * oldest = m_effects.Head();
        ApplyEffect(*oldest);
        AvEffectCharDestroy(oldest);
        --m_effectCount;
    }
    EffectChar * effect = AvEffectCharCreate();
    effect->m_code = code;
    effect->m_agent = GetAgent();
    std::copy(payload, payload + 6, effect->m_payload);
    m_effects.ListLinkTail(effect);
    ++m_effectCount;
    // Bound to the newest action of the context's code, queued or parked.
    CCharData * owner = s_contextOwner ? CharViewFind(s_contextOwner) : nullptr;
    if (!owner)
        return;
    // Each list is searched from its tail to find the newest match. The queue comes before the
    // sideline because actions are parked from the head, so anything still queued is newer than
    // anything parked. The effect sits in this character's m_effects and in the acting character's
    // action at once, through two separate links. With no match it stays free.
    for (TList<ActionChar> * list : { &owner->m_actions, &owner->m_sideline }) {
        for (ActionChar * a = list->ListTail(); a; a = list->ListPrev(a)) {
            if (a->m_code == s_contextCode) {
                a->m_effects.ListLinkTail(effect);
                return;
            }
        }
    }
}

void CCharData::QueueDamage(AgentId source, float amount, float change, uint32_t skill, uint32_t flags) {
    // Damage is passed as zero or a negative fraction. The negated test also catches a NaN, which
    // fails every comparison, and turns it into 0 along with positive amounts.
    if (!(amount <= 0)) {
        AvLog(2, "Agent %u: damage %g counts as 0", GetAgent(), (double)amount);
        amount = 0;
    }
    // ShowDamage reads the words back in this order, with the two floats carried as raw bits. Word
    // 4 is also changed on the way: PreHit and ApplyBound add flags to it before the damage is
    // shown.
    const uint32_t payload[6] = { source, MathFloatBits(amount), MathFloatBits(change), skill, flags, 0 };
    QueueEffect(CHAR_EFFECT_DAMAGE, payload);
}

void CCharData::QueueEffectAt(uint32_t effect, float x, float y, uint32_t plane, uint32_t seconds, uint32_t teamColor) {
    // Word 4 packs two values: the seconds in the low 16 bits and the low byte of the team colour
    // in bits 16 to 23. For example, 30 seconds and colour 5 give 0x5001e. The seconds must stay
    // below 65536 or they run into the colour.
    const uint32_t payload[6] = { effect, MathFloatBits(x), MathFloatBits(y), plane, seconds | (teamColor & 0xff) << 16, 0 };
    QueueEffect(CHAR_EFFECT_AT, payload);
}

unsigned CCharData::GetParkedCount() const {
    unsigned count = 0;
    for (const ActionChar * a = m_sideline.Head(); a; a = m_sideline.ListNext(a))
        ++count;
    return count;
}

unsigned CCharData::GetTriggerCount(uint32_t kind) const {
    unsigned count = 0;
    for (const CTrigger * t = m_triggers.Head(); t; t = m_triggers.ListNext(t))
        count += t->m_kind == kind;
    return count;
}

// Triggers.

CTrigger * CCharData::StartTrigger(uint32_t kind, float delay, uint32_t value, uintptr_t value2) {
    // The world character is in no manager list: its triggers reach it
    // through a callback.
    CTrigger * t = GetAgent() ? AvTriggerCreate(kind, std::max(delay, 0.0f), value, value2, GetAgent()) : AvTriggerCreateCallback(kind, std::max(delay, 0.0f), value, value2, WorldTrigger);
    // The kind's bit in m_visual is on while a trigger of that kind is in this list, which lets
    // other methods test the bit instead of walking the list. TriggerLeaves keeps the other half
    // of that rule. A negative delay has been raised to 0, so callers may subtract lead times
    // freely.
    m_triggers.ListLinkTail(t);
    m_visual |= AvTriggerKind(kind).visualBit;
    return t;
}

CTrigger * CCharData::FindTrigger(uint32_t kind) const {
    for (CTrigger * t = m_triggers.Head(); t; t = m_triggers.ListNext(t))
        if (t->m_kind == kind && !t->m_fired)
            return t;
    return nullptr;
}

// Returns the pending moment of this kind, or starts one that is due at once. An action that comes
// to wait after its moment has passed or been cancelled is therefore still finished, instead of
// waiting for a trigger that will not come.
CTrigger * CCharData::HitTrigger(uint32_t kind) {
    CTrigger * t = FindTrigger(kind);
    return t ? t : StartTrigger(kind, 0, 0, 0);
}

// Must be called while the trigger is on its way out, before or after it has left the list, hence
// the test against the trigger itself. The bit goes only when no other trigger of the same kind
// remains. For example, of two swing sounds the first to leave keeps the bit and the second clears
// it.
void CCharData::TriggerLeaves(const CTrigger * trigger) {
    const uint32_t bit = AvTriggerKind(trigger->m_kind).visualBit;
    if (!bit)
        return;
    for (const CTrigger * t = m_triggers.Head(); t; t = m_triggers.ListNext(t))
        if (t != trigger && t->m_kind == trigger->m_kind)
            return;
    m_visual &= ~bit;
}

// Passes over triggers that hold parked actions, because those actions depend on the trigger to
// finish them, and over triggers that have fired. With all false, only the first one that
// qualifies goes. The next node is read before the cancel, which takes the current one away.
void CCharData::CancelTriggers(uint32_t kind, bool all) {
    CTrigger * t = m_triggers.Head();
    while (t) {
        CTrigger * next = m_triggers.ListNext(t);
        if (t->m_kind == kind && !t->m_actions.Head() && !t->m_fired) {
            TriggerLeaves(t);
            AvTriggerCancel(t);
            if (!all)
                return;
        }
        t = next;
    }
}

void CCharData::CancelSwing() {
    // One pending moment of each kind of the swing.
    if (m_visual & CHAR_VISUAL_SWING)
        CancelTriggers(CHAR_TRIGGER_SWING, false);
    // A hit or impact that already has actions parked on it survives this, by the rule in
    // CancelTriggers, so the effects bound to those actions are still shown.
    for (uint32_t kind : { CHAR_TRIGGER_RELEASE, CHAR_TRIGGER_SWING_SOUND, CHAR_TRIGGER_PRE_HIT, CHAR_TRIGGER_HIT, CHAR_TRIGGER_IMPACT })
        CancelTriggers(kind, false);
}

void CCharData::FireTriggers(bool flush) {
    // Those pending now, in list order; triggers they start wait.
    unsigned count = 0;
    for (const CTrigger * t = m_triggers.Head(); t; t = m_triggers.ListNext(t))
        ++count;
    while (count--) {
        // The head is read anew on each turn because firing one trigger can cancel others or start
        // new ones; no pointer is kept across a fire. The count taken beforehand limits the work
        // to as many turns as there were triggers at the start.
        CTrigger * t = m_triggers.Head();
        if (!t)
            break;
        if (t->m_fired) {
            m_triggers.ListUnlinkNode(t);
            continue;
        }
        // In a flush, only kinds marked firesOnFlush still happen and the rest are cancelled.
        // Without flush every kind is fired ahead of its time.
        if (!flush || AvTriggerKind(t->m_kind).firesOnFlush) {
            AvTriggerFire(t);
        } else {
            TriggerLeaves(t);
            AvTriggerCancel(t);
        }
    }
}

void CCharData::OnActionTrigger(CTrigger * trigger) {
    // The bit is settled before the handler runs because a handler may start a trigger of the same
    // kind again, as the end of one animation does when it plays the next.
    TriggerLeaves(trigger);
    switch (trigger->m_kind) {
        case CHAR_TRIGGER_ALERT:
            LeaveAlert(true);
            break;
        case CHAR_TRIGGER_SWING:
        case CHAR_TRIGGER_CAST:
            PlayAnimation(trigger->m_value, (uint32_t)trigger->m_value2, -1, 0);
            break;
        case CHAR_TRIGGER_HIT:
            // With the waiting bit gone, ProcessActions can play what is queued behind the parked
            // actions. The parked actions themselves finish here, with the effects bound to them.
            m_visual &= ~CHAR_VISUAL_WAITING;
            FinishBound(trigger, false);
            break;
        case CHAR_TRIGGER_IMPACT:
            // PreHit stores the victim in m_value2 when the blow was seen. The reaction asked for
            // here carries the no-reaction flag, so it gives the sound and the hit model at the
            // moment of impact but no second flinch.
            if (trigger->m_value2)
                if (CCharData * victim = CharViewFind((AgentId)trigger->m_value2))
                    victim->HitReaction(GetAgent(), CHAR_DAMAGE_NO_REACTION, 0);
            m_visual &= ~CHAR_VISUAL_WAITING;
            FinishBound(trigger, true);
            break;
        case CHAR_TRIGGER_PRE_HIT:
            PreHit(trigger);
            break;
        case CHAR_TRIGGER_GROUP:
            FinishBound(trigger, false);
            break;
        case CHAR_TRIGGER_HURT_END:
            HurtFlash(false);
            break;
        case CHAR_TRIGGER_PICKUP_DONE:
            ItemPickupDone(GetAgent(), true);
            break;
        case CHAR_TRIGGER_RISE:
            Rise(MathBitsFloat(trigger->m_value));
            break;
        case CHAR_TRIGGER_RELEASE:
            AttachLink(CHAR_LINK_RELEASE, 0, CHAR_LINK_RELEASE_FILE, 1, 0);
            break;
        case CHAR_TRIGGER_LINK_FADED:
            LinkFaded((uint8_t)trigger->m_value, (uint32_t)trigger->m_value2);
            break;
        case CHAR_TRIGGER_ANIM_DONE:
            // An end that belongs to an animation no longer current is ignored, so it cannot cut
            // short the one that replaced it.
            if (trigger->m_value == m_animation)
                AnimationFinished(trigger->m_value);
            break;
        default:
            break;
    }
}

// Playing.

void CCharData::FinishAction(ActionChar * action) {
    // Parking has already taken the action out of the count, so only an unparked one is counted
    // off here. The barriers run afterwards because the action may have been the head of the
    // sequence with a barrier right behind it. The action pointer is dead once this returns.
    if (!action->m_parked)
        --m_actionCount;
    AvActionCharDestroy(action);
    RunBarriers();
}

void CCharData::ParkAction(ActionChar * action, CTrigger * trigger) {
    trigger->m_actions.ListLinkTail(action);
    EnterAlert();
    // The mark keeps the count right: an action leaves m_actionCount once, at its first parking,
    // and FinishAction then leaves the count alone.
    if (!action->m_parked) {
        action->m_parked = true;
        --m_actionCount;
    }
    // Linking to the sideline takes the action off m_actions, which is what lets ProcessActions go
    // on to the next head. It keeps its link in s_sequence, so barriers queued behind it go on
    // waiting until its hit finishes it.
    m_sideline.ListLinkTail(action);
    m_visual |= CHAR_VISUAL_WAITING;
}

// Lets an action that only waits for a hit join the wait in progress. False means that the action
// needs the character's turn, so the caller must stop there and leave it at the head.
bool CCharData::ParkWaiting(ActionChar * action) {
    const uint32_t flags = ActionFlags(action->m_code);
    if (flags & 0x1)
        ParkAction(action, HitTrigger((flags & 0x4) ? CHAR_TRIGGER_PRE_HIT : CHAR_TRIGGER_HIT));
    else if (flags & 0x2)
        ParkAction(action, HitTrigger(CHAR_TRIGGER_IMPACT));
    else
        return false;
    return true;
}

void CCharData::ProcessActions() {
    for (unsigned n = 0; n < CHAR_ACTIONS_PER_PASS; ++n) {
        ActionChar * head = m_actions.Head();
        if (!head)
            return;
        // While a hit is awaited only further waiting actions may leave the queue. Take an attack,
        // an await-hit and a second attack: the first plays and finishes, the await-hit parks and
        // sets the bit, and the second attack stays at the head until the hit trigger clears the
        // bit.
        if (m_visual & CHAR_VISUAL_WAITING) {
            if (!ParkWaiting(head))
                return;
            continue;
        }
        PlayAction(head);
    }
    if (m_actions.Head())
        AvLog(2, "Agent %u: %u actions played in one pass, the rest wait", GetAgent(), CHAR_ACTIONS_PER_PASS);
}

// Takes the head of the queue and must either finish it or park it on every path. A path that did
// neither would leave the same head in place, and ProcessActions would play it again until its
// pass limit.
void CCharData::PlayAction(ActionChar * action) {
    switch (action->m_code) {
        case CHAR_ACTION_AWAIT_HIT:
        case CHAR_ACTION_SKILL_AWAIT_HIT:
            ParkAction(action, HitTrigger(CHAR_TRIGGER_PRE_HIT));
            return;
        case CHAR_ACTION_SKILL_AWAIT_HIT_QUIET:
        case CHAR_ACTION_LAUNCH:
            ParkAction(action, HitTrigger(CHAR_TRIGGER_HIT));
            return;
        case CHAR_ACTION_GROUP: {
            // Waits, outside the global order, for the arrival that
            // carries its key (or for the next frame).
            CTrigger * group = nullptr;
            for (CTrigger * t = m_triggers.Head(); t && !group; t = m_triggers.ListNext(t))
                if (t->m_kind == CHAR_TRIGGER_GROUP && !t->m_fired && t->m_value == action->m_payload[0])
                    group = t;
            if (!group)
                group = StartTrigger(CHAR_TRIGGER_GROUP, 0, action->m_payload[0], 0);
            // Unlike ParkAction, this does not set the waiting bit, so the queue behind the group
            // plays on while the projectile is in the air. Launch starts the trigger with the same
            // key that is looked for above.
            group->m_actions.ListLinkTail(action);
            action->m_parked = true;
            --m_actionCount;
            m_sideline.ListLinkTail(action);
            // Leaving the global order keeps barriers from waiting for the whole flight. Since the
            // action may have been the head, the barriers behind it have to be run right here.
            action->m_sequenceLink.LinkUnlink();
            RunBarriers();
            return;
        }
        case CHAR_ACTION_AWAIT_IMPACT:
        case CHAR_ACTION_SKILL_AWAIT_IMPACT:
            ParkAction(action, HitTrigger(CHAR_TRIGGER_IMPACT));
            return;
        case CHAR_ACTION_STOP_ATTACK:
            RemoveLinks(CHAR_LINK_RELEASE, 0);
            m_castTime = -1;
            CancelSwing();
            // Only a lead-in or one of the attack animations is broken off. Anything else that is
            // playing, such as a movement or an emote, goes on undisturbed.
            if (m_animation == CHAR_ANIM_LEAD_IN || (m_animation >= CHAR_ANIM_ATTACK && m_animation <= CHAR_ANIM_ATTACK_ALT))
                PlayAnimation(CharAnimIdle(m_status, TestCharFlags(CHAR_FLAG_ALERT), false), 0, -1, 0);
            FinishAction(action);
            m_skill = 0;
            m_streakClass = 0;
            return;
        case CHAR_ACTION_ATTACK:
            Attack(action);
            return;
        case CHAR_ACTION_EMOTE:
            Emote(action);
            return;
        case CHAR_ACTION_CELEBRATE:
            Celebrate(action);
            return;
        case CHAR_ACTION_SKILL_ATTACK:
            SkillAttack(action);
            return;
        case CHAR_ACTION_SKILL_CANCEL:
        case CHAR_ACTION_SKILL_INTERRUPT:
            StopSkill(action);
            return;
        case CHAR_ACTION_EQUIP:
        case CHAR_ACTION_UNEQUIP: {
            // A hand (0 main, 1 off) takes the item in its turn, so the
            // attacks queued before swing with what they held.
            const CharHand hand = action->m_code == CHAR_ACTION_EQUIP ? CharHandOfItem((uint16_t)action->m_payload[1]) : CHAR_HAND_EMPTY;
            EquipHand(action->m_payload[0], hand);
            FinishAction(action);
            return;
        }
        case CHAR_ACTION_PICK_UP: {
            // The item being picked up goes at the sequence's execute
            // time (at once without one).
            const unsigned playing = m_animation < CHAR_ANIMATIONS && Now() < m_animEnd ? CharAnimGetRow(m_animation).priority : 0;
            float execute = 0;
            // An animation of priority 0x50 or more that has not ended keeps playing, and execute
            // then stays 0. The done trigger below starts in either case, so the item is still
            // reported as picked up when the pick-up cannot be shown.
            if (playing < 0x50) {
                uint32_t sequence;
                int index;
                float length;
                ResolveAnimation(CHAR_ANIM_PICK_UP, &sequence, &index, &length, &execute);
                PlayAnimation(CHAR_ANIM_PICK_UP, sequence, index, length);
            }
            StartTrigger(CHAR_TRIGGER_PICKUP_DONE, execute, action->m_payload[0], 0);
            FinishAction(action);
            return;
        }
        case CHAR_ACTION_EFFECT_SEQUENCE:
        case CHAR_ACTION_EFFECT_SEQUENCE_2: {
            // The sequence in the emote's animation when the model has it,
            // then the value's effect model on the character.
            const int index = m_model ? SeqPick(m_model, action->m_payload[0], 0) : -1;
            if (index >= 0)
                PlayAnimation(CHAR_ANIM_EMOTE, action->m_payload[0], index, 0);
            // Does not depend on the sequence: a model without it still gets the effect. A result
            // of 0 means that the value has no effect model.
            if (const uint32_t file = CharEffectSequenceModel(action->m_code, action->m_payload[1])) {
                AvEffectModel effect = {};
                effect.owner = GetAgent();
                effect.fileId = file;
                effect.mode = AV_EFFECT_FOLLOW;
                AvEffectSubmit(effect);
            }
            FinishAction(action);
            return;
        }
        case CHAR_ACTION_SET_GEOMETRY:
            if (m_monsterComposite)
                CompositeSetAgentGeometry(m_monsterComposite, GetAgent());
            FinishAction(action);
            return;
        case CHAR_ACTION_CAST_TIME:
            // Holds for the next cast only: Cast uses it in place of the skill's activation time
            // and puts it back to -1, which stands for no override. Stopping an attack or a skill
            // also clears it.
            m_castTime = MathBitsFloat(action->m_payload[0]);
            FinishAction(action);
            return;
        case CHAR_ACTION_CAST:
            Cast(action);
            return;
        default:
            AvLog(2, "Agent %u: action code %u not played", GetAgent(), action->m_code);
            FinishAction(action);
            return;
    }
}

// Finds the sequence for an animation with the weapon now held, and gives its index, its length
// and the time of its execute event. The outputs get their empty values before anything can fail,
// so callers that ignore the result find sequence 0, index -1 and times of 0. The execute time is
// also 0 when the sequence has no such event.
bool CCharData::ResolveAnimation(unsigned animation, uint32_t * sequence, int * index, float * length, float * execute) {
    *sequence = 0;
    *index = -1;
    *length = 0;
    *execute = 0;
    if (!m_model)
        return false;
    if (!m_animData)
        m_animData = CharAnimGet(m_model, false);
    unsigned row;
    if (!m_animData || !CharAnimResolve(m_animData, m_weapon.kind, animation, sequence, &row)) {
        *sequence = 0;
        return false;
    }
    *index = (int)row;
    *length = SeqGetDuration(m_model, *index);
    const float e = SeqGetEventTime(m_model, *index, SEQ_EVENT_EXECUTE);
    *execute = std::isfinite(e) ? e : 0;
    return true;
}

// A sequence of 0 asks for the animation's own one. A duration of 0 keeps the sequence's own speed
// and makes m_animEnd the present moment, so checks of the form Now() < m_animEnd treat the
// animation as giving way to others. An infinite duration also keeps the speed but is never over
// by that check.
void CCharData::PlayAnimation(unsigned animation, uint32_t sequence, int index, float duration) {
    if (animation >= CHAR_ANIMATIONS) {
        AvLog(2, "Agent %u: animation %u refused", GetAgent(), animation);
        return;
    }
    if (!sequence) {
        float length, execute;
        ResolveAnimation(animation, &sequence, &index, &length, &execute);
    }
    // The visual state: the old row's bits go, the new row's come.
    const CharAnimRow & row = CharAnimGetRow(animation);
    const uint32_t before = m_visual;
    if (!(row.keep & CHAR_VISUAL_ATTACK_ALT))
        m_visual &= ~CHAR_VISUAL_ATTACK_ALT;
    // The bits in CHAR_VISUAL_KEPT_BY_ACTIONS belong to the action queue and its triggers, so a
    // change of animation neither clears nor sets them. The bits of the old row's setB are not
    // cleared here either.
    if (m_animation < CHAR_ANIMATIONS)
        m_visual &= ~(CharAnimGetRow(m_animation).setA & ~CHAR_VISUAL_KEPT_BY_ACTIONS);
    m_visual |= (row.setA | row.setB) & ~CHAR_VISUAL_KEPT_BY_ACTIONS;
    if (m_player) {
        if (!(before & CHAR_VISUAL_SUPPLIED) && (m_visual & CHAR_VISUAL_SUPPLIED))
            MusicNoteEvent(GetAgent(), GetPosition(), sequence);
        else if ((before & CHAR_VISUAL_SUPPLIED) && !(m_visual & CHAR_VISUAL_SUPPLIED))
            MusicForgetAgent(GetAgent());
    }
    // A loop that is asked for again with the same index is not restarted, so a character that
    // keeps moving does not jump back to the first frame. Another index, or a sequence that plays
    // once, starts afresh.
    const bool restart = index != m_animIndex || !(before & CHAR_VISUAL_LOOPING);
    m_animation = animation;
    m_animSequence = sequence;
    m_animDuration = duration;
    m_animEnd = Now() + duration;
    m_animIndex = index;
    // With no model or no sequence the length counts as 1, which gives the animation an end and
    // keeps ScheduleAnimationTriggers from working with a length of nothing.
    m_animLength = m_model && index >= 0 ? SeqGetDuration(m_model, index) : 1;
    // A duration of 0 plays the sequence at its own speed.
    m_animScale = 1;
    // The scale is length over duration: a sequence of 1.2 seconds played in 0.6 gets 2. Zero,
    // infinite and NaN durations leave it at 1, and so does a scale over the limit, in which case
    // the sequence takes its natural time instead of the one asked for.
    if (std::isfinite(duration) && duration > 0 && m_animLength > 0) {
        m_animScale = m_animLength / duration;
        if (m_animScale > CHAR_ANIM_SCALE_MAX) {
            AvLogText(2, CharCliAgentGetName(GetAgent()), "Animation scale limit exceeded");
            m_animScale = 1;
        }
    }
    // Applied at once: the draw that follows shows the new sequence.
    ApplyPendingAnimation(restart);
}

void CCharData::ApplyPendingAnimation(bool restart) {
    const CharAnimRow & row = CharAnimGetRow(m_animation);
    if (restart && m_model && m_animIndex >= 0)
        ModelPlaySequenceIndex(m_model, (unsigned)m_animIndex, row.playFlags | (TestFlags(AV_FLAG_DRAWN) ? 0 : CHAR_PLAY_NO_FADE));
    if (row.playFlags & CHAR_PLAY_ONCE)
        m_visual &= ~CHAR_VISUAL_LOOPING;
    else
        m_visual |= CHAR_VISUAL_LOOPING;
    // The end and the footsteps of the animation before must go before new ones are scheduled, or
    // both sets would come. The bits only save the walk through the list when none is pending.
    if (m_visual & CHAR_VISUAL_ANIM_DONE)
        CancelTriggers(CHAR_TRIGGER_ANIM_DONE, true);
    if (m_visual & CHAR_VISUAL_FOOTSTEP)
        CancelTriggers(CHAR_TRIGGER_FOOTSTEP, true);
    ScheduleAnimationTriggers();
}

bool CCharData::StepsHeard() const {
    if (MissionCliGetMap() == MISSION_MAP_GAME)
        return TestCharFlags(CHAR_FLAG_PARTY_SIDE);
    return TestCharFlags(CHAR_FLAG_SELF);
}

void CCharData::ScheduleAnimationTriggers() {
    if (!GetAgent())
        return;
    if (m_model && m_animIndex >= 0 && StepsHeard()) {
        const struct {
            uint32_t event;
            uint32_t foot;
        } steps[] = { { SEQ_EVENT_STEP_LEFT, 0 }, { SEQ_EVENT_STEP_RIGHT, 1 } };
        for (const auto & step : steps) {
            const float at = SeqGetEventTime(m_model, m_animIndex, step.event);
            if (std::isfinite(at))
                StartTrigger(CHAR_TRIGGER_FOOTSTEP, at, step.foot, 0);
        }
    }
    // Length over scale gives back the real playing time: 1.2 seconds at scale 2 ends after 0.6.
    // This is the length and not m_animDuration, so the death, which is played with an infinite
    // duration, still gets an end and reaches its case in AnimationFinished.
    StartTrigger(CHAR_TRIGGER_ANIM_DONE, m_animLength / m_animScale, m_animation, m_animSequence);
}

unsigned CCharData::MovementAnimation() const {
    MathVec3 v;
    const_cast<CCharData *>(this)->GetVelocity(&v);
    return CharAnimMovement({ v.x, v.y }, GetFacing(), GetFlags(), m_status, m_player != 0, TestCharFlags(CHAR_FLAG_ALERT));
}

unsigned CCharData::IdleAnimation() const {
    return CharAnimIdle(IsDead() ? m_status | CHAR_STATUS_DEAD : m_status, TestCharFlags(CHAR_FLAG_ALERT), (ClassFlags() & CHAR_CLASS_FLAG_RESTLESS) != 0);
}

unsigned CCharData::CurrentAnimation() const {
    if (IsDead())
        return CHAR_ANIM_DEAD_POSE;
    const unsigned movement = MovementAnimation();
    return movement != CHAR_ANIM_NONE ? movement : IdleAnimation();
}

void CCharData::UpdateMovementAnimation() {
    const unsigned movement = MovementAnimation();
    if (movement == CHAR_ANIM_NONE) {
        // Only the change from moving to standing plays the idle. Without this test each update of
        // a standing character would replace whatever it is playing.
        if (m_visual & CHAR_VISUAL_MOVING) {
            if (m_player)
                StartIdleFidget();
            PlayAnimation(IdleAnimation(), 0, -1, 0);
        }
        return;
    }
    // The playing animation holds while its priority is higher.
    const unsigned playing = m_animation < CHAR_ANIMATIONS ? CharAnimGetRow(m_animation).priority : 0;
    // Equal priority is enough, so one movement can replace another, such as when the direction
    // changes. The priority counts here even after the animation's end time, unlike in Emote,
    // where one that has ended counts as 0.
    if (movement != m_animation && CharAnimGetRow(movement).priority >= playing)
        PlayAnimation(movement, 0, -1, 0);
    if (TestCharFlags(CHAR_FLAG_SELF) && !ManagerIsViewingOther()) {
        const MathVec3 & p = GetPosition();
        FootprintMarkVisited(p.x, p.y);
    }
}

void CCharData::AnimationFinished(unsigned a) {
    switch (a) {
        case 0:
        case 1:
        case 2:
        case CHAR_ANIM_LYING:
            // Again, perhaps in another variant.
            PlayAnimation(a, 0, -1, 0);
            return;
        case 3:
            // On alert, five of the eight remainders, 0 to 4, lead to animation 7 and the other
            // three repeat 3. Off alert the idle is chosen anew from the present status.
            PlayAnimation(TestCharFlags(CHAR_FLAG_ALERT) ? (RandomU32() % 8 < 5 ? 7 : 3) : IdleAnimation(), 0, -1, 0);
            return;
        case 4:
        case 5:
        case 6:
        case 7:
            // Each of these goes back to the animation four below it: 4 to 0, 5 to 1, 6 to 2 and 7
            // to 3.
            PlayAnimation(a - 4, 0, -1, 0);
            return;
        case CHAR_ANIM_EMOTE:
        case CHAR_ANIM_RISE:
        case CHAR_ANIM_SCRIPTED:
            PlayAnimation(IdleAnimation(), 0, -1, 0);
            return;
        case CHAR_ANIM_EMOTE_LOOP:
        case CHAR_ANIM_SCRIPTED_LOOP:
            // Passes on the stored sequence, index and duration, so the loop repeats exactly what
            // was playing rather than resolving the animation again.
            PlayAnimation(a, m_animSequence, m_animIndex, m_animDuration);
            return;
        case CHAR_ANIM_FALL: {
            // Lying on, when the model has it.
            uint32_t sequence;
            int index;
            float length, execute;
            if (ResolveAnimation(CHAR_ANIM_LYING, &sequence, &index, &length, &execute))
                PlayAnimation(CHAR_ANIM_LYING, sequence, index, 0);
            return;
        }
        case CHAR_ANIM_DEATH:
            // What came after the death is over at once; nothing plays on.
            // The shadow fades away under the body.
            DropActions();
            m_shadowGone = true;
            if (m_shadow)
                ShadowFadeOut(m_shadow, CHAR_DEATH_SHADOW_FADE);
            return;
        default:
            break;
    }
    if ((a >= 17 && a <= 20) || (a >= 24 && a <= 30)) {
        // The same sequence goes on: its end and steps come round again.
        ScheduleAnimationTriggers();
    } else if (a >= 35 && a <= 40) {
        PlayAnimation(a, 0, -1, 0);
    } else if (a >= 41 && a <= 52) {
        EnterAlert();
        PlayAnimation(CurrentAnimation(), 0, -1, 0);
    } else if ((a >= 8 && a <= 11) || (a >= 14 && a <= 16) || a == CHAR_ANIM_PICK_UP || a == CHAR_ANIM_RESURRECTION || a == 55) {
        PlayAnimation(CurrentAnimation(), 0, -1, 0);
    }
}

void CCharData::Attack(ActionChar * action) {
    const bool pending = action->m_payload[3] != 0;
    unsigned animation = CHAR_ANIM_ATTACK;
    // The order sets the precedence: a pending attack wins over the flag in payload word 2, and
    // that wins over the alternate swing, which is considered only when neither is set.
    if (pending)
        animation = CHAR_ANIM_ATTACK_PENDING;
    else if (action->m_payload[2])
        animation = CHAR_ANIM_ATTACK_FLAG;
    else if (m_visual & CHAR_VISUAL_ATTACK_ALT)
        animation = CHAR_ANIM_ATTACK_ALT;
    uint32_t sequence;
    int index;
    float length, execute;
    ResolveAnimation(animation, &sequence, &index, &length, &execute);
    const float duration = AttackDuration(length, pending);
    // The streak by the main item's type while the weapon state is 2.
    uint8_t streak = 1;
    // The weapon state sits in bits 24 to 30 of the status; the mask drops bit 31. The shift binds
    // tighter than the mask, so a status of 0x02000000 gives 2. In every other state the streak
    // stays 1.
    if ((m_status >> 24 & 0x7f) == 2) {
        switch (m_main.type) {
            case 36:
            case 27:
                streak = 10;
                break;
            case 35:
                streak = 9;
                break;
            case 15:
                streak = 11;
                break;
            default:
                break;
        }
    }
    PlayAttack(animation, pending, duration, streak);
    m_streakClass = streak;
    if (CCharData * target = CharViewFind(action->m_payload[0]))
        target->EnterAlert();
    FinishAction(action);
}

// Sets up the timing of one swing and starts its triggers, all counted from now. The hit is fixed
// by the attack's duration, and the animation is fitted around it. Returns how long the swing
// takes, which SkillAttack passes on in its message.
float CCharData::PlayAttack(unsigned animation, bool flag, float duration, uint8_t streakClass) {
    uint32_t sequence;
    int index;
    float length, execute;
    ResolveAnimation(animation, &sequence, &index, &length, &execute);
    // A sequence without an execute event gives 0, which would make the division below fail; the
    // small stand-by time avoids that.
    const float e = execute > 0 ? execute : 0.001f;
    float release = std::numeric_limits<float>::infinity();
    if (m_main.type == 5 && m_model && index >= 0)
        release = SeqGetEventTime(m_model, index, SEQ_EVENT_RELEASE);
    // The hit falls halfway through the attack, or at 0.4 of it when the flag is set. A flagged
    // attack whose sequence has no projectile event gets an impact 0.3 of the duration after the
    // hit: for a duration of 1 second the hit is at 0.4 and the impact, before the fitting below,
    // at 0.7.
    const float hit = duration * (flag ? 0.4f : 0.5f);
    float projectile = m_model && index >= 0 ? SeqGetEventTime(m_model, index, SEQ_EVENT_PROJECTILE) : std::numeric_limits<float>::infinity();
    if (!std::isfinite(projectile) && flag)
        projectile = hit + 0.3f * duration;
    float swing = duration;
    // Say the attack takes 0.8 seconds, so the hit is at 0.4, and the sequence runs 1 second and
    // executes at 0.5. As 0.4 is under 0.55, k is 0.8 and the swing is squeezed into 0.8 seconds.
    // With a duration of 1.5 the hit is at 0.75, so the lead-in takes 0.25 seconds, and the
    // release and projectile times move later by as much.
    if (hit <= e + 0.05f) {
        // The swing starts now, faster or slower so that it executes at
        // the hit.
        const float k = hit / e;
        PlayAnimation(animation, sequence, index, k * length);
        release *= k;
        projectile *= k;
        swing = k * length;
    } else {
        // The lead-in holds until the swing is due.
        const float wait = hit - e;
        release += wait;
        projectile += wait;
        PlayAnimation(CHAR_ANIM_LEAD_IN, 0, -1, wait);
        StartTrigger(CHAR_TRIGGER_SWING, wait, animation, sequence);
    }
    (void)streakClass;
    StartTrigger(CHAR_TRIGGER_SWING_SOUND, hit - 0.1f, 0, 0);
    // The pre-hit must come before the hit, because it shows the reaction slightly early and then
    // moves its waiting actions over to the hit trigger. For a very early hit the subtraction goes
    // below zero and StartTrigger raises it to 0.
    StartTrigger(CHAR_TRIGGER_PRE_HIT, hit - 0.05f, 0, 0);
    StartTrigger(CHAR_TRIGGER_HIT, hit, 0, 0);
    if (std::isfinite(release))
        StartTrigger(CHAR_TRIGGER_RELEASE, release, 0, 0);
    if (std::isfinite(projectile)) {
        StartTrigger(CHAR_TRIGGER_SWING_SOUND, std::max(projectile - 0.05f, 0.0f), 0, 0);
        StartTrigger(CHAR_TRIGGER_IMPACT, projectile, 0, 0);
    }
    return swing;
}

void CCharData::SkillAttack(ActionChar * action) {
    const uint32_t skill = action->m_payload[2];
    const bool pending = action->m_payload[3] != 0;
    m_skill = skill;
    const SkillData & data = ConstSkillGetData(skill);
    float a = data.Activation(), b = a;
    if (!std::isfinite(a) || a < 0)
        a = b = 0;
    if (data.Type() == CHAR_SKILL_TYPE_ATTACK) {
        AvEffectModel effect = {};
        effect.owner = GetAgent();
        effect.fileId = CHAR_SKILL_ATTACK_EFFECT;
        effect.mode = AV_EFFECT_FOLLOW;
        AvEffectSubmit(effect);
        // The skill table gives no sequence bases or durations: the
        // attack's own animation at the attack's pace.
        const unsigned animation = pending ? CHAR_ANIM_ATTACK_PENDING : CHAR_ANIM_ATTACK;
        uint32_t sequence;
        int index;
        float length, execute;
        ResolveAnimation(animation, &sequence, &index, &length, &execute);
        const float duration = AttackDuration(length, pending);
        // These are the fractions PlayAttack uses for its hit, so the broadcast gives the moment
        // the hit trigger is due. A change to one must be made to the other.
        a = duration * (pending ? 0.4f : 0.5f);
        b = PlayAttack(animation, pending, duration, 0);
        if (CCharData * target = CharViewFind(action->m_payload[0]))
            target->EnterAlert();
    }
    AvMsgAgentSkillUsed msg = { GetAgent(), skill, a, b };
    FrameBroadcast(UI_MSG_AGENT_SKILL_USED, &msg, nullptr);
    FinishAction(action);
}

// Finishes the first group action with this key, queued or parked, together with its bound
// effects, and tells whether there was one. Further actions with the same key are left for later
// calls.
bool CCharData::FinishGroup(uint32_t key) {
    for (TList<ActionChar> * list : { &m_actions, &m_sideline }) {
        for (ActionChar * a = list->Head(); a; a = list->ListNext(a)) {
            if (a->m_code != CHAR_ACTION_GROUP || a->m_payload[0] != key)
                continue;
            // Each turn has to take one effect off the action, or the loop would not end.
            // ApplyBound does so by unlinking it before applying; with no character left to
            // receive the effect, it is unlinked here.
            while (EffectChar * e = a->m_effects.Head()) {
                if (CCharData * owner = CharViewOrWorld(e->m_agent))
                    owner->ApplyBound(e, a);
                else
                    a->m_effects.ListUnlinkNode(e);
            }
            FinishAction(a);
            // Returning right away matters as well as saving work: the action has just been
            // destroyed, so the loop could not step on from it.
            return true;
        }
    }
    return false;
}

void CCharData::Launch(const ActionChar & action) {
    // Payload word 0 is the group key, 1 the flight time, 2 the effect, 3 and 4 the target's x and
    // y, and 5 its plane. The flight time and the coordinates are floats carried as bits.
    // FinishBound calls this at the hit, while the action is still alive.
    const float flight = MathBitsFloat(action.m_payload[1]);
    const uint32_t effect = action.m_payload[2];
    MathVec3 start;
    if (!m_animData && m_model)
        m_animData = CharAnimGet(m_model, false);
    GetActionPoint(m_animData && CharAnimHasAttachKey(m_animData, CHAR_LAUNCH_POINT) ? CHAR_LAUNCH_POINT : CHAR_LAUNCH_POINT_FALLBACK, &start);
    // Up is toward negative z: a start under the ground rises over it.
    const float ground = MapGetAltitude({ start.x, start.y, 0, 0 }, 0);
    if (start.z > ground)
        start.z = ground - 1;
    RemoveLinks(CHAR_LINK_RELEASE, 0);
    const AgentPoint target = { MathBitsFloat(action.m_payload[3]), MathBitsFloat(action.m_payload[4]), action.m_payload[5], 0 };
    // Heights grow toward negative z, so subtracting puts the end of the flight above the ground
    // at the target.
    const MathVec3 end = { target.x, target.y, MapGetAltitude(target, 0) - CHAR_LAUNCH_END_HEIGHT };
    const uint32_t file = (m_main.type == CHAR_LAUNCH_ITEM_TYPE && effect == CHAR_LAUNCH_ITEM_EFFECT) ? ItemCliGetData(m_main.item).fileId : effect;
    wchar_t path[FILE_ID_PATH_CHARS] = {};
    const bool named = file && file <= FILE_ID_PATH_MAX;
    if (named)
        FileMakeIdPath(file, path);
    if (AvProjectile * projectile = named ? AvProjectileCreate(path, start, end, flight, 0) : nullptr) {
        AvProjectileSetStreak(projectile, m_streakClass);
        if (m_weapon.kind == 4 && flight > 0.25f)
            AvPlayWhoosh(flight, start, end, TestCharFlags(CHAR_FLAG_FOCUS));
    } else {
        // Failing to make the projectile does not end the launch. The group trigger below starts
        // all the same, so the actions that wait for the arrival finish after the flight time and
        // their effects are shown.
        AvLog(2, "Agent %u: no projectile of model %u", GetAgent(), file);
    }
    // The arrival: the actions grouped under the key finish.
    StartTrigger(CHAR_TRIGGER_GROUP, flight, action.m_payload[0], 0);
}

void CCharData::Celebrate(ActionChar * action) {
    uint8_t primary = 0, secondary = 0;
    AvGetProfessions(GetAgent(), &primary, &secondary);
    const uint32_t sequence = CharCelebrationSequence(primary, TestCharFlags(CHAR_FLAG_FOOTPRINT_STYLE) ? 1 : 0);
    const int index = m_model ? SeqPick(m_model, sequence, 0) : -1;
    if (index >= 0)
        PlayAnimation(CHAR_ANIM_EMOTE, sequence, index, 0);
    if (const uint32_t file = CharCelebrationModel(action->m_payload[1])) {
        AvEffectModel effect = {};
        effect.owner = GetAgent();
        effect.fileId = file;
        effect.mode = AV_EFFECT_FOLLOW;
        AvEffectSubmit(effect);
    }
    FinishAction(action);
}

void CCharData::Cast(ActionChar * action) {
    const uint32_t skill = action->m_payload[1];
    m_skill = skill;
    const SkillData & data = ConstSkillGetData(skill);
    float d = data.Activation();
    // A time set by an earlier cast-time action replaces the skill's own and is used up here, so
    // the following cast goes back to the skill's value. Zero is a real override, which is why -1
    // marks none.
    if (m_castTime >= 0) {
        d = m_castTime;
        m_castTime = -1;
    }
    if (!(d >= 0) || !std::isfinite(d))
        d = 0;
    // A cast shorter than 0.1 seconds shows no animation; its hit and its message still follow
    // below.
    if (d >= 0.1f) {
        const bool self = action->m_payload[0] == 0 || action->m_payload[0] == GetAgent();
        unsigned animation, lead;
        if (d <= 0.667f)
            animation = CHAR_ANIM_CAST_QUICK;
        else if (d <= 1.5f)
            animation = self ? CHAR_ANIM_CAST_SELF : CHAR_ANIM_CAST_OTHER;
        else
            animation = self ? CHAR_ANIM_CAST_LONG_SELF : CHAR_ANIM_CAST_LONG_OTHER;
        lead = self ? CHAR_ANIM_CAST_LEAD_SELF : CHAR_ANIM_CAST_LEAD_OTHER;
        uint32_t sequence;
        int index;
        float length, execute;
        ResolveAnimation(animation, &sequence, &index, &length, &execute);
        // The cast's execute event should fall at d. For a 2 second cast whose event is at 0.8,
        // the lead takes the first 1.2 seconds. If the event comes too late for a lead, the
        // sequence is rescaled: with d at 1, the event at 1.25 and a length of 2, it plays in 1.6
        // seconds, and 1.25 shrinks to 1.
        if (d - execute > 0.1f) {
            PlayAnimation(lead, 0, -1, d - execute);
            StartTrigger(CHAR_TRIGGER_CAST, d - execute, animation, sequence);
        } else {
            PlayAnimation(animation, sequence, index, execute > 0 ? length * d / execute : 0);
        }
    }
    // Started even for an instant cast. A skill await-hit that follows parks on a pre-hit due at
    // once, and PreHit then finds this trigger and moves the action to it, so the effects show
    // when the cast is complete.
    StartTrigger(CHAR_TRIGGER_HIT, d, 0, 0);
    EnterAlert();
    AvMsgAgentSkillUsed msg = { GetAgent(), skill, d, d };
    FrameBroadcast(UI_MSG_AGENT_SKILL_USED, &msg, nullptr);
    FinishAction(action);
}

void CCharData::StopSkill(ActionChar * action) {
    const bool cancel = action->m_code == CHAR_ACTION_SKILL_CANCEL;
    m_castTime = -1;
    // A cancel also breaks off a weapon swing with its release link and its pending moments. An
    // interrupt removes only the cast's own start and its hit. In both, a hit that already holds
    // parked actions stays.
    if (cancel) {
        RemoveLinks(CHAR_LINK_RELEASE, 0);
        CancelSwing();
    } else {
        if (m_visual & CHAR_VISUAL_CAST)
            CancelTriggers(CHAR_TRIGGER_CAST, false);
        CancelTriggers(CHAR_TRIGGER_HIT, false);
    }
    AvEffectModel effect = {};
    effect.owner = GetAgent();
    effect.fileId = CHAR_SKILL_STOP_EFFECT;
    effect.mode = AV_EFFECT_FOLLOW;
    AvEffectSubmit(effect);
    // The message names the skill being stopped, so it has to be filled before m_skill is cleared
    // at the end.
    AvMsgAgentSkill msg = { GetAgent(), m_skill };
    FrameBroadcast(UI_MSG_AGENT_SKILL_STOPPED, &msg, nullptr);
    FinishAction(action);
    m_skill = 0;
    m_streakClass = 0;
}

void CCharData::Emote(ActionChar * action) {
    const uint32_t flags = action->m_payload[1];
    // The playing animation's priority; one that ended counts as none.
    const unsigned playing = m_animation < CHAR_ANIMATIONS && Now() < m_animEnd ? CharAnimGetRow(m_animation).priority : 0;
    // An animation of priority above 32 that has not ended suppresses the emote. The action is
    // finished all the same, so the queue moves on.
    if (playing <= 32) {
        const unsigned animation = (flags & 0x10) ? CHAR_ANIM_EMOTE_LOOP : CHAR_ANIM_EMOTE;
        const uint32_t sequence = action->m_payload[0];
        // With both bits 0x10 and 0x8 set, a sequence that is already current is left running
        // instead of being started again. With 0x10 alone it restarts.
        if (!((flags & 0x10) && (flags & 0x8) && m_animSequence == sequence)) {
            int index = -1;
            if (m_model) {
                index = SeqPick(m_model, sequence, action->m_payload[2]);
                if (index < 0)
                    AvLog(2, "Agent %u: no emote sequence 0x%x", GetAgent(), sequence);
            }
            PlayAnimation(animation, sequence, index, 0);
        }
    }
    FinishAction(action);
}

// The hit.

void CCharData::PreHit(CTrigger * trigger) {
    // Runs shortly before the hit so that the victim's reaction coincides with the blow. Only a
    // drawn attacker does this; otherwise the damage goes without the reacted flag and ShowDamage
    // gives the reaction at the hit.
    if (TestFlags(AV_FLAG_DRAWN)) {
        EffectChar * blow = nullptr;
        bool lethal = false;
        // All waiting actions are searched before anything is shown, because the death may be
        // bound to a later action than the blow. The first damage effect found supplies the
        // reaction.
        for (ActionChar * a = trigger->m_actions.Head(); a; a = trigger->m_actions.ListNext(a)) {
            for (EffectChar * e = a->m_effects.Head(); e; e = a->m_effects.ListNext(e)) {
                if (e->m_code == CHAR_EFFECT_DAMAGE && !blow)
                    blow = e;
                lethal = lethal || IsDeathEffect(*e);
            }
        }
        if (blow) {
            if (lethal)
                blow->m_payload[4] |= CHAR_DAMAGE_NO_REACTION;
            if (CCharData * victim = CharViewFind(blow->m_agent))
                victim->HitReaction(GetAgent(), blow->m_payload[4], 0);
            // Gives the victim to the pending impact, so that the projectile's arrival can play
            // its sound and hit model on the right character.
            if (CTrigger * impact = FindTrigger(CHAR_TRIGGER_IMPACT))
                impact->m_value2 = blow->m_agent;
            // Tells ShowDamage that this blow has already had its reaction, so it does not play
            // again when the damage itself is shown.
            blow->m_payload[4] |= CHAR_DAMAGE_REACTED;
        }
    }
    // The actions move on to the hit without being parked again; they are already on the sideline
    // and out of the count. Linking to the other trigger takes each off this one, which is what
    // ends the loop.
    CTrigger * hit = HitTrigger(CHAR_TRIGGER_HIT);
    while (ActionChar * a = trigger->m_actions.Head())
        hit->m_actions.ListLinkTail(a);
}

// Finishes every action parked on the trigger, in order, after its messages and bound effects. The
// impact flag is true only for the projectile's arrival, when nothing is launched and no skill is
// reported as done.
void CCharData::FinishBound(CTrigger * trigger, bool impact) {
    bool any = false;
    while (ActionChar * a = trigger->m_actions.Head()) {
        any = true;
        if (!impact && a->m_code == CHAR_ACTION_LAUNCH)
            Launch(*a);
        if (!impact && a->m_code == CHAR_ACTION_AWAIT_HIT)
            RemoveLinks(CHAR_LINK_RELEASE, 0);
        if (!impact && (a->m_code == CHAR_ACTION_SKILL_AWAIT_HIT || a->m_code == CHAR_ACTION_SKILL_AWAIT_HIT_QUIET)) {
            AvMsgAgentSkill msg = { GetAgent(), m_skill };
            FrameBroadcast(UI_MSG_AGENT_SKILL_DONE, &msg, nullptr);
        }
        while (EffectChar * e = a->m_effects.Head()) {
            if (CCharData * owner = CharViewOrWorld(e->m_agent))
                owner->ApplyBound(e, a);
            else
                a->m_effects.ListUnlinkNode(e);
        }
        FinishAction(a);
    }
    // While an impact is still to come, the skill and the streak are kept for it. They are cleared
    // at the hit if there is no impact, and otherwise at the impact. A trigger with no actions on
    // it clears nothing.
    if (any && (impact || !FindTrigger(CHAR_TRIGGER_IMPACT))) {
        m_skill = 0;
        m_streakClass = 0;
    }
}

void CCharData::ApplyBound(EffectChar * effect, const ActionChar * action) {
    // This hit shows the queue up to and including the effect, then the
    // free effects behind it. When that holds a blow and a death, the last
    // blow plays no reaction, whether the attacker is drawn or not.
    EffectChar * blow = nullptr;
    bool lethal = false, reached = false;
    for (EffectChar * e = m_effects.Head(); e; e = m_effects.ListNext(e)) {
        // Once the effect has been reached, free effects behind it still belong to this showing,
        // but the next one bound to an action starts another and ends the search.
        if (reached && e->m_actionLink.IsLinked())
            break;
        reached = reached || e == effect;
        if (e->m_code == CHAR_EFFECT_DAMAGE)
            blow = e;
        lethal = lethal || IsDeathEffect(*e);
    }
    if (blow && lethal)
        blow->m_payload[4] |= CHAR_DAMAGE_NO_REACTION;
    // An effect that is no longer in the queue is shown by itself. m_effectCount counts only
    // queued effects, so it is left alone on this path.
    if (!effect->m_link.IsLinked()) {
        effect->m_actionLink.LinkUnlink();
        ApplyEffect(*effect, action);
        AvEffectCharDestroy(effect);
        return;
    }
    // Effects ahead bound to another action that has not hit yet show now,
    // without their attacker.
    while (EffectChar * e = m_effects.Head()) {
        const bool last = e == effect;
        bool same = last;
        // Whether an effect belongs to this action has to be found before its link is cut below.
        // With A bound to one action and B to another, B's hit shows A first with no action and
        // then B with its own, so the order of the queue is kept.
        for (const EffectChar * b = action ? action->m_effects.Head() : nullptr; b && !same; b = action->m_effects.ListNext(b))
            same = b == e;
        e->m_actionLink.LinkUnlink();
        ApplyEffect(*e, same ? action : nullptr);
        AvEffectCharDestroy(e);
        --m_effectCount;
        if (last)
            break;
    }
    ApplyEffects();
}

uint32_t CharDamageColor (uint32_t mode, bool observer, bool enemy) {
    if (mode == CHAR_FLOAT_MODE_HEAL)
        return CHAR_DAMAGE_COLOR_HEAL;
    return observer || !enemy ? CHAR_DAMAGE_COLOR_OWN : CHAR_DAMAGE_COLOR_ENEMY;
}

void CCharData::ShowDamageValue(AgentId source, float fraction, float change, uint32_t skill, uint32_t mode) {
    // This client sees the numbers of its own character, of the focus when
    // it only observes, and those its own character deals.
    const bool observer = TestCharFlags(CHAR_FLAG_FOCUS) && MissionCliIsObserver();
    const CCharData * from = source ? CharViewFind(source) : nullptr;
    const bool shown = TestCharFlags(CHAR_FLAG_SELF) || observer || (from && from->TestCharFlags(CHAR_FLAG_SELF));
    if (shown) {
        CharStatInfo health;
        CharVisGetStat(GetAgent(), AV_CHAR_STAT_HEALTH, &health);
        // The fraction is scaled by the maximum health: -0.125 of 480 gives -60 points. Losses are
        // negative throughout, and the own-damage message below turns the sign round to report 60.
        const int32_t points = (int32_t)std::lround(fraction * (float)health.maximum);
        const uint32_t color = CharDamageColor(mode, observer, m_allegiance == CHAR_ALLEGIANCE_ENEMY);
        // A blow of zero points is still reported, so that a hit without loss is known; a heal of
        // zero is not.
        if ((observer || color == CHAR_DAMAGE_COLOR_OWN) && (points < 0 || (points == 0 && mode != CHAR_FLOAT_MODE_HEAL))) {
            AvMsgOwnDamage msg = { -points, skill };
            FrameBroadcast(UI_MSG_OWN_DAMAGE, &msg, nullptr);
        }
        // A character with an alpha of 0 gets no floating number. If the loss is one's own, a
        // flash of the screen stands in for it, but not when only observing.
        if (GetAlpha()) {
            if (skill)
                PostFloatSkillValue(skill, points, source, mode);
            else
                PostFloatValue(points, source, mode);
        } else if (!observer && color == CHAR_DAMAGE_COLOR_OWN) {
            AvMsgScreenFlash msg = { CHAR_DAMAGE_COLOR_OWN, 1 };
            FrameBroadcast(UI_MSG_SCREEN_FLASH, &msg, nullptr);
        }
    }
    // Happens whether or not this client shows the number, since the shown health must follow
    // every change. It stays within 0 to 1, and a dead character or a change that is not finite
    // leaves it as it is.
    if (!IsDead() && std::isfinite(change))
        m_shownHealth = std::clamp(m_shownHealth + change, 0.0f, 1.0f);
}

void CCharData::ShowDamage(const EffectChar & effect, const ActionChar * action) {
    const AgentId source = effect.m_payload[0];
    // Zero or a negative fraction of the maximum health. It sets both the odds and the level of
    // the hurt sound below: -0.2 compares the random number with 0.4 and uses level 2, -0.3
    // compares it with 0.6 and uses level 3, and from -0.5 on the level is 4.
    const float amount = MathBitsFloat(effect.m_payload[1]);
    const uint32_t skill = effect.m_payload[3];
    const uint32_t flags = effect.m_payload[4];
    ShowDamageValue(source, amount, MathBitsFloat(effect.m_payload[2]), skill, flags & CHAR_DAMAGE_CRITICAL);
    HurtFlash(true);
    EnterAlert();
    // The hurt sound, likelier the harder the blow.
    if (amount != 0 && m_model && RandomFloat() < -2 * amount)
        AvPlayModelSound(m_model, amount > -0.25f ? 2 : amount > -0.5f ? 3
                                                                       : 4,
            GetPosition(), TestCharFlags(CHAR_FLAG_FOCUS));
    // The attacker is taken from the action and not from the source in the payload. Damage shown
    // without an action therefore gets its number, flash and sound, but no hit reaction here.
    CCharData * attacker = action ? CharViewFind(action->m_agent) : nullptr;
    if (!attacker)
        return;
    attacker->EnterAlert();
    // A blow across the party line keeps the fighting music going.
    if (attacker->TestCharFlags(CHAR_FLAG_PARTY_SIDE) != TestCharFlags(CHAR_FLAG_PARTY_SIDE))
        MusicResetCombatTimer();
    // Skipped when PreHit already played it. Damage that comes with a group action hands over
    // payload word 1 as the sound override, which HitReaction uses only if the flags ask for it,
    // and the quiet skill hit adds the silent flag.
    if (!(flags & CHAR_DAMAGE_REACTED))
        HitReaction(attacker->GetAgent(), flags | (action->m_code == CHAR_ACTION_SKILL_AWAIT_HIT_QUIET ? CHAR_DAMAGE_SILENT : 0), action->m_code == CHAR_ACTION_GROUP ? action->m_payload[1] : 0);
}

// Plays the sound, the hit model and the flinch of one blow, and each can be left out by itself.
// An attacker that is not found is allowed: the sound falls back to class 0 and the hit model is
// not shifted toward anyone.
void CCharData::HitReaction(AgentId attacker, uint32_t flags, uint32_t soundOverride) {
    ++m_hitReactions;
    m_lastHitFlags = flags;
    if (!(flags & CHAR_DAMAGE_SILENT)) {
        // The attacker's weapon on the armour it struck.
        const CCharData * by = CharViewFind(attacker);
        const AvAgent * byAgent = ManagerFindAgent(attacker);
        const unsigned soundClass = (flags & CHAR_DAMAGE_SOUND_OVERRIDE) ? AvGetWeaponSoundClass(soundOverride) : by ? by->GetWeaponSound()
                                                                                                                     : 0;
        const bool byFocus = by && by->TestCharFlags(CHAR_FLAG_FOCUS);
        const uint8_t kind = by ? by->GetWeaponKind() : 0;
        const float distance = byFocus && (kind == 4 || kind == 7 || kind == 8) ? CHAR_HIT_SOUND_DISTANCE_RANGED : 0;
        AvPlayImpact(byAgent ? byAgent->GetModel() : nullptr, soundClass, RandomArmourMaterial(), GetPosition(), distance, (flags & CHAR_DAMAGE_CRITICAL) != 0, m_shownHealth <= 0, byFocus || TestCharFlags(CHAR_FLAG_FOCUS));
    }
    // The hit's model, half the radius toward the attacker and raised to
    // 0.45 of the height (up is toward negative z).
    MathVec3 at = GetPosition();
    if (AvAgent * a = ManagerFindAgent(attacker)) {
        const float dx = a->GetPosition().x - at.x, dy = a->GetPosition().y - at.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // Two characters on the same spot have no direction between them, and dividing by that
        // length would fail. Otherwise the point moves along the unit direction: with a radius of
        // 12 it lies 6 toward the attacker.
        if (len > 0) {
            at.x += dx / len * GetRadius() / 2;
            at.y += dy / len * GetRadius() / 2;
        }
    }
    at.z -= 0.45f * GetHeight();
    AvEffectModel effect = {};
    effect.owner = GetAgent();
    effect.fileId = (flags & CHAR_DAMAGE_CRITICAL) ? CHAR_HIT_EFFECT_CRITICAL : CHAR_HIT_EFFECT;
    effect.mode = AV_EFFECT_AT_POINT;
    effect.point = at;
    AvEffectSubmit(effect);
    // The sound and the hit model have been given by now; only the flinch is held back. A lethal
    // blow must not flinch, and a body that is down or dead has nothing to flinch from.
    if ((flags & CHAR_DAMAGE_NO_REACTION) || (m_visual & CHAR_VISUAL_KNOCKED_DOWN) || IsDead())
        return;
    const unsigned animation = (m_status & 0x4000) ? CHAR_ANIM_HIT_POSTURE : CHAR_ANIM_HIT;
    uint32_t sequence;
    int index;
    float length, execute;
    ResolveAnimation(animation, &sequence, &index, &length, &execute);
    const bool critical = (flags & CHAR_DAMAGE_CRITICAL) != 0;
    if (m_model && index >= 0)
        ModelBlendSequence(m_model, (unsigned)index, 0, critical ? 0.4f : 0.25f, critical ? 0.1f : 0.05f, critical ? 0.3f : 0.2f, critical ? 0.8f : 0.5f);
    // The fields are set directly, without PlayAnimation, so the visual bits, the sequence index
    // and the triggers already scheduled stay as they are. The end time makes the flinch's
    // priority count for 0.25 seconds, or 0.4 for a critical blow, in Emote and the pick-up.
    m_animation = animation;
    m_animSequence = sequence;
    m_animDuration = critical ? 0.4f : 0.25f;
    m_animEnd = Now() + m_animDuration;
}

void CCharData::HurtFlash(bool on) {
    // A second blow during the flash returns here, so it neither adds the model effect twice nor
    // lengthens the flash.
    if (on == TestCharFlags(CHAR_FLAG_HURT) || (on && !ManagerAgentsShown()))
        return;
    if (on) {
        m_charFlags |= CHAR_FLAG_HURT;
        if (m_model)
            ModelAddEffect(m_model, CHAR_HURT_EFFECT);
        StartTrigger(CHAR_TRIGGER_HURT_END, CHAR_HURT_SECONDS, 0, 0);
        return;
    }
    m_charFlags &= ~CHAR_FLAG_HURT;
    if (m_model)
        ModelRemoveEffect(m_model, CHAR_HURT_EFFECT);
    CancelTriggers(CHAR_TRIGGER_HURT_END, true);
}

void CCharData::OnDeath() {
    HurtFlash(false);
    m_visual &= ~CHAR_VISUAL_WAITING;
}

void CCharData::OnResurrection() {
    PlayAnimation(CHAR_ANIM_RESURRECTION, 0, -1, 0);
}

// Alert.

void CCharData::EnterAlert() {
    if (TestCharFlags(CHAR_FLAG_ALERT))
        CancelTriggers(CHAR_TRIGGER_ALERT, false);
    else
        SetAlert(true);
    // Each call starts the full time again, since the pending end was cancelled above. The alert
    // thus lasts until CHAR_ALERT_SECONDS after the last cause.
    StartTrigger(CHAR_TRIGGER_ALERT, CHAR_ALERT_SECONDS, 0, 0);
}

void CCharData::LeaveAlert(bool fired) {
    // When the alert's own trigger calls this, it is already on its way out and needs no cancel.
    // Every other caller has to remove the pending end.
    if (!fired)
        CancelTriggers(CHAR_TRIGGER_ALERT, true);
    SetAlert(false);
}

// Pacing and flushing.

void CCharData::PaceActions() {
    if (TestCharFlags(CHAR_FLAG_DYING)) {
        // The death ends the queue: what waits plays out now.
        m_visual &= ~CHAR_VISUAL_WAITING;
        // Trading the dying flag for the dead one makes this branch run once for each death. It
        // comes before the flush, so what plays out below already sees the character as dead.
        m_charFlags = (m_charFlags & ~CHAR_FLAG_DYING) | CHAR_FLAG_DEAD;
        LeaveAlert(false);
        ManagerRefreshTagFlags(this);
        // Has to come before the death animation: actions played in the flush may start animations
        // of their own, and the flush ends by cancelling all triggers, which would take the end of
        // the death with them.
        FlushActions(false);
        SetAlignToGround(true);
        PlayAnimation(CHAR_ANIM_DEATH, 0, -1, std::numeric_limits<float>::infinity());
        SelectOnAgentChanged(GetAgent());
        return;
    }
    const ActionChar * head = m_actions.Head();
    if (!head)
        return;
    const float now = Now();
    if (m_visual & CHAR_VISUAL_WAITING) {
        // The age is that of the action at the head, which cannot play while the wait lasts.
        // Beyond the limit the wait is given up, so a hit that does not come cannot block the
        // character for good.
        if (now - head->m_time <= CHAR_ACTION_WAIT_LIMIT)
            return;
        AvLog(2, "ActionChar queue congestion");
        m_visual &= ~CHAR_VISUAL_WAITING;
    }
    if (now - head->m_time < CHAR_ACTION_BEHIND) {
        ProcessActions();
        return;
    }
    // Behind: the pending moments happen now until the head is recent.
    for (unsigned round = 0; round < CHAR_FLUSH_ROUNDS; ++round) {
        head = m_actions.Head();
        // Stops as soon as the head is younger than CHAR_ACTION_CATCH_UP, so the recent actions
        // keep their normal pace. The time is read once before the loop, and the number of rounds
        // is bounded because each one may start new triggers.
        if (!head || now - head->m_time < CHAR_ACTION_CATCH_UP)
            return;
        FireTriggers(false);
        ProcessActions();
    }
}

void CCharData::FlushActions(bool applyEffects) {
    if (applyEffects)
        ApplyEffects();
    // While a hit is awaited its trigger has to fire first, so the queue is left to the rounds
    // below.
    if (!(m_visual & CHAR_VISUAL_WAITING))
        ProcessActions();
    for (unsigned round = 0; round < CHAR_FLUSH_ROUNDS && (m_triggers.Head() || m_actions.Head()); ++round) {
        FireTriggers(true);
        bool parked = false;
        // If no remaining trigger holds an action, nothing is left that could clear the waiting
        // bit. It is cleared here so that the queue cannot stall for the rest of the flush.
        for (const CTrigger * t = m_triggers.Head(); t && !parked; t = m_triggers.ListNext(t))
            parked = t->m_actions.Head() != nullptr;
        if (!parked)
            m_visual &= ~CHAR_VISUAL_WAITING;
        ProcessActions();
    }
    // Whatever the bounded rounds have not played is finished without playing, so the queue and
    // the trigger list are empty after a flush.
    DropActions();
}

void CCharData::DropActions() {
    // The parked actions go before the triggers they are bound to, so no trigger is cancelled with
    // actions still on it. FinishAction keeps the count and runs the barriers that come free, but
    // it does not apply the effects bound to the actions.
    while (ActionChar * a = m_sideline.Head())
        FinishAction(a);
    while (ActionChar * a = m_actions.Head())
        FinishAction(a);
    while (CTrigger * t = m_triggers.Head())
        AvTriggerCancel(t);
    // The loop above cancels the triggers without TriggerLeaves, so the bits they kept on have to
    // be cleared by hand.
    m_visual &= ~(CHAR_VISUAL_WAITING | CHAR_VISUAL_SWING | CHAR_VISUAL_CAST | 0x40 | 0x80);
}
