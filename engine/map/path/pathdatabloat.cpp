// The bloat of the Path chunk: the stripped chunk's start points and
// checksum, with the path maps built from the terrain, the map's collision
// and the props, and the obstacle grid of the zones' placements.
#include "engine/map/path/pathbloat.h"
#include "engine/map/path/pathbuild.h"
#include "engine/map/path/pathflood.h"
#include "engine/map/path/pathwrite.h"

#include "engine/map/props/props.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/zones.h"

#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "base/services/recread.h"

#include <algorithm>
#include <cstring>

namespace {

// A tag byte that must be the one given.
bool ReadTag (RecordReader * r, uint8_t tag) {
    uint8_t t;
    // The tag is compared after a successful read, so t is not examined when the input has run
    // out.
    return r->U8(&t) && t == tag;
}

// What GatherSources needs, passed through the untyped context pointer. It lives on the stack of
// PathDataBloat for the length of the call and holds plain pointers that it does not free.
struct Sources {
    uint8_t terrainClass;
    uint32_t flags;
    MapRect rect;
    ITerrain::Terrain * terrain;
    Props * props;
    Zones * zones;
    MapCollision * collision;
};

// Each source is optional: a null one, or a null map query, leaves its share of the result empty.
// The function returns true even then, so a map without any segments is caught by the caller.
bool GatherSources (void * context, const std::vector<MathVec2> & startPoints, PathBloatGathered * out) {
    const Sources & src = *(const Sources *)context;
    const PathMapQuery * map = PathGetMapQuery();
    TArray<CollisionPathVertex> points;
    TArray<CollisionPathPoint> portalPoints;
    if (src.collision && map)
        map->collisionToPathInput(src.collision, &points, &portalPoints);
    if (src.props && map)
        map->propsGetCollision(src.props, &points, &portalPoints);
    if (src.terrain) {
        uint32_t dims[2] = {};
        TArray<float> heights;
        TerrainCopyHeights(src.terrain, dims, &heights);
        std::vector<MathVec2> portals;
        for (const CollisionPathPoint & p : portalPoints)
            portals.push_back({ p.x, p.y });
        // The portal points are passed on as an even number, so an odd last one is dropped: 5
        // points become 4.
        if (portals.size() & 1)
            portals.pop_back();
        // The product is taken in 64 bits, as 65536 x 65536 would wrap to 0 in 32 bits and pass
        // the test. When heights are too few, the terrain adds no segments but the other sources
        // still count.
        if ((uint64_t)dims[0] * dims[1] <= heights.Count())
            PathFlood(src.terrainClass, dims, heights.Ptr(), { src.rect.x0, src.rect.y1 }, src.flags & 1, (unsigned)startPoints.size(), startPoints.data(), (unsigned)portals.size(), portals.data(), &out->input.segments);
        else
            LogMsg(1, "Path: the terrain's %u x %u heights are not all given", dims[0], dims[1]);
    }
    // Runs with whatever was collected, which is nothing when there is no collision and there are
    // no props.
    PathBuildAddCollision(points.Count(), points.Ptr(), &out->input);
    if (src.props && map) {
        unsigned count = 0;
        const uint16_t * table = map->propsGetGroupTable(src.props, &count);
        if (table)
            out->propTable.assign(table, table + count);
    }
    if (src.zones && map) {
        TArray<ZonePlacement> placements;
        map->zonesGetPlacements(src.zones, 2, true, &placements);
        for (const ZonePlacement & p : placements)
            out->circles.push_back({ p.position.x, p.position.y, p.radius });
    }
    return true;
}

} // namespace

