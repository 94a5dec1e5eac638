#include "engine/gr/dx9/dx9local.h"
#include "engine/gr/dx9/test/dx9hook.h"
#include "engine/gr/dx9/test/dx9standin.h"

#include "base/os/win32/osinput.h"
#include "base/rtl/str.h"
#include "base/rtl/testcatch.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grtex2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t SLOT = 0;
// Above the smallest size of a framed window.
constexpr unsigned W = 160;
constexpr unsigned H = 120;

template <class T>
int Send (const T & cmd) {
    return IDx9DdiExecute(SLOT, sizeof(cmd), &cmd);
}

int Apply (uint32_t flags) {
    DdiCmdWord cmd{ { sizeof(DdiCmdWord), DDI_CMD_APPLY_STATE }, flags };
    return Send(cmd);
}

int Clear (uint32_t color, uint32_t flags = 1) {
    DdiCmdClear cmd{ { sizeof(DdiCmdClear), DDI_CMD_CLEAR }, flags, color };
    return Send(cmd);
}

int Present (uint32_t skip = 0) {
    DdiCmdWord cmd{ { sizeof(DdiCmdWord), DDI_CMD_PRESENT }, skip };
    return Send(cmd);
}

struct Captured {
    std::vector<uint32_t> pixels;
    GrDims dims;
    uint32_t format;
    bool called;
    bool hadSource;
};
Captured s_captured;

void CaptureProc (void *, uint32_t, const GrDims *, const void * source, uint32_t sourceFormat, const GrDims * sourceDims, unsigned pitch) {
    s_captured.called = true;
    s_captured.hadSource = source != nullptr;
    s_captured.format = sourceFormat;
    s_captured.dims = *sourceDims;
    s_captured.pixels.assign(sourceDims->x * sourceDims->y, 0);
    if (!source || sourceFormat != GR_FORMAT_ARGB8888)
        return;
    for (unsigned y = 0; y < sourceDims->y; ++y)
        memcpy(&s_captured.pixels[y * sourceDims->x], static_cast<const uint8_t *>(source) + y * pitch, sourceDims->x * 4);
}

int Capture () {
    s_captured = {};
    DdiCmdCapture cmd{ { sizeof(DdiCmdCapture), DDI_CMD_CAPTURE }, CaptureProc, GR_FORMAT_ARGB8888, 0, 0, nullptr };
    return Send(cmd);
}

// Each channel within the tolerance; the alpha of an X8R8G8B8 buffer is
// undefined.
bool SameColor (uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        int ca = int((a >> shift) & 0xff), cb = int((b >> shift) & 0xff);
        if (ca - cb > tolerance || cb - ca > tolerance)
            return false;
    }
    return true;
}

// Counts the pixels of the capture that differ from the expected image.
unsigned CountDiffering (const std::vector<uint32_t> & expected) {
    unsigned differing = 0;
    for (size_t i = 0; i < expected.size() && i < s_captured.pixels.size(); ++i)
        differing += !SameColor(expected[i], s_captured.pixels[i]);
    return differing;
}

uint64_t s_now;
std::vector<unsigned> s_sleeps;
uint64_t TestClock () {
    return s_now;
}
void TestSleep (unsigned ms) {
    s_sleeps.push_back(ms);
    s_now += uint64_t(ms) * 10000;
}

// One device for the whole suite: showing and destroying windows under
// Xvfb is slow.
class Dx9Device : public testing::Test {
protected:
    static void SetUpTestSuite () {
        Dx9StandinReset();
        Dx9StandinSetMetric(GR_MODE_WINDOWED_FOR_TESTS, 6, 40);
        Dx9StandinSetMetric(GR_MODE_WINDOWED_FOR_TESTS, 7, 60);
        Dx9StandinSetMetric(GR_MODE_WINDOWED_FOR_TESTS, 10, W);
        Dx9StandinSetMetric(GR_MODE_WINDOWED_FOR_TESTS, 11, H);
        DdiCmdCreateContext create{ { sizeof(DdiCmdCreateContext), DDI_CMD_CREATE_CONTEXT }, 0, Dx9StandinCallbacks() };
        ASSERT_EQ(Send(create), DDI_OK);
    }
    static void TearDownTestSuite () {
        GrDdiCommand destroy{ sizeof(GrDdiCommand), DDI_CMD_DESTROY_CONTEXT };
        Send(destroy);
    }
    static constexpr unsigned GR_MODE_WINDOWED_FOR_TESTS = 2;
    DxContext * Context () {
        return IDxContextGet(SLOT);
    }
};

TEST_F(Dx9Device, CreatedWithoutDeviceThenApplyStateMakesIt) {
    DxContext * context = Context();
    ASSERT_TRUE(context);
    if (!context->device) {
        // Before the first update the context has a window but no device.
        EXPECT_TRUE(context->devWindow);
        EXPECT_EQ(Clear(0xff0000), DDI_NO_DEVICE);
        EXPECT_EQ(Present(), DDI_NO_DEVICE);
        EXPECT_EQ(Capture(), DDI_NO_DEVICE);
        EXPECT_FALSE(s_captured.called);
    }
    ASSERT_EQ(Apply(0x80 | 0x2000), DDI_OK);
    ASSERT_TRUE(context->device);
    EXPECT_EQ(context->devMode, 2u);
    EXPECT_EQ(context->backBufferDesc.Width, W);
    EXPECT_EQ(context->backBufferDesc.Height, H);
    uint32_t value = 0;
    ASSERT_TRUE(Dx9StandinGetMetric(2, 19, &value));
    EXPECT_EQ(value & ~DX_CAPS_STENCIL, context->adapter.devCaps);
    EXPECT_EQ(value & DX_CAPS_STENCIL ? 1u : 0u, context->stencilAvailable);
    for (unsigned mode = 0; mode < 3; ++mode) {
        ASSERT_TRUE(Dx9StandinGetMetric(mode, 18, &value));
        EXPECT_EQ(value, context->adapter.vendorId);
        ASSERT_TRUE(Dx9StandinGetMetric(mode, 25, &value));
        EXPECT_EQ(value, context->adapter.videoMemory);
    }
    LONG style = GetWindowLongW(context->devWindow, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_TRUE(style & WS_VISIBLE);
    // The client area sits where metrics 6 and 7 put it.
    RECT client;
    GetClientRect(context->devWindow, &client);
    EXPECT_EQ(client.right, LONG(W));
    EXPECT_EQ(client.bottom, LONG(H));
}

TEST_F(Dx9Device, ClearsAreReadBack) {
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    for (uint32_t color : { 0xff0000u, 0x00ff00u, 0x123456u }) {
        SCOPED_TRACE(testing::Message() << std::hex << color);
        ASSERT_EQ(Clear(color, 3), DDI_OK);
        ASSERT_EQ(Capture(), DDI_OK);
        ASSERT_TRUE(s_captured.called);
        ASSERT_TRUE(s_captured.hadSource);
        EXPECT_EQ(s_captured.format, GR_FORMAT_ARGB8888);
        ASSERT_EQ(s_captured.dims.x, W);
        ASSERT_EQ(s_captured.dims.y, H);
        EXPECT_EQ(CountDiffering(std::vector<uint32_t>(W * H, color)), 0u);
        EXPECT_EQ(Present(), DDI_OK);
    }
}

TEST_F(Dx9Device, ViewportFractionsClearTheirPart) {
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    ASSERT_EQ(Clear(0x000000), DDI_OK);
    // x from 0.25 to 0.75, y (upwards) from 0.5 to 1: the top half's middle.
    DdiCmdSetViewport vp{ { sizeof(DdiCmdSetViewport), DDI_CMD_SET_VIEWPORT }, 0.25f, 0.5f, 0.75f, 1.0f, 1 };
    ASSERT_EQ(Send(vp), DDI_OK);
    ASSERT_EQ(Clear(0xffffff), DDI_OK);
    ASSERT_EQ(Capture(), DDI_OK);
    std::vector<uint32_t> expected(W * H, 0);
    for (unsigned y = 0; y < H / 2; ++y)
        for (unsigned x = W / 4; x < W * 3 / 4; ++x)
            expected[y * W + x] = 0xffffff;
    EXPECT_EQ(CountDiffering(expected), 0u);
    DdiCmdSetViewport whole{ { sizeof(DdiCmdSetViewport), DDI_CMD_SET_VIEWPORT }, 0, 0, 1, 1, 1 };
    ASSERT_EQ(Send(whole), DDI_OK);
    EXPECT_EQ(Present(), DDI_OK);
}

TEST_F(Dx9Device, FogAndHazeValues) {
    DxContext * context = Context();
    DdiCmdSetFog fog{ { sizeof(DdiCmdSetFog), DDI_CMD_SET_FOG }, 0xff8000, 10, 30, 0 };
    ASSERT_EQ(Send(fog), DDI_OK);
    EXPECT_TRUE(context->fogEnabled);
    EXPECT_FLOAT_EQ(context->fogParams[2], 0.05f);
    EXPECT_FLOAT_EQ(context->fogParams[3], 1.5f);
    EXPECT_FLOAT_EQ(context->fogColor[0], 1.0f);
    EXPECT_NEAR(context->fogColor[1], 128 / 255.0f, 1e-6);
    // Disabled fog leaves the values in place.
    for (float end : { 0.0f, 5.0f }) {
        DdiCmdSetFog off{ { sizeof(DdiCmdSetFog), DDI_CMD_SET_FOG }, 0x0000ff, 10, end, 0 };
        ASSERT_EQ(Send(off), DDI_OK);
        EXPECT_FALSE(context->fogEnabled);
        EXPECT_EQ(context->fogColorArgb, 0xff8000u);
        EXPECT_FLOAT_EQ(context->fogParams[0], 10);
    }
    // Fog that starts where it ends is a step there: finite factors, full
    // fog just past the end and none just before it.
    DdiCmdSetFog step{ { sizeof(DdiCmdSetFog), DDI_CMD_SET_FOG }, 0xff8000, 20, 20, 0 };
    ASSERT_EQ(Send(step), DDI_OK);
    EXPECT_TRUE(context->fogEnabled);
    EXPECT_TRUE(std::isfinite(context->fogParams[2]));
    EXPECT_TRUE(std::isfinite(context->fogParams[3]));
    auto fogAt = [&] (float depth) { return context->fogParams[3] - depth * context->fogParams[2]; };
    EXPECT_GE(fogAt(19.9f), 1.0f);
    EXPECT_LE(fogAt(20.1f), 0.0f);
    DdiCmdSetHaze haze{ { sizeof(DdiCmdSetHaze), DDI_CMD_SET_HAZE }, 5, 5, 0 };
    ASSERT_EQ(Send(haze), DDI_OK);
    EXPECT_FALSE(context->hazeEnabled);
    haze.end = 9;
    ASSERT_EQ(Send(haze), DDI_OK);
    EXPECT_TRUE(context->hazeEnabled);
    EXPECT_FLOAT_EQ(context->hazeParams[1], 0.125f);
}

TEST_F(Dx9Device, FrameCapSleepsTheRestAfterTheSleep) {
    DxContext * context = Context();
    IDxDeviceSetClock(TestClock, TestSleep);
    Dx9StandinSetMetric(2, 3, 50);
    ASSERT_EQ(Apply(0x10), DDI_OK);
    EXPECT_EQ(context->minFrameTime, 20u);
    s_now = 1000000000;
    s_sleeps.clear();
    ASSERT_EQ(Present(), DDI_OK);
    // Frames 5 ms apart wait 15 ms each; the cap measures from the end of
    // the sleep, so every frame waits.
    for (int i = 0; i < 3; ++i) {
        s_now += 50000;
        ASSERT_EQ(Present(), DDI_OK);
    }
    EXPECT_EQ(s_sleeps, (std::vector<unsigned>{ 15, 15, 15 }));
    // The skip flag does not present or sleep, but still ends the frame.
    uint32_t frame = context->frameNumber;
    ASSERT_EQ(Present(1), DDI_OK);
    EXPECT_EQ(context->frameNumber, frame + 1);
    EXPECT_EQ(s_sleeps.size(), 3u);
    Dx9StandinSetMetric(2, 3, 0);
    ASSERT_EQ(Apply(0x10), DDI_OK);
    EXPECT_EQ(context->minFrameTime, 0u);
    IDxDeviceSetClock(nullptr, nullptr);
}

TEST_F(Dx9Device, LostDeviceComesBackAtTheNextClear) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    unsigned resets = Dx9StandinGet().resets;
    context->devLost = 1;
    // The entry hands loss back as success; the command itself says so.
    DdiCmdCapture capture{ { sizeof(DdiCmdCapture), DDI_CMD_CAPTURE }, CaptureProc, GR_FORMAT_ARGB8888, 0, 0, nullptr };
    EXPECT_EQ(IDxCmdCapture(context, capture), DDI_DEVICE_LOST);
    EXPECT_EQ(Capture(), DDI_OK);
    EXPECT_EQ(Clear(0x0000ff), DDI_OK);
    EXPECT_FALSE(context->devLost);
    EXPECT_EQ(Dx9StandinGet().resets, resets + 1);
    ASSERT_EQ(Capture(), DDI_OK);
    EXPECT_EQ(CountDiffering(std::vector<uint32_t>(W * H, 0x0000ff)), 0u);
    EXPECT_EQ(Present(), DDI_OK);
}

