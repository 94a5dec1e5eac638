// The frame list and the selectable frame list.
#include "engine/controls/ctllocal.h"

namespace {

// Per-list record, kept in the frame's param slot from create to destroy. A null layout or measure
// handler selects the built-in stacking. A null sort handler means children stay in the order they
// were created or moved to.
struct FrameList {
    FrameId m_frame;
    FCtlFrameListLayout m_layoutHandler;
    FCtlFrameListMeasure m_measureHandler;
    FCtlFrameListSort m_sortHandler;
};

// m_selectedCode has meaning only while m_hasSelection is nonzero. Clearing leaves the old code in
// place, and a separate flag is needed because 0 can itself be an item code.
struct Selection {
    FrameId m_frame;
    uint32_t m_hasSelection;
    int32_t m_selectedCode;
};

// Reads the record that the proc stored on create. The cast is unchecked, so T must be the type
// that the calling proc allocated, and the call is valid only between that proc's create and
// destroy messages.
template <class T>
T * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<T *>(*hdr.param);
}

// Item codes travel inside the message pointer itself, not behind it. The senders widen through
// intptr_t, so a negative code survives the round trip: -1 is sign-extended on the way in and cut
// back to -1 here.
int32_t CodeOf (const void * msg) {
    return (int32_t) reinterpret_cast<intptr_t>(msg);
}

FrameId First (FrameId list) {
    return FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0);
}
FrameId Last (FrameId list) {
    return FrameGetRelative(list, FRAME_REL_LAST_CHILD, 0);
}
FrameId Next (FrameId list, FrameId item) {
    return FrameGetRelative(list, FRAME_REL_NEXT_CHILD, item);
}
FrameId Prev (FrameId list, FrameId item) {
    return FrameGetRelative(list, FRAME_REL_PREV_CHILD, item);
}

// Takes a snapshot, in child order, of the children that take part in layout and measuring. Hidden
// children are left out unless the list has the layout-hidden style, in which case they keep their
// space.
TArray<FrameId> Items (FrameId list) {
    TArray<FrameId> items(50);
    items.ArrayGrow(50, 0);
    const bool hidden = FrameTestStyles(list, CTL_FRAMELIST_STYLE_LAYOUT_HIDDEN) != 0;
    for (FrameId c = First(list); c; c = Next(list, c))
        if (hidden || FrameIsShown(c))
            items.ArrayAdd(c);
    return items;
}

// Moves one item to its sorted place, assuming that all the other items are already in order.
// m_sortHandler(a, b) returns true when a belongs after b. With ascending numbers 5, 2, 3, 7 and
// the 5 being placed, the walk passes 2 and 3, stops at 7, and puts the 5 after the 3.
void PlaceItem (FrameList * l, FrameId itemFrameId) {
    ASSERT(itemFrameId);
    ASSERT(l->m_sortHandler);
    const FrameId list = l->m_frame;
    FrameId next = Next(list, itemFrameId);
    // Forward is tried first. Since the others are sorted, an item that must move past its next
    // sibling cannot also need to move back, so this branch returns without looking at the
    // previous one.
    if (next && l->m_sortHandler(itemFrameId, next)) {
        FrameId last = next;
        for (FrameId c = Next(list, next); c && l->m_sortHandler(itemFrameId, c); c = Next(list, c))
            last = c;
        // A second argument of 0 places the item after the given sibling, and 1 places it before.
        FrameReorder(itemFrameId, 0, last);
        FrameInvalidateLayout(list);
        return;
    }
    FrameId prev = Prev(list, itemFrameId);
    // Mirror of the forward walk: it goes back while the earlier item sorts after this one. An
    // item that ties with its neighbour stays where it is, because the handler has to return false
    // for equal items.
    if (prev && l->m_sortHandler(prev, itemFrameId)) {
        FrameId last = prev;
        for (FrameId c = Prev(list, prev); c && l->m_sortHandler(c, itemFrameId); c = Prev(list, c))
            last = c;
        FrameReorder(itemFrameId, 1, last);
        FrameInvalidateLayout(list);
    }
}

