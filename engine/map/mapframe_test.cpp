/*
 * Runs the map's per-frame work on a small test map: the update, the collection of models, the
 * reflection, the snapshot and the overlays on the ground. The fixture puts a recording device in
 * place as the default before it loads the map, so what is drawn goes nowhere but to the recorder.
 * The tests then drive the frame by its public calls, in the order a frame uses them, and read the
 * results from the map record or from the collected models. Overlay tests update the camera and
 * flush the terrain's tasks before they ask for models.
 */
#include "engine/map/maplocal.h"
#include "engine/map/mapoverlay.h"
#include "engine/map/props/prlocal.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/test/maptestmaps.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"
#include "engine/map/pathex/pathex.h"

#include "base/rtl/prop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The test map loaded into the slot, over the recording back end.
class MapFrameTest : public MapTest {
protected:
    // Created anew for each test and closed in TearDown; it has to outlive the map loaded over it.
    HGrDevice m_device = nullptr;
    void SetUp () override {
        MapTest::SetUp();
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        // Set before the map loads, so the default device is there for whatever the load creates.
        GrDeviceSetDefault(m_device);
        MapRecord * map = TestMapLoad();
        ASSERT_TRUE(map);
    }
    void TearDown () override {
        // The reverse of SetUp: the base class cleans up while the device still exists, then the
        // default is cleared before the handle closes, so the default never names a closed device.
        MapTest::TearDown();
        GrDeviceSetDefault(nullptr);
        HandleClose(m_device);
        GrRecordReset();
    }
    // Replaces the map's props by those of a stripped chunk.
    static Props * UseProps (const MapBytes & stripped) {
        // The stripped chunk is first bloated to the full form, which the import reads. A failure
        // there returns null before the old props are destroyed, so the map keeps a valid set. The
        // new props belong to the map. The name list holds one name and ends in an empty one: the
        // literal's own \0 is followed by the terminator the language adds.
        MapRecord * map = MapGetRecord();
        TArray<uint8_t> bloated;
        if (!PropsDataBloat((unsigned)stripped.size(), stripped.data(), L"a.mdl\0", nullptr, &bloated))
            return nullptr;
        PropsDestroy(map->props);
        map->props = PropsDataImport(map->params, bloated.Count(), bloated.Ptr(), L"a.mdl\0", false);
        return map->props;
    }
};

MapWriterProp PropAt (float x, float y, uint8_t flags = 0) {
    MapWriterProp p;
    p.position = { x, y, 25 };
    p.scale = 128;
    p.flags = flags;
    return p;
}

// Up is negative z, so an eye at z -500 looks down on ground near z 0.
const MathVec3 UP = { 0, 0, -1 };

} // namespace

TEST(MapFrame, TheListenerStaysWithinRangeOfTheTarget) {
    // The non-cinematic listener stays on the line from target to eye, at most 360 from the
    // target. The first eye is 1000 away along x, so the listener lands at 100 + 360 = 460; an eye
    // 300 away, or exactly 360, is used as it is. A cinematic camera keeps the listener at the eye
    // whatever the distance.
    const MathVec3 target = { 100, 200, 0 };
    const struct {
        MathVec3 eye;
        bool cinematic;
        MathVec3 listener;
    } cases[] = {
        { { 1100, 200, 0 }, false, { 460, 200, 0 } },
        { { 1100, 200, 0 }, true, { 1100, 200, 0 } },
        { { 400, 200, 0 }, false, { 400, 200, 0 } },
        { { 460, 200, 0 }, false, { 460, 200, 0 } },
    };
    for (const auto & c : cases) {
        const MathVec3 d = MathSub3(target, c.eye);
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The function takes the unit vector from eye to target and the distance separately, so no
        // case may put the eye on the target: 1 / dist would divide by zero.
        const MathVec3 at = IMapListenerPosition(c.eye, target, MathScale3(d, 1 / dist), dist, c.cinematic);
        EXPECT_NEAR(at.x, c.listener.x, 1e-3);
        EXPECT_NEAR(at.y, c.listener.y, 1e-3);
        EXPECT_NEAR(at.z, c.listener.z, 1e-3);
    }
}

