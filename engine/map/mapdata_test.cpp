/*
 * Builds small map files in memory, runs them through bloating, loading and map creation, and
 * compares the result with expected bytes, record contents, log lines and progress fractions.
 * Tests on MapTest mostly hand buffers straight to the map data functions, while those on
 * MapArchiveTest store files in a temporary archive and open them by id. There, stream 0 of an id
 * holds the file as delivered and stream 1 the processed record that a bloat writes back. The
 * current map, the texture mode, the default archive and the list of progress reports are shared
 * state, so tests reset or release what they touch.
 */
#include "engine/map/maplight.h"
#include "engine/map/maplocal.h"
#include "engine/map/test/maptestmaps.h"

#include "engine/map/collision/collapi.h"
#include "engine/map/cubemap/cubemap.h"
#include "engine/map/locations/locations.h"
#include "engine/map/occluders/occluders.h"
#include "engine/map/path/path.h"
#include "engine/map/pathex/pathex.h"

#include "engine/gr/img/img.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/testcatch.h"
#include "base/rtl/testmutate.h"
#include "base/services/riff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Shared by the tests that pass Record as their callback. Clear it before each run that is
// checked, since leftover fractions from an earlier run would break the order and range checks.
std::vector<float> s_reports;

// Matches the progress callback's signature. The user pointer is ignored, so callers pass null and
// read the fractions from s_reports.
void Record (unsigned, void *, float fraction) {
    s_reports.push_back(fraction);
}

// Loads as a client map under the name "test.map", which the expected log lines quote. Without a
// tracker from the caller a local one is used, and it lasts until the call returns. A non-null
// result belongs to the caller, who hands it to MapDataDestroy.
MapRecord * Load (const MapBytes & file, MsProgress * progress = nullptr) {
    MsProgress local;
    return MapDataLoad(MAP_TYPE_CLIENT, L"test.map", 0, (unsigned)file.size(), file.data(), progress ? progress : &local);
}

// Bloats a client file to the given stage without a translation callback. The stage is the one to
// produce, not the one the input is in.
bool Bloat (const MapBytes & file, unsigned stage, TArray<uint8_t> * out) {
    MsProgress progress;
    return MapDataBloat(L"test.map", (unsigned)file.size(), file.data(), MAP_TYPE_CLIENT, stage, &progress, out, nullptr, nullptr);
}

// Copies into the vector type the writer helpers return, so that EXPECT_EQ compares contents
// element by element.
MapBytes Bytes (const TArray<uint8_t> & a) {
    return MapBytes(a.begin(), a.end());
}

// Takes the list by value, so the caller's chunks stay as they were. Every chunk of the kind goes,
// and a kind that is not in the list leaves the copy unchanged.
std::vector<MapWriterChunk> Without (std::vector<MapWriterChunk> chunks, unsigned kind) {
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(), [&] (const MapWriterChunk & c) { return c.kind == kind; }), chunks.end());
    return chunks;
}

// Swaps the data and leaves a chunk's names and flags alone. A kind that is not in the list is not
// added, so a test that wants a damaged chunk must start from a list that has it.
std::vector<MapWriterChunk> Replace (std::vector<MapWriterChunk> chunks, unsigned kind, const MapBytes & data) {
    for (MapWriterChunk & c : chunks)
        if (c.kind == kind)
            c.data = data;
    return chunks;
}

} // namespace

TEST_F(MapTest, TheTablesHoldEveryKindAndTheClientOrder) {
    EXPECT_STREQ(s_chunkInfo[MAP_CHUNK_PATHEX].name, L"Pathex");
    EXPECT_STREQ(s_chunkInfo[MAP_CHUNK_PARAMS].name, L"Map Parameters");
    EXPECT_EQ(s_mapTypes[MAP_TYPE_CLIENT].count, 19u);
    EXPECT_EQ(s_mapTypes[MAP_TYPE_EDIT].count, 21u);
    EXPECT_EQ(s_mapTypes[MAP_TYPE_SERVER].count, 9u);
    // Kind and stage are the same in these two keys, so the chunk type alone accounts for the
    // difference of 0x01000000 between them.
    EXPECT_EQ(MapChunkKey(MAP_CHUNK_TERRAIN, MAP_CHUNK_TYPE_DATA, MAP_STAGE_BLOAT), 0x20000002u);
    EXPECT_EQ(MapChunkKey(MAP_CHUNK_TERRAIN, MAP_CHUNK_TYPE_DEPENDENCIES, MAP_STAGE_BLOAT), 0x21000002u);
    TArray<uint8_t> header;
    // The save handler gets null as its first argument, and its output must equal what the test
    // writer produces. This keeps the header in the test files in step with the engine's own.
    s_chunkInfo[MAP_CHUNK_HEADER].save(nullptr, &header);
    EXPECT_EQ(Bytes(header), MapWriteHeader());
}

