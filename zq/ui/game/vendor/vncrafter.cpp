// The crafter's page: what the crafter makes, what one craft costs in
// gold, skill points and element materials against what the player holds,
// how many can be made, and the craft itself, which takes the smallest
// material stacks first (the element cache).
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/gmgold.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charstat.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/controls/uitip.h"
#include "zq/ui/ui.h"
#include "zq/ui/uidialog.h"

#include <cwchar>
#include <limits>
#include <vector>

namespace {

// Small numbers travel in the message pointer itself, so a message built here must be read back
// with WordOf and never dereferenced.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
uint32_t WordOf (const void * msg) {
    // Keeps the low 32 bits, which is all that Word puts in.
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

constexpr uint32_t TEXT_COUNT = 4;
constexpr uint32_t TEXT_NO_NAME = 3;
// TEXT_HELD and TEXT_SHORT both wrap a finished TEXT_COST string (amount, then name). TEXT_SHORT
// takes one more number, the amount still missing.
constexpr uint32_t TEXT_HELD = 973;
constexpr uint32_t TEXT_SHORT = 974;
constexpr uint32_t TEXT_HELP = 975;
constexpr uint32_t TEXT_COST = 2506;
constexpr uint32_t TEXT_SKILL_POINTS = 69952;
constexpr uint32_t COLOR_SHORT = 0xfffc423b;
constexpr uint32_t COLOR_SP_SHORT = 0xffff0000;
constexpr uint32_t COLOR_SP = 0xffffffff;
constexpr uint32_t ART_ELEMENTS = 0x22eb3;
constexpr uint32_t ART_SKILL_POINT = 0x5082e;
constexpr uint32_t ITEM_FLAG_MAKE_ONCE = 0x2;
// Bit in CCrafterPage::m_flags: a craft has been sent and neither its done nor its failed message
// has come back yet.
constexpr uint32_t PAGE_OUTSTANDING = 1;
// Starting value for VnCraftMaximum while no cost has set a limit. Any real quotient is smaller,
// and the cap at the end brings it down to a usable number.
constexpr uint64_t UNLIMITED = std::numeric_limits<uint64_t>::max();

// A text id of 0 creates the frame without text, for counts that are filled in later by a SET
// message.
FrameId Text (FrameId parent, int32_t id, uint32_t style, uint32_t text, const wchar_t name[]) {
    return FrameCreate(parent, style, id, CtlTextProc, text ? const_cast<wchar_t *>(TextEncode(text)) : nullptr, name);
}

void SetTip (FrameId frame, const std::wstring & coded) {
    // The size is in bytes and includes the terminating zero: a coded string of 5 characters is
    // passed as 6 * sizeof(wchar_t).
    FrameSetTooltip(frame, 0, UiTipProc, coded.c_str(), (unsigned)((coded.size() + 1) * sizeof(wchar_t)));
    FrameSetTooltipPlacement(frame, 10, 3, { 0, 0 });
}

// ---------------------------------------------------------------------------
// The icons: one image list of the elements for all element cells.

HFrameImageList s_elementImageList;
// Number of live element cells sharing s_elementImageList. The first cell creates the list and the
// last one closes it, so each create must be matched by one destroy.
unsigned s_elementCells;

// One material of a cost: a count (child 0) and an icon (child 1). It keeps no state of its own.
// Each VN_CRAFT_ELEMENT_MSG_SET carries the element, the amount needed and the amount held, and
// redraws the whole cell from them.
int32_t ElementProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The list has to exist before the icon child below is created, since that child is
            // handed its handle.
            if (s_elementCells++ == 0)
                s_elementImageList = FrameImageListCreate(0, 7, 18, { 16, 16 }, { 128, 128 }, UiArtPath(ART_ELEMENTS).chars, ITEM_ELEMENTS);
            Text(hdr.frameId, 0, 0, 0, L"TxtCount");
            // Image -1 means no picture until the first SET message names an element.
            CtlImageListImage none = { s_elementImageList, -1 };
            FrameCreate(hdr.frameId, 0, 1, CtlImageListProc, &none, L"ImgElement");
            break;
        }
        case FRAME_MSG_DESTROY:
            // The count is tested before it is lowered, so an unmatched destroy cannot wrap the
            // unsigned counter below zero.
            if (s_elementCells && --s_elementCells == 0)
                HandleCloseSafe(s_elementImageList);
            break;
        case VN_CRAFT_ELEMENT_MSG_SET: {
            const auto * m = static_cast<const VnCraftElement *>(msg);
            if (!m)
                return 0;
            const int32_t image = VnCraftElementImage(m->element);
            const FrameId icon = FrameGetChild(hdr.frameId, 1);
            CtlImageListSetImage(icon, s_elementImageList, image);
            // VnCraftElementImage gives -1 for an element outside the known range. The icon is
            // then hidden while the count stays visible.
            FrameShow(icon, image >= 0);
            const FrameId count = FrameGetChild(hdr.frameId, 0);
            // Holding exactly the needed amount counts as enough.
            const bool held = m->held >= m->needed;
            CtlTextSetCodedText(count, TextEncodeFormat(TEXT_COUNT, TEXT_PARAM_NUMBER_FIRST, m->needed, 0));
            CtlTextSetColor(count, held ? VN_COLOR_HIGHLIGHT : COLOR_SHORT);
            if (FrameTestStyles(hdr.frameId, VN_CRAFT_STYLE_TOOLTIP)) {
                const wchar_t * name = ItemCliGetElementName(m->element);
                const std::wstring cost = TextEncodeFormat(TEXT_COST, TEXT_PARAM_NUMBER_FIRST, m->needed, TEXT_PARAM_CODED_FIRST, name ? name : TextEncode(TEXT_NO_NAME), 0);
                // The subtraction runs only when held is below needed, so it cannot wrap. With 50
                // needed and 30 held the count turns to the short colour and the tip reports 20
                // missing.
                SetTip(hdr.frameId, held ? TextEncodeFormat(TEXT_HELD, TEXT_PARAM_CODED_FIRST, cost.c_str(), 0) : TextEncodeFormat(TEXT_SHORT, TEXT_PARAM_CODED_FIRST, cost.c_str(), TEXT_PARAM_NUMBER_FIRST, m->needed - m->held, 0));
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The skill point's icon: one image list for all skill-point cells.
HFrameImageList s_skillPointImageList;
// Counts live skill-point cells in the same way as s_elementCells: first in creates the list, last
// out closes it.
unsigned s_skillPointCells;

// The skill-point cost cell. The message carries only the cost; what the player holds is read from
// the character when the message arrives. A later change of the stat therefore shows only once the
// craft cell sends the cost again, which it does from Recalculate.
int32_t SkillPointProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            if (s_skillPointCells++ == 0)
                s_skillPointImageList = FrameImageListCreate(0, 7, 18, { 16, 16 }, { 16, 16 }, UiArtPath(ART_SKILL_POINT).chars, 1);
            Text(hdr.frameId, 0, 0, 0, L"TxtCount");
            CtlImageListImage icon = { s_skillPointImageList, 0 };
            FrameCreate(hdr.frameId, 0, 1, CtlImageListProc, &icon, L"ImgSkillPoint");
            break;
        }
        case FRAME_MSG_DESTROY:
            if (s_skillPointCells && --s_skillPointCells == 0)
                HandleCloseSafe(s_skillPointImageList);
            break;
        case VN_CRAFT_SKILL_POINT_MSG_SET: {
            // The cost sits in the pointer value, so a cost of 0 arrives as a null message and is
            // still valid here.
            const uint32_t c = WordOf(msg);
            const uint32_t h = CharCliGetStat(CHAR_STAT_SKILL_POINTS);
            const FrameId count = FrameGetChild(hdr.frameId, 0);
            CtlTextSetCodedText(count, TextEncodeFormat(TEXT_COUNT, TEXT_PARAM_NUMBER_FIRST, c, 0));
            const std::wstring cost = TextEncodeFormat(TEXT_COST, TEXT_PARAM_NUMBER_FIRST, c, TEXT_PARAM_CODED_FIRST, TextEncode(TEXT_SKILL_POINTS), 0);
            CtlTextSetColor(count, c > h ? COLOR_SP_SHORT : COLOR_SP);
            // With a cost of 5 and 3 points held, the tip reports 2 missing. The difference is
            // taken only when the cost is the larger number.
            SetTip(hdr.frameId, c > h ? TextEncodeFormat(TEXT_SHORT, TEXT_PARAM_CODED_FIRST, cost.c_str(), TEXT_PARAM_NUMBER_FIRST, c - h, 0) : TextEncodeFormat(TEXT_HELD, TEXT_PARAM_CODED_FIRST, cost.c_str(), 0));
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The row of element cells for one formula. All CONST_FORMULA_ELEMENT_COSTS cells are created once
// and kept; each SET message fills the first few and hides the rest, so changing the item never
// creates or destroys a cell.
int32_t FormulaProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            // The count and tooltip styles of the row are handed down to its cells, where
            // ElementProc tests the tooltip style before setting a tip.
            const uint32_t style = FrameTestStyles(hdr.frameId, VN_CRAFT_STYLE_COUNT | VN_CRAFT_STYLE_TOOLTIP);
            for (int32_t i = 0; i < (int32_t)CONST_FORMULA_ELEMENT_COSTS; ++i)
                FrameShow(FrameCreate(hdr.frameId, style, i, VnCraftElementProc, nullptr, nullptr), 0);
            break;
        }
        case VN_CRAFT_FORMULA_MSG_SET: {
            const auto * m = static_cast<const VnCraftFormula *>(msg);
            // A null message or a formula number outside the table leaves the row null. The cost
            // count is then 0 and every cell gets hidden, which is how an empty craft cell clears
            // its materials.
            const ConstItemFormula * row = m && m->formula < CONST_ITEM_FORMULAS ? ConstItemGetFormula(m->formula) : nullptr;
            // The count in the table is held to the number of cells, which also bounds the reads
            // from elementCosts.
            const unsigned costs = row ? (row->elementCostCount < CONST_FORMULA_ELEMENT_COSTS ? row->elementCostCount : CONST_FORMULA_ELEMENT_COSTS) : 0;
            for (unsigned i = 0; i < CONST_FORMULA_ELEMENT_COSTS; ++i) {
                const FrameId cell = FrameGetChild(hdr.frameId, (int32_t)i);
                if (i < costs) {
                    const ConstItemElementCost & c = row->elementCosts[i];
                    // Widened before multiplying, because the product can pass 32 bits. For
                    // example, 50 per unit at a yield of 5 and a quantity of 10 needs 2500.
                    const uint64_t needed = (uint64_t)c.count * m->yield * m->quantity;
                    // The cell takes a 32-bit amount, so a larger need is shown as the highest
                    // 32-bit value instead of its low bits. Without an element cache the player is
                    // treated as holding none.
                    VnCraftElement e = { c.element, needed > 0xffffffffu ? 0xffffffffu : (uint32_t)needed, VnElementCacheExists() ? VnElementCacheGetTotal(c.element) : 0 };
                    FrameSendMessage(cell, VN_CRAFT_ELEMENT_MSG_SET, &e, nullptr);
                }
                FrameShow(cell, i < costs);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// ---------------------------------------------------------------------------
// The craft cell.

class CCraftItem : public CVnItem {
public:
    // The craftable state last worked out by Recalculate. It is kept so that the image is
    // refreshed and the page told only when the state changes or a new item is set.
    bool m_craftable = false;
    // Null while the cell has no item, or its item has no formula in the table. Every user has to
    // test it.
    const ConstItemFormula * m_formula = nullptr;
    // Multiplies the material costs only. Gold and skill points are charged per craft, whatever
    // the yield.
    uint32_t m_yield = 0;

    const wchar_t * FormName () const override { return IsDetail() ? L"VnCraft-Item-Detail" : L"VnCraft-Item"; }
    // The same class serves the list rows and the detail cell. Only the detail gets a quantity
    // edit; a row stands for a single craft.
    void CreateChildren () override {
        FrameSubscribe(m_frameId, UI_MSG_GOLD_CHARACTER_CHANGED);
        FrameSubscribe(m_frameId, UI_MSG_CHAR_STAT_CHANGED);
        FrameCreate(m_frameId, VN_CRAFT_STYLE_COUNT | VN_CRAFT_STYLE_TOOLTIP, VN_CRAFT_CELL_CHILD_FORMULA, VnCraftFormulaProc, nullptr, L"Formula");
        FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG, VN_CRAFT_CELL_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
        if (IsDetail()) {
            // The edit starts out at 1; Recalculate sets the real maximum once an item is known.
            const VnQuantityCreate create = { 1, 1, 1 };
            FrameCreate(m_frameId, 0, VN_CRAFT_CELL_CHILD_QUANTITY, VnQuantityProc, const_cast<VnQuantityCreate *>(&create), L"QuantityEdit");
        }
        FrameCreate(m_frameId, 0, VN_CRAFT_CELL_CHILD_SKILL_POINT, VnCraftSkillPointProc, nullptr, L"SkillPoint");
        if (!FrameTestStyles(m_frameId, VN_ITEM_STYLE_FORM))
            FrameApplyForm(m_frameId, FormName());
    }
    // The list rows have no edit to ask, so they price one craft.
    uint32_t Quantity () const {
        return IsDetail() ? VnQuantityGetValue(FrameGetChild(m_frameId, VN_CRAFT_CELL_CHILD_QUANTITY)) : 1;
    }
    // ITEM_ELEMENT_NONE matches every cell, even one without a formula, so a change reported
    // without an element makes all filled cells recalculate.
    bool UsesElement (uint32_t element) const {
        if (element == ITEM_ELEMENT_NONE)
            return true;
        for (unsigned i = 0; m_formula && i < m_formula->elementCostCount && i < CONST_FORMULA_ELEMENT_COSTS; ++i)
            if (m_formula->elementCosts[i].element == element)
                return true;
        return false;
    }
    void VnItemUpdate (bool newItem) override {
        CVnItem::VnItemUpdate(newItem);
        Recalculate(newItem);
    }
    // Looks the formula up again, works out how many crafts the player can pay for, and brings the
    // edit, the costs and the craftable state in line with it. It runs for a new item and again
    // when something held changes. A newItem of false keeps the quantity the player has typed,
    // within the new maximum it sends.
    void Recalculate (bool newItem) {
        uint64_t m = 0;
        // Cleared first, so that an empty cell or an item without a formula ends with a maximum of
        // 0 and no costs shown.
        m_formula = nullptr;
        m_yield = 0;
        if (m_itemId) {
            const uint32_t formula = ItemCliGetFormula(m_itemId);
            if (formula >= CONST_ITEM_FORMULAS)
                LogMsg(1, "Vendor: item %u has no formula, cannot be crafted", m_itemId);
            else {
                m_formula = ConstItemGetFormula(formula);
                m_yield = ItemCliGetFormulaYield(m_itemId);
            }
        }
        // The formula and yield must be set before this point: the maximum depends on them here,
        // and ShowCosts reads them below.
        if (m_formula)
            m = VnCraftMaximum(*m_formula, m_yield, ItemCliGetData(m_itemId).flags, ItemCliGetGold(), CharCliGetStat(CHAR_STAT_SKILL_POINTS));
        if (IsDetail()) {
            const FrameId edit = FrameGetChild(m_frameId, VN_CRAFT_CELL_CHILD_QUANTITY);
            // The edit never gets a maximum of 0, even when nothing can be made, so a quantity of
            // 1 remains valid and the cell can still show the price of one craft.
            FrameSendMessage(edit, VN_QUANTITY_MSG_SET_MAX, Word((uint32_t)(m ? m : 1)), nullptr);
            // With one craft or none possible there is nothing to choose, so the edit is hidden.
            FrameShow(edit, m > 1);
            if (newItem)
                FrameSendMessage(edit, VN_QUANTITY_MSG_SET_VALUE, Word(1), nullptr);
        }
        // Comes after the edit has its maximum and value, because the costs are multiplied by the
        // quantity read back from it.
        ShowCosts();
        const bool craftable = m != 0;
        // A new item is announced even when the state is the same as before. The page disables its
        // craft button on deselection, and going from one craftable item to another would
        // otherwise leave it disabled.
        if (craftable != m_craftable || newItem) {
            m_craftable = craftable;
            VnItemRefreshImage();
            if (IsDetail())
                FrameNotifyParent(m_frameId, VN_CELL_NOTIFY_AFFORDABLE, craftable ? 1 : 0, nullptr);
        }
    }
    // Sends the costs of the chosen quantity to the child cells. At a quantity of 3, a formula
    // costing 200 gold shows 600. It does not touch the maximum or the craftable state.
    void ShowCosts () {
        const uint32_t n = Quantity();
        const uint64_t gold = m_formula ? (uint64_t)n * m_formula->goldCost : 0;
        const uint64_t points = m_formula ? (uint64_t)n * m_formula->skillPointCost : 0;
        // The amount travels as one 32-bit word, so a total above that is shown as the highest
        // value.
        FrameSendMessage(FrameGetChild(m_frameId, VN_CRAFT_CELL_CHILD_GOLD), GM_GOLD_MSG_SET_AMOUNT, Word(gold > 0xffffffffu ? 0xffffffffu : (uint32_t)gold), nullptr);
        const FrameId sp = FrameGetChild(m_frameId, VN_CRAFT_CELL_CHILD_SKILL_POINT);
        // A formula without a skill-point cost hides the cell; no message is sent to it then.
        FrameShow(sp, points != 0);
        if (points)
            FrameSendMessage(sp, VN_CRAFT_SKILL_POINT_MSG_SET, Word(points > 0xffffffffu ? 0xffffffffu : (uint32_t)points), nullptr);
        // Without a formula, ITEM_FORMULAS is passed as the formula number so that the row finds
        // no entry and hides its cells.
        VnCraftFormula f = { m_formula ? ItemCliGetFormula(m_itemId) : ITEM_FORMULAS, m_yield, n };
        FrameSendMessage(FrameGetChild(m_frameId, VN_CRAFT_CELL_CHILD_FORMULA), VN_CRAFT_FORMULA_MSG_SET, &f, nullptr);
    }
    // Returning true marks the message as handled here, including the cases where the cell has no
    // item and does nothing.
    bool OnMessage (const FrameMsgHdr & hdr, void * msg, void * result) override {
        switch (hdr.msgId) {
            case VN_ITEM_MSG_GET_QUANTITY:
                if (result)
                    *static_cast<uint32_t *>(result) = Quantity();
                return true;
            case VN_CRAFT_ITEM_MSG_ELEMENT_CHANGED:
                // Cells whose formula does not use the element skip the work, as every row in the
                // list gets this message for each stack that changes.
                if (m_itemId && UsesElement(WordOf(msg)))
                    Recalculate(false);
                return true;
            case UI_MSG_CHAR_STAT_CHANGED:
                // The message names the stat that changed. Only skill points enter into a craft's
                // cost.
                if (m_itemId && WordOf(msg) == CHAR_STAT_SKILL_POINTS)
                    Recalculate(false);
                return true;
            case UI_MSG_GOLD_CHARACTER_CHANGED:
                if (m_itemId && IsDetail())
                    Recalculate(false);
                return true;
            case FRAME_MSG_CHILD_NOTIFY: {
                const auto * n = static_cast<const FrameNotify *>(msg);
                if (n && n->childId == VN_CRAFT_CELL_CHILD_QUANTITY && n->notifyId == VN_QUANTITY_NOTIFY_CHANGED) {
                    // A different quantity alters only the totals. What the player can afford does
                    // not depend on it, so the maximum is not worked out again.
                    ShowCosts();
                    return true;
                }
                return false;
            }
            default:
                return false;
        }
    }
};

// ---------------------------------------------------------------------------
// The page.

const FrameNotify * Unwrap (const FrameNotify & n) {
    const FrameNotify * level = &n;
    // A list wraps a notification from one of its items inside its own, with the address of the
    // inner one in value. This follows the chain to the innermost notification, at most 4 levels
    // deep, and stops early at a zero value. The result points into the sender's data, so it is
    // for use during the notification only.
    for (unsigned depth = 0; depth < 4 && level->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && level->value; ++depth)
        level = reinterpret_cast<const FrameNotify *>((uintptr_t)level->value);
    return level;
}

// The page ties the list, the detail cell and the element cache together. Selecting a row fills
// the detail; the detail reports whether its item is affordable, which enables the craft button;
// the button leads to Craft. Bag messages update the cache first, and the cells then recalculate
// from its totals.
class CCrafterPage : public UiCtlInstance {
public:
    // Holds PAGE_OUTSTANDING. Craft sets it once a request has been sent, and the done or failed
    // message in Private clears it.
    uint32_t m_flags = 0;
    // True only for the page that created the element cache. A second page open at the same time
    // uses the cache without destroying it.
    bool m_ownsCache = false;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    // The list child is a scrolling view. The frame list that takes items and selections is the
    // page inside it.
    FrameId List () const { return CtlViewGetPage(Child(VN_CRAFT_CHILD_LIST)); }

    void OnCreate (void * param) override {
        const auto * service = static_cast<const UiMsgVendorService *>(param);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_FAILED);
        FrameSubscribe(m_frameId, UI_MSG_VENDOR_TRANSACTION_DONE);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_ADDED_TO_BAG);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_UPDATED);
        // The cache has to exist before any craft cell gets an item, since the cells read their
        // held totals from it and count 0 without it.
        if (VnElementCacheExists())
            LogMsg(1, "Vendor: a second crafting page shares the element cache");
        else {
            VnElementCacheCreate();
            m_ownsCache = true;
        }
        FrameCreate(m_frameId, 0, VN_CRAFT_CHILD_CRAFT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_CRAFT)), L"BtnCraft");
        FrameCreate(m_frameId, 0, VN_CRAFT_CHILD_EXIT, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_EXIT)), L"BtnExit");
        CtlViewFrameDef listDef = { 0, CtlFrameListSelectProc, nullptr };
        const FrameId list = FrameCreate(m_frameId, 0x20000, VN_CRAFT_CHILD_LIST, UiCtlViewProc, &listDef, L"ListItems");
        FrameAddClass(list, UiCtlBackgroundProc, 0);
        FrameCreate(m_frameId, GM_GOLD_STYLE_NO_DRAG | GM_GOLD_STYLE_CHARACTER, VN_CRAFT_CHILD_GOLD, GmGoldProc, nullptr, L"GoldInv");
        // Hidden until a row is selected; OnChildNotify shows it.
        FrameShow(FrameCreate(m_frameId, VN_ITEM_STYLE_DETAIL | VN_ITEM_STYLE_FORM, VN_CRAFT_CHILD_DETAIL, VnCraftItemProc, nullptr, L"Detail"), 0);
        Text(m_frameId, VN_CRAFT_CHILD_HELP, 0, TEXT_HELP, L"TxtHelp");
        CtlTextSetColor(Text(m_frameId, VN_CRAFT_CHILD_GOLD_TEXT, 0, VN_TEXT_GOLD, L"TxtGold"), VN_COLOR_HIGHLIGHT);
        // Stays disabled until the detail cell reports an affordable item.
        FrameEnable(Child(VN_CRAFT_CHILD_CRAFT), 0);
        // The children already exist here, so the page's message handling works even when no items
        // are listed.
        if (!service || service->kind != CHAR_TRANSACTION_CRAFT) {
            LogMsg(2, "Vendor: the crafter page was given another service, left empty");
            return;
        }
        // A null item list counts as empty, whatever its count says.
        const unsigned count = service->itemIds ? service->count : 0;
        for (unsigned i = 0; i < count; ++i) {
            uint32_t itemId = service->itemIds[i];
            // The item id doubles as the row's code in the list, and a selection reports that code
            // back. It must therefore be unique and not 0.
            if (!itemId || CtlFrameListGetItemFrameId(List(), (int32_t)itemId)) {
                LogMsg(1, "Vendor: crafter item %u listed twice or empty, left out", itemId);
                continue;
            }
            CtlFrameListAddItem(List(), VN_ITEM_STYLE_FORM, (int32_t)itemId, VnCraftItemProc, &itemId);
        }
        FrameApplyForm(m_frameId, L"VnCraft");
    }

    void OnDestroy () override {
        // A page sharing the cache can outlive the one that owns it, which is why the users in
        // this page test VnElementCacheExists first.
        if (m_ownsCache && VnElementCacheExists())
            VnElementCacheDestroy();
    }

    // Passes a changed element on to the detail and to every row; each cell decides for itself
    // whether its formula is affected.
    void ElementChanged (uint32_t element) {
        FrameSendMessage(Child(VN_CRAFT_CHILD_DETAIL), VN_CRAFT_ITEM_MSG_ELEMENT_CHANGED, Word(element), nullptr);
        const FrameId list = List();
        FrameId item = 0;
        int32_t code = 0;
        // The walk asks for the row after the last code, so it relies on the codes being unique.
        // It ends when no further item frame is returned.
        for (CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code); item; CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, code, &item, &code))
            FrameSendMessage(item, VN_CRAFT_ITEM_MSG_ELEMENT_CHANGED, Word(element), nullptr);
    }

    // Sends the detail cell's item and quantity as one transaction. A press while an earlier craft
    // is unanswered is dropped, not queued, so the player has to press again after the outcome.
    void Craft () {
        if (m_flags & PAGE_OUTSTANDING) {
            LogMsg(1, "Vendor: a craft is under way, the next waits for its outcome");
            return;
        }
        const FrameId detail = Child(VN_CRAFT_CHILD_DETAIL);
        const uint32_t itemId = VnItemGetItemId(detail);
        if (!itemId || !VnElementCacheExists())
            return;
        // Stays 1 if the detail does not answer the message.
        uint32_t n = 1;
        FrameSendMessage(detail, VN_ITEM_MSG_GET_QUANTITY, nullptr, &n);
        std::vector<uint32_t> materials;
        uint64_t gold = 0;
        if (!VnCraftChooseMaterials(itemId, n, &materials, &gold)) {
            // The message frame has a fixed child id, so an earlier one is removed before the new
            // one takes its place.
            if (const FrameId old = Child(VN_CRAFT_CHILD_MESSAGE))
                FrameDestroy(old);
            UiCreateMessageFrame(m_frameId, VN_CRAFT_CHILD_MESSAGE, TextEncode(VN_TEXT_CRAFT_TOO_MANY));
            return;
        }
        const uint32_t quantities[1] = { n };
        // The cast loses nothing, because VnCraftChooseMaterials returns true only for gold that
        // fits 32 bits. The flag is set only when the request was accepted for sending; otherwise
        // no answer would come to clear it and the page would refuse further crafts.
        if (CharCliVendorTransact(CHAR_TRANSACTION_CRAFT, (uint32_t)gold, (unsigned)materials.size(), materials.data(), nullptr, 0, 1, &itemId, quantities))
            m_flags |= PAGE_OUTSTANDING;
    }

    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case VN_CRAFT_CHILD_DETAIL:
                // Sent by CCraftItem::Recalculate; value is 1 when at least one craft can be made.
                if (n.notifyId == VN_CELL_NOTIFY_AFFORDABLE)
                    FrameEnable(Child(VN_CRAFT_CHILD_CRAFT), n.value ? 1 : 0);
                break;
            case VN_CRAFT_CHILD_LIST:
                if (n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
                    // The selection's value is the row's code, which is the item id. It is copied
                    // to a local because the message takes a pointer to it.
                    uint32_t itemId = n.value;
                    FrameSendMessage(Child(VN_CRAFT_CHILD_DETAIL), VN_ITEM_MSG_SET_ITEM, &itemId, nullptr);
                    FrameShow(Child(VN_CRAFT_CHILD_DETAIL), 1);
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
                    FrameSendMessage(Child(VN_CRAFT_CHILD_DETAIL), VN_ITEM_MSG_CLEAR, nullptr, nullptr);
                    FrameShow(Child(VN_CRAFT_CHILD_DETAIL), 0);
                    // The button is disabled here directly, so no craft can start from a hidden
                    // detail.
                    FrameEnable(Child(VN_CRAFT_CHILD_CRAFT), 0);
                } else if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
                    // A double click goes through the button and so takes the same path as a
                    // press. It does nothing while the button is disabled.
                    if (Unwrap(n)->notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICK && FrameIsEnabled(Child(VN_CRAFT_CHILD_CRAFT)))
                        FrameSendMessage(Child(VN_CRAFT_CHILD_CRAFT), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                }
                break;
            case VN_CRAFT_CHILD_CRAFT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    Craft();
                break;
            case VN_CRAFT_CHILD_EXIT:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameNotifyParent(m_frameId, VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
                break;
            default:
                break;
        }
    }

    // Handles the subscribed broadcasts. A result of true means the message is dealt with, even
    // when it was ignored.
    static bool Private (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        auto * page = static_cast<CCrafterPage *>(Ptr(hdr));
        switch (hdr.msgId) {
            case UI_MSG_VENDOR_TRANSACTION_FAILED:
            case UI_MSG_VENDOR_TRANSACTION_DONE:
                // The first word of both messages is the transaction kind. Outcomes of other
                // transactions, or ones arriving while this page waits for nothing, neither clear
                // the flag nor play the sound.
                if (!msg || *static_cast<const uint32_t *>(msg) != CHAR_TRANSACTION_CRAFT || !(page->m_flags & PAGE_OUTSTANDING))
                    return true;
                page->m_flags &= ~PAGE_OUTSTANDING;
                if (hdr.msgId == UI_MSG_VENDOR_TRANSACTION_FAILED) {
                    const auto * failed = static_cast<const UiMsgVendorFailed *>(msg);
                    if (const FrameId old = page->Child(VN_CRAFT_CHILD_MESSAGE))
                        FrameDestroy(old);
                    UiCreateMessageFrame(page->m_frameId, VN_CRAFT_CHILD_MESSAGE, TextEncode(VnGetTransactionErrorText(failed->error, failed->kind)));
                } else
                    UiPlaySound(UiArtPath(VN_SOUND_CRAFT).chars);
                return true;
            case UI_MSG_ITEM_ADDED_TO_BAG:
            case UI_MSG_ITEM_REMOVED_FROM_BAG: {
                const auto * m = static_cast<const UiMsgItemBagChange *>(msg);
                // Only the basic bags count towards the materials; items moving in other bags
                // leave the cache alone.
                if (!m || !ItemCliIsBasicBagSlot(m->bagSlot) || !VnElementCacheExists())
                    return true;
                const uint32_t element = ItemCliGetElement(m->itemId);
                // The cache must be updated before the cells are told, since they read its totals
                // while recalculating. When it reports no change, for instance because the item is
                // not a material it tracks, the cells are left as they are.
                const bool changed = hdr.msgId == UI_MSG_ITEM_ADDED_TO_BAG ? VnElementCacheAddItem(m->itemId) : VnElementCacheRemoveItem(m->itemId);
                if (changed)
                    page->ElementChanged(element);
                return true;
            }
            case UI_MSG_ITEM_UPDATED:
                // A stack whose quantity changed in place sends no added or removed message, so
                // the cache picks the change up here.
                if (msg && VnElementCacheExists() && VnElementCacheUpdateItem(*static_cast<const uint32_t *>(msg)))
                    page->ElementChanged(ItemCliGetElement(*static_cast<const uint32_t *>(msg)));
                return true;
            default:
                return false;
        }
    }
};

} // namespace

