// The shop state: the cart, the chosen edition, region variants and the
// on-sale test.
#include "zq/ui/store/store.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <iterator>

namespace {

// Server product ids by product.
constexpr uint8_t s_serverIds[CONST_STORE_ITEMS] = {
    1, 1, 1, 1, 1, 1, 15, 2, 2, 2, 2, 2, 2, 16, 13, 17, 23, 21, 32, 3, // 0-19
    4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 22, 18, 18, 18, 18, 18, 18, 19, 19, 19, // 20-39
    19, 19, 19, 20, 20, 20, 20, 20, 20, 24, 25, 26, 27, 28, 29, 30, 33, 35, 38, 39, // 40-59
    36, 37, 41, 40, 42, 43, 44, 45, 46, 47, 48, 50, 49, 51, 52, 53, 54, 55, 56, 57, // 60-79
    59, 61, 62, 64, 58, 60, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 75, 74, 76, 77, // 80-99
};

// Editions in priority order.
constexpr unsigned s_editions[] = { 14, 7, 8, 9, 10, 11, 12, 31, 32, 33, 34, 35, 36 };

// Products examined again when one leaves the cart.
constexpr unsigned s_dependents[] = { 87, 88, 89, 84, 80, 85, 81, 82, 86, 83, 74, 75, 76, 77, 78, 79, 73, 71, 72, 70, 68, 69, 61, 58, 59, 60, 62, 19, 56, 17, 49, 50, 51, 52, 53, 55, 57 };

// Ties one bit of the mask given to StoreShopCartHasGroup to its products. Slots past count are
// zero, and 0 is itself a product id: with a count of 10, the nine-product group 4 would match
// product 0 as well.
struct Group {
    uint32_t bit;
    unsigned products[10];
    unsigned count;
};
// The lists overlap on purpose of the lookup: 63 answers for bits 2, 4 and 8, and 67 for all four.
constexpr Group s_groups[] = {
    { 2, { 31, 32, 33, 34, 35, 36, 63, 18, 64, 67 }, 10 },
    { 4, { 7, 8, 9, 10, 11, 12, 63, 65, 67 }, 9 },
    { 8, { 14, 63, 66, 67 }, 4 },
    { 16, { 17, 18, 64, 65, 66, 67 }, 6 },
};

bool IsEdition (unsigned product) {
    for (unsigned e : s_editions) {
        if (e == product)
            return true;
    }
    return false;
}

// The first edition in priority order that the cart holds.
uint32_t FirstEdition (const StoreShop & shop) {
    for (unsigned e : s_editions) {
        if (StoreShopFindItem(shop, e) >= 0)
            return e;
    }
    return CONST_STORE_NO_ITEM;
}

// For a count change or a replacement, value points to a local of the caller, so the receiver has
// to read it before it returns.
void Broadcast (const StoreShop & shop, uint32_t msg, uintptr_t value) {
    if (shop.broadcast)
        shop.broadcast(shop.broadcastParam, msg, value);
}

// Removes the entry by moving the last into its place.
void RemoveEntry (StoreShop * shop, unsigned index) {
    // Cart order is not kept, and an index taken before a removal may name another entry after it.
    // For the last entry the copy is onto itself.
    shop->cart[index] = shop->cart[shop->cartCount - 1];
    --shop->cartCount;
}

} // namespace

uint32_t StoreGetServerProductId (unsigned product) {
    // Anything past the table, CONST_STORE_NO_ITEM included, answers 31 and never reads the array.
    return product < CONST_STORE_ITEMS ? s_serverIds[product] : 31;
}

void StoreShopInit (StoreShop * shop, FStoreBroadcast broadcast, void * param) {
    ASSERT(shop);
    MemZero(shop, sizeof(*shop));
    // Product 0 exists, so the zeroed memory would read as a choice of product 0; these two fields
    // need the explicit marker.
    shop->phoneProduct = CONST_STORE_NO_ITEM;
    shop->edition = CONST_STORE_NO_ITEM;
    shop->broadcast = broadcast;
    shop->broadcastParam = param;
}

int StoreShopFindItem (const StoreShop & shop, unsigned product) {
    for (unsigned i = 0; i < shop.cartCount; ++i) {
        if (shop.cart[i].row->id == product)
            return (int)i;
    }
    return -1;
}

uint32_t StoreShopGetCount (const StoreShop & shop, unsigned product) {
    const int i = StoreShopFindItem(shop, product);
    // 0 does not prove absence, since StoreShopSetCount can leave an entry in the cart with count
    // 0.
    return i < 0 ? 0 : shop.cart[i].count;
}

