/*
 * Exercises a uniform grid that files objects by world rect, checking both its queries and its
 * internal lists. A tag joins one object to one cell and sits in two lists, the object's and the
 * cell's; the helpers walk both and compare them with the cell rect stored in the object's link.
 * Queries take two steps, cells into the partition's result array and then objects from that
 * array. Most tests are hand-worked cases, while the random one replays the same operations on a
 * slow model and compares rects, list order and query results. Objects declared after their
 * partition have to be out of it before the scope ends.
 */
#include "engine/services/partition.h"

#include "base/rtl/log.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

// Both operators stand in the global namespace rather than the unnamed one below, so that gtest's
// templates find them through argument-dependent lookup when they compare and print rects.
static bool operator== (const PartitionCellRect & a, const PartitionCellRect & b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

static std::ostream & operator<< (std::ostream & os, const PartitionCellRect & r) {
    return os << "{" << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1 << "}";
}

namespace {

// The link is embedded in the object, so filing needs no lookup table, but an object must not move
// or die while it is filed. The default id lets a vector build a whole batch at once.
struct Obj {
    unsigned id;
    IPartition::Link link;

    explicit Obj(unsigned objectId = 0)
        : id(objectId) {}
};

// Cell edge of the finest grid: 2 tiles.
constexpr float S = 192.0f;
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// The partition reaches an object's link by this offset, so it is set before anything is filed.
// The stamp starts at a known value, which lets the wrap test reason about exact numbers.
struct Part : TPartition<Obj> {
    Part() {
        m_objectOffset = LinkOffsetOf(&Obj::link);
        m_stamp = 0;
    }
};

// The stored order is x0, y0, x1, y1 with the high ends exclusive: { 2, 1, 5, 3 } covers columns 2
// to 4 and rows 1 to 2.
PartitionCellRect CellRectOf (const Obj & o) {
    return { o.link.m_cellRect[0], o.link.m_cellRect[1], o.link.m_cellRect[2], o.link.m_cellRect[3] };
}

// Cells lie row by row, so in a grid 10 wide the cell at column 3, row 2 has index 23. The caller
// must keep column and row within m_dims, because a column past the end would silently name a cell
// of the next row.
IPartition::Cell & CellAt (Part & p, unsigned column, unsigned row) {
    return p.m_cells[row * p.m_dims.x + column];
}

// The objects of a cell's list, in order.
std::vector<unsigned> CellIds (Part & p, unsigned column, unsigned row) {
    // List order matters to the callers: a newly filed object goes to the tail, so these ids show
    // who was refiled and who kept its place.
    std::vector<unsigned> ids;
    IPartition::Cell & cell = CellAt(p, column, row);
    for (IPartition::Tag * t = cell.m_tags.Head(); t; t = cell.m_tags.ListNext(t))
        ids.push_back(static_cast<Obj *>(t->m_object)->id);
    return ids;
}

// Counts along the object's own list. CellTagCount counts the same tags from the cells' side, and
// a tag missing from one of the two lists shows up as a difference.
unsigned TagCount (const Obj & o) {
    unsigned n = 0;
    for (IPartition::Tag * t = o.link.m_tags.Head(); t; t = o.link.m_tags.ListNext(t))
        ++n;
    return n;
}

unsigned CellTagCount (Part & p) {
    unsigned n = 0;
    for (IPartition::Cell & cell : p.m_cells)
        for (IPartition::Tag * t = cell.m_tags.Head(); t; t = cell.m_tags.ListNext(t))
            ++n;
    return n;
}

// Whether tag sits in the list of its own cell.
bool InCellList (Part & p, IPartition::Tag * tag) {
    // The cell comes from the tag's own column and row, so a tag that records the wrong position
    // fails here even if it is linked into some other cell.
    IPartition::Cell & cell = CellAt(p, tag->m_column, tag->m_row);
    for (IPartition::Tag * t = cell.m_tags.Head(); t; t = cell.m_tags.ListNext(t))
        if (t == tag)
            return true;
    return false;
}

// Every object has exactly one tag per cell of its recorded rect, each in
// both lists, and no cell holds any other tag.
void ExpectFiled (Part & p, const std::vector<Obj *> & objects) {
    // Counts the tags reached through the objects, to be set against the tags reached through the
    // cells at the end. The caller therefore has to pass every object that may be filed, or the
    // totals differ.
    unsigned total = 0;
    for (Obj * o : objects) {
        SCOPED_TRACE(testing::Message() << "object " << o->id);
        PartitionCellRect r = CellRectOf(*o);
        // One axis without extent is enough to make the rect empty. An unfiled object must then
        // hold exactly four zeros, no stamp and no tags, not just any empty rect.
        bool empty = r.x0 >= r.x1 || r.y0 >= r.y1;
        if (empty) {
            EXPECT_EQ(r, (PartitionCellRect{ 0, 0, 0, 0 }));
            EXPECT_EQ(o->link.m_stamp, PARTITION_STAMP_NONE);
            EXPECT_EQ(TagCount(*o), 0u);
            continue;
        }
        EXPECT_LE(r.x1, p.m_dims.x);
        EXPECT_LE(r.y1, p.m_dims.y);
        // One counter per cell of the rect, row by row. For { 2, 1, 5, 3 } there are 6, and a tag
        // at column 4, row 2 counts at (2 - 1) * 3 + (4 - 2) = 5.
        std::vector<int> seen((r.x1 - r.x0) * (r.y1 - r.y0), 0);
        for (IPartition::Tag * t = o->link.m_tags.Head(); t; t = o->link.m_tags.ListNext(t)) {
            EXPECT_EQ(t->m_object, o);
            // This has to be fatal, since a tag outside the rect would index past the counters on
            // the next line. It leaves just this function, so a caller that loops must test for
            // the failure itself.
            ASSERT_TRUE(t->m_column >= r.x0 && t->m_column < r.x1 && t->m_row >= r.y0 && t->m_row < r.y1);
            ++seen[(t->m_row - r.y0) * (r.x1 - r.x0) + (t->m_column - r.x0)];
            EXPECT_TRUE(InCellList(p, t));
            ++total;
        }
        for (int n : seen)
            EXPECT_EQ(n, 1);
    }
    // Catches tags left in a cell by an object that no longer counts them as its own, which the
    // walk over the objects cannot see.
    EXPECT_EQ(CellTagCount(p), total);
}

std::vector<unsigned> Ids (const TArray<Obj *> & objects) {
    std::vector<unsigned> ids;
    for (Obj * o : objects)
        ids.push_back(o->id);
    return ids;
}

// Gathers the objects under a world rect.
std::vector<unsigned> Query (Part & p, const MathRect & rect) {
    // The cells have to be gathered first, as the second call reads them from p.m_result. That
    // array keeps its contents afterwards, and several tests look at its count.
    PartitionGatherCells(&p, PartitionGetCellRect(&p, rect));
    TArray<Obj *> found;
    PartitionGatherObjects(&p, &found);
    return Ids(found);
}

// The log lines a call produces.
template <class F>
std::vector<std::wstring> LogLines (F f) {
    // The reader is created before the call and drained after it, so it holds what the call
    // logged. The lines are copied into strings that outlive the reader.
    LogQueue * reader = LogQueueCreate(0);
    f();
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(reader, &severity))
        lines.push_back(line);
    LogQueueDestroy(reader);
    return lines;
}

// A square world of n cells a side, its low corner at the origin.
MathRect World (float n, float size = S) {
    // A fractional n gives a world that is not a whole number of cells: World(10.4f) is 1996.8
    // units a side with cells of 192.
    return { 0, 0, n * size, n * size };
}

// The world rect of the cells x0 .. x1 - 1 and rows y0 .. y1 - 1 of a grid
// whose world is World(rows), shrunk by a margin so no corner lies on a
// border.
MathRect CellsRect (float rows, float x0, float y0, float x1, float y1, float margin = 1.0f) {
    // Rows count down from the top while world y grows upwards, so y1 gives the low edge and y0
    // the high one. CellsRect(10, 2, 2, 4, 4) has its top at 1920 and yields x 385 to 767 and y
    // 1153 to 1535.
    float top = rows * S;
    return { x0 * S + margin, top - y1 * S + margin, x1 * S - margin, top - y0 * S - margin };
}

} // namespace

