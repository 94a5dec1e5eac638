// The game view's pet commanders by their pet and the start menu's entry
// icons on the view: dropped out of the popup, clicked, moved, taken back
// and made again at the next view.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/game/gmstartmenu.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <map>
#include <string>
#include <vector>

namespace {

class ViewMenu : public uitest::RootInterface {
protected:
    static constexpr unsigned ME = 10, HERO = 40, STRANGER = 45, PET = 50, HERO_PET = 51, STRANGER_PET = 52;
    static constexpr unsigned HERO_ID = 9;

    static FrameId Create (unsigned mapKind) {
        MissionContext * c = MissionCliContext();
        c->mapKind = mapKind;
        c->playerFlags = 0;
        c->missionId = 12;
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        return FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
    }
    static void Leave () { UiGameSetState(UI_GAME_STATE_LOADING); }
    static uint32_t PetIn (FrameId window) {
        uint32_t pet = 0;
        if (window)
            FrameSendMessage(window, PET_COMMANDER_MSG_GET_PET, &pet, nullptr);
        return pet;
    }
    static void Drop (FrameId source, uint32_t operation, uintptr_t answer, MathVec2 at) {
        FrameMsgDrag end = { at.x, at.y, operation, nullptr, reinterpret_cast<void *>(answer), 0, 0 };
        CMsg::Lookup(source)->msg.Send(FRAME_MSG_MOUSE_OP_END, &end, nullptr);
    }
};

// The pet keys' message brings the pet's window forward or opens it in
// the row of its owner; the party window's messages open and close it.
TEST_F(ViewMenu, APetsCommanderOpensInTheRowOfItsOwner) {
    In([] {
        const float p[3] = { 0, 0, 0 };
        for (unsigned a : { ME, HERO, STRANGER, PET, HERO_PET, STRANGER_PET })
            GmTestAgentSet(a, p, 100);
        CharCliAgentSetControlled(ME);
        ASSERT_TRUE(CharCliHeroSet({ HERO_ID, HERO, 0, 0 }));
        ASSERT_TRUE(CharCliPetSet(PET, ME, L"Own", 0, 0));
        ASSERT_TRUE(CharCliPetSet(HERO_PET, HERO, L"Hero's", 0, 0));
        ASSERT_TRUE(CharCliPetSet(STRANGER_PET, STRANGER, L"Other", 0, 0));
        const FrameId view = Create(1);
        // The hero takes commander slot 0 once the view's context exists.
        GmHeroCommanderAdd(HERO_ID)->rosterIndex = 0;
        EXPECT_EQ(GmViewPetCommanderRow(PET), DLG_PET_COMMANDER_PLAYER);
        EXPECT_EQ(GmViewPetCommanderRow(HERO_PET), DLG_PET_COMMANDER_PLAYER + 1);
        struct Case {
            const char * what;
            uint32_t msgId;
            uint32_t pet;
            unsigned row; // GM_DIALOGS: no window anywhere
        };
        const Case cases[] = {
            { "the own pet's key", UI_MSG_PET_COMMANDER_TOGGLE, PET, DLG_PET_COMMANDER_PLAYER },
            { "the key again keeps it open", UI_MSG_PET_COMMANDER_TOGGLE, PET, DLG_PET_COMMANDER_PLAYER },
            { "the hero's pet opens in its slot's row", UI_MSG_PET_COMMANDER_OPEN, HERO_PET, DLG_PET_COMMANDER_PLAYER + 1 },
            { "a stranger's pet", UI_MSG_PET_COMMANDER_TOGGLE, STRANGER_PET, GM_DIALOGS },
            { "a pet the client does not know", UI_MSG_PET_COMMANDER_OPEN, 77, GM_DIALOGS },
        };
        for (const Case & k : cases) {
            SCOPED_TRACE(k.what);
            const FrameId before = k.row < GM_DIALOGS ? DialogGetFrame(view, k.row) : 0;
            uint32_t pet = k.pet;
            FrameBroadcast(k.msgId, &pet, nullptr);
            if (k.row < GM_DIALOGS) {
                EXPECT_EQ(PetIn(DialogGetFrame(view, k.row)), k.pet);
                if (before) {
                    EXPECT_EQ(DialogGetFrame(view, k.row), before);
                }
            }
        }
        for (unsigned row = DLG_PET_COMMANDER_PLAYER + 2; row <= DLG_PET_COMMANDER_HERO_LAST; ++row)
            EXPECT_FALSE(DialogGetFrame(view, row)) << row;
        // Closed by its pet; the other stays.
        uint32_t pet = PET;
        FrameBroadcast(UI_MSG_PET_COMMANDER_CLOSE, &pet, nullptr);
        EXPECT_FALSE(DialogGetFrame(view, DLG_PET_COMMANDER_PLAYER));
        EXPECT_TRUE(DialogGetFrame(view, DLG_PET_COMMANDER_PLAYER + 1));
        FrameBroadcast(UI_MSG_PET_COMMANDER_TOGGLE, nullptr, nullptr);
        Leave();
        GmHeroCommanderRemove(HERO_ID);
        CharCliPetRemoveAll();
        CharCliHeroRemoveAll();
        CharCliAgentSetControlled(0);
        GmTestAgentClear();
    });
}

// An entry dragged out of the popup becomes its icon on the view; the icon
// runs the entry, moves where it is dropped and goes when dropped on the
// start button; the next view makes the placed icons of available entries.
TEST_F(ViewMenu, AnEntryDroppedOnTheViewBecomesAnIconThatRunsIt) {
    constexpr unsigned FRIENDS = 4, PARTY = 13;
    constexpr int32_t ICON = GM_VIEW_CHILD_START_ICON_FIRST + FRIENDS;
    In([] {
        PrefResetWindow(GmStartMenuGetWindowPref(FRIENDS));
        PrefResetWindow(GmStartMenuGetWindowPref(PARTY));
        const FrameId view = Create(0);
        const FrameId button = FrameGetChild(view, 110);
        ASSERT_TRUE(button);
        // Chosen in the popup: the entry runs.
        FrameNotifyParent(button, GM_START_MENU_NOTIFY_RUN, FRIENDS, nullptr);
        EXPECT_TRUE(DialogGetFrame(view, 13));
        // Dragged out and dropped on the view.
        GmStartMenuToggle(button);
        IFrameLayoutPass();
        const FrameId entry = FrameGetChild(FrameGetChild(button, 0), FRIENDS);
        ASSERT_TRUE(entry);
        Drop(entry, GM_START_MENU_OP_ENTRY, GM_START_MENU_OP_ENTRY, { 300, 200 });
        const FrameId icon = FrameGetChild(view, ICON);
        ASSERT_TRUE(icon);
        EXPECT_TRUE(GmStartMenuIconIsPlaced(FRIENDS));
        PrefWindow stored = {};
        PrefGetWindow(GmStartMenuGetWindowPref(FRIENDS), &stored);
        EXPECT_TRUE(stored.flags & PREF_WINDOW_VISIBLE);
        // A click runs the entry: the friends list closes.
        FrameNotifyParent(icon, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(DialogGetFrame(view, 13));
        // Moved: the icon is made anew at the drop, its place stored.
        Drop(icon, GM_START_MENU_OP_ICON, GM_START_MENU_OP_ICON, { 500, 400 });
        const FrameId moved = FrameGetChild(view, ICON);
        ASSERT_TRUE(moved);
        PrefWindow after = {};
        PrefGetWindow(GmStartMenuGetWindowPref(FRIENDS), &after);
        EXPECT_TRUE(after.x1 != stored.x1 || after.y1 != stored.y1 || after.x2 != stored.x2 || after.y2 != stored.y2);
        // A drop nowhere leaves it.
        Drop(moved, GM_START_MENU_OP_ICON, 0, { 1, 1 });
        EXPECT_EQ(FrameGetChild(view, ICON), moved);
        Leave();

        // The next view makes it again; an entry not available here (the
        // party window, on game maps only) gets none though placed.
        PrefSetWindow(GmStartMenuGetWindowPref(PARTY), PrefWindow{ PREF_WINDOW_VISIBLE, 40, 40, 64, 64 });
        const FrameId again = Create(0);
        EXPECT_TRUE(FrameGetChild(again, ICON));
        // Entries whose preference was never written get none.
        for (unsigned e = 0; e < START_MENU_ITEMS; ++e) {
            if (e != FRIENDS) {
                EXPECT_FALSE(FrameGetChild(again, GM_VIEW_CHILD_START_ICON_FIRST + (int32_t)e)) << e;
            }
        }
        EXPECT_FALSE(FrameGetChild(again, GM_VIEW_CHILD_START_ICON_FIRST + PARTY));
        // The player's flags change: the icon of an entry no longer shown
        // (the observer list, for players only) goes, and comes back when
        // it is again.
        constexpr unsigned OBSERVE = 10;
        constexpr int32_t OBSERVE_ICON = GM_VIEW_CHILD_START_ICON_FIRST + OBSERVE;
        PrefSetWindow(GmStartMenuGetWindowPref(OBSERVE), PrefWindow{ PREF_WINDOW_VISIBLE, 80, 40, 104, 64 });
        FrameBroadcast(UI_MSG_MISSION_PLAYER_FLAGS, nullptr, nullptr);
        EXPECT_TRUE(FrameGetChild(again, OBSERVE_ICON));
        MissionCliContext()->playerFlags = PLAYER_FLAG_OBSERVER;
        FrameBroadcast(UI_MSG_MISSION_PLAYER_FLAGS, nullptr, nullptr);
        EXPECT_FALSE(FrameGetChild(again, OBSERVE_ICON));
        EXPECT_TRUE(FrameGetChild(again, ICON));
        MissionCliContext()->playerFlags = 0;
        FrameBroadcast(UI_MSG_MISSION_PLAYER_FLAGS, nullptr, nullptr);
        EXPECT_TRUE(FrameGetChild(again, OBSERVE_ICON));
        PrefResetWindow(GmStartMenuGetWindowPref(OBSERVE));
        // Dropped on the start button it goes, and stays gone.
        Drop(FrameGetChild(again, ICON), GM_START_MENU_OP_ICON, GM_START_MENU_OP_ENTRY, { 5, 5 });
        EXPECT_FALSE(FrameGetChild(again, ICON));
        EXPECT_FALSE(GmStartMenuIconIsPlaced(FRIENDS));
        Leave();
        EXPECT_FALSE(FrameGetChild(Create(0), ICON));
        // A drop without its place is refused.
        FrameNotifyParent(FrameGetChild(FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW), 110), GM_START_MENU_NOTIFY_DROPPED, FRIENDS, nullptr);
        EXPECT_FALSE(FrameGetChild(FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW), ICON));
        Leave();
        PrefResetWindow(GmStartMenuGetWindowPref(FRIENDS));
        PrefResetWindow(GmStartMenuGetWindowPref(PARTY));
    });
}

