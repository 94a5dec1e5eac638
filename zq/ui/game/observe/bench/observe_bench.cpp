// The observer's game-select window: the game list rebuilt from 10, 100
// and 1,000 published games, a rebuild that changes nothing, and a steady
// frame's allocations. Not a test: run it by hand.
#include "zq/ui/game/observe/observe.h"
#include "zq/ui/uitest.h"

#include "base/rtl/mem.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/game/bench/benchalloc.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Times the observer window at three list sizes and prints one line of averages for each. A round
// creates the window, fills the mission client's list through Publish, then times a first
// broadcast with layout and a second one over the same games. The window of the last round is kept
// for the steady frames and destroyed after the printout.
double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

const wchar_t s_north[] = L"North";
const wchar_t s_south[] = L"South";

// Games straight into the mission client's published list, spread over
// the server categories and events.
void Publish (unsigned count) {
    // The list belongs to the mission client and outlives a window, so it is reset before each
    // fill to keep rounds from adding up.
    MissionObserveReset(MissionCliContext());
    for (unsigned i = 0; i < count; ++i) {
        // Zeroed memory matters because only some fields are set below; team colours and emblems
        // stay 0.
        auto * game = static_cast<ObservedGame *>(MemAlloc(sizeof(ObservedGame), MEM_FLAG_ZERO, __FILE__, __LINE__));
        // Steps of 7 keep the keys distinct: the first game gets 1000 and the thousandth 7993.
        game->gameKey = 1000 + i * 7;
        game->gameMissionId = 1 + i % 800;
        game->gameMinutes = i % 97;
        // Runs from 0 to 10, so it also yields server category 10, which ObGameGetCategory files
        // as unknown. Game 33 has server category 0 and event 3, a special event; game 297 has 0
        // and 27, a later event.
        game->gameValue3 = i % 11;
        game->gameValue4 = i % 3 == 0 ? i % 30 : 0;
        game->teamCount = 2;
        game->teams[0].teamName = s_north;
        game->teams[1].teamName = s_south;
        MissionCliContext()->observed.ArrayAdd(game);
    }
}

class ObserveBench : public uitest::RootInterface {
protected:
    ObserveBench() { m_noFrameLimit = true; }
};

TEST_F(ObserveBench, TheGameListRebuilds) {
    constexpr unsigned ROUNDS = 5, FRAMES = 200;
    for (const unsigned count : { 10u, 100u, 1000u }) {
        double build = 0, again = 0;
        FrameId w = 0;
        for (unsigned round = 0; round < ROUNDS; ++round) {
            In([&] {
                w = FrameCreate(UiGetRootFrame(), 0, 46, ObserveSelect, nullptr, nullptr);
                FrameSetPos(w, { 0, 0 });
                FrameSetSize(w, { 440, 500 });
                Publish(count);
                Clock::time_point start = Clock::now();
                FrameBroadcast(UI_MSG_MISSION_OBSERVE_CHANGED, nullptr, nullptr);
                FrameInvalidateLayout(w);
                IFrameLayoutPass();
                build += Ms(Clock::now() - start);
                // No explicit invalidation this time, so the layout pass does only the work that
                // the second broadcast itself caused.
                start = Clock::now();
                FrameBroadcast(UI_MSG_MISSION_OBSERVE_CHANGED, nullptr, nullptr);
                IFrameLayoutPass();
                again += Ms(Clock::now() - start);
                if (round + 1 < ROUNDS)
                    FrameDestroy(w);
            });
        }
        // Ten frames run uncounted, so work left over from the build does not enter the frame
        // averages.
        for (unsigned i = 0; i < 10; ++i)
            Pass(16);
        const unsigned before = s_allocations.load();
        const Clock::time_point start = Clock::now();
        for (unsigned i = 0; i < FRAMES; ++i)
            Pass(16);
        const double frame = Ms(Clock::now() - start) / FRAMES;
        std::printf("observe, %u games: list built %.3f ms, rebuilt unchanged %.3f ms, frame %.3f ms, %.1f allocations a frame\n", count, build / ROUNDS, again / ROUNDS, frame, (double)(s_allocations.load() - before) / FRAMES);
        In([&] {
            FrameDestroy(w);
            MissionObserveReset(MissionCliContext());
        });
    }
}

} // namespace
