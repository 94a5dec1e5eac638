// Loading Direct3D 9, the adapter list with its capability and
// compatibility flags, display modes, the video-memory probe and the
// result check of calls that must not fail.
#include "engine/gr/dx9/dx9local.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <ddraw.h>
#include <dxdiag.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

struct Binding {
    IDirect3D9 * d3d;
    HMODULE module;
    unsigned m_refCount;
    bool tried;
};
Binding s_bind;
FDxCreate s_createProc;
std::vector<DxAdapter> s_adapters;
bool s_videoMemoryKnown;
uint32_t s_videoMemory;
FDxVideoMemoryProbe s_videoMemoryProbe;

constexpr uint32_t s_nvidiaQuality[5] = { 0, 0, 1, 2, 2 };
constexpr uint32_t s_otherQuality[5] = { 0, 0, 0, 1, 1 };

const GUID s_clsidDxDiag = { 0xA65B8071, 0x3BFE, 0x4213, { 0x9A, 0x5B, 0x49, 0x1D, 0xA4, 0x46, 0x1C, 0xA7 } };
const GUID s_iidDxDiag = { 0x9C6B4CB0, 0x23F8, 0x49CC, { 0xA3, 0xED, 0x45, 0xA5, 0x50, 0x00, 0xA6, 0xD2 } };
const GUID s_iidDirectDraw7 = { 0x15e65ec0, 0x3b9c, 0x11d2, { 0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b } };

uint32_t DxDiagVideoMemory () {
    uint32_t megabytes = 0;
    uint32_t bytes = 0;
    bool comInit = SUCCEEDED(CoInitialize(nullptr));
    IDxDiagProvider * provider = nullptr;
    IDxDiagContainer * root = nullptr;
    IDxDiagContainer * devices = nullptr;
    IDxDiagContainer * first = nullptr;
    if (SUCCEEDED(CoCreateInstance(s_clsidDxDiag, nullptr, CLSCTX_INPROC_SERVER, s_iidDxDiag, reinterpret_cast<void **>(&provider)))) {
        DXDIAG_INIT_PARAMS params = {};
        params.dwSize = sizeof(params);
        params.dwDxDiagHeaderVersion = 111;
        params.bAllowWHQLChecks = FALSE;
        if (SUCCEEDED(provider->Initialize(&params)) && SUCCEEDED(provider->GetRootContainer(&root)) && SUCCEEDED(root->GetChildContainer(L"DxDiag_DisplayDevices", &devices)) && SUCCEEDED(devices->GetChildContainer(L"0", &first))) {
            VARIANT value;
            VariantInit(&value);
            if (SUCCEEDED(first->GetProp(L"szDisplayMemoryEnglish", &value)) && value.vt == VT_BSTR && value.bstrVal)
                bytes = IDxEnumParseDxDiagMemory(value.bstrVal);
            VariantClear(&value);
        }
    }
    (void)megabytes;
    if (first)
        first->Release();
    if (devices)
        devices->Release();
    if (root)
        root->Release();
    if (provider)
        provider->Release();
    if (comInit)
        CoUninitialize();
    return bytes;
}

uint32_t DirectDrawVideoMemory () {
    HMODULE module = LoadLibraryA("ddraw.dll");
    if (!module)
        return 0;
    uint32_t total = 0;
    using FCreate = HRESULT(WINAPI *)(GUID *, IDirectDraw **, IUnknown *);
    auto create = reinterpret_cast<FCreate>(reinterpret_cast<void *>(GetProcAddress(module, "DirectDrawCreate")));
    IDirectDraw * draw = nullptr;
    if (create && SUCCEEDED(create(nullptr, &draw, nullptr)) && draw) {
        IDirectDraw7 * draw7 = nullptr;
        if (SUCCEEDED(draw->QueryInterface(s_iidDirectDraw7, reinterpret_cast<void **>(&draw7))) && draw7) {
            DDSCAPS2 caps = {};
            caps.dwCaps = DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE;
            DWORD totalMem = 0, freeMem = 0;
            if (SUCCEEDED(draw7->GetAvailableVidMem(&caps, &totalMem, &freeMem)))
                total = totalMem;
            draw7->Release();
        }
        draw->Release();
    }
    FreeLibrary(module);
    return total;
}