// The first prop may or may not be listed; the one flagged as always has to be, which is why the
// list is only required to hold at least one.
TEST_F(MapFrameTest, AnUpdateMovesTheCameraAndListsThePropsNearIt) {
    ASSERT_TRUE(UseProps(MapWriteProps({ PropAt(0, 0), PropAt(100, 100, PROP_FLAG_ALWAYS) }, {})));
    MapRecord * map = MapGetRecord();
    EXPECT_FALSE(map->updateFlags & 1) << "clear after loading";
    const uint32_t count = map->updateCount;
    MathVec3 direction;
    MapUpdate(0.1f, { 0, -1000, -500 }, { 0, 0, 0 }, UP, &direction);
    EXPECT_EQ(map->updateCount, count + 1);
    // The eye and the target share x = 0, so y and z alone make up the unit length: (0, 1000, 500)
    // scaled by its length gives about 0.894 and 0.447, whose squares sum to 1.
    EXPECT_NEAR(direction.y * direction.y + direction.z * direction.z, 1, 1e-5);
    EXPECT_EQ(map->camera[0].y, -1000);
    EXPECT_EQ(map->updateFlags & 3, 3u) << "updated, and the device reset once";
    EXPECT_GE(map->props->mainList.Count(), 1u) << "the always prop at least";
    // An eye on its target keeps the last direction.
    MathVec3 same;
    // The difference of eye and target is zero here and cannot be normalized, so the previous
    // update's direction has to come back, with a view distance of 0.
    MapUpdate(0.1f, { 5, 5, 5 }, { 5, 5, 5 }, UP, &same);
    EXPECT_EQ(same.y, direction.y);
    EXPECT_EQ(same.z, direction.z);
    EXPECT_EQ(map->props->viewDistance, 0);
}

TEST_F(MapFrameTest, ModelsWithoutWaterInViewClearNothing) {
    MapUpdate(0.1f, { 0, -1000, -500 }, { 0, 0, 0 }, UP, nullptr);
    MapRecord * map = MapGetRecord();
    // Clearing this bit after the update stands for a view without water, whatever the test map
    // shows from this camera.
    map->visFlags &= ~2u;
    TArray<HGrModel> models;
    // Starts as true, and the colour as nines, so that a written false and an untouched colour can
    // both be told from values that were merely left over.
    bool clear = true;
    uint8_t color[4] = { 9, 9, 9, 9 };
    EXPECT_FALSE(MapRenderModels(0.1f, &models, nullptr, &clear, color));
    EXPECT_FALSE(clear);
    EXPECT_EQ(color[0], 9) << "the colour is left";
    MapRenderBegin(0.1f, 0, nullptr);
    // The clear flag and the colour are optional outputs; this call passes null for both, inside a
    // begun render.
    MapRenderModels(0.1f, &models, nullptr, nullptr, nullptr);
}

TEST_F(MapFrameTest, TheReflectionLevelChoosesWhatIsReflected) {
    ASSERT_TRUE(UseProps(MapWriteProps({ PropAt(100, 100, PROP_FLAG_ALWAYS) }, {})));
    MapUpdate(0.1f, { 0, -1000, -500 }, { 0, 0, 0 }, UP, nullptr);
    MapRecord * map = MapGetRecord();
    // Stand-ins for the caller's models: only collected, never drawn.
    HGrModel extra[2] = { reinterpret_cast<HGrModel>(0x10), reinterpret_cast<HGrModel>(0x20) };
    // Returns how many of the caller's two models were collected, and the total. The total is
    // compared only at level 0, since at higher levels the map may add models of its own.
    auto collect = [&] (uint32_t level, uint32_t flags) {
        TArray<HGrModel> models;
        IMapCollectReflection(map, level, flags, 0.1f, 2, extra, &models);
        unsigned extras = 0;
        // Handles are compared by value alone; the two made-up ones point at nothing and must not
        // be followed.
        for (HGrModel m : models)
            extras += m == extra[0] || m == extra[1];
        return std::pair<unsigned, unsigned>{ extras, models.Count() };
    };
    EXPECT_EQ(collect(0, 7), (std::pair<unsigned, unsigned>{ 0, 0 })) << "level 0: the sky alone, added by the pass";
    EXPECT_EQ(collect(2, 0).first, 0u);
    // At level 2 the lowest flag bit decides on the caller's models: with flags 0 none is taken,
    // with 1 both are.
    EXPECT_EQ(collect(2, 1).first, 2u);
    EXPECT_EQ(collect(3, 0).first, 2u) << "level 3 takes everything whatever the flags";
    EXPECT_TRUE(map->props->propArray[0]->model) << "the props' reflection made the prop's model";
}

