// The data set's world files through the program's own loaders: each file
// stored in a scratch archive as downloaded, then the maps made by
// MapCreate (which bloats them), the models by the model records and the
// composite appearance, the textures by the image layer.
#include "tools/dataset/dsfiles.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/img/img.h"
#include "engine/map/environment/env.h"
#include "engine/map/mapwater.h"
#include "engine/map/props/props.h"
#include "engine/map/sight/sight.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/test/maptestmaps.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlmodel.h"
#include "engine/model/model.h"
#include "zq/composite/composite.h"
#include "zq/composite/data/cpsdata.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>

namespace {

const std::vector<DsFile> & Files () {
    static const std::vector<DsFile> s_files = DsWorldFiles();
    return s_files;
}

const DsFile * Find (FileId id) {
    for (const DsFile & f : Files())
        if (f.id == id)
            return &f;
    return nullptr;
}

AgentPoint Point (float x, float y) {
    return { x, y, 0, 0 };
}

// Whether the segment from a to b passes through the inside of the wall
// (shrunk a little: a path may run along its sides).
bool CrossesWall (const AgentPoint & a, const AgentPoint & b) {
    const float m = 5;
    for (unsigned i = 0; i <= 100; ++i) {
        const float t = i / 100.0f;
        const float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
        if (x > DS_WALL_X0 + m && x < DS_WALL_X1 - m && y > DS_WALL_Y0 + m && y < DS_WALL_Y1 - m)
            return true;
    }
    return false;
}

class DsWorldTest : public MapTest {
protected:
    CFileTestDir m_dir{ L"dsworld" };
    HArchive m_archive = nullptr;
    void SetUp () override {
        MapTest::SetUp();
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        for (const DsFile & f : Files()) {
            HFile file = FileOpenIdStream(nullptr, f.id, 0, FILE_OPEN_WRITE, nullptr);
            ASSERT_TRUE(file);
            EXPECT_TRUE(FileWrite(file, f.bytes.data(), (unsigned)f.bytes.size()));
            EXPECT_TRUE(FileClose(file));
        }
    }
    void TearDown () override {
        MapTest::TearDown();
        ModelShutdown();
        FileTestCloseArchive(m_archive);
    }
};

} // namespace

namespace {

// The start world's map art by the ids the map view asks for.
bool WorldMapArt (FileId id) {
    const ConstWorldData & row = ConstWorldGetData(DS_START_WORLD);
    const FileId firstParchment = ConstWorldMapParchmentFileId(DS_START_WORLD, 0, 0), firstSatellite = ConstWorldMapSatelliteFileId(DS_START_WORLD, 0, 0);
    return (id >= firstParchment && id < firstParchment + (FileId)(row.parchmentCX * row.parchmentCY)) || (id >= firstSatellite && id < firstSatellite + (FileId)(row.satelliteCX * row.satelliteCY)) || id == DS_MAP_LOOKUP || id == DS_MAP_DETAIL || id == DS_MAP_SHADE || id == DS_MAP_CLOUDS[0] || id == DS_MAP_CLOUDS[1];
}

} // namespace

TEST_F(DsWorldTest, EveryFileIsMadeOnceWithinTheWorldsBlock) {
    std::map<FileId, unsigned> seen;
    for (const DsFile & f : Files()) {
        EXPECT_FALSE(f.bytes.empty()) << std::hex << f.id;
        EXPECT_TRUE(f.id == COMPOSITE_DATA_FILE || f.id == DS_CUBE_FILE || f.id == MODEL_EFFECTS_FILE_ID || f.id == DS_WORLD_CHUNK || f.id == DS_WORLD_CHUNK_TRAVEL || f.id == DS_MINIMAP_BLANK || f.id == DS_SHADOW_BLOB || WorldMapArt(f.id) || (f.id >= DS_FILE_BASE && f.id < DS_FILE_BASE + 0x1000)) << std::hex << f.id;
        EXPECT_EQ(++seen[f.id], 1u) << std::hex << f.id;
    }
    // Every file a map's manifest lists is made here or is a sound.
    const std::vector<DsMap> maps = DsWorldMaps();
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].mapFile, DS_MAP_START);
    EXPECT_EQ(maps[1].mapFile, DS_MAP_TRAVEL);
    std::map<FileId, bool> sounds;
    for (const DsSignal & s : DsWorldSignals())
        sounds[s.id] = true;
    for (const DsMap & m : maps)
        for (FileId id : m.files)
            EXPECT_TRUE(seen.count(id) || sounds.count(id)) << std::hex << id;
    const std::string text = DsMapsText(maps);
    EXPECT_NE(text.find("\n126 " + std::to_string(DS_MAP_START) + ' '), std::string::npos);
    EXPECT_NE(text.find("\n210 " + std::to_string(DS_MAP_TRAVEL) + ' '), std::string::npos);
}

