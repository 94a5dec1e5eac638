// Streak trails: rings of dropped edge pairs that drift and fade, drawn as
// strips of quads.
#include "engine/gr/grstreak.h"

#include "engine/gr/grcloudlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/prop.h"

#include <cmath>

namespace {


// The curve through the positions of two updates back, one update back
// and now: S(0) is q1, S(1) is q2.
MathVec3 Curve (const MathVec3 & q0, const MathVec3 & q1, const MathVec3 & q2, float t) {
    float a = 0.75f * t * t - 0.25f * t * t * t;
    return MathAdd3(MathAdd3(MathScale3(q2, 0.5f * t + a), MathScale3(q0, a - 0.5f * t)), MathScale3(q1, 1 - 2 * a));
}

// The ring's capacity for a lifetime and period: whole periods in the
// lifetime, rounded up, plus 3; 0 when it passes the limit.
unsigned Capacity (float lifeTime, float dropPeriod) {
    double periods = std::ceil((double)lifeTime / dropPeriod);
    if (!(periods + 3 <= GR_STREAK_MAX_PAIRS))
        return 0;
    return (unsigned)periods + 3;
}

} // namespace

class GrStreakEmitter {
public:
    uint32_t m_color = 0xFFFFFFFF;
    float m_accumulator = 0;
    float m_dropPeriod;
    uint32_t m_first = 1;
    uint32_t m_flags;
    MathVec3 m_a2{}, m_b2{}, m_a1{}, m_b1{};
    float m_lifeTime;
    MathVec3 m_boxMax{ -INFINITY, -INFINITY, -INFINITY };
    MathVec3 m_boxMin{ INFINITY, INFINITY, INFINITY };
    uint32_t m_capacity;
    uint32_t m_count = 0;
    GrStreakPoint * m_ring;
    uint32_t m_head = 0;
    float m_textureScale;
    float m_travelled = 0;

    GrStreakEmitter(float lifeTime, float dropPeriod, float textureScale, uint32_t flags, unsigned capacity)
        : m_dropPeriod(dropPeriod), m_flags(flags), m_lifeTime(lifeTime), m_capacity(capacity), m_ring(new GrStreakPoint[capacity]), m_textureScale(textureScale) {
        ASSERT(dropPeriod > 0);
    }
    ~GrStreakEmitter() { delete[] m_ring; }

    GrStreakPoint & At (unsigned i) { return m_ring[(m_head + i) % m_capacity]; }
    void Extend (const MathVec3 & p) {
        m_boxMin = { MathMin(m_boxMin.x, p.x), MathMin(m_boxMin.y, p.y), MathMin(m_boxMin.z, p.z) };
        m_boxMax = { MathMax(m_boxMax.x, p.x), MathMax(m_boxMax.y, p.y), MathMax(m_boxMax.z, p.z) };
    }
    GrStreakPoint & Append () {
        // The ring is sized for a whole lifetime of pairs; should rounding
        // ever fill it, the oldest pair goes.
        if (m_count == m_capacity) {
            m_head = (m_head + 1) % m_capacity;
            --m_count;
        }
        return At(m_count++);
    }
    void Update (float dt, const MathVec3 & pA, const MathVec3 & vA, const MathVec3 & pB, const MathVec3 & vB);
};

