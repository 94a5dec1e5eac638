/*
 * Checks models by setting world matrices through the public calls and reading back what the back
 * end would receive. Most tests follow one path: a small geometry set is built, a model is made
 * from it, SetTranslation places a world slot, and Combined asks for the submodel's matrices,
 * which runs any pending combine. Others look at the instruction stream, picking, bounds, merging,
 * and how model records are reused. The fixture holds a default material and helpers that note the
 * models they make in m_models, so a test that bypasses them must push the handle there or close
 * it itself.
 */
#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtest/grscene.h"
#include "engine/gr/grtest/grtexdata.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The all-ones word has two uses here: it ends each section of a combine instruction stream, and
// as a texture matrix index it means that the entry names no matrix.
constexpr uint32_t FF = 0xffffffff;

// Field order matters: the bytes go straight to GrGeosetCreateGrouped under GR_FVF_POSITION |
// GR_FVF_GROUP, so the group word must directly follow the three position floats.
struct GroupVertex {
    float x, y, z;
    uint32_t group;
};

// A front-facing triangle (seen along +z) around the axis at depth z.
std::vector<MathVec3> Triangle (float z) {
    // The long edge lies on x + y = 1, so the axis (0, 0) is strictly inside and a ray along it
    // meets the face, not an edge. The vertex order sets the facing; reversing it would turn the
    // triangle away from the picking rays.
    return { { -1, -1, z }, { -1, 2, z }, { 2, -1, z } };
}

HGrGeoset TriangleSet (float z) {
    std::vector<MathVec3> p = Triangle(z);
    const uint16_t indices[3] = { 0, 1, 2 };
    return GrGeosetCreate(3, GR_FVF_POSITION, p.data(), 3, indices, 0);
}

// One triangle per group at depth z, groups using the given counts and
// transform slots.
HGrGeoset GroupedSet (unsigned groups, std::vector<uint32_t> counts, std::vector<uint32_t> slots, float z = 5) {
    // Groups never share vertices, because a vertex carries one group: group g owns vertices 3g to
    // 3g + 2, so two groups give indices 0 to 5. Slots are listed group after group, as many for
    // each as its count says. An empty counts list is passed as null, and the tests that do so
    // give one slot per group.
    std::vector<GroupVertex> v;
    std::vector<uint16_t> indices;
    for (uint32_t g = 0; g < groups; ++g)
        for (const MathVec3 & p : Triangle(z)) {
            indices.push_back((uint16_t)v.size());
            v.push_back({ p.x, p.y, p.z, g });
        }
    return GrGeosetCreateGrouped((unsigned)v.size(), GR_FVF_POSITION | GR_FVF_GROUP, v.data(), (unsigned)indices.size(), indices.data(), groups, counts.empty() ? nullptr : counts.data(),
        (unsigned)slots.size(), slots.empty() ? nullptr : slots.data(), 0);
}

// Returns a copy, so that a stream taken before a rebuild can be compared with the one made
// afterwards.
std::vector<uint32_t> Instructions (HGrModel model) {
    TArray<uint32_t> * code = IGrModelGetInstructions(IGrModelFromHandle(model));
    return std::vector<uint32_t>(code->begin(), code->end());
}

std::vector<uint32_t> WorldToCombined (HGrModel model) {
    const TArray<uint32_t> & map = IGrModelGetWorldToCombined(IGrModelFromHandle(model));
    return std::vector<uint32_t>(map.begin(), map.end());
}

// Overwrites the current world matrix on its way to the slot, so a test that needs its own world
// matrix must set it after this call.
void SetTranslation (HGrModel model, unsigned slot, const MathVec3 & t) {
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, t);
    GrModelSetTransform(model, slot);
}

class GrModelTest : public GrSceneTest {
protected:
    HGrMaterial m_material = nullptr;

    void SetUp () override {
        GrSceneTest::SetUp();
        m_material = Material(1, 0);
    }
    HGrMaterial Material (unsigned sortOrder, uint32_t texFlags, uint32_t texOp = 3, uint32_t materialFlags = 0) { return MakeMaterial(sortOrder, texFlags, texOp, materialFlags); }
    // Gives every submodel the same material, the fixture's unless one is passed. A null result is
    // not recorded, so the caller has to test the handle itself.
    HGrModel Model (std::vector<HGrGeoset> geosets, HGrMaterial material = nullptr) {
        std::vector<HGrMaterial> materials(geosets.size(), material ? material : m_material);
        HGrModel model = GrModelCreate((unsigned)geosets.size(), geosets.data(), materials.data(), nullptr, nullptr);
        if (model)
            m_models.push_back(model);
        return model;
    }
    // The Ddi functions take the numeric object id, not the handle, so tests translate it here.
    uint32_t Id (HGrModel model) { return IGrIdFromHandle(model, GR_KEY_MODEL, DDI_ID_MODEL)->GetId(); }
    // Asking for the matrices makes the model combine first if a transform is pending, so this
    // call is also how tests trigger a combine. Each group gives 12 floats in three rows of four:
    // translation x, y, z sits at 3, 7 and 11, and group 1's x at 12 + 3. The copy keeps the
    // values when the model combines again.
    std::vector<float> Combined (HGrModel model, unsigned submodel) {
        unsigned count = 0;
        const float * m = nullptr;
        DdiModelGetTransforms3x4(Id(model), submodel, &count, &m);
        return std::vector<float>(m, m + 12 * count);
    }
};

} // namespace