uint32_t ProbeVideoMemory () {
    if (s_videoMemoryProbe)
        return s_videoMemoryProbe();
    uint32_t bytes = DxDiagVideoMemory();
    return bytes ? bytes : DirectDrawVideoMemory();
}

void AddAdapter (IDirect3D9 * d3d, unsigned index) {
    D3DCAPS9 caps;
    if (FAILED(d3d->GetDeviceCaps(index, D3DDEVTYPE_HAL, &caps)) || !(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION))
        return;
    DxAdapter record = {};
    record.adapter = index;
    record.deviceType = D3DDEVTYPE_HAL;
    record.maxClipPlanes = caps.MaxUserClipPlanes;
    record.pixelShaderVersion = caps.PixelShaderVersion;
    record.maxStages = caps.MaxTextureBlendStages < caps.MaxSimultaneousTextures ? caps.MaxTextureBlendStages : caps.MaxSimultaneousTextures;
    record.vertexShaderVersion = caps.VertexShaderVersion;

    D3DADAPTER_IDENTIFIER9 ident;
    DX_CHECK(d3d->GetAdapterIdentifier(index, 0, &ident));
    IDxCompatDetect(&record, ident, GetVersion());
    if (!record.maxClipPlanes)
        record.compatFlags |= COMPAT_DISABLE_CLIP_PLANES;

    if (!s_videoMemoryKnown) {
        s_videoMemoryKnown = true;
        if (record.compatFlags & COMPAT_VIDEO_MEMORY_16MB)
            s_videoMemory = 16777216;
        else if (record.compatFlags & COMPAT_VIDEO_MEMORY_64MB)
            s_videoMemory = 67108864;
        else
            s_videoMemory = ProbeVideoMemory();
    }
    record.videoMemory = s_videoMemory;

    uint32_t flags = DX_CAPS_ALWAYS | DX_CAPS_HAL | DX_CAPS_HW_RASTER;
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
        flags |= DX_CAPS_HW_TNL;
    if (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)
        flags |= DX_CAPS_FULLSCREEN_GAMMA;
    if ((caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) && !(record.compatFlags & COMPAT_DISABLE_ANISOTROPY)) {
        if (caps.MaxAnisotropy > 3)
            flags |= DX_CAPS_ANISOTROPY_4;
        if (caps.MaxAnisotropy > 7)
            flags |= DX_CAPS_ANISOTROPY_8;
        if (caps.MaxAnisotropy > 15)
            flags |= DX_CAPS_ANISOTROPY_16;
    }
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR)
        flags |= DX_CAPS_TRILINEAR;
    if (caps.CubeTextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT)
        flags |= DX_CAPS_CUBE_MIPMAP;
    if (uint32_t(caps.PixelShaderVersion) >= 0xFFFF0101u)
        flags |= DX_CAPS_PS_11;
    if (uint32_t(caps.PixelShaderVersion) >= 0xFFFF0104u)
        flags |= DX_CAPS_PS_14;
    if (uint32_t(caps.PixelShaderVersion) >= 0xFFFF0200u)
        flags |= DX_CAPS_PS_20;
    if (uint32_t(caps.VertexShaderVersion) >= 0xFFFE0101u)
        flags |= DX_CAPS_VS;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || !(caps.TextureCaps & D3DPTEXTURECAPS_POW2))
        flags |= DX_CAPS_NONPOW2;
    if (record.compatFlags & COMPAT_SOFTWARE_VERTEX_SHADERS) {
        ASSERT(record.compatFlags & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING);
        flags |= DX_CAPS_VS | DX_CAPS_HW_TNL;
        record.vertexShaderVersion = 0xFFFE0101u;
    }
    if (!(flags & DX_CAPS_PS_11))
        flags &= ~DX_CAPS_VS;
    if (record.compatFlags & COMPAT_DISABLE_PIXEL_SHADER_1X)
        flags &= ~DX_CAPS_PS_11;
    if (record.compatFlags & COMPAT_DISABLE_VERTEX_SHADERS)
        flags &= ~DX_CAPS_VS;
    // Program materials need pixel shaders; a vertex program without
    // vertex shaders runs in software vertex processing.
    if (flags & DX_CAPS_PS_11)
        flags |= DX_CAPS_PROGRAMS;
    if (flags & DX_CAPS_VS) {
        record.vertexShaderMark = 128;
        flags |= DX_CAPS_VS_USABLE;
        uint32_t constants = caps.MaxVertexShaderConst;
        record.maxVertexShaderConstants = constants < 96 ? 96 : constants > 256 ? 256
                                                                                : constants;
    }
    if (!(record.compatFlags & COMPAT_DISABLE_MULTISAMPLE)) {
        const D3DMULTISAMPLE_TYPE types[4] = { D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_3_SAMPLES, D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_8_SAMPLES };
        const uint32_t bits[4] = { DX_CAPS_MULTISAMPLE_2, DX_CAPS_MULTISAMPLE_3, DX_CAPS_MULTISAMPLE_4, DX_CAPS_MULTISAMPLE_8 };
        for (unsigned i = 0; i < 4; ++i) {
            if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(index, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE, types[i], nullptr)))
                flags |= bits[i];
        }
        DWORD levels = 0;
        if (!(flags & (DX_CAPS_MULTISAMPLE_2 | DX_CAPS_MULTISAMPLE_3 | DX_CAPS_MULTISAMPLE_4)) && SUCCEEDED(d3d->CheckDeviceMultiSampleType(index, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE, D3DMULTISAMPLE_NONMASKABLE, &levels))) {
            record.nonMaskableMultisample = 1;
            flags |= DX_CAPS_MULTISAMPLE_2;
            if (record.vendorId == 0x10de) {
                record.multisampleQuality = s_nvidiaQuality;
                if (levels > 0)
                    flags |= DX_CAPS_MULTISAMPLE_3;
                if (levels > 1)
                    flags |= DX_CAPS_MULTISAMPLE_4;
            } else {
                record.multisampleQuality = s_otherQuality;
                if (levels > 0)
                    flags |= DX_CAPS_MULTISAMPLE_4;
            }
        }
    }
    record.devCaps = flags;
    s_adapters.push_back(record);
}

} // namespace

