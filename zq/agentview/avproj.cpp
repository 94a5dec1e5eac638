// Projectiles on their arcs.
#include "zq/agentview/avproj.h"

#include "zq/agentview/avsound.h"

#include "zq/agentview/avutil.h"

#include "engine/map/map.h"
#include "engine/model/model.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"

#include <cmath>

namespace {

// Solves a parabola once when a shot is created, then evaluates it at the elapsed time on each
// update, so position errors do not build up. Z grows downward: positive curvature pulls the
// missile down, and a point clears the ground when its z is no larger than the terrain's.
// AvProjectileCreate checks the shot, takes a record from s_free or allocates one, has Arc fill in
// the velocities and curvature, and links it into s_active. AvProjectileUpdateAll moves the
// records until their time is up and returns them to s_free, while AvProjectileClear deletes both
// lists.
TList<AvProjectile> s_active(LinkOffsetOf(&AvProjectile::link));
TList<AvProjectile> s_free(LinkOffsetOf(&AvProjectile::link));
TArray<MathVec3> s_profile;

// Reduces the shot to two dimensions, distance along the ground and height relative to the start,
// and solves there. The height at time s is vz * s + g * s * s, with vz chosen so that the arc
// meets h at the flight time whatever g is.
bool Arc (AvProjectile * p) {
    s_profile.ArraySetCount(0);
    if (!MapQueryTerrainLine(p->start, p->end, &s_profile) || !s_profile.Count())
        return false;
    for (MathVec3 & point : s_profile) {
        const float dx = point.x - p->start.x, dy = point.y - p->start.y;
        point = { std::sqrt(dx * dx + dy * dy), 0, point.z - p->start.z };
    }
    MathVec3 & last = s_profile[s_profile.Count() - 1];
    // The smaller z is the higher point, so an end below the terrain is lifted onto it.
    const float h = std::min(p->end.z - p->start.z, last.z);
    last.z = h;
    const float t = p->flightTime;
    const float speed = last.x / t;
    if (speed == 0)
        return false;
    float g = PROJ_CURVATURE;
    float vz = h / t - g * t;
    if (t > 0.25f) {
        // The first and last points are the arc's own ends. Raising g lifts the whole arc between
        // them, so points already cleared stay cleared.
        for (unsigned i = 1; i + 1 < s_profile.Count(); ++i) {
            const float e = s_profile[i].x, d = s_profile[i].z;
            const float tau = e / speed;
            const float l = (e - speed * t) * (e * t);
            if (g * tau * tau + vz * tau > d && l != 0) {
                // This is the g whose arc touches the point. For 1000 units in one second with h =
                // 0 and a point at e = 500, d = -300, the default 720 passes at -180, too low; l
                // is -250000, so g becomes 1200 and the arc passes at -300.
                g = std::min(speed * (t * speed * d - e * h) / l, PROJ_MAX_CURVATURE);
                vz = h / t - t * g;
            }
        }
    }
    const float a = std::atan2(p->end.y - p->start.y, p->end.x - p->start.x);
    p->vx = std::cos(a) * speed;
    p->vy = std::sin(a) * speed;
    p->vz = vz;
    p->curvature = g;
    return (p->vx != 0 || p->vy != 0) && std::fabs(g) <= PROJ_MAX_CURVATURE && std::fabs(vz) <= PROJ_MAX_VERTICAL_SPEED;
}

MathVec3 Normalize (const MathVec3 & v) {
    const float length = std::sqrt(MathDot3(v, v));
    return length > 0 ? MathScale3(v, 1 / length) : MathVec3{ 0, 0, 0 };
}

void Place (AvProjectile * p, float t) {
    const MathVec3 position = AvProjectilePoint(p, t);
    // The velocity is the derivative of AvProjectilePoint, hence the factor 2 on the curvature.
    MathVec3 f = Normalize({ p->vx, p->vy, p->vz + 2 * p->curvature * t });
    if (p->flags & PROJ_FLAG_BACKWARDS)
        f = MathScale3(f, -1);
    if (f.x == 0 && f.y == 0 && f.z == 0) {
        AvLog(2, "Projectile forward: (%g,%g,%g)", f.x, f.y, f.z);
        f = { 0.57735f, 0.57735f, 0.57735f };
    }
    // Perpendicular to f and tilted to negative z, which is up: a level f of (1, 0, 0) gives (0,
    // 0, -1).
    const MathVec3 up = Normalize({ f.x * f.z, f.y * f.z, -(f.x * f.x + f.y * f.y) });
    const MathVec3 side = Normalize(MathCross3(f, up));
    if (side.y == 0 && f.y == 0 && up.y == 0)
        AvLog(2, "Projectile forward: (%g,%g,%g)", f.x, f.y, f.z);
    ModelSetPositionUp(p->model, &position, &f, &up);
}

// Also takes a record that Arc refused before it was linked into s_active. A pointer a caller
// still holds will name whichever later shot reuses the record.
void Free (AvProjectile * p) {
    if (p->model)
        HandleClose(p->model);
    p->model = nullptr;
    p->link.LinkUnlink();
    s_free.ListLinkTail(p);
}

} // namespace

