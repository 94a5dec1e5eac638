// The help guide window: the search opens the wiki's search for the typed
// text or its main page, by the button or by Enter in the box.
#include "zq/ui/game/gm.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/const/const.h"
#include "zq/ui/controls/uictl.h"

#include <array>
#include <string>
#include <vector>

namespace {

// Tests the help guide through its real frames, with three fixtures that build on one another.
// HelpGuideWindow swaps the URL opener for a recorder and creates the window; HelpGuidePage finds
// the page in the view and its groups; HelpGuideGroups adds noted skills and missions and a skill
// bar. Frame work runs inside In(). The tests send the notifications that controls would send,
// then check the recorded URLs or which frames are shown.
class HelpGuideWindow : public uitest::RootInterface {
protected:
    FrameId m_window = 0;

    // The recorder is passed as a plain function, so its lambda can't capture the fixture; a
    // static vector is how it hands the URLs over.
    static std::vector<std::string> & Opened () {
        static std::vector<std::string> s_opened;
        return s_opened;
    }
    void SetUp () override {
        // The vector outlives a single test, so what an earlier test opened has to be dropped
        // here.
        Opened().clear();
        // Installed before the window exists, so a URL opened at any point after this is recorded.
        UrlSetOpenProc([] (const char * url, const wchar_t *) -> uintptr_t {
            Opened().push_back(url ? url : "");
            return 33;
        });
        uitest::RootInterface::SetUp();
        In([&] { m_window = FrameCreate(UiGetRootFrame(), 0, 77, HelpGuideProc, nullptr, L"HelpGuide"); });
        ASSERT_NE(m_window, 0u);
    }
    void TearDown () override {
        // The recorder is removed after the base teardown, so it still catches a URL opened during
        // that step.
        uitest::RootInterface::TearDown();
        UrlSetOpenProc(nullptr);
    }
    void Type (const wchar_t text[]) {
        In([&] { CtlEditSetText(FrameGetChild(m_window, HELP_GUIDE_CHILD_SEARCH_BOX), text); });
    }
    void PressSearch () {
        // Raises the button's notification to its parent directly. This covers the window's
        // handling of a click, not the button's own mouse or key input.
        In([&] { FrameNotifyParent(FrameGetChild(m_window, HELP_GUIDE_CHILD_SEARCH), CTL_BTN_NOTIFY_CLICK, 0, nullptr); });
    }
    // Expected URLs come from the same builders the window uses, so the tests check which URL was
    // chosen and for what text, not how the address is written.
    static std::string Search (const wchar_t text[]) {
        char url[1024];
        UrlBuildSearch(text, sizeof(url), url);
        return url;
    }
    static std::string Wiki () {
        char url[1024];
        UrlGet(HELP_GUIDE_URL_WIKI, sizeof(url), url);
        return url;
    }
};

TEST_F(HelpGuideWindow, SearchesTheTypedTextOrOpensTheMainPage) {
    // Nothing has been typed yet, so this first press takes the empty-box branch.
    PressSearch();
    Type(L"dye vendor");
    PressSearch();
    // Fatal on purpose: the indexing below needs both entries to exist.
    ASSERT_EQ(Opened().size(), 2u);
    EXPECT_EQ(Opened()[0], Wiki());
    EXPECT_EQ(Opened()[1], Search(L"dye vendor"));
    // If both builders gave the same string, the two checks above would pass whichever branch ran.
    EXPECT_NE(Opened()[1], Opened()[0]);
}

TEST_F(HelpGuideWindow, EnterInTheBoxSearches) {
    Type(L"skills");
    // Covers the whole detour: the window answers Enter with a click message to the button, whose
    // notification starts the search. A single recorded URL shows that the search ran once.
    In([&] { FrameNotifyParent(FrameGetChild(m_window, HELP_GUIDE_CHILD_SEARCH_BOX), CTL_EDIT_NOTIFY_ENTER, 0, nullptr); });
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Opened()[0], Search(L"skills"));
}

TEST_F(HelpGuideWindow, ALongSearchIsCutTo256Characters) {
    // 400 characters are typed and 256 should reach the URL. The test passes whether the box or
    // the copy in the window's Search does the cutting.
    const std::wstring longText(400, L'a');
    Type(longText.c_str());
    PressSearch();
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Opened()[0], Search(std::wstring(256, L'a').c_str()));
}

TEST_F(HelpGuideWindow, ThePageHoldsTheListsUnderTheirHeadings) {
    In([&] {
        FrameId page = 0;
        FrameSendMessage(FrameGetChild(m_window, HELP_GUIDE_CHILD_VIEW), CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
        // A fatal assert inside a lambda leaves just the lambda. That is enough here because the
        // checks that need the page are in the same one.
        ASSERT_NE(page, 0u);
        for (const int32_t child : { HELP_GUIDE_PAGE_FIXED_LIST, HELP_GUIDE_PAGE_GROUP_LIST, HELP_GUIDE_PAGE_FIXED_TEXT, HELP_GUIDE_PAGE_GROUP_TEXT })
            EXPECT_NE(FrameGetChild(page, child), 0u) << child;
    });
}

} // namespace

