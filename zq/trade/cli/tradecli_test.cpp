/*
 * Tests the trade client by playing the server: words go in through Server, and the tests then
 * look at what the client sent back, what it posted to the interface, and its context.
 * FrameBroadcast and GcGetGameConn are defined here for the client to link to, so posts land in
 * s_posts and the connection is the fixture's. The client is called inside In, which runs code in
 * its context. Posts and received messages pile up until cleared or read, so a test drops the
 * earlier ones before the step it checks.
 */
#include "zq/trade/cli/tradecli.h"

#include "zq/comm/gameservertest.h"
#include "zq/net/cli/gc.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Keeps just the first argument word of a post; the second, such as the partner's id of
// UI_MSG_TRADE_OPENED, is not recorded.
struct Post {
    uint32_t id;
    uint32_t a;
};
std::vector<Post> s_posts;

} // namespace

// Stands outside the unnamed namespace because the client has to link to it. The word is copied at
// once, as the record lives on the sender's stack.
void FrameBroadcast (uint32_t msgId, void * msg, void *) {
    s_posts.push_back({ msgId, static_cast<const uint32_t *>(msg)[0] });
}
// Asked anew at each call, so a test can play a lost connection by setting GameConn() to null.
MsgConn * GcGetGameConn () {
    return gstest::GameServerTest::GameConn();
}