// Combine layouts.

TEST_F(GrModelTest, OneGroupOnSlotZeroIsOneDirectPlacement) {
    HGrModel model = Model({ Keep(TriangleSet(5)) });
    ASSERT_TRUE(model);
    // The stream has four sections, each closed by FF: two for the wider blends, one for
    // two-source blends and one for plain copies. With a single group the world matrix is written
    // straight into the group's combined slot, so all four are empty.
    EXPECT_EQ(Instructions(model), (std::vector<uint32_t>{ FF, FF, FF, FF }));
    EXPECT_EQ(WorldToCombined(model), (std::vector<uint32_t>{ 0 }));
    SetTranslation(model, 0, { 1, 2, 3 });
    std::vector<float> m = Combined(model, 0);
    ASSERT_EQ(m.size(), 12u);
    EXPECT_EQ(m[3], 1);
    EXPECT_EQ(m[7], 2);
    EXPECT_EQ(m[11], 3);
}

TEST_F(GrModelTest, TwoGroupsOnOneSlotCopyIntoTheLower) {
    HGrModel model = Model({ Keep(GroupedSet(2, {}, { 0, 0 })) });
    ASSERT_TRUE(model);
    // Slot 0 goes to the higher group (1); group 0 copies it.
    EXPECT_EQ(WorldToCombined(model), (std::vector<uint32_t>{ 1 }));
    // Three empty blend sections come first, then one copy, destination 0 from source 1, then the
    // end of the copies. A world slot maps to one combined slot, so a second group on the same
    // slot can get the matrix only by a copy.
    EXPECT_EQ(Instructions(model), (std::vector<uint32_t>{ FF, FF, FF, 0, 1, FF }));
    SetTranslation(model, 0, { 4, 0, 0 });
    std::vector<float> m = Combined(model, 0);
    ASSERT_EQ(m.size(), 24u);
    EXPECT_EQ(m[3], 4);
    EXPECT_EQ(m[12 + 3], 4);
}

TEST_F(GrModelTest, BlendedGroupAveragesItsSlots) {
    // Group 0 uses slot 0 alone; group 1 blends slots 1 and 2.
    HGrModel model = Model({ Keep(GroupedSet(2, { 1, 2 }, { 0, 1, 2 })) });
    ASSERT_TRUE(model);
    // Slots 2 and 1 get extra combined slots 2 and 3: group 1's own slot
    // holds only the blend.
    EXPECT_EQ(WorldToCombined(model), (std::vector<uint32_t>{ 0, 3, 2 }));
    // Two wider blend sections are empty; the two-source section holds destination 1 with sources
    // 3 and 2, the combined slots of world slots 1 and 2; no copies follow.
    EXPECT_EQ(Instructions(model), (std::vector<uint32_t>{ FF, FF, 1, 3, 2, FF, FF }));
    SetTranslation(model, 0, { 7, 0, 0 });
    SetTranslation(model, 1, { 2, 0, 0 });
    SetTranslation(model, 2, { 4, 0, 0 });
    std::vector<float> m = Combined(model, 0);
    ASSERT_EQ(m.size(), 24u);
    EXPECT_EQ(m[3], 7);
    // The average of x translations 2 and 4.
    EXPECT_EQ(m[12 + 3], 3);
}

TEST_F(GrModelTest, ABlendKeepsItsSourcesAcrossCombines) {
    HGrModel model = Model({ Keep(GroupedSet(2, { 1, 2 }, { 0, 1, 2 })) });
    ASSERT_TRUE(model);
    SetTranslation(model, 0, { 7, 0, 0 });
    SetTranslation(model, 1, { 2, 0, 0 });
    SetTranslation(model, 2, { 4, 0, 0 });
    EXPECT_EQ(Combined(model, 0)[12 + 3], 3);
    // Moving only the model's placement (slot 0) combines again: the blend
    // of slots 1 and 2 stays their average, not the old result's.
    SetTranslation(model, 0, { 8, 0, 0 });
    EXPECT_EQ(Combined(model, 0)[12 + 3], 3);
    SetTranslation(model, 2, { 6, 0, 0 });
    // Slot 1 still holds 2 and slot 2 now 6, so the average is 4. Had the blend overwritten one of
    // its sources, the earlier result 3 would have leaked into this one.
    EXPECT_EQ(Combined(model, 0)[12 + 3], 4);
    // A blended slot reads back as it was set.
    GrModelGetTransform(model, 1);
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_WORLD)->m[0][3], 2);
}

