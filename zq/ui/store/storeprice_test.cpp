// Prices: the tables from the item list, regular prices and price texts.
#include "zq/ui/store/store.h"

#include "engine/text/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Builds a reply whose prices tell the block and the currency they came from: currency c holds
// base + c in prices1, base + 10 + c in prices2 and base + 20 + c in prices3. With base 4.99,
// prices3[1] is 25.99. Entries are written with no bounds check, so the list passed in must fit
// the reply's arrays. Fields not set here stay zero, currency and discount among them.
std::unique_ptr<ShopItemsReply> Items (std::initializer_list<uint32_t> serverIds, float base) {
    auto reply = std::make_unique<ShopItemsReply>();
    *reply = {};
    unsigned i = 0;
    for (uint32_t id : serverIds) {
        reply->serverIds[i] = id;
        for (unsigned c = 0; c < NET_SHOP_CURS; ++c) {
            reply->prices1[c][i] = base + (float)c;
            reply->prices2[c][i] = base + 10 + (float)c;
            reply->prices3[c][i] = base + 20 + (float)c;
        }
        ++i;
    }
    reply->itemCount = i;
    return reply;
}

TEST(StorePrice, TablesFromTheItemList) {
    StoreShop shop;
    StoreShopInit(&shop, nullptr, nullptr);
    auto first = Items({ 1, 15 }, 4.99f);
    first->currency = 3;
    first->discount = 1;
    ASSERT_TRUE(StoreShopSetPrices(&shop, *first));
    EXPECT_EQ(shop.currency, 3u);
    EXPECT_EQ(shop.discount, 1u);
    float prices[NET_SHOP_CURS];
    // Products 0..5 share server id 1.
    for (unsigned p : { 0u, 5u }) {
        StoreGetPrices(p, prices);
        EXPECT_FLOAT_EQ(prices[2], 6.99f) << p;
    }
    // Product 6 takes its price from server id 15, the list's second entry. Both entries share one
    // base, so its price in currency 0 is 4.99 and half of that is expected.
    StoreGetHalfPrices(6, prices);
    EXPECT_FLOAT_EQ(prices[0], 4.99f / 2);
    StoreShopPayByPhone(&shop, 6);
    StoreShopGetPhonePrices2(shop, prices); // the third block
    EXPECT_FLOAT_EQ(prices[1], 25.99f);
    StoreShopGetPhonePrices3(shop, prices); // the second block
    EXPECT_FLOAT_EQ(prices[1], 15.99f);
    // The priced products are listed; the others are not.
    EXPECT_TRUE(StoreShopIsListed(shop, 0));
    EXPECT_FALSE(StoreShopIsListed(shop, 7));
    EXPECT_FALSE(StoreShopIsListed(shop, CONST_STORE_ITEMS));
    // A list without product 6: its list prices go, tables 2 and 3 stay.
    ASSERT_TRUE(StoreShopSetPrices(&shop, *Items({ 2 }, 1)));
    StoreGetPrices(6, prices);
    EXPECT_EQ(prices[0], 0.f);
    StoreShopGetPhonePrices2(shop, prices);
    EXPECT_FLOAT_EQ(prices[1], 25.99f);
    // The new list names server id 2, which prices product 7 at the base of 1 in currency 0. That
    // shows the second list was taken, and that product 6's zero comes from its absence.
    StoreGetPrices(7, prices);
    EXPECT_FLOAT_EQ(prices[0], 1.f);
}