namespace {

std::vector<uint32_t> Ids () {
    std::vector<uint32_t> ids;
    for (const Post & p : s_posts)
        ids.push_back(p.id);
    return ids;
}

class Trade : public gstest::GameServerTest {
protected:
    void SetUp () override {
        s_posts.clear();
        GameServerTest::SetUp();
    }
    void Server (const std::vector<uint32_t> & words) { ServerWords(words); }
    // Reading also empties the list: each call returns what came since the last one, and a call
    // whose result is ignored serves to drop earlier messages. The bytes are copied into words for
    // easy comparison.
    std::vector<std::vector<uint32_t>> Received () {
        std::vector<std::vector<uint32_t>> messages;
        for (const gstest::Sent & s : GameServerTest::Received()) {
            std::vector<uint32_t> words(s.record.size() / 4);
            std::memcpy(words.data(), s.record.data(), words.size() * 4);
            messages.push_back(words);
        }
        return messages;
    }
    uint32_t Flags () {
        uint32_t flags = 0;
        In([&] { flags = TradeCliContext()->flags; });
        return flags;
    }
    // Copies the items while still inside the context, as the pointer leads into the client's live
    // array.
    std::vector<TradeItem> Own () {
        std::vector<TradeItem> items;
        In([&] {
            uint32_t gold;
            unsigned count;
            const TradeItem * p;
            TradeCliGetOwnOffer(&gold, &count, &p);
            items.assign(p, p + count);
        });
        return items;
    }
};

TEST_F(Trade, OpeningAnswersTheServer) {
    Server({ TS_MSG_OPEN_ANSWER, 77 });
    EXPECT_EQ(Received(), (std::vector<std::vector<uint32_t>>{ { TC_MSG_ANSWER, 77 } }));
    ASSERT_EQ(s_posts.size(), 1u);
    EXPECT_EQ(s_posts[0].id, UI_MSG_TRADE_OPENED);
    EXPECT_EQ(s_posts[0].a, 1u);
    EXPECT_EQ(Flags(), TRADE_FLAG_OPEN);
}

TEST_F(Trade, RequestStatusAndFlagsTable) {
    // The flags are sums of 1 for open, 2 for submitted and 4 for accepted. "unaccept granted"
    // starts at 7, still has 7 after sending, and falls to 1 with the grant.
    const struct {
        const char * name;
        // A plain function pointer is enough, as the lambdas capture nothing.
        bool (*request)();
        uint32_t flagsBefore;
        bool sent;
        uint32_t flagsAfterSend;
        uint32_t status; // answer
        uint32_t flagsAfter;
    } cases[] = {
        { "accept granted", [] { return TradeCliAccept(); }, 1, true, 5, 0, 5 },
        { "accept refused", [] { return TradeCliAccept(); }, 1, true, 5, 1, 1 },
        { "unaccept without acceptance", [] { return TradeCliUnaccept(); }, 1, false, 1, 0, 1 },
        { "unaccept granted", [] { return TradeCliUnaccept(); }, 7, true, 7, 0, 1 },
        { "unaccept refused", [] { return TradeCliUnaccept(); }, 7, true, 7, 1, 7 },
        { "submit granted", [] { return TradeCliSubmitOffer(50); }, 1, true, 3, 0, 3 },
        { "submit refused", [] { return TradeCliSubmitOffer(50); }, 1, true, 3, 1, 1 },
        { "submit twice", [] { return TradeCliSubmitOffer(50); }, 3, false, 3, 0, 3 },
        { "modify granted", [] { return TradeCliModifyOffer(); }, 3, true, 3, 0, 1 },
        { "modify unsubmitted", [] { return TradeCliModifyOffer(); }, 1, false, 1, 0, 1 },
        { "cancel granted", [] { return TradeCliRequestCancel(); }, 1, true, 1, 0, 1 },
        { "status 3 keeps it pending", [] { return TradeCliAccept(); }, 1, true, 5, 3, 5 },
    };
    for (const auto & c : cases) {
        // All rows share one context, so each opens the session again and then sets the flags and
        // the request by hand, whatever the row before has left.
        Server({ TS_MSG_OPEN, 1 });
        In([&] {
            TradeCliContext()->flags = c.flagsBefore;
            TradeCliContext()->pending = 0;
            EXPECT_EQ(c.request(), c.sent) << c.name;
        });
        EXPECT_EQ(Received().size(), c.sent ? 1u : 0u) << c.name;
        EXPECT_EQ(Flags(), c.flagsAfterSend) << c.name;
        // A row that sent nothing has no request for the server to answer.
        if (!c.sent)
            continue;
        // Drops the post of the opening, so that Ids below lists just what the answer caused.
        s_posts.clear();
        Server({ TS_MSG_STATUS, c.status });
        EXPECT_EQ(Flags(), c.flagsAfter) << c.name;
        bool pending = true;
        In([&] { pending = TradeCliIsRequestPending(); });
        // Status 0 and 1 settle the request; status 3 must leave it pending.
        EXPECT_EQ(pending, c.status == 3) << c.name;
        if (c.status == 0 || c.status == 1) {
            EXPECT_EQ(Ids(), std::vector<uint32_t>{ c.status == 0 ? UI_MSG_TRADE_TRANSACTION_DONE : UI_MSG_TRADE_TRANSACTION_FAILED }) << c.name;
        }
    }
}

TEST_F(Trade, OneRequestAtATime) {
    Server({ TS_MSG_OPEN, 1 });
    In([] {
        // No status follows, so this request stays pending and the three others are refused, the
        // cancel included.
        EXPECT_TRUE(TradeCliOfferItem(5, 2));
        EXPECT_FALSE(TradeCliAccept());
        EXPECT_FALSE(TradeCliRequestCancel());
        EXPECT_FALSE(TradeCliSubmitOffer(1));
    });
    EXPECT_EQ(Received(), (std::vector<std::vector<uint32_t>>{ { TC_MSG_OFFER_ITEM, 5, 2 } }));
}

// A trade with an agent is asked for only while no session is open; the
// server's opening then makes the client busy.
TEST_F(Trade, ATradeWithAnAgentIsAskedForWhileIdle) {
    In([] {
        EXPECT_TRUE(TradeCliIsIdle());
        // Asking does not open the session, and only the server's TS_MSG_OPEN below ends the idle
        // state.
        EXPECT_TRUE(TradeCliRequestTrade(31));
    });
    EXPECT_EQ(Received(), (std::vector<std::vector<uint32_t>>{ { TC_MSG_REQUEST, 31 } }));
    Server({ TS_MSG_OPEN, 77 });
    In([] {
        EXPECT_FALSE(TradeCliIsIdle());
        EXPECT_FALSE(TradeCliRequestTrade(32));
    });
    // The request for agent 31 was already read above, so an empty list shows that the one for 32
    // was not sent.
    EXPECT_TRUE(Received().empty());
    Server({ TS_MSG_END });
    In([] { EXPECT_TRUE(TradeCliIsIdle()); });
}

TEST_F(Trade, CancelWithoutSessionOnlyReturnsTrue) {
    // True although nothing is sent: without a session there is nothing to cancel.
    In([] { EXPECT_TRUE(TradeCliRequestCancel()); });
    EXPECT_TRUE(Received().empty());
    Server({ TS_MSG_STATUS, 0 }); // outside a session: ignored
    EXPECT_TRUE(s_posts.empty());
}

TEST_F(Trade, ItemsAreAddedAndRemovedByTheAnswers) {
    Server({ TS_MSG_OPEN, 1 });
    In([] { TradeCliOfferItem(5, 2); });
    Server({ TS_MSG_STATUS, 0 });
    // The same item and quantity again makes a second entry, not a larger first one. The later
    // removal then has two equal entries to choose from and must take just one.
    In([] { TradeCliOfferItem(5, 2); });
    Server({ TS_MSG_STATUS, 0 });
    In([] { TradeCliOfferItem(6, 1); });
    Server({ TS_MSG_STATUS, 1 });
    EXPECT_EQ(Own().size(), 2u);
    // Item 6 was refused, so it never entered the own offer and cannot be removed.
    In([] { EXPECT_FALSE(TradeCliRemoveItem(6)); });
    Received();
    s_posts.clear();
    In([] { EXPECT_TRUE(TradeCliRemoveItem(5)); });
    // The quantity 2 was not given to the call; it comes from the stored entry.
    EXPECT_EQ(Received(), (std::vector<std::vector<uint32_t>>{ { TC_MSG_REMOVE_ITEM, 5, 2 } }));
    Server({ TS_MSG_STATUS, 0 });
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{ UI_MSG_TRADE_ITEM_WITHDRAWN, UI_MSG_TRADE_TRANSACTION_DONE }));
    EXPECT_EQ(Own().size(), 1u);
    // The entry went meanwhile: only the grant is posted.
    In([] {
        TradeCliRemoveItem(5);
        // Empties the offer behind the pending removal, so the grant finds no entry: it must still
        // settle the request but withdraw nothing.
        TradeCliContext()->own.items.ArraySetCount(0);
    });
    s_posts.clear();
    Server({ TS_MSG_STATUS, 0 });
    EXPECT_EQ(Ids(), std::vector<uint32_t>{ UI_MSG_TRADE_TRANSACTION_DONE });
}

