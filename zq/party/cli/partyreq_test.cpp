/*
 * Drives the party requests and the party search through a fixture that stands in for the server
 * and records what the client does. A typical test sets up a party or search entries, calls the
 * client inside In, and then compares the messages received by the server side with the posts made
 * to the windows. Refusals are checked from both sides: nothing was sent, and the right code was
 * posted. Reading the received messages also consumes them, so each check sees just what came
 * since the previous one. Posts and chat lines pile up until a test clears them.
 */
#include "zq/party/cli/partytest.h"

using namespace ptest;

namespace {

class PartyRequest : public PartyTest {};

// Runs each case with flags written straight into the client state, so combinations can be tried
// without the server messages that would lead to them. The numbers are 80 for sent, 55 for not
// enabled, 42 for not now and 2 for pending.
TEST_F(PartyRequest, LockGateTable) {
    const struct {
        uint32_t flags;
        bool lock;
        unsigned code; // 80: sent
    } cases[] = {
        { PARTY_FLAG_ACTIONS, true, 80 },
        { 0, true, 55 },
        { PARTY_FLAG_ACTIONS | PARTY_FLAG_LOCKED, true, 42 },
        { PARTY_FLAG_ACTIONS, false, 42 },
        { PARTY_FLAG_ACTIONS | PARTY_FLAG_LOCKED, false, 80 },
        { PARTY_FLAG_ACTIONS | PARTY_FLAG_LOCK_PENDING, true, 2 },
        { PARTY_FLAG_LOCKED | PARTY_FLAG_ENTRY_PENDING, true, 2 },
        { PARTY_FLAG_ACTIONS | PARTY_FLAG_LOCKED | PARTY_FLAG_LOCK_PENDING, false, 2 },
    };
    // The own party must exist before the first request, since the lock path checks for it ahead
    // of any gate.
    OwnParty({ 1 });
    for (const auto & c : cases) {
        // Cleared for each case, because the refusal branch expects exactly one status post and
        // one chat line.
        D().posts.clear();
        D().chat.clear();
        In([&] {
            PartyCliContext()->client.flags = c.flags;
            if (c.lock)
                PartyCliRequestLock();
            else
                PartyCliRequestUnlock();
        });
        std::vector<uint32_t> sent = ReceivedCodes();
        uint32_t flags = 0;
        In([&] { flags = PartyCliGetPartyFlags(); });
        if (c.code == 80) {
            EXPECT_EQ(sent, std::vector<uint32_t>{ c.lock ? PC_MSG_LOCK : PC_MSG_UNLOCK });
            // A sent request adds only the pending bit. The locked bit keeps its old value, for
            // lock and unlock alike.
            EXPECT_EQ(flags, c.flags | PARTY_FLAG_LOCK_PENDING);
            EXPECT_TRUE(D().posts.empty());
        } else {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(flags, c.flags); // a refusal changes nothing
            ASSERT_EQ(PostsOf(UI_MSG_PARTY_STATUS).size(), 1u);
            EXPECT_EQ(PostsOf(UI_MSG_PARTY_STATUS)[0].w[0], c.code);
            ASSERT_EQ(D().chat.size(), 1u);
        }
    }
}

// Covers the edges of both tables. Codes 2 and 33 have no text of their own, 42 has 2599 as its
// regular entry, 79 is the last entry, and 81 and 255 lie beyond the end.
TEST_F(PartyRequest, ResultAndNoticeTexts) {
    const struct {
        unsigned code;
        const wchar_t * text;
    } cases[] = {
        { 0, L"59896" },
        { 2, L"2599" },
        { 33, L"2599" },
        { 42, L"2599" },
        { 55, L"2610" },
        { 79, L"89156" },
        { 46, L"2601(712|713)" },
        { 47, L"2602(712|713)" },
        { 68, L"57809(4294967295)" },
        { 70, L"82876(82779)" },
        { 81, L"2599" },
        { 255, L"2599" },
    };
    // Selects the mission whose words fill the formatted texts: words 12 and 13 show as 712 and
    // 713 for codes 46 and 47. For code 68 the unsigned difference wraps to 4294967295.
    D().missionId = 7;
    In([&] {
        // 80 is checked apart from the table, as its result is a null pointer and not a text to
        // show.
        EXPECT_EQ(PartyCliResultText(80), nullptr);
        for (const auto & c : cases)
            EXPECT_EQ(texttest::Show(PartyCliResultText(c.code)), c.text) << c.code;
        EXPECT_EQ(texttest::Show(PartyCliNoticeText(0)), L"33746");
        EXPECT_EQ(texttest::Show(PartyCliNoticeText(7)), L"51804");
        // Notice 7 is the last one in the table, so 8 is the first to take the fallback.
        EXPECT_EQ(texttest::Show(PartyCliNoticeText(8)), L"2599");
        EXPECT_EQ(texttest::Show(PartyCliNoticeText(200)), L"2599");
    });
}

// Sends numbers past both tables through the server handlers, to show that they end in the
// fallback text and not in a read beyond the arrays.
TEST_F(PartyRequest, ServerResultsAndNoticesBeyondTheTables) {
    OwnParty({ 1 });
    Server(PS_MSG_RESULT, 200);
    Server(PS_MSG_ENTRY_REFUSED, 90);
    Server(PS_MSG_ENTRY_NOTICE, 12);
    Server(PS_MSG_NOTICE, 8);
    // Posts carry text pointers as plain integers, so they are cast back before they can be shown.
    auto text = [] (uintptr_t w) { return texttest::Show(reinterpret_cast<const wchar_t *>(w)); };
    EXPECT_EQ(text(PostsOf(UI_MSG_PARTY_STATUS)[0].w[1]), L"2599");
    EXPECT_EQ(text(PostsOf(UI_MSG_PARTY_REQUEST_ANSWER)[0].w[2]), L"2599");
    // The notice number is passed on unchanged even though it is beyond the table; only its text
    // falls back.
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_REQUEST_ANSWER)[1].w[1], 12u);
    EXPECT_EQ(text(PostsOf(UI_MSG_PARTY_REQUEST_ANSWER)[1].w[2]), L"2599");
    EXPECT_EQ(text(PostsOf(UI_MSG_PARTY_NOTICE)[0].w[1]), L"2599");
    // Four server messages arrive, but only one of them leaves a chat line.
    EXPECT_EQ(D().chat, std::vector<std::wstring>{ L"2599" });
}

