// Intrusive doubly linked lists, rings and the pointer fifo.
//
// A record carries its links; a list knows at which offset inside the
// record its link lies, so a record can sit in several containers at once
// and no container allocates per record. A link's next value is either the
// next record or, with bit 0 set, the list's terminator: its address minus
// the list's link offset, plus 1. A link that is in no list is
// self-terminated (its previous link is itself, its next value odd).
//
// None of these containers locks; their owners do.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <cstdint>

using unsigned_ptr = uintptr_t;

constexpr uint32_t LINK_OFFSET_UNINIT = 0xdddddddd;
constexpr unsigned LIST_LINK_AFTER = 1;
constexpr unsigned LIST_LINK_BEFORE = 2;

// The offset of a member inside a record, for records that are not of
// standard layout (offsetof warns there).
template <class R, class M>
unsigned LinkOffsetOf (M R::*member) {
    alignas(R) static const unsigned char s_probe[sizeof(R)] = {};
    const R * rec = reinterpret_cast<const R *>(s_probe);
    return (unsigned)(reinterpret_cast<const unsigned char *>(&(rec->*member)) - s_probe);
}

template <class T>
class TList;

template <class T>
class TLink {
public:
    TLink<T> * m_prevLink;
    T * m_nextNode;

    TLink() { InitTerminated(); }
    // A copied record starts in no list.
    TLink(const TLink &) { InitTerminated(); }
    TLink & operator= (const TLink &) { return *this; }
    ~TLink() { LinkUnlink(); }

    static bool TermCheck (const T * ptr) { return ((unsigned_ptr)ptr & 1) != 0; }

    bool IsLinked () const { return m_prevLink != this; }
    bool LinkIsLinked () const { return IsLinked(); }

    // The offset from a record to this link, from the neighbouring links.
    unsigned CalcLinkOffset () const {
        return (unsigned)((unsigned_ptr)this - ((unsigned_ptr)m_prevLink->m_nextNode & ~(unsigned_ptr)1));
    }

    // The next link, worked out without knowing the list's offset: the
    // previous link's next value is this link's own record.
    TLink<T> * NextLink () const {
        return (TLink<T> *)((unsigned_ptr)this + (((unsigned_ptr)m_nextNode & ~(unsigned_ptr)1) - ((unsigned_ptr)m_prevLink->m_nextNode & ~(unsigned_ptr)1)));
    }

    // Removes the link from whatever list holds it.
    void LinkUnlink () {
        if (!IsLinked())
            return;
        TLink<T> * next = NextLink();
        next->m_prevLink = m_prevLink;
        m_prevLink->m_nextNode = m_nextNode;
        InitTerminated();
    }

private:
    friend class TList<T>;

    // Links link (of node) right after this link, in a list whose records
    // hold their link at linkOffset.
    void LinkAfterThis (TLink<T> * link, T * node, unsigned linkOffset) {
        ASSERT(linkOffset == CalcLinkOffset());
        TLink<T> * next = NextLink();
        link->m_prevLink = this;
        link->m_nextNode = m_nextNode;
        m_nextNode = node;
        next->m_prevLink = link;
    }

    void InitTerminated () {
        ASSERT(!((unsigned_ptr)this & 3));
        m_prevLink = this;
        m_nextNode = (T *)((unsigned_ptr)this + 1);
    }
};

template <class T>
class TList {
public:
    uint32_t m_linkOffset;
    TLink<T> m_terminator;

    explicit TList(uint32_t linkOffset = LINK_OFFSET_UNINIT) { ListInit(linkOffset); }
    TList(const TList &) = delete;
    TList & operator= (const TList &) = delete;
    // Records still linked are released, not freed.
    ~TList() {
        if (m_linkOffset != LINK_OFFSET_UNINIT)
            ListUnlinkAll();
    }

    void ListInit (uint32_t linkOffset) {
        m_linkOffset = linkOffset;
        Terminate();
    }

    void ListSetLinkOffset (uint32_t linkOffset) {
        ASSERT(!Head());
        m_linkOffset = linkOffset;
        Terminate();
    }

    T * Head () const { return ListHead(); }
    T * ListHead () const { return m_terminator.m_prevLink == &m_terminator ? nullptr : m_terminator.m_nextNode; }
    T * ListTail () const {
        ASSERT(m_linkOffset != LINK_OFFSET_UNINIT);
        return m_terminator.m_prevLink == &m_terminator ? nullptr : NodeOf(m_terminator.m_prevLink);
    }

    T * ListNext (const T * node) const {
        ASSERT(node);
        return NodeOrNull(LinkOf(node)->m_nextNode);
    }

    T * ListPrev (const T * node) const {
        ASSERT(node);
        TLink<T> * prev = LinkOf(node)->m_prevLink;
        return prev == &m_terminator ? nullptr : NodeOf(prev);
    }