// Maps an element to its picture in the shared image list. The number is the picture's index,
// except that 38 and 40 are exchanged. An element at or above ITEM_ELEMENTS gives -1, which hides
// the icon.
int32_t VnCraftElementImage (uint32_t element) {
    if (element == 38)
        return 40;
    if (element == 40)
        return 38;
    return element < ITEM_ELEMENTS ? (int32_t)element : -1;
}

// Each cost allows a number of crafts, rounded down, and the smallest one wins. With 1000 gold at
// 250 a craft, gold allows 4. If one craft also takes 50 of an element at a yield of 5, it needs
// 250, and 900 held allow 3. The result is then 3, before the cap.
uint64_t VnCraftMaximum (const ConstItemFormula & formula, uint32_t yield, uint32_t itemFlags, uint32_t gold, uint32_t skillPoints) {
    uint64_t m = UNLIMITED;
    // A cost of 0 sets no limit and is skipped, which also avoids dividing by zero. The same holds
    // for skill points below.
    if (formula.goldCost)
        m = gold / formula.goldCost;
    if (formula.skillPointCost && skillPoints / formula.skillPointCost < m)
        m = skillPoints / formula.skillPointCost;
    const unsigned costs = formula.elementCostCount < CONST_FORMULA_ELEMENT_COSTS ? formula.elementCostCount : CONST_FORMULA_ELEMENT_COSTS;
    for (unsigned i = 0; i < costs; ++i) {
        const ConstItemElementCost & c = formula.elementCosts[i];
        const uint64_t per = (uint64_t)yield * c.count;
        // A material cost that works out to 0 would divide by zero below, and an element outside
        // the range has no total to ask for. Either one marks the formula as unusable.
        if (!per || c.element >= ITEM_ELEMENTS) {
            LogMsg(1, "Vendor: a formula costs %u of element %u at yield %u, cannot be crafted", c.count, c.element, yield);
            return 0;
        }
        const uint64_t held = VnElementCacheExists() ? VnElementCacheGetTotal(c.element) : 0;
        if (held / per < m)
            m = held / per;
    }
    if (itemFlags & ITEM_FLAG_MAKE_ONCE)
        return 1;
    // The cap depends on whether the item stacks. It also gives a finite answer for a formula that
    // has no costs at all.
    const uint64_t cap = (itemFlags & ITEM_FLAG_STACKABLE) ? VN_BUY_MAX_STACKABLE : VN_BUY_MAX_SINGLE;
    return m < cap ? m : cap;
}

