// The minion roster: the own party's team agents in two collapsible
// groups by their class, in a window that keeps its size fitted to them.
#include "zq/ui/game/party/pslocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/party/party.h"

#include <algorithm>
#include <cstring>

namespace {

// Shows the team agents of one party as rows keyed by agent id, in two frame lists that each have
// a header. The roster fills itself from the party client when created and then follows the added
// and removed messages. Adding, removing or toggling a group raises a changed flag, which the
// surrounding window takes, and thereby clears, to decide whether to refit itself. Layout and
// measuring share one stacking routine, so the measured height comes from the same sums as the
// placement.
constexpr int32_t WINDOW_CHILD_VIEW = 0;
constexpr uint32_t ROSTER_STYLE_NO_CHILDREN = 0x8000;
constexpr uint32_t ROSTER_STYLE_COMPACT = 0x1000;
constexpr float SLOT_GAP = 5;

// Reads a message as an array of pointer-sized words, since a field may hold either a number or an
// address.
uintptr_t Word (const void * msg, unsigned i) {
    return static_cast<const uintptr_t *>(msg)[i];
}

// Rows send this layout as their notification's param, and the roster copies it out whole to
// whoever asks for the selection, so sender, roster and asker must agree on it.
struct Selection {
    uint32_t memberType;
    uint32_t selected;
    uint32_t id;
};
// A row's create record: the party and a pointer to the agent id.
class CMinionRoster : public UiCtlInstance {
public:
    uint32_t m_partyIndex = 0;
    // Stays set until PS_MINION_MSG_TAKE_CHANGED reads it: three agents added between two such
    // messages are reported as one 1, and the next answer is 0.
    uint32_t m_changed = 0;
    // All zero when nothing is selected.
    Selection m_selection = {};

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void * param) override {
        m_partyIndex = param ? *static_cast<const uint32_t *>(param) : 0;
        // With this style the roster has no lists, headers or subscriptions, so code that fetches
        // a child by id can get 0.
        if (FrameTestStyles(m_frameId, ROSTER_STYLE_NO_CHILDREN))
            return;
        for (const auto & g : { std::pair{ PS_MINION_CHILD_LIST1, PS_MINION_CHILD_HEADER1 }, std::pair{ PS_MINION_CHILD_LIST2, PS_MINION_CHILD_HEADER2 } }) {
            FrameCreate(m_frameId, 0x300, g.first, CtlFrameListProc, nullptr, nullptr);
            const FrameId header = FrameCreate(m_frameId, 0x2300, g.second, UiCtlGroupHeaderProc, nullptr, nullptr);
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_NAME, const_cast<wchar_t *>(TextEncode(g.second == PS_MINION_CHILD_HEADER1 ? 88052 : 94075)), nullptr);
            FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, PsWord(1), nullptr);
            // The header stays hidden while its group is empty; Add shows it with the first row
            // and Remove hides it after the last.
            FrameShow(header, 0);
        }
        for (unsigned i = 0; i < PartyCliGetMinionCount(m_partyIndex); ++i)
            if (const uint32_t * agent = PartyCliGetMinion(m_partyIndex, i))
                Add(*agent);
        FrameSubscribe(m_frameId, UI_MSG_PARTY_TEAM_AGENT_ADDED);
        FrameSubscribe(m_frameId, UI_MSG_PARTY_TEAM_AGENT_REMOVED);
    }

    // An agent the character client holds no class for is not listed.
    bool ListOf (uint32_t agentId, int32_t * list, bool forAdd) const {
        // False means the agent is not to be listed, and then the list argument is left unwritten.
        CharClassData cls = {};
        if (!CharCliAgentGetMonsterClass(agentId, &cls)) {
            if (forAdd)
                LogMsg(2, "PartyMinions: agent %u has no class record and is not listed", agentId);
            return false;
        }
        if (forAdd) {
            // Either flag is enough to be listed, and the second one also picks the group: an
            // agent with both goes to the second list.
            if (!(cls.flags & (PS_MINION_CLASS_LISTED | PS_MINION_CLASS_SECOND)))
                return false;
            // A compact roster asks for the compact flag on top of the test above.
            if (FrameTestStyles(m_frameId, ROSTER_STYLE_COMPACT) && !(cls.flags & PS_MINION_CLASS_COMPACT))
                return false;
        }
        *list = (cls.flags & PS_MINION_CLASS_SECOND) ? PS_MINION_CHILD_LIST2 : PS_MINION_CHILD_LIST1;
        return true;
    }

    void Add (uint32_t agentId) {
        int32_t list = 0;
        if (!agentId || !ListOf(agentId, &list, true))
            return;
        const FrameId frames = Child(list);
        // The agent may already have a row, and a repeated add message must not make another.
        if (CtlFrameListGetItemFrameId(frames, (int32_t)agentId))
            return;
        uint32_t agent = agentId;
        // The record points at a local variable, so a row has to copy the agent id while it is
        // being created and must not keep the pointer.
        PtAddRecord record = { m_partyIndex, &agent };
        // The mask hands the roster's low 15 style bits on to the row. That includes the compact
        // style, 0x1000, but not the no-children style, 0x8000.
        const FrameId row = CtlFrameListAddItem(frames, FrameTestStyles(m_frameId, 0x7fff), (int32_t)agentId, PtTeamAgentProc, &record);
        // OnEnable reaches just the rows that exist when it runs, so a later row takes the
        // roster's state here.
        FrameEnable(row, FrameIsEnabled(m_frameId));
        FrameShow(Child(list == PS_MINION_CHILD_LIST1 ? PS_MINION_CHILD_HEADER1 : PS_MINION_CHILD_HEADER2), 1);
        m_changed = 1;
        FrameInvalidateLayout(m_frameId);
    }

    // The list is the one the agent's class names now; a row elsewhere
    // (its class changed since) is looked for in both.
    void Remove (uint32_t agentId) {
        // Both lists are searched by id and the class is not consulted, so a row is still found
        // when the agent's class record has changed or gone.
        for (const auto & g : { std::pair{ PS_MINION_CHILD_LIST1, PS_MINION_CHILD_HEADER1 }, std::pair{ PS_MINION_CHILD_LIST2, PS_MINION_CHILD_HEADER2 } }) {
            const FrameId frames = Child(g.first);
            if (!agentId || !CtlFrameListGetItemFrameId(frames, (int32_t)agentId))
                continue;
            FrameSendMessage(frames, CTL_FRAMELIST_MSG_REMOVE_ITEM, PsWord(agentId), nullptr);
            if (CtlFrameListIsEmpty(frames))
                FrameShow(Child(g.second), 0);
            m_changed = 1;
            FrameInvalidateLayout(m_frameId);
        }
    }

    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * r = static_cast<CMinionRoster *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PS_MINION_MSG_GET_SELECTION:
                ASSERT(result);
                std::memcpy(result, &r->m_selection, sizeof(r->m_selection));
                return true;
            case PS_MINION_MSG_TAKE_CHANGED:
                // The caller must supply room for the whole Selection, not one word.
                ASSERT(result);
                *static_cast<uint32_t *>(result) = r->m_changed;
                r->m_changed = 0;
                return true;
            case UI_MSG_PARTY_TEAM_AGENT_ADDED:
                // Word 0 is the party index and word 1 the address of the agent id. Other parties'
                // agents are ignored.
                if (msg && Word(msg, 0) == r->m_partyIndex && Word(msg, 1))
                    r->Add(*reinterpret_cast<const uint32_t *>(Word(msg, 1)));
                return false;
            case UI_MSG_PARTY_TEAM_AGENT_REMOVED:
                // Here word 1 is the agent id itself, unlike in the added message.
                if (msg && Word(msg, 0) == r->m_partyIndex)
                    r->Remove((uint32_t)Word(msg, 1));
                return false;
            default:
                return false;
        }
    }

    void OnChildNotify (const FrameNotify & n) override {
        if ((n.childId == PS_MINION_CHILD_HEADER1 || n.childId == PS_MINION_CHILD_HEADER2) && n.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED) {
            // Closing a group hides its list but keeps the rows, and Stack then leaves the list
            // out of the height. The header stays so that the group can be opened again.
            FrameShow(Child(n.childId == PS_MINION_CHILD_HEADER1 ? PS_MINION_CHILD_LIST1 : PS_MINION_CHILD_LIST2), n.value != 0);
            m_changed = 1;
            FrameInvalidateLayout(m_frameId);
            FrameUpdateLayout(m_frameId);
            return;
        }
        if ((n.childId != PS_MINION_CHILD_LIST1 && n.childId != PS_MINION_CHILD_LIST2) || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
            return;
        // The list wraps the row's notification: the outer value is the address of the inner one,
        // whose param is the row's Selection.
        const auto * inner = reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
        const auto * s = static_cast<const Selection *>(inner->param);
        if (inner->notifyId != 7 || !s)
            return;
        // A deselection counts only if it names the held member. If row 12 is selected while 7 is
        // held and the deselection of 7 arrives afterwards, it must not clear 12.
        if (!s->selected && !(s->memberType == m_selection.memberType && s->id == m_selection.id))
            return;
        if (m_selection.selected)
            m_selection.selected = 0;
        m_selection = s->selected ? *s : Selection{};
        // The parent gets the address of the roster's own copy, which the next selection
        // overwrites.
        FrameNotifyParent(m_frameId, 7, 0, &m_selection);
    }

    void OnEnable (bool enabled) override {
        const uint32_t set = enabled ? 17 : 0, clear = enabled ? 0 : 0xffffffffu;
        FrameSetMouseFlags(m_frameId, set, clear);
        for (int32_t id : { PS_MINION_CHILD_LIST1, PS_MINION_CHILD_LIST2 }) {
            const FrameId frames = Child(id);
            // Missing when the roster was created without children.
            if (!frames)
                continue;
            FrameSetMouseFlags(frames, set, clear);
            FrameId item = 0;
            int32_t code = 0;
            CtlFrameListGetItem(frames, CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
            while (item) {
                FrameEnable(item, enabled);
                const int32_t current = code;
                CtlFrameListGetItem(frames, CTL_FRAMELIST_REL_AFTER, current, &item, &code);
            }
        }
    }

    // From the top: each group's header and list when shown, each as high
    // as it measures, its lower edge 5 above its slot.
    float Stack (float width, float height, bool place) {
        float top = 0;
        for (int32_t id : { PS_MINION_CHILD_HEADER1, PS_MINION_CHILD_LIST1, PS_MINION_CHILD_HEADER2, PS_MINION_CHILD_LIST2 }) {
            const FrameId f = Child(id);
            // Hidden headers and closed lists take no room, so what follows moves up.
            if (!f || !FrameIsShown(f))
                continue;
            MathVec2 size{};
            FrameMeasure(&size, f, { width, height });
            // Heights count from the bottom. In a height of 100, a header 20 high is placed at 100
            // - 0 - 20 + 5 = 85 and a list 50 high below it at 100 - 20 - 50 + 5 = 35; the total
            // returned is 70, without the gap.
            if (place)
                FrameSetRect(f, { 0, height - top - size.y + SLOT_GAP }, { width, size.y });
            top += size.y;
        }
        return top;
    }
    void OnLayout (const FrameMsgLayout & layout) override { Stack(layout.width, layout.height, true); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, Stack(measure.width, measure.height, false) };
    }
};

