// The agent status panel and the game view's target frame.
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/gmcoreaction.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/agent/agent.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <cmath>

namespace {

// The same bit is tested in three places: the status from AvGetStatus, the status inside a
// CharStatInfo, and the changed and status words of the effect flags message.
constexpr uint32_t STATUS_DEAD = 0x10;
constexpr uint32_t UI_MSG_AGENT_CREATED_ID = 0x10000007;
constexpr uint32_t UI_MSG_AGENT_EFFECT_FLAGS_ID = 0x10000009;
constexpr uint32_t BAR_STYLE = 0x8100;
// BAR_STYLE with 0x10000 added. BAR_STYLE_ALT is not a style by itself: OnCreate ORs it into
// whichever of the two was picked.
constexpr uint32_t BAR_STYLE_PROPORTIONAL = 0x18100;
constexpr uint32_t BAR_STYLE_ALT = 0x20000;
constexpr uint32_t NAME_STYLE = 0x100;
// NAME_STYLE with 0x1000 added. The two constants after it are ORed in as extras.
constexpr uint32_t NAME_STYLE_NO_DOT = 0x1100;
constexpr uint32_t NAME_STYLE_ALT = 0x4000;
constexpr uint32_t NAME_STYLE_ASSUME_FULL = 0x8000;
constexpr uint32_t NAME_TEXT_FLAGS = 0x10;
constexpr uint32_t MOUSE_FLAGS = 0x11;
// Used by both GmAgentStatusMeasure and OnLayout. The two must agree, or the health bar gains or
// loses height when an energy bar sits above it.
constexpr float ENERGY_HEIGHT = 12;
constexpr float PLAIN_HEIGHT = 22;
constexpr uint32_t TEXT_NUMBER = 4;
// The largest magnitude the text and the bar take as a whole number.
constexpr float NUMBER_LIMIT = 0x1FFFFF;
constexpr uint32_t NOTIFY_SELECTED = 6;

// Skins and colours of the stat look.
constexpr uint32_t SKIN_INACTIVE = 2;
constexpr uint32_t SKIN_ENERGY = 3;
constexpr uint32_t SKIN_HEALTH = 5;
constexpr uint32_t SKIN_UNKNOWN = 8;
constexpr uint32_t COLOR_NOT_LIVE = 7;

// Limits v to the range -limit to limit. A NaN is the one value not equal to itself, so the test
// turns it into 0 before it can pass through the comparisons below; infinities end up at the
// limit.
float Clamped (float v, float limit) {
    if (!(v == v))
        return 0;
    return MathMax(-limit, MathMin(v, limit));
}

// Clamping comes before rounding, so the result fits an int32_t whatever the input. Halves round
// away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundClamped (float v) {
    return (int32_t)std::lround(Clamped(v, NUMBER_LIMIT));
}

// Turns a fraction into whole bar steps, 0 to AGENT_STATUS_BAR_STEPS, which is the maximum
// OnCreate gives each bar. NaN and negative fractions give 0, and anything above 1 gives a full
// bar.
uint32_t Steps (float fraction) {
    const float f = MathMax(0.0f, MathMin(fraction == fraction ? fraction : 0.0f, 1.0f));
    return (uint32_t)std::lround(f * (float)AGENT_STATUS_BAR_STEPS);
}

// Carries a plain number in a message's pointer argument. The receiver must cast it back, as
// Private does, and not dereference it.
void * Word (uintptr_t v) {
    return reinterpret_cast<void *>(v);
}

// A zero frame is skipped. Children exist only for some styles, so callers can pass the result of
// Child() straight in without testing it.
void Send (FrameId frame, uint32_t msgId, uintptr_t word) {
    if (frame)
        FrameSendMessage(frame, msgId, Word(word), nullptr);
}

