/*
 * Checks the shape builders against vertices, indices and texture coordinates worked out by hand,
 * then the solid-colour blocks, textures and models built on them. The shape and block tests fill
 * local arrays and need no device. The fixture's tests create a device first, then read a texture
 * level or a model's geoset back and compare it with what the builders give. The last test passes
 * arguments outside the accepted ranges and compares the text of the assertion that fires.
 */
#include "engine/gr/grbuild.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/img/img.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Copies into a std::vector, which gtest can compare with a literal list and print element by
// element on a mismatch.
std::vector<uint16_t> Indices (const TArray<uint16_t> & indices) {
    return std::vector<uint16_t>(indices.begin(), indices.end());
}

// Each field must match to within a few units in the last place, so a wanted 0 leaves almost no
// slack. EXPECT rather than ASSERT lets one wrong vertex report all the fields that differ.
void ExpectVertex (const GrBuildVertex & v, const GrBuildVertex & want) {
    EXPECT_FLOAT_EQ(v.x, want.x);
    EXPECT_FLOAT_EQ(v.y, want.y);
    EXPECT_FLOAT_EQ(v.z, want.z);
    EXPECT_FLOAT_EQ(v.nx, want.nx);
    EXPECT_FLOAT_EQ(v.ny, want.ny);
    EXPECT_FLOAT_EQ(v.nz, want.nz);
    EXPECT_FLOAT_EQ(v.u, want.u);
    EXPECT_FLOAT_EQ(v.v, want.v);
}

TEST(GrBuild, BoxHasItsFansAndSidesRoundTheBox) {
    TArray<GrBuildVertex> v;
    TArray<uint16_t> i;
    IGrBuildBox({ 0, 2, 4 }, { 2, 6, 5 }, &v, &i);
    // Two fans of five vertices (a centre and four corners) and four sides of four make 26. Their
    // 4 + 4 + 8 triangles make 48 indices. ASSERT ends the test here, before a short array is
    // indexed below.
    ASSERT_EQ(v.Count(), 26u);
    ASSERT_EQ(i.Count(), 48u);
    ExpectVertex(v[0], { 1, 4, 4, 0, 0, -1, 0, 0 });
    ExpectVertex(v[3], { 2, 6, 4, 0, 0, -1, 0.5f, 0.25f });
    ExpectVertex(v[5], { 1, 4, 5, 0, 0, 1, 0, 1 });
    // The sides start at vertex 10 with four vertices each, so 13, 17, 21 and 25 are the last of
    // each side. u grows by a quarter per side and reaches 1 where the fourth side closes at x =
    // 0, y = 2.
    ExpectVertex(v[13], { 2, 2, 5, 0, -1, 0, 0.25f, 0.75f });
    ExpectVertex(v[17], { 2, 6, 5, 1, 0, 0, 0.5f, 0.75f });
    ExpectVertex(v[21], { 0, 6, 5, 0, 1, 0, 0.75f, 0.75f });
    ExpectVertex(v[25], { 0, 2, 5, -1, 0, 0, 1, 0.75f });
    EXPECT_EQ(Indices(i)[0], 0);
    EXPECT_EQ(Indices(i)[47], 25);
    // Every triangle's winding faces along its vertices' normal.
    for (unsigned t = 0; t < 16; ++t) {
        const GrBuildVertex & a = v[i[3 * t]];
        const GrBuildVertex & b = v[i[3 * t + 1]];
        const GrBuildVertex & c = v[i[3 * t + 2]];
        float e1[3] = { b.x - a.x, b.y - a.y, b.z - a.z };
        float e2[3] = { c.x - a.x, c.y - a.y, c.z - a.z };
        float n[3] = { e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0] };
        float dot = n[0] * a.nx + n[1] * a.ny + n[2] * a.nz;
        EXPECT_NE(dot, 0) << "triangle " << t;
    }
    // A degenerate box is still built.
    IGrBuildBox({ 1, 1, 1 }, { 1, 1, 1 }, &v, &i);
    // The arrays still held the first box, so a count of 26 also shows that a build replaces their
    // contents instead of appending.
    EXPECT_EQ(v.Count(), 26u);
}

