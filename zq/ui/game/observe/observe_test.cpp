// The observer's game-select window against the loopback game server: the
// games it lists by category, the card, the observe request and its
// answer, the auto-observe countdown over the play queue, and the camera
// panel.
#include "zq/ui/game/guild/guildtest.h"
#include "zq/ui/game/observe/observe.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "base/rtl/rand.h"
#include "base/rtl/time.h"
#include "engine/text/textshowtest.h"
#include "zq/char/cli/charcompass.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcwire.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmcam.h"

#include <gtest/gtest.h>

#include <algorithm>

using texttest::Show;

namespace {

// Registered during static initialisation, since googletest takes environments only before the
// tests start running. Googletest owns the object from then on, so nothing here deletes it.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);
// The constructor of the static s_printer installs the report procedure before any test runs. The
// flush gets the line out even if the process ends right after the assert.
struct AssertPrinter {
    AssertPrinter() {
        ErrSetAssertReportProc([] (const char expr[], const char path[], int line) { fprintf(stderr, "ASSERT %s %s:%d\n", expr, path, line); fflush(stderr); });
    }
} s_printer;

// Child ids under the root frame. TearDown and the lookup helpers find the frames by these ids, so
// only one window and one panel should exist at a time.
constexpr int32_t SELECT_WINDOW = 46;
constexpr int32_t CAMERA_PANEL = 47;

struct Team {
    uint32_t color;
    bool emblem;
    const wchar_t * name;
};

// Builds the server's announcement of one game. value3 carries the server category and value4 the
// event, the pair that ObGameGetCategory sorts by: Game(30, 8, 0) is key 30 in category 2. The
// count goes out as given, while at most two team entries are filled.
McMsgObserveAdd Game (uint32_t key, uint32_t server, uint32_t event, unsigned teams = 2, uint32_t minutes = 5, uint32_t mission = 40) {
    McMsgObserveAdd m = {};
    m.code = MS_MSG_OBSERVE_ADD;
    m.gameKey = key;
    m.missionId = mission;
    m.minutes = minutes;
    m.value3 = server;
    m.value4 = event;
    m.teamCount = teams;
    for (unsigned i = 0; i < teams && i < 2; ++i) {
        m.teams[i].flags = 2;
        m.teams[i].color = 1 + i;
        m.teams[i].emblem[5] = 7;
        // The name travels as coded text, which is why it later shows as 1(North) and not as
        // North.
        StrCopy(m.teams[i].name, texttest::Coded(i ? L"South" : L"North").c_str(), 48);
    }
    return m;
}

// A game record made directly, for the functions that take a record and need neither a window nor
// the mission client. Its defaults match those of Game: mission 40 and two teams.
ObservedGame Record (uint32_t server, uint32_t event, uint32_t mission = 40, unsigned teams = 2) {
    ObservedGame g = {};
    g.gameKey = 1;
    g.gameMissionId = mission;
    g.gameValue3 = server;
    g.gameValue4 = event;
    g.teamCount = teams;
    g.teams[0].teamName = L"North";
    g.teams[1].teamName = L"South";
    return g;
}

// Turns a frame's coded text into a readable form that names string ids and their parameters
// instead of translated words: 835(1(North)|1(South)) is string 835 with two parameters, each of
// them string 1 around a team name.
std::wstring TextOf (FrameId text) {
    return Show(guildtest::TextOf(text).c_str());
}

// Drives the window from both ends. Open creates it, Publish feeds it games as the server would,
// Press and FrameNotifyParent stand in for the mouse, and Sent reads back what the client asked of
// the server. The static lookups start at the root frame on each call, so they stay right after a
// window is destroyed and made again.
class Observe : public guildtest::Guild {
protected:
    void SetUp () override {
        guildtest::Guild::SetUp();
        // The play queue outlives a window and a test, so it is emptied here; keys left from an
        // earlier test would otherwise be candidates for a pick.
        ObPlaylistGet() = {};
        In([] {
            // The flags outlive a window too. A category left closed or auto-observe left on would
            // change what the next test's window does when it opens.
            for (unsigned flag = OB_PREF_CAMERA; flag <= OB_PREF_CATEGORY_FIRST + OB_CATEGORY_PREFS; ++flag)
                PrefSetFlag(flag, 0);
        });
    }
    void TearDown () override {
        // Most tests leave their window open. It is destroyed here, before the base fixture takes
        // down what it set up; an id with no frame is skipped.
        In([] {
            for (const int32_t id : { SELECT_WINDOW, CAMERA_PANEL })
                if (const FrameId w = FrameGetChild(UiGetRootFrame(), id))
                    FrameDestroy(w);
        });
        guildtest::Guild::TearDown();
    }
    // The server announces the games and publishes them; the window has
    // rebuilt when this returns.
    void Publish (std::initializer_list<McMsgObserveAdd> games) {
        for (const McMsgObserveAdd & g : games)
            Send(g);
        // The publish message makes the games announced before it the whole list, not an addition
        // to it. A game left out of the next Publish is therefore gone, and Publish({}) empties
        // the window.
        Send(McMsgEmpty{ MS_MSG_OBSERVE_PUBLISH });
        Settle(5);
    }
    // Creates the window and returns its frame. The lambda writes w by reference, which works
    // because In has run it by the time it returns.
    FrameId Open () {
        FrameId w = 0;
        In([&] { w = FrameCreate(UiGetRootFrame(), 0, SELECT_WINDOW, ObserveSelect, nullptr, L"ObserveSelect"); });
        Settle(5);
        return w;
    }
    // The result covers the whole test so far, not just the messages since the last call: the
    // second observe request is found at index 1 and the count is then 2. Word 1 of an observe
    // request is the game key.
    std::vector<std::vector<uint32_t>> Sent (uint32_t code, unsigned expect = 0) { return SentOf(code, expect); }
    static FrameId Window () { return FrameGetChild(UiGetRootFrame(), SELECT_WINDOW); }
    static FrameId List () { return FrameGetChild(Window(), OB_SELECT_CHILD_LIST); }
    // The category frames are children of the page inside the scrolling view, not of the list
    // itself.
    static FrameId Categories () { return CtlViewGetPage(FrameGetChild(List(), OB_LIST_CHILD_VIEW)); }
    static FrameId Category (unsigned id) { return CtlFrameListGetItemFrameId(Categories(), (int32_t)id); }
    // Entries use the game key as their item id, so one is found by category and key. A game
    // listed under another category is not found here.
    static FrameId Entry (unsigned category, uint32_t key) { return CtlFrameListGetItemFrameId(FrameGetChild(Category(category), OB_CATEGORY_CHILD_LIST), (int32_t)key); }
    static FrameId Card (int32_t child) { return FrameGetChild(FrameGetChild(List(), OB_LIST_CHILD_CARD), child); }
    static bool ObserveEnabled () { return FrameIsEnabled(FrameGetChild(Window(), OB_SELECT_CHILD_OBSERVE)); }
    // Collects the category ids in sibling order from the first child on, so a test can check how
    // the categories are arranged and not just which exist.
    static std::vector<int32_t> CategoryOrder () {
        std::vector<int32_t> ids;
        const FrameId page = Categories();
        for (FrameId c = FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(page, FRAME_REL_NEXT_CHILD, c))
            ids.push_back(FrameGetChildId(c));
        return ids;
    }
    // Sends the notification an entry gives its parent when clicked, without mouse input, so the
    // tests cover how the category and the window respond to it.
    static void Press (FrameId entry, bool doubleClick) {
        FrameNotifyParent(entry, doubleClick ? OB_ENTRY_NOTIFY_DOUBLE_CLICK : OB_ENTRY_NOTIFY_PRESSED, 0, nullptr);
    }
};

} // namespace

