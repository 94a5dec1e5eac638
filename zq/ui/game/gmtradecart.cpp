// The trade cart and its slots.
#include "zq/ui/game/gmtradecart.h"

#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmitemsplit.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"

namespace {

constexpr uint32_t CART_FLAG_PLAYER_ADDED = 0x1;
// Makes Clear refuse, which covers removal by the player, by the inventory and by the owner's
// messages. Adding is governed by the disabled word instead.
constexpr uint32_t CART_FLAG_LOCKED = 0x2;

// Set by a single press and dropped on release. A move starts a drag only while it is set, so a
// pointer that enters with its button already down drags nothing.
constexpr uint32_t SLOT_PRESSED = 0x1;
constexpr uint32_t SLOT_DRAGGING = 0x2;
// The flags a slot is created with. The two styles below are switched on and off on top of them in
// Slot::style, which is sent to the item control as a whole.
constexpr uint32_t SLOT_STYLE = GM_CTL_ITEM_FLAG_COUNT;
constexpr uint32_t SLOT_STYLE_HIGHLIGHT = GM_CTL_ITEM_FLAG_OVERLAY_1;
constexpr uint32_t SLOT_STYLE_DRAGGED = GM_CTL_ITEM_FLAG_BACKGROUND_2;
constexpr uint32_t DRAG_STYLE = 42;

// Slot questions to the cart (through the frame list).
constexpr uint32_t SLOT_NOTIFY_IS_DISABLED = 6; // param: uint32_t * out
constexpr uint32_t SLOT_NOTIFY_IS_NEW = 7; // value: item; param: uint32_t * out
constexpr uint32_t SLOT_NOTIFY_SET = 8; // value: item, 0 to take it back

// The code under which an offered item is dragged out of the cart. Acceptable does not list it, so
// slots refuse their own items.
constexpr uint32_t MOUSE_OP_DRAG_TRADE_ITEM = 7;
// The answer of a drop that the cart takes, and the result of a drag that
// ended over a place that takes the item back.
constexpr uint32_t DROP_ACCEPTED = 3;
constexpr uint32_t DRAG_RESULT_TAKEN_BACK = 5;
constexpr unsigned BAG_SLOT_IN_USE = 21;
constexpr uint32_t ITEM_DATA_FLAG_NO_TRADE = 0x100;
constexpr uint32_t NAME_FLAGS = 255;
constexpr uint32_t TEXT_EMPTY = 1;
constexpr uint32_t TEXT_JOIN = 8;
constexpr uint32_t PLACE_FLAGS = 0x94;
constexpr uint32_t DISABLED_LAYER = 8;
constexpr uint32_t DISABLED_COLOR = 0x80ffffff;

// Small numbers travel in the message pointer itself. Such a pointer must not be dereferenced, and
// just its low 32 bits are kept.
uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}
void * Word (uint32_t w) {
    return reinterpret_cast<void *>((uintptr_t)w);
}

// The state of one cart, created and deleted by GmTradeCartProc. The items are not stored here but
// in the slots' item controls. Filled slots lie at 0 to used - 1 without a gap, so used is also
// the index of the next free slot; this is broken just for a moment while an item is being
// removed.
struct Cart {
    FrameId frame;
    uint32_t flags;
    unsigned capacity;
    // Stops changes by the player: drops, double presses and late answers of the count dialog. The
    // other side's items and the owner's messages still go through.
    uint32_t disabled;
    unsigned used;
};

