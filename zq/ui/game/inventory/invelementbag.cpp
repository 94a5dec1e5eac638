// The material storage pane and its element slots.
#include "zq/ui/game/inventory/invelementbag.h"

#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmtipitem.h"
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"

#include <cmath>

namespace {

// One past the last element. It fails the range check in InvElementIsShown, so highlighting it
// does nothing and callers need no test of their own.
constexpr uint32_t NO_ELEMENT = ITEM_ELEMENT_COUNT;
constexpr uint32_t ELEMENT_FLAG_HIDDEN = 0x2;
constexpr uint32_t ART_BACKGROUND = 134698;
constexpr uint32_t ART_ICON_SHEET = 143027;
constexpr uint32_t ART_ICON_BACKDROP = 199313;
constexpr uint32_t ART_CURSOR_HELD = 134684;
constexpr uint32_t ART_CURSOR_DROP = 8957;
constexpr uint32_t ART_CURSOR_NO_DROP = 9075;
constexpr unsigned ICONS = 38;
// Cells are 16 by 16, eight to a row, so 38 icons fill four rows and six cells of a fifth.
constexpr unsigned ICON_SIDE = 16, ICON_SHEET_COLUMNS = 8;
constexpr uint32_t ICON_LIST_FORMAT = 19, ICON_LIST_TEX_OP = 7, ICON_LIST_TEX_FLAGS = 384;
constexpr uint32_t ICON_FILE_FLAGS = 0x10;
constexpr uint32_t TEXT_COUNT = 4;
constexpr uint32_t SPLIT_MODIFIER = 0x4;
// Bits of Slot::mouse. Pressed is set by the button going down, dragging is added once the pointer
// has moved far enough, and release or the end of the operation clears both.
constexpr uint32_t SLOT_PRESSED = 0x2, SLOT_DRAGGING = 0x10;
constexpr uint32_t SLOT_FLAG_OPERATION = 0x1000;
// Measured in the units of the mouse message coordinates.
constexpr float DRAG_DISTANCE = 3;

uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}
void * Word (uint32_t w) {
    return reinterpret_cast<void *>((uintptr_t)w);
}

// The element icons: bright while highlighted, normal while the element
// holds items, dim while empty; image index = element.
struct IconLook {
    // When false the picture is used as drawn and the five numbers are ignored.
    bool adjusted;
    float brightness, contrast, hue, saturation, value;
};
// Row l shapes icon list l, so the rows have to keep the order of the list indices that IconList
// returns.
constexpr IconLook ICON_LOOKS[INV_ELEMENT_ICON_LISTS] = {
    { true, 0, 1, 0, 1, 1.25f },
    { false, 0, 1, 0, 1, 1 },
    { true, 0, 1, 0, 0.3f, 0.8f },
};
// Shared by all slots: the first slot created fills the lists and the last one destroyed closes
// them, with s_slots counting the slots alive.
HFrameImageList s_icons[INV_ELEMENT_ICON_LISTS];
unsigned s_slots;

// Each icon is the backdrop picture with its cell of the icon sheet drawn
// over it, one texture copied into every list and adjusted there.
void CreateIcons () {
    HGrTexture backdrop = GrTextureCreateFromFile(UiArtPath(ART_ICON_BACKDROP).chars, ICON_FILE_FLAGS);
    HGrTexture sheet = GrTextureCreateFromFile(UiArtPath(ART_ICON_SHEET).chars, ICON_FILE_FLAGS);
    for (HFrameImageList & list : s_icons)
        list = FrameImageListCreateBlank(ICON_LIST_FORMAT, ICON_LIST_TEX_OP, ICON_LIST_TEX_FLAGS, { ICON_SIDE, ICON_SIDE });
    const uint32_t whole[4] = { 0, 0, ICON_SIDE, ICON_SIDE };
    for (unsigned i = 0; i < ICONS; ++i) {
        HGrTexture icon = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { ICON_SIDE, ICON_SIDE }, 0, GR_TEXTURE_ENABLE_MODIFICATION);
        if (!icon)
            continue;
        // A picture that failed to load is skipped, so the icon is still made from whichever of
        // the two is present. The backdrop goes first because the sheet cell is blended over it.
        if (backdrop)
            GrTextureBlt(icon, { 0, 0 }, backdrop, whole, 0, 0);
        // Icon 10 is in column 2 of row 1, so x is 32, y is 16 and the cell runs from (32, 16) to
        // (48, 32).
        const uint32_t x = (i % ICON_SHEET_COLUMNS) * ICON_SIDE, y = (i / ICON_SHEET_COLUMNS) * ICON_SIDE;
        const uint32_t cell[4] = { x, y, x + ICON_SIDE, y + ICON_SIDE };
        if (sheet)
            GrTextureBlt(icon, { 0, 0 }, sheet, cell, 0, GR_BLT_BLEND);
        for (unsigned l = 0; l < INV_ELEMENT_ICON_LISTS; ++l) {
            if (!s_icons[l])
                continue;
            // The colour adjustment works on a duplicate, so the next list starts again from the
            // unadjusted icon.
            HGrTexture copy = GrTextureDuplicate(icon);
            const IconLook & look = ICON_LOOKS[l];
            if (look.adjusted)
                GrTextureAdjustColor(copy, look.brightness, look.contrast, look.hue, look.saturation, look.value);
            // Paint looks pictures up by element number, so the images have to be allocated in
            // element order.
            const unsigned index = FrameImageListAllocImage(s_icons[l]);
            FrameImageListUpdateRect(s_icons[l], index, { 0, 0 }, copy, whole, 0, 0);
            HandleClose(copy);
        }
        HandleClose(icon);
    }
    HandleCloseSafe(backdrop);
    HandleCloseSafe(sheet);
}