// Tries mission and battle entry against the same flags and states. With actions set but no lock,
// a mission may be entered while battle 3 is refused with 42, which shows that the lock matters
// only for battles.
TEST_F(PartyRequest, EntryGates) {
    OwnParty({ 1 });
    // Adds battle 3, the one filled slot. Battle 4 in the table below is therefore a missing
    // battle and gives 42.
    PsMsgBattle battle = { PS_MSG_BATTLE_ADD, 3, 0, L"B", 1, 2, 0 };
    Server(battle);
    const struct {
        uint32_t flags;
        uint32_t state;
        unsigned battle; // 0: mission entry
        unsigned code;
    } cases[] = {
        { PARTY_FLAG_ACTIONS, 0, 0, 80 },
        { 0, 0, 0, 55 },
        { PARTY_FLAG_ACTIONS, 1, 0, 42 },
        { PARTY_FLAG_ACTIONS | PARTY_FLAG_AB_PENDING, 0, 0, 2 },
        { PARTY_FLAG_ACTIONS | PARTY_FLAG_LOCKED, 0, 3, 80 },
        { PARTY_FLAG_ACTIONS | PARTY_FLAG_LOCKED, 0, 4, 42 },
        { PARTY_FLAG_LOCKED, 0, 3, 55 },
        { PARTY_FLAG_ACTIONS, 0, 3, 42 },
        { PARTY_FLAG_ACTIONS | PARTY_FLAG_LOCKED, 2, 3, 42 },
        { PARTY_FLAG_ACTIONS | PARTY_FLAG_LOCKED | PARTY_FLAG_ENTRY_PENDING, 0, 3, 2 },
    };
    for (const auto & c : cases) {
        D().posts.clear();
        In([&] {
            // Flags and state are both overwritten for each case, so an entry left pending by a
            // sent request cannot spoil the next one.
            PartyCliContext()->client.flags = c.flags;
            PartyCliContext()->client.state = c.state;
            if (c.battle)
                PartyCliEnterBattle(c.battle, L"go");
            else
                PartyCliEnterMission(12, 34, 1);
        });
        std::vector<Sent> sent = Received();
        uint32_t flags = 0;
        In([&] { flags = PartyCliGetPartyFlags(); });
        if (c.code == 80) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].code, c.battle ? PC_MSG_ENTER_BATTLE : PC_MSG_ENTER_MISSION);
            EXPECT_TRUE(flags & PARTY_FLAG_ENTRY_PENDING);
        } else {
            EXPECT_TRUE(sent.empty());
            // Holds even for the last case, which starts with the entry bit set: the refusal with
            // code 2 clears it.
            EXPECT_FALSE(flags & PARTY_FLAG_ENTRY_PENDING) << c.code;
            ASSERT_EQ(PostsOf(UI_MSG_PARTY_REQUEST_ANSWER).size(), 1u);
            EXPECT_EQ(PostsOf(UI_MSG_PARTY_REQUEST_ANSWER)[0].w[0], c.code);
            // 8 is the number of notices, which an entry refused on the client side carries in
            // place of a notice number.
            EXPECT_EQ(PostsOf(UI_MSG_PARTY_REQUEST_ANSWER)[0].w[1], 8u);
        }
    }
}

