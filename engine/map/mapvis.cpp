// Visibility over the terrain: a window of 400 x 400 cells of 192 units
// around the camera, swept by rays from the camera cell to the window's
// border, kept as a pyramid of bitmaps clipped to the view frustum.
#include "engine/map/maplocal.h"
#include "engine/map/mapvistest.h"

#include "engine/map/terrain/terrain.h"

#include "engine/gr/grcull.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The stride of a height row, wider than the window; the copy from the blocks stops at MAP_CX.
constexpr unsigned GRID_ROW = 416;
// A window spans 800 / 32 = 25 blocks each way, so with 26 slots no two blocks of one window share
// a slot.
constexpr unsigned CACHE_BLOCKS = 26;
constexpr unsigned BLOCK_CELLS = BLOCKS_PER_CHUNK_X;
constexpr unsigned MAP_CHUNK_SIZE = 32;
constexpr unsigned WINDOW_MAP_CELLS = 800;
// Altitudes grow downwards, so this lies above every ray and a cell outside the map blocks the
// view.
constexpr float OUTSIDE = -FLT_MAX;
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float CAMERA_RISE = 50.0f;
constexpr unsigned NEAR_STEPS = 10;

// Because altitudes grow downwards, low is the highest point of the cell, raised by the height
// offset, and high is its deepest ground.
struct VisCell {
    float low;
    float high;
};

// A block covers one chunk of 32 x 32 map cells. Its column and row tell which chunk holds the
// slot, and top is the smallest low of its cells.
struct VisBlock {
    bool valid;
    int column;
    int row;
    float top;
    VisCell cells[BLOCK_CELLS][BLOCK_CELLS];
};

constexpr unsigned LevelWords (unsigned level) {
    return (MAP_CY >> level) * MapVisRowWords(level);
}

// Room for levels 0 to 4, stored one after another; a further level needs a further term here.
constexpr unsigned LEVEL_WORDS = LevelWords(0) + LevelWords(1) + LevelWords(2) + LevelWords(3) + LevelWords(4);

struct BitPairTable {
    uint8_t entry[65536];
};

// Each pair of neighbouring bits becomes one bit, set if either was: 0b0110 has a bit in both
// pairs and gives 0b11.
constexpr BitPairTable MakeBitPairs () {
    BitPairTable t{};
    for (unsigned i = 0; i < 65536; ++i) {
        uint8_t v = 0;
        for (unsigned k = 0; k < 8; ++k)
            if (i & (3u << (2 * k)))
                v |= (uint8_t)(1u << k);
        t.entry[i] = v;
    }
    return t;
}

constinit const BitPairTable s_bitPairs = MakeBitPairs();

VisCell s_heights[MAP_CY][GRID_ROW];
VisBlock s_cache[CACHE_BLOCKS][CACHE_BLOCKS];
uint32_t s_levelWords[MAP_VIS_TYPES][LEVEL_WORDS];
// The sweep before clipping to the frustum. It is kept apart so that a turn of the view only needs
// a new clip, not new rays.
uint32_t s_sweep[MAP_VIS_TYPES][MAP_CY * MAP_CX_DWORDS];

// Window placement in map cells: its origin (a multiple of 32, may lie
// outside the map) and its intersection with the map.
int s_windowX = std::numeric_limits<int>::min();
int s_windowY = std::numeric_limits<int>::min();
// Left, top, right and bottom in map cells, with the right and bottom excluded.
int s_clip[4];
float s_worldX;
float s_worldY;
unsigned s_cameraX = ~0u;
unsigned s_cameraY = ~0u;
// The raised eye altitude that the last sweep started from; infinity makes the next finite eye
// sweep again.
float s_limit = INF;
float s_mapTop = INF;
float s_water = INF;
float s_heightOffset = 240.0f;
unsigned s_sweeps;

