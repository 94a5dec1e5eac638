// The player inventory panel of the selling pages: bag toggles, the gold
// carried and a titled group of item cells per bag (the equipped items as
// a pseudo-bag), one item selected across the groups.
#include "zq/ui/game/vendor/vendor.h"

#include "zq/ui/game/gmgold.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

#include <cwchar>
#include <iterator>

namespace {

// Carries an integer in a message's pointer argument, and WordOf takes it back out. The result is
// a number in disguise and must not be dereferenced.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
uint32_t WordOf (const void * msg) {
    return (uint32_t) reinterpret_cast<uintptr_t>(msg);
}

// The walking order that SelectNext follows, with the worn items ahead of the bags. OrderOf turns
// a slot into an index here, so (index + 1) % BAGS style arithmetic works on places in this table,
// not on slot numbers.
const unsigned s_bagOrder[] = { VN_BAG_EQUIPPED, 0, 1, 2, 3, 4 };
constexpr unsigned BAGS = (unsigned)std::size(s_bagOrder);
constexpr int32_t NO_BAG = -1;

bool IsPanelBag (unsigned bagSlot) {
    return bagSlot < ITEM_BASIC_BAG_SLOTS || bagSlot == VN_BAG_EQUIPPED;
}
// Headers and groups are rows of the same page list, so their codes must not meet. The worn items
// use 0 and 7, and bag 1 uses 2 for its header and 9 for its group.
int32_t HeaderCode (unsigned bagSlot) {
    return bagSlot == VN_BAG_EQUIPPED ? 0 : (int32_t)bagSlot + 1;
}
int32_t GroupCode (unsigned bagSlot) {
    return bagSlot == VN_BAG_EQUIPPED ? 7 : (int32_t)bagSlot + 8;
}
// The place of a bag slot in the walking order.
unsigned OrderOf (unsigned bagSlot) {
    for (unsigned i = 0; i < BAGS; ++i)
        if (s_bagOrder[i] == bagSlot)
            return i;
    // An unlisted slot gives an index one past the end, which makes a forward loop starting there
    // do nothing.
    return BAGS;
}

// State of one panel, owned by its frame through the frame's param pointer. selectedBag and
// selectedItem change together: NO_BAG goes with item 0, and a selected item has the bag whose
// group holds its row. Rows are keyed by item id, which lets messages find them without a separate
// table.
struct Panel {
    FrameId frame;
    // A nonzero return hides the item's row. The row still exists, so a later update can show it
    // again.
    FVnInventoryFilter filter = nullptr;
    uint32_t filterParam = 0;
    FrameProc cellProc = nullptr;
    int32_t selectedBag = NO_BAG;
    uint32_t selectedItem = 0;

    FrameId Page () const { return CtlViewGetPage(FrameGetChild(frame, VN_INVENTORY_CHILD_LIST)); }
    FrameId Group (unsigned bagSlot) const { return CtlFrameListGetItemFrameId(Page(), GroupCode(bagSlot)); }
    FrameId Header (unsigned bagSlot) const { return CtlFrameListGetItemFrameId(Page(), HeaderCode(bagSlot)); }
    // Asks the toggle strip instead of keeping a copy, so a disabled button counts as unchecked
    // here too.
    bool Checked (unsigned bagSlot) const { return VnBagSelectIsSelected(FrameGetChild(frame, VN_INVENTORY_CHILD_BAGS), bagSlot); }

    // The group's shown row relative to another.
    static uint32_t Shown (FrameId group, uint32_t relation, uint32_t sibling) {
        int32_t code = 0;
        FrameId row = 0;
        CtlFrameListGetShownItem(group, relation, (int32_t)sibling, &row, &code);
        // Item id 0 can stand for "no row" because Add refuses to list it.
        return row ? (uint32_t)code : 0;
    }

