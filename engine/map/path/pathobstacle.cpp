// The obstacle grid: circles in 1024-unit cells, row 0 at the top.
#include "engine/map/path/pathlocal.h"

#include "engine/services/gridwalker.h"

#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

static constexpr float CELL = 1024;

void PathObstacleGridWrite (const PathObstacleGrid & grid, TArray<uint8_t> * buffer) {
    auto put = [&] (uint32_t value, unsigned bytes) {
        for (unsigned i = 0; i < bytes; ++i)
            buffer->ArrayAdd((uint8_t)(value >> 8 * i));
    };
    auto putF = [&] (float value) {
        uint32_t u;
        memcpy(&u, &value, 4);
        put(u, 4);
    };
    put((uint16_t)grid.columns, 2);
    put((uint16_t)grid.rows, 2);
    put((uint16_t)grid.circles.size(), 2);
    for (const PathCell & cell : grid.cells) {
        put(cell.count, 1);
        put(cell.first, 2);
    }
    for (const PathCircle & circle : grid.circles) {
        putF(circle.x);
        putF(circle.y);
        putF(circle.radius);
    }
}

static const PathCell * CellAt (const PathObstacleGrid & grid, const MapRect & rect, float x, float y) {
    float cx = std::floor((x - rect.x0) / CELL);
    float cy = std::floor((rect.y1 - y) / CELL);
    if (!(cx >= 0 && cy >= 0 && cx < (float)grid.columns && cy < (float)grid.rows))
        return nullptr;
    size_t index = (size_t)cy * grid.columns + (size_t)cx;
    return index < grid.cells.size() ? &grid.cells[index] : nullptr;
}

bool PathObstacleTestPoint (const PathObstacleGrid & grid, const MapRect & rect, const MathVec2 & point) {
    if (!(point.x > rect.x0 && point.x < rect.x1 && point.y > rect.y0 && point.y < rect.y1))
        return false;
    const PathCell * cell = CellAt(grid, rect, point.x, point.y);
    if (!cell)
        return false;
    for (uint32_t i = 0; i < cell->count; ++i) {
        const PathCircle & c = grid.circles[cell->first + i];
        float dx = point.x - c.x;
        float dy = point.y - c.y;
        if (dx * dx + dy * dy < c.radius * c.radius)
            return true;
    }
    return false;
}

// The first contact with a circle of one cell, +infinity for none.
static float SweepCell (const PathObstacleGrid & grid, const PathCell & cell, const MathVec2 & start, const MathVec2 & d, float radius, const PathCircle ** hit) {
    float best = std::numeric_limits<float>::infinity();
    float dd = d.x * d.x + d.y * d.y;
    for (uint32_t i = 0; i < cell.count; ++i) {
        const PathCircle & c = grid.circles[cell.first + i];
        float ox = start.x - c.x;
        float oy = start.y - c.y;
        float w = ox * d.x + oy * d.y;
        if (w >= 0)
            continue;
        float r = radius + c.radius;
        float s = ox * ox + oy * oy;
        float t;
        if (r * r > s) {
            t = 0;
        } else {
            float disc = w * w - dd * (s - r * r);
            if (disc <= 0)
                continue;
            t = (-w - std::sqrt(disc)) / dd;
            if (t < 0)
                continue;
        }
        if (t < best) {
            best = t;
            *hit = &c;
        }
    }
    return best;
}

float PathObstacleSweep (const PathObstacleGrid & grid, const MapRect & rect, const MathVec2 & start, const MathVec2 & direction, float radius, const MapRect & bounds, MathVec2 * centre, float * obstacleRadius) {
    const float none = std::numeric_limits<float>::infinity();
    if ((direction.x == 0 && direction.y == 0) || grid.cells.empty())
        return none;
    // The grid walk runs over the grid's own 1024-unit cells, which reach
    // past the rectangle's right and bottom edges when its size is not a
    // multiple of 1024; the movement's bounding box, clipped to the map,
    // restricts it.
    GridWalker walk;
    GridWalkerInit(&walk, { rect.x0, rect.y1 - (float)grid.rows * CELL, rect.x0 + (float)grid.columns * CELL, rect.y1 }, grid.columns, grid.rows);
    const MathRect box = { std::fmax(bounds.x0, rect.x0), std::fmax(bounds.y0, rect.y0), std::fmin(bounds.x1, rect.x1), std::fmin(bounds.y1, rect.y1) };
    if (!GridWalkerBeginRay(&walk, start, direction, box))
        return none;
    const float dd = direction.x * direction.x + direction.y * direction.y;
    const PathCircle * best = nullptr;
    float bestT = none;
    do {
        if ((size_t)walk.m_row * grid.columns + walk.m_column >= grid.cells.size())
            break;
        const PathCircle * hit = nullptr;
        float t = SweepCell(grid, grid.cells[(size_t)walk.m_row * grid.columns + walk.m_column], start, direction, radius, &hit);
        if (hit && t < bestT) {
            bestT = t;
            best = hit;
        }
        if (!GridWalkerStep(&walk))
            break;
        // A circle is listed in every cell its margin touches, so a contact
        // of one cell can lie beyond the cells walked so far: it ends the
        // sweep once the walk has entered no cell before it, and a nearer
        // contact of a later cell wins.
        const float entered = ((walk.m_point.x - start.x) * direction.x + (walk.m_point.y - start.y) * direction.y) / dd;
        if (best && bestT <= entered)
            break;
    } while (true);
    if (!best)
        return none;
    *centre = { best->x, best->y };
    *obstacleRadius = best->radius;
    return bestT;
}