bool Outpost () {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

// The panel behind GmAgentStatusProc. Requests come in through Private, broadcasts through
// OnInterface, and mouse and layout events through the overrides. They change m_agent, m_player or
// m_flags, and the result is then pushed out to the children: Highlight sends colours and
// highlights, UpdateBars sends the stats. Which children exist is fixed by the frame's style at
// creation, except the party icon, which GmAgentStatusSetPlayer makes and destroys.
class CAgentStatus final : public UiCtlInstance {
public:
    unsigned m_agent = 0;
    // Zero when the panel was given an agent directly. When set, it decides what the name child is
    // bound to and which select message a click broadcasts.
    unsigned m_player = 0;
    // AGENT_STATUS_FLAG_ bits. Changing them does not redraw anything; Highlight must run
    // afterwards for the name and the bars to follow.
    uint32_t m_flags = 0;

    // Testing against all bits returns the whole style word.
    uint32_t Style () const { return FrameTestStyles(m_frameId, 0xffffffff); }
    bool Has (uint32_t bits) const { return FrameTestStyles(m_frameId, bits) != 0; }
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Handles the panel's own messages. Returns true with an answer of 0 for a message it knows,
    // and false for any other id, leaving the answer untouched. The SET messages carry a plain
    // number in msg, while the two NAME messages pass msg on to the name child unchanged.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        CAgentStatus * self = static_cast<CAgentStatus *>(Ptr(hdr));
        const uintptr_t word = reinterpret_cast<uintptr_t>(msg);
        switch (hdr.msgId) {
            case AGENT_STATUS_MSG_SET_AGENT:
                self->GmAgentStatusSetAgent((unsigned)word, 0);
                break;
            case AGENT_STATUS_MSG_SET_ACTIVE:
                self->SetActive(word != 0);
                break;
            case AGENT_STATUS_MSG_SET_PLAYER:
                self->GmAgentStatusSetPlayer((unsigned)word);
                break;
            // Sets the flag directly, without comparing against the manual target. In an outpost
            // this is also how a selection gets cleared, since GmAgentStatusUpdateSelected leaves
            // the flag alone there. The value lasts until the next GmAgentStatusSetAgent
            // recomputes it.
            case AGENT_STATUS_MSG_SET_SELECTED:
                self->SetFlag(AGENT_STATUS_FLAG_SELECTED, word != 0);
                self->Highlight();
                break;
            case AGENT_STATUS_MSG_NAME_TEXT:
                if (const FrameId name = self->Child(AGENT_STATUS_CHILD_NAME))
                    FrameSendMessage(name, AGENT_NAME_MSG_SET_NAME, msg, nullptr);
                break;
            case AGENT_STATUS_MSG_NAME_PROFESSION:
                if (const FrameId name = self->Child(AGENT_STATUS_CHILD_NAME))
                    FrameSendMessage(name, AGENT_NAME_MSG_SET_PROFESSION, msg, nullptr);
                break;
            case AGENT_STATUS_MSG_GET_FLAGS:
                if (result)
                    *static_cast<uint32_t *>(result) = self->m_flags;
                break;
            default:
                return false;
        }
        *answer = 0;
        return true;
    }

    // Children are created before GmAgentStatusSetAgent runs, because that call sends them their
    // first state; a child made later would miss it. The creation parameter is the agent id
    // itself, as a number.
    void OnCreate (void * param) override {
        const uint32_t style = Style();
        uint32_t barStyle = (style & AGENT_STATUS_STYLE_PROPORTIONAL) ? BAR_STYLE_PROPORTIONAL : BAR_STYLE;
        if (style & AGENT_STATUS_STYLE_CHILD_ALT)
            barStyle |= BAR_STYLE_ALT;
        if (style & AGENT_STATUS_STYLE_SHOW_ACTION)
            FrameCreate(m_frameId, 0x100, AGENT_STATUS_CHILD_ACTION, GmCoreActionProc, nullptr, nullptr);
        auto bar = [&] (int32_t id) {
            const FrameId b = FrameCreate(m_frameId, barStyle, id, UiCtlProgressStatProc, nullptr, nullptr);
            // Sets the bar's scale to the unit that Steps produces, so later values can be sent as
            // they are.
            Send(b, CTL_PROGRESS_MSG_SET_MAX, AGENT_STATUS_BAR_STEPS);
            // The lower layer keeps the bar behind the name and dot, which OnLayout places over
            // it.
            FrameSetLayer(b, -1);
        };
        if (style & AGENT_STATUS_STYLE_SHOW_ENERGY)
            bar(AGENT_STATUS_CHILD_ENERGY);
        if (style & AGENT_STATUS_STYLE_SHOW_HEALTH)
            bar(AGENT_STATUS_CHILD_HEALTH);
        if (!(style & AGENT_STATUS_STYLE_BARS_ONLY)) {
            if (!(style & AGENT_STATUS_STYLE_NO_DOT))
                FrameCreate(m_frameId, 0x100, AGENT_STATUS_CHILD_DOT, GmAgentStatusDotProc, nullptr, nullptr);
            uint32_t nameStyle = (style & AGENT_STATUS_STYLE_NO_DOT) ? NAME_STYLE_NO_DOT : NAME_STYLE;
            if (style & AGENT_STATUS_STYLE_CHILD_ALT)
                nameStyle |= NAME_STYLE_ALT;
            if (style & AGENT_STATUS_STYLE_ASSUME_FULL)
                nameStyle |= NAME_STYLE_ASSUME_FULL;
            const FrameId name = FrameCreate(m_frameId, nameStyle, AGENT_STATUS_CHILD_NAME, GmAgentNameProc, nullptr, nullptr);
            Send(name, AGENT_NAME_MSG_SET_TEXT_FLAGS, NAME_TEXT_FLAGS);
        }
        GmAgentStatusSetAgent((unsigned)reinterpret_cast<uintptr_t>(param), 0);
        // Bars are refreshed by polling on each tick. A panel without bars has nothing to poll, so
        // it takes no ticks.
        if (style & (AGENT_STATUS_STYLE_SHOW_ENERGY | AGENT_STATUS_STYLE_SHOW_HEALTH))
            FrameSubscribe(m_frameId, FRAME_MSG_TICK);
        // UI_MSG_PARTY_PLAYER_FLAG1_CHANGED is not in this list; GmAgentStatusSetPlayer subscribes
        // to it while a party icon exists.
        for (uint32_t id : { UI_MSG_AGENT_CREATED_ID, UI_MSG_AGENT_DESTROYED, UI_MSG_AGENT_EFFECT_FLAGS_ID, UI_MSG_AGENT_SELECTED })
            FrameSubscribe(m_frameId, id);
    }

    void SetFlag (uint32_t flag, bool on) {
        if (on)
            m_flags |= flag;
        else
            m_flags &= ~flag;
    }

    // The state flags from the agent (the inactive flag is the owner's).
    void GmAgentStatusUpdateFlags () {
        const unsigned agent = m_agent;
        // Everything except the inactive flag is rebuilt from current state, so nothing of the
        // previous agent is left over.
        const uint32_t keep = m_flags & AGENT_STATUS_FLAG_INACTIVE;
        m_flags = keep;
        // The order of the tests matters: the status is read only for a nonzero agent whose
        // character is known.
        SetFlag(AGENT_STATUS_FLAG_DEAD, agent && AvIsCharKnown(agent) && (AvGetStatus(agent) & STATUS_DEAD));
        SetFlag(AGENT_STATUS_FLAG_SELECTED, agent && agent == AvGetManualTarget());
        SetFlag(AGENT_STATUS_FLAG_MOUSE_OVER, FrameIsMouseOver(m_frameId));
        // Without the GREY_ABSENT style the flag stays clear, even if the agent does not validate.
        SetFlag(AGENT_STATUS_FLAG_ABSENT, Has(AGENT_STATUS_STYLE_GREY_ABSENT) && !AvValidate(agent));
    }

    // The common path for every change of subject, also used by GmAgentStatusSetPlayer and
    // OnCreate. The fields are stored first, then the flags are derived from them, and only then
    // are the children told, since Highlight and UpdateBars read both. Setting the same agent
    // again still refreshes everything but the bar reset.
    void GmAgentStatusSetAgent (unsigned agent, unsigned player) {
        // Takes the previous agent's colour and skin off the bars. This is skipped when the agent
        // is unchanged, so a plain refresh does not pass through the neutral look.
        if (agent != m_agent)
            for (int32_t id : { AGENT_STATUS_CHILD_HEALTH, AGENT_STATUS_CHILD_ENERGY }) {
                const FrameId b = Child(id);
                Send(b, UI_CTL_PROGRESS_MSG_SET_COLOR_ID, AGENT_STATUS_COLOR_NONE);
                Send(b, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, AGENT_STATUS_SKIN_NEUTRAL);
            }
        m_agent = agent;
        m_player = player;
        GmAgentStatusUpdateFlags();
        Highlight();
        if (Has(AGENT_STATUS_STYLE_SHOW_ACTION))
            Send(Child(AGENT_STATUS_CHILD_ACTION), CORE_ACTION_MSG_SET_AGENT, agent);
        // The name follows the player record when there is one, whatever agent id came with it;
        // the bars and the dot use the agent in both cases.
        if (player)
            Send(Child(AGENT_STATUS_CHILD_NAME), AGENT_NAME_MSG_SET_PLAYER, player);
        else
            Send(Child(AGENT_STATUS_CHILD_NAME), AGENT_NAME_MSG_SET_AGENT, agent);
        const FrameId dot = Child(AGENT_STATUS_CHILD_DOT);
        Send(dot, AGENT_STATUS_DOT_MSG_SET_AGENT, agent);
        if (dot)
            FrameShow(dot, !(m_flags & AGENT_STATUS_FLAG_INACTIVE));
        FrameSetMouseFlags(m_frameId, MOUSE_FLAGS, 0);
        // The selected flag was already worked out above from the same manual target, so this call
        // changes no flag. What it adds is the notification to the parent in an outpost when this
        // agent is the selected one.
        GmAgentStatusUpdateSelected(AvGetManualTarget());
        UpdateBars();
        // The name's alignment in OnLayout depends on the agent, so a new agent needs a new
        // layout.
        FrameUpdateLayout(m_frameId);
    }

    // Binds the panel to a player through that player's current agent, looked up once here. The
    // party icon is dropped and, where wanted, built afresh, so an old one cannot outlive the
    // player it belonged to.
    void GmAgentStatusSetPlayer (unsigned player) {
        GmAgentStatusSetAgent(player ? CharCliPlayerGetAgent(player) : 0, player);
        if (const FrameId icon = Child(AGENT_STATUS_CHILD_PARTY_ICON))
            FrameDestroy(icon);
        unsigned position = 0;
        // The icon is for a member of the own party (party 0) other than the controlled character,
        // in an outpost and not while observing. m_agent already holds the new player's agent,
        // because GmAgentStatusSetAgent ran first.
        const bool wanted = player && PartyCliFindPlayer(0, player, &position) && m_agent != CharCliAgentGetControlled() && Outpost() && !MissionCliIsObserver();
        if (wanted) {
            const FrameId icon = FrameCreate(m_frameId, 0, AGENT_STATUS_CHILD_PARTY_ICON, GmAgentStatusPartyIconProc, nullptr, nullptr);
            FrameSetLayer(icon, 1);
            FrameSubscribe(m_frameId, UI_MSG_PARTY_PLAYER_FLAG1_CHANGED);
            // Sets the icon's first visibility from the party state; later changes arrive as
            // messages.
            UpdatePartyIcon();
        } else
            FrameUnsubscribe(m_frameId, UI_MSG_PARTY_PLAYER_FLAG1_CHANGED);
        FrameUpdateLayout(m_frameId);
    }

    // The icon frame stays in place while hidden, so a state change only toggles it. Does nothing
    // when the panel has no icon.
    void UpdatePartyIcon () {
        if (const FrameId icon = Child(AGENT_STATUS_CHILD_PARTY_ICON))
            FrameShow(icon, PartyCliGetPlayerState2(0, m_player));
    }

    void SetActive (bool active) {
        SetFlag(AGENT_STATUS_FLAG_INACTIVE, !active);
        if (const FrameId dot = Child(AGENT_STATUS_CHILD_DOT))
            FrameShow(dot, active);
        Send(Child(AGENT_STATUS_CHILD_NAME), AGENT_NAME_MSG_SET_AUTO, active ? 1 : 0);
        // In an outpost an inactive panel keeps its mouse input; elsewhere it gives it up until it
        // is made active again or an agent is set.
        if (active || Outpost())
            FrameSetMouseFlags(m_frameId, MOUSE_FLAGS, 0);
        else
            FrameSetMouseFlags(m_frameId, 0, MOUSE_FLAGS);
        Highlight();
        UpdateBars();
        // Showing or hiding the dot changes the room left for the name, as OnLayout reserves space
        // only for a shown dot.
        FrameUpdateLayout(m_frameId);
    }

    // Pushes m_flags out to the children. The bars react only with the HIGHLIGHT style, but the
    // name colour is sent in every style, because the inactive, dead and absent colours do not
    // depend on it.
    void Highlight () {
        if (Has(AGENT_STATUS_STYLE_HIGHLIGHT))
            for (int32_t id : { AGENT_STATUS_CHILD_HEALTH, AGENT_STATUS_CHILD_ENERGY }) {
                const FrameId b = Child(id);
                Send(b, UI_CTL_PROGRESS_MSG_SET_HIGHLIGHT, (m_flags & AGENT_STATUS_FLAG_MOUSE_OVER) ? 1 : 0);
                Send(b, UI_CTL_PROGRESS_MSG_SET_SELECTED, (m_flags & AGENT_STATUS_FLAG_SELECTED) ? 1 : 0);
            }
        uint32_t color = GmAgentStatusNameColor(m_flags, Style());
        if (const FrameId name = Child(AGENT_STATUS_CHILD_NAME))
            FrameSendMessage(name, AGENT_NAME_MSG_SET_COLOR, &color, nullptr);
    }

    // Outside an outpost the flag follows the manual target both ways. In an outpost it is set
    // here but not cleared: if the panel holds agent 5 and the target moves from 5 to 9, the flag
    // stays until SET_SELECTED or a new agent changes it.
    void GmAgentStatusUpdateSelected (unsigned manual) {
        // An empty panel must not count as selected when there is no manual target, although both
        // ids are then 0.
        const bool selected = m_agent && m_agent == manual;
        const uint32_t before = m_flags;
        if (selected)
            m_flags |= AGENT_STATUS_FLAG_SELECTED;
        else if (!Outpost())
            m_flags &= ~AGENT_STATUS_FLAG_SELECTED;
        if (before != m_flags)
            Highlight();
        // Sent whenever the flag is set, not just when it changed, so the parent may hear of the
        // same selection repeatedly.
        if (Outpost() && (m_flags & AGENT_STATUS_FLAG_SELECTED))
            FrameNotifyParent(m_frameId, NOTIFY_SELECTED, 1, nullptr);
    }

    // Puts a bar without usable stats into a blank state: no fill, no number, no arrows, and the
    // ghost marker at the full width. The bar must exist, as one message here bypasses Send and
    // its check.
    void Cleared (FrameId bar, uint32_t skin) {
        Send(bar, CTL_PROGRESS_MSG_SET_CURR, 0);
        FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, nullptr, nullptr);
        Send(bar, UI_CTL_PROGRESS_MSG_SET_GHOST, AGENT_STATUS_BAR_STEPS);
        Send(bar, UI_CTL_PROGRESS_MSG_SET_ARROWS, 0);
        Send(bar, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, skin);
        Send(bar, UI_CTL_PROGRESS_MSG_SET_COLOR_ID, AGENT_STATUS_COLOR_NONE);
    }

    // Computes the look first and then sends all of it, so nothing from an earlier Cleared or
    // another agent stays on the bar. Like Cleared, it needs a bar that exists.
    void GmAgentStatusSetBar (FrameId bar, uint32_t skin, uint32_t color, const CharStatInfo & stat, float regenScale, float minimum, float cap) {
        const GmAgentStatusBarLook look = GmAgentStatusComputeBar(stat, Has(AGENT_STATUS_STYLE_BARS_ONLY), (stat.status & STATUS_DEAD) != 0, regenScale, minimum, cap);
        Send(bar, CTL_PROGRESS_MSG_SET_CURR, look.value);
        // A negative number means no text, and the null text then removes any number shown before.
        if (look.number >= 0)
            FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, const_cast<wchar_t *>(TextEncodeFormat(TEXT_NUMBER, 1, (uint32_t)look.number, 0)), nullptr);
        else
            FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, nullptr, nullptr);
        Send(bar, UI_CTL_PROGRESS_MSG_SET_GHOST, look.marker);
        // Arrows can be negative. The cast through uint32_t keeps them as a 32-bit pattern, so -3
        // travels as 0xFFFFFFFD on 64-bit builds too and is not sign-extended to the full word.
        Send(bar, UI_CTL_PROGRESS_MSG_SET_ARROWS, (uintptr_t)(uint32_t)look.pips);
        Send(bar, UI_CTL_PROGRESS_MSG_SET_COLOR_ID, color);
        Send(bar, UI_CTL_PROGRESS_MSG_SET_STAT_SKIN, skin);
    }

    void UpdateBars () {
        GmAgentStatusUpdateEnergy();
        GmAgentStatusUpdateHealth();
    }

    void GmAgentStatusUpdateEnergy () {
        const bool inactive = (m_flags & AGENT_STATUS_FLAG_INACTIVE) != 0;
        const bool known = m_agent && AvIsCharKnown(m_agent);
        if (const FrameId bar = Child(AGENT_STATUS_CHILD_ENERGY)) {
            // Inactive comes before known: an inactive panel shows blank bars even if the
            // character's stats are available.
            if (inactive)
                Cleared(bar, SKIN_INACTIVE);
            else if (known) {
                CharStatInfo stat = {};
                AvGetEnergy(m_agent, &stat);
                // The regeneration scale of 0.33 means one arrow per 0.33 points. With a maximum
                // of 30 and a rate of 0.033, 0.99 / 0.33 gives 3 arrows. The minimum of 0 lets the
                // number reach 0, unlike health.
                GmAgentStatusSetBar(bar, SKIN_ENERGY, AGENT_STATUS_COLOR_NONE, stat, 0.33f, 0, 0);
            } else
                Cleared(bar, SKIN_UNKNOWN);
        }
    }

    void GmAgentStatusUpdateHealth () {
        const bool inactive = (m_flags & AGENT_STATUS_FLAG_INACTIVE) != 0;
        const bool known = m_agent && AvIsCharKnown(m_agent);
        if (const FrameId bar = Child(AGENT_STATUS_CHILD_HEALTH)) {
            if (inactive)
                Cleared(bar, SKIN_INACTIVE);
            else if (known) {
                CharStatInfo stat = {};
                AvGetHealth(m_agent, &stat);
                // Skin, colour and cap are worked out again on every update, so a status change
                // shows at the next tick at the latest.
                const GmAgentStatusHealthLook look = GmAgentStatusHealthStyle(Style(), stat.status, AvIsCharView(m_agent), AvGetColorId(m_agent));
                // One arrow stands for 2 points: a rate of -0.0125 on a maximum of 480 is -6, so
                // -3 arrows. The minimum of 1 keeps a living character from reading 0 when its
                // health is below one point.
                GmAgentStatusSetBar(bar, look.skin, look.color, stat, 2, 1, look.cap);
            } else if (Has(AGENT_STATUS_STYLE_ASSUME_FULL)) {
                // An unknown character gets a made-up stat here, so the bar is drawn by the same
                // path as a real one instead of being blanked.
                const CharStatInfo full = { 1, 1, 0, 1, 0 };
                GmAgentStatusSetBar(bar, SKIN_HEALTH, AGENT_STATUS_COLOR_NONE, full, 2, 1, 0);
            } else
                Cleared(bar, SKIN_UNKNOWN);
        }
    }

    void OnTick (const FrameMsgTick &) override { UpdateBars(); }

    void OnAppMessage (const FrameMsgAppMessage &) override {}

    void OnMouseOver (bool over) override {
        // The event is the source of this flag between agent changes; GmAgentStatusUpdateFlags
        // asks the frame again when a new agent is set.
        SetFlag(AGENT_STATUS_FLAG_MOUSE_OVER, over);
        Highlight();
    }

    void OnEnable (bool enabled) override {
        if (enabled)
            FrameSetMouseFlags(m_frameId, MOUSE_FLAGS, 0);
        else
            FrameSetMouseFlags(m_frameId, 0, MOUSE_FLAGS);
    }

    // Reacts to button 0 alone. The call-out runs before the selection is broadcast, so it
    // concerns the agent the panel held when it was clicked.
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button != 0)
            return;
        if (Has(AGENT_STATUS_STYLE_BARS_ONLY))
            CallOut();
        // The second field is a player id or an agent id. The receiver tells them apart by the
        // message id, which the next statement picks by the same test on m_player.
        UiMsgGameSelect select = { GmAgentStatusClickFlags(Style(), mouse.doubleClick != 0), m_player ? m_player : m_agent };
        FrameBroadcast(m_player ? UI_MSG_GAME_SELECT_PLAYER : UI_MSG_GAME_SELECT, &select, nullptr);
        if (Outpost() && FrameIsValid(m_frameId))
            FrameNotifyParent(m_frameId, NOTIFY_SELECTED, 1, nullptr);
    }

    // With the call-out key held, a click on a bar tells the party about
    // the character: dead, or its health and its energy as shown.
    void CallOut () {
        // The bars that exist decide what can be called out, so a panel with health alone reports
        // health alone.
        const bool health = Child(AGENT_STATUS_CHILD_HEALTH) != 0;
        const bool energy = Child(AGENT_STATUS_CHILD_ENERGY) != 0;
        if (!(health || energy) || !m_agent || !AvIsCharKnown(m_agent) || !GmChatIsHoldKeyDown())
            return;
        // Up to two actions go out, health before energy; unused slots hold NONE and are skipped.
        for (unsigned kind : GmAgentStatusCallOuts(health, energy, (m_flags & AGENT_STATUS_FLAG_DEAD) != 0))
            if (kind != AGENT_STATUS_CALL_OUT_NONE)
                (void)CharCliSendAgentAction(kind, m_agent);
    }

    // Works inward on one rectangle, m, from which each placement or consumed margin may take
    // room, so the order of steps sets the layout. The action icon goes first to stay outside the
    // bars; the name goes last and gets what remains.
    void OnLayout (const FrameMsgLayout & layout) override {
        MathRect m = { 0, 0, layout.width, layout.height };
        if (const FrameId action = Child(AGENT_STATUS_CHILD_ACTION)) {
            FrameMarginsPlace(action, FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTER | FRAME_MARGINS_CONSUME_WIDTH, &m, nullptr);
            FrameMarginsConsume(3, FRAME_MARGINS_LEFT, &m);
        }
        const FrameId energy = Child(AGENT_STATUS_CHILD_ENERGY);
        const FrameId health = Child(AGENT_STATUS_CHILD_HEALTH);
        if (energy) {
            if (health) {
                FrameMarginsParams p = { 8, 0, ENERGY_HEIGHT, 0, 0, 0, 0 };
                FrameMarginsPlace(energy, 0x121, &m, &p);
            } else {
                // A copy is handed out so that filling it leaves m whole for the labels, which lie
                // on top of the bar.
                MathRect all = m;
                FrameMarginsPlace(energy, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &all, nullptr);
            }
        }
        if (health) {
            // Also a copy, for the same reason: the dot, party icon and name are laid over the
            // health bar.
            MathRect rest = m;
            FrameMarginsPlace(health, FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &rest, nullptr);
        }
        // The insets come after the bars are placed, so the bars reach the edges while the labels
        // keep clear of them.
        FrameMarginsConsume(3, FRAME_MARGINS_LEFT, &m);
        FrameMarginsConsume(4, FRAME_MARGINS_RIGHT, &m);
        if (const FrameId icon = Child(AGENT_STATUS_CHILD_PARTY_ICON))
            FrameMarginsPlace(icon, FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTER | FRAME_MARGINS_CONSUME_WIDTH, &m, nullptr);
        const FrameId dot = Child(AGENT_STATUS_CHILD_DOT);
        // A hidden dot takes no room, which gives its width to the name.
        if (dot && FrameIsShown(dot)) {
            FrameMarginsPlace(dot, FRAME_MARGINS_RIGHT | FRAME_MARGINS_CENTER | FRAME_MARGINS_CONSUME_WIDTH, &m, nullptr);
            FrameMarginsConsume(4, FRAME_MARGINS_RIGHT, &m);
        }
        if (const FrameId name = Child(AGENT_STATUS_CHILD_NAME)) {
            // The label keeps inside the bar: a narrow bar gives it the
            // room left, where it keeps the name whole.
            const bool left = Has(AGENT_STATUS_STYLE_ASSUME_FULL) || (m_agent && AvIsCharView(m_agent));
            if (left)
                FrameMarginsConsume(2, FRAME_MARGINS_LEFT, &m);
            // The width is kept from going negative: if the earlier steps leave x0 at 20 and x1 at
            // 15, the name is offered 0 and not -5.
            FrameMarginsParams room = { 2, MathMax(m.x1 - m.x0, 0.0f), 0, 0, 0, 0, 0 };
            FrameMarginsPlace(name, left ? FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTER : FRAME_MARGINS_CENTER, &m, &room);
        }
    }

    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = GmAgentStatusMeasure(Style(), measure.width, measure.height);
    }

    // Broadcasts reach the frame through the base dispatcher as their own
    // ids; see GmAgentStatusProc.
    void OnInterface (uint32_t msgId, const void * msg) {
        switch (msgId) {
            case UI_MSG_AGENT_CREATED_ID:
            case UI_MSG_AGENT_DESTROYED: {
                const unsigned agent = (unsigned)reinterpret_cast<uintptr_t>(msg);
                // Broadcasts concern any agent, so the id must match this panel's. Zero is ruled
                // out first, as an empty panel would match it.
                if (agent && agent == m_agent && Has(AGENT_STATUS_STYLE_GREY_ABSENT)) {
                    SetFlag(AGENT_STATUS_FLAG_ABSENT, msgId == UI_MSG_AGENT_DESTROYED);
                    Highlight();
                }
                break;
            }
            case UI_MSG_AGENT_EFFECT_FLAGS_ID: {
                const AvMsgAgentEffectFlags * m = static_cast<const AvMsgAgentEffectFlags *>(msg);
                // The changed mask is checked as well as the agent, so other effect changes on the
                // same character cause no redraw.
                if (m && m->agent == m_agent && (m->changed & STATUS_DEAD)) {
                    SetFlag(AGENT_STATUS_FLAG_DEAD, (m->status & STATUS_DEAD) != 0);
                    Highlight();
                    // Redraws at once instead of waiting for the next tick.
                    UpdateBars();
                }
                break;
            }
            case UI_MSG_AGENT_SELECTED:
                if (msg)
                    GmAgentStatusUpdateSelected(static_cast<const AvMsgSelected *>(msg)->manual);
                break;
            case UI_MSG_PARTY_PLAYER_FLAG1_CHANGED: {
                // {party (0 the own one), the party's player record}
                const uintptr_t * words = static_cast<const uintptr_t *>(msg);
                const PartyPlayer * player = words ? reinterpret_cast<const PartyPlayer *>(words[1]) : nullptr;
                // Party 0 is tested before the record is used. Of the own party, only the player
                // shown here matters.
                if (words && words[0] == 0 && player && player->playerId == m_player)
                    UpdatePartyIcon();
                break;
            }
            default:
                break;
        }
    }
};

