// The scroll view: a page scrolled through a clipping frame by scroll
// bars, the wheel and its owner.
#include "engine/controls/ctllocal.h"

#include <cmath>

namespace {

// Scrolls a page by moving it behind a clipping frame that is its parent, with optional bars and a
// header around it. CtlViewProc receives the messages, and Layout decides on the bars, places
// header, clip and page, and hands the bars their page and range. The bars hold the scroll
// positions; the view's record keeps no copy, and MovePage reads them back to set the clip's
// offset. Private notifications from the page climb through clip and view to the owner, while
// private messages the view does not handle go down to the page.
struct View {
    int32_t m_scrollStep;
    FrameId m_frame;
    uint32_t m_showScrollBars;
};

// The record hangs in the frame's parameter slot from the create message until the destroy message
// clears it; outside that span the assertion fires.
View * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<View *>(*hdr.param);
}

// The clipping frame: passes the page's private notifications on.
int32_t ClipProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
        if (note.notifyId >= FRAME_NOTIFY_EX) {
            FrameNotifyParent(hdr.frameId, note.notifyId, note.value, note.param);
            return 0;
        }
    }
    return FrameDefProc(hdr, msg, result);
}

FrameId Clip (FrameId view) {
    return FrameGetChild(view, CTL_VIEW_CHILD_CLIP);
}

FrameId Page (FrameId view) {
    const FrameId clip = Clip(view);
    return clip ? FrameGetChild(clip, 0) : 0;
}

CtlViewScrollData ScrollData (FrameId bar) {
    CtlViewScrollData data = { 0, 0, 0, 0 };
    if (!bar)
        return data;
    CtlScrollRange range = { 0, 0 };
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_PAGE, nullptr, &data.page);
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_RANGE, nullptr, &range);
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, nullptr, &data.pos);
    data.min = range.min;
    data.max = range.max;
    return data;
}

int32_t BarPos (FrameId bar) {
    int32_t pos = 0;
    if (bar)
        FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, nullptr, &pos);
    return pos;
}

// The signs follow from y growing upwards: position 30 of the vertical bar lifts the page by 30 to
// show what lies lower, and position 30 of the horizontal one shifts it 30 to the left. A missing
// bar counts as 0.
void MovePage (FrameId view) {
    const FrameId clip = Clip(view);
    if (!clip)
        return;
    const int32_t h = BarPos(FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_H));
    const int32_t v = BarPos(FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_V));
    FrameSetScrollOffset(clip, { (float)-h, (float)v });
}

// Jumps without a glide. Nothing happens when the bar is missing or already stands there;
// otherwise MovePage has to follow, as the offset is taken from the bar.
void SetBarPos (FrameId view, int32_t childId, int32_t pos) {
    const FrameId bar = FrameGetChild(view, childId);
    if (!bar || BarPos(bar) == pos)
        return;
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, reinterpret_cast<void *>((intptr_t)pos), nullptr);
    MovePage(view);
}

// Starts movement in the bar and does not touch the page; the page follows as the bar's position
// notifications reach BarNotify.
void Glide (FrameId bar, int32_t distance) {
    if (bar)
        FrameSendMessage(bar, CTL_SCROLL_MSG_GLIDE, reinterpret_cast<void *>((intptr_t)distance), nullptr);
}

// An axis that may scroll is measured with 0 in place of the view's room, so the page's size there
// does not depend on the view. On the other axis the page is told the room it has, which lets text
// wrap to the width, for instance.
MathVec2 MeasurePage (FrameId view, FrameId page, float w, float h) {
    const bool hScroll = FrameTestStyles(view, CTL_VIEW_STYLE_SCROLL_ON_BOTTOM | CTL_VIEW_STYLE_SCROLL_ON_TOP) != 0;
    const bool vScroll = FrameTestStyles(view, CTL_VIEW_STYLE_SCROLL_ON_LEFT | CTL_VIEW_STYLE_SCROLL_ON_RIGHT) != 0;
    MathVec2 size = {};
    FrameMeasure(&size, page, { hScroll ? 0 : w, vScroll ? 0 : h });
    return size;
}

