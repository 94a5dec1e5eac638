// The map's clock, feats, progress bars, configuration and observable
// games.
#include "zq/mission/cli/mcfixture.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/math.h"

using namespace mctest;

namespace {

// Each test plays the game server: it sends messages with Server, moves time with Advance, and
// checks what the mission client then stores and posts to the windows. Client getters run inside
// In, while posts and sent messages are read from outside it. Posts pile up until D().posts is
// cleared, so a count covers everything since the last clear, and several tests clear first to
// isolate one step. Messages the client sends are taken out by Received and ReceivedCodes. The
// small builder functions make zeroed messages, so a field or text left unset arrives as zero or
// empty.
class Stores : public MissionTest {
protected:
    // The caption is copied without a length check, so it must fit the message's array. Elapsed,
    // limit and the clock's reading share one unit, the one Advance takes.
    void StartClock (uint32_t elapsed, uint32_t limit, uint32_t flags = 0, const wchar_t caption[] = L"Go") {
        McMsgClockStart m = {};
        m.code = MS_MSG_CLOCK_START;
        std::wcscpy(m.caption, caption);
        m.flags = flags;
        m.elapsed = elapsed;
        m.limit = limit;
        Server(m);
    }
    // Only for a clock that exists: the expectation inside fails the test when there is none. A
    // test for an absent clock has to call MissionCliGetClock itself.
    uint32_t Clock () {
        uint32_t ms = 0;
        In([&ms] { EXPECT_TRUE(MissionCliGetClock(&ms)); });
        return ms;
    }
};

TEST_F(Stores, CountDownClock) {
    // With flags 2 the clock reads what is left of the limit: 60000 - 10000 = 50000. The tests
    // that pass no flags read the elapsed time instead.
    StartClock(10000, 60000, 2);
    EXPECT_EQ(Clock(), 50000u);
    std::vector<Post> changed = PostsOf(UI_MSG_MISSION_CLOCK_CHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].words, (std::vector<uint32_t>{ 0, 1 }));
    EXPECT_EQ(changed[0].text, L"Go");
    // Elapsed time reaches 10000 + 50000 = 60000, exactly the limit.
    Advance(50000);
    EXPECT_EQ(Clock(), 0u);
    // Now 130000 have elapsed against a limit of 60000. An unsigned subtraction would wrap to a
    // huge value here, so the reading has to be held at 0.
    Advance(70000);
    EXPECT_EQ(Clock(), 0u);
}

TEST_F(Stores, CountUpClockStoppedKeepsItsValue) {
    StartClock(0, 0);
    Advance(500);
    EXPECT_EQ(Clock(), 500u);
    // The stop message brings its own final value: 1234 replaces the 500 counted locally, and the
    // later Advance no longer moves it.
    Server(McMsgValue{ MS_MSG_CLOCK_STOP, 1234 });
    Advance(100000);
    EXPECT_EQ(Clock(), 1234u);
    // While stopped a value is taken when it differs.
    D().posts.clear();
    Server(McMsgValue{ MS_MSG_CLOCK_VALUE, 1234 });
    EXPECT_TRUE(PostsOf(UI_MSG_MISSION_CLOCK_CHANGED).empty());
    Server(McMsgValue{ MS_MSG_CLOCK_VALUE, 99 });
    EXPECT_EQ(Clock(), 99u);
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_CLOCK_CHANGED).size(), 1u);
}

TEST_F(Stores, RunningClockValueOnlyShrinksTheElapsedTime) {
    StartClock(5000, 0);
    D().posts.clear();
    // A running clock at 5000 ignores the later value 8000 and posts nothing, but takes the
    // earlier value 2000. The client can therefore be set back by the server, never pushed forward
    // by this message.
    Server(McMsgValue{ MS_MSG_CLOCK_VALUE, 8000 });
    EXPECT_EQ(Clock(), 5000u);
    EXPECT_TRUE(PostsOf(UI_MSG_MISSION_CLOCK_CHANGED).empty());
    Server(McMsgValue{ MS_MSG_CLOCK_VALUE, 2000 });
    EXPECT_EQ(Clock(), 2000u);
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_CLOCK_CHANGED).size(), 1u);
}