AvProjectile * AvProjectileCreate (const wchar_t modelFile[], const MathVec3 & start, const MathVec3 & end, float flightTime, uint32_t flags) {
    // Any coordinate that is not a number would carry into the arc and the
    // terrain query, not only an infinite x.
    for (float v : { start.x, start.y, start.z, end.x, end.y, end.z })
        if (!std::isfinite(v))
            return nullptr;
    // Written as a negated comparison so that a time that is not a number is refused too.
    if (!(flightTime > 0) || !std::isfinite(flightTime) || !ModelPreload(modelFile))
        return nullptr;
    if (AvProjectileActiveCount() >= PROJ_ACTIVE_MAX) {
        AvLog(2, "%u projectiles in flight, another one refused", PROJ_ACTIVE_MAX);
        return nullptr;
    }
    const float dx = end.x - start.x, dy = end.y - start.y;
    const float d2 = dx * dx + dy * dy;
    if (d2 > PROJ_MAX_RANGE * PROJ_MAX_RANGE || d2 < PROJ_MIN_RANGE * PROJ_MIN_RANGE)
        return nullptr;
    AvProjectile * p = s_free.Head();
    if (p)
        p->link.LinkUnlink();
    else
        p = new AvProjectile{};
    p->model = ModelCreate(modelFile, &start, 2, nullptr);
    p->start = start;
    p->end = end;
    if (end.x == start.x && end.y == start.y)
        p->end = MathAdd3(end, { 1, 1, 1 });
    p->flightTime = flightTime;
    p->elapsed = 0;
    p->streakClass = 0;
    p->flags = flags;
    if (!Arc(p)) {
        Free(p);
        return nullptr;
    }
    ModelPlaySequence(p->model, PROJ_SEQUENCE_FLY, 6);
    s_active.ListLinkTail(p);
    return p;
}

void AvProjectileSetStreak (AvProjectile * projectile, uint32_t streakClass) {
    ASSERT(streakClass < STREAK_CLASSES);
    projectile->streakClass = streakClass;
}

MathVec3 AvProjectilePoint (const AvProjectile * p, float t) {
    return { p->start.x + p->vx * t, p->start.y + p->vy * t, p->start.z + p->vz * t + p->curvature * t * t };
}

void AvProjectileUpdateAll (float seconds, TArray<HGrModel> * list) {
    for (AvProjectile * p = s_active.Head(); p;) {
        // Read before Free moves p to the other list, where its link would no longer lead through
        // s_active.
        AvProjectile * next = s_active.ListNext(p);
        const float t = p->elapsed + seconds;
        p->elapsed = t;
        if (t > p->flightTime) {
            // It lands: an update that jumps far past the landing is silent.
            if (t - p->flightTime < 1)
                AvPlayModelSound(p->model, 0, AvProjectilePoint(p, p->flightTime), false);
            Free(p);
        } else {
            Place(p, t);
            ModelUpdate(p->model, seconds, list, 0);
        }
        p = next;
    }
}

unsigned AvProjectileActiveCount () {
    unsigned count = 0;
    for (AvProjectile * p = s_active.Head(); p; p = s_active.ListNext(p))
        ++count;
    return count;
}

void AvProjectileClear () {
    for (TList<AvProjectile> * list : { &s_active, &s_free }) {
        while (AvProjectile * p = list->Head()) {
            if (p->model)
                HandleClose(p->model);
            p->link.LinkUnlink();
            delete p;
        }
    }
    s_profile.ArraySetAlloc(0, 0);
}
