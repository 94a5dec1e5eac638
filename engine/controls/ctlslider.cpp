// The slider: an integer value in a range, chosen by dragging the thumb,
// by holding a click beside it or with the arrow keys.
#include "engine/controls/ctllocal.h"

#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t FLAG_DRAGGING = 0x1;
// Layer numbers are bit positions in the invalid-layer masks, hence the shifts where they are
// used.
constexpr uint32_t LAYER_TRACK = 4;
constexpr uint32_t LAYER_THUMB = 5;
constexpr uint32_t TIMER_STEP = 0;

// State of one slider. It is created in FRAME_MSG_CREATE, hangs on the frame's param slot and is
// released in FRAME_MSG_DESTROY. The value is not stored: it is worked out from m_fraction and
// m_range whenever needed.
struct Slider {
    uint32_t m_flags;
    // Distance along the axis from the thumb's centre to the point where it was grabbed; used only
    // during a drag.
    float m_grabOffset;
    FrameId m_frame;
    CtlSliderRange m_range;
    // Position in the range from 0 to 1, written only by SetFraction. During a drag it may lie
    // between two whole values.
    float m_fraction;
    // Fraction under the pointer while a click beside the thumb is held; the step timer works
    // towards it.
    float m_target;
    MathVec2 m_thumbSize;
    // Frame size less thumb size on each axis, which is the distance the thumb can travel. Paint
    // sets it along with m_thumbSize, and dragging and hit tests rely on both.
    MathVec2 m_trackLength;
    // Owned handle, null until Paint has received a model; closed on repaint of the thumb and on
    // destroy.
    HGrModel m_thumbModel;

    bool Vertical () const { return FrameTestStyles(m_frame, CTL_SLIDER_STYLE_VERTICAL) != 0; }
    // The range's width; 0 for an empty range, which never steps.
    int64_t Span () const { return (int64_t)m_range.max - m_range.min; }
    float Step () const { return Span() > 0 ? 1.0f / (float)Span() : 0; }
    // Rounds to the nearest whole value: in the range 10 to 20, fraction 0.26 gives 10 + 3 = 13.
    // An empty range always yields min.
    int32_t ValueOf (float fraction) const { return Span() > 0 ? (int32_t)(m_range.min + (int64_t)MathRound(fraction * (float)Span())) : m_range.min; }
    int32_t Value () const { return ValueOf(m_fraction); }
    // The fraction of the whole value the thumb is drawn at.
    float DrawnFraction () const { return Span() > 0 ? (float)((int64_t)Value() - m_range.min) / (float)Span() : 0; }
    float Axis (const MathVec2 & v) const { return Vertical() ? v.y : v.x; }
};

// Valid only between create and destroy, while the param slot holds the record.
Slider * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<Slider *>(*hdr.param);
}

CtlSliderMetrics Metrics (FrameId frameId) {
    // The sizes are asked for by message, so whoever answers it decides them. They stay 0 if
    // nobody does.
    CtlSliderMetrics m = {};
    FrameSendMessage(frameId, CTL_SLIDER_MSG_GET_METRICS, nullptr, &m);
    return m;
}

void MoveThumb (Slider * s) {
    // With a model the thumb moves by its transform alone; without one the layer has to be painted
    // again.
    if (!s->m_thumbModel) {
        FrameInvalidateLayers(s->m_frame, 1u << LAYER_THUMB);
        return;
    }
    // Uses the rounded value, so the thumb jumps from value to value: with a span of 4, fraction
    // 0.3 is value 1 and is drawn at 0.25.
    const float along = s->Axis(s->m_trackLength) * s->DrawnFraction();
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, s->Vertical() ? MathVec3{ 0, along, 0 } : MathVec3{ along, 0, 0 });
    GrModelSetTransform(s->m_thumbModel, 0);
}

void SetFraction (Slider * s, float fraction, bool notify) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    if (fraction == s->m_fraction)
        return;
    const int32_t before = s->Value();
    s->m_fraction = fraction;
    MoveThumb(s);
    // The notification comes last because the parent may destroy the frame, and the record with
    // it. Callers must check FrameIsValid before they use the slider again.
    if (notify && s->Value() != before)
        FrameNotifyParent(s->m_frame, CTL_SLIDER_NOTIFY_CHANGED, (uint32_t)s->Value(), nullptr);
}