// The target frame.
class CAgentSelection final : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        // Clears every mouse flag on the frame itself; the panel and the clear button are frames
        // of their own with their own input.
        FrameSetMouseFlags(m_frameId, 0, 0xffffffff);
        FrameCreate(m_frameId, AGENT_STATUS_STYLE_SHOW_HEALTH | 0x100, AGENT_SELECTION_CHILD_PANEL, GmAgentStatusProc, nullptr, nullptr);
        const FrameId backdrop = FrameCreate(m_frameId, 0x80, AGENT_SELECTION_CHILD_BACKDROP, UiCtlTipProc, nullptr, nullptr);
        // Backdrop at -1, panel at the default layer and button at 1 give the drawing order from
        // back to front.
        FrameSetLayer(backdrop, -1);
        const FrameId button = FrameCreate(m_frameId, 0x100, AGENT_SELECTION_CHILD_CLEAR, GmAgentSelectionButtonProc, nullptr, nullptr);
        FrameSetLayer(button, 1);
        // Takes over the current target, since the subscription below reports only later
        // selections.
        Update();
        FrameSubscribe(m_frameId, UI_MSG_AGENT_SELECTED);
    }

    // Runs at creation and on each selection message. The panel shows the target from AvGetTarget,
    // while the manual target merely decides whether anything is visible: a target of 12 with no
    // manual target is set on the panel but stays hidden.
    void Update () {
        const unsigned t = AvGetTarget();
        const unsigned m = AvGetManualTarget();
        const FrameId panel = FrameGetChild(m_frameId, AGENT_SELECTION_CHILD_PANEL);
        Send(panel, AGENT_STATUS_MSG_SET_AGENT, t);
        const bool shown = t && m;
        if (shown) {
            // Visibility is read before the loop at the end changes it. A frame already on screen
            // fades in again to mark the update, while one that is just appearing starts at full
            // opacity.
            if (FrameIsShown(panel))
                FrameFade(panel, AGENT_SELECTION_FADE_FROM, 1, AGENT_SELECTION_FADE_SECONDS, 0);
            else
                FrameSetOpacity(panel, 1);
            // The team token is read only from a valid agent and is 0 otherwise. The name colour
            // starts at 0 and is filled in below for a live view, the one case in which
            // GmAgentSelectionBackdrop uses it.
            GmAgentSelectionFacts facts = { Outpost(), AvIsCharView(t), MissionCliGetMissionFlags(), AvGetAllegiance(t), AgentIsValid(t) ? AgentGetTeamToken(t) : 0, 0 };
            if (facts.liveView)
                AvGetNameColor(&facts.nameColor, t);
            uint32_t tint = GmAgentSelectionBackdrop(facts);
            FrameSendMessage(FrameGetChild(m_frameId, AGENT_SELECTION_CHILD_BACKDROP), UI_CTL_MSG_SET_TINT, &tint, nullptr);
        }
        // All three children switch together, so a button or backdrop is not left without its
        // panel.
        for (int32_t id : { AGENT_SELECTION_CHILD_PANEL, AGENT_SELECTION_CHILD_BACKDROP, AGENT_SELECTION_CHILD_CLEAR })
            FrameShow(FrameGetChild(m_frameId, id), shown);
    }

    void OnGetMargins (MathRect * margins) override {
        if (margins)
            *margins = { 0, 1, 0, 2 };
    }

    void OnChildNotify (const FrameNotify & notify) override {
        // Clearing the target changes nothing in this frame directly; the frame is updated when
        // the selection message comes back through GmAgentSelectionProc.
        if (notify.notifyId == 6 && notify.childId == AGENT_SELECTION_CHILD_CLEAR)
            AvSetTarget(0);
    }

    void OnLayout (const FrameMsgLayout & layout) override {
        MathRect m = { 0, 0, layout.width, layout.height };
        FrameMarginsConsume(7, FRAME_MARGINS_LEFT | FRAME_MARGINS_RIGHT, &m);
        FrameMarginsConsume(9, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_TOP, &m);
        // The button is placed before the panel because it takes its width out of m; the panel
        // then fills the rest.
        FrameMarginsPlace(FrameGetChild(m_frameId, AGENT_SELECTION_CHILD_CLEAR), FRAME_MARGINS_RIGHT | FRAME_MARGINS_CENTER | FRAME_MARGINS_CONSUME_WIDTH, &m, nullptr);
        FrameMarginsPlace(FrameGetChild(m_frameId, AGENT_SELECTION_CHILD_PANEL), FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &m, nullptr);
        // The backdrop covers the whole frame.
        MathRect all = { 0, 0, layout.width, layout.height };
        FrameMarginsPlace(FrameGetChild(m_frameId, AGENT_SELECTION_CHILD_BACKDROP), FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &all, nullptr);
    }

    void OnMeasure (const FrameMsgMeasure & measure) override {
        // The height is a fifth of the width, limited to the height on offer: 200 wide gives 40,
        // or 30 if only 30 is available.
        if (measure.size)
            *measure.size = { measure.width, MathMin(0.2f * measure.width, measure.height) };
    }
};

