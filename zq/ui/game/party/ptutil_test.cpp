// The party helpers: the search types' order, the party sizes and limits,
// the hero key, the rows' style and who may be invited.
#include "zq/char/cli/charplayer.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/game/party/pttest.h"

#include "engine/text/textshowtest.h"

#include <gtest/gtest.h>

using namespace pttest;

namespace {

// Registered while statics are initialised, because the environment has to be known before the
// tests start. GoogleTest takes ownership and deletes it.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

TEST(PtSearchTypes, PositionsAndTypesMapBothWays) {
    struct Case {
        unsigned type;
        int position;
        uint32_t text;
    };
    // Types 5 and 99 lie past the table: they have no position and take the fallback text 100298.
    // The texts follow the type, so type 1 at position 0 shows 57784.
    const Case cases[] = { { 1, 0, 57784 }, { 2, 1, 57785 }, { 0, 2, 57782 }, { 4, 3, 57833 }, { 3, 4, 57786 }, { 5, -1, 100298 }, { 99, -1, 100298 } };
    for (const Case & c : cases) {
        EXPECT_EQ(PtSearchTypeToIndex(c.type), c.position) << c.type;
        EXPECT_EQ(PtSearchTypeGetText(c.type), c.text) << c.type;
        if (c.position >= 0) {
            EXPECT_EQ(PtSearchTypeFromIndex((unsigned)c.position), c.type);
        }
    }
    // 5 is the first position past the table. 0xFFFFFFFF is what a position of -1 becomes when
    // cast to unsigned, and it must end the list as well.
    EXPECT_EQ(PtSearchTypeFromIndex(5), PT_SEARCH_TYPE_END);
    EXPECT_EQ(PtSearchTypeFromIndex(0xFFFFFFFF), PT_SEARCH_TYPE_END);
}

TEST(PtHeroKey, PacksPlayerAndAgentAndRefusesIdsThatDoNotFit) {
    EXPECT_EQ(PtMakeHeroKey(3, 7), 0x00030007u);
    unsigned player = 0, agent = 0;
    PtSplitHeroKey(0x00030007, &player, &agent);
    EXPECT_EQ(player, 3u);
    EXPECT_EQ(agent, 7u);
    // A null output is skipped while the other half is still filled in.
    PtSplitHeroKey(0xFFFEFFFE, nullptr, &agent);
    EXPECT_EQ(agent, 0xFFFEu);
    // Server ids past 16 bits name no hero.
    EXPECT_EQ(PtMakeHeroKey(0xFFFF, 7), PT_HERO_KEY_NONE);
    EXPECT_EQ(PtMakeHeroKey(3, 0x10000), PT_HERO_KEY_NONE);
    // 0xFFFE is the largest id that fits, in either half.
    EXPECT_EQ(PtMakeHeroKey(0xFFFE, 0xFFFE), 0xFFFEFFFEu);
}

TEST(PtMessages, TheCompositionSetAndNothingElse) {
    // The ids are written as numbers, so renumbering a message constant fails here as well as a
    // change of the list.
    for (uint32_t id : { 0x10000119u, 0x1000011au, 0x1000011bu, 0x1000011cu, 0x1000011du, 0x10000121u, 0x10000126u, 0x10000130u })
        EXPECT_TRUE(PtIsPartyMessage(id)) << std::hex << id;
    // The neighbours of the set: one below it, three in its gaps and one above it.
    for (uint32_t id : { 0x10000118u, 0x1000011eu, 0x10000120u, 0x10000122u, 0x10000131u })
        EXPECT_FALSE(PtIsPartyMessage(id)) << std::hex << id;
}

TEST_F(Party, SizesCountEveryKindOfMember) {
    // Two players, one hero and one henchman. The party value of 1 sent next brings the total to
    // 5, and to 4 without the henchman.
    OwnParty({ ME, 11 }, 1, { { ME, 501, 1 } }, { 601 });
    Send(PS_MSG_VALUE, OWN_PARTY, 1);
    Transfer(6, { 21 });
    In([] {
        EXPECT_EQ(PtGetPartySize(0), 5u);
        EXPECT_EQ(PtGetPartySizeNoHenchmen(0), 4u);
        EXPECT_EQ(PtGetPartySize(6), 1u);
        // A party nobody announced counts as empty instead of failing.
        EXPECT_EQ(PtGetPartySize(77), 0u);
    });
}

TEST_F(Party, TheLeaderIsTheFirstPlayerAndNoneBeforeThePartyArrives) {
    In([] {
        CharCliPlayerAdd(11, 111, L"Leader");
        CharCliPlayerAdd(ME, 110, L"Me");
        EXPECT_EQ(PtGetLeaderName(0), nullptr);
    });
    // Player 11 is listed first, so the name must be his although both players are known by name.
    OwnParty({ 11, ME });
    // The character client keeps the name plain; the leader's name is
    // coded text, ready to be a coded parameter.
    In([] { EXPECT_STREQ(PtGetLeaderName(0), TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, L"Leader", 0)); });
}

