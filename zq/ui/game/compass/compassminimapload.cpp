// Minimap pictures from data files, as DXT1 blocks.
#include "zq/ui/game/compass/compassminimap.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "engine/gr/grimage.h"
#include "engine/gr/img/img.h"

#include <cstring>

bool CompassMinimapLoadFile (uint32_t fileId, CompassDxtImage * out) {
    wchar_t name[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, name);
    void ** bits = nullptr;
    uint32_t format = 0;
    GrDims dims = {};
    unsigned levels = 0;
    if (!GrImageLoadFile(name, &bits, nullptr, &format, &dims, &levels) || !bits)
        return false;
    if (!dims.x || !dims.y || (dims.x & 3) || (dims.y & 3)) {
        LogMsg(1, "Compass: minimap picture %u is %u x %u: not whole blocks", fileId, dims.x, dims.y);
        GrImageFree(bits);
        return false;
    }
    if (format != GR_FORMAT_DXT1) {
        LogMsg(1, "Converting world minimap texture to DXT1.\n");
        void ** dxt = GrImageAlloc(GR_FORMAT_DXT1, dims, 1, nullptr);
        GrImageBlt(dxt, nullptr, GR_FORMAT_DXT1, bits, nullptr, format, dims, 1, 0);
        GrImageFree(bits);
        bits = dxt;
    }
    out->w = dims.x;
    out->h = dims.y;
    out->blocks.resize((size_t)dims.x * dims.y / 16);
    std::memcpy(out->blocks.data(), bits[0], out->blocks.size() * sizeof(uint64_t));
    GrImageFree(bits);
    return true;
}
