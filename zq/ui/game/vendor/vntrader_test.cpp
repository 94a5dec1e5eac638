// The trader's pages: what the sell page offers each trader class, both
// pages' quote state machines driven by the broadcasts the character
// client posts, the background estimates, and a quote, a purchase at it
// and a refusal against the loopback game server.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vendortest;

// Builds the service broadcast that opens a trader page. The base comes from Service; what makes
// it a trader is the class number in factor and, for selling, the batch size in count.
UiMsgVendorService Trader (uint32_t kind, uint32_t traderClass, uint32_t quantity) {
    UiMsgVendorService s = Service(kind, true);
    // The class is copied into factor byte for byte, not converted: class 14 arrives as the bit
    // pattern of the integer 14.
    std::memcpy(&s.factor, &traderClass, sizeof(traderClass));
    s.count = quantity;
    return s;
}

// Posts a price list as the character client would. The message points into the two vectors, so
// they must outlive the broadcast, and its count comes from items, so prices needs at least as
// many entries.
void PriceList (uint32_t kind, const std::vector<uint32_t> & items, const std::vector<uint32_t> & prices) {
    UiMsgVendorPriceList m = { kind, (uint32_t)items.size(), items.data(), prices.data() };
    FrameBroadcast(UI_MSG_VENDOR_PRICE_LIST, &m, nullptr);
}
// Posts a quote. The message names an item and a price but no transaction kind, so the same helper
// serves the buy and the sell tests.
void Quote (uint32_t itemId, uint32_t price) {
    UiMsgVendorQuote m = { itemId, price };
    FrameBroadcast(UI_MSG_VENDOR_QUOTE, &m, nullptr);
}
// Reports a finished transaction; the message itself is a pointer to the kind.
void Done (uint32_t kind) {
    FrameBroadcast(UI_MSG_VENDOR_TRANSACTION_DONE, &kind, nullptr);
}
// Reports a refusal. The tests use error 3 for one that leaves the goods alone and error 10 for
// one that takes the item's row away.
void Failed (uint32_t kind, uint32_t error) {
    UiMsgVendorFailed m = { kind, error };
    FrameBroadcast(UI_MSG_VENDOR_TRANSACTION_FAILED, &m, nullptr);
}
// Reads back the last quote request the character client recorded. Its count grows by one with a
// request, so a test notes it beforehand and expects one more afterwards.
CharVendorQuoteRequest LastQuote () {
    CharVendorQuoteRequest r;
    CharCliGetLastQuoteRequest(&r);
    return r;
}
// The same for the last purchase or sale, kept apart from the quote requests and with its own
// count.
CharVendorRequest LastTransaction () {
    CharVendorRequest r;
    CharCliGetLastVendorRequest(&r);
    return r;
}

// Runs VnTradeSellFilter over a table of items, with no page and no server. The cases pair a class
// with goods it takes and near misses that differ in one property, so a failure points at the rule
// that changed.
TEST(VendorTrader, EachClassTakesItsGoods) {
    // One item offered to one class: type, flags and mods describe the item, shown is whether the
    // sell page should list it, and what names the case in a failure.
    struct Case {
        const char * what;
        uint32_t traderClass;
        uint8_t type;
        uint32_t flags;
        ItemMods mods;
        bool shown;
    };
    // Mods with all three values zero, for the cases where they should not decide the outcome.
    const ItemMods plain = { 0, 0, 0 };
    // The middle mod decides for class 10: 2 and -1 pass while 1 and 14 do not. For classes 11 and
    // 258 the flags decide on the same type 11: 0x20 makes it class 11 goods, 0x20000 without 0x20
    // makes it class 258 goods, and 0x100 bars it from both.
    const Case cases[] = {
        { "10: components 2", 10, 10, 0, { 0, 2, 0 }, true },
        { "10: components -1", 10, 10, 0, { 0, -1, 0 }, true },
        { "10: components 1", 10, 10, 0, { 0, 1, 0 }, false },
        { "10: components 14", 10, 10, 0, { 0, 14, 0 }, false },
        { "10: flag 0x100", 10, 10, 0x100, { 0, 2, 0 }, false },
        { "10: another type", 10, 11, 0, { 0, 2, 0 }, false },
        { "11: flag 0x20", 11, 11, 0x20, plain, true },
        { "11: without 0x20", 11, 11, 0, plain, false },
        { "11: with 0x100", 11, 11, 0x120, plain, false },
        { "14", 14, 14, 0, plain, true },
        { "14: another type", 14, 31, 0, plain, false },
        { "31", 31, 31, 0, plain, true },
        { "257: a component for no type", 257, 8, 0, plain, true },
        { "257: an upgrade", 257, 8, 0, { 0, 0, 3 }, false },
        { "257: flag 0x800000", 257, 8, 0x800000, plain, false },
        { "258: flag 0x20000", 258, 11, 0x20000, plain, true },
        { "258: with 0x20", 258, 11, 0x20020, plain, false },
        { "258: with 0x100", 258, 11, 0x20100, plain, false },
        { "another class", 12, 12, 0, plain, false },
    };
    // Raised before use, so the first case gets item 301. A fresh id for every case keeps one
    // item's data and mods from leaking into the next.
    unsigned id = 300;
    for (const Case & c : cases) {
        ++id;
        ItemData data = {};
        data.type = c.type;
        data.flags = c.flags;
        ASSERT_TRUE(ItemCliSetData(id, data));
        ASSERT_TRUE(ItemCliSetMods(id, c.mods));
        // The filter answers 0 to keep an item and 1 to hide it, the reverse of shown.
        EXPECT_EQ(VnTradeSellFilter(id, c.traderClass), c.shown ? 0u : 1u) << c.what;
    }
    // Data and mods sit in separate client tables, so both are emptied for the tests that follow.
    ItemCliRemoveAllData();
    ItemCliRemoveAllMods();
}

