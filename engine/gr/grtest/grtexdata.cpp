#include "engine/gr/grtest/grtexdata.h"

#include "engine/gr/grtest/grrecord.h"

unsigned CGrTestTextureData::s_live;

CGrTestTextureData::CGrTestTextureData(uint32_t flags, uint32_t format)
    : m_flags(flags), m_format(format), m_pixels(16, 0) {
    ++s_live;
}

CGrTestTextureData::~CGrTestTextureData() {
    --s_live;
}

void CGrTestTextureData::Attach(CIGrTextureView *, bool) {
    ++m_owners;
    HandleObjectAddRef();
}

void CGrTestTextureData::Detach(CIGrTextureView *) {
    --m_owners;
    HandleObjectRelease();
}

void CGrTestTextureData::ReleaseBits() {
    ++m_released;
}

CIGrTextureData * CGrTestTextureData::Clone(uint32_t flags) {
    auto * clone = new CGrTestTextureData(flags, m_format);
    clone->m_pixels = m_pixels;
    return clone;
}

void CGrTestTextureData::MakeReady(CIGrTextureView *) {
    ++m_ready;
}

int CGrTestTextureData::GetInfo(GrDims * dims, unsigned * levels, uint32_t * flags) {
    *dims = { 4, 4 };
    *levels = 1;
    *flags = m_flags;
    return 1;
}

HGrTexture GrTestTextureCreate (uint32_t flags, uint32_t format) {
    return IGrTextureCreateHandle(IGrTextureViewCreate(new CGrTestTextureData(flags, format), true));
}

CGrTestTextureData * GrTestTextureData (HGrTexture texture) {
    return static_cast<CGrTestTextureData *>(IGrTextureFromHandle(texture)->m_data);
}

HGrTexture GrRecordTextureCreate () {
    return GrTestTextureCreate();
}

uint32_t GrRecordTextureId (HGrTexture texture) {
    return IGrTextureGetId(IGrTextureFromHandle(texture));
}

unsigned GrRecordTextureReadyCount (HGrTexture texture) {
    return GrTestTextureData(texture)->m_ready;
}