TEST_F(Stores, ClockCaptionReplaceAndRemove) {
    StartClock(0, 0, 0);
    McMsgClockCaption caption = {};
    caption.code = MS_MSG_CLOCK_CAPTION;
    std::wcscpy(caption.caption, L"Hold");
    caption.flag = 1;
    Server(caption);
    std::vector<Post> changed = PostsOf(UI_MSG_MISSION_CLOCK_CHANGED);
    // One post comes from the start and one from the caption change, in that order, so the
    // caption's is at index 1.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].words[0], 1u);
    EXPECT_EQ(changed[1].text, L"Hold");
    // A new start replaces the clock after posting its removal.
    StartClock(0, 100);
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_CLOCK_REMOVED).size(), 1u);
    Server(McMsgEmpty{ MS_MSG_CLOCK_REMOVE });
    // The count is cumulative: the first removal was posted by the replacing start, the second by
    // this message.
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_CLOCK_REMOVED).size(), 2u);
    // A nonzero start value shows that the getter writes 0 when it fails, rather than leaving the
    // caller's variable alone.
    uint32_t ms = 7;
    In([&ms] { EXPECT_FALSE(MissionCliGetClock(&ms)); });
    EXPECT_EQ(ms, 0u);
    // Messages for an absent clock are ignored.
    D().posts.clear();
    Server(McMsgValue{ MS_MSG_CLOCK_VALUE, 5 });
    Server(McMsgValue{ MS_MSG_CLOCK_STOP, 5 });
    Server(caption);
    Server(McMsgEmpty{ MS_MSG_CLOCK_REMOVE });
    EXPECT_TRUE(D().posts.empty());
}

// The feat always goes to group 3, subgroup 2, the pair the getters look up; a test wanting
// another group overwrites the field afterwards. The names must fit the message's array, since
// neither their count nor their length is checked.
McMsgFeatAdd Feat (unsigned slot, const wchar_t text[], std::vector<const wchar_t *> names) {
    McMsgFeatAdd m = {};
    m.code = MS_MSG_FEAT_ADD;
    m.group = 3;
    m.kind = 1;
    m.subgroup = 2;
    m.slot = slot;
    m.value = 10 + slot;
    std::wcscpy(m.text, text);
    m.nameCount = (uint32_t)names.size();
    for (size_t i = 0; i < names.size(); ++i)
        std::wcscpy(m.names[i], names[i]);
    return m;
}

TEST_F(Stores, FeatsFillGroupsAndANewListReplacesACompleteOne) {
    Server(Feat(0, L"First", { L"Ann", L"Bo" }));
    // Slot 1 is skipped on purpose: slots may arrive with gaps, and the gap must read as null
    // although a higher slot is filled.
    Server(Feat(2, L"Third", {}));
    In([] {
        // The leading :: is needed because the builder function Feat in this namespace hides the
        // client's type of the same name.
        const ::Feat * f = MissionCliGetFeat(3, 2, 0);
        ASSERT_TRUE(f);
        EXPECT_STREQ(f->text, L"First");
        ASSERT_EQ(f->nameCount, 2u);
        EXPECT_STREQ(f->names[1], L"Bo");
        // Entries past nameCount are null, so a reader may also stop at the first null name.
        EXPECT_FALSE(f->names[2]);
        EXPECT_FALSE(MissionCliGetFeat(3, 2, 1));
        const ::Feat * empty = MissionCliGetFeat(3, 2, 2);
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->nameCount, 0u);
        for (const wchar_t * name : empty->names)
            EXPECT_FALSE(name);
    });
    // A feat stored over a filled slot replaces it (the old one is freed:
    // the leak check at exit would see it otherwise).
    Server(Feat(0, L"Again", { L"Cy" }));
    In([] { EXPECT_STREQ(MissionCliGetFeat(3, 2, 0)->text, L"Again"); });
    Server(McMsgValue2{ MS_MSG_FEATS_DONE, 3, 2 });
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_FEATS_READY)[0].words, (std::vector<uint32_t>{ 3, 2 }));
    // The group was marked complete, so this feat begins a new list: slot 0 is gone, where before
    // completion it would have stayed beside slot 1.
    Server(Feat(1, L"New", {}));
    In([] {
        EXPECT_FALSE(MissionCliGetFeat(3, 2, 0));
        EXPECT_STREQ(MissionCliGetFeat(3, 2, 1)->text, L"New");
    });
    // Completion of an unknown group does nothing.
    D().posts.clear();
    Server(McMsgValue2{ MS_MSG_FEATS_DONE, 9, 9 });
    EXPECT_TRUE(D().posts.empty());
}