// Creates, shows and places one bar, or destroys it; returns its
// thickness, 0 without a bar.
float PlaceBar (View * v, int32_t childId, bool wanted, FrameProc scrollClass, const MathRect & r, bool farSide) {
    const FrameId view = v->m_frame;
    FrameId bar = FrameGetChild(view, childId);
    if (!wanted) {
        if (bar)
            FrameDestroy(bar);
        return 0;
    }
    const bool vertical = childId == CTL_VIEW_CHILD_SCROLL_V;
    // An existing bar is reused, so its position can outlive a relayout. The extra class is added
    // on creation alone; a bar that is already there keeps what it has.
    if (!bar) {
        bar = FrameCreate(view, vertical ? FRAME_STYLE_PARENT_RELAYOUT : CTL_SCROLL_STYLE_HORZ | FRAME_STYLE_PARENT_RELAYOUT, childId, CtlScrollProc, nullptr, nullptr);
        if (scrollClass)
            FrameAddClass(bar, scrollClass, 0);
    }
    // Applied at layout, which is how a change of m_showScrollBars reaches a bar. A hidden bar is
    // still measured and placed and its thickness returned, so its room stays reserved.
    FrameShow(bar, v->m_showScrollBars);
    MathVec2 size = {};
    FrameMeasure(&size, bar, { r.x1 - r.x0, r.y1 - r.y0 });
    if (vertical) {
        FrameSetRect(bar, { farSide ? r.x1 - size.x : r.x0, r.y0 }, { size.x, r.y1 - r.y0 });
        return size.x;
    }
    FrameSetRect(bar, { r.x0, farSide ? r.y1 - size.y : r.y0 }, { r.x1 - r.x0, size.y });
    return size.y;
}

