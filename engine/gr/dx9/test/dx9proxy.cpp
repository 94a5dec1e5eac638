/*
 * Puts a proxy in place of the back end's Direct3D object, so that tests see the arguments of each
 * device creation and can make it fail. Install resets the shared state and hands CreateProxy to
 * the back end; the proxy then consults that state in CreateDevice and forwards everything else.
 */
#include "engine/gr/dx9/test/dx9proxy.h"

#include "engine/gr/dx9/dx9local.h"
#include "engine/gr/dx9/test/dx9forward.h"

namespace {

Dx9ProxyState s_state;

class CProxy final : public CDx9Forward {
public:
    explicit CProxy(IDirect3D9 * real)
        : CDx9Forward(real) {}
    STDMETHOD(CreateDevice)
    (UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviour, D3DPRESENT_PARAMETERS * params, IDirect3DDevice9 ** out) override {
        // Recorded before any refusal, so failed attempts are listed too.
        s_state.createBehaviours.push_back(behaviour);
        s_state.createDepths.push_back(params->AutoDepthStencilFormat);
        // Checked first, so it uses up neither of the counts below.
        if (s_state.failAllCreates)
            return D3DERR_NOTAVAILABLE;
        if (s_state.failCreates) {
            --s_state.failCreates;
            return D3DERR_NOTAVAILABLE;
        }
        if (s_state.faultCreates) {
            // Lowered before the read, which does not return normally.
            --s_state.faultCreates;
            // A driver that crashes inside the call.
            volatile const int * nowhere = nullptr;
            return HRESULT(*nowhere);
        }
        return m_real->CreateDevice(adapter, type, window, behaviour, params, out);
    }
};

IDirect3D9 * WINAPI CreateProxy (UINT sdkVersion) {
    HMODULE module = LoadLibraryA("d3d9.dll");
    using FCreate = IDirect3D9 *(WINAPI *)(UINT);
    auto create = reinterpret_cast<FCreate>(reinterpret_cast<void *>(GetProcAddress(module, "Direct3DCreate9")));
    IDirect3D9 * real = create ? create(sdkVersion) : nullptr;
    // The proxy takes over the reference to real.
    return real ? new CProxy(real) : nullptr;
}

} // namespace

void Dx9ProxyInstall () {
    s_state = {};
    IDxBindSetCreateProc(CreateProxy);
}

void Dx9ProxyRemove () {
    IDxBindSetCreateProc(nullptr);
}

Dx9ProxyState & Dx9ProxyGet () {
    return s_state;
}