void GrStreakEmitter::Update(float dt, const MathVec3 & pA, const MathVec3 & vA, const MathVec3 & pB, const MathVec3 & vB) {
    m_boxMax = { -INFINITY, -INFINITY, -INFINITY };
    m_boxMin = { INFINITY, INFINITY, INFINITY };
    if (m_first) {
        m_a2 = m_a1 = pA;
        m_b2 = m_b1 = pB;
        m_first = 0;
    }
    // The live pair of the last update gives way to this one's.
    if (m_count >= 2)
        --m_count;
    if (m_flags & GR_STREAK_DROP_BY_DISTANCE) {
        MathVec3 d = MathSub3(pA, m_a1);
        dt = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    float fadeStep = dt / m_lifeTime;
    while (m_count >= 2 && At(1).fade <= fadeStep) {
        m_head = (m_head + 1) % m_capacity;
        --m_count;
    }
    for (unsigned i = 0; i < m_count; ++i) {
        GrStreakPoint & p = At(i);
        p.fade = MathMax(p.fade - fadeStep, 0.0f);
        p.a = MathAdd3(p.a, MathScale3(p.velocityA, dt));
        p.b = MathAdd3(p.b, MathScale3(p.velocityB, dt));
        Extend(p.a);
        Extend(p.b);
    }
    m_accumulator += dt;
    if (m_accumulator > m_lifeTime) {
        double periods = std::nearbyint(((double)m_accumulator - m_lifeTime) / m_dropPeriod);
        m_accumulator = (float)(m_accumulator - periods * m_dropPeriod);
    }
    while (m_accumulator >= m_dropPeriod) {
        m_travelled += m_dropPeriod;
        m_accumulator -= m_dropPeriod;
        float t = dt > 0 ? (dt - m_accumulator) / dt : 1;
        GrStreakPoint & p = Append();
        p.a = MathAdd3(Curve(m_a2, m_a1, pA, t), MathScale3(vA, m_accumulator));
        p.b = MathAdd3(Curve(m_b2, m_b1, pB, t), MathScale3(vB, m_accumulator));
        p.velocityA = vA;
        p.velocityB = vB;
        p.fade = 1 - m_accumulator / m_lifeTime;
        p.texcoord = m_travelled;
        Extend(p.a);
        Extend(p.b);
    }
    m_a2 = m_a1;
    m_a1 = pA;
    m_b2 = m_b1;
    m_b1 = pB;
    GrStreakPoint & live = Append();
    live = { pA, pB, vA, vB, 1, m_travelled + m_accumulator };
    Extend(pA);
    Extend(pB);
}

class GrStreak : public GrDynamicGeometry {
public:
    TArray<GrStreakEmitter *> m_emitters{ 64 };
    uint32_t m_totalSegments = 0;
    uint32_t m_totalCapacity = 0;

    explicit GrStreak(unsigned transformIndex)
        : GrDynamicGeometry(transformIndex) {}
    ~GrStreak() override {
        for (GrStreakEmitter * e : m_emitters)
            delete e;
    }

    uint32_t GetFvf () const override { return GR_EFFECT_FVF; }
    unsigned GetVertexCount () const override { return 2 * m_totalSegments; }
    unsigned GetIndexCount () const override {
        unsigned n = 0;
        for (const GrStreakEmitter * e : m_emitters)
            if (e->m_count)
                n += 6 * e->m_count - 6;
        return n;
    }
    void Fill (unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix * transforms, const GrMatrix * view, bool * preTransformed,
        uint32_t materialFlags) override;
};

namespace {

GrStreak * FromHandle (HGrStreak h) {
    GrStreak * ptr = dynamic_cast<GrStreak *>(IGrIdFromHandle(h, GR_KEY_GEOMETRY, DDI_ID_DYNAMIC));
    ASSERT(ptr);
    return ptr;
}

} // namespace

void GrStreak::Fill(unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix *, const GrMatrix *, bool * preTransformed,
    uint32_t materialFlags) {
    ASSERT(vertexCount == m_totalSegments * 2);
    ASSERT(vertexFvf == GR_EFFECT_FVF);
    ASSERT(indexCount == GetIndexCount());
    *preTransformed = false;
    GrEffectVertex * pv = (GrEffectVertex *)vertices;
    GrEffectVertex * pvTerm = pv + vertexCount;
    uint16_t * pi = indices;
    uint16_t * piTerm = indices + indexCount;
    for (GrStreakEmitter * e : m_emitters) {
        uint16_t b = (uint16_t)(pv - (GrEffectVertex *)vertices);
        uint32_t alphaByte = e->m_color >> 24;
        float head = e->m_travelled + e->m_accumulator;
        for (unsigned i = 0; i < e->m_count; ++i) {
            const GrStreakPoint & p = e->At(i);
            uint32_t alpha = (e->m_flags & GR_STREAK_FULL_ALPHA) ? 0xff : (uint32_t)(p.fade * (float)alphaByte);
            uint32_t color = GrEffectColor(alpha << 24 | (e->m_color & 0xffffff), materialFlags);
            float u = (e->m_flags & GR_STREAK_TEXTURE_ON_TRAIL) ? p.texcoord * e->m_textureScale / e->m_lifeTime : 1 + (p.texcoord - head) * e->m_textureScale / e->m_lifeTime;
            *pv++ = { p.a.x, p.a.y, p.a.z, color, u, 0 };
            *pv++ = { p.b.x, p.b.y, p.b.z, color, u, 1 };
        }
        for (unsigned k = 0; k + 1 < e->m_count; ++k) {
            uint16_t q = (uint16_t)(b + 2 * k);
            const uint16_t quad[6] = { q, (uint16_t)(q + 2), (uint16_t)(q + 3), q, (uint16_t)(q + 3), (uint16_t)(q + 1) };
            for (uint16_t i : quad)
                *pi++ = i;
        }
    }
    ASSERT(pv == pvTerm);
    ASSERT(pi == piTerm);
}

HGrStreak GrStreakCreate (unsigned transformIndex) {
    ASSERT(PropIsInteractive());
    return HandleCreateAs<HGrStreak>(new GrStreak(transformIndex), "HGrStreak", GR_KEY_GEOMETRY);
}

uint32_t GrStreakAddEmitter (HGrStreak h, float lifeTime, float dropPeriod, float textureScale, uint32_t flags) {
    GrStreak * streak = FromHandle(h);
    if (!(dropPeriod > 0) || !(lifeTime > 0)) {
        LogMsg(2, "Streak emitter refused: lifetime %g, drop period %g", (double)lifeTime, (double)dropPeriod);
        return GR_STREAK_INVALID;
    }
    // The ring holds a lifetime of pairs; all rings together stay within
    // reach of 16-bit indices.
    unsigned capacity = Capacity(lifeTime, dropPeriod);
    if (!capacity || streak->m_totalCapacity + capacity > GR_STREAK_MAX_PAIRS) {
        LogMsg(2, "Streak emitter refused: a lifetime of %g at a drop period of %g needs more pairs than the effect keeps", (double)lifeTime, (double)dropPeriod);
        return GR_STREAK_INVALID;
    }
    streak->m_totalCapacity += capacity;
    return streak->m_emitters.ArrayAdd(new GrStreakEmitter(lifeTime, dropPeriod, textureScale, flags, capacity));
}

void GrStreakUpdateEmitter (HGrStreak h, uint32_t emitter, float dt, const MathVec3 & pointA, const MathVec3 & velocityA, const MathVec3 & pointB, const MathVec3 & velocityB) {
    GrStreak * streak = FromHandle(h);
    ASSERT(emitter < streak->m_emitters.Count());
    GrStreakEmitter * e = streak->m_emitters[emitter];
    streak->m_totalSegments -= e->m_count;
    e->Update(dt, pointA, velocityA, pointB, velocityB);
    streak->m_totalSegments += e->m_count;
}

void GrStreakSetEmitterColor (HGrStreak h, uint32_t emitter, uint32_t color) {
    GrStreak * streak = FromHandle(h);
    ASSERT(emitter < streak->m_emitters.Count());
    streak->m_emitters[emitter]->m_color = color;
}

void GrStreakUpdateBounds (HGrStreak h) {
    GrStreak * streak = FromHandle(h);
    MathVec3 lo{ INFINITY, INFINITY, INFINITY }, hi{ -INFINITY, -INFINITY, -INFINITY };
    for (const GrStreakEmitter * e : streak->m_emitters) {
        lo = { MathMin(lo.x, e->m_boxMin.x), MathMin(lo.y, e->m_boxMin.y), MathMin(lo.z, e->m_boxMin.z) };
        hi = { MathMax(hi.x, e->m_boxMax.x), MathMax(hi.y, e->m_boxMax.y), MathMax(hi.z, e->m_boxMax.z) };
    }
    if (lo.x <= hi.x)
        streak->SetBounds(lo, hi);
    else
        streak->ResetBounds();
}

unsigned IGrStreakGetPoints (HGrStreak h, uint32_t emitter, unsigned * capacity, GrStreakPoint out[], unsigned maxCount) {
    GrStreak * streak = FromHandle(h);
    ASSERT(emitter < streak->m_emitters.Count());
    GrStreakEmitter * e = streak->m_emitters[emitter];
    *capacity = e->m_capacity;
    for (unsigned i = 0; i < e->m_count && i < maxCount; ++i)
        out[i] = e->At(i);
    return e->m_count;
}
