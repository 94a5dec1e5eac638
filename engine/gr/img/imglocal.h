// Shared by engine/gr/img/*.cpp only.
#pragma once

#include "engine/gr/img/img.h"

#include "base/rtl/err.h"
#include "base/rtl/math.h"

#include <cstdint>

// The largest block or level the layer lays out: one allocation's limit.
constexpr uint64_t IMG_MAX_BYTES = 0x7FFFFFFF;

// The dims of a level: level 0's halved per level, each at least 1.
inline Coord2u ImgLevelDims (const Coord2u & dims, uint32_t level) {
    Coord2u d = { level < 32 ? dims.x >> level : 0, level < 32 ? dims.y >> level : 0 };
    if (!d.x)
        d.x = 1;
    if (!d.y)
        d.y = 1;
    return d;
}

// The FourCC codes of the eight block formats, GR_FORMAT_DXT1 first, as
// ATEX and DDS files name them.
extern const char * const g_imgBlockFourCCs[8];

// ImgCalcLevelSize without the 2 GiB check, for the layout checks of
// foreign blocks.
uint64_t ImgCalcLevelSize64 (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t level);

// Channel width conversions.
inline uint32_t ImgUp8From4 (uint32_t a) {
    return g_imgPrecTable[IMG_PREC_UP_8_4 + a];
}
inline uint32_t ImgUp8From5 (uint32_t a) {
    return g_imgPrecTable[IMG_PREC_UP_8_5 + a];
}
inline uint32_t ImgUp8From6 (uint32_t a) {
    return g_imgPrecTable[IMG_PREC_UP_8_6 + a];
}
inline uint32_t ImgDn4From8 (uint32_t a) {
    return g_imgPrecTable[IMG_PREC_DN_4_8 + a];
}
inline uint32_t ImgDn5From8 (uint32_t a) {
    return g_imgPrecTable[IMG_PREC_DN_5_8 + a];
}
inline uint32_t ImgDn6From8 (uint32_t a) {
    return g_imgPrecTable[IMG_PREC_DN_6_8 + a];
}

