// Times MapCreate on processed maps of 2 x 2, 16 x 16 and 64 x 64 chunks,
// and a visibility sweep over flat, hilly and ridged terrain.
#include "engine/map/map.h"
#include "engine/map/maplocal.h"
#include "engine/map/writer/mapwriter.h"

#include "engine/gr/grdev.h"

#include "base/rtl/handle.h"
#include "base/rtl/prop.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// --quick: two loads of each map and ten sweep steps.
bool s_quick = false;

// Seconds from an arbitrary start; callers subtract two readings.
double Now () {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return (double)count.QuadPart / (double)frequency.QuadPart;
}

// The three height functions share the signature TimeSweep takes and get grid indices, not world
// coordinates.
float Flat (unsigned, unsigned) {
    return 0;
}

// Heights lie between -1200 and 1200. A wave is about 126 samples long in x and 170 in y, so the
// slopes are gentle and the hills do not line up with each other.
float Hilly (unsigned x, unsigned y) {
    return -600.0f * (std::sin((float)x * 0.05f) + std::cos((float)y * 0.037f));
}

// Folding the sine with fabs keeps heights between -2500 and 0 and leaves a sharp crease wherever
// it crosses zero. The creases run diagonally, about 150 samples apart along x.
float Ridged (unsigned x, unsigned y) {
    return -2500.0f * std::fabs(std::sin((float)x * 0.021f + (float)y * 0.013f));
}

// A processed map of n x n chunks: every kind the client reads but the path
// maps (a flat terrain's flood at 64 x 64 chunks is the path bloat's to
// time), with one location, light and occluder per chunk.
MapBytes ProcessedMap (unsigned n) {
    // The map is centred on the origin, so chunk positions count up from -half.
    const float half = (float)n * CHUNK_DIMS / 2;
    std::vector<MapWriterLocation> locations[2];
    std::vector<MapWriterLight> lights;
    std::vector<MapWriterOccluder> occluders;
    // Chunks go row by row, i % n being the column and i / n the row: with n = 16, chunk 35 is
    // column 3 of row 2. The bound keeps i within the 16-bit field of a location; the largest map
    // here has 4096 chunks and stays well under it. The 8-bit field wraps, so chunk 300 gets 44.
    for (unsigned i = 0; i < n * n && i < 65535; ++i) {
        const float x = -half + (float)(i % n) * CHUNK_DIMS + 1536;
        const float y = -half + (float)(i / n) * CHUNK_DIMS + 1536;
        locations[0].push_back({ x, y, (uint8_t)i, (uint16_t)i });
        if (lights.size() < 65535)
            lights.push_back({ (int32_t)x, (int32_t)y, -100, 100, 1000, { 200, 200, 200 }, 200 });
        occluders.push_back({ i, { { x, y, 0 }, { x + 100, y, 0 }, { x + 100, y, -100 }, { x, y, -100 } } });
    }
    std::vector<MapWriterVisChunk> vis(n * n);
    // Seen as rows of 16, each row is eight samples of 0 followed by eight of 40, which gives the
    // code a step to encode instead of one flat value.
    uint8_t heights[256];
    for (unsigned i = 0; i < 256; ++i)
        heights[i] = (uint8_t)(i % 16 < 8 ? 0 : 40);
    // One chunk in three gets a height code and the rest keep the default entry, so both kinds are
    // loaded. A 2 x 2 map has codes in chunks 0 and 3.
    for (unsigned i = 0; i < n * n; i += 3)
        vis[i] = { -200, -5, MapWriteVisCode(heights) };
    std::vector<MapWriterChunk> chunks = {
        { MAP_CHUNK_HEADER, true, MapWriteHeader(), {} },
        { MAP_CHUNK_PARAMS, true, MapWriteParams({ -half, -half, half, half }, 2u << MAP_LEVEL_SHIFT), {} },
        { MAP_CHUNK_TERRAIN, true, MapWriteTerrain(MAP_STAGE_BLOAT, MapWriterTerrain({ -half, -half, half, half }, 0)), { L"terrain.tex" } },
        { MAP_CHUNK_MISSION, true, MapWriteMission({ 0, 0, -7000 }, { 0, 1, 0 }, { { 0, 0, 0, 0 } }, {}, {}), {} },
        { MAP_CHUNK_LOCATIONS, true, MapWriteLocations(MAP_STAGE_BLOAT, locations), {} },
        { MAP_CHUNK_LIGHT, true, MapWriteLights(lights), {} },
        { MAP_CHUNK_VISDATA, true, MapWriteVisData(240, vis), {} },
        { MAP_CHUNK_OCCLUDERS, true, MapWriteOccluders(occluders), {} },
    };
    return MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, chunks);
}

