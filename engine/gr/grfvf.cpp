// Vertex formats: strides, the general conversion, the registered fast
// converters, texture-coordinate transforms and packed normals.
#include "engine/gr/grfvf.h"

#include "engine/gr/grddi.h"
#include "engine/gr/grperf.h"

#include "base/rtl/err.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"

#include <cmath>
#include <cstring>

namespace {

constexpr unsigned s_strideLow[16] = { 0, 12, 4, 16, 12, 24, 16, 28, 4, 16, 8, 20, 16, 28, 20, 32 };
constexpr unsigned s_strideMid[8] = { 0, 12, 12, 24, 12, 24, 24, 36 };
constexpr unsigned s_strideTex[16] = { 0, 8, 8, 16, 8, 16, 16, 24, 8, 16, 16, 24, 16, 24, 24, 32 };

constexpr unsigned StrideOf (uint32_t format) {
    return s_strideLow[format & 0xf] + s_strideMid[(format >> 4) & 0x7] + s_strideTex[(format >> 8) & 0xf] + s_strideTex[(format >> 12) & 0xf];
}

inline __attribute__((always_inline)) void Read3 (const uint8_t * s, float v[3]) {
    std::memcpy(v, s, 12);
}
inline __attribute__((always_inline)) void Write3 (uint8_t * d, const float v[3]) {
    std::memcpy(d, v, 12);
}
inline __attribute__((always_inline)) void Rotate (const GrMatrix & m, const float in[3], float out[3]) {
    for (unsigned i = 0; i < 3; ++i)
        out[i] = m.m[i][0] * in[0] + m.m[i][1] * in[1] + m.m[i][2] * in[2];
}

// A unit vector as three bytes. v k + 1.5 is rounded to single precision
// (through memory: the x87 unit computes wider) and bits 15-22 of the
// float are the byte; k is 0x3efffff0, so -1, 0 and 1 give 0, 128 and 255.
inline __attribute__((always_inline)) uint32_t PackByte (float v) {
    constexpr float K = 0.49999952f;
    volatile float biased = v * K + 1.5f;
    float rounded = biased;
    uint32_t bits;
    std::memcpy(&bits, &rounded, 4);
    return (bits >> 15) & 0xff;
}

inline __attribute__((always_inline)) uint32_t PackUnit (float x, float y, float z) {
    return (PackByte(x) << 16) | (PackByte(y) << 8) | PackByte(z);
}

// One vertex of the general conversion. Inlined with constant formats it
// becomes a fast converter's body without per-component tests.
// The pointers do not alias: the matrices stay in registers while the
// vertex is written.
inline __attribute__((always_inline)) void ConvertVertex (uint8_t * __restrict d, const uint8_t * __restrict s, uint32_t df, uint32_t sf, const GrMatrix * __restrict matrices, bool transform) {
    const GrMatrix * m = nullptr;
    if (transform) {
        unsigned index = 0;
        if (sf & GR_FVF_GROUP) {
            uint32_t group;
            std::memcpy(&group, s + ((sf & GR_FVF_POSITION) ? 12 : 0), 4);
            index = group & 0xff;
        }
        m = &matrices[index];
    }
    // Position.
    if (sf & GR_FVF_POSITION) {
        if (df & GR_FVF_POSITION) {
            float p[3];
            Read3(s, p);
            if (transform) {
                float q[3];
                Rotate(*m, p, q);
                for (unsigned i = 0; i < 3; ++i)
                    p[i] = q[i] + m->m[i][3];
            }
            Write3(d, p);
        }
        s += 12;
    } else if (df & GR_FVF_POSITION) {
        std::memset(d, 0, 12);
    }
    if (df & GR_FVF_POSITION)
        d += 12;
    // Group.
    if (sf & GR_FVF_GROUP) {
        if (df & GR_FVF_GROUP)
            std::memcpy(d, s, 4);
        s += 4;
    } else if (df & GR_FVF_GROUP) {
        std::memset(d, 0, 4);
    }
    if (df & GR_FVF_GROUP)
        d += 4;
    // Normal; kept for a packed frame.
    float frame[3][3] = {};
    const uint32_t vectorBits[3] = { GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT };
    for (unsigned k = 0; k < 3; ++k) {
        uint32_t bit = vectorBits[k];
        if (k == 1) {
            // Diffuse sits between the normal and the tangent.
            if (sf & GR_FVF_DIFFUSE) {
                if (df & GR_FVF_DIFFUSE)
                    std::memcpy(d, s, 4);
                s += 4;
            } else if (df & GR_FVF_DIFFUSE) {
                std::memset(d, 0, 4);
            }
            if (df & GR_FVF_DIFFUSE)
                d += 4;
        }
        if (sf & bit) {
            float v[3];
            Read3(s, v);
            if (transform) {
                float r[3];
                Rotate(*m, v, r);
                v[0] = r[0];
                v[1] = r[1];
                v[2] = r[2];
            }
            frame[k][0] = v[0];
            frame[k][1] = v[1];
            frame[k][2] = v[2];
            if (df & bit)
                Write3(d, v);
            s += 12;
        } else if (df & bit) {
            std::memset(d, 0, 12);
        }
        if (df & bit)
            d += 12;
    }
    // Tangent frame.
    if (sf & GR_FVF_TANGENT_FRAME) {
        if (df & GR_FVF_TANGENT_FRAME)
            std::memcpy(d, s, 12);
        s += 12;
    } else if (df & GR_FVF_TANGENT_FRAME) {
        constexpr uint32_t VECTORS = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
        if ((sf & VECTORS) == VECTORS) {
            uint32_t words[3];
            for (unsigned k = 0; k < 3; ++k)
                words[k] = PackUnit(frame[k][0], frame[k][1], frame[k][2]);
            std::memcpy(d, words, 12);
        } else {
            std::memset(d, 0, 12);
        }
    }
    if (df & GR_FVF_TANGENT_FRAME)
        d += 12;
    // Texture-coordinate sets.
    for (unsigned t = 0; t < GR_FVF_TEXCOORD_SETS; ++t) {
        uint32_t bit = GR_FVF_TEXCOORD0 << t;
        if (sf & bit) {
            if (df & bit)
                std::memcpy(d, s, 8);
            s += 8;
        } else if (df & bit) {
            std::memset(d, 0, 8);
        }
        if (df & bit)
            d += 8;
    }
}

class CIGrFvfConverter {
public:
    THashLink<CIGrFvfConverter> m_link;
    uint32_t m_destFvf;
    uint32_t m_sourceFvf;
    uint32_t m_transform;