// Driver calls of a screenshot that fail (no memory for the copy, no back
// buffer): the capture fails with a log line and the frames go on drawing.
TEST_F(Dx9Device, FailedScreenshotCallsFailTheCaptureOnly) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    Dx9HookInstall(context->device);
    const struct {
        const char * name;
        Dx9HookFailable method;
        HRESULT result;
    } cases[] = {
        { "capture surface", Dx9HookFailable::CREATE_OFFSCREEN_PLAIN_SURFACE, E_OUTOFMEMORY },
        { "back buffer", Dx9HookFailable::GET_BACK_BUFFER, D3DERR_INVALIDCALL },
        { "read back", Dx9HookFailable::GET_RENDER_TARGET_DATA, E_FAIL },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Clear(0x00ff00), DDI_OK);
        // The capture surface is made again for this capture.
        if (context->captureSurface) {
            context->captureSurface->Release();
            context->captureSurface = nullptr;
        }
        Dx9HookClear();
        Dx9HookFail(c.method, c.result, 1);
        int result = DDI_OK;
        EXPECT_EQ(AssertionOf([&] { result = Capture(); }), "");
        EXPECT_NE(result, DDI_OK);
        EXPECT_EQ(Dx9HookFailableCalls(c.method), 1u);
        EXPECT_EQ(Present(), DDI_OK);
        ASSERT_EQ(Clear(0x0000ff), DDI_OK);
        ASSERT_EQ(Capture(), DDI_OK);
        EXPECT_EQ(CountDiffering(std::vector<uint32_t>(W * H, 0x0000ff)), 0u);
        EXPECT_EQ(Present(), DDI_OK);
    }
    Dx9HookRemove();
}

// A Present that loses the device: while the driver answers "lost" the
// frames are skipped without a reset; once it answers otherwise, one reset
// brings the device back and it draws again.
TEST_F(Dx9Device, LostDeviceIsResetOnlyWhenTheDriverAllows) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    Dx9HookInstall(context->device);
    Dx9HookClear();
    ASSERT_EQ(Clear(0xff0000), DDI_OK);
    Dx9HookFail(Dx9HookFailable::PRESENT, D3DERR_DEVICELOST, 1);
    Present();
    ASSERT_TRUE(context->devLost);
    constexpr unsigned LOST_FRAMES = 5;
    Dx9HookFail(Dx9HookFailable::TEST_COOPERATIVE_LEVEL, D3DERR_DEVICELOST, LOST_FRAMES);
    for (unsigned frame = 0; frame < LOST_FRAMES; ++frame) {
        // The entry hands loss back as success; the command itself says so.
        DdiCmdClear clear{ { sizeof(DdiCmdClear), DDI_CMD_CLEAR }, 1, 0x00ff00 };
        EXPECT_EQ(IDxCmdClear(context, clear), DDI_DEVICE_LOST) << frame;
        Present();
    }
    EXPECT_EQ(Dx9HookFailableCalls(Dx9HookFailable::TEST_COOPERATIVE_LEVEL), LOST_FRAMES);
    EXPECT_EQ(Dx9HookFailableCalls(Dx9HookFailable::RESET), 0u);
    EXPECT_TRUE(context->devLost);
    EXPECT_EQ(Clear(0x0000ff), DDI_OK);
    EXPECT_EQ(Dx9HookFailableCalls(Dx9HookFailable::RESET), 1u);
    EXPECT_FALSE(context->devLost);
    ASSERT_EQ(Capture(), DDI_OK);
    EXPECT_EQ(CountDiffering(std::vector<uint32_t>(W * H, 0x0000ff)), 0u);
    EXPECT_EQ(Present(), DDI_OK);
    Dx9HookRemove();
}

// Each Present issues an event after it, one kept from frame to frame,
// which the next Present waits for; the device's reset lets it go, and it
// is made again.
TEST_F(Dx9Device, PresentsAreMarkedByOneEventKeptFromFrameToFrame) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    ASSERT_TRUE(IDxDeviceReset(context));
    EXPECT_FALSE(context->presentEvent);
    Dx9HookInstall(context->device);
    Dx9HookClear();
    constexpr unsigned CREATE_QUERY_SLOT = 118;
    for (unsigned frame = 0; frame < 4; ++frame) {
        ASSERT_EQ(Clear(0xff0000), DDI_OK);
        ASSERT_EQ(Present(), DDI_OK);
        EXPECT_EQ(Dx9HookSlotCalls(CREATE_QUERY_SLOT), 1u) << frame;
    }
    IDirect3DQuery9 * event = context->presentEvent;
    ASSERT_TRUE(event);
    // The same event serves every frame.
    ASSERT_EQ(Clear(0x00ff00), DDI_OK);
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_EQ(context->presentEvent, event);
    Dx9HookRemove();
    ASSERT_TRUE(IDxDeviceReset(context));
    EXPECT_FALSE(context->presentEvent);
    EXPECT_EQ(Present(), DDI_OK);
    EXPECT_TRUE(context->presentEvent);
}

TEST_F(Dx9Device, WindowSizeReportsAndDisplayChange) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    Dx9StandinGet().reportedMetrics.clear();
    SendMessageW(context->devWindow, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(100, 80));
    EXPECT_TRUE(Dx9StandinGet().reportedMetrics.empty());
    SendMessageW(context->devWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 80));
    EXPECT_EQ(Dx9StandinGet().reportedMetrics, (std::vector<unsigned>{ 10, 11 }));
    Dx9StandinSetMetric(2, 10, W);
    Dx9StandinSetMetric(2, 11, H);
    // A display change while windowed resets the device.
    unsigned resets = Dx9StandinGet().resets;
    SendMessageW(context->devWindow, WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    EXPECT_EQ(Dx9StandinGet().resets, resets + 1);
    EXPECT_EQ(context->backBufferDesc.Width, W);
}

