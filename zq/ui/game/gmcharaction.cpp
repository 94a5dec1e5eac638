// The character action button and its list of actions.
#include "zq/ui/game/gmcharaction.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/uiart.h"

#include <cmath>
#include <cwchar>

namespace {

// Indexed by action number, which is also the bit number in the mask: bit 0 gives 443 and bit 5
// gives 445. Reordering the table would put wrong labels on actions.
constexpr uint32_t LABELS[CHAR_ACTIONS] = { 443, 439, 440, 441, 442, 445 };
// Six actions give 0x3F; higher bits of a caller's mask are dropped with it.
constexpr uint32_t ALL_ACTIONS = (1u << CHAR_ACTIONS) - 1;
// Both child ids are 0 without a clash, because the list is a child of the button and the label a
// child of an item.
constexpr int32_t CHILD_LIST = 0;
constexpr int32_t CHILD_LABEL = 0;
constexpr uint32_t LIST_STYLE = 0x4028;
constexpr uint32_t LABEL_STYLE = 0x20280;
constexpr uint32_t BUTTON_CLASS_FLAGS = 0x38000;
constexpr float DRAG_DISTANCE = 4;
constexpr uint32_t COLOR_LABEL = 0xFFF0F0F0;
constexpr uint32_t COLOR_LABEL_HIGHLIGHTED = 0xFFFFEAB8;
constexpr uint32_t LAYER_HIGHLIGHT = 5;
constexpr uint32_t TEXT_STYLE_LABEL = 16;
constexpr uint32_t BUTTON_MSG_LIST_CHANGED = 71;

// State of one button, allocated on create, kept in *hdr.param and freed on destroy. Whether the
// list is open is not stored: the list child exists or it does not.
struct Button {
    // An action number, or CHAR_ACTION_NONE; zero would mean the first action.
    unsigned highlighted;
    FrameId frame;
    uint32_t mask;
    MathVec2 press;
    bool dragging;
    // The button's own copy, because items are built from it long after the create message has
    // ended. It holds 19 characters and the terminator.
    wchar_t name[CHAR_ACTION_NAME_CHARS];
};

struct Item {
    FrameId frame;
    uint32_t flags; // bit 0: highlighted
};

FrameId List (FrameId button) {
    return FrameGetChild(button, CHILD_LIST);
}

// Builds the list afresh on each opening. Items are added under their action number, and ItemAt,
// Highlight and the child notification rely on that to get from item to action.
void OpenList (Button & b) {
    const FrameId list = FrameCreate(b.frame, LIST_STYLE, CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
    if (!list)
        return;
    FrameAddClass(list, UiCtlTipProc, 0);
    unsigned actions[CHAR_ACTIONS];
    const unsigned count = GmCharActionList(b.mask, actions);
    for (unsigned i = 0; i < count; ++i) {
        // This record lasts for one pass of the loop. GmCharActionItemProc reads it while handling
        // its create message and keeps no pointer to it.
        GmCharActionItemCreate create{ actions[i], b.name };
        CtlFrameListItem item{ 0, (int32_t)actions[i], GmCharActionItemProc, &create };
        FrameId added = 0;
        FrameSendMessage(list, CTL_FRAMELIST_MSG_ADD_ITEM, &item, &added);
    }
    b.highlighted = CHAR_ACTION_NONE;
    // The new list gets its place in the button's layout message, so a layout has to be requested.
    FrameInvalidateLayout(b.frame);
}

// The action under a point of the button, CHAR_ACTION_NONE when none.
unsigned ItemAt (const Button & b, FrameId list, float x, float y) {
    // The mouse position is relative to the button, while the item rectangles are compared in the
    // list's space.
    MathVec2 point{};
    FrameMapPoint(&point, b.frame, MathVec2{ x, y }, list);
    unsigned actions[CHAR_ACTIONS];
    const unsigned count = GmCharActionList(b.mask, actions);
    for (unsigned i = 0; i < count; ++i) {
        // Starts zeroed, so if the list leaves it unfilled the test below matches nothing.
        MathRect rect{};
        FrameSendMessage(list, CTL_FRAMELIST_MSG_GET_ITEM_RECT, reinterpret_cast<void *>((uintptr_t)actions[i]), &rect);
        // The far edges are excluded, so a point on the border between two items belongs to one of
        // them.
        if (point.x >= rect.x0 && point.x < rect.x1 && point.y >= rect.y0 && point.y < rect.y1)
            return actions[i];
    }
    return CHAR_ACTION_NONE;
}

void Highlight (FrameId list, unsigned action, uint32_t on) {
    // CHAR_ACTION_NONE equals CHAR_ACTIONS and stops here, so callers can pass it without a test.
    if (action >= CHAR_ACTIONS)
        return;
    FrameId item = 0;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((uintptr_t)action), &item);
    if (item)
        FrameSendMessage(item, CHAR_ACTION_ITEM_MSG_HIGHLIGHT, &on, nullptr);
}

// A release outside the items arrives as CHAR_ACTION_NONE and is dropped, so the owner receives
// real actions only.
void Choose (const Button & b, unsigned action) {
    if (action < CHAR_ACTIONS)
        FrameNotifyParent(b.frame, CHAR_ACTION_NOTIFY_CHOSEN, action, nullptr);
}

// Recolours the label at once, but the background waits: the flag is stored and the layer
// invalidated, and the item draws it when asked to update that layer.
void SetItemHighlight (Item & item, bool on) {
    item.flags = on ? item.flags | 1 : item.flags & ~1u;
    const FrameId label = FrameGetChild(item.frame, CHILD_LABEL);
    if (!label) {
        LogMsg(2, "GmCharActionItem: no label");
        return;
    }
    CtlTextSetColor(label, on ? COLOR_LABEL_HIGHLIGHTED : COLOR_LABEL);
    FrameInvalidateLayers(item.frame, 1u << LAYER_HIGHLIGHT);
}

} // namespace

