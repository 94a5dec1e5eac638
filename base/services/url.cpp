// The URL table: web links by id, built for the current language.
#include "base/services/url.h"

#include "base/os/win32/osurl.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include "base/services/svclocal.h"

namespace {

enum EUrlType : uint32_t {
    URL_TYPE_SITE, // product site + /lang or /data/lang
    URL_TYPE_ACCOUNT, // account site + /data
    URL_TYPE_NEWS, // product site news article, no page name
    URL_TYPE_FIXED, // the data is the whole address, no page name
    URL_TYPE_HELP, // help center article, no page name
    URL_TYPE_WIKI, // wiki page
    URL_TYPE_PASSWORD, // password help by language
    URL_TYPE_NEWS_ANY, // as URL_TYPE_NEWS, page name not checked
    URL_TYPE_NONE,
};

struct UrlData {
    uint32_t type;
    const char * data;
};

} // namespace

#define SITE "http://www.zq-game.example"
#define ACCOUNT "https://account.zq-game.example"
#define HELP "https://help.zq-game.example"
#define WIKI "http://wiki.zq-game.example"
#define STORE "http://store.zq-game.example"
#define PUBLISHER "https://secure.publisher.example"
#define PUBLISHER_SUPPORT "https://support.publisher.example"
#define OTHER_GAME "http://www.other-game.example"

static const char * const s_languageAbbrev[] = {
    "en",
    "kr",
    "fr",
    "de",
    "it",
    "es",
    "cht",
    "chs",
    "jpn",
    "pl",
    "ru",
};

// Password help pages: French, German, Italian, Spanish and Japanese have
// their own; every other language uses the English page.
static const char * const s_passwordHelp[arrsize(s_languageAbbrev)] = {
    PUBLISHER_SUPPORT "/en/password-help",
    nullptr,
    PUBLISHER_SUPPORT "/fr/aide-mot-de-passe",
    PUBLISHER_SUPPORT "/de/passwort-hilfe",
    PUBLISHER_SUPPORT "/it/aiuto-password",
    PUBLISHER_SUPPORT "/es/ayuda-contrasena",
    nullptr,
    nullptr,
    PUBLISHER_SUPPORT "/ja/password-help",
    nullptr,
    nullptr,
};

static const UrlData s_urls[] = {
    { URL_TYPE_NONE, "" },
    { URL_TYPE_HELP, "3d-init-failure" },
    { URL_TYPE_HELP, "unsupported-hardware" },
    { URL_TYPE_WIKI, "List_of_fansites" },
    { URL_TYPE_SITE, "" },
    { URL_TYPE_WIKI, "Category:Guides" },
    { URL_TYPE_HELP, "graphics-driver-failure" },
    { URL_TYPE_HELP, "hardware-failure" },
    { URL_TYPE_HELP, "networknews" },
    { URL_TYPE_HELP, "new-player-faq" },
    { URL_TYPE_FIXED, ACCOUNT },
    { URL_TYPE_ACCOUNT, "password-reset" },
    { URL_TYPE_FIXED, ACCOUNT "/modals/change-pw" },
    { URL_TYPE_HELP, "blocked-region" },
    { URL_TYPE_HELP, "gold-buying" },
    { URL_TYPE_FIXED, HELP "/hc/en-us/articles/360001804087" },
    { URL_TYPE_HELP, "open-proxy" },
    { URL_TYPE_FIXED, HELP "/hc" },
    { URL_TYPE_PASSWORD, "" },
    { URL_TYPE_WIKI, "Game_updates" },
    { URL_TYPE_WIKI, "" },
    { URL_TYPE_NEWS, "2" },
    { URL_TYPE_NEWS, "4" },
    { URL_TYPE_NEWS, "5" },
    { URL_TYPE_NEWS, "1" },
    { URL_TYPE_NEWS, "3" },
    { URL_TYPE_FIXED, SITE "/support/account_create-chs.html" },
    { URL_TYPE_FIXED, SITE "/support/account_create-jpn.html" },
    { URL_TYPE_FIXED, SITE "/support/account_create-kr.html" },
    { URL_TYPE_FIXED, STORE },
    { URL_TYPE_FIXED, SITE "/support/account_create-cht.html" },
    { URL_TYPE_FIXED, SITE "/support/account_edit-chs.html" },
    { URL_TYPE_FIXED, SITE "/support/account_edit-jpn.html" },
    { URL_TYPE_FIXED, PUBLISHER "/cgi-bin/accountManagement.pl" },
    { URL_TYPE_FIXED, SITE "/support/account_edit-publisher.html" },
    { URL_TYPE_FIXED, SITE "/support/account_edit-cht.html" },
    { URL_TYPE_FIXED, SITE "/support/account_edit_password-cht.html" },
    { URL_TYPE_FIXED, PUBLISHER "/login" },
    { URL_TYPE_FIXED, OTHER_GAME },
    { URL_TYPE_HELP, "articles/115015910888-Error-Code-45" },
    { URL_TYPE_NEWS_ANY, "11" },
    { URL_TYPE_NEWS_ANY, "12" },
    { URL_TYPE_NEWS_ANY, "13" },
    { URL_TYPE_NEWS_ANY, "14" },
    { URL_TYPE_NEWS_ANY, "15" },
    { URL_TYPE_NEWS_ANY, "16" },
    { URL_TYPE_NEWS_ANY, "17" },
    { URL_TYPE_NEWS_ANY, "18" },
    { URL_TYPE_FIXED, STORE },
    { URL_TYPE_NEWS_ANY, "20" },
    { URL_TYPE_NEWS_ANY, "21" },
    { URL_TYPE_NEWS_ANY, "23" },
};
static_assert(arrsize(s_urls) == URL_IDS);

