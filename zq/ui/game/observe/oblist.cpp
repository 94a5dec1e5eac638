// The observer's game list: one collapsible category per category id in a
// scrolled selectable list, one selection across them, and the card of the
// selected game under the list.
#include "zq/ui/game/observe/observe.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <iterator>

namespace {

// Files observed games under categories, keeps one selected game across them and shows its card at
// the bottom. An added game finds or opens its category and is passed on to it; what categories
// report comes back wrapped by the view, and a selection ends in ObGameListSelect. That method
// hands the card a key, not a pointer, and the card looks the game up itself, since the game may
// be gone by then. From there the card counts the minutes on with its own timer.
constexpr uint32_t CARD_TIMER = 0;
constexpr uint32_t TEXT_PLAIN = 8;
constexpr uint32_t MS_PER_MINUTE = 60000;
constexpr uint32_t TABARD_PLAIN = 7;

// Server category -> category id, for server categories 1 to 9.
const unsigned s_categoryOf[10] = { 0, 7, 3, 4, 5, 8, 9, 6, 2, 1 };
// Category ids also set the order on screen and pick the saved open state, so changing a number
// changes both.
constexpr unsigned CATEGORY_SPECIAL = 0;
constexpr unsigned CATEGORY_NO_EVENT = 10;
constexpr unsigned CATEGORY_LATER_EVENT = 12;
constexpr unsigned CATEGORY_UNKNOWN = 13;
// Has to agree with the limit of the same name used for entries, or games under the special
// heading would lack the line with their event's name.
constexpr unsigned EVENT_SPECIAL_LAST = 24;

// The child id is the category id and true puts a after b, so special events (0) come first and
// unknown categories (13) last.
bool ObGameListCompare (FrameId a, FrameId b) {
    return FrameGetChildId(a) > FrameGetChildId(b);
}

class CObGameList : public UiCtlInstance {
public:
    // The key of the selected game, with 0 for none; ObGameListSelect is the one place that writes
    // it.
    uint32_t m_selected = 0;

    FrameId View () const { return FrameGetChild(m_frameId, OB_LIST_CHILD_VIEW); }
    // The list of categories is the view's page, not a direct child, so it can be reached only
    // once the view has been created.
    FrameId Categories () const { return CtlViewGetPage(View()); }
    FrameId Card () const { return FrameGetChild(m_frameId, OB_LIST_CHILD_CARD); }

