// The skill monitor: what the selected target does with its skills, one
// agent monitor per agent that used a skill, shown while it is the manual
// target; and the warm-up bar of the controlled character's own long
// activations.
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gm.h"

#include <cmath>

namespace {

// An agent's monitor is the child CHILD_MONITOR_FIRST + agent id. An agent id from this limit on
// would give a child id at or past CHILD_MONITOR_TERM.
constexpr unsigned AGENT_LIMIT = CHILD_MONITOR_TERM - CHILD_MONITOR_FIRST; // 0xffffff
constexpr float FADE_IN = 0.1f;
// Seconds an icon stays after its activation time before its timer fades it out.
constexpr float LINGER = 5;

// Keeps the selected agent, 0 for none, even while that agent has no monitor yet. The layer
// counter only grows, so each monitor that comes into view gets a higher layer than the ones
// before.
struct Monitor {
    FrameId frame;
    unsigned m_selectedAgentId;
    int32_t layer;
};

// Icons use two ranges of child ids: activations take the warm-up ids, instant skills the fast
// boost ids. The two kinds can therefore be on show together, and the layout tells them apart by
// id.
struct AgentMonitor {
    FrameId frame;
    unsigned m_agentId;
    int32_t current; // the activation icon's id
    int32_t nextInstant;
    int32_t layer;
};

struct Warmup {
    FrameId frame;
    int32_t current;
    int32_t layer;
};

// Carries a number in a pointer argument. The receiver casts it back and must not dereference it.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// Ids run from first up to term - 1: the end value is never reached.
int32_t Advance (int32_t id, int32_t first, int32_t term) {
    // With first 10 and term 13 the ids run 10, 11, 12 and then 10 again, since 12 + 1 reaches the
    // term.
    return id + 1 >= term ? first : id + 1;
}

// Server data: an agent the monitors can name, a skill of the table.
bool ValidEvent (const uint32_t * w, const char what[]) {
    if (!w)
        return false;
    // Word 0 is the agent and word 1 the skill; 0 is refused for both. The bounds keep the child
    // id made from the agent inside its range and the skill inside the table.
    if (!w[0] || w[0] >= AGENT_LIMIT || !w[1] || w[1] >= SKILLS) {
        LogMsg(1, "SkillMonitor: %s of skill %u by agent %u refused", what, w[1], w[0]);
        return false;
    }
    return true;
}

// Seconds of 0 mean an instant skill, whose icon is shown complete at once; any other value starts
// the progress.
void AddIcon (AgentMonitor & m, int32_t child, uint32_t skill, float seconds) {
    const FrameId icon = FrameCreate(m.frame, 0x100, child, GmCtlSkillProgressProc, nullptr, nullptr);
    if (!FrameIsValid(icon))
        return;
    FrameSendMessage(icon, GM_CTL_SKILL_PROGRESS_MSG_SET_SKILL, Word(skill), nullptr);
    if (seconds != 0)
        FrameSendMessage(icon, GM_CTL_SKILL_PROGRESS_MSG_START, &seconds, nullptr);
    else
        FrameSendMessage(icon, GM_CTL_SKILL_PROGRESS_MSG_COMPLETE_FULL, nullptr, nullptr);
    FrameFade(icon, 0, 1, FADE_IN, 4);
    // The child id doubles as the timer code, which is how the timer message finds the icon again.
    // A 3 second activation fades after 8 seconds; a negative or non-finite time counts as 0 and
    // fades after 5.
    FrameSetTimer(m.frame, (uint32_t)child, (std::isfinite(seconds) && seconds > 0 ? seconds : 0) + LINGER);
    FrameSetLayer(icon, m.layer++);
}

void AgentEvent (AgentMonitor & m, uint32_t msgId, const uint32_t * w) {
    // Each agent monitor is subscribed to the events of all agents. Filtering before the validity
    // check also keeps one bad event from being logged by every monitor.
    if (!w || w[0] != m.m_agentId)
        return;
    if (!ValidEvent(w, "an event"))
        return;
    const uint32_t skill = w[1];
    switch (msgId) {
        case UI_MSG_SKILL_ACTIVATION_STARTED:
            // An icon still at the current id belongs to an earlier activation, so the new one
            // takes the next id.
            if (FrameGetChild(m.frame, m.current))
                m.current = Advance(m.current, CHILD_WARMUP_FIRST, CHILD_WARMUP_TERM);
            AddIcon(m, m.current, skill, static_cast<const UiMsgSkillActivation *>(static_cast<const void *>(w))->seconds);
            break;
        case UI_MSG_SKILL_INSTANT_USED:
            AddIcon(m, m.nextInstant, skill, 0);
            // An instant skill has no later event that looks for its icon, so the id moves on at
            // once.
            m.nextInstant = Advance(m.nextInstant, CHILD_FAST_BOOST_FIRST, CHILD_FAST_BOOST_TERM);
            break;
        case UI_MSG_SKILL_ACTIVATION_DONE:
        case UI_MSG_SKILL_ACTIVATION_STOPPED:
            // The end of an activation names no icon; it applies to the current one. Without an
            // icon the id stays where it is, ready for the next start.
            if (const FrameId icon = FrameGetChild(m.frame, m.current)) {
                FrameSendMessage(icon, msgId == UI_MSG_SKILL_ACTIVATION_DONE ? GM_CTL_SKILL_PROGRESS_MSG_COMPLETE : GM_CTL_SKILL_PROGRESS_MSG_INTERRUPT, nullptr, nullptr);
                m.current = Advance(m.current, CHILD_WARMUP_FIRST, CHILD_WARMUP_TERM);
            }
            break;
        default:
            return;
    }
    // The help guide hears only of skills of the current target; other agents' monitors run
    // unseen.
    if (m.m_agentId == AvGetTarget())
        HelpGuideNoteSkill(skill);
}

AgentMonitor * AgentOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<AgentMonitor>(hdr);
}