TEST_F(MapFrameTest, ASnapshotLeavesTheMapAsFound) {
    MapRecord * map = MapGetRecord();
    // A fresh map's camera is all zero: the eye on its target.
    const MathVec3 camera[3] = { map->camera[0], map->camera[1], map->camera[2] };
    // The first snapshot comes before any update, so the camera to be restored is the zero one,
    // for which no view direction can be computed. The second, further down, covers a camera set
    // by a real update.
    MapRenderSnapshot({ 0, -2000, -800 }, { 0, 0, 0 }, UP, nullptr);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(map->camera[i].x, camera[i].x);
        EXPECT_EQ(map->camera[i].y, camera[i].y);
        EXPECT_EQ(map->camera[i].z, camera[i].z);
    }
    MapUpdate(0.1f, { 0, -1000, -500 }, { 0, 0, 0 }, UP, nullptr);
    // Taken after the update, because the snapshot looks from another place and must put back the
    // visibility of this view.
    const uint32_t visFlags = map->visFlags;
    MapRenderSnapshot({ 0, -2000, -800 }, { 0, 0, 0 }, UP, nullptr);
    EXPECT_EQ(map->camera[0].y, -1000);
    EXPECT_EQ(map->camera[0].z, -500);
    EXPECT_EQ(map->visFlags, visFlags);
}

TEST_F(MapFrameTest, OnlyAMovedCameraMarksTheOverlays) {
    HMapOverlay overlay = MapOverlayCreateSized(10, 1, nullptr, nullptr);
    MapRecord * map = MapGetRecord();
    TArray<HGrModel> models;
    MapUpdate(0.1f, { 0, -1000, -500 }, { 0, 0, 0 }, UP, nullptr);
    // The mark is set by an update that changes the camera and cleared by collecting the models,
    // so the order of update, render, update matters in this test.
    EXPECT_TRUE(MapOverlaySetIsDirty(map->overlays));
    (void)MapRenderModels(0.1f, &models, nullptr, nullptr, nullptr);
    EXPECT_FALSE(MapOverlaySetIsDirty(map->overlays)) << "the collection clears it";
    MapUpdate(0.1f, { 0, -1000, -500 }, { 0, 0, 0 }, UP, nullptr);
    EXPECT_FALSE(MapOverlaySetIsDirty(map->overlays)) << "the same camera";
    // The eye stays and the target moves by a single unit, so a comparison of the eye alone would
    // miss this change.
    MapUpdate(0.1f, { 0, -1000, -500 }, { 0, 1, 0 }, UP, nullptr);
    EXPECT_TRUE(MapOverlaySetIsDirty(map->overlays));
    HandleClose(overlay);
}

