// Prices: the three price tables, the regular price of a sale, and the
// price texts.
#include "zq/ui/store/store.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/text/text.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace {

constexpr uint32_t TEXT_JOIN = 2;
constexpr uint32_t TEXT_PRICE_2 = 34889;
constexpr uint32_t TEXT_PRICE_3 = 34891;
constexpr uint32_t TEXT_PRICE = 33142;
constexpr uint32_t TEXT_SALE = 78936;

// Rows are the store's own item numbers and columns the currencies. The tables are shared by the
// whole store and read as zero until the first item list is accepted.
float s_table1[CONST_STORE_ITEMS][NET_SHOP_CURS];
float s_table2[CONST_STORE_ITEMS][NET_SHOP_CURS];
float s_table3[CONST_STORE_ITEMS][NET_SHOP_CURS];

void CopyRow (const float (&table)[CONST_STORE_ITEMS][NET_SHOP_CURS], unsigned product, float out[NET_SHOP_CURS]) {
    // A product outside the table gives a row of zeros, so callers needn't check the number first.
    for (unsigned c = 0; c < NET_SHOP_CURS; ++c)
        out[c] = product < CONST_STORE_ITEMS ? table[product][c] : 0.0f;
}

// The cart halves these products' listed price during a sale. For the others the listed price is
// taken as the sale price already.
bool IsHalfPriceProduct (unsigned p) {
    return (p >= 7 && p <= 12) || p == 14 || p == 17 || (p >= 31 && p <= 36) || p == 63;
}

void Print (float amount, wchar_t out[128]) {
    // Two decimals, such as 4.50, with the decimal mark of the C locale; StorePriceFormat looks
    // for a point.
    swprintf(out, 128, L"%.2f", (double)amount);
}

} // namespace

// The whole reply is checked before anything is stored, so a refused list leaves the shop and the
// tables as they were.
bool StoreShopSetPrices (StoreShop * shop, const ShopItemsReply & reply) {
    bool fits = reply.currency < NET_SHOP_CURS && reply.discount < NET_SHOP_DISCOUNTS && reply.itemCount <= NET_SHOP_ITEMS;
    // Testing fits in the loop condition keeps a list with too large a count from being read at
    // all.
    for (unsigned i = 0; fits && i < reply.itemCount; ++i) {
        for (unsigned c = 0; c < NET_SHOP_CURS; ++c)
            fits = fits && std::isfinite(reply.prices1[c][i]) && std::isfinite(reply.prices2[c][i]) && std::isfinite(reply.prices3[c][i]);
    }
    if (!fits) {
        LogMsg(2, "Store: an item list of %u items in currency %u, discount %u or with a price not finite is refused", reply.itemCount, reply.currency, reply.discount);
        return false;
    }
    shop->currency = reply.currency;
    MemZero(s_table1, sizeof(s_table1));
    for (unsigned i = 0; i < reply.itemCount; ++i) {
        // The search doesn't stop at a match, so products that share a server id all get its
        // prices.
        for (unsigned p = 0; p < CONST_STORE_ITEMS; ++p) {
            if (StoreGetServerProductId(p) != reply.serverIds[i])
                continue;
            for (unsigned c = 0; c < NET_SHOP_CURS; ++c) {
                s_table1[p][c] = reply.prices1[c][i];
                // The numbers cross over: the reply's second list goes to table 3 and its third to
                // table 2. The reply is also ordered by currency first, the tables by product.
                s_table3[p][c] = reply.prices2[c][i];
                s_table2[p][c] = reply.prices3[c][i];
            }
        }
    }
    shop->discount = reply.discount;
    return true;
}

void StoreGetPrices (unsigned product, float out[NET_SHOP_CURS]) {
    CopyRow(s_table1, product, out);
}

void StoreGetHalfPrices (unsigned product, float out[NET_SHOP_CURS]) {
    CopyRow(s_table1, product, out);
    for (unsigned c = 0; c < NET_SHOP_CURS; ++c)
        out[c] *= 0.5f;
}

void StoreShopGetPhonePrices2 (const StoreShop & shop, float out[NET_SHOP_CURS]) {
    CopyRow(s_table2, shop.phoneProduct, out);
}

