// The in-game store's channel on the authentication connection (protocol
// 3, net/PROTOCOL.md): its transactions, the reply records the store reads
// and the wire records, for the client and the loopback server mirrored.
//
// Every transaction ends with one EVENT_MESSAGE to the active context, its
// code the reply id and its data {u32 error, payload}: error 1
// (GC_RESULT_CANCELLED, with a zeroed payload) for a transaction cancelled,
// dropped with its connection or started without a logged-in one, GC_STORE_RESULT_SERVER (with a zeroed payload, logged) for a
// reply that does not fit its layout. Payment and account data (card
// numbers, security codes, passwords, phone numbers) leave only on the
// enciphered connection: the records that carry them are zeroed once sent,
// and none of them is logged.
#pragma once

#include "net/msg/msg.h"

#include <cstdint>

// Reply ids (EVENT_MESSAGE codes).
constexpr uint32_t GC_STORE_REPLY_STATUS = 55; // open {error}; login, creation {error, word}
constexpr uint32_t GC_STORE_REPLY_ITEMS = 56; // ShopItemsReply
constexpr uint32_t GC_STORE_REPLY_PURCHASE = 59; // ShopPurchaseReply
constexpr uint32_t GC_STORE_REPLY_SUBTOTAL = 60; // 168 bytes
constexpr uint32_t GC_STORE_REPLY_CLOSE = 62; // {error}
constexpr uint32_t GC_STORE_REPLY_PHONE_INFO = 190; // 92 bytes
constexpr uint32_t GC_STORE_REPLY_PHONE_PURCHASE = 201; // ShopPurchaseReply
constexpr unsigned GC_STORE_SUBTOTAL_BYTES = 168;
constexpr unsigned GC_STORE_PHONE_INFO_BYTES = 92;

// Transactions (GcTransId).
constexpr uint32_t GC_TRANS_STORE_OPEN = 0x8000001c;
constexpr uint32_t GC_TRANS_STORE_ITEMS = 0x8000001d;
constexpr uint32_t GC_TRANS_STORE_CREATE = 0x8000001e;
constexpr uint32_t GC_TRANS_STORE_LOGIN = 0x8000001f;
constexpr uint32_t GC_TRANS_STORE_BILLING = 0x80000020;
constexpr uint32_t GC_TRANS_STORE_PHONE_PAY = 0x80000021;
constexpr uint32_t GC_TRANS_STORE_PHONE_INFO = 0x80000022;
constexpr uint32_t GC_TRANS_STORE_SUBTOTAL = 0x80000023;
constexpr uint32_t GC_TRANS_STORE_CLOSE = 0x80000024;

// Errors beyond the login's.
constexpr uint32_t GC_STORE_RESULT_NO_ACCOUNT = 176; // no store account is linked
constexpr uint32_t GC_STORE_RESULT_UNAVAILABLE = 11; // shown with its own dialog
constexpr uint32_t GC_STORE_RESULT_DECLINED = 12; // a payment refused
constexpr uint32_t GC_STORE_RESULT_SERVER = 250; // a reply outside its layout

// The most store transactions under way at once; one more ends at once
// with error 1, logged.
constexpr unsigned GC_STORE_TRANS_MAX = 16;

// The item list's limits.
constexpr unsigned NET_SHOP_CURS = 4;
constexpr unsigned NET_SHOP_DISCOUNTS = 4;
constexpr unsigned NET_SHOP_ITEMS = 78;
constexpr unsigned NET_SHOP_SLOTS = 128;
constexpr unsigned NET_SHOP_TAIL_WORDS = 1024;
// The most products of one order.
constexpr unsigned GC_STORE_ORDER_MAX = 128;

struct ShopItemsReply {
    uint32_t error;
    uint32_t currency; // < NET_SHOP_CURS
    uint32_t discount; // < NET_SHOP_DISCOUNTS
    uint32_t itemCount; // <= NET_SHOP_ITEMS
    uint32_t serverIds[NET_SHOP_SLOTS];
    float prices1[NET_SHOP_CURS][NET_SHOP_SLOTS];
    float prices2[NET_SHOP_CURS][NET_SHOP_SLOTS];
    float prices3[NET_SHOP_CURS][NET_SHOP_SLOTS];
    uint32_t tail[NET_SHOP_TAIL_WORDS];
};
static_assert(sizeof(ShopItemsReply) == 10768);

struct ShopPurchaseReply {
    uint32_t error;
    uint32_t unused;
    uint32_t currency; // < NET_SHOP_CURS
    uint32_t receipt;
    float amounts[5];
};
static_assert(sizeof(ShopPurchaseReply) == 36);

// The subtotal reply (60): the purchase reply's layout, then the payment
// options the account may use: their card kinds (0 none, 1..13) and
// values (-1: none; any other preselects the option).
constexpr unsigned NET_SHOP_CARDS = 14;
constexpr uint32_t NET_SHOP_CARD_INVALID = 0;
struct ShopSubtotalReply {
    ShopPurchaseReply amounts;
    uint32_t optionCount; // < NET_SHOP_CARDS
    uint32_t cardKinds[NET_SHOP_CARDS];
    uint32_t unused1[2];
    int32_t optionValues[NET_SHOP_CARDS];
    uint32_t unused2[2];
};
static_assert(sizeof(ShopSubtotalReply) == GC_STORE_SUBTOTAL_BYTES);

