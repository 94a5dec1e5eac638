/*
 * Checks model rendering from the outside, by the commands that reach a recording back end. A test
 * builds one-triangle models through the fixture, renders them and flushes; the flush submits the
 * queue, so the record is read only after it. The flat record is then regrouped into batches whose
 * payload words are compared by position, with the expected ids taken from the submodels
 * themselves. Other tests watch the performance counters, the model bounds, the depth rows and the
 * assertion that guards a queued model.
 */
#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grdyn.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtest/grscene.h"
#include "engine/gr/grtest/grtexdata.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace {

const uint8_t WHITE[3] = { 255, 255, 255 };
// A lit layer: its colour argument (0x20) with argument operation 1.
constexpr uint32_t TEXFLAG_LIT = 0x21;

// Payloads are 32-bit words, so floats are compared by exact bit pattern: 1.0f becomes 0x3f800000.
uint32_t FloatBits (float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Keeps the low 32 bits of an address, as much as one payload word can hold.
uint32_t PtrWord (const void * ptr) {
    return (uint32_t)(uintptr_t)ptr;
}

// All three vertices lie at depth z, and the bound is centred on (0.5, 0.5, z), the middle of the
// longest side.
HGrGeoset TriangleAt (float z) {
    const MathVec3 p[3] = { { -1, -1, z }, { -1, 2, z }, { 2, -1, z } };
    const uint16_t indices[3] = { 0, 1, 2 };
    return GrGeosetCreate(3, GR_FVF_POSITION, p, 3, indices, 0);
}

// The batches of the recorded commands: each a list of its records.
struct Batch {
    // The header's payload words: the ambient colour, then the byte count.
    std::vector<uint32_t> header;
    std::vector<GrRecordedCmd> records;
};

// Relies on the draw types lying between SET_COLLAGE and SET_SHADER in value; commands outside
// that range, such as lights, are left out. A record needs a batch header before it, since
// out.back() has no meaning on an empty list.
std::vector<Batch> Batches () {
    std::vector<Batch> out;
    for (const GrRecordedCmd & cmd : GrRecordCommands()) {
        if (cmd.type == DDI_CMD_DRAW_BATCH)
            out.push_back({ cmd.payload, {} });
        else if (cmd.type >= DDI_CMD_SET_COLLAGE && cmd.type <= DDI_CMD_SET_SHADER)
            out.back().records.push_back(cmd);
    }
    return out;
}

std::vector<uint32_t> Types (const Batch & batch) {
    std::vector<uint32_t> types;
    for (const GrRecordedCmd & r : batch.records)
        types.push_back(r.type);
    return types;
}

class GrRenderTest : public GrSceneTest {
protected:
    void SetUp () override {
        GrSceneTest::SetUp();
        // A 90-degree view along +z out to 1000.
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, { -1000, -1000, 1000, 1000 }, 1000);
        EXPECT_TRUE(GrDeviceFlush(m_device));
    }
    // texOp 0 draws an opaque layer, 3 a blended one.
    HGrMaterial Material (unsigned sortOrder, uint32_t texFlags = 0, uint32_t texOp = 0, uint32_t materialFlags = 0) { return MakeMaterial(sortOrder, texFlags, texOp, materialFlags); }
    // A model of one triangle at depth z, placed with the identity and
    // bound to the current view.
    HGrModel Model (HGrMaterial material, float z) {
        HGrGeoset g = Keep(TriangleAt(z));
        HGrModel model = GrModelCreate(1, &g, &material, nullptr, nullptr);
        m_models.push_back(model);
        // The world transform is shared state that a test may have moved, so it is reset before
        // the model takes it.
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
        // The binding holds the view current at this moment. A test that changes the view later
        // must bind again for this model to follow.
        GrModelBindTransform(model);
        return model;
    }
    GrSubmodel * Sub (HGrModel model) { return IGrModelGetSubmodel(IGrModelFromHandle(model), 0); }
    // Renders and submits; the batches the back end received.
    std::vector<Batch> Render (std::vector<HGrModel> models, uint32_t flags = 0) {
        // The reset comes before the render, so the batches returned belong to this call alone.
        GrRecordReset();
        GrDeviceRenderModels(m_device, (unsigned)models.size(), models.data(), flags);
        EXPECT_TRUE(GrDeviceFlush(m_device));
        return Batches();
    }
    std::vector<uint32_t> DrawnModels (const std::vector<Batch> & batches) {
        std::vector<uint32_t> ids;
        for (const Batch & b : batches)
            for (const GrRecordedCmd & r : b.records)
                if (r.type == DDI_CMD_DRAW_GEOSET || r.type == DDI_CMD_DRAW_DYNAMIC)
                    ids.push_back(r.payload[0]);
        return ids;
    }
    // A zone of its own with count directional lights.
    HGrLightZone ZoneWithLights (unsigned count) {
        // The tests count light bits exactly, so the zone must hold no lights beyond those created
        // here.
        HGrLightZone zone = GrLightZoneCreate(GR_LIGHTZONE_NO_DEFAULT);
        m_zones.push_back(zone);
        for (unsigned i = 0; i < count; ++i)
            m_lights.push_back(GrLightCreateInZone(zone, GR_LIGHT_DIRECTIONAL, WHITE, 1));
        return zone;
    }
};

} // namespace