TEST_F(DsWorldTest, TheStartMapLoadsWithItsTerrainPathPropsWaterAndEnvironment) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(DS_MAP_START, path);
    CLogCapture log;
    ASSERT_TRUE(MapCreate(path, 0, nullptr, nullptr));
    EXPECT_FALSE(log.Contains("Creating default map"));
    EXPECT_FALSE(log.Contains("failed to load.Solid texture substituted"));
    // The load logs only the first bloat of the file and of its tiles.
    for (const std::string & line : log.Lines())
        EXPECT_TRUE(line.find("Attempting to re-bloat") != std::string::npos || line.find("Bloating terrain texture") != std::string::npos) << line;
    MapRecord * map = MapGetRecord();
    ASSERT_TRUE(map->terrain && map->path && map->props && map->environment && map->water && map->sound && map->collision && map->cubeMap);
    MapRect rect;
    MapGetRect(&rect);
    EXPECT_EQ(rect.x0, -DS_START_HALF);
    EXPECT_EQ(rect.y1, DS_START_HALF);

    // The heights are those the writer meant, within the rounding of the
    // height codec's integer transform.
    for (unsigned row = 0; row < DS_START_CELLS; row += 7)
        for (unsigned column = 0; column < DS_START_CELLS; column += 5) {
            const MathVec2 at = { -DS_START_HALF + column * MAP_CELL_DIMS, DS_START_HALF - row * MAP_CELL_DIMS };
            EXPECT_NEAR(MapGetTerrainAltitude(at, 0), DsStartHeight(column, row), 4.0f) << column << ", " << row;
        }

    // Three start points, the first at the origin.
    ASSERT_EQ(MapGetStartPointCount(0), DS_START_POINTS);
    EXPECT_EQ(MapGetStartPoint(0, 0)->x, 0.0f);
    EXPECT_EQ(MapGetStartPoint(0, 0)->y, 0.0f);

    // A walk north from the start goes round the wall and arrives.
    AgentPoint track[16];
    unsigned count = 0;
    const AgentPoint from = Point(0, 200), to = Point(0, 1000);
    MapFindPathTrack(from, to, 5000, 16, &count, track);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(track[count - 1].x, to.x);
    EXPECT_EQ(track[count - 1].y, to.y);
    AgentPoint last = from;
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_FALSE(CrossesWall(last, track[i])) << i;
        last = track[i];
    }
    EXPECT_GT(MapGetPathDistance(from, to, 5000, false), 800.0f + 100);
    EXPECT_TRUE(MapIsOnPathMap(Point(0, 0)));
    EXPECT_FALSE(MapIsOnPathMap(Point(0, 600)));

    // Eleven props: the rock and ten trees.
    EXPECT_EQ(PropsGetCount(map->props), 11u);

    // The boulder of the zones is an obstacle of its radius at its place:
    // a walk from the start toward a point past it meets it, one along the
    // road does not, nor one that passes beside it.
    const MapRect bounds = { -DS_START_HALF, -DS_START_HALF, DS_START_HALF, DS_START_HALF };
    struct Walk {
        const char * name;
        MathVec2 vector;
        bool meets;
    };
    const Walk walks[] = {
        { "across it", { 1.5f * DS_BOULDER_X, 1.5f * DS_BOULDER_Y }, true },
        { "along the road", { 1500, 0 }, false },
        { "beside it", { 1.5f * DS_BOULDER_X, 1.5f * DS_BOULDER_Y - 400 }, false },
    };
    for (const Walk & w : walks) {
        MathVec2 centre = {};
        float radius = 0;
        const float t = MapQueryObstacle({ 0, 0 }, w.vector, 20, bounds, &centre, &radius);
        if (!w.meets) {
            EXPECT_FALSE(t <= 1) << w.name << ": " << t;
            continue;
        }
        ASSERT_TRUE(t > 0 && t < 1) << w.name << ": " << t;
        EXPECT_NEAR(centre.x, DS_BOULDER_X, 1) << w.name;
        EXPECT_NEAR(centre.y, DS_BOULDER_Y, 1) << w.name;
        EXPECT_FLOAT_EQ(radius, DS_BOULDER_RADIUS) << w.name;
    }
    // The pond's water: the meadow stands above it, the pond's bottom lies
    // under it.
    EXPECT_FLOAT_EQ(EnvGetWaterLevel(map->environment), -DS_WATER_LEVEL);
    EXPECT_LT(MapGetTerrainAltitude({ 0, 0 }, 0), -EnvGetWaterLevel(map->environment));
    EXPECT_GT(MapGetTerrainAltitude({ 1900, -1900 }, 0), DS_WATER_LEVEL + 20);
}

// The wall's rock is a solid of the map's sight data: the camera, which
// pulls its eye in front of what a line from its target to the eye meets,
// stays out of the rock when the character stands with its back to the
// wall (the eye behind it stood inside the rock and saw through it), and
// the rock hides what stands behind it; a line beside the wall meets
// nothing.
TEST_F(DsWorldTest, TheWallsRockStopsTheCamerasEyeAndLinesOfSight) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(DS_MAP_START, path);
    ASSERT_TRUE(MapCreate(path, 0, nullptr, nullptr));
    ASSERT_TRUE(MapGetRecord()->sight);
    EXPECT_EQ(SightGetPlacementCount(MapGetRecord()->sight), 1u);
    const float z = MapGetTerrainAltitude({ 0, (DS_WALL_Y0 + DS_WALL_Y1) / 2 }, 0) - 100;
    // The rock fills its square to within 40 units (above): a line meets
    // it that near the square's side it crosses.
    struct Line {
        const char * what;
        float from[3], to[3];
        bool hits;
        float side; // the y of the square's side it crosses first; 0: any
    };
    const Line lines[] = {
        { "the camera north of the wall", { 0, DS_WALL_Y1 + 100, z }, { 0, DS_WALL_Y1 - 300, z }, true, DS_WALL_Y1 },
        { "the camera south of the wall", { 50, DS_WALL_Y0 - 60, z }, { 50, DS_WALL_Y0 + 240, z }, true, DS_WALL_Y0 },
        { "a look across the wall", { -200, 0, z }, { 200, 1200, z }, true, 0 },
        { "beside the wall", { DS_WALL_X1 + 60, 0, z }, { DS_WALL_X1 + 60, 1200, z }, false, 0 },
        { "over the wall", { 0, 0, z - 400 }, { 0, 1200, z - 400 }, false, 0 },
    };
    for (const Line & l : lines) {
        SCOPED_TRACE(l.what);
        float t = 1;
        const bool hit = MapIntersectLine(l.from, l.to, 4, &t, 0);
        EXPECT_EQ(hit, l.hits);
        if (hit && l.side != 0) {
            EXPECT_NEAR(l.from[1] + (l.to[1] - l.from[1]) * t, l.side, 40.0f);
        }
    }
}