// Reads header and start points from the stripped data, gathers and builds the maps, writes the
// prop table and the obstacle grid, then reads the rest of the input for the checksum. The order
// of the sections is the order in which PathDataImport reads them. A false return can come after
// part of the chunk has been written to out, so the buffer's content counts only on true.
bool PathDataBloatWith (const MapRect & rect, unsigned bytes, const void * data, FPathBloatGather gather, void * context, MsProgress * progress, TArray<uint8_t> * out) {
    RecordReader in = { (const uint8_t *)data, (const uint8_t *)data + bytes };
    // Header.
    uint32_t magic;
    uint8_t version;
    uint32_t sequence;
    if (!in.U32(&magic) || !in.U8(&version) || !in.U32(&sequence) || magic != PATH_MAGIC || version != PATH_VERSION) {
        LogMsg(1, "Path: the stripped chunk's header is not one of version %u", PATH_VERSION);
        return false;
    }
    if (sequence == PATH_SEQUENCE_FAST_SAVE) {
        LogMsg(1, "Path: the stripped chunk is a fast save");
        return false;
    }
    PathWriteU32(out, PATH_MAGIC);
    // The stripped header keeps the version in one byte, but the import reads it as a 32-bit word.
    PathWriteU32(out, PATH_VERSION);
    PathWriteU32(out, sequence);
    // Start points.
    uint16_t n;
    // In the stripped chunk this section is a bare tag and count, without the 32-bit length that
    // the bloated sections have.
    if (!ReadTag(&in, 7) || !in.U16(&n))
        return false;
    std::vector<MathVec2> starts(n);
    for (MathVec2 & p : starts) {
        uint32_t x;
        uint32_t y;
        if (!in.U32(&x) || !in.U32(&y))
            return false;
        // The bits are copied unchanged, so the coordinates are written back exactly as they came.
        memcpy(&p.x, &x, 4);
        memcpy(&p.y, &y, 4);
    }
    unsigned at = PathWriteOpen(out, 7);
    PathWriteU16(out, n);
    for (const MathVec2 & p : starts) {
        PathWriteF32(out, p.x);
        PathWriteF32(out, p.y);
    }
    PathWriteClose(out, at);
    // Path maps.
    PathBloatGathered gathered;
    if (progress)
        progress->Push(0.2f);
    // The flood's seeds are the start points that the build keeps.
    std::vector<MathVec2> floodSeeds;
    for (const MathVec2 & p : starts) {
        // A NaN fails all four comparisons and is left out along with points on or beyond the
        // limit.
        if (p.x > -PATH_START_LIMIT && p.x < PATH_START_LIMIT && p.y > -PATH_START_LIMIT && p.y < PATH_START_LIMIT)
            floodSeeds.push_back(p);
    }
    const bool gatheredOk = gather(context, floodSeeds, &gathered);
    // The progress step is closed before the result is tested, so that a failed gather leaves Push
    // and Pop balanced. The build below does the same.
    if (progress)
        progress->Pop();
    if (!gatheredOk)
        return false;
    PathBuildInput & input = gathered.input;
    if (input.segments.empty()) {
        LogMsg(2, "Path: the map has no pathing segments");
        return false;
    }
    // The ground's seeds come first: the start points.
    PathBuildInput seeded;
    PathBuildAddStartPoints((unsigned)starts.size(), starts.data(), &seeded);
    // Putting the start points in front matters because the sorts below are stable: among seeds of
    // the same map they stay ahead of the gathered ones.
    input.seeds.insert(input.seeds.begin(), seeded.seeds.begin(), seeded.seeds.end());
    auto byMap = [] (const auto & a, const auto & b) { return a.map < b.map; };
    std::stable_sort(input.segments.begin(), input.segments.end(), byMap);
    std::stable_sort(input.portals.begin(), input.portals.end(), byMap);
    std::stable_sort(input.seeds.begin(), input.seeds.end(), byMap);
    if (progress)
        progress->Push(0.8f);
    at = PathWriteOpen(out, 8);
    const bool built = PathBuildAllMaps(input, (unsigned)gathered.propTable.size(), progress, out);
    if (progress)
        progress->Pop();
    if (!built)
        return false;
    PathWriteClose(out, at);
    // The sum runs to the end of the buffer, so it must be taken after this section is closed and
    // before the next is opened.
    uint32_t checksum = Crc32(0, out->Ptr() + at + 4, out->Count() - at - 4);
    // Prop map table.
    if (gathered.propTable.size() > 0xFFFF) {
        LogMsg(2, "Path: %u pathable props exceed the table", (unsigned)gathered.propTable.size());
        return false;
    }
    at = PathWriteOpen(out, 12);
    PathWriteU16(out, (uint16_t)gathered.propTable.size());
    for (uint16_t prop : gathered.propTable)
        PathWriteU16(out, prop);
    PathWriteClose(out, at);
    // Obstacle grid.
    PathObstacleGrid grid;
    if (!PathObstacleGridBuild(rect, (unsigned)gathered.circles.size(), gathered.circles.data(), &grid))
        return false;
    at = PathWriteOpen(out, 13);
    PathObstacleGridWrite(grid, out);
    PathWriteClose(out, at);
    // The checksum combines the map section and the obstacle section. Start points and the prop
    // table have no part in it.
    checksum ^= Crc32(0, out->Ptr() + at + 4, out->Count() - at - 4);
    // Checksum and end.
    uint32_t stored;
    uint8_t ignored;
    // The stripped chunk must end with its checksum section and the end tag. The byte after the
    // sum is read just to step over it.
    if (!ReadTag(&in, 14) || !in.U32(&stored) || !in.U8(&ignored) || !ReadTag(&in, 255))
        return false;
    at = PathWriteOpen(out, 14);
    PathWriteU32(out, stored);
    // A differing checksum does not fail the bloat. It sets the byte that the import stores as the
    // stale flag.
    PathWriteU8(out, stored != checksum ? 1 : 0);
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 255);
    PathWriteClose(out, at);
    return true;
}

bool PathDataBloat (uint8_t terrainClass, uint32_t flags, const MapRect & rect, unsigned bytes, const void * data, ITerrain::Terrain * terrain, Props * props, Zones * zones, MapCollision * collision, MsProgress * progress, TArray<uint8_t> * out) {
    Sources sources = { terrainClass, flags, rect, terrain, props, zones, collision };
    return PathDataBloatWith(rect, bytes, data, GatherSources, &sources, progress, out);
}

bool PathBloat (uint8_t terrainClass, uint32_t flags, const MapRect & rect, unsigned bytes, const void * data, ITerrain::Terrain * terrain, Props * props, Zones * zones, MapCollision * collision, MsProgress * progress, TArray<uint8_t> * buffer) {
    // Null data is accepted with a size of zero, and the empty input then fails at the header.
    if ((!data && bytes) || !buffer)
        return false;
    return PathDataBloat(terrainClass, flags, rect, bytes, data, terrain, props, zones, collision, progress, buffer);
}
