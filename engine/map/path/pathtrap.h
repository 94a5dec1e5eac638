// The trapezoidal decomposition of the path map build, in doubles.
#pragma once

#include "engine/map/path/pathlocal.h"

#include <deque>
#include <vector>

// Edge tolerance of the build.
constexpr double PATH_TRAP_TOLERANCE = 0.01;
// How far a rounded crossing may lie from the segments it crosses: the
// rounding along both axes.
constexpr double PATH_TRAP_CROSSING_SLACK = 0.015;
// How far around a seed on an outline the build looks for its inside.
constexpr double PATH_TRAP_SEED_NUDGE = 0.05;

constexpr uint32_t PATH_TRAP_NODE_DELETE = 0x2;
constexpr uint32_t PATH_TRAP_NODE_VISITED = 0x10;

struct PathTrapPoint {
    double x;
    double y;
};

// a lies above b: greater y, or equal y and greater x.
bool PathTrapAbove (const PathTrapPoint & a, const PathTrapPoint & b);
bool PathTrapSame (const PathTrapPoint & a, const PathTrapPoint & b);

// A sub-segment from its upper end u to its lower end l.
struct PathTrapSeg {
    PathTrapPoint u;
    PathTrapPoint l;
    // The portal's index within the path map's portals, -1 for a wall.
    int16_t portal = -1;
};

// Below 0 when p lies west of the segment, above 0 when east.
double PathTrapSide (const PathTrapSeg & s, const PathTrapPoint & p);
// The segment's x at the vertex's height (unbounded without a segment).
double PathTrapSegX (const PathTrapSeg * s, const PathTrapPoint & v, double unbounded);

struct PathTrapNode;

struct PathTrap {
    PathTrapSeg * left = nullptr;
    PathTrapSeg * right = nullptr;
    PathTrapPoint top = {};
    PathTrapPoint bottom = {};
    // Slot 0 holds the only neighbour, or the left one of two.
    PathTrap * above[2] = {};
    PathTrap * below[2] = {};
    PathTrapNode * sink = nullptr;
    uint16_t portalLeft = PATH_NO_PORTAL;
    uint16_t portalRight = PATH_NO_PORTAL;
    bool alive = true;
    bool reach = false;
    bool removed = false;
};

struct PathTrapNode {
    uint32_t kind = SINK_NODE;
    uint32_t flags = 0;
    PathTrapPoint v = {};
    PathTrapSeg * seg = nullptr;
    PathTrapNode * child[2] = {};
    PathTrap * trap = nullptr;
};

struct PathTrapBuild {
    std::deque<PathTrap> traps;
    std::deque<PathTrapNode> nodes;
    std::deque<PathTrapSeg> segs;
    PathTrapNode * root = nullptr;
    // Links that the geometry could not keep symmetric (rounded crossings).
    unsigned inconsistencies = 0;

    // Starts with one unbounded trapezoid.
    PathTrapBuild();
    PathTrap * NewTrap (PathTrapSeg * left, PathTrapSeg * right, const PathTrapPoint & top, const PathTrapPoint & bottom);
    // The trapezoid of p; with toward, of p moved an infinitesimal step
    // toward it (ties between sides go that way), else ties go to child 0.
    PathTrap * Locate (const PathTrapPoint & p, const PathTrapPoint * toward) const;
    // Splits t horizontally at v, which lies strictly inside its height.
    void SplitH (PathTrap * t, const PathTrapPoint & v, PathTrap ** upper, PathTrap ** lower);
    // Inserts a sub-segment that crosses no segment inserted before; false
    // when the structure cannot place it.
    bool Insert (PathTrapSeg * s);
    // Removes trapezoids of no height that neither branch nor carry a
    // portal.
    void RemoveDegenerate ();
    // Keeps the trapezoids the seeds reach; false when none is left.
    bool Prune (const std::vector<PathTrapPoint> & seeds);

private:
    std::vector<PathTrap *> m_chain;
    std::vector<PathTrap *> m_left;
    std::vector<PathTrap *> m_right;
};
