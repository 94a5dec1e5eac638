// Models on the real graphics core and its Direct3D 9 back end, under
// Xvfb: a model file with a texture is created, drawn and read back from
// the screen.
#include "engine/model/mdlapi.h"

#include "base/rtl/exe/filetestutil.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/writer/grwriter.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlmodel.h"
#include "engine/model/mdltexlocal.h"
#include "engine/model/writer/mdlwriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t WIDTH = 128;
constexpr uint32_t HEIGHT = 128;
// Opaque black adds nothing to a colour sum, so any brightness Centre finds was put there by the
// model.
constexpr uint32_t CLEAR = 0xff000000;

struct Rgb {
    int r, g, b;
};

std::wstring IdPath (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

// Neither Store nor the tests hand m_archive on, so SetUp makes it the default archive before
// anything is stored or loaded. When SetUp fails an ASSERT or skips, googletest leaves out the
// test body but still runs TearDown, so m_device can be null there.
class MdlOnDevice : public testing::Test {
protected:
    CFileTestDir m_dir{ L"mdldevice" };
    HArchive m_archive = nullptr;
    HGrDevice m_device = nullptr;

    void SetUp () override {
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        if (!m_device)
            GTEST_SKIP() << "no Direct3D 9 device";
        GrDeviceSetTitle(m_device, L"models");
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(m_device);
    }
    void TearDown () override {
        // Users go before what they use: the models first, then the device that drew them, and
        // last the archive that held their files.
        ModelShutdown();
        HandleCloseSafe(m_device);
        FileTestCloseArchive(m_archive);
    }
    void Store (FileId id, const std::vector<uint8_t> & bytes) {
        // A failed ASSERT_TRUE leaves only Store; the calling test carries on with a recorded
        // failure.
        HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    // A texture of one colour in the archive, and a model file of one
    // square filling the screen textured with it.
    void StoreModel (FileId id, FileId textureId, uint32_t color) {
        GrWriterImage image;
        image.tag = "TGA ";
        image.format = GR_FORMAT_ARGB8888;
        image.x = image.y = 8;
        image.levels = 1;
        // The pixels go in lowest byte first: 0xffff2010 becomes 10 20 ff ff, which is blue,
        // green, red, alpha. The 8 by 8 image takes 64 such groups, 256 bytes.
        for (unsigned p = 0; p < 64; ++p)
            image.pixels.insert(image.pixels.end(), { (uint8_t)color, (uint8_t)(color >> 8), (uint8_t)(color >> 16), (uint8_t)(color >> 24) });
        Store(textureId, GrWriterImageFile(image));
        mdlwriter::Geometry geometry;
        geometry.flags = MDL_GEOMETRY_GEOSETS;
        geometry.layeredLayers = { 1 };
        mdlwriter::Geoset square = mdlwriter::Grid(1, 1);
        square.material = 0;
        for (size_t v = 0; v < square.positions.size(); v += 3)
            square.positions[v + 2] = 0.5f;
        geometry.geosets = { square };
        const std::vector<std::wstring> names = { L"a", L"b", L"c", L"d", L"e", L"f" };
        // The texture name is the id path of the file stored above; nothing else ties the model to
        // its texture.
        Store(id, mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, mdlwriter::Skeleton().Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() }, { MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdlwriter::NameList({ IdPath(textureId) }, 1) }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdlwriter::NameList({ L"m" }, 1) } }));
    }
    // Draws the model (its transforms identity, the view the unit square)
    // a few frames, so that its texture has arrived, and reads the last.
    std::vector<uint32_t> Draw (HModel model) {
        IModel * r = IModelFromHandle(model);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, { 0, 0, 1, 1 }, 1);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        // The slots get their transforms while the three matrices are still pushed, and the bind
        // follows before the pops. The frames below then draw with what was bound, and the
        // caller's transform stack is left as it was.
        for (unsigned slot = 0; slot < IGrModelGetWorldToCombined(IGrModelFromHandle(r->m_grModel)).Count(); ++slot)
            GrModelSetTransform(r->m_grModel, slot);
        GrModelBindTransforms(1, &r->m_grModel);
        GrTransformPop(GR_TRANSFORM_WORLD);
        GrTransformPop(GR_TRANSFORM_VIEW);
        GrTransformPop(GR_TRANSFORM_PROJECTION);
        std::vector<uint32_t> pixels(WIDTH * HEIGHT);
        for (int frame = 0; frame < 5; ++frame) {
            (void)GrDeviceValidate(m_device);
            GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &CLEAR);
            GrDeviceRenderModels(m_device, 1, &r->m_grModel, 0);
            // The capture sits between the draw and GrDeviceEndFrame. Each pass overwrites pixels,
            // so the caller gets the fifth frame.
            EXPECT_TRUE(GrDeviceCaptureScreen(m_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
            GrDeviceEndFrame(m_device);
        }
        return pixels;
    }
    // Averages rows and columns 32 to 95, the middle half each way, so the edges of the square do
    // not count. That is 4096 pixels, so n is not zero, and a channel sums to at most 4096 * 255 =
    // 1044480, which fits a 32-bit long.
    static Rgb Centre (const std::vector<uint32_t> & pixels) {
        long r = 0, g = 0, b = 0, n = 0;
        for (uint32_t y = HEIGHT / 4; y < HEIGHT * 3 / 4; ++y) {
            for (uint32_t x = WIDTH / 4; x < WIDTH * 3 / 4; ++x) {
                uint32_t p = pixels[y * WIDTH + x];
                r += p >> 16 & 0xff;
                g += p >> 8 & 0xff;
                b += p & 0xff;
                ++n;
            }
        }
        return { (int)(r / n), (int)(g / n), (int)(b / n) };
    }
};

