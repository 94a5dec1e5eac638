// The game window's dispatcher.
#include "zq/ui/controls/uictlinstance.h"

// Turns a frame message into a call of one virtual handler on the window that the class's instance
// word points to. Ptr finds the window through the header, and Dispatch picks the handler by
// message id. Handlers return nothing, so what they have to say travels in the result record or
// the window's own state, and the returned number comes from the classes below. UiCtlInstanceProc
// must have filled the word at create before either is called.
UiCtlInstance * UiCtlInstance::Ptr(const FrameMsgHdr & hdr) {
    ASSERT(hdr.param);
    // The cast back from void is right only because UiCtlInstanceProc stores the pointer as a
    // UiCtlInstance *, not as the derived class.
    UiCtlInstance * ptr = static_cast<UiCtlInstance *>(*hdr.param);
    ASSERT(ptr);
    return ptr;
}

int32_t UiCtlInstance::Dispatch(const FrameMsgHdr & hdr, void * msg, void * result) {
    // Enable, mouse over and show carry a flag in place of a pointer: 0 gives false, 1 gives true.
    // For these three msg must not be dereferenced.
    const bool word = msg != nullptr;
    switch (hdr.msgId) {
        case FRAME_MSG_FRAME:
            OnFrame(*static_cast<const FrameMsgFrame *>(msg));
            break;
        case FRAME_MSG_TICK:
            OnTick(*static_cast<const FrameMsgTick *>(msg));
            break;
        case FRAME_MSG_ADD_ELEMENT:
            OnPaint(*static_cast<const FrameElement *>(msg));
            break;
        case FRAME_MSG_CHAR:
            OnChar(*static_cast<const FrameMsgKey *>(msg));
            break;
        case FRAME_MSG_CLOSE_QUERY:
            // The handler writes its veto into result before the message goes on, so a class below
            // already sees it.
            OnCloseQuery(static_cast<uint32_t *>(result));
            break;
        case FRAME_MSG_UPDATE_CONTENT:
            OnPaintLayers(*static_cast<const FrameMsgUpdateContent *>(msg));
            break;
        case FRAME_MSG_CREATE:
            // Here msg points to the create parameter, itself a pointer, so it is unwrapped once;
            // without msg the handler gets null.
            OnCreate(msg ? *static_cast<void * const *>(msg) : nullptr);
            break;
        case FRAME_MSG_DESTROY:
            // The window is still whole here, as UiCtlInstanceProc deletes it only after Dispatch
            // has returned.
            OnDestroy();
            break;
        case FRAME_MSG_ENABLE:
            OnEnable(word);
            break;
        case FRAME_MSG_GET_MARGINS:
            OnGetMargins(static_cast<MathRect *>(result));
            break;
        case FRAME_MSG_KEY_DOWN:
            OnKeyDown(*static_cast<const FrameMsgKey *>(msg));
            break;
        case FRAME_MSG_KEY_REMAP:
            OnKeyRemap();
            break;
        case FRAME_MSG_LANGUAGE:
            OnLanguage(*static_cast<const FrameMsgLanguage *>(msg));
            break;
        case FRAME_MSG_MOUSE_DOWN:
            OnMouseDown(*static_cast<const FrameMsgMouse *>(msg));
            break;
        case FRAME_MSG_MOUSE_OVER:
            OnMouseOver(word);
            break;
        case FRAME_MSG_MOUSE_MOVE:
            OnMouseMove(*static_cast<const FrameMsgMouse *>(msg));
            break;
        case FRAME_MSG_MOUSE_UP:
            OnMouseUp(*static_cast<const FrameMsgMouse *>(msg));
            break;
        case FRAME_MSG_APP_MESSAGE:
            OnAppMessage(*static_cast<const FrameMsgAppMessage *>(msg));
            break;
        case FRAME_MSG_CHILD_NOTIFY:
            OnChildNotify(*static_cast<const FrameNotify *>(msg));
            break;
        case FRAME_MSG_NOTIFY:
            // The one handler given both the record and the result.
            OnNotify(*static_cast<const FrameNotify *>(msg), result);
            break;
        case FRAME_MSG_RECT_CHANGED:
            OnRectChanged(*static_cast<const FrameMsgRectChanged *>(msg));
            break;
        case FRAME_MSG_PRE_DRAW:
            OnPreDraw(*static_cast<const FrameMsgPreDraw *>(msg));
            break;
        case FRAME_MSG_RENDER:
            OnRender(*static_cast<const FrameMsgRender *>(msg));
            break;
        case FRAME_MSG_SHOW:
            OnShow(word);
            break;
        case FRAME_MSG_LAYOUT:
            OnLayout(*static_cast<const FrameMsgLayout *>(msg));
            break;
        case FRAME_MSG_MEASURE:
            OnMeasure(*static_cast<const FrameMsgMeasure *>(msg));
            break;
        case FRAME_MSG_DECODED_TEXT:
            OnDecodedText(*static_cast<const FrameMsgDecodedText *>(msg));
            break;
        case FRAME_MSG_TIMER:
            OnTimer(*static_cast<const FrameMsgTimer *>(msg));
            break;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}