uint32_t * Level (unsigned type, unsigned level) {
    uint32_t * words = s_levelWords[type];
    for (unsigned l = 0; l < level; ++l)
        words += LevelWords(l);
    return words;
}

// Does no range check, so callers must pass a cell inside the window.
void Mark (uint32_t * bits, unsigned x, unsigned y) {
    bits[y * MAP_CX_DWORDS + x / 32] |= 1u << (x % 32);
}

// The 33 x 33 corner samples of a block, 0 past the terrain's vertices and
// wherever a sample lies above 0.
void ReadBlockSamples (ITerrain::Terrain * terrain, int column, int row, float samples[MAP_CHUNK_SIZE + 1][MAP_CHUNK_SIZE + 1]) {
    // Neighbouring blocks share their border samples, hence 33 a side. The zeros stay wherever the
    // terrain has no vertex to offer.
    for (unsigned v = 0; v <= MAP_CHUNK_SIZE; ++v)
        for (unsigned u = 0; u <= MAP_CHUNK_SIZE; ++u)
            samples[v][u] = 0;
    if (!terrain)
        return;
    TerrainVertexRect bounds;
    TerrainGetVertexBounds(&bounds, terrain);
    if (bounds.x1 <= bounds.x0 || bounds.y1 <= bounds.y0)
        return;
    TileGridIter it = TerrainGetHeightIter(terrain, bounds);
    for (unsigned v = 0; v <= MAP_CHUNK_SIZE; ++v) {
        const uint32_t y = (uint32_t)row * MAP_CHUNK_SIZE + v;
        if (y < bounds.y0 || y >= bounds.y1)
            continue;
        unsigned u = 0;
        while (u <= MAP_CHUNK_SIZE) {
            const uint32_t x = (uint32_t)column * MAP_CHUNK_SIZE + u;
            if (x < bounds.x0 || x >= bounds.x1)
                break;
            // Each seek yields a run of adjacent vertices, which is copied up to its last one
            // before seeking again. A seek that lands elsewhere ends the row.
            TileGridIterSeek(&it, x, y);
            if (it.x != x || it.y != y)
                break;
            for (const float * p = it.cur; p <= it.runLast && u <= MAP_CHUNK_SIZE && (uint32_t)column * MAP_CHUNK_SIZE + u < bounds.x1; ++p, ++u)
                samples[v][u] = *p > 0 ? 0.0f : *p;
        }
    }
}

const VisBlock & GetBlock (const MapRecord * map, int column, int row) {
    // The slot comes from the remainder, so column 27 takes the place of column 1. The key does
    // not name the map, which is why MapVisReset must drop the blocks when the terrain changes.
    VisBlock & block = s_cache[(unsigned)column % CACHE_BLOCKS][(unsigned)row % CACHE_BLOCKS];
    if (block.valid && block.column == column && block.row == row)
        return block;
    // The static buffer is shared by all calls, so only one block can be read at a time.
    static float samples[MAP_CHUNK_SIZE + 1][MAP_CHUNK_SIZE + 1];
    ReadBlockSamples(map->terrain, column, row, samples);
    float lows[BLOCK_CELLS * BLOCK_CELLS];
    for (unsigned j = 0; j < BLOCK_CELLS; ++j) {
        for (unsigned i = 0; i < BLOCK_CELLS; ++i) {
            float lo = INF;
            float hi = -INF;
            // Three samples a side, with the edges shared between cells: cell 15 uses samples 30
            // to 32.
            for (unsigned v = 2 * j; v <= 2 * j + 2; ++v) {
                for (unsigned u = 2 * i; u <= 2 * i + 2; ++u) {
                    lo = std::fmin(lo, samples[v][u]);
                    hi = std::fmax(hi, samples[v][u]);
                }
            }
            // The offset is built into the cached value; a later MapVisSetHeightOffset does not
            // reach blocks already cached.
            lows[j * BLOCK_CELLS + i] = lo - s_heightOffset;
            block.cells[j][i].high = hi;
        }
    }
    MapVisDataGetChunkHeights(map->visData, (unsigned)column, (unsigned)row, lows);
    block.top = INF;
    for (unsigned j = 0; j < BLOCK_CELLS; ++j) {
        for (unsigned i = 0; i < BLOCK_CELLS; ++i) {
            block.cells[j][i].low = lows[j * BLOCK_CELLS + i];
            block.top = std::fmin(block.top, block.cells[j][i].low);
        }
    }
    block.valid = true;
    block.column = column;
    block.row = row;
    return block;
}