TEST_F(MapTest, AStrippedFileBloatsByteExactToTheBloatedForm) {
    TArray<uint8_t> out;
    ASSERT_TRUE(Bloat(TestMapFile(MAP_STAGE_STRIP), MAP_STAGE_BLOAT, &out));
    // The path is bloated over the bloat pass's imported terrain and the
    // collision: the ground flooded round the triangle.
    EXPECT_EQ(Bytes(out), TestMapFile(MAP_STAGE_BLOAT));
    // Bloating to the stripped stage reads the raw chunks and copies them.
    const MapBytes raw = MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_RAW, TestMapChunks(MAP_STAGE_STRIP));
    TArray<uint8_t> stripped;
    ASSERT_TRUE(Bloat(raw, MAP_STAGE_STRIP, &stripped));
    EXPECT_EQ(Bytes(stripped), TestMapFile(MAP_STAGE_STRIP));
}

TEST_F(MapTest, ABloatFailureNamesTheChunkAndFreesTheState) {
    // A stripped path chunk of another version.
    CLogCapture log;
    TArray<uint8_t> out;
    // The 11 replaces the version that MapWritePathStripped writes by default. The rest of the
    // file is intact, so the path chunk is the one the log has to name.
    EXPECT_FALSE(Bloat(MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_STRIP, Replace(TestMapChunks(MAP_STAGE_STRIP), MAP_CHUNK_PATH, MapWritePathStripped({ { 0, 0 } }, 11))), MAP_STAGE_BLOAT, &out));
    EXPECT_TRUE(log.Contains("Map 'test.map' corrupt chunk 'Path Stripped Data'"));
    // The output stays empty after a failure, so a caller cannot pick up a half-written file.
    EXPECT_EQ(out.Count(), 0u);
    // No terrain: the path cannot be bloated.
    TArray<uint8_t> out2;
    EXPECT_FALSE(Bloat(MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_STRIP, Without(TestMapChunks(MAP_STAGE_STRIP), MAP_CHUNK_TERRAIN)), MAP_STAGE_BLOAT, &out2));
    // A translation renames every dependency.
    TArray<uint8_t> out3;
    MsProgress progress;
    const MapBytes file = TestMapFile(MAP_STAGE_STRIP);
    // Translation callback that writes the upper-cased name into the caller's scratch buffer and
    // returns it. The test i + 1 < chars keeps one slot for the terminator: with chars at 4, three
    // characters are copied and scratch[3] becomes 0.
    auto upper = [] (const wchar_t name[], unsigned chars, wchar_t scratch[], void *) -> const wchar_t * {
        unsigned i = 0;
        for (; name[i] && i + 1 < chars; ++i)
            scratch[i] = (wchar_t)towupper(name[i]);
        scratch[i] = 0;
        return scratch;
    };
    ASSERT_TRUE(MapDataBloat(L"t", (unsigned)file.size(), file.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &out3, upper, nullptr));
    // The expected file is the normal bloated one with its names upper-cased before writing. Byte
    // equality then shows that the translation changed the names and nothing else.
    std::vector<MapWriterChunk> renamed = TestMapChunks(MAP_STAGE_BLOAT);
    for (MapWriterChunk & c : renamed)
        for (std::wstring & n : c.names)
            std::transform(n.begin(), n.end(), n.begin(), towupper);
    EXPECT_EQ(Bytes(out3), MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, renamed));
}

