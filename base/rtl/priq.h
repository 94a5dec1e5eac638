// Intrusive priority queues: a binary heap of record pointers laid out in
// an array (the parent of position i is (i - 1) / 2).
//
// Each record carries a priority link at the queue's link offset. The
// link's destructor takes the record out of its queue. The order is the
// queue's own: TPriq::PriqOrderLargest (unsigned priority, largest first),
// TPriq::PriqOrderTimer (the record whose priority minus the other's is
// negative comes first, which holds across the wrap of millisecond times)
// or a function of the owner's, for records whose priority lies elsewhere.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/list.h"

#include <cstdint>

template <class T>
class TPriq;

// The link without a priority field, for records whose priority is stored
// elsewhere (their queue orders them with a function of its own).
template <class T>
class TBasePriorityLink {
public:
    TPriq<T> * m_queue = nullptr;
    unsigned m_index = 0;

    TBasePriorityLink() = default;
    // A copied record starts in no queue.
    TBasePriorityLink(const TBasePriorityLink &) {}
    TBasePriorityLink & operator= (const TBasePriorityLink &) { return *this; }
    virtual ~TBasePriorityLink() {
        if (m_queue)
            m_queue->PriqRemoveAt(m_index);
    }

    bool IsLinked () const { return m_queue != nullptr; }
};

template <class T>
class TPriorityLink : public TBasePriorityLink<T> {
public:
    uint32_t m_priority = 0;
};

template <class T>
class TPriq {
public:
    // Whether a comes before b.
    using FPriqBefore = bool (*)(const TPriq<T> & queue, const T * a, const T * b);

    uint32_t m_linkOffset;
    TArray<T *> m_array;
    FPriqBefore m_before;

    static bool PriqOrderLargest (const TPriq<T> & queue, const T * a, const T * b) {
        return queue.PriqPriority(a) > queue.PriqPriority(b);
    }
    static bool PriqOrderTimer (const TPriq<T> & queue, const T * a, const T * b) {
        return (int32_t)(queue.PriqPriority(a) - queue.PriqPriority(b)) < 0;
    }

    explicit TPriq(FPriqBefore before = PriqOrderLargest, uint32_t linkOffset = LINK_OFFSET_UNINIT)
        : m_linkOffset(linkOffset), m_before(before) {}
    TPriq(const TPriq &) = delete;
    TPriq & operator= (const TPriq &) = delete;
    ~TPriq() { PriqClear(); }

    void PriqInit (FPriqBefore before = PriqOrderLargest) {
        PriqClear();
        m_linkOffset = LINK_OFFSET_UNINIT;
        m_before = before;
    }

    void PriqSetLinkOffset (uint32_t linkOffset) {
        ASSERT(m_linkOffset == LINK_OFFSET_UNINIT);
        m_linkOffset = linkOffset;
    }

    unsigned Count () const { return m_array.Count(); }

    // The priority held in a record's TPriorityLink.
    uint32_t PriqPriority (const T * record) const { return static_cast<const TPriorityLink<T> *>(LinkOf(record))->m_priority; }

    void PriqAdd (T * record) {
        TBasePriorityLink<T> * priority = LinkOf(record);
        ASSERT(!priority->IsLinked());
        unsigned index = m_array.ArrayAdd(record);
        priority->m_queue = this;
        priority->m_index = index;
        MoveUp(index);
    }

    T * PriqRoot () const { return m_array.Count() ? m_array[0] : nullptr; }

    // Takes the record at index out of the queue.
    void PriqRemoveAt (unsigned index) {
        TBasePriorityLink<T> * removed = LinkOf(m_array[index]);
        removed->m_queue = nullptr;
        removed->m_index = 0;
        T * last = m_array.ArrayPop();
        if (index == m_array.Count())
            return;
        Place(last, index);
        if (index && Before(last, m_array[(index - 1) / 2]))
            MoveUp(index);
        else
            MoveDown(index);
    }

    // Sets a TPriorityLink's priority, re-queueing the record when queued.
    void PriqSetPriority (T * record, uint32_t priority) {
        TPriorityLink<T> * link = static_cast<TPriorityLink<T> *>(LinkOf(record));
        if (link->m_priority == priority)
            return;
        link->m_priority = priority;
        if (link->m_queue) {
            link->m_queue->PriqRemoveAt(link->m_index);
            PriqAdd(record);
        }
    }

    // Releases every queued record (last position first) and frees the heap.
    void PriqClear () {
        for (unsigned i = m_array.Count(); i--;) {
            TBasePriorityLink<T> * link = LinkOf(m_array[i]);
            link->m_queue = nullptr;
            link->m_index = 0;
        }
        m_array.ArraySetAlloc(0, 0);
    }

private:
    TBasePriorityLink<T> * LinkOf (const T * record) const {
        ASSERT(m_linkOffset != LINK_OFFSET_UNINIT);
        return (TBasePriorityLink<T> *)((unsigned_ptr)record + m_linkOffset);
    }

    bool Before (const T * a, const T * b) const { return m_before(*this, a, b); }

    // The heap's own walks stay within the count: they index the array
    // directly.
    void Place (T * record, unsigned index) {
        m_array.Ptr()[index] = record;
        TBasePriorityLink<T> * link = LinkOf(record);
        link->m_queue = this;
        link->m_index = index;
    }

    void MoveUp (unsigned index) {
        T * const * heap = m_array.Ptr();
        T * record = heap[index];
        while (index) {
            unsigned parent = (index - 1) / 2;
            T * up = heap[parent];
            if (!Before(record, up))
                break;
            Place(up, index);
            index = parent;
        }
        Place(record, index);
    }

    void MoveDown (unsigned index) {
        T * const * heap = m_array.Ptr();
        T * record = heap[index];
        unsigned count = m_array.Count();
        for (;;) {
            unsigned child = 2 * index + 1;
            if (child >= count)
                break;
            if (child + 1 < count && Before(heap[child + 1], heap[child]))
                ++child;
            if (!Before(heap[child], record))
                break;
            Place(heap[child], index);
            index = child;
        }
        Place(record, index);
    }
};
