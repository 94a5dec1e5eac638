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

template <class T>
int SendTo (uint32_t slot, const T & cmd) {
    return IDx9DdiExecute(slot, sizeof(cmd), &cmd);
}

inline int SendBytes (const std::vector<uint32_t> & words) {
    return IDx9DdiExecute(DRAW_SLOT, uint32_t(words.size() * 4), words.data());
}

struct CapturedFrame {
    std::vector<uint32_t> pixels;
    GrDims dims;
    bool called;
};
inline CapturedFrame & Captured () {
    static CapturedFrame s_frame;
    return s_frame;
}
inline void CaptureInto (void *, uint32_t, const GrDims *, const void * source, uint32_t sourceFormat, const GrDims * sourceDims, unsigned pitch) {
    CapturedFrame & f = Captured();
    f.called = true;
    f.dims = *sourceDims;
    f.pixels.assign(size_t(sourceDims->x) * sourceDims->y, 0);
    if (!source || sourceFormat != GR_FORMAT_ARGB8888)
        return;
    for (unsigned y = 0; y < sourceDims->y; ++y)
        memcpy(&f.pixels[size_t(y) * sourceDims->x], static_cast<const uint8_t *>(source) + size_t(y) * pitch, sourceDims->x * 4);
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
        static IGrDdiCallbacks s_table = {};
        DdiCmdCreateContext create{ { sizeof(DdiCmdCreateContext), DDI_CMD_CREATE_CONTEXT }, 0, &s_table };
        ASSERT_EQ(SendTo(DRAW_SLOT, create), DDI_OK);
        DdiCmdWord apply{ { sizeof(DdiCmdWord), DDI_CMD_APPLY_STATE }, 0x80 | 0x2000 };
        ASSERT_EQ(SendTo(DRAW_SLOT, apply), DDI_OK);
        ASSERT_TRUE(IDxContextGet(DRAW_SLOT)->device);
        Dx9HookInstall(IDxContextGet(DRAW_SLOT)->device);
    }
    static void TearDownTestSuite () {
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
        Captured() = {};
        DdiCmdCapture cmd{ { sizeof(DdiCmdCapture), DDI_CMD_CAPTURE }, CaptureInto, GR_FORMAT_ARGB8888, 0, 0, nullptr };
        return SendTo(DRAW_SLOT, cmd);
    }
};

} // namespace dx9test
