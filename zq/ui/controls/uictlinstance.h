// The game's windows: objects bound one-to-one to a frame, with one
// overridable handler for each frame message a window usually cares about.
// A window is a class derived from UiCtlInstance and a frame procedure made
// from UiCtlInstanceProc; every message reaches its handler and then goes on
// down the frame's class stack.
#pragma once

#include "engine/frame/frame.h"
#include "engine/frame/frtext.h"

#include "base/rtl/err.h"

#include <cstdint>

class UiCtlInstance {
public:
    FrameId m_frameId = 0;

    UiCtlInstance() = default;
    virtual ~UiCtlInstance() = default;
    UiCtlInstance(const UiCtlInstance &) = delete;
    UiCtlInstance & operator= (const UiCtlInstance &) = delete;

    // The handlers in slot order; each does nothing unless overridden.
    virtual void OnFrame (const FrameMsgFrame &) {}
    virtual void OnTick (const FrameMsgTick &) {}
    virtual void OnPaint (const FrameElement &) {}
    virtual void OnChar (const FrameMsgKey &) {}
    virtual void OnCloseQuery (uint32_t * /*veto*/) {}
    virtual void OnPaintLayers (const FrameMsgUpdateContent &) {}
    virtual void OnCreate (void * /*createParam*/) {}
    virtual void OnSpareA () {}
    virtual void OnDestroy () {}
    virtual void OnEnable (bool) {}
    virtual void OnGetMargins (MathRect * /*margins*/) {}
    virtual void OnSpareB (uint32_t) {}
    virtual void OnSpareC (uint32_t) {}
    virtual void OnKeyDown (const FrameMsgKey &) {}
    virtual void OnKeyRemap () {}
    virtual void OnLanguage (const FrameMsgLanguage &) {}
    virtual void OnMouseDown (const FrameMsgMouse &) {}
    virtual void OnMouseOver (bool) {}
    virtual void OnMouseMove (const FrameMsgMouse &) {}
    virtual void OnMouseUp (const FrameMsgMouse &) {}
    virtual void OnAppMessage (const FrameMsgAppMessage &) {}
    virtual void OnChildNotify (const FrameNotify &) {}
    virtual void OnNotify (const FrameNotify &, void * /*out*/) {}
    virtual void OnRectChanged (const FrameMsgRectChanged &) {}
    virtual void OnPreDraw (const FrameMsgPreDraw &) {}
    virtual void OnRender (const FrameMsgRender &) {}
    virtual void OnShow (bool) {}
    virtual void OnLayout (const FrameMsgLayout &) {}
    virtual void OnMeasure (const FrameMsgMeasure &) {}
    virtual void OnDecodedText (const FrameMsgDecodedText &) {}
    virtual void OnTimer (const FrameMsgTimer &) {}

    // Calls the message's handler, then passes the message on with
    // FrameDefProc and returns its answer.
    int32_t Dispatch (const FrameMsgHdr & hdr, void * msg, void * result);
    // The window of a frame message header.
    static UiCtlInstance * Ptr (const FrameMsgHdr & hdr);
};

// A window class may answer its private messages (FRAME_MSG_EX and up)
// before the generic part with
//     static bool Private (const FrameMsgHdr &, void * msg, void * result, int32_t * answer);
// which returns true for a message it answered: that message is neither
// dispatched nor passed on.
template <class T>
int32_t UiCtlInstanceProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE) {
        ASSERT(hdr.param);
        ASSERT(!*hdr.param);
        *hdr.param = static_cast<UiCtlInstance *>(new T());
        UiCtlInstance::Ptr(hdr)->m_frameId = hdr.frameId;
    }
    if constexpr (requires { T::Private(hdr, msg, result, static_cast<int32_t *>(nullptr)); }) {
        int32_t answer = 0;
        if (hdr.msgId >= FRAME_MSG_EX && hdr.param && *hdr.param && T::Private(hdr, msg, result, &answer))
            return answer;
    }
    if (!hdr.param || !*hdr.param)
        return 0;
    const int32_t r = UiCtlInstance::Ptr(hdr)->Dispatch(hdr, msg, result);
    if (hdr.msgId == FRAME_MSG_DESTROY) {
        delete static_cast<T *>(UiCtlInstance::Ptr(hdr));
        *hdr.param = nullptr;
    }
    return r;
}
