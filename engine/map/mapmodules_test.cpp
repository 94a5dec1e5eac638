/*
 * Builds map chunks in memory with the MapWrite helpers, runs the importers over them and compares
 * the results with values worked out by hand. Where an importer returns a pointer, the tests
 * destroy each accepted object and take null as a refusal with nothing to free; the light
 * importers return a bool instead and fill a set that stays with the caller. Damaged input is made
 * by cutting a good chunk short or patching bytes at known offsets. The table test needs no chunk
 * and reads constants directly. The last test puts every importer, with the calls that consume its
 * result, through cut and mutated chunks.
 */
#include "engine/map/maplight.h"
#include "engine/map/maptables.h"
#include "engine/map/test/maptestmaps.h"

#include "engine/map/collision/collapi.h"
#include "engine/map/cubemap/cubemap.h"
#include "engine/map/locations/locations.h"
#include "engine/map/occluders/occluders.h"

#include "base/rtl/handle.h"
#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Copies the array into the container the writers return, so that one EXPECT_EQ compares length
// and contents.
MapBytes Bytes (const TArray<uint8_t> & a) {
    return MapBytes(a.begin(), a.end());
}

} // namespace

// The same lists are written in both stages: the bloat of the stripped form must equal the
// directly written bloated form byte for byte, and only the bloated form goes to the import.
TEST(MapLocations, BloatAndImportBothLists) {
    const std::vector<MapWriterLocation> lists[2] = { { { 1, 2, 64, 65535 }, { 3, 4, 0, 0 } }, {} };
    const MapBytes stripped = MapWriteLocations(MAP_STAGE_STRIP, lists);
    TArray<uint8_t> out;
    ASSERT_TRUE(LocDataBloat((unsigned)stripped.size(), stripped.data(), &out));
    EXPECT_EQ(Bytes(out), MapWriteLocations(MAP_STAGE_BLOAT, lists));
    MapLocations * locations = LocDataImport(out.Count(), out.Ptr());
    ASSERT_TRUE(locations);
    ASSERT_EQ(locations->lists[0].Count(), 2u);
    // The angle is stored as a fraction of a full turn in 256 steps: 64 / 256 of 2 pi is pi / 2.
    EXPECT_FLOAT_EQ(locations->lists[0][0].angle, 3.1415927f / 2);
    // A stored 65535 reads back as 65534, so the value is converted on import and not just
    // widened.
    EXPECT_FLOAT_EQ(locations->lists[0][0].value, 65534.0f);
    EXPECT_EQ(locations->lists[1].Count(), 0u);
    LocDestroy(locations);
    // Only the end tag: two empty lists.
    const std::vector<MapWriterLocation> none[2];
    const MapBytes empty = MapWriteLocations(MAP_STAGE_BLOAT, none);
    locations = LocDataImport((unsigned)empty.size(), empty.data());
    ASSERT_TRUE(locations);
    EXPECT_EQ(locations->lists[0].Count() + locations->lists[1].Count(), 0u);
    LocDestroy(locations);
    // Two records of list 0 append to it.
    MapBytes twice = MapWriteLocations(MAP_STAGE_BLOAT, lists);
    // Cuts off the 8 bytes before the first record and the 5 bytes of the end tag. What is left is
    // list 0's record, since the empty list 1 has none. Put in again at offset 8 it gives list 0
    // its 2 entries twice, 4 in all.
    const MapBytes record(twice.begin() + 8, twice.end() - 5);
    twice.insert(twice.begin() + 8, record.begin(), record.end());
    locations = LocDataImport((unsigned)twice.size(), twice.data());
    ASSERT_TRUE(locations);
    EXPECT_EQ(locations->lists[0].Count(), 4u);
    LocDestroy(locations);
    // Past the bound of a list: refused.
    std::vector<MapWriterLocation> full[2];
    // 65535 entries is the most a list may hold. The record of 2 more that is spliced in before
    // the end tag takes list 0 to 65537, so the limit has to be checked against the running total
    // and not against each record alone.
    full[0].assign(65535, { 0, 0, 0, 0 });
    full[1].clear();
    MapBytes over = MapWriteLocations(MAP_STAGE_BLOAT, full);
    const MapBytes more = MapWriteLocations(MAP_STAGE_BLOAT, lists);
    over.insert(over.end() - 5, more.begin() + 8, more.end() - 5);
    CLogCapture log;
    EXPECT_FALSE(LocDataImport((unsigned)over.size(), over.data()));
    EXPECT_TRUE(log.Contains("Locations: more than 65535 entries in list 0"));
    // Version 1 fails both.
    MapBytes v1 = stripped;
    // The version byte is at offset 4 in the stripped and the bloated form alike, so the same
    // patch serves for both.
    v1[4] = 1;
    TArray<uint8_t> out2;
    EXPECT_FALSE(LocDataBloat((unsigned)v1.size(), v1.data(), &out2));
    MapBytes b1 = Bytes(out);
    b1[4] = 1;
    EXPECT_FALSE(LocDataImport((unsigned)b1.size(), b1.data()));
}