    void OnCreate (void *) override {
        CtlViewFrameDef page = { 0, CtlFrameListSelectProc, nullptr };
        const FrameId view = FrameCreate(m_frameId, 0x20000, OB_LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        if (FrameIsValid(view))
            FrameAddClass(view, UiCtlBackgroundProc, 0);
        CtlFrameListSetSortHandler(Categories(), ObGameListCompare);
        FrameCreate(m_frameId, 0x300, OB_LIST_CHILD_CARD, ObGameCardProc, nullptr, nullptr);
    }
    // Returns a copy of the ids, so that Remove can take categories out while it loops instead of
    // following links from a frame that has gone.
    std::vector<FrameId> Items () const {
        std::vector<FrameId> items;
        const FrameId list = Categories();
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
            if (!FrameIsDestroying(c))
                items.push_back(c);
        return items;
    }
    void Add (const ObservedGame & game) {
        const unsigned category = ObGameGetCategory(game);
        FrameId item = CtlFrameListGetItemFrameId(Categories(), (int32_t)category);
        // A category is created by its first game, and its header text is made from that game;
        // later games join without changing it.
        if (!item) {
            ObCategoryCreate create = { category, ObGameListHeaderText(category, game) };
            item = CtlFrameListAddItem(Categories(), 0, (int32_t)category, ObGameCategoryProc, &create);
        }
        FrameSendMessage(item, OB_CATEGORY_MSG_ADD, const_cast<ObservedGame *>(&game), nullptr);
    }
    // The category matters only with a non-zero key; key 0 clears the selection. The card is
    // updated before the parent is told, and notify is false where the caller reports the change
    // in its own way.
    void ObGameListSelect (unsigned category, uint32_t key, bool notify) {
        m_selected = key;
        if (key)
            CtlFrameListSetSelection(Categories(), (int32_t)category);
        else
            CtlFrameListClearSelection(Categories());
        FrameSendMessage(Card(), OB_CARD_MSG_SET_GAME, &m_selected, nullptr);
        if (notify)
            FrameNotifyParent(m_frameId, OB_LIST_NOTIFY_SELECTED, m_selected, nullptr);
    }
    void Remove (uint32_t key) {
        // A key does not say which category holds the game, so each one is asked to remove it, and
        // one that is empty afterwards is removed too.
        for (FrameId item : Items()) {
            FrameSendMessage(item, OB_CATEGORY_MSG_REMOVE, &key, nullptr);
            uint32_t empty = 0;
            FrameSendMessage(item, OB_CATEGORY_MSG_IS_EMPTY, nullptr, &empty);
            if (empty)
                FrameSendMessage(Categories(), CTL_FRAMELIST_MSG_REMOVE_ITEM, reinterpret_cast<void *>((uintptr_t)(uint32_t)FrameGetChildId(item)), nullptr);
        }
        // Key 0 stands for no selection, so without the first test removing key 0 would count as
        // losing the selected game.
        if (key && key == m_selected) {
            ObGameListSelect(0, 0, false);
            FrameNotifyParent(m_frameId, OB_LIST_NOTIFY_SELECTED, 0, nullptr);
        }
    }
    // Asks only the first category that is shown: its first game is selected, or nothing if it
    // answers 0. The parent is not notified, because the key goes back as the message's result.
    uint32_t SelectDefault () {
        for (FrameId item : Items()) {
            if (!FrameIsShown(item))
                continue;
            uint32_t key = 0;
            FrameSendMessage(item, OB_CATEGORY_MSG_SELECT_FIRST, nullptr, &key);
            ObGameListSelect((unsigned)FrameGetChildId(item), key, false);
            return m_selected;
        }
        ObGameListSelect(0, 0, false);
        return 0;
    }
    void OnChildNotify (const FrameNotify & n) override {
        // A category's notification arrives inside one from the view, whose value is the address
        // of the inner FrameNotify; a zero value is refused before it is read.
        if (n.childId != OB_LIST_CHILD_VIEW || n.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n.value)
            return;
        const FrameNotify & c = *reinterpret_cast<const FrameNotify *>((uintptr_t)n.value);
        switch (c.notifyId) {
            case OB_CATEGORY_NOTIFY_ACTIVATED:
                FrameNotifyParent(m_frameId, OB_LIST_NOTIFY_ACTIVATED, 0, nullptr);
                break;
            case OB_CATEGORY_NOTIFY_TOGGLED:
                FrameNotifyParent(m_frameId, OB_LIST_NOTIFY_TOGGLED, c.value, nullptr);
                break;
            case OB_CATEGORY_NOTIFY_RESORT:
                // The inner child id is the category id, so only the category whose header text
                // became ready is placed again.
                FrameSendMessage(Categories(), CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void *>((uintptr_t)(uint32_t)c.childId), nullptr);
                break;
            case OB_CATEGORY_NOTIFY_SELECTED:
                // For category 3 reporting key 1007, childId is 3 and value is 1007. This choice
                // came from the list itself, so the parent is told.
                ObGameListSelect((unsigned)c.childId, c.value, true);
                break;
            default:
                break;
        }
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        MathVec2 card{};
        FrameMeasure(&card, Card(), { layout.width, layout.height });
        float bottom = 0;
        // The card gives way when it would take more than half the height. With a card 154 tall, a
        // height of 300 hides it and the view gets everything; a height of 400 keeps it at the
        // bottom and leaves the view 246 above it.
        if (card.y > layout.height / 2)
            FrameShow(Card(), false);
        else {
            FrameShow(Card(), true);
            FrameSetRect(Card(), { 0, 0 }, { layout.width, card.y });
            bottom = card.y;
        }
        FrameSetRect(View(), { 0, bottom }, { layout.width, std::max(0.0f, layout.height - bottom) });
    }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (measure.size)
            *measure.size = { measure.width, measure.height };
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void * result, int32_t * answer) {
        auto * l = static_cast<CObGameList *>(Ptr(hdr));
        switch (hdr.msgId) {
            case OB_LIST_MSG_ADD:
                if (msg)
                    l->Add(*static_cast<const ObservedGame *>(msg));
                break;
            case OB_LIST_MSG_CLEAR:
                // Only the categories are cleared by this message; m_selected and the card are
                // left for the next selection to update.
                FrameSendMessage(l->Categories(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
                break;
            case OB_LIST_MSG_COLLECT: {
                auto * collect = static_cast<ObKeyCollect *>(msg);
                ASSERT(collect && collect->keys);
                // The same collect structure goes to each category, so their keys gather in one
                // vector, grouped by category.
                for (FrameId item : l->Items())
                    FrameSendMessage(item, OB_CATEGORY_MSG_COLLECT, collect, nullptr);
                break;
            }
            case OB_LIST_MSG_REMOVE:
                if (msg)
                    l->Remove(*static_cast<const uint32_t *>(msg));
                break;
            case OB_LIST_MSG_SELECT_DEFAULT: {
                const uint32_t key = l->SelectDefault();
                if (result)
                    *static_cast<uint32_t *>(result) = key;
                break;
            }
            default:
                return false;
        }
        *answer = 0;
        return true;
    }
};

class CObGameCard : public UiCtlInstance {
public:
    // The minutes now shown on the card, taken from the game and then counted on by the timer.
    uint32_t m_minutes = 0;
    // The millisecond clock reading that belongs to m_minutes; the two have to be set together.
    uint32_t m_updated = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void *) override {
        struct Row {
            int32_t id;
            const wchar_t * name;
            FrameProc proc;
            uint32_t style;
        };
        const Row rows[] = {
            { OB_CARD_CHILD_TEAM1, L"TxtTeam1", CtlTextProc, 0xa0000 },
            { OB_CARD_CHILD_TEAM2, L"TxtTeam2", CtlTextProc, 0xa0000 },
            { OB_CARD_CHILD_VERSUS, L"TxtVersus", CtlTextProc, 0xa4000 },
            { OB_CARD_CHILD_TABARD1, L"TabardTeam1", UiTabardProc, 0 },
            { OB_CARD_CHILD_TABARD2, L"TabardTeam2", UiTabardProc, 0 },
            { OB_CARD_CHILD_MISSION, L"TxtMission", CtlTextProc, 0xa0000 },
            { OB_CARD_CHILD_TIME, L"TxtTime", CtlTextProc, 0xa0000 },
            { OB_CARD_CHILD_PICTURE, L"ImgMission", UiMissionArtProc, 0 },
        };
        for (const Row & r : rows) {
            // Only the versus text is fixed. The other texts start empty and are filled in when a
            // game is set.
            const wchar_t * text = r.id == OB_CARD_CHILD_VERSUS ? TextEncode(OB_TEXT_VERSUS) : nullptr;
            FrameCreate(m_frameId, r.style, r.id, r.proc, r.proc == CtlTextProc ? const_cast<wchar_t *>(text) : nullptr, r.name);
        }
        FrameSetTextStyle(Child(OB_CARD_CHILD_TEAM1), 8);
        FrameSetTextStyle(Child(OB_CARD_CHILD_TEAM2), 8);
        FrameSendMessage(Child(OB_CARD_CHILD_VERSUS), CTLTEXT_MSG_SET_STYLE_FLAGS, reinterpret_cast<void *>((uintptr_t)64), nullptr);
        FrameSetLayer(Child(OB_CARD_CHILD_TABARD1), -2);
        FrameSetLayer(Child(OB_CARD_CHILD_TABARD2), -1);
        FrameSetTextStyle(Child(OB_CARD_CHILD_MISSION), 7);
        // A new card has no game, so its children stay hidden until ObGameCardSetGame gets a key
        // it can find.
        ShowChildren(false);
        // The game's forms file places the children; without it these
        // placements stand.
        constexpr uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
        constexpr uint32_t RT = FRAME_FORM_R | FRAME_FORM_T;
        constexpr uint32_t T = FRAME_FORM_T;
        constexpr uint32_t LRB = FRAME_FORM_L | FRAME_FORM_R | FRAME_FORM_B;
        const FrameFormControl controls[] = {
            { (uint32_t)OB_CARD_CHILD_TEAM1, 8, 8, 150, 20, LT, 0, 0 },
            { (uint32_t)OB_CARD_CHILD_VERSUS, 170, 8, 60, 20, T, 0, 0 },
            { (uint32_t)OB_CARD_CHILD_TEAM2, 242, 8, 150, 20, RT, 0, 0 },
            { (uint32_t)OB_CARD_CHILD_TABARD1, 8, 34, 56, 56, LT, 0, 0 },
            { (uint32_t)OB_CARD_CHILD_PICTURE, 160, 32, 80, 80, T, 0, 0 },
            { (uint32_t)OB_CARD_CHILD_TABARD2, 336, 34, 56, 56, RT, 0, 0 },
            { (uint32_t)OB_CARD_CHILD_MISSION, 8, 116, 384, 16, LRB, 0, 0 },
            { (uint32_t)OB_CARD_CHILD_TIME, 8, 134, 384, 16, LRB, 0, 0 },
        };
        FrameRegisterForm(m_frameId, L"ObGameCard", { 400, 154 }, (unsigned)std::size(controls), controls);
    }
    // Walks the ids from the first team text to the picture, so the card's child ids have to stay
    // consecutive, with those two at the ends. A child numbered outside would never be hidden or
    // shown here.
    void ShowChildren (bool show) {
        for (int32_t id = OB_CARD_CHILD_TEAM1; id <= OB_CARD_CHILD_PICTURE; ++id)
            FrameShow(Child(id), show);
    }
    // The formatter is given seconds: 75 minutes go in as 4500.
    void SetTime () { CtlTextSetCodedText(Child(OB_CARD_CHILD_TIME), TextEncodeFormat(OB_TEXT_TIME, TEXT_PARAM_CODED_FIRST, ConstTimeFormatElapsed(m_minutes * 60), 0)); }
    void ObGameCardSetTeamName (FrameId text, const ObservedTeam * team) {
        if (!team) {
            CtlTextSetColor(text, OB_TEAM_COLOR_NONE);
            CtlTextSetCodedText(text, TextEncode(OB_TEXT_NO_TEAM));
            return;
        }
        // Stays in force when the team's colour is 0, so such a team looks like an absent one in
        // colour but keeps its own name.
        uint32_t color = OB_TEAM_COLOR_NONE;
        if (team->teamColor)
            ConstColorGetTeamColorAlt(&color, team->teamColor);
        CtlTextSetColor(text, color);
        CtlTextSetCodedText(text, ObCodedName(team->teamName));
    }
    void ObGameCardSetTabard (FrameId tabard, const ObservedTeam * team) {
        // The plain tabard (colour 7, no data) shows no cape.
        if (!team || !team->teamHasEmblem) {
            FrameSendMessage(tabard, UI_TABARD_MSG_SET_CAPE, nullptr, nullptr);
            return;
        }
        UiTabardCape cape = { team->teamColor, {} };
        // The length comes from the emblem, so cape.values must have room for at least as many
        // values.
        std::copy(std::begin(team->emblem), std::end(team->emblem), cape.values);
        FrameSendMessage(tabard, UI_TABARD_MSG_SET_CAPE, &cape, nullptr);
    }
    // A zero key and a key whose game is gone both end with the children hidden and the timer
    // stopped, so a hidden card does not go on counting.
    void ObGameCardSetGame (uint32_t key) {
        if (!key) {
            ShowChildren(false);
            FrameKillTimer(m_frameId, CARD_TIMER);
            return;
        }
        const ObservedGame * game = MissionCliFindObservedGame(key);
        // The game can leave the mission client before the list follows.
        if (!game) {
            LogMsg(2, "Observe: the card's game %u is gone", key);
            ShowChildren(false);
            FrameKillTimer(m_frameId, CARD_TIMER);
            return;
        }
        ShowChildren(true);
        m_minutes = game->gameMinutes;
        // Read along with the minutes, so the count restarts from this moment and not from the
        // previous game's.
        m_updated = TimeGetMs();
        SetTime();
        FrameSetTimer(m_frameId, CARD_TIMER, OB_CARD_TICK_SECONDS);
        // A game with no team or more than two keeps the teams shown
        // before.
        if (game->teamCount == 2 || game->teamCount == 1) {
            ObGameCardSetTeamName(Child(OB_CARD_CHILD_TEAM1), &game->teams[0]);
            ObGameCardSetTabard(Child(OB_CARD_CHILD_TABARD1), &game->teams[0]);
            // With one team the second is null, which gives the no-team text and an empty tabard
            // in place of the last game's opponent.
            const ObservedTeam * second = game->teamCount == 2 ? &game->teams[1] : nullptr;
            ObGameCardSetTeamName(Child(OB_CARD_CHILD_TEAM2), second);
            ObGameCardSetTabard(Child(OB_CARD_CHILD_TABARD2), second);
        }
        CtlTextSetCodedText(Child(OB_CARD_CHILD_MISSION), TextEncode(ConstMissionGetClientData(game->gameMissionId).nameTextId));
        // The message takes a writable address and the game is const, so the id is sent from a
        // local copy.
        uint32_t mission = game->gameMissionId;
        FrameSendMessage(Child(OB_CARD_CHILD_PICTURE), UI_MISSION_ART_MSG_SET_MISSION, &mission, nullptr);
    }
    void OnTimer (const FrameMsgTimer & timer) override { ObGameCardOnTimer(timer); }
    void ObGameCardOnTimer (const FrameMsgTimer & timer) {
        if (timer.code != CARD_TIMER)
            return;
        const uint32_t now = TimeGetMs();
        // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFF00 to
        // 0x100 gives 512.
        const uint32_t passed = now - m_updated;
        // Below a minute m_updated is left alone, so short ticks add up until they reach one. A
        // late tick catches up at once: 125000 ms adds 2 minutes.
        if (passed >= MS_PER_MINUTE) {
            m_updated = now;
            m_minutes += passed / MS_PER_MINUTE;
            SetTime();
        }
        // Each tick sets the next one, whether or not the text changed.
        FrameSetTimer(m_frameId, CARD_TIMER, OB_CARD_TICK_SECONDS);
    }
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        if (hdr.msgId != OB_CARD_MSG_SET_GAME)
            return false;
        // A null message counts as key 0 and empties the card.
        static_cast<CObGameCard *>(Ptr(hdr))->ObGameCardSetGame(msg ? *static_cast<const uint32_t *>(msg) : 0);
        *answer = 0;
        return true;
    }
};

} // namespace

