// Cloth: creation, the fixed-rate simulation step and the levels of
// detail. Drawing is grclothfill.cpp.
#include "engine/gr/grcloth.h"

#include "engine/gr/grclothlocal.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmodel.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/prop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Simulated time per step. It also turns the root's movement into a speed, and STEP_TIME_SQ must
// change along with it.
constexpr float STEP_TIME = 1.0f / 30.0f;
constexpr float STEP_TIME_SQ = 0.0011111113f;
// The model has moved further than this (squared) since the last step:
// the cloth moves along rigidly instead of swinging.
constexpr float JUMP_DIST_SQ = 1600;

// One switch for all cloths. While it is off, steps return at once and the vertex and index counts
// read 0, but each cloth keeps its particles.
bool s_enabled = true;

MathVec3 Translation (const GrMatrix & m) {
    return { m.m[0][3], m.m[1][3], m.m[2][3] };
}
MathVec3 Map (const GrMatrix & m, const MathVec3 & p) {
    MathVec3 out;
    GrMatrixTransformPoint(m, &out, p);
    return out;
}

// The factor is relative to the lengths as they stand. All levels are scaled, not just the active
// one, so that a later change of level finds lengths that fit the current scale.
void ScaleRestLengths (GrClothParticleSet sets[], unsigned levels, float factor) {
    for (unsigned l = 0; l < levels; ++l)
        for (GrClothConstraint & c : sets[l].m_constraints)
            c.restLength *= factor;
}

// One relaxation of a stick: first-order length and inverse length, so no
// square root.
void Relax (MathVec3 p[], const GrClothConstraint & c) {
    MathVec3 & a = p[c.index[0]];
    MathVec3 & b = p[c.index[1]];
    MathVec3 d = MathSub3(b, a);
    float r = c.restLength;
    // (r * r + d * d) / 2r approximates |d| near |d| = r, and k stands in for 1 / |d|, capped at
    // 1. With r = 1 and ends 2 apart, f = 5, length = 2.5, k = 0.4 and s = 0.3, so each end moves
    // 0.6 and the gap becomes 0.8. Repeated passes settle it. Ends that coincide have d = 0 and do
    // not move.
    float f = r * r + MathDot3(d, d);
    float inv2r = 2 * r;
    MathReciprocal(&inv2r);
    float invF = f;
    MathReciprocal(&invF);
    float length = f * inv2r;
    float k = MathMin(1.0f, 2 * r * invF);
    float s = k * (length - r) * 0.5f;
    a = MathAdd3(a, MathScale3(d, s));
    b = MathSub3(b, MathScale3(d, s));
}

// R / |v| to first order, for pushing a point out to radius R.
float PushFactor (float lengthSq, float radius) {
    // The estimate of |v| is never too small, so a point lands on the radius or short of it: with
    // radius 2 and |v| = 1 the factor is 2 / 1.25 = 1.6. Further iterations close the gap. A point
    // exactly at the centre has no direction and stays there.
    return radius / ((lengthSq + radius * radius) / (2 * radius) + 1e-8f);
}

// Pushes the points from first up to count out of one collider, given in its bone's space and
// mapped by m. Callers pass the number of locked vertices as first, since those are placed by
// their bones.
void Collide (const GrClothCollider & collider, const GrMatrix & m, MathVec3 p[], unsigned first, unsigned count) {
    MathVec3 c = Map(m, { collider.centre[0], collider.centre[1], collider.centre[2] });
    MathVec3 a;
    GrMatrixRotate(m, &a, { collider.axis[0], collider.axis[1], collider.axis[2] });
    float lengthSq = MathDot3(a, a);
    // From here lengthSq holds 1 / |a|, which makes the axis a unit vector again after a scaling
    // transform. GrClothAddCollider drops zero axes, which would have no such inverse.
    MathRSqrt(&lengthSq);
    a = MathScale3(a, lengthSq);
    float radius = GrMatrixGetMaxScale(m) * collider.radius;
    float radiusSq = radius * radius;
    switch (collider.type) {
        case GR_CLOTH_COLLIDER_HALF_CYLINDER:
            for (unsigned i = first; i < count; ++i) {
                MathVec3 v = MathSub3(p[i], c);
                // t is the distance along the axis from the centre. Points with t below 0 lie
                // behind the flat end and are left alone. For the others w is the offset at right
                // angles to the axis, and only that part is stretched.
                float t = MathDot3(a, v);
                if (t < 0)
                    continue;
                MathVec3 w = MathSub3(v, MathScale3(a, t));
                float wSq = MathDot3(w, w);
                if (wSq < radiusSq)
                    p[i] = MathAdd3(MathAdd3(c, MathScale3(a, t)), MathScale3(w, PushFactor(wSq, radius)));
            }
            break;
        case GR_CLOTH_COLLIDER_PLANE: {
            // Height along the axis decides the side: with the plane at 5 and a point at 3, the
            // point moves 2 along the axis. The radius plays no part.
            float ac = MathDot3(a, c);
            for (unsigned i = first; i < count; ++i) {
                float ap = MathDot3(a, p[i]);
                if (ap < ac)
                    p[i] = MathAdd3(p[i], MathScale3(a, ac - ap));
            }
            break;
        }
        case GR_CLOTH_COLLIDER_SPHERE:
            for (unsigned i = first; i < count; ++i) {
                MathVec3 v = MathSub3(p[i], c);
                float vSq = MathDot3(v, v);
                // The strict comparison also means that a collider of radius 0 moves nothing and
                // PushFactor never divides by a zero radius.
                if (vSq < radiusSq)
                    p[i] = MathAdd3(c, MathScale3(v, PushFactor(vSq, radius)));
            }
            break;
        default:
            // GrClothAddCollider keeps only the kinds above.
            FATAL("No valid case for switch variable 'curr->type'");
    }
}