    CIGrFvfConverter(uint32_t destFvf, uint32_t sourceFvf, bool transform);
    virtual ~CIGrFvfConverter();
    virtual void Convert (uint8_t * dest, const uint8_t * destTerm, const uint8_t * source, unsigned count, const GrMatrix * matrices) const = 0;

    uint32_t GetKey () const { return Key(m_sourceFvf, m_destFvf, m_transform); }
    static uint32_t Key (uint32_t sourceFvf, uint32_t destFvf, uint32_t transform) {
        return (sourceFvf * 2) ^ (destFvf >> 4) ^ transform ^ destFvf;
    }
};

THash<CIGrFvfConverter> & Table () {
    static THash<CIGrFvfConverter> s_table(LinkOffsetOf(&CIGrFvfConverter::m_link), 8);
    return s_table;
}

CIGrFvfConverter::CIGrFvfConverter(uint32_t destFvf, uint32_t sourceFvf, bool transform)
    : m_destFvf(destFvf), m_sourceFvf(sourceFvf), m_transform(transform ? 1 : 0) {
    ASSERT(transform || (destFvf & GR_FVF_GROUP) || !(sourceFvf & GR_FVF_GROUP));
    Table().HashAdd(this, HashKeyDword(GetKey()));
}

CIGrFvfConverter::~CIGrFvfConverter() {
    Table().HashRemove(this);
}

template <uint32_t DF, uint32_t SF, bool T>
class TIGrFvfConverter : public CIGrFvfConverter {
public:
    TIGrFvfConverter()
        : CIGrFvfConverter(DF, SF, T) {}
    void Convert (uint8_t * dest, const uint8_t * destTerm, const uint8_t * source, unsigned count, const GrMatrix * matrices) const override {
        constexpr unsigned DEST_STRIDE = StrideOf(DF);
        constexpr unsigned SOURCE_STRIDE = StrideOf(SF);
        for (unsigned i = 0; i < count; ++i, dest += DEST_STRIDE, source += SOURCE_STRIDE)
            ConvertVertex(dest, source, DF, SF, matrices, T);
        ASSERT(dest == destTerm);
    }
};

const CIGrFvfConverter * FindConverter (uint32_t destFvf, uint32_t sourceFvf, bool transform) {
    uint32_t t = transform ? 1 : 0;
    THash<CIGrFvfConverter> & table = Table();
    const CIGrFvfConverter * found = table.HashFind(CIGrFvfConverter::Key(sourceFvf, destFvf, t));
    if (found && found->m_destFvf == destFvf && found->m_sourceFvf == sourceFvf && found->m_transform == t)
        return found;
    if (!found)
        return nullptr;
    // Another pair with the same key: look through them all.
    for (const CIGrFvfConverter * conv = table.HashHead(); conv; conv = table.HashNext(conv))
        if (conv->m_destFvf == destFvf && conv->m_sourceFvf == sourceFvf && conv->m_transform == t)
            return conv;
    return nullptr;
}

// The fast converters, in registration order.
TIGrFvfConverter<0x1, 0x5, false> s_conv1;
TIGrFvfConverter<0x5, 0x1, false> s_conv2;
TIGrFvfConverter<0x5, 0x7, true> s_conv3;
TIGrFvfConverter<0x101, 0x105, false> s_conv4;
TIGrFvfConverter<0x105, 0x101, false> s_conv5;
TIGrFvfConverter<0x105, 0x105, true> s_conv6;
TIGrFvfConverter<0x101, 0x103, true> s_conv7;
TIGrFvfConverter<0x105, 0x107, true> s_conv8;
TIGrFvfConverter<0x301, 0x305, false> s_conv9;
TIGrFvfConverter<0x305, 0x301, false> s_conv10;
TIGrFvfConverter<0x305, 0x305, true> s_conv11;
TIGrFvfConverter<0x305, 0x307, true> s_conv12;
TIGrFvfConverter<0x701, 0x705, false> s_conv13;
TIGrFvfConverter<0x705, 0x701, false> s_conv14;
TIGrFvfConverter<0x705, 0x705, true> s_conv15;
TIGrFvfConverter<0x705, 0x707, true> s_conv16;
TIGrFvfConverter<0xf01, 0xf05, false> s_conv17;
TIGrFvfConverter<0xf05, 0xf01, false> s_conv18;
TIGrFvfConverter<0xf05, 0xf05, true> s_conv19;
TIGrFvfConverter<0xf05, 0xf07, true> s_conv20;
TIGrFvfConverter<0x5, 0x105, false> s_conv21;
TIGrFvfConverter<0x5, 0x305, false> s_conv22;
TIGrFvfConverter<0x5, 0x705, false> s_conv23;
TIGrFvfConverter<0x5, 0xf05, false> s_conv24;
TIGrFvfConverter<0x5, 0x107, true> s_conv25;
TIGrFvfConverter<0x5, 0x307, true> s_conv26;
TIGrFvfConverter<0x5, 0x707, true> s_conv27;
TIGrFvfConverter<0x5, 0xf07, true> s_conv28;
TIGrFvfConverter<0x705, 0x105, false> s_conv29;
TIGrFvfConverter<0x705, 0x305, false> s_conv30;
TIGrFvfConverter<0x105, 0x305, false> s_conv31;
TIGrFvfConverter<0x705, 0x105, true> s_conv32;
TIGrFvfConverter<0x705, 0x305, true> s_conv33;
TIGrFvfConverter<0x105, 0x305, true> s_conv34;
TIGrFvfConverter<0x141, 0x135, false> s_conv35;
TIGrFvfConverter<0x341, 0x335, false> s_conv36;
TIGrFvfConverter<0x341, 0x337, true> s_conv37;
TIGrFvfConverter<0x343, 0x337, false> s_conv38;
TIGrFvfConverter<0x741, 0x735, false> s_conv39;
TIGrFvfConverter<0x741, 0x737, true> s_conv40;
TIGrFvfConverter<0x743, 0x737, false> s_conv41;
TIGrFvfConverter<0xf41, 0xf37, true> s_conv42;
TIGrFvfConverter<0xf43, 0xf37, false> s_conv43;
TIGrFvfConverter<0xf41, 0xf35, false> s_conv44;

} // namespace

