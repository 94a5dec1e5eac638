// The template manager on the interface's context: its pages, the buttons
// by the selection, deleting and renaming with their chat lines.
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/templates/templatestest.h"

#include "engine/controls/ctl.h"

#include <string>

namespace {

using templatestest::Chat;
using templatestest::SkillCode;

// Each test starts with three skill templates, two at the top and one in the folder Team, and
// drives the window by clicks and list messages. Results are read from the files, the template ids
// and the chat lines.
class TemplateManage : public templatestest::TemplateWindow {
protected:
    void SetUp () override {
        TemplateWindow::SetUp();
        // Mine and Deep hold the same code, so the tests tell templates apart by name and not by
        // content.
        Write(L"Mine", SkillCode(1));
        Write(L"Other", SkillCode(2));
        Write(L"Team\\Deep", SkillCode(1));
    }
    // The address of the parameter is enough, since the window reads it while FrameCreate runs.
    static FrameId Open (uint32_t initial) {
        return FrameCreate(UiGetRootFrame(), 0, WINDOW, TemplatesManageProc, &initial, nullptr);
    }
    // The manager adds its pages with the template type as their code, so the type finds the page.
    static FrameId Page (FrameId f, unsigned type) {
        return CtlPageGetItemFrame(FrameGetChild(f, TEMPLATES_MANAGE_CHILD_PAGES), (int32_t)type);
    }
    static FrameId List (FrameId page) {
        return FrameGetChild(page, TEMPLATES_MANAGE_PAGE_LIST);
    }
    static void Select (FrameId page, uint32_t id, uint32_t isTemplate) {
        const TemplatesListSelection s = { id, isTemplate };
        FrameSendMessage(List(page), TEMPLATES_LIST_MSG_SELECT, const_cast<TemplatesListSelection *>(&s), nullptr);
    }
    static TemplatesListSelection Selection (FrameId page) {
        // Starts from values that no test expects, so a list that does not answer shows up as a
        // failure.
        TemplatesListSelection s = { 99, 99 };
        FrameSendMessage(List(page), TEMPLATES_LIST_MSG_GET_SELECTION, nullptr, &s);
        return s;
    }
    // A folder is opened in two steps as a user does it: selecting it turns the button into Open,
    // and the click enters it.
    static void EnterTeam (FrameId page) {
        Select(page, TeamFolder(), 0);
        Click(page, TEMPLATES_MANAGE_PAGE_OPEN);
    }
    // Opens the rename dialog on the selected template and renames it to
    // the typed name.
    static void RenameTo (FrameId page, const wchar_t typed[]) {
        Click(page, TEMPLATES_MANAGE_PAGE_RENAME);
        const FrameId dialog = FrameGetChild(page, TEMPLATES_MANAGE_PAGE_RENAME_DIALOG);
        // A fatal check in a helper leaves the helper only; the calling test goes on and fails at
        // its own checks.
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(Enabled(dialog, TEMPLATES_RENAME_CHILD_RENAME));
        const FrameId box = FrameGetChild(dialog, TEMPLATES_RENAME_CHILD_NAME);
        EXPECT_TRUE(FrameHasFocus(box));
        CtlEditSetText(box, typed);
        // The notification is sent by hand so that the dialog's handler runs and enables Rename,
        // as it would after typing.
        FrameNotifyParent(box, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        EXPECT_TRUE(Enabled(dialog, TEMPLATES_RENAME_CHILD_RENAME));
        Click(dialog, TEMPLATES_RENAME_CHILD_RENAME);
        // The dialog closes after a refused rename as well, so this holds for the failing cases
        // too.
        EXPECT_FALSE(FrameGetChild(page, TEMPLATES_MANAGE_PAGE_RENAME_DIALOG));
    }
    // Builds the expected line with the same parameters as the manager does: type, old name and,
    // for a success, the whole new name. A null full stands for the refused rename, whose line has
    // no second name.
    static std::wstring RenameLine (uint32_t text, const wchar_t old[], const wchar_t full[]) {
        const std::wstring type = TemplatesGetTypeName(ACCOUNT_TEMPLATE_STORE_LOCAL, ACCOUNT_TEMPLATE_TYPE_SKILL);
        if (!full)
            return TextEncodeFormat(text, TEXT_PARAM_CODED_FIRST, type.c_str(), TEXT_PARAM_LITERAL_FIRST + 1, old, 0);
        return TextEncodeFormat(text, TEXT_PARAM_CODED_FIRST, type.c_str(), TEXT_PARAM_LITERAL_FIRST + 1, old, TEXT_PARAM_LITERAL_LAST, full, 0);
    }
};

TEST_F(TemplateManage, OpensOnThePageOfItsTypeAndClosesByAPage) {
    In([] {
        struct Case {
            uint32_t initial;
            int32_t page;
        };
        // ACCOUNT_TEMPLATE_TYPES is the first value out of range and has to lead to the skill
        // page, code 0.
        for (const Case & c : { Case{ ACCOUNT_TEMPLATE_TYPES, 0 }, Case{ ACCOUNT_TEMPLATE_TYPE_SKILL, 0 }, Case{ ACCOUNT_TEMPLATE_TYPE_EQUIP, 1 } }) {
            const FrameId f = Open(c.initial);
            int32_t code = -1;
            FrameSendMessage(FrameGetChild(f, TEMPLATES_MANAGE_CHILD_PAGES), CTL_PAGE_MSG_GET_CODE, nullptr, &code);
            EXPECT_EQ(code, c.page) << c.initial;
            // Both pages exist, each with its own type's list.
            ASSERT_TRUE(Page(f, ACCOUNT_TEMPLATE_TYPE_SKILL));
            ASSERT_TRUE(Page(f, ACCOUNT_TEMPLATE_TYPE_EQUIP));
            EXPECT_TRUE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_SKILL));
            EXPECT_TRUE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_EQUIP));
            FrameDims min = {};
            FrameGetMinSize(f, &min);
            EXPECT_EQ(min.x, (uint32_t)TEMPLATES_MANAGE_MIN_WIDTH);
            EXPECT_EQ(min.y, (uint32_t)TEMPLATES_MANAGE_MIN_HEIGHT);
            // The click travels from the button through the page and the page control to the
            // window, which destroys itself. Closing from the page in front tests that path for
            // both types.
            Click(Page(f, (unsigned)c.page), TEMPLATES_MANAGE_PAGE_CLOSE);
            EXPECT_FALSE(Window()) << c.initial;
        }
    });
}

