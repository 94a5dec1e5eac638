// The template load window on the interface's context: its buttons by the
// list's selection and the target, a load with its chat line, and a hero
// that leaves.
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/game/templates/templatestest.h"
#include "zq/ui/uitest.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/comm/comm.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missionlocal.h"

#include <string>
#include <vector>

namespace {

using templatestest::Chat;
using templatestest::Named;

std::string Code (unsigned primary) {
    return templatestest::SkillCode(primary);
}

// Three files cover the outcomes: "Mine" suits the player, "Warrior" is readable but of another
// profession, and "Noise" is no code at all.
class TemplateLoad : public templatestest::TemplateWindow {
protected:
    void SetUp () override {
        // The base comes first, as Write needs the folder that it prepares.
        TemplateWindow::SetUp();
        Write(L"Mine", Code(1));
        Write(L"Warrior", Code(2));
        Write(L"Noise", "noise");
    }
    static FrameId Open (uint32_t agent) {
        // A local is enough, because the window copies the type and the agent while it is being
        // created and keeps no pointer to them.
        UiMsgTemplatesOpenLoad param = { ACCOUNT_TEMPLATE_TYPE_SKILL, agent };
        return FrameCreate(UiGetRootFrame(), 0, WINDOW, TemplatesLoadProc, &param, nullptr);
    }
    static FrameId List (FrameId f) {
        return FrameGetChild(f, TEMPLATES_LOAD_CHILD_LIST);
    }
    // Selects as the list would, with its notifications reaching the window.
    static void Select (FrameId f, uint32_t id, uint32_t isTemplate) {
        const TemplatesListSelection s = { id, isTemplate };
        FrameSendMessage(List(f), TEMPLATES_LIST_MSG_SELECT, const_cast<TemplatesListSelection *>(&s), nullptr);
    }
};

TEST_F(TemplateLoad, TheButtonsFollowTheSelectionAndTheTarget) {
    In([] {
        struct Case {
            const char * what;
            unsigned agent;
            const wchar_t * name; // null: nothing, "Team": the folder
            bool load, enabled, tip;
        };
        // Load without a tooltip but disabled means that nothing was selected or the text couldn't
        // be read; a tooltip needs a readable template that the target can't take. "Warrior" is
        // listed for both agents, since the target's profession decides and not the player's.
        const Case cases[] = {
            { "nothing", PLAYER, nullptr, true, false, false },
            { "a folder", PLAYER, L"Team", false, false, false },
            { "the player's profession", PLAYER, L"\\Mine", true, true, false },
            { "another profession", PLAYER, L"\\Warrior", true, false, true },
            { "the hero's profession", HERO, L"\\Warrior", true, true, false },
            { "not a code", PLAYER, L"\\Noise", true, false, false },
        };
        for (const Case & c : cases) {
            // Each case opens its own window, so no selection or tooltip carries over from the one
            // before.
            const FrameId f = Open(c.agent);
            ASSERT_TRUE(f) << c.what;
            // The null check comes first, as a wstring can't be made from a null pointer. The
            // folder's name has no leading backslash and so can't be mistaken for a template's.
            if (c.name && std::wstring(c.name) == L"Team")
                Select(f, TeamFolder(), 0);
            else if (c.name)
                Select(f, IdOf(c.name), 1);
            EXPECT_EQ(Shown(f, TEMPLATES_LOAD_CHILD_LOAD), c.load) << c.what;
            // One of the two buttons is always on show, never both.
            EXPECT_EQ(Shown(f, TEMPLATES_LOAD_CHILD_OPEN), !c.load) << c.what;
            EXPECT_EQ(Enabled(f, TEMPLATES_LOAD_CHILD_LOAD), c.enabled) << c.what;
            EXPECT_EQ(FrameHasTooltip(FrameGetChild(f, TEMPLATES_LOAD_CHILD_LOAD)), c.tip) << c.what;
            FrameDestroy(f);
        }
    });
}

TEST_F(TemplateLoad, TheOpenButtonEntersAndGoesUp) {
    In([] {
        const FrameId f = Open(PLAYER);
        Select(f, TeamFolder(), 0);
        Click(f, TEMPLATES_LOAD_CHILD_OPEN);
        wchar_t path[TEMPLATES_NAME_CHARS];
        FrameSendMessage(List(f), TEMPLATES_LIST_MSG_GET_PATH, path, nullptr);
        EXPECT_EQ(std::wstring(path), L"\\Team\\");
        EXPECT_TRUE(Shown(f, TEMPLATES_LOAD_CHILD_LOAD)); // nothing selected in it
        // Selects the parent entry, which exists now that the list is inside "Team", so the same
        // button leads back up.
        Select(f, 0, 0);
        EXPECT_TRUE(Shown(f, TEMPLATES_LOAD_CHILD_OPEN));
        Click(f, TEMPLATES_LOAD_CHILD_OPEN);
        FrameSendMessage(List(f), TEMPLATES_LIST_MSG_GET_PATH, path, nullptr);
        EXPECT_EQ(std::wstring(path), L"\\");
        FrameDestroy(f);
    });
}

TEST_F(TemplateLoad, ALoadAppliesPostsItsLineAndCloses) {
    // Held open without sharing, so that the store cannot read it.
    Write(L"Locked", Code(1));
    // The open handle with share mode 0 makes every other attempt to open the file fail until it
    // is closed after the loop. It can be taken only after Write has closed its own.
    HANDLE locked = CreateFileW((m_dir + L"\\Templates\\Skills\\Locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    In([&] {
        struct Case {
            const char * what;
            const wchar_t * name;
            bool removeFile;
            uint32_t text;
        };
        const Case cases[] = {
            { "a good template", L"\\Mine", false, TEMPLATES_TEXT_LOADED },
            { "not a code", L"\\Noise", false, TEMPLATES_TEXT_LOAD_INVALID },
            { "a file that cannot be read", L"\\Locked", true, TEMPLATES_TEXT_LOAD_FILE },
        };
        for (const Case & c : cases) {
            // Cleared for each case, so that the size of 1 below counts only this load's line.
            Chat().clear();
            // Drops what an earlier case requested; the good template comes first, and its request
            // must not turn up in the cases that expect none. The agent and its professions are
            // then set again.
            CharCliBuildReset();
            CharCliAgentSetControlled(PLAYER);
            CharCliAgentSetProfessions(PLAYER, 1, 0);
            // There is no FrameDestroy in this loop, because the load itself closes the window,
            // even when it fails.
            const FrameId f = Open(PLAYER);
            Select(f, IdOf(c.name), 1);
            // The good one by a double-click in the list; the others as a
            // click that comes after the file went bad.
            if (c.text == TEMPLATES_TEXT_LOADED)
                FrameNotifyParent(List(f), TEMPLATES_LIST_NOTIFY_DOUBLE_CLICK, IdOf(c.name) * 2 + 1, nullptr);
            else
                Click(f, TEMPLATES_LOAD_CHILD_LOAD);
            EXPECT_FALSE(FrameGetChild(UiGetRootFrame(), 42)) << c.what;
            ASSERT_EQ(Chat().size(), 1u) << c.what;
            EXPECT_EQ(Chat()[0].first, COMM_CHANNEL_NOTICE) << c.what;
            const std::wstring ann = Named(L"Ann"), type = TemplatesGetTypeName(ACCOUNT_TEMPLATE_STORE_LOCAL, ACCOUNT_TEMPLATE_TYPE_SKILL);
            // The chat line has the bare name, so c.name + 1 skips the backslash: "\Mine" becomes
            // "Mine".
            EXPECT_EQ(Chat()[0].second, std::wstring(TextEncodeFormat(c.text, TEXT_PARAM_CODED_FIRST, ann.c_str(), TEXT_PARAM_CODED_FIRST + 1, type.c_str(), TEXT_PARAM_LITERAL_LAST, c.name + 1, 0))) << c.what;
            CharBuildRequest r;
            unsigned cursor = 0;
            // Only the good template may leave a build request. The two failures must post their
            // line without changing anything.
            EXPECT_EQ(CharCliBuildRequestEnum(&cursor, &r), c.text == TEMPLATES_TEXT_LOADED) << c.what;
        }
    });
    // A failed ASSERT inside the lambda leaves only the lambda, so the handle is closed in that
    // case too.
    CloseHandle(locked);
}

TEST_F(TemplateLoad, AHeroThatLeavesIsDroppedForGood) {
    In([] {
        const FrameId f = Open(HERO);
        Select(f, IdOf(L"\\Warrior"), 1);
        EXPECT_TRUE(Enabled(f, TEMPLATES_LOAD_CHILD_LOAD));
        uint32_t other[2] = { PLAYER, 0 };
        // Another agent's departure must leave the window as it was. The window reads only the
        // first element, the agent's id.
        FrameBroadcast(UI_MSG_HERO_DEACTIVATED, other, nullptr);
        EXPECT_FALSE(FrameGetChild(f, TEMPLATES_LOAD_CHILD_TARGET_LEFT));
        uint32_t hero[2] = { HERO, 0 };
        FrameBroadcast(UI_MSG_HERO_DEACTIVATED, hero, nullptr);
        const FrameId left = FrameGetChild(f, TEMPLATES_LOAD_CHILD_TARGET_LEFT);
        ASSERT_TRUE(left);
        TArray<wchar_t> text;
        CtlTextGetCodedText(left, &text);
        // The name comes from the window's own copy, so it is still there after the hero has been
        // dropped.
        EXPECT_EQ(std::wstring(text.Ptr()), std::wstring(TextEncodeFormat(TEMPLATES_TEXT_TARGET_LEFT, TEXT_PARAM_CODED_FIRST, Named(L"Hero").c_str(), 0)));
        EXPECT_FALSE(Enabled(f, TEMPLATES_LOAD_CHILD_LOAD));
        // A new selection runs the button update again. Load stays disabled because the target is
        // gone, whatever the template.
        Select(f, IdOf(L"\\Mine"), 1);
        EXPECT_FALSE(Enabled(f, TEMPLATES_LOAD_CHILD_LOAD));
        // The lock message also updates the buttons, and it must not bring Load back either. The
        // window doesn't read its data.
        FrameBroadcast(UI_MSG_PARTY_LOCK_CHANGED, other, nullptr);
        EXPECT_FALSE(Enabled(f, TEMPLATES_LOAD_CHILD_LOAD));
        FrameDestroy(f);
    });
}

} // namespace