// An expected result of four zeros stands for a rect that files nowhere. The text goes into the
// failure trace, as the numbers alone don't tell which rule a case is about.
struct CellRectCase {
    const char * what;
    MathRect rect;
    PartitionCellRect cells;
};

// Overlap must have positive length, so touching a border does not count. For the straddling case
// x runs from 191 to 193 and takes columns 0 and 1; y runs from 959 to 961 around the border at
// 960, which lies five rows below the top at 1920, and takes rows 4 and 5.
TEST(Partition, CellRectsOfWorldRects) {
    // A world of 10 x 10 cells from the origin; row 0 is at the top.
    const CellRectCase cases[] = {
        { "misses on the left", { -500, 0, -10, 100 }, { 0, 0, 0, 0 } },
        { "touches the left border", { -500, 0, 0, 100 }, { 0, 0, 0, 0 } },
        { "touches the top border", { 0, 10 * S, 100, 11 * S }, { 0, 0, 0, 0 } },
        { "has no width", { 300, 300, 300, 500 }, { 0, 0, 0, 0 } },
        { "is inverted", { 500, 300, 300, 500 }, { 0, 0, 0, 0 } },
        { "is NaN", { NaN, 300, 500, 500 }, { 0, 0, 0, 0 } },
        { "one cell, corners on borders", { 0, 9 * S, S, 10 * S }, { 0, 0, 1, 1 } },
        { "second column, corners on borders", { S, 0, 2 * S, S }, { 1, 9, 2, 10 } },
        { "straddles a border", { S - 1, 5 * S - 1, S + 1, 5 * S + 1 }, { 0, 4, 2, 6 } },
        { "inside one cell", { 3 * S + 10, 3 * S + 10, 3 * S + 20, 3 * S + 20 }, { 3, 6, 4, 7 } },
        { "covers the world and more", { -1e6f, -1e6f, 1e6f, 1e6f }, { 0, 0, 10, 10 } },
        { "infinite", { -Inf, -Inf, Inf, Inf }, { 0, 0, 10, 10 } },
    };
    Part p;
    PartitionCreate(&p, World(10), 2);
    for (const CellRectCase & c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PartitionGetCellRect(&p, c.rect), c.cells);
        Obj o(1);
        // The object is first filed in the bottom left cell, so that a rect that misses the grid
        // has to take it out and not merely leave it unfiled.
        PartitionUpdate(&p, &o, { 0, 0, S, S });
        PartitionUpdate(&p, &o, c.rect);
        bool empty = c.cells.x0 >= c.cells.x1;
        EXPECT_EQ(CellRectOf(o), (empty ? PartitionCellRect{ 0, 0, 0, 0 } : c.cells));
        ExpectFiled(p, { &o });
        // The object dies at the end of this pass while the partition lives on, so it has to leave
        // the lists first.
        PartitionRemove(&p, &o);
    }
}

// Cells are 4 * 96 = 384 units, which makes 3 columns and 2 rows. The clip rect starts out as the
// whole grid.
TEST(Partition, CreatesTheGridFromTheTop) {
    Part p;
    PartitionCreate(&p, { -1000, 500, -1000 + 3 * 4 * 96, 500 + 2 * 4 * 96 }, 4);
    ASSERT_EQ(p.m_dims.x, 3u);
    ASSERT_EQ(p.m_dims.y, 2u);
    EXPECT_EQ(p.m_clip, (PartitionCellRect{ 0, 0, 3, 2 }));
    ASSERT_EQ(p.m_cells.Count(), 6u);
    const float size = 384;
    // The top is 500 + 768 = 1268, so row 0 spans y 884 to 1268 and row 1 spans 500 to 884.
    // Columns run the usual way, the last from -232 to 152.
    const float top = 500 + 2 * size;
    for (unsigned row = 0; row < 2; ++row) {
        for (unsigned column = 0; column < 3; ++column) {
            const MathRect & r = CellAt(p, column, row).m_rect;
            EXPECT_FLOAT_EQ(r.x0, -1000 + column * size);
            EXPECT_FLOAT_EQ(r.x1, -1000 + (column + 1) * size);
            EXPECT_FLOAT_EQ(r.y1, top - row * size);
            EXPECT_FLOAT_EQ(r.y0, top - (row + 1) * size);
        }
    }
}

TEST(Partition, AcceptsCellEdgesOfTwoToThirtyTwoTiles) {
    // The world grows with the cell edge, at 96 units a tile, so the grid stays 5 by 5 and just
    // the cell size changes.
    for (unsigned tiles : { 2u, 4u, 8u, 16u, 32u }) {
        SCOPED_TRACE(tiles);
        Part p;
        PartitionCreate(&p, World(5, tiles * 96.0f), tiles);
        EXPECT_EQ(p.m_dims.x, 5u);
        EXPECT_EQ(p.m_dims.y, 5u);
        EXPECT_FLOAT_EQ(p.m_cells[0].m_rect.x1 - p.m_cells[0].m_rect.x0, tiles * 96.0f);
    }
    // The strings are the text of the failing conditions, so rewording a check means changing it
    // here too. An edge of 0 also lies below the minimum but is expected to report the power of
    // two check.
    const struct {
        unsigned tiles;
        const char * check;
    } bad[] = {
        { 0, "MathIsPow2(chunkTilesXy)" },
        { 3, "MathIsPow2(chunkTilesXy)" },
        { 1, "chunkTilesXy >= MAP_VIS_TILES_PER_BIT_XY" },
        { 64, "chunkTilesXy < (1 << (MAP_VIS_TILES_PER_BIT_XY_LOG2 + MAP_VIS_MIP_LEVELS))" },
    };
    for (const auto & c : bad) {
        SCOPED_TRACE(c.tiles);
        Part p;
        EXPECT_EQ(AssertionOf([&] { PartitionCreate(&p, World(5), c.tiles); }), c.check);
    }
}

