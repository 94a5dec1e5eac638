// Conversions between ARGB 8888 and the formats that are not block
// compressed, same-format copies, and the alpha blends onto packed
// destinations.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/math.h"
#include "base/rtl/mem.h"

#include <cstring>

namespace {

//----------------------------------------------------------------------------
// Reading a pixel as ARGB 8888 and writing ARGB 8888 as a pixel
//----------------------------------------------------------------------------

template <uint32_t F>
struct Pix;

template <>
struct Pix<GR_FORMAT_ARGB8888> {
    static constexpr unsigned BYTES = 4;
    static uint32_t Get (const uint8_t * p, const uint32_t *) { return ImgRead32(p); }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) { ImgWrite32(p, c); }
};
template <>
struct Pix<GR_FORMAT_XRGB8888> {
    static constexpr unsigned BYTES = 4;
    static uint32_t Get (const uint8_t * p, const uint32_t *) { return ImgRead32(p) | 0xFF000000; }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) { ImgWrite32(p, c); }
};
template <>
struct Pix<GR_FORMAT_ARGB4444> {
    static constexpr unsigned BYTES = 2;
    static uint32_t Get (const uint8_t * p, const uint32_t *) { return ImgFrom4444(ImgRead16(p)); }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) { ImgWrite16(p, ImgTo4444(c)); }
};
template <>
struct Pix<GR_FORMAT_ARGB1555> {
    static constexpr unsigned BYTES = 2;
    static uint32_t Get (const uint8_t * p, const uint32_t *) {
        uint32_t v = ImgRead16(p);
        return ImgArgb((v & 0x8000) ? 0xFF : 0, ImgUp8From5((v >> 10) & 0x1F), ImgUp8From5((v >> 5) & 0x1F), ImgUp8From5(v & 0x1F));
    }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) { ImgWrite16(p, ImgTo1555(c)); }
};
template <>
struct Pix<GR_FORMAT_RGB888> {
    static constexpr unsigned BYTES = 3;
    static uint32_t Get (const uint8_t * p, const uint32_t *) { return ImgArgb(0xFF, p[2], p[1], p[0]); }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) {
        p[0] = (uint8_t)ImgB(c);
        p[1] = (uint8_t)ImgG(c);
        p[2] = (uint8_t)ImgR(c);
    }
};
template <>
struct Pix<GR_FORMAT_RGB565> {
    static constexpr unsigned BYTES = 2;
    static uint32_t Get (const uint8_t * p, const uint32_t *) { return ImgFrom565(ImgRead16(p)); }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) { ImgWrite16(p, ImgTo565(c)); }
};
template <>
struct Pix<GR_FORMAT_RGB555> {
    static constexpr unsigned BYTES = 2;
    static uint32_t Get (const uint8_t * p, const uint32_t *) {
        uint32_t v = ImgRead16(p);
        return ImgArgb(0xFF, ImgUp8From5((v >> 10) & 0x1F), ImgUp8From5((v >> 5) & 0x1F), ImgUp8From5(v & 0x1F));
    }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) {
        ImgWrite16(p, (ImgDn5From8(ImgR(c)) << 10) | (ImgDn5From8(ImgG(c)) << 5) | ImgDn5From8(ImgB(c)));
    }
};
template <>
struct Pix<GR_FORMAT_R32F> {
    static constexpr unsigned BYTES = 4;
    static uint32_t Get (const uint8_t * p, const uint32_t *) {
        float v;
        memcpy(&v, p, 4);
        uint32_t grey = MathFloorPositive(v * 255) & 0xFF;
        return ImgArgb(0xFF, grey, grey, grey);
    }
};
template <>
struct Pix<GR_FORMAT_AL88> {
    static constexpr unsigned BYTES = 2;
    static uint32_t Get (const uint8_t * p, const uint32_t *) { return ImgArgb(p[1], p[0], p[0], p[0]); }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) {
        p[0] = (uint8_t)ImgLuminance(c);
        p[1] = (uint8_t)ImgA(c);
    }
};
template <>
struct Pix<GR_FORMAT_AL44> {
    static constexpr unsigned BYTES = 1;
    static uint32_t Get (const uint8_t * p, const uint32_t *) {
        uint32_t l = ImgUp8From4(p[0] & 0xF);
        return ImgArgb(ImgUp8From4(p[0] >> 4), l, l, l);
    }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) { p[0] = (uint8_t)((ImgDn4From8(ImgA(c)) << 4) | ImgDn4From8(ImgLuminance(c))); }
};
template <>
struct Pix<GR_FORMAT_AL8> {
    static constexpr unsigned BYTES = 1;
    static uint32_t Get (const uint8_t * p, const uint32_t *) { return ImgArgb(p[0], p[0], p[0], p[0]); }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) { p[0] = (uint8_t)ImgLuminance(c); }
};
template <>
struct Pix<GR_FORMAT_L8> {
    static constexpr unsigned BYTES = 1;
    static uint32_t Get (const uint8_t * p, const uint32_t *) { return ImgArgb(0xFF, p[0], p[0], p[0]); }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) { p[0] = (uint8_t)ImgLuminance(c); }
};
template <>
struct Pix<GR_FORMAT_A8> {
    static constexpr unsigned BYTES = 1;
    static uint32_t Get (const uint8_t * p, const uint32_t *) { return ((uint32_t)p[0] << 24) | 0xFFFFFF; }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) { p[0] = (uint8_t)ImgA(c); }
};
template <>
struct Pix<GR_FORMAT_P8> {
    static constexpr unsigned BYTES = 1;
    static uint32_t Get (const uint8_t * p, const uint32_t * palette) { return palette[p[0]]; }
    static void Put (uint8_t * p, uint32_t c, const uint8_t * inverse) { p[0] = ImgPalIndex(inverse, c); }
};
template <>
struct Pix<GR_FORMAT_VU88> {
    static constexpr unsigned BYTES = 2;
    static uint32_t Get (const uint8_t * p, const uint32_t *) {
        uint32_t r = (uint32_t)((int)(int8_t)p[0] + 128), g = (uint32_t)((int)(int8_t)p[1] + 128);
        return ImgArgb(0xFF, r, g, 0xFF);
    }
    static void Put (uint8_t * p, uint32_t c, const uint8_t *) {
        p[0] = (uint8_t)(int8_t)((int)ImgR(c) - 128);
        p[1] = (uint8_t)(int8_t)((int)ImgG(c) - 128);
    }
};