TEST_F(Stores, FeatGroupsStopAtTheirBound) {
    CLogCapture log;
    // Groups 0 to 68 are sent for a bound of 64. Groups 0 to 63 are kept, and group 64 is the
    // first one refused and logged.
    for (unsigned i = 0; i < MISSION_FEAT_GROUPS_MAX + 5; ++i) {
        McMsgFeatAdd m = Feat(255, L"Line", {});
        m.group = i;
        Server(m);
    }
    In([] {
        EXPECT_EQ(MissionCliContext()->feats.Count(), MISSION_FEAT_GROUPS_MAX);
        EXPECT_TRUE(MissionCliGetFeat(MISSION_FEAT_GROUPS_MAX - 1, 2, 255));
        EXPECT_FALSE(MissionCliGetFeat(MISSION_FEAT_GROUPS_MAX, 2, 255));
    });
    EXPECT_TRUE(log.Contains("Mission: feat group 64/2 refused, 64 groups are kept already"));
}

TEST_F(Stores, FeatRequestsAnswerFromFreshLists) {
    In([] { MissionCliRequestFeats(3, 2); });
    std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, MC_MSG_REQUEST_FEATS);
    EXPECT_EQ(sent[0].Word(1), 3u);
    EXPECT_EQ(sent[0].Word(2), 2u);
    Server(Feat(0, L"One", {}));
    Server(McMsgValue2{ MS_MSG_FEATS_DONE, 3, 2 });
    // Drops the ready post caused by the completion message, so that the count below sees only the
    // answer to the repeated request.
    D().posts.clear();
    // One step short of 60000 after completion the list still counts as fresh: the request is
    // answered by a local ready post and nothing goes to the server. The single step below reaches
    // 60000, and the same request is sent again.
    Advance(59999);
    In([] { MissionCliRequestFeats(3, 2); });
    EXPECT_TRUE(ReceivedCodes().empty());
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_FEATS_READY).size(), 1u);
    Advance(1);
    In([] { MissionCliRequestFeats(3, 2); });
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ MC_MSG_REQUEST_FEATS });
}

// Rate and fill travel as the bit patterns of floats in integer fields, hence MathFloatBits; a
// plain conversion would turn 0.5 into 0.
McMsgProgressAdd Bar (uint32_t id, const wchar_t title[], float rate, float fill, uint32_t style = 0x80) {
    McMsgProgressAdd m = {};
    m.code = MS_MSG_PROGRESS_ADD;
    m.id = id;
    std::wcscpy(m.title, title);
    m.style = style;
    m.rate = MathFloatBits(rate);
    m.fill = MathFloatBits(fill);
    m.valueA = 1;
    m.valueB = 2;
    return m;
}

TEST_F(Stores, ProgressBars) {
    Server(Bar(4, L"Capture", 0.25f, 0.5f));
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_PROGRESS_ADDED)[0].words, std::vector<uint32_t>{ 4 });
    In([] {
        MissionProgress p;
        ASSERT_TRUE(MissionCliGetProgress(4, &p));
        EXPECT_STREQ(p.title, L"Capture");
        EXPECT_FALSE(p.text) << "an empty string is none";
        // The style is read as a signed byte: 0x80 is 128, and 128 - 256 = -128.
        EXPECT_EQ(p.style, -128);
        EXPECT_FLOAT_EQ(p.fill, 0.5f);
        // Fill grows by rate times the argument: 0.5 + 0.25 * 1 = 0.75. Ten more would give 3.25
        // and is held at 1, and -100 would give -24 and is held at 0.
        MissionCliAdvanceProgress(1.0f);
        ASSERT_TRUE(MissionCliGetProgress(4, &p));
        EXPECT_FLOAT_EQ(p.fill, 0.75f);
        MissionCliAdvanceProgress(10.0f);
        ASSERT_TRUE(MissionCliGetProgress(4, &p));
        EXPECT_FLOAT_EQ(p.fill, 1.0f);
        MissionCliAdvanceProgress(-100.0f);
        ASSERT_TRUE(MissionCliGetProgress(4, &p));
        EXPECT_FLOAT_EQ(p.fill, 0.0f);
        EXPECT_FALSE(MissionCliGetProgress(5, &p));
        // A failed lookup clears the caller's struct, so nothing of bar 4 is left in it.
        EXPECT_EQ(p.barId, 0u);
    });
    McMsgProgressUpdate update = { MS_MSG_PROGRESS_UPDATE, 4, 3, MathFloatBits(0.0f), MathFloatBits(0.3f), 7, 8 };
    Server(update);
    // The title stays empty here. This message replaces both texts, so the old title is removed
    // and reads as null instead of being kept.
    McMsgProgressTexts texts = {};
    texts.code = MS_MSG_PROGRESS_TEXTS;
    texts.id = 4;
    std::wcscpy(texts.text, L"Hold the gate");
    Server(texts);
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_PROGRESS_CHANGED).size(), 2u);
    In([] {
        MissionProgress p;
        ASSERT_TRUE(MissionCliGetProgress(4, &p));
        EXPECT_EQ(p.style, 3);
        EXPECT_EQ(p.valueA, 7u);
        EXPECT_FALSE(p.title);
        EXPECT_STREQ(p.text, L"Hold the gate");
    });
    Server(McMsgValue{ MS_MSG_PROGRESS_REMOVE, 4 });
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_PROGRESS_REMOVED)[0].words, (std::vector<uint32_t>{ 4, 1 })) << "still readable when the removal is posted";
    In([] {
        MissionProgress p;
        EXPECT_FALSE(MissionCliGetProgress(4, &p));
    });
}

