// The template load window's opening on 10, 100 and 1,000 skill templates
// (the folder scan, the reads of the templates the list checks, the sort)
// and its steady frame. Not a test: run it by hand.
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/templates/templatestest.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

class TemplatesBench : public templatestest::TemplateWindow {
protected:
    // Every pass runs a frame.
    TemplatesBench() { m_noFrameLimit = true; }
    // count templates in the top folder, every tenth of another profession.
    void Fill (unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            Write(L"Build " + std::to_wstring(i), templatestest::SkillCode(i % 10 ? 1 : 2));
    }
};

TEST_F(TemplatesBench, LoadWindowOpening) {
    constexpr unsigned ROUNDS = 5, FRAMES = 200;
    unsigned written = 0;
    for (unsigned count : { 10u, 100u, 1000u }) {
        Fill(count);
        written = count;
        double open = 0, best = 1e9, scan = 0, reads = 0;
        for (unsigned round = 0; round < ROUNDS; ++round) {
            In([&] {
                // The parts alone: the folder scan, then the first read of
                // every template.
                AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
                Clock::time_point start = Clock::now();
                AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
                scan += Ms(Clock::now() - start);
                start = Clock::now();
                AccountTemplateDataSkill r;
                unsigned error;
                for (unsigned id = 0; AccountCliTemplateNext(ACCOUNT_TEMPLATE_TYPE_SKILL, L"\\", &id);)
                    (void)AccountCliTemplateGetSkill(id, &r, &error);
                reads += Ms(Clock::now() - start);
            });
            In([&] {
                AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
                UiMsgTemplatesOpenLoad param = { ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER };
                const Clock::time_point start = Clock::now();
                const FrameId f = FrameCreate(UiGetRootFrame(), 0, WINDOW, TemplatesLoadProc, &param, nullptr);
                FrameSetRect(f, { 0, 0 }, { 400, 600 });
                const double ms = Ms(Clock::now() - start);
                open += ms;
                best = ms < best ? ms : best;
                FrameDestroy(f);
            });
        }
        // A steady frame with the window open.
        In([&] {
            UiMsgTemplatesOpenLoad param = { ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER };
            FrameCreate(UiGetRootFrame(), 0, WINDOW, TemplatesLoadProc, &param, nullptr);
        });
        Pass(16);
        const Clock::time_point start = Clock::now();
        for (unsigned frame = 0; frame < FRAMES; ++frame)
            Pass(16);
        const double frameMs = Ms(Clock::now() - start) / FRAMES;
        In([] { FrameDestroy(Window()); });
        std::printf("templates %5u: scan %8.3f ms, reads %8.3f ms; window opening %8.3f ms (best of %u %8.3f ms), steady frame %7.4f ms\n", written, scan / ROUNDS, reads / ROUNDS, open / ROUNDS, ROUNDS, best, frameMs);
    }
}

} // namespace