// The order matters, since the bars and the header narrow the rectangle r in turn: vertical bar,
// horizontal bar, header, and what is left for the clip. The page is measured once to decide on
// the bars and again if the room came out different.
void Layout (View * v, float W, float H) {
    const FrameId view = v->m_frame;
    const FrameId page = Page(view);
    // A view being destroyed makes no bars.
    if (!page || FrameIsDestroying(view))
        return;
    const bool hScroll = FrameTestStyles(view, CTL_VIEW_STYLE_SCROLL_ON_BOTTOM | CTL_VIEW_STYLE_SCROLL_ON_TOP) != 0;
    const bool vScroll = FrameTestStyles(view, CTL_VIEW_STYLE_SCROLL_ON_LEFT | CTL_VIEW_STYLE_SCROLL_ON_RIGHT) != 0;
    const bool always = FrameTestStyles(view, CTL_VIEW_STYLE_SCROLL_ALWAYS) != 0;
    const FrameId header = FrameGetChild(view, CTL_VIEW_CHILD_HEADER);
    const bool headerShown = header && FrameIsShown(header);
    MathVec2 headerSize = { 0, 0 };
    if (headerShown)
        FrameMeasure(&headerSize, header, { W, H });
    const MathVec2 estimate = { W, MathMax(H - headerSize.y, 0.0f) };
    MathVec2 pageSize = MeasurePage(view, page, estimate.x, estimate.y);
    // Has to be read before FrameSetRect gives the page its new size, or the comparison at the end
    // would find no change.
    MathVec2 oldPageSize = {};
    FrameGetRects(page, nullptr, &oldPageSize, nullptr, nullptr);
    FrameProc scrollClass = nullptr;
    // Sent to the view itself so that a procedure stacked above this one can name a class for the
    // bars. A handler may destroy the view, hence the validity test that follows.
    FrameSendMessage(view, CTL_VIEW_MSG_GET_SCROLL_CLASS, nullptr, &scrollClass);
    if (!FrameIsValid(view))
        return;

    MathRect r = { 0, 0, W, H };
    const bool left = FrameTestStyles(view, CTL_VIEW_STYLE_SCROLL_ON_LEFT) != 0;
    // The tenth of a unit keeps tiny differences from raising a bar: with 100 units of room a page
    // of 100.05 gets none and one of 100.2 does.
    const float vw = PlaceBar(v, CTL_VIEW_CHILD_SCROLL_V, vScroll && (always || pageSize.y > estimate.y + 0.1f), scrollClass, r, !left);
    if (vw > 0) {
        if (left)
            r.x0 = MathMin(r.x0 + vw + CTL_VIEW_BAR_GAP, r.x1);
        else
            r.x1 = MathMax(r.x1 - vw - CTL_VIEW_BAR_GAP, r.x0);
    }
    const bool top = FrameTestStyles(view, CTL_VIEW_STYLE_SCROLL_ON_TOP) != 0;
    // Compared with the width left beside the vertical bar, so a page that fitted the whole view
    // can need this bar once the other has appeared. With y upwards the top is the far side.
    const float hh = PlaceBar(v, CTL_VIEW_CHILD_SCROLL_H, hScroll && (always || pageSize.x > (r.x1 - r.x0) + 0.1f), scrollClass, r, top);
    if (hh > 0) {
        if (top)
            r.y1 = MathMax(r.y1 - hh - CTL_VIEW_BAR_GAP, r.y0);
        else
            r.y0 = MathMin(r.y0 + hh + CTL_VIEW_BAR_GAP, r.y1);
    }
    // Placed after the bars, so a vertical bar runs up beside the header and narrows it. The
    // height is capped at the room left, which keeps the clip's height from going negative.
    if (headerShown) {
        const float height = MathMin(headerSize.y, r.y1 - r.y0);
        FrameSetRect(header, { r.x0, r.y1 - height }, { r.x1 - r.x0, height });
        r.y1 -= height;
    }
    const float rw = r.x1 - r.x0, rh = r.y1 - r.y0;
    // With a bar beside it a page of wrapped text may grow taller, so the first measurement no
    // longer holds. In a view 100 wide, a bar of 12 and a gap of 4 leave 84.
    if (rw != estimate.x || rh != estimate.y)
        pageSize = MeasurePage(view, page, rw, rh);
    if (const FrameId bar = FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_V)) {
        const CtlScrollRange range = { 0, (int32_t)std::ceil(pageSize.y) };
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_PAGE, reinterpret_cast<void *>((intptr_t)MathRound(rh)), nullptr);
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, const_cast<CtlScrollRange *>(&range), nullptr);
    }
    if (const FrameId bar = FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_H)) {
        const CtlScrollRange range = { 0, (int32_t)std::ceil(pageSize.x) };
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_PAGE, reinterpret_cast<void *>((intptr_t)MathRound(rw)), nullptr);
        FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, const_cast<CtlScrollRange *>(&range), nullptr);
    }
    const FrameId clip = Clip(view);
    FrameSetRect(clip, { r.x0, r.y0 }, { rw, rh });
    const float x = FrameTestStyles(view, CTL_VIEW_STYLE_ALIGN_RIGHT) && pageSize.x < rw ? rw - pageSize.x : 0;
    // Normally the page's top sits on the clip's top: 250 units in a clip of 100 give y = -150,
    // and a scroll position of 150 then brings the bottom edge to 0. Bottom alignment counts only
    // while the page is shorter than the clip.
    const float y = FrameTestStyles(view, CTL_VIEW_STYLE_ALIGN_BOTTOM) && pageSize.y < rh ? 0 : rh - pageSize.y;
    FrameSetRect(page, { x, y }, pageSize);
    MovePage(view);
    bool barShown = false;
    for (int32_t childId : { CTL_VIEW_CHILD_SCROLL_H, CTL_VIEW_CHILD_SCROLL_V })
        if (const FrameId bar = FrameGetChild(view, childId))
            barShown |= FrameIsShown(bar);
    // Bars that exist but are hidden do not count, so the view then gives up the wheel as if it
    // had none.
    if (barShown)
        FrameSetMouseFlags(view, FRAME_MOUSE_WHEEL, 0);
    else
        FrameSetMouseFlags(view, 0, FRAME_MOUSE_WHEEL);
    if (pageSize.x != oldPageSize.x || pageSize.y != oldPageSize.y) {
        CtlViewPageResized resized = { pageSize.x, pageSize.y, ScrollData(FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_H)), ScrollData(FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_V)) };
        FrameNotifyParent(view, CTL_VIEW_NOTIFY_PAGE_RESIZED, (uint32_t) reinterpret_cast<uintptr_t>(&resized), nullptr);
    }
}

