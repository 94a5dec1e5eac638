// Arrays, bit arrays and pools.
//
// TFArray is storage of an exact size; TArray adds a growth step and the
// shared growth rule. Elements are stored contiguously and moved bytewise
// when the storage moves, so element types must not point into themselves.
// Elements are constructed and destroyed one by one only when their type
// needs it; a trivial element added by ArrayGrow or ArraySetAlloc is left
// uninitialised.
//
// The storage policy decides how blocks are taken and given back: the plain
// heap (the default) resizes in place where it can; ArrayWiping, for text
// that holds a secret, zeroes every block and every slot it gives up.
//
// TPool hands out fixed-size records from blocks that grow geometrically.
#pragma once

#include "base/rtl/arrayfwd.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <typeinfo>

constexpr unsigned ARRAY_DEFAULT_GROWTH = 16;

// The growth rule shared by every array: the new capacity for a request of
// `requested` elements with `alloc` allocated. May double *growth.
unsigned ArrayCalcAlloc (unsigned requested, unsigned alloc, unsigned * growth);

// Storage for `bytes` bytes: null for 0; else the block resized in place
// when the heap allows it, else a new block. When the result differs from
// block, the caller copies and frees the old block.
[[nodiscard]] void * ArrayRealloc (void * block, unsigned bytes);

// Copies count elements between ranges that must not overlap.
template <class T>
void ArrayCopyElements (T * dest, const T * source, unsigned count) {
    ASSERT((dest + count <= source) || (source + count <= dest));
    MemCopy(dest, source, count * (unsigned)sizeof(T));
}

// The plain heap: blocks resized in place when the heap allows it; what a
// block or a slot held is left as it was.
struct ArrayHeap {
    static void * Resize (void * block, unsigned bytes) { return ArrayRealloc(block, bytes); }
    static void Release (void * block) { MemFree(block); }
    static void Vacate (void *, unsigned) {}
};

// For secrets: every change of capacity moves the elements to a new block
// and zeroes the old one before it is freed, and slots that leave the
// count are zeroed at once, so no copy outlives its use. Its blocks
// are known to the crash report, which leaves them out.
struct ArrayWiping {
    static void * Resize (void *, unsigned bytes) {
        if (!bytes)
            return nullptr;
        void * block = MemAlloc(bytes, 0, __FILE__, __LINE__);
        MemSecretAdd(block, MemSize(block));
        return block;
    }
    static void Release (void * block) {
        if (block) {
            MemSecretRemove(block);
            MemWipe(block, MemSize(block));
            MemFree(block);
        }
    }
    static void Vacate (void * slots, unsigned bytes) { MemWipe(slots, bytes); }
};

template <class T, class TAlloc>
class TFArray {
public:
    T * m_data = nullptr;
    unsigned m_alloc = 0;
    unsigned m_count = 0;

    TFArray() = default;
    TFArray(const TFArray & other) { ArrayAssign(other.m_data, other.m_count); }
    TFArray & operator= (const TFArray & other) {
        if (this != &other)
            ArrayAssign(other.m_data, other.m_count);
        return *this;
    }
    ~TFArray() {
        DestroyRange(0, m_count);
        TAlloc::Release(m_data);
    }

    unsigned Count () const { return m_count; }
    unsigned Bytes () const { return m_count * (unsigned)sizeof(T); }
    T * Ptr () { return m_data; }
    const T * Ptr () const { return m_data; }
    T * Term () { return m_data + m_count; }
    const T * Term () const { return m_data + m_count; }
    T * begin () { return m_data; }
    T * end () { return m_data + m_count; }
    const T * begin () const { return m_data; }
    const T * end () const { return m_data + m_count; }

    T & ArrayAt (unsigned index) {
        ASSERT(index < m_count);
        return m_data[index];
    }
    const T & ArrayAt (unsigned index) const {
        ASSERT(index < m_count);
        return m_data[index];
    }
    T & operator[] (unsigned index) { return ArrayAt(index); }
    const T & operator[] (unsigned index) const { return ArrayAt(index); }

    T & ArrayTop () {
        ASSERT(m_count);
        return m_data[m_count - 1];
    }
    T * Top () {
        ASSERT(m_count);
        return m_data + m_count - 1;
    }

