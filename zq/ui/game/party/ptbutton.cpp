// The outpost party window's action controls: the party buttons (remove
// the selected member, leave, party search), the invite panel's small
// invite button, the party-mode panel with its two mode buttons, and the
// join panel of the parties that invited the player.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/ptlocal.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charhero.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"

#include <cwchar>
#include <utility>

namespace {

// Serves twice: as the label of a button whose type is out of range, and as the starting value of
// CButton::m_tip, before a tooltip has been set.
constexpr uint32_t TEXT_NONE = 100298;
constexpr uint32_t TEXT_REMOVE = 1209;
constexpr uint32_t TEXT_CANCEL_INVITE = 1211;
constexpr uint32_t TEXT_NOT_OWN_HERO = 51805;
constexpr uint32_t TEXT_NOT_ALLOWED = 51806;
constexpr uint32_t TEXT_INVITE = 68602;
constexpr uint32_t TEXT_MODE_ON = 61769;
constexpr uint32_t TEXT_MODE_OFF = 64897;
constexpr uint32_t TEXT_ACCEPT = 1219;
constexpr uint32_t TEXT_DECLINE = 1220;
constexpr uint32_t ART_INVITE = PT_ART_BUTTONS;
constexpr uint32_t ART_MODE = 293027;
constexpr uint32_t ART_HIGHLIGHT = PT_ART_HIGHLIGHT;
constexpr float INVITE_SIZE = 22;
constexpr float MODE_SIZE = 24;
constexpr float JOIN_BUTTON_WIDTH = 100;

struct ButtonType {
    uint32_t label;
    uint32_t tooltip;
};
// Indexed directly by button type, so the rows must stay in the order of the PT_BUTTON_ values.
// The row labelled 1209 has tooltip 0 because the remove button's tooltip depends on the selection
// and is chosen in CButton::UpdateTip.
constexpr ButtonType s_types[PT_BUTTON_TYPES] = { { 1209, 0 }, { 1212, 39942 }, { 79358, 79355 }, { 57810, 52266 } };

// The tooltip data is passed as a byte count that includes the terminator: a text of 4 characters
// gives (4 + 1) * sizeof(wchar_t), which is 10 bytes where wchar_t has 2.
void SetTip (FrameId frameId, uint32_t textId) {
    const wchar_t * tip = TextEncode(textId);
    FrameSetTooltip(frameId, 0, UiTipProc, tip, (unsigned)((std::wcslen(tip) + 1) * sizeof(wchar_t)));
}

bool Locked () {
    return PartyCliIsMembershipLocked();
}

// ---------------------------------------------------------------------------

class CButton : public UiCtlInstance {
public:
    // Starts one past the last row of s_types, so OnCreate has to store a real type before
    // UpdateTip uses it as an index.
    uint32_t m_type = PT_BUTTON_TYPES;
    // Set by a left press on this button and cleared by the left release, so a release whose press
    // began elsewhere does nothing.
    uint32_t m_pressed = 0;
    // A copy of the selection last sent with PT_BUTTON_MSG_SELECTION. Only the remove button acts
    // on it; a default value means nothing is selected.
    PtSelection m_selection = {};
    // The text id of the tooltip now set. It lets Tip skip setting the same one again and answers
    // PT_BUTTON_MSG_GET_TIP.
    uint32_t m_tip = TEXT_NONE;