TEST_F(DsWorldTest, TheTravelMapLoads) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(DS_MAP_TRAVEL, path);
    CLogCapture log;
    ASSERT_TRUE(MapCreate(path, 0, nullptr, nullptr));
    EXPECT_FALSE(log.Contains("Creating default map"));
    MapRecord * map = MapGetRecord();
    ASSERT_TRUE(map->terrain && map->path && map->props && map->environment);
    MapRect rect;
    MapGetRect(&rect);
    EXPECT_EQ(rect.x1 - rect.x0, 2 * DS_TRAVEL_HALF);
    EXPECT_NEAR(MapGetTerrainAltitude({ 0, 0 }, 0), DsTravelHeight(DS_TRAVEL_CELLS / 2, DS_TRAVEL_CELLS / 2), 4.0f);
    EXPECT_EQ(MapGetStartPointCount(0), DS_START_POINTS);
    EXPECT_EQ(PropsGetCount(map->props), 4u);
    // No water: its surface (the negated level, as heights grow downwards)
    // lies under the whole map.
    for (float x = -DS_TRAVEL_HALF; x < DS_TRAVEL_HALF; x += 384)
        for (float y = -DS_TRAVEL_HALF; y < DS_TRAVEL_HALF; y += 384)
            EXPECT_LT(MapGetTerrainAltitude({ x, y }, 0) + 1000, -EnvGetWaterLevel(map->environment)) << x << ", " << y;
}

// Every prop of both maps stands on the ground where the map puts it, not
// above it or sunk under it, upright and turned only about the vertical;
// the ridges that close the horizon are too steep to walk onto, the
// meadow round the start is walkable.
TEST_F(DsWorldTest, EveryPropStandsUprightOnTheGround) {
    struct MapCase {
        FileId file;
        unsigned props;
        float half;
    };
    static const MapCase s_maps[] = { { DS_MAP_START, 11, DS_START_HALF }, { DS_MAP_TRAVEL, 4, DS_TRAVEL_HALF } };
    for (const MapCase & c : s_maps) {
        SCOPED_TRACE(testing::Message() << std::hex << c.file);
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(c.file, path);
        ASSERT_TRUE(MapCreate(path, 0, nullptr, nullptr));
        TArray<PropPlacement> rows;
        PropsGetPlacements(MapGetRecord()->props, &rows);
        ASSERT_EQ(rows.Count(), c.props);
        for (const PropPlacement & p : rows) {
            SCOPED_TRACE(testing::Message() << p.position.x << ", " << p.position.y);
            const float ground = MapGetTerrainAltitude({ p.position.x, p.position.y }, 0);
            EXPECT_NEAR(p.position.z, ground, 3.0f);
            EXPECT_NEAR(p.up.z, -1.0f, 1e-4f);
            EXPECT_NEAR(p.forward.z, 0.0f, 1e-4f);
        }
        EXPECT_TRUE(MapIsOnPathMap(Point(0, -300)));
        for (float along = -c.half + 200; along < c.half - 200; along += 500)
            for (const AgentPoint & edge : { Point(along, c.half - 150), Point(along, -c.half + 150), Point(c.half - 150, along), Point(-c.half + 150, along) }) {
                EXPECT_FALSE(MapIsOnPathMap(edge)) << edge.x << ", " << edge.y;
                EXPECT_LT(MapGetTerrainAltitude({ edge.x, edge.y }, 0), MapGetTerrainAltitude({ 0, 0 }, 0) - 300) << edge.x << ", " << edge.y;
            }
        MapDestroy();
    }
}

// The tile textures bloat into the terrain's tile files, and every texture
// loads through the image layer at the size it was made.
TEST_F(DsWorldTest, TexturesLoadAtTheirSizes) {
    struct Case {
        FileId id;
        unsigned x, y;
    };
    const Case cases[] = {
        { DS_TILE_GRASS, 256, 256 },
        { DS_TILE_ROCK, 256, 256 },
        { DS_SKY_RAMP, 4, 64 },
        { DS_SKY_CLOUDS, 128, 128 },
        { DS_SKY_SUN, 64, 64 },
        { DS_WATER_NOISE, 64, 64 },
        { DS_PROP_TEXTURE, 256, 256 },
        { DS_BODY_TEXTURE, DS_TEXTURE_SIZE, DS_TEXTURE_SIZE },
        { DS_BODY_TEXTURE + 1, DS_TEXTURE_SIZE / 2, DS_TEXTURE_SIZE / 2 },
        { DS_FACE_TEXTURE + 8 + 4 + 2, DS_TEXTURE_SIZE, DS_TEXTURE_SIZE },
        { DS_HAIR_TEXTURE + 6, DS_TEXTURE_SIZE, 2 * DS_TEXTURE_SIZE },
        { DS_MONSTER_SKIN, DS_TEXTURE_SIZE, DS_TEXTURE_SIZE },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        const DsFile * f = Find(c.id);
        ASSERT_TRUE(f);
        void ** bits = nullptr;
        uint32_t * palette = nullptr;
        uint32_t format = 0;
        unsigned levels = 0;
        GrDims dims = {};
        ASSERT_TRUE(GrImageLoad((unsigned)f->bytes.size(), f->bytes.data(), &bits, &palette, &format, &dims, &levels));
        EXPECT_EQ(dims.x, c.x);
        EXPECT_EQ(dims.y, c.y);
        EXPECT_GE(levels, 1u);
        GrImageFree(bits);
    }
    void ** faces = nullptr;
    uint32_t format = 0;
    unsigned levels = 0;
    GrDims dims = {};
    ASSERT_TRUE(GrImageLoadCube((unsigned)Find(DS_CUBE_FILE)->bytes.size(), Find(DS_CUBE_FILE)->bytes.data(), &faces, &format, &dims, &levels));
    EXPECT_EQ(dims.x, DS_CUBE_SIZE);
    GrImageFree(faces);
    for (FileId id : { DS_TILE_GRASS, DS_TILE_DIRT, DS_TILE_ROCK }) {
        TArray<uint8_t> tile;
        EXPECT_TRUE(MapBloatTerrainTexture((unsigned)Find(id)->bytes.size(), Find(id)->bytes.data(), &tile));
        EXPECT_GT(tile.Count(), Find(id)->bytes.size() / 2);
    }
}

