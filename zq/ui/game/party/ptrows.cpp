// The roster's simple rows: the party status bar and the pet commander
// button they are made of, the team agent row, the henchman row, and the
// row that stands for a whole party in the invitation lists with its
// tooltip of members.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/ptlocal.h"

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avselect.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmcommander.h"

#include <iterator>
#include <new>

namespace {

constexpr uint32_t TEXT_NUMBER = 4;
constexpr uint32_t TEXT_EMPTY = 1;
constexpr uint32_t TEXT_NEW_LINE = 2;
constexpr uint32_t TEXT_PARTY_COUNT = 1221;
constexpr uint32_t TEXT_MEMBER_LINE = 1222;
constexpr uint32_t TEXT_HERO_LINE = 50540;
constexpr uint32_t TEXT_NO_NAME = 704;
constexpr uint32_t COLOR_SELECTED = 0xFFFFEAB8;
constexpr uint32_t COLOR_NORMAL = 0xFFF0F0F0;
constexpr uint32_t ART_PET_BUTTON = 229442;
constexpr uint32_t ART_PET_HIGHLIGHT = 134700;
constexpr float PET_BUTTON_SIZE = 20;
// Child ids inside a row, used when the child is created and again whenever it is looked up. The
// henchman row uses only the status id.
constexpr int32_t ROW_CHILD_STATUS = 0;
constexpr int32_t ROW_CHILD_PET = 1;
// These ids also tie the children to their entries in the two forms of ApplyForm, so both uses
// have to agree.
constexpr int32_t ENTRY_CHILD_NAME = 0;
constexpr int32_t ENTRY_CHILD_SELECTION = 1;
constexpr int32_t ENTRY_CHILD_COUNT = 2;
// The form's design size. The offsets in ApplyForm are worked out from it; at run time the row
// takes only the height from here and its width from the list.
constexpr int32_t ENTRY_WIDTH = 200;
constexpr int32_t ENTRY_HEIGHT = 20;
constexpr uint32_t NAME_PROF_MSG_SET_COLOR = GM_NAME_PROFESSION_MSG_SET_COLOR;
constexpr uint32_t NAME_PROF_MSG_SET_PLAYER = GM_NAME_PROFESSION_MSG_SET_PLAYER;
constexpr uint32_t SELECTION_MSG_OVER = 70;
constexpr uint32_t SELECTION_MSG_SELECTED = 71;
// First word of the UI_MSG_GAME_SELECT_PLAYER payload, chosen in CPartyEntry::OnMouseDown.
constexpr uint32_t SELECT_FLAGS_CLICK = 6;
constexpr uint32_t SELECT_FLAGS_DOUBLE_CLICK = 3;

// A null name and an empty one are treated alike, so a tooltip line gets a coded text in place of
// either.
const wchar_t * NameOr704 (const wchar_t * name) {
    return name && name[0] ? name : TextEncode(TEXT_NO_NAME);
}

// The button's own label layer.
constexpr uint32_t PET_LABEL_LAYER = 6;

// The pet commander button's art, shared by every button while one exists.
HFrameImageList s_imageList;
HFrameImageList s_highlightImageList;
// Number of pet buttons alive. The first one created loads both image lists and the last one
// destroyed closes them.
unsigned s_petButtons;

// The pet number's colour: grey while disabled, yellow under the pointer.
uint32_t PetLabelColor (bool enabled, bool over) {
    // Disabled is tested first, so a disabled button stays grey even under the pointer.
    return !enabled ? 0xffa0a0a0 : over ? 0xffffff00
                                        : 0xffffffff;
}

} // namespace

