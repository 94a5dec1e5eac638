// The character action button: the actions its mask lists, opening and
// closing the list, and the action chosen by a click or a drag.
#include "zq/ui/game/gmcharaction.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/ui/uitest.h"

#include <vector>

namespace {

// Each row pairs a mask with the action numbers of its set bits, lowest first: 0b100101 has bits
// 0, 2 and 5 set and lists 0, 2, 5, while bit 6 lies past the last action and adds nothing. The
// later tests drive a real button with mouse messages and read its choice back through OwnerProc
// and Chosen.
TEST(CharAction, MasksListTheirActionsInOrder) {
    struct Case {
        uint32_t mask;
        std::vector<unsigned> actions;
    };
    const Case cases[] = {
        { 0, {} },
        { 0b100101, { 0, 2, 5 } },
        { 0b111111, { 0, 1, 2, 3, 4, 5 } },
        { 0b1000000, {} }, // past the six actions
    };
    for (const Case & c : cases) {
        unsigned actions[CHAR_ACTIONS];
        const unsigned count = GmCharActionList(c.mask, actions);
        // The comparison stops at count because the rest of the buffer is uninitialised.
        EXPECT_EQ(std::vector<unsigned>(actions, actions + count), c.actions) << c.mask;
    }
    EXPECT_EQ(GmCharActionLabel(0), 443u);
    EXPECT_EQ(GmCharActionLabel(5), 445u);
}

// OwnerProc is a plain function with no test object to write to, so its results land in this one
// vector. It outlives a test, so a test that reads it must clear it first.
std::vector<uint32_t> & Chosen () {
    static std::vector<uint32_t> s_chosen;
    return s_chosen;
}

// Records the value of a choice, then still hands the message to the default handler like any
// other.
int32_t OwnerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg) {
        const FrameNotify * note = static_cast<const FrameNotify *>(msg);
        if (note->notifyId == CHAR_ACTION_NOTIFY_CHOSEN)
            Chosen().push_back(note->value);
    }
    return FrameDefProc(hdr, msg, result);
}

class CharActionButton : public uitest::Interface {
protected:
    // Returns the button, not the owner made for it, so a test cleans up by destroying the
    // button's parent. The name and the create data are locals, valid for the FrameCreate call
    // alone.
    FrameId Button (uint32_t mask) {
        const FrameId owner = FrameCreate(UiGetRootFrame(), 0, 90, OwnerProc, nullptr, nullptr);
        const std::wstring name = TextEncodeFormat(8, 7, L"A name longer than twenty characters", 0);
        GmCharActionCreate create{ mask, name.c_str() };
        return FrameCreate(owner, 0, 0, GmCharActionProc, &create, nullptr);
    }
    // Sends the message straight to the frame's own handler, with position and button state left
    // at zero.
    static void Press (FrameId frame, uint32_t msgId) {
        FrameMsgMouse mouse{};
        mouse.underMouse = 1;
        CMsg::Lookup(frame)->msg.Send(msgId, &mouse, nullptr);
    }
    static std::vector<int32_t> Items (FrameId list) {
        std::vector<int32_t> codes;
        for (int32_t code = 0; code < (int32_t)CHAR_ACTIONS; ++code) {
            // Reset for each code, so a code without an item stays 0 and is left out.
            FrameId item = 0;
            FrameSendMessage(list, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((uintptr_t)code), &item);
            if (item)
                codes.push_back(code);
        }
        return codes;
    }
};

TEST_F(CharActionButton, PressOpensAndClosesTheListAndAClickedItemIsChosen) {
    In([&] {
        Chosen().clear();
        const FrameId button = Button(0b100101);
        ASSERT_NE(button, 0u);
        Press(button, FRAME_MSG_MOUSE_DOWN);
        const FrameId list = FrameGetChild(button, 0);
        ASSERT_NE(list, 0u);
        EXPECT_EQ(Items(list), (std::vector<int32_t>{ 0, 2, 5 }));
        // Pressing again closes it.
        Press(button, FRAME_MSG_MOUSE_DOWN);
        EXPECT_EQ(FrameGetChild(button, 0), 0u);
        // A released item is chosen and the list closes.
        Press(button, FRAME_MSG_MOUSE_DOWN);
        // The list is looked up again because the earlier id belonged to the list that was closed.
        const FrameId reopened = FrameGetChild(button, 0);
        ASSERT_NE(reopened, 0u);
        FrameId item = 0;
        FrameSendMessage(reopened, CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((uintptr_t)2), &item);
        ASSERT_NE(item, 0u);
        Press(item, FRAME_MSG_MOUSE_UP);
        EXPECT_EQ(Chosen(), (std::vector<uint32_t>{ 2 }));
        EXPECT_EQ(FrameGetChild(button, 0), 0u);
        // Releasing the button without a drag chooses nothing, nor does a
        // drag released over no item.
        Press(button, FRAME_MSG_MOUSE_DOWN);
        Press(button, FRAME_MSG_MOUSE_UP);
        // A move with the button held, then a release far from the items, stands for the drag.
        FrameMsgMouse away{};
        away.x = 500;
        away.y = 500;
        away.buttonState = 1;
        CMsg::Lookup(button)->msg.Send(FRAME_MSG_MOUSE_MOVE, &away, nullptr);
        CMsg::Lookup(button)->msg.Send(FRAME_MSG_MOUSE_UP, &away, nullptr);
        // The one entry is still the 2 chosen above.
        EXPECT_EQ(Chosen().size(), 1u);
        FrameDestroy(FrameGetParent(button));
    });
}

TEST_F(CharActionButton, WithNoActionAllowedNothingOpens) {
    In([&] {
        const FrameId button = Button(0);
        ASSERT_NE(button, 0u);
        Press(button, FRAME_MSG_MOUSE_DOWN);
        EXPECT_EQ(FrameGetChild(button, 0), 0u);
        FrameDestroy(FrameGetParent(button));
    });
}

} // namespace
