/*
 * Drives the party client with server messages over a connection and checks what comes out: the
 * interface messages recorded in D().posts and the state read back through the getters. Calls to
 * the party client run inside In, and Server, Transfer and OwnParty send the messages. State
 * carries over from step to step, so the order of rows in the tables is part of a test, and posts
 * are cleared before a step whose own posts are compared. OwnParty uses id 5, which party 0 then
 * names as well. PartyViews adds character views that follow the party's changes.
 */
#include "zq/party/cli/partytest.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/filetestutil.h"
#include "zq/agentview/av.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/test/avagentdouble.h"
#include "zq/char/cli/charagent.h"

using namespace ptest;

namespace {

// Flattens the member list into numbers, kind times 1000 plus id, so one comparison checks both
// order and kind: player 11 gives 11, agent 501 gives 1501. Ids compared this way stay below 1000,
// or a player could read as an agent. The walk ends at the first position without a member.
std::vector<uint32_t> Members (PartyTest *, unsigned partyId) {
    std::vector<uint32_t> ids;
    for (unsigned i = 0; const PartyMember * m = PartyCliGetMember(partyId, i); ++i)
        ids.push_back(m->kind * 1000 + m->id);
    return ids;
}

class Party : public PartyTest {};

// The agent view's own character views of the party's agents, over the
// client world's double: whether each counts to the own party's side.
class PartyViews : public PartyTest {
protected:
    void SetUp () override {
        // The base comes up first and goes down last, with the view manager inside it. Agents are
        // removed at both ends, so none carries over from one test to the next.
        PartyTest::SetUp();
        avtest::AgentDoubleReset();
        CharCliAgentRemoveAll();
        ManagerInit();
    }
    void TearDown () override {
        // The manager ends before the agents are removed, the reverse of SetUp.
        ManagerShutdown();
        CharVisShutdown();
        CharCliAgentRemoveAll();
        PartyTest::TearDown();
    }
    // The point and the class flags come first, so the view is created for an agent that already
    // has both. A failed ASSERT leaves just this helper or its lambda, not the test that called
    // it.
    void View (AgentId agent, uint32_t classFlags) {
        avtest::AgentDouble(agent).point = { 100, 100, 0, 0 };
        ASSERT_TRUE(CharCliAgentSetClassFlags(agent, classFlags));
        In([&] { ASSERT_NE(CharViewCreate(agent, 7, 1, 0), nullptr); });
    }
    // An agent without a view reads as not on the side, so an expected false does not show that
    // the view exists; View checks that when it creates one.
    static bool PartySide (AgentId agent) {
        const IAgentView::CCharData * view = CharViewFind(agent);
        return view && view->TestCharFlags(CHAR_FLAG_PARTY_SIDE);
    }
};

// A party arriving by transfer posts nothing member by member. The interface learns of it as a
// whole from the reset, when the party is named the own.
TEST_F(Party, TransferBuildsANewPartySilentlyAndNamesTheOwnParty) {
    D().posts.clear();
    Transfer(5, { 11, 12 }, { { 12, 501, 1 } }, { 601 });
    EXPECT_TRUE(PostsOf(UI_MSG_PARTY_PLAYER_ADDED).empty());
    EXPECT_TRUE(PostsOf(UI_MSG_PARTY_MEMBER_ADDED).empty());
    EXPECT_TRUE(PostsOf(UI_MSG_PARTY_HENCHMAN_ADDED).empty());
    // Until the own party is named its id is 0, and party 0 then has no players, while id 5
    // already answers in full.
    In([] {
        EXPECT_EQ(PartyCliGetPlayerPartyId(), 0u);
        EXPECT_EQ(PartyCliGetPlayerCount(0), 0u);
        EXPECT_EQ(PartyCliGetPlayerCount(5), 2u);
        EXPECT_EQ(PartyCliGetHeroCount(5), 1u);
        EXPECT_EQ(PartyCliGetHenchmanCount(5), 1u);
        EXPECT_STREQ(PartyCliGetHenchman(5, 0)->name, L"Hench");
    });
    // The last number, 1, turns on party flag 0x80. The reset carries the id as it was sent, 5,
    // not 0.
    Server(PS_MSG_OWN_PARTY, 5, 1);
    ASSERT_EQ(PostsOf(UI_MSG_PARTY_RESET).size(), 1u);
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_RESET)[0].w[0], 5u);
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_FLAG_CHANGED).size(), 1u);
    In([this] {
        EXPECT_EQ(PartyCliGetPlayerPartyId(), 5u);
        EXPECT_EQ(PartyCliGetPlayerCount(0), 2u);
        EXPECT_TRUE(PartyCliIsFlag80());
        // Hero 501 belongs to player 12 and stands behind the players, followed by henchman 601.
        EXPECT_EQ(Members(this, 0), (std::vector<uint32_t>{ 11, 12, 1501, 1601 }));
    });
}

// Party 6 is known without being the own one, and its player 21 is found all the same. Player 22
// stands in neither party, and 0 finds nobody.
TEST_F(Party, APlayerInAnyKnownPartyIsFound) {
    Transfer(6, { 21 });
    OwnParty({ 30, 10 });
    In([] {
        for (unsigned player : { 21u, 30u, 10u })
            EXPECT_TRUE(PartyCliPlayerInAnyParty(player)) << player;
        EXPECT_FALSE(PartyCliPlayerInAnyParty(22));
        EXPECT_FALSE(PartyCliPlayerInAnyParty(0));
    });
}

