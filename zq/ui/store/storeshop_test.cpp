// The shop state and the purchase rules, for an account without access
// masks or features (no login).
#include "zq/ui/store/store.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Sent {
    uint32_t msg;
    uint32_t a;
    uint32_t b;
    bool operator== (const Sent &) const = default;
};

void Record (void * param, uint32_t msg, uintptr_t value) {
    auto * sent = static_cast<std::vector<Sent> *>(param);
    if (msg == STORE_MSG_COUNT_CHANGED) {
        auto * c = reinterpret_cast<const StoreCountChange *>(value);
        sent->push_back({ msg, c->product, c->count });
    } else if (msg == STORE_MSG_ITEM_REPLACED) {
        auto * r = reinterpret_cast<const StoreReplacement *>(value);
        sent->push_back({ msg, r->oldProduct, r->newProduct });
    } else
        sent->push_back({ msg, (uint32_t)value, 0 });
}

class StoreShopTest : public testing::Test {
protected:
    StoreShop m_shop;
    std::vector<Sent> m_sent;
    void SetUp () override {
        StoreShopInit(&m_shop, Record, &m_sent);
    }
    std::vector<uint32_t> Cart () const {
        std::vector<uint32_t> ids;
        for (unsigned i = 0; i < m_shop.cartCount; ++i)
            ids.push_back(m_shop.cart[i].row->id);
        return ids;
    }
};

TEST(StoreProducts, ServerIds) {
    const struct {
        unsigned product, server;
    } cases[] = { { 0, 1 }, { 5, 1 }, { 6, 15 }, { 12, 2 }, { 20, 4 }, { 28, 12 }, { 36, 18 }, { 49, 24 }, { 55, 30 }, { 62, 41 }, { 63, 40 }, { 70, 48 }, { 71, 50 }, { 72, 49 }, { 79, 57 }, { 83, 64 }, { 86, 63 }, { 95, 73 }, { 96, 75 }, { 99, 77 }, { 100, 31 }, { 0xffffffff, 31 } };
    for (const auto & c : cases)
        EXPECT_EQ(StoreGetServerProductId(c.product), c.server) << c.product;
}

TEST_F(StoreShopTest, AddRemoveAndEditions) {
    StoreShopAddItem(&m_shop, 1);
    StoreShopAddItem(&m_shop, 1);
    EXPECT_EQ(m_sent, (std::vector<Sent>{ { STORE_MSG_ITEM_ADDED, 1, 0 }, { STORE_MSG_COUNT_CHANGED, 1, 2 } }));
    // Editions: 31 first, then 7 of higher priority; removing leaves the next.
    StoreShopAddItem(&m_shop, 31);
    EXPECT_EQ(m_shop.edition, 31u);
    StoreShopAddItem(&m_shop, 7);
    EXPECT_EQ(m_shop.edition, 7u);
    EXPECT_EQ(Cart(), (std::vector<uint32_t>{ 1, 31, 7 }));
    // Removing the first of three leaves the third first.
    StoreShopRemoveItem(&m_shop, 1);
    EXPECT_EQ(Cart(), (std::vector<uint32_t>{ 7, 31 }));
    StoreShopRemoveItem(&m_shop, 7);
    EXPECT_EQ(m_shop.edition, 31u);
    StoreShopRemoveItem(&m_shop, 31);
    EXPECT_EQ(m_shop.edition, CONST_STORE_NO_ITEM);
    EXPECT_EQ(AssertionOf([&] { StoreShopRemoveItem(&m_shop, 31); }), "index != -1");
    // A product past the table is refused.
    StoreShopAddItem(&m_shop, CONST_STORE_NO_ITEM);
    EXPECT_EQ(m_shop.cartCount, 0u);
}

