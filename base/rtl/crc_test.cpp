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
