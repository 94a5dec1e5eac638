// The purchase rules: how many more units of a product the account may
// buy, and why not.
#include "zq/ui/store/store.h"

#include "zq/net/cli/gclogin.h"
#include "zq/net/cli/gcstore.h"

#include "base/rtl/math.h"
#include <initializer_list>

namespace {

// One product's conditions. The campaign bits 1, 2 and 4 are compared with the account's access
// and, shifted left by one, with the cart's groups 2, 4 and 8. The two masks are compared with the
// low and high extra access bits. Feature 0 means that the product has no feature to count.
struct Rule {
    uint32_t campaign;
    uint32_t accessMask;
    uint32_t extraMask;
    uint32_t feature;
    uint32_t product;
};

// Features for products 68 to 79 in order. It is a table because 100 is skipped: product 69 has
// feature 99 and product 70 has 101.
constexpr unsigned s_features68[] = { 98, 99, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110 };

// The rule rows, by product.
constexpr unsigned MakeRules (Rule rules[STORE_RULES]) {
    // The rows are filled in at compile time and n counts them. The static_assert below fails when
    // a row is added or dropped without changing STORE_RULES. Products 20 to 26, 30 and 84 to 86
    // get no row, and StoreShopGetRemaining answers 0 for them.
    unsigned n = 0;
    auto add = [&] (uint32_t campaign, uint32_t access, uint32_t extra, uint32_t feature, uint32_t product) { rules[n++] = { campaign, access, extra, feature, product }; };
    for (unsigned p = 0; p <= 6; ++p)
        add(1, 0, 0, 0, p);
    for (unsigned p = 7; p <= 13; ++p)
        add(2, 0, 0, 0, p);
    add(4, 0, 0, 0, 14);
    add(4, 0, 0, 0, 15);
    add(0, 0x10000, 0, 0, 16);
    add(0, 0x20000, 0, 0, 17);
    add(1, 0x20000, 0, 0, 18);
    add(0, 0, 0, 1, 19);
    add(0, 0, 0, 15, 27);
    add(0, 0, 0, 17, 28);
    add(0, 0, 0, 18, 29);
    for (unsigned p = 31; p <= 36; ++p)
        add(1, 0x3f80, 0, 0, p);
    for (unsigned p = 37; p <= 42; ++p)
        add(0, 0x3f80, 0, 0, p);
    for (unsigned p = 43; p <= 48; ++p)
        add(1, 0x3f80, 0, 0, p);
    for (unsigned p = 49; p <= 53; ++p)
        add(0, 0, 0, 28 + (p - 49), p);
    add(0, 0, 0, 88, 54);
    add(0, 0, 0, 33, 55);
    add(0, 0, 2, 0, 56);
    add(0, 0, 0, 87, 57);
    add(0, 0, 0, 91, 58);
    add(0, 0, 0, 92, 59);
    add(0, 0, 0, 89, 60);
    add(0, 0, 0, 90, 61);
    add(0, 0, 0, 93, 62);
    add(7, 0, 0, 0, 63);
    add(1, 0x20000, 0, 0, 64);
    add(2, 0x20000, 0, 0, 65);
    add(4, 0x20000, 0, 0, 66);
    add(7, 0x20000, 0, 0, 67);
    for (unsigned p = 68; p <= 79; ++p)
        add(0, 0, 0, s_features68[p - 68], p);
    add(0, 0, 0, 112, 80);
    add(0, 0, 0, 114, 81);
    add(0, 0, 0, 115, 82);
    add(0, 0, 0, 117, 83);
    for (unsigned p = 87; p <= 95; ++p)
        add(0, 0, 0, 118 + (p - 87), p);
    for (unsigned p = 96; p <= 99; ++p)
        add(0, 0, 0, 129 + (p - 96), p);
    return n;
}

struct RuleTable {
    Rule rows[STORE_RULES] = {};
    unsigned count = 0;
    constexpr RuleTable() {
        count = MakeRules(rows);
    }
};
constexpr RuleTable s_rules;
static_assert(s_rules.count == STORE_RULES);

const Rule * FindRule (unsigned product) {
    for (const Rule & r : s_rules.rows) {
        if (r.product == product)
            return &r;
    }
    return nullptr;
}

// The inputs of one decision.
struct Ctx {
    // Held by reference, so a Ctx follows later changes to the cart and must not outlive the shop.
    // The access masks beside it are copies taken when MakeCtx ran.
    const StoreShop & shop;
    uint32_t access;
    uint32_t extraLow;
    uint32_t extraHigh;