// Fills the list with material stacks for the given quantity and works out the gold. Stacks are
// taken whole, in the order the cache hands them out. For 250 needed from stacks of 40, 100 and
// 200, the sums run 40, 140, 340, so all three are listed. On false the outputs may be partly
// filled and are not to be used.
bool VnCraftChooseMaterials (uint32_t itemId, uint32_t quantity, std::vector<uint32_t> * materials, uint64_t * gold) {
    materials->clear();
    *gold = 0;
    const uint32_t formula = ItemCliGetFormula(itemId);
    const ConstItemFormula * row = formula < CONST_ITEM_FORMULAS ? ConstItemGetFormula(formula) : nullptr;
    if (!row)
        return false;
    *gold = (uint64_t)quantity * row->goldCost;
    // Held in 64 bits so that the products below are not worked out in 32.
    const uint64_t yield = ItemCliGetFormulaYield(itemId);
    const unsigned costs = row->elementCostCount < CONST_FORMULA_ELEMENT_COSTS ? row->elementCostCount : CONST_FORMULA_ELEMENT_COSTS;
    for (unsigned i = 0; i < costs; ++i) {
        const uint64_t needed = yield * quantity * row->elementCosts[i].count;
        uint64_t sum = 0;
        // The cursor keeps the place within one element's stacks, so it starts again at 0 for each
        // element.
        int32_t cursor = 0;
        while (sum < needed) {
            const uint32_t material = VnElementCacheNextItem(row->elementCosts[i].element, &cursor);
            if (!material)
                break;
            // More than a craft carries: refused, no need to look further.
            if (materials->size() >= CHAR_MAX_TRANSACT_ITEM_COUNT)
                return false;
            // The limit is tested before adding, so a list of exactly CHAR_MAX_TRANSACT_ITEM_COUNT
            // stacks is still accepted. It counts the stacks of all elements together.
            materials->push_back(material);
            sum += ItemCliGetQuantity(material);
        }
    }
    // The transaction carries gold as 32 bits. A larger total is refused here, and Craft shows the
    // same message as for too many stacks.
    return *gold <= 0xffffffffu;
}

int32_t VnCrafterPageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CCrafterPage>(hdr, msg, result);
}

// Used for the list rows and for the detail alike; the frame's styles tell CCraftItem which of the
// two it is.
int32_t VnCraftItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return VnItemRowProc<CCraftItem>(hdr, msg, result);
}

int32_t VnCraftFormulaProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return FormulaProc(hdr, msg, result);
}

int32_t VnCraftElementProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return ElementProc(hdr, msg, result);
}

int32_t VnCraftSkillPointProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return SkillPointProc(hdr, msg, result);
}