// The handles are nulled after closing, so Paint finds no list to draw from and a later first slot
// can build them afresh.
void CloseIcons () {
    for (HFrameImageList & list : s_icons) {
        HandleCloseSafe(list);
        list = nullptr;
    }
}

struct Pane {
    FrameId frame = 0;
    uint32_t bagSlot = INV_ELEMENT_BAG_SLOT;
    // Item id by element number, 0 where the bag holds none. The element doubles as the position
    // inside the bag.
    uint32_t items[ITEM_ELEMENT_COUNT] = {};
    // Slots actually created, which gives the number of rows when the pane is measured.
    unsigned slotCount = 0;
    // Element highlighted by the drag now over the pane, or NO_ELEMENT. It is kept so that the
    // highlight can be taken off again.
    uint32_t hovered = NO_ELEMENT;
};

FrameId SlotOf (const Pane & p, uint32_t element) {
    const int32_t id = InvElementChildId(element);
    // Child id 0 stands for an element that is not shown, so the frame is not asked for it and 0
    // comes back. Callers test the result for that reason.
    return id ? FrameGetChild(p.frame, id) : 0;
}

// The pane's items by element: the bag's ids by position (0 empty).
void ReadItems (Pane * p) {
    uint32_t items[ITEM_BAG_SLOTS_MAX] = {};
    unsigned count = ItemCliGetBagSlotItems(p->bagSlot, items, ITEM_BAG_SLOTS_MAX);
    // The count is cut to the size of Pane::items before the copy below.
    if (count > ITEM_ELEMENT_COUNT) {
        LogMsg(1, "InvElementBag: bag %u has %u slots; the %u elements are shown", p->bagSlot, count, ITEM_ELEMENT_COUNT);
        count = ITEM_ELEMENT_COUNT;
    }
    // Entries past the bag's count are set to 0, so no id from an earlier read survives.
    for (unsigned e = 0; e < ITEM_ELEMENT_COUNT; ++e)
        p->items[e] = e < count ? items[e] : 0;
}

void Highlight (const Pane & p, uint32_t element, bool on) {
    if (const FrameId slot = SlotOf(p, element))
        FrameSendMessage(slot, INV_ELEMENT_SLOT_MSG_HIGHLIGHT, Word(on), nullptr);
}

// Asks for the item to be put at the position of its own element, wherever in the pane it was
// dropped. Items without a shown element are ignored, and no request goes out.
void Move (Pane * p, uint32_t item, bool split) {
    const uint32_t e = ItemCliGetElement(item);
    if (!InvElementIsShown(e))
        return;
    // The highlight is dropped before the request, so the drop handler that called this finds
    // nothing left to clear.
    Highlight(*p, e, false);
    p->hovered = NO_ELEMENT;
    // Splitting needs at least two items; a single one is sent with 0 and moves whole.
    InvMoveRequest request = { item, p->bagSlot, e, split && ItemCliGetQuantity(item) >= 2 ? 1u : 0u };
    FrameBroadcast(UI_MSG_MOVE_ITEM_REQUEST, &request, nullptr);
}

