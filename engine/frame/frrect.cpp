// The rect part: placements, how a placement becomes a rectangle, how a
// rectangle is applied, hit tests, point mapping, scroll offsets and the
// content view.
#include "engine/frame/frlocal.h"

#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"

#include <cmath>

namespace {

// Smaller differences count as no change: the stored rect is kept and no message follows from
// them.
constexpr float RECT_TOLERANCE = 0.1f;

// Counts the changes of any frame's rectangles (and of the root's size and
// pixel scale): what a draw rect is made of.
uint32_t s_rectSerial = 1;

float RootWidth () {
    float w, h;
    IFrameGetRootSize(&w, &h);
    return w;
}

float RootHeight () {
    float w, h;
    IFrameGetRootSize(&w, &h);
    return h;
}

MathRect RootRect () {
    float w, h;
    IFrameGetRootSize(&w, &h);
    return { 0, 0, w, h };
}

MathVec2 Size (const MathRect & r) {
    return { r.x1 - r.x0, r.y1 - r.y0 };
}

bool SizesEqual (const MathVec2 & a, const MathVec2 & b) {
    return std::fabs(a.x - b.x) < RECT_TOLERANCE && std::fabs(a.y - b.y) < RECT_TOLERANCE;
}

// An inverted rect collapses onto its upper edges: x0 = 300 and x1 = 290 become 290 and 290. The
// size is then zero, never negative.
void Order (MathRect * r) {
    if (r->x0 > r->x1)
        r->x0 = r->x1;
    if (r->y0 > r->y1)
        r->y0 = r->y1;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Nearest (float value) {
    return (int32_t)std::lround(value);
}

// Floor, ceiling and rounding (halves away from zero) of the pixel grid,
// without switching the processor's rounding mode for each value as the
// library's forms do (a pass draws thousands of rectangles): the nearest
// integer in the program's mode, round to nearest, moved a step where it
// went the wrong way. The floor and the ceiling take their value as it was
// worked out, the rounding the value made a float, as the library's do.
[[gnu::always_inline]] inline float FloorValue (float value) {
    const float r = std::rint(value);
    return r > value ? r - 1 : r;
}

[[gnu::always_inline]] inline float CeilValue (float value) {
    return -FloorValue(-value);
}

// Round to nearest takes halves to the even integer, so 2.5 gives 2 with a rest of 0.5 and is
// corrected to 3. For 3.5 the result 4 leaves -0.5, and 3.5 + 0.5 gives the same 4.
[[gnu::noinline]] float RoundValue (float value) {
    const float r = std::rint(value);
    const float rest = value - r;
    return rest == 0.5f || rest == -0.5f ? value + std::copysign(0.5f, value) : r;
}

// The placement rect relative to the parent's client origin.
MathRect PlacementRect (Frame * frame) {
    // What the four numbers of a position mean depends on the alignment. With y growing upwards,
    // numbers aligned to the top count down from the parent's upper edge.
    Frame * parent = frame->relation.GetParent();
    if (!parent)
        return RootRect();
    const FramePosition & p = frame->rect.m_position;
    MathVec2 ps = Size(parent->rect.m_client);
    MathRect r;
    bool left = p.align & FRAME_ALIGN_LEFT, right = p.align & FRAME_ALIGN_RIGHT;
    // Tied to both sides, the numbers are insets and the width follows the parent. The maximum
    // covers a parent that is too narrow: insets of 10 and 10 in a width of 15 give 10 to 10.
    if (left && right) {
        r.x0 = p.left;
        r.x1 = MathMax(p.left, ps.x - p.right);
    } else if (left) {
        r.x0 = p.left;
        r.x1 = p.right;
    } else if (right) {
        // Both numbers are distances from the right edge, the left one being the greater: 50 and
        // 10 in a width of 200 give 150 to 190.
        r.x0 = ps.x - p.left;
        r.x1 = ps.x - p.right;
    } else {
        // Without a side the numbers reach outwards from the middle: 30 and 30 in a width of 200
        // give 70 to 130.
        r.x0 = ps.x / 2 - p.left;
        r.x1 = ps.x / 2 + p.right;
    }
    bool bottom = p.align & FRAME_ALIGN_BOTTOM, top = p.align & FRAME_ALIGN_TOP;
    if (top && bottom) {
        r.y0 = p.bottom;
        r.y1 = MathMax(p.bottom, ps.y - p.top);
    } else if (top) {
        // Distances down from the upper edge: bottom 60 and top 10 in a height of 100 give 40 to
        // 90.
        r.y0 = ps.y - p.bottom;
        r.y1 = ps.y - p.top;
    } else if (bottom) {
        r.y0 = p.bottom;
        r.y1 = p.top;
    } else {
        r.y0 = ps.y / 2 - p.bottom;
        r.y1 = ps.y / 2 + p.top;
    }
    Order(&r);
    return r;
}

// The margins are insets for each side and stay zero when no procedure answers. The message runs
// procedures that may destroy the frame, so ApplyRect validates the id afterwards.
MathRect GetMargins (Frame * frame) {
    MathRect m = {};
    frame->msg.Send(FRAME_MSG_GET_MARGINS, nullptr, &m);
    return m;
}

// The rect that the layout pass applies to the frame.
MathRect TargetRect (Frame * frame) {
    Frame * parent = frame->relation.GetParent();
    if (!parent)
        return RootRect();
    // Such a frame takes the parent's client rect as it is; its own position, minimum size and the
    // parent's scroll offset play no part.
    if (frame->style & FRAME_STYLE_FILL_PARENT)
        return parent->rect.m_client;
    // Taken before measuring, because the frame may be gone afterwards and its id is then the
    // means to find out.
    FrameId id = frame->msg.m_id;
    MathRect rel = PlacementRect(frame);
    MathVec2 size = Size(rel);
    MathVec2 parentSize = Size(parent->rect.m_client);
    int32_t pw = Nearest(parentSize.x), ph = Nearest(parentSize.y);
    // A zero width or height means the placement leaves it open. The form is asked first, and
    // measuring follows for what is still zero; a size that the placement gives is kept.
    if (size.x == 0 || size.y == 0) {
        FrameDims form = IFrameFormControlSize(frame, pw, ph);
        if (size.x == 0)
            size.x = (float)form.x;
        if (size.y == 0)
            size.y = (float)form.y;
    }
    if (size.x == 0 || size.y == 0) {
        // A known side is passed as the room to measure in, an open one as the root's size.
        MathVec2 measured = IFrameMeasure(frame, { size.x != 0 ? size.x : RootWidth(), size.y != 0 ? size.y : RootHeight() });
        // The empty rect is never applied: IFrameLayoutPass validates the id again before it uses
        // the result.
        if (!CMsg::Validate(id))
            return {};
        if (size.x == 0)
            size.x = measured.x;
        if (size.y == 0)
            size.y = measured.y;
    }
    FrameDims minSize;
    FrameGetMinSize(id, &minSize);
    // The minimum comes after measuring, so it also lifts measured sizes. The origin stays, which
    // lets the frame grow to the right and upwards.
    size.x = MathMax(size.x, (float)minSize.x);
    size.y = MathMax(size.y, (float)minSize.y);
    float ox = 0, oy = 0;
    const FramePosition & p = frame->rect.m_position;
    if (!(p.align & FRAME_ALIGN_AUTO)) {
        ox = rel.x0;
        oy = rel.y0;
        // With an open height the placement is a single line at the frame's upper edge, so the
        // origin moves down by the height found. Parent 100, top and bottom 10, height 20: the
        // line is at 90 and the frame spans 70 to 90.
        if ((p.align & FRAME_ALIGN_TOP) && rel.y1 - rel.y0 == 0)
            oy = rel.y0 - size.y;
    } else {
        const MathRect & client = parent->rect.m_client;
        int32_t fx, fy;
        // Form positions count down from the top, hence the conversions on the way in and out: fy
        // = 10 with height 20 in a parent of 100 gives oy = 70. When the form has no position, the
        // offsets stay zero.
        if (IFrameFormControlPos(frame, Nearest(client.x0), Nearest(RootHeight() - client.y1), pw, ph, Nearest(size.x), Nearest(size.y), &fx, &fy)) {
            ox = (float)fx;
            oy = parentSize.y - (float)fy - size.y;
        }
    }
    MathRect r;
    // A modal popup is centred on the root whatever its position says.
    if ((frame->style & FRAME_STYLE_POPUP) && (frame->style & FRAME_STYLE_MODAL)) {
        r.x0 = RootWidth() / 2 - size.x / 2;
        r.y0 = RootHeight() / 2 - size.y / 2;
    } else {
        // Parent scrolling enters here, as a shift of the child's rect; the parent's own rects do
        // not move.
        r.x0 = parent->rect.m_scrollX + parent->rect.m_client.x0 + ox;
        r.y0 = parent->rect.m_scrollY + parent->rect.m_client.y0 + oy;
    }
    r.x1 = r.x0 + size.x;
    r.y1 = r.y0 + size.y;
    Order(&r);
    return r;
}

// Children's rects are worked out from the parent's client and visible rects, so they have to be
// gone through again when either changes.
void QueueChildren (Frame * frame) {
    for (CRelation * c = frame->relation.GetRelative(FRAME_REL_FIRST_CHILD, nullptr); c; c = frame->relation.GetRelative(FRAME_REL_NEXT_CHILD, c))
        IFrameLayoutQueue(c->GetFrame());
}

// Applies r to the frame; false when the frame vanished on the way.
bool ApplyRect (Frame * frame, MathRect r) {
    // Rects are stored before the messages that tell of them, in the order outer, clip, client,
    // visible. The procedures thus read the new values, and after each message the frame has to be
    // validated.
    ASSERT(MathRectIsValid(r));
    float W = RootWidth(), H = RootHeight();
    if (frame->style & FRAME_STYLE_POPUP) {
        // A popup is pushed back inside the root first: 1900 to 2100 in a width of 2000 becomes
        // 1800 to 2000. One larger than the root is then cut to it.
        float dx = r.x0 < 0 ? -r.x0 : (r.x1 > W ? W - r.x1 : 0);
        float dy = r.y0 < 0 ? -r.y0 : (r.y1 > H ? H - r.y1 : 0);
        r.x0 = MathMax(r.x0 + dx, 0.0f);
        r.x1 = MathMin(r.x1 + dx, W);
        r.y0 = MathMax(r.y0 + dy, 0.0f);
        r.y1 = MathMin(r.y1 + dy, H);
    }
    CRect & part = frame->rect;
    bool outerChanged = false, outerSized = false;
    // The comparison is with the stored rect, so small steps add up until they reach the
    // tolerance.
    if (!IFrameRectsEqual(r, part.m_outer)) {
        outerChanged = true;
        outerSized = !SizesEqual(Size(r), Size(part.m_outer));
        part.m_outer = r;
        ++s_rectSerial;
    }
    MathRect clip = IFrameGetClipRect(frame);
    const bool clipMoved = !IFrameRectsEqual(clip, part.m_clip);
    part.m_clip = clip;
    // The frame counts as clipped when its outer rect and the clip rect share no area; touching
    // edges are no overlap.
    bool clipped = MathMin(r.x1, clip.x1) <= MathMax(r.x0, clip.x0) || MathMin(r.y1, clip.y1) <= MathMax(r.y0, clip.y0);
    if (clipped != (frame->state.Test(FRAME_STATE_CLIPPED) != 0))
        frame->state.Change(clipped ? FRAME_STATE_CLIPPED : 0, clipped ? 0 : FRAME_STATE_CLIPPED, 0);
    FrameId id = frame->msg.m_id;
    MathRect m = GetMargins(frame);
    if (!CMsg::Validate(id))
        return false;
    MathRect client = { r.x0 + m.x0, r.y0 + m.y0, r.x1 - m.x1, r.y1 - m.y1 };
    // Margins wider than the frame would invert the client rect; it collapses to nothing instead.
    Order(&client);
    bool clientChanged = false, clientSized = false;
    if (!IFrameRectsEqual(client, part.m_client)) {
        clientChanged = true;
        clientSized = !SizesEqual(Size(client), Size(part.m_client));
        part.m_client = client;
        ++s_rectSerial;
    }
    Frame * parent = frame->relation.GetParent();
    MathRect visible;
    if (!parent)
        visible = RootRect();
    else if ((frame->style & FRAME_STYLE_VIEW) || frame->state.Test(FRAME_STATE_SCROLLED)) {
        // Views and scrolled frames cut their children to their own client rect, within what the
        // parent shows.
        const MathRect & pv = parent->rect.m_visible;
        visible = { MathMax(client.x0, pv.x0), MathMax(client.y0, pv.y0), MathMin(client.x1, pv.x1), MathMin(client.y1, pv.y1) };
    } else if (frame->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
        visible = RootRect();
    else
        visible = parent->rect.m_visible;
    // Two rects that do not meet leave an inverted intersection, which becomes an empty one.
    Order(&visible);
    bool visibleChanged = false;
    if (!IFrameRectsEqual(visible, part.m_visible)) {
        visibleChanged = true;
        part.m_visible = visible;
        ++s_rectSerial;
    }
    // Content is drawn cut to the clip rect: a new clip views it again.
    IFrameContentRectChanged(frame, outerSized, !outerSized && (outerChanged || clipMoved), clientSized, !clientSized && (clientChanged || visibleChanged));
    if (clientChanged || visibleChanged)
        QueueChildren(frame);
    if (clientSized || frame->state.Test(FRAME_STATE_LAYOUT_REQUESTED)) {
        // Cleared before the message goes out, so that a request made by the procedure itself
        // stays for a later pass.
        frame->state.Change(0, FRAME_STATE_LAYOUT_REQUESTED, 0);
        MathVec2 cs = Size(part.m_client);
        // The outer rect in client coordinates: with a left margin of 5 it starts at -5.
        MathRect outer = { r.x0 - client.x0, r.y0 - client.y0, r.x1 - client.x0, r.y1 - client.y0 };
        FrameMsgLayout layout = { cs.x, cs.y, outer, outer };
        frame->msg.Send(FRAME_MSG_LAYOUT, &layout, nullptr);
        if (!CMsg::Validate(id))
            return false;
    }
    // The first layout tells the frame its rect even when nothing differs from the stored one. The
    // root gets no such message.
    if (parent && (outerChanged || !frame->state.Test(FRAME_STATE_LAID_OUT))) {
        const MathRect & pc = parent->rect.m_client;
        MathVec2 ps = Size(pc);
        FrameMsgRectChanged changed = { r.x0 - pc.x0, r.y0 - pc.y0, r.x1 - r.x0, r.y1 - r.y0, ps.x, ps.y };
        frame->msg.Send(FRAME_MSG_RECT_CHANGED, &changed, nullptr);
        if (!CMsg::Validate(id))
            return false;
    }
    return true;
}

void SnapOutward (MathRect * r) {
    float P = FrameGetPixelScale();
    r->x0 = FloorValue(r->x0 / P + 0.01f) * P;
    r->y0 = FloorValue(r->y0 / P + 0.01f) * P;
    r->x1 = CeilValue(r->x1 / P - 0.01f) * P;
    r->y1 = CeilValue(r->y1 / P - 0.01f) * P;
}

// The list runs through a link inside each CRect, so queueing allocates nothing and a frame stands
// in it at most once.
struct LayoutQueue {
    TList<CRect> m_list{ LinkOffsetOf(&CRect::m_queueLink) };
};

LayoutQueue & Queue () {
    static LayoutQueue s_queue;
    return s_queue;
}

// Goes from the rect part back to the frame that contains it. It holds just for a CRect that is
// the member of a Frame.
Frame * FrameFromRect (CRect * rect) {
    static const unsigned s_offset = LinkOffsetOf(&Frame::rect);
    return reinterpret_cast<Frame *>(reinterpret_cast<uint8_t *>(rect) - s_offset);
}

// Changes the numbers of the placement so that it comes out w wide with the same alignment. A
// negative width becomes 1; zero stays and leaves the width to the form or to measuring.
void SetWidth (FramePosition * p, float w) {
    if (w < 0)
        w = 1;
    bool left = p->align & FRAME_ALIGN_LEFT, right = p->align & FRAME_ALIGN_RIGHT;
    // The width follows from the parent here, so there is nothing to set.
    if (left && right)
        return;
    if (left)
        p->right = p->left + w;
    else if (right)
        p->left = p->right + w;
    else {
        // c is how far the frame's middle lies from the parent's. Left 30 and right 50 give c =
        // 10; for a width of 40 they become 10 and 30, and the middle stays.
        float c = (p->right - p->left) / 2;
        p->left = w / 2 - c;
        p->right = w / 2 + c;
    }
}

void SetHeight (FramePosition * p, float h) {
    if (h < 0)
        h = 1;
    bool bottom = p->align & FRAME_ALIGN_BOTTOM, top = p->align & FRAME_ALIGN_TOP;
    if (bottom && top)
        return;
    // The numbers count down from the parent's upper edge, so the lower edge has the greater one
    // and the upper edge stays put.
    if (top)
        p->bottom = p->top + h;
    else if (bottom)
        p->top = p->bottom + h;
    else {
        float c = (p->top - p->bottom) / 2;
        p->bottom = h / 2 - c;
        p->top = h / 2 + c;
    }
}

// Runs at creation and at destruction, so that a parent arranging its children hears of both.
void ApplyParentStyle (Frame * frame) {
    Frame * parent = frame->relation.GetParent();
    if (!parent)
        return;
    if (frame->style & FRAME_STYLE_PARENT_UPDATE)
        FrameUpdateLayout(parent->msg.m_id);
    if (!CMsg::Validate(parent->msg.m_id))
        return;
    if (frame->style & FRAME_STYLE_PARENT_RELAYOUT) {
        // The flag makes ApplyRect send FRAME_MSG_LAYOUT to the parent even if its client size is
        // the same as before.
        parent->state.Change(FRAME_STATE_LAYOUT_REQUESTED, 0, 0);
        IFrameLayoutQueue(parent);
    }
}

// Zeroed rects make ApplyRect see a change against nearly any new rect. A frame is queued ahead of
// its children, since the pass drops a child whose parent is not laid out.
void RelayoutFrom (Frame * frame) {
    frame->state.Change(0, FRAME_STATE_LAID_OUT, 0);
    frame->rect.m_client = frame->rect.m_visible = frame->rect.m_outer = {};
    ++s_rectSerial;
    IFrameLayoutQueue(frame);
    for (CRelation * c = frame->relation.GetRelative(FRAME_REL_FIRST_CHILD, nullptr); c; c = frame->relation.GetRelative(FRAME_REL_NEXT_CHILD, c))
        RelayoutFrom(c->GetFrame());
}

// An id of 0 stands for the root.
Frame * LookupOrRoot (FrameId frameId) {
    return frameId ? IFrameLookup(frameId) : IFrameGetRoot();
}

} // namespace

bool IFrameRectsEqual (const MathRect & a, const MathRect & b) {
    return std::fabs(a.x0 - b.x0) < RECT_TOLERANCE && std::fabs(a.y0 - b.y0) < RECT_TOLERANCE && std::fabs(a.x1 - b.x1) < RECT_TOLERANCE && std::fabs(a.y1 - b.y1) < RECT_TOLERANCE;
}

// The size the placement asks for, before form, measuring and minimum: a side left open is zero.
MathVec2 IFramePlacementSize (Frame * frame) {
    return Size(PlacementRect(frame));
}

void IFrameRectCreate (Frame * frame) {
    IFrameLayoutQueue(frame);
}

// Kept apart from IFrameRectCreate, which just queues the frame; here the parent's layout may run.
void IFrameRectCreated (Frame * frame) {
    ApplyParentStyle(frame);
}

void IFrameRectDestroy (Frame * frame) {
    ApplyParentStyle(frame);
    // Unlinked after the parent has been told, so that a queueing in between is undone as well and
    // the pass never meets a destroyed frame.
    frame->rect.m_queueLink.LinkUnlink();
}

// Linking at the tail keeps the order of requests, which puts a parent queued first ahead of its
// children.
void IFrameLayoutQueue (Frame * frame) {
    Queue().m_list.ListLinkTail(&frame->rect);
}

// IFrameGetRoot asserts that there is a frame, hence the count.
void IFrameRelayoutAll () {
    if (IFrameCount())
        RelayoutFrom(IFrameGetRoot());
}

// Works until the queue is empty, so frames queued by ApplyRect or by a procedure are done in the
// same pass.
void IFrameLayoutPass () {
    IFrameTipRefit();
    TList<CRect> & queue = Queue().m_list;
    while (CRect * head = queue.Head()) {
        // Taken out before the work, so that a request made meanwhile queues the frame anew.
        head->m_queueLink.LinkUnlink();
        Frame * frame = FrameFromRect(head);
        FrameId id = frame->msg.m_id;
        Frame * parent = frame->relation.GetParent();
        // Without the parent's rects there is nothing to work from. The frame is dropped, and
        // applying the parent queues its children when its client or visible rect changes.
        if (parent && !parent->state.Test(FRAME_STATE_LAID_OUT))
            continue;
        MathRect target = TargetRect(frame);
        if (!CMsg::Validate(id))
            continue;
        if (!ApplyRect(frame, target))
            continue;
        MathRect client = frame->rect.m_client;
        ASSERT(MathRectIsValid(client));
        // Items are placed in the client rect just applied; their procedures may destroy the
        // frame.
        if (frame->layoutItems.Count()) {
            IFrameLayoutPlaceItems(frame, Size(client), true, nullptr);
            if (!CMsg::Validate(id))
                continue;
        }
        // Set last: during the first ApplyRect the missing flag is what brings
        // FRAME_MSG_RECT_CHANGED, and children wait for it.
        frame->state.Change(FRAME_STATE_LAID_OUT, 0, 0);
    }
}

// A draw rect kept together with the serial it was made under still holds while the serial is the
// same.
uint32_t IFrameRectSerial () {
    return s_rectSerial;
}

void IFrameRectNoteChange () {
    ++s_rectSerial;
}

// What limits the drawing of the frame itself, taken from the parent's visible rect; popups and
// overlays are limited by the root alone.
MathRect IFrameGetClipRect (Frame * frame) {
    Frame * parent = frame->relation.GetParent();
    if (!parent || (frame->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)))
        return RootRect();
    MathRect r = parent->rect.m_visible;
    SnapOutward(&r);
    return r;
}

// What limits the things inside the frame, as against IFrameGetClipRect, which limits the frame.
MathRect IFrameGetSnappedVisibleRect (Frame * frame) {
    MathRect r = frame->rect.m_visible;
    SnapOutward(&r);
    return r;
}

MathRect IFrameGetDrawRect (Frame * frame, bool client) {
    const MathRect & r = client ? frame->rect.m_client : frame->rect.m_outer;
    const MathRect clip = IFrameGetClipRect(frame);
    const float P = FrameGetPixelScale();
    const auto snap = [P] (float v) { return RoundValue(v / P) * P; };
    // The origin on the pixel grid and the size in whole pixels: content
    // drawn from the snapped origin ends within half a pixel of the far
    // edges, so that a border on them keeps its last pixels.
    const float x0 = snap(r.x0), y0 = snap(r.y0);
    // At a scale of 1, 10.4 to 20.6 starts at 10 and has the size 10.2, which rounds to 10, so it
    // ends at 20.
    const float x1 = x0 + snap(r.x1 - r.x0), y1 = y0 + snap(r.y1 - r.y0);
    // The result is not ordered: a frame wholly beyond the clip rect comes back with x1 at or
    // below x0.
    return { MathMax(x0, MathMax(clip.x0, 0.0f)), MathMax(y0, MathMax(clip.y0, 0.0f)), MathMin(x1, MathMin(clip.x1, RootWidth())), MathMin(y1, MathMin(clip.y1, RootHeight())) };
}

MathVec2 IFrameGetClientSize (Frame * frame) {
    if (!frame) {
        return { RootWidth(), RootHeight() };
    }
    return Size(frame->rect.m_client);
}

// Answers 0 for a miss, 1 for a plain hit, or the code a procedure writes into result. The far
// edges do not belong to the frame, so neighbours sharing an edge are not both hit there.
uint32_t IFrameHitTest (Frame * frame, float x, float y) {
    MathRect clip = IFrameGetClipRect(frame);
    if (x < clip.x0 || y < clip.y0 || x >= clip.x1 || y >= clip.y1)
        return 0;
    const MathRect & o = frame->rect.m_outer;
    uint32_t result = (o.x0 <= x && x < o.x1 && o.y0 <= y && y < o.y1) ? 1 : 0;
    FrameId id = frame->msg.m_id;
    FrameMsgHitTest bounds = { x - o.x0, y - o.y0, o.x1 - o.x0, o.y1 - o.y0, &result };
    // Sent for points outside the outer rect too, which lets a procedure claim them or give up
    // points inside.
    frame->msg.Send(FRAME_MSG_BOUNDS_TEST, &bounds, nullptr);
    // Any answer but 1 is final; the finer test in client coordinates runs for a plain hit.
    if (result != 1 || !CMsg::Validate(id))
        return result;
    const MathRect & c = frame->rect.m_client;
    FrameMsgHitTest hit = { x - c.x0, y - c.y0, c.x1 - c.x0, c.y1 - c.y0, &result };
    frame->msg.Send(FRAME_MSG_HIT_TEST, &hit, nullptr);
    return result;
}

void IFrameRootToClient (Frame * frame, MathVec2 * point) {
    point->x -= frame->rect.m_client.x0;
    point->y -= frame->rect.m_client.y0;
}

void IFrameClientToRoot (Frame * frame, MathVec2 * point) {
    point->x += frame->rect.m_client.x0;
    point->y += frame->rect.m_client.y0;
}

// Maps 0 to the client size onto -1 to 1: x = 50 in a width of 200 gives -0.5. The division needs
// a client rect that is not empty.
MathVec2 IFramePointToNormalized (Frame * frame, const MathVec2 & point) {
    MathVec2 s = Size(frame->rect.m_client);
    return { (point.x / s.x) * 2 - 1, (point.y / s.y) * 2 - 1 };
}

// x and y lead from the parent's upper left corner to the frame's, y downwards. The size is the
// one last applied, which fixes a measured size in the placement.
void IFramePlaceFromTopLeft (Frame * frame, float x, float y) {
    MathVec2 s = Size(frame->rect.m_outer);
    FramePosition & p = frame->rect.m_position;
    p.align = FRAME_ALIGN_LEFT | FRAME_ALIGN_TOP;
    p.left = x;
    p.top = y;
    p.right = x + s.x;
    p.bottom = y + s.y;
    IFrameLayoutQueue(frame);
}

// The counterpart of IFramePlaceFromTopLeft: passing its result back there leaves the frame where
// it is.
MathVec2 IFramePosFromTopLeft (Frame * frame) {
    Frame * parent = frame->relation.GetParent();
    MathRect pc = parent ? parent->rect.m_client : RootRect();
    return { frame->rect.m_outer.x0 - pc.x0, pc.y1 - frame->rect.m_outer.y1 };
}

void IFrameSetOrthoView (const MathRect & r) {
    GrTransformIdentity(0);
    GrTransformIdentity(1);
    // An empty rect leaves both transforms at identity and avoids dividing by zero.
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        return;
    MathVec3 near;
    GrTransformUnproject(&near, 0, 0, false);
    // Scale and translation put the rect's edges at -near.z and near.z: x1 less the middle is half
    // the width, times 2 / width gives 1.
    MathVec3 scale = { 2 / (r.x1 - r.x0) * near.z, 2 / (r.y1 - r.y0) * near.z, near.z };
    MathVec3 translation = { -scale.x * (r.x0 + r.x1) / 2, -scale.y * (r.y0 + r.y1) / 2, 0 };
    GrTransformScaleTranslate(0, scale, translation);
}

void IFrameSetContentView (Frame * frame, bool clipRect) {
    IFrameSetOrthoView(clipRect ? IFrameGetClipRect(frame) : IFrameGetSnappedVisibleRect(frame));
    GrTransformIdentity(1);
    float P = FrameGetPixelScale();
    // Rounded to whole pixels like the origin in IFrameGetDrawRect, so that content and its cut
    // agree.
    MathVec3 origin = { std::round(frame->rect.m_client.x0 / P) * P, std::round(frame->rect.m_client.y0 / P) * P, 1 };
    GrTransformTranslate(1, origin);
}

// Public operations.

void FrameSetRect (FrameId frameId, const MathVec2 & pos, const MathVec2 & size) {
    FrameSetRectAligned(frameId, pos, size, FRAME_ALIGN_LEFT | FRAME_ALIGN_BOTTOM);
}

// pos is the lower left corner in the parent's client whatever the alignment; the numbers stored
// are those from which PlacementRect gets the same rect back. They use the parent's present size,
// so its rects should be up to date first.
void FrameSetRectAligned (FrameId frameId, const MathVec2 & pos, const MathVec2 & size, uint32_t align) {
    Frame * frame = IFrameLookup(frameId);
    Frame * parent = frame->relation.GetParent();
    if (!parent)
        return;
    MathVec2 ps = Size(parent->rect.m_client);
    FramePosition & p = frame->rect.m_position;
    p.align = align;
    bool left = align & FRAME_ALIGN_LEFT, right = align & FRAME_ALIGN_RIGHT;
    if (left && right) {
        p.left = pos.x;
        p.right = ps.x - pos.x - size.x;
    } else if (left) {
        p.left = pos.x;
        p.right = pos.x + size.x;
    } else if (right) {
        // In a parent 400 wide, x = 100 and width 200 give left 300 and right 100, which reads
        // back as 100 to 300.
        p.left = ps.x - pos.x;
        p.right = ps.x - pos.x - size.x;
    } else {
        // The same rect without a side gives 100 and 100, counted outwards from the middle at 200.
        p.left = ps.x / 2 - pos.x;
        p.right = pos.x + size.x - ps.x / 2;
    }
    bool bottom = align & FRAME_ALIGN_BOTTOM, top = align & FRAME_ALIGN_TOP;
    if (top && bottom) {
        p.bottom = pos.y;
        p.top = ps.y - pos.y - size.y;
    } else if (bottom) {
        p.bottom = pos.y;
        p.top = pos.y + size.y;
    } else if (top) {
        p.bottom = ps.y - pos.y;
        p.top = ps.y - pos.y - size.y;
    } else {
        p.bottom = ps.y / 2 - pos.y;
        p.top = pos.y + size.y - ps.y / 2;
    }
    IFrameLayoutQueue(frame);
}

// The alignment becomes left and bottom. The size is read before the position is overwritten, and
// a side left open stays zero, so it is still measured.
void FrameSetPos (FrameId frameId, const MathVec2 & pos) {
    Frame * frame = IFrameLookup(frameId);
    MathVec2 s = Size(PlacementRect(frame));
    frame->rect.m_position = { FRAME_ALIGN_LEFT | FRAME_ALIGN_BOTTOM, pos.x, pos.y, pos.x + s.x, pos.y + s.y };
    IFrameLayoutQueue(frame);
}

// Keeps the alignment; a side tied to both edges of the parent is not changed.
void FrameSetSize (FrameId frameId, const MathVec2 & size) {
    Frame * frame = IFrameLookup(frameId);
    SetWidth(&frame->rect.m_position, size.x);
    SetHeight(&frame->rect.m_position, size.y);
    IFrameLayoutQueue(frame);
}

void FrameSetWidth (FrameId frameId, float width) {
    Frame * frame = IFrameLookup(frameId);
    SetWidth(&frame->rect.m_position, width);
    IFrameLayoutQueue(frame);
}

void FrameSetHeight (FrameId frameId, float height) {
    Frame * frame = IFrameLookup(frameId);
    SetHeight(&frame->rect.m_position, height);
    IFrameLayoutQueue(frame);
}

void FrameSetPosition (FrameId frameId, const FramePosition & position) {
    Frame * frame = IFrameLookup(frameId);
    frame->rect.m_position = position;
    IFrameLayoutQueue(frame);
}

void FrameGetPosition (FrameId frameId, FramePosition * position) {
    Frame * frame = IFrameLookup(frameId);
    ASSERT(position);
    *position = frame->rect.m_position;
}

// Reads the rects of the last layout, not a placement still waiting in the queue. Each output may
// be null, and positions are relative to the parent's client rect.
void FrameGetRects (FrameId frameId, MathVec2 * pos, MathVec2 * size, MathVec2 * parentSize, uint32_t * align) {
    Frame * frame = LookupOrRoot(frameId);
    Frame * parent = frame->relation.GetParent();
    MathRect pc = parent ? parent->rect.m_client : RootRect();
    if (pos)
        *pos = { frame->rect.m_outer.x0 - pc.x0, frame->rect.m_outer.y0 - pc.y0 };
    if (size)
        *size = Size(frame->rect.m_outer);
    if (parentSize)
        *parentSize = Size(pc);
    if (align)
        *align = frame->rect.m_position.align;
}

void FrameGetMargins (FrameId frameId, MathRect * margins) {
    *margins = GetMargins(IFrameLookup(frameId));
}

void FrameGetVisibleRect (FrameId frameId, MathRect * rect) {
    *rect = IFrameLookup(frameId)->rect.m_visible;
}

// Each side set on the frame goes before the form's, and zero means not set: 60 and 0 give 60 and
// the form's height.
void FrameGetMinSize (FrameId frameId, FrameDims * size) {
    Frame * frame = IFrameLookup(frameId);
    const CRect & r = frame->rect;
    if (r.m_minWidth && r.m_minHeight) {
        *size = { (uint32_t)r.m_minWidth, (uint32_t)r.m_minHeight };
        return;
    }
    FrameDims form = IFrameFormMinSize(frame);
    size->x = r.m_minWidth ? (uint32_t)r.m_minWidth : form.x;
    size->y = r.m_minHeight ? (uint32_t)r.m_minHeight : form.y;
}

// Values already in place queue nothing, so it can be called repeatedly without a new layout.
void FrameSetMinSize (FrameId frameId, int16_t width, int16_t height) {
    Frame * frame = IFrameLookup(frameId);
    if (frame->rect.m_minWidth == width && frame->rect.m_minHeight == height)
        return;
    frame->rect.m_minWidth = width;
    frame->rect.m_minHeight = height;
    IFrameLayoutQueue(frame);
}

void FrameSetSizeLimit (FrameId frameId, int16_t width, int16_t height) {
    Frame * frame = IFrameLookup(frameId);
    if (frame->rect.m_maxWidth == width && frame->rect.m_maxHeight == height)
        return;
    frame->rect.m_maxWidth = width;
    frame->rect.m_maxHeight = height;
    IFrameLayoutQueue(frame);
}

void FrameSetScrollOffset (FrameId frameId, const MathVec2 & offset) {
    Frame * frame = IFrameLookup(frameId);
    int16_t x = (int16_t)Nearest(offset.x), y = (int16_t)Nearest(offset.y);
    bool scrolled = frame->state.Test(FRAME_STATE_SCROLLED) != 0;
    // The state is part of the test, so a first call with a zero offset still makes the frame a
    // scrolled one.
    if (scrolled && x == frame->rect.m_scrollX && y == frame->rect.m_scrollY)
        return;
    frame->rect.m_scrollX = x;
    frame->rect.m_scrollY = y;
    // Becoming scrolled changes the frame's own visible rect, so it is queued itself; later
    // offsets move just the children.
    if (!scrolled) {
        frame->state.Change(FRAME_STATE_SCROLLED, 0, 0);
        IFrameLayoutQueue(frame);
    }
    QueueChildren(frame);
}

void FrameGetRootSize (MathVec2 * size) {
    *size = Size(RootRect());
}

// Goes through root coordinates, with 0 standing for the root on either side. Each component is
// written from its own source component, so out may be the same object as point.
void FrameMapPoint (MathVec2 * out, FrameId srcFrameId, const MathVec2 & point, FrameId dstFrameId) {
    ASSERT(srcFrameId != dstFrameId);
    Frame * src = LookupOrRoot(srcFrameId);
    Frame * dst = LookupOrRoot(dstFrameId);
    out->x = point.x + src->rect.m_client.x0 - dst->rect.m_client.x0;
    out->y = point.y + src->rect.m_client.y0 - dst->rect.m_client.y0;
}

// The reverse of IFramePointToNormalized: -0.5 in a width of 200 gives 50.
void FrameMapFromNormalized (MathVec2 * out, FrameId frameId, const MathVec2 & point) {
    MathVec2 s = Size(IFrameLookup(frameId)->rect.m_client);
    out->x = (point.x + 1) / 2 * s.x;
    out->y = (point.y + 1) / 2 * s.y;
}

void FrameSetPerspective (FrameId frameId, float fov, float zFar, uint32_t type) {
    Frame * frame = IFrameLookup(frameId);
    ASSERT(fov > 0.0f);
    ASSERT(zFar > 0.0f);
    GrTransformIdentity(0);
    const MathRect & v = frame->rect.m_visible;
    // An empty visible rect has no aspect ratio; the transform stays at identity.
    if (v.x1 <= v.x0 || v.y1 <= v.y0)
        return;
    // fov is given for type 0. It is converted at a fixed ratio, while the projection uses the
    // ratio of the visible rect.
    if (type != 0)
        fov = GrTransformConvertFov(fov, 1.3333334f, (EGrPerspectiveType)0, (EGrPerspectiveType)type);
    GrTransformPerspective(0, fov, zFar, (v.x1 - v.x0) / (v.y1 - v.y0), (EGrPerspectiveType)type);
}

void IFrameLayoutResetForTest () {
    Queue().m_list.ListUnlinkAll();
}
