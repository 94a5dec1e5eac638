/*
 * Supplies what the composite tests stand on: one archive in a scratch directory that lives for
 * the whole test program, and helpers that write textures into it, build textures in memory and
 * read their pixels back. WriteTexture paints its levels with Fill, encodes them and hands the
 * finished image to WriteArchiveFile; MakeTexture puts the same paint straight into a texture.
 * Pixels turns a texture back into ARGB words, so tests compare plain numbers. The archive helpers
 * need the environment's SetUp to have run, so they belong inside tests, not in static
 * initialisers.
 */
#include "zq/composite/test/cpstestdata.h"

#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/writer/grwriter.h"

#include "base/os/win32/ostestfiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cpstest {

namespace {

// One archive for the whole program, made the default before any test.
class ArchiveEnvironment : public testing::Environment {
public:
    void SetUp () override {
        m_dir = TestMakeScratchDir(L"zq-composite");
        int error = 0;
        m_archive = ArchiveOpen((m_dir + L"\\data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
    }
    void TearDown () override {
        // The archive is closed before its directory goes, as Windows normally refuses to delete a
        // file that is still open.
        HandleClose(m_archive);
        TestRemoveTree(m_dir);
    }

private:
    std::wstring m_dir;
    HArchive m_archive = nullptr;
};
// Registration happens while statics are initialised, ahead of RUN_ALL_TESTS; gtest takes
// ownership of the object and deletes it.
testing::Environment * const s_archive = testing::AddGlobalTestEnvironment(new ArchiveEnvironment);

} // namespace

bool WriteArchiveFile (FileId fileId, const std::vector<uint8_t> & data) {
    int error = 0;
    HFile file = FileOpenById(fileId, FILE_OPEN_WRITE, &error);
    if (!file)
        return false;
    bool ok = FileWrite(file, data.data(), (unsigned)data.size());
    // FileClose stands first so that the file is closed even after a failed write; a failure of
    // either gives false.
    return FileClose(file) && ok;
}

bool ArchiveFileExists (FileId fileId) {
    return ArchiveHasFile(nullptr, fileId, 0) != 0;
}

void DeleteArchiveFile (FileId fileId) {
    ArchiveDeleteFile(nullptr, fileId);
    ArchiveSetSyncFlag(nullptr, 1);
}

// Counts matching lines, not matches: a line holding the text twice adds 1.
unsigned CountLines (const std::vector<std::wstring> & lines, const wchar_t text[]) {
    unsigned n = 0;
    for (const std::wstring & line : lines)
        n += line.find(text) != std::wstring::npos;
    return n;
}

namespace {

// A rightColor of 0 means no split, so fully clear black cannot be the right half; 0x00ffffff can.
// The split is at width / 2 rounded down, so a level one texel wide is all rightColor.
std::vector<uint32_t> Fill (unsigned width, unsigned height, uint32_t color, uint32_t rightColor) {
    std::vector<uint32_t> pixels(width * height, color);
    if (rightColor)
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = width / 2; x < width; ++x)
                pixels[y * width + x] = rightColor;
    return pixels;
}

} // namespace

namespace {

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0xff808080 gives 16, 32 and 16, packed as
// 0x8410.
uint16_t To565 (uint32_t argb) {
    return (uint16_t)(((argb >> 19) & 0x1f) << 11 | ((argb >> 10) & 0x3f) << 5 | ((argb >> 3) & 0x1f));
}

// DXT5 blocks of one colour each: both end points the colour, every index
// 0; the alpha likewise.
void PutDxt5Block (std::vector<uint8_t> * out, uint32_t argb) {
    const uint8_t a = (uint8_t)(argb >> 24);
    const uint16_t c = To565(argb);
    const uint8_t block[16] = { a, a, 0, 0, 0, 0, 0, 0, (uint8_t)c, (uint8_t)(c >> 8), (uint8_t)c, (uint8_t)(c >> 8), 0, 0, 0, 0 };
    out->insert(out->end(), block, block + 16);
}

} // namespace

bool WriteTexture (FileId fileId, unsigned width, unsigned height, uint32_t color, unsigned levels, uint32_t rightColor, uint32_t format) {
    GrWriterImage image;
    image.tag = "DDS ";
    image.format = format;
    image.x = width;
    image.y = height;
    image.levels = levels;
    unsigned w = width, h = height;
    for (unsigned l = 0; l < levels; ++l) {
        const std::vector<uint32_t> level = Fill(w, h, color, rightColor);
        if (format == GR_FORMAT_DXT5) {
            // Block counts round up, so a 2x2 level still takes one block. A block's colour is
            // that of its top left texel; a split that falls inside a block is therefore lost.
            for (unsigned by = 0; by < (h + 3) / 4; ++by)
                for (unsigned bx = 0; bx < (w + 3) / 4; ++bx)
                    PutDxt5Block(&image.pixels, level[by * 4 * w + bx * 4]);
        } else {
            const size_t at = image.pixels.size();
            image.pixels.resize(at + level.size() * 4);
            std::memcpy(image.pixels.data() + at, level.data(), level.size() * 4);
        }
        // Halves down to 1 and no further: 4x1 is followed by 2x1, then 1x1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return WriteArchiveFile(fileId, GrWriterImageFile(image));
}

HGrTexture MakeTexture (unsigned width, unsigned height, uint32_t color, uint32_t rightColor) {
    void ** bits = GrImageAlloc(GR_FORMAT_ARGB8888, { width, height }, 1, nullptr);
    const std::vector<uint32_t> pixels = Fill(width, height, color, rightColor);
    std::memcpy(bits[0], pixels.data(), pixels.size() * 4);
    HGrTexture t = GrTextureCreate({ bits, GR_FORMAT_ARGB8888, { width, height }, 1, GR_TEXTURE_ENABLE_MODIFICATION });
    GrImageFree(bits);
    return t;
}

// Paints an ARGB texture first and lets the engine's copy do the encoding, unlike WriteTexture,
// which builds its blocks by hand.
HGrTexture MakeDxt5Texture (unsigned width, unsigned height, uint32_t color, uint32_t rightColor) {
    HGrTexture argb = MakeTexture(width, height, color, rightColor);
    HGrTexture t = GrTextureCreateModifiable(GR_FORMAT_DXT5, { width, height }, 0, GR_TEXTURE_ENABLE_MODIFICATION);
    GrTextureCopy(t, { 0, 0 }, argb, 0);
    HandleClose(argb);
    return t;
}

// Two handles are taken for the same texture when their ids agree; the cache tests rest on this.
uint32_t TextureId (HGrTexture texture) {
    return IGrTextureGetId(IGrTextureFromHandle(texture));
}

GrDims DimsOf (HGrTexture texture) {
    GrDims dims{};
    unsigned levels = 0;
    uint32_t flags = 0;
    DdiTextureGetInfo(TextureId(texture), &dims, &levels, &flags);
    return dims;
}

std::vector<uint32_t> Pixels (HGrTexture texture, GrDims * outDims) {
    const GrDims dims = DimsOf(texture);
    if (outDims)
        *outDims = dims;
    std::vector<uint32_t> out(dims.x * dims.y);
    // A texture that has no size yet gives an empty list, and there is nothing to read.
    if (!out.empty())
        DdiTextureBlt(TextureId(texture), out.data(), GR_FORMAT_ARGB8888, dims.x * 4, 0);
    return out;
}

} // namespace cpstest
