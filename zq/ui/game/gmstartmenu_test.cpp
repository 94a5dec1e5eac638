// The start menu's entries: availability by map and observing, the two
// entries of key 194, the party search without a party, the popup by the
// button's quarter, icon anchoring and a removed icon.
#include "zq/ui/game/gmstartmenu.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/gmwalk.h"
#include "zq/ui/uitest.h"

#include "base/rtl/math.h"
#include "base/rtl/testcatch.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charscore.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <cmath>
#include <vector>

namespace {

using Interface = uitest::RootInterface;

class StartMenu : public Interface {
protected:
    // The game view of a map of kind 0 entered with the default key map in
    // force; the remap it replaced into identity, for the test to restore.
    static FrameId EnterWithKeyMap (uint32_t identity[FRAME_KEY_REMAP_COUNT]) {
        Map(0, false);
        FrameGetKeyRemap(FRAME_KEY_REMAP_COUNT, identity);
        FrameSetKeyRemap(CONST_KEY_TABLE_ENTRIES, ConstKeyGetTable());
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        return FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
    }
    static void Map (unsigned mapKind, bool observing) {
        MissionContext * c = MissionCliContext();
        c->mapKind = mapKind;
        c->playerFlags = observing ? PLAYER_FLAG_OBSERVER : 0;
        c->missionId = 12;
    }
    static unsigned FirstAvailable (uint32_t key) {
        unsigned n = 0;
        for (unsigned entry; (entry = GmStartMenuFindByKey(key, &n)) != START_MENU_NONE;)
            if (GmStartMenuIsAvailable(entry))
                return entry;
        return START_MENU_NONE;
    }
};

TEST_F(StartMenu, KeyEntriesByMapAndObserving) {
    struct Case {
        const char * what;
        unsigned mapKind;
        bool observing;
        unsigned key194;
        bool inventory;
        bool partyWindow;
    };
    const Case cases[] = {
        { "outpost, playing", 0, false, 10, true, false },
        { "outpost, observing", 0, true, 11, false, false },
        { "game map, playing", 1, false, START_MENU_NONE, true, true },
        { "game map, observing", 1, true, 11, false, true },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        In([&] {
            Map(k.mapKind, k.observing);
            EXPECT_EQ(FirstAvailable(194), k.key194);
            EXPECT_EQ(GmStartMenuIsAvailable(7), k.inventory);
            EXPECT_EQ(GmStartMenuIsAvailable(13), k.partyWindow);
            // The party search needs a party even in an outpost.
            EXPECT_FALSE(GmStartMenuIsAvailable(14));
        });
    }
    In([] {
        unsigned n = 0;
        EXPECT_EQ(GmStartMenuFindByKey(194, &n), 10u);
        EXPECT_EQ(GmStartMenuFindByKey(194, &n), 11u);
        EXPECT_EQ(GmStartMenuFindByKey(194, &n), START_MENU_NONE);
        n = 0;
        EXPECT_EQ(GmStartMenuFindByKey(300, &n), START_MENU_NONE);
        EXPECT_FALSE(GmStartMenuIsAvailable(START_MENU_ITEMS));
        EXPECT_EQ(GmStartMenuGetLabel(2), 35893u);
    });
}

// The score chart's entry is enabled on game maps of mission flag 0x40000,
// elsewhere only while the character has a score entry.
TEST_F(StartMenu, TheScoreChartWantsAScoreEntryOrAFlaggedGameMap) {
    constexpr unsigned SCORE_CHART = 16;
    In([] {
        unsigned flagged = MISSIONS, plain = MISSIONS;
        for (unsigned id = 0; id < MISSIONS; ++id) {
            MissionCliContext()->missionId = id;
            (MissionCliGetMissionFlags() & 0x40000 ? flagged : plain) = id;
        }
        ASSERT_LT(flagged, MISSIONS);
        ASSERT_LT(plain, MISSIONS);
        const uint8_t none = 0;
        (void)CharCliScoreSetHistory(0, 0, &none);
        CharScoreEntry entry = { 99, 99, { 1, 2, 3 } };
        EXPECT_FALSE(CharCliScoreGet(&entry));
        EXPECT_EQ(entry.team, 99u);
        struct Case {
            const char * what;
            unsigned mapKind;
            unsigned mission;
            bool history;
            bool enabled;
        };
        const Case cases[] = {
            { "outpost, no score", 0, plain, false, false },
            { "outpost, a score", 0, plain, true, true },
            { "game map of the flag, no score", 1, flagged, false, true },
            { "game map of the flag in an outpost's kind", 0, flagged, false, false },
            { "plain game map, no score", 1, plain, false, false },
            { "plain game map, a score", 1, plain, true, true },
        };
        // Two teams, two slices: team 1's latest slice is {7, 8, 9}.
        const uint8_t values[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
        for (const Case & k : cases) {
            SCOPED_TRACE(k.what);
            MissionCliContext()->mapKind = k.mapKind;
            MissionCliContext()->missionId = k.mission;
            if (k.history) {
                ASSERT_TRUE(CharCliScoreSetHistory(2, 2, values));
            } else {
                (void)CharCliScoreSetHistory(0, 0, &none);
            }
            EXPECT_TRUE(GmStartMenuIsShown(SCORE_CHART));
            EXPECT_EQ(GmStartMenuIsEnabled(SCORE_CHART), k.enabled);
        }
        ASSERT_TRUE(CharCliScoreSetHistory(2, 2, values));
        ASSERT_TRUE(CharCliScoreGet(&entry));
        EXPECT_EQ(entry.team, 1u);
        EXPECT_EQ(entry.slices, 2u);
        EXPECT_EQ(std::vector<uint8_t>(entry.latest, entry.latest + 3), (std::vector<uint8_t>{ 7, 8, 9 }));
        (void)CharCliScoreSetHistory(0, 0, &none);
    });
}

// A placed icon's tooltip opens towards the centre: from the icon's top
// edge upwards in the lower half, from its bottom edge downwards in the
// upper half, lined up with the icon's side of the screen.
TEST(StartMenuTips, APlacedIconsTooltipOpensTowardsTheCentre) {
    struct Case {
        const char * what;
        float x, y;
        uint32_t anchor, align;
    };
    const Case cases[] = {
        { "lower left", 100, 100, 10, 3 },
        { "lower right", 900, 100, 12, 5 },
        { "upper left", 100, 700, 3, 10 },
        { "upper right", 900, 700, 5, 12 },
        { "on both centre lines", 500, 400, 10, 3 },
    };
    for (const Case & k : cases) {
        const StartMenuTipPlace place = GmStartMenuIconTooltipFlags({ k.x, k.y, 24, 24, 1000, 800 });
        EXPECT_EQ(place.anchor, k.anchor) << k.what;
        EXPECT_EQ(place.align, k.align) << k.what;
    }
}

TEST_F(StartMenu, AKeyRunsItsEntryInTheView) {
    In([] {
        Map(1, false);
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        const FrameId view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        auto key = [&] (uint32_t command) {
            FrameMsgKey record = { command, 0, 0 };
            CMsg::Lookup(view)->msg.Send(FRAME_MSG_KEY_DOWN, &record, nullptr);
        };
        key(139);
        EXPECT_TRUE(DialogGetFrame(view, DLG_INVENTORY));
        key(139);
        EXPECT_FALSE(DialogGetFrame(view, DLG_INVENTORY));
        // Key 194 on a game map: neither of its entries is available, once
        // or twice.
        key(194);
        key(194);
        EXPECT_FALSE(DialogGetFrame(view, 26));
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// The default key map binds a key to every entry's command (F10 to the
// game menu's), and the walking keys to the walking commands the view acts
// on.
TEST_F(StartMenu, TheDefaultKeysReachTheEntriesAndWalk) {
    In([] {
        const uint32_t * table = ConstKeyGetTable();
        for (unsigned entry = 0; entry < START_MENU_ITEMS; ++entry) {
            SCOPED_TRACE(entry);
            uint32_t command = 0, osKey = 0;
            GmStartMenuGetKey(entry, &command, &osKey);
            ASSERT_LT(osKey, START_MENU_NO_OS_KEY);
            EXPECT_EQ(table[osKey], command);
        }
        const struct {
            uint32_t key, command;
        } walks[] = {
            { 'W', WALK_CMD_FORWARD },
            { 'S', WALK_CMD_BACKWARD },
            { 'A', WALK_CMD_TURN_LEFT },
            { 'D', WALK_CMD_TURN_RIGHT },
            { 'Q', WALK_CMD_STRAFE_LEFT },
            { 'E', WALK_CMD_STRAFE_RIGHT },
            { 'X', WALK_CMD_TURN_AROUND },
            { 'R', WALK_CMD_AUTO_RUN },
        };
        for (const auto & w : walks)
            EXPECT_EQ(table[w.key], w.command) << (char)w.key;
        EXPECT_EQ(table[20], 136u); // Enter opens the chat input
        EXPECT_EQ(table[41], 135u); // F10: the game menu
        EXPECT_EQ(table[9], 133u); // Escape: the windows close, else the game menu
    });
}

// The game menu: its key and its entry open and close it; Escape (close
// the windows) closes an open window first and opens the menu only when
// none was open; Escape in the menu goes back to the game.
TEST_F(StartMenu, TheGameMenuOpensByItsKeyItsEntryAndEscape) {
    In([] {
        Map(1, false);
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        const FrameId view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        auto key = [&] (uint32_t command) {
            FrameMsgKey record = { command, 0, 0 };
            CMsg::Lookup(view)->msg.Send(FRAME_MSG_KEY_DOWN, &record, nullptr);
        };
        auto menu = [&] { return FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU); };
        ASSERT_TRUE(GmStartMenuIsAvailable(3));
        key(135);
        EXPECT_TRUE(menu());
        key(135);
        EXPECT_FALSE(menu());
        GmViewRunStartMenuEntry(view, 3);
        EXPECT_TRUE(menu());
        // The menu's own Escape: its Cancel button, back to the game.
        FrameNotify cancel = { menu(), GM_VIEW_CHILD_GAME_MENU, DLG_MSG_NOTIFY_CANCEL, 0, nullptr };
        EXPECT_TRUE(GmViewOnStartMenuNotify(view, cancel));
        FrameDestroy(menu());
        key(139);
        ASSERT_TRUE(DialogGetFrame(view, DLG_INVENTORY));
        key(133);
        EXPECT_FALSE(DialogGetFrame(view, DLG_INVENTORY));
        EXPECT_FALSE(menu());
        key(133);
        EXPECT_TRUE(menu());
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

// The game menu's store: its link and its S key open the store over the
// view, which stays (hidden) under it; the menu goes.
TEST_F(StartMenu, TheGameMenuOpensTheStoreByItsLinkAndItsKey) {
    for (const bool byKey : { false, true }) {
        SCOPED_TRACE(byKey ? "the S key" : "the link");
        In([&] {
            Map(0, false);
            UiGameSetViewParam(0);
            UiGameSetState(UI_GAME_STATE_GAME_VIEW);
            const FrameId view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
            GmViewRunStartMenuEntry(view, 3);
            const FrameId menu = FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU);
            ASSERT_TRUE(menu);
            if (byKey) {
                FrameMsgKey record = { 'S', 0, 0 };
                CMsg::Lookup(menu)->msg.Send(FRAME_MSG_KEY_DOWN, &record, nullptr);
            } else {
                FrameNotify link = { menu, GM_VIEW_CHILD_GAME_MENU, DLG_MSG_NOTIFY_LINK, GM_GAME_MENU_ANCHOR_STORE, nullptr };
                EXPECT_TRUE(GmViewOnStartMenuNotify(view, link));
                FrameDestroy(menu);
            }
            EXPECT_EQ(UiGameGetState()->GetState(), (int)UI_GAME_STATE_STORE);
            EXPECT_TRUE(FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_STORE));
            EXPECT_EQ(FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW), view);
            EXPECT_FALSE(FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU));
            UiGameSetState(UI_GAME_STATE_LOADING);
        });
    }
}

// The game menu's letter keys, pressed and let go as the player does with
// the key map in force: the menu takes each, and none reaches the view's
// walking (S walks backward, Q and C have commands of their own).
TEST_F(StartMenu, TheGameMenusKeysDoNotReachTheView) {
    for (const uint32_t letter : { 'S', 'C', 'Q' }) {
        SCOPED_TRACE(testing::Message() << (char)letter);
        In([&] {
            uint32_t identity[FRAME_KEY_REMAP_COUNT];
            const FrameId view = EnterWithKeyMap(identity);
            FrameSetFocus(0);
            GmViewRunStartMenuEntry(view, 3);
            ASSERT_TRUE(FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU));
            // C and Q end the view; the store stays over it.
            if (letter == 'S') {
                IFrameKeyDown({ letter, 0, 0 });
                for (unsigned state = 0; state < KEYSTATES; ++state)
                    EXPECT_FALSE(WalkIsKeyDown(state)) << state;
                IFrameKeyDown({ letter, 1, 0 });
                IFrameKeyUp({ letter, 0, 0 });
                for (unsigned state = 0; state < KEYSTATES; ++state)
                    EXPECT_FALSE(WalkIsKeyDown(state)) << state;
                EXPECT_EQ(UiGameGetState()->GetState(), (int)UI_GAME_STATE_STORE);
            } else {
                static uint32_t s_menuKey;
                s_menuKey = 0;
                FrameAddClass(
                    FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU), [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
                        if (hdr.msgId == FRAME_MSG_KEY_DOWN && msg) {
                            s_menuKey = static_cast<const FrameMsgKey *>(msg)->code;
                            return 0;
                        }
                        return FrameDefProc(hdr, msg, result);
                    },
                    0);
                IFrameKeyDown({ letter, 0, 0 });
                IFrameKeyUp({ letter, 0, 0 });
                EXPECT_EQ(s_menuKey, letter);
                for (unsigned state = 0; state < KEYSTATES; ++state)
                    EXPECT_FALSE(WalkIsKeyDown(state)) << state;
            }
            FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, identity);
            UiGameSetState(UI_GAME_STATE_LOADING);
        });
    }
}

