// A growable two-dimensional array of 32-bit words, kept as a chain of
// rows. The head row is embedded in its owner; further rows follow through
// m_next. Every row has at least as many words as the head had when the
// row was added, and BitArray2dSetColumns keeps them all equally long. The
// array knows nothing of what its bits mean.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

// The growth step of the rows BitArray2dAddRows adds.
constexpr unsigned BIT_ARRAY_2D_ROW_GROWTH = 64;

struct BitArray2d {
    TArray<uint32_t> m_words;
    // The next row, or null.
    BitArray2d * m_next;

    explicit BitArray2d(unsigned growth = BIT_ARRAY_2D_ROW_GROWTH);
    BitArray2d(const BitArray2d &) = delete;
    BitArray2d & operator= (const BitArray2d &) = delete;
    // Frees the rows after this one.
    ~BitArray2d();
};

// The words of row index (0 is the head). A row that does not exist is the
// caller's mistake.
uint32_t * BitArray2dGetRow (BitArray2d * head, unsigned index);

// A cursor over the rows: a null *cursor becomes the head, any other moves
// to the next row. Returns the words of the row *cursor now names, or null
// (with *cursor null) after the last row.
uint32_t * BitArray2dNextRow (BitArray2d * head, BitArray2d ** cursor);

// Makes sure rows 0 to index exist; a new row gets as many zero words as
// the head has.
void BitArray2dAddRows (BitArray2d * head, unsigned index);

// Makes sure every row has at least index + 1 words; new words are zero.
void BitArray2dSetColumns (BitArray2d * head, unsigned index);
