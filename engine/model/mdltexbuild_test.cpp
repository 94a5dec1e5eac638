#include "engine/model/mdltexlocal.h"

#include "base/rtl/exe/filetestutil.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatcode.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/img/img.h"
#include "engine/gr/writer/grwriter.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdltesteffects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned METRIC_CAPS = 19;
const uint32_t CLEAR_GREEN = 0x8000ff00;

struct Layer {
    uint32_t op;
    uint32_t flags;
    int32_t coord = 0;
    uint32_t texIndex = 0;
};

// A geometry in memory with layered materials of the given layers, and
// the set the builders make of it for a key. Materials are interned in
// the graphics core, so a built material equals the one the rules name
// exactly when it is the same object.
class MdlTexBuildTest : public testing::Test {
public:
    HGrDevice m_device = nullptr;
    ModelGeom * m_geom = nullptr;
    IMdlTexMtlSet * m_set = nullptr;
    std::vector<HGrMaterial> m_expected;

    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(m_device);
        IMdlTexInitStatics();
        m_geom = IMdlGeomCreate(L"c:\\art\\models\\thing.mdl");
        m_geom->m_textureNames = { L"a.dds", L"b.dds", L"c.dds", L"d.dds" };
        IMdlDataAddRef(m_geom);
    }
    void TearDown () override {
        Release();
        for (HGrMaterial m : m_expected)
            HandleCloseSafe(m);
        IMdlDataRelease(m_geom, true);
        IMdlTexShutdown();
        ModelSetTextureMode(0);
        (void)GrDeviceFlush(m_device);
        HandleClose(m_device);
        GrRecordReset();
    }
    void Release () {
        if (m_set) {
            IMdlTexReleaseMtlSet(m_geom, m_set);
            m_set = nullptr;
        }
        IMdlTexFlushMtlSets();
    }
    void Caps (uint32_t caps) {
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, METRIC_CAPS, caps);
        ASSERT_EQ(GrDeviceGetMetric(m_device, METRIC_CAPS), caps);
    }
    void AddMaterial (uint32_t materialFlags, uint32_t sort, uint32_t program, const std::vector<Layer> & layers) {
        m_geom->m_layeredMaterials.insert(m_geom->m_layeredMaterials.end(), { materialFlags, 0, (uint32_t)layers.size(), sort, 0, 0, program });
        for (const Layer & l : layers) {
            m_geom->m_layers[MODEL_LAYER_TEX_FLAGS].push_back((int32_t)l.flags);
            m_geom->m_layers[MODEL_LAYER_TEX_ARRAY].push_back(l.coord);
            m_geom->m_layers[MODEL_LAYER_TRANSFORM_KEY].push_back(0);
            m_geom->m_layers[MODEL_LAYER_ZERO].push_back(0);
            m_geom->m_layers[MODEL_LAYER_TEX_OP].push_back((int32_t)l.op);
            m_geom->m_layers[MODEL_LAYER_TEX_INDEX].push_back((int32_t)l.texIndex);
            m_geom->m_layers[MODEL_LAYER_TEX_TYPE].push_back(6);
        }
    }
    // Builds the set for a key with creation flags 0.
    HGrMaterial Build (uint32_t key, unsigned index = 0) {
        Release();
        uint32_t modelFlags = MODEL_CREATE_SHOW_AT_ONCE;
        HGrTexture sources[MODEL_NUM_TEX_BLITIDS] = {};
        IMdlTexAcquireMtlSet(m_geom, key, sources, 0, &m_set, &modelFlags);
        return IMdlTexSetMaterial(m_set, index);
    }
    HGrTexture Tex (unsigned i) {
        HGrTexture sources[MODEL_NUM_TEX_BLITIDS] = {};
        return IMdlTexLayerTexture(m_geom, i, 6, sources);
    }
    HGrMaterial Plain (std::vector<HGrTexture> tex, std::vector<uint32_t> ops, std::vector<uint32_t> flags, std::vector<int32_t> coords, uint32_t materialFlags, unsigned sort) {
        std::vector<int32_t> transforms(tex.size(), 0);
        HGrMaterial m = GrMaterialCreate((unsigned)tex.size(), tex.data(), ops.data(), flags.data(), coords.data(), transforms.data(), materialFlags, sort);
        m_expected.push_back(m);
        return m;
    }
    HGrMaterial Passes (std::vector<uint32_t> buffer, std::vector<unsigned> stages, std::vector<uint32_t> args, std::vector<HGrTexture> tex, std::vector<uint32_t> colorOps, std::vector<uint32_t> alphaOps, std::vector<uint32_t> flags, uint32_t materialFlags, unsigned sort) {
        std::vector<int32_t> zeros(tex.size(), 0);
        HGrMaterial m = GrMaterialCreatePasses((unsigned)buffer.size(), buffer.data(), stages.data(), (unsigned)tex.size(), args.data(), tex.data(), colorOps.data(), alphaOps.data(), flags.data(), zeros.data(), zeros.data(), materialFlags, sort);
        m_expected.push_back(m);
        return m;
    }
    static CIGrMaterial * Of (HGrMaterial m) { return m ? IGrMaterialFromHandle(m) : nullptr; }
};