// A window over the view closed by Escape, the options among them, leaves
// the view its keys: the next Escape opens the game menu.
TEST_F(StartMenu, EscapeOpensTheGameMenuAfterAWindowClosedByIt) {
    struct Case {
        const char * what;
        FrameId (*open)(FrameId view);
    };
    const Case cases[] = {
        { "the options", [] (FrameId) { return UiOptionsToggle(false); } },
        { "the options' interface page", [] (FrameId) { return UiOptionsToggle(true); } },
        { "the attributes", [] (FrameId view) { return GmViewOpenDialog(view, 8, true, nullptr); } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        In([&] {
            uint32_t identity[FRAME_KEY_REMAP_COUNT];
            const FrameId view = EnterWithKeyMap(identity);
            const FrameId window = c.open(view);
            ASSERT_TRUE(window);
            auto escape = [] {
                IFrameKeyDown({ 9, 0, 0 });
                IFrameKeyUp({ 9, 0, 0 });
            };
            escape();
            EXPECT_FALSE(FrameIsValid(window));
            EXPECT_FALSE(FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU));
            escape();
            EXPECT_TRUE(FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU));
            escape();
            EXPECT_FALSE(FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU));
            FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, identity);
            UiGameSetState(UI_GAME_STATE_LOADING);
        });
    }
}

