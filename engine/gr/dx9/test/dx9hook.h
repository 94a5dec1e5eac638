// Counts and records what the back end asks of its Direct3D device: the
// device object's methods are redirected through a table of its own, each
// entry counting its calls before it goes on to the real method; a few
// methods also record their arguments.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr unsigned DX9_HOOK_SLOTS = 119;

struct Dx9HookCall {
    enum Kind : uint32_t {
        RENDER_STATE,
        SAMPLER_STATE,
        STAGE_STATE,
        VS_CONST,
        PS_CONST,
        DRAW,
        DRAW_INDEXED,
        DRAW_UP,
        SET_TEXTURE,
        SET_VERTEX_SHADER,
        SET_PIXEL_SHADER
    };
    Kind kind;
    uint32_t a; // stage, sampler or first register; primitive type
    uint32_t b; // state; count; start
    uint32_t c; // value; primitive count
    std::vector<float> values; // constant registers
};

// Hooks the device (once; again after the device object changes).
void Dx9HookInstall (IDirect3DDevice9 * device);
// Puts the device's own table back.
void Dx9HookRemove ();
// Calls of every slot since the last clear, and the recorded calls.
uint64_t Dx9HookTotalCalls ();
uint32_t Dx9HookSlotCalls (unsigned slot);
const std::vector<Dx9HookCall> & Dx9HookCalls ();
void Dx9HookClear ();
// Recorded calls of one kind.
std::vector<Dx9HookCall> Dx9HookCallsOf (Dx9HookCall::Kind kind);

// Failures on demand: the next `count` calls of one of the methods below
// return result without reaching the device (a Present that returns
// D3DERR_DEVICELOST, a TestCooperativeLevel that keeps answering it, a
// surface that cannot be had). Cleared by Dx9HookClear.
enum class Dx9HookFailable : unsigned {
    TEST_COOPERATIVE_LEVEL,
    RESET,
    PRESENT,
    GET_BACK_BUFFER,
    CREATE_OFFSCREEN_PLAIN_SURFACE,
    GET_RENDER_TARGET_DATA,
    STRETCH_RECT,
    COUNT
};
void Dx9HookFail (Dx9HookFailable method, HRESULT result, unsigned count);
// The calls of the method since the last clear, failed ones included.
uint32_t Dx9HookFailableCalls (Dx9HookFailable method);
