// The player inventory panel and its bag toggles on the recording back
// end: the groups it builds, the one selection and how it moves, the
// filter, the headers, and broadcasts it must not trust.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"

#include <string>
#include <vector>

namespace {

using namespace vendortest;

// What the page heard: selections (item or 0), added rows, activations.
struct Heard {
    std::vector<uint32_t> selected;
    std::vector<uint32_t> added;
    std::vector<uint32_t> activated;
};
Heard & Told () {
    static Heard s_heard;
    return s_heard;
}
int32_t PageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId == VN_INVENTORY_NOTIFY_SELECTED)
            Told().selected.push_back(n->value ? *reinterpret_cast<const uint32_t *>((uintptr_t)n->value) : 0);
        else if (n->notifyId == VN_INVENTORY_NOTIFY_ADDED)
            Told().added.push_back(n->value);
        else if (n->notifyId == VN_INVENTORY_NOTIFY_ACTIVATED)
            Told().activated.push_back(n->value);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

constexpr uint32_t HIDDEN = 540;
uint32_t HideOne (uint32_t itemId, uint32_t param) {
    return itemId == param ? 1 : 0;
}

class VendorInventory : public Vendor {
protected:
    FrameId m_panel = 0;

    void SetUp () override {
        Vendor::SetUp();
        In([] {
            Told() = {};
            for (unsigned pref : { 61u, 62u, 63u, 64u, 79u })
                PrefSetFlag(pref, 1);
            // Bag 0: 510, 511, a type 6 item and a hidden one; bag 1: 520;
            // worn: 530.
            Bag(0, 900);
            Bag(1, 901);
            for (unsigned id : { 510u, 511u, 520u, 530u, HIDDEN })
                Item(id, 5);
            Item(512, 5, 0, ITEM_TYPE_NOT_LISTED);
            InBag(510, 0, 0);
            InBag(511, 0, 1);
            InBag(512, 0, 2);
            InBag(HIDDEN, 0, 3);
            InBag(520, 1, 0, 4);
            Worn(530, 2);
        });
    }
    void Create (uint32_t bagStyle) {
        In([&] {
            const FrameId page = FrameCreate(UiGetRootFrame(), 0, WINDOW, PageProc, nullptr, nullptr);
            const VnInventoryCreate create = { bagStyle, HideOne, HIDDEN, VnItemProc };
            m_panel = FrameCreate(page, 0, 3, VnPlayerInventoryProc, const_cast<VnInventoryCreate *>(&create), nullptr);
        });
    }
    FrameId Cell (uint32_t itemId) const {
        FrameId cell = 0;
        FrameSendMessage(m_panel, VN_INVENTORY_MSG_GET_CELL, reinterpret_cast<void *>((uintptr_t)itemId), &cell);
        return cell;
    }
    bool Shown (uint32_t itemId) const {
        uint32_t shown = 0;
        FrameSendMessage(m_panel, VN_INVENTORY_MSG_IS_SHOWN, reinterpret_cast<void *>((uintptr_t)itemId), &shown);
        return shown != 0;
    }
    FrameId Bags () const { return FrameGetChild(m_panel, VN_INVENTORY_CHILD_BAGS); }
    FrameId ListPage () const { return CtlViewGetPage(FrameGetChild(m_panel, VN_INVENTORY_CHILD_LIST)); }
    // The header row of a bag slot.
    std::wstring Header (unsigned bagSlot) const {
        return TextOf(CtlFrameListGetItemFrameId(ListPage(), bagSlot == VN_BAG_EQUIPPED ? 0 : (int32_t)bagSlot + 1));
    }
    void Toggle (unsigned bagSlot, bool checked) const {
        const FrameId button = FrameGetChild(Bags(), (int32_t)bagSlot);
        CtlBtnSetChecked(button, checked);
        FrameNotifyParent(button, checked ? CTL_BTN_NOTIFY_CHECKED : CTL_BTN_NOTIFY_UNCHECKED, 0, nullptr);
    }
    static uint32_t Last () { return Told().selected.empty() ? 0xffffffff : Told().selected.back(); }
};