unsigned GrFvfGetStride (uint32_t format) {
    return StrideOf(format);
}

void IGrFvfConvertGeneral (void * dest, uint32_t destFvf, const void * source, uint32_t sourceFvf, unsigned count, const GrMatrix matrices[], bool transform) {
    auto * d = static_cast<uint8_t *>(dest);
    auto * s = static_cast<const uint8_t *>(source);
    unsigned destStride = GrFvfGetStride(destFvf);
    unsigned sourceStride = GrFvfGetStride(sourceFvf);
    for (unsigned i = 0; i < count; ++i, d += destStride, s += sourceStride)
        ConvertVertex(d, s, destFvf, sourceFvf, matrices, transform);
}

unsigned IGrFvfGetConverters (GrFvfPair pairs[], unsigned capacity) {
    THash<CIGrFvfConverter> & table = Table();
    unsigned count = 0;
    for (const CIGrFvfConverter * conv = table.HashHead(); conv; conv = table.HashNext(conv), ++count)
        if (count < capacity)
            pairs[count] = { conv->m_destFvf, conv->m_sourceFvf, conv->m_transform != 0 };
    return count;
}

bool IGrFvfHasConverter (uint32_t destFvf, uint32_t sourceFvf, bool transform) {
    return FindConverter(destFvf, sourceFvf, transform) != nullptr;
}