// For server category 0 the event decides: 1 and 24 fall in category 0, 0 in category 10, 25 and
// 101 in category 12. The other server categories map by their own number, and 0xffffffff ends in
// 13, the same as 10 does.
TEST(ObserveNames, CategoryOfEveryServerCategoryAndEvent) {
    struct Case {
        uint32_t server, event;
        unsigned category;
    };
    const Case cases[] = {
        { 0, 1, 0 },
        { 0, 24, 0 },
        { 0, 0, 10 },
        { 0, 25, 12 },
        { 0, 101, 12 },
        { 1, 0, 7 },
        { 2, 3, 3 },
        { 3, 0, 4 },
        { 4, 0, 5 },
        { 5, 0, 8 },
        { 6, 0, 9 },
        { 7, 0, 6 },
        { 8, 0, 2 },
        { 9, 0, 1 },
        { 10, 0, 13 },
        { 0xffffffff, 2, 13 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(ObGameGetCategory(Record(c.server, c.event)), c.category) << c.server << " " << c.event;
}

TEST_F(Observe, HeaderTextsOfTheCategories) {
    struct Case {
        uint32_t server, event;
        const wchar_t * header;
    };
    // Event names where the table has one, else string 2670 with the
    // number; a server category past the names table is headed the same
    // way with its number.
    const Case cases[] = {
        { 0, 5, L"2663" },
        { 0, 0, L"2670(0)" },
        { 0, 30, L"2670(30)" },
        { 0, 101, L"2698" },
        { 0, 100, L"2697" },
        { 0, 102, L"31743" },
        { 3, 0, L"2666" },
        { 9, 0, L"69104" },
        { 13, 0, L"2670(13)" },
    };
    In([&] {
        for (const Case & c : cases) {
            const ObservedGame g = Record(c.server, c.event);
            // The record goes in beside the category because the category alone does not settle
            // the text: events 30 and 101 are both category 12, yet the first is headed 2670(30)
            // and the second 2698.
            EXPECT_EQ(Show(ObGameListHeaderText(ObGameGetCategory(g), g)), c.header) << c.server << " " << c.event;
        }
    });
}

TEST_F(Observe, EntryIconsByEventAndMission) {
    const unsigned typeThree = guildtest::MissionWhere([] (const MissionClientData & r) { return r.missionType == 3; });
    const unsigned typeSixteen = guildtest::MissionWhere([] (const MissionClientData & r) { return r.missionType == 16; });
    // One mission is searched for each stage band instead of being fixed by id, so the test
    // follows the mission table. 0 means none found yet, which works as the search starts at id 1.
    unsigned highStage = 0, lowStage = 0, noStage = 0;
    for (unsigned id = 1; id < MISSIONS; ++id) {
        const uint32_t type = ConstMissionGetClientData(id).missionType;
        const uint32_t stage = ConstMissionGetStage(id);
        // These missions have icons of their own whatever their stage, so they can't serve as
        // samples for the stage bands.
        if (type == 3 || type == 16 || id == 75)
            continue;
        if (stage >= 7 && !highStage)
            highStage = id;
        if (stage >= 1 && stage <= 6 && !lowStage)
            lowStage = id;
        if (stage == 0 && !noStage)
            noStage = id;
    }
    ASSERT_TRUE(highStage && lowStage && noStage);
    struct Case {
        uint32_t event, mission;
        int32_t icon;
    };
    // The first seven rows pair an event with a mission that gives no icon by itself, so the icon
    // can only come from the event. In the others the mission decides: event 30 with a stage of 7
    // or more gives 2, a stage from 1 to 6 gives 1, and stage 0 gives none.
    const Case cases[] = {
        { 1, noStage, 22 },
        { 2, noStage, 23 },
        { 3, noStage, 24 },
        { 4, noStage, 4 },
        { 12, noStage, 12 },
        { 13, noStage, 29 },
        { 14, noStage, 28 },
        { 20, typeThree, 0 },
        { 0, typeSixteen, 30 },
        { 0, 75, 3 },
        { 30, highStage, 2 },
        { 0, lowStage, 1 },
        { 0, noStage, OB_ENTRY_NO_ICON },
    };
    for (const Case & c : cases)
        EXPECT_EQ(ObGameEntryGetIcon(Record(0, c.event, c.mission)), c.icon) << c.event << " " << c.mission;
    // Mission 75 is of the staged type with a late stage, and still shows
    // icon 3.
    EXPECT_EQ(ConstMissionGetClientData(75).missionType, MISSION_TYPE_STAGED);
    EXPECT_GE(ConstMissionGetStage(75), 7u);
}

TEST_F(Observe, EntriesAreTitledByTheirTeamsAndShowTheEventOfSpecialGames) {
    Open();
    McMsgObserveAdd plain = Game(4, 3, 0, 2);
    // Replaces the coded name by plain characters. The braces check that the name is shown as it
    // is and not read as a format.
    StrCopy(plain.teams[1].name, L"Plain {name}", 48);
    // The four games cover two teams with an event, one team, no team and a plain name. By their
    // server categories they land in categories 0, 3, 4 and 4, which is where the lookups below
    // search.
    Publish({ Game(1, 0, 2, 2), Game(2, 2, 0, 1), Game(3, 3, 0, 0), plain });
    In([&] {
        const FrameId special = Entry(0, 1);
        ASSERT_TRUE(special);
        EXPECT_EQ(TextOf(FrameGetChild(special, OB_ENTRY_CHILD_TITLE)), L"835(1(North)|1(South))");
        EXPECT_EQ(TextOf(FrameGetChild(special, OB_ENTRY_CHILD_EVENT)), L"2685");
        EXPECT_TRUE(FrameGetChild(special, OB_ENTRY_CHILD_ICON));
        const FrameId one = Entry(3, 2);
        ASSERT_TRUE(one);
        // With a single team, string 834 takes the place of the second name.
        EXPECT_EQ(TextOf(FrameGetChild(one, OB_ENTRY_CHILD_TITLE)), L"835(1(North)|834)");
        // The event frame exists only where there is an event to show; this game is in category 3
        // with event 0.
        EXPECT_FALSE(FrameGetChild(one, OB_ENTRY_CHILD_EVENT));
        EXPECT_EQ(TextOf(FrameGetChild(Entry(4, 3), OB_ENTRY_CHILD_TITLE)), L"3");
        // A name that is no coded text is shown as its characters.
        EXPECT_EQ(TextOf(FrameGetChild(Entry(4, 4), OB_ENTRY_CHILD_TITLE)), L"835(1(North)|8(Plain {name}))");
    });
}

TEST_F(Observe, OpeningAsksForTheGamesAndListsThemByCategory) {
    const FrameId w = Open();
    EXPECT_EQ(Sent(MC_MSG_REQUEST_STATUS, 1).size(), 1u);
    In([&] {
        // Nothing listed yet: the empty text in the list's place.
        EXPECT_FALSE(FrameIsShown(List()));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(w, OB_SELECT_CHILD_EMPTY)));
        EXPECT_FALSE(ObserveEnabled());
    });
    // Announced out of order on purpose. Keys 30 and 20 share category 2, with 5 and 9 minutes,
    // key 10 goes to category 0 and key 40 to category 10.
    Publish({ Game(30, 8, 0), Game(10, 0, 3), Game(20, 8, 0, 2, 9), Game(40, 0, 0) });
    In([&] {
        EXPECT_TRUE(FrameIsShown(List()));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(w, OB_SELECT_CHILD_EMPTY)));
        EXPECT_EQ(CategoryOrder(), (std::vector<int32_t>{ 0, 2, 10 }));
        // Within a category the game running the shortest time first.
        const FrameId games = FrameGetChild(Category(2), OB_CATEGORY_CHILD_LIST);
        EXPECT_EQ(FrameGetChildId(FrameGetRelative(games, FRAME_REL_FIRST_CHILD, 0)), 30);
        // The first game of the first category is selected, and the card
        // shows it.
        EXPECT_TRUE(ObserveEnabled());
        EXPECT_EQ(TextOf(Card(OB_CARD_CHILD_TEAM1)), L"1(North)");
        EXPECT_TRUE(FrameIsShown(Card(OB_CARD_CHILD_TIME)));
    });
    // A window opened again within 15 seconds asks nothing and lists the
    // games known.
    In([&] { FrameDestroy(w); });
    Open();
    // Still one request in total, the one from the first opening.
    EXPECT_EQ(Sent(MC_MSG_REQUEST_STATUS).size(), 1u);
    // Nothing was published since the window was made again, so this entry comes from the games
    // the mission client still holds.
    In([&] { EXPECT_TRUE(Entry(10, 40)); });
}

