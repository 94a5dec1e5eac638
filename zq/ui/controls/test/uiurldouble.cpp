// For the game controls' tests: opening a web page by URL id is recorded.
#include "zq/ui/controls/test/uiurldouble.h"

#include "zq/ui/ui.h"

#include "base/services/url.h"

std::vector<unsigned> & UiUrlOpenedIds () {
    static std::vector<unsigned> s_ids;
    return s_ids;
}

bool UiOpenUrlId (unsigned urlId) {
    if (urlId == URL_ID_NONE || urlId >= URL_IDS)
        return false;
    UiUrlOpenedIds().push_back(urlId);
    return true;
}
