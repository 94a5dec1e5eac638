#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

uint32_t s_seed = 4242;
uint32_t Rand () {
    s_seed = s_seed * 1664525 + 1013904223;
    return s_seed >> 8;
}

struct Image {
    void ** bits;
    uint32_t format;
    Coord2u dims;
    uint32_t levels;
};

Image RandomImage (uint32_t format, Coord2u dims) {
    Image img = { ImgMemAlloc(format, dims, 0, nullptr), format, dims, ImgCalcLevelCount(dims) };
    for (uint32_t i = 0; i < img.levels; ++i) {
        uint8_t * p = (uint8_t *)img.bits[i];
        uint32_t n = ImgCalcFormatLevelSize(format, dims, i);
        for (uint32_t k = 0; k < n; ++k)
            p[k] = (uint8_t)Rand();
    }
    return img;
}

void Flip (const Image & img, bool x, bool y) {
    ImgFlip({ img.bits, img.format, img.dims.x, img.dims.y, img.levels, x, y });
}

// Levels whose flipped side is not whole blocks and that are larger than
// one block, and every level after one of them, are encoded anew.
uint32_t BlockMovedLevels (uint32_t format, Coord2u dims, uint32_t levels, bool fx, bool fy) {
    if (!(ImgFmtClassify(format) & IMG_FMT_COMPRESSED))
        return levels;
    for (uint32_t i = 0; i < levels; ++i) {
        Coord2u d = { dims.x >> i ? dims.x >> i : 1, dims.y >> i ? dims.y >> i : 1 };
        if (((fx && d.x % 4) || (fy && d.y % 4)) && (d.x > 4 || d.y > 4))
            return i;
    }
    return levels;
}

std::vector<uint8_t> Bytes (const Image & img, uint32_t levels = ~0u) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < img.levels && i < levels; ++i) {
        uint8_t * p = (uint8_t *)img.bits[i];
        out.insert(out.end(), p, p + ImgCalcFormatLevelSize(img.format, img.dims, i));
    }
    return out;
}

// Level i decoded to ARGB 8888 (only its dims).
std::vector<uint32_t> Decode (const Image & img, uint32_t level) {
    Coord2u d = { img.dims.x >> level ? img.dims.x >> level : 1, img.dims.y >> level ? img.dims.y >> level : 1 };
    std::vector<uint32_t> out(d.x * d.y);
    void * dst = out.data();
    const void * src = img.bits[level];
    ImgBlt(&dst, nullptr, GR_FORMAT_ARGB8888, nullptr, &src, nullptr, img.format, nullptr, d, 1, 0, nullptr);
    return out;
}

std::vector<uint32_t> Mirror (const std::vector<uint32_t> & p, Coord2u d, bool fx, bool fy) {
    std::vector<uint32_t> out(p.size());
    for (uint32_t y = 0; y < d.y; ++y) {
        for (uint32_t x = 0; x < d.x; ++x)
            out[y * d.x + x] = p[(fy ? d.y - 1 - y : y) * d.x + (fx ? d.x - 1 - x : x)];
    }
    return out;
}

} // namespace

TEST(ImgFlip, TwiceIsIdentity) {
    static const uint32_t s_formats[] = { GR_FORMAT_ARGB8888, GR_FORMAT_RGB888, GR_FORMAT_RGB565, GR_FORMAT_L8, GR_FORMAT_DXT1, GR_FORMAT_DXT3, GR_FORMAT_DXT5, GR_FORMAT_DXTA };
    static const Coord2u s_dims[] = { { 8, 8 }, { 12, 4 }, { 3, 3 }, { 16, 4 }, { 4, 32 } };
    for (uint32_t format : s_formats) {
        for (Coord2u dims : s_dims) {
            if ((ImgFmtClassify(format) & IMG_FMT_COMPRESSED) && (dims.x % 4 || dims.y % 4))
                continue;
            for (unsigned mode = 1; mode < 4; ++mode) {
                SCOPED_TRACE(testing::Message() << format << " " << dims.x << "x" << dims.y << " mode " << mode);
                Image img = RandomImage(format, dims);
                uint32_t moved = BlockMovedLevels(format, dims, img.levels, mode & 1, mode & 2);
                std::vector<uint8_t> before = Bytes(img, moved);
                Flip(img, mode & 1, mode & 2);
                if (!(ImgFmtClassify(format) & IMG_FMT_COMPRESSED) && dims.x > 1) {
                    EXPECT_NE(Bytes(img), before);
                }
                Flip(img, mode & 1, mode & 2);
                EXPECT_EQ(Bytes(img, moved), before);
                MemFree(img.bits);
            }
        }
    }
}

TEST(ImgFlip, BlockMovingFlipDecodesToTheFlippedDecode) {
    static const uint32_t s_formats[] = { GR_FORMAT_DXT1, GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_FORMAT_DXTL, GR_FORMAT_DXTN };
    // 8 x 32 flipped vertically is whole blocks on the flipped side at
    // every level down to 1 x 4, whatever its width.
    static const Coord2u s_dims[] = { { 8, 8 }, { 12, 4 }, { 8, 32 }, { 32, 8 } };
    for (uint32_t format : s_formats) {
        for (Coord2u dims : s_dims) {
            for (unsigned mode = 1; mode < 4; ++mode) {
                bool fx = mode & 1, fy = mode & 2;
                SCOPED_TRACE(testing::Message() << format << " " << dims.x << "x" << dims.y << " mode " << mode);
                Image img = RandomImage(format, dims);
                std::vector<std::vector<uint32_t>> before;
                for (uint32_t i = 0; i < img.levels; ++i)
                    before.push_back(Decode(img, i));
                Flip(img, fx, fy);
                uint32_t moved = BlockMovedLevels(format, dims, img.levels, fx, fy);
                if (format == GR_FORMAT_DXT1 && dims.x == 8 && dims.y == 32 && mode == 2) {
                    EXPECT_EQ(moved, img.levels);
                }
                for (uint32_t i = 0; i < moved; ++i) {
                    Coord2u d = { dims.x >> i ? dims.x >> i : 1, dims.y >> i ? dims.y >> i : 1 };
                    ASSERT_EQ(Decode(img, i), Mirror(before[i], d, fx, fy)) << "level " << i;
                }
                MemFree(img.bits);
            }
        }
    }
}