TEST_F(GrRenderTest, OpaqueEntriesShareOneShaderAndCollageInViewOrder) {
    HGrMaterial opaque = Material(1);
    HGrModel first = Model(opaque, 10);
    // A second view state for the second model.
    GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, -1 });
    HGrModel second = Model(opaque, 10);
    GrSubmodel * a = Sub(first);
    GrSubmodel * b = Sub(second);
    // The second model is passed first, so the expected order comes from the view ids and not from
    // the order of the call.
    std::vector<Batch> batches = Render({ second, first });
    ASSERT_EQ(batches.size(), 1u);
    const GrSubmodel * lo = a->viewId < b->viewId ? a : b;
    const GrSubmodel * hi = lo == a ? b : a;
    ASSERT_NE(lo->viewId, hi->viewId);
    float nearest = a->distance < b->distance ? a->distance : b->distance;
    // 144 bytes: the header, one shader, one collage and two draws. A draw is 48 because its ten
    // payload words take 40 and 8 more precede them; the header's two words make 16 the same way.
    EXPECT_EQ(batches[0].header, (std::vector<uint32_t>{ 0, 16 + 16 + 16 + 48 + 48 }));
    ASSERT_EQ(Types(batches[0]), (std::vector<uint32_t>{ DDI_CMD_SET_SHADER, DDI_CMD_SET_COLLAGE, DDI_CMD_DRAW_GEOSET, DDI_CMD_DRAW_GEOSET }));
    EXPECT_EQ(batches[0].records[0].payload, (std::vector<uint32_t>{ a->shaderId, a->shaderFlags }));
    EXPECT_EQ(batches[0].records[1].payload, (std::vector<uint32_t>{ a->collageId, FloatBits(nearest) }));
    for (unsigned i = 0; i < 2; ++i) {
        const GrSubmodel * s = i ? hi : lo;
        // Both draws carry segment 1, as sort order 1 does not split entries, and light mask 0, as
        // the material is unlit.
        EXPECT_EQ(batches[0].records[2 + i].payload, (std::vector<uint32_t>{ s->modelId, 0, s->geosetId, s->viewId, s->materialFlags, 0xffffffff, 1, 0, PtrWord(s->constants.Ptr()), 0 })) << i;
    }
}

TEST_F(GrRenderTest, TranslucentEntriesDrawFarToNearEachInItsSegment) {
    HGrMaterial blended = Material(5, 0, 3);
    HGrModel near = Model(blended, 10);
    HGrModel far = Model(blended, 30);
    HGrModel middle = Model(blended, 20);
    // Neither the order passed, 10, 30, 20, nor its reverse is the expected 30, 20, 10, so only
    // sorting by distance can pass.
    std::vector<Batch> batches = Render({ near, far, middle });
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Types(batches[0]), (std::vector<uint32_t>{ DDI_CMD_SET_SHADER, DDI_CMD_SET_COLLAGE, DDI_CMD_DRAW_GEOSET, DDI_CMD_DRAW_GEOSET, DDI_CMD_DRAW_GEOSET }));
    EXPECT_EQ(DrawnModels(batches), (std::vector<uint32_t>{ Sub(far)->modelId, Sub(middle)->modelId, Sub(near)->modelId }));
    // Word 6 is the segment: sharing one shader and collage does not merge far-first entries.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(batches[0].records[2 + i].payload[6], i + 1);
    // The collage's depth is that of its nearest entry.
    EXPECT_EQ(batches[0].records[1].payload[1], FloatBits(Sub(near)->distance));
}