TEST_F(Party, MembersLeaveOwnerlessHeroesOutAndFollowChanges) {
    OwnParty({ 30, 10 });
    // After the code the record holds party, owner, agent and number: hero 900 belongs to player
    // 10 and is number 1.
    Server(PsMsgHero{ PS_MSG_HERO_ADD, 0, 10, 900, 1, 0 });
    Server(PsMsgHero{ PS_MSG_HERO_ADD, 0, 77, 800, 2, 0 }); // owner not in the party
    Server(PsMsgHero{ PS_MSG_HERO_ADD, 0, 30, 850, 3, 0 });
    In([this] {
        // A player's heroes follow directly behind it: player 30, hero 850, player 10, hero 900 at
        // positions 0 to 3. Hero 800 is counted and FindHero finds it, but it takes no position,
        // because its owner 77 is not a player of this party.
        EXPECT_EQ(Members(this, 0), (std::vector<uint32_t>{ 30, 1850, 10, 1900 }));
        EXPECT_EQ(PartyCliGetHeroCount(0), 3u);
        EXPECT_FALSE(PartyCliFindMemberByAgent(0, 800));
        ASSERT_TRUE(PartyCliFindMemberByAgent(0, 900));
        EXPECT_EQ(PartyCliFindMemberByAgent(0, 900)->position, 3u);
        ASSERT_TRUE(PartyCliFindMemberByPlayer(0, 10));
        EXPECT_EQ(PartyCliFindMemberByPlayer(0, 10)->position, 2u);
        unsigned owner;
        EXPECT_TRUE(PartyCliFindHero(0, 800, &owner));
        EXPECT_EQ(owner, 77u);
    });
    // No message removes hero 850, yet it leaves the member list and the search by agent together
    // with its owner, player 30.
    Server(PS_MSG_PLAYER_REMOVE, 0, 30);
    Server(PsMsgThree{ PS_MSG_HERO_REMOVE, 0, 10, 900 });
    In([this] {
        EXPECT_EQ(Members(this, 0), (std::vector<uint32_t>{ 10 }));
        EXPECT_FALSE(PartyCliFindMemberByPlayer(0, 30));
        EXPECT_FALSE(PartyCliFindMemberByAgent(0, 850));
    });
    ASSERT_EQ(PostsOf(UI_MSG_PARTY_HERO_REMOVED).size(), 1u);
    // The removal message names party, owner and agent. The hero's number in the post, 1, comes
    // from the stored record, so it has to be read before that record is dropped.
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_HERO_REMOVED)[0].w[3], 1u);
}

TEST_F(Party, ManyMembersAreFoundByBinarySearch) {
    std::vector<uint32_t> players;
    // 37 shares no factor with the prime 101, so the 40 ids are distinct, lie within 1 to 101 and
    // come out of order: 1, 38, 75, 11. Order by id thus differs from order of joining, and a
    // found member has to report the latter.
    for (uint32_t i = 0; i < 40; ++i)
        players.push_back((i * 37) % 101 + 1);
    OwnParty(players);
    In([&] {
        for (unsigned i = 0; i < players.size(); ++i) {
            const PartyMember * m = PartyCliFindMemberByPlayer(0, players[i]);
            ASSERT_TRUE(m) << players[i];
            EXPECT_EQ(m->position, i);
        }
        // 0 lies below the smallest id and 200 above the largest, so the search misses at both
        // ends.
        EXPECT_FALSE(PartyCliFindMemberByPlayer(0, 0));
        EXPECT_FALSE(PartyCliFindMemberByPlayer(0, 200));
    });
}

TEST_F(Party, APartysListsAreBounded) {
    CLogCapture log;
    OwnParty({});
    // The loop includes its limit and makes 257 adds for 256 places, so the last of each kind is
    // refused: 1000 + 256 is the player 1256 in the log. Each list has its own limit. The heroes
    // all belong to player 1000, who joins in the first round.
    for (uint32_t i = 0; i <= PARTY_ENTRIES_MAX; ++i) {
        Server(PS_MSG_PLAYER_ADD, 0, 1000 + i, 0);
        Server(PsMsgHero{ PS_MSG_HERO_ADD, 0, 1000, 2000 + i, 1, 0 });
        Server(PsMsgHenchman{ PS_MSG_HENCHMAN_ADD, 0, 3000 + i, L"H", 1, 2 });
    }
    In([] {
        for (uint32_t i = 0; i <= PARTY_ENTRIES_MAX; ++i)
            PartyCliAddMinion(0, 4000 + i);
        EXPECT_EQ(PartyCliGetPlayerCount(0), PARTY_ENTRIES_MAX);
        EXPECT_EQ(PartyCliGetHeroCount(0), PARTY_ENTRIES_MAX);
        EXPECT_EQ(PartyCliGetHenchmanCount(0), PARTY_ENTRIES_MAX);
        EXPECT_EQ(PartyCliGetMinionCount(0), PARTY_ENTRIES_MAX);
    });
    for (const char * line : { "Party: player 1256 refused, party 0 holds 256 already", "Party: hero 2256 refused, party 0 holds 256 already", "Party: henchman 3256 refused, party 0 holds 256 already", "Party: minion 4256 refused, party 0 holds 256 already" })
        EXPECT_TRUE(log.Contains(line)) << line;
}

// The transfer replaces the players but keeps the minion, which the character client added: agent
// 44 stays as 1044 behind the new player 9. The mark of player 3 goes with that player, or the
// marked stack would still refer to a position that is gone.
TEST_F(Party, TransferOverAnExistingPartyReplacesItsMembers) {
    OwnParty({ 1, 2, 3 });
    In([] {
        PartyCliSetPlayerMark(3, 70);
        PartyCliAddMinion(0, 44);
    });
    Transfer(5, { 9 });
    In([this] {
        EXPECT_EQ(PartyCliGetPlayerPartyId(), 5u);
        EXPECT_EQ(Members(this, 0), (std::vector<uint32_t>{ 9, 1044 }));
        EXPECT_EQ(PartyCliGetMarkedPlayer(0), nullptr);
    });
}

