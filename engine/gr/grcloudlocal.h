// The particle cloud object, shared by the cloud's simulation and drawing
// files, and the helpers clouds, lightning and streaks share.
#pragma once

#include "engine/gr/grcloud.h"
#include "engine/gr/grdyn.h"

#include "base/rtl/array.h"

#include <cstdint>
#include <cstdlib>

// A range kept as {min, span}.
struct GrEffectSpan {
    float min;
    float span;
};

inline GrEffectSpan GrEffectSpanFrom (const GrEffectRange & range) {
    return { range.min, range.max - range.min };
}

// Effects draw from the C library's generator (0 .. 32767).
constexpr float GR_EFFECT_RAND_MAX = 32767.0f;

// min when the span is 0 (no number drawn), else min + rand() x span /
// 32767.
inline float GrEffectSample (const GrEffectSpan & range) {
    if (range.span == 0)
        return range.min;
    return range.min + (float)std::rand() * range.span / GR_EFFECT_RAND_MAX;
}

// With a min, a uniform direction times a length sampled from the range;
// with only a span, a point uniformly inside the ball of that radius;
// else zero.
MathVec3 IGrEffectRandomVector (const GrEffectSpan & range);

// Whether both ranges are ordered; logs the refusal of what otherwise.
bool IGrEffectCheckRange (const char what[], const GrEffectRange & range);

// Halves every channel, for materials that draw at double brightness.
constexpr uint32_t GR_EFFECT_HALF_BRIGHT = 0x2000;
inline uint32_t GrEffectColor (uint32_t color, uint32_t materialFlags) {
    return (materialFlags & GR_EFFECT_HALF_BRIGHT) ? (color >> 1) & 0x7f7f7f7f : color;
}

// The colour at age t of ascending keys, byte by byte, to the nearest
// integer; the first colour before the first key, the last after the
// last.
uint32_t IGrEffectSampleColor (unsigned keyCount, const float times[], const uint32_t colors[], float t);

struct GrCloudEmitter {
    uint32_t shape;
    float accumulator;
    float period;
    GrEffectSpan extent;
    MathVec3 velocity;
    GrEffectSpan inherit;
    GrEffectSpan radial;
    GrEffectSpan random;
    GrEffectSpan particleMass;
    MathVec3 prevPosition;
    MathVec3 prevVelocity;
    CIGrIdObject * model;
    TArray<uint32_t> submodels;
    GrMatrix matrix;
};

struct GrCloudObstacle {
    float plane[4];
    uint32_t type;
    float friction;
};

struct GrCloudAnimation {
    uint32_t columns;
    uint32_t rows;
    uint32_t first;
    uint32_t frameCount;
    float framesPerSecond;
    // Four corners' texture coordinates per frame.
    TArray<float> frames;
};

class GrCloud : public GrDynamicGeometry {
public:
    uint32_t m_updated = 0;
    MathVec3 m_force{};
    MathVec3 m_acceleration{};
    float m_drag = 0;
    GrEffectSpan m_particleLifetime{};
    uint32_t m_rebirthThreshold = 0;
    GrCloud * m_rebirthCloud = nullptr;
    uint32_t m_flags = 0;
    GrCloudAnimation * m_animation = nullptr;
    TArray<GrCloudEmitter *> m_emitters;
    TArray<GrCloudParticle> m_particleArray;
    TArray<GrCloudObstacle> m_obstacles;
    TArray<uint32_t> m_colorRamp;
    TArray<float> m_scaleRamp;
    float m_size = 0;
    float m_rampRate = 0;

    explicit GrCloud(unsigned transformIndex);
    ~GrCloud() override;

    uint32_t GetFvf () const override { return GR_EFFECT_FVF; }
    void Fill (unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix * transforms, const GrMatrix * view, bool * preTransformed,
        uint32_t materialFlags) override;
    unsigned GetIndexCount () const override;
    unsigned GetVertexCount () const override;

    float MaxLifetime () const { return m_particleLifetime.min + m_particleLifetime.span; }
    // Moves particles first .. first + count - 1 by dt, removing those
    // that die or that an obstacle stops for good; survivors extend the
    // box.
    void MoveParticles (unsigned first, unsigned count, float dt, MathVec3 * lo, MathVec3 * hi);
    void RunEmitter (GrCloudEmitter & emitter, float dt);
    // Rebuilds the ramp tables after a change of keys.
    void FillColorTable (unsigned keyCount, const float times[], const uint32_t colors[]);
};

GrCloud * IGrCloudFromHandle (HGrCloud cloud);
