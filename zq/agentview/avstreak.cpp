/*
 * Builds and animates ribbons that trail two attachment points of a model. StreakCreate checks the
 * request, samples the points and puts a new object on the module's live list. Each frame
 * StreakUpdateAll gathers a streak's dead segment slots in a shared scratch list, then
 * StreakUpdate fades the old segments, emits the ones now due into free slots and uploads the
 * vertices. Finished streaks leave the list, and the models of the others go to the caller. A
 * reference count, shared by the list and the caller's handle, decides when an object and its
 * engine handles are released.
 */
#include "zq/agentview/avstreak.h"

#include "zq/agentview/avutil.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"
#include "zq/const/const.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Lives by its reference count: the live list holds one reference and a returned handle another.
// In the pairs older and previous the index is the side of the ribbon, the same as the trail
// point's.
struct StreakObject {
    unsigned refs = 0;
    float m_age = 0;
    const StreakClass * cls = nullptr;
    uint8_t classAlpha = 0;
    float m_createRate = 0;
    HGrDynaset dynaset = nullptr;
    float fadeRate = 0;
    float fadeTime = 0;
    HGrModel model = nullptr;
    MathVec3 older[2] = {};
    MathVec3 previous[2] = {};
    // Slot of the newest segment, from which the next one continues; -1 when there is none or it
    // has faded out.
    int lastSegment = -1;
    MathVec3 boxMax = {};
    MathVec3 boxMin = {};
    HModel source = nullptr;
    unsigned created = 0;
    // Six vertices per slot. Faded slots are reused, so a slot's position says nothing about its
    // age and there can be fewer slots than created.
    std::vector<StreakVertex> vertices;
    bool live = false;
};

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr uint32_t STREAK_SOLID_COLOR = 0xffc04040;
constexpr uint32_t STREAK_TEX_OP = 7;
constexpr uint32_t STREAK_TEX_FLAGS = 66;
constexpr uint32_t STREAK_MATERIAL_FLAGS = 194;
// The model's render flags word.
constexpr uint32_t STREAK_RENDER_FLAGS = 2;

// Rows: max segments, fade time, texture file, hue, saturation, value,
// alpha.
const StreakClass s_streakClass[STREAK_CLASSES] = {
    { 0, 0, 0, 0, 0, 0, 0 },
    { 128, 0.1f, 0, 0, 156, 100, 32 },
    { 128, 0.1f, 0, 0, 156, 100, 64 },
    { 128, 0.3f, 0, 19, 0, 246, 128 },
    { 128, 0.3f, 0, 6, 50, 10, 128 },
    { 128, 0.2f, 9192, 35, 10, 30, 192 },
    { 128, 0.2f, 9192, 0, 0, 0, 192 },
    { 128, 0.2f, 85014, 91, 4, 249, 192 },
    { 128, 0.2f, 85014, 39, 98, 0, 192 },
    { 128, 1.5f, 9192, 136, 136, 136, 200 },
    { 128, 0.5f, 0, 46, 20, 125, 100 },
    { 128, 1.0f, 9192, 254, 120, 120, 128 },
};

std::vector<StreakObject *> s_live;
std::vector<unsigned> s_freeIndices;

void ResetBox (StreakObject * s) {
    // An inverted box: the first finite point grown into it becomes both corners, so an empty box
    // needs no special case.
    s->boxMax = { -INF, -INF, -INF };
    s->boxMin = { INF, INF, INF };
}

void GrowBox (StreakObject * s, const MathVec3 & p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return;
    s->boxMin = { std::min(s->boxMin.x, p.x), std::min(s->boxMin.y, p.y), std::min(s->boxMin.z, p.z) };
    s->boxMax = { std::max(s->boxMax.x, p.x), std::max(s->boxMax.y, p.y), std::max(s->boxMax.z, p.z) };
}

void Destroy (StreakObject * s) {
    if (s->source)
        HandleClose(s->source);
    if (s->model)
        HandleClose(s->model);
    if (s->dynaset)
        HandleClose(s->dynaset);
    delete s;
}

void Release (StreakObject * s) {
    if (--s->refs == 0)
        Destroy(s);
}

