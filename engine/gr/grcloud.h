// Particle clouds: emitters that spawn point particles, a simulation that
// moves, ages, collides and kills them, and a drawing path that turns each
// particle into a camera-facing quad or triangle, coloured and sized by
// ramps over its age and optionally animated over a texture sheet.
//
// A cloud is dynamic geometry behind a geometry-key handle, drawn in the
// effect vertex layout GR_EFFECT_FVF. Its data comes from model files:
// creators refuse what they cannot use (null, GR_CLOUD_INVALID or no
// change) with a log line. Clouds and lightning draw their random numbers
// from the C library's rand().
//
// Everything here runs on the thread that draws.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmodel.h"

#include "base/rtl/math.h"

#include <cstdint>

HANDLE_TYPE(HGrCloud);

// A range of values given as {min, max}; effects keep it as {min, span}.
struct GrEffectRange {
    float min;
    float max;
};

// The vertex of clouds, lightning and streaks: position, ARGB colour, u, v.
constexpr uint32_t GR_EFFECT_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
struct GrEffectVertex {
    float x;
    float y;
    float z;
    uint32_t color;
    float u;
    float v;
};
static_assert(sizeof(GrEffectVertex) == 24);

// Flags.
constexpr uint32_t GR_CLOUD_QUAD_GEOMETRY = 0x1;
// Quads turned by each particle's variant instead of facing the camera
// (implies quads).
constexpr uint32_t GR_CLOUD_TURNED_QUADS = 0x2;

// Emitter shapes.
constexpr uint32_t GR_CLOUD_EMITTER_RING = 0;
constexpr uint32_t GR_CLOUD_EMITTER_LINE = 1;
constexpr uint32_t GR_CLOUD_EMITTER_MODEL = 2;
constexpr uint32_t GR_CLOUD_EMITTER_RECTANGLE = 3;
constexpr uint32_t GR_CLOUD_EMITTER_SPHERE = 4;

// Obstacle kinds.
constexpr uint32_t GR_CLOUD_OBSTACLE_BOUNCE = 0;
constexpr uint32_t GR_CLOUD_OBSTACLE_SLIDE = 1;
constexpr uint32_t GR_CLOUD_OBSTACLE_STOP = 2;
constexpr uint32_t GR_CLOUD_OBSTACLE_KILL = 3;

constexpr uint32_t GR_CLOUD_INVALID = 0xFFFFFFFF;

// The most particles one cloud holds: four vertices each, all addressed by
// 16-bit indices.
constexpr unsigned GR_CLOUD_MAX_PARTICLES = 16384;

// force is divided by each particle's mass, acceleration added as it is,
// drag damps velocity per second. Null for a lifetime whose min is not
// positive, or a rebirth probability without a rebirth cloud.
[[nodiscard]] HGrCloud GrCloudCreate (unsigned transformIndex, float size, const MathVec3 & force, const MathVec3 & acceleration, float drag, const GrEffectRange & particleLifetime,
    float rebirthProbability, HGrCloud rebirthCloud, uint32_t flags);
// The emitter's index, or GR_CLOUD_INVALID for a shape it does not know, a
// period or mass min that is not positive, or a range whose min is above
// its max.
[[nodiscard]] uint32_t GrCloudAddEmitter (HGrCloud cloud, uint32_t shape, float period, const GrEffectRange & extent, const MathVec3 & velocity, const GrEffectRange & inherit,
    const GrEffectRange & radial, const GrEffectRange & random, const GrEffectRange & particleMass);
// The emitter follows the current world matrix (transform stack 2).
void GrCloudSetEmitterTransform (HGrCloud cloud, uint32_t emitter);
// The model whose surface a model-surface emitter emits from.
void GrCloudSetEmitterModel (HGrCloud cloud, uint32_t emitter, HGrModel model, unsigned submodelCount, const uint32_t submodels[]);
// Planes {nx, ny, nz, d}: a particle is in front while n . p + d > 0.
void GrCloudSetObstacles (HGrCloud cloud, unsigned count, const float planes[][4], const uint32_t kinds[], const float frictions[]);
// enabled holds one word per emitter; non-zero while particles remain.
int GrCloudUpdate (HGrCloud cloud, float dt, uint32_t reserved, unsigned emitterCount, const uint32_t enabled[]);
// Removes every emitter; the longest remaining life of a particle.
float GrCloudStopEmitters (HGrCloud cloud);
// The longest remaining life of a particle, in seconds (0 for none); the
// emitters stay.
float GrCloudGetLife (HGrCloud cloud);

// Key times (seconds of age, ascending) with ARGB colours or scales.
void GrCloudSetColorRamp (HGrCloud cloud, unsigned rampKeyCount, const float rampTime[], const uint32_t rampColor[]);
void GrCloudSetScaleRamp (HGrCloud cloud, unsigned rampKeyCount, const float rampTime[], const float rampScale[]);
// Particles show frames of a sheet of columns x rows cells, from cell
// first on; needs quads.
void GrCloudSetTextureAnimation (HGrCloud cloud, uint32_t columns, uint32_t rows, uint32_t first, uint32_t frameCount, float framesPerSecond);

// Inside the graphics core, for tests.
struct GrCloudParticle {
    MathVec3 position;
    MathVec3 velocity;
    MathVec3 acceleration;
    float inverseMass;
    float age;
    float lifetime;
    uint32_t variant;
};
unsigned IGrCloudGetParticles (HGrCloud cloud, const GrCloudParticle ** particles);
// Adds a particle as it is.
void IGrCloudAddParticle (HGrCloud cloud, const GrCloudParticle & particle);
void IGrCloudGetRamps (HGrCloud cloud, unsigned * colorCount, const uint32_t ** colors, unsigned * scaleCount, const float ** scales, float * rate, float * size);
