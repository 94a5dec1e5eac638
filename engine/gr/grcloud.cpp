// Particle clouds: creation, emitters, obstacles and the simulation.
// Ramps, texture animation and drawing are grclouddraw.cpp.
#include "engine/gr/grcloudlocal.h"

#include "engine/gr/grperf.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/prop.h"

#include <cmath>

namespace {

// One full turn in radians, for the angle at which a ring emitter places a particle.
constexpr float TWO_PI = 6.2831853f;
// The share of a period by which the accumulator in RunEmitter may fall short and still yield a
// particle. At a period of 0.1 s that is 0.00001 s.
constexpr float PERIOD_TOLERANCE = 1e-4f;
// Counter 9 counts the particles the clouds hold each frame.
constexpr unsigned GR_COUNTER_PARTICLES = GR_COUNTER_CULLING;

MathVec3 Row (const GrMatrix & m, unsigned r) {
    return { m.m[r][0], m.m[r][1], m.m[r][2] };
}
MathVec3 Translation (const GrMatrix & m) {
    return { m.m[0][3], m.m[1][3], m.m[2][3] };
}
// A range of {0, 0} counts as switched off: RunEmitter then skips the term and draws no random
// number for it, so switching one on shifts the rand() sequence for what follows.
bool IsSet (const GrEffectSpan & range) {
    return range.min != 0 || range.span != 0;
}
// Maps rand() linearly: 0 gives -1 and GR_EFFECT_RAND_MAX gives 1.
float RandomSigned () {
    return (float)std::rand() * 2 / GR_EFFECT_RAND_MAX - 1;
}

void Extend (MathVec3 * lo, MathVec3 * hi, const MathVec3 & p) {
    *lo = { MathMin(lo->x, p.x), MathMin(lo->y, p.y), MathMin(lo->z, p.z) };
    *hi = { MathMax(hi->x, p.x), MathMax(hi->y, p.y), MathMax(hi->z, p.z) };
}

// Turns round the part of v along n and keeps the rest: (1, 0, -10) on (0, 0, 1) gives (1, 0, 10).
// This needs an n of unit length, and the planes are used as the caller gave them.
MathVec3 Reflect (const MathVec3 & v, const MathVec3 & n) {
    return MathSub3(v, MathScale3(n, 2 * MathDot3(v, n)));
}

// Applies the obstacles to a particle that moved from pOld (velocity
// vOld) to its present place; false when it is removed.
bool ApplyObstacles (const TArray<GrCloudObstacle> & obstacles, GrCloudParticle & p, MathVec3 pOld, MathVec3 vOld, float dt) {
    // Obstacles act in list order: each sees the position and velocity the earlier ones left,
    // while pOld stays the start of the step.
    for (const GrCloudObstacle & obstacle : obstacles) {
        MathVec3 n{ obstacle.plane[0], obstacle.plane[1], obstacle.plane[2] };
        float d = obstacle.plane[3];
        float dNew = MathDot3(n, p.position) + d;
        float dOld = MathDot3(n, pOld) + d;
        // Only a crossing from front to back counts. A particle lying on the plane has dOld = 0
        // and is left alone, which lets a stopped one rest there.
        if (!(dNew <= 0 && dOld > 0))
            continue;
        if (obstacle.type == GR_CLOUD_OBSTACLE_KILL)
            return false;
        // The part of the step done at the hit. dOld > 0 and dNew <= 0 keep the divisor positive
        // and f above 0 and at most 1. Going from 1 to -1 gives 1 / 2.
        float f = dOld / (dOld - dNew);
        p.position = MathAdd3(pOld, MathScale3(MathSub3(p.position, pOld), f));
        p.velocity = MathAdd3(vOld, MathScale3(MathSub3(p.velocity, vOld), f));
        // The position is on the plane by now, so this asks whether the velocity at the hit
        // already points to the front. If so, both velocities and the acceleration lose their part
        // along n.
        if (MathDot3(n, MathAdd3(p.position, p.velocity)) + d > 0) {
            p.velocity = MathSub3(p.velocity, MathScale3(n, MathDot3(p.velocity, n)));
            vOld = MathSub3(vOld, MathScale3(n, MathDot3(vOld, n)));
            p.acceleration = MathSub3(p.acceleration, MathScale3(n, MathDot3(p.acceleration, n)));
        }
        switch (obstacle.type) {
            case GR_CLOUD_OBSTACLE_BOUNCE:
                p.velocity = Reflect(p.velocity, n);
                // vOld gets the same changes as the velocity because the next obstacle
                // interpolates between the two.
                vOld = Reflect(vOld, n);
                break;
            case GR_CLOUD_OBSTACLE_SLIDE:
                break;
            case GR_CLOUD_OBSTACLE_STOP:
                p.velocity = { 0, 0, 0 };
                vOld = { 0, 0, 0 };
                p.acceleration = { 0, 0, 0 };
                // Skips the friction and the rest of the step, so the particle ends at the hit
                // point.
                continue;
            default:
                // GrCloudSetObstacles keeps only the kinds above.
                FATAL("No valid case for switch variable 'obstacle->type'");
        }
        p.velocity = MathScale3(p.velocity, 1 - obstacle.friction);
        vOld = MathScale3(vOld, 1 - obstacle.friction);
        // Spends the time left after the hit at the new velocity. A bounce half way through 0.2 s
        // at speed 10 without friction ends 10 * 0.1 = 1 in front of the plane.
        p.position = MathAdd3(p.position, MathScale3(p.velocity, dt * (1 - f)));
    }
    return true;
}

} // namespace