// The phone payment's details (reply 190); the texts need not end within
// their fields.
struct ShopPhoneInfoReply {
    uint32_t error;
    uint32_t currency; // < NET_SHOP_CURS
    uint32_t unused;
    wchar_t language[4]; // "GB", "DE" or another
    wchar_t method1Text[20];
    wchar_t method0Text[16];
};
static_assert(sizeof(ShopPhoneInfoReply) == GC_STORE_PHONE_INFO_BYTES);

// Text slots, in characters with the terminator.
constexpr unsigned GC_STORE_NAME_CHARS = 65; // login name: 64
constexpr unsigned GC_STORE_PASSWORD_CHARS = 17; // 16
constexpr unsigned GC_STORE_CARD_CHARS = 33; // 32
constexpr unsigned GC_STORE_SECURITY_CHARS = 7; // 6
constexpr unsigned GC_STORE_EXPIRY_CHARS = 9; // 8
constexpr unsigned GC_STORE_PHONE_CODE_CHARS = 19; // 18

// The account creation's fields.
struct GcStoreAccountData {
    uint32_t birthYear;
    uint32_t birthMonth;
    uint32_t birthDay;
    uint32_t choice;
    uint32_t offers;
    const wchar_t * login; // 64
    const wchar_t * password; // 16
    const wchar_t * textA; // 256
    const wchar_t * textB; // 32
    const wchar_t * firstName; // 28
    const wchar_t * lastName; // 28
    const wchar_t * address1; // 32
    const wchar_t * address2; // 32
    const wchar_t * city; // 28
    const wchar_t * state; // 4
    const wchar_t * province; // 32
    const wchar_t * country; // 4
    const wchar_t * extra; // 28
    const wchar_t * postal; // 12
    const wchar_t * phone; // 20
    const wchar_t * email; // 64
};

// A card order's fields (null texts are empty).
struct GcStoreBillingData {
    uint32_t cardKind;
    uint32_t issue;
    uint32_t startMonth;
    uint32_t startYear;
    const wchar_t * name; // 64
    const wchar_t * address; // 64
    const wchar_t * city; // 28
    const wchar_t * state; // 4
    const wchar_t * country; // 4
    const wchar_t * cardNumber; // 32
    const wchar_t * postal; // 12
    const wchar_t * expiry; // 8: "m/yy" becomes "0m/yy"
    const wchar_t * province; // 32
    const wchar_t * countryText; // 28
    const wchar_t * kind12a; // 64
    const wchar_t * kind12b; // 64
    const wchar_t * kind12c; // 10
    const wchar_t * securityCode; // 6
};

// The transactions.
void GcStoreOpen (uint32_t argument);
void GcStoreRequestItems ();
void GcStoreRequestItemsUnlinked ();
void GcStoreLogin (const wchar_t login[], const wchar_t password[]);
void GcStoreCreateAccount (const GcStoreAccountData & data);
// count <= GC_STORE_ORDER_MAX (more ends at once with GC_STORE_RESULT_SERVER).
void GcStoreBilling (unsigned count, const uint32_t serverIds[], const uint32_t counts[], const GcStoreBillingData & data);
// A phone payment with its code text, and the phone payment's details.
void GcStorePhonePay (uint32_t serverId, uint32_t method, const wchar_t code[]);
void GcStorePhoneInfo (uint32_t serverId, uint32_t method);
// count <= GC_STORE_ORDER_MAX (more ends at once with GC_STORE_RESULT_SERVER).
void GcStoreSubtotal (unsigned count, const uint32_t serverIds[], const uint32_t counts[]);
void GcStoreClose ();
// The store transactions under way.
unsigned GcStorePending ();

// The account's access masks as the server sent them after the login
// (index 0; any other index and no account give 0).
uint64_t GcGetAccountAccess (unsigned index);
uint64_t GcGetAccountAccessExtra (unsigned index);

// Wire codes. Client to server:
constexpr uint32_t GC_STORE_MSG_OPEN = 0x20;
constexpr uint32_t GC_STORE_MSG_ITEMS = 0x21;
constexpr uint32_t GC_STORE_MSG_LOGIN = 0x22;
constexpr uint32_t GC_STORE_MSG_CREATE = 0x23;
constexpr uint32_t GC_STORE_MSG_BILLING = 0x24;
constexpr uint32_t GC_STORE_MSG_CLOSE = 0x25;
constexpr uint32_t GC_STORE_MSG_PHONE_PAY = 0x26;
constexpr uint32_t GC_STORE_MSG_PHONE_INFO = 0x27;
constexpr uint32_t GC_STORE_MSG_SUBTOTAL = 0x28;
// Server to client:
constexpr uint32_t GC_STORE_MSG_REPLY = 0x20;
constexpr uint32_t GC_STORE_MSG_ITEMS_REPLY = 0x21;
constexpr uint32_t GC_STORE_MSG_ACCESS = 0x22; // after a successful login