TEST_F(GrModelTest, ThreeAndFourSourceBlends) {
    // Group 0 takes slots 0 to 2 and group 1 slots 3 to 6. With slot s moved by s + 1 the averages
    // are 6 / 3 = 2 and 22 / 4 = 5.5; the third is a rounded constant, hence the float comparison.
    HGrModel model = Model({ Keep(GroupedSet(2, { 3, 4 }, { 0, 1, 2, 3, 4, 5, 6 })) });
    ASSERT_TRUE(model);
    for (unsigned s = 0; s < 7; ++s)
        SetTranslation(model, s, { (float)(s + 1), 0, 0 });
    std::vector<float> m = Combined(model, 0);
    ASSERT_EQ(m.size(), 24u);
    EXPECT_FLOAT_EQ(m[3], (1 + 2 + 3) * 0.33333334f);
    EXPECT_FLOAT_EQ(m[12 + 3], (4 + 5 + 6 + 7) * 0.25f);
}

TEST_F(GrModelTest, AModelWithoutSubmodelsIsValidAndDrawsNothing) {
    // An ASSERT inside the lambda leaves only the lambda, so a failed creation would not stop the
    // test here; the size check below does that before m_models[0] is read.
    std::string assertion = AssertionOf([&] {
        HGrModel model = GrModelCreate(0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(model);
        m_models.push_back(model);
    });
    EXPECT_EQ(assertion, "");
    ASSERT_EQ(m_models.size(), 1u);
    GrModelBindTransform(m_models[0]);
    // Clears what set-up recorded, so that the loop below sees just the commands of this flush.
    GrRecordReset();
    GrDeviceRenderModels(m_device, 1, m_models.data(), 0);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    for (uint32_t type : GrRecordTypes())
        EXPECT_NE(type, (uint32_t)DDI_CMD_DRAW_BATCH);
}

// The model has four combined matrices, two for the groups and two for the blend's sources, so
// source 99 (0x63 in the log) is out of range. The log gives position 2, where the failing
// instruction starts, not 3, where the bad word is. Seven words are few enough to be logged whole.
TEST_F(GrModelTest, CorruptInstructionsAreLoggedAndRebuilt) {
    HGrModel model = Model({ Keep(GroupedSet(2, { 1, 2 }, { 0, 1, 2 })) });
    GrModelSetDebugId(model, 0xabc);
    SetTranslation(model, 0, { 7, 0, 0 });
    SetTranslation(model, 1, { 2, 0, 0 });
    SetTranslation(model, 2, { 4, 0, 0 });
    std::vector<uint32_t> good = Instructions(model);
    (*IGrModelGetInstructions(IGrModelFromHandle(model)))[3] = 99;
    CLogCapture log;
    // This combine meets the bad word, logs it and makes the stream again. Its matrices are thrown
    // away; the values are checked on the next call.
    std::string assertion = AssertionOf([&] { (void)Combined(model, 0); });
    EXPECT_EQ(assertion, "");
    EXPECT_TRUE(log.Contains("GrCombiner: Invalid combine instruction at 2 of 7 for model 0xabc"));
    EXPECT_TRUE(log.Contains("GrCombiner: All instructions: ffffffff ffffffff 00000001 00000063 00000002 ffffffff ffffffff"));
    EXPECT_EQ(Instructions(model), good);
    // The world transforms survive the rebuild; the next combine blends.
    std::vector<float> m = Combined(model, 0);
    EXPECT_EQ(m[3], 7);
    EXPECT_EQ(m[12 + 3], 3);
}

TEST_F(GrModelTest, LongCorruptStreamsLogEightInstructionsFromTheFailure) {
    // Three groups of two sources each make a stream of 13 words: two empty sections, three
    // instructions of three words, and two more ends. That is past eight, so the log takes the
    // shortened form.
    HGrModel model = Model({ Keep(GroupedSet(3, { 2, 2, 2 }, { 0, 1, 2, 3, 4, 5 })) });
    TArray<uint32_t> * code = IGrModelGetInstructions(IGrModelFromHandle(model));
    ASSERT_GT(code->Count(), 8u);
    (*code)[3] = 1000;
    CLogCapture log;
    // No transform was set on this model: a new model still has its first combine pending, so the
    // corrupted stream is run all the same.
    EXPECT_EQ(AssertionOf([&] { (void)Combined(model, 0); }), "");
    EXPECT_TRUE(log.Contains("GrCombiner: Instructions: "));
    EXPECT_FALSE(log.Contains("All instructions"));
}

// The translation 2e6 is over the limit of 1e6, so each of the ten calls stores the identity, but
// just eight of them are logged. 9e5 lies below the limit and must come back unchanged.
TEST_F(GrModelTest, BadTransformsBecomeTheIdentityAndAreLoggedEightTimes) {
    HGrModel model = Model({ Keep(TriangleSet(5)) });
    CLogCapture log;
    for (int i = 0; i < 10; ++i)
        SetTranslation(model, 0, { 2e6f, 0, 0 });
    std::vector<float> m = Combined(model, 0);
    const float identity[12] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 };
    EXPECT_EQ(std::memcmp(m.data(), identity, sizeof(identity)), 0);
    unsigned logged = 0;
    for (const std::string & line : log.Lines())
        logged += line.find("Bad transform (index 0) set on model 0x0.") != std::string::npos;
    EXPECT_EQ(logged, 8u);
    // A good matrix is kept.
    SetTranslation(model, 0, { 9e5f, 0, 0 });
    EXPECT_EQ(Combined(model, 0)[3], 9e5f);
}

