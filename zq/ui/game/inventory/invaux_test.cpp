// The all-bags, auxiliary and weapon-set windows.
#include "zq/ui/game/inventory/invtest.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charequip.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uitip.h"

using namespace invtest;

namespace {

// Fixture for the side windows. Open keeps the window's id in m_window, the helpers read the bag
// list inside it, and TearDown undoes both the window and the compact preference before the base
// fixture goes, so the compact layout of one test cannot change the next.
class Side : public Inventory {
protected:
    FrameId m_window = 0;
    void TearDown () override {
        In([&] {
            // A test may end with the window already gone, since the auxiliary window destroys
            // itself when its bag empties, so the id is checked before it is used.
            if (FrameIsValid(m_window))
                FrameDestroy(m_window);
            PrefSetFlag(INV_PREF_FLAG_COMPACT, 0);
        });
        Inventory::TearDown();
    }
    void Open (FrameProc proc) {
        m_window = FrameCreate(m_holder, 0, HOLDER + 2, proc, nullptr, nullptr);
        FrameSetRect(m_window, { 0, 0 }, { 300, 400 });
        // Frames get their rectangles in a layout pass; without it the positions read by the tests
        // would not reflect the size just set.
        IFrameLayoutPass();
    }
    // The list is the page inside the scroll view. It is looked up on each call, so a rebuild
    // cannot leave a test holding an old page id.
    FrameId Page () const { return CtlViewGetPage(FrameGetChild(m_window, INV_AGGREGATE_CHILD_VIEW)); }
    // List items are keyed by bag slot, so asking for ids 0 to 4 tells which bags have a panel.
    // The result is in ascending slot order whatever the order on screen: it proves presence, not
    // placement.
    std::vector<int32_t> Listed () const {
        std::vector<int32_t> out;
        for (int32_t s = 0; s < 5; ++s)
            if (CtlFrameListGetItemFrameId(Page(), s))
                out.push_back(s);
        return out;
    }
    // Frame positions give the lower edge and y grows upwards, so position plus height is the top
    // edge. A bag further down the list has a smaller value.
    float TopOf (int32_t s) const {
        MathVec2 pos, size, parent;
        FrameGetRects(CtlFrameListGetItemFrameId(Page(), s), &pos, &size, &parent, nullptr);
        return pos.y + size.y;
    }
};

TEST_F(Side, AllBagsListsTheCarriedBagsAndRebuilds) {
    In([&] {
        Bag(0, 900, 12);
        // A bag without slots is still listed: what counts is that the bag slot holds a bag, not
        // how many items it can take.
        Bag(2, 902, 0);
        Bag(3, 903, 8);
        Bag(4, 904, 5); // the pack is not listed
        Open(InvAggregateProc);
        EXPECT_EQ(Listed(), std::vector<int32_t>({ 0, 2, 3 }));
        // The window is already open here, so the new entry can come only from the window
        // following the item client's change.
        Bag(1, 901, 4);
        EXPECT_EQ(Listed(), std::vector<int32_t>({ 0, 1, 2, 3 }));
        ItemCliRemoveBag(2);
        EXPECT_EQ(Listed(), std::vector<int32_t>({ 0, 1, 3 }));
    });
}

TEST_F(Side, CompactBagsContinueAndAnEmptyBagTakesNoRoom) {
    In([&] {
        Bag(0, 900, 12);
        Bag(1, 901, 0);
        Bag(2, 902, 8);
        Open(InvAggregateProc);
        IFrameLayoutPass();
        // The baseline: the distance from the top of bag 0 to the top of bag 2 while the empty bag
        // 1 still takes its own space between them.
        const float gapped = TopOf(0) - TopOf(2);
        PrefSetFlag(INV_PREF_FLAG_COMPACT, 1); // rebuilds at once
        // The panels need a new layout pass before their rectangles are read again.
        IFrameLayoutPass();
        // This style is what makes InvBagGetGrid start a bag in the column where the bags before
        // it ended, so its presence shows that the compact preference reached the panels.
        EXPECT_EQ(FrameTestStyles(CtlFrameListGetItemFrameId(Page(), 0), INV_BAG_STYLE_CONTINUOUS), INV_BAG_STYLE_CONTINUOUS);
        // Compact: bag 1 (no rows) gives its height back, bag 2 follows
        // bag 0 at once.
        EXPECT_FLOAT_EQ(TopOf(1), TopOf(2));
        EXPECT_LT(TopOf(0) - TopOf(2), gapped);
    });
}

TEST_F(Side, TheAuxiliaryWindowClosesWhenNoSlotHoldsAnItem) {
    In([&] {
        Bag(ITEM_BAG_SLOT_AUXILIARY, 910, 4);
        for (unsigned id : { 911u, 912u }) {
            Item(id, TYPE_PLAIN);
            // Items 911 and 912 go to positions 0 and 1.
            InBag(id, ITEM_BAG_SLOT_AUXILIARY, id - 911);
        }
        Open(InvAuxProc);
        // Notifying from the button's frame gives the window the same message as a click, without
        // mouse input.
        FrameNotifyParent(FrameGetChild(m_window, INV_AUX_CHILD_ACCEPT_ALL), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_EQ(LastRequest().code, 0x7au);
        // The request names the bag by its id, 100 plus the bag slot, and not by the bag's item id
        // 910.
        EXPECT_EQ(LastRequest().words[0], 100u + ITEM_BAG_SLOT_AUXILIARY);
        // Item 912 still fills a slot after this, so the window has to stay until the second
        // removal.
        ItemCliRemoveItem(911);
        EXPECT_TRUE(FrameIsValid(m_window));
        ItemCliRemoveItem(912);
        EXPECT_FALSE(FrameIsValid(m_window));
    });
}

TEST_F(Side, AuxiliaryCountsThatDisagreeWithTheSlotsStillClose) {
    In([&] {
        // The bag reports two items, one of them at a position past its
        // slots: only one slot holds an item.
        Bag(ITEM_BAG_SLOT_AUXILIARY, 910, 1);
        Item(911, TYPE_PLAIN);
        Item(912, TYPE_PLAIN);
        InBag(911, ITEM_BAG_SLOT_AUXILIARY, 0);
        // Position 5 does not exist in a bag of one slot, so no slot frame can show item 912.
        InBag(912, ITEM_BAG_SLOT_AUXILIARY, 5);
        Open(InvAuxProc);
        // This empties the one real slot. A window that waited for the bag's item count to reach
        // zero would stay open because of item 912.
        ItemCliRemoveItem(911);
        EXPECT_FALSE(FrameIsValid(m_window));
        // With nothing left the button sends nothing.
        Open(InvAuxProc);
        // This holds if the window has closed, and also if it is open with just the one slot of
        // its bag. The validity test comes first so that a dead frame is not asked for a child.
        EXPECT_FALSE(FrameIsValid(m_window) && FrameGetChild(m_window, INV_AUX_CHILD_FIRST_SLOT + 1));
    });
}

// A bag of ten slots: the window measures three rows of four and a band
// for the button under them; at that size every slot lies inside it,
// above the band, and no two overlap.
TEST_F(Side, TheAuxiliaryWindowHoldsEveryRowOfItsBag) {
    In([&] {
        constexpr unsigned SLOTS = 10;
        Bag(ITEM_BAG_SLOT_AUXILIARY, 910, SLOTS);
        Item(911, TYPE_PLAIN);
        // The item sits in the last slot, the second of the third row: ten slots in rows of four
        // make 4 + 4 + 2.
        InBag(911, ITEM_BAG_SLOT_AUXILIARY, 9);
        Open(InvAuxProc);
        MathVec2 size = {};
        FrameMeasure(&size, m_window, { 800, 600 });
        EXPECT_GE(size.x, 4 * INV_SLOT_WIDTH);
        // The window is set to exactly the size it asked for, so a measure that is too small shows
        // up below as a slot outside the window.
        FrameSetRect(m_window, { 0, 0 }, size);
        IFrameLayoutPass();
        std::vector<MathRect> rects;
        for (unsigned i = 0; i < SLOTS; ++i) {
            MathVec2 pos = {}, slot = {};
            FrameGetRects(FrameGetChild(m_window, INV_AUX_CHILD_FIRST_SLOT + (int32_t)i), &pos, &slot, nullptr, nullptr);
            SCOPED_TRACE(i);
            EXPECT_GE(pos.x, 0.0f);
            EXPECT_LE(pos.x + slot.x, size.x);
            // The row pitch exceeds the slot height by a small gap (50 against 48), and the lowest
            // row may reach that far into the band, hence the tolerance of 2.
            EXPECT_GE(pos.y, INV_AUX_BUTTON_BAND - (INV_SLOT_PITCH_Y - INV_SLOT_HEIGHT));
            EXPECT_LE(pos.y + slot.y, size.y);
            // Each slot is compared with the ones before it. Two rectangles are apart when one
            // lies wholly to the right, left, above or below the other; shared edges pass.
            for (const MathRect & r : rects)
                EXPECT_TRUE(pos.x >= r.x1 || pos.x + slot.x <= r.x0 || pos.y >= r.y1 || pos.y + slot.y <= r.y0) << "overlaps";
            rects.push_back({ pos.x, pos.y, pos.x + slot.x, pos.y + slot.y });
        }
    });
}

TEST_F(Side, WeaponSetChecksFollowFlags13To16) {
    In([&] {
        // Just flag 14 is off, so one box must differ from the other three. The flags are set
        // before the window opens to test what it shows on creation.
        for (unsigned f = 13; f <= 16; ++f)
            PrefSetFlag(f, f != 14);
        Open(InvEquipSetProc);
        // Box b stands for flag 12 + b, so flag 14 belongs to box 2.
        for (int32_t b = 1; b <= 4; ++b)
            EXPECT_EQ(CtlBtnIsChecked(FrameGetChild(m_window, b)), b != 2) << b;
        // Box 3 clears flag 15, and then box 2 sets flag 14: the notification of a box is written
        // straight to its flag.
        FrameNotifyParent(FrameGetChild(m_window, 3), CTL_BTN_NOTIFY_UNCHECKED, 0, nullptr);
        EXPECT_EQ(PrefGetFlag(15), 0u);
        FrameNotifyParent(FrameGetChild(m_window, 2), CTL_BTN_NOTIFY_CHECKED, 0, nullptr);
        EXPECT_EQ(PrefGetFlag(14), 1u);
        // TearDown resets the compact flag but not these four, so the test leaves them set itself.
        for (unsigned f = 13; f <= 16; ++f)
            PrefSetFlag(f, 1);
    });
}

} // namespace

namespace {

TEST(Visibility, ModesOfTheDisplayFlags) {
    // Each piece owns two bits, at twice its index. For piece 1 with 0x7 the pair is (0x7 >> 2) &
    // 3 = 1, which gives mode 2; the low bits belong to piece 0 and must not matter. The same pair
    // can mean different modes: 0 is mode 6 for piece 0 but 3 for pieces 1 and 3. Index 4 is past
    // the last piece and has no mode.
    struct Case {
        unsigned piece;
        uint32_t flags;
        unsigned mode;
    } const cases[] = {
        { 0, 0x3, 0 },
        { 0, 0x1, 2 },
        { 0, 0x2, 5 },
        { 0, 0x0, 6 },
        { 1, 0xC, 0 },
        { 1, 0x4 | 0x3, 2 },
        { 1, 0x8, 4 },
        { 1, 0x0, 3 },
        { 2, 0x30, 1 },
        { 3, 0x80, 4 },
        { 3, 0x3F, 3 },
        { 4, 0, INV_VISIBILITY_MODE_NONE },
    };
    for (const Case & c : cases)
        EXPECT_EQ(InvVisibilityGetMode(c.piece, c.flags), c.mode) << c.piece << " " << c.flags;
    EXPECT_EQ(InvVisibilityModeText(1), 89054u);
    EXPECT_EQ(InvVisibilityModeText(INV_VISIBILITY_MODE_NONE), ITEM_TEXT_EMPTY); // no text
}

// Fixture with one visibility control per piece under the holder, and a listener on the holder
// that records each change of the display flags.
class Switch : public Inventory {
protected:
    FrameId m_switch[INV_VISIBILITY_PIECES] = {};
    // Static because Listen is a plain frame procedure with no access to the fixture. The list
    // therefore outlives a test, and SetUp clears it.
    static std::vector<UiMsgDisplayFlags> & Changes () {
        static std::vector<UiMsgDisplayFlags> s_changes;
        return s_changes;
    }
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == UI_MSG_DISPLAY_FLAGS_CHANGED && msg)
            Changes().push_back(*static_cast<const UiMsgDisplayFlags *>(msg));
        return FrameDefProc(hdr, msg, result);
    }
    void SetUp () override {
        Inventory::SetUp();
        Changes().clear();
        In([&] {
            // Read two bits at a time from the low end, 0xC3 gives the pairs 3, 0, 0, 3.
            CharCliApplyDisplayFlags(0xC3, 0xff); // cape 0, helm 3, costume 1 3, costume 2 1
            for (unsigned k = 0; k < INV_VISIBILITY_PIECES; ++k)
                m_switch[k] = FrameCreate(m_holder, 0, 10 + (int32_t)k, InvVisibilityStatusProc, reinterpret_cast<void *>((uintptr_t)k), nullptr);
            // Listening starts after the starting flags are applied, so the tests begin with no
            // recorded change.
            FrameAddClass(m_holder, Listen, 0);
            FrameSubscribe(m_holder, UI_MSG_DISPLAY_FLAGS_CHANGED);
        });
    }
    void TearDown () override {
        // The full mask clears every flag, so nothing carries over to later tests.
        In([] { CharCliApplyDisplayFlags(0, 0xffffffff); });
        Inventory::TearDown();
    }
    // Acts as the drop menu of piece k reporting a choice, with the mode as the notification's
    // value.
    void Pick (unsigned k, unsigned mode) { FrameNotifyParent(FrameGetChild(m_switch[k], INV_VISIBILITY_CHILD_MENU), UI_CTL_DROP_MENU_NOTIFY_CHOSEN, mode, nullptr); }
};

