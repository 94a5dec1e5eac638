// The device of the drawing tests: one context in its own slot with a
// 128 x 128 back buffer for the whole suite (destroying a shown window is
// slow under Xvfb), its device hooked to count and record calls.
#pragma once

#include "engine/gr/dx9/dx9local.h"
#include "engine/gr/dx9/test/dx9hook.h"
#include "engine/gr/dx9/test/dx9standin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace dx9test {

constexpr uint32_t DRAW_SLOT = 1;
constexpr unsigned DRAW_W = 128;
constexpr unsigned DRAW_H = 128;

// The byte count comes from the static type of cmd, so T has to be the whole command structure: a
// reference to its header alone would send just the header.
template <class T>
int SendTo (uint32_t slot, const T & cmd) {
    return IDx9DdiExecute(slot, sizeof(cmd), &cmd);
}

// Sends a command laid out by hand, word by word, to the suite's slot. The size is four bytes a
// word, so three words go out as 12 bytes.
inline int SendBytes (const std::vector<uint32_t> & words) {
    return IDx9DdiExecute(DRAW_SLOT, uint32_t(words.size() * 4), words.data());
}

// What CaptureInto received last. The pixels lie row after row without padding, so the pixel at x,
// y is pixels[y * dims.x + x].
struct CapturedFrame {
    std::vector<uint32_t> pixels;
    GrDims dims;
    bool called;
};
// A static inside an inline function is one object for the whole program, so the callback and a
// test in another source file see the same frame.
inline CapturedFrame & Captured () {
    static CapturedFrame s_frame;
    return s_frame;
}
inline void CaptureInto (void *, uint32_t, const GrDims *, const void * source, uint32_t sourceFormat, const GrDims * sourceDims, unsigned pitch) {
    CapturedFrame & f = Captured();
    f.called = true;
    f.dims = *sourceDims;
    f.pixels.assign(size_t(sourceDims->x) * sourceDims->y, 0);
    // The frame keeps its size and zeroed pixels here, and called stays true, so a test can tell
    // an empty answer from none.
    if (!source || sourceFormat != GR_FORMAT_ARGB8888)
        return;
    // Rows are copied one at a time because pitch, the source's distance from row to row, may
    // exceed a row's width in bytes.
    for (unsigned y = 0; y < sourceDims->y; ++y)
        memcpy(&f.pixels[size_t(y) * sourceDims->x], static_cast<const uint8_t *>(source) + size_t(y) * pitch, sourceDims->x * 4);
}

// A quad of four vertices in clip space (two triangles), with a normal
// towards the viewer, the colour and texture coordinates over the target
// as the format has them.
inline Dx9StandinGeoset Quad (uint32_t fvf, float x0, float y0, float x1, float y1, uint32_t color = 0xFFFFFFFF, float z = 0.5f) {
    // Bytes of one vertex. For fvf 0x10C that is 12 for the position, 12 for the normal, 4 for the
    // colour and 8 for one pair of coordinates, 36 in all.
    unsigned stride = 12 + ((fvf & 0x4) ? 12 : 0) + ((fvf & 0x8) ? 4 : 0) + 8 * ((fvf >> 8) & 0xff);
    Dx9StandinGeoset g = { fvf, 4, std::vector<uint8_t>(4 * stride, 0), { 0, 1, 2, 2, 1, 3 }, 4, {} };
    const float pos[4][2] = { { x0, y1 }, { x1, y1 }, { x0, y0 }, { x1, y0 } };
    for (unsigned v = 0; v < 4; ++v) {
        uint8_t * p = &g.vertices[v * stride];
        const float xyz[3] = { pos[v][0], pos[v][1], z };
        memcpy(p, xyz, 12);
        unsigned at = 12;
        if (fvf & 0x4) {
            const float normal[3] = { 0, 0, -1 };
            memcpy(p + at, normal, 12);
            at += 12;
        }
        if (fvf & 0x8) {
            memcpy(p + at, &color, 4);
            at += 4;
        }
        if (fvf & 0x100) {
            // Clip space runs up and texture space runs down, hence the turned sign: x from -1 to
            // 1 gives u from 0 to 1, and y from 1 to -1 gives v from 0 to 1.
            const float uv[2] = { pos[v][0] * 0.5f + 0.5f, 0.5f - pos[v][1] * 0.5f };
            memcpy(p + at, uv, 8);
        }
    }
    return g;
}