TEST_F(MdlTexBuildTest, KeyZeroIsThePlainMaterial) {
    AddMaterial(0x80, 3, 0, { { 0, 0x12 }, { 13, 0x22, 1, 1 } });
    HGrMaterial built = Build(0);
    EXPECT_EQ(Of(built), Of(Plain({ Tex(0), Tex(1) }, { 0, 13 }, { 0x12, 0x22 }, { 0, 1 }, 0x80, 3)));
    // Texture mode 1 turns both bits 0x22 into 0x4, with material flag
    // 0x2000.
    ModelSetTextureMode(1);
    built = Build(0);
    EXPECT_EQ(Of(built), Of(Plain({ Tex(0), Tex(1) }, { 0, 13 }, { 0x12, 0x24 }, { 0, 1 }, 0x80 | 0x2000, 3)));
}

// File flags the graphics core would refuse (an argument without its
// operation argument, the identity texture without one, both colour
// arguments) are dropped, not handed on.
TEST_F(MdlTexBuildTest, LayerFlagsTheCoreRefusesAreDropped) {
    AddMaterial(0x80, 3, 0, { { 0, 0x8 }, { 13, 0x200000 }, { 13, 0x2 | 0x28 } });
    EXPECT_EQ(Of(Build(0)), Of(Plain({ Tex(0), Tex(0), Tex(0) }, { 0, 13, 13 }, { 0, 0, 0 }, { 0, 0, 0 }, 0x80, 3)));
}

TEST_F(MdlTexBuildTest, TranslucentRules) {
    struct Case {
        const char * what;
        uint32_t sort;
        std::vector<Layer> layers;
        std::function<HGrMaterial(MdlTexBuildTest *)> expected;
    } cases[] = {
        { "single pass, first operation 0", 2, { { 0, 0 } }, [] (MdlTexBuildTest * t) { return t->Passes({ 7 }, { 1 }, { 0x201 | 0x20 }, { t->Tex(0) }, { 0 }, { 13 }, { 0 }, 0x80, 11); } },
        { "single pass, dual layers, sort 11", 11, { { 7, 0x22 | 0x1 }, { 13, 0x14 } }, [] (MdlTexBuildTest * t) { return t->Passes({ 7 }, { 2 }, { 0x601 | 0x2, 1 }, { t->Tex(0), t->Tex(0) }, { 13, 13 }, { 13, 0x10 }, { 0, 0x4 }, 0x80, 15); } },
        { "single pass skips layers of all of 0x200022", 2, { { 1, 0 }, { 14, 0x200022 }, { 13, 0 } }, [] (MdlTexBuildTest * t) { return t->Passes({ 7 }, { 2 }, { 0x601 | 0x2, 1 }, { t->Tex(0), t->Tex(0) }, { 13, 13 }, { 13, 0x10 }, { 0, 0 }, 0x80, 15); } },
        { "two layers 0 then 5", 2, { { 0, 0x11 }, { 5, 0x22 } }, [] (MdlTexBuildTest * t) { return t->Passes({ 7 }, { 2 }, { 0xc03, 9 }, { t->Tex(0), t->Tex(0) }, { 13, 19 }, { 0, 0 }, { 0, 0 }, 0x80, 11); } },
        { "all additive", 2, { { 3, 0x80 }, { 3, 0 } }, [] (MdlTexBuildTest * t) { return t->Plain({ t->Tex(0), t->Tex(0) }, { 4, 4 }, { 0x80 | 0x12, 0x12 }, { 0, 0 }, 0x80, 11); } },
        { "otherwise the generic builder", 4, { { 3, 0x11 }, { 8, 0 } }, [] (MdlTexBuildTest * t) { return t->Plain({ t->Tex(0), t->Tex(0) }, { 3, 8 }, { 0x11, 0 }, { 0, 0 }, 0x80, 4); } },
    };
    for (const Case & c : cases) {
        m_geom->m_layeredMaterials.clear();
        for (auto & column : m_geom->m_layers)
            column.clear();
        AddMaterial(0x80, c.sort, 0, c.layers);
        HGrMaterial built = Build(1);
        EXPECT_EQ(Of(built), Of(c.expected(this))) << c.what;
        EXPECT_TRUE(IMdlTexSetResultFlags(m_set) & MODEL_FLAG_RECOLOR) << c.what;
    }
}

// Pass materials read their coordinate sets from 0 without a gap: a
// layer on set 2 alone leaves the pass rules to the plain material.
TEST_F(MdlTexBuildTest, PassRulesNeedCoordinateSetsFromZero) {
    AddMaterial(0x80, 2, 0, { { 0, 0, 2 } });
    EXPECT_EQ(Of(Build(1)), Of(Plain({ Tex(0) }, { 0 }, { 0 }, { 2 }, 0x80, 2)));
}

TEST_F(MdlTexBuildTest, AMaterialTheDeviceRefusesPassesToTheNextRule) {
    AddMaterial(0x80, 2, 0, { { 0, 0 } });
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 1);
    HGrMaterial built = Build(1);
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
    EXPECT_EQ(Of(built), Of(Plain({ Tex(0) }, { 0 }, { 0 }, { 0 }, 0x80, 2)));
}

