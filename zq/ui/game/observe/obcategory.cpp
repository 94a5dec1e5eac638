// A category of the observer's game list (a collapsible header over a
// selectable list of its games, oldest last) and a game's entry (icon,
// title and, for special events, the event's name).
#include "zq/ui/game/observe/observe.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/game/controls/skillctl.h"

#include <algorithm>
#include <iterator>

namespace {

// Shows observed games as entries in a list under a header that opens and closes. The parent
// drives a category through the messages in its Private method and hears of toggles, selections
// and double clicks by notification. An entry builds its icon and texts once, from the game given
// at creation, and later changes only its highlight and selection. The game's key doubles as the
// entry's child id, so the sort handler can find the game again. Entries share this image list,
// which lives from class init to class term.
HFrameImageList s_imageList;

constexpr unsigned EVENT_SPECIAL_LAST = 24;
constexpr uint32_t MISSION_TYPE_PLAIN_ICON = 3;
constexpr uint32_t MISSION_TYPE_ICON_30 = 16;
// Compared with the mission id, unlike the two constants above, which are compared with the
// mission type.
constexpr unsigned MISSION_ICON_3 = 75;

void * AsMsg (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}

// Event 24 is the last that counts and 0 does not. The server category plays no part, so a game
// with event 5 gets the two-line entry in whichever category it lands.
bool IsSpecialEvent (const ObservedGame & game) {
    return game.gameValue4 >= 1 && game.gameValue4 <= EVENT_SPECIAL_LAST;
}

class CObGameCategory : public UiCtlInstance {
public:
    // Kept from creation because each toggle needs it to find the preference to write.
    unsigned m_category = 0;

    FrameId Header () const { return FrameGetChild(m_frameId, OB_CATEGORY_CHILD_HEADER); }
    FrameId List () const { return FrameGetChild(m_frameId, OB_CATEGORY_CHILD_LIST); }

