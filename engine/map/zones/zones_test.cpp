/*
 * Tests the zone code from definitions and models through the BSP, coverage and partition to the
 * Zones chunk and the ground cover atlas. Geometry is checked against simple brute-force answers
 * on polygons from fixed random seeds, so a failure can be repeated. Chunk tests write a stripped
 * chunk, convert it with ZonesBloat and load the result with ZonesLoad, then repeat this with
 * damaged bytes. Sets are freed before the definitions they refer to.
 */
#include "engine/map/writer/znwriter.h"
#include "engine/map/zones/znlocal.h"

#include "engine/map/writer/mapwriter.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace znwriter;

const MathRect MAP_RECT = { 0, 0, 6144, 6144 };

// A star-shaped polygon around a centre, wound clockwise.
std::vector<MathVec2> Star (TRandom * random, MathVec2 centre, unsigned n, float r0, float r1) {
    std::vector<MathVec2> v;
    for (unsigned i = 0; i < n; ++i) {
        // The negative angle winds the polygon clockwise, which puts its inside on the front of
        // the BSP's edge lines. The last vertex does not repeat the first; the closing edge is
        // implied.
        const float a = -6.2831855f * (float)i / (float)n;
        const float r = r0 + RandomNextFloat(random) * (r1 - r0);
        v.push_back({ centre.x + r * std::cos(a), centre.y + r * std::sin(a) });
    }
    return v;
}

// The even-odd rule: a ray from p towards larger x flips the answer at each edge it crosses.
// Comparing y with > on both ends counts a shared vertex once and skips level edges, which would
// divide by 0. j trails i by one and starts at the last vertex, so the closing edge is included.
bool BruteInside (const std::vector<MathVec2> & v, MathVec2 p) {
    bool in = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            in = !in;
    return in;
}

// The distance to the nearest edge, used to skip points so close to the outline that rounding
// could decide their side.
float EdgeDistance (const std::vector<MathVec2> & v, MathVec2 p) {
    float best = 1e30f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
        best = std::fmin(best, std::sqrt(MathDistSqPointSegment2F(p, v[j], v[i])));
    return best;
}

// A set without a partition together with its definitions.
struct SetFixture {
    ZoneSet set;
    ZoneDefs defs;
    SetFixture() {
        ZoneSetInit(&set, MAP_RECT);
        ZoneDefsInit(&defs, 1);
    }
    ~SetFixture() {
        // The set goes first, because clearing it releases and purges definitions that must still
        // exist.
        ZoneSetFree(&set, &defs);
        ZoneDefsFree(&defs);
    }
    // ~0u has the coverage built from the vertices, so the empty rect passed last is not used.
    Zone * Add (const std::vector<MathVec2> & v) { return ZoneSetAddZone(&set, nullptr, (unsigned)v.size(), v.data(), 1, 0, ~0u, {}); }
};

// For a count of 2 the run is model0.mdl and model1.mdl, each with its zero, then one more zero as
// the empty name that ends it.
std::wstring Names (unsigned count) {
    std::wstring run;
    for (unsigned i = 0; i < count; ++i) {
        run += L"model" + std::to_wstring(i) + L".mdl";
        run.push_back(0);
    }
    run.push_back(0);
    return run;
}

// Splits the layers into one array per field, the form ZoneDefDesc points to. The arrays are
// locals, so the pointers in desc hold only during this call.
ZoneDef * AddDef (ZoneDefs * defs, const DefDesc & d, const std::wstring & names) {
    std::vector<uint32_t> fc, lm;
    std::vector<float> sp, ko, de, sc;
    std::vector<uint8_t> pa;
    for (const auto & l : d.layers) {
        fc.push_back(l.fadeClass);
        sp.push_back(l.spacing);
        ko.push_back(l.keepOut);
        de.push_back(l.density);
        sc.push_back(l.scale);
        pa.push_back(l.pattern);
        lm.push_back(l.models);
    }
    const ZoneDefDesc desc = { d.id, (unsigned)d.layers.size(), fc.data(), sp.data(), ko.data(), de.data(), sc.data(), pa.data(), lm.data(), (unsigned)d.weights.size(), d.weights.data(), d.flags.data(), names.c_str() };
    return ZoneDefAdd(defs, desc);
}

} // namespace

TEST(ZoneDefs, LevelsAndFadeStarts) {
    // The values sit at the thresholds: 9.59 is still level 0 and 9.6 opens level 1, 76.8 opens
    // level 4. Level 4 is the last, so 5000 stays in it.
    const struct {
        float spacing;
        unsigned level;
    } levels[] = { { 0, 0 }, { 9.59f, 0 }, { 9.6f, 1 }, { 38.3f, 2 }, { 76.7f, 3 }, { 76.8f, 4 }, { 5000, 4 } };
    for (const auto & c : levels)
        EXPECT_EQ(ZoneLevelOfSpacing(c.spacing), c.level) << c.spacing;
    // The start is not in proportion to the factor: for level 3 and class 2, doubling the factor
    // takes 10288 to 22576, not to 20576.
    const struct {
        unsigned level, fadeClass;
        float factor, start;
    } fades[] = {
        { 3, 2, 1, 10288 },
        { 1, 0, 1, 3916 },
        { 1, 7, 1, 3416 },
        { 3, 2, 2, 22576 },
        { 0, 1, 2, 6680 },
        { 0, 2, 1, 960 },
    };
    for (const auto & c : fades)
        EXPECT_EQ(ZoneFadeStart(c.level, c.fadeClass, c.factor), c.start) << c.level << " " << c.fadeClass << " " << c.factor;
}

