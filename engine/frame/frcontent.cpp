// The content part: the models of a frame's content layers.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/handle.h"

void CContent::AddModel(uint32_t layer, HGrModel model) {
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    m_models.ArrayAdd({ layer, model });
}

unsigned CContent::CountModels(uint32_t layer) const {
    unsigned count = 0;
    for (const FrameContentModel & entry : m_models)
        count += entry.layer == layer;
    return count;
}

void CContent::Teardown() {
    for (const FrameContentModel & entry : m_models)
        HandleClose(entry.model);
    m_models.ArraySetAlloc(0, 0);
}
