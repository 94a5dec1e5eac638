#include "engine/gr/grtest/grcodecs.h"

#include "engine/gr/grcodec.h"

#include <cstring>

namespace {

std::vector<std::string> s_calls;
unsigned s_bytesRead;

constexpr unsigned HEADER_BYTES = 4 + 6 * 4;

uint32_t Word (const uint8_t * p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

bool Detect (const char tag[], const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels, uint32_t * kind = nullptr) {
    s_calls.push_back(tag);
    const auto * p = static_cast<const uint8_t *>(data);
    if (bytes < HEADER_BYTES || (std::memcmp(p, tag, 4) && std::memcmp(p, "ANY!", 4)))
        return false;
    *format = Word(p + 4);
    *dims = { Word(p + 8), Word(p + 12) };
    *levels = Word(p + 16);
    if (kind)
        *kind = Word(p + 20);
    return true;
}

unsigned LevelBytes (uint32_t format, const Coord2u & dims, uint32_t level) {
    return ImgCalcFormatLevelSize(format, dims, level);
}

// Copies the levels from the data, as far as the data goes; false when it
// ends inside the header or palette.
bool Read (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    const auto * p = static_cast<const uint8_t *>(data);
    unsigned at = HEADER_BYTES;
    if (ImgFmtClassify(format) & IMG_FMT_PALETTED) {
        if (bytes < at + 1024 || !palette)
            return false;
        std::memcpy(palette, p + at, 1024);
        at += 1024;
    }
    s_bytesRead = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        unsigned size = LevelBytes(format, dims, i);
        unsigned n = std::min(size, bytes - at);
        std::memcpy(bits[i], p + at, n);
        at += n;
        s_bytesRead += n;
    }
    return true;
}

bool Write (const char name[], const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) {
    auto put = [&] (const void * data, unsigned n) {
        const auto * b = static_cast<const uint8_t *>(data);
        for (unsigned i = 0; i < n; ++i)
            out->ArrayAdd(b[i]);
    };
    const uint32_t header[6] = { format, dims.x, dims.y, levels, 0, 0 };
    put("ANY!", 4);
    put(header, 24);
    if (palette)
        put(palette, 1024);
    for (uint32_t i = 0; i < levels; ++i)
        put(bits[i], LevelBytes(format, dims, i));
    put(name, (unsigned)std::strlen(name) + 1);
    return true;
}

} // namespace

std::vector<uint8_t> GrTestImageFile (const GrTestImage & image) {
    std::vector<uint8_t> out(image.tag.begin(), image.tag.end());
    out.resize(4, ' ');
    for (uint32_t w : { image.format, image.x, image.y, image.levels, image.kind, 0u }) {
        const auto * b = reinterpret_cast<const uint8_t *>(&w);
        out.insert(out.end(), b, b + 4);
    }
    const auto * pal = reinterpret_cast<const uint8_t *>(image.palette.data());
    out.insert(out.end(), pal, pal + image.palette.size() * 4);
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

std::vector<std::string> & GrTestCodecCalls () {
    return s_calls;
}

unsigned GrTestCodecBytesRead () {
    return s_bytesRead;
}

bool ImgAtexDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    return Detect("ATEX", data, bytes, format, dims, levels);
}
bool ImgDdsDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels, uint32_t * kind) {
    return Detect("DDS ", data, bytes, format, dims, levels, kind);
}
bool ImgBmpDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    return Detect("BMP ", data, bytes, format, dims, levels);
}
bool ImgDcxDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    return Detect("DCX ", data, bytes, format, dims, levels);
}
bool ImgPcxDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    return Detect("PCX ", data, bytes, format, dims, levels);
}
bool ImgPsdDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    return Detect("PSD ", data, bytes, format, dims, levels);
}
bool ImgTgaDetect (const void * data, unsigned bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    return Detect("TGA ", data, bytes, format, dims, levels);
}

bool ImgAtexRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    return Read(data, bytes, format, dims, levels, bits, palette);
}
bool ImgDdsRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    return Read(data, bytes, format, dims, levels, bits, palette);
}
bool ImgBmpRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    return Read(data, bytes, format, dims, levels, bits, palette);
}
bool ImgDcxRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    return Read(data, bytes, format, dims, levels, bits, palette);
}
bool ImgPcxRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    return Read(data, bytes, format, dims, levels, bits, palette);
}
bool ImgPsdRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    return Read(data, bytes, format, dims, levels, bits, palette);
}
bool ImgTgaRead (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette) {
    return Read(data, bytes, format, dims, levels, bits, palette);
}
bool ImgDdsReadCube (const void * data, unsigned bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void ** faces) {
    for (unsigned f = 0; f < 6; ++f) {
        if (!Read(data, bytes, format, dims, levels, static_cast<void * const *>(faces[f]), nullptr))
            return false;
    }
    return true;
}

#define ZQ_TEST_WRITER(fn, name)                                                                                                               \
    bool fn(const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out) { \
        return Write(name, bits, palette, format, dims, levels, out);                                                                          \
    }
ZQ_TEST_WRITER(ImgAtexWrite, "atex")
ZQ_TEST_WRITER(ImgAttxWrite, "attx")
ZQ_TEST_WRITER(ImgBmpWrite, "bmp")
ZQ_TEST_WRITER(ImgDcxWrite, "dcx")
ZQ_TEST_WRITER(ImgDdsWrite, "dds")
ZQ_TEST_WRITER(ImgPcxWrite, "pcx")
ZQ_TEST_WRITER(ImgPsdWrite, "psd")
ZQ_TEST_WRITER(ImgRawWrite, "raw")
ZQ_TEST_WRITER(ImgBmpRleWrite, "rle")
ZQ_TEST_WRITER(ImgTgaWrite, "tga")

int ImgAtexBloat (unsigned bytes, const void *, void *) {
    return (int)bytes;
}

// Nearest texel.
void ImgScale (void * dest, const Coord2u & destDims, const void * source, const Coord2u & sourceDims, uint32_t) {
    auto * d = static_cast<uint32_t *>(dest);
    const auto * s = static_cast<const uint32_t *>(source);
    for (uint32_t y = 0; y < destDims.y; ++y) {
        for (uint32_t x = 0; x < destDims.x; ++x)
            d[y * destDims.x + x] = s[(y * sourceDims.y / destDims.y) * sourceDims.x + x * sourceDims.x / destDims.x];
    }
}