TEST_F(MapTest, KindsFlaggedInTheServerListKeepNoDependencies) {
    // The server list reads neither the props' nor the terrain's names; to
    // the stripped stage every chunk is copied.
    std::vector<MapWriterChunk> chunks = TestMapChunks(MAP_STAGE_STRIP);
    // Adds a props chunk that has both data and a name, so the checks below can see the data
    // survive while the name is dropped.
    chunks.push_back({ MAP_CHUNK_PROPS, true, { 1, 2, 3 }, { L"prop.mdl" } });
    const MapBytes raw = MapWriteFile(MAP_RIFF_TYPE_OTHER, MAP_STAGE_RAW, chunks);
    MsProgress progress;
    TArray<uint8_t> out;
    ASSERT_TRUE(MapDataBloat(L"s", (unsigned)raw.size(), raw.data(), MAP_TYPE_SERVER, MAP_STAGE_STRIP, &progress, &out, nullptr, nullptr));
    HRiff riff = RiffOpen(0, out.Count(), out.Ptr());
    ASSERT_TRUE(riff);
    unsigned bytes = 0;
    // A lock that succeeds is paired with an unlock of the same key. The lookups expected to fail
    // hold nothing and need none.
    EXPECT_TRUE(RiffLockChunk(riff, MapChunkKey(MAP_CHUNK_TERRAIN, MAP_CHUNK_TYPE_DATA, MAP_STAGE_STRIP), &bytes));
    RiffUnlockChunk(riff, MapChunkKey(MAP_CHUNK_TERRAIN, MAP_CHUNK_TYPE_DATA, MAP_STAGE_STRIP));
    EXPECT_FALSE(RiffLockChunk(riff, MapChunkKey(MAP_CHUNK_TERRAIN, MAP_CHUNK_TYPE_DEPENDENCIES, MAP_STAGE_STRIP), &bytes));
    EXPECT_FALSE(RiffLockChunk(riff, MapChunkKey(MAP_CHUNK_PROPS, MAP_CHUNK_TYPE_DEPENDENCIES, MAP_STAGE_STRIP), &bytes));
    EXPECT_TRUE(RiffLockChunk(riff, MapChunkKey(MAP_CHUNK_PROPS, MAP_CHUNK_TYPE_DATA, MAP_STAGE_STRIP), &bytes));
    RiffUnlockChunk(riff, MapChunkKey(MAP_CHUNK_PROPS, MAP_CHUNK_TYPE_DATA, MAP_STAGE_STRIP));
    HandleClose(riff);
    // The server's map is not the client's to bloat.
    CLogCapture log;
    TArray<uint8_t> bloated;
    const MapBytes stripped = MapWriteFile(MAP_RIFF_TYPE_OTHER, MAP_STAGE_STRIP, chunks);
    // The same chunks with the same server type were accepted above for the stripped stage, so it
    // is the bloat stage that is refused here.
    EXPECT_FALSE(MapDataBloat(L"s", (unsigned)stripped.size(), stripped.data(), MAP_TYPE_SERVER, MAP_STAGE_BLOAT, &progress, &bloated, nullptr, nullptr));
    EXPECT_TRUE(log.Contains("Clients cannot bloat server maps"));
}

TEST_F(MapTest, ABloatedFileLoadsEveryKindInOrderAndDestroysInReverse) {
    s_reports.clear();
    MsProgress progress(Record, nullptr);
    const MapBytes file = TestMapFile(MAP_STAGE_BLOAT);
    MapRecord * map = Load(file, &progress);
    ASSERT_TRUE(map);
    // The terrain, the path maps (the ground flooded from the start point
    // but for the collision's triangle) and the outside library's mesh.
    ASSERT_TRUE(map->terrain && map->path && map->pathex);
    EXPECT_TRUE(PathIsPointWalkable(map->path, map->params.rect, { -2000, -2000, 0, 0 }));
    EXPECT_FALSE(PathIsPointWalkable(map->path, map->params.rect, { 1300, 1100, 0, 0 }));
    EXPECT_TRUE(PeIsLoaded(map->pathex));
    // n kinds, each ending on its 1/n (the terrain and path imports report
    // within theirs), rising to the last 1.
    ASSERT_FALSE(s_reports.empty());
    EXPECT_TRUE(std::is_sorted(s_reports.begin(), s_reports.end())) << testing::PrintToString(s_reports);
    // The 19 is the client list's count from the type table. With i at 0 the loop looks for 1/19,
    // about 0.0526, and with i at 18 for 1. It searches instead of comparing by index because some
    // imports add reports of their own in between. Adding a kind to the client list means changing
    // this number as well.
    for (unsigned i = 0; i < 19; ++i)
        EXPECT_TRUE(std::any_of(s_reports.begin(), s_reports.end(), [&] (float r) { return std::fabs(r - (i + 1) / 19.0f) < 1e-5f; })) << i;
    EXPECT_NEAR(s_reports.back(), 1.0f, 1e-5f);
    EXPECT_EQ(map->params.rect.x0, -3072.0f);
    EXPECT_EQ(map->params.flags >> MAP_LEVEL_SHIFT, 2u);
    EXPECT_EQ(MapGetTextureMode(), 0u);
    // The second argument picks a group of start points. This file fills groups 0 and 2 and leaves
    // 1 empty, which shows that an empty group does not shift the ones after it.
    ASSERT_EQ(MapMissionGetStartCount(map->mission, 0), 1u);
    EXPECT_FLOAT_EQ(MapMissionGetStart(map->mission, 0, 0)->angle, 3.1415927f);
    EXPECT_EQ(MapMissionGetStartCount(map->mission, 1), 0u);
    EXPECT_EQ(MapMissionGetStartCount(map->mission, 2), 1u);
    EXPECT_EQ(map->mission.eye.z, 3.0f);
    ASSERT_TRUE(map->locations);
    EXPECT_EQ(map->locations->lists[1].Count(), 2u);
    ASSERT_TRUE(map->light);
    EXPECT_EQ(map->light->entries.Count(), 2u);
    EXPECT_EQ(map->light->entries[0].intensity, 0.0f);
    ASSERT_TRUE(map->cubeMap);
    EXPECT_EQ(map->cubeMap->samples.Count(), 1u);
    ASSERT_TRUE(map->occluders);
    EXPECT_EQ(map->occluders->occluders.Count(), 1u);
    EXPECT_TRUE(map->visData);
    ASSERT_TRUE(map->collision);
    EXPECT_EQ(map->collision->polygons.Count(), 0u);
    MapDataDestroy(map);
}