// The writer takes a light as position, near range, far range, colour and an intensity byte, which
// is not the order of the fields in MapLightEntry.
TEST(MapLights, RecordsBecomeGraphicsLights) {
    const MapBytes chunk = MapWriteLights({ { 1, -2, 3, 10, 20, { 9, 8, 7 }, 128 }, { 0, 0, 0, 0, 0, { 0, 0, 0 }, 0 } });
    MapLightSet * set = MapLightSetCreate();
    ASSERT_TRUE(MapLightSetImport(set, (unsigned)chunk.size(), chunk.data()));
    ASSERT_EQ(set->entries.Count(), 2u);
    EXPECT_EQ(set->lights.Count(), 2u);
    const MapLightEntry & e = set->entries[0];
    // The intensity byte is read relative to 128: 128 gives 0 and 0 gives -30.
    EXPECT_EQ(e.intensity, 0.0f);
    EXPECT_EQ(set->entries[1].intensity, -30.0f);
    EXPECT_EQ(e.y, -2.0f);
    EXPECT_EQ(e.farRange, 20.0f);
    EXPECT_EQ(e.color[0], 9);
    EXPECT_TRUE(set->lights[0]);
    // Clipped: offset, rectangle and an excluded rectangle.
    const float excluded[1][4] = { { 0, 0, 5, 5 } };
    // With the offset of 100 the three lights below land at (0, 0), (100, 100) and (600, 100). The
    // first falls in the excluded rectangle [0, 5) x [0, 5), the third lies beyond x1 = 200, and
    // only the second is kept.
    const MapLightClip clip = { 100, 100, { 0, 0, 200, 200 }, 1, excluded };
    const MapBytes two = MapWriteLights({ { -100, -100, 0, 0, 0, {}, 0 }, { 0, 0, 0, 0, 0, {}, 0 }, { 500, 0, 0, 0, 0, {}, 0 } });
    ASSERT_TRUE(IMapLightSetImportClipped(set, (unsigned)two.size(), two.data(), &clip));
    // An import appends to the set: the 2 entries from before plus the 1 that passed the clip. The
    // stored position already has the offset added.
    EXPECT_EQ(set->entries.Count(), 3u);
    EXPECT_EQ(set->entries[2].x, 100.0f);
    // Version 1, or a count the data does not hold, fails.
    EXPECT_FALSE(MapLightSetImport(set, (unsigned)MapWriteLights({}, 1).size(), MapWriteLights({}, 1).data()));
    EXPECT_FALSE(MapLightSetImport(set, (unsigned)chunk.size() - 1, chunk.data()));
    // A failed import leaves the set with the caller, who still has to destroy it.
    MapLightSetDestroy(set);
}

