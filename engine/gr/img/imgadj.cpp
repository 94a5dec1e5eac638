// Colour matrices and the per-format adjusters that apply them in place.
#include "engine/gr/img/imglocal.h"

#include <cmath>

namespace {

THash<ImgColorAdjuster> & Adjusters () {
    static THash<ImgColorAdjuster> s_adjusters;
    return s_adjusters;
}

// 16.16 fixed point, truncated toward zero; entries beyond the 32-bit range
// saturate instead of wrapping.
int32_t ToFixed (float v) {
    double f = std::trunc((double)v * 65536.0);
    if (!(f >= -2147483648.0))
        return f != f ? 0 : INT32_MIN;
    if (f > 2147483647.0)
        return INT32_MAX;
    return (int32_t)f;
}

// One 8-bit channel from a 16.16 accumulator. The sums are taken in 64 bits
// so that a large coefficient clamps rather than wraps.
uint32_t Channel (int64_t acc) {
    if (acc > 0xFFFFFF)
        acc = 0xFFFFFF;
    else if (acc < 0)
        acc = 0;
    return (uint32_t)(acc >> 16);
}

struct Bgr {
    uint32_t b;
    uint32_t g;
    uint32_t r;
};

Bgr Transform (const int32_t f[12], Bgr c) {
    int64_t b = c.b, g = c.g, r = c.r;
    return {
        Channel(b * f[0] + g * f[1] + r * f[2] + f[3]),
        Channel(b * f[4] + g * f[5] + r * f[6] + f[7]),
        Channel(b * f[8] + g * f[9] + r * f[10] + f[11]),
    };
}

uint32_t TransformGrey (const int32_t f[12], uint32_t l) {
    Bgr c = Transform(f, { l, l, l });
    return (c.r * 14443 + c.g * 46649 + c.b * 4701) >> 16;
}

// Bit replication of an n-bit code (4 <= n < 8) to 8 bits, and back.
uint32_t Widen (uint32_t v, uint32_t n) {
    return ((v << (8 - n)) | (v >> (2 * n - 8))) & 0xFF;
}
uint32_t Narrow (uint32_t v, uint32_t n) {
    return ((v + 1) * ((1u << n) - 1) + 128) >> 8;
}

// A 16-bit pixel whose blue, green and red fields are bw, gw and rw bits
// wide from bit 0 up.
uint32_t Transform16 (const int32_t f[12], uint32_t v, uint32_t bw, uint32_t gw, uint32_t rw) {
    uint32_t bm = (1u << bw) - 1, gm = (1u << gw) - 1, rm = (1u << rw) - 1;
    Bgr c = { Widen(v & bm, bw), Widen((v >> bw) & gm, gw), Widen((v >> (bw + gw)) & rm, rw) };
    c = Transform(f, c);
    return Narrow(c.b, bw) | (Narrow(c.g, gw) << bw) | (Narrow(c.r, rw) << (bw + gw));
}

uint32_t Transform565 (const int32_t f[12], uint32_t v) {
    return Transform16(f, v, 5, 6, 5);
}

uint32_t Transform8888 (const int32_t f[12], uint32_t v) {
    Bgr c = Transform(f, { ImgB(v), ImgG(v), ImgR(v) });
    return (v & 0xFF000000) | (c.r << 16) | (c.g << 8) | c.b;
}

uint32_t PixelCount (const Coord2u & dims) {
    return dims.x * dims.y;
}

uint32_t BlockCount (const Coord2u & dims) {
    return ((dims.x + 3) / 4) * ((dims.y + 3) / 4);
}

class Adjuster32 : public ImgColorAdjuster {
public:
    using ImgColorAdjuster::ImgColorAdjuster;
    void Adjust (void * bits, const Coord2u & dims, const int32_t f[12]) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        for (uint32_t i = 0, n = PixelCount(dims); i < n; ++i, p += 4)
            ImgWrite32(p, Transform8888(f, ImgRead32(p)));
    }
};

