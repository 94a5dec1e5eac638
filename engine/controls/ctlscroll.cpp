// The scroll bar: arrows, a track and a thumb over a range of positions of
// which a page shows at a time.
#include "engine/controls/ctllocal.h"

#include <cmath>

namespace {

// Kept apart so that a moving thumb can be redrawn without the track and the arrows.
constexpr uint32_t LAYER_BAR = 4;
constexpr uint32_t LAYER_THUMB = 5;
constexpr uint32_t TIMER_REPEAT = 0;

// The geometry of one axis; w and h are the bar's size.
class CtlScrollAxis {
public:
    virtual ~CtlScrollAxis() = default;
    virtual MathRect NextArrowRect (float a, float w, float h) const = 0;
    virtual MathRect PrevArrowRect (float a, float w, float h) const = 0;
    virtual MathRect TrackRect (float a, float b, float w, float h) const = 0;
    // The thumb spans the bar's full thickness just as the track does. Both take the end first and
    // then the start, which gives edges in rising order in either direction.
    MathRect ThumbRect (float a, float b, float w, float h) const { return TrackRect(a, b, w, h); }
    virtual bool IsBefore (float a, float b) const = 0;
    virtual float TrackEnd (float arrow, float w, float h) const = 0;
    virtual float TrackStart (float e, float w, float h) const = 0;
    virtual float Advance (float a, float b) const = 0;
    // The start while the thumb is dragged, kept inside the track.
    virtual float DragStart (float s, float e, float thumb, float mouse, float grab) const = 0;
    // The distance travelled from the track start to a coordinate.
    virtual float Travel (float s, float x) const = 0;
    virtual unsigned Axis () const = 0;
};

// y grows upwards, so the track starts at the larger value. A bar 200 high with arrows of 20 has
// its track start at 180 and its end at 20.
class CVertical : public CtlScrollAxis {
public:
    MathRect NextArrowRect (float a, float w, float) const override { return { 0, 0, w, a }; }
    MathRect PrevArrowRect (float a, float w, float h) const override { return { 0, a, w, h }; }
    MathRect TrackRect (float a, float b, float w, float) const override { return { 0, a, w, b }; }
    bool IsBefore (float a, float b) const override { return a > b; }
    // An arrow gets at most half of the bar. In a height of 30 with arrows of 20 both stop at 15
    // and the track between them is empty.
    float TrackEnd (float arrow, float, float h) const override { return MathMin(arrow, h / 2); }
    // Expects the result of TrackEnd and reflects it, so both arrows get the same length.
    float TrackStart (float e, float, float h) const override { return h - e; }
    float Advance (float a, float b) const override { return a - b; }
    // With the track from 180 to 20, a thumb of 40 and a grab of 10, a mouse at 100 puts the start
    // at 110. At 175 it is held at 180, and at 0 it is held at 60, where the thumb touches the
    // end.
    float DragStart (float s, float e, float thumb, float mouse, float grab) const override { return MathMin(s, MathMax(e + thumb, mouse + grab)); }
    float Travel (float s, float x) const override { return s - x; }
    unsigned Axis () const override { return 1; }
};

// The same geometry from left to right: with a width of 200 and arrows of 20 the track starts at
// 20 and ends at 180.
class CHorizontal : public CtlScrollAxis {
public:
    MathRect NextArrowRect (float a, float w, float h) const override { return { a, 0, w, h }; }
    MathRect PrevArrowRect (float a, float, float h) const override { return { 0, 0, a, h }; }
    MathRect TrackRect (float a, float b, float, float h) const override { return { b, 0, a, h }; }
    bool IsBefore (float a, float b) const override { return a < b; }
    float TrackEnd (float arrow, float w, float) const override { return MathMax(w - arrow, w / 2); }
    float TrackStart (float e, float w, float) const override { return w - e; }
    float Advance (float a, float b) const override { return a + b; }
    float DragStart (float s, float e, float thumb, float mouse, float grab) const override { return MathMax(s, MathMin(e - thumb, mouse - grab)); }
    float Travel (float s, float x) const override { return x - s; }
    unsigned Axis () const override { return 0; }
};

// Without state, so all bars share these two objects. A bar merely points at one and never frees
// it.
const CVertical s_vertical;
const CHorizontal s_horizontal;

// A movement under way: the signed number of positions asked for and the seconds spent on it so
// far.
struct Glide {
    int32_t distance;
    float elapsed;
};

// The state of one bar. What the user does never changes m_pos directly: the bar notifies its
// parent, and the position moves when the parent answers with CTL_SCROLL_MSG_SET_POS. Each setter
// passes the position through Clamp, so it always stays within the range and the last page.
struct CtlScroll {
    // The part held by the mouse button, or 0 for none. While it is the thumb, Measure places the
    // thumb by the mouse and not by m_pos.
    uint32_t m_element = 0;
    FrameId m_frame = 0;
    // Known from the last painting, so hit tests refer to what was last drawn.
    MathVec2 m_size = { 0, 0 };
    float m_mouse = 0;
    int32_t m_page = 0;
    int32_t m_pos = 0;
    CtlScrollRange m_range = { 0, 0 };
    const CtlScrollAxis * m_axis = nullptr;
    // Owned by the record, and null when no movement is under way.
    Glide * m_glide = nullptr;
    // The distance between the thumb's start and the mouse at the moment of the press. It keeps
    // the thumb from jumping to the pointer.
    float m_grab = 0;

