// The interface on the real Direct3D 9 device: the frame system inside an
// event context on the injected platform (as the interface's other tests
// run it), drawing on the device; frames read back and compared with
// golden images (TGA, 32 bits, written by the image layer's writer)
// within 2 a channel, a few edge pixels allowed. After a deliberate change
// to the drawing, remake them with
//
//   ZQ_UI_GOLDEN_WRITE=1 ZQ_BUILD=build bash -c 'source tools/wineenv.sh; wine build/bin/ui_device_test.exe'
//
// and look at them before committing.
#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/ui.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "engine/event/eventtest.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/img.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/compass/compasslocal.h"
#include "zq/ui/game/gmclock.h"
#include "zq/ui/game/test/gmavdouble.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/gr/grtest/grtestfiles.h"
#include "net/msg/msg.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The interface keeps at least 792 by 536 units: a screen of that size
// draws it one to one.
constexpr unsigned WIDTH = 792;
constexpr unsigned HEIGHT = 536;

// Stores a file of the archive by id.
void StoreFile (FileId id, const std::vector<uint8_t> & bytes) {
    HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(f);
    EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
    EXPECT_TRUE(FileClose(f));
}

// Art made here: an ARGB image of w by h texels, each the texel function's
// colour (bytes blue, green, red, alpha in the file).
template <class F>
void StoreArt (FileId id, unsigned w, unsigned h, F texel) {
    GrTestImage image;
    image.tag = "TGA ";
    image.format = GR_FORMAT_ARGB8888;
    image.x = w;
    image.y = h;
    image.levels = 1;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const uint32_t c = texel(x, y);
            const uint8_t bytes[4] = { (uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16), (uint8_t)(c >> 24) };
            image.pixels.insert(image.pixels.end(), bytes, bytes + 4);
        }
    StoreFile(id, GrTestImageFile(image));
}

// A white ring (inner radius r0, outer r1, in cells of the texture's side)
// or disc (r0 0) in each cell of a cols by rows grid.
uint32_t RingTexel (unsigned x, unsigned y, unsigned cell, float r0, float r1, uint32_t color = 0xffffffff) {
    const float cx = (float)(x % cell) + 0.5f - (float)cell / 2, cy = (float)(y % cell) + 0.5f - (float)cell / 2;
    const float r = std::sqrt(cx * cx + cy * cy) / (float)cell;
    return r >= r0 && r <= r1 ? color : 0;
}

