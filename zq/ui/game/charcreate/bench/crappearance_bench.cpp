// The appearance state of character creation: the cost and allocations of
// a steady frame, and of the frames after a change of another property
// (the expanded picker's cells rebuilt one every 1/32 s), on the test
// archive's composite stand-in. Not a test: run it by hand or with
// tools/bench.sh.
#include "zq/ui/game/charcreate/charcreate.h"
#include "zq/ui/game/charcreate/crcontext.h"
#include "zq/ui/game/charcreate/crtest.h"

#include "zq/char/cli/charappear.h"
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/uitest.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// The channels the interface registers leave the registry empty at exit.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

class AppearanceBench : public crtest::CreationPage {
protected:
    AppearanceBench() { m_noFrameLimit = true; }
    // Frames of 16 ms: milliseconds and allocations a frame.
    void Frames (const char name[], unsigned count) {
        const unsigned before = s_allocations.load();
        const Clock::time_point start = Clock::now();
        for (unsigned i = 0; i < count; ++i)
            Pass(16);
        const double frame = Ms(Clock::now() - start) / count;
        const double allocs = (double)(s_allocations.load() - before) / count;
        std::printf("%-28s %8u %12.3f %16.1f\n", name, count, frame, allocs);
        std::fflush(stdout);
    }
};

TEST_F(AppearanceBench, SteadyAndRefreshingFrames) {
    Open(CR_STATE_APPEARANCE);
    for (unsigned i = 0; i < 30; ++i)
        Pass(16);
    std::printf("%-28s %8s %12s %16s\n", "frames", "count", "ms / frame", "allocs / frame");
    Frames("steady", 300);
    // Another property's change: 16 cells rebuilt one a 1/32 s step.
    In([&] { m_ctx->SetProperty(CHAR_APPEARANCE_HAIR_COLOR, m_ctx->GetPropertyIndex(CHAR_APPEARANCE_HAIR_COLOR) == 1 ? 2 : 1); });
    Frames("after a hair colour change", 40);
    Frames("steady again", 300);
}

} // namespace