// Looks the frame up through the list on each call. A result of 0 means that the list or the slot
// does not exist, and the readers below turn that into an empty slot.
FrameId SlotFrame (const Cart & c, unsigned index) {
    const FrameId list = FrameGetChild(c.frame, GM_TRADE_CART_CHILD_SLOTS);
    FrameId slot = 0;
    if (list)
        FrameSendMessage(list, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, Word(index), &slot);
    return slot;
}
uint32_t SlotItem (const Cart & c, unsigned index) {
    uint32_t item = 0;
    if (const FrameId slot = SlotFrame(c, index))
        FrameSendMessage(slot, GM_CTL_ITEM_MSG_GET_ITEM, nullptr, &item);
    return item;
}
uint32_t SlotCount (const Cart & c, unsigned index) {
    uint32_t count = 0;
    if (const FrameId slot = SlotFrame(c, index))
        FrameSendMessage(slot, GM_CTL_ITEM_MSG_GET_COUNT, nullptr, &count);
    return count;
}
// Writes a slot; item 0 empties it, and the type changes with it so that the control no longer
// treats its content as an item. Neither used nor the summary is touched, which is left to the
// callers.
void SetSlot (const Cart & c, unsigned index, uint32_t item, uint32_t count) {
    const FrameId slot = SlotFrame(c, index);
    if (!slot)
        return;
    const GmCtlItemImageSet set = { 0, item, item ? GM_CTL_ITEM_TYPE_ITEM : GM_CTL_ITEM_TYPES };
    FrameSendMessage(slot, GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageSet *>(&set), nullptr);
    FrameSendMessage(slot, GM_CTL_ITEM_MSG_SET_COUNT, Word(count), nullptr);
    FrameInvalidate(slot);
}
// Searches the filled slots and gives -1 when the item is not offered. Item 0 must be ruled out by
// the caller, since an empty slot also answers 0.
int SlotOfItem (const Cart & c, uint32_t item) {
    for (unsigned i = 0; i < c.used; ++i)
        if (SlotItem(c, i) == item)
            return (int)i;
    return -1;
}

// Writes the text anew from the slots after a change instead of patching it. Slots past used are
// not read, so it has to run after used and the slots agree.
void RebuildSummary (const Cart & c) {
    TArray<wchar_t> text;
    TextEncodeTo(&text, TEXT_EMPTY);
    bool first = true;
    for (unsigned i = 0; i < c.used; ++i) {
        const uint32_t item = SlotItem(c, i);
        if (!item)
            continue;
        const uint32_t count = SlotCount(c, i);
        const wchar_t * name = nullptr;
        const wchar_t * description = nullptr;
        ItemCliGetName(item, NAME_FLAGS, count, 0, &name, &description);
        // An item without a name is left out before the separator is written, so no stray
        // separator appears at the start or between two others.
        if (!name)
            continue;
        // The name is copied before the next encoding reuses its buffer.
        TArray<wchar_t> held;
        TextAppendCoded(&held, name);
        if (!first)
            TextAppendFormat(&text, TEXT_JOIN, TEXT_PARAM_LITERAL_FIRST, L". ", 0);
        // The single form wraps the name in its own text. For other counts the name is used as it
        // came, because ItemCliGetName was already given the count.
        if (count == 1)
            TextAppendFormat(&text, GM_TRADE_CART_TEXT_ONE_ITEM, TEXT_PARAM_CODED_FIRST, held.Ptr(), 0);
        else
            TextAppendCoded(&text, held.Ptr());
        first = false;
    }
    if (const FrameId summary = FrameGetChild(c.frame, GM_TRADE_CART_CHILD_SUMMARY))
        CtlTextMlSetCodedText(summary, text.Ptr());
}

void OpenSplit (Cart * c, uint32_t item) {
    // One question at a time: dropping a second stack replaces the open dialog. The item in
    // question is kept by the dialog and comes back with its answer, so the cart has nothing to
    // remember.
    if (const FrameId old = FrameGetChild(c->frame, GM_TRADE_CART_CHILD_SPLIT))
        FrameDestroy(old);
    TArray<wchar_t> ok, prompt;
    TextEncodeTo(&ok, GM_TRADE_CART_TEXT_SPLIT_OK);
    TextEncodeTo(&prompt, GM_TRADE_CART_TEXT_SPLIT_PROMPT);
    const GmItemSplitCreate create = { item, ok.Ptr(), prompt.Ptr() };
    const FrameId dialog = FrameCreate(c->frame, 0, GM_TRADE_CART_CHILD_SPLIT, GmItemSplitProc, const_cast<GmItemSplitCreate *>(&create), L"GmItemSplit");
    if (dialog)
        FrameAddClass(dialog, UiCtlDlgProc, 0);
}

