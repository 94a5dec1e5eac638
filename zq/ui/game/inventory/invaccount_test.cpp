// The account storage window and its material pane, under the root on the
// loopback game server: gold moves as item message 0x83, panes and tabs,
// and the material pane's drops as move requests.
#include "zq/ui/game/inventory/invaccount.h"

#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/gmgoldsplit.h"
#include "zq/ui/game/inventory/invelementbag.h"
#include "zq/ui/game/inventory/invtest.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/frame/frlocal.h"
#include "zq/pref/pref.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vendortest::VendorOnline;

// Drives the storage window and the material pane through frame messages and checks three kinds of
// result: the state of child frames, the move requests a holder frame records, and the gold
// messages the loopback server received. In the fixture cases, work on frames and items runs
// inside In, while Moves enters In itself and lets time pass, so calls to it stand outside those
// blocks. Item amounts, bags and the pane preference outlive a window, so TearDown and some cases
// put them back. The server answers no gold request, so the amounts held change only where a case
// sets them.
constexpr int32_t STORAGE_WINDOW = 47;
constexpr unsigned FIRST = ITEM_STORAGE_BAG_SLOT_FIRST;

// Filters the shared log down to the move requests, in the order they were heard. The words
// compared below are item, bag slot, position and whether a count is to be asked for.
std::vector<std::vector<uint32_t>> MoveRequests () {
    std::vector<std::vector<uint32_t>> out;
    for (const invtest::Heard & h : invtest::Log())
        if (h.msgId == UI_MSG_MOVE_ITEM_REQUEST)
            out.push_back(h.words);
    return out;
}

// Adds to the online fixture a holder frame that hears move requests, plus helpers that open the
// window and read back what it did.
class Storage : public VendorOnline {
protected:
    FrameId m_holder = 0;
    void SetUp () override {
        VendorOnline::SetUp();
        // The log is shared between cases, so requests left from an earlier one would otherwise
        // show up in MoveRequests.
        invtest::Log().clear();
        In([&] {
            // The holder has to exist and be subscribed before a case drops an item, or the
            // request would not reach the log.
            m_holder = FrameCreate(UiGetRootFrame(), 0, invtest::HOLDER, invtest::HolderProc, nullptr, L"Holder");
            FrameSubscribe(m_holder, UI_MSG_MOVE_ITEM_REQUEST);
            PrefSetValue(INV_ACCOUNT_PREF_PAGE, 0);
        });
    }
    // Undoes the case before the base fixture goes down: first the window, if the case left one
    // open, then the holder, then the item state and the preference that the next case would
    // inherit.
    void TearDown () override {
        In([&] {
            if (const FrameId w = Storage::Window())
                FrameDestroy(w);
            FrameDestroy(m_holder);
            ItemCliSetStorageGold(0);
            // One pane is the lowest count the item client keeps, as the clamping case further
            // down shows.
            ItemCliSetStorageBagCount(1);
            ItemCliRemoveAllElements();
            PrefSetValue(INV_ACCOUNT_PREF_PAGE, 0);
        });
        VendorOnline::TearDown();
    }
    static FrameId Window () {
        return FrameGetChild(UiGetRootFrame(), STORAGE_WINDOW);
    }
    // Opens the window under its fixed child id, which is how Window finds it again. The record
    // lives on this stack frame, so its pointer is good only while FrameCreate runs.
    static FrameId Open (uint32_t materials, uint32_t extra) {
        UiMsgStorageOpen open = { 0, materials, extra };
        return FrameCreate(UiGetRootFrame(), 0, STORAGE_WINDOW, InvAccountProc, &open, L"InvAccount");
    }
    static FrameId Pages (FrameId w) {
        return FrameGetChild(w, INV_ACCOUNT_CHILD_PAGES);
    }
    // Asks the paged control for the current page code. The -1 stays if nothing answers, and it
    // matches no page code, so a missing control cannot pass for pane 0.
    static int32_t Selected (FrameId w) {
        int32_t code = -1;
        FrameSendMessage(Pages(w), CTL_PAGE_MSG_GET_CODE, nullptr, &code);
        return code;
    }
    // The storage bags in slots FIRST.. for the pane codes given.
    static void StorageBags (unsigned count, std::initializer_list<unsigned> missing = {}) {
        // The count covers the missing panes too: with count 4 and pane 2 missing, panes 0, 1 and
        // 3 get bags 800, 801 and 803 of 20 slots each, and slot FIRST + 2 stays without one.
        ItemCliSetStorageBagCount(count);
        for (unsigned i = 0; i < count; ++i)
            if (std::find(missing.begin(), missing.end(), i) == missing.end())
                vendortest::Bag(FIRST + i, 800 + i, 20);
    }
    // The gold moves the server received: {carried, stored}.
    std::vector<std::vector<uint32_t>> Moves () {
        // Requests may still sit in the connection's buffer, so they are flushed before the server
        // is given time to read them.
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        // Twenty short rounds let the loopback traffic arrive. Nothing is waited for by name, so a
        // case that expects no message goes through the same delay as one that expects some.
        for (unsigned i = 0; i < 20; ++i) {
            Pass(5);
            Sleep(2);
        }
        std::vector<std::vector<uint32_t>> out;
        // Walks everything the server has recorded so far, not just what is new: a second call
        // returns the earlier moves again. Callers therefore index into the list, take its back or
        // skip a count noted before.
        for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
            uint32_t r[3] = {};
            // A gold move is three words, the message id and the two new totals, so a record of
            // another length or id is passed over.
            if (GcSrvGetMessage(m_srv, i, r, sizeof(r)) == sizeof(r) && r[0] == 0x83)
                out.push_back({ r[1], r[2] });
        }
        return out;
    }
};