TEST_F(StoreShopTest, ClearAndSetCount) {
    StoreShopClear(&m_shop);
    EXPECT_EQ(m_sent, (std::vector<Sent>{ { STORE_MSG_ITEM_REMOVED, 0xffffffff, 0 } }));
    EXPECT_EQ(m_shop.discount, 0u);
    StoreShopAddItem(&m_shop, 8);
    StoreShopAddItem(&m_shop, 0);
    m_sent.clear();
    // Above what may be bought: the allowed number (max count 1).
    StoreShopSetCount(&m_shop, 0, 5);
    EXPECT_EQ(StoreShopGetCount(m_shop, 0), 1u);
    // 8 (group 4) in the cart: the campaign-1 product 0 is still allowed,
    // product 13 (campaign 2) is not, so its count becomes 0.
    StoreShopAddItem(&m_shop, 13);
    StoreShopSetCount(&m_shop, 13, 1);
    EXPECT_EQ(StoreShopGetCount(m_shop, 13), 0u);
    m_sent.clear();
    StoreShopClear(&m_shop);
    EXPECT_EQ(m_sent, (std::vector<Sent>{ { STORE_MSG_ITEM_REMOVED, 8, 0 }, { STORE_MSG_ITEM_REMOVED, 0, 0 }, { STORE_MSG_ITEM_REMOVED, 13, 0 }, { STORE_MSG_ITEM_REMOVED, 0xffffffff, 0 } }));
    EXPECT_EQ(m_shop.edition, CONST_STORE_NO_ITEM);
    EXPECT_EQ(m_shop.discount, 2u); // an edition was chosen, nothing paid
}