// One list is shared by all buttons of the class. It is made at class init and closed at class
// term, so a button draws nothing while it is null. The party icon's list below works the same
// way.
HFrameImageList s_buttonImages;
constexpr uint32_t ART_CLEAR_BUTTON = 293019;
HFrameImageList s_partyImages;
constexpr uint32_t ART_PARTY_ICON = 301080;

} // namespace


// The first matching state wins: inactive, then dead, then absent, then selected. A selected dead
// character therefore gets the dead colour, and selection shows in the name only with the
// HIGHLIGHT style.
uint32_t GmAgentStatusNameColor (uint32_t flags, uint32_t style) {
    if (flags & AGENT_STATUS_FLAG_INACTIVE)
        return AGENT_STATUS_COLOR_INACTIVE;
    if (flags & AGENT_STATUS_FLAG_DEAD)
        return AGENT_STATUS_COLOR_DEAD;
    if (flags & AGENT_STATUS_FLAG_ABSENT)
        return AGENT_STATUS_COLOR_ABSENT;
    if ((flags & AGENT_STATUS_FLAG_SELECTED) && (style & AGENT_STATUS_STYLE_HIGHLIGHT))
        return AGENT_STATUS_COLOR_SELECTED;
    return AGENT_STATUS_COLOR_NORMAL;
}