// A random vector whose length lies in the range, or, when min is 0, a point spread evenly through
// a ball of radius span. Both ways draw points in a cube and repeat until one falls inside the
// ball, so the count of rand() calls varies.
MathVec3 IGrEffectRandomVector (const GrEffectSpan & range) {
    if (range.min != 0) {
        MathVec3 v;
        float lengthSq;
        do {
            v.x = RandomSigned();
            v.y = RandomSigned();
            v.z = RandomSigned();
            // A zero vector has no direction and would divide by zero below. Points outside the
            // unit ball are drawn again because keeping them would favour the cube's corners.
            lengthSq = MathDot3(v, v);
        } while (lengthSq == 0 || lengthSq > 1);
        return MathScale3(v, GrEffectSample(range) / std::sqrt(lengthSq));
    }
    if (range.span != 0) {
        MathVec3 v;
        do {
            v.x = RandomSigned() * range.span;
            v.y = RandomSigned() * range.span;
            v.z = RandomSigned() * range.span;
        } while (MathDot3(v, v) > range.span * range.span);
        return v;
    }
    return { 0, 0, 0 };
}

bool IGrEffectCheckRange (const char what[], const GrEffectRange & range) {
    // Written so that a NaN on either side fails the comparison and is refused too.
    if (range.min <= range.max)
        return true;
    LogMsg(2, "Effect %s refused: range %g to %g", what, (double)range.min, (double)range.max);
    return false;
}

// GrCloud
GrCloud::GrCloud(unsigned transformIndex)
    : GrDynamicGeometry(transformIndex) {
    // One opaque white ARGB entry serves as the colour ramp until another is set.
    m_colorRamp.ArrayAdd(0xFFFFFFFF);
}

// Gives back the references taken by GrCloudCreate and GrCloudSetEmitterModel. The emitters belong
// to the cloud and are deleted with it.
GrCloud::~GrCloud() {
    if (m_rebirthCloud)
        m_rebirthCloud->HandleObjectRelease();
    delete m_animation;
    for (GrCloudEmitter * emitter : m_emitters) {
        if (emitter->model)
            emitter->model->HandleObjectRelease();
        delete emitter;
    }
}