void ConvertFvf (void * dest, unsigned destIndex, uint32_t destFvf, const void * source, uint32_t sourceFvf, unsigned count, const GrMatrix matrices[], bool transform) {
    unsigned stride = GrFvfGetStride(destFvf);
    auto * d = static_cast<uint8_t *>(dest) + destIndex * stride;
    if (!transform) {
        if (destFvf == sourceFvf) {
            MemMove(d, source, count * stride);
            return;
        }
        transform = (sourceFvf & GR_FVF_GROUP) && !(destFvf & GR_FVF_GROUP);
    } else {
        ASSERT(!transform || !(destFvf & GR_FVF_GROUP));
    }
    if (const CIGrFvfConverter * conv = FindConverter(destFvf, sourceFvf, transform)) {
        conv->Convert(d, d + count * stride, static_cast<const uint8_t *>(source), count, matrices);
        return;
    }
    IGrPerfWarn("ConvertFvf(): No fast path for conversion from 0x%x to 0x%x transform %s", sourceFvf, destFvf, transform ? "true" : "false");
    if (!count)
        return;
    IGrFvfConvertGeneral(d, destFvf, source, sourceFvf, count, matrices, transform);
}

void DdiConvertFvf (void * dest, uint32_t destFvf, const void * source, uint32_t sourceFvf, unsigned count, const GrMatrix * matrices) {
    ConvertFvf(dest, 0, destFvf, source, sourceFvf, count, matrices, false);
}

void DdiFvfComputePlaneValues (float * out, const void * vertices, uint32_t fvf, unsigned count, const GrPlane * planes) {
    unsigned stride = GrFvfGetStride(fvf);
    auto * v = static_cast<const uint8_t *>(vertices);
    unsigned groupOffset = (fvf & GR_FVF_POSITION) ? 12 : 0;
    for (unsigned i = 0; i < count; ++i, v += stride) {
        float p[3];
        std::memcpy(p, v, 12);
        const GrPlane * plane = planes;
        if (fvf & GR_FVF_GROUP) {
            uint32_t group;
            std::memcpy(&group, v + groupOffset, 4);
            plane = &planes[group];
        }
        out[i] = plane->nx * p[0] + plane->ny * p[1] + plane->nz * p[2] + plane->d;
    }
}

uint32_t GrFvfMake (bool hasNormal, unsigned texCoordSets, unsigned groupCount, unsigned * stride) {
    ASSERT(texCoordSets <= GR_FVF_TEXCOORD_SETS);
    uint32_t format = GR_FVF_POSITION | (((1u << texCoordSets) - 1) << 8);
    if (hasNormal)
        format |= GR_FVF_NORMAL;
    if (groupCount > 1)
        format |= GR_FVF_GROUP;
    if (stride)
        *stride = GrFvfGetStride(format);
    return format;
}

void GrFvfTransformTexCoord (void * vertices, unsigned first, uint32_t destFvf, unsigned texCoord, unsigned count, const GrMatrix & matrix) {
    ASSERT(texCoord < GR_FVF_TEXCOORD_COUNT(destFvf));
    unsigned stride = GrFvfGetStride(destFvf);
    if (!count || !stride)
        return;
    const auto & m = matrix.m;
    if (!matrix.flags && m[0][3] == 0 && m[1][3] == 0)
        return;
    unsigned offset = GrFvfGetStride(destFvf & ((GR_FVF_TEXCOORD0 << texCoord) - 1));
    auto * v = static_cast<uint8_t *>(vertices) + first * stride + offset;
    for (unsigned i = 0; i < count; ++i, v += stride) {
        float uv[2];
        std::memcpy(uv, v, 8);
        float u = uv[0];
        float w = uv[1];
        if (!matrix.flags) {
            uv[0] = u + m[0][3];
            uv[1] = w + m[1][3];
        } else if (matrix.flags == GR_MATRIX_SCALE) {
            uv[0] = m[0][0] * u + m[0][3];
            uv[1] = m[1][1] * w + m[1][3];
        } else {
            uv[0] = m[0][0] * u + m[0][1] * w + m[0][3];
            uv[1] = m[1][0] * u + m[1][1] * w + m[1][3];
        }
        std::memcpy(v, uv, 8);
    }
}

uint32_t GrFvfPackNormal (const MathVec3 & vector) {
    return PackUnit(vector.x, vector.y, vector.z);
}
