// The progress bar: a current value against a maximum as a filled bar,
// with a fixed or an automatic text, animated at a rate.
#include "engine/controls/ctllocal.h"

#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/str.h"

#include <cmath>
#include <cwchar>

namespace {

// Layer numbers, not masks: they are shifted into bits when tested or invalidated. PARTS_ALL is a
// mask of CTL_PROGRESS_PART bits, which CTL_PROGRESS_MSG_INVALIDATE translates into layers.
constexpr uint32_t LAYER_BAR = 4;
constexpr uint32_t LAYER_TEXT = 6;
constexpr uint32_t PARTS_ALL = 7;

// One record per frame, made in FRAME_MSG_CREATE and freed in FRAME_MSG_DESTROY. A change of state
// doesn't draw: it invalidates parts by message, and the later content update sends
// CTL_PROGRESS_MSG_DRAW. Because both steps are messages, a procedure stacked on this one can
// answer them itself.
struct Progress {
    FrameId m_frameId = 0;
    // May be larger than m_max, since neither setter limits it; drawing and ticking deal with that
    // case.
    uint32_t m_curr = 0;
    uint32_t m_max = 100;
    // The sign is the direction; 0 means that nothing is animated.
    float m_incrementsPerSecond = 0;
    // Seconds that haven't yet made up a whole increment.
    float m_elapsed = 0;
    // Both arrays count the terminator. A count of 0 means no text was set, and a count of 1 is an
    // empty string.
    TArray<wchar_t> m_codedText{ 128 };
    TArray<wchar_t> m_displayText{ 128 };
    bool m_decoding = false; // the coded text waits for its decoded text

    bool AutoText () const { return FrameTestStyles(m_frameId, CTL_PROGRESS_AUTO_TEXT_STYLE_MASK) != 0; }
};

Progress * Get (const FrameMsgHdr & hdr) {
    ASSERT(hdr.param && *hdr.param);
    return static_cast<Progress *>(*hdr.param);
}

// The mask travels in the pointer value itself; there is no object behind it.
void Invalidate (FrameId frameId, uint32_t parts) {
    FrameSendMessage(frameId, CTL_PROGRESS_MSG_INVALIDATE, reinterpret_cast<void *>((uintptr_t)parts), nullptr);
}

// An automatic text is made from the numbers and has to be redrawn with the bar. A fixed text
// doesn't depend on them and is left alone.
void NumbersChanged (Progress * p) {
    Invalidate(p->m_frameId, p->AutoText() ? PARTS_ALL : CTL_PROGRESS_PART_BAR);
}

void SetCurr (Progress * p, uint32_t curr) {
    if (curr == p->m_curr)
        return;
    p->m_curr = curr;
    NumbersChanged(p);
}

// Called on each content update, so changed numbers need no formatting of their own. The longest
// result, two ten-digit numbers with " / " between them, fits the 64 characters easily.
void FormatAutoText (Progress * p) {
    wchar_t text[64];
    if (FrameTestStyles(p->m_frameId, CTL_PROGRESS_STYLE_TEXT_PERCENT)) {
        // A bar without a maximum shows 0%.
        const uint64_t percent = p->m_max ? (uint64_t)p->m_curr * 100 / p->m_max : 0;
        // The percentage is cut, not rounded: 2 of 3 shows 66%. It may pass 100, as 150 of 100
        // shows 150% beside a full bar. With a small maximum it can exceed 32 bits, hence the
        // limit before the cast.
        StrPrintf(text, arrsize(text), L"%u%%", percent > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)percent);
    } else {
        StrPrintf(text, arrsize(text), L"%u / %u", p->m_curr, p->m_max);
    }
    p->m_displayText.ArrayAssign(text, (unsigned)wcslen(text) + 1);
}

