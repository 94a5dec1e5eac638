// Image flips in place: uncompressed levels by swapping pixels, block
// levels by moving blocks and permuting their texels, and the rest through
// an ARGB 8888 buffer.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/math.h"
#include "base/rtl/mem.h"

namespace {

THash<ImgFlipper> & Flippers () {
    static THash<ImgFlipper> s_flippers;
    return s_flippers;
}

// Keys are shared (the two one-way flips of a kind meet, for one): the key
// only picks the slot, and a look-up compares every field.
uint32_t FlipperKey (uint32_t kind, uint32_t flipX, uint32_t flipY) {
    return (flipX + flipY) ^ (kind << 2) ^ (kind >= 8 ? MathHighBitPos(kind) : 0);
}

void SwapBytes (uint8_t * a, uint8_t * b, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Moves the cells of a grid of w x h cells of n bytes (rows pitch bytes
// apart) to their mirrored places.
void MirrorGrid (uint8_t * bits, uint32_t w, uint32_t h, uint32_t pitch, unsigned n, bool flipX, bool flipY) {
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t tx = flipX ? w - 1 - x : x, ty = flipY ? h - 1 - y : y;
            if (ty < y || (ty == y && tx <= x))
                continue;
            SwapBytes(bits + y * pitch + x * n, bits + ty * pitch + tx * n, n);
        }
    }
}

// Texel permutations inside one block.
void MirrorColorHalf (uint8_t * half, bool flipX, bool flipY) {
    uint8_t * idx = half + 4;
    if (flipX) {
        for (unsigned r = 0; r < 4; ++r) {
            uint8_t b = idx[r];
            idx[r] = (uint8_t)(((b & 3) << 6) | ((b & 0xC) << 2) | ((b & 0x30) >> 2) | ((b & 0xC0) >> 6));
        }
    }
    if (flipY) {
        SwapBytes(idx, idx + 3, 1);
        SwapBytes(idx + 1, idx + 2, 1);
    }
}

void MirrorExplicitHalf (uint8_t * half, bool flipX, bool flipY) {
    if (flipX) {
        for (unsigned r = 0; r < 4; ++r) {
            uint32_t row = ImgRead16(half + 2 * r);
            row = ((row & 0xF) << 12) | ((row & 0xF0) << 4) | ((row & 0xF00) >> 4) | ((row & 0xF000) >> 12);
            ImgWrite16(half + 2 * r, row);
        }
    }
    if (flipY) {
        SwapBytes(half, half + 6, 2);
        SwapBytes(half + 2, half + 4, 2);
    }
}

void MirrorInterpHalf (uint8_t * half, bool flipX, bool flipY) {
    uint64_t v = ImgDxtInterpIndices(half), out = 0;
    for (unsigned t = 0; t < 16; ++t) {
        unsigned x = t & 3, y = t / 4;
        unsigned sx = flipX ? 3 - x : x, sy = flipY ? 3 - y : y;
        out |= ((v >> (3 * (4 * sy + sx))) & 7) << (3 * t);
    }
    ImgDxtSetInterpIndices(half, out);
}

const unsigned s_blockBytes[4] = { 8, 16, 16, 8 };

void MirrorBlock (uint8_t * block, uint32_t kind, bool flipX, bool flipY) {
    switch (kind) {
        case 0:
            MirrorColorHalf(block, flipX, flipY);
            break;
        case 1:
            MirrorExplicitHalf(block, flipX, flipY);
            MirrorColorHalf(block + 8, flipX, flipY);
            break;
        case 2:
            MirrorInterpHalf(block, flipX, flipY);
            MirrorColorHalf(block + 8, flipX, flipY);
            break;
        default:
            MirrorInterpHalf(block, flipX, flipY);
            break;
    }
}

template <uint32_t BYTES, uint32_t FX, uint32_t FY>
class PixelFlipper : public ImgFlipper {
public:
    PixelFlipper()
        : ImgFlipper(BYTES * 8, FX, FY) {}
    void Flip (uint8_t * bits, const Coord2u & dims, uint32_t pitch) const override { MirrorGrid(bits, dims.x, dims.y, pitch, BYTES, FX, FY); }
};

template <uint32_t KIND, uint32_t FX, uint32_t FY>
class BlockFlipper : public ImgFlipper {
public:
    BlockFlipper()
        : ImgFlipper(KIND, FX, FY) {}
    void Flip (uint8_t * bits, const Coord2u & dims, uint32_t pitch) const override {
        // Only the flipped side must be whole blocks: the other keeps its
        // texels where they are.
        if (FX)
            ASSERT(!(dims.x % DXT_BLOCK_CX));
        if (FY)
            ASSERT(!(dims.y % DXT_BLOCK_CY));
        uint32_t cols = (dims.x + 3) / 4, rows = (dims.y + 3) / 4;
        unsigned bb = s_blockBytes[KIND];
        MirrorGrid(bits, cols, rows, pitch, bb, FX, FY);
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < cols; ++c)
                MirrorBlock(bits + r * pitch + c * bb, KIND, FX, FY);
        }
    }
};

