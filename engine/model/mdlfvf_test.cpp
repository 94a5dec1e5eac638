/*
 * Checks the vertex format helpers against hand-computed bits, strides and byte offsets: the
 * conversion of format words, the choice of a format for a geoset, the interleaving of streams,
 * the comparison of texture coordinates and the default distance. Expected strides add up from 12
 * bytes a vector, 4 a group and 8 a texture set. The cases favour edges such as dropped high bits,
 * empty runs, exact tolerance, NaN and infinity.
 */
#include "engine/model/mdlfvf.h"

#include "engine/gr/grfvf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

TEST(MdlFvf, ToGrFvf) {
    struct Case {
        uint32_t mdl;
        uint32_t gr;
    };
    // The first case fills the low bits, the eight texture sets and the tangent: 0xf stays, 0xff0
    // becomes 0xff00 and 0x1000 becomes 0x10, together 0xff1f. The last has only bits above 0x2000
    // and must come out empty.
    const Case cases[] = {
        { 0x1fff, 0xff1f },
        { 0x3001, 0x31 },
        { 0x1, GR_FVF_POSITION },
        { 0x15, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0 },
        { 0x2000, GR_FVF_BITANGENT },
        { 0xffffc000, 0 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(MdlFvfToGrFvf(c.mdl), c.gr) << std::hex << c.mdl;
}

TEST(MdlFvf, Build) {
    uint32_t fvf = 0;
    unsigned stride = 0;
    EXPECT_EQ(MdlFvfBuild(true, false, false, false, 0, 1, &fvf, &stride), 24u);
    EXPECT_EQ(fvf, MDLEXP_FVF_POSITION | MDLEXP_FVF_NORMAL);
    EXPECT_EQ(stride, 24u);
    // Groups are not asked for here, but a count of two turns them on and adds 4 bytes to the 24
    // of position and normal.
    MdlFvfBuild(true, false, false, false, 0, 2, &fvf, &stride);
    EXPECT_EQ(fvf, MDLEXP_FVF_POSITION | MDLEXP_FVF_NORMAL | MDLEXP_FVF_GROUP);
    EXPECT_EQ(stride, 28u);
    MdlFvfBuild(true, true, true, true, 2, 1, &fvf, &stride);
    EXPECT_EQ(fvf, 0x1u | 0x2 | 0x4 | 0x30 | 0x1000 | 0x2000);
    EXPECT_EQ(stride, GrFvfGetStride(MdlFvfToGrFvf(fvf)));
    EXPECT_EQ(stride, 12u + 4 + 12 + 12 + 12 + 16);
    MdlFvfBuild(false, false, false, false, 8, 0, &fvf, &stride);
    EXPECT_EQ(fvf, 0xff1u);
    EXPECT_EQ(stride, 12u + 64);
}

TEST(MdlFvf, Interleave) {
    // The layout is position at 0, group at 12, normal at 16, tangent at 28 and the two texture
    // sets at 40 and 48, 56 bytes in all. The bitangent bit is clear, so its stream may be null.
    const uint32_t fvf = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_TEXCOORD0 | GR_FVF_TEXCOORD0 << 1;
    const unsigned stride = GrFvfGetStride(fvf);
    ASSERT_EQ(stride, 12u + 4 + 12 + 12 + 16);
    const float positions[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    const float normals[] = { 0, 0, 1, 0, 1, 0, 1, 0, 0 };
    const float tangents[] = { 9, 9, 9, 8, 8, 8, 7, 7, 7 };
    const float set0[] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
    const float set1[] = { 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f };
    const float * sets[] = { set0, set1 };
    // The empty middle run shows that group numbers come from the run's place in the array: the
    // third vertex belongs to group 2, not 1.
    const uint32_t runs[] = { 2, 0, 1 };
    std::vector<uint8_t> out(3 * stride, 0xee);
    ASSERT_TRUE(MdlFvfInterleave(out.data(), fvf, stride, 3, positions, normals, tangents, nullptr, sets, 3, runs));
    for (unsigned v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        const uint8_t * p = out.data() + v * stride;
        float f[3];
        uint32_t group;
        memcpy(f, p, 12);
        EXPECT_EQ(f[0], positions[3 * v]);
        memcpy(&group, p + 12, 4);
        EXPECT_EQ(group, v < 2 ? 0u : 2u);
        memcpy(f, p + 16, 12);
        EXPECT_EQ(f[2], normals[3 * v + 2]);
        memcpy(f, p + 28, 12);
        EXPECT_EQ(f[1], tangents[3 * v + 1]);
        memcpy(f, p + 40, 8);
        EXPECT_EQ(f[1], set0[2 * v + 1]);
        memcpy(f, p + 48, 8);
        EXPECT_EQ(f[0], set1[2 * v]);
    }
    // Runs that do not cover the vertices are refused.
    const uint32_t shortRuns[] = { 1, 1 };
    EXPECT_FALSE(MdlFvfInterleave(out.data(), fvf, stride, 3, positions, normals, tangents, nullptr, sets, 2, shortRuns));
    const uint32_t longRuns[] = { 2, 0xffffffff };
    EXPECT_FALSE(MdlFvfInterleave(out.data(), fvf, stride, 3, positions, normals, tangents, nullptr, sets, 2, longRuns));
}

TEST(MdlFvf, TexCoordsEqual) {
    const uint32_t fvf = GR_FVF_POSITION | GR_FVF_TEXCOORD0 | GR_FVF_TEXCOORD0 << 1;
    const unsigned stride = 28;
    struct Case {
        float b[4];
        bool equal;
    };
    // The positions of a and b differ on purpose, since only the texture coordinates may influence
    // the result.
    const float a[7] = { 5, 5, 5, 0.5f, 0.25f, 1, 2 };
    // An offset of exactly 1/256 is representable at these values and still counts as equal;
    // 0.0040 is just past it. The 2.01 case changes the last float, so the second set must be
    // looked at too.
    const Case cases[] = {
        { { 0.5f, 0.25f, 1, 2 }, true },
        { { 0.5f + 0.00390625f, 0.25f - 0.00390625f, 1, 2 }, true },
        { { 0.5f + 0.0040f, 0.25f, 1, 2 }, false },
        { { 0.5f, 0.25f, 1, 2.01f }, false },
        { { std::numeric_limits<float>::quiet_NaN(), 0.25f, 1, 2 }, false },
    };
    for (const Case & c : cases) {
        float b[7] = { 9, 9, 9, c.b[0], c.b[1], c.b[2], c.b[3] };
        EXPECT_EQ(MdlFvfTexCoordsEqual(fvf, stride, a, b), c.equal) << c.b[0] << " " << c.b[3];
    }
    // Without texture sets: equal, whatever the bytes.
    const float b[7] = { 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_TRUE(MdlFvfTexCoordsEqual(GR_FVF_POSITION | GR_FVF_NORMAL, 24, a, b));
}

TEST(MdlFvf, DefaultDistance) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float cylinder[3];
        float distance;
    };
    // The placeholder's size scales to about 489 and is raised to 3000, and 5000 scales far past
    // 16000. The second and third cases let twice the radius and the top win in turn, giving about
    // 4073 and 6788.
    const Case cases[] = {
        { { 36, 72, 0 }, 3000 },
        { { 300, 100, 0 }, (float)(600 * 5.2083335 / 0.767327) },
        { { 100, 1000, 0 }, (float)(1000 * 5.2083335 / 0.767327) },
        { { 5000, 0, 0 }, 16000 },
        { { std::numeric_limits<float>::quiet_NaN(), 72, 0 }, 3000 },
        { { 0, std::numeric_limits<float>::quiet_NaN(), 0 }, 3000 },
        { { inf, 0, 0 }, 3000 },
    };
    for (const Case & c : cases)
        EXPECT_FLOAT_EQ(MdlCalcDefaultDistance(c.cylinder), c.distance) << c.cylinder[0] << " " << c.cylinder[1];
    EXPECT_FLOAT_EQ(MdlCalcDefaultDistance(nullptr), 3000);
}

} // namespace
