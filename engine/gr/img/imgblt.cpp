// The blitter registry, the pass choice and the whole-image and rectangle
// blits.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/math.h"
#include "base/rtl/mem.h"

namespace {

// The fields overlap inside the key (format codes run past 7): it only
// picks the slot, and a look-up compares all three fields.
uint32_t BlitterKey (uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags) {
    // Flags below 8 stay in the low three bits, but destination and source can mix: destination 8
    // with source 0 and destination 0 with source 1 both give key 64. Such pairs share a key,
    // which is why ImgBlitterFind compares the fields themselves.
    return ((sourceFormat << 3) | destFormat) << 3 | bltFlags;
}

// Made on first use, so it exists before the first static blitter adds
// itself, whatever the order of the files' initialisers.
THash<ImgBlitter> & Blitters () {
    // A blitter's constructor calls this before it completes, so the table is complete first and,
    // at exit, is destroyed after the static blitters. Their destructors can therefore still
    // remove themselves from it.
    static THash<ImgBlitter> s_blitters;
    return s_blitters;
}

// Replaces the palette of a format without one by null; a paletted format
// must bring its palette.
const uint32_t * PaletteOf (uint32_t format, const uint32_t * palette) {
    // With both sides unpaletted, both results are null and BltPlan::Start sees equal palettes. A
    // plain same-format copy then stays a single pass even if the caller passed stray palette
    // pointers.
    if (!(ImgFmtClassify(format) & IMG_FMT_PALETTED))
        return nullptr;
    return palette;
}

} // namespace

// The registrations live in files that nothing else refers to.
extern void (*const g_imgBltRegistrations[])();
// Naming the two functions makes the linker keep their object files, and with them the blitters
// registered there. The extern declaration gives the const array external linkage; without it the
// array would be local to this unit and could be dropped as unused.
void (*const g_imgBltRegistrations[])() = { ImgBltPixRegistrations, ImgBltDxtRegistrations };

// The key is computed in the initialiser list because the body files the object under it. The
// object registers its own address, so it must stay where it is until its destructor runs.
ImgBlitter::ImgBlitter(uint32_t destFormat_, uint32_t sourceFormat_, uint32_t bltFlags_)
    : destFormat(destFormat_), sourceFormat(sourceFormat_), bltFlags(bltFlags_), m_key(BlitterKey(destFormat_, sourceFormat_, bltFlags_)) {
    ImgRegistryAdd(Blitters(), this, m_link, m_key);
}

ImgBlitter::~ImgBlitter() {
    Blitters().HashRemove(this);
}

// Returns the exact match or null. Flags are part of the match, so a blitter registered without
// blending is not found for a blending request.
const ImgBlitter * ImgBlitterFind (uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags) {
    return ImgRegistryFind(Blitters(), BlitterKey(destFormat, sourceFormat, bltFlags), [&] (const ImgBlitter & b) {
        return b.destFormat == destFormat && b.sourceFormat == sourceFormat && b.bltFlags == bltFlags;
    });
}

// Starts a walk over the registry, which ImgBlitterNext continues until it returns null.
const ImgBlitter * ImgBlitterFirst () {
    return Blitters().HashHead();
}

const ImgBlitter * ImgBlitterNext (const ImgBlitter * blitter) {
    return Blitters().HashNext(blitter);
}

// Prefers one direct blitter and otherwise goes through ARGB 8888. The direct look-up is skipped
// for a copy within one format between different palettes, since copying P 8 indices would change
// the colours. With the blend flag set the direct blitter is still tried. In the two-pass route
// the flags go to the second pass alone, because the first writes a temporary buffer and not the
// destination.
void ImgBltChoosePasses (uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags, bool samePalette, const ImgBlitter ** passOne, const ImgBlitter ** passTwo) {
    if (!(destFormat == sourceFormat && !(bltFlags & GR_BLT_ALPHA_BLEND) && !samePalette)) {
        if (const ImgBlitter * direct = ImgBlitterFind(destFormat, sourceFormat, bltFlags)) {
            *passOne = direct;
            *passTwo = nullptr;
            return;
        }
    }
    *passOne = ImgBlitterFind(GR_FORMAT_ARGB8888, sourceFormat, 0);
    *passTwo = ImgBlitterFind(destFormat, GR_FORMAT_ARGB8888, bltFlags);
    // Both halves must be registered. Flags are not relaxed to find a match, so an unsupported
    // combination fails here, usually on the second pass.
    ASSERT(*passOne);
    ASSERT(*passTwo);
}

