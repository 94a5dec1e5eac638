/*
 * Finds the first grid cell that a line meets and then moves from cell to cell, with all state in
 * the caller's walker: the point, the length left, the cell indices and the cell's four edges.
 * Both begin functions store the line and end in Locate, which brings an outside start point onto
 * the world border and builds the edges. GridWalkerStep then looks for a crossing on the edges
 * that lie in the line's direction and shifts indices, edges and point together. GridWalkerInit
 * has to come first, as it sets the cell size, and a step needs a begin that returned 1.
 */
#include "engine/services/gridwalker.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Each edge is a start and a delta, so 0 to 1 along it spans the side. For the rect (0, 0) to (2,
// 1) the top runs from (0, 1) by (2, 0) and the right side from (2, 1) by (0, -1).
// GridWalkerGetCellRect relies on the left edge starting at the lower left corner and the right
// edge at the upper right one.
static void BuildEdges (GridWalkerEdge edges[GRID_WALKER_EDGES], const MathRect & rect) {
    float width = rect.x1 - rect.x0;
    float height = rect.y1 - rect.y0;
    edges[GRID_WALKER_EDGE_TOP] = { { rect.x0, rect.y1 }, { width, 0.0f } };
    edges[GRID_WALKER_EDGE_BOTTOM] = { { rect.x1, rect.y0 }, { -width, 0.0f } };
    edges[GRID_WALKER_EDGE_LEFT] = { { rect.x0, rect.y0 }, { 0.0f, height } };
    edges[GRID_WALKER_EDGE_RIGHT] = { { rect.x1, rect.y1 }, { 0.0f, -height } };
}

// Guards the divisions by the cell size. The compares also reject an inverted world rect and sizes
// that are not numbers.
static bool HasCells (const GridWalker * walker) {
    return walker->m_dimsX && walker->m_dimsY && walker->m_cellWidth > 0.0f && walker->m_cellHeight > 0.0f;
}

// The line parameter where the line from the walker's point meets edge, when
// it does within [0, limit].
static bool CrossEdge (const GridWalker * walker, const GridWalkerEdge & edge, float limit, float * t) {
    float s;
    if (!MathIntersectLines2(walker->m_point, walker->m_direction, edge.start, edge.delta, t, &s))
        return false;
    // s is the place along the edge and t the place along the line. Both ends of the edge count,
    // so a line through a corner meets both edges there, and a crossing behind the point (t below
    // 0) is refused.
    return s >= 0.0f && s <= 1.0f && *t >= 0.0f && *t <= limit;
}