// Each button needs gold on its own side and room on the other. With 5 carried and a full storage
// the deposit is off although there is gold to give; with a full character the withdrawal is off
// in the same way.
TEST_F(Storage, GoldButtonsFollowBothAmounts) {
    const struct {
        uint32_t carried, stored;
        bool deposit, withdraw;
    } cases[] = {
        { 0, 0, false, false },
        { 1, 0, true, false },
        { 0, 1, false, true },
        { 5, ITEM_GOLD_STORAGE_MAX, false, true },
        { ITEM_GOLD_CHARACTER_MAX, 5, true, false },
        { 5, 5, true, true },
    };
    In([&] {
        const FrameId w = Open(0, 0);
        for (const auto & c : cases) {
            // The gold messages enable the buttons again.
            ItemCliSetGold(c.carried);
            // Both amounts are set before anything is checked, because between the two calls the
            // window sees the new carried gold beside the stored gold of the previous case.
            ItemCliSetStorageGold(c.stored);
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(w, INV_ACCOUNT_CHILD_DEPOSIT)), c.deposit) << c.carried << "/" << c.stored;
            EXPECT_EQ(FrameIsEnabled(FrameGetChild(w, INV_ACCOUNT_CHILD_WITHDRAW)), c.withdraw) << c.carried << "/" << c.stored;
        }
    });
}

