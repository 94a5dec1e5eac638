#include "engine/model/mdlapi.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testcatch.h"
#include "base/rtl/testmutate.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex2d.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdllocal.h"
#include "engine/model/mdlmodel.h"
#include "engine/model/mdltestmodel.h"
#include "engine/model/mdltexlocal.h"
#include "engine/model/writer/mdlwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {


TEST_F(MdlModelTest, BuildsTheGeosetsWithTheirMaterials) {
    Store(0x5001, ModelFile());
    HModel model = Create(0x5001);
    ASSERT_TRUE(model);
    EXPECT_TRUE(ModelIsReady(model));
    IModel * record = IModelFromHandle(model);
    EXPECT_EQ(Submodels(model), 2u);
    EXPECT_EQ(record->m_position.y, 2.0f);
    EXPECT_EQ(record->m_stateFlags & MODEL_STATE_DETAIL_MASK, MODEL_STATE_DETAIL_FULL);
    EXPECT_TRUE(record->m_flags & MODEL_FLAG_DIRTY);
    ASSERT_TRUE(record->m_iOpaqueMtls && record->m_iAlphaMtls);
    EXPECT_EQ(IMdlTexSetMaterialCount(record->m_iOpaqueMtls), 2u);
    for (unsigned s = 0; s < 2; ++s)
        EXPECT_EQ(SubmodelMaterial(model, s), IGrMaterialFromHandle(IMdlTexSetMaterial(record->m_iOpaqueMtls, s)));
    // The translucent set asks for the colours to be rewritten, which the
    // record does not take over.
    EXPECT_TRUE(IMdlTexSetResultFlags(record->m_iAlphaMtls) & MODEL_FLAG_RECOLOR);
    EXPECT_FALSE(record->m_flags & MODEL_FLAG_RECOLOR);
    EXPECT_EQ(IGrModelGetDebugId(IGrModelFromHandle(record->m_grModel)), 0x5001u | 0xF0000000u);
    TArray<uint32_t> keys;
    ModelGetAttachKeys(model, &keys);
    ASSERT_EQ(keys.Count(), 1u);
    EXPECT_EQ(keys.Ptr()[0], 100u);
    HandleClose(model);
}

TEST_F(MdlModelTest, AFileWithoutGeometryIsAPlaceholder) {
    ModelFile file;
    file.withGeometry = false;
    Store(0x5002, file);
    HModel model = Create(0x5002);
    EXPECT_FALSE(ModelIsReady(model));
    IModel * record = IModelFromHandle(model);
    ASSERT_TRUE(record->m_grModel);
    EXPECT_EQ(Submodels(model), 1u);
    EXPECT_FALSE(record->m_iOpaqueMtls);
    // What changes the look does nothing on it.
    ModelSetAlpha(model, 10);
    EXPECT_EQ(record->m_requestedAlpha, 255u);
    ModelAddEffect(model, 3);
    EXPECT_EQ(IMdlTexEffectKey(record), 0u);
    TArray<MathVec3> points;
    ModelGetAttachPoints(model, 100, &points, nullptr);
    EXPECT_EQ(points.Count(), 0u);
    HandleClose(model);
}

TEST_F(MdlModelTest, AGeosetMaterialPastTheTableLeavesTheRecordNotReady) {
    ModelFile file;
    file.geometry.geosets[1].material = 2;
    Store(0x5003, file);
    CLogCapture log;
    HModel model = Create(0x5003);
    EXPECT_FALSE(ModelIsReady(model));
    EXPECT_EQ(Submodels(model), 1u);
    EXPECT_TRUE(log.Contains("not built"));
    HandleClose(model);
}

TEST_F(MdlModelTest, ClothsFollowTheGeosets) {
    ModelFile file;
    mdlwriter::PackedCloth sheet = mdlwriter::Sheet(3, 3);
    sheet.material = 1;
    file.geometry.flags |= MDL_GEOMETRY_CLOTHS;
    file.geometry.clothBlock = mdlwriter::Block({ sheet.Bytes() });
    Store(0x5007, file);
    file.geometry.clothBlock = mdlwriter::Block({ sheet.Bytes(), sheet.Bytes() });
    sheet.material = 2;
    file.geometry.clothBlock = mdlwriter::Block({ mdlwriter::Sheet(3, 3).Bytes(), sheet.Bytes() });
    Store(0x5008, file);

    HModel model = Create(0x5007);
    ASSERT_TRUE(ModelIsReady(model));
    IModel * r = IModelFromHandle(model);
    ASSERT_EQ(r->m_iCloths.size(), 1u);
    EXPECT_EQ(Submodels(model), 3u);
    EXPECT_EQ(IGrModelGetSubmodel(IGrModelFromHandle(r->m_grModel), 2)->dynamic, IGrModelGetSubmodelGeometry(IGrModelFromHandle(r->m_grModel), 2));
    EXPECT_EQ(SubmodelMaterial(model, 2), IGrMaterialFromHandle(IMdlTexSetMaterial(r->m_iOpaqueMtls, 1)));
    IModelSetAlpha(r, 100, false);
    EXPECT_EQ(SubmodelMaterial(model, 2), IGrMaterialFromHandle(IMdlTexSetMaterial(r->m_iAlphaMtls, 1)));
    HandleClose(model);

    // A cloth whose material is past the table, or whose transform is past
    // the transform slots: not ready, logged.
    mdlwriter::PackedCloth distant = mdlwriter::Sheet(3, 3);
    distant.material = 1;
    distant.table2 = { 100000 };
    file.geometry.clothBlock = mdlwriter::Block({ distant.Bytes() });
    Store(0x5009, file);
    const struct {
        FileId id;
        const char * logged;
    } bad[] = { { 0x5008, "cloth's material is past the material table" }, { 0x5009, "cloth's transform is past the transform slots" } };
    for (const auto & b : bad) {
        CLogCapture log;
        HModel refused = Create(b.id);
        EXPECT_FALSE(ModelIsReady(refused));
        EXPECT_TRUE(IModelFromHandle(refused)->m_iCloths.empty());
        EXPECT_TRUE(log.Contains(b.logged)) << b.logged;
        HandleClose(refused);
    }
}

// A cloud record of the given scale and flipbook.
std::vector<uint8_t> CloudRecord (float scale, uint32_t columns, uint32_t frames) {
    std::vector<uint8_t> r(88, 0);
    auto f32 = [&r] (unsigned at, float v) { memcpy(&r[at], &v, 4); };
    auto u32 = [&r] (unsigned at, uint32_t v) { memcpy(&r[at], &v, 4); };
    u32(4, (uint32_t)-1);
    u32(8, 1);
    f32(12, scale);
    f32(44, 1);
    f32(48, 2);
    u32(56, (uint32_t)-1);
    u32(64, columns);
    u32(68, columns);
    u32(76, frames);
    return r;
}

TEST_F(MdlModelTest, CloudsAndStreaks) {
    struct Case {
        const char * what;
        std::vector<uint8_t> cloud;
        uint32_t streakMaterial;
        bool ready;
        const char * logged;
    } cases[] = {
        { "built", CloudRecord(2, 2, 4), 1, true, nullptr },
        { "negative scale", CloudRecord(-1, 0, 0), 1, false, "scale is negative" },
        { "flipbook fields without cells", CloudRecord(1, 0, 3), 1, false, "flipbook fields" },
        { "streak material past the table", CloudRecord(1, 0, 0), 7, false, "streak's material" },
    };
    FileId id = 0x5300;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        ModelFile file;
        file.geometry.flags |= MDL_GEOMETRY_CLOUDS | MDL_GEOMETRY_STREAKS;
        file.geometry.cloudRecord = c.cloud;
        file.geometry.streaks[0] = 1;
        file.geometry.streaks[1] = 1;
        file.geometry.streakBytes = std::vector<uint8_t>(16, 0);
        memcpy(&file.geometry.streakBytes[4], &c.streakMaterial, 4);
        Store(++id, file);
        CLogCapture log;
        HModel model = Create(id);
        EXPECT_EQ(ModelIsReady(model), c.ready);
        IModel * r = IModelFromHandle(model);
        if (c.ready) {
            ASSERT_EQ(r->m_clouds.size(), 1u);
            ASSERT_EQ(r->m_streaks.size(), 1u);
            // Geosets, the cloud, the streak.
            EXPECT_EQ(Submodels(model), 4u);
            EXPECT_EQ(r->m_groupCounts[1], 1u);
            EXPECT_EQ(r->m_streakEmitters.size(), 9u);
            EXPECT_EQ(SubmodelMaterial(model, 2), IGrMaterialFromHandle(IMdlTexSetMaterial(r->m_iOpaqueMtls, 1)));
            // The rigid cloud's root slot is set.
            EXPECT_GT(IGrModelGetWorldToCombined(IGrModelFromHandle(r->m_grModel)).Count(), r->m_geom->m_boneCount);
        } else {
            EXPECT_TRUE(r->m_clouds.empty() && r->m_streaks.empty());
            EXPECT_TRUE(log.Contains(c.logged));
        }
        HandleClose(model);
    }
}

