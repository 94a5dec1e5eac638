// The effect floater.
#include "zq/ui/game/gmeffectfloater.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grtrans.h"

#include <algorithm>
#include <cmath>

namespace {

// A prepared key: its absolute time and one or two values.
struct Key {
    float time;
    // Governs the segment that ends at this key, not the one that starts there.
    uint32_t interpolation;
    float value[2];
};

struct Track {
    TArray<Key> keys{ 4 };
    // Keys are in time order, so the last one gives the length; a track of one key has length 0.
    float Length () const { return keys.Count() ? keys[keys.Count() - 1].time : 0; }
};

// Per-frame state, created on FRAME_MSG_CREATE, kept in the frame's param slot and deleted on
// FRAME_MSG_DESTROY. The three ...Value fields cache the tracks at `elapsed`; drawing and state
// queries read only them, so EvaluateAll must follow every change of `elapsed`.
struct Floater {
    FrameId frame;
    uint32_t style;
    float elapsed;
    float duration;
    bool finished;
    HGrModel model;
    MathRect rect;
    MathVec2 size;
    Track opacity, position, scale;
    float opacityValue;
    MathVec2 positionValue;
    float scaleValue;
};

// Copies the keys, so the caller's arrays are not needed after creation, and turns steps into
// running times: steps 0, 0.2, 0.3 become 0, 0.2, 0.5. Evaluate relies on at least one key and on
// times that never decrease.
void Prepare (Track * track, unsigned count, const GmFloaterScalarKey * scalars, const GmFloaterPointKey * points) {
    ASSERT(count && (scalars || points));
    float time = 0;
    for (unsigned i = 0; i < count; ++i) {
        Key key;
        if (scalars)
            key = { scalars[i].timeStep, scalars[i].interpolation, { scalars[i].value, 0 } };
        else
            key = { points[i].timeStep, points[i].interpolation, { points[i].x, points[i].y } };
        if (i == 0) {
            key.time = 0;
            key.interpolation = 0;
        } else {
            // A step back in time would make the search meaningless.
            time += key.time > 0 ? key.time : 0;
            key.time = time;
        }
        track->keys.ArrayAdd(key);
    }
}

// Maps progress u within a segment to the share of the later key's value: at u = 0.5 cubic gives
// 0.125 and cube root about 0.79.
float Weight (uint32_t interpolation, float u) {
    switch (interpolation) {
        case GM_FLOATER_INTERP_LINEAR:
            return u;
        case GM_FLOATER_INTERP_CUBIC:
            return u * u * u;
        case GM_FLOATER_INTERP_CUBE_ROOT:
            return std::pow(u, 0.33333334f);
        default:
            return 0;
    }
}

// For keys at 0, 0.2 and 0.5 with values 0.25, 4 and 1, t = 0.35 lies halfway through the last
// segment; with the cubic weight 0.125 the result is 4 - 3 * 0.125 = 3.625.
void Evaluate (const Track & track, float t, float out[2]) {
    const unsigned n = track.keys.Count();
    // The first key later than t, by bisection.
    unsigned lo = 0, hi = n;
    // The comparison is strict, so at exactly a key's time that key already counts as reached and
    // a held value jumps there.
    while (lo < hi) {
        const unsigned mid = (lo + hi) / 2;
        if (track.keys[mid].time > t)
            hi = mid;
        else
            lo = mid + 1;
    }
    // No later key: the last value stays. This is how a one-key track is constant and a short
    // track waits for the longer ones.
    if (lo == n) {
        out[0] = track.keys[n - 1].value[0];
        out[1] = track.keys[n - 1].value[1];
        return;
    }
    const Key & b = track.keys[lo];
    const Key & a = track.keys[lo ? lo - 1 : 0];
    const float span = b.time - a.time;
    const float w = lo && span > 0 ? Weight(b.interpolation, (t - a.time) / span) : 0;
    for (unsigned i = 0; i < 2; ++i)
        out[i] = a.value[i] + (b.value[i] - a.value[i]) * w;
}

void EvaluateAll (Floater * f) {
    float v[2];
    Evaluate(f->opacity, f->elapsed, v);
    f->opacityValue = v[0];
    Evaluate(f->position, f->elapsed, v);
    f->positionValue = { v[0], v[1] };
    Evaluate(f->scale, f->elapsed, v);
    f->scaleValue = v[0];
}

// Gives the centre of the image and its size. With parent fractions, scale 0.25 and size 32 in a
// parent 400 wide make a width of 3200. The parent is measured on each call, so a resize takes
// effect at the next draw.
void Placement (const Floater & f, MathVec2 * pos, MathVec2 * size) {
    *size = { f.scaleValue * f.size.x, f.scaleValue * f.size.y };
    *pos = f.positionValue;
    if (f.style & GM_FLOATER_STYLE_PARENT_FRACTIONS) {
        MathVec2 parentSize = { 0, 0 };
        FrameGetRects(f.frame, nullptr, nullptr, &parentSize, nullptr);
        *size = { size->x * parentSize.x, size->y * parentSize.y };
        *pos = { pos->x * parentSize.x, pos->y * parentSize.y };
    }
}

void Draw (const Floater & f, const FrameMsgUpdateContent & update) {
    ASSERT(f.model);
    if (!(update.invalidLayers & (1u << GM_EFFECT_FLOATER_LAYER)))
        return;
    // Both extents are divisors in the scale below.
    const float rw = f.rect.x1 - f.rect.x0, rh = f.rect.y1 - f.rect.y0;
    // A flat image covers nothing.
    if (!(rw > 0) || !(rh > 0))
        return;
    MathVec2 pos, size;
    Placement(f, &pos, &size);
    // Together these steps move the rect's centre to the origin, stretch the rect to the wanted
    // size and place its centre at pos, so a growing image expands evenly around its position.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { pos.x, pos.y, 0 });
    GrTransformScale3(GR_TRANSFORM_WORLD, { size.x / rw, size.y / rh, 1 });
    GrTransformTranslate(GR_TRANSFORM_WORLD, { -f.rect.x0 - rw / 2, -f.rect.y0 - rh / 2, 0 });
    GrModelSetTransform(f.model, 0);
    // Opacity goes into the top byte over white: 0.5 gives 127.5, rounded to 128, or 0x80ffffff.
    // It is clamped while still a float because converting an out-of-range value to an unsigned
    // integer is undefined.
    const float alpha = std::round(f.opacityValue * 255);
    const uint32_t color = 0x00ffffff | (uint32_t)(alpha < 0 ? 0 : alpha > 255 ? 255
                                                                               : alpha)
            << 24;
    GrModelSetColor(f.model, &color);
    HGrModel model = f.model;
    FrameAddModelContent(f.frame, 1, &model, GM_EFFECT_FLOATER_LAYER);
}

void Tick (Floater * f, float seconds) {
    if (f->finished)
        return;
    if (seconds > 0)
        f->elapsed += seconds;
    // Also true for a duration of 0, so a floater with only one-key tracks finishes on its first
    // tick. Setting elapsed to the duration makes the final values exact however long the tick
    // was.
    if (!(f->elapsed < f->duration)) {
        f->elapsed = f->duration;
        f->finished = true;
    }
    EvaluateAll(f);
    FrameInvalidate(f->frame);
    if (f->finished) {
        // The notification comes last because the parent may destroy the floater during it, which
        // frees f; nothing may use f afterwards.
        FrameUnsubscribe(f->frame, FRAME_MSG_TICK);
        FrameNotifyParent(f->frame, GM_EFFECT_FLOATER_NOTIFY_DONE, 0, nullptr);
    }
}

} // namespace

