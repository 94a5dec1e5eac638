/*
 * Redirects one Direct3D device's calls by making the device object point to a table kept here. A
 * slot of that table holds either a stub that counts and jumps to the saved method, or a
 * written-out hook that counts, then records the arguments or returns a failure asked for, and
 * otherwise calls the saved method. Install fills the tables before it swaps the pointer, Clear
 * empties counts, records and pending failures, and Remove restores the pointer. The state is
 * static, so one device is hooked at a time.
 */
#include "engine/gr/dx9/test/dx9hook.h"
#include "engine/gr/dx9/test/dx9slot.h"

#include <cstring>

extern "C" {
// Calls per slot since the last clear. C linkage gives this array and the next two plain names, by
// which DX9_COUNTING_STUBS is told of them below.
uint32_t g_dx9HookCounts[DX9_HOOK_SLOTS];
// The device's own methods, copied slot by slot at install. Stubs and hooks go on through this
// array, so it must be filled before the device points to s_table.
void * g_dx9HookOrig[DX9_HOOK_SLOTS];
extern void * g_dx9HookStubs[DX9_HOOK_SLOTS];
}

// One stub per slot: count, then jump to the device's own method with the
// caller's stack untouched.
DX9_COUNTING_STUBS(Dx9HookStub, g_dx9HookCounts, g_dx9HookOrig, g_dx9HookStubs);

namespace {

IDirect3DDevice9 * s_device;
// The table pointer found in the device object at install, kept for Remove to put back.
void ** s_ownTable;
// Static because the device object points here for as long as it is hooked. The table the device
// came with is not written to, so other devices that share it keep their methods.
void * s_table[DX9_HOOK_SLOTS];
std::vector<Dx9HookCall> s_calls;


// F must be the method's exact signature, with WINAPI and the object as first parameter, since the
// cast checks nothing. On 32-bit x86 the called method pops its arguments, so a wrong parameter
// list would upset the stack.
template <class F>
F Orig (unsigned slot) {
    return reinterpret_cast<F>(g_dx9HookOrig[slot]);
}

// Table slots of the recording hooks, filled by Install before the device can reach any of them.
unsigned s_rs, s_ss, s_tss, s_vsc, s_psc, s_draw, s_drawIndexed, s_drawUp, s_tex, s_vs, s_ps;

// The hook stands where the counting stub was, so it has to count for itself, as the others below
// do. It records before it calls on, so a call the device refuses is in the list too.
HRESULT WINAPI HookSetRenderState (IDirect3DDevice9 * self, D3DRENDERSTATETYPE state, DWORD value) {
    ++g_dx9HookCounts[s_rs];
    s_calls.push_back({ Dx9HookCall::RENDER_STATE, 0, uint32_t(state), value, {} });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DRENDERSTATETYPE, DWORD)>(s_rs)(self, state, value);
}
HRESULT WINAPI HookSetSamplerState (IDirect3DDevice9 * self, DWORD sampler, D3DSAMPLERSTATETYPE state, DWORD value) {
    ++g_dx9HookCounts[s_ss];
    s_calls.push_back({ Dx9HookCall::SAMPLER_STATE, sampler, uint32_t(state), value, {} });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, D3DSAMPLERSTATETYPE, DWORD)>(s_ss)(self, sampler, state, value);
}
HRESULT WINAPI HookSetTextureStageState (IDirect3DDevice9 * self, DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    ++g_dx9HookCounts[s_tss];
    s_calls.push_back({ Dx9HookCall::STAGE_STATE, stage, uint32_t(state), value, {} });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD)>(s_tss)(self, stage, state, value);
}
HRESULT WINAPI HookSetVertexShaderConstantF (IDirect3DDevice9 * self, UINT reg, const float * data, UINT count) {
    ++g_dx9HookCounts[s_vsc];
    // The registers are copied, as the caller may reuse its array after the call. A call for
    // register 10 with count 3 is kept as a = 10, b = 3 and 12 floats.
    s_calls.push_back({ Dx9HookCall::VS_CONST, reg, count, 0, std::vector<float>(data, data + 4 * count) });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, const float *, UINT)>(s_vsc)(self, reg, data, count);
}
HRESULT WINAPI HookSetPixelShaderConstantF (IDirect3DDevice9 * self, UINT reg, const float * data, UINT count) {
    ++g_dx9HookCounts[s_psc];
    s_calls.push_back({ Dx9HookCall::PS_CONST, reg, count, 0, std::vector<float>(data, data + 4 * count) });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, const float *, UINT)>(s_psc)(self, reg, data, count);
}
HRESULT WINAPI HookDrawPrimitive (IDirect3DDevice9 * self, D3DPRIMITIVETYPE type, UINT start, UINT count) {
    ++g_dx9HookCounts[s_draw];
    s_calls.push_back({ Dx9HookCall::DRAW, uint32_t(type), start, count, {} });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DPRIMITIVETYPE, UINT, UINT)>(s_draw)(self, type, start, count);
}
HRESULT WINAPI HookDrawIndexedPrimitive (IDirect3DDevice9 * self, D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertices, UINT start, UINT count) {
    ++g_dx9HookCounts[s_drawIndexed];
    // The record has just three plain words, so the base vertex and the number of vertices travel
    // in values as floats, exact up to 2 to the 24th. The lowest index is passed on but not
    // recorded.
    s_calls.push_back({ Dx9HookCall::DRAW_INDEXED, uint32_t(type), start, count, { float(base), float(vertices) } });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT)>(s_drawIndexed)(self, type, base, minIndex, vertices, start, count);
}
HRESULT WINAPI HookDrawPrimitiveUP (IDirect3DDevice9 * self, D3DPRIMITIVETYPE type, UINT count, const void * data, UINT stride) {
    ++g_dx9HookCounts[s_drawUp];
    // There is no start vertex here, so b holds the stride instead. The vertices themselves are
    // not recorded.
    s_calls.push_back({ Dx9HookCall::DRAW_UP, uint32_t(type), stride, count, {} });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DPRIMITIVETYPE, UINT, const void *, UINT)>(s_drawUp)(self, type, count, data, stride);
}
HRESULT WINAPI HookSetTexture (IDirect3DDevice9 * self, DWORD stage, IDirect3DBaseTexture9 * texture) {
    ++g_dx9HookCounts[s_tex];
    // Only whether a texture was set is kept, 1 or 0, not which one; the two shader hooks below do
    // the same. The record therefore holds no pointer to an object that may be gone later.
    s_calls.push_back({ Dx9HookCall::SET_TEXTURE, stage, texture ? 1u : 0u, 0, {} });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, DWORD, IDirect3DBaseTexture9 *)>(s_tex)(self, stage, texture);
}
HRESULT WINAPI HookSetVertexShader (IDirect3DDevice9 * self, IDirect3DVertexShader9 * shader) {
    ++g_dx9HookCounts[s_vs];
    s_calls.push_back({ Dx9HookCall::SET_VERTEX_SHADER, shader ? 1u : 0u, 0, 0, {} });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DVertexShader9 *)>(s_vs)(self, shader);
}
HRESULT WINAPI HookSetPixelShader (IDirect3DDevice9 * self, IDirect3DPixelShader9 * shader) {
    ++g_dx9HookCounts[s_ps];
    s_calls.push_back({ Dx9HookCall::SET_PIXEL_SHADER, shader ? 1u : 0u, 0, 0, {} });
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DPixelShader9 *)>(s_ps)(self, shader);
}

