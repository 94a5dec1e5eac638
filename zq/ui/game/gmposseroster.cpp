// The posse roster.
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmdoll.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "zq/agentview/avcharview.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictlinstance.h"

namespace {

// The agent doll's messages.
constexpr uint32_t DOLL_MSG_SET_AGENT = 84;
constexpr uint32_t DOLL_MSG_SET_BACKGROUND = 85;
constexpr uint32_t DOLL_MSG_SET_OVERLAY_SELECTED = 86;
constexpr uint32_t DOLL_MSG_SET_OVERLAY_CHOSEN = 87;
constexpr uint32_t DOLL_MSG_SET_MOUSE = 88;
constexpr uint32_t DOLL_MSG_SET_PRESET = 90;
constexpr uint32_t DOLL_NOTIFY_CLICKED = 8;
constexpr uint32_t DOLL_NOTIFY_HOVER = 9;
constexpr uint32_t DOLL_STYLE = 0x7300;
constexpr uint32_t PLACEHOLDER_STYLE = 0x3300;

// Every roster, and the selection they share.
TArray<FrameId> s_rosters{ 4 };
// Set from the controlled character when the first roster opens and cleared when the last one
// goes, so a selection does not outlive the rosters.
unsigned s_selected;

struct DollColor {
    uint32_t color;
    uint32_t now;
};

void Background (FrameId doll, uint32_t color, bool now) {
    DollColor c = { color, now ? 1u : 0u };
    FrameSendMessage(doll, DOLL_MSG_SET_BACKGROUND, &c, nullptr);
}

void Mouse (FrameId doll) {
    const uint32_t record[3] = { 0, 0, 14 };
    FrameSendMessage(doll, DOLL_MSG_SET_MOUSE, const_cast<uint32_t *>(record), nullptr);
}

// Placeholders use the ids 0 to POSSE_DOLLS - 1; this range tells the dolls of real agents from
// them.
bool IsDollId (int32_t id) {
    return id >= POSSE_CHILD_DOLL_FIRST && id < POSSE_CHILD_DOLL_TERM;
}

// The player's own character: its player record's agent, or, before the
// server's player record has come, the controlled character.
unsigned PlayerAgent () {
    const unsigned agent = CharCliPlayerGetAgent(MissionCliGetPlayerId());
    return agent ? agent : CharCliAgentGetControlled();
}

// A row of dolls for the player's character and the player's own heroes, filled up with
// placeholders. The agent is coded into the child id, so there is no separate list to keep in
// step: finding, counting and clicking a doll all work from the id.
class CPosseRoster final : public UiCtlInstance {
public:
    // This roster's own choice. It can differ from s_selected for a while, and Select uses that
    // difference to tell whether a change is news here and whether the others must still be told.
    unsigned m_selected = 0;

    // Agent 37 is child POSSE_CHILD_DOLL_FIRST + 37. Zero and agents whose id would reach
    // POSSE_CHILD_DOLL_TERM give 0, the same limits AddDoll applies.
    FrameId Doll (unsigned agent) const { return agent && agent < (unsigned)(POSSE_CHILD_DOLL_TERM - POSSE_CHILD_DOLL_FIRST) ? FrameGetChild(m_frameId, POSSE_CHILD_DOLL_FIRST + (int32_t)agent) : 0; }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        CPosseRoster * self = static_cast<CPosseRoster *>(Ptr(hdr));
        if (hdr.msgId == POSSE_MSG_GET_SELECTED) {
            // The select message carries the agent in the pointer itself, while this one needs a
            // real address to write to and skips a null.
            if (msg)
                *static_cast<uint32_t *>(msg) = self->m_selected;
        } else if (hdr.msgId == POSSE_MSG_SELECT)
            self->Select((unsigned)reinterpret_cast<uintptr_t>(msg));
        else
            return false;
        *answer = 0;
        return true;
    }

    void OnCreate (void *) override {
        if (!s_rosters.Count()) {
            s_selected = CharCliAgentGetControlled();
            if (!s_selected)
                LogMsg(1, "GmPosseRoster: opened without a controlled character");
        }
        s_rosters.ArrayAdd(m_frameId);
        // Has to come before Build, which highlights the doll of m_selected as it is added.
        m_selected = s_selected;
        Build();
        for (uint32_t id : { UI_MSG_PARTY_FLAG_CHANGED, UI_MSG_PARTY_MEMBER_ADDED, UI_MSG_PARTY_HERO_REMOVED, UI_MSG_AGENT_CREATED })
            FrameSubscribe(m_frameId, id);
    }

    // The roster leaves the shared list here, so a later Select elsewhere does not copy its frame
    // id.
    void OnDestroy () override {
        for (unsigned i = 0; i < s_rosters.Count(); ++i)
            if (s_rosters[i] == m_frameId) {
                s_rosters.ArrayRemoveAt(i);
                break;
            }
        if (!s_rosters.Count())
            s_selected = 0;
    }

