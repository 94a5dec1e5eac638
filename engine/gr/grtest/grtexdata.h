// For the graphics core's tests: texture data of the test tree behind real
// texture views, with a pixel array that clones copy and counters of what
// the views and the back end asked of it.
#pragma once

#include "engine/gr/grlocal.h"

#include <vector>

class CGrTestTextureData : public CIGrTextureData {
public:
    static unsigned s_live;

    uint32_t m_flags;
    uint32_t m_format;
    std::vector<uint32_t> m_pixels;
    unsigned m_owners = 0;
    unsigned m_ready = 0;
    unsigned m_released = 0;
    bool m_loaded = true;

    CGrTestTextureData(uint32_t flags, uint32_t format);
    ~CGrTestTextureData() override;

    void Attach (CIGrTextureView * view, bool readOnly) override;
    void Detach (CIGrTextureView * view) override;
    void ReleaseBits () override;
    CIGrTextureData * Clone (uint32_t flags) override;
    void MakeReady (CIGrTextureView * view) override;
    int GetInfo (GrDims * dims, unsigned * levels, uint32_t * flags) override;
    uint32_t GetFlags () const override { return m_flags; }
    uint32_t GetFormat () override { return m_format; }
    uint32_t GetTextureType () const override { return DDI_TEXTURE_2D; }
    bool IsLoaded () override { return m_loaded; }
    bool IsSoleView (CIGrTextureView *) override { return m_owners <= 1; }
    bool Save (const wchar_t[]) override { return false; }
};

// A handle on a new view of new test data.
HGrTexture GrTestTextureCreate (uint32_t flags = 0, uint32_t format = 0);
CGrTestTextureData * GrTestTextureData (HGrTexture texture);
