// Helpers of the image file tests: memory that ends at an inaccessible
// page, the file kinds in the loader's order, generated images and a
// read that checks the reader stays inside data and levels.
#pragma once

#include "engine/gr/img/imglocal.h"

#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"
#include "base/rtl/testguard.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

// bytes of memory whose end touches a page that faults on any access.
class CGuarded : public CTestGuarded {
public:
    explicit CGuarded(size_t bytes)
        : CTestGuarded(nullptr, bytes) {}
};

inline bool TestDdsDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels) {
    return ImgDdsDetect(data, bytes, format, dims, levels, nullptr);
}

struct TestFileKind {
    const char * name;
    FImgFileDetect detect;
    FImgFileRead read;
    FImgFileWrite write;
};

// The loader's order.
inline const TestFileKind s_testFileKinds[] = {
    { "atex", ImgAtexDetect, ImgAtexRead, ImgAtexWrite },
    { "dds", TestDdsDetect, ImgDdsRead, ImgDdsWrite },
    { "bmp", ImgBmpDetect, ImgBmpRead, ImgBmpWrite },
    { "dcx", ImgDcxDetect, ImgDcxRead, ImgDcxWrite },
    { "pcx", ImgPcxDetect, ImgPcxRead, ImgPcxWrite },
    { "psd", ImgPsdDetect, ImgPsdRead, ImgPsdWrite },
    { "tga", ImgTgaDetect, ImgTgaRead, ImgTgaWrite },
};

inline const TestFileKind & TestKind (const char * name) {
    for (const TestFileKind & k : s_testFileKinds) {
        if (!strcmp(k.name, name))
            return k;
    }
    return s_testFileKinds[0];
}

inline uint32_t TestRand (uint32_t * seed) {
    *seed = *seed * 1664525u + 1013904223u;
    return *seed >> 8;
}

// An image block of the format with every level filled by a seeded
// generator; paletted images get a palette with a few translucent entries.
struct TestImage {
    void ** bits = nullptr;
    uint32_t * palette = nullptr;
    uint32_t format = 0;
    Coord2u dims = {};
    uint32_t levels = 0;

    TestImage(uint32_t f, Coord2u d, uint32_t l, uint32_t seed) {
        format = f;
        dims = d;
        levels = l ? l : ImgCalcLevelCount(d);
        bits = ImgMemAlloc(f, d, levels, (ImgFmtClassify(f) & IMG_FMT_PALETTED) ? &palette : nullptr);
        for (uint32_t i = 0; i < levels; ++i) {
            uint8_t * p = static_cast<uint8_t *>(bits[i]);
            uint32_t size = ImgCalcFormatLevelSize(f, d, i);
            for (uint32_t k = 0; k < size; ++k)
                p[k] = (uint8_t)TestRand(&seed);
        }
        if (palette) {
            for (uint32_t i = 0; i < 256; ++i)
                palette[i] = 0xFF000000 | TestRand(&seed);
        }
    }
    ~TestImage() { MemFree(bits); }
    TestImage(const TestImage &) = delete;
    TestImage & operator= (const TestImage &) = delete;

    uint8_t * Level (uint32_t i) const { return static_cast<uint8_t *>(bits[i]); }
    uint32_t LevelSize (uint32_t i) const { return ImgCalcFormatLevelSize(format, dims, i); }
};

// The result of detecting and reading a file into fresh level memory.
struct TestRead {
    bool detected = false;
    uint32_t format = GR_FORMATS;
    Coord2u dims = {};
    uint32_t levels = 0;
    std::vector<std::vector<uint8_t>> data;
    std::vector<uint32_t> palette;
    std::string assertion;
};

// Copies the file to the end of guarded memory, detects it, and reads it
// into levels (the whole chain, as the loader allocates) and a palette,
// each ending at a guarded page. Any stray access faults.
inline TestRead TestReadGuarded (const TestFileKind & kind, const void * file, uint32_t bytes) {
    TestRead r;
    CGuarded data(bytes);
    if (bytes)
        memcpy(data.Ptr(), file, bytes);
    r.assertion = AssertionOf([&] { r.detected = kind.detect(data.Ptr(), bytes, &r.format, &r.dims, &r.levels); });
    if (!r.detected || !r.assertion.empty())
        return r;
    uint32_t chain = ImgCalcLevelCount(r.dims);
    if (r.levels > chain || r.levels > IMG_FILE_MAX_LEVELS) {
        r.assertion = "levels past the chain";
        return r;
    }
    std::vector<CGuarded *> levels;
    std::vector<void *> bits;
    for (uint32_t i = 0; i < chain; ++i) {
        levels.push_back(new CGuarded(ImgCalcFormatLevelSize(r.format, r.dims, i)));
        bits.push_back(levels.back()->Ptr());
    }
    bool paletted = (ImgFmtClassify(r.format) & IMG_FMT_PALETTED) != 0;
    CGuarded palette(paletted ? 1024 : 4);
    r.assertion = AssertionOf([&] { kind.read(data.Ptr(), bytes, r.format, r.dims, r.levels, bits.data(), paletted ? reinterpret_cast<uint32_t *>(palette.Ptr()) : nullptr); });
    for (uint32_t i = 0; i < r.levels; ++i) {
        const uint8_t * p = static_cast<const uint8_t *>(bits[i]);
        r.data.emplace_back(p, p + ImgCalcFormatLevelSize(r.format, r.dims, i));
    }
    if (paletted) {
        const uint32_t * p = reinterpret_cast<const uint32_t *>(palette.Ptr());
        r.palette.assign(p, p + 256);
    }
    for (CGuarded * g : levels)
        delete g;
    return r;
}

inline std::vector<uint8_t> TestBytes (const ImgByteArray & a) {
    return std::vector<uint8_t>(a.Ptr(), a.Ptr() + a.Count());
}
