// The merchant's buy and sell pages: prices from the item's value, what
// the detail offers for the gold carried, the transactions as the loopback
// game server receives them and answers them, and the sales that ask first.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace vendortest;

// Two goods that the fixture gives the same value, so that any difference in the quantities
// offered comes from the stackable flag.
constexpr uint32_t STACKABLE = 600, SINGLE = 601;

// Checks the price functions alone, without a window or a server.
TEST(VendorPrices, UnitPricesAndTotals) {
    struct Case {
        const char * what;
        float factor;
        uint32_t value;
        bool tradable;
        uint32_t price;
    };
    // Neither can be written as a plain number in the table. Both have to be refused before any
    // price is made from them.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "1.5 and 7", 1.5f, 7, true, 21 },
        { "0.3 and 5", 0.3f, 5, true, 3 },
        { "a free item", 0, 5, true, 0 },
        { "the highest value", 1, VN_ITEM_VALUE_MAX, true, 2 * VN_ITEM_VALUE_MAX },
        { "a value past the highest", 1, VN_ITEM_VALUE_MAX + 1, false, 0 },
        { "a factor that is no number", nan, 5, false, 0 },
        { "an endless factor", inf, 5, false, 0 },
        { "a factor below 0", -1, 5, false, 0 },
        { "a price past 32 bits", 1000, VN_ITEM_VALUE_MAX, false, 0 },
    };
    for (const Case & c : cases) {
        // Starts from a number no case expects, so a refused price shows that the function really
        // wrote the 0.
        uint32_t price = 77;
        EXPECT_EQ(VnBuyUnitPrice(c.factor, c.value, &price), c.tradable) << c.what;
        EXPECT_EQ(price, c.price) << c.what;
    }
    uint32_t price = 0;
    EXPECT_TRUE(VnSellUnitPrice(7, &price));
    EXPECT_EQ(price, 7u);
    EXPECT_FALSE(VnSellUnitPrice(VN_ITEM_VALUE_MAX + 1, &price));
    uint32_t total = 0;
    // 0xffff times 0x10001 is exactly the largest 32-bit number and still fits. The next check is
    // one past it.
    EXPECT_TRUE(VnTotalPrice(0xffff, 0x10001, &total));
    EXPECT_EQ(total, 0xffffffffu);
    EXPECT_FALSE(VnTotalPrice(0x10000, 0x10000, &total));
}

// A window with a buy page and a sell page open together, so that a test can also see that an
// outcome for one leaves the other alone.
class Merchant : public VendorOnline {
protected:
    FrameId m_window = 0;
    std::vector<uint32_t> m_goods = { STACKABLE, SINGLE };

