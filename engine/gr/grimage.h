// Image memory, conversion and files, outside textures.
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/array.h"

#include <cstdint>

// The largest side of an image the loaders accept.
constexpr uint32_t GR_IMAGE_MAX_DIM = 8192;

// Image memory: the level pointers followed by the levels in one block.
// levels 0 is the full chain; palette, when given, receives the palette of
// a paletted format.
[[nodiscard]] void ** GrImageAlloc (uint32_t format, const GrDims & dims, unsigned levels, void ** palette);
void GrImageFree (void ** image);
// Levels of the full chain down to 1x1.
unsigned GrImageGetLevelCount (const GrDims & dims);

// Decodes an image file's data. Every out argument may be null. A paletted
// image is expanded to ARGB 8888 (or RGB 888 when fully opaque) unless the
// palette is asked for. False, with the outputs cleared, for data no
// detector knows or that cannot be read.
bool GrImageLoad (unsigned bytes, const void * data, void *** bits, void ** palette, uint32_t * format, GrDims * dims, unsigned * levels);
bool GrImageLoadFile (const wchar_t filename[], void *** bits, void ** palette, uint32_t * format, GrDims * dims, unsigned * levels);
// A cube map's data: six faces in one cube block.
bool GrImageLoadCube (unsigned bytes, const void * data, void *** bits, uint32_t * format, GrDims * dims, unsigned * levels);

// Encodes the image in the format the name's extension picks (the whole
// name when it has none), replacing the array's content.
bool GrImageEncode (TArray<uint8_t> * fileData, const wchar_t filename[], void * const * image, const void * palette, uint32_t format, const GrDims & dims, unsigned levels);
// Writes the image in the format the name's extension picks; false when
// none does or the file cannot be written.
bool GrImageSaveFile (const wchar_t filename[], void * const * image, const void * palette, uint32_t format, const GrDims & dims, unsigned levels);

// Converts levels (0: the full chain) between formats.
void GrImageBlt (void ** dest, void * destPalette, uint32_t destFormat, void * const * source, const void * sourcePalette, uint32_t sourceFormat, const GrDims & dims, unsigned levels, uint32_t flags);
// Copies a source rectangle {x0, y0, x1, y1} to a point of every level;
// block formats need block-aligned places, all dims powers of two.
void GrImageBltRect (void ** dest, void * destPalette, uint32_t destFormat, const GrPoint & destPos, const GrDims & destDims, void * const * source, const void * sourcePalette, uint32_t sourceFormat, const uint32_t sourceRect[4], const GrDims & sourceDims, unsigned levels, uint32_t flags);
// Fills levels levelsProvided .. levels - 1 from the ones before.
void GrImageBuildMips (void ** image, void * palette, uint32_t format, const GrDims & dims, unsigned levelsProvided, unsigned levels, uint32_t filter);
// Resamples level 0.
void GrImageScale (void ** dest, void * destPalette, uint32_t destFormat, const GrDims & destDims, void * const * source, const void * sourcePalette, uint32_t sourceFormat, const GrDims & sourceDims, uint32_t filter);
// One step of expanding a compact ATEX texture; 0 for other data.
int GrImageBloatAtex (unsigned bytes, const void * data, void * state);
