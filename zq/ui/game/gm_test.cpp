// The game-interface context, the help guide's recent lists and the game
// view's helpers, with the interface started on the recording back end.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"

#include <string>
#include <vector>

namespace {

using Interface = uitest::RootInterface;

// The tests' fixture: bodies run through In, where the game context exists. Broadcasts heard by a
// listener frame land in one shared log, and Missions and Skills copy the guide's lists front to
// back so a whole order can be compared at once.
class GameContext : public Interface {
protected:
    // The listener's procedure is a lambda without captures, so it reaches the log through this
    // static. The log outlives a single test, which is why Listen empties it before making its
    // frame.
    static std::vector<uint32_t> & Heard () {
        static std::vector<uint32_t> s_heard;
        return s_heard;
    }

    // A frame under the root that records the help guide's broadcasts.
    void Listen () {
        Heard().clear();
        In([] {
            const FrameId frame = FrameCreate(
                UiGetRootFrame(), 0, 9, [] (const FrameMsgHdr & hdr, void * msg, void * result) -> int32_t {
                    // Creation only adds the subscriptions and then falls through to FrameDefProc;
                    // the two broadcasts end here with 0.
                    if (hdr.msgId == FRAME_MSG_CREATE) {
                        FrameSubscribe(hdr.frameId, UI_MSG_HELP_RECENT_MISSIONS_CHANGED);
                        FrameSubscribe(hdr.frameId, UI_MSG_HELP_RECENT_SKILLS_CHANGED);
                    } else if (hdr.msgId == UI_MSG_HELP_RECENT_MISSIONS_CHANGED || hdr.msgId == UI_MSG_HELP_RECENT_SKILLS_CHANGED) {
                        Heard().push_back(hdr.msgId);
                        return 0;
                    }
                    return FrameDefProc(hdr, msg, result);
                },
                nullptr, L"Listener");
            ASSERT_NE(frame, 0u);
        });
    }