// A track no longer than the thumb holds every point at fraction 0.
float PointFraction (const Slider * s, float along) {
    const float length = s->Axis(s->m_trackLength);
    if (!(length > 0))
        return 0;
    // Half the thumb is taken off so that its centre lands on the point. With a travel of 100 and
    // a thumb of 16, a point at 58 gives (58 - 8) / 100 = 0.5.
    return std::clamp((along - s->Axis(s->m_thumbSize) / 2) / length, 0.0f, 1.0f);
}

// Takes one step only if it ends nearer to the target, which keeps the thumb from swinging around
// it. With a span of 4 and target 0.6 it goes 0.25, 0.5 and stops, since 0.75 would be farther
// away. False tells the callers not to set the timer again.
bool StepTowardsTarget (Slider * s) {
    const float step = s->Step();
    if (step == 0)
        return false;
    const float candidate = s->m_target > s->m_fraction ? s->m_fraction + step : s->m_fraction - step;
    if (!(std::fabs(candidate - s->m_target) < std::fabs(s->m_fraction - s->m_target)))
        return false;
    // The slider may be gone after this call, so nothing below reads it.
    SetFraction(s, candidate, true);
    return true;
}

// Where the thumb is drawn, centred across the axis; the press handler tests hits against it. It
// must agree with the layout in Paint and MoveThumb.
MathRect ThumbRect (const Slider * s, float w, float h) {
    const float along = s->Axis(s->m_trackLength) * s->DrawnFraction();
    if (s->Vertical())
        return { w / 2 - s->m_thumbSize.x / 2, along, w / 2 + s->m_thumbSize.x / 2, along + s->m_thumbSize.y };
    return { along, h / 2 - s->m_thumbSize.y / 2, along + s->m_thumbSize.x, h / 2 + s->m_thumbSize.y / 2 };
}

void Paint (Slider * s, const FrameMsgUpdateContent & update) {
    const CtlSliderMetrics m = Metrics(s->m_frame);
    const float w = update.width, h = update.height;
    // Stored before any drawing, because MoveThumb below already needs the new travel.
    s->m_thumbSize = { m.thumbWidth, m.thumbHeight };
    s->m_trackLength = { w - m.thumbWidth, h - m.thumbHeight };
    const bool vertical = s->Vertical();
    if (update.invalidLayers & (1u << LAYER_THUMB)) {
        HandleCloseSafe(s->m_thumbModel);
        s->m_thumbModel = nullptr;
        // The thumb is laid out at fraction 0 and MoveThumb then shifts the model to its place.
        // Adding the offset here too would count it twice.
        const float rect[4] = { vertical ? w / 2 - m.thumbWidth / 2 : 0, vertical ? 0 : h / 2 - m.thumbHeight / 2, vertical ? w / 2 + m.thumbWidth / 2 : m.thumbWidth, vertical ? m.thumbHeight : h / 2 + m.thumbHeight / 2 };
        FrameAddElementContent(s->m_frame, CTL_SLIDER_ELEMENT_THUMB, 0, rect, LAYER_THUMB, &s->m_thumbModel);
        if (!FrameIsValid(s->m_frame))
            return;
        // Without a model MoveThumb would invalidate the very layer being painted.
        if (s->m_thumbModel)
            MoveThumb(s);
    }
    if (update.invalidLayers & (1u << LAYER_TRACK)) {
        const float t = m.trackThickness;
        // The track runs the full length of the frame and is centred across it.
        const float rect[4] = { vertical ? w / 2 - t / 2 : 0, vertical ? 0 : h / 2 - t / 2, vertical ? w / 2 + t / 2 : w, vertical ? h : h / 2 + t / 2 };
        FrameAddElementContent(s->m_frame, CTL_SLIDER_ELEMENT_TRACK, 0, rect, LAYER_TRACK, nullptr);
    }
}

// Ends a drag or a held click, and reports the final value in both cases.
void Release (Slider * s, float along) {
    int32_t value;
    if (s->m_flags & FLAG_DRAGGING) {
        value = s->ValueOf(PointFraction(s, along - s->m_grabOffset));
        // Snaps the free fraction to the whole value: with a span of 4, a release at 0.3 is stored
        // as 0.25. No CHANGED is sent here, as RELEASED carries the value.
        SetFraction(s, s->Span() > 0 ? (float)((int64_t)value - s->m_range.min) / (float)s->Span() : 0, false);
        s->m_flags &= ~FLAG_DRAGGING;
    } else {
        value = s->Value();
        FrameKillTimer(s->m_frame, TIMER_STEP);
    }
    // Comes after the flag and the timer are cleared, since the parent may destroy the slider in
    // response.
    FrameNotifyParent(s->m_frame, CTL_SLIDER_NOTIFY_RELEASED, (uint32_t)value, nullptr);
}

} // namespace

