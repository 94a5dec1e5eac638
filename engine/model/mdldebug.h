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
// After a rebuild: the overlay made again.
void IMdlDebugRebuildOverlay (IModel * model);
