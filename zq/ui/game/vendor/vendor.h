// The vendor window: one page (a tab) per service a vendor offers, the
// merchant's buy and sell pages, and the controls the pages share: the
// item cell, the quantity control, the player inventory panel with its bag
// toggles, and the item-type and profession selector buttons.
//
// The character client broadcasts each service the server announces
// (UI_MSG_VENDOR_SERVICE); the game view opens the window with
// VnOpenService, which adds the service's page. A page sends its request
// through the character client and waits for the outcome of its own kind.
// Server data is checked where it enters: a kind without a page, a price
// out of range and a bag slot past the bags are refused with a log line.
#pragma once

#include "base/rtl/array.h"
#include "engine/frame/frame.h"
#include "zq/char/cli/charvendor.h"
#include "zq/const/const.h"

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// The window and its service pages.

// The paged control, the window's one child.
constexpr int32_t VN_CHILD_PAGES = 0;
constexpr uint32_t VN_PAGES_STYLE = 0x2280;
// Private message: {const UiMsgVendorService *} adds the service's page;
// result (optional): the page frame, 0 when the kind has no page or the
// window holds VN_PAGES_MAX pages already (logged).
constexpr uint32_t VN_MSG_ADD_SERVICE = 70;
// The most pages one window holds: two of every kind.
constexpr unsigned VN_PAGES_MAX = 2 * CHAR_TRANSACTION_KINDS;
// Sent to every page when the player switches tabs.
constexpr uint32_t VN_PAGE_MSG_TAB_CHANGED = 70;
// A page's notification that asks the window to close.
constexpr uint32_t VN_PAGE_NOTIFY_CLOSE = 6;
// The window's user word: 1 once it has the large form.
constexpr uint32_t VN_USER_BIG = 1;
constexpr uint32_t VN_DIALOG_CLASS_FLAG_BIG = 4;
constexpr uint32_t VN_TEXT_NO_TITLE = 3;
constexpr uint32_t VN_TEXT_NONE = 100298;
constexpr uint32_t VN_TEXT_EXIT = 967;

int32_t VnFrameProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The page procedure of a kind (null for kind 7 and past the table) and
// its tab's title text id (VN_TEXT_NONE past the table).
FrameProc VnGetServicePage (uint32_t kind);
uint32_t VnGetServiceTitle (uint32_t kind);
// Places a child by its distance from the top of its parent's client
// area of the given height (frame rectangles count y upwards).
void VnSetRectFromTop (FrameId frameId, const MathVec2 & posFromTop, const MathVec2 & size, float parentHeight);
// The failure text of an error code for a request of a kind.
uint32_t VnGetTransactionErrorText (uint32_t errorCode, uint32_t kind);
// The flag preference that keeps a bag slot's toggle: slots 0-4 to 61-64
// and 79; PREF_FLAGS for any other slot.
unsigned VnBagSlotGetPref (unsigned bagSlot);
// The game view's answer to UI_MSG_VENDOR_SERVICE: opens or reuses the
// dialog of the service's kind ("NPCInteract" for kind 6, "Vendor" for the
// others) and adds the page. A kind without a page opens nothing (logged).
// Returns the window, or 0.
FrameId VnOpenService (FrameId view, const UiMsgVendorService & service);

// The completion sounds.
constexpr uint32_t VN_SOUND_BUY = 0x23577;
constexpr uint32_t VN_SOUND_CRAFT = 0x23578;
constexpr uint32_t VN_SOUND_SELL = 0x23579;
constexpr uint32_t VN_SOUND_CUSTOMIZE = 0x2357a;

// ---------------------------------------------------------------------------
// The item cell and the quantity control.

constexpr uint32_t VN_ITEM_STYLE_DETAIL = 0x1000;
constexpr uint32_t VN_ITEM_STYLE_FORM = 0x2000;
constexpr int32_t VN_ITEM_CHILD_IMAGE = 0;
constexpr int32_t VN_ITEM_CHILD_SELECTION = 1;
constexpr int32_t VN_ITEM_CHILD_DESCRIPTION = 2;
constexpr int32_t VN_ITEM_CHILD_NAME = 3;
constexpr uint32_t VN_ITEM_MSG_DESELECT = 70;
constexpr uint32_t VN_ITEM_MSG_SELECT = 71;
constexpr uint32_t VN_ITEM_MSG_CLEAR = 72;
constexpr uint32_t VN_ITEM_MSG_GET_INFO = 73; // result: uint32_t
constexpr uint32_t VN_ITEM_MSG_GET_ITEM = 74; // result: uint32_t
constexpr uint32_t VN_ITEM_MSG_SET_ITEM = 75; // msg: const uint32_t * (the item id first)
constexpr uint32_t VN_ITEM_MSG_SET_QUANTITY_OVERRIDE = 76; // msg: the quantity as a word
constexpr uint32_t VN_ITEM_MSG_GET_QUANTITY = 77; // result: uint32_t (buy and sell cells)
constexpr uint32_t VN_ITEM_NOTIFY_CLICK = 7;
constexpr uint32_t VN_ITEM_NOTIFY_DOUBLE_CLICK = 8;
// The icon's draw flags: no slot background, and the in-use marker.
constexpr uint32_t VN_ITEM_IMAGE_PLAIN = 2;
constexpr uint32_t VN_ITEM_IMAGE_IN_USE = 0x42;
constexpr uint32_t VN_ITEM_NAME_FLAGS = 77;
constexpr uint32_t VN_ITEM_NAME_FLAGS_QUANTITY = 79;
constexpr uint32_t VN_ITEM_TIP_SECTIONS = 255;
constexpr uint32_t VN_TEXT_NO_DESCRIPTION = 1;

// The cell: its frame, the item shown (0 none) and the quantity its name
// is composed for (0: the item's own). Row classes derive from it and
// replace the virtual operations they need; their frame procedure is
// VnItemRowProc<T>.
class CVnItem {
public:
    FrameId m_frameId = 0;
    uint32_t m_itemId = 0;
    uint32_t m_quantityOverride = 0;

    virtual ~CVnItem() = default;
    // May change the name flags before the name is built.
    virtual void VnItemGetShowFlags (uint32_t * flags);
    // Rebuilds what the cell shows; newItem after a new item was set.
    virtual void VnItemUpdate (bool newItem);
    virtual void VnItemSetTooltip ();
    // A row class's children, made before the item is set, and the form
    // its cells apply (with VN_ITEM_STYLE_FORM).
    virtual void CreateChildren () {}
    virtual const wchar_t * FormName () const;
    // A row class's messages before the cell's own; true when answered.
    virtual bool OnMessage (const FrameMsgHdr &, void * /*msg*/, void * /*result*/) { return false; }

