/*
 * Checks the loose octree first on its own, then through geometry objects and their occlusion
 * results. The octree tests build items by hand, donate a record for every item before inserting
 * it, and inspect the links directly or through a walk that gathers the items it reaches. Line
 * tests report into a vector, so that their answers can be compared with known boxes. The geometry
 * tests use the public calls and read back direct and reverb occlusion for lines whose crossings
 * are known beforehand.
 */
#include "Ovra/src/ovra_geometry.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace ovra;

namespace {

// The tree links to both records by address, so an Item must not move while it is in a tree.
struct Item {
    OctreeNode node = {};
    OctreeNode donated = {};
};

void SetBox (OctreeNode * node, float x, float y, float z, float half) {
    float b[6] = { x - half, x + half, y - half, y + half, z - half, z + half };
    memcpy(node->m_bounds, b, sizeof(b));
}

// Internal nodes are checked but not added to the set. The function must return void, because
// ASSERT_LT leaves it with a plain return.
void Collect (OctreeNode * node, std::set<OctreeNode *> * items, int depth = 0) {
    // Links that form a loop would recurse without end; the cap turns that into a failed test.
    ASSERT_LT(depth, 200);
    // Runs at most once: a null node, such as the root of an empty tree, adds nothing.
    for (; node; node = nullptr) {
        // Items and internal nodes can both carry a chain, so it is walked before the two cases
        // part.
        for (OctreeNode * c = node->m_chain; c; c = c->m_chain) {
            EXPECT_TRUE(c->m_flags & OVRA_OCTREE_ITEM);
            items->insert(c);
        }
        if (node->m_flags & OVRA_OCTREE_ITEM) {
            items->insert(node);
        } else {
            EXPECT_NE(node->m_upper, nullptr);
            EXPECT_NE(node->m_lower, nullptr);
            EXPECT_EQ(node->m_upper->m_parent, node);
            EXPECT_EQ(node->m_lower->m_parent, node);
            Collect(node->m_upper, items, depth + 1);
            Collect(node->m_lower, items, depth + 1);
        }
    }
}

bool Record (OctreeNode * item, void * user) {
    ((std::vector<OctreeNode *> *)user)->push_back(item);
    return true;
}

const float s_origin[3] = {};

} // namespace

TEST(OvraOctree, ChainsItemsThatShareTheirCell) {
    Octree tree;
    OctreeInit(&tree, s_origin, 1.0f / 1024);
    Item big, small;
    OctreeDonateNode(&tree, &big.donated);
    OctreeDonateNode(&tree, &small.donated);
    // Both boxes have the same centre and differ only in size, which puts them in one cell.
    SetBox(&big.node, 10, 10, 10, 8);
    SetBox(&small.node, 10, 10, 10, 1);
    OctreeInsert(&tree, &big.node);
    OctreeInsert(&tree, &small.node);
    EXPECT_EQ(tree.m_root, &small.node); // smaller first
    EXPECT_EQ(small.node.m_chain, &big.node);
    EXPECT_TRUE(big.node.m_flags & OVRA_OCTREE_CHAINED);
    float bounds[6];
    OctreeGetBounds(&tree, bounds);
    // The chained item counts in the bounds: big spans 10 - 8 = 2 to 10 + 8 = 18, while small
    // alone would give 9 to 11.
    EXPECT_FLOAT_EQ(bounds[0], 2.0f);
    EXPECT_FLOAT_EQ(bounds[1], 18.0f);
    // Removing the head must lift the next item into its place and clear that item's chained flag.
    OctreeRemove(&tree, &small.node);
    EXPECT_EQ(tree.m_root, &big.node);
    EXPECT_FALSE(big.node.m_flags & OVRA_OCTREE_CHAINED);
    OctreeRemove(&tree, &big.node);
    EXPECT_EQ(tree.m_root, nullptr); // the only item removed: an empty tree
    OctreeGetBounds(&tree, bounds);
    EXPECT_EQ(bounds[1], 0.0f);
}