TEST_F(MdlModelTest, Lightnings) {
    ModelFile file;
    file.geometry.flags |= MDL_GEOMETRY_LIGHTNINGS;
    std::vector<uint8_t> & l = file.geometry.lightning;
    l.assign(48 + 24 + 16, 0);
    auto f32 = [&l] (unsigned at, float v) { memcpy(&l[at], &v, 4); };
    auto u32 = [&l] (unsigned at, uint32_t v) { memcpy(&l[at], &v, 4); };
    u32(4, 1);
    u32(8, (uint32_t)-1);
    f32(12, 0.1f);
    f32(16, 0.2f);
    u32(24, 8);
    f32(32, 50);
    f32(36, 2);
    f32(48 + 8, 0.5f);
    u32(48 + 20, 1);
    Store(0x5400, file);
    u32(4, 9);
    Store(0x5401, file);
    HModel model = Create(0x5400);
    ASSERT_TRUE(ModelIsReady(model));
    IModel * r = IModelFromHandle(model);
    ASSERT_EQ(r->m_iLightnings.size(), 1u);
    EXPECT_EQ(IGrLightningGetTargetCount(r->m_iLightnings[0]), 1u);
    EXPECT_EQ(IGrLightningGetSourcePeriod(r->m_iLightnings[0], 0), 0.5f);
    EXPECT_EQ(Submodels(model), 3u);
    HandleClose(model);
    CLogCapture log;
    HModel bad = Create(0x5401);
    EXPECT_FALSE(ModelIsReady(bad));
    EXPECT_TRUE(log.Contains("lightning's material"));
    HandleClose(bad);
}

TEST_F(MdlModelTest, DataIsSharedAndReusedBeforeThePurge) {
    ModelSetKeepUnused(1);
    Store(0x5004, ModelFile());
    HModel a = Create(0x5004), b = Create(0x5004);
    IModel * ra = IModelFromHandle(a);
    IModel * rb = IModelFromHandle(b);
    EXPECT_EQ(ra->m_geom, rb->m_geom);
    EXPECT_EQ(ra->m_skel, rb->m_skel);
    EXPECT_EQ(ra->m_geom->m_instanceCount, 2u);
    // Same geometry, effects, sources and flags: one set for both.
    EXPECT_EQ(ra->m_iOpaqueMtls, rb->m_iOpaqueMtls);
    EXPECT_EQ(IMdlTexSetRefCount(ra->m_iOpaqueMtls), 2u);
    ModelGeom * geom = ra->m_geom;
    HGrGeoset level = geom->m_geosetLevels[0][0];
    HandleClose(a);
    HandleClose(b);
    EXPECT_EQ(IMdlUnusedCount(), 2u);
    EXPECT_EQ(IMdlTexCachedSetCount(), 2u);
    // A purge before the stamp keeps them; the next record takes them back
    // with the geoset levels made once.
    s_now += MODEL_DATA_UNUSED_KEEP_MS - 1;
    IMdlPurgeUnused();
    HModel c = Create(0x5004);
    IModel * rc = IModelFromHandle(c);
    EXPECT_EQ(rc->m_geom, geom);
    EXPECT_EQ(rc->m_geom->m_geosetLevels[0][0], level);
    EXPECT_EQ(IMdlUnusedCount(), 0u);
    HandleClose(c);
    s_now += MODEL_DATA_UNUSED_KEEP_MS;
    IMdlPurgeUnused();
    EXPECT_EQ(IMdlUnusedCount(), 0u);
    EXPECT_FALSE(IMdlDataCacheHas(MODEL_DATA_KIND_GEOMETRY, IdPath(0x5004).c_str()));
}

TEST_F(MdlModelTest, TheLastRecordTakesTheUnusedDataWithIt) {
    Store(0x5005, ModelFile());
    HModel a = Create(0x5005);
    HandleClose(a);
    EXPECT_EQ(IMdlUnusedCount(), 0u);
    EXPECT_EQ(IMdlTexCachedSetCount(), 0u);
}

TEST_F(MdlModelTest, LevelsOfEqualCountsShareOneGeoset) {
    Store(0x5006, ModelFile());
    HModel model = Create(0x5006);
    const ModelGeom * geom = IModelFromHandle(model)->m_geom;
    ASSERT_EQ(geom->m_geosetLevels[2].size(), 2u);
    for (unsigned g = 0; g < 2; ++g) {
        // The writer's geosets are not reduced: every level is the full one.
        EXPECT_EQ(IGrGeosetFromHandle(geom->m_geosetLevels[1][g]), IGrGeosetFromHandle(geom->m_geosetLevels[0][g]));
        EXPECT_EQ(IGrGeosetFromHandle(geom->m_geosetLevels[2][g]), IGrGeosetFromHandle(geom->m_geosetLevels[0][g]));
    }
    HandleClose(model);
}

TEST_F(MdlModelTest, Links) {
    ModelFile parentFile, childFile, emptyFile;
    parentFile.skeleton.attachmentKeys = { 100, 200, 100 };
    emptyFile.withGeometry = false;
    Store(0x5010, parentFile);
    Store(0x5011, childFile);
    Store(0x5012, emptyFile);
    HModel parent = Create(0x5010), child = Create(0x5011), empty = Create(0x5012);
    IModel * p = IModelFromHandle(parent);
    IModel * c = IModelFromHandle(child);
    const int32_t childRefs = c->m_refCount;

    // An unknown key changes nothing.
    ModelLink(parent, 999, child, 0);
    EXPECT_EQ(c->m_refCount, childRefs);
    EXPECT_FALSE(c->m_flags & MODEL_FLAG_LINKED);

    // The first point with the key takes it; a second link is refused.
    ModelLink(parent, 100, child, 0);
    EXPECT_EQ(c->m_refCount, childRefs + 1);
    EXPECT_EQ(p->m_linkCount, 1);
    ASSERT_TRUE(p->m_actionPoints[0].links);
    EXPECT_EQ(p->m_actionPoints[0].links->size(), 1u);
    EXPECT_FALSE(p->m_actionPoints[2].links);
    EXPECT_TRUE(c->m_flags & MODEL_FLAG_FOLLOW_ALPHA);
    EXPECT_TRUE(c->m_flags & MODEL_FLAG_FOLLOW_SEQUENCE);
    {
        CLogCapture log;
        ModelLink(parent, 200, child, 0);
        EXPECT_TRUE(log.Contains("already linked"));
    }
    EXPECT_EQ(c->m_refCount, childRefs + 1);

    // Alpha follows the parent.
    ModelSetAlpha(parent, 128);
    EXPECT_EQ(c->m_requestedAlpha, 128u);

    // A one-shot link of a record that is not ready goes nowhere.
    {
        CLogCapture log;
        IModel * e = IModelFromHandle(empty);
        ModelLink(parent, 200, empty, MODEL_LINK_ONE_SHOT);
        EXPECT_TRUE(log.Contains("invalid model file cannot be linked"));
        EXPECT_FALSE(e->m_flags & MODEL_FLAG_LINKED);
        EXPECT_FALSE(p->m_actionPoints[1].links && !p->m_actionPoints[1].links->empty());
    }

    // Unlinking an unlinked model, or by the wrong key, does nothing.
    ModelUnlink(parent, 100, empty);
    ModelUnlink(parent, 200, child);
    EXPECT_TRUE(c->m_flags & MODEL_FLAG_LINKED);
    ModelUnlink(parent, 100, child);
    EXPECT_FALSE(c->m_flags & (MODEL_FLAG_LINKED | MODEL_FLAG_FOLLOW_ALPHA));
    EXPECT_EQ(c->m_refCount, childRefs);
    EXPECT_EQ(p->m_linkCount, 0);

    // A parent closed while linked lets its child go; the child lives on.
    ModelLink(parent, 100, child, MODEL_LINK_OWN_ALPHA);
    EXPECT_FALSE(c->m_flags & MODEL_FLAG_FOLLOW_ALPHA);
    HandleClose(parent);
    EXPECT_EQ(c->m_refCount, childRefs);
    EXPECT_FALSE(c->m_flags & MODEL_FLAG_LINKED);
    HandleClose(child);
    HandleClose(empty);
}