    bool In (unsigned p) const {
        return StoreShopGetCount(shop, p) > 0;
    }
    bool Group (uint32_t mask) const {
        return StoreShopCartHasGroup(shop, mask);
    }
    static uint32_t F (unsigned feature) {
        return feature ? GcGetAccountFeatureCount(feature) : 0;
    }
    // Owned or in the cart.
    bool Has (unsigned feature, unsigned p) const {
        return F(feature) || In(p);
    }
};

// max - n, never below 0.
uint32_t Left (uint32_t max, uint32_t n) {
    return n >= max ? 0 : max - n;
}

uint32_t OneIf (bool open) {
    return open ? 1 : 0;
}

uint32_t ByFeature (const Ctx & c, const Rule & r, uint32_t max, uint32_t b) {
    const uint32_t F = Ctx::F(r.feature);
    const bool anyGroup = c.Group((uint32_t)-1);
    // Both conditions ask that none is owned and none is counted in the cart. The first also asks
    // for some account access or a group in the cart, so the cases that use the second test access
    // themselves or do without it.
    const bool open = F == 0 && b == 0 && (c.access || anyGroup);
    const bool single = F == 0 && b == 0;
    switch (r.feature) {
        case 1: {
            if (!c.access && !anyGroup)
                return 0;
            // Owned campaigns past the first bring two units each that do not count as used, and
            // bit 0x20000 counts as one more campaign. With access 7, n is 3 - 1 = 2, so 4 owned
            // units give 0 used and 5 give 1. Without any campaign n would be -1 and add two used
            // units, hence the clamp.
            int n = (int)MathBitCount(c.access & 7) + (int)MathBitCount(c.extraLow & 0x20000) - 1;
            n = n < 0 ? 0 : n;
            const int usedSigned = (int)F - 2 * n;
            const uint32_t used = usedSigned < 0 ? 0 : (uint32_t)usedSigned;
            return used + b >= max ? 0 : Left(max, used);
        }
        case 15:
        case 17:
        case 18:
            return OneIf(single);
        case 88:
            // The product is refused only when one of 15 and 29, one of 17 and 30, one of 18 and
            // 31, and also 32 are owned. While one of these four is missing it can still be bought
            // once.
            if ((Ctx::F(15) || Ctx::F(29)) && (Ctx::F(17) || Ctx::F(30)) && (Ctx::F(18) || Ctx::F(31)) && Ctx::F(32))
                return 0;
            return OneIf(single);
        case 28:
            if (Ctx::F(15) || Ctx::F(17) || Ctx::F(18))
                return 0;
            [[fallthrough]];
        case 33:
            return c.access || anyGroup || c.In(54) ? OneIf(single) : 0;
        case 29:
        case 30:
        case 31: {
            // The three features differ only in these values. Feature 30, for example, is refused
            // when 17 is owned, and otherwise needs access bit 0x10, group 4 in the cart or
            // product 54 in the cart.
            const unsigned owned = r.feature == 29 ? 15 : r.feature == 30 ? 17
                                                                          : 18;
            const uint32_t bit = r.feature == 29 ? 8 : r.feature == 30 ? 0x10
                                                                       : 0x20;
            const uint32_t group = r.feature == 29 ? 2 : r.feature == 30 ? 4
                                                                         : 8;
            if (Ctx::F(owned))
                return 0;
            return (c.access & bit) || c.Group(group) || c.In(54) ? OneIf(single) : 0;
        }
        case 32:
            return (c.extraHigh & 1) || c.Group(16) || c.In(54) ? OneIf(single) : 0;
        case 89:
        case 90:
        case 91:
        case 92:
        case 93:
            if (!c.access && !anyGroup)
                return 0;
            return F + b >= max ? 0 : Left(max, F);
        case 98:
        case 99:
            return OneIf(open && !c.Has(132, 99) && !c.Has(101, 70));
        case 101:
            if (!open || c.Has(132, 99))
                return 0;
            // One of the two parts does not block this product; both together do. In the other
            // direction a single match is enough: cases 98 and 99 are refused as soon as this
            // product is owned or in the cart.
            return OneIf(!(c.Has(99, 69) && c.Has(98, 68)));
        case 102:
        case 103:
            return OneIf(open && !c.Has(104, 73));
        case 104:
            return OneIf(open && !c.Has(102, 71) && !c.Has(103, 72));
        case 105:
        case 106:
            return OneIf(open && !c.Has(107, 76));
        case 107:
            return OneIf(open && !c.Has(105, 74) && !c.Has(106, 75));
        case 108:
        case 109:
            return OneIf(open && !c.Has(132, 99) && !c.Has(110, 79));
        case 110:
            if (!open || c.Has(132, 99))
                return 0;
            return OneIf(!(c.Has(108, 77) && c.Has(109, 78)));
        case 112:
        case 114:
        case 115:
            return OneIf(open && !c.Has(117, 83));
        case 117:
            // One of the three parts may be held already, but two of them refuse the product.
            return OneIf(open && (unsigned)c.Has(112, 80) + c.Has(114, 81) + c.Has(115, 82) < 2);
        case 118:
        case 119: {
            if (!c.access && !anyGroup)
                return 0;
            if (c.Has(120, 89))
                return 0;
            // The product's own units in the cart count only when asked
            // (b): a count being set replaces them.
            const uint32_t units87 = r.feature == 118 ? b : StoreShopGetCount(c.shop, 87);
            const uint32_t units88 = r.feature == 119 ? b : StoreShopGetCount(c.shop, 88);
            // Products 87 and 88 share one allowance of 8, in which a unit of 88 weighs three.
            // With 2 units of 87, two of 88 still fit (2 + 6 = 8). With 3 units, n is 3 and only
            // one fits (3 + 3 = 6). From n = 6 on, another three would go past 8.
            const uint32_t n = Ctx::F(118) + units87 + 3 * (Ctx::F(119) + units88);
            if (r.feature == 118)
                return n > 8 ? 0 : Left(max, n);
            return n >= 6 ? 0 : n >= 3 ? 1
                                       : 2;
        }
        case 120:
            if (!c.access && !anyGroup)
                return 0;
            return OneIf(!c.Has(118, 87) && !c.Has(119, 88) && !c.Has(120, 89));
        case 121:
        case 122:
            return OneIf(open && !c.Has(123, 92));
        case 123:
            return OneIf(open && !c.Has(122, 91) && !c.Has(121, 90));
        case 124:
        case 125:
            return OneIf(open && !c.Has(126, 95));
        case 126:
            return OneIf(open && !c.Has(124, 93) && !c.Has(125, 94));
        case 129:
        case 130:
            return OneIf(open && !c.Has(132, 99) && !c.Has(131, 98));
        case 131:
            if (!open || c.Has(132, 99))
                return 0;
            return OneIf(!(c.Has(129, 96) && c.Has(130, 97)));
        case 132: {
            if (!open)
                return 0;
            for (unsigned p : { 68u, 69u, 70u, 77u, 78u, 79u, 96u, 97u, 98u }) {
                if (c.In(p))
                    return 0;
            }
            // Single parts weigh 1 and the products that cover two parts weigh 2, so a full set
            // reaches 6. Five owned single parts still leave the product open, while 131, 110 and
            // 101 together refuse it. Any of the parts in the cart has already refused it above.
            unsigned owned = 0;
            for (unsigned f : { 99u, 98u, 108u, 109u, 129u, 130u })
                owned += Ctx::F(f) ? 1 : 0;
            for (unsigned f : { 131u, 110u, 101u })
                owned += Ctx::F(f) ? 2 : 0;
            return OneIf(owned <= 5);
        }
        default:
            return Left(max, b);
    }
}

Ctx MakeCtx (const StoreShop & shop) {
    const uint64_t extra = GcGetAccountAccessExtra(0);
    // Keeps only the bits the rules look at: the low six of the access, bits 7 to 13, 16 and 17 of
    // the extra mask, and bits 32 and 33, which are moved down to 0 and 1.
    return { shop, (uint32_t)GcGetAccountAccess(0) & 0x3f, (uint32_t)extra & 0x33f80, (uint32_t)(extra >> 32) & 3 };
}

// Y(m): 1 when group m is in the cart, else 1 when 54 is, else 4.
unsigned NeedsProduct (const Ctx & c, uint32_t mask) {
    return c.Group(mask) || c.In(54) ? 1 : 4;
}

} // namespace