    void OnCreate (void * param) override { ObGameCategoryOnCreate(param); }
    void ObGameCategoryOnCreate (void * param) {
        ASSERT(param);
        const auto & create = *static_cast<const ObCategoryCreate *>(param);
        m_category = create.category;
        FrameCreate(m_frameId, 0x300, OB_CATEGORY_CHILD_HEADER, UiCtlGroupHeaderProc, const_cast<wchar_t *>(create.header), nullptr);
        const FrameId list = FrameCreate(m_frameId, 0x300, OB_CATEGORY_CHILD_LIST, CtlFrameListSelectProc, nullptr, nullptr);
        // Set before the first game is added, so entries are ordered from the start.
        CtlFrameListSetSortHandler(list, ObGameCategoryCompare);
        FrameSetMouseFlags(list, 0, 0xffffffffu);
        FrameSetMouseFlags(m_frameId, 0, 0xffffffffu);
        const unsigned pref = ObGameCategoryGetPref(m_category);
        // The saved flag means closed: a set flag starts the category closed, and a clear one, or
        // no preference at all, starts it open.
        SetOpen(pref == OB_CATEGORY_NO_PREF || !PrefGetFlag(pref));
    }
    // Whether the list is shown is the only record of the open state; Collect and Stack both read
    // it from there. Hiding the list shrinks the category to its header, so the layout is brought
    // up to date at once.
    void SetOpen (bool open) {
        FrameSendMessage(Header(), UI_CTL_GROUP_HEADER_MSG_SET_OPEN, AsMsg(open), nullptr);
        FrameShow(List(), open);
        FrameInvalidateLayout(m_frameId);
        FrameUpdateLayout(m_frameId);
    }
    void OnChildNotify (const FrameNotify & n) override {
        // Besides toggles, the header reports its text as ready; with value 0 that becomes a
        // request to the parent to place this category again.
        if (n.childId == OB_CATEGORY_CHILD_HEADER) {
            if (n.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED) {
                const bool open = n.value != 0;
                const unsigned pref = ObGameCategoryGetPref(m_category);
                // Categories without a preference still open and close, but the choice is not
                // remembered. For the others the inverse of open is stored.
                if (pref != OB_CATEGORY_NO_PREF)
                    PrefSetFlag(pref, open ? 0 : 1);
                SetOpen(open);
                // Sent after SetOpen, so a parent that replies by collecting keys by open state
                // already sees the new one.
                FrameNotifyParent(m_frameId, OB_CATEGORY_NOTIFY_TOGGLED, open, nullptr);
            } else if (n.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_TEXT_READY && n.value == 0)
                FrameNotifyParent(m_frameId, OB_CATEGORY_NOTIFY_RESORT, 0, nullptr);
            return;
        }
        if (n.childId != OB_CATEGORY_CHILD_LIST)
            return;
        // The meaning of value depends on the notification. For a selection it is passed on as the
        // game's key; for an item notification it is the address of the entry's own FrameNotify,
        // hence the null test before it is read.
        if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            // A handler of the first notification may destroy this frame and the object with it.
            // The id is copied to the stack so that the validity test and the second notification
            // do not read a dead member.
            const FrameId self = m_frameId;
            FrameNotifyParent(self, OB_CATEGORY_NOTIFY_WANTS_SELECTION, 0, nullptr);
            if (FrameIsValid(self))
                FrameNotifyParent(self, OB_CATEGORY_NOTIFY_SELECTED, n.value, nullptr);
        } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.value && reinterpret_cast<const FrameNotify *>((uintptr_t)n.value)->notifyId == OB_ENTRY_NOTIFY_DOUBLE_CLICK)
            FrameNotifyParent(m_frameId, OB_CATEGORY_NOTIFY_ACTIVATED, 0, nullptr);
    }
    // Stacks the header and then the list from the top edge down, with y growing upwards. In a
    // height of 200, a header of 20 and a list of 84 get y 180 and 96, and the result is 104. When
    // closed, the list is skipped and the result is 20.
    float Stack (float width, float height, bool place) const {
        float top = height;
        for (const FrameId child : { Header(), List() }) {
            if (!FrameIsShown(child))
                continue;
            MathVec2 size{};
            FrameMeasure(&size, child, { width, std::max(0.0f, top) });
            if (place)
                FrameSetRect(child, { 0, top - size.y }, { width, size.y });
            top -= size.y;
        }
        return height - top;
    }
    void OnLayout (const FrameMsgLayout & layout) override { Stack(layout.width, layout.height, true); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, Stack(measure.width, measure.height, false) };
    }
    // Appends to the caller's vector without clearing it, so one ObKeyCollect can be sent to
    // several categories in turn. The closed and open modes skip a category in the other state; a
    // different mode takes its keys either way.
    void Collect (const ObKeyCollect & collect) const {
        ASSERT(collect.keys);
        const bool open = FrameIsShown(List());
        if ((collect.mode == OB_COLLECT_CLOSED && open) || (collect.mode == OB_COLLECT_OPEN && !open))
            return;
        const FrameId list = List();
        // Entries already being destroyed can still be among the children, and their keys must not
        // be reported.
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
            if (!FrameIsDestroying(c))
                collect.keys->push_back((uint32_t)FrameGetChildId(c));
    }
    // Returns whether the message was one of the category's own; answer is written only in that
    // case. Messages that report something assert that result is given.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        auto * c = static_cast<CObGameCategory *>(Ptr(hdr));
        switch (hdr.msgId) {
            case OB_CATEGORY_MSG_CLEAR_SELECTION:
                CtlFrameListClearSelection(c->List());
                break;
            case OB_CATEGORY_MSG_ADD:
                if (const auto * game = static_cast<const ObservedGame *>(msg)) {
                    // The key is the item's code in the list, so a second entry with the same key
                    // could not be told apart when removing or selecting.
                    if (CtlFrameListGetItemFrameId(c->List(), (int32_t)game->gameKey))
                        LogMsg(2, "Observe: game %u listed twice, the first kept", game->gameKey);
                    else
                        CtlFrameListAddItem(c->List(), 0, (int32_t)game->gameKey, ObGameEntryProc, const_cast<ObservedGame *>(game));
                }
                break;
            case OB_CATEGORY_MSG_COLLECT:
                ASSERT(msg);
                c->Collect(*static_cast<const ObKeyCollect *>(msg));
                break;
            case OB_CATEGORY_MSG_IS_EMPTY:
                ASSERT(result);
                *static_cast<uint32_t *>(result) = CtlFrameListIsEmpty(c->List());
                break;
            case OB_CATEGORY_MSG_GET_NAME:
                ASSERT(result);
                // The caller's result pointer goes straight to the header, which fills in the
                // name.
                FrameSendMessage(c->Header(), UI_CTL_GROUP_HEADER_MSG_GET_NAME, nullptr, result);
                break;
            case OB_CATEGORY_MSG_GET_SELECTION: {
                ASSERT(result);
                // A result of 0 means that nothing is selected, so 0 cannot serve as a game's key.
                int32_t code = 0;
                *static_cast<uint32_t *>(result) = CtlFrameListGetSelection(c->List(), &code) ? (uint32_t)code : 0;
                break;
            }
            case OB_CATEGORY_MSG_REMOVE:
                if (msg) {
                    const uint32_t key = *static_cast<const uint32_t *>(msg);
                    // A key this category does not hold is passed over quietly, because the game
                    // list sends each removal to its categories without knowing which one has the
                    // game.
                    if (CtlFrameListGetItemFrameId(c->List(), (int32_t)key))
                        FrameSendMessage(c->List(), CTL_FRAMELIST_MSG_REMOVE_ITEM, AsMsg(key), nullptr);
                }
                break;
            case OB_CATEGORY_MSG_SELECT_FIRST: {
                ASSERT(result);
                FrameId first = 0;
                int32_t code = 0;
                // The frame id tells whether an item was found; the code could not, as it starts
                // at 0 like the answer for an empty list.
                CtlFrameListGetShownItem(c->List(), CTL_FRAMELIST_REL_FIRST, 0, &first, &code);
                *static_cast<uint32_t *>(result) = 0;
                if (first) {
                    CtlFrameListSetSelection(c->List(), code);
                    *static_cast<uint32_t *>(result) = (uint32_t)code;
                }
                break;
            }
            default:
                return false;
        }
        *answer = 0;
        return true;
    }
};

