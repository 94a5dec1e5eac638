// The outpost's formation panel: the own party's roster with the invite
// controls, the leader's main action, the kick, leave and party-search
// buttons, the parties that invited the player and the party-mode panel.
// It owns no party data; the player's requests go through the party and
// character clients.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/ptlocal.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/gmmission.h"

#include <cwchar>

namespace {

// Bits of CFormation::m_state. This one stands while a mission choice is pending. MainAction sets
// it when it requests the formation list, the arrival of the choices sets it again, and
// PT_FORMATION_MSG_CHOICE or an empty PT_FORMATION_MSG_WAITING clears it. Either bit is enough to
// keep the main button disabled.
constexpr uint32_t BIT_WAITING = 0x1;
// Stands from the moment a request is sent until a status, lock change, request answer or list of
// choices arrives. A handler that ends a request must clear it, or the main button stays disabled.
constexpr uint32_t BIT_REQUESTED = 0x2;
constexpr uint32_t MISSION_FLAG_CHOICES = 0x100000;
constexpr uint32_t MISSION_FLAG_ATTRIBUTES = 0x40000;
// The mask covers two bits, but the compare value holds one, so the test needs 0x100 set and
// 0x80000 clear. Flags 0x100 pass; flags 0x80100 mask to 0x80100, which differs from 0x100, and
// the size warning is skipped.
constexpr uint32_t SIZE_WARNING_MASK = 0x80100;
constexpr uint32_t SIZE_WARNING_FLAGS = 0x100;
constexpr uint32_t TEXT_SIZE_WARNING = 1223;
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;
constexpr uint32_t TEXT_NO_TARGET = 704;
constexpr uint32_t REQUEST_KIND_SILENT = 8;
constexpr uint32_t DIALOG_STYLE = 0x94000;
constexpr uint32_t INVITE_MS = 1000;
constexpr unsigned INVITE_NAME_CHARS = 20;
constexpr float BUTTON_MIN_WIDTH = 120;
constexpr float INVITE_GAP = 2;
// The kind decides how m_targetId is read: as an agent id for TARGET_AGENT, as a player id for
// TARGET_PLAYER. The two must change together, which is why SetTarget writes both.
constexpr uint32_t TARGET_NONE = 0;
constexpr uint32_t TARGET_AGENT = 1;
constexpr uint32_t TARGET_PLAYER = 2;

uint32_t SystemClock () {
    return TimeGetMs();
}
// Read through a pointer so that PtSetClock can replace the time source. It must not be null,
// because Invite calls it unchecked.
FPtClock s_clock = SystemClock;

const MissionClientData & Row () {
    return ConstMissionGetClientData(MissionCliGetMissionId());
}

// Common gate for the panel's controls: it shows the invite row and the main button and enables
// the mode panel. Both of its inputs can change at run time, so handlers of the flag and lock
// messages must refresh what depends on it.
bool Forming () {
    return PartyCliIsFlag80() && !PartyCliIsMembershipLocked();
}

// ---------------------------------------------------------------------------

class CInvitePanel : public UiCtlInstance {
public:
    // Has a meaning only once m_invited is true. Without that flag, a clock still below 1000 would
    // swallow the first invitation, since 0 would count as the time of an earlier one.
    uint32_t m_lastInviteMs = 0;
    bool m_invited = false;
    PtSelection m_selection = {};
    uint32_t m_targetKind = TARGET_NONE;
    uint32_t m_targetId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Clears the old target first, so an agent that is 0 or not invitable leaves TARGET_NONE
    // instead of a stale id. PtIsInvitable fills in player, and a nonzero value makes the target a
    // player rather than an agent. Refresh runs in either case, because the prompt and the button
    // depend on the target.
    void SetTarget (uint32_t agentId) {
        unsigned player = 0;
        m_targetKind = TARGET_NONE;
        m_targetId = 0;
        if (agentId && PtIsInvitable(agentId, &player)) {
            m_targetKind = player ? TARGET_PLAYER : TARGET_AGENT;
            m_targetId = player ? player : agentId;
        }
        Refresh();
    }
    // Mission type 4 bypasses the size limits but not the Forming test. Otherwise both limits need
    // room: with 5 of 8 members but 4 of 4 players the result is false.
    bool CanInvite () const {
        if (!Forming())
            return false;
        if (MissionCliGetMissionType() == 4)
            return true;
        return PtGetPartySize(0) < PtGetMaxPartySize() && PartyCliGetPlayerCount(0) < PtGetMaxPlayerCount();
    }
    // Brings the invite row in line with the client state, the typed text and the target. It keeps
    // nothing of its own, so it can be called at any time after the children exist.
    void Refresh () {
        const bool can = CanInvite();
        const FrameId button = Child(PT_INVITE_CHILD_BUTTON), edit = Child(PT_INVITE_CHILD_EDIT);
        // Has to be read before FrameShow, which would make the old and new state equal. Only a
        // real change costs a layout, needed because the row's height drops to 0 when hidden.
        const bool changed = FrameIsShown(button) != can;
        FrameShow(button, can);
        FrameShow(edit, can);
        // A typed name is enough without a target, matching the order in which Invite looks for
        // someone to invite.
        FrameEnable(button, can && (CtlEditGetTextLength(edit) || m_targetKind != TARGET_NONE));
        const wchar_t * name = m_targetKind == TARGET_AGENT ? CharCliAgentGetName(m_targetId) : m_targetKind == TARGET_PLAYER ? PtPlayerName(m_targetId)
                                                                                                                              : nullptr;
        // A target whose name is null or empty gets the same prompt as no target at all.
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_PROMPT, const_cast<wchar_t *>(name && name[0] ? name : TextEncode(TEXT_NO_TARGET)), nullptr);
        if (changed)
            FrameInvalidateLayout(m_frameId);
    }
    // Sends at most one invitation per call: a typed name wins over the selected target, and with
    // neither nothing is sent.
    void Invite () {
        const uint32_t now = s_clock();
        // The unsigned difference survives a wrap of the clock: a last time of 0xFFFFFF00 and a
        // current one of 0x100 give 0x200, or 512 ms, which is still under the limit of 1000.
        if (m_invited && now - m_lastInviteMs < INVITE_MS)
            return;
        // The interval starts before the text and target are looked at, so a press that finds
        // nobody to invite also holds back the next one for a second.
        m_invited = true;
        m_lastInviteMs = now;
        wchar_t text[INVITE_NAME_CHARS] = {};
        CtlEditGetText(Child(PT_INVITE_CHILD_EDIT), INVITE_NAME_CHARS, text);
        if (text[0])
            PartyCliInviteName(text);
        else if (m_targetKind == TARGET_AGENT && m_targetId)
            PartyCliAddHenchman(m_targetId);
        else if (m_targetKind == TARGET_PLAYER && m_targetId)
            PartyCliInvitePlayer(m_targetId);
    }
    void OnCreate (void *) override {
        CtlViewFrameDef def = { 0x300, PtRosterProc, nullptr };
        FrameCreate(m_frameId, 0x20300, PT_INVITE_CHILD_VIEW, UiCtlViewProc, &def, nullptr);
        FrameCreate(m_frameId, 0x20100, PT_INVITE_CHILD_BUTTON, PtInviteButtonProc, PtParam(2), nullptr);
        FrameCreate(m_frameId, 0x92e100, PT_INVITE_CHILD_EDIT, UiCtlEditProc, nullptr, nullptr);
        // These messages arrive in OnMessage by way of Private. The flag and lock changes have no
        // case there and take the default branch, so adding an id here without a case gives it a
        // plain refresh.
        for (uint32_t id : { UI_MSG_AGENT_SELECTED, UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_MEMBER_ADDED, UI_MSG_PARTY_HERO_REMOVED, UI_MSG_PARTY_FLAG_CHANGED, UI_MSG_PARTY_PLAYER_ADDED, UI_MSG_PARTY_PLAYER_REMOVED, UI_MSG_PARTY_LOCK_CHANGED })
            FrameSubscribe(m_frameId, id);
        // Comes last because SetTarget ends in Refresh, which needs the button and the edit to
        // exist. It picks up an agent selected before the panel was made, for which no selection
        // message will come.
        SetTarget(AvGetTarget());
    }
    void OnChildNotify (const FrameNotify & note) override {
        switch (note.childId) {
            case PT_INVITE_CHILD_BUTTON:
                if (note.notifyId == 9)
                    Invite();
                return;
            case PT_INVITE_CHILD_EDIT:
                switch (note.notifyId) {
                    case CTL_EDIT_NOTIFY_CHANGED:
                        Refresh();
                        break;
                    // Leaving the field drops the typed name, so the Refresh that follows judges
                    // the button by the selected target alone.
                    case CTL_EDIT_NOTIFY_FOCUS_LOST:
                        CtlEditSetText(Child(PT_INVITE_CHILD_EDIT), L"");
                        FrameSetUserData(Child(PT_INVITE_CHILD_EDIT), 0);
                        Refresh();
                        break;
                    // Enter is handed to the button instead of calling Invite here; the invitation
                    // is sent when the button reports notification 9.
                    case CTL_EDIT_NOTIFY_ENTER:
                        FrameSendMessage(Child(PT_INVITE_CHILD_BUTTON), PT_BUTTON_MSG_PERFORM, nullptr, nullptr);
                        FrameActivate(m_frameId);
                        break;
                    case CTL_EDIT_NOTIFY_ESCAPE:
                    case CTL_EDIT_NOTIFY_TAB:
                        FrameActivate(m_frameId);
                        break;
                    default:
                        break;
                }
                return;
            case PT_INVITE_CHILD_VIEW:
                if (note.notifyId == PT_NOTIFY_SELECTION && note.param) {
                    // Copied by value, so the panel does not depend on the sender's record after
                    // this call. The copy goes up to CFormation, which hands it to the remove
                    // button.
                    m_selection = *static_cast<const PtSelection *>(note.param);
                    PtNotifySelection(m_frameId, m_selection);
                } else if (note.notifyId == CTL_VIEW_NOTIFY_PAGE_RESIZED) {
                    // Starts at 0 so that a roster that writes no answer counts as unchanged. The
                    // parent hears notification 7 only for a reported change and turns it into
                    // PT_FORMATION_NOTIFY_RESIZED.
                    uint32_t changed = 0;
                    FrameSendMessage(Child(PT_INVITE_CHILD_VIEW), PT_ROSTER_MSG_TAKE_CHANGED, nullptr, &changed);
                    if (changed)
                        FrameNotifyParent(m_frameId, 7, 0, nullptr);
                }
                return;
            default:
                return;
        }
    }
    // Returns the height the invite row takes at the bottom, gap included, and positions it only
    // if place is set. Layout and measuring share it so that they cannot disagree. With width 200,
    // a button of 80 by 24 and an edit 30 high, the button becomes 80 by 30, the edit 120 by 30 at
    // x 80, and the result is 32.
    float Bottom (float width, bool place) {
        const FrameId button = Child(PT_INVITE_CHILD_BUTTON), edit = Child(PT_INVITE_CHILD_EDIT);
        // The button stands for the whole row, since Refresh shows and hides it together with the
        // edit. Hidden, the row takes no height and no gap.
        if (!FrameIsShown(button))
            return 0;
        const MathVec2 b = PtMeasure(button, width);
        // Clamped at 0, because a panel narrower than the button would otherwise give the edit a
        // negative width.
        const MathVec2 e = PtMeasure(edit, width > b.x ? width - b.x : 0);
        const float height = b.y > e.y ? b.y : e.y;
        if (place) {
            FrameSetRect(button, { 0, 0 }, { b.x, height });
            FrameSetRect(edit, { b.x, 0 }, { width > b.x ? width - b.x : 0, height });
        }
        return height + INVITE_GAP;
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        const float bottom = Bottom(layout.width, true);
        // The roster starts above the invite row, as y grows upwards here, and shrinks to 0 rather
        // than going negative when the row takes all the height.
        FrameSetRect(Child(PT_INVITE_CHILD_VIEW), { 0, bottom }, { layout.width, layout.height > bottom ? layout.height - bottom : 0 });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, PtMeasure(Child(PT_INVITE_CHILD_VIEW), measure.width).y + Bottom(measure.width, false) };
    }
    // Roster messages first yield the agent they concern and then share the tail below the switch.
    // Selection and the default branch return early, because their first word is not read as a
    // party index.
    void OnMessage (uint32_t msgId, const void * msg) {
        uint32_t agent = 0;
        switch (msgId) {
            case UI_MSG_AGENT_SELECTED:
                SetTarget(PtWord(msg, 0));
                return;
            case UI_MSG_PARTY_HENCHMAN_ADDED:
            case UI_MSG_PARTY_MEMBER_ADDED:
                // The first word of the entry is the agent id. Without an entry agent stays 0, and
                // the tail only refreshes.
                if (const auto * entry = static_cast<const uint32_t *>(PtPointer(msg, 1)))
                    agent = entry[0];
                break;
            case UI_MSG_PARTY_HENCHMAN_REMOVED:
            case UI_MSG_PARTY_HERO_REMOVED:
                agent = PtWord(msg, 1);
                break;
            case UI_MSG_PARTY_PLAYER_ADDED:
                // A player entry holds a player id, while the target is compared by agent, so the
                // id is translated first.
                if (const auto * entry = static_cast<const PartyPlayer *>(PtPointer(msg, 1)))
                    agent = CharCliPlayerGetAgent(entry->playerId);
                else
                    LogMsg(1, "Party: player add without an entry");
                break;
            case UI_MSG_PARTY_PLAYER_REMOVED:
                agent = CharCliPlayerGetAgent(PtWord(msg, 1));
                break;
            default:
                Refresh();
                FrameInvalidateLayout(m_frameId);
                return;
        }
        // Word 0 is the party index; changes to parties other than 0 do not affect this panel.
        if (PtWord(msg, 0) != 0)
            return;
        // Joining or leaving can change whether the selected agent is invitable, so the target is
        // worked out again if it is the one concerned. For others only the size limits may have
        // moved, and Refresh covers those.
        if (agent && agent == AvGetTarget())
            SetTarget(agent);
        else
            Refresh();
        FrameInvalidateLayout(m_frameId);
    }
    // Claims the messages from FRAME_MSG_INTERFACE upwards and returns false for the lower ones,
    // leaving them to the caller.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId < FRAME_MSG_INTERFACE)
            return false;
        static_cast<CInvitePanel *>(Ptr(hdr))->OnMessage(hdr.msgId, msg);
        return true;
    }
};