TEST_F(PartyRequest, MissionEntryMessages) {
    OwnParty({ 1 });
    In([] { PartyCliEnterMission(12, 34, 1); });
    std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    // Word 0 is the message code, so the arguments start at word 1 in the order mission, value,
    // flag.
    EXPECT_EQ(sent[0].Word(1), 12u);
    EXPECT_EQ(sent[0].Word(2), 34u);
    EXPECT_EQ(sent[0].Word(3), 1u);
    // Ends the entry left pending by the first request. Without it the gate would answer 2 and the
    // second request would never be sent.
    Server(PS_MSG_ENTRY_REFUSED, 80);
    In([] { PartyCliEnterMission(PARTY_MISSION_NONE, 34, 6); });
    sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, PC_MSG_ENTER_DEFAULT);
    EXPECT_EQ(sent[0].Word(1), 6u); // the flag, not the value
}

// With no battle for mission 31 the id is 0, yet the posted code still follows the order of the
// gate: pending gives 2, missing actions 55, and only then does the missing battle or the missing
// lock give 42.
TEST_F(PartyRequest, BattleForMissionWithoutAMatch) {
    OwnParty({ 1 });
    const struct {
        uint32_t flags;
        unsigned code;
    } cases[] = {
        { PARTY_FLAG_LOCKED | PARTY_FLAG_LOCK_PENDING, 2 },
        { PARTY_FLAG_LOCKED, 55 },
        { PARTY_FLAG_LOCKED | PARTY_FLAG_ACTIONS, 42 },
        { PARTY_FLAG_ACTIONS, 42 },
    };
    for (const auto & c : cases) {
        D().posts.clear();
        In([&] {
            PartyCliContext()->client.flags = c.flags;
            PartyCliEnterBattleForMission(31);
        });
        EXPECT_TRUE(Received().empty());
        ASSERT_EQ(PostsOf(UI_MSG_PARTY_REQUEST_ANSWER).size(), 1u);
        EXPECT_EQ(PostsOf(UI_MSG_PARTY_REQUEST_ANSWER)[0].w[0], c.code);
    }
    // Battle 4 belongs to another mission and comes first in the list, so the search has to step
    // over it to reach battle 5.
    PsMsgBattle battle = { PS_MSG_BATTLE_ADD, 4, 0, L"B", 1, 2, 0 };
    Server(battle);
    D().tournaments = { 31 };
    PsMsgBattle match = { PS_MSG_BATTLE_ADD, 5, 0, L"M", 1, 2, 31 };
    Server(match);
    In([] {
        // The loop above left the party unlocked, and a battle entry needs the lock.
        PartyCliContext()->client.flags = PARTY_FLAG_LOCKED | PARTY_FLAG_ACTIONS;
        PartyCliEnterBattleForMission(31);
    });
    std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Word(1), 5u);
}

// The second call comes before any answer, so it is refused with 42 and one message goes out.
// After the server's result the bit is free again and a third call sends.
TEST_F(PartyRequest, ABRequestAndItsAnswer) {
    OwnParty({ 1 });
    In([] {
        PartyCliRequestAB();
        PartyCliRequestAB();
    });
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ PC_MSG_AB });
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_STATUS)[0].w[0], 42u);
    Server(PS_MSG_AB_RESULT, 80);
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_AB_RESULT)[0].w[1], 0u); // 80 has no text
    In([] { PartyCliRequestAB(); });
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ PC_MSG_AB });
}

