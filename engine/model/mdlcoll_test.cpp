/*
 * Tests the reading of collision files and the collision queries on models stored in an archive
 * and read back. One fixture stores raw streams and packs words into chunk bytes. The first test
 * opens a file whose collision stream does not exist yet, the second runs a table of crafted
 * containers through both readers, and the third places a model and probes its two layers. The
 * checks of the third test depend on their order, as the model moves half way through.
 */
#include "engine/model/mdlapi.h"

#include "base/rtl/exe/filetestutil.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdltestmodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class MdlCollisionTest : public MdlModelTest {
protected:
    void StoreStream (FileId id, unsigned stream, const std::vector<uint8_t> & bytes) {
        HFile f = FileOpenIdStream(nullptr, id, stream, FILE_OPEN_WRITE, nullptr);
        // ASSERT_TRUE returns from this helper only; the calling test goes on to its own open.
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    // The words' bytes are taken as they lie in memory.
    static std::vector<uint8_t> Words (const std::vector<uint32_t> & w) { return std::vector<uint8_t>((const uint8_t *)w.data(), (const uint8_t *)(w.data() + w.size())); }
};

TEST_F(MdlCollisionTest, AMissingStreamIsMadeOnTheFirstOpen) {
    ModelFile file;
    Store(0x7301, file);
    EXPECT_FALSE(ArchiveHasFile(nullptr, 0x7301, MODEL_STREAM_COLLISION));
    // Starts at 99 so that the 0 checked below must have been written by the open.
    uint32_t error = 99;
    HFile f = ModelOpenCollisionFile(IdPath(0x7301).c_str(), &error);
    ASSERT_TRUE(f);
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(ArchiveHasFile(nullptr, 0x7301, MODEL_STREAM_COLLISION));
    uint32_t first = 1, second = 1;
    TArray<ModelCollisionRecord> cylinders;
    ModelReadCollisionShapes(f, &second, &first, nullptr, &cylinders);
    EXPECT_EQ(first, 0x9000u);
    (void)FileClose(f);
    // A file that is not there is logged.
    CLogCapture log;
    EXPECT_FALSE(ModelOpenCollisionFile(IdPath(0x7399).c_str(), &error));
    EXPECT_TRUE(log.Contains("could not be opened"));
}

// Chunks of another version, records past the chunk and an empty
// cylinder chunk add nothing; plane sets of an unknown kind are skipped,
// and the reading stops, logged, at a record past the chunk.
TEST_F(MdlCollisionTest, ChunksAreReadByVersionAndSize) {
    const std::vector<uint32_t> record = { 1, 2, 3, 4 };
    // The row "sizes" has flags of two words where three are needed, two points announced with
    // bytes for one, and plane sets of which kind 3 gives 4, kind 9 is skipped and the last
    // announces two planes but holds one.
    const struct {
        const char * what;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks;
        unsigned records, cylinders;
        uint32_t first, second;
        std::vector<uint32_t> kinds;
    } cases[] = {
        { "all", { { MODEL_CHUNK_CLASS_FLAGS, Words({ 1, 5, 6 }) }, { MODEL_CHUNK_COLLISION_POINTS, Words({ 2, 1, 1, 2, 3, 4 }) }, { MODEL_CHUNK_BOUNDING_CYLINDERS, Words({ 1, 2, 1, 2, 3, 4, 5, 6, 7, 8 }) }, { MODEL_CHUNK_COLLISION_PLANES, Words({ 1, 2, 0, 1, 1, 2, 3, 4, 4, 0 }) } }, 1, 2, 5, 6, { 12, 8 } },
        { "versions", { { MODEL_CHUNK_CLASS_FLAGS, Words({ 2, 5, 6 }) }, { MODEL_CHUNK_COLLISION_POINTS, Words({ 1, 1, 1, 2, 3, 4 }) }, { MODEL_CHUNK_BOUNDING_CYLINDERS, Words({ 2, 1, 1, 2, 3, 4 }) }, { MODEL_CHUNK_COLLISION_PLANES, Words({ 2, 1, 0 }) } }, 0, 0, 0, 0, {} },
        { "sizes", { { MODEL_CHUNK_CLASS_FLAGS, Words({ 1, 5 }) }, { MODEL_CHUNK_COLLISION_POINTS, Words({ 2, 2, 1, 2, 3, 4 }) }, { MODEL_CHUNK_BOUNDING_CYLINDERS, Words({ 1, 0 }) }, { MODEL_CHUNK_COLLISION_PLANES, Words({ 1, 3, 3, 0, 9, 0, 2, 2, 1, 2, 3, 4 }) } }, 0, 0, 0, 0, { 4 } },
    };
    FileId id = 0x7310;
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        // The id goes up before it is used, so each row has a stream of its own from 0x7311 on.
        StoreStream(++id, MODEL_STREAM_COLLISION, mdlwriter::RiffFile(MODEL_RIFF_TYPE, c.chunks));
        HFile f = ModelOpenCollisionFile(IdPath(id).c_str(), nullptr);
        ASSERT_TRUE(f);
        // 7 is no expected value: rows whose flags chunk is refused expect 0, which shows that the
        // reader clears both.
        uint32_t first = 7, second = 7;
        TArray<ModelCollisionRecord> records, cylinders, planes;
        TArray<uint32_t> kinds, counts;
        ModelReadCollisionShapes(f, &second, &first, &records, &cylinders);
        EXPECT_EQ(records.Count(), c.records);
        EXPECT_EQ(cylinders.Count(), c.cylinders);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        CLogCapture log;
        EXPECT_EQ(ModelReadCollisionPlanes(f, &kinds, &counts, &planes), 0u);
        EXPECT_EQ(std::vector<uint32_t>(kinds.Ptr(), kinds.Ptr() + kinds.Count()), c.kinds);
        // The record past the chunk is logged.
        EXPECT_EQ(log.Contains("cut short"), std::string(c.what) == "sizes");
        (void)FileClose(f);
    }
}