    // Sets a header to the bag's name, or to the empty-bag text wrapped round that name. It has to
    // run after rows come or go, since the wording depends on them.
    void RefreshHeader (unsigned bagSlot) {
        const FrameId header = Header(bagSlot);
        if (!header)
            return;
        const wchar_t * name;
        if (bagSlot == VN_BAG_EQUIPPED)
            name = TextEncode(VN_TEXT_EQUIPPED);
        else {
            // With no bag in the slot there is no name to show, so the header keeps its present
            // text.
            const unsigned bagItem = ItemCliGetBagItemId(bagSlot);
            if (!bagItem)
                return;
            name = ItemCliGetNameSimple(bagItem, 2, 0);
        }
        // Emptiness is judged by shown rows: a bag whose items are all filtered out reads as
        // empty.
        if (!Shown(Group(bagSlot), CTL_FRAMELIST_REL_FIRST, 0))
            name = TextEncodeFormat(VN_TEXT_BAG_EMPTY, TEXT_PARAM_CODED_FIRST, name, 0);
        CtlTextSetCodedText(header, name);
    }

    // Moves the selection, telling the old row, the new row and then the parent. Item 0 clears it.
    // Selecting the current item again does nothing, so the parent hears no repeat.
    void Select (int32_t bagSlot, uint32_t itemId) {
        if (itemId == selectedItem)
            return;
        if (selectedItem && selectedBag != NO_BAG)
            if (const FrameId old = CtlFrameListGetItemFrameId(Group((unsigned)selectedBag), (int32_t)selectedItem))
                FrameSendMessage(old, VN_ITEM_MSG_DESELECT, nullptr, nullptr);
        // Stored before the parent is notified, so a handler that leads back into Select is
        // compared with the new item.
        selectedItem = itemId;
        if (!itemId) {
            selectedBag = NO_BAG;
            FrameNotifyParent(frame, VN_INVENTORY_NOTIFY_SELECTED, 0, nullptr);
            return;
        }
        selectedBag = bagSlot;
        const FrameId row = CtlFrameListGetItemFrameId(Group((unsigned)bagSlot), (int32_t)itemId);
        FrameSendMessage(row, VN_ITEM_MSG_SELECT, nullptr, nullptr);
        // The parent gets the address of this local, not the value itself, and must read it before
        // the notification returns. A cleared selection sends 0 in place of an address.
        uint32_t shown = 0;
        FrameSendMessage(row, VN_ITEM_MSG_GET_INFO, nullptr, &shown);
        FrameNotifyParent(frame, VN_INVENTORY_NOTIFY_SELECTED, (uint32_t)(uintptr_t)&shown, nullptr);
    }

    // Chooses the selection's successor. The search is relative to the selected row, so that row
    // must still be in its group. Say bag 0 shows 510 and 511 and bag 1 shows 520: leaving 511
    // finds no later row in bag 0 and takes 520, while leaving 520 finds nothing ahead and goes
    // back to the last shown row of bag 0.
    void SelectNext () {
        // Forward from the selected bag (the equipped group when none),
        // never wrapping.
        const unsigned start = selectedBag == NO_BAG ? 0 : OrderOf((unsigned)selectedBag);
        for (unsigned i = start; i < BAGS; ++i) {
            const unsigned bag = s_bagOrder[i];
            if (!Checked(bag))
                continue;
            // The selected bag is searched after the selected row; the other bags from their first
            // row. With no selection, the first bag in the order is also searched from its first
            // row.
            const bool fromSelected = i == start && selectedBag != NO_BAG;
            const uint32_t found = fromSelected ? Shown(Group(bag), CTL_FRAMELIST_REL_AFTER, selectedItem) : Shown(Group(bag), CTL_FRAMELIST_REL_FIRST, 0);
            if (found) {
                Select((int32_t)bag, found);
                return;
            }
        }
        // Without a selection the forward pass started at index 0 and has already tried each
        // checked bag.
        if (selectedBag == NO_BAG)
            return;
        // Backward from the selected bag, wrapping, until it comes round.
        const unsigned from = OrderOf((unsigned)selectedBag);
        if (Checked((unsigned)selectedBag))
            if (const uint32_t found = Shown(Group((unsigned)selectedBag), CTL_FRAMELIST_REL_BEFORE, selectedItem)) {
                Select(selectedBag, found);
                return;
            }
        // Steps stop short of BAGS, so the walk does not return to the bag it left. Adding BAGS
        // keeps the unsigned subtraction from going below zero: from index 1, step 2 gives (1 + 6
        // - 2) % 6 = 5, which is bag 4.
        for (unsigned step = 1; step < BAGS; ++step) {
            const unsigned bag = s_bagOrder[(from + BAGS - step) % BAGS];
            if (!Checked(bag))
                continue;
            if (const uint32_t found = Shown(Group(bag), CTL_FRAMELIST_REL_LAST, 0)) {
                Select((int32_t)bag, found);
                return;
            }
        }
        // No checked bag has another shown row, so the selection is cleared and the parent hears
        // 0.
        Select(NO_BAG, 0);
    }