// Stage definitions: the diffuse colour, a texture layer, the end of a
// pass with its frame-buffer blend.
inline DdiStageDef Diffuse () {
    return { 0x30, 0, 0, 0, -1, 0, -1, -1, -1 };
}
inline DdiStageDef Texture (int32_t layer = 0) {
    return { 0x3, 0, 0, 0, layer, 0, -1, -1, -1 };
}
inline DdiStageDef End (int32_t blend) {
    return { 0, blend, 24, 0, -1, 0, -1, -1, -1 };
}

inline void SetProgram (uint32_t id, std::vector<Dx9StandinPass> passes) {
    auto & programs = Dx9StandinGet().programs;
    if (programs.size() <= id)
        programs.resize(id + 1);
    programs[id] = { std::move(passes), 0 };
}

class Dx9Draw : public testing::Test {
protected:
    static void SetUpTestSuite () {
        Dx9StandinReset();
        for (unsigned m = 0; m < 3; ++m) {
            Dx9StandinSetMetric(m, 6, 20);
            Dx9StandinSetMetric(m, 7, 30);
            Dx9StandinSetMetric(m, 10, DRAW_W);
            Dx9StandinSetMetric(m, 11, DRAW_H);
        }
        DdiCmdCreateContext create{ { sizeof(DdiCmdCreateContext), DDI_CMD_CREATE_CONTEXT }, 0, Dx9StandinCallbacks() };
        ASSERT_EQ(SendTo(DRAW_SLOT, create), DDI_OK);
        DdiCmdWord apply{ { sizeof(DdiCmdWord), DDI_CMD_APPLY_STATE }, 0x80 | 0x2000 };
        ASSERT_EQ(SendTo(DRAW_SLOT, apply), DDI_OK);
        // The hook writes into the device object, so the device must exist by now.
        ASSERT_TRUE(IDxContextGet(DRAW_SLOT)->device);
        Dx9HookInstall(IDxContextGet(DRAW_SLOT)->device);
    }
    static void TearDownTestSuite () {
        // The device gets its own table back first, so that its destruction no longer runs through
        // the hook.
        Dx9HookRemove();
        GrDdiCommand destroy{ sizeof(GrDdiCommand), DDI_CMD_DESTROY_CONTEXT };
        SendTo(DRAW_SLOT, destroy);
    }
    void SetUp () override {
        Dx9StandinGet().programs.clear();
        Dx9StandinGet().offers.clear();
        Dx9StandinGet().materials.clear();
        DxContext * c = Context();
        IDxShaderDestroyAll(c);
        // Geosets are cached by id: each test brings its own.
        for (uint32_t id = 0; id < 16; ++id)
            IDxBufferFreeGeoset(c, id);
        c->fogEnabled = 0;
        Dx9HookInstall(c->device);
        // Install returns early for a device it has hooked already, so the counts, records and
        // pending failures of the last test are dropped here.
        Dx9HookClear();
    }
    static DxContext * Context () {
        return IDxContextGet(DRAW_SLOT);
    }
    static int Clear (uint32_t color) {
        DdiCmdClear cmd{ { sizeof(DdiCmdClear), DDI_CMD_CLEAR }, 3, color };
        return SendTo(DRAW_SLOT, cmd);
    }
    static int Present () {
        DdiCmdWord cmd{ { sizeof(DdiCmdWord), DDI_CMD_PRESENT }, 0 };
        return SendTo(DRAW_SLOT, cmd);
    }
    static int Capture () {
        // Emptied first, so that called is true afterwards only if this command ran the callback.
        Captured() = {};
        DdiCmdCapture cmd{ { sizeof(DdiCmdCapture), DDI_CMD_CAPTURE }, CaptureInto, GR_FORMAT_ARGB8888, 0, 0, nullptr };
        return SendTo(DRAW_SLOT, cmd);
    }
};

} // namespace dx9test