// The pages against a server that never answers: the tests post its
// answers themselves.
class Traders : public VendorOnline {
protected:
    // The base has to run first, because the silent mode is set on the server it provides in
    // m_srv. With no answers coming back, a page changes state only when a test posts something.
    void SetUp () override {
        VendorOnline::SetUp();
        GcSrvSetVendorAnswer(m_srv, GC_SRV_VENDOR_SILENT);
    }
    // The mods set by a test are cleared before the base takes its own state down.
    void TearDown () override {
        In([] { ItemCliRemoveAllMods(); });
        VendorOnline::TearDown();
    }
    // The quote requests (83) the server received from index before on.
    std::vector<std::vector<uint32_t>> QuoteRequests (unsigned before, unsigned count) {
        // Requests may still sit in the client's send buffer, so the connection is flushed before
        // the server's log is watched.
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        std::vector<std::vector<uint32_t>> out;
        // The predicate runs repeatedly until enough requests have arrived. It rebuilds out from
        // scratch on each try; without the clear, requests seen on an earlier try would be counted
        // twice. If the wait fails, the test records it and the caller still gets what was found.
        EXPECT_TRUE(Pump([&] {
            out.clear();
            for (unsigned i = before; i < GcSrvMessages(m_srv); ++i) {
                // Room for 80 words, 320 bytes. The length comes back in bytes and is rounded up
                // to whole words: 22 bytes would give 6.
                std::vector<uint32_t> r(80);
                const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
                r.resize((bytes + 3) / 4);
                // Word 0 is the message code; the server logs other messages too, and these are
                // skipped.
                if (!r.empty() && r[0] == CHAR_MSG_VENDOR_REQUEST_QUOTE)
                    out.push_back(r);
            }
            // More than count also ends the wait, so callers check the exact size themselves.
            return out.size() >= count;
        }));
        return out;
    }
};

// The buy page with two goods, A and B, and 150 gold.
class TraderBuy : public Traders {
protected:
    // A is listed at a price of 100, B at 0, which the page shows as unknown.
    static constexpr uint32_t A = 610, B = 611;
    FrameId m_window = 0;

    // The goods exist before the window opens, and the price list comes after it, since the open
    // page is what receives the broadcast. The 150 gold covers the quote of 120 the tests use.
    void SetUp () override {
        Traders::SetUp();
        In([&] {
            Item(A, 5);
            Item(B, 5);
            ItemCliSetGold(150);
            m_window = Open({ Trader(CHAR_TRANSACTION_TRADE_BUY, 0, 0) });
            PriceList(CHAR_TRANSACTION_TRADE_BUY, { A, B }, { 100, 0 });
        });
    }
    // Looked up from m_window at every call, so the helpers keep working after a test closes the
    // window and opens another.
    FrameId Buy () const { return Page(m_window, 0); }
    FrameId Child (int32_t id) const { return FrameGetChild(Buy(), id); }
    // The child is a scrolling view; the rows belong to the list inside it.
    FrameId List () const { return CtlViewGetPage(Child(VN_TRADE_BUY_CHILD_LIST)); }
};