// A limit of one leaves nothing to ask, so the click sends the request itself; a higher limit
// opens the dialog, and its answer is checked against the limit. The requests carry the totals
// after the move, not the amount moved.
TEST_F(Storage, OneGoldMovesAtOnceMoreAsksForTheAmount) {
    FrameId w = 0;
    In([&] {
        ItemCliSetGold(1);
        ItemCliSetStorageGold(40);
        w = Open(0, 0);
        vendortest::Click(w, INV_ACCOUNT_CHILD_DEPOSIT);
        EXPECT_FALSE(FrameGetChild(w, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG));
    });
    // From 1 carried and 40 stored, depositing 1 gives 0 and 41.
    EXPECT_EQ(Moves(), (std::vector<std::vector<uint32_t>>{ { 0, 41 } }));
    In([&] {
        // Here 40 are stored but the character has room for one more, so the room sets the limit
        // and again no dialog opens.
        ItemCliSetGold(ITEM_GOLD_CHARACTER_MAX - 1);
        vendortest::Click(w, INV_ACCOUNT_CHILD_WITHDRAW);
        EXPECT_FALSE(FrameGetChild(w, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG));
    });
    // The stored amount is still 40, since the first deposit was never confirmed, so taking 1
    // leaves 39 and not 40.
    EXPECT_EQ(Moves().back(), (std::vector<uint32_t>{ ITEM_GOLD_CHARACTER_MAX, 39 }));
    In([&] {
        ItemCliSetGold(500);
        vendortest::Click(w, INV_ACCOUNT_CHILD_DEPOSIT);
        const FrameId dialog = FrameGetChild(w, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG);
        // A failed ASSERT leaves just the lambda, not the case; the size check below then keeps
        // the indexing from running past the end.
        ASSERT_TRUE(dialog);
        // An amount past the limit is refused; a good one moves.
        FrameNotifyParent(dialog, GM_GOLD_SPLIT_NOTIFY_DONE, 501, nullptr);
        // Zero is refused like 501: neither produces a message, which the count of four below
        // depends on.
        FrameNotifyParent(dialog, GM_GOLD_SPLIT_NOTIFY_DONE, 0, nullptr);
        FrameNotifyParent(dialog, GM_GOLD_SPLIT_NOTIFY_DONE, 200, nullptr);
        vendortest::Click(w, INV_ACCOUNT_CHILD_WITHDRAW);
        const FrameId back = FrameGetChild(w, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG);
        ASSERT_TRUE(back);
        FrameNotifyParent(back, GM_GOLD_SPLIT_NOTIFY_DONE, 30, nullptr);
    });
    const auto moves = Moves();
    // One deposit and one withdrawal from above, then one of each through the dialogs.
    ASSERT_EQ(moves.size(), 4u);
    // The server answered none: each request starts from the amounts held.
    EXPECT_EQ(moves[2], (std::vector<uint32_t>{ 300, 240 }));
    // Both start from 500 and 40: depositing 200 gives 300 and 240, and withdrawing 30 gives 530
    // and 10, not a result built on the deposit before it.
    EXPECT_EQ(moves[3], (std::vector<uint32_t>{ 530, 10 }));
}

// Checks the dialog's centre against half the parent's size. The position is relative to the
// parent, so the window's own offset of 100, 50 does not enter into it.
TEST_F(Storage, TheAmountAskedForStandsInTheMiddleOfTheWindow) {
    In([&] {
        ItemCliSetGold(500);
        const FrameId w = Open(0, 0);
        FrameSetRect(w, { 100, 50 }, { 240, 420 });
        vendortest::Click(w, INV_ACCOUNT_CHILD_DEPOSIT);
        const FrameId dialog = FrameGetChild(w, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG);
        ASSERT_TRUE(dialog);
        // Rectangles are settled by a layout pass; it is run here by hand because they are read
        // within the same block.
        IFrameLayoutPass();
        MathVec2 pos, size, parent;
        FrameGetRects(dialog, &pos, &size, &parent, nullptr);
        // Not in the corner under the panes: in the middle, inside.
        EXPECT_NEAR(pos.x + size.x / 2, parent.x / 2, 1.0f);
        EXPECT_NEAR(pos.y + size.y / 2, parent.y / 2, 1.0f);
        EXPECT_GE(pos.x, 0.0f);
        EXPECT_GE(pos.y, 0.0f);
        EXPECT_LE(pos.x + size.x, parent.x);
        EXPECT_LE(pos.y + size.y, parent.y);
    });
}

// Calls the item client directly, below the window. A move has to keep the sum of both amounts and
// stay within each side's limit.
TEST_F(Storage, GoldMovesThatChangeTheSumAreRefused) {
    In([] {
        ItemCliSetGold(100);
        ItemCliSetStorageGold(50);
        // The sum held is 150; this pair makes 250 and the next one 0.
        EXPECT_FALSE(ItemCliMoveGold(200, 50));
        EXPECT_FALSE(ItemCliMoveGold(0, 0));
        // In 32-bit arithmetic 0xffffffff + 151 wraps round to 150, the sum held, so this pair is
        // refused only if the sum is not fooled by the overflow.
        EXPECT_FALSE(ItemCliMoveGold(0xffffffffu, 151));
        ItemCliSetGold(ITEM_GOLD_CHARACTER_MAX);
        ItemCliSetStorageGold(ITEM_GOLD_STORAGE_MAX);
        // The sum is right this time, but the character would hold one more than its maximum.
        EXPECT_FALSE(ItemCliMoveGold(ITEM_GOLD_CHARACTER_MAX + 1, ITEM_GOLD_STORAGE_MAX - 1));
    });
    EXPECT_TRUE(Moves().empty());
}

