// The bag panel against the loopback game server: a book page dropped on
// one of its slots becomes the request that takes the page out of the book.
#include "zq/ui/game/guild/guildtest.h"
#include "zq/ui/game/inventory/inv.h"

#include "zq/item/cli/itemcli.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t PANEL = 61;
constexpr unsigned INVENTORY = 900;
constexpr unsigned BAG_ITEM = 610;
constexpr unsigned BOOK_ITEM = 120;

class BagWire : public guildtest::Guild {
protected:
    void TearDown () override {
        In([] {
            if (const FrameId p = FrameGetChild(UiGetRootFrame(), PANEL))
                FrameDestroy(p);
            ItemCliRemoveAllBags();
            ItemCliRemoveAllData();
        });
        guildtest::Guild::TearDown();
    }
    // The page requests (0x6e) the server received.
    std::vector<std::vector<uint32_t>> PageRequests (unsigned expect) {
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        std::vector<std::vector<uint32_t>> out;
        auto collect = [&] {
            out.clear();
            for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
                std::vector<uint32_t> r(8);
                const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
                r.resize((bytes + 3) / 4);
                if (!r.empty() && r[0] == 0x6e)
                    out.push_back(r);
            }
            return expect && out.size() >= expect;
        };
        if (expect)
            EXPECT_TRUE(Pump(collect));
        else {
            Settle(20);
            collect();
        }
        return out;
    }
};

} // namespace

TEST_F(BagWire, ABookPageDroppedOnASlotNamesTheBagByItsId) {
    uint32_t bagId = 0;
    In([&] {
        ItemCliSetInventory(INVENTORY);
        ASSERT_TRUE(ItemCliSetData(BAG_ITEM, { 9001, ITEM_TYPE_BAG, 0, 0, 0, 0 }));
        ASSERT_TRUE(ItemCliAddBag(1, { 0x71, BAG_ITEM, 10 }));
        bagId = ItemCliGetBagIdOfSlot(1);
        ASSERT_NE(bagId, 1u);
        const FrameId panel = FrameCreate(UiGetRootFrame(), 0, PANEL, InvBagProc, reinterpret_cast<void *>((uintptr_t)1), nullptr);
        const FrameId slot = FrameGetChild(panel, INV_BAG_CHILD_FIRST_SLOT + 3);
        ASSERT_TRUE(slot);
        uint32_t page[2] = { BOOK_ITEM, 2 };
        FrameNotifyParent(slot, INV_SLOT_NOTIFY_BOOK_PAGE, 0, page);
        // A page past any book is refused.
        uint32_t past[2] = { BOOK_ITEM, ITEM_BOOK_PAGES_MAX };
        FrameNotifyParent(slot, INV_SLOT_NOTIFY_BOOK_PAGE, 0, past);
    });
    const auto requests = PageRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    // {book item, page index, bag id, slot}.
    EXPECT_EQ(requests[0], (std::vector<uint32_t>{ 0x6e, BOOK_ITEM, 2, bagId, 3 }));
}
