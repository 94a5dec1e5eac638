// The bag panel: its grid, the slots following the item client's
// messages, drops turned into move requests and the double click's use
// dispatch and equip query.
#include "zq/ui/game/inventory/invtest.h"

#include "base/rtl/handle.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtex2d.h"

#include "zq/ui/game/controls/itemctl.h"

#include "zq/trade/cli/tradecli.h"

using namespace invtest;

namespace {

// Kept from the slots' class stacks: the last icon flags and mouse
// operation ended.
struct Spied {
    uint32_t iconFlags = 0;
    uint32_t opEnded = 0;
};
// One static record, because SpyProc is a plain frame procedure with no access to the fixture.
// SetUp clears it before each test.
Spied & Spy () {
    static Spied s_spied;
    return s_spied;
}
// Added to a slot's class stack to watch two messages. It passes everything on, so the slot
// behaves as without it.
int32_t SpyProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The flags are the pointer's value itself; there is nothing behind it to read.
    if (hdr.msgId == GM_CTL_ITEM_MSG_SET_FLAGS)
        Spy().iconFlags = (uint32_t)(uintptr_t)msg;
    if (hdr.msgId == FRAME_MSG_MOUSE_OP_END && msg)
        Spy().opEnded = static_cast<const FrameMsgDrag *>(msg)->code;
    return FrameDefProc(hdr, msg, result);
}

// Fixture with three bags of 12, 8 and 0 slots in bag slots 0 to 2; the sizes expected in the
// tests follow from these counts. The bags exist before a panel opens, because a panel reads its
// slots at creation.
class BagPanel : public Inventory {
protected:
    static constexpr unsigned BAG0 = 600, BAG1 = 601, EMPTYBAG = 602;
    FrameId m_panel = 0;
    void SetUp () override {
        Inventory::SetUp();
        Spy() = {};
        In([&] {
            Bag(0, BAG0, 12);
            Bag(1, BAG1, 8);
            Bag(2, EMPTYBAG, 0);
        });
    }
    void Open (unsigned bagSlot, uint32_t style = 0) {
        // The bag slot serves both as the creation parameter and as the child id, so a test can
        // find the panel under the holder by its bag slot.
        m_panel = FrameCreate(m_holder, style, (int32_t)bagSlot, InvBagProc, reinterpret_cast<void *>((uintptr_t)bagSlot), nullptr);
        FrameSetRect(m_panel, { 0, 0 }, { 300, 300 });
        IFrameLayoutPass();
    }
    FrameId SlotAt (unsigned i) const { return FrameGetChild(m_panel, INV_BAG_CHILD_FIRST_SLOT + (int32_t)i); }
    // The press goes to the slot's frame, so the whole path is tested: the slot notifies the
    // panel, and the panel decides what the item does.
    void DoubleClick (unsigned i) {
        FrameMsgMouse m = Mouse(5, 5, true);
        Send(SlotAt(i), FRAME_MSG_MOUSE_DOWN, &m);
    }
};

TEST_F(BagPanel, GridColumnsRowsAndContinuousOffsets) {
    In([&] {
        // Widths are 41 per column plus 6: 211 for 5 columns, 293 for 7. Heights are 50 per row
        // plus 6, without the 6 in a continuous bag. Bag 1 puts 3 of its 8 slots on the row above
        // and has one row of 5 left, so 50. Bag 2 follows 20 slots, and 20 % 5 = 0.
        struct Case {
            unsigned bagSlot;
            uint32_t style;
            float width;
            unsigned columns, offset;
            float w, h;
        } const cases[] = {
            { 0, 0, 300, 5, 0, 211, 3 * 50 + 6 },
            { 2, 0, 300, 5, 0, 211, 1 }, // no slots: 41n + 6 by 1
            { 0, INV_BAG_STYLE_FIT_WIDTH, 300, 7, 0, 293, 2 * 50 + 6 },
            { 0, INV_BAG_STYLE_FIT_WIDTH, 100, 5, 0, 211, 3 * 50 + 6 },
            // 12 slots below in 5 columns: the next bag starts at column 2,
            // its first 3 slots on the row of the last two.
            { 1, INV_BAG_STYLE_CONTINUOUS, 300, 5, 2, 211, 50 },
            { 2, INV_BAG_STYLE_CONTINUOUS, 300, 5, 0, 211, 1 },
        };
        for (const Case & c : cases) {
            // No panel is opened: the grid depends only on the arguments and the slot counts in
            // the item client.
            const InvBagGrid g = InvBagGetGrid(c.bagSlot, c.style, c.width);
            EXPECT_EQ(g.columns, c.columns) << c.bagSlot << " " << c.style;
            EXPECT_EQ(g.offset, c.offset) << c.bagSlot << " " << c.style;
            EXPECT_FLOAT_EQ(g.width, c.w) << c.bagSlot << " " << c.style;
            EXPECT_FLOAT_EQ(g.height, c.h) << c.bagSlot << " " << c.style;
        }
    });
}

