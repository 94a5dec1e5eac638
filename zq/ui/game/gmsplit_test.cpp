// The split dialogs: the count of an item split by typing, spinning and
// the maximum, the answer to the owner, and the dialogs closing unanswered;
// the gold split's amount.
#include "zq/ui/game/gmgoldedit.h"
#include "zq/ui/game/gmgoldsplit.h"
#include "zq/ui/game/gmitemsplit.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

// Drives the item and gold split dialogs through their controls and checks what their owner is
// told. The Split fixture makes an owner frame and an inventory; each dialog is opened as the
// owner's child, and OwnerProc records its notifications in the shared Answers list. Helpers raise
// control notifications, set text and read back the edit box, the OK button and whether the dialog
// is still open. Frame and item calls run inside In, with results carried out in captured
// variables.
struct Answer {
    uint32_t notifyId, value, itemId, count;
    bool operator== (const Answer & o) const { return notifyId == o.notifyId && value == o.value && itemId == o.itemId && count == o.count; }
};
// A static list, since OwnerProc is a plain function without access to the fixture; SetUp empties
// it so that no answer carries over between tests.
std::vector<Answer> & Answers () {
    static std::vector<Answer> s_answers;
    return s_answers;
}

int32_t OwnerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId >= FRAME_NOTIFY_EX) {
            // A param that is set is read as a GmItemSplitAnswer, so the owner's children must
            // send no other kind with these ids; a null one records item 0 and count 0.
            const auto * a = static_cast<const GmItemSplitAnswer *>(n->param);
            Answers().push_back({ n->notifyId, n->value, a ? a->itemId : 0, a ? a->count : 0 });
        }
    }
    return FrameDefProc(hdr, msg, result);
}

class Split : public uitest::RootInterface {
protected:
    FrameId m_owner = 0, m_dialog = 0;
    void SetUp () override {
        uitest::RootInterface::SetUp();
        Answers().clear();
        In([&] {
            m_owner = FrameCreate(UiGetRootFrame(), 0, 330, OwnerProc, nullptr, nullptr);
            ItemCliSetInventory(900);
            ASSERT_TRUE(ItemCliSetBag(0, { 0x70, 0, 20 }));
        });
    }
    void TearDown () override {
        In([&] {
            // The owner goes before the item data its dialogs depend on. The gold is reset because
            // GoldSplitAnswersTheAmount ends with 50.
            FrameDestroy(m_owner);
            ItemCliRemoveAllBags();
            ItemCliRemoveAllData();
            ItemCliSetGold(0);
        });
        uitest::RootInterface::TearDown();
    }
    void Stack (uint32_t item, uint32_t quantity) {
        In([&] {
            // A failed ASSERT inside the lambda leaves only the lambda, so the test itself runs on
            // after it.
            ASSERT_TRUE(ItemCliSetData(item, { 1, 2, 0, 0, 0, 0 }));
            ASSERT_TRUE(ItemCliSetPlace(item, { 900, 0, 1, ITEM_EQUIP_SLOTS, quantity }));
        });
    }
    void OpenItem (uint32_t item) {
        In([&] {
            GmItemSplitCreate create = { item, TextEncode(5), TextEncode(6) };
            // The dialog may close itself during creation, so m_dialog can already be dead here;
            // Open tells.
            m_dialog = FrameCreate(m_owner, 0, 1, GmItemSplitProc, &create, nullptr);
        });
    }
    bool Open () {
        bool open = false;
        In([&] { open = FrameIsValid(m_dialog); });
        return open;
    }
    FrameId Child (int32_t id) {
        FrameId child = 0;
        In([&] { child = FrameGetChild(m_dialog, id); });
        return child;
    }
    std::wstring Box () {
        wchar_t text[16] = {};
        In([&] { CtlEditGetText(FrameGetChild(m_dialog, GM_ITEM_SPLIT_CHILD_EDIT), 16, text); });
        return text;
    }
    bool OkEnabled (int32_t ok = GM_ITEM_SPLIT_CHILD_OK) {
        bool enabled = false;
        In([&] { enabled = FrameIsEnabled(FrameGetChild(m_dialog, ok)); });
        return enabled;
    }
    void Type (const wchar_t text[]) {
        In([&] {
            const FrameId edit = FrameGetChild(m_dialog, GM_ITEM_SPLIT_CHILD_EDIT);
            CtlEditSetText(edit, text);
            // Raised by hand so that the dialog takes the new text as an edit by the player.
            FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        });
    }
    void Raise (int32_t child, uint32_t code) {
        // Goes straight to the child's parent, without mouse input, so this helper does not check
        // whether the button is enabled.
        In([&] { FrameNotifyParent(FrameGetChild(m_dialog, child), code, 0, nullptr); });
    }
};