TEST_F(Observe, TheLastGameOfACategoryTakesItAlongAndTheSelectedOneEmptiesTheCard) {
    Open();
    // Key 10 is alone in category 0, the first category, so the window selects it by itself.
    // Leaving it out of the next Publish removes the category and the selection together.
    Publish({ Game(10, 0, 3), Game(20, 3, 0), Game(21, 3, 0) });
    In([&] { ASSERT_EQ(CategoryOrder(), (std::vector<int32_t>{ 0, 4 })); });
    Publish({ Game(20, 3, 0), Game(21, 3, 0) });
    In([&] {
        EXPECT_EQ(CategoryOrder(), (std::vector<int32_t>{ 4 }));
        // The selected game went: the window picks the first again.
        EXPECT_TRUE(ObserveEnabled());
        uint32_t key = 0;
        FrameSendMessage(Category(4), OB_CATEGORY_MSG_GET_SELECTION, nullptr, &key);
        // Both games have run 5 minutes, so their order is a tie and either may be the one picked.
        EXPECT_TRUE(key == 20 || key == 21);
    });
    Publish({});
    In([&] {
        EXPECT_TRUE(CategoryOrder().empty());
        EXPECT_FALSE(ObserveEnabled());
        EXPECT_FALSE(FrameIsShown(Card(OB_CARD_CHILD_TEAM1)));
        EXPECT_FALSE(FrameIsShown(List()));
    });
}