    void Tip (uint32_t textId) {
        if (textId == m_tip)
            return;
        m_tip = textId;
        SetTip(m_frameId, textId);
    }
    // Reads the frame's enabled state, so for the remove button it has to run after FrameEnable;
    // run earlier, it would explain the previous state.
    void UpdateTip () {
        if (m_type != PT_BUTTON_REMOVE) {
            Tip(s_types[m_type].tooltip);
            return;
        }
        // An enabled button says what a click will do, a disabled one why it can't. With player 3
        // at the client, selecting player 7 gives TEXT_NOT_ALLOWED, selecting player 3 gives
        // TEXT_REMOVE, and selecting a hero while disabled gives TEXT_NOT_OWN_HERO.
        if (FrameIsEnabled(m_frameId))
            Tip(m_selection.memberType == PT_MEMBER_TYPE_INVITE_OUT ? TEXT_CANCEL_INVITE : TEXT_REMOVE);
        else if (!m_selection.selected)
            Tip(TEXT_REMOVE);
        else if (m_selection.memberType == PT_MEMBER_TYPE_HERO)
            Tip(TEXT_NOT_OWN_HERO);
        else if (m_selection.memberType == PT_MEMBER_TYPE_PLAYER)
            Tip(m_selection.id == MissionCliGetPlayerId() ? TEXT_REMOVE : TEXT_NOT_ALLOWED);
        else
            Tip(TEXT_NOT_ALLOWED);
    }
    // Decides by member type: a hero depends on who owns it, a player is refused, and the
    // remaining types depend on party flag 80. A locked membership or an empty selection refuses
    // before any of that.
    bool RemoveAllowed () const {
        if (Locked() || !m_selection.selected)
            return false;
        switch (m_selection.memberType) {
            case PT_MEMBER_TYPE_HERO: {
                unsigned player = 0;
                // A hero's selection id packs the owning player and the agent. Only the owner
                // matters here, so the agent output is left null.
                PtSplitHeroKey(m_selection.id, &player, nullptr);
                return player == MissionCliGetPlayerId();
            }
            case PT_MEMBER_TYPE_PLAYER:
                // The client has no request that removes a player.
                return false;
            default:
                return PartyCliIsFlag80();
        }
    }
    // Returns at once for the other button types, so callers may call it without checking the
    // type. Visibility, the parent's notice, the enabled state and the tooltip follow in that
    // order, as the tooltip depends on the enabled state.
    void UpdateRemove () {
        if (m_type != PT_BUTTON_REMOVE)
            return;
        FrameShow(m_frameId, !Locked());
        // Sent on every update, even when the visibility stayed the same; the parent is not told
        // whether anything changed.
        FrameNotifyParent(m_frameId, PT_BUTTON_NOTIFY_RESIZED, 0, nullptr);
        FrameEnable(m_frameId, RemoveAllowed());
        UpdateTip();
    }
    void UpdateLeave () {
        if (m_type != PT_BUTTON_LEAVE)
            return;
        // Heroes and henchmen count as members too: a player alone gives 1 and hides the button,
        // while a player with one hero gives 2 and shows it, unless membership is locked.
        const unsigned members = PartyCliGetPlayerCount(0) + PartyCliGetHenchmanCount(0) + PartyCliGetHeroCount(0);
        FrameShow(m_frameId, members >= 2 && !Locked());
        FrameNotifyParent(m_frameId, PT_BUTTON_NOTIFY_RESIZED, 0, nullptr);
        UpdateTip();
    }
    // Sends the request that fits the selected member's type, then forgets the selection. Player
    // members have no case here and fall to the default, which sends nothing.
    void Remove () {
        if (!m_selection.selected)
            return;
        const uint32_t id = m_selection.id;
        switch (m_selection.memberType) {
            case PT_MEMBER_TYPE_HENCHMAN:
                if (id)
                    PartyCliRemoveHenchman(id);
                break;
            case PT_MEMBER_TYPE_HERO: {
                unsigned player = 0, agent = 0;
                PtSplitHeroKey(id, &player, &agent);
                // The hero record is looked up by agent only when the key holds an agent and names
                // the client's own player. Otherwise hero stays null and the log line below is the
                // only effect.
                const CharHero * hero = agent && player == MissionCliGetPlayerId() ? CharCliHeroFind(agent) : nullptr;
                // The kick takes the hero id from the record, not the agent from the selection
                // key, which is why the lookup has to come first.
                if (hero)
                    (void)CharCliHeroKick(hero->heroId);
                else
                    LogMsg(1, "Party: hero %u of player %u not removed: no hero record of the player's", agent, player);
                break;
            }
            case PT_MEMBER_TYPE_INVITE_OUT:
                if (id)
                    PartyCliCancelInvite(id);
                break;
            default:
                break;
        }
        // Clearing the selection makes RemoveAllowed false, so the button goes disabled until the
        // next PT_BUTTON_MSG_SELECTION. A second click can't repeat the request for the same
        // member.
        m_selection = {};
        UpdateRemove();
    }
    // Shared by the mouse click and PT_BUTTON_MSG_PERFORM. The enabled test sits in OnMouseUp, so
    // the message path runs without it. The parent hears of the action before it is carried out.
    void Perform () {
        FrameNotifyParent(m_frameId, PT_BUTTON_NOTIFY_ACTION, 0, nullptr);
        switch (m_type) {
            case PT_BUTTON_REMOVE:
                Remove();
                break;
            case PT_BUTTON_LEAVE:
                PartyCliLeave();
                (void)CharCliHeroKick(CHAR_HERO_ID_LAST);
                break;
            // This type and the search type change nothing themselves: they broadcast a message
            // and leave the reaction to the frames that handle it.
            case PT_BUTTON_TWO:
                FrameBroadcast(UI_MSG_PARTY_BUTTON_TWO, nullptr, nullptr);
                break;
            case PT_BUTTON_SEARCH:
                FrameBroadcast(UI_MSG_PARTY_SEARCH_TOGGLE, nullptr, nullptr);
                break;
            default:
                break;
        }
    }
    void OnCreate (void * param) override {
        // The creation parameter is the type number itself carried in a pointer, not an address.
        // PtButtonProc turns away numbers from PT_BUTTON_TYPES up before this runs, so s_types can
        // be indexed with it.
        m_type = (uint32_t) reinterpret_cast<uintptr_t>(param);
        // The flag, lock and search messages have their own cases in Private; the six messages
        // about members joining or leaving land in its default branch. A message added here
        // without a case is treated as such a membership change.
        for (uint32_t id : { UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_MEMBER_ADDED, UI_MSG_PARTY_HERO_REMOVED, UI_MSG_PARTY_PLAYER_ADDED, UI_MSG_PARTY_PLAYER_REMOVED, UI_MSG_PARTY_FLAG_CHANGED, UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PARTY_SEARCH_CLOSED, UI_MSG_PARTY_SEARCH_OPENED })
            FrameSubscribe(m_frameId, id);
        // The first two calls return at once unless the type is theirs. The last one gives the
        // remaining types their tooltip, and repeats cheaply for the others because Tip compares
        // ids.
        UpdateRemove();
        UpdateLeave();
        UpdateTip();
    }
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button == 0)
            m_pressed = 1;
    }
    void OnMouseUp (const FrameMsgMouse & mouse) override {
        if (mouse.button != 0 || !m_pressed)
            return;
        m_pressed = 0;
        // The press is used up even when the action is not performed: dragging off the button
        // before releasing cancels the click.
        if (mouse.underMouse && FrameIsEnabled(m_frameId))
            Perform();
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        auto * b = static_cast<CButton *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PT_BUTTON_MSG_SELECTION:
                // A null message clears the selection, which disables the remove button.
                b->m_selection = msg ? *static_cast<const PtSelection *>(msg) : PtSelection{};
                b->UpdateRemove();
                return true;
            case PT_BUTTON_MSG_PERFORM:
                b->Perform();
                return true;
            case PT_BUTTON_MSG_GET_TIP:
                if (result)
                    *static_cast<uint32_t *>(result) = b->m_tip;
                return true;
            case UI_MSG_PARTY_FLAG_CHANGED:
                b->UpdateRemove();
                return true;
            // Both updates test Locked, so a lock change can show or hide the leave button as well
            // as the remove button; each ignores the types that are not its own.
            case UI_MSG_PARTY_LOCK_CHANGED:
                b->UpdateLeave();
                b->UpdateRemove();
                return true;
            case UI_MSG_PARTY_SEARCH_CLOSED:
            case UI_MSG_PARTY_SEARCH_OPENED:
                FrameInvalidate(hdr.frameId);
                return true;
            default:
                // Membership messages arrive here and lead to a new member count. The named cases
                // above must come first, or they would be swallowed by this range test.
                if (hdr.msgId >= FRAME_MSG_INTERFACE) {
                    b->UpdateLeave();
                    return true;
                }
                return false;
        }
    }
};