TEST_F(Split, AStackOfTwo) {
    Stack(50, 2);
    OpenItem(50);
    ASSERT_TRUE(Open());
    EXPECT_EQ(Box(), L"1");
    EXPECT_TRUE(OkEnabled());
    // The maximum is the whole stack, not one less. From there PREV counts up and NEXT down.
    Raise(GM_ITEM_SPLIT_CHILD_MAX, CTL_BTN_NOTIFY_CLICK);
    EXPECT_EQ(Box(), L"2");
    Raise(GM_ITEM_SPLIT_CHILD_SPINNER, CTL_SCROLL_NOTIFY_PREV); // not past the stack
    EXPECT_EQ(Box(), L"2");
    Raise(GM_ITEM_SPLIT_CHILD_SPINNER, CTL_SCROLL_NOTIFY_NEXT);
    Raise(GM_ITEM_SPLIT_CHILD_SPINNER, CTL_SCROLL_NOTIFY_NEXT); // not below 1
    EXPECT_EQ(Box(), L"1");
    Raise(GM_ITEM_SPLIT_CHILD_OK, CTL_BTN_NOTIFY_CLICK);
    EXPECT_FALSE(Open());
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0], (Answer{ GM_ITEM_SPLIT_NOTIFY_DONE, 1, 50, 1 }));
}

TEST_F(Split, TypedCounts) {
    Stack(50, 20);
    OpenItem(50);
    struct Case {
        const wchar_t * typed;
        const wchar_t * shown;
        bool ok;
    };
    // The rows build on each other: 99 exceeds the stack of 20 and shows the 8 left by the row
    // before it. A leading 0 makes the number octal, so 012 is 1 * 8 + 2 = 10.
    const Case cases[] = {
        { L"7", L"7", true },
        { L"", L"", false }, // cleared: no count, no OK
        { L"0x10", L"8", true }, // the number box drops the x: octal 010
        { L"99", L"8", true }, // too big: the count stays
        { L"012", L"10", true }, // octal
    };
    for (const Case & c : cases) {
        Type(c.typed);
        EXPECT_EQ(Box(), c.shown) << c.typed;
        EXPECT_EQ(OkEnabled(), c.ok) << c.typed;
    }
    // A stack that shrinks takes the count down with it.
    In([] { ASSERT_TRUE(ItemCliSetPlace(50, { 900, 0, 1, ITEM_EQUIP_SLOTS, 5 })); });
    // The count was 10 from the last row; the stack now holds 5.
    EXPECT_EQ(Box(), L"5");
    Raise(GM_ITEM_SPLIT_CHILD_CANCEL, CTL_BTN_NOTIFY_CLICK);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(Answers().empty());
}

TEST_F(Split, ClosesUnansweredWhenTheItemGoesOrCannotSplit) {
    Stack(50, 3);
    OpenItem(50);
    ASSERT_TRUE(Open());
    In([] { ItemCliRemoveItem(50); });
    EXPECT_FALSE(Open());
    // A stack that fell to one item, and an item that is gone, open
    // nothing.
    Stack(51, 1);
    OpenItem(51);
    EXPECT_FALSE(Open());
    // Item 52 was never given any data.
    OpenItem(52);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(Answers().empty());
}

TEST_F(Split, TheOwnersSlotStaysWithTheDialog) {
    Stack(50, 3);
    OpenItem(50);
    In([&] {
        // Two different values, so a swapped pair would fail too; out starts at zero, so a message
        // that writes nothing fails as well.
        const uint32_t slot[2] = { 4, 9 };
        FrameSendMessage(m_dialog, GM_ITEM_SPLIT_MSG_SET_SLOT, const_cast<uint32_t *>(slot), nullptr);
        uint32_t out[2] = {};
        FrameSendMessage(m_dialog, GM_ITEM_SPLIT_MSG_GET_SLOT, nullptr, out);
        EXPECT_EQ(out[0], 4u);
        EXPECT_EQ(out[1], 9u);
    });
}

TEST_F(Split, GoldSplitAnswersTheAmount) {
    In([&] {
        ItemCliSetGold(2500);
        GmGoldSplitCreate create = { TextEncode(5), TextEncode(6) };
        m_dialog = FrameCreate(m_owner, 0, 2, GmGoldSplitProc, &create, nullptr);
    });
    ASSERT_TRUE(Open());
    // No amount is entered yet, unlike the item split, which starts at 1 with OK enabled.
    EXPECT_FALSE(OkEnabled(GM_GOLD_SPLIT_CHILD_OK));
    Raise(GM_GOLD_SPLIT_CHILD_MAX, CTL_BTN_NOTIFY_CLICK);
    EXPECT_TRUE(OkEnabled(GM_GOLD_SPLIT_CHILD_OK));
    Raise(GM_GOLD_SPLIT_CHILD_OK, CTL_BTN_NOTIFY_CLICK);
    EXPECT_FALSE(Open());
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0].notifyId, GM_GOLD_SPLIT_NOTIFY_DONE);
    EXPECT_EQ(Answers()[0].value, 2500u);
    // A maximum that falls below the entry's minimum closes it.
    In([&] {
        GmGoldSplitCreate create = { TextEncode(5), TextEncode(6) };
        m_dialog = FrameCreate(m_owner, 0, 2, GmGoldSplitProc, &create, nullptr);
        // The gold was set to 2500, enough for a minimum of 100; at 50 no valid amount is left and
        // the dialog closes.
        FrameSendMessage(FrameGetChild(m_dialog, GM_GOLD_SPLIT_CHILD_EDIT), GM_GOLD_EDIT_MSG_SET_MIN, (void *)(uintptr_t)100, nullptr);
        ItemCliSetGold(50);
    });
    EXPECT_FALSE(Open());
    // Still the one answer from the first dialog.
    EXPECT_EQ(Answers().size(), 1u);
}

} // namespace