// A stable sort in place: each item moves back past the items that sort
// after it; items already in order do not move.
void SortAll (FrameList * l) {
    // Works as an insertion sort on the sibling chain, where everything before the current item is
    // already sorted. For 3, 1, 2 the 1 goes before the 3, then the 2 passes the 3 and stops at
    // the 1. A handler that returned true for ties would reverse equal items.
    ASSERT(l->m_sortHandler);
    const FrameId list = l->m_frame;
    bool moved = false;
    for (FrameId item = First(list); item;) {
        // Must be read before the reorder, which gives the item a different next sibling;
        // otherwise the loop would go over sorted items again.
        const FrameId following = Next(list, item);
        FrameId before = 0;
        for (FrameId c = Prev(list, item); c && l->m_sortHandler(c, item); c = Prev(list, c))
            before = c;
        // Only a real move sets the flag, so sorting a list that is already in order causes no
        // layout work.
        if (before) {
            FrameReorder(item, 1, before);
            moved = true;
        }
        item = following;
    }
    if (moved)
        FrameInvalidateLayout(list);
}

// Creates the child and, when a sort handler is set, puts it in order. The caller gets whatever
// FrameCreate returned, so a frame that is no longer valid is handed back without being sorted.
FrameId AddItem (FrameList * l, const CtlFrameListItem & item) {
    const FrameId list = l->m_frame;
    // The two parent styles are added to whatever the caller asked for, so an item cannot be added
    // through this path without them.
    const FrameId itemFrameId = FrameCreate(list, item.style | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE, item.code, item.proc, item.param, nullptr);
    if (!l->m_sortHandler || !FrameIsValid(itemFrameId))
        return itemFrameId;
    const FrameId first = First(list);
    // An item that is already first, or that belongs after the first, is walked into place.
    // Otherwise it goes straight in front of the first item, which includes the case where the two
    // tie.
    if (first == itemFrameId || l->m_sortHandler(itemFrameId, first)) {
        PlaceItem(l, itemFrameId);
    } else {
        FrameReorder(itemFrameId, 1, first);
        FrameInvalidateLayout(list);
    }
    return itemFrameId;
}

// Finds an item by its relation to a sibling or to the ends of the list, and returns 0 when there
// is none. siblingCode is used only for the after and before relations, where that sibling must
// exist.
FrameId Relative (FrameId list, uint32_t relation, int32_t siblingCode, bool shownOnly) {
    FrameId item = 0;
    bool forward = true;
    switch (relation) {
        case CTL_FRAMELIST_REL_AFTER:
        case CTL_FRAMELIST_REL_BEFORE: {
            const FrameId siblingFrameId = FrameGetChild(list, siblingCode);
            ASSERT(siblingFrameId);
            forward = relation == CTL_FRAMELIST_REL_AFTER;
            item = forward ? Next(list, siblingFrameId) : Prev(list, siblingFrameId);
            break;
        }
        case CTL_FRAMELIST_REL_FIRST:
            item = First(list);
            break;
        case CTL_FRAMELIST_REL_LAST:
            item = Last(list);
            forward = false;
            break;
        default:
            FATAL("No valid case for switch variable 'msg.relation'");
    }
    // Hidden items are skipped in the direction of the search. With A shown, B hidden and C shown,
    // "after A" gives C, "before C" gives A, and "after C" gives 0.
    while (shownOnly && item && !FrameIsShown(item))
        item = forward ? Next(list, item) : Prev(list, item);
    return item;
}

// Stacks the items from y = h downwards, each at full width and at the height it measures for that
// width. With h = 100 and heights 30 and 20, the items get y = 70 and y = 50. Items that do not
// fit run on into negative y.
void DefaultLayout (FrameId list, const TArray<FrameId> & items, float w, float h) {
    float y = h;
    for (FrameId item : items) {
        MathVec2 size = {};
        FrameMeasure(&size, item, { w, 0 });
        y -= size.y;
        FrameSetRect(item, { 0, y }, { w, size.y });
    }
    (void)list;
}

} // namespace