// Progress messages the bars cannot take are logged and ignored.
TEST_F(Stores, CorruptProgressMessagesAreIgnored) {
    Server(Bar(4, L"Kept", 0.0f, 0.5f));
    D().posts.clear();
    Server(Bar(4, L"Again", 0.0f, 0.1f)); // in use
    // Only one bar is in use at this point, so 32 and 200 are refused for the id itself and not
    // because the bars are full.
    Server(Bar(32, L"Past", 0.0f, 0.1f));
    Server(Bar(200, L"Far", 0.0f, 0.1f));
    Server(McMsgValue{ MS_MSG_PROGRESS_REMOVE, 9 });
    Server(McMsgValue{ MS_MSG_PROGRESS_REMOVE, 40 });
    McMsgProgressUpdate update = { MS_MSG_PROGRESS_UPDATE, 9, 0, 0, 0, 0, 0 };
    Server(update);
    McMsgProgressTexts texts = {};
    texts.code = MS_MSG_PROGRESS_TEXTS;
    texts.id = 31;
    Server(texts);
    EXPECT_TRUE(D().posts.empty());
    In([] {
        MissionProgress p;
        ASSERT_TRUE(MissionCliGetProgress(4, &p));
        EXPECT_STREQ(p.title, L"Kept");
        EXPECT_EQ(MissionCliContext()->progress.Count(), 1u);
    });
}

TEST_F(Stores, ConfigurationTables) {
    McMsgConfigValue value = {};
    value.code = MS_MSG_CONFIG3;
    std::wcscpy(value.name, L"MaxParty");
    value.value = 8;
    Server(value);
    // The same name sent again overwrites its entry, so table 3 ends with one entry of value 6.
    value.value = 6;
    Server(value);
    // The same name in table 1 is a separate entry: 99 here leaves the 6 in table 3 untouched.
    value.code = MS_MSG_CONFIG1;
    value.value = 99;
    Server(value);
    McMsgConfigText text = {};
    text.code = MS_MSG_CONFIG2;
    std::wcscpy(text.name, L"Motd");
    std::wcscpy(text.text, L"Hello");
    Server(text);
    std::wcscpy(text.text, L"Bye");
    Server(text);
    In([] {
        EXPECT_EQ(MissionCliGetConfigInt("MaxParty", -1), 6);
        EXPECT_EQ(MissionCliGetConfigInt("Other", -1), -1);
        uint32_t v = 0;
        ASSERT_TRUE(MissionCliGetConfigValue(1, "MaxParty", &v));
        EXPECT_EQ(v, 99u);
        EXPECT_STREQ(MissionCliGetConfigText("Motd"), L"Bye");
        // The array counts from 0, so config[2] is the table filled by MS_MSG_CONFIG3, the one
        // MissionCliGetConfigInt reads.
        EXPECT_EQ(MissionCliContext()->config[2].Count(), 1u);
        MissionCliResetContext(MissionCliContext());
        EXPECT_EQ(MissionCliGetConfigInt("MaxParty", -1), -1);
    });
}

TEST_F(Stores, ConfigurationTablesAreBounded) {
    CLogCapture log;
    McMsgConfigValue value = {};
    value.code = MS_MSG_CONFIG3;
    // The <= is deliberate: it sends 1025 names, N0 to N1024, one more than the table holds, so
    // exactly the last is refused.
    for (unsigned i = 0; i <= MISSION_CONFIG_ENTRIES_MAX; ++i) {
        std::swprintf(value.name, 128, L"N%u", i);
        value.value = i;
        Server(value);
    }
    EXPECT_TRUE(log.Contains("Mission: configuration N1024 of table 3 refused, it holds 1024 already"));
    // A name kept is still set again.
    std::wcscpy(value.name, L"N5");
    value.value = 55;
    Server(value);
    In([] {
        EXPECT_EQ(MissionCliContext()->config[2].Count(), MISSION_CONFIG_ENTRIES_MAX);
        EXPECT_EQ(MissionCliGetConfigInt("N1024", -1), -1);
        EXPECT_EQ(MissionCliGetConfigInt("N5", -1), 55);
    });
}

