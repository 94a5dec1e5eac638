// The mission map's frame cost: a floating map of 600 by 400 over its
// world with 10, 100 and 1,000 map markers, and an observer's map with 100,
// 1,000 and 10,000 agents in view, and the allocations of steady frames.
// Not a test: run it by hand.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/bench/benchtrace.h"
#include "zq/ui/game/map/maplocal.h"
#include "zq/ui/uitest.h"

#include "engine/frame/frlocal.h"
#include "zq/char/cli/charcompass.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/ui/game/gm.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/game/test/gmflatmap.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

double Ms (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Bench : public uitest::Interface {
public:
    void TestBody () override {}
    // The display size is raised once, before the first map opens, and serves every run until End.
    void Begin () {
        SetUp();
        In([&] {
            const EventSize size = { 1024, 768 };
            EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(size), &size, true, false);
        });
    }
    void End () {
        // Deleted while the interface still stands, and before TearDown. If no map was ever opened
        // the pointer is null and the delete does nothing.
        In([&] { delete m_flat; });
        TearDown();
    }

    FrameId m_map = 0;
    // Owned by the bench: made by the first Open, shared by all later maps and freed in End.
    GmFlatMap * m_flat = nullptr;

    // The mission, the zoom and the focus agent are set before the window is created, so it finds
    // them from its first message. Agent 1 is made again on every call because Close clears the
    // agents.
    void Open (bool observer) {
        In([&] {
            if (!m_flat)
                m_flat = new GmFlatMap;
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
            MissionCliContext()->missionId = 1;
            // Assigned and not merely added, so a plain map after an observer's map loses the
            // flag.
            MissionCliContext()->playerFlags = observer ? PLAYER_FLAG_OBSERVER : 0;
            GmContextGet().mapZoom = 1.0f;
            const float me[3] = { 0, 0, 0 };
            GmTestAgentSet(1, me, 100);
            GmTestSetFocusAgent(1);
            m_map = FrameCreate(UiGetRootFrame(), 0, 40, MapWindow, nullptr, L"MapWindow");
            FrameSetPos(m_map, { 0, 0 });
            FrameSetSize(m_map, { 600, 400 });
        });
        Pass(16);
        In([&] {
            CMapWindow * w = MapWindowGet(m_map);
            // The pass above gives the layout its chance to run. A missing or unsized window is
            // only reported; the run goes on, so look for this line before using the figures.
            if (!w || w->m_size.x != 600)
                std::printf("the map is not laid out\n");
        });
    }
    void Close () {
        In([&] {
            // The window is destroyed first, so it does not see its markers and agents vanish one
            // by one.
            FrameDestroy(m_map);
            CharCliMarkerRemoveAll();
            GmTestAgentClear();
        });
    }

    void Frames (const char * what) {
        for (unsigned warm = 0; warm < 5; ++warm)
            Pass(16);
        const unsigned frames = 100;
        const unsigned before = s_allocations.load();
        const auto start = Clock::now();
        for (unsigned f = 0; f < frames; ++f)
            Pass(16);
        // Taken before the optional trace and the arrow check, so neither adds to the frame time.
        const double ms = Ms(start);
        if (std::getenv("ZQ_BENCH_TRACE")) {
            // The call chains of a steady frame's allocations.
            benchtrace::TracePass([&] { Pass(16); });
        }
        In([&] {
            if (CMapWindow * w = MapWindowGet(m_map))
                if (!w->m_arrowDrawn)
                    std::printf("the map drew no arrow\n");
        });
        std::printf("%s: %.3f ms a frame (the interface's whole pass), %u allocations in %u frames\n", what, ms / frames, s_allocations.load() - before, frames);
        std::fflush(stdout);
    }

    void Markers (unsigned count) {
        Open(false);
        // The client may turn a marker down, so the label gives both the number asked for and the
        // number accepted.
        unsigned held = 0;
        In([&] {
            for (uint32_t id = 1; id <= count; ++id) {
                CharMarker m = {};
                m.id = id;
                // Different rates for the cosine and the sine spread the markers over a square
                // reaching 9,000 each way, instead of around a single circle.
                m.x = 9000 * std::cos(0.01f * (float)id);
                m.y = 9000 * std::sin(0.013f * (float)id);
                m.flags = 1;
                // Seven icon files in turn, 1000 to 1006: id 1 takes 1001 and id 7 takes 1000.
                m.iconFileId = 1000 + id % 7;
                held += CharCliMarkerSet(m) ? 1 : 0;
            }
        });
        char what[96];
        std::snprintf(what, sizeof(what), "%u markers (%u held by the character client)", count, held);
        Frames(what);
        // A marker that changes every frame rebuilds its page.
        In([&] {
            CharMarker m = {};
            m.id = 1;
            m.flags = 1;
            m.iconFileId = 1001;
            CharCliMarkerSet(m);
        });
        Close();
    }

    void Observed (unsigned count) {
        Open(true);
        In([&] {
            for (unsigned i = 0; i < count; ++i) {
                // Each agent turns by a fixed angle, and the square root keeps the density even:
                // of 100 agents, i = 24 lies at 1,500, so a quarter of them fill half the radius.
                // The first is at 300 and the last at 3,000, and a larger count packs the same
                // disc more tightly.
                const float a = 2.39996f * (float)i, r = 3000 * std::sqrt((float)(i + 1) / (float)count);
                const float p[3] = { r * std::cos(a), r * std::sin(a), 0 };
                // Ids start at 100, clear of the focus agent 1 that Open placed at the centre.
                GmTestAgentSet(100 + i, p, 100);
            }
        });
        char what[96];
        std::snprintf(what, sizeof(what), "%u observed agents (7 filters each)", count);
        Frames(what);
        Close();
    }
};

} // namespace

int main (int argc, char ** argv) {
    testing::InitGoogleTest(&argc, argv);
    Bench bench;
    bench.Begin();
    // Every count opens and closes a map of its own, so no markers or agents carry over to the
    // next.
    for (unsigned count : { 10u, 100u, 1000u })
        bench.Markers(count);
    for (unsigned count : { 100u, 1000u, 10000u })
        bench.Observed(count);
    bench.End();
    return 0;
}