// The world map's chunk the compass draws the start map from: the file
// the world map's table names, DXT1 of 512 by 512, the start map's road
// (rows 30 to 33 from the north edge), its wall and its pond at both of
// its places, the land round them; the blank tile in one colour.
TEST_F(DsWorldTest, TheWorldMapChunksShowEachMapAtItsPlaces) {
    wchar_t name[CONST_WORLD_CHUNK_NAME_CHARS];
    ASSERT_TRUE(ConstWorldMapGetChunkFile(DS_START_WORLD, DS_WORLD_CHUNK_X, DS_WORLD_CHUNK_Y, name));
    EXPECT_EQ(std::wstring(name), DsIdPath(DS_WORLD_CHUNK));
    ASSERT_TRUE(ConstWorldMapGetChunkFile(DS_START_WORLD, DS_TRAVEL_CHUNK_X, DS_TRAVEL_CHUNK_Y, name));
    EXPECT_EQ(std::wstring(name), DsIdPath(DS_WORLD_CHUNK_TRAVEL));
    const auto load = [] (FileId id, unsigned side, std::vector<uint32_t> * argb) {
        const DsFile * f = Find(id);
        ASSERT_TRUE(f);
        void ** bits = nullptr;
        uint32_t format = 0;
        unsigned levels = 0;
        GrDims dims = {};
        ASSERT_TRUE(GrImageLoad((unsigned)f->bytes.size(), f->bytes.data(), &bits, nullptr, &format, &dims, &levels));
        EXPECT_EQ(format, GR_FORMAT_DXT1);
        ASSERT_EQ(dims.x, side);
        ASSERT_EQ(dims.y, side);
        argb->assign((size_t)side * side, 0);
        void * out[1] = { argb->data() };
        GrImageBlt(out, nullptr, GR_FORMAT_ARGB8888, bits, nullptr, format, dims, 1, 0);
        GrImageFree(bits);
    };
    // DXT1 keeps colours to 5-6-5 bits, and a block of the road's edge
    // blends the road with the grass.
    const auto distance = [] (uint32_t a, uint32_t b) {
        int sum = 0;
        for (unsigned shift = 0; shift < 24; shift += 8)
            sum += std::abs((int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF));
        return sum;
    };
    const auto alike = [] (uint32_t a, uint32_t b) {
        for (unsigned shift = 0; shift < 24; shift += 8)
            if (std::abs((int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF)) > 12)
                return false;
        return true;
    };
    std::vector<uint32_t> chunk, travel;
    load(DS_WORLD_CHUNK, 512, &chunk);
    load(DS_WORLD_CHUNK_TRAVEL, 512, &travel);
    const auto at = [&chunk] (int32_t wx, int32_t wy) { return chunk[(size_t)(wy - (int32_t)DS_WORLD_CHUNK_Y * 512) * 512 + (size_t)(wx - (int32_t)DS_WORLD_CHUNK_X * 512)]; };
    const auto atTravel = [&travel] (int32_t wx, int32_t wy) { return travel[(size_t)(wy - (int32_t)DS_TRAVEL_CHUNK_Y * 512) * 512 + (size_t)(wx - (int32_t)DS_TRAVEL_CHUNK_X * 512)]; };
    for (const auto & place : DS_TRAVEL_PLACES) {
        SCOPED_TRACE(testing::Message() << "travel " << place[0] << ", " << place[1]);
        // The tree at (600, 500) stands over cell (22, 10); cell (8, 2) is
        // grass, (16, 0) on a diagonal stripe of dirt; past the east edge
        // is beyond the map.
        EXPECT_TRUE(alike(atTravel(place[0] + 22, place[1] + 10), DS_MAP_COLORS[5]));
        EXPECT_TRUE(alike(atTravel(place[0] + 8, place[1] + 2), DS_MAP_COLORS[0]));
        EXPECT_LT(distance(atTravel(place[0] + 16, place[1]), DS_MAP_COLORS[1]), distance(atTravel(place[0] + 16, place[1]), DS_MAP_COLORS[0]));
        EXPECT_TRUE(alike(atTravel(place[0] + 32, place[1]), DS_MAP_COLORS[6]));
    }
    for (const auto & place : DS_START_PLACES) {
        SCOPED_TRACE(testing::Message() << place[0] << ", " << place[1]);
        // Row 31 is the road's, row 20 grass; the wall is north of the middle (rows 23
        // to 27); the pond south-east; east of the north-east corner is beyond
        // the map.
        EXPECT_LT(distance(at(place[0] + 40, place[1] + 31), DS_MAP_COLORS[1]), distance(at(place[0] + 40, place[1] + 31), DS_MAP_COLORS[0]));
        EXPECT_TRUE(alike(at(place[0] + 40, place[1] + 20), DS_MAP_COLORS[0]));
        EXPECT_TRUE(alike(at(place[0] + 32, place[1] + 25), DS_MAP_COLORS[4]));
        EXPECT_TRUE(alike(at(place[0] + 52, place[1] + 52), DS_MAP_COLORS[3]));
        EXPECT_TRUE(alike(at(place[0] + 64, place[1]), DS_MAP_COLORS[6]));
    }
    std::vector<uint32_t> blank;
    load(DS_MINIMAP_BLANK, 64, &blank);
    EXPECT_TRUE(alike(blank[0], DS_MAP_COLORS[6]));
    // Each map's chunk and the blank tile travel with the map.
    const DsMap start = DsWorldMaps()[0], travelMap = DsWorldMaps()[1];
    EXPECT_NE(std::find(start.files.begin(), start.files.end(), DS_WORLD_CHUNK), start.files.end());
    EXPECT_NE(std::find(start.files.begin(), start.files.end(), DS_MINIMAP_BLANK), start.files.end());
    EXPECT_NE(std::find(travelMap.files.begin(), travelMap.files.end(), DS_WORLD_CHUNK_TRAVEL), travelMap.files.end());
    EXPECT_NE(std::find(travelMap.files.begin(), travelMap.files.end(), DS_MINIMAP_BLANK), travelMap.files.end());
}

