// The in-game store's shop state: the cart of products (rows of the
// store's product table), the currency and discount the server announced,
// the store's flag word and the chosen edition; and the purchase rules that
// decide how many more units of a product the account may buy.
//
// The shop tells the store's pages of its changes through the broadcast
// procedure the store screen gives it (STORE_MSG_* with their values).
#pragma once

#include "engine/frame/frame.h"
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

// The shop state's first word: its cart's first entry. The cart ends that
// many entries on (cartCount); the cart panel and the cart's validity test
// walk it from here.
inline const StoreCartEntry * ObjGetFirstWord (const StoreShop & shop) {
    return shop.cart;
}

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
// Whether the category pages list a product: one the server's item list
// priced in the shop's currency, of the player's region or of none.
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

// ---------------------------------------------------------------------------
// The store screen: the Game frame's child UI_GAME_CHILD_STORE (style
// FRAME_STYLE_VIEW), which draws its backdrop behind its pages, keeps the
// shop state and the screen's states, sends the store's transactions and
// shows their wait boxes and errors. It notifies its parent
// STORE_NOTIFY_CLOSED when it closes.

enum EStoreState : unsigned {
    STORE_STATE_CHECKOUT,
    STORE_STATE_CONFIRM,
    STORE_STATE_CREATE_LOGIN,
    STORE_STATE_CREATE_NEW,
    STORE_STATE_LINK_CHOICE,
    STORE_STATE_LINK_LOGIN,
    STORE_STATE_PHONE,
    STORE_STATE_PROMO,
    STORE_STATE_START_PAGE,
    STORE_STATE_STORE_START,
    STORE_STATE_STORE_LAST,
    STORE_STATES
};

// The store frame's children: the pages (one per named frame) and the
// dialogs.
enum EStoreChild : int32_t {
    STORE_CHILD_BTN_CANCEL,
    STORE_CHILD_BTN_NEXT,
    STORE_CHILD_BTN_PREV,
    STORE_CHILD_BTN_SHOP_PREV,
    STORE_CHILD_CATEGORIES,
    STORE_CHILD_CHECKOUT,
    STORE_CHILD_CHECKOUT_NEXT,
    STORE_CHILD_CONFIRM,
    STORE_CHILD_CREATE_LOGIN,
    STORE_CHILD_CREATE_NEW,
    STORE_CHILD_NEW_NEXT,
    STORE_CHILD_LINK_EXISTING,
    STORE_CHILD_LOGIN_NEXT,
    STORE_CHILD_LOGO,
    STORE_CHILD_PHONE_PAYMENT,
    STORE_CHILD_PROMO,
    STORE_CHILD_NAV_BAR,
    STORE_CHILD_START_PAGE,
    STORE_CHILD_STORE,
    STORE_CHILD_TOP_BAR,
    STORE_CHILD_WARNING,
    STORE_NAMED_FRAMES,
    STORE_CHILD_CLOSE_QUESTION = 22,
    STORE_CHILD_PURCHASE_WAIT = 23,
    STORE_CHILD_ACCOUNT_WAIT = 24,
    STORE_CHILD_OPEN_WAIT = 25,
    STORE_CHILD_INACTIVITY = 26,
    STORE_CHILD_ERROR_STATUS = 27, // replies to open, login and creation
    STORE_CHILD_ERROR_ITEMS = 28,
    STORE_CHILD_ERROR_PURCHASE = 29,
    STORE_CHILD_ERROR_UNAVAILABLE = 30,
    STORE_CHILD_ERROR_PHONE = 31,
};

constexpr uint32_t STORE_NOTIFY_CLOSED = 6;

// The store frame's create parameter.
struct StoreCreateParam {
    uint32_t openArgument; // sent with the store-open transaction
    uint32_t shopFlags; // StoreShopSetFlags
    uint32_t showPromo; // 1: the first item list opens the promotion page
};

