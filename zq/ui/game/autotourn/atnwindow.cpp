// The automated tournament window: the list page and the parties page,
// the five-second poll of the shown instance's parties, and the context
// that remembers the instance looked at last per tournament.
#include "zq/ui/game/autotourn/atn.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/agent/agent.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

namespace {

// A slot's index is the tournament id. 0 in a slot means no instance is remembered, the same
// answer that an id past the end gets.
struct AutoTournContext {
    TArray<uint32_t> instances{ 64 }; // by tournament id
};
AutoTournContext * s_context;

constexpr uint32_t TEXT_VIEW = 59774;
constexpr uint32_t TEXT_CLOSE = 40;
constexpr uint32_t TEXT_CAPTION = 59773;
constexpr float BUTTON_WIDTH = 120;

// The remembered instances are read and written through here, so AutoTournContextCreate has to run
// before a tournament is opened.
AutoTournContext & Context () {
    ASSERT(s_context); // "s_context"
    return *s_context;
}

void Send (FrameId frame, uint32_t msgId, uintptr_t word = 0) {
    FrameSendMessage(frame, msgId, reinterpret_cast<void *>(word), nullptr);
}

class CAtnTournListPage : public UiCtlInstance {
public:
    // 0 means nothing is selected. The View button follows it: disabled at creation, enabled while
    // this is nonzero.
    uint32_t m_selected = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x20100, ATN_LIST_PAGE_CHILD_VIEW, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_VIEW)), nullptr);
        FrameCreate(m_frameId, 0x20100, ATN_LIST_PAGE_CHILD_CLOSE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CLOSE)), nullptr);
        FrameCreate(m_frameId, 0x100, ATN_LIST_PAGE_CHILD_CAPTION, CtlTextProc, const_cast<wchar_t *>(TextEncode(TEXT_CAPTION)), nullptr);
        FrameCreate(m_frameId, 0, ATN_LIST_PAGE_CHILD_LIST, AtnTournListProc, nullptr, nullptr);
        FrameEnable(Child(ATN_LIST_PAGE_CHILD_VIEW), 0);
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == ATN_LIST_PAGE_CHILD_CLOSE && n.notifyId == CTL_BTN_NOTIFY_CLICK) {
            FrameNotifyParent(m_frameId, ATN_PAGE_NOTIFY_CLOSE, 0, nullptr);
        } else if (n.childId == ATN_LIST_PAGE_CHILD_VIEW && n.notifyId == CTL_BTN_NOTIFY_CLICK) {
            FrameNotifyParent(m_frameId, ATN_PAGE_NOTIFY_OPEN, m_selected, nullptr);
        } else if (n.childId == ATN_LIST_PAGE_CHILD_LIST) {
            if (n.notifyId == ATN_LIST_NOTIFY_ACTIVATE) {
                // Activating a row presses the View button instead of notifying the parent
                // directly, so opening keeps to the one branch above, with m_selected as its
                // value.
                Send(Child(ATN_LIST_PAGE_CHILD_VIEW), CTL_BTN_MSG_CLICK);
            } else if (n.notifyId == ATN_LIST_NOTIFY_SELECTED) {
                m_selected = n.value;
                FrameEnable(Child(ATN_LIST_PAGE_CHILD_VIEW), m_selected != 0);
            }
        }
    }
    // y grows upward: the caption sits at the top, the buttons at the bottom, and the list fills
    // the middle with one text line free above and below. At height 400 with a caption of 30, a
    // line of 15 and buttons of 25, the caption starts at 370 and the list spans 40 to 355.
    void OnLayout (const FrameMsgLayout & m) override {
        const float line = FrameGetTextHeight(m_frameId);
        MathVec2 caption;
        FrameMeasure(&caption, Child(ATN_LIST_PAGE_CHILD_CAPTION), { m.width, m.height });
        FrameSetRect(Child(ATN_LIST_PAGE_CHILD_CAPTION), { 0, m.height - caption.y }, { m.width, caption.y });
        const float top = m.height - caption.y - line;
        MathVec2 button;
        FrameMeasure(&button, Child(ATN_LIST_PAGE_CHILD_CLOSE), { BUTTON_WIDTH, m.height });
        FrameSetRect(Child(ATN_LIST_PAGE_CHILD_CLOSE), { m.width - BUTTON_WIDTH, 0 }, { BUTTON_WIDTH, button.y });
        FrameSetRect(Child(ATN_LIST_PAGE_CHILD_VIEW), { m.width - 2 * BUTTON_WIDTH, 0 }, { BUTTON_WIDTH, button.y });
        const float bottom = button.y + line;
        FrameSetRect(Child(ATN_LIST_PAGE_CHILD_LIST), { 0, bottom }, { m.width, std::max(0.0f, top - bottom) });
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId != ATN_PAGE_MSG_REFRESH && hdr.msgId != ATN_PAGE_MSG_MARK)
            return false;
        FrameSendMessage(FrameGetChild(hdr.frameId, ATN_LIST_PAGE_CHILD_LIST), hdr.msgId == ATN_PAGE_MSG_REFRESH ? ATN_LIST_MSG_REBUILD : ATN_LIST_MSG_MARK, msg, nullptr);
        return true;
    }
};