// 16-bit pixels: keep holds the bits kept as they are (alpha), the fields
// below it are transformed; RGB 555 keeps nothing, so bit 15 becomes 0.
class Adjuster16 : public ImgColorAdjuster {
public:
    Adjuster16(uint32_t format, uint32_t bw, uint32_t gw, uint32_t rw, uint32_t keep)
        : ImgColorAdjuster(format), m_bw(bw), m_gw(gw), m_rw(rw), m_keep(keep) {}
    void Adjust (void * bits, const Coord2u & dims, const int32_t f[12]) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        for (uint32_t i = 0, n = PixelCount(dims); i < n; ++i, p += 2) {
            uint32_t v = ImgRead16(p);
            ImgWrite16(p, (v & m_keep) | Transform16(f, v, m_bw, m_gw, m_rw));
        }
    }

private:
    uint32_t m_bw, m_gw, m_rw, m_keep;
};

class Adjuster888 : public ImgColorAdjuster {
public:
    using ImgColorAdjuster::ImgColorAdjuster;
    void Adjust (void * bits, const Coord2u & dims, const int32_t f[12]) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        for (uint32_t i = 0, n = PixelCount(dims); i < n; ++i, p += 3) {
            Bgr c = Transform(f, { p[0], p[1], p[2] });
            p[0] = (uint8_t)c.b;
            p[1] = (uint8_t)c.g;
            p[2] = (uint8_t)c.r;
        }
    }
};

class AdjusterAl88 : public ImgColorAdjuster {
public:
    using ImgColorAdjuster::ImgColorAdjuster;
    void Adjust (void * bits, const Coord2u & dims, const int32_t f[12]) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        for (uint32_t i = 0, n = PixelCount(dims); i < n; ++i, p += 2)
            p[0] = (uint8_t)TransformGrey(f, p[0]);
    }
};

class AdjusterAl44 : public ImgColorAdjuster {
public:
    using ImgColorAdjuster::ImgColorAdjuster;
    void Adjust (void * bits, const Coord2u & dims, const int32_t f[12]) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        for (uint32_t i = 0, n = PixelCount(dims); i < n; ++i, ++p)
            *p = (uint8_t)((*p & 0xF0) | Narrow(TransformGrey(f, Widen(*p & 0xF, 4)), 4));
    }
};

// AL 8 and L 8: for AL 8 the alpha is the same byte and changes with it.
class AdjusterGrey8 : public ImgColorAdjuster {
public:
    using ImgColorAdjuster::ImgColorAdjuster;
    void Adjust (void * bits, const Coord2u & dims, const int32_t f[12]) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        for (uint32_t i = 0, n = PixelCount(dims); i < n; ++i, ++p)
            *p = (uint8_t)TransformGrey(f, *p);
    }
};

// Transforms both end colours of a colour half and keeps the half's form.
// A four-colour half (colour 0 > colour 1) whose new ends meet gets index
// word 0; reversed ends are exchanged with every index's low bit flipped
// (0 and 1, 2 and 3 change places). A three-colour half keeps colour 0 <=
// colour 1, exchanging only indices 0 and 1, so that the midpoint and the
// transparent index 3 stay where they are.
void AdjustColorHalf (uint8_t * half, const int32_t f[12]) {
    uint32_t old0 = ImgRead16(half), old1 = ImgRead16(half + 2);
    uint32_t new0 = Transform565(f, old0), new1 = Transform565(f, old1);
    uint32_t indices = ImgRead32(half + 4);
    uint32_t c0 = new0, c1 = new1;
    if (old0 > old1) {
        if (new0 == new1) {
            indices = 0;
        } else if (new0 < new1) {
            c0 = new1;
            c1 = new0;
            indices ^= 0x55555555;
        }
    } else if (new0 >= new1) {
        c0 = new1;
        c1 = new0;
        // Indices whose high bit is 0 (0 and 1) flip their low bit.
        indices ^= ~(indices >> 1) & 0x55555555;
    }
    ImgWrite16(half, c0);
    ImgWrite16(half + 2, c1);
    ImgWrite32(half + 4, indices);
}