//----------------------------------------------------------------------------
// Row walks
//----------------------------------------------------------------------------

template <unsigned DB, unsigned SB, class F>
void Walk (uint8_t * dest, uint32_t destPitch, const uint8_t * source, uint32_t sourcePitch, const Coord2u * dims, F f) {
    for (uint32_t y = 0; y < dims->y; ++y) {
        uint8_t * d = dest;
        const uint8_t * s = source;
        for (uint32_t x = 0; x < dims->x; ++x, d += DB, s += SB)
            f(d, s);
        dest += destPitch;
        source += sourcePitch;
    }
}

template <unsigned BYTES>
void CopyBlt (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    uint32_t row = dims->x * BYTES;
    if (destPitch == row && sourcePitch == row) {
        MemCopy(dest, source, row * dims->y);
        return;
    }
    for (uint32_t y = 0; y < dims->y; ++y)
        MemCopy(dest + y * destPitch, source + y * sourcePitch, row);
}

template <uint32_t S>
void ExpandBlt (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t * sourcePalette, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<4, Pix<S>::BYTES>(dest, destPitch, source, sourcePitch, dims, [&] (uint8_t * d, const uint8_t * s) { ImgWrite32(d, Pix<S>::Get(s, sourcePalette)); });
}

template <uint32_t D>
void ReduceBlt (uint8_t * dest, const uint32_t *, const uint8_t * destInverse, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<Pix<D>::BYTES, 4>(dest, destPitch, source, sourcePitch, dims, [&] (uint8_t * d, const uint8_t * s) { Pix<D>::Put(d, ImgRead32(s), destInverse); });
}