// Switches between two pages that are both made in OnCreate; m_mode says which one is current.
// Going back to the list leaves m_tournId and m_instanceId as they were, so code that uses them
// has to test m_mode as well.
class CAutoTourn : public UiCtlInstance {
public:
    uint32_t m_instanceId = 0;
    uint32_t m_tournId = 0;
    uint32_t m_mode = ATN_MODE_CREATED;

    FrameId Parties () const { return FrameGetChild(m_frameId, ATN_CHILD_PARTIES); }
    FrameId ListPage () const { return FrameGetChild(m_frameId, ATN_CHILD_LIST_PAGE); }

    // Kills before setting so that the interval starts over: with five seconds, a table change 4
    // seconds into the wait moves the next poll to second 9.
    void RestartTimer () {
        FrameKillTimer(m_frameId, ATN_TIMER_POLL);
        FrameSetTimer(m_frameId, ATN_TIMER_POLL, ATN_POLL_SECONDS);
    }
    void Request () {
        ASSERT(m_tournId); // "m_tournId"
        ASSERT(m_instanceId); // "m_instanceId"
        (void)MissionCliPollTournamentRound(m_tournId, m_instanceId);
    }
    void RefreshShown () {
        if (m_mode == ATN_MODE_PARTIES) {
            Send(Parties(), ATN_PARTIES_MSG_CHANGED);
        } else {
            Send(ListPage(), ATN_PAGE_MSG_REFRESH);
            Send(ListPage(), ATN_PAGE_MSG_MARK);
        }
    }
    // Calls back into Open when the tournament is gone. That ends after one step, since Open(0, 0)
    // takes the list branch and does not come here again; the caller learns of it from m_mode.
    void ChooseInstance (uint32_t requested) {
        const uint32_t instance = AutoTournChooseInstance(m_tournId, requested);
        if (!instance) {
            // The tournament left the mission client's list: back to the list.
            Open(0, 0);
            return;
        }
        m_instanceId = instance;
        Send(Parties(), ATN_PARTIES_MSG_INSTANCE, instance);
        Send(Parties(), ATN_PARTIES_MSG_VIEW_MODE, PrefGetValue(PREF_VALUE_TOURN_PARTY_VIEW));
    }
    // Page changes go through here. An unknown tournament, like 0, leads to the list. For a known
    // one the parties page is given the tournament, then the instance and the view mode, and is
    // shown after that. m_mode is set before ChooseInstance so that a fall back to the list can be
    // told afterwards.
    void Open (uint32_t tournament, uint32_t instance) {
        if (tournament && !MissionCliGetTournament(tournament)) {
            LogMsg(1, "AutoTourn: tournament %u is not known; the list shows", tournament);
            tournament = 0;
        }
        if (tournament) {
            m_tournId = tournament;
            Send(Parties(), ATN_PARTIES_MSG_TOURNAMENT, tournament);
            m_mode = ATN_MODE_PARTIES;
            ChooseInstance(instance);
            // The nested Open has already shown the list and started the timer; going on would
            // bring the parties page back.
            if (m_mode != ATN_MODE_PARTIES)
                return;
            FrameShow(Parties(), 1);
            FrameShow(ListPage(), 0);
        } else {
            m_mode = ATN_MODE_LIST;
            FrameShow(Parties(), 0);
            FrameShow(ListPage(), 1);
        }
        if (m_mode == ATN_MODE_PARTIES)
            Request();
        RestartTimer();
        RefreshShown();
        if (m_mode == ATN_MODE_PARTIES)
            Send(Parties(), ATN_PARTIES_MSG_REBUILD);
        // Restarted once more so that the interval counts from the end of the refresh and rebuild.
        RestartTimer();
    }

