// The drop of a carried item onto the world: the request goes to the game
// server, which takes the item (or part of its stack) out of its bag; the
// request waits until the item is gone or its quantity changed.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

#include <iterator>

namespace {

const uint32_t s_drop[] = { ITEM_MSG_DROP, 0x404, 0x404 };
const MsgSendFormat s_send[] = { { s_drop, (unsigned)std::size(s_drop) } };

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

struct Pending {
    uint32_t item;
    unsigned quantity; // the stack's when the request went
};
Pending s_pending[ITEM_DROPS_PENDING_MAX];
unsigned s_pendingCount;

// Drops whose item went or whose stack changed are answered.
void Prune () {
    unsigned kept = 0;
    for (unsigned i = 0; i < s_pendingCount; ++i)
        if (ItemCliValidate(s_pending[i].item) && ItemCliGetQuantity(s_pending[i].item) == s_pending[i].quantity)
            s_pending[kept++] = s_pending[i];
    s_pendingCount = kept;
}

} // namespace

bool ItemCliDropItem (uint32_t itemId, unsigned quantity) {
    if (!itemId || !ItemCliValidate(itemId)) {
        LogMsg(1, "Item: drop of item %u not sent: no such item", itemId);
        return false;
    }
    const unsigned stack = ItemCliGetQuantity(itemId);
    if (!quantity || quantity > stack) {
        LogMsg(1, "Item: drop of %u of item %u not sent: its stack holds %u", quantity, itemId, stack);
        return false;
    }
    Prune();
    for (unsigned i = 0; i < s_pendingCount; ++i)
        if (s_pending[i].item == itemId) {
            LogMsg(1, "Item: drop of item %u not sent: one waits for the server", itemId);
            return false;
        }
    if (s_pendingCount == ITEM_DROPS_PENDING_MAX) {
        LogMsg(1, "Item: drop of item %u not sent: %u drops wait for the server", itemId, ITEM_DROPS_PENDING_MAX);
        return false;
    }
    MsgConn * conn = GcGetGameConn();
    if (!conn) {
        LogMsg(1, "Item: drop of item %u not sent: no game connection", itemId);
        return false;
    }
    const uint32_t record[] = { ITEM_MSG_DROP, itemId, quantity };
    MsgConnSend(conn, sizeof(record), record);
    s_pending[s_pendingCount++] = { itemId, stack };
    return true;
}

unsigned ItemCliGetPendingDropCount () {
    Prune();
    return s_pendingCount;
}

void ItemCliDropsReset () {
    s_pendingCount = 0;
}
