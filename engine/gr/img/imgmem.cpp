// Image level memory: one block per image (or six faces per cube), the
// level-pointer table first, the smallest level first among the data.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"

namespace {

// Lays out image levels inside a single heap block and later recognises or resizes such a block
// from its own contents. A table of level pointers comes first, then an optional palette, then the
// level data from smallest to largest; a cube puts six face pointers in front of six such runs.
// The allocators, the resizer and the two checks share one offset walk: smallest level first, each
// next offset rounded up to 4. No slot count is stored, so it is worked back from the offset of
// the smallest level, and unused slots must stay null.
constexpr uint32_t PTR = sizeof(void *);
constexpr uint32_t PALETTE_BYTES = 256 * 4;

// Zero, or more levels than the dims allow, means the full chain; a smaller count is kept as
// given.
uint32_t LevelsFor (const Coord2u & dims, uint32_t levels) {
    uint32_t full = ImgCalcLevelCount(dims);
    return (levels && levels < full) ? levels : full;
}

// At least five slots stay null after the levels, so the table always has a terminator and can
// grow in place. 3 levels get 12 slots, 10 levels get 15.
uint32_t SlotsFor (uint32_t levels) {
    uint32_t slots = levels + 5;
    return slots < 12 ? 12 : slots;
}

// Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
uint64_t Align4 (uint64_t offset) {
    return (offset + 3) & ~(uint64_t)3;
}

// Checks that a layout's total fits one allocation; for the program's own
// callers a larger image is a caller error.
uint32_t CheckedTotal (const ImgMemLayout & layout, uint64_t extra) {
    uint64_t total = layout.tableBytes + layout.paletteBytes + layout.dataBytes + extra;
    ASSERT(total <= IMG_MAX_BYTES);
    return (uint32_t)total;
}

// Whether slots from..to-1 of a table are null.
bool SlotsNull (void * const * table, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
        if (table[i])
            return false;
    }
    return true;
}

// Whether the level pointers of a table match the layout from start on.
bool LevelsMatch (void * const * table, const uint8_t * base, uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels, uint64_t start) {
    // Must repeat the walk of ImgMemCalcLayout step for step, as one differing offset makes the
    // block unrecognised.
    uint64_t offset = start;
    for (uint32_t i = levels; i-- > 0;) {
        if ((const uint8_t *)table[i] != base + offset)
            return false;
        offset = Align4(offset + ImgCalcLevelSize64(bitCount, blockSize, dims, i));
    }
    return true;
}

} // namespace

// Needs more slots than levels, so that a null follows the last level pointer. With 8-byte
// pointers, 12 slots, no palette and levels of 64, 16 and 4 bytes, the table takes 96 bytes; level
// 2 lies at 96, level 1 at 100 and level 0 at 116, which gives 84 data bytes. Sizes are not
// limited here, so the caller compares the total with its own limit.
ImgMemLayout ImgMemCalcLayout (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels, uint32_t levelSlots, bool withPalette) {
    ASSERT(levels);
    ASSERT(levelSlots > levels);
    ImgMemLayout layout;
    layout.tableBytes = (uint64_t)levelSlots * PTR;
    layout.paletteBytes = withPalette ? PALETTE_BYTES : 0;
    uint64_t start = layout.tableBytes + layout.paletteBytes;
    uint64_t offset = start;
    for (uint32_t i = levels; i-- > 0;)
        offset = Align4(offset + ImgCalcLevelSize64(bitCount, blockSize, dims, i));
    layout.dataBytes = offset - start;
    return layout;
}

// Stores absolute addresses, so the table holds only while the block stays where it is.
// firstOffset counts from block and must equal table plus palette bytes for the layout to be
// recognised later.
void ImgMemSetLevelPointers (void ** block, uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels, uint32_t levelSlots, uint32_t firstOffset) {
    ASSERT(levelSlots > levels);
    uint8_t * base = (uint8_t *)block;
    uint64_t offset = firstOffset;
    for (uint32_t i = levels; i-- > 0;) {
        block[i] = base + offset;
        offset = Align4(offset + ImgCalcLevelSize(bitCount, blockSize, dims, i));
    }
    // ImgMemResizeLevels counts levels up to the first null, so the spare slots have to be
    // cleared.
    for (uint32_t i = levels; i < levelSlots; ++i)
        block[i] = nullptr;
}

// The palette pointer handed back points into the block between table and data: it is released
// with the block and never by itself. Neither palette nor level contents are filled in here.
void ** ImgMemAllocBlock (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels, uint32_t ** palette) {
    ASSERT(MathIsPow2(blockSize.x));
    ASSERT(MathIsPow2(blockSize.y));
    levels = LevelsFor(dims, levels);
    ASSERT(levels);
    uint32_t slots = SlotsFor(levels);
    bool withPalette = palette != nullptr;
    ImgMemLayout layout = ImgMemCalcLayout(bitCount, blockSize, dims, levels, slots, withPalette);
    uint32_t total = CheckedTotal(layout, 0);
    void ** block = (void **)MemAlloc(total, 0, __FILE__, __LINE__);
    ImgMemSetLevelPointers(block, bitCount, blockSize, dims, levels, slots, (uint32_t)(layout.tableBytes + layout.paletteBytes));
    if (palette)
        *palette = (uint32_t *)((uint8_t *)block + layout.tableBytes);
    return block;
}