// At GR_CLOUD_MAX_PARTICLES quads need 4 * 16384 = 65536 vertices, numbered 0 to 65535, which just
// fits 16-bit indices. Raising the limit would break that.
unsigned GrCloud::GetVertexCount() const {
    return m_particleArray.Count() * ((m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 4 : 3);
}

unsigned GrCloud::GetIndexCount() const {
    return (m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 6 * m_particleArray.Count() : 0;
}

// Ages and moves count particles from first on, removes the dead and widens lo and hi by the
// survivors. It runs from last to first, so a removal does not disturb the indices still to visit.
// With no survivor lo and hi stay as they came in.
void GrCloud::MoveParticles(unsigned first, unsigned count, float dt, MathVec3 * lo, MathVec3 * hi) {
    for (unsigned i = first + count; i-- > first;) {
        GrCloudParticle & p = m_particleArray[i];
        p.age += dt;
        if (p.age > p.lifetime) {
            m_particleArray.ArrayRemoveAtFast(i);
            continue;
        }
        MathVec3 pOld = p.position;
        MathVec3 vOld = p.velocity;
        // Half the velocity change goes into the move, which is exact for a constant acceleration:
        // from rest at -10 for 0.2 s, dv is -2 and the move is -1 * 0.2 = -0.2. Drag is taken from
        // the velocity at the start of the step.
        MathVec3 dv = MathScale3(MathSub3(p.acceleration, MathScale3(p.velocity, m_drag)), dt);
        p.position = MathAdd3(p.position, MathScale3(MathAdd3(p.velocity, MathScale3(dv, 0.5f)), dt));
        p.velocity = MathAdd3(p.velocity, dv);
        if (m_obstacles.Count() && !ApplyObstacles(m_obstacles, p, pOld, vOld, dt)) {
            m_particleArray.ArrayRemoveAtFast(i);
            continue;
        }
        Extend(lo, hi, p.position);
    }
}

// Makes one particle for each period gathered in the accumulator, oldest first, and moves each one
// on by the time since its birth. dt must not be 0, since it divides; GrCloudUpdate returns before
// that.
void GrCloud::RunEmitter(GrCloudEmitter & e, float dt) {
    e.accumulator += dt;
    if (e.accumulator < e.period)
        return;
    MathVec3 target = Translation(e.matrix);
    MathVec3 u = MathScale3(MathSub3(target, e.prevPosition), 1 / dt);
    // The emitter's path this frame: a cubic Hermite curve from the last
    // position to this one.
    MathVec3 pA = e.prevPosition, pB = target;
    // The curve runs over t from 0 to 1, so velocities per second are multiplied by dt to serve as
    // its slopes. It leaves pA with slope mA and reaches pB with slope mB.
    MathVec3 mA = MathScale3(e.prevVelocity, dt), mB = MathScale3(u, dt);
    MathVec3 c0 = pA, c1 = mA;
    MathVec3 c2 = MathSub3(MathSub3(MathSub3(MathScale3(pB, 3), MathScale3(pA, 3)), MathScale3(mA, 2)), mB);
    MathVec3 c3 = MathAdd3(MathAdd3(MathSub3(MathScale3(pA, 2), MathScale3(pB, 2)), mA), mB);

    // Particles that would already be dead are not made.
    float maxLifetime = MaxLifetime();
    // With 2.1 s gathered, a period of 0.1 and a longest life of 0.25, (2.1 - 0.25) / 0.1 rounds
    // to 18 periods, and 0.3 s stays for three particles. Double keeps the product accurate when
    // the count is large.
    if (e.accumulator > maxLifetime) {
        double periods = std::nearbyint(((double)e.accumulator - maxLifetime) / e.period);
        e.accumulator = (float)(e.accumulator - periods * e.period);
    }
    MathVec3 row0 = Row(e.matrix, 0), row1 = Row(e.matrix, 1);
    // Whole periods left after the drop above must not lose a particle to
    // the rounding of the subtractions.
    const float due = e.period * (1 - PERIOD_TOLERANCE);
    while (e.accumulator >= due) {
        if (m_particleArray.Count() >= GR_CLOUD_MAX_PARTICLES) {
            LogMsgThrottled(2, __FILE__, __LINE__, "Particle cloud full: %u particles", m_particleArray.Count());
            // Keeps less than one period, so a full cloud does not build up a backlog to release
            // once there is room again.
            e.accumulator = std::fmod(e.accumulator, e.period);
            break;
        }
        e.accumulator -= e.period;
        // The tolerance above can let the subtraction go slightly below 0, which would put t past
        // the end of the curve and give a negative age.
        if (e.accumulator < 0)
            e.accumulator = 0;
        // After the subtraction the accumulator holds the time since this particle's birth, so t
        // is the point of the frame at which it was born.
        float t = (dt - e.accumulator) / dt;
        MathVec3 position = MathAdd3(MathAdd3(c0, MathScale3(c1, t)), MathAdd3(MathScale3(c2, t * t), MathScale3(c3, t * t * t)));
        MathVec3 tangent = MathAdd3(c1, MathAdd3(MathScale3(c2, 2 * t), MathScale3(c3, 3 * t * t)));
        MathVec3 offset{ 0, 0, 0 };
        if (IsSet(e.extent)) {
            switch (e.shape) {
                case GR_CLOUD_EMITTER_RING: {
                    float theta = TWO_PI * (float)std::rand() / GR_EFFECT_RAND_MAX;
                    float r = GrEffectSample(e.extent);
                    offset = MathAdd3(MathScale3(row0, r * std::cos(theta)), MathScale3(row1, r * std::sin(theta)));
                    break;
                }
                case GR_CLOUD_EMITTER_LINE:
                    offset = MathScale3(row0, GrEffectSample(e.extent));
                    break;
                case GR_CLOUD_EMITTER_MODEL:
                    // Without the model's surface the particles start on
                    // the emitter's path.
                    break;
                case GR_CLOUD_EMITTER_RECTANGLE: {
                    float a = RandomSigned();
                    float b = RandomSigned();
                    // The extent's max is the half size along row0 and its min the half size along
                    // row1: {1, 3} spreads over -3 to 3 by -1 to 1.
                    offset = MathAdd3(MathScale3(row0, (e.extent.min + e.extent.span) * a), MathScale3(row1, e.extent.min * b));
                    break;
                }
                case GR_CLOUD_EMITTER_SPHERE:
                    offset = IGrEffectRandomVector(e.extent);
                    break;
                default:
                    // GrCloudAddEmitter keeps only the shapes above.
                    FATAL("No valid case for switch variable 'emitter->shape'");
            }
        }
        GrCloudParticle p;
        p.position = MathAdd3(position, offset);
        p.velocity = e.velocity;
        // The tangent is the change over a whole frame; dividing by dt makes it a velocity per
        // second.
        if (IsSet(e.inherit))
            p.velocity = MathAdd3(p.velocity, MathScale3(tangent, GrEffectSample(e.inherit) / dt));
        // The added speed grows with the distance from the path, and a particle with no offset
        // gets none.
        if (IsSet(e.radial))
            p.velocity = MathAdd3(p.velocity, MathScale3(offset, GrEffectSample(e.radial)));
        if (IsSet(e.random))
            p.velocity = MathAdd3(p.velocity, IGrEffectRandomVector(e.random));
        // GrCloudAddEmitter refuses a mass min that is not positive, so this does not divide by
        // zero.
        p.inverseMass = 1 / GrEffectSample(e.particleMass);
        p.age = 0;
        p.lifetime = GrEffectSample(m_particleLifetime);
        // Fixed at birth: MoveParticles reads the stored value, and the cloud's force is not
        // looked at again.
        p.acceleration = MathAdd3(MathScale3(m_force, p.inverseMass), m_acceleration);
        p.variant = (uint32_t)std::rand() & 15;
        unsigned index = m_particleArray.ArrayAdd(p);
        // Particles made earlier in the frame have travelled further.
        MathVec3 lo{ INFINITY, INFINITY, INFINITY }, hi{ -INFINITY, -INFINITY, -INFINITY };
        MoveParticles(index, 1, e.accumulator, &lo, &hi);
    }
    e.prevPosition = target;
    e.prevVelocity = u;
}

// The cast also rejects a handle to dynamic geometry that is not a cloud. A wrong handle is a
// caller's error and asserts, unlike bad effect data, which is refused with a log line.
GrCloud * IGrCloudFromHandle (HGrCloud cloud) {
    GrCloud * ptr = dynamic_cast<GrCloud *>(IGrIdFromHandle(cloud, GR_KEY_GEOMETRY, DDI_ID_DYNAMIC));
    ASSERT(ptr);
    return ptr;
}

// Interface
HGrCloud GrCloudCreate (unsigned transformIndex, float size, const MathVec3 & force, const MathVec3 & acceleration, float drag, const GrEffectRange & particleLifetime, float rebirthProbability,
    HGrCloud rebirthCloud, uint32_t flags) {
    ASSERT(PropIsInteractive());
    GrCloud * rebirth = rebirthCloud ? IGrCloudFromHandle(rebirthCloud) : nullptr;
    if (rebirthProbability != 0 && !rebirth) {
        LogMsg(2, "Particle cloud refused: a rebirth probability without a rebirth cloud");
        return nullptr;
    }
    // The negated comparison refuses a NaN as well as 0 and below.
    if (!(particleLifetime.min > 0) || !IGrEffectCheckRange("particle lifetime", particleLifetime)) {
        LogMsg(2, "Particle cloud refused: particle lifetime %g to %g", (double)particleLifetime.min, (double)particleLifetime.max);
        return nullptr;
    }
    GrCloud * cloud = new GrCloud(transformIndex);
    cloud->m_size = size;
    cloud->m_force = force;
    cloud->m_acceleration = acceleration;
    cloud->m_drag = drag;
    cloud->m_particleLifetime = GrEffectSpanFrom(particleLifetime);
    // The probability is clamped to 0 to 1 and put on the scale of rand(): 0.5 becomes half of
    // GR_EFFECT_RAND_MAX.
    cloud->m_rebirthThreshold = (uint32_t)MathRoundPositive(MathMin(MathMax(rebirthProbability, 0.0f), 1.0f) * GR_EFFECT_RAND_MAX);
    if (rebirth) {
        rebirth->HandleObjectAddRef();
        cloud->m_rebirthCloud = rebirth;
    }
    // Unknown bits are dropped. Turned quads also set the quad bit because the vertex and index
    // counts test that bit alone.
    cloud->m_flags = flags & (GR_CLOUD_QUAD_GEOMETRY | GR_CLOUD_TURNED_QUADS);
    if (cloud->m_flags & GR_CLOUD_TURNED_QUADS)
        cloud->m_flags |= GR_CLOUD_QUAD_GEOMETRY;
    return HandleCreateAs<HGrCloud>(cloud, "HGrCloud", GR_KEY_GEOMETRY);
}

uint32_t GrCloudAddEmitter (HGrCloud h, uint32_t shape, float period, const GrEffectRange & extent, const MathVec3 & velocity, const GrEffectRange & inherit, const GrEffectRange & radial,
    const GrEffectRange & random, const GrEffectRange & particleMass) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    if (shape > GR_CLOUD_EMITTER_SPHERE) {
        LogMsg(2, "Particle emitter refused: shape %u", shape);
        return GR_CLOUD_INVALID;
    }
    // An infinite period passes the first test, so it needs the second.
    if (!(period > 0) || !std::isfinite(period)) {
        LogMsg(2, "Particle emitter refused: period %g", (double)period);
        return GR_CLOUD_INVALID;
    }
    if (!(particleMass.min > 0)) {
        LogMsg(2, "Particle emitter refused: particle mass %g", (double)particleMass.min);
        return GR_CLOUD_INVALID;
    }
    if (!IGrEffectCheckRange("emitter extent", extent) || !IGrEffectCheckRange("emitter inherit", inherit) || !IGrEffectCheckRange("emitter radial speed", radial) || !IGrEffectCheckRange("emitter random speed", random) || !IGrEffectCheckRange("particle mass", particleMass))
        return GR_CLOUD_INVALID;
    GrCloudEmitter * e = new GrCloudEmitter{};
    e->shape = shape;
    // A full period to begin with makes the first enabled update emit at once.
    e->accumulator = period;
    e->period = period;
    e->extent = GrEffectSpanFrom(extent);
    e->velocity = velocity;
    e->inherit = GrEffectSpanFrom(inherit);
    e->radial = GrEffectSpanFrom(radial);
    e->random = GrEffectSpanFrom(random);
    e->particleMass = GrEffectSpanFrom(particleMass);
    GrMatrixIdentity(&e->matrix);
    // Room for the particles the emitter keeps alive at once.
    float alive = cloud->MaxLifetime() / period;
    // The cap is tested first, so a huge ratio from a tiny period is not converted to an integer.
    // A life of 3 s at a period of 0.1 reserves 30 + 1.
    unsigned reserve = alive >= 127 ? 128 : MathRoundPositive(alive) + 1;
    unsigned want = cloud->m_particleArray.Count() + reserve;
    if (want > GR_CLOUD_MAX_PARTICLES)
        want = GR_CLOUD_MAX_PARTICLES;
    if (want > cloud->m_particleArray.m_alloc)
        cloud->m_particleArray.ArraySetAlloc(want, cloud->m_particleArray.Count());
    return cloud->m_emitters.ArrayAdd(e);
}

void GrCloudSetEmitterTransform (HGrCloud h, uint32_t emitter) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    if (emitter >= cloud->m_emitters.Count())
        return;
    GrCloudEmitter & e = *cloud->m_emitters[emitter];
    e.matrix = *IGrTransformGetMatrix(GR_TRANSFORM_WORLD);
    // Until the cloud's first update the path's start moves along, so the first curve does not
    // sweep in from the origin.
    if (!cloud->m_updated)
        e.prevPosition = Translation(e.matrix);
}