namespace {

// The model records over the recording back end.
class DsModelTest : public DsWorldTest {
protected:
    HGrDevice m_device = nullptr;
    void SetUp () override {
        DsWorldTest::SetUp();
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        ModelSetKeepUnused(0);
    }
    void TearDown () override {
        EXPECT_EQ(IModelCount(), 0u);
        ModelShutdown();
        (void)GrDeviceFlush(m_device);
        HandleClose(m_device);
        GrRecordReset();
        DsWorldTest::TearDown();
    }
    // The skeleton's bones and its six animations, a second each.
    static void ExpectAnimated (HModel model) {
        const IModel * m = IModelFromHandle(model);
        ASSERT_TRUE(m->m_skel);
        EXPECT_EQ(m->m_skel->m_boneCount, DS_SKELETON_BONES);
        for (uint32_t id : DS_SEQUENCE_IDS) {
            unsigned count = 0, first = 0;
            ModelGetSequenceRange(model, id, &count, &first);
            EXPECT_EQ(count, 1u) << std::hex << id;
            ModelSequenceInfo info = {};
            ModelQuerySequence(model, first, &info);
            EXPECT_EQ(info.id, id);
            EXPECT_NEAR(info.duration, 1.0f, 1e-3f);
        }
    }
};

std::wstring IdPathOf (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

} // namespace

// Each sex's skeleton takes the body parts, a face and a hair style of its
// sex, combined into one model, with the animations and footsteps.
TEST_F(DsModelTest, CharactersCombineTheirPartsOnTheirSkeleton) {
    for (unsigned sex = 0; sex < 2; ++sex) {
        SCOPED_TRACE(sex);
        CLogCapture log;
        const MathVec3 at = {};
        HModel model = ModelCreateComposite(IdPathOf(DS_SKELETON + sex).c_str(), &at, 0, nullptr);
        ASSERT_TRUE(model);
        ExpectAnimated(model);
        const ModelSkel * skel = IModelFromHandle(model)->m_skel;
        ASSERT_EQ(skel->m_soundPaths.size(), 2u);
        EXPECT_EQ(skel->m_soundPaths[0], IdPathOf(DS_SOUND_STEP));
        const FileId parts[] = { DS_BODY + sex, DS_BODY + 2 + sex, DS_BODY + 4 + sex, DS_BODY + 6 + sex, DS_FACE + sex, DS_HAIR + 2 + sex };
        uint32_t words[6] = {};
        ModelSetGeometryFiles(model, 6, parts, words);
        EXPECT_TRUE(ModelIsReady(model));
        for (uint32_t w : words)
            EXPECT_NE(w, 0u);
        EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
        HandleClose(model);
    }
}

// Each effect the program lays over a character takes its layer over the
// character's materials, where an effect the file lacks would draw the
// broken material's white lines (logged); the effects come and go.
TEST_F(DsModelTest, TheEffectsFileGivesEachEffectItsLayer) {
    IMdlTexInitialize(MODEL_EFFECTS_FILE_ID, nullptr);
    CLogCapture log;
    const MathVec3 at = {};
    HModel model = ModelCreateComposite(IdPathOf(DS_SKELETON).c_str(), &at, 0, nullptr);
    ASSERT_TRUE(model);
    const FileId parts[] = { DS_BODY, DS_BODY + 2, DS_BODY + 4, DS_BODY + 6, DS_FACE, DS_HAIR };
    uint32_t words[6] = {};
    ModelSetGeometryFiles(model, 6, parts, words);
    ASSERT_TRUE(ModelIsReady(model));
    // The skin's layer, then the effects' own in the order of their ids.
    const auto layers = [model] {
        CIGrModel * gr = IGrModelFromHandle(IModelFromHandle(model)->m_grModel);
        std::vector<uint32_t> ops(8);
        uint32_t flags[8];
        ops.resize(IGrMaterialGetLayers(IGrModelGetSubmodel(gr, 0)->material, 8, ops.data(), flags));
        return ops;
    };
    EXPECT_EQ(layers(), std::vector<uint32_t>{ 0 });
    for (const DsEffect & e : DS_EFFECTS) {
        SCOPED_TRACE(e.id);
        ModelAddEffect(model, e.id);
        EXPECT_EQ(layers(), (std::vector<uint32_t>{ 0, e.op == 1 ? 3u : 13u }));
        ModelRemoveEffect(model, e.id);
    }
    EXPECT_EQ(layers(), std::vector<uint32_t>{ 0 });
    // Together: the hovered character hurt while filtered, and so on.
    const uint32_t view[] = { 3, 5, 8 };
    for (unsigned mask = 1; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        for (unsigned i = 0; i < 3; ++i)
            if (mask & 1u << i)
                ModelAddEffect(model, view[i]);
        for (uint32_t id : view)
            ModelRemoveEffect(model, id);
    }
    EXPECT_FALSE(log.Contains("no effect found")) << log.Lines()[0];
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    HandleClose(model);
}

TEST_F(DsModelTest, TheMonsterAndThePropsAreWholeModels) {
    CLogCapture log;
    const MathVec3 at = { 10, 20, 0 };
    HModel monster = ModelCreate(IdPathOf(DS_MONSTER).c_str(), &at, 0, nullptr);
    ASSERT_TRUE(monster);
    EXPECT_TRUE(ModelIsReady(monster));
    ExpectAnimated(monster);
    // Its body, head, snout, two horns, four legs and tail.
    EXPECT_EQ(IModelFromHandle(monster)->m_geom->GeosetCount(), 10u);
    HandleClose(monster);
    for (FileId id : { DS_PROP_TREE, DS_PROP_ROCK, DS_PROP_BOULDER }) {
        HModel prop = ModelCreate(IdPathOf(id).c_str(), &at, 0, nullptr);
        ASSERT_TRUE(prop);
        EXPECT_TRUE(ModelIsReady(prop)) << std::hex << id;
        HandleClose(prop);
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
}

// Every model stands on the point it is placed at: its drawn geometry's
// lowest (greatest) z is the point's height, its top above it; the
// character's head point stands over the point. The writer's bones once
// carried every model 3 units under its point and off to its side.
TEST_F(DsModelTest, EveryModelStandsOnThePointItIsPlacedAt) {
    const MathVec3 at = { 100, -200, 40 };
    ModelSetView(0, 0, 0, 0, 1, 0);
    ModelForceFullTextures(true);
    const auto range = [] (HModel model, float z[2]) {
        TArray<HGrModel> list;
        ModelUpdate(model, 0.05f, &list, 0);
        ASSERT_GT(list.Count(), 0u);
        GrModelCalcBoxRange(list.Count(), list.Ptr(), z);
    };
    for (unsigned sex = 0; sex < 2; ++sex) {
        SCOPED_TRACE(testing::Message() << "sex " << sex);
        HModel model = ModelCreateComposite(IdPathOf(DS_SKELETON + sex).c_str(), &at, 0, nullptr);
        ASSERT_TRUE(model);
        const FileId parts[] = { DS_BODY + sex, DS_BODY + 2 + sex, DS_BODY + 4 + sex, DS_BODY + 6 + sex, DS_FACE + sex, DS_HAIR + 2 + sex };
        uint32_t words[6] = {};
        ModelSetGeometryFiles(model, 6, parts, words);
        ASSERT_TRUE(ModelIsReady(model));
        ModelPlaySequence(model, DS_SEQUENCE_STAND, 0);
        float z[2] = {};
        range(model, z);
        EXPECT_NEAR(z[1], at.z, 0.5f);
        EXPECT_NEAR(at.z - z[0], 66.0f, 6.0f);
        TArray<MathVec3> points, directions;
        ModelGetAttachPoints(model, DS_POINT_HEAD, &points, &directions);
        ASSERT_EQ(points.Count(), 1u);
        EXPECT_NEAR(points[0].x, at.x, 0.5f);
        EXPECT_NEAR(points[0].y, at.y, 0.5f);
        EXPECT_LT(points[0].z, at.z - 50);
        EXPECT_GT(points[0].z, z[0]);
        HandleClose(model);
    }
    // The monster's feet on the point too; the props' geometry drawn as
    // the file holds it about the point (a tree's roots and a rock's foot
    // reach under the ground as they are made).
    for (FileId id : { DS_MONSTER, DS_PROP_TREE, DS_PROP_ROCK, DS_PROP_BOULDER }) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        HModel model = ModelCreate(IdPathOf(id).c_str(), &at, 0, nullptr);
        ASSERT_TRUE(model);
        ASSERT_TRUE(ModelIsReady(model));
        const ModelGeom * geom = IModelFromHandle(model)->m_geom;
        float made[2] = { INFINITY, -INFINITY };
        for (unsigned g = 0; g < geom->GeosetCount(); ++g) {
            const MdlGeosetView view = IMdlGeosetView(geom, g);
            ASSERT_TRUE(view.fvf & GR_FVF_POSITION);
            const unsigned stride = GrFvfGetStride(view.fvf);
            for (unsigned v = 0; v < view.vertexCount; ++v) {
                float p[3];
                std::memcpy(p, view.vertices + (size_t)stride * v, sizeof(p));
                made[0] = std::min(made[0], p[2]);
                made[1] = std::max(made[1], p[2]);
            }
        }
        float z[2] = {};
        range(model, z);
        EXPECT_NEAR(z[0], at.z + made[0], 0.5f);
        EXPECT_NEAR(z[1], at.z + made[1], 0.5f);
        if (id == DS_MONSTER) {
            EXPECT_NEAR(z[1], at.z, 0.5f);
        }
        HandleClose(model);
    }
    ModelForceFullTextures(false);
}

// The wall's rock, placed as the map places it, lies inside the wall's
// square, where the collision keeps characters out: a rock reaching past
// it took in a character walking up to the wall, and the camera behind it
// stood in the rock, which faded as a prop that hides the camera's target
// and showed its lumps through each other.
TEST_F(DsModelTest, TheWallsRockLiesInsideTheWallsSquare) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(DS_MAP_START, path);
    ASSERT_TRUE(MapCreate(path, 0, nullptr, nullptr));
    TArray<PropPlacement> rows;
    PropsGetPlacements(MapGetRecord()->props, &rows);
    FileMakeIdPath(DS_PROP_ROCK, path);
    const PropPlacement * rock = nullptr;
    for (const PropPlacement & p : rows)
        if (!wcscmp(p.modelFile, path))
            rock = &p;
    ASSERT_TRUE(rock);
    const MdlMatrix34 m = MdlMatrixFromAxes(rock->position, rock->forward, rock->up, rock->scale);
    const MathVec3 at = {};
    HModel model = ModelCreate(path, &at, 0, nullptr);
    ASSERT_TRUE(model);
    const ModelGeom * geom = IModelFromHandle(model)->m_geom;
    MathRect extent = { INFINITY, INFINITY, -INFINITY, -INFINITY };
    unsigned vertices = 0;
    for (unsigned g = 0; g < geom->GeosetCount(); ++g) {
        const MdlGeosetView view = IMdlGeosetView(geom, g);
        ASSERT_TRUE(view.fvf & GR_FVF_POSITION);
        const unsigned stride = GrFvfGetStride(view.fvf);
        for (unsigned v = 0; v < view.vertexCount; ++v, ++vertices) {
            float p[3];
            std::memcpy(p, view.vertices + (size_t)stride * v, sizeof(p));
            const float x = m.m[0][0] * p[0] + m.m[0][1] * p[1] + m.m[0][2] * p[2] + m.m[0][3];
            const float y = m.m[1][0] * p[0] + m.m[1][1] * p[1] + m.m[1][2] * p[2] + m.m[1][3];
            extent = { std::min(extent.x0, x), std::min(extent.y0, y), std::max(extent.x1, x), std::max(extent.y1, y) };
        }
    }
    HandleClose(model);
    ASSERT_GT(vertices, 100u);
    EXPECT_GE(extent.x0, DS_WALL_X0);
    EXPECT_GE(extent.y0, DS_WALL_Y0);
    EXPECT_LE(extent.x1, DS_WALL_X1);
    EXPECT_LE(extent.y1, DS_WALL_Y1);
    // And it fills the square, a wall and not a stone in it.
    EXPECT_LT(extent.x0, DS_WALL_X0 + 40);
    EXPECT_GT(extent.x1, DS_WALL_X1 - 40);
    EXPECT_LT(extent.y0, DS_WALL_Y0 + 40);
    EXPECT_GT(extent.y1, DS_WALL_Y1 - 40);
}