// Every case uses an amount of one on the giving side, so an accepted drag sends its request
// straight away and no dialog stands in between.
TEST_F(Storage, GoldDragsPressTheButtons) {
    const struct {
        const char * what;
        bool withdrawDrag;
        uint32_t accepted;
        std::vector<std::vector<uint32_t>> moves;
    } cases[] = {
        { "storage gold dropped on a target", true, 5, { { 11, 0 } } },
        { "storage gold dropped nowhere", true, 0, {} },
        { "character gold dropped on the window", false, 0, { { 0, 1 } } },
    };
    for (const auto & c : cases) {
        // Moves returns the whole history, so the number seen before the drag marks where this
        // case's requests begin.
        const size_t before = Moves().size();
        In([&] {
            ItemCliSetGold(c.withdrawDrag ? 10 : 1);
            ItemCliSetStorageGold(c.withdrawDrag ? 1 : 0);
            const FrameId w = Open(0, 0);
            if (c.withdrawDrag) {
                uint32_t answer = c.accepted;
                // The end of a drag carries the drop target's answer: with 5 the gold was taken
                // and 10 and 1 become 11 and 0, with 0 no target took it and nothing is sent.
                FrameMsgDrag end = { 0, 0, MOUSE_OP_DRAG_STORAGE_GOLD, nullptr, reinterpret_cast<void *>((uintptr_t)answer), 0, 0 };
                FrameNotifyParent(FrameGetChild(w, INV_ACCOUNT_CHILD_GOLD), GM_GOLD_NOTIFY_DRAG_END, 0, &end);
            } else {
                EXPECT_EQ(invtest::Query(w, MOUSE_OP_DRAG_CHARACTER_GOLD, 1), INV_ACCOUNT_DROP_GOLD) << c.what;
                // The window itself takes gold but no items, even with the same payload; items go
                // to the tabs and panes.
                EXPECT_EQ(invtest::Query(w, MOUSE_OP_DRAG_ITEM, 1), 0u) << c.what;
                invtest::DropOn(w, MOUSE_OP_DRAG_CHARACTER_GOLD, 1);
            }
            FrameDestroy(w);
        });
        Pass(1);
        const auto moves = Moves();
        EXPECT_EQ(std::vector<std::vector<uint32_t>>(moves.begin() + (ptrdiff_t)before, moves.end()), c.moves) << c.what;
        // Leaves both amounts at zero, which the check after the loop relies on for having nothing
        // to deposit.
        In([] {
            ItemCliSetGold(0);
            ItemCliSetStorageGold(0);
        });
    }
    In([] {
        // Nothing to deposit: the window refuses the character's gold.
        const FrameId w = Open(0, 0);
        EXPECT_EQ(invtest::Query(w, MOUSE_OP_DRAG_CHARACTER_GOLD, 1), 0u);
    });
}

// Tells apart two ways a pane can be unavailable: past the bag count its page exists but is
// disabled, while a slot within the count that holds no bag gets no page at all. Pane 13 is
// special, as it also needs the extra flag, even with a count of 14.
TEST_F(Storage, PanesAndTheExtraPane) {
    const struct {
        const char * what;
        unsigned count;
        std::initializer_list<unsigned> missing;
        uint32_t extra;
        std::vector<std::pair<int32_t, bool>> enabled; // present pages
    } cases[] = {
        { "one pane, the rest padded", 1, {}, 0, { { 0, true }, { 1, false }, { 12, false }, { 13, false } } },
        { "fourteen panes without the extra one", 14, {}, 0, { { 0, true }, { 12, true }, { 13, false } } },
        { "fourteen panes with the extra one", 14, {}, 1, { { 0, true }, { 12, true }, { 13, true } } },
        { "a storage slot without a bag", 4, { 2 }, 0, { { 1, true }, { 3, true }, { 4, false } } },
    };
    for (const auto & c : cases) {
        In([&] {
            // StorageBags only adds, so a bag left from the previous case would fill the slot
            // meant to be missing.
            ItemCliRemoveAllBags();
            StorageBags(c.count, c.missing);
            const FrameId w = Open(0, c.extra);
            const FrameId pages = Pages(w);
            for (const auto & [code, enabled] : c.enabled) {
                EXPECT_TRUE(CtlPageGetItemFrame(pages, code)) << c.what << " " << code;
                EXPECT_EQ(CtlPageIsEnabled(pages, code), enabled) << c.what << " " << code;
            }
            for (const unsigned code : c.missing)
                EXPECT_FALSE(CtlPageGetItemFrame(pages, (int32_t)code)) << c.what << " " << code;
            EXPECT_FALSE(CtlPageGetItemFrame(pages, INV_ACCOUNT_PAGE_MATERIALS)) << c.what;
            FrameDestroy(w);
        });
        Pass(1);
    }
}

