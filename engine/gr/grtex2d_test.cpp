#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/writer/grwriter.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Narrow (const std::wstring & w) {
    return std::string(w.begin(), w.end());
}

class GrTexture2dTest : public testing::Test {
protected:
    std::wstring m_dir;
    HGrDevice m_device = nullptr;

    void SetUp () override {
        m_dir = TestMakeScratchDir(L"grtex2d");
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        EXPECT_TRUE(GrDeviceValidate(m_device));
        GrRecordReset();
    }
    void TearDown () override {
        HandleClose(m_device);
        TestRemoveTree(m_dir);
        GrRecordReset();
    }

    std::wstring WriteFile (const wchar_t name[], const GrWriterImage & image) {
        std::wstring path = m_dir + L"\\" + name;
        std::vector<uint8_t> bytes = GrWriterImageFile(image);
        EXPECT_TRUE(TestWriteFile(path, std::string(bytes.begin(), bytes.end())));
        return path;
    }

    static CIGrTextureView * View (HGrTexture texture) { return IGrTextureFromHandle(texture); }
    static uint32_t Id (HGrTexture texture) { return IGrTextureGetId(View(texture)); }
    uint32_t DeviceId () { return IGrDeviceFromHandle(m_device)->m_id; }

    static void Info (HGrTexture texture, GrDims * dims, unsigned * levels, uint32_t * flags) {
        EXPECT_EQ(DdiTextureGetInfo(Id(texture), dims, levels, flags), 1);
    }
    static uint32_t Format (HGrTexture texture) {
        uint32_t format = 0;
        unsigned bits = 0;
        DdiTextureGetFormat(Id(texture), 0, &format, &bits);
        return format;
    }
    // Level 0 as ARGB 8888 through the back end's read.
    static std::vector<uint32_t> Pixels (HGrTexture texture, unsigned level = 0) {
        GrDims dims{};
        unsigned levels = 0;
        uint32_t flags = 0;
        Info(texture, &dims, &levels, &flags);
        unsigned w = std::max(dims.x >> level, 1u), h = std::max(dims.y >> level, 1u);
        std::vector<uint32_t> out(w * h);
        DdiTextureBlt(Id(texture), out.data(), GR_FORMAT_ARGB8888, w * 4, level);
        return out;
    }
};

std::vector<uint8_t> Argb (unsigned count, uint32_t first) {
    std::vector<uint8_t> out(count * 4);
    for (unsigned i = 0; i < count; ++i) {
        uint32_t v = 0xff000000 | (first + i);
        std::memcpy(&out[i * 4], &v, 4);
    }
    return out;
}

} // namespace

TEST_F(GrTexture2dTest, BitsMakeAWholeChainTheBackEndReads) {
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { 8, 4 }, 1, nullptr);
    std::memcpy(bits[0], Argb(32, 0x100).data(), 128);
    unsigned live = IGrTextureGetCount();
    HGrTexture texture = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { 8, 4 }, 1, 0 });
    GrImageFree(bits);
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    Info(texture, &dims, &levels, &flags);
    EXPECT_EQ(dims.x, 8u);
    EXPECT_EQ(dims.y, 4u);
    EXPECT_EQ(levels, 4u);
    EXPECT_EQ(Format(texture), GR_FORMAT_ARGB8888);
    EXPECT_EQ(Pixels(texture)[9], 0xff000109u);
    EXPECT_EQ(Pixels(texture, 3).size(), 1u);
    EXPECT_TRUE(IGrTextureIsLoaded(View(texture)));
    EXPECT_EQ(IGrTextureGetCount(), live + 1);
    HandleClose(texture);
    EXPECT_EQ(IGrTextureGetCount(), live);

    // Ownership moves when the block has the texture's own layout.
    void ** owned = GrImageAlloc(GR_FORMAT_ARGB8888, { 4, 4 }, 0, nullptr);
    HGrTexture adopted = GrTextureCreate({ owned, GR_FORMAT_ARGB8888, { 4, 4 }, 3, GR_TEXTURE_TRANSFER_OWNERSHIP });
    HandleClose(adopted);

    EXPECT_EQ(AssertionOf([] { (void)GrTextureCreate({ nullptr, GR_FORMAT_ARGB8888, { 4, 4 }, 1, 0 }); }), "info.bits");
    int dummy = 0;
    EXPECT_EQ(AssertionOf([&] { (void)GrTextureCreate({ &dummy, GR_FORMAT_P8, { 4, 4 }, 1, 0 }); }), "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    EXPECT_EQ(AssertionOf([&] { (void)GrTextureCreate({ &dummy, GR_FORMAT_ARGB8888, { 4, 6 }, 1, 0 }); }), "MathIsPow2(dims.x) && MathIsPow2(dims.y)");
}