// Builds one slot for each shown element that the bag has a position for, then subscribes to the
// changes. Items are read first because the slots are handed their ids as they are made.
void Create (Pane * p, uint32_t bagSlot, uint32_t style) {
    FrameSetMouseFlags(p->frame, 8, 0);
    p->bagSlot = bagSlot;
    ReadItems(p);
    const unsigned slots = ItemCliGetBagSlotCount(bagSlot);
    for (uint32_t e = 0; e < ITEM_ELEMENT_COUNT && e < slots; ++e) {
        if (!InvElementIsShown(e))
            continue;
        // The element number travels as the creation parameter, and InvElementSlotProc reads it
        // back from there.
        const FrameId slot = FrameCreate(p->frame, 0, InvElementChildId(e), InvElementSlotProc, Word(e), nullptr);
        if (!slot)
            continue;
        // Sent for id 0 as well, since this is what gives an empty slot its element tooltip and
        // cursor.
        FrameSendMessage(slot, INV_ELEMENT_SLOT_MSG_ITEM, Word(p->items[e]), nullptr);
        ++p->slotCount;
    }
    if (!(style & INV_BAG_STYLE_NO_TITLE))
        FrameAddClass(p->frame, UiCtlPanelTitleProc, 0);
    FrameSubscribe(p->frame, UI_MSG_ITEM_ADDED_TO_BAG);
    FrameSubscribe(p->frame, UI_MSG_ITEM_REMOVED_FROM_BAG);
    FrameSubscribe(p->frame, UI_MSG_ITEM_UPDATED);
}

void Layout (const Pane & p, float height) {
    // Three slots a row, by element, rows from the top edge down.
    unsigned index = 0;
    // The index advances only for slots that exist, so hidden elements leave no gaps in the grid.
    for (uint32_t e = 0; e < ITEM_ELEMENT_COUNT; ++e) {
        const FrameId c = SlotOf(p, e);
        if (!c)
            continue;
        // The fifth slot has index 4, which is column 1 of row 1: x is 74 and y is height - 24
        // less the slot height. Subtracting from the height makes later rows sit lower.
        const float x = 4 + 70.0f * (float)(index % 3);
        const float y = height - 4 - 20.0f * (float)(index / 3) - INV_ELEMENT_SLOT_HEIGHT;
        FrameSetRect(c, { x, y }, { INV_ELEMENT_SLOT_WIDTH, INV_ELEMENT_SLOT_HEIGHT });
        ++index;
    }
}