    // Gives an item a row in its bag's group, used both for the initial fill and for broadcasts.
    // Item 0 and unlisted types are dropped without a notification, so callers may pass empty
    // equipment slots straight in.
    void Add (uint32_t itemId, unsigned bagSlot) {
        if (!itemId)
            return;
        if (ItemCliGetData(itemId).type == ITEM_TYPE_NOT_LISTED)
            return;
        const FrameId group = Group(bagSlot);
        if (!group)
            return;
        // An item announced twice would otherwise have two rows under one code.
        if (CtlFrameListGetItemFrameId(group, (int32_t)itemId))
            FrameSendMessage(group, CTL_FRAMELIST_MSG_REMOVE_ITEM, Word(itemId), nullptr);
        uint32_t param = itemId;
        CtlFrameListAddItem(group, 0, (int32_t)itemId, cellProc, &param);
        // The row is hidden before the header and selection steps below, as both look at what is
        // shown.
        if (filter && filter(itemId, filterParam))
            CtlFrameListShowItem(group, (int32_t)itemId, false);
        RefreshHeader(bagSlot);
        // The first eligible row takes an empty selection. It must be in a checked bag and pass
        // the filter, or the panel would select something the player can't see.
        if (!selectedItem && Checked(bagSlot) && CtlFrameListIsItemShown(group, (int32_t)itemId))
            Select((int32_t)bagSlot, itemId);
        // Sent for filtered rows and unchecked bags as well, so the parent hears of items that are
        // not on view.
        FrameNotifyParent(frame, VN_INVENTORY_NOTIFY_ADDED, itemId, nullptr);
    }

    void Remove (uint32_t itemId, unsigned bagSlot) {
        const FrameId group = Group(bagSlot);
        if (!group || !CtlFrameListGetItemFrameId(group, (int32_t)itemId))
            return;
        // The selection moves while the row still exists, because SelectNext looks for neighbours
        // relative to it. Removing the row first would lose its place in the group.
        if (itemId == selectedItem)
            SelectNext();
        if (itemId == selectedItem)
            Select(NO_BAG, 0);
        FrameSendMessage(group, CTL_FRAMELIST_MSG_REMOVE_ITEM, Word(itemId), nullptr);
        // Comes after the removal so that losing the last shown row turns the header to the
        // empty-bag text.
        RefreshHeader(bagSlot);
    }

    // Hides or shows a bag's header and group together; the rows stay in the group. SelectNext
    // consults the toggles and not the group's visibility, so the button must have its new state
    // before this is called.
    void ShowBag (unsigned bagSlot, bool shown) {
        const FrameId page = Page();
        CtlFrameListShowItem(page, HeaderCode(bagSlot), shown);
        CtlFrameListShowItem(page, GroupCode(bagSlot), shown);
        if (shown) {
            RefreshHeader(bagSlot);
            // With nothing selected, a bag coming into view may supply a selection. An existing
            // selection is left alone.
            if (!selectedItem)
                SelectNext();
        } else if (selectedBag == (int32_t)bagSlot)
            SelectNext();
    }