TEST_F(MdlTexBuildTest, KeyTwoAddsATransparentLayer) {
    AddMaterial(0x80, 3, 0, { { 4, 0x80, 2 } });
    AddMaterial(0x80, 3, 0, { { 0, 0x80, 2 }, { 13, 0 } });
    EXPECT_EQ(Of(Build(2, 0)), Of(Plain({ Tex(0), IMdlTexStatics().transparent }, { 4, 1 }, { 0x80, 0 }, { 2, -1 }, 0x10, 0)));
    // A first operation 0 gives one white layer.
    EXPECT_EQ(Of(Build(2, 1)), Of(Plain({ IMdlTexStatics().white }, { 0 }, { 0x80 }, { 2 }, 0x10, 0)));
}

TEST_F(MdlTexBuildTest, TheProgramPathByCapabilities) {
    // Two layers, no programs: one pass over layer 1.
    AddMaterial(0x80, 2, 1, { { 0, 0 }, { 13, 0x80, 0, 1 } });
    AddMaterial(0x80, 5, 1, { { 0, 0 }, { 13, 0x80, 0, 1 }, { 7, 0, 0, 2 } });
    AddMaterial(0x80, 5, 2, { { 0, 0 }, { 13, 0, 0, 1 }, { 3, 0, 0, 2 }, { 7, 0, 0, 3 } });
    AddMaterial(0x80, 5, 1, { { 0, 0x14 } });
    Caps(0);
    EXPECT_EQ(Of(Build(0, 0)), Of(Passes({ 0 }, { 1 }, { 0x603 }, { Tex(1) }, { 14 }, { 14 }, { 0x80 }, 0x80, 2)));
    EXPECT_EQ(Of(Build(0, 1)), Of(Passes({ 7, 7 }, { 1, 2 }, { 0xc03, 3, 2 }, { Tex(1), Tex(2), Tex(1) }, { 13, 0, 0x10 }, { 14, 0x15, 14 }, { 0x80, 0x80000, 0x80 | 0x80000 }, 0x80, 5)));
    EXPECT_EQ(Of(Build(0, 2)), Of(Passes({ 7, 4, 7 }, { 1, 2, 2 }, { 0xc03, 3, 2, 3, 2 }, { Tex(1), Tex(2), Tex(1), Tex(3), Tex(1) }, { 13, 0, 0x10, 0, 0x10 }, { 14, 0x10, 14, 0x15, 14 }, { 0, 0x80000, 0x80000, 0x80000, 0x80000 }, 0x80, 5)));
    // One layer yields nothing there: the plain material.
    EXPECT_EQ(Of(Build(0, 3)), Of(Plain({ Tex(0) }, { 0 }, { 0x14 }, { 0 }, 0x80, 5)));
    // Texture mode 1 takes colour operation 14.
    ModelSetTextureMode(1);
    EXPECT_EQ(Of(Build(0, 1)), Of(Passes({ 7, 7 }, { 1, 2 }, { 0xc03, 3, 2 }, { Tex(1), Tex(2), Tex(1) }, { 14, 0, 0x10 }, { 14, 0x15, 14 }, { 0x80, 0x80000, 0x80 | 0x80000 }, 0x80, 5)));
}

// Programs without the glow program: the built-in compiled materials over
// the material's textures, by layer count, opaqueness and texture mode.
TEST_F(MdlTexBuildTest, CompiledMaterialsOfTheProgramPath) {
    AddMaterial(0x80, 2, 1, { { 0, 0 }, { 13, 0, 0, 1 } });
    AddMaterial(0x80, 5, 2, { { 0, 0 }, { 13, 0, 0, 1 } });
    AddMaterial(0x80, 2, 1, { { 0, 0 }, { 13, 0, 0, 1 }, { 14, 0, 0, 2 } });
    Caps(0x8000);
    auto compiled = [this] (unsigned kind, int mode, std::vector<HGrTexture> tex) {
        const std::vector<uint8_t> & data = IMdlTexCompiledMaterial(kind, mode);
        HGrMaterial m = GrMaterialCreateFromData((unsigned)data.size(), data.data(), (unsigned)tex.size(), tex.data(), 0, nullptr, 0x80);
        m_expected.push_back(m);
        EXPECT_TRUE(IGrMaterialIsValid(Of(m)));
        return m;
    };
    EXPECT_EQ(Of(Build(0, 0)), Of(compiled(MDL_COMPILED_TWO_OPAQUE, 0, { Tex(0), Tex(1) })));
    EXPECT_EQ(Of(Build(0, 1)), Of(compiled(MDL_COMPILED_TWO_BLENDED, 0, { Tex(0), Tex(1) })));
    // Three layers take the compiled material in texture mode 1 only.
    EXPECT_EQ(Of(Build(0, 2)), Of(Passes({ 0, 14 }, { 1, 2 }, { 0xc03, 3, 2 }, { Tex(1), Tex(2), Tex(1) }, { 13, 0, 0x10 }, { 14, 0x10, 14 }, { 0, 0x80000, 0x80000 }, 0x80, 2)));
    ModelSetTextureMode(1);
    EXPECT_EQ(Of(Build(0, 0)), Of(compiled(MDL_COMPILED_TWO_OPAQUE, 1, { Tex(0), Tex(1) })));
    EXPECT_EQ(Of(Build(0, 2)), Of(compiled(MDL_COMPILED_THREE, 1, { Tex(0), Tex(1), Tex(2) })));
    // The two of a kind differ only by texture mode.
    for (unsigned kind : { MDL_COMPILED_TWO_OPAQUE, MDL_COMPILED_TWO_BLENDED }) {
        EXPECT_NE(IMdlTexCompiledMaterial(kind, 0), IMdlTexCompiledMaterial(kind, 1));
        EXPECT_EQ(IMdlTexCompiledMaterial(kind, 0).size(), IMdlTexCompiledMaterial(kind, 1).size());
    }
}