TEST_F(GrTexture2dTest, SavedDataLoadsBackWithEveryLevel) {
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { 8, 4 }, 1, nullptr);
    std::memcpy(bits[0], Argb(32, 0x100).data(), 128);
    HGrTexture texture = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { 8, 4 }, 1, 0 });
    GrImageFree(bits);
    std::wstring path = m_dir + L"\\saved.dds";
    ASSERT_TRUE(View(texture)->m_data->Save(path.c_str()));
    void ** loaded = nullptr;
    uint32_t format = 0;
    GrDims dims{};
    unsigned levels = 0;
    ASSERT_TRUE(GrImageLoadFile(path.c_str(), &loaded, nullptr, &format, &dims, &levels));
    EXPECT_EQ(format, (uint32_t)GR_FORMAT_ARGB8888);
    EXPECT_EQ(dims.x, 8u);
    EXPECT_EQ(dims.y, 4u);
    EXPECT_EQ(levels, 4u);
    EXPECT_EQ(std::memcmp(loaded[0], Pixels(texture).data(), 128), 0);
    EXPECT_EQ(std::memcmp(loaded[3], Pixels(texture, 3).data(), 4), 0);
    GrImageFree(loaded);
    // No writer for the extension: nothing is written.
    std::wstring unknown = m_dir + L"\\saved.xyz";
    EXPECT_FALSE(View(texture)->m_data->Save(unknown.c_str()));
    EXPECT_EQ(FileTestSize(unknown), ~(uint64_t)0);
    HandleClose(texture);
}

TEST_F(GrTexture2dTest, CursorsOfTheWrongSizeStayEmpty) {
    CLogCapture log;
    HGrTexture cursor = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { 16, 16 }, 0, GR_TEXTURE_CURSOR);
    EXPECT_TRUE(log.Contains("Cursor dimensions must be 32x32"));
    EXPECT_FALSE(IGrTextureIsLoaded(View(cursor)));
    HandleClose(cursor);
    HGrTexture right = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { 32, 32 }, 0, GR_TEXTURE_CURSOR);
    EXPECT_TRUE(IGrTextureIsLoaded(View(right)));
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    Info(right, &dims, &levels, &flags);
    EXPECT_EQ(flags, (uint32_t)(GR_TEXTURE_CURSOR | 0x20 | 0x10 | GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_BLIT_SOURCE));
    HandleClose(right);
}

TEST_F(GrTexture2dTest, RenderTargetsHaveOneLevelAndNoBits) {
    HGrTexture target = GrTextureCreateRenderTarget({ 64, 32 }, true);
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    Info(target, &dims, &levels, &flags);
    EXPECT_EQ(dims.x, 64u);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(flags, 0x10130u);
    EXPECT_EQ(Format(target), GR_FORMAT_ARGB8888);
    DdiIdSetResident(DeviceId(), DDI_ID_TEXTURE, Id(target));
    GrTextureSetRenderTargetInfo(target, { 128, 128 }, GR_FORMAT_XRGB8888);
    EXPECT_FALSE(IGrIdIsResident(DeviceId(), DDI_ID_TEXTURE, Id(target)));
    EXPECT_EQ(Format(target), GR_FORMAT_XRGB8888);
    HandleClose(target);
    HGrTexture plain = GrTextureCreateModifiable(GR_FORMAT_RGB565, { 4, 4 }, 0, 0);
    EXPECT_EQ(AssertionOf([&] { GrTextureSetRenderTargetInfo(plain, { 4, 4 }, 0); }), "data->GetFlags() & DDI_TEXTURE_RENDER_TARGET");
    HandleClose(plain);
}

