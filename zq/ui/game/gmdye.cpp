// The dye window, its dye slots and its preview doll.
#include "zq/ui/game/gmdye.h"

#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmitemhelpers.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/services/color.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charequip.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

namespace {

constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint8_t TYPE_DYE = 10;
constexpr uint32_t SOUND_APPLY = 0x165f0;
constexpr uint32_t ITEM_FLAG_NO_DYE = 0x200;
constexpr uint32_t ITEM_FLAG_COLOR_LIST = 0x20000000;
// The slot's resting icon flags. The hover overlay is added to and removed from these bits, so the
// no-tooltip flag stays set while a dye is dragged over the slot.
constexpr uint32_t SLOT_ICON_FLAGS = GM_CTL_ITEM_FLAG_NO_TOOLTIP;
constexpr uint32_t SLOT_ICON_HOVER = GM_CTL_ITEM_FLAG_OVERLAY_1;
// The drag code for a dye picked up from a slot. Slots take it alongside MOUSE_OP_DRAG_ITEM, while
// the preview takes MOUSE_OP_DRAG_ITEM alone.
constexpr uint32_t MOUSE_OP_DRAG_DYE = 2;
constexpr uint32_t DROP_ACCEPTED = 3;
constexpr uint32_t DISPLAY_FLAG_SLOT_7 = 0x20;
constexpr uint32_t DISPLAY_FLAG_SLOT_8 = 0x80;
// The doll messages go to the preview's own frame, pass through PreviewMessage's default case and
// reach the doll below. Their ids must therefore stay clear of the preview's private ids 84 to 86,
// or PreviewMessage would answer them itself.
constexpr uint32_t DOLL_MSG_COLOR = 72;
constexpr uint32_t DOLL_MSG_EQUIP = 76;
constexpr uint32_t DOLL_MSG_FRAME_PART = 77;
constexpr uint32_t DOLL_MSG_FOCUS_PART = 82;
// Indexed by equip slot. Slots 7 and 8 repeat the parts of slots 2 and 4 (9 and 11).
constexpr uint32_t BODY_PART_OF_SLOT[ITEM_EQUIP_SLOTS] = { 7, 8, 9, 10, 11, 12, 13, 9, 11 };

// Frame messages and drags carry plain 32-bit words in their pointer arguments. Such a pointer is
// a number in disguise and must not be dereferenced; Word is the way back.
uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}
void * Word (uint32_t w) {
    return reinterpret_cast<void *>((uintptr_t)w);
}

// The zero test comes first so that id 0 is not looked up. An item of the dye type with no colour
// components does not count as a dye, as it would add nothing to a mix.
bool IsDye (uint32_t item) {
    return item && ItemCliGetData(item).type == TYPE_DYE && ItemCliGetComponents(item) != 0;
}

// The slots.

struct Slot {
    FrameId frame;
    // The dye held, 0 when empty. The window keeps its own copy in dyeId, so a change made through
    // ShowDye alone must be matched there by the caller.
    uint32_t dye;
    uint32_t iconFlags;
};

// Changes the slot without telling the parent. Creation and GM_DYE_SLOT_MSG_EMPTY use it because
// the window updates dyeId itself in both cases. Dye 0 is shown by sending GM_CTL_ITEM_TYPES in
// place of an item type.
void ShowDye (Slot * s, uint32_t dye) {
    s->dye = dye;
    const GmCtlItemImageSet set = { 0, dye, dye ? GM_CTL_ITEM_TYPE_ITEM : GM_CTL_ITEM_TYPES };
    FrameSendMessage(s->frame, GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageSet *>(&set), nullptr);
    FrameInvalidate(s->frame);
}
void SetIconFlags (Slot * s, uint32_t flags) {
    s->iconFlags = flags;
    FrameSendMessage(s->frame, GM_CTL_ITEM_MSG_SET_FLAGS, Word(flags), nullptr);
    FrameInvalidate(s->frame);
}
// The path for changes that start in the slot: pick-up, drop, or the dye leaving its bag. The slot
// is updated before the notification, because the parent runs OnSlot from it and may message other
// slots in turn.
void Change (Slot * s, uint32_t dye) {
    ShowDye(s, dye);
    FrameNotifyParent(s->frame, GM_DYE_SLOT_NOTIFY_CHANGED, dye, nullptr);
}

