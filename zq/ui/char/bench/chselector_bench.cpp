// The pre-game scene's character cards, frame by frame: a selector of 10,
// 100 and 254 characters, each with its preview model, 8 cards visible
// and each visible card's preview rendered into its target, the previews
// advanced as the scene advances them, the carousel's step and drawing;
// the frame's cost and a steady frame's allocations (with the records
// the recording back end allocates, one a command, and the cards drawn
// into targets). Not a test: it runs in the interface's test harness (the
// graphics core's recording back end, its record emptied between frames)
// and prints its figures.
//   chselector_bench (ZQ_BENCH_QUICK=1 for a few rounds)
#include "zq/ui/game/bench/benchalloc.h"

#include "zq/ui/char/uichmodel.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/char/uichtest.h"
#include "zq/ui/test/uicompositedouble.h"
#include "zq/ui/test/uimodelfile.h"
#include "zq/ui/ui.h"
#include "zq/ui/uitest.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/writer/grwriter.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr FileId CHARACTER_FILE = 0x7a001;
constexpr FileId CHARACTER_ART = 0x7b001;

double Seconds () {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

void Store (FileId id, const std::vector<uint8_t> & bytes) {
    HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
    if (f) {
        (void)FileWrite(f, bytes.data(), (unsigned)bytes.size());
        (void)FileClose(f);
    }
}

// With ZQ_BENCH_TRACE set, the return addresses of a steady frame's
// allocations are printed (for addr2line); those under the device's
// submit are the recording back end's.
constexpr unsigned TRACE_DEPTH = 10, TRACE_MAX = 128;
void * s_trace[TRACE_MAX][TRACE_DEPTH];
unsigned s_traced;
void TraceAllocation () {
    if (s_traced < TRACE_MAX)
        RtlCaptureStackBackTrace(2, TRACE_DEPTH, s_trace[s_traced], nullptr);
    ++s_traced;
}

// The previews, advanced each frame as the scene advances them.
std::vector<UiCharModel *> s_previews;
TArray<HGrModel> s_drawn{ 64 };
unsigned s_frames;

int32_t SceneProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, FRAME_MSG_PRE_DRAW);
    else if (hdr.msgId == FRAME_MSG_PRE_DRAW && msg) {
        const float seconds = static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds;
        ++s_frames;
        ModelAdvanceTime(seconds);
        for (UiCharModel * preview : s_previews) {
            UiCharModelApplyEffect(preview);
            UiCharModelUpdate(preview, seconds, &s_drawn);
        }
        s_drawn.ArraySetCount(0);
    }
    return FrameDefProc(hdr, msg, result);
}

class ChSelectorBench : public uitest::Interface {
protected:
    CFileTestDir m_dir{ L"chselbench" };
    HArchive m_archive = nullptr;

    // One pass of the frame system, as the program draws a frame: layout,
    // pre-draw, content and the draw; the record emptied after it.
    void Frame (float seconds) {
        In([&] {
            (void)GrDeviceValidate(m_device);
            IFrameLayoutPass();
            FrameMsgPreDraw preDraw = { seconds };
            CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr);
            IFrameContentUpdate(seconds);
            const uint32_t black = 0xff000000;
            GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &black);
            IFrameCacheDraw(seconds);
            GrDeviceEndFrame(m_device);
        });
    }
};

