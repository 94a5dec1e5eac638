// The bag panel: one bag of the player's inventory as a grid of item
// slots that follows the item client's bag and item messages, marks the
// items offered in a trade and turns the slots' drops and double clicks
// into requests.
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grtex2d.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/const/const.h"
#include "zq/pref/pref.h"
#include "zq/trade/cli/tradecli.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The string "%str1%": a text given as it stands.
constexpr uint32_t INV_TEXT_LITERAL = 8;

namespace {

constexpr uint32_t ART_BACKGROUND = 134698;
constexpr uint32_t IMAGE_UPGRADE = 111825;
constexpr uint32_t IMAGE_USE = 9079;
constexpr uint32_t IMAGE_KIT = 152353;
constexpr uint32_t SOUND_DYE = 91633;
constexpr uint32_t SOUND_TOOL = 91621;
// When this preference changes, the panel redraws its slots; their items stay the same.
constexpr uint32_t PREF_FLAG_ITEM_LOOK = 88;
// The command for a bag is this number plus its bag slot, so bag slot 2 uses 180.
constexpr uint32_t KEY_COMMAND_OPEN_BAG = 178;
constexpr unsigned TOOL_KIND_KIT = 1, TOOL_KIND_ACTIVATE = 7;

// The state of one panel. Create allocates it and stores it in the frame's param word, and
// FRAME_MSG_DESTROY deletes it. m_slotItem mirrors the item client, one item id per position with
// 0 for an empty slot; its size is the panel's slot count and the bound that positions from
// messages and children are checked against.
struct Panel {
    // ITEM_BAG_SLOTS is one past the last bag slot and stands for no bag.
    unsigned bagSlot = ITEM_BAG_SLOTS;
    FrameId frame = 0;
    std::vector<uint32_t> m_slotItem;
};

// Null before creation and after destruction; InvBagProc then leaves the message to the default
// procedure.
Panel * PanelOf (const FrameMsgHdr & hdr) {
    return hdr.param ? static_cast<Panel *>(*hdr.param) : nullptr;
}
// Messages carry small numbers in their pointer argument. Word and WordOf convert both ways, and
// such a pointer must never be dereferenced.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}

FrameId SlotFrame (const Panel & p, unsigned i) {
    return FrameGetChild(p.frame, INV_BAG_CHILD_FIRST_SLOT + (int32_t)i);
}

// Takes a fresh copy of the bag. Assigning zeros first means that a position the client does not
// fill reads as empty. The vector may change size here, but no slot frames are made or destroyed;
// that is left to the caller.
void ReadItems (Panel & p) {
    const unsigned count = std::min(ItemCliGetBagSlotCount(p.bagSlot), ITEM_BAG_SLOTS_MAX);
    p.m_slotItem.assign(count, 0);
    if (count)
        ItemCliGetBagSlotItems(p.bagSlot, p.m_slotItem.data(), count);
}

// Brings one slot frame in line with m_slotItem, so the vector has to be updated first.
void UpdateSlot (Panel & p, unsigned i) {
    const FrameId slot = SlotFrame(p, i);
    if (!slot || i >= p.m_slotItem.size())
        return;
    const uint32_t item = p.m_slotItem[i];
    FrameSendMessage(slot, INV_SLOT_MSG_SET_ITEM, Word(item), nullptr);
    // The flags are sent whole each time, so the weapon set mark disappears when the item leaves
    // or changes. An empty slot is not looked up in the weapon sets.
    FrameSendMessage(slot, INV_SLOT_MSG_SET_FLAGS, Word(item && ItemCliGetWeaponSetMask(item) ? INV_BAG_SLOT_FLAGS | INV_SLOT_WEAPON_SET : INV_BAG_SLOT_FLAGS), nullptr);
}

// Makes one frame per entry of m_slotItem. The child ids must be free, which is why a resize
// destroys the old slots first.
void CreateSlots (Panel & p) {
    for (unsigned i = 0; i < p.m_slotItem.size(); ++i) {
        FrameCreate(p.frame, 0, INV_BAG_CHILD_FIRST_SLOT + (int32_t)i, InvSlotProc, nullptr, nullptr);
        UpdateSlot(p, i);
    }
}

// Marks (1) or unmarks (0) the first slot that holds the item. Item 0 is ruled out because it
// would match an empty slot.
void MarkTrade (Panel & p, uint32_t item, uint32_t mark) {
    for (unsigned i = 0; i < p.m_slotItem.size(); ++i)
        if (item && p.m_slotItem[i] == item) {
            FrameSendMessage(SlotFrame(p, i), INV_SLOT_MSG_SET_TRADE_MARK, Word(mark), nullptr);
            return;
        }
}

// Runs at creation and again after a key remap, since the key's name may then differ. Bags outside
// the basic bag slots get neither title nor key.
void Title (Panel & p) {
    if (!ItemCliIsBasicBagSlot(p.bagSlot))
        return;
    FrameSetTitle(p.frame, ItemCliGetNameSimple(ItemCliGetBagItemId(p.bagSlot), 2, 0));
    unsigned index = 0;
    uint32_t osKey = 0;
    // The key's name as a coded text, as the other windows' labels.
    if (FrameFindOsKey(KEY_COMMAND_OPEN_BAG + p.bagSlot, &index, &osKey))
        if (const wchar_t * name = ConstKeyGetName(osKey))
            FrameSetHotkeyText(p.frame, TextEncodeFormat(INV_TEXT_LITERAL, TEXT_PARAM_LITERAL_FIRST, name, 0));
}

// A position past the bag's slots comes from a server record: refused.
bool InBag (const Panel & p, uint32_t position, uint32_t msgId) {
    // With 12 slots, positions 0 to 11 pass and 12 is the first refused. UiMessage writes to
    // m_slotItem at this position, so it must be checked first.
    if (position < p.m_slotItem.size())
        return true;
    LogMsg(2, "InvBag: message %#x for position %u past the %u slots of bag slot %u refused", msgId, position, (unsigned)p.m_slotItem.size(), p.bagSlot);
    return false;
}

// Only asks for the move; the slots change when the item client reports the result. A split needs
// at least two items, so for a single one the wish is dropped and the whole item moves.
void RequestMove (const Panel & p, unsigned item, unsigned position, bool split) {
    InvMoveRequest request = { item, p.bagSlot, position, split && ItemCliGetQuantity(item) >= 2 ? 1u : 0u };
    FrameBroadcast(UI_MSG_MOVE_ITEM_REQUEST, &request, nullptr);
}

// dye: the dye item whose colour tints the cursor picture, 0 none.
void StartUseMode (FrameId slot, uint32_t code, uint32_t image, uint32_t textureFlags = 4, unsigned dye = 0) {
    HGrTexture texture = nullptr;
    // Image 0 starts the mode without a picture, and the texture stays null.
    if (image)
        texture = GrTextureCreateFromFile(UiArtPath(image).chars, textureFlags);
    if (texture && dye)
        InvTintForDye(texture, dye);
    InvUseMode mode = { code, texture };
    FrameSendMessage(slot, INV_SLOT_MSG_USE_MODE, &mode, nullptr);
    // The panel gives up its handle as soon as the message returns, so a slot that shows the
    // picture for longer needs a reference of its own.
    HandleCloseSafe(texture);
}

// Returns true when a use was started or sent, false when the item is not valid, has no slot here
// or has no use.
bool UseItem (Panel & p, unsigned item) {
    if (!item || !ItemCliValidate(item))
        return false;
    FrameId slot = 0;
    // Searches from the last position down. The test comes before the decrement, so the unsigned
    // index ends at 0 without wrapping.
    for (unsigned i = (unsigned)p.m_slotItem.size(); i-- > 0;)
        if (p.m_slotItem[i] == item) {
            slot = SlotFrame(p, i);
            break;
        }
    if (!slot)
        return false;
    // Some types are activated at once, which sends a request. The others put the slot into a
    // mouse mode and send nothing yet.
    switch (ItemCliGetData(item).type) {
        case ITEM_TYPE_UPGRADE_COMPONENT:
            StartUseMode(slot, MOUSE_OP_USE_UPGRADE, IMAGE_UPGRADE);
            return true;
        case 9:
        case 31:
        case 33:
        case 34:
        case 43:
            ItemCliActivateItem(item);
            return true;
        case ITEM_TYPE_DYE:
            // The dye item is passed along so that the cursor picture takes its colour.
            StartUseMode(slot, MOUSE_OP_USE_DYE, IMAGE_USE, 0x44, item);
            UiPlaySound(UiArtPath(SOUND_DYE).chars);
            return true;
        case ITEM_TYPE_USABLE:
            StartUseMode(slot, MOUSE_OP_USE_ITEM, IMAGE_USE);
            return true;
        case ITEM_TYPE_TOOL: {
            const unsigned kind = ItemCliGetModifier25e(item);
            // ITEM_TOOLS and above mean that the tool has no kind, so it is refused here instead
            // of falling into the kit branch below.
            if (kind >= ITEM_TOOLS) {
                LogMsg(1, "InvBag: tool %u has no kind: not used", item);
                return false;
            }
            if (kind == TOOL_KIND_ACTIVATE) {
                ItemCliActivateItem(item);
                return true;
            }
            // Kind 1 and the kinds not named, such as 4, start the same mode and differ just in
            // their picture. Kinds 2, 3 and 6 start the salvage mode with image 0, so without a
            // picture.
            if (kind == TOOL_KIND_KIT)
                StartUseMode(slot, MOUSE_OP_USE_KIT, IMAGE_KIT);
            else if (kind == 2 || kind == 3 || kind == 6)
                StartUseMode(slot, MOUSE_OP_USE_SALVAGE_KIT, 0);
            else
                StartUseMode(slot, MOUSE_OP_USE_KIT, IMAGE_UPGRADE);
            UiPlaySound(UiArtPath(SOUND_TOOL).chars);
            return true;
        }
        default:
            return false;
    }
}

void DoubleClick (Panel & p, unsigned item) {
    if (!ItemCliValidate(item))
        return;
    // The use flag wins over equipping. If UseItem then refuses the item, nothing else is tried.
    if (ItemCliGetData(item).flags & ITEM_FLAG_USE_ON_DOUBLE_CLICK) {
        UseItem(p, item);
    } else if (ItemCliIsEquippable(item)) {
        uint32_t agent = CharCliAgentGetControlled();
        // The query passes the address of agent, so a listener can replace the controlled agent
        // with another, such as a hero shown in the equipment panel. If nobody answers, the
        // controlled agent stays.
        FrameBroadcast(UI_MSG_EQUIP_AGENT_QUERY, &agent, nullptr);
        uint32_t request[] = { item, agent };
        FrameBroadcast(UI_MSG_EQUIP_ITEM_REQUEST, request, nullptr);
    } else if (ItemCliGetData(item).type == ITEM_TYPE_BAG) {
        ItemCliEquipBag(item, ITEM_BAG_SLOTS);
    }
}

void ChildNotify (Panel & p, const FrameNotify & n) {
    // The difference is signed, so a child with an id below the first slot gives a negative number
    // and is ignored.
    const int32_t i = n.childId - INV_BAG_CHILD_FIRST_SLOT;
    if (i < 0 || (unsigned)i >= p.m_slotItem.size())
        return;
    switch (n.notifyId) {
        case INV_SLOT_NOTIFY_BOOK_PAGE:
            if (const auto * page = static_cast<const uint32_t *>(n.param))
                ItemCliBookRemovePage(page[0], page[1], (int32_t)p.bagSlot, i);
            break;
        case INV_SLOT_NOTIFY_DOUBLE_CLICK:
            DoubleClick(p, p.m_slotItem[(unsigned)i]);
            break;
        case INV_SLOT_NOTIFY_MOVE:
            // Here the value is the dropped item and param is a plain number, the wish to split,
            // whereas the book page case above reads param as a pointer to two words.
            RequestMove(p, n.value, (unsigned)i, WordOf(n.param) != 0);
            break;
        case INV_SLOT_NOTIFY_OP_ENDED:
            FrameNotifyParent(p.frame, INV_BAG_NOTIFY_OP_ENDED, 0, nullptr);
            break;
        default:
            break;
    }
}

// Returns false when the panel destroyed itself.
bool UiMessage (Panel & p, uint32_t msgId, const void * msg) {
    // These messages are broadcast, so a case that names a bag slot acts only if it is the panel's
    // own. The trade and item updates name just an item, which is searched for among the slots.
    switch (msgId) {
        case UI_MSG_BAG_CONTENTS_CHANGED:
            if (const auto * m = static_cast<const UiMsgBagChange *>(msg); m && m->bagSlot == p.bagSlot) {
                ReadItems(p);
                for (unsigned i = 0; i < p.m_slotItem.size(); ++i)
                    UpdateSlot(p, i);
            }
            return true;
        case UI_MSG_BAGS_SWAPPED:
            if (const auto * m = static_cast<const UiMsgBagsSwapped *>(msg); m && (m->bagSlotA == p.bagSlot || m->bagSlotB == p.bagSlot)) {
                // Destroying the frame deletes p through FRAME_MSG_DESTROY. Nothing may touch p
                // after this, and false tells InvBagProc to stop as well.
                FrameDestroy(p.frame);
                return false;
            }
            return true;
        case UI_MSG_BAG_CHANGED:
            if (const auto * m = static_cast<const UiMsgBagChange *>(msg); m && m->bagSlot == p.bagSlot) {
                FrameDestroy(p.frame);
                return false;
            }
            return true;
        case UI_MSG_BAG_RESIZED:
            if (const auto * m = static_cast<const UiMsgBagChange *>(msg); m && m->bagSlot == p.bagSlot) {
                // The old slots go while m_slotItem still has the old size. If ReadItems ran
                // first, a bag shrinking from 8 to 3 slots would leave the frames of positions 3
                // to 7 behind.
                for (unsigned i = 0; i < p.m_slotItem.size(); ++i)
                    if (const FrameId slot = SlotFrame(p, i))
                        FrameDestroy(slot);
                ReadItems(p);
                CreateSlots(p);
                FrameUpdateLayout(p.frame);
                // The panel's own height may have changed with its rows, so the parent is told.
                FrameNotifyParent(p.frame, INV_BAG_NOTIFY_RESIZED, 0, nullptr);
            }
            return true;
        case UI_MSG_ITEM_ADDED_TO_BAG:
        case UI_MSG_ITEM_REMOVED_FROM_BAG:
            // InBag is tested last because it logs: a message for another bag must not be reported
            // as a bad position.
            if (const auto * m = static_cast<const UiMsgItemBagChange *>(msg); m && m->bagSlot == p.bagSlot && InBag(p, m->position, msgId)) {
                p.m_slotItem[m->position] = msgId == UI_MSG_ITEM_ADDED_TO_BAG ? m->itemId : 0;
                UpdateSlot(p, m->position);
            }
            return true;
        case UI_MSG_TRADE_ITEM_OFFERED:
        case UI_MSG_TRADE_ITEM_WITHDRAWN:
            // The comparison gives the mark itself: 1 when offered, 0 when withdrawn.
            if (msg)
                MarkTrade(p, *static_cast<const uint32_t *>(msg), msgId == UI_MSG_TRADE_ITEM_OFFERED);
            return true;
        case UI_MSG_ITEM_UPDATED:
            if (msg) {
                const uint32_t item = *static_cast<const uint32_t *>(msg);
                ReadItems(p);
                for (unsigned i = 0; i < p.m_slotItem.size(); ++i)
                    if (p.m_slotItem[i] == item)
                        UpdateSlot(p, i);
            }
            return true;
        case UI_MSG_PREF_FLAG_CHANGED:
            if (const auto * m = static_cast<const PrefMsgChanged *>(msg); m && m->id == PREF_FLAG_ITEM_LOOK)
                for (unsigned i = 0; i < p.m_slotItem.size(); ++i)
                    if (const FrameId slot = SlotFrame(p, i))
                        FrameInvalidateLayers(slot, 0xffffffff);
            return true;
        default:
            return true;
    }
}

void Create (const FrameMsgHdr & hdr, unsigned bagSlot) {
    Panel * p = new Panel;
    p->m_slotItem.reserve(64);
    p->frame = hdr.frameId;
    *hdr.param = p;
    FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
    // Any slot out of range becomes ITEM_BAG_SLOTS, the value for no bag. The frame is still
    // created, and its messages are handled as usual.
    if (bagSlot >= ITEM_BAG_SLOTS) {
        LogMsg(2, "InvBag: bag slot %u refused: the panel stays empty", bagSlot);
        bagSlot = ITEM_BAG_SLOTS;
    }
    p->bagSlot = bagSlot;
    // The order matters: ReadItems sets the number of slots, CreateSlots makes a frame for each,
    // and the trade marks further down need those frames.
    ReadItems(*p);
    CreateSlots(*p);
    Title(*p);
    for (uint32_t id : { UI_MSG_BAG_RESIZED, UI_MSG_ITEM_ADDED_TO_BAG, UI_MSG_ITEM_REMOVED_FROM_BAG, UI_MSG_ITEM_UPDATED, UI_MSG_TRADE_ITEM_OFFERED, UI_MSG_TRADE_ITEM_WITHDRAWN, UI_MSG_PREF_FLAG_CHANGED })
        FrameSubscribe(hdr.frameId, id);
    uint32_t gold = 0;
    unsigned count = 0;
    const TradeItem * offered = nullptr;
    // Items offered before the panel opened were announced before it could listen, so their marks
    // come from the current offer.
    TradeCliGetOwnOffer(&gold, &count, &offered);
    for (unsigned k = 0; offered && k < count; ++k)
        MarkTrade(*p, offered[k].itemId, 1);
    if (!FrameTestStyles(hdr.frameId, INV_BAG_STYLE_NO_TITLE))
        FrameAddClass(hdr.frameId, UiCtlPanelTitleProc, 0);
    // The cast gives the list one element type; FRAME_MSG_KEY_REMAP is not a uint32_t like the
    // others.
    for (uint32_t id : { (uint32_t)FRAME_MSG_KEY_REMAP, UI_MSG_BAG_CONTENTS_CHANGED, UI_MSG_BAGS_SWAPPED, UI_MSG_BAG_CHANGED })
        FrameSubscribe(hdr.frameId, id);
}

} // namespace

