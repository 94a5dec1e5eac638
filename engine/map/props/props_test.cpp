/*
 * Tests the props module from end to end. Most data tests write a stripped chunk, bloat it, import
 * the result and look into the Props object, while the corrupt import cases assemble bloated
 * chunks by hand so that single values can be wrong. Later tests give props real models in a test
 * archive, or put them into a loaded test map and go through the map's own calls. The detail
 * level, the visibility masks and the loaded map outlive a Props object, so a test that changes
 * one of them puts it back or destroys it before it ends.
 */
#include "engine/map/props/prlocal.h"

#include "engine/map/map.h"
#include "engine/map/maplocal.h"
#include "engine/map/mapoverlay.h"
#include "engine/map/path/path.h"
#include "engine/map/path/test/pathfixture.h"
#include "engine/map/pathex/pathex.h"
#include "engine/map/sight/sight.h"
#include "engine/map/test/maptestmaps.h"
#include "engine/map/writer/mapwriter.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grtexcube.h"
#include "engine/model/mdltestmodel.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/prop.h"
#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace IProps;

namespace {

// The bounds span 24576 units a side, which is 16 partition cells of 1536 (16 tiles of 96). The
// origin is therefore a corner where four cells meet, which the list tests rely on.
const MapParams PARAMS = { { -12288, -12288, 12288, 12288 }, 0, {} };
// Two model names, then a texture name.
const wchar_t NAMES[] = L"a.mdl\0b.mdl\0t.dds\0";

// A stripped prop with everything but place and flags at a default: z 50, and scale code 128,
// which stands for 1.00390625 and not for exactly 1. Expected values that depend on the scale have
// to allow for that.
MapWriterProp At (float x, float y, uint8_t flags = 0) {
    MapWriterProp p;
    p.position = { x, y, 50 };
    p.scale = 128;
    p.flags = flags;
    return p;
}

// Gives an empty vector when the bloat fails. Import turns that into null, so a test that chains
// the two sees either failure in its one check of the props pointer.
std::vector<uint8_t> Bloat (const MapBytes & stripped) {
    TArray<uint8_t> out;
    if (!PropsDataBloat((unsigned)stripped.size(), stripped.data(), NAMES, nullptr, &out))
        return {};
    return std::vector<uint8_t>(out.Ptr(), out.Ptr() + out.Count());
}

// The caller owns the result and ends it with PropsDestroy. With keep false the collision records
// are dropped after reading, so PropsGetCollision then appends nothing.
Props * Import (const std::vector<uint8_t> & bloated, bool keep = false) {
    return bloated.empty() ? nullptr : PropsDataImport(PARAMS, (unsigned)bloated.size(), bloated.data(), NAMES, keep);
}

// A bloated chunk of its own records: header, then the tagged records.
struct Chunk {
    std::vector<uint8_t> bytes;
    // The header is five bytes, the signature at 0 to 3 and the version at 4. Tests that need
    // another version overwrite bytes[4] afterwards.
    Chunk() { Raw<uint32_t>(PROPS_SIGNATURE), Raw<uint8_t>(PROPS_VERSION); }
    // Copies the value's bytes as they lie in memory, so the type of the argument decides how many
    // are written. T must be a plain type without padding that matters.
    template <class T>
    Chunk & Raw (const T & value) {
        const uint8_t * b = reinterpret_cast<const uint8_t *>(&value);
        bytes.insert(bytes.end(), b, b + sizeof(T));
        return *this;
    }
    // A record is a tag byte, a 32-bit body size and the body, so even an empty record takes five
    // bytes. The size is always the true one; a count that lies has to be put inside the body.
    Chunk & Record (uint8_t tag, const std::vector<uint8_t> & body) {
        Raw(tag), Raw((uint32_t)body.size());
        bytes.insert(bytes.end(), body.begin(), body.end());
        return *this;
    }
};

// Like Chunk::Raw, the argument's type sets the width. The casts at the calls matter for this
// reason: (uint16_t)0 adds two bytes where a plain 0 would add four and shift all that follows.
template <class T>
void Append (std::vector<uint8_t> * out, const T & value) {
    const uint8_t * b = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), b, b + sizeof(T));
}

// One bloated prop record of 48 bytes: name index (2), position, forward and up (12 each), scale
// (4), cull radius (4), flags (1) and a last zero byte. The cull radius thus starts at 2 + 36 + 4
// = 42, the offset the bloat test reads. No value is checked here, so a test can pass NaN or a
// scale out of range.
std::vector<uint8_t> PropRecord (MathVec3 position, float scale, uint8_t flags = 0) {
    std::vector<uint8_t> r;
    Append(&r, (uint16_t)0);
    Append(&r, position);
    Append(&r, MathVec3{ 0, 0, -1 });
    Append(&r, MathVec3{ 0, 1, 0 });
    Append(&r, scale);
    Append(&r, 0.0f);
    r.push_back(flags);
    r.push_back(0);
    return r;
}

// The body of record 0: a 16-bit count, then the prop records end to end with no padding between
// them.
std::vector<uint8_t> PropsRecord (const std::vector<std::vector<uint8_t>> & records) {
    std::vector<uint8_t> body;
    Append(&body, (uint16_t)records.size());
    for (const auto & r : records)
        body.insert(body.end(), r.begin(), r.end());
    return body;
}

// The stated count and the bytes really there are given apart, so a body can claim more items than
// it holds. Counted(0, 24, 0) is an honest empty list of four bytes. The items present are zero
// bytes.
std::vector<uint8_t> Counted (uint32_t count, unsigned itemBytes, unsigned present) {
    std::vector<uint8_t> body;
    Append(&body, count);
    body.resize(body.size() + (size_t)itemBytes * present);
    return body;
}

// Used for the keys (key, prop index) and for the textures (prop index, name index). The texture
// record has one more byte ahead of its count, which the flag adds.
std::vector<uint8_t> Pairs16 (const MapWriterPairs & pairs, bool textures = false) {
    std::vector<uint8_t> body;
    if (textures)
        body.push_back(0);
    Append(&body, (uint16_t)pairs.size());
    for (const auto & [a, b] : pairs)
        Append(&body, a), Append(&body, b);
    return body;
}

// A whole bloated chunk of one prop with the given records 4 and 6.
std::vector<uint8_t> Whole (const std::vector<uint8_t> & propRecord, const MapWriterPairs & keys, const MapWriterPairs * textures = nullptr) {
    // The records go in ascending order and 255 ends the chunk. Records 1 to 3 are present but
    // empty, and record 6 is left out altogether when no textures are given, as a chunk without
    // texture names has it.
    Chunk c;
    c.Record(0, PropsRecord({ propRecord })).Record(1, Counted(0, 24, 0)).Record(2, Counted(0, 2, 0)).Record(3, Counted(0, 8, 0)).Record(4, Pairs16(keys));
    if (textures)
        c.Record(6, Pairs16(*textures, true));
    c.Record(255, {});
    return c.bytes;
}

} // namespace

TEST(PropsData, AStrippedRecordBloatsToItsAxesScaleAndWorldPoints) {
    MapWriterProp p = At(100, 200);
    // Outline points are offsets from the prop in the stripped record and world points after the
    // bloat: (100, 200) plus (-5, 7) gives (95, 207) below.
    p.points = { { -5, 7 } };
    const std::vector<uint8_t> bloated = Bloat(MapWriteProps({ p }, {}, nullptr, 18));
    ASSERT_FALSE(bloated.empty());
    EXPECT_EQ(bloated[4], 17) << "version 18 is written back as 17";
    Props * props = Import(bloated);
    ASSERT_TRUE(props);
    ASSERT_EQ(PropsGetCount(props), 1u);
    const Prop & prop = *props->propArray[0];
    // Compared exactly, since the value for code 128 has an exact float form. The axes beneath
    // come out of trigonometry and get a tolerance; with no rotation the prop looks along +y, and
    // its up is -z because z grows downward.
    EXPECT_EQ(prop.scale, 1.00390625f);
    EXPECT_NEAR(prop.forward.x, 0, 1e-6);
    EXPECT_NEAR(prop.forward.y, 1, 1e-6);
    EXPECT_NEAR(prop.forward.z, 0, 1e-6);
    EXPECT_NEAR(prop.up.x, 0, 1e-6);
    EXPECT_NEAR(prop.up.y, 0, 1e-6);
    EXPECT_NEAR(prop.up.z, -1, 1e-6);
    ASSERT_EQ(prop.pointCount, 1u);
    EXPECT_EQ(props->points[prop.firstPoint].x, 95);
    EXPECT_EQ(props->points[prop.firstPoint].y, 207);
    EXPECT_EQ(PropsGetModelName(props, 0), nullptr) << "no model before the prop is seen";
    PropsDestroy(props);
}

