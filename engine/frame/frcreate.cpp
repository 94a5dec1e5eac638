// Frame records, the id table and the lifetime of frames.
#include "engine/frame/frlocal.h"
#include "engine/frame/frtext.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <new>

namespace {

// Entry values: null free or reserved, a record live, -1 destroyed and
// waiting for release.
Frame * const DEAD_ENTRY = reinterpret_cast<Frame *>(~(uintptr_t)0);

// A frame's id is its index in m_refArray. m_freeIds is a stack of indices whose entry is null
// again, so the id released last is handed out first. Between destruction and Release an id is on
// neither side: its entry holds DEAD_ENTRY and it is not yet on the stack.
struct IdTable {
    TArray<Frame *> m_refArray;
    TArray<FrameId> m_freeIds;

    IdTable() {
        // Id 0 never names a frame.
        m_refArray.ArrayAdd(nullptr);
    }

    // DEAD_ENTRY is not null, so a destroyed id passes the second assertion. Releasing the same id
    // twice fails there, which keeps one id from later naming two frames.
    void Release (FrameId index) {
        ASSERT(index < m_refArray.Count());
        ASSERT(m_refArray[index]);
        m_refArray[index] = nullptr;
        m_freeIds.ArrayAdd(index);
    }
};

IdTable & Ids () {
    static IdTable s_ids;
    return s_ids;
}

TArray<FrameId> & DeadIds () {
    static TArray<FrameId> s_deadIds;
    return s_deadIds;
}

int32_t s_frameCount;

// The records of frames gone, kept for the next frames (a floater that
// replaces another takes no new block): at most FRAME_RECORDS_KEPT, one
// more is freed.
constexpr unsigned FRAME_RECORDS_KEPT = 64;
void * s_keptRecords[FRAME_RECORDS_KEPT];
unsigned s_keptRecordCount;

// Hands out raw memory in which the caller must build the Frame with placement new. The block
// freed last is reused first, so a new frame can have the address of a destroyed one: tell frames
// apart by id, not by pointer.
void * NewRecord () {
    return s_keptRecordCount ? s_keptRecords[--s_keptRecordCount] : ALLOC(sizeof(Frame));
}

void FreeRecord (void * record) {
    if (s_keptRecordCount < FRAME_RECORDS_KEPT)
        s_keptRecords[s_keptRecordCount++] = record;
    else
        FREE(record);
}

} // namespace

void IFrameClassRegistryEnd ();

// Subtracts the part's offset to reach the frame around it, so it holds only for a CMsg that is
// the msg member of a Frame.
Frame * FrameFromMsg (CMsg * msg) {
    static const unsigned s_offset = LinkOffsetOf(&Frame::msg);
    return reinterpret_cast<Frame *>(reinterpret_cast<uint8_t *>(msg) - s_offset);
}

Frame * FrameFromRelation (CRelation * relation) {
    static const unsigned s_offset = LinkOffsetOf(&Frame::relation);
    return reinterpret_cast<Frame *>(reinterpret_cast<uint8_t *>(relation) - s_offset);
}

Frame * FrameFromState (CState * state) {
    static const unsigned s_offset = LinkOffsetOf(&Frame::state);
    return reinterpret_cast<Frame *>(reinterpret_cast<uint8_t *>(state) - s_offset);
}

Frame * FrameFromTimer (CTimer * timer) {
    static const unsigned s_offset = LinkOffsetOf(&Frame::timer);
    return reinterpret_cast<Frame *>(reinterpret_cast<uint8_t *>(timer) - s_offset);
}

// The message part takes the frame's id while it is built.
CMsg::CMsg(int32_t childId)
    : m_childId(childId) {
    m_subscriptions.ListInit((uint32_t)offsetof(FrameSubscription, frameLink));
    // The frame is still being built here, so only its address is used. Validate accepts the id
    // from the moment it is entered, before the rest of the frame is ready.
    Frame * object = FrameFromMsg(this);
    ASSERT(object);
    IdTable & ids = Ids();
    if (ids.m_freeIds.Count()) {
        m_id = ids.m_freeIds.ArrayPop();
        ids.m_refArray[m_id] = object;
    } else {
        m_id = ids.m_refArray.Count();
        ids.m_refArray.ArrayAdd(object);
    }
    ++s_frameCount;
}

Frame * CMsg::GetFrame() {
    return FrameFromMsg(this);
}

// Id 0 fails through its null entry, a destroyed id through DEAD_ENTRY, an id past the table
// through the range check. An id that was released and taken again is valid, but names the new
// frame.
bool CMsg::Validate(FrameId id) {
    IdTable & ids = Ids();
    if (id >= ids.m_refArray.Count())
        return false;
    Frame * entry = ids.m_refArray[id];
    return entry && entry != DEAD_ENTRY;
}