TEST_F(MapTest, AbsentKindsAreCreatedEmpty) {
    // Keeps just the first chunk of the list. It has to be the header, because a file without one
    // is refused, as the failure cases further down check.
    std::vector<MapWriterChunk> chunks = { TestMapChunks(MAP_STAGE_BLOAT)[0] };
    MapRecord * map = Load(MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, chunks));
    ASSERT_TRUE(map);
    // An empty terrain, no path maps, no mesh.
    ASSERT_TRUE(map->terrain && map->path && map->pathex);
    EXPECT_TRUE(PathIsEmpty(map->path));
    EXPECT_FALSE(PeIsLoaded(map->pathex));
    EXPECT_TRUE(map->locations && map->collision && map->light && map->cubeMap && map->occluders);
    // Visibility data is left null when its chunk is absent, unlike the modules checked above,
    // which exist but are empty. Code that uses it has to test for null.
    EXPECT_FALSE(map->visData);
    // With no mission chunk the map still gets one start point in group 0. A mission chunk that is
    // present but ends early gives none, so the two cases differ.
    EXPECT_EQ(MapMissionGetStartCount(map->mission, 0), 1u);
    EXPECT_EQ(MapGetTextureMode(), 1u);
    MapDataDestroy(map);
}

TEST_F(MapTest, AFailedChunkIsLoggedAndUndoesTheKindsBeforeIt) {
    struct Case {
        std::vector<MapWriterChunk> chunks;
        const char * line;
    };
    const std::vector<MapWriterChunk> all = TestMapChunks(MAP_STAGE_BLOAT);
    MapWriterChunk emptySecond = { MAP_CHUNK_LOCATIONS, false, {}, {} };
    // An empty name between two good ones makes the name list invalid while the terrain's data
    // stays intact.
    std::vector<MapWriterChunk> badNames = all;
    for (MapWriterChunk & c : badNames)
        if (c.kind == MAP_CHUNK_TERRAIN)
            c.names = { L"a", L"", L"b" };
    // The test tree's library refuses a mesh not its own.
    const Case cases[] = {
        { Without(all, MAP_CHUNK_HEADER), "Map 'test.map' missing chunk 'Header Bloated Data'" },
        { Replace(all, MAP_CHUNK_HEADER, MapWriteHeader(2)), "Map incorrect header version (found 2, expected 3)" },
        { Replace(all, MAP_CHUNK_PATHEX, { 'x', 'x', 'x', 'x' }), "Map 'test.map' corrupt chunk 'Pathex Bloated Data'" },
        { Replace(all, MAP_CHUNK_LIGHT, MapWriteLights({}, 1)), "Map 'test.map' corrupt chunk 'Light Bloated Data'" },
        { badNames, "MapPath: Invalid filename ''" },
        { badNames, "Map 'test.map' corrupt chunk 'Terrain Bloated Dependencies'" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.line);
        CLogCapture log;
        s_reports.clear();
        MsProgress progress(Record, nullptr);
        EXPECT_FALSE(Load(MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, c.chunks), &progress));
        EXPECT_TRUE(log.Contains(c.line));
        // Every task was popped: the tracker is back at its one task.
        EXPECT_EQ(progress.m_tasks.Count(), 1u);
    }
    CLogCapture log;
    // Too short and without a container signature, so the load stops before it looks for any
    // chunk.
    const MapBytes notRiff = { 'n', 'o', 'p', 'e', 1 };
    EXPECT_FALSE(Load(notRiff));
    EXPECT_TRUE(log.Contains("Map 'test.map' is not a valid riff type"));
    (void)emptySecond;
}

