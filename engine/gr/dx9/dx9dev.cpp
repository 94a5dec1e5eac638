// The device context: its creation and destruction, the device window, the
// update of pending state with the creation and reset of the Direct3D
// device, and the commands that shape a frame.
#include "engine/gr/dx9/dx9local.h"

#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osguard.h"
#include "base/os/win32/osinput.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/str.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtex2d.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr char WINDOW_CLASS[] = "Halvorik_Dx_Window_Class";

// Nonzero while IDxDeviceUpdate or IDxDeviceDestroy is at work. The window procedure reads it to
// ignore the WM_MOVE and WM_SIZE that the update's own window calls send, and to put off a
// WM_DISPLAYCHANGE. Both functions also assert it is clear on entry, so neither may be entered
// from inside the other.
int s_updating;
// Counts the contexts whose devMode is not GR_MODE_HIDDEN. A change of devMode to or from hidden
// has to move this count with it, because WM_DESTROY posts the quit message when it falls to zero.
int s_visibleWindows;
// Shared by all contexts: the error report gets its device section once, however often a device is
// created again.
bool s_deviceInfoAdded;
// The raw GetVersion value, stored by IDxDeviceCreateWindow and read by IDxDeviceBuildParams. The
// low byte is the major version and the top bit marks a Windows that is not of the NT line.
uint32_t s_windowsVersion;

// Gives Sleep a plain signature for s_sleep, since the system function has its own calling
// convention and parameter type.
void SystemSleep (unsigned ms) {
    Sleep(ms);
}
// The clock counts in units of 100 ns, which is why IDxCmdPresent divides its differences by 10000
// to get the milliseconds that s_sleep takes.
FDxClock s_clock = ExeTimeGetFileTime;
FDxSleep s_sleep = SystemSleep;

// False means there is no value to use. Callers such as IDxDeviceCalcWindowRect then keep the
// default they already have, so a metric that is absent differs from one stored as 0.
bool GetMetric (DxContext * context, unsigned metric, uint32_t * value) {
    return IDxCore().DdiDeviceGetMetric(context->deviceSlot, metric, value);
}

// The result of the read is ignored: the fallback is put in value beforehand and stands if the
// read does not write it.
uint32_t GetMetricOr (DxContext * context, unsigned metric, uint32_t fallback) {
    uint32_t value = fallback;
    GetMetric(context, metric, &value);
    return value;
}

// Writes to the metrics of the mode in devMode, so devMode has to hold the new mode before
// anything here is called for it. The WM_MOVE and WM_SIZE handlers pass report as true; the values
// the device code works out itself go in with false.
void SetMetric (DxContext * context, unsigned metric, uint32_t value, bool report = false) {
    IDxCore().DdiDeviceSetModeMetric(context->deviceSlot, context->devMode, metric, value, report);
}

// R8G8B8 has 24 bits but counts as 32 here, so the cursor and the memory estimate take 4 bytes a
// pixel for it. Any format not named is handled by the callers as a 16-bit one.
bool Is32BitFormat (uint32_t format) {
    return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// Clearing the pointer along with the release makes a second call harmless, which the release
// functions below rely on: they run on contexts that are only partly set up.
template <class T>
void ReleaseRef (T *& ref) {
    if (ref) {
        ref->Release();
        ref = nullptr;
    }
}

// Commands that need the device: a context without one is a normal state
// (a failed first creation), answered without stopping the program. When
// the creation failed the device counts as lost, and comes back through
// the next scene start or update.
int NeedDevice (DxContext * context, const char command[]) {
    // A device can exist and still be lost, so DDI_OK here does not mean it can draw. Commands
    // that need a working device test devLost themselves after this.
    if (context->device)
        return DDI_OK;
    // Answered before the log line, as a loss can last for many frames and each command in them
    // would add a line.
    if (context->devLost)
        return DDI_DEVICE_LOST;
    LogMsg(2, "%s without a Direct3D device", command);
    return DDI_NO_DEVICE;
}

// False, with a log line, when the driver gives no back buffer.
bool TakeBackBuffer (DxContext * context) {
    // GetBackBuffer adds a reference, which is kept in the context until Present, a capture or a
    // release drops it. It must be gone before the device is reset: Direct3D refuses a Reset while
    // a back buffer is still referenced.
    if (context->backBuffer)
        return true;
    HRESULT hr = context->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &context->backBuffer);
    if (SUCCEEDED(hr) && context->backBuffer)
        return true;
    // A success code that came with no surface ends here too. The pointer is cleared so that the
    // test at the top cannot mistake a failed call for a surface already taken.
    context->backBuffer = nullptr;
    LogMsg(2, "GetBackBuffer failed: 0x%08x", unsigned(hr));
    return false;
}

// Direct3D returns the depth surface bound at this moment, so this has to run before a render
// target brings in another one; IDxCmdSetRenderTarget calls it ahead of any change. On failure the
// pointer stays null.
void TakeDepthSurface (DxContext * context) {
    if (!context->depthSurface)
        context->device->GetDepthStencilSurface(&context->depthSurface);
}

// Width times height times bits, over 8: a 1024 x 768 surface in A8R8G8B8 gives 1024 * 768 * 32 /
// 8 = 3145728 bytes. A missing surface or a failed GetDesc counts 0, so the caller can add up
// surfaces without testing them.
unsigned SurfaceBytes (IDirect3DSurface9 * surface) {
    if (!surface)
        return 0;
    D3DSURFACE_DESC desc;
    if (FAILED(surface->GetDesc(&desc)))
        return 0;
    unsigned bits = 0;
    switch (desc.Format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            bits = 32;
            break;
        case D3DFMT_R8G8B8:
            bits = 24;
            break;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            bits = 16;
            break;
        default:
            // Depth formats count nothing.
            break;
    }
    return desc.Width * desc.Height * bits / 8;
}

// An AND plane of ones with an XOR plane of zeros leaves each screen pixel as it is. Rows are
// padded to 16 bits: a width of 32 gives (32 + 15) / 16 * 2 = 4 bytes a row, so 128 bytes for 32
// rows. The caller owns the cursor.
HCURSOR MakeTransparentCursor () {
    int w = GetSystemMetrics(SM_CXCURSOR);
    int h = GetSystemMetrics(SM_CYCURSOR);
    unsigned bytes = unsigned((w + 15) / 16 * 2 * h);
    std::vector<uint8_t> andPlane(bytes, 0xff);
    std::vector<uint8_t> xorPlane(bytes, 0);
    return CreateCursor(GetModuleHandleW(nullptr), 0, 0, w, h, andPlane.data(), xorPlane.data());
}

} // namespace

// A null argument brings back the system's function, each of the two on its own. The sleep set
// here serves the frame cap in IDxCmdPresent; the wait for queued frames keeps to the system's
// sleep.
void IDxDeviceSetClock (FDxClock clock, FDxSleep sleep) {
    s_clock = clock ? clock : ExeTimeGetFileTime;
    s_sleep = sleep ? sleep : SystemSleep;
}

int IDxDeviceGetVisibleWindows () {
    return s_visibleWindows;
}

// The X formats map to the formats with alpha, although Direct3D leaves their top bits undefined:
// a reader of such pixels must not trust the alpha. A format outside this list stops the program.
uint32_t IDxDeviceFormatToGr (uint32_t format) {
    switch (format) {
        case D3DFMT_R8G8B8:
            return GR_FORMAT_RGB888;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return GR_FORMAT_ARGB8888;
        case D3DFMT_R5G6B5:
            return GR_FORMAT_RGB565;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            return GR_FORMAT_ARGB1555;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            return GR_FORMAT_ARGB4444;
        default:
            FATAL("No valid case for switch variable 'mode.Format'");
    }
}

// ---------------------------------------------------------------------------
// Context

int IDxDeviceCreate (DxContext * context, uint32_t adapterIndex) {
    // Hidden until the window stands. If a later step fails, IDxDeviceDestroy finds no window and
    // a hidden mode, as its assert expects, and messages that arrive during the window's creation
    // are not handed to OsInputPostMessage.
    context->devMode = GR_MODE_HIDDEN;
    context->devRenderTarget = DDI_INVALID_ID;
    context->cursorTexture = DDI_INVALID_ID;
    context->shaderQuality = 3;
    // The reference taken here is given back at the end of IDxDeviceDestroy. The failure returns
    // further down do not drop it.
    if (!IDxBindAcquire())
        return DDI_NO_DIRECT3D;
    if (!IDxEnumCopyAdapter(adapterIndex, &context->adapter))
        return DDI_NO_DEVICE;
    if (!IDxDeviceCreateWindow(context))
        return DDI_NO_DEVICE;
    // Goes with the change of devMode to windowed below: WM_DESTROY takes one off the count for a
    // context that is not hidden.
    ++s_visibleWindows;
    // The viewport is held as fractions of the target, in the order x0, y0, x1, y1, so 0, 0, 1, 1
    // is the whole of it whatever its size.
    context->viewport[0] = 0;
    context->viewport[1] = 0;
    context->viewport[2] = 1;
    context->viewport[3] = 1;
    context->frameNumber = 1;
    context->devMode = GR_MODE_WINDOWED;
    // Holds back 53 constants and gives each bone three of the rest: with 256 constants, (256 -
    // 53) / 3 = 67 bones, the remainder dropped. Without DX_CAPS_VS the field is not written.
    if (context->adapter.devCaps & DX_CAPS_VS)
        context->maxHardwareBones = (context->adapter.maxVertexShaderConstants - 53) / 3;
    return DDI_OK;
}

int IDxDeviceDestroy (DxContext * context) {
    ASSERT(!s_updating);
    s_updating = 1;
    // What was made from the device goes first, then the second call releases the device itself.
    // The Direct3D binding is let go last of all, after the device and the window.
    IDxDeviceReleaseResources(context, true);
    IDxDeviceReleaseSurfaces(context, true);
    if (context->devWindow) {
        // DestroyWindow sends WM_DESTROY before it returns, and the handler sets devWindow to
        // null, which the assert checks. Windows allows this call only on the thread that created
        // the window.
        DestroyWindow(context->devWindow);
        ASSERT(!context->devWindow);
    } else {
        ASSERT(context->devMode == GR_MODE_HIDDEN);
    }
    s_updating = 0;
    IDxBindRelease();
    return DDI_OK;
}

// With device false this prepares a Reset, which Direct3D refuses while surfaces of the swap chain
// are still held. The capture size and format stay behind, which does no harm: IDxCmdCapture tests
// the surface pointer before it compares them.
void IDxDeviceReleaseSurfaces (DxContext * context, bool device) {
    ReleaseRef(context->backBuffer);
    ReleaseRef(context->depthSurface);
    ReleaseRef(context->captureSurface);
    if (device) {
        // The display was created from this device, so it goes before the device does.
        if (context->perfDisplay) {
            IDxPerfDisplayDestroy(context->perfDisplay);
            context->perfDisplay = nullptr;
        }
        ReleaseRef(context->device);
    }
}