    // Sets the capacity to exactly `capacity`, keeping min(m_count, count)
    // elements, then sets the count (at most the capacity).
    void ArraySetAlloc (unsigned capacity, unsigned count) {
        ASSERT(count <= capacity);
        if (count < m_count) {
            DestroyRange(count, m_count);
            m_count = count;
        }
        if (capacity != m_alloc)
            Reallocate(capacity);
        SetCount(count);
    }

    // Replaces the contents by n copied elements; returns n.
    unsigned ArrayAssign (const T source[], unsigned n) {
        DestroyRange(0, m_count);
        if (m_count > n)
            Vacate(n, m_count);
        m_count = 0;
        if (n > m_alloc)
            Reallocate(n);
        CopyConstruct(m_data, source, n);
        m_count = n;
        return n;
    }

    // Takes over a block from the allocator holding count elements.
    void ArrayAdopt (void * block, unsigned count) {
        DestroyRange(0, m_count);
        TAlloc::Release(m_data);
        m_data = static_cast<T *>(block);
        m_count = count;
        m_alloc = block ? MemSize(block) / (unsigned)sizeof(T) : 0;
        ASSERT(m_alloc >= m_count);
    }

    // For arrays sorted by an unsigned 32-bit key at the start of each
    // element: *index receives the first position whose key is not less
    // than key; returns that element when its key equals key, else null.
    T * ArraySortedFind (uint32_t key, unsigned * index) {
        static_assert(sizeof(T) >= sizeof(uint32_t));
        unsigned lo = 0;
        unsigned hi = m_count;
        while (lo < hi) {
            unsigned mid = lo + (hi - lo) / 2;
            if (KeyOf(mid) < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        *index = lo;
        return (lo < m_count && KeyOf(lo) == key) ? m_data + lo : nullptr;
    }

protected:
    uint32_t KeyOf (unsigned index) const {
        uint32_t key;
        MemCopy(&key, m_data + index, sizeof(key));
        return key;
    }

    void DestroyRange (unsigned first, unsigned last) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (unsigned i = first; i < last; ++i)
                m_data[i].~T();
        }
        (void)first;
        (void)last;
    }

    // Slots [first, last) no longer hold elements.
    void Vacate (unsigned first, unsigned last) {
        if (last > first)
            TAlloc::Vacate(m_data + first, (last - first) * (unsigned)sizeof(T));
    }

    static void CopyConstruct (T * dest, const T * source, unsigned n) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (n)
                ArrayCopyElements(dest, source, n);
        } else {
            for (unsigned i = 0; i < n; ++i)
                new (dest + i) T(source[i]);
        }
    }

    // Raises or lowers m_count within the capacity; elements that a type
    // needs constructed are default-constructed.
    void SetCount (unsigned count) {
        ASSERT(count <= m_alloc);
        if (count > m_count) {
            if constexpr (!std::is_trivially_default_constructible_v<T>) {
                for (unsigned i = m_count; i < count; ++i)
                    new (m_data + i) T();
            }
        } else {
            DestroyRange(count, m_count);
            Vacate(count, m_count);
        }
        m_count = count;
    }

    // Moves the storage to a capacity of exactly `capacity` (which holds
    // the m_count elements).
    void Reallocate (unsigned capacity) {
        ASSERT(capacity >= m_count);
        unsigned bytes = capacity * (unsigned)sizeof(T);
        ASSERT(!capacity || bytes / capacity == sizeof(T));
        T * data = static_cast<T *>(TAlloc::Resize(m_data, bytes));
        if (data != m_data) {
            if (data && m_count)
                ArrayCopyElements(data, m_data, m_count);
            TAlloc::Release(m_data);
        }
        m_data = data;
        m_alloc = capacity;
    }
};

template <class T, class TAlloc>
class TArray : public TFArray<T, TAlloc> {
public:
    using TFArray<T, TAlloc>::m_data;
    using TFArray<T, TAlloc>::m_alloc;
    using TFArray<T, TAlloc>::m_count;
    unsigned m_growth;