// The third number of a vertex is its portal kind: 1 and 2 become the A and B flags, 0 is a plain
// vertex. The second polygon has a single vertex, which is accepted.
TEST(MapCollision, PolygonsAreReadOnlyByTheBloatPass) {
    const MapBytes chunk = MapWriteCollision({ { { { 0, 0, 1 }, { 10, 0, 0 }, { 10, 10, 2 } } }, { { { 5, 5, 0 } } } });
    // With the last argument false the chunk is still accepted, but its polygons are left out.
    MapCollision * client = MapCollisionImport((unsigned)chunk.size(), chunk.data(), false);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->polygons.Count(), 0u);
    MapCollisionDestroy(client);
    MapCollision * collision = MapCollisionImport((unsigned)chunk.size(), chunk.data(), true);
    ASSERT_TRUE(collision);
    ASSERT_EQ(collision->polygons.Count(), 2u);
    EXPECT_EQ(collision->vertices.Count(), 4u);
    TArray<CollisionPathVertex> vertices;
    TArray<CollisionPathPoint> edges;
    MapCollisionToPathInput(collision, &vertices, &edges);
    ASSERT_EQ(vertices.Count(), 4u);
    EXPECT_EQ(vertices[0].flags, COLLISION_PATH_PORTAL_A);
    // Pair ids count portal vertices from 0x8000. The vertex at index 2 gets 0x8001 and not
    // 0x8002, because the plain vertex between the two portals takes no number.
    EXPECT_EQ(vertices[0].pairId, 0x8000u);
    EXPECT_EQ(vertices[2].flags, COLLISION_PATH_PORTAL_B | COLLISION_PATH_LAST);
    EXPECT_EQ(vertices[2].pairId, 0x8001u);
    EXPECT_EQ(vertices[3].flags, COLLISION_PATH_LAST);
    // The flagged last vertex closes at its own polygon's first vertex.
    ASSERT_EQ(edges.Count(), 4u);
    EXPECT_EQ(edges[1].x, 10.0f);
    EXPECT_EQ(edges[2].y, 10.0f);
    // Edges are differences and not positions: the lone vertex at (5, 5) closes on itself, which
    // gives (0, 0).
    EXPECT_EQ(edges[3].x, 0.0f);
    EXPECT_EQ(edges[3].y, 0.0f);
    MapCollisionDestroy(collision);
    // The last polygon cut short, an empty polygon, a count past the total.
    EXPECT_FALSE(MapCollisionImport((unsigned)chunk.size() - 1, chunk.data(), true));
    const MapBytes empty = MapWriteCollision({ { {} } });
    EXPECT_FALSE(MapCollisionImport((unsigned)empty.size(), empty.data(), true));
    MapBytes over = chunk;
    over[7] = 3;
    EXPECT_FALSE(MapCollisionImport((unsigned)over.size(), over.data(), true));
    // More portal vertices than the 16-bit numbering holds are refused.
    std::vector<MapWriterPolygon> many(129);
    for (MapWriterPolygon & p : many)
        p.vertices.assign(255, { 0, 0, 1 });
    // 129 polygons of 255 portal vertices make 32895 ids. Numbering from 0x8000 leaves 32768
    // values in 16 bits, so 128 polygons (32640) would still fit and the 129th does not.
    const MapBytes big = MapWriteCollision(many);
    EXPECT_FALSE(MapCollisionImport((unsigned)big.size(), big.data(), true));
}