// ---------------------------------------------------------------------------

HFrameImageList s_inviteImages;
// Like the other image lists here, this is shared by all buttons of its class: loaded on
// FRAME_MSG_CLASS_INIT, closed on FRAME_MSG_CLASS_TERM, and tested before each paint so that a
// missing list draws nothing.
HFrameImageList s_inviteHighlight;
HFrameImageList s_modeImages;
HFrameImageList s_modeHighlight;

class CInviteButton : public UiCtlInstance {
public:
    uint32_t m_pressed = 0;

    void OnCreate (void *) override { SetTip(m_frameId, TEXT_INVITE); }
    void OnPaintLayers (const FrameMsgUpdateContent & u) override {
        // Image 8 is the disabled look, 7 the pressed and 6 the idle one. Disabled is tested
        // first, so it wins over a press still being held.
        if ((u.invalidLayers & 1) && s_inviteImages)
            FrameAddImageContent(m_frameId, u.rect, s_inviteImages, !FrameIsEnabled(m_frameId) ? 8 : m_pressed ? 7
                                                                                                               : 6,
                0, nullptr);
        else if ((u.invalidLayers & 0x20) && FrameIsMouseOver(m_frameId) && FrameIsEnabled(m_frameId) && s_inviteHighlight)
            FrameAddImageContent(m_frameId, u.rect, s_inviteHighlight, 0, 5, nullptr);
    }
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button != 0)
            return;
        m_pressed = 1;
        FrameInvalidate(m_frameId);
    }
    void OnMouseUp (const FrameMsgMouse & mouse) override {
        if (mouse.button != 0 || !m_pressed)
            return;
        m_pressed = 0;
        FrameInvalidate(m_frameId);
        FrameNotifyParent(m_frameId, 9, 0, nullptr);
    }
    void OnMouseOver (bool) override { FrameInvalidate(m_frameId); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { INVITE_SIZE, INVITE_SIZE };
    }
    // Sends the parent the same notification 9 as a mouse click does, so the parent can't tell the
    // two apart. It needs only the frame id and leaves m_pressed alone.
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId != PT_BUTTON_MSG_PERFORM)
            return false;
        FrameNotifyParent(hdr.frameId, 9, 0, nullptr);
        return true;
    }
};

