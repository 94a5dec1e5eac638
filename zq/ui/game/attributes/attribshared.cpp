// The pages' shared row positions.
#include "zq/ui/game/attributes/attrib.h"
#include "zq/ui/game/attributes/attriblocal.h"

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"

// Collects the shown rows in list order before flagging them, because the last one is known only
// once the walk has ended; hidden rows are sent null flags on the way. Three shown rows get first,
// nothing and last in turn, while a single shown row gets both flags at once.
void AttribSetRowPositions (FrameId list) {
    TArray<FrameId> shown;
    FrameId item = 0;
    int32_t code = 0;
    CtlFrameListGetItem(list, CTL_FRAMELIST_REL_FIRST, 0, &item, &code);
    while (item) {
        if (FrameIsShown(item))
            shown.ArrayAdd(item);
        else
            FrameSendMessage(item, ATTRIB_ROW_MSG_SET_POSITION, nullptr, nullptr);
        FrameId next = 0;
        CtlFrameListGetItem(list, CTL_FRAMELIST_REL_AFTER, code, &next, &code);
        item = next;
    }
    for (unsigned i = 0; i < shown.Count(); ++i) {
        const uint32_t flags = (i == 0 ? ATTRIB_ROW_FIRST : 0) | (i + 1 == shown.Count() ? ATTRIB_ROW_LAST : 0);
        FrameSendMessage(shown[i], ATTRIB_ROW_MSG_SET_POSITION, (void *)(uintptr_t)flags, nullptr);
    }
}

FrameId AttribPageList (FrameId page) {
    return CtlViewGetPage(FrameGetChild(page, ATTRIB_PAGE_CHILD_VIEW));
}