// A frame drawn as a dim outline of its rectangle, to see where frames lie.
int32_t OutlineProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT) {
        const auto * m = static_cast<const FrameMsgUpdateContent *>(msg);
        const uint32_t color = 0xff303030;
        HGrMaterial solid = GrMaterialCreateSolidEx(&color, 0x3e0, 0);
        FrameAddMaterialContent(hdr.frameId, { 0, 0, m->width, 2 }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        FrameAddMaterialContent(hdr.frameId, { 0, m->height - 2, m->width, m->height }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        FrameAddMaterialContent(hdr.frameId, { 0, 0, 2, m->height }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        FrameAddMaterialContent(hdr.frameId, { m->width - 2, 0, m->width, m->height }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        HandleClose(solid);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// A recharge clock a quarter through over a white square of 100: the
// three quarters still to run from three o'clock round to twelve are dark.
GmClock s_clock;
int32_t ClockProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT) {
        const auto * m = static_cast<const FrameMsgUpdateContent *>(msg);
        const uint32_t white = 0xffffffff;
        HGrMaterial solid = GrMaterialCreateSolidEx(&white, 0x3e0, 0);
        FrameAddMaterialContent(hdr.frameId, { 0, 0, m->width, m->height }, solid, { 1, 1 }, { 0, 0 }, 0, nullptr);
        HandleClose(solid);
        if (HGrModel model = GmClockCreateModel(&s_clock, { 0, 0, m->width, m->height })) {
            FrameAddModelContent(hdr.frameId, 1, &model, 1);
            HandleClose(model);
        }
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

void CheckGolden (const char * name, const std::vector<uint32_t> & pixels);

class UiOnDevice : public testing::Test {
protected:
    EventContext * m_context = nullptr;
    HGrDevice m_device = nullptr;
    CFileTestDir m_dir{ L"uidevice" };
    HArchive m_archive = nullptr;

    void SetUp () override {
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

    void TearDown () override {
        if (!m_device) {
            EventResetForTest();
            EventSetPlatformOps(nullptr);
            PrefDestroy();
            CloseArchive();
            return;
        }
        In([] { UiDestroy(); });
        EventQuitAll();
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
        MsgChannelDestroyAll();
        CloseArchive();
    }

    void CloseArchive () {
        if (!m_archive)
            return;
        FileTestCloseArchive(m_archive);
        m_archive = nullptr;
    }

    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }

    // One pass of the frame system drawn on black and read back.
    std::vector<uint32_t> Draw (float seconds) {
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
        for (uint32_t & p : pixels)
            p |= 0xFF000000u;
        return pixels;
    }

    // A recharge clock a quarter through, drawn alone over the black
    // screen.
    void CheckClock () {
        FrameId frame = 0;
        In([&] {
            GmClockInit(&s_clock, 10);
            GmClockSet(&s_clock, 2.5f, 10);
            const FrameId root = UiGetRootFrame();
            std::vector<FrameId> others;
            for (FrameId f = FrameGetRelative(root, FRAME_REL_FIRST_CHILD, 0); f; f = FrameGetRelative(root, FRAME_REL_NEXT_CHILD, f))
                others.push_back(f);
            for (FrameId f : others)
                if (FrameIsValid(f))
                    FrameShow(f, 0);
            frame = FrameCreate(root, 0, 15, ClockProc, nullptr, L"Clock");
            FrameSetPos(frame, { 346, 218 });
            FrameSetSize(frame, { 100, 100 });
        });
        const std::vector<uint32_t> pixels = Draw(0.016f);
        // The square's bounds on the screen (rows from the top), then its
        // quarters: the swept one (top right) white, the others darkened.
        unsigned x0 = WIDTH, y0 = HEIGHT, x1 = 0, y1 = 0;
        for (unsigned y = 0; y < HEIGHT; ++y)
            for (unsigned x = 0; x < WIDTH; ++x)
                if ((pixels[size_t(y) * WIDTH + x] & 0xff) > 0x40) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        ASSERT_LT(x0, x1);
        const auto at = [&] (float fx, float fy) { return pixels[size_t(y0 + fy * (y1 - y0)) * WIDTH + size_t(x0 + fx * (x1 - x0))] & 0xff; };
        EXPECT_EQ(at(0.75f, 0.25f), 0xffu) << "the swept quarter";
        EXPECT_LT(at(0.25f, 0.25f), 0x80u);
        EXPECT_LT(at(0.25f, 0.75f), 0x80u);
        EXPECT_LT(at(0.75f, 0.75f), 0x80u);
        CheckGolden("clock", pixels);
        In([&] {
            FrameDestroy(frame);
            GmClockTerm(&s_clock);
        });
    }
};

std::string GoldenPath (const char * name) {
    return std::string(ZQ_UI_TESTDATA) + "/" + name + ".tga";
}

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

bool Near (uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        if (d > 2 || d < -2)
            return false;
    }
    return true;
}

// Writes the picture as the golden image, or compares it with it.
void CheckGolden (const char * name, const std::vector<uint32_t> & pixels) {
    const std::string path = GoldenPath(name);
    const Coord2u dims = { WIDTH, HEIGHT };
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
    ASSERT_EQ(fileDims.x, WIDTH);
    ASSERT_EQ(fileDims.y, HEIGHT);
    ASSERT_EQ(format, uint32_t(GR_FORMAT_ARGB8888)) << path;
    std::vector<uint32_t> golden(WIDTH * HEIGHT);
    void * bits[1] = { golden.data() };
    ImgTgaRead(file.data(), uint32_t(file.size()), format, fileDims, 1, bits, nullptr);
    unsigned differing = 0;
    for (size_t i = 0; i < golden.size(); ++i)
        differing += !Near(golden[i] | 0xFF000000u, pixels[i]);
    // Rasterisers may differ along edges.
    EXPECT_LE(differing, WIDTH * HEIGHT / 200) << path;
}

// The compass of 200 by 220: the disc, dots of agents around the player,
// a ping and a path.
TEST_F(UiOnDevice, TheCompass) {
    // The compass's art: dots (white on the left, a ring on the right),
    // the highlight, arrows, the ping's ring and disc, the dial's face.
    StoreArt(50465, 64, 64, [] (unsigned x, unsigned y) { return x < 32 ? RingTexel(x, y, 32, 0, 0.4f) : RingTexel(x, y, 32, 0.25f, 0.45f); });
    StoreArt(50466, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 32, 0.35f, 0.5f); });
    StoreArt(23867, 32, 32, [] (unsigned x, unsigned y) { return (x + 1 >= 16 - y / 2 && x <= 16 + y / 2) ? 0xffffffffu : 0u; });
    StoreArt(111829, 64, 32, [] (unsigned x, unsigned y) { return (x % 32 + 1 >= 16 - y / 2 && x % 32 <= 16 + y / 2) ? 0xffffc000u : 0u; });
    StoreArt(50468, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.4f, 0.48f); });
    StoreArt(49225, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.3f, 0.4f); });
    StoreArt(143015, 64, 64, [] (unsigned x, unsigned y) { return x >= 30 && x < 34 && y < 20 ? 0xff4040ffu : 0xffffffffu; });
    StoreArt(143016, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.44f, 0.5f, 0xff808080) | 0x40000000u; });
    StoreArt(143017, 64, 64, [] (unsigned, unsigned) { return 0xffffffffu; });
    // The ring's background and its 27 button images (discs of a colour
    // by image), and the eight flag icons (a triangle each).
    StoreArt(256680, 64, 64, [] (unsigned x, unsigned y) { return RingTexel(x, y, 64, 0.36f, 0.49f, 0xff303848); });
    StoreArt(256681, 256, 512, [] (unsigned x, unsigned y) {
        const unsigned image = (y / 64) * 4 + x / 64;
        const uint32_t colors[3] = { 0xff4080ffu, 0xffffa040u, 0xff808080u };
        return RingTexel(x, y, 64, 0, 0.3f, colors[image / 8 % 3]);
    });
    StoreArt(256682, 128, 64, [] (unsigned x, unsigned y) { return (x % 32 <= 4 + (y % 32) / 2) ? 0xff60ff60u : 0u; });
    FrameId compass = 0;
    In([&] {
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        ASSERT_TRUE(CharCliHeroSet({ 1, 101, 0, 0 }));
        ASSERT_TRUE(CharCliHeroSet({ 2, 102, 0, 0 }));
        PrefSetFlag(92, 1);
        const float me[3] = { 100, 100, 0 }, north[3] = { 100, 2350, 0 }, east[3] = { 2300, 100, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestAgentSet(2, north, 100);
        GmTestAgentSet(3, east, 100);
        GmTestAgentSetLook(2, 0, 0xffff4040, 1, 1, 0);
        GmTestAgentSetLook(3, 0, 0xff40ff40, 1, 1, 0);
        GmTestSetFocusAgent(1);
        // Only the compass shows over the black screen.
        const FrameId root = UiGetRootFrame();
        std::vector<FrameId> others;
        for (FrameId f = FrameGetRelative(root, FRAME_REL_FIRST_CHILD, 0); f; f = FrameGetRelative(root, FRAME_REL_NEXT_CHILD, f))
            others.push_back(f);
        for (FrameId f : others)
            if (FrameIsValid(f))
                FrameShow(f, 0);
        const FrameId outline = FrameCreate(root, 0, 14, OutlineProc, nullptr, L"Outline");
        FrameSetPos(outline, { 296, 158 });
        FrameSetSize(outline, { 200, 220 });
        compass = FrameCreate(root, 0, 13, CompassFrameProc, nullptr, L"Compass");
        FrameSetPos(compass, { 296, 158 });
        FrameSetSize(compass, { 200, 220 });
    });
    Draw(0.016f);
    In([&] {
        CompassContext * c = CompassFrameGetContext(compass);
        ASSERT_NE(c, nullptr);
        CompassCanvasPingAt(c->canvas, { 100, -2000 }, 0xffffff00);
        // The party flag east of the rim stands on it.
        CompassCanvasShowFlag(c->canvas, 0, { 7000, 1500, 0, 0 }, false);
        const MathVec2 points[3] = { { 100, 100 }, { -1500, 800 }, { -2500, -500 } };
        CompassPath path = { 3, points };
        FrameSendMessage(compass, COMPASS_MSG_SHOW_PATH, &path, nullptr);
    });
    const std::vector<uint32_t> pixels = Draw(0.5f);
    In([&] {
        EXPECT_TRUE(FrameIsVisible(compass));
        EXPECT_GT(IFrameLookup(compass)->content.m_layers[4].Count(), 0u);
    });
    CheckGolden("compass", pixels);
    In([&] {
        FrameDestroy(compass);
        CharCliHeroRemoveAll();
        CharCliFlagReset();
        GmTestAgentClear();
        GmTestSetFocusAgent(0);
    });
}

TEST_F(UiOnDevice, ARechargeClockAQuarterThrough) {
    CheckClock();
}

} // namespace
