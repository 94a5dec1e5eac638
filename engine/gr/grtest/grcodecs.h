// For the graphics core's tests: the image library's file codecs, each
// reading and writing a tiny test file of its own.
//
// A test file is a 4-byte tag ("ATEX", "DDS ", "BMP ", "DCX ", "PCX ",
// "PSD ", "TGA "; "ANY!" is known to every detector), the words format,
// width, height, levels and kind (2: a cube map), then the palette (256
// words) for a paletted format, then the levels from level 0 down (six
// faces after each other for a cube map). A writer appends an "ANY!" file
// of the image, then its own name and a zero byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GrTestImage {
    std::string tag;
    uint32_t format;
    uint32_t x;
    uint32_t y;
    uint32_t levels; // levels in the header
    uint32_t kind = 0;
    std::vector<uint32_t> palette; // for paletted formats
    std::vector<uint8_t> pixels; // every level, as many bytes as the test gives
};

std::vector<uint8_t> GrTestImageFile (const GrTestImage & image);
// The detectors called since the last reset, by tag, in order.
std::vector<std::string> & GrTestCodecCalls ();
// The number of bytes the readers wrote into the last image.
unsigned GrTestCodecBytesRead ();