TEST_F(MdlModelTest, AttachPointsBeforeTheFirstUpdate) {
    ModelFile file;
    file.skeleton.attachmentKeys = { 7, 8, 7 };
    Store(0x5020, file);
    HModel model = Create(0x5020);
    TArray<MathVec3> positions, directions;
    ModelGetAttachPoints(model, 7, &positions, &directions);
    ASSERT_EQ(positions.Count(), 2u);
    EXPECT_EQ(positions.Ptr()[1].z, 3.0f);
    EXPECT_EQ(directions.Ptr()[0].y, 1.0f);
    EXPECT_FALSE(ModelAttachPointsValid(model));
    float radius = 0;
    EXPECT_EQ(ModelGetMarkerPoint(model, 2, nullptr, &radius), 0u);
    HandleClose(model);
}

TEST_F(MdlModelTest, AlphaSwitchesGeosetsToTheTranslucentSet) {
    Store(0x5030, ModelFile());
    HModel model = Create(0x5030);
    IModel * r = IModelFromHandle(model);
    ModelSetAlpha(model, 255);
    EXPECT_EQ(r->m_appliedAlpha, 255u);
    ModelSetAlpha(model, 0x180);
    EXPECT_EQ(r->m_requestedAlpha, 0x80u);
    // The update applies the request.
    IModelSetAlpha(r, r->m_requestedAlpha, false);
    EXPECT_EQ(r->m_appliedAlpha, 0x80u);
    for (unsigned s = 0; s < 2; ++s)
        EXPECT_EQ(SubmodelMaterial(model, s), IGrMaterialFromHandle(IMdlTexSetMaterial(r->m_iAlphaMtls, s)));
    IModelSetAlpha(r, 255, false);
    EXPECT_EQ(SubmodelMaterial(model, 0), IGrMaterialFromHandle(IMdlTexSetMaterial(r->m_iOpaqueMtls, 0)));
    // Fixed materials never take the translucent set.
    r->m_flags |= MODEL_FLAG_FIXED_MATERIALS;
    IModelSetAlpha(r, 3, false);
    EXPECT_EQ(SubmodelMaterial(model, 1), IGrMaterialFromHandle(IMdlTexSetMaterial(r->m_iOpaqueMtls, 1)));
    HandleClose(model);
}

TEST_F(MdlModelTest, EffectIds) {
    Store(0x5040, ModelFile());
    HModel model = Create(0x5040);
    IModel * r = IModelFromHandle(model);
    CLogCapture log;
    struct Step {
        bool add;
        uint32_t id;
        uint32_t key;
    } steps[] = {
        { true, 5, 0x00000005 },
        { true, 9, 0x00000509 },
        { true, 9, 0x00000509 },
        { true, 1, 0x00010509 },
        { true, 7, 0x01050709 },
        // Four present: a larger one drops the smallest, a smaller one is
        // ignored.
        { true, 200, 0x050709c8 },
        { true, 2, 0x050709c8 },
        { false, 3, 0x050709c8 },
        { false, 9, 0x000507c8 },
        { true, 256, 0x000507c8 },
    };
    for (const Step & s : steps) {
        if (s.add)
            ModelAddEffect(model, s.id);
        else
            ModelRemoveEffect(model, s.id);
        EXPECT_EQ(IMdlTexEffectKey(r), s.key) << s.id;
    }
    // Without an effects table the layered materials show the fallback.
    EXPECT_TRUE(log.Contains("no effect found for 0x"));
    EXPECT_EQ(SubmodelMaterial(model, 0), IGrMaterialFromHandle(IMdlTexStatics().fallbackMtl));
    HandleClose(model);
}

TEST_F(MdlModelTest, CachedSetsLiveTenSecondsOfModelTime) {
    ModelSetKeepUnused(1);
    Store(0x5050, ModelFile());
    HModel a = Create(0x5050), b = Create(0x5050);
    HandleClose(a);
    HandleClose(b);
    ASSERT_EQ(IMdlTexCachedSetCount(), 2u);
    IMdlTexPurgeMtlSets(999999);
    EXPECT_EQ(IMdlTexCachedSetCount(), 2u);
    IMdlTexPurgeMtlSets(1);
    EXPECT_EQ(IMdlTexCachedSetCount(), 0u);

    HModel c = Create(0x5050);
    HandleClose(c);
    EXPECT_EQ(IMdlTexCachedSetCount(), 2u);
    // The same mode twice flushes nothing; a change flushes.
    ModelSetTextureMode(0);
    EXPECT_EQ(IMdlTexCachedSetCount(), 2u);
    ModelSetTextureMode(1);
    EXPECT_EQ(IMdlTexCachedSetCount(), 0u);
    ModelSetTextureMode(0);
}

TEST_F(MdlModelTest, ATextureSourceRebuildsTheSets) {
    Store(0x5061, ModelFile());
    HModel model = Create(0x5061, MODEL_CREATE_SHOW_AT_ONCE);
    IModel * r = IModelFromHandle(model);
    // The first material's layer draws slot 0.
    r->m_geom->m_layers[MODEL_LAYER_TEX_TYPE][0] = 0;
    const IMdlTexMtlSet * before = r->m_iOpaqueMtls;
    const uint32_t color = 0xff123456;
    HGrTexture given = GrTextureCreateSolid(&color);
    ModelSetTextureSource(model, 0, given);
    EXPECT_NE(r->m_iOpaqueMtls, before);
    ASSERT_TRUE(r->m_blit[0]);
    uint32_t op = 0, flags = 0;
    int32_t zero = 0;
    HGrMaterial expected = GrMaterialCreate(1, &r->m_blit[0], &op, &flags, &zero, &zero, 0x80, 2);
    EXPECT_EQ(IGrMaterialFromHandle(IMdlTexSetMaterial(r->m_iOpaqueMtls, 0)), IGrMaterialFromHandle(expected));
    EXPECT_EQ(SubmodelMaterial(model, 0), IGrMaterialFromHandle(expected));
    // The geometry's own slot texture was never needed.
    EXPECT_FALSE(r->m_geom->m_slotTexs[0]);
    // Out of range: the fatal check.
    EXPECT_EQ(AssertionOf([&] { ModelSetTextureSource(model, 6, given); }), "blitTexId < MODEL_NUM_TEX_BLITIDS");
    HandleClose(expected);
    HandleClose(given);
    HandleClose(model);
}

