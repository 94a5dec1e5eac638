// Inside the model library: the debug displays and overlays
// (ModelSetDebugDisplay, ModelSetDebugOverlay, mdlapi.h).
#pragma once

#include "engine/model/mdlmodel.h"

#include <cstdint>

constexpr uint32_t MODEL_DEBUG_OVERLAY_KINDS = 10;

// The colour of display mode 2 for n submodels: white through green and
// yellow to red at 15 and more.
uint32_t IMdlDebugSubmodelColor (unsigned n);
// The vertex-group overlay's colour of a group of n bones: one white, two
// red, three green, four blue, repeating.
uint32_t IMdlDebugBoneCountColor (uint32_t n);
// Display mode 0 (the model's own materials), 1 (mip levels) or 2
// (submodel count); 0 for another mode or a model not built yet, which
// changes nothing.
int IMdlTexSetDebugDisplay (IModel * model, uint32_t mode);
// ModelSetDebugDisplay's worker: the display, then the fixed-material
// flag while mode 2 stands.
void IMdlTexSetDebugDisplayFlagged (IModel * model, uint32_t mode);
// ModelSetDebugOverlay's worker: the overlay closed, the kind stored and
// built (1..10; another kind builds nothing).
void IMdlTexSetEffectModel (IModel * model, uint32_t kind);
// After a rebuild: the overlay made again.
void IMdlTexRebuildEffectModel (IModel * model);