// n scaled by about 1/|n|: one Newton step on a bit-trick estimate.
MathVec3 ApproxNormalize (const MathVec3 & n) {
    // The subtraction and shift on the float's bits halve and negate its exponent, giving a rough
    // 1 / sqrt(x) that the next step refines. For x = 4 the estimate is 0.5 and the step keeps it:
    // 0.5 * (1.47 - 0.47 * 4 * 0.25) = 0.5. A zero vector gives a large but finite y and so stays
    // zero.
    float x = MathDot3(n, n);
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    uint32_t estimate = (0xBE800000u - bits) >> 1;
    float y0;
    std::memcpy(&y0, &estimate, 4);
    float y = y0 * (1.47f - 0.47f * x * y0 * y0);
    return MathScale3(n, y);
}

// The limit is exclusive. A count of 0 passes without reading the array, which may then be null.
// Only the first bad index is logged.
bool CheckIndices (const char what[], unsigned count, const uint16_t indices[], unsigned limit) {
    for (unsigned i = 0; i < count; ++i)
        if (indices[i] >= limit) {
            LogMsg(2, "Cloth refused: %s index %u is %u, beyond %u vertices", what, i, indices[i], limit);
            return false;
        }
    return true;
}

} // namespace

// GrClothParticleSet
void GrClothParticleSet::Build(unsigned count, const float positions[], unsigned stride, unsigned numLocked) {
    // The stride is in bytes, so positions can be read out of wider vertices. The locked vertices
    // are the first numLocked ones, and numLocked must not exceed count.
    m_count = count;
    m_positions[0].ArraySetCount(count);
    m_positions[1].ArraySetCount(count);
    m_current = 0;
    MathVec3 * curr = Current();
    for (unsigned i = 0; i < count; ++i) {
        const float * p = (const float *)((const uint8_t *)positions + i * stride);
        curr[i] = { p[0], p[1], p[2] };
    }
    m_lockedRest.ArrayAssign(curr, numLocked);
    m_lockedWorld.ArraySetCount(numLocked);
    // Both buffers start out equal. The simulation takes velocity from their difference, so a new
    // level starts at rest.
    m_positions[1].ArrayAssign(curr, count);
}

// GrCloth
GrCloth::GrCloth(unsigned groupCount, const uint32_t groupTransformCounts[], unsigned transformIndexCount, const uint32_t transformIndices[])
    : GrDynamicGeometry(groupCount, groupTransformCounts, transformIndexCount, transformIndices) {}

// Reads m_doubleSided and m_numLockedVerts, so both must be set before the call.
void GrCloth::BuildLevel(unsigned level, unsigned count, const float positions[], unsigned stride, unsigned indexCount, const uint16_t indices[]) {
    m_levelVertexCount[level] = count;
    m_ib[level].ArrayAssign(indices, indexCount);
    if (m_doubleSided)
        for (unsigned t = 0; t + 2 < indexCount; t += 3) {
            // The back face reverses the winding and uses the second copy of the vertices: with 4
            // vertices, triangle 0, 1, 2 gains 6, 5, 4. The front triangles stay together in the
            // first half of the buffer, which ComputeNormals relies on.
            m_ib[level].ArrayAdd((uint16_t)(indices[t + 2] + count));
            m_ib[level].ArrayAdd((uint16_t)(indices[t + 1] + count));
            m_ib[level].ArrayAdd((uint16_t)(indices[t] + count));
        }
    m_cps[level].Build(count, positions, stride, m_numLockedVerts);
}

