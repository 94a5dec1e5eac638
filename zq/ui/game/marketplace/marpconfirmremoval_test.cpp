// The marketplace removal confirmation: its text by reason and item, the
// answers it gives its opener, and the words it keeps for the opener.
#include "zq/ui/game/marketplace/marketplace.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"

#include <string>
#include <vector>

namespace {

using namespace vendortest;

// Opens the removal confirmation under a small opener frame and checks what it shows, answers and
// remembers. Ask empties the shared record, finds or makes the opener and creates the dialog as
// its child; OpenerProc then appends the answers that reach the opener. The tests compare the
// whole record after a click or a close, so a surplus or missing answer fails as surely as a wrong
// one.
std::vector<std::pair<uint32_t, uint32_t>> & Answers () {
    static std::vector<std::pair<uint32_t, uint32_t>> s_answers;
    return s_answers;
}
int32_t OpenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        // Lower ids are dropped without a record, so ordinary child notifications do not upset the
        // exact comparisons in the tests.
        if (n->notifyId >= FRAME_NOTIFY_EX)
            Answers().push_back({ n->notifyId, n->value });
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class Marketplace : public Vendor {
protected:
    static FrameId Ask (uint32_t item, uint32_t shown, uint32_t reason) {
        Answers().clear();
        // The opener is found again by its id, so a test that asks several times reuses one frame
        // and creates it only on the first call.
        FrameId opener = FrameGetChild(UiGetRootFrame(), WINDOW);
        if (!opener)
            opener = FrameCreate(UiGetRootFrame(), 0, WINDOW, OpenerProc, nullptr, nullptr);
        // The parameters live on this stack frame, so the pointer handed to the dialog is good
        // only until Ask returns.
        const MarpConfirmRemovalCreate create = { item, shown, reason };
        return FrameCreate(opener, 0, 1, MarpConfirmRemovalProc, const_cast<MarpConfirmRemovalCreate *>(&create), nullptr);
    }
    static std::wstring Text (FrameId dialog) { return MlTextOf(FrameGetChild(dialog, MARP_CHILD_TEXT)); }
    static std::wstring Expected (uint32_t text, const wchar_t name[]) {
        return TextEncodeFormat(text, TEXT_PARAM_CODED_FIRST, Named(name).c_str(), 0);
    }
};

TEST_F(Marketplace, TheTextNamesTheReasonAndTheItem) {
    struct Case {
        uint32_t reason;
        uint32_t text;
    };
    // Reasons 6 to 9 share one text, and the text of reason 2 lies outside the run that 3, 4 and 5
    // follow.
    const Case cases[] = { { 0, 78775 }, { 2, 79421 }, { 3, 78776 }, { 4, 78777 }, { 5, 78778 }, { 6, 78779 }, { 7, 78779 }, { 8, 78779 }, { 9, 78779 } };
    In([&] {
        Item(500, 1);
        Item(501, 1);
        for (const Case & c : cases) {
            const FrameId d = Ask(500, 0, c.reason);
            // The dialog is a modal pop-up.
            EXPECT_EQ(IFrameLookup(d)->style & (FRAME_STYLE_MODAL | FRAME_STYLE_POPUP), FRAME_STYLE_MODAL | FRAME_STYLE_POPUP);
            EXPECT_EQ(Text(d), Expected(c.text, L"Item 500")) << c.reason;
            // Ask gives the dialog child id 1 each time, so this one goes before the next is made
            // under the same id.
            FrameDestroy(d);
        }
        // A shown item is named; the answers still carry the target.
        const FrameId d = Ask(500, 501, 6);
        EXPECT_EQ(Text(d), Expected(78779, L"Item 501"));
        uint32_t item = 0;
        FrameSendMessage(d, MARP_MSG_GET_ITEM, nullptr, &item);
        EXPECT_EQ(item, 500u);
        Click(d, MARP_CHILD_CONFIRM);
        EXPECT_FALSE(FrameIsValid(d));
        EXPECT_EQ(Answers(), (std::vector<std::pair<uint32_t, uint32_t>>{ { MARP_NOTIFY_CONFIRMED, 500 } }));
    });
}

TEST_F(Marketplace, CancellingAndClosingAnswerCancel) {
    In([&] {
        Item(500, 1);
        FrameId d = Ask(500, 0, 3);
        Click(d, MARP_CHILD_CANCEL);
        EXPECT_FALSE(FrameIsValid(d));
        EXPECT_EQ(Answers(), (std::vector<std::pair<uint32_t, uint32_t>>{ { MARP_NOTIFY_CANCELLED, 500 } }));
        d = Ask(500, 0, 3);
        // Ask emptied the record, so the single entry checked below comes from this close alone
        // and not from the earlier click.
        FrameClose(d);
        EXPECT_FALSE(FrameIsValid(d));
        EXPECT_EQ(Answers(), (std::vector<std::pair<uint32_t, uint32_t>>{ { MARP_NOTIFY_CANCELLED, 500 } }));
        // A reason the dialog does not show, or no item, can only cancel.
        for (const MarpConfirmRemovalCreate & bad : { MarpConfirmRemovalCreate{ 500, 0, MARKETPLACE_REASON_NONE }, MarpConfirmRemovalCreate{ 500, 0, 10 }, MarpConfirmRemovalCreate{ 0, 0, 3 } }) {
            d = Ask(bad.itemId, bad.shownItemId, bad.reason);
            Click(d, MARP_CHILD_CONFIRM);
            // The confirm click must come back as a cancel that carries the id as given: 500, 500
            // and, for the case with no item, 0.
            EXPECT_EQ(Answers(), (std::vector<std::pair<uint32_t, uint32_t>>{ { MARP_NOTIFY_CANCELLED, bad.itemId } })) << bad.reason;
        }
    });
}

TEST_F(Marketplace, TheOpenersWordsAreKept) {
    In([&] {
        Item(500, 1);
        const FrameId d = Ask(500, 0, 4);
        // The agent travels as the pointer's value itself, while the slot below is passed by
        // address.
        FrameSendMessage(d, MARP_MSG_SET_AGENT, reinterpret_cast<void *>(31), nullptr);
        const MarpInventorySlot slot = { 3, 9 };
        FrameSendMessage(d, MARP_MSG_SET_SLOT, const_cast<MarpInventorySlot *>(&slot), nullptr);
        uint32_t agent = 0;
        // Starts as zeros, so the 3 and 9 checked below can only have come from the dialog.
        MarpInventorySlot kept = {};
        FrameSendMessage(d, MARP_MSG_GET_AGENT, nullptr, &agent);
        FrameSendMessage(d, MARP_MSG_GET_SLOT, nullptr, &kept);
        EXPECT_EQ(agent, 31u);
        EXPECT_EQ(kept.a, 3u);
        EXPECT_EQ(kept.b, 9u);
        FrameDestroy(d);
    });
}

} // namespace