// Serves both bars, as the sender is taken from the notification. A page step keeps one scroll
// step of overlap: with 100 visible and a step of 32 it moves 68.
void BarNotify (View * v, const FrameNotify & note) {
    const FrameId bar = note.frameId;
    int32_t page = 0;
    FrameSendMessage(bar, CTL_SCROLL_MSG_GET_PAGE, nullptr, &page);
    // A view lower than one step pages by its page.
    const int32_t pageStep = page - v->m_scrollStep > 0 ? page - v->m_scrollStep : page;
    switch (note.notifyId) {
        case CTL_SCROLL_NOTIFY_NEXT:
            Glide(bar, v->m_scrollStep);
            break;
        case CTL_SCROLL_NOTIFY_PREV:
            Glide(bar, -v->m_scrollStep);
            break;
        case CTL_SCROLL_NOTIFY_PAGE_NEXT:
            Glide(bar, pageStep);
            break;
        case CTL_SCROLL_NOTIFY_PAGE_PREV:
            Glide(bar, -pageStep);
            break;
        case CTL_SCROLL_NOTIFY_POS:
            // The position is written to the bar before MovePage, which reads it from there.
            FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, reinterpret_cast<void *>((uintptr_t)note.value), nullptr);
            MovePage(v->m_frame);
            break;
        default:
            break;
    }
}

// Does not look for an existing child with the same id, so the messages that replace one destroy
// it first. A null definition asserts.
void SetChild (FrameId parent, int32_t childId, const CtlViewFrameDef * def) {
    ASSERT(def);
    FrameCreate(parent, def->style | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE, childId, def->proc, def->param, nullptr);
}

// The rectangle is in page units with y counted from the page's bottom, while the vertical bar
// counts from the top, so y is flipped through the range's end: in a page 400 high, y 0 to 10
// becomes 390 to 400. Edges round outwards so that the whole rectangle is covered.
void ShowRect (FrameId view, const MathRect * data) {
    ASSERT(data);
    ASSERT(MathRectIsValid(*data));
    if (const FrameId bar = FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_H)) {
        CtlScrollRange range = { (int32_t)std::floor(data->x0), (int32_t)std::ceil(data->x1) };
        FrameSendMessage(bar, CTL_SCROLL_MSG_SHOW_RANGE, &range, nullptr);
    }
    if (const FrameId bar = FrameGetChild(view, CTL_VIEW_CHILD_SCROLL_V)) {
        const int32_t m = ScrollData(bar).max;
        CtlScrollRange range = { m - (int32_t)std::ceil(data->y1), m - (int32_t)std::floor(data->y0) };
        FrameSendMessage(bar, CTL_SCROLL_MSG_SHOW_RANGE, &range, nullptr);
    }
}

} // namespace

