// Writing path maps in the Path chunk's bloated form.
#include "engine/map/path/pathlocal.h"

#include "engine/map/path/pathwrite.h"

#include <cstring>
#include <map>

namespace {

// Bytes go out lowest first whatever the host's byte order, and the bytes above the asked width
// are dropped: 0x1234 with 2 bytes gives 34 12.
void Put (TArray<uint8_t> * out, uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i)
        out->ArrayAdd((uint8_t)(value >> 8 * i));
}

// Copies the bits unchanged, so -0 stays apart from 0 in the output.
void PutF (TArray<uint8_t> * out, float value) {
    uint32_t u;
    memcpy(&u, &value, 4);
    Put(out, u, 4);
}

} // namespace

// The four zero bytes hold the place of the length until PathWriteClose. The answer is an offset,
// not a pointer, so it stays good while the array grows.
unsigned PathWriteOpen (TArray<uint8_t> * out, uint8_t tag) {
    out->ArrayAdd(tag);
    unsigned at = out->Count();
    Put(out, 0, 4);
    return at;
}

void PathWriteClose (TArray<uint8_t> * out, unsigned at) {
    // Only the contents count, not the tag or the length itself: with the tag at 0, at is 1, and
    // after two bytes of contents Count() is 7, giving 7 - 1 - 4 = 2.
    uint32_t length = out->Count() - at - 4;
    for (unsigned i = 0; i < 4; ++i)
        (*out)[at + i] = (uint8_t)(length >> 8 * i);
}

void PathWriteU8 (TArray<uint8_t> * out, uint8_t value) {
    Put(out, value, 1);
}
void PathWriteU16 (TArray<uint8_t> * out, uint16_t value) {
    Put(out, value, 2);
}
void PathWriteU32 (TArray<uint8_t> * out, uint32_t value) {
    Put(out, value, 4);
}
void PathWriteF32 (TArray<uint8_t> * out, float value) {
    PutF(out, value);
}

void PathWriteMap (const PathMap & map, const uint16_t pairIds[], TArray<uint8_t> * out) {
    // Number the nodes in the order of a depth-first walk from the root.
    std::map<const PathLocNode *, uint32_t> index;
    // The node type indexes order and FIRST directly, so the three type values must be 0 to 2 in
    // the order X, Y, sink.
    std::vector<const PathLocNode *> order[3];
    std::vector<const PathLocNode *> stack;
    if (map.root)
        stack.push_back(map.root);
    while (!stack.empty()) {
        const PathLocNode * node = stack.back();
        stack.pop_back();
        // A node can hang under several parents; the first visit numbers it and later ones are
        // skipped. Null children end here too.
        if (!node || index.count(node))
            continue;
        static const uint32_t FIRST[3] = { FIRST_X_NODE_INDEX, FIRST_Y_NODE_INDEX, FIRST_SINK_NODE_INDEX };
        index[node] = FIRST[node->type] + (uint32_t)order[node->type].size();
        order[node->type].push_back(node);
        if (node->type != SINK_NODE) {
            // Child 1 goes on the stack first so that child 0 is popped, and numbered, before it.
            stack.push_back(node->child[1]);
            stack.push_back(node->child[0]);
        }
    }
    auto nodeIndex = [&] (const PathLocNode * node) { return node ? index[node] : PATH_NO_NODE; };
    // The points of the nodes, each once.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> pointIndex;
    std::vector<MathVec2> points;
    // Points are matched by their bits, not by float comparison. emplace leaves an existing entry
    // alone, so a repeated point answers its first index.
    auto point = [&] (float x, float y) {
        uint32_t bx;
        uint32_t by;
        memcpy(&bx, &x, 4);
        memcpy(&by, &y, 4);
        auto found = pointIndex.emplace(std::make_pair(bx, by), (uint32_t)points.size());
        if (found.second)
            points.push_back({ x, y });
        return found.first->second;
    };
    // This pass must collect the points before their count and section are written. The node
    // sections below repeat the same sums and so find the same bits; a different sum there could
    // add a point after the table is out.
    for (const PathLocNode * node : order[X_NODE]) {
        point(node->x, node->y);
        point(node->x + node->dx, node->y + node->dy);
    }
    for (const PathLocNode * node : order[Y_NODE])
        point(node->x, node->y);
    const PathTrapezoid * base = map.trapezoids.data();
    // An index is the distance from the array's start, so a trapezoid pointer must be null or
    // point into map.trapezoids.
    auto trapIndex = [&] (const PathTrapezoid * t) { return t ? (uint32_t)(t - base) : 0xFFFFFFFF; };

    unsigned at = PathWriteOpen(out, 0);
    const uint32_t counts[8] = { (uint32_t)map.seeds.size(), (uint32_t)points.size(), (uint32_t)map.trapezoids.size(), (uint32_t)order[0].size(), (uint32_t)order[1].size(), (uint32_t)order[2].size(), (uint32_t)map.portals.size(), (uint32_t)map.portalTrapezoids.size() };
    for (uint32_t count : counts)
        Put(out, count, 4);
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 11);
    for (const MathVec2 & seed : map.seeds) {
        PutF(out, seed.x);
        PutF(out, seed.y);
    }
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 1);
    for (const MathVec2 & p : points) {
        PutF(out, p.x);
        PutF(out, p.y);
    }
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 2);
    for (const PathTrapezoid & t : map.trapezoids) {
        for (const PathTrapezoid * n : { t.above[0], t.above[1], t.below[0], t.below[1] })
            Put(out, trapIndex(n), 4);
        Put(out, t.portalLeft, 2);
        Put(out, t.portalRight, 2);
        for (float v : { t.topY, t.bottomY, t.topLeft, t.topRight, t.bottomLeft, t.bottomRight })
            PutF(out, v);
    }
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 3);
    // The type is enough to find the root: the walk starts there, so it is the first node of its
    // kind. A map without a root writes X_NODE beside node counts of 0.
    Put(out, map.root ? map.root->type : X_NODE, 1);
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 4);
    for (const PathLocNode * node : order[X_NODE]) {
        Put(out, point(node->x, node->y), 4);
        Put(out, point(node->x + node->dx, node->y + node->dy), 4);
        Put(out, nodeIndex(node->child[0]), 4);
        Put(out, nodeIndex(node->child[1]), 4);
    }
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 5);
    for (const PathLocNode * node : order[Y_NODE]) {
        Put(out, point(node->x, node->y), 4);
        Put(out, nodeIndex(node->child[0]), 4);
        Put(out, nodeIndex(node->child[1]), 4);
    }
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 6);
    for (const PathLocNode * node : order[SINK_NODE])
        Put(out, trapIndex(node->trapezoid), 4);
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 10);
    for (const PathTrapezoid * t : map.portalTrapezoids)
        Put(out, trapIndex(t), 4);
    PathWriteClose(out, at);
    at = PathWriteOpen(out, 9);
    for (size_t i = 0; i < map.portals.size(); ++i) {
        const PathPortal & portal = map.portals[i];
        Put(out, portal.trapezoidCount, 2);
        // The portal's trapezoids are a range of portalTrapezoids, written as its start. Only 16
        // bits are kept, so starts must stay below 65536.
        Put(out, (uint32_t)(portal.first - map.portalTrapezoids.data()), 2);
        Put(out, portal.targetMap, 2);
        Put(out, pairIds[i], 2);
        Put(out, portal.side, 1);
    }
    PathWriteClose(out, at);
}