TEST(PropsData, KeysTexturesAndTheCollisionRecords) {
    MapWriterProp a = At(0, 0), b = At(500, 0, PROP_FLAG_KEY_PLAIN);
    b.name = 1;
    a.points = { { 0, 0 }, { 10, 0 } };
    // Each pair is a prop index and a name index. Prop 1 takes name 2, t.dds; prop 0 asks for name
    // 9 where only 0 to 2 exist, which is accepted and leaves it without a texture name.
    const MapWriterPairs textures = { { 1, 2 }, { 0, 9 } };
    const std::vector<uint8_t> bloated = Bloat(MapWriteProps({ a, b }, { { 7, 0 }, { 9, 1 } }, &textures));
    // The same chunk is imported with and without its collision records. Keys, flags and names
    // must be equal both times; only the outline points depend on the argument.
    for (bool keep : { false, true }) {
        Props * props = Import(bloated, keep);
        ASSERT_TRUE(props);
        EXPECT_EQ(PropsFindKey(props, 7), 0);
        EXPECT_EQ(PropsFindKey(props, 9), 1);
        EXPECT_EQ(PropsFindKey(props, 8), -1);
        // The chunk holds no flag 0x10 for this prop. The import adds it because a key names the
        // prop, unless the prop carries PROP_FLAG_KEY_PLAIN as prop 1 does.
        EXPECT_EQ(props->propArray[0]->flags, PROP_FLAG_KEYED);
        EXPECT_EQ(props->propArray[1]->flags, PROP_FLAG_KEY_PLAIN) << "0x04 keeps 0x10 off";
        EXPECT_STREQ(props->propArray[1]->textureName, L"t.dds");
        EXPECT_EQ(props->propArray[0]->textureName, nullptr) << "a name index past the names gives no name";
        // The explicit outline: two plain points, the last ending its line.
        TArray<CollisionPathVertex> points;
        TArray<CollisionPathPoint> portals;
        PropsGetCollision(props, &points, &portals);
        ASSERT_EQ(points.Count(), keep ? 2u : 0u);
        if (keep) {
            EXPECT_EQ(points[0].flags, 0u);
            EXPECT_EQ(points[1].flags, 2u);
            EXPECT_EQ(points[1].x, 10);
        }
        TArray<PropPlacement> rows;
        PropsGetPlacements(props, &rows);
        ASSERT_EQ(rows.Count(), 2u);
        EXPECT_EQ(rows[0].key, 7u);
        EXPECT_STREQ(rows[1].modelFile, L"b.mdl");
        PropsDestroy(props);
    }
}

TEST(PropsData, EmptyAndMinimalChunks) {
    // No props at all, and a chunk without texture names, which its
    // bloated copy then lacks too.
    const std::vector<uint8_t> none = Bloat(MapWriteProps({}, {}));
    Props * props = Import(none);
    // An empty map still gives an object, so null is left to mean a corrupt chunk.
    ASSERT_TRUE(props);
    EXPECT_EQ(PropsGetCount(props), 0u);
    PropsDestroy(props);
    const std::vector<uint8_t> one = Bloat(MapWriteProps({ At(0, 0) }, {}));
    ASSERT_FALSE(one.empty());
    // The records in order: 0, 1, 2, 3, 4, 255.
    std::vector<unsigned> tags;
    // Walks from record to record, starting after the five header bytes. The condition makes sure
    // a whole tag and size can be read, and the step of 5 + size passes over the body. Only the
    // tags are kept, so the test pins their order and the absence of record 6.
    for (size_t at = 5; at + 5 <= one.size();) {
        uint32_t size;
        std::memcpy(&size, &one[at + 1], 4);
        tags.push_back(one[at]);
        at += 5 + size;
    }
    EXPECT_EQ(tags, (std::vector<unsigned>{ 0, 1, 2, 3, 4, 255 }));
}

TEST(PropsData, CorruptChunksFailTheImport) {
    const float inf = INFINITY, nan = NAN;
    // Prop index 1 in a chunk of one prop. Unlike a name index past the names, a prop index past
    // the props makes the whole chunk corrupt.
    const MapWriterPairs texture = { { 1, 0 } };
    struct Case {
        const char * what;
        std::vector<uint8_t> bytes;
    };
    // Each chunk departs from a sound one in a single value. Both ends of the scale's range are
    // tried because neither 0 nor 10000 belongs to it, and 3e6 lies past PROPS_COORD_MAX while
    // being a perfectly finite float.
    std::vector<Case> cases = {
        { "a key's prop index past the props", Whole(PropRecord({ 0, 0, 0 }, 1), { { 5, 1 } }) },
        { "a texture's prop index past the props", Whole(PropRecord({ 0, 0, 0 }, 1), {}, &texture) },
        { "a position not finite", Whole(PropRecord({ nan, 0, 0 }, 1), {}) },
        { "a position outside the map's range", Whole(PropRecord({ 0, 3e6f, 0 }, 1), {}) },
        { "a scale of 0", Whole(PropRecord({ 0, 0, 0 }, 0), {}) },
        { "a scale of 10000", Whole(PropRecord({ 0, 0, 0 }, 10000), {}) },
        { "an infinite scale", Whole(PropRecord({ 0, 0, 0 }, inf), {}) },
    };
    // A collision count whose bytes wrap in 32 bits (0x0AAAAAAB x 24 is 8
    // there) over a body that holds 8 bytes.
    Chunk wrap;
    // Counted gets an item size of 1 here just to place eight bytes after the count. A size check
    // done in 32 bits would find the wrapped product equal to those eight bytes and accept the
    // count, so the product has to be taken wider.
    wrap.Record(0, PropsRecord({})).Record(1, Counted(0x0AAAAAABu, 1, 8)).Record(2, Counted(0, 2, 0)).Record(3, Counted(0, 8, 0)).Record(4, Pairs16({})).Record(255, {});
    cases.push_back({ "a collision count past the body", wrap.bytes });
    Chunk badVersion;
    badVersion.bytes[4] = 19;
    cases.push_back({ "version 19", badVersion.bytes });
    std::vector<uint8_t> shortChunk = Whole(PropRecord({ 0, 0, 0 }, 1), {});
    // The end record is a tag and a zero size, five bytes in all. Cutting off the last byte leaves
    // its header incomplete, so it can't be read as a record.
    shortChunk.resize(shortChunk.size() - 1);
    cases.push_back({ "no end record", shortChunk });
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Import(c.bytes), nullptr);
    }
    // The same chunk sound imports.
    Props * props = Import(Whole(PropRecord({ 0, 0, 0 }, 1), { { 5, 0 } }));
    ASSERT_TRUE(props);
    PropsDestroy(props);
}

TEST(PropsData, CorruptStrippedChunksFailTheBloat) {
    MapWriterProp outside = At(0, 0);
    outside.position.x = NAN;
    MapWriterProp badName = At(0, 0);
    // NAMES holds three names, so 3 is the first index past them. For a model name this fails the
    // bloat.
    badName.name = 3;
    MapBytes badTexture = MapWriteProps({ At(0, 0) }, {}, nullptr);
    // Puts a texture record in ahead of the chunk's last byte, so the writer's own ending stays in
    // place after it.
    badTexture.insert(badTexture.end() - 1, { 6, 1, 0, 0 });
    const std::vector<MapBytes> cases = { MapWriteProps({ outside }, {}), MapWriteProps({ badName }, {}), MapWriteProps({ At(0, 0) }, {}, nullptr, 16), badTexture };
    for (const MapBytes & c : cases) {
        TArray<uint8_t> out;
        EXPECT_FALSE(PropsDataBloat((unsigned)c.size(), c.data(), NAMES, nullptr, &out));
        // The bloat appends to its output, so a failure part of the way must not leave half a
        // chunk there for the caller to store.
        EXPECT_EQ(out.Count(), 0u) << "a failed bloat leaves nothing behind";
    }
}