int32_t CtlViewProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param);
            ASSERT(!*hdr.param);
            View * v = CtlNewRecord<View>();
            *v = { CTL_VIEW_SCROLL_STEP, frameId, 1 };
            *hdr.param = v;
            const FrameId m_frame = frameId;
            // Layout looks at the left and the top bit alone to choose a side, so opposite bits
            // together would contradict each other. Neither bit of a pair means no bar on that
            // axis.
            ASSERT(!(FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_LEFT) && FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_RIGHT)));
            ASSERT(!(FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_BOTTOM) && FrameTestStyles(m_frame, CTL_VIEW_STYLE_SCROLL_ON_TOP)));
            const FrameId clip = FrameCreate(frameId, FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE, CTL_VIEW_CHILD_CLIP, ClipProc, nullptr, nullptr);
            FrameSetScrollOffset(clip, { 0, 0 });
            FrameSetMouseFlags(clip, 0, 0xFFFFFFFF);
            // The message holds the address of the create parameter, hence the double pointer.
            // Null makes a view without a page, for which Layout does nothing until
            // CTL_VIEW_MSG_SET_PAGE supplies one.
            if (const CtlViewFrameDef * def = *static_cast<const CtlViewFrameDef * const *>(msg))
                SetChild(clip, 0, def);
            break;
        }
        case FRAME_MSG_DESTROY:
            CtlDeleteRecord(Get(hdr));
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_WHEEL: {
            View * v = Get(hdr);
            const int32_t delta = (int32_t) static_cast<const FrameMsgMouse *>(msg)->button;
            FrameId bar = FrameGetChild(frameId, CTL_VIEW_CHILD_SCROLL_V);
            // The vertical bar has priority; the wheel moves the page sideways when there is no
            // vertical bar.
            if (!bar)
                bar = FrameGetChild(frameId, CTL_VIEW_CHILD_SCROLL_H);
            Glide(bar, delta <= 0 ? v->m_scrollStep : -v->m_scrollStep);
            break;
        }
        case FRAME_MSG_CHILD_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            if (note.childId == CTL_VIEW_CHILD_CLIP && note.notifyId >= FRAME_NOTIFY_EX) {
                FrameNotifyParent(frameId, note.notifyId, note.value, note.param);
                return 0;
            }
            // Relies on the bar's notification ids being consecutive from NEXT to POS.
            if ((note.childId == CTL_VIEW_CHILD_SCROLL_H || note.childId == CTL_VIEW_CHILD_SCROLL_V) && note.notifyId >= CTL_SCROLL_NOTIFY_NEXT && note.notifyId <= CTL_SCROLL_NOTIFY_POS) {
                BarNotify(Get(hdr), note);
                return 0;
            }
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout & layout = *static_cast<const FrameMsgLayout *>(msg);
            Layout(Get(hdr), layout.width, layout.height);
            // Layout sends messages and notifies the owner, and a handler may destroy the view;
            // its id must not go on to FrameDefProc then.
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_MEASURE: {
            FrameMsgMeasure & measure = *static_cast<FrameMsgMeasure *>(msg);
            if (const FrameId page = Page(frameId)) {
                MathVec2 size = {};
                FrameMeasure(&size, page, { measure.width, measure.height });
                *measure.size = { MathMin(size.x, measure.width), MathMin(size.y, measure.height) };
            }
            break;
        }
        case CTL_VIEW_MSG_SHOW_HEADER: {
            const FrameId headerId = FrameGetChild(frameId, CTL_VIEW_CHILD_HEADER);
            ASSERT(headerId);
            FrameShow(headerId, msg != nullptr);
            FrameInvalidateLayout(frameId);
            return 0;
        }
        case CTL_VIEW_MSG_SET_SCROLL_POS_V:
            SetBarPos(frameId, CTL_VIEW_CHILD_SCROLL_V, (int32_t) reinterpret_cast<intptr_t>(msg));
            return 0;
        case CTL_VIEW_MSG_SET_SCROLL_POS_H:
            SetBarPos(frameId, CTL_VIEW_CHILD_SCROLL_H, (int32_t) reinterpret_cast<intptr_t>(msg));
            return 0;
        case CTL_VIEW_MSG_SET_PAGE: {
            const FrameId clip = Clip(frameId);
            // The old page goes first because the new one takes the same id 0. The bars are left
            // alone here and adapt in the next layout.
            FrameDestroyChildren(clip);
            SetChild(clip, 0, static_cast<const CtlViewFrameDef *>(msg));
            FrameInvalidateLayout(frameId);
            return 0;
        }
        case CTL_VIEW_MSG_SET_SCROLL_STEP:
            Get(hdr)->m_scrollStep = (int32_t) reinterpret_cast<intptr_t>(msg);
            return 0;
        case CTL_VIEW_MSG_SET_HEADER:
            if (const FrameId old = FrameGetChild(frameId, CTL_VIEW_CHILD_HEADER))
                FrameDestroy(old);
            SetChild(frameId, CTL_VIEW_CHILD_HEADER, static_cast<const CtlViewFrameDef *>(msg));
            FrameInvalidateLayout(frameId);
            return 0;
        case CTL_VIEW_MSG_SHOW_RECT:
            ShowRect(frameId, static_cast<const MathRect *>(msg));
            return 0;
        case CTL_VIEW_MSG_SHOW_SCROLLBARS:
            Get(hdr)->m_showScrollBars = msg ? 1 : 0;
            FrameInvalidateLayout(frameId);
            return 0;
        case CTL_VIEW_MSG_GET_SCROLL_DATA_V:
        case CTL_VIEW_MSG_GET_SCROLL_DATA_H: {
            CtlViewScrollData * scrollData = static_cast<CtlViewScrollData *>(result);
            ASSERT(scrollData);
            *scrollData = ScrollData(FrameGetChild(frameId, hdr.msgId == CTL_VIEW_MSG_GET_SCROLL_DATA_V ? CTL_VIEW_CHILD_SCROLL_V : CTL_VIEW_CHILD_SCROLL_H));
            return 0;
        }
        case CTL_VIEW_MSG_GET_PAGE: {
            FrameId * pageId = static_cast<FrameId *>(result);
            ASSERT(pageId);
            *pageId = Page(frameId);
            return 0;
        }
        // Writes nothing, so Layout's preset null stands and the bars get no extra class. Without
        // this case the request could run into the default branch and reach the page.
        case CTL_VIEW_MSG_GET_SCROLL_CLASS:
            return 0;
        case CTL_VIEW_MSG_GET_HEADER: {
            FrameId * headerId = static_cast<FrameId *>(result);
            ASSERT(headerId);
            *headerId = FrameGetChild(frameId, CTL_VIEW_CHILD_HEADER);
            return 0;
        }
        default:
            // Private messages only: the focus message stays the view's, as
            // a page told of a focus it does not hold would act on it.
            if (hdr.msgId >= FRAME_MSG_EX && hdr.msgId < FRAME_MSG_INTERFACE) {
                // The cases above come first, so a page cannot be reached through the view by a
                // message whose id the view uses itself.
                if (const FrameId page = Page(frameId))
                    return FrameSendMessage(page, hdr.msgId, msg, result);
            }
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

