/*
 * Runs the interface on a Direct3D 9 device under a faked event platform and checks the pictures
 * it draws against golden files. SetUp builds the archive, the device, the event context and then
 * the interface; Draw steps one frame by hand inside that context and returns its pixels, which a
 * test passes to CheckGolden. Art is stored with StoreFile after SetUp has made the archive the
 * default, and SettleArt redraws until it has arrived. TearDown takes the same state apart, the
 * interface first and the archive last.
 */
#include "zq/ui/device/uidevice.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/img/img.h"
#include "net/msg/msg.h"
#include "zq/pref/pref.h"
#include "zq/ui/ui.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace uidevice {

namespace {

// The game's message channels register themselves once, before the entry:
// they stay for every test (one talks to the loopback game server) and the
// registry is left empty at exit.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
// Initialising this pointer is what registers the environment. GoogleTest owns the object from
// then on, so it must not be deleted here.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

} // namespace

// A failed open leaves just this function: the calling test runs on without the file.
void StoreFile (FileId id, const std::vector<uint8_t> & bytes) {
    HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(f);
    EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
    EXPECT_TRUE(FileClose(f));
}

// Distance is measured from the texel's centre to the cell's centre, in cell sides, so 0.5 reaches
// the middle of an edge. With cell 64, texel (0, 32) lies at (-31.5, 0.5), which gives r of about
// 0.492: inside a ring of 0.44 to 0.5, outside one of 0.4 to 0.48.
uint32_t RingTexel (unsigned x, unsigned y, unsigned cell, float r0, float r1, uint32_t color) {
    const float cx = (float)(x % cell) + 0.5f - (float)cell / 2, cy = (float)(y % cell) + 0.5f - (float)cell / 2;
    const float r = std::sqrt(cx * cx + cy * cy) / (float)cell;
    return r >= r0 && r <= r1 ? color : 0;
}