TEST_F(BagPanel, AContinuedBagStartsOnThePreviousRow) {
    In([&] {
        Open(1, INV_BAG_STYLE_CONTINUOUS | INV_BAG_STYLE_NO_TITLE);
        MathVec2 pos[4], size;
        for (unsigned i = 0; i < 4; ++i)
            FrameGetRects(SlotAt(i), &pos[i], &size, nullptr, nullptr);
        // The 12 slots of bag 0 end in column 1, so slots 0 to 2 take columns 2 to 4 and slot 3
        // wraps to column 0.
        EXPECT_FLOAT_EQ(pos[0].x, 4 + 41 * 2);
        EXPECT_FLOAT_EQ(pos[2].x, 4 + 41 * 4);
        EXPECT_FLOAT_EQ(pos[3].x, 4);
        EXPECT_FLOAT_EQ(pos[0].y - pos[3].y, 50); // the next row lies 50 lower
        EXPECT_FLOAT_EQ(size.x, 39);
        EXPECT_FLOAT_EQ(size.y, 48);
    });
}

TEST_F(BagPanel, SlotsFollowTheBagsItems) {
    In([&] {
        Item(610, TYPE_PLAIN);
        InBag(610, 0, 3);
        Open(0);
        // Tells whether a slot frame exists, 0 for yes and -1 for no. It says nothing about the
        // item in it.
        auto shown = [&] (unsigned i) { return FrameGetChild(m_panel, INV_BAG_CHILD_FIRST_SLOT + (int32_t)i) ? (uint32_t)0 : (uint32_t)-1; };
        EXPECT_EQ(shown(11), 0u);
        EXPECT_EQ(shown(12), (uint32_t)-1); // 12 slots
        // A message for a position past the bag is refused.
        UiMsgItemBagChange past = { INVENTORY, 610, 0, 12 };
        // With 12 slots, position 12 is the first one outside, the tightest case for the bound.
        FrameBroadcast(UI_MSG_ITEM_ADDED_TO_BAG, &past, nullptr);
        // Moving the item's stack onto itself is refused; into another slot
        // a move request.
        DropOn(SlotAt(3), MOUSE_OP_DRAG_ITEM, 610);
        EXPECT_TRUE(HeardOf(UI_MSG_MOVE_ITEM_REQUEST).empty());
        // The modifier 0x4 asks for a split. The last word of the request shows whether
        // RequestMove granted it.
        DropOn(SlotAt(5), MOUSE_OP_DRAG_ITEM, 610, 0x4);
        EXPECT_EQ(HeardOf(UI_MSG_MOVE_ITEM_REQUEST), std::vector<std::vector<uint32_t>>({ { 610, 0, 5, 0 } })); // a single item splits nothing
        Item(611, TYPE_PLAIN);
        // A stack of four in the other bag, so the split is kept this time. The request names the
        // target bag 0 and position 6, not where the item comes from.
        InBag(611, 1, 0, 4);
        DropOn(SlotAt(6), MOUSE_OP_DRAG_ITEM, 611, 0x4);
        EXPECT_EQ(HeardOf(UI_MSG_MOVE_ITEM_REQUEST).back(), std::vector<uint32_t>({ 611, 0, 6, 1 }));
        // Item 611 arrives at position 6: its slot refuses it onto itself.
        InBag(611, 0, 6, 4);
        EXPECT_EQ(Query(SlotAt(6), MOUSE_OP_DRAG_ITEM, 611), 0u);
        ItemCliRemoveItem(611);
        // The answer for another item shows that the removal emptied the slot: it now accepts a
        // move.
        EXPECT_EQ(Query(SlotAt(6), MOUSE_OP_DRAG_ITEM, 610), GM_DROP_ANSWER_MOVE);
    });
}