class CObGameEntry : public UiCtlInstance {
public:
    void OnCreate (void * param) override { ObGameEntryOnCreate(param); }
    void ObGameEntryOnCreate (void * param) {
        ASSERT(param);
        const auto & game = *static_cast<const ObservedGame *>(param);
        const bool special = IsSpecialEvent(game);
        // The event line exists only for special events, and the title's style and the form chosen
        // below follow the same test.
        if (special) {
            const FrameId event = FrameCreate(m_frameId, 0xa0000, OB_ENTRY_CHILD_EVENT, CtlTextProc, const_cast<wchar_t *>(TextEncode(ConstObserveGetEventName(game.gameValue4))), L"TxtEvent");
            FrameSetTextStyle(event, 7);
        }
        const FrameId title = FrameCreate(m_frameId, special ? 0xa0000 : 0x20000, OB_ENTRY_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(ObGameEntryGetTitle(game)), L"TxtTitle");
        FrameSendMessage(title, CTLTEXT_MSG_SET_STYLE_FLAGS, AsMsg(64), nullptr);
        const int32_t icon = ObGameEntryGetIcon(game);
        // An entry without an icon gets no icon child at all, because 0 is a valid image index and
        // cannot mean none.
        if (icon != OB_ENTRY_NO_ICON) {
            // The image description is a local, so its address is good only during this block.
            const CtlImageListImage image = { s_imageList, icon };
            FrameCreate(m_frameId, 0, OB_ENTRY_CHILD_ICON, CtlImageListProc, const_cast<CtlImageListImage *>(&image), L"Icon");
        }
        const FrameId select = FrameCreate(m_frameId, 0, OB_ENTRY_CHILD_SELECT, GmCtlSelectionProc, nullptr, L"Select");
        // The selection frame fills the whole entry, so it is moved to layer -2 instead of sharing
        // a layer with the texts and icon.
        FrameSetLayer(select, -2);
        // The game's forms file places the children; without it these
        // placements stand.
        constexpr uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
        constexpr uint32_t LRT = FRAME_FORM_L | FRAME_FORM_R | FRAME_FORM_T;
        constexpr uint32_t ALL = LRT | FRAME_FORM_B;
        // The special form is 36 high, with the event name at 2 and the title at 18; the plain
        // form is 28 high with the title alone at 6. The child ids are the same in both, so the
        // code that colours the title needs no such distinction.
        if (special) {
            const FrameFormControl controls[] = {
                { (uint32_t)OB_ENTRY_CHILD_ICON, 4, 6, 24, 24, LT, 0, 0 },
                { (uint32_t)OB_ENTRY_CHILD_SELECT, 0, 0, 360, 36, ALL, 0, 0 },
                { (uint32_t)OB_ENTRY_CHILD_EVENT, 34, 2, 320, 16, LRT, 0, 0 },
                { (uint32_t)OB_ENTRY_CHILD_TITLE, 34, 18, 320, 16, LRT, 0, 0 },
            };
            FrameRegisterForm(m_frameId, L"ObGameEntry-SpecialEvent", { 360, 36 }, (unsigned)std::size(controls), controls);
        } else {
            const FrameFormControl controls[] = {
                { (uint32_t)OB_ENTRY_CHILD_ICON, 4, 2, 24, 24, LT, 0, 0 },
                { (uint32_t)OB_ENTRY_CHILD_SELECT, 0, 0, 360, 28, ALL, 0, 0 },
                { (uint32_t)OB_ENTRY_CHILD_TITLE, 34, 6, 320, 16, LRT, 0, 0 },
            };
            FrameRegisterForm(m_frameId, L"ObGameEntry", { 360, 28 }, (unsigned)std::size(controls), controls);
        }
    }
    void OnMouseDown (const FrameMsgMouse & mouse) override { ObGameEntryOnMouseDown(mouse); }
    void ObGameEntryOnMouseDown (const FrameMsgMouse & mouse) {
        if (mouse.button != 0 || !FrameIsMouseOver(m_frameId))
            return;
        // Adds 0 or 1 to the pressed id, so the double-click id that the category listens for has
        // to be the next number after it.
        FrameNotifyParent(m_frameId, OB_ENTRY_NOTIFY_PRESSED + (mouse.doubleClick & 1), 0, nullptr);
    }
    void OnMouseOver (bool over) override { ObGameEntryOnMouseOver(over); }
    void ObGameEntryOnMouseOver (bool over) { FrameSendMessage(FrameGetChild(m_frameId, OB_ENTRY_CHILD_SELECT), GM_CTL_SELECTION_MSG_SET_HIGHLIGHT, AsMsg(over), nullptr); }
    // Called when the list selects or deselects this item. The title's colour and the selection
    // frame change together, while the event name keeps its colour.
    void SetSelected (bool selected) {
        CtlTextSetColor(FrameGetChild(m_frameId, OB_ENTRY_CHILD_TITLE), selected ? OB_ENTRY_COLOR_SELECTED : OB_ENTRY_COLOR);
        FrameSendMessage(FrameGetChild(m_frameId, OB_ENTRY_CHILD_SELECT), GM_CTL_SELECTION_MSG_SET_SELECTED, AsMsg(selected), nullptr);
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t * answer) {
        if (hdr.msgId != CTL_FRAMELIST_ITEM_MSG_DESELECTED && hdr.msgId != CTL_FRAMELIST_ITEM_MSG_SELECTED)
            return false;
        // Only two ids get this far, so comparing with one of them gives the new state.
        static_cast<CObGameEntry *>(Ptr(hdr))->SetSelected(hdr.msgId == CTL_FRAMELIST_ITEM_MSG_SELECTED);
        *answer = 0;
        return true;
    }
};

} // namespace