uint32_t IDxEnumMegabytesToBytes (uint32_t megabytes) {
    // Cards of 4096 MB and more would wrap to a tiny budget.
    return megabytes >= 4096 ? 0xffffffffu : megabytes * 1048576u;
}

uint32_t IDxEnumParseDxDiagMemory (const wchar_t text[]) {
    while (*text == L' ')
        ++text;
    unsigned long megabytes = wcstoul(text, nullptr, 0);
    return IDxEnumMegabytesToBytes(megabytes > 0xffffffffUL ? 0xffffffffu : uint32_t(megabytes));
}

void IDxEnumSetVideoMemoryProbe (FDxVideoMemoryProbe probe) {
    s_videoMemoryProbe = probe;
    s_videoMemoryKnown = false;
}

[[noreturn]] void IDxCheckResult (HRESULT result, const char file[], int line) {
    static char s_text[64];
    snprintf(s_text, sizeof(s_text), "!FAILED(result), result = 0x%x", unsigned(result));
    ErrAssertFailed(s_text, file, line);
}

void IDxEnumAdapters (IDirect3D9 * d3d) {
    ASSERT(d3d);
    s_adapters.clear();
    unsigned count = d3d->GetAdapterCount();
    for (unsigned i = 0; i < count; ++i)
        AddAdapter(d3d, i);
    s_adapters.shrink_to_fit();
}

void IDx9EnumFree () {
    s_adapters.clear();
    s_adapters.shrink_to_fit();
}

bool IDxEnumCopyAdapter (unsigned index, DxAdapter * out) {
    if (index >= s_adapters.size())
        return false;
    *out = s_adapters[index];
    return true;
}

void IDxBindSetCreateProc (FDxCreate proc) {
    if (s_bind.d3d) {
        s_bind.d3d->Release();
        s_bind.d3d = nullptr;
    }
    IDx9EnumFree();
    s_bind.tried = false;
    s_createProc = proc;
}

namespace {

// Making the Direct3D object makes and destroys hidden windows of its own
// on the calling thread. Under Wine's X11 driver, when such a window is
// the thread's first X window, the thread's first window shown later (the
// device window) sends an unmap of that destroyed X window, and Xlib's
// default error handler ends the process. A hidden window of ours made
// first, kept while the thread lives, takes that place and is never shown.
// The system asks a program to close by posting WM_CLOSE to each of its
// top-level windows, this one too: it ignores that, or the default
// procedure would destroy it while the device window still stands.
WNDPROC s_anchorStaticProc;

LRESULT CALLBACK AnchorWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE)
        return 0;
    return CallWindowProcW(s_anchorStaticProc, window, message, wParam, lParam);
}