    // The items must exist before the window opens, because the buy page builds its rows from
    // them. The merchant's factor is left at its default, and the price of 10 from a value of 5
    // shows that it is 1.
    void SetUp () override {
        VendorOnline::SetUp();
        In([&] {
            // A unit price of 10 for both.
            Item(STACKABLE, 5, ITEM_FLAG_STACKABLE);
            Item(SINGLE, 5);
            m_window = Open({ Service(CHAR_TRANSACTION_BUY, true, m_goods), Service(CHAR_TRANSACTION_SELL, false) });
        });
    }
    // The pages are found by the order of the services given to Open: the buy page first, the sell
    // page second.
    FrameId Buy () const { return Page(m_window, 0); }
    FrameId Sell () const { return Page(m_window, 1); }
    FrameId Detail () const { return FrameGetChild(Buy(), VN_BUY_CHILD_DETAIL); }
    // The buy and sell cells have different child ids for the control. The default is the buy
    // cell's, so tests of sales must pass their own.
    FrameId Quantity (FrameId detail, int32_t child = VN_BUY_CELL_CHILD_QUANTITY) const { return FrameGetChild(detail, child); }
    // The selection is made on the list inside the view, and the page hears of it as it would of a
    // click on a row.
    void Choose (uint32_t itemId) const { CtlFrameListSetSelection(CtlViewGetPage(FrameGetChild(Buy(), VN_BUY_CHILD_LIST)), (int32_t)itemId); }
    // The most the quantity control takes.
    static uint32_t Maximum (FrameId quantity) {
        // Nothing here reads the limit directly, so the largest number is set, which the control
        // cuts down to its limit, and the result is read. The former value is put back, so the
        // test goes on with the quantity it had.
        const uint32_t was = VnQuantityGetValue(quantity);
        FrameSendMessage(quantity, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void *>(0xffffffffu), nullptr);
        const uint32_t maximum = VnQuantityGetValue(quantity);
        FrameSendMessage(quantity, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void *>((uintptr_t)was), nullptr);
        return maximum;
    }
    // Writes the text into the edit field and then sends the change notification by hand, in place
    // of the one that typing would cause.
    static void Type (FrameId quantity, const wchar_t text[]) {
        const FrameId edit = FrameGetChild(quantity, VN_QUANTITY_CHILD_EDIT);
        CtlEditSetText(edit, text);
        FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    // Plays the server's answer by hand. A done message has two words and takes 8 bytes, a failure
    // adds the error as a third word and takes 12.
    void Answer (uint32_t msgCode, uint32_t kind, uint32_t error = 0) {
        const uint32_t record[] = { msgCode, kind, error };
        ASSERT_TRUE(GcSrvSend(m_srv, msgCode == CHAR_MSG_VENDOR_DONE ? 8 : 12, record));
    }
};

// Goes through the limits of VnBuyMaxQuantity as the player meets them: the control's range,
// whether it shows, and whether the button can be clicked.
TEST_F(Merchant, TheDetailOffersWhatTheGoldBuys) {
    struct Case {
        uint32_t gold;
        uint32_t item;
        uint32_t maximum;
        bool buyable;
    };
    // The unit price is 10. 95 gold pays for 9 of either; 500 would pay for 50, but the single
    // item stops at 10; 5000 stops the stackable one at 250. 5 gold still gives a quantity of 1,
    // with the button disabled, and 10 gold is just enough for one.
    const Case cases[] = {
        { 95, STACKABLE, 9, true },
        { 95, SINGLE, 9, true },
        { 500, STACKABLE, 50, true },
        { 500, SINGLE, 10, true },
        { 5000, STACKABLE, 250, true },
        { 5000, SINGLE, 10, true },
        { 5, STACKABLE, 1, false },
        { 10, SINGLE, 1, true },
    };
    In([&] {
        EXPECT_FALSE(FrameIsShown(Detail()));
        for (const Case & c : cases) {
            // The gold is set before the choice, so this also runs the update for the gold
            // broadcast with the former item still in the detail.
            ItemCliSetGold(c.gold);
            Choose(c.item);
            ASSERT_TRUE(FrameIsShown(Detail())) << c.gold;
            EXPECT_EQ(VnItemGetItemId(Detail()), c.item);
            EXPECT_EQ(Maximum(Quantity(Detail())), c.maximum) << c.gold << " " << c.item;
            // With a limit of 1 there is nothing to choose and the control is hidden.
            EXPECT_EQ(FrameIsShown(Quantity(Detail())), c.maximum > 1) << c.gold;
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(Buy(), VN_BUY_CHILD_BUY)), c.buyable) << c.gold;
        }
        // More than the gold pays for disables the button; the gold
        // arriving enables it.
        ItemCliSetGold(100);
        Choose(STACKABLE);
        Type(Quantity(Detail()), L"11");
        // 100 gold pays for 10, so the 11 is cut down to that and the total can't pass the gold by
        // typing alone.
        EXPECT_EQ(VnQuantityGetValue(Quantity(Detail())), 10u);
        // The limit is raised by hand to let 11 through. That makes a total of 110 against 100
        // gold, the state in which the button has to be disabled.
        FrameSendMessage(Quantity(Detail()), VN_QUANTITY_MSG_SET_MAX, reinterpret_cast<void *>(20), nullptr);
        Type(Quantity(Detail()), L"11");
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Buy(), VN_BUY_CHILD_BUY)));
        // Exactly the total. The gold broadcast alone has to enable the button, without a new
        // choice or quantity.
        ItemCliSetGold(110);
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(Buy(), VN_BUY_CHILD_BUY)));
        // The selection cleared: the detail goes, the button with it.
        CtlFrameListClearSelection(CtlViewGetPage(FrameGetChild(Buy(), VN_BUY_CHILD_LIST)));
        // The page disables the button itself here, as the detail no longer has an item to report
        // on.
        EXPECT_FALSE(FrameIsShown(Detail()));
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Buy(), VN_BUY_CHILD_BUY)));
    });
}

