// The link to one of the game's web pages, by row of the URL table.
#include "zq/ui/controls/uictl.h"

#include "zq/ui/ui.h"

#include "base/rtl/err.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"

namespace {

// Builds a text button that opens a web page, with label and page both taken from one row of a
// fixed table. The row number travels as the creation parameter, is kept in the frame's parameter
// word and is read again at each click.
struct UrlInfo {
    unsigned urlId;
    uint32_t labelId;
};
// Callers pass the position in this table, so moving an entry changes what existing links open.
// Row 11, for example, opens URL id 4 under label 12.
constexpr UrlInfo URL_INFO[UI_CTL_URL_ROWS] = {
    { 26, 40153 },
    { 27, 13 },
    { 28, 14 },
    { 29, 16 },
    { 30, 15 },
    { 31, 40153 },
    { 32, 13 },
    { 33, 89069 },
    { 34, 16 },
    { 35, 15 },
    { 36, 15 },
    { 4, 12 },
    { 8, 31412 },
    { 17, 59044 },
    { 40, 87515 },
    { 41, 87516 },
    { 42, 87517 },
    { 43, 87518 },
    { 44, 87519 },
    { 45, 87520 },
    { 46, 87521 },
    { 47, 87522 },
    { 48, 87523 },
    { 49, 87524 },
    { 50, 87524 },
    { 51, 87523 },
};

uintptr_t Row (void * word) {
    const uintptr_t row = reinterpret_cast<uintptr_t>(word);
    ASSERT(row < UI_CTL_URL_ROWS && "url < arrsize(s_urlInfo)");
    return row;
}

} // namespace

int32_t UiCtlUrlProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY: {
            // The base button expects coded text as its parameter, so the row is swapped for its
            // label here; the create message below stores the row itself.
            FrameClassQuery & query = *static_cast<FrameClassQuery *>(msg);
            *query.baseProc = CtlTextBtnProc;
            *query.baseParam = const_cast<wchar_t *>(TextEncode(URL_INFO[Row(query.createParam)].labelId));
            break;
        }
        case FRAME_MSG_CREATE:
            ASSERT(hdr.param);
            *hdr.param = *static_cast<void **>(msg);
            break;
        case FRAME_MSG_NOTIFY: {
            const FrameNotify & note = *static_cast<const FrameNotify *>(msg);
            if (note.frameId == hdr.frameId && note.notifyId == CTL_TEXTBTN_NOTIFY_CLICK)
                UiOpenUrlId(URL_INFO[Row(*hdr.param)].urlId);
            break;
        }
        case UI_CTL_URL_MSG_SET_ROW: {
            // The row is checked before label or stored word changes, and both are then set
            // together so that they name the same page.
            const uintptr_t row = Row(msg);
            CtlTextBtnSetCodedText(hdr.frameId, TextEncode(URL_INFO[row].labelId));
            *hdr.param = reinterpret_cast<void *>(row);
            break;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
