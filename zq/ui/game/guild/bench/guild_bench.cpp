// The guild roster's fill (the window opened on its roster) and a re-sort
// of every category's rows for 10, 100 and 1,000 members, and the
// allocations of a steady frame. Not a test: run it by hand.
#include "zq/ui/game/guild/guild.h"
#include "zq/ui/uitest.h"

#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "zq/guild/cli/guildlocal.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/ui/game/bench/benchalloc.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Counting in doubles keeps the fraction of a millisecond: 1,250 microseconds come out as 1.25,
// where an integer count would need a cast that cuts it to 1.
double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The window's forms, so that the roster has its size and draws.
void RegisterForms () {
    constexpr uint32_t LT = FRAME_FORM_L | FRAME_FORM_T;
    const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 15, nullptr, nullptr, nullptr);
    const FrameFormControl nav[] = { { (uint32_t)GUILD_NAV_CHILD_PAGES, 0, 52, 520, 548, LT, 0, 0 } };
    FrameRegisterForm(scratch, L"GuildNav", { 520, 600 }, 1, nav);
    const FrameFormControl roster[] = { { (uint32_t)GUILD_ROSTER_CHILD_MEMBERS, 4, 4, 500, 500, LT, 0, 0 } };
    FrameRegisterForm(scratch, L"GuildRoster", { 512, 510 }, 1, roster);
    FrameDestroy(scratch);
}

class GuildBench : public uitest::RootInterface {
protected:
    GuildBench() { m_noFrameLimit = true; }
    // A guild of count members over the five ranks, a third of them online.
    static void Fill (unsigned count) {
        GuildCliReset();
        // The name is the one the loop gives to i = 0, whose rank is 5 like playerRank below, so
        // the player is one of the guild's own leaders.
        MissionCliSetCharacterName(L"Member 0");
        uint8_t guid[16] = {};
        guid[0] = 3;
        const GuildRecordFields f = { 3, guid, L"Bench Guild", L"BEN", 45, {}, 4, 0, 0, true, 0, 0, 0, GUILD_TERRITORY_NONE };
        (void)GuildCliStore(f);
        GuildContext & g = GuildCtx();
        g.guildIndex = 3;
        g.playerRank = 5;
        GuildCliCopyPlayerName();
        for (unsigned i = 0; i < count; ++i) {
            GuildMember m = {};
            StrCopy(m.name, (L"Member " + std::to_wstring(i)).c_str(), 20);
            StrCopy(m.displayName, m.name, 20);
            // Member 0 gets 5 outright; after it the ranks cycle, so i = 1, 2, 3, 4, 5 give 2, 3,
            // 4, 5, 1.
            m.rank = i ? 1 + i % 5 : 5;
            m.status = i % 3 == 0 ? 1 : 0;
            // The added 1 keeps an offline member's time above zero, which the member order treats
            // apart. For i = 715, 5005 % 5000 + 1 gives 6 minutes.
            m.offlineMinutes = m.status ? 0 : 1 + i * 7 % 5000;
            GuildCliMemberAdd(m);
        }
        g.dataReady = 1;
    }
};

TEST_F(GuildBench, RosterFillResortAndSteadyFrame) {
    constexpr unsigned ROUNDS = 5, FRAMES = 100;
    In([] { RegisterForms(); });
    std::printf("%8s %12s %12s %14s %16s\n", "members", "fill ms", "re-sort ms", "frame ms", "allocs / frame");
    for (unsigned count : { 10u, 100u, 1000u }) {
        double fill = 0, resort = 0;
        for (unsigned round = 0; round < ROUNDS; ++round) {
            In([&] {
                Fill(count);
                // The clock starts after Fill, so the figure covers building and sizing the window
                // over a roster already in the client, not storing the members.
                const Clock::time_point start = Clock::now();
                const FrameId w = FrameCreate(UiGetRootFrame(), 0, 43, GuildWindowProc, nullptr, nullptr);
                FrameSetRect(w, { 0, 0 }, { 520, 600 });
                fill += Ms(Clock::now() - start);
                const FrameId pages = FrameGetChild(FrameGetChild(w, GUILD_CHILD_CONTENT), GUILD_NAV_CHILD_PAGES);
                const FrameId members = FrameGetChild(CtlPageGetItemFrame(pages, GUILD_PAGE_ROSTER), GUILD_ROSTER_CHILD_MEMBERS);
                const FrameId list = CtlViewGetPage(FrameGetChild(members, GUILD_LIST_CHILD_VIEW));
                const Clock::time_point sorted = Clock::now();
                // Each category holds its own sorted row list, so the sum over the categories is
                // the cost of one re-sort. The frame lookups above fall between the two timings.
                for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
                    CtlFrameListSort(FrameGetChild(c, GUILD_CATEGORY_CHILD_ROWS));
                resort += Ms(Clock::now() - sorted);
            });
            // The window of the last round stays open, because the steady frames below are
            // measured on it.
            if (round + 1 < ROUNDS)
                In([] { FrameDestroy(FrameGetChild(UiGetRootFrame(), 43)); });
        }
        // Ten frames pass uncounted, so that work left over from the fill does not enter the
        // steady figures.
        for (unsigned i = 0; i < 10; ++i)
            Pass(16);
        const unsigned before = s_allocations.load();
        const Clock::time_point start = Clock::now();
        for (unsigned i = 0; i < FRAMES; ++i)
            Pass(16);
        const double frame = Ms(Clock::now() - start) / FRAMES;
        const double allocs = (double)(s_allocations.load() - before) / FRAMES;
        std::printf("%8u %12.3f %12.3f %14.3f %16.1f\n", count, fill / ROUNDS, resort / ROUNDS, frame, allocs);
        // The window goes before the next count, which creates its own under the same child id 43.
        In([] {
            FrameDestroy(FrameGetChild(UiGetRootFrame(), 43));
            GuildCliReset();
        });
    }
}

} // namespace