TEST_F(Party, LimitsFollowTheMissionsRow) {
    // The search looks only at the maximum party size. The other two limits expected below belong
    // to the row it finds, so a change of the mission table can call for new numbers here.
    const unsigned mission = MissionWhere([] (const MissionClientData & r) { return r.words[MISSION_WORD_MAX_PARTY_SIZE] == 8; });
    // An index that is not below MISSIONS names no row, and the test must stop before using it.
    ASSERT_LT(mission, MISSIONS);
    Mission(mission);
    In([] {
        EXPECT_EQ(PtGetMaxPartySize(), 8u);
        EXPECT_EQ(PtGetMinPartySize(), 4u);
        EXPECT_EQ(PtGetMaxPlayerCount(), 8u);
    });
}

TEST_F(Party, MissionTypesDecideThePartyButtons) {
    struct Case {
        unsigned type;
        unsigned map;
        bool special;
        bool party;
    };
    // Type 4 on the game map shows that the special outpost needs the map as well as the type.
    // Type 9 has its bit set in 0x9bf3 without being special, while types 2 and 10 have theirs
    // clear.
    const Case cases[] = {
        { 4, MISSION_MAP_OUTPOST, true, true },
        { 15, MISSION_MAP_OUTPOST, true, true },
        { 4, MISSION_MAP_GAME, false, true },
        { 2, MISSION_MAP_OUTPOST, false, false },
        { 9, MISSION_MAP_OUTPOST, false, true },
        { 10, MISSION_MAP_OUTPOST, false, false },
    };
    for (const Case & c : cases) {
        const unsigned mission = MissionWhere([&] (const MissionClientData & r) { return r.missionType == c.type; });
        ASSERT_LT(mission, MISSIONS) << c.type;
        Mission(mission, c.map);
        In([&] {
            EXPECT_EQ(PtIsSpecialOutpost(), c.special) << c.type;
            EXPECT_EQ(PtIsPartyMissionType(), c.party) << c.type;
        });
    }
}

TEST_F(Party, InvitableAgentsStandInNoPartyOrAreHireable) {
    OwnParty({ ME, 11 }, 1, {}, { 601 });
    Transfer(6, { 21 });
    In([] {
        // Players 11 (own party), 21 (another party of the outpost), 31.
        for (unsigned agent : { 111u, 121u, 131u })
            GmTestAgentSetPlayer(agent, agent - 100);
        // 601 is already hired into the own party, 602 is free to hire, and 603 differs from 602
        // only in the last argument, which makes it no candidate.
        GmTestAgentSetKind(601, 0, 1, true);
        GmTestAgentSetKind(602, 0, 1, true);
        GmTestAgentSetKind(603, 0, 1, false);
        struct Case {
            unsigned agent;
            bool invitable;
            unsigned player;
        };
        const Case cases[] = { { 111, false, 11 }, { 121, false, 21 }, { 131, true, 31 }, { 601, false, 0 }, { 602, true, 0 }, { 603, false, 0 } };
        for (const Case & c : cases) {
            // 99 is no expected id, so the check also proves that 0 is written for agents that are
            // no players.
            unsigned player = 99;
            EXPECT_EQ(PtIsInvitable(c.agent, &player), c.invitable) << c.agent;
            EXPECT_EQ(player, c.player) << c.agent;
        }
        EXPECT_TRUE(PtIsInvitable(131, nullptr));
    });
}

TEST_F(Party, RowsTakeTheirParentsStyleBits) {
    In([] {
        struct Case {
            uint32_t parentStyle;
            uint32_t rowStyle;
        };
        // The last case sets two bits at once: 0x469000 for 0x1000, with 0x200000 added for
        // 0x4000, gives 0x669000.
        const Case cases[] = { { 0, 0x468000 }, { 0x1000, 0x469000 }, { 0x2000, 0x568000 }, { 0x4000 | 0x1000, 0x669000 } };
        int32_t id = 1;
        for (const Case & c : cases) {
            const FrameId parent = FrameCreate(UiGetRootFrame(), c.parentStyle, 0x7d10 + id++, FrameDefProc, nullptr, nullptr);
            EXPECT_EQ(PtRowStyleFlags(parent), c.rowStyle) << std::hex << c.parentStyle;
            FrameDestroy(parent);
        }
    });
}

} // namespace