// With programs and bit 0x200, two-layer materials of the program path
// are the glow program over both textures, opaque at sort order 2 and
// blended otherwise; three layers take the multi-pass path.
TEST_F(MdlTexBuildTest, GlowProgramOnDevicesWithBothBits) {
    AddMaterial(0x80, 2, 1, { { 0, 0 }, { 13, 0x2, 0, 1 } });
    AddMaterial(0x80, 5, 2, { { 0, 0 }, { 13, 0, 1, 1 } });
    AddMaterial(0x80, 2, 1, { { 0, 0 }, { 13, 0, 0, 1 }, { 14, 0, 0, 2 } });
    Caps(0x8000 | 0x200);
    HGrMaterialProgram glow = IMdlTexStatics().glowProgram;
    ASSERT_TRUE(glow);
    auto program = [this, glow] (uint32_t blend, std::vector<uint32_t> flags, std::vector<int32_t> coords, unsigned sort) {
        const HGrMaterialProgram programs[1] = { glow };
        const unsigned textures[1] = { 2 };
        const HGrTexture tex[2] = { Tex(0), Tex(1) };
        const int32_t transforms[2] = { 0, 0 };
        HGrMaterial m = GrMaterialCreateProgram(1, programs, nullptr, textures, tex, flags.data(), coords.data(), transforms, &blend, 0x80 | 0x1800000, sort);
        m_expected.push_back(m);
        EXPECT_TRUE(GrDeviceValidateMaterial(m_device, m));
        return m;
    };
    EXPECT_EQ(Of(Build(0, 0)), Of(program(0, { 0, 0x2 }, { 0, 0 }, 2)));
    EXPECT_EQ(Of(Build(0, 1)), Of(program(7, { 0, 0 }, { 0, 1 }, 5)));
    EXPECT_EQ(Of(Build(0, 2)), Of(Passes({ 0, 14 }, { 1, 2 }, { 0xc03, 3, 2 }, { Tex(1), Tex(2), Tex(1) }, { 13, 0, 0x10 }, { 14, 0x10, 14 }, { 0, 0x80000, 0x80000 }, 0x80, 2)));
    // Shader model 1.1 code whose constants are the twelve names, the
    // three it reads among the first eight registers.
    const std::vector<uint32_t> & code = IMdlTexGlowCode();
    ASSERT_GE(code.size(), 2u);
    EXPECT_EQ(code.front(), GR_CODE_PS_1_1);
    EXPECT_EQ(code.back(), GR_CODE_END);
    EXPECT_STREQ(MDL_GLOW_CONSTANTS[0], "grConstColor");
    EXPECT_STREQ(MDL_GLOW_CONSTANTS[3], "mdlGlowAnim");
    EXPECT_STREQ(MDL_GLOW_CONSTANTS[4], "mdlGlowColor");
    for (uint32_t token : code) {
        if ((token & 0x80000000) && ((token >> 28) & 7) == GR_REG_CONST) {
            EXPECT_LT(token & 0x7ff, 8u);
        }
    }
}

TEST_F(MdlTexBuildTest, SlotTextures) {
    // Layer 0 on slot 2 (with the next name as its second map), layer 1
    // on slot 3, layer 2 past the names.
    AddMaterial(0x80, 3, 0, { { 0, 0 }, { 13, 0, 0, 1 }, { 13, 0, 0, 4 } });
    m_geom->m_layers[MODEL_LAYER_TEX_TYPE] = { 2 | 0x20, 3, 6 };
    HGrTexture given = GrTextureCreateSolid(&CLEAR_GREEN);
    HGrTexture sources[MODEL_NUM_TEX_BLITIDS] = {};
    sources[3] = given;
    IMdlTexLoadGeometryTextures(m_geom, 0, sources, 0);
    // Slot 2 was loaded with the name after it; slot 3 was given, so the
    // geometry's own is never loaded.
    EXPECT_TRUE(m_geom->m_slotTexs[2]);
    EXPECT_TRUE(m_geom->m_secondTexs[2]);
    EXPECT_TRUE(sources[2]);
    EXPECT_FALSE(m_geom->m_slotTexs[3]);
    EXPECT_EQ(sources[3], given);
    EXPECT_EQ(IMdlTexLayerTexture(m_geom, 4, 6, sources), IMdlTexStatics().missing);
    EXPECT_EQ(IMdlTexLayerTexture(m_geom, 1, 3, sources), given);
    Release();
    uint32_t flags = MODEL_CREATE_SHOW_AT_ONCE;
    IMdlTexAcquireMtlSet(m_geom, 0, sources, 0, &m_set, &flags);
    EXPECT_EQ(Of(IMdlTexSetMaterial(m_set, 0)), Of(Plain({ sources[2], given, IMdlTexStatics().missing }, { 0, 13, 13 }, { 0, 0, 0 }, { 0, 0, 0 }, 0x80, 3)));
    HandleClose(sources[2]);
    HandleClose(given);
}