TEST(MapCubeMaps, NearestSampleFallbackAndGlobal) {
    CubeMaps * empty = CubeMapCreate();
    // A set without samples still answers with a texture, and with the same one for any position
    // asked here.
    HGrTextureCube grey = CubeMapFindNearest(empty, { 0, 0, 0 });
    EXPECT_TRUE(grey);
    EXPECT_EQ(CubeMapFindNearest(empty, { 100, 0, 0 }), grey);
    EXPECT_FALSE(CubeMapGetGlobal(empty, 1));
    EXPECT_FALSE(CubeMapGetGlobal(nullptr, 1));
    CubeMapDestroy(empty);
    CLogCapture log;
    // The first sample is marked 1 and the other two 0. The last one's image is four bytes that
    // are no DDS file.
    const MapBytes chunk = MapWriteCubeMaps({ { 10, 0, 0, 1, TestCubeDds() }, { -10, 0, 0, 0, TestCubeDds() }, { 0, 50, 0, 0, { 'b', 'a', 'd', '!' } } });
    CubeMaps * cubes = CubeMapDataImport((unsigned)chunk.size(), chunk.data(), nullptr);
    ASSERT_TRUE(cubes);
    ASSERT_EQ(cubes->samples.Count(), 3u);
    // One bad image costs one log line and not the whole chunk: the sample stays in the list and
    // still has a texture, so a lookup that picks it gets something to draw with.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("Failed to load cubeMap sample cube texture data."));
    EXPECT_TRUE(cubes->samples[2].texture);
    // Equal distances: the earlier sample.
    EXPECT_EQ(CubeMapFindNearest(cubes, { 0, 0, 0 }), cubes->samples[0].texture);
    // From (-9, 0, 0) the second sample is 1 away and the first 19.
    EXPECT_EQ(CubeMapFindNearest(cubes, { -9, 0, 0 }), cubes->samples[1].texture);
    // Asking for 0 finds nothing even though two samples carry a 0; asking for 1 finds the first
    // sample.
    EXPECT_FALSE(CubeMapGetGlobal(cubes, 0));
    HGrTextureCube global = CubeMapGetGlobal(cubes, 1);
    EXPECT_TRUE(global);
    // The global texture comes with a reference that the caller closes. The handles from
    // CubeMapFindNearest are compared and not closed.
    HandleClose(global);
    CubeMapDestroy(cubes);
    EXPECT_FALSE(CubeMapDataImport((unsigned)chunk.size() - 1, chunk.data(), nullptr));
    // A sample size near 2^32 does not wrap past the end.
    MapBytes huge = chunk;
    const uint32_t size = 0xFFFFFFF0;
    // The first sample's size is at offset 11, right after the 16-bit sample count at offset 9.
    // Added to a 32-bit offset it would wrap: 100 + 0xFFFFFFF0 is 84, which looks like a place
    // inside the chunk. The offset is odd, hence memcpy and not a store through a pointer.
    memcpy(huge.data() + 11, &size, 4);
    EXPECT_FALSE(CubeMapDataImport((unsigned)huge.size(), huge.data(), nullptr));
}

TEST(MapCubeMaps, SamplesSmallerThanFourByFourAreRefused) {
    // One side under 4 is enough for a refusal, as 4 x 2 and 8 x 1 show.
    const std::pair<uint32_t, uint32_t> sizes[] = { { 2, 2 }, { 1, 1 }, { 4, 2 }, { 8, 1 } };
    for (const auto & size : sizes) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        // Four bytes for each ARGB8888 pixel, so the image data is complete and the size alone is
        // the reason for the refusal.
        std::vector<uint8_t> pixels(size.first * size.second * 4, 0x80);
        const MapBytes dds = GrWriterImageFile({ "DDS ", GR_FORMAT_ARGB8888, size.first, size.second, 1, 2, {}, pixels });
        CLogCapture log;
        const MapBytes chunk = MapWriteCubeMaps({ { 1, 2, 3, 1, dds } });
        CubeMaps * cubes = CubeMapDataImport((unsigned)chunk.size(), chunk.data(), nullptr);
        // The chunk as a whole is accepted, and the refused image leaves its sample with a
        // texture, as undecodable data does.
        ASSERT_TRUE(cubes);
        ASSERT_EQ(cubes->samples.Count(), 1u);
        EXPECT_TRUE(cubes->samples[0].texture);
        EXPECT_TRUE(log.Contains("Failed to load cubeMap sample cube texture data."));
        CubeMapDestroy(cubes);
    }
    // A count of samples past what the chunk can hold.
    MapBytes chunk = MapWriteCubeMaps({ { 1, 2, 3, 1, TestCubeDds() } });
    // The chunk holds one sample, so a count of 60000 has to be refused before samples are read or
    // space is relied on.
    const uint16_t many = 60000;
    memcpy(chunk.data() + 9, &many, 2);
    EXPECT_FALSE(CubeMapDataImport((unsigned)chunk.size(), chunk.data(), nullptr));
}

