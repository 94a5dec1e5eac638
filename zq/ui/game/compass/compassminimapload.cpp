// Minimap pictures from data files, as DXT1 blocks, and the current
// mission's pictures.
#include "zq/ui/game/compass/compassminimap.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "engine/gr/grimage.h"
#include "engine/gr/img/img.h"
#include "zq/const/const.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"

#include <cstring>

namespace {

bool LoadOwn (const CompassMinimapSource & source, CompassDxtImage * image) {
    return CompassMinimapLoadFile(source.ownFile, image);
}

// A chunk without a file name answers false, which the cache keeps as a blank slot.
bool LoadChunk (const CompassMinimapSource & source, int32_t chunkX, int32_t chunkY, CompassDxtImage * image) {
    wchar_t name[CONST_WORLD_CHUNK_NAME_CHARS];
    if (!ConstWorldMapGetChunkFile(source.world, chunkX, chunkY, name))
        return false;
    return CompassMinimapLoadName(name, image);
}

} // namespace

// Writes to out on success alone, so a caller's picture stays as it was after a failure. From the
// load on, each way out frees the decoded image.
bool CompassMinimapLoadName (const wchar_t name[], CompassDxtImage * out) {
    void ** bits = nullptr;
    uint32_t format = 0;
    GrDims dims = {};
    unsigned levels = 0;
    if (!GrImageLoadFile(name, &bits, nullptr, &format, &dims, &levels) || !bits)
        return false;
    // The low two bits are zero for multiples of 4: a side of 510 leaves 2 and is refused. Zero
    // sides are refused too, since SourceBlock takes remainders by them.
    if (!dims.x || !dims.y || (dims.x & 3) || (dims.y & 3)) {
        unsigned stream;
        LogMsg(1, "Compass: minimap picture %u is %u x %u: not whole blocks", ExtractArchiveFileId(name, &stream), dims.x, dims.y);
        GrImageFree(bits);
        return false;
    }
    // The copy below assumes 8 bytes for every 4 by 4 texels, so other formats have to be
    // converted first.
    if (format != GR_FORMAT_DXT1) {
        LogMsg(1, "Converting world minimap texture to DXT1.\n");
        void ** dxt = GrImageAlloc(GR_FORMAT_DXT1, dims, 1, nullptr);
        GrImageBlt(dxt, nullptr, GR_FORMAT_DXT1, bits, nullptr, format, dims, 1, 0);
        // The source is freed after the conversion has read it; bits then names the new image, so
        // the code below serves both cases.
        GrImageFree(bits);
        bits = dxt;
    }
    out->w = dims.x;
    out->h = dims.y;
    out->blocks.resize((size_t)dims.x * dims.y / 16);
    // Copies the top level and no smaller ones: 512 by 512 texels make 16384 blocks.
    std::memcpy(out->blocks.data(), bits[0], out->blocks.size() * sizeof(uint64_t));
    GrImageFree(bits);
    return true;
}

bool CompassMinimapLoadFile (uint32_t fileId, CompassDxtImage * out) {
    wchar_t name[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, name);
    return CompassMinimapLoadName(name, out);
}

// Gathers what the window needs from the mission's row, without loading a picture; the loaders run
// later, from Fill.
CompassMinimapSource CompassMinimapMissionSource (const MathRect & mapRect) {
    const MissionClientData & row = ConstMissionGetClientData(MissionCliGetMissionId());
    const MissionWorldMapRect & place = MissionCliGetMap() == MISSION_MAP_OUTPOST ? row.outpostRect : row.gameRect;
    CompassMinimapSource source = {};
    source.mapRect = mapRect;
    source.worldRect[0] = place.x0;
    source.worldRect[1] = place.y0;
    source.worldRect[2] = place.x1;
    source.worldRect[3] = place.y1;
    // A non-zero file takes precedence: Fill then ignores worldRect, though it is set here as
    // well.
    source.hasOwnImage = row.minimapFile != 0;
    source.world = MissionCliGetWorld();
    source.ownFile = row.minimapFile;
    source.loadOwn = LoadOwn;
    source.loadChunk = LoadChunk;
    return source;
}
