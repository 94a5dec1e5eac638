// For the graphics core's tests: image files made by the image library's
// own writers from an image the test gives.
//
// The tag picks the writer: "ATEX", "DDS ", "BMP ", "DCX ", "PCX ", "PSD ",
// "TGA ". Any other tag gives a file of the tag's four bytes followed by
// the pixels, which no detector knows. A writer that refuses the image
// gives an empty file. kind 2 with "DDS " makes a cube map
// whose six faces are the image. levels levels are written, filled from the
// pixels from level 0 down as far as they go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GrTestImage {
    std::string tag;
    uint32_t format;
    uint32_t x;
    uint32_t y;
    uint32_t levels;
    uint32_t kind = 0;
    std::vector<uint32_t> palette; // for paletted formats
    std::vector<uint8_t> pixels; // level 0 first
};

std::vector<uint8_t> GrTestImageFile (const GrTestImage & image);

// Offsets of header fields of the DDS files the writer makes.
constexpr unsigned GR_TEST_DDS_HEIGHT = 12;
constexpr unsigned GR_TEST_DDS_WIDTH = 16;
constexpr unsigned GR_TEST_DDS_MIPS = 28;
constexpr unsigned GR_TEST_DDS_CAPS2 = 112;
constexpr unsigned GR_TEST_DDS_HEADER = 128;
