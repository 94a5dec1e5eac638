// The information panel and the paid rename dialog on the characters of
// accounts of the loopback authentication server, with the selection
// showing and opening them.
#include "zq/ui/char/uichselect.h"
#include "zq/ui/char/uichsummary.h"

#include "zq/ui/uitestauth.h"

#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "zq/net/cli/gc.h"
#include "zq/net/cli/gcauth.h"
#include "zq/netsrv/gcsrv.h"

#include <windows.h>

#include <vector>

namespace {

testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new uitest::ChannelEnvironment);

// Professions 3 and 11 (no profession), and a PvP character.
const char s_accounts[] = "account player@example.test pw renames=1\n"
                          "character Aria Windmere|3|20|12|0|0\n"
                          "character Corin Ashvale|6|7|0|1|0\n"
                          "character Odd Sort|11|1|0|0|0\n"
                          "account poor@example.test pw\n"
                          "character Bran Stoneheart|2|15|3|0|0\n";

class CharInfo : public uitest::AuthInterface {
protected:
    const wchar_t * m_account = L"player@example.test";

    void SetUp () override {
        uitest::AuthInterface::SetUp();
        Connect(s_accounts);
        In([&] { GcLogin(m_account, L"pw", L"", L""); });
        ASSERT_TRUE(Pump([] {
            CharacterInfo info;
            return GcGetCharacter(0, &info);
        }));
    }
    template <class T>
    static T Ask (FrameId panel, uint32_t msg) {
        T value = (T)0xdead;
        FrameSendMessage(panel, msg, nullptr, &value);
        return value;
    }
    static bool Shown (FrameId panel, int32_t child) { return FrameIsShown(FrameGetChild(panel, child)); }
};

struct InfoCase {
    const wchar_t * name;
    int32_t chapter;
    uint32_t pvp, primary, valid;
    bool chapterShown;
};
const InfoCase s_infos[] = {
    { L"Aria Windmere", 1, 0, 3, 1, true },
    { L"Corin Ashvale", 1, 1, 6, 1, false }, // a PvP character shows no chapter
    { L"Odd Sort", 1, 0, 11, 1, true }, // shown as no profession
    { L"Nobody", -1, 0, 11, 0, false },
};

// Every slot of the account holds a character (three in two slots): the
// Create buttons are off and their tooltip says why; an account with a
// free slot has them on, with no such tooltip.
TEST_F(CharInfo, AFullAccountsCreateSaysWhy) {
    In([] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, FrameDefProc, nullptr, nullptr);
        const FrameId select = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 1, UiChSelectProc, nullptr, nullptr);
        for (int32_t id : { UICH_CHILD_CREATE, UICH_CHILD_CREATE_NO_CHAR }) {
            const FrameId button = FrameGetChild(select, id);
            EXPECT_FALSE(FrameIsEnabled(button));
            EXPECT_TRUE(FrameHasTooltip(button));
        }
        FrameDestroy(parent);
    });
}

TEST_F(CharInfo, ThePanelShowsTheSummary) {
    In([] {
        const FrameId panel = FrameCreate(UiGetRootFrame(), 0, 9, UiChInfoProc, const_cast<wchar_t *>(L"Nobody"), nullptr);
        for (const InfoCase & c : s_infos) {
            SCOPED_TRACE(testing::Message() << c.name);
            FrameSendMessage(panel, UICH_INFO_MSG_SHOW, const_cast<wchar_t *>(c.name), nullptr);
            EXPECT_EQ(Ask<int32_t>(panel, UICH_INFO_MSG_GET_CHAPTER), c.chapter);
            EXPECT_EQ(Ask<uint32_t>(panel, UICH_INFO_MSG_IS_PVP), c.pvp);
            EXPECT_EQ(Ask<uint32_t>(panel, UICH_INFO_MSG_GET_PRIMARY), c.primary);
            EXPECT_EQ(Ask<uint32_t>(panel, UICH_INFO_MSG_IS_VALID), c.valid);
            EXPECT_EQ(Shown(panel, UICH_INFO_CHILD_CHAPTER), c.chapterShown);
            EXPECT_TRUE(Shown(panel, UICH_INFO_CHILD_NAME));
            EXPECT_EQ(Shown(panel, UICH_INFO_CHILD_LEVEL), c.valid != 0);
            EXPECT_EQ(Shown(panel, UICH_INFO_CHILD_INVALID), c.valid == 0);
        }
        FrameDestroy(panel);
    });
}

