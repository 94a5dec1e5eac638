// The trader's and crafter's benchmark: the trader-sell page's opening
// with 10, 100 and 1,000 eligible stacks (its cells, the estimate queue
// and the requests it makes; no server answers), and the crafter's
// recalculation after a bag change with 1,000 material stacks carried.
// Not a test: run it by hand.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "zq/pref/pref.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vendortest;

// Takes a finished duration, so the caller decides where the interval ends.
double Ms (Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Fill and Empty work as a pair: each count fills the bags, measures, and empties them before the
// next count uses the same ids.
class TraderBench : public Vendor {
protected:
    // With the frame limit off every pass runs a frame, so time divided by passes is the cost of a
    // frame.
    TraderBench() { m_noFrameLimit = true; }

    // count stacks over the five bags, each made by make.
    template <class T>
    void Fill (unsigned count, T make) {
        In([&] {
            for (unsigned bag = 0; bag < ITEM_BASIC_BAG_SLOTS; ++bag) {
                PrefSetFlag(VnBagSlotGetPref(bag), 1);
                // The division rounds down and the extra slot takes the remainder. With five bags,
                // 1,000 stacks give 201 slots a bag, and the highest position used is 199.
                Bag(bag, 3900 + bag, count / ITEM_BASIC_BAG_SLOTS + 1);
            }
            for (unsigned i = 0; i < count; ++i) {
                // The item is made before it is placed. Stack 7 gets id 2007 and goes to bag 2,
                // position 1, with a last argument of 3.
                make(2000 + i, i);
                InBag(2000 + i, i % ITEM_BASIC_BAG_SLOTS, i / ITEM_BASIC_BAG_SLOTS, 1 + i % 5);
            }
        });
    }
    void Empty () {
        In([] {
            ItemCliRemoveAllBags();
            ItemCliRemoveAllData();
            ItemCliRemoveAllDetails();
            ItemCliRemoveAllElements();
        });
    }
};

TEST_F(TraderBench, TraderSellOpening) {
    for (unsigned count : { 10u, 100u, 1000u }) {
        // The 14 given to every item is the same number the service carries below as its trader
        // class.
        Fill(count, [] (uint32_t id, unsigned) { Item(id, 5, ITEM_FLAG_STACKABLE, 14); });
        double openMs = 0;
        unsigned allocations = 0;
        In([&] {
            UiMsgVendorService s = Service(CHAR_TRANSACTION_TRADE_SELL, true);
            const uint32_t traderClass = 14;
            // Copies the integer's bytes as they are, with no conversion to the field's own type.
            std::memcpy(&s.factor, &traderClass, sizeof(traderClass));
            s.count = 1;
            const unsigned before = s_allocations.load();
            const Clock::time_point start = Clock::now();
            Open({ s });
            // The clock is read before the counter, so reading the counter adds nothing to the
            // opening time.
            openMs = Ms(Clock::now() - start);
            allocations = s_allocations.load() - before;
        });
        for (unsigned frame = 0; frame < 5; ++frame)
            Pass(16);
        const Clock::time_point start = Clock::now();
        for (unsigned frame = 0; frame < 50; ++frame)
            Pass(16);
        const double frameMs = Ms(Clock::now() - start) / 50;
        // The window goes before Empty removes the items it was opened on.
        In([] { FrameDestroy(Window()); });
        std::printf("trader sell %5u stacks: opening %9.3f ms (%u allocations), frame %8.4f ms\n", count, openMs, allocations, frameMs);
        Empty();
    }
}

TEST_F(TraderBench, CrafterRecalculationOnABagChange) {
    constexpr unsigned STACKS = 1000, CHANGES = 50;
    Fill(STACKS, [] (uint32_t id, unsigned i) {
        Item(id, 1, ITEM_FLAG_STACKABLE, ITEM_TYPE_ELEMENT_MATERIAL);
        // Stack 2000 + i holds element i % ITEM_ELEMENTS. The loop over the changes below relies
        // on this to find the stacks of one element.
        ItemCliSetElement(id, i % ITEM_ELEMENTS);
    });
    std::vector<uint32_t> crafted;
    double changeMs = 0, openMs = 0;
    In([&] {
        ItemCliSetGold(100000);
        // The crafted ids start at 5000, clear of the stacks at 2000 to 2999 and the bags from
        // 3900. The second formula argument cycles through 1 to 4.
        for (uint32_t i = 0; i < 20; ++i) {
            Item(5000 + i, 1);
            ItemCliSetFormula(5000 + i, 1 + i % 4, 1);
            crafted.push_back(5000 + i);
        }
        const Clock::time_point open = Clock::now();
        const FrameId w = Open({ Service(CHAR_TRANSACTION_CRAFT, true, crafted) });
        openMs = Ms(Clock::now() - open);
        CtlFrameListSetSelection(CtlViewGetPage(FrameGetChild(Page(w, 0), VN_CRAFT_CHILD_LIST)), (int32_t)crafted[0]);
        const Clock::time_point start = Clock::now();
        for (unsigned c = 0; c < CHANGES; ++c) {
            // A stack of element 5 grows: its list reorders and every cell
            // that uses element 5 recalculates.
            const uint32_t id = 2000 + 5 + ITEM_ELEMENTS * (c % 20);
            // Stepping the id by ITEM_ELEMENTS stays on the same element. Bag and position are
            // passed back unchanged, so only the last value differs. It cycles through 1, 4, 7 up
            // to 19, and since 20 is no multiple of 7, a stack met again gets another value: id
            // 2005 gets 1, then 19, then 16.
            ItemCliSetPlace(id, { INVENTORY, ItemCliGetBagSlot(id), ItemCliGetBagPosition(id), ITEM_EQUIP_SLOTS, 1 + (c % 7) * 3 });
        }
        // No pass runs inside the timed loop, so this is the work the item calls trigger directly,
        // without drawing.
        changeMs = Ms(Clock::now() - start) / CHANGES;
        FrameDestroy(w);
    });
    std::printf("crafter with %u stacks: opening %9.3f ms, recalculation after a bag change %8.4f ms\n", STACKS, openMs, changeMs);
    Empty();
}

} // namespace
