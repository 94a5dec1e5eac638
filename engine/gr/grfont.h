// Fonts: glyph ranges from font faces and files, measuring and text
// models.
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/math.h"

#include <cstdint>

// A new font of the face size {cell width, height}.
[[nodiscard]] HGrFont GrFontCreate (unsigned allLevels, const GrDims & face);
// The built-in default font; on an interactive thread only.
[[nodiscard]] HGrFont GrFontCreateDefault ();
// Adds the glyphs first..termChar - 1 from the named face or file.
void GrFontAddRange (HGrFont font, unsigned first, unsigned termChar, const wchar_t filename[]);
// {cell width, height}; the second is the line height.
void GrFontGetMetrics (GrDims * out, HGrFont font);
// How many of count characters fit into maxWidth at the height, and their
// width; at least one of the outputs must be given.
void GrFontMeasure (HGrFont font, const wchar_t text[], unsigned count, float maxWidth, float height, uint32_t flags, unsigned * outChars, float * outWidth);
// A model drawing count characters at the height from origin, clipped to
// clip; null when an argument is missing.
[[nodiscard]] HGrModel GrFontBuildModel (HGrFont font, const wchar_t text[], unsigned count, float height, const MathVec3 & origin, const MathRect & clip, uint32_t color, uint32_t flags);