TEST(ZoneDefs, IdsAreReusedLastInFirstOut) {
    ZoneDefs defs;
    ZoneDefsInit(&defs, 1);
    const std::wstring names = Names(2);
    const LayerDesc layer = { 0, 20, 0, 1, 0, 0, 1 };
    // Id 0 asks for a free id, so the first two definitions get 1 and 2. The spacing of 20 puts
    // the layer in level 2.
    ZoneDef * a = AddDef(&defs, OneLayer(0, layer), names);
    ZoneDef * b = AddDef(&defs, OneLayer(0, layer), names);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, 1u);
    EXPECT_EQ(b->id, 2u);
    EXPECT_EQ(a->layers.Ptr()[0].level, 2u);
    EXPECT_STREQ(a->layers.Ptr()[0].names[0], L"model0.mdl");
    // The reference carries b through the purge. a has none, so it goes and leaves id 1 for c;
    // with no freed id left, d gets the next new one, 3.
    ZoneDefAddRef(b);
    ZoneDefsPurge(&defs);
    EXPECT_EQ(ZoneDefsFind(&defs, 1), nullptr);
    EXPECT_EQ(ZoneDefsFind(&defs, 2), b);
    ZoneDef * c = AddDef(&defs, OneLayer(0, layer), names);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, 1u);
    ZoneDef * d = AddDef(&defs, OneLayer(0, layer), names);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, 3u);
    ZoneDefRelease(b);
    ZoneDefsFree(&defs);
}

TEST(ZoneDefs, CorruptDefinitionsAreRefused) {
    // Accepted as it stands, which the end of the test confirms, so each case below is refused for
    // its one change. Pattern 4 is valid here while 5 is not.
    const LayerDesc sound = { 0, 20, 0, 1, 0.25f, 4, 1 };
    struct Case {
        const char * what;
        DefDesc def;
    };
    std::vector<Case> cases;
    auto layer = [&] (auto change) {
        LayerDesc l = sound;
        change(l);
        return OneLayer(5, l);
    };
    cases.push_back({ "scale above 0.5", layer([] (LayerDesc & l) { l.scale = 0.6f; }) });
    cases.push_back({ "scale negative", layer([] (LayerDesc & l) { l.scale = -0.1f; }) });
    cases.push_back({ "pattern 5", layer([] (LayerDesc & l) { l.pattern = 5; }) });
    cases.push_back({ "257 models", layer([] (LayerDesc & l) { l.models = 257; }) });
    cases.push_back({ "spacing negative", layer([] (LayerDesc & l) { l.spacing = -1; }) });
    cases.push_back({ "spacing not finite", layer([] (LayerDesc & l) { l.spacing = INFINITY; }) });
    // A second weight and flag are added while the one layer still claims a single model, so the
    // totals disagree.
    DefDesc sum = OneLayer(5, sound);
    sum.weights.push_back(1);
    sum.flags.push_back(0);
    cases.push_back({ "layer counts short of M", sum });
    cases.push_back({ "id above 65535", OneLayer(0xFFFFFFFF, sound) });
    // More names than the 257 models of the largest case, so that case is not refused for want of
    // names.
    const std::wstring names = Names(300);
    for (const Case & c : cases) {
        ZoneDefs defs;
        ZoneDefsInit(&defs, 1);
        CLogCapture log;
        EXPECT_EQ(AddDef(&defs, c.def, names), nullptr) << c.what;
        // A refused definition may leave the slot it had taken, but no more than that one.
        EXPECT_LE(defs.defArray.Count(), 1u) << c.what;
        ZoneDefsFree(&defs);
    }
    ZoneDefs defs;
    ZoneDefsInit(&defs, 1);
    // The first use of id 5 succeeds and the second is refused, since the id is taken.
    EXPECT_TRUE(AddDef(&defs, OneLayer(5, sound), names));
    EXPECT_EQ(AddDef(&defs, OneLayer(5, sound), names), nullptr);
    ZoneDefsFree(&defs);
}

TEST(ZoneModels, GroundCoverNamesOnceAndSizeClasses) {
    const wchar_t * names[] = { L"a.mdl", L"B.mdl", L"A.MDL", L"c.mdl" };
    const uint8_t classes[] = { 0, 15, 3, 1 };
    ZoneModels models;
    ZoneModelsInit(&models);
    ZoneModelsSetGroundCover(&models, 4, names, classes);
    ASSERT_EQ(models.groundCover.Count(), 3u);
    // A.MDL repeats a.mdl and is left out, yet c.mdl keeps number 3, its place in the given list,
    // though it is the third of the entries kept and so at index 2.
    EXPECT_EQ(ZoneModelsFindGroundCover(&models, L"c.mdl")->number, 3u);
    const ZoneGroundCover * b = ZoneModelsFindGroundCover(&models, L"b.mdl");
    // Classes double the width and the height in turn, from 8 x 8 for class 0 to 16 x 8 for class
    // 1. Class 15 is therefore 8 * 2^7 = 1024 high and twice as wide.
    EXPECT_EQ(b->width, 2048u);
    EXPECT_EQ(b->height, 1024u);
    const ZoneGroundCover * c = ZoneModelsFindGroundCover(&models, L"C.mdl");
    EXPECT_EQ(c->width, 16u);
    EXPECT_EQ(c->height, 8u);
    // The sizes by name; a name without an entry gets the placeholder's.
    const wchar_t * asked[] = { L"b.MDL", L"missing.mdl", L"c.mdl" };
    unsigned sizes[3][2] = {};
    CLogCapture log;
    // One missing name makes the call fail as a whole, but the sizes of all three are still filled
    // in.
    EXPECT_FALSE(ZoneModelsGetTextureSizes(&models, 3, asked, sizes));
    EXPECT_TRUE(log.Contains("missing.mdl"));
    const unsigned expected[3][2] = { { 2048, 1024 }, { 8, 8 }, { 16, 8 } };
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(sizes[i][0], expected[i][0]) << i;
        EXPECT_EQ(sizes[i][1], expected[i][1]) << i;
    }
    // With a count of 1 only b.MDL is asked for, so the missing name no longer matters.
    EXPECT_TRUE(ZoneModelsGetTextureSizes(&models, 1, asked, sizes));
    // Replacing the ground cover keeps the prop entries.
    const ZonePropEntry * prop = ZoneModelsFindProp(&models, L"none.mdl");
    // The list is replaced by its first name alone. The prop lookup after it must return the same
    // pointer, also for a name in another case.
    ZoneModelsSetGroundCover(&models, 1, names, classes);
    EXPECT_EQ(models.groundCover.Count(), 1u);
    EXPECT_EQ(ZoneModelsFindProp(&models, L"NONE.mdl"), prop);
    ZoneModelsFree(&models);
}