// The direct conversions: exactly the expansion followed by the reduction,
// in one pass.
template <uint32_t D, uint32_t S>
void DirectBlt (uint8_t * dest, const uint32_t *, const uint8_t * destInverse, uint32_t destPitch, const uint8_t * source, const uint32_t * sourcePalette, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<Pix<D>::BYTES, Pix<S>::BYTES>(dest, destPitch, source, sourcePitch, dims, [&] (uint8_t * d, const uint8_t * s) { Pix<D>::Put(d, Pix<S>::Get(s, sourcePalette), destInverse); });
}

//----------------------------------------------------------------------------
// Blends
//----------------------------------------------------------------------------

uint32_t BlendRgb (uint32_t s, uint32_t d, uint32_t alpha) {
    uint32_t level = ImgBlendLevel(ImgA(s));
    return ImgArgb(alpha, ImgBlendChannel(level, ImgR(s), ImgR(d)), ImgBlendChannel(level, ImgG(s), ImgG(d)), ImgBlendChannel(level, ImgB(s), ImgB(d)));
}

uint32_t Max (uint32_t a, uint32_t b) {
    return a > b ? a : b;
}

// ARGB 8888 (and XRGB 8888, its top byte as alpha) over itself.
void Blend8888 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<4, 4>(dest, destPitch, source, sourcePitch, dims, [] (uint8_t * d, const uint8_t * s) {
        uint32_t sc = ImgRead32(s), dc = ImgRead32(d);
        ImgWrite32(d, BlendRgb(sc, dc, Max(ImgA(sc), ImgA(dc))));
    });
}

// ARGB 8888 over a packed destination: blend the colour, keep the larger
// alpha, write back in the destination's format.
template <uint32_t D>
void BlendOnto (uint8_t * dest, const uint32_t * destPalette, const uint8_t * destInverse, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<Pix<D>::BYTES, 4>(dest, destPitch, source, sourcePitch, dims, [&] (uint8_t * d, const uint8_t * s) {
        uint32_t sc = ImgRead32(s);
        uint32_t dc;
        if constexpr (D == GR_FORMAT_XRGB8888)
            dc = ImgRead32(d);
        else if constexpr (D == GR_FORMAT_AL8 || D == GR_FORMAT_L8)
            dc = ImgArgb(0, d[0], d[0], d[0]);
        else
            dc = Pix<D>::Get(d, destPalette);
        uint32_t out = BlendRgb(sc, dc, Max(ImgA(sc), ImgA(dc)));
        if constexpr (D == GR_FORMAT_A8)
            d[0] = (uint8_t)Max(d[0], ImgA(sc));
        else
            Pix<D>::Put(d, out, destInverse);
    });
}

void Blend4444 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    using P = Pix<GR_FORMAT_ARGB4444>;
    Walk<2, 2>(dest, destPitch, source, sourcePitch, dims, [] (uint8_t * d, const uint8_t * s) {
        uint32_t sc = P::Get(s, nullptr), dc = P::Get(d, nullptr);
        P::Put(d, BlendRgb(sc, dc, Max(ImgA(sc), ImgA(dc))), nullptr);
    });
}

void Blend1555 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<2, 2>(dest, destPitch, source, sourcePitch, dims, [] (uint8_t * d, const uint8_t * s) {
        if (s[1] & 0x80) {
            d[0] = s[0];
            d[1] = s[1];
        }
    });
}

void BlendAl88 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<2, 2>(dest, destPitch, source, sourcePitch, dims, [] (uint8_t * d, const uint8_t * s) {
        d[0] = (uint8_t)ImgBlendChannel(ImgBlendLevel(s[1]), s[0], d[0]);
        d[1] = (uint8_t)Max(s[1], d[1]);
    });
}

void BlendAl44 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<1, 1>(dest, destPitch, source, sourcePitch, dims, [] (uint8_t * d, const uint8_t * s) {
        uint32_t sa = ImgUp8From4(s[0] >> 4), sl = ImgUp8From4(s[0] & 0xF);
        uint32_t da = ImgUp8From4(d[0] >> 4), dl = ImgUp8From4(d[0] & 0xF);
        uint32_t l = ImgBlendChannel(ImgBlendLevel(sa), sl, dl);
        d[0] = (uint8_t)((ImgDn4From8(Max(sa, da)) << 4) | ImgDn4From8(l));
    });
}