void InvTintForDye (HGrTexture texture, unsigned dyeItem) {
    const ItemData & d = ItemCliGetData(dyeItem);
    // A default colour leaves the picture as it is. Otherwise the texture is changed in place, so
    // it should not be one that others show untinted.
    if (!texture || ConstItemColorIsDefault(d.dyeColor, d.flags))
        return;
    const ConstColorAdjust a = ConstItemColorUnpack(d.dyeColor, d.flags, d.dyeByte);
    GrTextureAdjustColor(texture, a.brightness, a.contrast, a.hue, a.saturation, a.value);
}

// Measuring and layout both use this, so the size a panel asks for matches where its slots go. A
// plain bag of 12 slots has 5 columns and 3 rows: 41 * 5 + 6 = 211 wide and 50 * 3 + 6 = 156 high.
InvBagGrid InvBagGetGrid (unsigned bagSlot, uint32_t style, float width) {
    InvBagGrid g = {};
    g.columns = 5;
    if (style & INV_BAG_STYLE_FIT_WIDTH)
        g.columns = std::max(5u, (unsigned)std::floor(std::max(width, 0.0f) / INV_SLOT_PITCH_X));
    if (style & INV_BAG_STYLE_CONTINUOUS) {
        unsigned below = 0;
        // The bags before this one fill the rows without a break, so the rest of their slot total
        // is the starting column: 12 slots in 5 columns give 12 % 5 = 2.
        for (unsigned s = 0; s < bagSlot && s < ITEM_BAG_SLOTS; ++s)
            below += ItemCliGetBagSlotCount(s);
        g.offset = below % g.columns;
    }
    const unsigned count = ItemCliGetBagSlotCount(bagSlot);
    // These slots fit on the last row of the previous bag and do not count as rows here. With
    // offset 2 and 8 slots, 3 go there and the other 5 make one row, 50 high.
    const unsigned first = g.offset ? g.columns - g.offset : 0;
    const unsigned rest = count > first ? count - first : 0;
    g.rows = rest ? (rest + g.columns - 1) / g.columns : 0;
    g.width = INV_SLOT_PITCH_X * (float)g.columns + 6;
    g.height = INV_SLOT_PITCH_Y * (float)g.rows + ((style & INV_BAG_STYLE_CONTINUOUS) ? 0 : 6);
    // Also reached by a bag that fits entirely on the previous row, for example 2 slots at offset
    // 2. The height stays 1 rather than 0.
    if (!g.rows)
        g.height = 1;
    return g;
}