// The handle ModelGetTexture gives is for painting the model's own slot
// texture: a change through it shows on the model (and through the
// materials that draw it), while the texture the model was given keeps
// its pixels.
TEST_F(MdlModelTest, PaintingTheHandedOutSlotTextureChangesTheModel) {
    Store(0x5062, ModelFile());
    HModel model = Create(0x5062, MODEL_CREATE_SHOW_AT_ONCE);
    IModel * r = IModelFromHandle(model);
    r->m_geom->m_layers[MODEL_LAYER_TEX_TYPE][0] = 0;
    // Both translucent, so both solids are DXT5.
    const uint32_t opaque = 0xc0123456, faint = 0x20654321;
    HGrTexture given = GrTextureCreateSolidEx(&opaque, GR_TEXTURE_ENABLE_MODIFICATION);
    HGrTexture paint = GrTextureCreateSolidEx(&faint, GR_TEXTURE_ENABLE_MODIFICATION);
    ModelSetTextureSource(model, 0, given);
    HGrTexture blit = nullptr;
    ModelGetTexture(model, 0, &blit, nullptr);
    ASSERT_TRUE(blit);
    // The paint's alpha, the slot's colour kept.
    GrTextureCopy(blit, { 0, 0 }, paint, GR_BLT_PRESERVE_DEST_RGB);
    const float middle[2] = { 0.5f, 0.5f };
    EXPECT_EQ(GrTextureSampleAlpha(blit, middle, 0), 0x20u);
    EXPECT_EQ(GrTextureSampleAlpha(r->m_blit[0], middle, 0), 0x20u);
    EXPECT_EQ(IGrTextureGetId(IGrTextureFromHandle(r->m_blit[0])), IGrTextureGetId(IGrTextureFromHandle(blit)));
    EXPECT_EQ(GrTextureSampleAlpha(given, middle, 0), 0xc0u);
    HandleClose(blit);
    HandleClose(paint);
    HandleClose(given);
    HandleClose(model);
}

TEST_F(MdlModelTest, FullTexturesCount) {
    Store(0x5060, ModelFile());
    HModel model = Create(0x5060);
    ModelForceFullTextures(true);
    EXPECT_TRUE(IMdlTexAreTexturesReady(IModelFromHandle(model)));
    ModelForceFullTextures(false);
    EXPECT_EQ(IMdlTexFullCount(), 0);
    HandleClose(model);
}

TEST_F(MdlModelTest, Queries) {
    Store(0x5070, ModelFile());
    HModel model = Create(0x5070);
    wchar_t name[64];
    ModelGetFileName(model, 64, name);
    EXPECT_EQ(std::wstring(name), IdPath(0x5070));
    float radius, top, bottom;
    ModelGetAxisBounds(model, 2, &radius, &top, &bottom);
    EXPECT_EQ(radius, 36.0f);
    EXPECT_EQ(top, 72.0f);
    EXPECT_EQ(ModelGetScale(model), 1.0f);
    EXPECT_EQ(AssertionOf([&] { ModelGetTexture(model, 6, nullptr, nullptr); }), "blitTexId < MODEL_NUM_TEX_BLITIDS");
    EXPECT_EQ(AssertionOf([&] { float v[4] = {}; ModelSetConstant(model, 4, v); }), "No valid case for switch variable 'param'");
    HandleClose(model);
}

// Seeded mutations of a whole delivered model file, and of a part file
// combined into a composite: whatever loads builds without an assertion.
TEST_F(MdlModelTest, DamagedModelFilesBuildOrArePlaceholders) {
    ModelFile file;
    mdlwriter::PackedCloth sheet = mdlwriter::Sheet(3, 3);
    sheet.material = 1;
    file.geometry.flags |= MDL_GEOMETRY_CLOTHS | MDL_GEOMETRY_VISIBILITY | MDL_GEOMETRY_CLOUDS | MDL_GEOMETRY_STREAKS | MDL_GEOMETRY_LIGHTNINGS | MDL_GEOMETRY_LIGHTS;
    file.geometry.clothBlock = mdlwriter::Block({ sheet.Bytes() });
    file.geometry.visibilityLists = { 1, 0, 2 };
    file.geometry.cloudRecord = CloudRecord(1, 2, 3);
    file.geometry.streaks[0] = 1;
    file.geometry.streaks[1] = 2;
    file.geometry.lightning.assign(48 + 24 + 16, 0);
    file.geometry.lights = { std::vector<uint8_t>(28, 0) };
    ModelFile skeletonOnly;
    skeletonOnly.withGeometry = false;
    // Slot 3, where the grids hang, is a bone of the skeleton.
    skeletonOnly.skeleton.extraBones = 2;
    Store(0x5200, skeletonOnly);
    unsigned ready = 0;
    TestMutations(71, { file.Pack() }, TestMutationCount(300), [&] (const TestBytes & input) {
        (void)ArchiveDeleteFile(m_archive, 0x5201);
        HFile f = FileOpenIdStream(nullptr, 0x5201, MODEL_STREAM_SOURCE, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, input.data(), (unsigned)input.size()));
        EXPECT_TRUE(FileClose(f));
        HModel model = Create(0x5201);
        ready += ModelIsReady(model);
        IModelSetAlpha(IModelFromHandle(model), 10, false);
        ModelAddEffect(model, 4);
        MathVec3 at = {};
        HModel composite = ModelCreateComposite(IdPath(0x5200).c_str(), &at, 0, nullptr);
        const FileId ids[2] = { 0x5201, 0x5201 };
        ModelSetGeometryFiles(composite, 2, ids, nullptr);
        HandleClose(composite);
        HandleClose(model);
    });
    // Most damage leaves a file that still builds.
    EXPECT_GT(ready, 0u);
}

class MdlCompositeTest : public MdlModelTest {
protected:
    // Bones 0 and 1 are roots, 2 hangs at 1, 3 at 2 and 4 at 1; the
    // attachment point is at bone 0. The parts bind to slot 3.
    HModel Composite () {
        ModelFile skeleton;
        skeleton.withGeometry = false;
        skeleton.skeleton.extraBones = 3;
        skeleton.skeleton.extraFlags = { 0, 0, 2 };
        Store(0x5100, skeleton);
        MathVec3 at = { 0, 0, 0 };
        return ModelCreateComposite(IdPath(0x5100).c_str(), &at, 0, nullptr);
    }
    static const ModelGeom * Geom (HModel model) { return IModelFromHandle(model)->m_geom; }
    // A word of the loaded bytes the test knows the layout of.
    static uint32_t Word (const uint8_t * p, unsigned at) {
        uint32_t v;
        memcpy(&v, p + at, 4);
        return v;
    }
};

TEST_F(MdlCompositeTest, ReadyOnceCombinedAndLinksKept) {
    ModelFile first, second, foreign, lit;
    second.geometry.geosets.pop_back();
    foreign.geometry.headerBytes = { { 12, 0x99 } };
    lit.geometry.flags |= MDL_GEOMETRY_LIGHTS;
    lit.geometry.lights = { std::vector<uint8_t>(28, 1) };
    Store(0x5101, first);
    Store(0x5102, second);
    Store(0x5103, foreign);
    Store(0x5104, lit);
    Store(0x5105, ModelFile());
    HModel model = Composite();
    EXPECT_FALSE(ModelIsReady(model));
    HModel child = Create(0x5105);
    ModelLink(model, 100, child, 0);

    CLogCapture log;
    const FileId ids[4] = { 0x5101, 0x5103, 0x5102, 0x5104 };
    uint32_t words[4];
    ModelSetGeometryFiles(model, 4, ids, words);
    ASSERT_TRUE(ModelIsReady(model));
    EXPECT_NE(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_NE(words[2], 0u);
    EXPECT_EQ(words[3], 0u);
    EXPECT_TRUE(log.Contains("lights, lightnings or streaks"));
    // Every geoset of both parts has the same material words and no
    // track: one geoset of all their vertices and triangles.
    const ModelGeom * geom = Geom(model);
    ASSERT_EQ(geom->GeosetCount(), 1u);
    const mdlwriter::Geoset & a = first.geometry.geosets[0];
    const mdlwriter::Geoset & b = first.geometry.geosets[1];
    EXPECT_EQ(IMdlGeosetView(geom, 0).vertexCount, 2 * a.VertexCount() + b.VertexCount());
    EXPECT_EQ(IMdlGeosetView(geom, 0).counts[0], (uint32_t)(2 * a.indices.size() + b.indices.size()));
    EXPECT_EQ(geom->m_layeredMaterials.size(), 7u);
    EXPECT_EQ(Submodels(model), 1u);
    EXPECT_EQ(geom->m_textureNames.size(), 2u);
    // Combined parts draw in layer 1.
    EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(IModelFromHandle(model)->m_grModel)), 1u);
    // The link at a key the skeleton still has stays.
    IModel * c = IModelFromHandle(child);
    EXPECT_TRUE(c->m_flags & MODEL_FLAG_LINKED);
    ASSERT_TRUE(IModelFromHandle(model)->m_actionPoints[0].links);
    EXPECT_EQ(IModelFromHandle(model)->m_actionPoints[0].links->size(), 1u);

    // Rebuilt with one part of one geoset.
    ModelSetGeometryFiles(model, 1, ids + 2, words);
    EXPECT_EQ(IMdlGeosetView(Geom(model), 0).vertexCount, a.VertexCount());
    EXPECT_TRUE(c->m_flags & MODEL_FLAG_LINKED);
    HandleClose(model);
    HandleClose(child);
}