unsigned GrCloth::GetVertexCount() const {
    if (!s_enabled)
        return 0;
    return m_levelVertexCount[m_lodLevel] * (m_doubleSided ? 2 : 1);
}

unsigned GrCloth::GetIndexCount() const {
    return s_enabled ? m_ib[m_lodLevel].Count() : 0;
}

// The transform of vertex 0 places the whole cloth. A cloth without vertex groups uses transform
// 0.
const GrMatrix & GrCloth::Root(const GrMatrix transforms[]) const {
    return transforms[m_vertGroups.Count() ? m_vertGroups[0] : 0];
}

// Advances the cloth by at most one fixed step. The order matters: place or shift the particles,
// match rest lengths to the scale, integrate, then relax, collide and pin, and last derive bounds
// and normals from the result. Particles are kept in world space, and the root only serves for
// placing them, for the air force and for the bounds.
void GrCloth::Step(float dt, unsigned iterations, const GrClothBones & bones, MathVec3 acceleration, float mass) {
    if (!s_enabled)
        return;
    // A pending reset goes through even with no time passed, so that a new cloth can be placed.
    if (dt < 1e-8f && !m_resetPending)
        return;
    // The bones come from the model: a cloth whose vertex groups name
    // transforms the submodel does not have cannot be placed.
    if (!bones.transforms || m_groupLimit > bones.transformCount) {
        LogMsgThrottled(2, __FILE__, __LINE__, "Cloth not simulated: it needs %u transforms, the model supplies %u", m_groupLimit, bones.transforms ? bones.transformCount : 0);
        return;
    }
    // Counts down to the next step. From 0, a dt of 0.02 steps at once and leaves about 0.013. A
    // dt of 0.1 would leave about -0.067, which is raised to 0: lost time is dropped, not made up
    // by extra steps.
    m_accumulator -= dt;
    if (m_accumulator > 0)
        return;
    m_accumulator += STEP_TIME;
    if (m_accumulator < 0)
        m_accumulator = 0;
    // The air force below divides by the mass.
    if (mass == 0)
        mass = 1e-8f;
    m_debugId = bones.debugId;

    const GrMatrix & root = Root(bones.transforms);
    GrClothParticleSet & set = m_cps[m_lodLevel];
    unsigned count = set.m_count;
    bool jump = false;
    // Until this first step the particles are in rest space. The root maps them to world space and
    // the rest lengths take its scale. Both buffers get the same positions, so the cloth starts
    // without velocity.
    if (m_resetPending) {
        m_currRoot = root;
        m_prevRoot = root;
        m_scale = GrMatrixGetMaxScale(root);
        if (m_scale != 1)
            ScaleRestLengths(m_cps, m_numLodLevels, m_scale);
        MathVec3 * prev = set.Previous();
        for (unsigned i = 0; i < count; ++i)
            prev[i] = Map(root, prev[i]);
        set.m_positions[set.m_current].ArrayAssign(prev, count);
        m_resetPending = 0;
        jump = true;
    } else {
        MathVec3 move = MathSub3(Translation(root), Translation(m_currRoot));
        // The limit is 40 units in one step. Only the translation is applied, and copying the
        // shifted buffer over the other one drops the velocity the cloth had.
        if (MathDot3(move, move) > JUMP_DIST_SQ) {
            MathVec3 * prev = set.Previous();
            for (unsigned i = 0; i < count; ++i)
                prev[i] = MathAdd3(prev[i], move);
            set.m_positions[set.m_current].ArrayAssign(prev, count);
            jump = true;
        }
    }
    // After a jump both roots are equal, so the movement measured below is zero.
    m_prevRoot = jump ? root : m_currRoot;
    m_currRoot = root;

    float scale = GrMatrixGetMaxScale(root);
    // Rest lengths already include m_scale, so only the ratio is applied: going from 2 to 3
    // multiplies them by 1.5.
    if (std::fabs(scale - m_scale) > 1e-8f) {
        ScaleRestLengths(m_cps, m_numLodLevels, scale / m_scale);
        m_scale = scale;
    }

    // The air the cloth moves through, relative to its bone, as a force.
    MathVec3 d = MathSub3(Translation(m_currRoot), Translation(m_prevRoot));
    float length = MathDot3(d, d);
    if (length > 0)
        MathSqrt(&length);
    // The force points against the root's movement and grows with its speed. Moving 1 unit in a
    // step is a speed of 30, which with mass 2 takes 15 off the acceleration along the movement.
    // The length check keeps 1 / length finite.
    if (length > 1e-8f && !jump)
        acceleration = MathSub3(acceleration, MathScale3(MathScale3(d, 1 / length), (length / STEP_TIME) / mass));

    ASSERT(m_vertGroups.Count() >= m_numLockedVerts);
    MathVec3 * curr = set.Current();
    MathVec3 * prev = set.Previous();
    MathVec3 pull = MathScale3(acceleration, STEP_TIME_SQ);
    // Verlet integration: position 5 with previous position 4 and a pull of 0.5 gives 5 * 2 - 4 +
    // 0.5 = 6.5. The result overwrites the older buffer, and flipping m_current then makes it the
    // current one and the old current positions the previous ones.
    for (unsigned i = 0; i < count; ++i)
        prev[i] = MathAdd3(MathSub3(MathScale3(curr[i], 2), prev[i]), pull);
    set.m_current ^= 1;
    curr = set.Current();

    // The bones do not move during a step, so the targets are worked out once for all iterations.
    // The check against m_groupLimit above keeps these indices within the transforms.
    for (unsigned j = 0; j < m_numLockedVerts; ++j)
        set.m_lockedWorld[j] = Map(bones.transforms[m_vertGroups[j]], set.m_lockedRest[j]);

    // Pinning comes last in each pass, so that locked vertices end exactly on their bones whatever
    // the constraints did to them. With 0 iterations nothing is relaxed, collided or pinned.
    for (unsigned it = 0; it < iterations; ++it) {
        for (const GrClothConstraint & c : set.m_constraints)
            Relax(curr, c);
        for (const GrClothCollider & collider : m_colliders) {
            // A collider on an unknown bone is left out, and the rest of the step goes on without
            // it.
            if (!bones.worldTransforms || collider.bone >= bones.worldCount) {
                LogMsgThrottled(2, __FILE__, __LINE__, "Cloth collider skipped: bone %u of %u world transforms", collider.bone, bones.worldTransforms ? bones.worldCount : 0);
                continue;
            }
            Collide(collider, bones.worldTransforms[collider.bone], curr, m_numLockedVerts, count);
        }
        for (unsigned j = 0; j < m_numLockedVerts; ++j)
            curr[j] = set.m_lockedWorld[j];
    }
    // Relaxing and pinning moved the points after the jump. Without this copy that movement would
    // count as velocity in the next step.
    if (jump)
        set.m_positions[set.m_current ^ 1].ArrayAssign(curr, count);

    // The first vertex replaces both infinities. There is always one, since creation and
    // GrClothAddLod refuse a level without vertices.
    MathVec3 lo{ INFINITY, INFINITY, INFINITY };
    MathVec3 hi{ -INFINITY, -INFINITY, -INFINITY };
    for (unsigned i = 0; i < count; ++i) {
        lo = { MathMin(lo.x, curr[i].x), MathMin(lo.y, curr[i].y), MathMin(lo.z, curr[i].z) };
        hi = { MathMax(hi.x, curr[i].x), MathMax(hi.y, curr[i].y), MathMax(hi.z, curr[i].z) };
    }
    // Bounds are kept in the root's space. The general inverse serves
    // roots with any scale.
    GrMatrix inverse = m_currRoot;
    // Inverts the copy in place, as m_currRoot is still needed to measure the next step's
    // movement.
    GrMatrixInvert(&inverse);
    SetBounds(Map(inverse, lo), Map(inverse, hi));

    ComputeNormals();
}

