/*
 * The tests build URLs from the table and compare mostly their tails, then check percent-encoding,
 * cutting to a small buffer and opening. The current language is state shared by the whole
 * program, so a test whose result depends on it sets it before building. The opening test puts a
 * recorder in place of the opener and takes it out again at its end. The last test covers the host
 * names of DnsNameBuild in the same table style.
 */
#include "base/services/url.h"

#include "base/services/dnsname.h"

#include <gtest/gtest.h>

#include <string>

static std::string Build (unsigned id, const char * page = "") {
    char buffer[256];
    UrlBuild(id, page, sizeof(buffer), buffer);
    return buffer;
}

// The size is compared first because the subtraction is unsigned and would wrap for a tail longer
// than s.
static bool EndsWith (const std::string & s, const std::string & tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// 11 and -5 both lie outside 0 to 10, so each sets language 0 and is still returned as given.
// Language 2 is set in between so that the second fallback shows as a change.
TEST(Url, LanguageSetting) {
    EXPECT_EQ(LangSetCurrent(11), 11);
    EXPECT_TRUE(EndsWith(Build(1), "/hc/en-us/3d-init-failure"));
    LangSetCurrent(2);
    EXPECT_EQ(LangSetCurrent(-5), -5);
    EXPECT_TRUE(EndsWith(Build(4), "/en"));
}

// Row 3 appears with and without a page to show both its own page and the replacement. Rows with a
// fixed address are given the empty page they require.
TEST(Url, RowsByType) {
    struct UrlCase {
        int language;
        unsigned id;
        const char * page;
        const char * tail;
    };
    static const UrlCase s_cases[] = {
        { 0, 1, "", "/hc/en-us/3d-init-failure" },
        { 2, 1, "", "/hc/fr/3d-init-failure" },
        { 6, 39, "", "/hc/cht/articles/115015910888-Error-Code-45" },
        { 0, 3, "", "/wiki/List_of_fansites" },
        { 0, 3, "Some_Page", "/wiki/Some_Page" },
        { 0, 20, "", "/wiki/Main_Page" },
        { 3, 40, "", "/vorlan/default.php?id=11&lang=de" },
        { 10, 21, "", "/vorlan/default.php?id=2&lang=ru" },
        { 9, 51, "", "/vorlan/default.php?id=23&lang=pl" },
        { 5, 4, "", "/es" },
        { 0, 11, "", "/password-reset" },
        { 0, 12, "", "/modals/change-pw" },
        { 0, 15, "", "/hc/en-us/articles/360001804087" },
        { 0, 26, "", "/support/account_create-chs.html" },
        { 1, 36, "", "/support/account_edit_password-cht.html" },
        { 0, 37, "", "/login" },
    };
    for (const UrlCase & c : s_cases) {
        LangSetCurrent(c.language);
        std::string url = Build(c.id, c.page);
        EXPECT_TRUE(EndsWith(url, c.tail)) << c.id << " in " << c.language << ": " << url;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(url.rfind("http", 0), 0u) << url;
    }
}

// With 0 the two lists cover all eleven languages: five share the English address of row 18 and
// five differ from it.
TEST(Url, PasswordHelpByLanguage) {
    LangSetCurrent(0);
    std::string english = Build(18);
    for (int language : { 1, 6, 7, 9, 10 }) {
        LangSetCurrent(language);
        EXPECT_EQ(Build(18), english) << language;
    }
    for (int language : { 2, 3, 4, 5, 8 }) {
        LangSetCurrent(language);
        EXPECT_NE(Build(18), english) << language;
    }
}

TEST(Url, SameStoreRows) {
    EXPECT_EQ(Build(29), Build(48));
}

// The ampersand must become %26, or it would end the search parameter and lose the "c".
TEST(Url, WikiSearch) {
    LangSetCurrent(0);
    char buffer[256];
    UrlBuildSearch(L"a b&c", sizeof(buffer), buffer);
    EXPECT_TRUE(EndsWith(buffer, "/wiki/?search=a+b%26c")) << buffer;
    // Non-ASCII text is encoded from its UTF-8 bytes.
    UrlBuildSearch(L"\u00e9_1", sizeof(buffer), buffer);
    EXPECT_TRUE(EndsWith(buffer, "/wiki/?search=%C3%A9_1")) << buffer;
}

TEST(Url, EncodeDropsPiecesThatDoNotFit) {
    char buffer[16];
    UrlEncode(buffer, "Az09_ ~", sizeof(buffer));
    EXPECT_STREQ(buffer, "Az09_+%7E");
    // The room is the worst case of three characters a byte plus the terminator, 3 * 3 + 1 = 10,
    // although "abc" itself encodes to three characters.
    EXPECT_EQ(UrlEncodedBytes("abc"), 10u);
    UrlEncode(buffer, "ab&", 5); // "%26" does not fit after "ab"
    EXPECT_STREQ(buffer, "ab");
    UrlEncode(buffer, "ab&", 6);
    EXPECT_STREQ(buffer, "ab%26");
    // Room for one character holds the terminator alone.
    UrlEncode(buffer, "abc", 1);
    EXPECT_STREQ(buffer, "");
}

TEST(Url, CutToTheBuffer) {
    LangSetCurrent(0);
    std::string whole = Build(1);
    char buffer[10];
    UrlBuild(1, "", sizeof(buffer), buffer);
    EXPECT_EQ(std::string(buffer), whole.substr(0, 9));
}

static std::string s_opened;
static std::wstring s_openedWide;
// Exactly one text is given, so a null url means the wide one is there. The 42 lets the test see
// that the opener's result is passed back.
static uintptr_t RecordOpen (const char url[], const wchar_t urlWide[]) {
    if (url)
        s_opened = url;
    else
        s_openedWide = urlWide;
    return 42;
}

TEST(Url, OpenGoesThroughTheOpener) {
    UrlSetOpenProc(RecordOpen);
    LangSetCurrent(3);
    UrlOpenId(40);
    EXPECT_EQ(s_opened, Build(40));
    EXPECT_EQ(UrlOpen("http://x.example/"), 42u);
    EXPECT_EQ(s_opened, "http://x.example/");
    EXPECT_EQ(UrlOpenWide(L"http://y.example/"), 42u);
    EXPECT_EQ(s_openedWide, L"http://y.example/");
    // The recorder would otherwise stay installed for whatever opens a URL later in the run.
    UrlSetOpenProc(nullptr);
}

TEST(DnsName, BuildsHostNames) {
    struct DnsCase {
        int base;
        const wchar_t * prefix;
        unsigned number;
        int index;
        unsigned flags;
        const wchar_t * head; // up to the base name
        const wchar_t * tail; // after it
    };
    // Index 1 adds no label unless DNSNAME_FLAG_INDEX_ONE is given, while index 2 does without it.
    // Index 123 is expected to appear as 12.
    static const DnsCase s_cases[] = {
        { 0, L"file", 3, 1, 0, L"file3.", L"" },
        { 0, L"file", 3, 1, DNSNAME_FLAG_INDEX_ONE, L"file3.1.", L"" },
        { 0, L"auth", 12, 2, 0, L"auth12.2.", L"" },
        { 1, L"game", 0, 123, 0, L"game0.12.", L"" },
        { 1, L"game", 7, 2, DNSNAME_FLAG_QUALIFIED, L"game7.2.", L"." },
    };
    for (const DnsCase & c : s_cases) {
        wchar_t buffer[128];
        DnsNameBuild(c.base, c.prefix, c.number, c.index, 128, buffer, c.flags);
        std::wstring name = buffer;
        SCOPED_TRACE(testing::Message() << name.c_str());
        EXPECT_EQ(name.rfind(c.head, 0), 0u);
        std::wstring rest = name.substr(wcslen(c.head));
        EXPECT_FALSE(rest.empty());
        EXPECT_EQ(rest.find(L".."), std::wstring::npos);
        // A tail of "." asks for a closing dot; an empty tail asks that there be none.
        EXPECT_EQ(!wcscmp(c.tail, L".") ? rest.back() == L'.' : rest.back() != L'.', true);
    }
    // Both bases are distinct domains.
    wchar_t a[64], b[64];
    DnsNameBuild(0, L"x", 1, 1, 64, a, 0);
    DnsNameBuild(1, L"x", 1, 1, 64, b, 0);
    EXPECT_STRNE(a, b);
}