// Plays short scripts against one open buy page and checks the visible state after every step. A
// script must pass through the page's states in order, since what a broadcast does depends on
// whether the page is idle, asking, quoted or buying.
TEST_F(TraderBuy, TheQuoteStateMachine) {
    // What can happen to the page: a player's action, a server answer or a change of gold.
    // Failures print the step as its number here, so "step 3" is QUOTE_A.
    enum Step {
        SELECT_A,
        DESELECT,
        ASK,
        QUOTE_A,
        QUOTE_B,
        BUY,
        DONE,
        FAIL,
        FAIL_GONE,
        TAB,
        LIST,
        POOR,
        RICH
    };
    // What shows after a step: the buy button, the quote button (enabled,
    // shown), the quoted item's detail, and the quote drops so far.
    struct After {
        Step step;
        bool buy, ask, askShown, detail;
        // Counted from the start of the case, not from the previous step, so a drop stays in the
        // number for the steps after it.
        unsigned drops;
    };
    struct Case {
        const char * what;
        std::vector<After> steps;
    };
    // Traced for the plain purchase: selecting A enables the quote button, asking disables it, the
    // quote hides it and shows the detail with the buy button on, buying turns that off, and
    // completion returns to the selected state. Giving up a request or an open quote adds one
    // drop; once the purchase is sent, a refusal or a new list adds none.
    const Case cases[] = {
        { "a purchase at the quote", { { SELECT_A, false, true, true, false, 0 }, { ASK, false, false, true, false, 0 }, { QUOTE_A, true, false, false, true, 0 }, { BUY, false, false, false, true, 0 }, { DONE, false, true, true, false, 0 } } },
        { "a quote for another item", { { SELECT_A, false, true, true, false, 0 }, { ASK, false, false, true, false, 0 }, { QUOTE_B, false, false, true, false, 0 }, { QUOTE_A, true, false, false, true, 0 } } },
        { "a late quote after a tab switch", { { SELECT_A, false, true, true, false, 0 }, { ASK, false, false, true, false, 0 }, { TAB, false, true, true, false, 1 }, { QUOTE_A, false, true, true, false, 1 } } },
        { "a refused request", { { SELECT_A, false, true, true, false, 0 }, { ASK, false, false, true, false, 0 }, { FAIL, false, true, true, false, 1 } } },
        { "a refused purchase", { { SELECT_A, false, true, true, false, 0 }, { ASK, false, false, true, false, 0 }, { QUOTE_A, true, false, false, true, 0 }, { BUY, false, false, false, true, 0 }, { FAIL, false, true, true, false, 0 } } },
        { "a refusal while idle", { { SELECT_A, false, true, true, false, 0 }, { FAIL, false, true, true, false, 0 } } },
        { "a deselection while quoted", { { SELECT_A, false, true, true, false, 0 }, { ASK, false, false, true, false, 0 }, { QUOTE_A, true, false, false, true, 0 }, { DESELECT, false, false, true, false, 1 } } },
        { "a new price list while buying", { { SELECT_A, false, true, true, false, 0 }, { ASK, false, false, true, false, 0 }, { QUOTE_A, true, false, false, true, 0 }, { BUY, false, false, false, true, 0 }, { LIST, false, false, true, false, 0 }, { DONE, false, false, true, false, 0 } } },
        { "gold short of the quote, then enough", { { SELECT_A, false, true, true, false, 0 }, { ASK, false, false, true, false, 0 }, { POOR, false, false, true, false, 0 }, { QUOTE_A, false, false, false, true, 0 }, { RICH, true, false, false, true, 0 } } },
        { "the item gone while asking", { { SELECT_A, false, true, true, false, 0 }, { ASK, false, false, true, false, 0 }, { FAIL_GONE, false, false, true, false, 1 } } },
    };
    In([&] {
        for (const Case & c : cases) {
            // A new list clears the selection and brings back any row an earlier case lost, so
            // each script starts from the same page.
            PriceList(CHAR_TRANSACTION_TRADE_BUY, { A, B }, { 100, 0 });
            ItemCliSetGold(150);
            // Read after the reset: a case may end with a quote still open, and the drop caused by
            // clearing it must not count against the next one.
            const unsigned drops = CharCliGetQuoteDrops();
            // No script asks or buys more than once, so one above these starting counts is the
            // exact number expected.
            const unsigned quotes = LastQuote().count;
            const unsigned buys = LastTransaction().count;
            for (const After & a : c.steps) {
                switch (a.step) {
                    case SELECT_A:
                        CtlFrameListSetSelection(List(), (int32_t)A);
                        break;
                    case DESELECT:
                        CtlFrameListClearSelection(List());
                        break;
                    case ASK:
                        Click(Buy(), VN_TRADE_BUY_CHILD_REQUEST_QUOTE);
                        break;
                    case QUOTE_A:
                        // The quote differs from the listed 100 on purpose, so the purchase check
                        // can tell which of the two prices was paid.
                        Quote(A, 120);
                        break;
                    case QUOTE_B:
                        // The same price for the wrong item: the id alone must make the page keep
                        // waiting.
                        Quote(B, 120);
                        break;
                    case BUY:
                        Click(Buy(), VN_TRADE_BUY_CHILD_BUY);
                        break;
                    case DONE:
                        Done(CHAR_TRANSACTION_TRADE_BUY);
                        break;
                    case FAIL:
                        Failed(CHAR_TRANSACTION_TRADE_BUY, 3);
                        break;
                    case FAIL_GONE:
                        Failed(CHAR_TRANSACTION_TRADE_BUY, 10);
                        break;
                    case TAB:
                        // The message is sent straight to the page, without a real change of tab.
                        FrameSendMessage(Buy(), VN_PAGE_MSG_TAB_CHANGED, nullptr, nullptr);
                        break;
                    case LIST:
                        PriceList(CHAR_TRANSACTION_TRADE_BUY, { A, B }, { 100, 0 });
                        break;
                    case POOR:
                        // 100 gold would meet the listed price but not the quote of 120, so the
                        // detail shows while the buy button stays off.
                        ItemCliSetGold(100);
                        break;
                    case RICH:
                        // 200 gold covers the quote, and the buy button must come on from the gold
                        // change alone, with no new quote.
                        ItemCliSetGold(200);
                        break;
                }
                // Many steps share the checks below, so the case and step number are needed to
                // place a failure.
                const std::string at = std::string(c.what) + ", step " + std::to_string(a.step);
                EXPECT_EQ(FrameIsEnabled(Child(VN_TRADE_BUY_CHILD_BUY)) != 0, a.buy) << at;
                EXPECT_EQ(FrameIsEnabled(Child(VN_TRADE_BUY_CHILD_REQUEST_QUOTE)) != 0, a.ask) << at;
                EXPECT_EQ(FrameIsShown(Child(VN_TRADE_BUY_CHILD_REQUEST_QUOTE)) != 0, a.askShown) << at;
                EXPECT_EQ(FrameIsShown(Child(VN_TRADE_BUY_CHILD_DETAIL)) != 0, a.detail) << at;
                EXPECT_EQ(CharCliGetQuoteDrops() - drops, a.drops) << at;
                // The click itself must have sent the request: one item wanted, none given, and a
                // binding quote instead of an estimate.
                if (a.step == ASK) {
                    const CharVendorQuoteRequest q = LastQuote();
                    EXPECT_EQ(q.count, quotes + 1) << at;
                    EXPECT_EQ(q.kind, CHAR_TRANSACTION_TRADE_BUY) << at;
                    EXPECT_FALSE(q.estimateOnly) << at;
                    EXPECT_EQ(q.countGiven, 0u) << at;
                    EXPECT_EQ(q.countReceived, 1u) << at;
                    EXPECT_EQ(q.itemsReceived[0], A) << at;
                }
                // The gold offered must be the quoted 120, not the listed 100.
                if (a.step == BUY) {
                    const CharVendorRequest r = LastTransaction();
                    EXPECT_EQ(r.count, buys + 1) << at;
                    EXPECT_EQ(r.kind, CHAR_TRANSACTION_TRADE_BUY) << at;
                    EXPECT_EQ(r.goldGiven, 120u) << at;
                    EXPECT_EQ(r.countReceived, 1u) << at;
                    EXPECT_EQ(r.itemsReceived[0], A) << at;
                    EXPECT_EQ(r.code, CHAR_MSG_VENDOR_TRANSACT) << at;
                }
                // Error 10 removes the row of the item asked about and leaves the other one in
                // place.
                if (a.step == FAIL_GONE) {
                    EXPECT_EQ(CtlFrameListGetItemFrameId(List(), (int32_t)A), 0u) << at;
                    EXPECT_NE(CtlFrameListGetItemFrameId(List(), (int32_t)B), 0u) << at;
                }
                // Either refusal must also leave a message on the page.
                if (a.step == FAIL || a.step == FAIL_GONE) {
                    EXPECT_NE(Child(VN_TRADE_BUY_CHILD_MESSAGE), 0u) << at;
                }
            }
        }
    });
}