Monitor * MonitorOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<Monitor>(hdr);
}

// Gives 0 for agent 0 and for ids past the limit as well as for an agent without a monitor, so
// callers can pass "no selection" unchecked.
FrameId AgentMonitorOf (const Monitor & m, unsigned agentId) {
    return agentId && agentId < AGENT_LIMIT ? FrameGetChild(m.frame, CHILD_MONITOR_FIRST + (int32_t)agentId) : 0;
}

void MonitorEvent (Monitor & m, uint32_t msgId, void * msg) {
    const auto * w = static_cast<const uint32_t *>(msg);
    if (!ValidEvent(w, "an activation"))
        return;
    if (AgentMonitorOf(m, w[0]))
        return; // it has its own subscription
    const FrameId agent = FrameCreate(m.frame, 0x80, CHILD_MONITOR_FIRST + (int32_t)w[0], GmSkillAgentMonitorProc, Word(w[0]), nullptr);
    if (!FrameIsValid(agent))
        return;
    // Agents that aren't selected get a monitor too, but at opacity 0. When one is selected later,
    // its icons are already there with their progress.
    if (w[0] != m.m_selectedAgentId)
        FrameSetOpacity(agent, 0);
    else
        FrameSetLayer(agent, m.layer++);
    // The new monitor subscribes only while it is being created, so the event that led to it is
    // handed on directly.
    FrameSendMessage(agent, msgId, msg, nullptr);
}

void Selected (Monitor & m, unsigned agentId) {
    if (agentId >= AGENT_LIMIT) {
        LogMsg(1, "SkillMonitor: selection of agent %u refused", agentId);
        return;
    }
    // Selecting the same agent again would otherwise restart its fades.
    if (agentId == m.m_selectedAgentId)
        return;
    if (const FrameId old = AgentMonitorOf(m, m.m_selectedAgentId))
        FrameFade(old, 1, 0, FADE_IN, 0);
    if (const FrameId now = AgentMonitorOf(m, agentId)) {
        FrameFade(now, 0, 1, FADE_IN, 0);
        FrameSetLayer(now, m.layer++);
    }
    // Stored even if the agent has no monitor yet, so that MonitorEvent shows the monitor at once
    // when it makes one.
    m.m_selectedAgentId = agentId;
}

Warmup * WarmupOf (const FrameMsgHdr & hdr) {
    return GmInstanceOf<Warmup>(hdr);
}