TEST_F(GrTexture2dTest, FilesThatFailDrawThePlaceholderWithTheirLogLine) {
    struct Case {
        const wchar_t * name;
        GrWriterImage image;
        const char * line;
    };
    const Case cases[] = {
        { L"small.tga", { "TGA ", GR_FORMAT_ARGB8888, 2, 8, 1, 0, {}, Argb(16, 0) }, "dimensions too small" },
        { L"odd.tga", { "TGA ", GR_FORMAT_ARGB8888, 12, 4, 1, 0, {}, Argb(48, 0) }, "dimensions not a power of two" },
        { L"junk.tga", { "JUNK", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Argb(16, 0) }, "format unrecognized" },
    };
    for (const Case & c : cases) {
        std::wstring path = WriteFile(c.name, c.image);
        CLogCapture log;
        HGrTexture texture = GrTextureCreateFromFile(path.c_str(), 0);
        IGrTextureMakeReady(View(texture));
        EXPECT_TRUE(log.Contains("Texture '" + Narrow(path) + "' " + c.line)) << c.line;
        EXPECT_EQ(Format(texture), GR_FORMAT_DXT1);
        GrDims dims{};
        unsigned levels = 0;
        uint32_t flags = 0;
        Info(texture, &dims, &levels, &flags);
        EXPECT_EQ(dims.x, 4u);
        EXPECT_EQ(levels, 3u);
        for (uint32_t p : Pixels(texture))
            EXPECT_EQ(p >> 24, 0u);
        HandleClose(texture);
    }
    CLogCapture log;
    std::wstring missing = m_dir + L"\\missing.tga";
    HGrTexture texture = GrTextureCreateFromFile(missing.c_str(), 0);
    EXPECT_TRUE(log.Contains("Texture '" + Narrow(missing) + "' file not found"));
    EXPECT_EQ(Format(texture), GR_FORMAT_DXT1);
    EXPECT_EQ(IGrTextureGetPendingFileCount(), 0u);
    HandleClose(texture);
}

TEST_F(GrTexture2dTest, FilesAreSharedByNameAndMipWish) {
    std::wstring path = WriteFile(L"Shared.tga", { "TGA ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Argb(16, 0x10) });
    HGrTexture a = GrTextureCreateFromFile(path.c_str(), 0);
    HGrTexture b = GrTextureCreateFromFile(path.c_str(), 0);
    HGrTexture single = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_SINGLE_LEVEL);
    HGrTexture modifiable = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_ENABLE_MODIFICATION);
    EXPECT_EQ(View(a), View(b));
    EXPECT_NE(Id(a), Id(single));
    EXPECT_NE(View(a), View(modifiable));
    EXPECT_EQ(Id(a), Id(modifiable));
    EXPECT_EQ(Pixels(a)[3], 0xff000013u);
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    Info(single, &dims, &levels, &flags);
    EXPECT_EQ(levels, 1u);
    Info(a, &dims, &levels, &flags);
    EXPECT_EQ(levels, 3u);
    EXPECT_TRUE(flags & GR_TEXTURE_ENABLE_MODIFICATION);

    // Copy-on-write leaves the shared data alone and the name's data with
    // the others.
    uint32_t copies = IGrTextureGetCopyCount();
    IGrTextureMakeUnique(View(modifiable));
    EXPECT_EQ(IGrTextureGetCopyCount(), copies + 1);
    EXPECT_NE(Id(a), Id(modifiable));
    EXPECT_EQ(Pixels(modifiable)[3], 0xff000013u);
    HGrTexture again = GrTextureCreateFromFile(path.c_str(), 0);
    EXPECT_EQ(View(again), View(a));
    for (HGrTexture t : { a, b, single, modifiable, again })
        HandleClose(t);
}