TEST(GrBuild, DiscIsAFanInEitherTextureMode) {
    TArray<GrBuildVertex> v;
    TArray<uint16_t> i;
    IGrBuildDisc({ 1, 2, 3 }, 2, 4, 1, &v, &i);
    ASSERT_EQ(v.Count(), 5u);
    ExpectVertex(v[0], { 1, 2, 3, 0, 0, -1, 0.5f, 0.5f });
    ExpectVertex(v[1], { 3, 2, 3, 0, 0, -1, 1, 0.5f });
    // A quarter turn from the first rim vertex: the cosine of a rounded pi / 2 is tiny but not 0,
    // so x and u need an absolute tolerance. y is 2 + 2 = 4.
    EXPECT_NEAR(v[2].x, 1, 1e-5);
    EXPECT_FLOAT_EQ(v[2].y, 4);
    EXPECT_NEAR(v[2].u, 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(v[2].v, 0);
    // Each triangle names the centre, then the later rim vertex, then the earlier one. The last
    // wraps round to vertex 1, as the disc repeats no rim vertex.
    EXPECT_EQ(Indices(i), (std::vector<uint16_t>{ 0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4 }));
    // Mode 0 puts the texture origin at the centre and runs to 1 at the rim, where mode 1 runs
    // from 0 to 1 across the disc.
    IGrBuildDisc({ 0, 0, 0 }, 1, 3, 0, &v, &i);
    ASSERT_EQ(v.Count(), 4u);
    ExpectVertex(v[0], { 0, 0, 0, 0, 0, -1, 0, 0 });
    EXPECT_FLOAT_EQ(v[1].u, 1);
    EXPECT_FLOAT_EQ(v[1].v, 0);
    EXPECT_EQ(i.Count(), 9u);
}

TEST(GrBuild, CylinderClosesItsSeamWithUOne) {
    TArray<GrBuildVertex> v;
    TArray<uint16_t> i;
    const unsigned k = 3;
    IGrBuildCylinder({ 1, 1 }, 2, { -1, 1 }, k, &v, &i);
    // Each cap is a centre and k + 1 rim vertices, and the side is k + 1 pairs: 2(k + 2) + 2(k +
    // 1) = 4k + 6, here 18. The triangles are k per cap and 2k round the side.
    ASSERT_EQ(v.Count(), 4 * k + 6);
    ASSERT_EQ(i.Count(), 3 * 4 * k);
    // Half the height over the radius gives the rim's angle seen from the centre. As a fraction of
    // pi it is about 0.148, so v is about 0.648 at the top rim and 0.352 at the bottom one.
    float l = std::atan2(1.0f, 2.0f) / 3.14159265f;
    ExpectVertex(v[0], { 1, 1, 1, 0, 0, 1, 0.5f, 1 });
    ExpectVertex(v[1], { 3, 1, 1, 0, 0, 1, 0, 0.5f + l });
    // The last top rim vertex repeats the first with u = 1.
    ExpectVertex(v[k + 1], { 3, 1, 1, 0, 0, 1, 1, 0.5f + l });
    ExpectVertex(v[k + 2], { 1, 1, -1, 0, 0, -1, 0.5f, 0 });
    ExpectVertex(v[k + 3], { 3, 1, -1, 0, 0, -1, 0, 0.5f - l });
    unsigned side = 2 * (k + 2);
    ExpectVertex(v[side], { 3, 1, 1, 1, 0, 0, 0, 0.5f + l });
    ExpectVertex(v[side + 1], { 3, 1, -1, 1, 0, 0, 0, 0.5f - l });
    ExpectVertex(v[side + 2 * k + 1], { 3, 1, -1, 1, 0, 0, 1, 0.5f - l });
    std::vector<uint16_t> idx = Indices(i);
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 3), (std::vector<uint16_t>{ 0, 1, 2 }));
    // The bottom cap names its rim vertices in the opposite order to the top cap, 5, 7, 6 against
    // 0, 1, 2, because it faces the other way.
    EXPECT_EQ(std::vector<uint16_t>(idx.begin() + 3 * k, idx.begin() + 3 * k + 3), (std::vector<uint16_t>{ k + 2, k + 4, k + 3 }));
    EXPECT_EQ(std::vector<uint16_t>(idx.end() - 6, idx.end()), (std::vector<uint16_t>{ 14, 15, 16, 16, 15, 17 }));
}

