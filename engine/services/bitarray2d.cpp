/*
 * Keeps a chain of word rows at matching lengths while rows and columns are added.
 * BitArray2dAddRows gives each new row the head's current length and BitArray2dSetColumns widens
 * the whole chain, so the two may be called in either order. Both clear the words they add through
 * ZeroFrom.
 */
#include "engine/services/bitarray2d.h"

#include "base/rtl/err.h"

#include <cstring>

BitArray2d::BitArray2d(unsigned growth)
    : m_words(growth), m_next(nullptr) {}

BitArray2d::~BitArray2d() {
    // Iteratively, so a long chain does not recurse once per row.
    BitArray2d * row = m_next;
    m_next = nullptr;
    while (row) {
        BitArray2d * next = row->m_next;
        // The delete below runs this same destructor on row; with its link cleared it finds
        // nothing to free, so next is still alive for the following pass.
        row->m_next = nullptr;
        delete row;
        row = next;
    }
}

uint32_t * BitArray2dGetRow (BitArray2d * head, unsigned index) {
    BitArray2d * array = head;
    for (unsigned i = 0; i < index; ++i) {
        ASSERT(array);
        array = array->m_next;
    }
    ASSERT(array);
    return array->m_words.Ptr();
}

uint32_t * BitArray2dNextRow (BitArray2d * head, BitArray2d ** cursor) {
    *cursor = *cursor ? (*cursor)->m_next : head;
    // Once this returns null *cursor is null too, so a further call would start over at the head.
    return *cursor ? (*cursor)->m_words.Ptr() : nullptr;
}

static void ZeroFrom (TArray<uint32_t> & words, unsigned first) {
    if (words.Count() > first)
        std::memset(words.Ptr() + first, 0, (words.Count() - first) * sizeof(uint32_t));
}

void BitArray2dAddRows (BitArray2d * head, unsigned index) {
    BitArray2d * row = head;
    for (unsigned i = 0; i < index; ++i) {
        if (!row->m_next) {
            BitArray2d * added = new BitArray2d(BIT_ARRAY_2D_ROW_GROWTH);
            added->m_words.ArrayGrow(head->m_words.Count(), head->m_words.Count());
            ZeroFrom(added->m_words, 0);
            row->m_next = added;
        }
        row = row->m_next;
    }
}

void BitArray2dSetColumns (BitArray2d * head, unsigned index) {
    unsigned count = index + 1;
    for (BitArray2d * row = head; row; row = row->m_next) {
        unsigned old = row->m_words.Count();
        if (old >= count)
            continue;
        row->m_words.ArrayGrow(count, count);
        ZeroFrom(row->m_words, old);
    }
}
