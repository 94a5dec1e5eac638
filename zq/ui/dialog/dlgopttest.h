// For the options dialog's tests: a page's own frame inside the dialog.
#pragma once

#include "zq/ui/dialog/uidlg.h"

#include "engine/controls/ctl.h"
#include "zq/ui/controls/uictl.h"

// The page's own frame: inside its scroll view and list when wrapped.
inline FrameId DlgOptTestPageFrame (FrameId dialog, int32_t page) {
    const FrameId item = CtlPageGetItemFrame(FrameGetChild(dialog, DLG_OPTIONS_CHILD_PAGES), page);
    if (!item || !FrameHasClass(item, UiCtlViewProc))
        return item;
    FrameId list = 0;
    FrameSendMessage(item, CTL_VIEW_MSG_GET_PAGE, nullptr, &list);
    FrameId frame = 0;
    int32_t code = 0;
    CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &frame, &code);
    return frame;
}