// Handles the messages of the plain list. Cases that return 0 are finished here, while those that
// break also go on to FrameDefProc. Requests that name an item by code mostly assert that it
// exists, so callers must pass the code of a present child.
int32_t CtlFrameListProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param);
            ASSERT(!*hdr.param);
            // Only m_frame is assigned here. The handlers are tested against null before any set
            // message arrives, so this relies on CtlNewRecord returning a cleared record.
            FrameList * l = CtlNewRecord<FrameList>();
            l->m_frame = frameId;
            *hdr.param = l;
            break;
        }
        case FRAME_MSG_DESTROY:
            CtlDeleteRecord(Get<FrameList>(hdr));
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            // Notifications from FRAME_NOTIFY_EX upwards are wrapped and sent to the list's own
            // parent as an item notification; lower ids get only the default handling.
            if (note.notifyId >= FRAME_NOTIFY_EX) {
                FrameNotify copy = note;
                FrameNotifyParent(frameId, CTL_FRAMELIST_NOTIFY_ITEM, (uint32_t) reinterpret_cast<uintptr_t>(&copy), nullptr);
                // The parent may destroy the list while it handles the notification, so the
                // default proc must not run on a frame that has gone.
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            FrameList * l = Get<FrameList>(hdr);
            const FrameMsgLayout & layout = *static_cast<const FrameMsgLayout *>(msg);
            const TArray<FrameId> items = Items(frameId);
            if (l->m_layoutHandler)
                l->m_layoutHandler(items, layout);
            else
                DefaultLayout(frameId, items, layout.width, layout.height);
            break;
        }
        case FRAME_MSG_MEASURE: {
            FrameList * l = Get<FrameList>(hdr);
            FrameMsgMeasure & measure = *static_cast<FrameMsgMeasure *>(msg);
            const TArray<FrameId> items = Items(frameId);
            // A custom handler takes over the whole result, including the width rule below.
            if (l->m_measureHandler) {
                l->m_measureHandler(items, measure);
                break;
            }
            // The list is as wide as its widest item and as tall as all of them together. Items of
            // 80x20 and 120x30 measured at width 200 give 120x50 with the fit-width style and
            // 200x50 without it.
            MathVec2 out = { 0, 0 };
            for (FrameId item : items) {
                MathVec2 size = {};
                FrameMeasure(&size, item, { measure.width, 0 });
                out.x = MathMax(out.x, size.x);
                out.y += size.y;
            }
            if (!FrameTestStyles(frameId, CTL_FRAMELIST_STYLE_FIT_WIDTH))
                out.x = measure.width;
            *measure.size = out;
            break;
        }
        case CTL_FRAMELIST_MSG_CLEAR:
            FrameDestroyChildren(frameId);
            return 0;
        case CTL_FRAMELIST_MSG_ADD_ITEM: {
            const CtlFrameListItem * item = static_cast<const CtlFrameListItem *>(msg);
            ASSERT(item);
            const FrameId itemFrame = AddItem(Get<FrameList>(hdr), *item);
            if (result)
                *static_cast<FrameId *>(result) = itemFrame;
            return 0;
        }
        case CTL_FRAMELIST_MSG_REMOVE_ITEM: {
            const FrameId itemFrameId = FrameGetChild(frameId, CodeOf(msg));
            ASSERT(itemFrameId);
            FrameDestroy(itemFrameId);
            return 0;
        }
        case CTL_FRAMELIST_MSG_GET_ITEM:
        case CTL_FRAMELIST_MSG_GET_SHOWN_ITEM: {
            const CtlFrameListQuery * query = static_cast<const CtlFrameListQuery *>(msg);
            ASSERT(query);
            const FrameId item = Relative(frameId, query->relation, query->siblingCode, hdr.msgId == CTL_FRAMELIST_MSG_GET_SHOWN_ITEM);
            // Either output may be null. When nothing is found the code is reported as 0, which
            // may also be a real item's code, so only the frame tells the two cases apart.
            if (query->frame)
                *query->frame = item;
            if (query->code)
                *query->code = item ? FrameGetChildId(item) : 0;
            return 0;
        }
        // Unlike the other requests by code, this one does not assert that the item exists, so it
        // can be used to look for a code.
        case CTL_FRAMELIST_MSG_GET_ITEM_FRAME:
            ASSERT(result);
            *static_cast<FrameId *>(result) = FrameGetChild(frameId, CodeOf(msg));
            return 0;
        case CTL_FRAMELIST_MSG_GET_ITEM_RECT: {
            MathRect * itemRect = static_cast<MathRect *>(result);
            ASSERT(itemRect);
            const FrameId itemFrameId = FrameGetChild(frameId, CodeOf(msg));
            ASSERT(itemFrameId);
            MathVec2 pos = {}, size = {};
            FrameGetRects(itemFrameId, nullptr, &size, nullptr, nullptr);
            // The item's own origin is mapped with target 0, and the far corner is that point plus
            // the size: (10, 40) with size 100x20 gives 10, 40, 110, 60.
            FrameMapPoint(&pos, itemFrameId, { 0, 0 }, 0);
            *itemRect = { pos.x, pos.y, pos.x + size.x, pos.y + size.y };
            return 0;
        }
        // Hidden items count, so a list in which nothing is shown can still report that it is not
        // empty.
        case CTL_FRAMELIST_MSG_IS_EMPTY: {
            uint32_t * isEmpty = static_cast<uint32_t *>(result);
            ASSERT(isEmpty);
            *isEmpty = First(frameId) ? 0 : 1;
            return 0;
        }
        case CTL_FRAMELIST_MSG_IS_ITEM_SHOWN: {
            uint32_t * isShown = static_cast<uint32_t *>(result);
            ASSERT(isShown);
            const FrameId itemFrameId = FrameGetChild(frameId, CodeOf(msg));
            ASSERT(itemFrameId);
            *isShown = FrameIsShown(itemFrameId) ? 1 : 0;
            return 0;
        }
        // Moves the item without asking the sort handler. With a handler set, this can break the
        // order that PlaceItem assumes, until the next full sort.
        case CTL_FRAMELIST_MSG_MOVE_ITEM: {
            const CtlFrameListMove * move = static_cast<const CtlFrameListMove *>(msg);
            ASSERT(move);
            const FrameId itemFrameId = FrameGetChild(frameId, move->code);
            ASSERT(itemFrameId);
            switch (move->relation) {
                case CTL_FRAMELIST_REL_AFTER:
                case CTL_FRAMELIST_REL_BEFORE: {
                    const FrameId siblingFrameId = FrameGetChild(frameId, move->siblingCode);
                    ASSERT(siblingFrameId);
                    FrameReorder(itemFrameId, move->relation == CTL_FRAMELIST_REL_AFTER ? 0 : 1, siblingFrameId);
                    break;
                }
                case CTL_FRAMELIST_REL_FIRST:
                    // With no sibling given, "after nothing" means the front of the list and
                    // "before nothing" means the end.
                    FrameReorder(itemFrameId, 0, 0);
                    break;
                case CTL_FRAMELIST_REL_LAST:
                    FrameReorder(itemFrameId, 1, 0);
                    break;
                default:
                    FATAL("No valid case for switch variable 'msg.relation'");
            }
            FrameInvalidateLayout(frameId);
            return 0;
        }
        case CTL_FRAMELIST_MSG_SORT: {
            FrameList * l = Get<FrameList>(hdr);
            if (l->m_sortHandler)
                SortAll(l);
            return 0;
        }
        // Meant for a single item whose sort position has changed; if several have changed, a full
        // sort is needed because PlaceItem trusts the others to be in order.
        case CTL_FRAMELIST_MSG_PLACE_ITEM: {
            FrameList * l = Get<FrameList>(hdr);
            const FrameId itemFrameId = FrameGetChild(frameId, CodeOf(msg));
            ASSERT(itemFrameId);
            if (l->m_sortHandler)
                PlaceItem(l, itemFrameId);
            return 0;
        }
        case CTL_FRAMELIST_MSG_SET_LAYOUT_HANDLER: {
            FrameList * l = Get<FrameList>(hdr);
            // The handler is the message pointer itself. Passing null brings back the default
            // layout, and setting the same handler again does nothing.
            const FCtlFrameListLayout handler = reinterpret_cast<FCtlFrameListLayout>(msg);
            if (handler != l->m_layoutHandler) {
                l->m_layoutHandler = handler;
                FrameInvalidateLayout(frameId);
            }
            return 0;
        }
        case CTL_FRAMELIST_MSG_SET_MEASURE_HANDLER: {
            FrameList * l = Get<FrameList>(hdr);
            const FCtlFrameListMeasure handler = reinterpret_cast<FCtlFrameListMeasure>(msg);
            if (handler != l->m_measureHandler) {
                l->m_measureHandler = handler;
                FrameUpdateLayout(frameId);
            }
            return 0;
        }
        case CTL_FRAMELIST_MSG_SET_SORT_HANDLER: {
            FrameList * l = Get<FrameList>(hdr);
            const FCtlFrameListSort handler = reinterpret_cast<FCtlFrameListSort>(msg);
            if (handler != l->m_sortHandler) {
                l->m_sortHandler = handler;
                // A new handler sorts the existing items at once, so later adds start from an
                // ordered list. Removing the handler leaves the current order alone.
                if (handler)
                    SortAll(l);
            }
            return 0;
        }
        case CTL_FRAMELIST_MSG_SHOW_ITEM: {
            const CtlFrameListShow * show = static_cast<const CtlFrameListShow *>(msg);
            ASSERT(show);
            const FrameId itemFrameId = FrameGetChild(frameId, show->code);
            ASSERT(itemFrameId);
            // Read before FrameShow so that only a real change leads to layout. With the
            // layout-hidden style the item takes up space either way, so no layout is requested.
            const bool was = FrameIsShown(itemFrameId);
            FrameShow(itemFrameId, show->show ? 1 : 0);
            if (was != (show->show != 0) && !FrameTestStyles(frameId, CTL_FRAMELIST_STYLE_LAYOUT_HIDDEN) && FrameIsValid(frameId)) {
                FrameUpdateLayout(frameId);
                FrameInvalidateLayout(frameId);
            }
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

namespace {

void ClearSelection (Selection * s) {
    if (!s->m_hasSelection)
        return;
    // The flag drops before any message goes out, so a handler that clears the selection again
    // returns at once and the item is not told twice.
    s->m_hasSelection = 0;
    const FrameId itemFrameId = FrameGetChild(s->m_frame, s->m_selectedCode);
    ASSERT(itemFrameId);
    FrameSendMessage(itemFrameId, CTL_FRAMELIST_ITEM_MSG_DESELECTED, nullptr, nullptr);
    if (FrameIsValid(s->m_frame))
        FrameNotifyParent(s->m_frame, CTL_FRAMELIST_NOTIFY_DESELECTED, (uint32_t)s->m_selectedCode, nullptr);
}

// Makes the item the selection; it must exist and be shown. On a change the order is fixed: the
// old item is told, the parent hears of the deselection, the new item is told, then the parent
// hears of the selection. Selecting the current item again sends nothing.
void Select (Selection * s, int32_t code) {
    if (s->m_hasSelection && s->m_selectedCode == code)
        return;
    // Copied out because the deselect messages can destroy the list, after which the record must
    // not be touched.
    const FrameId list = s->m_frame;
    ClearSelection(s);
    if (!FrameIsValid(list))
        return;
    const FrameId itemFrameId = FrameGetChild(list, code);
    ASSERT(itemFrameId);
    ASSERT(FrameIsShown(itemFrameId));
    // Stored before the messages go out, so handlers that ask for the selection already see the
    // new code.
    s->m_selectedCode = code;
    s->m_hasSelection = 1;
    FrameSendMessage(itemFrameId, CTL_FRAMELIST_ITEM_MSG_SELECTED, nullptr, nullptr);
    if (FrameIsValid(list))
        FrameNotifyParent(list, CTL_FRAMELIST_NOTIFY_SELECTED, (uint32_t)code, nullptr);
}

// An item that can take the selection: shown, not going away, and a
// selectable text only while it is selectable.
bool CanSelect (FrameId item) {
    if (!FrameIsShown(item) || FrameIsDestroying(item))
        return false;
    // Items of other classes pass on being shown and not being destroyed; the selectable test
    // applies only to frames of the selectable text class.
    return !FrameHasClass(item, CtlTextSelectableProc) || CtlTextSelectableIsSelectable(item);
}

// The selected item goes away: a neighbour takes the selection, or it is
// cleared.
void SelectionLeaves (Selection * s, FrameId leaving) {
    // Does nothing unless the leaving frame is the selected one, which makes it harmless to call
    // again for the same item once the selection has moved on.
    if (!s->m_hasSelection || FrameGetChild(s->m_frame, s->m_selectedCode) != leaving)
        return;
    const FrameId list = s->m_frame;
    if (FrameTestStyles(list, CTL_FRAMELIST_STYLE_SELECT_NEIGHBOR)) {
        // Later siblings are tried first, then earlier ones, nearest first each time. If C leaves
        // A, B, C, D the order is D, B, A. The leaving item must still be in the child chain for
        // this walk to find its neighbours.
        FrameId pick = 0;
        for (FrameId c = Next(list, leaving); c && !pick; c = Next(list, c))
            if (CanSelect(c))
                pick = c;
        for (FrameId c = Prev(list, leaving); c && !pick; c = Prev(list, c))
            if (CanSelect(c))
                pick = c;
        if (pick) {
            Select(s, FrameGetChildId(pick));
            return;
        }
    }
    ClearSelection(s);
}

} // namespace

// Adds a single selection on top of CtlFrameListProc. It keeps its own record and mostly acts
// before passing the message on, so that the selected item still exists when it is told of the
// change.
int32_t CtlFrameListSelectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        // Naming the base class here is what lets FrameDefProc pass the remaining messages on to
        // the plain list.
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlFrameListProc;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param);
            ASSERT(!*hdr.param);
            Selection * s = CtlNewRecord<Selection>();
            s->m_frame = frameId;
            *hdr.param = s;
            break;
        }
        case FRAME_MSG_DESTROY:
            CtlDeleteRecord(Get<Selection>(hdr));
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            Selection * s = Get<Selection>(hdr);
            // A selected item destroyed by any road hands the selection on.
            if (note.notifyId == FRAME_NOTIFY_DESTROYED && !FrameIsDestroying(frameId)) {
                SelectionLeaves(s, note.frameId);
                break;
            }
            // Id 6 makes the sending item give up the selection if it holds it. Id 7 asks for the
            // selection and is ignored when the item cannot take it. Neither reaches the base
            // list.
            if (note.notifyId == 6) {
                SelectionLeaves(s, note.frameId);
                return 0;
            }
            if (note.notifyId == 7) {
                if (CanSelect(note.frameId))
                    Select(s, note.childId);
                return 0;
            }
            break;
        }
        case CTL_FRAMELIST_MSG_CLEAR:
            // Must come before the base destroys the children, because the selected item still has
            // to receive its message. Clearing first also keeps neighbours from taking the
            // selection one after another.
            ClearSelection(Get<Selection>(hdr));
            break;
        case CTL_FRAMELIST_MSG_ADD_ITEM: {
            // The base runs first here, since the new item has to exist before it can be selected.
            const int32_t value = FrameDefProc(hdr, msg, result);
            if (FrameIsValid(frameId) && FrameTestStyles(frameId, CTL_FRAMELIST_STYLE_SELECT_FIRST)) {
                const FrameId first = First(frameId);
                // First and last being the same frame means the new item is the only child. Hidden
                // items count too, so adding to a list that holds only hidden items selects
                // nothing.
                if (first && first == Last(frameId) && CanSelect(first))
                    Select(Get<Selection>(hdr), FrameGetChildId(first));
            }
            return value;
        }
        case CTL_FRAMELIST_MSG_REMOVE_ITEM:
            // Hands the selection on while the item is still in the chain; the base then destroys
            // it. An unknown code is passed through to the base, which asserts.
            if (const FrameId item = FrameGetChild(frameId, CodeOf(msg)))
                SelectionLeaves(Get<Selection>(hdr), item);
            break;
        case CTL_FRAMELIST_MSG_SHOW_ITEM: {
            const CtlFrameListShow * show = static_cast<const CtlFrameListShow *>(msg);
            // Only hiding affects the selection, and it is moved before the base hides the item.
            // Showing an item never selects it.
            if (show && !show->show)
                if (const FrameId item = FrameGetChild(frameId, show->code))
                    SelectionLeaves(Get<Selection>(hdr), item);
            break;
        }
        case CTL_FRAMELIST_MSG_CLEAR_SELECTION:
            ClearSelection(Get<Selection>(hdr));
            return 0;
        case CTL_FRAMELIST_MSG_GET_SELECTION: {
            CtlFrameListSelection * selection = static_cast<CtlFrameListSelection *>(result);
            ASSERT(selection);
            Selection * s = Get<Selection>(hdr);
            *selection = { s->m_hasSelection, s->m_selectedCode };
            return 0;
        }
        case CTL_FRAMELIST_MSG_SET_SELECTION:
            // Goes directly to Select without the CanSelect test, so a direct request can pick an
            // item that a request by notification could not.
            Select(Get<Selection>(hdr), CodeOf(msg));
            return 0;
        default:
            break;
    }
    // The selection messages sent above can lead a handler to destroy the list, so its validity is
    // checked before the base sees the message.
    if (!FrameIsValid(frameId))
        return 0;
    return FrameDefProc(hdr, msg, result);
}