    // Both ends belong to the range, so 0 to 99 counts 100. It is 64 bits wide because the full
    // 32-bit range has more members than an int32_t can hold.
    int64_t Count () const { return (int64_t)m_range.max - m_range.min + 1; }
    bool Paged () const { return m_page < Count(); }
    bool Reverse () const { return FrameTestStyles(m_frame, CTL_SCROLL_STYLE_REVERSE) != 0; }
    int32_t Clamp (int64_t pos) const {
        if (!Paged())
            return m_range.min;
        // The last position that still shows a full page: for 0 to 99 with a page of 10 it is 90.
        const int64_t last = (int64_t)m_range.max - m_page + 1;
        return (int32_t)(pos < m_range.min ? m_range.min : pos > last ? last
                                                                      : pos);
    }
    // Turns a position round for a reversed bar: in 0 to 99 with a page of 10, position 0 becomes
    // 90 and 90 becomes 0. Applying it twice gives the original, so drawing and reading the mouse
    // use the same formula.
    int64_t Mirror (int64_t pos) const { return Reverse() ? (int64_t)m_range.max + m_range.min - m_page - pos + 1 : pos; }
};

// The track runs from s to e and the thumb from start to end, in the axis's direction. The step is
// the distance the thumb moves for one position.
struct Geometry {
    float s, e, thumb, step, start, end;
};

CtlScroll * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<CtlScroll *>(*hdr.param);
}

// Starts from zeros, so a value that nobody fills in reads as "not set" and the caller uses its
// default.
CtlScrollMetrics Metrics (FrameId frameId) {
    CtlScrollMetrics m = { 0, 0 };
    FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_METRICS, nullptr, &m);
    return m;
}