    explicit TArray(unsigned growth = ARRAY_DEFAULT_GROWTH)
        : m_growth(growth) {
        ASSERT(growth);
    }
    TArray(const TArray & other)
        : TFArray<T, TAlloc>(other), m_growth(other.m_growth) {}
    TArray & operator= (const TArray & other) {
        TFArray<T, TAlloc>::operator= (other);
        return *this;
    }

    // Makes room for `capacity` elements by the growth rule, then sets the
    // count to `count` (truncating first when it is lower).
    void ArrayGrow (unsigned capacity, unsigned count) {
        if (count < this->m_count)
            this->SetCount(count);
        if (this->m_alloc < capacity) {
            unsigned alloc = ArrayCalcAlloc(capacity, this->m_alloc, &m_growth);
            if (alloc != this->m_alloc)
                this->Reallocate(alloc);
        }
        this->SetCount(count);
    }

    // Sets the count, growing by the growth rule when needed.
    void ArraySetCount (unsigned count) {
        if (count > this->m_alloc)
            ArrayGrow(count, count);
        else
            this->SetCount(count);
    }

    unsigned ArrayAdd (const T & element) {
        unsigned index = this->m_count;
        if (index == this->m_alloc) {
            // The element may live in this array's own storage.
            T copy(element);
            GrowRaw(index + 1);
            new (this->m_data + index) T(copy);
        } else {
            new (this->m_data + index) T(element);
        }
        this->m_count = index + 1;
        return index;
    }

    unsigned ArrayAppend (const T elements[], unsigned n) {
        unsigned first = this->m_count;
        GrowRaw(first + n);
        this->CopyConstruct(this->m_data + first, elements, n);
        this->m_count = first + n;
        return first;
    }

    void ArrayInsert (unsigned index, const T & element) {
        if (index >= this->m_count) {
            ArrayAdd(element);
            return;
        }
        T copy(element);
        unsigned count = this->m_count;
        GrowRaw(count + 1);
        this->m_count = count + 1;
        ArrayMove(index + 1, index, count - index);
        new (this->m_data + index) T(copy);
    }

    void ArrayRemoveAt (unsigned index) {
        ASSERT(index < this->m_count);
        this->m_data[index].~T();
        unsigned later = this->m_count - index - 1;
        if (later)
            ArrayMove(index, index + 1, later);
        --this->m_count;
        this->Vacate(this->m_count, this->m_count + 1);
    }

    void ArrayRemoveAtFast (unsigned index) {
        ASSERT(index < this->m_count);
        this->m_data[index].~T();
        unsigned last = this->m_count - 1;
        if (index != last)
            MemCopy(this->m_data + index, this->m_data + last, sizeof(T));
        this->m_count = last;
        this->Vacate(last, last + 1);
    }

    void ArrayRemoveRange (unsigned index, unsigned count) {
        ASSERT(index + count <= m_count);
        ASSERT(index + count >= index);
        this->DestroyRange(index, index + count);
        unsigned later = this->m_count - index - count;
        if (later && count)
            MemMove(this->m_data + index, this->m_data + index + count, later * (unsigned)sizeof(T));
        this->m_count -= count;
        this->Vacate(this->m_count, this->m_count + count);
    }

    T ArrayPop () {
        ASSERT(this->m_count);
        T element(this->m_data[this->m_count - 1]);
        this->m_data[--this->m_count].~T();
        this->Vacate(this->m_count, this->m_count + 1);
        return element;
    }

    void ArrayTruncate (unsigned count) {
        ASSERT(count <= this->m_count);
        this->SetCount(count);
    }

private:
    // Ensures the capacity for `capacity` elements without touching m_count.
    void GrowRaw (unsigned capacity) {
        ASSERT(capacity >= this->m_count);
        if (this->m_alloc < capacity) {
            unsigned alloc = ArrayCalcAlloc(capacity, this->m_alloc, &m_growth);
            this->Reallocate(alloc);
        }
    }

    // Moves count elements bytewise from sourceIndex to destIndex, a shift
    // of at most their own length.
    void ArrayMove (unsigned destIndex, unsigned sourceIndex, unsigned count) {
        ASSERT(destIndex + count <= this->m_count);
        ASSERT(sourceIndex + count <= this->m_count);
        unsigned overlap = destIndex > sourceIndex ? destIndex - sourceIndex : sourceIndex - destIndex;
        ASSERT(overlap <= count);
        MemMove(this->m_data + destIndex, this->m_data + sourceIndex, count * (unsigned)sizeof(T));
    }
};

