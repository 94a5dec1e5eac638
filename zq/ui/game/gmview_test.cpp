// The game view: its HUD by map kind and observing, show types, the
// customizable elements, the floating dialogs and their preferences, the
// layout of the score summary, the full-screen world map and the scene draw.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/standin/gmstandin.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frgrtest.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "engine/text/texttest.h"
#include "zq/char/cli/charcli.h"
#include "zq/cinematic/cli/cinecli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/controls/uictl.h"

#include <set>
#include <string>
#include <vector>

namespace {

using Interface = uitest::RootInterface;

class GameView : public Interface {
protected:
    // The mission client's record for the next view: map kind (0 outpost),
    // observing, district number.
    static void Map (unsigned mapKind, bool observing, int district = 0) {
        MissionContext * c = MissionCliContext();
        c->mapKind = mapKind;
        c->playerFlags = observing ? PLAYER_FLAG_OBSERVER : 0;
        c->districtNumber = district;
        c->missionId = 12;
        // The HUD elements' preferences say visible.
        for (unsigned pref = 0; pref <= 34; ++pref)
            PrefSetWindowVisible(pref, true);
    }

    static FrameId Create (uintptr_t param = 0) {
        UiGameSetViewParam(param);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        return FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
    }

    static std::set<int32_t> MappedChildren (FrameId view) {
        std::set<int32_t> codes;
        for (int32_t code = 0; code < CONTROL_DIRECTLY_MAPPED_TERM; ++code) {
            if (FrameGetChild(view, code))
                codes.insert(code);
        }
        return codes;
    }
};

TEST_F(GameView, TheHudByMapKindAndObserving) {
    struct Case {
        const char * what;
        unsigned mapKind;
        bool observing;
        int district;
        std::set<int32_t> codes;
    };
    const std::set<int32_t> playing = { 1, 11, 12, 13, 14, 15, 75, 77, 79, 84, 85, 92, 93, 94, 95, 96, 101, 102, 103, 104, 108, 109, 110, 111, 112, 113 };
    std::set<int32_t> outpostDistrict = playing;
    outpostDistrict.insert(76);
    const Case cases[] = {
        { "game map", 1, false, 0, playing },
        { "outpost with a district", 0, false, 3, outpostDistrict },
        { "observing", 1, true, 0, { 1, 12, 14, 15, 77, 85, 86, 88, 94, 96, 102, 110, 111 } },
    };
    for (const Case & k : cases) {
        In([&] {
            Map(k.mapKind, k.observing, k.district);
            const FrameId view = Create();
            ASSERT_NE(view, 0u) << k.what;
            EXPECT_EQ(MappedChildren(view), k.codes) << k.what;
            GmHudCustomizeTable table;
            GmViewGetHudCustomizeTable(&table);
            EXPECT_EQ(table.codeCount, k.observing ? 9u : 26u) << k.what;
            EXPECT_EQ(table.term, 135u);
            UiGameSetState(UI_GAME_STATE_LOADING);
        });
    }
}

TEST_F(GameView, TwoShowTypesOnOneChild) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        const FrameId chat = FrameGetChild(view, 12);
        ASSERT_TRUE(FrameIsShown(chat));
        GmViewSetShown(view, 12, false, SHOW_TYPE_CINEMATIC);
        GmViewSetShown(view, 12, false, SHOW_TYPE_WORLD_MAP);
        GmViewSetShown(view, 12, true, SHOW_TYPE_CINEMATIC);
        EXPECT_FALSE(FrameIsShown(chat));
        EXPECT_EQ(GmViewGetHideByte(12), 1u << SHOW_TYPE_WORLD_MAP);
        GmViewSetShown(view, 12, true, SHOW_TYPE_WORLD_MAP);
        EXPECT_TRUE(FrameIsShown(chat));
        EXPECT_EQ(AssertionOf([&] { GmViewSetShown(view, CONTROL_DIRECTLY_MAPPED_TERM, true, 0); }), "controlCode >= 0 && controlCode < CONTROL_DIRECTLY_MAPPED_TERM");
        EXPECT_EQ(AssertionOf([&] { GmViewSetShown(view, 12, true, SHOW_TYPES); }), "showType < SHOW_TYPES");
        EXPECT_EQ(AssertionOf([&] { GmViewSetShownAll(view, SHOW_TYPE_HUD_PREF, true); }), "No valid case for switch variable");
        // The trade button starts hidden by its own switch.
        EXPECT_FALSE(FrameIsShown(FrameGetChild(view, CONTROL_BTN_TRADE)));
    });
}

