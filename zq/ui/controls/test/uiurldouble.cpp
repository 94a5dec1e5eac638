// For the game controls' tests: opening a web page by URL id or address is
// recorded; the help site is the address that names its host; anchoring
// is recorded and answered from a script.
#include "zq/ui/controls/test/uiurldouble.h"

#include "zq/ui/ui.h"

#include "base/services/url.h"

#include <cstring>

std::vector<unsigned> & UiUrlOpenedIds () {
    static std::vector<unsigned> s_ids;
    return s_ids;
}

std::vector<std::string> & UiUrlOpened () {
    static std::vector<std::string> s_urls;
    return s_urls;
}

bool UiOpenUrlId (unsigned urlId) {
    if (urlId == URL_ID_NONE || urlId >= URL_IDS)
        return false;
    UiUrlOpenedIds().push_back(urlId);
    return true;
}

void UiOpenUrl (const char url[]) {
    UiUrlOpened().push_back(url);
}

bool UiUrlIsHelpSite (const char url[]) {
    return url && std::strstr(url, UI_HELP_SITE_HOST) != nullptr;
}

std::vector<UiAnchorCall> & UiAnchorCalls () {
    static std::vector<UiAnchorCall> s_calls;
    return s_calls;
}

uint32_t & UiAnchorAnswer () {
    static uint32_t s_answer = FRAME_ALIGN_LEFT | FRAME_ALIGN_BOTTOM;
    return s_answer;
}

uint32_t UiAnchorFlagsFromRect (const MathVec2 & pos, const MathVec2 & size, const MathVec2 & parentSize, bool noCentre) {
    UiAnchorCalls().push_back({ pos.x, pos.y, size.x, size.y, parentSize.x, parentSize.y, noCentre });
    return UiAnchorAnswer();
}