static int Locate (GridWalker * walker) {
    if (!HasCells(walker))
        return 0;
    const MathRect & world = walker->m_world;
    MathVec2 & p = walker->m_point;
    // Half-open: a point exactly on x1 or y1 counts as outside and has to meet a border edge,
    // which it can do at t = 0.
    bool inside = world.x0 <= p.x && p.x < world.x1 && world.y0 <= p.y && p.y < world.y1;
    if (!inside) {
        // A segment of no length can't reach the world from outside.
        if (walker->m_direction.x == 0.0f && walker->m_direction.y == 0.0f)
            return 0;
        GridWalkerEdge edges[GRID_WALKER_EDGES];
        BuildEdges(edges, world);
        static const int ORDER[GRID_WALKER_EDGES] = { GRID_WALKER_EDGE_TOP, GRID_WALKER_EDGE_BOTTOM, GRID_WALKER_EDGE_RIGHT, GRID_WALKER_EDGE_LEFT };
        // Each hit lowers the limit for the edges after it, so the nearest crossing is left at the
        // end. From (-1, 0.5) along (1, 0) into a unit world, the right edge gives 2 and then the
        // left edge gives 1, which wins.
        float best = walker->m_remaining;
        bool hit = false;
        for (int e : ORDER) {
            float t;
            if (CrossEdge(walker, edges[e], best, &t)) {
                best = t;
                hit = true;
            }
        }
        if (!hit)
            return 0;
        walker->m_remaining -= best;
        p.x += best * walker->m_direction.x;
        p.y += best * walker->m_direction.y;
    }
    // Rounding can leave the moved point slightly outside; the clamp keeps the offsets below from
    // going negative.
    p.x = std::clamp(p.x, world.x0, world.x1);
    p.y = std::clamp(p.y, world.y0, world.y1);
    // A point on the far border would give one index too many: with 5 columns over 0 to 10, x = 10
    // gives 5, which is cut to 4.
    uint32_t column = std::min(MathFloorPositive((p.x - world.x0) / walker->m_cellWidth), walker->m_dimsX - 1);
    // Rows count down from y1: with 5 rows over 0 to 10, y = 9 gives row 0 and y = 8 gives row 1.
    uint32_t row = std::min(MathFloorPositive((world.y1 - p.y) / walker->m_cellHeight), walker->m_dimsY - 1);
    if (walker->m_restricted) {
        const GridWalkerCellRange & r = walker->m_range;
        if (column < r.x0 || column >= r.x1 || row < r.y0 || row >= r.y1)
            return 0;
    }
    walker->m_column = column;
    walker->m_row = row;
    MathRect cell;
    cell.x0 = walker->m_cellWidth * (float)column + world.x0;
    cell.y1 = world.y1 - walker->m_cellHeight * (float)row;
    cell.x1 = cell.x0 + walker->m_cellWidth;
    cell.y0 = cell.y1 - walker->m_cellHeight;
    BuildEdges(walker->m_edges, cell);
    return 1;
}

void GridWalkerInit (GridWalker * walker, const MathRect & world, uint32_t dimsX, uint32_t dimsY) {
    *walker = {};
    walker->m_world = world;
    walker->m_dimsX = dimsX;
    walker->m_dimsY = dimsY;
    // Without cells the sizes stay 0 from the reset, which HasCells rejects later.
    if (dimsX && dimsY) {
        walker->m_cellWidth = (world.x1 - world.x0) / (float)dimsX;
        walker->m_cellHeight = (world.y1 - world.y0) / (float)dimsY;
    }
}

int GridWalkerBeginSegment (GridWalker * walker, const MathVec2 & from, const MathVec2 & to) {
    MathVec2 d = { to.x - from.x, to.y - from.y };
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    // With a unit direction, t is a distance and can be taken straight from m_remaining. From (0,
    // 0) to (3, 4) the length is 5 and the direction (0.6, 0.8).
    if (length != 0.0f) {
        d.x /= length;
        d.y /= length;
    } else {
        // A start inside the world still yields its one cell; the sign tests in GridWalkerStep
        // then find no edge to leave through.
        d = { 0.0f, 0.0f };
    }
    walker->m_point = from;
    walker->m_direction = d;
    walker->m_remaining = length;
    return Locate(walker);
}

int GridWalkerBeginRay (GridWalker * walker, const MathVec2 & from, const MathVec2 & direction, const MathRect & clip) {
    // Set together with an empty range before the early returns, so a begin that fails there
    // leaves no cell allowed.
    walker->m_restricted = 1;
    walker->m_point = from;
    walker->m_direction = direction;
    // Taking t off infinity leaves infinity, so the shared length checks never end a ray.
    walker->m_remaining = std::numeric_limits<float>::infinity();
    walker->m_range = {};
    if (!HasCells(walker))
        return 0;
    const MathRect & world = walker->m_world;
    float x0 = std::max(clip.x0, world.x0);
    float x1 = std::min(clip.x1, world.x1);
    float y0 = std::max(clip.y0, world.y0);
    float y1 = std::min(clip.y1, world.y1);
    // A clip rect that keeps no part of the grid (or is not a number)
    // restricts the walk to nothing.
    if (!(x0 < x1 && y0 < y1))
        return 0;
    GridWalkerCellRange & r = walker->m_range;
    // Lower bounds round down and upper bounds up, so partly covered cells are kept. With 5
    // columns over 0 to 10, a clip from 3 to 5 gives 1 and 3, that is columns 1 and 2. In y the
    // ends swap, because row 0 is at the top.
    r.x0 = MathFloorPositive((x0 - world.x0) / walker->m_cellWidth);
    r.y0 = MathFloorPositive((world.y1 - y1) / walker->m_cellHeight);
    r.x1 = std::min(MathCeilPositive((x1 - world.x0) / walker->m_cellWidth), walker->m_dimsX);
    r.y1 = std::min(MathCeilPositive((world.y1 - y0) / walker->m_cellHeight), walker->m_dimsY);
    return Locate(walker);
}