// MapCreate takes a path, so the map goes through a file in the temporary directory, which is
// deleted after the last run.
void TimeCreate (unsigned n, const std::wstring & dir) {
    const MapBytes file = ProcessedMap(n);
    const std::wstring path = dir + L"\\bench" + std::to_wstring(n) + L".map";
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(handle, file.data(), (DWORD)file.size(), &written, nullptr);
    CloseHandle(handle);
    const unsigned runs = s_quick ? 2 : n >= 64 ? 5
                                                : 20;
    // The fastest run is kept, because other work on the machine can only add time. The start
    // value is larger than any real run, so the first one replaces it.
    double best = 1e30;
    for (unsigned r = 0; r < runs; ++r) {
        const double start = Now();
        const bool made = MapCreate(path.c_str(), 0, nullptr, nullptr);
        // The clock stops before the checks and MapDestroy, so tearing the map down is not
        // counted. The record is looked at only when MapCreate succeeded.
        const double elapsed = Now() - start;
        if (!made || !MapGetRecord()->terrain)
            std::printf("  map of %u x %u chunks did not load\n", n, n);
        best = elapsed < best ? elapsed : best;
        MapDestroy();
    }
    std::printf("MapCreate, %2u x %2u chunks (%7u bytes): %9.3f ms\n", n, n, (unsigned)file.size(), best * 1000);
    DeleteFileW(path.c_str());
}

// Loads a terrain-only map of 64 x 64 chunks straight from memory, without a file, and times the
// visibility code on it with the camera at height -3000.
void TimeSweep (const char name[], float (*height)(unsigned, unsigned)) {
    const float dims = 64 * CHUNK_DIMS;
    MapParams params;
    MapParamsCreate(&params, { dims, dims });
    TrnWriterTerrain terrain = MapWriterTerrain(params.rect, 0);
    MapWriterSetHeights(&terrain, height);
    const MapBytes file = MapWriteTerrainMap({ dims, dims }, terrain);
    MsProgress progress;
    MapRecord * map = MapDataLoad(MAP_TYPE_CLIENT, L"sweep.map", 0, (unsigned)file.size(), file.data(), &progress);
    if (!map) {
        std::printf("visibility, %-6s terrain: the map did not load\n", name);
        return;
    }
    // MapVisUpdate and MapDestroy take no map, so the loaded record has to be put in the property
    // slot before either is called.
    PropSet(MAP_PROP_SLOT, map);
    MapVisReset();
    bool changed, water;
    // The first update after the reset is timed by itself, since the later ones can build on what
    // it left.
    double start = Now();
    MapVisUpdate(0, 0, -3000, 1e9f, &changed, &water);
    const double first = Now() - start;
    // Each step moves the camera by one visibility cell: a sweep within
    // the same window.
    const unsigned steps = s_quick ? 10 : 40;
    start = Now();
    // x goes 192, 384 and so on up to 1344, then returns to 0 when i reaches 8, so the camera
    // stays within a span of eight cells however many steps are taken.
    for (unsigned i = 1; i <= steps; ++i)
        MapVisUpdate(192.0f * (float)(i % 8), 0, -3000, 1e9f, &changed, &water);
    const double sweep = (Now() - start) / steps;
    std::printf("visibility, %-6s terrain: first update %8.3f ms, sweep %8.3f ms\n", name, first * 1000, sweep * 1000);
    MapDestroy();
}

} // namespace

int main (int argc, char ** argv) {
    s_quick = argc > 1 && !std::strcmp(argv[1], "--quick");
    // The device is open before the first map loads and is closed only after the last one is
    // destroyed.
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    for (unsigned n : { 2u, 16u, 64u })
        TimeCreate(n, dir);
    TimeSweep("flat", Flat);
    TimeSweep("hilly", Hilly);
    TimeSweep("ridged", Ridged);
    HandleClose(device);
    return 0;
}