// A set of small integers: bit n lives in word n / 32 at bit n % 32. Trims
// trailing zero words where the operations say so.
class CBitArray : public TArray<uint32_t> {
public:
    explicit CBitArray(unsigned growth = ARRAY_DEFAULT_GROWTH)
        : TArray<uint32_t>(growth) {}

    void BitArraySetBit (unsigned n);
    // Writes the low `count` bits of value at position, low bits first.
    void BitArraySetBits (unsigned position, unsigned count, uint32_t value);
    // Loads `bytes` bytes of data as the contents.
    void BitArraySetData (const void * data, unsigned bytes);
    // Sets every bit that is set in other.
    void BitArrayOr (const CBitArray & other);
    bool BitArrayTest (unsigned n) const;
    void BitArrayClearBit (unsigned n);
    // The lowest set (clear) bit at or after startWord, the first word
    // examined ANDed with mask (its complement ANDed, for clear bits);
    // -1 when there is none.
    int BitArrayFindSet (unsigned startWord, uint32_t mask) const;
    int BitArrayFindClear (unsigned startWord, uint32_t mask) const;
    void BitArrayTrim ();

private:
    // Grows to `words` words, the new ones zero.
    void GrowWords (unsigned words);
};

// Fixed-size records from geometrically growing blocks. The element size
// and tag of every allocation must be those of the pool's one type; the
// tag names each block's allocation.
template <class T>
class TPool {
public:
    void * m_freeHead = nullptr;
    void * m_blockHead = nullptr;
    unsigned m_elementsPerBlock = 0;

    TPool() = default;
    TPool(const TPool &) = delete;
    TPool & operator= (const TPool &) = delete;
    ~TPool() { PoolDestroy(); }

    void PoolInit () {
        m_freeHead = nullptr;
        m_blockHead = nullptr;
        m_elementsPerBlock = 0;
    }

    // One element, contents undefined.
    [[nodiscard]] T * PoolAlloc (unsigned elementSize = sizeof(T), const char tag[] = typeid(T).name()) {
        if (!m_freeHead)
            Refill(elementSize, tag);
        void * element = m_freeHead;
        m_freeHead = *static_cast<void **>(element);
        return static_cast<T *>(element);
    }

    // Returns the element; the result is the previous free-list head.
    void * PoolFree (T * element) {
        void * prev = m_freeHead;
        *reinterpret_cast<void **>(element) = prev;
        m_freeHead = element;
        return prev;
    }

    // Frees every block; elements still in use become invalid.
    void PoolDestroy () {
        while (m_blockHead) {
            void * prev = *static_cast<void **>(m_blockHead);
            MemFree(m_blockHead);
            m_blockHead = prev;
        }
        m_freeHead = nullptr;
        m_elementsPerBlock = 0;
    }

private:
    static constexpr unsigned BLOCK_HEADER = 8;

    void Refill (unsigned elementSize, const char tag[]) {
        ASSERT(elementSize >= sizeof(void *));
        unsigned count = m_elementsPerBlock * 2;
        unsigned low = 256 / elementSize;
        if (low < 1)
            low = 1;
        unsigned high = 32768 / elementSize;
        if (high < 512)
            high = 512;
        if (count < low)
            count = low;
        if (count > high)
            count = high;
        ASSERT(elementSize <= (MAX_ALLOC - BLOCK_HEADER) / count);
        m_elementsPerBlock = count;
        uint8_t * block = static_cast<uint8_t *>(MemAlloc(elementSize * count + BLOCK_HEADER, 0, tag, 0));
        *reinterpret_cast<void **>(block) = m_blockHead;
        m_blockHead = block;
        uint8_t * element = block + BLOCK_HEADER;
        for (unsigned i = 0; i < count; ++i, element += elementSize) {
            *reinterpret_cast<void **>(element) = m_freeHead;
            m_freeHead = element;
        }
    }
};