class CModeButton : public UiCtlInstance {
public:
    // The value of party flag 10 that this button stands for, reduced to 0 or 1.
    uint32_t m_value = 0;

    // 1 means the party is already in this button's mode, 0 that the mode can be chosen, 2 that it
    // can't because flag 80 is clear or membership is locked. With flag 10 clear, flag 80 set and
    // no lock, the button of value 1 reports 0 and the button of value 0 reports 1.
    uint32_t State () const {
        if (PartyCliIsFlag10() == (m_value != 0))
            return 1;
        return PartyCliIsFlag80() && !Locked() ? 0 : 2;
    }
    void OnCreate (void * param) override {
        m_value = (uint32_t) reinterpret_cast<uintptr_t>(param) ? 1 : 0;
        SetTip(m_frameId, m_value ? TEXT_MODE_ON : TEXT_MODE_OFF);
        // Only the lock change is subscribed here. Changes of the flags reach the picture through
        // CModePanel::Update, which repaints both buttons.
        FrameSubscribe(m_frameId, UI_MSG_PARTY_LOCK_CHANGED);
    }
    void OnPaintLayers (const FrameMsgUpdateContent & u) override {
        // The list holds three states for each value: value 0 uses images 0 to 2 and value 1 uses
        // 3 to 5. The chosen button of value 1 therefore draws 3 + 1 = 4.
        if ((u.invalidLayers & 1) && s_modeImages)
            FrameAddImageContent(m_frameId, u.rect, s_modeImages, (m_value ? 3 : 0) + State(), 0, nullptr);
        if ((u.invalidLayers & 0x20) && FrameIsMouseOver(m_frameId) && s_modeHighlight)
            FrameAddImageContent(m_frameId, u.rect, s_modeHighlight, 0, 5, nullptr);
    }
    // Acts on the press, without waiting for the release. It sets the flag to this button's value
    // instead of toggling it, so pressing the mode already in force asks for the same mode again.
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button == 0)
            PartyCliSetFlag10(m_value != 0);
    }
    void OnMouseOver (bool) override { FrameInvalidate(m_frameId); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { MODE_SIZE, MODE_SIZE };
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void * result, int32_t *) {
        if (hdr.msgId == UI_MSG_PARTY_LOCK_CHANGED) {
            FrameInvalidate(hdr.frameId);
            return true;
        }
        if (hdr.msgId == PT_MODE_BUTTON_MSG_GET_STATE && result) {
            *static_cast<uint32_t *>(result) = static_cast<CModeButton *>(Ptr(hdr))->State();
            return true;
        }
        return false;
    }
};

