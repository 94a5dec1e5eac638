// Image memory, conversion and files, outside textures.
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/array.h"

#include <cstdint>

// The largest side of an image the loaders accept.
constexpr uint32_t GR_IMAGE_MAX_DIM = 8192;

// The image operations beneath textures (the ATEX expander,
// engine/gr/img/imgatexbloat.cpp, grows mip chains with them):
// - GrImageAlloc: the level pointers followed by the levels in one block;
//   levels 0 is the full chain; palette, when given, receives the palette
//   of a paletted format. GrImageFree frees such a block.
// - GrImageGetLevelCount: levels of the full chain down to 1x1.
// - GrImageLoad decodes an image file's data. Every out argument may be
//   null. A paletted image is expanded to ARGB 8888 (or RGB 888 when fully
//   opaque) unless the palette is asked for. False, with the outputs
//   cleared, for data no detector knows.
// - GrImageEncode encodes the image in the format the name's extension
//   picks (the whole name when it has none), replacing the array's content.
// - GrImageBlt converts levels (0: the full chain) between formats.
// - GrImageScale resamples level 0 with the given sharpness.
[[nodiscard]] void ** GrImageAlloc (uint32_t format, const Coord2u & dims, uint32_t levels, uint32_t ** palette);
void GrImageFree (void ** bits);
uint32_t GrImageGetLevelCount (const Coord2u & dims);
bool GrImageLoad (uint32_t bytes, const void * data, void *** bits, uint32_t ** palette, uint32_t * format, Coord2u * dims, uint32_t * levels);
void GrImageBlt (void * const destBits[], const uint32_t * destPalette, uint32_t destFormat, const void * const sourceBits[], const uint32_t * sourcePalette, uint32_t sourceFormat, const Coord2u & dims, uint32_t levels, uint32_t flags);
void GrImageScale (void * const destBits[], const uint32_t * destPalette, uint32_t destFormat, const Coord2u & destDims, const void * const sourceBits[], const uint32_t * sourcePalette, uint32_t sourceFormat, const Coord2u & sourceDims, float sharpness);
bool GrImageEncode (ImgByteArray * out, const wchar_t name[], const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels);

bool GrImageLoadFile (const wchar_t filename[], void *** bits, uint32_t ** palette, uint32_t * format, GrDims * dims, unsigned * levels);
// A cube map's data: six faces in one cube block.
bool GrImageLoadCube (unsigned bytes, const void * data, void *** bits, uint32_t * format, GrDims * dims, unsigned * levels);

// Writes the image in the format the name's extension picks; false when
// none does or the file cannot be written.
bool GrImageSaveFile (const wchar_t filename[], void * const * image, const void * palette, uint32_t format, const GrDims & dims, unsigned levels);

// Copies a source rectangle {x0, y0, x1, y1} to a point of every level;
// block formats need block-aligned places, all dims powers of two.
void GrImageBltRect (void ** dest, void * destPalette, uint32_t destFormat, const GrPoint & destPos, const GrDims & destDims, void * const * source, const void * sourcePalette, uint32_t sourceFormat, const uint32_t sourceRect[4], const GrDims & sourceDims, unsigned levels, uint32_t flags);
// Fills levels levelsProvided .. levels - 1 from the ones before, each
// resampled from the one above with the given sharpness.
void GrImageBuildMips (void ** image, const uint32_t * palette, uint32_t format, const GrDims & dims, unsigned levelsProvided, unsigned levels, float sharpness);
// One step of expanding a compact ATEX texture (ImgAtexBloat); 0 for
// other data.
int GrImageBloatAtex (uint32_t bytes, const void * data, ImgByteArray * out, AtexBloatState ** state);
