// The loopback game server's merchant: the player's bag and gold, the
// merchant's goods and its services, and its side of the merchant's
// transactions.
#include "zq/netsrv/gcsrv.h"
#include "zq/netsrv/gcsrvlocal.h"

#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/item/cli/itemcli.h"

#include "base/os/win32/oscritsect.h"
#include "base/rtl/mem.h"
#include "net/msg/msgrecord.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <map>

namespace {

constexpr uint32_t MERCHANT_INVENTORY = 1;
constexpr uint32_t MERCHANT_BAG = 0x70;
constexpr unsigned MERCHANT_BAG_SLOTS = 20;
constexpr uint32_t MERCHANT_GOLD = 500;
constexpr uint32_t MERCHANT_FIRST_BOUGHT = GC_SRV_MERCHANT_ITEM + 0x20;

constexpr float MERCHANT_FACTOR = 1.0f;

struct Good {
    uint32_t item;
    uint32_t type;
    uint32_t flags;
    uint32_t value;
    uint32_t quantity;
    const wchar_t * name;
    // The icon's file: the server's own items' are in the data set, an
    // item given by a script has none (0).
    uint32_t icon;
};
constexpr uint32_t Icon (uint32_t item) {
    return GC_SRV_MERCHANT_ICON_FILE + (item - GC_SRV_MERCHANT_ITEM);
}
// The player's own things, in the first bag, and the merchant's goods.
const Good s_carried[] = {
    { GC_SRV_MERCHANT_ITEM + 0, 11, ITEM_FLAG_STACKABLE, 3, 5, L"River Stones", Icon(GC_SRV_MERCHANT_ITEM + 0) },
    { GC_SRV_MERCHANT_ITEM + 1, 2, ITEM_FLAG_CUSTOMIZABLE, 40, 1, L"Ash Walking Staff", Icon(GC_SRV_MERCHANT_ITEM + 1) },
};
const Good s_goods[] = {
    { GC_SRV_MERCHANT_ITEM + 0x10, 11, ITEM_FLAG_STACKABLE, 5, 1, L"Trail Bread", Icon(GC_SRV_MERCHANT_ITEM + 0x10) },
    { GC_SRV_MERCHANT_ITEM + 0x11, 11, ITEM_FLAG_STACKABLE, 8, 1, L"Lantern Oil", Icon(GC_SRV_MERCHANT_ITEM + 0x11) },
    { GC_SRV_MERCHANT_ITEM + 0x12, 0, ITEM_FLAG_CUSTOMIZABLE, 60, 1, L"Hooded Travel Cloak", Icon(GC_SRV_MERCHANT_ITEM + 0x12) },
};

void SendItem (MsgConn * conn, const Good & g, uint32_t item, uint32_t bagSlot, uint32_t position, uint32_t quantity) {
    ItemMsgCarried m = { ITEM_MSG_CARRIED, bagSlot < ITEM_BAG_SLOTS ? MERCHANT_INVENTORY : 0, item, g.icon, g.type, g.flags, g.value, quantity, bagSlot, position, {} };
    wcsncpy(m.name, g.name, ITEM_MSG_NAME_CHARS - 1);
    MsgConnSend(conn, sizeof(m), &m);
}

void SendGold (MsgConn * conn, uint32_t gold) {
    const uint32_t m[] = { ITEM_MSG_GOLD, gold, 0 };
    MsgConnSend(conn, sizeof(m), m);
}

// An item given by GcSrvGiveItem: its good index (a good of its own).
constexpr unsigned MERCHANT_GIVEN = ~0u;

// The player's own things first, then the goods.
const Good & GoodAt (unsigned index) {
    return index < std::size(s_carried) ? s_carried[index] : s_goods[index - std::size(s_carried)];
}

const Good * GoodOf (uint32_t item) {
    for (const Good & g : s_goods)
        if (g.item == item)
            return &g;
    return nullptr;
}

// One side of a transaction as the merchant takes it: the gold, the items
// and each item's quantity (0: a whole stack given, one received).
struct MerchantSide {
    uint32_t gold, count, ids[CHAR_MAX_TRANSACT_ITEM_COUNT], quantities[CHAR_MAX_TRANSACT_ITEM_COUNT];
};

// A side from its record's fields (quantities: the listed ones, of the
// record's byte slots); false for more items than a side holds.
bool ReadSide (uint32_t gold, uint32_t count, const uint32_t (&ids)[CHAR_MAX_TRANSACT_ITEM_COUNT], uint32_t listed, const uint8_t * quantities, MerchantSide * side) {
    if (count > CHAR_MAX_TRANSACT_ITEM_COUNT)
        return false;
    side->gold = gold;
    side->count = count;
    MemCopy(side->ids, ids, sizeof(side->ids));
    for (unsigned i = 0; i < count; ++i)
        side->quantities[i] = quantities && i < listed ? quantities[i] : 0;
    return true;
}

// The player's things: the bag, what it holds and the gold; the first
// time, as the character starts (two items of its own and MERCHANT_GOLD).
void SendCarried (GcSrvMerchant & m, MsgConn * conn) {
    if (!m.carried) {
        m.carried = true;
        m.gold = MERCHANT_GOLD;
        m.nextItem = MERCHANT_FIRST_BOUGHT;
        m.items.clear();
        for (unsigned i = 0; i < std::size(s_carried); ++i)
            m.items[s_carried[i].item] = { i, s_carried[i].quantity, i, 0, 0, {} };
    }
    const ItemMsgBag bag = { ITEM_MSG_BAG, 0, MERCHANT_BAG, 0, MERCHANT_BAG_SLOTS };
    MsgConnSend(conn, sizeof(bag), &bag);
    for (const auto & [id, item] : m.items) {
        if (item.good == MERCHANT_GIVEN) {
            const Good g = { id, item.type, item.flags, 1, 1, item.name.c_str(), 0 };
            SendItem(conn, g, id, 0, item.position, item.quantity);
        } else
            SendItem(conn, GoodAt(item.good), id, 0, item.position, item.quantity);
    }
    SendGold(conn, m.gold);
}

// Every character enters a map with its things, kept while the server
// runs and the same character plays (a purchase stays bought across
// travel); another character starts with its own.
void OnEnterCarried (GcSrvClient * client, MsgConn * conn) {
    GcSrvMerchant & m = client->srv->merchant;
    if (m.owner != client->stay.character) {
        m = {};
        m.owner = client->stay.character;
    }
    SendCarried(m, conn);
    MsgConnFlush(conn);
}

struct Hooks {
    Hooks() { GcSrvWorldAddHooks(OnEnterCarried, nullptr); }
};
const Hooks s_hooks;

} // namespace