TEST_F(Dx9Device, WindowCommandsReachTheInputMethod) {
    Dx9StandinGet().imeCalls.clear();
    for (uint32_t command = 0; command <= 6; ++command) {
        DdiCmdWindowCommand cmd{ { sizeof(DdiCmdWindowCommand), DDI_CMD_WINDOW_COMMAND }, command, 3, 4 };
        EXPECT_EQ(Send(cmd), DDI_OK);
    }
    EXPECT_EQ(Dx9StandinGet().imeCalls, (std::vector<std::string>{ "disable", "enable", "close 3", "select 3 4", "page 3 4", "cancel", "complete" }));
}

TEST_F(Dx9Device, DeviceInfoAndDisabledCaps) {
    DxContext * context = Context();
    uint32_t flag = 7;
    wchar_t text[3] = { L'x', L'x', L'x' };
    struct {
        GrDdiCommand header;
        uint32_t * flag;
        uint32_t capacity;
        wchar_t * text;
    } info{ { sizeof(info), DDI_CMD_GET_DEVICE_INFO }, &flag, 3, text };
    StrCopy(context->adapter.vendorName, L"nvidia", 32);
    ASSERT_EQ(IDx9DdiExecute(SLOT, sizeof(info), &info), DDI_OK);
    EXPECT_EQ(flag, (context->adapter.compatFlags & COMPAT_NO_DEVICE_INFO_FLAG) ? 0u : 1u);
    EXPECT_EQ(std::wstring(text), L"nv");

    uint32_t caps = context->adapter.devCaps;
    context->adapter.devCaps |= DX_CAPS_VS | DX_CAPS_VS_USABLE | DX_CAPS_PS_11;
    DdiCmdWord disable{ { sizeof(DdiCmdWord), DDI_CMD_DISABLE_CAPS }, DX_CAPS_VS };
    ASSERT_EQ(Send(disable), DDI_OK);
    EXPECT_FALSE(context->adapter.devCaps & (DX_CAPS_VS | DX_CAPS_VS_USABLE));
    uint32_t metric = 0;
    ASSERT_TRUE(Dx9StandinGetMetric(2, 19, &metric));
    EXPECT_EQ(metric, context->adapter.devCaps | (context->stencilAvailable ? DX_CAPS_STENCIL : 0));
    context->adapter.devCaps = caps;
}

TEST(Dx9Gamma, RampEntries) {
    EXPECT_EQ(IDxDeviceGammaEntry(0, 1.0), 0);
    EXPECT_EQ(IDxDeviceGammaEntry(255, 1.0), 65535);
    EXPECT_EQ(IDxDeviceGammaEntry(51, 1.0), 13107);
    EXPECT_EQ(IDxDeviceGammaEntry(51, 2.0), WORD(65535.0 * std::sqrt(0.2)));
}

TEST(Dx9Frame, DeviceFormatsAsPixelFormats) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        { D3DFMT_R8G8B8, GR_FORMAT_RGB888 },
        { D3DFMT_A8R8G8B8, GR_FORMAT_ARGB8888 },
        { D3DFMT_X8R8G8B8, GR_FORMAT_ARGB8888 },
        { D3DFMT_R5G6B5, GR_FORMAT_RGB565 },
        { D3DFMT_X1R5G5B5, GR_FORMAT_ARGB1555 },
        { D3DFMT_A1R5G5B5, GR_FORMAT_ARGB1555 },
        { D3DFMT_A4R4G4B4, GR_FORMAT_ARGB4444 },
        { D3DFMT_X4R4G4B4, GR_FORMAT_ARGB4444 },
    };
    for (auto [d3d, gr] : cases)
        EXPECT_EQ(IDxDeviceFormatToGr(d3d), gr) << d3d;
}

} // namespace

namespace {

// The parameters of a creation or reset for a context that holds no
// device, from the metrics of its current mode.
struct ParamCase {
    const char * name;
    unsigned mode;
    D3DFORMAT desktop;
    std::vector<std::pair<unsigned, uint32_t>> metrics;
    uint32_t compat;
    D3DFORMAT backBuffer;
    UINT interval;
    D3DMULTISAMPLE_TYPE multisample;
    unsigned depthCount;
    BOOL windowed;
};

TEST(Dx9Params, PresentationParametersPerMetric) {
    const ParamCase cases[] = {
        { "full screen on a 16-bit desktop", 0, D3DFMT_R5G6B5, {}, 0, D3DFMT_R5G6B5, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE, 2, FALSE },
        { "full screen at 32 bits on a 16-bit desktop", 0, D3DFMT_R5G6B5, { { 0, 32 } }, 0, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE, 2, FALSE },
        { "full screen on a 32-bit desktop", 0, D3DFMT_X8R8G8B8, {}, 0, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE, 2, FALSE },
        { "windowed keeps the desktop format", 2, D3DFMT_R5G6B5, { { 0, 32 } }, 0, D3DFMT_R5G6B5, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE, 2, TRUE },
        { "vertical sync on", 2, D3DFMT_X8R8G8B8, { { 15, 1 } }, 0, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_ONE, D3DMULTISAMPLE_NONE, 2, TRUE },
        { "vertical sync off", 2, D3DFMT_X8R8G8B8, { { 15, 0 } }, 0, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE, 2, TRUE },
        { "anti-aliasing level 3", 2, D3DFMT_X8R8G8B8, { { 5, 3 } }, 0, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_4_SAMPLES, 2, TRUE },
        { "anti-aliasing level past the table", 2, D3DFMT_X8R8G8B8, { { 5, 200 } }, 0, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_8_SAMPLES, 2, TRUE },
        { "anti-aliasing disabled", 2, D3DFMT_X8R8G8B8, { { 5, 3 } }, COMPAT_DISABLE_MULTISAMPLE, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE, 2, TRUE },
        { "windowed D16 only", 2, D3DFMT_X8R8G8B8, {}, COMPAT_WINDOWED_D16, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE, 1, TRUE },
        { "full screen ignores the windowed D16 rule", 0, D3DFMT_X8R8G8B8, {}, COMPAT_WINDOWED_D16, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE, 2, FALSE },
    };
    for (const ParamCase & c : cases) {
        SCOPED_TRACE(c.name);
        Dx9StandinReset();
        Dx9StandinGet().mode = c.mode;
        for (auto [metric, value] : c.metrics)
            Dx9StandinSetMetric(c.mode, metric, value);
        DxContext context = {};
        context.devMode = c.mode;
        context.desktopMode.Format = c.desktop;
        context.adapter.compatFlags = c.compat;
        context.clientRect = { 10, 20, 330, 260 };
        D3DPRESENT_PARAMETERS params;
        D3DFORMAT depths[2];
        EXPECT_EQ(IDxDeviceBuildParams(&context, &params, depths), c.depthCount);
        EXPECT_EQ(params.BackBufferFormat, c.backBuffer);
        EXPECT_EQ(params.PresentationInterval, c.interval);
        EXPECT_EQ(params.MultiSampleType, c.multisample);
        EXPECT_EQ(params.Windowed, c.windowed);
        EXPECT_EQ(params.BackBufferWidth, 320u);
        EXPECT_EQ(params.BackBufferHeight, 240u);
        EXPECT_EQ(depths[0], c.depthCount == 1 ? D3DFMT_D16 : D3DFMT_D24S8);
        if (c.mode == 0) {
            uint32_t depth = 0;
            ASSERT_TRUE(Dx9StandinGetMetric(0, 0, &depth));
            EXPECT_EQ(depth, c.backBuffer == D3DFMT_R5G6B5 ? 16u : 32u);
        }
    }
    // An empty client area still makes a 1 x 1 back buffer.
    DxContext context = {};
    context.devMode = 2;
    D3DPRESENT_PARAMETERS params;
    D3DFORMAT depths[2];
    IDxDeviceBuildParams(&context, &params, depths);
    EXPECT_EQ(params.BackBufferWidth, 1u);
    EXPECT_EQ(params.BackBufferHeight, 1u);
}

TEST(Dx9Params, NonMaskableQualityByLevel) {
    static const uint32_t quality[5] = { 0, 0, 1, 2, 2 };
    Dx9StandinReset();
    Dx9StandinSetMetric(2, 5, 3);
    DxContext context = {};
    context.devMode = 2;
    context.adapter.nonMaskableMultisample = 1;
    context.adapter.multisampleQuality = quality;
    D3DPRESENT_PARAMETERS params;
    D3DFORMAT depths[2];
    IDxDeviceBuildParams(&context, &params, depths);
    EXPECT_EQ(params.MultiSampleType, D3DMULTISAMPLE_NONMASKABLE);
    EXPECT_EQ(params.MultiSampleQuality, 2u);
}

} // namespace

namespace {

bool TakeQuitMessage () {
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            quit = true;
    }
    return quit;
}

int CreateIn (uint32_t slot) {
    DdiCmdCreateContext create{ { sizeof(DdiCmdCreateContext), DDI_CMD_CREATE_CONTEXT }, 0, Dx9StandinCallbacks() };
    return IDx9DdiExecute(slot, sizeof(create), &create);
}

int DestroyIn (uint32_t slot) {
    GrDdiCommand destroy{ sizeof(GrDdiCommand), DDI_CMD_DESTROY_CONTEXT };
    return IDx9DdiExecute(slot, sizeof(destroy), &destroy);
}

TEST(Dx9Window, OnlyTheLastVisibleWindowAsksToQuit) {
    Dx9StandinReset();
    TakeQuitMessage();
    ASSERT_EQ(IDxDeviceGetVisibleWindows(), 0);
    ASSERT_EQ(CreateIn(0), DDI_OK);
    ASSERT_EQ(CreateIn(2), DDI_OK);
    EXPECT_EQ(IDxDeviceGetVisibleWindows(), 2);
    EXPECT_EQ(IDxGetContextCount(), 3u);
    // The highest slot goes: the table shrinks to the live one below it.
    EXPECT_EQ(DestroyIn(2), DDI_OK);
    EXPECT_EQ(IDxGetContextCount(), 1u);
    EXPECT_FALSE(TakeQuitMessage());
    EXPECT_EQ(IDxDeviceGetVisibleWindows(), 1);
    EXPECT_EQ(DestroyIn(0), DDI_OK);
    EXPECT_EQ(IDxGetContextCount(), 0u);
    EXPECT_EQ(IDxGetRenderThread(), 0u);
    EXPECT_TRUE(TakeQuitMessage());
    EXPECT_EQ(IDxDeviceGetVisibleWindows(), 0);
}