// Alpha replaces the top byte alone, so 0x11223344 becomes 0x80223344, while a submodel's colour
// replaces the whole word, alpha included. The call for the whole model overwrites every
// submodel's shown flag, so a single submodel's flag must be set after it.
TEST_F(GrModelTest, ColoursAlphaVisibilityAndConstants) {
    HGrModel model = Model({ Keep(TriangleSet(5)), Keep(TriangleSet(6)) });
    CIGrModel * ptr = IGrModelFromHandle(model);
    uint32_t color = 0x11223344;
    GrModelSetColor(model, &color);
    GrModelSetAlpha(model, 0x80);
    EXPECT_EQ(IGrModelGetSubmodel(ptr, 0)->color, 0x80223344u);
    uint32_t other = 0xff00ff00;
    GrModelSetSubmodelColor(model, 1, &other);
    EXPECT_EQ(IGrModelGetSubmodel(ptr, 1)->color, 0xff00ff00u);
    GrModelSetVisible(model, false);
    GrModelSetSubmodelVisible(model, 1, true);
    EXPECT_EQ(IGrModelGetSubmodel(ptr, 0)->shown, 0u);
    EXPECT_EQ(IGrModelGetSubmodel(ptr, 1)->shown, 1u);
    const uint32_t a[4] = { 1, 2, 3, 4 }, b[4] = { 5, 6, 7, 8 }, c[4] = { 9, 9, 9, 9 };
    GrModelSetConstant(model, 0, 7, a);
    GrModelSetConstant(model, 0, 3, b);
    GrModelSetConstant(model, 0, 7, c);
    // Constants stay sorted by id whatever the order of the calls, and a repeated id overwrites
    // its entry: setting 7, 3, 7 leaves two entries, 3 and then 7 with the last values.
    const TArray<GrModelConstant> & constants = IGrModelGetSubmodel(ptr, 0)->constants;
    ASSERT_EQ(constants.Count(), 2u);
    EXPECT_EQ(constants[0].id, 3u);
    EXPECT_EQ(constants[0].values[0], 5u);
    EXPECT_EQ(constants[1].id, 7u);
    EXPECT_EQ(constants[1].values[0], 9u);
}

TEST_F(GrModelTest, CreationRefusesMissingHandles) {
    HGrGeoset geoset = Keep(TriangleSet(5));
    HGrGeoset bad[1] = { nullptr };
    HGrMaterial materials[1] = { m_material };
    // The assertion text tells the two cases apart: a geometry handle that does not resolve, and a
    // material array that is missing altogether.
    EXPECT_EQ(AssertionOf([&] { (void)GrModelCreate(1, bad, materials, nullptr, nullptr); }), "result");
    EXPECT_EQ(AssertionOf([&] { (void)GrModelCreate(1, &geoset, nullptr, nullptr, nullptr); }), "material");
}

TEST_F(GrModelTest, NewGeometryKeepsTheWorldTransforms) {
    HGrModel model = Model({ Keep(TriangleSet(5)) });
    SetTranslation(model, 0, { 0, 5, 0 });
    // The new layout moves world slot 0 from combined slot 0 to 1, with group 0 copying from it,
    // so the stored matrix has to be carried across the change, not left where it was. Going back
    // to one group below tests the other direction.
    GrModelSetGeoset(model, 0, Keep(GroupedSet(2, {}, { 0, 0 })));
    std::vector<float> m = Combined(model, 0);
    ASSERT_EQ(m.size(), 24u);
    EXPECT_EQ(m[7], 5);
    EXPECT_EQ(m[12 + 7], 5);
    HGrGeoset one = Keep(TriangleSet(4));
    GrModelSetGeosets(model, 1, &one);
    EXPECT_EQ(Combined(model, 0)[7], 5);
}

TEST_F(GrModelTest, PickingMeetsShownGeometryInItsTransforms) {
    HGrModel model = Model({ Keep(TriangleSet(5)) });
    SetTranslation(model, 0, { 0, 0, 3 });
    float d = 100;
    EXPECT_EQ(GrModelIntersectRay(model, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d, 0), 1u);
    // The triangle at z = 5 is moved by 3 to z = 8, which is 18 from the origin at z = -10.
    EXPECT_NEAR(d, 18, 1e-4);
    // Already nearer: the bound test passes it over.
    d = 10;
    EXPECT_EQ(GrModelIntersectRay(model, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d, 0), 0u);
    // A cone from beside the triangle reaches it.
    d = 100;
    // The ray at (3, 0) misses the triangle; its nearest point is the corner (2, -1), about 1.41
    // away. At distance 18 a slope of 0.5 widens the cone to 9, so it reaches.
    EXPECT_EQ(GrModelIntersectRay(model, { 3, 0, -10 }, { 0, 0, 1 }, 0.5f, &d, 0), 1u);
    GrModelSetVisible(model, false);
    d = 100;
    EXPECT_EQ(GrModelIntersectRay(model, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d, 0), 0u);
    EXPECT_EQ(AssertionOf([&] { (void)GrModelIntersectRay(model, { 0, 0, 0 }, { 0, 0, 2 }, 0, &d, 0); }), "Invalid unit vector");
}