// The item description and the result live on this stack, as in the other wrappers, so the message
// has to be handled before FrameSendMessage returns. The result is 0 if the list does not fill it
// in.
FrameId CtlFrameListAddItem (FrameId frameId, uint32_t style, int32_t code, FrameProc proc, void * param) {
    CtlFrameListItem item = { style, code, proc, param };
    FrameId itemFrame = 0;
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_ADD_ITEM, &item, &itemFrame);
    return itemFrame;
}

// item and code may each be null. They are written by the list itself, so they keep their old
// values if the message is not handled.
void CtlFrameListGetItem (FrameId frameId, uint32_t relation, int32_t siblingCode, FrameId * item, int32_t * code) {
    CtlFrameListQuery query = { relation, siblingCode, item, code };
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_ITEM, &query, nullptr);
}

void CtlFrameListGetShownItem (FrameId frameId, uint32_t relation, int32_t siblingCode, FrameId * item, int32_t * code) {
    CtlFrameListQuery query = { relation, siblingCode, item, code };
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_SHOWN_ITEM, &query, nullptr);
}

FrameId CtlFrameListGetItemFrameId (FrameId frameId, int32_t code) {
    FrameId item = 0;
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((intptr_t)code), &item);
    return item;
}

void CtlFrameListGetItemRect (FrameId frameId, int32_t code, MathRect * itemRect) {
    ASSERT(itemRect);
    *itemRect = { 0, 0, 0, 0 };
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_ITEM_RECT, reinterpret_cast<void *>((intptr_t)code), itemRect);
}