// One failable method's slot, set by Install, and the failure asked for: the result to return and
// how many more calls are to return it.
struct Failure {
    unsigned slot;
    HRESULT result;
    unsigned count;
};
Failure s_failures[unsigned(Dx9HookFailable::COUNT)];

// Counts the call; true, with the result, when it is to fail.
bool Fails (Dx9HookFailable method, HRESULT * result) {
    Failure & f = s_failures[unsigned(method)];
    // Counted before the decision, so Dx9HookFailableCalls includes the calls that are made to
    // fail.
    ++g_dx9HookCounts[f.slot];
    if (!f.count)
        return false;
    // Uses up one failure. With a count of 2 the first two calls return the result and the third
    // reaches the device.
    --f.count;
    *result = f.result;
    return true;
}

// Meaningful once Install has stored the slots; before that it answers 0 for each method.
unsigned SlotOf (Dx9HookFailable method) {
    return s_failures[unsigned(method)].slot;
}

HRESULT WINAPI HookTestCooperativeLevel (IDirect3DDevice9 * self) {
    HRESULT hr;
    if (Fails(Dx9HookFailable::TEST_COOPERATIVE_LEVEL, &hr))
        return hr;
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *)>(SlotOf(Dx9HookFailable::TEST_COOPERATIVE_LEVEL))(self);
}
HRESULT WINAPI HookReset (IDirect3DDevice9 * self, D3DPRESENT_PARAMETERS * params) {
    HRESULT hr;
    if (Fails(Dx9HookFailable::RESET, &hr))
        return hr;
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DPRESENT_PARAMETERS *)>(SlotOf(Dx9HookFailable::RESET))(self, params);
}
HRESULT WINAPI HookPresent (IDirect3DDevice9 * self, const RECT * source, const RECT * dest, HWND window, const RGNDATA * dirty) {
    HRESULT hr;
    if (Fails(Dx9HookFailable::PRESENT, &hr))
        return hr;
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, const RECT *, const RECT *, HWND, const RGNDATA *)>(SlotOf(Dx9HookFailable::PRESENT))(self, source, dest, window, dirty);
}
HRESULT WINAPI HookGetBackBuffer (IDirect3DDevice9 * self, UINT chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9 ** out) {
    HRESULT hr;
    // The out pointer is nulled as well, so a caller that looks at it after the failure does not
    // find a stale surface.
    if (Fails(Dx9HookFailable::GET_BACK_BUFFER, &hr)) {
        *out = nullptr;
        return hr;
    }
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9 **)>(SlotOf(Dx9HookFailable::GET_BACK_BUFFER))(self, chain, index, type, out);
}
HRESULT WINAPI HookCreateOffscreenPlainSurface (IDirect3DDevice9 * self, UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9 ** out, HANDLE * shared) {
    HRESULT hr;
    if (Fails(Dx9HookFailable::CREATE_OFFSCREEN_PLAIN_SURFACE, &hr)) {
        *out = nullptr;
        return hr;
    }
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9 **, HANDLE *)>(SlotOf(Dx9HookFailable::CREATE_OFFSCREEN_PLAIN_SURFACE))(self, w, h, format, pool, out, shared);
}
HRESULT WINAPI HookGetRenderTargetData (IDirect3DDevice9 * self, IDirect3DSurface9 * source, IDirect3DSurface9 * dest) {
    HRESULT hr;
    if (Fails(Dx9HookFailable::GET_RENDER_TARGET_DATA, &hr))
        return hr;
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DSurface9 *, IDirect3DSurface9 *)>(SlotOf(Dx9HookFailable::GET_RENDER_TARGET_DATA))(self, source, dest);
}
HRESULT WINAPI HookStretchRect (IDirect3DDevice9 * self, IDirect3DSurface9 * source, const RECT * sourceRect, IDirect3DSurface9 * dest, const RECT * destRect, D3DTEXTUREFILTERTYPE filter) {
    HRESULT hr;
    if (Fails(Dx9HookFailable::STRETCH_RECT, &hr))
        return hr;
    return Orig<HRESULT(WINAPI *)(IDirect3DDevice9 *, IDirect3DSurface9 *, const RECT *, IDirect3DSurface9 *, const RECT *, D3DTEXTUREFILTERTYPE)>(SlotOf(Dx9HookFailable::STRETCH_RECT))(self, source, sourceRect, dest, destRect, filter);
}

} // namespace