TEST_F(Party, PlayerFlagsAndStateBits) {
    OwnParty({});
    Server(PS_MSG_PLAYER_ADD, 0, 8, 0xff);
    // Adding a player keeps the low two bits of the state, so 0xff becomes 3. Bit 4 comes through
    // its own message, PS_MSG_PLAYER_SET4.
    In([] { EXPECT_EQ(PartyCliGetPlayer(0, 0)->state, 3u); });
    // Rows build on one another from state 3: setting 4 gives 7, clearing 1 gives 6, bit 2 off
    // gives 4, setting 1 gives 5, bit 2 on gives 7, clearing 4 gives 3. The value column matters
    // for STATE2, where 0 clears the bit and 1 sets it.
    const struct {
        uint32_t code;
        uint32_t value;
        uint32_t state;
        uint32_t post;
    } steps[] = {
        { PS_MSG_PLAYER_SET4, 0, 7, UI_MSG_PARTY_PLAYER_SET4 },
        { PS_MSG_PLAYER_CLEAR1, 0, 6, UI_MSG_PARTY_PLAYER_FLAG0_CLEARED },
        { PS_MSG_PLAYER_STATE2, 0, 4, UI_MSG_PARTY_PLAYER_FLAG1_CHANGED },
        { PS_MSG_PLAYER_SET1, 0, 5, UI_MSG_PARTY_PLAYER_FLAG0_SET },
        { PS_MSG_PLAYER_STATE2, 1, 7, UI_MSG_PARTY_PLAYER_FLAG1_CHANGED },
        { PS_MSG_PLAYER_CLEAR4, 0, 3, UI_MSG_PARTY_PLAYER_CLEAR4 },
    };
    for (const auto & s : steps) {
        D().posts.clear();
        Server(s.code, 0, 8, s.value);
        In([&] { EXPECT_EQ(PartyCliGetPlayer(0, 0)->state, s.state) << std::hex << s.code; });
        ASSERT_EQ(PostsOf(s.post).size(), 1u) << std::hex << s.code;
        EXPECT_EQ(PostsOf(s.post)[0].w[0], 0u);
    }
    In([] {
        EXPECT_TRUE(PartyCliGetPlayerState2(0, 8));
        // An unknown party answers true, so a true result is no proof that the player exists.
        EXPECT_TRUE(PartyCliGetPlayerState2(99, 8)); // no party
    });
}

TEST_F(Party, InvitationsAndTheirRemovalReasons) {
    OwnParty({ 1 });
    Transfer(7, { 20 });
    Transfer(8, { 21 });
    Transfer(9, { 22 });
    Server(PS_MSG_INVITE_RECEIVED, 7);
    Server(PS_MSG_INVITE_RECEIVED, 8);
    Server(PS_MSG_INVITE_SENT, 9);
    // Both getters append to the array they are given, which is why the sent id 9 follows the
    // received 7 and 8. Player 22 counts as invited because party 9 is in the sent list; player 20
    // stands in party 7, which is in the received one.
    In([] {
        TArray<uint32_t> ids;
        PartyCliGetReceivedInvites(&ids);
        PartyCliGetSentInvites(&ids);
        ASSERT_EQ(ids.Count(), 3u);
        EXPECT_EQ(ids[0], 7u);
        EXPECT_EQ(ids[1], 8u);
        EXPECT_EQ(ids[2], 9u);
        EXPECT_TRUE(PartyCliIsPlayerInvited(22));
        EXPECT_FALSE(PartyCliIsPlayerInvited(20));
    });
    // The reason is no field of the message. The code implies it, along with the list the party
    // leaves: 0 and 2 belong to the received list, 1 and 3 to the sent one.
    const struct {
        uint32_t code;
        uint32_t party;
        uint32_t reason;
    } removals[] = {
        { PS_MSG_RECEIVED_REMOVED_0, 7, 0 },
        { PS_MSG_SENT_REMOVED_1, 9, 1 },
    };
    for (const auto & r : removals) {
        D().posts.clear();
        Server(r.code, r.party);
        ASSERT_EQ(PostsOf(UI_MSG_PARTY_INVITE_REMOVED).size(), 1u);
        EXPECT_EQ(PostsOf(UI_MSG_PARTY_INVITE_REMOVED)[0].w[0], r.party);
        EXPECT_EQ(PostsOf(UI_MSG_PARTY_INVITE_REMOVED)[0].w[1], r.reason);
    }
    // Party 7 has just left the received list, so it may enter the sent one. A party has a single
    // link and can be in one list at a time.
    Server(PS_MSG_INVITE_SENT, 7);
    for (const auto & r : { std::pair<uint32_t, uint32_t>{ PS_MSG_RECEIVED_REMOVED_2, 2 }, { PS_MSG_SENT_REMOVED_3, 3 } }) {
        D().posts.clear();
        // The party has to be in the list the code speaks of: 8 is still received, while 7 is now
        // sent.
        Server(r.first, r.first == PS_MSG_RECEIVED_REMOVED_2 ? 8 : 7);
        ASSERT_EQ(PostsOf(UI_MSG_PARTY_INVITE_REMOVED).size(), 1u);
        EXPECT_EQ(PostsOf(UI_MSG_PARTY_INVITE_REMOVED)[0].w[1], r.second);
    }
    In([] {
        TArray<uint32_t> ids;
        PartyCliGetReceivedInvites(&ids);
        PartyCliGetSentInvites(&ids);
        EXPECT_EQ(ids.Count(), 0u);
        EXPECT_EQ(PartyCliGetPlayerCount(7), 1u); // the record stays
    });
}

