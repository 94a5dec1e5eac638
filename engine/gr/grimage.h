// Image memory, conversion and files, outside textures.
#pragma once

#include "engine/gr/gr.h"

#include <cstdint>

// Image memory: the level pointers followed by the levels in one block.
// levels 0 is the full chain; palette, when given, receives the palette of
// a paletted format.
[[nodiscard]] void ** GrImageAlloc (uint32_t format, const GrDims & dims, unsigned levels, void ** palette);
void GrImageFree (void ** image);
// Converts levels (0: the full chain) between formats.
void GrImageBlt (void ** dest, void * destPalette, uint32_t destFormat, void * const * source, const void * sourcePalette, uint32_t sourceFormat, const GrDims & dims, unsigned levels, uint32_t flags);
// Writes the image in the format the name's extension picks; false when
// none does or the file cannot be written.
bool GrImageSaveFile (const wchar_t filename[], void * const * image, const void * palette, uint32_t format, const GrDims & dims, unsigned levels);
