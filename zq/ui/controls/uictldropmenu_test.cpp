// The drop menu and its entries.
#include "zq/ui/controls/uictl.h"

#include "zq/ui/uiart.h"

#include "engine/controls/ctltest.h"

using namespace ctltest;

namespace {

// A parent that fills the menu with entries 11 and 12 (12 disabled when
// told) and logs the menu's notifications.
bool s_disabled;
// On the fill notification it sends one add message per entry to `note.frameId`, so the menu is
// filled while it is still notifying. With `s_disabled` set, entry 11 is added normally and 12
// through the disabled variant. `def` lasts for one turn of the loop, so the menu has to take what
// it needs during the send.
int32_t MenuParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
        if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL) {
            for (uint32_t id : { 11u, 12u }) {
                UiCtlDropMenuEntryDef def = { id, nullptr, UiCtlMenuButtonProc, nullptr, nullptr };
                FrameSendMessage(note.frameId, id == 12 && s_disabled ? UI_CTL_DROP_MENU_MSG_ADD_DISABLED_ENTRY : UI_CTL_DROP_MENU_MSG_ADD_ENTRY, &def, nullptr);
            }
        }
    }
    // Fill notifications go on to `ParentProc` as well, which is why the tests find them in
    // `Notes()`.
    return ParentProc(hdr, msg, result);
}

// Each test starts with a closed menu and an empty note log. The helpers look frames up anew on
// each call, because the list comes and goes with opening and closing.
class DropMenu : public CtlTest {
protected:
    FrameId m_menu = 0;
    void SetUp () override {
        CtlTest::SetUp();
        // The flag is a file-level variable and outlives a test, so it is reset before the menu
        // exists.
        s_disabled = false;
        FrameId parent = Create(0, 0, 0, MenuParentProc, nullptr, { 0, 0, 400, 300 });
        UiCtlDropMenuCreate create = { UiCtlMenuButtonProc, nullptr };
        // The menu has child id 1, the first number in each expected note.
        m_menu = Create(parent, 0, 1, UiCtlDropMenuProc, &create, { 10, 200, 34, 224 });
        Pass();
        Notes().clear();
    }
    FrameId Button () {
        FrameId b = 0;
        In([&] { b = FrameGetChild(m_menu, UI_CTL_DROP_MENU_CHILD_BUTTON); });
        return b;
    }
    // Returns 0 while the menu is closed; the tests use this as their open or closed check.
    FrameId List () {
        FrameId l = 0;
        In([&] { l = FrameGetChild(m_menu, UI_CTL_DROP_MENU_CHILD_ENTRIES); });
        return l;
    }
    // Finds an entry by its user data, which holds the id from the entry's definition. The result
    // is 0 when no child of the list matches.
    FrameId Entry (uint32_t id) {
        FrameId found = 0;
        In([&] {
            for (FrameId c = FrameGetRelative(List(), FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(List(), FRAME_REL_NEXT_CHILD, c))
                if (FrameGetUserData(c) == id)
                    found = c;
        });
        return found;
    }
    // Broadcasts a frame message by hand, so a test decides when the menu sees a new frame.
    void NextFrame () {
        In([] {
            FrameMsgFrame frame = { 0.016f, 0.016f, nullptr };
            CMsg::Broadcast(FRAME_MSG_FRAME, &frame, nullptr);
        });
    }
};

TEST_F(DropMenu, APressOpensTheListAndAnEntryIsChosen) {
    Click(Button(), 5, 5);
    ASSERT_NE(List(), 0u);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, UI_CTL_DROP_MENU_NOTIFY_FILL, 0 } }));
    Pass();
    Pass();
    FrameId entry = Entry(12);
    ASSERT_NE(entry, 0u);
    MathVec2 size = {};
    In([&] { FrameGetRects(entry, nullptr, &size, nullptr, nullptr); });
    EXPECT_GE(size.y, 24);
    Notes().clear();
    Click(entry, 5, 5);
    // The list is gone before the parent hears of the entry.
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, UI_CTL_DROP_MENU_NOTIFY_CHOSEN, 12 } }));
}

TEST_F(DropMenu, APressWhileOpenClosesItForTheRestOfTheFrame) {
    Click(Button(), 5, 5);
    ASSERT_NE(List(), 0u);
    Click(Button(), 5, 5);
    EXPECT_EQ(List(), 0u);
    // In the same frame a press does not open it again.
    Click(Button(), 5, 5);
    EXPECT_EQ(List(), 0u);
    // The previous press was ignored because it fell in the frame of the close; after this step
    // the same press opens the list again.
    NextFrame();
    Click(Button(), 5, 5);
    EXPECT_NE(List(), 0u);
    // Disabling the menu closes it.
    In([&] { FrameEnable(m_menu, 0); });
    EXPECT_EQ(List(), 0u);
    In([&] { EXPECT_FALSE(FrameIsEnabled(Button())); });
}

TEST_F(DropMenu, RefillsOnlyWhileOpenAndDisabledEntriesAreNotChosen) {
    s_disabled = true;
    Send(m_menu, UI_CTL_DROP_MENU_MSG_REFILL);
    // The menu is closed here, so a refill request asks the parent for nothing.
    EXPECT_TRUE(Notes().empty());
    Click(Button(), 5, 5);
    Pass();
    Pass();
    // Drops the fill note from opening, so that the next check sees just the one caused by the
    // refill.
    Notes().clear();
    Send(m_menu, UI_CTL_DROP_MENU_MSG_REFILL);
    EXPECT_EQ(Notes(), (std::vector<Note>{ { 1, UI_CTL_DROP_MENU_NOTIFY_FILL, 0 } }));
    Pass();
    Pass();
    FrameId entry = Entry(12);
    ASSERT_NE(entry, 0u);
    In([&] { EXPECT_FALSE(FrameIsEnabled(entry)); });
    Notes().clear();
    Click(entry, 5, 5);
    EXPECT_TRUE(Notes().empty());
    // A click on a disabled entry sends no note and also leaves the list open.
    EXPECT_NE(List(), 0u);
    FrameId button = Send<FrameId>(m_menu, UI_CTL_DROP_MENU_MSG_GET_BUTTON);
    EXPECT_EQ(button, Button());
}

} // namespace