// Opens a window of its own with a factor of 1.5, beside the one from the fixture, and destroys it
// at the end.
TEST_F(Merchant, TheMerchantsFactorMakesThePrice) {
    In([&] {
        // 1.5 and 7 give 21 a piece: 100 gold buys 4.
        Item(602, 7);
        const std::vector<uint32_t> goods = { 602 };
        const FrameId window = Open({ Service(CHAR_TRANSACTION_BUY, true, goods, 1.5f) });
        ItemCliSetGold(100);
        CtlFrameListSetSelection(CtlViewGetPage(FrameGetChild(Page(window, 0), VN_BUY_CHILD_LIST)), 602);
        const FrameId detail = FrameGetChild(Page(window, 0), VN_BUY_CHILD_DETAIL);
        // Four pieces cost 84, a fifth would make 105.
        EXPECT_EQ(Maximum(Quantity(detail)), 4u);
        // The quantity is 1 by now, so the button turns exactly between 20 and 21 gold.
        ItemCliSetGold(20);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Page(window, 0), VN_BUY_CHILD_BUY)));
        ItemCliSetGold(21);
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(Page(window, 0), VN_BUY_CHILD_BUY)));
        FrameDestroy(window);
    });
}

// The server is told to keep silent, so the purchase stays outstanding until the test sends an
// answer itself.
TEST_F(Merchant, APurchaseWaitsForItsOutcome) {
    GcSrvSetVendorAnswer(m_srv, GC_SRV_VENDOR_SILENT);
    // The count of messages before the test's own, from which Received starts.
    const unsigned before = GcSrvMessages(m_srv);
    In([&] {
        // An outcome nobody asked for changes nothing.
        UiMsgVendorFailed unasked = { CHAR_TRANSACTION_BUY, 2 };
        FrameBroadcast(UI_MSG_VENDOR_TRANSACTION_FAILED, &unasked, nullptr);
        EXPECT_FALSE(FrameGetChild(Buy(), VN_BUY_CHILD_MESSAGE));
        ItemCliSetGold(500);
        Choose(SINGLE);
        Type(Quantity(Detail()), L"3");
        // A second click while the first waits sends nothing.
        Click(Buy(), VN_BUY_CHILD_BUY);
        // Both clicks run before any outcome could arrive, and the page's flag has to stop the
        // second.
        Click(Buy(), VN_BUY_CHILD_BUY);
    });
    std::vector<std::vector<uint32_t>> got = Received(before, 1);
    ASSERT_EQ(got.size(), 1u);
    const std::vector<uint32_t> & r = got[0];
    // The words below are read by index up to the quantities, so the length is checked first.
    ASSERT_GE(r.size(), 48u);
    // Three pieces need their quantity sent along, which this message code stands for.
    EXPECT_EQ(r[0], CHAR_MSG_VENDOR_TRANSACT_QUANTITIES);
    EXPECT_EQ(r[1], CHAR_TRANSACTION_BUY);
    EXPECT_EQ(r[2], 30u); // gold given: 3 at 10
    EXPECT_EQ(r[3], 0u); // no items given
    EXPECT_EQ(r[25], 0u); // no gold received
    EXPECT_EQ(r[26], 1u);
    EXPECT_EQ(r[27], SINGLE);
    // The number of quantities, after the sixteen words from 27 on that hold the item ids. The
    // quantities that follow take a byte each, so the first is the lowest byte of the next word.
    EXPECT_EQ(r[43], 1u);
    EXPECT_EQ(r[44] & 0xff, 3u);

    // Another kind's failure is not the page's; its own shows its text and
    // lets it ask again.
    Answer(CHAR_MSG_VENDOR_FAILED, CHAR_TRANSACTION_SELL, 3);
    // Sent after the sale's failure on the same connection, so once this one shows, the other has
    // been handled as well and can be judged.
    Answer(CHAR_MSG_VENDOR_FAILED, CHAR_TRANSACTION_BUY, 2);
    ASSERT_TRUE(Pump([&] {
        bool shown = false;
        In([&] { shown = FrameGetChild(Buy(), VN_BUY_CHILD_MESSAGE) != 0; });
        return shown;
    }));
    In([&] {
        // The sell page has no request outstanding, so even a failure of its own kind shows
        // nothing there.
        EXPECT_FALSE(FrameGetChild(Sell(), VN_SELL_CHILD_MESSAGE));
        // The page keeps its selection and its quantity.
        EXPECT_EQ(VnItemGetItemId(Detail()), SINGLE);
        EXPECT_EQ(VnQuantityGetValue(Quantity(Detail())), 3u);
        // The failure has ended the wait, so this click has to reach the server as the second
        // message.
        Click(Buy(), VN_BUY_CHILD_BUY);
    });
    EXPECT_EQ(Received(before, 2).size(), 2u);
}