// A thin layer over GmAgentStatusProc that changes only the measured height; the remaining
// messages go on through FrameDefProc.
int32_t PtAgentStatusProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = GmAgentStatusProc;
            break;
        case FRAME_MSG_MEASURE: {
            // The base has to measure first, because the height adjusted below is the one it wrote
            // into the message.
            const int32_t r = FrameDefProc(hdr, msg, result);
            if (auto * m = static_cast<FrameMsgMeasure *>(msg); m && m->size) {
                float height = m->size->y;
                // The extra 4 units apply only above a scale of 1 and go in before the snap, so
                // the snapped value includes them: a height of 20 becomes 24 and is then snapped.
                if (FrameGetPixelScale() > 1)
                    height += 4;
                m->size->y = FrameSnapValue(height);
            }
            return r;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// A checkable button based on CtlBtnProc that draws its own face and number. Its checked state
// mirrors whether the pet's commander is open, and CTeamAgent keeps the two in step.
int32_t PtPetCommanderButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            auto * q = static_cast<FrameClassQuery *>(msg);
            *q->baseProc = CtlBtnProc;
            if (q->baseFlags)
                *q->baseFlags = 0x8000;
            break;
        }
        case FRAME_MSG_CREATE:
            // The test sees the count before the increment: the first button finds 0 and loads the
            // lists, a second finds 1 and shares them.
            if (!s_petButtons++) {
                s_imageList = FrameImageListCreate(17, 7, 18, { 20, 20 }, { 64, 32 }, UiArtPath(ART_PET_BUTTON).chars, 2);
                s_highlightImageList = FrameImageListCreate(21, 14, 0x100000, { 32, 32 }, { 32, 32 }, UiArtPath(ART_PET_HIGHLIGHT).chars, 1);
            }
            break;
        case FRAME_MSG_DESTROY:
            // The first test keeps the unsigned count from wrapping below 0. With two buttons the
            // first destroy leaves 1 and keeps the art; the second reaches 0 and closes it.
            if (s_petButtons && !--s_petButtons) {
                PtCloseImageList(&s_imageList);
                PtCloseImageList(&s_highlightImageList);
            }
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            if (const auto * u = static_cast<const FrameMsgUpdateContent *>(msg); u && s_imageList) {
                // The checked state picks the image, 1 for checked and 0 for unchecked. The
                // highlight is added after it and only while the pointer is over the button; the
                // message then still goes on to the base button.
                FrameAddImageContent(hdr.frameId, u->rect, s_imageList, CtlBtnIsChecked(hdr.frameId) ? 1 : 0, 0, nullptr);
                if (FrameIsMouseOver(hdr.frameId) && s_highlightImageList)
                    FrameAddImageContent(hdr.frameId, u->rect, s_highlightImageList, 0, 0, nullptr);
            }
            break;
        case FRAME_MSG_ADD_ELEMENT:
            // The button's art is its face: no flat background under it.
            return 0;
        case CTL_BTN_MSG_DRAW_LABEL:
            // The number one unit lower than the button offers (y grows
            // upward).
            if (const auto * t = static_cast<const FrameTextMsg *>(msg)) {
                // Both y values drop by one, so the rectangle moves without changing its height: 0
                // to 20 becomes -1 to 19.
                const float rect[4] = { t->rect[0], t->rect[1] - 1, t->rect[2], t->rect[3] - 1 };
                const uint32_t argb = PetLabelColor(FrameIsEnabled(hdr.frameId), FrameIsMouseOver(hdr.frameId));
                // Unpacks alpha, red, green, blue from the high byte down into a structure that
                // takes red first and alpha last: 0xffffff00 gives 255, 255, 0, 255.
                const FrameTextColor color = { (uint8_t)(argb >> 16), (uint8_t)(argb >> 8), (uint8_t)argb, (uint8_t)(argb >> 24) };
                FrameAddTextContent(hdr.frameId, t->text, t->chars, rect, t->words[0], FRAME_TEXT_STYLE_DEFAULT, t->words[1], color, static_cast<FrameTextParams *>(const_cast<void *>(t->params)),
                    static_cast<TArray<HGrModel> *>(t->models), PET_LABEL_LAYER);
            }
            // Returning here keeps the message from FrameDefProc, so the label added above is the
            // only one this handler lets through.
            return 0;
        case FRAME_MSG_GET_MARGINS:
            // Zero margins leave the whole square to the art. Without a place to write them the
            // question goes to the base.
            if (result) {
                *static_cast<MathRect *>(result) = {};
                return 0;
            }
            break;
        case FRAME_MSG_MEASURE:
            // The same constant that CTeamAgent reserves for the button in its layout, so the two
            // sizes cannot drift apart.
            return PtFixedMeasure(hdr, msg, result, { PET_BUTTON_SIZE, PET_BUTTON_SIZE });
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

