// For the path tests: small hand-built path maps.
#pragma once

#include "engine/map/path/test/pathgen.h"

// One rectangle as a path map of one trapezoid: bounded by two Y and two X
// nodes, or, unbounded, with a sink node as its root.
inline void PathFixtureRect (PathMap * map, float x0, float y0, float x1, float y1, bool bounded = true) {
    *map = PathMap();
    map->trapezoids.resize(1);
    PathTrapezoid & t = map->trapezoids[0];
    t = {};
    t.portalLeft = t.portalRight = PATH_NO_PORTAL;
    t.topY = y1;
    t.bottomY = y0;
    t.topLeft = t.bottomLeft = x0;
    t.topRight = t.bottomRight = x1;
    map->nodes.reserve(5);
    map->nodes.push_back({ SINK_NODE, 0, 0, 0, 0, 0, { nullptr, nullptr }, &t });
    map->root = &map->nodes[0];
    if (!bounded)
        return;
    map->nodes.push_back({ X_NODE, 0, x1, y1, 0, y0 - y1, { &map->nodes[0], nullptr }, nullptr });
    map->nodes.push_back({ X_NODE, 0, x0, y1, 0, y0 - y1, { nullptr, &map->nodes[1] }, nullptr });
    map->nodes.push_back({ Y_NODE, 0, x0 - 1, y0, 0, 0, { &map->nodes[2], nullptr }, nullptr });
    map->nodes.push_back({ Y_NODE, 0, x1 + 1, y1, 0, 0, { nullptr, &map->nodes[3] }, nullptr });
    map->root = &map->nodes[4];
}

// Gives the map's first trapezoid a portal on its left or right side into
// target (side flags as given).
inline void PathFixturePortal (PathMap * map, bool left, uint16_t target, uint8_t side) {
    map->portalTrapezoids.reserve(4);
    map->portals.reserve(4);
    map->portalTrapezoids.push_back(&map->trapezoids[0]);
    uint16_t index = (uint16_t)map->portals.size();
    map->portals.push_back({ 0, target, side, nullptr, 1, &map->portalTrapezoids.back() });
    if (left)
        map->trapezoids[0].portalLeft = index;
    else
        map->trapezoids[0].portalRight = index;
}

// Two rooms joined by a portal: map 0 is [0, 100] x [0, 100], map 1 is
// [100, 200] x [0, 100], map 0's right side the portal to map 1's left.
struct PathFixtureRooms {
    PathMap a;
    PathMap b;
    PathGenChunk chunk;

    explicit PathFixtureRooms(uint16_t pairA = 7, uint16_t pairB = 7, uint8_t sideA = SIDE_LEFT, uint8_t sideB = SIDE_RIGHT) {
        PathFixtureRect(&a, 0, 0, 100, 100);
        PathFixtureRect(&b, 100, 0, 200, 100, false);
        PathFixturePortal(&a, false, 1, sideA);
        PathFixturePortal(&b, true, 0, sideB);
        chunk.maps = { { &a, { pairA } }, { &b, { pairB } } };
        chunk.propTable = { 0, 3 };
    }
    TArray<uint8_t> Bytes () const {
        TArray<uint8_t> out;
        PathGenWrite(chunk, &out);
        return out;
    }
};