bool PathObstacleGridBuild (const MapRect & rect, unsigned count, const PathCircle placements[], PathObstacleGrid * grid) {
    *grid = PathObstacleGrid();
    const float width = rect.x1 - rect.x0;
    const float height = rect.y1 - rect.y0;
    // The rectangle comes from the map file; the terrain it carries covers
    // at most PATH_MAX_GRID_SIDE cells a side, and a grid past that is
    // refused before anything is allocated for it.
    if (!(width >= 0 && height >= 0 && width <= PATH_MAX_GRID_SIDE * CELL && height <= PATH_MAX_GRID_SIDE * CELL)) {
        LogMsg(1, "Path: the map rectangle (%g, %g, %g, %g) cannot hold an obstacle grid of at most %u cells a side", (double)rect.x0, (double)rect.y0, (double)rect.x1, (double)rect.y1, PATH_MAX_GRID_SIDE);
        return false;
    }
    grid->columns = MathCeilPositive(width / CELL);
    grid->rows = MathCeilPositive(height / CELL);
    std::vector<std::vector<PathCircle>> lists((size_t)grid->columns * grid->rows);
    size_t total = 0;
    for (unsigned i = 0; i < count; ++i) {
        const PathCircle & c = placements[i];
        if (c.radius == 0)
            continue;
        if (!(c.radius > 0) || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.radius)) {
            LogMsg(1, "Path: obstacle at (%g, %g) with radius %g skipped", (double)c.x, (double)c.y, (double)c.radius);
            continue;
        }
        const float margin = c.radius + 100;
        const float bx0 = std::fmax(c.x - margin, rect.x0);
        const float by0 = std::fmax(c.y - margin, rect.y0);
        const float bx1 = std::fmin(c.x + margin, rect.x1);
        const float by1 = std::fmin(c.y + margin, rect.y1);
        if (!(bx1 > bx0 && by1 > by0))
            continue;
        const unsigned c0 = (unsigned)std::floor((bx0 - rect.x0) / CELL);
        const unsigned c1 = std::min((unsigned)std::ceil((bx1 - rect.x0) / CELL), grid->columns);
        const unsigned r0 = (unsigned)std::floor((rect.y1 - by1) / CELL);
        const unsigned r1 = std::min((unsigned)std::ceil((rect.y1 - by0) / CELL), grid->rows);
        for (unsigned row = r0; row < r1; ++row) {
            for (unsigned column = c0; column < c1; ++column) {
                // Section 13 stores a byte count per cell and 16-bit circle
                // indices: the lists stop growing at either bound.
                std::vector<PathCircle> & list = lists[(size_t)row * grid->columns + column];
                if (list.size() >= PATH_MAX_CELL_CIRCLES || total >= PATH_MAX_CIRCLES) {
                    LogMsg(2, "Path: too many obstacles for the obstacle grid (cell %u, %u holds %u of %u in all)", column, row, (unsigned)list.size(), (unsigned)total);
                    *grid = PathObstacleGrid();
                    return false;
                }
                list.push_back(c);
                ++total;
            }
        }
    }
    grid->cells.resize(lists.size());
    grid->circles.reserve(total);
    for (size_t i = 0; i < lists.size(); ++i) {
        grid->cells[i] = { (uint32_t)lists[i].size(), (uint32_t)grid->circles.size() };
        grid->circles.insert(grid->circles.end(), lists[i].begin(), lists[i].end());
    }
    return true;
}