void GrCloudSetEmitterModel (HGrCloud h, uint32_t emitter, HGrModel model, unsigned submodelCount, const uint32_t submodels[]) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    CIGrIdObject * modelPtr = model ? IGrIdFromHandle(model, GR_KEY_MODEL, DDI_ID_MODEL) : nullptr;
    if (emitter == GR_CLOUD_INVALID || emitter >= cloud->m_emitters.Count())
        return;
    // A refusal leaves the emitter's earlier model and submodels in place.
    if (!submodelCount || !submodels) {
        LogMsg(2, "Particle emitter model refused: no submodels");
        return;
    }
    GrCloudEmitter & e = *cloud->m_emitters[emitter];
    // The new model is referenced before the old one is released, so setting the same model again
    // cannot drop its last reference.
    if (modelPtr)
        modelPtr->HandleObjectAddRef();
    if (e.model)
        e.model->HandleObjectRelease();
    e.model = modelPtr;
    e.submodels.ArrayAssign(submodels, submodelCount);
}

// Replaces the whole list. A count of 0 clears it, and so does a call without data.
void GrCloudSetObstacles (HGrCloud h, unsigned count, const float planes[][4], const uint32_t kinds[], const float frictions[]) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    cloud->m_obstacles.ArraySetCount(0);
    if (count && (!planes || !kinds || !frictions)) {
        LogMsg(2, "Particle obstacles refused: %u obstacles without data", count);
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        // Only this entry is dropped. The check keeps the switch in ApplyObstacles from reaching
        // its FATAL.
        if (kinds[i] > GR_CLOUD_OBSTACLE_KILL) {
            LogMsg(2, "Particle obstacle %u dropped: kind %u", i, kinds[i]);
            continue;
        }
        GrCloudObstacle o{ { planes[i][0], planes[i][1], planes[i][2], planes[i][3] }, kinds[i], frictions[i] };
        cloud->m_obstacles.ArrayAdd(o);
    }
}

