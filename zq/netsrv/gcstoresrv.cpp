// The loopback authentication server's store: the account's access masks
// after its login ("access=N", "extra=N"), the open answer of the account
// ("store=N"), made-up item lists, the store login with the
// account's own password, account creation and card orders decided by the
// card number's (or phone code's) last four digits ("0002" declined,
// "9999" a server failure, any other accepted), phone details and
// subtotals; orders and subtotals are summed at the item lists' prices,
// all in the account's currency ("currency=N", 0 unless given), and the
// subtotals offer the payment options of card kinds 1, 3, 4, 8, 9, 12 and
// 13 (the next subtotals answer an error when the account says so:
// "subtotal=N[xK]"). It keeps no payment data: the recorded
// copies of the messages lose their card numbers, security codes and
// passwords. Each card or phone order is reported ("store order", "phone
// order") with the account's name and the answer.
#include "zq/net/cli/gcstore.h"
#include "zq/netsrv/gcsrvlocal.h"

#include "base/rtl/mem.h"

#include <cstddef>
#include <cwchar>
#include <iterator>

namespace {

void Reply (MsgConn * conn, uint32_t serial, uint32_t error, unsigned bytes = 0, const void * data = nullptr) {
    GcStoreMsgReply reply = {};
    reply.code = GC_STORE_MSG_REPLY;
    reply.serial = serial;
    reply.error = error;
    reply.dataBytes = bytes;
    if (bytes)
        MemCopy(reply.data, data, bytes);
    MsgConnSend(conn, sizeof(reply), &reply);
}

// Forgets a slot of the recorded copy.
void Forget (GcSrv * srv, unsigned offset, unsigned bytes) {
    std::vector<uint8_t> & copy = srv->messages.back();
    if (copy.size() >= offset + bytes)
        MemZero(copy.data() + offset, bytes);
}

// An item's price as the item lists give it (price 1, every currency):
// 4.99 for server id 1 and a unit more for each id after it; 0 for an id
// no list holds.
float ItemPrice (uint32_t serverId) {
    return serverId >= 1 && serverId <= NET_SHOP_ITEMS ? 4.99f + (float)(serverId - 1) : 0;
}

// An order's or a subtotal's sum at the items' prices.
float OrderTotal (uint32_t count, const uint32_t serverIds[], const uint32_t counts[]) {
    float total = 0;
    for (unsigned i = 0; i < count && i < GC_STORE_ORDER_MAX; ++i)
        total += ItemPrice(serverIds[i]) * (float)counts[i];
    return total;
}

uint32_t OrderResult (const wchar_t card[]) {
    const size_t n = wcsnlen(card, GC_STORE_CARD_CHARS - 1);
    const wchar_t * last = n >= 4 ? card + n - 4 : card;
    if (!wcscmp(last, L"0002"))
        return GC_STORE_RESULT_DECLINED;
    if (!wcscmp(last, L"9999"))
        return 5;
    return 0;
}

} // namespace

void GcSrvStoreSendAccess (const GcSrvAccount & account, MsgConn * conn) {
    const GcStoreMsgAccess msg = { GC_STORE_MSG_ACCESS, { (uint32_t)account.access, (uint32_t)(account.access >> 32) }, { (uint32_t)account.extra, (uint32_t)(account.extra >> 32) } };
    MsgConnSend(conn, sizeof(msg), &msg);
}