    bool IsDetail () const;
    void VnItemInit (const void * createParam);
    void VnItemSetItem (uint32_t itemId);
    // The icon's flags (in use or plain) recomputed; with the repaint.
    void VnItemUpdateImageFlags ();
    void VnItemRefreshImage ();
};
int32_t VnItemProcOf (CVnItem * (*make)(), const FrameMsgHdr & hdr, void * msg, void * result);
template <class T>
int32_t VnItemRowProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return VnItemProcOf([] () -> CVnItem * { return new T(); }, hdr, msg, result);
}
int32_t VnItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
uint32_t VnItemGetItemId (FrameId cell);
// The item shown (message 73).
void VnItemGetInfo (FrameId cell, uint32_t * itemId);

constexpr int32_t VN_QUANTITY_CHILD_EDIT = 0;
constexpr int32_t VN_QUANTITY_CHILD_SPINNER = 1;
constexpr int32_t VN_QUANTITY_CHILD_LABEL = 2;
constexpr uint32_t VN_QUANTITY_MSG_GET_VALUE = 70; // result: uint32_t
constexpr uint32_t VN_QUANTITY_MSG_SET_STEP = 71; // msg: step as a word
constexpr uint32_t VN_QUANTITY_MSG_SET_MAX = 72; // msg: maximum as a word
constexpr uint32_t VN_QUANTITY_MSG_SET_VALUE = 73; // msg: value as a word
constexpr uint32_t VN_QUANTITY_NOTIFY_CHANGED = 6;
constexpr unsigned VN_QUANTITY_CHARS = 10;
constexpr uint32_t VN_TEXT_QUANTITY = 1044;
// The text style of a list cell's stack count (a text style: as a frame
// style the same number makes the frame modal, and it takes every input).
constexpr uint32_t VN_STACK_COUNT_STYLE = 16;
struct VnQuantityCreate {
    uint32_t step;
    uint32_t maximum;
    uint32_t initial;
};
int32_t VnQuantityProc (const FrameMsgHdr & hdr, void * msg, void * result);
uint32_t VnQuantityGetValue (FrameId quantity);
// The quantity rule: the value clamped to the maximum, raised to the step
// and brought down to a multiple of the step. A step of 0 counts as 1; a
// maximum below the step wins.
uint32_t VnQuantityClamp (uint32_t value, uint32_t step, uint32_t maximum);

// The price text of the skill-learning page: the skill points and gold,
// with warning mark-up around what the player cannot pay when warn is set;
// true when both can be paid.
bool VnAppendCostText (TArray<wchar_t> * codedText, uint32_t gold, uint32_t skillPoints, bool warn);

// ---------------------------------------------------------------------------
// The player inventory panel and its bag toggles.

constexpr unsigned VN_BAG_EQUIPPED = 21; // the equipped items' pseudo-bag
constexpr int32_t VN_INVENTORY_CHILD_BAGS = 0;
constexpr int32_t VN_INVENTORY_CHILD_GOLD = 1;
constexpr int32_t VN_INVENTORY_CHILD_LIST = 2;
constexpr int32_t VN_INVENTORY_CHILD_GOLD_TEXT = 3;
constexpr uint32_t VN_INVENTORY_MSG_GET_CELL = 70; // msg: item id as a word; result: FrameId
constexpr uint32_t VN_INVENTORY_MSG_IS_SHOWN = 71; // msg: item id as a word; result: uint32_t
constexpr uint32_t VN_INVENTORY_NOTIFY_ACTIVATED = 6; // value: the item
constexpr uint32_t VN_INVENTORY_NOTIFY_ADDED = 7; // value: the item
constexpr uint32_t VN_INVENTORY_NOTIFY_SELECTED = 8; // value: const uint32_t * or 0
constexpr uint32_t VN_BAGS_STYLE_EQUIPPED_SHOWN = 0x1000;
constexpr uint32_t VN_BAGS_MSG_IS_SELECTED = 70; // msg: bag slot as a word; result: uint32_t
constexpr uint32_t VN_BAGS_NOTIFY_SHOWN = 6;
constexpr uint32_t VN_BAGS_NOTIFY_HIDDEN = 7;
constexpr uint32_t VN_BAG_BUTTON_MSG_SET_SLOT = 81;
constexpr uint32_t VN_TEXT_BAG_EMPTY = 1041;
constexpr uint32_t VN_TEXT_EQUIPPED = 1042;
constexpr uint32_t VN_TEXT_GOLD = 1043;
constexpr uint32_t VN_COLOR_HIGHLIGHT = 0xffffeab8;
constexpr uint32_t VN_ART_BAG_BUTTONS = 116978;
constexpr uint32_t VN_ART_BAG_HIGHLIGHT = 134700;
// A page's hide filter: non-zero hides the item's row.
using FVnInventoryFilter = uint32_t (*)(uint32_t itemId, uint32_t param);
struct VnInventoryCreate {
    uint32_t bagStyle;
    FVnInventoryFilter filter;
    uint32_t filterParam;
    FrameProc cellProc;
};
int32_t VnPlayerInventoryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnBagSelectProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnBagSelectButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
bool VnBagSelectIsSelected (FrameId bags, unsigned bagSlot);
// The image of a bag button: its slot's base and the state offset; -1
// draws nothing.
int32_t VnBagButtonImage (unsigned bagSlot, bool enabled, bool pushed, bool checked);

// ---------------------------------------------------------------------------
// The selector buttons.

constexpr uint32_t VN_SELECTOR_MSG_GET_VALUE = 81; // result: uint32_t
constexpr uint32_t VN_SELECTOR_MSG_SET_VALUE = 82; // msg: value as a word
constexpr uint32_t VN_ITEM_TYPE_NONE = 46;
constexpr uint32_t VN_PROFESSION_NONE = 11;
constexpr uint32_t VN_ART_TYPE_BUTTONS = 152635;
constexpr uint32_t VN_ART_TYPE_HIGHLIGHT = 152636;
constexpr uint32_t VN_ART_PROFESSION_BUTTONS = 152638;
constexpr uint32_t VN_ART_PROFESSION_HIGHLIGHT = 152639;
constexpr uint32_t VN_ART_CHECK = 152641;
int32_t VnItemTypeButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnProfessionButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The background image of a value (pushed adds 1); -1 for a value without
// one.
int32_t VnItemTypeImage (uint32_t itemType);
int32_t VnProfessionImage (uint32_t profession);
// The coded tooltip of an item type (empty when it names nothing).
const wchar_t * VnItemTypeTooltip (uint32_t itemType);

// ---------------------------------------------------------------------------
// The merchant's buy and sell pages.