int32_t InvBagProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!*hdr.param);
            Create(hdr, WordOf(msg ? *static_cast<void **>(msg) : nullptr));
            return 0;
        case FRAME_MSG_DESTROY:
            // The state is freed and the word cleared before the default procedure runs, so a
            // later message finds null instead of freed memory.
            delete PanelOf(hdr);
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    Panel * p = PanelOf(hdr);
    if (!p)
        return FrameDefProc(hdr, msg, result);
    if (hdr.msgId >= FRAME_MSG_INTERFACE) {
        // On false the frame no longer exists, so the default procedure must not see this message.
        if (!UiMessage(*p, hdr.msgId, msg))
            return 0;
        return FrameDefProc(hdr, msg, result);
    }
    switch (hdr.msgId) {
        case INV_BAG_MSG_DROP_ON_TAB:
            if (const auto * d = static_cast<const InvItemPair *>(msg))
                RequestMove(*p, d->first, INV_POSITION_ANY, d->second != 0);
            return 0;
        case FRAME_MSG_KEY_REMAP:
            Title(*p);
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            if (msg)
                ChildNotify(*p, *static_cast<const FrameNotify *>(msg));
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            // A continuous panel draws no background of its own; otherwise it is drawn only when
            // layer bit 0x20 is due.
            if (const auto * u = static_cast<const FrameMsgUpdateContent *>(msg); u && (u->invalidLayers & 0x20) && !FrameTestStyles(hdr.frameId, INV_BAG_STYLE_CONTINUOUS))
                FrameAddArtGridContentThirds(hdr.frameId, u->rect, UiArtPath(ART_BACKGROUND).chars, { 32, 32 }, 7, 0, 5, nullptr);
            break;
        case FRAME_MSG_LAYOUT: {
            const auto * l = static_cast<const FrameMsgLayout *>(msg);
            if (!l)
                return 1;
            const uint32_t style = FrameTestStyles(hdr.frameId, INV_BAG_STYLE_FIT_WIDTH | INV_BAG_STYLE_CONTINUOUS);
            const InvBagGrid g = InvBagGetGrid(p->bagSlot, style, l->width);
            const float top = (style & INV_BAG_STYLE_CONTINUOUS) ? (g.offset ? 0.0f : 2.0f) : 4.0f;
            // With an offset the first row belongs above the panel, on the last row of the
            // previous bag: it starts at -48, and the next at -48 + 50 = 2, the same margin as a
            // continuous bag without offset.
            const float firstTop = top + (g.offset ? -INV_SLOT_HEIGHT : 0.0f);
            unsigned column = g.offset, row = 0;
            for (unsigned i = 0; i < p->m_slotItem.size(); ++i) {
                if (const FrameId slot = SlotFrame(*p, i)) {
                    const float yTop = firstTop + INV_SLOT_PITCH_Y * (float)row;
                    // Rows are counted from the top but y runs from the bottom. In a panel 50 high
                    // with an offset, row 0 lies at 50 - (-48) - 48 = 50, just above it, and row 1
                    // at 50 - 2 - 48 = 0.
                    FrameSetRect(slot, { 4 + INV_SLOT_PITCH_X * (float)column, l->height - yTop - INV_SLOT_HEIGHT }, { INV_SLOT_WIDTH, INV_SLOT_HEIGHT });
                }
                // The first row starts at the offset and so wraps early: with offset 2 and 5
                // columns, after three slots.
                if (++column == g.columns) {
                    column = 0;
                    ++row;
                }
            }
            return 1;
        }
        case FRAME_MSG_MEASURE: {
            const auto * m = static_cast<const FrameMsgMeasure *>(msg);
            // Without a message the width counts as 0, which gives the minimum of 5 columns.
            const InvBagGrid g = InvBagGetGrid(p->bagSlot, FrameTestStyles(hdr.frameId, INV_BAG_STYLE_FIT_WIDTH | INV_BAG_STYLE_CONTINUOUS), m ? m->width : 0);
            if (m && m->size)
                *m->size = { g.width, g.height };
            return 1;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