// Puts an item into the first free slot. A quantity of 0 means that it is not known yet. Example:
// a dropped stack of 5 comes in with 0, opens the dialog and returns; the answer calls Add again
// with a count of 1, which fills the slot. A full cart ignores the item.
void Add (Cart * c, uint32_t item, uint32_t quantity, bool byPlayer) {
    if (!item)
        return;
    // A transaction may disable the cart while a count is asked: the answer
    // that arrives then is refused.
    if (byPlayer && c->disabled) {
        LogMsg(1, "GmTradeCart: item %u not added: the cart is disabled", item);
        return;
    }
    // Tested before the quantity, so a full cart does not ask for a count it could not use.
    if (c->used >= c->capacity)
        return;
    if (!quantity) {
        quantity = ItemCliGetQuantity(item);
        // The other side's quantity comes from the server: a 0 there is
        // shown as one item, never asked of this player.
        if (!byPlayer) {
            LogMsg(1, "GmTradeCart: the other side's item %u came with quantity 0", item);
            quantity = quantity ? quantity : 1;
        } else if (quantity > 1) {
            OpenSplit(c, item);
            return;
        } else if (!quantity) {
            LogMsg(1, "GmTradeCart: item %u not added: it has no quantity", item);
            return;
        }
    }
    if (byPlayer)
        c->flags |= CART_FLAG_PLAYER_ADDED;
    // The slot and used are updated before the owner is told. An owner that rejects the item
    // during the notification then finds it as the last one, which is the slot
    // GM_TRADE_CART_MSG_REJECT clears.
    SetSlot(*c, c->used, item, quantity);
    ++c->used;
    if (byPlayer) {
        // This array lives until the notification returns, so the owner has to copy what it wants
        // to keep.
        uint32_t record[2] = { item, quantity };
        FrameNotifyParent(c->frame, GM_TRADE_CART_NOTIFY_ADDED, item, record);
    }
    RebuildSummary(*c);
}

// Empties one slot and leaves the gap. It gives false, and tells nobody, when the cart is locked
// or the slot is past the filled ones or empty. Unless the last slot is cleared, the caller has to
// close the gap.
bool Clear (Cart * c, unsigned index, bool notify) {
    if ((c->flags & CART_FLAG_LOCKED) || index >= c->used)
        return false;
    const uint32_t item = SlotItem(*c, index);
    if (!item)
        return false;
    // Read before the slot is wiped, since the owner is told the count that was offered.
    const uint32_t count = SlotCount(*c, index);
    SetSlot(*c, index, 0, 0);
    --c->used;
    if (notify) {
        uint32_t record[2] = { item, count };
        FrameNotifyParent(c->frame, GM_TRADE_CART_NOTIFY_CLEARED, item, record);
    }
    RebuildSummary(*c);
    return true;
}

void RemoveAndClose (Cart * c, unsigned index) {
    // A slot that stays (the cart is locked) keeps the row as it is.
    if (!Clear(c, index, true))
        return;
    // Moves the later items down by one until an empty slot. Example: removing index 1 from 1, 2,
    // 3, 4 leaves 1, 0, 3, 4; then 3 and 4 move and the row reads 1, 3, 4. The loop runs to
    // capacity because Clear has already lowered used to 3, which would leave item 4 behind.
    for (unsigned i = index + 1; i < c->capacity; ++i) {
        const uint32_t item = SlotItem(*c, i);
        if (!item)
            break;
        SetSlot(*c, i - 1, item, SlotCount(*c, i));
        SetSlot(*c, i, 0, 0);
    }
    // The summary written by Clear saw the row with its gap and without the last item, so it has
    // to be written again now.
    RebuildSummary(*c);
}

// Answers the slots' questions and carries out their requests. The childId is the slot's index,
// because CreateCart gives the list items the ids 0 and up.
void OnSlotNotify (Cart * c, const FrameNotify & n) {
    switch (n.notifyId) {
        case SLOT_NOTIFY_IS_DISABLED:
            if (n.param)
                *static_cast<uint32_t *>(n.param) = c->disabled;
            break;
        case SLOT_NOTIFY_IS_NEW:
            if (n.param)
                *static_cast<uint32_t *>(n.param) = SlotOfItem(*c, n.value) < 0 ? 1 : 0;
            break;
        case SLOT_NOTIFY_SET:
            if (c->disabled)
                break;
            if (n.value)
                Add(c, n.value, 0, true);
            else if (n.childId >= 0)
                RemoveAndClose(c, (unsigned)n.childId);
            break;
        default:
            break;
    }
}

// Half a line of margin, the summary, another half line, then the slots. Measure has to reserve
// the same spaces, so the two must be changed together.
void Layout (const Cart & c, const FrameMsgLayout & layout) {
    const float line = FrameGetTextHeight(c.frame);
    MathRect m = { 0, 0, layout.width, layout.height };
    FrameMarginsConsume(line / 2, FRAME_MARGINS_EDGE_FLAGS, &m);
    if (const FrameId summary = FrameGetChild(c.frame, GM_TRADE_CART_CHILD_SUMMARY)) {
        FrameMarginsParams p = {};
        FrameMarginsPlace(summary, 0x130, &m, &p);
    }
    FrameMarginsConsume(line / 2, FRAME_MARGINS_TOP, &m);
    if (const FrameId list = FrameGetChild(c.frame, GM_TRADE_CART_CHILD_SLOTS)) {
        FrameMarginsParams p = {};
        FrameMarginsPlace(list, 0x30, &m, &p);
    }
}