    // A row's notification, unwrapped from the list's and the group's.
    void OnList (const FrameNotify & n) {
        // Each list level wraps the notification below it and passes its address in value. The
        // loop peels these until a level's frameId is one of the groups; the notification inside
        // that one comes from the row, and its childId is the item id. The depth limit bounds the
        // walk.
        const FrameNotify * level = &n;
        for (unsigned depth = 0; depth < 4 && level->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && level->value; ++depth) {
            const auto * inner = reinterpret_cast<const FrameNotify *>((uintptr_t)level->value);
            for (unsigned bag : s_bagOrder) {
                if (level->frameId != Group(bag))
                    continue;
                const uint32_t itemId = (uint32_t)inner->childId;
                if (inner->notifyId == VN_ITEM_NOTIFY_CLICK)
                    Select((int32_t)bag, itemId);
                else if (inner->notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICK)
                    FrameNotifyParent(frame, VN_INVENTORY_NOTIFY_ACTIVATED, itemId, nullptr);
                // Once the group is found the notification is settled, whether or not its kind is
                // handled.
                return;
            }
            level = inner;
        }
    }

    // Builds the children and fills the groups. The toggle strip must exist before ShowBag is
    // called, and the header and group rows before Add, which gives up when it finds no group.
    void Create (const VnInventoryCreate & create) {
        for (uint32_t msgId : { UI_MSG_ITEM_ADDED_TO_BAG, UI_MSG_ITEM_EQUIPPED, UI_MSG_ITEM_REMOVED_FROM_BAG, UI_MSG_ITEM_UNEQUIPPED, UI_MSG_ITEM_UPDATED })
            FrameSubscribe(frame, msgId);
        filter = create.filter;
        filterParam = create.filterParam;
        cellProc = create.cellProc ? create.cellProc : VnItemProc;
        const FrameId gold = FrameCreate(frame, 0x10000, VN_INVENTORY_CHILD_GOLD_TEXT, CtlTextProc, const_cast<wchar_t *>(TextEncode(VN_TEXT_GOLD)), L"TxtGold");
        CtlTextSetColor(gold, VN_COLOR_HIGHLIGHT);
        FrameCreate(frame, GM_GOLD_STYLE_NO_DRAG | GM_GOLD_STYLE_CHARACTER, VN_INVENTORY_CHILD_GOLD, GmGoldProc, nullptr, L"GoldInv");
        FrameCreate(frame, create.bagStyle, VN_INVENTORY_CHILD_BAGS, VnBagSelectProc, nullptr, L"BagSelect");
        CtlViewFrameDef pageDef = { 0, CtlFrameListProc, nullptr };
        const FrameId list = FrameCreate(frame, 0x20000, VN_INVENTORY_CHILD_LIST, UiCtlViewProc, &pageDef, L"ListItems");
        FrameAddClass(list, UiCtlBackgroundProc, 0);
        const FrameId page = Page();
        // Each header goes in directly before its group, in the same order the selection walks.
        for (unsigned bag : s_bagOrder) {
            CtlFrameListAddItem(page, 0xa4000, HeaderCode(bag), UiCtlLabelProc, nullptr);
            CtlFrameListAddItem(page, 0, GroupCode(bag), CtlFrameListProc, nullptr);
        }
        // Applies the toggles' starting states while the groups are still empty; Add then rewrites
        // the headers as rows arrive.
        for (unsigned bag : s_bagOrder)
            ShowBag(bag, Checked(bag));
        // Worn items are added first, so when their toggle is checked the first one shown takes
        // the initial selection, ahead of the bag contents.
        const unsigned inventory = ItemCliGetInventory();
        for (unsigned slot = 0; slot < ITEM_EQUIP_SLOTS; ++slot)
            Add(ItemCliGetEquippedItem(inventory, slot, nullptr), VN_BAG_EQUIPPED);
        uint32_t items[256];
        for (unsigned bag = 0; bag < ITEM_BASIC_BAG_SLOTS; ++bag) {
            const unsigned count = ItemCliGetBagInfo(bag, items, (unsigned)std::size(items));
            for (unsigned i = 0; i < count; ++i)
                Add(items[i], bag);
        }
        FrameApplyForm(frame, L"VnPlayerInventory");
    }

    // The item's cell in a basic bag, or 0.
    FrameId CellOf (uint32_t itemId) const {
        const unsigned bag = ItemCliGetBagSlot(itemId);
        if (!ItemCliIsBasicBagSlot(bag))
            return 0;
        // A filtered-out item still has a cell, so a nonzero result does not mean that the item is
        // visible.
        return CtlFrameListGetItemFrameId(Group(bag), (int32_t)itemId);
    }