TEST_F(GrModelTest, PickingCanSkipTranslucentSubmodels) {
    // A blending first layer that is not kept opaque makes the shader
    // translucent.
    HGrMaterial translucent = Material(5, 0, 3, 0);
    uint32_t shaderId, shaderFlags, collageId, materialFlags;
    unsigned sortOrder;
    IGrMaterialGetDrawInfo(IGrMaterialFromHandle(translucent), &shaderId, &shaderFlags, &collageId, &materialFlags, &sortOrder);
    // Guards the premise: if the material were not translucent, the pick below could not show that
    // the flag is what skips the submodel.
    ASSERT_TRUE(shaderFlags & GR_SHADER_TRANSLUCENT);
    HGrModel model = Model({ Keep(TriangleSet(5)) }, translucent);
    SetTranslation(model, 0, { 0, 0, 0 });
    float d = 100;
    EXPECT_EQ(GrModelIntersectRay(model, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d, GR_MODEL_PICK_SKIP_TRANSLUCENT), 0u);
    // The distance is still 100 here, because a pick that meets nothing leaves it alone; the same
    // ray without the flag then finds the triangle.
    EXPECT_EQ(GrModelIntersectRay(model, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d, 0), 1u);
}

// The same placement is read in two layouts. DdiModelGetTransform gives the model's own matrix,
// with the translation in the last column; DdiModelGetTransformEx gives 16 floats per group,
// transposed.
TEST_F(GrModelTest, BackEndSlotsGiveTheCombinedMatrices) {
    HGrModel model = Model({ Keep(TriangleSet(5)) });
    GrModelSetDebugId(model, 0x1234);
    EXPECT_EQ(DdiModelGetDebugId(Id(model)), 0x1234u);
    SetTranslation(model, 0, { 1, 2, 3 });
    const GrMatrix * first = nullptr;
    DdiModelGetTransform(Id(model), 0, &first);
    EXPECT_EQ(first->m[1][3], 2);
    unsigned count = 0;
    const float * m = nullptr;
    DdiModelGetTransformEx(Id(model), 0, &count, &m);
    ASSERT_EQ(count, 1u);
    // Row-vector layout: the translation is row 3.
    EXPECT_EQ(m[12], 1);
    EXPECT_EQ(m[13], 2);
    EXPECT_EQ(m[14], 3);
    EXPECT_EQ(m[15], 1);
    GrModelGetTransform(model, 0);
    EXPECT_EQ(IGrTransformGetMatrix(GR_TRANSFORM_WORLD)->m[2][3], 3);
}

TEST_F(GrModelTest, TextureAndBumpSlotsLeaveUnnamedEntries) {
    HGrModel model = Model({ Keep(TriangleSet(5)) });
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, { 0.5f, 0.25f, 0 });
    GrModelSetTextureTransform(model, 1);
    GrTransformIdentity(GR_TRANSFORM_BUMP_ENV);
    GrTransformScale(GR_TRANSFORM_BUMP_ENV, 2);
    GrModelSetBumpEnvTransform(model, 0);
    // One entry names no matrix; the other picks the matrix stored at index 1 above, so the higher
    // bit of 0x101 does not count towards the index.
    const uint32_t indices[2] = { FF, 0x101 };
    const uint32_t is3d[2] = { 0, 0 };
    const float * out = nullptr;
    DdiModelGetTextureMatrices(Id(model), 2, indices, is3d, &out);
    std::vector<float> written(out, out + 32);
    // Entry 1: the 2D form, the translation in the third row.
    const float expected[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0.25f, 1, 0, 0, 0, 0, 1 };
    EXPECT_EQ(std::memcmp(out + 16, expected, sizeof(expected)), 0);
    // Entry 0 keeps what the buffer held: write it, ask again with -1.
    float marker = 12345;
    // Writing through the returned pointer works because the next call hands back the same buffer;
    // it also means that a result lasts only until the next request.
    const_cast<float *>(out)[0] = marker;
    DdiModelGetTextureMatrices(Id(model), 2, indices, is3d, &out);
    EXPECT_EQ(out[0], marker);
    const uint32_t bump[1] = { 0 };
    DdiModelGetBumpEnvMatrices(Id(model), 1, bump, &out);
    // Bump matrices come out as four floats, two by two, so a scale of 2 shows on the diagonal at
    // 0 and 3.
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[3], 2);
    const uint32_t past[1] = { 5 };
    EXPECT_EQ(AssertionOf([&] { DdiModelGetTextureMatrices(Id(model), 1, past, is3d, &out); }), "index < transformCount");
}