TEST_F(GameView, ADialogOpenedDuringACinematicAppearsAtItsEnd) {
    In([] {
        Map(1, false);
        const FrameId view = Create(GM_VIEW_CREATE_HUD_HIDDEN);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(view, 12)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, CONTROL_CINEMATIC)));
        const FrameId friends = GmViewOpenDialog(view, 13, true, nullptr);
        ASSERT_NE(friends, 0u);
        EXPECT_FALSE(FrameIsShown(friends));
        GmViewSetShownAll(view, SHOW_TYPE_CINEMATIC, true);
        EXPECT_TRUE(FrameIsShown(friends));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, 12)));
    });
}

TEST_F(GameView, AbsentElementsKeepOnlyTheirHideByte) {
    In([] {
        // A game map of chapter 1 has no district; hiding it by preference
        // leaves its byte set for when it is made.
        Map(1, false);
        PrefSetWindowVisible(10, false);
        PrefSetWindowVisible(4, false);
        const FrameId view = Create();
        EXPECT_FALSE(FrameGetChild(view, 76));
        EXPECT_EQ(GmViewGetHideByte(76), 1u << SHOW_TYPE_HUD_PREF);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(view, 12)));
        // Always shown elements ignore the visible bit.
        PrefSetWindowVisible(3, false);
        GmViewApplyHudPref(view, 0);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, 11)));
        EXPECT_EQ(AssertionOf([&] { GmViewApplyHudPref(view, 26); }), "customizeIndex < count");
    });
}

TEST_F(GameView, DialogsOpenToggleAndRemember) {
    In([] {
        Map(1, false);
        FrameId view = Create();
        // Toggling "Inventory" twice leaves it closed and forgotten.
        EXPECT_NE(GmViewToggleDialog(view, DLG_INVENTORY, nullptr), 0u);
        EXPECT_TRUE(PrefGetWindowVisible(62));
        EXPECT_EQ(GmViewToggleDialog(view, DLG_INVENTORY, nullptr), 0u);
        EXPECT_FALSE(DialogGetFrame(view, DLG_INVENTORY));
        EXPECT_FALSE(PrefGetWindowVisible(62));
        // Open twice without a parameter: the same frame; with one: rebuilt.
        const FrameId quest = GmViewOpenDialog(view, 39, true, nullptr);
        EXPECT_EQ(GmViewOpenDialog(view, 39, true, nullptr), quest);
        EXPECT_EQ(FrameGetChildId(quest), 18 + 39);
        int param = 0;
        const FrameId rebuilt = GmViewOpenDialog(view, 39, true, &param);
        EXPECT_TRUE(FrameIsValid(rebuilt));
        EXPECT_FALSE(FrameIsValid(quest));
        EXPECT_TRUE(FrameHasClass(rebuilt, UiCtlDlgProc));
        EXPECT_EQ(AssertionOf([&] { GmViewOpenDialog(view, GM_DIALOGS, true, nullptr); }), "row < arrsize(s_floatingDialogs)");

        // Reopened at the next view: remembered rows with an available
        // entry, and PartyMinions without one; never Announcement, nor a
        // row whose entry is unavailable.
        PrefSetWindowVisible(93, true); // PartyMinions
        PrefSetWindowVisible(58, true); // Friends, entry 4
        PrefSetWindowVisible(68, true); // ObserveSelect, entry 10: outposts only
        UiGameSetState(UI_GAME_STATE_LOADING);
        view = Create();
        EXPECT_TRUE(DialogGetFrame(view, DLG_PARTY_MINIONS));
        EXPECT_TRUE(DialogGetFrame(view, 13));
        EXPECT_FALSE(DialogGetFrame(view, 26));
        EXPECT_FALSE(DialogGetFrame(view, DLG_ANNOUNCEMENT));
        EXPECT_TRUE(DialogGetFrame(view, 39));
        GmViewCloseNpcDialogs(view);
    });
}

