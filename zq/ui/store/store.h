// The in-game store's shop state: the cart of products (rows of the
// store's product table), the currency and discount the server announced,
// the store's flag word and the chosen edition; and the purchase rules that
// decide how many more units of a product the account may buy.
//
// The shop tells the store's pages of its changes through the broadcast
// procedure the store screen gives it (STORE_MSG_* with their values).
#pragma once

#include "zq/const/const.h"
#include "zq/net/cli/gcstore.h"

#include <cstdint>

// The store's private frame messages.
constexpr uint32_t STORE_MSG_ITEM_ADDED = 0x20000000; // product id
constexpr uint32_t STORE_MSG_CATEGORY_SHOWN = 0x20000001;
constexpr uint32_t STORE_MSG_PURCHASE_DONE = 0x20000002;
constexpr uint32_t STORE_MSG_CLOSE_CART = 0x20000003;
constexpr uint32_t STORE_MSG_GET_SHOP = 0x20000004;
constexpr uint32_t STORE_MSG_GET_CATEGORY = 0x20000005;
constexpr uint32_t STORE_MSG_FILE_LOADED = 0x20000006;
constexpr uint32_t STORE_MSG_SELECT_ITEM = 0x20000007;
constexpr uint32_t STORE_MSG_BUY_DIRECT = 0x20000008; // product id
constexpr uint32_t STORE_MSG_PHONE_SUBMITTED = 0x20000009;
constexpr uint32_t STORE_MSG_ITEM_REMOVED = 0x2000000a; // product id, -1 after a clear
constexpr uint32_t STORE_MSG_COUNT_CHANGED = 0x2000000b; // StoreCountChange
constexpr uint32_t STORE_MSG_SHOW_CATEGORY = 0x2000000c;
constexpr uint32_t STORE_MSG_SHOW_PROMO = 0x2000000d;
constexpr uint32_t STORE_MSG_ITEM_REPLACED = 0x2000000e; // StoreReplacement
constexpr uint32_t STORE_MSG_REGION_CHECKED = 0x2000000f;
constexpr uint32_t STORE_MSG_ACCOUNT_PAGE = 0x20000010;

struct StoreCountChange {
    uint32_t product;
    uint32_t count;
};
struct StoreReplacement {
    uint32_t oldProduct;
    uint32_t newProduct;
};

// value: the product id (as a 32-bit word), or the record named above.
using FStoreBroadcast = void (*)(void * param, uint32_t msg, uintptr_t value);

struct StoreCartEntry {
    const ConstStoreItem * row;
    uint32_t count;
};

// The cart holds each product once, so never more entries than products.
constexpr unsigned STORE_CART_MAX = CONST_STORE_ITEMS;
// The most units of all products one order holds.
constexpr unsigned STORE_CART_UNITS_MAX = 128;

struct StoreShop {
    StoreCartEntry cart[STORE_CART_MAX];
    unsigned cartCount;
    uint32_t phoneProduct;
    uint32_t currency;
    uint32_t discount;
    uint32_t flags;
    uint32_t edition; // CONST_STORE_NO_ITEM: none
    uint32_t paid;
    FStoreBroadcast broadcast;
    void * broadcastParam;
};

// Any product id past the table maps to 31.
uint32_t StoreGetServerProductId (unsigned product);

void StoreShopInit (StoreShop * shop, FStoreBroadcast broadcast, void * param);
int StoreShopFindItem (const StoreShop & shop, unsigned product);
uint32_t StoreShopGetCount (const StoreShop & shop, unsigned product);
// Whether the cart holds a unit of any product of a group in the mask (bits
// 2, 4, 8, 16; -1 all).
bool StoreShopCartHasGroup (const StoreShop & shop, uint32_t mask);
uint32_t StoreShopHasFlags (const StoreShop & shop, uint32_t mask);
void StoreShopSetFlags (StoreShop * shop, uint32_t flags);
bool StoreShopIsListed (const StoreShop & shop, unsigned product);
bool StoreShopOffersPhonePayment (const StoreShop & shop, unsigned product);
// Callers check StoreShopGetAddReason first; a product past the table is
// refused with a log line.
void StoreShopAddItem (StoreShop * shop, unsigned product);
// Remove and set count need the product in the cart (asserted).
void StoreShopRemoveItem (StoreShop * shop, unsigned product);
void StoreShopSetCount (StoreShop * shop, unsigned product, uint32_t count);
void StoreShopClear (StoreShop * shop);
// Moves the cart's products to the region's variants (region 1..6); two
// entries that come to name one product merge, their counts added.
void StoreShopSelectRegion (StoreShop * shop, unsigned region);
void StoreShopPayByPhone (StoreShop * shop, unsigned product);
uint32_t StoreShopGetPhoneItem (const StoreShop & shop);
uint32_t StoreShopGetPhoneServerId (const StoreShop & shop);
bool StoreShopIsOnSale (const StoreShop & shop, unsigned product, bool forCart);
// Paid once a billing reply's third amount is above 0.
void StoreShopMarkPaid (StoreShop * shop, const ShopPurchaseReply & reply);

// Prices: three program-wide tables of every product's four prices (one
// per currency index), filled from the server's item list.
struct StorePriceRecord {
    float price[NET_SHOP_CURS];
    uint32_t currency;
    float regular; // 0: none
};
static_assert(sizeof(StorePriceRecord) == 24);

// Takes the item list's currency, discount and prices; false (logged,
// nothing changed) for a reply outside its limits: currency or discount of
// 4 or more, more than NET_SHOP_ITEMS items, or a price not finite.
[[nodiscard]] bool StoreShopSetPrices (StoreShop * shop, const ShopItemsReply & reply);
void StoreGetPrices (unsigned product, float out[NET_SHOP_CURS]);
void StoreGetHalfPrices (unsigned product, float out[NET_SHOP_CURS]);
void StoreShopGetPhonePrices2 (const StoreShop & shop, float out[NET_SHOP_CURS]);
void StoreShopGetPhonePrices3 (const StoreShop & shop, float out[NET_SHOP_CURS]);
float StoreShopGetRegularPrice (const StoreShop & shop, float amount);
// Temporary coded texts; a currency past the table prints as currency 0's
// style.
const wchar_t * StorePriceFormat (uint32_t currency, float amount);
const wchar_t * StorePriceText (const StorePriceRecord & record);
// The price record of a cart row and of the details page.
StorePriceRecord StoreShopCartPrice (const StoreShop & shop, unsigned product);
StorePriceRecord StoreShopDetailsPrice (const StoreShop & shop, unsigned product);

// The purchase rules, from the account's access masks and features
// (GcGetAccountAccess, GcGetAccountAccessExtra, GcGetAccountFeatureCount)
// and the cart.
constexpr unsigned STORE_RULES = 89;
uint32_t StoreShopGetRemaining (const StoreShop & shop, unsigned product, bool countCart);
// 0 one more may be added; 1 not offered to this account; 2 needs a
// campaign; 3 needs access bit 1; 4 needs a required product first; 5 the
// cart is full.
unsigned StoreShopGetAddReason (const StoreShop & shop, unsigned product);