// ARGB 8888 channel access.
inline uint32_t ImgA (uint32_t c) {
    return c >> 24;
}
inline uint32_t ImgR (uint32_t c) {
    return (c >> 16) & 0xFF;
}
inline uint32_t ImgG (uint32_t c) {
    return (c >> 8) & 0xFF;
}
inline uint32_t ImgB (uint32_t c) {
    return c & 0xFF;
}
inline uint32_t ImgArgb (uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// (R x 14443 + G x 46649 + B x 4701) >> 16; a grey gives itself back.
inline uint32_t ImgLuminance (uint32_t c) {
    return (ImgR(c) * 14443 + ImgG(c) * 46649 + ImgB(c) * 4701) >> 16;
}

// The 4-bit blend weight of an 8-bit alpha.
inline uint32_t ImgBlendLevel (uint32_t alpha) {
    return (alpha * 15 + 128) / 255;
}
inline uint32_t ImgBlendChannel (uint32_t level, uint32_t s, uint32_t d) {
    return g_alphaBlendTable[level][s] + g_alphaBlendTable[15 - level][d];
}

// The 5:6:5 reduction of an ARGB 8888 colour.
inline uint32_t ImgTo565 (uint32_t c) {
    return (ImgDn5From8(ImgR(c)) << 11) | (ImgDn6From8(ImgG(c)) << 5) | ImgDn5From8(ImgB(c));
}
inline uint32_t ImgFrom565 (uint32_t v) {
    return ImgArgb(0xFF, ImgUp8From5(v >> 11), ImgUp8From6((v >> 5) & 0x3F), ImgUp8From5(v & 0x1F));
}

inline uint32_t ImgTo4444 (uint32_t c) {
    return (ImgDn4From8(ImgA(c)) << 12) | (ImgDn4From8(ImgR(c)) << 8) | (ImgDn4From8(ImgG(c)) << 4) | ImgDn4From8(ImgB(c));
}
inline uint32_t ImgFrom4444 (uint32_t v) {
    return ImgArgb(ImgUp8From4(v >> 12), ImgUp8From4((v >> 8) & 0xF), ImgUp8From4((v >> 4) & 0xF), ImgUp8From4(v & 0xF));
}
inline uint32_t ImgTo1555 (uint32_t c) {
    return (ImgA(c) >= 0x80 ? 0x8000 : 0) | (ImgDn5From8(ImgR(c)) << 10) | (ImgDn5From8(ImgG(c)) << 5) | ImgDn5From8(ImgB(c));
}

// The inverse-table index of an ARGB 8888 colour for a P 8 destination.
inline uint8_t ImgPalIndex (const uint8_t * inverse, uint32_t c) {
    return ImgA(c) >= 0x80 ? inverse[ImgTo565(c)] : inverse[0x10000];
}

inline uint32_t ImgRead32 (const void * p) {
    const uint8_t * b = static_cast<const uint8_t *>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
}
inline uint32_t ImgRead16 (const void * p) {
    const uint8_t * b = static_cast<const uint8_t *>(p);
    return b[0] | (b[1] << 8);
}
inline void ImgWrite32 (void * p, uint32_t v) {
    uint8_t * b = static_cast<uint8_t *>(p);
    b[0] = (uint8_t)v;
    b[1] = (uint8_t)(v >> 8);
    b[2] = (uint8_t)(v >> 16);
    b[3] = (uint8_t)(v >> 24);
}
inline void ImgWrite16 (void * p, uint32_t v) {
    uint8_t * b = static_cast<uint8_t *>(p);
    b[0] = (uint8_t)v;
    b[1] = (uint8_t)(v >> 8);
}

//============================================================================
// Block coding helpers
//============================================================================

// The (alphaEnc, colorMode) pair and block bytes of a block format.
struct ImgDxtKind {
    uint32_t alphaEnc;
    uint32_t colorMode;
    uint32_t blockBytes;
};
ImgDxtKind ImgDxtKindOf (uint32_t format);

// Decodes a block of any block format into 16 texels as the conversions to
// other formats see it: DXTA white with its alpha, DXTN red from its alpha
// half.
void ImgDxtDecodeFormat (uint32_t texels[16], const void * block, uint32_t format);
// Encodes 16 texels (scratch) into a block of any block format; returns the
// words written.
uint32_t ImgDxtEncodeFormat (void * block, uint32_t texels[16], uint32_t format);

// The DXT encoder evaluates endpoint pairs four texels at a time where the
// processor has SSE2. Tests switch it off (false) to check the plain road,
// which makes the same blocks; returns the previous setting.
bool ImgDxtSetVectorEvaluation (bool on);

// The 48-bit index field of an interpolated half.
inline uint64_t ImgDxtInterpIndices (const uint8_t * half) {
    uint64_t v = 0;
    for (int i = 7; i >= 2; --i)
        v = (v << 8) | half[i];
    return v;
}
inline void ImgDxtSetInterpIndices (uint8_t * half, uint64_t v) {
    for (int i = 2; i < 8; ++i) {
        half[i] = (uint8_t)v;
        v >>= 8;
    }
}

//============================================================================
// Registries
//============================================================================

// Adds a self-registering object to its registry, which takes its link
// offset and its 8 slots from the first object.
template <class T>
void ImgRegistryAdd (THash<T> & registry, T * node, const THashLink<T> & link, uint32_t key) {
    if (registry.m_linkOffset == LINK_OFFSET_UNINIT) {
        registry.HashSetLinkOffset((uint32_t)((const uint8_t *)&link - (const uint8_t *)node));
        registry.HashSetSlotCount(8);
    }
    registry.HashAdd(node, HashKeyDword(key));
}

// The registered object of the key's slot that matches: same hash and key,
// and the fields the key packs all equal (TMatch(node) says so). Null when
// none, or before the first object registered.
template <class T, class TMatch>
const T * ImgRegistryFind (const THash<T> & registry, uint32_t key, TMatch match) {
    if (!registry.HashSlotCount())
        return nullptr;
    const uint32_t hash = HashKeyDword(key);
    const TList<T> & slot = registry.m_slotListArray[hash & registry.m_slotMask];
    for (const T * node = slot.Head(); node; node = slot.ListNext(node)) {
        if (node->m_link.m_hash == hash && node->m_key == key && match(*node))
            return node;
    }
    return nullptr;
}

// Empty functions of the files that hold only static registrations; the
// registries refer to them so that the linker keeps those files.
void ImgBltPixRegistrations ();
void ImgBltDxtRegistrations ();

// Walks every registered blitter (registry order).
const ImgBlitter * ImgBlitterFirst ();
const ImgBlitter * ImgBlitterNext (const ImgBlitter * blitter);

class ImgMipFilter {
public:
    uint32_t format;
    THashLink<ImgMipFilter> m_link;

    explicit ImgMipFilter(uint32_t format);
    virtual ~ImgMipFilter();
    ImgMipFilter(const ImgMipFilter &) = delete;
    ImgMipFilter & operator= (const ImgMipFilter &) = delete;

    virtual void ShrinkXY (void * dest, uint32_t destPitch, const Coord2u * destDims, const void * source, uint32_t sourcePitch) const = 0;
    virtual void ShrinkX (void * dest, uint32_t destPitch, const Coord2u * destDims, const void * source, uint32_t sourcePitch) const = 0;
    virtual void ShrinkY (void * dest, uint32_t destPitch, const Coord2u * destDims, const void * source, uint32_t sourcePitch) const = 0;

    uint32_t GetKey () const { return format; }
};
const ImgMipFilter * ImgMipFilterFind (uint32_t format);

class ImgFlipper {
public:
    uint32_t kind;
    uint32_t flipX;
    uint32_t flipY;
    uint32_t m_key;
    THashLink<ImgFlipper> m_link;

    ImgFlipper(uint32_t kind, uint32_t flipX, uint32_t flipY);
    virtual ~ImgFlipper();
    ImgFlipper(const ImgFlipper &) = delete;
    ImgFlipper & operator= (const ImgFlipper &) = delete;

    virtual void Flip (uint8_t * bits, const Coord2u & dims, uint32_t pitch) const = 0;

    uint32_t GetKey () const { return m_key; }
};
const ImgFlipper * ImgFlipperFind (uint32_t kind, uint32_t flipX, uint32_t flipY);

// A blitter whose conversion is a plain function; several registrations
// share one function.
using FImgBlt = void (*)(uint8_t * dest, const uint32_t * destPalette, const uint8_t * destInverse, uint32_t destPitch, const uint8_t * source, const uint32_t * sourcePalette, uint32_t sourcePitch, const Coord2u * dims);

class ImgBlitterProc : public ImgBlitter {
public:
    ImgBlitterProc(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags, FImgBlt proc)
        : ImgBlitter(destFormat, sourceFormat, bltFlags), m_proc(proc) {}
    void Blt (uint8_t * dest, const uint32_t * destPalette, const uint8_t * destInverse, uint32_t destPitch, const uint8_t * source, const uint32_t * sourcePalette, uint32_t sourcePitch, const Coord2u * dims) const override {
        m_proc(dest, destPalette, destInverse, destPitch, source, sourcePalette, sourcePitch, dims);
    }

private:
    FImgBlt m_proc;
};
