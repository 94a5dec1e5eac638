// Map files in the archive: loading the processed record of a file id,
// re-bloating it from the downloaded record when it fails, and the
// downloader's bloat of a fresh download.
#include "engine/map/maplocal.h"

#include "engine/map/collision/collapi.h"
#include "engine/map/path/path.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/zones.h"
#include "engine/sound/snd.h"

#include "engine/event/event.h"
#include "engine/gr/grfilename.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"

namespace {

constexpr unsigned MAP_FILE_RECORD_RAW = 0;
constexpr unsigned MAP_FILE_RECORD_BLOATED = 1;
constexpr unsigned MAP_SCRATCH_GROWTH = 256;
constexpr float MAP_DEFAULT_DIMS = 6144.0f;
constexpr unsigned MAP_LOAD_TRIES = 2;

// The downloader bloats on a thread without an event context, which no
// recording replays.
bool IsPlayback () {
    return PropContextGet() && EventContextGetActive() && EventIsPlayback();
}

void LogFile (int severity, const char format[], const wchar_t fileName[]) {
    wchar_t * name = FileNameFromRef(fileName);
    LogMsg(severity, format, name);
    MemFree(name);
}

MapRecord * LoadBytes (const wchar_t fileName[], unsigned mapType, uint32_t callerValue, HFile file, TArray<uint8_t> * buffer, MsProgress * progress) {
    unsigned bytes = 0;
    const void * data = FileLock(file, &bytes);
    MapRecord * map = nullptr;
    if (data && bytes) {
        if (buffer) {
            buffer->ArraySetAlloc(bytes, 0);
            buffer->ArrayAppend(static_cast<const uint8_t *>(data), bytes);
        }
        map = MapDataLoad(mapType, fileName, callerValue, bytes, data, progress);
    }
    FileUnlock(file, data);
    HandleClose(file);
    return map;
}

} // namespace

bool IMapRebloatFile (FileId fileId, unsigned mapType, unsigned bytes, const void * data, TArray<uint8_t> * outBuffer, MsProgress * progress) {
    wchar_t idPath[FILE_ID_PATH_CHARS];
    FileMakeIdPath(fileId, idPath);
    outBuffer->ArrayTruncate(0);
    if (!MapDataBloat(idPath, bytes, data, mapType, MAP_STAGE_BLOAT, progress, outBuffer, nullptr, nullptr))
        return false;
    HFile file = FileOpenIdStream(nullptr, fileId, MAP_FILE_RECORD_BLOATED, FILE_OPEN_WRITE, nullptr);
    if (!file) {
        if (!IsPlayback())
            LogFile(2, "Map '%S' could not be opened for writing", idPath);
        return false;
    }
    // A write that does not reach the archive fails the bloat: a later load
    // would otherwise read the old record.
    const bool written = FileWrite(file, outBuffer->Ptr(), outBuffer->Count());
    const bool closed = FileClose(file);
    if (!written || !closed) {
        if (!IsPlayback())
            LogFile(2, "Map '%S' could not be opened for writing", idPath);
        return false;
    }
    return true;
}

MapRecord * IMapLoadFile (const wchar_t fileName[], unsigned mapType, uint32_t callerValue, TArray<uint8_t> * buffer, MsProgress * progress) {
    ASSERT(fileName);
    if (buffer && buffer->Count()) {
        if (MapRecord * map = MapDataLoad(mapType, fileName, callerValue, buffer->Count(), buffer->Ptr(), progress))
            return map;
    } else if (!StrCmp(fileName, L"(null)")) {
        return MapDataCreateDefault(mapType, { MAP_DEFAULT_DIMS, MAP_DEFAULT_DIMS }, progress);
    } else {
        unsigned stream = 0;
        const FileId fileId = ExtractArchiveFileId(fileName, &stream);
        for (unsigned attempt = 0; attempt < MAP_LOAD_TRIES; ++attempt) {
            HFile file = fileId ? FileOpenIdStream(nullptr, fileId, MAP_FILE_RECORD_BLOATED, FILE_OPEN_READ, nullptr) : FileOpen(fileName, FILE_OPEN_READ, nullptr);
            if (file) {
                if (MapRecord * map = LoadBytes(fileName, mapType, callerValue, file, buffer, progress))
                    return map;
            }
            if (attempt + 1 == MAP_LOAD_TRIES || !fileId)
                break;
            LogFile(1, "Map file '%S' failed to load.  Attempting to re-bloat.", fileName);
            HFile raw = FileOpenIdStream(nullptr, fileId, MAP_FILE_RECORD_RAW, FILE_OPEN_READ, nullptr);
            if (!raw)
                break;
            unsigned bytes = 0;
            const void * data = FileLock(raw, &bytes);
            bool rebloated = false;
            if (data && bytes) {
                MsProgress tracker;
                TArray<uint8_t> scratch(MAP_SCRATCH_GROWTH);
                rebloated = IMapRebloatFile(fileId, mapType, bytes, data, &scratch, &tracker);
            }
            FileUnlock(raw, data);
            HandleClose(raw);
            if (!rebloated)
                break;
            // The next try reports its share again from the start.
            progress->Rewind();
        }
    }
    if (!IsPlayback())
        LogFile(2, "Map '%S' failed to load", fileName);
    return nullptr;
}

// The engines below the map ask it through these: the sound engine's
// occlusion, the terrain's cube maps and visibility, the path maps'
// rectangle, mission, altitude and bloat outlines.
const SndMapQuery s_sndMapQuery = { MapIsCreated, MapIntersectLine };

const TerrainMapQuery s_terrainMapQuery = { MapIsCreated, MapGetCubeMapAt, MapGetVisList, MapVisGetOrigin };

const PathMapQuery s_pathMapQuery = { MapGetRect, MapGetMissionId, MapGetAltitude, MapCollisionToPathInput, PropsGetCollision, PropsGetGroupTable, ZonesGetPlacements };

void MapInstallQueries () {
    SndSetMapQuery(&s_sndMapQuery);
    TerrainSetMapQuery(&s_terrainMapQuery);
    PathSetMapQuery(&s_pathMapQuery);
}

bool MapCreate (const wchar_t fileName[], uint32_t callerValue, FMsProgressProc callback, void * userValue) {
    MapInstallQueries();
    MapVisReset();
    MsProgress progress(callback, userValue);
    // A file that is missing or damaged is refused, never replaced by an
    // empty map: the caller tells the server the map did not load.
    MapRecord * map = IMapLoadFile(fileName, MAP_TYPE_CLIENT, callerValue, nullptr, &progress);
    if (!map)
        return false;
    if (MapRecord * old = static_cast<MapRecord *>(PropGet(MAP_PROP_SLOT)))
        MapDataDestroy(old);
    PropSet(MAP_PROP_SLOT, map);
    return map != nullptr;
}

bool MapBloatFile (FileId fileId, unsigned bytes, const void * data, TArray<uint8_t> * outBuffer, FMsProgressProc callback, void * userValue) {
    MsProgress progress(callback, userValue);
    TArray<uint8_t> local(MAP_SCRATCH_GROWTH);
    return IMapRebloatFile(fileId, MAP_TYPE_CLIENT, bytes, data, outBuffer ? outBuffer : &local, &progress);
}

bool MapBloatTerrainTexture (unsigned bytes, const void * data, TArray<uint8_t> * outBuffer) {
    return TerrainTextureBloat(bytes, data, outBuffer);
}
