// The inventory window: the roster of whose equipment is shown, the
// equipment panel, the bag bar and at most one open bag. It remembers the
// open bag, switches bags on four hotkeys and on the bag bar's clicks and
// hovers, and shows only the equipment pack while the all-bags window is
// open.
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/math.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmagentstatus.h"

#include <algorithm>

namespace {

// TEXT_TITLE takes two parameters, the window's own word first and the shown agent's name second;
// TEXT_INVENTORY alone is the title when there is no name.
constexpr uint32_t TEXT_TITLE = 51772, TEXT_INVENTORY = 849;
constexpr uint32_t HOTKEY_FLAGS = 4;

// One per inventory frame: Create allocates it, hdr.param keeps it and FRAME_MSG_DESTROY deletes
// it. open is a bag slot, with ITEM_BAG_SLOTS standing for no bag.
struct Window {
    unsigned open = ITEM_BAG_SLOTS;
    FrameId frame = 0;
};

// Carries a number in a message's pointer argument. The result is not an address and must not be
// dereferenced; WordOf turns it back, and 0 travels as a null pointer.
void * Word (uint32_t value) {
    return reinterpret_cast<void *>((uintptr_t)value);
}
uint32_t WordOf (const void * p) {
    return (uint32_t) reinterpret_cast<uintptr_t>(p);
}

// The answer starts at 0, so a parent that does not reply counts as having no all-bags window
// open.
bool AggregateOpen (const Window & w) {
    uint32_t answer = 0;
    FrameNotifyParent(w.frame, INV_NOTIFY_AGGREGATE_QUERY, 0, &answer);
    return answer != 0;
}

void Relayout (const Window & w) {
    FrameInvalidate(w.frame);
    FrameUpdateLayout(w.frame);
}

void OpenBag (Window & w, unsigned s) {
    if (w.open != ITEM_BAG_SLOTS)
        if (const FrameId panel = FrameGetChild(w.frame, (int32_t)w.open))
            FrameDestroy(panel);
    const FrameId bar = FrameGetChild(w.frame, INV_CHILD_BAGS);
    if (s == w.open || s >= ITEM_BASIC_BAG_SLOTS || !ItemCliGetBagItemId(s)) {
        // The preference keeps its value here, so a bag that was closed is still the remembered
        // one.
        w.open = ITEM_BAG_SLOTS;
        FrameSendMessage(bar, INV_BAGS_MSG_SET_OPEN, Word(ITEM_BAG_SLOTS), nullptr);
        Relayout(w);
        return;
    }
    w.open = s;
    FrameSendMessage(bar, INV_BAGS_MSG_SET_OPEN, Word(s), nullptr);
    Relayout(w);
    // A panel for s can already exist when a hover hid it during a drag. It is shown again, since
    // its slot number is its child id and the drag may have begun in it.
    if (const FrameId hidden = FrameGetChild(w.frame, (int32_t)s))
        FrameShow(hidden, 1);
    else
        FrameCreate(w.frame, 0x300, (int32_t)s, InvBagProc, Word(s), nullptr);
    // The layout before this one ran without a shown panel for s; this one gives the panel its
    // place.
    Relayout(w);
    FrameNotifyParent(w.frame, INV_NOTIFY_BAG_OPENED, s, nullptr);
    // Stored one higher so that 0 can mean none: bag 1 is remembered as 2.
    PrefSetValue(INV_PREF_OPEN_BAG, s + 1);
}

// Closes without toggling and does nothing when no bag is open. The preference is left alone, so
// the bag can be reopened from it.
void CloseOpen (Window & w) {
    if (w.open == ITEM_BAG_SLOTS)
        return;
    if (const FrameId panel = FrameGetChild(w.frame, (int32_t)w.open))
        FrameDestroy(panel);
    w.open = ITEM_BAG_SLOTS;
    FrameSendMessage(FrameGetChild(w.frame, INV_CHILD_BAGS), INV_BAGS_MSG_SET_OPEN, Word(ITEM_BAG_SLOTS), nullptr);
    Relayout(w);
}

// Points the equipment panel and the title at one agent. Agent 0 means nobody and gives the plain
// title, as does an agent without a name text.
void ShowAgent (Window & w, unsigned agent) {
    FrameSendMessage(FrameGetChild(w.frame, INV_CHILD_EQUIPMENT), INV_EQUIPMENT_MSG_SHOW_AGENT, Word(agent), nullptr);
    if (!agent) {
        FrameSetTitle(w.frame, TextEncode(TEXT_INVENTORY));
        return;
    }
    TArray<wchar_t> inventory;
    TextEncodeTo(&inventory, TEXT_INVENTORY);
    const wchar_t * name = GmAgentNameText(agent);
    if (!name)
        FrameSetTitle(w.frame, inventory.Ptr());
    else
        FrameSetTitle(w.frame, TextEncodeFormat(TEXT_TITLE, TEXT_PARAM_CODED_FIRST, inventory.Ptr(), TEXT_PARAM_CODED_FIRST + 1, name, 0));
}

void Hotkey (Window & w, uint32_t code) {
    if (code < INV_KEY_COMMAND_OPEN_BAG || code > INV_KEY_COMMAND_OPEN_BAG + 3)
        return;
    // The four codes run on from INV_KEY_COMMAND_OPEN_BAG (178), so 179 gives slot 1. An empty
    // slot returns before the parent is told anything, which leaves the all-bags window as it is.
    const unsigned s = code - INV_KEY_COMMAND_OPEN_BAG;
    if (!ItemCliGetBagItemId(s))
        return;
    // Sent before w.open is compared, because INV_MSG_AGGREGATE_CLOSED may open the remembered
    // bag. The comparison then keeps OpenBag from toggling that bag shut.
    FrameNotifyParent(w.frame, INV_NOTIFY_CLOSE_AGGREGATE, 0, nullptr);
    if (s != w.open)
        OpenBag(w, s);
}

void ChildNotify (Window & w, const FrameNotify & n) {
    // Bag panels use their slot number as child id, so the fixed children's ids (6 to 9) must stay
    // above the basic bag slots.
    if (n.childId >= 0 && n.childId < (int32_t)ITEM_BASIC_BAG_SLOTS) {
        if (n.notifyId == INV_BAG_NOTIFY_OP_ENDED) {
            // Once the operation has ended, the panels hidden by hovers are no longer needed as
            // drag sources; all but the open one go.
            for (int32_t s = 0; s < (int32_t)ITEM_BASIC_BAG_SLOTS; ++s)
                if ((unsigned)s != w.open)
                    if (const FrameId panel = FrameGetChild(w.frame, s))
                        FrameDestroy(panel);
        } else if (n.notifyId == INV_BAG_NOTIFY_RESIZED) {
            FrameUpdateLayout(w.frame);
        }
        return;
    }
    switch (n.childId) {
        case INV_CHILD_BAGS:
            if (n.notifyId == INV_BAGS_NOTIFY_CLICKED) {
                // The pack may stay open beside the all-bags window; any other bag replaces that
                // window.
                if (n.value != ITEM_BAG_SLOT_EQUIPMENT_PACK)
                    FrameNotifyParent(w.frame, INV_NOTIFY_CLOSE_AGGREGATE, 0, nullptr);
                // A click on the open bag changes nothing. A click on an empty button does reach
                // OpenBag, which closes the open bag.
                if (n.value != w.open)
                    OpenBag(w, n.value);
            } else if (n.notifyId == INV_BAGS_NOTIFY_HOVERED) {
                if (n.value == w.open || n.value >= ITEM_BASIC_BAG_SLOTS || !ItemCliGetBagItemId(n.value) || AggregateOpen(w))
                    return;
                // The open panel is only hidden: the dragged item's source
                // slot lives on until the drag ends.
                if (w.open != ITEM_BAG_SLOTS)
                    if (const FrameId panel = FrameGetChild(w.frame, (int32_t)w.open))
                        FrameShow(panel, 0);
                // With open cleared, OpenBag finds no old panel to destroy, and the hidden drag
                // source survives.
                w.open = ITEM_BAG_SLOTS;
                Relayout(w);
                OpenBag(w, n.value);
            }
            break;
        case INV_CHILD_EQUIPMENT:
            if (n.notifyId == INV_EQUIPMENT_NOTIFY_EQUIP_SETS)
                FrameNotifyParent(w.frame, INV_NOTIFY_OPEN_EQUIP_SET, 0, nullptr);
            else if (n.notifyId == INV_EQUIPMENT_NOTIFY_PVP_ITEM)
                FrameNotifyParent(w.frame, INV_NOTIFY_OPEN_PVP_ITEM, 0, nullptr);
            break;
        case INV_CHILD_ROSTER:
            if (n.notifyId == POSSE_NOTIFY_SELECTED)
                ShowAgent(w, n.value);
            break;
        default:
            break;
    }
}

// Layout and measure: roster, border and equipment, bag bar, open bag,
// from the top down.
MathVec2 Place (Window & w, float width, float height, bool place) {
    MathVec2 used = { 0, 0 };
    float right = width;
    float widest = 0;
    for (int32_t id : { INV_CHILD_BAGS, INV_CHILD_EQUIPMENT, INV_CHILD_BORDER })
        if (const FrameId c = FrameGetChild(w.frame, id)) {
            MathVec2 size;
            FrameMeasure(&size, c, { width, height });
            widest = std::max(widest, size.x);
        }
    // The roster, equipment, border and bag bar share the widest measured width of the last three,
    // capped at the window's. The open bag gets the full width instead.
    right = std::min(width, widest);
    float top = 0;
    // Puts one child under those before it and advances top by its height; a missing or hidden
    // child takes no room. Rectangles count y from the bottom: at height 600 and top 62, a child
    // 200 high gets y 338.
    auto stack = [&] (int32_t id, float w0, bool centre) {
        const FrameId c = FrameGetChild(w.frame, id);
        if (!c || !FrameIsShown(c))
            return;
        MathVec2 size;
        FrameMeasure(&size, c, { w0, height - top });
        const float cw = centre ? std::min(size.x, w0) : w0;
        const float x = centre ? (w0 - cw) / 2 : 0;
        if (place)
            FrameSetRect(c, { x, height - top - size.y }, { cw, size.y });
        top += size.y;
        used.x = std::max(used.x, centre ? size.x : cw);
    };
    stack(INV_CHILD_ROSTER, right, true);
    top += 2;
    // The border is not stacked: it covers the band the equipment has just filled, from borderTop
    // to top.
    const float borderTop = top;
    stack(INV_CHILD_EQUIPMENT, right, false);
    if (const FrameId border = FrameGetChild(w.frame, INV_CHILD_BORDER); border && place)
        FrameSetRect(border, { 0, height - top }, { right, top - borderTop });
    top += 5;
    stack(INV_CHILD_BAGS, right, false);
    if (w.open != ITEM_BAG_SLOTS)
        if (const FrameId panel = FrameGetChild(w.frame, (int32_t)w.open); panel && FrameIsShown(panel)) {
            top += 8;
            stack((int32_t)w.open, width, true);
        }
    used.y = top;
    return used;
}

void Create (const FrameMsgHdr & hdr) {
    Window * w = new Window;
    // Set before any child is created, since the parent is queried through w->frame and messages
    // are handled only once hdr.param holds the state.
    w->frame = hdr.frameId;
    *hdr.param = w;
    FrameSetMouseFlags(hdr.frameId, FRAME_MOUSE_DROP, 0);
    FrameCreate(hdr.frameId, 0x300, INV_CHILD_BAGS, InvBagsProc, nullptr, L"Bags");
    FrameCreate(hdr.frameId, 0x300, INV_CHILD_EQUIPMENT, InvEquipmentProc, nullptr, L"Equipment");
    FrameCreate(hdr.frameId, 0x300, INV_CHILD_BORDER, UiCtlFrameBorderProc, nullptr, L"Border");
    FrameCreate(hdr.frameId, 0x300, INV_CHILD_ROSTER, GmPosseRosterProc, nullptr, L"Roster");
    const uint32_t remembered = PrefGetValue(INV_PREF_OPEN_BAG);
    // Both 0 and ITEM_BAG_SLOTS + 1 mean no remembered bag. A remembered bag waits while the
    // all-bags window is open; with none remembered, that window brings up the pack.
    if (remembered && remembered != ITEM_BAG_SLOTS + 1) {
        if (!AggregateOpen(*w) && remembered - 1 != w->open)
            OpenBag(*w, remembered - 1);
    } else if (AggregateOpen(*w) && w->open != ITEM_BAG_SLOT_EQUIPMENT_PACK) {
        OpenBag(*w, ITEM_BAG_SLOT_EQUIPMENT_PACK);
    }
    uint32_t agent = 0;
    // The roster may have no selection yet; agent then stays 0, and a later POSSE_NOTIFY_SELECTED
    // fills in the panel and title.
    FrameSendMessage(FrameGetChild(hdr.frameId, INV_CHILD_ROSTER), POSSE_MSG_GET_SELECTED, &agent, nullptr);
    ShowAgent(*w, agent);
    for (uint32_t k = 0; k < 4; ++k)
        FrameAddHotkey(hdr.frameId, INV_KEY_COMMAND_OPEN_BAG + k, HOTKEY_FLAGS);
    FrameSubscribe(hdr.frameId, UI_MSG_BAGS_SWAPPED);
    FrameSubscribe(hdr.frameId, UI_MSG_BAG_CHANGED);
}

} // namespace