// While observing, key 194 asks whether to stop; yes tells the interface.
TEST_F(ViewMenu, LeavingObservingAsksFirst) {
    static unsigned s_heard;
    s_heard = 0;
    auto listen = [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
        if (hdr.msgId == UI_MSG_LEAVE_OBSERVING)
            ++s_heard;
        return FrameDefProc(hdr, msg, result);
    };
    In([&] {
        MissionContext * c = MissionCliContext();
        c->mapKind = 1;
        c->playerFlags = PLAYER_FLAG_OBSERVER;
        c->missionId = 12;
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        const FrameId view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        const FrameId listener = FrameCreate(UiGetRootFrame(), 0, 396, listen, nullptr, nullptr);
        FrameSubscribe(listener, UI_MSG_LEAVE_OBSERVING);
        FrameMsgKey key = { 194, 0, 0 };
        CMsg::Lookup(view)->msg.Send(FRAME_MSG_KEY_DOWN, &key, nullptr);
        const FrameId box = FrameGetChild(view, GM_VIEW_CHILD_LEAVE_OBSERVING);
        ASSERT_TRUE(box);
        EXPECT_EQ(s_heard, 0u);
        FrameNotifyParent(box, DLG_MSG_NOTIFY_NO, 0, nullptr);
        EXPECT_EQ(s_heard, 0u);
        FrameNotifyParent(box, DLG_MSG_NOTIFY_YES, 0, nullptr);
        EXPECT_EQ(s_heard, 1u);
        FrameDestroy(listener);
        c->playerFlags = 0;
        Leave();
    });
}

