// Lightning bolts: strikes, midpoint-displaced shapes, flicker and the
// camera-facing strips.
#include "engine/gr/grlightning.h"

#include "engine/gr/grcloudlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/prop.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float TWO_PI = 6.2831853f;
// 2 / 32767: rand() x this - 1 is a number in [-1, 1].
constexpr float SIGNED_SCALE = 6.103702e-05f;
// Colour ramps of bolts: 60 entries a second of the longest life, at most
// this many.
constexpr unsigned MAX_RAMP_ENTRIES = 16;
// Every vertex of every bolt is addressed by a 16-bit index.
constexpr unsigned MAX_VERTICES = 0x10000;

// One live strike, in the space of the effect. Bolts are copied as plain values, so the offsets
// buffer belongs to whichever array entry holds the pointer and must be handed on before that
// entry is removed.
struct Bolt {
    MathVec3 start;
    MathVec3 end;
    float age;
    float lifetime;
    // Two floats for each of numSegments + 2 points, ends included: first the shift along w, then
    // the one along u (see Fill), both as fractions of the bolt's length.
    float * offsets;
    // A number from 0 to 1, drawn again at each reshaping and added to the texture coordinate
    // under GR_LIGHTNING_RANDOM_OFFSET.
    float random;
    // Source and target indices let a moved source or target carry its live bolts along.
    uint32_t source;
    uint32_t target;
};

struct Source {
    MathVec3 position;
    uint32_t shape;
    GrEffectSpan extent;
    // Time gathered towards the next strike; each strike takes one period off.
    float accumulator;
    float period;
    // Bit i allows target i.
    uint32_t targetMask;
};

struct Target {
    MathVec3 position;
    uint32_t shape;
    GrEffectSpan extent;
};

struct Params {
    GrEffectRange lifetime;
    uint32_t flags;
    float flickerRate;
    // Counts the inner points of a bolt, which split it into numSegments + 1 equal steps. Fixed at
    // creation, so every offsets buffer has the same size and can be reused.
    uint32_t numSegments;
    float scrollRate;
    float textureLength;
    float halfWidth;
    // Largest random shift, as a fraction of the bolt's length, for a span of numSegments steps;
    // shorter spans get proportionally less.
    float jitter;
};

float RandomSigned () {
    return (float)std::rand() * SIGNED_SCALE - 1;
}

// A random point of a shape; a half ball faces the other end of the bolt.
MathVec3 ShapePoint (const MathVec3 & position, uint32_t shape, const GrEffectSpan & extent, const MathVec3 & other) {
    switch (shape) {
        // The ring lies flat in x and y at the height of the position.
        case GR_LIGHTNING_RING: {
            float angle = TWO_PI * (float)std::rand() / GR_EFFECT_RAND_MAX;
            float r = GrEffectSample(extent);
            return { position.x + r * std::cos(angle), position.y + r * std::sin(angle), position.z };
        }
        case GR_LIGHTNING_HALF_BALL: {
            MathVec3 v = IGrEffectRandomVector(extent);
            // A vector pointing away from the other end is turned round. With the other end
            // straight above, (1, 0, -2) has a negative dot product and becomes (-1, 0, 2).
            if (MathDot3(v, MathSub3(other, position)) < 0)
                v = MathScale3(v, -1);
            return MathAdd3(position, v);
        }
        default:
            // Sources and targets keep only the shapes here.
            return MathAdd3(position, IGrEffectRandomVector(extent));
    }
}

// Relies on the ball having the highest shape value. ShapePoint does not check again, so a shape
// must pass here before it is stored.
bool CheckShape (uint32_t shape) {
    if (shape <= GR_LIGHTNING_BALL)
        return true;
    LogMsg(2, "Lightning refused: shape %u", shape);
    return false;
}

} // namespace

// Holds the simulation state and turns it into triangles on request. GrLightningUpdate ages,
// reshapes and adds bolts; Fill only reads them. The two counts must agree exactly with what Fill
// writes, which it asserts.
class GrLightning : public GrDynamicGeometry {
public:
    TArray<Bolt> m_bolts;
    // Never empty: Fill takes Count() - 1 as the last valid entry.
    TArray<uint32_t> m_colorRamp;
    float m_flickerTimer = 0;
    // Offset buffers of expired bolts, kept for the next strikes.
    TArray<float *> m_recycled;
    Params m_params{};
    // Ramp entries per second of age; 0 keeps a bolt on the first entry.
    float m_colorRampRate = 0;
    TArray<Source> m_sources;
    TArray<Target> m_targets;
    // Texture shift shared by all bolts, redrawn at each flicker.
    float m_flickerOffset = 0;