// The server isn't silenced here, so it answers by itself.
TEST_F(Merchant, ADoneOutcomeEndsTheWait) {
    const unsigned before = GcSrvMessages(m_srv);
    In([&] {
        ItemCliSetGold(500);
        Choose(STACKABLE);
        Click(Buy(), VN_BUY_CHILD_BUY);
    });
    ASSERT_EQ(Received(before, 1).size(), 1u);
    // The server answered done: the next purchase goes as well.
    ASSERT_TRUE(Pump([&] {
        // The test can't know in which round the done message arrives, so it clicks in each.
        // Clicks before that are dropped by the page, and the first one after it sends the second
        // purchase.
        In([&] { Click(Buy(), VN_BUY_CHILD_BUY); });
        In([] { MsgConnFlush(GcGetGameConn()); });
        return Received(before, 0).size() >= 2;
    }));
}

// The first sale takes the whole stack and the second a part of it. The two travel as different
// messages, whose words after the item ids lie in different places.
TEST_F(Merchant, SalesGoWholeOrInPart) {
    const unsigned before = GcSrvMessages(m_srv);
    In([&] {
        Bag(0, 900);
        Item(700, 4);
        InBag(700, 0, 0, 12);
        // The panel selected the only item: the whole stack by default.
        const FrameId detail = FrameGetChild(Sell(), VN_SELL_CHILD_DETAIL);
        // Stops the test if the panel chose otherwise, since every number below belongs to this
        // item.
        ASSERT_EQ(VnItemGetItemId(detail), 700u);
        EXPECT_EQ(VnQuantityGetValue(Quantity(detail, VN_SELL_CELL_CHILD_QUANTITY)), 12u);
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(Sell(), VN_SELL_CHILD_SELL)));
        Click(Sell(), VN_SELL_CHILD_SELL);
    });
    std::vector<std::vector<uint32_t>> got = Received(before, 1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_GE(got[0].size(), 38u);
    // The page passes a quantity for every sale, yet the whole stack goes out in the message
    // without quantities, so that choice is made below the page.
    EXPECT_EQ(got[0][0], CHAR_MSG_VENDOR_TRANSACT);
    EXPECT_EQ(got[0][1], CHAR_TRANSACTION_SELL);
    EXPECT_EQ(got[0][2], 0u);
    EXPECT_EQ(got[0][3], 1u);
    EXPECT_EQ(got[0][4], 700u);
    // Without quantities the received gold follows directly on the sixteen words for item ids.
    EXPECT_EQ(got[0][20], 48u); // 12 at 4
    EXPECT_EQ(got[0][21], 0u);
    // The done answer came back; part of the stack goes with its quantity.
    ASSERT_TRUE(Pump([&] {
        In([&] {
            // Typed again in every round, because the sale goes out only after the first one's
            // answer has been handled.
            Type(Quantity(FrameGetChild(Sell(), VN_SELL_CHILD_DETAIL), VN_SELL_CELL_CHILD_QUANTITY), L"5");
            Click(Sell(), VN_SELL_CHILD_SELL);
            MsgConnFlush(GcGetGameConn());
        });
        return Received(before, 0).size() >= 2;
    }));
    got = Received(before, 2);
    ASSERT_GE(got[1].size(), 48u);
    // With quantities, their number and sixteen bytes stand between the ids and the gold, five
    // words in all, so the gold moves from word 20 to word 25.
    EXPECT_EQ(got[1][0], CHAR_MSG_VENDOR_TRANSACT_QUANTITIES);
    EXPECT_EQ(got[1][20], 1u);
    EXPECT_EQ(got[1][21] & 0xff, 5u);
    // 5 at 4.
    EXPECT_EQ(got[1][25], 20u);
    EXPECT_EQ(got[1][26], 0u);
}

