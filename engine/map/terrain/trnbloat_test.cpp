#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(TerrainBloat, DimsThePayloadCannotFillAreRefusedBeforeTheHeights) {
    // A 4096 x 4096 header over a rectangle that fits it, followed by a
    // heights tag and a few bytes: the tile ids and variation map that must
    // follow need 20971520 bytes, so the bloat fails with a log line before
    // it grows 64 MB of heights, and leaves nothing behind.
    const uint32_t word = 0x80u | (96u << 8) | (127u << 16) | (127u << 24);
    std::vector<uint8_t> stripped = { 0x34, 0x11, 0x82, 0x87, 17, 0, 0, 0, 0 };
    stripped.insert(stripped.end(), reinterpret_cast<const uint8_t *>(&word), reinterpret_cast<const uint8_t *>(&word) + 4);
    stripped.insert(stripped.end(), { 128, 0, 0, 10, 20, 1, 0, 0, 0, 0, 0, 0, 0, 0 });
    MapBloatState state = {};
    state.params.rect = { 0, 0, 4096 * 96, 4096 * 96 };
    TArray<uint8_t> buffer;
    CLogCapture log;
    EXPECT_FALSE(TerrainDataBloat(state, (unsigned)stripped.size(), stripped.data(), nullptr, &buffer));
    EXPECT_EQ(buffer.Count(), 0u);
    EXPECT_TRUE(log.Contains("need 20971520 bytes of tile ids and variation, the payload holds 8"));
}
