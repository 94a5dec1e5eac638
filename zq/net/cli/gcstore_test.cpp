// The store's transactions against the loopback server, over real sockets
// on 127.0.0.1, with the game context on an injected clock.
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gcauth.h"
#include "zq/net/cli/gclocal.h"
#include "zq/net/cli/gclogin.h"
#include "zq/net/cli/gcstore.h"

#include "zq/netsrv/gcsrv.h"

#include "engine/event/eventtest.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace evtest;

namespace {

// Runs the store client's calls end to end and checks the reply records the client posts as
// events, along with the messages the server received for them. The fixture starts the client on
// an event context; LogIn then brings up a server with these accounts and logs one in. Await makes
// a call on that context and pumps frames until a reply of the wanted kind lands in s_replies, the
// list the event handler and the tests share. LastMessage and Pending show what was sent and what
// is still open. The last tests silence the server, then drop the connection or send hand-made
// replies to reach the error paths.
const char s_accounts[] =
    "account linked@example.test swordfish access=0x25 extra=0x300020000\n"
    "account unlinked@example.test pw store=176\n"
    "account closed@example.test pw store=11\n"
    "account priced@example.test pw currency=3\n";

const wchar_t CARD[] = L"4111222233334444";

// One posted message: its code and its own copy of the payload, so that it can be read after the
// event is gone.
struct Reply {
    uint32_t kind;
    std::vector<uint8_t> data;
    uint32_t Word (unsigned index = 0) const {
        uint32_t w = 0;
        // Word 2 needs 12 bytes. A record too short for the word gives 0, which looks the same as
        // a word that is zero; check the size where that matters.
        if (data.size() >= 4 * (index + 1))
            std::memcpy(&w, data.data() + 4 * index, 4);
        return w;
    }
};
// Global to the program, so SetUp empties it before each test. OnMessage appends in the order of
// arrival, and the tests rely on that order.
std::vector<Reply> s_replies;

// The store's replies only.
void OnMessage (const EventHdr &, const void * data) {
    auto * msg = static_cast<const EventMessage *>(data);
    const uint32_t kinds[] = { GC_REPLY_LOGIN, GC_STORE_REPLY_STATUS, GC_STORE_REPLY_ITEMS, GC_STORE_REPLY_PURCHASE, GC_STORE_REPLY_CLOSE, GC_STORE_REPLY_PHONE_PURCHASE, GC_STORE_REPLY_PHONE_INFO, GC_STORE_REPLY_SUBTOTAL };
    if (std::find(std::begin(kinds), std::end(kinds), msg->code) == std::end(kinds))
        return;
    // The payload starts right behind the event's header and is msg->bytes long.
    const uint8_t * bytes = reinterpret_cast<const uint8_t *>(msg + 1);
    s_replies.push_back({ msg->code, std::vector<uint8_t>(bytes, bytes + msg->bytes) });
}

void CreateHandler (const EventHdr &, const void *) {
    GcStartup();
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
}

// The default expiry has a one-digit month on purpose: the order test expects it on the wire as
// 05/29.
GcStoreBillingData Order (const wchar_t card[], const wchar_t expiry[] = L"5/29") {
    GcStoreBillingData d = {};
    d.cardKind = 1;
    d.name = L"Ilse Vantrell";
    d.address = L"1 Made-up Lane";
    d.city = L"Nowhere";
    d.country = L"Ot";
    d.cardNumber = card;
    d.postal = L"00000";
    d.expiry = expiry;
    d.securityCode = L"123";
    return d;
}

class GcStore : public EventTest {
protected:
    EventContext * m_context = nullptr;
    GcSrv * m_srv = nullptr;

    // The replies are cleared before the context exists, since creating it starts the client and
    // registers the handler that fills the list.
    void SetUp () override {
        EventTest::SetUp();
        s_replies.clear();
        m_context = Create(0, CreateHandler);
        Idle(1000);
    }
    void TearDown () override {
        // The client is shut down on the context that started it, while that context still exists;
        // the base class takes its turn last.
        In(m_context, [] { GcShutdown(); });
        GcSrvStop(m_srv);
        EventTest::TearDown();
    }