void StoreShopGetPhonePrices3 (const StoreShop & shop, float out[NET_SHOP_CURS]) {
    CopyRow(s_table3, shop.phoneProduct, out);
}

// Finds the price before the sale from the sale price, by currency: 4.49 gives 8.99 in currency 2
// but 5.99 in currency 3. Zero means that none is known, and StorePriceText then shows no sale.
float StoreShopGetRegularPrice (const StoreShop & shop, float amount) {
    switch (shop.currency) {
        case 0:
        case 1:
            // Exact comparison works for the float nearest to the literal, so the amount has to be
            // the listed price itself and not a calculated one.
            if (amount == 4.95f)
                return 9.95f;
            if (amount == 4.99f || amount == 7.49f)
                return 9.99f;
            return 0;
        case 2:
            return amount == 4.49f || amount == 6.74f ? 8.99f : 0;
        case 3:
            return amount == 2.99f || amount == 4.49f ? 5.99f : 0;
        default:
            return 0;
    }
}

const wchar_t * StorePriceFormat (uint32_t currency, float amount) {
    wchar_t text[128];
    Print(amount, text);
    // Currency 2 is written with a comma: 4.5 is printed as 4.50 and becomes 4,50.
    if (currency == 2) {
        for (wchar_t * ch = text; *ch; ++ch) {
            if (*ch == L'.')
                *ch = L',';
        }
    }
    const uint32_t id = currency == 2 ? TEXT_PRICE_2 : currency == 3 ? TEXT_PRICE_3
                                                                     : TEXT_PRICE;
    return TextEncodeFormat(id, TEXT_PARAM_LITERAL_FIRST, text, 0);
}

const wchar_t * StorePriceText (const StorePriceRecord & r) {
    // Currency 0 shows two prices, those of currencies 2 and 3, joined in one text. The regular
    // price is left out here.
    if (r.currency == 0) {
        wchar_t second[128];
        Print(r.price[3], second);
        const wchar_t * text = TextConcat(StorePriceFormat(2, r.price[2]), TEXT_JOIN);
        return TextConcatFormat(text, TEXT_PRICE_3, TEXT_PARAM_LITERAL_FIRST, second, 0);
    }
    // An unknown currency falls back to column 0, which keeps the index inside the price array.
    const unsigned c = r.currency < NET_SHOP_CURS ? r.currency : 0;
    const wchar_t * q = StorePriceFormat(c, r.price[c]);
    if (r.regular > 0)
        return TextEncodeFormat(TEXT_SALE, TEXT_PARAM_CODED_FIRST, StorePriceFormat(c, r.regular), TEXT_PARAM_CODED_FIRST + 1, q, 0);
    return q;
}

StorePriceRecord StoreShopCartPrice (const StoreShop & shop, unsigned p) {
    StorePriceRecord r = {};
    StoreGetPrices(p, r.price);
    r.currency = shop.currency;
    if (StoreShopIsOnSale(shop, p, true)) {
        // Read before the half prices overwrite the row. A half-price product listed at 10.00 gets
        // 10.00 as regular and 5.00 as price; another listed at 4.99 in currency 0 keeps that and
        // gets 9.99 as regular.
        const float list = r.price[shop.currency % NET_SHOP_CURS];
        if (IsHalfPriceProduct(p)) {
            r.regular = list;
            StoreGetHalfPrices(p, r.price);
        } else
            r.regular = StoreShopGetRegularPrice(shop, list);
    }
    return r;
}

StorePriceRecord StoreShopDetailsPrice (const StoreShop & shop, unsigned p) {
    StorePriceRecord r = {};
    StoreGetPrices(p, r.price);
    r.currency = shop.currency;
    if (StoreShopIsOnSale(shop, p, false)) {
        const float list = r.price[shop.currency % NET_SHOP_CURS];
        // Unlike in the cart, 63 is the one product halved here, and it must also pass the sale
        // test with true. The other half-price products go through the regular price lookup.
        if (p == 63) {
            if (StoreShopIsOnSale(shop, 63, true)) {
                r.regular = list;
                StoreGetHalfPrices(p, r.price);
            }
        } else
            r.regular = StoreShopGetRegularPrice(shop, list);
    }
    return r;
}
