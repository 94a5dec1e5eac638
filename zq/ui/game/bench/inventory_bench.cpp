// The all-bags window's costs with 40, 400 and 4,000 slots over the four
// carried bags, every slot holding an item: its rebuild after a bag change
// (the broadcast and the next frame) and its steady frames, with their
// allocations. Not a test: run it by hand; bench/inventoryimgui.sh runs
// the native reference drawing as many icon cells with counts.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/inventory/invtest.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
using namespace invtest;

double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

constexpr unsigned BAGS = 4;
constexpr unsigned FIRST_ITEM = 100;

class AllBagsBench : public Inventory {
protected:
    AllBagsBench() { m_noFrameLimit = true; }
};

TEST_F(AllBagsBench, RebuildAndFrames) {
    for (unsigned slots : { 40u, 400u, 4000u }) {
        const unsigned perBag = slots / BAGS;
        FrameId window = 0;
        unsigned held = 0;
        In([&] {
            const EventSize size = { 1024, 768 };
            EventRaise(m_context, EVENT_DISPLAY_SIZE, sizeof(size), &size, true, false);
            for (unsigned b = 0; b < BAGS; ++b)
                Bag(b, 10 + b, perBag);
            for (unsigned i = 0; i < slots; ++i) {
                Item(FIRST_ITEM + i, TYPE_PLAIN);
                InBag(FIRST_ITEM + i, i / perBag, i % perBag, 1 + i % 250);
            }
            // A bag holds at most ITEM_BAG_SLOTS_MAX slots: the slots held.
            for (unsigned b = 0; b < BAGS; ++b)
                held += ItemCliGetBagSlotCount(b);
            window = FrameCreate(UiGetGameFrame(), 0, 40, InvAggregateProc, nullptr, nullptr);
            FrameSetRect(window, { 0, 0 }, { 665, 765 });
        });
        for (unsigned frame = 0; frame < 10; ++frame)
            Pass(16);
        // A bag change rebuilds the whole list.
        constexpr unsigned REBUILDS = 10;
        Clock::duration rebuild = {};
        unsigned rebuildAllocations = 0;
        for (unsigned r = 0; r < REBUILDS; ++r) {
            const unsigned before = s_allocations.load();
            const Clock::time_point start = Clock::now();
            In([&] {
                UiMsgBagChange added = { INVENTORY, 0, 10 };
                FrameBroadcast(UI_MSG_BAG_ADDED, &added, nullptr);
            });
            Pass(16);
            rebuild += Clock::now() - start;
            rebuildAllocations += s_allocations.load() - before;
        }
        for (unsigned frame = 0; frame < 10; ++frame)
            Pass(16);
        constexpr unsigned FRAMES = 100;
        const unsigned before = s_allocations.load();
        const Clock::time_point start = Clock::now();
        for (unsigned frame = 0; frame < FRAMES; ++frame)
            Pass(16);
        const double frameMs = Ms(Clock::now() - start) / FRAMES;
        const double frameAllocations = (double)(s_allocations.load() - before) / FRAMES;
        std::printf("all bags %5u slots (%4u held): rebuild %9.3f ms (%u allocations), frame %8.4f ms (%.1f allocations)\n", slots, held, Ms(rebuild) / REBUILDS, rebuildAllocations / REBUILDS, frameMs, frameAllocations);
        In([&] {
            FrameDestroy(window);
            ItemCliRemoveAllBags();
            ItemCliRemoveAllData();
        });
    }
}

} // namespace