    // The message id decides what msg points to: a bare item id for an update, an equip change for
    // equipping and unequipping, and a bag change for the rest. The casts depend on these branches
    // staying in step with the ids subscribed to in Create.
    void OnBroadcast (uint32_t msgId, const void * msg) {
        if (!msg)
            return;
        if (msgId == UI_MSG_ITEM_UPDATED) {
            const uint32_t itemId = *static_cast<const uint32_t *>(msg);
            const unsigned bag = ItemCliGetBagSlot(itemId);
            if (!ItemCliIsBasicBagSlot(bag) || !CtlFrameListGetItemFrameId(Group(bag), (int32_t)itemId))
                return;
            // Runs the filter again, since the update may have changed its answer, and shows or
            // hides the existing row without rebuilding it.
            CtlFrameListShowItem(Group(bag), (int32_t)itemId, !(filter && filter(itemId, filterParam)));
            return;
        }
        if (msgId == UI_MSG_ITEM_EQUIPPED || msgId == UI_MSG_ITEM_UNEQUIPPED) {
            const auto & m = *static_cast<const UiMsgItemEquipChange *>(msg);
            // Changes to other inventories arrive here as well and must not alter this panel.
            if (m.owner != ItemCliGetInventory())
                return;
            if (msgId == UI_MSG_ITEM_EQUIPPED)
                Add(m.itemId, VN_BAG_EQUIPPED);
            else
                Remove(m.itemId, VN_BAG_EQUIPPED);
            return;
        }
        const auto & m = *static_cast<const UiMsgItemBagChange *>(msg);
        if (m.owner != ItemCliGetInventory())
            return;
        // Slots outside the basic bags have no group here. ITEM_BAG_SLOTS itself is passed over
        // quietly, and other values leave a log line.
        if (!ItemCliIsBasicBagSlot(m.bagSlot)) {
            if (m.bagSlot != ITEM_BAG_SLOTS)
                LogMsg(1, "Vendor: an item move for bag slot %u ignored", m.bagSlot);
            return;
        }
        if (msgId == UI_MSG_ITEM_ADDED_TO_BAG)
            Add(m.itemId, m.bagSlot);
        else
            Remove(m.itemId, m.bagSlot);
    }
};

// For use once creation has stored the panel; callers that can run earlier or later check the
// param first.
Panel * PanelOf (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<Panel *>(*hdr.param);
}

} // namespace

// Frame procedure of the panel. It ties the Panel's lifetime to the frame, routes child
// notifications and broadcasts to it, and answers the two cell queries, whose msg argument is the
// item id itself and must not be 0.
int32_t VnPlayerInventoryProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            // For creation msg points to a pointer to the create data, hence the double
            // indirection.
            const auto * create = msg ? *static_cast<const VnInventoryCreate * const *>(msg) : nullptr;
            ASSERT(create);
            auto * panel = new Panel{ hdr.frameId };
            *hdr.param = panel;
            // The panel is stored in the param before this call, so a message reaching the
            // procedure during construction finds it.
            panel->Create(*create);
            return 0;
        }
        case FRAME_MSG_DESTROY:
            if (hdr.param && *hdr.param) {
                delete PanelOf(hdr);
                *hdr.param = nullptr;
            }
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    // Covers messages that arrive before creation or after destruction has cleared the param.
    if (!hdr.param || !*hdr.param)
        return FrameDefProc(hdr, msg, result);
    Panel * panel = PanelOf(hdr);
    switch (hdr.msgId) {
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!n)
                return 0;
            // The strip sends the bag slot in value, which ShowBag takes as it is.
            if (n->childId == VN_INVENTORY_CHILD_BAGS && (n->notifyId == VN_BAGS_NOTIFY_SHOWN || n->notifyId == VN_BAGS_NOTIFY_HIDDEN))
                panel->ShowBag(n->value, n->notifyId == VN_BAGS_NOTIFY_SHOWN);
            else if (n->childId == VN_INVENTORY_CHILD_LIST)
                panel->OnList(*n);
            return 0;
        }
        case VN_INVENTORY_MSG_GET_CELL:
            ASSERT(result);
            ASSERT(WordOf(msg));
            *static_cast<FrameId *>(result) = panel->CellOf(WordOf(msg));
            return 0;
        case VN_INVENTORY_MSG_IS_SHOWN: {
            ASSERT(result);
            ASSERT(WordOf(msg));
            // A missing cell makes the answer 0, and the short-circuit below then skips the group
            // lookup for a slot that may have no group.
            const FrameId cell = panel->CellOf(WordOf(msg));
            const unsigned bag = ItemCliGetBagSlot(WordOf(msg));
            *static_cast<uint32_t *>(result) = cell && CtlFrameListIsItemShown(panel->Group(bag), (int32_t)WordOf(msg)) ? 1 : 0;
            return 0;
        }
        case UI_MSG_ITEM_ADDED_TO_BAG:
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_REMOVED_FROM_BAG:
        case UI_MSG_ITEM_UNEQUIPPED:
        case UI_MSG_ITEM_UPDATED:
            panel->OnBroadcast(hdr.msgId, msg);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// ---------------------------------------------------------------------------
