// Vendors: services, transactions, unlock offers, quotes and the guild
// services a vendor sells (net/PROTOCOL.md, "Vendor channel").
#pragma once

#include <cstdint>

struct MsgConn;

// Vendors: the services a vendor offers when an interaction starts, the
// transactions the vendor pages ask for and their outcomes
// (net/PROTOCOL.md, "Vendor channel"). Each service the server announces is
// broadcast as UI_MSG_VENDOR_SERVICE with a UiMsgVendorService that lives
// only while the broadcast is delivered; outcomes as
// UI_MSG_VENDOR_TRANSACTION_DONE {kind} and UI_MSG_VENDOR_TRANSACTION_FAILED
// {kind, error code}. A service of a kind past the table, or whose count
// says more items than its message carries, is refused (logged).
constexpr uint32_t CHAR_TRANSACTION_ACCT_NAME_SET = 0;
constexpr uint32_t CHAR_TRANSACTION_BUY = 1;
constexpr uint32_t CHAR_TRANSACTION_COLLECT = 2;
constexpr uint32_t CHAR_TRANSACTION_CRAFT = 3;
constexpr uint32_t CHAR_TRANSACTION_CUSTOMIZE = 4;
constexpr uint32_t CHAR_TRANSACTION_GUILD_ADD_SERVICE = 5;
constexpr uint32_t CHAR_TRANSACTION_GUILD_ADJUST_FACTION = 6;
constexpr uint32_t CHAR_TRANSACTION_NONE = 7; // a kind without a page
constexpr uint32_t CHAR_TRANSACTION_GUILD_REGISTER = 8;
constexpr uint32_t CHAR_TRANSACTION_GUILD_TABARD = 9;
constexpr uint32_t CHAR_TRANSACTION_LEARN_SKILL = 10;
constexpr uint32_t CHAR_TRANSACTION_SELL = 11;
constexpr uint32_t CHAR_TRANSACTION_TRADE_BUY = 12;
constexpr uint32_t CHAR_TRANSACTION_TRADE_SELL = 13;
constexpr uint32_t CHAR_TRANSACTION_UNLOCK_HERO = 14;
constexpr uint32_t CHAR_TRANSACTION_UNLOCK_ITEM = 15;
constexpr uint32_t CHAR_TRANSACTION_UNLOCK_SKILL = 16;
constexpr unsigned CHAR_TRANSACTION_KINDS = 17;
constexpr unsigned CHAR_MAX_TRANSACT_ITEM_COUNT = 16;
// The most item ids one service message carries.
constexpr unsigned CHAR_VENDOR_SERVICE_ITEMS_MAX = 128;
// The messages of the vendor channel: the client's transactions (short
// form without quantities, long form with a quantity byte an item) and the
// server's service announcement and outcomes.
constexpr uint32_t CHAR_MSG_VENDOR_TRANSACT = 81;
constexpr uint32_t CHAR_MSG_VENDOR_TRANSACT_QUANTITIES = 84;
constexpr uint32_t CHAR_MSG_VENDOR_SERVICE = 0x7e00;
constexpr uint32_t CHAR_MSG_VENDOR_DONE = 0x7e01;
constexpr uint32_t CHAR_MSG_VENDOR_FAILED = 0x7e02;
constexpr uint32_t UI_MSG_VENDOR_SERVICE = 0x100000b3; // const UiMsgVendorService *
constexpr uint32_t UI_MSG_VENDOR_TRANSACTION_FAILED = 0x100000b4; // const UiMsgVendorFailed *
constexpr uint32_t UI_MSG_VENDOR_TRANSACTION_DONE = 0x100000b9; // const uint32_t * (the kind)
// The controlled character's record was reset (no record).
constexpr uint32_t UI_MSG_CONTROLLED_RECORD_RESET = 0x1000004f;
struct UiMsgVendorService {
    uint32_t kind; // CHAR_TRANSACTION_*
    uint32_t vendorAgent;
    uint32_t value; // the gold price of kinds 4, 8 and 9
    uint32_t newInteraction; // 1 on the first service of an interaction
    // Kinds 1 and 3: the price factor, the item count and the item ids.
    float factor;
    uint32_t count;
    const uint32_t * itemIds;
    // Words 7 and 8 of the other kinds.
    uint32_t word7;
    uint32_t word8;
};
static_assert(sizeof(UiMsgVendorService) == 9 * 4);
struct UiMsgVendorFailed {
    uint32_t kind;
    uint32_t error;
};
// The transactions as the message layer packs them (a count slot, then
// the slot of the count's maximum): without quantities, and with a
// quantity byte an item.
struct CharMsgVendorTransact {
    uint32_t code, kind, goldGiven, countGiven;
    uint32_t itemsGiven[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t goldReceived, countReceived;
    uint32_t itemsReceived[CHAR_MAX_TRANSACT_ITEM_COUNT];
};
struct CharMsgVendorTransactQuantities {
    uint32_t code, kind, goldGiven, countGiven;
    uint32_t itemsGiven[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t quantityCountGiven;
    uint8_t quantitiesGiven[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t goldReceived, countReceived;
    uint32_t itemsReceived[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t quantityCountReceived;
    uint8_t quantitiesReceived[CHAR_MAX_TRANSACT_ITEM_COUNT];
};
// The outcomes as the server sends them: the transaction's kind, and the
// error of a refused one.
struct CharMsgVendorDone {
    uint32_t code;
    uint32_t kind;
};
struct CharMsgVendorFailed {
    uint32_t code;
    UiMsgVendorFailed failed;
};
// The message the loopback server and the tests send: kind, vendor, value,
// new interaction, price factor, count and up to
// CHAR_VENDOR_SERVICE_ITEMS_MAX item ids.
struct CharMsgVendorService {
    uint32_t code;
    uint32_t kind;
    uint32_t vendorAgent;
    uint32_t value;
    uint32_t newInteraction;
    float factor;
    uint32_t count;
    uint32_t itemIds[CHAR_VENDOR_SERVICE_ITEMS_MAX];
};
// Handlers of the server's vendor messages (registered by the client).
unsigned CharCliOnVendorService (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnVendorDone (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnVendorFailed (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// A vendor transaction: gold and items given, gold and items received, at
// most CHAR_MAX_TRANSACT_ITEM_COUNT items a side, quantities (or null) of
// 1 to 255. A quantities list for the items given whose every entry is the
// item's stack is dropped; with no list left the short form goes, else the
// long one with 1 for each item of a side without a list. Refused (false,
// logged) past those bounds, without a controlled character or a game
// connection; dropped (false, logged) while the character is blocked.
bool CharCliVendorTransact (uint32_t kind, uint32_t goldGiven, unsigned countGiven, const uint32_t itemsGiven[], const uint32_t quantitiesGiven[], uint32_t goldReceived, unsigned countReceived, const uint32_t itemsReceived[], const uint32_t quantitiesReceived[]);
// The last transaction asked for (whether or not the connection took it).
struct CharVendorRequest {
    uint32_t code; // 81 or 84
    uint32_t kind;
    uint32_t goldGiven;
    uint32_t countGiven;
    uint32_t itemsGiven[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t quantitiesGiven[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t goldReceived;
    uint32_t countReceived;
    uint32_t itemsReceived[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t quantitiesReceived[CHAR_MAX_TRANSACT_ITEM_COUNT];
    unsigned count;
};
void CharCliGetLastVendorRequest (CharVendorRequest * request);
// The heroes a vendor offers for unlocking, broadcast as
// UI_MSG_VENDOR_HERO_OFFER: count entries of CHAR_HERO_OFFER_WORDS words
// each (word 0 the hero id, 3 its profession, 5 and 6 its model, 8 its
// flags: bit 1 unlocked), living only while the broadcast is delivered.
constexpr unsigned CHAR_HERO_OFFER_WORDS = 30;
constexpr uint32_t CHAR_HERO_OFFER_UNLOCKED = 2;
constexpr uint32_t UI_MSG_VENDOR_HERO_OFFER = 0x100000fd; // const UiMsgVendorHeroOffer *
struct UiMsgVendorHeroOffer {
    uint32_t kind;
    uint32_t count;
    const uint32_t * entries;
};
// The skills a vendor offers for unlocking, broadcast as
// UI_MSG_VENDOR_UNLOCK_SKILL_OFFER: those the account has already unlocked,
// then those it may unlock, living only while the broadcast is delivered.
constexpr uint32_t UI_MSG_VENDOR_UNLOCK_SKILL_OFFER = 0x100001f8; // const UiMsgVendorUnlockSkillOffer *
struct UiMsgVendorUnlockSkillOffer {
    uint32_t kind;
    uint32_t unlockedCount;
    const uint32_t * unlocked;
    uint32_t lockedCount;
    const uint32_t * locked;
};
// The components a vendor offers for unlocking, broadcast as
// UI_MSG_VENDOR_UNLOCK_ITEM_OFFER: count item ids, living only while the
// broadcast is delivered. A component of the offer that the server
// replaces by another (new id 0: removed) is broadcast as
// UI_MSG_VENDOR_UNLOCK_ITEM_REPLACED.
constexpr uint32_t UI_MSG_VENDOR_UNLOCK_ITEM_OFFER = 0x100001ba; // const UiMsgVendorUnlockItemOffer *
constexpr uint32_t UI_MSG_VENDOR_UNLOCK_ITEM_REPLACED = 0x100001bb; // const UiMsgVendorUnlockItemReplaced *
struct UiMsgVendorUnlockItemOffer {
    uint32_t kind;
    uint32_t count;
    const uint32_t * itemIds;
};
struct UiMsgVendorUnlockItemReplaced {
    uint32_t kind;
    uint32_t oldItemId;
    uint32_t newItemId;
};
// The unlock offers arrive in pieces (CHAR_MSG_UNLOCK_OFFER {kind, flags,
// words}), each small enough for one output window: the first piece of an
// offer has CHAR_UNLOCK_OFFER_FIRST, the last CHAR_UNLOCK_OFFER_LAST (a
// one-piece offer both), and every piece carries whole entries of its
// kind: a hero {hero id, profession, model word 5, model word 6, flags}, a
// component {item id}, a skill {skill id, CHAR_UNLOCK_OFFER_SKILL_UNLOCKED
// in the top bit for one already unlocked}. The client collects one offer
// of each kind at a time and broadcasts it once its last piece is in: the
// heroes as UI_MSG_VENDOR_HERO_OFFER, the components as
// UI_MSG_VENDOR_UNLOCK_ITEM_OFFER, the skills as UI_MSG_VENDOR_UNLOCK_SKILL_OFFER.
// Entries past CHAR_UNLOCK_OFFER_ENTRIES_MAX are dropped; a piece of
// another kind, with more than CHAR_UNLOCK_OFFER_PIECE_WORDS words or
// broken entries, or one that continues no offer is refused; a first piece
// drops an offer that did not end (each logged).
constexpr uint32_t CHAR_MSG_UNLOCK_OFFER = 0x7e08;
constexpr uint32_t CHAR_UNLOCK_OFFER_FIRST = 1;
constexpr uint32_t CHAR_UNLOCK_OFFER_LAST = 2;
constexpr unsigned CHAR_UNLOCK_OFFER_PIECE_WORDS = 320;
constexpr unsigned CHAR_UNLOCK_OFFER_ENTRIES_MAX = 512;
constexpr unsigned CHAR_UNLOCK_OFFER_HERO_WORDS = 5;
constexpr uint32_t CHAR_UNLOCK_OFFER_SKILL_UNLOCKED = 0x80000000;
struct CharMsgUnlockOffer {
    uint32_t code;
    uint32_t kind;
    uint32_t flags;
    uint32_t count;
    uint32_t words[CHAR_UNLOCK_OFFER_PIECE_WORDS];
};
unsigned CharCliOnUnlockOffer (void * owner, MsgConn * conn, const void * record, unsigned bytes);
// Forgets the offers not yet whole.
void CharCliUnlockOfferReset (); // Only the tests call this.
// Traders quote before they trade: a page asks for a quote (or, estimate
// only, for price estimates of up to 16 items) with message 83 and drops
// a quote it will not use with message 82 (kinds 12 and 13 only; refused,
// logged, for another kind, more than 16 items a side, or without a
// controlled character or a game connection). The server answers with a
// price list (0x7e03 {kind, item ids, prices}, at most
// CHAR_VENDOR_PRICE_LIST_MAX, both lists of one length: else refused,
// logged) broadcast as UI_MSG_VENDOR_PRICE_LIST, and a quote (0x7e04
// {item, price}) broadcast as UI_MSG_VENDOR_QUOTE. A price of 0 is not
// known.
constexpr uint32_t CHAR_MSG_VENDOR_CANCEL_QUOTE = 82;
constexpr uint32_t CHAR_MSG_VENDOR_REQUEST_QUOTE = 83;
constexpr uint32_t CHAR_MSG_VENDOR_PRICE_LIST = 0x7e03;
constexpr uint32_t CHAR_MSG_VENDOR_QUOTE = 0x7e04;
constexpr unsigned CHAR_VENDOR_PRICE_LIST_MAX = 128;
constexpr uint32_t UI_MSG_VENDOR_PRICE_LIST = 0x100000b7; // const UiMsgVendorPriceList *
constexpr uint32_t UI_MSG_VENDOR_QUOTE = 0x100000bb; // const UiMsgVendorQuote *
struct UiMsgVendorPriceList {
    uint32_t kind;
    uint32_t count;
    const uint32_t * itemIds;
    const uint32_t * prices;
};
struct UiMsgVendorQuote {
    uint32_t itemId;
    uint32_t price;
};
// The quote request as the client sends it (each list's count slot, then
// the slots of its most items), and the quote as the server sends it.
struct CharMsgVendorRequestQuote {
    uint32_t code;
    uint32_t kind;
    uint32_t estimateOnly;
    uint32_t goldGiven;
    uint32_t countGiven;
    uint32_t itemsGiven[CHAR_MAX_TRANSACT_ITEM_COUNT];
    uint32_t goldReceived;
    uint32_t countReceived;
    uint32_t itemsReceived[CHAR_MAX_TRANSACT_ITEM_COUNT];
};
struct CharMsgVendorQuote {
    uint32_t code;
    UiMsgVendorQuote quote;
};
// The price list as the server sends it.
struct CharMsgVendorPriceList {
    uint32_t code;
    uint32_t kind;
    uint32_t count;
    uint32_t itemIds[CHAR_VENDOR_PRICE_LIST_MAX];
    uint32_t priceCount;
    uint32_t prices[CHAR_VENDOR_PRICE_LIST_MAX];
};
unsigned CharCliOnVendorPriceList (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned CharCliOnVendorQuote (void * owner, MsgConn * conn, const void * record, unsigned bytes);
bool CharCliVendorRequestQuote (uint32_t kind, bool estimateOnly, uint32_t goldGiven, unsigned countGiven, const uint32_t itemsGiven[], uint32_t goldReceived, unsigned countReceived, const uint32_t itemsReceived[]);
bool CharCliVendorCancelQuote (uint32_t kind);
// The last quote request asked for, as it went (whether or not the
// connection took it), with how many were asked for; and how many quote
// drops were asked for.
struct CharVendorQuoteRequest : CharMsgVendorRequestQuote {
    unsigned count;
};
void CharCliGetLastQuoteRequest (CharVendorQuoteRequest * request);
unsigned CharCliGetQuoteDrops ();
// The guild services a vendor sells, on the game connection:
// CHAR_MSG_GUILD_BUY_SERVICE {service, gold, items (at most
// CHAR_MAX_TRANSACT_ITEM_COUNT)}, CHAR_MSG_GUILD_ADJUST_FACTION {0,
// faction, points}, CHAR_MSG_GUILD_REGISTER {price, name
// (CHAR_GUILD_NAME_CHARS), tag (CHAR_GUILD_TAG_CHARS)} (both cut to fit),
// CHAR_MSG_GUILD_SET_CAPE {price, the seven cape words}, and the account's
// display name CHAR_MSG_ACCOUNT_NAME_SET {0, name (CHAR_ACCOUNT_NAME_CHARS,
// cut to fit)}. Each answers with the vendor outcomes of its kind. False
// (logged) when nothing was sent: no game connection, more items than a
// transaction carries, or a service past the guild services.
constexpr uint32_t CHAR_MSG_GUILD_BUY_SERVICE = 59;
constexpr uint32_t CHAR_MSG_GUILD_ADJUST_FACTION = 60;
// 61 and 63 carry the build (CHAR_MSG_SECONDARY_PROF, CHAR_MSG_SKILL_BAR).
constexpr uint32_t CHAR_MSG_GUILD_REGISTER = 91;
constexpr uint32_t CHAR_MSG_GUILD_SET_CAPE = 89;
constexpr uint32_t CHAR_MSG_ACCOUNT_NAME_SET = 85;
constexpr unsigned CHAR_GUILD_SERVICES = 15;
constexpr unsigned CHAR_GUILD_NAME_CHARS = 32;
constexpr unsigned CHAR_GUILD_TAG_CHARS = 6;
constexpr unsigned CHAR_ACCOUNT_NAME_SET_CHARS = 122;
constexpr unsigned CHAR_CAPE_WORDS = 7;
bool CharCliGuildBuyService (uint32_t service, uint32_t gold, unsigned itemCount, const uint32_t items[]);
bool CharCliGuildAdjustFaction (uint32_t zero, uint32_t faction, uint32_t points);
bool CharCliGuildRegister (uint32_t price, const wchar_t name[], const wchar_t tag[]);
bool CharCliGuildSetCape (uint32_t price, const uint32_t cape[CHAR_CAPE_WORDS]);
bool CharCliVendorSetAccountName (uint32_t zero, const wchar_t name[]);