TEST_F(MapTest, NamesWithoutDataStillReachTheLoadHandler) {
    std::vector<MapWriterChunk> chunks = TestMapChunks(MAP_STAGE_BLOAT);
    for (MapWriterChunk & c : chunks)
        if (c.kind == MAP_CHUNK_PATHEX) {
            // The chunk is now written with a name list and no data. The load still succeeds and
            // leaves a pathex record with no mesh in it.
            c.hasData = false;
            c.names = { L"mesh.tok" };
        }
    MapRecord * map = Load(MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, chunks));
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->pathex);
    EXPECT_FALSE(PeIsLoaded(map->pathex));
    MapDataDestroy(map);
    // Names parse into one buffer, each with its terminator.
    TArray<wchar_t> names;
    const MapBytes list = MapWriteNames({ L"one", L"two" });
    ASSERT_TRUE(MapPath((unsigned)list.size(), list.data(), &names));
    // The length of 8 is given because the text contains terminators: "one", 0, "two", 0. Without
    // it the string would end after "one".
    EXPECT_EQ(std::wstring(names.Ptr(), names.Count()), std::wstring(L"one\0two\0", 8));
    TArray<uint8_t> written;
    // MapPathWrite gets a pointer and no count, so the end of the list has to be in the buffer.
    // The extra 0 makes an empty name after "two" that marks it.
    names.ArrayAdd(0);
    MapPathWrite(names.Ptr(), &written);
    EXPECT_EQ(Bytes(written), list);
    CLogCapture log;
    // These are the first two bytes of the signature 29939830 in little-endian order. The list is
    // too short to hold the whole signature, so the size is what gets reported.
    const MapBytes shortList = { 0x30, 0x98 };
    EXPECT_FALSE(MapPath(2, shortList.data(), &names));
    EXPECT_TRUE(log.Contains("MapPath: Invalid size"));
    MapBytes wrong = list;
    // Flips the lowest bit of the first byte, 0x30 to 0x31, which is why the log shows 29939831 as
    // found.
    wrong[0] ^= 1;
    EXPECT_FALSE(MapPath((unsigned)wrong.size(), wrong.data(), &names));
    EXPECT_TRUE(log.Contains("MapPath: Invalid signature (expected 29939830, found 29939831)"));
    // A map names files inside the data folder: a share, a drive or a step
    // out of the folder refuses the list.
    const wchar_t * const outside[] = { L"\\\\host\\share\\a.mdl", L"c:\\a.mdl", L"..\\a.mdl", L"/a.mdl" };
    for (const wchar_t * name : outside) {
        SCOPED_TRACE(testing::Message() << name);
        const MapBytes bad = MapWriteNames({ L"one", name });
        // The valid name "one" comes before the bad one, yet nothing may be kept. A refused list
        // gives no names at all, not the ones parsed so far.
        TArray<wchar_t> kept;
        EXPECT_FALSE(MapPath((unsigned)bad.size(), bad.data(), &kept));
        EXPECT_EQ(kept.Count(), 0u);
    }
    EXPECT_TRUE(log.Contains("MapPath: Invalid filename"));
}

TEST_F(MapTest, TheDefaultMapHasEmptyModulesAndNoTerrainData) {
    // No file is stored for this name; the call succeeds and makes the default map, 6144 on a side
    // and centred on zero.
    EXPECT_TRUE(MapCreate(L"(null)", 0, nullptr, nullptr));
    ASSERT_TRUE(MapIsCreated());
    MapRect rect;
    MapGetRect(&rect);
    EXPECT_EQ(rect.x0, -3072.0f);
    EXPECT_EQ(rect.y1, 3072.0f);
    MapDestroy();
    EXPECT_FALSE(MapIsCreated());
    MapParams params;
    // The rectangle need not be centred on zero. A width of 9216 runs from -3072 to 6144 and a
    // height of 3072 from 0 to 3072, so here the extra 3072 falls on the positive side.
    MapParamsCreate(&params, { 9216, 3072 });
    EXPECT_EQ(params.rect.x0, -3072.0f);
    EXPECT_EQ(params.rect.x1, 6144.0f);
    EXPECT_EQ(params.rect.y0, 0.0f);
    EXPECT_EQ(params.rect.y1, 3072.0f);
    EXPECT_EQ(params.flags, 0x3000020u);
}

