// Shared by the book module's files only.
#pragma once

#include "zq/ui/game/book/book.h"

#include "zq/ui/controls/uictlinstance.h"

#include <cstdint>

// A book window class: UiCtlInstanceProc with a base class, and an
// optional hook T::Other that sees every message first (drag and drop,
// mouse operations) and answers those it returns true for.
template <class T>
int32_t BkInstanceProc (const FrameMsgHdr & hdr, void * msg, void * result, FrameProc base = nullptr) {
    if (hdr.msgId == FRAME_MSG_CLASS_QUERY) {
        auto * q = static_cast<FrameClassQuery *>(msg);
        if (q && base && q->baseProc)
            *q->baseProc = base;
        if constexpr (requires { T::ClassQuery(*q); })
            if (q)
                T::ClassQuery(*q);
        return FrameDefProc(hdr, msg, result);
    }
    if constexpr (requires { static_cast<T *>(nullptr)->Other(hdr, msg, result, static_cast<int32_t *>(nullptr)); }) {
        if (hdr.msgId != FRAME_MSG_CREATE && hdr.param && *hdr.param) {
            int32_t answer = 0;
            if (static_cast<T *>(UiCtlInstance::Ptr(hdr))->Other(hdr, msg, result, &answer))
                return answer;
        }
    }
    return UiCtlInstanceProc<T>(hdr, msg, result);
}

inline uint32_t BkWord (const void * msg) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(msg));
}
inline void * BkParam (uint32_t word) {
    return reinterpret_cast<void *>(static_cast<uintptr_t>(word));
}

// Shows or hides a frame; true when its state changed.
bool BkShow (FrameId frameId, bool show);
// Creates a text child of a book text class, with a coded text or null.
FrameId BkCreateText (FrameId parent, uint32_t style, int32_t childId, FrameProc proc, const wchar_t coded[]);
// A text's coded text set, null for none (the empty text).
void BkSetText (FrameId text, const wchar_t coded[]);
// The number text of n (string 4 with parameter 1).
const wchar_t * BkNumberText (unsigned n);
// Places a frame at a rect given by its left, bottom, width and height.
void BkPlace (FrameId frameId, float x, float y, float width, float height);
// The measured size of a frame in the space given.
MathVec2 BkMeasure (FrameId frameId, float width, float height);
// A book image control's picture from a page's item icon or picture.
void BkSetImage (FrameId image, uint32_t fromFile, uint32_t fileId, uint32_t layout, bool darkened);
// The cursors of a drag: accepted or refused.
void BkDragCursor (FrameId frameId, bool accepted);

// A list entry's notification 6 (add the page) or 7 (turn to it), raised
// again by the page that holds the list in its view child, with the
// entry's page as the value.
void BkForwardEntryNotify (FrameId page, int32_t viewChild, const FrameNotify & n);

// A press that becomes a drag once the pointer has moved 3 units.
struct BkDragArm {
    float x = 0, y = 0;
    bool armed = false;

    void Press (const FrameMsgMouse & m) {
        x = m.x;
        y = m.y;
        armed = true;
    }
    // True once, when the pointer has left the press point.
    bool Moved (const FrameMsgMouse & m) {
        const float dx = m.x - x, dy = m.y - y;
        if (!armed || dx * dx + dy * dy < 9)
            return false;
        armed = false;
        return true;
    }
};

// One step of a critically damped spring of time constant t toward the
// target over the seconds given.
void BkSpring (float * value, float * velocity, float target, float t, float seconds);