// A prop entry reads its model file's collision shapes once: a cylinder
// (kind 0) gives the draw distance from its larger extent, within 3000 and
// 16000, and a first height; kind 1 gives the radius and height; class
// flag 0x40 keeps the prop from fading. Sizes that are no sizes read 0; a
// file that does not open keeps the defaults.
TEST(ZoneModels, PropEntriesFromTheCollisionShapes) {
    CFileTestDir dir(L"zonemodels");
    const float nan = NAN;
    const uint32_t noFade[2] = { 0x40, 0 };
    // The larger extent is the diameter or the height, times 5.2083335 / 0.767327, about 6.79.
    // small.mdl has 200, giving about 1358, raised to 3000; tall.mdl has its height of 900, giving
    // about 6109; huge.mdl has 10000 and is cut to 16000. In later.mdl the last cylinder sets the
    // distance, its extent of 70 falling below the minimum, while the height of 80 comes from kind
    // 1.
    const struct {
        const wchar_t * file;
        std::vector<MapWriterCylinder> shapes;
        const uint32_t * classFlags;
        float radius, height, drawDistance;
        bool noFade;
    } cases[] = {
        { L"small.mdl", { { 0, 100, 50, 0 } }, nullptr, 0, 50, 3000, false },
        { L"tall.mdl", { { 0, 100, 900, 0 } }, nullptr, 0, 900, 900 * 5.2083335f / 0.767327f, false },
        { L"wide.mdl", { { 0, 500, 50, 0 } }, noFade, 0, 50, 1000 * 5.2083335f / 0.767327f, true },
        { L"huge.mdl", { { 0, 5000, 50, 0 } }, nullptr, 0, 50, 16000, false },
        { L"sized.mdl", { { 1, 30, 80, 0 }, { 0, 500, 40, 0 } }, nullptr, 30, 80, 1000 * 5.2083335f / 0.767327f, false },
        { L"later.mdl", { { 0, 500, 40, 0 }, { 1, 30, 80, 0 }, { 0, 10, 70, 0 } }, nullptr, 30, 80, 3000, false },
        { L"bad.mdl", { { 1, nan, -5, 0 }, { 0, INFINITY, nan, 0 } }, nullptr, 0, 0, 3000, false },
        { L"other.mdl", { { 7, 500, 500, 0 } }, nullptr, 0, 0, 3000, false },
    };
    ZoneModels models;
    ZoneModelsInit(&models);
    // All the files go through one ZoneModels, so the count of entries can be checked at the end.
    for (const auto & c : cases) {
        const std::wstring path = dir.Path(c.file);
        ASSERT_TRUE(MapWriteBytesToFile(path, MapWriteModelCylinders(c.shapes, c.classFlags)));
        const ZonePropEntry * entry = ZoneModelsFindProp(&models, path.c_str());
        ASSERT_TRUE(entry);
        SCOPED_TRACE(testing::Message() << c.file);
        EXPECT_EQ(entry->radius, c.radius);
        EXPECT_EQ(entry->height, c.height);
        EXPECT_NEAR(entry->drawDistance, c.drawDistance, 0.01f);
        EXPECT_EQ(entry->noFade, c.noFade);
    }
    const std::wstring missing = dir.Path(L"missing.mdl");
    // A file that cannot be opened still gets an entry, which counts towards the total below.
    const ZonePropEntry * none = ZoneModelsFindProp(&models, missing.c_str());
    EXPECT_EQ(none->radius, 0);
    EXPECT_EQ(none->drawDistance, 3000);
    // Once read, a file is not read again, whatever the case of its name.
    const std::wstring sized = dir.Path(L"sized.mdl");
    const ZonePropEntry * first = ZoneModelsFindProp(&models, sized.c_str());
    // The file now says radius 99, so a second read would show up in the entry found before.
    ASSERT_TRUE(MapWriteBytesToFile(sized, MapWriteModelCylinders({ { 1, 99, 99, 0 } })));
    std::wstring upper = sized;
    for (wchar_t & ch : upper)
        ch = (wchar_t)towupper(ch);
    EXPECT_EQ(ZoneModelsFindProp(&models, upper.c_str()), first);
    EXPECT_EQ(first->radius, 30);
    // One entry for each case and one for the missing file; the lookup in capitals added none.
    EXPECT_EQ(models.props.Count(), std::size(cases) + 1);
    ZoneModelsFree(&models);
}