TEST_F(GameView, MovedDialogsStoreTheirPlacement) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        PrefWindow before;
        PrefGetWindow(GM_DIALOG_PREF_NONE, &before);
        const FrameId vendor = GmViewOpenDialog(view, DLG_VENDOR, true, nullptr);
        FrameSetPosition(vendor, FramePosition{ 0x02 | 0x04, 10, 20, 110, 220 });
        FrameId moved = vendor;
        FrameBroadcast(UI_MSG_DIALOG_MOVED, &moved, nullptr);
        PrefWindow stored;
        PrefGetWindow(GM_VENDOR_WINDOW_PREF, &stored);
        EXPECT_EQ(stored.flags & ~PREF_WINDOW_VISIBLE, 0x04u | 0x20u);
        EXPECT_EQ(stored.x1, 10.0f);
        EXPECT_EQ(stored.y2, 220.0f);
        PrefWindow after;
        PrefGetWindow(GM_DIALOG_PREF_NONE, &after);
        EXPECT_TRUE(PrefWindowEqual(before, after));
        // The placement comes back at the next opening of a row with one.
        const FrameId quest = GmViewOpenDialog(view, 39, true, nullptr);
        FrameSetPosition(quest, FramePosition{ 0x01, 5, 6, 7, 8 });
        moved = quest;
        FrameBroadcast(UI_MSG_DIALOG_MOVED, &moved, nullptr);
        GmViewOpenDialog(view, 39, false, nullptr);
        FramePosition position;
        FrameGetPosition(GmViewOpenDialog(view, 39, true, nullptr), &position);
        EXPECT_EQ(position.align, 0x01u);
        EXPECT_EQ(position.left, 5.0f);
    });
}

TEST_F(GameView, TemplateDialogs) {
    for (unsigned kind = 0; kind < 7; ++kind)
        EXPECT_EQ(GmViewGetTemplateDialog(kind), 46 + kind);
    EXPECT_EQ(AssertionOf([] { (void)GmViewGetTemplateDialog(7); }), "kind < arrsize(s_templateToDialogMap)");
    // Row 20 is no popup and is not remembered.
    EXPECT_EQ(GmViewGetDialogRow(DLG_INV_AUXILIARY).frameStyle, 0u);
    EXPECT_EQ(GmViewGetDialogRow(DLG_INV_AUXILIARY).openFlags & 1, 0u);
    EXPECT_EQ(GmViewGetDialogRow(DLG_TEMPLATES_MANAGE).windowPref, 87u);
}

int32_t MeasuredProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        *static_cast<FrameMsgMeasure *>(msg)->size = MathVec2{ 200, 50 };
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

TEST_F(GameView, TheScoreSummarySitsAboveTheBottom) {
    struct Case {
        uintptr_t param;
        float bottom;
    };
    for (const Case & k : { Case{ 0, 95 }, Case{ GM_VIEW_CREATE_HUD_HIDDEN, 195 } }) {
        In([&] {
            Map(1, false);
            const FrameId view = Create(k.param);
            const FrameId summary = FrameCreate(view, 0, CONTROL_SCORE_SUMMARY, MeasuredProc, nullptr, nullptr);
            FrameSetScreenSize(1280, 1024);
            IFrameLayoutPass();
            float viewSize[2];
            GmViewGetSize(viewSize);
            ASSERT_GT(viewSize[1], 200.0f);
            MathVec2 pos, size, parent;
            uint32_t align = 0;
            FrameGetRects(summary, &pos, &size, &parent, &align);
            EXPECT_FLOAT_EQ(pos.y, k.bottom) << k.param;
            EXPECT_EQ(size.y, 50.0f);
            EXPECT_FLOAT_EQ(pos.x + size.x / 2, viewSize[0] / 2) << k.param;
            UiGameSetState(UI_GAME_STATE_LOADING);
            GmViewGetSize(viewSize);
            EXPECT_EQ(viewSize[0], 0.0f);
        });
    }
}