TEST_F(MdlTexBuildTest, ThePlaceholderTexture) {
    HGrTexture t = IMdlTexCreatePlaceholder(0x40);
    ASSERT_TRUE(t);
    HandleClose(t);
}

TEST_F(MdlTexBuildTest, SetsAreKeyedBySourcesAndFlags) {
    AddMaterial(0x80, 3, 0, { { 0, 0 } });
    HGrTexture sources[MODEL_NUM_TEX_BLITIDS] = {};
    IMdlTexMtlSet * a = nullptr;
    IMdlTexMtlSet * b = nullptr;
    IMdlTexMtlSet * c = nullptr;
    uint32_t shown = MODEL_CREATE_SHOW_AT_ONCE, fading = 0;
    IMdlTexAcquireMtlSet(m_geom, 0, sources, 0, &a, &shown);
    IMdlTexAcquireMtlSet(m_geom, 0, sources, 0, &b, &fading);
    EXPECT_NE(a, b);
    // Reduced textures without flag 0x20.
    EXPECT_EQ(b->creationFlags, 0x2u);
    sources[1] = GrTextureCreateSolid(&CLEAR_GREEN);
    IMdlTexAcquireMtlSet(m_geom, 0, sources, 0, &c, &shown);
    EXPECT_NE(a, c);
    // Acquiring again swaps the current set: the old one is released.
    IMdlTexAcquireMtlSet(m_geom, 0, sources, 0, &a, &shown);
    EXPECT_EQ(a, c);
    EXPECT_EQ(IMdlTexSetRefCount(c), 2u);
    EXPECT_EQ(IMdlTexCachedSetCount(), 1u);
    // Another handle of the same view is the same source; a new view of
    // a modifiable texture is not.
    HGrTexture other[MODEL_NUM_TEX_BLITIDS] = {};
    other[1] = HandleDuplicateAs(sources[1]);
    IMdlTexMtlSet * d = nullptr;
    IMdlTexAcquireMtlSet(m_geom, 0, other, 0, &d, &shown);
    EXPECT_EQ(d, c);
    IMdlTexReleaseMtlSet(m_geom, d);
    HandleClose(other[1]);
    for (IMdlTexMtlSet * s : { a, b, c })
        IMdlTexReleaseMtlSet(m_geom, s);
    HandleClose(sources[1]);
}

class MdlTexEffectTest : public MdlTexBuildTest {
protected:
    CFileTestDir m_dir{ L"mdltexfx" };

    void LoadEffects (const mdlwriter::EffectsFile & file) {
        std::vector<uint8_t> bytes = file.Pack();
        ASSERT_TRUE(TestWriteFile(m_dir.Path(L"fx.amet"), std::string(bytes.begin(), bytes.end())));
        ASSERT_TRUE(ModelEffectsInitialize(&IMdlTexEffectTable(0), m_dir.Path(L"fx.amet").c_str()));
    }
};

TEST_F(MdlTexEffectTest, EffectLayersAreAppended) {
    LoadEffects(mdltest::SampleEffects());
    AddMaterial(0x80, 3, 0, { { 0, 0 } });
    AddMaterial(0x80, 11, 0, { { 0, 0 } });
    const MdlEffectTable & t = IMdlTexEffectTable(0);
    // Effect 7: a layer of colour 1 and one of texture 0.
    EXPECT_EQ(Of(Build(7, 0)), Of(Plain({ Tex(0), t.colors[1], t.textures[0] }, { 0, IMdlTexOpFromFile(1), IMdlTexOpFromFile(4) }, { 0, 0, 0 }, { 0, 0, -1 }, 0x80, 3)));
    EXPECT_TRUE(IMdlTexSetResultFlags(m_set) & MODEL_FLAG_FIXED_MATERIALS);
    // Sort order 11 takes no effect layers.
    EXPECT_EQ(Of(Build(7, 1)), Of(Plain({ Tex(0) }, { 0 }, { 0 }, { 0 }, 0x80, 11)));
    // An id the table does not list: the fallback, logged.
    CLogCapture log;
    EXPECT_EQ(Of(Build(9, 0)), Of(IMdlTexStatics().fallbackMtl));
    EXPECT_TRUE(log.Contains("no effect found for 0x9"));
}

TEST_F(MdlTexEffectTest, TheSecondTableIsEmpty) {
    LoadEffects(mdltest::SampleEffects());
    m_geom->m_geometryFlags |= MODEL_GEOMETRY_FLAG_STAND_ALONE;
    AddMaterial(0x80, 3, 0, { { 0, 0 } });
    CLogCapture log;
    EXPECT_EQ(Of(Build(7, 0)), Of(IMdlTexStatics().fallbackMtl));
    EXPECT_TRUE(log.Contains("no effect found for 0x7"));
}

