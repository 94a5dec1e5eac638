// The party window's small layout and row helpers.
#include "zq/ui/game/party/ptlocal.h"

#include "base/rtl/handle.h"

// Measures, places and messages child frames for the party window's rows and panels. Callers use
// PtStack twice: with height -1 to add up heights while measuring, then with the real height to
// place. The remaining helpers pass enabling and selection between a row, its children and its
// parent.
MathVec2 PtMeasure (FrameId child, float width) {
    MathVec2 size = {};
    if (child)
        FrameMeasure(&size, child, { width, 0 });
    return size;
}

// Flips a distance from the top into an upward y: height 100, top 20 and a child 15 high give y
// 65.
float PtStack (FrameId child, float top, float width, float height) {
    if (!child || !FrameIsShown(child))
        return 0;
    const MathVec2 size = PtMeasure(child, width);
    if (height >= 0)
        FrameSetRect(child, { 0, height - top - size.y }, { width, size.y });
    return size.y;
}

void PtEnableRow (FrameId row, bool enabled, FrameId child) {
    if (enabled)
        FrameSetMouseFlags(row, 0x11, 0);
    else
        FrameSetMouseFlags(row, 0, 0xffffffff);
    if (child)
        FrameEnable(child, enabled);
}

void PtTellRow (FrameId row, const PtSelection & selection) {
    if (row)
        FrameSendMessage(row, PT_ROW_MSG_SELECTION, const_cast<PtSelection *>(&selection), nullptr);
}

void PtNotifySelection (FrameId frameId, const PtSelection & selection) {
    // The parent gets the address of a local copy that ends with this call, so a receiver must
    // copy what it keeps.
    PtSelection copy = selection;
    FrameNotifyParent(frameId, PT_NOTIFY_SELECTION, copy.selected, &copy);
}

int32_t PtFixedMeasure (const FrameMsgHdr & hdr, void * msg, void * result, const MathVec2 & size) {
    const int32_t r = FrameDefProc(hdr, msg, result);
    if (auto * m = static_cast<FrameMsgMeasure *>(msg); m && m->size)
        *m->size = size;
    return r;
}

void PtCloseImageList (HFrameImageList * list) {
    if (*list) {
        HandleClose(*list);
        *list = nullptr;
    }
}

bool PtInRightHalf (FrameId frameId) {
    MathVec2 root = {}, centre = {}, size = {};
    FrameGetRootSize(&root);
    FrameGetRects(frameId, nullptr, &size, nullptr, nullptr);
    FrameMapPoint(&centre, frameId, { size.x / 2, size.y / 2 }, 0);
    return centre.x > root.x / 2;
}
