#include "engine/gr/grbuild.h"
#include "engine/gr/grid.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatcode.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtest/grtexdata.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtexcube.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes material files: "AMAT", the version, a GRMT header and a GRSN
// chunk of layers whose arrays follow the chunk's fixed fields.
struct AmatLayer {
    uint32_t op = 0; // file code
    int32_t texArray = 0;
    uint32_t transform = 0xffffffff;
    uint32_t flags = 0; // file form
    uint32_t texLayer = 0;
};

struct AmatFile {
    uint32_t version = 4;
    bool grmt = true;
    uint8_t texArrayRange = 1, textureCount = 1, texTransformRange = 0, sortCode = 1;
    uint16_t flags = 0, types = 0;
    uint32_t useMasks[4] = { 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff };
    bool grsn = true;
    std::vector<AmatLayer> layers{ AmatLayer{} };
    uint32_t layerCountOverride = 0; // 0: the real count
    int32_t arrayOffsetDelta = 0; // added to the ops array's offset
};

void Put32 (std::string * out, uint32_t v) {
    out->append(reinterpret_cast<const char *>(&v), 4);
}

std::string Write (const AmatFile & f) {
    std::string out = "AMAT";
    Put32(&out, f.version);
    if (f.grmt) {
        Put32(&out, 0x544d5247);
        Put32(&out, 24);
        out += (char)f.texArrayRange;
        out += (char)f.textureCount;
        out += (char)f.texTransformRange;
        out += (char)f.sortCode;
        out.append(reinterpret_cast<const char *>(&f.flags), 2);
        out.append(reinterpret_cast<const char *>(&f.types), 2);
        for (uint32_t mask : f.useMasks)
            Put32(&out, mask);
    }
    if (f.grsn) {
        uint32_t n = (uint32_t)f.layers.size();
        Put32(&out, 0x4e535247);
        Put32(&out, 24 + 5 * 4 * n);
        Put32(&out, f.layerCountOverride ? f.layerCountOverride : n);
        // Offsets are relative to their own field (chunk offsets 12..28);
        // the arrays start at chunk offset 32.
        for (unsigned a = 0; a < 5; ++a)
            Put32(&out, (uint32_t)(32 + a * 4 * n - (12 + a * 4)) + (a == 0 ? (uint32_t)f.arrayOffsetDelta : 0));
        for (const AmatLayer & l : f.layers)
            Put32(&out, l.op);
        for (const AmatLayer & l : f.layers)
            Put32(&out, (uint32_t)l.texArray);
        for (const AmatLayer & l : f.layers)
            Put32(&out, l.transform);
        for (const AmatLayer & l : f.layers)
            Put32(&out, l.flags);
        for (const AmatLayer & l : f.layers)
            Put32(&out, l.texLayer);
    }
    return out;
}

struct Made {
    HGrMaterial material;
    uint32_t shaderId;
    bool valid;
};

class GrMaterialFileTest : public testing::Test {
protected:
    HGrTexture m_tex[4] = {};
    void SetUp () override {
        for (HGrTexture & t : m_tex)
            t = GrTestTextureCreate();
    }
    void TearDown () override {
        for (HGrTexture t : m_tex)
            HandleClose(t);
    }
    HGrMaterial Make (const std::string & bytes, unsigned textures = 1, std::vector<uint32_t> transforms = {}) {
        return GrMaterialCreateFromData((unsigned)bytes.size(), bytes.data(), textures, m_tex, (unsigned)transforms.size(), transforms.data(), 0);
    }
    static bool Valid (HGrMaterial m) { return IGrMaterialIsValid(IGrMaterialFromHandle(m)); }
    // Pass 0 as the back end reads it; false with the fallback pass.
    static bool Pass0 (HGrMaterial m, std::vector<DdiStageDef> * defs) {
        uint32_t shaderId = 0, shaderFlags = 0, collageId = 0, materialFlags = 0;
        unsigned sort = 0;
        IGrMaterialGetDrawInfo(IGrMaterialFromHandle(m), &shaderId, &shaderFlags, &collageId, &materialFlags, &sort);
        DdiStageDef out[8];
        unsigned counts[1] = { 8 };
        bool last = false;
        bool ok = DdiProgramGetPassData(shaderId, 0, counts, out, &shaderFlags, &last);
        defs->assign(out, out + counts[0]);
        return ok;
    }
};

} // namespace

