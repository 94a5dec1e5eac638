// Walks the cells of a regular grid over a world rect that a 2-D segment or
// ray passes through, one cell at a time in the order the line meets them.
//
// Row 0 is the top row (the largest y), as in the spatial partition. A line
// through a cell corner moves vertically first. The cell edges are moved by
// repeated addition, so positions accumulate in single precision.
//
// Usage: begin; then loop { process m_column, m_row; } while
// GridWalkerStep returns 1. A walker needs no allocation and lives on its
// caller's stack.
#pragma once

#include "base/rtl/math.h"

#include <cstdint>

struct GridWalkerCellRange {
    // Half-open: columns x0 .. x1 - 1, rows y0 .. y1 - 1.
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

struct GridWalkerEdge {
    MathVec2 start;
    MathVec2 delta;
};

enum {
    GRID_WALKER_EDGE_TOP,
    GRID_WALKER_EDGE_BOTTOM,
    GRID_WALKER_EDGE_LEFT,
    GRID_WALKER_EDGE_RIGHT,
    GRID_WALKER_EDGES
};

struct GridWalker {
    // Set by GridWalkerBeginRay, cleared by GridWalkerInit.
    uint32_t m_restricted;
    // The cells a ray may visit (valid while restricted).
    GridWalkerCellRange m_range;
    // The length of line still to walk; +infinity for a ray.
    float m_remaining;
    // Cells per row and rows.
    uint32_t m_dimsX;
    uint32_t m_dimsY;
    MathRect m_world;
    // The current position on the line.
    MathVec2 m_point;
    // Unit length for a segment; as given for a ray.
    MathVec2 m_direction;
    // The current cell.
    uint32_t m_column;
    uint32_t m_row;
    // The current cell's edges: top from (x0, y1) by (width, 0), bottom
    // from (x1, y0) by (-width, 0), left from (x0, y0) by (0, height),
    // right from (x1, y1) by (0, -height).
    GridWalkerEdge m_edges[GRID_WALKER_EDGES];
    float m_cellWidth;
    float m_cellHeight;
};

// Sets the grid: dimsX cells per row, dimsY rows over world; clears the
// restriction. A grid without cells makes every begin fail.
void GridWalkerInit (GridWalker * walker, const MathRect & world, uint32_t dimsX, uint32_t dimsY);

// 1 when the segment from-to meets the grid, the current cell then being
// the first cell it meets; else 0.
int GridWalkerBeginSegment (GridWalker * walker, const MathVec2 & from, const MathVec2 & to);

// As GridWalkerBeginSegment for the ray from along direction, without a
// length limit and restricted to the cells of clip. A clip rect that keeps
// no cell of the grid begins nothing.
int GridWalkerBeginRay (GridWalker * walker, const MathVec2 & from, const MathVec2 & direction, const MathRect & clip);

// 1 when the line enters a next cell inside the grid (or the restriction);
// 0 when the walk is over.
int GridWalkerStep (GridWalker * walker);

// The current cell's rect.
MathRect GridWalkerGetCellRect (const GridWalker * walker);