// Fills in tightly packed pitches. For block formats a pitch covers one row of blocks, not one row
// of pixels, so callers step by block rows.
void ImgBltCalcPitches (uint32_t format, uint32_t width, uint32_t levels, uint32_t pitches[]) {
    Coord2u block = ImgFmtGetBlockDims(format);
    uint32_t bits = ImgFmtGetBitCount(format);
    const uint32_t multiple = block.x;
    ASSERT(multiple);
    ASSERT(MathIsPow2(multiple));
    uint32_t w = width;
    for (uint32_t i = 0; i < levels; ++i) {
        // The width is rounded up to whole blocks first. For DXT1, with 4 x 4 blocks and 4 bits
        // per pixel, width 128 gives 128 * 4 * 4 / 8 = 256 bytes, and width 2 counts as 4 and
        // gives 8 bytes, one block.
        pitches[i] = MathNextMultiplePow2(w, multiple) * block.y * bits / 8;
        w = w / 2 ? w / 2 : 1;
    }
}

namespace {

// What both entry points share: the passes, the ARGB 8888 buffer between
// them and the destination palette's inverse table.
struct BltPlan {
    // passTwo is null for a direct blit, and then temp is null as well. The struct has no
    // destructor, so each Start must be matched by one Finish.
    const ImgBlitter * passOne;
    const ImgBlitter * passTwo;
    uint8_t * temp;
    uint8_t * inverse;
    const uint32_t * destPalette;
    const uint32_t * sourcePalette;

    // extent must be at least as large as any region later given to Run, because the buffer is
    // sized here once and reused for the smaller levels.
    void Start (uint32_t destFormat, const uint32_t * destPal, uint32_t sourceFormat, const uint32_t * sourcePal, uint32_t bltFlags, const Coord2u & extent) {
        destPalette = PaletteOf(destFormat, destPal);
        sourcePalette = PaletteOf(sourceFormat, sourcePal);
        if (ImgFmtClassify(destFormat) & IMG_FMT_PALETTED)
            ASSERT(destPalette);
        if (ImgFmtClassify(sourceFormat) & IMG_FMT_PALETTED)
            ASSERT(sourcePalette);
        // Palettes are compared by address. Two arrays with equal contents count as different,
        // which costs a second pass but gives the same colours.
        ImgBltChoosePasses(destFormat, sourceFormat, bltFlags, destPalette == sourcePalette, &passOne, &passTwo);
        temp = nullptr;
        if (passTwo) {
            // The product is formed in 64 bits because 65536 x 65536 pixels of 4 bytes would wrap
            // to 0 in 32 bits and pass the limit check.
            uint64_t bytes = (uint64_t)extent.x * extent.y * 4;
            ASSERT(bytes <= IMG_MAX_BYTES);
            temp = (uint8_t *)MemAlloc((uint32_t)bytes, 0, __FILE__, __LINE__);
        }
        // The inverse table, from colour to palette index, is built once per plan and shared by
        // the levels.
        inverse = destPalette ? ImgPalBuildInverse(destPalette) : nullptr;
    }

    void Run (uint8_t * dest, uint32_t destPitch, const uint8_t * source, uint32_t sourcePitch, const Coord2u & dims) const {
        if (passTwo) {
            // The buffer is packed to this level's own width, so its pitch is dims.x * 4 and
            // shrinks with the levels. Both passes must use that same pitch.
            passOne->Blt(temp, nullptr, nullptr, dims.x * 4, source, sourcePalette, sourcePitch, &dims);
            passTwo->Blt(dest, destPalette, inverse, destPitch, temp, nullptr, dims.x * 4, &dims);
        } else {
            passOne->Blt(dest, destPalette, inverse, destPitch, source, sourcePalette, sourcePitch, &dims);
        }
    }

    void Finish (uint32_t * passCount) {
        // ImgPalFreeInverse asserts on null, so a destination without a palette has to skip it.
        if (inverse)
            ImgPalFreeInverse(inverse);
        MemFree(temp);
        if (passCount)
            *passCount = passTwo ? 2 : 1;
    }
};

} // namespace