void WarmupEvent (Warmup & b, uint32_t msgId, const uint32_t * w) {
    // The test for 0 matters while no agent is controlled: the controlled id is then 0 and would
    // match an event of agent 0.
    if (!w || !w[0] || w[0] != CharCliAgentGetControlled())
        return;
    if (!ValidEvent(w, "an activation"))
        return;
    if (msgId == UI_MSG_SKILL_ACTIVATION_STARTED) {
        const float seconds = static_cast<const UiMsgSkillActivation *>(static_cast<const void *>(w))->seconds;
        // Written as a negated comparison so that NaN is turned away along with short activations.
        if (!(seconds >= GM_SKILL_WARMUP_MIN_SECONDS))
            return;
        b.current = Advance(b.current, CHILD_FAST_BOOST_FIRST, CHILD_FAST_BOOST_TERM);
        const FrameId icon = FrameCreate(b.frame, 0x1080, b.current, GmCtlSkillProgressProc, nullptr, nullptr);
        if (!FrameIsValid(icon))
            return;
        FrameSendMessage(icon, GM_CTL_SKILL_PROGRESS_MSG_SET_SKILL, Word(w[1]), nullptr);
        // The message takes a pointer to non-const data, which the const value can't give.
        float s = seconds;
        FrameSendMessage(icon, GM_CTL_SKILL_PROGRESS_MSG_START, &s, nullptr);
        FrameSetLayer(icon, b.layer++);
        FrameFade(icon, 0, 1, 1, 4);
        return;
    }
    const bool done = msgId == UI_MSG_SKILL_ACTIVATION_DONE;
    if (const FrameId icon = FrameGetChild(b.frame, b.current)) {
        FrameSendMessage(icon, done ? GM_CTL_SKILL_PROGRESS_MSG_COMPLETE : GM_CTL_SKILL_PROGRESS_MSG_INTERRUPT, nullptr, nullptr);
        FrameFade(icon, 1, 0, done ? 1.0f : 2.0f, 5);
    }
    // Moves on even when no icon was found. A short activation has no icon, and its end must not
    // reach the previous one, which may still be fading out.
    b.current = Advance(b.current, CHILD_FAST_BOOST_FIRST, CHILD_FAST_BOOST_TERM);
}

} // namespace