// Writes the other of the two normal buffers, leaving the last step's normals as they were. Each
// triangle adds its cross product to its three vertices, and since that vector's length is twice
// the area, larger triangles weigh more.
void GrCloth::ComputeNormals() {
    TArray<MathVec3> & a = m_normals[0];
    TArray<MathVec3> & b = m_normals[1];
    ASSERT(a.Count() == b.Count());
    m_normalCurrent ^= 1;
    TArray<MathVec3> & normals = m_normals[m_normalCurrent];
    for (MathVec3 & n : normals)
        n = { 0, 0, 0 };
    const MathVec3 * p = m_cps[m_lodLevel].Current();
    const TArray<uint16_t> & ib = m_ib[m_lodLevel];
    // The back faces in the second half index vertices beyond the normal array, which has one
    // entry per simulated vertex.
    unsigned indexCount = m_doubleSided ? ib.Count() / 2 : ib.Count();
    for (unsigned t = 0; t + 2 < indexCount; t += 3) {
        unsigned i0 = ib[t], i1 = ib[t + 1], i2 = ib[t + 2];
        MathVec3 n = MathCross3(MathSub3(p[i1], p[i0]), MathSub3(p[i2], p[i0]));
        normals[i0] = MathAdd3(normals[i0], n);
        normals[i1] = MathAdd3(normals[i1], n);
        normals[i2] = MathAdd3(normals[i2], n);
    }
    // Without the flag the normals stay area-weighted sums of varying length.
    if (m_flags & GR_CLOTH_NORMALIZE)
        for (MathVec3 & n : normals)
            n = ApproxNormalize(n);
}