TEST_F(Trade, PartnerOfferAndItsClearing) {
    Server({ TS_MSG_OPEN, 1 });
    // Sets all three flags by hand, so that the next messages show which of them they clear: the
    // first takes 4 away and leaves 3, the second leaves 7.
    In([] { TradeCliContext()->flags = 7; });
    Server({ TS_MSG_GOLD, 300 });
    Server({ TS_MSG_ITEM, 9, 4 });
    Server({ TS_MSG_CLEARED_UNACCEPT });
    EXPECT_EQ(Flags(), 3u);
    In([] { TradeCliContext()->flags = 7; });
    // Filled again, as the message before has emptied the offer and the second clearing needs
    // something to clear.
    Server({ TS_MSG_ITEM, 9, 4 });
    Server({ TS_MSG_CLEARED });
    EXPECT_EQ(Flags(), 7u);
    In([] {
        uint32_t gold;
        unsigned count;
        const TradeItem * items;
        TradeCliGetPartnerOffer(&gold, &count, &items);
        EXPECT_EQ(gold, 0u);
        EXPECT_EQ(count, 0u);
    });
}

TEST_F(Trade, ThePartnersOfferStopsAtItsBound) {
    CLogCapture log;
    Server({ TS_MSG_OPEN, 1 });
    // Sends 67 items with the ids 100 to 166. The first 64 fit, so the last one kept is 163, and
    // 164 is the first refused, as the log line says.
    for (uint32_t i = 0; i < TRADE_ITEMS_MAX + 3; ++i)
        Server({ TS_MSG_ITEM, 100 + i, 1 });
    In([] {
        uint32_t gold;
        unsigned count;
        const TradeItem * items;
        TradeCliGetPartnerOffer(&gold, &count, &items);
        ASSERT_EQ(count, TRADE_ITEMS_MAX);
        EXPECT_EQ(items[TRADE_ITEMS_MAX - 1].itemId, 100 + TRADE_ITEMS_MAX - 1);
    });
    EXPECT_TRUE(log.Contains("Trade: partner's item 164 refused, the offer holds 64 items already"));
}