// The close destroys the device window before the quit releases the
// device; a reset asked for in between (a map's first frame asks for one)
// leaves the device alone: resetting a device whose window is gone
// brought the driver down.
TEST(Dx9Window, AResetAfterTheWindowIsGoneLeavesTheDevice) {
    Dx9StandinReset();
    TakeQuitMessage();
    ASSERT_EQ(CreateIn(0), DDI_OK);
    DdiCmdWord apply{ { sizeof(DdiCmdWord), DDI_CMD_APPLY_STATE }, 0x80 | 0x2000 };
    ASSERT_EQ(IDx9DdiExecute(0, sizeof(apply), &apply), DDI_OK);
    DxContext * context = IDxContextGet(0);
    ASSERT_TRUE(context && context->device && context->devWindow);
    GrDdiCommand reset{ sizeof(GrDdiCommand), DDI_CMD_RESET };
    const unsigned resets = Dx9StandinGet().resets;
    ASSERT_EQ(IDx9DdiExecute(0, sizeof(reset), &reset), DDI_OK);
    EXPECT_EQ(Dx9StandinGet().resets, resets + 1) << "with its window the device resets";
    DestroyWindow(context->devWindow);
    EXPECT_FALSE(context->devWindow);
    EXPECT_TRUE(TakeQuitMessage());
    EXPECT_EQ(IDx9DdiExecute(0, sizeof(reset), &reset), DDI_OK);
    EXPECT_EQ(Dx9StandinGet().resets, resets + 1);
    EXPECT_TRUE(context->device);
    EXPECT_EQ(DestroyIn(0), DDI_OK);
}

const char * HandedTitle (uint32_t) {
    return "Handed table";
}

// The back end asks the core through the table the context's creation
// hands it, not through functions of the core's by name.
TEST(Dx9Window, TheWindowTakesItsTitleFromTheHandedTable) {
    Dx9StandinReset();
    static IGrDdiCallbacks s_handed = *Dx9StandinCallbacks();
    s_handed.DdiDeviceGetTitle = HandedTitle;
    DdiCmdCreateContext create{ { sizeof(DdiCmdCreateContext), DDI_CMD_CREATE_CONTEXT }, 0, &s_handed };
    ASSERT_EQ(IDx9DdiExecute(0, sizeof(create), &create), DDI_OK);
    DxContext * context = IDxContextGet(0);
    ASSERT_TRUE(context && context->devWindow);
    char title[64] = {};
    GetWindowTextA(context->devWindow, title, sizeof(title));
    EXPECT_STREQ(title, "Handed table");
    EXPECT_EQ(DestroyIn(0), DDI_OK);
    // The next context's creation hands the stand-in's own table again.
    ASSERT_EQ(CreateIn(0), DDI_OK);
    GetWindowTextA(IDxContextGet(0)->devWindow, title, sizeof(title));
    EXPECT_STREQ(title, "Zq test");
    EXPECT_EQ(DestroyIn(0), DDI_OK);
}

// Run in a process of its own, where no context was ever created.
TEST(Dx9Core, AskingTheCoreBeforeAnyContextIsFatal) {
    EXPECT_EXIT((void)IDxCore(), testing::ExitedWithCode(1), "before a context's creation handed it the callbacks");
    EXPECT_EXIT((void)IDxCoreDirect(), testing::ExitedWithCode(1), "before the core handed it those calls");
}

TEST(Dx9Window, CreationRegistersTheInputMethodAndStyles) {
    Dx9StandinReset();
    ASSERT_EQ(CreateIn(0), DDI_OK);
    DxContext * context = IDxContextGet(0);
    ASSERT_TRUE(context && context->devWindow);
    char name[64] = {};
    GetClassNameA(context->devWindow, name, sizeof(name));
    EXPECT_STREQ(name, "Halvorik_Dx_Window_Class");
    EXPECT_EQ(GetClassLongW(context->devWindow, GCL_STYLE), UINT(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
    char title[64] = {};
    GetWindowTextA(context->devWindow, title, sizeof(title));
    EXPECT_STREQ(title, "Zq test");
    EXPECT_EQ(Dx9StandinGet().imeCalls, (std::vector<std::string>{ "init", "attach" }));
    // Frame borders: the client area sits inside the window rectangle.
    EXPECT_GE(context->frameBorders[1], context->frameBorders[0]);
    // A framed window moved all but off the work area is pulled back so
    // that a title bar's height of it stays visible.
    Dx9StandinSetMetric(2, 6, uint32_t(-100000));
    Dx9StandinSetMetric(2, 7, uint32_t(-100000));
    Dx9StandinSetMetric(2, 10, 200);
    Dx9StandinSetMetric(2, 11, 150);
    IDxDeviceCalcWindowRect(context, 0);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(context->devWindow, MONITOR_DEFAULTTONEAREST), &info);
    int border = context->frameBorders[1];
    EXPECT_EQ(context->clientRect.left, border - 200 + info.rcWork.left);
    EXPECT_EQ(context->clientRect.top, info.rcWork.top + border);
    uint32_t x = 0;
    ASSERT_TRUE(Dx9StandinGetMetric(2, 6, &x));
    EXPECT_EQ(int32_t(x), context->clientRect.left);
    // Too wide and too tall for the work area: cut to it.
    Dx9StandinSetMetric(2, 10, 100000);
    Dx9StandinSetMetric(2, 11, 100000);
    IDxDeviceCalcWindowRect(context, 0x80000);
    EXPECT_EQ(context->clientRect.left, info.rcWork.left);
    EXPECT_EQ(context->clientRect.bottom - context->clientRect.top, info.rcWork.bottom - info.rcWork.top - border);
    EXPECT_EQ(DestroyIn(0), DDI_OK);
    EXPECT_EQ(Dx9StandinGet().imeCalls.back(), "detach");
    TakeQuitMessage();
}

} // namespace

namespace {

TEST(Dx9Fvf, EngineFormatsAsDirect3DWords) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        { 0x309, 0x242 }, // position, diffuse, two texture sets
        { 0x15, 0x10012 }, // position, normal, tangent
        { 0x7, 0x8016 }, // position, group, normal
        { 0x35, 0x30012 }, // position, normal, tangent, bitangent
        { 0x41, 0x40002 }, // position, packed tangent frame
        { 0x8001, 0x802 }, // the highest set decides the count
        { 0x1, 0x2 },
    };
    for (auto [gr, d3d] : cases)
        EXPECT_EQ(IDxFvfToD3D(gr), d3d) << std::hex << gr;
}

TEST_F(Dx9Device, VertexDeclarationsLaidOutAndCached) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    ASSERT_TRUE(context->device);
    struct Case {
        uint32_t fvf;
        std::vector<std::pair<WORD, BYTE>> offsetsAndUsages;
    };
    const Case cases[] = {
        { 0x10012, { { 0, D3DDECLUSAGE_POSITION }, { 12, D3DDECLUSAGE_NORMAL }, { 24, D3DDECLUSAGE_TANGENT } } },
        { 0x8016, { { 0, D3DDECLUSAGE_POSITION }, { 12, D3DDECLUSAGE_BLENDINDICES }, { 16, D3DDECLUSAGE_NORMAL } } },
        { 0x40242, { { 0, D3DDECLUSAGE_POSITION }, { 12, D3DDECLUSAGE_COLOR }, { 16, D3DDECLUSAGE_NORMAL }, { 20, D3DDECLUSAGE_TANGENT }, { 24, D3DDECLUSAGE_BINORMAL }, { 28, D3DDECLUSAGE_TEXCOORD }, { 36, D3DDECLUSAGE_TEXCOORD } } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fvf);
        IDirect3DVertexDeclaration9 * declaration = IDxFvfCreateDeclaration(context, c.fvf);
        ASSERT_TRUE(declaration);
        D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
        UINT count = MAXD3DDECLLENGTH + 1;
        ASSERT_EQ(declaration->GetDeclaration(elements, &count), D3D_OK);
        ASSERT_EQ(count, c.offsetsAndUsages.size() + 1);
        for (size_t i = 0; i < c.offsetsAndUsages.size(); ++i) {
            EXPECT_EQ(elements[i].Offset, c.offsetsAndUsages[i].first) << i;
            EXPECT_EQ(elements[i].Usage, c.offsetsAndUsages[i].second) << i;
        }
        declaration->Release();
    }
    // A second use of an extended word reuses its declaration; a plain
    // word needs none.
    IDxFvfSetDevice(context, 0x10012);
    IDxFvfSetDevice(context, 0x10012);
    IDxFvfSetDevice(context, 0x242);
    EXPECT_EQ(context->vertexDeclarations.size(), 1u);
    DWORD fvf = 0;
    context->device->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x242u);
    // The reset releases them.
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    EXPECT_TRUE(context->vertexDeclarations.empty());
}

} // namespace