TEST(PropsData, SeededByteFlipsNeverAssertOrOverRead) {
    MapWriterProp a = At(100, 200), b = At(-300, 50, PROP_FLAG_ALWAYS);
    a.points = { { 1, 2 }, { 3, 4 } };
    b.name = 1;
    const MapWriterPairs textures = { { 0, 2 } };
    const MapBytes stripped = MapWriteProps({ a, b }, { { 3, 1 } }, &textures);
    const std::vector<uint8_t> bloated = Bloat(stripped);
    ASSERT_FALSE(bloated.empty());
    std::vector<TestBytes> corpus(1);
    corpus[0].assign(stripped.begin(), stripped.end());
    // The first pass mutates the stripped chunk and imports whatever the bloat accepts, which also
    // tests that accepted output can be read back or is refused. There is no expectation on the
    // outcome: null and an object are both right, and an object is destroyed so that runs don't
    // pile up memory.
    TestGuardedMutations(54, corpus, TestMutationCount(2000), [] (const uint8_t * data, unsigned bytes) {
        if (!bytes)
            return;
        TArray<uint8_t> out;
        if (PropsDataBloat(bytes, data, NAMES, nullptr, &out))
            if (Props * props = PropsDataImport(PARAMS, out.Count(), out.Ptr(), NAMES, true))
                PropsDestroy(props);
    });
    // The second pass hands mutated bloated bytes straight to the import, which reaches damage
    // that the bloat would never write out.
    corpus[0].assign(bloated.begin(), bloated.end());
    TestGuardedMutations(55, corpus, TestMutationCount(2000), [] (const uint8_t * data, unsigned bytes) {
        if (!bytes)
            return;
        if (Props * props = PropsDataImport(PARAMS, bytes, data, NAMES, false))
            PropsDestroy(props);
    });
}

TEST(Props, TheViewDistanceFollowsTheDetailLevel) {
    const struct {
        unsigned level;
        float distance;
        unsigned cells;
    } cases[] = { { 0, 21504, 14 }, { 1, 21504, 14 }, { 2, 36864, 24 } };
    for (const auto & c : cases) {
        PropsSetDetail(c.level);
        Props * props = PropsCreate(PARAMS);
        EXPECT_EQ(PropsGetMaxViewDistance(props), c.distance);
        EXPECT_EQ(props->viewRadius, c.cells);
        PropsDestroy(props);
    }
    // The level is shared by all later creates and imports, so it goes back to its starting value.
    // The checks in the loop don't leave the test, so this line is reached even when one fails.
    PropsSetDetail(1);
}

TEST(Props, AnIndexPastThePropsIsNoProp) {
    Props * props = Import(Bloat(MapWriteProps({ At(0, 0) }, {})));
    ASSERT_TRUE(props);
    EXPECT_EQ(PropsGetModelName(props, 1), nullptr);
    EXPECT_EQ(PropsGetModel(props, 0xFFFF), nullptr);
    // The calls without a result must simply return. Each call uses another bad index, since the
    // rule holds for the first index past the end as well as for far ones.
    PropsPlaySequence(props, 2, 1, 0);
    const float values[5] = { 1, 1, 1, 1, 1 };
    PropsSetColor(props, 3, values);
    float distance = 100;
    EXPECT_FALSE(PropsIntersectBounds(props, 4, { 0, 0, 0 }, { 1, 0, 0 }, &distance));
    // The flag belongs to the object and stays set after the first bad index, which keeps a caller
    // that repeats the mistake every frame from filling the log.
    EXPECT_TRUE(props->badIndexLogged);
    PropsDestroy(props);
}

TEST(Props, ColoursAndCallbacksShareTheirTableEntries) {
    Props * props = Import(Bloat(MapWriteProps({ At(0, 0), At(10, 0) }, {})));
    ASSERT_TRUE(props);
    const float zero[5] = {}, some[5] = { 1, 2, 3, 4, 5 };
    // Entry 0 stands for no colour. A row of zeros is a colour someone set, so it gets entry 1
    // even though its values may look like those of entry 0.
    PropsSetColor(props, 0, zero);
    EXPECT_EQ(props->colors.Count(), 2u) << "entry 0 is never matched";
    EXPECT_EQ(props->propArray[0]->colorIndex, 1u);
    PropsSetColor(props, 1, some);
    // Finds the row prop 1 added and shares entry 2, so the table stays at three. Entry 1 remains
    // although no prop points at it any more; entries aren't taken out.
    PropsSetColor(props, 0, some);
    EXPECT_EQ(props->colors.Count(), 3u);
    EXPECT_EQ(props->propArray[0]->colorIndex, 2u);
    auto first = [] (HGrTexture, uint32_t, uint32_t) {};
    auto second = [] (HGrTexture, uint32_t, uint32_t) {};
    PropsSetTextureCallback(props, 0, 5, first);
    // Callback entries are looked up by the user value alone. Value 5 already has an entry, so
    // prop 1 shares it and the new procedure is not stored.
    PropsSetTextureCallback(props, 1, 5, second);
    EXPECT_EQ(props->callbacks.Count(), 2u);
    EXPECT_EQ(props->callbacks[1].callback, (FPropTextureCallback)first) << "an entry keeps its first callback";
    // A user value of 0 means no callback and puts the prop back on entry 0, whatever procedure
    // comes with it.
    PropsSetTextureCallback(props, 0, 0, first);
    EXPECT_EQ(props->propArray[0]->callbackIndex, 0u);
    PropsPlaySequence(props, 1, 42, 3);
    EXPECT_EQ(props->propArray[1]->sequenceId, 42u);
    EXPECT_EQ(props->propArray[1]->sequenceFlags, 3u);
    // The object starts in mode 6, so the first step wraps to 0. Eight steps go through all seven
    // modes and wrap once more.
    for (unsigned mode : { 0u, 1u, 2u, 3u, 4u, 5u, 6u, 0u }) {
        PropsCycleVisMode(props);
        EXPECT_EQ(PropsGetVisMode(props), mode);
    }
    PropsDestroy(props);
}

// The visibility lists: both masks of the props' level filled, or one.
class PropsListTest : public testing::Test {
protected:
    void SetUp () override { SetMasks(true, true); }
    // The masks belong to the map module and outlast the test, so they are cleared again; a full
    // mask left behind would make props visible in tests that run later.
    void TearDown () override { SetMasks(false, false); }
    // Writes through the const pointer into the map's own visibility words. Type 0 decides what
    // the main list may take and type 1 the reflection list, as the last part of the first test
    // shows. All levels are filled, so it doesn't matter which one the props use.
    static void SetMasks (bool first, bool second) {
        const bool on[2] = { first, second };
        for (unsigned type = 0; type < 2; ++type) {
            for (unsigned level = 0; level < MAP_VIS_LEVELS; ++level) {
                const uint32_t * end;
                uint32_t * words = const_cast<uint32_t *>(MapGetVisList(type, level, &end));
                // The list is given by its first word and its end, and memset wants bytes, hence
                // the factor of 4.
                std::memset(words, on[type] ? 0xFF : 0, (size_t)(end - words) * 4);
            }
        }
    }
};