void BlendAl8 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<1, 1>(dest, destPitch, source, sourcePitch, dims, [] (uint8_t * d, const uint8_t * s) { d[0] = (uint8_t)ImgBlendChannel(ImgBlendLevel(s[0]), s[0], d[0]); });
}

void BlendA8 (uint8_t * dest, const uint32_t *, const uint8_t *, uint32_t destPitch, const uint8_t * source, const uint32_t *, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<1, 1>(dest, destPitch, source, sourcePitch, dims, [] (uint8_t * d, const uint8_t * s) { d[0] = (uint8_t)Max(s[0], d[0]); });
}

void BlendP8 (uint8_t * dest, const uint32_t * destPalette, const uint8_t * destInverse, uint32_t destPitch, const uint8_t * source, const uint32_t * sourcePalette, uint32_t sourcePitch, const Coord2u * dims) {
    Walk<1, 1>(dest, destPitch, source, sourcePitch, dims, [&] (uint8_t * d, const uint8_t * s) {
        uint32_t c = sourcePalette[s[0]];
        if (ImgA(c) < 0x80)
            c = destPalette[d[0]];
        d[0] = ImgPalIndex(destInverse, c);
    });
}

//----------------------------------------------------------------------------
// Registrations
//----------------------------------------------------------------------------

// Same format on both sides.
const ImgBlitterProc s_copy8888(GR_FORMAT_ARGB8888, GR_FORMAT_ARGB8888, 0, CopyBlt<4>);
const ImgBlitterProc s_blend8888(GR_FORMAT_ARGB8888, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, Blend8888);
const ImgBlitterProc s_copyX888(GR_FORMAT_XRGB8888, GR_FORMAT_XRGB8888, 0, CopyBlt<4>);
const ImgBlitterProc s_blendX888(GR_FORMAT_XRGB8888, GR_FORMAT_XRGB8888, GR_BLT_ALPHA_BLEND, Blend8888);
const ImgBlitterProc s_copy4444(GR_FORMAT_ARGB4444, GR_FORMAT_ARGB4444, 0, CopyBlt<2>);
const ImgBlitterProc s_blend4444(GR_FORMAT_ARGB4444, GR_FORMAT_ARGB4444, GR_BLT_ALPHA_BLEND, Blend4444);
const ImgBlitterProc s_copy1555(GR_FORMAT_ARGB1555, GR_FORMAT_ARGB1555, 0, CopyBlt<2>);
const ImgBlitterProc s_blend1555(GR_FORMAT_ARGB1555, GR_FORMAT_ARGB1555, GR_BLT_ALPHA_BLEND, Blend1555);
const ImgBlitterProc s_copy888(GR_FORMAT_RGB888, GR_FORMAT_RGB888, 0, CopyBlt<3>);
const ImgBlitterProc s_blend888(GR_FORMAT_RGB888, GR_FORMAT_RGB888, GR_BLT_ALPHA_BLEND, CopyBlt<3>);
const ImgBlitterProc s_copy565(GR_FORMAT_RGB565, GR_FORMAT_RGB565, 0, CopyBlt<2>);
const ImgBlitterProc s_blend565(GR_FORMAT_RGB565, GR_FORMAT_RGB565, GR_BLT_ALPHA_BLEND, CopyBlt<2>);
const ImgBlitterProc s_copy555(GR_FORMAT_RGB555, GR_FORMAT_RGB555, 0, CopyBlt<2>);
const ImgBlitterProc s_blend555(GR_FORMAT_RGB555, GR_FORMAT_RGB555, GR_BLT_ALPHA_BLEND, CopyBlt<2>);
const ImgBlitterProc s_copyR32f(GR_FORMAT_R32F, GR_FORMAT_R32F, 0, CopyBlt<4>);
const ImgBlitterProc s_copyAl88(GR_FORMAT_AL88, GR_FORMAT_AL88, 0, CopyBlt<2>);
const ImgBlitterProc s_blendAl88(GR_FORMAT_AL88, GR_FORMAT_AL88, GR_BLT_ALPHA_BLEND, BlendAl88);
const ImgBlitterProc s_copyAl44(GR_FORMAT_AL44, GR_FORMAT_AL44, 0, CopyBlt<1>);
const ImgBlitterProc s_blendAl44(GR_FORMAT_AL44, GR_FORMAT_AL44, GR_BLT_ALPHA_BLEND, BlendAl44);
const ImgBlitterProc s_copyAl8(GR_FORMAT_AL8, GR_FORMAT_AL8, 0, CopyBlt<1>);
const ImgBlitterProc s_blendAl8(GR_FORMAT_AL8, GR_FORMAT_AL8, GR_BLT_ALPHA_BLEND, BlendAl8);
const ImgBlitterProc s_copyL8(GR_FORMAT_L8, GR_FORMAT_L8, 0, CopyBlt<1>);
const ImgBlitterProc s_blendL8(GR_FORMAT_L8, GR_FORMAT_L8, GR_BLT_ALPHA_BLEND, CopyBlt<1>);
const ImgBlitterProc s_copyA8(GR_FORMAT_A8, GR_FORMAT_A8, 0, CopyBlt<1>);
const ImgBlitterProc s_blendA8(GR_FORMAT_A8, GR_FORMAT_A8, GR_BLT_ALPHA_BLEND, BlendA8);
const ImgBlitterProc s_copyP8(GR_FORMAT_P8, GR_FORMAT_P8, 0, CopyBlt<1>);
const ImgBlitterProc s_blendP8(GR_FORMAT_P8, GR_FORMAT_P8, GR_BLT_ALPHA_BLEND, BlendP8);
const ImgBlitterProc s_copyVu88(GR_FORMAT_VU88, GR_FORMAT_VU88, 0, CopyBlt<2>);
const ImgBlitterProc s_blendVu88(GR_FORMAT_VU88, GR_FORMAT_VU88, GR_BLT_ALPHA_BLEND, CopyBlt<2>);

