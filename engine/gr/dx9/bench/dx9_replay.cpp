// The bare loop beside the program: replays the frames of a recording
// (made by the benchmarks' d3d9.dll, see engine/gr/dx9/test/dx9rec.h) on
// a device of the recording's size in a window of its own, over and over,
// and prints the frames a second. Linked into nothing else and not run by
// ctest (zq/ui/bench/worldframe.sh runs it).
//   dx9_replay.exe RECORDING [SECONDS]
// Prints "replay: F fps, N frames in S s, P passes of K frames", or the
// reason the recording is refused.
#include "engine/gr/dx9/test/dx9rec.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

LRESULT CALLBACK WindowProc (HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

double Now () {
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    return double(c.QuadPart) / double(f.QuadPart);
}

bool ReadAll (const char * path, std::vector<uint8_t> * out) {
    FILE * f = fopen(path, "rb");
    if (!f)
        return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        out->insert(out->end(), chunk, chunk + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

void Pump () {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

int main (int argc, char ** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: dx9_replay RECORDING [SECONDS]\n");
        return 2;
    }
    double seconds = argc > 2 ? atof(argv[2]) : 5.0;
    if (!(seconds > 0 && seconds < 3600))
        seconds = 5.0;
    std::vector<uint8_t> data;
    if (!ReadAll(argv[1], &data)) {
        fprintf(stderr, "replay: cannot read %s\n", argv[1]);
        return 1;
    }
    Dx9RecFile file;
    std::string error;
    if (!Dx9RecParse(data.data(), data.size(), &file, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const Dx9RecHeader & h = file.header;

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"Dx9Replay";
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    RegisterClassW(&wc);
    RECT rect = { 0, 0, LONG(h.width), LONG(h.height) };
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Replay", WS_OVERLAPPEDWINDOW, 0, 0, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    if (!window) {
        fprintf(stderr, "replay: no window (error %lu)\n", GetLastError());
        return 1;
    }
    // Not activated: the program's window keeps the focus, and no message
    // goes to it (it may be stopped while the replay runs).
    ShowWindow(window, SW_SHOWNOACTIVATE);
    Pump();

    HMODULE module = LoadLibraryA("d3d9.dll");
    using FCreate = IDirect3D9 *(WINAPI *)(UINT);
    auto create = module ? reinterpret_cast<FCreate>(reinterpret_cast<void *>(GetProcAddress(module, "Direct3DCreate9"))) : nullptr;
    IDirect3D9 * d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (!d3d) {
        fprintf(stderr, "replay: no Direct3D 9\n");
        return 1;
    }
    D3DPRESENT_PARAMETERS params = {};
    params.BackBufferWidth = h.width;
    params.BackBufferHeight = h.height;
    params.BackBufferFormat = D3DFORMAT(h.backFormat);
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = h.depthFormat != D3DFMT_UNKNOWN;
    params.AutoDepthStencilFormat = D3DFORMAT(h.depthFormat);
    params.PresentationInterval = h.interval;
    IDirect3DDevice9 * device = nullptr;
    HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, h.behaviour, &params, &device);
    if (FAILED(hr)) {
        fprintf(stderr, "replay: CreateDevice (behaviour 0x%x) answers 0x%08x\n", unsigned(h.behaviour), unsigned(hr));
        return 1;
    }

    Dx9RecPlayer player;
    Dx9RecPlayerInit(player, device);
    int result = 0;
    // The resources once; then the start's state and the frames, as many
    // times as the time allows, the first pass not counted.
    if (!Dx9RecPlay(player, file, 0, file.stateFirst, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        result = 1;
    }
    player.loop = true;
    // Each frame's end, to take the window's messages between frames as
    // the program does.
    std::vector<size_t> ends;
    for (size_t i = file.framesFirst; i < file.ops.size(); ++i)
        if (file.ops[i].op == DX9REC_PRESENT)
            ends.push_back(i + 1);
    unsigned passes = 0;
    uint64_t counted = 0;
    double start = 0, now = 0;
    while (!result) {
        uint64_t before = player.presents;
        size_t first = file.stateFirst;
        for (size_t end : ends) {
            if (!Dx9RecPlay(player, file, first, end, &error)) {
                fprintf(stderr, "%s\n", error.c_str());
                result = 1;
                break;
            }
            first = end;
            Pump();
        }
        if (result)
            break;
        now = Now();
        if (!passes++) {
            start = now;
            continue;
        }
        counted += player.presents - before;
        if (now - start >= seconds)
            break;
    }
    if (!result) {
        double elapsed = now - start;
        printf("replay: %.1f fps, %llu frames in %.2f s, %u passes of %u frames\n", elapsed > 0 ? double(counted) / elapsed : 0.0, static_cast<unsigned long long>(counted), elapsed, passes - 1, unsigned(h.frames));
    }
    Dx9RecPlayerFree(player);
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    return result;
}
