// Decoded text delivered to frames as message 54.
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"

#include "engine/text/text.h"

#include "base/rtl/err.h"
#include "base/rtl/list.h"

namespace {

struct FramePendingDecode {
    FrameId frameId;
    uint32_t code;
    TLink<FramePendingDecode> link;
};

TList<FramePendingDecode> & Pending () {
    static TList<FramePendingDecode> s_pending(LinkOffsetOf(&FramePendingDecode::link));
    return s_pending;
}

void FrameDecodeResult (uintptr_t param, const wchar_t text[]) {
    FramePendingDecode * ptr = reinterpret_cast<FramePendingDecode *>(param);
    ASSERT(ptr);
    const FrameId frameId = ptr->frameId;
    FrameMsgDecodedText msg = { ptr->code, text };
    delete ptr;
    IFrameLookup(frameId)->msg.Send(FRAME_MSG_DECODED_TEXT, &msg, nullptr);
}

void CancelPending (FramePendingDecode * pending) {
    TextDecodeCancel(FrameDecodeResult, reinterpret_cast<uintptr_t>(pending));
    delete pending;
}

} // namespace

TextDecodeRequest * FrameDecodeText (FrameId frameId, const wchar_t string[], uint32_t code) {
    ASSERT(string);
    FrameAssertValid(frameId);
    TList<FramePendingDecode> & pending = Pending();
    for (FramePendingDecode * p = pending.Head(); p;) {
        FramePendingDecode * next = pending.ListNext(p);
        if (p->frameId == frameId && p->code == code)
            CancelPending(p);
        p = next;
    }
    FramePendingDecode * record = new FramePendingDecode{ frameId, code, {} };
    pending.ListLinkTail(record);
    return TextDecode(string, FrameDecodeResult, reinterpret_cast<uintptr_t>(record));
}

void IFrameTextFrameDestroyed (FrameId frameId) {
    TList<FramePendingDecode> & pending = Pending();
    for (FramePendingDecode * p = pending.Head(); p;) {
        FramePendingDecode * next = pending.ListNext(p);
        if (p->frameId == frameId)
            CancelPending(p);
        p = next;
    }
}