TEST(StorePrice, RepliesOutsideTheirLimitsAreRefused) {
    StoreShop shop;
    StoreShopInit(&shop, nullptr, nullptr);
    // The valid list sets the state that the refused ones must leave alone. Its base is 3 and the
    // spoiled replies use 8, so a refusal that had already stored some prices would show up as 8.
    ASSERT_TRUE(StoreShopSetPrices(&shop, *Items({ 1 }, 3)));
    const struct {
        const char * what;
        void (*spoil)(ShopItemsReply *);
    } cases[] = {
        { "currency 4", [] (ShopItemsReply * r) { r->currency = NET_SHOP_CURS; } },
        { "discount 4", [] (ShopItemsReply * r) { r->discount = 4; } },
        { "79 items", [] (ShopItemsReply * r) { r->itemCount = NET_SHOP_ITEMS + 1; } },
        { "huge count", [] (ShopItemsReply * r) { r->itemCount = 0xffffffff; } },
        { "NaN", [] (ShopItemsReply * r) { r->prices3[2][0] = std::nanf(""); } },
        { "infinite", [] (ShopItemsReply * r) { r->prices1[0][0] = INFINITY; } },
    };
    for (const auto & c : cases) {
        auto reply = Items({ 1 }, 8);
        // One field of an otherwise valid reply is changed per case, so a refusal can be put down
        // to that field alone.
        c.spoil(reply.get());
        EXPECT_FALSE(StoreShopSetPrices(&shop, *reply)) << c.what;
        float prices[NET_SHOP_CURS];
        StoreGetPrices(0, prices);
        EXPECT_FLOAT_EQ(prices[0], 3.f) << c.what; // unchanged
        EXPECT_EQ(shop.currency, 0u);
    }
}

TEST(StorePrice, RegularPrices) {
    StoreShop shop;
    StoreShopInit(&shop, nullptr, nullptr);
    const struct {
        uint32_t currency;
        float amount, regular;
    } cases[] = {
        { 0, 4.95f, 9.95f },
        { 1, 4.99f, 9.99f },
        { 1, 7.49f, 9.99f },
        { 1, 5.00f, 0 },
        { 2, 4.49f, 8.99f },
        { 2, 6.74f, 8.99f },
        { 2, 4.99f, 0 },
        { 3, 2.99f, 5.99f },
        { 3, 4.49f, 5.99f },
        { 4, 4.99f, 0 },
    };
    for (const auto & c : cases) {
        shop.currency = c.currency;
        EXPECT_EQ(StoreShopGetRegularPrice(shop, c.amount), c.regular) << c.currency << " " << c.amount;
    }
}

TEST(StorePrice, Texts) {
    // A decimal comma in currency 2's text.
    const std::wstring comma = StorePriceFormat(2, 12.5f);
    EXPECT_EQ(comma, TextEncodeFormat(34889, TEXT_PARAM_LITERAL_FIRST, L"12,50", 0));
    const std::wstring three = StorePriceFormat(3, 12.5f);
    EXPECT_EQ(three, TextEncodeFormat(34891, TEXT_PARAM_LITERAL_FIRST, L"12.50", 0));
    const std::wstring other = StorePriceFormat(7, 1);
    EXPECT_EQ(other, TextEncodeFormat(33142, TEXT_PARAM_LITERAL_FIRST, L"1.00", 0));
    // A sale in currency 1: the regular price beside it; none for 5.00.
    StorePriceRecord r = { { 0, 4.99f, 0, 0 }, 1, 9.99f };
    // The record holds one amount per currency, then the currency and the regular price. With
    // currency 1 the amount at index 1, 4.99, is the one shown. The regular price goes in as the
    // first parameter and the sale price as the second.
    const std::wstring sale = StorePriceText(r);
    const std::wstring regular = StorePriceFormat(1, 9.99f);
    const std::wstring price = StorePriceFormat(1, 4.99f);
    EXPECT_EQ(sale, TextEncodeFormat(78936, TEXT_PARAM_CODED_FIRST, regular.c_str(), TEXT_PARAM_CODED_FIRST + 1, price.c_str(), 0));
    r = { { 0, 5.0f, 0, 0 }, 1, 0 };
    EXPECT_EQ(std::wstring(StorePriceText(r)), StorePriceFormat(1, 5.0f));
    // Currency 0 shows two amounts whatever the regular price.
    r = { { 1, 2, 3.5f, 4.25f }, 0, 9.99f };
    // The amounts looked for are those at index 2, written with a comma, and index 3, written with
    // a point. Clearing the regular price must leave the same text.
    const std::wstring both = StorePriceText(r);
    r.regular = 0;
    EXPECT_EQ(both, std::wstring(StorePriceText(r)));
    EXPECT_NE(both.find(L"3,50"), std::wstring::npos);
    EXPECT_NE(both.find(L"4.25"), std::wstring::npos);
}

} // namespace