TEST_F(MapTest, ParametersAreKeyedByTheFileNameAndCheckedForSize) {
    // One chunk is imported under two names, so the difference in the keys can come from the name
    // alone. The chunk stores flags of 0, which read back as level 1.
    const MapBytes chunk = MapWriteParams({ -100, -100, 100, 100 }, 0, nullptr);
    MapParams a, b;
    ASSERT_TRUE(MapParamsImport(&a, L"first", (unsigned)chunk.size(), chunk.data()));
    ASSERT_TRUE(MapParamsImport(&b, L"second", (unsigned)chunk.size(), chunk.data()));
    EXPECT_NE(a.keys[0], b.keys[0]);
    EXPECT_EQ(a.flags, 1u << MAP_LEVEL_SHIFT);
    EXPECT_EQ(MapGetTextureMode(), 0u);
    // Level 3 makes the import set MAP_FLAG_HIGH_LEVEL. Once these parameters are applied, the
    // global texture mode that read 0 above reads 1.
    const MapBytes high = MapWriteParams({ -100, -100, 100, 100 }, 3u << MAP_LEVEL_SHIFT, nullptr);
    ASSERT_TRUE(MapParamsImport(&a, L"x", (unsigned)high.size(), high.data()));
    EXPECT_TRUE(a.flags & MAP_FLAG_HIGH_LEVEL);
    MapApplyTextureMode(a);
    EXPECT_EQ(MapGetTextureMode(), 1u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In order: no width, reversed edges, a NaN, an infinity, and a coordinate too far out on
    // either side. NaN needs its own case because comparisons such as less-than are false for it,
    // so a plain check for reversed edges would let it through.
    const MapRect bad[] = { { 0, 0, 0, 100 }, { 100, 0, 0, 100 }, { nan, 0, 1, 1 }, { 0, 0, INFINITY, 1 }, { -3e6f, 0, 1, 1 }, { 0, 0, 1, 3e6f } };
    for (const MapRect & r : bad) {
        const MapBytes c = MapWriteParams(r, 0, nullptr);
        EXPECT_FALSE(MapParamsImport(&a, L"x", (unsigned)c.size(), c.data()));
    }
    // The bytes are those of the valid chunk, so the refusal must come from the size passed in.
    // For 40 it has to happen before the data is read that far.
    EXPECT_FALSE(MapParamsImport(&a, L"x", 16, chunk.data()));
    EXPECT_FALSE(MapParamsImport(&a, L"x", 40, chunk.data()));
    // A mission chunk that ends right after the camera loads without
    // start points.
    MapMission mission;
    const MapBytes m = MapWriteMission({ 1, 2, 3 }, { 4, 5, 6 }, {}, {}, {});
    // 29 bytes is where the camera part ends. One byte fewer cuts into it, and the import below
    // fails.
    EXPECT_TRUE(MapMissionImport(&mission, 29, m.data()));
    EXPECT_EQ(MapMissionGetStartCount(mission, 0), 0u);
    EXPECT_FALSE(MapMissionImport(&mission, 28, m.data()));
    // A stored angle of -127 comes back as minus pi, so the byte is signed and 127 steps make half
    // a turn.
    const MapBytes angles = MapWriteMission({}, {}, { { 0, 0, -127, 0 } }, {}, {});
    EXPECT_TRUE(MapMissionImport(&mission, (unsigned)angles.size(), angles.data()));
    EXPECT_FLOAT_EQ(MapMissionGetStart(mission, 0, 0)->angle, -3.1415927f);
}

namespace {

// A data archive made the default for id paths while the test runs.
class MapArchiveTest : public MapTest {
protected:
    // As a member it is constructed before SetUp and destroyed after TearDown, so the directory
    // outlasts the archive opened inside it.
    CFileTestDir m_dir{ L"mapdata" };
    HArchive m_archive = nullptr;
    void SetUp () override {
        MapTest::SetUp();
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // having an archive.
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
    }
    void TearDown () override {
        // The archive is closed last, so it is still open while the base fixture tears down.
        MapTest::TearDown();
        FileTestCloseArchive(m_archive);
    }
    // Writes one stream of an id, with a null archive standing for the default one set in SetUp.
    // The result of the close is checked as well as that of the write. The ASSERT leaves this
    // helper only; the calling test goes on.
    void Store (FileId id, unsigned stream, const MapBytes & bytes) {
        HFile file = FileOpenIdStream(nullptr, id, stream, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(file));
    }
    // Returns an empty buffer when the stream cannot be opened, so a missing record shows up as a
    // mismatch in the caller's comparison. The bytes are copied out before the unlock, because the
    // pointer belongs to the lock.
    MapBytes Read (FileId id, unsigned stream) {
        HFile file = FileOpenIdStream(nullptr, id, stream, FILE_OPEN_READ, nullptr);
        if (!file)
            return {};
        unsigned bytes = 0;
        const void * data = FileLock(file, &bytes);
        MapBytes out(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + bytes);
        FileUnlock(file, data);
        HandleClose(file);
        return out;
    }
    static std::wstring IdPath (FileId id) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(id, path);
        return path;
    }
};

} // namespace