TEST(ZoneBsp, ContainsPointMatchesBruteForceOnSeededZones) {
    SetFixture f;
    TRandom random;
    RandomSeed(&random, 77);
    // The counts run from a triangle up to 100 vertices, the most a converted zone may have.
    for (unsigned n : { 3u, 4u, 7u, 20u, 100u }) {
        const std::vector<MathVec2> v = Star(&random, { 3000, 3000 }, n, 300, 1500);
        Zone * zone = f.Add(v);
        for (unsigned k = 0; k < 400; ++k) {
            // The points cover 1400 to 4600 on each axis. The stars reach at most from 1500 to
            // 4500, so points outside are tried as well as inside.
            const MathVec2 p = { 1400 + RandomNextFloat(&random) * 3200, 1400 + RandomNextFloat(&random) * 3200 };
            const float edge = EdgeDistance(v, p);
            if (edge < 0.5f)
                continue;
            const bool inside = BruteInside(v, p);
            EXPECT_EQ(ZoneContainsPointExact(&f.set, zone, p), inside) << n << " " << p.x << "," << p.y;
            // With margin 0 the walk with a stack must agree with the exact one.
            EXPECT_EQ(ZoneContainsPoint(&f.set, zone, p, 0), inside) << n;
        }
    }
}

// The partition gathers, in load order, every zone whose vertices' rect
// meets a rect (and others of the same cells); a set without one gives
// all its zones; cleared, it gathers nothing.
TEST(ZoneSet, ThePartitionGathersTheZonesOfARectInLoadOrder) {
    ZoneSet set;
    ZoneDefs defs;
    ZoneSetInit(&set, MAP_RECT, true);
    ZoneDefsInit(&defs, 1);
    TRandom random;
    RandomSeed(&random, 5);
    std::vector<MathRect> boxes;
    for (unsigned i = 0; i < 60; ++i) {
        // Centres lie anywhere on the map and radii go up to 1550, so some zones reach past the
        // map's edge.
        const MathVec2 c = { RandomNextFloat(&random) * MAP_RECT.x1, RandomNextFloat(&random) * MAP_RECT.y1 };
        const std::vector<MathVec2> v = Star(&random, c, 5, 50, 50 + RandomNextFloat(&random) * 1500);
        MathRect box = { v[0].x, v[0].y, v[0].x, v[0].y };
        // The expected rect is worked out here from the vertices, apart from the one ZoneSetPlace
        // computes.
        for (const MathVec2 & p : v)
            box = { std::fmin(box.x0, p.x), std::fmin(box.y0, p.y), std::fmax(box.x1, p.x), std::fmax(box.y1, p.y) };
        boxes.push_back(box);
        ZoneSetPlace(&set, ZoneSetAddZone(&set, nullptr, (unsigned)v.size(), v.data(), 1, 0, ~0u, {}));
    }
    TArray<Zone *> gathered;
    unsigned extra = 0, wanted = 0;
    for (unsigned k = 0; k < 200; ++k) {
        const float x = RandomNextFloat(&random) * MAP_RECT.x1, y = RandomNextFloat(&random) * MAP_RECT.y1;
        // The sides go through 96, 192, 384, 768 and 1536, to ask for few cells and for many.
        const float size = 96.0f * (float)(1u << (k % 5));
        const MathRect rect = { x, y, x + size, y + size };
        ZoneSetGather(&set, rect, &gathered);
        // The strict comparison also shows that a zone lying in several cells is gathered once.
        for (unsigned i = 1; i < gathered.Count(); ++i)
            EXPECT_LT(gathered[i - 1]->index, gathered[i]->index);
        for (unsigned i = 0; i < boxes.size(); ++i) {
            const MathRect & b = boxes[i];
            // A shared border counts as meeting, in line with the extra unit ZoneSetGather adds to
            // each side of the rect.
            const bool meets = b.x0 <= rect.x1 && rect.x0 <= b.x1 && b.y0 <= rect.y1 && rect.y0 <= b.y1;
            // boxes and set.zones were filled in the same order, so index i means the same zone in
            // both.
            const bool found = std::find(gathered.begin(), gathered.end(), set.zones[i]) != gathered.end();
            if (meets) {
                EXPECT_TRUE(found) << k << " zone " << i;
                ++wanted;
            }
            // Zones that share a cell without meeting the rect are allowed; they are only counted
            // for the limit below.
            extra += found && !meets;
        }
    }
    // Guards against a run in which no zone met a rect and the checks above tested nothing.
    EXPECT_GT(wanted, 0u);
    // Returning every zone each time would give 200 * 60 = 12000, so fewer than 6000 shows that
    // the grid filters.
    EXPECT_LT(wanted + extra, 200u * 60u / 2) << "the cells leave out most zones";
    // Clearing leaves the partition in place but empty, so a gather over the whole map must not
    // return the deleted zones.
    ZoneSetClear(&set, &defs);
    ZoneSetGather(&set, MAP_RECT, &gathered);
    EXPECT_EQ(gathered.Count(), 0u);
    ZoneSetFree(&set, &defs);
    ZoneDefsFree(&defs);
    // Without a partition: every zone.
    SetFixture f;
    f.Add(Square(100, 100, 300, 300));
    f.Add(Square(5000, 5000, 5100, 5100));
    // The rect meets neither square, yet both come back, as there is no grid to leave them out.
    ZoneSetGather(&f.set, { 0, 0, 10, 10 }, &gathered);
    EXPECT_EQ(gathered.Count(), 2u);
}

