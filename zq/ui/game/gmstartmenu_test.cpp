// The start menu's entries: availability by map and observing, the two
// entries of key 194, the party search without a party, the popup by the
// button's quarter, icon anchoring and a removed icon.
#include "zq/ui/game/gmstartmenu.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "engine/frame/frlocal.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

namespace {

using Interface = uitest::RootInterface;

class StartMenu : public Interface {
protected:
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

} // namespace
