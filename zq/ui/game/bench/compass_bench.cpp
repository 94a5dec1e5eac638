// The compass's frame cost: 10, 100 and 1,000 agents in range with 100
// markers and 8 drawings of 200 knots, one refill of the minimap window
// as the player crosses a strip, and the allocations of steady frames.
// Not a test: run it by hand.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/compass/compasslocal.h"
#include "zq/ui/uitest.h"

#include "engine/frame/frlocal.h"

#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/test/gmavdouble.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>


namespace {

using Clock = std::chrono::steady_clock;

double Ms (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The interface fixture, run outside the test runner.
class Bench : public uitest::Interface {
public:
    void TestBody () override {}
    void Begin () { SetUp(); }
    void End () { TearDown(); }

    FrameId m_compass = 0;

    void Create () {
        In([&] {
            const EventSize size = { 1024, 768 };
            EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(size), &size, true, false);
        });
        In([&] {
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
            PrefSetFlag(92, 0);
            const float me[3] = { 0, 0, 0 };
            GmTestAgentSet(1, me, 100);
            GmTestSetFocusAgent(1);
            CharCliMarkerRemoveAll();
            for (uint32_t id = 1; id <= 100; ++id) {
                CharMarker m = {};
                m.id = id;
                m.x = 4000 * std::cos(0.0628f * (float)id);
                m.y = 4000 * std::sin(0.0628f * (float)id);
                m.flags = 3;
                m.iconFileId = 1000 + id % 7;
                CharCliMarkerSet(m);
            }
            m_compass = FrameCreate(UiGetRootFrame(), 0, 13, CompassFrameProc, nullptr, L"Compass");
            FrameSetPos(m_compass, { 0, 0 });
            FrameSetSize(m_compass, { 200, 220 });
        });
        Pass(16);
        In([&] {
            // Eight party members' drawings of 200 knots each, arriving in
            // batches of 16 as the server relays them.
            for (int32_t d = 0; d < 8; ++d)
                for (unsigned first = 0; first < 200; first += 16) {
                    int32_t knots[32];
                    const unsigned n = std::min(16u, 200 - first);
                    for (unsigned k = 0; k < n; ++k) {
                        const float a = 0.03f * (float)(first + k) + (float)d;
                        knots[2 * k] = (int32_t)(30 * std::cos(a) * (1 + 0.1f * (float)d));
                        knots[2 * k + 1] = (int32_t)(30 * std::sin(a) * (1 + 0.1f * (float)d));
                    }
                    UiMsgMinimapDraw draw = { (uint32_t)(2 + d), (uint32_t)d, n, knots };
                    FrameBroadcast(UI_MSG_MINIMAP_DRAW, &draw, nullptr);
                }
        });
    }

    void Agents (unsigned count) {
        In([&] {
            for (unsigned i = 0; i < count; ++i) {
                const float a = 2.39996f * (float)i, r = 4400 * std::sqrt((float)(i + 1) / (float)count);
                const float p[3] = { r * std::cos(a), r * std::sin(a), 0 };
                GmTestAgentSet(100 + i, p, 100);
            }
        });
        for (unsigned warm = 0; warm < 5; ++warm)
            Pass(16);
        const unsigned frames = 100;
        const unsigned before = s_allocations.load();
        const auto start = Clock::now();
        for (unsigned f = 0; f < frames; ++f)
            Pass(16);
        const double ms = Ms(start);
        std::printf("%u agents, 100 markers, 8 drawings of 200 knots: %.3f ms a frame (the interface's whole pass), %u allocations in %u frames\n", count, ms / frames, s_allocations.load() - before, frames);
        std::fflush(stdout);
        In([&] {
            for (unsigned i = 0; i < count; ++i)
                GmTestAgentRemove(100 + i);
        });
    }

    void Refill () {
        // A step across a strip of the window: one refill and one texture.
        double total = 0;
        unsigned steps = 0;
        In([&] {
            CompassContext * c = CompassFrameGetContext(m_compass);
            if (!c || !c->minimap)
                return;
            for (unsigned s = 1; s <= 20; ++s) {
                const float p[3] = { 3072.0f * (float)s, 0, 0 };
                GmTestAgentSet(1, p, 100);
                const unsigned fills = c->minimap->fills;
                const auto start = Clock::now();
                FrameMsgPreDraw step = { 0.016f };
                CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &step, nullptr);
                total += Ms(start);
                steps += c->minimap->fills != fills;
            }
        });
        std::printf("a step across a strip of the minimap window: %.3f ms a frame (compass alone), %u of 20 steps refilled\n", total / 20, steps);
        std::fflush(stdout);
    }
};

} // namespace

int main (int argc, char ** argv) {
    testing::InitGoogleTest(&argc, argv);
    Bench bench;
    bench.Begin();
    bench.Create();
    for (unsigned count : { 10u, 100u, 1000u })
        bench.Agents(count);
    bench.Refill();
    bench.End();
    return 0;
}
