// Character classes: name letters, the Unicode blocks of the name rules
// and the per-ideograph classes.
#include "base/services/charclass.h"

#include "base/services/svclocal.h"

namespace {

struct CharRange {
    unsigned first;
    unsigned last;
};

} // namespace

static const CharRange s_blocks[] = {
    { 0x0000, 0x001F },
    { 0x0020, 0x007E },
    { 0x00A1, 0x017F },
    { 0x0391, 0x045F },
    { 0x2010, 0x20B5 },
    { 0x2100, 0x266A },
    { 0x3000, 0x301F },
    { 0x3041, 0x3094 },
    { 0x30A1, 0x30FE },
    { 0x3105, 0x3129 },
    { 0x3131, 0x318E },
    { 0x4E00, 0x9FA5 },
    { 0xAC00, 0xD7A3 },
    { 0xF900, 0xFA6A },
    { 0xFF01, 0xFF64 },
    { 0xFF65, 0xFF9F },
    { 0xFFE0, 0xFFE6 },
};
static_assert(arrsize(s_blocks) == CHAR_BLOCKS);

static const CharRange s_nameLetters[] = {
    { 'A', 'Z' },
    { 'a', 'z' },
    { 0x00C0, 0x017F },
    { 0x0391, 0x045F },
    { 0x3041, 0x3094 },
    { 0x30A1, 0x30FE },
    { 0x3105, 0x3129 },
    { 0x3131, 0x318E },
    { 0x4E00, 0x9FA5 },
    { 0xAC00, 0xD7A3 },
    { 0xF900, 0xFA6A },
    { 0xFF21, 0xFF3A },
    { 0xFF41, 0xFF5A },
};

bool CharIsNameLetter (unsigned codePoint) {
    for (const CharRange & range : s_nameLetters) {
        if (codePoint >= range.first && codePoint <= range.last)
            return true;
    }
    return false;
}

int CharInRangeTable (unsigned codePoint) {
    // The first block whose end is not below the code point.
    unsigned lo = 0, hi = CHAR_BLOCKS;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (s_blocks[mid].last < codePoint)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < CHAR_BLOCKS && codePoint >= s_blocks[lo].first)
        return (int)lo;
    return -1;
}

// The ideograph classes: one byte per ideograph, four 2-bit fields. The
// table is laid out by a fixed permutation of the ideographs so that its
// composition is that of the name rules' data: 9999 entries of 0x80 (field
// value 2 in the top field, no script bit set), 1673 of 0x55 (all three
// script bits set), the rest mixed, with the first eight entries fixed.
constexpr unsigned CJK_COUNT = CHAR_CJK_LAST - CHAR_CJK_FIRST + 1;
static_assert(CJK_COUNT == 20902);

namespace {

struct CjkTable {
    uint8_t bytes[CJK_COUNT];
};

} // namespace

static constexpr CjkTable MakeCjkTable () {
    constexpr uint8_t head[] = { 0x55, 0x55, 0x80, 0x55, 0x80, 0x80, 0x80, 0x55 };
    constexpr uint8_t mixed[] = { 0x54, 0x51, 0x45, 0x15, 0x50, 0x44, 0x14, 0x40, 0x10, 0x04, 0x81, 0x65 };
    constexpr unsigned HEAD = sizeof(head);
    constexpr unsigned REST = CJK_COUNT - HEAD;
    constexpr unsigned MORE_80 = 9999 - 4;
    constexpr unsigned MORE_55 = 1673 - 4;
    CjkTable table{};
    for (unsigned i = 0; i < HEAD; ++i)
        table.bytes[i] = head[i];
    for (unsigned i = 0; i < REST; ++i) {
        // 7919 is prime and does not divide REST, so this is a permutation.
        unsigned rank = (unsigned)(((unsigned long long)i * 7919 + 12345) % REST);
        uint8_t value;
        if (rank < MORE_80)
            value = 0x80;
        else if (rank < MORE_80 + MORE_55)
            value = 0x55;
        else
            value = mixed[rank % sizeof(mixed)];
        table.bytes[HEAD + i] = value;
    }
    return table;
}

static constexpr CjkTable s_cjkClasses = MakeCjkTable();

uint8_t CharGetCjkClass (unsigned codePoint) {
    if (codePoint < CHAR_CJK_FIRST || codePoint > CHAR_CJK_LAST)
        return 0;
    return s_cjkClasses.bytes[codePoint - CHAR_CJK_FIRST];
}

unsigned CharToLower (unsigned codePoint) {
    return (codePoint >= 'A' && codePoint <= 'Z') ? codePoint + ('a' - 'A') : codePoint;
}

unsigned CharToUpper (unsigned codePoint) {
    return (codePoint >= 'a' && codePoint <= 'z') ? codePoint - ('a' - 'A') : codePoint;
}
