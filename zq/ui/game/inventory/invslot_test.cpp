// The item slot: its icon flags, clicks against drags, the drop answers
// for every mouse operation and what a drop raises to the container.
#include "zq/ui/game/inventory/invtest.h"

using namespace invtest;

namespace {

// Drives one slot frame under the holder with plain messages and checks what comes out of it. The
// fixture fills bags and items, then creates the slot; Set gives it an item, flags and an equip
// mask, Press, Move and Release play the mouse, and Query and DropOn play a drag. Results are read
// from the log the holder fills, from the answer word of a query, or from the item client's last
// request. That log grows through a test, so a test clears it where earlier entries would spoil
// the next check. The icon test needs no frame and calls InvSlotIconFlags directly.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

class Slot : public Inventory {
protected:
    // BAG1 is the bag item in bag slot 0 with 10 places, PACK the one in bag slot 4 with 5.
    // LOOSEBAG is a bag item lying inside the first bag; nothing is ever put into it, so it serves
    // as the empty bag.
    static constexpr unsigned SWORD = 501, SWORD2 = 502, CHEST = 503, STONE = 504, PACK = 505, BAG1 = 506, LOOSEBAG = 507;
    static constexpr unsigned COMPONENT = 510, DYE = 511, KIT = 512, SALVAGE = 513;
    FrameId m_slot = 0;
    void SetUp () override {
        // The base goes first: it sets the inventory that InBag names and creates the holder that
        // becomes the slot's parent.
        Inventory::SetUp();
        In([&] {
            Bag(0, BAG1, 10);
            Bag(4, PACK, 5);
            Item(SWORD, TYPE_WEAPON);
            Item(SWORD2, TYPE_WEAPON);
            Item(CHEST, TYPE_CHEST);
            Item(STONE, TYPE_PLAIN);
            Item(LOOSEBAG, ITEM_TYPE_BAG);
            Item(COMPONENT, ITEM_TYPE_UPGRADE_COMPONENT);
            Item(DYE, ITEM_TYPE_DYE);
            Item(KIT, ITEM_TYPE_TOOL);
            Item(SALVAGE, ITEM_TYPE_TOOL);
            InBag(SWORD, 0, 0);
            InBag(SWORD2, 0, 1);
            InBag(STONE, 0, 2, 5);
            InBag(LOOSEBAG, 0, 3);
            InBag(CHEST, 0, 4);
            // The component carries 2 in the second trait, where the kits hold ITEM_UPGRADE_TYPES;
            // the kits carry 1 and 2 in the first, where the component holds ITEM_TOOLS.
            ASSERT_TRUE(ItemCliSetTraits(COMPONENT, { ITEM_TOOLS, 2, ITEM_FORMULAS, 0 }));
            ASSERT_TRUE(ItemCliSetTraits(KIT, { 1, ITEM_UPGRADE_TYPES, ITEM_FORMULAS, 0 }));
            ASSERT_TRUE(ItemCliSetTraits(SALVAGE, { 2, ITEM_UPGRADE_TYPES, ITEM_FORMULAS, 0 }));
            // Child id 3 comes back as the first word of each notification the holder logs for
            // this slot.
            m_slot = FrameCreate(m_holder, 0, 3, InvSlotProc, nullptr, nullptr);
            FrameSetRect(m_slot, { 0, 0 }, { INV_SLOT_WIDTH, INV_SLOT_HEIGHT });
        });
    }
    // Sends all three settings each time, so leaving out the mask resets it to 0 and nothing
    // lingers from an earlier call. The values travel in the pointer itself, not behind it.
    void Set (uint32_t item, uint32_t flags, uint32_t equipMask = 0) {
        FrameSendMessage(m_slot, INV_SLOT_MSG_SET_ITEM, reinterpret_cast<void *>((uintptr_t)item), nullptr);
        FrameSendMessage(m_slot, INV_SLOT_MSG_SET_FLAGS, reinterpret_cast<void *>((uintptr_t)flags), nullptr);
        FrameSendMessage(m_slot, INV_SLOT_MSG_SET_EQUIP_MASK, reinterpret_cast<void *>((uintptr_t)equipMask), nullptr);
    }
    void Press (float x, float y, bool doubleClick = false) {
        FrameMsgMouse m = Mouse(x, y, doubleClick);
        Send(m_slot, FRAME_MSG_MOUSE_DOWN, &m);
    }
    void Move (float x, float y) {
        FrameMsgMouse m = Mouse(x, y);
        Send(m_slot, FRAME_MSG_MOUSE_MOVE, &m);
    }
    void Release (float x, float y) {
        FrameMsgMouse m = Mouse(x, y);
        Send(m_slot, FRAME_MSG_MOUSE_UP, &m);
    }
};

// Each row is one state of the slot and the icon bits it must give. Background 10 gives 1 while
// empty and 0 with an item. Flags 0xA05 give 0x20; with flag 0x20 and the highlight added together
// the icon gains 0x40 and 0x800. A disabled slot on background 16 gives 6, but INV_SLOT_SOURCE
// replaces that with 0x1000 alone, the same value an empty slot gives under trade.
TEST(SlotIcon, FlagsFollowTheSlotsState) {
    struct Case {
        uint32_t flags, background;
        bool item, highlight, trade;
        uint32_t icon;
    } const cases[] = {
        { 0, INV_SLOT_BACKGROUND_NONE, false, false, false, 0 },
        { 0, 10, false, false, false, 1 }, // an empty look
        { 0, 10, true, false, false, 0 },
        { 0, 13, true, false, false, 3 }, // the open bag's button
        { INV_SLOT_DISABLED, 16, true, false, false, 6 },
        { 0xA05, INV_SLOT_BACKGROUND_NONE, true, false, false, 0x20 },
        { 0xA25, INV_SLOT_BACKGROUND_NONE, true, true, false, 0x20 | 0x40 | 0x800 },
        { INV_SLOT_WEAPON | INV_SLOT_DISABLED, 16, true, false, false, 0x100 | 6 },
        { INV_SLOT_SOURCE | INV_SLOT_DISABLED, 16, true, false, false, 0x1000 }, // no look while dragged
        { 0, 10, false, false, true, 0x1000 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(InvSlotIconFlags(c.flags, c.background, c.item, c.highlight, c.trade), c.icon) << std::hex << c.flags << " " << std::dec << c.background;
}

// Pins the drag threshold from both sides: (1, 2) is about 2.24 units long and stays a click, (0,
// 3) is exactly 3 and already drags, so the limit itself counts as a drag.
TEST_F(Slot, ShortMovesClickAndThreeUnitsDrag) {
    In([&] {
        Set(SWORD, INV_BAG_SLOT_FLAGS);
        Press(10, 10);
        Move(11, 12); // 2.2 units
        Release(11, 12);
        EXPECT_EQ(Notified(), std::vector<uint32_t>({ INV_SLOT_NOTIFY_CLICK }));
        Log().clear();
        Press(10, 10);
        Move(10, 13); // 3 units: a drag of the item
        Release(10, 13);
        EXPECT_TRUE(Notified().empty());
        // The release sent to the slot has not ended the drag, so it is cancelled here; the slot
        // then reports the end once, and no click was raised on the way.
        FrameMouseOpCancel();
        EXPECT_EQ(Notified(), std::vector<uint32_t>({ INV_SLOT_NOTIFY_OP_ENDED }));
    });
}

TEST_F(Slot, LockedAndEmptySlotsNeverDrag) {
    In([&] {
        // The move from (10, 10) to (20, 20) is about 14 units, far over the threshold, so only
        // the lock or the missing item can hold the drag back.
        for (auto [item, flags] : { std::pair{ SWORD, INV_SLOT_LOCKED }, std::pair{ 0u, 0u } }) {
            Set(item, flags);
            Log().clear();
            Press(10, 10);
            Move(20, 20);
            // Had a drag begun, this cancel would raise INV_SLOT_NOTIFY_OP_ENDED as in the test
            // above; the empty log is the proof that none did. The release comes after the check,
            // so whatever it raises is not counted.
            FrameMouseOpCancel();
            EXPECT_TRUE(Notified().empty()) << item;
            Release(20, 20);
        }
    });
}

TEST_F(Slot, DoubleClickRaisedOnlyOverAnItem) {
    In([&] {
        Set(0, INV_BAG_SLOT_FLAGS);
        // The press alone decides: no release is sent in this test, yet the second press below
        // must raise the double click.
        Press(5, 5, true);
        EXPECT_TRUE(Notified().empty());
        Set(STONE, INV_BAG_SLOT_FLAGS);
        Press(5, 5, true);
        EXPECT_EQ(Notified(), std::vector<uint32_t>({ INV_SLOT_NOTIFY_DOUBLE_CLICK }));
    });
}

TEST_F(Slot, DropAnswers) {
    In([&] {
        // This mirrors InBag's place: ITEM_BAG_SLOTS stands where a bag slot would be, and equip
        // slot 0 where InBag puts ITEM_EQUIP_SLOTS. Both "worn" rows depend on it.
        ASSERT_TRUE(ItemCliMovePlace(SWORD2, { INVENTORY, ITEM_BAG_SLOTS, 0, 0, 1 })); // worn
        // The mask has one bit per equip slot. A weapon belongs to slot 0, so mask 1 accepts SWORD
        // and 1 << 2, the chest's bit, refuses it. For bags, full means not empty: BAG1 holds four
        // items in ten places here and passes INV_SLOT_ACCEPT_FULL_BAG, while LOOSEBAG passes only
        // the empty flag.
        struct Case {
            const char * what;
            uint32_t item, flags, mask, code, value, answer;
        } const cases[] = {
            { "page on empty", 0, 0, 0, MOUSE_OP_DRAG_BOOK_PAGE, 0, GM_DROP_ANSWER_MOVE },
            { "page on item", STONE, 0, 0, MOUSE_OP_DRAG_BOOK_PAGE, 0, 0 },
            { "item moves in", 0, INV_BAG_SLOT_FLAGS, 0, MOUSE_OP_DRAG_ITEM, STONE, GM_DROP_ANSWER_MOVE },
            { "item onto itself", STONE, INV_BAG_SLOT_FLAGS, 0, MOUSE_OP_DRAG_ITEM, STONE, 0 },
            { "no item flag", 0, 0, 0, MOUSE_OP_DRAG_ITEM, STONE, 0 },
            { "worn onto a held slot", STONE, INV_BAG_SLOT_FLAGS, 0, MOUSE_OP_DRAG_ITEM, SWORD2, 0 },
            { "worn into an empty slot", 0, INV_BAG_SLOT_FLAGS, 0, MOUSE_OP_DRAG_ITEM, SWORD2, GM_DROP_ANSWER_MOVE },
            { "equips", 0, 0, 1, MOUSE_OP_DRAG_ITEM, SWORD, GM_DROP_ANSWER_EQUIP },
            { "wrong class", 0, 0, 1 << 2, MOUSE_OP_DRAG_ITEM, SWORD, 0 },
            { "locked", 0, INV_SLOT_LOCKED, 1, MOUSE_OP_DRAG_ITEM, SWORD, 0 },
            { "equipped bag blocks", BAG1, 7, 0, MOUSE_OP_DRAG_ITEM, STONE, GM_DROP_ANSWER_MOVE },
            { "equipped bag blocks a kit", BAG1, 7, 0, MOUSE_OP_USE_KIT, KIT, INV_DROP_KIT },
            { "pack refuses the unwearable", PACK, 7, 0, MOUSE_OP_DRAG_ITEM, STONE, 0 },
            { "pack takes the wearable", PACK, 7, 0, MOUSE_OP_DRAG_ITEM, CHEST, GM_DROP_ANSWER_MOVE },
            { "pack blocks a dye", PACK, 7, 0, MOUSE_OP_USE_DYE, DYE, INV_DROP_BLOCKED },
            { "empty bag", 0, INV_SLOT_ACCEPT_EMPTY_BAG, 0, MOUSE_OP_DRAG_BAG, LOOSEBAG, GM_DROP_ANSWER_MOVE },
            { "empty bag, full only", 0, INV_SLOT_ACCEPT_FULL_BAG, 0, MOUSE_OP_DRAG_BAG, LOOSEBAG, 0 },
            { "full bag", 0, INV_SLOT_ACCEPT_FULL_BAG, 0, MOUSE_OP_DRAG_BAG, BAG1, GM_DROP_ANSWER_MOVE },
            { "upgrade", SWORD, 0, 0, MOUSE_OP_USE_UPGRADE, COMPONENT, INV_DROP_UPGRADE },
            { "upgrade of the unwearable", STONE, 0, 0, MOUSE_OP_USE_UPGRADE, COMPONENT, 0 },
            { "dye", CHEST, 0, 0, MOUSE_OP_USE_DYE, DYE, INV_DROP_DYE },
            { "dye on empty", 0, 0, 0, MOUSE_OP_USE_DYE, DYE, 0 },
            { "kit", STONE, 0, 0, MOUSE_OP_USE_KIT, KIT, INV_DROP_KIT },
            { "kit on itself", KIT, 0, 0, MOUSE_OP_USE_KIT, KIT, 0 },
            { "salvage without rarity", STONE, 0, 0, MOUSE_OP_USE_SALVAGE_KIT, SALVAGE, 0 },
            { "salvage of a bag", LOOSEBAG, 0, 0, MOUSE_OP_USE_SALVAGE_KIT, SALVAGE, 0 },
        };
        for (const Case & c : cases) {
            Set(c.item, c.flags, c.mask);
            // Query starts its answer at 77, so an expected 0 shows that the slot wrote a refusal
            // and did not just ignore the message.
            EXPECT_EQ(Query(m_slot, c.code, c.value), c.answer) << c.what;
        }
    });
}

TEST_F(Slot, SalvageAnswersByRarityAndKit) {
    In([&] {
        Item(520, TYPE_CHEST, 0x10000); // rare, no component
        Item(521, TYPE_CHEST, 0); // plain with a component
        // The 7 in the third trait is the component; the kits hold ITEM_FORMULAS there.
        ASSERT_TRUE(ItemCliSetTraits(521, { ITEM_TOOLS, ITEM_UPGRADE_TYPES, 7, 0 }));
        Item(522, TYPE_CHEST, 0x10000000); // never salvaged
        Item(523, TYPE_CHEST, 0x800000); // marked, no component
        Item(530, ITEM_TYPE_TOOL);
        // This kit differs from SALVAGE by its first trait, 3 instead of 2. On the rare item 520
        // that alone turns INV_DROP_SALVAGE into INV_DROP_SALVAGE_PLAIN.
        ASSERT_TRUE(ItemCliSetTraits(530, { 3, ITEM_UPGRADE_TYPES, ITEM_FORMULAS, 0 }));
        struct Case {
            uint32_t item, kit, answer;
        } const cases[] = {
            { 520, SALVAGE, INV_DROP_SALVAGE },
            { 520, 530, INV_DROP_SALVAGE_PLAIN },
            { 521, SALVAGE, INV_DROP_SALVAGE_PLAIN },
            { 522, SALVAGE, 0 },
            { 523, SALVAGE, 0 },
        };
        for (const Case & c : cases) {
            Set(c.item, 0);
            EXPECT_EQ(Query(m_slot, MOUSE_OP_USE_SALVAGE_KIT, c.kit), c.answer) << c.item << " " << c.kit;
        }
    });
}

TEST_F(Slot, DropsRaiseMovesAndEquips) {
    In([&] {
        // The slot could both store and equip, so the sword shows that equipping wins over moving.
        // The stone fits no equip slot and is moved.
        Set(0, INV_BAG_SLOT_FLAGS, 1);
        DropOn(m_slot, MOUSE_OP_DRAG_ITEM, SWORD);
        DropOn(m_slot, MOUSE_OP_DRAG_ITEM, STONE, 0x4);
        DropOn(m_slot, MOUSE_OP_DRAG_BAG, LOOSEBAG);
        // DropOn sends nothing after a refusal, so three entries also mean three accepted queries.
        // The last word of each is the drop's modifiers, 4 for the stone.
        ASSERT_EQ(Log().size(), 3u);
        EXPECT_EQ(Log()[0].words, std::vector<uint32_t>({ 3, INV_SLOT_NOTIFY_EQUIP, SWORD, 0 }));
        EXPECT_EQ(Log()[1].words, std::vector<uint32_t>({ 3, INV_SLOT_NOTIFY_MOVE, STONE, 4 }));
        EXPECT_EQ(Log()[2].words, std::vector<uint32_t>({ 3, INV_SLOT_NOTIFY_MOVE, LOOSEBAG, 0 }));
        // Over an equipped bag that answers 8, nothing happens.
        Log().clear();
        Set(PACK, 7);
        // The blocked answer is not zero, so DropOn does deliver this drop and the slot itself has
        // to ignore it.
        DropOn(m_slot, MOUSE_OP_USE_DYE, DYE);
        EXPECT_TRUE(Log().empty());
    });
}

TEST_F(Slot, UseModesRequestUpgradeDyeKitAndSalvage) {
    In([&] {
        Set(SWORD, 0);
        DropOn(m_slot, MOUSE_OP_USE_UPGRADE, COMPONENT);
        ASSERT_EQ(HeardOf(UI_MSG_UPGRADE_REQUEST).size(), 1u);
        // The target comes before the component here, while the dye and kit requests below name
        // the used item first and the target second.
        EXPECT_EQ(HeardOf(UI_MSG_UPGRADE_REQUEST)[0], std::vector<uint32_t>({ 0, 3, SWORD, COMPONENT }));
        DropOn(m_slot, MOUSE_OP_USE_DYE, DYE); // worn items go to the dye window
        EXPECT_EQ(HeardOf(UI_MSG_DYE_ITEM_REQUEST), std::vector<std::vector<uint32_t>>({ { DYE, SWORD } }));
        DropOn(m_slot, MOUSE_OP_USE_KIT, KIT);
        // The kit goes straight to the item client and not through a broadcast, so it is read from
        // the last request instead of the log.
        EXPECT_EQ(LastRequest().code, 0x73u);
        EXPECT_EQ(LastRequest().words[0], KIT);
        EXPECT_EQ(LastRequest().words[1], SWORD);
    });
}

TEST_F(Slot, TheDraggedItemLeavingItsBagEndsTheDrag) {
    In([&] {
        Set(STONE, INV_BAG_SLOT_FLAGS);
        Press(10, 10);
        Move(20, 20);
        ItemCliRemoveItem(SWORD); // another item: the drag goes on
        EXPECT_TRUE(Notified().empty());
        ItemCliRemoveItem(STONE);
        EXPECT_EQ(Notified(), std::vector<uint32_t>({ INV_SLOT_NOTIFY_OP_ENDED }));
        Release(20, 20);
    });
}

// Follows the shared backgrounds through three slots by counting what each slot draws in content
// layer 0. The count must be 1 while two slots have existed, after one of them is gone, and again
// for a slot made after the last one went.
TEST_F(Slot, TheSharedBackgroundsGoWithTheLastSlotAndComeWithTheNext) {
    FrameId other = 0;
    auto make = [&] (int32_t id) {
        const FrameId slot = FrameCreate(m_holder, 0, id, InvSlotProc, nullptr, nullptr);
        // The id also places the slot: 4 gives x 200 and 5 gives x 250, both within the 400 wide
        // holder and clear of the fixture's slot at the top left.
        FrameSetRect(slot, { 50.0f * (float)id, 100 }, { INV_SLOT_WIDTH, INV_SLOT_HEIGHT });
        FrameSendMessage(slot, INV_SLOT_MSG_SET_BACKGROUND, reinterpret_cast<void *>((uintptr_t)3), nullptr);
        return slot;
    };
    auto drawn = [&] (FrameId slot) {
        unsigned count = 0;
        In([&] { count = IFrameLookup(slot)->content.m_layers[0].Count(); });
        return count;
    };
    In([&] {
        FrameSendMessage(m_slot, INV_SLOT_MSG_SET_BACKGROUND, reinterpret_cast<void *>((uintptr_t)3), nullptr);
        other = make(4);
    });
    // Both steps are run by hand before counting, layout first, because the count reads content
    // that the update builds.
    In([] {
        IFrameLayoutPass();
        IFrameContentUpdate(0.016f);
    });
    EXPECT_EQ(drawn(m_slot), 1u);
    // One slot going leaves the list to the other.
    In([&] {
        FrameDestroy(m_slot);
        m_slot = 0;
        // Without this the slot could keep the content it already had, and the count would not
        // show that the shared list is still usable.
        FrameInvalidate(other);
    });
    In([] {
        IFrameLayoutPass();
        IFrameContentUpdate(0.016f);
    });
    EXPECT_EQ(drawn(other), 1u);
    // The last one takes it along; the next slot makes it again.
    In([&] {
        FrameDestroy(other);
        other = make(5);
    });
    In([] {
        IFrameLayoutPass();
        IFrameContentUpdate(0.016f);
    });
    EXPECT_EQ(drawn(other), 1u);
    In([&] { FrameDestroy(other); });
}

} // namespace
