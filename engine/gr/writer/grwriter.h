// The image file writer (the data set's textures and art, and the tests'
// image files): files made by the image library's own writers from an
// image given as plain pixels.
//
// The tag picks the writer: "ATEX", "DDS ", "BMP ", "DCX ", "PCX ", "PSD ",
// "TGA ". Any other tag gives a file of the tag's four bytes followed by
// the pixels, which no detector knows. A writer that refuses the image
// gives an empty file. kind 2 with "DDS " makes a cube map
// whose six faces are the image. levels levels are written, filled from the
// pixels from level 0 down as far as they go.
#pragma once

#include "engine/gr/img/img.h"

#include <cstdint>
#include <string>
#include <vector>

struct GrWriterImage {
    std::string tag;
    uint32_t format;
    uint32_t x;
    uint32_t y;
    uint32_t levels;
    uint32_t kind = 0;
    std::vector<uint32_t> palette; // for paletted formats
    std::vector<uint8_t> pixels; // level 0 first
};

std::vector<uint8_t> GrWriterImageFile (const GrWriterImage & image);

// A TGA file of w by h texels, texel(x, y) giving each one's 32-bit ARGB
// colour; the rows go as the pixels of GrWriterImage do, y = 0 the bottom
// row of the picture as it is shown.
template <class TTexel>
std::vector<uint8_t> GrWriterArgbTgaFile (unsigned w, unsigned h, TTexel texel) {
    GrWriterImage image;
    image.tag = "TGA ";
    image.format = GR_FORMAT_ARGB8888;
    image.x = w;
    image.y = h;
    image.levels = 1;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const uint32_t c = texel(x, y);
            image.pixels.insert(image.pixels.end(), { (uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16), (uint8_t)(c >> 24) });
        }
    return GrWriterImageFile(image);
}

// Offsets of header fields of the DDS files the writer makes.
constexpr unsigned GR_WRITER_DDS_HEIGHT = 12;
constexpr unsigned GR_WRITER_DDS_WIDTH = 16;
constexpr unsigned GR_WRITER_DDS_MIPS = 28;
constexpr unsigned GR_WRITER_DDS_CAPS2 = 112;
constexpr unsigned GR_WRITER_DDS_HEADER = 128;
