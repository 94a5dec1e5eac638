#include "engine/gr/dx9/dx9local.h"
#include "engine/gr/dx9/test/dx9standin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// A buffer of command records, each given as its words.
struct Buffer {
    std::vector<uint32_t> words;
    void Add (uint32_t type, std::initializer_list<uint32_t> payload) {
        words.push_back(uint32_t(8 + 4 * payload.size()));
        words.push_back(type);
        words.insert(words.end(), payload);
    }
    int Run (uint32_t slot = 7) const {
        return IDx9DdiExecute(slot, uint32_t(words.size() * 4), words.data());
    }
};

// Slot 7 never holds a context in these tests.
constexpr uint32_t EMPTY_SLOT = 7;

TEST(Dx9Entry, BuffersRunEveryRecordAndAnswerTheLastResult) {
    struct Case {
        const char * name;
        Buffer buffer;
        int result;
    };
    std::vector<Case> cases;
    cases.push_back({ "empty", {}, DDI_OK });
    {
        Buffer b;
        b.Add(19, {});
        cases.push_back({ "unknown type", b, DDI_ERROR });
    }
    {
        Buffer b;
        b.Add(31, {});
        b.Add(40, { 1, 2 });
        cases.push_back({ "unknown types in a row", b, DDI_ERROR });
    }
    {
        // A failing record does not stop the walk: the mode query after it
        // answers for the buffer.
        Buffer b;
        b.Add(25, {});
        b.Add(DDI_CMD_ENUM_MODE, { 99, 0, 0, 0, 0, 0 });
        cases.push_back({ "walk goes on after a failure", b, DDI_NO_DEVICE });
    }
    {
        Buffer b;
        b.Add(DDI_CMD_CLEAR, { 1, 0 });
        cases.push_back({ "a command for a slot without a context", b, DDI_NO_DEVICE });
    }
    {
        // The batch's size field (24 bytes: itself and one stray word), not
        // its own byte size, moves the walk; the record after it is a
        // type the table does not hold.
        Buffer b;
        b.words = { 16, DDI_CMD_DRAW_BATCH, 0, 24, 0xdead, 0xbeef, 8, 35 };
        cases.push_back({ "batch size as advance", b, DDI_ERROR });
    }
    {
        // A record claiming 0 bytes would never advance.
        Buffer b;
        b.words = { 0, DDI_CMD_CLEAR, 1, 0 };
        cases.push_back({ "record of zero bytes", b, DDI_ERROR });
    }
    {
        Buffer b;
        b.words = { 16, DDI_CMD_DRAW_BATCH, 0, 0 };
        cases.push_back({ "batch of zero bytes", b, DDI_ERROR });
    }
    {
        Buffer b;
        b.words = { 4 };
        cases.push_back({ "a cut-off header", b, DDI_ERROR });
    }
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.buffer.Run(EMPTY_SLOT), c.result);
    }
    // The probes above leave no context slot behind.
    EXPECT_EQ(IDxGetContextCount(), 8u);
}

TEST(Dx9Entry, EachBufferAnswersItsOwnLastCommand) {
    Buffer failing;
    failing.Add(19, {});
    Buffer fine;
    fine.Add(19, {});
    fine.words.insert(fine.words.end(), { 16, DDI_CMD_DRAW_BATCH, 0, 16 });
    EXPECT_EQ(failing.Run(EMPTY_SLOT), DDI_ERROR);
    EXPECT_EQ(fine.Run(EMPTY_SLOT), DDI_NO_DEVICE);
}

TEST(Dx9Entry, AdapterProbeLeavesNoRenderThreadClaim) {
    uint32_t caps = 0, memory = 0;
    DdiCmdEnumAdapter probe{ { sizeof(DdiCmdEnumAdapter), DDI_CMD_ENUM_ADAPTER }, 0, 0, nullptr, &caps, &memory };
    // A probe on this thread gives up the claim the earlier buffers made.
    Buffer claim;
    claim.Add(19, {});
    claim.Run(EMPTY_SLOT);
    EXPECT_EQ(IDxGetRenderThread(), GetCurrentThreadId());
    EXPECT_EQ(IDx9DdiExecute(0, sizeof(probe), &probe), DDI_OK);
    EXPECT_EQ(IDxGetRenderThread(), 0u);
    int result = -1;
    std::thread other([&] { result = IDx9DdiExecute(0, sizeof(probe), &probe); });
    other.join();
    EXPECT_EQ(result, DDI_OK);
    EXPECT_EQ(IDxGetContextCount(), 0u);
    EXPECT_EQ(IDxGetRenderThread(), 0u);
    EXPECT_TRUE(caps & DX_CAPS_HAL);
    EXPECT_TRUE(caps & DX_CAPS_ALWAYS);
    // This thread may take the back end now.
    EXPECT_EQ(IDx9DdiExecute(0, sizeof(probe), &probe), DDI_OK);
}