TEST_F(GrTexture2dTest, ReleasedBitsAreReloadedAndAGoneFileEndsInThePlaceholder) {
    std::wstring path = WriteFile(L"big.tga", { "TGA ", GR_FORMAT_ARGB8888, 8, 8, 1, 0, {}, Argb(64, 0x20) });
    HGrTexture texture = GrTextureCreateFromFile(path.c_str(), DDI_TEXTURE_TRANSFER_DEVICE);
    IGrTextureMakeReady(View(texture));
    EXPECT_EQ(Pixels(texture)[1], 0xff000021u);
    DdiTextureReleaseBits(Id(texture));
    EXPECT_EQ(Pixels(texture)[2], 0xff000022u);

    DdiTextureReleaseBits(Id(texture));
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    CLogCapture log;
    EXPECT_EQ(Format(texture), GR_FORMAT_DXT1);
    EXPECT_TRUE(log.Contains("file not found"));
    HandleClose(texture);

    // Blit sources keep their bits.
    std::wstring kept = WriteFile(L"kept.tga", { "TGA ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Argb(16, 0x30) });
    HGrTexture source = GrTextureCreateFromFile(kept.c_str(), DDI_TEXTURE_TRANSFER_DEVICE | GR_TEXTURE_BLIT_SOURCE);
    IGrTextureMakeReady(View(source));
    DdiTextureReleaseBits(Id(source));
    EXPECT_TRUE(DeleteFileW(kept.c_str()));
    EXPECT_EQ(Pixels(source)[0], 0xff000030u);
    HandleClose(source);
}

TEST_F(GrTexture2dTest, DirtyRectanglesReachTheDevicesThatHoldTheTexture) {
    HGrTexture texture = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { 16, 16 }, 0, 0);
    CIGrTextureView * view = View(texture);
    // Stale: a change before the device rebuilt it sends nothing.
    const uint32_t early[4] = { 0, 0, 2, 2 };
    IGrTextureGrowDirty(view, early);
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    Info(texture, &dims, &levels, &flags);
    DdiIdSetResident(DeviceId(), DDI_ID_TEXTURE, Id(texture));
    const uint32_t a[4] = { 4, 4, 8, 8 };
    const uint32_t b[4] = { 2, 6, 6, 12 };
    IGrTextureGrowDirty(view, a);
    IGrTextureGrowDirty(view, b);
    IGrTextureSyncDirty();
    IGrTextureSyncDirty();
    EXPECT_TRUE(IGrDeviceSubmit(IGrDeviceFromHandle(m_device)));
    std::vector<GrRecordedCmd> syncs;
    for (const GrRecordedCmd & cmd : GrRecordCommands())
        if (cmd.type == DDI_CMD_TEXTURE_SYNC)
            syncs.push_back(cmd);
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].payload, (std::vector<uint32_t>{ Id(texture), 2, 4, 8, 12 }));
    HandleClose(texture);
}