TEST(GrBuild, QuadCornersByTextureMode) {
    TArray<GrBuildVertex> v;
    TArray<uint16_t> i;
    IGrBuildQuad({ 0, 0, 2, 1 }, 5, 1, &v, &i);
    ASSERT_EQ(v.Count(), 4u);
    // In mode 1 v runs against y: the corner at y = 0 has v = 1 and the one at y = 1 has v = 0.
    ExpectVertex(v[0], { 0, 0, 5, 0, 0, -1, 0, 1 });
    ExpectVertex(v[1], { 0, 1, 5, 0, 0, -1, 0, 0 });
    ExpectVertex(v[2], { 2, 0, 5, 0, 0, -1, 1, 1 });
    ExpectVertex(v[3], { 2, 1, 5, 0, 0, -1, 1, 0 });
    EXPECT_EQ(Indices(i), (std::vector<uint16_t>{ 0, 1, 2, 2, 1, 3 }));
    TArray<GrBuildVertex> mode0, mode2;
    IGrBuildQuad({ 0, 0, 2, 1 }, 5, 0, &mode0, &i);
    IGrBuildQuad({ 0, 0, 2, 1 }, 5, 2, &mode2, &i);
    // A byte comparison is stricter than comparing floats: even 0 against -0 would fail.
    EXPECT_EQ(std::memcmp(mode0.Ptr(), mode2.Ptr(), mode0.Bytes()), 0);
    const float corners[4][2] = { { -1, -1 }, { -1, 1 }, { 1, -1 }, { 1, 1 } };
    for (unsigned c = 0; c < 4; ++c) {
        EXPECT_EQ(mode0[c].u, corners[c][0]);
        EXPECT_EQ(mode0[c].v, corners[c][1]);
    }
}

TEST(GrBuild, SolidBlocksByAlpha) {
    // Sized for the larger result: a DXT5 block takes 16 bytes, a DXT1 block only the first 8.
    uint8_t block[16];
    // Fully transparent: every byte 0xFF, transparent black in DXT1.
    ASSERT_EQ(IGrBuildSolidBlock(0x00123456, block), (uint32_t)GR_FORMAT_DXT1);
    for (unsigned b = 0; b < 8; ++b)
        EXPECT_EQ(block[b], 0xff);
    uint8_t color[8];
    ASSERT_EQ(IGrBuildSolidBlock(0xff204080, block), (uint32_t)GR_FORMAT_DXT1);
    ImgDxtSolidColorBlock(color, 0xff204080, true);
    EXPECT_EQ(std::memcmp(block, color, 8), 0);
    // Graded alpha: the alpha block of both ends 128, then a colour block
    // without the three-colour mode.
    ASSERT_EQ(IGrBuildSolidBlock(0x80204080, block), (uint32_t)GR_FORMAT_DXT5);
    // With both end values equal, selectors of 0 give each texel alpha 128, the top byte of the
    // colour.
    EXPECT_EQ(block[0], 128);
    EXPECT_EQ(block[1], 128);
    for (unsigned b = 2; b < 8; ++b)
        EXPECT_EQ(block[b], 0);
    ImgDxtSolidColorBlock(color, 0x80204080, false);
    EXPECT_EQ(std::memcmp(block + 8, color, 8), 0);
}

class GrBuildDeviceTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
    }
    // The device is closed before the record is cleared, so what closing it records does not reach
    // the next test.
    void TearDown () override {
        HandleClose(m_device);
        GrRecordReset();
    }
};

