/*
 * Turns a zone's polygon into a BSP tree and answers inside or outside with it, for points,
 * segments and the cells of a 2-bit coverage map. Each node holds the line of one polygon edge or
 * a piece of one; a missing front child means inside, a missing back child outside, and a point on
 * a line counts as back. ZoneBuildBsp comes first, since the queries and ZoneBuildCoverage descend
 * from its root. ZoneCoverChunk then needs only the stored bits, not the tree.
 */
#include "engine/map/zones/znlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/rand.h"

#include <cmath>

namespace {

// Neighbouring edges share a vertex, so their lines often meet at 0 or 1 along a piece. The limits
// keep such a meeting from cutting off a sliver of almost no length.
constexpr float SPLIT_MIN = 0.0001f;
constexpr float SPLIT_MAX = 0.9999f;

// A stretch of an edge still to be compared with a node. dir is the whole vector from start to
// end, not a unit vector.
struct Piece {
    int32_t node;
    MathVec2 start;
    MathVec2 dir;
};

// Positive in front, which is the inner side for clockwise winding, negative behind and 0 on the
// line. With start (100, 100) and dir (0, 200), the point (150, 200) gives 50 * 200 - 100 * 0 =
// 10000. The value grows with the length of dir, so it is no distance.
float Side (const ZoneBspNode & node, const MathVec2 & p) {
    return (p.x - node.start.x) * node.dir.y - (p.y - node.start.y) * node.dir.x;
}

// Files a piece under a child of node: a new node where the child is
// missing, else a further piece to descend.
void Route (ZoneSet * set, int32_t node, bool front, const MathVec2 & start, const MathVec2 & dir, TArray<Piece> * stack) {
    const int32_t child = front ? set->nodes.Ptr()[node].front : set->nodes.Ptr()[node].back;
    if (child >= 0) {
        stack->ArrayAdd({ child, start, dir });
        return;
    }
    const int32_t index = (int32_t)set->nodes.ArrayAdd({ start, dir, -1, -1 });
    // The parent is looked up again through Ptr(), because the append may have moved the array.
    if (front)
        set->nodes.Ptr()[node].front = index;
    else
        set->nodes.Ptr()[node].back = index;
}

// The stack is empty on entry and drained on return, so one can serve all the edges of a zone.
void Insert (ZoneSet * set, int32_t root, const MathVec2 & start, const MathVec2 & dir, TArray<Piece> * stack) {
    stack->ArrayAdd({ root, start, dir });
    while (stack->Count()) {
        const Piece piece = stack->ArrayPop();
        // Copied, not referenced: Route can grow the node array while the values are still in use.
        const ZoneBspNode node = set->nodes.Ptr()[piece.node];
        float ta = 0, tb = 0;
        // tb is ignored, as a node divides by its whole line and not just by the stretch its edge
        // covers. A piece from (0, 0) with dir (10, 0) cut at ta = 0.3 leaves a head of (3, 0) and
        // a tail of (7, 0) starting at (3, 0).
        if (MathIntersectLines2(piece.start, piece.dir, node.start, node.dir, &ta, &tb) && ta > SPLIT_MIN && ta < SPLIT_MAX) {
            const MathVec2 headDir = { piece.dir.x * ta, piece.dir.y * ta };
            const MathVec2 mid = { piece.start.x + headDir.x, piece.start.y + headDir.y };
            const MathVec2 tailDir = { piece.dir.x - headDir.x, piece.dir.y - headDir.y };
            const bool headFront = !(Side(node, piece.start) < 0);
            Route(set, piece.node, headFront, piece.start, headDir, stack);
            Route(set, piece.node, !headFront, mid, tailDir, stack);
        } else {
            // The midpoint decides, since an end may touch the line, where the sign is mere
            // rounding. A piece lying on the line goes to the back.
            const MathVec2 mid = { piece.start.x + piece.dir.x * 0.5f, piece.start.y + piece.dir.y * 0.5f };
            Route(set, piece.node, Side(node, mid) > 0, piece.start, piece.dir, stack);
        }
    }
}

struct Segment {
    int32_t node;
    MathVec2 a;
    MathVec2 b;
};

} // namespace