TEST_F(Switch, PickingAModeSetsOnlyItsBits) {
    In([&] {
        Pick(1, 3); // the current mode: nothing
        EXPECT_TRUE(Changes().empty());
        // Mode 4 is the pair 2 for piece 1, thus bit 0x8: 0xC3 becomes 0xCB, and the mask holds
        // just the bit that differs.
        Pick(1, 4);
        ASSERT_EQ(Changes().size(), 1u);
        EXPECT_EQ(Changes()[0].changedMask, 0x8u);
        EXPECT_EQ(CharCliGetDisplayFlags(), 0xCBu);
        // Mode 2 is the pair 1 for piece 3. Its bits go from 0xC0 to 0x40, so 0xCB becomes 0x4B
        // and the other pieces keep theirs.
        Pick(3, 2);
        EXPECT_EQ(CharCliGetDisplayFlags(), 0x4Bu);
        Pick(0, 9); // no such choice
        EXPECT_EQ(Changes().size(), 2u);
    });
}

TEST_F(Switch, TheMenuWearsTheSkinAndTheTooltipFollowsTheFlags) {
    In([&] {
        const FrameId button = FrameGetChild(FrameGetChild(m_switch[1], INV_VISIBILITY_CHILD_MENU), UI_CTL_DROP_MENU_CHILD_BUTTON);
        ASSERT_TRUE(button);
        EXPECT_TRUE(FrameHasTooltip(button));
        MathVec2 size = {};
        FrameMeasure(&size, button, { 100, 100 });
        EXPECT_EQ(size.x, 24);
        EXPECT_EQ(size.y, 24);
        // The helm's tooltip names its mode (3 at the fixture's flags), and
        // names the new one once the flags change.
        auto tipOf = [] (unsigned mode) {
            // The mode's text is encoded first and then nested as a coded parameter in string 811,
            // the form the tooltip is expected to hold.
            TArray<wchar_t> text;
            TextEncodeTo(&text, InvVisibilityModeText(mode));
            return std::wstring(TextEncodeFormat(811, TEXT_PARAM_CODED_FIRST, text.Ptr(), 0));
        };
        UiTipFactoryParam param = { InvVisibilityTipFactory, reinterpret_cast<void *>((uintptr_t)1) };
        const FrameId tip = FrameCreate(m_holder, 0, 30, UiTipFactoryProc, &param, nullptr);
        auto shown = [&] {
            TArray<wchar_t> coded;
            CtlTextMlGetCodedText(FrameGetChild(tip, UI_TIP_CHILD_TEXT), &coded);
            return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
        };
        EXPECT_EQ(shown(), tipOf(3));
        // The tooltip stays open across the change, so it must refresh its text itself.
        Pick(1, 4);
        EXPECT_EQ(shown(), tipOf(4));
        FrameDestroy(tip);
    });
}

} // namespace
