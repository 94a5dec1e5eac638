// Decoded text delivered to frames as message 54.
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"

#include "engine/text/text.h"

#include "base/rtl/err.h"
#include "base/rtl/hash.h"

namespace {

// A decode whose result goes to a frame, found by (frame id, code).
struct FramePendingDecode {
    FrameId frameId;
    uint32_t code;
    THashLink<FramePendingDecode> link;
    uint64_t GetKey () const { return KeyOf(frameId, code); }
    static uint64_t KeyOf (FrameId frameId, uint32_t code) { return (uint64_t)frameId << 32 | code; }
};

THash<FramePendingDecode> & Pending () {
    static THash<FramePendingDecode> s_pending{ LinkOffsetOf(&FramePendingDecode::link), 8 };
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
    THash<FramePendingDecode> & pending = Pending();
    const uint64_t key = FramePendingDecode::KeyOf(frameId, code);
    while (FramePendingDecode * p = pending.HashFindQword(key))
        CancelPending(p);
    FramePendingDecode * record = new FramePendingDecode{ frameId, code, {} };
    pending.HashAdd(record, HashKeyQword(key));
    return TextDecode(string, FrameDecodeResult, reinterpret_cast<uintptr_t>(record));
}

void IFrameTextFrameDestroyed (FrameId frameId) {
    THash<FramePendingDecode> & pending = Pending();
    for (FramePendingDecode * p = pending.HashHead(); p;) {
        FramePendingDecode * next = pending.HashNext(p);
        if (p->frameId == frameId)
            CancelPending(p);
        p = next;
    }
}
