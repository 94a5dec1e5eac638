// A player's row of the roster: the name line, the player's heroes as
// sub-rows, the assist button that targets what the player called, and on
// the local player's own row in an outpost the party status menu and the
// list that adds heroes.
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/ptlocal.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmcommander.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {

// Keeps one roster row in step with the party client. CPlayer creates the child frames and takes
// the party broadcasts; CHero handles a hero's line and CHeroAdd the list for adding one. A
// selection climbs from a name line through the hero and player rows to the parent, and
// PT_ROW_MSG_SELECTION comes back down that way to mark the name. A hero row's child id is its
// agent id + PT_PLAYER_CHILD_HERO, while m_heroAgentId holds the display order, so the two must
// change together. The assist button keeps its state in its frame's user data and is driven by
// messages.
constexpr uint32_t TEXT_NUMBER = 4;
constexpr uint32_t TEXT_EMPTY = 1;
constexpr uint32_t TEXT_FLAG_SET = 65933;
constexpr uint32_t TEXT_FLAG_CLEAR = 68603;
constexpr uint32_t TEXT_HERO_PROMPT = 50539;
constexpr uint32_t TEXT_HERO_ITEM = 1222;
constexpr uint32_t MISSION_FLAG_NO_HEROES = 0x4000000;
constexpr uint32_t COMMAND_ASSIST = 159;
constexpr uint32_t ART_ASSIST = 93156;
constexpr uint32_t ART_MENU_BACKGROUND = PT_ART_MENU_BACKGROUND;
constexpr uint32_t ART_MENU_BUTTON = PT_ART_BUTTONS;
constexpr uint32_t ART_HIGHLIGHT = PT_ART_HIGHLIGHT;
constexpr int32_t HERO_CHILD_NAME = 0;
constexpr int32_t HERO_CHILD_COMMANDER = 1;
// Child ids count within one parent, so this 0 does not clash with HERO_CHILD_NAME.
constexpr int32_t HERO_ADD_CHILD_LIST = 0;
constexpr float HERO_INDENT = 20;
constexpr float HERO_GAP = 2;
constexpr float HERO_LIST_HEIGHT = 150;
constexpr unsigned PROFESSION_FIRST = 1;
constexpr unsigned PROFESSION_LAST = 10;
constexpr uint32_t MENU_KIND_SET = 1;
constexpr uint32_t MENU_KIND_CLEAR = 2;
// The two bits are kept in the assist button's user data and also pick its image: 2 for primary
// plus 1 for right.
constexpr uint32_t ASSIST_BIT_PRIMARY = 1;
constexpr uint32_t ASSIST_BIT_RIGHT = 2;
constexpr float ASSIST_WIDTH = 32;
constexpr float ASSIST_HEIGHT = 16;
constexpr float MENU_ICON_SIZE = 23;
constexpr uint32_t NAME_PROFESSION_TEXT_CODED = 11;
constexpr uint32_t NAME_OWN_TEXT = 8;

bool IsOutpost () {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

bool OwnFlag1 () {
    return PartyCliGetPlayerState2(0, MissionCliGetPlayerId());
}

// ---------------------------------------------------------------------------

HFrameImageList s_iconImageList;

// The assist button's label: the name of the key bound to the assist
// command as a literal of a coded text (a key's name is plain text), or
// the empty text.
void SetAssistLabel (FrameId button) {
    unsigned cursor = 0;
    uint32_t key = 0;
    // An unbound command, a null name and an empty name all lead to the empty text, so a label
    // left from an earlier binding is replaced.
    const wchar_t * name = FrameFindOsKey(COMMAND_ASSIST, &cursor, &key) ? ConstKeyGetName(key) : nullptr;
    CtlBtnSetCodedText(button, name && name[0] ? TextEncodeFormat(UI_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name, 0) : TextEncode(TEXT_EMPTY));
}
HFrameImageList sm_backgroundImageList;
HFrameImageList sm_buttonImageList;
HFrameImageList sm_highlightImageList;

} // namespace

// Draws and labels the assist button over the standard button class. A case that breaks goes on to
// FrameDefProc at the end; a case that returns 0 keeps the message from the base.
int32_t PtAssistButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlBtnProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            s_iconImageList = FrameImageListCreate(2, 7, 0x12, { 32, 16 }, { 64, 32 }, UiArtPath(ART_ASSIST).chars, 4);
            break;
        case FRAME_MSG_CLASS_TERM:
            PtCloseImageList(&s_iconImageList);
            break;
        case FRAME_MSG_CREATE: {
            const float period = 0.5f;
            // The state is cleared before the base handles creation, so a paint or label request
            // during it reads no bits. The flash period and the label come after, as they are
            // messages to the button the base has just set up.
            FrameSetUserData(hdr.frameId, 0);
            const int32_t r = FrameDefProc(hdr, msg, result);
            FrameSendMessage(hdr.frameId, CTL_BTN_MSG_SET_FLASH, const_cast<float *>(&period), nullptr);
            SetAssistLabel(hdr.frameId);
            // Keeps the label in step when the player binds another key.
            FrameSubscribe(hdr.frameId, FRAME_MSG_KEY_REMAP);
            return r;
        }
        case FRAME_MSG_KEY_REMAP:
            SetAssistLabel(hdr.frameId);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            // The icon, then the button's own label (drawn through
            // CTL_BTN_MSG_DRAW_LABEL below).
            if (const auto * u = static_cast<const FrameMsgUpdateContent *>(msg); u && s_iconImageList) {
                const uint32_t bits = FrameGetUserData(hdr.frameId);
                MathRect rect = u->rect;
                if (FrameIsMouseOver(hdr.frameId)) {
                    // Hovering enlarges the icon by a tenth on each side: 32 by 16 gives dx 3.2
                    // and dy 1.6, so 38.4 by 19.2. Its centre stays in place.
                    const float dx = (rect.x1 - rect.x0) * 0.1f, dy = (rect.y1 - rect.y0) * 0.1f;
                    rect = { rect.x0 - dx, rect.y0 - dy, rect.x1 + dx, rect.y1 + dy };
                }
                // The four images are 0 plain left, 1 plain right, 2 primary left and 3 primary
                // right.
                FrameAddImageContent(hdr.frameId, rect, s_iconImageList, ((bits & ASSIST_BIT_PRIMARY) ? 2 : 0) + ((bits & ASSIST_BIT_RIGHT) ? 1 : 0), 0, nullptr);
            }
            break;
        case CTL_BTN_MSG_DRAW_LABEL:
            // The key's name shows only on the primary call, and only a
            // name of one or two characters, in the icon's free corner.
            if (const auto * label = static_cast<const FrameTextMsg *>(msg)) {
                const uint32_t bits = FrameGetUserData(hdr.frameId);
                // A negative length means the text ends with a zero and must be counted. A null
                // text counts as 0 characters and draws nothing.
                const size_t chars = label->text ? (label->chars < 0 ? std::wcslen(label->text) : (size_t)label->chars) : 0;
                if (!(bits & ASSIST_BIT_PRIMARY) || chars < 1 || chars > 2)
                    return 0;
                // The box is changed in a copy, which leaves the sender's message as it was. The
                // boxes lie within the 32 by 16 icon: x 12 to 32 when the right bit is set,
                // otherwise 0 to 18.
                FrameTextMsg boxed = *label;
                const float right[4] = { 12, 0, 32, 13 }, left[4] = { 0, 0, 18, 13 };
                std::copy(std::begin((bits & ASSIST_BIT_RIGHT) ? right : left), std::end((bits & ASSIST_BIT_RIGHT) ? right : left), boxed.rect);
                return FrameDefProc(hdr, &boxed, result);
            }
            return 0;
        case FRAME_MSG_MOUSE_OVER:
            // The button is a pop-up of its own: over it, it comes to the
            // front.
            if (msg)
                FrameActivate(hdr.frameId);
            // Repainted on entering and on leaving, since hovering changes the icon's size.
            FrameInvalidate(hdr.frameId);
            break;
        case FRAME_MSG_MEASURE:
            return PtFixedMeasure(hdr, msg, result, { ASSIST_WIDTH, ASSIST_HEIGHT });
        case PT_ASSIST_MSG_GET_RIGHT:
            if (result)
                *static_cast<uint32_t *>(result) = (FrameGetUserData(hdr.frameId) & ASSIST_BIT_RIGHT) ? 1 : 0;
            return 0;
        case PT_ASSIST_MSG_SET_RIGHT:
        case PT_ASSIST_MSG_SET_PRIMARY: {
            const uint32_t bit = hdr.msgId == PT_ASSIST_MSG_SET_RIGHT ? ASSIST_BIT_RIGHT : ASSIST_BIT_PRIMARY;
            const uint32_t old = FrameGetUserData(hdr.frameId);
            // A non-null msg sets the bit and null clears it, leaving the other bit alone. From 1,
            // setting right gives 3; clearing primary then gives 2. An unchanged value causes no
            // repaint.
            const uint32_t bits = msg ? old | bit : old & ~bit;
            if (bits != old) {
                FrameSetUserData(hdr.frameId, bits);
                FrameInvalidate(hdr.frameId);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// Draws the closed face of the status menu over the menu button class. The flag is read afresh at
// each paint and not stored here.
int32_t PtMenuIconProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = UiCtlMenuButtonProc;
            break;
        case FRAME_MSG_CLASS_INIT:
            sm_backgroundImageList = FrameImageListCreate(0x13, 7, 0x12, { 24, 24 }, { 64, 64 }, UiArtPath(ART_MENU_BACKGROUND).chars, 3);
            sm_buttonImageList = FrameImageListCreate(2, 7, 0x12, { 22, 22 }, { 256, 64 }, UiArtPath(ART_MENU_BUTTON).chars, 0x15);
            sm_highlightImageList = FrameImageListCreate(0x15, 0xE, 0x100000, { 32, 32 }, { 32, 32 }, UiArtPath(ART_HIGHLIGHT).chars, 1);
            break;
        case FRAME_MSG_CLASS_TERM:
            PtCloseImageList(&sm_backgroundImageList);
            PtCloseImageList(&sm_buttonImageList);
            PtCloseImageList(&sm_highlightImageList);
            break;
        case FRAME_MSG_CREATE:
            FrameSubscribe(hdr.frameId, UI_MSG_PARTY_PLAYER_FLAG1_CHANGED);
            break;
        case UI_MSG_PARTY_PLAYER_FLAG1_CHANGED: {
            // Word 1 of the broadcast holds the entry's address. A null message or entry is
            // ignored, and other players' changes cause no repaint.
            const auto * entry = static_cast<const PartyPlayer *>(PtPointer(msg, 1));
            if (entry && entry->playerId == MissionCliGetPlayerId())
                FrameInvalidate(hdr.frameId);
            return 0;
        }
        case FRAME_MSG_UPDATE_CONTENT:
            // The face of the menu: the local player's flag.
            if (const auto * u = static_cast<const FrameMsgUpdateContent *>(msg); u && sm_buttonImageList) {
                const bool set = OwnFlag1();
                // Gives image 0x13 with the flag set and 0x14 without it, the last two of the 0x15
                // images in the list.
                FrameAddImageContent(hdr.frameId, u->rect, sm_buttonImageList, 0x12 + (set ? 1 : 2), 0, nullptr);
                const wchar_t * tip = TextEncode(set ? TEXT_FLAG_SET : TEXT_FLAG_CLEAR);
                // The tip is renewed with the face, so its text matches the flag just drawn.
                FrameSetTooltip(hdr.frameId, 0, UiTipProc, tip, (unsigned)((std::wcslen(tip) + 1) * sizeof(wchar_t)));
                if (FrameIsMouseOver(hdr.frameId) && sm_highlightImageList)
                    FrameAddImageContent(hdr.frameId, u->rect, sm_highlightImageList, 0, 0, nullptr);
                // The base is skipped once the face is drawn. Without the image list the case
                // falls to the base class, which then paints the button.
                return 0;
            }
            break;
        case FRAME_MSG_MEASURE:
            return PtFixedMeasure(hdr, msg, result, { MENU_ICON_SIZE, MENU_ICON_SIZE });
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

namespace {

// ---------------------------------------------------------------------------

class CHero : public UiCtlInstance {
public:
    // Identifies the hero in selection keys and in the commander opened and closed broadcasts.
    uint32_t m_agentId = 0;
    // The hero's number, sent when this row asks for the commander to open or close. It is not the
    // agent id, and the two must not be swapped.
    uint32_t m_heroId = CHAR_HERO_ID_LAST;
    // Counts from 0 and is ~0u until the player row sends PT_HERO_MSG_SLOT.
    uint32_t m_slot = ~0u;
    uint32_t m_ownerId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    // Copies what it needs from the add record, which AddHero keeps on its stack. Without a hero
    // the row stays empty, and the other methods must cope with missing children.
    void OnCreate (void * param) override {
        const auto * add = static_cast<const PtAddRecord *>(param);
        if (!add || !add->entry) {
            LogMsg(2, "Party: hero row without a hero");
            return;
        }
        const auto * hero = static_cast<const PartyHero *>(add->entry);
        m_agentId = hero->agentId;
        m_heroId = hero->number;
        m_ownerId = hero->ownerId;
        uint32_t style = PtRowStyleFlags(m_frameId) | 0x300;
        if (IsOutpost())
            style &= ~0x40000u;
        FrameCreate(m_frameId, style, HERO_CHILD_NAME, PtAgentStatusProc, PtParam(m_agentId), nullptr);
        // Only the local player's heroes get a commander button, so the rest of the class treats
        // that child as optional.
        if (m_ownerId == MissionCliGetPlayerId()) {
            const FrameId button = FrameCreate(m_frameId, 0x300, HERO_CHILD_COMMANDER, PtPetCommanderButtonProc, nullptr, nullptr);
            // Asks through a broadcast whether this hero's commander is already open, so a new row
            // starts with the right check mark. open is preset to 0, which stands if nobody
            // answers. The subscriptions below keep the mark right from then on.
            UiMsgAgentCommanderIsOpen query = { m_agentId, 0 };
            FrameBroadcast(UI_MSG_AGENT_COMMANDER_IS_OPEN, &query, nullptr);
            CtlBtnSetChecked(button, query.open == 1);
            FrameSubscribe(m_frameId, UI_MSG_AGENT_COMMANDER_OPENED);
            FrameSubscribe(m_frameId, UI_MSG_AGENT_COMMANDER_CLOSED);
        }
    }
    void OnEnable (bool enabled) override { PtEnableRow(m_frameId, enabled, Child(HERO_CHILD_NAME)); }
    void OnChildNotify (const FrameNotify & note) override {
        if (note.childId == HERO_CHILD_NAME && note.notifyId == 6) {
            // A hero whose ids do not fit a key cannot be selected.
            const uint32_t key = PtMakeHeroKey(m_ownerId, m_agentId);
            if (key != PT_HERO_KEY_NONE)
                PtNotifySelection(m_frameId, { PT_MEMBER_TYPE_HERO, note.value, key });
            return;
        }
        if (note.childId == HERO_CHILD_COMMANDER) {
            // The broadcast's payload is a one-word array, the layout that PtWord(msg, 0) reads.
            uint32_t hero[] = { m_heroId };
            if (note.notifyId == CTL_BTN_NOTIFY_CHECKED)
                FrameBroadcast(UI_MSG_HERO_COMMANDER_OPEN, hero, nullptr);
            else if (note.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
                FrameBroadcast(UI_MSG_HERO_COMMANDER_CLOSE, hero, nullptr);
        }
    }
    // The name's left edge: the button's width + 2, or 20 + 2 = 22 without a button. Layout and
    // measuring share it, so the name is measured at the width it is given.
    float Left () const {
        const FrameId button = Child(HERO_CHILD_COMMANDER);
        return (button ? PtMeasure(button, 0).x : HERO_INDENT) + HERO_GAP;
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        const float left = Left();
        if (const FrameId button = Child(HERO_CHILD_COMMANDER)) {
            const MathVec2 size = PtMeasure(button, 0);
            // Centres the button vertically: in a row 30 high, a button 20 high lies at y 5.
            FrameSetRect(button, { 0, (layout.height - size.y) / 2 }, size);
        }
        FrameSetRect(Child(HERO_CHILD_NAME), { left, 0 }, { layout.width > left ? layout.width - left : 0, layout.height });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        const float left = Left();
        const MathVec2 name = PtMeasure(Child(HERO_CHILD_NAME), measure.width > left ? measure.width - left : 0);
        const FrameId button = Child(HERO_CHILD_COMMANDER);
        const float buttonHeight = button ? PtMeasure(button, 0).y : 0;
        *measure.size = { measure.width, name.y > buttonHeight ? name.y : buttonHeight };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * r = static_cast<CHero *>(Ptr(hdr));
        switch (hdr.msgId) {
            case PT_ROW_MSG_SELECTION: {
                const auto * s = static_cast<const PtSelection *>(msg);
                unsigned player = 0, agent = 0;
                if (s && s->memberType == PT_MEMBER_TYPE_HERO) {
                    PtSplitHeroKey(s->id, &player, &agent);
                    // Both parts must match before the name is marked; a record for another hero
                    // is dropped but still counts as handled.
                    if (player == r->m_ownerId && agent == r->m_agentId)
                        FrameSendMessage(r->Child(HERO_CHILD_NAME), AGENT_STATUS_MSG_SET_SELECTED, PtParam(s->selected), nullptr);
                }
                return true;
            }
            case PT_HERO_MSG_SLOT:
                // The slot arrives as the pointer value and is shown counting from 1, so slot 0
                // reads as 1. It is stored even for a row without a button.
                r->m_slot = (uint32_t) reinterpret_cast<uintptr_t>(msg);
                if (const FrameId button = r->Child(HERO_CHILD_COMMANDER))
                    CtlBtnSetCodedText(button, TextEncodeFormat(TEXT_NUMBER, TEXT_PARAM_NUMBER_FIRST, r->m_slot + 1, 0));
                return true;
            case UI_MSG_AGENT_COMMANDER_OPENED:
            case UI_MSG_AGENT_COMMANDER_CLOSED:
                // The broadcast concerns any hero, so rows with another agent ignore it.
                if (PtWord(msg, 0) == r->m_agentId)
                    if (const FrameId button = r->Child(HERO_CHILD_COMMANDER))
                        CtlBtnSetChecked(button, hdr.msgId == UI_MSG_AGENT_COMMANDER_OPENED);
                return true;
            default:
                // Interface messages not handled above are claimed here as well, while lower ids
                // go on to the default handling.
                return hdr.msgId >= FRAME_MSG_INTERFACE;
        }
    }
};

// ---------------------------------------------------------------------------

class CHeroAdd : public UiCtlInstance {
public:
    FrameId List () const { return FrameGetChild(m_frameId, HERO_ADD_CHILD_LIST); }

    // The arguments after the format id are pairs of parameter kind and value, ended by 0. A
    // custom name is passed as the hero's own text; otherwise the name comes from the constant
    // data as coded text, which needs the other kind.
    static const wchar_t * ItemText (const CharHeroData & data) {
        const wchar_t * profession = GmProfessionText(data.primary, data.secondary, (int32_t)data.level);
        if (data.customName)
            return TextEncodeFormat(TEXT_HERO_ITEM, TEXT_PARAM_CODED_FIRST, profession, NAME_OWN_TEXT, data.name, 0);
        return TextEncodeFormat(TEXT_HERO_ITEM, TEXT_PARAM_CODED_FIRST, profession, NAME_PROFESSION_TEXT_CODED, TextEncode(ConstHeroGetClientData(data.heroId).nameTextId), 0);
    }
    // Rebuilds the list from nothing. The prompt goes in first with data 0 and is selected;
    // OnChildNotify ignores data 0, so resetting the list does not add a hero.
    void Fill () {
        const FrameId list = List();
        FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
        CtlDropListAddCodedItem(list, TextEncode(TEXT_HERO_PROMPT), 0);
        CtlDropListSetSelection(list, 0);
        // One pass per profession groups the heroes by primary profession. A hero whose primary
        // lies outside 1 to 10 is not listed.
        for (unsigned profession = PROFESSION_FIRST; profession <= PROFESSION_LAST; ++profession) {
            // Must start at 0 again for each profession, or the later passes would find nothing.
            unsigned cursor = 0;
            while (const CharHeroData * data = CharCliHeroDataEnum(&cursor))
                if (!data->agentId && data->primary == profession) {
                    // The hero id is stored as the item's data, which OnChildNotify reads back by
                    // index.
                    CtlDropListAddCodedItem(list, ItemText(*data), data->heroId);
                    // A disabled hero is listed dimmed and cannot be chosen.
                    if (CharCliHeroIsDisabled(data->heroId))
                        CtlDropListEnableItem(list, CTL_DROPLIST_INDEX_NULL, false);
                }
        }
    }
    void UpdateShown () {
        // The lower of the game's limit and the row's slots applies, as a hero beyond
        // PT_HERO_SLOTS could not be shown.
        const unsigned limit = CharCliHeroGetLimit() < PT_HERO_SLOTS ? CharCliHeroGetLimit() : PT_HERO_SLOTS;
        // Both the party and the hero count need room. With 5 of 8 members and 3 heroes the list
        // shows at limit 7 and hides at limit 3.
        const bool shown = PtGetPartySize(0) < PtGetMaxPartySize() && CharCliHeroGetCount() < limit;
        // Acts on a change only. The parent must lay out again, because PtStack gives a hidden
        // child no height and the player row shrinks or grows.
        if (FrameIsShown(m_frameId) != shown) {
            FrameShow(m_frameId, shown);
            FrameInvalidateLayout(FrameGetParent(m_frameId));
        }
    }
    void OnCreate (void *) override {
        const FrameId list = FrameCreate(m_frameId, 0x2300, HERO_ADD_CHILD_LIST, UiCtlDropListProc, nullptr, nullptr);
        CtlDropListSetListSize(list, HERO_LIST_HEIGHT);
        // Needs the list created above. The subscriptions follow, and after them the messages
        // handled in Private keep the list current.
        Fill();
        UpdateShown();
        for (uint32_t id : { UI_MSG_HERO_ACTIVATED, UI_MSG_HERO_ADDED, UI_MSG_HERO_CHANGED, UI_MSG_HERO_DISABLED, UI_MSG_HERO_ENABLED })
            FrameSubscribe(m_frameId, id);
        PtSubscribePartyMessages(m_frameId);
    }
    void OnChildNotify (const FrameNotify & note) override {
        if (note.childId != HERO_ADD_CHILD_LIST || note.notifyId != CTL_DROPLIST_NOTIFY_CHANGED)
            return;
        // The notification carries an index, so the hero id has to be looked up from the item.
        const uint32_t heroId = CtlDropListGetItemData(List(), note.value);
        // A disabled hero selected by the program is not added either.
        if (heroId && !CharCliHeroIsDisabled(heroId))
            (void)CharCliHeroAdd(heroId);
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        FrameSetRect(List(), { HERO_INDENT, 0 }, { layout.width > HERO_INDENT ? layout.width - HERO_INDENT : 0, layout.height });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        // Takes off the same indent as OnLayout, so the list is measured at the width it will
        // have.
        if (measure.size)
            *measure.size = { measure.width, PtMeasure(List(), measure.width > HERO_INDENT ? measure.width - HERO_INDENT : 0).y };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * r = static_cast<CHeroAdd *>(Ptr(hdr));
        if (hdr.msgId < FRAME_MSG_INTERFACE)
            return false;
        switch (hdr.msgId) {
            case UI_MSG_HERO_ACTIVATED:
            case UI_MSG_HERO_ADDED:
            case UI_MSG_HERO_CHANGED:
                // These messages can change both the choices and the room left, so both are
                // brought up to date.
                r->Fill();
                r->UpdateShown();
                break;
            case UI_MSG_HERO_DISABLED:
            case UI_MSG_HERO_ENABLED:
                // Disabling changes how an item is listed but none of the counts UpdateShown
                // compares, so refilling is enough.
                r->Fill();
                break;
            default:
                // UpdateShown looks at party 0 alone, so messages about another party are skipped.
                // A null message also reads as 0 and leads to a check.
                if (PtIsPartyMessage(hdr.msgId) && PtWord(msg, 0) == 0)
                    r->UpdateShown();
                break;
        }
        return true;
    }
};

// ---------------------------------------------------------------------------

class CPlayer : public UiCtlInstance {
public:
    uint32_t m_partyId = 0;
    uint32_t m_playerId = 0;
    // Agent ids in display order, packed to the front with 0 for a free slot. AddHero takes the
    // first free one and RemoveHero closes the gap.
    uint32_t m_heroAgentId[PT_HERO_SLOTS] = {};
    // The selected hero's agent id, or 0. RemoveHero uses it to tell whether the selection goes
    // with the hero.
    uint32_t m_selectedHero = 0;
    // The agent this player called, or 0. It is the target a click on the assist button takes.
    uint32_t m_calledTarget = 0;
    // Pairs subscribing with unsubscribing, as UpdateHeroAdd runs repeatedly.
    bool m_lockSubscribed = false;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // True for the local player's own row in an outpost while not observing. It compares agents
    // and needs m_playerId, so OnCreate sets that first.
    bool Own () const { return CharCliPlayerGetAgent(m_playerId) == CharCliAgentGetControlled() && IsOutpost() && !MissionCliIsObserver(); }

    void AddHero (const PartyHero * hero) {
        if (!hero)
            return;
        // Child ids are the agent + 4: agents that would wrap onto the
        // row's own children, repeats and an eighth hero are not shown.
        if (hero->agentId > 0xFFFFFFFFu - PT_PLAYER_CHILD_HERO || Child((int32_t)(hero->agentId + PT_PLAYER_CHILD_HERO))) {
            LogMsg(1, "Party: hero %u of player %u not shown", hero->agentId, m_playerId);
            return;
        }
        // Finds the first free slot; since the list is packed, the new hero goes after the ones
        // shown.
        unsigned slot = 0;
        while (slot < PT_HERO_SLOTS && m_heroAgentId[slot])
            ++slot;
        if (slot == PT_HERO_SLOTS) {
            LogMsg(1, "Party: hero %u of player %u not shown: %u heroes shown", hero->agentId, m_playerId, PT_HERO_SLOTS);
            return;
        }
        m_heroAgentId[slot] = hero->agentId;
        // Lives on the stack for the FrameCreate call only.
        PtAddRecord add = { m_partyId, hero };
        const FrameId row = FrameCreate(m_frameId, FrameTestStyles(m_frameId, 0x7fff) | 0x300, (int32_t)(hero->agentId + PT_PLAYER_CHILD_HERO), PtHeroProc, &add, nullptr);
        // Sent after creation because the number is written on the commander button, which the row
        // makes while being created.
        FrameSendMessage(row, PT_HERO_MSG_SLOT, PtParam(slot), nullptr);
        FrameInvalidateLayout(m_frameId);
    }
    // Removes a hero's row and moves the later heroes up. An agent that is not shown is ignored.
    void RemoveHero (uint32_t agentId) {
        unsigned slot = 0;
        while (slot < PT_HERO_SLOTS && m_heroAgentId[slot] != agentId)
            ++slot;
        // Agent 0 must be refused: the search above would stop at the first free slot and take it
        // for a match.
        if (!agentId || slot == PT_HERO_SLOTS)
            return;
        if (m_selectedHero == agentId) {
            m_selectedHero = 0;
            // The parent hears of the deselection before the row goes, so it does not keep a
            // selection on a hero no longer shown.
            PtNotifySelection(m_frameId, { PT_MEMBER_TYPE_HERO, 0, PtMakeHeroKey(m_playerId, agentId) });
        }
        FrameDestroy(Child((int32_t)(agentId + PT_PLAYER_CHILD_HERO)));
        for (unsigned i = slot; i + 1 < PT_HERO_SLOTS; ++i) {
            // With A, B, C and B removed, C moves from slot 2 to 1 and its button changes from 3
            // to 2. Only moved heroes are told their new slot.
            m_heroAgentId[i] = m_heroAgentId[i + 1];
            if (m_heroAgentId[i])
                FrameSendMessage(Child((int32_t)(m_heroAgentId[i] + PT_PLAYER_CHILD_HERO)), PT_HERO_MSG_SLOT, PtParam(i), nullptr);
        }
        // The loop stops one short of the end, so a full list would otherwise keep its last hero
        // twice.
        m_heroAgentId[PT_HERO_SLOTS - 1] = 0;
        FrameInvalidateLayout(m_frameId);
    }
    // Creates or removes the child that adds heroes, depending on whether the character has any
    // hero data. It does nothing on other players' rows or in missions that forbid heroes. Whether
    // the child is visible is a separate matter, settled by the lock and by CHeroAdd.
    void UpdateHeroAdd () {
        if (!Own() || (MissionCliGetMissionFlags() & MISSION_FLAG_NO_HEROES))
            return;
        unsigned cursor = 0;
        const bool any = CharCliHeroDataEnum(&cursor) != nullptr;
        const FrameId add = Child(PT_PLAYER_CHILD_HERO_ADD);
        if (any && !add) {
            const FrameId created = FrameCreate(m_frameId, 0x300, PT_PLAYER_CHILD_HERO_ADD, PtHeroAddProc, nullptr, nullptr);
            // A locked party starts with the list hidden; UI_MSG_PARTY_LOCK_CHANGED shows it
            // later.
            if (PartyCliIsMembershipLocked())
                FrameShow(created, 0);
            if (!m_lockSubscribed) {
                m_lockSubscribed = true;
                FrameSubscribe(m_frameId, UI_MSG_PARTY_LOCK_CHANGED);
            }
        } else if (!any && add) {
            FrameDestroy(add);
            if (m_lockSubscribed) {
                m_lockSubscribed = false;
                FrameUnsubscribe(m_frameId, UI_MSG_PARTY_LOCK_CHANGED);
            }
        }
        FrameInvalidateLayout(m_frameId);
    }
    // Stores the called target and shows the assist button for it; target 0 hides the button. The
    // button must already exist.
    void SetCalled (uint32_t target, bool primary) {
        m_calledTarget = target;
        const FrameId assist = Child(PT_PLAYER_CHILD_ASSIST);
        FrameShow(assist, target != 0);
        FrameSendMessage(assist, PT_ASSIST_MSG_SET_PRIMARY, PtParam(primary), nullptr);
    }
    void OnCreate (void * param) override {
        const auto * add = static_cast<const PtAddRecord *>(param);
        if (!add || !add->entry) {
            LogMsg(2, "Party: player row without a player");
            return;
        }
        const auto * entry = static_cast<const PartyPlayer *>(add->entry);
        m_partyId = add->partyId;
        m_playerId = entry->playerId;
        if (Own()) {
            UiCtlDropMenuCreate menu = { PtMenuIconProc, nullptr };
            FrameCreate(m_frameId, 0x300, PT_PLAYER_CHILD_MENU, UiCtlDropMenuProc, &menu, nullptr);
        }
        // Created for every valid player row but hidden until there is a target. It must come
        // before SetCalled below.
        FrameShow(FrameCreate(m_frameId, 0x20, PT_PLAYER_CHILD_ASSIST, PtAssistButtonProc, nullptr, nullptr), 0);
        const FrameId name = FrameCreate(m_frameId, PtRowStyleFlags(m_frameId) | 0x300, PT_PLAYER_CHILD_NAME, PtAgentStatusProc, PtParam(CharCliPlayerGetAgent(m_playerId)), nullptr);
        FrameSendMessage(name, AGENT_STATUS_MSG_SET_PLAYER, PtParam(m_playerId), nullptr);
        if (!(entry->state & PARTY_PLAYER_STATE1))
            FrameSendMessage(name, AGENT_STATUS_MSG_SET_ACTIVE, PtParam(0), nullptr);
        // A call made before this row existed is taken over from the entry. It is primary only if
        // this player is the one PartyCliGetMarkedPlayer names.
        if (entry->markedAgent) {
            const PartyPlayer * primary = PartyCliGetMarkedPlayer(0);
            SetCalled(entry->markedAgent, primary && primary->playerId == m_playerId);
        }
        // Picks this player's heroes out of the whole party's. Those who join later arrive through
        // UI_MSG_PARTY_MEMBER_ADDED.
        for (unsigned i = 0; i < PartyCliGetHeroCount(m_partyId); ++i)
            if (const PartyHero * hero = PartyCliGetHero(m_partyId, i); hero && hero->ownerId == m_playerId)
                AddHero(hero);
        UpdateHeroAdd();
        for (uint32_t id : { UI_MSG_HERO_ADDED, UI_MSG_PARTY_MEMBER_ADDED, UI_MSG_PARTY_HERO_REMOVED, UI_MSG_PARTY_CALLED_TARGET, UI_MSG_PARTY_PLAYER_FLAG0_SET, UI_MSG_PARTY_PLAYER_FLAG0_CLEARED })
            FrameSubscribe(m_frameId, id);
    }
    void OnEnable (bool enabled) override { PtEnableRow(m_frameId, enabled, Child(PT_PLAYER_CHILD_NAME)); }
    void OnChildNotify (const FrameNotify & note) override {
        switch (note.childId) {
            case PT_PLAYER_CHILD_NAME:
                if (note.notifyId == 6)
                    PtNotifySelection(m_frameId, { PT_MEMBER_TYPE_PLAYER, note.value, m_playerId });
                return;
            case PT_PLAYER_CHILD_ASSIST:
                // The target is checked at the click, as the agent may have gone since it was
                // called.
                if (note.notifyId == CTL_BTN_NOTIFY_CLICK && m_calledTarget && AvValidate(m_calledTarget))
                    AvSetTarget(m_calledTarget);
                return;
            case PT_PLAYER_CHILD_MENU:
                if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL) {
                    const FrameId menu = Child(PT_PLAYER_CHILD_MENU);
                    // The entries are supplied on request, and their kinds come back as note.value
                    // when one is chosen.
                    const UiCtlDropMenuEntryDef set = { MENU_KIND_SET, nullptr, nullptr, nullptr, TextEncode(TEXT_FLAG_SET) };
                    FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD_ENTRY, const_cast<UiCtlDropMenuEntryDef *>(&set), nullptr);
                    const UiCtlDropMenuEntryDef clear = { MENU_KIND_CLEAR, nullptr, nullptr, nullptr, TextEncode(TEXT_FLAG_CLEAR) };
                    FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD_ENTRY, const_cast<UiCtlDropMenuEntryDef *>(&clear), nullptr);
                } else if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN) {
                    // Choosing the state already in force sends nothing to the party client, and a
                    // value that is neither kind is logged.
                    const bool set = OwnFlag1();
                    if (note.value == MENU_KIND_SET && !set)
                        PartyCliSetPlayerToggle(true);
                    else if (note.value == MENU_KIND_CLEAR && set)
                        PartyCliSetPlayerToggle(false);
                    else if (note.value != MENU_KIND_SET && note.value != MENU_KIND_CLEAR)
                        LogMsg(1, "Party: status menu entry %u refused", note.value);
                }
                return;
            default:
                // A hero row's selection goes on unchanged.
                if (note.notifyId == PT_NOTIFY_SELECTION && note.param)
                    PtNotifySelection(m_frameId, *static_cast<const PtSelection *>(note.param));
                return;
        }
    }
    void OnRectChanged (const FrameMsgRectChanged &) override {
        // A row on the left half shows the button on its right.
        const uint32_t right = PtInRightHalf(m_frameId) ? 0 : 1;
        const FrameId assist = Child(PT_PLAYER_CHILD_ASSIST);
        uint32_t current = 0;
        FrameSendMessage(assist, PT_ASSIST_MSG_GET_RIGHT, nullptr, &current);
        // Acting only on a change avoids a new layout each time the row moves within one half.
        if (current != right) {
            FrameSendMessage(assist, PT_ASSIST_MSG_SET_RIGHT, PtParam(right), nullptr);
            FrameInvalidateLayout(m_frameId);
        }
    }
    // Works from the top down with y pointing up: the menu and name share the first line, the
    // heroes follow in slot order and the add list comes last. top is the distance already used.
    void OnLayout (const FrameMsgLayout & layout) override {
        float left = 0, top = 0;
        const FrameId menu = Child(PT_PLAYER_CHILD_MENU);
        MathVec2 menuSize = {};
        if (menu && FrameIsShown(menu)) {
            menuSize = PtMeasure(menu, layout.width);
            FrameSetRect(menu, { 0, layout.height - menuSize.y }, menuSize);
            left = menuSize.x;
        }
        const FrameId name = Child(PT_PLAYER_CHILD_NAME);
        const float nameWidth = layout.width > left ? layout.width - left : 0;
        const MathVec2 nameSize = PtMeasure(name, nameWidth);
        FrameSetRect(name, { left, layout.height - nameSize.y }, { nameWidth, nameSize.y });
        // The taller of name and menu sets where the first hero row begins, so neither is covered.
        top = nameSize.y > menuSize.y ? nameSize.y : menuSize.y;
        const FrameId assist = Child(PT_PLAYER_CHILD_ASSIST);
        const MathVec2 assistSize = PtMeasure(assist, 0);
        uint32_t right = 0;
        FrameSendMessage(assist, PT_ASSIST_MSG_GET_RIGHT, nullptr, &right);
        // The button lies outside the row. On the right it starts at the row's width; on the left,
        // a menu 23 wide and a button 32 wide give 23 - 32 - 23 = -32, the same as without a menu.
        const float x = right ? layout.width : left - assistSize.x - menuSize.x;
        // Centres the button on the name line: with height 40, name 20 and button 16 it lies at 40
        // - 10 - 8 = 22.
        FrameSetRect(assist, { x, layout.height - nameSize.y / 2 - assistSize.y / 2 }, assistSize);
        for (uint32_t agent : m_heroAgentId)
            if (agent)
                top += PtStack(Child((int32_t)(agent + PT_PLAYER_CHILD_HERO)), top, layout.width, layout.height);
        PtStack(Child(PT_PLAYER_CHILD_HERO_ADD), top, layout.width, layout.height);
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        float height = PtMeasure(Child(PT_PLAYER_CHILD_NAME), measure.width).y;
        // Hidden rows add 0 here and take no room in OnLayout.
        for (uint32_t agent : m_heroAgentId)
            if (agent)
                height += PtStack(Child((int32_t)(agent + PT_PLAYER_CHILD_HERO)), 0, measure.width, -1);
        height += PtStack(Child(PT_PLAYER_CHILD_HERO_ADD), 0, measure.width, -1);
        *measure.size = { measure.width, height };
    }
    void OnMessage (uint32_t msgId, const void * msg) {
        switch (msgId) {
            case UI_MSG_HERO_ADDED:
                UpdateHeroAdd();
                break;
            case UI_MSG_PARTY_MEMBER_ADDED: {
                const auto * hero = static_cast<const PartyHero *>(PtPointer(msg, 1));
                // Each player row receives this broadcast, so party and owner must both match
                // before the hero is added.
                if (PtWord(msg, 0) == m_partyId && hero && hero->ownerId == m_playerId)
                    AddHero(hero);
                break;
            }
            case UI_MSG_PARTY_HERO_REMOVED:
                // The words are party, agent and owner, in that order.
                if (PtWord(msg, 0) == m_partyId && PtWord(msg, 2) == m_playerId)
                    RemoveHero(PtWord(msg, 1));
                break;
            case UI_MSG_PARTY_CALLED_TARGET: {
                const uint32_t caller = PtWord(msg, 0), target = PtWord(msg, 1), cleared = PtWord(msg, 2);
                // Clearing is tested first and hides this player's button. When this player calls,
                // the row becomes primary. When someone else calls, it keeps its target but loses
                // the primary mark: if player 1 called before and player 2 calls now, both buttons
                // stay and only the second is primary.
                if (cleared == m_playerId) {
                    m_calledTarget = 0;
                    FrameShow(Child(PT_PLAYER_CHILD_ASSIST), 0);
                } else if (caller == m_playerId)
                    SetCalled(target, true);
                else if (caller)
                    FrameSendMessage(Child(PT_PLAYER_CHILD_ASSIST), PT_ASSIST_MSG_SET_PRIMARY, PtParam(0), nullptr);
                break;
            }
            case UI_MSG_PARTY_PLAYER_FLAG0_SET:
            case UI_MSG_PARTY_PLAYER_FLAG0_CLEARED: {
                const auto * entry = static_cast<const PartyPlayer *>(PtPointer(msg, 1));
                if (!entry) {
                    LogMsg(1, "Party: player flag change without an entry");
                    break;
                }
                if (entry->playerId != m_playerId)
                    break;
                if (msgId == UI_MSG_PARTY_PLAYER_FLAG0_SET)
                    FrameSendMessage(Child(PT_PLAYER_CHILD_NAME), AGENT_STATUS_MSG_SET_ACTIVE, PtParam(1), nullptr);
                else {
                    FrameSendMessage(Child(PT_PLAYER_CHILD_NAME), AGENT_STATUS_MSG_SET_ACTIVE, PtParam(0), nullptr);
                    // A player set inactive also loses the assist button.
                    FrameShow(Child(PT_PLAYER_CHILD_ASSIST), 0);
                }
                break;
            }
            case UI_MSG_PARTY_LOCK_CHANGED:
                if (const FrameId heroAdd = Child(PT_PLAYER_CHILD_HERO_ADD)) {
                    // Word 0 is nonzero while the party is locked, which hides the list. The
                    // layout is renewed because the row's height changes with it.
                    FrameShow(heroAdd, PtWord(msg, 0) == 0);
                    FrameInvalidateLayout(m_frameId);
                }
                break;
            default:
                break;
        }
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * r = static_cast<CPlayer *>(Ptr(hdr));
        if (hdr.msgId == PT_ROW_MSG_SELECTION) {
            const auto * s = static_cast<const PtSelection *>(msg);
            if (!s)
                return true;
            if (s->memberType == PT_MEMBER_TYPE_PLAYER && s->id == r->m_playerId)
                FrameSendMessage(r->Child(PT_PLAYER_CHILD_NAME), AGENT_STATUS_MSG_SET_SELECTED, PtParam(s->selected), nullptr);
            else if (s->memberType == PT_MEMBER_TYPE_HERO) {
                unsigned player = 0, agent = 0;
                PtSplitHeroKey(s->id, &player, &agent);
                if (player == r->m_playerId) {
                    // Remembered here as well as in the hero row, so that RemoveHero can report
                    // the deselection. A hero that is not shown has no row, and PtTellRow skips
                    // the null frame.
                    r->m_selectedHero = s->selected ? agent : 0;
                    PtTellRow(r->Child((int32_t)(agent + PT_PLAYER_CHILD_HERO)), *s);
                }
            }
            return true;
        }
        // Lower ids are left to the default handling. From here on a message counts as handled
        // even if OnMessage ignores it.
        if (hdr.msgId < FRAME_MSG_INTERFACE)
            return false;
        r->OnMessage(hdr.msgId, msg);
        return true;
    }
};

} // namespace

int32_t PtPlayerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPlayer>(hdr, msg, result);
}
// Expects a PtAddRecord holding a PartyHero as its create parameter, which AddHero supplies.
int32_t PtHeroProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHero>(hdr, msg, result);
}
// Takes no create parameter; CHeroAdd reads its heroes from the character client.
int32_t PtHeroAddProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CHeroAdd>(hdr, msg, result);
}