    // param is optional and points to an agent id, whose name becomes the title if the agent is
    // valid. Both pages have to exist before Open(0, 0), which sends to them and shows one.
    void OnCreate (void * param) override {
        FrameCreate(m_frameId, 0, ATN_CHILD_LIST_PAGE, AtnTournListPageProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0, ATN_CHILD_PARTIES, AtnViewPartiesProc, nullptr, nullptr);
        const auto * agent = static_cast<const uint32_t *>(param);
        if (agent && AgentIsValid(*agent))
            FrameSetTitle(m_frameId, CharCliAgentGetName(*agent));
        else
            FrameSetTitle(m_frameId, TextEncode(ATN_TEXT_TITLE));
        for (uint32_t id : { UI_MSG_TOURNAMENT_LIST_CHANGED, UI_MSG_TOURNAMENT_TABLE_CHANGED, UI_MSG_TOURNAMENT_ROUND_CHANGED, UI_MSG_AUTOTOURN_SHOWN_QUERY })
            FrameSubscribe(m_frameId, id);
        uint32_t shown = 1;
        FrameBroadcast(UI_MSG_AUTOTOURN_SHOWN, reinterpret_cast<void *>((uintptr_t)shown), nullptr);
        Open(0, 0);
        FrameInvalidateLayout(m_frameId);
    }
    void OnDestroy () override { FrameBroadcast(UI_MSG_AUTOTOURN_SHOWN, nullptr, nullptr); }
    void OnTimer (const FrameMsgTimer & t) override {
        if (t.code != ATN_TIMER_POLL)
            return;
        if (m_mode == ATN_MODE_PARTIES)
            Request();
        // Restarted in list mode too, where the tick requests nothing.
        RestartTimer();
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId == ATN_CHILD_PARTIES) {
            switch (n.notifyId) {
                case ATN_PARTIES_NOTIFY_BACK:
                    Open(0, 0);
                    break;
                case ATN_PARTIES_NOTIFY_CLOSE:
                    FrameClose(m_frameId);
                    break;
                case ATN_PARTIES_NOTIFY_INSTANCE:
                    // Stays on the tournament. A value of 0 would select the remembered instance,
                    // as AutoTournChooseInstance takes 0 for no request.
                    Open(m_tournId, n.value);
                    break;
                case ATN_PARTIES_NOTIFY_VIEW_MODE:
                    Send(Parties(), ATN_PARTIES_MSG_VIEW_MODE, n.value);
                    if (m_mode == ATN_MODE_PARTIES)
                        Send(Parties(), ATN_PARTIES_MSG_REBUILD);
                    RestartTimer();
                    break;
                default:
                    break;
            }
        } else if (n.childId == ATN_CHILD_LIST_PAGE) {
            if (n.notifyId == ATN_PAGE_NOTIFY_CLOSE)
                FrameClose(m_frameId);
            else if (n.notifyId == ATN_PAGE_NOTIFY_OPEN && n.value)
                Open(n.value, 0);
        }
    }
    void OnLayout (const FrameMsgLayout & m) override {
        FrameSetRect(Parties(), { 0, 0 }, { m.width, m.height });
        FrameSetRect(ListPage(), { 0, 0 }, { m.width, m.height });
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * w = static_cast<CAutoTourn *>(Ptr(hdr));
        switch (hdr.msgId) {
            case ATN_MSG_OPEN:
                w->Open((uint32_t) reinterpret_cast<uintptr_t>(msg), 0);
                Send(w->Parties(), ATN_PARTIES_MSG_SHOW_BACK, 0);
                return true;
            // The mode query of AutoTournGetMode, which sends this same number, so the two have to
            // change together.
            case FRAME_MSG_EX + 0x7d00:
                if (result)
                    *static_cast<uint32_t *>(result) = w->m_mode;
                return true;
            case UI_MSG_TOURNAMENT_LIST_CHANGED:
                if (w->m_mode == ATN_MODE_LIST)
                    Send(w->ListPage(), ATN_PAGE_MSG_MARK);
                return true;
            case UI_MSG_TOURNAMENT_TABLE_CHANGED:
                w->RefreshShown();
                if (w->m_mode == ATN_MODE_PARTIES)
                    Send(w->Parties(), ATN_PARTIES_MSG_REBUILD);
                w->RestartTimer();
                return true;
            case UI_MSG_TOURNAMENT_ROUND_CHANGED: {
                const auto * m = static_cast<const uint32_t *>(msg);
                // Matching ids are not enough, since they outlast a return to the list.
                if (m && m[0] == w->m_tournId && m[1] == w->m_instanceId && w->m_mode == ATN_MODE_PARTIES) {
                    Send(w->Parties(), ATN_PARTIES_MSG_REBUILD);
                    w->RestartTimer();
                }
                return true;
            }
            case UI_MSG_AUTOTOURN_SHOWN_QUERY:
                // The query's out word is its result (or its record).
                if (uint32_t * out = static_cast<uint32_t *>(result ? result : msg))
                    *out = 1;
                else
                    LogMsg(1, "AutoTourn: the shown query has no out word");
                return true;
            default:
                return false;
        }
    }
};

} // namespace

