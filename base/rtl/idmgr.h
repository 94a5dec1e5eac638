// Id managers: small integer ids for live objects.
//
// A manager maps ids to object pointers. Id 0 is never given out; ids given
// back are reused last-in first-out, else the next id is one past the
// highest ever given. Every operation holds the manager's critical
// section, so ids may be taken and given back from any thread; the objects
// themselves are the callers' to guard.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/platform.h"

#include <cstdint>

constexpr unsigned IDMGR_GROWTH = 64;

template <class T>
class TIdMgr {
public:
    TIdMgr()
        : m_refArray(IDMGR_GROWTH), m_freeList(IDMGR_GROWTH) {
        Platform().critSectInit(&m_lock);
        m_refArray.ArrayAdd(nullptr);
    }
    ~TIdMgr() { Platform().critSectDelete(&m_lock); }
    TIdMgr(const TIdMgr &) = delete;
    TIdMgr & operator= (const TIdMgr &) = delete;

    // A new id for object.
    uint32_t Alloc (T * object) {
        ASSERT(object);
        CPlatformLock lock(&m_lock);
        if (m_freeList.Count()) {
            uint32_t index = m_freeList.ArrayPop();
            m_refArray[index] = object;
            return index;
        }
        return m_refArray.ArrayAdd(object);
    }

    // Gives a live id back.
    void Free (uint32_t index) {
        CPlatformLock lock(&m_lock);
        ASSERT(index < m_refArray.Count());
        ASSERT(m_refArray[index]);
        m_refArray[index] = nullptr;
        m_freeList.ArrayAdd(index);
    }

    // The object of a live id; null for id 0.
    T * Get (uint32_t index) {
        CPlatformLock lock(&m_lock);
        ASSERT(index < m_refArray.Count());
        ASSERT(!index || m_refArray[index]);
        return m_refArray[index];
    }

    bool IsValid (uint32_t index) {
        CPlatformLock lock(&m_lock);
        return index < m_refArray.Count() && m_refArray[index];
    }

    // The object of a live id, null for any other (one look under the
    // lock where IsValid and Get would take it twice).
    T * Find (uint32_t index) {
        CPlatformLock lock(&m_lock);
        return index < m_refArray.Count() ? m_refArray[index] : nullptr;
    }

    // One past the highest id ever given.
    unsigned Count () {
        CPlatformLock lock(&m_lock);
        return m_refArray.Count();
    }

private:
    TArray<T *> m_refArray;
    TArray<uint32_t> m_freeList;
    CritSect m_lock;
};
