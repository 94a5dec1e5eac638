// Streaks: fading ribbons behind moving things, such as the trail of a
// swung blade. Each emitter follows two edge points its owner supplies
// every frame, drops a pair of trail points at a fixed period (or
// travelled distance), lets the dropped pairs drift with the velocities
// they were given and fade over the emitter's lifetime, and draws the pairs
// as a strip of quads.
//
// A streak effect is dynamic geometry behind a geometry-key handle, drawn
// in the effect vertex layout GR_EFFECT_FVF. Its data comes from model
// files: emitters it cannot keep are refused (GR_STREAK_INVALID) with a log
// line.
//
// Everything here runs on the thread that draws.
#pragma once

#include "engine/gr/grcloud.h"

#include <cstdint>

HANDLE_TYPE(HGrStreak);

// Flags: pairs keep the colour's full alpha (no fading).
constexpr uint32_t GR_STREAK_FULL_ALPHA = 0x1;
// Texture coordinates fixed to the trail instead of to the head.
constexpr uint32_t GR_STREAK_TEXTURE_ON_TRAIL = 0x2;
// Pairs are dropped by the distance edge A travels instead of by time.
constexpr uint32_t GR_STREAK_DROP_BY_DISTANCE = 0x4;

constexpr uint32_t GR_STREAK_INVALID = 0xFFFFFFFF;
// The most pairs the emitters of one effect may keep: two vertices each,
// all addressed by 16-bit indices.
constexpr unsigned GR_STREAK_MAX_PAIRS = 0x8000;

[[nodiscard]] HGrStreak GrStreakCreate (unsigned transformIndex);
// The emitter's index, or GR_STREAK_INVALID for a drop period or lifetime
// that is not positive, or a ring that would not fit the effect.
[[nodiscard]] uint32_t GrStreakAddEmitter (HGrStreak streak, float lifeTime, float dropPeriod, float textureScale, uint32_t flags);
// One frame of an emitter: dt seconds, the edge points and their
// velocities.
void GrStreakUpdateEmitter (HGrStreak streak, uint32_t emitter, float dt, const MathVec3 & pointA, const MathVec3 & velocityA, const MathVec3 & pointB, const MathVec3 & velocityB);
void GrStreakSetEmitterColor (HGrStreak streak, uint32_t emitter, uint32_t color);
// The bounds become the union of the emitters' trails (empty for none).
void GrStreakUpdateBounds (HGrStreak streak);

// Inside the graphics core, for tests.
struct GrStreakPoint {
    MathVec3 a;
    MathVec3 b;
    MathVec3 velocityA;
    MathVec3 velocityB;
    float fade;
    float texcoord;
};
// The emitter's ring capacity and its pairs, oldest first.
unsigned IGrStreakGetPoints (HGrStreak streak, uint32_t emitter, unsigned * capacity, GrStreakPoint out[], unsigned maxCount);