// The checks run from the particular to the general, and the first that applies decides. Several
// product ranges return before the tests on the extra masks, so moving a block changes results.
// With countCart false the product's own units are left out, which suits a count that is about to
// be replaced.
uint32_t StoreShopGetRemaining (const StoreShop & shop, unsigned p, bool countCart) {
    const Rule * r = FindRule(p);
    if (!r)
        return 0;
    const Ctx c = MakeCtx(shop);
    const uint32_t max = ConstStoreGetItem(p).maxCount;
    const uint32_t b = countCart ? StoreShopGetCount(shop, p) : 0;
    // What is left, never below 0.
    const uint32_t left = Left(max, b);
    // These two rows carry campaign 7, so the general campaign test below would refuse them after
    // a single owned campaign. Here one owned campaign is accepted; a second one, or a campaign
    // group in the cart, refuses them.
    if (p == 63 || p == 67) {
        if (MathBitCount(c.access & 7) > 1 || c.Group(2) || c.Group(4) || c.Group(8))
            return 0;
        return left;
    }
    if (((r->campaign & 1) && c.Group(2)) || ((r->campaign & 2) && c.Group(4)) || ((r->campaign & 4) && c.Group(8)))
        return 0;
    if (r->campaign & c.access)
        return 0;
    // Returned before the extra mask test, so an owned bit of 0x3f80 does not refuse these
    // products.
    if (p >= 31 && p <= 36)
        return left;
    if (p == 57) {
        if (!c.access || c.Group(2 | 4 | 8 | 16) || Ctx::F(r->feature))
            return 0;
        return left;
    }
    if (p >= 64 && p <= 66) {
        const uint32_t group = p == 64 ? 2 : p == 65 ? 4
                                                     : 8;
        if (c.In(17) || c.Group(group) || Ctx::F(r->feature))
            return 0;
        return left;
    }
    if ((r->accessMask & c.extraLow) || (r->extraMask & c.extraHigh))
        return 0;
    const bool noCampaign = !(c.access & 7) && !c.Group(2 | 4 | 8);
    // Products 17 and 18 get this far. Product 17 has no campaign of its own, so it needs one
    // owned or in the cart, and it is refused beside 18 or 64 to 67, whose rows carry the same
    // bit.
    if (r->accessMask & 0x20000) {
        if (r->campaign & 1) {
            if (c.In(17) || c.Group(2))
                return 0;
        } else if (r->campaign & 2) {
            if (c.In(17) || c.Group(4))
                return 0;
        } else if (r->campaign & 4) {
            if (c.In(17) || c.Group(8))
                return 0;
        } else if (c.In(18) || c.In(64) || c.In(65) || c.In(66) || c.In(67) || noCampaign)
            return 0;
    } else if ((r->extraMask & 2) && noCampaign)
        return 0;
    if (r->accessMask & 0x3f80) {
        if (r->campaign)
            return c.In(18) ? 0 : left;
        return (c.access & 1) ? left : 0;
    }
    return ByFeature(c, *r, max, b);
}