namespace {

Dx9StandinTexture MakeTexture (uint32_t width, uint32_t height, unsigned levels, std::vector<std::pair<uint32_t, unsigned>> formats, uint32_t flags = 0) {
    return Dx9StandinTexture{ DDI_TEXTURE_2D, width, height, levels, flags, std::move(formats), 0x00204060, {} };
}

uint32_t ReadTexel (DxTexture * t, unsigned level) {
    auto * texture = static_cast<IDirect3DTexture9 *>(t->m_texture);
    D3DLOCKED_RECT lock;
    if (FAILED(texture->LockRect(level, &lock, nullptr, D3DLOCK_READONLY)))
        return 0xdeadbeef;
    uint32_t texel;
    memcpy(&texel, lock.pBits, 4);
    texture->UnlockRect(level);
    return texel;
}

TEST_F(Dx9Device, TexturesTakeTheFirstSupportedFormatAndUpload) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    ASSERT_TRUE(context->texSupportedFormats & 1u) << "ARGB 8888 textures";
    IDxTextureReleaseAll(context, true);
    auto & textures = Dx9StandinGet().textures;
    textures.assign(8, MakeTexture(4, 4, 1, { { 0, 32 } }));
    // AL 8 has no device format: the next candidate, ARGB 8888, is taken.
    textures[1] = MakeTexture(64, 32, 7, { { 10, 8 }, { 0, 32 } }, DDI_TEXTURE_TRANSFER_DEVICE);
    // Only formats without a device format: a 4 x 4 placeholder.
    textures[2] = MakeTexture(16, 16, 1, { { 13, 8 } });
    Dx9StandinGet().textureCalls.clear();
    Dx9StandinGet().resident.clear();
    uint32_t words[1] = { 0x6 };
    struct {
        DdiCmdTextureUpdate cmd;
        uint32_t words[1];
    } update{ { { sizeof(update), DDI_CMD_TEXTURE_UPDATE }, 1 }, { words[0] } };
    ASSERT_EQ(Send(update), DDI_OK);
    ASSERT_GE(context->texArray.size(), 3u);
    DxTexture * t1 = context->texArray[1];
    DxTexture * t2 = context->texArray[2];
    ASSERT_TRUE(t1 && t2);
    EXPECT_EQ(t1->m_format, 0u);
    EXPECT_EQ(t1->m_levelCount, 7u);
    ASSERT_TRUE(t1->m_texture);
    EXPECT_EQ(ReadTexel(t1, 0), 0x00204060u);
    EXPECT_EQ(ReadTexel(t1, 3), 0x00204063u);
    EXPECT_EQ(t1->m_byteSize, 64u * 32 * 4 * 4 / 3);
    EXPECT_EQ(t2->m_format, 2u);
    EXPECT_EQ(t2->m_width, 4u);
    EXPECT_EQ(Dx9StandinGet().resident, (std::vector<uint32_t>{ 1, 2 }));
    const auto & calls = Dx9StandinGet().textureCalls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "blt 1 0"), 1);
    EXPECT_EQ(calls.back(), "release 1");
    // Both count once into the frame's bytes.
    EXPECT_EQ(context->frameBytes, t1->m_byteSize + t2->m_byteSize);
    ASSERT_EQ(Send(update), DDI_OK);
    EXPECT_EQ(context->frameBytes, t1->m_byteSize + t2->m_byteSize);

    // Rectangle updates: cut to the size; empty ones upload nothing.
    Dx9StandinGet().textureCalls.clear();
    DdiCmdTextureSync sync{ { sizeof(DdiCmdTextureSync), DDI_CMD_TEXTURE_SYNC }, 1, { 8, 4, 100, 20 } };
    ASSERT_EQ(Send(sync), DDI_OK);
    DdiCmdTextureSync empty{ { sizeof(DdiCmdTextureSync), DDI_CMD_TEXTURE_SYNC }, 1, { 8, 4, 8, 20 } };
    ASSERT_EQ(Send(empty), DDI_OK);
    EXPECT_EQ(Dx9StandinGet().textureCalls, (std::vector<std::string>{ "staging 1 8,4 8,4,64,20 7" }));

    // Freeing the id frees the device texture.
    DdiCmdFreeId free{ { sizeof(DdiCmdFreeId), DDI_CMD_FREE_ID }, DDI_ID_TEXTURE, 1 };
    ASSERT_EQ(Send(free), DDI_OK);
    EXPECT_FALSE(context->texArray[1]);
    EXPECT_EQ(Present(), DDI_OK);
}

TEST_F(Dx9Device, LodBiasAndBudgetOverFrames) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    auto & textures = Dx9StandinGet().textures;
    textures.assign(8, MakeTexture(4, 4, 1, { { 0, 32 } }));
    textures[1] = MakeTexture(256, 256, 9, { { 0, 32 } });
    textures[2] = MakeTexture(256, 256, 9, { { 0, 32 } }, 0x8);
    textures[3] = MakeTexture(256, 256, 9, { { 0, 32 } }, 0x10);
    textures[4] = MakeTexture(4, 4, 3, { { 0, 32 } });
    IDxTextureReleaseAll(context, true);
    uint32_t ids[4] = { 1, 2, 3, 4 };
    IDxTextureBind(context, 4, ids, 1.0f);
    ASSERT_TRUE(context->texArray[4]);

    Dx9StandinSetMetric(2, 13, 2);
    ASSERT_EQ(Apply(0x8000), DDI_OK);
    EXPECT_EQ(context->texArray[1]->m_lod, 2u);
    EXPECT_EQ(context->texArray[2]->m_lod, 1u);
    EXPECT_EQ(context->texArray[3]->m_lod, 0u); // never changes
    EXPECT_EQ(context->texArray[4]->m_lod, 0u); // 4 x 4
    EXPECT_EQ(context->texArray[1]->m_byteSize, 64u * 64 * 4 * 4 / 3);
    Dx9StandinSetMetric(2, 13, 0);
    ASSERT_EQ(Apply(0x8000), DDI_OK);
    EXPECT_EQ(context->texArray[1]->m_lod, 0u);
    EXPECT_EQ(context->texReducedCount, 0u);

    // A budget just below this frame's textures: up to four textures rise
    // by one level a frame, the lowest level of detail first.
    uint32_t saved = context->videoMemoryAtReset;
    context->videoMemoryAtReset = 300000;
    context->frameBytes = 0;
    context->frameNumber += 1;
    IDxTextureUnbindAll(context);
    IDxTextureBind(context, 4, ids, 1.0f);
    IDxTextureManageMemory(context, 0);
    EXPECT_EQ(context->texArray[1]->m_lod, 1u);
    EXPECT_EQ(context->texArray[2]->m_lod, 1u);
    EXPECT_EQ(context->texArray[3]->m_lod, 0u);
    EXPECT_EQ(context->texReducedCount, 2u);
    uint32_t reducedAt = context->texLastReduceFrame;
    EXPECT_EQ(reducedAt, context->frameNumber);

    // With room again, nothing comes back for 600 frames, then one
    // texture a frame.
    context->videoMemoryAtReset = 64u << 20;
    auto frame = [&] (uint32_t number) {
        context->frameNumber = number;
        context->frameBytes = 0;
        IDxTextureUnbindAll(context);
        IDxTextureBind(context, 4, ids, 1.0f);
        IDxTextureManageMemory(context, 0);
    };
    frame(reducedAt + 600);
    EXPECT_EQ(context->texReducedCount, 2u);
    frame(reducedAt + 601);
    EXPECT_EQ(context->texReducedCount, 1u);
    frame(reducedAt + 602);
    EXPECT_EQ(context->texReducedCount, 0u);
    EXPECT_EQ(context->texArray[1]->m_lod, 0u);
    context->videoMemoryAtReset = saved;
    IDxTextureUnbindAll(context);
    for (uint32_t id : ids)
        IDxTextureFree(context, id);
}

TEST_F(Dx9Device, TexturesComeBackAfterAReset) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    auto & textures = Dx9StandinGet().textures;
    textures.assign(4, MakeTexture(8, 8, 1, { { 0, 32 } }));
    textures[1].color = 0x00abcdef;
    IDxTextureReleaseAll(context, true);
    DxTexture * t = IDxTextureGet(context, 1);
    ASSERT_TRUE(t && t->m_texture);
    // A loss frees the object at the next change; it is made again, with
    // fresh data, on next use.
    context->devLost = 1;
    DdiCmdTextureSync sync{ { sizeof(DdiCmdTextureSync), DDI_CMD_TEXTURE_SYNC }, 1, { 0, 0, 8, 8 } };
    ASSERT_EQ(Send(sync), DDI_OK);
    EXPECT_FALSE(context->texArray[1]);
    EXPECT_EQ(Clear(0), DDI_OK);
    EXPECT_FALSE(context->devLost);
    t = IDxTextureGet(context, 1);
    ASSERT_TRUE(t->m_texture);
    EXPECT_EQ(ReadTexel(t, 0), 0x00abcdefu);
    EXPECT_EQ(Present(), DDI_OK);
    IDxTextureFree(context, 1);
}

} // namespace

namespace {

TEST_F(Dx9Device, RenderTargetTexturesClearCopyAndReadBack) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    ASSERT_TRUE(context->texSupportedRenderTargets & 1u);
    IDxTextureReleaseAll(context, true);
    auto & textures = Dx9StandinGet().textures;
    textures.assign(4, MakeTexture(4, 4, 1, { { 0, 32 } }));
    textures[1] = MakeTexture(256, 256, 1, { { 0, 32 } }, DDI_TEXTURE_RENDER_TARGET);
    textures[2] = MakeTexture(W, H, 1, { { 0, 32 } }, DDI_TEXTURE_RENDER_TARGET);
    textures[3] = MakeTexture(64, 64, 1, { { 0, 32 } });