unsigned GcSrvStoreOnMessage (GcSrv * srv, GcSrvAccount * account, MsgConn * conn, uint32_t code, const void * record, unsigned bytes) {
    switch (code) {
        case GC_STORE_MSG_OPEN:
        case GC_STORE_MSG_ITEMS:
        case GC_STORE_MSG_LOGIN:
        case GC_STORE_MSG_CREATE:
        case GC_STORE_MSG_BILLING:
        case GC_STORE_MSG_CLOSE:
        case GC_STORE_MSG_PHONE_PAY:
        case GC_STORE_MSG_PHONE_INFO:
        case GC_STORE_MSG_SUBTOTAL:
            break;
        default:
            return 1;
    }
    if (code == GC_STORE_MSG_LOGIN)
        Forget(srv, offsetof(GcStoreMsgLogin, password), sizeof(GcStoreMsgLogin::password));
    else if (code == GC_STORE_MSG_CREATE)
        Forget(srv, offsetof(GcStoreMsgCreate, password), sizeof(GcStoreMsgCreate::password));
    else if (code == GC_STORE_MSG_BILLING) {
        Forget(srv, offsetof(GcStoreMsgBilling, cardNumber), sizeof(GcStoreMsgBilling::cardNumber));
        Forget(srv, offsetof(GcStoreMsgBilling, securityCode), sizeof(GcStoreMsgBilling::securityCode));
    } else if (code == GC_STORE_MSG_PHONE_PAY)
        Forget(srv, offsetof(GcStoreMsgPhonePay, text), sizeof(GcStoreMsgPhonePay::text));
    if (!account)
        return 0; // no store before a login
    if (srv->mode == GC_SRV_SILENT)
        return 1;
    (void)bytes;
    const uint32_t serial = static_cast<const GcStoreMsgSerial *>(record)->serial;
    switch (code) {
        case GC_STORE_MSG_OPEN:
            Reply(conn, serial, account->storeOpen);
            break;
        case GC_STORE_MSG_ITEMS: {
            // Linked: twelve items (server ids 1..12) unless the account
            // says ("items=N"); unlinked: six.
            auto * reply = new GcStoreMsgItemsReply();
            reply->code = GC_STORE_MSG_ITEMS_REPLY;
            reply->serial = serial;
            reply->currency = account->storeCurrency;
            const unsigned count = static_cast<const GcStoreMsgValue *>(record)->value ? 6 : account->storeItems;
            reply->itemBytes = count * sizeof(GcStoreWireItem);
            for (unsigned i = 0; i < count; ++i) {
                reply->items[i].serverId = i + 1;
                for (unsigned c = 0; c < NET_SHOP_CURS; ++c) {
                    reply->items[i].prices[c][0] = ItemPrice(i + 1);
                    reply->items[i].prices[c][1] = 9.99f;
                    reply->items[i].prices[c][2] = 0;
                }
            }
            MsgConnSend(conn, sizeof(*reply), reply);
            delete reply;
            break;
        }
        case GC_STORE_MSG_LOGIN: {
            const auto * msg = static_cast<const GcStoreMsgLogin *>(record);
            const bool right = !wcscmp(msg->password, account->password.c_str()) && msg->login[0];
            const uint32_t word = 0;
            Reply(conn, serial, right ? 0 : GC_RESULT_BAD_CREDENTIALS, 4, &word);
            break;
        }
        case GC_STORE_MSG_CREATE: {
            const auto * msg = static_cast<const GcStoreMsgCreate *>(record);
            const uint32_t word = 0;
            Reply(conn, serial, msg->login[0] && msg->password[0] && msg->email[0] ? 0 : GC_RESULT_BAD_CREDENTIALS, 4, &word);
            break;
        }
        case GC_STORE_MSG_BILLING: {
            const auto * msg = static_cast<const GcStoreMsgBilling *>(record);
            ShopPurchaseReply purchase = {};
            purchase.error = OrderResult(msg->cardNumber);
            purchase.currency = account->storeCurrency;
            if (!purchase.error) {
                purchase.receipt = ++srv->receipts;
                const float total = OrderTotal(msg->count, msg->serverIds, msg->counts);
                purchase.amounts[0] = total;
                purchase.amounts[2] = total;
                purchase.amounts[4] = total;
            }
            Reply(conn, serial, purchase.error, sizeof(purchase) - 4, &purchase.unused);
            if (srv->report)
                srv->report("store order", account->name.c_str(), purchase.error);
            break;
        }
        case GC_STORE_MSG_PHONE_PAY: {
            const auto * msg = static_cast<const GcStoreMsgPhonePay *>(record);
            ShopPurchaseReply purchase = {};
            purchase.error = OrderResult(msg->text);
            purchase.currency = account->storeCurrency;
            if (!purchase.error) {
                purchase.receipt = ++srv->receipts;
                purchase.amounts[0] = purchase.amounts[2] = purchase.amounts[4] = ItemPrice(msg->serverId);
            }
            Reply(conn, serial, purchase.error, sizeof(purchase) - 4, &purchase.unused);
            if (srv->report)
                srv->report("phone order", account->name.c_str(), purchase.error);
            break;
        }
        case GC_STORE_MSG_PHONE_INFO: {
            // Currency 0, the server product id in the word after it, the
            // language "GB" and both methods' instructions.
            ShopPhoneInfoReply info = {};
            info.unused = static_cast<const GcStoreMsgPhoneInfo *>(record)->serverId;
            wcscpy(info.language, L"GB");
            wcscpy(info.method1Text, L"Text ZQ to 80080");
            wcscpy(info.method0Text, L"Call 0900 55501");
            Reply(conn, serial, 0, sizeof(info) - 4, &info.currency);
            break;
        }
        case GC_STORE_MSG_SUBTOTAL: {
            // The purchase reply's layout, then the payment options.
            const auto * msg = static_cast<const GcStoreMsgSubtotal *>(record);
            ShopSubtotalReply sub = {};
            if (account->subtotalErrors) {
                --account->subtotalErrors;
                Reply(conn, serial, account->subtotalError, sizeof(sub) - 4, &sub.amounts.unused);
                break;
            }
            const float total = OrderTotal(msg->count, msg->serverIds, msg->counts);
            sub.amounts.currency = account->storeCurrency;
            sub.amounts.amounts[0] = total;
            sub.amounts.amounts[4] = total;
            static const uint32_t s_kinds[] = { 1, 3, 4, 8, 9, 12, 13 };
            sub.optionCount = (uint32_t)std::size(s_kinds);
            for (unsigned i = 0; i < std::size(s_kinds); ++i) {
                sub.cardKinds[i] = s_kinds[i];
                sub.optionValues[i] = -1;
            }
            Reply(conn, serial, 0, sizeof(sub) - 4, &sub.amounts.unused);
            break;
        }
        case GC_STORE_MSG_CLOSE:
            Reply(conn, serial, 0);
            break;
        default:
            break;
    }
    return 1;
}
