#include "engine/model/mdldebug.h"

#include "base/rtl/exe/filetestutil.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdltestmodel.h"
#include "engine/model/mdltexlocal.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MdlDebugColors, SubmodelCountColours) {
    const struct {
        unsigned n;
        uint32_t color;
    } cases[] = { { 0, 0xffffffff }, { 2, 0xff99ff99 }, { 5, 0xff00ff00 }, { 8, 0xff99ff00 }, { 10, 0xffffff00 }, { 13, 0xffff6600 }, { 15, 0xffff0000 }, { 40, 0xffff0000 } };
    for (const auto & c : cases)
        EXPECT_EQ(IMdlDebugSubmodelColor(c.n), c.color) << c.n;
}

TEST(MdlDebugColors, BoneCountColours) {
    const uint32_t want[] = { 0xffffffff, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xffff0000 };
    for (uint32_t n = 1; n <= 6; ++n)
        EXPECT_EQ(IMdlDebugBoneCountColor(n), want[n - 1]) << n;
}

class MdlDebugTest : public MdlModelTest {
protected:
    void Collision (FileId id, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> & chunks) {
        HFile f = FileOpenIdStream(nullptr, id, MODEL_STREAM_COLLISION, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        const std::vector<uint8_t> bytes = mdlwriter::RiffFile(MODEL_RIFF_TYPE, chunks);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    static unsigned Vertices (HGrModel model, unsigned submodel) { return IGrGeosetGetVertexCount(static_cast<CIGrGeoset *>(IGrModelGetSubmodelGeometry(IGrModelFromHandle(model), submodel))); }
    static CIGrGeoset * Geoset (HGrModel model, unsigned submodel) { return static_cast<CIGrGeoset *>(IGrModelGetSubmodelGeometry(IGrModelFromHandle(model), submodel)); }
    // A submodel's vertices as the back end reads them.
    template <class TVertex>
    static std::vector<TVertex> Read (HGrModel model, unsigned submodel, uint32_t fvf) {
        unsigned count = 0;
        const void * vertices = nullptr;
        uint32_t format = 0;
        DdiGeosetGetVertices(IGrGeosetGetId(Geoset(model, submodel)), &count, &vertices, &format);
        EXPECT_EQ(format, fvf);
        EXPECT_EQ(GrFvfGetStride(format), sizeof(TVertex));
        if (format != fvf || GrFvfGetStride(format) != sizeof(TVertex))
            return {};
        std::vector<TVertex> v(count);
        memcpy(v.data(), vertices, sizeof(TVertex) * count);
        return v;
    }
    static unsigned Submodels (HGrModel model) { return IGrModelGetSubmodelCount(IGrModelFromHandle(model)); }
};

TEST_F(MdlDebugTest, DisplayModeTwoColoursAndLeavesFixedColoursOnExit) {
    Store(0x7601, ModelFile());
    HModel model = Create(0x7601);
    IModel * r = IModelFromHandle(model);
    ModelSetDebugDisplay(model, 2);
    EXPECT_TRUE(r->m_flags & MODEL_FLAG_FIXED_MATERIALS);
    EXPECT_EQ(IGrModelGetSubmodel(IGrModelFromHandle(r->m_grModel), 0)->color, IMdlDebugSubmodelColor(2));
    EXPECT_EQ(r->m_debugDisplay, 2u);
    ModelSetDebugDisplay(model, 0);
    EXPECT_FALSE(r->m_flags & MODEL_FLAG_FIXED_MATERIALS);
    ModelSetDebugDisplay(model, 7);
    EXPECT_EQ(r->m_debugDisplay, 0u);
    HandleClose(model);
}

// The six faces of a cube make a closed box of 12 triangles in a hull
// overlay coloured by its kind.
TEST_F(MdlDebugTest, ACubeHull) {
    Store(0x7602, ModelFile());
    std::vector<uint32_t> w = { 1, 1, 0, 6 };
    // Inside where n . p + d >= 0.
    const float planes[6][4] = { { 1, 0, 0, 10 }, { -1, 0, 0, 10 }, { 0, 1, 0, 10 }, { 0, -1, 0, 10 }, { 0, 0, 1, 10 }, { 0, 0, -1, 10 } };
    std::vector<uint8_t> bytes((const uint8_t *)w.data(), (const uint8_t *)(w.data() + w.size()));
    bytes.insert(bytes.end(), (const uint8_t *)planes, (const uint8_t *)planes + sizeof(planes));
    // After the create, whose load writes the file's own stream.
    HModel model = Create(0x7602);
    Collision(0x7602, { { MODEL_CHUNK_COLLISION_PLANES, bytes } });
    IModel * r = IModelFromHandle(model);
    ModelSetDebugOverlay(model, 1);
    ASSERT_TRUE(r->m_grEffectModel);
    ASSERT_EQ(Submodels(r->m_grEffectModel), 1u);
    EXPECT_EQ(Vertices(r->m_grEffectModel, 0), 36u);
    EXPECT_EQ(IGrModelGetSubmodel(IGrModelFromHandle(r->m_grEffectModel), 0)->color, 0x60cf6060u);
    // The update submits it with the model.
    TArray<HGrModel> list;
    ModelForceFullTextures(true);
    ModelUpdate(model, 0, &list, 0);
    ModelForceFullTextures(false);
    EXPECT_EQ(list[list.Count() - 1], r->m_grEffectModel);
    ModelSetDebugOverlay(model, 0);
    EXPECT_FALSE(r->m_grEffectModel);
    HandleClose(model);
}

// Points A, B, C (ending its chain) and the single point D: two segments
// and one square; a point ending the list starts no segment.
TEST_F(MdlDebugTest, PathOutlines) {
    Store(0x7603, ModelFile());
    auto point = [] (uint8_t flags, uint8_t narrow, float x, float y) {
        std::vector<uint8_t> r(16, 0);
        r[1] = flags;
        r[2] = narrow;
        const float p[3] = { x, y, 0 };
        memcpy(&r[4], p, 12);
        return r;
    };
    std::vector<uint8_t> records = { 2, 0, 0, 0, 5, 0, 0, 0 };
    for (const auto & p : { point(0, 0, 0, 0), point(0, 0, 100, 0), point(2, 0, 100, 100), point(1, 0, 50, 50), point(0, 1, 0, 100) })
        records.insert(records.end(), p.begin(), p.end());
    HModel model = Create(0x7603);
    Collision(0x7603, { { MODEL_CHUNK_COLLISION_POINTS, records } });
    IModel * r = IModelFromHandle(model);
    ModelSetDebugOverlay(model, 4);
    ASSERT_TRUE(r->m_grEffectModel);
    // Wide segments and the single square; no narrow segment.
    ASSERT_EQ(Submodels(r->m_grEffectModel), 2u);
    EXPECT_EQ(Vertices(r->m_grEffectModel, 0), 8u);
    EXPECT_EQ(Vertices(r->m_grEffectModel, 1), 4u);
    // Without collision data: no overlay model.
    Store(0x7601, ModelFile());
    HModel other = Create(0x7601);
    ASSERT_TRUE(ModelIsReady(other));
    ModelSetDebugOverlay(other, 4);
    EXPECT_FALSE(IModelFromHandle(other)->m_grEffectModel);
    // Bounds and sound markers.
    ModelSetDebugOverlay(other, 7);
    EXPECT_TRUE(IModelFromHandle(other)->m_grEffectModel);
    ModelSetDebugOverlay(other, 10);
    ASSERT_TRUE(IModelFromHandle(other)->m_grEffectModel);
    EXPECT_EQ(Submodels(IModelFromHandle(other)->m_grEffectModel), 2 * IModelFromHandle(other)->m_skel->m_soundEventCount);
    HandleClose(other);
    HandleClose(model);
}

// A geoset of 100 vertices with normals and tangents gives 400 line
// vertices and 600 indices; the other geoset, without tangents, normal
// lines only. Each line's second vertex is moved by 4 times the vector.
TEST_F(MdlDebugTest, NormalLinesOverTheWholeModel) {
    ModelFile file;
    mdlwriter::Geoset & big = file.geometry.geosets[0];
    big = mdlwriter::Grid(9, 9);
    big.material = 0;
    big.flags |= 0x8;
    for (unsigned i = 0; i < big.VertexCount(); ++i)
        big.tangents.insert(big.tangents.end(), { 1, 0, 0 });
    Store(0x7604, file);
    HModel model = Create(0x7604);
    ASSERT_TRUE(ModelIsReady(model));
    IModel * r = IModelFromHandle(model);
    ModelSetDebugOverlay(model, 5);
    ASSERT_TRUE(r->m_grEffectModel);
    EXPECT_TRUE(r->m_flags & MODEL_FLAG_OVERLAY_SKELETON);
    ASSERT_EQ(Submodels(r->m_grEffectModel), Submodels(r->m_grModel));
    EXPECT_EQ(Vertices(r->m_grEffectModel, 0), 400u);
    EXPECT_EQ(IGrGeosetGetIndexCount(Geoset(r->m_grEffectModel, 0)), 600u);
    EXPECT_EQ(Vertices(r->m_grEffectModel, 1), 8u);
    EXPECT_EQ(IGrModelGetSubmodel(IGrModelFromHandle(r->m_grEffectModel), 0)->material, IGrMaterialFromHandle(IMdlTexStatics().whiteFlagMtl));
    struct Vertex {
        float x, y, z;
        float normal[3], tangent[3], uv[2];
    };
    // One group: no group word.
    const std::vector<Vertex> p = Read<Vertex>(r->m_grEffectModel, 0, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_TEXCOORD0);
    ASSERT_EQ(p.size(), 400u);
    // Vertex 1 of the grid is (1, 0, 0): its normal line, then its
    // tangent line after the 100 normal lines.
    EXPECT_EQ(p[2].x, 1);
    EXPECT_EQ(p[3].z, -4);
    EXPECT_EQ(p[202].x, 1);
    EXPECT_EQ(p[203].x, 5);
    ModelSetDebugOverlay(model, 0);
    EXPECT_FALSE(r->m_flags & MODEL_FLAG_OVERLAY_SKELETON);
    HandleClose(model);
}

// Vertex groups coloured by bone count: a group of one bone white, of two
// red; the copy keeps positions and group words.
TEST_F(MdlDebugTest, VertexGroupColours) {
    ModelFile file;
    mdlwriter::Geoset & g = file.geometry.geosets[0];
    // Grid(2, 2): nine vertices, the first four of one bone, the rest of two.
    g.groupVertices = { 4, 5 };
    g.boneCounts = { 1, 2 };
    g.boneIndices = { 3, 3, 4 };
    Store(0x7605, file);
    HModel model = Create(0x7605);
    ASSERT_TRUE(ModelIsReady(model));
    IModel * r = IModelFromHandle(model);
    ModelSetDebugOverlay(model, 6);
    ASSERT_TRUE(r->m_grEffectModel);
    EXPECT_TRUE(r->m_flags & MODEL_FLAG_OVERLAY_SKELETON);
    ASSERT_EQ(Submodels(r->m_grEffectModel), Submodels(r->m_grModel));
    EXPECT_EQ(IGrGeosetGetFvf(Geoset(r->m_grEffectModel, 0)), 0xbu);
    EXPECT_EQ(IGrModelGetSubmodel(IGrModelFromHandle(r->m_grEffectModel), 0)->material, IGrMaterialFromHandle(IMdlTexStatics().fallbackMtl));
    struct Vertex {
        float x, y, z;
        uint32_t group, color;
    };
    const std::vector<Vertex> v = Read<Vertex>(r->m_grEffectModel, 0, 0xb);
    ASSERT_EQ(v.size(), 9u);
    EXPECT_EQ(v[1].x, 1);
    EXPECT_EQ(v[0].color, 0xffffffffu);
    EXPECT_EQ(v[3].color, 0xffffffffu);
    EXPECT_EQ(v[4].color, 0xffff0000u);
    EXPECT_EQ(v[8].color, 0xffff0000u);
    // The copies are kept with the geometry: a second overlay makes none.
    ModelSetDebugOverlay(model, 6);
    EXPECT_EQ(Geoset(r->m_grEffectModel, 0), IGrGeosetFromHandle(r->m_geom->m_debugGroups[0]));
    HandleClose(model);
}

} // namespace