// Palette room is made only if the format is paletted and the caller passes a palette pointer; for
// other formats the caller's pointer is set to null.
void ** ImgMemAlloc (uint32_t format, const Coord2u & dims, uint32_t levels, uint32_t ** palette) {
    ASSERT(format < GR_FORMATS);
    uint32_t ** wanted = nullptr;
    if (palette) {
        if (ImgFmtClassify(format) & IMG_FMT_PALETTED)
            wanted = palette;
        else
            *palette = nullptr;
    }
    return ImgMemAllocBlock(ImgFmtGetBitCount(format), ImgFmtGetBlockDims(format), dims, levels, wanted);
}

// Each face carries its own level table, so block[f][i] is level i of face f. One MemFree of the
// block releases all six.
void ** ImgMemAllocCubeBlock (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels) {
    ASSERT(MathIsPow2(blockSize.x));
    ASSERT(MathIsPow2(blockSize.y));
    levels = LevelsFor(dims, levels);
    ASSERT(levels);
    uint32_t slots = SlotsFor(levels);
    ImgMemLayout layout = ImgMemCalcLayout(bitCount, blockSize, dims, levels, slots, false);
    const uint64_t paletteBytes = layout.paletteBytes;
    ASSERT(!paletteBytes);
    uint64_t stride = layout.tableBytes + layout.dataBytes;
    uint64_t total = 6 * stride + 6 * PTR;
    ASSERT(total <= IMG_MAX_BYTES);
    void ** block = (void **)MemAlloc((uint32_t)total, 0, __FILE__, __LINE__);
    for (uint32_t f = 0; f < 6; ++f) {
        // Offsets within a face count from the face's own table, so the same layout serves all
        // six.
        void ** face = (void **)((uint8_t *)block + 6 * PTR + f * stride);
        block[f] = face;
        ImgMemSetLevelPointers(face, bitCount, blockSize, dims, levels, slots, (uint32_t)layout.tableBytes);
    }
    return block;
}

void ** ImgMemAllocCube (uint32_t format, const Coord2u & dims, uint32_t levels) {
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    return ImgMemAllocCubeBlock(ImgFmtGetBitCount(format), ImgFmtGetBlockDims(format), dims, levels);
}

// dims are those of the new level 0, and the smallest level must stay the same size. Going from 7
// levels at 64x64 to 5 takes dims of 16x16, and old levels 2 to 6 become 0 to 4. The block must
// have no palette, since everything before the data is counted as table. Callers must go on with
// the returned pointer, as the old block may have been freed; levels added at the large end are
// left unfilled.
void ** ImgMemResizeLevels (void ** block, uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels) {
    ASSERT(MathIsPow2(blockSize.x));
    ASSERT(MathIsPow2(blockSize.y));
    uint32_t newLevels = LevelsFor(dims, levels);
    ASSERT(newLevels);
    uint32_t prevLevels = 0;
    while (block[prevLevels])
        ++prevLevels;
    ASSERT(prevLevels);
    if (newLevels == prevLevels)
        return block;

    uint32_t first = (uint32_t)((uint8_t *)block[prevLevels - 1] - (uint8_t *)block);
    uint32_t slots = first / PTR;
    // Data starts with the smallest level, so the kept levels hold their offsets and only the tail
    // grows or shrinks. This works only if the existing table has room for the new levels and a
    // null.
    if (slots >= newLevels + 1) {
        uint64_t offset = first;
        for (uint32_t i = newLevels; i-- > 0;)
            offset = Align4(offset + ImgCalcLevelSize64(bitCount, blockSize, dims, i));
        ASSERT(offset <= IMG_MAX_BYTES);
        // The block must not move here, because block itself is returned; if this fails, the copy
        // below still reads the old levels.
        if (MemRealloc(block, (uint32_t)offset, MEM_FLAG_IN_PLACE, __FILE__, __LINE__)) {
            ImgMemSetLevelPointers(block, bitCount, blockSize, dims, newLevels, slots, first);
            return block;
        }
    }

    void ** fresh = ImgMemAllocBlock(bitCount, blockSize, dims, newLevels, nullptr);
    // Levels are matched from the small end: growing from 5 to 7 copies old level 0 to new level
    // 2.
    if (newLevels > prevLevels) {
        uint32_t added = newLevels - prevLevels;
        for (uint32_t k = 0; k < prevLevels; ++k)
            MemCopy(fresh[added + k], block[k], ImgCalcLevelSize(bitCount, blockSize, dims, added + k));
    } else {
        uint32_t dropped = prevLevels - newLevels;
        for (uint32_t i = 0; i < newLevels; ++i)
            MemCopy(fresh[i], block[i + dropped], ImgCalcLevelSize(bitCount, blockSize, dims, i));
    }
    MemFree(block);
    return fresh;
}