namespace {

// The page of the window: the fixed pages' group shows its five links;
// groups without an available page stay hidden; the open state of a
// type's groups is kept while any group exists.
class HelpGuidePage : public HelpGuideWindow {
protected:
    // Gives 0 when the view has no page. Callers run it before their own In() block, as it enters
    // one itself.
    FrameId Page () {
        FrameId page = 0;
        In([&] { FrameSendMessage(FrameGetChild(m_window, HELP_GUIDE_CHILD_VIEW), CTL_VIEW_MSG_GET_PAGE, nullptr, &page); });
        return page;
    }
    // Relies on the group's type being its child id within the list, as the page sets it when
    // adding the group.
    static FrameId Group (FrameId page, int32_t list, unsigned type) { return FrameGetChild(FrameGetChild(page, list), (int32_t)type); }
    // Counts the direct children of the group's list that are shown; hidden ones are walked over
    // but not counted.
    static unsigned ShownLinks (FrameId group) {
        unsigned n = 0;
        const FrameId list = FrameGetChild(group, HELP_ENTRY_GROUP_CHILD_LIST);
        for (FrameId c = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); c; c = FrameGetRelative(list, FRAME_REL_NEXT_CHILD, c))
            if (FrameIsShown(c))
                ++n;
        return n;
    }
};

TEST_F(HelpGuidePage, TheFixedPagesShowAndEmptyGroupsHide) {
    const FrameId page = Page();
    ASSERT_TRUE(page);
    In([&] {
        const FrameId fixed = Group(page, HELP_GUIDE_PAGE_FIXED_LIST, HELP_ENTRY_GROUP_FIXED);
        ASSERT_TRUE(fixed);
        EXPECT_TRUE(FrameIsShown(fixed));
        // The fixed group is added with style 0, so it has no header of its own; the five other
        // groups get the header style.
        EXPECT_FALSE(FrameGetChild(fixed, HELP_ENTRY_GROUP_CHILD_HEADER));
        EXPECT_EQ(ShownLinks(fixed), 5u);
        uint32_t pages = 0;
        FrameSendMessage(fixed, HELP_ENTRY_GROUP_MSG_HAS_PAGES, &pages, nullptr);
        // The answer is a flag, not a number of links: it is 1 although five links are shown.
        EXPECT_EQ(pages, 1u);
        for (unsigned type : { 0u, 1u, 2u, 3u, 4u }) {
            const FrameId group = Group(page, HELP_GUIDE_PAGE_GROUP_LIST, type);
            // A hidden group still exists. Checking that first keeps a missing frame from passing
            // as a hidden one.
            ASSERT_TRUE(group) << type;
            EXPECT_TRUE(FrameGetChild(group, HELP_ENTRY_GROUP_CHILD_HEADER)) << type;
            EXPECT_FALSE(FrameIsShown(group)) << type;
        }
    });
}

TEST_F(HelpGuidePage, AClosedGroupTypeStaysClosedWhileGroupsExist) {
    const FrameId page = Page();
    In([&] {
        const FrameId group = Group(page, HELP_GUIDE_PAGE_GROUP_LIST, 2);
        EXPECT_TRUE(HelpEntryGroupIsOpen(2));
        // Stands in for the user toggling the header: the header notifies its parent, the group,
        // which closes its list.
        FrameNotifyParent(FrameGetChild(group, HELP_ENTRY_GROUP_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED, 0, nullptr);
        EXPECT_FALSE(HelpEntryGroupIsOpen(2));
        EXPECT_FALSE(FrameIsShown(FrameGetChild(group, HELP_ENTRY_GROUP_CHILD_LIST)));
        // The open state is kept per type, so closing type 2 leaves type 3 open.
        EXPECT_TRUE(HelpEntryGroupIsOpen(3));
        // A second window's group of that type starts closed.
        const FrameId other = FrameCreate(UiGetRootFrame(), HELP_ENTRY_GROUP_STYLE_HEADER, 91, HelpEntryGroupProc, reinterpret_cast<void *>((uintptr_t)2), nullptr);
        EXPECT_FALSE(FrameIsShown(FrameGetChild(other, HELP_ENTRY_GROUP_CHILD_LIST)));
        // Both this group and the window's own groups must go, since the state lasts as long as
        // any group exists.
        FrameDestroy(other);
        FrameDestroy(m_window);
        // The handle is dead now and must not be used again by the fixture.
        m_window = 0;
        // With no group left every type is open again.
        EXPECT_TRUE(HelpEntryGroupIsOpen(2));
        // A type past the table makes an empty group, logged.
        const FrameId bad = FrameCreate(UiGetRootFrame(), 0, 92, HelpEntryGroupProc, reinterpret_cast<void *>((uintptr_t)HELP_ENTRY_GROUP_TYPES), nullptr);
        // The number of types is itself the first value past the valid ones. The frame is still
        // created, but without a list child.
        EXPECT_FALSE(FrameGetChild(bad, HELP_ENTRY_GROUP_CHILD_LIST));
        FrameDestroy(bad);
    });
}

} // namespace