// True puts a after b, so more minutes sort later: 40 against 12 gives true. Equal minutes give
// false both ways, as a strict order needs. The keys come from the child ids because an entry
// keeps no game pointer.
bool ObGameCategoryCompare (FrameId a, FrameId b) {
    const uint32_t keys[2] = { (uint32_t)FrameGetChildId(a), (uint32_t)FrameGetChildId(b) };
    const ObservedGame * lhs = MissionCliFindObservedGame(keys[0]);
    const ObservedGame * rhs = MissionCliFindObservedGame(keys[1]);
    // A game can leave the mission client before its entry leaves the list.
    if (!lhs || !rhs) {
        for (unsigned i = 0; i < 2; ++i)
            if (!(i ? rhs : lhs))
                LogMsg(2, "Observe: game %u is gone, its entry sorts last", keys[i]);
        // True only when a alone is gone. With both gone the answer is false in either direction,
        // so the order stays consistent.
        return !lhs && rhs;
    }
    return lhs->gameMinutes > rhs->gameMinutes;
}

// Preferences are numbered in step with the categories: category 2 uses OB_PREF_CATEGORY_FIRST +
// 2. Renumbering categories would therefore attach saved states to the wrong ones.
unsigned ObGameCategoryGetPref (unsigned category) {
    // Category 9 keeps no preference: like 10 to 13 it always opens.
    return category < OB_CATEGORY_PREFS ? OB_PREF_CATEGORY_FIRST + category : OB_CATEGORY_NO_PREF;
}