TEST_F(VendorInventory, TheGroupsHoldTheCarriedAndWornItems) {
    Create(VN_BAGS_STYLE_EQUIPPED_SHOWN);
    In([&] {
        // The worn item comes first, and takes the selection.
        EXPECT_EQ(Told().selected, (std::vector<uint32_t>{ 530 }));
        EXPECT_EQ(Told().added, (std::vector<uint32_t>{ 530, 510, 511, HIDDEN, 520 }));
        for (uint32_t id : { 510u, 511u, 520u })
            EXPECT_TRUE(Shown(id)) << id;
        // Type 6 is never listed; the filter's item is listed hidden.
        EXPECT_FALSE(Cell(512));
        EXPECT_TRUE(Cell(HIDDEN));
        EXPECT_FALSE(Shown(HIDDEN));
        // Headers: the bag's name, the worn items' text, and an empty bag's
        // wrapped in text 1041.
        EXPECT_EQ(Header(0), Named(L"Item 900"));
        EXPECT_EQ(Header(VN_BAG_EQUIPPED), std::wstring(TextEncode(VN_TEXT_EQUIPPED)));
        ItemCliRemoveItem(520);
        EXPECT_EQ(Header(1), std::wstring(TextEncodeFormat(VN_TEXT_BAG_EMPTY, TEXT_PARAM_CODED_FIRST, Named(L"Item 901").c_str(), 0)));
        // An item added again keeps one row.
        Item(520, 5);
        InBag(520, 1, 0);
        UiMsgItemBagChange again = { INVENTORY, 520, 1, 0 };
        FrameBroadcast(UI_MSG_ITEM_ADDED_TO_BAG, &again, nullptr);
        const FrameId group = CtlFrameListGetItemFrameId(ListPage(), 9);
        FrameId first = 0, second = 0;
        CtlFrameListGetItem(group, CTL_FRAMELIST_REL_FIRST, 0, &first, nullptr);
        CtlFrameListGetItem(group, CTL_FRAMELIST_REL_AFTER, 520, &second, nullptr);
        EXPECT_TRUE(first);
        EXPECT_FALSE(second);
        // Another inventory's items and bag slots past the carried bags are
        // ignored.
        Item(550, 5);
        UiMsgItemBagChange other = { INVENTORY + 1, 550, 1, 1 };
        FrameBroadcast(UI_MSG_ITEM_ADDED_TO_BAG, &other, nullptr);
        UiMsgItemBagChange past = { INVENTORY, 550, 9, 1 };
        FrameBroadcast(UI_MSG_ITEM_ADDED_TO_BAG, &past, nullptr);
        UiMsgBagChange bagPast = { INVENTORY, 30, 900 };
        FrameBroadcast(UI_MSG_BAG_REMOVED, &bagPast, nullptr);
        EXPECT_FALSE(Cell(550));
    });
}

TEST_F(VendorInventory, TheSelectionWalksOnWhenItsRowGoes) {
    Create(VN_BAGS_STYLE_EQUIPPED_SHOWN);
    In([&] {
        // A click selects; a double click tells the page.
        Press(Cell(511));
        EXPECT_EQ(Last(), 511u);
        Press(Cell(511), true);
        EXPECT_EQ(Told().activated, (std::vector<uint32_t>{ 511 }));
        // Forward: the next shown row (the filtered one is passed over),
        // then the next checked bag's first.
        ItemCliRemoveItem(511);
        EXPECT_EQ(Last(), 520u);
        // The last row of the last checked bag: backward to the last row
        // of an earlier bag, never the hidden one.
        ItemCliRemoveItem(520);
        EXPECT_EQ(Last(), 510u);
        // Unchecking the selected item's bag keeps its rows, stores the
        // toggle and moves the selection back to the worn item.
        Toggle(0, false);
        EXPECT_EQ(PrefGetFlag(61), 0u);
        EXPECT_TRUE(Cell(510));
        EXPECT_FALSE(FrameIsShown(CtlFrameListGetItemFrameId(ListPage(), 8)));
        EXPECT_EQ(Last(), 530u);
        // The worn item taken off: nothing shown is left, the page hears 0.
        ASSERT_TRUE(ItemCliMovePlace(530, { INVENTORY, 2, 0, ITEM_EQUIP_SLOTS, 1 }));
        EXPECT_EQ(Last(), 0u);
        // The bag checked again: its first shown row is selected.
        Toggle(0, true);
        EXPECT_EQ(PrefGetFlag(61), 1u);
        EXPECT_EQ(Last(), 510u);
    });
}

TEST_F(VendorInventory, BagTogglesFollowTheBags) {
    In([] { PrefSetFlag(62, 0); });
    Create(0);
    In([&] {
        // Without the style the worn items start hidden; bag 1's toggle
        // comes from its preference; slot 2 holds no bag.
        EXPECT_FALSE(VnBagSelectIsSelected(Bags(), VN_BAG_EQUIPPED));
        EXPECT_TRUE(VnBagSelectIsSelected(Bags(), 0));
        EXPECT_FALSE(VnBagSelectIsSelected(Bags(), 1));
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Bags(), 2)));
        EXPECT_EQ(Last(), 510u);
        // A bag placed in slot 2 is enabled and shown; a bag taken away is
        // hidden and its rows' selection moves.
        Bag(2, 902);
        EXPECT_TRUE(VnBagSelectIsSelected(Bags(), 2));
        ItemCliRemoveBag(0);
        EXPECT_FALSE(VnBagSelectIsSelected(Bags(), 0));
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Bags(), 0)));
        EXPECT_EQ(Last(), 0u);
    });
}

TEST(VendorBagButtons, ImageByStateAndSlot) {
    struct Case {
        unsigned slot;
        bool enabled, pushed, checked;
        int32_t image;
    };
    const Case cases[] = {
        { 0, true, false, false, 0 },
        { 4, true, false, true, 2 },
        { 1, true, true, true, 7 },
        { 2, true, true, false, 9 },
        { 3, false, true, true, 13 },
        { 21, true, false, true, 18 },
        { 5, true, false, false, -1 },
        { 20, false, false, false, -1 },
    };
    for (const Case & c : cases)
        EXPECT_EQ(VnBagButtonImage(c.slot, c.enabled, c.pushed, c.checked), c.image) << c.slot;
}

} // namespace