constexpr int32_t VN_BUY_CHILD_BUY = 0;
constexpr int32_t VN_BUY_CHILD_EXIT = 1;
constexpr int32_t VN_BUY_CHILD_LIST = 2;
constexpr int32_t VN_BUY_CHILD_GOLD = 3;
constexpr int32_t VN_BUY_CHILD_DETAIL = 4;
constexpr int32_t VN_BUY_CHILD_HELP = 5;
constexpr int32_t VN_BUY_CHILD_GOLD_TEXT = 6;
constexpr int32_t VN_BUY_CHILD_MESSAGE = 7;
constexpr int32_t VN_SELL_CHILD_EXIT = 0;
constexpr int32_t VN_SELL_CHILD_SELL = 1;
constexpr int32_t VN_SELL_CHILD_DETAIL = 2;
constexpr int32_t VN_SELL_CHILD_INVENTORY = 3;
constexpr int32_t VN_SELL_CHILD_HELP = 4;
constexpr int32_t VN_SELL_CHILD_MESSAGE = 5;
constexpr int32_t VN_SELL_CHILD_CONFIRM = 6;
constexpr int32_t VN_CELL_CHILD_GOLD = 4;
constexpr int32_t VN_BUY_CELL_CHILD_QUANTITY = 5;
constexpr int32_t VN_SELL_CELL_CHILD_QUANTITY_TEXT = 5;
constexpr int32_t VN_SELL_CELL_CHILD_QUANTITY = 6;
constexpr uint32_t VN_CELL_NOTIFY_AFFORDABLE = 9;
constexpr uint32_t VN_CELL_NOTIFY_FACTOR = 10; // param: float *, preset to 1.0
constexpr uint32_t VN_TEXT_BUY = 964;
constexpr uint32_t VN_TEXT_BUY_HELP = 965;
constexpr uint32_t VN_TEXT_SELL = 1045;
constexpr uint32_t VN_TEXT_SELL_HELP = 1046;
constexpr uint32_t VN_TEXT_SELL_CONFIRM = 36303;
// The most of one purchase: a stackable item's stack, any other item's.
constexpr uint32_t VN_BUY_MAX_STACKABLE = 250;
constexpr uint32_t VN_BUY_MAX_SINGLE = 10;
// The highest item value a price is made from.
constexpr uint32_t VN_ITEM_VALUE_MAX = 0x003fffff;
int32_t VnBuyPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnSellPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnBuyItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnSellItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnCrafterPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnCollectorPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnCustomizePageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnTradeBuyPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnTradeSellPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Unit prices: false (logged) when the item cannot be traded at that
// price: a value past VN_ITEM_VALUE_MAX, a factor that is not finite or
// below 0, or a price past 32 bits.
bool VnBuyUnitPrice (float factor, uint32_t value, uint32_t * price);
bool VnSellUnitPrice (uint32_t value, uint32_t * price);
// unit × quantity, false when it does not fit 32 bits.
bool VnTotalPrice (uint32_t unit, uint32_t quantity, uint32_t * total);
// The most a detail cell offers: gold / unit (at least 1; unit 0 no
// limit), capped at 250 for a stackable item and 10 for another.
uint32_t VnBuyMaxQuantity (uint32_t unit, uint32_t gold, bool stackable);

// ---------------------------------------------------------------------------
// The trader's pages: quoted prices only.

constexpr int32_t VN_TRADE_CHILD_BACKGROUND = 0;
constexpr int32_t VN_TRADE_BUY_CHILD_BUY = 1;
constexpr int32_t VN_TRADE_BUY_CHILD_EXIT = 2;
constexpr int32_t VN_TRADE_BUY_CHILD_PROF_FIRST = 3;
constexpr int32_t VN_TRADE_BUY_CHILD_PROF_LAST = 13;
constexpr int32_t VN_TRADE_BUY_CHILD_REQUEST_QUOTE = 14;
constexpr int32_t VN_TRADE_BUY_CHILD_MESSAGE = 15;
constexpr int32_t VN_TRADE_BUY_CHILD_GOLD = 16;
constexpr int32_t VN_TRADE_BUY_CHILD_DETAIL = 17;
constexpr int32_t VN_TRADE_BUY_CHILD_LIST = 18;
constexpr int32_t VN_TRADE_BUY_CHILD_GOLD_LABEL = 19;
constexpr int32_t VN_TRADE_BUY_CHILD_HELP = 20;
constexpr int32_t VN_TRADE_BUY_CHILD_HELP_QUOTE = 21;
constexpr int32_t VN_TRADE_SELL_CHILD_EXIT = 1;
constexpr int32_t VN_TRADE_SELL_CHILD_REQUEST_QUOTE = 2;
constexpr int32_t VN_TRADE_SELL_CHILD_SELL = 3;
constexpr int32_t VN_TRADE_SELL_CHILD_MESSAGE = 4;
constexpr int32_t VN_TRADE_SELL_CHILD_DETAIL = 5;
constexpr int32_t VN_TRADE_SELL_CHILD_INVENTORY = 6;
constexpr int32_t VN_TRADE_SELL_CHILD_HELP = 7;
constexpr int32_t VN_TRADE_SELL_CHILD_HELP_QUOTE = 8;
constexpr int32_t VN_TRADE_CELL_CHILD_GOLD_LABEL = 5;
constexpr int32_t VN_TRADE_CELL_CHILD_GOLD_UNKNOWN = 6;
constexpr int32_t VN_TRADE_SELL_CELL_CHILD_QUANTITY = 7;
constexpr uint32_t VN_TRADE_ITEM_MSG_SET_PRICE = 77; // msg: price as a word (0 not known)
constexpr uint32_t VN_TRADE_ITEM_MSG_SET_BATCH = 78; // msg: batch size as a word (0 counts as 1)
// The trader classes (word 4 of the service) the pages tell apart.
constexpr uint32_t VN_TRADER_CLASS_ALT_HELP = 14;
constexpr uint32_t VN_TRADER_CLASS_PROFESSIONS = 257;
// The pages' states.
constexpr uint32_t VN_TRADE_BUY_STATE_HAVE_QUOTE = 0;
constexpr uint32_t VN_TRADE_BUY_STATE_IDLE = 1;
constexpr uint32_t VN_TRADE_BUY_STATE_BUYING = 2;
constexpr uint32_t VN_TRADE_BUY_STATE_REQUESTING_QUOTE = 3;
constexpr uint32_t VN_TRADE_BUY_STATE_NONE = 4;
constexpr uint32_t VN_TRADE_SELL_STATE_HAVE_QUOTE = 0;
constexpr uint32_t VN_TRADE_SELL_STATE_IDLE = 1;
constexpr uint32_t VN_TRADE_SELL_STATE_REQUESTING_QUOTE = 2;
constexpr uint32_t VN_TRADE_SELL_STATE_SELLING = 3;
constexpr uint32_t VN_TRADE_SELL_STATE_NONE = 4;
int32_t VnTradeBuyItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnTradeSellItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The sell page's inventory filter: 1 hides an item the trader of that
// class does not take, 0 shows it.
uint32_t VnTradeSellFilter (uint32_t itemId, uint32_t traderClass);

// ---------------------------------------------------------------------------
// The crafting page's element cache: the units of each element the player
// carries in element material stacks (type 11), and those stacks smallest
// first (equal ones in arrival order). One table, present from
// VnElementCacheCreate (filled from the carried items) to
// VnElementCacheDestroy; using it while absent is a programming fault. A
// material without an element is not entered (logged); adding an item
// listed already brings it up to date. The cursor of NextItem starts at 0
// and is -1 after the last item; 0 comes back at the end.
void VnElementCacheCreate ();
void VnElementCacheDestroy ();
bool VnElementCacheExists ();
uint32_t VnElementCacheGetTotal (uint32_t element);
uint32_t VnElementCacheAddItem (uint32_t itemId);
uint32_t VnElementCacheRemoveItem (uint32_t itemId);
uint32_t VnElementCacheUpdateItem (uint32_t itemId);
uint32_t VnElementCacheNextItem (uint32_t element, int32_t * cursor);
// The node that holds an item (0 none), to see the free nodes reused.
uint32_t VnElementCacheNodeOf (uint32_t itemId);