TEST(Dx9Entry, AdapterAndModeQueries) {
    wchar_t name[64] = {};
    uint32_t caps = 0, memory = 0;
    DdiCmdEnumAdapter adapter{ { sizeof(DdiCmdEnumAdapter), DDI_CMD_ENUM_ADAPTER }, 0, 64, name, &caps, &memory };
    ASSERT_EQ(IDx9DdiExecute(0, sizeof(adapter), &adapter), DDI_OK);
    EXPECT_NE(name[0], 0);
    // A capability word never holds vertex shaders without pixel shaders.
    if (caps & DX_CAPS_VS) {
        EXPECT_TRUE(caps & DX_CAPS_PS_11);
    }
    adapter.adapter = 50;
    EXPECT_EQ(IDx9DdiExecute(0, sizeof(adapter), &adapter), DDI_NO_DEVICE);

    uint32_t width = 0, height = 0, bits = 0, refresh = 0;
    DdiCmdEnumMode mode{ { sizeof(DdiCmdEnumMode), DDI_CMD_ENUM_MODE }, 0, 0, &width, &height, &bits, &refresh };
    ASSERT_EQ(IDx9DdiExecute(0, sizeof(mode), &mode), DDI_OK);
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);
    EXPECT_EQ(bits, 24u);
    IDirect3D9 * d3d = IDxBindGetDirect3D();
    ASSERT_TRUE(d3d);
    mode.mode = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    EXPECT_EQ(IDx9DdiExecute(0, sizeof(mode), &mode), DDI_OUT_OF_RANGE);
    mode.adapter = 9;
    mode.mode = 0;
    EXPECT_EQ(IDx9DdiExecute(0, sizeof(mode), &mode), DDI_NO_DEVICE);
}

IDirect3D9 * WINAPI NoDirect3D (UINT) {
    return nullptr;
}

TEST(Dx9Entry, WithoutDirect3DEnumerationAnswersSo) {
    IDxBindSetCreateProc(NoDirect3D);
    uint32_t caps = 0, memory = 0;
    DdiCmdEnumAdapter adapter{ { sizeof(DdiCmdEnumAdapter), DDI_CMD_ENUM_ADAPTER }, 0, 0, nullptr, &caps, &memory };
    EXPECT_EQ(IDx9DdiExecute(0, sizeof(adapter), &adapter), DDI_NO_DIRECT3D);
    uint32_t w, h, b, r;
    DdiCmdEnumMode mode{ { sizeof(DdiCmdEnumMode), DDI_CMD_ENUM_MODE }, 0, 0, &w, &h, &b, &r };
    EXPECT_EQ(IDx9DdiExecute(0, sizeof(mode), &mode), DDI_NO_DIRECT3D);
    IDxBindSetCreateProc(nullptr);
    EXPECT_EQ(IDx9DdiExecute(0, sizeof(adapter), &adapter), DDI_OK);
}