int32_t SlotMessage (Slot * s, const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_MOUSE_DOWN:
            if (const auto * m = static_cast<const FrameMsgMouse *>(msg); m && m->button == 0 && s->dye) {
                // Kept aside because Change below clears s->dye, while the drag picture and the
                // drag's data still need the id.
                const uint32_t dye = s->dye;
                // The picture has the size of a slot, and the second pair is half of it, its
                // middle.
                const FrameId drag = FrameDragBegin(0, GmCtlItemImageProc, nullptr, { 52, 64 }, { 26, 32 });
                if (FrameIsValid(drag)) {
                    const GmCtlItemImageSet icon = { 0, dye, GM_CTL_ITEM_TYPE_ITEM };
                    FrameSendMessage(drag, GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageSet *>(&icon), nullptr);
                }
                // Begun even when no drag picture could be made: the picture is decoration, and
                // the word passed here is what the drop target reads.
                FrameMouseOpBegin(s->frame, 0, 0, MOUSE_OP_DRAG_DYE, Word(dye), 0);
                // The slot gives up its dye at pick-up, so the mix and the warning change at once.
                // Dropping it on a slot puts it back into the mix; letting go elsewhere leaves it
                // out.
                Change(s, 0);
            }
            return 0;
        case FRAME_MSG_MOUSE_OP_END:
            // Just takes the drag picture down. The dye is not returned to the slot it came from.
            FrameDragEnd();
            return 0;
        case FRAME_MSG_DRAG_OVER:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->accept) {
                // The code is tested first because the data word is read as an item id only for
                // these two kinds of drag.
                const bool ok = (d->code == MOUSE_OP_DRAG_ITEM || d->code == MOUSE_OP_DRAG_DYE) && IsDye(WordOf(d->data));
                *static_cast<uint32_t *>(d->accept) = ok ? DROP_ACCEPTED : 0;
                SetIconFlags(s, ok ? s->iconFlags | SLOT_ICON_HOVER : s->iconFlags & ~SLOT_ICON_HOVER);
            }
            return 0;
        case FRAME_MSG_DROP_TARGET:
            // A null msg clears the highlight that DRAG_OVER set; otherwise the flags stay as they
            // are.
            if (!msg)
                SetIconFlags(s, s->iconFlags & ~SLOT_ICON_HOVER);
            return 0;
        case FRAME_MSG_DRAG_DROP:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg)) {
                // The highlight goes whether or not the drop is taken.
                SetIconFlags(s, s->iconFlags & ~SLOT_ICON_HOVER);
                const uint32_t dye = WordOf(d->data);
                // Tested again here, so a drop does not depend on an earlier DRAG_OVER having
                // accepted it.
                if ((d->code == MOUSE_OP_DRAG_ITEM || d->code == MOUSE_OP_DRAG_DYE) && IsDye(dye))
                    Change(s, dye);
            }
            return 0;
        case GM_DYE_SLOT_MSG_EMPTY:
            ShowDye(s, 0);
            return 0;
        case GM_DYE_SLOT_MSG_GET_DYE:
            if (result)
                *static_cast<uint32_t *>(result) = s->dye;
            return 0;
        case UI_MSG_ITEM_REMOVED_FROM_BAG:
            // Notifies the window so that the removed dye also leaves dyeId and the mix. It breaks
            // instead of returning, which lets FrameDefProc see the message too.
            if (const auto * r = static_cast<const UiMsgItemBagChange *>(msg); r && s->dye && r->itemId == s->dye)
                Change(s, 0);
            break;
        case FRAME_MSG_MEASURE:
            // The same 52 by 64 that Layout gives a slot and that the drag picture uses; change
            // them together.
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size)
                *m->size = { 52, 64 };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The preview.

struct Preview {
    FrameId frame;
    uint32_t item;
    // Packed colour ids, four bits each, as GmDyeBuildMix makes them; 0 for no dye.
    uint32_t mix;
    // The colour last sent to the doll, kept to answer GM_DYE_PREVIEW_MSG_GET_COLOR.
    uint32_t color;
};

