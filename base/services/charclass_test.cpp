#include "base/services/charclass.h"

#include <gtest/gtest.h>

TEST(CharClass, RangeTable) {
    struct RangeCase {
        unsigned codePoint;
        int block;
    };
    static const RangeCase s_cases[] = {
        { 0x0000, 0 },
        { 0x001F, 0 },
        { 0x0020, 1 },
        { 0x007E, 1 },
        { 0x007F, -1 },
        { 0x0080, -1 },
        { 0x00A1, 2 },
        { 0x0390, -1 },
        { 0x0391, 3 },
        { 0x3000, 6 },
        { 0x4E00, 11 },
        { 0x9FA5, 11 },
        { 0x9FA6, -1 },
        { 0xD7A3, 12 },
        { 0xFF64, 14 },
        { 0xFF65, 15 },
        { 0xFFE6, 16 },
        { 0xFFE7, -1 },
        { 0xFFFF, -1 },
        { 0x10000, -1 },
    };
    for (const RangeCase & c : s_cases)
        EXPECT_EQ(CharInRangeTable(c.codePoint), c.block) << std::hex << c.codePoint;
}

TEST(CharClass, NameLetters) {
    struct LetterCase {
        unsigned codePoint;
        bool letter;
    };
    static const LetterCase s_cases[] = {
        { 'A', true },
        { 'z', true },
        { '0', false },
        { '_', false },
        { 0x00BF, false },
        { 0x00C0, true },
        { 0x017F, true },
        { 0x0180, false },
        { 0x0390, false },
        { 0x0391, true },
        { 0x3041, true },
        { 0x3095, false },
        { 0x4E00, true },
        { 0x9FA6, false },
        { 0xAC00, true },
        { 0xF900, true },
        { 0xFF10, false },
        { 0xFF21, true },
        { 0xFF3B, false },
        { 0xFF5A, true },
        { 0xFF5B, false },
    };
    for (const LetterCase & c : s_cases)
        EXPECT_EQ(CharIsNameLetter(c.codePoint), c.letter) << std::hex << c.codePoint;
}

TEST(CharClass, IdeographClasses) {
    const uint8_t head[] = { 0x55, 0x55, 0x80, 0x55, 0x80, 0x80, 0x80, 0x55 };
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(CharGetCjkClass(0x4E00 + i), head[i]) << i;
    EXPECT_EQ(CharGetCjkClass(0x4DFF), 0);
    EXPECT_EQ(CharGetCjkClass(0x9FA6), 0);
    EXPECT_EQ(CharGetCjkClass('A'), 0);

    // The table's make-up: every 2-bit field is 0 to 2; 9999 entries of
    // 0x80 and 1673 of 0x55; every ideograph has a class.
    unsigned count80 = 0, count55 = 0;
    for (unsigned cp = CHAR_CJK_FIRST; cp <= CHAR_CJK_LAST; ++cp) {
        uint8_t c = CharGetCjkClass(cp);
        ASSERT_NE(c, 0) << std::hex << cp;
        for (unsigned shift = 0; shift < 8; shift += 2)
            ASSERT_LE((c >> shift) & 3, 2) << std::hex << cp;
        count80 += c == 0x80;
        count55 += c == 0x55;
    }
    EXPECT_EQ(count80, 9999u);
    EXPECT_EQ(count55, 1673u);
}

TEST(CharClass, AsciiCase) {
    EXPECT_EQ(CharToLower('A'), (unsigned)'a');
    EXPECT_EQ(CharToLower('Z'), (unsigned)'z');
    EXPECT_EQ(CharToLower('@'), (unsigned)'@');
    EXPECT_EQ(CharToLower(0xC9), 0xC9u);
    EXPECT_EQ(CharToUpper('a'), (unsigned)'A');
    EXPECT_EQ(CharToUpper('{'), (unsigned)'{');
    EXPECT_EQ(CharToUpper(0xE9), 0xE9u);
}