// The mission client's map kind, which the composite appearance asks: the
// real client needs the game connection.
// This client plays the map, never only observes it.
bool MissionCliIsObserver () {
    return false;
}
bool MissionCliIsSpecialClient () {
    return false;
}
unsigned MissionCliGetMissionType () {
    return 0;
}
unsigned MissionCliGetMap () {
    return MISSION_MAP_OUTPOST;
}

// The composite appearance over the model records, as the program runs it:
// a character of each sex from the composite data file, its skeleton
// animated and the parts its rows name combined on it, with no part
// substituted or missing.
TEST_F(DsModelTest, TheCompositeBuildsACharacterOfEachSexOnTheModelRecords) {
    ASSERT_TRUE(CompositeInitialize());
    for (unsigned sex = 0; sex < 2; ++sex)
        for (unsigned race : { 0u, 1u }) {
            SCOPED_TRACE(testing::Message() << "sex " << sex << " race " << race);
            CLogCapture log;
            HModel model = nullptr;
            float scale = 0;
            // Sex in bit 0, profession 4 in bits 20-23, the race row in
            // bits 30-31.
            const uint32_t appearance = sex | 4u << 20 | race << 30;
            HCompositePlayer player = CompositeCreatePlayer(0, 0, appearance, nullptr, &model, &scale);
            ASSERT_TRUE(player);
            ASSERT_TRUE(model);
            ExpectAnimated(model);
            CompositeUpdate();
            EXPECT_TRUE(ModelIsReady(model));
            const IModel * m = IModelFromHandle(model);
            // The parts' pieces merged by material, one for each of the
            // four body parts, the face and the hair, each of its own
            // texture; the skeleton keeps the bones they are bound to (2
            // to 6) and the root, and its animations.
            ASSERT_TRUE(m->m_geom);
            EXPECT_EQ(m->m_geom->GeosetCount(), DS_BODY_PARTS + 2);
            EXPECT_EQ(m->m_skel->m_boneCount, 6u);
            unsigned count = 0, first = 0;
            ModelGetSequenceRange(model, DS_SEQUENCE_WALK, &count, &first);
            EXPECT_EQ(count, 1u);
            EXPECT_FALSE(log.Contains("Substituting"));
            EXPECT_FALSE(log.Contains("Missing"));
            HandleClose(model);
            HandleClose(player);
        }
    CompositeReset();
    CompositeDataClear();
}