// The game menu's texts from a string file, decoded after the menu is made
// as a loaded machine has them; the quit button's label is longer than a
// button's least width, so that it widens the menu.
class GameMenuTexts : public ViewMenu {
protected:
    CFileTestDir m_dir{ L"zq-gmmenu" };

    void SetUp () override {
        ViewMenu::SetUp();
        const std::map<uint32_t, std::wstring> texts = {
            { GM_TEXT_GAME_MENU_TITLE, L"Game menu" },
            { GM_TEXT_GAME_MENU, L"You are in the world. Where to?\n\n<a=1>Visit the store (S)</a>" },
            { GM_TEXT_GAME_MENU_SELECTION, L"Characters (C)" },
            { GM_TEXT_GAME_MENU_QUIT, L"Quit the game and leave the world (Q)" },
            { GM_TEXT_GAME_MENU_BACK, L"Back to the game" },
        };
        static unsigned s_files = 0;
        const std::wstring path = m_dir.Path((L"menu" + std::to_wstring(++s_files) + L".dat").c_str());
        In([&] { uitest::UseTexts(path, texts); });
    }
    // The box's place in the view: x, y, width, height.
    static std::vector<float> PlaceOf (FrameId box) {
        MathVec2 pos = {}, size = {};
        FrameGetRects(box, &pos, &size, nullptr, nullptr);
        return { pos.x, pos.y, size.x, size.y };
    }
};

