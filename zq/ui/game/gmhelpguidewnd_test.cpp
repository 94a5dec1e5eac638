// The help guide window: the search opens the wiki's search for the typed
// text or its main page, by the button or by Enter in the box.
#include "zq/ui/game/gm.h"
#include "zq/ui/uitest.h"

#include "base/rtl/testcatch.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"

#include <string>
#include <vector>

namespace {

class HelpGuideWindow : public uitest::RootInterface {
protected:
    FrameId m_window = 0;

    static std::vector<std::string> & Opened () {
        static std::vector<std::string> s_opened;
        return s_opened;
    }
    void SetUp () override {
        Opened().clear();
        UrlSetOpenProc([] (const char * url, const wchar_t *) -> uintptr_t {
            Opened().push_back(url ? url : "");
            return 33;
        });
        uitest::RootInterface::SetUp();
        In([&] { m_window = FrameCreate(UiGetRootFrame(), 0, 77, GmHelpGuideProc, nullptr, L"HelpGuide"); });
        ASSERT_NE(m_window, 0u);
    }
    void TearDown () override {
        uitest::RootInterface::TearDown();
        UrlSetOpenProc(nullptr);
    }
    void Type (const wchar_t text[]) {
        In([&] { CtlEditSetText(FrameGetChild(m_window, HELP_GUIDE_CHILD_SEARCH_BOX), text); });
    }
    void PressSearch () {
        In([&] { FrameNotifyParent(FrameGetChild(m_window, HELP_GUIDE_CHILD_SEARCH), CTL_BTN_NOTIFY_CLICK, 0, nullptr); });
    }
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
    PressSearch();
    Type(L"dye vendor");
    PressSearch();
    ASSERT_EQ(Opened().size(), 2u);
    EXPECT_EQ(Opened()[0], Wiki());
    EXPECT_EQ(Opened()[1], Search(L"dye vendor"));
    EXPECT_NE(Opened()[1], Opened()[0]);
}

TEST_F(HelpGuideWindow, EnterInTheBoxSearches) {
    Type(L"skills");
    In([&] { FrameNotifyParent(FrameGetChild(m_window, HELP_GUIDE_CHILD_SEARCH_BOX), CTL_EDIT_NOTIFY_ENTER, 0, nullptr); });
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Opened()[0], Search(L"skills"));
}

TEST_F(HelpGuideWindow, ALongSearchIsCutTo256Characters) {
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
        ASSERT_NE(page, 0u);
        for (const int32_t child : { HELP_GUIDE_PAGE_FIXED_LIST, HELP_GUIDE_PAGE_GROUP_LIST, HELP_GUIDE_PAGE_FIXED_TEXT, HELP_GUIDE_PAGE_GROUP_TEXT })
            EXPECT_NE(FrameGetChild(page, child), 0u) << child;
    });
}

} // namespace
