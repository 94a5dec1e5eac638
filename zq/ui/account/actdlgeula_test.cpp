// The licence dialog over licence texts in an archive of the test's own.
#include "zq/ui/account/act.h"

#include "zq/ui/uitest.h"

#include "engine/frame/frlocal.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/const/const.h"
#include "zq/ui/ui.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Drives the licence dialog through real files, written into a temporary archive that the fixture
// makes the default one. A parent frame records the notifications the dialog sends, and the tests
// compare them with the expected answer. The tests create the dialog, lay it out at a chosen size,
// count the line frames and then click a button by sending its notification. Line counts hold only
// after a layout, so each change of size or language is followed by one.
struct Heard {
    uint32_t id;
    uint32_t value;
};
// Shared by all tests because ParentProc is a plain function without an object; SetUp empties it
// before each test.
std::vector<Heard> s_heard;
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        // Ids below 6 are not recorded, so the tests' count of one says nothing about them. An
        // answer to be checked has to have an id of 6 or more.
        if (n->notifyId >= 6)
            s_heard.push_back({ n->notifyId, n->value });
    }
    return FrameDefProc(hdr, msg, result);
}

// Puts the byte order mark in front, which Load is expected to skip. wchar_t has 2 bytes on
// Windows, so "Short." with its mark is 7 characters and 14 bytes.
void WriteText (FileId id, const std::wstring & text) {
    std::wstring bytes = L"\xFEFF" + text;
    HFile file = FileOpenById(id, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileWrite(file, bytes.data(), (unsigned)(bytes.size() * 2)));
    EXPECT_TRUE(FileClose(file));
}

class Eula : public uitest::Interface {
protected:
    HArchive m_archive = nullptr;
    std::wstring m_path;
    FrameId m_parent = 0;

    void SetUp () override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test processes that run at the same time from sharing one archive.
        // A file left by an earlier run is deleted before the new one is opened.
        m_path = std::wstring(temp) + L"zq-eula-" + std::to_wstring(GetCurrentProcessId()) + L".dat";
        DeleteFileW(m_path.c_str());
        int error = 0;
        m_archive = ArchiveOpen(m_path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        const ConstEula * row = ConstEulaGet(1);
        std::wstring words;
        // 60 words of 8 characters make 480, enough to wrap differently at the two widths tested.
        // The newline after them gives a second line at any width.
        for (unsigned i = 0; i < 60; ++i)
            words += L"licence ";
        WriteText(row->fileIds[0], words + L"\nLast line.");
        // Texts are written only for territory 1 in languages 0 and 1. The missing-text test
        // relies on there being none for language 2 or for territory 3.
        WriteText(row->fileIds[1], L"Short.");
        uitest::Interface::SetUp();
        s_heard.clear();
        In([&] { m_parent = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 77, ParentProc, nullptr, nullptr); });
    }
    void TearDown () override {
        In([&] {
            // Destroying the parent also takes down a dialog that a failed test left behind, so
            // its licence file is released before the archive closes. The language goes back to 0
            // for the next test.
            FrameDestroy(m_parent);
            UiSetLanguage(0, 0);
        });
        uitest::Interface::TearDown();
        // The archive is closed before its file is deleted, since Windows normally refuses to
        // delete a file that is open.
        FileTestCloseArchive(m_archive);
        DeleteFileW(m_path.c_str());
    }
    // The dialog laid out at a size, as the frame system lays it out.
    static void LayOut (FrameId dialog, float width, float height) {
        FrameSetRect(dialog, { 0, 0 }, { width, height });
        IFrameLayoutPass();
    }
    // The line frames are children of the view's page, not of the view, so the page is asked for
    // first. Without a page the count is 0.
    unsigned Lines (FrameId dialog) {
        FrameId page = 0;
        FrameSendMessage(FrameGetChild(dialog, ACT_EULA_CHILD_TEXT), CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
        unsigned n = 0;
        for (FrameId item = page ? FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0) : 0; item; item = FrameGetRelative(page, FRAME_REL_NEXT_CHILD, item))
            ++n;
        return n;
    }
};

TEST_F(Eula, TheTextWrapsToTheWidthAndReloadsWithTheLanguage) {
    FrameId dialog = 0;
    In([&] {
        // The 1 is the territory number itself, passed in place of a pointer, and matches the row
        // whose files SetUp wrote.
        dialog = FrameCreate(m_parent, 0, 10, ActDlgEulaProc, reinterpret_cast<void *>(1), L"Eula");
        LayOut(dialog, 600, 400);
        const unsigned wide = Lines(dialog);
        EXPECT_GE(wide, 2u);
        LayOut(dialog, 200, 400);
        EXPECT_GT(Lines(dialog), wide) << "a narrow dialog wraps into more lines";
        // The change of language empties the list at once; the layout after it fills the list from
        // the short text, which fits on one line even at 200.
        UiSetLanguage(0, 1);
        LayOut(dialog, 200, 400);
        EXPECT_EQ(Lines(dialog), 1u);
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_ACCEPT)));
        // The click is played by sending the button's own notification to its parent, the dialog,
        // so no mouse input is needed.
        FrameNotifyParent(FrameGetChild(dialog, ACT_EULA_CHILD_ACCEPT), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_ACCEPT)));
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_DECLINE)));
        // A failed ASSERT leaves only this lambda, which skips the destroy below; TearDown then
        // removes the dialog through its parent.
        ASSERT_EQ(s_heard.size(), 1u);
        EXPECT_EQ(s_heard[0].id, ACT_EULA_NOTIFY_ACCEPTED);
        EXPECT_EQ(s_heard[0].value, ConstEulaGet(1)->version);
        FrameDestroy(dialog);
    });
}

// Without its file the list stays empty and only Decline can be clicked: a
// licence that was never shown is not accepted. A language whose file is
// there gives Accept back.
TEST_F(Eula, AMissingTextListsNothingAndCannotBeAccepted) {
    FrameId dialog = 0;
    In([&] {
        dialog = FrameCreate(m_parent, 0, 10, ActDlgEulaProc, reinterpret_cast<void *>(3), L"Eula");
        LayOut(dialog, 600, 400);
        EXPECT_EQ(Lines(dialog), 0u);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_ACCEPT)));
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_DECLINE)));
        FrameDestroy(dialog);
        dialog = FrameCreate(m_parent, 0, 10, ActDlgEulaProc, reinterpret_cast<void *>(1), L"Eula");
        // The dialog is created while language 0 is current, whose text exists, and then loses it.
        // This covers going from a shown licence to none, where Accept has to be disabled again,
        // and not just a load that fails at creation.
        UiSetLanguage(0, 2);
        LayOut(dialog, 600, 400);
        EXPECT_EQ(Lines(dialog), 0u);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_ACCEPT)));
        UiSetLanguage(0, 1);
        LayOut(dialog, 600, 400);
        EXPECT_EQ(Lines(dialog), 1u);
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_ACCEPT)));
        // Decline is clicked while Accept is enabled as well, so the id recorded shows that the
        // dialog tells the two buttons apart.
        FrameNotifyParent(FrameGetChild(dialog, ACT_EULA_CHILD_DECLINE), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
        ASSERT_EQ(s_heard.size(), 1u);
        EXPECT_EQ(s_heard[0].id, ACT_EULA_NOTIFY_DECLINED);
        FrameDestroy(dialog);
    });
}

} // namespace