bool StoreShopCartHasGroup (const StoreShop & shop, uint32_t mask) {
    for (const Group & g : s_groups) {
        if (!(g.bit & mask))
            continue;
        for (unsigned i = 0; i < g.count; ++i) {
            // Counts decide, not presence: an entry that was clamped to 0 does not bring its group
            // into the cart.
            if (StoreShopGetCount(shop, g.products[i]))
                return true;
        }
    }
    return false;
}

uint32_t StoreShopHasFlags (const StoreShop & shop, uint32_t mask) {
    return shop.flags & mask;
}

void StoreShopSetFlags (StoreShop * shop, uint32_t flags) {
    shop->flags = flags;
}

// A product the server's item list priced in the shop's currency, of the
// player's region or of none: what the category pages and the start page's
// featured panels list.
bool StoreShopIsListed (const StoreShop & shop, unsigned product) {
    // The currency is tested first because it indexes the local price array below.
    if (product >= CONST_STORE_ITEMS || shop.currency >= NET_SHOP_CURS)
        return false;
    const ConstStoreItem & row = ConstStoreGetItem(product);
    if (row.region && row.region != StoreGetRegion())
        return false;
    float prices[NET_SHOP_CURS];
    StoreGetPrices(product, prices);
    return prices[shop.currency] > 0;
}

bool StoreShopOffersPhonePayment (const StoreShop &, unsigned) {
    return false;
}

void StoreShopAddItem (StoreShop * shop, unsigned product) {
    if (product >= CONST_STORE_ITEMS) {
        LogMsg(2, "Store: product %u is not in the table", product);
        return;
    }
    const int i = StoreShopFindItem(*shop, product);
    if (i >= 0) {
        // The count is raised before the message is sent, so the receiver gets the new total:
        // adding product 1 twice reports 2.
        StoreCountChange change = { product, ++shop->cart[i].count };
        Broadcast(*shop, STORE_MSG_COUNT_CHANGED, (uintptr_t)&change);
        return;
    }
    shop->cart[shop->cartCount++] = { &ConstStoreGetItem(product), 1 };
    // The entry must already be in the cart, as FirstEdition searches it. With 31 chosen, adding 7
    // makes 7 the edition because it stands earlier in s_editions; adding 31 after 7 changes
    // nothing.
    if (IsEdition(product))
        shop->edition = shop->edition == CONST_STORE_NO_ITEM ? product : FirstEdition(*shop);
    Broadcast(*shop, STORE_MSG_ITEM_ADDED, product);
}

// The product must be in the cart. Removal can cascade: products that were allowed only because of
// this one leave too, each with its own message.
void StoreShopRemoveItem (StoreShop * shop, unsigned product) {
    const int index = StoreShopFindItem(*shop, product);
    ASSERT(index != -1);
    RemoveEntry(shop, (unsigned)index);
    // Done after the entry is gone, or the search could choose the removed edition again.
    if (shop->edition == product)
        shop->edition = FirstEdition(*shop);
    Broadcast(*shop, STORE_MSG_ITEM_REMOVED, product);
    for (unsigned p : s_dependents) {
        // Looked up afresh on each pass, because the recursive call below may already have removed
        // products that come later in the list.
        if (StoreShopFindItem(*shop, p) < 0)
            continue;
        const unsigned reason = StoreShopGetAddReason(*shop, p);
        // Reasons 0 and 1 let a product stay. After 54 leaves, 49 answers 4 and is removed, and
        // that removal runs the same check over the rest.
        if (reason != 0 && reason != 1)
            StoreShopRemoveItem(shop, p);
    }
}

void StoreShopSetCount (StoreShop * shop, unsigned product, uint32_t count) {
    const int index = StoreShopFindItem(*shop, product);
    ASSERT(index != -1);
    const uint32_t remaining = StoreShopGetRemaining(*shop, product, false);
    // The request is capped, not refused: asking for 5 of product 0 with 1 allowed stores 1. When
    // nothing is allowed the entry stays with count 0.
    shop->cart[index].count = count < remaining ? count : remaining;
    StoreCountChange change = { product, shop->cart[index].count };
    Broadcast(*shop, STORE_MSG_COUNT_CHANGED, (uintptr_t)&change);
}

void StoreShopClear (StoreShop * shop) {
    // Receivers are told product by product while the entries are still in the cart; the count
    // drops to 0 only afterwards.
    for (unsigned i = 0; i < shop->cartCount; ++i)
        Broadcast(*shop, STORE_MSG_ITEM_REMOVED, shop->cart[i].row->id);
    shop->cartCount = 0;
    // Sent for an empty cart too. The inner cast keeps the value at 0xffffffff where uintptr_t is
    // 64 bits wide.
    Broadcast(*shop, STORE_MSG_ITEM_REMOVED, (uintptr_t)(uint32_t)-1);
    if (shop->edition != CONST_STORE_NO_ITEM) {
        shop->edition = CONST_STORE_NO_ITEM;
        // Discount 2 changes how StoreShopIsOnSale treats editions in the cart; it is set only if
        // an edition was chosen and nothing has been paid.
        if (!shop->paid)
            shop->discount = 2;
    }
}