class AdjusterDxt1 : public ImgColorAdjuster {
public:
    using ImgColorAdjuster::ImgColorAdjuster;
    void Adjust (void * bits, const Coord2u & dims, const int32_t f[12]) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        for (uint32_t i = 0, n = BlockCount(dims); i < n; ++i, p += 8)
            AdjustColorHalf(p, f);
    }
};

// DXT2 to DXT5 decode their colour half as DXT1 does, the three-colour form
// included, so the same fix-up keeps every texel; the alpha half stays.
class AdjusterDxt25 : public ImgColorAdjuster {
public:
    using ImgColorAdjuster::ImgColorAdjuster;
    void Adjust (void * bits, const Coord2u & dims, const int32_t f[12]) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        for (uint32_t i = 0, n = BlockCount(dims); i < n; ++i, p += 16)
            AdjustColorHalf(p + 8, f);
    }
};

// DXTL blocks are decoded, adjusted texel by texel and encoded again.
class AdjusterDxtl : public ImgColorAdjuster {
public:
    using ImgColorAdjuster::ImgColorAdjuster;
    void Adjust (void * bits, const Coord2u & dims, const int32_t f[12]) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        for (uint32_t i = 0, n = BlockCount(dims); i < n; ++i, p += 16) {
            uint32_t texels[16];
            ImgDxtDecodeBlock(texels, p, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_LUMINANCE);
            for (uint32_t & t : texels)
                t = Transform8888(f, t);
            uint32_t words[4], count;
            ImgDxtEncodeBlock(words, &count, texels, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_LUMINANCE);
            for (uint32_t k = 0; k < count; ++k)
                ImgWrite32(p + 4 * k, words[k]);
        }
    }
};

const Adjuster32 s_adjArgb8888(GR_FORMAT_ARGB8888);
const Adjuster32 s_adjXrgb8888(GR_FORMAT_XRGB8888);
const Adjuster16 s_adjArgb4444(GR_FORMAT_ARGB4444, 4, 4, 4, 0xF000);
const Adjuster16 s_adjArgb1555(GR_FORMAT_ARGB1555, 5, 5, 5, 0x8000);
const Adjuster888 s_adjRgb888(GR_FORMAT_RGB888);
const Adjuster16 s_adjRgb565(GR_FORMAT_RGB565, 5, 6, 5, 0);
const Adjuster16 s_adjRgb555(GR_FORMAT_RGB555, 5, 5, 5, 0);
const AdjusterAl88 s_adjAl88(GR_FORMAT_AL88);
const AdjusterAl44 s_adjAl44(GR_FORMAT_AL44);
const AdjusterGrey8 s_adjAl8(GR_FORMAT_AL8);
const AdjusterGrey8 s_adjL8(GR_FORMAT_L8);
const AdjusterDxt1 s_adjDxt1(GR_FORMAT_DXT1);
const AdjusterDxt25 s_adjDxt2(GR_FORMAT_DXT2);
const AdjusterDxt25 s_adjDxt3(GR_FORMAT_DXT3);
const AdjusterDxt25 s_adjDxt4(GR_FORMAT_DXT4);
const AdjusterDxt25 s_adjDxt5(GR_FORMAT_DXT5);
const AdjusterDxtl s_adjDxtl(GR_FORMAT_DXTL);

// The matrix of an affine map given as its 3 x 3 part and offsets.
ImgColorMatrix Affine (const float rows[3][3], const float offsets[3]) {
    ImgColorMatrix a;
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 3; ++c)
            a.m[r][c] = rows[r][c];
        a.m[r][3] = offsets[r];
    }
    return a;
}

} // namespace

ImgColorAdjuster::ImgColorAdjuster(uint32_t format_)
    : format(format_) {
    ImgRegistryAdd(Adjusters(), this, m_link, format);
}

ImgColorAdjuster::~ImgColorAdjuster() {
    Adjusters().HashRemove(this);
}