TEST_F(PropsListTest, APropEntersEachListOncePerUpdate) {
    // A prop filed across four cells (its radius of 200 about a cell
    // corner), one far out of view, and one of the always list.
    Props * props = Import(Bloat(MapWriteProps({ At(0, 0), At(11000, 11000), At(500, 0, PROP_FLAG_ALWAYS) }, {})));
    ASSERT_TRUE(props);
    // The second round shows that an update starts its lists anew: without that the counts would
    // be 4. It also shows that whatever marks a prop as already listed in one update doesn't hide
    // it in the next.
    for (unsigned frame = 0; frame < 2; ++frame) {
        PropsUpdate(props, { 100, 100, -500 }, { 100, 600, 0 }, 5000);
        ASSERT_EQ(props->mainList.Count(), 2u);
        EXPECT_EQ(props->mainList[0], props->propArray[0]);
        // Props found in the partition come first and the always list follows. The prop at (11000,
        // 11000) is some 15000 units away, past the limit of 5000 given to the update.
        EXPECT_EQ(props->mainList[1], props->propArray[2]);
        EXPECT_EQ(props->reflectionList.Count(), 2u);
    }
    // Filed in the partition too (as its model does), the always prop is
    // still listed once.
    PartitionUpdateCircle(&props->partition, props->propArray[2], { 500, 0 }, 100);
    PropsUpdate(props, { 100, 100, -500 }, { 100, 600, 0 }, 5000);
    EXPECT_EQ(props->mainList.Count(), 2u);
    EXPECT_EQ(props->reflectionList.Count(), 2u);
    // Only the reflection mask: the always prop alone is in the main list.
    SetMasks(false, true);
    PropsUpdate(props, { 100, 100, -500 }, { 100, 600, 0 }, 5000);
    EXPECT_EQ(props->mainList.Count(), 1u);
    // The reflection list has its own mask, which is still full, so it keeps both props. The two
    // lists are gathered independently.
    EXPECT_EQ(props->reflectionList.Count(), 2u);
    PropsDestroy(props);
}

TEST_F(PropsListTest, AnEyeOnItsTargetKeepsTheLastDirection) {
    Props * props = Import(Bloat(MapWriteProps({ At(0, 0) }, {})));
    ASSERT_TRUE(props);
    // Eye and target coincide, so there is no direction to normalise. Nothing was seen before
    // either, and the starting direction (0, 1, 0) stays.
    PropsUpdate(props, { 0, 0, 0 }, { 0, 0, 0 }, 5000);
    EXPECT_EQ(props->viewDirection.y, 1);
    PropsUpdate(props, { 0, 0, 0 }, { 10, 0, 0 }, 5000);
    // The update before left the direction at (1, 0, 0). This one changes the distance to 0 but
    // must keep that direction, and the prop is still gathered.
    PropsUpdate(props, { 5, 5, 5 }, { 5, 5, 5 }, 5000);
    EXPECT_EQ(props->viewDirection.x, 1);
    EXPECT_EQ(props->viewDistance, 0);
    EXPECT_EQ(props->mainList.Count(), 1u);
    PropsDestroy(props);
}

TEST_F(PropsListTest, AnEmptyGridGathersNothing) {
    // A bound that is not a number gives no usable cell count. The grid must end up empty, since
    // an index worked out from NaN could point anywhere.
    const MapParams bad = { { 0, 0, NAN, 100 }, 0, {} };
    Props * props = PropsCreate(bad);
    PropsUpdate(props, { 50, 50, 0 }, { 60, 60, 0 }, 5000);
    EXPECT_EQ(props->mainList.Count(), 0u);
    PropsDestroy(props);
}

TEST(PropsCollision, SimplificationDropsPointsNearTheLine) {
    // A record of group 1 without flags unless told otherwise. The two zeros after the flags are
    // the portal's pair id and target group, which simplification cases leave unset.
    auto R = [] (float x, float y, uint8_t flags = 0, uint8_t group = 1) { return PropOutlineRecord{ group, flags, 0, 0, x, y, 0 }; };
    const struct {
        const char * what;
        std::vector<PropOutlineRecord> in;
        std::vector<float> xs;
    } cases[] = {
        { "three on a line", { R(0, 0), R(5, 1.9f), R(10, 0) }, { 0, 10 } },
        { "the middle beyond 2 units", { R(0, 0), R(5, 2.1f), R(10, 0) }, { 0, 5, 10 } },
        { "an end flag keeps its point and ends the run", { R(0, 0), R(5, 0, PROP_OUTLINE_END), R(10, 0), R(15, 0), R(20, 0) }, { 0, 5, 10, 20 } },
        { "another group stops the run", { R(0, 0), R(5, 0, 0, 2), R(10, 0) }, { 0, 5, 10 } },
        { "C on A keeps a B beyond 2 units of A", { R(0, 0), R(5, 0), R(0, 0) }, { 0, 5, 0 } },
        { "C on A drops a B next to A", { R(0, 0), R(1, 0), R(0, 0) }, { 0, 0 } },
    };
    // For three points A, B and C the middle one goes when it lies within 2 units of the line from
    // A to C: height 1.9 is dropped and 2.1 stays. When C equals A there is no line, and the
    // distance from A decides: 5 stays, 1 goes. An end flag or a change of group is never
    // simplified away.
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        TArray<PropOutlineRecord> out;
        IPropCollisionSimplify(c.in.data(), c.in.data() + c.in.size(), &out);
        std::vector<float> xs;
        for (const PropOutlineRecord & r : out)
            xs.push_back(r.x);
        EXPECT_EQ(xs, c.xs);
    }
}

TEST(PropsCollision, OutlinesGoToTheWorldWithGlobalGroupsAndPortals) {
    PropCollisionBuilder builder;
    const PropOutlineRecord one[] = { { 0, PROP_OUTLINE_KEEP, 0, 0, 1, 1, 3 } };
    // The last argument is the scale. The point is scaled, moved to the prop and then rounded:
    // 1000.4 + 1 * 2 = 1002.4 gives 1002, 2000.6 + 2 = 2002.6 gives 2003, and z is 50 + 3 * 2 =
    // 56. Group 0 sends it to the plain points.
    ASSERT_TRUE(IPropCollisionAddOutline(&builder, 0, one, 1, { 1000.4f, 2000.6f, 50 }, 0, 1, 2));
    ASSERT_EQ(builder.plain.Count(), 1u);
    EXPECT_EQ(builder.plain[0].x, 1002);
    EXPECT_EQ(builder.plain[0].y, 2003);
    EXPECT_EQ(builder.plain[0].z, 56);
    // Two props of one model with groups 1 and 2, a portal into group 2,
    // and a repeated point.
    const PropOutlineRecord outline[] = {
        { 1, PROP_OUTLINE_KEEP, 0, 0, 0, 0, 0 },
        { 1, PROP_OUTLINE_KEEP, 0, 0, 0, 0, 0 },
        { 2, PROP_OUTLINE_KEEP | PROP_OUTLINE_END, 1, 2, 50, 0, 0 },
    };
    PropCollisionBuilder b2;
    // Groups and pair ids in an outline count from 1 within the model and are moved past those
    // already given out. Prop 4 gets path maps 1 and 2 and pair 1; prop 9, with the same outline,
    // gets 3 and 4 and pair 2, and its portal target 2 becomes 4.
    ASSERT_TRUE(IPropCollisionAddOutline(&b2, 4, outline, 3, { 0, 0, 0 }, 0, 1, 1));
    ASSERT_TRUE(IPropCollisionAddOutline(&b2, 9, outline, 3, { 100, 0, 0 }, 0, 1, 1));
    ASSERT_EQ(b2.grouped.Count(), 4u) << "the repeated point collapses";
    EXPECT_EQ(b2.grouped[0].pathMap, 1u);
    EXPECT_EQ(b2.grouped[1].pathMap, 2u);
    EXPECT_EQ(b2.grouped[1].pairId, 1u);
    EXPECT_EQ(b2.grouped[1].targetMap, 2u);
    // PROP_POINT_PORTAL is not in the outline's flags; the builder adds it to a point that has a
    // pair id.
    EXPECT_EQ(b2.grouped[1].flags, (uint32_t)(PROP_OUTLINE_KEEP | PROP_OUTLINE_END | PROP_POINT_PORTAL));
    EXPECT_EQ(b2.grouped[2].pathMap, 3u);
    EXPECT_EQ(b2.grouped[3].pathMap, 4u);
    EXPECT_EQ(b2.grouped[3].pairId, 2u);
    EXPECT_EQ(b2.grouped[3].targetMap, 4u);
    TArray<uint16_t> table;
    IPropCollisionOutput(&b2, nullptr, &table, nullptr);
    // Indexed by path map: entry 0 is the ground, 1 and 2 belong to prop 4, and 3 and 4 to prop 9.
    // This is how a path map leads back to its prop.
    EXPECT_EQ(std::vector<uint16_t>(table.Ptr(), table.Ptr() + table.Count()), (std::vector<uint16_t>{ 0, 4, 4, 9, 9 }));
}