int32_t StoreProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The records the account and payment pages fill for the store frame's
// requests (messages STORE_PAGE_MSG_FILL, STORE_PAGE_MSG_FILL_LOGIN); wide
// strings hold the stated characters with the terminator. The store frame
// zeroes each once its transaction has them.
constexpr uint32_t STORE_PAGE_MSG_FILL = 70; // account and billing records; Confirm: the reply
constexpr uint32_t STORE_PAGE_MSG_FILL_LOGIN = 71; // login record; Checkout: the cart changed
struct StoreLoginRecord {
    wchar_t login[36];
    wchar_t password[16];
};
struct StoreAccountRecord {
    uint32_t birthYear, birthMonth, birthDay, choice;
    wchar_t login[36];
    wchar_t password[16];
    wchar_t textA[256];
    wchar_t textB[32];
    wchar_t firstName[28];
    wchar_t lastName[28];
    wchar_t address1[32];
    wchar_t address2[32];
    wchar_t city[28];
    wchar_t state[32];
    wchar_t province[32];
    wchar_t country[28];
    wchar_t extra[28];
    wchar_t postal[12];
    wchar_t phone[20];
    wchar_t email[64];
    uint32_t offers;
};
struct StoreBillingRecord {
    uint32_t count;
    uint32_t serverIds[CONST_STORE_ITEMS];
    uint32_t counts[CONST_STORE_ITEMS];
    uint32_t cardKind;
    wchar_t securityCode[6];
    uint32_t issue, startMonth, startYear;
    wchar_t name[64];
    wchar_t address[64];
    wchar_t city[28];
    wchar_t state[3];
    wchar_t province[28];
    wchar_t country[3];
    wchar_t countryText[28];
    wchar_t cardNumber[64];
    wchar_t postal[12];
    wchar_t expiry[64];
    wchar_t kind12a[64];
    wchar_t kind12b[64];
    wchar_t kind12c[10];
};

// The backdrop's choice for a state and shown product: model 0..4, the
// colour and the music parameter (0: the music stays).
struct StoreBackdrop {
    unsigned model;
    uint8_t color[3];
    uint32_t music;
};
StoreBackdrop StoreGetBackdrop (unsigned state, unsigned product);
constexpr uint32_t STORE_MUSIC_CLOSED = 0xf1145736;

// ---------------------------------------------------------------------------
// Product files: one program-wide cache of the product files asked for.
// The first request for an id asks the downloader for it; the cache holds
// at most STORE_FILES_MAX ids (one more is refused, logged, and answers 0).
constexpr unsigned STORE_FILES_MAX = 1024;
// 1 when the file's data is there, 0 when not (yet); id 0 answers 0.
int StoreFileRequest (uint32_t fileId, bool closeWhenLoaded);
inline int StoreFileRequestClose (uint32_t fileId) {
    return StoreFileRequest(fileId, true);
}
// Files 1-4 of every row from first to last that fits the region, kept
// open.
void StoreFilesRequestCategory (unsigned first, unsigned last);
void StoreFilesRelease ();
unsigned StoreFilesCount ();
// The current store region code (1..6).
unsigned StoreGetRegion ();

// ---------------------------------------------------------------------------
// The store's controls and classes.