void IMapVisBuildHeights (const MapRecord * map) {
    for (VisCell(&row)[GRID_ROW] : s_heights)
        for (VisCell & cell : row)
            cell = { OUTSIDE, OUTSIDE };
    float top = INF;
    for (int by = s_clip[1]; by < s_clip[3]; by += MAP_CHUNK_SIZE) {
        for (int bx = s_clip[0]; bx < s_clip[2]; bx += MAP_CHUNK_SIZE) {
            const VisBlock & block = GetBlock(map, bx / (int)MAP_CHUNK_SIZE, by / (int)MAP_CHUNK_SIZE);
            top = std::fmin(top, block.top);
            // Two map cells make one window cell. With the origin at -64, map cell 0 lands in
            // column 32 and the columns before it stay OUTSIDE.
            const unsigned gx = (unsigned)(bx - s_windowX) / 2;
            const unsigned gy = (unsigned)(by - s_windowY) / 2;
            for (unsigned j = 0; j < BLOCK_CELLS && gy + j < MAP_CY; ++j)
                for (unsigned i = 0; i < BLOCK_CELLS && gx + i < MAP_CX; ++i)
                    s_heights[gy + j][gx + i] = block.cells[j][i];
        }
    }
    s_mapTop = top;
}

unsigned Clamp399 (int v) {
    return v < 0 ? 0u : v > (int)MAP_CX - 1 ? MAP_CX - 1
                                            : (unsigned)v;
}

// Walks the ray's cells from next to its start, stepping along the major
// axis and carrying the minor axis's error, with the horizon line; returns
// the steps to the first cell it did not mark (infinity: none).
float IMapVisTraceRay (int x0, int y0, int x1, int y1, float start, float bound) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int adx = dx < 0 ? -dx : dx;
    const int ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int steps = xMajor ? adx : ady;
    const int minorDelta = xMajor ? ady : adx;
    const int majorStep = xMajor ? (dx < 0 ? -1 : 1) : (dy < 0 ? -1 : 1);
    const int minorStep = xMajor ? (dy < 0 ? -1 : 1) : (dx < 0 ? -1 : 1);
    int major = xMajor ? x0 : y0;
    int minor = xMajor ? y0 : x0;
    int error = 0;
    float sight = start;
    // The infinite slope sends the first step below any ground, so the first cell is marked and
    // then sets the real slope.
    float slope = INF;
    bool water = false;
    float firstUnmarked = INF;
    for (int s = 1; s <= steps; ++s) {
        sight += slope;
        // Here the line is at or above both the eye and the highest top, and with such a slope it
        // cannot come down again, so no further cell could be marked.
        if (sight <= bound)
            break;
        major += majorStep;
        // With 4 steps along and 2 across, the error passes 4 at steps 2 and 4, so the minor axis
        // moves there.
        error += 2 * minorDelta;
        if (error > steps) {
            minor += minorStep;
            error -= 2 * steps;
        }
        // A ray's end can lie at 400, one cell past the window, and is pulled back to 399.
        const unsigned x = Clamp399(xMajor ? major : minor);
        const unsigned y = Clamp399(xMajor ? minor : major);
        const VisCell & cell = s_heights[y][x];
        bool marked = false;
        // The line runs deeper than the cell's highest point, so part of the cell shows.
        if (sight > cell.low) {
            Mark(s_sweep[0], x, y);
            marked = true;
        }
        // The line met the ground. From here it runs from the eye over this cell's deepest ground,
        // so the slope can only become flatter or climb.
        if (sight > cell.high) {
            sight = cell.high;
            slope = (cell.high - start) / (float)s;
        }
        // Once the line has come down to the water threshold, the marked cells from there to the
        // end of the ray also count for type 1.
        if (sight >= s_water)
            water = true;
        if (marked && water)
            Mark(s_sweep[1], x, y);
        if (!marked && firstUnmarked == INF)
            firstUnmarked = (float)s;
    }
    return firstUnmarked;
}