TEST(PropsCollision, IdsPastSixteenBitsFailTheBuild) {
    // The highest group of an outline sets how many ids it uses up, so a single point of group 255
    // takes 255 of them at once.
    const PropOutlineRecord groups[] = { { 255, PROP_OUTLINE_KEEP, 0, 0, 0, 0, 0 } };
    const PropOutlineRecord portals[] = { { 0, PROP_OUTLINE_KEEP, 255, 0, 0, 0, 0 } };
    PropCollisionBuilder a, b;
    unsigned added = 0;
    // The loop ends only because the call refuses. 257 outlines use 257 * 255 = 65535 ids, exactly
    // the largest 16-bit value, and the next one would go past it.
    while (IPropCollisionAddOutline(&a, 0, groups, 1, { 0, 0, 0 }, 0, 1, 1))
        ++added;
    EXPECT_EQ(added, 0xFFFFu / 255) << "the group ids stay within 16 bits";
    added = 0;
    // Pair ids have a limit of their own. These points are in group 0 and take no path map ids, so
    // it can only be the pair ids that run out.
    while (IPropCollisionAddOutline(&b, 0, portals, 1, { 0, 0, 0 }, 0, 1, 1))
        ++added;
    EXPECT_EQ(added, 0xFFFFu / 255);
    const PropOutlineRecord huge[] = { { 0, 0, 0, 0, 1e30f, 0, 0 } };
    PropCollisionBuilder c;
    EXPECT_FALSE(IPropCollisionAddOutline(&c, 0, huge, 1, { 0, 0, 0 }, 0, 1, 1)) << "a point outside the map is corrupt";
}

namespace {

// The records are written as they lie in memory, so PropOutlineRecord must keep the layout of the
// model file. A failed ASSERT leaves only this helper, not the test that called it.
void WriteCollisionModel (const std::wstring & path, const std::vector<PropOutlineRecord> & outline, const std::vector<std::pair<uint32_t, float>> & cylinders) {
    const uint8_t * bytes = reinterpret_cast<const uint8_t *>(outline.data());
    ASSERT_TRUE(MapWriteBytesToFile(path, MapWriteModelCollision(MapBytes(bytes, bytes + outline.size() * sizeof(PropOutlineRecord)), cylinders)));
}

} // namespace

// The bloat reads each model's collision once: the outline goes to the
// world at each prop (unless the prop has no outline), the cull radius is
// the scale times the model's collision radius (the first cylinder record
// whose first word is 0, else the last), and a model whose collision does
// not open gives neither.
TEST(PropsCollision, TheBloatPlacesEachModelsOutlineAndRadius) {
    CFileTestDir dir(L"propsmodel");
    const std::wstring a = dir.Path(L"a.mdl"), b = dir.Path(L"b.mdl"), missing = dir.Path(L"none.mdl");
    // The outline spans (1, 1) to (10, 1) in group 1. Of the cylinders, the second is the first
    // whose leading word is 0, so the radius is 10 and neither 7 nor 99.
    WriteCollisionModel(a, { { 1, PROP_OUTLINE_KEEP, 0, 0, 1, 1, 3 }, { 1, PROP_OUTLINE_KEEP | PROP_OUTLINE_END, 0, 0, 10, 1, 3 } }, { { 5, 7 }, { 0, 10 }, { 0, 99 } });
    // No cylinder begins with 0 here, so the last one counts and the radius is 12.
    WriteCollisionModel(b, {}, { { 5, 7 }, { 6, 12 } });
    // A radius that is no size (not finite) is none.
    const std::wstring c = dir.Path(L"c.mdl");
    WriteCollisionModel(c, {}, { { 0, NAN } });
    // Each name needs its own zero and the list one more for the empty name that ends it. The
    // zeros are added as characters because a string literal would stop at its first zero.
    std::wstring names = a + L'\0' + b + L'\0' + missing + L'\0' + c + L'\0' + L'\0';
    MapWriterProp p0 = At(1000, 2000), p1 = At(3000, 0), p2 = At(0, 0, PROP_FLAG_NO_OUTLINE), p3 = At(500, 0), p4 = At(600, 0);
    MapWriterProp p5 = At(700, 0);
    p3.name = 1;
    p4.name = 2;
    p5.name = 3;
    // Scale code 255: about 1.992.
    p1.scale = 255;
    const MapBytes stripped = MapWriteProps({ p0, p1, p2, p3, p4, p5 }, {});
    TArray<uint8_t> out;
    // Has to exist before the bloat runs to catch its message about the model that does not open.
    // The bloat still succeeds: such a model costs a prop its outline and radius, not the whole
    // chunk.
    CLogCapture log;
    ASSERT_TRUE(PropsDataBloat((unsigned)stripped.size(), stripped.data(), names.c_str(), nullptr, &out));
    EXPECT_TRUE(log.Contains("could not be opened"));
    const float s128 = PropsScaleFromCode(128), s255 = PropsScaleFromCode(255);
    // Prop 2 has no outline but keeps its radius, as PROP_FLAG_NO_OUTLINE concerns only the
    // points. The two zeros are the model that doesn't open and the one whose radius is NaN.
    const float radii[] = { 10 * s128, 10 * s255, 10 * s128, 12 * s128, 0, 0 };
    for (unsigned i = 0; i < 6; ++i) {
        // The header, record 0's header and count, then 48-byte records.
        float cull;
        // 5 bytes of chunk header, 5 of record header and 2 of count put record 0 at 12, and the
        // radius is 42 bytes into a record: 54 for prop 0, 102 for prop 1. The offset need not
        // suit a float, so the bytes are copied out.
        std::memcpy(&cull, out.Ptr() + 5 + 5 + 2 + 48 * i + 42, 4);
        EXPECT_EQ(cull, radii[i]) << i;
    }
    Props * props = PropsDataImport(PARAMS, out.Count(), out.Ptr(), names.c_str(), true);
    ASSERT_TRUE(props);
    // Props 0 and 1 give two points each with groups 1 and 2; prop 2 has
    // no outline, props 3 and 4 none to give.
    ASSERT_EQ(props->collisionPoints.Count(), 4u);
    EXPECT_EQ(props->collisionPoints[0].x, 1001);
    EXPECT_EQ(props->collisionPoints[0].y, 2001);
    EXPECT_EQ(props->collisionPoints[0].pathMap, 1u);
    EXPECT_EQ(props->collisionPoints[1].x, 1010);
    EXPECT_EQ(props->collisionPoints[2].pathMap, 2u);
    // The scale applies to the outline too: 10 * 1.992 is about 19.9, so the point lands on 3020.
    EXPECT_EQ(props->collisionPoints[3].x, (float)MathRound(3000 + 10 * s255));
    // Path map 1 belongs to prop 0 and path map 2 to prop 1. Props that gave no outline use up no
    // path map.
    EXPECT_EQ(std::vector<uint16_t>(props->groupTable.Ptr(), props->groupTable.Ptr() + props->groupTable.Count()), (std::vector<uint16_t>{ 0, 0, 1 }));
    PropsDestroy(props);
    // Records naming a model past the names fail the bloat.
    MapWriterProp bad = At(0, 0);
    bad.name = 4;
    const MapBytes badChunk = MapWriteProps({ bad }, {});
    // The bloat appends, so the earlier chunk is emptied out before the array is used again.
    out.ArrayTruncate(0);
    EXPECT_FALSE(PropsDataBloat((unsigned)badChunk.size(), badChunk.data(), names.c_str(), nullptr, &out));
}