TEST_F(BagPanel, TradeMarksFromTheFirstSlotUp) {
    In([&] {
        Item(620, TYPE_PLAIN);
        InBag(620, 0, 1);
        Open(0);
        // The spy is added after the panel has opened, so it sees just the flags sent from then
        // on.
        FrameAddClass(SlotAt(1), SpyProc, 0);
        // The panel reads only the first word, the item id.
        uint32_t offered[] = { 620, 0 };
        FrameBroadcast(UI_MSG_TRADE_ITEM_OFFERED, offered, nullptr);
        // Bit 0x1000 of the icon's flags is the trade mark. The test follows it from the broadcast
        // through panel and slot to the icon.
        EXPECT_TRUE(Spy().iconFlags & 0x1000);
        FrameBroadcast(UI_MSG_TRADE_ITEM_WITHDRAWN, offered, nullptr);
        EXPECT_FALSE(Spy().iconFlags & 0x1000);
    });
}

TEST_F(BagPanel, TheBagLeavingOrSwappingClosesThePanel) {
    In([&] {
        // The two ways a bag leaves its slot: 1 swaps it with bag slot 1, and 3 removes it. The
        // second round opens the panel on the bag that the swap brought to slot 0.
        for (unsigned other : { 1u, 3u }) {
            Open(0);
            ASSERT_TRUE(FrameGetChild(m_holder, 0));
            if (other == 1)
                ASSERT_TRUE(ItemCliSwapBags(1, 0));
            else
                ItemCliRemoveBag(0);
            EXPECT_FALSE(FrameGetChild(m_holder, 0)) << other;
        }
        // A swap of other slots leaves it.
        Open(1);
        // Bag slot 3 gets a bag so that the swap has one on both sides. Neither slot is the
        // panel's.
        ASSERT_TRUE(ItemCliAddBag(3, { 103, 603, 4 }));
        ASSERT_TRUE(ItemCliSwapBags(2, 3));
        EXPECT_TRUE(FrameGetChild(m_holder, 1));
    });
}

TEST_F(BagPanel, DoubleClickUsesByTypeAndToolKind) {
    In([&] {
        struct Case {
            // Items that are not tools get ITEM_TOOLS as their kind, the value for none. Code 0x85
            // is the request to activate an item.
            uint8_t type;
            uint32_t toolKind;
            uint32_t request; // the item message sent, 0 none
            uint32_t mode; // the use mode started, 0 none
        } const cases[] = {
            { ITEM_TYPE_UPGRADE_COMPONENT, ITEM_TOOLS, 0, MOUSE_OP_USE_UPGRADE },
            { 9, ITEM_TOOLS, 0x85, 0 },
            { 31, ITEM_TOOLS, 0x85, 0 },
            { 43, ITEM_TOOLS, 0x85, 0 },
            { ITEM_TYPE_DYE, ITEM_TOOLS, 0, MOUSE_OP_USE_DYE },
            { ITEM_TYPE_USABLE, ITEM_TOOLS, 0, MOUSE_OP_USE_ITEM },
            { ITEM_TYPE_TOOL, 1, 0, MOUSE_OP_USE_KIT },
            { ITEM_TYPE_TOOL, 2, 0, MOUSE_OP_USE_SALVAGE_KIT },
            { ITEM_TYPE_TOOL, 6, 0, MOUSE_OP_USE_SALVAGE_KIT },
            { ITEM_TYPE_TOOL, 4, 0, MOUSE_OP_USE_KIT },
            { ITEM_TYPE_TOOL, 7, 0x85, 0 },
            { ITEM_TYPE_TOOL, ITEM_TOOLS, 0, 0 }, // a tool without a kind: nothing
            { 20, ITEM_TOOLS, 0, 0 },
        };
        Open(0);
        unsigned id = 700;
        for (const Case & c : cases) {
            ++id;
            Item(id, c.type, ITEM_FLAG_USE_ON_DOUBLE_CLICK);
            ASSERT_TRUE(ItemCliSetTraits(id, { c.toolKind, ITEM_UPGRADE_TYPES, ITEM_FORMULAS, 0 }));
            InBag(id, 0, 0);
            FrameAddClass(SlotAt(0), SpyProc, 0);
            // The last request stays on record, so a new one is recognised by the count; the code
            // alone could be left over from an earlier case.
            const unsigned before = LastRequest().count;
            Spy() = {};
            DoubleClick(0);
            EXPECT_EQ(LastRequest().count != before ? LastRequest().code : 0u, c.request) << (unsigned)c.type << " " << c.toolKind;
            // Cancelling makes a running mouse operation end and report its code to the spy. If no
            // mode was started, opEnded stays 0.
            FrameMouseOpCancel();
            EXPECT_EQ(Spy().opEnded, c.mode) << (unsigned)c.type << " " << c.toolKind;
            // Frees position 0 for the next case.
            ItemCliRemoveItem(id);
        }
    });
}