// Pure calculation from a stat to what the bar shows, without touching a frame. A cap of 0 or less
// means none. Number and arrows are filled in for the bars-only look; otherwise the number stays
// at -1, which GmAgentStatusSetBar takes as no text.
GmAgentStatusBarLook GmAgentStatusComputeBar (const CharStatInfo & stat, bool barsOnly, bool dead, float regenScale, float minimum, float cap) {
    GmAgentStatusBarLook look = { 0, 0, -1, 0 };
    const float raw = Clamped(stat.target, 1);
    // The fill does not pass the target, and the marker shows the target itself. A fraction of 0.5
    // with a target of 0.8 fills half and marks 0.8; a fraction of 0.9 with a target of 0.6 puts
    // both at 0.6.
    const float f = MathMin(Clamped(stat.fraction, 1), raw);
    const float maximum = (float)stat.maximum;
    if (barsOnly) {
        // The small addition makes up for float error before rounding down: a product of 28.9999
        // becomes 29.0009 and reads 29, not 28. Death overrides the minimum and gives 0. The clamp
        // keeps the value within range for the integer cast.
        look.number = dead ? 0 : (int32_t)std::floor(Clamped(MathMax(minimum, f * maximum) + 0.001f, NUMBER_LIMIT));
        if (look.number < 0)
            look.number = 0;
        // The rate is a fraction of the maximum, so it is turned into points before being divided
        // into arrows. A scale of 0 or less gives no arrows, which also avoids dividing by zero.
        look.pips = regenScale > 0 ? RoundClamped(Clamped(stat.rate, NUMBER_LIMIT) * maximum / regenScale) : 0;
    }
    if (cap <= 0) {
        look.value = Steps(f);
        look.marker = MathMax(Steps(raw), look.value);
    } else {
        // With a cap the whole range is squeezed below it and the marker stays at the cap. At a
        // cap of 0.8, half health fills 0.4 of the bar and full health just reaches the marker.
        // The number above is not scaled.
        look.value = Steps(f * cap);
        look.marker = Steps(cap);
    }
    return look;
}

