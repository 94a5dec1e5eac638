// The party roster's fill, its layout and measure with 10, 100 and 1,000
// henchman rows, and the cost and allocations of a steady frame. Not a
// test: run it by hand.
#include "zq/ui/game/party/party.h"
#include "zq/ui/uitest.h"

#include "zq/party/cli/partycli.h"
#include "zq/ui/game/bench/benchalloc.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

class PartyBench : public uitest::RootInterface {
protected:
    // Set in the constructor, which googletest runs before SetUp, so the limit is already off when
    // the interface is set up.
    PartyBench() { m_noFrameLimit = true; }
};

TEST_F(PartyBench, RosterFillLayoutAndSteadyFrame) {
    constexpr unsigned ROUNDS = 5, FRAMES = 100;
    std::printf("%8s %12s %12s %14s %16s\n", "rows", "fill ms", "layout ms", "frame ms", "allocs / frame");
    for (unsigned count : { 10u, 100u, 1000u }) {
        // Filled before any message goes out and not resized after that, as the messages carry the
        // addresses of its elements. It also outlives each roster of its row count.
        std::vector<PartyHenchman> henchmen(count);
        for (unsigned i = 0; i < count; ++i)
            henchmen[i] = { 1000 + i, L"Hench", 1, 2 };
        double fill = 0, layout = 0;
        for (unsigned round = 0; round < ROUNDS; ++round) {
            In([&] {
                const FrameId roster = FrameCreate(UiGetRootFrame(), 0x300, 43, PtRosterProc, nullptr, nullptr);
                FrameSetRect(roster, { 0, 0 }, { 300, 600 });
                // The clock starts after the roster is created and sized, so the fill time covers
                // the broadcasts alone.
                const Clock::time_point start = Clock::now();
                for (PartyHenchman & h : henchmen) {
                    uint32_t msg[] = { 0, (uint32_t)(uintptr_t)&h };
                    FrameBroadcast(UI_MSG_PARTY_HENCHMAN_ADDED, msg, nullptr);
                }
                fill += Ms(Clock::now() - start);
                const Clock::time_point laid = Clock::now();
                MathVec2 size = {};
                FrameMeasure(&size, roster, { 300, 0 });
                FrameUpdateLayout(roster);
                layout += Ms(Clock::now() - laid);
            });
            // The last round keeps its roster, since the steady frames below are measured on it.
            if (round + 1 < ROUNDS)
                In([] { FrameDestroy(FrameGetChild(UiGetRootFrame(), 43)); });
        }
        // Ten frames pass uncounted, so work left over from the fill doesn't weigh on the steady
        // figures.
        for (unsigned i = 0; i < 10; ++i)
            Pass(16);
        const unsigned before = s_allocations.load();
        const Clock::time_point start = Clock::now();
        for (unsigned i = 0; i < FRAMES; ++i)
            Pass(16);
        const double frame = Ms(Clock::now() - start) / FRAMES;
        const double allocs = (double)(s_allocations.load() - before) / FRAMES;
        // Fill and layout are means over 5 rounds, frame time and allocations means over 100
        // frames.
        std::printf("%8u %12.3f %12.3f %14.3f %16.1f\n", count, fill / ROUNDS, layout / ROUNDS, frame, allocs);
        // Frees child id 43 for the next row count.
        In([] { FrameDestroy(FrameGetChild(UiGetRootFrame(), 43)); });
    }
}

} // namespace