    explicit GrLightning(unsigned transformIndex)
        : GrDynamicGeometry(transformIndex) {
        m_colorRamp.ArrayAdd(0xFFFFFFFF);
    }
    ~GrLightning() override {
        // A buffer is held either by a bolt or by the recycled list, never by both, so each is
        // freed once.
        for (Bolt & b : m_bolts)
            delete[] b.offsets;
        for (float * buffer : m_recycled)
            delete[] buffer;
    }

    uint32_t GetFvf () const override { return GR_EFFECT_FVF; }
    // A tip at either end and two edge vertices per inner point: 4 segments give 10 vertices. The
    // index count is 6 for each of the n - 1 quads plus 3 for each tip, or 6n, here 24.
    unsigned GetVertexCount () const override { return m_bolts.Count() * (2 * m_params.numSegments + 2); }
    unsigned GetIndexCount () const override { return m_bolts.Count() * 6 * m_params.numSegments; }
    void Fill (unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix * transforms, const GrMatrix * view, bool * preTransformed,
        uint32_t materialFlags) override;

    // Midpoint displacement between the fixed points a and b.
    void Displace (float * offsets, unsigned a, unsigned b) {
        unsigned n = b - a;
        if (n <= 1)
            return;
        unsigned m = a + n / 2;
        // With 4 segments the first span is 5 steps and may shift by 5/4 of the jitter; a span of
        // 2 steps may shift by half of it. This keeps the large bends coarse and the small ones
        // fine.
        float amount = (float)n / (float)m_params.numSegments * m_params.jitter;
        float r1 = RandomSigned();
        float r2 = RandomSigned();
        // The midpoint starts from the average of the span's ends, so it must be set before either
        // half is displaced.
        offsets[2 * m + 1] = (offsets[2 * a + 1] + offsets[2 * b + 1]) / 2 + r1 * amount;
        offsets[2 * m] = (offsets[2 * a] + offsets[2 * b]) / 2 + r2 * amount;
        Displace(offsets, a, m);
        Displace(offsets, m, b);
    }
    // Draws a new path for a new bolt or a flicker. Every float of the buffer is written, so a
    // recycled one needs no clearing.
    void Shape (Bolt & bolt) {
        unsigned n = m_params.numSegments;
        bolt.offsets[0] = bolt.offsets[1] = 0;
        // The last point has index n + 1. With 4 segments these are floats 10 and 11, the end of a
        // buffer of 12. Zero at both ends keeps the bolt attached to its start and end.
        bolt.offsets[2 * (n + 1)] = bolt.offsets[2 * (n + 1) + 1] = 0;
        Displace(bolt.offsets, 0, n + 1);
        bolt.random = (float)std::rand() / GR_EFFECT_RAND_MAX;
    }
    void Strike (uint32_t sourceIndex, uint32_t allowed);
};

namespace {

// The key covers geometry in general, so the cast is what tells lightning from other dynamic
// geometry.
GrLightning * FromHandle (HGrLightning h) {
    GrLightning * ptr = dynamic_cast<GrLightning *>(IGrIdFromHandle(h, GR_KEY_GEOMETRY, DDI_ID_DYNAMIC));
    ASSERT(ptr);
    return ptr;
}

} // namespace