void Draw (FrameId frameId, const CtlProgressDraw & draw) {
    const FrameMsgUpdateContent & update = draw.update;
    const bool vertical = CtlProgressRectIsVertical(update.rect);
    if (update.invalidLayers & (1u << LAYER_BAR)) {
        // A value past the maximum fills the bar and no more.
        float fraction = draw.max ? (float)draw.curr / (float)draw.max : 0;
        if (fraction > 1)
            fraction = 1;
        // A vertical bar is turned on its side first, so that the filled part is worked out along
        // x in both cases. The bar { 0, 0, 20, 100 } becomes { 0, -20, 100, 0 }, half of it is {
        // 0, -20, 50, 0 }, and the model's rotation brings that back to x 0 to 20, y 0 to 50.
        MathRect r = update.rect;
        if (vertical)
            CtlProgressRotateRect(&r);
        const float fill[4] = { r.x0, r.y0, r.x0 + (r.x1 - r.x0) * fraction, r.y1 };
        HGrModel model = nullptr;
        // The model is asked for when it must be rotated, and may still come back null. The handle
        // received is closed after use.
        FrameAddElementContent(frameId, 1, 0, fill, LAYER_BAR, vertical ? &model : nullptr);
        if (model) {
            CtlProgressRotateModels(1, &model);
            HandleClose(model);
        }
        // Adding the element can run other code that destroys the frame, and then the text must
        // not be added.
        if (!FrameIsValid(frameId))
            return;
    }
    if ((update.invalidLayers & (1u << LAYER_TEXT)) && draw.text && !vertical) {
        const float height = update.rect.y1 - update.rect.y0;
        // The text is left out when the bar is too low for it: a style height of 20 needs at least
        // 17. Vertical bars get no text at all.
        if (0.85f * FrameGetTextStyleHeight(CTL_PROGRESS_TEXT_STYLE) <= height)
            FrameSendTextMessage(frameId, CTL_PROGRESS_MSG_DRAW_TEXT, draw.text, -1, &update.rect.x0, FRAME_TEXT_SINGLE_LINE, 0, 0, nullptr, nullptr);
    }
}

// Turns elapsed time into whole increments and ends the animation at 0 or at the maximum. A value
// already past the maximum is not moved; the animation just ends and the parent is told.
void Tick (Progress * p, float seconds) {
    if (p->m_incrementsPerSecond == 0)
        return;
    if (p->m_curr <= p->m_max) {
        const float rate = std::fabs(p->m_incrementsPerSecond);
        p->m_elapsed += seconds;
        // At 10 increments per second, 0.25 seconds give 2 whole ones. They use up 0.2 seconds and
        // the remaining 0.05 count towards the next tick, so slow rates and short ticks lose
        // nothing.
        const double whole = std::floor((double)p->m_elapsed * rate);
        if (whole < 1)
            return;
        // Limited before the cast, because converting a floating value that the integer type can't
        // hold is undefined.
        const uint32_t n = whole >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)whole;
        p->m_elapsed -= (float)((double)n / rate);
        // Compares the distance left instead of adding first, which could wrap around. The
        // subtraction can't wrap since m_curr is at most m_max here.
        if (p->m_incrementsPerSecond > 0)
            p->m_curr = p->m_max - p->m_curr > n ? p->m_curr + n : p->m_max;
        else
            p->m_curr = p->m_curr > n ? p->m_curr - n : 0;
        NumbersChanged(p);
        if (!FrameIsValid(p->m_frameId))
            return;
        // At least one increment was made, so the value has left the end it started from. Standing
        // at either end therefore means it has arrived.
        if (p->m_curr != 0 && p->m_curr != p->m_max)
            return;
    }
    // The rate is cleared and the tick dropped before the parent hears of it, so a parent that
    // answers by setting a new rate doesn't have it undone.
    p->m_incrementsPerSecond = 0;
    FrameUnsubscribe(p->m_frameId, FRAME_MSG_TICK);
    FrameNotifyParent(p->m_frameId, CTL_PROGRESS_NOTIFY_DONE, 0, nullptr);
}

// For bars with a fixed text; an automatic text would overwrite it at the next update. The old
// text stays on display until the decoded one arrives in FRAME_MSG_DECODED_TEXT.
void SetText (Progress * p, const wchar_t * coded) {
    const FrameId m_frameId = p->m_frameId;
    ASSERT(!FrameTestStyles(m_frameId, CTL_PROGRESS_AUTO_TEXT_STYLE_MASK));
    // Null removes the text. Clearing m_decoding as well makes a decoded text that arrives late be
    // ignored instead of bringing the removed one back.
    if (!coded) {
        p->m_codedText.ArraySetCount(0);
        p->m_displayText.ArraySetCount(0);
        p->m_decoding = false;
        Invalidate(p->m_frameId, CTL_PROGRESS_PART_TEXT);
        return;
    }
    const unsigned count = (unsigned)wcslen(coded) + 1;
    // The same coded text again would decode to what is already shown or awaited.
    if (p->m_codedText.Count() == count && !wmemcmp(p->m_codedText.Ptr(), coded, count))
        return;
    p->m_codedText.ArrayAssign(coded, count);
    // Set before the request, so that an answer coming back during the call is accepted too.
    p->m_decoding = true;
    FrameDecodeText(p->m_frameId, p->m_codedText.Ptr(), 0);
}

} // namespace