// A split above an internal node empties that node's chain too: its items
// are inserted again from the new node.
TEST(OvraOctree, ASplitAboveAnInternalNodeInsertsItsChainAgain) {
    Octree tree;
    OctreeInit(&tree, s_origin, 1.0f / 1024);
    Item a, b, c, d;
    for (Item * item : { &a, &b, &c, &d })
        OctreeDonateNode(&tree, &item->donated);
    // a and b lie apart along x, which makes the first internal node. c spans x from -100 to 500,
    // over both of them, so it hangs on that node itself. d lies 600 away in y and forces a new
    // node above.
    SetBox(&a.node, 100, 0, 0, 0.5f);
    SetBox(&b.node, 300, 0, 0, 0.5f);
    SetBox(&c.node, 200, 0, 0, 300);
    SetBox(&d.node, 200, 600, 0, 0.5f);
    OctreeInsert(&tree, &a.node);
    OctreeInsert(&tree, &b.node);
    OctreeNode * r = tree.m_root;
    ASSERT_FALSE(r->m_flags & OVRA_OCTREE_ITEM);
    OctreeInsert(&tree, &c.node);
    ASSERT_EQ(r->m_chain, &c.node);
    OctreeInsert(&tree, &d.node);
    ASSERT_NE(tree.m_root, r);
    // The big item belongs to the new node's cell, not to r's.
    EXPECT_EQ(r->m_chain, nullptr);
    EXPECT_EQ(tree.m_root->m_chain, &c.node);
    std::set<OctreeNode *> found;
    Collect(tree.m_root, &found);
    EXPECT_EQ(found, (std::set<OctreeNode *>{ &a.node, &b.node, &c.node, &d.node }));
    float bounds[6] = {};
    OctreeGetBounds(&tree, bounds);
    // c reaches lowest in x, 200 - 300 = -100, and d highest in y, 600 + 0.5 = 600.5.
    EXPECT_FLOAT_EQ(bounds[0], -100.0f);
    EXPECT_FLOAT_EQ(bounds[3], 600.5f);
}

TEST(OvraOctree, KeepsEveryItemThroughInsertsUpdatesAndRemoves) {
    Octree tree;
    OctreeInit(&tree, s_origin, 1.0f / 1024);
    // Sized once and never grown, since the tree keeps pointers into the vector.
    std::vector<Item> items(300);
    uint32_t seed = 12345;
    // The fixed seed and wrapping unsigned arithmetic repeat the same sequence on every run.
    // Values go from 0 to 0.9999, so centres below fall between -400 and just under 400.
    auto next = [&] {
        seed = seed * 1103515245 + 12345;
        return (float)((seed >> 8) % 10000) / 10000.0f;
    };
    for (Item & item : items) {
        OctreeDonateNode(&tree, &item.donated);
        SetBox(&item.node, next() * 800 - 400, next() * 800 - 400, next() * 800 - 400, next() * next() * 50);
        OctreeInsert(&tree, &item.node);
    }
    std::set<OctreeNode *> expected;
    for (Item & item : items)
        expected.insert(&item.node);
    // The checks come before the changes: round 0 sees the plain inserts, and each later round
    // sees what the updates or removals of the round before left behind.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::set<OctreeNode *> found;
        Collect(tree.m_root, &found);
        EXPECT_EQ(found, expected);
        // A segment through each item's centre reaches it.
        for (size_t i = 0; i < items.size(); i += 7) {
            if (!expected.count(&items[i].node))
                continue;
            const float * b = items[i].node.m_bounds;
            float c[3] = { (b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2 };
            // The segment runs 1000 to either side of the centre along x, so it passes through the
            // box however small that is.
            float from[3] = { c[0] - 1000, c[1], c[2] };
            float to[3] = { c[0] + 1000, c[1], c[2] };
            std::vector<OctreeNode *> seen;
            EXPECT_TRUE(OctreeLineTest(&tree, Record, &seen, from, to));
            // Other boxes may lie on the same line, so only the presence of this item is checked.
            EXPECT_NE(std::find(seen.begin(), seen.end(), &items[i].node), seen.end());
        }
        // The steps of 5 from a different start keep the rounds apart: 0, 5, 10 are moved, 1, 6,
        // 11 removed, 2, 7, 12 moved, 3, 8, 13 removed. No item is therefore touched again after
        // its removal.
        for (size_t i = round; i < items.size(); i += 5) {
            if (round % 2 == 0) {
                SetBox(&items[i].node, next() * 800 - 400, next() * 800 - 400, next() * 800 - 400, next() * 20);
                OctreeUpdate(&tree, &items[i].node);
            } else {
                OctreeRemove(&tree, &items[i].node);
                expected.erase(&items[i].node);
            }
        }
    }
}

