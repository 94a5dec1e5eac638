// The image library's file codecs and resampler, as the graphics core
// calls them: detectors (format, dims, levels of a file's data), readers
// into image memory the caller allocated, writers appending to a byte
// array, the compact ATEX expander and the ARGB 8888 resampler.
#pragma once

#include "engine/gr/img/img.h"

#include <cstdint>

bool ImgAtexDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
// kind: 2 for a cube map.
bool ImgDdsDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels, uint32_t * kind);
bool ImgBmpDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
bool ImgDcxDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
bool ImgPcxDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
bool ImgPsdDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
bool ImgTgaDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);

using FImgFileRead = bool (*)(const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgAtexRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgDdsRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgBmpRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgDcxRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgPcxRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgPsdRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgTgaRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
// Six faces: the face pointers of a cube block.
bool ImgDdsReadCube (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void ** faces);

using FImgFileWrite = bool (*)(const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgAtexWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgAttxWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgBmpWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgDcxWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgDdsWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgPcxWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgPsdWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgRawWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgBmpRleWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgTgaWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);

// One step of expanding a compact ATEX texture into the full file.
int ImgAtexBloat (unsigned bytes, const void * data, void * state);
// Resamples one ARGB 8888 level.
void ImgScale (void * dest, const Coord2u & destDims, const void * source, const Coord2u & sourceDims, uint32_t filter);