TEST_F(GrMaterialFileTest, AGoodFileIsPlannedWithItsSortOrderAndTextureWords) {
    AmatFile f;
    f.textureCount = 2;
    f.texTransformRange = 1;
    f.sortCode = 5; // sort order 5
    f.layers = { { 0, 1, 0xffffffff, 0, 1 }, { 3, 0, 0, 0x400, 0 } };
    HGrMaterial m = Make(Write(f), 2, { 7 });
    EXPECT_TRUE(Valid(m));
    EXPECT_EQ(DdiProgramGetType([&] { uint32_t a, b, c, d; unsigned e; IGrMaterialGetDrawInfo(IGrMaterialFromHandle(m), &a, &b, &c, &d, &e); EXPECT_EQ(e, 5u); return a; }()), 1u);
    std::vector<DdiStageDef> defs;
    ASSERT_TRUE(Pass0(m, &defs));
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[0].texLayer, 1);
    EXPECT_EQ(defs[0].texArray, 1);
    EXPECT_EQ(defs[1].colorOp, 3);
    EXPECT_EQ(defs[1].texLayer, 0);
    EXPECT_EQ(defs[1].texTransform, 7);
    EXPECT_EQ(defs[2].alphaOp, 24);
    // The same bytes give the same material.
    HGrMaterial again = Make(Write(f), 2, { 7 });
    EXPECT_EQ(IGrMaterialFromHandle(m), IGrMaterialFromHandle(again));
    HandleClose(again);
    HandleClose(m);
}

// Projection needs generated coordinates, which the back end checks by the
// procedural flag: a file's layer gets it from its array, as code-built
// layers do.
TEST_F(GrMaterialFileTest, AProjectedLayerOverGeneratedCoordinatesIsProcedural) {
    AmatFile f;
    f.layers = { { 0, -1, 0xffffffff, 0x800, 0 } };
    HGrMaterial m = Make(Write(f));
    ASSERT_TRUE(Valid(m));
    std::vector<DdiStageDef> defs;
    ASSERT_TRUE(Pass0(m, &defs));
    ASSERT_GE(defs.size(), 1u);
    EXPECT_EQ(defs[0].texArray, -1);
    EXPECT_TRUE(defs[0].texFlags & 0x1000);
    EXPECT_TRUE(defs[0].texFlags & (int32_t)DDI_TEXFLAG_PROCEDURAL_3D);
    HandleClose(m);
}

TEST_F(GrMaterialFileTest, HeadersThatDoNotSuitMakeTheMaterialInvalid) {
    struct Case {
        const char * what;
        AmatFile file;
        unsigned textures;
        bool valid;
        const char * line; // or null
    };
    AmatFile v3;
    v3.version = 3;
    AmatFile three;
    three.textureCount = 3;
    AmatFile range;
    range.texArrayRange = 9;
    AmatFile noHeader;
    noHeader.grmt = false;
    AmatFile transforms;
    transforms.texTransformRange = 2;
    const Case cases[] = {
        { "version 3", v3, 1, false, nullptr },
        { "3 textures expected, 2 given", three, 2, false, "Material expected 3 textures but got 2." },
        { "3 textures expected, 4 given", three, 4, true, "Material expected 3 textures but got 4." },
        { "texArrayRange 9", range, 1, false, "Material texArrayRange 9 invalid." },
        { "no header", noHeader, 1, false, nullptr },
        { "transforms missing", transforms, 1, false, "expected 2 texture transform indices but got 0." },
    };
    for (const Case & c : cases) {
        CLogCapture log;
        HGrMaterial m = Make(Write(c.file), c.textures);
        EXPECT_EQ(Valid(m), c.valid) << c.what;
        if (!c.valid) {
            EXPECT_FALSE(GrMaterialIsReady(m)) << c.what;
        }
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line)) << c.what;
        }
        HandleClose(m);
    }
}