TEST(ZoneBsp, PointOnALineIsOnTheBackSide) {
    SetFixture f;
    Zone * zone = f.Add(Square(100, 100, 300, 300));
    // The left edge's line is x = 100.
    EXPECT_EQ(ZoneContainsPointExact(&f.set, zone, { 100, 200 }), 0);
    EXPECT_EQ(ZoneContainsPointExact(&f.set, zone, { 100.5f, 200 }), 1);
    // The margin keeps points that far from the edge lines out.
    EXPECT_EQ(ZoneContainsPoint(&f.set, zone, { 110, 200 }, 8), 1);
    EXPECT_EQ(ZoneContainsPoint(&f.set, zone, { 110, 200 }, 12), 0);
    // The centre is 100 from each of the four edge lines, just beyond a margin of 99.
    EXPECT_EQ(ZoneContainsPoint(&f.set, zone, { 200, 200 }, 99), 1);
    int all = 0;
    EXPECT_EQ(ZoneClassifySegment(&f.set, zone, { 150, 150 }, { 250, 250 }, &all), 1);
    EXPECT_EQ(all, 1);
    // The segment crosses the left edge at x = 100: a part is inside, so the result is 1, but all
    // is 0.
    EXPECT_EQ(ZoneClassifySegment(&f.set, zone, { 50, 200 }, { 250, 200 }, &all), 1);
    EXPECT_EQ(all, 0);
    EXPECT_EQ(ZoneClassifySegment(&f.set, zone, { 0, 0 }, { 50, 0 }, &all), 0);
}

TEST(ZoneCoverage, CellsAndChunks) {
    SetFixture f;
    // Cells 1..4 in x and 1..3 in y are covered; those of x 1 and 4 and of
    // y 1 and 3 hold the edges.
    Zone * zone = f.Add(Square(200, 200, 780, 590));
    // Cells are 192 wide: 200 / 192 rounds down to 1, 780 / 192 rounds up to 5 and 590 / 192 up to
    // 4. The width of 4 needs no padding.
    EXPECT_EQ(zone->coverRect.x0, 1);
    EXPECT_EQ(zone->coverRect.y0, 1);
    EXPECT_EQ(zone->coverRect.x1, 5);
    EXPECT_EQ(zone->coverRect.y1, 4);
    // Level 0 puts two chunks in a cell on each axis, so chunk 5 lies in cell 2. Chunk (1, 1) of
    // level 2 spans cells 2 and 3 and meets the top edge in row 3, giving 1. Chunk (0, 0) of level
    // 4 spans cells 0 to 7, more than the zone's rect, and (1, 1) starts at cell 8, past it.
    const struct {
        unsigned level;
        int32_t x, y;
        unsigned cover;
    } chunks[] = {
        { 0, 2, 2, 1 }, // cell (1, 1): the corner passes through
        { 0, 4, 2, 1 }, // cell (2, 1): the bottom edge passes through
        { 0, 5, 5, 3 }, // cell (2, 2): wholly inside
        { 0, 7, 5, 3 }, // cell (3, 2)
        { 0, 9, 5, 1 }, // cell (4, 2): the right edge
        { 0, -1, -1, 0 }, // cell (-1, -1)
        { 1, 2, 2, 3 },
        { 1, 1, 1, 1 },
        { 2, 1, 1, 1 },
        { 4, 0, 0, 1 },
        { 4, 1, 1, 0 },
    };
    for (const auto & c : chunks)
        EXPECT_EQ(ZoneCoverChunk(&f.set, zone, c.level, c.x, c.y), c.cover) << c.level << " " << c.x << "," << c.y;
    // Cell edges on the zone's edge lines lie on their back side, outside:
    // the corner cell of a zone flush with the cells gets no cover, the
    // next one in is partly covered. A row is padded to 4 cells.
    Zone * flush = f.Add(Square(192, 192, 576, 576));
    // 192 / 192 is 1 and 576 / 192 is 3, a width of 2 that is padded to 4, so x1 becomes 5. Chunk
    // x = 8 of level 0 reads the padding in column 4.
    EXPECT_EQ(flush->coverRect.x1, 5);
    EXPECT_EQ(ZoneCoverChunk(&f.set, flush, 0, 2, 2), 0u);
    EXPECT_EQ(ZoneCoverChunk(&f.set, flush, 0, 4, 4), 1u);
    EXPECT_EQ(ZoneCoverChunk(&f.set, flush, 0, 8, 2), 0u);
    // A zone outside the map has no cells.
    Zone * outside = f.Add(Square(-900, -900, -500, -500));
    // Clipped to the map, x0 becomes 0 while x1 stays negative, and such a rect is stored as
    // empty.
    EXPECT_EQ(outside->coverRect.x1, outside->coverRect.x0);
    EXPECT_EQ(ZoneCoverChunk(&f.set, outside, 0, -6, -6), 0u);
}