TEST(MapOccluders, TheTreeFindsOccludersWithinRange) {
    Occluders * none = OccludersCreate();
    TArray<MathVec3> points;
    // Starts at 9 so that the 0 expected below can only come from the call, which has to write the
    // count even when it finds nothing.
    unsigned count = 9;
    OccludersGather(none, { 0, 0, 0 }, &points, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(points.Count(), 0u);
    OccludersDestroy(none);
    // An upright quad in the plane y = 0 with its centre at (0, 0, -1), the point the first gather
    // looks from.
    const std::vector<MathVec3> quad = { { -1, 0, 0 }, { 1, 0, 0 }, { 1, 0, -2 }, { -1, 0, -2 } };
    auto moved = [&] (float x) {
        std::vector<MathVec3> q = quad;
        for (MathVec3 & p : q)
            p.x += x;
        return q;
    };
    // From that point three quads are at distance 0, one at 20000 and one at 20001. The sixth
    // occluder has three corners only. That leaves 3 + 1 = 4 to be found.
    const MapBytes chunk = MapWriteOccluders({ { 1, moved(0) }, { 2, moved(0) }, { 3, moved(0) }, { 4, moved(20000) }, { 5, moved(20001) }, { 6, { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } } } });
    Occluders * occluders = OccludersDataImport((unsigned)chunk.size(), chunk.data(), nullptr);
    ASSERT_TRUE(occluders);
    OccludersGather(occluders, { 0, 0, -1 }, &points, &count);
    // Same centres: the second in slot B, the third below B.
    EXPECT_EQ(occluders->root.occluder[1]->value, 2u);
    ASSERT_TRUE(occluders->root.child[1]);
    EXPECT_EQ(occluders->root.child[1]->occluder[0]->value, 3u);
    // Exactly 20000 away is in; the triangle is not a quad for the culling.
    EXPECT_EQ(count, 4u);
    // Four corners for each occluder found, 4 x 4 = 16, in the order they were written: points[0]
    // is the first quad's first corner and points[3] its fourth.
    ASSERT_EQ(points.Count(), 16u);
    EXPECT_EQ(points[0].x, -1.0f);
    EXPECT_EQ(points[3].z, -2.0f);
    OccludersDestroy(occluders);
    // Three at one centre alone: B's radius stays 0.
    const MapBytes three = MapWriteOccluders({ { 1, moved(0) }, { 2, moved(0) }, { 3, moved(0) } });
    occluders = OccludersDataImport((unsigned)three.size(), three.data(), nullptr);
    ASSERT_TRUE(occluders);
    OccludersGather(occluders, { 0, 0, 0 }, &points, &count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(occluders->root.radius[1], 0.0f);
    OccludersDestroy(occluders);
    // A point that is not finite is corrupt; a quad without area is left out.
    const MapBytes nan = MapWriteOccluders({ { 1, { { 0, NAN, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } } } });
    EXPECT_FALSE(OccludersDataImport((unsigned)nan.size(), nan.data(), nullptr));
    const MapBytes flat = MapWriteOccluders({ { 1, { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 3, 0, 0 } } } });
    occluders = OccludersDataImport((unsigned)flat.size(), flat.data(), nullptr);
    ASSERT_TRUE(occluders);
    OccludersGather(occluders, { 0, 0, 0 }, &points, &count);
    EXPECT_EQ(count, 0u);
    OccludersDestroy(occluders);
    const MapBytes zero = MapWriteOccluders({ { 1, {} } });
    EXPECT_FALSE(OccludersDataImport((unsigned)zero.size(), zero.data(), nullptr));
    EXPECT_FALSE(OccludersDataImport((unsigned)chunk.size() - 1, chunk.data(), nullptr));
}