void Dx9HookFail (Dx9HookFailable method, HRESULT result, unsigned count) {
    // Replaces what was pending for the method; a count of 0 cancels it. Ask after Dx9HookInstall
    // and Dx9HookClear, since clearing sets the count to 0.
    Failure & f = s_failures[unsigned(method)];
    f.result = result;
    f.count = count;
}

uint32_t Dx9HookFailableCalls (Dx9HookFailable method) {
    return g_dx9HookCounts[SlotOf(method)];
}

void Dx9HookInstall (IDirect3DDevice9 * device) {
    // Hooking the same device twice would save s_table as the device's own table, and each hook
    // would then call itself. The early return also leaves counts and records as they are.
    if (s_device == device)
        return;
    // Restores the device hooked before, which must still exist because its table pointer is
    // written.
    Dx9HookRemove();
    s_device = device;
    s_ownTable = *reinterpret_cast<void ***>(device);
    // Each slot starts with its counting stub; the written-out hooks replace some of them below.
    // The device's table must have at least DX9_HOOK_SLOTS entries.
    for (unsigned i = 0; i < DX9_HOOK_SLOTS; ++i) {
        g_dx9HookOrig[i] = s_ownTable[i];
        s_table[i] = g_dx9HookStubs[i];
    }
    // Slots are asked of the method pointers, so no slot number has to be kept in step with the
    // interface by hand.
    s_rs = Dx9Slot(&IDirect3DDevice9::SetRenderState);
    s_ss = Dx9Slot(&IDirect3DDevice9::SetSamplerState);
    s_tss = Dx9Slot(&IDirect3DDevice9::SetTextureStageState);
    s_vsc = Dx9Slot(&IDirect3DDevice9::SetVertexShaderConstantF);
    s_psc = Dx9Slot(&IDirect3DDevice9::SetPixelShaderConstantF);
    s_draw = Dx9Slot(&IDirect3DDevice9::DrawPrimitive);
    s_drawIndexed = Dx9Slot(&IDirect3DDevice9::DrawIndexedPrimitive);
    s_drawUp = Dx9Slot(&IDirect3DDevice9::DrawPrimitiveUP);
    s_tex = Dx9Slot(&IDirect3DDevice9::SetTexture);
    s_vs = Dx9Slot(&IDirect3DDevice9::SetVertexShader);
    s_ps = Dx9Slot(&IDirect3DDevice9::SetPixelShader);
    s_table[s_rs] = reinterpret_cast<void *>(&HookSetRenderState);
    s_table[s_ss] = reinterpret_cast<void *>(&HookSetSamplerState);
    s_table[s_tss] = reinterpret_cast<void *>(&HookSetTextureStageState);
    s_table[s_vsc] = reinterpret_cast<void *>(&HookSetVertexShaderConstantF);
    s_table[s_psc] = reinterpret_cast<void *>(&HookSetPixelShaderConstantF);
    s_table[s_draw] = reinterpret_cast<void *>(&HookDrawPrimitive);
    s_table[s_drawIndexed] = reinterpret_cast<void *>(&HookDrawIndexedPrimitive);
    s_table[s_drawUp] = reinterpret_cast<void *>(&HookDrawPrimitiveUP);
    s_table[s_tex] = reinterpret_cast<void *>(&HookSetTexture);
    s_table[s_vs] = reinterpret_cast<void *>(&HookSetVertexShader);
    s_table[s_ps] = reinterpret_cast<void *>(&HookSetPixelShader);
    const struct {
        Dx9HookFailable method;
        unsigned slot;
        void * hook;
    } failable[] = {
        { Dx9HookFailable::TEST_COOPERATIVE_LEVEL, Dx9Slot(&IDirect3DDevice9::TestCooperativeLevel), reinterpret_cast<void *>(&HookTestCooperativeLevel) },
        { Dx9HookFailable::RESET, Dx9Slot(&IDirect3DDevice9::Reset), reinterpret_cast<void *>(&HookReset) },
        { Dx9HookFailable::PRESENT, Dx9Slot(&IDirect3DDevice9::Present), reinterpret_cast<void *>(&HookPresent) },
        { Dx9HookFailable::GET_BACK_BUFFER, Dx9Slot(&IDirect3DDevice9::GetBackBuffer), reinterpret_cast<void *>(&HookGetBackBuffer) },
        { Dx9HookFailable::CREATE_OFFSCREEN_PLAIN_SURFACE, Dx9Slot(&IDirect3DDevice9::CreateOffscreenPlainSurface), reinterpret_cast<void *>(&HookCreateOffscreenPlainSurface) },
        { Dx9HookFailable::GET_RENDER_TARGET_DATA, Dx9Slot(&IDirect3DDevice9::GetRenderTargetData), reinterpret_cast<void *>(&HookGetRenderTargetData) },
        { Dx9HookFailable::STRETCH_RECT, Dx9Slot(&IDirect3DDevice9::StretchRect), reinterpret_cast<void *>(&HookStretchRect) },
    };
    for (const auto & f : failable) {
        // Fails counts by this slot and SlotOf finds the real method with it, so it has to be
        // stored before the device uses the table.
        s_failures[unsigned(f.method)].slot = f.slot;
        s_table[f.slot] = f.hook;
    }
    *reinterpret_cast<void ***>(device) = s_table;
    Dx9HookClear();
}