// Follows the price in the list's rows: known, unknown, and learnt from a purchase. It ends with
// lists that hold repeats, a zero id or another transaction's goods.
TEST_F(TraderBuy, ThePricesShownAndTheBoughtItemsQuote) {
    In([&] {
        // A row has one child for a known price and one for an unknown price, and exactly one
        // should show. Both lambdas find the row anew, because a price list may rebuild it.
        const auto unknown = [&] (uint32_t item) { return FrameIsShown(FrameGetChild(CtlFrameListGetItemFrameId(List(), (int32_t)item), VN_TRADE_CELL_CHILD_GOLD_UNKNOWN)) != 0; };
        const auto gold = [&] (uint32_t item) { return FrameIsShown(FrameGetChild(CtlFrameListGetItemFrameId(List(), (int32_t)item), VN_CELL_CHILD_GOLD)) != 0; };
        EXPECT_FALSE(unknown(A));
        EXPECT_TRUE(gold(A));
        EXPECT_TRUE(unknown(B));
        EXPECT_FALSE(gold(B));
        // B bought at a quote of 40 shows that price.
        CtlFrameListSetSelection(List(), (int32_t)B);
        // An unknown price does not stop B from being quoted.
        Click(Buy(), VN_TRADE_BUY_CHILD_REQUEST_QUOTE);
        Quote(B, 40);
        Click(Buy(), VN_TRADE_BUY_CHILD_BUY);
        // Completion is what carries the 40 into the row: the trader's last known price for B is
        // now the one just paid.
        Done(CHAR_TRANSACTION_TRADE_BUY);
        EXPECT_FALSE(unknown(B));
        EXPECT_TRUE(gold(B));
        // A list that repeats an item or holds 0 keeps one row of each.
        PriceList(CHAR_TRANSACTION_TRADE_BUY, { A, 0, A, B }, { 1, 2, 3, 4 });
        unsigned rows = 0;
        FrameId item = 0;
        int32_t code = 0;
        // Walks the list by code: each call passes the last code found and receives the next row,
        // and item becomes 0 after the last. The list of A, 0, A, B must give two rows, A and B.
        for (CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_FIRST, 0, &item, &code); item; CtlFrameListGetItem(List(), CTL_FRAMELIST_REL_AFTER, code, &item, &code))
            ++rows;
        EXPECT_EQ(rows, 2u);
        // Another kind's list changes nothing.
        PriceList(CHAR_TRANSACTION_TRADE_SELL, { 999 }, { 1 });
        // The sell list offered item 999, so a buy page that ignored the kind would now have a row
        // for it.
        EXPECT_EQ(CtlFrameListGetItemFrameId(List(), 999), 0u);
    });
}

// Closes the window in each of three states and counts the quotes given up by closing alone.
TEST_F(TraderBuy, ClosingDropsAQuoteOnlyWhileQuoting) {
    enum {
        REQUESTING,
        QUOTED,
        BUYING
    };
    // Each state with the drops expected on closing: an unanswered request and an open quote are
    // both given up, but a purchase on its way has already used its quote.
    const std::pair<int, unsigned> cases[] = { { REQUESTING, 1 }, { QUOTED, 1 }, { BUYING, 0 } };
    In([&] {
        // The fixture's window goes first, so its page cannot react to the broadcasts meant for
        // the windows opened below.
        FrameDestroy(m_window);
        for (const auto & c : cases) {
            const FrameId window = Open({ Trader(CHAR_TRANSACTION_TRADE_BUY, 0, 0) });
            // Buy and List go through m_window, so this test finds the page and the list from its
            // own window instead.
            const FrameId page = Page(window, 0);
            PriceList(CHAR_TRANSACTION_TRADE_BUY, { A }, { 100 });
            CtlFrameListSetSelection(CtlViewGetPage(FrameGetChild(page, VN_TRADE_BUY_CHILD_LIST)), (int32_t)A);
            Click(page, VN_TRADE_BUY_CHILD_REQUEST_QUOTE);
            // The states build on each other: both QUOTED and BUYING need the answer, and only
            // BUYING goes on to the click.
            if (c.first != REQUESTING)
                Quote(A, 100);
            if (c.first == BUYING)
                Click(page, VN_TRADE_BUY_CHILD_BUY);
            // Taken right before the window is destroyed, so nothing from the steps above is
            // included.
            const unsigned drops = CharCliGetQuoteDrops();
            FrameDestroy(window);
            EXPECT_EQ(CharCliGetQuoteDrops() - drops, c.second) << c.first;
        }
    });
}