    // Gives ids alone, so the same mission under two map kinds shows up as a repeated id; a test
    // that cares about the kind reads it through HelpGuideGetMission.
    static std::vector<unsigned> Missions () {
        std::vector<unsigned> ids;
        for (unsigned i = 0; i < HelpGuideGetMissionCount(); ++i)
            ids.push_back(HelpGuideGetMission(i).missionId);
        return ids;
    }
    static std::vector<unsigned> Skills () {
        std::vector<unsigned> ids;
        for (unsigned i = 0; i < HelpGuideGetSkillCount(); ++i)
            ids.push_back(HelpGuideGetSkill(i));
        return ids;
    }
};

// Checks the state a fresh context and a reset one must share. An empty battle name is one
// element, the terminator, and not an array of length 0.
void ExpectDefaults (const GmContext & c) {
    for (uint32_t state : c.deckListState)
        EXPECT_EQ(state, 0u);
    EXPECT_EQ(c.heroCommanders.Count(), 0u);
    for (uint32_t slot : c.heroCommanderSlot)
        EXPECT_EQ(slot, 0u);
    EXPECT_EQ(c.mapZoom, 1.0f);
    EXPECT_EQ(c.partyBattleKind, 11);
    for (const TArray<wchar_t> & name : c.partyBattleName) {
        // Stops this function when the count is wrong, so name[0] below is read only from an array
        // that has an element.
        ASSERT_EQ(name.Count(), 1u);
        EXPECT_EQ(name[0], L'\0');
    }
    EXPECT_EQ(c.partySearchTab, 0u);
}

TEST_F(GameContext, LivesWithTheInterfaceAndResetsOnANewAccount) {
    In([] {
        ASSERT_TRUE(GmContextExists());
        // The reference is kept across the account changes below, so the test also relies on the
        // reset working in place instead of making a new context.
        GmContext & c = GmContextGet();
        ExpectDefaults(c);
        // Room for all seven commanders is there while the count is still 0.
        EXPECT_GE(c.heroCommanders.m_alloc, GM_HERO_COMMANDER_SLOTS);
        // Fields are moved off their defaults first, so one that the reset skipped would show up
        // in ExpectDefaults.
        c.deckListState[3] = 9;
        c.heroCommanders.ArrayAdd({ 0, 2, 40 });
        c.heroCommanderSlot[2] = 40;
        c.mapZoom = 3.5f;
        c.partyBattleKind = 2;
        // The default terminator is removed before appending; otherwise the array would begin with
        // it and read as an empty text. The 4 counts the terminator of the three letters.
        c.partyBattleName[1].ArraySetCount(0);
        c.partyBattleName[1].ArrayAppend(L"abc", 4);
        c.partySearchTab = 2;
        HelpGuideNoteMission(4, 1);
        HelpGuideNoteSkill(7);

        const uint8_t first[UI_ACCOUNT_KEY_BYTES] = { 1 };
        UiSetAccountKey(first);
        ExpectDefaults(c);
        EXPECT_EQ(HelpGuideGetMissionCount(), 0u);
        EXPECT_EQ(HelpGuideGetSkillCount(), 0u);

        // The same account again keeps what the windows stored.
        c.mapZoom = 2.0f;
        HelpGuideNoteSkill(7);
        UiSetAccountKey(first);
        EXPECT_EQ(c.mapZoom, 2.0f);
        EXPECT_EQ(HelpGuideGetSkillCount(), 1u);

        // Another account also drops the presence reports still waiting.
        PersonNotifyFriendOnline(L"Pal", L"Ann");
        EXPECT_EQ(PersonGetPendingCount(), 1u);
        // Differs from the first key at index 15 alone, so a comparison of just the leading bytes
        // would take both for the same account and fail the checks below.
        const uint8_t second[UI_ACCOUNT_KEY_BYTES] = { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 };
        UiSetAccountKey(second);
        EXPECT_EQ(c.mapZoom, 1.0f);
        EXPECT_EQ(HelpGuideGetSkillCount(), 0u);
        EXPECT_EQ(PersonGetPendingCount(), 0u);
    });
}

TEST_F(GameContext, ASecondContextIsRefused) {
    // The expected string is the asserted condition itself, so renaming that variable means
    // changing this test too.
    In([] { EXPECT_EQ(AssertionOf([] { GmContextCreate(); }), "!s_context"); });
}

TEST_F(GameContext, HeroCommandersAreFoundByLowerBound) {
    In([] {
        GmContext & c = GmContextGet();
        // ArrayAdd appends without sorting, so the ids are given in ascending order, as the search
        // requires.
        for (uint32_t id : { 5u, 9u, 20u })
            c.heroCommanders.ArrayAdd({ -1, 0, id });
        struct Case {
            uint32_t heroId;
            bool found;
            unsigned index;
        };
        // Covers a hit at each position, a miss before the first, one in a gap and one past the
        // end: 6 lies between 5 and 9 and gives 1, while 21 gives 3, the count, which is a valid
        // place to insert but not to read.
        const Case cases[] = { { 1, false, 0 }, { 5, true, 0 }, { 6, false, 1 }, { 9, true, 1 }, { 20, true, 2 }, { 21, false, 3 } };
        for (const Case & k : cases) {
            // No case expects 99, so an index that was left unwritten is noticed.
            unsigned index = 99;
            EXPECT_EQ(GmHeroCommanderLowerBound(k.heroId, &index), k.found) << k.heroId;
            EXPECT_EQ(index, k.index) << k.heroId;
        }
    });
}

// Entries are told apart by mission id and map kind together. The test fills the list to its bound
// of five, then moves an entry and pushes one out.
TEST_F(GameContext, RecentMissions) {
    Listen();
    In([] {
        HelpGuideNoteMission(10, 0);
        HelpGuideNoteMission(10, 0); // the same map twice: nothing
        EXPECT_EQ(Heard().size(), 1u);
        HelpGuideNoteMission(10, 1); // another map kind is another entry
        // The list is now full: 13, 12, 11, then 10 with kind 1 and 10 with kind 0.
        for (unsigned id : { 11u, 12u, 13u })
            HelpGuideNoteMission(id, 0);
        EXPECT_EQ(Missions(), (std::vector<unsigned>{ 13, 12, 11, 10, 10 }));
        HelpGuideNoteMission(11, 0); // further down: to the front, no growth
        EXPECT_EQ(Missions(), (std::vector<unsigned>{ 11, 13, 12, 10, 10 }));
        // Of the two entries for mission 10, the one with kind 1 was noted later and so stands
        // ahead, at index 3.
        EXPECT_EQ(HelpGuideGetMission(3).mapKind, 1u);
        HelpGuideNoteMission(14, 0); // the sixth drops the oldest
        EXPECT_EQ(Missions(), (std::vector<unsigned>{ 14, 11, 13, 12, 10 }));
        // The entry dropped was 10 with kind 0; the one with kind 1 moved from index 3 to 4.
        EXPECT_EQ(HelpGuideGetMission(4).mapKind, 1u);
        const size_t heard = Heard().size();
        // The constant is the first id out of range; 876 is the last one accepted.
        HelpGuideNoteMission(HELP_GUIDE_MISSIONS, 0); // refused, logged
        EXPECT_EQ(Heard().size(), heard);
        EXPECT_EQ(Heard().back(), UI_MSG_HELP_RECENT_MISSIONS_CHANGED);
    });
}

TEST_F(GameContext, RecentSkills) {
    Listen();
    In([] {
        for (unsigned id = 1; id <= 18; ++id)
            HelpGuideNoteSkill(id);
        EXPECT_EQ(HelpGuideGetSkillCount(), 18u);
        HelpGuideNoteSkill(19); // the nineteenth drops the oldest
        std::vector<unsigned> expected;
        for (unsigned id = 19; id >= 2; --id)
            expected.push_back(id);
        EXPECT_EQ(Skills(), expected);
        // The skill is at the front already, so nothing is broadcast: 18 notes and the nineteenth
        // make the 19 messages expected next.
        HelpGuideNoteSkill(19);
        EXPECT_EQ(Heard().size(), 19u);
        // Server ids out of range are refused: the list and the listeners
        // hear nothing.
        HelpGuideNoteSkill(HELP_GUIDE_SKILLS);
        HelpGuideNoteSkill(0xffffffff);
        EXPECT_EQ(Skills(), expected);
        EXPECT_EQ(Heard().size(), 19u);
        // The highest valid id, 3432, is accepted, which pins the bound from its other side.
        HelpGuideNoteSkill(HELP_GUIDE_SKILLS - 1);
        EXPECT_EQ(Skills().front(), HELP_GUIDE_SKILLS - 1);
        // The listener is subscribed to both messages, so a mission broadcast sent for a skill
        // would be caught here.
        for (uint32_t id : Heard())
            EXPECT_EQ(id, UI_MSG_HELP_RECENT_SKILLS_CHANGED);
    });
}

TEST(GmHelpers, HelpGuideMissionTypeTexts) {
    struct Case {
        unsigned kind;
        unsigned map;
        uint32_t text;
    };
    // Kind and map kind decide together: kind 2 has a text in a game map and none in an outpost.
    // The row for kind 20 expects 3, the same value as HELP_GUIDE_TEXT_NO_TYPE, so the result
    // alone doesn't show which way it was reached.
    const Case cases[] = {
        { 0, HELP_GUIDE_MAP_GAME, 70143 },
        { 0, HELP_GUIDE_MAP_OUTPOST, 70144 },
        { 1, HELP_GUIDE_MAP_GAME, 70150 },
        { 12, HELP_GUIDE_MAP_OUTPOST, 70151 },
        { 2, HELP_GUIDE_MAP_GAME, 70145 },
        { 4, HELP_GUIDE_MAP_OUTPOST, 70147 },
        { 5, HELP_GUIDE_MAP_GAME, 70148 },
        { 9, HELP_GUIDE_MAP_OUTPOST, 70149 },
        { 11, HELP_GUIDE_MAP_GAME, 70153 },
        { 15, HELP_GUIDE_MAP_OUTPOST, 70142 },
        { 16, HELP_GUIDE_MAP_GAME, 70140 },
        { 18, HELP_GUIDE_MAP_GAME, 71286 },
        { 19, HELP_GUIDE_MAP_OUTPOST, 77604 },
        { 20, HELP_GUIDE_MAP_GAME, 3 },
        // Without a text: the plain text 3.
        { 2, HELP_GUIDE_MAP_OUTPOST, HELP_GUIDE_TEXT_NO_TYPE },
        { 4, HELP_GUIDE_MAP_GAME, HELP_GUIDE_TEXT_NO_TYPE },
        { 14, HELP_GUIDE_MAP_GAME, HELP_GUIDE_TEXT_NO_TYPE },
        { 21, HELP_GUIDE_MAP_GAME, HELP_GUIDE_TEXT_NO_TYPE },
        { 0, 2, HELP_GUIDE_TEXT_NO_TYPE }, // a map kind past the two
    };
    for (const Case & c : cases)
        EXPECT_EQ(HelpGuideMissionTypeText(1, c.kind, c.map), c.text) << c.kind << " " << c.map;
}

TEST(GmHelpers, DisplayTime) {
    EXPECT_FLOAT_EQ(GmTextGetDisplayTime(L""), 1.0f);
    // Forty characters: 1 + 40 * 0.075 = 4 seconds.
    EXPECT_FLOAT_EQ(GmTextGetDisplayTime(L"0123456789012345678901234567890123456789"), 4.0f);
    EXPECT_EQ(AssertionOf([] { (void)GmTextGetDisplayTime(nullptr); }), "text");
}

TEST(GmHelpers, ItemTypeTextIds) {
    constexpr uint32_t A = GM_ITEM_FLAG_A, B = GM_ITEM_FLAG_B, K = GM_ITEM_FLAG_KIND;
    struct Case {
        unsigned type;
        uint32_t flags;
        uint32_t textId;
    };
    // Rows pin the precedence of the flags. For type 2, A wins over B (8624 with both); type 12
    // has no text with A alone but has one with A and B; the kind flag gives 39906 whatever the
    // type, even for 1000, which otherwise has no text.
    const Case cases[] = {
        { 2, 0, 100298 },
        { 2, B, 8636 },
        { 2, A, 8624 },
        { 2, A | B, 8624 },
        { 0, 0, 8629 },
        { 19, B, 8629 },
        { 16, A, 53717 },
        { 27, B, 8640 },
        { 32, A, 21694 },
        { 36, B, 39540 },
        { 12, A, 100298 },
        { 12, A | B, 39659 },
        { 22, B, 39660 },
        { 24, B, 39661 },
        { 3, A | B, 100298 },
        { 1000, B, 100298 },
        { 2, K, 39906 },
        { 3, K | A, 39906 },
        { 1000, K, 39906 },
    };
    for (const Case & k : cases)
        EXPECT_EQ(GmItemGetTypeTextId(k.type, k.flags), k.textId) << k.type << " " << k.flags;
}

// The rules take their facts as an argument, so each situation is written down directly and no map
// or party has to be set up.
TEST(GmHelpers, WhoseEyesTheCameraMayUse) {
    // Own player 7; the other player 8 and the hero agent 30 are of the own
    // party exactly where inParty says.
    struct Case {
        const char * what;
        bool observing;
        unsigned own;
        bool dead;
        bool inParty;
        bool player8; // GmCanViewPlayerBy(8)
        bool self; // GmCanViewPlayerBy(7)
        bool hero30; // agent 30 with controlled agent 20
        bool controlled20; // agent 20 itself
    };
    // In the last row there is no own player: both player checks fail although inParty is set, yet
    // agent 30 may be watched, since the agent rule needs just a controlled agent, death and the
    // party.
    const Case cases[] = {
        { "alive", false, 7, false, true, false, true, false, true },
        { "dead, party", false, 7, true, true, true, true, true, true },
        { "dead, stranger", false, 7, true, false, false, true, false, true },
        { "observing", true, 0, false, false, true, true, true, true },
        { "no own player", false, 0, true, true, false, false, true, true },
    };
    for (const Case & k : cases) {
        const GmViewFacts facts{ k.observing, k.own, k.dead, k.inParty };
        EXPECT_EQ(GmCanViewPlayerBy(8, facts), k.player8) << k.what;
        EXPECT_EQ(GmCanViewPlayerBy(7, facts), k.self) << k.what;
        EXPECT_EQ(GmCanViewOtherAgentBy(30, 20, facts), k.hero30) << k.what;
        EXPECT_EQ(GmCanViewOtherAgentBy(20, 20, facts), k.controlled20) << k.what;
        // Number 0 means nobody and is refused even to an observer.
        EXPECT_FALSE(GmCanViewPlayerBy(0, facts)) << k.what;
        EXPECT_FALSE(GmCanViewOtherAgentBy(0, 20, facts)) << k.what;
        // Without a controlled agent, being dead and in the party isn't enough; observing alone
        // still allows it.
        EXPECT_EQ(GmCanViewOtherAgentBy(30, 0, facts), k.observing) << k.what;
    }
    // Nothing is known outside a map: no agent but none can be watched.
    EXPECT_FALSE(GmCanViewAgent(0));
    EXPECT_FALSE(GmCanViewPlayer(0));
}

} // namespace