TEST_F(GrModelTest, CacheCountsMustBalance) {
    HGrModel model = Model({ Keep(TriangleSet(5)) });
    IGrModelCache(1, &model);
    IGrModelUncache(1, &model);
    // The count is back at zero after the balanced pair, so one more release must assert instead
    // of wrapping round.
    EXPECT_EQ(AssertionOf([&] { IGrModelUncache(1, &model); }), "model->m_cachedCount");
}

TEST_F(GrModelTest, CloneSharesGeometryAndCopiesTransforms) {
    HGrModel model = Model({ Keep(TriangleSet(5)) });
    SetTranslation(model, 0, { 3, 0, 0 });
    GrModelSetDebugId(model, 7);
    HGrModel clone = GrModelClone(model);
    m_models.push_back(clone);
    EXPECT_NE(Id(clone), Id(model));
    // The source was given debug id 7, so the zero shows that the clone does not inherit it.
    EXPECT_EQ(DdiModelGetDebugId(Id(clone)), 0u);
    EXPECT_EQ(Combined(clone, 0)[3], 3);
    EXPECT_EQ(IGrModelGetSubmodel(IGrModelFromHandle(clone), 0)->geosetId, IGrModelGetSubmodel(IGrModelFromHandle(model), 0)->geosetId);
}

TEST_F(GrModelTest, MergedModelPacksGeometryIntoOneSubmodel) {
    HGrGeoset a = Keep(TriangleSet(5));
    HGrGeoset b = Keep(TriangleSet(5));
    HGrGeoset sets[2] = { a, b };
    // The matrices are passed as separate arrays of rows: x[i], y[i] and z[i] together place
    // geometry set i, here by moves of 10 and 20 along x.
    const float x[2][4] = { { 1, 0, 0, 10 }, { 1, 0, 0, 20 } };
    const float y[2][4] = { { 0, 1, 0, 0 }, { 0, 1, 0, 0 } };
    const float z[2][4] = { { 0, 0, 1, 0 }, { 0, 0, 1, 0 } };
    const float u[2][3] = { { 1, 0, 0 }, { 1, 0, 0 } };
    const float v[2][3] = { { 0, 1, 0 }, { 0, 1, 0 } };
    // Set 0: the world translation's (x, y).
    HGrModel model = GrModelCreateMerged(2, sets, m_material, x, y, z, u, v, 0x1);
    ASSERT_TRUE(model);
    m_models.push_back(model);
    CIGrModel * ptr = IGrModelFromHandle(model);
    ASSERT_EQ(IGrModelGetSubmodelCount(ptr), 1u);
    unsigned count, active;
    const uint16_t * indices;
    DdiGeosetGetIndices(IGrModelGetSubmodel(ptr, 0)->geosetId, &count, &indices, &active);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(active, 6u);
    // The second set's indices are raised by the three vertices before them, so its first index 0
    // becomes 3.
    EXPECT_EQ(indices[3], 3u);
    const void * vertices;
    uint32_t fvf;
    DdiGeosetGetVertices(IGrModelGetSubmodel(ptr, 0)->geosetId, &count, &vertices, &fvf);
    EXPECT_EQ(fvf, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0);
    const float * f = static_cast<const float *>(vertices);
    unsigned stride = GrFvfGetStride(fvf) / 4;
    // Moved by their world matrices, texture set 0 from the translation.
    EXPECT_EQ(f[0], -1 + 10);
    EXPECT_EQ(f[3 * stride], -1 + 20);
    // A vertex is eight floats: position 0 to 2, normal 3 to 5, texture set 0 at 6 and 7. The
    // sources have positions alone, so the generator fills set 0, and u is the x translation of
    // each vertex's own geometry.
    EXPECT_EQ(f[6], 10);
    EXPECT_EQ(f[3 * stride + 6], 20);

    // Set 1 the translation's (x, y), set 2 its height.
    const float lifted[2][4] = { { 0, 0, 1, 5 }, { 0, 0, 1, 7 } };
    // Read from the lowest digit, 0x310 generates nothing for set 0, (x, y) for set 1 and (z, 0)
    // for set 2. Set 0 still takes its place in the vertex, so set 1 starts at float 8 and set 2
    // at float 10.
    HGrModel more = GrModelCreateMerged(2, sets, m_material, x, y, lifted, u, v, 0x310);
    ASSERT_TRUE(more);
    m_models.push_back(more);
    DdiGeosetGetVertices(IGrModelGetSubmodel(IGrModelFromHandle(more), 0)->geosetId, &count, &vertices, &fvf);
    ASSERT_EQ(GR_FVF_TEXCOORD_COUNT(fvf), 3u);
    f = static_cast<const float *>(vertices);
    stride = GrFvfGetStride(fvf) / 4;
    EXPECT_EQ(f[3 * stride + 8], 20);
    EXPECT_EQ(f[3 * stride + 9], 0);
    EXPECT_EQ(f[10], 5);
    EXPECT_EQ(f[3 * stride + 10], 7);
    EXPECT_EQ(f[3 * stride + 11], 0);
}

