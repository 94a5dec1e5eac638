// The battle guide: the party battles of the party client in sort order,
// each with an icon, a title and a description; the action button enters
// the chosen one (a tournament entry after a confirmation), the tournament
// button opens its tournament, and one kind takes a name.
#include "zq/ui/game/party/ptbattle.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/autotourn/atn.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmmission.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

constexpr uint32_t TEXT_CLOSE = 24;
constexpr uint32_t TEXT_TOURNAMENT = 63141;
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;
constexpr float BUTTON_MIN = 100;
constexpr float ICON = 64;
constexpr uint32_t ICON_ART = 283989;
constexpr unsigned ICON_INDICES = 4;
constexpr uint32_t TIMER_CLOSE = 1;

// Indexed by battle type: type 0 has code 2, type 6 has 0 and type 7 has 1. PtBattleSortCode
// checks the index against the table size.
const uint32_t s_sortCode[8] = { 2, 3, 5, 4, 7, 6, 0, 1 };

// One battle type's title, description and icon index. The icon picks an image from the list that
// CPtBattleEntry creates with ICON_INDICES, so a new row needs an index the art has.
struct TextRow {
    uint32_t type;
    PtBattleTexts texts;
};
// A type without a row is not listed in that outpost. Type 1, for instance, has a row in s_textsB
// but none here, so it appears in the other outpost alone.
const TextRow s_textsA[] = {
    { 0, { 59785, 59786, 1 } },
    { 2, { 59807, 59808, 0 } },
    { 3, { 59805, 59806, 0 } },
    { 4, { 59791, 59792, 0 } },
    { 5, { 59789, 59790, 0 } },
    { 6, { 59795, 59796, 2 } },
    { 7, { 59797, 59798, 3 } },
    { 10, { 63135, 63136, 2 } },
};
const TextRow s_textsB[] = {
    { 0, { 59787, 59788, 1 } },
    { 1, { 59892, 59893, 0 } },
    { 2, { 59811, 59812, 0 } },
    { 3, { 59809, 59810, 0 } },
    { 4, { 59874, 59875, 0 } },
    { 5, { 59872, 59873, 0 } },
    { 6, { 59801, 59802, 2 } },
    { 7, { 59803, 59804, 3 } },
    { 10, { 63137, 63138, 2 } },
};

// True the first time a server battle type is met (for a log line once).
bool FirstTimeOf (uint32_t type) {
    // The record is shared by PtBattleSortCode and PtBattleIsListed, so a type logged by one is
    // not logged again by the other. It holds 32 types; a further one is not stored, and the
    // function returns true for it.
    static uint32_t s_logged[32];
    static unsigned s_count;
    for (unsigned i = 0; i < s_count; ++i)
        if (s_logged[i] == type)
            return false;
    if (s_count < std::size(s_logged))
        s_logged[s_count++] = type;
    return true;
}

// The mission type is written even when the result is false; CBattleGuideFrame::OnCreate uses it
// then for its log line.
bool OutpostKind (unsigned * kind) {
    const unsigned type = MissionCliGetMissionType();
    *kind = type;
    return type == PT_BATTLE_OUTPOST_A || type == PT_BATTLE_OUTPOST_B;
}
// Any value but outpost A gives slot 1, so the argument should be one that OutpostKind has
// accepted.
unsigned NameSlot (unsigned outpost) {
    return outpost == PT_BATTLE_OUTPOST_A ? 0 : 1;
}

HFrameImageList s_iconImageList;
// Counts the live entries, which share s_iconImageList. The first one creates the list and the
// last one to go closes it.
unsigned s_entries;

void Send (FrameId frame, uint32_t msgId, uintptr_t word = 0) {
    FrameSendMessage(frame, msgId, reinterpret_cast<void *>(word), nullptr);
}

const Tournament * TournamentOf (const PartyBattleRecord & b) {
    return MissionCliGetTournament(b.missionId);
}