TEST(PropsCollision, TheBoundsTestOfACylinder) {
    Props * props = Import(Bloat(MapWriteProps({ At(100, 0) }, {})));
    ASSERT_TRUE(props);
    // The prop has no model, so its size is written into the model data by hand. Scale 1 replaces
    // the 1.0039 of the chunk so that the distances are round numbers.
    IProps::ModelData & data = *props->propArray[0]->modelData;
    data.radius = 10, data.top = 60, data.bottom = 0;
    props->propArray[0]->scale = 1;
    // The prop stands at z 50, from 50 up to -10.
    const struct {
        MathVec3 start, direction;
        float distance;
        bool hit;
        float entry;
    } cases[] = {
        { { 0, 0, 20 }, { 1, 0, 0 }, 200, true, 90 },
        { { 0, 0, 20 }, { 1, 0, 0 }, 0.05f, false, 0 },
        { { 0, 0, 20 }, { 1, 0, 0 }, 50, false, 0 },
        { { 0, 0, -20 }, { 1, 0, 0 }, 200, false, 0 },
        { { 0, 0, 60 }, { 1, 0, 0 }, 200, false, 0 },
        { { 0, 30, 20 }, { 1, 0, 0 }, 200, false, 0 },
    };
    // The prop is at x 100 with radius 10, so a line along x enters at 90. The misses are, in
    // order, two lines that end too early, one passing above the top at -10, one below the foot at
    // 50, and one 30 units to the side.
    for (const auto & c : cases) {
        // The call lowers the distance it is given on a hit, so each case works on a copy.
        float distance = c.distance;
        EXPECT_EQ(PropsIntersectBounds(props, 0, c.start, c.direction, &distance), c.hit);
        if (c.hit) {
            EXPECT_NEAR(distance, c.entry, 1e-3);
        }
    }
    EXPECT_FALSE(PropsIntersectModels(props, 0, { 0, 0, 20 }, { 1, 0, 0 }, &props->viewDistance)) << "a prop not drawn this frame";
    PropsDestroy(props);
}

TEST(PropsFade, APropHidingTheTargetHoldsThenFades) {
    // Hiding the target for 1.5 s keeps the opacity, after 1.9 s it is at
    // 0.2; clear again, the prop waits until its hold is 0.5 s and is back
    // at full opacity 0.2 s later.
    Prop prop;
    // The result says whether the opacity changed. A new prop holds for 1.5 s, and these two steps
    // use that up without a change. From there it falls by 2 per second: 0.25 s takes 1 to 0.5,
    // and 0.15 s takes it on to 0.2, where it stops.
    EXPECT_FALSE(IPropsStepOpacity(&prop, true, 1.0f));
    EXPECT_FALSE(IPropsStepOpacity(&prop, true, 0.5f));
    EXPECT_EQ(prop.hold, 0);
    EXPECT_TRUE(IPropsStepOpacity(&prop, true, 0.25f));
    EXPECT_NEAR(prop.opacity, 0.5f, 1e-6);
    EXPECT_TRUE(IPropsStepOpacity(&prop, true, 0.15f));
    EXPECT_NEAR(prop.opacity, 0.2f, 1e-6);
    EXPECT_FALSE(IPropsStepOpacity(&prop, true, 1.0f)) << "not below 0.2";
    // Clear again, the hold grows from 0 while the opacity waits. At 0.5 s it starts to rise by 4
    // per second, twice the speed of the fall: 0.2, 0.6, 1.
    EXPECT_FALSE(IPropsStepOpacity(&prop, false, 0.25f));
    EXPECT_FALSE(IPropsStepOpacity(&prop, false, 0.25f));
    EXPECT_EQ(prop.hold, 0.5f);
    EXPECT_TRUE(IPropsStepOpacity(&prop, false, 0.1f));
    EXPECT_NEAR(prop.opacity, 0.6f, 1e-6);
    EXPECT_TRUE(IPropsStepOpacity(&prop, false, 0.1f));
    EXPECT_EQ(prop.opacity, 1);
    // The full hold returns together with full opacity, so the next time the prop hides the target
    // it waits the whole 1.5 s again.
    EXPECT_EQ(prop.hold, 1.5f);
    EXPECT_FALSE(IPropsStepOpacity(&prop, false, 0.1f)) << "clear at full opacity: nothing changes";
}

namespace {

// Props of real models: the model test's archive, device and writer.
class PropsModelTest : public MdlModelTest {
protected:
    // Owned by the fixture, whose TearDown destroys it. A test that destroys it earlier or calls
    // PlaceProp again must first set it to null or let the old object go, because PlaceProp
    // overwrites the pointer without looking.
    Props * m_props = nullptr;
    std::wstring m_names;

    // One prop at the position of a model whose two collision layers are
    // the unit triangle facing up.
    Prop * PlaceProp (FileId id, const MathVec3 & position, uint32_t classFlags = 0x9000, uint8_t propFlags = 0) {
        ModelFile file;
        file.geometry.classFlags = classFlags;
        file.geometry.flags |= MDL_GEOMETRY_COLLISION;
        file.geometry.collisionMeshes = 2;
        // Exchanging corners 1 and 2 turns the triangle over, so that its front is toward -z,
        // which is up.
        file.geometry.collisionWinding[1] = 2;
        file.geometry.collisionWinding[2] = 1;
        Store(id, file);
        // One name, its zero, and the zero of the empty name that ends the list. Kept in a member
        // so the names last beyond this call.
        m_names = IdPath(id) + L'\0' + L'\0';
        MapWriterProp p;
        p.position = position;
        p.scale = 128;
        p.flags = propFlags;
        const MapBytes stripped = MapWriteProps({ p }, {});
        TArray<uint8_t> out;
        if (!PropsDataBloat((unsigned)stripped.size(), stripped.data(), m_names.c_str(), nullptr, &out))
            return nullptr;
        m_props = PropsDataImport(PARAMS, out.Count(), out.Ptr(), m_names.c_str(), false);
        if (!m_props)
            return nullptr;
        Prop * prop = m_props->propArray[0];
        // A prop normally gets its model when a frame first shows it. No frame is drawn here, so
        // the model is made directly.
        IPropCreateModel(m_props, prop);
        return prop->model ? prop : nullptr;
    }
    void TearDown () override {
        // The props hold model handles, so they go before the base fixture takes down what the
        // models were made from.
        if (m_props)
            PropsDestroy(m_props);
        MdlModelTest::TearDown();
    }
};

} // namespace

// A prop standing at 100 answers its surface's altitude at 100 whatever
// the point's own height (the terrain's 80 is the map's to weigh); a
// point beside it, a prop without a model or an index past the props has
// none.
TEST_F(PropsModelTest, TheAltitudeOfAPropsLayer) {
    Prop * prop = PlaceProp(0x7501, { 1000, 2000, 100 });
    ASSERT_TRUE(prop);
    float altitude = -1;
    // An offset of (0.2, 0.2) lies inside the unit triangle. The z of 80 is above the surface at
    // 100, and the answer is the surface's height, not the distance down to it.
    EXPECT_TRUE(PropsQueryAltitude(m_props, 0, 0, { 1000.2f, 2000.2f, 80 }, 0, &altitude));
    EXPECT_NEAR(altitude, 100, 1e-2);
    EXPECT_TRUE(PropsQueryAltitude(m_props, 0, 1, { 1000.2f, 2000.2f, 80 }, 0, &altitude)) << "the second layer";
    EXPECT_FALSE(PropsQueryAltitude(m_props, 0, 2, { 1000.2f, 2000.2f, 80 }, 0, &altitude)) << "a layer past the model's";
    // A failed query sets the altitude to 0 and does not leave the 100 of the call before.
    EXPECT_EQ(altitude, 0);
    EXPECT_FALSE(PropsQueryAltitude(m_props, 0, 0, { 1010, 2000, 80 }, 0, &altitude));
    EXPECT_FALSE(PropsQueryAltitude(m_props, 7, 0, { 1000.2f, 2000.2f, 80 }, 0, &altitude));
    EXPECT_EQ(altitude, 0);
}

