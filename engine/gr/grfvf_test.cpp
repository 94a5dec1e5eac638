#include "engine/gr/grddi.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtestmath.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Pair {
    uint32_t dest;
    uint32_t source;
    bool transform;
};

// The registered fast converters.
const Pair s_fastPairs[] = {
    { 0x1, 0x5, false },
    { 0x5, 0x1, false },
    { 0x5, 0x7, true },
    { 0x101, 0x105, false },
    { 0x105, 0x101, false },
    { 0x105, 0x105, true },
    { 0x101, 0x103, true },
    { 0x105, 0x107, true },
    { 0x301, 0x305, false },
    { 0x305, 0x301, false },
    { 0x305, 0x305, true },
    { 0x305, 0x307, true },
    { 0x701, 0x705, false },
    { 0x705, 0x701, false },
    { 0x705, 0x705, true },
    { 0x705, 0x707, true },
    { 0xf01, 0xf05, false },
    { 0xf05, 0xf01, false },
    { 0xf05, 0xf05, true },
    { 0xf05, 0xf07, true },
    { 0x5, 0x105, false },
    { 0x5, 0x305, false },
    { 0x5, 0x705, false },
    { 0x5, 0xf05, false },
    { 0x5, 0x107, true },
    { 0x5, 0x307, true },
    { 0x5, 0x707, true },
    { 0x5, 0xf07, true },
    { 0x705, 0x105, false },
    { 0x705, 0x305, false },
    { 0x105, 0x305, false },
    { 0x705, 0x105, true },
    { 0x705, 0x305, true },
    { 0x105, 0x305, true },
    { 0x141, 0x135, false },
    { 0x341, 0x335, false },
    { 0x341, 0x337, true },
    { 0x343, 0x337, false },
    { 0x741, 0x735, false },
    { 0x741, 0x737, true },
    { 0x743, 0x737, false },
    { 0xf41, 0xf37, true },
    { 0xf43, 0xf37, false },
    { 0xf41, 0xf35, false },
};

constexpr unsigned MATRICES = 4;

// Seeded vertices: floats for every component, group words whose low byte
// selects one of the matrices.
std::vector<uint8_t> MakeVertices (uint32_t format, unsigned count, uint32_t seed) {
    TestRng rng{ seed };
    std::vector<uint8_t> bytes(GrFvfGetStride(format) * count);
    std::vector<float> floats(bytes.size() / 4);
    for (float & f : floats)
        f = rng.Next(-1, 1);
    std::memcpy(bytes.data(), floats.data(), bytes.size());
    if (format & GR_FVF_GROUP) {
        unsigned stride = GrFvfGetStride(format);
        unsigned offset = (format & GR_FVF_POSITION) ? 12 : 0;
        for (unsigned i = 0; i < count; ++i) {
            uint32_t group = (i % MATRICES) | 0x1200;
            std::memcpy(&bytes[i * stride + offset], &group, 4);
        }
    }
    return bytes;
}

std::vector<GrMatrix> MakeMatrices (uint32_t seed) {
    TestRng rng{ seed };
    std::vector<GrMatrix> matrices;
    for (unsigned i = 0; i < MATRICES; ++i)
        matrices.push_back(RandomRigid(rng, rng.Next(0.5f, 2)));
    return matrices;
}

TEST(GrFvf, StridesAndTextureSetCounts) {
    static const struct {
        uint32_t format;
        unsigned stride;
        unsigned sets;
    } s_cases[] = {
        { 0x0, 0, 0 },
        { 0x1, 12, 0 },
        { 0x7, 28, 0 },
        { 0x105, 32, 1 },
        { 0x141, 32, 1 },
        { 0x3f, 56, 0 },
        { 0xf05, 56, 4 },
        { 0x500, 16, 3 },
        { 0xff7f, 132, 8 },
    };
    for (const auto & c : s_cases) {
        EXPECT_EQ(GrFvfGetStride(c.format), c.stride) << std::hex << c.format;
        EXPECT_EQ(GR_FVF_TEXCOORD_COUNT(c.format), c.sets) << std::hex << c.format;
    }
    unsigned stride = 0;
    EXPECT_EQ(GrFvfMake(true, 2, 3, &stride), 0x307u);
    EXPECT_EQ(stride, 44u);
    EXPECT_EQ(GrFvfMake(false, 0, 1, &stride), 0x1u);
}

