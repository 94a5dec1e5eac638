// The crafter's page: how many crafts the purse and the bags pay for, the
// material stacks a craft takes, the refusal of a craft of too many
// stacks, and the craft button following the gold.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"

#include <vector>

namespace {

using namespace vendortest;

// The formulas of the client's table the tests use: 1 costs 300 gold and
// 10 of element 5, 2 costs skill points and elements 38 and 40, 4 costs
// 20 of element 5.
constexpr uint32_t GOLD_AND_FIVE = 1, SKILLED = 2, TWENTY = 4;
// The element that formulas 1 and 4 consume, so stacks made with it count toward their cost and
// stacks of another element don't.
constexpr uint32_t ELEMENT = 5;

TEST(VendorCraft, ElementIcons) {
    // An element's image index equals its number, except that 38 and 40 trade places while 39
    // between them stays put. From 41 on there is no image, and the answer is -1.
    const std::pair<uint32_t, int32_t> cases[] = { { 0, 0 }, { 5, 5 }, { 37, 37 }, { 38, 40 }, { 39, 39 }, { 40, 38 }, { 41, -1 }, { 1000, -1 } };
    for (const auto & c : cases)
        EXPECT_EQ(VnCraftElementImage(c.first), c.second) << c.first;
}

// Offline, or against the loopback game server.
template <class TBase>
class CrafterOf : public TBase {
protected:
    static constexpr uint32_t CRAFTED = 650;
    FrameId m_window = 0;