TEST_F(Observe, AGamePublishedTwiceIsListedOnce) {
    Open();
    Publish({ Game(7, 2, 0), Game(7, 2, 0) });
    In([&] {
        std::vector<uint32_t> keys;
        // The collect message appends the listed keys to the vector it is given, so a second entry
        // for the same game would show up as a second 7.
        ObKeyCollect collect = { OB_COLLECT_ALL, &keys };
        FrameSendMessage(List(), OB_LIST_MSG_COLLECT, &collect, nullptr);
        EXPECT_EQ(keys, (std::vector<uint32_t>{ 7 }));
    });
}

// A category lists the game that started last first; an entry whose game
// the mission client no longer holds sorts last instead of ending the
// client.
TEST_F(Observe, EntriesByRunningMinutesAndAGoneGameLast) {
    Open();
    Publish({ Game(30, 3, 0, 2, 9), Game(31, 3, 0, 2, 2), Game(32, 3, 0, 2, 5) });
    In([&] {
        std::vector<int32_t> keys;
        const FrameId list = FrameGetChild(Category(4), OB_CATEGORY_CHILD_LIST);
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
            keys.push_back(FrameGetChildId(c));
        EXPECT_EQ(keys, (std::vector<int32_t>{ 31, 32, 30 }));
        const FrameId older = Entry(4, 30), newer = Entry(4, 31);
        // The compare answers true when its first entry belongs after its second: 30 has run 9
        // minutes and 31 only 2, so 30 goes below. Both directions are checked, as a sort needs
        // them to disagree.
        EXPECT_TRUE(ObGameCategoryCompare(older, newer));
        EXPECT_FALSE(ObGameCategoryCompare(newer, older));
        // Game 31 leaves the mission client while its entry is listed.
        MissionContext * context = MissionCliContext();
        TArray<ObservedGame *> & observed = context->observed;
        for (unsigned i = 0; i < observed.Count(); ++i)
            if (observed[i]->gameKey == 31) {
                // The record moves to the announced array, so the context still holds it while the
                // lookup among observed games no longer finds it. The last element fills the gap,
                // which changes the order of the array but not of the listed entries.
                context->announced.ArrayAdd(observed[i]);
                observed[i] = observed[observed.Count() - 1];
                observed.ArraySetCount(observed.Count() - 1);
                break;
            }
        ASSERT_FALSE(MissionCliFindObservedGame(31));
        // The answer is now reversed: 31 has the shorter time, but without a record it goes last.
        EXPECT_TRUE(ObGameCategoryCompare(newer, older));
        EXPECT_FALSE(ObGameCategoryCompare(older, newer));
        // The reset takes away game 30 as well. With neither game held, neither entry belongs
        // after the other, so the compare answers false.
        MissionObserveReset(context);
        EXPECT_FALSE(ObGameCategoryCompare(newer, older));
        // The card asked for a game that is gone shows nothing.
        const FrameId card = FrameGetChild(List(), OB_LIST_CHILD_CARD);
        const uint32_t key = 30;
        FrameSendMessage(card, OB_CARD_MSG_SET_GAME, const_cast<uint32_t *>(&key), nullptr);
        EXPECT_FALSE(FrameIsShown(Card(OB_CARD_CHILD_TEAM1)));
    });
}

