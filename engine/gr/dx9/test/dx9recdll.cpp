// The world benchmark's d3d9.dll: the system's Direct3D 9 with the
// recorder on the devices it makes. Put beside the program and chosen by a
// DLL override of the benchmark's run only; never part of the program.
//   ZQ_D3D9_RECORD        a file: a recording begins at the first Present
//                         after it exists, into the file it names (its
//                         first line), and it is deleted once the
//                         recording is written (none: nothing is recorded)
//   ZQ_D3D9_RECORD_FRAMES the frames of a recording (100 unless given)
#include "engine/gr/dx9/test/dx9forward.h"
#include "engine/gr/dx9/test/dx9rec.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string s_trigger, s_file;
unsigned s_frames = 100;
bool s_installed;

bool ShouldStart (void *) {
    FILE * f = fopen(s_trigger.c_str(), "rb");
    if (!f)
        return false;
    char line[MAX_PATH] = {};
    bool named = fgets(line, sizeof(line), f) != nullptr;
    fclose(f);
    line[strcspn(line, "\r\n")] = 0;
    if (!named || !line[0])
        return false;
    s_file = line;
    return true;
}

void Finished (const std::vector<uint8_t> & recording, void *) {
    FILE * f = fopen(s_file.c_str(), "wb");
    bool ok = f && fwrite(recording.data(), 1, recording.size(), f) == recording.size();
    if (f && fclose(f) != 0)
        ok = false;
    fprintf(stderr, "d3d9 recorder: %s %u bytes into %s\n", ok ? "wrote" : "could not write", unsigned(recording.size()), s_file.c_str());
    DeleteFileA(s_trigger.c_str());
}

class CRecorder final : public CDx9Forward {
public:
    explicit CRecorder(IDirect3D9 * real)
        : CDx9Forward(real) {}
    STDMETHOD(CreateDevice)
    (UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviour, D3DPRESENT_PARAMETERS * params, IDirect3DDevice9 ** out) override {
        HRESULT hr = m_real->CreateDevice(adapter, type, window, behaviour, params, out);
        // The first device of the run is recorded.
        if (FAILED(hr) || s_trigger.empty() || s_installed)
            return hr;
        s_installed = true;
        Dx9RecorderSetup setup{};
        setup.header.width = params->BackBufferWidth;
        setup.header.height = params->BackBufferHeight;
        setup.header.backFormat = uint32_t(params->BackBufferFormat);
        setup.header.depthFormat = params->EnableAutoDepthStencil ? uint32_t(params->AutoDepthStencilFormat) : uint32_t(D3DFMT_UNKNOWN);
        setup.header.behaviour = behaviour;
        setup.header.interval = params->PresentationInterval;
        setup.frames = s_frames;
        setup.shouldStart = ShouldStart;
        setup.finished = Finished;
        Dx9RecorderInstall(*out, setup);
        return hr;
    }
};

std::string Env (const char * name) {
    char value[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof(value));
    return n && n < sizeof(value) ? std::string(value, n) : std::string();
}

} // namespace

extern "C" __declspec(dllexport) IDirect3D9 * WINAPI Direct3DCreate9(UINT sdkVersion) {
    static HMODULE s_module;
    if (!s_module) {
        char path[MAX_PATH];
        UINT n = GetSystemDirectoryA(path, MAX_PATH - 12);
        if (!n || n >= MAX_PATH - 12)
            return nullptr;
        strcpy(path + n, "\\d3d9.dll");
        s_module = LoadLibraryA(path);
        if (!s_module || s_module == GetModuleHandleA(nullptr))
            return nullptr;
        s_trigger = Env("ZQ_D3D9_RECORD");
        std::string frames = Env("ZQ_D3D9_RECORD_FRAMES");
        if (!frames.empty())
            s_frames = unsigned(strtoul(frames.c_str(), nullptr, 10));
        if (!s_frames || s_frames > 10000)
            s_frames = 100;
    }
    using FCreate = IDirect3D9 *(WINAPI *)(UINT);
    auto create = reinterpret_cast<FCreate>(reinterpret_cast<void *>(GetProcAddress(s_module, "Direct3DCreate9")));
    if (create == &Direct3DCreate9)
        return nullptr;
    IDirect3D9 * real = create ? create(sdkVersion) : nullptr;
    return real ? new CRecorder(real) : nullptr;
}