// Holds the roster for party 0 in a scrolling view and refits itself when the roster reports a
// change or a party message arrives.
class CMinionWindow : public UiCtlInstance {
public:
    void OnCreate (void *) override {
        // The roster copies the index from this local in its own OnCreate, so the view has to
        // create its page before this function returns.
        uint32_t party = 0;
        CtlViewFrameDef page = { 0, PtMinionRosterProc, &party };
        FrameCreate(m_frameId, 0x20380, WINDOW_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        PtSubscribePartyMessages(m_frameId);
    }
    // The parent decides: it gets the veto pointer, and nothing is written to it here.
    void OnCloseQuery (uint32_t * veto) override { FrameNotifyParent(m_frameId, 6, 0, veto); }
    void OnChildNotify (const FrameNotify & n) override {
        // The question comes last in the condition because asking clears the changed flag; an
        // unrelated notification must not use it up.
        if (n.childId == WINDOW_CHILD_VIEW && n.notifyId == 0x7fffffff && PsAsk(n.frameId, PS_MINION_MSG_TAKE_CHANGED, nullptr))
            PtFrameFit(m_frameId);
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        // Party messages refit the window without looking at the changed flag.
        if (PtIsPartyMessage(hdr.msgId))
            PtFrameFit(hdr.frameId);
        return false;
    }
    void OnLayout (const FrameMsgLayout & layout) override { FrameSetRect(FrameGetChild(m_frameId, WINDOW_CHILD_VIEW), { 0, 0 }, { layout.width, layout.height }); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            FrameMeasure(measure.size, FrameGetChild(m_frameId, WINDOW_CHILD_VIEW), { measure.width, measure.height });
    }
};

} // namespace

int32_t PtMinionRosterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CMinionRoster>(hdr, msg, result);
}

int32_t PartyMinions (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CMinionWindow>(hdr, msg, result);
}