void Equip (const Preview & p, uint32_t item, unsigned slot, uint32_t mix) {
    uint32_t record[3] = { item, slot, mix };
    FrameSendMessage(p.frame, DOLL_MSG_EQUIP, record, nullptr);
}

// Dresses the doll in the player's worn equipment, with the item to dye in place of whatever is
// worn in its slot. For an item of slot 2, the loop sends the other slots with mix 0, then slot 2
// is sent with the current mix and the view is turned to body part 9.
void ShowEquipment (const Preview & p) {
    const unsigned inventory = ItemCliGetInventory();
    const uint32_t display = CharCliGetDisplayFlags();
    // Without an item this is one past the last slot, so the loop skips nothing for it and the
    // test after the loop returns.
    const unsigned dyedSlot = p.item ? ItemCliTypeGetEquipSlot(ItemCliGetData(p.item).type) : ITEM_EQUIP_SLOTS;
    for (unsigned slot = 0; slot < ITEM_EQUIP_SLOTS; ++slot) {
        if (slot == dyedSlot)
            continue;
        // Slots 7 and 8 are sent only while their display flag is set. The item to dye is exempt,
        // because its slot is skipped above and sent after the loop.
        if ((slot == 7 && !(display & DISPLAY_FLAG_SLOT_7)) || (slot == 8 && !(display & DISPLAY_FLAG_SLOT_8)))
            continue;
        // Starts at 0 so that without an inventory, or with an item not in effect, the slot is
        // sent as item 0.
        uint32_t inEffect = 0;
        const unsigned item = inventory ? ItemCliGetEquippedItem(inventory, slot, &inEffect) : 0;
        Equip(p, inEffect ? item : 0, slot, 0);
    }
    // An item whose type has no equip slot leaves just the worn equipment on the doll. The test
    // also keeps the index into BODY_PART_OF_SLOT in range.
    if (!p.item || dyedSlot >= ITEM_EQUIP_SLOTS)
        return;
    Equip(p, p.item, dyedSlot, p.mix);
    const uint32_t part = BODY_PART_OF_SLOT[dyedSlot];
    uint32_t frame[3] = { 1, 1, part };
    FrameSendMessage(p.frame, DOLL_MSG_FRAME_PART, frame, nullptr);
    uint32_t focus[2] = { part, 0 };
    FrameSendMessage(p.frame, DOLL_MSG_FOCUS_PART, focus, nullptr);
}

// The item is stored first because ShowEquipment reads it. notify is false during creation, where
// the window sets its own itemId, and true when a drop or a bag change alters the item behind the
// window's back.
void SetPreviewItem (Preview * p, uint32_t item, bool notify) {
    p->item = item;
    ShowEquipment(*p);
    if (notify)
        FrameNotifyParent(p->frame, GM_DYE_PREVIEW_NOTIFY_ITEM, item, nullptr);
}

int32_t PreviewMessage (Preview * p, const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_DRAG_OVER:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->accept)
                *static_cast<uint32_t *>(d->accept) = d->code == MOUSE_OP_DRAG_ITEM && GmDyeCanDyeItem(WordOf(d->data)) ? DROP_ACCEPTED : 0;
            return 0;
        case FRAME_MSG_DRAG_DROP:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->code == MOUSE_OP_DRAG_ITEM && GmDyeCanDyeItem(WordOf(d->data)))
                SetPreviewItem(p, WordOf(d->data), true);
            return 0;
        case GM_DYE_PREVIEW_MSG_SET_MIX: {
            // Must be stored before ShowEquipment, which sends it with the item to dye. The
            // averaged colour follows as a message of its own.
            p->mix = WordOf(msg);
            ShowEquipment(*p);
            p->color = GmDyeMixColor(p->mix);
            uint32_t color[2] = { p->color, 0 };
            FrameSendMessage(p->frame, DOLL_MSG_COLOR, color, nullptr);
            return 0;
        }
        case GM_DYE_PREVIEW_MSG_FORGET:
            // Clears just the id: the doll keeps what it shows until the next ShowEquipment, and
            // the window is not told.
            p->item = 0;
            return 0;
        case GM_DYE_PREVIEW_MSG_GET_COLOR:
            if (result)
                *static_cast<uint32_t *>(result) = p->color;
            return 0;
        case UI_MSG_ITEM_REMOVED_FROM_BAG:
            // The notification makes the window drop its itemId as well, which brings up
            // GM_DYE_WARN_NO_ITEM and disables Apply. The message then goes on to the doll.
            if (const auto * r = static_cast<const UiMsgItemBagChange *>(msg); r && p->item && r->itemId == p->item)
                SetPreviewItem(p, 0, true);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The window.