// The class's texture file, or a solid colour for a class without one or
// whose file does not load, shifted by the class's colour.
HGrTexture ClassTexture (const StreakClass & cls) {
    HGrTexture texture = nullptr;
    if (cls.textureFile) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(cls.textureFile, path);
        // Modification is requested because the colour shift below alters the texture once it
        // exists; the solid colour goes through the same shift.
        texture = GrTextureCreateFromFile(path, GR_TEXTURE_ENABLE_MODIFICATION);
        if (!texture)
            AvLog(2, "Streak texture %u not loaded: a solid colour instead", cls.textureFile);
    }
    if (!texture) {
        const uint32_t color = STREAK_SOLID_COLOR;
        texture = GrTextureCreateSolidEx(&color, GR_TEXTURE_ENABLE_MODIFICATION);
    }
    if (texture) {
        const ConstColorAdjust hsv = ConstColorUnpackHsv(cls.hue, cls.saturation, cls.value);
        GrTextureAdjustColor(texture, 0, 1, hsv.hue, hsv.saturation, hsv.value);
    }
    return texture;
}

// The streak's state from its class and its source's trail points, and
// its model.
void StreakInit (StreakObject * s, const StreakClass & cls, float duration, HModel source, const MathVec3 points[2]) {
    s->cls = &cls;
    s->classAlpha = cls.alpha;
    // StreakCreate has already refused a zero duration and a zero fade time, the two divisors
    // here. Class 3 over 0.5 s gives 128 / 0.5 = 256 segments a second, and its alpha falls by 128
    // / 0.3, about 427, a second.
    s->m_createRate = (float)cls.maxSegments / duration;
    s->fadeTime = cls.fadeTime;
    s->fadeRate = (float)cls.alpha / cls.fadeTime;
    ResetBox(s);
    s->source = HandleDuplicateAs(source);
    s->older[0] = s->previous[0] = points[0];
    s->older[1] = s->previous[1] = points[1];
    s->dynaset = GrDynasetCreate(STREAK_FVF, 0);
    // A failure from here on leaves the model null and is not reported: the streak still emits,
    // fades and finishes, but is never appended for drawing.
    if (!s->dynaset)
        return;
    HGrTexture texture = ClassTexture(*s->cls);
    if (!texture)
        return;
    uint32_t texOp = STREAK_TEX_OP;
    uint32_t texFlags = STREAK_TEX_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, STREAK_MATERIAL_FLAGS, 0);
    HandleClose(texture);
    if (!material)
        return;
    HGrGeoset geoset = reinterpret_cast<HGrGeoset>(s->dynaset);
    s->model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(material);
    if (!s->model)
        return;
    GrModelSetLayer(s->model, STREAK_RENDER_FLAGS);
    // The segments are written in world space: the model's one world slot
    // holds the identity (a model whose slot is never set draws nothing).
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(s->model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

uint8_t Alpha (uint32_t color) {
    return (uint8_t)(color >> 24);
}

uint32_t WithAlpha (uint32_t color, int alpha) {
    return (color & 0x00ffffff) | ((uint32_t)alpha << 24);
}

// Writes one segment into slot target, which must already exist in vertices. It starts where the
// last segment ended, in position and alpha, so that no seam shows, or at the previous sample with
// full class alpha when there is no segment to continue.
void StreakWriteSegment (StreakObject * s, const MathVec3 current[2], float f, unsigned target) {
    MathVec3 start[2];
    int startAlpha[2];
    if (s->lastSegment >= 0) {
        const StreakVertex * last = &s->vertices[(size_t)s->lastSegment * STREAK_SEGMENT_VERTICES];
        start[0] = { last[5].x, last[5].y, last[5].z };
        start[1] = { last[4].x, last[4].y, last[4].z };
        startAlpha[0] = Alpha(last[5].color);
        startAlpha[1] = Alpha(last[4].color);
    } else {
        start[0] = s->previous[0];
        start[1] = s->previous[1];
        startAlpha[0] = startAlpha[1] = s->classAlpha;
    }
    MathVec3 end[2];
    int endAlpha[2];
    for (unsigned side = 0; side < 2; ++side) {
        end[side] = f == 1 ? current[side] : StreakCurvePoint(s->older[side], s->previous[side], current[side], f);
        // Alpha climbs back to the class value over the frame's segments. From a faded 64 towards
        // 128 in two segments, the first ends at 64 + 0.5 * 64 = 96, and the second starts at 96
        // and ends at 128.
        endAlpha[side] = (int)std::lround(startAlpha[side] + f * (s->classAlpha - startAlpha[side]));
    }
    // Texture u follows the running count, not the slot, so the pattern continues across reused
    // slots: the third segment spans 0.2 to 0.3.
    const float u0 = 0.1f * (float)s->created;
    const float u1 = u0 + 0.1f;
    const uint32_t rgb = 0x00ffffff;
    auto vertex = [&] (const MathVec3 & p, int alpha, float u, float v) {
        return StreakVertex{ p.x, p.y, p.z, WithAlpha(rgb, alpha), u, v };
    };
    // (start 1, start 2, end 2) and (start 1, end 2, end 1).
    StreakVertex * out = &s->vertices[(size_t)target * STREAK_SEGMENT_VERTICES];
    out[0] = vertex(start[0], startAlpha[0], u0, 0);
    out[1] = vertex(start[1], startAlpha[1], u0, 1);
    out[2] = vertex(end[1], endAlpha[1], u1, 1);
    out[3] = vertex(start[0], startAlpha[0], u0, 0);
    out[4] = vertex(end[1], endAlpha[1], u1, 1);
    out[5] = vertex(end[0], endAlpha[0], u1, 0);
    GrowBox(s, end[0]);
    GrowBox(s, end[1]);
}

// Whether the streak has finished.
bool StreakUpdate (StreakObject * s, float seconds) {
    bool finished = true;
    const unsigned segments = (unsigned)(s->vertices.size() / STREAK_SEGMENT_VERTICES);
    if (segments) {
        const int fade = (int)std::lround(seconds * s->fadeRate);
        for (unsigned i = 0; i < segments; ++i) {
            StreakVertex * v = &s->vertices[(size_t)i * STREAK_SEGMENT_VERTICES];
            // Slots dead on entry are in the free list already; listing one twice would let two
            // segments share a slot.
            const bool wasDead = Alpha(v[2].color) == 0 && Alpha(v[5].color) == 0;
            // Corners 3 and 4 repeat 0 and 2, so they are copied below. The clamp keeps the 8-bit
            // alpha from wrapping: class 3 in steps of 0.1 s fades by 43 and goes 128, 85, 42, 0.
            for (unsigned k : { 0u, 1u, 2u, 5u })
                v[k].color = WithAlpha(v[k].color, std::max(0, Alpha(v[k].color) - fade));
            v[3].color = v[0].color;
            v[4].color = v[2].color;
            // The end corners decide because they are never fainter than the start ones: alpha
            // rises from a segment's start towards the class value.
            if (Alpha(v[2].color) == 0 && Alpha(v[5].color) == 0) {
                if (!wasDead) {
                    s_freeIndices.push_back(i);
                    // The slot may now be overwritten, so the next segment must not take its start
                    // from it.
                    if ((int)i == s->lastSegment)
                        s->lastSegment = -1;
                }
            } else {
                finished = false;
            }
        }
    }
    // Before the first segment there is nothing visible, and without this a slowly emitting streak
    // would count as finished on its first update.
    if (s->created == 0)
        finished = false;
    s->m_age += seconds;
    // Segments owed by this age: at 256 a second, 0.1 s gives 25.6, so 25, and 0.2 s gives 51, so
    // 26 more. The cap comes before the conversion and keeps the value within the range of
    // unsigned.
    const unsigned due = (unsigned)std::floor(std::min(s->m_age * s->m_createRate, (float)s->cls->maxSegments));
    if (s->created < due) {
        MathVec3 current[2];
        // Lost points end the streak even while segments are visible, but this is noticed only
        // when a segment is due.
        if (!AvGetAttachPoints(s->source, STREAK_TRAIL_KEY, 2, current) || current[1].x == INF) {
            finished = true;
        } else {
            finished = false;
            if (s->created == 0) {
                GrowBox(s, s->previous[0]);
                GrowBox(s, s->previous[1]);
            }
            const unsigned count = due - s->created;
            const float step = 1.0f / (float)count;
            for (unsigned n = 1; n <= count; ++n) {
                // The last fraction is exactly 1, which step * n might miss by rounding;
                // StreakWriteSegment tests for 1 to end on the sampled points themselves.
                const float f = n == count ? 1.0f : step * (float)n;
                unsigned target;
                if (!s_freeIndices.empty()) {
                    target = s_freeIndices.back();
                    s_freeIndices.pop_back();
                } else {
                    target = (unsigned)(s->vertices.size() / STREAK_SEGMENT_VERTICES);
                    s->vertices.resize(s->vertices.size() + STREAK_SEGMENT_VERTICES);
                }
                StreakWriteSegment(s, current, f, target);
                ++s->created;
                s->lastSegment = (int)target;
            }
            s->older[0] = s->previous[0];
            s->older[1] = s->previous[1];
            s->previous[0] = current[0];
            s->previous[1] = current[1];
        }
    }
    if (s->dynaset && !s->vertices.empty()) {
        void * out = GrDynasetLockVertices(s->dynaset, (unsigned)s->vertices.size());
        std::copy(s->vertices.begin(), s->vertices.end(), static_cast<StreakVertex *>(out));
        GrDynasetUnlockVertices(s->dynaset, s->boxMin, s->boxMax);
    }
    return finished;
}

} // namespace