int32_t GmEffectFloaterProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.param)
        return FrameDefProc(hdr, msg, result);
    auto * f = static_cast<Floater *>(*hdr.param);
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            ASSERT(!f);
            // The message holds a pointer to the create record's pointer, hence the double
            // indirection.
            const auto * create = msg ? static_cast<const GmEffectFloaterCreate *>(*static_cast<void **>(msg)) : nullptr;
            ASSERT(create);
            f = new Floater{};
            *hdr.param = f;
            f->frame = hdr.frameId;
            f->style = hdr.style;
            f->model = create->model ? HandleDuplicateAs(create->model) : nullptr;
            f->rect = create->rect;
            f->size = create->size;
            FrameSetMouseFlags(hdr.frameId, 0, 0xffffffff);
            FrameSubscribe(hdr.frameId, FRAME_MSG_TICK);
            Prepare(&f->opacity, create->opacityCount, create->opacityKeys, nullptr);
            Prepare(&f->position, create->positionCount, nullptr, create->positionKeys);
            Prepare(&f->scale, create->scaleCount, create->scaleKeys, nullptr);
            // The longest track decides: 0.2 for opacity and 0.5 for scale make 0.5.
            f->duration = std::max(f->opacity.Length(), std::max(f->position.Length(), f->scale.Length()));
            // Fills the cached values for time 0, so a draw or query before the first tick finds
            // them set.
            EvaluateAll(f);
            break;
        }
        case FRAME_MSG_DESTROY:
            ASSERT(f);
            if (f->model)
                HandleClose(f->model);
            delete f;
            *hdr.param = nullptr;
            break;
        case GM_EFFECT_FLOATER_MSG_GET_STATE:
            if (!f || !msg)
                return 0;
            {
                auto * state = static_cast<GmEffectFloaterState *>(msg);
                *state = { f->elapsed, f->duration, f->opacityValue, f->positionValue, f->scaleValue, f->finished, {}, {} };
                Placement(*f, &state->drawPosition, &state->drawSize);
                return 1;
            }
        // Returns without the default handler, since the tick may have ended with the frame
        // destroyed.
        case FRAME_MSG_TICK:
            if (f && msg)
                Tick(f, static_cast<const FrameMsgTick *>(msg)->smoothed);
            return 0;
        case FRAME_MSG_UPDATE_CONTENT:
            if (f && msg && f->model)
                Draw(*f, *static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

// The state is cleared first, so a false return leaves zeros. The class is checked before sending
// because the message number is private to this frame class.
bool GmEffectFloaterGetState (FrameId floater, GmEffectFloaterState * state) {
    *state = {};
    if (!FrameIsValid(floater) || !FrameHasClass(floater, GmEffectFloaterProc))
        return false;
    return FrameSendMessage(floater, GM_EFFECT_FLOATER_MSG_GET_STATE, state, nullptr) == 1;
}