void Measure (const Cart & c, const FrameMsgMeasure & measure) {
    if (!measure.size)
        return;
    const float line = FrameGetTextHeight(c.frame);
    MathVec2 row = { 0, 0 }, summary = { 0, 0 };
    if (const FrameId list = FrameGetChild(c.frame, GM_TRADE_CART_CHILD_SLOTS))
        FrameMeasure(&row, list, { measure.width, measure.height });
    // The summary is measured at the width of the slot row, so a long list of names makes the cart
    // taller and not wider.
    if (const FrameId text = FrameGetChild(c.frame, GM_TRADE_CART_CHILD_SUMMARY))
        FrameMeasure(&summary, text, { row.x, measure.height });
    measure.size->x = row.x + line;
    // Two outer margins and the space between the parts, half a line each. With a line of 16 this
    // adds 24 to the height, while the width grows by 16 for its two margins.
    measure.size->y = row.y + summary.y + line * 1.5f;
}

// Shades the slots of a disabled cart. The shade is drawn on the cart's own frame, so a change of
// the disabled word has to invalidate the cart, as GM_TRADE_CART_MSG_SET_DISABLED does.
void Paint (const Cart & c) {
    if (!c.disabled)
        return;
    const FrameId list = FrameGetChild(c.frame, GM_TRADE_CART_CHILD_SLOTS);
    if (!list)
        return;
    MathVec2 pos, size;
    FrameGetRects(list, &pos, &size, nullptr, nullptr);
    // A filled shade over the slots (the frame system's colour content is
    // only an outline).
    GmAddSolidQuad(c.frame, { pos.x, pos.y, pos.x + size.x, pos.y + size.y }, DISABLED_COLOR, DISABLED_LAYER, nullptr);
}

// An offered item that changed or whose icon arrived: one with no inventory
// place left is no longer offered, any other is drawn again.
void ItemChanged (Cart * c, uint32_t item) {
    // Id 0 is sorted out first, as an empty slot would match it. Items that are not in this cart
    // end here, which is usual since the messages are broadcast.
    const int slot = item ? SlotOfItem(*c, item) : -1;
    if (slot < 0)
        return;
    if (!ItemCliIsInInventory(item))
        RemoveAndClose(c, (unsigned)slot);
    else
        FrameInvalidate(SlotFrame(*c, (unsigned)slot));
    RebuildSummary(*c);
}

void CreateCart (Cart * c) {
    const FrameId summary = FrameCreate(c->frame, 0x300, GM_TRADE_CART_CHILD_SUMMARY, CtlTextMlProc, nullptr, L"Summary");
    if (summary)
        FrameSetLayer(summary, 21);
    const FrameId list = FrameCreate(c->frame, 0x300, GM_TRADE_CART_CHILD_SLOTS, CtlFrameListProc, nullptr, L"Slots");
    if (list) {
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER, reinterpret_cast<void *>(&GmIconRowArrange), nullptr);
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER, reinterpret_cast<void *>(&GmIconRowMeasure), nullptr);
        // The slot's index becomes its list id, which is how a notification later names the slot.
        // The slots exist for the cart's whole life and are filled and emptied in place.
        for (unsigned i = 0; i < c->capacity; ++i) {
            const CtlFrameListItem item = { 0, (int32_t)i, GmTradeCartSlotProc, nullptr };
            FrameSendMessage(list, CTL_FRAMELIST_MSG_ADD_ITEM, const_cast<CtlFrameListItem *>(&item), nullptr);
        }
    }
    // Without these the cart would go on offering an item after it left the inventory.
    FrameSubscribe(c->frame, UI_MSG_ITEM_REMOVED_FROM_BAG);
    FrameSubscribe(c->frame, UI_MSG_ITEM_UPDATED);
    FrameSubscribe(c->frame, UI_MSG_ITEM_ICON_READY);
    RebuildSummary(*c);
}

// The slots.