// 255 is the largest count a side that is accepted; 256 is among the bad rects of the next test.
// The far corner is the cell where a column or row kept in too small a type would go wrong first.
TEST(Partition, HoldsTwoHundredFiftyFiveCellsASide) {
    Part p;
    PartitionCreate(&p, World(255), 2);
    ASSERT_EQ(p.m_dims.x, 255u);
    ASSERT_EQ(p.m_dims.y, 255u);
    Obj all(1), corner(2);
    PartitionUpdate(&p, &all, World(255));
    // Half a cell in from the right edge and up from the bottom, so column 254, and row 254
    // because rows count from the top.
    PartitionUpdate(&p, &corner, { 254.5f * S, 0, 255 * S, 0.5f * S });
    EXPECT_EQ(CellRectOf(all), (PartitionCellRect{ 0, 0, 255, 255 }));
    EXPECT_EQ(CellRectOf(corner), (PartitionCellRect{ 254, 254, 255, 255 }));
    // 65025 tags for a single object, one per cell.
    EXPECT_EQ(TagCount(all), 255u * 255u);
    EXPECT_EQ(CellIds(p, 254, 254), (std::vector<unsigned>{ 1, 2 }));
    EXPECT_EQ(Query(p, { 254.1f * S, 0.1f * S, 254.2f * S, 0.2f * S }), (std::vector<unsigned>{ 1, 2 }));
    PartitionRemoveAll(&p);
}