TEST(ZoneData, ConvertsAndImports) {
    const LayerDesc layer = { 1, 5, 2, 0.5f, 0.2f, 4, 2 };
    std::vector<ZoneDescT> zones = {
        { 1, 9, 0, Square(100, 100, 900, 900) },
        { 0, 3, 32768, Square(1000, 1000, 1500, 1400) },
    };
    std::vector<MathVec2> ring100, ring101;
    TRandom random;
    RandomSeed(&random, 5);
    ring100 = Star(&random, { 3000, 3000 }, 100, 400, 800);
    ring101 = Star(&random, { 3000, 3000 }, 101, 400, 800);
    // The ring of 101 vertices is one over the limit and is dropped with a log line. It comes
    // before the ring of 100, which shows that the zone after a dropped one is still converted.
    zones.push_back({ 1, 1, 40000, ring101 });
    zones.push_back({ 1, 1, 40000, ring100 });
    const std::vector<uint8_t> stripped = Stripped({ OneLayer(1, layer) }, zones, { 1 });
    TArray<uint8_t> once, twice;
    CLogCapture log;
    ASSERT_TRUE(ZonesBloat(MAP_RECT, 0, (unsigned)stripped.size(), stripped.data(), &once));
    ASSERT_TRUE(ZonesBloat(MAP_RECT, 0, (unsigned)stripped.size(), stripped.data(), &twice));
    EXPECT_TRUE(log.Contains("Zone vertex count exceeded 100"));
    ASSERT_EQ(once.Count(), twice.Count());
    // Equal bytes show that the result depends on the input alone; the fixed seed of the BSP
    // shuffle is part of that.
    EXPECT_EQ(std::memcmp(once.Ptr(), twice.Ptr(), once.Count()), 0);

    const std::wstring names = Names(2);
    Zones * loaded = ZonesLoad(MAP_RECT, 0, once.Count(), once.Ptr(), names.c_str());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->set.zones.Count(), 3u);
    const Zone * first = loaded->set.zones.Ptr()[0];
    // A stripped height of 0 loads as -25000, and 32768 in the second zone loads as 0.
    EXPECT_EQ(first->refHeight, -25000);
    EXPECT_EQ(first->seed, 9u);
    ASSERT_TRUE(first->def);
    // Two of the loaded zones use definition 1, this one and the ring of 100, and each holds a
    // reference.
    EXPECT_EQ(first->def->refCount, 2u);
    EXPECT_EQ(loaded->set.zones.Ptr()[1]->refHeight, 0);
    EXPECT_EQ(loaded->set.zones.Ptr()[1]->def, nullptr);
    EXPECT_EQ(loaded->set.zones.Ptr()[2]->vertexCount, 100u);
    // Chunk 4 of level 0 lies in cell 2, from 384 to 576, well within the square from 100 to 900.
    EXPECT_EQ(ZoneCoverChunk(&loaded->set, first, 0, 4, 4), 3u);
    ASSERT_EQ(loaded->models.groundCover.Count(), 1u);
    // The ground cover index 1 given to Stripped picks the second name.
    EXPECT_STREQ(loaded->models.groundCover.Ptr()[0].name, L"model1.mdl");
    ZonesDestroy(loaded);
}

TEST(ZoneData, LoadedHeightsRoundToNearestEven) {
    // A bloated chunk written by hand: one zone per height. The last ones'
    // coverage maps do not fit the coverage bytes: by offset, by width
    // (not a multiple of 4) and by corners out of order; the last ones
    // have a vertex that is no number.
    struct Case {
        float height, loaded;
        uint32_t offset;
        int32_t rect[4];
        float vertexX = 0;
    };
    // NAN as the loaded height marks a chunk that must be refused. The one coverage byte holds 4
    // cells, so a rect of 4 x 1 at offset 0 just fits, while offset 1 or a second row runs past
    // it.
    const Case cases[] = {
        { 12.5f, 12, 0, { 0, 0, 4, 1 } },
        { 13.5f, 14, 0, { 0, 0, 4, 1 } },
        { -2.6f, -3, 0, { 0, 0, 4, 1 } },
        { 0, NAN, 1, { 0, 0, 4, 1 } },
        { 0, NAN, 0, { 0, 0, 3, 1 } },
        { 0, NAN, 0, { 4, 0, 0, 1 } },
        { 0, NAN, 0, { 0, 0, 4, 2 } },
        { 0, NAN, 0, { 0, 0, 4, 1 }, NAN },
        { 0, NAN, 0, { 0, 0, 4, 1 }, INFINITY },
    };
    for (const Case & k : cases) {
        const std::pair<float, float> c = { k.height, k.loaded };
        ChunkWriter w;
        w.Put(ZONE_SIGNATURE).Put(ZONE_VERSION);
        // Sections 1 and 2 hold no definitions and no ground cover, which leaves the zone as the
        // only thing to go wrong.
        const size_t defs = w.Open(1);
        w.Put<uint32_t>(0);
        w.Close(defs);
        const size_t gc = w.Open(2);
        w.Put<uint8_t>(0);
        w.Close(gc);
        const size_t zs = w.Open(3);
        w.Put<uint32_t>(1);
        // The section closes after the zone count; the zone's record is written behind it.
        w.Close(zs);
        // The 3 is the vertex count; the vertices, the coverage offset and the coverage rect
        // follow in that order.
        w.Put<uint32_t>(0).Put<uint8_t>(0).Put(c.first).Put<uint32_t>(3);
        for (MathVec2 v : std::vector<MathVec2>{ { 0, 0 }, { k.vertexX, 100 }, { 100, 0 } })
            w.Put(v.x).Put(v.y);
        w.Put<uint32_t>(k.offset);
        for (int32_t v : k.rect)
            w.Put(v);
        const size_t cov = w.Open(4);
        // 0xC0 marks the first cell as wholly inside and the other three as outside.
        w.Put<uint8_t>(0xC0);
        w.Close(cov);
        w.Close(w.Open(255));
        Zones * zones = ZonesLoad(MAP_RECT, 0, (unsigned)w.bytes.size(), w.bytes.data(), nullptr);
        // NAN equals nothing, itself included, so it has to be tested with isnan.
        if (std::isnan(c.second)) {
            EXPECT_EQ(zones, nullptr) << k.offset << " " << k.rect[2];
            continue;
        }
        ASSERT_TRUE(zones) << c.first;
        EXPECT_EQ(zones->set.zones.Ptr()[0]->refHeight, c.second);
        ZonesDestroy(zones);
    }
}

