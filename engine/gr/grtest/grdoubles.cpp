// Doubles of the image services, the glyph cache and texture views, with
// the interfaces the graphics core calls.
#include "engine/gr/grtest/grrecord.h"

#include "engine/gr/grid.h"
#include "engine/gr/grlocal.h"

#include "base/rtl/err.h"

#include <cstring>

namespace {

struct FormatRow {
    const char * name;
    unsigned bits;
    uint32_t classification;
};

// The engine's pixel formats.
const FormatRow s_formats[] = {
    { "ARGB 8888", 32, 0xb2 },
    { "XRGB 8888", 32, 0x12 },
    { "ARGB 4444", 16, 0xb2 },
    { "ARGB 1555", 16, 0x72 },
    { "RGB 888", 24, 0x12 },
    { "RGB 565", 16, 0x12 },
    { "RGB 555", 16, 0x12 },
    { "R 32F", 32, 0x100 },
    { "AL 88", 16, 0x1a4 },
    { "AL 44", 8, 0x1a4 },
    { "AL 8", 8, 0x1a4 },
    { "L 8", 8, 0x104 },
    { "A 8", 8, 0xa2 },
    { "P 8", 8, 0x78 },
    { "VU 88", 16, 0x400 },
    { "DXT1", 4, 0x71 },
    { "DXT2", 8, 0xb1 },
    { "DXT3", 8, 0xb1 },
    { "DXT4", 8, 0xb1 },
    { "DXT5", 8, 0xb1 },
    { "DXTA", 4, 0xa1 },
    { "DXTL", 8, 0x11 },
    { "DXTN", 8, 0x201 },
};
constexpr uint32_t FORMATS = sizeof(s_formats) / sizeof(s_formats[0]);

std::vector<unsigned> s_fontUpkeeps;
std::vector<GrRecordedBlt> s_blts;

} // namespace

uint32_t ImgFmtClassify (uint32_t format) {
    ASSERT(format < FORMATS);
    return s_formats[format].classification;
}

unsigned ImgFmtGetBitCount (uint32_t format) {
    ASSERT(format < FORMATS);
    return s_formats[format].bits;
}

const char * ImgFmtGetName (uint32_t format) {
    ASSERT(format < FORMATS);
    return s_formats[format].name;
}

// Records the call; copies rows when the formats are equal.
void ImgBlt (void * const destLevels[], const uint32_t *, uint32_t destFormat, const unsigned destPitches[], const void * const sourceLevels[], const uint32_t *, uint32_t sourceFormat, const unsigned sourcePitches[], const GrDims & dims, unsigned levels, uint32_t, unsigned * steps) {
    s_blts.push_back({ destFormat, sourceFormat, destPitches[0], sourcePitches[0], dims });
    if (steps)
        *steps = 1;
    if (destFormat != sourceFormat || levels != 1)
        return;
    unsigned rowBytes = dims.x * ImgFmtGetBitCount(destFormat) / 8;
    for (unsigned y = 0; y < dims.y; ++y)
        std::memcpy(static_cast<uint8_t *>(destLevels[0]) + y * destPitches[0], static_cast<const uint8_t *>(sourceLevels[0]) + y * sourcePitches[0], rowBytes);
}

void FntCacheUpkeep (unsigned flag) {
    s_fontUpkeeps.push_back(flag);
}

const std::vector<unsigned> & GrRecordFontUpkeeps () {
    return s_fontUpkeeps;
}

const std::vector<GrRecordedBlt> & GrRecordBlts () {
    return s_blts;
}

class CIGrTextureView : public CIGrIdObject {
public:
    unsigned m_ready = 0;
    CIGrTextureView()
        : CIGrIdObject(DDI_ID_TEXTURE) {}
};

CIGrTextureView * IGrTextureFromHandle (HGrTexture texture) {
    return IGrIdFromHandleAs<CIGrTextureView>(texture, GR_KEY_TEXTURE, DDI_ID_TEXTURE);
}

uint32_t IGrTextureGetId (const CIGrTextureView * view) {
    return view->m_id;
}

void IGrTextureMakeReady (CIGrTextureView * view) {
    ++view->m_ready;
}

void IGrTextureAddRef (CIGrTextureView * view) {
    view->HandleObjectAddRef();
}

void IGrTextureRelease (CIGrTextureView * view) {
    view->HandleObjectRelease();
}

HGrTexture GrRecordTextureCreate () {
    return HandleCreateAs<HGrTexture>(new CIGrTextureView, "HGrTexture", GR_KEY_TEXTURE);
}

uint32_t GrRecordTextureId (HGrTexture texture) {
    return IGrTextureFromHandle(texture)->m_id;
}

unsigned GrRecordTextureReadyCount (HGrTexture texture) {
    return IGrTextureFromHandle(texture)->m_ready;
}