    // Members of the base are called through this-> or TBase:: because the base depends on the
    // template parameter, and unqualified names are not looked up there.
    void SetUp () override {
        TBase::SetUp();
        this->In([] { Bag(0, 900, 40); });
    }
    // The elements given by Material are dropped before the base tears down, so that no later test
    // finds them.
    void TearDown () override {
        this->In([] { ItemCliRemoveAllElements(); });
        TBase::TearDown();
    }
    // Registers a material, gives it its element and only then puts it in bag 0. The order matters
    // while a page is open: the element cache does not count a material that has no element when
    // it is added. A failed ASSERT leaves this helper only, and the calling test runs on.
    static void Material (uint32_t id, uint32_t element, unsigned quantity, unsigned position) {
        Item(id, 1, ITEM_FLAG_STACKABLE, ITEM_TYPE_ELEMENT_MATERIAL);
        ASSERT_TRUE(ItemCliSetElement(id, element));
        InBag(id, 0, position, quantity);
    }
    // Gives the crafted item its formula before the page opens, then selects it in the list. The
    // list's selection code is the item id itself. Materials, gold and stats that a test wants
    // from the start must be set before this call.
    void OpenWith (uint32_t formula, uint32_t flags = 0, uint32_t yield = 1) {
        Item(CRAFTED, 5, flags);
        ASSERT_TRUE(ItemCliSetFormula(CRAFTED, formula, yield));
        m_window = TBase::Open({ Service(CHAR_TRANSACTION_CRAFT, true, { CRAFTED }) });
        CtlFrameListSetSelection(CtlViewGetPage(Child(VN_CRAFT_CHILD_LIST)), (int32_t)CRAFTED);
    }
    FrameId Page0 () const { return TBase::Page(m_window, 0); }
    FrameId Child (int32_t id) const { return FrameGetChild(Page0(), id); }
    // Reads the limit by asking for far more than can be paid: 0xffff is sent to the quantity
    // edit, which holds the value down to its maximum, and the result is read back. With 1000 gold
    // at 300 a craft the edit answers 3. The edit keeps that quantity afterwards.
    uint32_t Maximum () const {
        const FrameId edit = FrameGetChild(Child(VN_CRAFT_CHILD_DETAIL), VN_CRAFT_CELL_CHILD_QUANTITY);
        FrameSendMessage(edit, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void *>(0xffffu), nullptr);
        return VnQuantityGetValue(edit);
    }
    // The request comes back as a copy, so one taken before a click can be compared with one taken
    // after it.
    static CharVendorRequest Last () {
        CharVendorRequest r;
        CharCliGetLastVendorRequest(&r);
        return r;
    }
};
using Crafter = CrafterOf<Vendor>;
using CrafterOnline = CrafterOf<VendorOnline>;

TEST_F(Crafter, TheMaximumThePurseAndBagsPayFor) {
    struct Case {
        const char * what;
        uint32_t formula, flags, yield, gold, held;
        uint32_t maximum;
        bool craftable;
    };
    // The limit is the scarcest resource divided by the cost: 1000 / 300 gives 3 by gold, 25 / 10
    // gives 2 by material, and yield 2 needs 20 units a craft, so 50 pay for 2. An unpaid craft
    // still reads 1, because the quantity does not go below one; only the button tells it from a
    // craft that can be paid once. That is why each case checks both.
    const Case cases[] = {
        { "1000 gold at 300: 3", GOLD_AND_FIVE, 0, 1, 1000, 50, 3, true },
        { "the materials for 2", GOLD_AND_FIVE, 0, 1, 100000, 25, 2, true },
        { "yield 2 doubles the need", GOLD_AND_FIVE, 0, 2, 100000, 50, 2, true },
        { "an item of its own: 10 at most", 0, 0, 1, 0, 0, 10, true },
        { "a stackable item: 250 at most", 0, ITEM_FLAG_STACKABLE, 1, 0, 0, 250, true },
        { "make once: 1 though unpaid", GOLD_AND_FIVE, 2, 1, 0, 0, 1, true },
        { "unpaid", GOLD_AND_FIVE, 0, 1, 299, 50, 1, false },
        { "yield 0: a cost of nothing, refused", GOLD_AND_FIVE, 0, 0, 100000, 50, 1, false },
        { "no formula", ITEM_FORMULAS, 0, 1, 100000, 50, 1, false },
    };
    In([&] {
        for (const Case & c : cases) {
            // With nothing held no stack is made at all, rather than an empty one.
            if (c.held)
                Material(700, ELEMENT, c.held, 0);
            ItemCliSetGold(c.gold);
            OpenWith(c.formula, c.flags, c.yield);
            EXPECT_EQ(Maximum(), c.maximum) << c.what;
            EXPECT_EQ(FrameIsEnabled(Child(VN_CRAFT_CHILD_CRAFT)) != 0, c.craftable) << c.what;
            // The page must go before the next round opens another: the cache belongs to the open
            // page, and creating a second one while the first exists asserts.
            FrameDestroy(m_window);
            EXPECT_FALSE(VnElementCacheExists()) << c.what;
            // Both ids are used again in the next round with other quantities, flags and formulas.
            ItemCliRemoveItem(700);
            ItemCliRemoveItem(CRAFTED);
        }
    });
}

TEST_F(Crafter, ACraftTakesTheSmallestStacksWhole) {
    In([&] {
        // The craft needs 10. Taken smallest first, 3 + 3 = 6 falls short and the 6 brings it to
        // 12, so three stacks go whole though 2 units are over. The equal stacks 702 and 703 keep
        // the order in which they were added, because the cache inserts behind stacks of the same
        // quantity.
        Material(701, ELEMENT, 6, 0);
        Material(702, ELEMENT, 3, 1);
        Material(703, ELEMENT, 3, 2);
        // Another element's stack is not taken.
        Material(704, 6, 1, 3);
        ItemCliSetGold(1000);
        OpenWith(GOLD_AND_FIVE);
        // The counter is read before the click, since only its growth shows that a new request was
        // made.
        const unsigned count = Last().count;
        Click(Page0(), VN_CRAFT_CHILD_CRAFT);
        const CharVendorRequest r = Last();
        ASSERT_EQ(r.count, count + 1);
        EXPECT_EQ(r.kind, CHAR_TRANSACTION_CRAFT);
        EXPECT_EQ(r.goldGiven, 300u);
        // This must stop the test on a mismatch, because the next line reads three entries.
        ASSERT_EQ(r.countGiven, 3u);
        EXPECT_EQ(std::vector<uint32_t>(r.itemsGiven, r.itemsGiven + 3), (std::vector<uint32_t>{ 702, 703, 701 }));
        EXPECT_EQ(r.countReceived, 1u);
        EXPECT_EQ(r.itemsReceived[0], CRAFTED);
        EXPECT_EQ(r.quantitiesReceived[0], 1u);
    });
}

TEST_F(Crafter, TwentySinglesAreTooManyStacks) {
    In([&] {
        // Twenty stacks of one unit hold just the 20 that the formula costs, so the craft is paid
        // for and the button is enabled. The refusal comes only at the click: the request counter
        // stands still and a message frame appears.
        for (uint32_t i = 0; i < 20; ++i)
            Material(710 + i, ELEMENT, 1, i);
        OpenWith(TWENTY);
        EXPECT_TRUE(FrameIsEnabled(Child(VN_CRAFT_CHILD_CRAFT)));
        const unsigned count = Last().count;
        Click(Page0(), VN_CRAFT_CHILD_CRAFT);
        EXPECT_EQ(Last().count, count);
        EXPECT_NE(Child(VN_CRAFT_CHILD_MESSAGE), 0u);
    });
}

TEST_F(Crafter, TheButtonFollowsTheGoldAndTheBags) {
    In([&] {
        // Exactly one craft's worth of material, so at first only the gold is short: 100 of 300.
        Material(720, ELEMENT, 10, 0);
        ItemCliSetGold(100);
        OpenWith(GOLD_AND_FIVE);
        EXPECT_FALSE(FrameIsEnabled(Child(VN_CRAFT_CHILD_CRAFT)));
        ItemCliSetGold(300);
        EXPECT_TRUE(FrameIsEnabled(Child(VN_CRAFT_CHILD_CRAFT)));
        // The stack shrinks below one craft's need.
        ASSERT_TRUE(ItemCliSetPlace(720, { INVENTORY, 0, 0, ITEM_EQUIP_SLOTS, 9 }));
        EXPECT_FALSE(FrameIsEnabled(Child(VN_CRAFT_CHILD_CRAFT)));
        // Another stack arrives.
        Material(721, ELEMENT, 1, 1);
        EXPECT_TRUE(FrameIsEnabled(Child(VN_CRAFT_CHILD_CRAFT)));
        // The skill points a formula costs.
        FrameDestroy(m_window);
        Material(722, 38, 1, 2);
        Material(723, 40, 1, 3);
        ItemCliSetGold(1000);
        // Gold and both materials suffice here, which leaves the skill points to decide: 1 is too
        // few, 2 are enough.
        CharCliSetStat(CHAR_STAT_SKILL_POINTS, 1);
        OpenWith(SKILLED);
        EXPECT_FALSE(FrameIsEnabled(Child(VN_CRAFT_CHILD_CRAFT)));
        CharCliSetStat(CHAR_STAT_SKILL_POINTS, 2);
        EXPECT_TRUE(FrameIsEnabled(Child(VN_CRAFT_CHILD_CRAFT)));
        // The cost's icon: the skill point's art.
        const FrameId icon = FrameGetChild(FrameGetChild(Child(VN_CRAFT_CHILD_DETAIL), VN_CRAFT_CELL_CHILD_SKILL_POINT), 1);
        HFrameImageList list = nullptr;
        // Starts at -1 so that the expected 0 can only come from the call.
        int32_t index = -1;
        CtlImageListGetImage(icon, &list, &index);
        EXPECT_NE(list, nullptr);
        EXPECT_EQ(index, 0);
        HandleCloseSafe(list);
        // The points are put back to 0 so that they don't carry over into another test.
        CharCliSetStat(CHAR_STAT_SKILL_POINTS, 0);
    });
}

// A craft against the loopback server: the transaction goes out, and once
// the server's done ends it the page crafts again (here refused: the
// failure shows).
TEST_F(CrafterOnline, ACraftDoneAndOneRefused) {
    // Messages are counted from here, so whatever was sent while connecting is left out.
    const unsigned before = GcSrvMessages(m_srv);
    In([&] {
        Material(720, ELEMENT, 10, 0);
        ItemCliSetGold(1000);
        OpenWith(GOLD_AND_FIVE);
        ASSERT_TRUE(FrameIsEnabled(Child(VN_CRAFT_CHILD_CRAFT)));
        Click(Page0(), VN_CRAFT_CHILD_CRAFT);
    });
    const std::vector<std::vector<uint32_t>> sent = Received(before, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][1], CHAR_TRANSACTION_CRAFT);
    EXPECT_EQ(sent[0][2], 300u);
    // Set only after the first craft has reached the server, so that the refusal meets the second
    // one.
    GcSrvSetVendorAnswer(m_srv, 3);
    // Clicks while the first craft is outstanding send nothing; once the
    // refusal of the second shows, no click follows (it would craft again).
    ASSERT_TRUE(Pump([&] {
        bool refused = false;
        In([&] {
            refused = Child(VN_CRAFT_CHILD_MESSAGE) != 0;
            if (refused)
                return;
            Click(Page0(), VN_CRAFT_CHILD_CRAFT);
            // The click only queues its message; the flush sends it out so that the server can
            // answer during the pump.
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        return refused;
    }));
    // One message for the craft that was done and one for the refused craft, however many clicks
    // the pump made in between.
    EXPECT_EQ(Received(before, 2).size(), 2u);
}

} // namespace