static void MoveEdges (GridWalker * walker, float dx, float dy) {
    // Only the starts move; the deltas hold for every cell, as all have one size.
    for (GridWalkerEdge & edge : walker->m_edges) {
        edge.start.x += dx;
        edge.start.y += dy;
    }
}

static void Advance (GridWalker * walker, float t) {
    walker->m_point.x += t * walker->m_direction.x;
    walker->m_point.y += t * walker->m_direction.y;
    walker->m_remaining -= t;
}

int GridWalkerStep (GridWalker * walker) {
    float t;
    bool crossed = false;
    // Only the edge ahead is tested. The edge just crossed is now behind the point, on the
    // opposite side of the new cell, and would otherwise be met again at t = 0.
    if (walker->m_direction.y > 0.0f) {
        if (CrossEdge(walker, walker->m_edges[GRID_WALKER_EDGE_TOP], walker->m_remaining, &t)) {
            --walker->m_row;
            MoveEdges(walker, 0.0f, walker->m_cellHeight);
            crossed = true;
        }
    } else if (walker->m_direction.y < 0.0f) {
        if (CrossEdge(walker, walker->m_edges[GRID_WALKER_EDGE_BOTTOM], walker->m_remaining, &t)) {
            ++walker->m_row;
            MoveEdges(walker, 0.0f, -walker->m_cellHeight);
            crossed = true;
        }
    }
    // At a corner the vertical move wins and the next call crosses sideways at t = 0. Going
    // diagonally through (1, 1) in unit cells, the walk visits the cell above and then the one to
    // its right.
    if (!crossed) {
        if (walker->m_direction.x > 0.0f) {
            if (CrossEdge(walker, walker->m_edges[GRID_WALKER_EDGE_RIGHT], walker->m_remaining, &t)) {
                ++walker->m_column;
                MoveEdges(walker, walker->m_cellWidth, 0.0f);
                crossed = true;
            }
        } else if (walker->m_direction.x < 0.0f) {
            if (CrossEdge(walker, walker->m_edges[GRID_WALKER_EDGE_LEFT], walker->m_remaining, &t)) {
                --walker->m_column;
                MoveEdges(walker, -walker->m_cellWidth, 0.0f);
                crossed = true;
            }
        }
    }
    // The line ends inside the current cell, and the walker is unchanged.
    if (!crossed)
        return 0;
    Advance(walker, t);
    // Unsigned compares: stepping left of column 0 or above row 0 wraps
    // and ends the walk.
    if (walker->m_restricted) {
        const GridWalkerCellRange & r = walker->m_range;
        return walker->m_column >= r.x0 && walker->m_column < r.x1 && walker->m_row >= r.y0 && walker->m_row < r.y1;
    }
    // The indices and edges have already moved here, so after a 0 the current cell may lie outside
    // the grid.
    return walker->m_column < walker->m_dimsX && walker->m_row < walker->m_dimsY;
}

MathRect GridWalkerGetCellRect (const GridWalker * walker) {
    const GridWalkerEdge & left = walker->m_edges[GRID_WALKER_EDGE_LEFT];
    const GridWalkerEdge & right = walker->m_edges[GRID_WALKER_EDGE_RIGHT];
    return { left.start.x, left.start.y, right.start.x, right.start.y };
}