// Covers both directions: which pane a stored value selects on opening, and which value a chosen
// pane stores.
TEST_F(Storage, ThePreferenceKeepsTheFirstEightPanes) {
    In([&] {
        StorageBags(14, { 3 });
        const struct {
            uint32_t pref;
            uint32_t materials;
            int32_t selectedAtOpen; // -1: the first page stays
        } opens[] = {
            { 5, 0, 5 },
            { 3, 0, -1 }, // no bag in its slot
            { 7, 1, 7 },
        };
        for (const auto & o : opens) {
            PrefSetValue(INV_ACCOUNT_PREF_PAGE, o.pref);
            const FrameId w = Open(o.materials, 1);
            // Where the stored pane has no page, the selection stays on the first one, so -1 in
            // the table stands for an expected code of 0.
            EXPECT_EQ(Selected(w), o.selectedAtOpen < 0 ? 0 : o.selectedAtOpen) << o.pref;
            FrameDestroy(w);
        }
        const FrameId w = Open(1, 1);
        const struct {
            int32_t chosen;
            uint32_t stored;
        } choices[] = { { 7, 7 }, { 8, 0 }, { 2, 2 }, { 13, 0 }, { INV_ACCOUNT_PAGE_MATERIALS, 0 } };
        for (const auto & c : choices) {
            // Sends the notification the paged control gives its parent, so the window's reaction
            // is checked without a click on a tab.
            FrameNotifyParent(Pages(w), CTL_PAGE_NOTIFY_SELECT, (uint32_t)c.chosen, nullptr);
            EXPECT_EQ(PrefGetValue(INV_ACCOUNT_PREF_PAGE), c.stored) << c.chosen;
        }
    });
}