// The frames under a window with FRAME_STYLE_MODAL, which takes every
// input of the program while it is shown.
std::vector<FrameId> ModalFrames (FrameId frame) {
    // Goes through the tree depth first and gathers matches at every level. The starting frame
    // itself isn't tested, only what lies below it.
    std::vector<FrameId> found;
    for (FrameId c = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(frame, FRAME_REL_NEXT_CHILD, c)) {
        if (FrameTestStyles(c, FRAME_STYLE_MODAL))
            found.push_back(c);
        const std::vector<FrameId> below = ModalFrames(c);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// A stack's count in the sell list is a text of text style 16; as a frame
// style 16 made it modal, and the program took no more input once the
// sell page showed a stack.
TEST_F(Merchant, AStacksCountInTheSellListTakesNoInput) {
    In([&] {
        Bag(0, 900);
        Item(700, 4);
        InBag(700, 0, 0, 12);
        IFrameLayoutPass();
        // Covers both pages and everything under them, so any modal frame would be found, not just
        // the count's.
        EXPECT_TRUE(ModalFrames(m_window).empty());
        // The list sits inside the inventory panel, which is a child of the sell page.
        const FrameId list = FrameGetChild(FrameGetChild(Sell(), VN_SELL_CHILD_INVENTORY), VN_INVENTORY_CHILD_LIST);
        // The stack's count shows, in its text style.
        std::vector<FrameId> counts;
        // A std::function and not a plain lambda, because the search calls itself by name for each
        // child.
        const std::function<void(FrameId)> find = [&] (FrameId f) {
            for (FrameId c = FrameGetRelative(f, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(f, FRAME_REL_NEXT_CHILD, c)) {
                // The id, the text style and being shown are all required, so a count that was
                // merely hidden, or shown in another style, would not pass.
                if (FrameGetChildId(c) == VN_SELL_CELL_CHILD_QUANTITY_TEXT && FrameGetTextStyle(c) == VN_STACK_COUNT_STYLE && FrameIsShown(c))
                    counts.push_back(c);
                find(c);
            }
        };
        find(list);
        // One stack in the bag, so exactly one visible count.
        EXPECT_EQ(counts.size(), 1u);
    });
}

// One case for each reason to ask, apart from the slot in a bag, beside a plain item that has
// none. In each the sale must go out once, either at the click or after the Yes.
TEST_F(Merchant, SalesOfItemsInUseAskFirst) {
    struct Case {
        const char * what;
        uint32_t flags;
        bool customized;
        bool worn;
        bool asks;
    };
    const Case cases[] = {
        { "a plain item sells at once", 0, false, false, false },
        { "a worn item", 0, false, true, true },
        { "a customized item", 0, true, false, true },
        { "flag 0x10", ITEM_FLAG_CONFIRM_SALE, false, false, true },
        { "flag 0x20000", ITEM_FLAG_CONFIRM_SALE_B, false, false, true },
    };
    // No answer is needed: every case opens a new page, whose flags start at 0, so a request still
    // waiting on an earlier page doesn't hold it up.
    GcSrvSetVendorAnswer(m_srv, GC_SRV_VENDOR_SILENT);
    In([&] {
        PrefSetFlag(VnBagSlotGetPref(0), 1);
        Bag(0, 900);
        uint32_t id = 800;
        for (const Case & c : cases) {
            // A fresh sell page for each, with the one item.
            ++id;
            // A new id for each case keeps the last request of one case from passing for that of
            // the next.
            Item(id, 4, c.flags, 0, c.customized);
            if (c.worn)
                Worn(id, 3);
            else
                InBag(id, 0, 0, 1);
            const FrameId window = Open({ Service(CHAR_TRANSACTION_SELL, true) });
            const FrameId sell = Page(window, 0);
            if (c.worn) {
                // The worn items' group starts hidden on the sell page.
                const FrameId toggle = FrameGetChild(FrameGetChild(FrameGetChild(sell, VN_SELL_CHILD_INVENTORY), VN_INVENTORY_CHILD_BAGS), VN_BAG_EQUIPPED);
                // Setting the state from code is followed by the notification a click would bring,
                // so the panel shows the worn item and selects it.
                CtlBtnSetChecked(toggle, true);
                FrameNotifyParent(toggle, CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
            }
            // The panel has to have selected the item without any choice made by the test.
            ASSERT_EQ(VnItemGetItemId(FrameGetChild(sell, VN_SELL_CHILD_DETAIL)), id) << c.what;
            CharVendorRequest r;
            CharCliGetLastVendorRequest(&r);
            // The number of requests so far. It has to grow by exactly one, whether the sale asked
            // first or not.
            const unsigned count = r.count;
            Click(sell, VN_SELL_CHILD_SELL);
            const FrameId box = FrameGetChild(sell, VN_SELL_CHILD_CONFIRM);
            EXPECT_EQ(box != 0, c.asks) << c.what;
            // Answers as the box's Yes button would, so the page sells without asking a second
            // time.
            if (box)
                FrameNotifyParent(box, DLG_MSG_NOTIFY_YES, 0, nullptr);
            CharCliGetLastVendorRequest(&r);
            EXPECT_EQ(r.count, count + 1) << c.what;
            EXPECT_EQ(r.itemsGiven[0], id) << c.what;
            FrameDestroy(window);
            // Both the item and the worn slots are cleared, so that the next page again has a
            // single item to select.
            ItemCliRemoveItem(id);
            ItemCliClearEquippedItems();
        }
        // An item worth nothing cannot be sold.
        Item(850, 0);
        InBag(850, 0, 0);
        const FrameId window = Open({ Service(CHAR_TRANSACTION_SELL, true) });
        EXPECT_EQ(VnItemGetItemId(FrameGetChild(Page(window, 0), VN_SELL_CHILD_DETAIL)), 850u);
        // The item is selected and shown like any other, but its price of 0 keeps the button
        // disabled.
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Page(window, 0), VN_SELL_CHILD_SELL)));
        FrameDestroy(window);
    });
}

} // namespace