// An item's child id is the battle id that CBattleGuideFrame::Fill gave it, so the record is
// looked up again for each comparison. A battle that is gone counts as code 0.
bool PtBattleGuideCompare (FrameId a, FrameId b) {
    const PartyBattleRecord * lhs = PartyCliGetBattle((unsigned)FrameGetChildId(a));
    const PartyBattleRecord * rhs = PartyCliGetBattle((unsigned)FrameGetChildId(b));
    const uint32_t ca = lhs ? PtBattleSortCode(lhs->type) : 0, cb = rhs ? PtBattleSortCode(rhs->type) : 0;
    return ca >= cb;
}

// One row of the guide's list. It keeps just the battle id and looks the record up when it fills
// its texts and icon. Mouse presses go to the parent as notifications 7 and 8, and the list
// answers with the selected and deselected messages that drive the highlight. Measuring and
// placing share Arrange.
class CPtBattleEntry : public UiCtlInstance {
public:
    uint32_t m_battleId = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    void OnCreate (void * param) override {
        // The creation parameter is the battle id itself, cast to a pointer, not the address of
        // anything. Zero is not a valid id, and Fill in the guide skips such records.
        m_battleId = (uint32_t) reinterpret_cast<uintptr_t>(param);
        ASSERT(m_battleId); // "m_battleId"
        // The increment stands on the left of the && so that it runs for each entry. Placed on the
        // right it could be skipped, and the count in OnDestroy would no longer match.
        if (!s_entries++ && !s_iconImageList)
            s_iconImageList = FrameImageListCreate(19, 7, 18, { 64, 64 }, { 128, 128 }, UiArtPath(ICON_ART).chars, ICON_INDICES);
        const FrameId icon = FrameCreate(m_frameId, 0x300, PT_BATTLE_ENTRY_CHILD_ICON, CtlImgProc, nullptr, nullptr);
        const FrameId highlight = FrameCreate(m_frameId, 0, PT_BATTLE_ENTRY_CHILD_HIGHLIGHT, GmCtlSelectionProc, nullptr, nullptr);
        FrameSetLayer(highlight, -1);
        const FrameId description = FrameCreate(m_frameId, 0x300, PT_BATTLE_ENTRY_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, nullptr);
        const FrameId title = FrameCreate(m_frameId, 0x80300, PT_BATTLE_ENTRY_CHILD_TITLE, CtlTextMlProc, nullptr, nullptr);
        FrameSetTextStyle(title, 8);
        // Clears every mouse flag on the children, as hovering and pressing are handled by the
        // entry as a whole.
        for (FrameId c : { icon, highlight, description, title })
            FrameSetMouseFlags(c, 0, 0xffffffffu);
        Fill();
    }
    void OnDestroy () override {
        if (!--s_entries) {
            HandleCloseSafe(s_iconImageList);
            s_iconImageList = nullptr;
        }
    }
    void Fill () {
        const PartyBattleRecord * b = PartyCliGetBattle(m_battleId);
        unsigned outpost = 0;
        PtBattleTexts t = {};
        // With no record, no matching outpost or no text row, the entry stays blank: nothing below
        // has been set yet.
        if (!b || !OutpostKind(&outpost) || !PtBattleGetTexts(outpost, b->type, &t))
            return;
        // Each text has its own buffer, because the tournament and ticket names are passed as
        // arguments to the title and description formats further down.
        TArray<wchar_t> title, description, tournName, ticket;
        const Tournament * tourn = TournamentOf(*b);
        if (tourn)
            TextEncodeTo(&tournName, tourn->nameTextId);
        switch (b->type) {
            case 2:
                TextEncodeFormatTo(&title, t.title, 7, b->name, 0);
                TextEncodeFormatTo(&description, t.description, 7, b->name, 0);
                break;
            case 4:
                TextEncodeFormatTo(&title, t.title, 7, b->name, 0);
                TextEncodeFormatTo(&description, t.description, 7, b->name, 1, b->value, 0);
                break;
            case 6:
                // The tournament may be unknown to the mission client. The title and description
                // are then encoded without arguments, so no missing name or number is read.
                if (tourn) {
                    TextEncodeTo(&ticket, ConstTournamentGetTicketName(AtnTournRead(*tourn).ticketType));
                    TextEncodeFormatTo(&title, t.title, 10, tournName.Ptr(), 0);
                    TextEncodeFormatTo(&description, t.description, 1, tourn->displayNumber1, 10, ticket.Ptr(), 2, tourn->displayNumber2, 0);
                } else {
                    TextEncodeTo(&title, t.title);
                    TextEncodeTo(&description, t.description);
                }
                break;
            case 7:
                if (tourn)
                    TextEncodeFormatTo(&title, t.title, 10, tournName.Ptr(), 0);
                else
                    TextEncodeTo(&title, t.title);
                TextEncodeTo(&description, t.description);
                break;
            default:
                TextEncodeTo(&title, t.title);
                TextEncodeTo(&description, t.description);
                break;
        }
        CtlTextMlSetCodedText(Child(PT_BATTLE_ENTRY_CHILD_TITLE), title.Ptr());
        CtlTextMlSetCodedText(Child(PT_BATTLE_ENTRY_CHILD_DESCRIPTION), description.Ptr());
        if (s_iconImageList) {
            MathVec2 dims = {}, pos = {};
            HGrMaterial material = FrameImageListGetImage(s_iconImageList, t.icon, &dims, &pos);
            // The handle is closed only after the image message has been sent with it. Without an
            // image the icon is left as it was.
            if (material) {
                CtlImgImage image = { material, dims, pos, { ICON, ICON } };
                FrameSendMessage(Child(PT_BATTLE_ENTRY_CHILD_ICON), CTL_IMG_MSG_SET_IMAGE, &image, nullptr);
                HandleClose(material);
            }
        }
    }
    void OnMouseOver (bool over) override { Send(Child(PT_BATTLE_ENTRY_CHILD_HIGHLIGHT), 70, over); }
    void OnMouseDown (const FrameMsgMouse & m) override {
        if (m.button != 0)
            return;
        // Each press of button 0 sends 7, and a double click sends 8 after it. The guide turns 8
        // into a click on its action button, by which time the press itself has been reported.
        FrameNotifyParent(m_frameId, 7, 0, nullptr);
        if (m.doubleClick & 1)
            FrameNotifyParent(m_frameId, 8, 0, nullptr);
    }
    // Returns the entry's height for a width and, when place is set, also positions the children,
    // so the measured and the laid out height agree. With h at 8 and a width of 300, the texts
    // start at 8 + 64 + 8 = 80 and are 300 - 80 - 8 = 212 wide.
    float Arrange (float width, bool place) {
        const float h = std::ceil(FrameGetTextHeight(m_frameId) / 2);
        const float textLeft = h + ICON + h, textWidth = std::max(0.0f, width - textLeft - h);
        MathVec2 title, description;
        FrameMeasure(&title, Child(PT_BATTLE_ENTRY_CHILD_TITLE), { textWidth, 1e6f });
        FrameMeasure(&description, Child(PT_BATTLE_ENTRY_CHILD_DESCRIPTION), { textWidth, 1e6f });
        // The icon sets the least height. With h at 8, a title of 20 and a description of 20 make
        // 48, so 64 is used and the entry is 80 high; a description of 60 makes 88 and an entry
        // 104 high.
        const float content = std::max(ICON, title.y + h + description.y);
        const float height = 2 * h + content;
        if (place) {
            FrameSetRect(Child(PT_BATTLE_ENTRY_CHILD_HIGHLIGHT), { 0, 0 }, { width, height });
            // Positions count from the bottom, so the icon and the title are both hung from height
            // - h and line up at their tops. The description follows one h below the title.
            FrameSetRect(Child(PT_BATTLE_ENTRY_CHILD_ICON), { h, height - h - ICON }, { ICON, ICON });
            FrameSetRect(Child(PT_BATTLE_ENTRY_CHILD_TITLE), { textLeft, height - h - title.y }, { textWidth, title.y });
            FrameSetRect(Child(PT_BATTLE_ENTRY_CHILD_DESCRIPTION), { textLeft, height - h - title.y - h - description.y }, { textWidth, description.y });
        }
        return height;
    }
    void OnLayout (const FrameMsgLayout & m) override { Arrange(m.width, true); }
    void OnMeasure (const FrameMsgMeasure & m) override { *m.size = { m.width, Arrange(m.width, false) }; }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        auto * e = static_cast<CPtBattleEntry *>(Ptr(hdr));
        if (hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED || hdr.msgId == CTL_FRAMELIST_ITEM_MSG_DESELECTED) {
            Send(e->Child(PT_BATTLE_ENTRY_CHILD_HIGHLIGHT), 71, hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED);
            return true;
        }
        return false;
    }
};