// A level beyond the last is clamped to it, and asking for the active one changes nothing, not
// even the step timer.
void GrCloth::SetLod(unsigned level) {
    if (level > m_numLodLevels - 1)
        level = m_numLodLevels - 1;
    if (level == m_lodLevel)
        return;
    // With the timer at 0, the next call with a dt of at least 1e-8 steps.
    m_accumulator = 0;
    GrClothParticleSet & from = m_cps[m_lodLevel];
    GrClothParticleSet & to = m_cps[level];
    unsigned newCount = to.m_count;
    // The next step, due at once, computes the new level's normals.
    for (TArray<MathVec3> & normals : m_normals) {
        normals.ArraySetCount(newCount);
        for (MathVec3 & n : normals)
            n = { 0, 0, 0 };
    }
    // The coarse level's vertices are the leading vertices of the fine one, so the shared ones
    // carry over one to one with their velocity.
    unsigned n = std::min(from.m_count, newCount);
    MathVec3 * toCurr = to.Current();
    MathVec3 * toPrev = to.Previous();
    for (unsigned i = 0; i < n; ++i) {
        toCurr[i] = from.Current()[i];
        toPrev[i] = from.Previous()[i];
    }
    // Going back to the fine level, each vertex the coarse one lacks is a weighted sum of three
    // coarse vertices. With 10 coarse vertices, fine vertex 12 uses m_lodVerts[2]. Both buffers
    // get the same point, so it starts without velocity.
    if (level < m_lodLevel) {
        ASSERT(level == 0 && m_lodLevel == 1);
        const MathVec3 * coarse = from.Current();
        for (unsigned i = from.m_count; i < newCount; ++i) {
            const GrClothLodVertex & v = m_lodVerts[i - from.m_count];
            MathVec3 p = MathAdd3(MathAdd3(MathScale3(coarse[v.index[0]], v.weights[0]), MathScale3(coarse[v.index[1]], v.weights[1])), MathScale3(coarse[v.index[2]], v.weights[2]));
            toCurr[i] = p;
            toPrev[i] = p;
        }
    }
    m_lodLevel = level;
}

// A handle to some other kind of dynamic geometry fails the cast and trips the assertion.
GrCloth * IGrClothFromHandle (HGrCloth cloth) {
    GrCloth * ptr = dynamic_cast<GrCloth *>(IGrIdFromHandle(cloth, GR_KEY_GEOMETRY, DDI_ID_DYNAMIC));
    ASSERT(ptr);
    return ptr;
}

