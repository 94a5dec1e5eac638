// The growth rule and storage of arrays, and the bit array.
#include "base/rtl/array.h"

// Computed in 64 bits: a capacity past the 32-bit range saturates, so the
// result is never below the request and the byte count check of the
// storage fails cleanly instead of a wrapped, too small capacity.
unsigned ArrayCalcAlloc (unsigned requested, unsigned alloc, unsigned * growth) {
    constexpr uint64_t LIMIT = 0xFFFFFFFFu;
    uint64_t step = *growth;
    if (!alloc)
        return requested;
    uint64_t twice = 2 * (uint64_t)alloc;
    if (requested >= (twice > step ? twice : step))
        return requested;
    uint64_t result;
    if (requested < step) {
        result = twice > requested ? twice : requested;
    } else if (requested >= alloc + step) {
        result = (requested + step - 1) / step * step;
    } else {
        if (requested >= 16 * step) {
            step *= 2;
            *growth = (unsigned)(step < LIMIT ? step : LIMIT);
        }
        result = alloc + step;
    }
    return (unsigned)(result < LIMIT ? result : LIMIT);
}

void * ArrayRealloc (void * block, unsigned bytes) {
    if (!bytes)
        return nullptr;
    if (block) {
        void * inPlace = MemRealloc(block, bytes, MEM_FLAG_IN_PLACE, __FILE__, __LINE__);
        if (inPlace)
            return inPlace;
    }
    return MemAlloc(bytes, 0, __FILE__, __LINE__);
}

void CBitArray::GrowWords(unsigned words) {
    unsigned old = m_count;
    if (words <= old)
        return;
    ArrayGrow(words, words);
    MemZero(m_data + old, (words - old) * (unsigned)sizeof(uint32_t));
}

void CBitArray::BitArrayTrim() {
    unsigned count = m_count;
    while (count && !m_data[count - 1])
        --count;
    m_count = count;
}

void CBitArray::BitArraySetBit(unsigned n) {
    GrowWords(n / 32 + 1);
    m_data[n / 32] |= 1u << (n % 32);
}

void CBitArray::BitArraySetBits(unsigned position, unsigned count, uint32_t value) {
    ASSERT((count == 8 * sizeof(value)) || !(value >> count));
    if (!count)
        return;
    unsigned lastWord = (position + count - 1) / 32;
    GrowWords(lastWord + 1);
    unsigned word = position / 32;
    unsigned shift = position % 32;
    uint32_t mask = count == 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    m_data[word] = (m_data[word] & ~(mask << shift)) | (value << shift);
    if (word != lastWord) {
        // The bits that did not fit in the first word.
        unsigned done = 32 - shift;
        m_data[lastWord] = (m_data[lastWord] & ~(mask >> done)) | (value >> done);
    }
    if (lastWord + 1 == m_count)
        BitArrayTrim();
}

void CBitArray::BitArraySetData(const void * data, unsigned bytes) {
    GrowWords((8 * bytes + 31) / 32);
    ASSERT(Bytes() >= bytes);
    MemCopy(m_data, data, bytes);
    BitArrayTrim();
}

void CBitArray::BitArrayOr(const CBitArray & other) {
    GrowWords(other.m_count);
    for (unsigned i = 0; i < other.m_count; ++i)
        m_data[i] |= other.m_data[i];
    BitArrayTrim();
}

bool CBitArray::BitArrayTest(unsigned n) const {
    unsigned word = n / 32;
    return word < m_count && (m_data[word] >> (n % 32)) & 1;
}

void CBitArray::BitArrayClearBit(unsigned n) {
    unsigned word = n / 32;
    if (word >= m_count)
        return;
    m_data[word] &= ~(1u << (n % 32));
    if (word + 1 == m_count && !m_data[word])
        BitArrayTrim();
}

static int LowestBit (uint32_t word) {
    return __builtin_ctz(word);
}

int CBitArray::BitArrayFindSet(unsigned startWord, uint32_t mask) const {
    for (unsigned i = startWord; i < m_count; ++i) {
        uint32_t word = m_data[i];
        if (i == startWord)
            word &= mask;
        if (word)
            return (int)(i * 32) + LowestBit(word);
    }
    return -1;
}

int CBitArray::BitArrayFindClear(unsigned startWord, uint32_t mask) const {
    for (unsigned i = startWord; i < m_count; ++i) {
        uint32_t word = ~m_data[i];
        if (i == startWord)
            word &= mask;
        if (word)
            return (int)(i * 32) + LowestBit(word);
    }
    return -1;
}
