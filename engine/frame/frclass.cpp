// Frame procedures, class stacks and the class registry.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"

namespace {

// Every procedure that has had class init and not yet class term, sorted
// by address.
TArray<FrameProc> & Classes () {
    static TArray<FrameProc> s_classes;
    return s_classes;
}

uintptr_t AddressOf (FrameProc proc) {
    return reinterpret_cast<uintptr_t>(proc);
}

// Inserts proc at its sorted place; false when it was already there.
bool RegisterClass (FrameProc proc) {
    TArray<FrameProc> & classes = Classes();
    unsigned lo = 0;
    unsigned hi = classes.Count();
    while (lo < hi) {
        unsigned mid = lo + (hi - lo) / 2;
        if (AddressOf(classes[mid]) < AddressOf(proc))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < classes.Count() && classes[lo] == proc)
        return false;
    classes.ArrayInsert(lo, proc);
    return true;
}

} // namespace

// Ends the registry when the last frame is gone: class term to every
// procedure, last first.
void IFrameClassRegistryEnd () {
    TArray<FrameProc> & classes = Classes();
    for (unsigned i = classes.Count(); i--;)
        CMsg::CallUnbound(classes[i], FRAME_MSG_CLASS_TERM);
    classes.ArraySetAlloc(0, 0);
}

unsigned IFrameClassRegistryCount () {
    return Classes().Count();
}

void CMsg::CallUnbound(FrameProc proc, uint32_t msgId) {
    ASSERT(proc);
    FrameMsgHdr hdr = { 0, msgId, nullptr, 0, 0, 0 };
    proc(hdr, nullptr, nullptr);
}

void CMsg::BuildClasses(FrameProc proc, void * createParam) {
    Frame * frame = GetFrame();
    TArray<void *> params(64);
    uint32_t baseFlags = 0;
    FrameId parentId = 0;
    if (Frame * parent = frame->relation.GetParent())
        parentId = parent->msg.m_id;
    while (proc) {
        if (RegisterClass(proc))
            CallUnbound(proc, FRAME_MSG_CLASS_INIT);
        m_classes.ArrayAdd({ proc, nullptr, baseFlags });
        params.ArrayAdd(createParam);
        FrameProc baseProc = nullptr;
        baseFlags = 0;
        void * baseParam = createParam;
        FrameClassQuery query = { parentId, &frame->style, createParam, &baseProc, &baseFlags, &baseParam };
        FrameMsgHdr hdr = { 0, FRAME_MSG_CLASS_QUERY, nullptr, 0, 0, 0 };
        proc(hdr, &query, nullptr);
        ASSERT(!(baseFlags & CLASS_FLAG_DISPATCHABLE));
        ASSERT(baseProc != proc);
        proc = baseProc;
        createParam = baseParam;
    }

    // Deepest base first.
    unsigned count = m_classes.Count();
    for (unsigned i = 0; i < count / 2; ++i) {
        FrameClass swap = m_classes[i];
        m_classes[i] = m_classes[count - 1 - i];
        m_classes[count - 1 - i] = swap;
        void * swapParam = params[i];
        params[i] = params[count - 1 - i];
        params[count - 1 - i] = swapParam;
    }

    // The parts react to the finished stack and the style.
    frame->relation.OnCreateStyle(frame->style);
    uint32_t stateSet = 0;
    if (frame->style & FRAME_STYLE_HIDDEN)
        stateSet |= FRAME_STATE_HIDDEN;
    if (frame->style & FRAME_STYLE_DISABLED)
        stateSet |= FRAME_STATE_DISABLED;
    if (stateSet)
        frame->state.Change(stateSet, 0, 0);

    FrameId id = m_id;
    for (unsigned i = 0; i < count; ++i) {
        // A create handler may add classes or end the frame.
        if (!Validate(id) || i >= m_classes.Count())
            break;
        FrameClass & entry = m_classes[i];
        uint32_t flags = entry.flags;
        entry.flags |= CLASS_FLAG_DISPATCHABLE;
        if (!entry.proc)
            continue;
        void * param = params[i];
        FrameMsgHdr hdr = { id, FRAME_MSG_CREATE, &entry.param, frame->style, flags, 0 };
        entry.proc(hdr, &param, nullptr);
    }
}