// Drops on tabs end as move requests. A storage tab names the bag and leaves the position open;
// the material tab uses the item's element as the position.
TEST_F(Storage, TabsTakeItemsIntoTheirPane) {
    constexpr unsigned STONE = 60, PLAIN = 61, STACK = 62;
    In([&] {
        StorageBags(3);
        vendortest::Bag(INV_ELEMENT_BAG_SLOT, 850, ITEM_ELEMENTS);
        for (const unsigned id : { STONE, PLAIN, STACK })
            vendortest::Item(id, 1);
        // STONE gets element 1 and STACK element 2; PLAIN gets none, which is what the material
        // tab refuses it for.
        ASSERT_TRUE(ItemCliSetElement(STONE, 1));
        ASSERT_TRUE(ItemCliSetElement(STACK, 2));
        vendortest::InBag(STONE, 1, 0);
        vendortest::InBag(PLAIN, 1, 1);
        vendortest::InBag(STACK, 1, 2, 5);
        const FrameId w = Open(1, 0);
        const FrameId pages = Pages(w);
        // A tab's child id is the bitwise complement of its page code, so pane 1 has tab -2 and
        // the material pane tab -15; the negative ids keep tabs apart from the pages.
        const FrameId tab1 = FrameGetChild(pages, ~1), materials = FrameGetChild(pages, ~INV_ACCOUNT_PAGE_MATERIALS);
        ASSERT_TRUE(tab1);
        ASSERT_TRUE(materials);
        // Any item goes onto a pane's tab; the material tab takes items
        // with an element only.
        EXPECT_EQ(invtest::Query(tab1, MOUSE_OP_DRAG_ITEM, PLAIN), INV_ACCOUNT_DROP_ITEM);
        EXPECT_EQ(invtest::Query(materials, MOUSE_OP_DRAG_ITEM, PLAIN), 0u);
        EXPECT_EQ(invtest::Query(materials, MOUSE_OP_DRAG_ITEM, STONE), INV_ACCOUNT_DROP_ITEM);
        invtest::DropOn(tab1, MOUSE_OP_DRAG_ITEM, PLAIN);
        invtest::DropOn(materials, MOUSE_OP_DRAG_ITEM, STONE);
        // Split over a tab shows its pane first and asks for a count.
        invtest::DropOn(materials, MOUSE_OP_DRAG_ITEM, STACK, 0x4);
        // The two plain drops do not settle the selection here; it is checked after the split
        // drop, which has to bring up the pane.
        EXPECT_EQ(Selected(w), INV_ACCOUNT_PAGE_MATERIALS);
    });
    // PLAIN goes to slot FIRST + 1 at any position, STONE and STACK to positions 1 and 2, their
    // elements. The last word is 1 for the split alone.
    EXPECT_EQ(MoveRequests(), (std::vector<std::vector<uint32_t>>{ { PLAIN, FIRST + 1, INV_POSITION_ANY, 0 }, { STONE, INV_ELEMENT_BAG_SLOT, 1, 0 }, { STACK, INV_ELEMENT_BAG_SLOT, 2, 1 } }));
}

// Needs no window: the lookup has to give text 0 on both sides of the table, for the first code
// past the material pane and for a negative one.
TEST(StorageTabs, TheTabTableAndItsEnd) {
    EXPECT_EQ(InvAccountGetTab(0).text, 47760u);
    EXPECT_EQ(InvAccountGetTab(8).icon, 4u);
    EXPECT_EQ(InvAccountGetTab(13).icon, 16u);
    EXPECT_EQ(InvAccountGetTab(INV_ACCOUNT_PAGE_MATERIALS).text, 18435u);
    EXPECT_EQ(InvAccountGetTab(15).text, 0u);
    EXPECT_EQ(InvAccountGetTab(-1).text, 0u);
}

// The count is kept between 1 and 14, so 0 becomes 1, and 15 or the largest unsigned value becomes
// 14.
TEST(StoragePanes, CountsOutsideTheRangeAreClamped) {
    const struct {
        unsigned given, kept;
    } cases[] = { { 0, 1 }, { 1, 1 }, { 14, 14 }, { 15, 14 }, { 0xffffffff, 14 } };
    for (const auto & c : cases) {
        ItemCliSetStorageBagCount(c.given);
        EXPECT_EQ(ItemCliGetStorageBagCount(), c.kept) << c.given;
    }
    // No fixture cleans up after this case, so it restores the count of one itself.
    ItemCliSetStorageBagCount(1);
}

// Hosts a material pane directly in the inventory fixture's holder, without the storage window
// around it.
class MaterialPane : public invtest::Inventory {
protected:
    FrameId m_pane = 0;
    void TearDown () override {
        In([] { ItemCliRemoveAllElements(); });
        invtest::Inventory::TearDown();
    }
    // The bag is made first, since the pane is given just the slot number and has to look the bag
    // up. Items a case adds afterwards reach the pane as bag changes.
    void OpenPane (unsigned slots) {
        invtest::Bag(INV_ELEMENT_BAG_SLOT, 850, slots);
        m_pane = FrameCreate(m_holder, 0, 1, InvElementBagProc, reinterpret_cast<void *>((uintptr_t)INV_ELEMENT_BAG_SLOT), L"Materials");
    }
    // Reads one slot by element rather than by child id. The state starts zeroed, so a slot that
    // does not answer reads as empty.
    InvElementSlotState State (uint32_t element) const {
        InvElementSlotState s = {};
        FrameSendMessage(FrameGetChild(m_pane, InvElementChildId(element)), INV_ELEMENT_SLOT_MSG_GET, nullptr, &s);
        return s;
    }
};