    // Unlinks node from any list, then links it after or before
    // existingNode, or with none at the head (after) or the tail (before).
    void ListLink (T * node, unsigned linkType = LIST_LINK_BEFORE, T * existingNode = nullptr) {
        ASSERT(node != existingNode);
        ASSERT((linkType == LIST_LINK_AFTER) || (linkType == LIST_LINK_BEFORE));
        ASSERT(m_linkOffset != LINK_OFFSET_UNINIT);
        const T * ptr = node;
        ASSERT(!TermCheck(ptr));
        TLink<T> * link = LinkOf(node);
        link->LinkUnlink();
        TLink<T> * existing = existingNode ? LinkOf(existingNode) : &m_terminator;
        if (linkType == LIST_LINK_AFTER)
            InsertAfter(link, node, existing);
        else
            InsertAfter(link, node, existing->m_prevLink);
    }

    void ListLinkHead (T * node) { ListLink(node, LIST_LINK_AFTER, nullptr); }
    void ListLinkTail (T * node) { ListLink(node, LIST_LINK_BEFORE, nullptr); }

    void ListUnlinkNode (T * node) {
        ASSERT(node);
        ASSERT(m_linkOffset != LINK_OFFSET_UNINIT);
        LinkOf(node)->LinkUnlink();
    }

    // Releases every record, last first. Records are not freed.
    void ListUnlinkAll () {
        ASSERT(m_linkOffset != LINK_OFFSET_UNINIT);
        TLink<T> * link = m_terminator.m_prevLink;
        while (link != &m_terminator) {
            TLink<T> * prev = link->m_prevLink;
            link->InitTerminated();
            link = prev;
        }
        Terminate();
    }

    // Moves list's records after afterNode (null: from its start) and
    // before beforeNode (null: to its end), in order, into this list after
    // or before existingNode (null: at the head or the tail).
    void ListMoveRange (TList<T> * list, T * afterNode, T * beforeNode, unsigned linkType, T * existingNode) {
        ASSERT(m_linkOffset == list->m_linkOffset);
        TLink<T> * sourceTerminator = &list->m_terminator;
        ASSERT(sourceTerminator != &m_terminator);
        TLink<T> * afterLink = afterNode ? LinkOf(afterNode) : sourceTerminator;
        TLink<T> * beforeLink = beforeNode ? LinkOf(beforeNode) : sourceTerminator;
        TLink<T> * firstLink = afterLink->NextLink();
        if (firstLink == beforeLink)
            return;
        T * firstNode = afterLink->m_nextNode;
        ASSERT(firstLink != beforeLink);
        ASSERT(firstNode);
        TLink<T> * lastLink = beforeLink->m_prevLink;
        T * lastNextNode = lastLink->m_nextNode;
        ASSERT(lastNextNode);

        // Close the gap in the source.
        afterLink->m_nextNode = lastNextNode;
        beforeLink->m_prevLink = afterLink;

        TLink<T> * prev;
        switch (linkType) {
            case LIST_LINK_AFTER:
                prev = existingNode ? LinkOf(existingNode) : &m_terminator;
                break;
            case LIST_LINK_BEFORE:
                prev = (existingNode ? LinkOf(existingNode) : &m_terminator)->m_prevLink;
                break;
            default:
                FATAL("No valid case for switch variable 'linkType'");
        }
        TLink<T> * next = prev->NextLink();
        T * nextNode = prev->m_nextNode;
        prev->m_nextNode = firstNode;
        firstLink->m_prevLink = prev;
        lastLink->m_nextNode = nextNode;
        next->m_prevLink = lastLink;
    }

    // Iteration: for (T * r = list.Head(); r; r = list.ListNext(r)).

private:
    static bool TermCheck (const T * ptr) { return TLink<T>::TermCheck(ptr); }
    TLink<T> * LinkOf (const T * node) const { return (TLink<T> *)((unsigned_ptr)node + m_linkOffset); }
    T * NodeOf (const TLink<T> * link) const { return (T *)((unsigned_ptr)link - m_linkOffset); }
    T * NodeOrNull (T * value) const { return TLink<T>::TermCheck(value) ? nullptr : value; }
    T * TerminatorValue () const { return (T *)((unsigned_ptr)&m_terminator - m_linkOffset + 1); }

    void Terminate () {
        m_terminator.m_prevLink = &m_terminator;
        m_terminator.m_nextNode = TerminatorValue();
    }

    void InsertAfter (TLink<T> * link, T * node, TLink<T> * prev) { prev->LinkAfterThis(link, node, m_linkOffset); }
};

// Records in a circle with a common owner; a record alone points to itself.
// Records derive from TRingNode<Record, Owner>.
template <class T, class O>
struct TRingNode {
    T * m_prev;
    T * m_next;
    O * m_owner = nullptr;

    TRingNode() {
        m_prev = static_cast<T *>(this);
        m_next = static_cast<T *>(this);
    }
};