namespace {

// The groups made from what the player does: a skill met recently that is
// on the skill bar shows only with the character's group; recent missions
// each get a link, most recent first; a group with links shows.
class HelpGuideGroups : public HelpGuidePage {
protected:
    // The controlled agent's id. ME + 1 serves as an agent whose bar messages should be ignored.
    static constexpr unsigned ME = 12;
    void TearDown () override {
        // The recent lists and the controlled agent are not owned by the window, so they would
        // carry over into the next test. They are reset before the base teardown runs.
        In([] {
            HelpGuideUpdate();
            CharCliAgentSetControlled(0);
        });
        HelpGuidePage::TearDown();
    }
    // Skills of the table with a name, as many as asked.
    static std::vector<uint32_t> NamedSkills (unsigned count) {
        std::vector<uint32_t> skills;
        // Starts at 1 and skips entries whose stored id differs from the one asked for or that
        // have no name. The result can be shorter than count, so the caller checks its size.
        for (uint32_t id = 1; id < SKILLS && skills.size() < count; ++id)
            if (ConstSkillGetData(id).Id() == id && ConstSkillGetData(id).NameText())
                skills.push_back(id);
        return skills;
    }
};

TEST_F(HelpGuideGroups, ARecentSkillOnTheBarIsListedOnlyWithTheCharacter) {
    // Each skill has its own role: the first is on the bar and recent, the second is on the bar
    // but not recent, the third is recent but not on the bar.
    const std::vector<uint32_t> skills = NamedSkills(3);
    ASSERT_EQ(skills.size(), 3u);
    const FrameId page = Page();
    In([&] {
        CharCliAgentSetControlled(ME);
        // Zeros are empty slots, so this bar should give the character's group two links.
        const uint32_t bar[8] = { skills[0], 0, skills[1], 0, 0, 0, 0, 0 };
        ASSERT_TRUE(CharCliSkillBarSet(ME, 8, bar));
        for (uint32_t s : { skills[0], skills[2] })
            HelpGuideNoteSkill(s);
        // The message carries the address of the agent's id. It is broadcast by hand after the bar
        // is set, and the groups are checked after it.
        const uint32_t changed[1] = { ME };
        FrameBroadcast(UI_MSG_SKILL_BAR_CHANGED, const_cast<uint32_t *>(changed), nullptr);
        const FrameId recent = Group(page, HELP_GUIDE_PAGE_GROUP_LIST, 3);
        const FrameId character = Group(page, HELP_GUIDE_PAGE_GROUP_LIST, 4);
        // Two skills were noted, but the first is on the bar and is left to the character's group,
        // so one link remains here. That group shows both bar skills.
        EXPECT_EQ(ShownLinks(recent), 1u);
        EXPECT_EQ(ShownLinks(character), 2u);
        EXPECT_TRUE(FrameIsShown(recent));
        EXPECT_TRUE(FrameIsShown(character));
        // The bar's change for another agent changes nothing.
        ASSERT_TRUE(CharCliSkillBarSet(ME, 8, std::array<uint32_t, 8>{}.data()));
        // The bar is already empty at this point, yet the group keeps its two links because the
        // message names a different agent.
        const uint32_t other[1] = { ME + 1 };
        FrameBroadcast(UI_MSG_SKILL_BAR_CHANGED, const_cast<uint32_t *>(other), nullptr);
        EXPECT_EQ(ShownLinks(character), 2u);
        // The same message with the right id makes the groups read the empty bar: the character's
        // group loses its links and hides, and the first skill returns to the recent group, making
        // two.
        FrameBroadcast(UI_MSG_SKILL_BAR_CHANGED, const_cast<uint32_t *>(changed), nullptr);
        EXPECT_EQ(ShownLinks(character), 0u);
        EXPECT_FALSE(FrameIsShown(character));
        EXPECT_EQ(ShownLinks(recent), 2u);
    });
}

TEST_F(HelpGuideGroups, RecentMissionsEachGetALink) {
    const FrameId page = Page();
    In([&] {
        // The group exists, hidden, before any mission is noted. The same frame is checked again
        // later, so it has to fill in place.
        const FrameId missions = Group(page, HELP_GUIDE_PAGE_GROUP_LIST, 2);
        EXPECT_FALSE(FrameIsShown(missions));
        // No broadcast by hand is needed here, since noting a mission sends the change message
        // itself. The two entries differ in id and map kind, so neither replaces the other.
        HelpGuideNoteMission(4, HELP_GUIDE_MAP_GAME);
        HelpGuideNoteMission(10, HELP_GUIDE_MAP_OUTPOST);
        EXPECT_EQ(ShownLinks(missions), 2u);
        // The group was hidden at the start, so this also covers its report to the page that it
        // now has something to open.
        EXPECT_TRUE(FrameIsShown(missions));
    });
}

} // namespace