TEST_F(MdlOnDevice, ATexturedModelIsSeen) {
    // The two colours mirror each other: red 255 and blue 16 in the first, red 16 and blue 255 in
    // the second, green 32 in both. Swapped channels, or one texture used for both models, would
    // fail a colour check below.
    StoreModel(0x7001, 0x7101, 0xffff2010);
    StoreModel(0x7002, 0x7102, 0xff1020ff);
    MathVec3 at = { 0, 0, 0 };
    HModel red = ModelCreate(IdPath(0x7001).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
    HModel blue = ModelCreate(IdPath(0x7002).c_str(), &at, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
    ASSERT_TRUE(ModelIsReady(red) && ModelIsReady(blue));
    // The device takes both sets' materials.
    for (HModel m : { red, blue }) {
        IModel * r = IModelFromHandle(m);
        EXPECT_TRUE(GrDeviceValidateMaterial(m_device, IMdlTexSetMaterial(r->m_iOpaqueMtls, 0)));
        EXPECT_TRUE(GrDeviceValidateMaterial(m_device, IMdlTexSetMaterial(r->m_iAlphaMtls, 0)));
    }
    Rgb a = Centre(Draw(red));
    Rgb b = Centre(Draw(blue));
    // Something is drawn, and its colour follows the texture.
    EXPECT_GT(a.r + a.g + a.b, 30);
    // The textures put 239 between red and blue; a margin of 20 tells them apart even if drawing
    // shifts the colours somewhat.
    EXPECT_GT(a.r, a.b + 20);
    EXPECT_GT(b.b, b.r + 20);
    HandleClose(red);
    HandleClose(blue);
}

// On a device with programs (bits 0x8000 and 0x200) a two-layer material
// of a pixel program takes the glow program, which the device takes.
TEST_F(MdlOnDevice, TheGlowProgramIsValidated) {
    const uint32_t caps = GrDeviceGetMetric(m_device, 19);
    if (!(caps & 0x8000) || !(caps & 0x200))
        GTEST_SKIP() << "no programs on this device";
    // The geometry is built by hand here, without ModelCreate, so the test sets up the texture
    // statics itself; glowProgram is read from them below.
    IMdlTexInitStatics();
    ModelGeom * geom = IMdlGeomCreate(L"c:\\art\\glow.mdl");
    IMdlDataAddRef(geom);
    geom->m_textureNames = { L"a.dds", L"b.dds" };
    geom->m_layeredMaterials = { 0x80, 0, 2, 2, 0, 0, 1 };
    // The first index is the column and the second the layer. The two layers differ only in
    // columns 4 (0 and 13) and 5 (0 and 1).
    const int32_t columns[MODEL_LAYER_COLUMNS][2] = { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 13 }, { 0, 1 }, { 6, 6 } };
    for (unsigned c = 0; c < MODEL_LAYER_COLUMNS; ++c)
        geom->m_layers[c].assign(columns[c], columns[c] + 2);
    IMdlTexMtlSet * set = nullptr;
    uint32_t flags = MODEL_CREATE_SHOW_AT_ONCE;
    // All handles are null. The acquire call and both IMdlTexLayerTexture calls get this same
    // array, so built and expected start from the same sources.
    HGrTexture sources[MODEL_NUM_TEX_BLITIDS] = {};
    IMdlTexAcquireMtlSet(geom, 0, sources, 0, &set, &flags);
    HGrMaterial built = IMdlTexSetMaterial(set, 0);
    ASSERT_TRUE(IMdlTexStatics().glowProgram);
    const HGrMaterialProgram programs[1] = { IMdlTexStatics().glowProgram };
    const unsigned textures[1] = { 2 };
    const HGrTexture tex[2] = { IMdlTexLayerTexture(geom, 0, 6, sources), IMdlTexLayerTexture(geom, 1, 6, sources) };
    const uint32_t texFlags[2] = { 0, 0 }, blend[1] = { 0 };
    const int32_t zeros[2] = { 0, 0 };
    HGrMaterial expected = GrMaterialCreateProgram(1, programs, nullptr, textures, tex, texFlags, zeros, zeros, blend, 0x80 | 0x1800000, 2);
    // What the handles refer to is compared, not the handles, so this holds only if equal
    // arguments lead to one shared material.
    EXPECT_EQ(IGrMaterialFromHandle(built), IGrMaterialFromHandle(expected));
    EXPECT_TRUE(GrDeviceValidateMaterial(m_device, built));
    HandleClose(expected);
    // The set goes back while geom is still alive, since the release takes it; the reference from
    // IMdlDataAddRef is given up last.
    IMdlTexReleaseMtlSet(geom, set);
    IMdlTexFlushMtlSets();
    IMdlDataRelease(geom, true);
}

// The program's start: the impostor sheets are made straight after the
// device is created and its mode chosen, before any frame; the device's
// capability word must be there by then.
TEST(MdlImpostorsOnDevice, SheetsAreMadeRightAfterTheDevice) {
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    if (!device)
        GTEST_SKIP() << "no Direct3D 9 device";
    GrDeviceSetTitle(device, L"impostors");
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    const uint32_t caps = GrDeviceGetMetric(nullptr, MODEL_IMPOSTOR_CAPS_METRIC);
    // With a word of 0 the comparison below could agree on having no sheets without showing that
    // the capabilities were there.
    EXPECT_NE(caps, 0u);
    ModelImpostorInitialize();
    EXPECT_EQ(IMdlImpostorsAvailable() != 0, (caps & MODEL_IMPOSTOR_CAP_SHEETS) != 0) << std::hex << caps;
    // The check above also passes when both sides say no; this one demands the bit itself.
    EXPECT_TRUE(caps & MODEL_IMPOSTOR_CAP_SHEETS) << std::hex << caps;
    ModelImpostorShutdown();
    EXPECT_FALSE(IMdlImpostorsAvailable());
    HandleClose(device);
}

} // namespace