void IMapVisSweep () {
    std::memset(s_sweep, 0, sizeof(s_sweep));
    ++s_sweeps;
    const int cx = (int)s_cameraX;
    const int cy = (int)s_cameraY;
    const float start = s_limit;
    // One unit above the highest top in the window, or the eye if that is higher still.
    const float bound = std::fmin(s_limit, s_mapTop - 1);
    Mark(s_sweep[0], s_cameraX, s_cameraY);
    const int last = (int)MAP_CX - 1;
    bool prevNear = false;
    auto visit = [&] (int x, int y) {
        // The flags pick the side of the camera cell for the ray. For the cell (399, cy) they are
        // 1 and 0, so the ray runs from (cx + 1, cy) to (399, cy + 1).
        const int fx = (cx < x || (x == cx && y < cy)) ? 1 : 0;
        const int fy = (y < cy || (y == cy && x < cx)) ? 1 : 0;
        const float first = IMapVisTraceRay(cx + 1 - fy, cy + 1 - fx, x + fy, y + fx, start, bound);
        const bool nearHit = first < (float)NEAR_STEPS;
        // Where the early block begins or ends between neighbouring border cells, a second ray
        // along the opposite corners covers the edge. The comparison needs the cells visited in
        // order round the border.
        if (nearHit != prevNear)
            (void)IMapVisTraceRay(cx + fy, cy + fx, x - fy + 1, y - fx + 1, start, bound);
        prevNear = nearHit;
    };
    // The border once round, from (399, cy) down the right column.
    for (int y = cy; y < last; ++y)
        visit(last, y);
    for (int x = last; x > 0; --x)
        visit(x, last);
    for (int y = last; y > 0; --y)
        visit(0, y);
    for (int x = 0; x < last; ++x)
        visit(x, 0);
    for (int y = 0; y < cy; ++y)
        visit(last, y);
}

void BuildLevels () {
    const MathVec2 step = { MAP_VIS_CELL_DIMS, MAP_VIS_CELL_DIMS };
    const int r = MathRound(s_worldY / MAP_VIS_CELL_DIMS);
    const int c = MathRound(s_worldX / MAP_VIS_CELL_DIMS);
    static GrCullLineSpan spans[MAP_CY];
    // The lines are asked for in world grid rows, which count upwards, while window rows count
    // downwards from the top edge.
    GrCullGridLines(step, { r - (int)MAP_CY, r }, spans, nullptr);
    for (unsigned type = 0; type < MAP_VIS_TYPES; ++type) {
        uint32_t * level0 = Level(type, 0);
        for (unsigned row = 0; row < MAP_CY; ++row) {
            // Window row 0 lies just below the window's top edge.
            const GrCullLineSpan & span = spans[MAP_CY - 1 - row];
            // Spans hold world columns; taking off the window's first column turns them into bit
            // positions.
            const int first = span.x0 - c;
            const int end = span.x1 - c;
            for (unsigned w = 0; w < MAP_CX_DWORDS; ++w)
                level0[row * MAP_CX_DWORDS + w] = s_sweep[type][row * MAP_CX_DWORDS + w] & IMapVisSpanMask(first, end, w);
        }
        IMapVisBuildPyramid(type);
    }
}

} // namespace