GmAgentStatusHealthLook GmAgentStatusHealthStyle (uint32_t style, uint32_t status, bool liveView, uint8_t colorId) {
    // This style ignores the status bits altogether. The agent's colour id is used if the view is
    // live and the id is no higher than AGENT_STATUS_COLOR_NONE; otherwise COLOR_NOT_LIVE replaces
    // it.
    if (style & AGENT_STATUS_STYLE_HEALTH_COLOR_ID)
        return { SKIN_HEALTH, liveView && colorId <= AGENT_STATUS_COLOR_NONE ? (uint32_t)colorId : COLOR_NOT_LIVE, 0 };
    uint32_t skin = SKIN_HEALTH;
    // One skin is chosen, the first match winning: status 0x41 gives skin 7, not 0.
    if (status & 0x40)
        skin = 7;
    else if (status & 0x01)
        skin = 0;
    else if (status & 0x400)
        skin = 1;
    // The cap is independent of the skin, so status 0x21 gives skin 0 together with a cap of 0.8.
    return { skin, AGENT_STATUS_COLOR_NONE, (status & 0x20) ? 0.8f : 0.0f };
}

// The proportional look makes the bar 8 percent as thick as its longer side, no thicker than the
// room offered but at least 4. An area of 200 by 50 gives 200 by 16; one of 30 by 50 is upright
// and gives 4 by 50. The plain look has a fixed height and ignores the height offered.
MathVec2 GmAgentStatusMeasure (uint32_t style, float width, float height) {
    MathVec2 size;
    if (style & AGENT_STATUS_STYLE_PROPORTIONAL) {
        if (width >= height)
            size = { width, MathMax(MathMin(0.08f * width, height), 4.0f) };
        else
            size = { MathMax(MathMin(0.08f * height, width), 4.0f), height };
    } else
        size = { width, PLAIN_HEIGHT };
    // The energy strip is added on top of the result, so the plain look with both bars is 22 + 12
    // = 34 high. A single bar of either kind adds nothing.
    if ((style & AGENT_STATUS_STYLE_SHOW_ENERGY) && (style & AGENT_STATUS_STYLE_SHOW_HEALTH))
        size.y += ENERGY_HEIGHT;
    return size;
}