TEST_F(GrMaterialFileTest, CorruptLayersGetTheFallbackPassAndNeverReadOutside) {
    struct Case {
        const char * what;
        std::string bytes;
        unsigned transforms;
    };
    AmatFile noLayers;
    noLayers.grsn = false;
    AmatFile tooMany;
    tooMany.layers.assign(33, AmatLayer{});
    AmatFile countPastArrays;
    countPastArrays.layerCountOverride = 5;
    AmatFile offsetOutside;
    offsetOutside.arrayOffsetDelta = 4000;
    AmatFile offsetBefore;
    offsetBefore.arrayOffsetDelta = -100;
    AmatFile badLayer;
    badLayer.layers = { { 0, 0, 0xffffffff, 0, 1 } };
    AmatFile badTransform;
    badTransform.layers = { { 0, 0, 3, 0x400, 0 } };
    AmatFile farTransform;
    farTransform.layers = { { 0, 0, 0x20000000, 0x400, 0 } };
    AmatFile projectedTexture;
    projectedTexture.layers = { { 0, 0, 0xffffffff, 0x800, 0 } };
    AmatFile identityWithoutArgument;
    identityWithoutArgument.layers = { { 0, 0, 0xffffffff, 0, 0 }, { 3, 0, 0xffffffff, 0x100000 | 0x1, 0 } };
    std::string good = Write(AmatFile{});
    std::string sizePastEnd = good;
    uint32_t huge = 0x7ffffff0;
    std::memcpy(&sizePastEnd[8 + 8 + 24 + 4], &huge, 4); // the GRSN chunk's size
    std::string cutInHeader = good.substr(0, good.size() - 40);
    const Case cases[] = {
        { "no layer chunk", Write(noLayers), 0 },
        { "33 layers", Write(tooMany), 0 },
        { "count past the arrays", Write(countPastArrays), 0 },
        { "array past the chunk", Write(offsetOutside), 0 },
        { "array before the chunk's data", Write(offsetBefore), 0 },
        { "texLayer past the textures", Write(badLayer), 0 },
        { "transform index past those given", Write(badTransform), 1 },
        { "transform index far past those given", Write(farTransform), 1 },
        { "projected layer on a texture's coordinates", Write(projectedTexture), 0 },
        { "argument layer without its argument", Write(identityWithoutArgument), 0 },
        { "chunk size past the end", sizePastEnd, 0 },
        { "file cut inside a chunk", cutInHeader, 0 },
        { "short header", std::string("AMAT\x04\0\0\0GRSN", 12), 0 },
    };
    for (const Case & c : cases) {
        std::vector<uint32_t> transforms(c.transforms, 0);
        HGrMaterial m = Make(c.bytes, 1, transforms);
        std::vector<DdiStageDef> defs;
        // Only the short header lacks a usable GRMT chunk.
        EXPECT_EQ(Valid(m), c.bytes.size() > 12) << c.what;
        if (Valid(m)) {
            EXPECT_FALSE(Pass0(m, &defs)) << c.what;
            ASSERT_EQ(defs.size(), 2u) << c.what;
            EXPECT_EQ(defs[0].argMask, 16) << c.what;
        }
        HandleClose(m);
    }
}

TEST_F(GrMaterialFileTest, FilesAreLoadedSharedAndCheckedByName) {
    std::wstring dir = TestMakeScratchDir(L"grmatfile");
    AmatFile f;
    std::string good = Write(f);
    f.version = 3;
    std::string old = Write(f);
    std::wstring goodPath = dir + L"\\good.amat", oldPath = dir + L"\\old.amat", missing = dir + L"\\missing.amat";
    ASSERT_TRUE(TestWriteFile(goodPath, good));
    ASSERT_TRUE(TestWriteFile(oldPath, old));

    HGrMaterial a = GrMaterialCreateFromFile(goodPath.c_str(), 1, m_tex, 0, nullptr, 0);
    HGrMaterial b = GrMaterialCreateFromFile(goodPath.c_str(), 1, m_tex, 0, nullptr, 0);
    EXPECT_EQ(IGrMaterialFromHandle(a), IGrMaterialFromHandle(b));
    IGrMaterialProcessFiles();
    EXPECT_TRUE(Valid(a));
    std::vector<DdiStageDef> defs;
    EXPECT_TRUE(Pass0(a, &defs));
    EXPECT_EQ(defs.size(), 2u);

    struct Case {
        std::wstring path;
        std::string line;
    };
    const Case cases[] = {
        { oldPath, "Failed to load material from '" + TestNarrow(oldPath) + "': Incorrect version" },
        { missing, "Material '" + TestNarrow(missing) + "' file not found" },
    };
    for (const Case & c : cases) {
        CLogCapture log;
        HGrMaterial m = GrMaterialCreateFromFile(c.path.c_str(), 1, m_tex, 0, nullptr, 0);
        EXPECT_FALSE(Valid(m));
        EXPECT_FALSE(GrMaterialIsReady(m));
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
        HandleClose(m);
    }
    HandleClose(a);
    HandleClose(b);
    TestRemoveTree(dir);
}