// Mask 0x25 gives 0, 2, 5 and returns 3. The array needs room for six entries; those past the
// count are left unwritten.
unsigned GmCharActionList (uint32_t allowedMask, unsigned actions[CHAR_ACTIONS]) {
    unsigned count = 0;
    for (unsigned a = 0; a < CHAR_ACTIONS; ++a)
        if (allowedMask & (1u << a))
            actions[count++] = a;
    return count;
}

// Returns 0 for an action outside the table.
uint32_t GmCharActionLabel (unsigned action) {
    return action < CHAR_ACTIONS ? LABELS[action] : 0;
}

int32_t GmCharActionProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Answered before the state is looked at, because it needs none.
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        if (FrameClassQuery * query = static_cast<FrameClassQuery *>(msg)) {
            *query->baseProc = UiCtlBtnProc;
            const GmCharActionCreate * create = static_cast<const GmCharActionCreate *>(query->createParam);
            // The button's own create parameter is not the record.
            if (query->baseParam)
                *query->baseParam = nullptr;
            // The mask is cut to the six known bits first, so 0x40 counts as nothing allowed, just
            // like a missing record.
            if (query->baseFlags)
                *query->baseFlags = BUTTON_CLASS_FLAGS | ((!create || !(create->allowedMask & ALL_ACTIONS)) ? CHAR_ACTION_CLASS_NONE_ALLOWED : 0);
        }
        return FrameDefProc(hdr, msg, result);
    }
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    Button * b = static_cast<Button *>(*hdr.param);
    if (hdr.msgId == FRAME_MSG_CREATE) {
        // The base handles creation before the button's own state is allocated and put in the
        // slot.
        const int32_t r = FrameDefProc(hdr, msg, result);
        // The message holds a pointer to the create parameter, hence the two steps to reach the
        // record.
        const GmCharActionCreate * create = msg ? static_cast<const GmCharActionCreate *>(*static_cast<void **>(msg)) : nullptr;
        // Zeroed memory means that without a create record the mask is 0 and a click opens
        // nothing.
        b = static_cast<Button *>(ALLOCZERO(sizeof(Button)));
        *hdr.param = b;
        b->frame = hdr.frameId;
        b->highlighted = CHAR_ACTION_NONE;
        if (create) {
            b->mask = create->allowedMask & ALL_ACTIONS;
            if (create->codedName) {
                // wcsncpy writes no terminator when the source fills the space, so the next line
                // sets it.
                std::wcsncpy(b->name, create->codedName, CHAR_ACTION_NAME_CHARS - 1);
                b->name[CHAR_ACTION_NAME_CHARS - 1] = 0;
            }
        }
        return r;
    }
    if (!b)
        return FrameDefProc(hdr, msg, result);
    // The slot is cleared before the default handling, so a message arriving during it finds no
    // state and goes straight to the base.
    if (hdr.msgId == FRAME_MSG_DESTROY) {
        FREE(b);
        *hdr.param = nullptr;
        return FrameDefProc(hdr, msg, result);
    }
    // From here on the base button sees a message first; its answer is returned unchanged.
    const int32_t r = FrameDefProc(hdr, msg, result);
    switch (hdr.msgId) {
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMsgMouse * mouse = static_cast<const FrameMsgMouse *>(msg);
            if (!mouse || mouse->button != 0)
                break;
            // A press toggles: it closes an open list, or opens one if the mask allows something.
            if (const FrameId list = List(hdr.frameId))
                FrameDestroy(list);
            else if (b->mask)
                OpenList(*b);
            b->press = MathVec2{ mouse->x, mouse->y };
            b->dragging = false;
            break;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const FrameMsgMouse * mouse = static_cast<const FrameMsgMouse *>(msg);
            const FrameId list = List(hdr.frameId);
            if (!mouse || !list || !(mouse->buttonState & 1))
                break;
            // The distance counts only until the drag has begun. A move of (3, 2) is 3.6 and is
            // ignored, (3, 3) is 4.24 and starts it; after that, returning to the press point
            // still updates the highlight.
            if (!b->dragging && std::hypot(mouse->x - b->press.x, mouse->y - b->press.y) < DRAG_DISTANCE)
                break;
            const unsigned under = ItemAt(*b, list, mouse->x, mouse->y);
            // The old item is cleared before the new one is lit. In the other order, staying on
            // the same item would leave it dark.
            Highlight(list, b->highlighted, 0);
            Highlight(list, under, 1);
            b->highlighted = under;
            b->dragging = true;
            break;
        }
        case FRAME_MSG_MOUSE_UP: {
            const FrameMsgMouse * mouse = static_cast<const FrameMsgMouse *>(msg);
            const FrameId list = List(hdr.frameId);
            // Only a drag chooses on release. After a plain click the list stays open, and the
            // player picks by clicking an item.
            if (mouse && mouse->button == 0 && b->dragging && list)
                Choose(*b, ItemAt(*b, list, mouse->x, mouse->y));
            b->dragging = false;
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify * note = static_cast<const FrameNotify *>(msg);
            if (!note || note->childId != CHILD_LIST)
                break;
            if (note->notifyId == 3) {
                // The button has no case for this message, so it passes through to the base
                // handling.
                FrameSendMessage(hdr.frameId, BUTTON_MSG_LIST_CHANGED, nullptr, nullptr);
            } else if (note->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && note->value) {
                // The list wraps the item's own notification and carries its address in the value.
                // The inner child id is the action number given in OpenList, and 6 is what an item
                // raises on a left release.
                const FrameNotify * inner = reinterpret_cast<const FrameNotify *>((uintptr_t)note->value);
                if (inner->notifyId == 6) {
                    Choose(*b, (unsigned)inner->childId);
                    FrameDestroy(note->frameId);
                }
            }
            break;
        }
        case FRAME_MSG_LAYOUT:
            if (const FrameId list = List(hdr.frameId)) {
                MathVec2 size{};
                FrameMeasure(&size, list, MathVec2{ 0, 0 });
                // The list takes its measured size and ends at the button's y = 0: a list 120 high
                // covers -120 to 0.
                FrameSetRect(list, MathVec2{ 0, -size.y }, size);
            }
            break;
        default:
            break;
    }
    return r;
}