class CModePanel : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Brings the label and both buttons in line with flag 10. The layout is redone because the two
    // label texts can differ in width.
    void Update () {
        CtlTextSetCodedText(Child(2), TextEncode(PartyCliIsFlag10() ? TEXT_MODE_ON : TEXT_MODE_OFF));
        FrameInvalidate(Child(0));
        FrameInvalidate(Child(1));
        FrameUpdateLayout(m_frameId);
    }
    void OnCreate (void *) override {
        // Ids and values run opposite ways: child 0 stands for flag 10 set, child 1 for flag 10
        // clear.
        FrameCreate(m_frameId, 0x300, 0, PtModeButtonProc, PtParam(1), nullptr);
        FrameCreate(m_frameId, 0x300, 1, PtModeButtonProc, PtParam(0), nullptr);
        FrameCreate(m_frameId, 0x300, 2, CtlTextProc, nullptr, nullptr);
        // Has to come after all three children exist, since it addresses each of them.
        Update();
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        float x = 0;
        // Left to right: the button for the flag clear, the one for the flag set, then the label.
        // Each is measured against the width still free: in a panel 200 wide with buttons 24 wide,
        // they stand at 0 and 24 and the label at 48, with 152 left for it.
        for (int32_t id : { 1, 0, 2 }) {
            const MathVec2 size = PtMeasure(Child(id), layout.width > x ? layout.width - x : 0);
            FrameSetRect(Child(id), { x, (layout.height - size.y) / 2 }, size);
            x += size.x;
        }
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        MathVec2 out = {};
        // Repeats the order and remaining widths of OnLayout so that both arrive at the same
        // sizes: widths add up, the tallest child gives the height. A change to one loop belongs
        // in the other too.
        for (int32_t id : { 1, 0, 2 }) {
            const MathVec2 size = PtMeasure(Child(id), measure.width > out.x ? measure.width - out.x : 0);
            out.x += size.x;
            out.y = size.y > out.y ? size.y : out.y;
        }
        *measure.size = out;
    }
    // The panel subscribes to no party message itself; after creation it refreshes only when
    // PT_MODE_PANEL_MSG_UPDATE is sent to it.
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId != PT_MODE_PANEL_MSG_UPDATE)
            return false;
        static_cast<CModePanel *>(Ptr(hdr))->Update();
        return true;
    }
};

// ---------------------------------------------------------------------------

constexpr int32_t JOIN_CHILD_VIEW = 0;
constexpr int32_t JOIN_CHILD_ACCEPT = 1;
constexpr int32_t JOIN_CHILD_DECLINE = 2;