// To ARGB 8888.
const ImgBlitterProc s_fromX888(GR_FORMAT_ARGB8888, GR_FORMAT_XRGB8888, 0, DirectBlt<GR_FORMAT_ARGB8888, GR_FORMAT_XRGB8888>);
const ImgBlitterProc s_from4444(GR_FORMAT_ARGB8888, GR_FORMAT_ARGB4444, 0, ExpandBlt<GR_FORMAT_ARGB4444>);
const ImgBlitterProc s_from1555(GR_FORMAT_ARGB8888, GR_FORMAT_ARGB1555, 0, ExpandBlt<GR_FORMAT_ARGB1555>);
const ImgBlitterProc s_from888(GR_FORMAT_ARGB8888, GR_FORMAT_RGB888, 0, ExpandBlt<GR_FORMAT_RGB888>);
const ImgBlitterProc s_from565(GR_FORMAT_ARGB8888, GR_FORMAT_RGB565, 0, ExpandBlt<GR_FORMAT_RGB565>);
const ImgBlitterProc s_from555(GR_FORMAT_ARGB8888, GR_FORMAT_RGB555, 0, ExpandBlt<GR_FORMAT_RGB555>);
const ImgBlitterProc s_fromR32f(GR_FORMAT_ARGB8888, GR_FORMAT_R32F, 0, ExpandBlt<GR_FORMAT_R32F>);
const ImgBlitterProc s_fromAl88(GR_FORMAT_ARGB8888, GR_FORMAT_AL88, 0, ExpandBlt<GR_FORMAT_AL88>);
const ImgBlitterProc s_fromAl44(GR_FORMAT_ARGB8888, GR_FORMAT_AL44, 0, ExpandBlt<GR_FORMAT_AL44>);
const ImgBlitterProc s_fromAl8(GR_FORMAT_ARGB8888, GR_FORMAT_AL8, 0, ExpandBlt<GR_FORMAT_AL8>);
const ImgBlitterProc s_fromL8(GR_FORMAT_ARGB8888, GR_FORMAT_L8, 0, ExpandBlt<GR_FORMAT_L8>);
const ImgBlitterProc s_fromA8(GR_FORMAT_ARGB8888, GR_FORMAT_A8, 0, ExpandBlt<GR_FORMAT_A8>);
const ImgBlitterProc s_fromP8(GR_FORMAT_ARGB8888, GR_FORMAT_P8, 0, ExpandBlt<GR_FORMAT_P8>);
const ImgBlitterProc s_fromVu88(GR_FORMAT_ARGB8888, GR_FORMAT_VU88, 0, ExpandBlt<GR_FORMAT_VU88>);

