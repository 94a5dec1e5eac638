// The game view's steady frame: the view in a game map with its whole HUD
// shown and every floating dialog that opens without a record open, on
// the recording device. Prints the cost of a frame and its allocations
// (none expected), once with the device keeping what it records and once
// with it keeping nothing (then what is counted is the drawing code's
// alone); with ZQ_BENCH_TRACE set, where such a steady frame allocates.
// Not a test: run it by hand.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/bench/benchtrace.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/uitest.h"

#include "base/rtl/err.h"
#include "engine/gr/grtest/grrecord.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charplayer.h"
#include "zq/comm/comm.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/ui.h"

#include "base/rtl/exe/filetestutil.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double Ms (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr unsigned ME = 10;

// The dialogs that open only on a record of their own (the announcement,
// the dye and hair-style windows, the skill tome) or need a pet (the pet
// commanders) stay closed.
bool NeedsRecord (unsigned row) {
    static const unsigned s_rows[] = { 7, 11, 15, 30, 31, 32, 33, 34, 35, 36, 37, 45 };
    for (unsigned r : s_rows)
        if (r == row)
            return true;
    return false;
}

class Bench : public uitest::Interface {
public:
    void TestBody () override {}
    void Begin () { SetUp(); }
    void End () { TearDown(); }

    // The same frames without a view: what the frame loop costs alone.
    void Empty () {
        for (int warm = 0; warm < 60; ++warm)
            Pass(16);
        for (bool keep : { true, false }) {
            GrRecordKeepCalls(keep);
            const Steady s = Frames();
            std::printf("no view, %s: %.3f ms a frame, %.2f allocations a frame\n", Device(keep), s.ms, s.allocations);
        }
        GrRecordKeepCalls(true);
    }

    struct Steady {
        double ms;
        double allocations;
    };
    // 300 frames of 16 ms: a frame's cost and allocations.
    Steady Frames () {
        const unsigned frames = 300;
        Pass(16);
        const unsigned before = s_allocations.load();
        const auto start = Clock::now();
        for (unsigned f = 0; f < frames; ++f)
            Pass(16);
        return { Ms(start) / frames, (double)(s_allocations.load() - before) / frames };
    }
    static const char * Device (bool keep) { return keep ? "recording device" : "device keeping nothing"; }

    void View (unsigned mapKind) {
        FrameId view = 0;
        unsigned open = 0;
        In([&] {
            const EventSize size = { 1280, 1024 };
            EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(size), &size, true, false);
            MissionContext * c = MissionCliContext();
            c->mapKind = mapKind;
            c->missionId = 12;
            for (unsigned pref = 0; pref <= 34; ++pref)
                PrefSetWindowVisible(pref, true);
            const float p[3] = { 0, 0, 0 };
            GmTestAgentSet(ME, p, 100);
            CharCliAgentSetControlled(ME);
            UiGameSetViewParam(0);
            UiGameSetState(UI_GAME_STATE_GAME_VIEW);
            view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
            if (!view)
                return;
            for (unsigned row = 0; row < GM_DIALOGS; ++row) {
                if (NeedsRecord(row))
                    continue;
                open += GmViewOpenDialog(view, row, true, nullptr) != 0;
            }
        });
        if (!view) {
            std::printf("no game view\n");
            return;
        }
        for (int warm = 0; warm < 60; ++warm)
            Pass(16);
        unsigned children = 0;
        In([&] {
            for (FrameId c = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(view, FRAME_REL_NEXT_CHILD, c))
                ++children;
        });
        for (bool keep : { true, false }) {
            GrRecordKeepCalls(keep);
            const Steady s = Frames();
            std::printf("%s, %s: %u dialogs open, %u children: %.3f ms a frame, %.2f allocations a frame\n", mapKind ? "game map" : "outpost", Device(keep), open, children,
                s.ms, s.allocations);
        }
        // With ZQ_BENCH_TRACE set, the call chains of the allocations of
        // as many steady frames on the device keeping nothing.
        if (std::getenv("ZQ_BENCH_TRACE"))
            benchtrace::TracePass([&] { (void)Frames(); });
        if (mapKind)
            Chat();
        GrRecordKeepCalls(true);
        In([&] {
            UiGameSetState(UI_GAME_STATE_LOADING);
            GmTestAgentClear();
            CharCliAgentSetControlled(0);
        });
    }

    // Another player's character before the player says a line, as the
    // server's sends it, and its speech bubble lives and fades: the
    // allocations of the line's arrival and of the frames of its bubble's
    // life (6.4 s, the chat log's line shown meanwhile; on the device keeping
    // nothing), line after line;
    // with ZQ_BENCH_TRACE set, where the third line allocates.
    void Chat () {
        constexpr unsigned PLAYER = 3, AGENT = 21, LIFE_FRAMES = 400;
        // The chat's texts as the data set words them.
        CFileTestDir dir{ L"zq-gmview-bench" };
        const std::wstring path = dir.Path(L"chat.dat");
        In([&] { uitest::UseTexts(path, { { UI_TEXT_LITERAL, L"%str1%" }, { CHAT_TEXT_LINE, L"%str1%: %str2%" } }); });
        In([&] {
            const float p[3] = { 2, 2, 0 };
            GmTestAgentSet(AGENT, p, 100);
            CharCliPlayerAdd(PLAYER, AGENT, L"Wanda Wanderer");
        });
        auto line = [&] (unsigned n) {
            CommMsgChatLine m = { COMM_MSG_CHAT_LINE, 3, PLAYER, L"Wanda Wanderer", {} };
            std::swprintf(m.text, COMM_TEXT_CHARS, L"Lovely weather for a walk, isn't it? (%u)", n % 10);
            const unsigned before = s_allocations.load();
            In([&] { (void)CommCliOnChatLine(nullptr, nullptr, &m, sizeof(m)); });
            const unsigned arrival = s_allocations.load() - before;
            for (unsigned f = 0; f < LIFE_FRAMES; ++f) {
                Pass(16);
                // The string file's reads, on the text engine's time.
                if (n == 1)
                    Settle();
            }
            std::printf("chat line %u: %u allocations as it came, %u in its bubble's life\n", n, arrival, s_allocations.load() - before - arrival);
        };
        const unsigned quiet = s_allocations.load();
        for (unsigned f = 0; f < LIFE_FRAMES; ++f)
            Pass(16);
        std::printf("as many frames without a line: %u allocations\n", s_allocations.load() - quiet);
        for (unsigned n = 1; n <= 2; ++n)
            line(n);
        if (std::getenv("ZQ_BENCH_TRACE"))
            benchtrace::TracePass([&] { line(3); });
        for (unsigned n = 4; n <= 5; ++n)
            line(n);
        In([&] { CharCliReset(); });
    }
};

} // namespace

int main (int argc, char ** argv) {
    testing::InitGoogleTest(&argc, argv);
    ErrSetAssertReportProc([] (const char expr[], const char * file, int line) {
        std::fprintf(stderr, "ASSERT %s %s:%d\n", expr, file, line);
        std::fflush(stderr);
    });
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Bench bench;
    bench.Begin();
    bench.Empty();
    bench.View(MISSION_MAP_OUTPOST);
    bench.View(MISSION_MAP_GAME);
    bench.End();
    MsgChannelDestroyAll();
    return 0;
}