// Occluders with equal centres go below slot B one after another, so 32768 of them make one long
// chain and not a balanced tree. The gather and the destroy both have to get through it with a
// loop.
TEST(MapOccluders, AChainAsDeepAsTheCountIsWalkedWithoutRecursion) {
    // Deeper than a recursive walk of the main thread's stack could go.
    std::vector<MapWriterOccluder> same(32768, { 0, { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } } });
    const MapBytes chunk = MapWriteOccluders(same);
    Occluders * occluders = OccludersDataImport((unsigned)chunk.size(), chunk.data(), nullptr);
    ASSERT_TRUE(occluders);
    TArray<MathVec3> points;
    unsigned count = 0;
    OccludersGather(occluders, { 0, 0, 0 }, &points, &count);
    EXPECT_EQ(count, 32768u);
    OccludersDestroy(occluders);
}

// No set-up call comes first: the tables must already hold their values when the test starts.
TEST(MapTables, AreFilledBeforeTheEntry) {
    EXPECT_EQ(s_trnIndexIdentity[2047], 2047u);
    // Quotients are rounded down: 65536 / 255 is 257.004 and gives 257, 256 / 255 gives 1.
    EXPECT_EQ(s_trnRecip65536[255], 257u);
    EXPECT_EQ(s_trnRecip256[255], 1u);
    // 458752 is 0x70000, the numerator over 1. Index 0 has no quotient and holds 0.
    EXPECT_EQ(s_trnRecip70000[1], 458752u);
    EXPECT_EQ(s_trnRecip70000[0], 0u);
    // The ramp runs from 1 / 2048 at index 0 to 2047 / 2048 at index 32, with exactly one half in
    // the middle.
    EXPECT_FLOAT_EQ(s_trnLodRamp[0], 0.00048828125f);
    EXPECT_FLOAT_EQ(s_trnLodRamp[32], 0.9995117f);
    EXPECT_FLOAT_EQ(s_trnLodRamp[16], 0.5f);
    for (unsigned row : { 1u, 2u, 3u })
        EXPECT_EQ(s_trnHeightCodecTables[row].lane[0], 0xFFFFu);
    EXPECT_EQ(s_trnHeightCodecTables[4].lane[3], 0xC000u);
    // The codec tables lie one after another in a single array, TRN_HEIGHT_CODEC_ROWS rows each,
    // so a row of the second table is found at that offset and one of the third at twice the
    // offset.
    EXPECT_EQ(s_trnHeightCodecTables[TRN_HEIGHT_CODEC_ROWS + 4].lane[0], 0u);
    EXPECT_EQ(s_trnHeightCodecTables[TRN_HEIGHT_CODEC_ROWS + 439].lane[0], 73u);
    EXPECT_EQ(s_trnHeightCodecTables[0].lane[0], 1u);
    EXPECT_EQ(s_trnHeightCodecTables[TRN_HEIGHT_CODEC_ROWS].lane[0], 0x8000u);
    EXPECT_EQ(s_trnHeightCodecTables[2 * TRN_HEIGHT_CODEC_ROWS + 17].lane[2], 17u);
}