// Cases that break also pass the message on to the default handler; those that return end it here.
int32_t PaneMessage (Pane * p, const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT:
            if (const auto * u = static_cast<const FrameMsgUpdateContent *>(msg); u && (u->invalidLayers & 0x20))
                FrameAddArtGridContentThirds(hdr.frameId, u->rect, UiArtPath(ART_BACKGROUND).chars, { 32, 32 }, 7, 0, 5, nullptr);
            break;
        case FRAME_MSG_DRAG_OVER:
            // The answer is written through accept. It starts as a refusal, so a drag of anything
            // but an item leaves with 0.
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->accept) {
                *static_cast<uint32_t *>(d->accept) = 0;
                if (d->code != MOUSE_OP_DRAG_ITEM)
                    return 0;
                const uint32_t e = ItemCliGetElement(WordOf(d->data));
                const uint32_t shown = InvElementIsShown(e) ? e : NO_ELEMENT;
                if (shown != NO_ELEMENT)
                    *static_cast<uint32_t *>(d->accept) = INV_ELEMENT_DROP_ACCEPTED;
                // Acts only when the element changes, so a drag resting over the pane does not
                // repaint it on each message. Either side may be NO_ELEMENT, which Highlight
                // ignores.
                if (shown != p->hovered) {
                    Highlight(*p, p->hovered, false);
                    p->hovered = shown;
                    Highlight(*p, shown, true);
                    FrameInvalidate(hdr.frameId);
                }
            }
            return 0;
        case FRAME_MSG_DROP_TARGET:
            // A null message is taken as the drag having left the pane, so the highlight goes.
            if (!msg && p->hovered != NO_ELEMENT) {
                Highlight(*p, p->hovered, false);
                p->hovered = NO_ELEMENT;
            }
            return 0;
        case FRAME_MSG_DRAG_DROP:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->code == MOUSE_OP_DRAG_ITEM)
                Move(p, WordOf(d->data), (d->modifiers & SPLIT_MODIFIER) != 0);
            // Move has already cleared the highlight if it accepted the item. This covers a drop
            // that it refused or that was not an item.
            if (p->hovered != NO_ELEMENT) {
                Highlight(*p, p->hovered, false);
                p->hovered = NO_ELEMENT;
                FrameInvalidate(hdr.frameId);
            }
            return 0;
        case INV_BAG_MSG_DROP_ON_TAB:
            // The pair holds the item id first and the split choice second.
            if (const auto * d = static_cast<const InvItemPair *>(msg))
                Move(p, d->first, d->second != 0);
            return 0;
        case UI_MSG_ITEM_ADDED_TO_BAG:
        case UI_MSG_ITEM_REMOVED_FROM_BAG:
            // These messages concern any bag, so other bag slots are filtered out. The position is
            // used as the element number and must be in range before it indexes items.
            if (const auto * r = static_cast<const UiMsgItemBagChange *>(msg); r && r->bagSlot == p->bagSlot) {
                if (r->position >= ITEM_ELEMENT_COUNT) {
                    LogMsg(1, "InvElementBag: item %u at slot %u past the elements ignored", r->itemId, r->position);
                    break;
                }
                // A removal stores 0, which turns the slot back into an empty one.
                const uint32_t item = hdr.msgId == UI_MSG_ITEM_ADDED_TO_BAG ? r->itemId : 0;
                p->items[r->position] = item;
                if (const FrameId slot = SlotOf(*p, r->position))
                    FrameSendMessage(slot, INV_ELEMENT_SLOT_MSG_ITEM, Word(item), nullptr);
            }
            break;
        case UI_MSG_ITEM_UPDATED:
            if (msg) {
                const uint32_t item = *static_cast<const uint32_t *>(msg);
                // The whole bag is read again, but only the slot holding this item is told. Id 0
                // is excluded because it would match the empty positions.
                ReadItems(p);
                for (uint32_t e = 0; e < ITEM_ELEMENT_COUNT; ++e)
                    if (p->items[e] == item && item)
                        if (const FrameId slot = SlotOf(*p, e))
                            FrameSendMessage(slot, INV_ELEMENT_SLOT_MSG_ITEM, Word(item), nullptr);
            }
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            // A slot sends 9 when its mouse operation ends, and the pane passes that up as 6. The
            // 6 a slot sends for a plain click stops here.
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->notifyId == 9)
                FrameNotifyParent(hdr.frameId, 6, 0, nullptr);
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                Layout(*p, l->height);
            return 1;
        case FRAME_MSG_MEASURE:
            // Adding 2 before dividing rounds up to whole rows: 7 slots give 3 rows and a height
            // of 64.
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size)
                *m->size = { 208, 20.0f * (float)((p->slotCount + 2) / 3) + 4 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The element slots.

struct Slot {
    FrameId frame = 0;
    // Where the button went down, the point from which the drag distance is measured.
    MathVec2 press = { 0, 0 };
    uint32_t mouse = 0;
    uint32_t element = NO_ELEMENT;
    // Item id held, 0 when empty; the tooltip, cursor, colour and icon all follow from it.
    uint32_t item = 0;
    uint32_t flags = 0;
    uint32_t highlight = 0;
};

uint32_t Quantity (const Slot & s) {
    return s.item ? ItemCliGetQuantity(s.item) : 0;
}
// The highlight wins over the quantity, and TextColor decides in the same order, so number and
// icon agree.
unsigned IconList (const Slot & s) {
    if (s.highlight)
        return INV_ELEMENT_ICONS_BRIGHT;
    return Quantity(s) ? INV_ELEMENT_ICONS_NORMAL : INV_ELEMENT_ICONS_DIM;
}
uint32_t TextColor (const Slot & s) {
    if (s.highlight)
        return INV_ELEMENT_COLOR_HIGHLIGHT;
    return Quantity(s) ? INV_ELEMENT_COLOR_HELD : INV_ELEMENT_COLOR_EMPTY;
}

// Dragging replaces the cursor, so this sets it back to what the slot's contents call for.
void RestoreCursor (const Slot & s) {
    if (s.item)
        FrameSetCursorImage(s.frame, UiArtPath(ART_CURSOR_HELD).chars, { 7, 14 });
    else
        FrameClearCursor(s.frame);
}

// The one place where a slot's item changes. It is also called with the id already held, when the
// item was updated, and the repaint at the end then shows the new quantity.
void SetItem (Slot * s, uint32_t item) {
    s->item = item;
    // A filled slot describes its item; an empty one describes the element that belongs there.
    if (item) {
        const GmTipItemCreate tip = { item, 255 };
        FrameSetTooltip(s->frame, 0, GmTipItemProc, &tip, sizeof(tip));
    } else {
        FrameSetTooltip(s->frame, 0, GmTipElementProc, &s->element, sizeof(s->element));
    }
    FrameSetTooltipPlacement(s->frame, 12, 3, { 0, 0 });
    RestoreCursor(*s);
    FrameInvalidate(s->frame);
}

void Paint (Slot * s, const FrameMsgUpdateContent & u) {
    // The count text is created at the first paint and reused afterwards. Layout skips it while it
    // does not exist, so a new layout is requested once it does.
    FrameId text = FrameGetChild(s->frame, INV_ELEMENT_SLOT_CHILD_COUNT);
    if (!text) {
        text = FrameCreate(s->frame, 0x28000, INV_ELEMENT_SLOT_CHILD_COUNT, CtlTextProc, nullptr, nullptr);
        FrameInvalidateLayout(s->frame);
    }
    if (text) {
        // The quantity is fetched again at each paint, so invalidating the frame is enough to
        // refresh the number.
        CtlTextSetCodedText(text, TextEncodeFormat(TEXT_COUNT, TEXT_PARAM_NUMBER_FIRST, Quantity(*s), 0));
        CtlTextSetColor(text, TextColor(*s));
    }
    // The icon fills a square at the right edge: in a slot 60 wide and 18 high it spans x from 42
    // to 60. Elements without a picture are left out.
    if (const HFrameImageList icons = s_icons[IconList(*s)]; icons && s->element < ICONS)
        FrameAddImageContent(s->frame, { u.width - u.height, 0, u.width, u.height }, icons, s->element, 8, nullptr);
}

int32_t SlotMessage (Slot * s, const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT:
            if (msg)
                Paint(s, *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                if (const FrameId text = FrameGetChild(s->frame, INV_ELEMENT_SLOT_CHILD_COUNT))
                    FrameSetRect(text, { 0, -3 }, { l->width - 23, l->height + 3 });
            return 1;
        case INV_ELEMENT_SLOT_MSG_HIGHLIGHT:
            s->highlight = WordOf(msg) ? 1 : 0;
            FrameInvalidate(s->frame);
            return 0;
        case INV_ELEMENT_SLOT_MSG_ITEM:
            SetItem(s, WordOf(msg));
            return 0;
        case INV_ELEMENT_SLOT_MSG_GET:
            // Colour and icon list come from the same functions that Paint uses, so the answer
            // matches what is drawn.
            if (result)
                *static_cast<InvElementSlotState *>(result) = { s->element, s->item, s->highlight, TextColor(*s), IconList(*s) };
            return 0;
        case UI_MSG_ITEM_ICON_READY:
            if (s->item && WordOf(msg) == s->item)
                FrameInvalidate(s->frame);
            break;
        case FRAME_MSG_MOUSE_DOWN:
            // Only button 0 arms a press, and the second press of a double click does not.
            if (const auto * m = static_cast<const FrameMsgMouse *>(msg); m && m->button == 0 && !m->doubleClick) {
                s->press = { m->x, m->y };
                s->mouse |= SLOT_PRESSED;
            }
            return 0;
        case FRAME_MSG_MOUSE_MOVE:
            if (const auto * m = static_cast<const FrameMsgMouse *>(msg); m && (s->mouse & SLOT_PRESSED) && !(s->mouse & SLOT_DRAGGING) && s->item) {
                // Pressed at (10, 10), a move to (12, 12) is about 2.8 away and still a click;
                // (13, 10) is exactly 3 and starts the drag.
                if (std::hypot(m->x - s->press.x, m->y - s->press.y) < DRAG_DISTANCE)
                    return 0;
                // Set before the operation begins, so further moves do not start a second drag and
                // the release is not reported as a click.
                s->mouse |= SLOT_DRAGGING;
                GmCtlItemImageCreate icon = { 42, 0, s->item, 0 };
                FrameDragBegin(0, GmCtlItemImageProc, &icon, { INV_SLOT_WIDTH, INV_SLOT_HEIGHT }, { 19.5f, 24 });
                unsigned bagSlot = ITEM_BAG_SLOTS, count = 0;
                ItemCliGetBagOfItem(s->item, &bagSlot, &count);
                s->flags |= SLOT_FLAG_OPERATION;
                // An item that is itself an equipped bag is dragged under the bag code, which the
                // pane's drag handling refuses; anything else goes as an item.
                FrameMouseOpBegin(s->frame, 0, 0, bagSlot < ITEM_BAG_SLOTS ? MOUSE_OP_DRAG_BAG : MOUSE_OP_DRAG_ITEM, Word(s->item), 0);
            }
            return 0;
        case FRAME_MSG_MOUSE_UP:
            // A release with no drag counts as a click, and the parent receives the release point.
            // The point is a local, valid only during the call.
            if (const auto * m = static_cast<const FrameMsgMouse *>(msg); m && (s->mouse & SLOT_PRESSED) && !(s->mouse & SLOT_DRAGGING)) {
                MathVec2 point = { m->x, m->y };
                FrameNotifyParent(s->frame, 6, 0, &point);
            }
            s->mouse = 0;
            return 0;
        // Undoes what the drag set up: the flag, the mouse bits, the dragged picture and the
        // cursor. The pane is told last, when the slot is back at rest.
        case FRAME_MSG_MOUSE_OP_END:
            s->flags &= ~SLOT_FLAG_OPERATION;
            s->mouse = 0;
            FrameDragEnd();
            RestoreCursor(*s);
            FrameNotifyParent(s->frame, 9, 0, nullptr);
            return 0;
        case FRAME_MSG_DRAG_MOVE:
            // While an item or bag is dragged, the cursor shows whether the drop would be
            // accepted.
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && (d->code == MOUSE_OP_DRAG_ITEM || d->code == MOUSE_OP_DRAG_BAG)) {
                if (d->accept)
                    FrameSetCursorImage(s->frame, UiArtPath(ART_CURSOR_DROP).chars, { 0, 0 });
                else
                    FrameSetCursorImage(s->frame, UiArtPath(ART_CURSOR_NO_DROP).chars, { 0, 0 });
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

} // namespace

bool InvElementIsShown (uint32_t element) {
    // The range is checked before the table is read, so callers may pass NO_ELEMENT or an
    // unchecked value.
    if (element >= ITEM_ELEMENT_COUNT)
        return false;
    const ConstItemElement & row = ConstItemGetElement(element);
    return !(row.flags & ELEMENT_FLAG_HIDDEN) && row.displayCode < ITEM_ELEMENT_COUNT;
}

int32_t InvElementChildId (uint32_t element) {
    // One is added so that display code 0 becomes child id 1, leaving 0 free to mean no slot.
    return InvElementIsShown(element) ? (int32_t)ConstItemGetElement(element).displayCode + 1 : 0;
}

bool InvElementBagAccepts (uint32_t itemId) {
    // The same test that Move applies, so a yes here means Move would send its request.
    return InvElementIsShown(ItemCliGetElement(itemId));
}

int32_t InvElementBagProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY || !hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * p = static_cast<Pane *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        ASSERT(!p);
        p = new Pane();
        // Frame and param are set before Create runs, because the slots are made as children of
        // this frame and messages sent meanwhile need to find the pane.
        p->frame = hdr.frameId;
        *hdr.param = p;
        // The message points to the creation parameter, whose value is the bag slot; without a
        // message the slot is 0.
        Create(p, WordOf(msg ? *static_cast<void **>(msg) : nullptr), hdr.style);
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_DESTROY) {
        delete p;
        *hdr.param = nullptr;
        return FrameDefProc(hdr, msg, result);
    }
    if (!p)
        return FrameDefProc(hdr, msg, result);
    return PaneMessage(p, hdr, msg, result);
}

int32_t InvElementSlotProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY || !hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * s = static_cast<Slot *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        ASSERT(!s);
        s = new Slot();
        s->frame = hdr.frameId;
        s->element = WordOf(msg ? *static_cast<void **>(msg) : nullptr);
        *hdr.param = s;
        // The count is tested before it is raised, so the icons are built for the first slot
        // alone. Three slots take it from 0 to 3 and load once.
        if (!s_slots++)
            CreateIcons();
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_DESTROY) {
        delete s;
        *hdr.param = nullptr;
        // The first test keeps the unsigned count from wrapping below 0. The icons are closed when
        // the last slot brings it to 0.
        if (s_slots && !--s_slots)
            CloseIcons();
        return FrameDefProc(hdr, msg, result);
    }
    if (!s)
        return FrameDefProc(hdr, msg, result);
    return SlotMessage(s, hdr, msg, result);
}