// Adds one bolt from the source to a random target that both masks allow, or none when no target
// is left. The caller must clear the bits of targets that do not exist, because the chosen bit
// indexes m_targets directly.
void GrLightning::Strike(uint32_t sourceIndex, uint32_t allowed) {
    const Source & source = m_sources[sourceIndex];
    uint32_t origBits = source.targetMask & allowed;
    if (!origBits)
        return;
    // Every bolt's vertices stay within reach of 16-bit indices.
    if ((m_bolts.Count() + 1) * (2 * m_params.numSegments + 2) > MAX_VERTICES) {
        // With 4 segments a bolt takes 10 vertices, so 6553 bolts fit and the next is refused. The
        // caller has already taken the period off, so the strike is lost, not postponed.
        LogMsgThrottled(2, __FILE__, __LINE__, "Lightning full: %u bolts", m_bolts.Count());
        return;
    }
    unsigned candidates = 0;
    for (uint32_t bits = origBits; bits; bits &= bits - 1)
        ++candidates;
    // Picks the k-th set bit by clearing the k lowest ones. For bits 1, 2 and 4 and k = 1, bit 1
    // is cleared and the lowest left is 2, so target 2 is struck.
    unsigned k = (unsigned)std::rand() % candidates;
    uint32_t bits = origBits;
    while (k--)
        bits &= bits - 1;
    unsigned index = MathLowBitPos(bits);
    ASSERT((1u << index) & origBits);
    const Target & target = m_targets[index];

    Bolt bolt;
    bolt.age = 0;
    bolt.source = sourceIndex;
    bolt.target = index;
    // Half balls face the centre of the other shape, not the random point chosen on it, so the two
    // ends do not depend on each other.
    bolt.end = ShapePoint(target.position, target.shape, target.extent, source.position);
    bolt.lifetime = m_params.lifetime.min + (float)std::rand() * (m_params.lifetime.max - m_params.lifetime.min) / GR_EFFECT_RAND_MAX;
    bolt.start = ShapePoint(source.position, source.shape, source.extent, target.position);
    if (m_recycled.Count()) {
        bolt.offsets = *m_recycled.Top();
        m_recycled.ArraySetCount(m_recycled.Count() - 1);
    } else {
        bolt.offsets = new float[2 * (m_params.numSegments + 2)];
    }
    Shape(bolt);
    m_bolts.ArrayAdd(bolt);
}