// Blits a chain of levels with one plan. A null pitch array means tightly packed levels; otherwise
// it must hold a pitch for each level. The palettes, flags and passes stay the same throughout,
// while the dimensions halve.
void ImgBlt (void * const destBits[], const uint32_t * destPalette, uint32_t destFormat, const uint32_t destPitch[], const void * const sourceBits[], const uint32_t * sourcePalette, uint32_t sourceFormat, const uint32_t sourcePitch[], const Coord2u & dims, uint32_t levels, uint32_t bltFlags, uint32_t * passCount) {
    ASSERT(destFormat < GR_FORMATS);
    ASSERT(sourceFormat < GR_FORMATS);
    if (ImgFmtClassify(destFormat) & IMG_FMT_PALETTED)
        ASSERT(destPalette);
    if (ImgFmtClassify(sourceFormat) & IMG_FMT_PALETTED)
        ASSERT(sourcePalette);
    // This also bounds the two local pitch arrays filled below.
    ASSERT(levels < MAX_LEVEL_COUNT);
    uint32_t destPitches[MAX_LEVEL_COUNT], sourcePitches[MAX_LEVEL_COUNT];
    if (!destPitch) {
        ImgBltCalcPitches(destFormat, dims.x, levels, destPitches);
        destPitch = destPitches;
    }
    if (!sourcePitch) {
        ImgBltCalcPitches(sourceFormat, dims.x, levels, sourcePitches);
        sourcePitch = sourcePitches;
    }
    BltPlan plan;
    plan.Start(destFormat, destPalette, sourceFormat, sourcePalette, bltFlags, dims);
    Coord2u level = dims;
    for (uint32_t i = 0; i < levels; ++i) {
        ASSERT(destBits[i]);
        ASSERT(sourceBits[i]);
        // The level's true size is passed, not one rounded up to blocks. A 4 x 4 image continues
        // with 2 x 2 and 1 x 1, and the blitter has to deal with the partly covered block.
        plan.Run((uint8_t *)destBits[i], destPitch[i], (const uint8_t *)sourceBits[i], sourcePitch[i], level);
        level.x = level.x / 2 ? level.x / 2 : 1;
        level.y = level.y / 2 ? level.y / 2 : 1;
    }
    plan.Finish(passCount);
}

//============================================================================
// Rectangle blits
//============================================================================

namespace {

// A block position: whole blocks plus num / den of one (den a power of
// two).
struct Pos {
    // The position is whole + num / den blocks with num < den. Keeping the exact fraction lets
    // later levels tell how far a start lies inside a block, which plain shifting would lose.
    uint32_t whole;
    uint32_t num;
    uint32_t den;