// The guide itself. Fill builds the list from the party client's battles, Update sets the controls
// from the selection, and an action click leads to Enter, directly or by way of Confirm. Battles
// are referred to by id and tournaments by mission id, and the records are looked up again at each
// step, because the list can be refreshed while the guide or its confirmation is open.
class CBattleGuideFrame : public UiCtlInstance {
public:
    unsigned m_outpost = 0;
    uint32_t m_confirmTournament = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // The list is the page inside the scrolling view, not the view, so list calls must go through
    // here.
    FrameId List () const { return CtlViewGetPage(Child(PT_BATTLE_CHILD_LIST)); }
    // Null when nothing is selected and also when the selected battle is no longer known to the
    // party client; callers treat the two alike.
    const PartyBattleRecord * Selected () const {
        int32_t code = 0;
        if (!CtlFrameListGetSelection(List(), &code))
            return nullptr;
        return PartyCliGetBattle((unsigned)code);
    }
    bool Named () const { return CtlEditGetTextLength(Child(PT_BATTLE_CHILD_NAME)) != 0; }

    void Fill () {
        const FrameId list = List();
        int32_t selected = 0;
        // The selection is noted before the list is cleared and restored by battle id afterwards,
        // if that battle is still listed. Without this, each refresh would lose the player's
        // choice.
        const bool had = CtlFrameListGetSelection(list, &selected);
        Send(list, CTL_FRAMELIST_MSG_CLEAR);
        unsigned cursor = 0;
        while (const PartyBattleRecord * b = PartyCliEnumBattles(&cursor))
            if (b->battleId && PtBattleIsListed(m_outpost, b->type))
                CtlFrameListAddItem(list, 0, (int32_t)b->battleId, PtBattleEntryProc, reinterpret_cast<void *>((uintptr_t)b->battleId));
        if (had && CtlFrameListGetItemFrameId(list, selected))
            CtlFrameListSetSelection(list, selected);
    }
    void Update () {
        const PartyBattleRecord * b = Selected();
        // No selection is turned into a type of its own, so the code below needs no separate
        // branch: the action, tournament and name controls all follow from type.
        const uint32_t type = b ? b->type : PT_BATTLE_TYPE_NONE;
        uint32_t ticket = 0;
        if (b)
            if (const Tournament * t = TournamentOf(*b))
                ticket = AtnTournRead(*t).ticketType;
        const PtBattleAction a = PtBattleGetAction(type, Named(), ticket);
        const FrameId action = Child(PT_BATTLE_CHILD_ACTION);
        FrameSendMessage(action, CTL_BTN_MSG_SET_CODED_TEXT, const_cast<wchar_t *>(TextEncode(a.label)), nullptr);
        FrameEnable(action, a.enabled);
        FrameShow(Child(PT_BATTLE_CHILD_TOURNAMENT), type >= 6 && type <= 10);
        const bool nameRow = type == PT_BATTLE_TYPE_NAMED;
        FrameShow(Child(PT_BATTLE_CHILD_NAME), nameRow);
        FrameShow(Child(PT_BATTLE_CHILD_NOTE), nameRow);
        // The name and note take a row of their own only while shown, so the list height may
        // change with the selection.
        FrameInvalidateLayout(m_frameId);
    }
    // Destroys the guide, so callers return straight afterwards without touching its members.
    // Unlike the close paths, it does not call PartyCliRequestUnlock.
    void Enter (const PartyBattleRecord & b, const wchar_t text[]) {
        PartyCliEnterBattle(b.battleId, text);
        FrameDestroy(m_frameId);
    }
    void Confirm (const PartyBattleRecord & b) {
        // At most one confirmation exists at a time. An older box is removed first, since both
        // would use the same child id.
        if (const FrameId old = Child(PT_BATTLE_CHILD_CONFIRM))
            FrameDestroy(old);
        TArray<wchar_t> name, text;
        if (const Tournament * t = TournamentOf(b))
            TextEncodeTo(&name, t->nameTextId);
        else
            TextEncodeTo(&name, PARTY_TEXT_NONE);
        TextEncodeFormatTo(&text, m_outpost == PT_BATTLE_OUTPOST_A ? 63142 : 63143, 10, name.Ptr(), 0);
        const FrameId box = FrameCreate(m_frameId, 0x94000, PT_BATTLE_CHILD_CONFIRM, UiCtlDlgMsgProc, text.Ptr(), nullptr);
        FrameAddClass(box, UiCtlDlgProc, 0);
        // The box remembers the tournament by its mission id instead of a record pointer. The
        // answer comes later, and the records may have changed by then.
        FrameSetUserData(box, b.missionId);
        FrameSendMessage(box, DLG_MSG_MSG_SET_YES_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_YES)), nullptr);
        FrameSendMessage(box, DLG_MSG_MSG_SET_NO_TEXT, const_cast<wchar_t *>(TextEncode(TEXT_NO)), nullptr);
    }
    const PartyBattleRecord * ListedWithKey (uint32_t key) const {
        FrameId item = 0;
        int32_t code = 0;
        CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
        while (item) {
            if (const PartyBattleRecord * b = PartyCliGetBattle((unsigned)code))
                if (b->missionId == key)
                    return b;
            // The current code is the place to continue from and is overwritten with the next one.
            // The loop ends when no item comes back.
            CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, code, &item, &code);
        }
        return nullptr;
    }

    void OnCreate (void *) override {
        if (!OutpostKind(&m_outpost)) {
            // Outside the two outposts there is nothing to pick from.
            // A frame cannot go while it is being made: it closes on its
            // first timer.
            LogMsg(1, "PartyBattle: opened in a mission of type %u; closed", m_outpost);
            FrameSetTimer(m_frameId, TIMER_CLOSE, 0);
            return;
        }
        FrameCreate(m_frameId, 0x20100, PT_BATTLE_CHILD_ACTION, UiCtlBtnProc, nullptr, nullptr);
        FrameCreate(m_frameId, 0x20100, PT_BATTLE_CHILD_CLOSE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_CLOSE)), nullptr);
        FrameCreate(m_frameId, 0x20100, PT_BATTLE_CHILD_TOURNAMENT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(TEXT_TOURNAMENT)), nullptr);
        const FrameId name = FrameCreate(m_frameId, 0x2c100, PT_BATTLE_CHILD_NAME, UiCtlEditProc, nullptr, nullptr);
        // Either limit leaves room in the 64-character buffers that read the name back: 32
        // characters and a terminator need 33.
        Send(name, CTL_EDIT_MSG_SET_MAX_CHARS, m_outpost == PT_BATTLE_OUTPOST_A ? 32 : 20);
        CtlViewFrameDef page = { 0, CtlFrameListSelectProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0x20000, PT_BATTLE_CHILD_LIST, UiCtlViewProc, &page, nullptr);
        FrameAddClass(view, UiCtlBackgroundProc, 0);
        // Set before Fill adds the first battles, so they are ordered from the start.
        CtlFrameListSetSortHandler(List(), PtBattleGuideCompare);
        FrameCreate(m_frameId, 0x100, PT_BATTLE_CHILD_NOTE, CtlTextProc, const_cast<wchar_t *>(TextEncode(m_outpost == PT_BATTLE_OUTPOST_A ? 59813 : 59814)), nullptr);
        Fill();
        if (GmContextExists()) {
            GmContext & c = GmContextGet();
            const TArray<wchar_t> & stored = c.partyBattleName[NameSlot(m_outpost)];
            if (stored.Count())
                CtlEditSetText(name, stored.Ptr());
            FrameId item = 0;
            int32_t code = 0;
            CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
            while (item) {
                const PartyBattleRecord * b = PartyCliGetBattle((unsigned)code);
                // The stored choice is a battle type, not an id, so the first listed battle of
                // that type is selected. If there is none, nothing is selected.
                if (b && (int32_t)b->type == c.partyBattleKind) {
                    CtlFrameListSetSelection(List(), code);
                    break;
                }
                CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, code, &item, &code);
            }
        }
        FrameSetTitle(m_frameId, TextEncode(m_outpost == PT_BATTLE_OUTPOST_A ? 61770 : 61771));
        // Runs after the stored name and selection are restored, because the button's label and
        // state depend on both.
        Update();
        FrameSubscribe(m_frameId, UI_MSG_TOURNAMENT_LIST_CHANGED);
    }
    void OnTimer (const FrameMsgTimer & t) override {
        if (t.code == TIMER_CLOSE)
            FrameDestroy(m_frameId);
    }
    void OnCloseQuery (uint32_t * veto) override {
        // Closing gives up the choice, so the unlock is requested here as in the Close button's
        // case. The veto is then cleared to let the close go on.
        PartyCliRequestUnlock();
        if (veto)
            *veto = 0;
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case PT_BATTLE_CHILD_ACTION:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                    const PartyBattleRecord * b = Selected();
                    if (!b)
                        return;
                    // A tournament entry goes to the confirmation first; Enter is then called from
                    // the Yes answer. Every other type is entered at once.
                    if (b->type == PT_BATTLE_TYPE_TOURNAMENT_ENTRY) {
                        Confirm(*b);
                        return;
                    }
                    // Zeroed, so a battle that takes no name is entered with an empty string and
                    // not with whatever the hidden edit box holds.
                    wchar_t text[64] = {};
                    if (b->type == PT_BATTLE_TYPE_NAMED)
                        CtlEditGetText(Child(PT_BATTLE_CHILD_NAME), 64, text);
                    Enter(*b, text);
                }
                return;
            case PT_BATTLE_CHILD_CLOSE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK) {
                    PartyCliRequestUnlock();
                    FrameDestroy(m_frameId);
                }
                return;
            case PT_BATTLE_CHILD_TOURNAMENT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    if (const PartyBattleRecord * b = Selected()) {
                        // The receiver gets the address of this local copy, which is valid only
                        // until the broadcast returns.
                        uint32_t key = b->missionId;
                        FrameBroadcast(UI_MSG_AUTOTOURN_SHOW, &key, nullptr);
                    }
                return;
            case PT_BATTLE_CHILD_CONFIRM:
                if (n.notifyId == DLG_MSG_NOTIFY_YES) {
                    // The battle is looked up again among the listed ones, as it may have gone
                    // while the box was open. In that case the box alone is closed and the guide
                    // stays.
                    const PartyBattleRecord * b = ListedWithKey(FrameGetUserData(n.frameId));
                    if (!b) {
                        LogMsg(1, "PartyBattle: the confirmed tournament is no longer listed");
                        FrameDestroy(n.frameId);
                        return;
                    }
                    Enter(*b, L"");
                } else if (n.notifyId == DLG_MSG_NOTIFY_NO || n.notifyId == DLG_MSG_NOTIFY_CANCEL) {
                    FrameDestroy(n.frameId);
                }
                return;
            case PT_BATTLE_CHILD_NAME:
                // The name is saved when its edit control goes away, whichever way the guide
                // closes. The text is read through the notification's own frame id.
                if (n.notifyId == FRAME_NOTIFY_DESTROYED && GmContextExists()) {
                    wchar_t text[64] = {};
                    CtlEditGetText(n.frameId, 64, text);
                    TArray<wchar_t> & stored = GmContextGet().partyBattleName[NameSlot(m_outpost)];
                    stored.ArraySetCount(0);
                    // The terminator is stored too: a three-letter name takes 4 elements and an
                    // empty one 1. OnCreate can then pass the array on as a string, and a count of
                    // 0 means that nothing was ever stored.
                    stored.ArrayAppend(text, (unsigned)std::wcslen(text) + 1);
                } else if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
                    // Typing can change whether the action button is enabled, since
                    // PtBattleGetAction asks for a name with one of the types.
                    Update();
                } else if (n.notifyId == CTL_EDIT_NOTIFY_ENTER) {
                    Send(Child(PT_BATTLE_CHILD_ACTION), CTL_BTN_MSG_CLICK);
                }
                return;
            case PT_BATTLE_CHILD_LIST:
                if (n.notifyId == FRAME_NOTIFY_DESTROYED) {
                    if (GmContextExists()) {
                        const PartyBattleRecord * b = Selected();
                        // The type of the selected battle is kept for the next opening, with a
                        // value of its own for no selection.
                        GmContextGet().partyBattleKind = b ? (int32_t)b->type : GM_PARTY_BATTLE_KIND_NONE;
                    }
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value) {
                    // The value is a pointer to the notification that came from the entry. 8 is
                    // the double click sent by CPtBattleEntry::OnMouseDown, and it works like a
                    // click on the action button.
                    if (reinterpret_cast<const FrameNotify *>((uintptr_t)n.value)->notifyId == 8)
                        Send(Child(PT_BATTLE_CHILD_ACTION), CTL_BTN_MSG_CLICK);
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED || n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
                    Update();
                }
                return;
            default:
                return;
        }
    }
    void OnLayout (const FrameMsgLayout & m) override {
        if (!Child(PT_BATTLE_CHILD_LIST))
            return; // closing: nothing was built
        // The buttons fill the bottom row from the right in this order, so Close is in the corner.
        // A hidden tournament button leaves no gap.
        const FrameId buttons[3] = { Child(PT_BATTLE_CHILD_CLOSE), Child(PT_BATTLE_CHILD_ACTION), Child(PT_BATTLE_CHILD_TOURNAMENT) };
        float right = m.width, row = 0;
        for (FrameId b : buttons) {
            if (!FrameIsShown(b))
                continue;
            MathVec2 s;
            FrameMeasure(&s, b, { m.width, m.height });
            s.x = std::max(s.x, BUTTON_MIN);
            FrameSetRect(b, { right - s.x, 0 }, s);
            right -= s.x;
            row = std::max(row, s.y);
        }
        float bottom = row + 3;
        const FrameId name = Child(PT_BATTLE_CHILD_NAME), note = Child(PT_BATTLE_CHILD_NOTE);
        // The name row sits above the buttons and pushes the list up. With buttons 24 high, bottom
        // is 27; a row 20 high raises it to 50, where the list then starts.
        if (FrameIsShown(name)) {
            MathVec2 ns, es;
            FrameMeasure(&ns, note, { m.width, m.height });
            FrameMeasure(&es, name, { m.width, m.height });
            const float h = std::max(ns.y, es.y);
            FrameSetRect(note, { 0, bottom + (h - ns.y) / 2 }, ns);
            // The edit box takes the width left after the note and a gap of 5, but not less than
            // 0.
            FrameSetRect(name, { ns.x + 5, bottom + (h - es.y) / 2 }, { std::max(0.0f, m.width - ns.x - 5), es.y });
            bottom += h + 3;
        }
        FrameSetRect(Child(PT_BATTLE_CHILD_LIST), { 0, bottom }, { m.width, std::max(0.0f, m.height - bottom) });
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId != UI_MSG_TOURNAMENT_LIST_CHANGED)
            return false;
        auto * g = static_cast<CBattleGuideFrame *>(Ptr(hdr));
        // The list is rebuilt first, because the confirmation is then checked against the listed
        // battles. A box whose tournament has gone is closed, so it cannot be answered for a
        // battle that no longer exists. Update comes last, when the selection is settled.
        g->Fill();
        if (const FrameId confirm = g->Child(PT_BATTLE_CHILD_CONFIRM))
            if (!g->ListedWithKey(FrameGetUserData(confirm)))
                FrameDestroy(confirm);
        g->Update();
        return true;
    }
};

} // namespace