// The one place where the thumb's position is worked out; painting, hit testing and dragging all
// use it and so agree with each other.
Geometry Measure (const CtlScroll * b) {
    const float w = b->m_size.x, h = b->m_size.y;
    const CtlScrollMetrics m = Metrics(b->m_frame);
    // Without a set length the arrows are as long as the bar is thick, which makes them square.
    const float arrow = m.arrowLength ? m.arrowLength : (b->m_axis->Axis() ? w : h);
    Geometry g;
    g.e = b->m_axis->TrackEnd(arrow, w, h);
    g.s = b->m_axis->TrackStart(g.e, w, h);
    // On a vertical bar the start is larger than the end, so the sign has to go.
    const float length = std::fabs(g.s - g.e);
    const int64_t n = b->Count();
    if (b->Paged()) {
        // Leaving the minimum size aside, a track of 160 with a page of 50 out of 100 gives a
        // thumb of 80 and a step of 80 / 50 = 1.6. At position 50 the thumb starts 80 along and
        // ends exactly at 160.
        g.thumb = length * (float)b->m_page / (float)n;
        // A thumb too small to grab is enlarged, but to no more than half of the track, so that it
        // can still move. The step is worked out afterwards from the room really left.
        if (g.thumb < CTL_SCROLL_MIN_THUMB)
            g.thumb = MathMin(length * 0.5f, CTL_SCROLL_MIN_THUMB);
        // Paged guarantees more positions than one page, so the divisor is at least 1.
        g.step = (length - g.thumb) / (float)(n - b->m_page);
    } else {
        // Everything fits: the thumb fills the track and can't move. The step of 0 is a sign that
        // PosFromMouse tests before it divides.
        g.thumb = length;
        g.step = 0;
    }
    if (b->m_element == CTL_SCROLL_ELEMENT_THUMB)
        g.start = b->m_axis->DragStart(g.s, g.e, g.thumb, b->m_mouse, b->m_grab);
    else
        g.start = b->m_axis->Advance(g.s, g.step * (float)b->Mirror(b->m_pos));
    g.end = b->m_axis->Advance(g.start, g.thumb);
    return g;
}

// Returns the part under a coordinate, or 0 outside the bar. The arrows are tested first, then the
// track on both sides of the thumb, so whatever is left is the thumb.
uint32_t HitTest (CtlScroll * b, float x) {
    const Geometry g = Measure(b);
    const float length = b->m_axis->Axis() ? b->m_size.y : b->m_size.x;
    if (x < 0 || x > length)
        return 0;
    const CtlScrollAxis & a = *b->m_axis;
    if (a.IsBefore(x, g.s))
        return CTL_SCROLL_ELEMENT_PREV;
    if (a.IsBefore(g.e, x))
        return CTL_SCROLL_ELEMENT_NEXT;
    if (a.IsBefore(x, g.start))
        return CTL_SCROLL_ELEMENT_TRACK_PREV;
    if (a.IsBefore(g.end, x))
        return CTL_SCROLL_ELEMENT_TRACK_NEXT;
    // A side effect that dragging depends on: the grab is recorded when the thumb is hit, before
    // the caller makes it the held element.
    b->m_grab = std::fabs(g.start - x);
    return CTL_SCROLL_ELEMENT_THUMB;
}

int32_t PosFromMouse (const CtlScroll * b, float x) {
    const Geometry g = Measure(b);
    // Takes the grab off the distance travelled and rounds to the nearest position: with a step of
    // 1.6, a travel of 90 and a grab of 10 give 80 / 1.6 = 50. A mouse beyond the ends gives a
    // value outside the range, which Clamp brings back.
    const int64_t d = g.step ? (int64_t)MathRound((b->m_axis->Travel(g.s, x) - b->m_grab) / g.step) : 0;
    return b->Clamp(b->Mirror(d));
}

// For the step and page notifications, whose direction is exchanged on a reversed bar. Positions
// are sent without it, as Mirror has already turned them.
void Notify (CtlScroll * b, uint32_t id, uint32_t value = 0) {
    if (b->Reverse()) {
        // Indexed by the notification id itself: 6 and 7 change places, and so do 8 and 9. The
        // table has to follow if those ids are ever renumbered.
        static const uint32_t SWAP[] = { 0, 0, 0, 0, 0, 0, 7, 6, 9, 8 };
        if (id >= CTL_SCROLL_NOTIFY_NEXT && id <= CTL_SCROLL_NOTIFY_PAGE_PREV)
            id = SWAP[id];
    }
    FrameNotifyParent(b->m_frame, id, value, nullptr);
}