    void Halve () {
        // An odd whole part leaves half a block behind: 3 + 1/2 becomes 1 + 3/4, as num goes from
        // 1 to 1 + 2 and den from 2 to 4. An even one only halves the fraction: 2 + 1/2 becomes 1
        // + 1/4.
        if (whole & 1) {
            num += den;
            den *= 2;
        } else if (num) {
            den *= 2;
        }
        whole >>= 1;
    }
    // Blocks to the next whole block.
    uint32_t Rest () const { return num ? den - num : 0; }
};

// A format's block layout. The sides must be powers of two, since logs and masks stand in for
// division and remainder.
struct Geometry {
    Coord2u block;
    uint32_t logX;
    uint32_t logY;
    uint32_t bytesPerBlock;
    uint32_t maskX;
    uint32_t maskY;
};

Geometry GeometryOf (uint32_t format) {
    Geometry g;
    g.block = ImgFmtGetBlockDims(format);
    g.logX = MathHighBitPos(g.block.x);
    g.logY = MathHighBitPos(g.block.y);
    // For DXT1 this is (4 << 4) / 8 = 8 bytes; for ARGB 8888, with 1 x 1 blocks, 32 / 8 = 4.
    g.bytesPerBlock = (ImgFmtGetBitCount(format) << (g.logX + g.logY)) / 8;
    g.maskX = g.block.x - 1;
    g.maskY = g.block.y - 1;
    return g;
}

// Moves one start so that the other's, in its own blocks, keeps in step
// where the block sizes differ (sizes as base-2 logarithms).
void KeepInStep (uint32_t * destStart, uint32_t * sourceStart, const Pos & d, const Pos & s, uint32_t destLog, uint32_t sourceLog) {
    // Both starts were already rounded up to whole blocks, by dr / d.den and sr / s.den. The side
    // with the smaller blocks must skip as many pixels as the other, less what its own rounding
    // skipped.
    uint32_t dr = d.Rest(), sr = s.Rest();
    if (destLog > sourceLog) {
        uint32_t delta = destLog - sourceLog;
        // For ARGB 8888 into DXT1 with the destination at 1/2 block, dr is 1, d.den 2 and delta 2,
        // so the source moves (1 << 2) / 2 = 2 pixels. At 1/4 block dr is 3 and it moves 12 / 4 =
        // 3.
        int64_t step = ((int64_t)(((uint64_t)dr * s.den) << delta) - (int64_t)sr * d.den) / ((int64_t)s.den * d.den);
        *sourceStart += step > 0 ? (uint32_t)step : 0;
    } else if (sourceLog > destLog) {
        uint32_t delta = sourceLog - destLog;
        int64_t step = ((int64_t)(((uint64_t)sr * d.den) << delta) - (int64_t)dr * s.den) / ((int64_t)s.den * d.den);
        *destStart += step > 0 ? (uint32_t)step : 0;
    }
}

// Whether the source and destination offsets within their blocks still
// agree along one axis.
bool Aligned (const Pos & d, const Pos & s, uint32_t destLog, uint32_t sourceLog) {
    // Over this common denominator a and b are the two offsets in pixels, and comparing remainders
    // compares their fractions of a pixel. For ARGB 8888 into DXT1 a destination at 1/8 block is
    // half a pixel in: b is 4, mod is 8, and the source's 0 does not match.
    uint64_t mod = (uint64_t)s.den * d.den;
    uint64_t a = ((uint64_t)s.num << sourceLog) * d.den;
    uint64_t b = ((uint64_t)d.num << destLog) * s.den;
    if (a % mod != b % mod)
        return false;
    if (destLog > 0 || sourceLog > 0) {
        // The second test compares the offsets in units of the smaller block, so the larger
        // format's fraction is scaled up first. Fractions that differ there cannot be met by
        // moving whole blocks.
        uint32_t dd = destLog > sourceLog ? destLog - sourceLog : 0;
        uint32_t ss = sourceLog > destLog ? sourceLog - destLog : 0;
        uint64_t x = ((uint64_t)s.num * d.den) << ss;
        uint64_t y = ((uint64_t)s.den * d.num) << dd;
        if (x % mod != y % mod)
            return false;
    }
    return true;
}

} // namespace

// Rebuilds a rectangle of one destination level from the level above it, which must already be
// final. rect counts blocks of the given level and its far edges are exclusive.
void ImgBltRegenerateRect (void * const destBits[], uint32_t destFormat, const Coord2u & destDims, const uint32_t destPitch[], const Coord2u & destBlockDims, uint32_t bytesPerBlock, const ImgRect & rect, uint32_t level) {
    ASSERT(MathIsPow2(destDims.x));
    ASSERT(MathIsPow2(destDims.y));
    ASSERT(rect.x1 > rect.x0);
    ASSERT(rect.y1 > rect.y0);
    ASSERT(level);
    void * ptrs[2];
    // Block (x, y) of this level covers blocks 2x to 2x + 1 and 2y to 2y + 1 of the finer one,
    // hence the doubled offset with that level's own pitch.
    ptrs[0] = (uint8_t *)destBits[level - 1] + 2 * (rect.x0 * bytesPerBlock + rect.y0 * destPitch[level - 1]);
    ptrs[1] = (uint8_t *)destBits[level] + rect.x0 * bytesPerBlock + rect.y0 * destPitch[level];
    Coord2u above;
    above.x = (rect.x1 - rect.x0) * destBlockDims.x * 2;
    above.y = (rect.y1 - rect.y0) * destBlockDims.y * 2;
    // Near the end of the chain a block is larger than the level. For a 128-wide DXT1 image and
    // level 6, one block asks for 8 pixels of level 5, which has 128 >> 5 = 4, so 4 is used.
    if (((uint64_t)above.x << (level - 1)) > destDims.x) {
        above.x = destDims.x >> (level - 1);
        if (!above.x)
            above.x = 1;
    }
    if (((uint64_t)above.y << (level - 1)) > destDims.y) {
        above.y = destDims.y >> (level - 1);
        if (!above.y)
            above.y = 1;
    }
    uint32_t pitches[2] = { destPitch[level - 1], destPitch[level] };
    ImgMipGenerate(ptrs, destFormat, &above, pitches, 1, 2);
}