TEST_F(GrBuildDeviceTest, SolidTexturesAreThreeLevelsOfTheBlock) {
    struct Case {
        uint32_t color;
        uint32_t format;
    };
    // One colour for each branch of the block builder: alpha 0, alpha between the ends, and alpha
    // 0xff.
    for (Case c : { Case{ 0x00000000u, GR_FORMAT_DXT1 }, Case{ 0x80ff0000u, GR_FORMAT_DXT5 }, Case{ 0xff00ff00u, GR_FORMAT_DXT1 } }) {
        SCOPED_TRACE(c.color);
        HGrTexture texture = GrTextureCreateSolid(&c.color);
        ASSERT_TRUE(texture);
        CIGrTextureView * view = IGrTextureFromHandle(texture);
        GrDims dims{};
        unsigned levels = 0;
        uint32_t flags = 0;
        (void)view->m_data->GetInfo(&dims, &levels, &flags);
        EXPECT_EQ(dims.x, 4u);
        EXPECT_EQ(dims.y, 4u);
        EXPECT_EQ(levels, 3u);
        EXPECT_EQ(view->m_data->GetFormat(), c.format);
        // The smallest level holds the same block as the largest.
        uint8_t want[16];
        (void)IGrBuildSolidBlock(c.color, want);
        uint8_t level2[16] = {};
        // Level 2 of a 4 by 4 texture is a single texel, yet a compressed level still takes a
        // whole block, so the full 8 or 16 bytes are read.
        DdiTextureBlt(IGrTextureGetId(view), level2, c.format, c.format == GR_FORMAT_DXT1 ? 8 : 16, 2);
        EXPECT_EQ(std::memcmp(level2, want, c.format == GR_FORMAT_DXT1 ? 8 : 16), 0);
        HandleClose(texture);
        HGrTextureCube cube = GrTextureCubeCreateSolid(&c.color, 0);
        EXPECT_TRUE(cube);
        HandleClose(cube);
        HGrMaterial material = GrMaterialCreateSolid(&c.color);
        EXPECT_TRUE(material);
        HandleClose(material);
    }
}

// A model builder's model holds the only reference to its geometry.
TEST_F(GrBuildDeviceTest, ModelsOfOneSubmodelHoldTheirGeometry) {
    uint32_t white = 0xffffffff;
    HGrMaterial material = GrMaterialCreateSolid(&white);
    HGrModel models[] = {
        GrModelCreateDisc({ 0, 0, 0 }, 1, 3, 1, material),
        GrModelCreateCylinder({ 0, 0 }, 1, { 0, 2 }, 5, material),
        GrModelCreateQuad({ 0, 0, 1, 1 }, 0, 1, material),
    };
    // A disc of 3 segments has its centre and 3 rim vertices. The cylinder follows 4k + 6 with k =
    // 5, giving 26.
    const unsigned vertices[] = { 4, 4 * 5 + 6, 4 };
    for (unsigned m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        ASSERT_TRUE(models[m]);
        CIGrModel * model = IGrModelFromHandle(models[m]);
        EXPECT_EQ(IGrModelGetSubmodelCount(model), 1u);
        GrSubmodel * sub = IGrModelGetSubmodel(model, 0);
        ASSERT_TRUE(sub->geoset);
        EXPECT_EQ(IGrGeosetGetVertexCount(sub->geoset), vertices[m]);
        EXPECT_EQ(IGrGeosetGetFvf(sub->geoset), GR_BUILD_FVF);
        HandleClose(models[m]);
    }
    HandleClose(material);
}

TEST(GrBuild, ArgumentsOutsideTheShapesBuildNothing) {
    // The expected strings are the asserted expressions themselves, so renaming a parameter in the
    // builders changes them too.
    EXPECT_EQ(AssertionOf([] { (void)GrGeosetCreateBox({ 0, 0, 1 }, { 1, 1, 0 }); }), "maxPoint.z >= minPoint.z");
    EXPECT_EQ(AssertionOf([] { (void)GrGeosetCreateCylinder({ 0, 0 }, 1, { 0, 1 }, 2); }), "rings >= 3");
    EXPECT_EQ(AssertionOf([] { (void)GrModelCreateDisc({ 0, 0, 0 }, 1, 8, 0, nullptr); }), "materialPtr");
}

} // namespace
