#include "base/rtl/crc.h"

#include <gtest/gtest.h>

#include <cstring>

struct CrcCase {
    const char * text;
    uint32_t crc;
};
static const CrcCase s_crcCases[] = {
    { "", 0 },
    { "a", 0xE8B7BE43 },
    { "abc", 0x352441C2 },
    { "123456789", 0xCBF43926 },
    { "The quick brown fox jumps over the lazy dog", 0x414FA339 },
};

TEST(Crc32, KnownValues) {
    for (const CrcCase & c : s_crcCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Crc32(0, c.text, (unsigned)strlen(c.text)), c.crc);
    }
    EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
    EXPECT_EQ(Crc32(0x12345678, nullptr, 0), 0x12345678u);
}

TEST(Crc32, ChainingAtEverySplitEqualsOneCall) {
    uint8_t data[100];
    uint32_t seed = 1;
    for (uint8_t & b : data) {
        seed = seed * 1103515245 + 12345;
        b = (uint8_t)(seed >> 16);
    }
    const uint32_t whole = Crc32(0, data, sizeof(data));
    for (unsigned split = 0; split <= sizeof(data); ++split) {
        SCOPED_TRACE(split);
        EXPECT_EQ(Crc32(Crc32(0, data, split), data + split, sizeof(data) - split), whole);
    }
}

// Against the polynomial bit by bit, at every alignment and at lengths
// around the eight-byte steps.
TEST(Crc32, MatchesTheBitwiseDefinition) {
    uint8_t data[300];
    uint32_t seed = 7;
    for (uint8_t & b : data) {
        seed = seed * 1103515245 + 12345;
        b = (uint8_t)(seed >> 16);
    }
    const auto bitwise = [] (const uint8_t * p, unsigned n) {
        uint32_t reg = 0xFFFFFFFF;
        for (unsigned i = 0; i < n; ++i) {
            reg ^= p[i];
            for (int bit = 0; bit < 8; ++bit)
                reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320 : reg >> 1;
        }
        return ~reg;
    };
    for (unsigned offset = 0; offset < 8; ++offset)
        for (unsigned n : { 1u, 7u, 8u, 9u, 15u, 16u, 17u, 64u, 255u, 292u })
            EXPECT_EQ(Crc32(0, data + offset, n), bitwise(data + offset, n)) << offset << " " << n;
}