namespace {

using namespace vendortest;

// Shared by the tests below and kept between them, so each one clears it before it creates its
// listener.
std::vector<std::vector<uint32_t>> & Announced () {
    static std::vector<std::vector<uint32_t>> s_announced;
    return s_announced;
}
int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The subscription is made at creation, and the message still goes on to the default handling
    // at the end.
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_VENDOR_SERVICE);
    // Copies the service into plain words: kind, agent, new interaction, factor in hundredths,
    // count and then the ids. A factor of 1.5 becomes 150, so whole records can be compared
    // without comparing floats. The ids are copied because the message is read only during the
    // broadcast.
    if (hdr.msgId == UI_MSG_VENDOR_SERVICE) {
        const auto & s = *static_cast<const UiMsgVendorService *>(msg);
        std::vector<uint32_t> r = { s.kind, s.vendorAgent, s.newInteraction, (uint32_t)(s.factor * 100), s.count };
        for (unsigned i = 0; i < s.count; ++i)
            r.push_back(s.itemIds[i]);
        Announced().push_back(r);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Follows services from the server's message to the broadcast the interface hears.
TEST_F(VendorOnline, TheServersServicesReachTheInterface) {
    Announced().clear();
    // The listener has to exist before the first message is sent, or the broadcast would be
    // missed.
    In([] { FrameCreate(UiGetRootFrame(), 0, WINDOW, ListenerProc, nullptr, nullptr); });
    CharMsgVendorService m = {};
    m.code = CHAR_MSG_VENDOR_SERVICE;
    m.kind = CHAR_TRANSACTION_BUY;
    m.vendorAgent = VENDOR;
    m.newInteraction = 1;
    m.factor = 1.5f;
    m.count = 3;
    m.itemIds[0] = 600;
    m.itemIds[1] = 601;
    m.itemIds[2] = 602;
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(m), &m));
    // A kind past the table is dropped; the next service still arrives.
    m.kind = CHAR_TRANSACTION_KINDS;
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(m), &m));
    m.kind = CHAR_TRANSACTION_SELL;
    m.newInteraction = 0;
    m.count = 0;
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(m), &m));
    // Two are awaited though three were sent, as the middle one must not be announced.
    ASSERT_TRUE(Pump([] { return Announced().size() >= 2; }));
    EXPECT_EQ(Announced()[0], (std::vector<uint32_t>{ CHAR_TRANSACTION_BUY, VENDOR, 1, 150, 3, 600, 601, 602 }));
    // The sale comes second, which shows that the unknown kind left no record between them. Its
    // factor is still 150 because the same message was sent again with only the kind, the
    // interaction and the count changed.
    EXPECT_EQ(Announced()[1], (std::vector<uint32_t>{ CHAR_TRANSACTION_SELL, VENDOR, 0, 150, 0 }));
}