const ImgColorAdjuster * ImgColorAdjusterFind (uint32_t format) {
    const ImgColorAdjuster * adj = Adjusters().HashFind(format);
    return adj && adj->format == format ? adj : nullptr;
}

void ImgColorMatrixToFixed (int32_t fixed[12], const ImgColorMatrix & matrix) {
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 4; ++c)
            fixed[4 * r + c] = ToFixed(matrix.m[r][c]);
    }
}

void ImgAdjustColor (void * const bits[], uint32_t format, const Coord2u & dims, uint32_t levels, const ImgColorMatrix * matrix) {
    ASSERT(ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE));
    ASSERT(!(ImgFmtClassify(format) & IMG_FMT_PALETTED));
    ASSERT(levels);
    ASSERT(matrix);
    const ImgColorAdjuster * adj = ImgColorAdjusterFind(format);
    ASSERT(adj);
    int32_t fixed[12];
    ImgColorMatrixToFixed(fixed, *matrix);
    Coord2u d = dims;
    for (uint32_t i = 0; i < levels; ++i) {
        adj->Adjust(bits[i], d, fixed);
        d.x = d.x / 2 ? d.x / 2 : 1;
        d.y = d.y / 2 ? d.y / 2 : 1;
    }
}

void ImgColorMatrixIdentity (ImgColorMatrix * matrix) {
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 4; ++c)
            matrix->m[r][c] = r == c ? 1.0f : 0.0f;
    }
}

void ImgColorMatrixConcat (const ImgColorMatrix & a, ImgColorMatrix * matrix) {
    const ImgColorMatrix m = *matrix;
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 4; ++c) {
            float v = a.m[r][0] * m.m[0][c] + a.m[r][1] * m.m[1][c] + a.m[r][2] * m.m[2][c];
            if (c == 3)
                v += a.m[r][3];
            matrix->m[r][c] = v;
        }
    }
}

void ImgColorMatrixChannelBrightness (float blueBrightness, float greenBrightness, float redBrightness, float contrast, ImgColorMatrix * matrix) {
    const float k = contrast;
    const float rows[3][3] = { { k, 0, 0 }, { 0, k, 0 }, { 0, 0, k } };
    const float offsets[3] = {
        (2 * blueBrightness + 1 - k) * 128,
        (2 * greenBrightness + 1 - k) * 128,
        (2 * redBrightness + 1 - k) * 128,
    };
    ImgColorMatrixConcat(Affine(rows, offsets), matrix);
}

void ImgColorMatrixBrightnessContrast (float brightness, float contrast, ImgColorMatrix * matrix) {
    ImgColorMatrixChannelBrightness(brightness, brightness, brightness, contrast, matrix);
}

void ImgColorMatrixScale (float blueScale, float greenScale, float redScale, ImgColorMatrix * matrix) {
    const float rows[3][3] = { { blueScale, 0, 0 }, { 0, greenScale, 0 }, { 0, 0, redScale } };
    const float offsets[3] = { 0, 0, 0 };
    ImgColorMatrixConcat(Affine(rows, offsets), matrix);
}

void ImgColorMatrixHsv (float angle, float saturation, float value, ImgColorMatrix * matrix) {
    // Rows u, v (the two colour axes) and w (the grey axis).
    const float t[3][3] = {
        { 0.707107f, 0, -0.707107f },
        { -0.408248f, 0.816497f, -0.408248f },
        { 0.57735f, 0.57735f, 0.57735f },
    };
    float tt[3][3];
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 3; ++c)
            tt[r][c] = t[c][r];
    }
    const float s = saturation, cs = std::cos(angle), sn = std::sin(angle);
    const float rot[3][3] = { { s * cs, s * sn, 0 }, { -s * sn, s * cs, 0 }, { 0, 0, value } };
    const float none[3] = { 0, 0, 0 };
    ImgColorMatrixConcat(Affine(t, none), matrix);
    ImgColorMatrixConcat(Affine(rot, none), matrix);
    ImgColorMatrixConcat(Affine(tt, none), matrix);
}
