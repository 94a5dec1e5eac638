// The cost of one frame pass (layout, content update, drawing) for trees
// of 100, 1,000 and 10,000 frames: unchanged, with one frame changed, and
// with every frame changed, drawn by the graphics core on its recording
// back end; each the fastest of its rounds, so that a loaded machine's
// pauses stay out of the figures. The last two columns split the unchanged
// pass's drawing into the draw cache's replay into the device queues and
// the flush that hands them to the back end (means of the rounds). The
// recording back end keeps no copy of the commands it is handed.
#include "engine/frame/frlocal.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

HGrMaterial s_material;

// Every frame shows one quad in layer 0 and one in layer 6.
int32_t QuadProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_UPDATE_CONTENT) {
        const FrameMsgUpdateContent & update = *static_cast<FrameMsgUpdateContent *>(msg);
        for (uint32_t layer : { 0u, 6u })
            if (update.invalidLayers >> layer & 1)
                FrameAddMaterialContent(hdr.frameId, update.rect, s_material, { 1, 1 }, { 0, 0 }, layer, nullptr);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

void Pass () {
    IFrameLayoutPass();
    IFrameContentUpdate(0.016f);
    IFrameCacheDraw(0.016f);
    // Hand the recording back end the queues (it keeps no copy of them)
    // and forget them.
    (void)GrDeviceFlush(nullptr);
    GrRecordClearCalls();
}

// The unchanged pass's replay and flush, in microseconds per pass.
void Split (unsigned rounds, double * replay, double * flush) {
    using Clock = std::chrono::steady_clock;
    Clock::duration drawing{}, handing{};
    for (unsigned i = 0; i < rounds; ++i) {
        IFrameLayoutPass();
        IFrameContentUpdate(0.016f);
        Clock::time_point start = Clock::now();
        IFrameCacheDraw(0.016f);
        Clock::time_point drawn = Clock::now();
        (void)GrDeviceFlush(nullptr);
        handing += Clock::now() - drawn;
        drawing += drawn - start;
        GrRecordClearCalls();
    }
    *replay = std::chrono::duration<double, std::micro>(drawing).count() / rounds;
    *flush = std::chrono::duration<double, std::micro>(handing).count() / rounds;
}

// The fastest of rounds calls of f, in microseconds.
template <class F>
double Microseconds (unsigned rounds, F f) {
    double best = 0;
    for (unsigned i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        f();
        auto end = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(end - start).count();
        if (!i || us < best)
            best = us;
    }
    return best;
}

} // namespace

// --quick: a tenth of the rounds; --frames N: the tree of N frames alone
// (for a profile of one size); --passes N: N unchanged passes of each tree
// and no figures (for a profile of the unchanged pass).
int main (int argc, char ** argv) {
    unsigned scale = 1, only = 0, passes = 0;
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--quick")) {
            scale = 10;
        } else if (!std::strcmp(argv[a], "--frames") && a + 1 < argc) {
            only = (unsigned)std::strtoul(argv[++a], nullptr, 10);
        } else if (!std::strcmp(argv[a], "--passes") && a + 1 < argc) {
            passes = (unsigned)std::strtoul(argv[++a], nullptr, 10);
        } else {
            std::fprintf(stderr, "frame_bench: unknown option %s\n", argv[a]);
            return 1;
        }
    }
    std::printf("%8s %14s %14s %14s %10s %10s\n", "frames", "unchanged us", "one changed us", "all changed us", "replay us", "flush us");
    for (unsigned count : { 100u, 1000u, 10000u }) {
        if (only && count != only)
            continue;
        GrRecordReset();
        // The back end takes the queues as a device would, without copying
        // every pass's commands into records of its own (a test's
        // bookkeeping, not the pass's).
        GrRecordKeepCalls(false);
        IFrameResetForTest();
        FrameSetScreenSize(1024, 768);
        HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        const uint32_t color = 0xFF336699;
        s_material = GrMaterialCreateSolidEx(&color, 0x3e0, 0);
        FrameId root = IFrameRootCreate();
        std::vector<FrameId> frames;
        // Windows of ten frames each: the window and nine children.
        for (unsigned made = 0; made < count; made += 10) {
            unsigned window = made / 10;
            FrameId w = FrameCreate(0, 0, 0, QuadProc, nullptr, nullptr);
            FrameSetRect(w, { (float)(window % 20) * 50, (float)(window / 20 % 15) * 50 }, { 48, 48 });
            frames.push_back(w);
            for (unsigned c = 1; c < 10 && made + c < count; ++c) {
                FrameId child = FrameCreate(w, 0, (int32_t)c, QuadProc, nullptr, nullptr);
                FrameSetRect(child, { (float)(c % 3) * 16, (float)(c / 3) * 16 }, { 14, 14 });
                frames.push_back(child);
            }
        }
        Pass();
        for (unsigned p = 0; p < passes; ++p)
            Pass();
        if (!passes) {
            unsigned rounds = std::max((count >= 10000 ? 20u : 200u) / scale, 5u);
            double unchanged = Microseconds(rounds, Pass);
            double replay, flush;
            Split(rounds, &replay, &flush);
            unsigned next = 0;
            double one = Microseconds(rounds, [&] {
                FrameInvalidate(frames[next++ % frames.size()]);
                Pass();
            });
            double all = Microseconds(count >= 10000 ? 3 : 50 / scale, [&] {
                for (FrameId id : frames)
                    FrameInvalidate(id);
                Pass();
            });
            std::printf("%8u %14.1f %14.1f %14.1f %10.1f %10.1f\n", count, unchanged, one, all, replay, flush);
        }
        FrameDestroy(root);
        CMsg::ReleaseIds();
        HandleClose(s_material);
        IFrameResetForTest();
        HandleClose(device);
        GrRecordReset();
    }
    return 0;
}
