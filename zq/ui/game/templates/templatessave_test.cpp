// The template save window on the interface's context: where its template
// comes from, the typed name followed in the list, saving with its chat
// line, and a source hero that leaves.
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/templates/templatestest.h"

#include "zq/ui/game/gmitemhelpers.h"

#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "zq/item/cli/itemcli.h"

#include <cmath>
#include <string>

namespace {

using templatestest::Chat;
using templatestest::Named;
using templatestest::SkillCode;
using templatestest::SkillOf;

// Drives the save window from outside, through its child controls and the messages it answers. The
// fixture puts two skill templates on disk; a test then opens the window, types by setting the
// edit box and sending its change notice, and reads back the list, the caption, the buttons, the
// chat lines or the stored record. The test bodies run inside In. Saving closes the window, so its
// frame id must not be used after a click on Save.
class TemplateSave : public templatestest::TemplateWindow {
protected:
    void SetUp () override {
        TemplateWindow::SetUp();
        // One template at the top and one in a sub-folder give the name-following cases both
        // levels to look in.
        Write(L"Mine", SkillCode(1));
        Write(L"Team\\Deep", SkillCode(1));
    }
    // The window is created under the root with the fixed child id WINDOW, so a test closes or
    // destroys one before opening the next. Without a record, param.skill stays zeroed.
    static FrameId Open (unsigned type, uint32_t agent, const AccountTemplateDataSkill * skill = nullptr) {
        UiMsgTemplatesOpenSave param = {};
        param.type = type;
        param.agentId = agent;
        if (skill)
            param.skill = *skill;
        return FrameCreate(UiGetRootFrame(), 0, WINDOW, TemplatesSaveProc, &param, nullptr);
    }
    // Types the text as the player would: the box changes and says so.
    static void Type (FrameId f, const wchar_t text[]) {
        const FrameId box = FrameGetChild(f, TEMPLATES_SAVE_CHILD_NAME);
        CtlEditSetText(box, text);
        // The box is a direct child of the window, so this notice goes to the procedure under
        // test.
        FrameNotifyParent(box, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    static std::wstring Box (FrameId f) {
        wchar_t text[TEMPLATES_NAME_CHARS];
        CtlEditGetText(FrameGetChild(f, TEMPLATES_SAVE_CHILD_NAME), TEMPLATES_NAME_CHARS, text);
        return text;
    }
    static TemplatesListSelection Selection (FrameId f) {
        // The expected selections hold 0 or 1 in isTemplate, so an answer the list did not fill in
        // fails the comparison instead of passing for "nothing selected".
        TemplatesListSelection s = { 99, 99 };
        FrameSendMessage(FrameGetChild(f, TEMPLATES_SAVE_CHILD_LIST), TEMPLATES_LIST_MSG_GET_SELECTION, nullptr, &s);
        return s;
    }
    // The path has a backslash at both ends: "\" at the top and "\Team\" in the sub-folder.
    static std::wstring ListPath (FrameId f) {
        wchar_t path[TEMPLATES_NAME_CHARS];
        FrameSendMessage(FrameGetChild(f, TEMPLATES_SAVE_CHILD_LIST), TEMPLATES_LIST_MSG_GET_PATH, path, nullptr);
        return path;
    }
    // The caption is a grandchild of the window, reached through the summary. The result is coded
    // text, so it is compared with encoded strings and not with readable ones. An empty array
    // becomes an empty string, as a wstring cannot be built from a null pointer.
    static std::wstring Caption (FrameId f) {
        TArray<wchar_t> text;
        CtlTextGetCodedText(FrameGetChild(FrameGetChild(f, TEMPLATES_SAVE_CHILD_SUMMARY), TEMPLATES_SUMMARY_CHILD_CAPTION), &text);
        return text.Count() ? text.Ptr() : L"";
    }
    // The caption expected while no name is typed. The agent's name goes in as coded text, whereas
    // a typed name goes in as a literal.
    static std::wstring SkillCaption (const wchar_t name[]) {
        return TextEncodeFormat(TEMPLATES_TEXT_CAPTION_SKILL, TEXT_PARAM_CODED_FIRST, Named(name).c_str(), 0);
    }
    // The skill record the template of that whole name holds.
    static AccountTemplateDataSkill Stored (const wchar_t fullName[]) {
        AccountTemplateDataSkill r = {};
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        // An ASSERT cannot be used in a function that returns a value, so a failed read is
        // reported and whatever r holds is returned.
        EXPECT_TRUE(AccountCliTemplateGetSkill(IdOf(fullName), &r, &error)) << fullName;
        return r;
    }
};

// Three sources in turn: a skill bar present at opening, a record with no agent, and equipment
// that arrives after opening. A build needs just a name before Save is enabled; equipment needs
// its template as well.
TEST_F(TemplateSave, TheTemplateComesFromTheAgentOrTheRecord) {
    In([] {
        // The player's bar, captured at creation.
        const uint32_t bar[8] = { SkillOf(1, 1), 0, 0, 0, 0, 0, 0, 0 };
        CharCliSkillBarSet(PLAYER, 8, bar);
        FrameId f = Open(ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER);
        EXPECT_EQ(Caption(f), SkillCaption(L"Ann"));
        EXPECT_FALSE(Enabled(f, TEMPLATES_SAVE_CHILD_SAVE)); // no name yet
        Type(f, L"Fresh");
        EXPECT_TRUE(Enabled(f, TEMPLATES_SAVE_CHILD_SAVE));
        EXPECT_EQ(Caption(f), TextEncodeFormat(TEMPLATES_TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, L"Fresh", 0));
        Click(f, TEMPLATES_SAVE_CHILD_SAVE);
        EXPECT_FALSE(Window());
        // A name typed at the top is stored with a leading backslash, so "Fresh" is looked up as
        // "\Fresh".
        const AccountTemplateDataSkill fresh = Stored(L"\\Fresh");
        EXPECT_EQ(fresh.profPrimary, 1u);
        EXPECT_EQ(fresh.skill[0], SkillOf(1, 1));

        // A record handed over without an agent: the caption is empty until
        // a name is typed.
        AccountTemplateDataSkill given = {};
        given.profPrimary = 3;
        // Filling just the last slot shows that the seven empty slots before it keep their places
        // when the record is saved and read back.
        given.skill[7] = SkillOf(3);
        f = Open(ACCOUNT_TEMPLATE_TYPE_SKILL, 0, &given);
        EXPECT_EQ(Caption(f), std::wstring(TextEncode(TEMPLATES_TEXT_NONE)));
        Type(f, L"Given");
        Click(f, TEMPLATES_SAVE_CHILD_SAVE);
        EXPECT_EQ(Stored(L"\\Given").skill[7], SkillOf(3));

        // Equipment waits for the agent's inventory's template; another
        // inventory's is ignored.
        CharCliSetPlayerFlags(1u << 11);
        f = Open(ACCOUNT_TEMPLATE_TYPE_EQUIP, PLAYER);
        Type(f, L"Gear");
        EXPECT_FALSE(Enabled(f, TEMPLATES_SAVE_CHILD_SAVE));
        ItemEquipTemplate t = {};
        // Two entries go in and one is expected back: the first, whose item index 12 is checked
        // after the save.
        t.count = 2;
        t.entry[0] = { 2, 12, 1, { 5, 0, 0 }, 4 };
        t.entry[1] = { 8, 13, 0, {}, 0 };
        ASSERT_TRUE(ItemCliSetEquipTemplate(HERO, t));
        EXPECT_FALSE(Enabled(f, TEMPLATES_SAVE_CHILD_SAVE));
        // The same record as above under a different inventory id, so the id alone accounts for
        // Save becoming enabled.
        ASSERT_TRUE(ItemCliSetEquipTemplate(GmItemGetAgentEquip(PLAYER), t));
        EXPECT_TRUE(Enabled(f, TEMPLATES_SAVE_CHILD_SAVE));
        Click(f, TEMPLATES_SAVE_CHILD_SAVE);
        AccountTemplateDataEquip gear = {};
        unsigned error = ACCOUNT_TEMPLATE_ERROR_NONE;
        ASSERT_TRUE(AccountCliTemplateGetEquip(IdOf(L"\\Gear", ACCOUNT_TEMPLATE_TYPE_EQUIP), &gear, &error));
        EXPECT_EQ(gear.count, 1u); // slot 8 is left out
        EXPECT_EQ(gear.entry[0].pvpItemIndex, 12u);
        CharCliSetPlayerFlags(0);
    });
}

// The rows give the selection, the box text and the button expected after typing. Save and Open
// take turns: Open is shown when a folder is selected (isTemplate 0), Save otherwise.
TEST_F(TemplateSave, TheTypedNameIsFollowedInTheList) {
    In([] {
        const FrameId f = Open(ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER);
        struct Case {
            const char * what;
            const wchar_t * typed;
            bool inTeam; // typed in the sub-folder
            TemplatesListSelection selection;
            const wchar_t * box;
            bool saveShown;
        };
        // A match rewrites the box to the stored spelling, so "mINE" becomes "Mine", while a
        // matched folder empties it. { 0, 1 } means nothing is selected, and { 0, 0 } is the
        // parent folder. At the top "..\" is therefore cleared without selecting anything, but an
        // unknown folder such as "None\" stays in the box.
        const Case cases[] = {
            { "a template's name in another case", L"mINE", false, { IdOf(L"\\Mine"), 1 }, L"Mine", true },
            { "a new name", L"Other", false, { 0, 1 }, L"Other", true },
            { "a folder and a backslash", L"team\\", false, { TeamFolder(), 0 }, L"", false },
            { "no such folder", L"None\\", false, { 0, 1 }, L"None\\", true },
            { "the parent at the top", L"..\\", false, { 0, 1 }, L"", true },
            { "the parent in a sub-folder", L"..\\", true, { 0, 0 }, L"", false },
            { "a template of the sub-folder", L"deep", true, { IdOf(L"\\Team\\Deep"), 1 }, L"Deep", true },
        };
        for (const Case & c : cases) {
            Type(f, L"");
            // One window serves all rows, so the folder left by the row before carries over. The
            // list is moved only when it is in the wrong one: "Team\" or "..\" selects the way and
            // Open follows it.
            if (c.inTeam != (ListPath(f) == L"\\Team\\")) {
                Type(f, c.inTeam ? L"Team\\" : L"..\\");
                Click(f, TEMPLATES_SAVE_CHILD_OPEN);
            }
            // Stops here on a wrong folder, since the expectations below depend on where the name
            // is typed.
            ASSERT_EQ(ListPath(f), c.inTeam ? L"\\Team\\" : L"\\") << c.what;
            Type(f, c.typed);
            const TemplatesListSelection s = Selection(f);
            EXPECT_EQ(s.id, c.selection.id) << c.what;
            EXPECT_EQ(s.isTemplate, c.selection.isTemplate) << c.what;
            EXPECT_EQ(Box(f), c.box) << c.what;
            EXPECT_EQ(Shown(f, TEMPLATES_SAVE_CHILD_SAVE), c.saveShown) << c.what;
            EXPECT_EQ(Shown(f, TEMPLATES_SAVE_CHILD_OPEN), !c.saveShown) << c.what;
        }
        // Enter on a selected folder opens it.
        Type(f, L"..\\");
        FrameNotifyParent(FrameGetChild(f, TEMPLATES_SAVE_CHILD_NAME), CTL_EDIT_NOTIFY_ENTER, 0, nullptr);
        EXPECT_EQ(ListPath(f), L"\\");
        Type(f, L"Team\\");
        FrameNotifyParent(FrameGetChild(f, TEMPLATES_SAVE_CHILD_NAME), CTL_EDIT_NOTIFY_ENTER, 0, nullptr);
        EXPECT_EQ(ListPath(f), L"\\Team\\");
        FrameDestroy(f);
    });
}

// Success and failure end alike, with the window closed and exactly one notice posted. The text of
// the notice and the stored record tell them apart.
TEST_F(TemplateSave, SavesPostTheirLineAndClose) {
    // A file where the folder would be, so that the folder cannot be made.
    Write(L"Blocked", "x");
    // The file ends up under the bare name Blocked, the very name that saving "Blocked\In" needs
    // for its folder.
    MoveFileW(Path(L"Blocked").c_str(), (m_dir + L"\\Templates\\Skills\\Blocked").c_str());
    In([&] {
        const uint32_t bar[8] = { SkillOf(1, 2) };
        CharCliSkillBarSet(PLAYER, 8, bar);
        struct Case {
            const char * what;
            const wchar_t * typed;
            bool inTeam;
            bool doubleClick; // on the selected template instead of Save
            uint32_t text;
            const wchar_t * fullName; // as posted
            const wchar_t * stored; // the template saved, or null
        };
        // A failed save posts the path as typed behind a backslash, not a cleaned one, so " ..?*"
        // appears unchanged. The last row's null typed and fullName stand for longName and the
        // path built from it.
        const Case cases[] = {
            { "a new folder by a backslash", L"New\\Build", false, false, TEMPLATES_TEXT_SAVED, L"\\New\\Build", L"\\New\\Build" },
            { "over a template by a double-click", L"Mine", false, true, TEMPLATES_TEXT_SAVED, L"\\Mine", L"\\Mine" },
            { "in the sub-folder", L"Next", true, false, TEMPLATES_TEXT_SAVED, L"\\Team\\Next", L"\\Team\\Next" },
            { "a name that cleans to nothing", L" ..?*", false, false, TEMPLATES_TEXT_SAVE_OTHER, L"\\ ..?*", nullptr },
            { "a folder that cannot be made", L"Blocked\\In", false, false, TEMPLATES_TEXT_SAVE_FILE, L"\\Blocked\\In", nullptr },
            { "a name that does not fit", nullptr, false, false, TEMPLATES_TEXT_SAVE_FILE, nullptr, nullptr },
        };
        // Two short of the buffer size: a leading backslash brings it to TEMPLATES_NAME_CHARS - 1
        // characters, and the terminator takes the last place.
        const std::wstring longName(TEMPLATES_NAME_CHARS - 2, L'a');
        for (const Case & c : cases) {
            // The chat log carries over from row to row, so it is emptied for the count below to
            // cover this row alone.
            Chat().clear();
            const FrameId f = Open(ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER);
            if (c.inTeam) {
                Type(f, L"Team\\");
                Click(f, TEMPLATES_SAVE_CHILD_OPEN);
            }
            Type(f, c.typed ? c.typed : longName.c_str());
            // The double-click notice carries a template's id as id * 2 + 1, so id 5 would be sent
            // as 11.
            if (c.doubleClick)
                FrameNotifyParent(FrameGetChild(f, TEMPLATES_SAVE_CHILD_LIST), TEMPLATES_LIST_NOTIFY_DOUBLE_CLICK, IdOf(c.stored) * 2 + 1, nullptr);
            else
                Click(f, TEMPLATES_SAVE_CHILD_SAVE);
            EXPECT_FALSE(Window()) << c.what;
            // Must hold before the first line is read below.
            ASSERT_EQ(Chat().size(), 1u) << c.what;
            EXPECT_EQ(Chat()[0].first, COMM_CHANNEL_NOTICE) << c.what;
            const std::wstring full = c.fullName ? std::wstring(c.fullName) : (L"\\" + longName).substr(0, TEMPLATES_NAME_CHARS - 1);
            EXPECT_EQ(Chat()[0].second, Line(c.text, ACCOUNT_TEMPLATE_TYPE_SKILL, full.c_str())) << c.what;
            if (c.stored) {
                EXPECT_EQ(Stored(c.stored).skill[0], SkillOf(1, 2)) << c.what;
            }
        }
    });
}

// What a departure does depends on whether the template has been taken yet: a build is there once
// the window opens, while equipment may still be on its way.
TEST_F(TemplateSave, ASourceHeroThatLeaves) {
    In([] {
        // Before its equipment arrived: the window cannot save.
        FrameId f = Open(ACCOUNT_TEMPLATE_TYPE_EQUIP, HERO);
        Type(f, L"Gear");
        uint32_t hero[2] = { HERO, 0 };
        FrameBroadcast(UI_MSG_HERO_DEACTIVATED, hero, nullptr);
        // This child appears only once the hero has left, so its presence is the sign that the
        // window noticed.
        const FrameId left = FrameGetChild(f, TEMPLATES_SAVE_CHILD_SOURCE_LEFT);
        ASSERT_TRUE(left);
        TArray<wchar_t> text;
        CtlTextGetCodedText(left, &text);
        EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncodeFormat(TEMPLATES_TEXT_SOURCE_LEFT, TEXT_PARAM_CODED_FIRST, Named(L"Hero").c_str(), 0)));
        ItemEquipTemplate t = {};
        t.count = 1;
        t.entry[0] = { 2, 12, 0, {}, 0 };
        // Equipment that arrives after the departure is no longer accepted: Save stays disabled
        // although a name is typed and the inventory is the right one.
        ASSERT_TRUE(ItemCliSetEquipTemplate(GmItemGetAgentEquip(HERO), t));
        EXPECT_FALSE(Enabled(f, TEMPLATES_SAVE_CHILD_SAVE));
        FrameDestroy(f);

        // After its build was taken: nothing changes.
        f = Open(ACCOUNT_TEMPLATE_TYPE_SKILL, HERO);
        FrameBroadcast(UI_MSG_HERO_DEACTIVATED, hero, nullptr);
        EXPECT_FALSE(FrameGetChild(f, TEMPLATES_SAVE_CHILD_SOURCE_LEFT));
        // Emptying the box brings back the caption of the source, which still names the hero.
        Type(f, L"");
        EXPECT_EQ(Caption(f), SkillCaption(L"Hero"));
        Type(f, L"Kept");
        EXPECT_TRUE(Enabled(f, TEMPLATES_SAVE_CHILD_SAVE));
        FrameDestroy(f);
    });
}

// The least height is the fixed rows plus 120 for the list plus the summary's own height, for both
// the save and the load window.
TEST_F(TemplateSave, TheListKeepsItsLeastHeightUnderTheSummary) {
    In([] {
        struct Case {
            FrameProc proc;
            int32_t summaryChild;
            float rest; // the rows besides the list and the summary
        };
        const Case cases[] = {
            { TemplatesSaveProc, TEMPLATES_SAVE_CHILD_SUMMARY, 24 + 2 + 24 + 4 + 3 },
            { TemplatesLoadProc, TEMPLATES_LOAD_CHILD_SUMMARY, 24 + 1 + 3 },
        };
        for (const Case & c : cases) {
            UiMsgTemplatesOpenSave param = {};
            param.type = ACCOUNT_TEMPLATE_TYPE_SKILL;
            param.agentId = PLAYER;
            const FrameId f = FrameCreate(UiGetRootFrame(), 0, WINDOW, c.proc, &param, nullptr);
            // A height of 100 is below both minimums, which are at least 57 + 120 and 28 + 120, so
            // the result cannot simply be the current height.
            FrameSetRect(f, { 0, 0 }, { 400, 100 });
            FrameSetScreenSize(1280, 1024);
            IFrameLayoutPass();
            MathVec2 summary = {};
            // Measured at the window's own width of 400, so that both sides of the comparison use
            // the same summary height.
            FrameMeasure(&summary, FrameGetChild(f, c.summaryChild), { 400, 0 });
            FrameDims min = {};
            FrameGetMinSize(f, &min);
            // With a summary 40 high, the save window would need 57 + 120 + 40 = 217 and the load
            // window 28 + 120 + 40 = 188. The sum is rounded because the minimum is a whole
            // number.
            EXPECT_EQ(min.y, (uint32_t)std::lround(c.rest + 120 + summary.y));
            FrameDestroy(f);
        }
    });
}

} // namespace
