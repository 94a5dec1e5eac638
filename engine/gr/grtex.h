// Texture views: the objects behind HGrTexture handles.
//
// A view names one texture data object; several views and handles may
// share it. Runs on the thread that draws.
#pragma once

#include "engine/gr/gr.h"

// A new handle to the same texture: a new view on the same data for a
// modifiable texture (so that a later change through one handle copies the
// data first), else the same view.
[[nodiscard]] HGrTexture GrTextureDuplicate (HGrTexture texture);
