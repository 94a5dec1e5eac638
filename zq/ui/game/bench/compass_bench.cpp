// The compass's frame cost: 10, 100 and 1,000 agents in range with 100
// markers and 8 drawings of 200 knots, one refill of the minimap window
// as the player crosses a strip, and the allocations of steady frames:
// with the compass shown and hidden, step by step of the frame system's
// frame, less the copies the recording back end makes of what it is
// handed. Not a test: run it by hand.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/compass/compasslocal.h"
#include "zq/ui/uitest.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/writer/grwriter.h"

#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/game/test/gmavdouble.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>


namespace {

using Clock = std::chrono::steady_clock;

// Takes the starting point and reads the clock itself, so it has to be called before any printing
// or cleanup that should stay out of the figure.
double Ms (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The interface fixture, run outside the test runner.
class Bench : public uitest::Interface {
public:
    // googletest leaves TestBody pure virtual; the empty body lets main construct a Bench as an
    // ordinary object.
    void TestBody () override {}
    // The compass's art and the markers' icons, small, in an archive of
    // its own: the bench's frames load no file again.
    void Begin () {
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        // Made the default before the art is written by id and before SetUp, so that the files are
        // in place when the interface starts.
        ArchiveSetDefault(m_archive);
        // The last seven ids, 1000 to 1006, are the icons Create hands out as 1000 + id % 7;
        // change the two together.
        const FileId art[] = { 50465, 50466, 23867, 158487, 111829, 50468, 49225, 256682, 256681, 256680, 111831, 143015, 143016, 143017, 9153, 1000, 1001, 1002, 1003, 1004, 1005, 1006 };
        for (FileId id : art) {
            GrWriterImage image;
            image.tag = "TGA ";
            image.format = GR_FORMAT_ARGB8888;
            image.x = id == 256681 ? 256 : 64;
            image.y = id == 256681 ? 512 : 64;
            image.levels = 1;
            // Four bytes a pixel, all 0xff, make an opaque white image: 16,384 bytes at 64 x 64
            // and 524,288 at 256 x 512.
            image.pixels.assign((size_t)image.x * image.y * 4, 0xff);
            const std::vector<uint8_t> file = GrWriterImageFile(image);
            HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
            if (f) {
                (void)FileWrite(f, file.data(), (unsigned)file.size());
                (void)FileClose(f);
            }
        }
        SetUp();
    }
    // The reverse of Begin: the interface goes down while its archive is still open, and the
    // archive closes before m_dir is destroyed with the Bench.
    void End () {
        TearDown();
        FileTestCloseArchive(m_archive);
    }
    CFileTestDir m_dir{ L"compassbench" };
    HArchive m_archive = nullptr;

    // Set by Create. Steady shows and hides this frame and Refill takes the compass's context from
    // it, so both need Create to have run.
    FrameId m_compass = 0;

    // Sets the display size, places the player as agent 1 at the origin, rings it with markers and
    // creates the compass. The pass at the end runs the new frame once before anything is
    // measured.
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
                // 0.0628 radians an id spreads 100 markers over about one full turn at radius
                // 4000: id 25 is at 1.57 radians, close to (0, 4000), and id 100 is back near
                // (4000, 0).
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
    }

    // Eight party members' drawings of 200 knots each, arriving in
    // batches of 16 as the server relays them (they last five seconds).
    void Drawings () {
        In([&] {
            for (int32_t d = 0; d < 8; ++d)
                for (unsigned first = 0; first < 200; first += 16) {
                    int32_t knots[32];
                    // Twelve batches of 16 cover 192 knots, so the thirteenth, at first = 192,
                    // carries the last 8. The array holds 16 pairs of x and y.
                    const unsigned n = std::min(16u, 200 - first);
                    for (unsigned k = 0; k < n; ++k) {
                        const float a = 0.03f * (float)(first + k) + (float)d;
                        knots[2 * k] = (int32_t)(30 * std::cos(a) * (1 + 0.1f * (float)d));
                        knots[2 * k + 1] = (int32_t)(30 * std::sin(a) * (1 + 0.1f * (float)d));
                    }
                    // Senders are numbered 2 to 9, apart from the player's 1 and the agents from
                    // 100 up. The message points at knots on the stack, which is gone after this
                    // batch, so its values can be read only during the broadcast.
                    UiMsgMinimapDraw draw = { (uint32_t)(2 + d), (uint32_t)d, n, knots };
                    FrameBroadcast(UI_MSG_MINIMAP_DRAW, &draw, nullptr);
                }
        });
    }

    // Places the agents, renews the drawings, lets five frames settle and then measures 100 whole
    // passes. Its agents are removed at the end, so the next count starts without them.
    void Agents (unsigned count) {
        In([&] {
            for (unsigned i = 0; i < count; ++i) {
                // The square root spreads the agents evenly over a disc instead of crowding the
                // middle. Of 100 agents, i = 24 lies at 4400 * sqrt(0.25) = 2200 and the last one
                // at 4400.
                const float a = 2.39996f * (float)i, r = 4400 * std::sqrt((float)(i + 1) / (float)count);
                const float p[3] = { r * std::cos(a), r * std::sin(a), 0 };
                GmTestAgentSet(100 + i, p, 100);
            }
        });
        Drawings();
        for (unsigned warm = 0; warm < 5; ++warm)
            Pass(16);
        const unsigned frames = 100;
        GrRecordClearCalls();
        // The calls were just cleared but the graph samples were not, so their earlier number is
        // kept to be subtracted later.
        const size_t samples = GrRecordGraphSamples().size();
        const unsigned before = s_allocations.load();
        const auto start = Clock::now();
        for (unsigned f = 0; f < frames; ++f)
            Pass(16);
        const double ms = Ms(start);
        const unsigned all = s_allocations.load() - before;
        // Taken as one allocation for each recorded call and each new graph sample; the rest of
        // the total is put down to the program.
        const unsigned recorded = (unsigned)(GrRecordCalls().size() + GrRecordGraphSamples().size() - samples);
        std::printf("%u agents, 100 markers, 8 drawings of 200 knots: %.3f ms a frame (the interface's whole pass), %u allocations in %u frames, %u of them the recording back end's copies, %u the program's\n", count, ms / frames, all, frames, recorded, all - recorded);
        std::fflush(stdout);
        In([&] {
            for (unsigned i = 0; i < count; ++i)
                GmTestAgentRemove(100 + i);
        });
    }

    // Where a steady frame's allocations come from: the whole pass with
    // the compass shown and hidden, and each step of the frame system's
    // frame run by hand, the compass's update among them.
    void Steady () {
        // Sent anew before each measured stretch, since the drawings expire: 5 settling and 100
        // measured frames of 16 ms take 1.68 of their five seconds, but several stretches in a row
        // would outlast them.
        Drawings();
        for (unsigned warm = 0; warm < 5; ++warm)
            Pass(16);
        const unsigned frames = 100;
        unsigned before = s_allocations.load();
        for (unsigned f = 0; f < frames; ++f)
            Pass(16);
        const unsigned shown = s_allocations.load() - before;
        In([&] { FrameShow(m_compass, 0); });
        Drawings();
        for (unsigned warm = 0; warm < 5; ++warm)
            Pass(16);
        before = s_allocations.load();
        for (unsigned f = 0; f < frames; ++f)
            Pass(16);
        // Shown less hidden estimates what the compass adds to a pass. It is shown again below, as
        // the later stretches and Refill work with it visible.
        const unsigned hidden = s_allocations.load() - before;
        In([&] { FrameShow(m_compass, 1); });
        Drawings();
        for (unsigned warm = 0; warm < 5; ++warm)
            Pass(16);
        // The recording back end copies each command buffer it is handed
        // (one allocation a submission; its list keeps its storage once
        // cleared): what is left is the program's own.
        GrRecordClearCalls();
        const size_t samplesBefore = GrRecordGraphSamples().size();
        before = s_allocations.load();
        for (unsigned f = 0; f < frames; ++f)
            Pass(16);
        const unsigned all = s_allocations.load() - before;
        const unsigned submits = (unsigned)GrRecordCalls().size();
        const unsigned samples = (unsigned)(GrRecordGraphSamples().size() - samplesBefore);
        std::printf("steady frames' allocations in %u frames: %u with the compass shown, %u with it hidden; of %u, the recording back end's copies of the %u command buffers submitted and of %u graph samples, %u the program's\n", frames, shown, hidden, all, submits, samples, all - submits - samples);
        // Labels are matched to the steps by position alone. The count calls below must stay in
        // this order and number, because the three arrays take their size from this list.
        static const char * const s_steps[] = { "frame broadcast", "timers", "layout", "mouse", "pre-draw (the compass's update)", "content", "cursor", "draw", "end-of-frame broadcast", "the device's end of frame" };
        Drawings();
        for (unsigned warm = 0; warm < 5; ++warm)
            Pass(16);
        unsigned counts[std::size(s_steps)] = {};
        unsigned stepCopies[std::size(s_steps)] = {};
        unsigned stepSamples[std::size(s_steps)] = {};
        In([&] {
            for (unsigned f = 0; f < frames; ++f) {
                unsigned step = 0;
                // Runs one step and adds its allocations and recorded copies to the totals at the
                // current index, then moves on. The sizes are read outside the counted span, and
                // the closure is passed by its own type, so the wrapper needs no heap of its own.
                auto count = [&] (auto run) {
                    const size_t calls = GrRecordCalls().size(), graph = GrRecordGraphSamples().size();
                    const unsigned start = s_allocations.load();
                    run();
                    counts[step] += s_allocations.load() - start;
                    stepCopies[step] += (unsigned)(GrRecordCalls().size() - calls);
                    stepSamples[step++] += (unsigned)(GrRecordGraphSamples().size() - graph);
                };
                // These calls stand in for Pass, so that allocations can be told apart by step;
                // the totals add up over all 100 frames.
                FrameMsgFrame frame = { 0.016f, 0.016f, nullptr };
                count([&] { CMsg::Broadcast(FRAME_MSG_FRAME, &frame, nullptr); });
                count([&] { IFrameTimersUpdate(0.016f); });
                count([&] { IFrameLayoutPass(); });
                count([&] { IFrameMouseFrameUpdate(); });
                FrameMsgPreDraw preDraw = { 0.016f };
                count([&] { CMsg::Broadcast(FRAME_MSG_PRE_DRAW, &preDraw, nullptr); });
                count([&] { IFrameContentUpdate(0.016f); });
                count([&] { IFrameCursorUpdate(); });
                count([&] { IFrameCacheDraw(0.016f); });
                count([&] { CMsg::Broadcast(FRAME_MSG_END_FRAME, nullptr, nullptr); });
                count([&] { GrDeviceEndFrame(IFrameGetDevice()); });
            }
        });
        for (unsigned i = 0; i < std::size(s_steps); ++i)
            std::printf("  %s: %u (the recording back end's: %u command buffers, %u graph samples)\n", s_steps[i], counts[i], stepCopies[i], stepSamples[i]);
        std::fflush(stdout);
    }

    // Moves the player 3072 units at a time and broadcasts just the pre-draw message, leaving
    // layout and drawing out of the time.
    void Refill () {
        // A step across a strip of the window: one refill and one texture.
        double total = 0;
        unsigned steps = 0;
        In([&] {
            CompassContext * c = CompassFrameGetContext(m_compass);
            // Without a context or a minimap nothing is measured, and the line below prints 0.000
            // ms and 0 of 20 steps.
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
                // Adds 1 when the fill counter changed during the step, however many fills there
                // were. The time is averaged over all 20 steps, refilled or not.
                steps += c->minimap->fills != fills;
            }
        });
        std::printf("a step across a strip of the minimap window: %.3f ms a frame (compass alone), %u of 20 steps refilled\n", total / 20, steps);
        std::fflush(stdout);
    }
};

} // namespace

// Initializes googletest for the fixture but runs no tests; Begin and End call SetUp and TearDown
// by hand.
int main (int argc, char ** argv) {
    testing::InitGoogleTest(&argc, argv);
    Bench bench;
    bench.Begin();
    bench.Create();
    for (unsigned count : { 10u, 100u, 1000u })
        bench.Agents(count);
    bench.Steady();
    // Comes last because it leaves the player far from the origin, at x = 61,440, away from the
    // markers and agents' ring.
    bench.Refill();
    bench.End();
    return 0;
}