Frame * CMsg::Lookup(FrameId id) {
    ASSERT(Validate(id));
    return Ids().m_refArray[id];
}

// Until this runs a destroyed id cannot name a new frame, so code that checks an id after running
// handlers does not mistake a newcomer for the old frame. It must not run while such a check is
// pending further up the stack.
void CMsg::ReleaseIds() {
    IdTable & ids = Ids();
    TArray<FrameId> & dead = DeadIds();
    for (FrameId index : dead)
        ids.Release(index);
    dead.ArrayTruncate(0);
}

void CMsg::Teardown() {
    Ids().m_refArray[m_id] = DEAD_ENTRY;
    DeadIds().ArrayAdd(m_id);
    while (FrameSubscription * node = m_subscriptions.Head()) {
        node->entryLink.LinkUnlink();
        node->frameLink.LinkUnlink();
        delete node;
    }
    m_classes.ArraySetAlloc(0, 0);
    if (--s_frameCount == 0)
        IFrameClassRegistryEnd();
}

Frame::Frame(Frame * parent, uint32_t styleFlags, int32_t childId, const wchar_t name[])
    : msg(childId), relation(parent ? &parent->relation : nullptr, childId, name), style(styleFlags), textStyle(parent ? parent->textStyle : 0) {
    IFrameCacheCreate(this);
    IFrameRectCreate(this);
    IFrameContentCreate(this);
    IFrameCursorCreate(this);
}

int32_t IFrameCount () {
    return s_frameCount;
}

Frame * IFrameLookup (FrameId frameId) {
    ASSERT(frameId);
    return CMsg::Lookup(frameId);
}

Frame * IFrameLookupParent (FrameId parent) {
    return parent ? CMsg::Lookup(parent) : IFrameGetRoot();
}

FrameId IFrameRootCreate () {
    Frame * frame = static_cast<Frame *>(NewRecord());
    new (frame) Frame(nullptr, 0, 0, nullptr);
    frame->state.Change(FRAME_STATE_CREATED, 0, 0);
    return frame->msg.m_id;
}

// Handlers run inside this call and may destroy the new frame. The id is therefore read first, the
// record is touched again only after Validate, and the caller may get back an id that is no longer
// valid.
FrameId FrameCreate (FrameId parent, uint32_t style, int32_t childId, FrameProc proc, void * createParam, const wchar_t name[]) {
    Frame * parentFrame = IFrameLookupParent(parent);
    Frame * frame = static_cast<Frame *>(NewRecord());
    new (frame) Frame(parentFrame, style, childId, name);
    FrameId id = frame->msg.m_id;
    frame->msg.BuildClasses(proc, createParam);
    if (!CMsg::Validate(id))
        return id;
    // IFrameDestroy asserts this bit, so it is set before the notification, whose handler may
    // destroy the frame.
    frame->state.Change(FRAME_STATE_CREATED, 0, 0);
    frame->msg.Notify(FRAME_NOTIFY_CREATED, 0, nullptr);
    if (!CMsg::Validate(id))
        return id;
    frame->msg.Send(FRAME_MSG_CREATED, nullptr, nullptr);
    if (CMsg::Validate(id))
        IFrameRectCreated(frame);
    if (CMsg::Validate(id))
        IFrameKeyCreated(frame);
    if (CMsg::Validate(id))
        IFrameMouseCreated(frame);
    return id;
}

// Destroys the last child of the frame; false when the frame is gone or the
// child stays. A child stays when it is being torn down further up the
// stack (a handler of its teardown destroyed this frame again): that call
// finishes the child, and the call destroying this frame then goes on.
static bool DestroyChild (FrameId parentId, CRelation * child) {
    Frame * childFrame = child->GetFrame();
    const FrameId childId = childFrame->msg.m_id;
    IFrameDestroy(childFrame);
    if (!CMsg::Validate(parentId))
        return false;
    CRelation * last = CMsg::Lookup(parentId)->relation.GetRelative(FRAME_REL_LAST_CHILD, nullptr);
    // True lets the caller's loop go on: no child is left, this child is gone, or another one is
    // last. If child 5 is still valid and still last, the loop would pick it again for ever, so
    // the answer is false.
    return !last || !CMsg::Validate(childId) || last->GetFrame()->msg.m_id != childId;
}

