// The options dialog's costs over the interface's recording device:
// opening the dialog and each page, the graphics page with 10, 100 and
// 1,000 display modes, and the allocations of a steady frame with the
// dialog open. Not a test: it runs in the interface's test harness only to
// have the frames up, and prints its figures.
//   dlgopt_bench (ZQ_BENCH_QUICK=1 for two rounds each)
#include "zq/ui/dialog/dlgopt.h"
#include "zq/ui/dialog/uidlg.h"

#include "zq/ui/uitest.h"

#include "engine/gr/grtest/grrecord.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<unsigned> s_allocations;
} // namespace

extern "C" void * __real_malloc (size_t bytes);
extern "C" void * __real_realloc (void * block, size_t bytes);
extern "C" void * __wrap_malloc (size_t bytes) {
    s_allocations.fetch_add(1);
    return __real_malloc(bytes);
}
extern "C" void * __wrap_realloc (void * block, size_t bytes) {
    s_allocations.fetch_add(1);
    return __real_realloc(block, bytes);
}

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

double Seconds () {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

unsigned s_modeCount;
// Sizes from 800 x 600 up, four rates each.
void AnswerModes (uint32_t, const GrDdiCommand * cmd) {
    if (cmd->type != DDI_CMD_ENUM_MODE)
        return;
    const auto * e = static_cast<const DdiCmdEnumMode *>(cmd);
    if (e->mode >= s_modeCount)
        return;
    *e->width = 800 + 8 * (e->mode / 4);
    *e->height = 600 + 6 * (e->mode / 4);
    *e->colorBits = 32;
    *e->refreshRate = 60 + 15 * (e->mode % 4);
}

class OptionsBench : public uitest::Interface {
protected:
    bool m_quick = GetEnvironmentVariableW(L"ZQ_BENCH_QUICK", nullptr, 0) != 0;
    void SetUp () override {
        uitest::Interface::SetUp();
        GrRecordSetHook(AnswerModes);
    }
    void TearDown () override {
        GrRecordSetHook(nullptr);
        uitest::Interface::TearDown();
    }
    // Milliseconds to create and lay out a frame of the procedure.
    double Open (FrameProc proc, uint32_t style, unsigned rounds) {
        double total = 0;
        for (unsigned i = 0; i < rounds; ++i) {
            In([&] {
                const double start = Seconds();
                const FrameId frame = FrameCreate(UiGetRootFrame(), style, 7, proc, nullptr, nullptr);
                FrameSetRect(frame, { 0, 0 }, { 560, 520 });
                total += Seconds() - start;
                FrameDestroy(frame);
            });
            Pass(16);
        }
        return total * 1000 / rounds;
    }
};

TEST_F(OptionsBench, OpeningThePagesAndASteadyFrame) {
    const unsigned rounds = m_quick ? 2 : 50;
    s_modeCount = 10;
    struct Row {
        const char * name;
        FrameProc proc;
        uint32_t style;
    };
    const Row rows[] = {
        { "dialog (game)", DlgOptionsProc, 0x20 },
        { "dialog (front end)", DlgOptionsProc, 0x1020 },
        { "general page", DlgOptGeneralProc, 0 },
        { "graphics page", DlgOptGrProc, 0 },
        { "sound page", DlgOptSoundProc, 0 },
        { "key page", DlgKeyProc, 0 },
        { "layout page", DlgCustomizeProc, 0 },
    };
    printf("open                 ms\n");
    for (const Row & row : rows)
        printf("%-20s %.3f\n", row.name, Open(row.proc, row.style, rounds));
    printf("graphics page, modes  ms\n");
    for (unsigned modes : { 10u, 100u, 1000u }) {
        s_modeCount = modes;
        printf("%-20u %.3f\n", modes, Open(DlgOptGrProc, 0, rounds));
    }
    s_modeCount = 10;
    FrameId dialog = 0;
    In([&] {
        dialog = FrameCreate(UiGetRootFrame(), 0x20, 7, DlgOptionsProc, nullptr, nullptr);
        FrameSetRect(dialog, { 0, 0 }, { 560, 520 });
    });
    for (unsigned i = 0; i < 10; ++i)
        Pass(16);
    const unsigned frames = m_quick ? 10 : 200;
    const unsigned before = s_allocations.load();
    for (unsigned i = 0; i < frames; ++i)
        Pass(16);
    printf("steady frame, dialog open: %.2f allocations a frame\n", (double)(s_allocations.load() - before) / frames);
    In([&] { FrameDestroy(dialog); });
}

} // namespace