void ZoneBuildBsp (ZoneSet * set, Zone * zone) {
    ASSERT(zone->vertexCount > 2);
    const unsigned v = zone->vertexCount;
    // Stays valid during the build, as only the node array grows.
    const MathVec2 * vertices = set->vertices.Ptr() + zone->firstVertex;
    TArray<unsigned> edges;
    for (unsigned i = 0; i + 1 < v; ++i)
        edges.ArrayAdd(i);
    TRandom random;
    // The shuffle varies the order in which edges split the tree, and the fixed seed gives the
    // same polygon the same tree every time.
    RandomSeed(&random, 0);
    for (unsigned i = 0; i + 1 < v; ++i) {
        const unsigned j = RandomNext(&random) % (v - 1);
        const unsigned t = edges.Ptr()[i];
        edges.Ptr()[i] = edges.Ptr()[j];
        edges.Ptr()[j] = t;
    }
    auto edge = [&] (unsigned from, unsigned to, MathVec2 * start, MathVec2 * dir) {
        *start = vertices[from];
        *dir = { vertices[to].x - vertices[from].x, vertices[to].y - vertices[from].y };
    };
    MathVec2 start, dir;
    edge(edges.Ptr()[0], edges.Ptr()[0] + 1, &start, &dir);
    zone->bspRoot = (int32_t)set->nodes.ArrayAdd({ start, dir, -1, -1 });
    TArray<Piece> stack;
    for (unsigned i = 1; i < edges.Count(); ++i) {
        edge(edges.Ptr()[i], edges.Ptr()[i] + 1, &start, &dir);
        Insert(set, zone->bspRoot, start, dir, &stack);
    }
    // The closing edge from the last vertex to the first takes no part in the shuffle and is
    // inserted last.
    edge(v - 1, 0, &start, &dir);
    Insert(set, zone->bspRoot, start, dir, &stack);
}

// Returns 1 only when every branch followed ends inside. A point nearer than margin to a node's
// line has to hold on both sides of it, so a missing child there gives 0. With margin 0 the
// distance test never passes and the answer is that of ZoneContainsPointExact.
int ZoneContainsPoint (const ZoneSet * set, const Zone * zone, const MathVec2 & point, float margin) {
    TArray<int32_t> stack;
    stack.ArrayAdd(zone->bspRoot);
    while (stack.Count()) {
        const int32_t index = stack.ArrayPop();
        if (index < 0)
            continue;
        const ZoneBspNode & node = set->nodes.Ptr()[index];
        const MathVec2 rel = { point.x - node.start.x, point.y - node.start.y };
        float inv = node.dir.x * node.dir.x + node.dir.y * node.dir.y;
        MathReciprocal(&inv);
        // t is not clamped to the edge, so ex and ey measure the distance to the whole line.
        const float t = (rel.x * node.dir.x + rel.y * node.dir.y) * inv;
        const float ex = rel.x - node.dir.x * t;
        const float ey = rel.y - node.dir.y * t;
        if (std::sqrt(ex * ex + ey * ey) < margin) {
            if (node.front < 0 || node.back < 0)
                return 0;
            stack.ArrayAdd(node.front);
            stack.ArrayAdd(node.back);
            continue;
        }
        if (Side(node, point) <= 0) {
            if (node.back < 0)
                return 0;
            stack.ArrayAdd(node.back);
        } else if (node.front >= 0) {
            stack.ArrayAdd(node.front);
        }
    }
    return 1;
}

int ZoneContainsPointExact (const ZoneSet * set, const Zone * zone, const MathVec2 & point) {
    int32_t index = zone->bspRoot;
    for (;;) {
        const ZoneBspNode & node = set->nodes.Ptr()[index];
        if (Side(node, point) <= 0) {
            if (node.back < 0)
                return 0;
            index = node.back;
        } else {
            if (node.front < 0)
                return 1;
            index = node.front;
        }
    }
}

// Returns whether some part of a to b is inside; allInside is set when no part is outside. Pieces
// are cut only where their ends lie strictly on opposite sides, for example at t = 30 / (30 + 10)
// = 0.75 for sides 30 and -10.
int ZoneClassifySegment (const ZoneSet * set, const Zone * zone, const MathVec2 & a, const MathVec2 & b, int * allInside) {
    bool inside = false;
    bool outside = false;
    TArray<Segment> stack;
    stack.ArrayAdd({ zone->bspRoot, a, b });
    while (stack.Count()) {
        const Segment piece = stack.ArrayPop();
        const ZoneBspNode & node = set->nodes.Ptr()[piece.node];
        const float sa = Side(node, piece.a);
        const float sb = Side(node, piece.b);
        auto pass = [&] (bool front, const MathVec2 & p, const MathVec2 & q) {
            const int32_t child = front ? node.front : node.back;
            if (child >= 0)
                stack.ArrayAdd({ child, p, q });
            else if (front)
                inside = true;
            else
                outside = true;
        };
        if ((sa > 0 && sb < 0) || (sa < 0 && sb > 0)) {
            const float t = sa / (sa - sb);
            const MathVec2 c = { piece.a.x + (piece.b.x - piece.a.x) * t, piece.a.y + (piece.b.y - piece.a.y) * t };
            pass(sa > 0, piece.a, c);
            pass(sb > 0, c, piece.b);
        } else {
            // Without a strict crossing, end a alone picks the side, so the order of the ends
            // matters when one lies on the line.
            pass(sa > 0, piece.a, piece.b);
        }
    }
    *allInside = !outside;
    return inside;
}

