// The sound library's memory manager and its process-wide record. Every
// block of the library comes from here: a 16-byte header in front of each
// block keeps exact statistics (bytes in use, the peak, bytes per thread), so
// that an operation can measure what it cost on the calling thread. All
// operations may be called from any thread; they run inside one lock.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace ovra {

// A node of the library's intrusive doubly linked rings; a ring's head is a
// sentinel node that is never a member.
struct ListNode {
    ListNode * m_next;
    ListNode * m_prev;
};

void ListInit (ListNode * head);
bool ListEmpty (const ListNode * head);
void ListInsertAfter (ListNode * where, ListNode * node);
void ListInsertBefore (ListNode * where, ListNode * node); // before head: the tail
void ListRemove (ListNode * node); // leaves the node linked to itself

// The process-wide record, built by static initialisation.
struct OvraGlobal {
    ListNode m_systemList;
    struct MemoryManager * m_memory;
    int32_t m_initialisedSystems;
    uint32_t m_elapsedMs;
    uint32_t m_lastClock;
    uint32_t m_fileLayerReady;
    // Told of the library's internal events (kind 3: a DSP link refused
    // because it would close a loop, with the two units).
    void (*m_systemCallback)(int kind, void * first, void * second);
    // Milliseconds mixed in 32.32 fixed point, and the clock at the last mix.
    uint64_t m_mixTime;
    uint32_t m_lastMixMs;
    // Guards the sound-group lists and membership; made by the first init.
    struct OsCriticalSection * m_soundLock;
};
OvraGlobal * OvraGlobals ();

constexpr unsigned OVRA_MEM_HEADER_BYTES = 16;
constexpr unsigned OVRA_MEM_THREAD_SLOTS = 32; // slots 1-31 owned, 32 shared

// The raw primitives under the manager, the C run-time's by default.
struct MemPrimitives {
    void * (*m_alloc)(size_t bytes);
    void * (*m_resize)(void * block, size_t bytes);
    void (*m_release)(void * block);
};
// Replaces the primitives and answers the previous ones (tests use it to
// refuse an allocation).
MemPrimitives MemSetPrimitives (const MemPrimitives & primitives);

// Allocates bytes (zeroed when clear is set); null when the primitive refuses.
[[nodiscard]] void * MemAlloc (uint32_t bytes, const char * file, int line, bool clear);
// Resizes a block, or allocates uninitialised when block is null. A refused
// resize answers null and leaves the old block valid, unchanged and counted.
[[nodiscard]] void * MemResize (void * block, uint32_t bytes, const char * file, int line);
// Releases a non-null block; the thread slot that allocated it is credited.
void MemRelease (void * block, const char * file, int line);

#define OVRA_ALLOC(bytes) ::ovra::MemAlloc((bytes), __FILE__, __LINE__, true)
#define OVRA_ALLOC_RAW(bytes) ::ovra::MemAlloc((bytes), __FILE__, __LINE__, false)
#define OVRA_RESIZE(block, bytes) ::ovra::MemResize((block), (bytes), __FILE__, __LINE__)
#define OVRA_FREE(block) ::ovra::MemRelease((block), __FILE__, __LINE__)

// Objects of the library: constructed in a zeroed block of the manager,
// destroyed and released through it. Null when memory runs out.
template <class T, class... TArgs>
T * OvraNew (TArgs &&... args) {
    void * block = OVRA_ALLOC(sizeof(T));
    return block ? new (block) T(std::forward<TArgs>(args)...) : nullptr;
}

template <class T>
void OvraDelete (T * object) {
    if (object) {
        object->~T();
        OVRA_FREE(object);
    }
}

// The slot of a thread (the calling one for id 0), claiming a free one; 32
// when slots 1-31 belong to other threads.
unsigned MemThreadSlot (uint32_t threadId);
// Frees a thread's slot; the library's worker threads call it last.
void MemForgetThread (uint32_t threadId);

struct MemThreadMark {
    int32_t m_value;
};
void MemTakeMark (MemThreadMark * mark);
// The calling thread's counter minus the mark (negative when it freed more).
int32_t MemBytesSinceMark (const MemThreadMark & mark);

struct MemStats {
    uint32_t m_bytesInUse;
    uint32_t m_peakBytes;
};
MemStats MemGetStats ();
int32_t MemSlotBytes (unsigned slot);

// A buffer shared by several objects: allocated for its first user, freed
// when its last user leaves.
struct SharedBuffer {
    void * m_address;
    int32_t m_users;
};
[[nodiscard]] void * SharedBufferAcquire (SharedBuffer * buffer, uint32_t bytes);
void SharedBufferRelease (SharedBuffer * buffer);

} // namespace ovra