// Tab button: the create parameter is its coded label; messages 70 click,
// 71 (msg: bool as a word) glow, 72 (bool) checked; notifies 6 on a click.
constexpr uint32_t STORE_TAB_MSG_CLICK = 70;
constexpr uint32_t STORE_TAB_MSG_GLOW = 71;
constexpr uint32_t STORE_TAB_MSG_CHECK = 72;
int32_t StoreTabProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The content layer of the store's panel backgrounds and plain art: the
// bottom layer, drawn in the frame's own rectangle under its text and its
// children. (Layer 7 is the frame system's caret layer, which shows only on
// the focused frame in its blink.)
constexpr uint32_t STORE_ART_LAYER = 0;
// Classes added with FrameAddClass: the panel background (class flags 0 or
// 1 choose the art), the hover frame, and the edit filter that keeps "<"
// and ">" out of an edit box, however they come (typed, pasted, composed).
int32_t StorePanelClass (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreHoverClass (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreEditFilterProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Badge: create parameter zero or not chooses its text.
int32_t StoreBadgeProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Fly-to-cart picture: a StoreFlyParam; it destroys itself when it ends.
struct StoreFlyParam {
    uint32_t fileId;
    MathVec2 startPos;
    MathVec2 startSize;
    MathVec2 endPos;
    uint32_t unused;
    float endSide;
};
int32_t StoreFlyProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Error marker: create parameter its coded message; message 70 (bool as a
// word) error (true) or note (false) icon.
constexpr uint32_t STORE_ERROR_MSG_SET = 70;
int32_t StoreErrorProc (const FrameMsgHdr & hdr, void * msg, void * result);
struct HGrMaterial__ * StoreMaterialFromFile (const wchar_t path[], bool greyed);
void UiPlayClickSound ();
constexpr uint32_t STORE_SOUND_CLICK = 175330;

// ---------------------------------------------------------------------------
// The pages.

// Navigation buttons (base UiCtlBtnProc).
int32_t StoreBtnCancelProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreBtnNextProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreBtnCheckoutProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreBtnPrevProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreWarningProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreLogoProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreTopBarProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The receipt: message 70 with the ShopPurchaseReply; notifies 7 (go on
// shopping) and 6 (close the store).
int32_t StoreConfirmProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The promotion page: notifies 6 on a click in its headline (child 5).
int32_t StorePromoProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t STORE_PROMO_CHILD_HEADLINE = 5;
// The product display of the catalogue states; message 70 resets it.
int32_t StoreDisplayProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Category tabs and the product list panel.
constexpr uint32_t STORE_TEXT_CATEGORY[CONST_STORE_CATEGORIES] = { 32943, 32944 };
int32_t StoreCategoriesProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreListHeaderProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A product's row in the list (create parameter: the product id): its name
// and price; a click broadcasts STORE_MSG_SELECT_ITEM with the product.
int32_t StoreListRowProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t STORE_LIST_ROW_CHILD_NAME = 0;
constexpr int32_t STORE_LIST_ROW_CHILD_PRICE = 1;
// The front page with its banner and featured panels.
int32_t StoreStartPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreBannerProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreFeaturedProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreFeaturedHeadProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A featured product (create parameter: the product id): its name over its
// price at their width; a click shows the product on its category's page.
int32_t StoreFeaturedItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr int32_t STORE_START_CHILD_BANNER = 0;
constexpr int32_t STORE_START_CHILD_VIEW = 2;
// The banner's kind and the product its click shows (CONST_STORE_NO_ITEM:
// none) for the shop's flag word and the account's second access mask.
unsigned StoreBannerKind (uint32_t flags, uint32_t accessExtra);
unsigned StoreBannerProduct (uint32_t flags, uint32_t accessExtra);
struct StoreBannerLook {
    uint32_t art;
    uint32_t title; // 0: none
    uint32_t subtitle;
    uint32_t subtitleStyle;
    uint32_t subtitleColor;
};
StoreBannerLook StoreGetBannerLook (unsigned kind);

// The pages of the account, payment, cart and product details screens
// (the navigation bar, the checkout page, the account pages, the phone
// payment page, the order totals and the product details).
int32_t StoreNavBarProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreCheckoutProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreCreateLoginProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreCreateNewProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreLinkExistingProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StorePhoneProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The phone service's help page (link 0 privacy, 1 support, 2 terms) for a
// product, method and language index; false when there is none.
bool StorePhoneHelpAddress (unsigned link, uint32_t product, uint32_t method, uint32_t language, char out[], unsigned chars);
int32_t StoreTotalsProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The checkout page's children.
constexpr int32_t STORE_CHECKOUT_CHILD_CART = 0;
constexpr int32_t STORE_CHECKOUT_CHILD_CARD = 1;
constexpr int32_t STORE_CHECKOUT_CHILD_ADDRESS = 2;
constexpr int32_t STORE_CHECKOUT_CHILD_TOTALS = 3;
constexpr int32_t STORE_CHECKOUT_CHILD_ERROR = 6;
int32_t StoreCardPanelProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreAddressPanelProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreDetailsProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The product details page: STORE_PAGE_MSG_FILL (product id) shows a
// product; it notifies its parent 6 with nine words (file 1, the
// description's position and size as floats, the rest for the parent) when
// the product goes into the cart.
constexpr int32_t STORE_DETAILS_CHILD_ADD = 0;
constexpr int32_t STORE_DETAILS_CHILD_PHONE = 1;
constexpr int32_t STORE_DETAILS_CHILD_PREVIEW = 2;
constexpr int32_t STORE_DETAILS_CHILD_REASON = 3;
constexpr int32_t STORE_DETAILS_CHILD_PRICE = 4;
constexpr int32_t STORE_DETAILS_CHILD_DESCRIPTION = 7;
constexpr int32_t STORE_DETAILS_CHILD_SKILL_TOGGLE = 8;
constexpr int32_t STORE_DETAILS_CHILD_SKILLS = 9;
constexpr uint32_t STORE_DETAILS_MSG_GET_PRODUCT = 72; // result: int32_t, -1 none
// The coded reason a product cannot be added (StoreShopGetAddReason 1..5).
const wchar_t * StoreDetailsReasonText (unsigned product, unsigned reason);
// The skill list of a skill-unlocking product: STORE_SKILLS_MSG_SHOW
// (product id) fills it and answers the two counts the description shows.
constexpr uint32_t STORE_SKILLS_MSG_SHOW = 70; // result: StoreSkillCounts
struct StoreSkillCounts {
    uint32_t a, b;
};
int32_t StoreSkillListProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Its group headers (create parameter: the profession) and rows: a row
// shows the pair of entries STORE_SKILLS_MSG_SHOW points at (the second
// all zero for none).
struct StoreSkillEntry {
    uint32_t chapter;
    wchar_t name[128]; // empty until decoded
    uint32_t profession;
    uint32_t skillId;
};
int32_t StoreSkillGroupProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreSkillRowProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The order of the country and state lists: "__", "CA", "FR", "DE", "IT",
// "ES", "GB", "US" first in that order, then by name ignoring case.
bool StoreCountryBefore (const wchar_t codeA[], const wchar_t nameA[], const wchar_t codeB[], const wchar_t nameB[]);
// At least 8 characters starting with a letter, a character other than a
// letter among characters 2 to 16, and the confirmation the same ignoring
// case (over 16 characters).
bool StorePasswordIsGood (const wchar_t password[], const wchar_t confirmation[]);

// NavBar messages from the store frame: 71 answers the cart rectangle
// (MathRect), 72 presses close again, 73 (bool as a word) the cart tab's
// glow.
constexpr uint32_t STORE_NAV_MSG_CART_RECT = 71;
constexpr uint32_t STORE_NAV_MSG_CLOSE_AGAIN = 72;
constexpr uint32_t STORE_NAV_MSG_GLOW = 73;
constexpr uint32_t STORE_NAV_NOTIFY_CHECKOUT = 70;
constexpr uint32_t STORE_NAV_NOTIFY_CLOSE = 71;
constexpr int32_t STORE_NAV_CHILD_CART = 0;
constexpr int32_t STORE_NAV_CHILD_CHECKOUT = 1;
constexpr int32_t STORE_NAV_CHILD_CLOSE = 2;
constexpr int32_t STORE_NAV_CHILD_PANEL = 3;

// The cart panel: one row per cart entry, with checkout (child 1) and hide
// (child 2) buttons; compact (style 0x1000) on the checkout page, without
// the buttons. Its rows (StoreCartRowProc, create parameter the product)
// have a remove button (child 0), the count field (child 1), the name
// (child 2), the price (child 3) and a picture (child 4).
int32_t StoreCartPanelProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t StoreCartRowProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t STORE_CART_STYLE_COMPACT = 0x1000;
constexpr uint32_t STORE_CART_NOTIFY_FILLED = 70; // value: the cart is not empty
constexpr uint32_t STORE_CART_NOTIFY_CHECKOUT = 71;
constexpr uint32_t STORE_CART_NOTIFY_HIDE = 72;
// The price display (a marked-up text): the create parameter is an optional
// StorePriceRecord; STORE_PRICE_MSG_SET (record) shows another.
int32_t StorePriceProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t STORE_PRICE_MSG_SET = 78;
