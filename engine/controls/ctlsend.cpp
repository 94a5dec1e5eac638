// Senders of a control's private messages with one word.
#include "engine/controls/ctl.h"

namespace {

// The value travels in the message pointer itself, so a receiver must read it as a number and
// never dereference it. No result is collected.
int32_t Send (FrameId frameId, uint32_t msgId, uintptr_t value) {
    return FrameSendMessage(frameId, msgId, reinterpret_cast<void *>(value), nullptr);
}

} // namespace

int32_t CtlSendMsg72 (FrameId frameId) {
    return Send(frameId, 72, 0);
}

int32_t CtlSendMsg72Param (FrameId frameId, uint32_t value) {
    return Send(frameId, 72, value);
}

int32_t CtlSendMsg75Param (FrameId frameId, uint32_t value) {
    return Send(frameId, 75, value);
}

// Takes a pointer-sized value, where the senders above take 32 bits.
int32_t CtlSendMsg76Param (FrameId frameId, uintptr_t value) {
    return Send(frameId, 76, value);
}