// With all false this prepares a Reset and keeps the shaders, which survive one in Direct3D 9. The
// cursor handle goes but cursorTexture stays, so that IDxDeviceApplyCursor can build the cursor
// again.
void IDxDeviceReleaseResources (DxContext * context, bool all) {
    if (context->cursor) {
        DestroyCursor(context->cursor);
        context->cursor = nullptr;
    }
    if (all)
        IDxShaderDestroyAll(context);
    IDxFvfFreeDeclarations(context);
    IDxBufferReleaseAll(context);
    IDxTextureReleaseAll(context, all);
    ReleaseRef(context->rtDepthSurface);
    // Zeroed with the surface, since IDxCmdSetRenderTarget takes the maximum of these and the new
    // size: old values would make the next surface larger than needed.
    context->rtDepthWidth = 0;
    context->rtDepthHeight = 0;
    // Direct3D 9 queries have to be released before a Reset. MarkPresented creates a new one after
    // the next Present, unless the device has refused one before.
    ReleaseRef(context->presentEvent);
}

int IDxDeviceBeginScene (DxContext * context) {
    // Scenes open on demand: the call can be repeated within a frame, and a scene stays open until
    // IDxDeviceEndScene.
    if (context->inScene)
        return DDI_OK;
    // A lost device is reset only once the driver says it can be: until
    // then its resources stay as they are and the frame is skipped.
    if (context->devLost && context->device && context->device->TestCooperativeLevel() == D3DERR_DEVICELOST)
        return DDI_DEVICE_LOST;
    // A context marked lost that has no device skips the test above and comes straight here, so
    // that the update can try to create one.
    if (context->devLost && !IDxDeviceUpdate(context, 0x80))
        return DDI_DEVICE_LOST;
    // The update returns true without a reset when the window is minimised, so the pointer has to
    // be tested again even after it succeeds.
    if (!context->device || FAILED(context->device->BeginScene()))
        return DDI_DEVICE_LOST;
    context->inScene = 1;
    return DDI_OK;
}

// Defers the reset: the mark is turned into a DX_MSG_RESET_NEEDED message by EndFrame, so the
// command that met the trouble can finish without its device being reset under it.
void IDxDeviceMarkReset (DxContext * context) {
    context->needsReset = 1;
}

D3DFORMAT IDxDeviceGetFormat (const DxContext * context) {
    return context->deviceMode.Format;
}

uint32_t IDxDeviceGetRenderTarget (const DxContext * context) {
    return context->devRenderTarget;
}

// Called before everything that must not happen inside a scene, such as Present and Reset. The
// flag is cleared even when the device is gone, so that the context does not go on counting itself
// as in a scene.
void IDxDeviceEndScene (DxContext * context) {
    if (!context->inScene)
        return;
    context->inScene = 0;
    if (context->device)
        context->device->EndScene();
}

int IDxCmdApplyState (DxContext * context, const DdiCmdWord & cmd) {
    if (!IDxBindGetDirect3D()) {
        LogMsg(2, "Applying device state without Direct3D");
        return DDI_NO_DIRECT3D;
    }
    // With no window there is nothing to apply. IDxDeviceUpdate would answer false here, which
    // would read as a failure while the program is merely closing.
    if (!context->devWindow)
        return DDI_OK;
    return IDxDeviceUpdate(context, cmd.value) ? DDI_OK : DDI_FAILED;
}

int IDxCmdReset (DxContext * context) {
    if (int need = NeedDevice(context, "Reset"))
        return need;
    IDxDeviceEndScene(context);
    // The close destroys the window before the quit releases the device,
    // and a frame in between may still ask for a reset (a map's first
    // update does): a device whose window is gone is left as it is, as
    // resetting it brings the driver down.
    if (!context->devWindow)
        return DDI_OK;
    // A lost device is left to IDxDeviceBeginScene, which first asks the driver whether it can
    // come back. The result of the reset is not passed on: a failure shows as devLost.
    if (!context->devLost && !(context->adapter.compatFlags & COMPAT_NO_RESET))
        IDxDeviceReset(context);
    return DDI_OK;
}

int IDxCmdDisableCaps (DxContext * context, const DdiCmdWord & cmd) {
    uint32_t mask = cmd.value;
    // A mask that shares no bit with this one stops the program.
    constexpr uint32_t allowDisable = 0x00C08000;
    if (!(mask & allowDisable))
        FATAL("cmd.disabledDevCaps & allowDisable");
    // Capabilities that depend on the one taken away are cleared along with it, so that no later
    // test finds half of a pair still set.
    if (mask & DX_CAPS_VS)
        mask |= DX_CAPS_VS_USABLE;
    if (mask & DX_CAPS_PS_11)
        mask |= DX_CAPS_PROGRAMS;
    context->adapter.devCaps &= ~mask;
    // The stencil bit comes from stencilAvailable and not from devCaps, so it has to be added each
    // time the metric is written, here as in IDxDeviceReset.
    SetMetric(context, 19, context->adapter.devCaps | (context->stencilAvailable ? DX_CAPS_STENCIL : 0));
    return DDI_OK;
}

int IDxCmdGetDeviceInfo (DxContext * context, const GrDdiCommand & cmd) {
    // The arguments lie directly behind the command header, and this type gives them their layout.
    // The cast checks nothing: the sender must have built the command in this shape. Either
    // pointer may be null to leave that answer out.
    struct Payload : GrDdiCommand {
        uint32_t * flag;
        uint32_t capacity;
        wchar_t * text;
    };
    auto & info = static_cast<const Payload &>(cmd);
    if (info.flag)
        *info.flag = (context->adapter.compatFlags & COMPAT_NO_DEVICE_INFO_FLAG) ? 0 : 1;
    if (info.text && info.capacity)
        StrCopy(info.text, context->adapter.vendorName, info.capacity);
    return DDI_OK;
}

// ---------------------------------------------------------------------------
// Window

static LRESULT CALLBACK IDxDeviceWindowProcThunk (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

bool IDxDeviceCreateWindow (DxContext * context) {
    // The window class needs some cursor when the window is created, and a transparent one shows
    // nothing. It is taken off the class and destroyed once the window exists.
    HCURSOR classCursor = MakeTransparentCursor();
    if (HWND mom = FindWindowA("MOM Class", nullptr)) {
        ShowWindow(mom, SW_HIDE);
        SendMessageA(mom, WM_DESTROY, 0, 0);
        SendMessageA(mom, WM_NCDESTROY, 0, 0);
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!icon)
        icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_WINLOGO));
    // Needed before the window is created, since the work area gives it its first place and size.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &context->workArea, 0);
    ImeInit();
    s_windowsVersion = GetVersion();

    WNDCLASSW wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = IDxDeviceWindowProcThunk;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = classCursor;
    wchar_t className[64];
    MultiByteToWideChar(CP_ACP, 0, WINDOW_CLASS, -1, className, 64);
    wc.lpszClassName = className;
    // The result is not tested. For a second context the class exists already, so the registration
    // fails and CreateWindowExW uses the class from the first.
    RegisterClassW(&wc);

    wchar_t title[256] = {};
    const char * narrow = IDxCore().DdiDeviceGetTitle(context->deviceSlot);
    // A title too long for 256 characters makes the conversion return 0 and can leave the buffer
    // full with no terminator, hence the zero in the last place.
    if (!MultiByteToWideChar(CP_ACP, 0, narrow ? narrow : "Untitled", -1, title, 256))
        title[255] = 0;
    const RECT & work = context->workArea;
    // The context travels as the creation parameter. WM_CREATE arrives inside this call, stores it
    // with the window and sets devWindow, so the procedure works before the call returns. The
    // style lacks WS_VISIBLE, so the window stays hidden until an update shows it.
    HWND window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, work.left, work.top, work.right - work.left, work.bottom - work.top, nullptr, nullptr, instance, context);
    // The class keeps its own copy of the cursor's image.
    SetClassLongPtrW(window, GCLP_HCURSOR, 0);
    if (classCursor)
        DestroyCursor(classCursor);
    if (!window)
        return false;
    context->devWindow = window;
    ImeAttachWindow(window);
    RECT client, frame;
    // Measures the frame while the window has its full border. The client area is mapped to the
    // screen, then compared with the outer rectangle: a frame of 0, 0, 800, 600 around a client of
    // 8, 31, 792, 592 gives borders 8, 31, 8, 8 for left, top, right and bottom.
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
    GetWindowRect(window, &frame);
    context->clientRect = client;
    context->frameBorders[0] = client.left - frame.left;
    context->frameBorders[1] = client.top - frame.top;
    context->frameBorders[2] = frame.right - client.right;
    context->frameBorders[3] = frame.bottom - client.bottom;
    return true;
}

void IDxDeviceReadDesktopMode (DxContext * context) {
    IDirect3D9 * d3d = IDxBindGetDirect3D();
    // With no Direct3D object the code acts as for a lost device: 1024 x 768 in 32 bits, with no
    // log line. desktopMode therefore holds usable values after each outcome, which matters as
    // window size, back buffer format and depth are all taken from it.
    HRESULT hr = d3d ? d3d->GetAdapterDisplayMode(context->adapter.adapter, &context->desktopMode) : D3DERR_DEVICELOST;
    if (hr == D3DERR_DEVICELOST) {
        context->desktopMode.Width = 1024;
        context->desktopMode.Height = 768;
        context->desktopMode.RefreshRate = 0;
        context->desktopMode.Format = D3DFMT_X8R8G8B8;
    } else if (FAILED(hr)) {
        LogMsg(2, "GetAdapterDisplayMode failed: 0x%08x", unsigned(hr));
        context->desktopMode.Width = 1024;
        context->desktopMode.Height = 768;
        context->desktopMode.RefreshRate = 0;
        context->desktopMode.Format = D3DFMT_X8R8G8B8;
    }
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &context->workArea, 0);
    SetMetric(context, 22, context->desktopMode.RefreshRate);
}