    // Larger than the back buffer: its own depth surface, grown per side.
    DdiCmdSetRenderTarget target{ { sizeof(DdiCmdSetRenderTarget), DDI_CMD_SET_RENDER_TARGET }, 1, 1 };
    ASSERT_EQ(Send(target), DDI_OK);
    EXPECT_EQ(context->rtDepthWidth, 256u);
    EXPECT_EQ(context->rtDepthHeight, 256u);
    ASSERT_EQ(Clear(0x00ff00ff, 3), DDI_OK);
    ASSERT_EQ(Capture(), DDI_OK);
    ASSERT_EQ(s_captured.dims.x, 256u);
    EXPECT_EQ(CountDiffering(std::vector<uint32_t>(256 * 256, 0x00ff00ff)), 0u);

    // A texture that is no render target cannot be one.
    DdiCmdSetRenderTarget plain{ { sizeof(DdiCmdSetRenderTarget), DDI_CMD_SET_RENDER_TARGET }, 3, 0 };
    EXPECT_EQ(IDxCmdSetRenderTarget(context, plain), DDI_NOT_AVAILABLE);

    DdiCmdSetRenderTarget back{ { sizeof(DdiCmdSetRenderTarget), DDI_CMD_SET_RENDER_TARGET }, DDI_INVALID_ID, 1 };
    ASSERT_EQ(Send(back), DDI_OK);
    ASSERT_EQ(Clear(0x00336699, 3), DDI_OK);
    // The back buffer copies into a target of its size only.
    DdiCmdTextureId copy{ { sizeof(DdiCmdTextureId), DDI_CMD_COPY_TO_TEXTURE }, 2 };
    EXPECT_EQ(IDxCmdCopyToTexture(context, copy), DDI_OK);
    DdiCmdTextureId wrongSize{ { sizeof(DdiCmdTextureId), DDI_CMD_COPY_TO_TEXTURE }, 1 };
    EXPECT_EQ(IDxCmdCopyToTexture(context, wrongSize), DDI_NOT_AVAILABLE);
    DdiCmdSetRenderTarget second{ { sizeof(DdiCmdSetRenderTarget), DDI_CMD_SET_RENDER_TARGET }, 2, 0 };
    ASSERT_EQ(Send(second), DDI_OK);
    ASSERT_EQ(Capture(), DDI_OK);
    EXPECT_EQ(CountDiffering(std::vector<uint32_t>(W * H, 0x00336699)), 0u);
    ASSERT_EQ(Send(back), DDI_OK);
    EXPECT_EQ(Present(), DDI_OK);
    IDxTextureReleaseAll(context, true);
}

} // namespace

namespace {

TEST_F(Dx9Device, BuffersPlaceShareAndRecycle) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    IDxBufferReleaseAll(context);
    DxBufferAllocator * allocator = IDxBufferGetAllocator(context);
    // Ranges of one shared buffer, each on a multiple of its stride.
    IDx9::DxBufferAlloc * a = IDxBufferAlloc(allocator, context, true, 12, 10, false);
    IDx9::DxBufferAlloc * b = IDxBufferAlloc(allocator, context, true, 16, 1, false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->owner, b->owner);
    EXPECT_EQ(b->offset, 128u);
    EXPECT_EQ(b->reserved, 24u);
    EXPECT_EQ(a->owner->fill, 144u);
    uint32_t first, count;
    IDxBufferAllocGetRange(b, &first, &count);
    EXPECT_EQ(first, 8u);
    EXPECT_EQ(count, 1u);
    // One-frame data goes to a buffer of its own kind; indices to index
    // buffers; large requests to a dedicated buffer of their size.
    IDx9::DxBufferAlloc * t = IDxBufferAlloc(allocator, context, true, 12, 10, true);
    IDx9::DxBufferAlloc * i = IDxBufferAlloc(allocator, context, false, 2, 300, false);
    IDx9::DxBufferAlloc * big = IDxBufferAlloc(allocator, context, true, 2, 87381, false);
    IDx9::DxBufferAlloc * below = IDxBufferAlloc(allocator, context, false, 2, 87380, false);
    ASSERT_TRUE(t && i && big && below);
    EXPECT_NE(t->owner, a->owner);
    EXPECT_TRUE(i->owner->indexBuffer);
    EXPECT_EQ(big->owner->size, 174762u);
    EXPECT_EQ(below->owner, i->owner);
    EXPECT_EQ(allocator->kinds[3].size(), 1u);

    // Written data reads back through a lock.
    auto * bytes = static_cast<uint8_t *>(IDxBufferLock(context, i));
    ASSERT_TRUE(bytes);
    memset(bytes, 0x5a, i->used);
    IDxBufferUnlock(i);

    // The tick frees one-frame data; the next frame's one-frame data takes
    // the same record, so a steady frame makes no new record, and goes on
    // after the frame before's in the same buffer, locked without a
    // discard while the ring has room.
    DxBuffer * transientBuffer = t->owner;
    EXPECT_FALSE(transientBuffer->discardPending);
    IDxBufferFrame(context);
    EXPECT_TRUE(transientBuffer->allocations.empty());
    EXPECT_EQ(transientBuffer->fill, 120u);
    IDx9::DxBufferAlloc * again = IDxBufferAlloc(allocator, context, true, 12, 10, true);
    EXPECT_EQ(again, t);
    EXPECT_EQ(again->owner, transientBuffer);
    EXPECT_EQ(again->offset, 120u);
    EXPECT_TRUE(IDxBufferLock(context, again));
    IDxBufferUnlock(again);
    EXPECT_FALSE(transientBuffer->discardPending);
    IDxBufferFrame(context);
    EXPECT_EQ(transientBuffer->fill, 240u);
    // A frame whose data would leave less than half as much again starts
    // the ring over: the next data at its start, the next lock discarding.
    IDx9::DxBufferAlloc * most = IDxBufferAlloc(allocator, context, true, 4, 40000, true);
    ASSERT_TRUE(most);
    EXPECT_EQ(most->owner, transientBuffer);
    EXPECT_EQ(most->offset, 240u);
    IDxBufferFrame(context);
    EXPECT_EQ(transientBuffer->fill, 0u);
    EXPECT_TRUE(transientBuffer->discardPending);
    again = IDxBufferAlloc(allocator, context, true, 12, 10, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->owner, transientBuffer);
    EXPECT_EQ(again->offset, 0u);
    EXPECT_TRUE(IDxBufferLock(context, again));
    IDxBufferUnlock(again);
    EXPECT_FALSE(transientBuffer->discardPending);
    // A frame's first data that does not fit in what is left starts the
    // ring over too, in place of a new buffer; later data of the same frame
    // never overwrites the frame's own.
    IDxBufferFrame(context);
    ASSERT_TRUE(IDxBufferAlloc(allocator, context, true, 4, 25000, true));
    IDxBufferFrame(context);
    EXPECT_EQ(transientBuffer->fill, 100120u);
    IDx9::DxBufferAlloc * tail = IDxBufferAlloc(allocator, context, true, 4, 43000, true);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->owner, transientBuffer);
    EXPECT_EQ(tail->offset, 0u);
    EXPECT_TRUE(transientBuffer->discardPending);
    IDx9::DxBufferAlloc * over = IDxBufferAlloc(allocator, context, true, 4, 25000, true);
    ASSERT_TRUE(over);
    EXPECT_NE(over->owner, transientBuffer);
    IDxBufferFrame(context);

    // A released dedicated allocation takes its buffer with it.
    IDxBufferAllocRelease(allocator, big);
    IDxBufferFrame(context);
    EXPECT_TRUE(allocator->kinds[3].empty());

    // Buffers idle for 601 frames go at the next tick; 600 are not enough.
    IDxBufferSelectIndices(context, i);
    DxBuffer * indexBuffer = i->owner;
    for (int n = 0; n < 601; ++n)
        IDxBufferFrame(context);
    EXPECT_EQ(std::count(allocator->buffers.begin(), allocator->buffers.end(), indexBuffer), 1);
    IDxBufferFrame(context);
    EXPECT_EQ(std::count(allocator->buffers.begin(), allocator->buffers.end(), indexBuffer), 0);
    EXPECT_FALSE(i->owner);
    EXPECT_FALSE(IDxBufferLock(context, i));
    IDxBufferReleaseAll(context);
}

TEST_F(Dx9Device, MostlyFreedSharedBuffersStartAgain) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    IDxBufferReleaseAll(context);
    DxBufferAllocator * allocator = IDxBufferGetAllocator(context);
    // Fill over three quarters, then free all but a little.
    std::vector<IDx9::DxBufferAlloc *> allocs;
    for (int n = 0; n < 5; ++n)
        allocs.push_back(IDxBufferAlloc(allocator, context, true, 4, 10000, false));
    DxBuffer * buffer = allocs[0]->owner;
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->fill, 200000u);
    for (int n = 0; n < 4; ++n)
        IDxBufferAllocRelease(allocator, allocs[n]);
    IDxBufferFrame(context);
    EXPECT_EQ(buffer->fill, 0u);
    EXPECT_FALSE(allocs[4]->owner);
    // Geoset ids free their entries in both caches.
    context->geosetIndices.resize(3);
    context->geosetVertices.resize(3);
    context->geosetIndices[2] = { IDxBufferAlloc(allocator, context, false, 2, 6, false), 4 };
    context->geosetVertices[2] = { IDxBufferAlloc(allocator, context, true, 12, 4, false), 2, 0 };
    DdiCmdFreeId free{ { sizeof(DdiCmdFreeId), DDI_CMD_FREE_ID }, DDI_ID_GEOSET, 2 };
    ASSERT_EQ(Send(free), DDI_OK);
    EXPECT_FALSE(context->geosetIndices[2].alloc);
    EXPECT_FALSE(context->geosetVertices[2].alloc);
    EXPECT_EQ(allocator->releaseList.size(), 2u);
    IDxBufferReleaseAll(context);
}

} // namespace