// Texture names are one name whatever their case: parts naming them
// differently share the combined name and the geoset.
TEST_F(MdlCompositeTest, TextureNamesMatchWhateverTheirCase) {
    ModelFile first, second;
    second.textures = { L"SKIN.DDS", L"Cloth.dds" };
    Store(0x5180, first);
    Store(0x5181, second);
    HModel model = Composite();
    const FileId ids[2] = { 0x5180, 0x5181 };
    ModelSetGeometryFiles(model, 2, ids, nullptr);
    ASSERT_TRUE(ModelIsReady(model));
    const ModelGeom * geom = Geom(model);
    EXPECT_EQ(geom->GeosetCount(), 1u);
    EXPECT_EQ(geom->m_textureNames, first.textures);
    HandleClose(model);
}

TEST_F(MdlCompositeTest, VisibilityTracksKeepGeosetsApart) {
    ModelFile first, second;
    first.geometry.geosets.pop_back();
    second.geometry.geosets.pop_back();
    first.geometry.flags |= MDL_GEOMETRY_VISIBILITY;
    second.geometry.flags |= MDL_GEOMETRY_VISIBILITY;
    first.geometry.visibilityLists = { 1 };
    second.geometry.visibilityLists = { 0, 1 };
    Store(0x5111, first);
    Store(0x5112, second);
    HModel model = Composite();
    const FileId ids[2] = { 0x5111, 0x5112 };
    ModelSetGeometryFiles(model, 2, ids, nullptr);
    const ModelGeom * geom = Geom(model);
    EXPECT_EQ(geom->GeosetCount(), 2u);
    EXPECT_EQ(geom->m_layeredMaterials.size(), 2u * 7);
    // Track 1 lists geoset 0, track 2 geoset 1.
    ASSERT_EQ(geom->m_visibilityLists.size(), 2u * 12);
    EXPECT_EQ(MdlSpan(geom->m_visibilityLists).At<uint32_t>(8), 0u);
    EXPECT_EQ(MdlSpan(geom->m_visibilityLists).At<uint32_t>(20), 1u);
    HandleClose(model);
}

TEST_F(MdlCompositeTest, ClothsAndCloudsComeAlong) {
    ModelFile first, second;
    mdlwriter::PackedCloth sheet = mdlwriter::Sheet(3, 3);
    sheet.material = 1;
    sheet.table2 = { 2 };
    first.geometry.flags |= MDL_GEOMETRY_CLOTHS;
    first.geometry.clothBlock = mdlwriter::Block({ sheet.Bytes() });
    second.geometry.flags |= MDL_GEOMETRY_CLOUDS;
    second.geometry.cloudRecord = CloudRecord(1, 0, 0);
    Store(0x5141, first);
    Store(0x5142, second);
    HModel model = Composite();
    const FileId ids[2] = { 0x5141, 0x5142 };
    ModelSetGeometryFiles(model, 2, ids, nullptr);
    ASSERT_TRUE(ModelIsReady(model));
    const ModelGeom * geom = Geom(model);
    EXPECT_EQ(geom->m_clothCount, 1u);
    EXPECT_EQ(geom->m_cloudCount, 1u);
    EXPECT_EQ(geom->m_emitterCloud.size(), 2u);
    // The cloth's material is the geosets' one; the cloud's was marked for
    // clouds when loaded and stands apart.
    ASSERT_EQ(geom->m_clothCount, 1u);
    EXPECT_EQ(Word(geom->m_cloths.data(), 8), 0u);
    // Bone 2 (the cloth's) and 3 (the geosets') are the result's matrices
    // 0 and 1: the cloth's transform is the first.
    EXPECT_EQ(Word(geom->m_cloths.data(), MDL_CLOTH_HEADER_BYTES + 4), 0u);
    EXPECT_EQ(geom->m_boneCount, 2u);
    EXPECT_EQ(Word(geom->m_clouds.data(), 8), 1u);
    EXPECT_EQ(geom->m_layeredMaterials.size(), 2u * 7);
    IModel * r = IModelFromHandle(model);
    EXPECT_EQ(r->m_iCloths.size(), 1u);
    EXPECT_EQ(r->m_clouds.size(), 1u);
    HandleClose(model);
}

TEST_F(MdlCompositeTest, SeamVerticesAreWelded) {
    ModelFile first, second;
    for (ModelFile * f : { &first, &second }) {
        mdlwriter::Geoset g = mdlwriter::Grid(1, 1);
        g.material = 0;
        g.seamVertices = { 1, 3 };
        g.seamKeys = { 11, 13 };
        f->geometry.geosets = { g };
        f->geometry.layeredLayers = { 1 };
    }
    // The second piece lies a little apart; its vertex 3 has other
    // texture coordinates.
    for (size_t k = 0; k < second.geometry.geosets[0].positions.size(); k += 3)
        second.geometry.geosets[0].positions[k] += 0.25f;
    second.geometry.geosets[0].uvs[6] += 0.5f;
    Store(0x5131, first);
    Store(0x5132, second);
    HModel model = Composite();
    const FileId ids[2] = { 0x5131, 0x5132 };
    ModelSetGeometryFiles(model, 2, ids, nullptr);
    ASSERT_TRUE(ModelIsReady(model));
    const uint8_t * g = Geom(model)->Geoset(0);
    // Vertex 1 of the second piece is vertex 1 of the first; its vertex 3
    // is a vertex of its own at the first piece's vertex 3.
    ASSERT_EQ(Word(g, 16), 7u);
    const uint32_t fvf = Word(g, 20);
    const unsigned stride = GrFvfGetStride(fvf);
    const uint8_t * indices = g + MDL_GEOSET_HEADER_BYTES;
    const uint8_t * vertices = indices + 2 * Word(g, 4);
    const mdlwriter::Geoset & a = first.geometry.geosets[0];
    std::vector<uint16_t> second6(6);
    memcpy(second6.data(), indices + 2 * a.indices.size(), 12);
    for (size_t i = 0; i < 6; ++i) {
        uint16_t source = second.geometry.geosets[0].indices[i];
        if (source == 1) {
            EXPECT_EQ(second6[i], 1u);
        }
        if (source == 3) {
            EXPECT_EQ(second6[i], 6u);
            EXPECT_EQ(memcmp(vertices + (size_t)stride * 6, vertices + (size_t)stride * 3, 12), 0);
        }
    }
    HandleClose(model);
}