// A type outside the table gets 0, the same code as type 6, and is logged when first met.
uint32_t PtBattleSortCode (uint32_t type) {
    if (type < std::size(s_sortCode))
        return s_sortCode[type];
    if (FirstTimeOf(type))
        LogMsg(2, "Battle type %u is not being handled by CBattleGuideFrame::BattleTypeToSortCodeLut()!", type);
    return 0;
}

// Gives the action button's label and whether it can be pressed. The name matters for type 3
// alone, which is disabled while the name is empty, and the ticket for type 7 alone, which is
// disabled with ticket type 1. Type 10 has the label of type 6 but stays disabled.
PtBattleAction PtBattleGetAction (uint32_t type, bool named, uint32_t ticketType) {
    switch (type) {
        case 0:
        case 1:
        case 2:
        case 4:
            return { 59871, true };
        case 3:
            return { 63140, named };
        case 5:
            return { 63140, true };
        case 6:
            return { 59783, true };
        case 7:
            return { 59784, ticketType != 1 };
        case 10:
            return { 59783, false };
        default:
            return { 59780, false };
    }
}

// On false the output is left untouched, so a caller that goes on regardless must have set it
// beforehand. Any outpost other than A uses the second table.
bool PtBattleGetTexts (unsigned outpostType, uint32_t type, PtBattleTexts * texts) {
    const TextRow * rows = outpostType == PT_BATTLE_OUTPOST_A ? s_textsA : s_textsB;
    const unsigned count = outpostType == PT_BATTLE_OUTPOST_A ? (unsigned)std::size(s_textsA) : (unsigned)std::size(s_textsB);
    for (unsigned i = 0; i < count; ++i)
        if (rows[i].type == type) {
            *texts = rows[i].texts;
            return true;
        }
    return false;
}

bool PtBattleIsListed (unsigned outpostType, uint32_t type) {
    // These two types are left out on purpose and return before the lookup, so they do not produce
    // the log line for a type without a row.
    if (type == 8 || type == 9)
        return false;
    PtBattleTexts t;
    if (!PtBattleGetTexts(outpostType, type, &t)) {
        if (FirstTimeOf(type))
            LogMsg(2, "PartyBattle: battle type %u has no row in this outpost; not listed", type);
        return false;
    }
    return true;
}

int32_t PtBattleGuideProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CBattleGuideFrame>(hdr, msg, result);
}
int32_t PtBattleEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CPtBattleEntry>(hdr, msg, result);
}