TEST_F(Trade, EndAndCancelAnnounceTheOwnItems) {
    // Both ways to end a session run in one context, so the second round also starts from what the
    // first has left behind.
    for (uint32_t end : { 0u, 1u }) {
        Server({ TS_MSG_OPEN, 1 });
        In([] {
            // Put into the offer directly, which saves a request and a grant for each item.
            TradeCliContext()->own.items.ArrayAdd({ 11, 1 });
            TradeCliContext()->own.items.ArrayAdd({ 12, 1 });
            // Left unanswered on purpose: the end of the session has to clear a pending request
            // and the accepted flag as well.
            TradeCliAccept();
        });
        s_posts.clear();
        if (end)
            Server({ TS_MSG_END });
        else
            Server({ TS_MSG_STATUS, 2 });
        // One post for each of the two own items, in the order they were added, and the end last.
        ASSERT_EQ(s_posts.size(), 3u);
        EXPECT_EQ(s_posts[0].a, 11u);
        EXPECT_EQ(s_posts[1].a, 12u);
        EXPECT_EQ(s_posts[2].id, end ? UI_MSG_TRADE_COMPLETED : UI_MSG_TRADE_ENDED);
        EXPECT_EQ(Flags(), 0u);
        EXPECT_TRUE(Own().empty());
        In([] { EXPECT_FALSE(TradeCliIsRequestPending()); });
    }
}

// The game connection's end resets the client: an open session ends as a
// cancelled one does, with nothing sent; without one nothing is told.
TEST_F(Trade, AResetEndsAnOpenSessionAndSendsNothing) {
    // No session is open yet, so the reset must stay silent.
    In([] { TradeCliReset(); });
    EXPECT_TRUE(s_posts.empty());
    Server({ TS_MSG_OPEN, 1 });
    In([] {
        TradeCliContext()->own.items.ArrayAdd({ 11, 1 });
        TradeCliContext()->own.items.ArrayAdd({ 12, 1 });
        TradeCliAccept();
    });
    Server({ TS_MSG_GOLD, 40 });
    Received();
    s_posts.clear();
    // The connection is taken away before the reset, as in a real tear-down, so the reset must
    // work without one.
    GameConn() = nullptr;
    In([] { TradeCliReset(); });
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{ UI_MSG_TRADE_ITEM_WITHDRAWN, UI_MSG_TRADE_ITEM_WITHDRAWN, UI_MSG_TRADE_ENDED }));
    EXPECT_EQ(s_posts[0].a, 11u);
    EXPECT_EQ(s_posts[1].a, 12u);
    EXPECT_EQ(Flags(), 0u);
    EXPECT_TRUE(Own().empty());
    In([] {
        EXPECT_FALSE(TradeCliIsRequestPending());
        EXPECT_TRUE(TradeCliIsIdle());
        // Start at 1, so that the zeros below can only come from the call.
        uint32_t gold = 1;
        unsigned count = 1;
        const TradeItem * items;
        TradeCliGetPartnerOffer(&gold, &count, &items);
        EXPECT_EQ(gold, 0u);
        EXPECT_EQ(count, 0u);
    });
    // The connection is put back to read what the server got.
    GameConn() = m_client;
    EXPECT_TRUE(Received().empty());
    // The ended session's late answer changes nothing.
    s_posts.clear();
    // In an open session this grant would post UI_MSG_TRADE_TRANSACTION_DONE even with no request
    // pending; the closed session is what keeps it quiet.
    Server({ TS_MSG_STATUS, 0 });
    EXPECT_TRUE(s_posts.empty());
}