void ZoneBuildCoverage (ZoneSet * set, Zone * zone, const MathRect & bbox) {
    const MathRect & map = set->mapRect;
    ZoneCellRect & r = zone->coverRect;
    // The box is clipped to the map, then widened to whole cells; x1 and y1 are exclusive.
    r.x0 = (int32_t)std::floor(std::fmax(bbox.x0, map.x0) / ZONE_CELL);
    r.y0 = (int32_t)std::floor(std::fmax(bbox.y0, map.y0) / ZONE_CELL);
    r.x1 = (int32_t)std::ceil(std::fmin(bbox.x1, map.x1) / ZONE_CELL);
    r.y1 = (int32_t)std::ceil(std::fmin(bbox.y1, map.y1) / ZONE_CELL);
    zone->coverOffset = set->coverage.Count();
    // A zone outside the map has no cells.
    if (r.x1 <= r.x0 || r.y1 <= r.y0) {
        r.x1 = r.x0;
        r.y1 = r.y0;
        return;
    }
    // Rows are padded to a multiple of 4 cells, 5 becoming 8, so that each starts on a byte and
    // width * height / 4 leaves no remainder.
    r.x1 = r.x0 + (int32_t)MathNextMultiplePow2((uint32_t)(r.x1 - r.x0), 4);
    const unsigned width = (unsigned)(r.x1 - r.x0);
    const unsigned height = (unsigned)(r.y1 - r.y0);
    const unsigned first = set->coverage.Count();
    set->coverage.ArrayGrow(first + width * height / 4, first + width * height / 4);
    // The cells are or-ed in below, so the new bytes must start at 0.
    for (unsigned i = first; i < set->coverage.Count(); ++i)
        set->coverage.Ptr()[i] = 0;
    unsigned cell = 0;
    for (int32_t j = r.y0; j < r.y1; ++j) {
        for (int32_t i = r.x0; i < r.x1; ++i, ++cell) {
            const float x = (float)i * ZONE_CELL;
            const float y = (float)j * ZONE_CELL;
            const MathVec2 edges[4][2] = {
                { { x, y }, { x + ZONE_CELL, y } },
                { { x, y + ZONE_CELL }, { x + ZONE_CELL, y + ZONE_CELL } },
                { { x, y + ZONE_CELL }, { x, y } },
                { { x + ZONE_CELL, y + ZONE_CELL }, { x + ZONE_CELL, y } },
            };
            // 3 stands for wholly inside, 1 for partly and 0 for outside. One mixed edge settles
            // it as 1; an edge wholly outside rules out 3, but the later edges are still tried.
            unsigned value = 3;
            for (const auto & e : edges) {
                int all = 0;
                const int some = ZoneClassifySegment(set, zone, e[0], e[1], &all);
                if (some && !all) {
                    value = 1;
                    break;
                }
                if (!all)
                    value = 0;
            }
            if (value == 0)
                value = ZoneContainsPointExact(set, zone, { x, y }) ? 1 : 0;
            // Four cells share a byte, the first in the top bits: cell 5 goes to byte 1, shifted
            // by 4.
            set->coverage.Ptr()[first + cell / 4] |= (uint8_t)(value << (6 - 2 * (cell % 4)));
        }
    }
}

// Gives the cover of a square chunk in the same values as a cell. A chunk of level 1 is one cell
// wide and each further level doubles that: level 3 with x = 2 spans cells 8 to 11.
unsigned ZoneCoverChunk (const ZoneSet * set, const Zone * zone, unsigned level, int32_t x, int32_t y) {
    int32_t x0, y0, x1, y1;
    if (level) {
        const int32_t d = 1 << (level - 1);
        x0 = x * d;
        y0 = y * d;
        x1 = x0 + d;
        y1 = y0 + d;
    } else {
        // Two chunks of level 0 share a cell on each axis. The shift rounds down, so chunk -1
        // falls in cell -1, where a division by 2 would give 0.
        x0 = x >> 1;
        y0 = y >> 1;
        x1 = x0 + 1;
        y1 = y0 + 1;
    }
    const ZoneCellRect & r = zone->coverRect;
    const int32_t cx0 = x0 > r.x0 ? x0 : r.x0;
    const int32_t cy0 = y0 > r.y0 ? y0 : r.y0;
    const int32_t cx1 = x1 < r.x1 ? x1 : r.x1;
    const int32_t cy1 = y1 < r.y1 ? y1 : r.y1;
    if (cx1 <= cx0 || cy1 <= cy0)
        return 0;
    const unsigned width = (unsigned)(r.x1 - r.x0);
    const uint8_t * bytes = set->coverage.Ptr() + zone->coverOffset;
    bool full = false;
    for (int32_t j = cy0; j < cy1; ++j) {
        for (int32_t i = cx0; i < cx1; ++i) {
            const unsigned cell = (unsigned)(j - r.y0) * width + (unsigned)(i - r.x0);
            const unsigned value = (bytes[cell / 4] >> (6 - 2 * (cell % 4))) & 3;
            if (value == 1)
                return 1;
            full = full || value == 3;
        }
    }
    if (!full)
        return 0;
    // Cells beyond coverRect are outside the zone, so a chunk reaching past it is partly covered
    // at most.
    const bool clipped = cx0 != x0 || cy0 != y0 || cx1 != x1 || cy1 != y1;
    return clipped ? 1 : 3;
}