TEST_F(MdlCompositeTest, PartsWithTangentsAreCopiedByteForByte) {
    ModelFile part;
    mdlwriter::Geoset g = mdlwriter::Grid(1, 1);
    g.material = 0;
    g.flags = 0x8 | 0x10;
    for (unsigned v = 0; v < g.VertexCount(); ++v) {
        g.tangents.insert(g.tangents.end(), { 1, 0, 0 });
        g.bitangents.insert(g.bitangents.end(), { 0, 1, 0 });
    }
    part.geometry.geosets = { g };
    part.geometry.layeredLayers = { 1 };
    Store(0x5121, part);
    HModel model = Composite();
    const FileId id = 0x5121;
    ModelSetGeometryFiles(model, 1, &id, nullptr);
    ASSERT_TRUE(ModelIsReady(model));
    ModelGeom * source = nullptr;
    ModelLoadData(IdPath(0x5121).c_str(), &source, nullptr, nullptr);
    ASSERT_TRUE(source && source->GeosetCount() == 1);
    const uint8_t * in = source->Geoset(0);
    const uint8_t * out = Geom(model)->Geoset(0);
    const uint32_t inFvf = Word(in, 20), outFvf = Word(out, 20);
    ASSERT_TRUE(inFvf & GR_FVF_TANGENT);
    ASSERT_TRUE(inFvf & GR_FVF_BITANGENT);
    EXPECT_EQ(outFvf, inFvf | GR_FVF_GROUP);
    const unsigned inStride = GrFvfGetStride(inFvf), outStride = GrFvfGetStride(outFvf);
    const uint32_t vertices = Word(in, 16);
    const uint8_t * inVerts = in + MDL_GEOSET_HEADER_BYTES + 2 * Word(in, 4);
    const uint8_t * outVerts = out + MDL_GEOSET_HEADER_BYTES + 2 * Word(out, 4);
    const unsigned inRest = (inFvf & GR_FVF_GROUP) ? 16 : 12;
    for (uint32_t v = 0; v < vertices; ++v) {
        const uint8_t * a = inVerts + (size_t)inStride * v;
        const uint8_t * b = outVerts + (size_t)outStride * v;
        EXPECT_EQ(memcmp(a, b, 12), 0) << v;
        EXPECT_EQ(Word(b, 12), 0u) << v;
        EXPECT_EQ(memcmp(a + inRest, b + 16, inStride - inRest), 0) << v;
    }
    IMdlDataAddRef(source);
    IMdlDataRelease(source, false);
    HandleClose(model);
}

} // namespace

namespace {

// A part of one grid bound wholly to one transform slot, its vertex 3 a
// seam vertex of key 77 when asked.
ModelFile BoundPart (uint8_t slot, bool seam) {
    ModelFile part;
    mdlwriter::Geoset g = mdlwriter::Grid(1, 1);
    g.material = 0;
    g.boneIndices = { slot };
    if (seam) {
        g.seamVertices = { 3 };
        g.seamKeys = { 77 };
    }
    part.geometry.geosets = { g };
    part.geometry.layeredLayers = { 1 };
    return part;
}

// The transforms (matrix ids) of the group of vertex k of a combined
// geoset.
std::vector<uint32_t> VertexTransforms (const ModelGeom * geom, unsigned g, uint32_t k) {
    const MdlGeosetView v = IMdlGeosetView(geom, g);
    const uint32_t group = v.Vertices().At<uint32_t>((size_t)GrFvfGetStride(v.fvf) * k + 12);
    uint32_t first = 0;
    for (uint32_t i = 0; i < group; ++i)
        first += v.Groups().At<uint32_t>(4 * i);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < v.Groups().At<uint32_t>(4 * group); ++i)
        ids.push_back(v.Bones().At<uint32_t>(4 * (first + i)));
    return ids;
}

uint32_t BoneFlags (const ModelSkel * skel, unsigned bone) {
    return MdlSpan(skel->m_bones).At<uint32_t>(16 * bone + 12);
}

float BonePivotX (const ModelSkel * skel, unsigned bone) {
    return MdlSpan(skel->m_bones).At<float>(16 * bone);
}

} // namespace

// The skeleton keeps the bones the parts use, their parents (no slot) and
// the bone of the attachment point; the others go, and the kept bones
// climb to their parents as before. The cached skeleton stays whole.
TEST_F(MdlCompositeTest, TheSkeletonKeepsUsedBonesAndTheirParents) {
    struct Case {
        uint8_t slot;
        // Pivot x of each kept bone (the further bones' numbers), flags.
        std::vector<float> pivots;
        std::vector<uint32_t> flags;
        int32_t levelsLeft;
    };
    const uint32_t NO_SLOT = 0x10000000, POINT = 1 << 8;
    const Case cases[] = {
        { 3, { 1, 0, 0, 1 }, { NO_SLOT | POINT, NO_SLOT | 1, NO_SLOT, 0 }, 3 },
        { 4, { 1, 0, 2 }, { NO_SLOT | POINT, NO_SLOT | 1, 0 }, 2 },
        { 0, { 1 }, { POINT }, 1 },
    };
    HModel model = Composite();
    IModel * r = IModelFromHandle(model);
    FileId id = 0x5150;
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << (unsigned)c.slot);
        Store(++id, BoundPart(c.slot, false));
        ModelSetGeometryFiles(model, 1, &id, nullptr);
        ASSERT_TRUE(ModelIsReady(model));
        const ModelSkel * skel = r->m_skel;
        ASSERT_EQ(skel->m_boneCount, c.flags.size());
        for (unsigned b = 0; b < c.flags.size(); ++b) {
            EXPECT_EQ(BoneFlags(skel, b), c.flags[b]) << b;
            EXPECT_EQ(BonePivotX(skel, b), c.pivots[b]) << b;
        }
        EXPECT_EQ(skel->m_boneLevelsLeft, c.levelsLeft);
        EXPECT_EQ(skel->m_attachmentCount, 1u);
        // The one used bone is matrix 0, the root slot after it.
        EXPECT_EQ(r->m_geom->m_boneCount, 1u);
        EXPECT_EQ(VertexTransforms(r->m_geom, 0, 0), std::vector<uint32_t>{ 0 });
        ASSERT_TRUE(r->m_sourceSkel);
        EXPECT_EQ(r->m_sourceSkel->m_boneCount, 5u);
        TArray<HGrModel> list;
        ModelUpdate(model, 0.05f, &list, 0);
    }
    // A part bound to a slot the skeleton lacks is left out.
    Store(++id, BoundPart(5, false));
    uint32_t word = 1;
    CLogCapture log;
    ModelSetGeometryFiles(model, 1, &id, &word);
    EXPECT_EQ(word, 0u);
    EXPECT_TRUE(log.Contains("bound to transforms the skeleton lacks"));
    EXPECT_FALSE(ModelIsReady(model));
    EXPECT_EQ(r->m_skel->m_boneCount, 5u);
    // The file's own skeleton in the cache is untouched.
    ModelSkel * cached = nullptr;
    ModelLoadData(IdPath(0x5100).c_str(), nullptr, &cached, nullptr);
    EXPECT_EQ(cached, r->m_sourceSkel);
    EXPECT_NE(cached, r->m_skel);
    HandleClose(model);
}

// Seam copies bound to different bones end in one group of all their
// bones that the pieces otherwise use; past four the rest are left out.
TEST_F(MdlCompositeTest, SeamCopiesShareTheGroupOfAllTheirBones) {
    struct Case {
        std::vector<uint8_t> slots;
        std::vector<uint32_t> seamTransforms;
        bool logged;
    };
    const Case cases[] = {
        { { 3, 4 }, { 0, 1 }, false },
        { { 0, 1, 2, 3, 4 }, { 0, 1, 2, 3 }, true },
        { { 2, 2 }, { 0 }, false },
    };
    HModel model = Composite();
    FileId next = 0x5160;
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.slots.size() << " parts");
        std::vector<FileId> ids;
        for (uint8_t slot : c.slots) {
            Store(++next, BoundPart(slot, true));
            ids.push_back(next);
        }
        CLogCapture log;
        ModelSetGeometryFiles(model, (unsigned)ids.size(), ids.data(), nullptr);
        ASSERT_TRUE(ModelIsReady(model));
        const ModelGeom * geom = Geom(model);
        ASSERT_EQ(geom->GeosetCount(), 1u);
        // Equal texture coordinates: every piece's seam vertex is the
        // first piece's vertex 3, which takes the shared group.
        EXPECT_EQ(IMdlGeosetView(geom, 0).vertexCount, 4 + 3 * (uint32_t)(c.slots.size() - 1));
        EXPECT_EQ(VertexTransforms(geom, 0, 3), c.seamTransforms);
        // The other vertices keep their own bone.
        EXPECT_EQ(VertexTransforms(geom, 0, 0).size(), 1u);
        EXPECT_EQ(log.Contains("too many seam groups for combine"), c.logged);
    }
    HandleClose(model);
}