// Overlays on the terrain get a model of the ground under them (the sized
// kind's circle, the rectangle turned by its direction), which takes the
// new ground when they move; one off the map, or on a prop plane the path
// map does not know, has none.
TEST_F(MapFrameTest, OverlaysLieOnTheTerrainUnderThem) {
    MapRecord * map = MapGetRecord();
    MapUpdate(0.1f, { 0, -1000, -500 }, { 0, 0, 0 }, UP, nullptr);
    TerrainFlushTasks(map->terrain);
    const uint32_t white = 0xFFFFFFFF;
    HGrTexture texture = GrTextureCreateSolid(&white);
    ASSERT_TRUE(texture);
    const HGrTexture textures[2] = { texture, texture };
    HMapOverlay sized = MapOverlayCreateSized(40, 1, textures, nullptr);
    HMapOverlay rect = MapOverlayCreateRect({ -20, -60, 20, 60 }, 2, textures, nullptr);
    HMapOverlay off = MapOverlayCreateSized(40, 1, textures, nullptr);
    HMapOverlay prop = MapOverlayCreateSized(40, 1, textures, nullptr);
    HMapOverlay bare = MapOverlayCreateSized(40, 1, nullptr, nullptr);
    MapOverlaySetPosition(bare, { 100, 100, 0, 0 }, { 1, 0 });
    MapOverlaySetPosition(sized, { 100, 100, 0, 0 }, { 1, 0 });
    MapOverlaySetPosition(rect, { -200, 50, 0, 0 }, { 0.6f, 0.8f });
    // Far outside the map, so there is no ground to gather.
    MapOverlaySetPosition(off, { 90000, 0, 0, 0 }, { 1, 0 });
    // The third component is the plane; 7 is one the path map does not know.
    MapOverlaySetPosition(prop, { 0, 0, 7, 0 }, { 1, 0 });
    TArray<HGrModel> models;
    MapOverlayAddModels(map->overlays, 0.1f, &models);
    // Five overlays were made, but the one off the map, the one on plane 7 and the one without
    // textures add nothing, which leaves the sized one and the rectangle.
    ASSERT_EQ(models.Count(), 2u) << "the terrain's two (one without a texture shows nothing)";
    const HGrModel first = models[0];
    models.ArrayTruncate(0);
    MapOverlayAddModels(map->overlays, 0.1f, &models);
    ASSERT_EQ(models.Count(), 2u);
    EXPECT_EQ(models[0], first) << "not moved: the same model";
    // The x of the model's first bounding sphere. Without bounds it gives NAN, which fails every
    // comparison below instead of passing by chance.
    auto centreX = [] (HGrModel model) {
        unsigned count = 0;
        const GrSphere * spheres = nullptr;
        IGrModelGetBounds(IGrModelFromHandle(model), &count, &spheres);
        return count ? spheres[0].x : NAN;
    };
    EXPECT_NEAR(centreX(first), 100, 20);
    MapOverlaySetPosition(sized, { 900, 100, 0, 0 }, { 1, 0 });
    models.ArrayTruncate(0);
    MapOverlayAddModels(map->overlays, 0.1f, &models);
    ASSERT_EQ(models.Count(), 2u);
    EXPECT_EQ(models[0], first) << "moved: the same model";
    {
        // Over the ground a new overlay there gets.
        HMapOverlay there = MapOverlayCreateSized(40, 1, textures, nullptr);
        MapOverlaySetPosition(there, { 900, 100, 0, 0 }, { 1, 0 });
        TArray<HGrModel> both;
        MapOverlayAddModels(map->overlays, 0.1f, &both);
        ASSERT_EQ(both.Count(), 3u);
        EXPECT_GT(centreX(first), 800);
        // Exact equality is meant: a moved overlay must gather the very ground that a new one gets
        // at the same place. The new overlay's model is the last of the three.
        EXPECT_EQ(centreX(first), centreX(both[2]));
        HandleClose(there);
    }
    MapOverlayHide(rect);
    models.ArrayTruncate(0);
    MapOverlayAddModels(map->overlays, 0.1f, &models);
    EXPECT_EQ(models.Count(), 1u) << "a hidden overlay is not drawn";
    // Drawn with the map's models.
    MapOverlayShow(rect);
    models.ArrayTruncate(0);
    MapOverlayAddModels(map->overlays, 0.1f, &models);
    ASSERT_EQ(models.Count(), 2u);
    TArray<HGrModel> drawn;
    (void)MapRenderModels(0.1f, &drawn, nullptr, nullptr, nullptr);
    // The map adds models of its own to the list, so each overlay model is searched for rather
    // than expected at an index.
    for (HGrModel m : models)
        EXPECT_NE(std::find(drawn.Ptr(), drawn.Ptr() + drawn.Count(), m), drawn.Ptr() + drawn.Count());
    for (HMapOverlay o : { sized, rect, off, prop, bare })
        HandleClose(o);
    HandleClose(texture);
}

namespace {

// Treats the matrix as affine: the translation sits in the fourth column, and there is no division
// by w.
MathVec3 Apply (const GrMatrix & m, const MathVec3 & p) {
    const auto row = [&] (unsigned r) { return m.m[r][0] * p.x + m.m[r][1] * p.y + m.m[r][2] * p.z + m.m[r][3]; };
    return { row(0), row(1), row(2) };
}

// Tests the point in x and y only. The cross products with the three edges must share a sign, so
// either winding works. For (0,0), (1,0), (0,1) and the point (0.25, 0.25) they are 0.25, 0.5 and
// 0.25: inside. The small tolerance counts points on an edge, so a point on the seam of two
// triangles is not lost.
bool InTriangle (const MathVec3 t[3], float x, float y) {
    bool pos = true, neg = true;
    for (unsigned i = 0; i < 3; ++i) {
        const MathVec3 & a = t[i];
        const MathVec3 & b = t[(i + 1) % 3];
        const float c = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        pos = pos && c >= -1e-3f;
        neg = neg && c <= 1e-3f;
    }
    return pos || neg;
}

} // namespace