TEST(GrFvf, EveryFastConverterEqualsTheGeneralPath) {
    std::vector<GrMatrix> matrices = MakeMatrices(99);
    unsigned registered = 0;
    for (const Pair & pair : s_fastPairs) {
        SCOPED_TRACE(testing::Message() << std::hex << pair.dest << " <- " << pair.source << (pair.transform ? " T" : ""));
        EXPECT_TRUE(IGrFvfHasConverter(pair.dest, pair.source, pair.transform));
        ++registered;
        const unsigned count = 37;
        std::vector<uint8_t> source = MakeVertices(pair.source, count, pair.dest * 31 + pair.source);
        unsigned stride = GrFvfGetStride(pair.dest);
        // Written from vertex 2 of the array; the two before stay.
        std::vector<uint8_t> fast((count + 2) * stride, 0xab);
        std::vector<uint8_t> general(count * stride, 0xcd);
        ConvertFvf(fast.data(), 2, pair.dest, source.data(), pair.source, count, matrices.data(), pair.transform);
        bool transform = pair.transform || ((pair.source & GR_FVF_GROUP) && !(pair.dest & GR_FVF_GROUP));
        IGrFvfConvertGeneral(general.data(), pair.dest, source.data(), pair.source, count, matrices.data(), transform);
        EXPECT_EQ(std::memcmp(fast.data() + 2 * stride, general.data(), general.size()), 0);
        EXPECT_EQ(fast[0], 0xab);
        EXPECT_EQ(fast[2 * stride - 1], 0xab);
    }
    // Those and no others, in that order.
    GrFvfPair pairs[64];
    ASSERT_EQ(IGrFvfGetConverters(pairs, 64), registered);
    for (unsigned i = 0; i < registered; ++i) {
        EXPECT_EQ(pairs[i].destFvf, s_fastPairs[i].dest);
        EXPECT_EQ(pairs[i].sourceFvf, s_fastPairs[i].source);
    }
}

TEST(GrFvf, GeneralPathMovesPositionsAndRotatesDirections) {
    GrMatrix m[2];
    GrMatrixIdentity(&m[0]);
    // A quarter turn about z, moved by (10, 0, 0).
    const float r0[4] = { 0, -1, 0, 10 };
    const float r1[4] = { 1, 0, 0, 0 };
    const float r2[4] = { 0, 0, 1, 0 };
    GrMatrixFromRows(&m[1], r0, r1, r2);
    // Position, group 0x0101 (matrix 1), normal, uv.
    struct {
        float p[3];
        uint32_t group;
        float n[3];
        float uv[2];
    } source = { { 1, 0, 0 }, 0x0101, { 1, 0, 0 }, { 0.25f, 0.75f } };
    float dest[8];
    // Groups without groups in the destination move the vertex anyway.
    ConvertFvf(dest, 0, 0x105, &source, 0x107, 1, m, false);
    EXPECT_EQ(dest[0], 10);
    EXPECT_EQ(dest[1], 1);
    EXPECT_EQ(dest[3], 0);
    EXPECT_EQ(dest[4], 1);
    EXPECT_EQ(dest[6], 0.25f);
    EXPECT_EQ(dest[7], 0.75f);
    // The same format without a transform is a copy; with one it moves.
    float same[8] = { 1, 2, 3, 0, 0, 1, 0.5f, 0.5f };
    float out[8];
    ConvertFvf(out, 0, 0x105, same, 0x105, 1, &m[1], false);
    EXPECT_EQ(std::memcmp(out, same, sizeof(out)), 0);
    ConvertFvf(out, 0, 0x105, same, 0x105, 1, &m[1], true);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(AssertionOf([&] { ConvertFvf(out, 0, 0x107, same, 0x105, 1, m, true); }), "!transform || !(destFvf & GR_FVF_GROUP)");
}

TEST(GrFvf, TangentFrameNeedsAllThreeVectors) {
    // Position, normal, tangent (no bitangent), uv into position, frame, uv.
    const float source[14] = { 1, 2, 3, 0, 0, 1, 1, 0, 0, 0.5f, 0.5f };
    uint32_t dest[6];
    std::memset(dest, 0xff, sizeof(dest));
    IGrFvfConvertGeneral(dest, 0x141, source, 0x115, 1, nullptr, false);
    EXPECT_EQ(dest[3] | dest[4] | dest[5], 0u);
    const float full[14] = { 1, 2, 3, 0, 0, 1, 1, 0, 0, 0, -1, 0, 0.5f, 0.5f };
    IGrFvfConvertGeneral(dest, 0x141, full, 0x135, 1, nullptr, false);
    EXPECT_EQ(dest[3], 0x008080ffu);
    EXPECT_EQ(dest[4], 0x00ff8080u);
    EXPECT_EQ(dest[5], 0x00808080u - 0x8000u);
}

