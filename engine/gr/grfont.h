// Fonts and text models.
//
// A font is a set of bitmap glyph ranges, each in its own file (or, for
// the built-in font, in the program), holding 8-bit coverage. Building
// text lays it out, rasterises it at the requested height, packs the
// images into shared 256 x 256 pages of 4 bits a channel and returns a
// model of textured quads that the caller draws like any model. A range
// file is read on first use and dropped after five minutes of disuse; a
// file that is missing or damaged is logged once and its characters then
// only advance.
//
// Everything here runs on the thread that draws. Misuse ends in
// assertions.
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/math.h"

#include <cstdint>

// Text flags: one more pixel between glyphs; an underscore marks (and
// underlines) the next character; a line through or under the text.
constexpr uint32_t GR_FONT_HEAVY = 0x1;
constexpr uint32_t GR_FONT_ESCAPES = 0x2;
constexpr uint32_t GR_FONT_STRIKE = 0x80;
constexpr uint32_t GR_FONT_UNDERLINE = 0x100;

// A new font of the face size {cell width, height}; with allLevels its
// coverage levels all come from its glyphs.
[[nodiscard]] HGrFont GrFontCreate (unsigned allLevels, const GrDims & face);
// The built-in default font.
[[nodiscard]] HGrFont GrFontCreateDefault ();
// Adds the glyphs first..termChar - 1 from the named file.
void GrFontAddRange (HGrFont font, unsigned first, unsigned termChar, const wchar_t filename[]);
// {cell width, height}; {0, 0} for a bad handle.
void GrFontGetMetrics (GrDims * out, HGrFont font);
// How many of count characters fit into maxWidth at the height, and their
// width; at least one of the outputs must be given.
void GrFontMeasure (HGrFont font, const wchar_t text[], unsigned count, float maxWidth, float height, uint32_t flags, unsigned * outChars, float * outWidth);
// A model drawing count characters at the height from origin, clipped to
// clip; null when an argument is missing. Text that is empty or wholly
// clipped gives a model without submodels.
[[nodiscard]] HGrModel GrFontBuildModel (HGrFont font, const wchar_t text[], unsigned count, float height, const MathVec3 & origin, const MathRect & clip, uint32_t color, uint32_t flags);

// Inside the graphics core.
// Per-frame upkeep: the page counter and the rebuild throttle.
void IGrFontEndFrame ();
// Unloads ranges unused for more than five minutes.
void IGrFontTrim ();
// For tests: the throttle's clock (null: the engine clock), its count, and
// the pages of the cache.
using FGrFontClock = unsigned (*)();
void IGrFontSetClock (FGrFontClock clock);
unsigned IGrFontGetThrottleTotal ();
unsigned IGrFontGetPageCount ();
// The dims of the last page image a build placed.
GrDims IGrFontGetLastImageDims ();
// For tests: the live fonts, and a font's range by index (false past the
// last).
unsigned IGrFontGetCount ();
bool IGrFontGetRange (HGrFont font, unsigned range, unsigned * first, unsigned * termChar);
// For tests: the state of a font's range (0 loaded, 1 failed, 2 not yet
// read, 3 built in, 4 unloaded) and its levels b0..b3.
unsigned IGrFontGetRangeState (HGrFont font, unsigned range);
void IGrFontGetLevels (HGrFont font, uint8_t levels[4]);