// The lock is counted. The server's lock and a nonzero party state hold it once each, and a change
// is posted when the count leaves 0 or returns to it. Here it runs 1, 2, 1, 0, which makes two
// posts.
TEST_F(Party, TwoLockSourcesPostTheLockChangeOnceEachWay) {
    OwnParty({ 1 });
    Server(PS_MSG_LOCKED);
    PsMsgState active = { PS_MSG_STATE, 2, 0, L"" };
    Server(active);
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_LOCK_CHANGED).size(), 1u);
    In([] {
        EXPECT_TRUE(PartyCliIsMembershipLocked());
        EXPECT_TRUE(PartyCliIsMembershipLockFlag());
    });
    // The server's lock goes while state 2 still holds the membership lock, so the two getters now
    // differ.
    Server(PS_MSG_UNLOCKED);
    In([] {
        EXPECT_TRUE(PartyCliIsMembershipLocked());
        EXPECT_FALSE(PartyCliIsMembershipLockFlag());
    });
    PsMsgState idle = { PS_MSG_STATE, 0, 0, L"" };
    Server(idle);
    // Nothing cleared the posts on the way, so both changes are here in order: locked, then
    // unlocked.
    std::vector<Post> changes = PostsOf(UI_MSG_PARTY_LOCK_CHANGED);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].w[0], 1u);
    EXPECT_EQ(changes[1].w[0], 0u);
    In([] { EXPECT_FALSE(PartyCliIsMembershipLocked()); });
}

TEST_F(Party, StateMessageTable) {
    OwnParty({ 1 });
    // Lock and hold are posted when the state moves between 0 and nonzero, in reverse order on the
    // way back to 0; going from 3 to 4 posts neither. A text needs the flag and some content: "x"
    // with flag 0 and an empty text with flag 1 both stay silent. The notice flag needs a nonzero
    // state as well, so state 0 with flag 1 leaves it off.
    const struct {
        uint32_t state;
        uint32_t flag;
        const wchar_t * text;
        std::vector<uint32_t> posts;
        bool notice;
    } steps[] = {
        { 0, 1, L"", {}, false },
        { 3, 1, L"Go", { UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PARTY_HOLD_CHANGED, UI_MSG_PARTY_STATUS_TEXT }, true },
        { 4, 0, L"x", {}, false },
        { 4, 1, L"", {}, true },
        { 0, 1, L"", { UI_MSG_PARTY_HOLD_CHANGED, UI_MSG_PARTY_LOCK_CHANGED }, false },
        { 2, 0, L"", { UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PARTY_HOLD_CHANGED }, false },
    };
    for (const auto & s : steps) {
        D().posts.clear();
        D().calls.clear();
        // The pending bits are set by hand before each row, because a state message clears them
        // whatever its state, even 0.
        In([] { PartyCliContext()->client.flags |= PARTY_FLAG_AB_PENDING | PARTY_FLAG_ENTRY_PENDING; });
        PsMsgState m = { PS_MSG_STATE, s.state, s.flag, {} };
        std::wcscpy(m.text, s.text);
        Server(m);
        EXPECT_EQ(PostIds(), s.posts) << s.state;
        In([&] {
            uint32_t flags = PartyCliGetPartyFlags();
            EXPECT_EQ((flags & PARTY_FLAG_NOTICE) != 0, s.notice) << s.state;
            EXPECT_EQ(flags & (PARTY_FLAG_AB_PENDING | PARTY_FLAG_ENTRY_PENDING), 0u);
            EXPECT_EQ(PartyCliHasPartyState(), s.state != 0);
            // The option that also makes this true is off in this test, so state 3 decides alone.
            EXPECT_EQ(PartyCliIsStateThreeOrOption(), s.state == 3);
        });
    }
}

TEST_F(Party, MarkedStackFollowsMarksAndDropsLeavers) {
    OwnParty({ 1, 2, 3 });
    // The latest mark is on top and GetMarkedPlayer counts down from there: marking 1, 3, 2 reads
    // back as 2, 3, 1, and index 3 is past the end.
    In([] {
        PartyCliSetPlayerMark(1, 71);
        PartyCliSetPlayerMark(3, 73);
        PartyCliSetPlayerMark(2, 72);
        EXPECT_EQ(PartyCliGetMarkedPlayer(0)->playerId, 2u);
        EXPECT_EQ(PartyCliGetMarkedPlayer(2)->playerId, 1u);
        EXPECT_EQ(PartyCliGetMarkedPlayer(3), nullptr);
    });
    D().posts.clear();
    In([] { PartyCliSetPlayerMark(2, 0); }); // the top goes: the new top is named
    ASSERT_EQ(PostsOf(UI_MSG_PARTY_CALLED_TARGET).size(), 1u);
    Post p = PostsOf(UI_MSG_PARTY_CALLED_TARGET)[0];
    EXPECT_EQ(p.w[0], 3u);
    EXPECT_EQ(p.w[1], 73u);
    EXPECT_EQ(p.w[2], 2u);
    D().posts.clear();
    // Player 1 lies below the top, so the top stays as it is. The post then gives 0 for the
    // marking player and names just the one whose mark was cleared.
    In([] { PartyCliSetPlayerMark(1, 0); });
    p = PostsOf(UI_MSG_PARTY_CALLED_TARGET)[0];
    EXPECT_EQ(p.w[0], 0u);
    EXPECT_EQ(p.w[2], 1u);
    // A new mark puts player 1 on top again, above 3.
    In([] { PartyCliSetPlayerMark(1, 71); });
    // Player 2 leaves: the positions above it move down with the players.
    Server(PS_MSG_PLAYER_REMOVE, 0, 2);
    // Player 3 moved from position 2 to 1. A stack still holding 2 would point past the two
    // players who are left.
    In([] {
        EXPECT_EQ(PartyCliGetMarkedPlayer(0)->playerId, 1u);
        EXPECT_EQ(PartyCliGetMarkedPlayer(1)->playerId, 3u);
        EXPECT_EQ(PartyCliGetMarkedPlayer(2), nullptr);
    });
    // A leaver who holds a mark drops out of the stack, and the mark of player 1 stays.
    Server(PS_MSG_PLAYER_REMOVE, 0, 3);
    In([] {
        EXPECT_EQ(PartyCliGetMarkedPlayer(0)->playerId, 1u);
        EXPECT_EQ(PartyCliGetMarkedPlayer(1), nullptr);
    });
}