const PixelFlipper<1, 1, 0> s_flip8x;
const PixelFlipper<1, 0, 1> s_flip8y;
const PixelFlipper<1, 1, 1> s_flip8xy;
const PixelFlipper<2, 1, 0> s_flip16x;
const PixelFlipper<2, 0, 1> s_flip16y;
const PixelFlipper<2, 1, 1> s_flip16xy;
const PixelFlipper<3, 1, 0> s_flip24x;
const PixelFlipper<3, 0, 1> s_flip24y;
const PixelFlipper<3, 1, 1> s_flip24xy;
const PixelFlipper<4, 1, 0> s_flip32x;
const PixelFlipper<4, 0, 1> s_flip32y;
const PixelFlipper<4, 1, 1> s_flip32xy;
const BlockFlipper<0, 1, 0> s_flipDxt1x;
const BlockFlipper<0, 0, 1> s_flipDxt1y;
const BlockFlipper<0, 1, 1> s_flipDxt1xy;
const BlockFlipper<1, 1, 0> s_flipDxt23x;
const BlockFlipper<1, 0, 1> s_flipDxt23y;
const BlockFlipper<1, 1, 1> s_flipDxt23xy;
const BlockFlipper<2, 1, 0> s_flipDxt45x;
const BlockFlipper<2, 0, 1> s_flipDxt45y;
const BlockFlipper<2, 1, 1> s_flipDxt45xy;
const BlockFlipper<3, 1, 0> s_flipDxtax;
const BlockFlipper<3, 0, 1> s_flipDxtay;
const BlockFlipper<3, 1, 1> s_flipDxtaxy;

// Texel (x, y) of the w x h corner takes the fields of its mirror.
void FlipCorner (uint8_t * block, uint32_t kind, const Coord2u & dims, bool flipX, bool flipY) {
    ASSERT(dims.x);
    ASSERT(dims.y);
    if ((!flipX || dims.x == 1) && (!flipY || dims.y == 1))
        return;
    auto source = [&] (unsigned t) {
        unsigned x = t & 3, y = t / 4;
        if (x >= dims.x || y >= dims.y)
            return t;
        return 4 * (flipY ? dims.y - 1 - y : y) + (flipX ? dims.x - 1 - x : x);
    };
    uint8_t * colorHalf = kind == 0 ? block : kind == 3 ? nullptr
                                                        : block + 8;
    if (colorHalf) {
        uint32_t idx = ImgRead32(colorHalf + 4), out = 0;
        for (unsigned t = 0; t < 16; ++t)
            out |= ((idx >> (2 * source(t))) & 3) << (2 * t);
        ImgWrite32(colorHalf + 4, out);
    }
    if (kind == 1) {
        uint64_t v = ImgRead32(block) | ((uint64_t)ImgRead32(block + 4) << 32), out = 0;
        for (unsigned t = 0; t < 16; ++t)
            out |= ((v >> (4 * source(t))) & 0xF) << (4 * t);
        ImgWrite32(block, (uint32_t)out);
        ImgWrite32(block + 4, (uint32_t)(out >> 32));
    } else if (kind == 2 || kind == 3) {
        uint64_t v = ImgDxtInterpIndices(block), out = 0;
        for (unsigned t = 0; t < 16; ++t)
            out |= ((v >> (3 * source(t))) & 7) << (3 * t);
        ImgDxtSetInterpIndices(block, out);
    }
}