namespace {

// A data archive made the default for id paths while the test runs.
class GrTextureArchiveTest : public GrTexture2dTest {
protected:
    HArchive m_archive = nullptr;
    void SetUp () override {
        GrTexture2dTest::SetUp();
        int error = 0;
        m_archive = ArchiveOpen((m_dir + L"\\data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
    }
    void TearDown () override {
        FileTestCloseArchive(m_archive);
        GrTexture2dTest::TearDown();
    }
    void Store (FileId id, const GrWriterImage & image) {
        std::vector<uint8_t> bytes = GrWriterImageFile(image);
        HFile file = FileOpenById(id, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(file));
    }
    static std::wstring IdPath (FileId id) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(id, path);
        return path;
    }
    void WaitForReads () { FileTestWaitIdle(FileGetArchive(m_archive)); }
};

} // namespace

TEST_F(GrTextureArchiveTest, AnIdNotYetInTheArchiveIsTriedEveryTenFrames) {
    std::wstring path = IdPath(501);
    CLogCapture log;
    HGrTexture texture = GrTextureCreateFromFile(path.c_str(), 0);
    // Until its data arrives the texture is one transparent 4x4 block.
    EXPECT_FALSE(IGrTextureIsLoaded(View(texture)));
    EXPECT_EQ(IGrTextureGetPendingFileCount(), 1u);
    IGrTextureProcessFiles(); // the first try: still not there
    Store(501, { "TGA ", GR_FORMAT_ARGB8888, 8, 8, 1, 0, {}, Argb(64, 0x40) });
    WaitForReads();
    for (unsigned frame = 1; frame < 10; ++frame) {
        IGrTextureProcessFiles();
        EXPECT_FALSE(IGrTextureIsLoaded(View(texture))) << "frame " << frame;
    }
    // The tenth frame opens it; its data is taken as soon as it has
    // arrived, at that try or the next one ten frames on.
    unsigned loadedAt = 0;
    for (unsigned frame = 10; frame <= 20 && !loadedAt; ++frame) {
        IGrTextureProcessFiles();
        if (IGrTextureIsLoaded(View(texture)))
            loadedAt = frame;
        WaitForReads();
    }
    EXPECT_TRUE(loadedAt == 10 || loadedAt == 20) << loadedAt;
    EXPECT_EQ(Pixels(texture)[5], 0xff000045u);
    EXPECT_EQ(IGrTextureGetPendingFileCount(), 0u);
    EXPECT_FALSE(log.Contains("not found"));
    HandleClose(texture);
}

// A texture file of the archive that decodes to nothing leaves the
// archive, so that the next start fetches it again.
TEST_F(GrTextureArchiveTest, AFileThatIsNoTextureLeavesTheArchive) {
    const char garbage[] = "garbage that decodes to no image at all";
    HFile file = FileOpenById(0x502, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileWrite(file, garbage, sizeof(garbage)));
    EXPECT_TRUE(FileClose(file));
    CLogCapture log;
    HGrTexture texture = GrTextureCreateFromFile(IdPath(0x502).c_str(), 0);
    for (unsigned frame = 0; frame < 30 && IGrTextureGetPendingFileCount(); ++frame) {
        IGrTextureProcessFiles();
        WaitForReads();
    }
    EXPECT_EQ(IGrTextureGetPendingFileCount(), 0u);
    EXPECT_TRUE(log.Contains("00000502 refused (not a texture file): deleted"));
    EXPECT_FALSE(ArchiveHasFile(nullptr, 0x502, 0));
    HandleClose(texture);
}

TEST_F(GrTextureArchiveTest, AFrameDecodesFilesUntilItPassesTheBudget) {
    // Each file is a little over 32 KiB: the second one a frame decodes
    // passes its 65535 bytes and ends that frame's loading.
    const GrWriterImage image{ "TGA ", GR_FORMAT_ARGB8888, 128, 64, 1, 0, {}, Argb(128 * 64, 0x100) };
    constexpr unsigned COUNT = 5;
    HGrTexture textures[COUNT];
    for (unsigned i = 0; i < COUNT; ++i)
        textures[i] = GrTextureCreateFromFile(IdPath(600 + i).c_str(), 0);
    EXPECT_EQ(IGrTextureGetPendingFileCount(), COUNT);
    for (unsigned i = 0; i < COUNT; ++i)
        Store(600 + i, image);
    // Whenever their data arrives, no frame takes more than two.
    unsigned pending = COUNT, framesThatLoaded = 0;
    for (unsigned frame = 0; frame < 60 && pending; ++frame) {
        IGrTextureProcessFiles();
        unsigned now = IGrTextureGetPendingFileCount();
        EXPECT_LE(pending - now, 2u) << "frame " << frame;
        framesThatLoaded += now != pending;
        pending = now;
        WaitForReads();
    }
    EXPECT_EQ(pending, 0u);
    EXPECT_GE(framesThatLoaded, 3u);
    for (HGrTexture t : textures) {
        EXPECT_TRUE(IGrTextureIsLoaded(View(t)));
        HandleClose(t);
    }
}

// A blit from a file texture still loading, whose handle is closed at
// once: the queued blit keeps the file's data until it has run.
TEST_F(GrTexture2dTest, ABlitFromAFileStillLoadingOutlivesItsHandle) {
    std::wstring path = WriteFile(L"Blitted.tga", { "TGA ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Argb(16, 0x20) });
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { 8, 8 }, 1, nullptr);
    std::memset(bits[0], 0, 8 * 8 * 4);
    HGrTexture dest = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { 8, 8 }, 1, GR_TEXTURE_ENABLE_MODIFICATION });
    GrImageFree(bits);
    HGrTexture source = GrTextureCreateFromFile(path.c_str(), 0);
    const uint32_t rect[4] = { 0, 0, 4, 4 };
    GrTextureBlt(dest, { 2, 2 }, source, rect, 0, 0);
    HandleClose(source);
    for (unsigned frame = 0; frame < 8; ++frame) {
        IGrTextureProcessFiles();
        IGrTextureEndFrame();
    }
    const std::vector<uint32_t> p = Pixels(dest);
    EXPECT_EQ(p[2 * 8 + 2] >> 24, 0xffu);
    EXPECT_EQ(p[0], 0u);
    HandleClose(dest);
}