// On a game map the own party's henchmen are on its side: once the party
// is named the own, and as its transfers change them.
TEST_F(PartyViews, TheOwnPartysHenchmenAreOnItsSide) {
    D().map = MISSION_MAP_GAME;
    View(601, CHAR_CLASS_FLAG_HENCHMAN);
    View(602, CHAR_CLASS_FLAG_HENCHMAN);
    Transfer(5, { 11 }, {}, { 601 });
    EXPECT_FALSE(PartySide(601));
    // Naming the own party evaluates views that already exist, so 601 changes side without being
    // created again.
    Server(PS_MSG_OWN_PARTY, 5, 0);
    EXPECT_TRUE(PartySide(601));
    EXPECT_FALSE(PartySide(602));
    // Party 5 is the own one by now, so the transfer alone moves the side from 601 to 602, with no
    // second PS_MSG_OWN_PARTY.
    Transfer(5, { 11 }, {}, { 602 });
    EXPECT_FALSE(PartySide(601));
    EXPECT_TRUE(PartySide(602));
}

// A minion's view is evaluated again as it joins and leaves (a companion
// counts to the party's side).
TEST_F(PartyViews, MinionsCreateThePartyAndAreListedOnce) {
    D().map = MISSION_MAP_GAME;
    View(400, 0);
    View(401, 0);
    // Setting the companion mark does not evaluate the view, which is why the side stays false
    // until AddMinion runs.
    ASSERT_TRUE(CharCliAgentSetCompanion(400, true));
    ASSERT_TRUE(CharCliAgentSetCompanion(401, true));
    EXPECT_FALSE(PartySide(400));
    // No party 12 exists before the first add, which creates it. Adding 400 again neither lists
    // nor posts it twice: three adds give a count of 2 and two posts.
    In([] {
        PartyCliAddMinion(12, 400);
        PartyCliAddMinion(12, 400);
        PartyCliAddMinion(12, 401);
        EXPECT_EQ(PartyCliGetMinionCount(12), 2u);
        EXPECT_EQ(*PartyCliGetMinion(12, 1), 401u);
        ASSERT_TRUE(PartyCliFindMemberByAgent(12, 401));
        EXPECT_TRUE(PartySide(400));
        EXPECT_TRUE(PartySide(401));
        // The mark goes first because RemoveMinion evaluates the view; a companion still marked
        // then would keep counting to the party's side.
        ASSERT_TRUE(CharCliAgentSetCompanion(400, false));
        PartyCliRemoveMinion(12, 400);
        // Agent 999 is not listed, so the call changes nothing and adds no second removal post.
        PartyCliRemoveMinion(12, 999);
        EXPECT_EQ(PartyCliGetMinionCount(12), 1u);
        EXPECT_FALSE(PartyCliFindMemberByAgent(12, 400));
    });
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_TEAM_AGENT_ADDED).size(), 2u);
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_TEAM_AGENT_REMOVED).size(), 1u);
    EXPECT_FALSE(PartySide(400));
    EXPECT_TRUE(PartySide(401));
}

TEST_F(Party, BattlesAndTheirVisibility) {
    D().tournaments = { 300 };
    // Battles 2 and 3 both name tournament 300, which the double knows. Type 6 shows under the
    // entry status the double starts with, type 7 once that status is 1. Battle 4 with mission 555
    // and battle 5 with tournament 0 stay hidden under both.
    const struct {
        uint32_t id, type, mission;
    } battles[] = { { 1, 0, 0 }, { 2, 6, 300 }, { 3, 7, 300 }, { 4, 0, 555 }, { 5, 8, 0 } };
    for (const auto & b : battles) {
        PsMsgBattle m = { PS_MSG_BATTLE_ADD, b.id, b.type, L"B", 1, 2, b.mission };
        Server(m);
    }
    EXPECT_EQ(PostsOf(UI_MSG_TOURNAMENT_LIST_CHANGED).size(), 4u); // type 6 posts nothing
    // The cursor starts at 0 and the enumeration skips hidden battles itself, so the ids collected
    // are the visible ones.
    auto visible = [this] {
        std::vector<uint32_t> ids;
        In([&] {
            unsigned cursor = 0;
            while (const PartyBattleRecord * b = PartyCliEnumBattles(&cursor))
                ids.push_back(b->battleId);
        });
        return ids;
    };
    EXPECT_EQ(visible(), (std::vector<uint32_t>{ 1, 2 }));
    D().entryStatus = 1;
    EXPECT_EQ(visible(), (std::vector<uint32_t>{ 1, 3 }));
    // PS_MSG_BATTLE_STORE replaces the record with the same id and posts nothing, unlike
    // PS_MSG_BATTLE_ADD for this type.
    PsMsgBattle replace = { PS_MSG_BATTLE_STORE, 1, 0, L"New", 1, 2, 0 };
    D().posts.clear();
    Server(replace);
    EXPECT_TRUE(D().posts.empty());
    In([] { EXPECT_STREQ(PartyCliGetBattle(1)->name, L"New"); });
    Server(PS_MSG_BATTLE_REMOVE, 1);
    In([] { EXPECT_EQ(PartyCliGetBattle(1), nullptr); });
    Server(PS_MSG_BATTLE_CLEAR);
    EXPECT_TRUE(visible().empty());
}

