// Models: submodels of geometry and material pairs, with their colours,
// world transform slots, render layer and bound view state.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grgeo.h"

#include <cstdint>

// A model of count (geometry, material) pairs; shown and colours may be
// null (all shown, white). Null when a handle does not resolve.
[[nodiscard]] HGrModel GrModelCreate (unsigned count, const HGrGeoset geosets[], const HGrMaterial materials[], const uint8_t shown[], const uint32_t colors[]);
void GrModelSetMaterial (HGrModel model, unsigned submodel, HGrMaterial material);
// The top byte of every submodel's colour.
void GrModelSetAlpha (HGrModel model, uint8_t alpha);
// The shown flag of every submodel.
void GrModelSetVisible (HGrModel model, bool shown);
// The word that names the model in diagnostics.
void GrModelSetDebugId (HGrModel model, uint32_t debugId);
// The render layer, 0 to 8.
void GrModelSetLayer (HGrModel model, uint32_t layer);
// Stores the current world matrix (transform stack 2) into a world slot.
void GrModelSetTransform (HGrModel model, unsigned slot);
// Binds the current view state (view and projection).
void GrModelBindTransform (HGrModel model);
void GrModelBindTransforms (unsigned count, const HGrModel models[]);

// Inside the graphics core, for the frame system's caches: each model's
// cached count goes up or down by 1.
void IGrModelCache (unsigned count, const HGrModel models[]);
void IGrModelUncache (unsigned count, const HGrModel models[]);