TEST_F(PartyRequest, GatesOnActionsAndMembers) {
    // The second argument leaves the actions flag off, so the requests below fail on that flag.
    // PartyCliLeave does not look at it and fails on the member count.
    OwnParty({ 1 }, 0);
    In([] {
        PartyCliInvitePlayer(3);
        PartyCliInviteName(L"Someone");
        PartyCliAddHenchman(4);
        PartyCliRequestB3();
        PartyCliSearchPost(1, L"x", 0);
        PartyCliLeave(); // one member
        PartyCliSendPlacement2(9);
    });
    // Placement messages have no gate, so this is the one request that gets through.
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ PC_MSG_PLACEMENT2 });
    Server(PS_MSG_ACTIONS, 1);
    // The henchman raises the member count from 1 to 2, which is what PartyCliLeave needs.
    Server(PsMsgHenchman{ PS_MSG_HENCHMAN_ADD, 0, 77, L"H", 1, 2 });
    In([] {
        PartyCliInvitePlayer(3);
        PartyCliInviteName(L"A name longer than nineteen");
        PartyCliLeave();
    });
    std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].code, PC_MSG_INVITE_PLAYER);
    EXPECT_EQ(sent[1].code, PC_MSG_INVITE_NAME);
    // Skips the four bytes of the code. The 27 characters are cut to 19, which leaves the trailing
    // space after the fourth word.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(sent[1].record.data() + 4)), L"A name longer than ");
    EXPECT_EQ(sent[2].code, PC_MSG_LEAVE);
}

// Calls the same request three times: before the offer, after it, and with an entry pending. Only
// the middle call sends, and the others are dropped without a post being required.
TEST_F(PartyRequest, RedirectNeedsTheOfferAndNothingPending) {
    OwnParty({ 1 });
    In([] { PartyCliRequestRedirect(); });
    EXPECT_TRUE(Received().empty());
    Server(PS_MSG_REDIRECT);
    In([] { PartyCliRequestRedirect(); });
    EXPECT_EQ(ReceivedCodes(), std::vector<uint32_t>{ PC_MSG_REDIRECT });
    In([] { PartyCliRequestRedirect(); }); // entry now pending
    EXPECT_TRUE(Received().empty());
}

TEST_F(PartyRequest, RequestsAreDroppedWhileDisconnected) {
    OwnParty({ 1 });
    GameConn() = nullptr;
    In([] {
        PartyCliRequestLock();
        // Placement requests have no gate, so only the missing connection can keep this one from
        // being sent.
        PartyCliSendPlacement1(1, 2, 3, 4, 5);
    });
    GameConn() = m_client;
    EXPECT_TRUE(Received().empty());
}

class PartySearch : public PartyTest {
protected:
    // Mode and value7 are parameters because the tests vary them; the remaining fields stay fixed,
    // so a repeated id changes just these two.
    void Entry (uint32_t id, uint32_t mode = 1, uint32_t value7 = 2) {
        Server(PsMsgSearchEntry{ PS_MSG_SEARCH_ENTRY, id, 20, 30, 40, 50, mode, value7, L"Desc", L"Name", 10, 11, 12, 13 });
    }
};

TEST_F(PartySearch, EntriesKeepTheirAddressAndReportChanges) {
    Entry(3);
    ASSERT_EQ(PostsOf(UI_MSG_PARTY_SEARCH_ENTRY_ADDED).size(), 1u);
    // Keeps the pointer from the first post, to compare it with the entry after the update.
    // Windows may hold such a pointer while the entry lives.
    const PartySearchEntry * first = reinterpret_cast<const PartySearchEntry *>(PostsOf(UI_MSG_PARTY_SEARCH_ENTRY_ADDED)[0].w[0]);
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_SEARCH_ENTRY_ADDED)[0].w[5], 1u);
    Entry(3, 5, 6);
    ASSERT_EQ(PostsOf(UI_MSG_PARTY_SEARCH_ENTRY_UPDATED).size(), 1u);
    // 0 is the mask for a full update, in which the handler does not compare old and new fields.
    EXPECT_EQ(PostsOf(UI_MSG_PARTY_SEARCH_ENTRY_UPDATED)[0].w[1], 0u);
    In([&] {
        EXPECT_EQ(PartyCliSearchGet(3), first);
        EXPECT_EQ(first->mode, 5u);
        EXPECT_STREQ(first->name, L"Name");
    });
    // The rows build on each other, starting from mode 5 and value7 6. Repeating 5 and 6 posts
    // nothing, 7 and 6 changes the mode (4), 7 and 8 changes value7 (2), and 1 and 1 changes both
    // (6). Id 2 is an empty slot below entry 3.
    const struct {
        std::vector<uint32_t> message;
        uint32_t mask; // ~0: no post
    } changes[] = {
        { { PS_MSG_SEARCH_VALUES, 3, 1, 2 }, 1 },
        { { PS_MSG_SEARCH_MODE, 3, 5, 6 }, ~0u },
        { { PS_MSG_SEARCH_MODE, 3, 7, 6 }, 4 },
        { { PS_MSG_SEARCH_MODE, 3, 7, 8 }, 2 },
        { { PS_MSG_SEARCH_MODE, 3, 1, 1 }, 6 },
        { { PS_MSG_SEARCH_MODE, 2, 1, 1 }, ~0u },
    };
    for (const auto & c : changes) {
        D().posts.clear();
        Server(c.message[0], c.message[1], c.message[2], c.message[3]);
        if (c.mask == ~0u) {
            EXPECT_TRUE(D().posts.empty());
        } else {
            ASSERT_EQ(PostsOf(UI_MSG_PARTY_SEARCH_ENTRY_UPDATED).size(), 1u);
            EXPECT_EQ(PostsOf(UI_MSG_PARTY_SEARCH_ENTRY_UPDATED)[0].w[1], c.mask);
        }
    }
}