uint32_t BlockKind (uint32_t format) {
    switch (format) {
        case GR_FORMAT_DXT1:
            return 0;
        case GR_FORMAT_DXT2:
        case GR_FORMAT_DXT3:
            return 1;
        case GR_FORMAT_DXT4:
        case GR_FORMAT_DXT5:
        case GR_FORMAT_DXTL:
        case GR_FORMAT_DXTN:
            return 2;
        case GR_FORMAT_DXTA:
            return 3;
        default:
            FATAL("No valid case for switch variable 'format'");
    }
}

Coord2u Half (const Coord2u & d) {
    return { d.x / 2 ? d.x / 2 : 1, d.y / 2 ? d.y / 2 : 1 };
}

} // namespace

ImgFlipper::ImgFlipper(uint32_t kind_, uint32_t flipX_, uint32_t flipY_)
    : kind(kind_), flipX(flipX_), flipY(flipY_), m_key(FlipperKey(kind_, flipX_, flipY_)) {
    ImgRegistryAdd(Flippers(), this, m_link, m_key);
}

ImgFlipper::~ImgFlipper() {
    Flippers().HashRemove(this);
}

const ImgFlipper * ImgFlipperFind (uint32_t kind, uint32_t flipX, uint32_t flipY) {
    return ImgRegistryFind(Flippers(), FlipperKey(kind, flipX, flipY), [&] (const ImgFlipper & f) {
        return f.kind == kind && f.flipX == flipX && f.flipY == flipY;
    });
}

void ImgFlipInBlockDxt1 (uint8_t * block, const Coord2u & dims, bool flipX, bool flipY) {
    FlipCorner(block, 0, dims, flipX, flipY);
}
void ImgFlipInBlockDxt23 (uint8_t * block, const Coord2u & dims, bool flipX, bool flipY) {
    FlipCorner(block, 1, dims, flipX, flipY);
}
void ImgFlipInBlockDxt45 (uint8_t * block, const Coord2u & dims, bool flipX, bool flipY) {
    FlipCorner(block, 2, dims, flipX, flipY);
}
void ImgFlipInBlockDxta (uint8_t * block, const Coord2u & dims, bool flipX, bool flipY) {
    FlipCorner(block, 3, dims, flipX, flipY);
}

void ImgFlip (const ImgFlipRequest & request) {
    if ((!request.flipX && !request.flipY) || !request.levels)
        return;
    uint32_t format = request.format;
    Coord2u block = ImgFmtGetBlockDims(format);
    uint32_t bits = ImgFmtGetBitCount(format);
    bool compressed = (ImgFmtClassify(format) & IMG_FMT_COMPRESSED) != 0;
    uint32_t kind = compressed ? BlockKind(format) : bits;
    uint32_t fx = request.flipX ? 1 : 0, fy = request.flipY ? 1 : 0;
    const ImgFlipper * fullFlip = ImgFlipperFind(kind, fx, fy);
    ASSERT(fullFlip);

    Coord2u dims = { request.dimsX, request.dimsY };
    uint32_t level = 0;
    while (level < request.levels && (!fx || !(dims.x % block.x)) && (!fy || !(dims.y % block.y))) {
        uint32_t pitch = MathNextMultiplePow2(dims.x, block.x) * bits * block.y / 8;
        fullFlip->Flip((uint8_t *)request.bits[level], dims, pitch);
        dims = Half(dims);
        ++level;
    }
    while (level < request.levels && dims.x <= 4 && dims.y <= 4) {
        FlipCorner((uint8_t *)request.bits[level], kind, dims, request.flipX, request.flipY);
        dims = Half(dims);
        ++level;
    }
    if (level == request.levels)
        return;

    uint8_t * buffer = (uint8_t *)MemAlloc(dims.x * dims.y * 4, 0, __FILE__, __LINE__);
    const ImgFlipper * bufferedFlip = ImgFlipperFind(32, fx, fy);
    ASSERT(bufferedFlip);
    for (; level < request.levels; ++level) {
        void * levelBits = request.bits[level];
        void * bufferBits = buffer;
        ImgBlt(&bufferBits, nullptr, GR_FORMAT_ARGB8888, nullptr, &levelBits, nullptr, format, nullptr, dims, 1, 0, nullptr);
        bufferedFlip->Flip(buffer, dims, dims.x * 4);
        ImgBlt(&levelBits, nullptr, format, nullptr, &bufferBits, nullptr, GR_FORMAT_ARGB8888, nullptr, dims, 1, 0, nullptr);
        dims = Half(dims);
    }
    MemFree(buffer);
}
