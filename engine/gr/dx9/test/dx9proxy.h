// A forwarding IDirect3D9 for the back end's tests: every call goes to the
// real object; device creation is counted and can be refused per attempt.
#pragma once

#include <d3d9.h>

#include <vector>

struct Dx9ProxyState {
    std::vector<DWORD> createBehaviours; // behaviour flags of every CreateDevice
    std::vector<D3DFORMAT> createDepths; // depth format of every CreateDevice
    unsigned failCreates; // the next so many CreateDevice calls fail
    unsigned faultCreates; // the next so many fault inside the call (a read of address 0)
    bool failAllCreates;
};

// Installs the proxy as the back end's Direct3D (through its binding seam),
// or removes it.
void Dx9ProxyInstall ();
void Dx9ProxyRemove ();
Dx9ProxyState & Dx9ProxyGet ();