// The segment test covers the main list's props only, and reports the
// prop's index and the 1-based layer it meets.
TEST_F(PropsModelTest, ASegmentMeetsTheLayersOfTheMainList) {
    Prop * prop = PlaceProp(0x7502, { 1000, 2000, 100 });
    ASSERT_TRUE(prop);
    const MathVec3 from = { 1000.2f, 2000.2f, 0 }, to = { 1000.2f, 2000.2f, 300 };
    float distance = 1000;
    unsigned index = 9;
    uint32_t layer = 9;
    // The prop lies on the segment, but only props of the main list are tested. Index and layer
    // are still cleared from 9 to 0, so a caller must go by the result: index 0 is also a valid
    // prop.
    EXPECT_FALSE(PropsIntersectCollision(m_props, from, to, &distance, &index, &layer)) << "not in the main list";
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(layer, 0u);
    // PropsUpdate would fill this list; adding the prop by hand spares the test a camera and the
    // masks.
    m_props->mainList.ArrayAdd(prop);
    EXPECT_TRUE(PropsIntersectCollision(m_props, from, to, &distance, &index, &layer));
    EXPECT_NEAR(distance, 100, 1e-2);
    EXPECT_EQ(index, 0u);
    // Both layers hold the same triangle and are met at the same distance of 100. The first one
    // stays, since only a nearer hit replaces it.
    EXPECT_EQ(layer, 1u);
    // Beside the prop: no hit, the distance as it was.
    distance = 1000;
    EXPECT_FALSE(PropsIntersectCollision(m_props, { 1100, 2000, 0 }, { 1100, 2000, 300 }, &distance, &index, &layer));
    EXPECT_EQ(distance, 1000);
}

// A prop plane's altitude is the higher (z grows downward) of the
// terrain's and the prop surface's: the test map's terrain stands at 25,
// so a surface at 100 gives 25, one at 10 gives 10. A plane the path map
// does not know fails.
TEST_F(PropsModelTest, APropPlanesAltitudeIsTheHigherOfTheGroundAndTheSurface) {
    MapRecord * map = TestMapLoad();
    ASSERT_TRUE(map);
    // Path map 1 is prop 0's first layer.
    std::vector<PathMap> maps(2);
    PathGenChunk chunk;
    for (PathMap & m : maps) {
        PathFixtureRect(&m, -3000, -3000, 3000, 3000);
        chunk.maps.push_back({ &m, {} });
    }
    // Entry 0 is for the ground and entry 1 says that path map 1 belongs to prop 0.
    chunk.propTable = { 0, 0 };
    TArray<uint8_t> pathBytes;
    PathGenWrite(chunk, &pathBytes);
    const uint32_t mapId[4] = {};
    PathDestroy(map->path);
    map->path = PathImport(mapId, pathBytes.Ptr(), pathBytes.Count(), nullptr);
    ASSERT_TRUE(map->path);
    FileId id = 0x7510;
    const struct {
        float surface;
        uint32_t classFlags;
        uint32_t surfaceType;
    } cases[] = { { 100, 0x9000 | 0x100 | 0x10, 28 }, { 10, 0x9000 | 0x10 | 0x80, 40 } };
    for (const auto & [surface, classFlags, surfaceType] : cases) {
        SCOPED_TRACE(surface);
        // The map's props (at first its own, then the last placed) make
        // way for a prop standing at the surface.
        PropsDestroy(map->props);
        map->props = m_props = nullptr;
        ASSERT_TRUE(PlaceProp(++id, { 1000, 2000, surface }, classFlags));
        map->props = m_props;
        float altitude = -1;
        MathVec3 normal = {};
        EXPECT_TRUE(MapQueryAltitude({ 1000.2f, 2000.2f, 1, 0 }, 0, &altitude, &normal));
        EXPECT_NEAR(altitude, std::fmin(surface, (float)TEST_MAP_HEIGHT), 1e-2);
        EXPECT_EQ(normal.z, -1);
        EXPECT_FALSE(MapQueryAltitude({ 1000.2f, 2000.2f, 5, 0 }, 0, &altitude, nullptr)) << "no such plane";
        EXPECT_FALSE(MapQueryAltitude({ 1500, 2000, 1, 0 }, 0, &altitude, nullptr)) << "beside the prop";
        // A ray down meets the prop's layer when the prop is drawn and lies
        // above the terrain: its plane is the prop's path map.
        m_props->mainList.ArrayAdd(m_props->propArray[0]);
        MathVec3 hit = {};
        uint32_t plane = 9;
        ASSERT_TRUE(MapIntersectRay({ 1000.2f, 2000.2f, -500 }, { 0, 0, 1 }, &hit, &plane));
        EXPECT_NEAR(hit.z, std::fmin(surface, (float)TEST_MAP_HEIGHT), 1e-2);
        EXPECT_EQ(plane, surface < TEST_MAP_HEIGHT ? 1u : 0u);
        // The surface type of the prop's plane: its model's file kind.
        EXPECT_EQ(MapGetSurfaceType({ 1000, 2000, 1, 0 }), surfaceType);
        EXPECT_EQ(MapGetSurfaceType({ 1000, 2000, 5, 0 }), 0u) << "no such plane";
        // An overlay on the prop's plane lies on its layer's triangles.
        const uint32_t white = 0xFFFFFFFF;
        HGrTexture texture = GrTextureCreateSolid(&white);
        HMapOverlay overlay = MapOverlayCreateSized(2, 1, &texture, nullptr);
        HMapOverlay beside = MapOverlayCreateSized(2, 1, &texture, nullptr);
        MapOverlaySetPosition(overlay, { 1000.2f, 2000.2f, 1, 0 }, { 1, 0 });
        MapOverlaySetPosition(beside, { 1500, 2000, 1, 0 }, { 1, 0 });
        TArray<HGrModel> models;
        MapOverlayAddModels(map->overlays, 0.1f, &models);
        // Two overlays are placed but one model comes out: the one at x 1500 has no triangle of
        // the prop beneath it and draws nothing.
        EXPECT_EQ(models.Count(), 1u);
        HandleClose(overlay);
        HandleClose(beside);
        HandleClose(texture);
    }
    // The last props are the fixture's to destroy. Taking them out of the map first keeps
    // MapDestroy from freeing them as well.
    map->props = nullptr;
    MapDestroy();
}

