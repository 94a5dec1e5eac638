// A PvP item page refilled from the catalogue (the item list and three
// upgrade lists) and a steady frame's allocations. Not a test: run it by
// hand.
#include "zq/ui/game/pvpitem/pvpitem.h"
#include "zq/ui/uitest.h"

#include "engine/frame/frlocal.h"
#include "zq/account/cli/accountcli.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/bench/benchtrace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

using Clock = std::chrono::steady_clock;

double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

constexpr unsigned PLAYER = 7;

class PvpBench : public uitest::RootInterface {
protected:
    // Set in the constructor, which GoogleTest runs before SetUp, so the base fixture already
    // finds the value there.
    PvpBench() { m_noFrameLimit = true; }
};

TEST_F(PvpBench, APageRefills) {
    constexpr unsigned ROUNDS = 20, FRAMES = 200;
    FrameId page = 0;
    In([&] {
        CharCliAgentSetControlled(PLAYER);
        ItemCliSetInventory(PLAYER);
        CharCliSetPlayerFlags(1u << 11);
        uint32_t words[ACCOUNT_PVP_UNLOCK_WORDS];
        // With every bit set, no upgrade row covered by the account's words is locked.
        std::fill(std::begin(words), std::end(words), 0xffffffffu);
        AccountCliSetPvpUnlocks(ACCOUNT_PVP_UNLOCK_WORDS, words);
        ItemEquipTemplate t = {};
        t.count = 1;
        // One template entry for slot 4 with item row 67 and no upgrades. Page kind 3, created
        // below, is the page of that slot.
        t.entry[0] = { 4, 67, 0, {}, 0 };
        ItemCliSetEquipTemplate(PLAYER, t);
        PvpPageCreate create = { PLAYER, 3 };
        page = FrameCreate(UiGetRootFrame(), 0, 46, PvpItemPageProc, &create, nullptr);
        FrameSetPos(page, { 0, 0 });
        FrameSetSize(page, { 600, 500 });
    });
    double refill = 0;
    for (unsigned round = 0; round < ROUNDS; ++round)
        In([&] {
            // A profession change makes every list refill.
            CharCliAgentSetProfessions(PLAYER, 1 + round % 2, 0);
            // The clock starts after the profession change, so work done inside that call is not
            // counted. The layout pass is counted, since new entries have to be laid out before
            // they can be shown.
            const Clock::time_point start = Clock::now();
            FrameSendMessage(page, PVP_PAGE_MSG_REFRESH, nullptr, nullptr);
            IFrameLayoutPass();
            refill += Ms(Clock::now() - start);
        });
    // The refills' texts and icons settle first.
    for (unsigned i = 0; i < 100; ++i)
        Pass(16);
    // The counter is read after the settling frames, so their allocations and those of the refills
    // stay out of the difference.
    const unsigned before = s_allocations.load();
    const Clock::time_point start = Clock::now();
    for (unsigned i = 0; i < FRAMES; ++i)
        Pass(16);
    // The mean over 200 frames, each advanced by the same 16, so the figure does not depend on how
    // fast the loop runs.
    const double frame = Ms(Clock::now() - start) / FRAMES;
    if (std::getenv("ZQ_BENCH_TRACE")) {
        // The call chains of steady frames' allocations.
        benchtrace::TracePass([&] {
            for (unsigned i = 0; i < 40; ++i)
                Pass(16);
        });
    }
    std::printf("pvp item page: refill %.3f ms, frame %.3f ms, %.1f allocations a frame\n", refill / ROUNDS, frame, (double)(s_allocations.load() - before) / FRAMES);
    // The page goes first, while the agent, inventory and unlocks it reads still exist. The resets
    // then find no live page, and nothing is left set for whatever runs next in the process.
    In([&] {
        FrameDestroy(page);
        CharCliBuildReset();
        CharCliSetPlayerFlags(0);
        ItemCliSetInventory(0);
        CharCliAgentSetControlled(0);
        AccountCliPvpUnlocksReset();
    });
}

} // namespace