// Cases that break go on to FrameDefProc, those that return end the message here. After any step
// that can reach the parent, the frame is checked first, so that a destroyed one is not passed on.
int32_t CtlSliderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param && !*hdr.param);
            Slider * s = CtlNewRecord<Slider>();
            s->m_frame = frameId;
            // The message holds a pointer to the caller's range, which may be null; the range is
            // copied, not kept by reference.
            if (const CtlSliderRange * range = *static_cast<const CtlSliderRange * const *>(msg)) {
                ASSERT(range->min <= range->max);
                s->m_range = *range;
            }
            *hdr.param = s;
            break;
        }
        case FRAME_MSG_DESTROY: {
            Slider * s = Get(hdr);
            HandleCloseSafe(s->m_thumbModel);
            CtlDeleteRecord(s);
            *hdr.param = nullptr;
            break;
        }
        case FRAME_MSG_ADD_ELEMENT: {
            const FrameElement & element = *static_cast<const FrameElement *>(msg);
            if (element.kind != CTL_SLIDER_ELEMENT_TRACK && element.kind != CTL_SLIDER_ELEMENT_THUMB)
                break;
            // A disabled thumb takes the colour of the track.
            const uint32_t color = element.kind == CTL_SLIDER_ELEMENT_TRACK || !FrameIsEnabled(frameId) ? 0xffc8c8c8 : 0xff808080;
            CtlAddSolid(frameId, { element.rect[0], element.rect[1], element.rect[2], element.rect[3] }, color, element.layer, element.model);
            return 0;
        }
        case FRAME_MSG_UPDATE_CONTENT:
            Paint(Get(hdr), *static_cast<const FrameMsgUpdateContent *>(msg));
            if (!FrameIsValid(frameId))
                return 0;
            break;
        case FRAME_MSG_KEY_DOWN: {
            Slider * s = Get(hdr);
            switch (static_cast<const FrameMsgKey *>(msg)->code) {
                case CTL_KEY_DOWN:
                case CTL_KEY_RIGHT:
                    // At either end the clamp leaves the fraction as it was, so the key changes
                    // nothing and raises nothing. The same holds for an empty range, whose step is
                    // 0.
                    SetFraction(s, s->m_fraction + s->Step(), true);
                    break;
                case CTL_KEY_LEFT:
                case CTL_KEY_UP:
                    SetFraction(s, s->m_fraction - s->Step(), true);
                    break;
                default:
                    break;
            }
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            if (mouse.button != 0)
                break;
            // PRESSED goes out before the slider changes. The record is fetched only after the
            // check below, because the parent may have destroyed the frame.
            FrameNotifyParent(frameId, CTL_SLIDER_NOTIFY_PRESSED, 0, nullptr);
            if (!FrameIsValid(frameId))
                return 0;
            Slider * s = Get(hdr);
            MathVec2 size = {};
            FrameGetRects(frameId, nullptr, &size, nullptr, nullptr);
            const MathRect thumb = ThumbRect(s, size.x, size.y);
            const float along = s->Vertical() ? mouse.y : mouse.x;
            if (mouse.x >= thumb.x0 && mouse.x < thumb.x1 && mouse.y >= thumb.y0 && mouse.y < thumb.y1) {
                // Remembering where the thumb was grabbed keeps it from jumping its centre to the
                // pointer.
                s->m_grabOffset = along - (s->Vertical() ? (thumb.y0 + thumb.y1) / 2 : (thumb.x0 + thumb.x1) / 2);
                s->m_flags |= FLAG_DRAGGING;
                SetFraction(s, PointFraction(s, along - s->m_grabOffset), true);
            } else {
                s->m_target = PointFraction(s, along);
                // The first step is taken at once and the timer handles the rest after a longer
                // delay. The frame is checked before the timer is set, as the step may have
                // notified the parent.
                if (StepTowardsTarget(s) && FrameIsValid(frameId))
                    FrameSetTimer(frameId, TIMER_STEP, CTL_SLIDER_REPEAT_DELAY);
            }
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_MOUSE_MOVE: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            Slider * s = Get(hdr);
            const float along = s->Vertical() ? mouse.y : mouse.x;
            // A drag follows the pointer directly; a held click beside the thumb only moves the
            // target, and the timer does the stepping.
            if (s->m_flags & FLAG_DRAGGING)
                SetFraction(s, PointFraction(s, along - s->m_grabOffset), true);
            else if (mouse.buttonState & 1)
                s->m_target = PointFraction(s, along);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_MOUSE_UP: {
            const FrameMsgMouse & mouse = *static_cast<const FrameMsgMouse *>(msg);
            if (mouse.button != 0)
                break;
            Slider * s = Get(hdr);
            Release(s, s->Vertical() ? mouse.y : mouse.x);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_TIMER:
            if (static_cast<const FrameMsgTimer *>(msg)->code == TIMER_STEP) {
                Slider * s = Get(hdr);
                // The step also serves as the interval, so crossing the whole range takes about
                // the same time for any span: ten steps of 0.1 or a hundred of 0.01. No new timer
                // is set once the target is reached.
                if (StepTowardsTarget(s) && FrameIsValid(frameId))
                    FrameSetTimer(frameId, TIMER_STEP, s->Step());
                if (!FrameIsValid(frameId))
                    return 0;
            }
            break;
        case FRAME_MSG_MEASURE: {
            const CtlSliderMetrics m = Metrics(frameId);
            Slider * s = Get(hdr);
            MathVec2 & size = *static_cast<FrameMsgMeasure *>(msg)->size;
            if (s->Vertical()) {
                size.x = MathMax(m.trackThickness, m.thumbWidth);
                // The preferred length grows with the range, by half the thickness per value: a
                // span of 10 and a thickness of 16 give 80.
                size.y = (float)s->Span() * size.x * 0.5f;
            } else {
                size.y = MathMax(m.trackThickness, m.thumbHeight);
                size.x = (float)s->Span() * size.y * 0.5f;
            }
            break;
        }
        case FRAME_MSG_TEXT_STYLE:
            FrameInvalidateLayout(frameId);
            break;
        case FRAME_MSG_ENABLE:
            // The thumb's colour follows the enabled state.
            FrameInvalidateLayers(frameId, 1u << LAYER_THUMB);
            break;
        case CTL_SLIDER_MSG_SET_RANGE: {
            const CtlSliderRange * range = static_cast<const CtlSliderRange *>(msg);
            ASSERT(range);
            ASSERT(range->min <= range->max);
            // The fraction is kept, so the value shifts with the range without a notification: 5
            // in 0 to 10 becomes 10 in 0 to 20.
            Get(hdr)->m_range = *range;
            FrameInvalidateLayers(frameId, 1u << LAYER_THUMB);
            FrameUpdateLayout(frameId);
            return 0;
        }
        case CTL_SLIDER_MSG_SET_VALUE: {
            Slider * s = Get(hdr);
            const CtlSliderRange & m_range = s->m_range;
            // The value is carried in the pointer, and the signed cast preserves negative numbers.
            const int32_t value = (int32_t) reinterpret_cast<intptr_t>(msg);
            ASSERT(value >= m_range.min);
            ASSERT(value <= m_range.max);
            // Setting the value by message does not notify the parent, so an owner can set it from
            // its own CHANGED handler without starting a loop.
            SetFraction(s, s->Span() > 0 ? (float)((int64_t)value - s->m_range.min) / (float)s->Span() : 0, false);
            return 0;
        }
        case CTL_SLIDER_MSG_GET_VALUE: {
            int32_t * value = static_cast<int32_t *>(result);
            ASSERT(value);
            *value = Get(hdr)->Value();
            return 0;
        }
        case CTL_SLIDER_MSG_GET_METRICS:
            ASSERT(result);
            *static_cast<CtlSliderMetrics *>(result) = { 4.0f, 16.0f, 8.0f };
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t CtlSliderGetValue (FrameId frameId) {
    // Stays 0 if no handler fills it in.
    int32_t value = 0;
    FrameSendMessage(frameId, CTL_SLIDER_MSG_GET_VALUE, nullptr, &value);
    return value;
}

void CtlSliderSetValue (FrameId frameId, int32_t value) {
    FrameSendMessage(frameId, CTL_SLIDER_MSG_SET_VALUE, reinterpret_cast<void *>((intptr_t)value), nullptr);
}

void CtlSliderSetRange (FrameId frameId, int32_t min, int32_t max) {
    // A local is enough here, since the slider copies the range while handling the message.
    CtlSliderRange range = { min, max };
    FrameSendMessage(frameId, CTL_SLIDER_MSG_SET_RANGE, &range, nullptr);
}
