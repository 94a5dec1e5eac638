// Alpha unpacking: one half of the alpha range stretched over the whole.
#include "engine/gr/img/imglocal.h"

namespace {

THash<ImgUnpacker> & Unpackers () {
    static THash<ImgUnpacker> s_unpackers;
    return s_unpackers;
}

uint32_t UnpackerKey (uint32_t format, uint32_t lowHalf) {
    return lowHalf ? format << 1 : format;
}

uint32_t ExpandLow (uint32_t a) {
    return a >= 128 ? 255 : 2 * a;
}

uint32_t ExpandHigh (uint32_t a) {
    return a >= 128 ? 2 * (a - 128) : 0;
}

class UnpackArgb8888 : public ImgUnpacker {
public:
    using ImgUnpacker::ImgUnpacker;
    void Unpack (void * bits, const Coord2u * dims) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        for (uint32_t i = 0, n = dims->x * dims->y; i < n; ++i, p += 4)
            p[3] = (uint8_t)(lowHalf ? ExpandLow(p[3]) : ExpandHigh(p[3]));
    }
};

class UnpackDxt5 : public ImgUnpacker {
public:
    using ImgUnpacker::ImgUnpacker;
    void Unpack (void * bits, const Coord2u * dims) const override {
        uint8_t * p = static_cast<uint8_t *>(bits);
        uint32_t blocks = ((dims->x + 3) / 4) * ((dims->y + 3) / 4);
        for (uint32_t i = 0; i < blocks; ++i, p += 16) {
            if (!p[0])
                continue;
            uint32_t texels[16] = {};
            ImgDxtDecodeAlphaBlock(texels, p);
            for (uint32_t & t : texels) {
                uint32_t a = ImgA(t);
                t = (lowHalf ? ExpandLow(a) : ExpandHigh(a)) << 24;
            }
            uint32_t half[2];
            ImgDxtEncodeAlphaBlock(half, texels);
            ImgWrite32(p, half[0]);
            ImgWrite32(p + 4, half[1]);
        }
    }
};

class ImgUnpackArgb8888Low : public UnpackArgb8888 {
public:
    ImgUnpackArgb8888Low()
        : UnpackArgb8888(GR_FORMAT_ARGB8888, 1) {}
};
class ImgUnpackArgb8888High : public UnpackArgb8888 {
public:
    ImgUnpackArgb8888High()
        : UnpackArgb8888(GR_FORMAT_ARGB8888, 0) {}
};
class ImgUnpackDxt5Low : public UnpackDxt5 {
public:
    ImgUnpackDxt5Low()
        : UnpackDxt5(GR_FORMAT_DXT5, 1) {}
};
class ImgUnpackDxt5High : public UnpackDxt5 {
public:
    ImgUnpackDxt5High()
        : UnpackDxt5(GR_FORMAT_DXT5, 0) {}
};

const ImgUnpackArgb8888Low s_unpackArgb8888Low;
const ImgUnpackArgb8888High s_unpackArgb8888High;
const ImgUnpackDxt5Low s_unpackDxt5Low;
const ImgUnpackDxt5High s_unpackDxt5High;

} // namespace

ImgUnpacker::ImgUnpacker(uint32_t format_, uint32_t lowHalf_)
    : format(format_), lowHalf(lowHalf_), m_key(UnpackerKey(format_, lowHalf_)) {
    ImgRegistryAdd(Unpackers(), this, m_link, m_key);
}

ImgUnpacker::~ImgUnpacker() {
    Unpackers().HashRemove(this);
}

// Several unpackers share a key: the walk of the key's slot compares the
// format and the half too.
const ImgUnpacker * ImgUnpackerFind (uint32_t format, uint32_t lowHalf) {
    const THash<ImgUnpacker> & table = Unpackers();
    if (!table.HashSlotCount())
        return nullptr;
    uint32_t key = UnpackerKey(format, lowHalf);
    uint32_t hash = HashKeyDword(key);
    const TList<ImgUnpacker> & slot = table.m_slotListArray[hash & table.m_slotMask];
    for (const ImgUnpacker * u = slot.Head(); u; u = slot.ListNext(u)) {
        if (u->m_link.m_hash == hash && u->m_key == key && u->format == format && u->lowHalf == lowHalf)
            return u;
    }
    return nullptr;
}

void ImgUnpack (void * const levels[], uint32_t format, const Coord2u * dims, uint32_t levelCount, uint32_t lowHalf) {
    const ImgUnpacker * unpacker = ImgUnpackerFind(format, lowHalf);
    if (!unpacker) {
        ErrAssertFailed("unpack", __FILE__, __LINE__);
        return;
    }
    Coord2u d = *dims;
    for (uint32_t i = 0; i < levelCount; ++i) {
        unpacker->Unpack(levels[i], &d);
        d.x = d.x >> 1 ? d.x >> 1 : 1;
        d.y = d.y >> 1 ? d.y >> 1 : 1;
    }
}