// Only the first teams entries are filled, so the count must not exceed the message's array. The
// rest stay zero, which the tests use to check unused teams.
McMsgObserveAdd Game (uint32_t key, unsigned teams) {
    McMsgObserveAdd m = {};
    m.code = MS_MSG_OBSERVE_ADD;
    m.gameKey = key;
    m.missionId = 40;
    m.minutes = 12;
    m.value3 = 3;
    m.teamCount = teams;
    for (unsigned i = 0; i < teams; ++i) {
        m.teams[i].flags = 2;
        m.teams[i].color = 1 + i;
        m.teams[i].emblem[5] = 0x1234;
        std::wcscpy(m.teams[i].name, i ? L"South" : L"North");
    }
    return m;
}

TEST_F(Stores, ObservableGamesAppearWithEachPublish) {
    Server(Game(100, 2));
    Server(Game(200, 1));
    In([] { EXPECT_EQ(MissionCliGetObservedCount(), 0u); });
    Server(McMsgEmpty{ MS_MSG_OBSERVE_PUBLISH });
    // Announced after the publish, so it waits for the next one: it can be neither found nor
    // observed until then.
    Server(Game(300, 0));
    In([] {
        ASSERT_EQ(MissionCliGetObservedCount(), 2u);
        const ObservedGame * g = MissionCliGetObservedGame(0);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->gameKey, 100u);
        EXPECT_STREQ(g->teams[1].teamName, L"South");
        // The team was sent with flags 2, which reads back as teamHasEmblem 1 and teamFlagA 0.
        EXPECT_EQ(g->teams[1].teamHasEmblem, 1u);
        EXPECT_EQ(g->teams[1].teamFlagA, 0u);
        EXPECT_EQ(g->teams[1].emblem[5], 0x1234u);
        const ObservedGame * one = MissionCliFindObservedGame(200);
        ASSERT_TRUE(one);
        EXPECT_EQ(one->teamCount, 1u);
        EXPECT_FALSE(one->teams[1].teamName);
        EXPECT_EQ(one->teams[1].teamColor, 0u);
        EXPECT_FALSE(MissionCliFindObservedGame(300));
        EXPECT_TRUE(MissionCliObserveGame(200));
        // A refused game sends nothing, which is why only the request for game 200 is received
        // below.
        EXPECT_FALSE(MissionCliObserveGame(300));
    });
    std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, MC_MSG_OBSERVE);
    EXPECT_EQ(sent[0].Word(1), 200u);
    Server(McMsgEmpty{ MS_MSG_OBSERVE_PUBLISH });
    In([] {
        // A publish replaces the list rather than adding to it: games 100 and 200 are gone and
        // only 300 remains.
        ASSERT_EQ(MissionCliGetObservedCount(), 1u);
        EXPECT_EQ(MissionCliGetObservedGame(0)->gameKey, 300u);
    });
    // A publish of nothing empties the list and still tells the windows.
    Server(McMsgEmpty{ MS_MSG_OBSERVE_PUBLISH });
    In([] { EXPECT_EQ(MissionCliGetObservedCount(), 0u); });
    EXPECT_EQ(PostsOf(UI_MSG_MISSION_OBSERVE_CHANGED).size(), 3u);
}

TEST_F(Stores, ObservableGamesAnnouncedAreBounded) {
    CLogCapture log;
    // The same key is announced 1025 times. Repeated keys are not merged, so each takes a place
    // and the last one goes over the bound of 1024.
    ServerRepeat(Game(100, 1), MISSION_OBSERVED_GAMES_MAX + 1);
    EXPECT_TRUE(log.Contains("Mission: observable game 100 refused, 1024 are announced already"));
    Server(McMsgEmpty{ MS_MSG_OBSERVE_PUBLISH });
    In([] { EXPECT_EQ(MissionCliGetObservedCount(), MISSION_OBSERVED_GAMES_MAX); });
    // A publish empties the announced list: the next batch is taken whole.
    Server(Game(200, 0));
    Server(McMsgEmpty{ MS_MSG_OBSERVE_PUBLISH });
    In([] { EXPECT_EQ(MissionCliGetObservedCount(), 1u); });
}

} // namespace