// Every distinct set of transforms is one group of the combined geoset,
// however many there are and in whatever order a part lists them.
TEST_F(MdlCompositeTest, EachSetOfTransformsIsOneGroup) {
    // Every set of one to four of the five slots, a vertex each; the last
    // six vertices name the first pair again, backwards.
    std::vector<std::vector<uint8_t>> sets;
    for (unsigned mask = 1; mask < 32; ++mask) {
        std::vector<uint8_t> set;
        for (uint8_t slot = 0; slot < 5; ++slot) {
            if (mask & (1u << slot))
                set.push_back(slot);
        }
        if (set.size() <= 4)
            sets.push_back(set);
    }
    ASSERT_EQ(sets.size(), 30u);
    ModelFile part;
    mdlwriter::Geoset g = mdlwriter::Grid(5, 5);
    g.material = 0;
    g.groupVertices.clear();
    g.boneCounts.clear();
    g.boneIndices.clear();
    for (const auto & set : sets) {
        g.groupVertices.push_back(1);
        g.boneCounts.push_back((uint8_t)set.size());
        g.boneIndices.insert(g.boneIndices.end(), set.begin(), set.end());
    }
    g.groupVertices.push_back((uint16_t)(g.VertexCount() - sets.size()));
    g.boneCounts.push_back(2);
    g.boneIndices.insert(g.boneIndices.end(), { 1, 0 });
    part.geometry.geosets = { g };
    part.geometry.layeredLayers = { 1 };
    Store(0x5170, part);
    HModel model = Composite();
    FileId id = 0x5170;
    ModelSetGeometryFiles(model, 1, &id, nullptr);
    ASSERT_TRUE(ModelIsReady(model));
    const ModelGeom * geom = Geom(model);
    ASSERT_EQ(geom->GeosetCount(), 1u);
    EXPECT_EQ(Word(geom->Geoset(0), 24), 30u);
    for (uint32_t k = 0; k < g.VertexCount(); ++k) {
        const std::vector<uint8_t> & set = k < sets.size() ? sets[k] : sets[2];
        EXPECT_EQ(VertexTransforms(geom, 0, k), std::vector<uint32_t>(set.begin(), set.end())) << k;
    }
    HandleClose(model);
}

// The texture animations the combined materials name stay, the others
// go; the texture-transform base of the record follows.
TEST_F(MdlCompositeTest, OnlyNamedTextureAnimationsStay) {
    HModel model = Composite();
    IModel * r = IModelFromHandle(model);
    const struct {
        uint32_t key;
        uint32_t kept;
    } cases[] = { { 0x7e, 1 }, { 0, 0 }, { 0x7f, 0 } };
    FileId id = 0x5170;
    for (const auto & c : cases) {
        SCOPED_TRACE(c.key);
        ModelFile part = BoundPart(3, false);
        // The first layer's texture-transform key.
        part.geometry.damage = [&c] (std::vector<uint8_t> * b) { memcpy(b->data() + 48 + 8 + 3, &c.key, 4); };
        Store(++id, part);
        ModelSetGeometryFiles(model, 1, &id, nullptr);
        ASSERT_TRUE(ModelIsReady(model));
        EXPECT_EQ(r->m_skel->m_textureAnimationCount, c.kept);
        EXPECT_EQ(IMdlTexTransformBase(r), c.kept);
        if (c.kept) {
            EXPECT_EQ(Word(r->m_skel->m_textureAnimations.data(), 16), c.key);
            EXPECT_EQ(r->m_skel->m_textureAnimations.size(), 20u + 4 + 16);
        }
        EXPECT_EQ(r->m_sourceSkel->m_textureAnimationCount, 1u);
    }
    HandleClose(model);
}

// Every combined emitter has an attachment point of its own at the bone
// of the point it names, after the skeleton's own; the emitters come in
// the order of their points, with their carried bytes, and the parts'
// obstacles follow each other.
TEST_F(MdlCompositeTest, EmittersFindTheirOwnPointsAndObstaclesComeAlong) {
    ModelFile skeleton;
    skeleton.withGeometry = false;
    skeleton.skeleton.extraBones = 3;
    skeleton.skeleton.extraFlags = { 0, 0, 2 };
    skeleton.skeleton.attachmentKeys = { 100, 200 };
    Store(0x5180, skeleton);
    MathVec3 at = {};
    HModel model = ModelCreateComposite(IdPath(0x5180).c_str(), &at, 0, nullptr);
    // Each part's cloud block: its first emitter names point 1, its second
    // point 0; the emitters carry their file number at byte 76 and 80
    // bytes of it; obstacles of its own bytes and kinds 1, 2, 3.
    FileId ids[2] = { 0x5181, 0x5182 };
    for (uint8_t p = 0; p < 2; ++p) {
        ModelFile part = BoundPart(3, false);
        part.geometry.flags |= MDL_GEOMETRY_CLOUDS;
        part.geometry.layeredLayers = { 1, 1 };
        part.geometry.cloudRecord = CloudRecord(1, 0, 0);
        part.geometry.damage = [p] (std::vector<uint8_t> * b) {
            uint8_t * words = b->data() + b->size() - 12;
            uint8_t * opaque = words - 220;
            uint8_t * emitters = opaque - 160;
            for (uint32_t e = 0; e < 2; ++e) {
                const uint32_t point = 1 - e;
                memcpy(emitters + 80 * e + 16, &point, 4);
                emitters[80 * e + 76] = (uint8_t)e;
                memset(opaque + 60 + 80 * e, 0xe0 + e, 80);
            }
            memset(opaque, 0xa0 + p, 48);
            memset(opaque + 48, 0xd0 + p, 12);
            for (uint32_t w = 0; w < 3; ++w) {
                const uint32_t kind = w + 1;
                memcpy(words + 4 * w, &kind, 4);
            }
        };
        Store(ids[p], part);
    }
    ModelSetGeometryFiles(model, 2, ids, nullptr);
    ASSERT_TRUE(ModelIsReady(model));
    IModel * r = IModelFromHandle(model);
    const ModelGeom * geom = r->m_geom;
    const ModelSkel * skel = r->m_skel;
    // The two points of the skeleton, then one keyless point per emitter,
    // all at bone 0.
    ASSERT_EQ(skel->m_attachmentCount, 6u);
    const uint32_t keys[6] = { 100, 200, 0, 0, 0, 0 };
    for (unsigned a = 0; a < 6; ++a)
        EXPECT_EQ(Word(skel->m_attachments.data(), 24 * a), keys[a]) << a;
    EXPECT_EQ((BoneFlags(skel, 0) >> 8) & 0x1f, 6u);
    ASSERT_EQ(geom->m_cloudCount, 2u);
    ASSERT_EQ(geom->m_cloudEmitters.size(), 4u * 80);
    // Each part's emitters were sorted by their point when loaded: file
    // emitter 1 first.
    const uint8_t fileEmitter[4] = { 1, 0, 1, 0 };
    const uint8_t cloud[4] = { 0, 0, 1, 1 };
    for (unsigned e = 0; e < 4; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(Word(geom->m_cloudEmitters.data(), 80 * e + 16), 2 + e);
        EXPECT_EQ(geom->m_cloudEmitters[80 * e + 76], fileEmitter[e]);
        EXPECT_EQ(geom->m_emitterCloud[e], cloud[e]);
        EXPECT_EQ(geom->m_emitterOrdinal[e], 0u);
        EXPECT_EQ(geom->m_cloudBlock[120 + 80 * e], 0xe0 + fileEmitter[e]);
    }
    EXPECT_EQ(Word(geom->m_clouds.data(), 80), 2u);
    // Planes, then drags, of both parts, then the emitters' bytes.
    ASSERT_EQ(geom->m_cloudBlock.size(), 2u * (48 + 12) + 4 * 80);
    EXPECT_EQ(geom->m_cloudBlock[0], 0xa0);
    EXPECT_EQ(geom->m_cloudBlock[48], 0xa1);
    EXPECT_EQ(geom->m_cloudBlock[96], 0xd0);
    EXPECT_EQ(geom->m_cloudBlock[108], 0xd1);
    EXPECT_EQ(geom->m_cloudWords, (std::vector<uint32_t>{ 1, 2, 3, 1, 2, 3 }));
    // Each emitter is met at its point as the skeleton is posed.
    CLogCapture log;
    TArray<HGrModel> list;
    ModelUpdate(model, 0.05f, &list, 0);
    EXPECT_FALSE(log.Contains("at no bone"));
    EXPECT_EQ(r->m_clouds.size(), 2u);
    HandleClose(model);
}

