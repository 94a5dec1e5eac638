// The item slot control: one cell that shows an item over a background,
// starts its drags and use modes, answers drop queries and performs drops,
// leaving what a move or an equip means to its container.
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/gr/grtex2d.h"
#include "zq/char/cli/charappear.h"
#include "zq/composite/composite.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/ui.h"

namespace {

// Sent to the slot's own frame, where the item image class added in Create receives it.
constexpr uint32_t ICON_MSG_SET_KEY_LABEL = 74;
constexpr uint32_t CURSOR_HAND = 134684;
constexpr uint32_t CURSOR_DRAG_REFUSED = 8957;
constexpr uint32_t CURSOR_DRAG = 9075;
constexpr uint32_t CURSOR_USE = 9085;
constexpr uint32_t CURSOR_SALVAGE_RARE = 265534;
constexpr uint32_t CURSOR_SALVAGE = 111825;
constexpr uint32_t CURSOR_FILE_REFUSED = 89820;
constexpr uint32_t SOUND_DYE = 91632;
constexpr uint32_t SOUND_KIT = 91622;
constexpr uint32_t TIMER_HOVER = 0;
// Bits of Slot::mouse. DRAGGING is added while PRESSED stays set, and the release clears both.
constexpr uint32_t PRESSED = 1, DRAGGING = 2;
// An item with this flag is refused by Salvage before its formula or the kit is looked at.
constexpr uint32_t FLAG_NO_RARE = 0x10000000;
// A component with UPGRADE_NEEDS goes only onto an item with UPGRADE_TAKES; a component without it
// skips this test.
constexpr uint32_t UPGRADE_NEEDS = 0x4000000, UPGRADE_TAKES = 0x8000000;

// Shared by the slots: the first one creates it, the last one closes it, and s_slots counts them.
HFrameImageList s_backgroundImageList;
unsigned s_slots;

// State of one slot, allocated in Create, kept through the frame's param and freed in Destroy.
// Changes to what the icon shows have to be followed by RefreshIcon.
struct Slot {
    uint32_t background = INV_SLOT_BACKGROUND_NONE;
    // Where the button went down, in the slot's coordinates; MouseMove measures the drag distance
    // from here.
    MathVec2 press = { 0, 0 };
    // The slot's own duplicate of the use mode's texture, closed when the mode ends, when another
    // begins or when the slot is destroyed.
    HGrTexture m_dragOverlayTexture = nullptr;
    // Matched bit by bit against an item's equip class; with 0 nothing can be equipped here.
    uint32_t equipMask = 0;
    FrameId frame = 0;
    uint32_t item = 0;
    // Set by the container, except INV_SLOT_SOURCE, which the slot alone turns on and off.
    uint32_t flags = 0;
    uint32_t mouse = 0;
    uint32_t dropHighlight = 0;
    uint32_t tradeMark = 0;
    // The item Query last took for a move, or 0; the hover timer reads it later, when the drag
    // data is no longer at hand.
    uint32_t hoveredItem = 0;
};

Slot * SlotOf (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<Slot *>(*hdr.param) : nullptr;
}
// Ids and flags travel in pointer-sized message arguments. Widening through uintptr_t lets WordOf
// read the same 32 bits back.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}

void Path (uint32_t fileId, wchar_t path[FILE_ID_PATH_CHARS]) {
    FileMakeIdPath(fileId, path);
}

// The icon flags are worked out anew from the whole state, so callers change their fields first.
// The frame is redrawn as well because the slot paints its background itself.
void RefreshIcon (Slot & s) {
    FrameSendMessage(s.frame, GM_CTL_ITEM_MSG_SET_FLAGS, Word(InvSlotIconFlags(s.flags, s.background, s.item != 0, s.dropHighlight != 0, s.tradeMark != 0)), nullptr);
    FrameInvalidate(s.frame);
}

void RestoreCursor (Slot & s) {
    if (s.item) {
        wchar_t path[FILE_ID_PATH_CHARS];
        Path(CURSOR_HAND, path);
        FrameSetCursorImage(s.frame, path, { 7, 14 });
    } else {
        FrameClearCursor(s.frame);
    }
}

bool IsBagItem (unsigned item) {
    return ItemCliValidate(item) && ItemCliGetData(item).type == ITEM_TYPE_BAG;
}
// ITEM_BAG_SLOTS is the answer for an item that is in no bag slot.
bool IsEquippedBag (unsigned item) {
    unsigned slot, count;
    ItemCliGetBagOfItem(item, &slot, &count);
    return slot != ITEM_BAG_SLOTS;
}
bool IsEquipmentPack (unsigned item) {
    unsigned slot, count;
    ItemCliGetBagOfItem(item, &slot, &count);
    // The test of item keeps an empty slot, whose item is 0, from passing as the equipment pack.
    return item && slot == ITEM_BAG_SLOT_EQUIPMENT_PACK;
}
bool EquipsHere (const Slot & s, unsigned item) {
    return ItemCliIsEquippable(item) && (ItemCliGetEquipClass(item) & s.equipMask) && !(s.flags & INV_SLOT_LOCKED);
}

// Ends the slot's part as the source of a drag or use mode. The flag is cleared before the icon is
// refreshed, or the icon would keep its source look, and the handle is nulled so that it is not
// closed twice.
void EndSource (Slot & s) {
    s.flags &= ~INV_SLOT_SOURCE;
    HandleCloseSafe(s.m_dragOverlayTexture);
    s.m_dragOverlayTexture = nullptr;
    FrameDragEnd();
    RestoreCursor(s);
    RefreshIcon(s);
}

// Returns 0 if the kit cannot be used on this slot's item, otherwise INV_DROP_SALVAGE_PLAIN or
// INV_DROP_SALVAGE. The refusals run first, so the last two returns only choose between the
// answers.
uint32_t Salvage (const Slot & s, unsigned kit) {
    const unsigned item = s.item;
    if (!item || item == kit || !ItemCliValidate(item))
        return 0;
    const ItemData & d = ItemCliGetData(item);
    if (d.flags & FLAG_NO_RARE)
        return 0;
    for (unsigned t : { 3u, 9u, 18u, 29u, 31u })
        if (d.type == t)
            return 0;
    // An item with an upgrade type of its own is refused; ITEM_UPGRADE_TYPES stands for none.
    if (ItemCliGetUpgradeType(item) != ITEM_UPGRADE_TYPES)
        return 0;
    const unsigned kind = ItemCliGetModifier25e(kit);
    // True only if the item has a formula, the kit's kind is not 6 and neither 0x1000 nor 0x100 is
    // set on the item.
    const bool component = ItemCliGetFormula(item) != ITEM_FORMULAS && kind != 6 && !(d.flags & (0x1000 | 0x100));
    // This is stricter than the next test: flags 0x810000 without a formula stop here, though
    // 0x10000 alone would get past the next one.
    if ((d.flags & 0x800000) && !component)
        return 0;
    if (!(d.flags & 0x4110000) && !component)
        return 0;
    // Kind 3 gives the plain answer for whatever got this far. For other kinds, a formula with
    // flags 0 is plain, while the same formula with 0x20000 gets INV_DROP_SALVAGE.
    if (kind == 3 || (component && !(d.flags & 0x4110000) && !(d.flags & 0x420000)))
        return INV_DROP_SALVAGE_PLAIN;
    return INV_DROP_SALVAGE;
}

// Decides what a drop here would do without doing it. The value is the id of the dragged or used
// item, or 0 for a book page, and the answer 0 refuses.
uint32_t Query (Slot & s, uint32_t code, uint32_t value) {
    s.hoveredItem = 0;
    uint32_t answer = 0;
    // For a bag in its bag slot the answer starts as blocked. A case below may replace it; one
    // that accepts nothing leaves it standing.
    if ((code == MOUSE_OP_DRAG_ITEM || code == MOUSE_OP_DRAG_BAG || (code >= MOUSE_OP_USE_UPGRADE && code <= MOUSE_OP_USE_SALVAGE_KIT)) && s.item && IsBagItem(s.item) && IsEquippedBag(s.item))
        answer = INV_DROP_BLOCKED;
    auto accept = [&] {
        answer = GM_DROP_ANSWER_MOVE;
        // The item is noted even if the equipment pack then refuses it, because the hover timer
        // tests this very item against the pack.
        s.hoveredItem = value;
        if (IsEquipmentPack(s.item) && !ItemCliIsEquippable(value))
            answer = 0;
    };
    switch (code) {
        case MOUSE_OP_DRAG_BOOK_PAGE:
            if (!s.item)
                answer = GM_DROP_ANSWER_MOVE;
            break;
        // Equipping comes before moving. With INV_SLOT_REFUSE_EQUIPPED an occupied slot turns away
        // an item that is being worn, while an empty one still takes it.
        case MOUSE_OP_DRAG_ITEM:
            if (EquipsHere(s, value))
                answer = GM_DROP_ANSWER_EQUIP;
            else if ((s.flags & INV_SLOT_ACCEPT_ITEM) && value != s.item && !(s.item && (s.flags & INV_SLOT_REFUSE_EQUIPPED) && ItemCliGetEquippedSlot(value) != ITEM_EQUIP_SLOTS))
                accept();
            break;
        case MOUSE_OP_DRAG_BAG:
            if (value != s.item) {
                unsigned slot, count;
                ItemCliGetBagOfItem(value, &slot, &count);
                // The count is that of the dragged bag, so empty and filled bags are let in by
                // separate flags.
                if (((s.flags & INV_SLOT_ACCEPT_EMPTY_BAG) && !count) || ((s.flags & INV_SLOT_ACCEPT_FULL_BAG) && count))
                    accept();
            }
            break;
        case MOUSE_OP_USE_UPGRADE:
            if (s.item && s.item != value && ItemCliCanUpgrade(s.item, value)) {
                const bool needs = (ItemCliGetData(value).flags & UPGRADE_NEEDS) != 0;
                if (!needs || (ItemCliGetData(s.item).flags & UPGRADE_TAKES))
                    answer = INV_DROP_UPGRADE;
            }
            break;
        case MOUSE_OP_USE_DYE:
            if (s.item && s.item != value && ItemCliIsEquippable(s.item))
                answer = INV_DROP_DYE;
            break;
        case MOUSE_OP_USE_KIT:
            if (s.item && s.item != value)
                answer = INV_DROP_KIT;
            break;
        case MOUSE_OP_USE_SALVAGE_KIT:
            // The answer is replaced only by a nonzero result, so a blocked answer set above
            // survives a refusal.
            if (const uint32_t a = Salvage(s, value))
                answer = a;
            break;
        default:
            break;
    }
    return answer;
}

void SetHighlight (Slot & s, uint32_t on) {
    // Drag messages repeat while the mouse moves, so an unchanged state returns without a redraw.
    if (s.dropHighlight == on)
        return;
    s.dropHighlight = on;
    RefreshIcon(s);
}

void RequestUpgrade (Slot & s, unsigned component) {
    const uint32_t flags = ItemCliGetData(component).flags;
    struct Row {
        unsigned type;
        uint32_t low, high;
    };
    // Sounds by the component's upgrade type, low for flag 0x10000 and high for 0x100000. Type 5
    // with 0x100000 plays 144766; a type not listed, or neither flag, keeps 144762.
    static const Row s_sounds[] = { { 2, 144763, 144764 }, { 5, 144765, 144766 }, { 15, 144767, 144768 }, { 26, 144769, 144770 }, { 27, 144771, 144772 }, { 32, 144771, 144772 }, { 35, 144770, 144770 }, { 36, 144770, 144770 } };
    uint32_t sound = 144762;
    const unsigned type = ItemCliGetUpgradeType(component);
    for (const Row & r : s_sounds)
        if (r.type == type) {
            if (flags & 0x10000)
                sound = r.low;
            else if (flags & 0x100000)
                sound = r.high;
        }
    UiPlaySound(UiArtPath(sound).chars);
    // The second field comes from the component's flags, and the first match wins: 0x10000 gives
    // 0, 0x100000 gives 1, 0x4000000 gives 2 and anything else 3.
    InvUpgradeRequest request = { 0, (flags & 0x10000) ? 0u : (flags & 0x100000) ? 1u
            : (flags & 0x4000000)                                                ? 2u
                                                                                 : 3u,
        s.item, component };
    FrameBroadcast(UI_MSG_UPGRADE_REQUEST, &request, nullptr);
}

// Carries out what Query answered for the same kind of operation. Moves, equips and book pages go
// to the container as notifications; upgrades, dyes and kits are started from here.
void Drop (Slot & s, const FrameMsgDrag & d) {
    // The accept field points to the answer here, as it does in FRAME_MSG_DRAG_OVER, whereas
    // DragCursor reads the answer from the pointer value itself.
    const uint32_t answer = d.accept ? *static_cast<const uint32_t *>(d.accept) : 0;
    if (answer == INV_DROP_BLOCKED)
        return;
    // A book page carries a pointer to its data and not an item id, so it is passed on untouched
    // and no id is read from it.
    const uint32_t value = d.code == MOUSE_OP_DRAG_BOOK_PAGE ? 0 : WordOf(d.data);
    switch (d.code) {
        case MOUSE_OP_DRAG_BOOK_PAGE:
            FrameNotifyParent(s.frame, INV_SLOT_NOTIFY_BOOK_PAGE, 0, d.data);
            break;
        case MOUSE_OP_DRAG_ITEM:
            // Tested in the same order as in Query, so a slot that could both equip and store the
            // item equips it.
            if (EquipsHere(s, value))
                FrameNotifyParent(s.frame, INV_SLOT_NOTIFY_EQUIP, value, nullptr);
            else if (s.flags & INV_SLOT_ACCEPT_ITEM)
                FrameNotifyParent(s.frame, INV_SLOT_NOTIFY_MOVE, value, Word(d.modifiers & 0x4));
            break;
        case MOUSE_OP_DRAG_BAG:
            FrameNotifyParent(s.frame, INV_SLOT_NOTIFY_MOVE, value, Word(d.modifiers & 0x4));
            break;
        case MOUSE_OP_USE_UPGRADE:
            if (s.item && s.item != value)
                RequestUpgrade(s, value);
            break;
        case MOUSE_OP_USE_DYE:
            if (s.item && s.item != value) {
                // An item whose type has an equip slot is only announced with a request. Any other
                // is dyed at once with this single dye.
                if (ItemCliTypeGetEquipSlot(ItemCliGetData(s.item).type) != ITEM_EQUIP_SLOTS) {
                    InvItemPair request = { value, s.item };
                    FrameBroadcast(UI_MSG_DYE_ITEM_REQUEST, &request, nullptr);
                } else {
                    const uint32_t dyes[] = { value };
                    ItemCliDyeItem(s.item, 1, dyes);
                    UiPlaySound(UiArtPath(SOUND_DYE).chars);
                }
            }
            break;
        case MOUSE_OP_USE_KIT:
            if (s.item && s.item != value) {
                ItemCliUseKitOnItem(value, s.item);
                UiPlaySound(UiArtPath(SOUND_KIT).chars);
            }
            break;
        case MOUSE_OP_USE_SALVAGE_KIT:
            if (s.item && s.item != value) {
                // The item comes first and the kit second, the reverse of the dye request. The
                // pair is broadcast before the salvage starts, so listeners know the kit by the
                // time an answer arrives.
                InvItemPair pending = { s.item, value };
                FrameBroadcast(UI_MSG_SALVAGE_PENDING, &pending, nullptr);
                ItemCliSalvageStart(value, ItemCliGetItemInventoryId(s.item), s.item);
                UiPlaySound(UiArtPath(SOUND_KIT).chars);
            }
            break;
        default:
            break;
    }
    SetHighlight(s, 0);
}

void DragCursor (Slot & s, const FrameMsgDrag & d) {
    const uint32_t answer = WordOf(d.accept);
    wchar_t path[FILE_ID_PATH_CHARS];
    wchar_t refused[FILE_ID_PATH_CHARS];
    Path(CURSOR_FILE_REFUSED, refused);
    switch (d.code) {
        case MOUSE_OP_DRAG_ITEM:
        case MOUSE_OP_DRAG_BAG:
            Path(answer ? CURSOR_DRAG : CURSOR_DRAG_REFUSED, path);
            FrameSetCursorImage(s.frame, path, { 0, 0 });
            if (!answer)
                FrameSetCursorFile(s.frame, refused);
            break;
        case MOUSE_OP_USE_UPGRADE:
        case MOUSE_OP_USE_DYE:
        case MOUSE_OP_USE_KIT:
        case MOUSE_OP_USE_ITEM:
            Path(CURSOR_USE, path);
            FrameSetCursorImage(s.frame, path, { 0, 0 });
            // The overlay is the texture duplicated in UseMode; without one the plain use cursor
            // stays.
            if (s.m_dragOverlayTexture)
                FrameSetCursorTexture(s.frame, s.m_dragOverlayTexture);
            if (!answer)
                FrameSetCursorFile(s.frame, refused);
            break;
        case MOUSE_OP_USE_SALVAGE_KIT:
            Path(answer == INV_DROP_SALVAGE ? CURSOR_SALVAGE_RARE : CURSOR_SALVAGE, path);
            FrameSetCursorImage(s.frame, path, { 0, 0 });
            // Of the answers Query gives for a salvage kit, only 0 adds the refused mark; a
            // blocked slot shows the ordinary salvage cursor without it.
            if (answer != INV_DROP_SALVAGE && answer != INV_DROP_BLOCKED && answer != INV_DROP_SALVAGE_PLAIN)
                FrameSetCursorFile(s.frame, refused);
            break;
        default:
            break;
    }
}

// Click positions are handed to the container in its own coordinates, not the slot's.
MathVec2 InParent (const Slot & s, const FrameMsgMouse & m) {
    MathVec2 out;
    FrameMapPoint(&out, s.frame, { m.x, m.y }, FrameGetParent(s.frame));
    return out;
}

void MouseDown (Slot & s, const FrameMsgMouse & m) {
    if (m.button != 0)
        return;
    // A double click returns before PRESSED is set, so the release that follows does not report a
    // click too.
    if (m.doubleClick) {
        if (s.item) {
            MathVec2 p = InParent(s, m);
            FrameNotifyParent(s.frame, INV_SLOT_NOTIFY_DOUBLE_CLICK, 0, &p);
        }
        return;
    }
    s.press = { m.x, m.y };
    s.mouse |= PRESSED;
}

void MouseMove (Slot & s, const FrameMsgMouse & m) {
    if (!(s.mouse & PRESSED) || (s.mouse & DRAGGING))
        return;
    const float dx = m.x - s.press.x, dy = m.y - s.press.y;
    // The squared distance is compared, so a drag needs three units of travel: (2, 2) gives 8 and
    // waits, (3, 0) gives 9 and starts. Empty and locked slots do not start one.
    if (dx * dx + dy * dy < 9 || !s.item || (s.flags & INV_SLOT_LOCKED))
        return;
    const FrameId drag = FrameDragBegin(0, GmCtlItemImageProc, nullptr, { INV_SLOT_WIDTH, INV_SLOT_HEIGHT }, { 19.5f, 24 });
    if (FrameIsValid(drag)) {
        GmCtlItemImageSet icon = { 0, s.item, GM_CTL_ITEM_TYPE_ITEM };
        FrameSendMessage(drag, GM_CTL_ITEM_MSG_SET_ITEM, &icon, nullptr);
    }
    s.mouse |= DRAGGING;
    s.flags |= INV_SLOT_SOURCE;
    RefreshIcon(s);
    // Bags are dragged under their own code, for which Query applies the rules about empty and
    // filled bags.
    FrameMouseOpBegin(s.frame, 0, 0, IsBagItem(s.item) ? MOUSE_OP_DRAG_BAG : MOUSE_OP_DRAG_ITEM, Word(s.item), 0);
}

void MouseUp (Slot & s, const FrameMsgMouse & m) {
    if (m.button != 0)
        return;
    // It is a click only if the press began here, did not become a drag and ended over the slot.
    if ((s.mouse & PRESSED) && !(s.mouse & DRAGGING) && m.underMouse) {
        MathVec2 p = InParent(s, m);
        // The state is cleared before the container is told, and the slot is not touched
        // afterwards, because the container may react by changing or removing it.
        s.mouse = 0;
        FrameNotifyParent(s.frame, INV_SLOT_NOTIFY_CLICK, 0, &p);
        return;
    }
    s.mouse = 0;
}

void UseMode (Slot & s, const InvUseMode & mode) {
    // A texture left from an earlier mode is closed first. The new one is duplicated, so the
    // caller keeps and closes its own handle.
    HandleCloseSafe(s.m_dragOverlayTexture);
    s.m_dragOverlayTexture = mode.texture ? HandleDuplicateAs(mode.texture) : nullptr;
    s.flags |= INV_SLOT_SOURCE;
    RefreshIcon(s);
    FrameMouseOpBegin(s.frame, 0, 1, mode.code, Word(s.item), 0);
}

// Handles the container's messages to the slot. True ends the handling in InvSlotProc; false lets
// the message go on to the general cases.
bool Private (Slot & s, uint32_t msgId, void * msg) {
    const uint32_t word = WordOf(msg);
    switch (msgId) {
        case INV_SLOT_MSG_USE_MODE:
            if (msg)
                UseMode(s, *static_cast<const InvUseMode *>(msg));
            return true;
        case INV_SLOT_MSG_SET_BACKGROUND:
            s.background = word;
            RefreshIcon(s);
            return true;
        case INV_SLOT_MSG_SET_EQUIP_MASK:
            s.equipMask = word;
            return true;
        case INV_SLOT_MSG_SET_FLAGS: {
            // The container's word replaces the flags except INV_SLOT_SOURCE, so setting flags
            // during a drag neither ends nor fakes the slot's role as its source.
            const uint32_t flags = (word & ~INV_SLOT_SOURCE) | (s.flags & INV_SLOT_SOURCE);
            if (flags != s.flags) {
                s.flags = flags;
                RefreshIcon(s);
            }
            return true;
        }
        case INV_SLOT_MSG_SET_KEY_LABEL:
            FrameSendMessage(s.frame, ICON_MSG_SET_KEY_LABEL, msg, nullptr);
            FrameInvalidate(s.frame);
            return true;
        case INV_SLOT_MSG_SET_ITEM:
            if (word != s.item) {
                s.item = word;
                GmCtlItemImageSet icon = { 0, word, GM_CTL_ITEM_TYPE_ITEM };
                FrameSendMessage(s.frame, GM_CTL_ITEM_MSG_SET_ITEM, &icon, nullptr);
                // The mark belonged to the previous item. Setting the same item again skips this
                // block and keeps the mark.
                s.tradeMark = 0;
                RestoreCursor(s);
                RefreshIcon(s);
            }
            return true;
        case INV_SLOT_MSG_SET_TRADE_MARK:
            if (word != s.tradeMark) {
                s.tradeMark = word;
                RefreshIcon(s);
            }
            return true;
        default:
            return false;
    }
}

void Create (const FrameMsgHdr & hdr) {
    // The old count is tested, so only the first slot builds the image list. Its art follows the
    // character's appearance at that moment and stays until the last slot is gone.
    if (!s_slots++) {
        ASSERT(!s_backgroundImageList);
        CompositeSummary summary;
        CompositeGetSummary(nullptr, &summary);
        // The 52 by 64 cells fill the 260 by 256 image as five columns and four rows, which gives
        // the 20 images.
        s_backgroundImageList = FrameImageListCreate(19, 7, 0, { 52, 64 }, { 260, 256 }, UiArtPath(InvSlotBackgroundArt(summary.appearance)).chars, 20);
    }
    Slot * s = new Slot;
    s->frame = hdr.frameId;
    *hdr.param = s;
    FrameSubscribe(hdr.frameId, UI_MSG_ITEM_ICON_READY);
    FrameSetMouseFlags(hdr.frameId, FRAME_MOUSE_DROP, 0);
    // The item image class works on the same frame, which is why the icon messages go to s.frame.
    // It has to be added before RefreshIcon sends the first of them.
    FrameAddClass(hdr.frameId, GmCtlItemImageProc, 0);
    FrameSubscribe(hdr.frameId, UI_MSG_ITEM_REMOVED_FROM_BAG);
    RefreshIcon(*s);
}

void Destroy (const FrameMsgHdr & hdr) {
    Slot * s = SlotOf(hdr);
    // Without a slot there is nothing to release, and the count must not drop.
    if (!s)
        return;
    HandleCloseSafe(s->m_dragOverlayTexture);
    delete s;
    *hdr.param = nullptr;
    if (!--s_slots) {
        HandleCloseSafe(s_backgroundImageList);
        s_backgroundImageList = nullptr;
    }
}

} // namespace