// A round decal seen through a camera: the ground under its whole circle is
// gathered, and the coordinates its layers sample (the view-space position
// of each ground vertex through the layer's texture transform) put the
// centre at the texture's centre and the circle's rim at the disc's edge,
// whatever the camera, the turn and the spin.
TEST_F(MapFrameTest, ARoundDecalMapsItsDiscOntoTheGroundUnderIt) {
    MapRecord * map = MapGetRecord();
    const uint32_t white = 0xFFFFFFFF;
    HGrTexture texture = GrTextureCreateSolid(&white);
    ASSERT_TRUE(texture);
    const HGrTexture textures[2] = { texture, texture };
    // Only the second layer spins, so one decal checks a still and a turning layer at once.
    const uint32_t flags[2] = { 0, MAP_OVERLAY_SPIN };
    const float h = 40;
    HMapOverlay decal = MapOverlayCreateSized(h, 2, textures, flags);
    const MapOverlayParam spin[] = { { 1, MAP_OVERLAY_SPIN_SPEED, 2 } };
    ASSERT_TRUE(MapOverlaySetParams(decal, 1, spin));
    const struct {
        const char * what;
        MathVec2 centre;
        MathVec2 direction;
        MathVec3 eye;
    } cases[] = {
        { "from the south, unturned", { 96, 160 }, { 1, 0 }, { 96, -400, -300 } },
        { "from the east, turned", { 417, -53 }, { 0.6f, 0.8f }, { 900, -53, -500 } },
        { "from high above", { -300, 250 }, { 0, 1 }, { -310, 260, -2000 } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        const MathVec3 target = { c.centre.x, c.centre.y, 0 };
        MapUpdate(0.1f, c.eye, target, UP, nullptr);
        TerrainFlushTasks(map->terrain);
        // The layers' texture transforms depend on the view, so the look-at matrix must be current
        // while the models are collected.
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, c.eye, target, UP);
        MapOverlaySetPosition(decal, { c.centre.x, c.centre.y, 0, 0 }, c.direction);
        TArray<HGrModel> models;
        MapOverlayAddModels(map->overlays, 0.1f, &models);
        // Copied by value, because the pop on the next line restores the earlier view. The pop
        // comes before the ASSERTs, since a failing one leaves the test at once and would leave
        // the stack pushed.
        const GrMatrix view = *IGrTransformGetMatrix(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_VIEW);
        ASSERT_EQ(models.Count(), 1u);
        CIGrModel * model = IGrModelFromHandle(models[0]);
        unsigned transformCount = 0;
        const GrMatrix * transforms = nullptr;
        IGrModelGetTextureTransforms(model, &transformCount, &transforms);
        ASSERT_GE(transformCount, 2u);
        const GrMatrix & world = *IGrModelGetWorldTransform(model, 0);
        const CIGrGeoset * geoset = static_cast<CIGrGeoset *>(IGrModelGetSubmodelGeometry(model, 0));
        unsigned count = 0;
        const void * data = nullptr;
        uint32_t fvf = 0;
        DdiGeosetGetVertices(IGrGeosetGetId(geoset), &count, &data, &fvf);
        // Positions alone, so the vertex data can be read as a packed array of MathVec3; three in
        // a row form a triangle.
        ASSERT_EQ(fvf, GR_FVF_POSITION);
        ASSERT_GT(count, 0u);
        ASSERT_EQ(count % 3, 0u);
        const MathVec3 * ground = static_cast<const MathVec3 *>(data);
        for (unsigned layer = 0; layer < 2; ++layer) {
            for (unsigned i = 0; i < count; ++i) {
                // Innermost first: model to world, world to view, view to texture.
                const MathVec3 uv = Apply(transforms[layer], Apply(view, Apply(world, ground[i])));
                const float d = std::hypot(ground[i].x - c.centre.x, ground[i].y - c.centre.y);
                // A turn or spin about the centre keeps distances, so only the distance from (0.5,
                // 0.5) is compared. With h = 40 a vertex 40 from the centre must lie 40 / 80 = 0.5
                // away, on the disc's edge, and one 20 away at 0.25. Vertices beyond the circle
                // follow the same scale.
                ASSERT_NEAR(std::hypot(uv.x - 0.5f, uv.y - 0.5f), d / (2 * h), 1e-3f) << "layer " << layer << ", vertex (" << ground[i].x << ", " << ground[i].y << ")";
            }
        }
        // The ground under every point of the circle.
        unsigned missing = 0;
        // Samples a 17 x 17 lattice in steps of 5. Points on the rim count, such as (-40, 0) with
        // 1600 against 1600, while (40, 5) with 1625 is skipped.
        for (float y = -h; y <= h; y += h / 8) {
            for (float x = -h; x <= h; x += h / 8) {
                if (x * x + y * y > h * h)
                    continue;
                bool found = false;
                for (unsigned i = 0; i < count && !found; i += 3)
                    found = InTriangle(ground + i, c.centre.x + x, c.centre.y + y);
                missing += !found;
            }
        }
        EXPECT_EQ(missing, 0u);
    }
    HandleClose(decal);
    HandleClose(texture);
}