struct Slot {
    FrameId frame;
    MathVec2 press;
    uint32_t state;
    uint32_t style;
};

// The slot's question to its cart; the frame list passes it on.
uint32_t Ask (const Slot & s, uint32_t notifyId, uint32_t value) {
    // Stays 0 when nobody answers: the cart then counts as enabled, but an item counts as already
    // offered and is refused.
    uint32_t answer = 0;
    FrameNotifyParent(s.frame, notifyId, value, &answer);
    return answer;
}
uint32_t ItemOf (const Slot & s) {
    uint32_t item = 0;
    FrameSendMessage(s.frame, GM_CTL_ITEM_MSG_GET_ITEM, nullptr, &item);
    return item;
}
void SendStyle (const Slot & s) {
    FrameSendMessage(s.frame, GM_CTL_ITEM_MSG_SET_FLAGS, Word(s.style), nullptr);
    FrameInvalidate(s.frame);
}

// Decides whether a dragged item may be offered. Hovering and dropping both use it, so the pointer
// cannot promise what the drop then refuses. The item must lie in a basic bag slot, be tradable
// and not be in the cart yet.
bool Acceptable (const Slot & s, uint32_t code, uint32_t item) {
    if (code != MOUSE_OP_DRAG_ITEM && code != MOUSE_OP_DRAG_BAG)
        return false;
    if (!item || Ask(s, SLOT_NOTIFY_IS_DISABLED, 0))
        return false;
    if (!ItemCliIsBasicBagSlot(ItemCliGetBagSlot(item)))
        return false;
    if (ItemCliGetData(item).flags & ITEM_DATA_FLAG_NO_TRADE)
        return false;
    if (code == MOUSE_OP_DRAG_BAG) {
        // For a dragged bag the lookup has to give exactly BAG_SLOT_IN_USE; with another value the
        // bag is refused.
        unsigned bagSlot = ITEM_BAG_SLOTS, count = 0;
        ItemCliGetBagOfItem(item, &bagSlot, &count);
        if (bagSlot != BAG_SLOT_IN_USE)
            return false;
    }
    return Ask(s, SLOT_NOTIFY_IS_NEW, item) != 0;
}

void StartDrag (Slot * s, const FrameMsgMouse & m) {
    if (!(s->state & SLOT_PRESSED) || (s->state & SLOT_DRAGGING))
        return;
    const float dx = m.x - s->press.x, dy = m.y - s->press.y;
    const uint32_t item = ItemOf(*s);
    // Compares squared distances, so a press may wander by less than 3 before it becomes a drag. A
    // move of (2, 2) gives 8 and does nothing; (3, 0) gives 9 and starts.
    if (dx * dx + dy * dy < 9 || !item)
        return;
    uint32_t count = 0;
    FrameSendMessage(s->frame, GM_CTL_ITEM_MSG_GET_COUNT, nullptr, &count);
    // The second pair is half of the size, so the image hangs centred on the pointer. If no image
    // comes about, the drag still begins.
    const FrameId drag = FrameDragBegin(0, GmCtlItemImageProc, nullptr, { 39, 48 }, { 19.5f, 24 });
    if (FrameIsValid(drag)) {
        const GmCtlItemImageSet icon = { 0, item, GM_CTL_ITEM_TYPE_ITEM };
        FrameSendMessage(drag, GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageSet *>(&icon), nullptr);
        FrameSendMessage(drag, GM_CTL_ITEM_MSG_SET_COUNT, Word(count), nullptr);
        FrameSendMessage(drag, GM_CTL_ITEM_MSG_SET_FLAGS, Word(DRAG_STYLE), nullptr);
    }
    FrameMouseOpBegin(s->frame, 0, 0, MOUSE_OP_DRAG_TRADE_ITEM, Word(item), 0);
    s->style |= SLOT_STYLE_DRAGGED;
    s->state |= SLOT_DRAGGING;
    SendStyle(*s);
}