// The event is tried first, then the mission's type, its id and its stage. Event 7 gives icon 7
// and event 13 gives 29, whereas 15 to 24, though special events, fall through to the mission like
// event 0.
int32_t ObGameEntryGetIcon (const ObservedGame & game) {
    const uint32_t event = game.gameValue4;
    switch (event) {
        case 1:
            return 22;
        case 2:
            return 23;
        case 3:
            return 24;
        case 13:
            return 29;
        case 14:
            return 28;
        default:
            if (event >= 4 && event <= 12)
                return (int32_t)event;
            break;
    }
    const MissionClientData & row = ConstMissionGetClientData(game.gameMissionId);
    if (row.missionType == MISSION_TYPE_PLAIN_ICON)
        return 0;
    if (row.missionType == MISSION_TYPE_ICON_30)
        return 30;
    if (game.gameMissionId == MISSION_ICON_3)
        return 3;
    // Stage 7 and above gives icon 2 and stages 1 to 6 give icon 1; stage 0 leaves the entry
    // without one.
    const uint32_t stage = ConstMissionGetStage(game.gameMissionId);
    if (stage >= 7)
        return 2;
    if (stage >= 1)
        return 1;
    return OB_ENTRY_NO_ICON;
}

// One team is set against the no-team text. Any count other than 1 or 2 gives the no-teams text,
// so the teams array is not read then. The closing 0 ends each parameter list.
const wchar_t * ObGameEntryGetTitle (const ObservedGame & game) {
    if (game.teamCount == 2)
        return TextEncodeFormat(OB_TEXT_TITLE_TEAMS, TEXT_PARAM_CODED_FIRST, ObCodedName(game.teams[0].teamName), TEXT_PARAM_CODED_FIRST + 1, ObCodedName(game.teams[1].teamName), 0);
    if (game.teamCount == 1)
        return TextEncodeFormat(OB_TEXT_TITLE_TEAMS, TEXT_PARAM_CODED_FIRST, ObCodedName(game.teams[0].teamName), TEXT_PARAM_CODED_FIRST + 1, TextEncode(OB_TEXT_NO_TEAM), 0);
    return TextEncode(OB_TEXT_NO_TEAMS);
}

int32_t ObGameCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CObGameCategory>(hdr, msg, result);
}

int32_t ObGameEntryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Class messages are handled here and still passed on. The image list must exist before the
    // first entry is created, and clearing it at term lets a later init pass the assertion.
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_INIT:
            ASSERT(!s_imageList);
            s_imageList = FrameImageListCreate(19, 7, 0, { 24, 24 }, { 256, 128 }, UiArtPath(OB_ART_ENTRY_ICONS).chars, 31);
            break;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_imageList);
            s_imageList = nullptr;
            break;
        default:
            break;
    }
    return UiCtlInstanceProc<CObGameEntry>(hdr, msg, result);
}