// Checks the row of profession buttons a trader of the professions class gets, and that the filter
// follows the checked button.
TEST_F(TraderBuy, ProfessionTradersOpenOnThePlayersProfession) {
    constexpr uint32_t WARRIOR = 700, FREE = 701, UNRESTRICTED = 702, OTHER = 703;
    In([&] {
        FrameDestroy(m_window);
        for (uint32_t id : { WARRIOR, FREE, UNRESTRICTED, OTHER })
            Item(id, 5);
        // The first mod is the item's profession: 1 matches the player set below and 2 does not.
        ASSERT_TRUE(ItemCliSetMods(WARRIOR, { 1, 0, 0 }));
        // Zero and ITEM_PROFESSION_NONE are two ways for an item to have no profession, and the
        // last button must show both.
        ASSERT_TRUE(ItemCliSetMods(FREE, { 0, 0, 0 }));
        ASSERT_TRUE(ItemCliSetMods(UNRESTRICTED, { ITEM_PROFESSION_NONE, 0, 0 }));
        ASSERT_TRUE(ItemCliSetMods(OTHER, { 2, 0, 0 }));
        // Set before the window opens, because the page chooses its first button from the player's
        // profession at that time.
        ASSERT_TRUE(CharCliAgentSetProfessions(PLAYER, 1, 0));
        m_window = Open({ Trader(CHAR_TRANSACTION_TRADE_BUY, VN_TRADER_CLASS_PROFESSIONS, 0) });
        PriceList(CHAR_TRANSACTION_TRADE_BUY, { WARRIOR, FREE, UNRESTRICTED, OTHER }, { 1, 1, 1, 1 });
        const auto shown = [&] (uint32_t item) { return CtlFrameListIsItemShown(List(), (int32_t)item); };
        // "profBtn0" is the player's profession, checked.
        EXPECT_TRUE(CtlBtnIsChecked(Child(VN_TRADE_BUY_CHILD_PROF_FIRST)));
        EXPECT_TRUE(shown(WARRIOR));
        // Goods without a profession are hidden here too: a profession's button shows that
        // profession's goods and nothing more.
        EXPECT_FALSE(shown(FREE));
        EXPECT_FALSE(shown(UNRESTRICTED));
        EXPECT_FALSE(shown(OTHER));
        // "profBtn10" shows what no profession restricts.
        const FrameId none = Child(VN_TRADE_BUY_CHILD_PROF_LAST);
        // Setting the check does not stand for a click here, so the test sends the parent the
        // notice a checked button gives.
        CtlBtnSetChecked(none, true);
        FrameNotifyParent(none, CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
        EXPECT_FALSE(shown(WARRIOR));
        EXPECT_TRUE(shown(FREE));
        EXPECT_TRUE(shown(UNRESTRICTED));
        EXPECT_FALSE(shown(OTHER));
        // An ordinary trader has no buttons and filters nothing.
        FrameDestroy(m_window);
        m_window = Open({ Trader(CHAR_TRANSACTION_TRADE_BUY, 0, 0) });
        PriceList(CHAR_TRANSACTION_TRADE_BUY, { WARRIOR, OTHER }, { 1, 1 });
        EXPECT_EQ(Child(VN_TRADE_BUY_CHILD_PROF_FIRST), 0u);
        EXPECT_TRUE(shown(WARRIOR));
        EXPECT_TRUE(shown(OTHER));
    });
}

// The sell page of a class 14 trader (type 14 goods) in bag 0.
class TraderSell : public Traders {
protected:
    // Stays 0 through SetUp: the tests fill the bag first and then open the window with the batch
    // size they need.
    FrameId m_window = 0;

    // Bag 0 and its preference flag are in place before any page opens, so the inventory has a bag
    // to draw cells for.
    void SetUp () override {
        Traders::SetUp();
        In([] {
            PrefSetFlag(VnBagSlotGetPref(0), 1);
            Bag(0, 900, 60);
        });
    }
    FrameId Sell () const { return Page(m_window, 0); }
    FrameId Child (int32_t id) const { return FrameGetChild(Sell(), id); }
    // Asks the inventory control for the item's cell, passing the id in the pointer argument. The
    // result starts at 0 and stays so for an item without a cell.
    FrameId Cell (uint32_t itemId) const {
        FrameId cell = 0;
        FrameSendMessage(Child(VN_TRADE_SELL_CHILD_INVENTORY), VN_INVENTORY_MSG_GET_CELL, reinterpret_cast<void *>((uintptr_t)itemId), &cell);
        return cell;
    }
};

// Fills the bag beyond two full requests and reads from the server's log how the page splits its
// estimate requests.
TEST_F(TraderSell, EstimatesGoSixteenAtATimeFromTheQueuesEnd) {
    // Noted before the window opens, since opening it is what starts the estimates.
    const unsigned before = GcSrvMessages(m_srv);
    In([&] {
        for (unsigned i = 0; i < 40; ++i) {
            Item(1000 + i, 5, ITEM_FLAG_STACKABLE, 14);
            InBag(1000 + i, 0, i);
        }
        // One the trader does not take.
        Item(1100, 5, 0, 31);
        InBag(1100, 0, 40);
        m_window = Open({ Trader(CHAR_TRANSACTION_TRADE_SELL, 14, 1) });
    });
    std::vector<std::vector<uint32_t>> sent = QuoteRequests(before, 3);
    ASSERT_EQ(sent.size(), 3u);
    std::vector<uint32_t> order;
    In([&] {
        // The rows in the inventory's order: the queue's.
        FrameId cell = 0;
        // All 40 stacks must have a cell.
        for (unsigned i = 0; i < 40; ++i)
            if ((cell = Cell(1000 + i)))
                order.push_back(1000 + i);
    });
    ASSERT_EQ(order.size(), 40u);
    // 40 items at 16 a request: two full ones and the 8 left over.
    const unsigned sizes[] = { 16, 16, 8 };
    unsigned end = 40;
    for (unsigned r = 0; r < 3; ++r) {
        const std::vector<uint32_t> & m = sent[r];
        // Five words come before the items: word 1 is the kind, word 2 the estimate mark and word
        // 4 the number of items. The item array has room for 16 even in the last request, which
        // uses 8.
        ASSERT_GE(m.size(), 5u + 16u);
        EXPECT_EQ(m[1], CHAR_TRANSACTION_TRADE_SELL) << r;
        EXPECT_EQ(m[2], 1u) << r; // estimate only
        ASSERT_EQ(m[4], sizes[r]) << r;
        std::vector<uint32_t> items(m.begin() + 5, m.begin() + 5 + sizes[r]);
        // Sorted, because the test fixes which items share a request but not their order inside
        // it.
        std::sort(items.begin(), items.end());
        std::vector<uint32_t> expected;
        // Counts back from the end: the first request holds 1024 to 1039, the second 1008 to 1023,
        // the last 1000 to 1007.
        for (unsigned i = end - sizes[r]; i < end; ++i)
            expected.push_back(1000 + i);
        EXPECT_EQ(items, expected) << r;
        end -= sizes[r];
    }
    // A stack added later goes alone, at once.
    const unsigned later = GcSrvMessages(m_srv);
    In([] {
        Item(1200, 5, ITEM_FLAG_STACKABLE, 14);
        InBag(1200, 0, 41);
    });
    // The wait starts from the new index, so the three earlier requests are not counted again.
    sent = QuoteRequests(later, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][4], 1u);
    EXPECT_EQ(sent[0][5], 1200u);
}