void IDxDeviceRestyleWindow (DxContext * context) {
    HWND window = context->devWindow;
    if (!window || context->devMode == GR_MODE_HIDDEN)
        return;
    LONG style;
    HWND after;
    // A parent window takes precedence over the mode: the window becomes its child even in full
    // screen.
    auto * parent = static_cast<HWND>(IDxCore().DdiDeviceGetWindowParams(context->deviceSlot));
    bool visible = true;
    if (parent) {
        SetParent(window, parent);
        style = WS_CHILD | (visible ? WS_VISIBLE : 0);
        after = HWND_NOTOPMOST;
    } else if (context->devMode == GR_MODE_FULLSCREEN) {
        style = LONG(WS_POPUP | WS_SYSMENU) | (visible ? WS_VISIBLE : 0);
        after = HWND_TOPMOST;
    } else {
        // Leaving full screen gives the mouse back, which WM_ACTIVATEAPP had confined to the
        // client area.
        ClipCursor(nullptr);
        // Any nonzero value of metric 16 removes the border and caption. IDxDeviceMoveWindow tests
        // the same metric, so that it adds the frame only where there is one.
        style = (GetMetricOr(context, 16, 0) ? 0 : WS_OVERLAPPEDWINDOW) | (visible ? WS_VISIBLE : 0);
        after = HWND_NOTOPMOST;
    }
    SetWindowLongW(window, GWL_STYLE, style);
    // SWP_FRAMECHANGED makes Windows work the frame out again, without which the new style would
    // not show. Place and size are left to IDxDeviceMoveWindow, which runs after the reset.
    SetWindowPos(window, after, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
}

// Works out the client area, not the outer window, and leaves it in two places: clientRect, from
// which IDxDeviceBuildParams takes the back buffer size, and metrics 6, 7, 10 and 11, which
// IDxDeviceMoveWindow reads. It must therefore run before both.
void IDxDeviceCalcWindowRect (DxContext * context, uint32_t flags) {
    int x = 0, y = 0, w = 256, h = 256;
    if (context->devMode == GR_MODE_FULLSCREEN) {
        w = int(context->desktopMode.Width);
        h = int(context->desktopMode.Height);
    } else if (context->devMode == GR_MODE_WINDOWED) {
        RECT client = {};
        GetClientRect(context->devWindow, &client);
        w = client.right - client.left;
        h = client.bottom - client.top;
        x = int(GetMetricOr(context, 6, 0));
        y = int(GetMetricOr(context, 7, 0));
    }
    uint32_t value;
    // A stored size wins over the one read from the window or the desktop. The limits further down
    // apply to it as well, but in windowed mode alone.
    if (GetMetric(context, 10, &value))
        w = int(value);
    if (GetMetric(context, 11, &value))
        h = int(value);
    void * parent = IDxCore().DdiDeviceGetWindowParams(context->deviceSlot);
    uint32_t borderless = GetMetricOr(context, 16, 0);
    context->monitor = MonitorFromWindow(context->devWindow, MONITOR_DEFAULTTONEAREST);
    if (context->devMode == GR_MODE_WINDOWED) {
        // The desktop size and the stored work area stand in when the monitor cannot be asked.
        RECT monitorRect = { 0, 0, LONG(context->desktopMode.Width), LONG(context->desktopMode.Height) };
        RECT work = context->workArea;
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        if (context->monitor && GetMonitorInfoW(context->monitor, &info)) {
            monitorRect = info.rcMonitor;
            work = info.rcWork;
        }
        if (borderless == 1 || borderless == 2) {
            // 1 fills the work area and leaves the taskbar free, 2 covers the whole monitor. Both
            // replace the stored place and size.
            const RECT & r = borderless == 1 ? work : monitorRect;
            x = r.left;
            y = r.top;
            w = r.right - r.left;
            h = r.bottom - r.top;
        } else {
            // The height of the top border with its caption. A child window has no frame of its
            // own, so it gets 0.
            int border = parent ? 0 : context->frameBorders[1];
            int workWidth = work.right - work.left;
            int desktopWidth = context->workArea.right - context->workArea.left;
            // The wider of this monitor's work area and the stored one limits the width. The
            // height is held to this monitor alone, with the caption taken off: a work area 1040
            // high and a border of 31 allow 1009.
            int maxWidth = workWidth > desktopWidth ? workWidth : desktopWidth;
            if (w > maxWidth)
                w = maxWidth;
            if (h > work.bottom - work.top - border)
                h = work.bottom - work.top - border;
            if (flags & 0x80000) {
                x = work.left;
                y = work.top + border;
            } else {
                if (context->monitor) {
                    // Keeps a strip as wide as the border on the screen. With a width of 800, a
                    // border of 31 and a work area from 0 to 1920, x may run from -769 to 1889.
                    if (x < border - w + work.left)
                        x = border - w + work.left;
                    if (x > work.right - border)
                        x = work.right - border;
                }
                // The client area stays at least one border below the top of the work area, so
                // that the caption can still be reached with the mouse.
                if (y < work.top + border)
                    y = work.top + border;
                if (y > work.bottom)
                    y = work.bottom;
            }
        }
    }
    context->clientRect = { x, y, x + w, y + h };
    SetMetric(context, 6, uint32_t(x));
    SetMetric(context, 7, uint32_t(y));
    SetMetric(context, 10, uint32_t(w));
    SetMetric(context, 11, uint32_t(h));
}

void IDxDeviceMoveWindow (DxContext * context) {
    if (context->devMode == GR_MODE_HIDDEN)
        return;
    int x = int(GetMetricOr(context, 6, 0));
    int y = int(GetMetricOr(context, 7, 0));
    int w = int(GetMetricOr(context, 10, 0));
    int h = int(GetMetricOr(context, 11, 0));
    if (context->devMode == GR_MODE_FULLSCREEN) {
        ASSERT(!x);
        ASSERT(!y);
        // Direct3D sizes a full-screen window itself, so the window is not moved. The size goes
        // out as a WM_SIZE marked SIZE_MAXIMIZED: the handler writes no metrics for that kind, but
        // the message still reaches OsInputPostMessage.
        SendMessageW(context->devWindow, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(w, h));
        return;
    }
    if (!IDxCore().DdiDeviceGetWindowParams(context->deviceSlot) && !GetMetricOr(context, 16, 0)) {
        // The metrics describe the client area while MoveWindow wants the outer rectangle. With
        // borders 8, 31, 8, 8 a client of 800 x 600 at 100, 100 becomes a window of 816 x 639 at
        // 92, 69.
        x -= context->frameBorders[0];
        y -= context->frameBorders[1];
        w += context->frameBorders[0] + context->frameBorders[2];
        h += context->frameBorders[1] + context->frameBorders[3];
    }
    MoveWindow(context->devWindow, x, y, w, h, TRUE);
}

void IDxDeviceApplyCursor (DxContext * context) {
    if (context->cursor) {
        DestroyCursor(context->cursor);
        context->cursor = nullptr;
        if (context->devWindow)
            SetClassLongPtrW(context->devWindow, GCLP_HCURSOR, 0);
        SetCursor(nullptr);
    }
    // No texture means no cursor: the old one has been removed above and nothing takes its place.
    if (context->cursorTexture == DDI_INVALID_ID)
        return;
    // Room for 32 x 32 pixels: 1024 bytes of alpha and 4096 of colour at 4 bytes a pixel. The
    // buffers are static, so two calls must not overlap.
    static uint8_t s_alpha[1024];
    static uint8_t s_color[4096];
    IDxCore().DdiTextureBlt(context->cursorTexture, s_alpha, GR_FORMAT_A8, 32, 0);
    bool is32 = Is32BitFormat(context->deviceMode.Format);
    // The last size is the length of a row: 32 pixels make 128 bytes at 4 bytes each, or 64 at 2.
    // The colour depth follows the display, as the bitmap made from it below does.
    IDxCore().DdiTextureBlt(context->cursorTexture, s_color, is32 ? GR_FORMAT_ARGB8888 : GR_FORMAT_RGB565, is32 ? 128 : 64, 0);
    unsigned bytesPerPixel = is32 ? 4 : 2;
    for (unsigned i = 0; i < 1024; ++i) {
        // Windows combines the colour with the screen by XOR where the mask is 1. Anything but
        // zero there would tint or invert the background in place of leaving it clear.
        if (s_alpha[i] < 128)
            memset(s_color + i * bytesPerPixel, 0, bytesPerPixel);
    }
    // The alpha plane becomes the AND mask in place: 32 rows of 4 bytes,
    // the leftmost pixel in the highest bit, 1 where transparent.
    for (unsigned row = 0; row < 32; ++row) {
        for (unsigned byte = 0; byte < 4; ++byte) {
            uint8_t bits = 0;
            for (unsigned bit = 0; bit < 8; ++bit) {
                if (s_alpha[row * 32 + byte * 8 + bit] < 128)
                    bits |= uint8_t(0x80 >> bit);
            }
            // Writing into the buffer being read works because the target runs behind the source:
            // byte row * 4 + byte is written after the eight alphas from row * 32 + byte * 8 have
            // been read. A transparent first pixel followed by seven opaque ones gives 0x80.
            s_alpha[row * 4 + byte] = bits;
        }
    }
    HBITMAP mask = CreateBitmap(32, 32, 1, 1, s_alpha);
    HBITMAP color = CreateBitmap(32, 32, 1, is32 ? 32 : 16, s_color);
    ICONINFO info = {};
    // FALSE asks for a cursor: for an icon Windows ignores the hot spot.
    info.fIcon = FALSE;
    info.xHotspot = DWORD(context->cursorHotX);
    info.yHotspot = DWORD(context->cursorHotY);
    info.hbmMask = mask;
    info.hbmColor = color;
    context->cursor = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they can go at once. The cursor belongs to the
    // context, and DestroyCursor is called for it here on the next change or in
    // IDxDeviceReleaseResources.
    DeleteObject(mask);
    DeleteObject(color);
    SetCursor(context->cursor);
    if (context->devWindow)
        SetClassLongPtrW(context->devWindow, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(context->cursor));
}

int IDxCmdGetWindow (DxContext * context, const DdiCmdGetWindow & cmd) {
    if (!IDxBindGetDirect3D())
        return DDI_NO_DIRECT3D;
    if (cmd.window)
        *cmd.window = context->devWindow;
    return DDI_OK;
}

int IDxCmdDestroyWindow (DxContext * context) {
    // The WM_DESTROY handler clears devWindow, so a second command finds nothing to do.
    if (context->devWindow)
        DestroyWindow(context->devWindow);
    ASSERT(!context->devWindow);
    return DDI_OK;
}

int IDxCmdSetCursor (DxContext * context, const DdiCmdSetCursor & cmd) {
    if (!(context->adapter.devCaps & DX_CAPS_HAL))
        return DDI_NOT_AVAILABLE;
    // The texture and hot spot are kept, not just the cursor made from them, because
    // IDxDeviceUpdate builds the cursor again after a change of display. DDI_INVALID_ID as the
    // texture removes the cursor.
    context->cursorTexture = cmd.textureId;
    context->cursorHotX = cmd.hotX;
    context->cursorHotY = cmd.hotY;
    IDxDeviceApplyCursor(context);
    return DDI_OK;
}

int IDxCmdWindowCommand (DxContext * context, const DdiCmdWindowCommand & cmd) {
    HWND window = context->devWindow;
    if (!window)
        return DDI_OK;
    // Commands to the input method arrive as plain numbers, and one outside 0 to 6 stops the
    // program. With no window they are dropped and count as done.
    switch (cmd.command) {
        case 0:
            ImeDisable(window);
            break;
        case 1:
            ImeEnable(window);
            break;
        case 2:
            ImeCloseCandidateList(window, cmd.value1);
            break;
        case 3:
            ImeSelectCandidate(window, cmd.value1, cmd.value2);
            break;
        case 4:
            ImeSelectCandidatePage(window, cmd.value1, cmd.value2);
            break;
        case 5:
            ImeCancelComposition(window);
            break;
        case 6:
            ImeCompleteComposition(window);
            break;
        default:
            FATAL("No valid case for switch variable 'command'");
    }
    return DDI_OK;
}

namespace {

// Alt+Enter and the maximise button: full screen and back. Going to full
// screen retries once at the desktop's refresh rate.
void ToggleFullScreen (DxContext * context, bool keyMenu) {
    unsigned previous = context->devMode;
    // Only Alt+Enter goes back to a window. The maximise button asks for full screen whatever the
    // mode is now.
    unsigned target = (keyMenu && previous == GR_MODE_FULLSCREEN) ? GR_MODE_WINDOWED : GR_MODE_FULLSCREEN;
    IDxCore().DdiDeviceSetMode(context->deviceSlot, target, false);
    if (IDxDeviceUpdate(context, 0x80))
        return;
    if (keyMenu && target == GR_MODE_FULLSCREEN) {
        uint32_t refresh = 0;
        // Whether a rate was stored is remembered, so that a failed retry puts back exactly what
        // was there and adds no value where there was none.
        bool had = GetMetric(context, 8, &refresh);
        // A rate of 0 reaches the device through IDxDeviceBuildParams, and Direct3D then picks the
        // rate itself.
        IDxCore().DdiDeviceSetModeMetric(context->deviceSlot, GR_MODE_FULLSCREEN, 8, 0, false);
        IDxCore().DdiDeviceSetMode(context->deviceSlot, GR_MODE_FULLSCREEN, false);
        if (IDxDeviceUpdate(context, 0x80))
            return;
        if (had)
            IDxCore().DdiDeviceSetModeMetric(context->deviceSlot, GR_MODE_FULLSCREEN, 8, refresh, false);
    }
    // Nothing worked, so the mode from before is restored and the device is brought back in it.
    // Should that fail too, devLost stays set and IDxDeviceBeginScene goes on trying.
    IDxCore().DdiDeviceSetMode(context->deviceSlot, previous, false);
    IDxDeviceUpdate(context, 0x80);
}

} // namespace

LRESULT IDxDeviceWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for the messages that come before WM_CREATE, which is why the cases below test the
    // context before they use it.
    auto * context = reinterpret_cast<DxContext *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    bool passOn = true;
    LRESULT result = 0;
    switch (message) {
        case WM_CREATE: {
            context = static_cast<DxContext *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(context));
            // Set here and not just after CreateWindowExW returns, since code run from messages
            // during the creation may already need the handle.
            context->devWindow = window;
            IDxDeviceReadDesktopMode(context);
            break;
        }
        case WM_DESTROY:
            if (context) {
                // The count drops once for each context: the mode becomes hidden in the same step.
                // Being hidden also keeps this message from OsInputPostMessage at the end of the
                // procedure.
                if (context->devMode != GR_MODE_HIDDEN) {
                    context->devMode = GR_MODE_HIDDEN;
                    if (--s_visibleWindows == 0) {
                        SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
                        PostQuitMessage(0);
                    }
                }
                ImeDetachWindow(window);
                context->devWindow = nullptr;
                context->monitor = nullptr;
            }
            ClipCursor(nullptr);
            break;
        case WM_MOVE:
            // Moves made by an update are left out, as the metrics already hold what it worked
            // out. A minimised window is skipped because Windows parks it far off the screen, and
            // that place must not be stored.
            if (context && !s_updating && !IsIconic(window)) {
                RECT client;
                GetClientRect(window, &client);
                MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
                SetMetric(context, 6, uint32_t(int32_t(client.left)), true);
                SetMetric(context, 7, uint32_t(int32_t(client.top)), true);
                // On another monitor the width is written again, unchanged but reported.
                // context->monitor is brought up to date by IDxDeviceCalcWindowRect, so this
                // repeats with each move until then.
                if (context->devMode == GR_MODE_WINDOWED && MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) != context->monitor)
                    SetMetric(context, 10, GetMetricOr(context, 10, 0), true);
            }
            break;
        case WM_SIZE:
            // SIZE_MAXIMIZED is also what IDxDeviceMoveWindow sends for full screen, and a
            // minimised window has a client area of 0 x 0: neither may replace the stored size.
            if (context && !s_updating && wParam != SIZE_MINIMIZED && wParam != SIZE_MAXIMIZED) {
                SetMetric(context, 10, uint32_t(int32_t(int16_t(LOWORD(lParam)))), true);
                SetMetric(context, 11, uint32_t(int32_t(int16_t(HIWORD(lParam)))), true);
            }
            break;
        case WM_WINDOWPOSCHANGED:
        case WM_PAINT:
            // The window shows the last frame presented until the next one:
            // an exposed, moved or resized window is drawn again. The
            // default procedure validates the exposed part and sends the
            // size and place.
            if (context)
                IDxCoreDirect().DdiDeviceNotifyWindowChange(context->deviceSlot);
            break;
        case WM_ERASEBKGND:
            // Tells Windows that the background is erased, so that it does not paint over the last
            // frame.
            result = 1;
            passOn = false;
            break;
        case WM_ACTIVATEAPP:
            if (context) {
                if (wParam) {
                    context->savedStickyKeys.cbSize = sizeof(STICKYKEYS);
                    // While the program is active, pressing Shift several times must not bring up
                    // the sticky keys prompt. The user's setting is saved first and put back on
                    // deactivation, then the copy is zeroed, so that a second deactivation cannot
                    // restore it again.
                    SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &context->savedStickyKeys, 0);
                    if (context->savedStickyKeys.dwFlags & SKF_HOTKEYACTIVE) {
                        STICKYKEYS off = context->savedStickyKeys;
                        off.dwFlags &= ~SKF_HOTKEYACTIVE;
                        SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &off, 0);
                    }
                    if (context->devMode == GR_MODE_FULLSCREEN) {
                        RECT client;
                        GetClientRect(window, &client);
                        MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
                        ClipCursor(&client);
                    } else {
                        ClipCursor(nullptr);
                    }
                } else {
                    if (context->savedStickyKeys.dwFlags & SKF_HOTKEYACTIVE)
                        SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &context->savedStickyKeys, 0);
                    context->savedStickyKeys = {};
                    ClipCursor(nullptr);
                }
            }
            break;
        case WM_SETCURSOR:
            if (context && (context->adapter.compatFlags & COMPAT_NO_SET_CURSOR)) {
                result = 0;
                passOn = false;
            }
            break;
        case WM_DISPLAYCHANGE:
            if (context) {
                if (context->devMode == GR_MODE_WINDOWED) {
                    // An update cannot be entered twice. Flags stored here are picked up at the
                    // start of the next IDxDeviceUpdate, not by the one now running, which has
                    // already taken its share.
                    if (s_updating)
                        context->pendingUpdateFlags |= 0x2005;
                    else
                        IDxDeviceUpdate(context, 0x2005);
                } else if (context->devMode == GR_MODE_FULLSCREEN) {
                    IDxDeviceReadDesktopMode(context);
                }
            }
            break;
        case WM_NCHITTEST:
            if (context && context->devMode == GR_MODE_FULLSCREEN) {
                // The whole window counts as client area in full screen, so that no edge of it can
                // be dragged or resized.
                result = HTCLIENT;
                passOn = false;
            }
            break;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of wParam for itself in this message, so they are
            // masked off before the comparison.
            if ((wParam & 0xfff0) == SC_MAXIMIZE) {
                passOn = false;
                if (context) {
                    // IDxDeviceUpdate skips the restyle and reset for a minimised window, so the
                    // window is restored before the mode changes.
                    if (IsIconic(window))
                        ShowWindow(window, SW_RESTORE);
                    ToggleFullScreen(context, false);
                }
            } else if ((wParam & 0xfff0) == SC_KEYMENU) {
                // Other Alt keys are swallowed too: the default procedure would open the menu mode
                // and stall the program's loop. The Return key arrives in lParam.
                passOn = false;
                if (context && lParam == VK_RETURN && context->devMode != GR_MODE_HIDDEN)
                    ToggleFullScreen(context, true);
            }
            break;
        case WM_CLOSE:
            // The window closes: the input method lets go of it while it
            // still stands. Its context given back while the window is
            // destroyed (the chat's input focused at the close) made the
            // system's input method unmap a window already gone, which
            // ended the program with an X error under Wine.
            ImeDetachWindow(window);
            result = 0;
            // Kept from the default procedure, which would destroy the window at once. A shown
            // window passes the message to OsInputPostMessage below, and the window goes later
            // through IDxCmdDestroyWindow or IDxDeviceDestroy.
            passOn = false;
            break;
        case WM_MOUSEMOVE:
            if (context && context->cursor)
                SetCursor(context->cursor);
            break;
        case WM_CHAR:
            if (context && context->perfDisplay && wParam == '\t')
                IDxPerfDisplaySelect(context->perfDisplay, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            break;
        case WM_SYSCHAR:
            if (context && context->perfDisplay)
                IDxPerfDisplayKey(context->perfDisplay, uint32_t(wParam));
            break;
        default:
            break;
    }
    if (context && context->devMode != GR_MODE_HIDDEN) {
        // The call stands first in the condition so that the input code sees each message of a
        // shown window, including those that passOn keeps from the default procedure. If it
        // returns true the message ends here as well.
        if (OsInputPostMessage(window, message, wParam, lParam) || !passOn)
            return result;
    } else if (!passOn) {
        return result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static LRESULT CALLBACK IDxDeviceWindowProcThunk (HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages arrive in the middle of other calls that may run with another floating-point
    // precision. The one found is put back before returning, so that the caller's arithmetic is
    // not changed.
    unsigned precision = OsFpuSetPrecision(0);
    LRESULT result = IDxDeviceWindowProc(window, message, wParam, lParam);
    OsFpuSetPrecision(precision);
    return result;
}

// ---------------------------------------------------------------------------
// Update and reset

bool IDxDeviceUpdate (DxContext * context, uint32_t flags) {
    // Brings window and device in line with the stored mode and metrics. The mode is settled
    // first, then the window restyled and the device reset if asked, and last come the states that
    // need a working device. False means there is no window or the reset failed.
    if (!context->devWindow)
        return false;
    // Flags put off by the window procedure join this call. They are cleared at once, so that
    // those arriving while it runs are kept for the next.
    flags |= context->pendingUpdateFlags;
    context->pendingUpdateFlags = 0;
    IDxDeviceEndScene(context);
    ASSERT(!s_updating);
    s_updating = 1;

    // The context is taken out of the count and put back below if the new mode shows it, which
    // keeps the count right for each change between hidden and shown.
    if (context->devMode != GR_MODE_HIDDEN)
        --s_visibleWindows;
    unsigned mode = GR_MODE_WINDOWED;
    if (!IDxCore().DdiDeviceGetMode(context->deviceSlot, &mode))
        mode = GR_MODE_WINDOWED;
    if ((context->adapter.compatFlags & COMPAT_FORCE_FULLSCREEN) && mode == GR_MODE_WINDOWED)
        mode = GR_MODE_FULLSCREEN;
    // Written back because the mode may have been missing or forced to full screen, and the core
    // has to agree with devMode. devMode is set before any metric is written, as SetMetric stores
    // for that mode.
    IDxCore().DdiDeviceSetMode(context->deviceSlot, mode, false);
    context->devMode = mode;
    if (mode != GR_MODE_HIDDEN)
        ++s_visibleWindows;

    if (mode == GR_MODE_WINDOWED || (flags & 0x880))
        IDxDeviceReadDesktopMode(context);
    if (flags & 0x1000)
        IDxShaderDestroyAll(context);
    if (flags & 0x10000) {
        const char * title = IDxCore().DdiDeviceGetTitle(context->deviceSlot);
        SetWindowTextA(context->devWindow, title ? title : "Untitled");
    }
    if (flags & 0x10) {
        // A rate of 60 gives 1000 / 60 = 16 ms, the fraction dropped. No rate, or one above 1000,
        // gives 0, and IDxCmdPresent then applies no cap.
        uint32_t fps = GetMetricOr(context, 3, 0);
        context->minFrameTime = fps ? 1000 / fps : 0;
    }
    // The order matters: the style decides the frame, the rectangle gives the back buffer size,
    // and the reset uses both. A minimised window skips all of it and the call still returns true.
    if ((flags & DX_UPDATE_RESTYLE) && !IsIconic(context->devWindow)) {
        IDxDeviceRestyleWindow(context);
        IDxDeviceCalcWindowRect(context, flags);
        bool reset = IDxDeviceReset(context);
        if (context->device && TakeBackBuffer(context)) {
            // The driver's real size replaces the requested one, both for the viewport and in the
            // metrics that place the window. The reference is dropped at once, since it would make
            // the next Reset fail.
            context->backBuffer->GetDesc(&context->backBufferDesc);
            ReleaseRef(context->backBuffer);
            SetMetric(context, 10, context->backBufferDesc.Width);
            SetMetric(context, 11, context->backBufferDesc.Height);
        }
        // Without a device the window keeps its size: writing 0 here
        // would make the retry a 1 x 1 back buffer.
        if (!reset) {
            ASSERT(context->devLost);
            s_updating = 0;
            return false;
        }
        IDxDeviceMoveWindow(context);
        // Shown after it has been moved, so that it does not appear at its old place first.
        ShowWindow(context->devWindow, mode == GR_MODE_HIDDEN ? SW_HIDE : SW_SHOW);
    } else {
        if (flags & 0x400) {
            IDxDeviceCalcWindowRect(context, flags);
            IDxDeviceMoveWindow(context);
        }
        // The shaders were destroyed above. The other branch has no need of this, as
        // IDxDeviceReset resets the shader states itself.
        if ((flags & 0x1000) && context->device)
            IDxShaderResetStates(context);
    }
    // These steps talk to the device or depend on its format, so they wait until it works. Each is
    // chosen by its own bits, and 0x2000 and 0x80 call for all four.
    if (!context->devLost && context->device) {
        if (flags & 0x2082)
            IDxDeviceApplyClipPlanes(context);
        if (flags & 0x2080)
            IDxDeviceApplyCursor(context);
        if (flags & 0x20A0)
            IDxDeviceApplyGamma(context);
        if (flags & 0x42080)
            IDxDeviceApplyViewport(context);
    }
    if (flags & 0x24000) {
        // Needs both the setting and the capability. The shaders are destroyed whatever the
        // outcome, and the states are reset so that nothing goes on using them.
        context->trilinearFiltering = (GetMetricOr(context, 14, 0) != 0 && (context->adapter.devCaps & DX_CAPS_TRILINEAR)) ? 1 : 0;
        IDxShaderDestroyAll(context);
        if (context->device)
            IDxShaderResetStates(context);
    }
    if (flags & 0x1000)
        context->shaderQuality = int32_t(GetMetricOr(context, 9, 3));
    if (flags & 0x8000)
        IDxTextureSetLodBias(context, GetMetricOr(context, 13, 0));
    s_updating = 0;
    return true;
}

namespace {

// Carries the arguments and the result through OsRunGuarded, which hands its function a single
// pointer.
struct CreateDeviceCall {
    IDirect3D9 * d3d;
    DxContext * context;
    DWORD behaviour;
    D3DPRESENT_PARAMETERS * params;
    HRESULT hr;
};

void CreateDeviceGuarded (void * param) {
    CreateDeviceCall & c = *static_cast<CreateDeviceCall *>(param);
    c.hr = c.d3d->CreateDevice(c.context->adapter.adapter, D3DDEVTYPE(c.context->adapter.deviceType), c.context->devWindow, c.behaviour, c.params, &c.context->device);
}

} // namespace

HRESULT IDxDeviceCreateDevice (DxContext * context, DWORD behaviour, D3DPRESENT_PARAMETERS * params) {
    IDirect3D9 * d3d = IDxBindGetDirect3D();
    // A driver that faults inside the call fails this attempt only: the
    // next fallback is tried.
    CreateDeviceCall call = { d3d, context, behaviour, params, E_FAIL };
    if (!OsRunGuarded(CreateDeviceGuarded, &call)) {
        LogMsg(2, "CreateDevice (behaviour 0x%x) raised an exception: counted as failed", unsigned(behaviour));
        call.hr = E_FAIL;
    }
    HRESULT hr = call.hr;
    if (FAILED(hr)) {
        // A call that failed or faulted may have left something in the pointer, and the rest of
        // the code takes a pointer that is not null for a working device.
        context->device = nullptr;
        return hr;
    }
    const DxAdapter & a = context->adapter;
    // The adapter's values are the same in each mode, so they are stored for all of them and a
    // change of mode finds them in place. SetMetric would reach the current mode alone.
    for (unsigned mode = 0; mode < GR_MODES; ++mode) {
        IDxCore().DdiDeviceSetModeMetric(context->deviceSlot, mode, 25, a.videoMemory, false);
        IDxCore().DdiDeviceSetModeMetric(context->deviceSlot, mode, 20, a.suggestedLevel0, false);
        IDxCore().DdiDeviceSetModeMetric(context->deviceSlot, mode, 21, a.suggestedLevel1, false);
        IDxCore().DdiDeviceSetModeMetric(context->deviceSlot, mode, 17, a.deviceId, false);
        IDxCore().DdiDeviceSetModeMetric(context->deviceSlot, mode, 18, a.vendorId, false);
    }
    if (!s_deviceInfoAdded) {
        s_deviceInfoAdded = true;
        D3DADAPTER_IDENTIFIER9 ident;
        DX_CHECK(d3d->GetAdapterIdentifier(a.adapter, 0, &ident));
        char text[1024];
        uint32_t high = uint32_t(ident.DriverVersion.HighPart), low = uint32_t(ident.DriverVersion.LowPart);
        // Memory is rounded to the nearest megabyte by adding half of one before the shift. The
        // sum is made in 64 bits, as it can pass 32: 0xFFF80000 plus 0x80000 shifts down to 4096,
        // where a 32-bit sum would give 0.
        snprintf(text, sizeof(text), "VendorId    = 0x%04x\r\nDeviceId    = 0x%04x\r\nVersion     = %u.%u.%04u.%04u\r\nDescription = %s\r\nCompat      = 0x%08x\r\nVidMem      = %u MB\r\n", unsigned(ident.VendorId), unsigned(ident.DeviceId), unsigned(high >> 16), unsigned(high & 0xffff), unsigned(low >> 16), unsigned(low & 0xffff), ident.Description, unsigned(a.compatFlags), unsigned((uint64_t(a.videoMemory) + 0x80000) >> 20));
        ErrReportAddSection("DirectX Device Info", text);
    }
    return hr;
}

// Fills in all but the final depth format: depths lists the candidates in order of preference and
// the return value says how many there are. devMode, desktopMode and clientRect must be up to date
// before the call.
unsigned IDxDeviceBuildParams (DxContext * context, D3DPRESENT_PARAMETERS * out, D3DFORMAT depths[2]) {
    bool fullScreen = context->devMode == GR_MODE_FULLSCREEN;
    bool desktop32 = Is32BitFormat(context->desktopMode.Format);
    D3DFORMAT format = context->desktopMode.Format;
    UINT refresh = 0;
    if (fullScreen) {
        // Full screen has just two depths: anything above 16 becomes 32, and the rest become 16.
        // The result is written back, so a stored 24 reads as 32 from then on. A window takes the
        // desktop's format.
        uint32_t depth = GetMetricOr(context, 0, desktop32 ? 32 : 16);
        bool is32 = depth > 16;
        SetMetric(context, 0, is32 ? 32 : 16);
        format = is32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        refresh = GetMetricOr(context, 8, 0);
    }
    uint32_t value;
    UINT interval = D3DPRESENT_INTERVAL_DEFAULT;
    // Three outcomes: a stored 0 presents at once, any other value waits for the vertical blank,
    // and no value leaves the choice to Direct3D.
    if (GetMetric(context, 15, &value))
        interval = value ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    D3DMULTISAMPLE_TYPE multisample = D3DMULTISAMPLE_NONE;
    DWORD quality = 0;
    if (!(context->adapter.compatFlags & COMPAT_DISABLE_MULTISAMPLE)) {
        // The core stores any level; the tables have five entries.
        uint32_t level = GetMetricOr(context, 5, 0);
        if (level > 4)
            level = 4;
        if (level) {
            static const D3DMULTISAMPLE_TYPE s_types[5] = { D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_3_SAMPLES, D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_8_SAMPLES };
            // Where the adapter has quality levels of its own, the level picks one from its table
            // and the sample count is left to the driver. Otherwise it names a count: level 3 is 4
            // samples and level 4 is 8.
            if (context->adapter.nonMaskableMultisample && context->adapter.multisampleQuality) {
                multisample = D3DMULTISAMPLE_NONMASKABLE;
                quality = context->adapter.multisampleQuality[level];
            } else {
                multisample = s_types[level];
            }
        }
    }
    DWORD presentFlags = 0;
    unsigned major = s_windowsVersion & 0xff;
    // A lockable back buffer is asked for only up to major version 5 or outside the NT line, and
    // only with metric 2 set. The same metric turns on the dialog box mode in IDxDeviceReset.
    if (((s_windowsVersion & 0x80000000u) || major <= 5) && GetMetricOr(context, 2, 0))
        presentFlags |= D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;

    D3DPRESENT_PARAMETERS params = {};
    LONG w = context->clientRect.right - context->clientRect.left;
    LONG h = context->clientRect.bottom - context->clientRect.top;
    // A client area with no width or height becomes 1: Direct3D gives a size of 0 a meaning of its
    // own.
    params.BackBufferWidth = UINT(w < 1 ? 1 : w);
    params.BackBufferHeight = UINT(h < 1 ? 1 : h);
    params.BackBufferFormat = format;
    // Direct3D treats 0 as one back buffer.
    params.BackBufferCount = 0;
    params.MultiSampleType = multisample;
    params.MultiSampleQuality = quality;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = context->devWindow;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    params.Flags = presentFlags;
    params.PresentationInterval = interval;
    if (fullScreen)
        params.FullScreen_RefreshRateInHz = refresh;
    else
        params.Windowed = TRUE;
    *out = params;

    // The first choice has a stencil and the second does not, so falling back to D16 also clears
    // stencilAvailable. With the compatibility flag a window gets D16 alone.
    depths[0] = D3DFMT_D24S8;
    depths[1] = D3DFMT_D16;
    if (!fullScreen && (context->adapter.compatFlags & COMPAT_WINDOWED_D16)) {
        depths[0] = D3DFMT_D16;
        return 1;
    }
    return 2;
}

// Makes the device fit the current mode, by Reset if there is one and by creation if not. On
// failure devLost is set, so that a later scene start or update tries again; on success the
// states, textures and gamma are set up anew.
bool IDxDeviceReset (DxContext * context) {
    // Comes first because Direct3D refuses a Reset while resources in its default memory pool are
    // still held.
    IDxDeviceReleaseResources(context, false);
    IDirect3D9 * d3d = IDxBindGetDirect3D();
    ASSERT(d3d);
    bool fullScreen = context->devMode == GR_MODE_FULLSCREEN;
    bool desktop32 = Is32BitFormat(context->desktopMode.Format);
    D3DPRESENT_PARAMETERS params;
    D3DFORMAT depths[2];
    unsigned depthCount = IDxDeviceBuildParams(context, &params, depths);
    D3DMULTISAMPLE_TYPE multisample = params.MultiSampleType;
    ImeSetFullScreen(fullScreen);
    bool wasReset = context->device != nullptr;
    D3DFORMAT used = D3DFMT_UNKNOWN;
    if (wasReset) {
        IDxDeviceReleaseSurfaces(context, false);
        for (unsigned i = 0; i < depthCount && used == D3DFMT_UNKNOWN; ++i) {
            params.AutoDepthStencilFormat = depths[i];
            context->device->TestCooperativeLevel();
            if (SUCCEEDED(context->device->Reset(&params)))
                used = depths[i];
        }
    } else {
        // Each depth format is tried with up to three kinds of device: pure, then plain with the
        // chosen vertex processing, then software. A HAL adapter with two depth formats thus
        // allows six attempts. The loop ends at the first that works, and used tells which format
        // it was.
        for (unsigned i = 0; i < depthCount && used == D3DFMT_UNKNOWN; ++i) {
            params.AutoDepthStencilFormat = depths[i];
            bool software = (context->adapter.compatFlags & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING) || !(context->adapter.devCaps & DX_CAPS_VS);
            DWORD behaviour = software ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
            context->softwareVertexProcessing = software;
            if (context->adapter.deviceType == D3DDEVTYPE_HAL) {
                if (SUCCEEDED(IDxDeviceCreateDevice(context, behaviour | D3DCREATE_PUREDEVICE, &params)) || SUCCEEDED(IDxDeviceCreateDevice(context, behaviour, &params))) {
                    used = depths[i];
                    break;
                }
            }
            if (SUCCEEDED(IDxDeviceCreateDevice(context, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params))) {
                // The last fallback may follow a failed hardware attempt, so the flag set above is
                // corrected to match the device that was made.
                context->softwareVertexProcessing = 1;
                used = depths[i];
            }
        }
    }
    if (used == D3DFMT_UNKNOWN) {
        context->devLost = 1;
        return false;
    }
    context->stencilAvailable = used == D3DFMT_D24S8;
    context->devLost = 0;
    IDirect3DDevice9 * device = context->device;
    if (fullScreen)
        device->SetDialogBoxMode(GetMetricOr(context, 2, 0) ? TRUE : FALSE);
    // The format really in use is read back from the device. The cursor, the capture and the
    // memory estimate go by it and not by what was asked for.
    DX_CHECK(device->GetDisplayMode(0, &context->deviceMode));
    context->depthFormat = used;
    context->multisampleType = multisample;
    context->videoMemoryAtReset = context->adapter.videoMemory;

    // A new or reset device has the default states, so each state the program relies on is set
    // again from here on.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, (context->adapter.devCaps & DX_CAPS_HW_TNL) ? TRUE : FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, desktop32 ? FALSE : TRUE);
    device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
    D3DMATERIAL9 material = {};
    material.Diffuse = { 1, 1, 1, 1 };
    material.Ambient = { 1, 1, 1, 1 };
    device->SetMaterial(&material);
    // The context's record of what is selected no longer matches the device. If it stayed, later
    // draws would skip states they believe to be set.
    IDxDrawResetSelected(context);
    IDxShaderResetStates(context);
    IDxTextureRecreateLost(context);
    IDxDeviceApplyGamma(context);
    SetMetric(context, 19, context->adapter.devCaps | (context->stencilAvailable ? DX_CAPS_STENCIL : 0));
    // The first creation sends neither notice, as nobody has yet lost anything through a reset.
    if (wasReset) {
        OsInputPostMessage(context->devWindow, DX_MSG_RESET_DONE, 0, 0);
        IDxCore().DdiDeviceNotifyReset(context->deviceSlot);
    }
    return true;
}

// Raises i / 255 to the power 1 / gamma and scales to 16 bits. With gamma 2 entry 64 becomes
// 32831, about twice its linear value, while 0 and 255 stay at 0 and 65535. Gamma must not be 0;
// IDxDeviceApplyGamma sees to that.
WORD IDxDeviceGammaEntry (unsigned i, double gamma) {
    return WORD(std::floor(65535.0 * std::pow(i / 255.0, 1.0 / gamma)));
}

void IDxDeviceBuildGammaRamp (const D3DGAMMARAMP & current, double gamma, D3DGAMMARAMP * ramp) {
    for (unsigned i = 0; i < 256; ++i) {
        WORD entry = IDxDeviceGammaEntry(i, gamma);
        ramp->red[i] = ramp->green[i] = ramp->blue[i] = entry;
    }
    // An equal ramp is not sent again by some drivers: make it differ.
    if (!memcmp(ramp, &current, sizeof(*ramp))) {
        // The lowest bit of the last entry changes, for instance 65535 to 65534: enough for the
        // ramps to compare unequal and too little to see.
        ramp->red[255] ^= 1;
        ramp->green[255] ^= 1;
        ramp->blue[255] ^= 1;
    }
}

void IDxDeviceApplyGamma (DxContext * context) {
    uint32_t metric;
    if (!context->device || !(context->adapter.devCaps & DX_CAPS_FULLSCREEN_GAMMA) || !GetMetric(context, 4, &metric))
        return;
    // The metric has 16 bits of fraction: 0x18000 is 98304 / 65536 = 1.5. A stored 0 means 1.0,
    // which also keeps the division in IDxDeviceGammaEntry from dividing by zero. With no metric
    // the ramp is left alone.
    double gamma = metric ? metric / 65536.0 : 1.0;
    D3DGAMMARAMP current, ramp;
    context->device->GetGammaRamp(0, &current);
    IDxDeviceBuildGammaRamp(current, gamma, &ramp);
    context->device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
}

// ---------------------------------------------------------------------------
// Frames

int IDxDeviceApplyViewport (DxContext * context) {
    unsigned width = context->backBufferDesc.Width;
    unsigned height = context->backBufferDesc.Height;
    if (context->devRenderTarget != DDI_INVALID_ID) {
        uint32_t w, h;
        IDxTextureGetDims(context, context->devRenderTarget, &w, &h);
        // A texture with no known size leaves the back buffer's in place.
        if (w || h) {
            width = w;
            height = h;
        }
    }
    if ((int)width < 0 || (int)height < 0) {
        LogMsg(2, "rt 0x%x, width %u, height %u, bb width %u, bb height %u", context->devRenderTarget, width, height, context->backBufferDesc.Width, context->backBufferDesc.Height);
        ASSERT((int)width >= 0);
        ASSERT((int)height >= 0);
    }
    float W = float(width), H = float(height);
    D3DVIEWPORT9 vp;
    // The fractions count y from the bottom and Direct3D from the top, so the upper edge comes
    // from viewport[3]. On 800 x 600 the fractions 0, 0.5, 1, 1 give y = 600 * (1 - 1) = 0 and
    // height 600 * (1 - 0.5) - 0 = 300, the upper half.
    unsigned x = MathRoundPositive(W * context->viewport[0]);
    unsigned y = MathRoundPositive(H * (1 - context->viewport[3]));
    vp.X = x;
    vp.Y = y;
    // Both edges are rounded and then subtracted, so that viewports that share an edge meet
    // without a gap or an overlap. Rounding the width by itself could be one pixel off.
    vp.Width = MathRoundPositive(W * context->viewport[2]) - x;
    vp.Height = MathRoundPositive(H * (1 - context->viewport[1])) - y;
    vp.MinZ = 0;
    vp.MaxZ = 1;
    if (!context->device || FAILED(context->device->SetViewport(&vp)))
        return DDI_NOT_AVAILABLE;
    return DDI_OK;
}

int IDxDeviceApplyClipPlanes (DxContext * context) {
    // Makes the stored planes take effect: IDxCmdSetClipPlanes fills the array, and the count used
    // for drawing follows only here.
    context->clipPlanes = uint32_t(context->clipPlaneArray.size());
    return DDI_OK;
}

int IDxCmdClear (DxContext * context, const DdiCmdClear & cmd) {
    // A lost device tries to come back through the scene start, so only a
    // context that never had a device is refused here.
    if (!context->device && !context->devLost) {
        LogMsg(2, "Clear without a Direct3D device");
        return DDI_NO_DEVICE;
    }
    // Opens the scene if none is open, and for a lost device also tries the reset. A failure ends
    // the command before the device is touched.
    int result = IDxDeviceBeginScene(context);
    if (result != DDI_OK)
        return result;
    DWORD flags = 0;
    // The compatibility flag adds the colour to each clear of the back buffer. A clear of a
    // texture target keeps to what was asked.
    if ((cmd.flags & 1) || (context->devRenderTarget == DDI_INVALID_ID && (context->adapter.compatFlags & COMPAT_ALWAYS_CLEAR_TARGET)))
        flags |= D3DCLEAR_TARGET;
    if (cmd.flags & 2) {
        ASSERT(!context->depthDisabled);
        flags |= D3DCLEAR_ZBUFFER;
    }
    // A stencil request is dropped quietly when the depth format has none, as Direct3D would
    // otherwise refuse the whole clear with its colour and depth.
    if ((cmd.flags & 4) && context->stencilAvailable) {
        ASSERT(!context->depthDisabled);
        flags |= D3DCLEAR_STENCIL;
    }
    // With no rectangles given, Direct3D clears the current viewport and not the whole target.
    if (flags)
        context->device->Clear(0, nullptr, flags, cmd.color, 1.0f, 0);
    return DDI_OK;
}

// Waits, asleep, until the frame presented last has been drawn. The device
// lets a program queue a few frames before its Present waits for them,
// and under Wine that wait spins on the processor as long as the drawing
// takes: waiting here instead leaves the processor to the drawing, while
// the frame before is still drawn as this one is made. A device that
// cannot tell, or a frame not drawn within DX_PRESENT_WAIT_MAX ms, waits
// no more.
// Frames take about as long to draw as the one before: the wait first
// sleeps through half of what the last one took, then half of what is
// left, but never less than an eighth of it (at least a millisecond), so
// that a wait of some tens of milliseconds wakes a handful of times, not
// once a millisecond. Waking up to an eighth late costs no frames: the
// device is drawing the frame queued after the one waited for.
static void WaitForQueuedFrames (DxContext * context) {
    IDirect3DQuery9 * event = context->presentEvent;
    if (!event)
        return;
    const unsigned last = std::min<unsigned>(context->presentWaitLast, DX_PRESENT_WAIT_MAX);
    const unsigned least = std::max(1u, last / 8);
    unsigned waited = 0;
    while (waited < DX_PRESENT_WAIT_MAX) {
        // The flush makes the driver send its queued commands on, without which the event might
        // not be reached. S_FALSE means not yet drawn; anything else, errors included, ends the
        // wait.
        HRESULT hr = event->GetData(nullptr, 0, D3DGETDATA_FLUSH);
        if (hr != S_FALSE)
            break;
        // If the last wait took 40 ms and the maximum allows as much, the least step is 5 and the
        // sleeps are 20, 10, 5 and 5, with 5 more each time after that. The last term keeps the
        // sum from passing the maximum.
        const unsigned step = std::min(std::max(least, (last > waited ? last - waited : 0) / 2), DX_PRESENT_WAIT_MAX - waited);
        // The system's own sleep: the frame cap's (which tests replace)
        // measures whole frames.
        SystemSleep(step);
        waited += step;
    }
    // Adds up the sleeps asked for, not the time that really passed. A frame that was ready at
    // once stores 0, and the next wait then starts at 1 ms.
    context->presentWaitLast = waited;
}

// Issues the event that tells when the frame just presented is drawn.
static void MarkPresented (DxContext * context) {
    IDirect3DQuery9 *& event = context->presentEvent;
    // A refusal is remembered, so that a device without event queries is asked once and not on
    // every frame. The pointer is a reference to the context's own, so the new query lands there.
    if (!event && !context->presentEventRefused && FAILED(context->device->CreateQuery(D3DQUERYTYPE_EVENT, &event))) {
        event = nullptr;
        context->presentEventRefused = true;
    }
    if (event)
        event->Issue(D3DISSUE_END);
}

static void EndFrame (DxContext * context) {
    // Zero is skipped when the counter wraps, so a frame number is never 0.
    if (++context->frameNumber == 0)
        context->frameNumber = 1;
    context->frameBytes = 0;
    HWND window = context->devWindow;
    // Handling the input here can close the window, so devWindow is read afresh below and not
    // taken from the local copy.
    OsInputFlushWindow(window);
    if (context->needsReset && context->devWindow) {
        // Cleared before the message is posted, so that one mark gives one message.
        context->needsReset = 0;
        OsInputPostMessage(context->devWindow, DX_MSG_RESET_NEEDED, 0, 0);
    }
}

void IDxDeviceDrawOverlay (DxContext * context) {
    // Both callers have ended the scene by the time they get here. The states changed below are
    // entered in the context's records, or the next draw would rely on settings that the overlay
    // has replaced.
    if (!context->perfDisplay || context->devLost)
        return;
    IDxShaderApplyOverlayStates(context);
    // The overlay's vertices are transformed already and carry no fog:
    // fog goes off, and the next draw that wants it turns it on again.
    if (!(context->selected.renderFlags & 0x100)) {
        context->device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        context->selected.renderFlags |= 0x100;
    }
    IDxPerfDisplayDraw(context->perfDisplay, context);
    IDxDrawForgetVertexFormat(context);
}

int IDxCmdPerfHud (DxContext * context, const DdiCmdWord & cmd) {
    if (int need = NeedDevice(context, "PerfHud"))
        return need;
    if (context->devLost)
        return DDI_DEVICE_LOST;
    if (cmd.value) {
        // Created when first switched on and kept when switched off, so that switching it again
        // costs little. It goes together with the device in IDxDeviceReleaseSurfaces.
        if (!context->perfDisplay)
            context->perfDisplay = IDxPerfDisplayCreate(context->device);
        IDxPerfDisplayEnable(context->perfDisplay, true);
    } else if (context->perfDisplay) {
        IDxPerfDisplayEnable(context->perfDisplay, false);
    }
    return DDI_OK;
}

int IDxCmdPresent (DxContext * context, const DdiCmdWord & cmd) {
    if (!context->devWindow)
        return DDI_OK;
    // Without a device the frame still ends, so the window's input is
    // flushed and a close request is carried out.
    int result = NeedDevice(context, "Present");
    if (result != DDI_OK) {
        EndFrame(context);
        return result;
    }
    IDxDeviceEndScene(context);
    // An estimate of the fixed memory: one screen in the display's format, plus those of the three
    // surfaces that are held at this moment. For 1024 x 768 in 32 bits the screen alone is 3145728
    // bytes.
    unsigned bytesPerPixel = Is32BitFormat(context->deviceMode.Format) ? 4 : 2;
    unsigned total = context->deviceMode.Width * context->deviceMode.Height * bytesPerPixel;
    total += SurfaceBytes(context->backBuffer) + SurfaceBytes(context->depthSurface) + SurfaceBytes(context->rtDepthSurface);
    IDxCore().DdiPerfAddCounter(GR_COUNTER_VIDMEM_RESOURCES, int(context->frameBytes));
    IDxCore().DdiPerfAddCounter(GR_COUNTER_VIDMEM_TOTAL, int(context->frameBytes + total));
    // Dropped after their sizes have been counted. The next command that needs either one takes it
    // again.
    ReleaseRef(context->backBuffer);
    ReleaseRef(context->depthSurface);
    IDxDeviceDrawOverlay(context);
    // A nonzero value leaves out the wait, the Present and the frame cap. The frame still ends in
    // full, with its buffers, textures and input looked after.
    if (!cmd.value) {
        // Waits for the event issued after the previous Present, so it has to come before this
        // Present, and before MarkPresented issues the event anew.
        WaitForQueuedFrames(context);
        if (context->device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
            context->devLost = 1;
        else
            MarkPresented(context);
        if (context->minFrameTime) {
            uint64_t now = s_clock();
            // From units of 100 ns to milliseconds. With a minimum of 16 and 10 ms gone by, the
            // sleep is 6 ms.
            uint64_t elapsed = (now - context->lastPresentTime) / 10000;
            if (elapsed < context->minFrameTime) {
                s_sleep(unsigned(context->minFrameTime - elapsed));
                // The time after the sleep: taking the earlier one would
                // let every frame after a sleep pass at once.
                now = s_clock();
            }
            context->lastPresentTime = now;
        }
    }
    IDxBufferFrame(context);
    IDxTextureManageMemory(context, total);
    // Last, since it zeroes frameBytes for the next frame and may carry out a close of the window.
    EndFrame(context);
    return DDI_OK;
}

int IDxCmdCapture (DxContext * context, const DdiCmdCapture & cmd) {
    if (int need = NeedDevice(context, "Capture"))
        return need;
    if (context->devLost)
        return DDI_DEVICE_LOST;
    // The scene has to end before its pixels can be read back, and the overlay is drawn now so
    // that the picture includes it.
    IDxDeviceEndScene(context);
    IDxDeviceDrawOverlay(context);
    IDirect3DDevice9 * device = context->device;
    GrDims destDims = { cmd.width, cmd.height };
    if (context->devRenderTarget != DDI_INVALID_ID) {
        uint32_t format;
        GrDims dims;
        IDirect3DSurface9 * staging = nullptr;
        int result = IDxTextureGetSurface(context, context->devRenderTarget, true, false, &format, &dims, &staging);
        if (result != DDI_OK)
            return result;
        if (!dims.x || !dims.y) {
            ReleaseRef(staging);
            return DDI_OK;
        }
        D3DLOCKED_RECT locked;
        if (staging && SUCCEEDED(staging->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            cmd.capture(cmd.bits, cmd.format, &destDims, locked.pBits, format, &dims, unsigned(locked.Pitch));
            DX_CHECK(staging->UnlockRect());
        } else {
            // If the surface cannot be locked the callback still runs, with null pixels and a
            // pitch of 0, and has to cope with both. An empty texture returns above without
            // calling it.
            cmd.capture(cmd.bits, cmd.format, &destDims, nullptr, format, &dims, 0);
        }
        ReleaseRef(staging);
        return DDI_OK;
    }
    if (!TakeBackBuffer(context))
        return DDI_FAILED;
    D3DSURFACE_DESC desc;
    DX_CHECK(context->backBuffer->GetDesc(&desc));
    if (!desc.Width || !desc.Height)
        return DDI_OK;
    uint32_t deviceFormat = context->deviceMode.Format;
    uint32_t sourceFormat = IDxDeviceFormatToGr(deviceFormat);
    // The copy in system memory is kept between captures and made again when size or format
    // changes: GetRenderTargetData demands that both match the source.
    if (!context->captureSurface || context->captureWidth != desc.Width || context->captureHeight != desc.Height || context->captureFormat != deviceFormat) {
        ReleaseRef(context->captureSurface);
        context->captureWidth = desc.Width;
        context->captureHeight = desc.Height;
        context->captureFormat = deviceFormat;
        HRESULT hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFORMAT(deviceFormat), D3DPOOL_SYSTEMMEM, &context->captureSurface, nullptr);
        if (FAILED(hr) || !context->captureSurface) {
            // Out of memory for the copy: this capture fails, the frame goes on.
            LogMsg(2, "Capture surface (%u, %u, %u) cannot be made: 0x%08x", unsigned(desc.Width), unsigned(desc.Height), unsigned(deviceFormat), unsigned(hr));
            context->captureSurface = nullptr;
            // The size is cleared with the pointer, so that the record does not describe a surface
            // that was never made.
            context->captureWidth = context->captureHeight = 0;
            ReleaseRef(context->backBuffer);
            return DDI_FAILED;
        }
    }
    IDirect3DSurface9 * source = context->backBuffer;
    IDirect3DSurface9 * resolve = nullptr;
    // GetRenderTargetData does not accept a multisampled source, so the samples are first merged
    // into a plain target of the same size. If that target cannot be had, the back buffer stays
    // the source and the error of the copy becomes the result.
    if (context->multisampleType) {
        HRESULT hr = device->CreateRenderTarget(desc.Width, desc.Height, D3DFORMAT(deviceFormat), D3DMULTISAMPLE_NONE, 0, FALSE, &resolve, nullptr);
        if (FAILED(hr)) {
            // Managed textures have copies in system memory, so they can be pushed out of video
            // memory to make room for a second attempt.
            device->EvictManagedResources();
            hr = device->CreateRenderTarget(desc.Width, desc.Height, D3DFORMAT(deviceFormat), D3DMULTISAMPLE_NONE, 0, FALSE, &resolve, nullptr);
        }
        if (FAILED(hr)) {
            LogMsg(2, "Unable to create temp resolving surface for anti-aliased back buffer. (%u, %u) %u 0x%08x", unsigned(desc.Width), unsigned(desc.Height), unsigned(deviceFormat), unsigned(hr));
            resolve = nullptr;
        } else if (FAILED(hr = device->StretchRect(source, nullptr, resolve, nullptr, D3DTEXF_POINT))) {
            LogMsg(2, "StretchRect to resolve surface failed. (%u, %u) %u 0x%08x", unsigned(desc.Width), unsigned(desc.Height), unsigned(deviceFormat), unsigned(hr));
            ReleaseRef(resolve);
        }
        if (resolve)
            source = resolve;
    }
    int result = DDI_OK;
    HRESULT hr = device->GetRenderTargetData(source, context->captureSurface);
    if (hr == D3DERR_DEVICELOST)
        result = DDI_DEVICE_LOST;
    else if (hr == D3DERR_NOTAVAILABLE)
        result = DDI_NOT_AVAILABLE;
    else if (FAILED(hr))
        result = DDI_ERROR;
    // Both references go before the callback runs, as it needs nothing but the copy in system
    // memory.
    ReleaseRef(resolve);
    ReleaseRef(context->backBuffer);

    GrDims sourceDims = { desc.Width, desc.Height };
    D3DLOCKED_RECT locked;
    // The callback runs even if the copy above failed. The return value tells whether the pixels
    // are of this frame; the callback cannot.
    if (SUCCEEDED(context->captureSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        cmd.capture(cmd.bits, cmd.format, &destDims, locked.pBits, sourceFormat, &sourceDims, unsigned(locked.Pitch));
        DX_CHECK(context->captureSurface->UnlockRect());
    } else {
        cmd.capture(cmd.bits, cmd.format, &destDims, nullptr, sourceFormat, &sourceDims, 0);
    }
    return result;
}

int IDxCmdCopyToTexture (DxContext * context, const DdiCmdTextureId & cmd) {
    if (int need = NeedDevice(context, "Copy to texture"))
        return need;
    if (context->devLost)
        return DDI_DEVICE_LOST;
    IDxDeviceEndScene(context);
    ASSERT(context->devRenderTarget == DDI_INVALID_ID);
    if (!TakeBackBuffer(context))
        return DDI_FAILED;
    D3DSURFACE_DESC desc;
    DX_CHECK(context->backBuffer->GetDesc(&desc));
    uint32_t format;
    GrDims dims;
    IDirect3DSurface9 * surface = nullptr;
    IDxTextureGetSurface(context, cmd.textureId, false, false, &format, &dims, &surface);
    // The copy is made without scaling, so the texture must have exactly the size of the back
    // buffer. The result of the lookup is not used: a surface left null stands for its failure.
    if (!surface || dims.x != desc.Width || dims.y != desc.Height) {
        ReleaseRef(surface);
        return DDI_NOT_AVAILABLE;
    }
    int result = DDI_OK;
    HRESULT hr = context->device->StretchRect(context->backBuffer, nullptr, surface, nullptr, D3DTEXF_NONE);
    if (hr == D3DERR_DEVICELOST) {
        result = DDI_DEVICE_LOST;
    } else if (FAILED(hr)) {
        D3DSURFACE_DESC target;
        surface->GetDesc(&target);
        LogMsg(2, "Failed to copy %u to %u: 0x%08x", unsigned(context->deviceMode.Format), unsigned(target.Format), unsigned(hr));
        result = DDI_FAILED;
    }
    // The lookup handed over a reference, which is given back on each way out. The back buffer's
    // stays in the context until the next Present.
    surface->Release();
    return result;
}

int IDxCmdSetRenderTarget (DxContext * context, const DdiCmdSetRenderTarget & cmd) {
    if (int need = NeedDevice(context, "Render target"))
        return need;
    if (context->devLost)
        return DDI_DEVICE_LOST;
    IDirect3DDevice9 * device = context->device;
    // Checked before anything changes, so that a failure leaves the old target in force.
    if (cmd.textureId == DDI_INVALID_ID && !TakeBackBuffer(context))
        return DDI_FAILED;
    // The device's own depth surface has to be saved now, while it is still bound, or there would
    // be no way back to it after a texture target.
    TakeDepthSurface(context);
    context->devRenderTarget = cmd.textureId;
    if (cmd.textureId == DDI_INVALID_ID) {
        context->depthDisabled = 0;
        device->SetRenderTarget(0, context->backBuffer);
        device->SetDepthStencilSurface(context->depthSurface);
        // Direct3D sets the viewport to the whole target whenever the target changes, so the
        // stored one is applied again.
        IDxDeviceApplyViewport(context);
        return DDI_OK;
    }
    uint32_t format;
    GrDims dims;
    IDirect3DSurface9 * surface = nullptr;
    int result = IDxTextureGetSurface(context, cmd.textureId, false, true, &format, &dims, &surface);
    if (!surface)
        return result;
    // Records what the caller asked for, and IDxCmdClear asserts on it. With COMPAT_RT_DEPTH a
    // depth surface is bound all the same.
    context->depthDisabled = cmd.useDepthBuffer ? 0 : 1;
    IDirect3DSurface9 * depth = nullptr;
    if (cmd.useDepthBuffer || (context->adapter.compatFlags & COMPAT_RT_DEPTH)) {
        // A depth surface must be at least as large as the target and have the same multisampling.
        // A 256 x 256 texture can thus share the one of a 1024 x 768 back buffer, while a 2048 x
        // 512 texture needs its own.
        if (dims.x <= context->backBufferDesc.Width && dims.y <= context->backBufferDesc.Height && !context->multisampleType) {
            depth = context->depthSurface;
        } else {
            if (!context->rtDepthSurface || context->rtDepthWidth < dims.x || context->rtDepthHeight < dims.y) {
                // Each side only grows, so that targets of different shapes settle on one surface:
                // 1024 x 256 followed by 256 x 1024 ends at 1024 x 1024, with no new one made at
                // each change.
                uint32_t w = std::max(context->rtDepthWidth, dims.x);
                uint32_t h = std::max(context->rtDepthHeight, dims.y);
                ReleaseRef(context->rtDepthSurface);
                context->rtDepthWidth = w;
                context->rtDepthHeight = h;
                device->EvictManagedResources();
                HRESULT hr = device->CreateDepthStencilSurface(w, h, D3DFORMAT(context->depthFormat), D3DMULTISAMPLE_NONE, 0, TRUE, &context->rtDepthSurface, nullptr);
                if (hr == D3DERR_OUTOFVIDEOMEMORY) {
                    context->rtDepthSurface = nullptr;
                    // Does not stop the command: the target is still set, without depth, and the
                    // error is returned at the end.
                    result = DDI_OUT_OF_VIDEO_MEMORY;
                } else if (FAILED(hr)) {
                    LogMsg(2, "Render-target depth surface (%u, %u) cannot be made: 0x%08x", unsigned(w), unsigned(h), unsigned(hr));
                    context->rtDepthSurface = nullptr;
                    context->rtDepthWidth = context->rtDepthHeight = 0;
                    result = DDI_FAILED;
                }
            }
            depth = context->rtDepthSurface;
        }
    }
    HRESULT hr = device->SetRenderTarget(0, surface);
    // The driver has failed inside. The reset is left to the end of the frame, and the caller
    // learns of it from the return value.
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        surface->Release();
        IDxDeviceMarkReset(context);
        return DDI_DEVICE_RESET;
    }
    device->SetDepthStencilSurface(depth);
    // The device holds its own reference to a bound target, so the one from the lookup can go.
    surface->Release();
    return result;
}

int IDxCmdSetViewport (DxContext * context, const DdiCmdSetViewport & cmd) {
    context->viewport[0] = cmd.x0;
    context->viewport[1] = cmd.y0;
    context->viewport[2] = cmd.x1;
    context->viewport[3] = cmd.y1;
    // The fractions are stored in each case and take effect later, through an update or a return
    // to the back buffer. For that reason a lost device is no error further down.
    if (!cmd.immediate)
        return DDI_OK;
    if (int need = NeedDevice(context, "Viewport"))
        return need;
    if (context->devLost)
        return DDI_OK;
    IDxDeviceApplyViewport(context);
    return DDI_OK;
}

int IDxCmdSetFog (DxContext * context, const DdiCmdSetFog & cmd) {
    // Fog is on only if the end is not 0 and does not lie before the start. When it is off the
    // parameters keep their old values.
    context->fogEnabled = (cmd.end != 0 && cmd.end >= cmd.start) ? 1 : 0;
    if (!context->fogEnabled)
        return DDI_OK;
    // Fog that starts where it ends is a step at that distance: a zero
    // range would give the shaders infinite factors and undefined fog.
    float range = cmd.end - cmd.start;
    // An end of 1000 gives a range of about 0.001, still a step to the eye but with finite
    // factors. The absolute value keeps the range positive for a negative end.
    if (range <= 0)
        range = std::fabs(cmd.end) * 1e-6f;
    // Laid out so that the factor at a distance d is params[3] - d * params[2]. From 100 to 300
    // that is 1.5 - d * 0.005: 1 at the start and 0 at the end.
    context->fogParams[0] = cmd.start;
    context->fogParams[1] = cmd.end;
    context->fogParams[2] = 1 / range;
    context->fogParams[3] = cmd.end / range;
    constexpr float SCALE = 0.003921569f;
    // Scales a byte to the range 0 to 1, so 0xFF8000 becomes about 1, 0.5 and 0. The top byte
    // plays no part here: the fourth value is 1, and the colour as sent is kept in fogColorArgb.
    context->fogColor[0] = float((cmd.color >> 16) & 0xff) * SCALE;
    context->fogColor[1] = float((cmd.color >> 8) & 0xff) * SCALE;
    context->fogColor[2] = float(cmd.color & 0xff) * SCALE;
    context->fogColor[3] = 1;
    context->fogColorArgb = cmd.color;
    return DDI_OK;
}

int IDxCmdSetHaze (DxContext * context, const DdiCmdSetHaze & cmd) {
    if (context->adapter.compatFlags & COMPAT_DISABLE_HAZE)
        return DDI_OK;
    // The end must lie beyond the start, unlike for fog, where they may be equal. The range below
    // is therefore above zero and can be divided by.
    context->hazeEnabled = cmd.end > cmd.start ? 1 : 0;
    if (!context->hazeEnabled)
        return DDI_OK;
    float range = cmd.end - cmd.start;
    // For 100 to 300 the four values are 100, 0.0025, 0.005 and 1.5.
    context->hazeParams[0] = cmd.start;
    context->hazeParams[1] = 1 / (2 * range);
    context->hazeParams[2] = 1 / range;
    context->hazeParams[3] = cmd.end / range;
    return DDI_OK;
}

int IDxCmdSetClipPlanes (DxContext * context, const DdiCmdSetClipPlanes & cmd) {
    if (int need = NeedDevice(context, "Clip planes"))
        return need;
    // The planes follow the command in memory, directly behind its last field.
    auto * planes = reinterpret_cast<const GrPlane *>(&cmd + 1);
    // The count is held to the planes that fit in the bytes sent: if 48 bytes follow and a plane
    // takes 16, a count of 6 becomes 3. The comparison comes first because the unsigned
    // subtraction would wrap for a size below the header's.
    unsigned room = cmd.byteSize > sizeof(cmd) ? (cmd.byteSize - sizeof(cmd)) / sizeof(GrPlane) : 0;
    unsigned count = cmd.count < room ? cmd.count : room;
    // Copied, as the memory of the command is not the context's to keep. The count used for
    // drawing stays as it was until IDxDeviceApplyClipPlanes runs, here or in an update.
    context->clipPlaneArray.assign(planes, planes + count);
    if (cmd.immediate && !context->devLost)
        IDxDeviceApplyClipPlanes(context);
    return DDI_OK;
}