int32_t OutlineProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT) {
        const auto * m = static_cast<const FrameMsgUpdateContent *>(msg);
        const uint32_t color = 0xff303030;
        HGrMaterial solid = GrMaterialCreateSolidEx(&color, 0x3e0, 0);
        // Rectangles are given as two corners, not as corner and size: in a frame of 200 by 220
        // the second strip is { 0, 218, 200, 220 }.
        FrameAddMaterialContent(hdr.frameId, { 0, 0, m->width, 2 }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        FrameAddMaterialContent(hdr.frameId, { 0, m->height - 2, m->width, m->height }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        FrameAddMaterialContent(hdr.frameId, { 0, 0, 2, m->height }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        FrameAddMaterialContent(hdr.frameId, { m->width - 2, 0, m->width, m->height }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        // A new material is made at each content update, so its handle is closed here or they
        // would pile up.
        HandleClose(solid);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The children are gathered before any is hidden, so the walk does not depend on what hiding does
// to the list; the validity check covers a frame that has gone by its turn. Frames created after
// the call are not affected.
void HideRootChildren () {
    const FrameId root = UiGetRootFrame();
    std::vector<FrameId> others;
    for (FrameId f = FrameGetRelative(root, FRAME_REL_FIRST_CHILD, 0); f; f = FrameGetRelative(root, FRAME_REL_NEXT_CHILD, f))
        others.push_back(f);
    for (FrameId f : others)
        if (FrameIsValid(f))
            FrameShow(f, 0);
}

namespace {

std::string GoldenPath (const char * name) {
    return std::string(ZQ_UI_TESTDATA) + "/" + name + ".tga";
}

// A file that cannot be opened gives an empty result, which CheckGolden reports as missing.
std::vector<uint8_t> ReadFile (const std::string & path) {
    std::vector<uint8_t> bytes;
    if (FILE * f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// Compares the blue, green and red bytes and ignores alpha. The bytes become signed first, so a
// negative difference does not wrap: 0x10 against 0x12 passes, against 0x13 fails.
bool Near (uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        if (d > 2 || d < -2)
            return false;
    }
    return true;
}

} // namespace

// The picture must hold WIDTH * HEIGHT pixels, since it is indexed without a check.
void CheckGolden (const char * name, const std::vector<uint32_t> & pixels) {
    const std::string path = GoldenPath(name);
    const Coord2u dims = { WIDTH, HEIGHT };
    // The variable counts by being set, whatever its value. In this mode nothing is compared.
    if (std::getenv("ZQ_UI_GOLDEN_WRITE")) {
        const void * bits[1] = { pixels.data() };
        ImgByteArray out;
        ASSERT_TRUE(ImgTgaWrite(bits, nullptr, GR_FORMAT_ARGB8888, dims, 1, &out));
        FILE * f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(out.Ptr(), 1, out.Count(), f);
        std::fclose(f);
        return;
    }
    const std::vector<uint8_t> file = ReadFile(path);
    ASSERT_FALSE(file.empty()) << "missing " << path;
    uint32_t format = 0, levels = 0;
    Coord2u fileDims{};
    ASSERT_TRUE(ImgTgaDetect(file.data(), uint32_t(file.size()), &format, &fileDims, &levels)) << path;
    // The size is checked before decoding because the buffer below is made for exactly WIDTH by
    // HEIGHT and the reader is not told its length.
    ASSERT_EQ(fileDims.x, WIDTH);
    ASSERT_EQ(fileDims.y, HEIGHT);
    ASSERT_EQ(format, uint32_t(GR_FORMAT_ARGB8888)) << path;
    std::vector<uint32_t> golden(WIDTH * HEIGHT);
    void * bits[1] = { golden.data() };
    ImgTgaRead(file.data(), uint32_t(file.size()), format, fileDims, 1, bits, nullptr);
    // 792 * 536 is 424512 pixels, and a 200th of that in whole numbers is 2122: so many may
    // differ, one more fails.
    unsigned differing = 0;
    for (size_t i = 0; i < golden.size(); ++i)
        differing += !Near(golden[i] | 0xFF000000u, pixels[i]);
    // Rasterisers may differ along edges.
    EXPECT_LE(differing, WIDTH * HEIGHT / 200) << path;
    // A picture that differs is kept beside the test's other output, to be
    // looked at.
    const char * dir = std::getenv("ZQ_TEST_DIR");
    if (differing > WIDTH * HEIGHT / 200 && dir) {
        const void * bits[1] = { pixels.data() };
        ImgByteArray out;
        if (ImgTgaWrite(bits, nullptr, GR_FORMAT_ARGB8888, dims, 1, &out)) {
            if (FILE * f = std::fopen((std::string(dir) + "/" + name + ".tga").c_str(), "wb")) {
                std::fwrite(out.Ptr(), 1, out.Count(), f);
                std::fclose(f);
            }
        }
    }
}

void UiOnDevice::SetUp() {
    ErrSetAssertReportProc([] (const char expr[], const char * file, int line) {
        std::fprintf(stderr, "ASSERT %s %s:%d\n", expr, file, line);
        std::fflush(stderr);
    });
    evtest::F() = evtest::Fake();
    EventSetPlatformOps(&evtest::FakeOps());
    EventResetForTest();
    PrefLoad();
    int error = 0;
    m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    // A failure here, or the skip below, ends SetUp and the test body is not run, but TearDown
    // still is; it then finds no device.
    ASSERT_TRUE(m_archive) << error;
    ArchiveSetDefault(m_archive);
    m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    if (!m_device)
        GTEST_SKIP() << "no Direct3D 9 device";
    GrDeviceSetDefault(m_device);
    GrDeviceSetTitle(m_device, L"ui");
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, WIDTH);
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, HEIGHT);
    GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
    (void)GrDeviceValidate(m_device);
    m_context = EventContextCreateEx(
        EVENT_CTX_INTERACTIVE, [] (const EventHdr &, const void *) {}, 0, nullptr, nullptr, nullptr, nullptr, 0);
    EventIdleProc(evtest::F().ms, 1);
    In([&] {
        UiInitialize(m_device);
        FrameSetScreenSize(WIDTH, HEIGHT);
    });
    EventSetFrameRateLimit(0);
}

// Without a device there is no context or interface either, so the short path undoes just the
// event, preference and archive steps.
void UiOnDevice::TearDown() {
    if (!m_device) {
        EventResetForTest();
        EventSetPlatformOps(nullptr);
        PrefDestroy();
        CloseArchive();
        return;
    }
    In([] { UiDestroy(); });
    // Forms a test registered in code would lay out the next test's windows.
    IFrameFormsResetForTest();
    EventQuitAll();
    // Contexts end as the event loop turns, so it is run by hand with the fake clock moving 1 ms a
    // round. The limit of 100 keeps a context that does not end from hanging the run.
    for (unsigned round = 0; round < 100 && EventContextCount(); ++round) {
        EventIdleProc(evtest::F().ms, 1);
        evtest::F().ms += 1;
    }
    EventResetForTest();
    EventSetPlatformOps(nullptr);
    PrefDestroy();
    GrDeviceSetDefault(nullptr);
    HandleCloseSafe(m_device);
    // The device's window leaves its quit message on this thread's
    // queue; the next test's context would take it as the program's.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    CloseArchive();
}

// Does nothing when the archive never opened or is already closed.
void UiOnDevice::CloseArchive() {
    if (!m_archive)
        return;
    FileTestCloseArchive(m_archive);
    m_archive = nullptr;
}

// The order matters: layout, pre-draw and content updates prepare what the cache draw puts on the
// cleared screen, and the capture is taken before the frame ends.
std::vector<uint32_t> UiOnDevice::Draw(float seconds) {
    std::vector<uint32_t> pixels(WIDTH * HEIGHT);
    In([&] {
        (void)GrDeviceValidate(m_device);
        IFrameLayoutPass();
        FrameMsgPreDraw preDraw = { seconds };
        CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
        IFrameContentUpdate(seconds);
        const uint32_t black = 0xFF000000;
        GrDeviceClear(m_device, 3, &black);
        IFrameCacheDraw(seconds);
        EXPECT_TRUE(GrDeviceCaptureScreen(m_device, GR_FORMAT_ARGB8888, { WIDTH, HEIGHT }, pixels.data()));
        GrDeviceEndFrame(m_device);
    });
    // Alpha is forced full so that whatever the device left there cannot make two equal pictures
    // differ in SettleArt's comparison.
    for (uint32_t & p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

void UiOnDevice::SettleArt() {
    // Settled once no file read is in flight, the texture files waiting
    // (those the archive lacks wait for good) have not changed and twelve
    // pictures in a row are the same, however long the loads take. The
    // loader tries a file whose bytes have not come again only every ten
    // frames: on a loaded machine three same pictures could fall between
    // two tries, with art still to come.
    constexpr unsigned SETTLED = 12;
    std::vector<uint32_t> last = Draw(0.0f);
    // The starting count matches no real one, so the first round cannot count as settled: at least
    // thirteen rounds are needed.
    unsigned same = 0, waiting = ~0u;
    // Real time is used, not the fake clock, as the reads run in the background. The unsigned
    // subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    for (const DWORD start = GetTickCount(); same < SETTLED && GetTickCount() - start < FILE_TEST_DEADLINE_MS;) {
        Sleep(5);
        const std::vector<uint32_t> now = Draw(0.0f);
        bool idle = false;
        {
            // The lock is held for this query alone and released before the context runs again.
            CFileLock lock;
            idle = !FileGetBytesInFlight();
        }
        In([&] {
            const unsigned files = IGrTextureGetPendingFileCount();
            idle = idle && files == waiting;
            waiting = files;
        });
        // One changed picture or busy round starts the count again from zero.
        same = idle && now == last ? same + 1 : 0;
        last = now;
    }
    EXPECT_EQ(same, SETTLED) << "the art still arriving";
}

} // namespace uidevice