// The sell page's counterpart of the buy test. It adds the batch rule, by which a stack smaller
// than the trader's quantity cannot be quoted, and stacks that change or vanish while a quote is
// open.
TEST_F(TraderSell, TheQuoteStateMachine) {
    // With a batch of 5, FULL's 10 pieces make two batches and SHORT's 3 make none.
    constexpr uint32_t FULL = 1300, SHORT = 1301;
    In([&] {
        Item(FULL, 5, ITEM_FLAG_STACKABLE, 14);
        Item(SHORT, 5, ITEM_FLAG_STACKABLE, 14);
        InBag(FULL, 0, 0, 10);
        InBag(SHORT, 0, 1, 3);
        m_window = Open({ Trader(CHAR_TRANSACTION_TRADE_SELL, 14, 5) });
    });
    // GROW_SHORT, SHRINK and REMOVE change the inventory behind the page's back; the rest are
    // clicks, server answers and a tab switch.
    enum Step {
        PICK_FULL,
        PICK_SHORT,
        GROW_SHORT,
        ASK,
        QUOTE,
        QUOTE_OTHER,
        SELL,
        DONE,
        FAIL,
        TAB,
        SHRINK,
        REMOVE
    };
    struct After {
        Step step;
        bool ask, askShown, sell, detail;
        unsigned drops;
    };
    struct Case {
        const char * what;
        std::vector<After> steps;
    };
    // SHORT can be picked but its quote button stays off until the stack reaches 5. A quote is
    // lost, with one drop, when another item is chosen or the stack falls to 4; when the item
    // vanishes after the sale was sent, the page goes idle without a drop.
    const Case cases[] = {
        { "a sale at the quote", { { PICK_FULL, true, true, false, false, 0 }, { ASK, false, true, false, false, 0 }, { QUOTE, false, false, true, true, 0 }, { SELL, false, false, false, true, 0 }, { DONE, true, true, false, false, 0 } } },
        { "less than a batch, then a full one", { { PICK_SHORT, false, true, false, false, 0 }, { ASK, false, true, false, false, 0 }, { GROW_SHORT, true, true, false, false, 0 } } },
        { "a quote for another item", { { PICK_FULL, true, true, false, false, 0 }, { ASK, false, true, false, false, 0 }, { QUOTE_OTHER, false, true, false, false, 0 } } },
        { "another item chosen while quoted", { { PICK_FULL, true, true, false, false, 0 }, { ASK, false, true, false, false, 0 }, { QUOTE, false, false, true, true, 0 }, { PICK_SHORT, false, true, false, false, 1 } } },
        { "a refused request", { { PICK_FULL, true, true, false, false, 0 }, { ASK, false, true, false, false, 0 }, { FAIL, true, true, false, false, 1 } } },
        { "a refused sale", { { PICK_FULL, true, true, false, false, 0 }, { ASK, false, true, false, false, 0 }, { QUOTE, false, false, true, true, 0 }, { SELL, false, false, false, true, 0 }, { FAIL, true, true, false, false, 0 } } },
        { "a tab switch while asking", { { PICK_FULL, true, true, false, false, 0 }, { ASK, false, true, false, false, 0 }, { TAB, true, true, false, false, 1 } } },
        { "the stack below a batch while quoted", { { PICK_FULL, true, true, false, false, 0 }, { ASK, false, true, false, false, 0 }, { QUOTE, false, false, true, true, 0 }, { SHRINK, false, true, false, false, 1 } } },
        { "the item gone while selling", { { PICK_FULL, true, true, false, false, 0 }, { ASK, false, true, false, false, 0 }, { QUOTE, false, false, true, true, 0 }, { SELL, false, false, false, true, 0 }, { REMOVE, false, true, false, false, 0 } } },
    };
    In([&] {
        for (const Case & c : cases) {
            // The stacks as they began.
            InBag(FULL, 0, 0, 10);
            // Back to 3 pieces after GROW_SHORT made it 5.
            InBag(SHORT, 0, 1, 3);
            // A tab change puts the page back to idle from any state a script left it in. The
            // chosen item may survive it, which does no harm because every script starts with a
            // pick.
            FrameSendMessage(Sell(), VN_PAGE_MSG_TAB_CHANGED, nullptr, nullptr);
            // Read after the reset: the case with a quote for another item ends still waiting, and
            // the tab change above gives that request up.
            const unsigned drops = CharCliGetQuoteDrops();
            for (const After & a : c.steps) {
                switch (a.step) {
                    case PICK_FULL:
                        Press(Cell(FULL));
                        break;
                    case PICK_SHORT:
                        Press(Cell(SHORT));
                        break;
                    case GROW_SHORT:
                        // The same bag and slot with a new quantity of 5, exactly one batch.
                        ASSERT_TRUE(ItemCliSetPlace(SHORT, { INVENTORY, 0, 1, ITEM_EQUIP_SLOTS, 5 }));
                        break;
                    case ASK:
                        Click(Sell(), VN_TRADE_SELL_CHILD_REQUEST_QUOTE);
                        break;
                    case QUOTE:
                        Quote(FULL, 77);
                        break;
                    case QUOTE_OTHER:
                        Quote(SHORT, 77);
                        break;
                    case SELL:
                        Click(Sell(), VN_TRADE_SELL_CHILD_SELL);
                        break;
                    case DONE:
                        Done(CHAR_TRANSACTION_TRADE_SELL);
                        break;
                    case FAIL:
                        Failed(CHAR_TRANSACTION_TRADE_SELL, 3);
                        break;
                    case TAB:
                        FrameSendMessage(Sell(), VN_PAGE_MSG_TAB_CHANGED, nullptr, nullptr);
                        break;
                    case SHRINK:
                        // One piece short of a batch, the nearest value that must cancel the
                        // quote.
                        ASSERT_TRUE(ItemCliSetPlace(FULL, { INVENTORY, 0, 0, ITEM_EQUIP_SLOTS, 4 }));
                        break;
                    case REMOVE:
                        ItemCliRemoveItem(FULL);
                        break;
                }
                const std::string at = std::string(c.what) + ", step " + std::to_string(a.step);
                EXPECT_EQ(FrameIsEnabled(Child(VN_TRADE_SELL_CHILD_REQUEST_QUOTE)) != 0, a.ask) << at;
                EXPECT_EQ(FrameIsShown(Child(VN_TRADE_SELL_CHILD_REQUEST_QUOTE)) != 0, a.askShown) << at;
                EXPECT_EQ(FrameIsEnabled(Child(VN_TRADE_SELL_CHILD_SELL)) != 0, a.sell) << at;
                EXPECT_EQ(FrameIsShown(Child(VN_TRADE_SELL_CHILD_DETAIL)) != 0, a.detail) << at;
                EXPECT_EQ(CharCliGetQuoteDrops() - drops, a.drops) << at;
                // The script that starts with SHORT clicks a disabled button, so it has no request
                // to look at. The others offer one item, FULL, and ask for none.
                if (a.step == ASK && c.steps[0].step == PICK_FULL) {
                    const CharVendorQuoteRequest q = LastQuote();
                    EXPECT_FALSE(q.estimateOnly) << at;
                    EXPECT_EQ(q.countGiven, 1u) << at;
                    EXPECT_EQ(q.itemsGiven[0], FULL) << at;
                    EXPECT_EQ(q.countReceived, 0u) << at;
                }
                // Here the gold travels the other way: the quoted 77 is what the player receives
                // for the one item given.
                if (a.step == SELL) {
                    const CharVendorRequest r = LastTransaction();
                    EXPECT_EQ(r.kind, CHAR_TRANSACTION_TRADE_SELL) << at;
                    EXPECT_EQ(r.goldReceived, 77u) << at;
                    EXPECT_EQ(r.countGiven, 1u) << at;
                    EXPECT_EQ(r.itemsGiven[0], FULL) << at;
                }
                if (a.step == FAIL) {
                    EXPECT_NE(Child(VN_TRADE_SELL_CHILD_MESSAGE), 0u) << at;
                }
            }
            // REMOVE deletes the item itself, so it is created again here; the next case's reset
            // puts it back in the bag.
            if (!ItemCliValidate(FULL))
                Item(FULL, 5, ITEM_FLAG_STACKABLE, 14);
        }
    });
}