// Unlike the button, an item does its own work first and then passes most messages on; margins,
// measuring and the highlight message are answered here and go no further.
int32_t GmCharActionItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    Item * item = static_cast<Item *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const GmCharActionItemCreate * create = msg ? static_cast<const GmCharActionItemCreate *>(*static_cast<void **>(msg)) : nullptr;
            item = static_cast<Item *>(ALLOCZERO(sizeof(Item)));
            *hdr.param = item;
            item->frame = hdr.frameId;
            if (!create || create->action >= CHAR_ACTIONS) {
                // A refused item still exists with zeroed state but has no label, so a later
                // highlight logs an error instead of recolouring.
                LogMsg(2, "GmCharActionItem: action %u refused", create ? create->action : CHAR_ACTION_NONE);
                break;
            }
            if (const FrameId label = FrameCreate(hdr.frameId, LABEL_STYLE, CHILD_LABEL, CtlTextProc, nullptr, nullptr)) {
                TArray<wchar_t> coded;
                // The name fills the action's format text; a null name is replaced by an empty
                // string.
                CtlTextSetCodedText(label, TextEncodeFormatTo(&coded, GmCharActionLabel(create->action), 7, create->codedName ? create->codedName : L"", 0));
                FrameSetTextStyle(label, TEXT_STYLE_LABEL);
                CtlTextSetColor(label, COLOR_LABEL);
            }
            FrameInvalidateLayers(hdr.frameId, 1u << LAYER_HIGHLIGHT);
            break;
        }
        case FRAME_MSG_DESTROY:
            // Later cases test item for null, which is why the slot is cleared along with the
            // memory.
            FREE(item);
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            // Drawing needs both the invalid layer and the flag, so an item whose flag was cleared
            // adds nothing on its next update.
            if (const FrameMsgUpdateContent * content = static_cast<const FrameMsgUpdateContent *>(msg); item && content && (content->invalidLayers & (1u << LAYER_HIGHLIGHT)) && (item->flags & 1))
                UiArtAddHighlight(hdr.frameId, content->rect, LAYER_HIGHLIGHT, false, true, nullptr);
            break;
        case FRAME_MSG_GET_MARGINS:
            if (result)
                *static_cast<MathRect *>(result) = MathRect{ 1, 0, 1, 2 };
            return 0;
        case FRAME_MSG_MOUSE_OVER:
            // Hovering sets the highlight from the real mouse state; a drag that began on the
            // button sets it through the message below instead.
            if (item)
                SetItemHighlight(*item, FrameIsMouseOver(hdr.frameId));
            break;
        case CHAR_ACTION_ITEM_MSG_HIGHLIGHT:
            if (item && msg)
                SetItemHighlight(*item, *static_cast<const uint32_t *>(msg) != 0);
            return 0;
        case FRAME_MSG_MOUSE_UP:
            // This reaches the button wrapped in the list's item notification, where it becomes a
            // choice.
            if (const FrameMsgMouse * mouse = static_cast<const FrameMsgMouse *>(msg); mouse && mouse->button == 0)
                FrameNotifyParent(hdr.frameId, 6, 0, nullptr);
            break;
        case FRAME_MSG_MEASURE:
            if (const FrameMsgMeasure * measure = static_cast<const FrameMsgMeasure *>(msg); measure && measure->size) {
                // An item is as large as its label; without one the size is left as the caller set
                // it.
                if (const FrameId label = FrameGetChild(hdr.frameId, CHILD_LABEL))
                    FrameMeasure(measure->size, label, MathVec2{ measure->width, measure->height });
            }
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