const StreakClass & StreakGetClass (unsigned streakClass) {
    return s_streakClass[std::min(streakClass, STREAK_CLASSES - 1)];
}

// The weights add up to 1 for any f, so shifting all three points shifts the result equally. At f
// = 0.5 they are -0.09375, 0.6875 and 0.40625: x values of 0, 8 and 16 give 5.5 + 6.5 = 12.
MathVec3 StreakCurvePoint (const MathVec3 & a, const MathVec3 & b, const MathVec3 & c, float f) {
    const float f2 = f * f;
    const float f3 = f2 * f;
    const float wa = -0.25f * f3 + 0.75f * f2 - 0.5f * f;
    const float wb = 1 + 0.5f * f3 - 1.5f * f2;
    const float wc = -0.25f * f3 + 0.75f * f2 + 0.5f * f;
    return { a.x * wa + b.x * wb + c.x * wc, a.y * wa + b.y * wb + c.y * wc, a.z * wa + b.z * wb + c.z * wc };
}

HStreak StreakCreate (unsigned streakClass, HModel source, float duration, uint32_t flags) {
    // The negated comparison also refuses a duration that is not a number.
    if (!source || !(duration > 0))
        return nullptr;
    if (streakClass >= STREAK_CLASSES || duration >= STREAK_MAX_DURATION) {
        AvLog(2, "Streak refused: class %u, duration %g s", streakClass, duration);
        return nullptr;
    }
    const StreakClass & cls = s_streakClass[streakClass];
    if (cls.maxSegments == 0 || !(cls.fadeTime > 0)) {
        AvLog(2, "Streak refused: class %u has no segments", streakClass);
        return nullptr;
    }
    MathVec3 points[2];
    if (!AvGetAttachPoints(source, STREAK_TRAIL_KEY, 2, points) || points[1].x == INF)
        return nullptr;
    StreakObject * s = new StreakObject;
    StreakInit(s, cls, duration, source, points);
    // This reference belongs to the live list; the caller's is added below, only when a handle is
    // returned.
    s->refs = 1;
    s->live = true;
    s_live.push_back(s);
    if (flags & STREAK_FLAG_DETACHED)
        return nullptr;
    ++s->refs;
    return s;
}