BOOL CALLBACK FindStaticWindow (HWND window, LPARAM param) {
    wchar_t name[16];
    if (GetClassNameW(window, name, 16) && !_wcsicmp(name, L"Static")) {
        *reinterpret_cast<HWND *>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// The system asks a program to close by posting WM_CLOSE to each of its
// top-level windows: the hidden window the binding keeps for its thread
// stays while the thread runs.
TEST(Dx9Enum, TheThreadsHiddenWindowOutlivesAClose) {
    std::thread([] {
        IDxBindSetCreateProc(NoDirect3D);
        uint32_t caps = 0, memory = 0;
        DdiCmdEnumAdapter adapter{ { sizeof(DdiCmdEnumAdapter), DDI_CMD_ENUM_ADAPTER }, 0, 0, nullptr, &caps, &memory };
        EXPECT_EQ(IDx9DdiExecute(0, sizeof(adapter), &adapter), DDI_NO_DIRECT3D);
        IDxBindSetCreateProc(nullptr);
        HWND anchor = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindStaticWindow, reinterpret_cast<LPARAM>(&anchor));
        ASSERT_NE(anchor, nullptr);
        ASSERT_TRUE(PostMessageW(anchor, WM_CLOSE, 0, 0));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        EXPECT_TRUE(IsWindow(anchor));
        EXPECT_FALSE(IsWindowVisible(anchor));
    }).join();
}

TEST(Dx9Enum, VideoMemoryFromDxDiagText) {
    struct Case {
        const wchar_t * text;
        uint32_t bytes;
    };
    const Case cases[] = {
        { L"256.0 MB", 268435456u },
        { L"64 MB", 67108864u },
        { L"0x10 MB", 16777216u },
        { L"n/a", 0 },
        // 4096 MB and more would wrap a 32-bit count to a tiny budget.
        { L"4096 MB", 0xffffffffu },
        { L"6144.0 MB", 0xffffffffu },
        { L"4095 MB", 4095u * 1048576u },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(IDxEnumParseDxDiagMemory(c.text), c.bytes);
    }
}

constexpr uint64_t Version (unsigned w, unsigned x, unsigned y, unsigned z) {
    return (uint64_t(w) << 48) | (uint64_t(x) << 32) | (uint64_t(y) << 16) | z;
}

TEST(Dx9Compat, FamiliesFirstMatchWins) {
    struct Case {
        uint32_t vendor, device;
        unsigned code, family;
    };
    const Case cases[] = {
        { 0x1002, 0x4337, 3, 10 },
        { 0x10de, 0x0324, 6, 47 },
        { 0x10de, 0x031a, 6, 46 },
        { 0x10de, 0x031b, 6, 46 },
        { 0x10de, 0x0328, 6, 48 },
        { 0x10de, 0xffff, 6, 0 },
        { 0x12d2, 0x0018, 6, 38 },
        { 0x8086, 0x2a02, 4, 32 },
        { 0x1234, 0x0001, 0, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.device);
        unsigned code, family;
        IDxCompatFindFamily(c.vendor, c.device, &code, &family);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(family, c.family);
    }
}

TEST(Dx9Compat, RulesOverIdsWindowsAndDriver) {
    struct Case {
        const char * name;
        uint32_t vendor, device, windows;
        uint64_t driver;
        uint32_t flags;
        uint32_t level0, level1;
        const wchar_t * vendorName;
    };
    const Case cases[] = {
        { "NVIDIA family 46 on Windows code 5", 0x10de, 0x0300, 0x0105, Version(6, 14, 10, 5670), 0x1400209, 1, 1, L"nvidia" },
        // The end of a range is exclusive.
        { "NVIDIA family 46 just past the haze range", 0x10de, 0x0300, 0x0105, Version(6, 14, 10, 5673), 0x1400001, 1, 1, L"nvidia" },
        { "unlisted NVIDIA device: family-independent rules only", 0x10de, 0xfff0, 0x0105, Version(6, 14, 10, 7000), 0x1000001, 2, 2, L"nvidia" },
        { "old Windows turns shaders off", 0x1234, 0x0001, 0x0a04, Version(1, 0, 0, 0), 0x10801, 2, 2, L"" },
        { "NVIDIA under Windows code 6", 0x10de, 0x0300, 0x0006, Version(8, 0, 0, 0), 0x1002001, 1, 1, L"nvidia" },
        { "Intel family 31", 0x8086, 0x2772, 0x0105, Version(6, 14, 10, 4000), 0x140000C1, 1, 1, L"intel" },
        { "ATI family 13 in the software range", 0x1002, 0x4237, 0x0105, Version(6, 14, 10, 6100), 0x400051, 1, 0, L"ati" },
        { "unknown vendor", 0x1234, 0x0001, 0x0105, Version(1, 0, 0, 0), 0x1, 2, 2, L"" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        D3DADAPTER_IDENTIFIER9 ident = {};
        ident.VendorId = c.vendor;
        ident.DeviceId = c.device;
        ident.DriverVersion.HighPart = LONG(c.driver >> 32);
        ident.DriverVersion.LowPart = DWORD(c.driver);
        DxAdapter adapter = {};
        IDxCompatDetect(&adapter, ident, c.windows);
        EXPECT_EQ(adapter.compatFlags, c.flags) << std::hex << adapter.compatFlags;
        EXPECT_EQ(adapter.suggestedLevel0, c.level0);
        EXPECT_EQ(adapter.suggestedLevel1, c.level1);
        EXPECT_EQ(std::wstring(adapter.vendorName), std::wstring(c.vendorName));
        EXPECT_EQ(adapter.vendorId, c.vendor);
        EXPECT_EQ(adapter.deviceId, c.device);
    }
}

TEST(Dx9Compat, WindowsCodes) {
    const std::pair<uint32_t, unsigned> cases[] = { { 0x0004, 1 }, { 0x0a04, 2 }, { 0x5a04, 3 }, { 0x0005, 4 }, { 0x0105, 5 }, { 0x1DB10106, 0 }, { 0x0006, 6 }, { 0x0206, 0 } };
    for (auto [version, code] : cases)
        EXPECT_EQ(IDxCompatWindowsCode(version), code) << std::hex << version;
}

} // namespace
