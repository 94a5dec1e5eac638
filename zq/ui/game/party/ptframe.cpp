// The "Party" frame of the game view: a skinned dialog whose one content
// child is the formation panel in an outpost, the party's roster in a
// game, or the observe panel while observing. It keeps its title, tint
// and size in step with that content and relays the content's requests.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/ptlocal.h"

#include "base/rtl/log.h"
#include "base/rtl/rand.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"

#include <cmath>

namespace {

// OnCreate picks one content child from the map kind and the observer flag, and the other code
// finds out the situation by looking for that child's id. Requests from outside come in as private
// messages and are passed down to the content; the content's notifications come up through
// OnChildNotify and are handled here or passed to the parent. Party messages and content changes
// end in PtFrameFit, which measures the content and sizes the frame, and OnLayout then stretches
// the child over it. The observed team is kept as the observe panel's user data, where both title
// and tint find it.
constexpr uint32_t TEXT_PARTY = 1207;
constexpr uint32_t TEXT_PARTY_SIZE = 52068;
constexpr uint32_t COMMAND_PARTY = 191;
// Replaces the top byte of a team colour: 0xFF112233 becomes 0xBE112233.
constexpr uint32_t TINT_ALPHA = 0xBE;
constexpr uint32_t UI_MSG_TEAM_TINT_RANDOM = 0x100001a9;
constexpr float MIN_WIDTH = 200;
constexpr float FIXED_WIDTH = 150;
constexpr float FIXED_HEIGHT = 50;
// Height the minimum size grants to the part of the content that PtFrameFit leaves out.
constexpr float CONTENT_SLACK = 100;

class CPartyFrame : public UiCtlInstance {
public:
    // Gives 0 for each content kind the frame does not have, which the callers use as their test.
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Party 0 and a party without a team colour both send colour 0. It is sent and not skipped, so
    // that the tint of a team shown before does not stay.
    void Tint (uint32_t partyId) {
        if (!FrameHasClass(m_frameId, UiCtlDlgProc))
            return;
        uint32_t color = 0;
        if (const unsigned colorId = partyId ? MissionCliGetTeamColor(partyId) : 0)
            color = (ConstColorGetTeamColor(colorId) & 0xFFFFFF) | TINT_ALPHA << 24;
        FrameSendMessage(m_frameId, UI_CTL_MSG_SET_TINT, &color, nullptr);
    }
    // Needs the content child to exist, because PtFrameTitle chooses the title by it.
    void UpdateTitle () {
        FrameSetTitle(m_frameId, PtFrameTitle(m_frameId));
        if (MissionCliGetMap() == MISSION_MAP_GAME) {
            unsigned cursor = 0;
            uint32_t key = 0;
            // The key's name as a coded text, as the dialogs' labels.
            const wchar_t * name = FrameFindOsKey(COMMAND_PARTY, &cursor, &key) ? ConstKeyGetName(key) : nullptr;
            // When no key is bound to the command, or the key has no name, the hotkey text stays
            // as it is.
            if (name)
                FrameSetHotkeyText(m_frameId, TextEncodeFormat(8, 7, name, 0));
        }
    }
    void OnCreate (void *) override {
        const bool outpost = MissionCliGetMap() != MISSION_MAP_GAME;
        // An observer keeps 0x5b on every map, as does the roster in a game. Only a player in an
        // outpost gets 0x58, or 0x40 where invitations are not allowed.
        uint32_t flags = 0x5b;
        if (outpost && !MissionCliIsObserver())
            flags = PtMissionAllowsInvite() ? 0x58 : 0x40;
        // Has to come before the Tint calls below, which do nothing on a frame without this class.
        FrameAddClass(m_frameId, UiCtlDlgProc, flags);
        // Tested before the map kind, so an observer gets the observe panel wherever he is.
        if (MissionCliIsObserver()) {
            const FrameId observe = FrameCreate(m_frameId, 0x380, PT_FRAME_CHILD_OBSERVE, PtObservePanelProc, nullptr, nullptr);
            // The panel's user data is the team it shows, 0 until one is chosen.
            Tint(observe ? FrameGetUserData(observe) : 0);
        } else if (!outpost) {
            CtlViewFrameDef def = { 0, PtRosterProc, nullptr };
            FrameCreate(m_frameId, 0x20380, PT_FRAME_CHILD_VIEW, UiCtlViewProc, &def, nullptr);
            // Before the party arrives the frame stays untinted.
            Tint(PartyCliGetPlayerPartyId());
        } else
            FrameCreate(m_frameId, 0x380, PT_FRAME_CHILD_FORMATION, PtFormationProc, nullptr, nullptr);
        UpdateTitle();
        FrameSubscribe(m_frameId, UI_MSG_TEAM_TINT_RANDOM);
        PtSubscribePartyMessages(m_frameId);
        // Without invitations the frame starts at a fixed width of 150 and takes the height its
        // content measures at that width.
        if (outpost && !MissionCliIsObserver() && !PtMissionAllowsInvite()) {
            FrameSetMinSize(m_frameId, (int16_t)FIXED_WIDTH, (int16_t)FIXED_HEIGHT);
            MathVec2 size = {};
            FrameMeasure(&size, m_frameId, { FIXED_WIDTH, 0 });
            FrameSetSize(m_frameId, { FIXED_WIDTH, size.y });
        }
    }
    // Hands the veto pointer on, so the parent decides whether the frame may close.
    void OnCloseQuery (uint32_t * veto) override { FrameNotifyParent(m_frameId, 6, 0, veto); }
    void OnChildNotify (const FrameNotify & note) override {
        switch (note.childId) {
            case PT_FRAME_CHILD_VIEW:
                if (note.notifyId == CTL_VIEW_NOTIFY_PAGE_RESIZED) {
                    uint32_t changed = 0;
                    // The page can be resized without a change of the roster. Only a change the
                    // roster reports refits the frame; no answer leaves 0 and counts as none.
                    FrameSendMessage(note.frameId, PT_ROSTER_MSG_TAKE_CHANGED, nullptr, &changed);
                    if (changed)
                        PtFrameFit(m_frameId);
                }
                return;
            case PT_FRAME_CHILD_FORMATION:
                if (note.notifyId == PT_FORMATION_NOTIFY_CHOICES)
                    FrameNotifyParent(m_frameId, 8, note.value, note.param);
                else if (note.notifyId == PT_FORMATION_NOTIFY_JOIN || note.notifyId == PT_FORMATION_NOTIFY_RESIZED)
                    PtFrameFit(m_frameId);
                return;
            case PT_FRAME_CHILD_OBSERVE:
                // These numbers belong to the observe panel. Its 8 asks for a refit, while the 8
                // this frame sends to its own parent carries the formation's choices.
                if (note.notifyId == 6) {
                    // Stored before UpdateTitle, which reads the team back from here; the other
                    // way round the title would name the team shown before.
                    FrameSetUserData(note.frameId, note.value);
                    Tint(note.value);
                    UpdateTitle();
                } else if (note.notifyId == 7)
                    FrameNotifyParent(m_frameId, 7, note.value, note.param);
                else if (note.notifyId == 8)
                    PtFrameFit(m_frameId);
                return;
            default:
                return;
        }
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        for (int32_t id : { PT_FRAME_CHILD_VIEW, PT_FRAME_CHILD_FORMATION, PT_FRAME_CHILD_OBSERVE })
            if (const FrameId child = Child(id))
                FrameSetRect(child, { 0, 0 }, { layout.width, layout.height });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        for (int32_t id : { PT_FRAME_CHILD_VIEW, PT_FRAME_CHILD_FORMATION, PT_FRAME_CHILD_OBSERVE })
            if (const FrameId child = Child(id)) {
                // The one content child answers for the whole frame, so the search ends with the
                // first child found.
                FrameMeasure(measure.size, child, { measure.width, measure.height });
                return;
            }
        LogMsg(2, "Party: frame without content");
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * f = static_cast<CPartyFrame *>(Ptr(hdr));
        switch (hdr.msgId) {
            case FRAME_MSG_EX + 0:
                // Without a place for the answer there is nothing to ask, but the message still
                // counts as handled.
                if (!result)
                    return true;
                // The formation panel reports its own placement; otherwise the answer is 1 for the
                // observe panel and 0 for the roster.
                if (const FrameId formation = f->Child(PT_FRAME_CHILD_FORMATION))
                    FrameSendMessage(formation, PT_FORMATION_MSG_PLACEMENT, nullptr, result);
                else
                    *static_cast<uint32_t *>(result) = f->Child(PT_FRAME_CHILD_OBSERVE) ? 1 : 0;
                return true;
            case FRAME_MSG_EX + 1:
                FrameSendMessage(f->Child(PT_FRAME_CHILD_FORMATION), PT_FORMATION_MSG_CHOICE, msg, nullptr);
                return true;
            case FRAME_MSG_EX + 2:
                FrameSendMessage(f->Child(PT_FRAME_CHILD_OBSERVE), PT_OBSERVE_MSG_SELECT, msg, nullptr);
                return true;
            case FRAME_MSG_EX + 3:
                FrameSendMessage(f->Child(PT_FRAME_CHILD_FORMATION), PT_FORMATION_MSG_WAITING, msg, nullptr);
                return true;
            case UI_MSG_TEAM_TINT_RANDOM: {
                if (!FrameHasClass(hdr.frameId, UiCtlDlgProc))
                    return true;
                // The mask gives 0 to 7 and the added 1 makes it 1 to 8, so colour id 0, which
                // Tint takes for no colour, is never drawn.
                uint32_t color = (ConstColorGetTeamColor((RandomU32() & 7) + 1) & 0xFFFFFF) | TINT_ALPHA << 24;
                FrameSendMessage(hdr.frameId, UI_CTL_MSG_SET_TINT, &color, nullptr);
                return true;
            }
            default:
                if (PtIsPartyMessage(hdr.msgId)) {
                    // The title counts party 0, so a message whose first word names another party
                    // leaves it alone. The refit below runs for those as well, since another
                    // party's invitation can change the content's height.
                    if (PtWord(msg, 0) == 0)
                        f->UpdateTitle();
                    PtFrameFit(hdr.frameId);
                    return true;
                }
                return false;
        }
    }
};

} // namespace