// ---------------------------------------------------------------------------
// The crafter's page.

constexpr int32_t VN_CRAFT_CHILD_CRAFT = 0;
constexpr int32_t VN_CRAFT_CHILD_EXIT = 1;
constexpr int32_t VN_CRAFT_CHILD_LIST = 2;
constexpr int32_t VN_CRAFT_CHILD_GOLD = 3;
constexpr int32_t VN_CRAFT_CHILD_DETAIL = 4;
constexpr int32_t VN_CRAFT_CHILD_HELP = 5;
constexpr int32_t VN_CRAFT_CHILD_GOLD_TEXT = 6;
constexpr int32_t VN_CRAFT_CHILD_MESSAGE = 7;
constexpr int32_t VN_CRAFT_CELL_CHILD_FORMULA = 4;
constexpr int32_t VN_CRAFT_CELL_CHILD_GOLD = 5;
constexpr int32_t VN_CRAFT_CELL_CHILD_QUANTITY = 6;
constexpr int32_t VN_CRAFT_CELL_CHILD_SKILL_POINT = 7;
constexpr uint32_t VN_CRAFT_STYLE_COUNT = 0x1000;
constexpr uint32_t VN_CRAFT_STYLE_TOOLTIP = 0x2000;
constexpr uint32_t VN_CRAFT_ITEM_MSG_ELEMENT_CHANGED = 78; // msg: element as a word (41 any)
constexpr uint32_t VN_CRAFT_FORMULA_MSG_SET = 70; // msg: const VnCraftFormula *
constexpr uint32_t VN_CRAFT_ELEMENT_MSG_SET = 70; // msg: const VnCraftElement *
constexpr uint32_t VN_CRAFT_SKILL_POINT_MSG_SET = 70; // msg: the count as a word
constexpr uint32_t VN_TEXT_CRAFT = 972;
constexpr uint32_t VN_TEXT_CRAFT_TOO_MANY = 976;
struct VnCraftFormula {
    uint32_t formula;
    uint32_t yield;
    uint32_t quantity;
};
struct VnCraftElement {
    uint32_t element;
    uint32_t needed;
    uint32_t held;
};
int32_t VnCraftItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnCraftFormulaProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnCraftElementProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnCraftSkillPointProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The icon of an element (38 and 40 trade places); -1 for none.
int32_t VnCraftElementImage (uint32_t element);
// How many crafts the gold, skill points and held elements (the element
// cache) pay for, capped: 1 for a make-once item (flag 2) whatever the
// costs, 250 for a stackable item, 10 for another. A cost of 0 units a
// craft (yield × count) or an element past the table: 0, logged.
struct ConstItemFormula;
uint64_t VnCraftMaximum (const ConstItemFormula & formula, uint32_t yield, uint32_t itemFlags, uint32_t gold, uint32_t skillPoints);
// The material stacks a craft of quantity items takes, smallest first,
// and its gold; false when it needs more than 16 stacks, the item has no
// formula or the gold does not fit 32 bits.
bool VnCraftChooseMaterials (uint32_t itemId, uint32_t quantity, std::vector<uint32_t> * materials, uint64_t * gold);

// ---------------------------------------------------------------------------
// The collector's page. The service's word 7 is its coded description,
// word 8 the trophy item (its quantity the number asked for; 0 none). A
// trophy without a definition offers no exchange (logged); an exchange
// of more than 16 stacks is refused with VN_TEXT_CRAFT_TOO_MANY.

constexpr int32_t VN_COLLECT_CHILD_NEEDED = 0;
constexpr int32_t VN_COLLECT_CHILD_MISSING = 1;
constexpr int32_t VN_COLLECT_CHILD_DESCRIPTION = 2;
constexpr int32_t VN_COLLECT_CHILD_TROPHY = 3;
constexpr int32_t VN_COLLECT_CHILD_LIST = 4;
constexpr int32_t VN_COLLECT_CHILD_DETAIL = 5;
constexpr int32_t VN_COLLECT_CHILD_ACCEPT = 6;
constexpr int32_t VN_COLLECT_CHILD_EXIT = 7;
constexpr int32_t VN_COLLECT_CHILD_MESSAGE = 8;
constexpr float VN_COLLECT_DETAIL_MIN_HEIGHT = 90;
constexpr uint32_t VN_TEXT_COLLECT_ACCEPT = 970;
constexpr uint32_t VN_TEXT_COLLECT_ACCEPT_FREE = 971;

// ---------------------------------------------------------------------------
// The customizer's page; the price is the service's value word.

constexpr int32_t VN_CUSTOMIZE_CHILD_EXIT = 0;
constexpr int32_t VN_CUSTOMIZE_CHILD_CUSTOMIZE = 1;
constexpr int32_t VN_CUSTOMIZE_CHILD_DETAIL = 2;
constexpr int32_t VN_CUSTOMIZE_CHILD_INVENTORY = 3;
constexpr int32_t VN_CUSTOMIZE_CHILD_HELP = 4;
constexpr int32_t VN_CUSTOMIZE_CHILD_MESSAGE = 5;
constexpr int32_t VN_CUSTOMIZE_CELL_CHILD_CUSTOMIZED = 5;
constexpr uint32_t VN_CUSTOMIZE_ITEM_MSG_SET_PRICE = 77; // msg: price as a word
constexpr uint32_t VN_CUSTOMIZE_ITEM_MSG_RECHECK = 78; // reports the affordability anew
constexpr uint32_t VN_TEXT_CUSTOMIZE = 977;
constexpr uint32_t VN_TEXT_CUSTOMIZED = 979;
int32_t VnCustomizeItemProc (const FrameMsgHdr & hdr, void * msg, void * result);
// 1 hides an item that is not customizable, or a stack; a customized item
// shows.
uint32_t VnCustomizeFilter (uint32_t itemId, uint32_t param);

// ---------------------------------------------------------------------------
// The skill trainer's page. The service's count and itemIds hold the
// offered {skill, flag} pairs; a skill outside the skill table is dropped
// (logged). A purchase waits for the skill's arrival in the skill
// inventory or a failure of kind 10.