namespace {

TEST_F(Dx9Device, CursorMaskFromTextureAlpha) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    auto & textures = Dx9StandinGet().textures;
    textures.assign(2, MakeTexture(32, 32, 1, { { 0, 32 } }));
    // Left half at alpha 127, right half at 128.
    textures[1].alpha.assign(32 * 32, 128);
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 16; ++x)
            textures[1].alpha[y * 32 + x] = 127;
    DdiCmdSetCursor cursor{ { sizeof(DdiCmdSetCursor), DDI_CMD_SET_CURSOR }, 1, 3, 4 };
    ASSERT_EQ(Send(cursor), DDI_OK);
    ASSERT_TRUE(context->cursor);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(context->cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 4u);
    uint8_t mask[128] = {};
    ASSERT_EQ(GetBitmapBits(info.hbmMask, sizeof(mask), mask), LONG(sizeof(mask)));
    for (unsigned row = 0; row < 32; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(mask[row * 4 + 0], 0xff);
        EXPECT_EQ(mask[row * 4 + 1], 0xff);
        EXPECT_EQ(mask[row * 4 + 2], 0x00);
        EXPECT_EQ(mask[row * 4 + 3], 0x00);
    }
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    // No texture: no cursor.
    DdiCmdSetCursor none{ { sizeof(DdiCmdSetCursor), DDI_CMD_SET_CURSOR }, DDI_INVALID_ID, 0, 0 };
    ASSERT_EQ(Send(none), DDI_OK);
    EXPECT_FALSE(context->cursor);
}

// What Present put on the screen, read back through GDI (Wine takes it
// from the X display).
TEST_F(Dx9Device, PresentReachesTheScreen) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    POINT origin = { 0, 0 };
    ClientToScreen(context->devWindow, &origin);
    // The X server shows the frame a little later: present until it does,
    // with a deadline. Other programs' windows may open over this one while
    // the tests run side by side, so it stays on top.
    COLORREF centre = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        SetWindowPos(context->devWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ASSERT_EQ(Clear(0x00c08040), DDI_OK);
        ASSERT_EQ(Present(), DDI_OK);
        GdiFlush();
        HDC screen = GetDC(nullptr);
        centre = GetPixel(screen, origin.x + int(W) / 2, origin.y + int(H) / 2);
        ReleaseDC(nullptr, screen);
        if (GetRValue(centre) == 0xc0 && GetGValue(centre) == 0x80)
            break;
        Sleep(20);
    }
    EXPECT_NEAR(GetRValue(centre), 0xc0, 2);
    EXPECT_NEAR(GetGValue(centre), 0x80, 2);
    EXPECT_NEAR(GetBValue(centre), 0x40, 2);
}

} // namespace

namespace {

TEST(Dx9Sort, TrianglesFarthestFirst) {
    struct Case {
        const char * name;
        uint32_t flags;
        std::vector<uint16_t> indices;
        std::vector<uint16_t> sorted;
    };
    // Distances of vertices 0..5.
    const float values[6] = { 1, 5, 2, 4, 3, 0 };
    const Case cases[] = {
        { "one triangle stays", 0x80000, { 0, 1, 2 }, { 0, 1, 2 } },
        { "by the largest", 0x80000, { 0, 2, 5, 1, 3, 4 }, { 1, 3, 4, 0, 2, 5 } },
        { "by the smallest", 0x20000, { 1, 3, 4, 0, 2, 5 }, { 1, 3, 4, 0, 2, 5 } },
        { "by the sum", 0x40000, { 0, 2, 5, 3, 4, 5 }, { 3, 4, 5, 0, 2, 5 } },
        // Equal keys keep ascending order of their indices.
        { "ties by indices", 0x40000, { 4, 0, 0, 2, 3, 5, 0, 0, 4 }, { 2, 3, 5, 0, 0, 4, 4, 0, 0 } },
        { "the smallest bit decides first", 0xA0000, { 0, 2, 5, 1, 3, 4 }, { 1, 3, 4, 0, 2, 5 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> indices = c.indices;
        IDxBufferSortTriangles(indices.data(), unsigned(indices.size()), values, c.flags);
        EXPECT_EQ(indices, c.sorted);
    }
}

Dx9StandinGeoset MakeGeoset (uint32_t fvf, unsigned vertexCount, unsigned stride) {
    Dx9StandinGeoset g = { fvf, vertexCount, std::vector<uint8_t>(vertexCount * stride, 0), { 0, 1, 2, 2, 1, 3 }, vertexCount, {} };
    g.planeValues.assign(vertexCount, 0);
    return g;
}

TEST_F(Dx9Device, GeosetsStayCachedUntilTheirBufferGoes) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    IDxBufferReleaseAll(context);
    auto & core = Dx9StandinGet();
    core.geosets.assign(4, MakeGeoset(0x5, 4, 24));
    core.geometryCalls.clear();
    core.residentGeosets.clear();
    DxBufferFill fill;
    ASSERT_TRUE(IDxBufferFillGeoset(context, 2, 0, 0, 0, 0, 0, &fill));
    EXPECT_EQ(fill.vertexCount, 4u);
    EXPECT_FALSE(fill.worldSpace);
    IDx9::DxBufferAlloc * vertices = fill.vertices;
    IDx9::DxBufferAlloc * indices = fill.indices;
    EXPECT_EQ(vertices->fvf, 0x12);
    // Many frames of drawing keep the same allocations.
    for (int frame = 0; frame < 700; ++frame) {
        ASSERT_TRUE(IDxBufferFillGeoset(context, 2, 0, 0, 0, 0, 0, &fill));
        IDxBufferSelectVertices(context, fill.vertices);
        IDxBufferSelectIndices(context, fill.indices);
        IDxBufferFrame(context);
    }
    EXPECT_EQ(fill.vertices, vertices);
    EXPECT_EQ(fill.indices, indices);
    EXPECT_EQ(core.geometryCalls, (std::vector<std::string>{ "convert 5 <- 5 x4" }));
    EXPECT_EQ(core.residentGeosets, (std::vector<uint32_t>{ 2 }));

    // A sorted draw rebuilds its indices each time; the vertices stay.
    ASSERT_TRUE(IDxBufferFillGeoset(context, 2, 0, 0, 0, 0x80000, 0, &fill));
    EXPECT_EQ(fill.vertices, vertices);
    IDx9::DxBufferAlloc * sortedIndices = fill.indices;
    EXPECT_NE(sortedIndices, indices);
    EXPECT_TRUE(sortedIndices->owner->transient);
    ASSERT_TRUE(IDxBufferFillGeoset(context, 2, 0, 0, 0, 0x80000, 0, &fill));
    EXPECT_FALSE(context->geosetIndices[2].alloc);
    IDxBufferFrame(context);

    // 601 idle frames recycle the buffers; the next draw rebuilds.
    for (int frame = 0; frame < 602; ++frame)
        IDxBufferFrame(context);
    core.geometryCalls.clear();
    ASSERT_TRUE(IDxBufferFillGeoset(context, 2, 0, 0, 0, 0, 0, &fill));
    EXPECT_EQ(core.geometryCalls.size(), 1u);
    IDxBufferReleaseAll(context);
}

TEST_F(Dx9Device, SkinnedGeosetsAreTransformedEveryDraw) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    IDxBufferReleaseAll(context);
    auto & core = Dx9StandinGet();
    // Position, group and normal; the last vertex names group 3.
    core.geosets.assign(2, MakeGeoset(0x7, 5, 28));
    uint32_t group = 3;
    memcpy(&core.geosets[1].vertices[4 * 28 + 12], &group, 4);
    core.geosets[1].rangeVertexCount = 4;
    uint32_t compat = context->adapter.compatFlags;
    context->adapter.compatFlags |= 0x20000;
    core.geometryCalls.clear();
    DxBufferFill fill;
    ASSERT_TRUE(IDxBufferFillGeoset(context, 1, 0, 0, 0, 0, 0, &fill));
    EXPECT_TRUE(fill.worldSpace);
    EXPECT_EQ(core.geometryCalls, (std::vector<std::string>{ "convert 5 <- 7 x4 matrix" }));
    EXPECT_FALSE(context->geosetVertices[1].alloc);
    EXPECT_TRUE(context->geosetIndices[1].alloc);
    EXPECT_TRUE(fill.vertices->owner->transient);
    // Without the rule and with enough bones the groups stay for the GPU.
    context->adapter.compatFlags = compat;
    uint32_t bones = context->maxHardwareBones;
    context->maxHardwareBones = 20;
    IDxBufferReleaseAll(context);
    core.geometryCalls.clear();
    ASSERT_TRUE(IDxBufferFillGeoset(context, 1, 0, 0, 0, 0, 0, &fill));
    EXPECT_FALSE(fill.worldSpace);
    EXPECT_EQ(fill.vertices->fvf, 0x8016);
    EXPECT_EQ(core.geometryCalls, (std::vector<std::string>{ "convert 7 <- 7 x5" }));
    context->maxHardwareBones = bones;

    // Dynamic geometry lives for one frame.
    core.geometryCalls.clear();
    ASSERT_TRUE(IDxBufferFillDynamic(context, 9, 0, 0, 0, 0, &fill));
    EXPECT_EQ(core.geometryCalls, (std::vector<std::string>{ "dynamic 4 9 6" }));
    EXPECT_TRUE(fill.worldSpace);
    EXPECT_TRUE(fill.vertices->owner->transient);
    IDxBufferReleaseAll(context);
}

} // namespace

#include "engine/gr/dx9/test/dx9proxy.h"

