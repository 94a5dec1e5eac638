// Doubles of the texture views, with the interfaces the graphics core
// calls.
#include "engine/gr/grtest/grrecord.h"

#include "engine/gr/grid.h"
#include "engine/gr/grlocal.h"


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