void PartAction (CtlScroll * b) {
    // Acts while the pointer is over the part that was pressed and otherwise does nothing. This
    // also ends paging by itself: once the thumb has moved under the pointer, the hit is no longer
    // the track.
    if (HitTest(b, b->m_mouse) != b->m_element)
        return;
    switch (b->m_element) {
        case CTL_SCROLL_ELEMENT_NEXT:
            Notify(b, CTL_SCROLL_NOTIFY_NEXT);
            break;
        case CTL_SCROLL_ELEMENT_PREV:
            Notify(b, CTL_SCROLL_NOTIFY_PREV);
            break;
        case CTL_SCROLL_ELEMENT_TRACK_NEXT:
            Notify(b, CTL_SCROLL_NOTIFY_PAGE_NEXT);
            break;
        case CTL_SCROLL_ELEMENT_TRACK_PREV:
            Notify(b, CTL_SCROLL_NOTIFY_PAGE_PREV);
            break;
        default:
            // Not reached from the callers, which check that the element lies between
            // CTL_SCROLL_ELEMENT_NEXT and CTL_SCROLL_ELEMENT_TRACK_PREV.
            FATAL("No valid case for switch variable 'm_element'");
    }
}

void Paint (CtlScroll * b, const FrameMsgUpdateContent & update) {
    // Stored before Measure is called, since Measure reads the size from the record.
    b->m_size = { update.width, update.height };
    const float w = update.width, h = update.height;
    const Geometry g = Measure(b);
    const bool noThumb = FrameTestStyles(b->m_frame, CTL_SCROLL_STYLE_NO_THUMB) != 0;
    const CtlScrollAxis & a = *b->m_axis;
    auto request = [&] (uint32_t kind, const MathRect & r, uint32_t layer) {
        // Empty pieces are not requested, for example the track when two arrows fill a short bar.
        if (r.x1 - r.x0 > 0 && r.y1 - r.y0 > 0)
            FrameAddElementContent(b->m_frame, kind, 0, &r.x0, layer, nullptr);
    };
    if ((update.invalidLayers & (1u << LAYER_THUMB)) && !noThumb)
        request(4, a.ThumbRect(g.end, g.start, w, h), LAYER_THUMB);
    if (update.invalidLayers & (1u << LAYER_BAR)) {
        // CTL_SCROLL_STYLE_NO_THUMB leaves out the track as well, so just the two arrows are
        // drawn.
        if (!noThumb)
            request(3, a.TrackRect(g.e, g.s, w, h), LAYER_BAR);
        request(2, a.PrevArrowRect(g.s, w, h), LAYER_BAR);
        request(1, a.NextArrowRect(g.e, w, h), LAYER_BAR);
    }
}

// Leaves the tick subscription in place; the next Tick finds no glide and ends it.
void StopGlide (CtlScroll * b) {
    CtlDeleteRecord(b->m_glide);
    b->m_glide = nullptr;
}

// Moves a glide along by one tick. It tells the parent the new position and leaves m_pos alone, so
// the movement gets ahead only if the parent sets each position it is given.
void Tick (CtlScroll * b, float seconds) {
    Glide * glide = b->m_glide;
    if (!glide) {
        FrameUnsubscribe(b->m_frame, FRAME_MSG_TICK);
        return;
    }
    const float t0 = glide->elapsed;
    // Held at the full duration, so that a long last tick lands on the end of the curve and
    // doesn't run past it.
    const float t1 = MathMin(t0 + seconds, CTL_SCROLL_GLIDE_SECONDS);
    glide->elapsed = t1;
    // Fast at first and then slowing: the curve is 0.75 at 0.125 seconds and 1 at 0.25, so a
    // distance of 8 has covered 6 after half of that time. Beyond 0.25 it would fall again, which
    // ties these formulas to CTL_SCROLL_GLIDE_SECONDS; the two must be changed together.
    const float old = 1 - (1 - 4 * t0) * (1 - 4 * t0);
    const float now = 1 - (1 - 4 * t1) * (1 - 4 * t1);
    // Each step moves by the change of the rounded eased distance, so that
    // the steps add up to the whole distance.
    const int64_t moved = (int64_t)MathRound(now * (float)glide->distance) - (int64_t)MathRound(old * (float)glide->distance);
    const int32_t target = b->Clamp((int64_t)b->m_pos + moved);
    const FrameId frameId = b->m_frame;
    // A finished glide is removed before the parent is told, so a new one started in answer isn't
    // deleted. After the notification the record isn't touched again, because the parent may have
    // destroyed the frame.
    if (t1 >= CTL_SCROLL_GLIDE_SECONDS)
        StopGlide(b);
    FrameNotifyParent(frameId, CTL_SCROLL_NOTIFY_POS, (uint32_t)target, nullptr);
}