TEST(ZoneData, CorruptChunksFailCleanly) {
    const LayerDesc layer = { 1, 50, 2, 0.5f, 0.2f, 4, 2 };
    const std::vector<ZoneDescT> zones = { { 1, 9, 100, Square(100, 100, 900, 900) } };
    const std::wstring names = Names(2);
    // The undamaged stripped chunk; its bloated form is kept in loadable, so both stages can be
    // damaged below.
    std::vector<uint8_t> good = Stripped({ OneLayer(1, layer) }, zones, { 1 });
    TArray<uint8_t> bloated;
    ASSERT_TRUE(ZonesBloat(MAP_RECT, 0, (unsigned)good.size(), good.data(), &bloated));
    const std::vector<uint8_t> loadable(bloated.Ptr(), bloated.Ptr() + bloated.Count());

    CLogCapture log;
    struct Case {
        const char * what;
        std::vector<uint8_t> stripped;
        std::wstring names;
    };
    const std::vector<Case> cases = {
        { "stripped version 11", Stripped({ OneLayer(1, layer) }, zones, { 1 }, 11), names },
        { "ground cover index past the names", Stripped({ OneLayer(1, layer) }, zones, { 2 }), names },
        { "a zone of a missing definition", Stripped({ OneLayer(2, layer) }, zones, { 1 }), names },
        { "fewer names than models", good, Names(1) },
        { "pattern 9", Stripped({ OneLayer(1, { 1, 50, 2, 0.5f, 0.2f, 9, 2 }) }, zones, { 1 }), names },
    };
    for (const Case & c : cases) {
        TArray<uint8_t> out;
        // Damage may be caught by either step. A refused conversion must leave the buffer empty,
        // and one that succeeds must be refused by the load.
        if (!ZonesBloat(MAP_RECT, 0, (unsigned)c.stripped.size(), c.stripped.data(), &out)) {
            EXPECT_EQ(out.Count(), 0u) << c.what;
            continue;
        }
        EXPECT_EQ(ZonesLoad(MAP_RECT, 0, out.Count(), out.Ptr(), c.names.c_str()), nullptr) << c.what;
    }
    EXPECT_EQ(ZonesLoad(MAP_RECT, 0, 0, nullptr, names.c_str()), nullptr);

    // A bloated version 9 and a coverage map past the coverage bytes.
    std::vector<uint8_t> v9 = loadable;
    // The version follows the four signature bytes, so it starts at byte 4.
    v9[4] = 9;
    EXPECT_EQ(ZonesLoad(MAP_RECT, 0, (unsigned)v9.size(), v9.data(), names.c_str()), nullptr);
    // The same bytes without the change do load, so the refusal above is due to the version.
    Zones * zonesOk = ZonesLoad(MAP_RECT, 0, (unsigned)loadable.size(), loadable.data(), names.c_str());
    ASSERT_TRUE(zonesOk);
    ZonesDestroy(zonesOk);

    // Every truncation and seeded byte flips of both stages: refused or
    // loaded, never a fault.
    for (size_t n = 0; n < loadable.size(); ++n) {
        // A refused load gives null, and the empty zones object then takes its place, so there is
        // always an object to destroy.
        ZonesDestroy(ZonesLoad(MAP_RECT, 0, (unsigned)n, loadable.data(), names.c_str()) ?: ZonesCreate(MAP_RECT, 0));
        // n runs over the length of the bloated chunk, so it is capped at that of the stripped
        // one.
        TArray<uint8_t> out;
        (void)ZonesBloat(MAP_RECT, 0, (unsigned)std::min(n, good.size()), good.data(), &out);
    }
    TRandom random;
    RandomSeed(&random, 99);
    for (unsigned k = 0; k < 2000; ++k) {
        // Odd rounds damage the bloated chunk and even ones the stripped chunk, 1000 each, with
        // three bits flipped at random.
        std::vector<uint8_t> flipped = k % 2 ? loadable : good;
        for (unsigned f = 0; f < 3; ++f)
            flipped[RandomNext(&random) % flipped.size()] ^= (uint8_t)(1u << (RandomNext(&random) % 8));
        if (k % 2) {
            Zones * z = ZonesLoad(MAP_RECT, 0, (unsigned)flipped.size(), flipped.data(), names.c_str());
            if (z)
                ZonesDestroy(z);
        } else {
            TArray<uint8_t> out;
            // A damaged stripped chunk that still converts goes on to the load, which has to cope
            // with whatever the conversion passed through.
            if (!ZonesBloat(MAP_RECT, 0, (unsigned)flipped.size(), flipped.data(), &out))
                continue;
            if (Zones * z = ZonesLoad(MAP_RECT, 0, out.Count(), out.Ptr(), names.c_str()))
                ZonesDestroy(z);
        }
    }
}