TEST_F(TemplateManage, TheButtonsFollowTheSelection) {
    In([] {
        const FrameId f = Open(ACCOUNT_TEMPLATE_TYPE_SKILL);
        const FrameId page = Page(f, ACCOUNT_TEMPLATE_TYPE_SKILL);
        struct Case {
            const char * what;
            bool inTeam;
            TemplatesListSelection select;
            bool deleteShown, deleteEnabled, renameEnabled;
        };
        // The last case enters Team, and nothing leads back out, so cases for the top folder must
        // come before it.
        const Case cases[] = {
            { "a template", false, { IdOf(L"\\Mine"), 1 }, true, true, true },
            { "nothing", false, { 0, 1 }, true, false, true },
            { "a folder", false, { TeamFolder(), 0 }, false, false, false },
            { "the parent entry", true, { 0, 0 }, false, false, false },
        };
        // Open is expected wherever Delete is not, so the table has no column of its own for it.
        for (const Case & c : cases) {
            if (c.inTeam)
                EnterTeam(page);
            Select(page, c.select.id, c.select.isTemplate);
            EXPECT_EQ(Shown(page, TEMPLATES_MANAGE_PAGE_DELETE), c.deleteShown) << c.what;
            EXPECT_EQ(Shown(page, TEMPLATES_MANAGE_PAGE_OPEN), !c.deleteShown) << c.what;
            EXPECT_EQ(Enabled(page, TEMPLATES_MANAGE_PAGE_DELETE), c.deleteEnabled) << c.what;
            EXPECT_EQ(Enabled(page, TEMPLATES_MANAGE_PAGE_RENAME), c.renameEnabled) << c.what;
        }
        // Rename with nothing selected opens nothing.
        Select(page, 0, 1);
        // The button is enabled here, as the second case shows, so it is the handler's test of the
        // id that keeps the dialog from opening.
        Click(page, TEMPLATES_MANAGE_PAGE_RENAME);
        EXPECT_FALSE(FrameGetChild(page, TEMPLATES_MANAGE_PAGE_RENAME_DIALOG));
        FrameDestroy(f);
    });
}