TEST_F(MdlCollisionTest, QueriesAgainstThePlacedLayers) {
    ModelFile file;
    file.geometry.flags |= MDL_GEOMETRY_COLLISION;
    // Two layers: numbers 1 and 2 exist, while 3 and 5 are used below as layers past the count.
    file.geometry.collisionMeshes = 2;
    // Facing up (-z), towards the probes from above.
    file.geometry.collisionWinding[1] = 2;
    file.geometry.collisionWinding[2] = 1;
    Store(0x7320, file);
    HModel model = Create(0x7320);
    ASSERT_TRUE(ModelIsReady(model));
    const MathVec3 at = { 100, 200, 50 };
    ModelSetPoint(model, &at);
    // The layers' triangle (0, 0, 0), (1, 0, 0), (0, 1, 0), placed.
    const MathVec3 inside = { 100.2f, 200.2f, 0 }, outside = { 110, 200, 0 };
    float height = -1;
    EXPECT_TRUE(ModelQueryCollisionHeight(model, &inside, 1, 0, &height));
    EXPECT_NEAR(height, 50, 1e-2);
    // Put back to -1 to show that a miss leaves height alone.
    height = -1;
    EXPECT_FALSE(ModelQueryCollisionHeight(model, &outside, 1, 0, &height));
    EXPECT_EQ(height, -1);
    EXPECT_FALSE(ModelQueryCollisionHeight(model, &inside, 3, 0, &height));

    // Gathering: changed, then the same, then changed again once moved;
    // a layer past the count gathers nothing.
    HGrGeoset geoset = nullptr;
    uint32_t checksum = 0, changed = 9;
    EXPECT_EQ(ModelGetCollisionGeoset(model, &inside, 1, 0, &geoset, &checksum, &changed), 1u);
    EXPECT_EQ(changed, 1u);
    ASSERT_TRUE(geoset);
    EXPECT_NE(checksum, 0u);
    EXPECT_EQ(ModelGetCollisionGeoset(model, &inside, 1, 0, &geoset, &checksum, &changed), 0u);
    const uint32_t before = checksum;
    // Only z changes, from 50 to 60: that alone must give another checksum.
    const MathVec3 moved = { 100, 200, 60 };
    ModelSetPoint(model, &moved);
    EXPECT_EQ(ModelGetCollisionGeoset(model, &inside, 1, 0, &geoset, &checksum, &changed), 1u);
    EXPECT_NE(checksum, before);
    EXPECT_TRUE(geoset);
    EXPECT_EQ(ModelGetCollisionGeoset(model, &inside, 5, 0, &geoset, &checksum, &changed), 1u);
    EXPECT_FALSE(geoset);
    EXPECT_EQ(checksum, 0u);

    // A segment down through the triangle meets layer 1 first.
    const MathVec3 from = { 100.2f, 200.2f, -100 }, to = { 100.2f, 200.2f, 100 };
    float dist = 1e9f;
    uint32_t layer = 7;
    EXPECT_TRUE(ModelIntersectCollision(model, &from, &to, 0, &dist, &layer));
    EXPECT_EQ(layer, 1u);
    // The model now stands at z 60, so from z -100 the segment runs 160 to the triangle.
    EXPECT_NEAR(dist, 160, 1e-2);
    // Too short to reach it.
    const MathVec3 shortTo = { 100.2f, 200.2f, 0 };
    // dist is the search limit too, so it is raised again; the segment itself is 100 long, short
    // of 160.
    dist = 1e9f;
    EXPECT_FALSE(ModelIntersectCollision(model, &from, &shortTo, 0, &dist, &layer));
    EXPECT_EQ(layer, 0u);
    HandleClose(model);
}

} // namespace
