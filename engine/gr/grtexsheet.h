// Texture sheets: many small rectangles packed into one 2D texture, each
// handed out as a texture of its own that gives its rectangle back when
// it dies.
#pragma once

#include "engine/gr/gr.h"

#include <cstdint>

// A render-target sheet in ARGB 8888.
[[nodiscard]] HGrTextureSheet GrTextureSheetCreate (const GrDims & dims);
// The whole sheet as one texture.
[[nodiscard]] HGrTexture GrTextureSheetGetTexture (HGrTextureSheet sheet);
// A rectangle {x0, y0, x1, y1} of exactly dims, or null when none is free.
[[nodiscard]] HGrTexture GrTextureSheetReserve (HGrTextureSheet sheet, const GrDims & dims, uint32_t rect[4]);
// Whether a rectangle of dims would fit now; reserves nothing.
bool GrTextureSheetCanFit (HGrTextureSheet sheet, const GrDims & dims);
bool GrTextureSheetIsFull (HGrTextureSheet sheet);