static int s_language = LANGUAGE_INVALID;

static uintptr_t DefaultOpenProc (const char url[], const wchar_t urlWide[]) {
    return url ? OsShellOpen(url) : OsShellOpenWide(urlWide);
}

static FUrlOpenProc s_openProc = DefaultOpenProc;

int LangSetCurrent (int language) {
    s_language = ((unsigned)language < arrsize(s_languageAbbrev)) ? language : 0;
    return language;
}

static const char * CurrentLanguageAbbrev () {
    int language = s_language;
    ASSERT(LANGUAGE_INVALID != language);
    ASSERT((unsigned)language < arrsize(s_languageAbbrev));
    return s_languageAbbrev[language];
}

void UrlBuild (unsigned urlId, const char pageName[], unsigned chars, char buffer[]) {
    ASSERT(urlId != URL_ID_NONE);
    ASSERT(urlId < arrsize(s_urls));
    ASSERT(pageName);
    ASSERT(chars > 0);
    ASSERT(buffer);

    const UrlData & urlData = s_urls[urlId];
    switch (urlData.type) {
        case URL_TYPE_SITE:
            if (urlData.data[0])
                StrPrintf(buffer, chars, "%s/%s/%s", SITE, urlData.data, CurrentLanguageAbbrev());
            else
                StrPrintf(buffer, chars, "%s/%s", SITE, CurrentLanguageAbbrev());
            break;

        case URL_TYPE_ACCOUNT:
            StrPrintf(buffer, chars, "%s/%s", ACCOUNT, urlData.data);
            break;

        case URL_TYPE_NEWS:
            ASSERT(!pageName[0]);
            [[fallthrough]];
        case URL_TYPE_NEWS_ANY:
            StrPrintf(buffer, chars, "%s/vorlan/default.php?id=%s&lang=%s", SITE, urlData.data, CurrentLanguageAbbrev());
            break;

        case URL_TYPE_FIXED:
            ASSERT(!pageName[0]);
            StrCopy(buffer, urlData.data, chars);
            break;

        case URL_TYPE_HELP: {
            ASSERT(!pageName[0]);
            const char * abbrev = CurrentLanguageAbbrev();
            const char * locale = (s_language == 0) ? "en-us" : abbrev;
            StrPrintf(buffer, chars, "%s/hc/%s/%s", HELP, locale, urlData.data);
            break;
        }

        case URL_TYPE_WIKI: {
            const char * page = pageName[0] ? pageName : urlData.data[0] ? urlData.data
                                                                         : "Main_Page";
            StrPrintf(buffer, chars, "%s/wiki/%s", WIKI, page);
            break;
        }

        case URL_TYPE_PASSWORD: {
            const char * url = nullptr;
            if ((unsigned)s_language < arrsize(s_passwordHelp))
                url = s_passwordHelp[s_language];
            StrCopy(buffer, url ? url : s_passwordHelp[0], chars);
            break;
        }

        default:
            FATAL("No valid case for switch variable 'urlData.type'");
    }
}

void UrlGet (unsigned urlId, unsigned chars, char buffer[]) {
    UrlBuild(urlId, "", chars, buffer);
}

unsigned UrlEncodedBytes (const char text[]) {
    return 3 * StrLen(text) + 1;
}

void UrlEncode (char buffer[], const char text[], unsigned chars) {
    ASSERT(chars);
    unsigned used = 0;
    for (const unsigned char * src = (const unsigned char *)text; *src; ++src) {
        unsigned ch = *src;
        char piece[4];
        unsigned pieceChars;
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_') {
            piece[0] = (char)ch;
            pieceChars = 1;
        } else if (ch == ' ') {
            piece[0] = '+';
            pieceChars = 1;
        } else {
            piece[0] = '%';
            piece[1] = CharHexDigit(ch >> 4);
            piece[2] = CharHexDigit(ch);
            pieceChars = 3;
        }
        if (used + pieceChars + 1 > chars)
            break;
        MemCopy(buffer + used, piece, pieceChars);
        used += pieceChars;
    }
    buffer[used] = 0;
}

void UrlBuildSearch (const wchar_t searchText[], unsigned chars, char buffer[]) {
    ASSERT(searchText[0]);
    unsigned utf8Bytes = StrUtf8Bytes(searchText);
    char * utf8 = (char *)ALLOC(utf8Bytes);
    StrToUtf8(utf8, searchText, utf8Bytes);

    unsigned encodedBytes = UrlEncodedBytes(utf8);
    char * encoded = (char *)ALLOC(encodedBytes);
    UrlEncode(encoded, utf8, encodedBytes);

    char page[256];
    StrPrintf(page, arrsize(page), "?search=%s", encoded);
    MemFree(encoded);
    MemFree(utf8);

    UrlBuild(URL_ID_WIKI_MAIN, page, chars, buffer);
}

void UrlSetOpenProc (FUrlOpenProc proc) {
    s_openProc = proc ? proc : DefaultOpenProc;
}

uintptr_t UrlOpen (const char url[]) {
    ASSERT(url[0]);
    return s_openProc(url, nullptr);
}

uintptr_t UrlOpenWide (const wchar_t url[]) {
    ASSERT(url[0]);
    return s_openProc(nullptr, url);
}

void UrlOpenId (unsigned urlId) {
    char url[256];
    UrlBuild(urlId, "", arrsize(url), url);
    ASSERT(url[0]);
    UrlOpen(url);
}
