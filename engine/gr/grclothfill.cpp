// Cloth drawing: the last two simulation steps blended by the time since
// the last step, pinned vertices re-attached to this frame's bones,
// soft-locked ones blended towards their skinned positions, and the
// vertices packed by a packer for the cloth's texture coordinate count.
#include "engine/gr/grclothlocal.h"

#include "base/rtl/err.h"

#include <cstring>

namespace {

// Must equal the period the simulation adds to m_accumulator at a step, or alpha in Fill would
// leave the range 0 to 1.
constexpr float STEP_TIME = 1.0f / 30.0f;

// Writes count vertices: position, normal (negated for back faces), then
// the vertex's texture coordinate pairs.
using FGrClothPack = void (*)(void * dest, const MathVec3 positions[], const MathVec3 normals[], const float texcoords[], unsigned count);

// A packer registers itself at program start under its set count and
// normal sign.
struct GrClothPacker {
    unsigned sets;
    unsigned negate;
    FGrClothPack pack;
    GrClothPacker * next;
};

// Zero-initialised before any constructor runs, so the registrations below can push onto it in
// whatever order they are constructed.
GrClothPacker * s_packers;

// Writes 6 + 2 * SETS floats per vertex, for example 32 bytes with one set. This has to agree with
// m_stride, which Fill uses to find where the back faces begin.
template <unsigned SETS, unsigned NEGATE>
void Pack (void * dest, const MathVec3 positions[], const MathVec3 normals[], const float texcoords[], unsigned count) {
    float * out = (float *)dest;
    const float sign = NEGATE ? -1.0f : 1.0f;
    for (unsigned i = 0; i < count; ++i) {
        *out++ = positions[i].x;
        *out++ = positions[i].y;
        *out++ = positions[i].z;
        *out++ = sign * normals[i].x;
        *out++ = sign * normals[i].y;
        *out++ = sign * normals[i].z;
        for (unsigned k = 0; k < SETS * 2; ++k)
            *out++ = texcoords[i * SETS * 2 + k];
    }
}

// The list links to m_packer inside this object, so an instance must live as long as the program
// and must not be copied or moved.
template <unsigned SETS, unsigned NEGATE>
struct PackerRegistration {
    GrClothPacker m_packer{ SETS, NEGATE, Pack<SETS, NEGATE>, nullptr };
    PackerRegistration() {
        m_packer.next = s_packers;
        s_packers = &m_packer;
    }
};

// Sets 1 to 4, each with both normal signs. Raising GR_CLOTH_MAX_TEXCOORD_SETS needs a new pair
// here, or FindPacker returns null for the new count.
PackerRegistration<1, 0> s_pack10;
PackerRegistration<1, 1> s_pack11;
PackerRegistration<2, 0> s_pack20;
PackerRegistration<2, 1> s_pack21;
PackerRegistration<3, 0> s_pack30;
PackerRegistration<3, 1> s_pack31;
PackerRegistration<4, 0> s_pack40;
PackerRegistration<4, 1> s_pack41;

const GrClothPacker * FindPacker (unsigned sets, unsigned negate) {
    for (const GrClothPacker * p = s_packers; p; p = p->next)
        if (p->sets == sets && p->negate == negate)
            return p;
    return nullptr;
}

// Scratch shared by all cloths; grows to the largest cloth drawn.
TArray<MathVec3> s_outPositions;
TArray<MathVec3> s_outNormals;
TArray<MathVec3> s_skinned;

MathVec3 Lerp (const MathVec3 & a, const MathVec3 & b, float t) {
    return { a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z) };
}

} // namespace

