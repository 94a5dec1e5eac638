// Projectiles: purely visual missiles that fly from a start point to an
// end point in a given time along a vertical parabola that clears the
// terrain between them, turning to follow their path.
//
// Game thread only.
#pragma once

#include "engine/gr/grmodel.h"
#include "engine/model/mdlapi.h"

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr unsigned STREAK_CLASSES = 12;
constexpr float PROJ_CURVATURE = 720;
constexpr float PROJ_MAX_CURVATURE = 7200;
constexpr float PROJ_MAX_VERTICAL_SPEED = 5000;
// Shots are 12 to 5000 units long.
constexpr float PROJ_MIN_RANGE = 12;
constexpr float PROJ_MAX_RANGE = 5000;
constexpr uint32_t PROJ_FLAG_BACKWARDS = 0x1;
constexpr uint32_t PROJ_SEQUENCE_FLY = 0xF60D3909;

struct AvProjectile {
    HModel model;
    MathVec3 start;
    MathVec3 end;
    float flightTime;
    float vx;
    float vy;
    float vz;
    uint32_t flags;
    float elapsed;
    float curvature;
    uint32_t streakClass;
    TLink<AvProjectile> link;
};

// At most this many fly at once.
constexpr unsigned PROJ_ACTIVE_MAX = 512;
// Null when the time is 0, the file is not loaded, a coordinate is
// infinite, the shot is too short or too long, no arc fits, or
// PROJ_ACTIVE_MAX fly (logged).
AvProjectile * AvProjectileCreate (const wchar_t modelFile[], const MathVec3 & start, const MathVec3 & end, float flightTime, uint32_t flags);
void AvProjectileSetStreak (AvProjectile * projectile, uint32_t streakClass);
// The arc's point at elapsed time t.
MathVec3 AvProjectilePoint (const AvProjectile * projectile, float t);
void AvProjectileUpdateAll (float seconds, TArray<HGrModel> * list);
unsigned AvProjectileActiveCount ();
void AvProjectileClear ();