// The selection makes the panel on its first selection and shows each
// later one in it.
TEST_F(CharInfo, TheSelectionShowsTheSelectedCharacter) {
    In([] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, FrameDefProc, nullptr, nullptr);
        const FrameId select = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 1, UiChSelectProc, nullptr, nullptr);
        FrameSendMessage(select, UICH_MSG_SELECT_NAMED, const_cast<wchar_t *>(L"Corin Ashvale"), nullptr);
        const FrameId panel = FrameGetChild(select, UICH_CHILD_INFO);
        ASSERT_TRUE(panel);
        EXPECT_EQ(Ask<uint32_t>(panel, UICH_INFO_MSG_IS_PVP), 1u);
        // The new panel fades in from nothing; a later selection carries
        // the fade on from where the panel stands.
        EXPECT_EQ(FrameGetOpacity(panel), 0.0f);
        FrameSetOpacity(panel, 0.5f);
        FrameSendMessage(select, UICH_MSG_SELECT_NAMED, const_cast<wchar_t *>(L"Aria Windmere"), nullptr);
        EXPECT_EQ(FrameGetChild(select, UICH_CHILD_INFO), panel);
        EXPECT_EQ(FrameGetOpacity(panel), 0.5f);
        EXPECT_EQ(Ask<uint32_t>(panel, UICH_INFO_MSG_IS_PVP), 0u);
        EXPECT_EQ(Ask<uint32_t>(panel, UICH_INFO_MSG_GET_PRIMARY), 3u);
        FrameDestroy(parent);
    });
}

// Create clears the selection for the creation screens; when the window
// shows again (they were left) the character whose card is still chosen
// is selected again, and Play and Delete are on.
TEST_F(CharInfo, LeavingCreationSelectsTheCharacterAgain) {
    In([] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, FrameDefProc, nullptr, nullptr);
        const FrameId select = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 1, UiChSelectProc, nullptr, nullptr);
        FrameSendMessage(select, UICH_MSG_SELECT_NAMED, const_cast<wchar_t *>(L"Aria Windmere"), nullptr);
        ASSERT_TRUE(FrameIsEnabled(FrameGetChild(select, UICH_CHILD_PLAY)));
        FrameNotifyParent(FrameGetChild(select, UICH_CHILD_CREATE), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        // The scene hides and disables the window over the creation
        // screens, and shows and enables it again.
        FrameShow(select, 0);
        FrameEnable(select, 0);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(select, UICH_CHILD_PLAY)));
        FrameEnable(select, 1);
        FrameShow(select, 1);
        EXPECT_TRUE(FrameIsShown(FrameGetChild(select, UICH_CHILD_PLAY)));
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(select, UICH_CHILD_PLAY)));
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(select, UICH_CHILD_DELETE)));
        FrameDestroy(parent);
    });
}

std::vector<uint32_t> & Said () {
    static std::vector<uint32_t> s_said;
    return s_said;
}
UiChRenameNames s_names;
int32_t RenameParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId >= 6 && n->childId == UICH_CHILD_PAID_RENAME_DIALOG) {
            Said().push_back(n->notifyId);
            if (n->notifyId == UICH_RENAME_NOTIFY_DONE)
                s_names = *static_cast<const UiChRenameNames *>(n->param);
        }
    }
    return FrameDefProc(hdr, msg, result);
}