TEST_F(Party, FormationListsArriveOnceAndAreRepostedLocally) {
    OwnParty({ 1 });
    PsMsgFormations none = { PS_MSG_FORMATIONS, 0, {}, 0, {} };
    // No lists have arrived yet, so this request goes to the server. The same call further down
    // finds them held, sends nothing and posts them at once.
    In([] { PartyCliRequestFormationList(); });
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ PC_MSG_FORMATIONS });
    Server(none);
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_CHOICES_RECEIVED).size(), 1u);
    PsMsgFormations two = { PS_MSG_FORMATIONS, 2, { 7, 0xffff }, 1, { { 1, 2, 3 } } };
    Server(two);
    D().posts.clear();
    In([] { PartyCliRequestFormationList(); });
    EXPECT_TRUE(Received().empty());
    ASSERT_EQ(PostsOf(UI_MSG_PARTY_CHOICES_RECEIVED).size(), 1u);
    // The first word of the post is the address of the lists, not a copy, so it has to be read
    // before anything replaces or frees them.
    auto * lists = reinterpret_cast<const PartyFormationLists *>(PostsOf(UI_MSG_PARTY_CHOICES_RECEIVED)[0].w[0]);
    In([&] {
        ASSERT_EQ(lists->ids.Count(), 2u);
        EXPECT_EQ(lists->ids[1], 0xffffu);
        ASSERT_EQ(lists->triples.Count(), 1u);
        EXPECT_EQ(lists->triples[0].c, 3u);
    });
}

TEST_F(Party, ResetReturnsToTheFreshState) {
    OwnParty({ 1, 2 });
    Transfer(7, { 3 });
    Server(PS_MSG_INVITE_RECEIVED, 7);
    Server(PS_MSG_LOCKED);
    Server(PS_MSG_FLAG100);
    Server(PsMsgSearchEntry{ PS_MSG_SEARCH_ENTRY, 4, 0, 0, 0, 0, 0, 0, L"", L"", 0, 0, 0, 0 });
    In([] {
        PartyCliContextReset();
        EXPECT_EQ(PartyCliGetPlayerPartyId(), 0u);
        EXPECT_EQ(PartyCliGetPartyFlags(), 0u);
        // The lock is a count apart from the flags, so zeroed flags alone would not release it.
        EXPECT_FALSE(PartyCliIsMembershipLocked());
        EXPECT_EQ(PartyCliGetPlayerCount(7), 0u);
        EXPECT_EQ(PartyCliSearchGet(4), nullptr);
        TArray<uint32_t> ids;
        PartyCliGetReceivedInvites(&ids);
        EXPECT_EQ(ids.Count(), 0u);
    });
    // The same ids work again after the reset.
    OwnParty({ 1 });
    In([] { EXPECT_EQ(PartyCliGetPlayerCount(0), 1u); });
}

// A party is being built from the transfer's begin to its end; an end of
// another party leaves it open.
TEST_F(Party, BuildingRunsFromTransferBeginToItsEnd) {
    OwnParty({ 1 });
    // Rows run in order: 8 opens, the end of 9 leaves it open, the end of 8 closes it, and the
    // repeated end finds nothing open.
    const struct {
        uint32_t msg, party;
        bool building;
    } steps[] = {
        { PS_MSG_TRANSFER_BEGIN, 8, true },
        { PS_MSG_TRANSFER_END, 9, true },
        { PS_MSG_TRANSFER_END, 8, false },
        { PS_MSG_TRANSFER_END, 8, false },
    };
    In([] { EXPECT_FALSE(PartyCliHasPartyBuilding()); });
    for (const auto & s : steps) {
        Server(s.msg, s.party);
        In([&] { EXPECT_EQ(PartyCliHasPartyBuilding(), s.building) << s.msg << " " << s.party; });
    }
}