// Interface
HGrCloth GrClothCreate (unsigned texcoordSets, unsigned vertexCount, const float vertices[], unsigned indexCount, const uint16_t indices[], unsigned numLockedVerts, const uint32_t vertGroups[],
    unsigned groupCount, const uint32_t groupTransformCounts[], unsigned transformIndexCount, const uint32_t transformIndices[], uint32_t flags) {
    ASSERT(PropIsInteractive());
    // All the checks come before the allocation, so a refusal returns null with nothing to
    // release.
    if (texcoordSets < 1 || texcoordSets > GR_CLOTH_MAX_TEXCOORD_SETS) {
        LogMsg(2, "Cloth refused: %u texture coordinate sets (1 to %u)", texcoordSets, GR_CLOTH_MAX_TEXCOORD_SETS);
        return nullptr;
    }
    // Double-sided cloth addresses its back faces at vertex + count.
    unsigned maxVertices = (flags & GR_CLOTH_DOUBLE_SIDED) ? 0x8000 : 0x10000;
    // Indices are 16 bits wide, so 0x10000 vertices end at index 0xFFFF. Half as many fit when
    // each has a back copy.
    if (!vertexCount || !vertices || vertexCount > maxVertices) {
        LogMsg(2, "Cloth refused: %u vertices (1 to %u)", vertexCount, maxVertices);
        return nullptr;
    }
    // A cloth without any triangles is accepted, and its index array may then be null.
    if (indexCount % 3 || (indexCount && !indices)) {
        LogMsg(2, "Cloth refused: %u indices do not make whole triangles", indexCount);
        return nullptr;
    }
    if (!CheckIndices("triangle", indexCount, indices, vertexCount))
        return nullptr;
    if (numLockedVerts > vertexCount) {
        LogMsg(2, "Cloth refused: %u locked vertices of %u", numLockedVerts, vertexCount);
        return nullptr;
    }
    unsigned groups = groupCount ? groupCount : 1;
    if (groupTransformCounts)
        for (unsigned g = 0; g < groups; ++g)
            if (!groupTransformCounts[g]) {
                LogMsg(2, "Cloth refused: vertex group %u uses no transform", g);
                return nullptr;
            }
    // The model supplies one combined transform per transform index.
    unsigned transformLimit = std::max(groups, transformIndexCount);
    // Soft-locked cloth needs a transform for every vertex, other cloth only for the locked ones.
    // Entries of vertGroups past this count are not read.
    unsigned vertGroupCount = (flags & GR_CLOTH_SOFT_LOCK) ? vertexCount : numLockedVerts;
    // One more than the highest transform used, which each step compares with what the model
    // supplies. It starts at 1 because Root needs transform 0 even without vertex groups.
    uint32_t groupLimit = 1;
    if (vertGroups)
        for (unsigned v = 0; v < vertGroupCount; ++v) {
            if (vertGroups[v] >= transformLimit) {
                LogMsg(2, "Cloth refused: vertex %u hangs from transform %u of %u", v, vertGroups[v], transformLimit);
                return nullptr;
            }
            groupLimit = std::max(groupLimit, vertGroups[v] + 1);
        }

    GrCloth * cloth = new GrCloth(groupCount, groupTransformCounts, transformIndexCount, transformIndices);
    cloth->m_flags = flags;
    cloth->m_doubleSided = flags & GR_CLOTH_DOUBLE_SIDED;
    cloth->m_resetPending = 1;
    cloth->m_numLockedVerts = numLockedVerts;
    cloth->m_numLodLevels = 1;
    cloth->m_lodLevel = 0;
    cloth->m_texcoordSets = texcoordSets;
    // One bit per texture coordinate set from bit 8 up: two sets give 3 << 8, or 0x300.
    cloth->m_fvf = (((1u << texcoordSets) - 1) << 8) | GR_FVF_POSITION | GR_FVF_NORMAL;
    // Output vertices hold a position, a normal and 8 bytes per set, so two sets take 40 bytes.
    // The input has no normal, so its stride below is 12 bytes less.
    cloth->m_stride = 24 + 8 * texcoordSets;
    cloth->m_groupLimit = groupLimit;
    cloth->m_vertGroups.ArraySetCount(vertGroupCount);
    for (unsigned v = 0; v < vertGroupCount; ++v)
        cloth->m_vertGroups[v] = vertGroups ? vertGroups[v] : 0;
    unsigned stride = 12 + 8 * texcoordSets;
    cloth->m_restPositions.ArraySetCount(vertexCount);
    cloth->m_texcoords.ArraySetCount(vertexCount * texcoordSets * 2);
    for (unsigned v = 0; v < vertexCount; ++v) {
        const float * src = (const float *)((const uint8_t *)vertices + v * stride);
        cloth->m_restPositions[v] = { src[0], src[1], src[2] };
        for (unsigned k = 0; k < texcoordSets * 2; ++k)
            cloth->m_texcoords[v * texcoordSets * 2 + k] = src[3 + k];
    }
    cloth->m_normals[0].ArraySetCount(vertexCount);
    cloth->m_normals[1].ArraySetCount(vertexCount);
    for (unsigned k = 0; k < 2; ++k)
        for (MathVec3 & n : cloth->m_normals[k])
            n = { 0, 0, 0 };
    // Soft-locked vertices stay simulated until weights are given.
    if (flags & GR_CLOTH_SOFT_LOCK) {
        cloth->m_softLock.ArraySetCount(vertexCount - numLockedVerts);
        for (float & w : cloth->m_softLock)
            w = 0;
    }
    // Comes after the fields above, as BuildLevel reads the double-sided flag and the locked
    // count.
    cloth->BuildLevel(0, vertexCount, vertices, stride, indexCount, indices);
    return HandleCreateAs<HGrCloth>(cloth, "HGrCloth", GR_KEY_GEOMETRY);
}