uint32_t InvSlotBackgroundArt (uint32_t appearance) {
    return CharCliAppearanceUnpack(CHAR_APPEARANCE_SEX, appearance) ? INV_ART_SLOT_BACKGROUNDS_ALT : INV_ART_SLOT_BACKGROUNDS;
}

// Translates the slot's state into the icon's flag bits and depends on nothing but its arguments.
// An empty slot with background 5 and no flags gives 1, and with a trade mark it gives 0x1000.
uint32_t InvSlotIconFlags (uint32_t slotFlags, uint32_t backgroundIndex, bool hasItem, bool dropHighlight, bool tradeMark) {
    uint32_t icon = 0;
    if (slotFlags & 0x800)
        icon |= 0x20;
    if (slotFlags & 0x20)
        icon |= 0x40;
    if (slotFlags & 0x40)
        icon |= 0x80;
    if (dropHighlight || (slotFlags & 0x400))
        icon |= 0x800;
    if ((slotFlags & INV_SLOT_SOURCE) || tradeMark)
        icon |= 0x1000;
    if (slotFlags & 0x80)
        icon |= 0x100;
    // A source or trade-marked slot skips the low bits. Otherwise disabled wins over backgrounds
    // 13 and 16, and those win over the plain empty slot.
    if (!(icon & 0x1000)) {
        if (slotFlags & INV_SLOT_DISABLED)
            icon |= 6;
        else if (backgroundIndex == 13 || backgroundIndex == 16)
            icon |= 3;
        else if (!hasItem && backgroundIndex != INV_SLOT_BACKGROUND_NONE)
            icon |= 1;
    }
    return icon;
}