// Builds the bits of [first, end) that fall in one word. For 30 .. 35, word 0 gets bits 30 and 31
// and word 1 gets bits 0 to 2. An empty overlap gives 0.
uint32_t IMapVisSpanMask (int first, int end, unsigned word) {
    const int base = (int)(word * 32);
    const int lo = first > base ? first : base;
    int hi = end < base + 32 ? end : base + 32;
    if (hi > (int)MAP_CX)
        hi = (int)MAP_CX;
    if (lo >= hi)
        return 0;
    const unsigned count = (unsigned)(hi - lo);
    // A full word is handled apart, because shifting a 32-bit value by 32 is undefined.
    return (count == 32 ? ~0u : (1u << count) - 1) << (unsigned)(lo - base);
}

// Builds each level from the one below, so level 0 must be complete first. A bit is set when any
// of the 2 x 2 bits under it is.
void IMapVisBuildPyramid (unsigned type) {
    for (unsigned level = 1; level < MAP_VIS_LEVELS; ++level) {
        const uint32_t * source = Level(type, level - 1);
        uint32_t * target = Level(type, level);
        const unsigned sourceWords = MapVisRowWords(level - 1);
        const unsigned targetWords = MapVisRowWords(level);
        for (unsigned row = 0; row < (MAP_CY >> level); ++row) {
            const uint32_t * a = source + 2 * row * sourceWords;
            const uint32_t * b = a + sourceWords;
            for (unsigned w = 0; w < targetWords; ++w) {
                uint32_t out = 0;
                for (unsigned half = 0; half < 2; ++half) {
                    const unsigned s = 2 * w + half;
                    // A row with an odd number of words leaves the last pair without a second
                    // half.
                    if (s >= sourceWords)
                        continue;
                    const uint32_t both = a[s] | b[s];
                    // Each 16-bit half shrinks to 8 bits, so two source words fill one target
                    // word.
                    const uint32_t bits = (uint32_t)s_bitPairs.entry[both & 0xFFFF] | (uint32_t)s_bitPairs.entry[both >> 16] << 8;
                    out |= bits << (16 * half);
                }
                target[row * targetWords + w] = out;
            }
        }
    }
}

uint32_t * IMapVisGetSweep (unsigned type) {
    return s_sweep[type];
}

uint32_t * IMapVisGetLevel (unsigned type, unsigned level) {
    return Level(type, level);
}

unsigned IMapVisGetSweepCount () {
    return s_sweeps;
}

float IMapVisGetHeight (unsigned x, unsigned y, bool high) {
    return high ? s_heights[y][x].high : s_heights[y][x].low;
}