TEST(MapMutation, CorruptChunksOfEachKindAreRefusedWithoutAssertions) {
    // A parse function returns whether the import accepted the bytes. It also runs the calls that
    // use the result and frees everything, so a damaged chunk that still imports is tested beyond
    // the import.
    struct Kind {
        const char * name;
        MapBytes chunk;
        bool (*parse)(const uint8_t * d, unsigned n);
    };
    const std::vector<MapWriterLocation> lists[2] = { { { 1, 2, 3, 4 } }, { { 5, 6, 7, 8 } } };
    const Kind kinds[] = {
        { "locations", MapWriteLocations(MAP_STAGE_BLOAT, lists), [] (const uint8_t * d, unsigned n) {
             MapLocations * l = LocDataImport(n, d);
             if (l)
                 LocDestroy(l);
             // The bloat gets bytes already in the bloated form. Its result does not matter, only
             // that it copes with them.
             TArray<uint8_t> out;
             (void)LocDataBloat(n, d, &out);
             return l != nullptr;
         } },
        { "lights", MapWriteLights({ { 1, 2, 3, 4, 5, { 6, 7, 8 }, 9 } }), [] (const uint8_t * d, unsigned n) {
             MapLightSet * set = MapLightSetCreate();
             const bool ok = MapLightSetImport(set, n, d);
             // Destroyed on both outcomes, since the set exists before the import is tried.
             MapLightSetDestroy(set);
             return ok;
         } },
        { "collision", MapWriteCollision({ { { { 1, 2, 1 }, { 3, 4, 2 } } } }), [] (const uint8_t * d, unsigned n) {
             MapCollision * c = MapCollisionImport(n, d, true);
             if (c) {
                 TArray<CollisionPathVertex> v;
                 TArray<CollisionPathPoint> e;
                 MapCollisionToPathInput(c, &v, &e);
                 MapCollisionDestroy(c);
             }
             return c != nullptr;
         } },
        { "cube maps", MapWriteCubeMaps({ { 1, 2, 3, 1, TestCubeDds() } }), [] (const uint8_t * d, unsigned n) {
             CubeMaps * c = CubeMapDataImport(n, d, nullptr);
             if (c)
                 CubeMapDestroy(c);
             return c != nullptr;
         } },
        { "occluders", MapWriteOccluders({ { 1, { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } } } }), [] (const uint8_t * d, unsigned n) {
             Occluders * o = OccludersDataImport(n, d, nullptr);
             if (o) {
                 TArray<MathVec3> points;
                 unsigned count = 0;
                 OccludersGather(o, { 0, 0, 0 }, &points, &count);
                 // Holds for whatever a mutated chunk still yields: each occluder counted brings
                 // exactly four points.
                 EXPECT_EQ(points.Count(), count * 4);
                 OccludersDestroy(o);
             }
             return o != nullptr;
         } },
        { "parameters", MapWriteParams({ -3072, -3072, 3072, 3072 }, 0), [] (const uint8_t * d, unsigned n) {
             MapParams params;
             return MapParamsImport(&params, L"x", n, d);
         } },
        { "mission", MapWriteMission({}, {}, { { 1, 2, 3, 4 } }, { { 5, 6, 7, 8 } }, { { 1, 2 } }), [] (const uint8_t * d, unsigned n) {
             MapMission mission;
             return MapMissionImport(&mission, n, d);
         } },
        { "visibility data", MapWriteVisData(100, { { 1, 2, { 5, 5, 254 } }, { 0, 0, {} }, { 0, 0, {} }, { 0, 0, {} } }), [] (const uint8_t * d, unsigned n) {
             // Visibility data cannot be read on its own: the import takes the map's rectangle
             // from the parameters, here the same one the parameter chunk above is written with.
             MapParams params = {};
             params.rect = { -3072, -3072, 3072, 3072 };
             MapVisData * v = MapVisDataImport(params, n, d);
             if (v) {
                 float heights[256];
                 for (float & h : heights)
                     h = 0;
                 for (unsigned c = 0; c < 3; ++c)
                     MapVisDataGetChunkHeights(v, c, c, heights);
                 MapVisDataFree(v);
             }
             // The height offset is set without naming any visibility data, so it outlives v.
             // Putting it to 240 after every parse, refused or not, gives the next input the same
             // start.
             MapVisSetHeightOffset(240);
             return v != nullptr;
         } },
    };
    for (const Kind & kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The intact chunk must be accepted first; otherwise the cuts and mutations below would
        // pass by being refused for some other reason.
        EXPECT_TRUE(kind.parse(kind.chunk.data(), (unsigned)kind.chunk.size()));
        // Cut short at every length: refused or read, never past the end.
        for (size_t cut = 0; cut < kind.chunk.size(); ++cut) {
            CTestGuarded guarded(kind.chunk.data(), cut);
            (void)kind.parse(guarded.Ptr(), (unsigned)cut);
        }
        // The results are dropped here too, because a changed byte can still leave a valid chunk.
        // What counts is that the parse neither asserts nor reads outside its bytes.
        TestGuardedMutations(0x4b494e44, { kind.chunk }, TestMutationCount(800), [&] (const uint8_t * d, unsigned n) { (void)kind.parse(d, n); });
    }
}