// Turns mouse and drag messages into questions and requests to the cart. The slot does not change
// its own item: it asks, and the cart then writes the slots. Messages not handled here go on to
// the item control.
int32_t SlotMessage (Slot * s, const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_MOUSE_DOWN:
            if (const auto * m = static_cast<const FrameMsgMouse *>(msg); m && m->button == 0 && !Ask(*s, SLOT_NOTIFY_IS_DISABLED, 0)) {
                // A double press gives the item back and does not mark the slot as pressed, so the
                // same press cannot also start a drag.
                if (m->doubleClick & 1) {
                    if (ItemOf(*s))
                        FrameNotifyParent(s->frame, SLOT_NOTIFY_SET, 0, nullptr);
                } else {
                    s->press = { m->x, m->y };
                    s->state |= SLOT_PRESSED;
                }
            }
            break;
        case FRAME_MSG_MOUSE_MOVE:
            if (msg)
                StartDrag(s, *static_cast<const FrameMsgMouse *>(msg));
            break;
        case FRAME_MSG_MOUSE_UP:
            s->state &= ~(SLOT_PRESSED | SLOT_DRAGGING);
            break;
        case FRAME_MSG_MOUSE_OP_END: {
            FrameDragEnd();
            FrameClearCursor(s->frame);
            s->style &= ~SLOT_STYLE_DRAGGED;
            const auto * d = static_cast<const FrameMsgDrag *>(msg);
            // At the end of a drag the accept field holds the result itself, whereas during
            // DRAG_OVER it is an address to write to.
            const bool takenBack = d && WordOf(d->accept) == DRAG_RESULT_TAKEN_BACK;
            SendStyle(*s);
            s->state &= ~SLOT_DRAGGING;
            // The dragged look is removed before the cart hears of it, because closing the gap may
            // put the next item into this very slot.
            if (takenBack)
                FrameNotifyParent(s->frame, SLOT_NOTIFY_SET, 0, nullptr);
            return 0;
        }
        case FRAME_MSG_DRAG_DROP:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg)) {
                const uint32_t item = WordOf(d->data);
                // Decided before the highlight is removed, which happens for a refused drop as
                // well; otherwise the slot would stay lit.
                const bool take = Acceptable(*s, d->code, item) && item != ItemOf(*s);
                s->style &= ~SLOT_STYLE_HIGHLIGHT;
                SendStyle(*s);
                if (take)
                    FrameNotifyParent(s->frame, SLOT_NOTIFY_SET, item, nullptr);
            }
            return 0;
        case FRAME_MSG_DROP_TARGET: {
            // A message with content lights the slot and an empty one turns the light off. A
            // disabled cart is not lit, and the style is sent just when it changed.
            const uint32_t style = msg && !Ask(*s, SLOT_NOTIFY_IS_DISABLED, 0) ? s->style | SLOT_STYLE_HIGHLIGHT : s->style & ~SLOT_STYLE_HIGHLIGHT;
            if (style != s->style) {
                s->style = style;
                SendStyle(*s);
            }
            return 0;
        }
        case FRAME_MSG_DRAG_OVER:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->accept)
                *static_cast<uint32_t *>(d->accept) = Acceptable(*s, d->code, WordOf(d->data)) ? DROP_ACCEPTED : 0;
            return 0;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size) {
                m->size->x = GM_TRADE_CART_SLOT_WIDTH;
                m->size->y = GM_TRADE_CART_SLOT_HEIGHT;
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

// Places the icons one after another in a shared rectangle, which carries over from item to item.
// GmIconRowMeasure uses the same flags, so the measured size matches the later placement.
void GmIconRowArrange (const TArray<FrameId> & items, const FrameMsgLayout & layout) {
    MathRect m = layout.rect;
    for (const FrameId item : items) {
        FrameMarginsParams p = {};
        FrameMarginsPlace(item, PLACE_FLAGS, &m, &p);
    }
}

void GmIconRowMeasure (const TArray<FrameId> & items, FrameMsgMeasure & measure) {
    if (!measure.size)
        return;
    MathRect m = { 0, 0, measure.width, measure.height };
    MathVec2 occupied = { 0, 0 };
    for (const FrameId item : items) {
        FrameMarginsParams p = {};
        FrameMarginsPlaceMeasure(item, PLACE_FLAGS, &m, &occupied, &p);
    }
    *measure.size = occupied;
}

// Handles the cart's messages in two steps: the first switch creates and deletes the state, the
// second works with it. On FRAME_MSG_DESTROY the state is already deleted when the second switch
// is reached, so a case for that message there must not use it.
int32_t GmTradeCartProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY || !hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * c = static_cast<Cart *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!c);
            c = new Cart{ hdr.frameId, 0, GM_TRADE_CART_CAPACITY, FrameTestStyles(hdr.frameId, GM_TRADE_CART_STYLE_DISABLED) ? 1u : 0u, 0 };
            *hdr.param = c;
            CreateCart(c);
            break;
        case FRAME_MSG_DESTROY:
            delete c;
            *hdr.param = nullptr;
            break;
        default:
            break;
    }
    if (!c)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CHILD_NOTIFY:
            // Children may still notify while the cart is being destroyed. Those notifications are
            // ignored, so nothing is added or announced during the tear-down.
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && !FrameIsDestroying(hdr.frameId)) {
                if (n->childId == GM_TRADE_CART_CHILD_SLOTS && n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
                    // The frame list wraps what a slot says: the value of the outer notification
                    // is the address of the slot's own.
                    if (const auto * inner = reinterpret_cast<const FrameNotify *>((uintptr_t)n->value))
                        OnSlotNotify(c, *inner);
                } else if (n->childId == GM_TRADE_CART_CHILD_SPLIT && n->notifyId == GM_ITEM_SPLIT_NOTIFY_DONE && n->param) {
                    const auto * answer = static_cast<const GmItemSplitAnswer *>(n->param);
                    // A late answer goes through the same checks as a drop, and its count is used
                    // as it is without asking again.
                    Add(c, answer->itemId, answer->count, true);
                }
            }
            return 0;
        case GM_TRADE_CART_MSG_ADD:
            if (const auto * r = static_cast<const uint32_t *>(msg))
                Add(c, r[0], r[1], false);
            return 0;
        case GM_TRADE_CART_MSG_CONFIRM:
            if (c->used)
                c->flags &= ~CART_FLAG_PLAYER_ADDED;
            return 0;
        case GM_TRADE_CART_MSG_CLEAR:
            // The filled slots go from the last one down, each told.
            for (unsigned i = c->used; i-- > 0;)
                Clear(c, i, true);
            return 0;
        case GM_TRADE_CART_MSG_REJECT:
            // Takes the last slot without naming an item, so the owner has to reject an item
            // before another one is added behind it.
            if (c->used)
                Clear(c, c->used - 1, false);
            return 0;
        case GM_TRADE_CART_MSG_SET_DISABLED:
            // The word is stored as it came; anything but 0 disables. An open count dialog is left
            // alone, and Add refuses its answer.
            c->disabled = WordOf(msg);
            FrameInvalidate(hdr.frameId);
            return 0;
        case GM_TRADE_CART_MSG_SET_LOCKED:
            if (WordOf(msg))
                c->flags |= CART_FLAG_LOCKED;
            else
                c->flags &= ~CART_FLAG_LOCKED;
            return 0;
        case UI_MSG_ITEM_REMOVED_FROM_BAG:
            if (const auto * r = static_cast<const UiMsgItemBagChange *>(msg))
                if (const int slot = SlotOfItem(*c, r->itemId); slot >= 0)
                    RemoveAndClose(c, (unsigned)slot);
            break;
        case UI_MSG_ITEM_UPDATED:
            if (msg)
                ItemChanged(c, *static_cast<const uint32_t *>(msg));
            break;
        case UI_MSG_ITEM_ICON_READY:
            ItemChanged(c, WordOf(msg));
            break;
        case FRAME_MSG_LAYOUT:
            if (msg)
                Layout(*c, *static_cast<const FrameMsgLayout *>(msg));
            return 0;
        case FRAME_MSG_MEASURE:
            if (msg)
                Measure(*c, *static_cast<const FrameMsgMeasure *>(msg));
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            Paint(*c);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmTradeCartSlotProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        // Makes the item control the base of the slot, which is why a slot answers the messages
        // for its item, count and flags.
        auto * query = static_cast<FrameClassQuery *>(msg);
        *query->baseProc = GmCtlItemImageProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * s = static_cast<Slot *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!s);
            s = new Slot{ hdr.frameId, { 0, 0 }, 0, SLOT_STYLE };
            *hdr.param = s;
            FrameSetMouseFlags(hdr.frameId, FRAME_MOUSE_DROP, 0);
            // The item control has to be created before it can take flags, so the default handling
            // runs first and its result is kept for the return.
            const int32_t value = FrameDefProc(hdr, msg, result);
            SendStyle(*s);
            return value;
        }
        case FRAME_MSG_DESTROY:
            delete s;
            *hdr.param = nullptr;
            // The message goes on after the slot's state is gone, so that the item control below
            // can clean up its own.
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    if (!s)
        return FrameDefProc(hdr, msg, result);
    return SlotMessage(s, hdr, msg, result);
}