int32_t Inventory (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE:
            ASSERT(!*hdr.param);
            Create(hdr);
            return 0;
        case FRAME_MSG_DESTROY:
            delete static_cast<Window *>(*hdr.param);
            *hdr.param = nullptr;
            return FrameDefProc(hdr, msg, result);
        default:
            break;
    }
    Window * w = hdr.param ? static_cast<Window *>(*hdr.param) : nullptr;
    if (!w)
        return FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_KEY_DOWN:
            if (msg)
                Hotkey(*w, static_cast<const FrameMsgKey *>(msg)->code);
            return 0;
        case FRAME_MSG_DRAG_OVER:
            // For other drags the answer is left untouched.
            if (const auto * d = static_cast<const FrameMsgDrag *>(msg); d && d->accept && d->code == MOUSE_OP_DRAG_GOLD)
                *static_cast<uint32_t *>(d->accept) = INV_DROP_GOLD;
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            if (msg)
                ChildNotify(*w, *static_cast<const FrameNotify *>(msg));
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg))
                Place(*w, l->width, l->height, true);
            return 1;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size)
                *m->size = Place(*w, m->width, m->height, false);
            return 1;
        case INV_MSG_AGGREGATE_OPENED:
            // Opening the pack also makes it the remembered bag. If there is no pack, nothing
            // opens and the earlier preference survives until INV_MSG_AGGREGATE_CLOSED.
            if (w->open != ITEM_BAG_SLOT_EQUIPMENT_PACK) {
                CloseOpen(*w);
                OpenBag(*w, ITEM_BAG_SLOT_EQUIPMENT_PACK);
            }
            return 0;
        case INV_MSG_AGGREGATE_CLOSED: {
            const uint32_t remembered = PrefGetValue(INV_PREF_OPEN_BAG);
            if (remembered && remembered != ITEM_BAG_SLOTS + 1 && remembered - 1 != w->open)
                OpenBag(*w, remembered - 1);
            return 0;
        }
        case INV_MSG_OPEN_BAG:
            // The slot number is in the msg pointer itself. The comparison is what separates this
            // message from INV_MSG_TOGGLE_BAG.
            if (!AggregateOpen(*w) && WordOf(msg) != w->open)
                OpenBag(*w, WordOf(msg));
            return 0;
        case INV_MSG_TOGGLE_BAG:
            if (!AggregateOpen(*w))
                OpenBag(*w, WordOf(msg));
            return 0;
        case UI_MSG_BAGS_SWAPPED:
            // The panel was created for a slot, so it closes when another bag moves into that
            // slot.
            if (const auto * m = static_cast<const UiMsgBagsSwapped *>(msg); m && (m->bagSlotA == w->open || m->bagSlotB == w->open))
                CloseOpen(*w);
            break;
        case UI_MSG_BAG_CHANGED:
            if (const auto * m = static_cast<const UiMsgBagChange *>(msg); m && m->bagSlot == w->open)
                CloseOpen(*w);
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