bool CtlProgressRectIsVertical (const MathRect & rect) {
    ASSERT(MathRectIsValid(rect));
    // Strictly taller than wide; a square counts as horizontal.
    return rect.y1 - rect.y0 > rect.x1 - rect.x0;
}

// Lays a vertical rectangle along x. The x edges change sign and places, so that the low edge
// still comes first: x from 0 to 20 becomes y from -20 to 0.
void CtlProgressRotateRect (MathRect * rect) {
    ASSERT(rect);
    ASSERT(CtlProgressRectIsVertical(*rect));
    const MathRect r = *rect;
    *rect = { r.y0, -r.x1, r.y1, -r.x0 };
}

void CtlProgressRotateModels (unsigned count, HGrModel const models[]) {
    // (x, y) of the turned rectangle lands on (-y, x) of the bar.
    static const float ROW0[4] = { 0, -1, 0, 0 };
    static const float ROW1[4] = { 1, 0, 0, 0 };
    static const float ROW2[4] = { 0, 0, 1, 0 };
    // The rotation reaches each model through the shared world transform, which is overwritten
    // here and not put back.
    for (unsigned i = 0; i < count; ++i) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformSetBasis(GR_TRANSFORM_WORLD, ROW0, ROW1, ROW2);
        GrModelSetTransform(models[i], 0);
    }
}

