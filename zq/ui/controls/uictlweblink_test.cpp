// The link to a help page about a game object.
#include "zq/ui/controls/uictl.h"

#include "zq/mission/cli/mcconst.h"
#include "zq/ui/controls/test/uiurllistener.h"

#include "base/rtl/array.h"
#include "base/services/url.h"
#include "engine/controls/ctltest.h"

#include <string>

using namespace ctltest;

namespace {

// Checks the URL builder and the shortened address as plain functions, then the link control
// inside a frame tree. Expected wiki addresses come from UrlBuild with the language set to 0, so
// the tests pin down page names and not the site's address. The control tests click the inner
// button and read back the list of opened URLs. That list is shared between tests, so Link clears
// it each time it builds a link.
std::string Wiki (const char page[]) {
    LangSetCurrent(0);
    char url[UI_CTL_WEB_LINK_URL_CHARS];
    UrlBuild(URL_ID_WIKI_MAIN, page, UI_CTL_WEB_LINK_URL_CHARS, url);
    return url;
}

TEST(WebLinkUrl, EachTypeNamesItsPage) {
    LangSetCurrent(0);
    // The mission cases below depend on this data: 23 must be explorable and 24 must not be, or
    // the expected page names would be wrong for reasons unrelated to the builder.
    ASSERT_EQ(ConstMissionGetClientData(23).missionType, 2u);
    ASSERT_NE(ConstMissionGetClientData(24).missionType, 2u);
    struct Case {
        UiCtlWebLinkTarget target;
        std::string url;
    };
    char row4[UI_CTL_WEB_LINK_URL_CHARS];
    UrlGet(4, UI_CTL_WEB_LINK_URL_CHARS, row4);
    // Mission 23 appears with map 0 and map 1 to show that its explorable type counts only when a
    // map is given. The two bytes C3 A9 are the UTF-8 form of the accented letter.
    const Case cases[] = {
        { { 0, 4, 0, nullptr }, row4 },
        { { 1, 1439, 0, nullptr }, Wiki("Game_link:Quest_1439") },
        // Spaces become underscores; the rest is percent-encoded UTF-8.
        { { 2, 0, 0, L"Red Fox \u00e9" }, Wiki("Guild:Red_Fox_%C3%A9") },
        { { 3, 24, 0, nullptr }, Wiki("Game_link:Outpost_24") },
        { { 3, 23, 0, nullptr }, Wiki("Game_link:Outpost_23") },
        { { 3, 23, 1, nullptr }, Wiki("Game_link:Explorable_23") },
        { { 3, 24, 1, nullptr }, Wiki("Game_link:Mission_24") },
        { { 4, 12, 0, nullptr }, Wiki("Game_link:Skill_12") },
        { { 5, 10, 0, nullptr }, Wiki("Game_link:Skills_for_profession_10") },
    };
    for (const Case & c : cases) {
        char url[UI_CTL_WEB_LINK_URL_CHARS] = {};
        ASSERT_TRUE(UiCtlWebLinkBuildUrl(c.target, url)) << c.target.type << " " << c.target.value;
        EXPECT_EQ(std::string(url), c.url) << c.target.type << " " << c.target.value;
    }
}

TEST(WebLinkUrl, ValuesOutsideTheirTablesGiveNoPage) {
    // Several values sit just past an accepted one: challenge 1440 follows 1439 and profession 11
    // follows 10, both of which have pages in the test above. Mission 5 is refused for its map
    // number, 2, and a guild is refused for an empty name as well as a null one.
    const UiCtlWebLinkTarget refused[] = {
        { 0, URL_ID_NONE, 0, nullptr },
        { 0, URL_IDS, 0, nullptr },
        { 1, 1440, 0, nullptr },
        { 2, 0, 0, L"" },
        { 2, 0, 0, nullptr },
        { 3, 877, 0, nullptr },
        { 3, 5, 2, nullptr },
        { 4, 3433, 0, nullptr },
        { 5, 11, 0, nullptr },
        { 6, 0, 0, nullptr },
    };
    for (const UiCtlWebLinkTarget & t : refused) {
        // The marker text shows that a refusal leaves the buffer alone and does not merely return
        // false.
        char url[UI_CTL_WEB_LINK_URL_CHARS] = "untouched";
        EXPECT_FALSE(UiCtlWebLinkBuildUrl(t, url)) << t.type << " " << t.value;
        EXPECT_STREQ(url, "untouched");
    }
}

TEST(WebLinkUrl, TheTooltipShowsTheAddressWithoutItsScheme) {
    // Covers both decisions: whether the scheme is dropped and whether the path is cut. The last
    // pair has no path, so nothing is cut there.
    const std::pair<const char *, const char *> cases[] = {
        { "http://wiki.example/Game_link:Skill_3", "wiki.example/Game_link:Skill_3" },
        { "http://help.zq-game.example/en/page", "help.zq-game.example" }, // a help page: the site only
        { "https://wiki.example/a", "https://wiki.example/a" },
        // A help page of a secure scheme: its scheme and site.
        { "https://help.zq-game.example/hc/en-us/articles/1", "https://help.zq-game.example" },
        { "https://help.zq-game.example", "https://help.zq-game.example" },
    };
    for (const auto & c : cases) {
        char shown[UI_CTL_WEB_LINK_URL_CHARS];
        UiCtlWebLinkShownUrl(c.first, shown);
        EXPECT_STREQ(shown, c.second);
    }
}

class WebLink : public CtlTest {
protected:
    FrameId Link () {
        LangSetCurrent(0);
        const FrameId parent = Parent();
        FrameId link = Create(parent, 0, 1, UiCtlWebLinkProc, nullptr, { 10, 10, 210, 30 });
        // A sibling of the link that receives the open requests; without it the clicks would leave
        // nothing to compare.
        Create(parent, 0, 2, uiurltest::ListenerProc, nullptr);
        Pass();
        // Cleared after the pass, so the list starts empty whatever an earlier test opened.
        uiurltest::Opened().clear();
        return link;
    }
    void ClickLink (FrameId link) {
        // The click goes to child 0, the text button, whose notification then makes the link open
        // its page. This covers the whole route and not only the URL builder.
        In([&] { FrameSendMessage(FrameGetChild(link, 0), CTL_TEXTBTN_MSG_CLICK, nullptr, nullptr); });
    }
};

TEST_F(WebLink, AClickOpensThePageOfTheLastGoodTarget) {
    FrameId link = Link();
    EXPECT_EQ(Send<uint32_t>(link, UI_CTL_WEB_LINK_MSG_IS_AVAILABLE), 1u);
    bool tip = false;
    In([&] { tip = FrameHasTooltip(FrameGetChild(link, 0)); });
    EXPECT_TRUE(tip);
    // No target has been set yet, so this click opens the default, URL id 4.
    ClickLink(link);
    char row4[UI_CTL_WEB_LINK_URL_CHARS];
    UrlGet(4, UI_CTL_WEB_LINK_URL_CHARS, row4);
    EXPECT_EQ(uiurltest::Opened(), (std::vector<std::string>{ row4 }));
    Send(link, UI_CTL_WEB_LINK_MSG_SET_GUILD, L"Red Fox");
    ClickLink(link);
    // Names and ids from the server outside their tables are refused: the
    // link keeps its page.
    Send(link, UI_CTL_WEB_LINK_MSG_SET_GUILD, L"");
    // Refused like the empty guild name before it and mission 900 after it, which is why the guild
    // page is expected twice in a row below.
    Send(link, UI_CTL_WEB_LINK_MSG_SET_SKILL, Word(5000));
    const UiCtlWebLinkMission bad = { 900, 0 };
    Send(link, UI_CTL_WEB_LINK_MSG_SET_MISSION, &bad);
    ClickLink(link);
    const UiCtlWebLinkMission outpost = { 24, 0 };
    Send(link, UI_CTL_WEB_LINK_MSG_SET_MISSION, &outpost);
    ClickLink(link);
    EXPECT_EQ(uiurltest::Opened(), (std::vector<std::string>{ row4, Wiki("Guild:Red_Fox"), Wiki("Guild:Red_Fox"), Wiki("Game_link:Outpost_24") }));
    for (const Note & n : Notes()) // available from the start: never announced
        EXPECT_NE(n.notifyId, UI_CTL_WEB_LINK_NOTIFY_AVAILABLE);
}

TEST_F(WebLink, TheTallStyleAddsEightUnits) {
    FrameId plain = Link();
    FrameId tall = Create(Parent(), UI_CTL_WEB_LINK_STYLE_TALL, 2, UiCtlWebLinkProc, nullptr, { 10, 40, 210, 60 });
    MathVec2 a = {}, b = {};
    In([&] {
        // Both links are offered the same 200 by 100 space, so the style is the only cause of the
        // difference in height.
        FrameMeasure(&a, plain, { 200, 100 });
        FrameMeasure(&b, tall, { 200, 100 });
    });
    EXPECT_FLOAT_EQ(b.y, a.y + 8);
    TArray<wchar_t> text;
    In([&] { FrameSendMessage(plain, UI_CTL_WEB_LINK_MSG_GET_TEXT, nullptr, &text); });
    // Even an empty label comes back as one element, the terminator, so the count is never 0.
    ASSERT_GE(text.Count(), 1u);
}

} // namespace