struct GmDyeInstance {
    FrameId frame;
    // Derived from dyeId by BuildMix; rebuild it after changing a slot's entry.
    uint32_t mix;
    // Mirrors what the slots show, 0 for empty. Apply sends these ids and does not ask the slots.
    uint32_t dyeId[GM_DYE_SLOTS];
    uint32_t itemId;
    // The text id of the current warning. 0 means the mix may be applied, and Apply goes by this.
    uint32_t warning;
};

FrameId Child (const GmDyeInstance & d, int32_t id) {
    return FrameGetChild(d.frame, id);
}

// Run this before Check, which judges the mix stored here. The preview gets it in the same step,
// so doll and window agree.
void BuildMix (GmDyeInstance * d) {
    d->mix = GmDyeBuildMix(d->dyeId);
    FrameSendMessage(Child(*d, GM_DYE_CHILD_PREVIEW), GM_DYE_PREVIEW_MSG_SET_MIX, Word(d->mix), nullptr);
}

// Brings the warning line and the Apply button in step with the current dyes, mix and item. Call
// it after a change to any of the three.
void Check (GmDyeInstance * d) {
    d->warning = GmDyeCheck(d->dyeId, d->mix, d->itemId);
    const FrameId warning = Child(*d, GM_DYE_CHILD_WARNING);
    if (d->warning)
        CtlTextSetCodedText(warning, TextEncode(d->warning));
    // The preview takes the warning's line while it is hidden.
    if (FrameIsShown(warning) != (d->warning != 0)) {
        // Reached only when the line appears or disappears, since that is what moves the preview's
        // edge.
        FrameShow(warning, d->warning != 0);
        FrameInvalidateLayout(d->frame);
    }
    FrameEnable(Child(*d, GM_DYE_CHILD_APPLY), d->warning == 0);
}

// Takes a slot's new dye into the window's state, first freeing other slots when the stack is too
// small. With a stack of 2 in slots 0 and 2 and a drop on slot 3, used starts at 1, slot 0 raises
// it to 2, and slot 2 finds none left and is emptied: slots 0 and 3 remain. With a quantity of 1
// the dye simply moves.
void OnSlot (GmDyeInstance * d, unsigned index, uint32_t dye) {
    if (d->dyeId[index] == dye)
        return;
    if (dye) {
        // One stack fills as many slots as it holds dyes, the earlier ones
        // first; the new slot counts as one of them.
        const unsigned quantity = ItemCliGetQuantity(dye);
        unsigned used = 1;
        for (unsigned i = 0; i < GM_DYE_SLOTS; ++i) {
            if (i == index || d->dyeId[i] != dye)
                continue;
            if (used < quantity)
                ++used;
            else {
                // Cleared here by hand because GM_DYE_SLOT_MSG_EMPTY sends no notification back.
                // That also keeps OnSlot from being entered again in the middle of this loop.
                d->dyeId[i] = 0;
                FrameSendMessage(Child(*d, GM_DYE_CHILD_SLOT_FIRST + (int32_t)i), GM_DYE_SLOT_MSG_EMPTY, nullptr, nullptr);
            }
        }
    }
    d->dyeId[index] = dye;
    BuildMix(d);
    Check(d);
}