namespace {

// ---------------------------------------------------------------------------

class CTeamAgent : public UiCtlInstance {
public:
    // Set once in OnCreate and then used to pick this row's messages out of broadcasts that reach
    // every subscribed row. It stays 0 if the row was created without an entry.
    uint32_t m_agentId = 0;
    // The number shown on the button and given in answer to UI_MSG_PET_GET_PARTY_NUMBER. It is 0
    // until Refresh first finds a pet.
    uint32_t m_petNumber = 0;
    // Refresh can run many times, once for each UI_MSG_PET_ADDED for this agent; this flag limits
    // the further subscriptions to the first run that finds a pet.
    bool m_petSubscribed = false;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Brings the button in line with the agent's pet: visibility, number, checked state and
    // subscriptions. With notify set, the parent is told last, when the number is already up to
    // date; creation passes false and a pet added later passes true.
    void Refresh (bool notify) {
        const FrameId button = Child(ROW_CHILD_PET);
        const bool pet = CharCliPetFind(m_agentId) != nullptr;
        FrameShow(button, pet);
        // Done before the early return because hiding the button changes the layout as much as
        // showing it: ButtonWidth depends on it.
        FrameInvalidateLayout(m_frameId);
        if (!pet)
            return;
        // The pet's place in the enumeration, counted from 1; the cursor starts at 0 and an agent
        // of 0 ends the walk.
        unsigned position = 0, cursor = 0;
        for (unsigned agent; (agent = CharCliPetEnumNext(&cursor)) != 0;) {
            ++position;
            if (agent == m_agentId)
                break;
        }
        // Pets are numbered after the heroes: with 3 heroes, the second pet gets 3 + 2 = 5.
        m_petNumber = CharCliHeroGetCount() + position;
        CtlBtnSetCodedText(button, TextEncodeFormat(TEXT_NUMBER, TEXT_PARAM_NUMBER_FIRST, m_petNumber, 0));
        // The broadcast is a question whose answer comes back in the same structure. If nobody
        // sets open to 1, the button ends up unchecked.
        UiMsgAgentCommanderIsOpen query = { m_agentId, 0 };
        FrameBroadcast(UI_MSG_PET_COMMANDER_IS_OPEN, &query, nullptr);
        CtlBtnSetChecked(button, query.open == 1);
        if (!m_petSubscribed) {
            m_petSubscribed = true;
            for (uint32_t id : { UI_MSG_PET_COMMANDER_CLOSED, UI_MSG_PET_COMMANDER_OPENED, UI_MSG_PET_GET_PARTY_NUMBER })
                FrameSubscribe(m_frameId, id);
        }
        if (notify)
            FrameNotifyParent(m_frameId, 6, m_agentId, nullptr);
    }
    void OnCreate (void * param) override {
        const auto * add = static_cast<const PtAddRecord *>(param);
        if (!add || !add->entry) {
            LogMsg(2, "Party: team agent row without an agent");
            return;
        }
        // The entry points at a bare agent id. It is copied, so the row does not need the add
        // record after creation.
        m_agentId = *static_cast<const uint32_t *>(add->entry);
        const FrameId status = FrameCreate(m_frameId, PtRowStyleFlags(m_frameId) | 0x300, ROW_CHILD_STATUS, PtAgentStatusProc, PtParam(m_agentId), nullptr);
        // The status bar is a frame with an enabled state of its own, so the row's state is copied
        // here and again in OnEnable.
        FrameEnable(status, FrameIsEnabled(m_frameId));
        // Has to exist before Refresh, which shows or hides it. It is created even for an agent
        // without a pet, so a pet that appears later only needs the button shown.
        FrameCreate(m_frameId, 0x300, ROW_CHILD_PET, PtPetCommanderButtonProc, nullptr, nullptr);
        FrameSubscribe(m_frameId, UI_MSG_PET_ADDED);
        Refresh(false);
    }
    // Only the status bar follows the row's state; the pet button is left as it is.
    void OnEnable (bool enabled) override {
        if (enabled)
            FrameSetMouseFlags(m_frameId, 17, 0);
        else
            FrameSetMouseFlags(m_frameId, 0, 0xffffffff);
        FrameEnable(Child(ROW_CHILD_STATUS), enabled);
    }
    // Checking the button only asks for the commander to open or close. The answering OPENED and
    // CLOSED broadcasts set the check mark in Private, which also covers a commander opened or
    // closed from elsewhere.
    void OnChildNotify (const FrameNotify & note) override {
        if (note.childId != ROW_CHILD_PET)
            return;
        uint32_t agent[] = { m_agentId };
        if (note.notifyId == CTL_BTN_NOTIFY_CHECKED)
            FrameBroadcast(UI_MSG_PET_COMMANDER_OPEN, agent, nullptr);
        else if (note.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
            FrameBroadcast(UI_MSG_PET_COMMANDER_CLOSE, agent, nullptr);
    }
    // A hidden button takes no room. Measuring and layout both ask here, so they agree on how much
    // width is left for the status bar.
    float ButtonWidth () const {
        const FrameId button = Child(ROW_CHILD_PET);
        return button && FrameIsShown(button) ? PET_BUTTON_SIZE : 0;
    }
    // The button sits in the top left corner and the bar to its right, also against the top. As y
    // grows upward, a top-aligned child starts at the row's height less its own: in a row 24 high
    // the button starts at 4.
    void OnLayout (const FrameMsgLayout & layout) override {
        const float button = ButtonWidth();
        if (button)
            FrameSetRect(Child(ROW_CHILD_PET), { 0, layout.height - PET_BUTTON_SIZE }, { PET_BUTTON_SIZE, PET_BUTTON_SIZE });
        // Held at 0 for a row narrower than its button. A row 200 wide with a button leaves 180
        // for the bar.
        const float width = layout.width > button ? layout.width - button : 0;
        const MathVec2 status = PtMeasure(Child(ROW_CHILD_STATUS), width);
        FrameSetRect(Child(ROW_CHILD_STATUS), { button, layout.height - status.y }, { width, status.y });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        const float button = ButtonWidth();
        // The bar is measured in the width it will really get, since its height may depend on it.
        // A bar of 180 by 16 beside a button makes the row 200 by 20; a bar of 200 by 16 without
        // one makes it 200 by 16.
        const MathVec2 status = PtMeasure(Child(ROW_CHILD_STATUS), measure.width > button ? measure.width - button : 0);
        *measure.size = { button + status.x, status.y > button ? status.y : button };
    }
    // Ids below FRAME_MSG_INTERFACE are handed back with false; those from there up count as
    // handled, even when they concern another agent.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * r = static_cast<CTeamAgent *>(Ptr(hdr));
        if (hdr.msgId < FRAME_MSG_INTERFACE)
            return false;
        // The messages handled below carry the agent id as their first word. It is read only after
        // the range test, as the payload of a lower message may be laid out differently; a null
        // payload is nobody's.
        const bool ours = msg && PtWord(msg, 0) == r->m_agentId;
        switch (hdr.msgId) {
            case UI_MSG_PET_ADDED:
                if (ours)
                    r->Refresh(true);
                return true;
            case UI_MSG_PET_GET_PARTY_NUMBER:
                // Only the row of the asked agent writes, so the asker's value stays untouched by
                // the others. Testing ours first also guarantees that q is not null.
                if (const auto * q = static_cast<const UiMsgPetPartyNumber *>(msg); ours && q->number)
                    *q->number = r->m_petNumber;
                return true;
            case UI_MSG_PET_COMMANDER_CLOSED:
            case UI_MSG_PET_COMMANDER_OPENED:
                if (ours)
                    if (const FrameId button = r->Child(ROW_CHILD_PET))
                        CtlBtnSetChecked(button, hdr.msgId == UI_MSG_PET_COMMANDER_OPENED);
                return true;
            default:
                return true;
        }
    }
};

// ---------------------------------------------------------------------------

class CHenchman : public UiCtlInstance {
public:
    uint32_t m_agentId = 0;