void CMsg::DestroyClasses() {
    Frame * frame = GetFrame();
    for (unsigned i = m_classes.Count(); i--;) {
        if (i >= m_classes.Count())
            continue;
        FrameClass & entry = m_classes[i];
        if (!entry.proc)
            continue;
        FrameMsgHdr hdr = { m_id, FRAME_MSG_DESTROY, &entry.param, frame->style, entry.flags, 0 };
        entry.proc(hdr, nullptr, nullptr);
        if (i < m_classes.Count())
            m_classes[i].flags &= ~CLASS_FLAG_DISPATCHABLE;
    }
    m_classes.ArraySetAlloc(0, 0);
}

void CMsg::SetClass(unsigned index, FrameProc proc, uint32_t flags) {
    ASSERT(index < m_classes.Count());
    ASSERT(!m_classes[index].param);
    Frame * frame = GetFrame();
    if (FrameProc old = m_classes[index].proc) {
        FrameMsgHdr hdr = { m_id, FRAME_MSG_DESTROY, &m_classes[index].param, frame->style, m_classes[index].flags, 0 };
        old(hdr, nullptr, nullptr);
    }
    m_classes[index].proc = proc;
    m_classes[index].flags = flags | CLASS_FLAG_DISPATCHABLE;
    if (proc && RegisterClass(proc))
        CallUnbound(proc, FRAME_MSG_CLASS_INIT);
    if (proc) {
        void * zero = nullptr;
        FrameMsgHdr hdr = { m_id, FRAME_MSG_CREATE, &m_classes[index].param, frame->style, m_classes[index].flags, 0 };
        proc(hdr, &zero, nullptr);
        if (Validate(hdr.frameId) && index < m_classes.Count())
            m_classes[index].flags |= CLASS_FLAG_DISPATCHABLE;
    }
}

int32_t FrameDefProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (!hdr.frameId || !CMsg::Validate(hdr.frameId) || hdr.msgId == FRAME_MSG_CREATE || hdr.msgId == FRAME_MSG_DESTROY)
        return 0;
    Frame * frame = CMsg::Lookup(hdr.frameId);
    ASSERT(frame);
    ASSERT(hdr.reserved < frame->msg.m_classes.Count());
    TArray<FrameClass> & classes = frame->msg.m_classes;
    for (unsigned i = hdr.reserved; i--;) {
        FrameClass & entry = classes[i];
        if (!entry.proc)
            continue;
        FrameMsgHdr next = { hdr.frameId, hdr.msgId, &entry.param, hdr.style, entry.flags, i };
        return entry.proc(next, msg, result);
    }
    return 0;
}

unsigned FrameAddClass (FrameId frameId, FrameProc proc, uint32_t flags) {
    Frame * frame = IFrameLookup(frameId);
    unsigned index = frame->msg.m_classes.ArrayAdd({ nullptr, nullptr, 0 });
    frame->msg.SetClass(index, proc, flags);
    return index;
}

void FrameSetClass (FrameId frameId, unsigned index, FrameProc proc, uint32_t flags) {
    IFrameLookup(frameId)->msg.SetClass(index, proc, flags);
}

void FrameRemoveClass (FrameId frameId, unsigned index) {
    IFrameLookup(frameId)->msg.RemoveClass(index);
}

void CMsg::RemoveClass(unsigned index) {
    ASSERT(index == m_classes.Count() - 1);
    m_classes.ArrayTruncate(index);
}

void FrameSetClassFlags (FrameId frameId, FrameProc subclassFrameProc, uint32_t set, uint32_t clear) {
    Frame * frame = IFrameLookup(frameId);
    ASSERT(subclassFrameProc);
    ASSERT(!(set & CLASS_FLAG_DISPATCHABLE));
    ASSERT(!(clear & CLASS_FLAG_DISPATCHABLE));
    for (FrameClass & entry : frame->msg.m_classes)
        if (entry.proc == subclassFrameProc)
            entry.flags = set | (entry.flags & ~clear);
}

bool FrameHasClass (FrameId frameId, FrameProc proc) {
    Frame * frame = IFrameLookup(frameId);
    for (const FrameClass & entry : frame->msg.m_classes)
        if (entry.proc == proc)
            return true;
    return false;
}

void IFrameClassesResetForTest () {
    Classes().ArraySetAlloc(0, 0);
}
