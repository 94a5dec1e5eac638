// The guild cape page's benchmark: the page's creation with its pickers and
// the 172 emblem cells, the cost of a steady frame and its allocations, and
// a frame after a random design. Not a test: run it by hand.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/guild/cli/guildlocal.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vendortest;

// The double representation keeps the fraction of a millisecond, so a duration of 1,500
// microseconds gives 1.5 and not 1.
double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

class CapeBench : public Vendor {
protected:
    // Set in the constructor, which googletest runs before SetUp, so the flag already holds while
    // the fixture sets itself up.
    CapeBench() { m_noFrameLimit = true; }
};

TEST_F(CapeBench, PageCreationAndSteadyFrames) {
    constexpr unsigned FRAMES = 200;
    constexpr unsigned OWN = 3;
    In([] {
        ItemCliSetGold(100000);
        GuildCape cape = {};
        cape.values[0] = ConstColorGuildPack(8, 12);
        cape.values[3] = 2;
        cape.values[5] = 40;
        uint8_t guid[16] = {};
        guid[0] = OWN;
        // OWN has to agree in four places: the record's index and guid here, and guildIndex and
        // guildGuid below. Otherwise the context would point at a guild other than the one stored.
        const GuildRecordFields f = { OWN, guid, L"Own Guild", L"OWN", 45, cape, 1, 0, 0, true, 0, 0, 0, GUILD_TERRITORY_NONE };
        (void)GuildCliStore(f);
        GuildContext & g = GuildCtx();
        g.guildIndex = OWN;
        g.guildGuid[0] = OWN;
        g.playerRank = 5;
    });
    UiMsgVendorService s = Service(CHAR_TRANSACTION_GUILD_TABARD, true);
    s.value = 2500;
    // Each run opens, measures and destroys its own window, so the first line printed can include
    // one-time work that the later two no longer show.
    for (unsigned run = 0; run < 3; ++run) {
        double openMs = 0;
        unsigned openAllocations = 0;
        In([&] {
            const unsigned before = s_allocations.load();
            const Clock::time_point start = Clock::now();
            const FrameId w = Open({ s });
            FrameSetRect(w, { 0, 0 }, { 470, 400 });
            FrameSetRect(FrameGetChild(w, VN_CHILD_PAGES), { 0, 0 }, { 470, 400 });
            openMs = Ms(Clock::now() - start);
            openAllocations = s_allocations.load() - before;
        });
        // Five frames go unmeasured, to keep work left over from the page's creation out of the
        // steady figures.
        for (unsigned frame = 0; frame < 5; ++frame)
            Pass(16);
        const unsigned before = s_allocations.load();
        const Clock::time_point start = Clock::now();
        for (unsigned frame = 0; frame < FRAMES; ++frame)
            Pass(16);
        const double frameMs = Ms(Clock::now() - start) / FRAMES;
        // The difference of a program-wide counter. 50 allocations over the 200 frames print as
        // 0.25, which is why the division below is done in double.
        const unsigned allocations = s_allocations.load() - before;
        const Clock::time_point randomStart = Clock::now();
        for (unsigned frame = 0; frame < 20; ++frame) {
            // The click lies inside the timed span, so the figure is the design change plus the
            // frame after it.
            In([] { Click(Page(Window(), 0), VN_CAPE_CHILD_RANDOM); });
            Pass(16);
        }
        const double randomMs = Ms(Clock::now() - randomStart) / 20;
        In([] { FrameDestroy(Window()); });
        std::printf("cape page (%u emblem cells): creation %8.3f ms with %u allocations, steady frame %8.4f ms with %5.2f allocations, frame after a random design %8.3f ms\n", ConstGuildGetValidEmblemCount(), openMs, openAllocations, frameMs, (double)allocations / FRAMES, randomMs);
    }
    In([] { GuildCliReset(); });
}

} // namespace