TEST_F(MdlTexEffectTest, BinaryMaterials) {
    LoadEffects(mdltest::SampleEffects());
    m_geom->m_materialNames = { L"..\\m\\a.amat", L"other.amat" };
    // Two binary materials of one texture reference and two constant rows
    // each; the first is listed in the table for effect 7.
    m_geom->m_binaryMaterials = { 0x80, 1, 0, 1, 0, 0, 0, 2, 0, 0x80, 1, 1, 1, 0, 0, 2, 4, 0 };
    m_geom->m_textureRefs = { 0, 1, 6, 0, 2, 6 };
    for (uint32_t r = 0; r < 4; ++r)
        m_geom->m_constantRows.insert(m_geom->m_constantRows.end(), { 0, 0, 0, 0, r });
    // Their own files are missing: the fallback stands in.
    HGrMaterial own = Build(0, 0);
    ASSERT_TRUE(own);
    EXPECT_EQ(Of(own), Of(IMdlTexStatics().fallbackMtl));
    // Key 0: every row of the material is bound.
    EXPECT_EQ(m_set->constEnd[0] - m_set->constFirst[0], 2u);
    EXPECT_EQ(m_set->constBindings[m_set->constFirst[1]], 2u);

    CLogCapture log;
    HGrMaterial replaced = Build(7, 0);
    EXPECT_NE(Of(replaced), Of(IMdlTexStatics().fallbackMtl));
    ASSERT_TRUE(m_set->effects[0]);
    EXPECT_TRUE(m_set->effects[0]->HasReplacement());
    // The entry's animated parameter binds row first + 0.
    ASSERT_EQ(m_set->constEnd[0] - m_set->constFirst[0], 1u);
    EXPECT_EQ(m_set->constBindings[m_set->constFirst[0]], 0u);
    EXPECT_TRUE(IMdlTexSetResultFlags(m_set) & MODEL_FLAG_FIXED_MATERIALS);
    // The second has no entry: the fallback, logged.
    EXPECT_EQ(Of(IMdlTexSetMaterial(m_set, 1)), Of(IMdlTexStatics().fallbackMtl));
    EXPECT_TRUE(log.Contains("binary material 'models\\other.amat' lacks effect entry for 0x7"));
    // Under key 1 the table lists no effect 1.
    Build(1, 0);
    EXPECT_TRUE(log.Contains("no effect found for 0x1"));
    EXPECT_EQ(Of(IMdlTexSetMaterial(m_set, 0)), Of(IMdlTexStatics().fallbackMtl));
}

TEST_F(MdlTexEffectTest, AnimatedParametersPastTheRows) {
    mdlwriter::EffectsFile f = mdltest::SampleEffects();
    // Effect 7's entry binds row first + 5 of a material of 4 rows; effect
    // 1 has the same entry.
    f.effects[0].materials[1].params = { { 1, 4, 5 }, { 1, 4, 1 } };
    mdlwriter::Effect one = f.effects[0];
    one.id = 1;
    f.effects.push_back(one);
    LoadEffects(f);
    m_geom->m_materialNames = { L"..\\m\\a.amat" };
    m_geom->m_binaryMaterials = { 0x80, 1, 0, 1, 0, 0, 0, 4, 0 };
    m_geom->m_textureRefs = { 0, 1, 6 };
    for (uint32_t r = 0; r < 4; ++r)
        m_geom->m_constantRows.insert(m_geom->m_constantRows.end(), { 0, 0, 0, 0, r });
    // A generic key binds row 0 in its place; key 1 leaves it out.
    Build(7, 0);
    ASSERT_EQ(m_set->constEnd[0] - m_set->constFirst[0], 2u);
    EXPECT_EQ(m_set->constBindings[m_set->constFirst[0]], 0u);
    EXPECT_EQ(m_set->constBindings[m_set->constFirst[0] + 1], 1u);
    Build(1, 0);
    ASSERT_EQ(m_set->constEnd[0] - m_set->constFirst[0], 1u);
    EXPECT_EQ(m_set->constBindings[m_set->constFirst[0]], 1u);
    // Key 2 binds nothing.
    Build(2, 0);
    EXPECT_EQ(m_set->constEnd[0], m_set->constFirst[0]);
}

} // namespace