TEST(OvraOctree, ASegmentBesideANodeNeverReachesItsChildren) {
    Octree tree;
    OctreeInit(&tree, s_origin, 1.0f / 1024);
    Item a, b;
    OctreeDonateNode(&tree, &a.donated);
    OctreeDonateNode(&tree, &b.donated);
    SetBox(&a.node, -100, 0, 0, 1);
    SetBox(&b.node, 100, 0, 0, 1);
    OctreeInsert(&tree, &a.node);
    OctreeInsert(&tree, &b.node);
    ASSERT_FALSE(tree.m_root->m_flags & OVRA_OCTREE_ITEM);
    std::vector<OctreeNode *> seen;
    // Both boxes span y from -1 to 1, so the line at y = 50 misses them although it passes over
    // their x ranges.
    const float from[3] = { -500, 50, 0 }, to[3] = { 500, 50, 0 }; // above both
    EXPECT_TRUE(OctreeLineTest(&tree, Record, &seen, from, to));
    EXPECT_TRUE(seen.empty());
    // Crosses b, which spans x from 99 to 101, and stays far from a. The vector is still empty
    // here, so one entry means one report.
    const float from2[3] = { 100, -50, 0 }, to2[3] = { 100, 50, 0 };
    EXPECT_TRUE(OctreeLineTest(&tree, Record, &seen, from2, to2));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], &b.node);
}

namespace {

GeometryObject * Wall (GeometryManager * manager, float x, float occlusion, bool doubleSided) {
    GeometryObject * object = GeometryCreate(manager);
    // A square in the plane x = x, facing -x (the listener's side).
    const float square[4][3] = { { x, -5, -5 }, { x, -5, 5 }, { x, 5, 5 }, { x, 5, -5 } };
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(GeometryAddPolygon(object, occlusion, occlusion / 2, doubleSided, square, 4), ResultOk);
    return object;
}

} // namespace