TEST(ImgFlip, Cases) {
    // A 4 x 4 DXT1 level flipped vertically reverses its index bytes;
    // horizontally the 2-bit fields of each byte.
    uint8_t block[8] = { 1, 2, 3, 4, 0x1B, 0x00, 0xFF, 0x40 };
    void * bits[1] = { block };
    ImgFlip({ bits, GR_FORMAT_DXT1, 4, 4, 1, false, true });
    EXPECT_EQ(ImgRead32(block + 4), 0x1B00FF40u);
    ImgFlip({ bits, GR_FORMAT_DXT1, 4, 4, 1, true, false });
    EXPECT_EQ(ImgRead32(block + 4), 0xE400FF01u);
    EXPECT_EQ(ImgRead32(block), 0x04030201u);

    // A 12 x 4 DXT1 level flipped horizontally swaps blocks 0 and 2.
    uint8_t row[24] = {};
    for (unsigned b = 0; b < 3; ++b) {
        row[b * 8] = (uint8_t)b;
        row[b * 8 + 4] = 0x1B;
    }
    bits[0] = row;
    ImgFlip({ bits, GR_FORMAT_DXT1, 12, 4, 1, true, false });
    EXPECT_EQ(row[0], 2);
    EXPECT_EQ(row[8], 1);
    EXPECT_EQ(row[16], 0);
    EXPECT_EQ(row[12], 0xE4);

    // An 8 x 2 DXT5 level flipped vertically goes through the buffer.
    uint32_t px[16];
    for (unsigned i = 0; i < 16; ++i)
        px[i] = i < 8 ? 0xFFFF0000 : 0xFF0000FF;
    uint8_t dxt5[32];
    void * d = dxt5;
    const void * s = px;
    ImgBlt(&d, nullptr, GR_FORMAT_DXT5, nullptr, &s, nullptr, GR_FORMAT_ARGB8888, nullptr, { 8, 2 }, 1, 0, nullptr);
    bits[0] = dxt5;
    ImgFlip({ bits, GR_FORMAT_DXT5, 8, 2, 1, false, true });
    uint32_t out[16];
    void * o = out;
    const void * b = dxt5;
    ImgBlt(&o, nullptr, GR_FORMAT_ARGB8888, nullptr, &b, nullptr, GR_FORMAT_DXT5, nullptr, { 8, 2 }, 1, 0, nullptr);
    EXPECT_GE(ImgB(out[0]), 240u);
    EXPECT_GE(ImgR(out[8]), 240u);

    // A 3 x 3 ARGB 8888 half turn keeps the middle pixel and reverses the
    // middle row; a 2 x 1 level swaps its pixels.
    uint32_t p9[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    bits[0] = p9;
    ImgFlip({ bits, GR_FORMAT_ARGB8888, 3, 3, 1, true, true });
    const uint32_t want[9] = { 9, 8, 7, 6, 5, 4, 3, 2, 1 };
    EXPECT_EQ(memcmp(p9, want, sizeof(want)), 0);
    uint16_t p2[2] = { 10, 20 };
    bits[0] = p2;
    ImgFlip({ bits, GR_FORMAT_RGB565, 2, 1, 1, true, true });
    EXPECT_EQ(p2[0], 20);
    EXPECT_EQ(p2[1], 10);
    ImgFlip({ bits, GR_FORMAT_RGB565, 2, 1, 1, false, false });
    EXPECT_EQ(p2[0], 20);

    // An 8 x 4 DXT1 chain flipped vertically: level 3 (1 x 1) stays.
    Image img = RandomImage(GR_FORMAT_DXT1, { 8, 4 });
    std::vector<uint8_t> last((uint8_t *)img.bits[3], (uint8_t *)img.bits[3] + 8);
    Flip(img, false, true);
    EXPECT_EQ(memcmp(img.bits[3], last.data(), 8), 0);
    MemFree(img.bits);
}

TEST(ImgFlip, KernelsAreFoundByKindAndDirections) {
    // The two one-way flips of a kind share a key: each look-up still finds
    // its own kernel.
    const uint32_t kinds[] = { 8, 16, 24, 32, 0, 1, 2, 3 };
    const uint32_t directions[][2] = { { 1, 0 }, { 0, 1 }, { 1, 1 } };
    for (uint32_t kind : kinds) {
        for (const auto & d : directions) {
            const ImgFlipper * f = ImgFlipperFind(kind, d[0], d[1]);
            ASSERT_NE(f, nullptr) << kind << " " << d[0] << d[1];
            EXPECT_EQ(f->kind, kind);
            EXPECT_EQ(f->flipX, d[0]);
            EXPECT_EQ(f->flipY, d[1]);
        }
        EXPECT_EQ(ImgFlipperFind(kind, 0, 0), nullptr) << kind;
    }
    EXPECT_EQ(ImgFlipperFind(4, 1, 0), nullptr);
    EXPECT_EQ(ImgFlipperFind(64, 1, 1), nullptr);
    EXPECT_EQ(ImgFlipperFind(8, 1, 0)->GetKey(), ImgFlipperFind(8, 0, 1)->GetKey());
}