void AutoTournContextCreate () {
    ASSERT(!s_context); // "!s_context"
    s_context = new AutoTournContext;
}
// Clearing the pointer makes AutoTournContextExists report false and lets a later create pass its
// assertion. Without a context this does nothing.
void AutoTournContextDestroy () {
    delete s_context;
    s_context = nullptr;
}
// Forgets the remembered instances but keeps the context; ids read as 0 until they are set again.
void AutoTournContextUpdate () {
    Context().instances.ArraySetCount(0);
}
bool AutoTournContextExists () {
    return s_context != nullptr;
}
uint32_t AutoTournContextGetInstance (uint32_t tournamentId) {
    const TArray<uint32_t> & a = Context().instances;
    return tournamentId < a.Count() ? a[tournamentId] : 0;
}
// Ids over MISSION_TOURNAMENT_ID_MAX are dropped, which bounds the array's growth. With 3 entries
// and id 6 the count becomes 7, slots 3 to 6 are zeroed and slot 6 gets the instance. The zeros
// matter because a reader takes 0 for nothing remembered.
void AutoTournContextSetInstance (uint32_t tournamentId, uint32_t instance) {
    if (tournamentId > MISSION_TOURNAMENT_ID_MAX)
        return;
    TArray<uint32_t> & a = Context().instances;
    if (tournamentId >= a.Count()) {
        const unsigned old = a.Count();
        a.ArraySetCount(tournamentId + 1);
        for (unsigned i = old; i <= tournamentId; ++i)
            a[i] = 0;
    }
    a[tournamentId] = instance;
}

// Picks the first that applies: the requested instance, the remembered one if it is within the
// tournament's instance count, the entry value, then 1. With nothing requested, 5 remembered, 3
// instances and an entry value of 2, the result is 2. A known tournament thus gets a nonzero
// instance, and 0 tells the caller that it is unknown.
uint32_t AutoTournChooseInstance (uint32_t tournamentId, uint32_t requested) {
    const Tournament * t = MissionCliGetTournament(tournamentId);
    if (!t) {
        LogMsg(1, "AutoTourn: no tournament %u to choose an instance of", tournamentId);
        return 0;
    }
    uint32_t instance = requested;
    if (!instance) {
        instance = AutoTournContextGetInstance(tournamentId);
        if (!instance || instance > AtnTournRead(*t).instanceCount) {
            instance = MissionCliGetEntryValue(tournamentId);
            if (!instance)
                instance = 1;
        }
    }
    // Fallbacks are remembered as well, so the next call without a request starts from this
    // choice.
    AutoTournContextSetInstance(tournamentId, instance);
    return instance;
}

// The class is tested before sending because the message number could mean something else to
// another kind of frame. Such frames, and windows no longer valid, get ATN_MODE_CREATED.
uint32_t AutoTournGetMode (FrameId window) {
    uint32_t mode = ATN_MODE_CREATED;
    if (FrameIsValid(window) && FrameHasClass(window, AutoTournProc))
        FrameSendMessage(window, FRAME_MSG_EX + 0x7d00, nullptr, &mode);
    return mode;
}

int32_t AutoTournProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAutoTourn>(hdr, msg, result);
}
int32_t AtnTournListPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAtnTournListPage>(hdr, msg, result);
}