TEST_F(GrRenderTest, GroupsDrawInSortOrderWithStateChangesOnly) {
    HGrMaterial late = Material(12);
    HGrMaterial early = Material(2, 0, 0, 0x2000);
    HGrMaterial lateOther = Material(13, 0x40000);
    HGrModel a = Model(late, 10);
    HGrModel b = Model(early, 10);
    HGrModel c = Model(lateOther, 10);
    uint32_t color = 0xff804020;
    GrModelSetColor(b, &color);
    std::vector<Batch> batches = Render({ a, b, c });
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(DrawnModels(batches), (std::vector<uint32_t>{ Sub(b)->modelId, Sub(a)->modelId, Sub(c)->modelId }));
    // Sort orders 2, 12 and 13: three segments; half colour for 0x2000.
    std::vector<uint32_t> segments;
    for (const GrRecordedCmd & r : batches[0].records) {
        if (r.type == DDI_CMD_DRAW_GEOSET)
            segments.push_back(r.payload[6]);
        if (r.type == DDI_CMD_DRAW_GEOSET && r.payload[0] == Sub(b)->modelId) {
            // 0xff804020 shifted right by one is 0x7fc02010; the mask then clears the bit that
            // 0xff pushed into the next byte, giving 0x7f402010.
            EXPECT_EQ(r.payload[5], 0x7f402010u);
        }
    }
    // Sort orders 12 and 13 have the same sort type, yet the change of order alone starts a new
    // segment.
    EXPECT_EQ(segments, (std::vector<uint32_t>{ 1, 2, 3 }));
    unsigned shaders = 0;
    for (const GrRecordedCmd & r : batches[0].records)
        shaders += r.type == DDI_CMD_SET_SHADER;
    // One shader set at the start and at each change, in drawing order.
    EXPECT_EQ(shaders, 1u + (Sub(a)->shaderId != Sub(b)->shaderId) + (Sub(c)->shaderId != Sub(a)->shaderId));
}

TEST_F(GrRenderTest, SortOrderSixteenDrawsOnlyInItsOwnPass) {
    HGrModel plain = Model(Material(1), 10);
    HGrModel last = Model(Material(16, 0, 3), 10);
    // Render itself tests only bit 0x1 and hands the flags on to the queuing step, so it is there
    // that 0x2 picks the entries of sort order 16.
    EXPECT_EQ(DrawnModels(Render({ plain, last })), (std::vector<uint32_t>{ Sub(plain)->modelId }));
    EXPECT_EQ(DrawnModels(Render({ plain, last }, 0x2)), (std::vector<uint32_t>{ Sub(last)->modelId }));
}

TEST_F(GrRenderTest, CulledHiddenAndEmptyModelsDrawNothing) {
    HGrModel behind = Model(Material(1), -50);
    HGrModel hidden = Model(Material(1), 10);
    GrModelSetVisible(hidden, false);
    // With no entry queued, not even a batch header is written.
    EXPECT_TRUE(Render({ behind, hidden }).empty());
    GrRecordReset();
    GrDeviceRenderModels(m_device, 0, nullptr, 0);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    EXPECT_TRUE(Batches().empty());
}

