// The parties list's fill (the party search window opened on it), its
// refilter by district region and the cost and allocations of a steady
// frame, with 10, 100 and 1,000 posted parties. Not a test: run it by
// hand.
#include "zq/ui/game/party/pslocal.h"
#include "zq/ui/uitest.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/party/cli/partylocal.h"
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/gm.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t WINDOW = 0x7d52;

// Converts to fractional milliseconds, so intervals shorter than one millisecond still add to the
// sums and don't round to zero.
double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The answer of the territory hook that the benchmark installs; it is fixed, so each round runs
// under the same territory.
int s_territory = 2;
int Territory () {
    return s_territory;
}

// count posted parties over the five search types, a third of them in
// another district region.
void Fill (unsigned count) {
    // Clearing first keeps the records of the round before from adding to this round's count.
    PartyCliSearchClear();
    TArray<PartySearchEntry *> & entries = PartyCliContext()->search.entries;
    // Slot 0 is held by a null, so the entry with searchId i sits at index i.
    entries.ArrayAdd(nullptr);
    for (unsigned i = 1; i <= count; ++i) {
        // The memory is zeroed, so the fields not set below read as zero.
        auto * e = static_cast<PartySearchEntry *>(MemAlloc(sizeof(PartySearchEntry), MEM_FLAG_ZERO, __FILE__, __LINE__));
        e->searchId = i;
        e->mode = i % 5;
        e->value2 = 1;
        // Region 3 is the one the benchmark sets as its own. With 10 parties, 3, 6 and 9 get
        // region 4 and the other seven get 3.
        e->value3 = i % 3 == 0 ? 4 : 3;
        e->value4 = 1 + i % 4;
        e->value13 = i * 7 % 1000;
        StrCopy(e->description, (L"Party " + std::to_wstring(i)).c_str(), 32);
        StrCopy(e->name, L"Leader", 20);
        e->value10 = 1 + i % 10;
        e->value12 = 20;
        entries.ArrayAdd(e);
    }
}

class PartyBench : public uitest::RootInterface {
protected:
    // Set in the constructor, so that it is in place before the fixture's SetUp runs.
    PartyBench() { m_noFrameLimit = true; }
};

TEST_F(PartyBench, PartiesListFillRefilterAndSteadyFrame) {
    constexpr unsigned ROUNDS = 5, FRAMES = 100;
    In([] {
        PsSetTerritoryProc(Territory);
        MissionCliContext()->districtNumber = 1;
        MissionCliContext()->districtRegion = 3;
        GmContextGet().partySearchTab = PS_LIST_PARTIES;
    });
    std::printf("%8s %12s %14s %14s %16s\n", "parties", "fill ms", "refilter ms", "frame ms", "allocs / frame");
    for (unsigned count : { 10u, 100u, 1000u }) {
        double fill = 0, refilter = 0;
        for (unsigned round = 0; round < ROUNDS; ++round) {
            In([&] {
                // Building the records comes before the clock starts; the fill figure covers only
                // creating the window and setting its rectangle.
                Fill(count);
                const Clock::time_point start = Clock::now();
                const FrameId w = FrameCreate(UiGetRootFrame(), 0, WINDOW, PartySearch, nullptr, nullptr);
                FrameSetRect(w, { 0, 0 }, { 720, 560 });
                fill += Ms(Clock::now() - start);
                // Looked up between the two timed spans, so it counts towards neither.
                const FrameId list = CtlPageGetItemFrame(FrameGetChild(w, PS_CHILD_TABS), PS_LIST_PARTIES);
                const Clock::time_point filtered = Clock::now();
                FrameSendMessage(list, PS_LIST_MSG_REFILTER, nullptr, nullptr);
                refilter += Ms(Clock::now() - filtered);
            });
            // Rounds 0 to 3 destroy their window; round 4 leaves its own open for the steady
            // frames measured below.
            if (round + 1 < ROUNDS)
                In([] { FrameDestroy(FrameGetChild(UiGetRootFrame(), WINDOW)); });
        }
        // Ten untimed passes let the work that follows opening settle before the counters are
        // read.
        for (unsigned i = 0; i < 10; ++i)
            Pass(16);
        const unsigned before = s_allocations.load();
        const Clock::time_point start = Clock::now();
        for (unsigned i = 0; i < FRAMES; ++i)
            Pass(16);
        const double frame = Ms(Clock::now() - start) / FRAMES;
        // The cast comes before the division, so 250 allocations over 100 frames give 2.5 and not
        // 2.
        const double allocs = (double)(s_allocations.load() - before) / FRAMES;
        std::printf("%8u %12.3f %14.3f %14.3f %16.1f\n", count, fill / ROUNDS, refilter / ROUNDS, frame, allocs);
        // The window goes before the entries it lists, and the next count starts with its frame id
        // free.
        In([] {
            FrameDestroy(FrameGetChild(UiGetRootFrame(), WINDOW));
            PartyCliSearchClear();
        });
    }
    In([] { PsSetTerritoryProc(nullptr); });
}

} // namespace