// Messages that do not fit the records: logged and ignored, nothing stops.
TEST_F(Party, InconsistentMessagesAreIgnored) {
    OwnParty({ 1 });
    Transfer(7, { 3 });
    // Party 40 is unknown and player 9 is not in the own party. A few rows do take effect and make
    // later ones wrong: the begin of 8 spoils the begin and end of 9, and the invitation sent to 7
    // spoils the received one and its removal.
    const std::vector<std::vector<uint32_t>> messages = {
        { PS_MSG_OWN_PARTY, 40, 1 }, // unknown own party: the current stays
        { PS_MSG_PLAYER_ADD, 40, 9, 0 },
        { PS_MSG_PLAYER_SET4, 40, 9 },
        { PS_MSG_PLAYER_SET1, 0, 9 },
        { PS_MSG_PLAYER_STATE2, 0, 9, 1 },
        { PS_MSG_PLAYER_REMOVE, 0, 9 },
        { PS_MSG_TRANSFER_END, 7 }, // no transfer open
        { PS_MSG_TRANSFER_BEGIN, 8 },
        { PS_MSG_TRANSFER_BEGIN, 9 }, // a second one
        { PS_MSG_TRANSFER_END, 9 }, // not the open one
        { PS_MSG_TRANSFER_END, 8 },
        { PS_MSG_INVITE_RECEIVED, 40 },
        { PS_MSG_RECEIVED_REMOVED_0, 7 }, // not in the list
        { PS_MSG_INVITE_SENT, 7 },
        { PS_MSG_INVITE_RECEIVED, 7 }, // already in the other list
        { PS_MSG_RECEIVED_REMOVED_2, 7 },
        { PS_MSG_UNLOCKED }, // no lock held
        { PS_MSG_UNLOCKED },
        { PS_MSG_SEARCH_REMOVE, 3 },
        { PS_MSG_SEARCH_VALUES, 3000, 1, 1 },
        { PS_MSG_SEARCH_MODE, 3000, 1, 1 },
        { PS_MSG_HENCHMAN_REMOVE, 40, 1 },
        { PS_MSG_HENCHMAN_CLEAR, 40 },
        { PS_MSG_VALUE, 40, 3 },
    };
    for (const std::vector<uint32_t> & m : messages) {
        // Server takes the numbers as separate arguments, so the length of the row picks the call.
        // A row of more than four numbers would lose the rest.
        switch (m.size()) {
            case 1:
                Server(m[0]);
                break;
            case 2:
                Server(m[0], m[1]);
                break;
            case 3:
                Server(m[0], m[1], m[2]);
                break;
            default:
                Server(m[0], m[1], m[2], m[3]);
                break;
        }
    }
    In([] {
        EXPECT_EQ(PartyCliGetPlayerPartyId(), 5u);
        EXPECT_EQ(PartyCliGetPlayerCount(0), 1u);
        EXPECT_EQ(PartyCliGetPlayerCount(8), 0u);
        // The two unlocks found no lock to release. The count is unsigned, so counting them anyway
        // would wrap it to 4294967294 and read as locked.
        EXPECT_FALSE(PartyCliIsMembershipLocked());
        TArray<uint32_t> ids;
        PartyCliGetSentInvites(&ids);
        ASSERT_EQ(ids.Count(), 1u);
        EXPECT_EQ(ids[0], 7u);
    });
    // The connection still works.
    Server(PS_MSG_LOCKED);
    In([] { EXPECT_TRUE(PartyCliIsMembershipLocked()); });
}

} // namespace

namespace {

// Each message of the channel with the interface messages it posts.
TEST_F(Party, MessagesPostTheirInterfaceMessages) {
    OwnParty({ 1 });
    PsMsgNoticeFlag notice = { PS_MSG_NOTICE_FLAG, 9, 1, L"Hi" };
    PsMsgHenchman hench = { PS_MSG_HENCHMAN_ADD, 0, 70, L"H", 1, 2 };
    PsMsgText text = { PS_MSG_TEXT, L"Server" };
    PsMsgText entryText = { PS_MSG_ENTRY_TEXT, L"No" };
    // A case is a row of numbers or, when that is empty, a prepared record. Cases depend on their
    // order: the second add of henchman 70 posts nothing because the first is still listed, and 71
    // is not there to remove.
    const struct {
        std::vector<uint32_t> message; // empty: the record below
        const void * record;
        unsigned bytes;
        std::vector<uint32_t> posts;
    } cases[] = {
        { { PS_MSG_LOCK_RESULT, 3 }, nullptr, 0, { UI_MSG_PARTY_LOCK_RESULT } },
        { {}, &notice, sizeof(notice), { UI_MSG_PARTY_STATUS_TEXT } },
        { { PS_MSG_RESULT, 80 }, nullptr, 0, { UI_MSG_PARTY_STATUS } },
        { { PS_MSG_OPTIONS, 1 }, nullptr, 0, {} },
        { { PS_MSG_FLAG10, 1 }, nullptr, 0, { UI_MSG_PARTY_MODE_CHANGED } },
        { {}, &hench, sizeof(hench), { UI_MSG_PARTY_HENCHMAN_ADDED } },
        { {}, &hench, sizeof(hench), {} }, // already a henchman
        { { PS_MSG_HENCHMAN_REMOVE, 0, 71 }, nullptr, 0, {} },
        { { PS_MSG_HENCHMAN_REMOVE, 0, 70 }, nullptr, 0, { UI_MSG_PARTY_HENCHMAN_REMOVED } },
        { { PS_MSG_HENCHMAN_CLEAR, 0 }, nullptr, 0, { UI_MSG_PARTY_HENCHMEN_CLEARED } },
        { { PS_MSG_ACTIONS, 0 }, nullptr, 0, { UI_MSG_PARTY_FLAG_CHANGED } },
        { {}, &text, sizeof(text), { UI_MSG_MISSION_PARTY_TEXT } },
        { { PS_MSG_FLAG100 }, nullptr, 0, { UI_MSG_PARTY_FLAG_100_SET } },
        { { PS_MSG_REDIRECT }, nullptr, 0, { UI_MSG_PARTY_REDIRECT } },
        { { PS_MSG_VALUE, 0, 6 }, nullptr, 0, { UI_MSG_PARTY_EXTRA_COUNT } },
        { { PS_MSG_VALUE, 33, 6 }, nullptr, 0, {} },
        { { PS_MSG_ENTRY_REFUSED, 2 }, nullptr, 0, { UI_MSG_PARTY_REQUEST_ANSWER } },
        { {}, &entryText, sizeof(entryText), { UI_MSG_PARTY_REQUEST_ANSWER } },
        { { PS_MSG_ENTRY_NOTICE, 1 }, nullptr, 0, { UI_MSG_PARTY_REQUEST_ANSWER } },
        { { PS_MSG_NOTICE, 1 }, nullptr, 0, { UI_MSG_PARTY_NOTICE } },
        { { PS_MSG_BATTLE_POST }, nullptr, 0, { UI_MSG_TOURNAMENT_LIST_CHANGED } },
        { { PS_MSG_LOCKED }, nullptr, 0, { UI_MSG_PARTY_LOCK_CHANGED, UI_MSG_PARTY_LOCK_FLAG_CHANGED } },
        { { PS_MSG_UNLOCKED }, nullptr, 0, { UI_MSG_TOURNAMENT_LIST_CHANGED, UI_MSG_PARTY_LOCK_FLAG_CHANGED, UI_MSG_PARTY_LOCK_CHANGED } },
    };
    for (const auto & c : cases) {
        D().posts.clear();
        if (c.record) {
            // A record goes out as plain bytes on the server's end. Flush and delivery have to
            // follow before the posts are compared, or the client has not yet handled the message.
            In([&] {
                MsgConnSend(m_server, c.bytes, c.record);
                MsgConnFlush(m_server);
                MsgMemDeliver(m_client);
            });
        } else {
            const std::vector<uint32_t> & m = c.message;
            switch (m.size()) {
                case 1:
                    Server(m[0]);
                    break;
                case 2:
                    Server(m[0], m[1]);
                    break;
                default:
                    Server(m[0], m[1], m[2]);
                    break;
            }
        }
        // The comparison includes the order: locking posts the lock change before the flag change,
        // unlocking the other way round. A failure prints the message code, which is the first
        // four bytes of a record.
        EXPECT_EQ(PostIds(), c.posts) << std::hex << (c.record ? *static_cast<const uint32_t *>(c.record) : c.message[0]);
    }
    In([] {
        EXPECT_TRUE(PartyCliIsFlag10());
        EXPECT_TRUE(PartyCliIsFlag100());
        EXPECT_FALSE(PartyCliIsFlag80());
        EXPECT_TRUE(PartyCliIsStateThreeOrOption()); // options bit 0
        EXPECT_EQ(PartyCliGetPartyValue(0), 6u);
        EXPECT_EQ(PartyCliGetPartyFlags() & PARTY_FLAGS_PENDING, 0u);
    });
    EXPECT_EQ(D().chat.size(), 1u); // the lock result's text; 80 has none
}

} // namespace

