// The collector's page: the trophies it counts, the smallest stacks given
// first, the collector that asks for nothing, and trophies it cannot tell.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"

#include <vector>

namespace {

using namespace vendortest;

constexpr uint32_t TROPHY = 800, REWARD = 810, DEFINITION = 77;

// Offline, or against the loopback game server.
template <class TBase>
class CollectorOf : public TBase {
protected:
    FrameId m_window = 0;

    void SetUp () override {
        TBase::SetUp();
        this->In([] {
            Bag(0, 900, 20);
            Item(REWARD, 1);
        });
    }
    void TearDown () override {
        this->In([] { ItemCliRemoveAllElements(); });
        TBase::TearDown();
    }
    // The sample the collector shows: not in the player's bags.
    static void Sample (unsigned needed, bool defined = true) {
        Item(TROPHY, 1, ITEM_FLAG_STACKABLE);
        ASSERT_TRUE(ItemCliSetPlace(TROPHY, { 0, ITEM_BAG_SLOTS, 0, ITEM_EQUIP_SLOTS, needed }));
        if (defined) {
            ASSERT_TRUE(ItemCliSetDefinition(TROPHY, DEFINITION));
        }
    }
    static void Stack (uint32_t id, unsigned quantity, unsigned position, uint32_t definition = DEFINITION) {
        Item(id, 1, ITEM_FLAG_STACKABLE);
        ASSERT_TRUE(ItemCliSetDefinition(id, definition));
        InBag(id, 0, position, quantity);
    }
    void OpenWith (uint32_t trophy) {
        UiMsgVendorService s = Service(CHAR_TRANSACTION_COLLECT, true, { REWARD });
        s.word8 = trophy;
        // The service's list lives only while it is delivered.
        const std::vector<uint32_t> rewards = { REWARD };
        s.itemIds = rewards.data();
        m_window = TBase::Open({ s });
    }
    FrameId Child (int32_t id) const { return FrameGetChild(TBase::Page(m_window, 0), id); }
    void Choose () const { CtlFrameListSetSelection(CtlViewGetPage(Child(VN_COLLECT_CHILD_LIST)), (int32_t)REWARD); }
    static CharVendorRequest Last () {
        CharVendorRequest r;
        CharCliGetLastVendorRequest(&r);
        return r;
    }
};
using Collector = CollectorOf<Vendor>;
using CollectorOnline = CollectorOf<VendorOnline>;

TEST_F(Collector, SmallestStacksGoFirst) {
    In([&] {
        Sample(10);
        Stack(801, 4, 0);
        Stack(802, 8, 1);
        Stack(803, 3, 2);
        // Not a trophy: another definition.
        Stack(804, 50, 3, 5);
        OpenWith(TROPHY);
        EXPECT_FALSE(FrameIsShown(Child(VN_COLLECT_CHILD_MISSING)));
        EXPECT_FALSE(FrameIsEnabled(Child(VN_COLLECT_CHILD_ACCEPT)));
        Choose();
        ASSERT_TRUE(FrameIsEnabled(Child(VN_COLLECT_CHILD_ACCEPT)));
        const unsigned count = Last().count;
        Click(Page(m_window, 0), VN_COLLECT_CHILD_ACCEPT);
        const CharVendorRequest r = Last();
        ASSERT_EQ(r.count, count + 1);
        EXPECT_EQ(r.kind, CHAR_TRANSACTION_COLLECT);
        EXPECT_EQ(r.code, CHAR_MSG_VENDOR_TRANSACT_QUANTITIES);
        ASSERT_EQ(r.countGiven, 3u);
        EXPECT_EQ(std::vector<uint32_t>(r.itemsGiven, r.itemsGiven + 3), (std::vector<uint32_t>{ 803, 801, 802 }));
        EXPECT_EQ(std::vector<uint32_t>(r.quantitiesGiven, r.quantitiesGiven + 3), (std::vector<uint32_t>{ 3, 4, 3 }));
        EXPECT_EQ(r.itemsReceived[0], REWARD);
        // Taking a stack away leaves some missing.
        ItemCliRemoveItem(802);
        EXPECT_TRUE(FrameIsShown(Child(VN_COLLECT_CHILD_MISSING)));
        EXPECT_FALSE(FrameIsEnabled(Child(VN_COLLECT_CHILD_ACCEPT)));
        // A stack arriving (twice over) makes it up.
        Stack(805, 3, 4);
        UiMsgItemBagChange again = { INVENTORY, 805, 0, 4 };
        FrameBroadcast(UI_MSG_ITEM_ADDED_TO_BAG, &again, nullptr);
        EXPECT_FALSE(FrameIsShown(Child(VN_COLLECT_CHILD_MISSING)));
        EXPECT_TRUE(FrameIsEnabled(Child(VN_COLLECT_CHILD_ACCEPT)));
    });
}

TEST_F(Collector, ExactlyEnoughGoesWhole) {
    In([&] {
        Sample(5);
        Stack(801, 5, 0);
        OpenWith(TROPHY);
        Choose();
        Click(Page(m_window, 0), VN_COLLECT_CHILD_ACCEPT);
        const CharVendorRequest r = Last();
        EXPECT_EQ(r.code, CHAR_MSG_VENDOR_TRANSACT);
        ASSERT_EQ(r.countGiven, 1u);
        EXPECT_EQ(r.itemsGiven[0], 801u);
    });
}

TEST_F(Collector, NoTrophyAskedForOrNoneToTell) {
    In([&] {
        OpenWith(0);
        EXPECT_EQ(Child(VN_COLLECT_CHILD_MISSING), 0u);
        EXPECT_EQ(Child(VN_COLLECT_CHILD_NEEDED), 0u);
        EXPECT_FALSE(FrameIsEnabled(Child(VN_COLLECT_CHILD_ACCEPT)));
        Choose();
        EXPECT_TRUE(FrameIsEnabled(Child(VN_COLLECT_CHILD_ACCEPT)));
        const unsigned count = Last().count;
        Click(Page(m_window, 0), VN_COLLECT_CHILD_ACCEPT);
        const CharVendorRequest r = Last();
        ASSERT_EQ(r.count, count + 1);
        EXPECT_EQ(r.countGiven, 0u);
        EXPECT_EQ(r.itemsReceived[0], REWARD);
        FrameDestroy(m_window);
        // A trophy the client cannot tell: no exchange, however many held.
        Sample(1, false);
        Stack(801, 5, 0);
        OpenWith(TROPHY);
        Choose();
        EXPECT_FALSE(FrameIsEnabled(Child(VN_COLLECT_CHILD_ACCEPT)));
    });
}

TEST_F(Collector, MoreThanSixteenStacksAreRefused) {
    In([&] {
        Sample(17);
        for (uint32_t i = 0; i < 17; ++i)
            Stack(820 + i, 1, i);
        OpenWith(TROPHY);
        Choose();
        ASSERT_TRUE(FrameIsEnabled(Child(VN_COLLECT_CHILD_ACCEPT)));
        const unsigned count = Last().count;
        Click(Page(m_window, 0), VN_COLLECT_CHILD_ACCEPT);
        EXPECT_EQ(Last().count, count);
        EXPECT_NE(Child(VN_COLLECT_CHILD_MESSAGE), 0u);
    });
}

} // namespace