void Apply (GmDyeInstance * d) {
    // Guards the request itself, whatever state the button is in. A warning of 0 also means there
    // is an item and at least one dye.
    if (d->warning)
        return;
    // Empty slots are squeezed out and the order kept: dyes in slots 0 and 2 become ids[0] and
    // ids[1] with a count of 2.
    uint32_t ids[GM_DYE_SLOTS];
    unsigned count = 0;
    for (const uint32_t dye : d->dyeId)
        if (dye)
            ids[count++] = dye;
    ItemCliDyeItem(d->itemId, count, ids);
    UiPlaySound(UiArtPath(SOUND_APPLY).chars);
    // Must stay last: destroying the frame leads to FRAME_MSG_DESTROY, where GmDyeProc deletes d.
    FrameDestroy(d->frame);
}

// Places the children from the edges inward: buttons at the bottom right, the warning above them,
// the slots along the top, and the preview in what is left. At a height of 300 with no warning,
// the preview gets 300 - 32 - 68 = 200.
void Layout (const GmDyeInstance & d, const FrameMsgLayout & layout) {
    MathRect m = { 0, 0, layout.width, layout.height };
    // Cancel is placed first and so stands rightmost, with Apply to its left.
    for (const int32_t id : { GM_DYE_CHILD_CANCEL, GM_DYE_CHILD_APPLY })
        if (const FrameId b = Child(d, id)) {
            MathVec2 size = { 0, 0 };
            FrameMeasure(&size, b, { layout.width, layout.height });
            FrameMarginsParams p = { 4 | 8, 100, size.y < 24 ? 24 : size.y, 0, 0, 0, 0 };
            // Placing consumes width from the rectangle it is given, so it works on a copy; m
            // takes over just the new right edge, less a gap of 4.
            MathRect row = m;
            FrameMarginsPlace(b, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_WIDTH, &row, &p);
            m.x1 = row.x1 - 4;
        }
    // The button row has narrowed m, so start again from the full area for the parts above it.
    m = { 0, 0, layout.width, layout.height };
    // The warning stands above the buttons.
    FrameMarginsConsume(32, FRAME_MARGINS_BOTTOM, &m);
    // A hidden warning consumes no height, which is how the preview gets its line.
    if (const FrameId warning = Child(d, GM_DYE_CHILD_WARNING); warning && FrameIsShown(warning)) {
        MathVec2 size = { 0, 0 };
        FrameMeasure(&size, warning, { layout.width, layout.height });
        FrameMarginsParams p = { 8, 0, size.y, 0, 0, 0, 0 };
        FrameMarginsPlace(warning, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_HEIGHT, &m, &p);
    }
    // A copy, because the slots use up width from left to right while the preview below needs the
    // full width.
    MathRect slots = m;
    for (unsigned i = 0; i < GM_DYE_SLOTS; ++i)
        if (const FrameId slot = Child(d, GM_DYE_CHILD_SLOT_FIRST + (int32_t)i)) {
            FrameMarginsParams p = { 1 | 8, 52, 64, 0, 0, 0, 0 };
            FrameMarginsPlace(slot, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_WIDTH, &slots, &p);
        }
    // The slot height of 64 and a gap of 4.
    FrameMarginsConsume(68, FRAME_MARGINS_TOP, &m);
    if (const FrameId preview = Child(d, GM_DYE_CHILD_PREVIEW)) {
        FrameMarginsParams p = {};
        FrameMarginsPlace(preview, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, &m, &p);
    }
}