// The game's prop calls reach the prop of the key: its colour row and its
// texture procedure, the path map of its layer as an obstacle, its solids'
// state. A key without a prop, a passage without a path map and a map
// without sight change nothing.
TEST(PropsGameCalls, ReachTheKeyedPropsTexturesPathMapsAndSolids) {
    TestMapUsePathexDouble();
    MapRecord * map = TestMapLoad();
    ASSERT_TRUE(map);
    // Prop 3 has key 21; the rooms' path map 1 is its first layer.
    PropsDestroy(map->props);
    map->props = Import(Bloat(MapWriteProps({ At(0, 0), At(10, 0), At(20, 0), At(30, 0) }, { { 21, 3 } })));
    ASSERT_TRUE(map->props);
    PathFixtureRooms rooms;
    const TArray<uint8_t> pathBytes = rooms.Bytes();
    const uint32_t mapId[4] = {};
    PathDestroy(map->path);
    map->path = PathImport(mapId, pathBytes.Ptr(), pathBytes.Count(), nullptr);
    ASSERT_TRUE(map->path);
    // Without sight the state call must do nothing. The state isn't remembered either: the sight
    // data imported later starts with the solid open.
    SightDestroy(map->sight);
    map->sight = nullptr;
    MapPropSetState(21, 1);

    const Prop * prop = map->props->propArray[3];
    // The colour row carries floats as raw 32-bit patterns, so they are written with bit_cast; a
    // plain conversion would turn 1.5 into the integer 1. The color reference looks into this
    // array, which must therefore stay alive to the end of the test.
    const uint32_t row[MAP_TEAM_COLOR_VALUES] = { std::bit_cast<uint32_t>(1.5f), 0, std::bit_cast<uint32_t>(0.25f), 0, 0 };
    const TeamColorInfo & color = *reinterpret_cast<const TeamColorInfo *>(row);
    // No prop has key 99, so the table gets no entry. The next call then receives entry 1, the
    // first after the reserved one.
    MapPropSetColor(99, color);
    EXPECT_EQ(prop->colorIndex, 0u);
    MapPropSetColor(21, color);
    ASSERT_EQ(prop->colorIndex, 1u);
    EXPECT_EQ(map->props->colors[1].values[0], 1.5f);
    EXPECT_EQ(map->props->colors[1].values[2], 0.25f);
    EXPECT_EQ(map->props->propArray[0]->colorIndex, 0u);

    const FMapPropTextureProc proc = [] (HGrTexture, uint32_t, unsigned) {};
    MapPropSetTextureProc(21, 5, proc);
    ASSERT_EQ(prop->callbackIndex, 1u);
    EXPECT_EQ(map->props->callbacks[1].userValue, 5u) << "the team token";
    // A null procedure takes the callback off, and so does a team token of 0 with a valid
    // procedure.
    MapPropSetTextureProc(21, 5, nullptr);
    EXPECT_EQ(prop->callbackIndex, 0u);
    MapPropSetTextureProc(21, 0, proc);
    EXPECT_EQ(prop->callbackIndex, 0u);

    // An enabled obstacle is a wall where the portal into the layer was.
    const auto steps = [&] {
        AgentPoint points[4];
        unsigned count = 0;
        PathFindPath(map->path, { 50, 50, 0, 0 }, { 150, 50, 1, 0 }, 1000, 4, &count, points);
        return count;
    };
    ASSERT_EQ(steps(), 2u);
    MapPropSetObstacle(21, 0, true);
    EXPECT_EQ(steps(), 1u);
    MapPropSetObstacle(21, 0, false);
    EXPECT_EQ(steps(), 2u);
    // Passable has the opposite sense of the obstacle call, so false shuts the layer.
    MapSetPropPassable(21, 0, false);
    EXPECT_EQ(steps(), 1u);
    // These run while the layer is shut, so any call that reached it by mistake would open it and
    // give two steps. 0x10000 is chosen because cut to 16 bits it would be passage 0.
    MapSetPropPassable(99, 0, true);
    MapSetPropPassable(21, 1, true);
    MapSetPropPassable(21, 0x10000, true);
    EXPECT_EQ(steps(), 1u) << "no such prop or passage";
    MapSetPropPassable(21, 0, true);
    EXPECT_EQ(steps(), 2u);

    // The prop's solid blocks only in state 1.
    const MapBytes sight = MapWriteSight({ { 0, { 0 } } }, { { 0, { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 } }, 21 } },
        { { { SIGHT_SOLID_KIND_B | SIGHT_SOLID_STATE1, { { 1, 0, 0, -20 }, { -1, 0, 0, 10 }, { 0, 1, 0, -20 }, { 0, -1, 0, 10 }, { 0, 0, 1, -20 }, { 0, 0, -1, 10 } } } } });
    const MapRect bounds = { -1000, -1000, 1000, 1000 };
    map->sight = SightDataImport(mapId, bounds, (unsigned)sight.size(), sight.data());
    ASSERT_TRUE(map->sight);
    float fraction = 0;
    // The six planes enclose a box from 10 to 20 on each axis, and the line along x at y and z 15
    // runs right through it. It blocks in state 1 alone, so neither the starting state nor state 2
    // stops the line.
    EXPECT_FALSE(SightIntersectLine(map->sight, { 0, 15, 15 }, { 30, 15, 15 }, 0, &fraction, 0));
    MapPropSetState(21, 1);
    EXPECT_TRUE(SightIntersectLine(map->sight, { 0, 15, 15 }, { 30, 15, 15 }, 0, &fraction, 0));
    MapPropSetState(99, 2);
    MapPropSetState(21, 2);
    EXPECT_FALSE(SightIntersectLine(map->sight, { 0, 15, 15 }, { 30, 15, 15 }, 0, &fraction, 0));
    // From here on map and prop point to freed objects. Only color and proc, which belong to the
    // test, may still be used.
    MapDestroy();
    // Without a map the calls do nothing.
    MapPropSetColor(21, color);
    MapPropSetTextureProc(21, 5, proc);
    MapPropSetObstacle(21, 0, true);
    MapPropSetState(21, 1);
}

// Each vis mode shows its overlay on the props' models, none where the
// prop's flags leave it out; mode 5 colours the submodels by their count
// until it is left; a model made later takes the current mode.
TEST_F(PropsModelTest, VisModesShowTheirOverlaysOnTheModels) {
    Prop * prop = PlaceProp(0x7520, { 1000, 2000, 100 });
    ASSERT_TRUE(prop);
    // A plain pointer that does not keep the model alive; it is valid only until the prop's handle
    // is closed further down.
    const IModel * model = IModelFromHandle(prop->model);
    EXPECT_EQ(model->m_debugOverlay, 0u) << "mode 6 at creation";
    // The columns are the modes. PROP_FLAG_NO_OUTLINE blanks modes 0 and 2, PROP_FLAG_NO_SIGHT
    // blanks 1 and 2, and modes 3 and 4 show on every prop.
    const struct {
        uint32_t flags;
        uint32_t overlay[PROPS_VIS_MODES];
    } cases[] = {
        { 0, { 2, 1, 3, 9, 10, 0, 0 } },
        { PROP_FLAG_NO_OUTLINE, { 0, 1, 0, 9, 10, 0, 0 } },
        { PROP_FLAG_NO_SIGHT, { 2, 0, 0, 9, 10, 0, 0 } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.flags);
        // Written after the model was made, which works because the flags are read anew at each
        // mode change. Seven steps bring the object back to mode 6, so each case begins with mode
        // 0.
        prop->flags = c.flags;
        for (unsigned mode = 0; mode < PROPS_VIS_MODES; ++mode) {
            PropsCycleVisMode(m_props);
            ASSERT_EQ(PropsGetVisMode(m_props), mode);
            EXPECT_EQ(model->m_debugOverlay, c.overlay[mode]) << mode;
            EXPECT_EQ(model->m_debugDisplay, mode == 5 ? 2u : 0u) << mode;
        }
    }
    // A model made in mode 3 shows the light marker at once.
    for (unsigned i = 0; i < 4; ++i)
        PropsCycleVisMode(m_props);
    ASSERT_EQ(PropsGetVisMode(m_props), 3u);
    // The model pointer taken above is stale after this. The handle is cleared so that the prop
    // counts as having no model and gets a new one, which is looked up afresh for the check.
    HandleClose(prop->model);
    prop->model = nullptr;
    IPropCreateModel(m_props, prop);
    ASSERT_TRUE(prop->model);
    EXPECT_EQ(IModelFromHandle(prop->model)->m_debugOverlay, 9u);
}

// A prop of flag 0x20 gets the loaded map's nearest cube map as its
// model's fifth blit texture; without a map it has none.
TEST_F(PropsModelTest, ACubeMapPropTakesTheNearestCubeMap) {
    Prop * prop = PlaceProp(0x7521, { 1000, 2000, 100 }, 0x9000, PROP_FLAG_CUBE_MAP);
    ASSERT_TRUE(prop);
    EXPECT_FALSE(IModelFromHandle(prop->model)->m_blit[4]) << "no map";
    // The cube map is picked when the model is made, so loading a map would not change this prop.
    // It is destroyed and a second one placed once the map is there.
    PropsDestroy(m_props);
    m_props = nullptr;
    ASSERT_TRUE(TestMapLoad());
    prop = PlaceProp(0x7522, { 1000, 2000, 100 }, 0x9000, PROP_FLAG_CUBE_MAP);
    ASSERT_TRUE(prop);
    HGrTextureCube nearest = MapGetCubeMapAt(prop->position);
    ASSERT_TRUE(nearest);
    HGrTexture blit = IModelFromHandle(prop->model)->m_blit[4];
    ASSERT_TRUE(blit);
    // Two handles to one texture need not be equal, so the textures behind them are compared.
    EXPECT_EQ(IGrTextureFromHandle(blit), IGrTextureFromHandle(GrTextureCubeAsTexture(nearest))) << "the same texture";
    // The model holds a texture of the map, so the props go first. Clearing the pointer keeps
    // TearDown from destroying them again.
    PropsDestroy(m_props);
    m_props = nullptr;
    MapDestroy();
}