// Death replaces both reports with a single one, whichever bars exist. Slot 0 is otherwise for
// health and slot 1 for energy, with NONE where the bar is missing.
std::array<unsigned, 2> GmAgentStatusCallOuts (bool health, bool energy, bool dead) {
    if (dead)
        return { AGENT_STATUS_CALL_OUT_DEAD, AGENT_STATUS_CALL_OUT_NONE };
    return { health ? AGENT_STATUS_CALL_OUT_HEALTH : AGENT_STATUS_CALL_OUT_NONE, energy ? AGENT_STATUS_CALL_OUT_ENERGY : AGENT_STATUS_CALL_OUT_NONE };
}

// A single click gives the same flags in both looks; only a double click depends on the style.
uint32_t GmAgentStatusClickFlags (uint32_t style, bool doubleClick) {
    if (style & AGENT_STATUS_STYLE_BARS_ONLY)
        return doubleClick ? 7u : 6u;
    return doubleClick ? 3u : 6u;
}

// Returns the tint for the target frame's backdrop, or 0, which has no alpha, where none is
// wanted. The name colour is read after all the exclusions, so it need not be filled in for a view
// that is not live.
uint32_t GmAgentSelectionBackdrop (const GmAgentSelectionFacts & facts) {
    if (facts.outpost || !facts.liveView)
        return 0;
    // The mission flag suppresses the backdrop for every allegiance but 3.
    if ((facts.missionFlags & AGENT_SELECTION_MISSION_FLAG_NO_BACKDROP) && facts.allegiance != 3)
        return 0;
    if (facts.teamToken == AGENT_SELECTION_TEAM_NONC || facts.teamToken == AGENT_SELECTION_TEAM_NONN)
        return 0;
    // The name colour's own top byte is dropped and replaced by the backdrop's alpha: 0xFF3366CC
    // keeps just 0x3366CC.
    return (facts.nameColor & 0x00ffffff) | (AGENT_SELECTION_BACKDROP_ALPHA << 24);
}