void GrCloth::Fill(unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix * transforms, const GrMatrix *, bool * preTransformed,
    uint32_t) {
    ASSERT(vertexFvf == m_fvf);
    ASSERT(indexCount == m_ib[m_lodLevel].Count());
    ASSERT(vertexCount == GetVertexCount());
    *preTransformed = true;
    // Vertices of one side. For double-sided cloth the buffer holds twice as many, and m_ib
    // already includes the back-face indices.
    unsigned verts = m_levelVertexCount[m_lodLevel];
    ASSERT(verts <= m_restPositions.Count());
    const TArray<MathVec3> & normals = m_normals[m_normalCurrent];
    const TArray<MathVec3> & normalsPrev = m_normals[m_normalCurrent ^ 1];
    ASSERT(verts == normals.Count() && verts == normalsPrev.Count());

    // How far time has moved from the previous step towards the next.
    float alpha = 1 - m_accumulator / STEP_TIME;
    GrMatrix mi;
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            mi.m[r][c] = m_prevRoot.m[r][c] + alpha * (m_currRoot.m[r][c] - m_prevRoot.m[r][c]);
    mi.flags = m_prevRoot.flags | m_currRoot.flags;
    // Undoes the root as it was at the blended moment, then applies this frame's root. If the root
    // went from x = 0 to 10 and alpha is 0.5, the blend is at 5; with the root now at 8, the
    // simulated points shift by 3.
    GrMatrixInvert(&mi);
    GrMatrix t;
    GrMatrixMultiply(&t, Root(transforms), mi);

    // The arrays only grow, and the pointers are taken afterwards because growing may move the
    // storage.
    s_outPositions.ArraySetCount(verts > s_outPositions.Count() ? verts : s_outPositions.Count());
    s_outNormals.ArraySetCount(verts > s_outNormals.Count() ? verts : s_outNormals.Count());
    s_skinned.ArraySetCount(verts > s_skinned.Count() ? verts : s_skinned.Count());
    MathVec3 * out = s_outPositions.Ptr();
    MathVec3 * outNormals = s_outNormals.Ptr();
    MathVec3 * skinned = s_skinned.Ptr();

    const GrClothParticleSet & set = m_cps[m_lodLevel];
    const MathVec3 * curr = set.Current();
    const MathVec3 * prev = set.Previous();
    // The coarse level may keep fewer vertices than are pinned: with 4 pinned and 3 kept, all 3
    // are handled as pinned.
    unsigned locked = m_numLockedVerts < verts ? m_numLockedVerts : verts;
    for (unsigned j = 0; j < locked; ++j) {
        GrMatrixTransformPoint(transforms[m_vertGroups[j]], &skinned[j], m_restPositions[j]);
        out[j] = skinned[j];
    }
    if (!(m_flags & GR_CLOTH_SOFT_LOCK)) {
        for (unsigned i = locked; i < verts; ++i)
            GrMatrixTransformPoint(t, &out[i], Lerp(prev[i], curr[i], alpha));
    } else {
        ASSERT(m_vertGroups.Count() >= verts);
        // Weights are counted against level 0 even when level 1 is drawn. Level 1 is the first
        // part of level 0, so the same index fits both.
        ASSERT(m_softLock.Count() == m_cps[0].GetPositionCount() - m_numLockedVerts);
        for (unsigned i = locked; i < verts; ++i) {
            GrMatrixTransformPoint(transforms[m_vertGroups[i]], &skinned[i], m_restPositions[i]);
            MathVec3 simulated;
            GrMatrixTransformPoint(t, &simulated, Lerp(prev[i], curr[i], alpha));
            // The subtraction cannot wrap: if locked was cut down to verts, this loop does not run
            // at all.
            out[i] = Lerp(simulated, skinned[i], m_softLock[i - m_numLockedVerts]);
        }
    }
    // The coarse level keeps no earlier normals worth blending.
    for (unsigned i = 0; i < verts; ++i) {
        MathVec3 n = m_lodLevel == 0 ? Lerp(normalsPrev[i], normals[i], alpha) : normals[i];
        GrMatrixRotate(t, &outNormals[i], n);
    }

    const GrClothPacker * output = FindPacker(m_texcoordSets, 0);
    ASSERT(output);
    output->pack(vertices, out, outNormals, m_texcoords.Ptr(), verts);
    if (m_doubleSided) {
        output = FindPacker(m_texcoordSets, 1);
        ASSERT(output);
        // The second copy follows directly after the first, at byte 3 * 32 = 96 for three vertices
        // with one set, which is where the back-face indices point.
        output->pack((uint8_t *)vertices + verts * m_stride, out, outNormals, m_texcoords.Ptr(), verts);
    }
    // An empty index list may have a null pointer, and memcpy must not be given one even for zero
    // bytes.
    if (indexCount)
        std::memcpy(indices, m_ib[m_lodLevel].Ptr(), indexCount * sizeof(uint16_t));
}