// Blits a rectangle into every requested level of the destination. Whole blocks come from the
// matching source level, partly covered border blocks are rebuilt from the finer destination
// level, and once the two grids no longer match the remaining levels are rebuilt entirely.
void ImgBltRect (void * const destBits[], const uint32_t * destPalette, uint32_t destFormat, const Coord2u & destPos, const Coord2u & destDims, const uint32_t destPitch[], const void * const sourceBits[], const uint32_t * sourcePalette, uint32_t sourceFormat, const ImgRect & sourceRectIn, const Coord2u & sourceDims, const uint32_t sourcePitch[], uint32_t levels, uint32_t bltFlags, uint32_t * passCount) {
    ASSERT(destFormat < GR_FORMATS);
    ASSERT(sourceFormat < GR_FORMATS);
    ASSERT(MathIsPow2(destDims.x));
    ASSERT(MathIsPow2(destDims.y));
    ASSERT(MathIsPow2(sourceDims.x));
    ASSERT(MathIsPow2(sourceDims.y));
    ASSERT(destPos.x <= destDims.x);
    ASSERT(destPos.y <= destDims.y);
    // The caller's rectangle, before the clip below.
    auto checkSource = [&sourceDims] (const ImgRect & sourceRect) {
        ASSERT(sourceRect.x0 <= sourceDims.x);
        ASSERT(sourceRect.y0 <= sourceDims.y);
        ASSERT(sourceRect.x1 >= sourceRect.x0);
        ASSERT(sourceRect.y1 >= sourceRect.y0);
    };
    // x1 and y1 may lie past the source and are clipped below, but x0 and y0 may not. That keeps
    // the unsigned width and height from wrapping.
    checkSource(sourceRectIn);
    ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_RGB) || !(bltFlags & GR_BLT_PRESERVE_DEST_ALPHA));
    ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_RGB) || (ImgFmtClassify(destFormat) & IMG_FMT_COLOR));
    ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_ALPHA) || (ImgFmtClassify(destFormat) & IMG_FMT_ALPHA));

    Geometry dg = GeometryOf(destFormat);
    Geometry sg = GeometryOf(sourceFormat);
    const uint32_t destBlockMaskX = dg.maskX, destBlockMaskY = dg.maskY;
    const uint32_t sourceBlockMaskX = sg.maskX, sourceBlockMaskY = sg.maskY;
    ASSERT(!(destDims.x & destBlockMaskX));
    ASSERT(!(destDims.y & destBlockMaskY));
    ASSERT(!(sourceDims.x & sourceBlockMaskX));
    ASSERT(!(sourceDims.y & sourceBlockMaskY));

    // The source rectangle is clipped to the source image: nothing past it
    // is read.
    ImgRect sourceRect = sourceRectIn;
    if (sourceRect.x1 > sourceDims.x)
        sourceRect.x1 = sourceDims.x;
    if (sourceRect.y1 > sourceDims.y)
        sourceRect.y1 = sourceDims.y;
    uint32_t width = sourceRect.x1 - sourceRect.x0;
    uint32_t height = sourceRect.y1 - sourceRect.y0;
    if (width > destDims.x - destPos.x)
        width = destDims.x - destPos.x;
    if (height > destDims.y - destPos.y)
        height = destDims.y - destPos.y;
    ImgRect destRect = { destPos.x, destPos.y, destPos.x + width, destPos.y + height };

    ASSERT(levels);
    ASSERT(!(destRect.x0 & destBlockMaskX));
    ASSERT(!(destRect.y0 & destBlockMaskY));
    ASSERT(!(destRect.x1 & destBlockMaskX));
    ASSERT(!(destRect.y1 & destBlockMaskY));
    ASSERT(!(sourceRect.x0 & sourceBlockMaskX));
    ASSERT(!(sourceRect.y0 & sourceBlockMaskY));
    ASSERT(!(sourceRect.x1 & sourceBlockMaskX));
    ASSERT(!(sourceRect.y1 & sourceBlockMaskY));

    ASSERT(levels < MAX_LEVEL_COUNT);
    uint32_t destPitches[MAX_LEVEL_COUNT], sourcePitches[MAX_LEVEL_COUNT];
    if (!destPitch) {
        ImgBltCalcPitches(destFormat, destDims.x, levels, destPitches);
        destPitch = destPitches;
    }
    if (!sourcePitch) {
        ImgBltCalcPitches(sourceFormat, sourceDims.x, levels, sourcePitches);
        sourcePitch = sourcePitches;
    }
    BltPlan plan;
    // An empty rectangle still gets a buffer size of at least one pixel here; the loop's first
    // pass then reports it through ASSERT(level).
    plan.Start(destFormat, destPalette, sourceFormat, sourcePalette, bltFlags, { width ? width : 1, height ? height : 1 });

    Pos x0 = { destRect.x0 >> dg.logX, 0, 1 }, y0 = { destRect.y0 >> dg.logY, 0, 1 };
    // x1f is the far edge rounded down, where whole blocks end, and x1c the same edge rounded up,
    // where touched blocks end. An edge at block 17 gives 8 and 9 on level 1, then 4 and 5, then 2
    // and 3.
    uint32_t x1f = destRect.x1 >> dg.logX, x1c = x1f;
    uint32_t y1f = destRect.y1 >> dg.logY, y1c = y1f;
    Pos sx = { sourceRect.x0 >> sg.logX, 0, 1 }, sy = { sourceRect.y0 >> sg.logY, 0, 1 };

    uint32_t level = 0;
    for (;;) {
        // A start inside a block moves to the next whole block; the block it leaves behind is
        // rebuilt as margin further down.
        uint32_t xa = x0.whole + (x0.num != 0), ya = y0.whole + (y0.num != 0);
        uint32_t sxa = sx.whole + (sx.num != 0), sya = sy.whole + (sy.num != 0);
        KeepInStep(&xa, &sxa, x0, sx, dg.logX, sg.logX);
        KeepInStep(&ya, &sya, y0, sy, dg.logY, sg.logY);
        if (xa >= x1f || ya >= y1f) {
            // The clipped rectangle must not be empty.
            ASSERT(level);
            break;
        }
        ASSERT(destBits[level]);
        ASSERT(sourceBits[level]);
        uint8_t * dest = (uint8_t *)destBits[level] + xa * dg.bytesPerBlock + ya * destPitch[level];
        const uint8_t * source = (const uint8_t *)sourceBits[level] + sya * sourcePitch[level] + sxa * sg.bytesPerBlock;
        Coord2u region = { (x1f - xa) * dg.block.x, (y1f - ya) * dg.block.y };
        plan.Run(dest, destPitch[level], source, sourcePitch[level], region);

        // The top and bottom strips span the full width, and the side strips just the rows
        // between, so corners are rebuilt once. Level 0 has no margins, as its edges are
        // block-aligned, which keeps the level above zero in these calls.
        if (ya > y0.whole)
            ImgBltRegenerateRect(destBits, destFormat, destDims, destPitch, dg.block, dg.bytesPerBlock, { x0.whole, y0.whole, x1c, ya }, level);
        if (y1c > y1f)
            ImgBltRegenerateRect(destBits, destFormat, destDims, destPitch, dg.block, dg.bytesPerBlock, { x0.whole, y1f, x1c, y1c }, level);
        if (xa > x0.whole && y1f > ya)
            ImgBltRegenerateRect(destBits, destFormat, destDims, destPitch, dg.block, dg.bytesPerBlock, { x0.whole, ya, xa, y1f }, level);
        if (x1c > x1f && y1f > ya)
            ImgBltRegenerateRect(destBits, destFormat, destDims, destPitch, dg.block, dg.bytesPerBlock, { x1f, ya, x1c, y1f }, level);

        if (++level == levels)
            break;
        x0.Halve();
        y0.Halve();
        sx.Halve();
        sy.Halve();
        x1f >>= 1;
        y1f >>= 1;
        x1c = (x1c + 1) >> 1;
        y1c = (y1c + 1) >> 1;
        // Leaving here or below, level already names the next level and the positions are already
        // halved for it, as the closing loop expects.
        if (x1f <= x0.whole || y1f <= y0.whole)
            break;
        if (!Aligned(x0, sx, dg.logX, sg.logX) || !Aligned(y0, sy, dg.logY, sg.logY))
            break;
    }

    // Levels the source no longer maps onto block for block come from the
    // destination's own finer level.
    uint32_t tx0 = x0.whole, ty0 = y0.whole;
    // Starts keep rounding down and ends up, so the rebuilt area covers all blocks the rectangle
    // touches. The order matters, as each level is made from the one just finished.
    for (; level < levels; ++level) {
        ImgBltRegenerateRect(destBits, destFormat, destDims, destPitch, dg.block, dg.bytesPerBlock, { tx0, ty0, x1c, y1c }, level);
        tx0 >>= 1;
        ty0 >>= 1;
        x1c = (x1c + 1) >> 1;
        y1c = (y1c + 1) >> 1;
    }
    plan.Finish(passCount);
}