TEST_F(BagPanel, DoubleClickEquipsOnTheShownAgentOrEquipsTheBag) {
    In([&] {
        Item(630, TYPE_CHEST);
        Item(631, ITEM_TYPE_BAG);
        Item(632, TYPE_PLAIN);
        InBag(630, 0, 0);
        InBag(631, 0, 1);
        InBag(632, 0, 2);
        Open(0);
        DoubleClick(0);
        // The first double click went out with the query unanswered and kept the player; this
        // answer replaces the agent for the second.
        EquipAgentAnswer() = 44; // the equipment panel shows a hero
        DoubleClick(0);
        EXPECT_EQ(HeardOf(UI_MSG_EQUIP_ITEM_REQUEST), std::vector<std::vector<uint32_t>>({ { 630, PLAYER }, { 630, 44 } }));
        // Item 631 is a bag, which is neither flagged for use nor equippable, so it reaches the
        // last branch and sends a request instead of a broadcast.
        DoubleClick(1);
        EXPECT_EQ(LastRequest().code, 0x72u);
        EXPECT_EQ(LastRequest().words[0], 631u);
        EXPECT_EQ(LastRequest().words[1], 0u);
        const unsigned before = LastRequest().count;
        // A plain item matches no branch: no request is sent, and no further equip broadcast
        // follows the first two.
        DoubleClick(2);
        EXPECT_EQ(LastRequest().count, before);
        EXPECT_EQ(HeardOf(UI_MSG_EQUIP_ITEM_REQUEST).size(), 2u);
    });
}

TEST_F(BagPanel, AResizeRebuildsTheSlots) {
    In([&] {
        Open(1);
        // The panel rereads the count from the item client and not from the message, so the bag
        // must have its new size before the broadcast.
        ASSERT_TRUE(ItemCliSetBag(1, { 101, BAG1, 3 }));
        UiMsgBagChange resized = { INVENTORY, 1, 3 };
        FrameBroadcast(UI_MSG_BAG_RESIZED, &resized, nullptr);
        EXPECT_TRUE(SlotAt(2));
        // The bag had 8 slots, so this also shows that the old frames past the new end are gone.
        EXPECT_FALSE(SlotAt(3));
        EXPECT_EQ(Notified(), std::vector<uint32_t>({ INV_BAG_NOTIFY_RESIZED }));
    });
}

TEST_F(BagPanel, ADyeTintsItsCursorPictureUnlessItsColourIsTheDefault) {
    In([&] {
        auto dye = [] (unsigned id, uint16_t color) {
            ItemData data = {};
            data.fileId = 1;
            data.type = ITEM_TYPE_DYE;
            data.dyeColor = color;
            ASSERT_TRUE(ItemCliSetData(id, data));
        };
        constexpr uint32_t GREY = 0xff808080;
        // A small texture of a single colour, so one texel is enough to tell whether it was
        // tinted. It is created as modifiable because the tint changes its pixels in place.
        auto picture = [] {
            void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { 8, 8 }, 1, nullptr);
            for (unsigned i = 0; i < 64; ++i)
                static_cast<uint32_t *>(bits[0])[i] = GREY;
            HGrTexture t = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { 8, 8 }, 1, GR_TEXTURE_ENABLE_MODIFICATION });
            GrImageFree(bits);
            return t;
        };
        // Reads the top level back as ARGB and returns its first texel. The pitch of 32 bytes is 8
        // texels of 4 bytes.
        auto texel = [] (HGrTexture t) {
            const uint32_t id = IGrTextureGetId(IGrTextureFromHandle(t));
            GrDims dims{};
            unsigned levels = 0;
            uint32_t flags = 0;
            DdiTextureGetInfo(id, &dims, &levels, &flags);
            std::vector<uint32_t> out(64);
            DdiTextureBlt(id, out.data(), GR_FORMAT_ARGB8888, 32, 0);
            return out[0];
        };
        dye(720, 57400); // the default colour
        dye(721, 0x1234);
        // Two separate textures, since the tint works in place and would otherwise spoil the
        // untouched picture.
        HGrTexture plain = picture(), tinted = picture();
        InvTintForDye(plain, 720);
        InvTintForDye(tinted, 721);
        EXPECT_EQ(texel(plain), GREY);
        EXPECT_NE(texel(tinted), GREY);
        HandleClose(plain);
        HandleClose(tinted);
    });
}

} // namespace