// The bag toggles.

namespace {

// One list shared by the toggle buttons, made at class init and closed at class term.
HFrameImageList s_imageList;
constexpr float BAG_BUTTON_SIZE = 32;

void SetButtonTip (FrameId button, unsigned bagSlot) {
    const uint32_t bagItem = ItemCliGetBagItemId(bagSlot);
    if (!bagItem) {
        FrameClearTooltip(button);
        return;
    }
    const wchar_t * name = ItemCliGetNameSimple(bagItem, 2, 0);
    // The size is in bytes and includes the terminator: a three-letter name with a 2-byte wchar_t
    // gives (3 + 1) * 2 = 8.
    FrameSetTooltip(button, 0, UiTipProc, name, (unsigned)((wcslen(name) + 1) * sizeof(wchar_t)));
}

void PlaceButtons (FrameId bags, float width, float height) {
    // Declared outside the loop and passed by address, so whatever FrameMarginsPlace leaves in it
    // for one button carries over to the next.
    MathRect margins = { 0, 0, width, height };
    for (FrameId b = FrameGetRelative(bags, FRAME_REL_FIRST_CHILD, 0); b; b = FrameGetRelative(bags, FRAME_REL_NEXT_CHILD, b)) {
        FrameMarginsParams params = { 1 | 8, BAG_BUTTON_SIZE, BAG_BUTTON_SIZE, 0, 0, 0, 0 };
        FrameMarginsPlace(b, 148, &margins, &params);
    }
}

} // namespace