// Until tearingDown is set, a nested call can carry out the whole destruction, and the outer calls
// then find the id invalid and return without touching the record. Once it is set, a nested call
// returns at once and the running one finishes.
void IFrameDestroy (Frame * frame) {
    if (frame->tearingDown)
        return;
    ASSERT(frame->state.Test(FRAME_STATE_CREATED));
    FrameId id = frame->msg.m_id;
    // A nested call finds the bit already set, so the frame raises the destroyed notification only
    // once.
    bool wasDestroying = frame->state.Test(FRAME_STATE_DESTROYING) != 0;
    frame->state.Change(FRAME_STATE_DESTROYING, 0, 0);
    if (!wasDestroying)
        frame->msg.Notify(FRAME_NOTIFY_DESTROYED, 0, nullptr);
    if (!CMsg::Validate(id))
        return;
    while (CRelation * child = frame->relation.GetRelative(FRAME_REL_LAST_CHILD, nullptr)) {
        if (!DestroyChild(id, child))
            return;
    }
    // The popup hand-over and the destroy messages run handlers that may
    // destroy this frame once more.
    frame->tearingDown = true;
    frame->relation.BeforeTeardown(frame->style);
    IFrameKeyDestroy(frame);
    IFrameMouseDestroy(frame);
    IFrameNonclientDestroy(frame);
    IFrameTipDestroy(frame);
    IFrameCursorDestroy(frame);
    // The destroy messages go out while the id is still valid, so handlers can look the frame up;
    // msg.Teardown kills the id only after them.
    frame->msg.DestroyClasses();
    frame->timer.Teardown();
    IFrameTextFrameDestroyed(id);
    IFrameFormFrameDestroyed(id);
    IFrameRectDestroy(frame);
    IFrameLayoutDestroy(frame);
    IFrameContentDestroy(frame);
    frame->relation.Teardown();
    frame->msg.Teardown();
    IFrameCacheDestroy(frame);
    frame->~Frame();
    FreeRecord(frame);
}

void FrameDestroy (FrameId frameId) {
    ASSERT(frameId);
    if (!CMsg::Validate(frameId))
        return;
    IFrameDestroy(CMsg::Lookup(frameId));
}

void FrameDestroyChildren (FrameId frameId) {
    ASSERT(frameId);
    if (!CMsg::Validate(frameId))
        return;
    Frame * frame = CMsg::Lookup(frameId);
    // The frame pointer holds for the next pass because DestroyChild returns false once the frame
    // itself is gone.
    while (CRelation * child = frame->relation.GetRelative(FRAME_REL_LAST_CHILD, nullptr)) {
        if (!DestroyChild(frameId, child))
            return;
    }
}

// 1 when the frame was destroyed or vanished, 0 when vetoed.
static unsigned FrameCloseInternal (Frame * frame) {
    FrameId id = frame->msg.m_id;
    uint32_t veto = 0;
    // The frame is asked first, and the notification follows only when it raised no veto. Both
    // steps write to the same variable, and a handler of either may destroy the frame, which
    // counts as closed.
    frame->msg.Send(FRAME_MSG_CLOSE_QUERY, nullptr, &veto);
    if (!CMsg::Validate(id))
        return 1;
    if (veto)
        return 0;
    frame->msg.Notify(FRAME_NOTIFY_CLOSE, 0, &veto);
    if (!CMsg::Validate(id))
        return 1;
    if (veto)
        return 0;
    IFrameDestroy(frame);
    return 1;
}

void FrameClose (FrameId frameId) {
    FrameCloseInternal(IFrameLookup(frameId));
}

bool FrameIsValid (FrameId frameId) {
    return CMsg::Validate(frameId);
}

void FrameAssertValid (FrameId frameId) {
    IFrameLookup(frameId);
}

void FrameCheckRect (FrameId frameId, const void *) {
    IFrameLookup(frameId);
}

int32_t FrameGetChildId (FrameId frameId) {
    return IFrameLookup(frameId)->msg.m_childId;
}

static void IFrameIdsResetForTest () {
    ASSERT(!s_frameCount);
    IdTable & ids = Ids();
    // Entry 0 stays, so the next frame gets id 1 again. The free ids have to go as well, since
    // they would index past the shortened table.
    ids.m_refArray.ArrayTruncate(1);
    ids.m_freeIds.ArrayTruncate(0);
    DeadIds().ArrayTruncate(0);
}

void IFrameClassesResetForTest ();
void IFrameRelationsResetForTest ();
void IFrameStateResetForTest ();
void IFrameFontResetForTest ();
void IFrameLoopResetForTest ();

void IFrameResetForTest () {
    IFrameLayoutResetForTest();
    IFrameKeyResetForTest();
    IFrameMouseResetForTest();
    IFrameNonclientResetForTest();
    IFrameTipResetForTest();
    IFrameCursorResetForTest();
    IFrameFormsResetForTest();
    IFrameContentResetForTest();
    IFrameCacheResetForTest();
    FrameFlushModels();
    IFrameIdsResetForTest();
    IFrameClassesResetForTest();
    IFrameRelationsResetForTest();
    IFrameStateResetForTest();
    IFrameFontResetForTest();
    IFrameLoopResetForTest();
}