// Entry 1 is the own one. A relation from 1 to 40 is outgoing and one from 2 to 1 is incoming;
// pairs without the own entry or with an unknown one leave no trace.
TEST_F(PartySearch, RelationsBetweenTheOwnAndOtherEntries) {
    Entry(1);
    Entry(2);
    Entry(40);
    Server(PS_MSG_SEARCH_OWN, 1);
    D().posts.clear();
    Server(PS_MSG_SEARCH_RELATE, 1, 40);
    Server(PS_MSG_SEARCH_RELATE, 2, 1);
    Server(PS_MSG_SEARCH_RELATE, 2, 40); // neither is the own one
    Server(PS_MSG_SEARCH_RELATE, 1, 41); // no such entry
    EXPECT_EQ(PostIds(), (std::vector<uint32_t>{ UI_MSG_PARTY_SEARCH_REQUEST_SENT, UI_MSG_PARTY_SEARCH_REQUEST_RECEIVED }));
    In([] {
        EXPECT_TRUE(PartyCliSearchTestOutgoing(40));
        EXPECT_FALSE(PartyCliSearchTestIncoming(40));
        EXPECT_TRUE(PartyCliSearchTestIncoming(2));
        EXPECT_FALSE(PartyCliSearchTestOutgoing(41));
        // 5000 lies far beyond the bits set so far and must read as false.
        EXPECT_FALSE(PartyCliSearchTestOutgoing(5000));
    });
    D().posts.clear();
    Server(PS_MSG_SEARCH_REMOVE, 40);
    // The relation is reported as cleared before the entry is reported as removed.
    EXPECT_EQ(PostIds(), (std::vector<uint32_t>{ UI_MSG_PARTY_SEARCH_REQUEST_CLEARED, UI_MSG_PARTY_SEARCH_ENTRY_REMOVED }));
    In([] {
        EXPECT_FALSE(PartyCliSearchTestOutgoing(40));
        EXPECT_EQ(PartyCliSearchGet(40), nullptr);
        PartyCliSearchSendB4(40); // gone
        PartyCliSearchSendB5(2);
        // 9 is not an entry. This request needs only an own advertisement, so it is sent here and
        // dropped once the own id becomes 0.
        PartyCliSearchSendB6(9);
    });
    EXPECT_EQ(ReceivedCodes(), (std::vector<uint32_t>{ PC_MSG_SEARCH_B5, PC_MSG_SEARCH_B6 }));
    Server(PS_MSG_SEARCH_OWN, 0);
    In([] {
        EXPECT_FALSE(PartyCliSearchTestIncoming(2));
        PartyCliSearchSendB6(9);
    });
    EXPECT_TRUE(Received().empty());
}

TEST_F(PartySearch, PostNamesOnlyAnExistingEntry) {
    OwnParty({ 1 });
    Entry(6);
    In([] {
        PartyCliSearchPost(2, L"Come", 6);
        PartyCliSearchPost(2, L"Come", 7);
    });
    std::vector<Sent> sent = Received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Word(1), 2u);
    // The code and the mode take two words and the 32-character description sixteen more, so the
    // entry id is word 18.
    EXPECT_EQ(sent[0].Word(2 + 16), 6u);
    EXPECT_EQ(sent[1].Word(2 + 16), 0u);
}

} // namespace