void KeepThreadAnchorWindow () {
    static HWND s_anchor;
    static DWORD s_anchorThread;
    if (s_anchor && s_anchorThread == GetCurrentThreadId() && IsWindow(s_anchor))
        return;
    s_anchor = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    s_anchorThread = GetCurrentThreadId();
    if (s_anchor) {
        auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(s_anchor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AnchorWindowProc)));
        if (previous != AnchorWindowProc)
            s_anchorStaticProc = previous;
    }
}

} // namespace

IDirect3D9 * IDxBindGetDirect3D () {
    if (s_bind.d3d)
        return s_bind.d3d;
    FDxCreate create = s_createProc;
    if (!create) {
        if (!s_bind.module)
            s_bind.module = LoadLibraryA("d3d9.dll");
        if (!s_bind.module)
            return nullptr;
        create = reinterpret_cast<FDxCreate>(reinterpret_cast<void *>(GetProcAddress(s_bind.module, "Direct3DCreate9")));
        if (!create)
            return nullptr;
    }
    KeepThreadAnchorWindow();
    s_bind.d3d = create(D3D_SDK_VERSION);
    if (!s_bind.d3d)
        return nullptr;
    IDxEnumAdapters(s_bind.d3d);
    return s_bind.d3d;
}

bool IDxBindAcquire () {
    ++s_bind.m_refCount;
    return IDxBindGetDirect3D() != nullptr;
}

void IDxBindRelease () {
    ASSERT(s_bind.m_refCount);
    if (--s_bind.m_refCount)
        return;
    IDx9EnumFree();
    if (s_bind.d3d) {
        s_bind.d3d->Release();
        s_bind.d3d = nullptr;
    }
    if (s_bind.module && !s_createProc) {
        FreeLibrary(s_bind.module);
        s_bind.module = nullptr;
    }
}

int IDxEnumGetAdapter (const DdiCmdEnumAdapter & cmd) {
    IDirect3D9 * d3d = IDxBindGetDirect3D();
    if (!d3d)
        return DDI_NO_DIRECT3D;
    if (cmd.adapter >= s_adapters.size())
        return DDI_NO_DEVICE;
    const DxAdapter & record = s_adapters[cmd.adapter];
    D3DADAPTER_IDENTIFIER9 ident;
    DX_CHECK(d3d->GetAdapterIdentifier(record.adapter, 0, &ident));
    if (cmd.name && cmd.nameChars) {
        int chars = MultiByteToWideChar(CP_ACP, 0, ident.Description, -1, cmd.name, int(cmd.nameChars));
        if (!chars)
            cmd.name[cmd.nameChars - 1] = 0;
    }
    if (cmd.outWord)
        *cmd.outWord = record.devCaps;
    if (cmd.outCaps)
        *cmd.outCaps = record.videoMemory;
    return DDI_OK;
}

int IDxEnumGetMode (const DdiCmdEnumMode & cmd) {
    IDirect3D9 * d3d = IDxBindGetDirect3D();
    if (!d3d)
        return DDI_NO_DIRECT3D;
    if (cmd.adapter >= s_adapters.size())
        return DDI_NO_DEVICE;
    unsigned ordinal = s_adapters[cmd.adapter].adapter;
    if (cmd.mode >= d3d->GetAdapterModeCount(ordinal, D3DFMT_X8R8G8B8))
        return DDI_OUT_OF_RANGE;
    D3DDISPLAYMODE mode;
    DX_CHECK(d3d->EnumAdapterModes(ordinal, D3DFMT_X8R8G8B8, cmd.mode, &mode));
    if (cmd.width)
        *cmd.width = mode.Width;
    if (cmd.height)
        *cmd.height = mode.Height;
    if (cmd.colorBits)
        *cmd.colorBits = (mode.Format == D3DFMT_R8G8B8 || mode.Format == D3DFMT_A8R8G8B8 || mode.Format == D3DFMT_X8R8G8B8) ? 24 : 16;
    if (cmd.refreshRate)
        *cmd.refreshRate = mode.RefreshRate;
    return DDI_OK;
}