    // Looked up on each use; a row created without an entry has no such child.
    FrameId Status () const { return FrameGetChild(m_frameId, ROW_CHILD_STATUS); }

    void OnCreate (void * param) override {
        const auto * add = static_cast<const PtAddRecord *>(param);
        if (!add || !add->entry) {
            LogMsg(2, "Party: henchman row without a henchman");
            return;
        }
        // The entry here is a whole PartyHenchman, unlike the bare id of the team agent row, and
        // only its agent id is kept.
        m_agentId = static_cast<const PartyHenchman *>(add->entry)->agentId;
        const FrameId status = FrameCreate(m_frameId, PtRowStyleFlags(m_frameId) | 0x300, ROW_CHILD_STATUS, PtAgentStatusProc, PtParam(m_agentId), nullptr);
        FrameEnable(status, FrameIsEnabled(m_frameId));
    }
    void OnEnable (bool enabled) override { PtEnableRow(m_frameId, enabled, Status()); }
    // A click on the bar does not mark the row directly. It goes up as a selection of the henchman
    // type, and the highlight comes back through PT_ROW_MSG_SELECTION in Private.
    void OnChildNotify (const FrameNotify & note) override {
        if (note.childId == ROW_CHILD_STATUS && note.notifyId == 6)
            PtNotifySelection(m_frameId, { PT_MEMBER_TYPE_HENCHMAN, note.value, m_agentId });
    }
    void OnLayout (const FrameMsgLayout & layout) override { FrameSetRect(Status(), { 0, 0 }, { layout.width, layout.height }); }
    // The row takes the full width offered and only its height from the bar, matching OnLayout,
    // where the bar fills the row.
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, PtMeasure(Status(), measure.width).y };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * r = static_cast<CHenchman *>(Ptr(hdr));
        if (hdr.msgId != PT_ROW_MSG_SELECTION)
            return false;
        // Type and id must both match, because an id alone does not tell which kind of member it
        // belongs to. A row that does not match keeps its highlight as it was.
        if (const auto * s = static_cast<const PtSelection *>(msg); s && s->memberType == PT_MEMBER_TYPE_HENCHMAN && s->id == r->m_agentId)
            FrameSendMessage(r->Status(), AGENT_STATUS_MSG_SET_SELECTED, PtParam(s->selected), nullptr);
        return true;
    }
};