TEST(ZonesApi, DistanceScaleAndTargetFade) {
    // A factor below 1 is raised to 1.
    ZonesSetDistanceScale(0);
    EXPECT_EQ(ZonesGetDistanceScale(), 1);
    ZonesSetDistanceScale(3);
    Zones * zones = ZonesCreate(MAP_RECT, 0);
    EXPECT_EQ(zones->distanceFactor, 3);
    // An existing object keeps the factor it was made with. The factor is shared by the whole
    // process, so this also restores 1 for later tests.
    ZonesSetDistanceScale(1);
    EXPECT_EQ(zones->distanceFactor, 3);
    ZonesSetTargetFade(zones, false);
    EXPECT_TRUE(zones->targetFadeDisabled);
    ZonesSetTargetFade(zones, true);
    EXPECT_FALSE(zones->targetFadeDisabled);
    ZonesDestroy(zones);
}

// The atlas packs by size class: two blocks of a class make one of the
// next, the atlas is the smallest class holding them all, larger textures
// placed first; sizes it does not take (higher than 512, narrower than
// high, wider than twice high) count as 8 x 8; past one 2048 x 1024 block
// every texture lies at (0, 0) of a 2048 x 2048 atlas.
TEST(ZoneAtlas, TexturesPackByClass) {
    struct Case {
        const char * what;
        std::vector<std::array<unsigned, 2>> sizes;
        unsigned atlas[2];
        std::vector<std::array<unsigned, 2>> places;
        bool fits;
    };
    // The 8 x 8 beside a 16 x 16 needs 64 + 256 = 320 texels, more than 16 x 16 holds, so the
    // atlas is 32 x 16 with the larger texture at (0, 0). Three untaken sizes count as 3 * 64 =
    // 192, too many for 16 x 8, which makes 16 x 16. Among equal textures the later one is placed
    // first.
    const Case cases[] = {
        { "one", { { 8, 8 } }, { 8, 8 }, { { 0, 0 } }, true },
        { "two of a class side by side, the later first", { { 8, 8 }, { 8, 8 } }, { 16, 8 }, { { 8, 0 }, { 0, 0 } }, true },
        { "a larger one first", { { 8, 8 }, { 16, 16 } }, { 32, 16 }, { { 16, 0 }, { 0, 0 } }, true },
        { "four stacked in squares", { { 16, 8 }, { 16, 8 }, { 16, 8 }, { 16, 8 } }, { 32, 16 }, { { 16, 8 }, { 16, 0 }, { 0, 8 }, { 0, 0 } }, true },
        { "sizes it does not take", { { 8, 16 }, { 1024, 1024 }, { 64, 16 } }, { 16, 16 }, { { 0, 8 }, { 8, 0 }, { 0, 0 } }, true },
        { "four of the largest fill the largest atlas", { { 1024, 512 }, { 1024, 512 }, { 1024, 512 }, { 1024, 512 } }, { 2048, 1024 }, { { 1024, 512 }, { 1024, 0 }, { 0, 512 }, { 0, 0 } }, true },
        { "one too many", { { 1024, 512 }, { 1024, 512 }, { 1024, 512 }, { 1024, 512 }, { 8, 8 } }, { 2048, 2048 }, { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } }, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // Filled with 99, a value no case expects, so a place that is never written shows up.
        std::vector<std::array<unsigned, 2>> places(c.sizes.size(), { 99, 99 });
        unsigned atlas[2] = {};
        CLogCapture log;
        // The casts rely on an array of two unsigned having the layout of unsigned[2].
        EXPECT_EQ(ZoneAtlasPack((unsigned)c.sizes.size(), reinterpret_cast<const unsigned(*)[2]>(c.sizes.data()), atlas, reinterpret_cast<unsigned(*)[2]>(places.data())), c.fits);
        EXPECT_EQ(log.Contains("Maximum groundcover texture budget exceeded"), !c.fits);
        EXPECT_EQ(atlas[0], c.atlas[0]);
        EXPECT_EQ(atlas[1], c.atlas[1]);
        EXPECT_EQ(places, c.places);
    }
    // Many of every class: no two textures overlap and each lies inside.
    std::vector<std::array<unsigned, 2>> sizes;
    // Three textures of each class from 0 to 11 take 3 * 64 * 4095 = 786240 texels, well within
    // the 2097152 of a 2048 x 1024 block, so the packing has to succeed.
    for (unsigned k = 0; k < 12; ++k)
        for (unsigned n = 0; n < 3; ++n) {
            unsigned w, h;
            ZoneSizeClass(k, &w, &h);
            sizes.push_back({ w, h });
        }
    std::vector<std::array<unsigned, 2>> places(sizes.size());
    unsigned atlas[2];
    ASSERT_TRUE(ZoneAtlasPack((unsigned)sizes.size(), reinterpret_cast<const unsigned(*)[2]>(sizes.data()), atlas, reinterpret_cast<unsigned(*)[2]>(places.data())));
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_LE(places[i][0] + sizes[i][0], atlas[0]) << i;
        EXPECT_LE(places[i][1] + sizes[i][1], atlas[1]) << i;
        for (size_t j = 0; j < i; ++j) {
            // Two textures are apart when one ends at or before the other's start on either axis;
            // touching borders are allowed.
            const bool apart = places[i][0] + sizes[i][0] <= places[j][0] || places[j][0] + sizes[j][0] <= places[i][0] || places[i][1] + sizes[i][1] <= places[j][1] || places[j][1] + sizes[j][1] <= places[i][1];
            EXPECT_TRUE(apart) << i << " " << j;
        }
    }
}