void GrLightning::Fill(unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix * transforms, const GrMatrix * view, bool * preTransformed,
    uint32_t materialFlags) {
    const unsigned n = m_params.numSegments;
    ASSERT(vertexFvf == GR_EFFECT_FVF);
    ASSERT(vertexCount == m_bolts.Count() * (m_params.numSegments * 2 + 2));
    ASSERT(indexCount == m_bolts.Count() * ((m_params.numSegments - 1) * 6 + 6));
    *preTransformed = false;

    // The camera in the effect's space; general inverses serve model
    // transforms of any scale.
    GrMatrix inverseView = *view;
    GrMatrixInvert(&inverseView);
    GrMatrix inverseWorld = transforms[0];
    GrMatrixInvert(&inverseWorld);
    // The translation of the inverse view, in the fourth column, is the camera in world space; the
    // inverse world matrix then takes it into the bolts' space.
    MathVec3 eye{ inverseView.m[0][3], inverseView.m[1][3], inverseView.m[2][3] };
    GrMatrixTransformPoint(inverseWorld, &eye, eye);

    GrEffectVertex * pv = (GrEffectVertex *)vertices;
    uint16_t * pi = indices;
    auto put = [&] (const MathVec3 & p, uint32_t color, float u, float v) {
        *pv++ = { p.x, p.y, p.z, color, u, v };
    };
    for (const Bolt & bolt : m_bolts) {
        // Fits 16 bits because Strike caps the total number of vertices.
        uint16_t b = (uint16_t)(pv - (GrEffectVertex *)vertices);
        MathVec3 S = bolt.start, E = bolt.end;
        MathVec3 along = MathSub3(E, S);
        float length = std::sqrt(MathDot3(along, along));
        // Start and end may coincide; a fixed direction then avoids dividing by zero.
        MathVec3 dir = length > 0 ? MathScale3(along, 1 / length) : MathVec3{ 0, 0, 1 };
        // At right angles to the bolt and to the line from its start to the eye, so the strip
        // turns its flat side to the camera. It stays zero when the eye is in line with the bolt,
        // which the test below keeps out of the reciprocal root.
        MathVec3 side = MathCross3(MathSub3(eye, S), dir);
        float sideSq = MathDot3(side, side);
        if (sideSq > 0) {
            MathRSqrt(&sideSq);
            side = MathScale3(side, sideSq);
        }
        // u is horizontal and at right angles to dir, w at right angles to both. They are as long
        // as the horizontal part of dir, so the shifts shrink as a bolt gets steeper.
        MathVec3 u{ dir.y, -dir.x, 0 };
        MathVec3 w = MathCross3(dir, u);

        // Scrolls against the bolt's direction, wrapped to one repeat so the coordinate stays
        // small: at rate 0.5 and age 3, fmod(-3, 2) x 0.5 = -0.5.
        float t0 = m_params.scrollRate != 0 ? std::fmod(-bolt.age, 1 / m_params.scrollRate) * m_params.scrollRate : 0;
        t0 += m_flickerOffset;
        if (m_params.flags & GR_LIGHTNING_RANDOM_OFFSET)
            t0 += bolt.random;
        float entry = bolt.age * m_colorRampRate;
        // The entry is limited as a float before it becomes an integer, so a large age cannot
        // overflow the conversion.
        unsigned ramp = entry > 0 ? MathRoundPositive(MathMin(entry, (float)(m_colorRamp.Count() - 1))) : 0;
        if (ramp >= m_colorRamp.Count())
            ramp = m_colorRamp.Count() - 1;
        uint32_t color = GrEffectColor(m_colorRamp[ramp], materialFlags);

        put(S, color, t0, 0.5f);
        for (unsigned i = 1; i <= n; ++i) {
            MathVec3 c = MathAdd3(S, MathScale3(dir, (float)i / (float)(n + 1) * length));
            // Offsets are scaled by the length: 0.1 on a bolt 10 long is a shift of 1.
            MathVec3 d = MathScale3(MathAdd3(MathScale3(w, bolt.offsets[2 * i]), MathScale3(u, bolt.offsets[2 * i + 1])), length);
            // A bolt 10 long with texture length 5 and 4 segments advances by 10 / (5 x 5) = 0.4
            // per point and reaches 2 at its end.
            float ti = t0 + (float)i * length / ((float)(n + 1) * m_params.textureLength);
            put(MathAdd3(MathAdd3(c, MathScale3(side, m_params.halfWidth)), d), color, ti, 0);
            put(MathAdd3(MathSub3(c, MathScale3(side, m_params.halfWidth)), d), color, ti, 1);
        }
        put(E, color, t0 + length / m_params.textureLength, 0.5f);

        *pi++ = b;
        *pi++ = (uint16_t)(b + 2);
        *pi++ = (uint16_t)(b + 1);
        // Joins neighbouring pairs of edge vertices, with the tips' triangles before and after.
        // One segment has no quads, only the two tips.
        for (unsigned s = 0; s + 1 < n; ++s) {
            *pi++ = (uint16_t)(b + 2 * s + 1);
            *pi++ = (uint16_t)(b + 2 * s + 2);
            *pi++ = (uint16_t)(b + 2 * s + 3);
            *pi++ = (uint16_t)(b + 2 * s + 2);
            *pi++ = (uint16_t)(b + 2 * s + 4);
            *pi++ = (uint16_t)(b + 2 * s + 3);
        }
        *pi++ = (uint16_t)(b + 2 * n - 1);
        *pi++ = (uint16_t)(b + 2 * n);
        *pi++ = (uint16_t)(b + 2 * n + 1);
    }
    ASSERT(pv == (GrEffectVertex *)vertices + vertexCount);
    ASSERT(pi == indices + indexCount);
}

HGrLightning GrLightningCreate (unsigned transformIndex, const GrEffectRange & lifetime, float flickerRate, unsigned numSegments, float scrollRate, float textureLength, float halfWidth,
    float jitter, uint32_t flags) {
    ASSERT(PropIsInteractive());
    // Zero segments would announce no indices while Fill still writes the two tip triangles.
    if (!numSegments || numSegments > GR_LIGHTNING_MAX_SEGMENTS) {
        LogMsg(2, "Lightning refused: %u segments (1 to %u)", numSegments, GR_LIGHTNING_MAX_SEGMENTS);
        return nullptr;
    }
    if (!IGrEffectCheckRange("lightning lifetime", lifetime))
        return nullptr;
    // Texture coordinates run along the bolt by its length over this.
    if (!(textureLength > 0)) {
        LogMsg(2, "Lightning refused: texture length %g", (double)textureLength);
        return nullptr;
    }
    GrLightning * l = new GrLightning(transformIndex);
    l->m_params = { lifetime, flags, flickerRate, numSegments, scrollRate, textureLength, halfWidth, jitter };
    // A rate of 0 or less means no flicker; the update checks the rate as well as the timer.
    l->m_flickerTimer = flickerRate > 0 ? 1 / flickerRate : 0;
    return HandleCreateAs<HGrLightning>(l, "HGrLightning", GR_KEY_GEOMETRY);
}