// Makes the children and then the first mix and warning. An unusable dye or item in the create
// parameter is replaced by 0, so the window still opens and its warning says what is missing.
void Create (GmDyeInstance * d, const GmDyeCreate & create) {
    TArray<wchar_t> label;
    TextEncodeTo(&label, GM_DYE_TEXT_APPLY);
    FrameCreate(d->frame, 0x20000, GM_DYE_CHILD_APPLY, UiCtlBtnProc, label.Ptr(), L"Apply");
    TextEncodeTo(&label, TEXT_CANCEL);
    FrameCreate(d->frame, 0x20000, GM_DYE_CHILD_CANCEL, UiCtlBtnProc, label.Ptr(), L"Cancel");
    const wchar_t * names[GM_DYE_SLOTS] = { L"Dye1", L"Dye2", L"Dye3", L"Dye4" };
    for (unsigned i = 0; i < GM_DYE_SLOTS; ++i) {
        // The requested dye goes to the first slot, the rest start empty. The slot reads the value
        // through this address while it is being created.
        uint32_t dye = i == 0 && IsDye(create.dyeId) ? create.dyeId : 0;
        FrameCreate(d->frame, 0, GM_DYE_CHILD_SLOT_FIRST + (int32_t)i, GmDyeSlotProc, &dye, names[i]);
        // Set directly, because a slot does not notify for the dye it is created with.
        d->dyeId[i] = dye;
    }
    uint32_t item = GmDyeCanDyeItem(create.itemId) ? create.itemId : 0;
    FrameCreate(d->frame, 0x1040, GM_DYE_CHILD_PREVIEW, GmDyePreviewProc, &item, L"Preview");
    // The preview does not notify for its first item either, so the window records it here, before
    // Check needs it.
    d->itemId = item;
    // Its text is decoded on its own time, often after the window's first
    // layout: the window is laid out again when it comes.
    if (const FrameId warning = FrameCreate(d->frame, FRAME_STYLE_PARENT_RELAYOUT, GM_DYE_CHILD_WARNING, CtlTextProc, nullptr, L"MixWarning"))
        CtlTextSetColor(warning, GM_DYE_WARNING_COLOR);
    FrameApplyForm(d->frame, L"GmView-Dye");
    FrameSetSizeLimit(d->frame, 400, 600);
    // These come after the children exist, because they send to the preview, the warning and the
    // Apply button.
    BuildMix(d);
    Check(d);
    // Check asks for a layout only when the warning's visibility changes, so the first one is
    // requested here.
    FrameInvalidateLayout(d->frame);
}

} // namespace

bool GmDyeCanDyeItem (uint32_t itemId) {
    // The id is validated before its data is read, since it may come from a drag or from whoever
    // opened the window.
    if (!itemId || !ItemCliValidate(itemId))
        return false;
    const ItemData & data = ItemCliGetData(itemId);
    if ((data.flags & ITEM_FLAG_NO_DYE) || data.type == TYPE_DYE)
        return false;
    // Being in the inventory is not enough: the item must also have a bag slot below
    // ITEM_BAG_SLOTS.
    if (!ItemCliIsInInventory(itemId) || ItemCliGetBagSlot(itemId) >= ITEM_BAG_SLOTS)
        return false;
    // The zero test matters: with no controlled character, an inventory agent of 0 would otherwise
    // compare equal.
    const unsigned controlled = CharCliAgentGetControlled();
    return controlled && ItemCliGetInventory() && GmItemGetInventoryAgent(ItemCliGetInventory()) == controlled;
}

uint32_t GmDyeColorSignature (uint32_t packed) {
    uint32_t signature = 0;
    // Stops once the remaining list is 0, so zero digits above the last colour are not counted.
    for (uint32_t list = packed; list; list >>= 4) {
        const unsigned shift = 2 * (list & 0xf);
        // For 0x21, id 1 adds 1 << 2 and id 2 adds 1 << 4, giving 0x14; 0x12 gives the same. 0x112
        // gives 0x18 and 0x122 gives 0x24, so the amounts count as well as the colours.
        const uint32_t count = ((signature >> shift) & 3) + 1;
        signature = (signature & ~(3u << shift)) + (count << shift);
    }
    return signature;
}

uint32_t GmDyeBuildMix (const uint32_t dyes[GM_DYE_SLOTS]) {
    uint32_t mix = 0;
    for (unsigned i = 0; i < GM_DYE_SLOTS; ++i) {
        if (!dyes[i])
            continue;
        // Reads a dye's list from its lowest digit, so 0x21 enters the mix as 1, then 2.
        for (uint32_t list = (uint32_t)ItemCliGetComponents(dyes[i]); list; list >>= 4) {
            const uint32_t color = list & 0xf;
            if (color >= ITEM_COLORS) {
                LogMsg(1, "GmDye: colour id %u of dye %u left out", color, dyes[i]);
                continue;
            }
            // Older digits move up. Bits pushed out of the 32 do not matter, because just the low
            // 16 are returned: 0x21 three times and then 1 gives 0x1212121, cut to 0x2121.
            mix = mix * 16 + color;
        }
    }
    return mix & 0xffff;
}