// The loopback server's merchant: the player's bag, items and gold, its
// goods and its three services; a purchase puts the goods in the bag, a
// sale takes them out (part of a stack or the whole), each with the gold.
TEST_F(VendorOnline, TheServersMerchantFillsTheBagAndTakesItsGoods) {
    Announced().clear();
    In([] { FrameCreate(UiGetRootFrame(), 0, WINDOW, ListenerProc, nullptr, nullptr); });
    constexpr uint32_t STONES = GC_SRV_MERCHANT_ITEM, STAFF = GC_SRV_MERCHANT_ITEM + 1, BREAD = GC_SRV_MERCHANT_ITEM + 0x10;
    ASSERT_TRUE(GcSrvOpenMerchant(m_srv, VENDOR));
    // The three services are awaited before anything is read from the bag or the gold.
    ASSERT_TRUE(Pump([] { return Announced().size() >= 3; }));
    EXPECT_EQ(Announced()[0], (std::vector<uint32_t>{ CHAR_TRANSACTION_BUY, VENDOR, 1, 100, 3, BREAD, BREAD + 1, BREAD + 2 }));
    EXPECT_EQ(Announced()[1], (std::vector<uint32_t>{ CHAR_TRANSACTION_SELL, VENDOR, 0, 100, 0 }));
    EXPECT_EQ(Announced()[2][0], CHAR_TRANSACTION_CUSTOMIZE);
    In([&] {
        EXPECT_EQ(ItemCliGetGold(), 500u);
        uint32_t items[20];
        // The stones and the staff, so the next thing bought becomes the third entry of the list.
        ASSERT_EQ(ItemCliGetBagInfo(0, items, 20), 2u);
        EXPECT_EQ(ItemCliGetQuantity(STONES), 5u);
        EXPECT_TRUE(ItemCliCanCustomize(STAFF));
        EXPECT_EQ(ItemCliGetValue(BREAD), 5u);
        // The goods are known as items, with a value to make prices from, but the player doesn't
        // carry them yet.
        EXPECT_FALSE(ItemCliIsInInventory(BREAD));
        // Three loaves at 10 each.
        const uint32_t three = 3;
        ASSERT_TRUE(CharCliVendorTransact(CHAR_TRANSACTION_BUY, 30, 0, nullptr, nullptr, 0, 1, &BREAD, &three));
        MsgConnFlush(GcGetGameConn());
    });
    uint32_t bought = 0;
    ASSERT_TRUE(Pump([&] {
        uint32_t items[20] = {};
        // Stays 0 until the bag has three items, which keeps the wait going. The new one is then
        // the last of them.
        In([&] { bought = ItemCliGetBagInfo(0, items, 20) == 3 ? items[2] : 0; });
        return bought != 0;
    }));
    In([&] {
        EXPECT_EQ(ItemCliGetQuantity(bought), 3u);
        EXPECT_EQ(ItemCliGetBagPosition(bought), 2u);
        // 500 less the 30 paid.
        EXPECT_EQ(ItemCliGetGold(), 470u);
        // Two of the five stones, then the staff whole.
        const uint32_t two = 2;
        // Two stones for 6 gold, with the quantity given because the stack isn't sold whole.
        ASSERT_TRUE(CharCliVendorTransact(CHAR_TRANSACTION_SELL, 0, 1, &STONES, &two, 6, 0, nullptr, nullptr));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] {
        uint32_t quantity = 0;
        In([&] { quantity = ItemCliGetQuantity(STONES); });
        return quantity == 3;
    }));
    In([&] {
        // 470 and the 6 for the stones.
        EXPECT_EQ(ItemCliGetGold(), 476u);
        // Without quantities the item goes whole.
        ASSERT_TRUE(CharCliVendorTransact(CHAR_TRANSACTION_SELL, 0, 1, &STAFF, nullptr, 40, 0, nullptr, nullptr));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] {
        bool gone = false;
        // The staff is gone as an item altogether, not just out of the bag.
        In([&] { gone = !ItemCliValidate(STAFF); });
        return gone;
    }));
    // 476 and the 40 for the staff.
    In([] { EXPECT_EQ(ItemCliGetGold(), 516u); });
}