TEST_F(MapArchiveTest, AnIdWithoutItsProcessedRecordIsBloatedOnceAndLoads) {
    // Fills stream 0 alone. With no processed record in stream 1 the first attempt fails, and that
    // failure sets off the bloat.
    Store(700, 0, TestMapFile(MAP_STAGE_STRIP));
    CLogCapture log;
    s_reports.clear();
    EXPECT_TRUE(MapCreate(IdPath(700).c_str(), 0, Record, nullptr));
    ASSERT_TRUE(MapIsCreated());
    EXPECT_TRUE(MapGetRecord()->terrain);
    // The log gives the id as six hex digits: 700 is 0x0002bc.
    EXPECT_TRUE(log.Contains("Map file '0x0002bc' failed to load.  Attempting to re-bloat."));
    EXPECT_FALSE(log.Contains("Creating default map"));
    EXPECT_NEAR(s_reports.back(), 1.0f, 1e-5f);
    EXPECT_EQ(Read(700, 1), TestMapFile(MAP_STAGE_BLOAT));
    // The processed record is read first from now on.
    CLogCapture again;
    // Creates over the map that is already loaded, with no MapDestroy in between. A new log
    // capture is used because the first one already holds the re-bloat message.
    EXPECT_TRUE(MapCreate(IdPath(700).c_str(), 0, nullptr, nullptr));
    EXPECT_TRUE(MapGetRecord()->terrain);
    EXPECT_FALSE(again.Contains("Attempting to re-bloat"));
}

// The path data is in step with the server's when the checksum the
// server stored with it is the one of the path maps built here; without a
// map nothing is out of step.
TEST_F(MapArchiveTest, ThePathDataIsInSyncWhenItsStoredChecksumIsTheOneBuilt) {
    EXPECT_TRUE(MapIsPathDataInSync());
    const MathVec2 dims = { 6144, 6144 };
    MapParams params;
    MapParamsCreate(&params, dims);
    const TrnWriterTerrain terrain = MapWriterTerrain(params.rect, 0);
    // Builds the path maps from the same dimensions, terrain and stripped path as the served map,
    // so its checksum should be the one the loader arrives at.
    const MapBytes bloated = MapWritePathBloated(params.rect, params.flags, MapWritePathStripped({ { 0, 0 } }), terrain, {});
    ASSERT_FALSE(bloated.empty());
    const uint32_t built = MapPathChecksum(bloated);
    // The last case stores 0 and expects a mismatch, which would mean nothing if the built
    // checksum were 0 too.
    ASSERT_NE(built, 0u);
    // The stored value is exact, then off by one bit, then 0. A stored 0 counts as out of step,
    // not as a checksum to skip. Each case has its own id, so none finds a processed record left
    // by the one before.
    const struct {
        FileId id;
        uint32_t stored;
        bool inSync;
    } cases[] = { { 720, built, true }, { 721, built ^ 1, false }, { 722, 0, false } };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.id);
        Store(c.id, 0, MapWriteServedMap(dims, terrain, c.stored));
        ASSERT_TRUE(MapCreate(IdPath(c.id).c_str(), 0, nullptr, nullptr));
        ASSERT_TRUE(MapGetRecord()->path);
        EXPECT_EQ(MapIsPathDataInSync(), c.inSync);
    }
    MapDestroy();
    // The last case was out of step, so this also shows that the answer follows the loaded map and
    // is not remembered after it is destroyed.
    EXPECT_TRUE(MapIsPathDataInSync());
}

TEST_F(MapArchiveTest, AProcessedRecordThatFailsIsRebloatedAndTheRetryReportsFromTheStart) {
    Store(705, 0, TestMapFile(MAP_STAGE_STRIP));
    // A processed record that fails at its second kind.
    Store(705, 1, MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_BLOAT, Replace(TestMapChunks(MAP_STAGE_BLOAT), MAP_CHUNK_PARAMS, { 1, 2, 3 })));
    s_reports.clear();
    EXPECT_TRUE(MapCreate(IdPath(705).c_str(), 0, Record, nullptr));
    EXPECT_TRUE(MapGetRecord()->terrain);
    EXPECT_EQ(Read(705, 1), TestMapFile(MAP_STAGE_BLOAT));
    ASSERT_FALSE(s_reports.empty());
    // The list holds the reports of both the failed attempt and the retry, so it need not be
    // sorted. If the retry went on from where the failed load stopped, its fractions would pass 1.
    for (float report : s_reports)
        EXPECT_LE(report, 1.0f + 1e-5f);
    EXPECT_NEAR(s_reports.back(), 1.0f, 1e-5f);
}

