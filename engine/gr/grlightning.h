// Lightning: short-lived bolts between source and target points. A bolt
// runs from a random point of its source's shape to a random point of its
// target's shape, broken into segments whose inner points are displaced
// sideways by midpoint displacement, and is drawn as a camera-facing strip
// with a scrolling texture. The shapes of all living bolts are redrawn at
// the flicker rate.
//
// A lightning effect is dynamic geometry behind a geometry-key handle,
// drawn in the effect vertex layout GR_EFFECT_FVF. Its data comes from
// model files: creators refuse what they cannot use (null,
// GR_LIGHTNING_INVALID or no change) with a log line. Random numbers come
// from the C library's rand().
//
// Everything here runs on the thread that draws.
#pragma once

#include "engine/gr/grcloud.h"

#include <cstdint>

HANDLE_TYPE(HGrLightning);

// Flags: each bolt's own random value shifts its texture.
constexpr uint32_t GR_LIGHTNING_RANDOM_OFFSET = 0x1;

// Shapes of sources and targets.
constexpr uint32_t GR_LIGHTNING_RING = 0;
constexpr uint32_t GR_LIGHTNING_HALF_BALL = 1;
constexpr uint32_t GR_LIGHTNING_BALL = 2;

constexpr uint32_t GR_LIGHTNING_INVALID = 0xFFFFFFFF;
constexpr unsigned GR_LIGHTNING_MAX_TARGETS = 32;
// Segments per bolt, at most.
constexpr unsigned GR_LIGHTNING_MAX_SEGMENTS = 1024;
// A source strikes at most this often.
constexpr float GR_LIGHTNING_MIN_PERIOD = 0.01f;

// lifetime in seconds; flickerRate redraws per second (0 never);
// scrollRate texture cycles per second (0 none); textureLength world units
// per texture repeat; jitter the displacement as a fraction of the bolt's
// length. Null for no segment, a lifetime whose min is above its max or a
// texture length that is not positive.
[[nodiscard]] HGrLightning GrLightningCreate (unsigned transformIndex, const GrEffectRange & lifetime, float flickerRate, unsigned numSegments, float scrollRate, float textureLength,
    float halfWidth, float jitter, uint32_t flags);
// The source's index, or GR_LIGHTNING_INVALID for an unknown shape or an
// extent whose min is above its max. Bit i of targetMask lets it strike
// target i. The period is at least GR_LIGHTNING_MIN_PERIOD.
[[nodiscard]] uint32_t GrLightningAddSource (HGrLightning lightning, uint32_t shape, float period, const GrEffectRange & extent, const MathVec3 & position, uint32_t targetMask);
// At most GR_LIGHTNING_MAX_TARGETS targets; more are refused.
void GrLightningAddTarget (HGrLightning lightning, uint32_t shape, const GrEffectRange & extent, const MathVec3 & position);
// New values for a source; the living bolts it started move with it.
void GrLightningSetSource (HGrLightning lightning, uint32_t index, uint32_t shape, float period, const GrEffectRange & extent, const MathVec3 & position, uint32_t targetMask);
// New values for a target; the living bolts aimed at it move with it.
void GrLightningSetTarget (HGrLightning lightning, uint32_t index, uint32_t shape, const GrEffectRange & extent, const MathVec3 & position);
// Colours over a bolt's age (key times ascending).
void GrLightningSetColorRamp (HGrLightning lightning, unsigned keyCount, const float times[], const uint32_t colors[]);
// dt is limited to 1 s. Only sources and targets whose bits are set take
// part; non-zero while bolts exist.
int GrLightningUpdate (HGrLightning lightning, float dt, uint32_t sourceMask, uint32_t targetMask);

// Inside the graphics core, for tests.
struct GrLightningBoltState {
    MathVec3 start;
    MathVec3 end;
    float age;
    float lifetime;
    // numSegments + 2 points of (x, y).
    const float * offsets;
    float random;
    uint32_t source;
    uint32_t target;
};
unsigned IGrLightningGetBoltCount (HGrLightning lightning);
void IGrLightningGetBolt (HGrLightning lightning, unsigned index, GrLightningBoltState * bolt);
unsigned IGrLightningGetTargetCount (HGrLightning lightning);
float IGrLightningGetSourcePeriod (HGrLightning lightning, uint32_t index);