// Escape with the start menu's popup open closes the popup, and only that:
// the game menu opens at the next Escape.
TEST_F(StartMenu, EscapeClosesTheOpenPopupBeforeItOpensTheGameMenu) {
    In([] {
        uint32_t identity[FRAME_KEY_REMAP_COUNT];
        const FrameId view = EnterWithKeyMap(identity);
        const FrameId button = FrameGetChild(view, 110);
        ASSERT_TRUE(button);
        GmStartMenuToggle(button);
        IFrameLayoutPass();
        ASSERT_TRUE(FrameGetChild(button, 0));
        auto escape = [] {
            IFrameKeyDown({ 9, 0, 0 });
            IFrameKeyUp({ 9, 0, 0 });
        };
        escape();
        EXPECT_FALSE(FrameGetChild(button, 0));
        EXPECT_FALSE(FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU));
        escape();
        EXPECT_TRUE(FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU));
        FrameSetKeyRemap(FRAME_KEY_REMAP_COUNT, identity);
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

TEST_F(StartMenu, PopupByTheButtonsQuarter) {
    struct Case {
        const char * what;
        MathRect button;
        float x0, y0;
        bool mirrorX, mirrorY;
    };
    const MathVec2 parent = { 1000.0f, 800.0f };
    const MathVec2 popup = { 200.0f, 300.0f };
    const Case cases[] = {
        { "bottom left: above, left-aligned", { 10, 10, 94, 31 }, 10, 16, false, false },
        { "top right: below, right-aligned, mirrored", { 900, 760, 984, 781 }, 784, 475, true, true },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        const StartMenuPopupPlace place = GmStartMenuPlacePopup(k.button, parent, popup);
        EXPECT_EQ(place.x0, k.x0);
        EXPECT_EQ(place.y0, k.y0);
        EXPECT_EQ(place.mirrorX, k.mirrorX);
        EXPECT_EQ(place.mirrorY, k.mirrorY);
    }
}

TEST_F(StartMenu, IconsAnchorToTheNearestEdge) {
    struct Case {
        const char * what;
        MathVec2 drop;
        uint32_t flags;
    };
    const MathVec2 parent = { 1000.0f, 800.0f };
    const MathVec2 size = { 24.0f, 24.0f };
    const Case cases[] = {
        { "near the low-left corner", { 30, 40 }, START_MENU_ALIGN_LEFT | START_MENU_ALIGN_LOW },
        { "near the right edge, far from the centre", { 900, 700 }, START_MENU_ALIGN_RIGHT | START_MENU_ALIGN_HIGH },
        { "on the centre lines", { 488, 388 }, 0 },
        { "centred across, near the bottom", { 490, 5 }, START_MENU_ALIGN_LOW },
    };
    for (const Case & k : cases)
        EXPECT_EQ(GmStartMenuAnchor(k.drop, size, parent), k.flags) << k.what;
    In([] {
        EXPECT_TRUE(GmStartMenuIconIsPlaced(4));
        GmStartMenuIconForget(4);
        EXPECT_FALSE(GmStartMenuIconIsPlaced(4));
        PrefWindow stored = {};
        PrefGetWindow(GmStartMenuGetWindowPref(4), &stored);
        EXPECT_EQ(stored.flags, 3u);
        EXPECT_EQ(stored.x2, 0.0f);
        PrefResetWindow(GmStartMenuGetWindowPref(4));
    });
}

// A start button in a parent that hears what it tells.
class StartButton : public StartMenu {
protected:
    FrameId m_parent = 0, m_button = 0;
    static std::vector<std::pair<uint32_t, uint32_t>> & Heard () {
        static std::vector<std::pair<uint32_t, uint32_t>> s_heard;
        return s_heard;
    }
    static MathVec2 & DropPoint () {
        static MathVec2 s_point;
        return s_point;
    }
    static int32_t Parent (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
            // What the start button tells; its button base's own
            // notifications are not heard.
            const FrameNotify * n = static_cast<const FrameNotify *>(msg);
            if (n->childId == 110 && (n->notifyId == GM_START_MENU_NOTIFY_DROPPED || n->notifyId == GM_START_MENU_NOTIFY_RUN))
                Heard().push_back({ n->notifyId, n->value });
            if (n->childId == 300 && (n->notifyId == GM_START_MENU_ICON_NOTIFY_REMOVED || n->notifyId == GM_START_MENU_ICON_NOTIFY_MOVED))
                Heard().push_back({ 300 + n->notifyId, n->value });
            if (n->param && (n->notifyId == GM_START_MENU_NOTIFY_DROPPED || n->notifyId == GM_START_MENU_ICON_NOTIFY_MOVED))
                DropPoint() = *static_cast<const MathVec2 *>(n->param);
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    void SetUp () override {
        StartMenu::SetUp();
        Heard().clear();
        In([&] {
            Map(0, false);
            m_parent = FrameCreate(UiGetRootFrame(), 0, 500, Parent, nullptr, L"Parent");
            FrameSetRect(m_parent, { 0, 0 }, { 1000, 800 });
            m_button = FrameCreate(m_parent, 0, 110, GmStartMenuButtonProc, nullptr, L"StartMenuBar");
            FrameSetRect(m_button, { 10, 10 }, { 84, 21 });
            IFrameLayoutPass();
        });
    }
    void TearDown () override {
        In([&] { FrameDestroy(m_parent); });
        StartMenu::TearDown();
    }
    FrameId Popup () const { return FrameGetChild(m_button, 0); }
    void Mouse (FrameId frame, uint32_t msgId, MathVec2 p, uint32_t buttons) {
        FrameMsgMouse m = {};
        m.x = p.x;
        m.y = p.y;
        m.buttonState = buttons;
        In([&] { CMsg::Lookup(frame)->msg.Send(msgId, &m, nullptr); });
    }
    // The centre of the popup's entry, in the popup's coordinates.
    MathVec2 EntryCentre (unsigned entry) {
        MathVec2 pos = {}, size = {};
        In([&] { FrameGetRects(FrameGetChild(Popup(), (int32_t)entry), &pos, &size, nullptr, nullptr); });
        return { pos.x + size.x / 2, pos.y + size.y / 2 };
    }
};

TEST_F(StartButton, APressOpensThePopupOfTheShownEntriesAndAnotherClosesIt) {
    Mouse(m_button, FRAME_MSG_MOUSE_DOWN, { 5, 5 }, 1);
    In([&] {
        const FrameId popup = Popup();
        ASSERT_TRUE(popup);
        IFrameLayoutPass();
        for (unsigned entry = 0; entry < START_MENU_ITEMS; ++entry)
            EXPECT_EQ(FrameGetChild(popup, (int32_t)entry) != 0, GmStartMenuIsShown(entry)) << entry;
        EXPECT_TRUE(FrameGetChild(popup, 100) && FrameGetChild(popup, 101) && FrameGetChild(popup, 102));
        // Opened above a button low in its parent, at least 180 wide.
        MathVec2 pos, size;
        FrameGetRects(popup, &pos, &size, nullptr, nullptr);
        EXPECT_GE(size.x, 180.0f);
        EXPECT_EQ(pos.y, 21.0f - 15.0f);
        // The entries stack upwards in display order: Inventory (7) above
        // the character's attributes... the last entry shown, 1, on top.
        MathVec2 a, b;
        FrameGetRects(FrameGetChild(popup, 3), &a, nullptr, nullptr, nullptr);
        FrameGetRects(FrameGetChild(popup, 1), &b, nullptr, nullptr, nullptr);
        EXPECT_LT(a.y, b.y);
    });
    Mouse(m_button, FRAME_MSG_MOUSE_UP, { 5, 5 }, 0);
    Mouse(m_button, FRAME_MSG_MOUSE_DOWN, { 5, 5 }, 1);
    In([&] { EXPECT_FALSE(Popup()); });
    In([&] { GmStartMenuToggle(m_button); });
    In([&] { EXPECT_TRUE(Popup()); });
    EXPECT_TRUE(Heard().empty());
}

// The popup is its entries' size and its margins once; each entry, and its
// key name, lies inside the popup's client. A label that changes after the
// popup opened (a text that arrived late) sizes the popup again.
TEST_F(StartButton, ThePopupHoldsItsEntriesAndFollowsTheirTexts) {
    Mouse(m_button, FRAME_MSG_MOUSE_DOWN, { 5, 5 }, 1);
    auto check = [&] (float * width) {
        const FrameId popup = Popup();
        ASSERT_TRUE(popup);
        IFrameLayoutPass();
        IFrameLayoutPass();
        MathVec2 size;
        FrameGetRects(popup, nullptr, &size, nullptr, nullptr);
        MathRect margins;
        FrameGetMargins(popup, &margins);
        const MathVec2 client = { size.x - margins.x0 - margins.x1, size.y - margins.y0 - margins.y1 };
        float stacked = 0, widest = 0;
        unsigned keys = 0;
        for (FrameId child = FrameGetRelative(popup, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(popup, FRAME_REL_NEXT_CHILD, child)) {
            SCOPED_TRACE(FrameGetChildId(child));
            MathVec2 pos, extent, measured;
            FrameGetRects(child, &pos, &extent, nullptr, nullptr);
            EXPECT_EQ(pos.x, 0.0f);
            EXPECT_EQ(pos.y, stacked);
            EXPECT_EQ(extent.x, client.x);
            stacked += extent.y;
            FrameMeasure(&measured, child, client);
            widest = std::fmax(widest, measured.x);
            if (const FrameId key = FrameGetChild(child, 3)) {
                MathVec2 keyPos, keySize;
                FrameGetRects(key, &keyPos, &keySize, nullptr, nullptr);
                EXPECT_GT(keySize.x, 0.0f);
                EXPECT_GE(keyPos.x, 0.0f);
                EXPECT_LE(keyPos.x + keySize.x, extent.x);
                ++keys;
            }
        }
        EXPECT_GT(keys, 10u);
        EXPECT_EQ(client.y, stacked);
        EXPECT_EQ(client.x, std::fmax(180.0f, widest));
        EXPECT_EQ(margins.x0 + margins.x1, 14.0f);
        EXPECT_EQ(margins.y0 + margins.y1, 34.0f);
        *width = client.x;
    };
    float before = 0, after = 0;
    In([&] { check(&before); });
    In([&] {
        const FrameId label = FrameGetChild(FrameGetChild(Popup(), 1), 2);
        ASSERT_TRUE(label);
        CtlTextSetText(label, L"Attributes of the character, every one of them, at length");
    });
    In([&] { check(&after); });
    EXPECT_GT(after, before);
    EXPECT_GT(after, 180.0f);
}

TEST_F(StartButton, ChoosingAnEnabledEntryRunsItAndClosesThePopup) {
    In([&] { GmStartMenuToggle(m_button); });
    In([&] { IFrameLayoutPass(); });
    // A click on an entry: pressed and released without moving.
    const FrameId inventory = FrameGetChild(Popup(), 7);
    ASSERT_TRUE(inventory);
    Mouse(inventory, FRAME_MSG_MOUSE_DOWN, { 3, 3 }, 1);
    Mouse(inventory, FRAME_MSG_MOUSE_UP, { 3, 3 }, 0);
    EXPECT_EQ(Heard(), (std::vector<std::pair<uint32_t, uint32_t>>{ { GM_START_MENU_NOTIFY_RUN, 7 } }));
    In([&] { EXPECT_FALSE(Popup()); });

    // Moving 4 units before the release chooses nothing.
    In([&] { GmStartMenuToggle(m_button); });
    In([&] { IFrameLayoutPass(); });
    const FrameId friends = FrameGetChild(Popup(), 4);
    Mouse(friends, FRAME_MSG_MOUSE_DOWN, { 3, 3 }, 1);
    Mouse(friends, FRAME_MSG_MOUSE_MOVE, { 7, 3 }, 1);
    Mouse(friends, FRAME_MSG_MOUSE_UP, { 7, 3 }, 0);
    EXPECT_EQ(Heard().size(), 1u);
    In([&] { EXPECT_TRUE(Popup()); });

    // Choosing through the popup's point: a shown entry that is not
    // enabled closes the popup and runs nothing.
    In([&] {
        MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER;
        FrameDestroy(Popup());
        GmStartMenuToggle(m_button);
        IFrameLayoutPass();
    });
    In([] { ASSERT_TRUE(GmStartMenuIsShown(6)); });
    const MathVec2 help = EntryCentre(6);
    In([&] {
        MathVec2 point = help;
        FrameSendMessage(Popup(), GM_START_MENU_POPUP_MSG_CHOOSE, &point, nullptr);
    });
    EXPECT_EQ(Heard().back(), (std::pair<uint32_t, uint32_t>{ GM_START_MENU_NOTIFY_RUN, 6 }));
    In([&] {
        GmStartMenuToggle(m_button);
        IFrameLayoutPass();
    });
    In([] { ASSERT_TRUE(GmStartMenuIsShown(0) && !GmStartMenuIsEnabled(0)); });
    const MathVec2 aggregate = EntryCentre(0);
    const size_t before = Heard().size();
    In([&] {
        MathVec2 point = aggregate;
        FrameSendMessage(Popup(), GM_START_MENU_POPUP_MSG_CHOOSE, &point, nullptr);
        EXPECT_FALSE(Popup());
    });
    EXPECT_EQ(Heard().size(), before);
}

TEST_F(StartButton, APlacedIconKeepsItsAnchorInItsPreference) {
    In([&] {
        // Near the right edge, far from the centre: anchored right and to
        // the top edge; stored with flag 1.
        GmStartMenuIconPlace(4, m_parent, 300, { 900, 700 });
        const FrameId icon = FrameGetChild(m_parent, 300);
        ASSERT_TRUE(icon);
        // A placed icon tells its label as a tooltip; an entry's own icon
        // in the popup does not.
        EXPECT_TRUE(FrameHasTooltip(icon));
        GmStartMenuToggle(m_button);
        EXPECT_FALSE(FrameHasTooltip(FrameGetChild(FrameGetChild(Popup(), 4), 0)));
        GmStartMenuToggle(m_button);
        PrefWindow stored = {};
        PrefGetWindow(GmStartMenuGetWindowPref(4), &stored);
        EXPECT_EQ(stored.flags, PREF_WINDOW_VISIBLE | PREF_WINDOW_RIGHT | PREF_WINDOW_TOP);
        // Made again from the preference, it lands where it was.
        IFrameLayoutPass();
        MathVec2 placed, size;
        FrameGetRects(icon, &placed, &size, nullptr, nullptr);
        EXPECT_EQ(size.x, 24.0f);
        GmStartMenuIconCreate(4, m_parent, 300);
        IFrameLayoutPass();
        MathVec2 again;
        FrameGetRects(FrameGetChild(m_parent, 300), &again, nullptr, nullptr, nullptr);
        EXPECT_EQ(again.x, placed.x);
        EXPECT_EQ(again.y, placed.y);
        EXPECT_NEAR(placed.x, 900.0f, 0.5f);
        EXPECT_NEAR(placed.y, 700.0f, 0.5f);
        // Removed: gone, and no icon at the next view.
        GmStartMenuIconRemove(4, m_parent, 300);
        EXPECT_FALSE(FrameGetChild(m_parent, 300));
        EXPECT_FALSE(GmStartMenuIconIsPlaced(4));
        PrefResetWindow(GmStartMenuGetWindowPref(4));
    });
}

// Dragged out of the popup and dropped on the view, an entry reaches the
// button's parent with the icon's corner; a placed icon dropped on the
// view moves, on the button goes.
TEST_F(StartButton, DraggedEntriesAndIconsReachTheParent) {
    In([&] {
        GmStartMenuToggle(m_button);
        IFrameLayoutPass();
    });
    const FrameId friends = FrameGetChild(Popup(), 4);
    ASSERT_TRUE(friends);
    Mouse(friends, FRAME_MSG_MOUSE_DOWN, { 3, 3 }, 1);
    Mouse(friends, FRAME_MSG_MOUSE_MOVE, { 3, 6 }, 1); // 3 units: no drag yet
    Mouse(friends, FRAME_MSG_MOUSE_MOVE, { 3, 8 }, 1);
    In([&] {
        FrameMsgDrag end = { 40.0f, 50.0f, GM_START_MENU_OP_ENTRY, nullptr, reinterpret_cast<void *>((uintptr_t)GM_START_MENU_OP_ENTRY), 0, 0 };
        MathVec2 expected;
        FrameMapPoint(&expected, friends, { 28.0f, 38.0f }, m_parent);
        CMsg::Lookup(friends)->msg.Send(FRAME_MSG_MOUSE_OP_END, &end, nullptr);
        EXPECT_NEAR(DropPoint().x, expected.x, 0.01f);
        EXPECT_NEAR(DropPoint().y, expected.y, 0.01f);
        EXPECT_FALSE(Popup());
    });
    EXPECT_EQ(Heard(), (std::vector<std::pair<uint32_t, uint32_t>>{ { GM_START_MENU_NOTIFY_DROPPED, 4 } }));

    // The button takes a placed icon back; an icon takes it for a move.
    In([&] {
        uint32_t answer = 0;
        FrameMsgDrag over = { 1, 1, GM_START_MENU_OP_ICON, nullptr, &answer, 0, 0 };
        CMsg::Lookup(m_button)->msg.Send(FRAME_MSG_DRAG_OVER, &over, nullptr);
        EXPECT_EQ(answer, GM_START_MENU_OP_ENTRY);
        GmStartMenuIconPlace(5, m_parent, 300, { 500, 100 });
        const FrameId icon = FrameGetChild(m_parent, 300);
        CMsg::Lookup(icon)->msg.Send(FRAME_MSG_DRAG_OVER, &over, nullptr);
        EXPECT_EQ(answer, GM_START_MENU_OP_ICON);
        for (uintptr_t result : { (uintptr_t)GM_START_MENU_OP_ICON, (uintptr_t)GM_START_MENU_OP_ENTRY, (uintptr_t)0 }) {
            FrameMsgDrag end = { 12.0f, 12.0f, GM_START_MENU_OP_ICON, nullptr, reinterpret_cast<void *>(result), 0, 0 };
            CMsg::Lookup(icon)->msg.Send(FRAME_MSG_MOUSE_OP_END, &end, nullptr);
        }
        GmStartMenuIconRemove(5, m_parent, 300);
        PrefResetWindow(GmStartMenuGetWindowPref(5));
    });
    EXPECT_EQ(Heard(), (std::vector<std::pair<uint32_t, uint32_t>>{ { GM_START_MENU_NOTIFY_DROPPED, 4 }, { 300 + GM_START_MENU_ICON_NOTIFY_MOVED, 5 }, { 300 + GM_START_MENU_ICON_NOTIFY_REMOVED, 5 } }));
}

} // namespace