// Checks what a sell cell displays: the number of whole batches, and a known or unknown estimate.
TEST_F(TraderSell, CellsShowBatchesAndUnknownPrices) {
    constexpr uint32_t SHORT = 1400, TWO = 1401, SINGLE = 1402;
    In([&] {
        Item(SHORT, 5, ITEM_FLAG_STACKABLE, 14);
        Item(TWO, 5, ITEM_FLAG_STACKABLE, 14);
        Item(SINGLE, 5, 0, 14);
        InBag(SHORT, 0, 0, 3);
        InBag(TWO, 0, 1, 10);
        InBag(SINGLE, 0, 2, 1);
        m_window = Open({ Trader(CHAR_TRANSACTION_TRADE_SELL, 14, 5) });
        const auto quantity = [&] (uint32_t item) { return FrameGetChild(Cell(item), VN_TRADE_SELL_CELL_CHILD_QUANTITY); };
        // Whole batches are shown, not pieces: 10 pieces at 5 each give 2, and 3 pieces give 0.
        EXPECT_EQ(TextOf(quantity(TWO)), TextEncodeFormat(VN_TEXT_QUANTITY, TEXT_PARAM_NUMBER_FIRST, 2, 0));
        EXPECT_EQ(TextOf(quantity(SHORT)), TextEncodeFormat(VN_TEXT_QUANTITY, TEXT_PARAM_NUMBER_FIRST, 0, 0));
        EXPECT_EQ(FrameGetTextStyle(quantity(TWO)), 16u);
        // Estimates: 0 is not known.
        PriceList(CHAR_TRANSACTION_TRADE_SELL, { TWO, SINGLE, 9999 }, { 40, 0, 5 });
        // The estimate of 40 shows as gold, while the 0 for SINGLE shows as unknown. Id 9999
        // belongs to no item set up here and stands for a price the page has no cell for.
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Cell(TWO), VN_CELL_CHILD_GOLD)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(Cell(TWO), VN_TRADE_CELL_CHILD_GOLD_UNKNOWN)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(Cell(SINGLE), VN_CELL_CHILD_GOLD)));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Cell(SINGLE), VN_TRADE_CELL_CHILD_GOLD_UNKNOWN)));
        // The batch size comes with the service that opens the window, so trying another one takes
        // a new window.
        FrameDestroy(m_window);
        // A batch size of 0 counts as 1: single items can be sold.
        m_window = Open({ Trader(CHAR_TRANSACTION_TRADE_SELL, 14, 0) });
        Press(Cell(SINGLE));
        EXPECT_TRUE(FrameIsEnabled(Child(VN_TRADE_SELL_CHILD_REQUEST_QUOTE)));
        // A single item has no batch count to show.
        EXPECT_FALSE(FrameIsShown(FrameGetChild(Cell(SINGLE), VN_TRADE_SELL_CELL_CHILD_QUANTITY)));
    });
}