// Makes every record of head's ring stand alone, its owner cleared.
template <class T>
void RingReset (T * head) {
    T * node = head;
    do {
        T * next = node->m_next;
        node->m_prev = node;
        node->m_next = node;
        node->m_owner = nullptr;
        node = next;
    } while (node != head);
}

// Sets the owner of head and of every record of its ring.
template <class T, class O>
void RingSetOwner (T * head, O * owner) {
    T * node = head;
    do {
        node->m_owner = owner;
        node = node->m_next;
    } while (node != head);
}

// Joins node into the ring after existing (node must stand alone).
template <class T>
void RingLinkAfter (T * node, T * existing) {
    node->m_prev = existing;
    node->m_next = existing->m_next;
    existing->m_next->m_prev = node;
    existing->m_next = node;
}

// A fifo of pointers in a circular buffer.
template <class T>
class TFifo {
public:
    T ** m_start = nullptr;
    unsigned m_capacity = 0;
    unsigned m_growth;
    unsigned m_count = 0;
    T ** m_read = nullptr;
    T ** m_write = nullptr;
    T ** m_end = nullptr;

    explicit TFifo(unsigned growth = 0)
        : m_growth(growth) {}
    TFifo(const TFifo &) = delete;
    TFifo & operator= (const TFifo &) = delete;
    ~TFifo() { MemFree(m_start); }

    unsigned Count () const { return m_count; }

    // Grows the storage to hold capacity entries (never shrinks), then
    // sets the count; a lower count drops the newest entries.
    void FifoGrow (unsigned capacity, unsigned count) {
        if (capacity > m_capacity)
            Resize(CalcCapacity(capacity));
        ASSERT(count <= m_capacity);
        m_count = count;
        m_write = m_capacity ? m_start + (m_read - m_start + count) % m_capacity : m_start;
    }

    void FifoPush (T * value) {
        unsigned count = m_count;
        FifoGrow(count + 1, count + 1);
        T ** slot = m_write == m_start ? m_end - 1 : m_write - 1;
        *slot = value;
    }

    // The oldest entry, or null when empty.
    T * FifoPop () {
        if (!m_count)
            return nullptr;
        T * value = *m_read;
        if (++m_read == m_end)
            m_read = m_start;
        --m_count;
        return value;
    }

    T * FifoPeek () const { return m_count ? *m_read : nullptr; }

private:
    static constexpr unsigned FIFO_DEFAULT_GROWTH = 64;

    // The first allocation is exact; small fifos double; from 64 entries
    // on (or with a growth step) requests are raised to a multiple of the
    // step.
    unsigned CalcCapacity (unsigned requested) const {
        if (!m_capacity)
            return requested;
        unsigned step = m_growth;
        if (!step && m_capacity >= FIFO_DEFAULT_GROWTH)
            step = FIFO_DEFAULT_GROWTH;
        // In 64 bits, saturated: never below the request, so an overlong
        // fifo fails the byte count check instead of wrapping.
        uint64_t twice = 2 * (uint64_t)m_capacity;
        uint64_t result = requested;
        if (requested < (twice > step ? twice : step))
            result = twice > requested ? twice : requested;
        else if (step)
            result = ((uint64_t)requested + step - 1) / step * step;
        return (unsigned)(result < 0xFFFFFFFFu ? result : 0xFFFFFFFFu);
    }

    void Resize (unsigned capacity) {
        unsigned bytes = capacity * (unsigned)sizeof(T *);
        ASSERT(!capacity || bytes / capacity == sizeof(T *));
        unsigned readIndex = (unsigned)(m_read - m_start);
        unsigned oldCapacity = m_capacity;
        T ** data = static_cast<T **>(ArrayRealloc(m_start, bytes));
        if (data == m_start) {
            // Resized in place: a wrapped front part moves to the new end.
            unsigned tail = oldCapacity - readIndex;
            if (m_count > tail) {
                unsigned front = m_count - tail;
                unsigned room = capacity - oldCapacity;
                if (front <= room) {
                    MemCopy(data + oldCapacity, data, front * (unsigned)sizeof(T *));
                } else {
                    // Move the tail part to the end of the larger block instead.
                    unsigned newRead = capacity - tail;
                    MemMove(data + newRead, data + readIndex, tail * (unsigned)sizeof(T *));
                    readIndex = newRead;
                }
            }
        } else {
            for (unsigned i = 0; i < m_count; ++i)
                data[i] = m_start[(readIndex + i) % oldCapacity];
            MemFree(m_start);
            readIndex = 0;
        }
        m_start = data;
        m_capacity = capacity;
        m_end = data + capacity;
        m_read = data + readIndex;
        m_write = data + (readIndex + m_count) % capacity;
    }
};

// The hash table and the priority queue are built on these lists.
#include "base/rtl/hash.h"
#include "base/rtl/priq.h"
