// The deck builder's costs: the skill pane's refill for a character
// owning 10, 100 and 3,432 skills, and a frame of the window in list mode
// with them. Not a test: run it by hand.
#include "zq/ui/game/gmdeckbuilder.h"
#include "zq/ui/uitest.h"

#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/pref/pref.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned ME = 70;

double Ms (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The interface fixture, run outside the test runner.
class Bench : public uitest::Interface {
public:
    // Needed to construct the fixture directly, as googletest's TestBody is pure virtual.
    void TestBody () override {}
    void Begin () { SetUp(); }
    void End () { TearDown(); }

    // Gives the controlled character skills 1 to the count, opens the window in list mode, and
    // times the refills apart from the frames. The reset at the start drops what the previous
    // count had granted.
    void Deck (unsigned skills) {
        FrameId window = 0;
        double refill = 0;
        constexpr unsigned ROUNDS = 5;
        In([&] {
            CharCliSkillOwnedReset();
            CharCliAgentSetControlled(ME);
            (void)CharCliAgentSetProfessions(ME, 1, 2);
            for (unsigned i = 0; i < skills; ++i)
                (void)CharCliSkillSetOwnedCopies(1 + i, 1);
            PrefSetFlag(GM_DECK_PREF_LIST_MODE, 1);
            window = FrameCreate(UiGetGameFrame(), 0, 61, GmDeckBuilderProc, nullptr, nullptr);
            FrameSetRect(window, { 0, 0 }, { 500, 600 });
            for (unsigned r = 0; r < ROUNDS; ++r) {
                const auto start = Clock::now();
                // The refill is provoked by the message, so the time covers all that its handlers
                // do during the broadcast.
                FrameBroadcast(UI_MSG_SKILLS_REPLACED, nullptr, nullptr);
                refill += Ms(start);
            }
        });
        // One unmeasured frame takes up the work left by the creation and the five refills.
        Pass(16);
        constexpr unsigned FRAMES = 20;
        const auto start = Clock::now();
        for (unsigned f = 0; f < FRAMES; ++f)
            Pass(16);
        const double frame = Ms(start) / FRAMES;
        std::printf("deck builder with %4u skills: %.2f ms a refill, %.3f ms a frame\n", skills, refill / ROUNDS, frame);
        // Runs after both times are taken, so tearing the window down is not counted.
        In([&] {
            FrameDestroy(window);
            CharCliAgentSetControlled(0);
        });
    }
};

} // namespace

int main (int argc, char ** argv) {
    testing::InitGoogleTest(&argc, argv);
    Bench bench;
    bench.Begin();
    // Skill ids start at 1, so SKILLS - 1 grants every id below SKILLS.
    for (unsigned n : { 10u, 100u, SKILLS - 1 })
        bench.Deck(n);
    bench.End();
    // Follows End, so the message channels outlive the interface's teardown.
    MsgChannelDestroyAll();
    return 0;
}
