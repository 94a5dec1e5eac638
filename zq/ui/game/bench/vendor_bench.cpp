// The vendor window's benchmark: the merchant's buy list and the player's
// sell inventory with 10, 100 and 1,000 rows, the window's opening, the
// cost of a frame and the allocations of steady frames. Not a test: run it
// by hand.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/vendor/vendortest.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vendortest;

double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

class VendorBench : public Vendor {
protected:
    // Every pass runs a frame.
    VendorBench() { m_noFrameLimit = true; }

    // count items of the merchant's and as many of the player's, spread
    // over the five bags.
    void Fill (unsigned count, std::vector<uint32_t> * goods) {
        In([&] {
            ItemCliSetGold(100000);
            for (unsigned bag = 0; bag < ITEM_BASIC_BAG_SLOTS; ++bag) {
                PrefSetFlag(VnBagSlotGetPref(bag), 1);
                Bag(bag, 3900 + bag, count / ITEM_BASIC_BAG_SLOTS + 1);
            }
            for (unsigned i = 0; i < count; ++i) {
                Item(1000 + i, 1 + i % 50, i % 3 ? 0 : ITEM_FLAG_STACKABLE);
                goods->push_back(1000 + i);
                Item(2000 + i, 1 + i % 40);
                InBag(2000 + i, i % ITEM_BASIC_BAG_SLOTS, i / ITEM_BASIC_BAG_SLOTS, 1 + i % 5);
            }
        });
    }
    void Empty () {
        In([] {
            ItemCliRemoveAllBags();
            ItemCliRemoveAllData();
            ItemCliRemoveAllDetails();
        });
    }
};

TEST_F(VendorBench, BuyListAndSellInventory) {
    constexpr unsigned FRAMES = 200;
    for (unsigned count : { 10u, 100u, 1000u }) {
        std::vector<uint32_t> goods;
        Fill(count, &goods);
        for (unsigned tab = 0; tab < 2; ++tab) {
            double openMs = 0;
            In([&] {
                const Clock::time_point start = Clock::now();
                const FrameId w = Open({ Service(CHAR_TRANSACTION_BUY, true, goods), Service(CHAR_TRANSACTION_SELL, false) });
                FrameSetRect(w, { 0, 0 }, { 480, 400 });
                FrameSetRect(FrameGetChild(w, VN_CHILD_PAGES), { 0, 0 }, { 480, 400 });
                FrameSendMessage(FrameGetChild(w, VN_CHILD_PAGES), CTL_PAGE_MSG_SELECT, reinterpret_cast<void *>((uintptr_t)tab), nullptr);
                if (tab == 0)
                    CtlFrameListSetSelection(CtlViewGetPage(FrameGetChild(Page(w, 0), VN_BUY_CHILD_LIST)), (int32_t)goods[0]);
                openMs = Ms(Clock::now() - start);
            });
            // Settle, then steady frames.
            for (unsigned frame = 0; frame < 5; ++frame)
                Pass(16);
            const unsigned before = s_allocations.load();
            const Clock::time_point start = Clock::now();
            for (unsigned frame = 0; frame < FRAMES; ++frame)
                Pass(16);
            const double frameMs = Ms(Clock::now() - start) / FRAMES;
            const unsigned allocations = s_allocations.load() - before;
            // A frame after the gold changed: every buy cell follows it.
            const Clock::time_point goldStart = Clock::now();
            for (unsigned frame = 0; frame < 20; ++frame) {
                In([frame] { ItemCliSetGold(50000 + frame); });
                Pass(16);
            }
            const double goldMs = Ms(Clock::now() - goldStart) / 20;
            In([] { FrameDestroy(Window()); });
            std::printf("%s %5u rows: opening %9.3f ms, steady frame %8.4f ms with %5.2f allocations, frame after a gold change %8.3f ms\n", tab ? "sell inventory" : "buy list      ", count, openMs, frameMs, (double)allocations / FRAMES, goldMs);
        }
        Empty();
    }
}

} // namespace
