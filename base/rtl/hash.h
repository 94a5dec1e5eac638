// Intrusive hash tables and the byte hash.
//
// Each record of a THash carries a THashLink: its hash value, its link in
// the table's full list (every record, in the table's own order) and its
// link in its slot's list. The slot count is a power of two; a slot that
// reaches 4 records doubles the slots while twice the count stays within
// the slot limit. Look-ups compare the stored hash value first and then
// the record's key, which the record gives through GetKey().
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/str.h"

#include <cstddef>
#include <cstdint>

// The byte hash: starts at 0x325D1EAE; each byte b makes
// h += T[h >> 24] ^ T[b] ^ (h >> 6).
uint32_t HashData (const void * bytes, unsigned n);
// HashData over the key's bytes in memory order.
uint32_t HashKeyDword (uint32_t key);
uint32_t HashKeyQword (uint64_t key);

template <class T>
struct THashLink {
    uint32_t m_hash = 0;
    TLink<T> m_linkToFull;
    TLink<T> m_linkToSlot;
};

constexpr unsigned HASH_DEFAULT_SLOT_LIMIT = 1024;

template <class T>
class THash {
public:
    TList<T> m_fullList;
    uint32_t m_linkOffset;
    TFArray<TList<T>> m_slotListArray;
    uint32_t m_slotMask;
    unsigned m_slotLimit;

    THash() { HashInit(); }
    explicit THash(uint32_t linkOffset, unsigned slots = 0) {
        HashInit();
        HashSetLinkOffset(linkOffset);
        if (slots)
            HashSetSlotCount(slots);
    }
    THash(const THash &) = delete;
    THash & operator= (const THash &) = delete;
    ~THash() {
        if (m_linkOffset != LINK_OFFSET_UNINIT)
            HashDestroy();
    }

    void HashInit () {
        m_fullList.ListInit(LINK_OFFSET_UNINIT);
        m_linkOffset = LINK_OFFSET_UNINIT;
        m_slotMask = 0;
        m_slotLimit = HASH_DEFAULT_SLOT_LIMIT;
    }

    void HashSetLinkOffset (uint32_t linkOffset) {
        ASSERT(!m_fullList.Head());
        ASSERT(!m_slotListArray.Count());
        ASSERT(!m_slotMask);
        m_linkOffset = linkOffset;
        m_fullList.ListSetLinkOffset(linkOffset + (uint32_t)offsetof(THashLink<T>, m_linkToFull));
    }

    // Rebuilds the slot lists with count slots (a power of two, at least
    // 2), keeping each slot's records in full-list order.
    void HashSetSlotCount (unsigned count) {
        ASSERT(!(count & (count - 1)));
        ASSERT(count >= 2);
        ASSERT(m_linkOffset != LINK_OFFSET_UNINIT);
        if (count == m_slotListArray.Count())
            return;
        m_slotListArray.ArraySetAlloc(0, 0);
        m_slotListArray.ArraySetAlloc(count, count);
        uint32_t slotOffset = m_linkOffset + (uint32_t)offsetof(THashLink<T>, m_linkToSlot);
        for (TList<T> & slot : m_slotListArray)
            slot.ListSetLinkOffset(slotOffset);
        m_slotMask = count - 1;
        for (T * rec = m_fullList.Head(); rec; rec = m_fullList.ListNext(rec))
            m_slotListArray[LinkOf(rec)->m_hash & m_slotMask].ListLinkTail(rec);
    }

    unsigned HashSlotCount () const { return m_slotListArray.Count(); }

    // Adds record with its hash value at the tail of the full list and of
    // its slot. The slot count must have been set.
    void HashAdd (T * record, uint32_t hash) {
        THashLink<T> * link = LinkOf(record);
        link->m_hash = hash;
        unsigned slotCount = m_slotListArray.Count();
        unsigned slot = hash & m_slotMask;
        ASSERT(slot < m_slotListArray.Count());
        if (m_slotLimit >= 2 * slotCount && SlotHoldsFour(slot)) {
            HashSetSlotCount(2 * slotCount);
            slot = hash & m_slotMask;
        }
        m_fullList.ListLinkTail(record);
        m_slotListArray[slot].ListLinkTail(record);
    }

    // Takes record out of the table (its hash link's destruction does the
    // same).
    void HashRemove (T * record) {
        THashLink<T> * link = LinkOf(record);
        link->m_linkToFull.LinkUnlink();
        link->m_linkToSlot.LinkUnlink();
    }

    // The first record whose 32-bit key (GetKey()) equals key, or null.
    T * HashFind (uint32_t key) const {
        uint32_t hash = HashKeyDword(key);
        for (T * rec = SlotHead(hash); rec; rec = SlotNext(rec)) {
            if (LinkOf(rec)->m_hash == hash && rec->GetKey() == key)
                return rec;
        }
        return nullptr;
    }

    T * HashFindQword (uint64_t key) const {
        uint32_t hash = HashKeyQword(key);
        for (T * rec = SlotHead(hash); rec; rec = SlotNext(rec)) {
            if (LinkOf(rec)->m_hash == hash && rec->GetKey() == key)
                return rec;
        }
        return nullptr;
    }

    // Records added with StrHashI of their whole text; compared with
    // StrCmpI.
    T * HashFindString (const wchar_t key[]) const {
        uint32_t hash = StrHashI(key);
        for (T * rec = SlotHead(hash); rec; rec = SlotNext(rec)) {
            if (LinkOf(rec)->m_hash == hash && !StrCmpI(rec->GetKey(), key))
                return rec;
        }
        return nullptr;
    }

    // Moves record within the full list; its slot is unchanged.
    void HashMoveInFull (T * record, unsigned linkType, T * existingNode) {
        THashLink<T> & link = *LinkOf(record);
        ASSERT(link.m_linkToFull.IsLinked());
        m_fullList.ListLink(record, linkType, existingNode);
    }

    // Every record in full-list order.
    T * HashHead () const { return m_fullList.Head(); }
    T * HashNext (const T * record) const { return m_fullList.ListNext(record); }

    // Releases every record (not freed) and frees the slot lists.
    void HashDestroy () {
        for (TList<T> & slot : m_slotListArray)
            slot.ListUnlinkAll();
        m_slotListArray.ArraySetAlloc(0, 0);
        m_slotMask = 0;
        if (m_linkOffset != LINK_OFFSET_UNINIT)
            m_fullList.ListUnlinkAll();
    }

private:
    THashLink<T> * LinkOf (const T * record) const {
        ASSERT(m_linkOffset != LINK_OFFSET_UNINIT);
        return (THashLink<T> *)((unsigned_ptr)record + m_linkOffset);
    }

    T * SlotHead (uint32_t hash) const {
        if (!m_slotListArray.Count())
            return nullptr;
        return m_slotListArray[hash & m_slotMask].Head();
    }

    T * SlotNext (const T * record) const { return m_slotListArray[0].ListNext(record); }

    bool SlotHoldsFour (unsigned slot) const {
        const TList<T> & list = m_slotListArray[slot];
        unsigned count = 0;
        for (T * rec = list.Head(); rec && count < 4; rec = list.ListNext(rec))
            ++count;
        return count >= 4;
    }
};