TEST_F(GrModelTest, LayoutFollowsAGeometrySetsNewGroupCount) {
    // Three groups of one triangle each, of which the first is active.
    HGrGeoset geoset = Keep(GroupedSet(3, {}, { 0, 1, 2 }));
    const uint16_t first[3] = { 0, 1, 1 };
    ASSERT_TRUE(GrGeosetSetIndices(geoset, 3, first, 2, 0));
    HGrModel model = Model({ geoset });
    EXPECT_EQ(Combined(model, 0).size(), 12u);
    // Slots 1 and 2 are set while the layout has a single group and nothing draws with them; they
    // must be remembered until the other groups come into use.
    for (unsigned s = 0; s < 3; ++s)
        SetTranslation(model, s, { 0, 0, 1 });
    const uint16_t all[9] = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    ASSERT_TRUE(GrGeosetSetIndices(geoset, 9, all, 9, 0));
    // Picking makes the layout again: one matrix per group, the world
    // transforms kept.
    float d = 100;
    EXPECT_EQ(GrModelIntersectRay(model, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d, 0), 1u);
    // The triangles at z = 5 are moved by 1 to z = 6, 16 away from the origin.
    EXPECT_NEAR(d, 16, 1e-4);
    std::vector<float> m = Combined(model, 0);
    ASSERT_EQ(m.size(), 36u);
    EXPECT_EQ(m[24 + 11], 1);
}

// The tests above call these functions by name and would pass with a table entry pointing
// elsewhere, so the entries are compared by address.
TEST_F(GrModelTest, TheCallbackTableServesTheModelAndGeometrySlots) {
    const IGrDdiCallbacks * table = IGrDdiGetCallbacks();
    EXPECT_EQ(table->DdiGeosetGetIndices, &DdiGeosetGetIndices);
    EXPECT_EQ(table->DdiGeosetGetVertices, &DdiGeosetGetVertices);
    EXPECT_EQ(table->DdiModelGetDebugId, &DdiModelGetDebugId);
    EXPECT_EQ(table->DdiViewGetDepthRows, &DdiViewGetDepthRows);
    EXPECT_EQ(table->DdiModelGetTransform, &DdiModelGetTransform);
    EXPECT_EQ(table->DdiModelGetTransformEx, &DdiModelGetTransformEx);
    EXPECT_EQ(table->DdiModelGetBumpEnvMatrices, &DdiModelGetBumpEnvMatrices);
    EXPECT_EQ(table->DdiModelGetTextureMatrices, &DdiModelGetTextureMatrices);
}

// The cylinder around the models' bounds.