// An item the server gives after the merchant: it takes a free place of
// the bag (a purchase then goes past it) with its type, flags and name,
// and the merchant buys it back whole; ids, types and places the bag
// cannot take are refused.
TEST_F(VendorOnline, TheServersGivenItemTakesAFreePlaceOfTheBag) {
    Announced().clear();
    In([] { FrameCreate(UiGetRootFrame(), 0, WINDOW, ListenerProc, nullptr, nullptr); });
    constexpr uint32_t STAFF = GC_SRV_MERCHANT_ITEM + 1, BREAD = GC_SRV_MERCHANT_ITEM + 0x10, DYE = 0x6f0;
    // The bag comes with the merchant, so before that there is no place to put an item.
    EXPECT_FALSE(GcSrvGiveItem(m_srv, DYE, 10, 0x1000000, 2, L"Dye")) << "before the merchant";
    ASSERT_TRUE(GcSrvOpenMerchant(m_srv, VENDOR));
    ASSERT_TRUE(Pump([] { return Announced().size() >= 3; }));
    struct Case {
        const char * what;
        uint32_t item, type, position;
    };
    // Each case has one thing wrong and the rest acceptable, so each refusal has a single cause.
    // The bag's places run from 0 to 19, which makes 20 the first one past it.
    const Case refused[] = {
        { "a place taken", DYE, 10, 1 },
        { "past the bag", DYE, 10, 20 },
        { "an id it knows", STAFF, 10, 2 },
        { "no id", 0, 10, 2 },
        { "a type past the table", DYE, ITEM_TYPES, 2 },
    };
    for (const Case & c : refused)
        EXPECT_FALSE(GcSrvGiveItem(m_srv, c.item, c.type, 0x1000000, c.position, L"Dye")) << c.what;
    // The same id, type and place as in the refused cases, so none of those may have left anything
    // behind.
    ASSERT_TRUE(GcSrvGiveItem(m_srv, DYE, 10, 0x1000000, 2, L"Vial of Dye"));
    ASSERT_TRUE(Pump([&] {
        bool in = false;
        In([&] { in = ItemCliValidate(DYE) && ItemCliIsInInventory(DYE); });
        return in;
    }));
    In([&] {
        EXPECT_EQ(ItemCliGetBagPosition(DYE), 2u);
        EXPECT_EQ(ItemCliGetData(DYE).type, 10u);
        EXPECT_EQ(ItemCliGetData(DYE).flags, 0x1000000u);
        // No quantity was given, and the item counts as one piece.
        EXPECT_EQ(ItemCliGetQuantity(DYE), 1u);
        const uint32_t one = 1;
        ASSERT_TRUE(CharCliVendorTransact(CHAR_TRANSACTION_BUY, 5, 0, nullptr, nullptr, 0, 1, &BREAD, &one));
        MsgConnFlush(GcGetGameConn());
    });
    uint32_t bought = 0;
    ASSERT_TRUE(Pump([&] {
        uint32_t items[20] = {};
        // The stones, the staff and the dye make three, so the loaf is the fourth.
        In([&] { bought = ItemCliGetBagInfo(0, items, 20) == 4 ? items[3] : 0; });
        return bought != 0;
    }));
    In([&] {
        // The dye holds place 2, so the purchase has to take the next free one.
        EXPECT_EQ(ItemCliGetBagPosition(bought), 3u);
        // No quantities again, so the dye is sold whole and its id stops being valid.
        ASSERT_TRUE(CharCliVendorTransact(CHAR_TRANSACTION_SELL, 0, 1, &DYE, nullptr, 1, 0, nullptr, nullptr));
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] {
        bool gone = false;
        In([&] { gone = !ItemCliValidate(DYE); });
        return gone;
    }));
}

} // namespace