TEST_F(GrRenderTest, LightSlotsRunningOutSplitTheBatch) {
    HGrMaterial lit = Material(1, TEXFLAG_LIT);
    HGrModel a = Model(lit, 10);
    HGrModel b = Model(lit, 10);
    // Two zones of 20 lights need 40 slots, more than the 32 bits of a light mask, though the
    // models otherwise share all their state.
    HGrLightZone zoneA = ZoneWithLights(20);
    HGrLightZone zoneB = ZoneWithLights(20);
    GrModelSetLightZone(1, &a, zoneA);
    GrModelSetLightZone(1, &b, zoneB);
    std::vector<Batch> batches = Render({ a, b });
    ASSERT_EQ(batches.size(), 2u);
    for (const Batch & batch : batches) {
        // The second batch repeats the shader and collage although they are unchanged, since each
        // batch sets its own state.
        ASSERT_EQ(Types(batch), (std::vector<uint32_t>{ DDI_CMD_SET_SHADER, DDI_CMD_SET_COLLAGE, DDI_CMD_DRAW_GEOSET }));
        EXPECT_EQ(std::popcount(batch.records[2].payload[7]), 20);
        EXPECT_EQ(batch.header[1], 16u + 16 + 16 + 48);
    }
    // The lights precede the batch that uses them.
    unsigned lightsBeforeFirst = 0;
    for (const GrRecordedCmd & cmd : GrRecordCommands()) {
        if (cmd.type == DDI_CMD_DRAW_BATCH)
            break;
        lightsBeforeFirst += cmd.type == DDI_CMD_SET_LIGHT;
    }
    // A lower limit, because selection for the second entry also runs before the first header and
    // may send lights of its own.
    EXPECT_GE(lightsBeforeFirst, 20u);
}

TEST_F(GrRenderTest, UnlitShadersDrawWithoutLights) {
    HGrModel unlit = Model(Material(1), 10);
    HGrModel lit = Model(Material(1, TEXFLAG_LIT), 10);
    HGrLightZone zone = ZoneWithLights(3);
    HGrModel both[2] = { unlit, lit };
    // Both models get the same zone, so only the shader's lit flag can make their masks differ.
    // The unlit entry does not split the batch.
    GrModelSetLightZone(2, both, zone);
    std::vector<Batch> batches = Render({ unlit, lit });
    ASSERT_EQ(batches.size(), 1u);
    for (const GrRecordedCmd & r : batches[0].records) {
        if (r.type != DDI_CMD_DRAW_GEOSET)
            continue;
        EXPECT_EQ(std::popcount(r.payload[7]), r.payload[0] == Sub(lit)->modelId ? 3 : 0);
    }
}

TEST_F(GrRenderTest, DynamicGeometryDrawsFromItsOwnRecord) {
    HGrDynaset dynaset = GrDynasetCreate(GR_FVF_POSITION, 0);
    auto * v = static_cast<MathVec3 *>(GrDynasetLockVertices(dynaset, 3));
    v[0] = { -1, -1, 10 };
    v[1] = { -1, 2, 10 };
    v[2] = { 2, -1, 10 };
    // The corners passed here enclose the three vertices written above.
    GrDynasetUnlockVertices(dynaset, { -1, -1, 10 }, { 2, 2, 10 });
    HGrMaterial material = Material(1);
    // A dynaset handle goes in where a geoset handle is expected; the entry then carries a
    // dynamicId.
    HGrGeoset geometry = reinterpret_cast<HGrGeoset>(dynaset);
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    m_models.push_back(model);
    GrModelSetTransform(model, 0);
    GrModelBindTransform(model);
    std::vector<Batch> batches = Render({ model });
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].records.back().type, (uint32_t)DDI_CMD_DRAW_DYNAMIC);
    // Word 2 holds the dynamic geometry's id in place of a geoset id.
    EXPECT_EQ(batches[0].records.back().payload[2], Sub(model)->dynamicId);
    // The dynaset was never given to the fixture's Keep, so the test closes it.
    HandleClose(dynaset);
}

