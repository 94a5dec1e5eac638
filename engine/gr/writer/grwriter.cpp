#include "engine/gr/writer/grwriter.h"

#include "engine/gr/img/img.h"

#include "base/rtl/mem.h"

#include <algorithm>
#include <cstring>

namespace {

struct Writer {
    const char * tag;
    FImgFileWrite write;
};

const Writer s_writers[] = {
    { "ATEX", ImgAtexWrite },
    { "DDS ", ImgDdsWrite },
    { "BMP ", ImgBmpWrite },
    { "DCX ", ImgDcxWrite },
    { "PCX ", ImgPcxWrite },
    { "PSD ", ImgPsdWrite },
    { "TGA ", ImgTgaWrite },
};

} // namespace

std::vector<uint8_t> GrWriterImageFile (const GrWriterImage & image) {
    const Writer * writer = nullptr;
    for (const Writer & w : s_writers) {
        if (image.tag == w.tag)
            writer = &w;
    }
    if (!writer) {
        std::vector<uint8_t> file(image.tag.begin(), image.tag.end());
        file.resize(4, ' ');
        file.insert(file.end(), image.pixels.begin(), image.pixels.end());
        return file;
    }

    const Coord2u dims{ image.x, image.y };
    const bool paletted = (ImgFmtClassify(image.format) & IMG_FMT_PALETTED) != 0;
    uint32_t * palette = nullptr;
    void ** bits = ImgMemAlloc(image.format, dims, image.levels, paletted ? &palette : nullptr);
    size_t offset = 0;
    for (uint32_t level = 0; level < image.levels && offset < image.pixels.size(); ++level) {
        size_t size = std::min<size_t>(ImgCalcFormatLevelSize(image.format, dims, level), image.pixels.size() - offset);
        std::memcpy(bits[level], image.pixels.data() + offset, size);
        offset += size;
    }
    if (palette)
        std::copy_n(image.palette.begin(), std::min<size_t>(256, image.palette.size()), palette);

    ImgByteArray out(65536);
    bool written = writer->write(bits, palette, image.format, dims, image.levels, &out);
    MemFree(bits);
    // A writer that refuses the image leaves no file.
    if (!written)
        return {};
    std::vector<uint8_t> file(out.Ptr(), out.Ptr() + out.Count());
    if (image.kind == IMG_DDS_KIND_CUBE && file.size() > GR_WRITER_DDS_HEADER) {
        const uint32_t caps2 = 0x200 | 0xFC00;
        std::memcpy(&file[GR_WRITER_DDS_CAPS2], &caps2, 4);
        std::vector<uint8_t> face(file.begin() + GR_WRITER_DDS_HEADER, file.end());
        for (int i = 1; i < 6; ++i)
            file.insert(file.end(), face.begin(), face.end());
    }
    return file;
}
