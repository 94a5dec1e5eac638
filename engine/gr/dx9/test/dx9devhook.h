// Counts and refuses calls of a real IDirect3DDevice9 for the back end's
// tests: the device's table of methods is replaced by a copy whose entries
// for shader creation and shader constants record the call first.
#pragma once

#include <cstdint>
#include <vector>

struct IDirect3DDevice9;

struct Dx9HookRun {
    unsigned first;
    unsigned count;
};

struct Dx9HookState {
    std::vector<Dx9HookRun> vertexConstants; // SetVertexShaderConstantF
    std::vector<Dx9HookRun> pixelConstants; // SetPixelShaderConstantF
    std::vector<std::vector<uint32_t>> vertexShaders; // tokens of every CreateVertexShader
    unsigned pixelShaders; // CreatePixelShader calls
    // Answers true for a vertex shader to refuse (D3DERR_INVALIDCALL).
    bool (*refuseVertexShader)(const std::vector<uint32_t> & tokens);
    bool refusePixelShaders;
};

void Dx9HookInstall (IDirect3DDevice9 * device);
void Dx9HookRemove (IDirect3DDevice9 * device);
Dx9HookState & Dx9HookGet ();
