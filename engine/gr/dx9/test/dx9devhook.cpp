// The C view of the device interface names each method's slot.
#define CINTERFACE
#include "engine/gr/dx9/test/dx9devhook.h"

#include <d3d9.h>

namespace {

Dx9HookState s_state;
// A full copy of the device's method table with four entries replaced. It is static because the
// device points to it while hooked.
IDirect3DDevice9Vtbl s_table;
const IDirect3DDevice9Vtbl * s_original;

HRESULT WINAPI SetVertexConstants (IDirect3DDevice9 * self, UINT first, const float * values, UINT count) {
    s_state.vertexConstants.push_back({ first, count });
    return s_original->SetVertexShaderConstantF(self, first, values, count);
}

HRESULT WINAPI SetPixelConstants (IDirect3DDevice9 * self, UINT first, const float * values, UINT count) {
    s_state.pixelConstants.push_back({ first, count });
    return s_original->SetPixelShaderConstantF(self, first, values, count);
}

// Records the token stream up to and including the 0x0000FFFF end token, or 4096 words at most.
// Recording precedes the refusal test, so refused shaders are listed too.
HRESULT WINAPI CreateVertexShader (IDirect3DDevice9 * self, const DWORD * tokens, IDirect3DVertexShader9 ** shader) {
    std::vector<uint32_t> words;
    for (const DWORD * t = tokens; words.size() < 4096; ++t) {
        words.push_back(*t);
        if (*t == 0x0000FFFF)
            break;
    }
    s_state.vertexShaders.push_back(words);
    if (s_state.refuseVertexShader && s_state.refuseVertexShader(words)) {
        *shader = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return s_original->CreateVertexShader(self, tokens, shader);
}

HRESULT WINAPI CreatePixelShader (IDirect3DDevice9 * self, const DWORD * tokens, IDirect3DPixelShader9 ** shader) {
    // Counts attempts, including those refused below.
    ++s_state.pixelShaders;
    if (s_state.refusePixelShaders) {
        *shader = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return s_original->CreatePixelShader(self, tokens, shader);
}

} // namespace

// Swaps the table pointer of this one device. Remove the hook before installing again: a second
// install would save the patched table as the original, and the hooks would call themselves
// without end.
void Dx9HookInstall (IDirect3DDevice9 * device) {
    s_original = device->lpVtbl;
    s_table = *device->lpVtbl;
    s_table.SetVertexShaderConstantF = SetVertexConstants;
    s_table.SetPixelShaderConstantF = SetPixelConstants;
    s_table.CreateVertexShader = CreateVertexShader;
    s_table.CreatePixelShader = CreatePixelShader;
    device->lpVtbl = &s_table;
}

// Does nothing to the device if no hook is installed. The recorded state is kept.
void Dx9HookRemove (IDirect3DDevice9 * device) {
    if (s_original)
        device->lpVtbl = const_cast<IDirect3DDevice9Vtbl *>(s_original);
    s_original = nullptr;
}

// Gives the live state, so a caller can both read the records and set the refusal switches.
Dx9HookState & Dx9HookGet () {
    return s_state;
}