// A damaged file is refused, not taken for an empty map: no default map
// is made and the map loaded before stays.
TEST_F(MapArchiveTest, AFileThatFailsAfterItsRebloatIsRefused) {
    ASSERT_TRUE(MapCreate(L"(null)", 0, nullptr, nullptr));
    const MapRecord * before = MapGetRecord();
    // The damage is in the source stream itself, so bloating it again cannot produce a loadable
    // record.
    Store(701, 0, MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_STRIP, Replace(TestMapChunks(MAP_STAGE_STRIP), MAP_CHUNK_HEADER, MapWriteHeader(2))));
    CLogCapture log;
    s_reports.clear();
    EXPECT_FALSE(MapCreate(IdPath(701).c_str(), 0, Record, nullptr));
    EXPECT_TRUE(log.Contains("Map incorrect header version (found 2, expected 3)"));
    EXPECT_TRUE(log.Contains("Map '0x0002bd' failed to load"));
    EXPECT_TRUE(log.Contains("Attempting to re-bloat"));
    EXPECT_FALSE(log.Contains("Creating default map"));
    // Comparing pointers shows that the earlier record was neither replaced nor rebuilt with equal
    // contents.
    EXPECT_EQ(MapGetRecord(), before);
    // A plain file name that fails is not re-bloated, and is refused too.
    CLogCapture log2;
    EXPECT_FALSE(MapCreate(m_dir.Path(L"missing.map").c_str(), 0, nullptr, nullptr));
    EXPECT_FALSE(log2.Contains("Attempting to re-bloat"));
    EXPECT_FALSE(log2.Contains("Creating default map"));
    EXPECT_EQ(MapGetRecord(), before);
    MapDestroy();
}

TEST_F(MapArchiveTest, TheDownloaderBloatStoresTheProcessedRecord) {
    const MapBytes stripped = TestMapFile(MAP_STAGE_STRIP);
    TArray<uint8_t> out;
    // The caller supplies the bytes, so nothing has to be stored under the id first. The result
    // goes both to the output array and to stream 1 of the id.
    EXPECT_TRUE(MapBloatFile(702, (unsigned)stripped.size(), stripped.data(), &out, nullptr, nullptr));
    EXPECT_EQ(Bytes(out), TestMapFile(MAP_STAGE_BLOAT));
    EXPECT_EQ(Read(702, 1), TestMapFile(MAP_STAGE_BLOAT));
    // The 5 counts the characters without the literal's terminator. The output array is null here,
    // as it may be when the caller wants just the stored record.
    EXPECT_FALSE(MapBloatFile(703, 5, "ffvh\x09", nullptr, nullptr, nullptr));
}

TEST(MapMutation, DamagedFilesLoadOrFailWithoutAssertions) {
    // A plain TEST has no fixture to set things up, so the pathex double is installed here.
    TestMapUsePathexDouble();
    const std::vector<TestBytes> corpus = { TestMapFile(MAP_STAGE_BLOAT) };
    // The callers hand over only files with bytes: a trailing byte keeps
    // every input non-empty (a container ignores what follows its chunks).
    // Each input ends where a no-access page starts.
    TestMutations(0x4d415031, corpus, TestMutationCount(1500), [] (TestBytes input) {
        input.push_back(0);
        CTestGuarded guarded(input);
        MsProgress progress;
        // Either outcome passes, since some mutations still leave a loadable file. A map that does
        // load is destroyed, which runs the teardown on damaged contents too.
        if (MapRecord * map = MapDataLoad(MAP_TYPE_CLIENT, L"m", 0, (unsigned)input.size(), guarded.Ptr(), &progress))
            MapDataDestroy(map);
    });
    const std::vector<TestBytes> stripped = { TestMapFile(MAP_STAGE_STRIP) };
    // The same treatment for the bloat path, which parses stripped chunks and so runs import code
    // the first pass does not reach. The result is ignored because both success and failure are
    // acceptable.
    TestMutations(0x4d415032, stripped, TestMutationCount(1500), [] (TestBytes input) {
        input.push_back(0);
        CTestGuarded guarded(input);
        MsProgress progress;
        TArray<uint8_t> out;
        (void)MapDataBloat(L"m", (unsigned)input.size(), guarded.Ptr(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &out, nullptr, nullptr);
    });
}

TEST_F(MapTest, ARebloatWhoseWriteDoesNotReachTheArchiveFails) {
    CFileTestDir dir(L"mapfault");
    // Faults are matched by file name, so this has to be the name of the archive opened below.
    CFileFaults faults(L"faulty.dat");
    int error = 0;
    HArchive archive = ArchiveOpen(dir.Path(L"faulty.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    ArchiveSetDefault(archive);
    // Set after the archive is open, so the writes that create it go through. With 0 the very next
    // write fails.
    faults.FailWritesAfter(0);
    CLogCapture log;
    const MapBytes stripped = TestMapFile(MAP_STAGE_STRIP);
    // These stripped bytes bloat correctly in the other tests, so a false here comes from storing
    // the result. The caller must not be told that a record exists when it was not written.
    EXPECT_FALSE(MapBloatFile(704, (unsigned)stripped.size(), stripped.data(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(log.Contains("Map '0x0002c0' could not be opened for writing"));
    // Confirms that the failure came from an injected fault and not from some earlier error.
    EXPECT_GE(faults.FailedWrites(), 1);
    // This test is on MapTest, which has no archive to close for it. Closing here comes before the
    // locals above, the faults and the directory, are destroyed.
    FileTestCloseArchive(archive);
}