// Only server category 0 looks at the event: event 0 gives 10, event 5 gives 0 and event 25 gives
// 12. Otherwise the table decides, so server category 8 gives 2, and 10, being past its end, gives
// 13.
unsigned ObGameGetCategory (const ObservedGame & game) {
    const uint32_t server = game.gameValue3;
    const uint32_t event = game.gameValue4;
    if (server == 0) {
        if (event == 0)
            return CATEGORY_NO_EVENT;
        return event <= EVENT_SPECIAL_LAST ? CATEGORY_SPECIAL : CATEGORY_LATER_EVENT;
    }
    return server < std::size(s_categoryOf) ? s_categoryOf[server] : CATEGORY_UNKNOWN;
}

const wchar_t * ObGameListHeaderText (unsigned category, const ObservedGame & game) {
    if (category == CATEGORY_SPECIAL)
        return TextEncode(OB_TEXT_SPECIAL_EVENTS);
    // Event categories are headed by the event's name, or by its number if it has none. Category
    // 11 lies in this range, though ObGameGetCategory does not return it.
    if (category >= CATEGORY_NO_EVENT && category <= CATEGORY_LATER_EVENT) {
        const uint32_t name = ConstObserveGetEventName(game.gameValue4);
        if (name != CONST_OBSERVE_TEXT_NONE)
            return TextEncode(name);
        return TextEncodeFormat(OB_TEXT_EVENT_NUMBER, TEXT_PARAM_NUMBER_FIRST, game.gameValue4, 0);
    }
    // Server categories past the names table are headed by their number.
    const uint32_t name = ConstObserveGetCategoryName(game.gameValue3);
    if (name == CONST_OBSERVE_TEXT_NONE) {
        LogMsg(1, "Observe: server category %u has no name, headed by its number", game.gameValue3);
        return TextEncodeFormat(OB_TEXT_EVENT_NUMBER, TEXT_PARAM_NUMBER_FIRST, game.gameValue3, 0);
    }
    return TextEncode(name);
}

// Text that is already coded is returned as the same pointer, so it lives only as long as the
// caller's string. Anything else is wrapped as a literal, with null and empty names both shown as
// empty text. ObGameEntryGetTitle nests two of these calls in one format call, so the first result
// has to outlast the second.
const wchar_t * ObCodedName (const wchar_t name[]) {
    if (name && name[0] && TextValidateCoded(name))
        return name;
    return TextEncodeFormat(TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, name ? name : L"", 0);
}

int32_t ObGameListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CObGameList>(hdr, msg, result);
}
int32_t ObGameCardProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CObGameCard>(hdr, msg, result);
}