    template <class T>
    bool Pump (T done) {
        // Replies come over real sockets, so frames are run until the condition holds. A false
        // return means the wait ended without it.
        return evtest::PumpRealTime([&] (unsigned) { Idle(F().ms); }, done);
    }
    // Gives anything still on its way 150 ms of real time to arrive, for the checks that nothing
    // more comes. The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0
    // to 0x10 is 32 ms.
    void Settle () {
        for (DWORD start = GetTickCount(); GetTickCount() - start < 150;) {
            Idle(F().ms);
            Sleep(2);
        }
    }
    // Starts the server and logs the account in.
    void LogIn (const wchar_t account[], const wchar_t password[] = L"pw") {
        m_srv = GcSrvStartAuth(0, s_accounts);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        // The port is asked of the running server, so this has to follow its start.
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In(m_context, [&] { GcAuthConnect(addr); });
        bool ready = false;
        ASSERT_TRUE(Pump([&] {
            // The state is read on the context and carried out through the captured variable, as
            // client state is throughout these tests.
            In(m_context, [&] { ready = GcAuthIsReady(); });
            return ready;
        }));
        In(m_context, [&] { GcLogin(account, password, nullptr, L""); });
        ASSERT_TRUE(Pump([&] { return Find(GC_REPLY_LOGIN) != nullptr; }));
        ASSERT_EQ(Find(GC_REPLY_LOGIN)->Word(), GC_RESULT_OK);
        // Drops the login's own replies, so that a test starts from an empty list.
        s_replies.clear();
    }
    // Runs the call on the context and waits for the reply of the kind.
    template <class T>
    const Reply * Await (uint32_t kind, T call) {
        // Counted before the call, for two reasons: an earlier reply of the same kind is not taken
        // for this one, and a reply posted during the call itself is still found. The pointer
        // returned leads into s_replies, so it holds only until the list grows or is cleared.
        const size_t before = s_replies.size();
        In(m_context, call);
        if (!Pump([&] { return Find(kind, before) != nullptr; }))
            return nullptr;
        return Find(kind, before);
    }
    static const Reply * Find (uint32_t kind, size_t from = 0) {
        // Finds the oldest match at or after the given index, not the newest.
        for (size_t i = from; i < s_replies.size(); ++i) {
            if (s_replies[i].kind == kind)
                return &s_replies[i];
        }
        return nullptr;
    }
    // The newest message the server received, as its record.
    template <class T>
    T LastMessage () {
        // With no message received the expectation fails and the record stays zeroed. The type is
        // the caller's choice and is not compared with the message's code, so it must fit the call
        // just made.
        T record = {};
        const unsigned n = GcSrvMessages(m_srv);
        EXPECT_GT(n, 0u);
        if (n)
            GcSrvGetMessage(m_srv, n - 1, &record, sizeof(record));
        return record;
    }
    unsigned Pending () {
        unsigned n = 0;
        In(m_context, [&] { n = GcStorePending(); });
        return n;
    }
};

TEST_F(GcStore, OpenAnswersByAccount) {
    const struct {
        const wchar_t * account;
        uint32_t error;
    } cases[] = {
        { L"unlinked@example.test", GC_STORE_RESULT_NO_ACCOUNT },
        { L"closed@example.test", GC_STORE_RESULT_UNAVAILABLE },
    };
    // Each pass has a server and a login of its own. The two accounts differ only in name and
    // store value, and each is refused with another error.
    for (const auto & c : cases) {
        SCOPED_TRACE(std::string(c.account, c.account + wcslen(c.account)));
        GcSrvStop(m_srv);
        m_srv = nullptr;
        LogIn(c.account);
        const Reply * r = Await(GC_STORE_REPLY_STATUS, [] { GcStoreOpen(0x1234); });
        ASSERT_TRUE(r);
        EXPECT_EQ(r->data.size(), 4u);
        EXPECT_EQ(r->Word(), c.error);
        // The argument of the open travels as the message's value.
        EXPECT_EQ(LastMessage<GcStoreMsgValue>().value, 0x1234u);
        EXPECT_EQ(Pending(), 0u);
    }
}

TEST_F(GcStore, AccessMasksComeWithTheLoginAndGoWithIt) {
    LogIn(L"linked@example.test", L"swordfish");
    uint64_t access = 0;
    // The login reply alone does not show that the masks are there, so the test waits until the
    // first one is no longer zero.
    ASSERT_TRUE(Pump([&] {
        In(m_context, [&] { access = GcGetAccountAccess(0); });
        return access != 0;
    }));
    In(m_context, [] {
        EXPECT_EQ(GcGetAccountAccess(0), 0x25u);
        EXPECT_EQ(GcGetAccountAccessExtra(0), 0x300020000ull);
        EXPECT_EQ(GcGetAccountAccess(1), 0u);
        // The masks are read again in the same call on the context, so they must be gone as soon
        // as the logout returns, without an answer from the server.
        GcLogout();
        EXPECT_EQ(GcGetAccountAccess(0), 0u);
        EXPECT_EQ(GcGetAccountAccessExtra(0), 0u);
    });
    // An account without masks has none.
    GcSrvStop(m_srv);
    m_srv = nullptr;
    // LogIn searches the list from its start; a login reply left over would end its wait too
    // early.
    s_replies.clear();
    LogIn(L"closed@example.test");
    // A mask that never comes cannot be waited for, so time is allowed for one to arrive before
    // zero is checked.
    Settle();
    In(m_context, [] { EXPECT_EQ(GcGetAccountAccess(0), 0u); });
}

TEST_F(GcStore, LinkedOpensThenListsItems) {
    LogIn(L"linked@example.test", L"swordfish");
    const Reply * open = Await(GC_STORE_REPLY_STATUS, [] { GcStoreOpen(0); });
    ASSERT_TRUE(open);
    EXPECT_EQ(open->Word(), 0u);
    // The two forms: linked lists twelve, unlinked six; the wire carried
    // only the items' entries, the record is whole.
    const struct {
        void (*request)();
        uint32_t form;
        unsigned items;
    } cases[] = { { GcStoreRequestItems, 0, 12 }, { GcStoreRequestItemsUnlinked, 1, 6 } };
    // Both requests are answered with the same kind of reply; the value in the message sent tells
    // the forms apart.
    for (const auto & c : cases) {
        const Reply * r = Await(GC_STORE_REPLY_ITEMS, c.request);
        ASSERT_TRUE(r);
        EXPECT_EQ(LastMessage<GcStoreMsgValue>().value, c.form);
        ASSERT_EQ(r->data.size(), sizeof(ShopItemsReply));
        // Between here and the delete stand only EXPECT checks. A failing ASSERT would return from
        // the test and leave the record allocated.
        auto * items = new ShopItemsReply;
        std::memcpy(items, r->data.data(), sizeof(*items));
        EXPECT_EQ(items->error, 0u);
        EXPECT_EQ(items->itemCount, c.items);
        EXPECT_EQ(items->serverIds[0], 1u);
        // Server ids count from 1, so with twelve items index 11 holds 12. Index 12, the first the
        // wire did not carry, must read as zero.
        EXPECT_EQ(items->serverIds[c.items - 1], c.items);
        EXPECT_EQ(items->serverIds[c.items], 0u);
        EXPECT_FLOAT_EQ(items->prices1[3][2], 6.99f);
        EXPECT_FLOAT_EQ(items->prices2[0][0], 9.99f);
        EXPECT_EQ(items->prices3[1][1], 0.f);
        delete items;
    }
}

TEST_F(GcStore, LoginAndCreationLeaveNoPasswordAtTheServer) {
    LogIn(L"linked@example.test", L"swordfish");
    const struct {
        const wchar_t * password;
        uint32_t error;
    } logins[] = { { L"swordfish", GC_RESULT_OK }, { L"wrong", GC_RESULT_BAD_CREDENTIALS } };
    for (const auto & c : logins) {
        const Reply * r = Await(GC_STORE_REPLY_STATUS, [&] { GcStoreLogin(L"ilse", c.password); });
        ASSERT_TRUE(r);
        EXPECT_EQ(r->data.size(), 8u);
        EXPECT_EQ(r->Word(), c.error);
        const auto sent = LastMessage<GcStoreMsgLogin>();
        EXPECT_STREQ(sent.login, L"ilse");
        EXPECT_EQ(sent.password[0], 0); // the server keeps none
    }
    GcStoreAccountData d = {};
    d.birthYear = 1990;
    d.login = L"newname";
    d.password = L"0123456789abcdefXYZ"; // cut at 16
    d.email = L"new@example.test";
    d.phone = L"5550100";
    // Creation answers with the same reply kind as the logins above; only its place in the list
    // sets it apart, which Await takes care of.
    const Reply * made = Await(GC_STORE_REPLY_STATUS, [&] { GcStoreCreateAccount(d); });
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Word(), GC_RESULT_OK);
    const auto sent = LastMessage<GcStoreMsgCreate>();
    EXPECT_EQ(sent.birth[0], 1990u);
    EXPECT_STREQ(sent.email, L"new@example.test");
    EXPECT_STREQ(sent.phone, L"5550100");
    // All else in the data stays as it was accepted a moment ago, so the empty address alone
    // causes the refusal.
    d.email = L"";
    const Reply * refused = Await(GC_STORE_REPLY_STATUS, [&] { GcStoreCreateAccount(d); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Word(), GC_RESULT_BAD_CREDENTIALS);
}

TEST_F(GcStore, OrdersAcceptedDeclinedFailed) {
    LogIn(L"linked@example.test", L"swordfish");
    // The card number decides the outcome. Receipts count accepted orders only: the first gets 1,
    // the declined and the failed ones 0, and the next accepted one 2.
    const struct {
        const wchar_t * card;
        uint32_t error;
        uint32_t receipt;
    } cases[] = {
        { CARD, 0, 1 },
        { L"4000000000000002", GC_STORE_RESULT_DECLINED, 0 },
        { L"4000000000009999", 5, 0 },
        { L"4000000000001111", 0, 2 },
    };
    // Ids and counts pair by index: one of server id 3 and two of server id 7, which makes 6.99 +
    // 2 * 10.99 = 28.97.
    const uint32_t ids[] = { 3, 7 }, counts[] = { 1, 2 };
    for (const auto & c : cases) {
        const Reply * r = Await(GC_STORE_REPLY_PURCHASE, [&] { GcStoreBilling(2, ids, counts, Order(c.card)); });
        ASSERT_TRUE(r);
        ASSERT_EQ(r->data.size(), sizeof(ShopPurchaseReply));
        ShopPurchaseReply purchase;
        std::memcpy(&purchase, r->data.data(), sizeof(purchase));
        EXPECT_EQ(purchase.error, c.error);
        EXPECT_EQ(purchase.receipt, c.receipt);
        if (!c.error) {
            EXPECT_NEAR(purchase.amounts[2], 6.99f + 2 * 10.99f, 1e-4); // at the item list's prices
        }
        auto * sent = new GcStoreMsgBilling(LastMessage<GcStoreMsgBilling>());
        EXPECT_EQ(sent->count, 2u);
        EXPECT_EQ(sent->serverIds[1], 7u);
        EXPECT_EQ(sent->counts[1], 2u);
        EXPECT_STREQ(sent->expiry, L"05/29"); // the leading zero added
        EXPECT_STREQ(sent->name, L"Ilse Vantrell");
        EXPECT_EQ(sent->cardNumber[0], 0); // the server keeps no card
        delete sent;
    }
    // An expiry already whole is sent as it is; an order over the bound
    // never leaves.
    ASSERT_TRUE(Await(GC_STORE_REPLY_PURCHASE, [&] { GcStoreBilling(1, ids, counts, Order(CARD, L"11/30")); }));
    EXPECT_STREQ(LastMessage<GcStoreMsgBilling>().expiry, L"11/30");
    // Taken before the oversized order. The refusal comes from the client itself, so the count
    // must be unchanged even after Settle has let a late message arrive.
    const unsigned before = GcSrvMessages(m_srv);
    std::vector<uint32_t> many(GC_STORE_ORDER_MAX + 1, 1);
    const Reply * refused = Await(GC_STORE_REPLY_PURCHASE, [&] { GcStoreBilling(GC_STORE_ORDER_MAX + 1, many.data(), many.data(), Order(CARD)); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Word(), GC_STORE_RESULT_SERVER);
    Settle();
    EXPECT_EQ(GcSrvMessages(m_srv), before);
}

TEST_F(GcStore, PhonePaymentsAndSubtotals) {
    LogIn(L"linked@example.test", L"swordfish");
    const struct {
        const wchar_t * code;
        uint32_t error;
    } pays[] = { { L"12345678", 0 }, { L"55500002", GC_STORE_RESULT_DECLINED } };
    for (const auto & c : pays) {
        const Reply * r = Await(GC_STORE_REPLY_PHONE_PURCHASE, [&] { GcStorePhonePay(15, 1, c.code); });
        ASSERT_TRUE(r);
        // A phone payment answers with the same record as a card order, under its own reply kind.
        ASSERT_EQ(r->data.size(), sizeof(ShopPurchaseReply));
        EXPECT_EQ(r->Word(), c.error);
        const auto sent = LastMessage<GcStoreMsgPhonePay>();
        EXPECT_EQ(sent.serverId, 15u);
        EXPECT_EQ(sent.one, 1u);
        EXPECT_EQ(sent.text[0], 0); // the server keeps no code
    }
    const Reply * info = Await(GC_STORE_REPLY_PHONE_INFO, [] { GcStorePhoneInfo(15, 0); });
    ASSERT_TRUE(info);
    ASSERT_EQ(info->data.size(), GC_STORE_PHONE_INFO_BYTES);
    EXPECT_EQ(info->Word(1), 0u); // currency 0
    EXPECT_EQ(info->Word(2), 15u);
    const uint32_t ids[] = { 1, 2 }, counts[] = { 2, 1 };
    const Reply * sub = Await(GC_STORE_REPLY_SUBTOTAL, [&] { GcStoreSubtotal(2, ids, counts); });
    ASSERT_TRUE(sub);
    ASSERT_EQ(sub->data.size(), GC_STORE_SUBTOTAL_BYTES);
    float total = 0;
    // The total is a float at byte 16, so it is copied out rather than read with Word: 2 * 4.99 +
    // 5.99 = 15.97.
    std::memcpy(&total, sub->data.data() + 16, 4);
    EXPECT_NEAR(total, 2 * 4.99f + 5.99f, 1e-4);
    std::vector<uint32_t> many(GC_STORE_ORDER_MAX + 1, 1);
    const Reply * refused = Await(GC_STORE_REPLY_SUBTOTAL, [&] { GcStoreSubtotal(GC_STORE_ORDER_MAX + 1, many.data(), many.data()); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Word(), GC_STORE_RESULT_SERVER);
}

// The loopback server answers an account's item lists, subtotals and
// orders in the account's currency (a currency past the table is
// refused), an order with its total.
TEST_F(GcStore, TheLoopbackServerAnswersInTheAccountsCurrency) {
    // Besides a number out of range, a missing number and one with a letter behind it must keep
    // the server from starting.
    for (const char * bad : { "account a b currency=4\n", "account a b currency=\n", "account a b currency=1x\n" })
        EXPECT_FALSE(GcSrvStartAuth(0, bad)) << bad;
    LogIn(L"priced@example.test");
    const Reply * items = Await(GC_STORE_REPLY_ITEMS, [] { GcStoreRequestItems(); });
    ASSERT_TRUE(items);
    // The currency is word 1 of the item list but word 2 of the subtotal and of the order.
    EXPECT_EQ(items->Word(1), 3u);
    const uint32_t ids[] = { 1 }, counts[] = { 2 };
    const Reply * sub = Await(GC_STORE_REPLY_SUBTOTAL, [&] { GcStoreSubtotal(1, ids, counts); });
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->Word(2), 3u);
    const Reply * order = Await(GC_STORE_REPLY_PURCHASE, [&] { GcStoreBilling(1, ids, counts, Order(CARD)); });
    ASSERT_TRUE(order);
    EXPECT_EQ(order->Word(), 0u);
    EXPECT_EQ(order->Word(2), 3u);
    // Its total is the order's, as its subtotal and its third amount are.
    float amounts[5] = {};
    // Must come before the copy below, which reads 20 bytes from byte 16 on and relies on the
    // record being whole.
    ASSERT_EQ(order->data.size(), sizeof(ShopPurchaseReply));
    std::memcpy(amounts, order->data.data() + 16, sizeof(amounts));
    for (unsigned i : { 0u, 2u, 4u })
        EXPECT_NEAR(amounts[i], 2 * 4.99f, 1e-4) << i; // server id 1 at 4.99
}

TEST_F(GcStore, DroppedAndOverflowingTransactionsEndCancelled) {
    // Without a login: at once.
    const Reply * early = Await(GC_STORE_REPLY_STATUS, [] { GcStoreOpen(0); });
    ASSERT_TRUE(early);
    EXPECT_EQ(early->Word(), GC_RESULT_CANCELLED);
    LogIn(L"linked@example.test", L"swordfish");
    // The server goes on taking messages but answers none, so each transaction started from here
    // on stays open.
    GcSrvSetMode(m_srv, GC_SRV_SILENT);
    In(m_context, [] {
        // The item list goes first and the opens fill the remaining places, GC_STORE_TRANS_MAX in
        // all. The check on s_replies[0] below depends on this order, as transactions are
        // cancelled in the order they were started.
        GcStoreRequestItems();
        for (unsigned i = 1; i < GC_STORE_TRANS_MAX; ++i)
            GcStoreOpen(i);
    });
    EXPECT_EQ(Pending(), GC_STORE_TRANS_MAX);
    // One over the bound ends at once.
    const Reply * over = Await(GC_STORE_REPLY_PURCHASE, [] { GcStoreBilling(0, nullptr, nullptr, Order(CARD)); });
    ASSERT_TRUE(over);
    EXPECT_EQ(over->Word(), GC_RESULT_CANCELLED);
    EXPECT_EQ(Pending(), GC_STORE_TRANS_MAX);
    // The connection drops: every one ends cancelled, the item list with
    // its whole (zeroed) record.
    s_replies.clear();
    GcSrvCloseAll(m_srv);
    ASSERT_TRUE(Pump([] { return s_replies.size() >= GC_STORE_TRANS_MAX; }));
    // The wait above ends once enough replies are there; settling before the exact count catches a
    // transaction that is ended twice.
    Settle();
    ASSERT_EQ(s_replies.size(), GC_STORE_TRANS_MAX);
    EXPECT_EQ(s_replies[0].kind, GC_STORE_REPLY_ITEMS);
    EXPECT_EQ(s_replies[0].data.size(), sizeof(ShopItemsReply));
    for (unsigned i = 0; i < GC_STORE_TRANS_MAX; ++i) {
        EXPECT_EQ(s_replies[i].Word(), GC_RESULT_CANCELLED) << i;
        // Behind the error word everything must be zero. For a reply of four bytes the range is
        // empty and the check holds.
        EXPECT_TRUE(std::all_of(s_replies[i].data.begin() + 4, s_replies[i].data.end(), [] (uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(Pending(), 0u);
}

// Replies outside their layout: a server error, never an assertion.
TEST_F(GcStore, CorruptRepliesAreServerErrors) {
    LogIn(L"linked@example.test", L"swordfish");
    // With the server silent, the reply built by hand is the only answer a request gets.
    GcSrvSetMode(m_srv, GC_SRV_SILENT);
    const float nan = std::nanf("");
    // Each row breaks one thing and keeps the rest valid. An item takes 52 bytes, so 51 is a part
    // of one.
    const struct {
        const char * what;
        uint32_t currency, discount, itemBytes;
        float price;
    } lists[] = {
        { "part of an item", 0, 0, 51, 1 },
        { "currency 4", 4, 0, 52, 1 },
        { "discount 4", 0, 4, 52, 1 },
        { "a price not finite", 0, 0, 52, nan },
        { "an infinite price", 0, 0, 52, INFINITY },
    };
    for (const auto & c : lists) {
        SCOPED_TRACE(c.what);
        s_replies.clear();
        const unsigned before = GcSrvMessages(m_srv);
        In(m_context, [] { GcStoreRequestItems(); });
        // The request must have reached the server before the reply is built, since its serial is
        // copied from there.
        ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) > before; }));
        auto * reply = new GcStoreMsgItemsReply();
        reply->code = GC_STORE_MSG_ITEMS_REPLY;
        // The serial ties a reply to its transaction; without the right one the reply would not
        // answer this request.
        reply->serial = LastMessage<GcStoreMsgValue>().serial;
        reply->currency = c.currency;
        reply->discount = c.discount;
        reply->itemBytes = c.itemBytes;
        reply->items[0].serverId = 1;
        reply->items[0].prices[0][1] = c.price;
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(*reply), reply));
        delete reply;
        ASSERT_TRUE(Pump([] { return Find(GC_STORE_REPLY_ITEMS) != nullptr; }));
        EXPECT_EQ(Find(GC_STORE_REPLY_ITEMS)->Word(), GC_STORE_RESULT_SERVER);
        // Even a refused list is posted as the whole record, so a receiver can rely on its size.
        EXPECT_EQ(Find(GC_STORE_REPLY_ITEMS)->data.size(), sizeof(ShopItemsReply));
    }
    // A purchase reply too short, in currency 4, or not finite; a status
    // reply answering the item list.
    const struct {
        const char * what;
        bool items;
        uint32_t bytes, currency;
        float amount;
    } replies[] = {
        { "short", false, 31, 0, 1 },
        { "currency 4", false, 32, 4, 1 },
        { "amount not finite", false, 32, 0, nan },
        { "a status for the items", true, 32, 0, 1 },
    };
    for (const auto & c : replies) {
        SCOPED_TRACE(c.what);
        s_replies.clear();
        const uint32_t kind = c.items ? GC_STORE_REPLY_ITEMS : GC_STORE_REPLY_PURCHASE;
        const unsigned before = GcSrvMessages(m_srv);
        In(m_context, [&] {
            // An order without items still goes out to the server, which is enough to have a
            // transaction to answer.
            if (c.items)
                GcStoreRequestItems();
            else
                GcStoreBilling(0, nullptr, nullptr, Order(CARD));
        });
        ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) > before; }));
        GcStoreMsgReply reply = {};
        reply.code = GC_STORE_MSG_REPLY;
        reply.serial = LastMessage<GcStoreMsgSerial>().serial;
        // The length the message claims, which the first row sets one byte short; the copy below
        // fills all 32 bytes in every row.
        reply.dataBytes = c.bytes;
        ShopPurchaseReply purchase = {};
        purchase.currency = c.currency;
        purchase.amounts[2] = c.amount;
        // The wire data begins at the field after the record's error word, so the copy starts at
        // unused and not at the start of the record.
        std::memcpy(reply.data, &purchase.unused, 32);
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(reply), &reply));
        ASSERT_TRUE(Pump([&] { return Find(kind) != nullptr; }));
        EXPECT_EQ(Find(kind)->Word(), GC_STORE_RESULT_SERVER);
    }
    // A bad reply must also end its transaction; one left open would still count here.
    EXPECT_EQ(Pending(), 0u);
}

} // namespace
