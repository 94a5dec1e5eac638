// Web pages and interface sounds.
#include "zq/ui/ui.h"

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/services/url.h"
#include "engine/sound/snd.h"

#include <cstring>

namespace {

// Turns requests for web pages into a UI_MSG_OPEN_URL broadcast, and starts interface sounds. The
// wide and the id forms both convert to a narrow string on the stack and end in UiOpenUrl; the
// Root frame subscribes to the message and opens the page.
constexpr unsigned URL_CHARS = 1024;
// The support help centre's row names the help site.
constexpr unsigned UI_URL_ID_HELP = 17;

} // namespace

void UiOpenUrl (const char url[]) {
    if (!url || !*url)
        return;
    // The message carries the caller's pointer, not a copy, and that may be a stack buffer, so a
    // handler that keeps the text must copy it.
    UiMsgOpenUrl open = { url };
    FrameBroadcast(UI_MSG_OPEN_URL, &open, nullptr);
}

void UiOpenUrlWide (const wchar_t url[]) {
    if (!url || !*url)
        return;
    char utf8[URL_CHARS];
    StrToUtf8(utf8, url, URL_CHARS);
    UiOpenUrl(utf8);
}

bool UiOpenUrlId (unsigned urlId) {
    if (urlId < UI_URL_ID_FIRST || urlId > UI_URL_ID_LAST) {
        LogMsg(1, "Interface: no web page of id %u", urlId);
        return false;
    }
    char url[URL_CHARS];
    UrlGet(urlId, URL_CHARS, url);
    UiOpenUrl(url);
    return true;
}

bool UiUrlIsHelpSite (const char url[]) {
    if (!url)
        return false;
    char help[URL_CHARS];
    UrlGet(UI_URL_ID_HELP, URL_CHARS, help);
    // The help site's host: what lies between the scheme and the path.
    const char * host = std::strstr(help, "://");
    host = host ? host + 3 : help;
    const char * end = std::strchr(host, '/');
    const size_t chars = end ? (size_t)(end - host) : std::strlen(host);
    // Comparing zero characters succeeds at once, so without this test an empty host would match
    // every url that is not empty.
    if (!chars)
        return false;
    for (const char * at = url; *at; ++at)
        if (std::strncmp(at, host, chars) == 0)
            return true;
    return false;
}

void UiPlaySound (const wchar_t path[], const void * flag) {
    if (!path || !*path)
        return;
    if (HSound sound = SndPlay(path, flag ? UI_SOUND_FLAGS_FLAG : UI_SOUND_FLAGS))
        SndDetach(sound);
}