// A rejected rect leaves no grid at all, rather than the previous one. 255.7 cells round to 256
// and are one too many; in the vast case both bounds are finite, but the width of 6e38 is beyond
// the largest float, about 3.4e38.
TEST(Partition, BadWorldRectsGiveAnEmptyGrid) {
    const struct {
        const char * what;
        MathRect world;
    } cases[] = {
        { "inverted x", { 10 * S, 0, 0, 10 * S } },
        { "inverted y", { 0, 10 * S, 10 * S, 0 } },
        { "NaN x0", { NaN, 0, 10 * S, 10 * S } },
        { "NaN y1", { 0, 0, 10 * S, NaN } },
        { "infinite x1", { 0, 0, Inf, 10 * S } },
        { "infinite y0", { 0, -Inf, 10 * S, 10 * S } },
        { "256 cells wide", { 0, 0, 256 * S, 10 * S } },
        { "255.7 cells high", { 0, 0, 10 * S, 255.7f * S } },
        { "finite but vast", { -3e38f, 0, 3e38f, 10 * S } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        Part p;
        Obj o(1);
        PartitionCreate(&p, World(4), 2);
        // Filed in a valid 4 by 4 grid first, so the failing creation has something to take out.
        PartitionUpdate(&p, &o, World(4));
        std::vector<std::wstring> lines = LogLines([&] { PartitionCreate(&p, c.world, 2); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(L"Partition: bad world rect"), std::wstring::npos);
        EXPECT_EQ(p.m_dims.x, 0u);
        EXPECT_EQ(p.m_dims.y, 0u);
        EXPECT_EQ(p.m_cells.Count(), 0u);
        EXPECT_EQ(p.m_world.x0, 0.0f);
        EXPECT_EQ(p.m_world.x1, 0.0f);
        // The object filed before is out, and nothing files or is found.
        EXPECT_EQ(TagCount(o), 0u);
        // An infinite rect would cover any cell that was left, which makes it the strictest probe
        // for an empty grid.
        PartitionUpdate(&p, &o, { -Inf, -Inf, Inf, Inf });
        EXPECT_EQ(CellRectOf(o), (PartitionCellRect{ 0, 0, 0, 0 }));
        EXPECT_TRUE(Query(p, { -Inf, -Inf, Inf, Inf }).empty());
        EXPECT_EQ(p.m_result.Count(), 0u);
    }
}

TEST(Partition, PartialCellsAtTheEdgeStayInsideTheGrid) {
    // 10.4 cells round to 10: the last 0.4 of a cell on the right and at
    // the bottom has no cell. 9.6 cells round to 10: the last cell reaches
    // past the world.
    {
        Part p;
        PartitionCreate(&p, World(10.4f), 2);
        ASSERT_EQ(p.m_dims.x, 10u);
        Obj past(1), across(2), bottom(3);
        // Inside the world, which ends at 10.4 cells, but right of the last column, which ends at
        // 10. Being in the world is therefore not enough to be filed.
        PartitionUpdate(&p, &past, { 10.1f * S, 5 * S, 10.3f * S, 6 * S });
        // The columns are cut off at 10. Measured down from the top at 10.4 cells, y runs from 4.5
        // to 5.3, hence rows 4 and 5.
        PartitionUpdate(&p, &across, { 9.5f * S, 5.1f * S, 10.3f * S, 5.9f * S });
        // Measured from the top this lies 10.1 to 10.3 cells down, below the last row.
        PartitionUpdate(&p, &bottom, { 2.1f * S, 0.1f * S, 2.9f * S, 0.3f * S });
        EXPECT_EQ(CellRectOf(past), (PartitionCellRect{ 0, 0, 0, 0 }));
        EXPECT_EQ(CellRectOf(across), (PartitionCellRect{ 9, 4, 10, 6 }));
        EXPECT_EQ(CellRectOf(bottom), (PartitionCellRect{ 0, 0, 0, 0 }));
        ExpectFiled(p, { &past, &across, &bottom });
        // Moving on into the strip leaves the grid.
        PartitionUpdate(&p, &across, { 10.1f * S, 5.1f * S, 10.3f * S, 5.9f * S });
        EXPECT_EQ(CellRectOf(across), (PartitionCellRect{ 0, 0, 0, 0 }));
        ExpectFiled(p, { &past, &across, &bottom });
    }
    {
        Part p;
        PartitionCreate(&p, World(9.6f), 2);
        ASSERT_EQ(p.m_dims.x, 10u);
        Obj o(1);
        // The last column spans 9 to 10 cells although the world ends at 9.6. From the top, y runs
        // 0.1 to 0.5 cells down, which is row 0.
        PartitionUpdate(&p, &o, { 9.1f * S, 9.1f * S, 9.5f * S, 9.5f * S });
        EXPECT_EQ(CellRectOf(o), (PartitionCellRect{ 9, 0, 10, 1 }));
        ExpectFiled(p, { &o });
        PartitionRemove(&p, &o);
    }
}

// When the cell rect stays the same the update must not touch a tag. Unfiling and filing again
// would end in the same cells but move the object behind its neighbours.
TEST(Partition, AMoveWithinACellChangesNothing) {
    Part p;
    PartitionCreate(&p, World(10), 2);
    Obj a(1), b(2);
    PartitionUpdate(&p, &a, CellsRect(10, 2, 2, 4, 4));
    PartitionUpdate(&p, &b, CellsRect(10, 2, 2, 4, 4));
    // The addresses are kept, not the positions, so that a tag that was freed and replaced by an
    // equal one is noticed.
    std::vector<IPartition::Tag *> before;
    for (IPartition::Tag * t = a.link.m_tags.Head(); t; t = a.link.m_tags.ListNext(t))
        before.push_back(t);
    void * freeHead = p.m_tagPool.m_freeHead;
    void * blockHead = p.m_tagPool.m_blockHead;

    PartitionUpdate(&p, &a, CellsRect(10, 2, 2, 4, 4, 20.0f));
    // The circle spans x from 2 * S + 5 to 4 * S - 5 and y from 6 * S + 5 to 8 * S - 5. With the
    // top at 10 * S that is columns 2 to 3 and rows 2 to 3, the same cells as before.
    PartitionUpdateCircle(&p, &a, { 3 * S, 7 * S }, S - 5);

    std::vector<IPartition::Tag *> after;
    for (IPartition::Tag * t = a.link.m_tags.Head(); t; t = a.link.m_tags.ListNext(t))
        after.push_back(t);
    EXPECT_EQ(after, before);
    EXPECT_EQ(p.m_tagPool.m_freeHead, freeHead);
    EXPECT_EQ(p.m_tagPool.m_blockHead, blockHead);
    // The first object is still ahead of the second; a refiled one would stand at the tail.
    EXPECT_EQ(CellIds(p, 3, 3), (std::vector<unsigned>{ 1, 2 }));
    PartitionRemoveAll(&p);
}

// The overlap of the old and new rects is left alone, and tags come and go just in the cells
// outside it. List order proves it, since a cell that was refiled would show object 1 last.
TEST(Partition, AMoveByOneCellChangesOnlyTheStrips) {
    Part p;
    PartitionCreate(&p, World(10), 2);
    Obj a(1), b(2), c(3);
    // b before a and c after it in every cell of columns 1 .. 4.
    PartitionUpdate(&p, &b, CellsRect(10, 1, 1, 5, 3));
    PartitionUpdate(&p, &a, CellsRect(10, 1, 1, 4, 3));
    PartitionUpdate(&p, &c, CellsRect(10, 1, 1, 5, 3));
    // One cell right, then one cell down.
    PartitionUpdate(&p, &a, CellsRect(10, 2, 1, 5, 3));
    // From { 1, 1, 4, 3 } to { 2, 1, 5, 3 }: column 1 is left, columns 2 and 3 keep object 1 in
    // the middle, and column 4 gains it at the tail.
    EXPECT_EQ(CellRectOf(a), (PartitionCellRect{ 2, 1, 5, 3 }));
    for (unsigned row = 1; row < 3; ++row) {
        EXPECT_EQ(CellIds(p, 1, row), (std::vector<unsigned>{ 2, 3 }));
        EXPECT_EQ(CellIds(p, 2, row), (std::vector<unsigned>{ 2, 1, 3 }));
        EXPECT_EQ(CellIds(p, 3, row), (std::vector<unsigned>{ 2, 1, 3 }));
        EXPECT_EQ(CellIds(p, 4, row), (std::vector<unsigned>{ 2, 3, 1 }));
    }
    // Now row 1 is left and row 3 entered, where neither of the other two objects reaches.
    PartitionUpdate(&p, &a, CellsRect(10, 2, 2, 5, 4));
    EXPECT_EQ(CellIds(p, 2, 1), (std::vector<unsigned>{ 2, 3 }));
    EXPECT_EQ(CellIds(p, 2, 2), (std::vector<unsigned>{ 2, 1, 3 }));
    EXPECT_EQ(CellIds(p, 4, 2), (std::vector<unsigned>{ 2, 3, 1 }));
    EXPECT_EQ(CellIds(p, 3, 3), (std::vector<unsigned>{ 1 }));
    ExpectFiled(p, { &a, &b, &c });
    PartitionRemoveAll(&p);
}

// If the new rect contains the old one, the object is taken out and filed again everywhere, so it
// loses its place even in cells it already held. This differs from a sideways move, which keeps
// the overlap.
TEST(Partition, GrowthRefilesAtEveryCellsTail) {
    Part p;
    PartitionCreate(&p, World(10), 2);
    Obj a(1), b(2);
    PartitionUpdate(&p, &a, CellsRect(10, 3, 3, 4, 4));
    PartitionUpdate(&p, &b, CellsRect(10, 2, 2, 5, 5));
    EXPECT_EQ(CellIds(p, 3, 3), (std::vector<unsigned>{ 1, 2 }));
    PartitionUpdate(&p, &a, CellsRect(10, 2, 2, 5, 5));
    EXPECT_EQ(CellIds(p, 3, 3), (std::vector<unsigned>{ 2, 1 }));
    EXPECT_EQ(CellIds(p, 2, 2), (std::vector<unsigned>{ 2, 1 }));
    ExpectFiled(p, { &a, &b });
    PartitionRemoveAll(&p);
}

TEST(Partition, ShrinkingOnBothSidesLeavesTheSmallerRect) {
    Part p;
    PartitionCreate(&p, World(10), 2);
    Obj light(1);
    // The circle spans 2.5 to 7.5 cells on both axes, so it takes cells 2 to 7 and 36 tags. With
    // half a cell of radius it spans 4.5 to 5.5 and keeps 4 of them.
    PartitionUpdateCircle(&p, &light, { 5 * S, 5 * S }, 2.5f * S);
    EXPECT_EQ(CellRectOf(light), (PartitionCellRect{ 2, 2, 8, 8 }));
    // The range lowered: both sides of both axes move in.
    PartitionUpdateCircle(&p, &light, { 5 * S, 5 * S }, 0.5f * S);
    EXPECT_EQ(CellRectOf(light), (PartitionCellRect{ 4, 4, 6, 6 }));
    EXPECT_EQ(TagCount(light), 4u);
    ExpectFiled(p, { &light });
    PartitionRemove(&p, &light);
}

// The order of results follows the cells row by row and each cell's list, not ids or the order of
// filing. Object 2 was filed first yet comes after object 1 when the query starts at column 0.
TEST(Partition, GathersEachObjectOnceInFirstSeenOrder) {
    Part p;
    PartitionCreate(&p, World(10), 2);
    Obj a(1), b(2), c(3);
    PartitionUpdate(&p, &b, CellsRect(10, 1, 0, 3, 2));
    PartitionUpdate(&p, &a, CellsRect(10, 0, 0, 3, 2));
    PartitionUpdate(&p, &c, CellsRect(10, 0, 1, 1, 2));
    // Row 0: column 0 holds a, column 1 b then a; row 1 column 0 holds a, c.
    EXPECT_EQ(Query(p, CellsRect(10, 0, 0, 3, 2)), (std::vector<unsigned>{ 1, 2, 3 }));
    // The result holds all cells of the 3 by 2 rect, while the objects that lie in several of them
    // were reported once.
    EXPECT_EQ(p.m_result.Count(), 6u);
    EXPECT_EQ(Query(p, CellsRect(10, 1, 0, 3, 2)), (std::vector<unsigned>{ 2, 1 }));
    // Empty and wholly clipped cell rects leave the result empty.
    PartitionGatherCells(&p, { 4, 4, 4, 9 });
    EXPECT_EQ(p.m_result.Count(), 0u);
    // Fills the result again, so that the call after it has to empty it and can't pass on what was
    // already empty.
    PartitionGatherCells(&p, { 0, 0, 3, 2 });
    PartitionGatherCells(&p, { 12, 0, 20, 5 });
    EXPECT_EQ(p.m_result.Count(), 0u);
    EXPECT_TRUE(Query(p, { 20 * S, 0, 30 * S, S }).empty());
    PartitionRemoveAll(&p);
}

// A gather marks the objects it has found with the current stamp and skips those that carry it
// already. PARTITION_STAMP_NONE marks an object not found yet, so it must not come up as a current
// stamp.
TEST(Partition, StampWrapStillFindsEveryObject) {
    Part p;
    PartitionCreate(&p, World(4), 2);
    Obj a(1), b(2);
    PartitionUpdate(&p, &a, World(4));
    PartitionUpdate(&p, &b, World(4));
    EXPECT_EQ(Query(p, World(4)), (std::vector<unsigned>{ 1, 2 }));
    // One step before the reserved value. Shrinking and growing the second object below refiles it
    // and resets its stamp to that value; if the next query used it as its own stamp, the object
    // would seem found already and go missing.
    p.m_stamp = PARTITION_STAMP_NONE - 1;
    PartitionUpdate(&p, &b, CellsRect(4, 0, 0, 1, 1));
    PartitionUpdate(&p, &b, World(4));
    EXPECT_EQ(b.link.m_stamp, PARTITION_STAMP_NONE);
    EXPECT_EQ(Query(p, World(4)), (std::vector<unsigned>{ 1, 2 }));
    // The counter passed over the reserved value and went on at 0. The last query checks that the
    // stamps after the wrap work as well.
    EXPECT_EQ(p.m_stamp, 0u);
    EXPECT_EQ(Query(p, World(4)), (std::vector<unsigned>{ 1, 2 }));
    PartitionRemoveAll(&p);
}

TEST(Partition, RecreationOverAnotherRectEmptiesIt) {
    Part p;
    PartitionCreate(&p, World(2), 2);
    Obj a(1), b(2);
    PartitionUpdate(&p, &a, World(2));
    PartitionUpdate(&p, &b, CellsRect(2, 1, 1, 2, 2));
    // In this 2 by 2 grid the cell is index 1 * 2 + 1 = 3. Recreation keeps the word by index and
    // not by position, so it is later read from m_cells[3], by then column 3 of row 0.
    CellAt(p, 1, 1).m_user = 3;
    // A larger grid moves the cells; every list must work where it lies.
    PartitionCreate(&p, { -5000, -5000, -5000 + 60 * 4 * 96, -5000 + 40 * 4 * 96 }, 4);
    ASSERT_EQ(p.m_dims.x, 60u);
    ASSERT_EQ(p.m_dims.y, 40u);
    EXPECT_EQ(p.m_cells.Count(), 2400u);
    EXPECT_EQ(p.m_cells[3].m_user, 3u);
    EXPECT_EQ(CellRectOf(a), (PartitionCellRect{ 0, 0, 0, 0 }));
    EXPECT_EQ(a.link.m_stamp, PARTITION_STAMP_NONE);
    EXPECT_EQ(TagCount(a), 0u);
    EXPECT_EQ(TagCount(b), 0u);
    EXPECT_EQ(CellTagCount(p), 0u);
    EXPECT_FLOAT_EQ(p.m_cells[0].m_rect.x0, -5000);
    EXPECT_FLOAT_EQ(p.m_cells[0].m_rect.y1, -5000 + 40 * 4 * 96);
    // Far larger than the world, so both objects get a tag in each of the 60 * 40 = 2400 cells,
    // including those that were just added.
    PartitionUpdate(&p, &a, { -1e9f, -1e9f, 1e9f, 1e9f });
    PartitionUpdate(&p, &b, { -1e9f, -1e9f, 1e9f, 1e9f });
    EXPECT_EQ(TagCount(a), 2400u);
    EXPECT_EQ(CellIds(p, 59, 39), (std::vector<unsigned>{ 1, 2 }));
    ExpectFiled(p, { &a, &b });
    // And smaller again: the cells that stay keep their user word.
    PartitionCreate(&p, World(3, 384), 4);
    EXPECT_EQ(p.m_cells.Count(), 9u);
    EXPECT_EQ(CellTagCount(p), 0u);
    PartitionUpdate(&p, &a, World(3, 384));
    // The second object was not filed after the last creation, so it is passed along to check that
    // it was left with an empty rect and no tags.
    ExpectFiled(p, { &a, &b });
    PartitionRemoveAll(&p);
}

// Run with and without the removal first, because clearing has to take out objects that are still
// filed as well as cope with a grid already emptied.
TEST(Partition, RemoveAllAndClearLeaveNoTag) {
    for (bool removeAllFirst : { true, false }) {
        SCOPED_TRACE(removeAllFirst);
        Part p;
        PartitionCreate(&p, World(6), 2);
        std::vector<Obj> objects(20);
        for (unsigned i = 0; i < objects.size(); ++i) {
            objects[i].id = i;
            PartitionUpdate(&p, &objects[i], CellsRect(6, i % 5, i % 3, i % 5 + 2, i % 3 + 3));
            // An arbitrary mark, so that the reset of the second stamp to none can be seen.
            objects[i].link.m_stamp2 = 7;
        }
        // Gives the result array some storage, without which the check that clearing releases it
        // would prove nothing.
        Query(p, World(6));
        // Removing all objects keeps the cells and the grid usable; clearing also gives back the
        // cells, the result array and the tag blocks.
        if (removeAllFirst) {
            PartitionRemoveAll(&p);
            EXPECT_EQ(CellTagCount(p), 0u);
            EXPECT_EQ(p.m_cells.Count(), 36u);
            EXPECT_EQ(p.m_created, 1u);
        }
        PartitionClear(&p);
        for (const Obj & o : objects) {
            EXPECT_EQ(TagCount(o), 0u);
            EXPECT_EQ(CellRectOf(o), (PartitionCellRect{ 0, 0, 0, 0 }));
            EXPECT_EQ(o.link.m_stamp, PARTITION_STAMP_NONE);
            EXPECT_EQ(o.link.m_stamp2, PARTITION_STAMP_NONE);
        }
        EXPECT_EQ(p.m_cells.Count(), 0u);
        EXPECT_EQ(p.m_cells.m_alloc, 0u);
        EXPECT_EQ(p.m_result.m_alloc, 0u);
        EXPECT_EQ(p.m_tagPool.m_blockHead, nullptr);
        // The flag stays set after clearing, so it doesn't tell whether there is a grid. The
        // missing cells are what keeps the next update from filing.
        EXPECT_EQ(p.m_created, 1u);
        // A cleared partition files nothing until it is created again.
        PartitionUpdate(&p, &objects[0], World(6));
        EXPECT_EQ(TagCount(objects[0]), 0u);
        PartitionCreate(&p, World(6), 2);
        PartitionUpdate(&p, &objects[0], World(6));
        EXPECT_EQ(TagCount(objects[0]), 36u);
        PartitionRemoveAll(&p);
    }
}

// The first query covers the whole world and so sizes both arrays for the largest case. Later
// queries are no larger and must find that storage sufficient.
TEST(Partition, SteadyUpdatesAndQueriesAllocateNothing) {
    Part p;
    PartitionCreate(&p, World(10), 2);
    std::vector<Obj> objects(30);
    for (unsigned i = 0; i < objects.size(); ++i) {
        objects[i].id = i;
        PartitionUpdate(&p, &objects[i], CellsRect(10, i % 8, i % 7, i % 8 + 2, i % 7 + 3));
    }
    TArray<Obj *> found;
    PartitionGatherCells(&p, PartitionGetCellRect(&p, World(10)));
    PartitionGatherObjects(&p, &found);
    // Pointers and capacities are noted once everything is warm; a reallocation or a tag taken
    // from the pool would change them.
    const void * resultData = p.m_result.m_data;
    unsigned resultAlloc = p.m_result.m_alloc;
    void * freeHead = p.m_tagPool.m_freeHead;
    void * blockHead = p.m_tagPool.m_blockHead;
    const void * foundData = found.m_data;

    for (unsigned i = 0; i < objects.size(); ++i)
        PartitionUpdate(&p, &objects[i], CellsRect(10, i % 8, i % 7, i % 8 + 2, i % 7 + 3, 30.0f));
    for (const MathRect & q : { World(10), CellsRect(10, 1, 1, 5, 5), CellsRect(10, 7, 0, 10, 10) }) {
        // Empties the array but keeps its storage, which the check on foundData relies on.
        found.ArrayTruncate(0);
        PartitionGatherCells(&p, PartitionGetCellRect(&p, q));
        PartitionGatherObjects(&p, &found);
        EXPECT_EQ(p.m_result.m_data, resultData);
        EXPECT_EQ(p.m_result.m_alloc, resultAlloc);
        EXPECT_EQ(found.m_data, foundData);
    }
    EXPECT_EQ(p.m_tagPool.m_freeHead, freeHead);
    EXPECT_EQ(p.m_tagPool.m_blockHead, blockHead);
    PartitionRemoveAll(&p);
}

// A chunk has 16 >> level cells a side, and cells are shifted so that the centre chunk lands on
// window chunk 12. For x0 = 5 at level 2 around chunk 2 that is 5 - 2 * 4 + 12 * 4 = 45. In the
// fifth case x0 would be 0 - 320 + 192 = -128; it is clamped to 0 and x1 becomes 4, so the width
// is kept.
TEST(Partition, VisibilityWindowRects) {
    const struct {
        PartitionCellRect cells;
        PartitionChunk centre;
        unsigned level;
        PartitionCellRect window;
    } cases[] = {
        // Level 0: 16 cells a chunk. The centre chunk sits at window chunk 12.
        { { 80, 112, 96, 128 }, { 5, 7 }, 0, { 192, 192, 208, 208 } },
        { { 83, 113, 85, 120 }, { 5, 7 }, 0, { 195, 193, 197, 200 } },
        // Level 4: one cell a chunk.
        { { 3, 4, 6, 9 }, { 3, 4 }, 4, { 12, 12, 15, 17 } },
        // Level 2: 4 cells a chunk; x0 in chunk 1, x1 in chunk 3.
        { { 5, 0, 13, 2 }, { 2, 0 }, 2, { 45, 48, 53, 50 } },
        // The low corner below the window is clamped, the high corner moved
        // with it.
        { { 0, 0, 4, 2 }, { 20, 14 }, 0, { 0, 0, 4, 2 } },
        { { 1, 33, 3, 35 }, { 14, 0 }, 4, { 0, 45, 2, 47 } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.cells << " level " << c.level);
        EXPECT_EQ(PartitionVisWindowRect(c.cells, c.centre, c.level), c.window);
    }
}

namespace {

// A model of the filing: for each object its cell rect, for each cell its
// objects in order, kept by the filing rules from brute-force overlaps.
struct Model {
    // The world is used to clip, while the number of cells is given separately, because a world
    // that isn't a whole number of cells is rounded.
    MathRect world;
    float size;
    unsigned dimsX;
    unsigned dimsY;
    std::map<unsigned, PartitionCellRect> rects;
    // Row by row like the partition's own cells, with the ids in list order.
    std::vector<std::vector<unsigned>> cells;

    // Columns or rows whose cell overlaps [lo, hi] with positive length.
    static void Span (double lo, double hi, double origin, double size, unsigned dims, bool fromTop, uint32_t * first, uint32_t * last) {
        *first = dims;
        *last = 0;
        // Tries each cell instead of dividing, so that it shares no rounding with the code under
        // test. The bounds start as first = dims and last = 0, so a range without overlap comes
        // out empty.
        for (unsigned i = 0; i < dims; ++i) {
            // From the top, the origin is the upper edge and cell i reaches down to origin - (i +
            // 1) * size.
            double a = fromTop ? origin - (i + 1) * size : origin + i * size;
            double b = a + size;
            if (a < hi && b > lo) {
                *first = std::min(*first, i);
                *last = std::max(*last, i + 1);
            }
        }
    }

    PartitionCellRect RectOf (const MathRect & r) const {
        double x0 = std::max<double>(r.x0, world.x0), x1 = std::min<double>(r.x1, world.x1);
        double y0 = std::max<double>(r.y0, world.y0), y1 = std::min<double>(r.y1, world.y1);
        // Written as a negation so that a NaN bound, for which the comparisons are false, counts
        // as empty too.
        if (!(x0 < x1 && y0 < y1))
            return { 0, 0, 0, 0 };
        PartitionCellRect c;
        Span(x0, x1, world.x0, size, dimsX, false, &c.x0, &c.x1);
        Span(y0, y1, world.y1, size, dimsY, true, &c.y0, &c.y1);
        // A rect can lie inside the world and still miss the cells, in the strip left over when
        // the count was rounded down.
        if (c.x0 >= c.x1 || c.y0 >= c.y1)
            return { 0, 0, 0, 0 };
        return c;
    }

    // With the all-zero rect this is false for any cell, which is how the callers say that nothing
    // is to be kept.
    static bool Contains (const PartitionCellRect & r, unsigned x, unsigned y) {
        return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
    }

    // Skips the cells in keep and leaves the order of the other ids as it was.
    void Unfile (unsigned id, const PartitionCellRect & r, const PartitionCellRect & keep) {
        for (unsigned y = r.y0; y < r.y1; ++y)
            for (unsigned x = r.x0; x < r.x1; ++x)
                if (!Contains(keep, x, y))
                    std::erase(cells[y * dimsX + x], id);
    }

    void File (unsigned id, const PartitionCellRect & r, const PartitionCellRect & keep) {
        for (unsigned y = r.y0; y < r.y1; ++y)
            for (unsigned x = r.x0; x < r.x1; ++x)
                if (!Contains(keep, x, y))
                    cells[y * dimsX + x].push_back(id);
    }

    void Update (unsigned id, const MathRect & rect) {
        PartitionCellRect n = RectOf(rect);
        PartitionCellRect o = rects[id];
        // Has to come before the overlap is taken: an unchanged rect equals its own overlap and
        // would be refiled at the tail like a grown one.
        if (n.x0 == o.x0 && n.y0 == o.y0 && n.x1 == o.x1 && n.y1 == o.y1)
            return;
        PartitionCellRect none = { 0, 0, 0, 0 };
        PartitionCellRect keep = { std::max(n.x0, o.x0), std::max(n.y0, o.y0), std::min(n.x1, o.x1), std::min(n.y1, o.y1) };
        bool keepEmpty = keep.x0 >= keep.x1 || keep.y0 >= keep.y1;
        // An overlap equal to the old rect means the object grew. { 3, 3, 4, 4 } growing to { 2,
        // 2, 5, 5 } keeps nothing, while { 1, 1, 4, 3 } moving to { 2, 1, 5, 3 } keeps { 2, 1, 4,
        // 3 }.
        if (keepEmpty || (keep.x0 == o.x0 && keep.y0 == o.y0 && keep.x1 == o.x1 && keep.y1 == o.y1))
            keep = none;
        // Unfiling must come first. After growth the old cells are among the new ones, and erasing
        // afterwards would drop the id just filed there.
        Unfile(id, o, keep);
        File(id, n, keep);
        rects[id] = n;
    }

    void Remove (unsigned id) {
        Unfile(id, rects[id], { 0, 0, 0, 0 });
        rects[id] = { 0, 0, 0, 0 };
    }

    // Finds repeats by searching the list so far instead of by stamps, so a stamp error in the
    // partition can't hide in the model.
    std::vector<unsigned> Query (const MathRect & rect) const {
        PartitionCellRect q = RectOf(rect);
        std::vector<unsigned> ids;
        for (unsigned y = q.y0; y < q.y1; ++y)
            for (unsigned x = q.x0; x < q.x1; ++x)
                for (unsigned id : cells[y * dimsX + x])
                    if (std::find(ids.begin(), ids.end(), id) == ids.end())
                        ids.push_back(id);
        return ids;
    }
};

} // namespace

TEST(Partition, RandomFilingMatchesAModel) {
    // Worlds that are and are not whole numbers of cells; coordinates are
    // whole or half units at least half a unit from any cell border, so
    // the model's double arithmetic and the partition's floats agree.
    const struct {
        // The second world is 7.3 by 5.6 cells, which round to 7 and 6. The third is one unit
        // short of 3.5 cells wide and so rounds down to 3.
        MathRect world;
        unsigned tiles;
    } worlds[] = {
        { { -3072, -1536, -3072 + 12 * 192, -1536 + 9 * 192 }, 2 },
        { { 100, 200, 100 + 7.3f * 768, 200 + 5.6f * 768 }, 8 },
        { { 0, 0, 3.5f * 3072 - 1, 2.4f * 3072 }, 32 },
    };
    for (unsigned w = 0; w < std::size(worlds); ++w) {
        SCOPED_TRACE(testing::Message() << "world " << w);
        // A fixed seed per world, so a failing step comes up again on the same standard library;
        // the distributions may differ between libraries.
        std::mt19937 random(1234 + w);
        // Declared before the partition, which takes them out as it goes.
        std::vector<Obj> objects(60);
        Part p;
        PartitionCreate(&p, worlds[w].world, worlds[w].tiles);
        Model model;
        model.world = worlds[w].world;
        model.size = worlds[w].tiles * 96.0f;
        // Taken from the partition, so this test compares the filing and not the number of cells,
        // which the tests above check.
        model.dimsX = p.m_dims.x;
        model.dimsY = p.m_dims.y;
        model.cells.resize(model.dimsX * model.dimsY);

        const MathRect & wr = worlds[w].world;
        // Reaches 400 units past the world on both sides, so that some rects are clipped and some
        // miss it altogether.
        auto coordinate = [&] (float lo, float hi) {
            std::uniform_int_distribution<int> d((int)lo - 400, (int)hi + 400);
            return (float)d(random) + 0.25f;
        };
        auto randomRect = [&] {
            float x0 = coordinate(wr.x0, wr.x1), y0 = coordinate(wr.y0, wr.y1);
            // Up to three cell edges long, and 0 is allowed, which gives a rect without area that
            // must not be filed.
            std::uniform_int_distribution<int> extent(0, (int)(model.size * 3));
            return MathRect{ x0, y0, x0 + extent(random), y0 + extent(random) };
        };

        std::vector<Obj *> all;
        // The rect last asked for, kept even when it missed the grid. A removal doesn't reset it,
        // so a later small move brings the object back near its old place.
        std::vector<MathRect> placed(objects.size());
        for (unsigned i = 0; i < objects.size(); ++i) {
            objects[i].id = i;
            all.push_back(&objects[i]);
            model.rects[i] = { 0, 0, 0, 0 };
        }
        std::uniform_int_distribution<unsigned> pick(0, (unsigned)objects.size() - 1);
        // Of ten equally likely values 0 removes, 1 to 4 shift by up to a cell, 5 and 6 grow or
        // shrink, and 7 to 9 place the object afresh. Small changes are favoured because they
        // exercise the overlap rules.
        std::uniform_int_distribution<int> action(0, 9);
        for (unsigned step = 0; step < 1500; ++step) {
            unsigned id = pick(random);
            int a = action(random);
            MathRect r;
            if (a == 0) {
                PartitionRemove(&p, &objects[id]);
                model.Remove(id);
            } else {
                if (a <= 4) {
                    // Move a little.
                    std::uniform_int_distribution<int> shift((int)-model.size, (int)model.size);
                    MathRect & old = placed[id];
                    float dx = (float)shift(random), dy = (float)shift(random);
                    r = { old.x0 + dx, old.y0 + dy, old.x1 + dx, old.y1 + dy };
                } else if (a <= 6) {
                    // Grow or shrink around the centre.
                    std::uniform_int_distribution<int> grow((int)-model.size, (int)model.size);
                    MathRect & old = placed[id];
                    // A negative value larger than half the width turns the rect inside out, which
                    // must file nothing; a later growth can turn it back.
                    float g = (float)grow(random);
                    r = { old.x0 - g, old.y0 - g, old.x1 + g, old.y1 + g };
                } else {
                    r = randomRect();
                }
                placed[id] = r;
                PartitionUpdate(&p, &objects[id], r);
                model.Update(id, r);
            }
            ASSERT_EQ(CellRectOf(objects[id]), model.rects[id]) << "step " << step;
            // The full comparison of lists is slow, so it runs every 25th step and then at each of
            // the last 49.
            if (step % 25 == 0 || step > 1450) {
                ExpectFiled(p, all);
                for (unsigned y = 0; y < model.dimsY; ++y)
                    for (unsigned x = 0; x < model.dimsX; ++x)
                        ASSERT_EQ(CellIds(p, x, y), model.cells[y * model.dimsX + x]) << "step " << step << " cell " << x << ", " << y;
            }
            if (step % 5 == 0) {
                MathRect q = randomRect();
                // Compares the order as well as the set of ids, so it also depends on the lists
                // being in the right order.
                EXPECT_EQ(Query(p, q), model.Query(q)) << "step " << step;
            }
            // A fatal failure inside ExpectFiled returns from that helper alone, so the loop has
            // to stop here by itself.
            if (HasFatalFailure())
                return;
        }
        PartitionRemoveAll(&p);
    }
}

namespace {

// A row is 4 words of 32 bits, so wx must stay below 128. Bit (49, 49) is word 49 * 4 + 1 = 197,
// bit 17.
void SetBit (std::vector<uint32_t> & mask, unsigned wx, unsigned wy) {
    mask[wy * 4 + wx / 32] |= 1u << (wx & 31);
}

} // namespace

TEST(Partition, GathersTheVisibleCellsNearAPoint) {
    // Cells of 8 tiles (visibility level 2): 8 x 8 over two chunks a side.
    Part p;
    // Cells are 8 * 96 = 768 units, so 6144 units make 8 a side. The circle at x = 1152 sits 1.5
    // cells in, hence column 1, and its y is written as a distance from the top to give the row
    // the same way.
    PartitionCreate(&p, { 0, 0, 6144, 6144 }, 8);
    Obj a(1), b(2), c(3);
    PartitionUpdateCircle(&p, &a, { 1152, 6144 - 1152 }, 10); // cell (1, 1)
    PartitionUpdateCircle(&p, &b, { 1920, 6144 - 1152 }, 10); // cell (2, 1)
    PartitionUpdateCircle(&p, &c, { 4224, 6144 - 4224 }, 10); // cell (5, 5)
    // Level 2 masks: rows of 4 words over 100 x 100 bits; the map's first
    // chunk is window chunk 12, so cell (x, y) is bit (x + 48, y + 48).
    std::vector<uint32_t> mask0(400), mask1(400);
    SetBit(mask0, 49, 49);
    SetBit(mask1, 49, 49);
    SetBit(mask1, 50, 49);
    SetBit(mask0, 51, 51); // an empty cell
    SetBit(mask0, 53, 53); // beyond the radius
    // Around cell (1, 1) a radius of 3 ends before cell 4, so (5, 5) is too far, and (3, 3) is in
    // range but holds no object.
    PartitionGatherVisibleCells(&p, { 1152, 6144 - 1152 }, 2, 3, mask0.data(), mask1.data());
    ASSERT_EQ(p.m_result.Count(), 2u);
    EXPECT_EQ(p.m_result[0], &CellAt(p, 1, 1));
    // The user word tells which masks showed the cell: 1 for the first and 2 for the second, so 3
    // here for both and 2 for the next cell.
    EXPECT_EQ(p.m_result[0]->m_user, 3u);
    EXPECT_EQ(p.m_result[1], &CellAt(p, 2, 1));
    EXPECT_EQ(p.m_result[1]->m_user, 2u);
    // A radius of 1 holds the point's cell and the one before it.
    PartitionGatherVisibleCells(&p, { 1152, 6144 - 1152 }, 2, 1, mask0.data(), mask1.data());
    // Columns and rows from 1 - 1 up to but not including 1 + 1, which leaves out cell (2, 1).
    ASSERT_EQ(p.m_result.Count(), 1u);
    EXPECT_EQ(p.m_result[0], &CellAt(p, 1, 1));
    // A point off the map is clamped onto it; no masks, no cells.
    PartitionGatherVisibleCells(&p, { -5000, 90000 }, 2, 8, nullptr, nullptr);
    EXPECT_EQ(p.m_result.Count(), 0u);
    PartitionGatherVisibleCells(&p, { -5000, 90000 }, 2, 8, mask0.data(), nullptr);
    // Clamped to the top left, the radius of 8 spans the whole grid. Cell (2, 1) is missing
    // because just the second mask shows it, and that one is null here.
    ASSERT_EQ(p.m_result.Count(), 2u);
    EXPECT_EQ(p.m_result[1], &CellAt(p, 5, 5));
    PartitionRemoveAll(&p);
}
