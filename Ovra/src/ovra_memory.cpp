// The memory manager: a header in front of every block, statistics kept
// under one lock that lives in static storage (never in the manager itself).
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include <cstdlib>
#include <cstring>

namespace ovra {

// An empty list is a head linked to itself, so inserting and removing need no null checks.
void ListInit (ListNode * head) {
    head->m_next = head;
    head->m_prev = head;
}

bool ListEmpty (const ListNode * head) {
    return head->m_next == head;
}

// The node must not be in a list already, as its old links are overwritten. The old neighbour's
// back link is set before where->m_next changes; the other way round, the node would end up as its
// own predecessor.
void ListInsertAfter (ListNode * where, ListNode * node) {
    node->m_prev = where;
    node->m_next = where->m_next;
    where->m_next->m_prev = node;
    where->m_next = node;
}

// Given a list head, this appends at the tail.
void ListInsertBefore (ListNode * where, ListNode * node) {
    ListInsertAfter(where->m_prev, node);
}

// The node is left linked to itself, so removing it a second time changes nothing.
void ListRemove (ListNode * node) {
    node->m_prev->m_next = node->m_next;
    node->m_next->m_prev = node->m_prev;
    ListInit(node);
}

struct MemoryManager {
    uint32_t m_bytesInUse;
    // One entry more than there are ids: the last is shared by threads that found no slot. Signed,
    // because a reused slot restarts at 0 while blocks of its former thread may still be credited
    // to it.
    int32_t m_threadBytes[OVRA_MEM_THREAD_SLOTS + 1];
    uint32_t m_threadIds[OVRA_MEM_THREAD_SLOTS];
    uint32_t m_peakBytes;
    OsCriticalSection * m_lock;
    MemPrimitives m_primitives;
};

namespace {

// Sits directly in front of the caller's bytes. m_size leaves the header out, and m_slot remembers
// who was charged.
struct BlockHeader {
    uint32_t m_size;
    uint32_t m_blockCount;
    uint32_t m_untouched;
    uint32_t m_slot;
};
// Allocations add the constant but step over the header by its type, so the two sizes must agree.
static_assert(sizeof(BlockHeader) == OVRA_MEM_HEADER_BYTES);

void * CrtAlloc (size_t bytes) {
    return malloc(bytes);
}
void * CrtResize (void * block, size_t bytes) {
    return realloc(block, bytes);
}
void CrtRelease (void * block) {
    free(block);
}

MemoryManager s_memory = { 0, {}, {}, 0, nullptr, { CrtAlloc, CrtResize, CrtRelease } };
OvraGlobal s_global = { { &s_global.m_systemList, &s_global.m_systemList }, &s_memory, 0, 0, 0, 0, nullptr, 0, 0, nullptr };

// The lock is made on first use; a function-local static makes that first
// use safe between threads.
OsCriticalSection * Lock () {
    static OsCriticalSection * s_lock = [] {
        OsCriticalSection * section = nullptr;
        (void)OsCriticalSectionCreate(&section, true);
        return section;
    }();
    return s_lock;
}

uint32_t CurrentThreadId () {
    uint32_t id = 0;
    OsCurrentThreadId(&id);
    return id;
}

// Runs inside the lock.
unsigned SlotLocked (uint32_t threadId) {
    if (threadId == 0)
        threadId = CurrentThreadId();
    // All slots are searched before a free one is claimed. Otherwise a thread in slot 2 would get
    // a second slot once slot 1 became free. Slot 0 is never handed out.
    for (unsigned slot = 1; slot < OVRA_MEM_THREAD_SLOTS; ++slot)
        if (s_memory.m_threadIds[slot] == threadId)
            return slot;
    for (unsigned slot = 1; slot < OVRA_MEM_THREAD_SLOTS; ++slot) {
        if (s_memory.m_threadIds[slot] == 0) {
            s_memory.m_threadIds[slot] = threadId;
            s_memory.m_threadBytes[slot] = 0;
            return slot;
        }
    }
    return OVRA_MEM_THREAD_SLOTS;
}

void Charge (unsigned slot, uint32_t bytes) {
    s_memory.m_bytesInUse += bytes;
    s_memory.m_threadBytes[slot] += (int32_t)bytes;
    if (s_memory.m_bytesInUse > s_memory.m_peakBytes)
        s_memory.m_peakBytes = s_memory.m_bytesInUse;
}

// The peak stays as it is. The bound is inclusive because of the shared last entry.
void Credit (unsigned slot, uint32_t bytes) {
    s_memory.m_bytesInUse -= bytes;
    if (slot <= OVRA_MEM_THREAD_SLOTS)
        s_memory.m_threadBytes[slot] -= (int32_t)bytes;
}

} // namespace

OvraGlobal * OvraGlobals () {
    return &s_global;
}

// Returns the previous set so that a caller can restore it. Blocks are resized and released
// through the set in force at that time, so the new one must be able to handle blocks that are
// still live.
MemPrimitives MemSetPrimitives (const MemPrimitives & primitives) {
    OsCriticalSectionEnter(Lock());
    MemPrimitives previous = s_memory.m_primitives;
    s_memory.m_primitives = primitives;
    OsCriticalSectionLeave(Lock());
    return previous;
}

void * MemAlloc (uint32_t bytes, const char *, int, bool clear) {
    // Keeps the sum within 32 bits: with the 16-byte header, 4294967280 bytes would wrap to 0. A
    // request for 0 bytes still gets a block of its own, just the header.
    if (bytes > UINT32_MAX - OVRA_MEM_HEADER_BYTES)
        return nullptr;
    OsCriticalSectionEnter(Lock());
    auto * header = (BlockHeader *)s_memory.m_primitives.m_alloc(bytes + OVRA_MEM_HEADER_BYTES);
    if (!header) {
        OsCriticalSectionLeave(Lock());
        return nullptr;
    }
    header->m_size = bytes;
    header->m_blockCount = 0;
    header->m_slot = SlotLocked(0);
    Charge(header->m_slot, bytes);
    if (clear)
        memset(header + 1, 0, bytes);
    OsCriticalSectionLeave(Lock());
    return header + 1;
}

void * MemResize (void * block, uint32_t bytes, const char * file, int line) {
    if (!block)
        return MemAlloc(bytes, file, line, false);
    if (bytes > UINT32_MAX - OVRA_MEM_HEADER_BYTES)
        return nullptr;
    OsCriticalSectionEnter(Lock());
    auto * old = (BlockHeader *)block - 1;
    // Read before resizing, because the old header may be gone afterwards.
    uint32_t oldSize = old->m_size;
    uint32_t oldSlot = old->m_slot;
    auto * header = (BlockHeader *)s_memory.m_primitives.m_resize(old, bytes + OVRA_MEM_HEADER_BYTES);
    if (!header) {
        OsCriticalSectionLeave(Lock());
        return nullptr;
    }
    // Charged only after success, so a failure leaves the counts alone. Crediting first keeps the
    // peak from counting both sizes: growing a lone block from 100 to 150 peaks at 150, not 250.
    // The block now counts for the calling thread.
    Credit(oldSlot, oldSize);
    header->m_size = bytes;
    header->m_blockCount = 0;
    header->m_slot = SlotLocked(0);
    Charge(header->m_slot, bytes);
    OsCriticalSectionLeave(Lock());
    return header + 1;
}

void MemRelease (void * block, const char *, int) {
    if (!block)
        return;
    OsCriticalSectionEnter(Lock());
    auto * header = (BlockHeader *)block - 1;
    // Credits the slot that was charged, even when another thread releases the block.
    Credit(header->m_slot, header->m_size);
    header->m_slot = 0;
    s_memory.m_primitives.m_release(header);
    OsCriticalSectionLeave(Lock());
}

// Claims a slot if the thread has none yet; 0 stands for the calling thread.
unsigned MemThreadSlot (uint32_t threadId) {
    OsCriticalSectionEnter(Lock());
    unsigned slot = SlotLocked(threadId);
    OsCriticalSectionLeave(Lock());
    return slot;
}

// Searches by itself, since SlotLocked would claim a slot for an unknown thread. The byte count
// stays until the slot is claimed again.
void MemForgetThread (uint32_t threadId) {
    if (threadId == 0)
        threadId = CurrentThreadId();
    OsCriticalSectionEnter(Lock());
    for (unsigned slot = 1; slot < OVRA_MEM_THREAD_SLOTS; ++slot)
        if (s_memory.m_threadIds[slot] == threadId)
            s_memory.m_threadIds[slot] = 0;
    OsCriticalSectionLeave(Lock());
}

void MemTakeMark (MemThreadMark * mark) {
    OsCriticalSectionEnter(Lock());
    mark->m_value = s_memory.m_threadBytes[SlotLocked(0)];
    OsCriticalSectionLeave(Lock());
}

// Must run on the thread that took the mark. Going from 100 to 140 gives 40; the result is
// negative when more was released than allocated.
int32_t MemBytesSinceMark (const MemThreadMark & mark) {
    OsCriticalSectionEnter(Lock());
    int32_t bytes = s_memory.m_threadBytes[SlotLocked(0)] - mark.m_value;
    OsCriticalSectionLeave(Lock());
    return bytes;
}

MemStats MemGetStats () {
    OsCriticalSectionEnter(Lock());
    MemStats stats = { s_memory.m_bytesInUse, s_memory.m_peakBytes };
    OsCriticalSectionLeave(Lock());
    return stats;
}

int32_t MemSlotBytes (unsigned slot) {
    if (slot > OVRA_MEM_THREAD_SLOTS)
        return 0;
    OsCriticalSectionEnter(Lock());
    int32_t bytes = s_memory.m_threadBytes[slot];
    OsCriticalSectionLeave(Lock());
    return bytes;
}

// Only the first user's size counts; later ones get the same block whatever they ask for. The user
// count is not under the memory lock, so callers must not overlap. A failed allocation leaves the
// count at 0.
void * SharedBufferAcquire (SharedBuffer * buffer, uint32_t bytes) {
    if (buffer->m_users == 0) {
        buffer->m_address = OVRA_ALLOC_RAW(bytes);
        if (!buffer->m_address)
            return nullptr;
    }
    ++buffer->m_users;
    return buffer->m_address;
}

// Releases beyond the last user are ignored, and the next acquire allocates afresh.
void SharedBufferRelease (SharedBuffer * buffer) {
    if (buffer->m_users <= 0)
        return;
    if (--buffer->m_users == 0) {
        OVRA_FREE(buffer->m_address);
        buffer->m_address = nullptr;
    }
}

} // namespace ovra