namespace {

// The reward detail takes the room below the other children, and hides
// with less than 90 units of it.
TEST_F(Collector, TheDetailTakesTheRoomBelowOrHides) {
    In([&] {
        Sample(5);
        OpenWith(TROPHY);
        FrameSetPos(m_window, { 0, 0 });
        FrameSetSize(m_window, { 500, 400 });
        const FrameId page = Page(m_window, 0);
        struct Case {
            float listBottom;
            bool shown;
        };
        for (const Case & c : { Case{ 120, true }, Case{ 90, true }, Case{ 89, false }, Case{ 200, true } }) {
            FrameSetRect(Child(VN_COLLECT_CHILD_LIST), { 10, c.listBottom }, { 200, 100 });
            FrameSetRect(Child(VN_COLLECT_CHILD_ACCEPT), { 300, c.listBottom + 20 }, { 80, 20 });
            FrameSetRect(Child(VN_COLLECT_CHILD_TROPHY), { 300, c.listBottom + 60 }, { 32, 32 });
            // A child's new rectangle reaches the page's layout on the
            // pass after the one that applies it.
            for (int pass = 0; pass < 2; ++pass) {
                FrameInvalidateLayout(page);
                IFrameLayoutPass();
            }
            const FrameId detail = Child(VN_COLLECT_CHILD_DETAIL);
            EXPECT_EQ(FrameIsShown(detail), c.shown) << c.listBottom;
            if (c.shown) {
                MathVec2 pos = {}, size = {};
                FrameGetRects(detail, &pos, &size, nullptr, nullptr);
                EXPECT_FLOAT_EQ(pos.y, 0) << c.listBottom;
                EXPECT_FLOAT_EQ(size.y, c.listBottom) << c.listBottom;
            }
        }
    });
}

// The missing text coming or going lays the page out again: the detail
// takes the room it leaves.
TEST_F(Collector, TheDetailFollowsTheMissingText) {
    In([&] {
        Sample(5);
        OpenWith(TROPHY);
        FrameSetPos(m_window, { 0, 0 });
        FrameSetSize(m_window, { 500, 400 });
        const FrameId page = Page(m_window, 0);
        FrameSetRect(Child(VN_COLLECT_CHILD_LIST), { 10, 200 }, { 200, 100 });
        FrameSetRect(Child(VN_COLLECT_CHILD_ACCEPT), { 300, 220 }, { 80, 20 });
        FrameSetRect(Child(VN_COLLECT_CHILD_TROPHY), { 300, 260 }, { 32, 32 });
        FrameSetRect(Child(VN_COLLECT_CHILD_MISSING), { 300, 150 }, { 100, 20 });
        // The rectangles set reach the page's layout on the pass after the
        // one that applies them.
        IFrameLayoutPass();
        FrameInvalidateLayout(page);
        const auto detailHeight = [&] {
            for (int pass = 0; pass < 3; ++pass)
                IFrameLayoutPass();
            MathVec2 pos = {}, size = {};
            FrameGetRects(Child(VN_COLLECT_CHILD_DETAIL), &pos, &size, nullptr, nullptr);
            return size.y;
        };
        ASSERT_TRUE(FrameIsShown(Child(VN_COLLECT_CHILD_MISSING)));
        EXPECT_FLOAT_EQ(detailHeight(), 150);
        Stack(801, 5, 0);
        ASSERT_FALSE(FrameIsShown(Child(VN_COLLECT_CHILD_MISSING)));
        EXPECT_FLOAT_EQ(detailHeight(), 200);
        ItemCliRemoveItem(801);
        ASSERT_TRUE(FrameIsShown(Child(VN_COLLECT_CHILD_MISSING)));
        EXPECT_FLOAT_EQ(detailHeight(), 150);
    });
}

// An exchange against the loopback server: the stacks go out, the server's
// done plays the exchange out.
TEST_F(CollectorOnline, AnExchangeGoesToTheServer) {
    const unsigned before = GcSrvMessages(m_srv);
    In([&] {
        Sample(5);
        Stack(801, 2, 0);
        Stack(802, 4, 1);
        OpenWith(TROPHY);
        Choose();
        ASSERT_TRUE(FrameIsEnabled(Child(VN_COLLECT_CHILD_ACCEPT)));
        Click(Page(m_window, 0), VN_COLLECT_CHILD_ACCEPT);
    });
    const std::vector<std::vector<uint32_t>> sent = Received(before, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], CHAR_MSG_VENDOR_TRANSACT_QUANTITIES);
    EXPECT_EQ(sent[0][1], CHAR_TRANSACTION_COLLECT);
    // A refused exchange shows its failure. A press while the first
    // exchange waits for its answer sends nothing.
    GcSrvSetVendorAnswer(m_srv, 3);
    ASSERT_TRUE(Pump([&] {
        In([&] {
            Click(Page(m_window, 0), VN_COLLECT_CHILD_ACCEPT);
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        return Child(VN_COLLECT_CHILD_MESSAGE) != 0;
    }));
    EXPECT_GE(Received(before, 2).size(), 2u);
}

} // namespace