TEST_F(GameView, TheWorldMapHidesTheHudWhileFullyOpen) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        GmViewToggleWorldMap(view);
        const FrameId map = FrameGetChild(view, CONTROL_WORLD_MAP);
        ASSERT_NE(map, 0u);
        EXPECT_EQ(FrameGetUserData(map), 0u);
        IFrameTimersUpdate(0.2f);
        EXPECT_FALSE(GmViewIsWorldMapFull());
        IFrameTimersUpdate(0.2f);
        EXPECT_TRUE(GmViewIsWorldMapFull());
        EXPECT_FALSE(FrameIsShown(FrameGetChild(view, 12)));
        EXPECT_TRUE(FrameIsShown(map));
        GmViewToggleWorldMap(view);
        EXPECT_FALSE(GmViewIsWorldMapFull());
        EXPECT_EQ(FrameGetUserData(map), 1u);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(view, 12)));
        // Fading out, it comes back on the next toggle.
        GmViewToggleWorldMap(view);
        EXPECT_EQ(FrameGetUserData(map), 0u);
    });
}

// Without a loaded map the pre-draw still asks the agent view for its
// models, and the 3D render draws the (empty) scene through the
// post-processing chain unless a cinematic or the open world map covers it.
TEST_F(GameView, ThePreDrawGathersAndTheRenderDrawsTheScene) {
    struct Case {
        const char * name;
        uintptr_t param;
        bool worldMapOpen;
        size_t clears;
    };
    const Case cases[] = {
        { "plain", 0, false, 1 },
        { "cinematic", GM_VIEW_CREATE_HUD_HIDDEN, false, 0 },
        { "world map open", 0, true, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        In([&] {
            Map(1, false);
            const FrameId view = Create(c.param);
            ASSERT_NE(view, 0u);
            if (c.worldMapOpen) {
                GmViewToggleWorldMap(view);
                IFrameTimersUpdate(0.4f);
                ASSERT_TRUE(GmViewIsWorldMapFull());
            }
            GmTestDrawCalls().clear();
            FrameMsgPreDraw preDraw = { 0.25f };
            CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
            EXPECT_EQ(GmTestDrawCalls(), std::vector<float>{ 0.25f });
            frgr::ClearCalls();
            FrameMsgRender render = {};
            CMsg::Lookup(view)->msg.Send(FRAME_MSG_RENDER, &render, nullptr);
            EXPECT_EQ(frgr::Of(DDI_CMD_CLEAR).size(), c.clears);
            UiGameSetState(UI_GAME_STATE_LOADING);
        });
    }
}

TEST(GmCinematic, BarHeights) {
    struct Case {
        float width, height, bar;
    };
    const Case cases[] = {
        { 1600, 1200, (1200 - 1600 / 1.85f) / 2 },
        { 1280, 1024, (1024 - 1280 / 1.85f) / 2 },
        { 3000, 1000, 1000 / 8.0f / 2 }, // wider than 1.85 : 1: the least bar
        { 1000, 2000, 2000 / 2.0f / 2 }, // tall: at most a quarter each
    };
    for (const Case & k : cases)
        EXPECT_FLOAT_EQ(GmCinematicGetBarHeight(k.width, k.height), k.bar) << k.width << " x " << k.height;
}

TEST_F(GameView, CinematicStartsAndEnds) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        const FrameId layer = FrameGetChild(view, CONTROL_CINEMATIC);
        ASSERT_NE(layer, 0u);
        FrameSetScreenSize(1280, 1024);
        // An end heard by a view made mid-cinematic changes nothing.
        FrameBroadcast(UI_MSG_CINE_ENDED, nullptr, nullptr);
        uint32_t counts[2] = { 1, 4 };
        FrameBroadcast(UI_MSG_CINE_SKIP_COUNT, counts, nullptr);
        EXPECT_FALSE(FrameGetChild(layer, 0));

        FrameBroadcast(UI_MSG_CINE_STARTED, nullptr, nullptr);
        const FrameId skip = FrameGetChild(layer, 0);
        ASSERT_NE(skip, 0u);
        EXPECT_TRUE(FrameGetChild(layer, 1) && FrameGetChild(layer, 2));
        EXPECT_TRUE(FrameGetChild(layer, 3)); // black at once for a new one
        EXPECT_TRUE(FrameGetChild(layer, 4)); // the title
        EXPECT_FALSE(FrameIsShown(FrameGetChild(layer, 5)));
        FrameBroadcast(UI_MSG_CINE_SKIP_COUNT, counts, nullptr);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(layer, 5)));
        // A second start replaces the skip children.
        FrameBroadcast(UI_MSG_CINE_STARTED, reinterpret_cast<void *>(1), nullptr);
        EXPECT_FALSE(FrameIsValid(skip));
        EXPECT_TRUE(FrameGetChild(layer, 0));
        IFrameLayoutPass();
        MathVec2 pos, size, parent;
        uint32_t align = 0;
        FrameGetRects(FrameGetChild(layer, 2), &pos, &size, &parent, &align);
        const float bar = GmCinematicGetBarHeight(parent.x, parent.y);
        EXPECT_FLOAT_EQ(size.y, bar);
        EXPECT_FLOAT_EQ(pos.y, parent.y - bar);
        MathRect margins;
        GmCinematicGetBarMargins(&margins);
        EXPECT_FLOAT_EQ(margins.y0, bar);

        FrameBroadcast(UI_MSG_CINE_ENDED, nullptr, nullptr);
        for (int32_t child : { 0, 1, 2, 5 })
            EXPECT_FALSE(FrameGetChild(layer, child)) << child;
        // The title of a resumed cinematic stays; the fade goes out.
        EXPECT_TRUE(FrameGetChild(layer, 4));
        uint32_t on = 1;
        FrameBroadcast(UI_MSG_CINEMATIC_BARS, &on, nullptr);
        EXPECT_TRUE(FrameGetChild(layer, 1));
        on = 0;
        FrameBroadcast(UI_MSG_CINEMATIC_BARS, &on, nullptr);
        EXPECT_FALSE(FrameGetChild(layer, 1));
    });
}

