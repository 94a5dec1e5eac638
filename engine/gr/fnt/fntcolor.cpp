// Colour ramps: coverage to page pixels, plain and over black shadows,
// cached by format, colour and levels.
#include "engine/gr/fnt/fnt.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <cstddef>

static_assert(sizeof(FntRamp) == 17444);

namespace {

FFntRampConvertProc s_convertProc;

THash<FntRamp> & Cache () {
    static THash<FntRamp> s_cache((uint32_t)offsetof(FntRamp, m_link), 8);
    return s_cache;
}

uint32_t KeyOf (uint32_t format, uint32_t color, const uint8_t levels[4]) {
    uint32_t key = format;
    for (unsigned i = 0; i < 4; ++i)
        key += (color >> (8 * i)) & 0xFF;
    for (unsigned i = 0; i < 4; ++i)
        key += levels[i];
    return key;
}

// Each channel of a colour (blue, green, red) as ints.
struct Rgb {
    int c[3];
};

// From a to b as value runs over (from, to]: the levels only divide inside
// a range that holds values, so equal neighbouring levels are simply an
// empty range.
int Lerp (int a, int b, int value, int from, int to) {
    return a + (b - a) * (value - from) / (to - from);
}

void Build (FntRamp * ramp) {
    ASSERT(s_convertProc);
    int l0 = ramp->m_levels[0];
    int l1 = ramp->m_levels[1];
    int l2 = ramp->m_levels[2];
    int l3 = ramp->m_levels[3];
    ASSERT(l2);
    Rgb base;
    for (unsigned i = 0; i < 3; ++i)
        base.c[i] = (int)((ramp->m_color >> (8 * i)) & 0xFF);
    int a = (int)(ramp->m_color >> 24);
    int lowest = l1 < l2 ? l1 : l2;
    Rgb dark, high;
    for (unsigned i = 0; i < 3; ++i) {
        dark.c[i] = lowest * base.c[i] / l2;
        int o1 = base.c[(i + 1) % 3];
        int o2 = base.c[(i + 2) % 3];
        int h = (5 * base.c[i] + (o1 > o2 ? o1 : o2)) / 3;
        high.c[i] = h < 255 ? h : 255;
    }
    int alpha[256];
    Rgb colour[256];
    for (int i = 0; i < 256; ++i) {
        alpha[i] = i <= l0 ? 0 : (i < l1 ? Lerp(0, a, i, l0, l1) : a);
        for (unsigned k = 0; k < 3; ++k) {
            int v;
            if (i <= l1)
                v = dark.c[k];
            else if (i <= l2)
                v = Lerp(dark.c[k], base.c[k], i, l1, l2);
            else if (i < l3)
                v = Lerp(base.c[k], high.c[k], i, l2, l3);
            else
                v = high.c[k];
            colour[i].c[k] = v;
        }
    }
    auto pack = [] (int alphaValue, const int c[3]) {
        return (uint32_t)alphaValue << 24 | (uint32_t)c[2] << 16 | (uint32_t)c[1] << 8 | (uint32_t)c[0];
    };
    for (int i = 0; i < 256; ++i)
        ramp->m_ramp[FONT_RAMP_NORMAL + i] = s_convertProc(ramp->m_format, pack(alpha[i], colour[i].c));
    for (int r = 0; r < 16; ++r) {
        int s = alpha[16 * r];
        for (int i = 0; i < 256; ++i) {
            int t = (255 - s) * (255 - alpha[i]) / 255;
            int blended = 255 - t;
            int c[3] = { colour[i].c[0], colour[i].c[1], colour[i].c[2] };
            if (blended) {
                // The text colour over black.
                for (int & v : c)
                    v = v * alpha[i] / blended;
            }
            ramp->m_ramp[FONT_RAMP_BLENDED_BLACK + 256 * r + i] = s_convertProc(ramp->m_format, pack(blended, c));
        }
    }
    // No shadow is the plain ramp.
    for (unsigned index = 0; index < 256; ++index)
        ASSERT(ramp->m_ramp[index + FONT_RAMP_BLENDED_BLACK] == ramp->m_ramp[index + FONT_RAMP_NORMAL]);
    ramp->m_age = 0;
}

void Free (FntRamp * ramp) {
    Cache().HashRemove(ramp);
    ramp->~FntRamp();
    MemFree(ramp);
}

} // namespace

void FntRampSetConvertProc (FFntRampConvertProc proc) {
    s_convertProc = proc;
}

const uint32_t * FntRampGet (uint32_t format, uint32_t color, uint16_t l0l1, uint16_t l2l3) {
    uint8_t levels[4] = { (uint8_t)l0l1, (uint8_t)(l0l1 >> 8), (uint8_t)l2l3, (uint8_t)(l2l3 >> 8) };
    uint32_t key = KeyOf(format, color, levels);
    THash<FntRamp> & cache = Cache();
    // Several ramps may share a key: the match also needs every field.
    for (FntRamp * ramp = cache.HashHead(); ramp; ramp = cache.HashNext(ramp)) {
        if (ramp->m_link.m_hash == key && ramp->m_format == format && ramp->m_color == color && !MemCompare(ramp->m_levels, levels, 4)) {
            ramp->m_age = 0;
            return ramp->m_ramp;
        }
    }
    FntRamp * ramp = new (MemAlloc(sizeof(FntRamp), 0, __FILE__, __LINE__)) FntRamp;
    ramp->m_format = format;
    ramp->m_color = color;
    MemCopy(ramp->m_levels, levels, 4);
    Build(ramp);
    cache.HashAdd(ramp, key);
    return ramp->m_ramp;
}

void FntRampEndFrame (bool flush) {
    THash<FntRamp> & cache = Cache();
    for (FntRamp * ramp = cache.HashHead(); ramp;) {
        FntRamp * next = cache.HashNext(ramp);
        if (flush || ++ramp->m_age >= FONT_RAMP_MAX_AGE)
            Free(ramp);
        ramp = next;
    }
}

unsigned FntRampCount () {
    unsigned n = 0;
    THash<FntRamp> & cache = Cache();
    for (FntRamp * ramp = cache.HashHead(); ramp; ramp = cache.HashNext(ramp))
        ++n;
    return n;
}