// The order of the tests decides which warning shows when several apply. mix must be the one built
// from these same dyes, as both are examined.
uint32_t GmDyeCheck (const uint32_t dyes[GM_DYE_SLOTS], uint32_t mix, uint32_t itemId) {
    if (!itemId)
        return GM_DYE_WARN_NO_ITEM;
    bool premixed = false, single = false;
    for (unsigned i = 0; i < GM_DYE_SLOTS; ++i)
        if (dyes[i]) {
            // A list of 16 or more has a second digit, so the dye is pre-mixed: 0x21 is, 4 is not.
            if ((uint32_t)ItemCliGetComponents(dyes[i]) >= 16)
                premixed = true;
            else
                single = true;
        }
    if (!premixed && !single)
        return GM_DYE_WARN_NO_DYE;
    if (premixed && single)
        return GM_DYE_WARN_MIXED_KINDS;
    // A one-digit mix, such as a lone single dye, is allowed, so the one-colour test starts at two
    // digits.
    if (mix >= 16) {
        bool one = true;
        // Compares neighbouring digits. In 0x11 the next digit equals the last, so the mix is one
        // colour; in 0x14, 1 differs from 4 and the scan ends.
        for (uint32_t d = mix; d >= 16; d >>= 4) {
            const uint32_t next = (d >> 4) & 0xf;
            if (next != 0 && next != (d & 0xf)) {
                one = false;
                break;
            }
        }
        if (one)
            return GM_DYE_WARN_ONE_COLOR;
    }
    const ItemData & data = ItemCliGetData(itemId);
    // Applies only to items flagged as carrying a colour list. Signatures ignore order: an item
    // with 0x21 and a mix of 0x12 both give 0x14, so the dye would change nothing.
    if ((data.flags & ITEM_FLAG_COLOR_LIST) && GmDyeColorSignature(data.dyeColor) == GmDyeColorSignature(mix))
        return GM_DYE_WARN_SAME_COLORS;
    return 0;
}

uint32_t GmDyeMixColor (uint32_t mix) {
    uint8_t colors[GM_DYE_SLOTS][3];
    unsigned count = 0;
    // The count bound protects the colors array. An id without an RGB value does not advance
    // count, so the next one reuses its entry.
    for (uint32_t list = mix; list && count < GM_DYE_SLOTS; list >>= 4)
        if (ConstItemColorGetRgb(list & 0xf, colors[count]))
            ++count;
    // Also keeps ColorAverage from being called with no colours.
    if (!count)
        return GM_DYE_EMPTY_MIX_COLOR;
    uint8_t rgb[3];
    ColorAverage(count, colors, rgb);
    return 0xff000000u | ((uint32_t)rgb[0] << 16) | ((uint32_t)rgb[1] << 8) | rgb[2];
}

