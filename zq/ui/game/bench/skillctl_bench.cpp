// The skill controls' costs: a skill list's rebuild on a switch of its
// sort method with 100, 1,000 and 3,433 entries, a drawn frame of 100
// icons with their overlays, and the allocations of steady frames. Not a
// test: run it by hand.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/uitest.h"

#include "zq/const/const.h"
#include "zq/pref/pref.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>


namespace {

using Clock = std::chrono::steady_clock;

// Takes the start of an interval and reads the clock itself, so the moment of the call ends the
// interval. The double keeps fractions of a millisecond.
double Ms (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The interface fixture, run outside the test runner.
class Bench : public uitest::Interface {
public:
    // The test base class leaves this pure virtual. The empty body lets main construct the fixture
    // as a plain object.
    void TestBody () override {}
    // SetUp and TearDown are reached through these two wrappers. Begin has to run before Lists or
    // Icons, and End after the last of them.
    void Begin () { SetUp(); }
    void End () { TearDown(); }

    void Lists () {
        for (unsigned count : { 100u, 1000u, 3433u }) {
            double total = 0;
            unsigned rebuilds = 0;
            In([&] {
                const FrameId list = FrameCreate(UiGetGameFrame(), 0, 60, GmCtlSkillListProc, nullptr, nullptr);
                FrameSetRect(list, { 0, 0 }, { 400, 600 });
                for (unsigned i = 0; i < count; ++i) {
                    // Skill ids run from 1 to SKILLS - 1 and then start again at 1, so id 0 is
                    // never added, whatever the count.
                    const SkillListEntry e = { 1 + i % (SKILLS - 1), 0 };
                    FrameSendMessage(list, GM_CTL_SKILL_LIST_MSG_ADD, const_cast<SkillListEntry *>(&e), nullptr);
                }
                for (unsigned round = 0; round < 6; ++round) {
                    // Rounds 0 to 5 carry 2, 0, 2, 0, 2, 0, so no message repeats the value of the
                    // one before it. The message goes straight to the list, and the stored
                    // preference is not written here.
                    PrefMsgChanged change = { PREF_VALUE_SKILL_LIST_SORT_METHOD, round % 2 ? 0 : 2 };
                    const auto start = Clock::now();
                    FrameSendMessage(list, UI_MSG_PREF_VALUE_CHANGED, &change, nullptr);
                    // Only the send is timed. Creating, filling and destroying the list stay
                    // outside the total.
                    total += Ms(start);
                    ++rebuilds;
                }
                FrameDestroy(list);
            });
            std::printf("list of %4u entries: %.2f ms a rebuild on a sort switch (%u rebuilds)\n", count, total / rebuilds, rebuilds);
        }
    }

    // Which animated overlays the icons carry besides the digit and marks.
    enum Overlays : unsigned {
        // Each overlay has its own bit, so a caller can combine them: SWEEP | CLOCK is 3, which
        // passes the first two tests in Icons and fails the one for GLOW.
        SWEEP = 1,
        CLOCK = 2,
        GLOW = 4
    };

    // Counts the allocations of the bare interface first, then adds the icons and measures again,
    // so the first printed line is the baseline for the second.
    void Icons (unsigned overlays, const char * name) {
        std::vector<FrameId> icons;
        In([&] {
            const EventSize size = { 1024, 768 };
            EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(size), &size, true, false);
        });
        for (int warm = 0; warm < 30; ++warm)
            Pass(16);
        // The counter runs on through the whole program, so a cost is the difference of two
        // readings.
        const unsigned idle = s_allocations.load();
        for (unsigned f = 0; f < 300; ++f)
            Pass(16);
        std::printf("the interface alone: %u allocations in 300 frames\n", s_allocations.load() - idle);
        In([&] {
            for (unsigned i = 0; i < 100; ++i) {
                // The child ids 100 to 199 keep the icons distinct under the shared game frame.
                const FrameId icon = FrameCreate(UiGetGameFrame(), GM_CTL_SKILL_IMAGE_STYLE_TYPED_BORDER, 100 + (int32_t)i, GmCtlSkillImageProc, nullptr, nullptr);
                // Ten icons to a row, 60 units apart and 56 wide, which leaves a gap of 4. Icon 37
                // lands at (420, 180).
                FrameSetRect(icon, { (float)(i % 10) * 60, (float)(i / 10) * 60 }, { 56, 56 });
                // The id travels in the pointer value itself, not behind it. The ids run from 1 to
                // 694 in steps of 7, so no two icons show the same skill.
                FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void *>((uintptr_t)(1 + i * 7)), nullptr);
                if (overlays & SWEEP) {
                    GmCtlSkillImageCharge charge = { 1, 3 };
                    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE, &charge, nullptr);
                    float timer = 1e6f;
                    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_CHARGE_TIMER, &timer, nullptr);
                }
                if (overlays & CLOCK) {
                    GmCtlSkillImageTimes clock = { 1e6f, 2e6f };
                    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE_CLOCK, &clock, nullptr);
                }
                if (overlays & GLOW)
                    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW, reinterpret_cast<void *>((uintptr_t)1), nullptr);
                FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_HOT_KEY, reinterpret_cast<void *>((uintptr_t)(49 + i % 9)), nullptr);
                FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK_0, reinterpret_cast<void *>((uintptr_t)1), nullptr);
                FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED, reinterpret_cast<void *>((uintptr_t)(i % 2)), nullptr);
                icons.push_back(icon);
            }
        });
        // Work done once after the icons appear falls into these passes and stays out of the
        // measured frames.
        for (int warm = 0; warm < 30; ++warm)
            Pass(16);
        const unsigned frames = 300;
        const unsigned before = s_allocations.load();
        const auto start = Clock::now();
        for (unsigned f = 0; f < frames; ++f)
            Pass(16);
        const double ms = Ms(start);
        // The arguments are evaluated before printf runs, so whatever printf allocates is not
        // counted.
        std::printf("100 icons with %s: %.3f ms a frame, %u allocations in %u frames\n", name, ms / frames, s_allocations.load() - before, frames);
        // The next call creates icons with the same child ids under the same parent, so these must
        // be gone by then.
        In([&] {
            for (FrameId icon : icons)
                FrameDestroy(icon);
        });
    }
};

} // namespace

int main (int argc, char ** argv) {
    testing::InitGoogleTest(&argc, argv);
    Bench bench;
    bench.Begin();
    bench.Lists();
    bench.Icons(Bench::SWEEP | Bench::CLOCK, "charge sweep, clock, digit and marks");
    bench.Icons(Bench::SWEEP, "charge sweep, digit and marks");
    bench.Icons(Bench::CLOCK, "clock, digit and marks");
    bench.Icons(Bench::GLOW, "glow, digit and marks");
    // With no overlay bits set, this run is the floor against which the four runs before it show
    // what their overlays add.
    bench.Icons(0, "digit and marks only");
    bench.End();
    // The channels registered before the entry, as the test programs' own
    // environment empties them.
    MsgChannelDestroyAll();
    return 0;
}
