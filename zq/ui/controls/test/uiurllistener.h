// For the game controls' tests: the web pages the controls opened, as the
// Root frame hears them (UI_MSG_OPEN_URL), while a listener frame lives.
#pragma once

#include "zq/ui/ui.h"

#include "base/services/url.h"

#include <string>
#include <vector>

namespace uiurltest {

inline std::vector<std::string> & Opened () {
    static std::vector<std::string> s_opened;
    return s_opened;
}

inline int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_OPEN_URL);
    else if (hdr.msgId == UI_MSG_OPEN_URL) {
        Opened().push_back(static_cast<const UiMsgOpenUrl *>(msg)->url);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The page of a row of the URL table.
inline std::string Page (unsigned urlId) {
    char url[1024];
    UrlGet(urlId, sizeof(url), url);
    return url;
}

} // namespace uiurltest