// String 1 of 10 characters and string 2 of 60, in English.
class NotifyTexts : public GameView {
protected:
    CFileTestDir m_dir{ L"zq-gmnotify" };
    std::wstring m_path;

    void SetUp () override {
        GameView::SetUp();
        static unsigned s_files = 0;
        m_path = m_dir.Path((L"notify" + std::to_wstring(++s_files) + L".dat").c_str());
        std::wstring sixty;
        for (int i = 0; i < 6; ++i)
            sixty += L"0123456789";
        EXPECT_TRUE(TestWriteFile(m_path, TextTestPlain(L"x") + TextTestPlain(L"0123456789") + TextTestPlain(sixty)));
        In([&] {
            TextSetDownloadFunc(nullptr, 4);
            const wchar_t * paths[] = { m_path.c_str() };
            TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
        });
    }
};

TEST_F(NotifyTexts, ShowOneAfterAnother) {
    std::vector<FrameId> items;
    In([&] {
        Map(1, false);
        const FrameId view = Create();
        const FrameId queue = FrameGetChild(view, CONTROL_NOTIFY_TEXT);
        ASSERT_NE(queue, 0u);
        // Module texts may be empty: those are not queued.
        EXPECT_FALSE(GmViewQueueNotifyText(view, L""));
        EXPECT_FALSE(GmViewQueueNotifyText(view, nullptr));
        ASSERT_TRUE(GmViewQueueNotifyText(view, TextEncode(1)));
        ASSERT_TRUE(GmViewQueueNotifyText(view, TextEncode(2)));
        for (FrameId child = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0); child; child = FrameGetRelative(queue, FRAME_REL_NEXT_CHILD, child))
            items.push_back(child);
        ASSERT_EQ(items.size(), 2u);
    });
    Settle();
    In([&] {
        EXPECT_FLOAT_EQ(GmNotifyTextGetDisplayTime(items[0]), 4.0f); // max(1 + 0.75 + 1, 4)
        EXPECT_FLOAT_EQ(GmNotifyTextGetDisplayTime(items[1]), 5.5f); // waiting: not shown yet
        IFrameTimersUpdate(3.9f);
        EXPECT_FLOAT_EQ(GmNotifyTextGetDisplayTime(items[1]), 5.5f);
        IFrameTimersUpdate(0.2f);
        EXPECT_FLOAT_EQ(GmNotifyTextGetDisplayTime(items[1]), 6.5f); // 1 + 4.5 + 1
    });
}