TEST_F(Observe, ObserveSendsTheSelectedKeyAndWaitsForTheAnswer) {
    Open();
    // Key 10 has run the shorter time and is selected by default. Pressing 11 first makes the
    // request prove that the click counted and not the default.
    Publish({ Game(10, 2, 0), Game(11, 2, 0, 2, 50) });
    In([&] { Press(Entry(3, 11), false); });
    In([&] {
        FrameNotifyParent(FrameGetChild(Window(), OB_SELECT_CHILD_OBSERVE), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(ObserveEnabled());
        // Another game while the request is pending keeps the button off.
        Press(Entry(3, 10), false);
        EXPECT_FALSE(ObserveEnabled());
    });
    auto observe = Sent(MC_MSG_OBSERVE, 1);
    ASSERT_EQ(observe.size(), 1u);
    EXPECT_EQ(observe[0][1], 11u);
    // The answer reaches the window as a broadcast with no data; its arrival alone ends the wait.
    In([] { FrameBroadcast(UI_MSG_OBSERVE_ANSWER, nullptr, nullptr); });
    In([&] { EXPECT_TRUE(ObserveEnabled()); });
    // A double click presses the button: the game just selected.
    In([&] { Press(Entry(3, 10), true); });
    observe = Sent(MC_MSG_OBSERVE, 2);
    ASSERT_EQ(observe.size(), 2u);
    EXPECT_EQ(observe[1][1], 10u);
}

TEST_F(Observe, APendingRequestWithoutAnswerFreesTheButtonAtTheNextRequest) {
    Open();
    Publish({ Game(10, 2, 0) });
    In([&] { FrameNotifyParent(FrameGetChild(Window(), OB_SELECT_CHILD_OBSERVE), CTL_BTN_NOTIFY_CLICK, 0, nullptr); });
    In([&] { EXPECT_FALSE(ObserveEnabled()); });
    // Just past the 15 seconds after which the window asks for the games again. That second
    // request frees the button even though the observe request got no answer.
    Advance(15100);
    EXPECT_EQ(Sent(MC_MSG_REQUEST_STATUS, 2).size(), 2u);
    In([&] { EXPECT_TRUE(ObserveEnabled()); });
}

TEST_F(Observe, SelectingInOneCategoryClearsTheOther) {
    Open();
    Publish({ Game(10, 2, 0), Game(20, 3, 0) });
    In([&] {
        Press(Entry(3, 10), false);
        Press(Entry(4, 20), false);
        // Starts as 1 so that the 0 expected next can only come from the message having written
        // it.
        uint32_t key = 1;
        FrameSendMessage(Category(3), OB_CATEGORY_MSG_GET_SELECTION, nullptr, &key);
        EXPECT_EQ(key, 0u);
        FrameSendMessage(Category(4), OB_CATEGORY_MSG_GET_SELECTION, nullptr, &key);
        EXPECT_EQ(key, 20u);
        EXPECT_EQ(TextOf(Card(OB_CARD_CHILD_TEAM2)), L"1(South)");
    });
}

TEST_F(Observe, CollapseFlagsKeepClosedCategoriesClosed) {
    struct Case {
        uint32_t server;
        unsigned category;
        unsigned pref; // OB_CATEGORY_NO_PREF: none
    };
    // Server category 2 is category 3 (flag 30); 6 is category 9 and 10 is
    // 13, which keep no flag.
    const Case cases[] = { { 2, 3, 30 }, { 6, 9, OB_CATEGORY_NO_PREF }, { 10, 13, OB_CATEGORY_NO_PREF } };
    // Each case needs a new window, as a category reads its flag when it is made. The window of
    // the case before is still open at this point.
    for (const Case & c : cases) {
        In([&] {
            if (Window())
                FrameDestroy(Window());
        });
        Open();
        // The key is made from the server category, giving 21, 61 and 101, so the three cases
        // don't share a game.
        Publish({ Game(c.server * 10 + 1, c.server, 0) });
        In([&] {
            const FrameId category = Category(c.category);
            ASSERT_TRUE(category) << c.server;
            FrameNotifyParent(FrameGetChild(category, OB_CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0, nullptr);
            EXPECT_FALSE(FrameIsShown(FrameGetChild(category, OB_CATEGORY_CHILD_LIST)));
            if (c.pref != OB_CATEGORY_NO_PREF) {
                EXPECT_EQ(PrefGetFlag(c.pref), 1u);
            }
            // No other category's flag may change. For the two cases without a flag this covers
            // the whole range, so closing them must leave no trace.
            for (unsigned flag = OB_PREF_CATEGORY_FIRST; flag < OB_PREF_CATEGORY_FIRST + OB_CATEGORY_PREFS; ++flag) {
                if (flag != c.pref) {
                    EXPECT_EQ(PrefGetFlag(flag), 0u) << flag;
                }
            }
            // Closed: collected as closed, not as open.
            std::vector<uint32_t> closed, open;
            ObKeyCollect a = { OB_COLLECT_CLOSED, &closed }, b = { OB_COLLECT_OPEN, &open };
            FrameSendMessage(List(), OB_LIST_MSG_COLLECT, &a, nullptr);
            FrameSendMessage(List(), OB_LIST_MSG_COLLECT, &b, nullptr);
            EXPECT_EQ(closed.size(), 1u);
            EXPECT_TRUE(open.empty());
        });
        // A window made anew: closed with a flag, open without one.
        In([&] { FrameDestroy(Window()); });
        // Opened without a new Publish: the category is rebuilt from the games already known, and
        // only a stored flag can keep it closed.
        Open();
        In([&] { EXPECT_EQ(FrameIsShown(FrameGetChild(Category(c.category), OB_CATEGORY_CHILD_LIST)), c.pref == OB_CATEGORY_NO_PREF) << c.server; });
        // Flag 30 was set by the first case. Left set, it would fail the check of the next case,
        // which expects all category flags to be 0.
        In([] { PrefSetFlag(30, 0); });
    }
}

TEST_F(Observe, TheCardOfAOneTeamGameAndItsRunningTime) {
    Open();
    Publish({ Game(10, 2, 0, 1, 5) });
    In([&] {
        EXPECT_EQ(TextOf(Card(OB_CARD_CHILD_TEAM2)), L"834");
        EXPECT_EQ(TextOf(Card(OB_CARD_CHILD_VERSUS)), L"833");
        EXPECT_NE(TextOf(Card(OB_CARD_CHILD_MISSION)), L"");
    });
    std::wstring five;
    In([&] { five = TextOf(Card(OB_CARD_CHILD_TIME)); });
    // The expected text is built with the same encoder, so the test doesn't depend on how a time
    // is worded. The elapsed time is in seconds: 5 minutes are 300.
    In([&] { EXPECT_EQ(five, Show(TextEncodeFormat(OB_TEXT_TIME, TEXT_PARAM_CODED_FIRST, ConstTimeFormatElapsed(5 * 60), 0))); });
    // 90 seconds: one minute more at the second tick, not two.
    Advance(90500);
    In([&] { EXPECT_EQ(TextOf(Card(OB_CARD_CHILD_TIME)), Show(TextEncodeFormat(OB_TEXT_TIME, TEXT_PARAM_CODED_FIRST, ConstTimeFormatElapsed(6 * 60), 0))); });
}

TEST(ObservePlaylist, MergeKeepsListedKeysAndTheHistoryPosition) {
    // Seeded so that a run can be repeated. The queue is sorted before it is compared, because its
    // order after a merge is not part of what is tested.
    RandomContextSeed(7, 11);
    ObPlaylist p;
    p.queue = { 1, 2, 3 };
    p.history = { 4, 5, 6, 7 };
    p.position = 3;
    // Key 2 is no longer listed and leaves the queue; 8 is in neither list and joins it. 5 and 7
    // stay in the history only and are not queued again. The position moves from 3 to 1 and so
    // still points at 7.
    ObPlaylistMerge(p, { 1, 3, 5, 7, 8 });
    std::vector<uint32_t> queue = p.queue;
    std::sort(queue.begin(), queue.end());
    EXPECT_EQ(queue, (std::vector<uint32_t>{ 1, 3, 8 }));
    EXPECT_EQ(p.history, (std::vector<uint32_t>{ 5, 7 }));
    // Two removals below the position (4 at 0, 6 at 1 after it).
    EXPECT_EQ(p.position, 1u);
}

TEST(ObservePlaylist, PicksPassExcludedKeysThenWalkTheHistoryWithoutTheCurrentKey) {
    RandomContextSeed(3, 5);
    ObPlaylist p;
    p.queue = { 1, 2, 3 };
    p.excluded = { 2 };
    std::vector<uint32_t> picked;
    for (int i = 0; i < 2; ++i)
        picked.push_back(ObPlaylistPick(p));
    // The queue is taken in order and the excluded 2 is passed over but stays queued, so it can be
    // picked once it is no longer excluded.
    EXPECT_EQ(picked, (std::vector<uint32_t>{ 1, 3 }));
    EXPECT_EQ(p.queue, (std::vector<uint32_t>{ 2 }));
    // The queue yields only excluded keys: the history's walk, never the
    // current key twice in a row.
    uint32_t last = p.current;
    for (int i = 0; i < 6; ++i) {
        const uint32_t key = ObPlaylistPick(p);
        ASSERT_NE(key, 0u);
        EXPECT_NE(key, last);
        EXPECT_NE(key, 2u);
        last = key;
    }
    // One listed game that is the current one is not picked again.
    ObPlaylist single;
    single.queue = { 9 };
    EXPECT_EQ(ObPlaylistPick(single), 9u);
    EXPECT_EQ(ObPlaylistPick(single), 0u);
    EXPECT_EQ(single.current, 9u);
    // Nothing at all: 0.
    ObPlaylist none;
    EXPECT_EQ(ObPlaylistPick(none), 0u);
}

TEST(ObservePlaylist, TheWalkReshufflesOnceAndEndsOnExcludedKeys) {
    RandomContextSeed(1, 2);
    ObPlaylist p;
    p.history = { 1, 2, 3 };
    p.current = 3;
    p.position = 0;
    // Position 0 below n - 1: one reshuffle, then the walk down.
    const uint32_t key = ObPlaylistPick(p);
    EXPECT_NE(key, 0u);
    EXPECT_NE(key, 3u);
    std::vector<uint32_t> sorted = p.history;
    std::sort(sorted.begin(), sorted.end());
    // The reshuffle may change the order of the history but must neither lose nor repeat a key.
    EXPECT_EQ(sorted, (std::vector<uint32_t>{ 1, 2, 3 }));
    // Every other key excluded: nothing, the current key stays.
    ObPlaylist q;
    q.history = { 1, 2, 3 };
    q.current = 3;
    q.excluded = { 1, 2 };
    q.position = 2;
    EXPECT_EQ(ObPlaylistPick(q), 0u);
    EXPECT_EQ(q.current, 3u);
    // The shuffle is the seeded generator's: the same seed, the same order.
    std::vector<uint32_t> a = { 1, 2, 3, 4, 5, 6 }, b = a;
    RandomContextSeed(9, 9);
    ObPlaylistShuffle(a);
    // The first shuffle advanced the generator, so it must be seeded again for the second to draw
    // the same numbers.
    RandomContextSeed(9, 9);
    ObPlaylistShuffle(b);
    EXPECT_EQ(a, b);
}

TEST_F(Observe, AutoObserveCountsDownFifteenSecondsAndObservesAPick) {
    Open();
    Publish({ Game(10, 2, 0) });
    const FrameId autoObserve = FrameGetChild(Window(), OB_SELECT_CHILD_AUTO);
    In([&] {
        // The text frame exists only while the countdown runs, so its presence tells whether
        // auto-observe is counting.
        EXPECT_FALSE(FrameGetChild(autoObserve, OB_AUTO_CHILD_TEXT));
        FrameNotifyParent(FrameGetChild(autoObserve, OB_AUTO_CHILD_CHECK), CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
        EXPECT_EQ(PrefGetFlag(OB_PREF_AUTO), 1u);
        const std::wstring text = TextOf(FrameGetChild(autoObserve, OB_AUTO_CHILD_TEXT));
        EXPECT_NE(text.find(L"50511"), std::wstring::npos) << text;
        // String 1130 takes minutes and seconds: the countdown starts at 00 and 15.
        EXPECT_NE(text.find(L"1130(00|15)"), std::wstring::npos) << text;
    });
    Advance(14000);
    EXPECT_TRUE(Sent(MC_MSG_OBSERVE).empty());
    // The total is now 15.5 seconds. Nothing was sent at 14, so the request falls at the end of
    // the countdown and not at its start.
    Advance(1500);
    auto observe = Sent(MC_MSG_OBSERVE, 1);
    ASSERT_EQ(observe.size(), 1u);
    EXPECT_EQ(observe[0][1], 10u);
    // Unchecked: the countdown text goes and the flag is cleared.
    In([&] {
        FrameNotifyParent(FrameGetChild(autoObserve, OB_AUTO_CHILD_CHECK), CTL_BTN_NOTIFY_UNCHECKED, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(autoObserve, OB_AUTO_CHILD_TEXT));
        EXPECT_EQ(PrefGetFlag(OB_PREF_AUTO), 0u);
    });
}

TEST_F(Observe, AutoObserveWithEveryGameClosedRestartsWithoutObserving) {
    In([] {
        // Closes category 3, where server category 2 puts the game, and turns auto-observe on.
        // Both flags are set before Open because the window takes them up as it is made.
        PrefSetFlag(OB_PREF_CATEGORY_FIRST + 3, 1);
        PrefSetFlag(OB_PREF_AUTO, 1);
    });
    Open();
    Publish({ Game(10, 2, 0) });
    const FrameId autoObserve = FrameGetChild(Window(), OB_SELECT_CHILD_AUTO);
    In([&] {
        // The flag set: checked and counting at once.
        EXPECT_TRUE(CtlBtnIsChecked(FrameGetChild(autoObserve, OB_AUTO_CHILD_CHECK)));
        EXPECT_TRUE(FrameGetChild(autoObserve, OB_AUTO_CHILD_TEXT));
    });
    // Long enough for two countdowns of 15 seconds, so the test also covers the one that follows
    // an empty pick.
    Advance(31000);
    EXPECT_TRUE(Sent(MC_MSG_OBSERVE).empty());
    In([&] { EXPECT_TRUE(FrameGetChild(autoObserve, OB_AUTO_CHILD_TEXT)); });
}

TEST_F(Observe, TheCameraPanelSwitchesTheOverviewCameraAndKeepsItsFlags) {
    struct Case {
        bool camera, flag24, flag25;
        bool checked, hidden;
    };
    // The camera box is checked only when the overview camera is requested and its flag is set;
    // the first and last rows each lack one of the two. The other box follows its own flag alone.
    const Case cases[] = {
        { false, true, false, false, false },
        { true, true, true, true, true },
        { true, false, false, false, false },
    };
    for (const Case & c : cases) {
        In([&] {
            GmCamSetRequest(CAM_REQUEST_OVERVIEW, c.camera);
            PrefSetFlag(OB_PREF_CAMERA, c.flag24);
            PrefSetFlag(OB_PREF_HIDE_UI, c.flag25);
            const FrameId panel = FrameCreate(UiGetRootFrame(), 0, CAMERA_PANEL, ObAutoCameraProc, nullptr, L"ObserveAuto");
            EXPECT_EQ(CtlBtnIsChecked(FrameGetChild(panel, OB_CAMERA_CHILD_CHECK)), c.checked);
            EXPECT_EQ(CtlBtnIsChecked(FrameGetChild(panel, OB_CAMERA_CHILD_HIDE_UI)), c.hidden);
            // 130 wide inside its margins, however wide its box's label.
            MathRect margins{};
            FrameGetMargins(panel, &margins);
            MathVec2 size{};
            FrameMeasure(&size, panel, { 600, 400 });
            // The measured size includes the margins, so they are taken off before comparing with
            // the fixed width. The 600 offered leaves room for a wider panel.
            EXPECT_EQ(size.x - (margins.x0 + margins.x1), OB_CAMERA_WIDTH);
            FrameDestroy(panel);
        });
    }
    In([&] {
        GmCamSetRequest(CAM_REQUEST_OVERVIEW, true);
        PrefSetFlag(OB_PREF_CAMERA, 1);
        const FrameId panel = FrameCreate(UiGetRootFrame(), 0, CAMERA_PANEL, ObAutoCameraProc, nullptr, L"ObserveAuto");
        FrameNotifyParent(FrameGetChild(panel, OB_CAMERA_CHILD_CHECK), CTL_BTN_NOTIFY_UNCHECKED, 0, nullptr);
        EXPECT_FALSE(GmCamGetRequest(CAM_REQUEST_OVERVIEW));
        EXPECT_EQ(PrefGetFlag(OB_PREF_CAMERA), 0u);
        FrameNotifyParent(FrameGetChild(panel, OB_CAMERA_CHILD_CHECK), CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
        EXPECT_TRUE(GmCamGetRequest(CAM_REQUEST_OVERVIEW));
        EXPECT_EQ(PrefGetFlag(OB_PREF_CAMERA), 1u);
        FrameNotifyParent(FrameGetChild(panel, OB_CAMERA_CHILD_HIDE_UI), CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
        EXPECT_EQ(PrefGetFlag(OB_PREF_HIDE_UI), 1u);
        FrameDestroy(panel);
        // The camera request is not part of the panel and outlives it, and TearDown doesn't reset
        // it, so it is turned off here.
        GmCamSetRequest(CAM_REQUEST_OVERVIEW, false);
    });
    // Two messages in all, one for each switch of the camera box: 0 when unchecked, then 1 when
    // checked. Setting the request directly or hiding the interface adds none.
    const auto views = Sent(CHAR_MSG_GAME_VIEW, 2);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0][1], 0u);
    EXPECT_EQ(views[1][1], 1u);
}