int GrCloudUpdate (HGrCloud h, float dt, uint32_t, unsigned emitterCount, const uint32_t enabled[]) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    // Set even for a dt of 0, which therefore also ends the free placing in
    // GrCloudSetEmitterTransform.
    cloud->m_updated = 1;
    IGrPerfAddCounter(GR_COUNTER_PARTICLES, cloud->m_particleArray.Count());
    if (dt == 0)
        return cloud->m_particleArray.Count() != 0;
    MathVec3 lo{ INFINITY, INFINITY, INFINITY }, hi{ -INFINITY, -INFINITY, -INFINITY };
    // The old particles move before the emitters run. The other way round, new ones would be moved
    // twice in their first frame.
    cloud->MoveParticles(0, cloud->m_particleArray.Count(), dt, &lo, &hi);
    // enabled is read only as far as both the caller's count and the emitters reach.
    unsigned emitters = emitterCount < cloud->m_emitters.Count() ? emitterCount : cloud->m_emitters.Count();
    if (!enabled)
        emitters = 0;
    for (unsigned i = emitters; i-- > 0;)
        if (enabled[i])
            cloud->RunEmitter(*cloud->m_emitters[i], dt);
    const float limit = 1e6f;
    // A cloud with no moved survivors still has infinite corners here and fails the test, as do
    // NaN positions.
    if (std::fabs(lo.x) < limit && std::fabs(lo.y) < limit && std::fabs(lo.z) < limit && std::fabs(hi.x) < limit && std::fabs(hi.y) < limit && std::fabs(hi.z) < limit) {
        float pad = 1.5f * cloud->m_size;
        cloud->SetBounds({ lo.x - pad, lo.y - pad, lo.z - pad }, { hi.x + pad, hi.y + pad, hi.z + pad });
    } else {
        cloud->ResetBounds();
    }
    return cloud->m_particleArray.Count() != 0;
}

float GrCloudStopEmitters (HGrCloud h) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    for (GrCloudEmitter * emitter : cloud->m_emitters) {
        if (emitter->model)
            emitter->model->HandleObjectRelease();
        delete emitter;
    }
    // The pointers are dead by now; left in the array, the destructor would delete them again.
    cloud->m_emitters.ArraySetCount(0);
    return GrCloudGetLife(h);
}

float GrCloudGetLife (HGrCloud h) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    float longest = 0;
    for (const GrCloudParticle & p : cloud->m_particleArray)
        longest = MathMax(longest, p.lifetime - p.age);
    return longest;
}

// Lends the cloud's own array, so the pointer holds only until particles are next added or
// removed.
unsigned IGrCloudGetParticles (HGrCloud h, const GrCloudParticle ** particles) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    *particles = cloud->m_particleArray.Ptr();
    return cloud->m_particleArray.Count();
}

void IGrCloudAddParticle (HGrCloud h, const GrCloudParticle & particle) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    // A full cloud ignores the particle without a log line.
    if (cloud->m_particleArray.Count() < GR_CLOUD_MAX_PARTICLES)
        cloud->m_particleArray.ArrayAdd(particle);
}