TEST_F(GrMaterialFileTest, EachTechniqueRequestsOnlyTheTexturesItsFileSays) {
    AmatFile f;
    f.textureCount = 3;
    f.layers = { { 0, 0, 0xffffffff, 0, 0 } };
    f.useMasks[0] = 0x7;
    f.useMasks[1] = 0x2;
    f.useMasks[2] = 0x5;
    f.useMasks[3] = 0;
    HGrMaterial file = Make(Write(f), 3);
    const uint32_t ops[1] = { 0 };
    HGrMaterial plain = GrMaterialCreate(1, m_tex, ops, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(file && plain);
    // A device slot of its own, so no real device's update set is touched.
    constexpr uint32_t DEVICE = 29;
    struct Case {
        HGrMaterial material;
        unsigned technique;
        unsigned marked;
    };
    const Case cases[] = {
        { file, 0, 3 }, { file, 1, 1 }, { file, 2, 2 }, { file, 3, 0 },
        { file, 7, 0 }, // techniques wrap into 0..3
        { plain, 3, 1 }, // a shader of layers samples its whole collage
    };
    for (const Case & c : cases) {
        IGrMaterialRequestTextures(IGrMaterialFromHandle(c.material), DEVICE, c.technique, 0);
        EXPECT_EQ(IGrIdGetUpdateCount(DEVICE), c.marked) << "technique " << c.technique;
        IGrIdClearTextureUpdate(DEVICE);
    }
    IGrIdReleaseDevice(DEVICE);
    HandleClose(plain);
    HandleClose(file);
}

// Material files come from downloads: damaged ones make an invalid material
// or the fallback pass, never a failed check, and whatever pass they give
// keeps what the back end checks of a projected layer.
TEST_F(GrMaterialFileTest, DamagedFilesNeverReachACheck) {
    AmatFile good;
    good.textureCount = 2;
    good.texTransformRange = 1;
    good.sortCode = 5;
    good.layers = { { 0, 1, 0xffffffff, 0, 1 }, { 3, 0, 0, 0x400, 0 } };
    AmatFile projected;
    projected.layers = { { 0, -1, 0xffffffff, 0x800, 0 }, { 5, -3, 0, 0x400 | 0x800, 0 } };
    AmatFile many;
    many.textureCount = 3;
    for (unsigned i = 0; i < 6; ++i)
        many.layers.push_back({ i % 16, (int32_t)(i % 3), 0xffffffff, (uint32_t)(i * 0x111), i % 3 });
    std::vector<TestBytes> corpus;
    for (const AmatFile & f : { good, projected, many }) {
        const std::string bytes = Write(f);
        corpus.emplace_back(bytes.begin(), bytes.end());
    }
    unsigned planned = 0;
    TestMutations(70, corpus, TestMutationCount(2000), [&] (TestBytes input) {
        const std::string bytes(input.begin(), input.end());
        HGrMaterial m = Make(bytes, 3, { 7 });
        if (Valid(m)) {
            std::vector<DdiStageDef> defs;
            planned += Pass0(m, &defs);
            for (const DdiStageDef & d : defs) {
                if (d.texFlags & 0x1000) {
                    EXPECT_TRUE(d.texFlags & (int32_t)DDI_TEXFLAG_PROCEDURAL_3D);
                    EXPECT_LT(d.texArray, 0);
                }
            }
            for (unsigned technique = 0; technique < 4; ++technique)
                (void)IGrMaterialGetTextureUseMask(IGrMaterialFromHandle(m), technique);
        }
        HandleClose(m);
    });
    EXPECT_GT(planned, 0u);
}

// Files written in memory plan into the passes the same layers give when
// made directly: operations, flags, coordinate sets and transforms.
TEST_F(GrMaterialFileTest, WrittenFilesPlanAsTheirLayers) {
    struct Case {
        const char * name;
        unsigned count;
        uint32_t ops[4];
        uint32_t flags[4];
        int32_t arrays[4];
        int32_t transforms[4];
        unsigned sort;
    };
    const Case cases[] = {
        { "two layers", 2, { 0, 7 }, { 0x300, 0xB00 }, { 0, 0 }, { -1, -1 }, 3 },
        { "four, two transformed", 4, { 0, 7, 7, 7 }, { 0x300, 0xB00, 0x312, 0xB12 }, { 0, 0, 0, 0 }, { -1, 0, -1, 0 }, 3 },
        { "four sets, operation 6", 4, { 0, 6, 7, 13 }, { 0x180, 0x2180, 0x180, 0x180 }, { 0, 1, 2, 3 }, { -1, -1, -1, -1 }, 7 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        GrMaterialDataLayer layers[4];
        for (unsigned l = 0; l < c.count; ++l)
            layers[l] = { c.ops[l], c.arrays[l], c.transforms[l], c.flags[l], l };
        std::vector<uint8_t> bytes;
        GrMaterialDataWrite(c.count, layers, c.count, 0, c.sort, &bytes);
        const uint32_t transform = 0;
        HGrMaterial file = GrMaterialCreateFromData((unsigned)bytes.size(), bytes.data(), c.count, m_tex, 1, &transform, 0);
        HGrMaterial direct = GrMaterialCreate(c.count, m_tex, c.ops, c.flags, c.arrays, c.transforms, 0, c.sort);
        ASSERT_TRUE(Valid(file));
        std::vector<DdiStageDef> a, b;
        ASSERT_TRUE(Pass0(file, &a));
        ASSERT_TRUE(Pass0(direct, &b));
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(a[i].colorOp, b[i].colorOp);
            EXPECT_EQ(a[i].alphaOp, b[i].alphaOp);
            EXPECT_EQ(a[i].argMask, b[i].argMask);
            EXPECT_EQ(a[i].texFlags, b[i].texFlags);
            EXPECT_EQ(a[i].texLayer, b[i].texLayer);
            EXPECT_EQ(a[i].texArray, b[i].texArray);
            EXPECT_EQ(a[i].texTransform, b[i].texTransform);
        }
        uint32_t shaderId, shaderFlags, collageId, materialFlags;
        unsigned sort = 0;
        IGrMaterialGetDrawInfo(IGrMaterialFromHandle(file), &shaderId, &shaderFlags, &collageId, &materialFlags, &sort);
        EXPECT_EQ(sort, c.sort);
        HandleClose(file);
        HandleClose(direct);
    }
}

// A written file names its cube textures: over a cube texture it matches
// the collage quietly, over a flat one the mismatch is logged.
TEST_F(GrMaterialFileTest, WrittenFilesNameTheirCubeTextures) {
    const uint32_t grey = 0xFF808080;
    HGrTextureCube cube = GrTextureCubeCreateSolid(&grey, 0);
    ASSERT_TRUE(cube);
    const GrMaterialDataLayer layers[2] = { { 0, 0, -1, 0, 0 }, { 3, -2, -1, 0, 1 } };
    std::vector<uint8_t> bytes;
    GrMaterialDataWrite(2, layers, 2, 0x2, 3, &bytes);
    for (bool overCube : { true, false }) {
        SCOPED_TRACE(overCube);
        const HGrTexture textures[2] = { m_tex[0], overCube ? GrTextureCubeAsTexture(cube) : m_tex[1] };
        CLogCapture log;
        HGrMaterial m = GrMaterialCreateFromData((unsigned)bytes.size(), bytes.data(), 2, textures, 0, nullptr, 0);
        EXPECT_TRUE(Valid(m));
        EXPECT_EQ(log.Contains("don't match collage"), !overCube);
        std::vector<DdiStageDef> defs;
        ASSERT_TRUE(Pass0(m, &defs));
        ASSERT_GE(defs.size(), 2u);
        EXPECT_EQ(defs[1].texArray, -2);
        HandleClose(m);
    }
    HandleClose(cube);
}