TEST_F(GameView, BlurbsShowForTwentyOneSecondsAndFlagTwoStartsAList) {
    In([] {
        CharCliBlurbClear();
        Map(1, false);
        const FrameId view = Create();
        const FrameId queue = FrameGetChild(view, CONTROL_BLURB);
        ASSERT_NE(queue, 0u);
        const FrameId blurb = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0);
        ASSERT_NE(blurb, 0u);
        const FrameId list = FrameGetChild(blurb, 0);
        auto isShown = [&] {
            uint32_t shown = 0;
            FrameNotifyParent(blurb, UI_FRAME_QUEUE_NOTIFY_IS_SHOWN, 0, &shown);
            return shown != 0;
        };
        auto lines = [&] {
            unsigned count = 0;
            for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
                ++count;
            return count;
        };
        // No lines yet: the window waits, finished.
        EXPECT_FALSE(isShown());
        const wchar_t * coded = TextEncode(5);
        UiMsgBlurb first{ coded, 0 };
        FrameBroadcast(UI_MSG_BLURB_ADDED, &first, nullptr);
        EXPECT_TRUE(isShown());
        FrameBroadcast(UI_MSG_BLURB_ADDED, &first, nullptr);
        EXPECT_EQ(lines(), 2u);
        IFrameTimersUpdate(20.9f);
        EXPECT_TRUE(isShown());
        // A line while shown starts the 21 s again.
        FrameBroadcast(UI_MSG_BLURB_ADDED, &first, nullptr);
        IFrameTimersUpdate(20.9f);
        EXPECT_TRUE(isShown());
        IFrameTimersUpdate(0.2f);
        EXPECT_FALSE(isShown());
        // A line with flag 2 replaces the list and shows it again.
        UiMsgBlurb fresh{ coded, CHAR_BLURB_FLAG_NEW_LIST };
        FrameBroadcast(UI_MSG_BLURB_ADDED, &fresh, nullptr);
        EXPECT_EQ(lines(), 1u);
        EXPECT_TRUE(isShown());
        // The window keeps the newest lines only.
        for (unsigned i = 0; i < CHAR_BLURBS_MAX + 5; ++i)
            FrameBroadcast(UI_MSG_BLURB_ADDED, &first, nullptr);
        EXPECT_EQ(lines(), CHAR_BLURBS_MAX);
    });
}

TEST(CharBlurbs, TheClientKeepsTheNewestOfTheList) {
    CharCliBlurbClear();
    EXPECT_TRUE(CharCliBlurbAdd(L"a", CHAR_BLURB_FLAG_HEADING));
    EXPECT_TRUE(CharCliBlurbAdd(L"b", CHAR_BLURB_FLAG_NEW_LIST));
    for (unsigned i = 0; i < CHAR_BLURBS_MAX; ++i)
        EXPECT_TRUE(CharCliBlurbAdd(i + 1 == CHAR_BLURBS_MAX ? L"last" : L"c", 0));
    EXPECT_FALSE(CharCliBlurbAdd(std::wstring(CHAR_BLURB_CHARS_MAX + 1, L'x').c_str(), 0));
    EXPECT_FALSE(CharCliBlurbAdd(nullptr, 0));
    unsigned cursor = 0, count = 0;
    CharBlurb line{};
    std::wstring lastText;
    while (CharCliBlurbEnum(&cursor, &line)) {
        ++count;
        lastText = line.codedText;
    }
    EXPECT_EQ(count, CHAR_BLURBS_MAX);
    EXPECT_EQ(lastText, L"last");
    cursor = 0;
    ASSERT_TRUE(CharCliBlurbEnum(&cursor, &line));
    EXPECT_STREQ(line.codedText, L"c"); // "a" went with the new list, "b" as the oldest
    CharCliBlurbClear();
}

TEST_F(GameView, AScreenFlashCoversTheViewAndFades) {
    In([] {
        Map(1, false);
        const FrameId view = Create();
        FrameSetScreenSize(1280, 1024);
        const FrameId first = GmViewScreenFlash(view, 0xffff0000);
        ASSERT_NE(first, 0u);
        EXPECT_EQ(FrameGetChild(view, 9), first);
        // Another flash starts over.
        const FrameId second = GmViewScreenFlash(view, 0xff00ff00);
        EXPECT_FALSE(FrameIsValid(first));
        EXPECT_EQ(FrameGetChild(view, 9), second);
        IFrameLayoutPass();
        IFrameContentUpdate(0.016f);
        EXPECT_LE(FrameGetOpacity(second), 0.5f);
    });
}

} // namespace