void Dx9HookRemove () {
    // Does nothing when no device is hooked, so it may be called twice. Counts and records stay
    // readable afterwards.
    if (s_device)
        *reinterpret_cast<void ***>(s_device) = s_ownTable;
    s_device = nullptr;
}

uint64_t Dx9HookTotalCalls () {
    // Summed in 64 bits, as the 32-bit counts of several slots may exceed 32 bits together.
    // AddRef, Release and QueryInterface have slots too and are included.
    uint64_t total = 0;
    for (uint32_t c : g_dx9HookCounts)
        total += c;
    return total;
}

uint32_t Dx9HookSlotCalls (unsigned slot) {
    return slot < DX9_HOOK_SLOTS ? g_dx9HookCounts[slot] : 0;
}

// The live list, not a copy: later recorded calls are appended to it and Dx9HookClear empties it,
// so references to its elements do not last. Dx9HookCallsOf returns copies.
const std::vector<Dx9HookCall> & Dx9HookCalls () {
    return s_calls;
}

void Dx9HookClear () {
    memset(g_dx9HookCounts, 0, sizeof(g_dx9HookCounts));
    s_calls.clear();
    // Only the count is reset. The slot must survive, because Install does not set it again for a
    // device already hooked.
    for (Failure & f : s_failures)
        f.count = 0;
}

std::vector<Dx9HookCall> Dx9HookCallsOf (Dx9HookCall::Kind kind) {
    std::vector<Dx9HookCall> out;
    for (const Dx9HookCall & c : s_calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}