namespace {

// A file of the installed ones decoded to ARGB with its format and size.
std::vector<uint32_t> DecodeInstalled (FileId id, uint32_t * format, GrDims * dims) {
    static const std::vector<DsFile> s_installed = DsInstalledWorldFiles();
    std::vector<uint32_t> argb;
    for (const DsFile & f : s_installed) {
        if (f.id != id)
            continue;
        void ** bits = nullptr;
        unsigned levels = 0;
        if (!GrImageLoad((unsigned)f.bytes.size(), f.bytes.data(), &bits, nullptr, format, dims, &levels))
            return argb;
        argb.assign((size_t)dims->x * dims->y, 0);
        void * out[1] = { argb.data() };
        GrImageBlt(out, nullptr, GR_FORMAT_ARGB8888, bits, nullptr, *format, *dims, 1, 0);
        GrImageFree(bits);
    }
    return argb;
}

int ColourDistance (uint32_t a, uint32_t b) {
    int sum = 0;
    for (unsigned shift = 0; shift < 24; shift += 8)
        sum += std::abs((int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF));
    return sum;
}

} // namespace

// The world map's art is installed (the map view loads it whatever map the
// character is on): every parchment tile of the start world at the
// world's tile size, paper far from the maps and the start map's grass
// inked at its place; every satellite tile at the view's tile size with
// the land the chunks show; the explored fade's lookup clear where
// nothing is explored and whole where all is.
TEST_F(DsWorldTest, TheWorldMapsArtIsInstalledAndShowsTheStartWorld) {
    const ConstWorldData & row = ConstWorldGetData(DS_START_WORLD);
    const unsigned side = (unsigned)row.parchmentSize, per = (unsigned)row.chunkCX * 512 / ((unsigned)row.parchmentCX * side);
    for (int32_t y = 0; y < row.parchmentCY; ++y)
        for (int32_t x = 0; x < row.parchmentCX; ++x) {
            SCOPED_TRACE(testing::Message() << "parchment " << x << ", " << y);
            uint32_t format = 0;
            GrDims dims = {};
            const std::vector<uint32_t> tile = DecodeInstalled(ConstWorldMapParchmentFileId(DS_START_WORLD, x, y), &format, &dims);
            ASSERT_FALSE(tile.empty());
            EXPECT_EQ(format, GR_FORMAT_DXT1);
            EXPECT_EQ(dims.x, side);
            EXPECT_EQ(dims.y, side);
        }
    uint32_t format = 0;
    GrDims dims = {};
    const std::vector<uint32_t> parchment = DecodeInstalled(ConstWorldMapParchmentFileId(DS_START_WORLD, 0, 0), &format, &dims);
    ASSERT_EQ(parchment.size(), (size_t)side * side);
    // The start map's meadow north of its wall, one texel in four units;
    // a texel between the grid's lines far from any map.
    const unsigned gx = (unsigned)(DS_START_PLACES[0][0] + 40) / per, gy = (unsigned)(DS_START_PLACES[0][1] + 20) / per;
    const uint32_t grass = parchment[(size_t)gy * side + gx], paper = parchment[(size_t)300 * side + 300];
    EXPECT_LT(ColourDistance(paper, DS_MAP_PAPER), 40) << std::hex << paper;
    EXPECT_LT(ColourDistance(grass, DS_MAP_COLORS[0]), ColourDistance(grass, DS_MAP_PAPER)) << std::hex << grass;
    const unsigned satSide = (unsigned)row.chunkCX * 512 / 8 / (unsigned)row.satelliteCX;
    for (int32_t y = 0; y < row.satelliteCY; ++y)
        for (int32_t x = 0; x < row.satelliteCX; ++x) {
            SCOPED_TRACE(testing::Message() << "satellite " << x << ", " << y);
            const std::vector<uint32_t> tile = DecodeInstalled(ConstWorldMapSatelliteFileId(DS_START_WORLD, x, y), &format, &dims);
            ASSERT_FALSE(tile.empty());
            EXPECT_EQ(format, GR_FORMAT_DXT3);
            EXPECT_EQ(dims.x, satSide);
            EXPECT_EQ(dims.y, satSide);
        }
    const std::vector<uint32_t> satellite = DecodeInstalled(ConstWorldMapSatelliteFileId(DS_START_WORLD, 0, 0), &format, &dims);
    ASSERT_EQ(satellite.size(), (size_t)satSide * satSide);
    const uint32_t land = satellite[(size_t)((DS_START_PLACES[0][1] + 20) / 8) * satSide + (DS_START_PLACES[0][0] + 40) / 8];
    EXPECT_LT(ColourDistance(land, DS_MAP_COLORS[0]), 40) << std::hex << land;
    const std::vector<uint32_t> lookup = DecodeInstalled(DS_MAP_LOOKUP, &format, &dims);
    ASSERT_EQ(lookup.size(), 32u * 32u);
    EXPECT_EQ(lookup[0] >> 24, 0u);
    EXPECT_EQ(lookup[31] >> 24, 0xFFu);
    for (FileId id : { DS_MAP_DETAIL, DS_MAP_SHADE, DS_MAP_CLOUDS[0], DS_MAP_CLOUDS[1] })
        EXPECT_FALSE(DecodeInstalled(id, &format, &dims).empty()) << id;
}