// Replaces the level's whole list. A bad constraint is dropped on its own and the rest are kept.
// Level 1 exists only after GrClothAddLod.
void GrClothSetConstraints (HGrCloth h, unsigned level, unsigned count, const uint16_t pairs[], const float lengths[]) {
    GrCloth * cloth = IGrClothFromHandle(h);
    if (level >= cloth->m_numLodLevels) {
        LogMsg(2, "Cloth constraints refused: level %u of %u", level, cloth->m_numLodLevels);
        return;
    }
    if (count && (!pairs || !lengths)) {
        LogMsg(2, "Cloth constraints refused: %u constraints without data", count);
        return;
    }
    GrClothParticleSet & set = cloth->m_cps[level];
    set.m_constraints.ArraySetCount(0);
    for (unsigned i = 0; i < count; ++i) {
        GrClothConstraint c{ { pairs[2 * i], pairs[2 * i + 1] }, lengths[i] };
        if (c.index[0] >= set.m_count || c.index[1] >= set.m_count) {
            LogMsg(2, "Cloth constraint %u dropped: vertices %u and %u of %u", i, c.index[0], c.index[1], set.m_count);
            continue;
        }
        // The relaxation divides by the rest length.
        if (!(c.restLength > 0) || !std::isfinite(c.restLength)) {
            LogMsg(2, "Cloth constraint %u dropped: rest length %g", i, (double)c.restLength);
            continue;
        }
        set.m_constraints.ArrayAdd(c);
    }
    // Relaxation runs in list order and each constraint sees the results of those before it, so
    // the order affects the outcome. Pairs (1,2), (0,3), (0,1) become (0,1), (0,3), (1,2).
    // Repeated pairs are all kept, in the order given.
    std::stable_sort(set.m_constraints.begin(), set.m_constraints.end(), [] (const GrClothConstraint & a, const GrClothConstraint & b) {
        return a.index[0] != b.index[0] ? a.index[0] < b.index[0] : a.index[1] < b.index[1];
    });
}

// The bone is stored unchecked, because the number of world transforms is only known when a step
// runs.
void GrClothAddCollider (HGrCloth h, uint32_t kind, uint32_t bone, const MathVec3 & centre, const MathVec3 & axis, float radius) {
    GrCloth * cloth = IGrClothFromHandle(h);
    if (kind > GR_CLOTH_COLLIDER_SPHERE) {
        LogMsg(2, "Cloth collider dropped: kind %u", kind);
        return;
    }
    // The negated comparisons catch NaN as well. The axis must have a length even for a sphere,
    // since Collide normalises it before looking at the kind.
    if (!(radius >= 0) || !std::isfinite(radius) || !(MathDot3(axis, axis) > 0)) {
        LogMsg(2, "Cloth collider dropped: radius %g, axis of length 0", (double)radius);
        return;
    }
    GrClothCollider c{ kind, bone, { centre.x, centre.y, centre.z }, { axis.x, axis.y, axis.z }, radius };
    cloth->m_colliders.ArrayAdd(c);
}

// Adds the one coarser level a cloth can have. It keeps the first vertexCount vertices. Each one
// left out gets three weights and three coarse vertices, from which SetLod rebuilds it.
void GrClothAddLod (HGrCloth h, unsigned vertexCount, unsigned indexCount, const uint16_t indices[], const float weights[], const uint16_t triples[]) {
    GrCloth * cloth = IGrClothFromHandle(h);
    unsigned fine = cloth->m_cps[0].m_count;
    if (cloth->m_numLodLevels != 1) {
        LogMsg(2, "Cloth level of detail refused: the cloth has one");
        return;
    }
    // The locked vertices must all be in the coarse level, as both levels use the same locked
    // count.
    if (!vertexCount || vertexCount < cloth->m_numLockedVerts || vertexCount > fine) {
        LogMsg(2, "Cloth level of detail refused: %u vertices (%u locked, %u in all)", vertexCount, cloth->m_numLockedVerts, fine);
        return;
    }
    // Weights and triples may be null only when the coarse level keeps every vertex and there is
    // nothing to rebuild.
    if (indexCount % 3 || (indexCount && !indices) || (fine > vertexCount && (!weights || !triples))) {
        LogMsg(2, "Cloth level of detail refused: incomplete data");
        return;
    }
    if (!CheckIndices("level of detail triangle", indexCount, indices, vertexCount) || !CheckIndices("level of detail rebuild", (fine - vertexCount) * 3, triples, vertexCount))
        return;
    cloth->m_lodVerts.ArraySetCount(fine - vertexCount);
    for (unsigned i = 0; i < fine - vertexCount; ++i) {
        GrClothLodVertex & v = cloth->m_lodVerts[i];
        for (unsigned k = 0; k < 3; ++k) {
            v.weights[k] = weights[3 * i + k];
            v.index[k] = triples[3 * i + k];
        }
    }
    const MathVec3 * positions = cloth->m_cps[0].Current();
    cloth->BuildLevel(1, vertexCount, &positions->x, sizeof(MathVec3), indexCount, indices);
    cloth->m_numLodLevels = 2;
}