void ** ImgMemSetLevelCount (void ** block, uint32_t format, const Coord2u & dims, uint32_t levels) {
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    return ImgMemResizeLevels(block, ImgFmtGetBitCount(format), ImgFmtGetBlockDims(format), dims, levels);
}

// Tells whether bits and palette form one block exactly as ImgMemAllocBlock lays it out. Each test
// guards the reads or arithmetic of the next, so their order matters.
bool ImgMemIsImageBlock (const ImgMemImage & image) {
    ASSERT(image.format < GR_FORMATS);
    if (!image.bits)
        return false;
    uint32_t bitCount = ImgFmtGetBitCount(image.format);
    Coord2u blockSize = ImgFmtGetBlockDims(image.format);
    // A paletted image without a palette pointer is checked as a block that has no palette room.
    bool withPalette = (ImgFmtClassify(image.format) & IMG_FMT_PALETTED) && image.palette;
    uint64_t paletteBytes = withPalette ? PALETTE_BYTES : 0;
    uint32_t levels = LevelsFor(image.dims, image.levels);

    // Entry levels - 1 is read below, so the block must be large enough to hold it.
    uint64_t size = MemSize(image.bits);
    if (size <= (uint64_t)levels * PTR + 4)
        return false;
    void * const * table = image.bits;
    // The smallest level's offset names the slot count; it must lie inside
    // the block before anything is computed from it.
    const uint8_t * smallest = (const uint8_t *)table[levels - 1];
    const uint8_t * base = (const uint8_t *)image.bits;
    if (smallest < base || (uint64_t)(smallest - base) >= size)
        return false;
    uint64_t offset = (uint64_t)(smallest - base);
    // Keeps the unsigned subtraction below from wrapping.
    if (offset < paletteBytes)
        return false;
    // The division rounds down, but a stray offset still fails later: 100 with 8-byte pointers
    // gives 12 slots, so LevelsMatch expects 96.
    uint64_t slots = (offset - paletteBytes) / PTR;
    if (slots <= levels)
        return false;
    ImgMemLayout layout = ImgMemCalcLayout(bitCount, blockSize, image.dims, levels, (uint32_t)slots, withPalette);
    uint64_t total = layout.tableBytes + layout.paletteBytes + layout.dataBytes;
    // The block may exceed the layout by up to 4096 bytes: a total of 1000 accepts sizes from 1000
    // to 5096. It also ensures that the slots read below lie inside the block.
    if (total > size || size > total + 4096)
        return false;
    if (withPalette && (const uint8_t *)image.palette != base + layout.tableBytes)
        return false;
    if (!LevelsMatch(table, base, bitCount, blockSize, image.dims, levels, layout.tableBytes + layout.paletteBytes))
        return false;
    return SlotsNull(table, levels, (uint32_t)slots);
}

// The cube form of ImgMemIsImageBlock: the slot count is read from face 0, and all six faces must
// then follow it.
bool ImgMemIsCubeBlockBits (void ** block, uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels) {
    ASSERT(MathIsPow2(blockSize.x));
    ASSERT(MathIsPow2(blockSize.y));
    if (!block)
        return false;
    levels = LevelsFor(dims, levels);
    uint64_t size = MemSize(block);
    if (size <= (uint64_t)levels * PTR + 6 * PTR + 4)
        return false;
    const uint8_t * base = (const uint8_t *)block;
    // Face 0 must directly follow the six face pointers; this is settled before its table is read.
    void * const * face0 = (void * const *)block[0];
    if ((const uint8_t *)face0 != base + 6 * PTR)
        return false;
    const uint8_t * smallest = (const uint8_t *)face0[levels - 1];
    if (smallest < base + 6 * PTR || (uint64_t)(smallest - base) >= size)
        return false;
    uint64_t slots = (uint64_t)(smallest - base - 6 * PTR) / PTR;
    if (slots <= levels)
        return false;
    ImgMemLayout layout = ImgMemCalcLayout(bitCount, blockSize, dims, levels, (uint32_t)slots, false);
    uint64_t faceBytes = layout.tableBytes + layout.dataBytes;
    uint64_t total = 6 * faceBytes + 6 * PTR;
    if (total > size || size > total + 4096)
        return false;
    for (uint32_t h = 0; h < 6; ++h) {
        const uint8_t * face = base + 6 * PTR + h * faceBytes;
        if ((const uint8_t *)block[h] != face)
            return false;
        void * const * table = (void * const *)face;
        // The face is passed as base, since its level offsets start at its own table.
        if (!LevelsMatch(table, face, bitCount, blockSize, dims, levels, layout.tableBytes))
            return false;
        if (!SlotsNull(table, levels, (uint32_t)slots))
            return false;
    }
    return true;
}

bool ImgMemIsCubeBlock (void ** block, uint32_t format, const Coord2u & dims, uint32_t levels) {
    ASSERT(format < GR_FORMATS);
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    return ImgMemIsCubeBlockBits(block, ImgFmtGetBitCount(format), ImgFmtGetBlockDims(format), dims, levels);
}
