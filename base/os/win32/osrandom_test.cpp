// The cryptographic source fills whole buffers, differently each time.
#include "base/os/win32/osrandom.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(OsRandom, FillsBuffersThatDiffer) {
    uint8_t a[64] = {};
    uint8_t b[64] = {};
    ASSERT_TRUE(OsCryptRandom(a, sizeof(a)));
    ASSERT_TRUE(OsCryptRandom(b, sizeof(b)));
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
    // 64 zero bytes in a row would be a source that wrote nothing.
    static const uint8_t s_zero[64] = {};
    EXPECT_NE(std::memcmp(a, s_zero, sizeof(a)), 0);
    EXPECT_TRUE(OsCryptRandom(nullptr, 0));
}