void CtlViewShowHeader (FrameId frameId, bool show) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_HEADER, reinterpret_cast<void *>((uintptr_t)show), nullptr);
}

// Takes effect at once and does nothing while no vertical bar exists.
void CtlViewSetScrollPosV (FrameId frameId, int32_t pos) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_SCROLL_POS_V, reinterpret_cast<void *>((intptr_t)pos), nullptr);
}

void CtlViewSetPage (FrameId frameId, uint32_t style, FrameProc proc, void * param) {
    CtlViewFrameDef def = { style, proc, param };
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_PAGE, &def, nullptr);
}

void CtlViewSetScrollStep (FrameId frameId, int32_t step) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_SCROLL_STEP, reinterpret_cast<void *>((intptr_t)step), nullptr);
}

void CtlViewSetScrollPosH (FrameId frameId, int32_t pos) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_SCROLL_POS_H, reinterpret_cast<void *>((intptr_t)pos), nullptr);
}

void CtlViewSetHeader (FrameId frameId, uint32_t style, FrameProc proc, void * param) {
    CtlViewFrameDef def = { style, proc, param };
    FrameSendMessage(frameId, CTL_VIEW_MSG_SET_HEADER, &def, nullptr);
}

void CtlViewShowRect (FrameId frameId, const MathRect & rect) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_RECT, const_cast<MathRect *>(&rect), nullptr);
}

void CtlViewShowScrollBars (FrameId frameId, bool show) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_SHOW_SCROLLBARS, reinterpret_cast<void *>((uintptr_t)show), nullptr);
}

// The data is filled with zeros when there is no vertical bar; the pointer must not be null.
void CtlViewGetScrollDataV (FrameId frameId, CtlViewScrollData * data) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_SCROLL_DATA_V, nullptr, data);
}

FrameId CtlViewGetPage (FrameId frameId) {
    FrameId page = 0;
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
    return page;
}

void CtlViewGetScrollDataH (FrameId frameId, CtlViewScrollData * data) {
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_SCROLL_DATA_H, nullptr, data);
}

// A hidden header is still returned; 0 means that the view has none.
FrameId CtlViewGetHeader (FrameId frameId) {
    FrameId header = 0;
    FrameSendMessage(frameId, CTL_VIEW_MSG_GET_HEADER, nullptr, &header);
    return header;
}