// The menu's texts arrive after it was made and laid out: it takes the
// size they take, in the middle of the view, as a menu whose texts were
// there first does.
TEST_F(GameMenuTexts, TheMenuTakesTheSizeOfItsTextsWhenEverTheyArrive) {
    In([] {
        const FrameId view = Create(1);
        IFrameLayoutPass();
        GmViewToggleGameMenu(view);
        ASSERT_TRUE(FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU));
        IFrameLayoutPass();
    });
    Settle();
    In([] {
        IFrameLayoutPass();
        const FrameId view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        const FrameId box = FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU);
        ASSERT_TRUE(box);
        const std::vector<float> late = PlaceOf(box);
        MathVec2 measured = {}, viewSize = {};
        FrameGetRects(view, nullptr, &viewSize, nullptr, nullptr);
        FrameMeasure(&measured, box, viewSize);
        EXPECT_FLOAT_EQ(late[2], measured.x) << "the buttons' row with its long label";
        EXPECT_FLOAT_EQ(late[3], measured.y);
        EXPECT_FLOAT_EQ(late[0], (viewSize.x - late[2]) / 2);
        EXPECT_FLOAT_EQ(late[1], (viewSize.y - late[3]) / 2);
        // Made again with its texts there from the start.
        GmViewToggleGameMenu(view);
        ASSERT_FALSE(FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU));
        GmViewToggleGameMenu(view);
        IFrameLayoutPass();
        EXPECT_EQ(PlaceOf(FrameGetChild(view, GM_VIEW_CHILD_GAME_MENU)), late);
        Leave();
    });
}

} // namespace