namespace {

TEST(PartyChannel, RecordsMatchTheRegisteredFormats) {
    // The struct has to be as long as the record the message layer gives for its code. A field
    // added on one side shows up as a different size, while two swapped fields of equal size would
    // pass.
    const struct {
        uint32_t code;
        unsigned bytes;
    } server[] = {
        { PS_MSG_OWN_PARTY, sizeof(PsMsgTwo) },
        { PS_MSG_BATTLE_ADD, sizeof(PsMsgBattle) },
        { PS_MSG_BATTLE_STORE, sizeof(PsMsgBattle) },
        { PS_MSG_NOTICE_FLAG, sizeof(PsMsgNoticeFlag) },
        { PS_MSG_HENCHMAN_ADD, sizeof(PsMsgHenchman) },
        { PS_MSG_HERO_ADD, sizeof(PsMsgHero) },
        { PS_MSG_HERO_REMOVE, sizeof(PsMsgThree) },
        { PS_MSG_PLAYER_ADD, sizeof(PsMsgThree) },
        { PS_MSG_PLAYER_STATE2, sizeof(PsMsgThree) },
        { PS_MSG_TEXT, sizeof(PsMsgText) },
        { PS_MSG_FORMATIONS, sizeof(PsMsgFormations) },
        { PS_MSG_STATE, sizeof(PsMsgState) },
        { PS_MSG_SEARCH_ENTRY, sizeof(PsMsgSearchEntry) },
        { PS_MSG_SEARCH_MODE, sizeof(PsMsgThree) },
        { PS_MSG_ENTRY_TEXT, sizeof(PsMsgText) },
    };
    for (const auto & s : server)
        EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, s.code), s.bytes) << std::hex << s.code;
    // A code without a registered format has 0 bytes, so counting the nonzero sizes counts the
    // registrations. Both ranges include their last code; a message registered beyond it would go
    // uncounted.
    unsigned serverCount = 0, clientCount = 0;
    for (unsigned code = PS_MSG_OWN_PARTY; code <= PS_MSG_NOTICE; ++code)
        serverCount += MsgRecvRecordBytes(MSG_PROTOCOL_GAME, code) ? 1 : 0;
    for (unsigned code = PC_MSG_LOCK; code <= PC_MSG_PLACEMENT2; ++code)
        clientCount += MsgRecvRecordBytes(MSG_PROTOCOL_GAME, code, true) ? 1 : 0;
    EXPECT_EQ(serverCount, PS_SERVER_MESSAGES);
    EXPECT_EQ(clientCount, PC_CLIENT_MESSAGES);
    EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, 0x1e7), 0u);
    EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, PC_MSG_ENTER_BATTLE, true), 4u + 4u + 128u);
}

} // namespace

// Every server message of the channels this program registers, with random
// fields and damaged bytes: refused or handled, never a failed check.
TEST_F(Party, RandomServerMessagesNeverReachACheck) {
    ServerMutations(96, TestMutationCount(2000));
}