// Follows one slot through empty, held, highlighted and empty again; its icons and text colour
// have to change along with the item.
TEST_F(MaterialPane, ShownElementsAndTheirQuantities) {
    constexpr unsigned WOOD = 90;
    In([&] {
        invtest::Item(WOOD, ITEM_TYPE_ELEMENT_MATERIAL);
        ASSERT_TRUE(ItemCliSetElement(WOOD, 3));
        OpenPane(ITEM_ELEMENTS);
        // The item arrives with the pane already open, so the slot is filled by the bag-change
        // message and not by the pane's first read.
        invtest::InBag(WOOD, INV_ELEMENT_BAG_SLOT, 3, 7);
        // Hidden elements get no slot; the shown ones sit at display code + 1.
        const struct {
            uint32_t element;
            // Child 0 means no slot. Element 0 has child 8 and so display code 7, while element 1
            // has child 1 and code 0: the order on screen is not the order of the elements.
            int32_t childId;
        } cases[] = { { 0, 8 }, { 1, 1 }, { 5, 2 }, { 25, 36 }, { 37, 27 }, { 7, 0 }, { 28, 0 }, { 40, 0 }, { 41, 0 } };
        for (const auto & c : cases)
            EXPECT_EQ(InvElementChildId(c.element), c.childId) << c.element;
        for (const uint32_t hidden : { 7u, 28u, 38u, 39u, 40u })
            EXPECT_FALSE(InvElementIsShown(hidden)) << hidden;
        EXPECT_EQ(State(3).item, WOOD);
        EXPECT_EQ(State(3).textColor, INV_ELEMENT_COLOR_HELD);
        EXPECT_EQ(State(3).iconList, INV_ELEMENT_ICONS_NORMAL);
        EXPECT_EQ(State(4).item, 0u);
        EXPECT_EQ(State(4).textColor, INV_ELEMENT_COLOR_EMPTY);
        EXPECT_EQ(State(4).iconList, INV_ELEMENT_ICONS_DIM);
        // Hovering with an item lights its element's slot; leaving ends it.
        EXPECT_EQ(invtest::Query(m_pane, MOUSE_OP_DRAG_ITEM, WOOD), INV_ELEMENT_DROP_ACCEPTED);
        EXPECT_EQ(State(3).highlight, 1u);
        EXPECT_EQ(State(3).textColor, INV_ELEMENT_COLOR_HIGHLIGHT);
        EXPECT_EQ(State(3).iconList, INV_ELEMENT_ICONS_BRIGHT);
        // A drop-target message without data is how the end of a hover is told, and it has to take
        // the highlight back.
        invtest::Send(m_pane, FRAME_MSG_DROP_TARGET, nullptr);
        EXPECT_EQ(State(3).highlight, 0u);
        EXPECT_EQ(State(3).iconList, INV_ELEMENT_ICONS_NORMAL);
        // The item leaving empties the slot.
        ASSERT_TRUE(ItemCliMovePlace(WOOD, { invtest::INVENTORY, 1, 0, ITEM_EQUIP_SLOTS, 7 }));
        EXPECT_EQ(State(3).item, 0u);
    });
}

// Items already stored when the pane opens sit at their own element, past
// the empty ones.
TEST_F(MaterialPane, StoredItemsByElement) {
    constexpr unsigned WOOD = 90, IRON = 91;
    // OpenPane is not used here, because it makes the bag and the pane in one go and the items
    // have to go in between the two.
    In([&] {
        invtest::Bag(INV_ELEMENT_BAG_SLOT, 850, ITEM_ELEMENTS);
        invtest::Item(WOOD, ITEM_TYPE_ELEMENT_MATERIAL);
        invtest::Item(IRON, ITEM_TYPE_ELEMENT_MATERIAL);
        ASSERT_TRUE(ItemCliSetElement(WOOD, 1));
        ASSERT_TRUE(ItemCliSetElement(IRON, 5));
        invtest::InBag(WOOD, INV_ELEMENT_BAG_SLOT, 1, 250);
        invtest::InBag(IRON, INV_ELEMENT_BAG_SLOT, 5, 12);
        m_pane = FrameCreate(m_holder, 0, 1, InvElementBagProc, reinterpret_cast<void *>((uintptr_t)INV_ELEMENT_BAG_SLOT), L"Materials");
        const struct {
            uint32_t element, item, iconList;
        } cases[] = { { 0, 0, INV_ELEMENT_ICONS_DIM }, { 1, WOOD, INV_ELEMENT_ICONS_NORMAL }, { 4, 0, INV_ELEMENT_ICONS_DIM }, { 5, IRON, INV_ELEMENT_ICONS_NORMAL } };
        for (const auto & c : cases) {
            EXPECT_EQ(State(c.element).item, c.item) << c.element;
            EXPECT_EQ(State(c.element).iconList, c.iconList) << c.element;
        }
    });
}