// Deformer sets and the record's layered sequences follow the bones
// through each combination; a layer whose bone goes ends.
TEST_F(MdlCompositeTest, DeformersAndLayersFollowTheKeptBones) {
    HModel model = Composite();
    IModel * r = IModelFromHandle(model);
    // Sequence 20, variant 0, on bones 4 and 5 (numbered from 1).
    const uint32_t sets[] = { 20, 0, 0, 2, 4, 5 };
    r->m_sourceSkel->m_deformers.assign((const uint8_t *)sets, (const uint8_t *)sets + sizeof(sets));
    r->m_sourceSkel->m_deformerCount = 1;
    Store(0x5191, BoundPart(3, false));
    Store(0x5192, BoundPart(4, false));
    const struct {
        std::vector<FileId> parts;
        uint32_t numbers[2];
        std::vector<uint32_t> layerBones;
    } cases[] = {
        { { 0x5191 }, { 4, 0 }, { 3 } },
        { { 0x5192, 0x5191 }, { 4, 5 }, { 3 } },
        { { 0x5192 }, { 0, 3 }, {} },
    };
    bool layered = false;
    for (const auto & c : cases) {
        SCOPED_TRACE(c.parts.size());
        ModelSetGeometryFiles(model, (unsigned)c.parts.size(), c.parts.data(), nullptr);
        ASSERT_TRUE(ModelIsReady(model));
        if (!layered) {
            ModelLayerSequence(model, 20, 1, 0);
            layered = true;
        }
        ASSERT_EQ(r->m_skel->m_deformers.size(), sizeof(sets));
        EXPECT_EQ(Word(r->m_skel->m_deformers.data(), 16), c.numbers[0]);
        EXPECT_EQ(Word(r->m_skel->m_deformers.data(), 20), c.numbers[1]);
        std::vector<uint32_t> bones;
        for (const ModelSeqLayer & l : r->m_layers)
            bones.push_back(l.bone);
        EXPECT_EQ(bones, c.layerBones);
        TArray<HGrModel> list;
        ModelUpdate(model, 0.05f, &list, 0);
    }
    HandleClose(model);
}

// The animation skeletons of a composite's skeleton are copied and cut
// down with it: their own pivots and keys, the combined flags.
TEST_F(MdlCompositeTest, AnimationSkeletonsAreCutDownAlike) {
    HModel model = Composite();
    IModel * r = IModelFromHandle(model);
    ModelFile anim;
    anim.withGeometry = false;
    anim.skeleton.extraBones = 3;
    anim.skeleton.extraFlags = { 0, 0, 2 };
    Store(0x51a0, anim);
    ModelSkel * lineage = nullptr;
    ModelLoadData(IdPath(0x51a0).c_str(), nullptr, &lineage, nullptr);
    ASSERT_TRUE(lineage && lineage->m_boneCount == 5);
    const float pivot = 9;
    memcpy(lineage->m_bones.data() + 16 * 3, &pivot, 4);
    IMdlDataAddRef(lineage);
    r->m_sourceSkel->m_lineage.push_back(lineage);
    r->m_sourceSkel->m_lineageNames.push_back(IdPath(0x51a0));
    Store(0x51a1, BoundPart(3, false));
    const FileId id = 0x51a1;
    ModelSetGeometryFiles(model, 1, &id, nullptr);
    ASSERT_TRUE(ModelIsReady(model));
    ASSERT_EQ(r->m_skel->m_lineage.size(), 1u);
    const ModelSkel * copy = r->m_skel->m_lineage[0];
    ASSERT_TRUE(copy && copy != lineage);
    ASSERT_EQ(copy->m_boneCount, 4u);
    for (unsigned b = 0; b < 4; ++b)
        EXPECT_EQ(BoneFlags(copy, b), BoneFlags(r->m_skel, b)) << b;
    EXPECT_EQ(BonePivotX(copy, 3), 9.0f);
    EXPECT_EQ(BonePivotX(r->m_skel, 3), 1.0f);
    EXPECT_EQ(lineage->m_boneCount, 5u);
    // The copy's rows name its own events.
    for (const ModelSeqRow & row : r->m_skel->m_sequences) {
        if (row.eventCount) {
            EXPECT_TRUE(row.events >= r->m_skel->m_events.data() && row.events < r->m_skel->m_events.data() + r->m_skel->m_events.size());
        }
    }
    HandleClose(model);
}

// Seeded damage of part files that combine (a cloud with its emitters and
// obstacles, a cloth, seam vertices, two geosets) built into a composite
// beside a sound part: no assertion, and the composite stays usable.
TEST_F(MdlCompositeTest, DamagedPartsCombineOrAreLeftOut) {
    ModelFile part = BoundPart(3, true);
    mdlwriter::Geoset second = mdlwriter::Grid(2, 1);
    second.material = 1;
    second.boneIndices = { 2 };
    second.seamVertices = { 0, 2 };
    second.seamKeys = { 77, 78 };
    part.geometry.geosets.push_back(second);
    part.geometry.layeredLayers = { 1, 1 };
    mdlwriter::PackedCloth sheet = mdlwriter::Sheet(3, 3);
    sheet.material = 1;
    sheet.table2 = { 4 };
    part.geometry.flags |= MDL_GEOMETRY_CLOTHS | MDL_GEOMETRY_CLOUDS | MDL_GEOMETRY_VISIBILITY;
    part.geometry.clothBlock = mdlwriter::Block({ sheet.Bytes() });
    part.geometry.cloudRecord = CloudRecord(1, 0, 0);
    part.geometry.visibilityLists = { 1 };
    Store(0x51b0, BoundPart(4, true));
    HModel model = Composite();
    // Undamaged, the part takes part whole.
    Store(0x51b1, part);
    const FileId whole[2] = { 0x51b1, 0x51b0 };
    uint32_t words[2] = {};
    ModelSetGeometryFiles(model, 2, whole, words);
    ASSERT_TRUE(ModelIsReady(model));
    EXPECT_NE(words[0], 0u);
    EXPECT_EQ(Geom(model)->m_clothCount, 1u);
    EXPECT_EQ(Geom(model)->m_cloudCount, 1u);
    // The part's first geoset is on track 1: apart from the other part's.
    EXPECT_EQ(Geom(model)->GeosetCount(), 3u);
    unsigned ready = 0;
    TestMutations(72, { part.Pack() }, TestMutationCount(300), [&] (const TestBytes & input) {
        (void)ArchiveDeleteFile(m_archive, 0x51b1);
        HFile f = FileOpenIdStream(nullptr, 0x51b1, MODEL_STREAM_SOURCE, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, input.data(), (unsigned)input.size()));
        EXPECT_TRUE(FileClose(f));
        const FileId ids[2] = { 0x51b1, 0x51b0 };
        ModelSetGeometryFiles(model, 2, ids, nullptr);
        ready += ModelIsReady(model);
        TArray<HGrModel> list;
        ModelUpdate(model, 0.05f, &list, 0);
        IMdlDestroyUnused();
    });
    EXPECT_GT(ready, 0u);
    HandleClose(model);
}