// Owns the window's instance and routes its children's notifications. A slot change goes through
// OnSlot to BuildMix and Check, an item change straight to Check, and Apply and Cancel end in the
// window's destruction.
int32_t GmDyeProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefDlgProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * d = static_cast<GmDyeInstance *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!d);
            // msg points at the pointer to the create parameter, hence the double step. Without a
            // parameter the window opens with no dye and no item.
            const auto * create = msg ? static_cast<const GmDyeCreate *>(*static_cast<void **>(msg)) : nullptr;
            // The pointer is stored in the frame before Create runs, so messages that reach the
            // window while its children are made find the instance.
            d = new GmDyeInstance{ hdr.frameId, 0, { 0, 0, 0, 0 }, 0, 0 };
            *hdr.param = d;
            Create(d, create ? *create : GmDyeCreate{ 0, 0 });
            break;
        }
        case FRAME_MSG_DESTROY:
            // The stored pointer is cleared afterwards, so later messages take the path for a
            // missing instance.
            delete d;
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    // While the frame is being torn down, the children may already be going, so their
    // notifications must not reach OnSlot or Check.
    if (!d || FrameIsDestroying(hdr.frameId))
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_CHILD_NOTIFY:
            if (const auto * n = static_cast<const FrameNotify *>(msg)) {
                if (n->childId == GM_DYE_CHILD_APPLY && n->notifyId == CTL_BTN_NOTIFY_CLICK)
                    Apply(d);
                else if (n->childId == GM_DYE_CHILD_CANCEL && n->notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameDestroy(d->frame);
                else if (n->childId >= GM_DYE_CHILD_SLOT_FIRST && n->childId < GM_DYE_CHILD_SLOT_FIRST + (int32_t)GM_DYE_SLOTS && n->notifyId == GM_DYE_SLOT_NOTIFY_CHANGED)
                    OnSlot(d, (unsigned)(n->childId - GM_DYE_CHILD_SLOT_FIRST), n->value);
                else if (n->childId == GM_DYE_CHILD_PREVIEW && n->notifyId == GM_DYE_PREVIEW_NOTIFY_ITEM) {
                    // The mix depends on the dyes alone, so a new item needs Check but not
                    // BuildMix.
                    d->itemId = n->value;
                    Check(d);
                }
            }
            return 0;
        case FRAME_MSG_LAYOUT:
            if (msg)
                Layout(*d, *static_cast<const FrameMsgLayout *>(msg));
            break;
        case GM_DYE_MSG_GET_MIX:
            if (result)
                *static_cast<uint32_t *>(result) = d->mix;
            return 0;
        case GM_DYE_MSG_GET_WARNING:
            if (result)
                *static_cast<uint32_t *>(result) = d->warning;
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t GmDyeSlotProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY || !hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * s = static_cast<Slot *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        ASSERT(!s);
        const auto * dye = msg ? static_cast<const uint32_t *>(*static_cast<void **>(msg)) : nullptr;
        s = new Slot{ hdr.frameId, 0, SLOT_ICON_FLAGS };
        *hdr.param = s;
        // The item image class must be on the frame before SetIconFlags and ShowDye send it their
        // messages.
        FrameAddClass(hdr.frameId, GmCtlItemImageProc, 0);
        FrameSetMouseFlags(hdr.frameId, 25, 0);
        // Needed for the slot to hear that its dye has left the bag.
        FrameSubscribe(hdr.frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
        SetIconFlags(s, SLOT_ICON_FLAGS);
        if (dye && *dye)
            ShowDye(s, *dye);
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_DESTROY) {
        delete s;
        *hdr.param = nullptr;
        return FrameDefProc(hdr, msg, result);
    }
    if (!s)
        return FrameDefProc(hdr, msg, result);
    return SlotMessage(s, hdr, msg, result);
}

int32_t GmDyePreviewProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The doll lies below: the preview sees every message first.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        *static_cast<FrameClassQuery *>(msg)->baseProc = GmDollProc;
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * p = static_cast<Preview *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        ASSERT(!p);
        const auto * item = msg ? static_cast<const uint32_t *>(*static_cast<void **>(msg)) : nullptr;
        // Starts with the empty mix's colour, so GM_DYE_PREVIEW_MSG_GET_COLOR has an answer before
        // the first mix is set.
        p = new Preview{ hdr.frameId, 0, 0, GM_DYE_EMPTY_MIX_COLOR };
        *hdr.param = p;
        FrameSetMouseFlags(hdr.frameId, 9, 0);
        FrameSubscribe(hdr.frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
        CompositeSummary summary = {};
        CompositeGetSummary(nullptr, &summary);
        FrameSendMessage(hdr.frameId, GM_DOLL_MSG_SET_APPEARANCE, Word(summary.appearance), nullptr);
        // Dresses the doll with mix 0 for now; the window's Create sends the real mix once its
        // children exist.
        SetPreviewItem(p, item ? *item : 0, false);
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_DESTROY) {
        delete p;
        *hdr.param = nullptr;
        return FrameDefProc(hdr, msg, result);
    }
    if (!p)
        return FrameDefProc(hdr, msg, result);
    return PreviewMessage(p, hdr, msg, result);
}