// ---------------------------------------------------------------------------

class CFormation : public UiCtlInstance {
public:
    // Mission from a mission request that waits for the lock flag; 0 means none. The next lock
    // flag message consumes it, and a status message drops it.
    uint32_t m_pendingMission = 0;
    uint32_t m_state = 0;
    // The join panel's roster has rows: it tells so while it is being
    // made too, before the panel is in place to be shown.
    bool m_joinHasRows = false;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Sets visibility, enabled state and label of the main button from the current client state
    // and m_state. Call it after each change of m_state, since nothing else updates the button.
    void UpdateMain () {
        const FrameId main = Child(PT_FORMATION_CHILD_MAIN);
        // The button is made only for party mission types, so on other missions this is the normal
        // way out.
        if (!main)
            return;
        const bool shown = Forming();
        if (FrameIsShown(main) != shown) {
            FrameShow(main, shown);
            FrameInvalidateLayout(m_frameId);
        }
        FrameEnable(main, !(m_state & (BIT_WAITING | BIT_REQUESTED)));
        const uint32_t flags = MissionCliGetMissionFlags();
        uint32_t label;
        // Tested first, so it overrides the mission type and the attributes flag: flags 0x140000
        // give label 1214, not 31436.
        if (flags & MISSION_FLAG_CHOICES)
            label = 1214;
        else if (!PtIsSpecialOutpost())
            label = MissionCliGetMissionType() == 9 ? 36701 : (flags & MISSION_FLAG_ATTRIBUTES) ? 31436
                                                                                                : 31437;
        else
            label = MissionCliGetMissionType() == 15 ? 61768 : 61767;
        CtlBtnSetCodedText(main, TextEncode(label));
    }
    // Creates or destroys the mode panel as the option comes and goes. Destroying it, rather than
    // hiding it, makes Child return none, so Stack leaves out both the panel and its gap.
    void UpdateMode () {
        FrameId mode = Child(PT_FORMATION_CHILD_MODE);
        if (!CharCliHasPartyModeOption()) {
            if (mode) {
                FrameDestroy(mode);
                FrameInvalidateLayout(m_frameId);
            }
            return;
        }
        if (!mode) {
            mode = FrameCreate(m_frameId, 0x300, PT_FORMATION_CHILD_MODE, PtModePanelProc, nullptr, nullptr);
            FrameInvalidateLayout(m_frameId);
        }
        FrameEnable(mode, Forming());
        FrameSendMessage(mode, PT_MODE_PANEL_MSG_UPDATE, nullptr, nullptr);
    }
    // Opens a yes/no box under the given child id. An older box with that id is destroyed first,
    // so each id has at most one open; the answer comes back through OnChildNotify.
    void Dialog (int32_t id, const wchar_t * text) {
        if (const FrameId old = Child(id))
            FrameDestroy(old);
        const FrameId box = FrameCreate(m_frameId, DIALOG_STYLE, id, UiCtlDlgMsgProc, const_cast<wchar_t *>(text), nullptr);
        FrameAddClass(box, UiCtlDlgProc, 0);
        FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_YES)), nullptr);
        FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_NO)), nullptr);
    }
    // Sends the request that fits the outpost and marks the button busy. The flag matters only for
    // PartyCliEnterMissionDefault: it is 1 after a click or the size dialog and 0 after the
    // request dialog. The other routes ignore it.
    void MainAction (uint32_t flag) {
        if (PtIsSpecialOutpost()) {
            // The bit is set ahead of the request, as in the branches below, so that an answer
            // handled during the call could clear it without being overwritten afterwards.
            m_state |= BIT_REQUESTED;
            if (PartyCliIsMembershipLockFlag())
                PartyCliRequestUnlock();
            else
                PartyCliRequestLock();
        } else if (!(MissionCliGetMissionFlags() & MISSION_FLAG_CHOICES)) {
            m_state |= BIT_REQUESTED;
            if (PartyCliHasPartyBuilding())
                PartyCliRequestAB();
            else
                PartyCliEnterMissionDefault(flag);
        } else if (PartyCliHasPartyBuilding()) {
            m_state |= BIT_REQUESTED;
            PartyCliRequestAB();
        } else {
            // Uses the waiting bit because the player still has to choose: the button stays
            // disabled past the arrival of the list, until CHOICE or WAITING ends it.
            m_state |= BIT_WAITING;
            PartyCliRequestFormationList();
        }
        UpdateMain();
    }
    void MainClick () {
        const unsigned n = PtGetPartySize(0);
        const MissionClientData & row = Row();
        // With flags 0x100 and a minimum of 4, a party of 3 gets the dialog and a party of 4 goes
        // straight on. Nothing is requested while the dialog is open; its Yes leads to
        // MainAction(1).
        if ((row.missionFlags & SIZE_WARNING_MASK) == SIZE_WARNING_FLAGS && n < row.words[MISSION_WORD_MIN_PARTY_SIZE]) {
            Dialog(PT_FORMATION_CHILD_SIZE_DIALOG, TextEncodeFormat(TEXT_SIZE_WARNING, TEXT_PARAM_CODED_FIRST, TextEncode(row.nameTextId), TEXT_PARAM_NUMBER_FIRST, row.words[MISSION_WORD_MAX_PARTY_SIZE], TEXT_PARAM_NUMBER_FIRST + 1, n, 0));
            return;
        }
        MainAction(1);
    }
    // Does nothing if the join panel is missing or already in the wanted state, so repeated
    // notices cause neither a layout nor a second notification to the parent.
    void ShowJoin (bool shown) {
        const FrameId join = Child(PT_FORMATION_CHILD_JOIN), separator = Child(PT_FORMATION_CHILD_SEPARATOR);
        if (!join || FrameIsShown(join) == shown)
            return;
        FrameShow(join, shown);
        FrameShow(separator, shown);
        FrameUpdateLayout(m_frameId);
        // Reports the combined height of separator and join panel for hiding as well as showing.
        // The record is a local, so the parent may read it only during the notification.
        PtJoinShown record = { PtMeasure(separator, 0).y + PtMeasure(join, 0).y, shown ? 1u : 0u };
        FrameNotifyParent(m_frameId, PT_FORMATION_NOTIFY_JOIN, record.shown, &record);
    }
    void OnCreate (void *) override {
        const bool invites = PtMissionAllowsInvite();
        if (PtIsPartyMissionType()) {
            const FrameId main = FrameCreate(m_frameId, 0x20300, PT_FORMATION_CHILD_MAIN, UiCtlBtnProc, nullptr, nullptr);
            FrameSetClassFlags(main, UiCtlBtnProc, 3, 0);
            for (uint32_t id : { UI_MSG_PARTY_LOCK_FLAG_CHANGED, UI_MSG_PARTY_STATUS, UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PARTY_REQUEST_ANSWER, UI_MSG_PARTY_CHOICES_RECEIVED, UI_MSG_PARTY_MISSION_REQUEST })
                FrameSubscribe(m_frameId, id);
        }
        FrameCreate(m_frameId, 0x300, PT_FORMATION_CHILD_SEARCH, PtButtonProc, PtParam(PT_BUTTON_SEARCH), nullptr);
        if (invites) {
            const FrameId panel = FrameCreate(m_frameId, 0x300, PT_FORMATION_CHILD_INVITE, PtInvitePanelProc, nullptr, nullptr);
            FrameAddClass(panel, UiCtlBackgroundProc, 0);
            FrameCreate(m_frameId, 0x300, PT_FORMATION_CHILD_REMOVE, PtButtonProc, PtParam(PT_BUTTON_REMOVE), nullptr);
            FrameCreate(m_frameId, 0x300, PT_FORMATION_CHILD_LEAVE, PtButtonProc, PtParam(PT_BUTTON_LEAVE), nullptr);
            const FrameId join = FrameCreate(m_frameId, 0x300, PT_FORMATION_CHILD_JOIN, PtJoinProc, nullptr, nullptr);
            FrameAddClass(join, UiCtlBackgroundProc, 0);
            // Both start hidden so that ShowJoin sees a change when it is asked to show them, and
            // returns at once when there are no rows.
            FrameShow(join, 0);
            FrameShow(FrameCreate(m_frameId, 0x2300, PT_FORMATION_CHILD_SEPARATOR, UiCtlFrameBorderProc, nullptr, nullptr), 0);
            // Applies a row notice that came during the creation of the join panel. It has to
            // follow the creation of the separator, which ShowJoin shows and measures too.
            ShowJoin(m_joinHasRows);
            for (uint32_t id : { UI_MSG_PARTY_MODE_OPTION_CHANGED, UI_MSG_PARTY_MODE_CHANGED, UI_MSG_PARTY_FLAG_CHANGED })
                FrameSubscribe(m_frameId, id);
        }
        FrameShow(Child(PT_FORMATION_CHILD_SEARCH), !PartyCliIsMembershipLocked());
        // The messages report only later changes, so the starting state is taken from the clients
        // here, once the children exist.
        UpdateMode();
        UpdateMain();
    }
    void OnChildNotify (const FrameNotify & note) override {
        switch (note.childId) {
            case PT_FORMATION_CHILD_MAIN:
                if (note.notifyId == CTL_BTN_NOTIFY_CLICK)
                    MainClick();
                return;
            case PT_FORMATION_CHILD_SIZE_DIALOG:
            case PT_FORMATION_CHILD_REQUEST_DIALOG:
                // Yes repeats the main action without passing MainClick again, so the size warning
                // cannot reopen itself.
                if (note.notifyId == DLG_MSG_NOTIFY_YES)
                    MainAction(note.childId == PT_FORMATION_CHILD_SIZE_DIALOG ? 1 : 0);
                return;
            case PT_FORMATION_CHILD_REMOVE:
            case PT_FORMATION_CHILD_LEAVE:
                if (note.notifyId == PT_BUTTON_NOTIFY_RESIZED) {
                    FrameInvalidateLayout(m_frameId);
                    FrameNotifyParent(m_frameId, PT_FORMATION_NOTIFY_RESIZED, 0, nullptr);
                }
                return;
            case PT_FORMATION_CHILD_INVITE:
                if (note.notifyId == PT_NOTIFY_SELECTION && note.param)
                    FrameSendMessage(Child(PT_FORMATION_CHILD_REMOVE), PT_BUTTON_MSG_SELECTION, note.param, nullptr);
                else if (note.notifyId == 7)
                    FrameNotifyParent(m_frameId, PT_FORMATION_NOTIFY_RESIZED, 0, nullptr);
                return;
            case PT_FORMATION_CHILD_JOIN:
                if (note.notifyId == PT_NOTIFY_HAS_MEMBERS) {
                    // Recorded before ShowJoin, which may find no panel yet; OnCreate then reads
                    // the value.
                    m_joinHasRows = note.value != 0;
                    ShowJoin(m_joinHasRows);
                }
                return;
            default:
                return;
        }
    }
    // Children from the bottom up; the mode panel on top, the invite panel
    // in what remains.
    float Stack (float width, float height, bool place, float * invite) {
        const float half = 8;
        float top = 0, bottom = 0;
        const auto fromTop = [&] (FrameId child) {
            if (!child || !FrameIsShown(child))
                return;
            top += half;
            const MathVec2 size = PtMeasure(child, width);
            if (place)
                FrameSetRect(child, { 0, height - top - size.y }, { width, size.y });
            top += size.y;
        };
        // Buttons are centred and at least 120 wide: one of 90 in a width of 200 becomes 120 at x
        // 40. Other children take the full width.
        const auto fromBottom = [&] (FrameId child, bool button) {
            if (!child || !FrameIsShown(child))
                return;
            MathVec2 size = PtMeasure(child, width);
            if (button && size.x < BUTTON_MIN_WIDTH)
                size.x = BUTTON_MIN_WIDTH;
            if (!button)
                size.x = width;
            if (place)
                FrameSetRect(child, { (width - size.x) / 2, bottom }, size);
            bottom += size.y;
        };
        fromTop(Child(PT_FORMATION_CHILD_MODE));
        const FrameId join = Child(PT_FORMATION_CHILD_JOIN);
        // The gaps around the join panel belong to it, so they are added only while it is shown.
        if (join && FrameIsShown(join)) {
            bottom += half;
            fromBottom(join, false);
            bottom += half;
            fromBottom(Child(PT_FORMATION_CHILD_SEPARATOR), false);
        }
        for (int32_t id : { PT_FORMATION_CHILD_SEARCH, PT_FORMATION_CHILD_MAIN, PT_FORMATION_CHILD_LEAVE, PT_FORMATION_CHILD_REMOVE })
            fromBottom(Child(id), true);
        const FrameId panel = Child(PT_FORMATION_CHILD_INVITE);
        // The comparison keeps the rest at 0 when the other children need more than the height,
        // instead of passing on a negative size.
        const float rest = height > top + bottom ? height - top - bottom : 0;
        const float panelHeight = place ? rest : PtMeasure(panel, width).y;
        if (place && panel)
            FrameSetRect(panel, { 0, bottom }, { width, rest });
        if (invite)
            *invite = panelHeight;
        return top + bottom + (panel ? panelHeight : 0);
    }
    void OnLayout (const FrameMsgLayout & layout) override { (void)Stack(layout.width, layout.height, true, nullptr); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, Stack(measure.width, 0, false, nullptr) };
    }
    void OnMessage (uint32_t msgId, const void * msg) {
        switch (msgId) {
            case UI_MSG_PARTY_LOCK_FLAG_CHANGED: {
                // Taken and cleared before the battle is entered, so one mission request is served
                // once. With no pending mission, a set lock flag asks for the battle view to be
                // shown instead.
                const uint32_t mission = m_pendingMission;
                m_pendingMission = 0;
                if (mission)
                    PartyCliEnterBattleForMission(mission);
                else if (PtWord(msg, 0)) {
                    uint32_t show = 1;
                    FrameBroadcast(UI_MSG_PARTY_BATTLE_SHOW, &show, nullptr);
                }
                break;
            }
            case UI_MSG_PARTY_STATUS:
                m_state &= ~BIT_REQUESTED;
                m_pendingMission = 0;
                UpdateMain();
                break;
            case UI_MSG_PARTY_MODE_CHANGED:
                UpdateMode();
                break;
            case UI_MSG_PARTY_FLAG_CHANGED:
                UpdateMain();
                UpdateMode();
                break;
            case UI_MSG_PARTY_LOCK_CHANGED: {
                m_state &= ~BIT_REQUESTED;
                UpdateMain();
                const FrameId search = Child(PT_FORMATION_CHILD_SEARCH);
                const bool shown = !PartyCliIsMembershipLocked();
                // The search button exists from creation on but is hidden while membership is
                // locked; the layout is redone only if that changed, because Stack skips hidden
                // children.
                if (search && FrameIsShown(search) != shown) {
                    FrameShow(search, shown);
                    FrameInvalidateLayout(m_frameId);
                }
                UpdateMode();
                break;
            }
            case UI_MSG_PARTY_CHOICES_RECEIVED: {
                // The request is over but the choice is not, so one bit replaces the other and the
                // button stays disabled throughout.
                m_state = (m_state & ~BIT_REQUESTED) | BIT_WAITING;
                UpdateMain();
                FrameNotifyParent(m_frameId, PT_FORMATION_NOTIFY_CHOICES, PtWord(msg, 0), const_cast<void *>(PtPointer(msg, 0)));
                break;
            }
            case UI_MSG_PARTY_REQUEST_ANSWER: {
                m_state &= ~BIT_REQUESTED;
                UpdateMain();
                const auto * text = static_cast<const wchar_t *>(PtPointer(msg, 2));
                if (PartyCliIsFlag80() && PtWord(msg, 1) != REQUEST_KIND_SILENT) {
                    if (text && text[0])
                        Dialog(PT_FORMATION_CHILD_REQUEST_DIALOG, text);
                    else
                        LogMsg(1, "Party: request answer %u without a text", PtWord(msg, 0));
                }
                break;
            }
            case UI_MSG_PARTY_MISSION_REQUEST: {
                const uint32_t mission = PtWord(msg, 0);
                // With the lock flag already set the battle can be entered at once. Clicking the
                // main button here would make MainAction request an unlock on a special outpost.
                if (PartyCliIsMembershipLockFlag()) {
                    PartyCliEnterBattleForMission(mission);
                    uint32_t show = 0;
                    FrameBroadcast(UI_MSG_PARTY_BATTLE_SHOW, &show, nullptr);
                } else {
                    // Stored before the click, so that a lock flag message handled during the
                    // click finds it. On a special outpost the click runs through MainClick and
                    // MainAction to the lock request, unless the size dialog comes first.
                    m_pendingMission = mission;
                    FrameSendMessage(Child(PT_FORMATION_CHILD_MAIN), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                }
                break;
            }
            case UI_MSG_PARTY_MODE_OPTION_CHANGED:
                UpdateMode();
                break;
            default:
                break;
        }
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * f = static_cast<CFormation *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PT_FORMATION_MSG_PLACEMENT:
                if (result) {
                    const FrameId join = f->Child(PT_FORMATION_CHILD_JOIN);
                    *static_cast<uint32_t *>(result) = !PtMissionAllowsInvite() ? 3 : join && FrameIsShown(join) ? 4
                                                                                                                 : 2;
                }
                return true;
            case PT_FORMATION_MSG_INVITE_HEIGHT:
                if (result)
                    *static_cast<float *>(result) = PtMeasure(f->Child(PT_FORMATION_CHILD_INVITE), 0).y;
                return true;
            case PT_FORMATION_MSG_CHOICE: {
                const auto * answer = static_cast<const PtChoiceAnswer *>(msg);
                // Keeps ids of MISSIONS and above away from the party client. The message still
                // counts as handled, and m_state is untouched, so the panel goes on waiting for a
                // choice.
                if (!answer || answer->missionId >= MISSIONS) {
                    LogMsg(2, "Party: chosen mission %u refused", answer ? answer->missionId : 0);
                    return true;
                }
                f->m_state = (f->m_state | BIT_REQUESTED) & ~BIT_WAITING;
                PartyCliEnterMission(answer->missionId, answer->value, 0);
                f->UpdateMain();
                return true;
            }
            case PT_FORMATION_MSG_WAITING:
                // The message pointer serves as a plain yes or no and is not dereferenced.
                if (msg)
                    f->m_state |= BIT_WAITING;
                else
                    f->m_state &= ~BIT_WAITING;
                f->UpdateMain();
                return true;
            default:
                if (hdr.msgId >= FRAME_MSG_INTERFACE) {
                    f->OnMessage(hdr.msgId, msg);
                    return true;
                }
                return false;
        }
    }
};

} // namespace

// Null restores the system clock, which keeps s_clock callable. The replacement should count in
// milliseconds, as Invite compares differences with INVITE_MS.
void PtSetClock (FPtClock clock) {
    s_clock = clock ? clock : SystemClock;
}

int32_t PtFormationProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CFormation>(hdr, msg, result);
}

int32_t PtInvitePanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CInvitePanel>(hdr, msg, result);
}