const wchar_t * PtFrameTitle (FrameId frameId) {
    const wchar_t * title = nullptr;
    if (const FrameId observe = FrameGetChild(frameId, PT_FRAME_CHILD_OBSERVE)) {
        // While no team is chosen the user data is 0 and the plain party title is used.
        if (const uint32_t team = FrameGetUserData(observe))
            title = PtGetTeamDisplayName(team);
    } else if (PtMissionAllowsInvite() && FrameGetChild(frameId, PT_FRAME_CHILD_FORMATION))
        title = TextEncodeFormat(TEXT_PARTY_SIZE, TEXT_PARAM_NUMBER_FIRST, PtGetPartySize(0), TEXT_PARAM_NUMBER_FIRST + 1, PtGetMaxPartySize(), 0);
    // An empty title falls back just as a missing one does, so a team without a name does not
    // leave the title bar blank.
    return title && title[0] ? title : TextEncode(TEXT_PARTY);
}

// The minimum height is the content's height without its variable part, plus CONTENT_SLACK:
// content of 180 with an invite part of 30 gives 180 - 30 + 100 = 250. With the roster as content
// it stays at 50.
void PtFrameFit (FrameId frameId) {
    float minHeight = 50;
    MathVec2 measured = {};
    if (const FrameId formation = FrameGetChild(frameId, PT_FRAME_CHILD_FORMATION)) {
        float h = 0;
        FrameSendMessage(formation, PT_FORMATION_MSG_INVITE_HEIGHT, nullptr, &h);
        FrameMeasure(&measured, formation, { 0, 0 });
        minHeight = measured.y - h + CONTENT_SLACK;
    } else if (const FrameId observe = FrameGetChild(frameId, PT_FRAME_CHILD_OBSERVE)) {
        float h = 0;
        FrameSendMessage(observe, PT_OBSERVE_MSG_HEIGHT, nullptr, &h);
        FrameMeasure(&measured, observe, { 0, 0 });
        minHeight = measured.y - h + CONTENT_SLACK;
    }
    // The cast below cuts off fractions, so 249.6 would become 249. Rounding first gives 250, and
    // the comparison at the end uses the same value as the minimum that was set.
    minHeight = std::round(minHeight);
    FrameSetMinSize(frameId, (int16_t)MIN_WIDTH, (int16_t)minHeight);
    MathVec2 size = {};
    FrameGetRects(frameId, nullptr, &size, nullptr, nullptr);
    // A frame that has no width yet gets only its minimum size, as there is no width to measure
    // the content at.
    if (size.x == 0)
        return;
    MathVec2 fit = {};
    FrameMeasure(&fit, frameId, { size.x, 0 });
    // Neither side goes below the minimum: a fit of 180 by 240 with a minimum height of 250
    // becomes 200 by 250.
    FrameSetSize(frameId, { fit.x > MIN_WIDTH ? fit.x : MIN_WIDTH, fit.y > minHeight ? fit.y : minHeight });
}

int32_t PtFrameProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPartyFrame>(hdr, msg, result);
}
