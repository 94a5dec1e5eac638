// The all-bags window: one bag panel per carried bag in a scrolled list,
// rebuilt whenever a bag comes, goes or swaps, or the compact preference
// changes.
#include "zq/ui/game/inventory/inv.h"

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Fills a scrolled frame list with one panel for each of the first four bag slots that holds a
// bag. Bag messages and the compact preference lead to Rebuild, which clears the list and adds the
// panels anew, while a notification from the view only asks for a new layout. The list sizes and
// places its panels through ListMeasure and ListLayout, which share Stack so that the measured
// height and the placing agree. The window keeps no state of its own: the preference, the bags and
// the page are looked up each time.
constexpr unsigned LISTED_BAGS = 4;
constexpr float GAP = 4;

bool Compact () {
    return PrefGetFlag(INV_PREF_FLAG_COMPACT) != 0;
}

// Returns 0 while the view does not exist, so callers have to check it.
FrameId Page (FrameId window) {
    const FrameId view = FrameGetChild(window, INV_AGGREGATE_CHILD_VIEW);
    return view ? CtlViewGetPage(view) : 0;
}

// Stacks the panels from the top: a gap between them, or in compact mode
// none, a panel without rows giving its height back.
float Stack (const TArray<FrameId> & items, float width, float height, bool place) {
    const bool compact = Compact();
    float top = 0;
    for (unsigned i = 0; i < items.Count(); ++i) {
        const FrameId item = items[i];
        MathVec2 size;
        FrameMeasure(&size, item, { width, height });
        // Positions count upwards from the bottom edge, so the first panel gets the highest y.
        if (place)
            FrameSetRect(item, { 0, height - top - size.y }, { width, size.y });
        if (compact) {
            // A panel of a height up to about 1 counts as one without rows; it is still placed,
            // but the next panel starts at the same top.
            if (size.y > 1.0001f)
                top += size.y;
        } else {
            top += size.y + GAP;
        }
    }
    if (!compact)
        top = top > GAP ? top - GAP : 0;
    return top;
}

void ListLayout (const TArray<FrameId> & items, const FrameMsgLayout & layout) {
    Stack(items, layout.width, layout.height, true);
}
void ListMeasure (const TArray<FrameId> & items, FrameMsgMeasure & measure) {
    const float height = Stack(items, measure.width, measure.height, false);
    if (measure.size)
        *measure.size = { measure.width, height };
}

// Clearing destroys the panels, including one a drag started from, so this is kept for changes in
// the bags or the style.
void Rebuild (FrameId window) {
    const FrameId page = Page(window);
    if (!page)
        return;
    FrameSendMessage(page, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    const uint32_t style = Compact() ? INV_BAG_STYLE_NO_TITLE | INV_BAG_STYLE_FIT_WIDTH | INV_BAG_STYLE_CONTINUOUS : INV_BAG_STYLE_FIT_WIDTH;
    // The slot number is both the item's code in the list and the panel's create parameter. Empty
    // slots are skipped without renumbering the later ones.
    for (unsigned s = 0; s < LISTED_BAGS; ++s)
        if (ItemCliGetBagIdOfSlot(s))
            CtlFrameListAddItem(page, style, (int32_t)s, InvBagProc, reinterpret_cast<void *>((uintptr_t)s));
    FrameInvalidateLayout(page);
}

} // namespace

// Messages that end in break also go on to the default procedure; the others are settled here.
int32_t InvAggregateProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            FrameSetMouseFlags(hdr.frameId, FRAME_MOUSE_DROP, 0);
            CtlViewFrameDef pageDef = { 0, CtlFrameListProc, nullptr };
            const FrameId view = FrameCreate(hdr.frameId, 0x20000, INV_AGGREGATE_CHILD_VIEW, UiCtlViewProc, &pageDef, L"Bags");
            FrameSendMessage(view, CTL_VIEW_MSG_SET_SCROLL_STEP, reinterpret_cast<void *>((uintptr_t)2), nullptr);
            const FrameId page = CtlViewGetPage(view);
            // The handlers pass through a void pointer, so the compiler does not check their
            // signatures against what the list calls. They are set before Rebuild adds the first
            // panel.
            FrameSendMessage(page, CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER, reinterpret_cast<void *>(&ListLayout), nullptr);
            FrameSendMessage(page, CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER, reinterpret_cast<void *>(&ListMeasure), nullptr);
            FrameSetMinSize(hdr.frameId, 240, 200);
            FrameSetSizeLimit(hdr.frameId, 665, 765);
            for (uint32_t id : { UI_MSG_BAG_ADDED, UI_MSG_BAGS_SWAPPED, UI_MSG_BAG_CHANGED, UI_MSG_PREF_FLAG_CHANGED })
                FrameSubscribe(hdr.frameId, id);
            Rebuild(hdr.frameId);
            return 0;
        }
        case UI_MSG_BAG_ADDED:
        case UI_MSG_BAGS_SWAPPED:
        case UI_MSG_BAG_CHANGED:
            Rebuild(hdr.frameId);
            break;
        case UI_MSG_PREF_FLAG_CHANGED:
            // Other preference flags change as well; rebuilding for them would destroy the panels
            // for nothing.
            if (const auto * m = static_cast<const PrefMsgChanged *>(msg); m && m->id == INV_PREF_FLAG_COMPACT)
                Rebuild(hdr.frameId);
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            // A bag panel's size changed (the list passes its panels'
            // notifications on as its 6): the panel rebuilt its own slots,
            // so the list is laid out again, never rebuilt, which would
            // destroy the source slot of a running drag.
            if (const auto * n = static_cast<const FrameNotify *>(msg); n && n->childId == INV_AGGREGATE_CHILD_VIEW && Page(hdr.frameId))
                FrameInvalidateLayout(Page(hdr.frameId));
            return 0;
        case FRAME_MSG_LAYOUT:
            if (const auto * l = static_cast<const FrameMsgLayout *>(msg); l && FrameGetChild(hdr.frameId, INV_AGGREGATE_CHILD_VIEW))
                FrameSetRect(FrameGetChild(hdr.frameId, INV_AGGREGATE_CHILD_VIEW), { 0, 0 }, { l->width, l->height });
            return 1;
        case FRAME_MSG_MEASURE:
            if (const auto * m = static_cast<const FrameMsgMeasure *>(msg); m && m->size && FrameGetChild(hdr.frameId, INV_AGGREGATE_CHILD_VIEW))
                FrameMeasure(m->size, FrameGetChild(hdr.frameId, INV_AGGREGATE_CHILD_VIEW), { m->width, m->height });
            return 1;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