    unsigned CountDolls () const {
        unsigned n = 0;
        for (FrameId c = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(m_frameId, FRAME_REL_NEXT_CHILD, c))
            if (IsDollId(FrameGetChildId(c)))
                ++n;
        return n;
    }

    void Build () {
        for (FrameId c = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); c;) {
            // The next sibling is fetched before the child may be destroyed, as a destroyed frame
            // cannot be asked for it.
            const FrameId next = FrameGetRelative(m_frameId, FRAME_REL_NEXT_CHILD, c);
            if (IsDollId(FrameGetChildId(c)))
                FrameDestroy(c);
            c = next;
        }
        // The old dolls have to be gone by now, since AddDoll turns down an agent whose doll
        // exists. The own character goes first, then the heroes in party order; heroes of other
        // players are left out.
        AddDoll(PlayerAgent());
        const unsigned player = MissionCliGetPlayerId();
        const unsigned heroes = PartyCliGetHeroCount(0);
        for (unsigned i = 0; i < heroes; ++i)
            if (const PartyHero * hero = PartyCliGetHero(0, i); hero && hero->ownerId == player)
                AddDoll(hero->agentId);
        // Assigned directly, so neither the parent nor the other rosters hear of it.
        // OwnCharacterCame depends on this when it compares the selection before and after.
        if (!Doll(m_selected))
            m_selected = PlayerAgent();
        Placeholders();
    }

    // Party messages name the agents: a doll that exists already, or one
    // that is not there, is a repeat and is ignored (logged).
    void AddDoll (unsigned agent) {
        if (!agent || agent >= (unsigned)(POSSE_CHILD_DOLL_TERM - POSSE_CHILD_DOLL_FIRST)) {
            LogMsg(1, "GmPosseRoster: no doll for agent %u", agent);
            return;
        }
        if (Doll(agent)) {
            LogMsg(1, "GmPosseRoster: agent %u has a doll already", agent);
            return;
        }
        const FrameId doll = FrameCreate(m_frameId, DOLL_STYLE, POSSE_CHILD_DOLL_FIRST + (int32_t)agent, GmAgentDollProc, nullptr, nullptr);
        FrameSendMessage(doll, DOLL_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)agent), nullptr);
        Mouse(doll);
        const uint32_t preset[2] = { 3, 1 };
        FrameSendMessage(doll, DOLL_MSG_SET_PRESET, const_cast<uint32_t *>(preset), nullptr);
        Background(doll, POSSE_COLOR_UNSELECTED, true);
        if (agent == m_selected) {
            Background(doll, POSSE_COLOR_SELECTED, false);
            FrameSendMessage(doll, DOLL_MSG_SET_OVERLAY_CHOSEN, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        }
    }

    // The doll is destroyed before Select runs, so Select finds no old doll to reset. Placeholders
    // comes last because it counts the dolls that remain.
    void RemoveDoll (unsigned agent) {
        const FrameId doll = Doll(agent);
        if (!doll) {
            LogMsg(1, "GmPosseRoster: agent %u has no doll to remove", agent);
            return;
        }
        FrameDestroy(doll);
        if (agent == m_selected)
            Select(CharCliAgentGetControlled());
        Placeholders();
    }

    // Brings the row to POSSE_DOLLS children. If that were 8, three dolls would keep or create
    // placeholders 0 to 4 and destroy 5 to 7. With more dolls than that no placeholder is left.
    void Placeholders () {
        const unsigned dolls = CountDolls();
        const unsigned wanted = dolls < POSSE_DOLLS ? POSSE_DOLLS - dolls : 0;
        for (unsigned i = 0; i < POSSE_DOLLS; ++i) {
            FrameId p = FrameGetChild(m_frameId, (int32_t)i);
            if (i < wanted) {
                if (!p) {
                    p = FrameCreate(m_frameId, PLACEHOLDER_STYLE, (int32_t)i, GmAgentDollProc, nullptr, nullptr);
                    Mouse(p);
                    Background(p, POSSE_COLOR_PLACEHOLDER, true);
                }
                // Existing placeholders are moved too, because OnLayout places the children in
                // child order and dolls may have been added since.
                FrameReorder(p, 1, 0);
            } else if (p)
                FrameDestroy(p);
        }
        FrameInvalidateLayout(m_frameId);
    }

    void Select (unsigned agent) {
        // Also ends the exchange between rosters: one that is told an agent it has already chosen
        // does nothing.
        if (agent == m_selected)
            return;
        // Sent before m_selected changes: a parent that asks for the selection while handling this
        // still gets the old agent and must take the new one from the value.
        FrameNotifyParent(m_frameId, POSSE_NOTIFY_SELECTED, agent, nullptr);
        if (const FrameId old = Doll(m_selected)) {
            Background(old, POSSE_COLOR_UNSELECTED, false);
            FrameSendMessage(old, DOLL_MSG_SET_OVERLAY_CHOSEN, nullptr, nullptr);
        }
        m_selected = agent;
        if (const FrameId doll = Doll(agent)) {
            Background(doll, POSSE_COLOR_SELECTED, false);
            FrameSendMessage(doll, DOLL_MSG_SET_OVERLAY_CHOSEN, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        }
        if (s_selected != agent) {
            // Stored before the others are told. Each of them then finds s_selected equal to the
            // agent, updates its own dolls and parent and sends nothing further.
            s_selected = agent;
            // Every other roster follows (a copy: a roster may go meanwhile).
            TArray<FrameId> rosters(s_rosters.Count());
            for (FrameId r : s_rosters)
                rosters.ArrayAdd(r);
            for (FrameId r : rosters)
                if (r != m_frameId && FrameIsValid(r))
                    FrameSendMessage(r, POSSE_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)agent), nullptr);
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        if (!IsDollId(n.childId))
            return;
        // The reverse of the id made in AddDoll: POSSE_CHILD_DOLL_FIRST + 37 gives agent 37.
        const unsigned agent = (unsigned)(n.childId - POSSE_CHILD_DOLL_FIRST);
        if (n.notifyId == DOLL_NOTIFY_CLICKED && n.value == 0)
            Select(agent);
        else if (n.notifyId == DOLL_NOTIFY_HOVER)
            FrameSendMessage(FrameGetChild(m_frameId, n.childId), DOLL_MSG_SET_OVERLAY_SELECTED, reinterpret_cast<void *>((uintptr_t)n.value), nullptr);
    }

    void OnInterface (uint32_t msgId, const void * msg) {
        // What msg is depends on the message. The party messages point to pointer-sized words,
        // with the hero's record or agent in words[1]; UI_MSG_AGENT_CREATED carries the agent in
        // the pointer itself, so words may not be read before the id is checked.
        const uintptr_t * words = static_cast<const uintptr_t *>(msg);
        const unsigned player = MissionCliGetPlayerId();
        if (msgId == UI_MSG_PARTY_FLAG_CHANGED)
            Build();
        else if (msgId == UI_MSG_PARTY_MEMBER_ADDED && words && words[0] == 0) {
            const PartyHero * hero = reinterpret_cast<const PartyHero *>(words[1]);
            if (hero && hero->ownerId == player) {
                AddDoll(hero->agentId);
                Placeholders();
            }
        } else if (msgId == UI_MSG_PARTY_HERO_REMOVED && words && words[0] == 0 && words[2] == player)
            RemoveDoll((unsigned)words[1]);
        else if (msgId == UI_MSG_AGENT_CREATED)
            OwnCharacterCame((unsigned)reinterpret_cast<uintptr_t>(msg));
    }

    // A roster opened before the own character was there (a window
    // reopened as the world is entered) has no doll for it: it takes the
    // character once its view is made, and a roster that had nothing
    // chosen chooses it and tells its window.
    void OwnCharacterCame (unsigned agent) {
        if (!agent || agent != PlayerAgent() || Doll(agent))
            return;
        const unsigned before = m_selected;
        Build();
        if (m_selected == before)
            return;
        const unsigned chosen = m_selected;
        // Build changed the selection silently. Putting the old one back lets Select see a change:
        // going from 0 to 37, it highlights the doll, tells the parent and updates the other
        // rosters.
        m_selected = before;
        Select(chosen);
    }

    void OnMeasure (const FrameMsgMeasure & m) override {
        if (m.size)
            *m.size = GmPosseRosterMeasure(m.width, CountDolls() + (CountDolls() < POSSE_DOLLS ? POSSE_DOLLS - CountDolls() : 0));
    }

    void OnLayout (const FrameMsgLayout & layout) override {
        unsigned n = 0;
        for (FrameId c = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(m_frameId, FRAME_REL_NEXT_CHILD, c))
            ++n;
        // Keeps the division below from a zero count.
        if (!n)
            return;
        // Dolls and placeholders share the width evenly up to the largest size. In a width of 400,
        // eight children get 50 each if the maximum allows it, and are 75 high.
        const float d = MathMin(POSSE_DOLL_MAX, layout.width / (float)n);
        float x = 0;
        for (FrameId c = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(m_frameId, FRAME_REL_NEXT_CHILD, c)) {
            FrameSetRect(c, { x, layout.height - 1.5f * d }, { d, 1.5f * d });
            x += d;
        }
    }
};

} // namespace

// Uses the same size rule as OnLayout, and the two must change together: eight dolls in a width of
// 400 measure 400 by 75 when POSSE_DOLL_MAX is at least 50.
MathVec2 GmPosseRosterMeasure (float width, unsigned dolls) {
    if (!dolls)
        return { 0, 0 };
    const float d = MathMin(POSSE_DOLL_MAX, width / (float)dolls);
    return { (float)dolls * d, 1.5f * d };
}

int32_t GmPosseRosterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId >= FRAME_MSG_INTERFACE && hdr.param && *hdr.param)
        static_cast<CPosseRoster *>(UiCtlInstance::Ptr(hdr))->OnInterface(hdr.msgId, msg);
    return UiCtlInstanceProc<CPosseRoster>(hdr, msg, result);
}
