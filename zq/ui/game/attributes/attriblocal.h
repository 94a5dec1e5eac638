// Shared by zq/ui/game/attributes/*.cpp only.
#pragma once

#include "engine/frame/frame.h"
#include "zq/ui/game/attributes/attrib.h"

#include <cstdint>

// The rows of a page's frame list in list order get their position flags
// (ATTRIB_ROW_MSG_SET_POSITION): the first and the last shown row are
// marked, a hidden row gets none.
void AttribSetRowPositions (FrameId list);
// A page's frame list inside its scroll view (child ATTRIB_PAGE_CHILD_VIEW).
FrameId AttribPageList (FrameId page);

// The messages the rows of the faction and title pages answer alike, for
// the row record r (a position member of the row flags; null before
// create): layout and measure through layout(row, rect, measuring, used),
// and the row's position, place(row) again when the last-row flag
// changes. True for a message answered (the proc returns 1).
template <class TRow, class TLayout, class TPlace>
bool AttribRowMessage (const FrameMsgHdr & hdr, void * msg, void * result, TRow * r, TLayout layout, TPlace place) {
    switch (hdr.msgId) {
        case FRAME_MSG_LAYOUT:
            if (r) {
                const auto * l = static_cast<const FrameMsgLayout *>(msg);
                layout(*r, MathRect{ 0, 0, l->width, l->height }, false, nullptr);
            }
            return true;
        case FRAME_MSG_MEASURE:
            if (r) {
                auto * m = static_cast<FrameMsgMeasure *>(msg);
                MathVec2 used = { 0, 0 };
                layout(*r, MathRect{ 0, 0, m->width, m->height }, true, &used);
                *m->size = used;
            }
            return true;
        case ATTRIB_ROW_MSG_SET_POSITION:
            if (r) {
                using TPosition = decltype(r->position);
                const TPosition position = (TPosition)(uintptr_t)msg;
                const TPosition changed = (TPosition)(position ^ r->position);
                r->position = position;
                if (changed & ATTRIB_ROW_LAST)
                    place(*r);
                if (changed & (ATTRIB_ROW_FIRST | ATTRIB_ROW_LAST))
                    FrameInvalidateLayout(hdr.frameId);
            }
            return true;
        case ATTRIB_ROW_MSG_GET_POSITION:
            if (r && result)
                *static_cast<uint32_t *>(result) = r->position;
            return true;
        default:
            return false;
    }
}