constexpr int32_t VN_TRAINER_CHILD_ACCEPT = 0;
constexpr int32_t VN_TRAINER_CHILD_CANCEL = 1;
constexpr int32_t VN_TRAINER_CHILD_MESSAGE = 2;
constexpr int32_t VN_TRAINER_CHILD_LIST = 3;
constexpr int32_t VN_TRAINER_CHILD_COST = 4;
int32_t VnSkillTrainerPageProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The pages of the other services, built with their own windows: the
// interface links them from the game view's stand-in library until each
// lands.
int32_t VnAccountNamePageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnGuildServicePageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnGuildFactionPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnGuildRegisterPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnGuildCapePageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnUnlockHeroPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnUnlockItemPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnUnlockSkillPageProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// The guild service and guild faction pages. The service description's
// word 4 (the factor's place) holds the offered services' mask and its
// count the owned ones' (bit n: service n); bits past the services are
// ignored (logged). The faction page's word 4 is the faction, 0 or 1; any
// other offers no adjustment (logged).

constexpr int32_t VN_GUILD_SVC_CHILD_HELP = 0;
constexpr int32_t VN_GUILD_SVC_CHILD_BUY = 1;
constexpr int32_t VN_GUILD_SVC_CHILD_EXIT = 2;
constexpr int32_t VN_GUILD_SVC_CHILD_LIST = 3;
constexpr int32_t VN_GUILD_SVC_CHILD_DETAIL = 4;
constexpr int32_t VN_GUILD_SVC_CHILD_MESSAGE = 5;
constexpr uint32_t VN_GUILD_SERVICE_STYLE_DETAIL = 0x1000;
constexpr int32_t VN_GUILD_SERVICE_CHILD_ICON = 0;
constexpr int32_t VN_GUILD_SERVICE_CHILD_OWNED = 1;
constexpr int32_t VN_GUILD_SERVICE_CHILD_NAME = 2;
constexpr int32_t VN_GUILD_SERVICE_CHILD_DESCRIPTION = 3;
constexpr int32_t VN_GUILD_SERVICE_CHILD_PRICE = 4;
constexpr int32_t VN_GUILD_SERVICE_CHILD_SELECTION = 5;
constexpr uint32_t VN_GUILD_SERVICE_MSG_SET_OWNED = 72; // msg: 0 or 1 as a word
constexpr uint32_t VN_GUILD_SERVICE_MSG_SET_SERVICE = 73; // msg: the service as a word
struct VnGuildServiceCreate {
    uint32_t service;
    uint32_t owned;
};
int32_t VnGuildServiceProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The buy button's coded tooltip for a selected service: owned, or the
// gold missing; empty when the purchase can go (or service is none).
std::wstring VnGuildServiceBuyTip (uint32_t service, bool owned, uint32_t gold, uint32_t cost);
// The name text of a service (VN_TEXT_NONE past the services).
uint32_t VnGuildServiceNameText (uint32_t service);

constexpr int32_t VN_FACTION_CHILD_INFO = 0;
constexpr int32_t VN_FACTION_CHILD_TITLE = 1;
constexpr int32_t VN_FACTION_CHILD_ADJUST = 2;
constexpr int32_t VN_FACTION_CHILD_EXIT = 3;
constexpr int32_t VN_FACTION_CHILD_CONFIRM = 4;
constexpr int32_t VN_FACTION_CHILD_MESSAGE = 5;
constexpr int32_t VN_FACTION_CONFIRM_CHILD_HEADING = 0;
constexpr int32_t VN_FACTION_CONFIRM_CHILD_PROMPT = 1;
constexpr int32_t VN_FACTION_CONFIRM_CHILD_EDIT = 2;
constexpr uint32_t VN_FACTION_CONFIRM_MSG_CAN_EXECUTE = 70; // result: uint32_t
constexpr uint32_t VN_FACTION_CONFIRM_MSG_SET_NAME = 71; // msg: the player's name
constexpr uint32_t VN_FACTION_CONFIRM_NOTIFY_CAN_EXECUTE = 6; // value: 0 or 1
constexpr uint32_t VN_FACTION_CONFIRM_NOTIFY_EXECUTE = 7;
constexpr uint32_t VN_FACTION_CONFIRM_NOTIFY_GET_NAME = 8; // param: wchar_t[VN_FACTION_NAME_CHARS + 1]
constexpr unsigned VN_FACTION_NAME_CHARS = 20;
// The code of the player's decoded name (FRAME_MSG_DECODED_TEXT).
constexpr uint32_t VN_FACTION_DECODE_NAME = 1;
constexpr uint32_t VN_FACTION_POINTS = 5000;
constexpr uint32_t VN_FACTION_UNKNOWN = 4;
// The info texts of a faction, by case.
constexpr unsigned VN_FACTION_INFO_ENOUGH = 0; // A
constexpr unsigned VN_FACTION_INFO_OTHER_LEANING = 1; // B
constexpr unsigned VN_FACTION_INFO_LOW = 2; // C
constexpr unsigned VN_FACTION_INFO_OTHER_FACTION = 3; // D
constexpr unsigned VN_FACTION_INFO_HALF = 4; // E
constexpr unsigned VN_FACTION_INFO_NO_GUILD = 5; // F
constexpr unsigned VN_FACTION_INFOS = 6;
struct VnFactionState {
    uint32_t pageFaction;
    bool inGuild;
    uint32_t allegiance; // CharCliGetAllegiance
    uint32_t guildFaction;
    uint32_t guildPoints;
    uint32_t points; // the player's points for the page's faction
};
// Basic eligibility (in a guild of the page's faction, not leaning to the
// other), full with more than 4999 points.
bool VnGuildFactionEligible (const VnFactionState & state, bool full);
// The info text id; VN_TEXT_NONE for a page without a faction.
uint32_t VnGuildFactionInfoText (const VnFactionState & state);
int32_t VnGuildFactionConfirmProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// The account name page: the names of the account's characters (those not
// being deleted) and the player's account name, once, sorted by
// VnAcctNameCompare; the current display name is marked. A player whose
// account name is not known gets no entry of its own (logged).

constexpr int32_t VN_ACCT_NAME_CHILD_EXPLANATION = 0;
constexpr int32_t VN_ACCT_NAME_CHILD_LIST = 1;
constexpr int32_t VN_ACCT_NAME_CHILD_EXIT = 2;
constexpr int32_t VN_ACCT_NAME_CHILD_SET = 3;
constexpr int32_t VN_ACCT_NAME_CHILD_CONFIRM = 4;
constexpr int32_t VN_ACCT_NAME_CHILD_MESSAGE = 5;
constexpr unsigned VN_ACCT_NAME_CHARS = 20; // with the terminator
constexpr uint32_t VN_TEXT_LITERAL = 8; // its parameter 7 as it stands
constexpr int32_t VN_ACCT_NAME_ENTRY_CHILD_SELECTION = 0;
constexpr int32_t VN_ACCT_NAME_ENTRY_CHILD_NAME = 1;
constexpr int32_t VN_ACCT_NAME_ENTRY_CHILD_MARK = 2;
constexpr uint32_t VN_ACCT_NAME_ENTRY_MSG_UNSELECT = 70;
constexpr uint32_t VN_ACCT_NAME_ENTRY_MSG_SELECT = 71;
constexpr uint32_t VN_ACCT_NAME_ENTRY_MSG_GET_NAME = 72; // result: wchar_t[VN_ACCT_NAME_CHARS]
constexpr uint32_t VN_ACCT_NAME_ENTRY_NOTIFY_CLICK = 7;
constexpr uint32_t VN_ACCT_NAME_ENTRY_NOTIFY_DOUBLE_CLICK = 8;
struct VnAcctNameEntryCreate {
    uint32_t marked;
    const wchar_t * name;
};
constexpr int32_t VN_ACCT_NAME_CONFIRM_CHILD_PROMPT = 0;
constexpr int32_t VN_ACCT_NAME_CONFIRM_CHILD_EDIT = 1;
constexpr int32_t VN_ACCT_NAME_CONFIRM_CHILD_OK = 2;
constexpr int32_t VN_ACCT_NAME_CONFIRM_CHILD_CANCEL = 3;
constexpr uint32_t VN_ACCT_NAME_CONFIRM_NOTIFY_OK = 6;
constexpr uint32_t VN_ACCT_NAME_CONFIRM_NOTIFY_CANCEL = 7;
int32_t VnAcctNameEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnAcctNameConfirmProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The list's sort handler (and the account screens'): true when a's name
// sorts after b's over the shorter of the two lengths.
bool VnAcctNameCompare (FrameId a, FrameId b);