void Type (FrameId edit, const wchar_t text[]) {
    CtlEditSetText(edit, text);
    FrameNotifyParent(edit, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
}

// Typed old name, new name: whether accept is enabled.
struct PaidCase {
    const wchar_t * oldTyped;
    const wchar_t * newName;
    bool enables;
};
const PaidCase s_paid[] = {
    { L"aria   windmere", L"Aria Dawnsong", true }, // the old name normalised
    { L"Aria Windmer", L"Aria Dawnsong", false },
    { L"Aria Windmere", L"Aria Windmere", false }, // the name it has
    { L"Aria Windmere", L"X", false },
    { L"Aria Windmere", L"Aria Dawnsong", true },
};

// The dialog asks for the old name and a new one, confirms, and on the
// server's yes counts the rename used; then none are left.
TEST_F(CharInfo, ThePaidRenameSpendsARename) {
    FrameId parent = 0, dialog = 0;
    In([&] {
        Said().clear();
        EXPECT_EQ(UiChRenamesLeft(), 1u);
        parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, RenameParentProc, nullptr, nullptr);
        dialog = FrameCreate(parent, 0x30, UICH_CHILD_PAID_RENAME_DIALOG, UiChRenamePaidProc, const_cast<wchar_t *>(L"Aria Windmere"), nullptr);
        const FrameId accept = FrameGetChild(dialog, UICH_PAID_CHILD_ACCEPT);
        EXPECT_FALSE(FrameIsEnabled(accept));
        EXPECT_EQ(CtlImageListGetIndex(FrameGetChild(dialog, UICH_PAID_CHILD_LEFT_IMAGE)), 1);
        const FrameId old = FrameGetChild(dialog, UICH_PAID_CHILD_OLD_NAME);
        const FrameId entry = FrameGetChild(FrameGetChild(dialog, UICH_PAID_CHILD_NAME), UI_NAME_CHILD_EDIT);
        for (const PaidCase & c : s_paid) {
            SCOPED_TRACE(testing::Message() << c.oldTyped << " / " << c.newName);
            Type(old, c.oldTyped);
            Type(entry, c.newName);
            EXPECT_EQ(FrameIsEnabled(accept), c.enables);
        }
        EXPECT_EQ(CtlImageListGetIndex(FrameGetChild(dialog, UICH_PAID_CHILD_TYPED_IMAGE)), 1);
        // Accept asks once more; no asks nothing of the server.
        FrameNotifyParent(accept, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        const FrameId confirm = FrameGetChild(dialog, UICH_PAID_CHILD_CONFIRM);
        ASSERT_TRUE(confirm);
        FrameNotifyParent(confirm, DLG_MSG_NOTIFY_NO, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(dialog, UICH_PAID_CHILD_WAIT));
        if (FrameGetChild(dialog, UICH_PAID_CHILD_CONFIRM))
            FrameDestroy(FrameGetChild(dialog, UICH_PAID_CHILD_CONFIRM));
        FrameNotifyParent(accept, CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        FrameNotifyParent(FrameGetChild(dialog, UICH_PAID_CHILD_CONFIRM), DLG_MSG_NOTIFY_YES, 0, nullptr);
        EXPECT_TRUE(FrameGetChild(dialog, UICH_PAID_CHILD_WAIT));
        EXPECT_FALSE(FrameIsEnabled(dialog));
    });
    ASSERT_TRUE(Pump([] { return !Said().empty(); }));
    In([&] {
        EXPECT_EQ(Said(), std::vector<uint32_t>{ UICH_RENAME_NOTIFY_DONE });
        EXPECT_STREQ(s_names.oldName, L"Aria Windmere");
        EXPECT_STREQ(s_names.newName, L"Aria Dawnsong");
        EXPECT_FALSE(FrameIsValid(dialog));
        EXPECT_EQ(GcGetRenamesUsed(), 1u);
        EXPECT_EQ(UiChRenamesLeft(), 0u);
        CharacterInfo info;
        GcGetCharacterByName(L"Aria Dawnsong", &info);
        EXPECT_STREQ(info.characterName, L"Aria Dawnsong");
        FrameDestroy(parent);
    });
}

class CharInfoPoor : public CharInfo {
protected:
    void SetUp () override {
        m_account = L"poor@example.test";
        CharInfo::SetUp();
    }
};

// Without renames left the dialog opens and its accept stays off; the
// selection opens it from CharRename.
TEST_F(CharInfoPoor, WithoutRenamesLeftAcceptStaysOff) {
    In([] {
        const FrameId parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 7, FrameDefProc, nullptr, nullptr);
        const FrameId select = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 1, UiChSelectProc, nullptr, nullptr);
        for (int32_t id : { UICH_CHILD_CREATE, UICH_CHILD_CREATE_NO_CHAR }) {
            EXPECT_TRUE(FrameIsEnabled(FrameGetChild(select, id)));
            EXPECT_FALSE(FrameHasTooltip(FrameGetChild(select, id)));
        }
        FrameSendMessage(select, UICH_MSG_SELECT_NAMED, const_cast<wchar_t *>(L"Bran Stoneheart"), nullptr);
        FrameNotifyParent(FrameGetChild(select, UICH_CHILD_RENAME), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        const FrameId dialog = FrameGetChild(select, UICH_CHILD_PAID_RENAME_DIALOG);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(CtlImageListGetIndex(FrameGetChild(dialog, UICH_PAID_CHILD_LEFT_IMAGE)), 3);
        Type(FrameGetChild(dialog, UICH_PAID_CHILD_OLD_NAME), L"Bran Stoneheart");
        Type(FrameGetChild(FrameGetChild(dialog, UICH_PAID_CHILD_NAME), UI_NAME_CHILD_EDIT), L"Bran Newname");
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, UICH_PAID_CHILD_ACCEPT)));
        FrameDestroy(parent);
    });
}

} // namespace