// Blocks of an image of 8 x 8 texels and four levels: the colour words of
// each level past the first.
TEST(MdlTexDebugTexture, MipLevelsAreColouredByLevel) {
    struct Case {
        uint32_t format;
        uint16_t first, second; // the colour words as given
        uint16_t want[3][2]; // levels 1, 2, 3
    };
    const Case cases[] = {
        { GR_FORMAT_DXT1, 0x1234, 0x0100, { { 0xf800, 0xf000 }, { 0x07e0, 0x07d0 }, { 0x001f, 0x001e } } },
        // A three-colour block keeps its first colour not greater.
        { GR_FORMAT_DXT1, 0x0100, 0x1234, { { 0xf000, 0xf800 }, { 0x07d0, 0x07e0 }, { 0x001e, 0x001f } } },
        { GR_FORMAT_DXT1, 0x5555, 0x5555, { { 0xf000, 0xf800 }, { 0x07d0, 0x07e0 }, { 0x001e, 0x001f } } },
        { GR_FORMAT_DXT5, 0x0100, 0x1234, { { 0xf800, 0xf000 }, { 0x07e0, 0x07d0 }, { 0x001f, 0x001e } } },
        { GR_FORMAT_DXT3, 0x0100, 0x1234, { { 0xf800, 0xf000 }, { 0x07e0, 0x07d0 }, { 0x001f, 0x001e } } },
    };
    for (const Case & c : cases) {
        const unsigned blockBytes = c.format == GR_FORMAT_DXT1 ? 8 : 16, at = c.format == GR_FORMAT_DXT1 ? 0 : 8;
        // Level 0 of 2 x 2 blocks, then one block a level.
        std::vector<uint8_t> levels[4];
        void * bits[4];
        for (unsigned l = 0; l < 4; ++l) {
            levels[l].assign((l ? 1 : 4) * blockBytes, 0xa5);
            for (size_t b = 0; b < levels[l].size(); b += blockBytes) {
                memcpy(&levels[l][b + at], &c.first, 2);
                memcpy(&levels[l][b + at + 2], &c.second, 2);
            }
            bits[l] = levels[l].data();
        }
        const std::vector<uint8_t> level0 = levels[0];
        ASSERT_TRUE(IMdlTexColorMipLevels(bits, c.format, { 8, 8 }, 4));
        EXPECT_EQ(levels[0], level0);
        for (unsigned l = 1; l < 4; ++l) {
            uint16_t words[2];
            memcpy(words, &levels[l][at], 4);
            EXPECT_EQ(words[0], c.want[l - 1][0]) << c.format << " level " << l;
            EXPECT_EQ(words[1], c.want[l - 1][1]) << c.format << " level " << l;
            // The index bits (and DXT3/5 alpha) are kept.
            for (unsigned i = 0; i < blockBytes; ++i) {
                if (i < at || i >= at + 4) {
                    EXPECT_EQ(levels[l][i], 0xa5);
                }
            }
        }
    }
    void * none[1] = { nullptr };
    EXPECT_FALSE(IMdlTexColorMipLevels(none, GR_FORMAT_ARGB8888, { 8, 8 }, 1));
}

class MdlTexDebugFileTest : public MdlTexBuildTest {
protected:
    CFileTestDir m_dir{ L"mdltexdebug" };

    void Write (const wchar_t name[], const GrWriterImage & image) {
        const std::vector<uint8_t> bytes = GrWriterImageFile(image);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(TestWriteFile(m_dir.Path(name), std::string(bytes.begin(), bytes.end())));
    }
    static GrWriterImage Image (const char tag[], uint32_t format, uint32_t x, uint32_t y, uint32_t levels, unsigned bytesPerPixel) {
        GrWriterImage image;
        image.tag = tag;
        image.format = format;
        image.x = x;
        image.y = y;
        image.levels = levels;
        image.pixels.assign((size_t)x * y * bytesPerPixel, 0x7f);
        return image;
    }
    bool IsWhite (HGrTexture t) { return IGrTextureFromHandle(t) == IGrTextureFromHandle(IMdlTexStatics().white); }
};

TEST_F(MdlTexDebugFileTest, OnlyDxtImagesAreColoured) {
    Write(L"dxt.dds", Image("DDS ", GR_FORMAT_ARGB8888, 8, 8, 1, 4));
    Write(L"rgb.tga", Image("TGA ", GR_FORMAT_ARGB8888, 8, 8, 1, 4));
    Write(L"odd.tga", Image("TGA ", GR_FORMAT_ARGB8888, 12, 8, 1, 4));
    const std::wstring geom = m_dir.Path(L"thing.mdl");
    CLogCapture log;
    // A DDS image the writer stores uncompressed is not coloured either.
    for (const wchar_t * name : { L"rgb.tga", L"dxt.dds" }) {
        HGrTexture t = IMdlTexLoadDebugTexture(geom.c_str(), name);
        EXPECT_TRUE(IsWhite(t));
        HandleClose(t);
    }
    HGrTexture odd = IMdlTexLoadDebugTexture(geom.c_str(), L"odd.tga");
    EXPECT_TRUE(IsWhite(odd));
    HandleClose(odd);
    EXPECT_TRUE(log.Contains("Invalid texture dimensions for"));
    HGrTexture missing = IMdlTexLoadDebugTexture(geom.c_str(), L"none.dds");
    EXPECT_TRUE(IsWhite(missing));
    HandleClose(missing);
    // A DXT1 image of four levels (32 + 3 x 8 bytes of blocks) becomes a
    // texture of its own.
    Write(L"blocks.dds", Image("DDS ", GR_FORMAT_DXT1, 8, 8, 4, 1));
    CLogCapture quiet;
    HGrTexture blocks = IMdlTexLoadDebugTexture(geom.c_str(), L"blocks.dds");
    EXPECT_FALSE(IsWhite(blocks));
    EXPECT_FALSE(quiet.Contains("MdlTex"));
    HandleClose(blocks);
    missing = IMdlTexLoadDebugTexture(geom.c_str(), L"none.dds");
    EXPECT_TRUE(IsWhite(missing));
    HandleClose(missing);
    EXPECT_TRUE(log.Contains("MdlTex: can't load texture"));
}