// The first switch makes and deletes the instance, the second handles the messages that need it.
// After a destroy the pointer is null, so the message goes on to the default procedure.
int32_t GmSkillMonitorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            // A target chosen before this frame existed sends no new selection message, so it is
            // read here.
            const unsigned selected = AvGetManualTarget();
            *hdr.param = new Monitor{ hdr.frameId, selected < AGENT_LIMIT ? selected : 0, 0 };
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            FrameSubscribe(hdr.frameId, UI_MSG_AGENT_DESTROYED);
            FrameSubscribe(hdr.frameId, UI_MSG_AGENT_SELECTED);
            FrameSubscribe(hdr.frameId, UI_MSG_SKILL_INSTANT_USED);
            FrameSubscribe(hdr.frameId, UI_MSG_SKILL_ACTIVATION_STARTED);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete MonitorOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Monitor * m = MonitorOf(hdr);
    if (!m)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case UI_MSG_SKILL_INSTANT_USED:
        case UI_MSG_SKILL_ACTIVATION_STARTED:
            MonitorEvent(*m, hdr.msgId, msg);
            return 0;
        case UI_MSG_AGENT_SELECTED:
            // The fifth word of the message is taken as the selected agent.
            if (const auto * w = static_cast<const uint32_t *>(msg))
                Selected(*m, w[4]);
            return 0;
        case UI_MSG_AGENT_DESTROYED: {
            // Here the message pointer is itself the agent id, unlike the skill events, which
            // point to words.
            const unsigned agent = (unsigned)(uintptr_t)msg;
            if (const FrameId monitor = AgentMonitorOf(*m, agent))
                FrameDestroy(monitor);
            return 0;
        }
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            GmLayoutFillChildren(hdr.frameId, l->width, l->height);
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmSkillAgentMonitorProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!*hdr.param);
            // A create message points to the creation parameter, so the agent id that MonitorEvent
            // packed with Word is read through one more pointer.
            const unsigned agent = (unsigned)(uintptr_t)(msg ? *static_cast<void **>(msg) : nullptr);
            ASSERT(agent);
            *hdr.param = new AgentMonitor{ hdr.frameId, agent, CHILD_WARMUP_FIRST, CHILD_FAST_BOOST_FIRST, 0 };
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            for (uint32_t id : { UI_MSG_SKILL_ACTIVATION_STARTED, UI_MSG_SKILL_INSTANT_USED, UI_MSG_SKILL_ACTIVATION_DONE, UI_MSG_SKILL_ACTIVATION_STOPPED })
                FrameSubscribe(hdr.frameId, id);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            delete AgentOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    AgentMonitor * a = AgentOf(hdr);
    if (!a)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case UI_MSG_SKILL_ACTIVATION_STARTED:
        case UI_MSG_SKILL_INSTANT_USED:
        case UI_MSG_SKILL_ACTIVATION_DONE:
        case UI_MSG_SKILL_ACTIVATION_STOPPED:
            AgentEvent(*a, hdr.msgId, static_cast<const uint32_t *>(msg));
            return 0;
        // Sets the ids the next events will use; the data must hold two of them, the activation id
        // first.
        case GM_SKILL_MONITOR_MSG_SET_IDS:
            if (const auto * ids = static_cast<const int32_t *>(msg)) {
                a->current = ids[0];
                a->nextInstant = ids[1];
            }
            return 0;
        case FRAME_MSG_TIMER:
            if (const auto * t = static_cast<const FrameMsgTimer *>(msg)) {
                const int32_t code = (int32_t)t->code;
                // The range check keeps a timer code outside both icon ranges from being taken for
                // a child.
                const bool inRange = (code >= CHILD_FAST_BOOST_FIRST && code < CHILD_FAST_BOOST_TERM) || (code >= CHILD_WARMUP_FIRST && code < CHILD_WARMUP_TERM);
                if (const FrameId icon = inRange ? FrameGetChild(hdr.frameId, code) : 0)
                    FrameFade(icon, 1, 0, 1, 1);
            }
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->notifyId == FRAME_NOTIFY_EX + 1 && !n->param && GmIsReportKeyDown()) {
                // The monitor doesn't record which skill a child shows, so it asks the icon that
                // was clicked.
                unsigned skill = 0;
                FrameSendMessage(n->frameId, GM_CTL_SKILL_PROGRESS_MSG_GET_SKILL, nullptr, &skill);
                CharCliSendReportSkill(a->m_agentId, skill);
            }
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            // Activation icons fill the frame, and instant ones are shifted by half the shorter
            // side. In a frame of 60 by 40, m is 40 and an instant icon goes from (20, -20) to
            // (60, 40). The test below needs the fast boost ids to lie under the warm-up ids.
            const float m = std::fmin(l->width, l->height);
            for (FrameId c = FrameGetRelative(hdr.frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(hdr.frameId, FRAME_REL_NEXT_CHILD, c)) {
                const int32_t code = FrameGetChildId(c);
                if (code >= CHILD_WARMUP_FIRST)
                    FrameSetRect(c, { 0, 0 }, { l->width, l->height });
                else
                    FrameSetRect(c, { m / 2, -m / 2 }, { l->width, l->height });
            }
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmSkillWarmupProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!*hdr.param && "!*hdr.param");
            *hdr.param = new Warmup{ hdr.frameId, CHILD_FAST_BOOST_FIRST, 0 };
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            FrameSubscribe(hdr.frameId, UI_MSG_SKILL_ACTIVATION_DONE);
            FrameSubscribe(hdr.frameId, UI_MSG_SKILL_ACTIVATION_STOPPED);
            FrameSubscribe(hdr.frameId, UI_MSG_SKILL_ACTIVATION_STARTED);
            return 0;
        case FRAME_MSG_DESTROY:
            delete WarmupOf(hdr);
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    Warmup * b = WarmupOf(hdr);
    if (!b)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case UI_MSG_SKILL_ACTIVATION_STARTED:
        case UI_MSG_SKILL_ACTIVATION_DONE:
        case UI_MSG_SKILL_ACTIVATION_STOPPED:
            WarmupEvent(*b, hdr.msgId, static_cast<const uint32_t *>(msg));
            return 0;
        case GM_SKILL_MONITOR_MSG_SET_IDS:
            // Only the first id is read, because this bar has a single range of icons.
            if (const auto * ids = static_cast<const int32_t *>(msg))
                b->current = ids[0];
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            // An icon's own notification starts its fade; notifications from children outside the
            // icon range are ignored.
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->notifyId == FRAME_NOTIFY_EX && n->childId >= CHILD_FAST_BOOST_FIRST && n->childId < CHILD_FAST_BOOST_TERM)
                FrameFade(n->frameId, 1, 0, 1, 5);
            return 0;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            GmLayoutFillChildren(hdr.frameId, l->width, l->height);
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            // The height is 8% of the width, at most the height offered but never under 20. A
            // width of 1000 with 60 offered gives 80, cut to 60; a width of 200 gives 16, raised
            // to 20.
            if (m->size)
                *m->size = { m->width, std::fmax(20.0f, std::fmin(0.08f * m->width, m->height)) };
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