class CJoin : public UiCtlInstance {
public:
    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Asks the roster each time instead of keeping a copy. Returns the inviting party's id, or 0
    // when nothing usable is selected; the zeroed reply also makes an unanswered message count as
    // no selection.
    uint32_t SelectedParty () const {
        PtSelection s = {};
        FrameSendMessage(Child(JOIN_CHILD_VIEW), PT_ROSTER_MSG_GET_SELECTION, nullptr, &s);
        if (!s.selected)
            return 0;
        // Only an incoming invite carries an id that the accept and decline calls can use, so
        // other member types and a zero id are refused.
        if (s.memberType != PT_MEMBER_TYPE_INVITE_IN || !s.id) {
            LogMsg(2, "Party: join panel selection of type %u refused", s.memberType);
            return 0;
        }
        return s.id;
    }
    // Flag 80 decides whether the buttons are shown at all, and a selected invite whether they are
    // enabled.
    void Update () {
        const bool forming = PartyCliIsFlag80();
        const bool enabled = forming && SelectedParty() != 0;
        bool changed = false;
        for (int32_t id : { JOIN_CHILD_ACCEPT, JOIN_CHILD_DECLINE }) {
            FrameEnable(Child(id), enabled);
            // Has to compare before FrameShow on the next line, which would make the two sides
            // equal and hide the change. The layout is then redone only when a button appeared or
            // vanished.
            changed |= FrameIsShown(Child(id)) != forming;
            FrameShow(Child(id), forming);
        }
        if (changed)
            FrameInvalidateLayout(m_frameId);
    }
    void OnCreate (void *) override {
        for (const auto & [id, text] : { std::pair{ JOIN_CHILD_ACCEPT, TEXT_ACCEPT }, std::pair{ JOIN_CHILD_DECLINE, TEXT_DECLINE } }) {
            // Both buttons start disabled, and the roster view is created after them; the Update
            // at the end of OnCreate asks that view for its selection and so must stay last.
            const FrameId button = FrameCreate(m_frameId, 0x20300, id, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(text)), nullptr);
            FrameSetClassFlags(button, UiCtlBtnProc, 1, 0);
            FrameEnable(button, 0);
        }
        CtlViewFrameDef def = { PT_ROSTER_STYLE_INCOMING_INVITES_ONLY | 0x300, PtRosterProc, nullptr };
        FrameCreate(m_frameId, 0x20200, JOIN_CHILD_VIEW, UiCtlViewProc, &def, nullptr);
        FrameSubscribe(m_frameId, UI_MSG_PARTY_FLAG_CHANGED);
        Update();
    }
    void OnChildNotify (const FrameNotify & note) override {
        if (note.childId == JOIN_CHILD_VIEW) {
            // Passed on with its value unchanged, so the panel's own parent learns whether the
            // roster inside has members.
            if (note.notifyId == PT_NOTIFY_HAS_MEMBERS)
                FrameNotifyParent(m_frameId, PT_NOTIFY_HAS_MEMBERS, note.value, nullptr);
            else if (note.notifyId == PT_NOTIFY_SELECTION)
                Update();
            return;
        }
        if (note.notifyId != CTL_BTN_NOTIFY_CLICK || (note.childId != JOIN_CHILD_ACCEPT && note.childId != JOIN_CHILD_DECLINE))
            return;
        // Read again at the moment of the click, so the answer goes to the invite selected now;
        // with none selected the click is dropped.
        const uint32_t party = SelectedParty();
        if (!party)
            return;
        if (note.childId == JOIN_CHILD_ACCEPT)
            PartyCliAcceptInvite(party);
        else
            PartyCliDeclineInvite(party);
        // Keeps the same invite from being answered twice. The next selection notice or flag
        // change runs Update, which enables the buttons again if an invite is selected.
        FrameEnable(Child(JOIN_CHILD_ACCEPT), 0);
        FrameEnable(Child(JOIN_CHILD_DECLINE), 0);
    }
    // The decline button, then the accept button above it, each centred
    // and at least JOIN_BUTTON_WIDTH wide; their height.
    float Buttons (float width, bool place) {
        // With both buttons 80 wide and 20 high in a width of 240, each is widened to 100 and
        // placed at x = 70: decline at 0, accept at 20, and the result is 40.
        float bottom = 0;
        for (int32_t id : { JOIN_CHILD_DECLINE, JOIN_CHILD_ACCEPT }) {
            const FrameId button = Child(id);
            // Hidden buttons take no room. With flag 80 clear both are skipped, the result is 0
            // and the roster fills the whole panel.
            if (!FrameIsShown(button))
                continue;
            MathVec2 size = PtMeasure(button, width);
            if (size.x < JOIN_BUTTON_WIDTH)
                size.x = JOIN_BUTTON_WIDTH;
            // OnMeasure calls with place false to get the height alone, so measuring moves nothing
            // while sharing the arithmetic of OnLayout.
            if (place)
                FrameSetRect(button, { (width - size.x) / 2, bottom }, size);
            bottom += size.y;
        }
        return bottom;
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        const float bottom = Buttons(layout.width, true);
        // The roster takes what the buttons leave over, cut off at 0 when the panel is lower than
        // the buttons.
        FrameSetRect(Child(JOIN_CHILD_VIEW), { 0, bottom }, { layout.width, layout.height > bottom ? layout.height - bottom : 0 });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, Buttons(measure.width, false) + PtMeasure(Child(JOIN_CHILD_VIEW), measure.width).y };
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId != UI_MSG_PARTY_FLAG_CHANGED)
            return false;
        static_cast<CJoin *>(Ptr(hdr))->Update();
        return true;
    }
};

} // namespace