// ---------------------------------------------------------------------------

class CPartyTip : public UiTipSource {
public:
    uint32_t m_partyId = 0;
    // Owns the text that GetText returns, so that pointer is good only until the next GetText or
    // Destroy.
    TArray<wchar_t> m_text;

    // Make builds the tip by placement new in memory from ALLOC, so the destructor is called by
    // hand before FREE. The object is gone when this returns.
    void Destroy (uint32_t) override {
        this->~CPartyTip();
        FREE(this);
    }
    // Both texts take the profession as the first coded parameter and the name as the second; the
    // closing 0 ends the parameter list.
    static const wchar_t * Line (uint32_t textId, const wchar_t * profession, const wchar_t * name) {
        return TextEncodeFormat(textId, TEXT_PARAM_CODED_FIRST, profession, TEXT_PARAM_CODED_FIRST + 1, NameOr704(name), 0);
    }
    // Lines follow each other with a line break between them.
    void Append (const wchar_t * line, unsigned * left) {
        // left holds the number of lines still to come, this one included. With three lines it
        // goes 3, 2, 1, 0 and a break follows the first two only; the test for 0 keeps it from
        // wrapping.
        TextAppendCoded(&m_text, line);
        if (*left && --*left)
            TextAppend(&m_text, TEXT_NEW_LINE);
    }
    // Rebuilds the whole text at each call: every player followed by the heroes they own, then the
    // henchmen.
    const wchar_t * GetText () override {
        TextEncodeTo(&m_text, TEXT_EMPTY);
        const unsigned players = PartyCliGetPlayerCount(m_partyId);
        const unsigned heroes = PartyCliGetHeroCount(m_partyId);
        const unsigned henchmen = PartyCliGetHenchmanCount(m_partyId);
        // The total must be known before the first line, since Append uses it to tell the last
        // line from the others.
        unsigned left = players + heroes + henchmen;
        for (unsigned i = 0; i < players; ++i) {
            const PartyPlayer * player = PartyCliGetPlayer(m_partyId, i);
            if (!player)
                break;
            const unsigned agent = CharCliPlayerGetAgent(player->playerId);
            Append(Line(TEXT_MEMBER_LINE, GmAgentProfessionText(agent, true), PtPlayerName(player->playerId)), &left);
            // The party's heroes form one list, so it is searched for each player by owner.
            // Players A and B with heroes owned by B and A, in that order, give A, A's hero, B,
            // B's hero.
            for (unsigned h = 0; h < heroes; ++h)
                if (const PartyHero * hero = PartyCliGetHero(m_partyId, h); hero && hero->ownerId == player->playerId)
                    Append(Line(TEXT_HERO_LINE, GmAgentProfessionText(hero->agentId, true), CharCliAgentGetName(hero->agentId)), &left);
        }
        for (unsigned i = 0; i < henchmen; ++i)
            if (const PartyHenchman * h = PartyCliGetHenchman(m_partyId, i))
                Append(Line(TEXT_MEMBER_LINE, GmAgentProfessionText(h->agentId, true), CharCliAgentGetName(h->agentId)), &left);
        return m_text.Ptr();
    }
    // One table for both methods below, so a message the tip asks for is also one it can judge.
    // Each must carry the party id as its first word, because IsStale compares that word.
    static constexpr uint32_t s_messages[] = { UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HENCHMEN_CLEARED, UI_MSG_PARTY_MEMBER_ADDED, UI_MSG_PARTY_HERO_REMOVED, UI_MSG_PARTY_PLAYER_ADDED, UI_MSG_PARTY_PLAYER_REMOVED };
    // A change to another party leaves this tip's text standing.
    bool IsStale (const FrameMsgHdr & hdr, const void * payload) override {
        for (uint32_t id : s_messages)
            if (id == hdr.msgId)
                return PtWord(payload, 0) == m_partyId;
        return false;
    }
    void GetMessages (TArray<uint32_t> * messages) override {
        for (uint32_t id : s_messages)
            messages->ArrayAdd(id);
    }
    // The argument is the party id itself, packed into a pointer by CPartyEntry::Update. The tip
    // is released through Destroy, not delete.
    static UiTipSource * Make (void * argument) {
        auto * tip = new (ALLOC(sizeof(CPartyTip))) CPartyTip();
        tip->m_partyId = (uint32_t) reinterpret_cast<uintptr_t>(argument);
        return tip;
    }
};