bool GcSrvOpenMerchant (GcSrv * srv, uint32_t vendorAgent) {
    CCritSectLock lock(&srv->lock);
    GcSrvClient * c = GcSrvNewest(srv);
    if (!c || !MsgConnIsEstablished(c->conn))
        return false;
    MsgConn * conn = c->conn;
    // The player's things as they are now, then the merchant's goods.
    GcSrvMerchant & m = srv->merchant;
    m.open = true;
    SendCarried(m, conn);
    for (const Good & g : s_goods)
        SendItem(conn, g, g.item, ITEM_BAG_SLOTS, 0, 1);
    // Its services: it sells its goods, buys, and customizes an item.
    static const uint32_t s_kinds[][2] = { { CHAR_TRANSACTION_BUY, 0 }, { CHAR_TRANSACTION_SELL, 0 }, { CHAR_TRANSACTION_CUSTOMIZE, GC_SRV_MERCHANT_CUSTOMIZE_PRICE } };
    for (unsigned k = 0; k < std::size(s_kinds); ++k) {
        CharMsgVendorService service = GcSrvVendorService(s_kinds[k][0], vendorAgent, s_kinds[k][1], k == 0, MERCHANT_FACTOR);
        if (service.kind == CHAR_TRANSACTION_BUY) {
            service.count = (uint32_t)std::size(s_goods);
            for (unsigned i = 0; i < std::size(s_goods); ++i)
                service.itemIds[i] = s_goods[i].item;
        }
        MsgConnSend(conn, sizeof(service), &service);
    }
    MsgConnFlush(conn);
    return true;
}

CharMsgVendorService GcSrvVendorService (uint32_t kind, uint32_t vendorAgent, uint32_t value, bool newInteraction, float factor) {
    CharMsgVendorService service = {};
    service.code = CHAR_MSG_VENDOR_SERVICE;
    service.kind = kind;
    service.vendorAgent = vendorAgent;
    service.value = value;
    service.newInteraction = newInteraction ? 1 : 0;
    service.factor = factor;
    return service;
}