// From ARGB 8888: reductions and blends onto packed formats.
const ImgBlitterProc s_toX888(GR_FORMAT_XRGB8888, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_XRGB8888>);
const ImgBlitterProc s_ontoX888(GR_FORMAT_XRGB8888, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_XRGB8888>);
const ImgBlitterProc s_to4444(GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_ARGB4444>);
const ImgBlitterProc s_onto4444(GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_ARGB4444>);
const ImgBlitterProc s_to1555(GR_FORMAT_ARGB1555, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_ARGB1555>);
const ImgBlitterProc s_onto1555(GR_FORMAT_ARGB1555, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_ARGB1555>);
const ImgBlitterProc s_to888(GR_FORMAT_RGB888, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_RGB888>);
const ImgBlitterProc s_onto888(GR_FORMAT_RGB888, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_RGB888>);
const ImgBlitterProc s_to565(GR_FORMAT_RGB565, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_RGB565>);
const ImgBlitterProc s_onto565(GR_FORMAT_RGB565, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_RGB565>);
const ImgBlitterProc s_to555(GR_FORMAT_RGB555, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_RGB555>);
const ImgBlitterProc s_onto555(GR_FORMAT_RGB555, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_RGB555>);
const ImgBlitterProc s_toAl88(GR_FORMAT_AL88, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_AL88>);
const ImgBlitterProc s_ontoAl88(GR_FORMAT_AL88, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_AL88>);
const ImgBlitterProc s_toAl44(GR_FORMAT_AL44, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_AL44>);
const ImgBlitterProc s_ontoAl44(GR_FORMAT_AL44, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_AL44>);
const ImgBlitterProc s_toAl8(GR_FORMAT_AL8, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_L8>);
const ImgBlitterProc s_ontoAl8(GR_FORMAT_AL8, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_AL8>);
const ImgBlitterProc s_toL8(GR_FORMAT_L8, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_L8>);
const ImgBlitterProc s_ontoL8(GR_FORMAT_L8, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_L8>);
const ImgBlitterProc s_toA8(GR_FORMAT_A8, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_A8>);
const ImgBlitterProc s_ontoA8(GR_FORMAT_A8, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_A8>);
const ImgBlitterProc s_toP8(GR_FORMAT_P8, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_P8>);
const ImgBlitterProc s_ontoP8(GR_FORMAT_P8, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND, BlendOnto<GR_FORMAT_P8>);
const ImgBlitterProc s_toVu88(GR_FORMAT_VU88, GR_FORMAT_ARGB8888, 0, ReduceBlt<GR_FORMAT_VU88>);

// Other direct pairs.
const ImgBlitterProc s_p8To888(GR_FORMAT_RGB888, GR_FORMAT_P8, 0, DirectBlt<GR_FORMAT_RGB888, GR_FORMAT_P8>);
const ImgBlitterProc s_a8To4444(GR_FORMAT_ARGB4444, GR_FORMAT_A8, 0, DirectBlt<GR_FORMAT_ARGB4444, GR_FORMAT_A8>);
const ImgBlitterProc s_l8To565(GR_FORMAT_RGB565, GR_FORMAT_L8, 0, DirectBlt<GR_FORMAT_RGB565, GR_FORMAT_L8>);

} // namespace

// Referenced by the registry so that the linker keeps these registrations.
void ImgBltPixRegistrations () {}