// Frame procedure of the toggle strip. Each button's child id is its bag slot, and notifications,
// bag broadcasts and selection queries all find the button through that id. Bag toggles start from
// stored preferences, while the worn items' toggle starts from the frame style.
int32_t VnBagSelectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const FrameId equipped = FrameCreate(hdr.frameId, CTL_BTN_STYLE_CHECK, VN_BAG_EQUIPPED, VnBagSelectButtonProc, nullptr, nullptr);
            FrameSendMessage(equipped, VN_BAG_BUTTON_MSG_SET_SLOT, Word(VN_BAG_EQUIPPED), nullptr);
            const wchar_t * tip = TextEncode(VN_TEXT_EQUIPPED);
            FrameSetTooltip(equipped, 0, UiTipProc, tip, (unsigned)((wcslen(tip) + 1) * sizeof(wchar_t)));
            FrameSetTooltipPlacement(equipped, 10, 3, { 0, 0 });
            CtlBtnSetChecked(equipped, (hdr.style & VN_BAGS_STYLE_EQUIPPED_SHOWN) != 0);
            for (unsigned slot = 0; slot < ITEM_BASIC_BAG_SLOTS; ++slot) {
                const FrameId b = FrameCreate(hdr.frameId, CTL_BTN_STYLE_CHECK, (int32_t)slot, VnBagSelectButtonProc, nullptr, nullptr);
                FrameSendMessage(b, VN_BAG_BUTTON_MSG_SET_SLOT, Word(slot), nullptr);
                SetButtonTip(b, slot);
                // A slot without a bag gets a disabled button, and its preference is not applied.
                const bool hasBag = ItemCliGetBagIdOfSlot(slot) != 0;
                FrameEnable(b, hasBag);
                if (hasBag)
                    CtlBtnSetChecked(b, PrefGetFlag(VnBagSlotGetPref(slot)) != 0);
            }
            FrameSubscribe(hdr.frameId, UI_MSG_BAG_ADDED);
            FrameSubscribe(hdr.frameId, UI_MSG_BAG_REMOVED);
            return FrameDefProc(hdr, msg, result);
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (!n || (n->notifyId != CTL_BTN_NOTIFY_CHECKED && n->notifyId != CTL_BTN_NOTIFY_UNCHECKED))
                return 0;
            const unsigned slot = (unsigned)n->childId;
            // The child id is used as a slot from here on, so others are dropped before they can
            // reach a preference or the parent.
            if (!IsPanelBag(slot))
                return 0;
            const bool checked = n->notifyId == CTL_BTN_NOTIFY_CHECKED;
            // The worn items' toggle has no preference to write; its state lasts as long as the
            // strip.
            if (slot < ITEM_BASIC_BAG_SLOTS)
                PrefSetFlag(VnBagSlotGetPref(slot), checked ? 1 : 0);
            FrameNotifyParent(hdr.frameId, checked ? VN_BAGS_NOTIFY_SHOWN : VN_BAGS_NOTIFY_HIDDEN, slot, nullptr);
            return 0;
        }
        case UI_MSG_BAG_ADDED:
        case UI_MSG_BAG_REMOVED: {
            const auto * m = static_cast<const UiMsgBagChange *>(msg);
            if (!m || m->owner != ItemCliGetInventory())
                return 0;
            if (!ItemCliIsBasicBagSlot(m->bagSlot)) {
                LogMsg(1, "Vendor: a bag broadcast for bag slot %u ignored", m->bagSlot);
                return 0;
            }
            const FrameId b = FrameGetChild(hdr.frameId, (int32_t)m->bagSlot);
            if (hdr.msgId == UI_MSG_BAG_ADDED) {
                FrameEnable(b, 1);
                SetButtonTip(b, m->bagSlot);
                // A newly placed bag is checked whatever its preference says, and the parent is
                // told so that its group appears.
                CtlBtnSetChecked(b, true);
                FrameNotifyParent(hdr.frameId, VN_BAGS_NOTIFY_SHOWN, m->bagSlot, nullptr);
            } else {
                FrameEnable(b, 0);
                // An unchecked bag is already hidden, so the parent needs no notice. For a checked
                // one the button is cleared first, because the panel reads the toggles again while
                // it moves the selection.
                if (CtlBtnIsChecked(b)) {
                    CtlBtnSetChecked(b, false);
                    FrameNotifyParent(hdr.frameId, VN_BAGS_NOTIFY_HIDDEN, m->bagSlot, nullptr);
                }
            }
            return 0;
        }
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                PlaceButtons(hdr.frameId, l->width, l->height);
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg)) {
                // Counts the children so the width follows them: six buttons measure 192 by 32.
                unsigned count = 0;
                for (FrameId b = FrameGetRelative(hdr.frameId, FRAME_REL_FIRST_CHILD, 0); b; b = FrameGetRelative(hdr.frameId, FRAME_REL_NEXT_CHILD, b))
                    ++count;
                m->size->x = BAG_BUTTON_SIZE * (float)count;
                m->size->y = BAG_BUTTON_SIZE;
            }
            return 0;
        case VN_BAGS_MSG_IS_SELECTED: {
            ASSERT(result);
            // A slot with no button answers 0, as does a disabled button even if it is still
            // checked.
            const FrameId b = FrameGetChild(hdr.frameId, (int32_t)WordOf(msg));
            *static_cast<uint32_t *>(result) = b && FrameIsEnabled(b) && CtlBtnIsChecked(b) ? 1 : 0;
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

bool VnBagSelectIsSelected (FrameId bags, unsigned bagSlot) {
    // Starts at 0, so a message that nobody answers reads as not selected.
    uint32_t selected = 0;
    FrameSendMessage(bags, VN_BAGS_MSG_IS_SELECTED, Word(bagSlot), &selected);
    return selected != 0;
}

// Picks an image from a run of four per button: plain, pressed, checked, and checked while
// pressed. Slot 1 starts at 4, so pressed and checked gives 4 + 3 = 7. Slots 0 and 4 share a run,
// and an unknown slot gives -1, meaning no image.
int32_t VnBagButtonImage (unsigned bagSlot, bool enabled, bool pushed, bool checked) {
    int32_t base;
    switch (bagSlot) {
        case 0:
        case 4:
            base = 0;
            break;
        case 1:
            base = 4;
            break;
        case 2:
            base = 8;
            break;
        case 3:
            base = 12;
            break;
        case VN_BAG_EQUIPPED:
            base = 16;
            break;
        default:
            return -1;
    }
    // Disabled wins over the other states and borrows the pressed image: slot 3 gives 12 + 1 = 13
    // even when pressed and checked.
    if (!enabled)
        return base + 1;
    if (pushed)
        return base + (checked ? 3 : 1);
    return base + (checked ? 2 : 0);
}

// Frame procedure of one toggle, layered on CtlBtnProc, which supplies the check behaviour. This
// part keeps the bag slot in the frame's user data and replaces the drawing and the size.
int32_t VnBagSelectButtonProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            auto * query = static_cast<FrameClassQuery *>(msg);
            *query->baseProc = CtlBtnProc;
            *query->style |= CTL_BTN_STYLE_CHECK;
            break;
        }
        case FRAME_MSG_CLASS_INIT:
            s_imageList = FrameImageListCreate(19, 0, 0, { 32, 32 }, { 256, 128 }, UiArtPath(VN_ART_BAG_BUTTONS).chars, 20);
            return 0;
        case FRAME_MSG_CLASS_TERM:
            HandleCloseSafe(s_imageList);
            // Cleared so that the drawing code's check skips a list that has been closed.
            s_imageList = nullptr;
            return 0;
        case FRAME_MSG_CREATE:
            // Until the slot is set, this value matches no bag and VnBagButtonImage returns -1, so
            // no bag image is drawn.
            FrameSetUserData(hdr.frameId, (uint32_t)-1);
            break;
        case VN_BAG_BUTTON_MSG_SET_SLOT:
            FrameSetUserData(hdr.frameId, WordOf(msg));
            // The image depends on the slot, so the button has to be drawn again.
            FrameInvalidate(hdr.frameId);
            return 0;
        case FRAME_MSG_ADD_ELEMENT: {
            const auto * e = static_cast<const FrameElement *>(msg);
            // Other element kinds go on to the default handling; the kind drawn here returns
            // without it.
            if (!e || e->kind != 1)
                break;
            const int32_t image = VnBagButtonImage(FrameGetUserData(hdr.frameId), FrameIsEnabled(hdr.frameId), CtlBtnIsPushed(hdr.frameId), CtlBtnIsChecked(hdr.frameId));
            const MathRect rect = { e->rect[0], e->rect[1], e->rect[2], e->rect[3] };
            if (image >= 0 && s_imageList)
                FrameAddImageContent(hdr.frameId, rect, s_imageList, (unsigned)image, e->layer, nullptr);
            // Added after the bag image with the same rectangle and layer, and independent of it:
            // the highlight appears even when there is no image.
            if (FrameIsMouseOver(hdr.frameId)) {
                const uint32_t tex[4] = { 0, 0, 32, 32 };
                FrameAddArtContent(hdr.frameId, rect, UiArtPath(VN_ART_BAG_HIGHLIGHT).chars, { 32, 32 }, tex, 14, 0x100000, e->layer, nullptr);
            }
            return 0;
        }
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg)) {
                m->size->x = BAG_BUTTON_SIZE;
                m->size->y = BAG_BUTTON_SIZE;
            }
            return 0;
        case CTL_BTN_MSG_GET_CHECK_METRICS: {
            ASSERT(result);
            // The result is a pair of floats, width and then height, so the caller must supply
            // room for both.
            auto * metrics = static_cast<float *>(result);
            metrics[0] = BAG_BUTTON_SIZE;
            metrics[1] = BAG_BUTTON_SIZE;
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