uint32_t GrLightningAddSource (HGrLightning h, uint32_t shape, float period, const GrEffectRange & extent, const MathVec3 & position, uint32_t targetMask) {
    GrLightning * l = FromHandle(h);
    if (!CheckShape(shape) || !IGrEffectCheckRange("lightning source extent", extent))
        return GR_LIGHTNING_INVALID;
    // Also refuses a period that is not a number.
    if (!(period >= GR_LIGHTNING_MIN_PERIOD))
        period = GR_LIGHTNING_MIN_PERIOD;
    Source s{ position, shape, GrEffectSpanFrom(extent), 0, period, targetMask };
    // A random head start keeps sources added together from striking in step.
    s.accumulator = (float)std::rand() / GR_EFFECT_RAND_MAX * period;
    return l->m_sources.ArrayAdd(s);
}

// A target's index is its bit in the masks, and targets are never removed, so masks stay valid as
// more are added.
void GrLightningAddTarget (HGrLightning h, uint32_t shape, const GrEffectRange & extent, const MathVec3 & position) {
    GrLightning * l = FromHandle(h);
    if (l->m_targets.Count() >= GR_LIGHTNING_MAX_TARGETS) {
        LogMsg(2, "Lightning target refused: it has %u", l->m_targets.Count());
        return;
    }
    if (!CheckShape(shape) || !IGrEffectCheckRange("lightning target extent", extent))
        return;
    l->m_targets.ArrayAdd({ position, shape, GrEffectSpanFrom(extent) });
}

void GrLightningSetSource (HGrLightning h, uint32_t index, uint32_t shape, float period, const GrEffectRange & extent, const MathVec3 & position, uint32_t targetMask) {
    GrLightning * l = FromHandle(h);
    ASSERT(index < l->m_sources.Count());
    if (!CheckShape(shape) || !IGrEffectCheckRange("lightning source extent", extent))
        return;
    // The strike loop runs while the accumulator exceeds the period.
    if (!(period >= GR_LIGHTNING_MIN_PERIOD))
        period = GR_LIGHTNING_MIN_PERIOD;
    Source & s = l->m_sources[index];
    // Taken before the position is overwritten. Live bolts move by the same amount instead of
    // getting a new random start: a source moved by 2 along x takes a start at x = 1 to 3.
    MathVec3 move = MathSub3(position, s.position);
    s.position = position;
    s.shape = shape;
    s.extent = GrEffectSpanFrom(extent);
    s.period = period;
    s.targetMask = targetMask;
    for (Bolt & b : l->m_bolts)
        if (b.source == index)
            b.start = MathAdd3(b.start, move);
}

void GrLightningSetTarget (HGrLightning h, uint32_t index, uint32_t shape, const GrEffectRange & extent, const MathVec3 & position) {
    GrLightning * l = FromHandle(h);
    ASSERT(index < l->m_targets.Count());
    if (!CheckShape(shape) || !IGrEffectCheckRange("lightning target extent", extent))
        return;
    Target & t = l->m_targets[index];
    // Shifts the ends of live bolts as GrLightningSetSource shifts their starts.
    MathVec3 move = MathSub3(position, t.position);
    t.position = position;
    t.shape = shape;
    t.extent = GrEffectSpanFrom(extent);
    for (Bolt & b : l->m_bolts)
        if (b.target == index)
            b.end = MathAdd3(b.end, move);
}

// Samples the keys into a short table once, so that Fill needs only a lookup per bolt.
void GrLightningSetColorRamp (HGrLightning h, unsigned keyCount, const float times[], const uint32_t colors[]) {
    GrLightning * l = FromHandle(h);
    if (!keyCount || !times || !colors) {
        LogMsg(2, "Lightning colour ramp refused: %u keys", keyCount);
        return;
    }
    if (keyCount < 2) {
        l->m_colorRamp.ArrayAssign(colors, 1);
        l->m_colorRampRate = 0;
        return;
    }
    float longest = l->m_params.lifetime.max;
    float x = longest * 60;
    // A longest lifetime of 0.125 s gives x = 7.5, so 8 entries at a rate of 7 / 0.125 = 56 a
    // second, the last one falling on 0.125 s. From 0.25 s on the table has its full 16. Comparing
    // before converting keeps a huge lifetime out of the cast.
    unsigned n = x >= MAX_RAMP_ENTRIES - 1 ? MAX_RAMP_ENTRIES : (x > 0 ? (unsigned)x : 0) + 1;
    // A single entry has no rate (and a lifetime of 0 none to divide by).
    float rate = n > 1 ? (float)(n - 1) / longest : 0;
    l->m_colorRamp.ArraySetCount(n);
    for (unsigned i = 0; i < n; ++i)
        l->m_colorRamp[i] = IGrEffectSampleColor(keyCount, times, colors, rate > 0 ? (float)i / rate : 0);
    l->m_colorRampRate = rate;
}