TEST_F(GrRenderTest, QueuedModelsChangeOnlyAfterTheSubFrame) {
    const std::string queued = "!InRender(model)";
    HGrModel model = Model(Material(1), 10);
    // Rebinding stands for any change to the model; the call gives back the text of the assertion
    // it raises.
    auto change = [&] { return AssertionOf([&] { GrModelBindTransform(model); }); };
    // Calls the device directly, since the fixture's Render would flush and end the sub-frame
    // under test.
    GrDeviceRenderModels(m_device, 1, &model, 0);
    EXPECT_EQ(change(), queued);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    EXPECT_EQ(change(), "");
    // Queued twice in one sub-frame: free after its one end.
    GrDeviceRenderModels(m_device, 1, &model, 0);
    GrDeviceRenderModels(m_device, 1, &model, 0);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    EXPECT_EQ(change(), "");
    // Queued again after a flush: held again.
    GrDeviceRenderModels(m_device, 1, &model, 0);
    EXPECT_EQ(change(), queued);
    // Also queued on a second device: held until both sub-frames end, in
    // either order.
    HGrDevice second = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_TRUE(second);
    GrDeviceRenderModels(second, 1, &model, 0);
    GrDeviceRenderModels(second, 1, &model, 0);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    EXPECT_EQ(change(), queued);
    EXPECT_TRUE(GrDeviceFlush(second));
    EXPECT_EQ(change(), "");
    GrDeviceRenderModels(m_device, 1, &model, 0);
    GrDeviceRenderModels(second, 1, &model, 0);
    EXPECT_TRUE(GrDeviceFlush(second));
    EXPECT_EQ(change(), queued);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    EXPECT_EQ(change(), "");
    // A device closed ends its sub-frame.
    GrDeviceRenderModels(second, 1, &model, 0);
    EXPECT_EQ(change(), queued);
    HandleClose(second);
    EXPECT_EQ(change(), "");
}

TEST_F(GrRenderTest, CountersFollowTheQueue) {
    HGrModel a = Model(Material(1), 10);
    HGrModel b = Model(Material(1), -10);
    // The counters are read first and compared by difference, as earlier work in the frame may
    // have raised them. The model at -10 is culled: it counts as a model but adds no drawn
    // submodel and no triangle.
    uint32_t calls = GrPerfGetCounter(GR_COUNTER_RENDER_CALLS, GR_PERIOD_CURRENT_FRAME);
    uint32_t models = GrPerfGetCounter(GR_COUNTER_MODELS, GR_PERIOD_CURRENT_FRAME);
    uint32_t drawn = GrPerfGetCounter(GR_COUNTER_SUBMODELS_DRAWN, GR_PERIOD_CURRENT_FRAME);
    uint32_t triangles = GrPerfGetCounter(GR_COUNTER_TRIANGLES, GR_PERIOD_CURRENT_FRAME);
    (void)Render({ a, b });
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_RENDER_CALLS, GR_PERIOD_CURRENT_FRAME), calls + 1);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_MODELS, GR_PERIOD_CURRENT_FRAME), models + 2);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_SUBMODELS_DRAWN, GR_PERIOD_CURRENT_FRAME), drawn + 1);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_TRIANGLES, GR_PERIOD_CURRENT_FRAME), triangles + 1);
    EXPECT_EQ(IGrDeviceFromHandle(m_device)->m_layerTriangles[0], 1.0f);
}

TEST_F(GrRenderTest, DepthRowsGiveEachVertexsDepthTerm) {
    HGrModel model = Model(Material(1), 10);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, 0, 5 });
    // The model keeps the identity from its creation until the moved world transform is set on it.
    GrModelSetTransform(model, 0);
    const float(*rows)[4] = nullptr;
    (void)Render({ model });
    DdiViewGetDepthRows(Sub(model)->viewId, Sub(model)->modelId, 0, &rows);
    // w' = z / 1000 of the moved point: row (0, 0, 1/1000, 5/1000).
    EXPECT_FLOAT_EQ(rows[0][2], 0.001f);
    // For the triangle's z of 10 the row gives 10/1000 + 5/1000 = 0.015, the depth 15 over the far
    // distance 1000.
    EXPECT_FLOAT_EQ(rows[0][3], 0.005f);
}

TEST_F(GrRenderTest, EntriesCarryTheModelsLightZone) {
    HGrModel model = Model(Material(1, TEXFLAG_LIT), 10);
    HGrLightZone zone = ZoneWithLights(2);
    GrLightZoneSelect(zone);
    GrModelUseCurrentLightZone(1, &model);
    // The default zone is selected again before the render, so the lights must come from the zone
    // the model holds and not from the current one.
    IGrLightZoneSelectDefault();
    std::vector<Batch> batches = Render({ model });
    EXPECT_EQ(Sub(model)->lightZone, IGrLightZoneFromHandle(zone));
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(std::popcount(batches[0].records.back().payload[7]), 2);
}