int32_t InvSlotProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!*hdr.param);
            Create(hdr);
            return 0;
        case FRAME_MSG_DESTROY:
            Destroy(hdr);
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    Slot * s = SlotOf(hdr);
    // Messages that arrive before the slot exists or after it is freed go to the default handling.
    if (!s)
        return FrameDefProc(hdr, msg, result);
    if (hdr.msgId >= FRAME_MSG_EX && hdr.msgId < FRAME_MSG_INTERFACE && Private(*s, hdr.msgId, msg))
        return 0;
    switch (hdr.msgId) {
        case FRAME_MSG_UPDATE_CONTENT: {
            const auto * u = static_cast<const FrameMsgUpdateContent *>(msg);
            if (!u || (s->flags & (INV_SLOT_SOURCE | INV_SLOT_DISABLED)) || s->tradeMark || s->background == INV_SLOT_BACKGROUND_NONE)
                break;
            // An item hides the background, except for 13 and 16, which are drawn with the item
            // present.
            if (s->item && s->background != 13 && s->background != 16)
                break;
            if (s_backgroundImageList)
                FrameAddImageContent(s->frame, u->rect, s_backgroundImageList, s->background, 0, nullptr);
            break;
        }
        case FRAME_MSG_MOUSE_DOWN:
            if (msg)
                MouseDown(*s, *static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_MOUSE_MOVE:
            if (msg)
                MouseMove(*s, *static_cast<const FrameMsgMouse *>(msg));
            break;
        case FRAME_MSG_MOUSE_UP:
            if (msg)
                MouseUp(*s, *static_cast<const FrameMsgMouse *>(msg));
            return 0;
        case FRAME_MSG_MOUSE_OP_END:
            // The slot is restored before the container hears of the end, so the container finds
            // it without the source flag.
            EndSource(*s);
            FrameNotifyParent(s->frame, INV_SLOT_NOTIFY_OP_ENDED, 0, nullptr);
            return 0;
        case FRAME_MSG_DRAG_MOVE:
            if (msg)
                DragCursor(*s, *static_cast<const FrameMsgDrag *>(msg));
            return 0;
        case FRAME_MSG_DROP_TARGET:
            if (msg) {
                // A message with data means a drag has come over the slot and starts the hover
                // wait; one without data means it has left, which stops the wait and clears the
                // highlight.
                FrameSetTimer(s->frame, TIMER_HOVER, 0.5f);
            } else {
                FrameKillTimer(s->frame, TIMER_HOVER);
                SetHighlight(*s, 0);
            }
            return 0;
        case FRAME_MSG_TIMER:
            // Stopping the timer here makes the hover notice fire once for each entry.
            FrameKillTimer(s->frame, TIMER_HOVER);
            if (!(IsEquipmentPack(s->item) && !ItemCliIsEquippable(s->hoveredItem)))
                FrameNotifyParent(s->frame, INV_SLOT_NOTIFY_HOVER, s->item, nullptr);
            return 0;
        case FRAME_MSG_DRAG_OVER:
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg)) {
                const uint32_t answer = Query(*s, d->code, d->code == MOUSE_OP_DRAG_BOOK_PAGE ? 0 : WordOf(d->data));
                if (d->accept)
                    *static_cast<uint32_t *>(d->accept) = answer;
                // The highlight follows the answer on each drag message and goes out as soon as
                // the answer is 0.
                SetHighlight(*s, answer != 0);
            }
            return 0;
        case FRAME_MSG_DRAG_DROP:
            if (msg)
                Drop(*s, *static_cast<const FrameMsgDrag *>(msg));
            return 0;
        case UI_MSG_ITEM_REMOVED_FROM_BAG:
            // If the item leaves its bag while this slot is the source, the operation is
            // cancelled, since it would go on carrying an item that is no longer there.
            if (const auto * r = static_cast<const UiMsgItemBagChange *>(msg); r && r->itemId == s->item && (s->flags & INV_SLOT_SOURCE)) {
                EndSource(*s);
                FrameMouseOpCancel();
            }
            break;
        case UI_MSG_ITEM_ICON_READY:
            // The second test keeps an empty slot from matching a message that carries 0.
            if (WordOf(msg) == s->item && s->item)
                FrameInvalidate(s->frame);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
