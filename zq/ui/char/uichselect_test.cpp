// The character select window on the frame system, with the network
// client logged in to no account.
#include "zq/ui/char/uichselect.h"

#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "zq/pref/pref.h"

#include <vector>

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

struct Heard {
    uint32_t id;
    uint32_t value;
    bool param;
};
std::vector<Heard> & Notes () {
    static std::vector<Heard> s_notes;
    return s_notes;
}
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId >= 6) {
            bool named = false;
            if (n->notifyId == UICH_NOTIFY_SLOT)
                named = static_cast<const UiChSlotPair *>(n->param)->info != nullptr;
            Notes().push_back({ n->notifyId, n->value, named || (n->notifyId != UICH_NOTIFY_SLOT && n->param) });
        }
    }
    return FrameDefProc(hdr, msg, result);
}

class CharSelect : public uitest::Interface {};

TEST_F(CharSelect, AnAccountWithoutCharactersGoesToCreation) {
    In([] {
        Notes().clear();
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, ParentProc, nullptr, nullptr);
        const FrameId select = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 1, UiChSelectProc, nullptr, nullptr);
        // The list is rebuilt (9), two empty slots (7, no character), the
        // selection is none (15 without a name), then creation in slot 0.
        ASSERT_EQ(Notes().size(), 5u);
        EXPECT_EQ(Notes()[0].id, UICH_NOTIFY_REBUILD);
        EXPECT_EQ(Notes()[1].id, UICH_NOTIFY_SLOT);
        EXPECT_FALSE(Notes()[1].param);
        EXPECT_EQ(Notes()[2].id, UICH_NOTIFY_SLOT);
        EXPECT_EQ(Notes()[3].id, UICH_NOTIFY_SELECTION);
        EXPECT_FALSE(Notes()[3].param);
        EXPECT_EQ(Notes()[4].id, UICH_NOTIFY_CREATE);
        EXPECT_EQ(Notes()[4].value, 0u);
        // Nothing selected: play is shown but not enabled; create is.
        EXPECT_TRUE(FrameIsShown(FrameGetChild(select, UICH_CHILD_PLAY_NO_CHAR)));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(select, UICH_CHILD_PLAY)));
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(select, UICH_CHILD_PLAY_NO_CHAR)));
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(select, UICH_CHILD_CREATE_NO_CHAR)));
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(select, UICH_CHILD_DELETE)));
        // Log out and edit account go up.
        Notes().clear();
        FrameNotifyParent(FrameGetChild(select, UICH_CHILD_LOGOUT), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        FrameNotifyParent(FrameGetChild(select, UICH_CHILD_EDIT_ACCOUNT), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        ASSERT_EQ(Notes().size(), 2u);
        EXPECT_EQ(Notes()[0].id, UICH_NOTIFY_LOGOUT);
        EXPECT_EQ(Notes()[1].id, UICH_NOTIFY_EDIT_ACCOUNT);
        FrameDestroy(parent);
    });
}

// The list order box rebuilds the list in the order chosen and keeps it
// for the next window; an order past the box's is none.
TEST_F(CharSelect, TheSortBoxRebuildsInTheOrderChosen) {
    In([] {
        PrefSetEnum(0, 1);
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, ParentProc, nullptr, nullptr);
        FrameId select = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 1, UiChSelectProc, nullptr, nullptr);
        const FrameId box = FrameGetChild(select, UICH_CHILD_SORT);
        ASSERT_TRUE(box);
        EXPECT_EQ(CtlDropListGetSelection(FrameGetChild(box, 0)), 1u);
        Notes().clear();
        FrameNotifyParent(FrameGetChild(box, 0), CTL_DROPLIST_NOTIFY_CHANGED, 2, nullptr);
        ASSERT_EQ(Notes().size(), 4u);
        EXPECT_EQ(Notes()[0].id, UICH_NOTIFY_REBUILD);
        EXPECT_EQ(Notes()[1].id, UICH_NOTIFY_SLOT);
        EXPECT_EQ(Notes()[2].id, UICH_NOTIFY_SLOT);
        EXPECT_EQ(PrefGetEnum(0), 2);
        Notes().clear();
        FrameNotifyParent(box, CTL_DROPLIST_NOTIFY_CHANGED, 3, nullptr);
        EXPECT_TRUE(Notes().empty());
        FrameDestroy(select);
        select = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 1, UiChSelectProc, nullptr, nullptr);
        EXPECT_EQ(CtlDropListGetSelection(FrameGetChild(FrameGetChild(select, UICH_CHILD_SORT), 0)), 2u);
        PrefSetEnum(0, 0);
        FrameDestroy(parent);
    });
}

// The online status list: four rows, the first chosen, usable only while
// a character is selected. A dialog over the window turns it off while it
// is up.
TEST_F(CharSelect, TheStatusListAndTheDialogsFollowTheSelection) {
    In([] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, ParentProc, nullptr, nullptr);
        const FrameId select = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 1, UiChSelectProc, nullptr, nullptr);
        const FrameId status = FrameGetChild(select, UICH_CHILD_STATUS);
        ASSERT_TRUE(status);
        EXPECT_EQ(CtlDropListGetCount(status), 4u);
        EXPECT_EQ(CtlDropListGetSelection(status), 0u);
        EXPECT_EQ(CtlDropListGetItemData(status, 0), 1u);
        EXPECT_FALSE(FrameIsEnabled(status));
        FrameSendMessage(select, UICH_MSG_SELECT_NAMED, const_cast<wchar_t *>(L"Somebody"), nullptr);
        EXPECT_TRUE(FrameIsEnabled(status));
        FrameNotifyParent(FrameGetChild(select, UICH_CHILD_DELETE), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        const FrameId dialog = FrameGetChild(select, UICH_CHILD_DELETE_DIALOG);
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(FrameIsEnabled(select));
        EXPECT_FALSE(FrameIsEnabled(status));
        FrameNotifyParent(FrameGetChild(dialog, UICH_DELETE_CHILD_CANCEL), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(FrameIsValid(dialog));
        EXPECT_TRUE(FrameIsEnabled(select));
        EXPECT_TRUE(FrameIsEnabled(status));
        // The window's children come back as the buttons' rules say, not
        // all of them: no character, nothing to delete.
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(select, UICH_CHILD_DELETE)));
        FrameDestroy(parent);
    });
}

} // namespace