// Cases that return 0 are finished here, while those that break also go on to FrameDefProc. Before
// doing so they check that the frame still exists wherever another party may have destroyed it.
int32_t CtlProgressProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    const FrameId frameId = hdr.frameId;
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->baseProc = CtlDefProc;
            break;
        // The slot behind hdr.param owns the record and has to be empty at this point. Get relies
        // on it from here until the record is destroyed.
        case FRAME_MSG_CREATE: {
            ASSERT(hdr.param);
            ASSERT(!*hdr.param);
            Progress * p = CtlNewRecord<Progress>();
            p->m_frameId = frameId;
            *hdr.param = p;
            FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
            FrameSubscribe(frameId, FRAME_MSG_LANGUAGE);
            break;
        }
        case FRAME_MSG_DESTROY:
            CtlDeleteRecord(Get(hdr));
            *hdr.param = nullptr;
            break;
        case FRAME_MSG_UPDATE_CONTENT: {
            Progress * p = Get(hdr);
            if (p->AutoText())
                FormatAutoText(p);
            // A count of 1 is a lone terminator and is passed as null, so that Draw skips the
            // text. The text pointer refers to the record's own array.
            CtlProgressDraw draw = { *static_cast<const FrameMsgUpdateContent *>(msg), p->m_displayText.Count() > 1 ? p->m_displayText.Ptr() : nullptr, p->m_curr, p->m_max };
            FrameSendMessage(frameId, CTL_PROGRESS_MSG_DRAW, &draw, nullptr);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_MEASURE: {
            // Takes all the width on offer and one and a half text heights: 30 for a text height
            // of 20.
            FrameMsgMeasure & measure = *static_cast<FrameMsgMeasure *>(msg);
            *measure.size = { measure.width, 1.5f * FrameGetTextHeight(frameId) };
            break;
        }
        case FRAME_MSG_TEXT_STYLE: {
            Progress * p = Get(hdr);
            NumbersChanged(p);
            Invalidate(frameId, CTL_PROGRESS_PART_TEXT);
            // The measured height comes from the text height, so a new style needs a new layout as
            // well as a redraw.
            FrameInvalidateLayout(frameId);
            break;
        }
        case FRAME_MSG_DECODED_TEXT: {
            Progress * p = Get(hdr);
            const wchar_t * text = static_cast<const FrameMsgDecodedText *>(msg)->text;
            // Takes a text that was asked for and drops others, such as one whose source was
            // cleared in the meantime.
            if (!p->m_decoding || !text)
                break;
            p->m_decoding = false;
            p->m_displayText.ArrayAssign(text, (unsigned)wcslen(text) + 1);
            Invalidate(frameId, CTL_PROGRESS_PART_TEXT);
            break;
        }
        case FRAME_MSG_TICK: {
            Progress * p = Get(hdr);
            Tick(p, static_cast<const FrameMsgTick *>(msg)->raw);
            if (!FrameIsValid(frameId))
                return 0;
            break;
        }
        case FRAME_MSG_LANGUAGE: {
            Progress * p = Get(hdr);
            // The coded text is kept for this purpose: it is decoded again in the new language,
            // and the old display stays until the answer comes.
            if (p->m_codedText.Count()) {
                p->m_decoding = true;
                FrameDecodeText(frameId, p->m_codedText.Ptr(), 0);
            }
            break;
        }
        case CTL_PROGRESS_MSG_GET_CURR: {
            uint32_t * curr = static_cast<uint32_t *>(result);
            ASSERT(curr);
            *curr = Get(hdr)->m_curr;
            return 0;
        }
        case CTL_PROGRESS_MSG_GET_MAX: {
            uint32_t * max = static_cast<uint32_t *>(result);
            ASSERT(max);
            *max = Get(hdr)->m_max;
            return 0;
        }
        case CTL_PROGRESS_MSG_SET_CURR:
            SetCurr(Get(hdr), (uint32_t) reinterpret_cast<uintptr_t>(msg));
            return 0;
        // The rate comes by pointer, unlike the integers that travel in the pointer value. A
        // different rate starts with no time saved up; the same one again leaves the running
        // animation undisturbed. Setting 0 stops it without CTL_PROGRESS_NOTIFY_DONE.
        case CTL_PROGRESS_MSG_SET_RATE: {
            const float * incrementsPerSecond = static_cast<const float *>(msg);
            ASSERT(incrementsPerSecond);
            Progress * p = Get(hdr);
            if (*incrementsPerSecond != p->m_incrementsPerSecond) {
                p->m_incrementsPerSecond = *incrementsPerSecond;
                p->m_elapsed = 0;
                FrameSubscribe(frameId, FRAME_MSG_TICK);
            }
            return 0;
        }
        case CTL_PROGRESS_MSG_SET_MAX: {
            Progress * p = Get(hdr);
            const uint32_t max = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            if (max != p->m_max) {
                // The current value isn't adjusted, so it can end up past a lowered maximum.
                p->m_max = max;
                NumbersChanged(p);
            }
            return 0;
        }
        case CTL_PROGRESS_MSG_SET_PERCENT: {
            Progress * p = Get(hdr);
            // Taken of the maximum as it is now and cut: 50 percent of 7 is 3. The product needs
            // 64 bits, and since more than 100 percent is accepted the result is limited to 32.
            const uint64_t curr = (uint64_t)(uint32_t) reinterpret_cast<uintptr_t>(msg) * p->m_max / 100;
            SetCurr(p, curr > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)curr);
            return 0;
        }
        case CTL_PROGRESS_MSG_SET_TEXT:
            SetText(Get(hdr), static_cast<const wchar_t *>(msg));
            return 0;
        case CTL_PROGRESS_MSG_DRAW_TEXT:
            FrameAddTextContentRec(frameId, *static_cast<const FrameTextMsg *>(msg));
            return 0;
        case CTL_PROGRESS_MSG_DRAW:
            Draw(frameId, *static_cast<const CtlProgressDraw *>(msg));
            return 0;
        case CTL_PROGRESS_MSG_INVALIDATE: {
            const uint32_t parts = (uint32_t) reinterpret_cast<uintptr_t>(msg);
            // Other bits in the mask have no layer and are ignored; if none is left, nothing is
            // redrawn.
            uint32_t layers = 0;
            if (parts & CTL_PROGRESS_PART_BAR)
                layers |= 1u << LAYER_BAR;
            if (parts & CTL_PROGRESS_PART_TEXT)
                layers |= 1u << LAYER_TEXT;
            if (layers)
                FrameInvalidateLayers(frameId, layers);
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

uint32_t CtlProgressGetMax (FrameId frameId) {
    uint32_t max = 0;
    FrameSendMessage(frameId, CTL_PROGRESS_MSG_GET_MAX, nullptr, &max);
    return max;
}

// Hands over the address of its own parameter, so a receiver must read the rate during the call
// and not keep the pointer.
void CtlProgressSetRate (FrameId frameId, float incrementsPerSecond) {
    FrameSendMessage(frameId, CTL_PROGRESS_MSG_SET_RATE, &incrementsPerSecond, nullptr);
}