void StoreShopSelectRegion (StoreShop * shop, unsigned region) {
    // Only the first entry is compared. An empty cart passes through and sends just the final
    // message.
    if (shop->cartCount && shop->cart[0].row->region == region)
        return;
    for (unsigned i = 0; i < shop->cartCount;) {
        StoreCartEntry & entry = shop->cart[i];
        const unsigned old = entry.row->id;
        unsigned first = 0, last = 0;
        ConstStoreGetCategory(entry.row->category, &first, &last);
        const uint32_t serverId = StoreGetServerProductId(old);
        unsigned found = CONST_STORE_NO_ITEM;
        // The range includes last, and the lowest match wins. A product of no region can find
        // itself: 6 is then reported as replaced by 6.
        for (unsigned p = first; p <= last && found == CONST_STORE_NO_ITEM; ++p) {
            const ConstStoreItem & row = ConstStoreGetItem(p);
            if (StoreGetServerProductId(p) == serverId && (row.region == region || !row.region))
                found = p;
        }
        // With no variant for the region, the entry stays as it is.
        if (found == CONST_STORE_NO_ITEM) {
            ++i;
            continue;
        }
        if (shop->edition == old)
            shop->edition = found;
        // Another entry names the product already: the two merge.
        const int other = found == old ? -1 : StoreShopFindItem(*shop, found);
        StoreReplacement replaced = { old, found };
        if (other >= 0) {
            // The units must be added first, because RemoveEntry overwrites the slot that entry
            // refers to. For region 3, a cart of 0, 3, 6, 7 turns 0 into 2, merges 3 into it,
            // moves 7 into slot 1 as 9, and ends as 2, 9, 6.
            shop->cart[other].count += entry.count;
            RemoveEntry(shop, i);
            Broadcast(*shop, STORE_MSG_ITEM_REPLACED, (uintptr_t)&replaced);
            continue; // the entry moved into i is not yet seen
        }
        entry.row = &ConstStoreGetItem(found);
        Broadcast(*shop, STORE_MSG_ITEM_REPLACED, (uintptr_t)&replaced);
        ++i;
    }
    Broadcast(*shop, STORE_MSG_REGION_CHECKED, 0);
}

void StoreShopPayByPhone (StoreShop * shop, unsigned product) {
    // Stored before the message goes out, so a receiver can already ask for the phone item.
    shop->phoneProduct = product;
    Broadcast(*shop, STORE_MSG_BUY_DIRECT, product);
}

uint32_t StoreShopGetPhoneItem (const StoreShop & shop) {
    return shop.phoneProduct;
}

uint32_t StoreShopGetPhoneServerId (const StoreShop & shop) {
    return StoreGetServerProductId(shop.phoneProduct);
}

void StoreShopMarkPaid (StoreShop * shop, const ShopPurchaseReply & reply) {
    // Only the third amount counts, and a later reply without it does not take the mark back.
    if (reply.amounts[2] > 0.0f)
        shop->paid = 1;
}

bool StoreShopIsOnSale (const StoreShop & shop, unsigned p, bool forCart) {
    if (IsEdition(p)) {
        // Flag 0x10 puts every edition on sale whatever the cart holds; without it, flag 4 is
        // required.
        if (shop.flags & 0x10)
            return true;
        if (!(shop.flags & 4))
            return false;
        if (!forCart)
            return true;
        // Under discount 2 the chosen edition is the one on sale, or any edition while none is
        // chosen.
        if (shop.discount == 2)
            return shop.edition == p || shop.edition == CONST_STORE_NO_ITEM;
        if (shop.edition == p)
            return false;
        for (unsigned e : s_editions) {
            // Otherwise the sale falls on the first held edition besides the chosen one: with 31
            // chosen and 7 also held, 7 is on sale and 31 is not.
            if (e != shop.edition && StoreShopFindItem(shop, e) >= 0)
                return e == p;
        }
        // No other edition is held, so one that is not chosen is on sale as long as some edition
        // is chosen.
        return shop.edition != CONST_STORE_NO_ITEM;
    }
    switch (p) {
        case 17:
        case 63:
            return shop.flags & 0x10;
        case 19:
            return shop.flags & 0x2000;
        case 49:
        case 50:
        case 51:
        case 52:
        case 53:
        case 87:
            return shop.flags & 0x800;
        case 61:
            // Either bit is enough, as a nonzero result converts to true.
            return shop.flags & (8 | 0x2000);
        case 70:
        case 79:
        case 98:
            return shop.flags & 0x1000;
        default:
            return false;
    }
}