bool CtlFrameListIsEmpty (FrameId frameId) {
    uint32_t isEmpty = 0;
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &isEmpty);
    return isEmpty != 0;
}

bool CtlFrameListIsItemShown (FrameId frameId, int32_t code) {
    uint32_t isShown = 0;
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_IS_ITEM_SHOWN, reinterpret_cast<void *>((intptr_t)code), &isShown);
    return isShown != 0;
}

void CtlFrameListMoveItem (FrameId frameId, int32_t code, uint32_t relation, int32_t siblingCode) {
    CtlFrameListMove move = { code, relation, siblingCode };
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_MOVE_ITEM, &move, nullptr);
}

void CtlFrameListSort (FrameId frameId) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SORT, nullptr, nullptr);
}

void CtlFrameListSetSortHandler (FrameId frameId, FCtlFrameListSort handler) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SET_SORT_HANDLER, reinterpret_cast<void *>(handler), nullptr);
}

void CtlFrameListShowItem (FrameId frameId, int32_t code, bool show) {
    CtlFrameListShow set = { code, show ? 1u : 0u };
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SHOW_ITEM, &set, nullptr);
}

void CtlFrameListClearSelection (FrameId frameId) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_CLEAR_SELECTION, nullptr, nullptr);
}

// When this returns false, selectedCode may still hold the last selected code, because clearing
// does not reset it. Callers must test the return value first.
bool CtlFrameListGetSelection (FrameId frameId, int32_t * selectedCode) {
    ASSERT(selectedCode);
    CtlFrameListSelection selection = { 0, 0 };
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_GET_SELECTION, nullptr, &selection);
    *selectedCode = selection.code;
    return selection.hasSelection != 0;
}

void CtlFrameListSetSelection (FrameId frameId, int32_t code) {
    FrameSendMessage(frameId, CTL_FRAMELIST_MSG_SET_SELECTION, reinterpret_cast<void *>((intptr_t)code), nullptr);
}