// An item is accepted by its element, not its type: all four have the material type, yet PLAIN has
// no element and HIDDEN has one without a slot, so both are refused.
TEST_F(MaterialPane, DropsByElementAndRefusals) {
    constexpr unsigned WOOD = 90, STACK = 91, PLAIN = 92, HIDDEN = 93;
    In([&] {
        invtest::Bag(1, 900, 20);
        for (const unsigned id : { WOOD, STACK, PLAIN, HIDDEN })
            invtest::Item(id, ITEM_TYPE_ELEMENT_MATERIAL);
        ASSERT_TRUE(ItemCliSetElement(WOOD, 3));
        ASSERT_TRUE(ItemCliSetElement(STACK, 4));
        ASSERT_TRUE(ItemCliSetElement(HIDDEN, 7));
        invtest::InBag(WOOD, 1, 0, 1);
        invtest::InBag(STACK, 1, 1, 4);
        invtest::InBag(PLAIN, 1, 2);
        invtest::InBag(HIDDEN, 1, 3);
        OpenPane(ITEM_ELEMENTS);
        EXPECT_EQ(invtest::Query(m_pane, MOUSE_OP_DRAG_ITEM, PLAIN), 0u);
        EXPECT_EQ(invtest::Query(m_pane, MOUSE_OP_DRAG_ITEM, HIDDEN), 0u);
        invtest::DropOn(m_pane, MOUSE_OP_DRAG_ITEM, WOOD, 0x4); // one: no count asked
        // Same split flag as the drop before, but four are stacked here, so the request asks for a
        // count.
        invtest::DropOn(m_pane, MOUSE_OP_DRAG_ITEM, STACK, 0x4);
        // The second member is the split flag. At 0 the whole stack is requested; PLAIN below asks
        // for a split but has no element, so it adds no request.
        InvItemPair tab = { STACK, 0 };
        invtest::Send(m_pane, INV_BAG_MSG_DROP_ON_TAB, &tab);
        InvItemPair none = { PLAIN, 1 };
        invtest::Send(m_pane, INV_BAG_MSG_DROP_ON_TAB, &none);
    });
    // Each position is the item's element, 3 or 4. The three requests also show that neither
    // refused item got through.
    EXPECT_EQ(MoveRequests(), (std::vector<std::vector<uint32_t>>{ { WOOD, INV_ELEMENT_BAG_SLOT, 3, 0 }, { STACK, INV_ELEMENT_BAG_SLOT, 4, 1 }, { STACK, INV_ELEMENT_BAG_SLOT, 4, 0 } }));
}

// The bag may have more slots than there are elements, so the pane must bound itself by the
// elements and not by the bag's size.
TEST_F(MaterialPane, ABagPastTheElementsShowsTheElementsOnly) {
    In([&] {
        OpenPane(ITEM_BAG_SLOTS_MAX);
        ASSERT_TRUE(FrameIsValid(m_pane));
        // A bag change past the elements is ignored.
        UiMsgItemBagChange past = { invtest::INVENTORY, 5, INV_ELEMENT_BAG_SLOT, 200 };
        invtest::Send(m_pane, UI_MSG_ITEM_ADDED_TO_BAG, &past);
        MathVec2 size = { 0, 0 };
        FrameMeasure(&size, m_pane, { 400, 400 });
        // The width is the pane's own, 208 although 400 is offered, and does not grow with the
        // bag.
        EXPECT_EQ(size.x, 208);
    });
}

} // namespace