TEST_F(TemplateManage, DeletesPostTheirLine) {
    In([&] {
        const FrameId f = Open(ACCOUNT_TEMPLATE_TYPE_SKILL);
        const FrameId page = Page(f, ACCOUNT_TEMPLATE_TYPE_SKILL);
        Select(page, IdOf(L"\\Mine"), 1);
        Click(page, TEMPLATES_MANAGE_PAGE_DELETE);
        // The file and the client's entry must both be gone, and the list must have let go of the
        // deleted id, or a second click would aim at it.
        EXPECT_FALSE(Exists(L"Mine"));
        EXPECT_FALSE(IdOf(L"\\Mine"));
        EXPECT_EQ(Selection(page).id, 0u);
        EXPECT_FALSE(Enabled(page, TEMPLATES_MANAGE_PAGE_DELETE));
        ASSERT_EQ(Chat().size(), 1u);
        EXPECT_EQ(Chat()[0].second, Line(TEMPLATES_TEXT_DELETED, ACCOUNT_TEMPLATE_TYPE_SKILL, L"Mine"));

        // A file held open without sharing cannot be deleted: it stays.
        Chat().clear();
        // A share mode of 0 refuses other opens of the file, a delete included, for as long as the
        // handle lives. It is closed after the click, before the checks, so a failing check can't
        // leave the file locked.
        HANDLE held = CreateFileW(Path(L"Other").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        Select(page, IdOf(L"\\Other"), 1);
        Click(page, TEMPLATES_MANAGE_PAGE_DELETE);
        CloseHandle(held);
        EXPECT_TRUE(Exists(L"Other"));
        EXPECT_TRUE(IdOf(L"\\Other"));
        ASSERT_EQ(Chat().size(), 1u);
        EXPECT_EQ(Chat()[0].second, Line(TEMPLATES_TEXT_DELETE_FILE, ACCOUNT_TEMPLATE_TYPE_SKILL, L"Other"));
        FrameDestroy(f);
    });
}

TEST_F(TemplateManage, RenamesStayInTheirFolderAndPostTheirLine) {
    In([&] {
        const FrameId f = Open(ACCOUNT_TEMPLATE_TYPE_SKILL);
        const FrameId page = Page(f, ACCOUNT_TEMPLATE_TYPE_SKILL);
        struct Case {
            const char * what;
            bool inTeam;
            const wchar_t * from; // whole name
            const wchar_t * typed;
            const wchar_t * to; // whole name, or null when refused
            const wchar_t * fileTo; // under Skills
        };
        // The cases build on each other: the first turns Deep into Moved, the second takes Moved
        // as its source. The third differs from the existing Other in case alone and must still be
        // refused.
        const Case cases[] = {
            { "in the sub-folder", true, L"\\Team\\Deep", L"Moved", L"\\Team\\Moved", L"Team\\Moved" },
            { "into a deeper folder", true, L"\\Team\\Moved", L"Sub\\Down", L"\\Team\\Sub\\Down", L"Team\\Sub\\Down" },
            { "onto a name that exists", false, L"\\Mine", L"other", nullptr, nullptr },
            { "to a name that does not fit", false, L"\\Other", nullptr, nullptr, nullptr },
        };
        // With the folder's path it makes 260 characters: refused, not cut.
        const std::wstring longName(TEMPLATES_NAME_CHARS - 1, L'a');
        for (const Case & c : cases) {
            Chat().clear();
            wchar_t path[TEMPLATES_NAME_CHARS];
            // The list's own path decides whether to move, so the folder is changed only when the
            // next case needs the other one.
            FrameSendMessage(List(page), TEMPLATES_LIST_MSG_GET_PATH, path, nullptr);
            if (c.inTeam && std::wstring(path) != L"\\Team\\")
                EnterTeam(page);
            if (!c.inTeam && std::wstring(path) != L"\\") {
                // The selection {0, 0} is the parent entry; opening it goes from Team back to the
                // top.
                Select(page, 0, 0);
                Click(page, TEMPLATES_MANAGE_PAGE_OPEN);
            }
            const unsigned id = IdOf(c.from);
            ASSERT_TRUE(id) << c.what;
            // Copied before the rename, because the expected chat line needs the old name
            // afterwards.
            const std::wstring old = AccountCliTemplateGetName(id);
            Select(page, id, 1);
            // A null typed name stands for longName. Its 259 characters pass the box's own limit,
            // so the refusal has to come from the check of path and name together.
            RenameTo(page, c.typed ? c.typed : longName.c_str());
            ASSERT_EQ(Chat().size(), 1u) << c.what;
            if (c.to) {
                EXPECT_EQ(Chat()[0].second, RenameLine(TEMPLATES_TEXT_RENAMED, old.c_str(), c.to)) << c.what;
                EXPECT_TRUE(IdOf(c.to)) << c.what;
                EXPECT_FALSE(IdOf(c.from)) << c.what;
                EXPECT_TRUE(Exists(c.fileTo)) << c.what;
            } else {
                EXPECT_EQ(Chat()[0].second, RenameLine(TEMPLATES_TEXT_RENAME_FAILED, old.c_str(), nullptr)) << c.what;
                // A refused rename must leave the template reachable under its old name.
                EXPECT_TRUE(IdOf(c.from)) << c.what;
            }
        }
        // Cancel leaves the template as it is.
        Select(page, IdOf(L"\\Mine"), 1);
        Click(page, TEMPLATES_MANAGE_PAGE_RENAME);
        // The box is still empty here: Cancel has to work without any typed name.
        Click(FrameGetChild(page, TEMPLATES_MANAGE_PAGE_RENAME_DIALOG), TEMPLATES_RENAME_CHILD_CANCEL);
        EXPECT_FALSE(FrameGetChild(page, TEMPLATES_MANAGE_PAGE_RENAME_DIALOG));
        EXPECT_TRUE(IdOf(L"\\Mine"));
        FrameDestroy(f);
    });
}

} // namespace