// Works in order: move the window and rebuild heights, sweep if needed, then clip to the view.
// changed reports a moved window or a new sweep, not a turn of the view alone.
void MapVisUpdate (float eyeX, float eyeY, float eyeAltitude, float waterThreshold, bool * changed, bool * water) {
    const MapRecord * map = IMapGet();
    const MapRect & r = map->params.rect;
    *changed = false;
    // An eye outside the map is treated as standing on its nearest edge.
    const float ex = std::fmin(r.x1, std::fmax(r.x0, eyeX));
    const float ey = std::fmin(r.y1, std::fmax(r.y0, eyeY));
    const int columns = MathRound((r.x1 - r.x0) / MAP_CELL_DIMS);
    const int rows = MathRound((r.y1 - r.y0) / MAP_CELL_DIMS);
    const int cx = MathFloor((ex - r.x0) / MAP_CELL_DIMS);
    const int cy = MathFloor((r.y1 - ey) / MAP_CELL_DIMS);
    // Keeps the camera's chunk 12 chunks from the origin: map column 100 is in chunk 3, so the
    // origin is (3 - 12) * 32 = -288 and the camera's window column is (100 + 288) / 2 = 194.
    const int wx = (cx / 32 - (int)CAMERA_CHUNK_X) * 32;
    const int wy = (cy / 32 - (int)CAMERA_CHUNK_X) * 32;
    if (wx != s_windowX || wy != s_windowY || s_mapTop == INF) {
        s_windowX = wx;
        s_windowY = wy;
        s_clip[0] = wx > 0 ? wx : 0;
        s_clip[1] = wy > 0 ? wy : 0;
        s_clip[2] = columns < wx + (int)WINDOW_MAP_CELLS ? columns : wx + (int)WINDOW_MAP_CELLS;
        s_clip[3] = rows < wy + (int)WINDOW_MAP_CELLS ? rows : wy + (int)WINDOW_MAP_CELLS;
        s_worldX = r.x0 + MAP_CELL_DIMS * (float)wx;
        s_worldY = r.y1 - MAP_CELL_DIMS * (float)wy;
        *changed = true;
        IMapVisBuildHeights(map);
        // The camera may keep the same window column and row after a move, so this forces a sweep
        // over the new heights.
        s_limit = INF;
    }
    const unsigned camX = (unsigned)(cx - wx) / 2;
    const unsigned camY = (unsigned)(cy - wy) / 2;
    ASSERT(camX >= 192 && camX <= 207 && camY >= 192 && camY <= 207);
    const bool finiteEye = std::isfinite(eyeAltitude);
    // An eye at -1000 sets the limit to -1050, so climbing past -1050 sweeps again. Sinking within
    // the same cell does not, and the older sweep stays in use.
    if (camX != s_cameraX || camY != s_cameraY || (finiteEye && eyeAltitude < s_limit) || waterThreshold != s_water) {
        s_cameraX = camX;
        s_cameraY = camY;
        s_water = waterThreshold;
        s_limit = finiteEye ? eyeAltitude - CAMERA_RISE : 0.0f;
        *changed = true;
        IMapVisSweep();
    }
    // Runs on every update, since the frustum can change while the sweep stays valid.
    BuildLevels();
    bool any = false;
    const uint32_t * words = Level(1, 0);
    for (unsigned i = 0; i < LevelWords(0) && !any; ++i)
        any = words[i] != 0;
    *water = any;
}

// end receives the position one past the level's last word and may be null.
const uint32_t * MapGetVisList (unsigned visType, unsigned level, const uint32_t ** end) {
    ASSERT(visType < MAP_VIS_TYPES && level < MAP_VIS_LEVELS);
    const uint32_t * words = Level(visType, level);
    if (end)
        *end = words + LevelWords(level);
    return words;
}

// Forgets the cached blocks and the placement, so the next update rebuilds both. The visibility
// bits stay as they are until then.
void MapVisReset () {
    for (VisBlock(&row)[CACHE_BLOCKS] : s_cache)
        for (VisBlock & block : row)
            block.valid = false;
    s_mapTop = INF;
    s_windowX = s_windowY = std::numeric_limits<int>::min();
    s_cameraX = s_cameraY = ~0u;
    s_limit = INF;
}

// Holds only until the next MapVisUpdate, which overwrites every level.
void MapVisSetAllVisible () {
    std::memset(s_levelWords, 0xFF, sizeof(s_levelWords));
}

void MapVisSetHeightOffset (float offset) {
    s_heightOffset = offset;
}

void MapVisRelease () {}

// Fails until an update has placed the window. Results can be negative: an origin of -288 gives
// column -9.
bool MapVisGetOrigin (int32_t * column, int32_t * row) {
    if (s_windowX == std::numeric_limits<int>::min())
        return false;
    // The window's origin is a whole number of chunks of map cells.
    static_assert(BLOCKS_PER_CHUNK_X * 2 == MAP_CHUNK_SIZE);
    *column = s_windowX / (int)MAP_CHUNK_SIZE;
    *row = s_windowY / (int)MAP_CHUNK_SIZE;
    return true;
}

// Both are ~0u until the first sweep and after a reset.
void MapVisGetCameraCell (unsigned * x, unsigned * y) {
    *x = s_cameraX;
    *y = s_cameraY;
}