// Returns 0 when a unit can be added. The cart's total is tested first, so a full cart answers 5
// even for a product the rules would refuse as well. The later tests only sort a refusal: 2, 3 and
// 4 say that something the product depends on is missing, and 1 covers the remaining refusals.
unsigned StoreShopGetAddReason (const StoreShop & shop, unsigned p) {
    uint32_t units = 0;
    for (unsigned i = 0; i < shop.cartCount; ++i)
        units += shop.cart[i].count;
    if (units >= STORE_CART_UNITS_MAX)
        return 5;
    if (StoreShopGetRemaining(shop, p, true))
        return 0;
    const Ctx c = MakeCtx(shop);
    const bool anyGroup = c.Group((uint32_t)-1);
    if (p == 17 || p == 56)
        return (c.access & 7) || c.Group(2 | 4 | 8) ? 1 : 2;
    if (p == 19 || (p >= 58 && p <= 62) || (p >= 68 && p <= 83) || p == 87 || (p >= 90 && p <= 99))
        return c.access || anyGroup ? 1 : 2;
    if (p >= 37 && p <= 42)
        return (c.access & 1) ? 1 : 3;
    switch (p) {
        case 49:
        case 55:
            return c.access ? 1 : NeedsProduct(c, (uint32_t)-1);
        case 50:
            return (c.access & 8) ? 1 : NeedsProduct(c, 2);
        case 51:
            return (c.access & 0x10) ? 1 : NeedsProduct(c, 4);
        case 52:
            return (c.access & 0x20) ? 1 : NeedsProduct(c, 8);
        case 53:
            return (c.extraHigh & 1) ? 1 : NeedsProduct(c, 16);
        case 57:
            return (c.access & 7) || c.Group(2 | 4 | 8 | 16) ? 1 : 2;
        default:
            return 1;
    }
}
