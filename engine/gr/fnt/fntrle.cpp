// Glyph stream decoding, glyph records, drawing and profiles.
#include "engine/gr/fnt/fnt.h"

#include "base/rtl/err.h"

const uint8_t g_fntGreyTable[16] = { 0, 102, 121, 141, 151, 165, 175, 189, 198, 206, 214, 222, 231, 239, 247, 255 };

namespace {

// An accepted glyph is decoded again without a block end.
const uint8_t * const s_unchecked = reinterpret_cast<const uint8_t *>(~(uintptr_t)0);

bool Fail (FntRle * rle) {
    rle->m_damaged = 1;
    rle->m_spanCount = 0;
    rle->m_remaining = 0;
    return false;
}

bool ReadNibble (FntRle * rle, uint32_t * nibble) {
    if (rle->m_cur >= rle->m_end)
        return Fail(rle);
    if (!rle->m_phase) {
        *nibble = *rle->m_cur & 0xF;
        rle->m_phase = 1;
    } else {
        *nibble = *rle->m_cur >> 4;
        rle->m_phase = 0;
        ++rle->m_cur;
    }
    return true;
}

bool ReadNumber (FntRle * rle, uint32_t * value) {
    uint32_t n;
    if (!ReadNibble(rle, &n))
        return false;
    if (n < 8) {
        *value = n;
        return true;
    }
    uint32_t m;
    if (!ReadNibble(rle, &m))
        return false;
    *value = (n - 8) + 8 * m;
    return true;
}

// A run that outgrows the texels left is damage: it is refused as soon as
// it does, so an endless run stops there.
bool ReadRunLength (FntRle * rle, uint32_t * length) {
    uint32_t a;
    if (!ReadNibble(rle, &a))
        return false;
    uint32_t total = a + 1;
    while (a == 15) {
        if (total > rle->m_remaining)
            return Fail(rle);
        if (!ReadNibble(rle, &a))
            return false;
        total += a;
    }
    *length = total;
    return true;
}

bool LoadSpan (FntRle * rle) {
    uint32_t count;
    if (rle->m_rleType == FNT_RLE_TYPE_GREY) {
        uint32_t token;
        if (!ReadNibble(rle, &token))
            return false;
        rle->m_value = g_fntGreyTable[token];
        if (token == 0 || token == 15) {
            if (!ReadRunLength(rle, &count))
                return false;
        } else {
            count = 1;
        }
    } else {
        rle->m_value ^= 0xFF;
        if (!ReadRunLength(rle, &count))
            return false;
    }
    if (count > rle->m_remaining)
        return Fail(rle);
    rle->m_spanCount = count;
    return true;
}

// After texels of the current span were used: the next span when the
// span is done and texels remain.
bool Consumed (FntRle * rle, uint32_t count) {
    rle->m_spanCount -= count;
    rle->m_remaining -= count;
    if (!rle->m_spanCount && rle->m_remaining)
        return LoadSpan(rle);
    return true;
}

bool InitUnchecked (FntRle * rle, const uint8_t * data, const FntGlyph * glyph) {
    return FntRleInit(rle, data + glyph->m_offset, s_unchecked);
}

} // namespace

bool FntRleInit (FntRle * rle, const uint8_t * data, const uint8_t * end) {
    rle->m_cur = data;
    rle->m_phase = 0;
    rle->m_end = end;
    rle->m_damaged = 0;
    rle->m_remaining = 0;
    rle->m_spanCount = 0;
    rle->m_width = 0;
    rle->m_height = 0;
    uint32_t top, width, height, type;
    if (!ReadNumber(rle, &top) || !ReadNumber(rle, &width) || !ReadNumber(rle, &height) || !ReadNibble(rle, &type))
        return false;
    rle->m_top = top;
    rle->m_width = width + 1;
    rle->m_height = height + 1;
    rle->m_rleType = type;
    if (type != FNT_RLE_TYPE_BINARY && type != FNT_RLE_TYPE_GREY && type != FNT_RLE_TYPE_BINARY_INK)
        return Fail(rle);
    // The first flip of a binary stream gives its first run's value.
    rle->m_value = type == FNT_RLE_TYPE_BINARY ? 0xFF : 0;
    rle->m_remaining = rle->m_width * rle->m_height;
    return LoadSpan(rle);
}

bool FntRleReadPixel (FntRle * rle, uint8_t * value) {
    if (!rle->m_remaining)
        return false;
    ASSERT(rle->m_spanCount);
    *value = (uint8_t)rle->m_value;
    Consumed(rle, 1);
    return true;
}

bool FntRleReadSpan (FntRle * rle, uint8_t * value, uint32_t * count) {
    if (!rle->m_remaining)
        return false;
    ASSERT(rle->m_spanCount);
    ASSERT(rle->m_remaining >= rle->m_spanCount);
    *value = (uint8_t)rle->m_value;
    *count = rle->m_spanCount;
    Consumed(rle, rle->m_spanCount);
    return true;
}