// ---------------------------------------------------------------------------
// The guild registration page: the price is the service's value word. A
// player in a guild sees a note naming it until the guild state resets.

constexpr int32_t VN_GUILD_REG_CHILD_REGISTER = 0;
constexpr int32_t VN_GUILD_REG_CHILD_EXIT = 1;
constexpr int32_t VN_GUILD_REG_CHILD_EDITOR = 2; // a view; its page the editor
constexpr int32_t VN_GUILD_REG_CHILD_NOTE = 3;
constexpr int32_t VN_GUILD_REG_CHILD_PRICE = 4;
constexpr int32_t VN_GUILD_REG_CHILD_MESSAGE = 5;
constexpr uint32_t VN_GUILD_REG_MODE_UNINITIALIZED = 0;
constexpr uint32_t VN_GUILD_REG_MODE_IN_GUILD = 1;
constexpr uint32_t VN_GUILD_REG_MODE_REGISTER = 2;
constexpr int32_t VN_GUILD_NAMETAG_CHILD_NAME = 0;
constexpr int32_t VN_GUILD_NAMETAG_CHILD_TAG = 1;
constexpr int32_t VN_GUILD_NAMETAG_CHILD_NAME_LABEL = 2;
constexpr int32_t VN_GUILD_NAMETAG_CHILD_TAG_LABEL = 3;
// The name creators' modes (their create parameter).
constexpr uint32_t VN_GUILD_NAME_MODE = 1;
constexpr uint32_t VN_GUILD_TAG_MODE = 2;
constexpr uint32_t VN_GUILD_NAMETAG_MSG_GET_NAME = 70; // msg: UiNameGet *
constexpr uint32_t VN_GUILD_NAMETAG_MSG_GET_TAG = 71; // msg: UiNameGet *
constexpr uint32_t VN_GUILD_NAMETAG_MSG_ARE_VALID = 72; // msg: uint32_t * out flag
constexpr uint32_t VN_GUILD_NAMETAG_NOTIFY_CHANGED = 6;
int32_t VnGuildNameTagProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// The unlock pages' reward points display and account features summary.
// A cost kind names what the choice is paid with: two groups of item
// unlocks, a skill, an elite skill, or nothing (VN_COST_KIND_NONE, the
// initial kind, which can never be paid). Reward points are stat 11.