// Asks the parent for a position that brings a range into view, without changing m_pos here.
void ShowRange (CtlScroll * b, const CtlScrollRange & range) {
    ASSERT(range.max >= range.min);
    const bool before = range.min < b->m_pos;
    const bool after = (int64_t)b->m_pos + b->m_page < range.max;
    // Nothing is asked for when the range sticks out on both sides of the page or on neither.
    if (before == after)
        return;
    const bool fits = b->m_page >= (int64_t)range.max - range.min;
    // A range that begins before the page and is small enough is shown from its first position: at
    // position 20 with a page of 10, the range 5 to 8 asks for 5.
    const int64_t target = before != fits ? (int64_t)range.max - b->m_page : range.min;
    FrameNotifyParent(b->m_frame, CTL_SCROLL_NOTIFY_POS, (uint32_t)b->Clamp(target), nullptr);
}

// Reduces the mouse to the one coordinate that matters, the same one that m_mouse keeps.
float Along (const CtlScroll * b, const FrameMsgMouse & mouse) {
    return b->m_axis->Axis() ? mouse.y : mouse.x;
}

} // namespace

int32_t CtlScrollProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            CtlScroll * b = CtlNewRecord<CtlScroll>();
            b->m_frame = frameId;
            // The direction is read from the style once, at creation; changing the style later
            // doesn't turn the bar.
            b->m_axis = FrameTestStyles(frameId, CTL_SCROLL_STYLE_HORZ) ? static_cast<const CtlScrollAxis *>(&s_horizontal) : &s_vertical;
            *hdr.param = b;
            break;
        }
        case FRAME_MSG_DESTROY: {
            CtlScroll * b = Get(hdr);
            // The glide belongs to the record and has to go before the pointer to it is lost.
            StopGlide(b);
            CtlDeleteRecord(b);
            *hdr.param = nullptr;
            break;
        }
        // The plain look of the pieces that Paint requests: 1 and 2 are the next and previous
        // arrows, 3 is the track and 4 the thumb. The kind indexes the colours, so other kinds are
        // passed on before the table is read. A stacked procedure can answer first and draw its
        // own.
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & element = *static_cast<const FrameElement *>(msg);
            if (element.kind < 1 || element.kind > 4)
                break;
            static const uint32_t COLORS[] = { 0, 0xFF606060, 0xFF606060, 0xFFC8C8C8, 0xFF808080 };
            CtlAddSolid(frameId, { element.rect[0], element.rect[1], element.rect[2], element.rect[3] }, COLORS[element.kind], element.layer, element.model);
            return 0;
        }
        case FRAME_MSG_UPDATE_CONTENT:
            Paint(Get(hdr), *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_KEY_DOWN: {
            CtlScroll * b = Get(hdr);
            uint32_t id = 0;
            switch (static_cast<const FrameMsgKey *>(msg)->code) {
                case CTL_KEY_DOWN:
                case CTL_KEY_RIGHT:
                    id = CTL_SCROLL_NOTIFY_NEXT;
                    break;
                case CTL_KEY_LEFT:
                case CTL_KEY_UP:
                    id = CTL_SCROLL_NOTIFY_PREV;
                    break;
                case CTL_KEY_PAGE_DOWN:
                    id = CTL_SCROLL_NOTIFY_PAGE_NEXT;
                    break;
                case CTL_KEY_PAGE_UP:
                    id = CTL_SCROLL_NOTIFY_PAGE_PREV;
                    break;
                default:
                    break;
            }
            // Keys without a meaning here go on to the base procedure, while the others end here.
            if (!id)
                break;
            Notify(b, id);
            return 0;
        }
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            // Takes the press of button 0 with no other button held.
            if (mouse.button != 0 || mouse.buttonState != 1)
                break;
            CtlScroll * b = Get(hdr);
            // A press ends a running glide, which would otherwise go on moving the bar under the
            // user's hand.
            StopGlide(b);
            b->m_mouse = Along(b, mouse);
            b->m_element = HitTest(b, b->m_mouse);
            FrameInvalidate(frameId);
            // Relies on the arrows and track parts having consecutive values, with the thumb
            // outside them. A held arrow or track acts at once, then after
            // CTL_SCROLL_REPEAT_DELAY, and from then on every CTL_SCROLL_REPEAT.
            if (b->m_element >= CTL_SCROLL_ELEMENT_NEXT && b->m_element <= CTL_SCROLL_ELEMENT_TRACK_PREV) {
                PartAction(b);
                // The notification may have led the parent to destroy the frame, and a timer must
                // not be set on it then.
                if (!FrameIsValid(frameId))
                    return 0;
                FrameSetTimer(frameId, TIMER_REPEAT, CTL_SCROLL_REPEAT_DELAY);
            }
            break;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            if (!(mouse.buttonState & 1))
                break;
            CtlScroll * b = Get(hdr);
            const float x = Along(b, mouse);
            if (b->m_element == CTL_SCROLL_ELEMENT_THUMB) {
                // Compares what the old and the new mouse place stand for, so the parent is told
                // when the position changes and not at each small movement.
                const int32_t before = PosFromMouse(b, b->m_mouse);
                const int32_t now = PosFromMouse(b, x);
                b->m_mouse = x;
                // The thumb follows the mouse smoothly, even between two positions.
                FrameInvalidateLayers(frameId, 1u << LAYER_THUMB);
                if (now != before) {
                    FrameNotifyParent(frameId, CTL_SCROLL_NOTIFY_POS, (uint32_t)now, nullptr);
                    if (!FrameIsValid(frameId))
                        return 0;
                }
            }
            // Kept for arrows and track too, because the repeat tests the latest place: it pauses
            // when the pointer leaves the held part and goes on when it returns.
            b->m_mouse = x;
            break;
        }
        case FRAME_MSG_MOUSE_UP: {
            if (static_cast<const FrameMsgMouse *>(msg)->button != 0)
                break;
            // With nothing held, the thumb is drawn by m_pos again and settles on the position
            // that the parent last set.
            Get(hdr)->m_element = 0;
            FrameInvalidate(frameId);
            FrameKillTimer(frameId, TIMER_REPEAT);
            break;
        }
        case FRAME_MSG_TIMER:
            if (static_cast<const FrameMsgTimer *>(msg)->code == TIMER_REPEAT) {
                CtlScroll * b = Get(hdr);
                if (b->m_element >= CTL_SCROLL_ELEMENT_NEXT && b->m_element <= CTL_SCROLL_ELEMENT_TRACK_PREV) {
                    PartAction(b);
                    if (!FrameIsValid(frameId))
                        return 0;
                    // Set again after each repeat, even if the pointer was off the part and
                    // nothing was sent.
                    FrameSetTimer(frameId, TIMER_REPEAT, CTL_SCROLL_REPEAT);
                }
            }
            break;
        case FRAME_MSG_TICK:
            Tick(Get(hdr), static_cast<const FrameMsgTick *>(msg)->raw);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_MEASURE: {
            FrameMsgMeasure & measure = *static_cast<FrameMsgMeasure *>(msg);
            CtlScroll * b = Get(hdr);
            const CtlScrollMetrics m = Metrics(frameId);
            const float thickness = m.thickness ? m.thickness : 12;
            // Room for the two arrows: 30 for arrows of 15, or 24 when no length is set.
            float length = m.arrowLength ? 2 * m.arrowLength : 24;
            const bool vertical = b->m_axis->Axis() != 0;
            // With a thumb the bar takes the whole length on offer; without one, the arrows are
            // all it needs.
            if (!FrameTestStyles(frameId, CTL_SCROLL_STYLE_NO_THUMB))
                length = MathMax(length, vertical ? measure.height : measure.width);
            *measure.size = vertical ? MathVec2{ thickness, length } : MathVec2{ length, thickness };
            break;
        }
        case CTL_SCROLL_MSG_GET_ELEMENT: {
            uint32_t * element = static_cast<uint32_t *>(result);
            ASSERT(element);
            *element = Get(hdr)->m_element;
            return 0;
        }
        case CTL_SCROLL_MSG_GET_PAGE: {
            int32_t * size = static_cast<int32_t *>(result);
            ASSERT(size);
            *size = Get(hdr)->m_page;
            return 0;
        }
        case CTL_SCROLL_MSG_GET_POS: {
            int32_t * pos = static_cast<int32_t *>(result);
            ASSERT(pos);
            *pos = Get(hdr)->m_pos;
            return 0;
        }
        case CTL_SCROLL_MSG_GET_RANGE: {
            CtlScrollRange * range = static_cast<CtlScrollRange *>(result);
            ASSERT(range);
            *range = Get(hdr)->m_range;
            return 0;
        }
        case CTL_SCROLL_MSG_GLIDE: {
            CtlScroll * b = Get(hdr);
            // A glide that is still running is reused and started afresh, so what was left of its
            // distance is dropped. The message carries a signed number of positions from the
            // current one, not a target.
            if (!b->m_glide)
                b->m_glide = CtlNewRecord<Glide>();
            *b->m_glide = { (int32_t) reinterpret_cast<intptr_t>(msg), 0 };
            FrameSubscribe(frameId, FRAME_MSG_TICK);
            return 0;
        }
        case CTL_SCROLL_MSG_SHOW_RANGE: {
            const CtlScrollRange * range = static_cast<const CtlScrollRange *>(msg);
            ASSERT(range);
            ShowRange(Get(hdr), *range);
            return 0;
        }
        case CTL_SCROLL_MSG_SET_PAGE: {
            CtlScroll * b = Get(hdr);
            const int32_t page = (int32_t) reinterpret_cast<intptr_t>(msg);
            // A page shows at least one position, and the thumb's size depends on that.
            b->m_page = page < 1 ? 1 : page;
            // A larger page lowers the last position: for 0 to 99 at 90, going from a page of 10
            // to one of 20 moves the position to 80. The parent isn't notified of this.
            b->m_pos = b->Clamp(b->m_pos);
            FrameInvalidateLayers(frameId, 1u << LAYER_THUMB);
            return 0;
        }
        case CTL_SCROLL_MSG_SET_POS: {
            CtlScroll * b = Get(hdr);
            // Limits the position silently and sends nothing back, so a parent can call it from
            // its own CTL_SCROLL_NOTIFY_POS handler without starting a loop.
            b->m_pos = b->Clamp((int32_t) reinterpret_cast<intptr_t>(msg));
            FrameInvalidateLayers(frameId, 1u << LAYER_THUMB);
            return 0;
        }
        case CTL_SCROLL_MSG_SET_RANGE: {
            const CtlScrollRange * set = static_cast<const CtlScrollRange *>(msg);
            ASSERT(set);
            const CtlScrollRange & range = *set;
            ASSERT(range.max >= range.min);
            CtlScroll * b = Get(hdr);
            // The new range has to be in place first, as Clamp measures the old position against
            // it.
            b->m_range = range;
            b->m_pos = b->Clamp(b->m_pos);
            FrameInvalidateLayers(frameId, 1u << LAYER_THUMB);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The same test as Paged, made from outside through messages: true when the range holds more
// positions than one page shows. The 64-bit sum keeps very wide ranges from overflowing.
bool CtlScrollIsNeeded (FrameId frameId) {
    int32_t page = 0;
    CtlScrollRange range = { 0, 0 };
    FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_PAGE, nullptr, &page);
    FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_RANGE, nullptr, &range);
    return page < (int64_t)range.max - range.min + 1;
}

// The range must not be null; the handler asserts it.
void CtlScrollGetRange (CtlScrollRange * range, FrameId frameId) {
    FrameSendMessage(frameId, CTL_SCROLL_MSG_GET_RANGE, nullptr, range);
}