TEST_F(GrModelTest, CalcBoundsHoldsEverySphereInAnUprightCylinder) {
    // A box 20 wide and 40 tall: one sphere of radius sqrt(600) (by the
    // table square root, within a percent) about
    // (0, 0, -20) before the translation.
    std::vector<MathVec3> corners;
    for (float x : { -10.0f, 10.0f })
        for (float y : { -10.0f, 10.0f })
            for (float z : { 0.0f, -40.0f })
                corners.push_back({ x, y, z });
    // The one triangle touches three of the eight corners, yet the expected sizes are those of the
    // whole box: the bounds come from the vertices, not from the indices.
    const uint16_t indices[3] = { 0, 1, 2 };
    auto box = [&] { return Keep(GrGeosetCreate(8, GR_FVF_POSITION, corners.data(), 3, indices, 0)); };
    HGrModel a = Model({ box() });
    HGrModel b = Model({ box() });
    SetTranslation(a, 0, { 100, 0, 0 });
    SetTranslation(b, 0, { 100, 50, -100 });
    const float r = std::sqrt(600.0f);
    struct Case {
        unsigned count;
        MathVec2 point;
        float radius, zMin, zMax;
    };
    // The cylinder's radius is the distance from the point to a sphere's centre plus r, about
    // 24.5. From (70, 0) the first centre is 30 away, giving about 54.5; the second model's is 50
    // from (100, 0) and at z = -120, so it sets both the radius and the lower end, while the first
    // sets the top.
    const Case cases[] = {
        { 1, { 100, 0 }, r, -20 - r, -20 + r },
        { 1, { 70, 0 }, 30 + r, -20 - r, -20 + r },
        { 2, { 100, 0 }, 50 + r, -120 - r, -20 + r },
    };
    const HGrModel models[2] = { a, b };
    for (const Case & c : cases) {
        float radius = -1, z[2] = {};
        GrModelCalcBounds(c.count, models, c.point, &radius, z);
        EXPECT_NEAR(radius, c.radius, 0.5f) << c.count << " " << c.point.x;
        EXPECT_NEAR(z[0], c.zMin, 0.5f);
        EXPECT_NEAR(z[1], c.zMax, 0.5f);
    }
    // The drawn geometry's own z range: the box, where the spheres reach
    // r - 20 (about 4.5) past it at either end; a box laid on its side by a
    // quarter turn about x spans its width, 20, about its moved centre.
    struct BoxCase {
        unsigned count;
        float zMin, zMax;
    };
    // The first box spans z -40 to 0 and the second, moved down by 100, -140 to -100; together
    // they reach from -140 to 0.
    const BoxCase boxes[] = { { 1, -40, 0 }, { 2, -140, 0 } };
    for (const BoxCase & c : boxes) {
        float z[2] = {};
        GrModelCalcBoxRange(c.count, models, z);
        EXPECT_NEAR(z[0], c.zMin, 1e-3f) << c.count;
        EXPECT_NEAR(z[1], c.zMax, 1e-3f) << c.count;
    }
    HGrModel lying = Model({ box() });
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, 0, -5 });
    // The turn acts before the translation of -5. It lays the 40 long side along y and stands the
    // width, -10 to 10, along z, which gives -15 to 5.
    GrTransformRotate(GR_TRANSFORM_WORLD, 3.14159265f / 2, { 1, 0, 0 });
    GrModelSetTransform(lying, 0);
    {
        float z[2] = {};
        GrModelCalcBoxRange(1, &lying, z);
        EXPECT_NEAR(z[0], -15, 1e-3f);
        EXPECT_NEAR(z[1], 5, 1e-3f);
    }
    HGrModel empty = GrModelCreate(0, nullptr, nullptr, nullptr, nullptr);
    // Starts at values the call must not leave behind, so the checks show that it writes its
    // results even when no sphere is found.
    float radius = -1, z[2] = {};
    GrModelCalcBounds(1, &empty, { 0, 0 }, &radius, z);
    EXPECT_EQ(radius, 0);
    EXPECT_EQ(z[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(z[1], -std::numeric_limits<float>::infinity());
    GrModelCalcBoxRange(1, &empty, z);
    EXPECT_EQ(z[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(z[1], -std::numeric_limits<float>::infinity());
    HandleClose(empty);
}

// Model records come from blocks of their own, each on a cache line: a
// record given back is made again as another model without mixing the
// two, a model of one submodel keeps it in its record and one of several
// in a list, and models are made again after the last has gone (its
// blocks given back).
TEST_F(GrModelTest, RecordsMadeAgainKeepTheirOwnSubmodels) {
    HGrGeoset set = Keep(TriangleSet(5));
    // color is the colour of submodel 0; submodel i has color + i. Steps of 8 between models keep
    // these ranges apart, as no model here has more than four submodels: the third model made
    // starts at 24.
    struct Made {
        HGrModel model;
        unsigned submodels;
        uint32_t color;
    };
    std::vector<Made> made;
    uint32_t next = 1;
    auto make = [&] (unsigned count) {
        const std::vector<HGrGeoset> sets(count, set);
        const std::vector<HGrMaterial> materials(count, m_material);
        std::vector<uint32_t> colors(count);
        for (unsigned i = 0; i < count; ++i)
            colors[i] = next * 8 + i;
        HGrModel model = GrModelCreate(count, sets.data(), materials.data(), nullptr, colors.data());
        ASSERT_NE(model, nullptr);
        made.push_back({ model, count, next++ * 8 });
    };
    auto check = [&] {
        for (const Made & m : made) {
            CIGrModel * record = IGrModelFromHandle(m.model);
            // Each record starts a cache line.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 64, 0u);
            ASSERT_EQ(IGrModelGetSubmodelCount(record), m.submodels);
            for (unsigned i = 0; i < m.submodels; ++i) {
                const GrSubmodel * sub = IGrModelGetSubmodel(record, i);
                EXPECT_EQ(sub->color, m.color + i);
                // The id in the submodel must be that of the present model, so a record made again
                // with its former owner's id left in it would fail here.
                EXPECT_EQ(sub->modelId, Id(m.model));
                EXPECT_EQ(sub->index, i);
            }
        }
    };
    // These models are made with GrModelCreate directly and stay out of m_models, since this test
    // closes them itself.
    auto closeAll = [&] {
        for (const Made & m : made)
            HandleClose(m.model);
        made.clear();
    };
    // Past several blocks, every tenth model of three submodels.
    for (unsigned i = 0; i < 700; ++i)
        make(i % 10 == 9 ? 3 : 1);
    std::vector<Made> kept;
    // Closing every odd index gives up half of the 700 records, including all 70 models of three
    // submodels, whose indices end in 9. The 400 made next are more than the 350 given back, so
    // old records and further ones are both needed, and a record's submodel count can change.
    for (size_t i = 0; i < made.size(); ++i) {
        if (i % 2)
            HandleClose(made[i].model);
        else
            kept.push_back(made[i]);
    }
    made = kept;
    for (unsigned i = 0; i < 400; ++i)
        make(i % 7 == 3 ? 2 : 1);
    // Looks at all 750 live models, the 350 kept as well as the 400 new, so that a new model
    // written over a kept one would show.
    check();
    closeAll();
    // Every record has been given back by now, so this starts again from nothing, with every fifth
    // model having four submodels.
    for (unsigned i = 0; i < 50; ++i)
        make(i % 5 ? 1 : 4);
    check();
    closeAll();
}