constexpr uint32_t VN_COST_KIND_ITEM_A = 0;
constexpr uint32_t VN_COST_KIND_ITEM_B = 1;
constexpr uint32_t VN_COST_KIND_SKILL = 2;
constexpr uint32_t VN_COST_KIND_ELITE_SKILL = 3;
constexpr uint32_t VN_COST_KIND_NONE = 4;
constexpr unsigned VN_STAT_REWARD_POINTS = 11;
constexpr uint32_t VN_REWARD_POINTS_STYLE_WARN = 0x1000;
constexpr uint32_t VN_REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL = 0x2000;
// Not for a control with VN_REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL.
constexpr uint32_t VN_REWARD_POINTS_MSG_CAN_AFFORD = 70; // result: uint32_t
constexpr uint32_t VN_REWARD_POINTS_MSG_SET_PRICE = 71; // msg: the price as a word
constexpr uint32_t VN_REWARD_POINTS_MSG_SET_KIND = 72; // msg: the cost kind as a word
constexpr uint32_t VN_FEATURES_SUMMARY_STYLE_INCLUDE_ALL = 0x1000;
constexpr uint32_t VN_FEATURES_SUMMARY_MSG_DEPLETED = 70; // result: uint32_t
constexpr uint32_t VN_FEATURES_SUMMARY_MSG_SET_KIND = 71; // msg: the cost kind as a word
int32_t VnRewardPointsProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnAccountFeaturesSummaryProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The account unlock type a cost kind uses (UI_ACCOUNT_UNLOCK_TYPES for
// none): item kinds fall back to type 1 when their own has none left.
uint32_t VnCostKindUnlockType (uint32_t costKind);
// Whether the choice can be paid: by a free unlock (covered) or with the
// points; never for VN_COST_KIND_NONE.
bool VnRewardPointsCanAfford (uint32_t costKind, uint32_t price, bool * covered);
// The coded summary sentence, the type the cost kind uses highlighted.
std::wstring VnAccountFeaturesSentence (uint32_t costKind);

// ---------------------------------------------------------------------------
// The guild cape page and its three pickers. A cape record is the guild
// client's (GuildCape: background, pattern and emblem colour, design,
// variant, emblem, flags). A cape from the server with a word out of range
// counts as none (logged). Each picker takes the current cape (or null) as
// its create parameter, edits its part of the record and notifies its page
// with VN_TABARD_NOTIFY_CHANGED after a change by the player.

struct GuildCape;

constexpr int32_t VN_CAPE_CHILD_HELP = 0;
constexpr int32_t VN_CAPE_CHILD_DOLL = 1;
constexpr int32_t VN_CAPE_CHILD_COLOR = 2;
constexpr int32_t VN_CAPE_CHILD_EMBLEM = 3;
constexpr int32_t VN_CAPE_CHILD_PATTERN = 4;
constexpr int32_t VN_CAPE_CHILD_ZOOM = 5;
constexpr int32_t VN_CAPE_CHILD_ACCEPT = 6;
constexpr int32_t VN_CAPE_CHILD_RANDOM = 7;
constexpr int32_t VN_CAPE_CHILD_CANCEL = 8;
constexpr int32_t VN_CAPE_CHILD_GOLD = 9;
// A refusal's message frame; a later one replaces it.
constexpr int32_t VN_CAPE_CHILD_MESSAGE = 10;
constexpr uint32_t VN_CAPE_MODE_NONE = 0;
constexpr uint32_t VN_CAPE_MODE_EMPTY = 1;
constexpr uint32_t VN_CAPE_MODE_FULL = 2;
constexpr uint32_t VN_CAPE_RANK_DESIGN = 5;
// The doll's messages the page sends.
constexpr uint32_t VN_DOLL_MSG_SHOW_AGENT = 84; // msg: agent id as a word
constexpr uint32_t VN_DOLL_MSG_SHOW_CAPE = 89; // msg: const GuildCape *
constexpr uint32_t VN_DOLL_MSG_SET_CAMERA = 90; // msg: const uint32_t[2] {preset, 0}

constexpr uint32_t VN_TABARD_MSG_RANDOMIZE = 70;
constexpr uint32_t VN_TABARD_MSG_WRITE = 71; // msg: GuildCape *
constexpr uint32_t VN_TABARD_MSG_READ = 72; // msg: const GuildCape *
constexpr uint32_t VN_TABARD_NOTIFY_CHANGED = 6;
// The colour picker: a colour of three edited at a time (its button), its
// colour id from a 16-swatch palette and its brightness by slider.
constexpr int32_t VN_TABARD_COLOR_CHILD_BACKGROUND = 0;
constexpr int32_t VN_TABARD_COLOR_CHILD_EMBLEM = 1;
constexpr int32_t VN_TABARD_COLOR_CHILD_PATTERN = 2;
constexpr int32_t VN_TABARD_COLOR_CHILD_BRIGHTNESS = 3;
constexpr int32_t VN_TABARD_COLOR_CHILD_PICK = 4;
// The pattern picker: design and variant stepped by four arrows.
constexpr int32_t VN_TABARD_PATTERN_CHILD_TEXT = 1;
constexpr int32_t VN_TABARD_PATTERN_CHILD_LEFT_LARGE = 2;
constexpr int32_t VN_TABARD_PATTERN_CHILD_LEFT = 3;
constexpr int32_t VN_TABARD_PATTERN_CHILD_RIGHT = 4;
constexpr int32_t VN_TABARD_PATTERN_CHILD_RIGHT_LARGE = 5;
// The emblem picker: a scrolled list of emblem cells in two rows (item
// code = emblem index).
constexpr int32_t VN_TABARD_EMBLEM_CHILD_VIEW = 0;
constexpr uint32_t VN_EMBLEM_CELL_MSG_SET_SELECTED = 70; // msg: 0 or 1 as a word
constexpr uint32_t VN_EMBLEM_CELL_MSG_IS_SELECTED = 71; // result: uint32_t
constexpr uint32_t VN_EMBLEM_CELL_MSG_GET_EMBLEM = 72; // result: uint32_t
constexpr uint32_t VN_EMBLEM_CELL_NOTIFY_CLICK = 6;
constexpr float VN_EMBLEM_CELL_SIZE = 64;
// The arrow art's class parameter picks its pair of images.
constexpr uint32_t VN_ARROW_LEFT_LARGE = 1;
constexpr uint32_t VN_ARROW_RIGHT = 2;
constexpr uint32_t VN_ARROW_RIGHT_LARGE = 4;
constexpr uint32_t VN_ARROW_ZOOM = 8;
// The emblem cells' art (frame, selection and ground, 64 x 64 each in 256
// x 64) and the arrows' (ten of 21 x 21 in 128 x 64, six a row).
constexpr uint32_t VN_TABARD_ART_LAYOUT = 61201;
constexpr uint32_t VN_TABARD_ART_ARROWS = 111776;
int32_t VnGuildTabardColor (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnGuldTabardPattern (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnGuildTabardEmblem (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnGuildTabardEmblemCellProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnTabardArrowProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Whether every word of a cape is in range.
bool VnTabardIsValid (const GuildCape & cape);
// The arrow art's images {not pushed, pushed} for a class parameter.
void VnTabardArrowImages (uint32_t param, unsigned out[2]);
// The pattern picker's step: the arrow child's {design, variant} after it.
void VnTabardPatternStep (int32_t arrow, uint32_t * design, uint32_t * variant);

// The hero unlock page: the offered heroes in a list with a detail panel,
// the price in reward points, and the unlock request (interaction value
// hero id | VN_INTERACT_UNLOCK_HERO).
constexpr uint32_t VN_INTERACT_UNLOCK_HERO = 0x0e000000;
constexpr int32_t VN_HERO_CHILD_INTRO = 0;
constexpr int32_t VN_HERO_CHILD_POINTS = 1;
constexpr int32_t VN_HERO_CHILD_PRICE = 2;
constexpr int32_t VN_HERO_CHILD_LIST = 3;
constexpr int32_t VN_HERO_CHILD_UNLOCK = 4;
constexpr int32_t VN_HERO_CHILD_CLOSE = 5;
constexpr int32_t VN_HERO_CHILD_MESSAGE = 6;
constexpr int32_t VN_HERO_LIST_CHILD_DETAIL = 0;
constexpr int32_t VN_HERO_LIST_CHILD_VIEW = 1;
constexpr int32_t VN_HERO_DETAIL_CHILD_DOLL = 0;
constexpr int32_t VN_HERO_DETAIL_CHILD_NAME = 1;
constexpr int32_t VN_HERO_DETAIL_CHILD_PROFESSION = 2;
constexpr int32_t VN_HERO_DETAIL_CHILD_DESCRIPTION = 3;
constexpr int32_t VN_HERO_ENTRY_CHILD_NAME = 0;
constexpr int32_t VN_HERO_ENTRY_CHILD_PRICE = 2;
constexpr int32_t VN_HERO_ENTRY_CHILD_SELECTION = 3;
constexpr uint32_t VN_HERO_LIST_MSG_ADD = 70; // msg: the offer entry's words
constexpr uint32_t VN_HERO_LIST_MSG_GET = 71; // msg: hero id; result: VnHeroDef
constexpr uint32_t VN_HERO_LIST_MSG_MARK_UNLOCKED = 72; // msg: hero id
constexpr uint32_t VN_HERO_LIST_MSG_CLEAR = 73;
constexpr uint32_t VN_HERO_LIST_NOTIFY_ACTIVATED = 6;
constexpr uint32_t VN_HERO_LIST_NOTIFY_SELECTION = 7; // value: hero id or 0
constexpr uint32_t VN_HERO_ENTRY_MSG_GET = 72; // result: VnHeroDef
constexpr uint32_t VN_HERO_ENTRY_MSG_MARK_UNLOCKED = 73;
constexpr uint32_t VN_HERO_DETAIL_MSG_HIDE = 70;
constexpr uint32_t VN_HERO_DETAIL_MSG_SHOW = 71; // msg: const VnHeroDef *
struct VnHeroDef {
    uint32_t heroId;
    uint32_t profession;
    uint32_t model1; // offer word 6
    uint32_t model0; // offer word 5
    uint32_t price;
    uint32_t flags; // CHAR_HERO_OFFER_UNLOCKED
};
int32_t VnUnlockHeroListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnUnlockHeroEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnUnlockHeroDetailProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// What the unlock pages share: the interaction that asks for an unlock,
// true when it went (there is a controlled character that is not
// blocked), the refusal's message frame, which replaces an earlier one of
// the page, and the sound of an unlock done.
constexpr uint32_t VN_SOUND_UNLOCK = 144759;
[[nodiscard]] bool VnUnlockSendInteract (uint32_t value);
void VnUnlockShowFailure (FrameId page, int32_t child, const UiMsgVendorFailed & failed);

// The item unlock page: a row of twelve item-type buttons, each asking the
// server for the components of its type (interaction value
// VN_INTERACT_UNLOCK_ITEM_OFFER | type); the offered components grouped
// by profession (a group per profession, the common group with code 0),
// the selected one in a detail cell with its price in reward points or a
// free unlock, and the unlock as a vendor transaction of kind 15 that
// receives the component. Offered ids that name no component, a component
// for a target type without a cost kind, repeated ids and ids past
// VN_UNLOCK_ITEM_OFFER_MAX are left out (logged); a profession past 10
// joins the common group.
constexpr uint32_t VN_INTERACT_UNLOCK_ITEM_OFFER = 0x0f000000;
constexpr unsigned VN_UNLOCK_ITEM_OFFER_MAX = 512;
constexpr unsigned VN_UNLOCK_ITEM_TYPES = 12;
constexpr int32_t VN_UNLOCK_ITEM_CHILD_SUMMARY = 0;
constexpr int32_t VN_UNLOCK_ITEM_CHILD_UNLOCK = 1;
constexpr int32_t VN_UNLOCK_ITEM_CHILD_CLOSE = 2;
constexpr int32_t VN_UNLOCK_ITEM_CHILD_MESSAGE = 3;
constexpr int32_t VN_UNLOCK_ITEM_CHILD_DETAIL = 4;
constexpr int32_t VN_UNLOCK_ITEM_CHILD_LIST = 5; // a view; its page the groups
constexpr int32_t VN_UNLOCK_ITEM_CHILD_POINTS = 6;
constexpr int32_t VN_UNLOCK_ITEM_CHILD_PRICE = 7;
constexpr int32_t VN_UNLOCK_ITEM_CHILD_TEXT = 8;
constexpr int32_t VN_UNLOCK_ITEM_CHILD_TYPE_FIRST = 9; // to 20
// A group (item code = its profession, 0 the common group) holds its
// cells (item code = item id) under a collapsible header; the group of
// VN_PROFESSION_NONE (created for the components of other targets) has
// no header.
constexpr int32_t VN_UNLOCK_GROUP_CHILD_HEADER = 0;
constexpr int32_t VN_UNLOCK_GROUP_CHILD_LIST = 1;
constexpr uint32_t VN_UNLOCK_GROUP_MSG_CLEAR_SELECTION = 70;
constexpr uint32_t VN_UNLOCK_GROUP_MSG_ADD = 72; // msg: const uint32_t * (the item id)
constexpr uint32_t VN_UNLOCK_GROUP_MSG_GET_SELECTED = 74; // result: uint32_t (0 none)
constexpr uint32_t VN_UNLOCK_GROUP_NOTIFY_SELECT = 7;
constexpr uint32_t VN_UNLOCK_GROUP_NOTIFY_ACTIVATED = 8;
constexpr uint32_t VN_UNLOCK_GROUP_NOTIFY_CLEARED = 9;
constexpr uint32_t VN_UNLOCK_GROUP_NOTIFY_SELECTED = 10; // value: the item id
// The cell's mark of a component already unlocked.
constexpr int32_t VN_UNLOCK_CELL_CHILD_TAG = 4;
constexpr uint32_t VN_UNLOCK_CELL_TIP_SECTIONS = 95;
// Below this much height left for the list, the summary and then the
// detail give up their place.
constexpr float VN_UNLOCK_ITEM_LIST_MIN_HEIGHT = 60;
int32_t VnUnlockItemGroupProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t VnUnlockItemCellProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The item type of a type button child (VN_ITEM_TYPE_NONE for another).
uint32_t VnUnlockItemButtonType (int32_t child);
// The cost kind of a component by its target type: VN_COST_KIND_ITEM_A
// for 0, VN_COST_KIND_ITEM_B for the upgradable types; false for another.
bool VnUnlockItemCostKind (uint32_t targetType, uint32_t * costKind);
// The group code of a component (its target type and profession).
uint32_t VnUnlockItemGroupOf (uint32_t targetType, uint32_t profession);
// What keeps its place above the list in room units of height (left
// below the price): the summary (height plus 2) and the detail (height
// plus 8), each when wanted; the summary goes first, then the detail,
// while less than VN_UNLOCK_ITEM_LIST_MIN_HEIGHT would remain.
struct VnUnlockItemFit {
    bool summary;
    bool detail;
};
VnUnlockItemFit VnUnlockItemFitRoom (float room, bool summaryWanted, float summaryHeight, bool detailWanted, float detailHeight);
// The skill unlock page: a profession's offered skills in the skill list,
// those the account has unlocked marked, the selected one's price (1000
// points, an elite skill 3000, or a free unlock of its kind) and the
// unlock request (interaction value VN_INTERACT_UNLOCK_SKILL + skill id).
// A profession's offer is asked for with ((profession | 0x1000) << 16).
// Skill ids past the skill table (in the offer or in an unlock added) are
// dropped, logged.
constexpr uint32_t VN_INTERACT_UNLOCK_SKILL = 0x10000000;
constexpr uint32_t VN_INTERACT_SKILL_OFFER = 0x1000;
constexpr int32_t VN_SKILL_CHILD_SUMMARY = 0;
constexpr int32_t VN_SKILL_CHILD_UNLOCK = 1;
constexpr int32_t VN_SKILL_CHILD_CLOSE = 2;
constexpr int32_t VN_SKILL_CHILD_MESSAGE = 3;
constexpr int32_t VN_SKILL_CHILD_LIST = 4;
constexpr int32_t VN_SKILL_CHILD_POINTS = 5;
constexpr int32_t VN_SKILL_CHILD_PRICE = 6;
constexpr int32_t VN_SKILL_CHILD_TEXT = 7;
constexpr int32_t VN_SKILL_CHILD_PROF_FIRST = 8;
constexpr int32_t VN_SKILL_CHILD_PROF_LAST = 17;
// The skill list's entry flags: unlocked (bit 0 greys it) or not.
constexpr uint32_t VN_SKILL_ENTRY_UNLOCKED = 5;
constexpr uint32_t VN_SKILL_PRICE = 1000;
constexpr uint32_t VN_SKILL_PRICE_ELITE = 3000;
// The list needs this much height to keep the summary above it.
constexpr float VN_SKILL_LIST_MIN_HEIGHT = 250;
// The profession of a button child (VN_PROFESSION_NONE for another).
uint32_t VnUnlockSkillButtonProfession (int32_t child);
// The id the list shows for a skill: its linked skill, unless it has none
// or its row stands in for that one.
uint32_t VnUnlockSkillDisplayed (uint32_t skillId);
// The id an unlock asks for: the linked skill of a row that stands in for
// it, else the skill itself.
uint32_t VnUnlockSkillRequested (uint32_t skillId);
