// CtlInstance: a frame procedure that gives a window a per-frame instance,
// built on the frame's create message and freed on its destroy message,
// with a Ui::CLayout for its children.
//
// A window is a class T derived from CCtlInstance; CtlInstance<T>::Proc is
// its frame procedure. T may define any of these hooks (those it leaves
// out do nothing):
//   static void ClassQuery (FrameClassQuery * query);   messages 4, 5, 6,
//   static void ClassInit ();                           without an instance
//   static void ClassTerm ();
//   void OnCreate (void * createParam);
//   void OnDestroy ();
//   void OnMeasure (FrameMsgMeasure * measure);         after FrameDefProc
//   void OnMessage (uint32_t msgId, void * msg, void * result);
//       the instance set: messages 1, 3, 7, 8, 12, 19, 30, 34-40, 42, 44,
//       46-52 (but 52), 54, 55, 60, 61, 63-67
//   void OnGeneral (uint32_t msgId, void * msg, void * result);
//       every other message, private ones included, while an instance
//       exists
// Every message then goes on to FrameDefProc, whose value the procedure
// returns.
#pragma once

#include "engine/controls/ctllayout.h"

#include "engine/frame/frame.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <new>

class CCtlInstance {
public:
    FrameId m_frameId = 0;
    Ui::CLayout m_layout;

    virtual ~CCtlInstance() = default;
    // Called once, at the end of the create message.
    virtual void InitLayout (Ui::CLayout *) {}
};

// Whether a message id belongs to the instance set of CtlInstance.
constexpr bool CtlInstanceIsInstanceMsg (uint32_t msgId) {
    switch (msgId) {
        case 1:
        case 3:
        case 7:
        case 8:
        case 12:
        case 19:
        case 30:
        case 34:
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
        case 40:
        case 42:
        case 44:
        case 46:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51:
        case 54:
        case 55:
        case 60:
        case 61:
        case 63:
        case 64:
        case 65:
        case 66:
        case 67:
            return true;
        default:
            return false;
    }
}

template <class T>
class CtlInstance {
public:
    static T * Ptr (const FrameMsgHdr & hdr) {
        ASSERT(hdr.param);
        ASSERT(*hdr.param);
        return static_cast<T *>(*hdr.param);
    }

    static int32_t Proc (const FrameMsgHdr & hdr, void * msg, void * result) {
        switch (hdr.msgId) {
            case FRAME_MSG_CLASS_QUERY:
                if constexpr (requires { T::ClassQuery(static_cast<FrameClassQuery *>(msg)); })
                    T::ClassQuery(static_cast<FrameClassQuery *>(msg));
                return FrameDefProc(hdr, msg, result);
            case FRAME_MSG_CLASS_INIT:
                if constexpr (requires { T::ClassInit(); })
                    T::ClassInit();
                return FrameDefProc(hdr, msg, result);
            case FRAME_MSG_CLASS_TERM:
                if constexpr (requires { T::ClassTerm(); })
                    T::ClassTerm();
                return FrameDefProc(hdr, msg, result);
            case FRAME_MSG_CREATE: {
                ASSERT(hdr.param);
                ASSERT(!*hdr.param);
                T * ptr = new (ALLOC(sizeof(T))) T();
                *hdr.param = ptr;
                ASSERT(Ptr(hdr) == ptr);
                ptr->m_frameId = hdr.frameId;
                ptr->m_layout.SetFrame(hdr.frameId);
                if constexpr (requires(T & t) { t.OnCreate(nullptr); })
                    ptr->OnCreate(*static_cast<void **>(msg));
                ptr->InitLayout(&ptr->m_layout);
                return FrameDefProc(hdr, msg, result);
            }
            case FRAME_MSG_DESTROY: {
                T * ptr = Ptr(hdr);
                if constexpr (requires(T & t) { t.OnDestroy(); })
                    ptr->OnDestroy();
                ptr->~T();
                FREE(ptr);
                *hdr.param = nullptr;
                return FrameDefProc(hdr, msg, result);
            }
            case FRAME_MSG_MEASURE: {
                int32_t value = FrameDefProc(hdr, msg, result);
                if constexpr (requires(T & t) { t.OnMeasure(static_cast<FrameMsgMeasure *>(nullptr)); })
                    Ptr(hdr)->OnMeasure(static_cast<FrameMsgMeasure *>(msg));
                return value;
            }
            default:
                break;
        }
        if (CtlInstanceIsInstanceMsg(hdr.msgId)) {
            T * ptr = Ptr(hdr);
            if constexpr (requires(T & t) { t.OnMessage(0u, nullptr, nullptr); })
                ptr->OnMessage(hdr.msgId, msg, result);
        } else if (hdr.param) {
            ASSERT(hdr.param == NULL || *hdr.param != NULL);
            if constexpr (requires(T & t) { t.OnGeneral(0u, nullptr, nullptr); })
                static_cast<T *>(*hdr.param)->OnGeneral(hdr.msgId, msg, result);
        }
        return FrameDefProc(hdr, msg, result);
    }
};