// Presence reports: merged by type and name without regard to case,
// dispatched when their two seconds run out, dropped at a new map, and
// bounded.
TEST(Person, ReportsMergeAndFallDue) {
    PersonCreate();
    PersonNotifyFriendOnline(L"Pal", L"Ann");
    // Merges with the first report: the key is the type and the character's name, so neither the
    // friend's or guild member's name nor the source of the report separates them.
    PersonNotifyGuildMemberOnline(L"Annie", L"ann");
    EXPECT_EQ(PersonGetPendingCount(), 1u);
    // The same character with the other type is a report of its own.
    PersonNotifyFriendOffline(L"Pal", L"Ann");
    EXPECT_EQ(PersonGetPendingCount(), 2u);
    // Empty names and missing ones are dropped.
    PersonNotifyFriendOnline(L"Pal", L"");
    // A missing friend name drops the report even though the character's name is present.
    PersonNotifyFriendOnline(nullptr, L"Bob");
    PersonNotifyGuildMemberOnline(L"X", nullptr);
    EXPECT_EQ(PersonGetPendingCount(), 2u);
    // Leaves the first two 0.5 seconds; the report made next starts with its full 2 and so
    // outlasts the second tick. These values are exact in binary, so the remainder reaches exactly
    // 0.
    PersonTick(1.5f);
    PersonNotifyFriendOnline(L"Pal", L"Cid");
    EXPECT_EQ(PersonGetPendingCount(), 3u);
    // Exactly the remaining time dispatches the first two.
    PersonTick(0.5f);
    EXPECT_EQ(PersonGetPendingCount(), 1u);
    PersonUpdate();
    EXPECT_EQ(PersonGetPendingCount(), 0u);
    // The number makes each name distinct, so none of the 266 reports merge and the last ten meet
    // the bound of 256.
    for (unsigned i = 0; i < PERSON_NOTIFICATIONS_MAX + 10; ++i)
        PersonNotifyFriendOnline(L"Pal", (L"Name" + std::to_wstring(i)).c_str());
    EXPECT_EQ(PersonGetPendingCount(), PERSON_NOTIFICATIONS_MAX);
    PersonDestroy();
    // The count may still be asked after the end, and is 0.
    EXPECT_EQ(PersonGetPendingCount(), 0u);
}