TEST(OvraGeometry, OccludesThroughEachPolygonCrossed) {
    GeometryManager manager;
    GeometryManagerInit(&manager, 10000);
    // Starts at -1, which no occlusion can be, so a result that was not written shows up.
    float direct = -1, reverb = -1;
    const float from[3] = { -20, 0, 0 }, to[3] = { 20, 0, 0 };
    GeometryOcclusion(&manager, from, to, &direct, &reverb);
    EXPECT_EQ(direct, 0.0f); // no geometry

    GeometryObject * object = GeometryCreate(&manager);
    const float first[4][3] = { { -3, -5, -5 }, { -3, -5, 5 }, { -3, 5, 5 }, { -3, 5, -5 } };
    const float second[4][3] = { { 3, -5, -5 }, { 3, -5, 5 }, { 3, 5, 5 }, { 3, 5, -5 } };
    ASSERT_EQ(GeometryAddPolygon(object, 0.5f, 0.2f, true, first, 4), ResultOk);
    ASSERT_EQ(GeometryAddPolygon(object, 0.5f, 0.2f, true, second, 4), ResultOk);
    GeometryOcclusion(&manager, from, to, &direct, &reverb);
    // Two walls let through 0.5 * 0.5 = 0.25 direct and 0.8 * 0.8 = 0.64 reverb, hence 0.75 and
    // 0.36.
    EXPECT_FLOAT_EQ(direct, 0.75f);
    EXPECT_FLOAT_EQ(reverb, 0.36f);
    const float high[3] = { -20, 8, 0 }, highTo[3] = { 20, 8, 0 }; // passes above
    GeometryOcclusion(&manager, high, highTo, &direct, &reverb);
    EXPECT_EQ(direct, 0.0f);

    // Moved 100 along y, the walls stand in the line's way there.
    const float identity[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    const float moved[3] = { 0, 100, 0 };
    ASSERT_EQ(GeometrySetTransform(object, moved, identity), ResultOk);
    GeometryOcclusion(&manager, from, to, &direct, &reverb);
    EXPECT_EQ(direct, 0.0f);
    const float mFrom[3] = { -20, 100, 0 }, mTo[3] = { 20, 100, 0 };
    GeometryOcclusion(&manager, mFrom, mTo, &direct, &reverb);
    EXPECT_FLOAT_EQ(direct, 0.75f);
    // An all-zero matrix has no inverse, so the call must refuse it.
    const float singular[3][3] = {};
    EXPECT_EQ(GeometrySetTransform(object, moved, singular), ResultInvalidParameter);
    GeometrySetActive(object, false);
    GeometryOcclusion(&manager, mFrom, mTo, &direct, &reverb);
    EXPECT_EQ(direct, 0.0f);
    GeometryRelease(object);
}

TEST(OvraGeometry, OneSidedPolygonsOccludeFromTheirFrontOnly) {
    GeometryManager manager;
    GeometryManagerInit(&manager, 10000);
    GeometryObject * oneSided = Wall(&manager, 0, 0.5f, false);
    // Stands at x = 50, beyond the segment from -10 to 10, so it takes no part in the first two
    // queries.
    GeometryObject * other = Wall(&manager, 50, 1.0f, true);
    float direct = 0, reverb = 0;
    const float a[3] = { -10, 0, 0 }, b[3] = { 10, 0, 0 };
    GeometryOcclusion(&manager, a, b, &direct, &reverb);
    float forward = direct;
    GeometryOcclusion(&manager, b, a, &direct, &reverb);
    float backward = direct;
    EXPECT_NE(forward, backward);
    // Exactly one direction may be occluded; the test leaves open which one. Comparing floats
    // exactly works because 0.5 has an exact binary form.
    EXPECT_TRUE((forward == 0.5f && backward == 0.0f) || (forward == 0.0f && backward == 0.5f));
    const float c[3] = { 40, 0, 0 }, d[3] = { 60, 0, 0 };
    GeometryOcclusion(&manager, c, d, &direct, &reverb);
    EXPECT_EQ(direct, 1.0f); // a full occluder stops the test
    GeometryRelease(oneSided);
    GeometryOcclusion(&manager, a, b, &direct, &reverb);
    EXPECT_EQ(direct, 0.0f);
    GeometryRelease(other);
    EXPECT_EQ(manager.m_world.m_root, nullptr);

    const float line[3][3] = { { 0, 0, 0 }, { 1, 1, 1 }, { 2, 2, 2 } };
    GeometryObject * flat = GeometryCreate(&manager);
    // The three points lie on one line and span no area. The query below passes through the first
    // of them, and with an occlusion of 1 a hit would read 1 instead of 0.
    ASSERT_EQ(GeometryAddPolygon(flat, 1, 1, true, line, 3), ResultOk); // degenerate: not inserted
    EXPECT_EQ(GeometryAddPolygon(flat, 1, 1, true, line, 2), ResultInvalidParameter);
    GeometryOcclusion(&manager, a, b, &direct, &reverb);
    EXPECT_EQ(direct, 0.0f);
    GeometryRelease(flat);
}