namespace {

// Device creation through a proxy of Direct3D that refuses attempts.
class Dx9Creation : public testing::Test {
protected:
    void SetUp () override {
        Dx9StandinReset();
        Dx9StandinSetMetric(2, 10, W);
        Dx9StandinSetMetric(2, 11, H);
        Dx9ProxyInstall();
        ASSERT_EQ(CreateIn(0), DDI_OK);
    }
    void TearDown () override {
        DestroyIn(0);
        TakeQuitMessage();
        Dx9ProxyRemove();
    }
};

TEST_F(Dx9Creation, FallbacksEndInSoftwareVertexProcessing) {
    DxContext * context = IDxContextGet(0);
    // Force the hardware path, then refuse pure and plain hardware.
    context->adapter.devCaps |= DX_CAPS_VS;
    context->adapter.compatFlags &= ~COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING;
    Dx9ProxyGet().failCreates = 2;
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    ASSERT_TRUE(context->device);
    const auto & behaviours = Dx9ProxyGet().createBehaviours;
    ASSERT_EQ(behaviours.size(), 3u);
    EXPECT_EQ(behaviours[0], DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE));
    EXPECT_EQ(behaviours[1], DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    EXPECT_EQ(behaviours[2], DWORD(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    EXPECT_TRUE(context->softwareVertexProcessing);
}

// A driver that faults inside CreateDevice fails that attempt only: the
// next fallback makes the device.
TEST_F(Dx9Creation, FaultInsideCreationTriesTheNextFallback) {
    DxContext * context = IDxContextGet(0);
    context->adapter.devCaps |= DX_CAPS_VS;
    context->adapter.compatFlags &= ~COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING;
    Dx9ProxyGet().faultCreates = 2;
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    ASSERT_TRUE(context->device);
    EXPECT_EQ(Dx9ProxyGet().createBehaviours.size(), 3u);
    EXPECT_TRUE(context->softwareVertexProcessing);
}

TEST_F(Dx9Creation, FailedCreationKeepsTheWindowSizeAndRetries) {
    DxContext * context = IDxContextGet(0);
    Dx9ProxyGet().failAllCreates = true;
    EXPECT_EQ(Apply(0x2000), DDI_FAILED);
    EXPECT_FALSE(context->device);
    EXPECT_TRUE(context->devLost);
    // Both depth formats were tried.
    const auto & depths = Dx9ProxyGet().createDepths;
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(depths.front(), D3DFMT_D24S8);
    EXPECT_EQ(depths.back(), D3DFMT_D16);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(Dx9StandinGetMetric(2, 10, &width));
    ASSERT_TRUE(Dx9StandinGetMetric(2, 11, &height));
    EXPECT_EQ(width, W);
    EXPECT_EQ(height, H);
    // Frames without a device do not stop the program; the next clear
    // tries again and, now allowed, makes the device at the full size.
    EXPECT_EQ(Present(), DDI_OK);
    Dx9ProxyGet().failAllCreates = false;
    EXPECT_EQ(Clear(0x00ffffff), DDI_OK);
    ASSERT_TRUE(context->device);
    EXPECT_EQ(context->backBufferDesc.Width, W);
    EXPECT_EQ(context->backBufferDesc.Height, H);
}

} // namespace

#include "base/os/win32/exe/errdump/errdump.h"

namespace {

TEST_F(Dx9Creation, DeviceInfoSectionOncePerProcess) {
    // Devices were made by the suites before; one more here.
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    ErrReport * report = ErrReportCreate();
    ASSERT_TRUE(report);
    ErrReportExtraSections(report);
    std::string text(report->m_text, report->m_used);
    ErrReportDestroy(report);
    size_t first = text.find("*--> DirectX Device Info <--*");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("DirectX Device Info", first + 10), std::string::npos);
    EXPECT_NE(text.find("VendorId    = 0x", first), std::string::npos);
    EXPECT_NE(text.find("VidMem      = ", first), std::string::npos);
}

} // namespace

namespace {

TEST_F(Dx9Creation, AltEnterThatFailsReturnsToWindowed) {
    DxContext * context = IDxContextGet(0);
    Dx9ProxyGet().failAllCreates = true;
    Dx9StandinSetMetric(0, 8, 75);
    Dx9StandinGet().setModes.clear();
    size_t before = Dx9ProxyGet().createBehaviours.size();
    SendMessageW(context->devWindow, WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
    // Full screen at 75 Hz, then at the desktop's rate, then back.
    const auto & modes = Dx9StandinGet().setModes;
    ASSERT_GE(modes.size(), 3u);
    EXPECT_EQ(modes.front(), GR_MODE_FULLSCREEN);
    EXPECT_EQ(modes.back(), GR_MODE_WINDOWED);
    EXPECT_EQ(Dx9StandinGet().mode, GR_MODE_WINDOWED);
    uint32_t refresh = 0;
    ASSERT_TRUE(Dx9StandinGetMetric(0, 8, &refresh));
    EXPECT_EQ(refresh, 75u);
    EXPECT_GT(Dx9ProxyGet().createBehaviours.size(), before);
    // The full-screen attempts asked for full-screen parameters.
    EXPECT_TRUE(Dx9StandinGet().imeFullScreen == false);
    EXPECT_NE(std::find(Dx9StandinGet().imeCalls.begin(), Dx9StandinGet().imeCalls.end(), "fullscreen 1"), Dx9StandinGet().imeCalls.end());
}

} // namespace

namespace {

TEST(Dx9Gamma, RampEqualToTheCurrentStillChanges) {
    D3DGAMMARAMP current = {};
    D3DGAMMARAMP ramp;
    IDxDeviceBuildGammaRamp(current, 2.0, &ramp);
    EXPECT_EQ(ramp.red[255], 65535);
    EXPECT_EQ(ramp.green[51], WORD(65535.0 * std::sqrt(0.2)));
    // The same ramp again: entry 255 of each channel changes by one.
    D3DGAMMARAMP again;
    IDxDeviceBuildGammaRamp(ramp, 2.0, &again);
    EXPECT_EQ(again.red[255], 65534);
    EXPECT_EQ(again.green[255], 65534);
    EXPECT_EQ(again.blue[255], 65534);
    EXPECT_EQ(memcmp(again.red, ramp.red, 255 * sizeof(WORD)), 0);
}

TEST_F(Dx9Device, RenderTargetDepthGrowsPerSide) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    IDxTextureReleaseAll(context, true);
    auto & textures = Dx9StandinGet().textures;
    textures.assign(3, MakeTexture(4, 4, 1, { { 0, 32 } }));
    textures[1] = MakeTexture(1024, 1024, 1, { { 0, 32 } }, DDI_TEXTURE_RENDER_TARGET);
    textures[2] = MakeTexture(512, 2048, 1, { { 0, 32 } }, DDI_TEXTURE_RENDER_TARGET);
    DdiCmdSetRenderTarget first{ { sizeof(DdiCmdSetRenderTarget), DDI_CMD_SET_RENDER_TARGET }, 1, 1 };
    ASSERT_EQ(Send(first), DDI_OK);
    EXPECT_EQ(context->rtDepthWidth, 1024u);
    EXPECT_EQ(context->rtDepthHeight, 1024u);
    DdiCmdSetRenderTarget second{ { sizeof(DdiCmdSetRenderTarget), DDI_CMD_SET_RENDER_TARGET }, 2, 1 };
    ASSERT_EQ(Send(second), DDI_OK);
    EXPECT_EQ(context->rtDepthWidth, 1024u);
    EXPECT_EQ(context->rtDepthHeight, 2048u);
    // Without depth, none is bound.
    DdiCmdSetRenderTarget noDepth{ { sizeof(DdiCmdSetRenderTarget), DDI_CMD_SET_RENDER_TARGET }, 1, 0 };
    ASSERT_EQ(Send(noDepth), DDI_OK);
    EXPECT_TRUE(context->depthDisabled);
    IDirect3DSurface9 * depth = nullptr;
    context->device->GetDepthStencilSurface(&depth);
    EXPECT_FALSE(depth);
    if (depth)
        depth->Release();
    DdiCmdSetRenderTarget back{ { sizeof(DdiCmdSetRenderTarget), DDI_CMD_SET_RENDER_TARGET }, DDI_INVALID_ID, 1 };
    ASSERT_EQ(Send(back), DDI_OK);
    EXPECT_FALSE(context->depthDisabled);
    IDxTextureReleaseAll(context, true);
}

} // namespace

namespace {

// The kinds of the input records waiting in the engine's queue.
std::vector<uint32_t> TakeInputKinds () {
    std::vector<uint32_t> kinds;
    OsInputMsg msg;
    while (OsInputNextMessage(&msg))
        kinds.push_back(msg.kind);
    return kinds;
}

bool Has (const std::vector<uint32_t> & kinds, uint32_t kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

TEST_F(Dx9Device, WindowMessagesAndResetSignalsReachTheInputQueue) {
    DxContext * context = Context();
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    TakeInputKinds();
    SendMessageW(context->devWindow, WM_CHAR, 'a', 1);
    EXPECT_TRUE(Has(TakeInputKinds(), OSINPUT_CHAR));
    // A reset of the existing device tells the engine it was done.
    ASSERT_EQ(Apply(0x2000), DDI_OK);
    EXPECT_TRUE(Has(TakeInputKinds(), OSINPUT_GRAPHICS_RESTORED));
    // A driver error asks for a reset at the next present, once.
    context->needsReset = 1;
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_FALSE(context->needsReset);
    EXPECT_TRUE(Has(TakeInputKinds(), OSINPUT_GRAPHICS_START));
    ASSERT_EQ(Present(), DDI_OK);
    EXPECT_FALSE(Has(TakeInputKinds(), OSINPUT_GRAPHICS_START));
    // The window handle through its command.
    void * window = nullptr;
    DdiCmdGetWindow get{ { sizeof(DdiCmdGetWindow), DDI_CMD_GET_WINDOW }, &window };
    ASSERT_EQ(Send(get), DDI_OK);
    EXPECT_EQ(window, context->devWindow);
}

} // namespace