// Against the loopback server's price table.
class TraderOnline : public TraderBuy {};

// Runs the quote and the purchase through the real message path. Between the steps the test pumps
// until the page shows the server's answer, since nothing is posted by hand.
TEST_F(TraderOnline, AQuoteABuyAtItAndAnItemGone) {
    // Undoes the silence set in SetUp, so the server now answers from its price table.
    GcSrvSetVendorAnswer(m_srv, 0);
    // Different from the listed 100, so a purchase at 90 proves that the server's quote was used.
    GcSrvSetVendorPrice(m_srv, A, 90);
    In([&] {
        CtlFrameListSetSelection(List(), (int32_t)A);
        Click(Buy(), VN_TRADE_BUY_CHILD_REQUEST_QUOTE);
    });
    // The detail appears once the quote has arrived, and the buy button cannot be checked before
    // that.
    ASSERT_TRUE(Pump([&] { return FrameIsShown(Child(VN_TRADE_BUY_CHILD_DETAIL)) != 0; }));
    const unsigned before = GcSrvMessages(m_srv);
    In([&] {
        EXPECT_TRUE(FrameIsEnabled(Child(VN_TRADE_BUY_CHILD_BUY)));
        Click(Buy(), VN_TRADE_BUY_CHILD_BUY);
    });
    const auto bought = Received(before, 1);
    ASSERT_EQ(bought.size(), 1u);
    // Word 1 is the kind and word 2 the gold offered, the quoted 90.
    EXPECT_EQ(bought[0][1], CHAR_TRANSACTION_TRADE_BUY);
    EXPECT_EQ(bought[0][2], 90u);
    // The detail goes away when the purchase has completed. Waiting for it keeps the refusal set
    // next from applying to this purchase.
    ASSERT_TRUE(Pump([&] { return FrameIsShown(Child(VN_TRADE_BUY_CHILD_DETAIL)) == 0; }));
    // The trader has sold out: code 10 takes the row away.
    GcSrvSetVendorAnswer(m_srv, 10);
    In([&] {
        CtlFrameListSetSelection(List(), (int32_t)A);
        Click(Buy(), VN_TRADE_BUY_CHILD_REQUEST_QUOTE);
    });
    // The row disappears only through the server's refusal, so its absence also shows that the
    // answer has been handled.
    ASSERT_TRUE(Pump([&] { return CtlFrameListGetItemFrameId(List(), (int32_t)A) == 0; }));
    In([&] { EXPECT_NE(Child(VN_TRADE_BUY_CHILD_MESSAGE), 0u); });
}

} // namespace