int32_t GmAgentStatusProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Broadcast ids are handed to the instance first and still go on to the common dispatcher. The
    // test of hdr.param skips them while the frame has no instance. OnInterface ignores ids it
    // does not know.
    if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param)
        static_cast<CAgentStatus *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId, msg);
    return UiCtlInstanceProc<CAgentStatus>(hdr, msg, result);
}

int32_t GmAgentSelectionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The selection is read afresh by Update, so the message's content is not needed here.
    if (hdr.msgId == UI_MSG_AGENT_SELECTED && hdr.param && *hdr.param)
        static_cast<CAgentSelection *>(UiCtlInstance::Ptr(hdr))->Update();
    return UiCtlInstanceProc<CAgentSelection>(hdr, msg, result);
}

// Takes its behaviour from CtlBtnProc, named as the base in the class query, and replaces drawing,
// margins and size. Cases that return 0 end the handling here; those that break still reach
// FrameDefProc.
int32_t GmAgentSelectionButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlBtnProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_buttonImages);
            s_buttonImages = FrameImageListCreate(0, 7, 0x12, { 16, 16 }, { 64, 16 }, UiArtPath(ART_CLEAR_BUTTON).chars, 3);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_buttonImages);
            // Reset to null so that the assertion holds if the class is initialised again.
            s_buttonImages = nullptr;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            if (e.kind == 0 && s_buttonImages) {
                // Pushed is tested before mouse-over, because a button being pressed usually has
                // the mouse over it as well.
                const unsigned index = CtlBtnIsPushed(frameId) ? 2 : FrameIsMouseOver(frameId) ? 1
                                                                                               : 0;
                FrameAddImageContent(frameId, { e.rect[0], e.rect[1], e.rect[2], e.rect[3] }, s_buttonImages, index, e.layer, e.model);
            }
            return 0;
        }
        case FRAME_MSG_GET_MARGINS:
            if (result)
                *static_cast<MathRect *>(result) = { 0, 0, 0, 0 };
            return 0;
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & m = *static_cast<const FrameMsgMeasure *>(msg);
            if (m.size)
                *m.size = { 16, 16 };
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Draws one fixed image for element kind 0. The icon holds no party state of its own: the status
// panel shows or hides the whole frame in UpdatePartyIcon.
int32_t GmAgentStatusPartyIconProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_partyImages);
            s_partyImages = FrameImageListCreate(2, 7, 0x12, { 32, 32 }, { 128, 32 }, UiArtPath(ART_PARTY_ICON).chars, 3);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_partyImages);
            s_partyImages = nullptr;
            break;
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & e = *static_cast<const FrameElement *>(msg);
            if (e.kind == 0 && s_partyImages)
                FrameAddImageContent(frameId, { e.rect[0], e.rect[1], e.rect[2], e.rect[3] }, s_partyImages, 1, e.layer, e.model);
            return 0;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure & m = *static_cast<const FrameMsgMeasure *>(msg);
            if (m.size)
                *m.size = { 24, 24 };
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