void StreakClose (HStreak streak) {
    if (streak)
        Release(streak);
}

bool StreakUpdateAll (float seconds, TArray<HGrModel> * list) {
    bool appended = false;
    unsigned first = list ? list->Count() : 0;
    for (size_t i = 0; i < s_live.size();) {
        StreakObject * s = s_live[i];
        // Free indices belong to one streak's segments at a time.
        s_freeIndices.clear();
        const unsigned segments = (unsigned)(s->vertices.size() / STREAK_SEGMENT_VERTICES);
        for (unsigned k = 0; k < segments; ++k) {
            const StreakVertex * v = &s->vertices[(size_t)k * STREAK_SEGMENT_VERTICES];
            if (Alpha(v[2].color) == 0 && Alpha(v[5].color) == 0)
                s_freeIndices.push_back(k);
        }
        if (StreakUpdate(s, seconds)) {
            s->live = false;
            // Removed before the release, which may delete the object. The index stays put, as the
            // next streak has moved into this place.
            s_live.erase(s_live.begin() + (ptrdiff_t)i);
            Release(s);
            continue;
        }
        if (list && s->model) {
            list->ArrayAdd(s->model);
            appended = true;
        }
        ++i;
    }
    s_freeIndices.clear();
    if (appended)
        GrModelBindTransforms(list->Count() - first, list->Ptr() + first);
    return appended;
}

void StreakShutdown () {
    // The list is empty before any release; a streak whose handle is still open survives until
    // StreakClose.
    std::vector<StreakObject *> live;
    live.swap(s_live);
    for (StreakObject * s : live) {
        s->live = false;
        Release(s);
    }
    s_freeIndices.clear();
    s_freeIndices.shrink_to_fit();
}

unsigned StreakLiveCount () {
    return (unsigned)s_live.size();
}

// Works on a streak that has left the live list, as long as its handle is open; null is not
// accepted.
unsigned StreakGetEmitted (HStreak streak) {
    return streak->created;
}

const std::vector<StreakVertex> & StreakGetVertices (HStreak streak) {
    return streak->vertices;
}

int StreakGetLastSegment (HStreak streak) {
    return streak->lastSegment;
}