TEST_F(Trade, CorruptMessagesAreIgnored) {
    // Status code 1 is logged and not posted; with code 0 the value 5 goes through. No session was
    // opened, as this message does not depend on one.
    Server({ TS_MSG_COUNT, 1, 5 });
    EXPECT_TRUE(s_posts.empty());
    Server({ TS_MSG_COUNT, 0, 5 });
    ASSERT_EQ(s_posts.size(), 1u);
    EXPECT_EQ(s_posts[0].a, 5u);
}

TEST_F(Trade, PartnerNameAndReset) {
    In([] {
        TradeCliSetPartnerName(L"Ann");
        EXPECT_TRUE(TradeCliIsPartnerName(L"Ann"));
        EXPECT_FALSE(TradeCliIsPartnerName(L"Bob"));
        EXPECT_FALSE(TradeCliIsPartnerName(nullptr));
        // Null removes the stored name, and from then on no name matches.
        TradeCliSetPartnerName(nullptr);
        EXPECT_FALSE(TradeCliIsPartnerName(L"Ann"));
        TradeCliSetPartnerName(L"Kept");
    });
    Server({ TS_MSG_OPEN, 1 });
    In([] {
        TradeCliOfferItem(1, 1);
        TradeCliReset();
        EXPECT_FALSE(TradeCliIsRequestPending());
        EXPECT_EQ(TradeCliContext()->flags, 0u);
        // The reset clears the request and the flags, but the name is not part of the session and
        // has to survive.
        EXPECT_TRUE(TradeCliIsPartnerName(L"Kept"));
    });
}

} // namespace

namespace {

TEST_F(Trade, RequestsWhileDisconnectedAreRefusedAndChangeNothing) {
    Server({ TS_MSG_OPEN, 1 });
    GameConn() = nullptr;
    In([] {
        // Each request must fail before it touches the state: an acceptance that set its flag too
        // early would leave 5 instead of 1.
        EXPECT_FALSE(TradeCliAccept());
        EXPECT_FALSE(TradeCliOfferItem(5, 1));
        EXPECT_FALSE(TradeCliSubmitOffer(3));
        EXPECT_FALSE(TradeCliRequestCancel());
        EXPECT_FALSE(TradeCliIsRequestPending());
        EXPECT_EQ(TradeCliContext()->flags, TRADE_FLAG_OPEN);
    });
    GameConn() = m_client;
    EXPECT_TRUE(Received().empty());
    // The same request goes through once the connection is back, so the refused ones left nothing
    // pending.
    In([] { EXPECT_TRUE(TradeCliAccept()); });
}

} // namespace

// Every server message of the channels this program registers, with random
// fields and damaged bytes: refused or handled, never a failed check.
TEST_F(Trade, RandomServerMessagesNeverReachACheck) {
    // The messages come in states the handlers did not ask for. A status without a session and an
    // item past the bound have to be dropped, not treated as a broken rule of the program.
    ServerMutations(91, TestMutationCount(2000));
}
