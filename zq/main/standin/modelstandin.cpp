// Stand-ins of the model calls that the agent view and the composite
// appearance make and the model library does not make yet: no model's data
// asks for anything, no effect takes a colour, and no model file holds an
// interface image (the composite then shows its fallback picture).
#include "engine/model/model.h"

uint32_t ModelGetDataFlags (HModel) {
    return 0;
}

void ModelSetTextureColor (HModel, unsigned, float, float, float, float) {
}

void ModelLoadUiTexture (const wchar_t[], HGrTexture * texture, uint32_t, HGrTexture * mask, uint32_t) {
    *texture = nullptr;
    *mask = nullptr;
}
