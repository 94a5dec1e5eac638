// The card carousel's frame cost: the animation step (flip-in, scroll,
// edge scrolling, clamp, placement, the mouse ray's hits) of carousels of
// 10, 100 and 254 cards with 8 visible, and the allocations of a steady
// frame. Not a test: it runs in the interface's test harness only to have
// the frames up, and prints its figures. The cards' 3D drawing is not
// part of it.
//   cardselect_bench (ZQ_BENCH_QUICK=1 for a few rounds)
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/uicardselect.h"
#include "zq/ui/uicardselecttest.h"
#include "zq/ui/uitest.h"

#include "zq/ui/ui.h"

#include <windows.h>

#include <atomic>
#include <cstdio>


namespace {

double Seconds () {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

class CardSelectBench : public uitest::Interface {};

TEST_F(CardSelectBench, FrameCostOf10100And254Cards) {
    const bool quick = GetEnvironmentVariableW(L"ZQ_BENCH_QUICK", nullptr, 0) != 0;
    printf("cards  frame us  allocations a steady frame\n");
    for (const unsigned n : { 10u, 100u, 254u }) {
        In([&] {
            const UiCardSelectParams params = { 0.4f, 0.4f, 0, 1, 1, 8 };
            const FrameId carousel = FrameCreate(UiGetRootFrame(), 0, 40, UiCardSelectProc, const_cast<UiCardSelectParams *>(&params), nullptr);
            FrameSetRect(carousel, { 0, 0 }, { 800, 300 });
            for (unsigned i = 0; i < n; ++i) {
                const UiCardSelectAdd add = { 1, nullptr, 0, 0, 1, 1 };
                FrameSendMessage(carousel, UI_CARDSELECT_MSG_ADD, const_cast<UiCardSelectAdd *>(&add), nullptr);
            }
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)(n / 2)), nullptr);
            float dt = 1.0f / 60;
            for (unsigned i = 0; i < 120; ++i)
                FrameSendMessage(carousel, UI_CARDSELECT_MSG_TEST_ANIMATE, &dt, nullptr);
            const unsigned rounds = quick ? 100 : 20000;
            const double start = Seconds();
            for (unsigned i = 0; i < rounds; ++i)
                FrameSendMessage(carousel, UI_CARDSELECT_MSG_TEST_ANIMATE, &dt, nullptr);
            const double us = (Seconds() - start) / rounds * 1e6;
            const unsigned before = s_allocations.load();
            FrameSendMessage(carousel, UI_CARDSELECT_MSG_TEST_ANIMATE, &dt, nullptr);
            const unsigned allocations = s_allocations.load() - before;
            printf("%5u  %8.2f  %u\n", n, us, allocations);
            FrameDestroy(carousel);
        });
    }
}

} // namespace