TEST_F(StoreShopTest, RegionReselectionMergesVariants) {
    StoreShopSelectRegion(&m_shop, 3);
    EXPECT_EQ(m_sent, (std::vector<Sent>{ { STORE_MSG_REGION_CHECKED, 0, 0 } }));
    m_sent.clear();
    // 0 (region 1) and 3 (region 4) share server id 1; 6 is for every region.
    StoreShopAddItem(&m_shop, 0);
    StoreShopAddItem(&m_shop, 3);
    StoreShopAddItem(&m_shop, 6);
    StoreShopAddItem(&m_shop, 7); // edition, region 1
    m_sent.clear();
    StoreShopSelectRegion(&m_shop, 3);
    EXPECT_EQ(Cart(), (std::vector<uint32_t>{ 2, 9, 6 }));
    EXPECT_EQ(StoreShopGetCount(m_shop, 2), 2u); // merged, never two entries for 2
    EXPECT_EQ(m_shop.edition, 9u);
    EXPECT_EQ(m_sent, (std::vector<Sent>{ { STORE_MSG_ITEM_REPLACED, 0, 2 }, { STORE_MSG_ITEM_REPLACED, 3, 2 }, { STORE_MSG_ITEM_REPLACED, 7, 9 }, { STORE_MSG_ITEM_REPLACED, 6, 6 }, { STORE_MSG_REGION_CHECKED, 0, 0 } }));
    // Already in the region: nothing at all.
    m_sent.clear();
    StoreShopSelectRegion(&m_shop, 3);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(StoreShopTest, OnSale) {
    const struct {
        uint32_t flags;
        unsigned product;
        bool forCart;
        bool sale;
    } cases[] = {
        { 0x10, 7, true, true },
        { 0, 7, false, false },
        { 4, 7, false, true },
        { 4, 7, true, true }, // the last: the cart cases below
        { 0x10, 17, false, true },
        { 0, 17, false, false },
        { 0x2000, 19, false, true },
        { 0x800, 87, false, true },
        { 8, 61, false, true },
        { 0x2000, 61, false, true },
        { 0x1000, 98, false, true },
        { 0xffffffff, 20, false, false },
    };
    for (const auto & c : cases) {
        StoreShopSetFlags(&m_shop, c.flags);
        if (c.product == 7 && c.forCart && !(c.flags & 0x10)) {
            // Discount 0 with 7 chosen: not on sale for the cart; with 31
            // chosen and 7 the first other edition held: on sale.
            StoreShopAddItem(&m_shop, 7);
            EXPECT_FALSE(StoreShopIsOnSale(m_shop, 7, true));
            StoreShopAddItem(&m_shop, 31);
            m_shop.edition = 31;
            EXPECT_TRUE(StoreShopIsOnSale(m_shop, 7, true));
            EXPECT_FALSE(StoreShopIsOnSale(m_shop, 31, true));
            m_shop.discount = 2;
            EXPECT_TRUE(StoreShopIsOnSale(m_shop, 31, true));
            EXPECT_FALSE(StoreShopIsOnSale(m_shop, 7, true));
            continue;
        }
        EXPECT_EQ(StoreShopIsOnSale(m_shop, c.product, c.forCart), c.sale) << c.flags << " " << c.product;
    }
}

TEST_F(StoreShopTest, RulesWithoutAccess) {
    const struct {
        unsigned product;
        uint32_t remaining;
        unsigned reason;
    } cases[] = {
        { 0, 1, 0 }, // campaign 1, not owned
        { 20, 0, 1 }, // no rule row
        { 88, 0, 1 }, // access 0, no group in the cart
        { 87, 0, 2 },
        { 19, 0, 2 },
        { 37, 0, 3 }, // needs access bit 1
        { 49, 0, 4 }, // needs a required product
        { 50, 0, 4 },
        { 53, 0, 4 },
        { 56, 0, 2 },
        { 57, 0, 2 },
    };
    for (const auto & c : cases) {
        EXPECT_EQ(StoreShopGetRemaining(m_shop, c.product, true), c.remaining) << c.product;
        EXPECT_EQ(StoreShopGetAddReason(m_shop, c.product), c.reason) << c.product;
    }
    // With a campaign in the cart (7: group 4), the skill packs open: 88
    // answers 2, not its max count.
    StoreShopAddItem(&m_shop, 7);
    EXPECT_EQ(StoreShopGetRemaining(m_shop, 88, true), 2u);
    EXPECT_EQ(StoreShopGetRemaining(m_shop, 87, true), 8u);
    EXPECT_EQ(StoreShopGetRemaining(m_shop, 13, true), 0u); // campaign 2 with group 4
    EXPECT_EQ(StoreShopGetRemaining(m_shop, 51, true), 1u); // group 4 opens 51
    EXPECT_EQ(StoreShopGetRemaining(m_shop, 50, true), 0u);
    EXPECT_EQ(StoreShopGetAddReason(m_shop, 50), 4u);
}

TEST_F(StoreShopTest, FullCartAndTheCascade) {
    // 54 opens 49-53 and 55; removing it takes them out again.
    StoreShopAddItem(&m_shop, 54);
    for (unsigned p : { 49u, 50u, 53u, 55u }) {
        ASSERT_EQ(StoreShopGetAddReason(m_shop, p), 0u) << p;
        StoreShopAddItem(&m_shop, p);
    }
    StoreShopAddItem(&m_shop, 0);
    StoreShopRemoveItem(&m_shop, 54);
    EXPECT_EQ(Cart(), (std::vector<uint32_t>{ 0 }));
    // 128 units: every product answers 5, one in the cart as well.
    StoreShopSetCount(&m_shop, 0, 1);
    m_shop.cart[0].count = STORE_CART_UNITS_MAX;
    EXPECT_EQ(StoreShopGetAddReason(m_shop, 0), 5u);
    EXPECT_EQ(StoreShopGetAddReason(m_shop, 20), 5u);
    m_shop.cart[0].count = STORE_CART_UNITS_MAX - 1;
    EXPECT_EQ(StoreShopGetAddReason(m_shop, 1), 0u);
}

TEST_F(StoreShopTest, PaidByTheThirdAmount) {
    ShopPurchaseReply reply = {};
    reply.amounts[0] = 5;
    StoreShopMarkPaid(&m_shop, reply);
    EXPECT_EQ(m_shop.paid, 0u);
    reply.amounts[2] = 0.01f;
    StoreShopMarkPaid(&m_shop, reply);
    EXPECT_EQ(m_shop.paid, 1u);
    StoreShopPayByPhone(&m_shop, 19);
    EXPECT_EQ(StoreShopGetPhoneItem(m_shop), 19u);
    EXPECT_EQ(StoreShopGetPhoneServerId(m_shop), 3u);
    EXPECT_EQ(m_sent.back(), (Sent{ STORE_MSG_BUY_DIRECT, 19, 0 }));
}

} // namespace