TEST_F(GrRenderTest, BoundsMoveWithTheCombinedMatrices) {
    HGrModel model = Model(Material(1), 10);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 5, 0, 0 });
    GrModelSetTransform(model, 0);
    unsigned count = 0;
    const GrSphere * spheres = nullptr;
    // No render comes between the move and this call, so the bounds must not wait for one.
    IGrModelGetBounds(IGrModelFromHandle(model), &count, &spheres);
    ASSERT_EQ(count, 1u);
    // The triangle's bound centre (0.5, 0.5, 10) moved by (5, 0, 0).
    EXPECT_FLOAT_EQ(spheres[0].x, 5.5f);
    EXPECT_FLOAT_EQ(spheres[0].z, 10);
    EXPECT_FLOAT_EQ(Sub(model)->bound.centre.x, 5.5f);
}

// A model's visibility is kept from frame to frame only while its bound,
// its view and the view's occluders stay: each change shows at the next
// frame, also when a new view is built where a given-back one stood.
TEST_F(GrRenderTest, CullingFollowsMovesViewsAndOccludersFromFrameToFrame) {
    HGrModel model = Model(Material(1), 10);
    const uint32_t id = Sub(model)->modelId;
    const std::vector<uint32_t> drawn = { id }, none;
    // Kept to prove below that a later view reuses this very record.
    const GrViewState * first = IGrTransformGetCurrent();
    EXPECT_EQ(DrawnModels(Render({ model })), drawn);
    // The same call with nothing changed: a kept visibility must give the same answer.
    EXPECT_EQ(DrawnModels(Render({ model })), drawn);

    // Moved behind the eye and back.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    // The triangle at 10 moves to -50.
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, 0, -60 });
    GrModelSetTransform(model, 0);
    EXPECT_EQ(DrawnModels(Render({ model })), none);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    EXPECT_EQ(DrawnModels(Render({ model })), drawn);

    // Bound to views that leave it behind the eye: the second is built
    // in the record the first view left, while the model last culled
    // against that record.
    GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, -30 });
    // Rebinding takes the model off the first view, which frees that record for the next view to
    // be built in.
    GrModelBindTransform(model);
    GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, -1 });
    // Without this reuse the case would test nothing: a check by record address alone would take
    // the new view for the old one. The translations add up, so the triangle lies at 10 - 31 =
    // -21.
    ASSERT_EQ(IGrTransformGetCurrent(), first);
    GrModelBindTransform(model);
    EXPECT_EQ(DrawnModels(Render({ model })), none);
    // Hidden while its view changed, shown again in it.
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrModelBindTransform(model);
    EXPECT_EQ(DrawnModels(Render({ model })), drawn);
    // The model was last drawn visible. While it is hidden the view moves it to -20, so showing it
    // again must cull it afresh and not bring back the old answer.
    GrModelSetVisible(model, false);
    GrTransformTranslate(GR_TRANSFORM_VIEW, { 0, 0, -30 });
    GrModelBindTransform(model);
    EXPECT_EQ(DrawnModels(Render({ model })), none);
    GrModelSetVisible(model, true);
    EXPECT_EQ(DrawnModels(Render({ model })), none);

    // Back in front, then an occluder between it and the eye added to the
    // view it holds.
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrModelBindTransform(model);
    EXPECT_EQ(DrawnModels(Render({ model })), drawn);
    // The quad at depth 5 spans 100 to each side and covers the triangle at depth 10, which
    // reaches no further than 2 from the axis.
    const MathVec3 quad[1][4] = { { { -100, -100, 5 }, { 100, -100, 5 }, { 100, 100, 5 }, { -100, 100, 5 } } };
    // The model is not bound again: the view record stays the same and only its occluders change.
    GrTransformAddOccluders(1, quad);
    EXPECT_EQ(DrawnModels(Render({ model })), none);
}