TEST_F(MdlTexDebugFileTest, MipLevelMaterials) {
    // Layered: each layer its index's debug texture with flag 0x10000, the
    // record's flags and sort order, no effect layers; a slot layer too,
    // and an index past the names shows the missing texture.
    AddMaterial(0x80, 3, 0, { { 0, 0x12 }, { 13, 0x22, 1, 1 } });
    AddMaterial(0x80, 11, 0, { { 0, 0, 0, 9 } });
    m_geom->m_layers[MODEL_LAYER_TEX_TYPE][1] = 2;
    const MdlTexStatics & s = IMdlTexStatics();
    CLogCapture log;
    EXPECT_EQ(Of(Build(0xffffffff, 0)), Of(Plain({ s.white, s.white }, { 0, 13 }, { 0x10012, 0x10022 }, { 0, 1 }, 0x80, 3)));
    EXPECT_EQ(Of(Build(0xffffffff, 1)), Of(Plain({ s.missing }, { 0 }, { 0x10000 }, { 0 }, 0x80, 11)));
    // Loaded once per texture name and kept with the geometry.
    ASSERT_EQ(m_geom->m_debugTexs.size(), 4u);
    EXPECT_TRUE(m_geom->m_debugTexs[0] && m_geom->m_debugTexs[1]);
    EXPECT_FALSE(m_geom->m_debugTexs[2]);
}

namespace {

// Binary materials over material files the graphics core's writer makes:
// a file of the material's two layers over its two textures gives a
// material the device takes; for a damaged or missing file the fallback
// stands in, logged, and nothing asserts.
TEST_F(MdlTexEffectTest, BinaryMaterialsFromMaterialFiles) {
    const GrMaterialDataLayer layers[2] = { { 0, 0, -1, 0, 0 }, { 13, 0, -1, 0, 1 } };
    std::vector<uint8_t> bytes;
    GrMaterialDataWrite(2, layers, 2, 0, 3, &bytes);
    std::string good(bytes.begin(), bytes.end()), damaged = good, cut = good.substr(0, 6);
    damaged[0] = (char)(damaged[0] ^ 0xff);
    ASSERT_TRUE(TestWriteFile(m_dir.Path(L"good.amat"), good));
    ASSERT_TRUE(TestWriteFile(m_dir.Path(L"bad.amat"), damaged));
    ASSERT_TRUE(TestWriteFile(m_dir.Path(L"cut.amat"), cut));
    m_geom->m_materialNames = { m_dir.Path(L"good.amat"), m_dir.Path(L"bad.amat"), m_dir.Path(L"cut.amat"), m_dir.Path(L"none.amat") };
    const struct {
        const char * name;
        bool valid;
        const char * logged;
    } cases[] = {
        { "good", true, nullptr },
        { "bad signature", false, "Incorrect signature" },
        { "cut short", false, "No or insufficient data" },
        { "missing", false, "file not found" },
    };
    for (uint32_t b = 0; b < 4; ++b) {
        m_geom->m_binaryMaterials.insert(m_geom->m_binaryMaterials.end(), { 0x80, 1, b, 2, 0, 0, 0, 0, 0 });
        m_geom->m_textureRefs.insert(m_geom->m_textureRefs.end(), { 0, 0, 6, 0, 1, 6 });
    }
    // One set makes all four materials.
    CLogCapture log;
    Build(0, 0);
    for (uint32_t b = 0; b < 4; ++b) {
        SCOPED_TRACE(cases[b].name);
        HGrMaterial m = IMdlTexSetMaterial(m_set, b);
        ASSERT_TRUE(m);
        EXPECT_TRUE(GrDeviceValidateMaterial(m_device, m));
        EXPECT_EQ(Of(m) == Of(IMdlTexStatics().fallbackMtl), !cases[b].valid);
        if (cases[b].logged) {
            EXPECT_TRUE(log.Contains(cases[b].logged));
            EXPECT_TRUE(log.Contains("binary material " + std::to_string(b) + " yields no material"));
        }
    }
}

} // namespace

// Names read from a model file: a served model (named by id) names files by
// id or inside the data folder; a model from a disk folder names what it
// likes there, but never a share.
TEST(MdlTexNames, NamesFromModelFilesStayInsideTheirFolders) {
    const wchar_t served[] = { 0x100, 0x101, 0 };
    const wchar_t id[] = { 0x105, 0x100, 0 };
    const struct {
        const wchar_t * geom;
        const wchar_t * name;
        const wchar_t * resolved;
    } cases[] = {
        { served, L"fx\\glow.dds", L"fx\\glow.dds" },
        { served, id, id },
        { served, L"\\\\host\\share\\glow.dds", L"" },
        { served, L"c:\\art\\glow.dds", L"" },
        { served, L"..\\glow.dds", L"" },
        { nullptr, L"/glow.dds", L"" },
        { L"c:\\art\\models\\thing.mdl", L"..\\m\\a.amat", L"c:\\art\\m\\a.amat" },
        { L"c:\\art\\models\\thing.mdl", L"d:\\other\\a.dds", L"d:\\other\\a.dds" },
        { L"c:\\art\\models\\thing.mdl", L"\\\\host\\share\\a.dds", L"" },
        { L"c:\\art\\models\\thing.mdl", L"//host/share/a.dds", L"" },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        CLogCapture log;
        EXPECT_EQ(IMdlTexResolveName(c.geom, c.name), c.resolved);
        EXPECT_EQ(log.Contains("is not a data file name: refused"), !c.resolved[0]);
    }
}
