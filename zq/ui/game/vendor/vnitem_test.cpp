// The vendor item cell and the quantity control on the recording back end:
// what a cell shows and follows, the quantity rules as the player types and
// spins, and the price text of the skill trainer.
#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charstat.h"

#include <string>
#include <vector>

namespace {

using namespace vendortest;

// The notifications a parent heard: {id, value}.
std::vector<std::pair<uint32_t, uint32_t>> & Heard () {
    // One list shared by the tests, so it has to be cleared before each stretch whose
    // notifications are counted.
    static std::vector<std::pair<uint32_t, uint32_t>> s_heard;
    return s_heard;
}
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Notifications below FRAME_NOTIFY_EX are swallowed without being recorded, so the counts
    // cover only the controls' own.
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId >= FRAME_NOTIFY_EX)
            Heard().push_back({ n->notifyId, n->value });
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Builds the controls under a recording parent and plays the player's part by sending the
// notifications that the edit box and spinner would raise.
class VendorControls : public Vendor {
protected:
    static FrameId Parent () {
        Heard().clear();
        return FrameCreate(UiGetRootFrame(), 0, WINDOW, ParentProc, nullptr, nullptr);
    }
    // A null create parameter is allowed and tests the control's defaults. The child id is fixed
    // at 1.
    static FrameId Quantity (FrameId parent, const VnQuantityCreate * create) {
        return FrameCreate(parent, 0, 1, VnQuantityProc, const_cast<VnQuantityCreate *>(create), nullptr);
    }
    static std::wstring Edit (FrameId q) {
        wchar_t text[16] = {};
        CtlEditGetText(FrameGetChild(q, VN_QUANTITY_CHILD_EDIT), 16, text);
        return text;
    }
    // Sets the text and then raises the change notification by hand. It is sent from the edit box,
    // so it reaches the quantity control, which reads the text back.
    static void Type (FrameId q, const wchar_t text[]) {
        const FrameId edit = FrameGetChild(q, VN_QUANTITY_CHILD_EDIT);
        CtlEditSetText(edit, text);
        FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    // Up is the scroll control's previous and down its next, matching the handler in the quantity
    // control.
    static void Spin (FrameId q, bool up) {
        FrameNotifyParent(FrameGetChild(q, VN_QUANTITY_CHILD_SPINNER), up ? CTL_SCROLL_NOTIFY_PREV : CTL_SCROLL_NOTIFY_NEXT, 0, nullptr);
    }
};

TEST_F(VendorControls, AQuantityStartsWithinItsRules) {
    // The create record lists step, maximum and initial value; value is what the control should
    // hold and show.
    struct Case {
        const char * what;
        bool param;
        VnQuantityCreate create;
        uint32_t value;
    };
    // The third row starts at 7 with a step of 5, which rounds down to 5. In the fifth the maximum
    // of 3 is below the step of 5, so an initial 1 is raised only to 3.
    const Case cases[] = {
        { "below the step", true, { 10, 100, 3 }, 10 },
        { "above the maximum", true, { 10, 100, 250 }, 100 },
        { "brought down to the step", true, { 5, 23, 7 }, 5 },
        { "a step of 0 counts as 1", true, { 0, 10, 4 }, 4 },
        { "a maximum below the step wins", true, { 5, 3, 1 }, 3 },
        { "no parameter", false, {}, 1 },
    };
    In([&] {
        const FrameId parent = Parent();
        for (const Case & c : cases) {
            const FrameId q = Quantity(parent, c.param ? &c.create : nullptr);
            EXPECT_EQ(VnQuantityGetValue(q), c.value) << c.what;
            EXPECT_EQ(Edit(q), std::to_wstring(c.value)) << c.what;
            // Each control uses the same child id under one parent, so it is removed before the
            // next is made.
            FrameDestroy(q);
        }
        // Starting values are set without telling the parent, even where they had to be corrected.
        EXPECT_TRUE(Heard().empty());
    });
}

TEST_F(VendorControls, TypingAndSpinningKeepTheRules) {
    In([&] {
        const FrameId parent = Parent();
        const VnQuantityCreate create = { 5, 23, 20 };
        const FrameId q = Quantity(parent, &create);
        // One action and its outcome. For typed steps edit is the text expected before the focus
        // is lost, with null meaning it is not checked.
        struct Step {
            const char * what;
            const wchar_t * typed; // null: spin
            bool up;
            uint32_t value;
            const wchar_t * edit;
            bool heard;
        };
        // The rows build on each other, so their order matters. From 20, up gives 25, cut to 23;
        // down gives 18, rounded to 15; a typed 7 counts as 5. An empty box reads as 0 and is
        // raised to the step, 5, which differs from the 23 before it and so is heard.
        const Step steps[] = {
            { "up past the maximum stops at it", nullptr, true, 23, L"23", true },
            { "up at the maximum stays", nullptr, true, 23, L"23", false },
            { "down to a multiple of the step", nullptr, false, 15, L"15", true },
            { "typed: brought down, the text kept", L"7", false, 5, L"7", true },
            { "down at the step stays", nullptr, false, 5, L"5", false },
            { "typed past the maximum", L"99", false, 23, L"99", true },
            { "typed nothing", L"", false, 5, L"", true },
            { "typed past what the box holds", L"99999999999999", false, 23, nullptr, true },
        };
        for (const Step & s : steps) {
            Heard().clear();
            if (s.typed)
                Type(q, s.typed);
            else
                Spin(q, s.up);
            EXPECT_EQ(VnQuantityGetValue(q), s.value) << s.what;
            if (s.typed) {
                // The text is the player's until the box loses the focus.
                if (s.edit) {
                    EXPECT_EQ(Edit(q), s.edit) << s.what;
                }
                // Losing the focus replaces the typed text by the stored value, which is why the
                // check below holds for typed and spun steps alike.
                FrameNotifyParent(FrameGetChild(q, VN_QUANTITY_CHILD_EDIT), CTL_EDIT_NOTIFY_FOCUS_LOST, 0, nullptr);
            }
            EXPECT_EQ(Edit(q), std::to_wstring(s.value)) << s.what;
            // A fatal check, because the next one reads the first entry and needs it to exist.
            ASSERT_EQ(Heard().size(), s.heard ? 1u : 0u) << s.what;
            if (s.heard) {
                EXPECT_EQ(Heard()[0], std::make_pair(VN_QUANTITY_NOTIFY_CHANGED, s.value)) << s.what;
            }
        }
        // Values set by messages raise nothing; a maximum below the step
        // wins over it.
        Heard().clear();
        // The number travels in the pointer itself. With a step of 5, 12 is rounded down to 10.
        FrameSendMessage(q, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void *>(12), nullptr);
        EXPECT_EQ(VnQuantityGetValue(q), 10u);
        FrameSendMessage(q, VN_QUANTITY_MSG_SET_MAX, reinterpret_cast<void *>(3), nullptr);
        EXPECT_EQ(VnQuantityGetValue(q), 3u);
        EXPECT_EQ(Edit(q), L"3");
        // A null message is a step of 0, which is stored as 1. The raised maximum then leaves the
        // 3 alone, and one spin up makes 4, the only notification in this stretch.
        FrameSendMessage(q, VN_QUANTITY_MSG_SET_STEP, nullptr, nullptr);
        FrameSendMessage(q, VN_QUANTITY_MSG_SET_MAX, reinterpret_cast<void *>(40), nullptr);
        Spin(q, true);
        EXPECT_EQ(VnQuantityGetValue(q), 4u); // step 0 counts as 1
        EXPECT_EQ(Heard().size(), 1u);
        // A lowered maximum cuts the value down to a multiple of the step;
        // a set value keeps the maximum even when it is not one.
        Heard().clear();
        // Setting the step leaves the value at 4. The 40 that follows equals the maximum and is
        // accepted as it stands.
        FrameSendMessage(q, VN_QUANTITY_MSG_SET_STEP, reinterpret_cast<void *>(5), nullptr);
        FrameSendMessage(q, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void *>(40), nullptr);
        // 40 is cut to 23 and then rounded to 20, whereas setting 99 below stops at 23 without
        // rounding.
        FrameSendMessage(q, VN_QUANTITY_MSG_SET_MAX, reinterpret_cast<void *>(23), nullptr);
        EXPECT_EQ(VnQuantityGetValue(q), 20u);
        EXPECT_EQ(Edit(q), L"20");
        FrameSendMessage(q, VN_QUANTITY_MSG_SET_VALUE, reinterpret_cast<void *>(99), nullptr);
        EXPECT_EQ(VnQuantityGetValue(q), 23u);
        EXPECT_TRUE(Heard().empty());
    });
}

TEST_F(VendorControls, ACellShowsAndFollowsItsItem) {
    In([&] {
        const FrameId parent = Parent();
        // Empty: a null parameter, or an item id of 0.
        const uint32_t none = 0;
        for (const uint32_t * param : { static_cast<const uint32_t *>(nullptr), &none }) {
            const FrameId cell = FrameCreate(parent, 0, 2, VnItemProc, const_cast<uint32_t *>(param), nullptr);
            EXPECT_EQ(VnItemGetItemId(cell), 0u);
            FrameDestroy(cell);
        }
        Item(500, 10);
        const uint32_t id = 500;
        // Detail style is needed here, as only such a cell has the description child read below.
        const FrameId cell = FrameCreate(parent, VN_ITEM_STYLE_DETAIL, 2, VnItemProc, const_cast<uint32_t *>(&id), nullptr);
        uint32_t info = 0;
        FrameSendMessage(cell, VN_ITEM_MSG_GET_INFO, nullptr, &info);
        EXPECT_EQ(info, 500u);
        EXPECT_EQ(VnItemGetItemId(cell), 500u);
        EXPECT_EQ(MlTextOf(FrameGetChild(cell, VN_ITEM_CHILD_NAME)), Named(L"Item 500"));
        const FrameId description = CtlViewGetPage(FrameGetChild(cell, VN_ITEM_CHILD_DESCRIPTION));
        // The item has no description yet, so the fixed text stands in for it.
        EXPECT_EQ(MlTextOf(description), std::wstring(TextEncode(VN_TEXT_NO_DESCRIPTION)));

        // The item client's update reaches the cell; another item's does not.
        const std::wstring renamed = Named(L"Sword"), told = Named(L"Sharp");
        // Nothing is sent to the cell directly: it hears of the new details through the update
        // message it subscribed to when created.
        ItemCliSetDetails(500, { 10, renamed.c_str(), told.c_str(), false, 0 });
        EXPECT_EQ(MlTextOf(FrameGetChild(cell, VN_ITEM_CHILD_NAME)), renamed);
        EXPECT_EQ(MlTextOf(description), told);
        Item(501, 3);
        EXPECT_EQ(MlTextOf(FrameGetChild(cell, VN_ITEM_CHILD_NAME)), renamed);

        // Cleared: the id goes, nothing is redrawn.
        FrameSendMessage(cell, VN_ITEM_MSG_CLEAR, nullptr, nullptr);
        EXPECT_EQ(VnItemGetItemId(cell), 0u);
        EXPECT_EQ(MlTextOf(FrameGetChild(cell, VN_ITEM_CHILD_NAME)), renamed);

        // A list cell reports a click and a double click of the left button.
        const FrameId row = FrameCreate(parent, 0, 3, VnItemProc, const_cast<uint32_t *>(&id), nullptr);
        Heard().clear();
        Press(row);
        Press(row, true);
        // A press of a button other than 0, sent straight to the cell's procedure.
        FrameMsgMouse right = { 1, 0, 1, 1, 1, 2, 0 };
        IFrameLookup(row)->msg.Send(FRAME_MSG_MOUSE_DOWN, &right, nullptr);
        // Exactly two entries: the double press adds one notification rather than a click and a
        // double click, and the other button adds none.
        ASSERT_EQ(Heard().size(), 2u);
        EXPECT_EQ(Heard()[0].first, VN_ITEM_NOTIFY_CLICK);
        EXPECT_EQ(Heard()[1].first, VN_ITEM_NOTIFY_DOUBLE_CLICK);
    });
}

TEST_F(VendorControls, TheCostTextWarnsOfWhatCannotBePaid) {
    struct Case {
        const char * what;
        uint32_t gold, points;
        bool warn;
        bool paid;
        bool markup;
        bool separator;
    };
    // Judged against 500 gold and 5 skill points. The last row costs exactly that and counts as
    // payable. In the third row neither part can be paid, yet no markup appears because warn is
    // off.
    const Case cases[] = {
        { "gold only: no separator", 100, 0, true, true, false, false },
        { "gold that cannot be paid, warned", 600, 0, true, false, true, false },
        { "nothing payable, not warned", 600, 9, false, false, false, true },
        { "points that cannot be paid", 100, 9, true, false, true, true },
        { "both payable", 500, 5, true, true, false, true },
    };
    In([&] {
        ItemCliSetGold(500);
        CharCliSetStat(CHAR_STAT_SKILL_POINTS, 5);
        for (const Case & c : cases) {
            TArray<wchar_t> text;
            EXPECT_EQ(VnAppendCostText(&text, c.gold, c.points, c.warn), c.paid) << c.what;
            // The array's count includes the terminator, which is left out of the string; the test
            // for an empty array keeps the subtraction from wrapping.
            const std::wstring coded(text.Ptr(), text.Count() ? text.Count() - 1 : 0);
            EXPECT_EQ(coded.find(L"<c=@Warning>") != std::wstring::npos, c.markup) << c.what;
            // The separator is produced through the same text call and not spelled out, so the
            // search matches its coded form.
            TArray<wchar_t> separator;
            TextAppendFormat(&separator, 9, 0);
            EXPECT_EQ(coded.find(std::wstring(separator.Ptr())) != std::wstring::npos, c.separator) << c.what;
        }
        CharCliSetStat(CHAR_STAT_SKILL_POINTS, 0);
    });
}

} // namespace