// A copy of a file texture that is still loading has no format until the
// file comes: a blit that keeps the copy's colours waits for it and then
// gives what it gives over the file already loaded (the guild cape takes
// its mask so from a base file that may be on its way).
TEST_F(GrTexture2dTest, ABlitKeepingTheColoursOfACopyOfAFileStillLoadingRunsOnceItComes) {
    // One block of red, opaque.
    const std::vector<uint8_t> red = { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0 };
    std::vector<uint8_t> half(16 * 4);
    for (unsigned i = 0; i < 16; ++i) {
        const uint32_t v = 0x80123456u;
        std::memcpy(&half[i * 4], &v, 4);
    }
    std::wstring mask = WriteFile(L"CapeMask.tga", { "TGA ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, half });
    auto frames = [] {
        for (unsigned frame = 0; frame < 8; ++frame) {
            IGrTextureProcessFiles();
            IGrTextureEndFrame();
        }
    };
    std::vector<uint32_t> pixels[2];
    for (unsigned loaded = 0; loaded < 2; ++loaded) {
        std::wstring base = WriteFile(loaded ? L"CapeLoaded.tga" : L"CapeLoading.tga", { "TGA ", GR_FORMAT_DXT3, 4, 4, 1, 0, {}, red });
        HGrTexture source = GrTextureCreateFromFile(base.c_str(), GR_TEXTURE_ENABLE_MODIFICATION);
        HGrTexture alpha = GrTextureCreateFromFile(mask.c_str(), 0);
        if (loaded)
            frames();
        HGrTexture work = GrTextureDuplicate(source);
        GrTextureCopy(work, { 0, 0 }, alpha, GR_BLT_PRESERVE_DEST_RGB);
        HandleClose(alpha);
        frames();
        pixels[loaded] = Pixels(work);
        HandleClose(work);
        HandleClose(source);
    }
    ASSERT_EQ(pixels[1].size(), 16u);
    EXPECT_EQ(pixels[0], pixels[1]);
}

// A texture tells the format of its data: a file still loading is read
// first; a file that failed has none; a modifiable copy of a file has the
// file's.
TEST_F(GrTexture2dTest, TheFormatIsTheDataOnesOnceThere) {
    const std::vector<uint8_t> block(16, 0xff);
    std::wstring argb = WriteFile(L"FormatArgb.tga", { "TGA ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Argb(16, 0) });
    std::wstring dxt5 = WriteFile(L"FormatDxt5.dds", { "DDS ", GR_FORMAT_DXT5, 4, 4, 1, 0, {}, block });
    std::wstring junk = WriteFile(L"FormatJunk.tga", { "JUNK", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Argb(16, 0) });
    struct Case {
        const std::wstring * path;
        uint32_t flags;
        uint32_t format;
    };
    const Case cases[] = {
        { &argb, 0, GR_FORMAT_ARGB8888 },
        { &dxt5, 0, GR_FORMAT_DXT5 },
        { &dxt5, GR_TEXTURE_ENABLE_MODIFICATION, GR_FORMAT_DXT5 },
        { &junk, 0, GR_FORMATS },
    };
    for (const Case & c : cases) {
        CLogCapture log;
        HGrTexture texture = GrTextureCreateFromFile(c.path->c_str(), c.flags);
        HGrTexture copy = (c.flags & GR_TEXTURE_ENABLE_MODIFICATION) ? GrTextureDuplicate(texture) : nullptr;
        EXPECT_EQ(GrTextureGetFormat(texture), c.format) << Narrow(*c.path);
        if (copy) {
            EXPECT_EQ(GrTextureGetFormat(copy), c.format);
            HandleClose(copy);
        }
        HandleClose(texture);
    }
    HGrTexture empty = GrTextureCreateModifiable(GR_FORMAT_DXT1, { 8, 8 }, 0, 0);
    EXPECT_EQ(GrTextureGetFormat(empty), GR_FORMAT_DXT1);
    HandleClose(empty);
}

// A file not yet in the archive has no format until its data comes.
TEST_F(GrTextureArchiveTest, AFileNotYetThereHasNoFormat) {
    HGrTexture texture = GrTextureCreateFromFile(IdPath(701).c_str(), 0);
    EXPECT_EQ(GrTextureGetFormat(texture), GR_FORMATS);
    Store(701, { "TGA ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, Argb(16, 0) });
    WaitForReads();
    EXPECT_EQ(GrTextureGetFormat(texture), GR_FORMAT_ARGB8888);
    HandleClose(texture);
}

// The icon cache's copy: a modifiable DXT1 copy of a file that is not yet
// in the archive, the file's handle closed at once; meanwhile another
// texture's changes run. Each texture ends with its own texels.
TEST_F(GrTextureArchiveTest, AConvertingCopyOfAFileNotYetThereTakesTheFileWhenItComes) {
    HGrTexture file = GrTextureCreateFromFile(IdPath(801).c_str(), 0x30);
    HGrTexture copy = GrTextureCreateModifiable(GR_FORMAT_DXT1, { 8, 8 }, 0, 0x30);
    GrTextureCopy(copy, { 0, 0 }, file, 0);
    HandleClose(file);
    const uint32_t blue = 0xff0000ff;
    HGrTexture solid = GrTextureCreateSolid(&blue);
    HGrTexture other = GrTextureCreateModifiable(GR_FORMAT_ARGB8888, { 4, 4 }, 0, 0);
    auto frames = [] {
        for (unsigned frame = 0; frame < 12; ++frame) {
            IGrTextureProcessFiles();
            IGrTextureEndFrame();
        }
    };
    frames();
    // The device builds the copy before the file is there, and must
    // build it again once it has the file's texels.
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    Info(copy, &dims, &levels, &flags);
    DdiIdSetResident(DeviceId(), DDI_ID_TEXTURE, Id(copy));
    GrTextureCopy(other, { 0, 0 }, solid, 0);
    std::vector<uint8_t> white(64 * 4, 0xff);
    Store(801, { "TGA ", GR_FORMAT_ARGB8888, 8, 8, 1, 0, {}, white });
    WaitForReads();
    frames();
    WaitForReads();
    frames();
    EXPECT_EQ(IGrTextureGetModCount(), 0u);
    EXPECT_FALSE(IGrIdIsResident(DeviceId(), DDI_ID_TEXTURE, Id(copy)));
    EXPECT_EQ(GrTextureGetFormat(copy), GR_FORMAT_DXT1);
    for (uint32_t p : Pixels(copy))
        EXPECT_EQ(p, 0xffffffffu);
    for (uint32_t p : Pixels(other))
        EXPECT_EQ(p, blue);
    for (HGrTexture t : { copy, solid, other })
        HandleClose(t);
}

// A blit whose formats and flags no blitter joins (here a blend keeping
// the colours from ARGB 8888 into DXT5), queued while the source file is
// not yet there, is left out with its log line when the file comes.
TEST_F(GrTextureArchiveTest, ABlitNoBlitterJoinsIsLeftOutWithItsLogLine) {
    HGrTexture source = GrTextureCreateFromFile(IdPath(802).c_str(), 0);
    HGrTexture dest = GrTextureCreateModifiable(GR_FORMAT_DXT5, { 4, 4 }, 0, 0);
    const uint32_t clear = 0;
    HGrTexture solid = GrTextureCreateSolid(&clear);
    GrTextureCopy(dest, { 0, 0 }, solid, 0);
    GrTextureCopy(dest, { 0, 0 }, source, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_RGB);
    HandleClose(source);
    Store(802, { "TGA ", GR_FORMAT_ARGB8888, 4, 4, 1, 0, {}, std::vector<uint8_t>(64, 0xff) });
    WaitForReads();
    CLogCapture log;
    for (unsigned frame = 0; frame < 24 && IGrTextureGetModCount(); ++frame) {
        IGrTextureProcessFiles();
        IGrTextureEndFrame();
        WaitForReads();
    }
    EXPECT_EQ(IGrTextureGetModCount(), 0u);
    EXPECT_TRUE(log.Contains("ProcessBlt(): no blit from ARGB 8888 to DXT5 with flags 0x5"));
    for (uint32_t p : Pixels(dest))
        EXPECT_EQ(p >> 24, 0u);
    HandleClose(dest);
    HandleClose(solid);
}