TEST_F(ChSelectorBench, FrameCostOf10100And254Cards) {
    const bool quick = GetEnvironmentVariableW(L"ZQ_BENCH_QUICK", nullptr, 0) != 0;
    ErrSetAssertReportProc([] (const char expr[], const char * file, int line) {
        std::fprintf(stderr, "ASSERT %s %s:%d\n", expr, file, line);
        std::fflush(stderr);
    });
    int error = 0;
    m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(m_archive) << error;
    ArchiveSetDefault(m_archive);
    {
        GrWriterImage image;
        image.tag = "TGA ";
        image.format = GR_FORMAT_ARGB8888;
        image.x = image.y = 8;
        image.levels = 1;
        image.pixels.assign(8 * 8 * 4, 0xc0);
        Store(CHARACTER_ART, GrWriterImageFile(image));
        Store(CHARACTER_FILE, uitest::ModelFileBytes(CHARACTER_ART, { uitest::ModelUpright(-15, 15, 0, 70) }));
    }
    uitest::CompositeDoubleSetPlayerModel(CHARACTER_FILE);
    In([&] {
        // A device that renders into textures: the cards' previews are
        // drawn into their targets.
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 792);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 536);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, 19, 0x80000);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(m_device);
        if (!(GrDeviceGetMetric(m_device, 19) & 0x80000))
            printf("(the device renders into no textures: the cards keep their art)\n");
    });
    printf("cards  frame us  allocations  recorded  targets  pre-draws (a steady frame)\n");
    for (const unsigned n : { 10u, 100u, 254u }) {
        FrameId scene = 0;
        In([&] {
            scene = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 40, SceneProc, nullptr, nullptr);
            const FrameId selector = FrameCreate(scene, 0, 0, UiChSelectorProc, nullptr, L"Selector");
            FrameSetRect(selector, { 0, 100 }, { 792, 336 });
            std::vector<CharacterInfo> infos(n);
            for (unsigned i = 0; i < n; ++i) {
                infos[i] = uichtest::Character((L"Character" + std::to_wstring(i)).c_str(), 0);
                UiCharModel * preview = UiCharModelCreate();
                UiCharModelAddRef(preview);
                (void)UiCharModelSetAppearance(preview, 0x1234 + i);
                s_previews.push_back(preview);
                UiChSlotPair pair = { &infos[i], preview };
                FrameSendMessage(selector, UICH_SELECTOR_MSG_ADD, &pair, nullptr);
            }
            FrameSendMessage(selector, UICH_SELECTOR_MSG_SELECT, const_cast<wchar_t *>(infos[n / 2].characterName), nullptr);
        });
        for (unsigned i = 0; i < 120; ++i) {
            Frame(1.0f / 60);
            GrRecordClearCalls();
        }
        const unsigned rounds = quick ? 50 : 2000;
        double spent = 0;
        for (unsigned i = 0; i < rounds; ++i) {
            const double start = Seconds();
            Frame(1.0f / 60);
            spent += Seconds() - start;
            GrRecordClearCalls();
        }
        // The recording back end allocates a record for each command it
        // receives: those are counted apart.
        const unsigned before = s_allocations.load();
        const unsigned frames = s_frames;
        const bool trace = GetEnvironmentVariableW(L"ZQ_BENCH_TRACE", nullptr, 0) != 0;
        s_traced = 0;
        if (trace)
            s_allocationHook = TraceAllocation;
        Frame(1.0f / 60);
        s_allocationHook = nullptr;
        const unsigned allocations = s_allocations.load() - before;
        const unsigned recorded = (unsigned)GrRecordCalls().size();
        unsigned targets = 0;
        for (uint32_t type : GrRecordTypes())
            targets += type == DDI_CMD_SET_RENDER_TARGET;
        GrRecordClearCalls();
        printf("%5u  %8.2f  %11u  %8u  %7u  %u\n", n, spent / rounds * 1e6, allocations, recorded, targets / 2, s_frames - frames);
        for (unsigned i = 0; trace && i < TRACE_MAX && i < s_traced; ++i) {
            printf("allocation %u:", i);
            for (unsigned d = 0; d < TRACE_DEPTH && s_trace[i][d]; ++d)
                printf(" %p", s_trace[i][d]);
            printf("\n");
        }
        In([&] {
            FrameDestroy(scene);
            for (UiCharModel * preview : s_previews)
                UiCharModelRelease(preview);
            s_previews.clear();
        });
    }
    In([] { ModelShutdown(); });
    uitest::CompositeDoubleSetPlayerModel(0);
    FileTestCloseArchive(m_archive);
}

} // namespace