bool GcSrvOfferAccountName (GcSrv * srv, uint32_t vendorAgent) {
    CCritSectLock lock(&srv->lock);
    GcSrvClient * c = GcSrvNewest(srv);
    if (!c || !MsgConnIsEstablished(c->conn))
        return false;
    const CharMsgVendorService service = GcSrvVendorService(CHAR_TRANSACTION_ACCT_NAME_SET, vendorAgent, 0, true, 1.0f);
    MsgConnSend(c->conn, sizeof(service), &service);
    MsgConnFlush(c->conn);
    return true;
}

bool GcSrvGiveItem (GcSrv * srv, uint32_t item, uint32_t type, uint32_t flags, uint32_t position, const wchar_t name[]) {
    CCritSectLock lock(&srv->lock);
    GcSrvMerchant & m = srv->merchant;
    GcSrvClient * c = GcSrvNewest(srv);
    if (!m.open || !c || !MsgConnIsEstablished(c->conn) || !item || type >= ITEM_TYPES || position >= MERCHANT_BAG_SLOTS || m.items.count(item))
        return false;
    if (std::any_of(m.items.begin(), m.items.end(), [position] (const auto & e) { return e.second.position == position; }))
        return false;
    const Good g = { item, type, flags, 1, 1, name, 0 };
    m.items[item] = { MERCHANT_GIVEN, 1, position, type, flags, name ? name : L"" };
    SendItem(c->conn, g, item, 0, position, 1);
    MsgConnFlush(c->conn);
    return true;
}

void GcSrvMerchantOnTransaction (GcSrv * srv, MsgConn * conn, uint32_t code, const void * record, unsigned bytes) {
    GcSrvMerchant & m = srv->merchant;
    // The side given, then the side received.
    MerchantSide sides[2] = {};
    uint32_t kind = 0;
    bool read = false;
    if (code == CHAR_MSG_VENDOR_TRANSACT_QUANTITIES && bytes >= sizeof(CharMsgVendorTransactQuantities)) {
        const auto t = MsgRecordCopy<CharMsgVendorTransactQuantities>(record, bytes);
        kind = t.kind;
        read = ReadSide(t.goldGiven, t.countGiven, t.itemsGiven, t.quantityCountGiven, t.quantitiesGiven, &sides[0]) && ReadSide(t.goldReceived, t.countReceived, t.itemsReceived, t.quantityCountReceived, t.quantitiesReceived, &sides[1]);
    } else if (code != CHAR_MSG_VENDOR_TRANSACT_QUANTITIES && bytes >= sizeof(CharMsgVendorTransact)) {
        const auto t = MsgRecordCopy<CharMsgVendorTransact>(record, bytes);
        kind = t.kind;
        read = ReadSide(t.goldGiven, t.countGiven, t.itemsGiven, 0, nullptr, &sides[0]) && ReadSide(t.goldReceived, t.countReceived, t.itemsReceived, 0, nullptr, &sides[1]);
    }
    if (!m.open || !read)
        return;
    const MerchantSide &given = sides[0], &received = sides[1];
    if (given.gold > m.gold)
        return;
    m.gold = m.gold - given.gold + received.gold;
    if (kind == CHAR_TRANSACTION_BUY) {
        for (unsigned i = 0; i < received.count && m.items.size() < MERCHANT_BAG_SLOTS; ++i) {
            const Good * g = GoodOf(received.ids[i]);
            if (!g)
                continue;
            // The first free place of the bag.
            uint32_t position = 0;
            while (std::any_of(m.items.begin(), m.items.end(), [position] (const auto & e) { return e.second.position == position; }))
                ++position;
            const uint32_t quantity = received.quantities[i] ? received.quantities[i] : 1;
            m.items[m.nextItem] = { (unsigned)(g - s_goods) + (unsigned)std::size(s_carried), quantity, position, 0, 0, {} };
            SendItem(conn, *g, m.nextItem++, 0, position, quantity);
        }
    } else if (kind == CHAR_TRANSACTION_SELL) {
        for (unsigned i = 0; i < given.count; ++i) {
            const auto found = m.items.find(given.ids[i]);
            if (found == m.items.end())
                continue;
            GcSrvMerchantItem & item = found->second;
            const uint32_t sold = given.quantities[i] ? given.quantities[i] : item.quantity;
            if (sold < item.quantity && item.good != MERCHANT_GIVEN) {
                item.quantity -= sold;
                SendItem(conn, GoodAt(item.good), found->first, 0, item.position, item.quantity);
            } else {
                const uint32_t gone[2] = { ITEM_MSG_GONE, found->first };
                MsgConnSend(conn, sizeof(gone), gone);
                m.items.erase(found);
            }
        }
    }
    SendGold(conn, m.gold);
}
