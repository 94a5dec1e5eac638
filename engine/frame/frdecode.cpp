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
    // The frame id fills the high 32 bits and the code the low 32, so frame 2 with code 5 gives
    // 0x0000000200000005. The cast comes before the shift so that the id's bits are not lost.
    uint64_t GetKey () const { return KeyOf(frameId, code); }
    static uint64_t KeyOf (FrameId frameId, uint32_t code) { return (uint64_t)frameId << 32 | code; }
};

THash<FramePendingDecode> & Pending () {
    static THash<FramePendingDecode> s_pending{ LinkOffsetOf(&FramePendingDecode::link), 8 };
    return s_pending;
}

// Records of finished decodes, kept for the next ones: at most
// PENDING_KEPT_MAX (more at once are given back).
constexpr unsigned PENDING_KEPT_MAX = 64;
TArray<FramePendingDecode *> & Kept () {
    static TArray<FramePendingDecode *> s_kept;
    return s_kept;
}

// The record comes back unlinked, whether new or reused; the caller must add it to the hash, since
// FreePending removes it from there.
FramePendingDecode * NewPending (FrameId frameId, uint32_t code) {
    TArray<FramePendingDecode *> & kept = Kept();
    if (!kept.Count())
        return new FramePendingDecode{ frameId, code, {} };
    FramePendingDecode * record = kept.ArrayPop();
    record->frameId = frameId;
    record->code = code;
    return record;
}

void FreePending (FramePendingDecode * record) {
    Pending().HashRemove(record);
    TArray<FramePendingDecode *> & kept = Kept();
    if (kept.Count() >= PENDING_KEPT_MAX) {
        delete record;
        return;
    }
    if (!kept.Count())
        kept.ArrayGrow(PENDING_KEPT_MAX, 0);
    kept.ArrayAdd(record);
}

void FrameDecodeResult (uintptr_t param, const wchar_t text[]) {
    FramePendingDecode * ptr = reinterpret_cast<FramePendingDecode *>(param);
    ASSERT(ptr);
    // Everything needed is copied out before the record is freed: it may be deleted, or handed out
    // again if the frame's handler starts another decode.
    const FrameId frameId = ptr->frameId;
    FrameMsgDecodedText msg = { ptr->code, text };
    FreePending(ptr);
    // The lookup result is used unchecked, which relies on IFrameTextFrameDestroyed having
    // cancelled the decodes of destroyed frames.
    IFrameLookup(frameId)->msg.Send(FRAME_MSG_DECODED_TEXT, &msg, nullptr);
}

// The callback and record address are the same pair given to TextDecode. Cancelling comes first,
// while that address still belongs to this request.
void CancelPending (FramePendingDecode * pending) {
    TextDecodeCancel(FrameDecodeResult, reinterpret_cast<uintptr_t>(pending));
    FreePending(pending);
}

} // namespace

TextDecodeRequest * FrameDecodeText (FrameId frameId, const wchar_t string[], uint32_t code) {
    ASSERT(string);
    FrameAssertValid(frameId);
    THash<FramePendingDecode> & pending = Pending();
    const uint64_t key = FramePendingDecode::KeyOf(frameId, code);
    // A new request replaces a pending one with the same frame and code; other codes of the frame
    // stay pending.
    while (FramePendingDecode * p = pending.HashFindQword(key))
        CancelPending(p);
    FramePendingDecode * record = NewPending(frameId, code);
    pending.HashAdd(record, HashKeyQword(key));
    return TextDecode(string, FrameDecodeResult, reinterpret_cast<uintptr_t>(record));
}

void IFrameTextFrameDestroyed (FrameId frameId) {
    THash<FramePendingDecode> & pending = Pending();
    for (FramePendingDecode * p = pending.HashHead(); p;) {
        // The successor is fetched first because CancelPending unlinks p and may delete it.
        FramePendingDecode * next = pending.HashNext(p);
        if (p->frameId == frameId)
            CancelPending(p);
        p = next;
    }
}