void GrClothSetLod (HGrCloth h, unsigned level) {
    IGrClothFromHandle(h)->SetLod(level);
}

// Takes one weight per unlocked vertex, in vertex order: 10 vertices with 4 locked need exactly 6.
void GrClothSetSoftLock (HGrCloth h, unsigned count, const float weights[]) {
    GrCloth * cloth = IGrClothFromHandle(h);
    unsigned fine = cloth->m_cps[0].m_count;
    if (count != fine - cloth->m_numLockedVerts || (count && !weights)) {
        LogMsg(2, "Cloth soft lock refused: %u weights for %u unlocked vertices", count, fine - cloth->m_numLockedVerts);
        return;
    }
    // Soft-locked vertices follow their bones, so every vertex needs one.
    if (cloth->m_vertGroups.Count() < fine) {
        LogMsg(2, "Cloth soft lock refused: %u of %u vertices have a bone", cloth->m_vertGroups.Count(), fine);
        return;
    }
    cloth->m_softLock.ArrayAssign(weights, count);
    cloth->m_flags |= GR_CLOTH_SOFT_LOCK;
}

void GrClothEnable (bool on) {
    s_enabled = on;
}

bool IGrClothIsEnabled () {
    return s_enabled;
}

void IGrClothStep (HGrCloth h, float dt, unsigned iterations, const GrClothBones & bones, const MathVec3 & acceleration, float mass) {
    IGrClothFromHandle(h)->Step(dt, iterations, bones, acceleration, mass);
}

// Hands out pointers into the cloth's own arrays, not copies. Later steps and level changes write
// to those arrays and swap which one is current, so fetch the state again after either.
void IGrClothGetState (HGrCloth h, GrClothState * state) {
    GrCloth * cloth = IGrClothFromHandle(h);
    const GrClothParticleSet & set = cloth->m_cps[cloth->m_lodLevel];
    state->lodLevel = cloth->m_lodLevel;
    state->positionCount = set.m_count;
    state->positions = set.Current();
    state->previous = set.Previous();
    state->normals = cloth->m_normals[cloth->m_normalCurrent].Ptr();
    state->accumulator = cloth->m_accumulator;
    state->resetPending = cloth->m_resetPending != 0;
    state->constraintCount = set.m_constraints.Count();
    state->flags = cloth->m_flags;
}

void GrClothUpdate (HGrCloth h, float dt, unsigned iterations, HGrModel model, unsigned submodel, const MathVec3 & acceleration, float mass) {
    GrCloth * cloth = IGrClothFromHandle(h);
    CIGrModel * ptr = IGrModelFromHandle(model);
    // The world slots side by side, kept from frame to frame.
    static TArray<GrMatrix> s_world;
    // Starts without transforms. If the submodel does not exist they stay null, and Step logs that
    // and leaves the cloth as it was.
    GrClothBones bones{ IGrModelGetDebugId(ptr), nullptr, 0, nullptr, 0 };
    if (submodel < IGrModelGetSubmodelCount(ptr))
        IGrModelGetSubmodelTransforms(ptr, submodel, &bones.transformCount, &bones.transforms);
    const unsigned slots = IGrModelGetWorldToCombined(ptr).Count();
    // The array is shared by all calls and overwritten by each, so two updates must not overlap.
    // Step reads it only while it runs.
    s_world.ArraySetCount(slots);
    for (unsigned w = 0; w < slots; ++w)
        s_world[w] = *IGrModelGetWorldTransform(ptr, w);
    bones.worldTransforms = s_world.Ptr();
    bones.worldCount = slots;
    cloth->Step(dt, iterations, bones, acceleration, mass);
}