// Ages and drops old bolts first, then flickers, then strikes, so a new bolt starts at age 0 and
// is not reshaped in the same call. Returns 1 while any bolt is alive.
int GrLightningUpdate (HGrLightning h, float dt, uint32_t sourceMask, uint32_t targetMask) {
    GrLightning * l = FromHandle(h);
    // Limits how many overdue strikes a long pause can release at once.
    if (dt > 1)
        dt = 1;
    MathVec3 lo{ INFINITY, INFINITY, INFINITY }, hi{ -INFINITY, -INFINITY, -INFINITY };
    for (unsigned i = 0; i < l->m_bolts.Count();) {
        Bolt & b = l->m_bolts[i];
        b.age += dt;
        if (b.age > b.lifetime) {
            // The buffer is handed over before the removal, since b refers to the entry being
            // removed. The index stays put because another bolt may now be in that place.
            l->m_recycled.ArrayAdd(b.offsets);
            l->m_bolts.ArrayRemoveAt(i);
            continue;
        }
        for (const MathVec3 & p : { b.start, b.end }) {
            ASSERT(p.x != (float)HUGE_VAL);
            lo = { MathMin(lo.x, p.x), MathMin(lo.y, p.y), MathMin(lo.z, p.z) };
            hi = { MathMax(hi.x, p.x), MathMax(hi.y, p.y), MathMax(hi.z, p.z) };
        }
        ++i;
    }
    // Without bolts the limits are still infinite and must not become bounds.
    if (l->m_bolts.Count())
        l->SetBounds(lo, hi);

    l->m_flickerTimer -= dt;
    if (l->m_flickerTimer <= 0 && l->m_params.flickerRate > 0) {
        l->m_flickerOffset = RandomSigned();
        // Restarted rather than added to, so a long step causes one flicker, not several.
        l->m_flickerTimer = 1 / l->m_params.flickerRate;
        for (Bolt & b : l->m_bolts)
            l->Shape(b);
    }

    unsigned sources = l->m_sources.Count() < 32 ? l->m_sources.Count() : 32;
    // Shifting a 32-bit value by 32 is undefined, so a full set is handled apart. Three targets
    // give the bits 0, 1 and 2.
    uint32_t existing = l->m_targets.Count() >= 32 ? 0xFFFFFFFFu : (1u << l->m_targets.Count()) - 1;
    for (unsigned i = sources; i-- > 0;) {
        // A masked source gathers no time, so it does not catch up when it is allowed again.
        if (!(sourceMask & (1u << i)))
            continue;
        Source & s = l->m_sources[i];
        s.accumulator += dt;
        // One step may cover several periods: 0.625 gathered at a period of 0.25 strikes twice and
        // leaves 0.125.
        while (s.accumulator > s.period) {
            s.accumulator -= s.period;
            l->Strike(i, targetMask & existing);
        }
    }
    return l->m_bolts.Count() != 0;
}

unsigned IGrLightningGetBoltCount (HGrLightning h) {
    return FromHandle(h)->m_bolts.Count();
}

// The state carries the bolt's own offsets pointer, which a flicker rewrites and a later bolt may
// take over.
void IGrLightningGetBolt (HGrLightning h, unsigned index, GrLightningBoltState * out) {
    const Bolt & b = FromHandle(h)->m_bolts[index];
    *out = { b.start, b.end, b.age, b.lifetime, b.offsets, b.random, b.source, b.target };
}

unsigned IGrLightningGetTargetCount (HGrLightning h) {
    return FromHandle(h)->m_targets.Count();
}

// Gives the period in use, which is the minimum when a smaller one was asked for.
float IGrLightningGetSourcePeriod (HGrLightning h, uint32_t index) {
    return FromHandle(h)->m_sources[index].period;
}