bool FntRleSkip (FntRle * rle, uint32_t count) {
    bool all = count == FNT_RLE_SKIP_ALL;
    while (count && rle->m_remaining) {
        ASSERT(rle->m_spanCount);
        uint32_t advance = count < rle->m_spanCount ? count : rle->m_spanCount;
        ASSERT(advance <= rle->m_remaining);
        if (!all)
            count -= advance;
        if (!Consumed(rle, advance))
            return false;
    }
    return !rle->m_damaged && (all || !count);
}

const uint8_t * FntRleEnd (const FntRle * rle) {
    return rle->m_cur + rle->m_phase;
}

uint32_t FntGlyphInit (FntGlyph * glyph, const uint8_t * data, uint32_t bytes, uint32_t offset, uint32_t rangeIndex) {
    glyph->m_offset = offset;
    glyph->m_range = rangeIndex;
    glyph->m_profile = {};
    if (offset >= bytes)
        return 0;
    FntRle rle;
    if (!FntRleInit(&rle, data + offset, data + bytes) || !FntRleSkip(&rle, FNT_RLE_SKIP_ALL))
        return 0;
    return (uint32_t)(FntRleEnd(&rle) - (data + offset));
}

FntDims FntGlyphGetDims (const FntGlyph * glyph, const uint8_t * data) {
    FntRle rle;
    (void)InitUnchecked(&rle, data, glyph);
    return { rle.m_width, rle.m_height };
}

void FntGlyphDraw (const FntGlyph * glyph, uint8_t * dest, const uint8_t * data, uint32_t destPitch, const FntClip & clip) {
    FntRle rle;
    if (!InitUnchecked(&rle, data, glyph))
        return;
    uint32_t rowFirst = rle.m_top > clip.top ? rle.m_top : clip.top;
    uint32_t rowTerm = rle.m_top + rle.m_height < clip.bottom ? rle.m_top + rle.m_height : clip.bottom;
    uint32_t colTerm = rle.m_width < clip.right ? rle.m_width : clip.right;
    if (rowFirst >= rowTerm || clip.left >= colTerm)
        return;
    // Texels before the first row drawn.
    if (!FntRleSkip(&rle, (rowFirst - rle.m_top) * rle.m_width))
        return;
    uint8_t * row = dest + (rowFirst - clip.top) * destPitch;
    for (uint32_t r = rowFirst; r < rowTerm; ++r, row += destPitch) {
        uint32_t column = 0;
        while (column < rle.m_width) {
            uint8_t value;
            uint32_t count;
            uint32_t take = rle.m_width - column;
            value = (uint8_t)rle.m_value;
            count = rle.m_spanCount < take ? rle.m_spanCount : take;
            if (!count)
                return;
            if (value) {
                uint32_t first = column > clip.left ? column : clip.left;
                uint32_t term = column + count < colTerm ? column + count : colTerm;
                for (uint32_t c = first; c < term; ++c) {
                    uint8_t & texel = row[c - clip.left];
                    if (texel < value)
                        texel = value;
                }
            }
            column += count;
            FntRleSkip(&rle, count);
        }
    }
}

void FntProfileCompute (FntRle * rle, uint32_t top, int bottomMargin, uint32_t threshold, FntProfile * profile) {
    int cellHeight = (int)(top + rle->m_height) + bottomMargin;
    ASSERT(cellHeight > 0);
    int32_t left[4] = { -1, -1, -1, -1 };
    int32_t right[4] = { -1, -1, -1, -1 };
    for (uint32_t r = 0; r < rle->m_height; ++r) {
        // A bitmap taller than its cell keeps its lowest rows in the last
        // quarter.
        uint32_t q = 4 * (top + r) / (uint32_t)cellHeight;
        if (q > 3)
            q = 3;
        for (uint32_t c = 0; c < rle->m_width; ++c) {
            uint8_t value;
            if (!FntRleReadPixel(rle, &value))
                break;
            if (value < threshold)
                continue;
            if (left[q] < 0 || (int32_t)c < left[q])
                left[q] = (int32_t)c;
            if ((int32_t)c > right[q])
                right[q] = (int32_t)c;
        }
    }
    for (unsigned q = 0; q < 4; ++q) {
        if (left[q] < 0) {
            profile->m_left[q] = FNT_PROFILE_NO_INK;
            profile->m_width[q] = 0;
        } else {
            profile->m_left[q] = (uint32_t)left[q];
            profile->m_width[q] = (uint32_t)(right[q] - left[q] + 1);
        }
    }
    profile->m_valid = 1;
}

void FntGlyphComputeProfile (FntGlyph * glyph, const uint8_t * data, uint32_t cellHeight, uint32_t threshold, bool isLetter) {
    FntRle rle;
    (void)InitUnchecked(&rle, data, glyph);
    if (!isLetter) {
        for (unsigned q = 0; q < 4; ++q) {
            glyph->m_profile.m_left[q] = 0;
            glyph->m_profile.m_width[q] = rle.m_width;
        }
        glyph->m_profile.m_valid = 0;
        return;
    }
    int bottomMargin = (int)cellHeight - (int)rle.m_height - (int)rle.m_top;
    FntProfileCompute(&rle, rle.m_top, bottomMargin, threshold, &glyph->m_profile);
}