int32_t PtButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        if (auto * q = static_cast<FrameClassQuery *>(msg)) {
            // The class query comes with the creation parameter, so the base button's label can be
            // chosen from the type before any CButton exists. An unknown type gets TEXT_NONE
            // instead of an index past the table.
            const uint32_t type = (uint32_t) reinterpret_cast<uintptr_t>(q->createParam);
            *q->baseProc = UiCtlBtnProc;
            if (q->baseFlags)
                *q->baseFlags = 3;
            if (q->style)
                *q->style |= 0x20000;
            if (q->baseParam)
                *q->baseParam = const_cast<wchar_t *>(TextEncode(type < PT_BUTTON_TYPES ? s_types[type].label : TEXT_NONE));
        }
        return FrameDefProc(hdr, msg, result);
    }
    if (hdr.msgId == FRAME_MSG_CREATE) {
        // On creation the message points to the parameter, which is itself the type number. A
        // missing message counts as an unknown type.
        const uint32_t type = msg ? (uint32_t) reinterpret_cast<uintptr_t>(*static_cast<void **>(msg)) : PT_BUTTON_TYPES;
        if (type >= PT_BUTTON_TYPES) {
            // An unknown type is a plain, idle button.
            LogMsg(2, "Party: party button of type %u refused", type);
            return FrameDefProc(hdr, msg, result);
        }
    }
    // A refused creation leaves no CButton behind. Later messages for such a frame must go to the
    // default handler, because CButton::Private would work on an instance that isn't there.
    if (hdr.msgId != FRAME_MSG_CREATE && (!hdr.param || !*hdr.param))
        return FrameDefProc(hdr, msg, result);
    return UiCtlInstanceProc<CButton>(hdr, msg, result);
}

int32_t PtInviteButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The image lists follow the class, not a single button. Both class messages still go on to
    // the instance handler below.
    if (hdr.msgId == FRAME_MSG_CLASS_INIT) {
        s_inviteImages = FrameImageListCreate(2, 7, 0x12, { 22, 22 }, { 256, 64 }, UiArtPath(ART_INVITE).chars, 0x15);
        s_inviteHighlight = FrameImageListCreate(0x15, 0xE, 0x100000, { 32, 32 }, { 32, 32 }, UiArtPath(ART_HIGHLIGHT).chars, 1);
    } else if (hdr.msgId == FRAME_MSG_CLASS_TERM) {
        PtCloseImageList(&s_inviteImages);
        PtCloseImageList(&s_inviteHighlight);
    }
    return UiCtlInstanceProc<CInviteButton>(hdr, msg, result);
}

int32_t PtModeButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_INIT) {
        s_modeImages = FrameImageListCreate(2, 7, 0x12, { 22, 22 }, { 128, 64 }, UiArtPath(ART_MODE).chars, 6);
        s_modeHighlight = FrameImageListCreate(0x15, 0xE, 0x100000, { 32, 32 }, { 32, 32 }, UiArtPath(ART_HIGHLIGHT).chars, 1);
    } else if (hdr.msgId == FRAME_MSG_CLASS_TERM) {
        PtCloseImageList(&s_modeImages);
        PtCloseImageList(&s_modeHighlight);
    }
    return UiCtlInstanceProc<CModeButton>(hdr, msg, result);
}

int32_t PtModePanelProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CModePanel>(hdr, msg, result);
}

int32_t PtJoinProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CJoin>(hdr, msg, result);
}
