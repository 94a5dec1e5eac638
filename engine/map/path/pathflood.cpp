// The ground path map drawn back onto a tile map of 96-unit cells.
#include "engine/map/path/pathlocal.h"

#include <cmath>

static constexpr float TILE = 96;

void PathFloodTileMap (PathState * state, const MathVec2 & origin, const uint32_t tileDims[2], uint8_t tileMap[]) {
    const PathStaticData & data = *state->staticData;
    if (data.map.empty())
        return;
    const int64_t columns = tileDims[0];
    const int64_t rows = tileDims[1];
    for (const PathTrapezoid & t : data.map[0].trapezoids) {
        const float height = t.topY - t.bottomY;
        if (!(height > 0))
            continue;
        const float leftSlope = (t.bottomLeft - t.topLeft) / height;
        const float rightSlope = (t.bottomRight - t.topRight) / height;
        float left = t.topLeft;
        float right = t.topRight;
        const float end = origin.y - t.bottomY;
        // Trapezoids may reach past the tile map (the map's edge, or the
        // rounding of its size): only tiles inside it are written.
        for (float c = origin.y - t.topY; c < end; c += TILE, left += leftSlope * TILE, right += rightSlope * TILE) {
            const int64_t row = (int64_t)std::floor(c / TILE);
            if (row < 0 || row >= rows)
                continue;
            const int64_t first = (int64_t)std::floor((left - origin.x) / TILE);
            const float span = right - left;
            int64_t column = first;
            for (float covered = 0; column == first || covered < span; covered += TILE, ++column) {
                if (column >= columns)
                    break;
                if (column >= 0)
                    tileMap[row * columns + column] = 0;
            }
        }
    }
}
