// The customizer's page: the items it offers, the price against the gold,
// and a refused customization that can be tried again.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/controls/ctl.h"
#include "zq/pref/pref.h"

namespace {

using namespace vendortest;

// One item for each outcome: customizable, customizable but stackable, already customized, and not
// customizable.
constexpr uint32_t SINGLE = 850, STACK = 851, CUSTOMIZED = 852, PLAIN = 853;

class Customizer : public VendorOnline {
protected:
    FrameId m_window = 0;

    void SetUp () override {
        VendorOnline::SetUp();
        In([] {
            // The flag of bag slot 0 is set outright, so that the tests don't depend on a stored
            // preference.
            PrefSetFlag(VnBagSlotGetPref(0), 1);
            Bag(0, 900, 20);
            Item(SINGLE, 1, ITEM_FLAG_CUSTOMIZABLE);
            Item(STACK, 1, ITEM_FLAG_CUSTOMIZABLE | ITEM_FLAG_STACKABLE);
            Item(CUSTOMIZED, 1, ITEM_FLAG_CUSTOMIZABLE, 0, true);
            Item(PLAIN, 1);
            InBag(SINGLE, 0, 0);
            InBag(STACK, 0, 1, 5);
            InBag(CUSTOMIZED, 0, 2);
            InBag(PLAIN, 0, 3);
        });
    }
    // The service's value is the price the page charges.
    void OpenAt (uint32_t price) {
        UiMsgVendorService s = Service(CHAR_TRANSACTION_CUSTOMIZE, true);
        s.value = price;
        m_window = Open({ s });
    }
    FrameId Child (int32_t id) const { return FrameGetChild(Page(m_window, 0), id); }
    // Stays 0 when the inventory gives no cell for the item.
    FrameId Cell (uint32_t itemId) const {
        FrameId cell = 0;
        FrameSendMessage(Child(VN_CUSTOMIZE_CHILD_INVENTORY), VN_INVENTORY_MSG_GET_CELL, reinterpret_cast<void *>((uintptr_t)itemId), &cell);
        return cell;
    }
    bool Shown (uint32_t itemId) const {
        uint32_t shown = 0;
        FrameSendMessage(Child(VN_CUSTOMIZE_CHILD_INVENTORY), VN_INVENTORY_MSG_IS_SHOWN, reinterpret_cast<void *>((uintptr_t)itemId), &shown);
        return shown != 0;
    }
};

TEST_F(Customizer, WhatItOffers) {
    In([&] {
        // The filter answers 0 for shown. The stack is refused despite its customizable flag, and
        // the customized item is kept. The opened page must then show the same choice.
        EXPECT_EQ(VnCustomizeFilter(SINGLE, 0), 0u);
        EXPECT_EQ(VnCustomizeFilter(STACK, 0), 1u);
        EXPECT_EQ(VnCustomizeFilter(CUSTOMIZED, 0), 0u);
        EXPECT_EQ(VnCustomizeFilter(PLAIN, 0), 1u);
        OpenAt(100);
        EXPECT_TRUE(Shown(SINGLE));
        EXPECT_FALSE(Shown(STACK));
        EXPECT_TRUE(Shown(CUSTOMIZED));
        EXPECT_FALSE(Shown(PLAIN));
        EXPECT_TRUE(FrameIsShown(FrameGetChild(Cell(CUSTOMIZED), VN_CUSTOMIZE_CELL_CHILD_CUSTOMIZED)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(Cell(SINGLE), VN_CUSTOMIZE_CELL_CHILD_CUSTOMIZED)));
        // A customized item cannot be customized again, whatever the gold.
        ItemCliSetGold(1000);
        Press(Cell(CUSTOMIZED));
        EXPECT_FALSE(FrameIsEnabled(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE)));
    });
}

TEST_F(Customizer, ThePriceAgainstTheGoldAndARefusal) {
    In([&] {
        // Exactly the price is enough. One gold less disables the button and giving it back
        // enables it, without a new selection.
        ItemCliSetGold(100);
        OpenAt(100);
        Press(Cell(SINGLE));
        EXPECT_TRUE(FrameIsEnabled(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE)));
        ItemCliSetGold(99);
        EXPECT_FALSE(FrameIsEnabled(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE)));
        ItemCliSetGold(100);
        ASSERT_TRUE(FrameIsEnabled(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE)));
    });
    // The loopback server refuses.
    GcSrvSetVendorAnswer(m_srv, 3);
    In([&] {
        Click(Page(m_window, 0), VN_CUSTOMIZE_CHILD_CUSTOMIZE);
        // The button goes off as soon as the request is made, before any answer.
        EXPECT_FALSE(FrameIsEnabled(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE)));
        CharVendorRequest r;
        CharCliGetLastVendorRequest(&r);
        EXPECT_EQ(r.kind, CHAR_TRANSACTION_CUSTOMIZE);
        EXPECT_EQ(r.goldGiven, 100u);
        EXPECT_EQ(r.itemsGiven[0], SINGLE);
        // Sends the queued request now, so that the server can answer it during the pump.
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    // The page makes this frame only for a refusal, so its presence shows that the answer has
    // arrived and been handled.
    ASSERT_TRUE(Pump([&] { return Child(VN_CUSTOMIZE_CHILD_MESSAGE) != 0; }));
    // Refused: the item can be tried again at once.
    In([&] { EXPECT_TRUE(FrameIsEnabled(Child(VN_CUSTOMIZE_CHILD_CUSTOMIZE))); });
}

} // namespace