// The row keeps only a party id and reads the rest from the party client. A click or a newly
// selected agent sends a selection to the parent; the highlight and the colours change only when
// PT_ROW_MSG_SELECTION comes back.
class CPartyEntry : public UiCtlInstance {
public:
    uint32_t m_partyId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // The list the row stands in decides the type. It goes into each selection sent and is
    // compared in each one received.
    uint32_t Type () const { return FrameTestStyles(m_frameId, PT_ROSTER_STYLE_INCOMING_INVITES_ONLY) ? PT_MEMBER_TYPE_INVITE_IN : PT_MEMBER_TYPE_INVITE_OUT; }

    // The leader is the player at index 0. If the party has none, the name shown before stays.
    void ShowLeader () {
        if (const PartyPlayer * leader = PartyCliGetPlayer(m_partyId, 0))
            FrameSendMessage(Child(ENTRY_CHILD_NAME), NAME_PROF_MSG_SET_PLAYER, PtParam(leader->playerId), nullptr);
    }
    // The interface's form data places the children; where it has no such
    // form these placements stand: the selection under the whole row, the
    // leader's name on the left and the member count on the right.
    void ApplyForm (bool withCount) {
        constexpr uint32_t ALL = FRAME_FORM_L | FRAME_FORM_R | FRAME_FORM_T | FRAME_FORM_B;
        constexpr uint32_t LRT = FRAME_FORM_L | FRAME_FORM_R | FRAME_FORM_T;
        constexpr uint32_t RT = FRAME_FORM_R | FRAME_FORM_T;
        // With the count, the name spans 4 to 144 and the count 148 to 196, leaving 4 units
        // between them and 4 at the edge. Without it, the name runs on to 196. The two layouts
        // have separate form names, so form data can place each on its own.
        if (withCount) {
            const FrameFormControl controls[] = {
                { (uint32_t)ENTRY_CHILD_SELECTION, 0, 0, ENTRY_WIDTH, ENTRY_HEIGHT, ALL, 0, 0 },
                { (uint32_t)ENTRY_CHILD_NAME, 4, 2, ENTRY_WIDTH - 60, ENTRY_HEIGHT - 4, LRT, 0, 0 },
                { (uint32_t)ENTRY_CHILD_COUNT, ENTRY_WIDTH - 52, 2, 48, ENTRY_HEIGHT - 4, RT, 0, 0 },
            };
            FrameRegisterForm(m_frameId, L"PartyEntry", { ENTRY_WIDTH, ENTRY_HEIGHT }, (unsigned)std::size(controls), controls);
        } else {
            const FrameFormControl controls[] = {
                { (uint32_t)ENTRY_CHILD_SELECTION, 0, 0, ENTRY_WIDTH, ENTRY_HEIGHT, ALL, 0, 0 },
                { (uint32_t)ENTRY_CHILD_NAME, 4, 2, ENTRY_WIDTH - 8, ENTRY_HEIGHT - 4, LRT, 0, 0 },
            };
            FrameRegisterForm(m_frameId, L"PartyEntry-NoCount", { ENTRY_WIDTH, ENTRY_HEIGHT }, (unsigned)std::size(controls), controls);
        }
    }
    // Matches the count, tooltip and form to the party's size. A party of fewer than two has no
    // member list worth showing, so it loses the tooltip and the count, and its name gets the
    // freed width.
    void Update () {
        const unsigned n = PtGetPartySize(m_partyId);
        const FrameId count = Child(ENTRY_CHILD_COUNT);
        if (n < 2) {
            FrameClearTooltip(m_frameId);
            FrameShow(count, 0);
            ApplyForm(false);
            return;
        }
        // Set only when missing: an existing tip follows later changes of the party by itself,
        // through IsStale.
        if (!FrameHasTooltip(m_frameId)) {
            const UiTipFactoryParam tip = { CPartyTip::Make, PtParam(m_partyId) };
            FrameSetTooltip(m_frameId, 0, UiTipFactoryProc, &tip, sizeof(tip));
        }
        CtlTextSetCodedText(count, TextEncodeFormat(TEXT_PARTY_COUNT, TEXT_PARAM_NUMBER_FIRST, n, 0));
        FrameShow(count, 1);
        ApplyForm(true);
    }
    // Selects the row when the agent is a player in this party, whether leader or not. Agent 0 and
    // agents that are not players do nothing, so losing the target does not clear a selection.
    void SelectByAgent (uint32_t agentId) {
        const unsigned player = agentId ? AvGetPlayerId(agentId) : 0;
        unsigned position;
        if (player && PartyCliFindPlayer(m_partyId, player, &position))
            PtNotifySelection(m_frameId, { Type(), 1, m_partyId });
    }
    void OnCreate (void * param) override {
        // The parameter is the party id itself, not a PtAddRecord as in the other rows. An id of 0
        // is logged, but the row is still built.
        m_partyId = (uint32_t) reinterpret_cast<uintptr_t>(param);
        if (!m_partyId)
            LogMsg(2, "Party: party row without a party");
        const FrameId selection = FrameCreate(m_frameId, 0, ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, L"Selection");
        // Layer -1 puts the selection behind the name and the count.
        FrameSetLayer(selection, -1);
        FrameCreate(m_frameId, 0x8000, ENTRY_CHILD_NAME, GmNameProfessionProc, nullptr, L"NameProf");
        FrameCreate(m_frameId, 0x88000, ENTRY_CHILD_COUNT, CtlTextProc, nullptr, L"TxtCount");
        // Update and ShowLeader send to the children, so they come after all three are created.
        Update();
        ShowLeader();
        // A target chosen before the row existed sends no new UI_MSG_AGENT_SELECTED, so it is
        // looked up once here.
        if (const AgentId target = AvGetTarget())
            SelectByAgent(target);
        FrameSubscribe(m_frameId, UI_MSG_AGENT_SELECTED);
        PtSubscribePartyMessages(m_frameId);
    }
    // Only button 0 counts. It selects the leader in the game and the party in the list; the
    // second happens even if the party has no player at index 0.
    void OnMouseDown (const FrameMsgMouse & mouse) override {
        if (mouse.button != 0)
            return;
        if (const PartyPlayer * leader = PartyCliGetPlayer(m_partyId, 0)) {
            // Only the lowest bit of doubleClick decides between the two flag values.
            uint32_t select[] = { (mouse.doubleClick & 1) ? SELECT_FLAGS_DOUBLE_CLICK : SELECT_FLAGS_CLICK, leader->playerId };
            FrameBroadcast(UI_MSG_GAME_SELECT_PLAYER, select, nullptr);
        }
        PtNotifySelection(m_frameId, { Type(), 1, m_partyId });
    }
    // One line of the row's forms, as wide as the list.
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, (float)ENTRY_HEIGHT };
    }
    void OnMouseOver (bool over) override { FrameSendMessage(Child(ENTRY_CHILD_SELECTION), SELECTION_MSG_OVER, PtParam(over), nullptr); }
    // The two anchor values swap with the half the row lies in, and are set again whenever its
    // rectangle changes.
    void OnRectChanged (const FrameMsgRectChanged &) override {
        if (PtInRightHalf(m_frameId))
            FrameSetTooltipPlacement(m_frameId, 10, 12, { 0, 0 });
        else
            FrameSetTooltipPlacement(m_frameId, 12, 10, { 0, 0 });
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * r = static_cast<CPartyEntry *>(Ptr(hdr));
        // Tested before the range check, so it is handled wherever its id lies relative to
        // FRAME_MSG_INTERFACE. It counts as handled even when the selection is for another row.
        if (hdr.msgId == PT_ROW_MSG_SELECTION) {
            const auto * s = static_cast<const PtSelection *>(msg);
            // The same party id could stand in an incoming and an outgoing list, so the type has
            // to match too.
            if (s && s->id == r->m_partyId && s->memberType == r->Type()) {
                FrameSendMessage(r->Child(ENTRY_CHILD_SELECTION), SELECTION_MSG_SELECTED, PtParam(s->selected), nullptr);
                // The name and the count get the same colour, and deselecting restores the normal
                // one. The name's message takes the colour by address, the count's call by value.
                uint32_t color = s->selected ? COLOR_SELECTED : COLOR_NORMAL;
                FrameSendMessage(r->Child(ENTRY_CHILD_NAME), NAME_PROF_MSG_SET_COLOR, &color, nullptr);
                CtlTextSetColor(r->Child(ENTRY_CHILD_COUNT), color);
            }
            return true;
        }
        if (hdr.msgId < FRAME_MSG_INTERFACE)
            return false;
        if (hdr.msgId == UI_MSG_AGENT_SELECTED)
            r->SelectByAgent(PtWord(msg, 0));
        else if (PtIsPartyMessage(hdr.msgId) && msg && PtWord(msg, 0) == r->m_partyId) {
            // Any message about this party may change its size, so the count, tooltip and form are
            // redone for each.
            r->Update();
            // A removal can put another player at index 0, so the leader's name is sent again,
            // after Update has settled the form.
            if (hdr.msgId == UI_MSG_PARTY_PLAYER_REMOVED)
                r->ShowLeader();
        }
        return true;
    }
};

} // namespace

// The three procedures differ only in the class given to the template. Each class's static Private
// gets back to its own instance through Ptr(hdr).
int32_t PtTeamAgentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CTeamAgent>(hdr, msg, result);
}
int32_t PtHenchmanProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHenchman>(hdr, msg, result);
}
int32_t PtPartyEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPartyEntry>(hdr, msg, result);
}
