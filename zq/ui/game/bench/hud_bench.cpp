// The HUD's costs: a frame of the effects window holding 10, 100 and 1,000
// effect icons (with the skill bar beside it), and the allocations of its
// steady frames. Not a test: run it by hand; bench/hudimgui.sh runs the
// native reference drawing as many icon cells.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/uitest.h"

#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuff.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The one agent id that ties together the controlled agent, its skill bar, its effects and the
// agent messages to both windows.
constexpr unsigned ME = 10;

// Skills of a known type, so that every icon finds its group.
std::vector<uint32_t> Skills (unsigned count) {
    // The scan ends at SKILLS, so fewer than count may come back; the report therefore prints the
    // size of the list. Hud reads the first four entries unasked, so a count must yield at least
    // four.
    std::vector<uint32_t> skills;
    for (uint32_t id = 1; id < SKILLS && skills.size() < count; ++id)
        if (ConstSkillGetData(id).Id() == id && ConstSkillGetData(id).Type() >= 1 && ConstSkillGetData(id).Type() <= 29 && id != GM_EFFECT_SKILL_MISSION_MARKER)
            skills.push_back(id);
    return skills;
}

class Bench : public uitest::Interface {
public:
    // The fixture is driven by main and not by a test runner; the empty body only makes the class
    // concrete.
    void TestBody () override {}
    void Begin () { SetUp(); }
    void End () { TearDown(); }

    void Hud (unsigned count) {
        const std::vector<uint32_t> skills = Skills(count);
        FrameId effects = 0, bar = 0;
        In([&] {
            const EventSize size = { 1024, 768 };
            EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(size), &size, true, false);
            CharCliAgentSetControlled(ME);
            const uint32_t slots[] = { skills[0], skills[1], skills[2], skills[3], 0, 0, 0, 0 };
            CharCliSkillBarSet(ME, 8, slots);
            // Each effect gets an id of its own from 1000 up, and the fifth value alternates
            // between 0 for even i and 1e6 for odd i, so both kinds are drawn.
            for (size_t i = 0; i < skills.size(); ++i)
                CharCliBuffAdd(ME, { skills[i], 1000 + (uint32_t)i, 5, 0, i % 2 ? 1e6f : 0.0f, 0 });
            bar = FrameCreate(UiGetGameFrame(), 0xc000, 61, GmSkillBarProc, nullptr, nullptr);
            FrameSetRect(bar, { 100, 0 }, { 384, 48 });
            FrameSendMessage(bar, SKILL_BAR_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)ME), nullptr);
            effects = FrameCreate(UiGetGameFrame(), 0x1000, 62, GmEffectProc, nullptr, nullptr);
            FrameSetRect(effects, { 0, 100 }, { 1000, 600 });
            // A thousand squares of 52 would cover 2,704,000 units, far over the 600,000 of the
            // 1000 by 600 window; at 20 they cover 400,000.
            const float icon = count > 100 ? 20.0f : 52.0f;
            FrameSendMessage(effects, GM_EFFECT_MSG_SET_ICON_SIZE, const_cast<float *>(&icon), nullptr);
        });
        // The effects, both frames and the icon size are in place by now, so the build time covers
        // only the message that gives the window its agent.
        const auto made = Clock::now();
        In([&] { FrameSendMessage(effects, GM_EFFECT_MSG_SET_AGENT, reinterpret_cast<void *>((uintptr_t)ME), nullptr); });
        const double build = Ms(made);
        // Untimed frames, so that work left over from the build does not count as steady cost.
        for (int warm = 0; warm < 30; ++warm)
            Pass(16);
        const unsigned frames = 200;
        const unsigned before = s_allocations.load();
        const auto start = Clock::now();
        for (unsigned f = 0; f < frames; ++f)
            Pass(16);
        // Read before the report is formatted, which keeps the printing out of the time.
        const double ms = Ms(start);
        std::printf("%4zu effect icons: built in %.2f ms; %.3f ms a frame, %.1f allocations a frame\n", skills.size(), build, ms / frames, (double)(s_allocations.load() - before) / frames);
        // The windows go before the data they show. The effects and skill bar are then emptied,
        // because the next count uses the same agent and the same effect ids from 1000 again.
        In([&] {
            FrameDestroy(effects);
            FrameDestroy(bar);
            CharCliBuffReset();
            CharCliBuildReset();
            CharCliAgentSetControlled(0);
        });
    }
};

} // namespace

int main (int argc, char ** argv) {
    testing::InitGoogleTest(&argc, argv);
    Bench bench;
    bench.Begin();
    for (unsigned count : { 10u, 100u, 1000u })
        bench.Hud(count);
    bench.End();
    return 0;
}