TEST(GrFvf, PackedNormals) {
    EXPECT_EQ(GrFvfPackNormal({ 1, 0, 0 }), 0x00ff8080u);
    EXPECT_EQ(GrFvfPackNormal({ 0, 0, -1 }), 0x00808000u);
    EXPECT_EQ(GrFvfPackNormal({ 0, 0, 0 }), 0x00808080u);
    // floor((0.5 k + 0.5) 256) is 191, just below 192.
    EXPECT_EQ(GrFvfPackNormal({ -1, 1, 0.5f }), 0x0000ffbfu);
}

TEST(GrFvf, TextureCoordinateTransforms) {
    // Position and two sets; set 1 is moved.
    float v[2][7] = { { 0, 0, 0, 9, 9, 1, 2 }, { 0, 0, 0, 9, 9, 3, 4 } };
    GrMatrix m;
    GrMatrixIdentity(&m);
    GrFvfTransformTexCoord(v, 0, 0x301, 1, 2, m);
    EXPECT_EQ(v[0][5], 1);
    m.m[0][3] = 0.5f;
    GrFvfTransformTexCoord(v, 1, 0x301, 1, 1, m);
    EXPECT_EQ(v[0][5], 1);
    EXPECT_EQ(v[1][5], 3.5f);
    EXPECT_EQ(v[1][6], 4);
    m.m[0][0] = 2;
    m.m[1][1] = 3;
    m.flags = GR_MATRIX_SCALE;
    GrFvfTransformTexCoord(v, 0, 0x301, 1, 1, m);
    EXPECT_EQ(v[0][5], 2.5f);
    EXPECT_EQ(v[0][6], 6);
    m.m[0][1] = 1;
    m.flags = GR_MATRIX_ROTATION | GR_MATRIX_SCALE;
    GrFvfTransformTexCoord(v, 0, 0x301, 0, 1, m);
    EXPECT_EQ(v[0][3], 9 * 2 + 9 + 0.5f);
    EXPECT_EQ(v[0][4], 27);
    // A format without sets has none to transform.
    EXPECT_EQ(AssertionOf([&] { GrFvfTransformTexCoord(v, 0, 0x1, 0, 1, m); }), "texCoord < GR_FVF_TEXCOORD_COUNT(destFvf)");
    EXPECT_EQ(AssertionOf([&] { GrFvfTransformTexCoord(v, 0, 0x301, 2, 1, m); }), "texCoord < GR_FVF_TEXCOORD_COUNT(destFvf)");
}

TEST(GrFvf, PlaneValuesIndexPlanesByTheWholeGroupWord) {
    std::vector<GrPlane> planes(0x103, GrPlane{ 0, 0, 0, -7 });
    planes[0x102] = { 0, 0, 1, 1 };
    planes[2] = { 1, 0, 0, 0 };
    struct {
        float p[3];
        uint32_t group;
    } v[2] = { { { 5, 6, 7 }, 0x102 }, { { 5, 6, 7 }, 2 } };
    float out[2];
    DdiFvfComputePlaneValues(out, v, 0x3, 2, planes.data());
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[1], 5);
    const float plain[6] = { 1, 2, 3, 4, 5, 6 };
    DdiFvfComputePlaneValues(out, plain, 0x1, 2, &planes[0x102]);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 7);
}

std::string s_warning;
void CatchWarning (const char text[]) {
    s_warning = text;
}

TEST(GrFvf, MissingFastPathIsReportedAndConvertedGenerally) {
    EXPECT_FALSE(IGrFvfHasConverter(0x9, 0x5, false));
    IGrPerfSetWarnProc(CatchWarning);
    const float source[6] = { 1, 2, 3, 4, 5, 6 };
    float dest[4] = { 9, 9, 9, 9 };
    ConvertFvf(dest, 0, 0x9, source, 0x5, 1, nullptr, false);
    IGrPerfSetWarnProc(nullptr);
    EXPECT_EQ(s_warning, "ConvertFvf(): No fast path for conversion from 0x5 to 0x9 transform false");
    EXPECT_EQ(dest[0], 1);
    EXPECT_EQ(dest[2], 3);
    EXPECT_EQ(dest[3], 0);
}

} // namespace
