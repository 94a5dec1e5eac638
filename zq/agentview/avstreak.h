// Streaks: fading ribbons drawn behind a moving model (a swung weapon, a
// projectile). Each frame a streak samples the model's two trail points,
// emits segments between their previous and current positions at a fixed
// rate along a smooth curve, and lets older segments fade out.
//
// Game thread only.
#pragma once

#include "zq/agentview/avproj.h"

#include "engine/gr/grdyn.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlapi.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>
#include <vector>

// The attachment key of the two trail points.
constexpr uint32_t STREAK_TRAIL_KEY = 0x5d820664;
// Streaks last less than this.
constexpr float STREAK_MAX_DURATION = 60;
// Flag: no handle is returned; the streak lives until it finishes.
constexpr uint32_t STREAK_FLAG_DETACHED = 0x1;
constexpr uint32_t STREAK_FVF = 0x109;
constexpr unsigned STREAK_SEGMENT_VERTICES = 6;

struct StreakClass {
    uint32_t maxSegments;
    float fadeTime;
    uint32_t textureFile;
    uint8_t hue;
    uint8_t saturation;
    uint8_t value;
    uint8_t alpha;
};
const StreakClass & StreakGetClass (unsigned streakClass);

struct StreakVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

struct StreakObject;
using HStreak = StreakObject *;

// Null without a model, for a duration outside (0, 60 s), a class of 12
// or more, a class without segments, or a model without its two trail
// points (the last three logged). With STREAK_FLAG_DETACHED the streak is
// built but null is returned.
HStreak StreakCreate (unsigned streakClass, HModel source, float duration, uint32_t flags);
// Drops the caller's reference; the streak goes once it has also left
// the live list.
void StreakClose (HStreak streak);
// Updates every live streak; finished ones leave the list, the others'
// models are appended to list. Whether any model was appended.
bool StreakUpdateAll (float seconds, TArray<HGrModel> * list);
void StreakShutdown ();
unsigned StreakLiveCount ();

// What a streak holds, for its owner's checks.
unsigned StreakGetEmitted (HStreak streak);
// Segments allocated, each 6 vertices.
const std::vector<StreakVertex> & StreakGetVertices (HStreak streak);
int StreakGetLastSegment (HStreak streak);

// The point at f on the curve through a (older), b (previous) and c
// (current): b at 0, c at 1.
MathVec3 StreakCurvePoint (const MathVec3 & a, const MathVec3 & b, const MathVec3 & c, float f);