// One item of the item list on the wire: its server id and, per currency,
// its three prices.
struct GcStoreWireItem {
    uint32_t serverId;
    float prices[NET_SHOP_CURS][3];
};
static_assert(sizeof(GcStoreWireItem) == 52);
constexpr unsigned GC_STORE_REPLY_DATA_BYTES = GC_STORE_SUBTOTAL_BYTES - 4;

struct GcStoreMsgValue {
    uint32_t code;
    uint32_t serial;
    uint32_t value; // open: its argument; items: 0 linked, 1 unlinked
};

struct GcStoreMsgSerial {
    uint32_t code;
    uint32_t serial;
};

struct GcStoreMsgLogin {
    uint32_t code;
    uint32_t serial;
    wchar_t login[GC_STORE_NAME_CHARS];
    wchar_t password[GC_STORE_PASSWORD_CHARS];
};

struct GcStoreMsgCreate {
    uint32_t code;
    uint32_t serial;
    uint32_t birth[3];
    uint32_t choice;
    uint32_t offers;
    wchar_t login[GC_STORE_NAME_CHARS];
    wchar_t password[GC_STORE_PASSWORD_CHARS];
    wchar_t textA[257];
    wchar_t textB[33];
    wchar_t firstName[29];
    wchar_t lastName[29];
    wchar_t address1[33];
    wchar_t address2[33];
    wchar_t city[29];
    wchar_t state[5];
    wchar_t province[33];
    wchar_t country[5];
    wchar_t extra[29];
    wchar_t postal[13];
    wchar_t phone[21];
    wchar_t email[65];
};

struct GcStoreMsgBilling {
    uint32_t code;
    uint32_t serial;
    uint32_t count;
    uint32_t serverIds[GC_STORE_ORDER_MAX];
    uint32_t counts[GC_STORE_ORDER_MAX];
    uint32_t zero;
    uint32_t cardKind;
    uint32_t issue;
    uint32_t startMonth;
    uint32_t startYear;
    wchar_t name[65];
    wchar_t address[65];
    wchar_t city[29];
    wchar_t state[5];
    wchar_t country[5];
    wchar_t cardNumber[GC_STORE_CARD_CHARS];
    wchar_t postal[13];
    wchar_t expiry[GC_STORE_EXPIRY_CHARS];
    wchar_t province[33];
    wchar_t countryText[29];
    wchar_t kind12a[65];
    wchar_t kind12b[65];
    wchar_t kind12c[11];
    wchar_t securityCode[GC_STORE_SECURITY_CHARS];
};

struct GcStoreMsgPhonePay {
    uint32_t code;
    uint32_t serial;
    uint32_t serverId;
    uint32_t method;
    uint32_t one;
    wchar_t text[GC_STORE_PHONE_CODE_CHARS + 1];
};

struct GcStoreMsgPhoneInfo {
    uint32_t code;
    uint32_t serial;
    uint32_t serverId;
    uint32_t method;
};

struct GcStoreMsgSubtotal {
    uint32_t code;
    uint32_t serial;
    uint32_t count;
    uint32_t serverIds[GC_STORE_ORDER_MAX];
    uint32_t counts[GC_STORE_ORDER_MAX];
};

struct GcStoreMsgReply {
    uint32_t code;
    uint32_t serial;
    uint32_t error;
    uint32_t dataBytes; // <= GC_STORE_REPLY_DATA_BYTES
    uint8_t data[GC_STORE_REPLY_DATA_BYTES];
};

struct GcStoreMsgItemsReply {
    uint32_t code;
    uint32_t serial;
    uint32_t error;
    uint32_t currency;
    uint32_t discount;
    uint32_t itemBytes; // a whole number of GcStoreWireItem, at most NET_SHOP_ITEMS
    GcStoreWireItem items[NET_SHOP_ITEMS];
};

// The access masks, each as its low and high words.
struct GcStoreMsgAccess {
    uint32_t code;
    uint32_t access[2];
    uint32_t extra[2];
};

static_assert(sizeof(GcStoreMsgValue) == 12);
static_assert(sizeof(GcStoreMsgAccess) == 20);
static_assert(sizeof(GcStoreMsgLogin) == 172);
static_assert(sizeof(GcStoreMsgCreate) == 1420);
static_assert(sizeof(GcStoreMsgBilling) == 1924);
static_assert(sizeof(GcStoreMsgReply) == 180);
static_assert(sizeof(GcStoreMsgPhonePay) == 60);
static_assert(sizeof(GcStoreMsgSubtotal) == 1036);
static_assert(sizeof(GcStoreMsgItemsReply) == 4080);

// The channel's tables (gcauth.cpp registers them with its own).
void GcStoreRegister (void * owner, FMsgHandler handler);
