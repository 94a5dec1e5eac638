// The character select window on the frame system, with the network
// client logged in to no account.
#include "zq/ui/char/uichselect.h"

#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"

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

} // namespace
