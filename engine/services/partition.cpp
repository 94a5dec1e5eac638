// The spatial partition's grid, filing and gathers.
#include "engine/services/partition.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>
#include <new>

using Tag = IPartition::Tag;
using Cell = IPartition::Cell;
using Link = IPartition::Link;

namespace {

// A cell rect in the bytes an object keeps.
struct ByteRect {
    uint8_t x0;
    uint8_t y0;
    uint8_t x1;
    uint8_t y1;
};

const char s_tagType[] = "IPartition::Tag";

bool IsEmpty (const ByteRect & r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

bool Equal (const ByteRect & a, const ByteRect & b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

ByteRect GetRect (const Link * link) {
    return { link->m_cellRect[0], link->m_cellRect[1], link->m_cellRect[2], link->m_cellRect[3] };
}

void SetRect (Link * link, const ByteRect & r) {
    link->m_cellRect[0] = r.x0;
    link->m_cellRect[1] = r.y0;
    link->m_cellRect[2] = r.x1;
    link->m_cellRect[3] = r.y1;
}

// The object is in no cell.
void ResetLink (Link * link) {
    SetRect(link, { 0, 0, 0, 0 });
    link->m_stamp = PARTITION_STAMP_NONE;
    link->m_stamp2 = PARTITION_STAMP_NONE;
}

// The intersection of rect with the world rect. Written so that a NaN
// coordinate survives into the result, which then reads as empty.
MathRect Intersect (const MathRect & rect, const MathRect & world) {
    return {
        rect.x0 < world.x0 ? world.x0 : rect.x0,
        rect.y0 < world.y0 ? world.y0 : rect.y0,
        rect.x1 > world.x1 ? world.x1 : rect.x1,
        rect.y1 > world.y1 ? world.y1 : rect.y1,
    };
}

bool HasArea (const MathRect & r) {
    return r.x0 < r.x1 && r.y0 < r.y1;
}

// Cells of an intersection that has area.
PartitionCellRect CellRectOf (const IPartition * p, const MathRect & i) {
    const MathRect & w = p->m_world;
    float inv = p->m_invCellSize;
    return {
        MathFloorPositive((i.x0 - w.x0) * inv),
        MathFloorPositive((w.y1 - i.y1) * inv),
        MathCeilPositive((i.x1 - w.x0) * inv),
        MathCeilPositive((w.y1 - i.y0) * inv),
    };
}

PartitionCellRect Clip (const PartitionCellRect & r, const PartitionCellRect & clip) {
    return {
        r.x0 > clip.x0 ? r.x0 : clip.x0,
        r.y0 > clip.y0 ? r.y0 : clip.y0,
        r.x1 < clip.x1 ? r.x1 : clip.x1,
        r.y1 < clip.y1 ? r.y1 : clip.y1,
    };
}

Cell * CellAt (IPartition * p, unsigned column, unsigned row) {
    return p->m_cells.Ptr() + row * p->m_dims.x + column;
}

void FreeTag (IPartition * p, Tag * tag) {
    tag->m_objectLink.LinkUnlink();
    tag->m_cellLink.LinkUnlink();
    p->m_tagPool.PoolFree(tag);
}

// Files the object into every cell of r, at the tail of each list.
void PartitionAddRect (IPartition * p, void * object, Link * link, unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
    for (unsigned row = y0; row < y1; ++row) {
        for (unsigned column = x0; column < x1; ++column) {
            Tag * tag = new (p->m_tagPool.PoolAlloc(sizeof(Tag), s_tagType)) Tag;
            tag->m_object = object;
            tag->m_column = (uint8_t)column;
            tag->m_row = (uint8_t)row;
            link->m_tags.ListLinkTail(tag);
            CellAt(p, column, row)->m_tags.ListLinkTail(tag);
        }
    }
}

// Takes the object's tags in the cells of r (the caller records its new
// cell rect).
void PartitionRemoveRect (IPartition * p, Link * link, unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
    for (Tag * tag = link->m_tags.Head(); tag;) {
        Tag * next = link->m_tags.ListNext(tag);
        if (tag->m_column >= x0 && tag->m_column < x1 && tag->m_row >= y0 && tag->m_row < y1)
            FreeTag(p, tag);
        tag = next;
    }
}

// Takes every tag of the object, and resets its record.
void RemoveObject (IPartition * p, Link * link) {
    ResetLink(link);
    while (Tag * tag = link->m_tags.Head())
        FreeTag(p, tag);
}

// Takes every tag of every cell, resetting each object's record.
void RemoveEverything (IPartition * p) {
    for (Cell & cell : p->m_cells) {
        while (Tag * tag = cell.m_tags.Head()) {
            ResetLink(IPartitionLinkOf(p, tag->m_object));
            FreeTag(p, tag);
        }
    }
}

// Cells along one side of the world, or a value of PARTITION_MAX_DIMS or
// more when the side cannot be gridded.
unsigned SideCells (float low, float high, float inv) {
    float cells = (high - low) * inv;
    if (!std::isfinite(low) || !std::isfinite(high) || !(cells >= 0.0f) || !(cells < (float)PARTITION_MAX_DIMS))
        return PARTITION_MAX_DIMS;
    return MathRoundPositive(cells);
}

} // namespace

IPartition::Link::Link()
    : m_tags(offsetof(Tag, m_objectLink)), m_cellRect{ 0, 0, 0, 0 }, m_stamp(PARTITION_STAMP_NONE), m_stamp2(PARTITION_STAMP_NONE) {}

IPartition::Link::~Link() {
    ASSERT(!m_tags.Head());
}

IPartition::Cell::Cell()
    : m_tags(offsetof(Tag, m_cellLink)), m_rect{ 0, 0, 0, 0 }, m_user(0) {}

IPartition::IPartition()
    : m_created(0), m_dims{ 0, 0 }, m_invCellSize(0), m_clip{ 0, 0, 0, 0 }, m_world{ 0, 0, 0, 0 },
      m_objectOffset(PARTITION_OFFSET_UNSET), m_result(PARTITION_RESULT_GROWTH), m_stamp(0) {}

IPartition::~IPartition() {
    PartitionClear(this);
}

void PartitionInit (IPartition * partition) {
    PartitionClear(partition);
    partition->m_created = 0;
    partition->m_invCellSize = 0;
    partition->m_tagPool.PoolInit();
    partition->m_result.m_growth = PARTITION_RESULT_GROWTH;
    partition->m_objectOffset = PARTITION_OFFSET_UNSET;
    partition->m_stamp = 0;
}

void PartitionCreate (IPartition * partition, const MathRect & world, unsigned chunkTilesXy) {
    ASSERT(MathIsPow2(chunkTilesXy));
    ASSERT(chunkTilesXy >= MAP_VIS_TILES_PER_BIT_XY);
    ASSERT(chunkTilesXy < (1 << (MAP_VIS_TILES_PER_BIT_XY_LOG2 + MAP_VIS_MIP_LEVELS)));

    float size = (float)chunkTilesXy * PARTITION_TILE_UNITS;
    if (partition->m_created)
        PartitionRemoveAll(partition);
    else
        partition->m_created = 1;

    float inv = 1.0f / size;
    unsigned dimsX = SideCells(world.x0, world.x1, inv);
    unsigned dimsY = SideCells(world.y0, world.y1, inv);
    MathRect rect = world;
    if (dimsX >= PARTITION_MAX_DIMS || dimsY >= PARTITION_MAX_DIMS) {
        // The rect comes from map data: a bad one leaves an empty grid.
        LogMsg(2, "Partition: bad world rect (%g, %g, %g, %g) for cells of %u tiles", world.x0, world.y0, world.x1, world.y1, chunkTilesXy);
        dimsX = 0;
        dimsY = 0;
        rect = { 0, 0, 0, 0 };
    }
    partition->m_world = rect;
    partition->m_invCellSize = inv;
    partition->m_dims = { dimsX, dimsY };
    partition->m_clip = { 0, 0, dimsX, dimsY };

    // Kept cells may have moved with the storage, and an empty list head
    // points at itself: every list starts again where it now lies (all are
    // empty here).
    unsigned count = dimsX * dimsY;
    partition->m_cells.ArraySetAlloc(count, count);
    for (Cell & cell : partition->m_cells)
        cell.m_tags.ListInit(offsetof(Tag, m_cellLink));

    // Positions accumulate in single precision, row by row from the top.
    Cell * cell = partition->m_cells.Ptr();
    float top = rect.y1;
    for (unsigned row = 0; row < dimsY; ++row) {
        float x = rect.x0;
        float bottom = top - size;
        for (unsigned column = 0; column < dimsX; ++column, ++cell) {
            cell->m_rect.x0 = x;
            x += size;
            cell->m_rect.x1 = x;
            cell->m_rect.y0 = bottom;
            cell->m_rect.y1 = top;
        }
        top = bottom;
    }
}

PartitionCellRect PartitionGetCellRect (const IPartition * partition, const MathRect & rect) {
    MathRect i = Intersect(rect, partition->m_world);
    if (!HasArea(i))
        return { 0, 0, 0, 0 };
    return CellRectOf(partition, i);
}

void PartitionGatherCells (IPartition * partition, const PartitionCellRect & cells) {
    ASSERT(partition->m_created);
    PartitionCellRect r = Clip(cells, partition->m_clip);
    partition->m_result.ArrayTruncate(0);
    if (r.x0 >= r.x1 || r.y0 >= r.y1)
        return;
    for (unsigned row = r.y0; row < r.y1; ++row) {
        Cell * cell = CellAt(partition, r.x0, row);
        for (unsigned column = r.x0; column < r.x1; ++column, ++cell) {
            if (cell->m_tags.Head())
                partition->m_result.ArrayAdd(cell);
        }
    }
}

void PartitionUpdate (IPartition * partition, void * object, const MathRect & rect) {
    ASSERT(partition->m_created);
    ASSERT(partition->m_objectOffset != PARTITION_OFFSET_UNSET);
    MathRect i = Intersect(rect, partition->m_world);
    if (!HasArea(i)) {
        PartitionRemove(partition, object);
        return;
    }

    // Where the world rect is not a whole number of cells its last strip
    // lies past the grid: the cell rect is clipped to the grid, so that
    // every cell filed exists and fits in a byte.
    PartitionCellRect c = Clip(CellRectOf(partition, i), partition->m_clip);
    ByteRect n = { 0, 0, 0, 0 };
    if (c.x0 < c.x1 && c.y0 < c.y1)
        n = { (uint8_t)c.x0, (uint8_t)c.y0, (uint8_t)c.x1, (uint8_t)c.y1 };

    Link * link = IPartitionLinkOf(partition, object);
    ByteRect o = GetRect(link);
    if (Equal(n, o))
        return;

    ByteRect keep = {
        n.x0 > o.x0 ? n.x0 : o.x0,
        n.y0 > o.y0 ? n.y0 : o.y0,
        n.x1 < o.x1 ? n.x1 : o.x1,
        n.y1 < o.y1 ? n.y1 : o.y1,
    };
    if (IsEmpty(keep) || Equal(keep, o)) {
        // Nothing to keep, or the new rect holds the old one: the object is
        // filed afresh at the tail of every cell.
        if (!IsEmpty(o))
            PartitionRemove(partition, object);
        if (!IsEmpty(n))
            PartitionAddRect(partition, object, link, n.x0, n.y0, n.x1, n.y1);
    } else {
        // Keep the tags in the overlap: drop the rest of the old rect, then
        // add the rest of the new one, each in four strips (left and right
        // over the rect's rows, above and below within the overlap's
        // columns).
        PartitionRemoveRect(partition, link, o.x0, o.y0, keep.x0, o.y1);
        PartitionRemoveRect(partition, link, keep.x1, o.y0, o.x1, o.y1);
        PartitionRemoveRect(partition, link, keep.x0, o.y0, keep.x1, keep.y0);
        PartitionRemoveRect(partition, link, keep.x0, keep.y1, keep.x1, o.y1);
        PartitionAddRect(partition, object, link, n.x0, n.y0, keep.x0, n.y1);
        PartitionAddRect(partition, object, link, keep.x1, n.y0, n.x1, n.y1);
        PartitionAddRect(partition, object, link, keep.x0, n.y0, keep.x1, keep.y0);
        PartitionAddRect(partition, object, link, keep.x0, keep.y1, keep.x1, n.y1);
    }
    SetRect(link, n);
}

void PartitionUpdateCircle (IPartition * partition, void * object, const MathVec2 & centre, float radius) {
    PartitionUpdate(partition, object, { centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius });
}

void PartitionRemove (IPartition * partition, void * object) {
    ASSERT(partition->m_created);
    RemoveObject(partition, IPartitionLinkOf(partition, object));
}

void PartitionRemoveAll (IPartition * partition) {
    if (partition->m_created)
        RemoveEverything(partition);
}

void PartitionClear (IPartition * partition) {
    partition->m_result.ArraySetAlloc(0, 0);
    // Tags live in the pool: they leave every list before it goes.
    RemoveEverything(partition);
    partition->m_cells.ArraySetAlloc(0, 0);
    partition->m_tagPool.PoolDestroy();
    partition->m_dims = { 0, 0 };
    partition->m_clip = { 0, 0, 0, 0 };
    partition->m_world = { 0, 0, 0, 0 };
}

uint32_t IPartitionNextStamp (IPartition * partition) {
    if (++partition->m_stamp == PARTITION_STAMP_NONE) {
        for (Cell & cell : partition->m_cells) {
            for (Tag * tag = cell.m_tags.Head(); tag; tag = cell.m_tags.ListNext(tag))
                IPartitionLinkOf(partition, tag->m_object)->m_stamp = PARTITION_STAMP_NONE;
        }
        partition->m_stamp = 0;
    }
    return partition->m_stamp;
}

PartitionCellRect PartitionVisWindowRect (const PartitionCellRect & cells, const PartitionChunk & centreChunk, unsigned level) {
    ASSERT(level < MAP_VIS_MIP_LEVELS);
    int shift = (int)(MAP_VIS_MIP_LEVELS - 1 - level);
    int mask = (1 << shift) - 1;
    auto window = [&] (uint32_t c, int centre) {
        int value = (int)c;
        return (value & mask) + (((value >> shift) - centre + 12) * (1 << shift));
    };
    int x0 = window(cells.x0, centreChunk.x);
    int y0 = window(cells.y0, centreChunk.y);
    int x1 = window(cells.x1, centreChunk.x);
    int y1 = window(cells.y1, centreChunk.y);
    if (x0 < 0) {
        x1 -= x0;
        x0 = 0;
    }
    if (y0 < 0) {
        y1 -= y0;
        y0 = 0;
    }
    return { (uint32_t)x0, (uint32_t)y0, (uint32_t)x1, (uint32_t)y1 };
}

void PartitionGatherVisibleCells (IPartition * partition, const MathVec2 & point, unsigned level, unsigned radius, const uint32_t * mask0, const uint32_t * mask1) {
    ASSERT(partition->m_created);
    ASSERT(level < MAP_VIS_MIP_LEVELS);
    partition->m_result.ArrayTruncate(0);
    const MathRect & world = partition->m_world;
    if (!partition->m_cells.Count() || !(world.x1 > world.x0) || !(world.y1 > world.y0))
        return;
    float x = std::clamp(point.x, world.x0, std::max(world.x0, world.x1 - 1));
    float y = std::clamp(point.y, world.y0, std::max(world.y0, world.y1 - 1));
    unsigned tileColumn = MathFloorPositive((x - world.x0) / PARTITION_TILE_UNITS);
    unsigned tileRow = MathFloorPositive((world.y1 - y) / PARTITION_TILE_UNITS);
    PartitionChunk centre = { (int)(tileColumn / 32), (int)(tileRow / 32) };
    int c = (int)(tileColumn >> (level + 1));
    int r = (int)(tileRow >> (level + 1));
    const PartitionCellRect & clip = partition->m_clip;
    int x0 = std::max({ c - (int)radius, 0, (int)clip.x0 });
    int y0 = std::max({ r - (int)radius, 0, (int)clip.y0 });
    int x1 = std::min({ c + (int)radius, (int)clip.x1, (int)partition->m_dims.x });
    int y1 = std::min({ r + (int)radius, (int)clip.y1, (int)partition->m_dims.y });
    if (x0 >= x1 || y0 >= y1)
        return;
    PartitionCellRect cells = { (uint32_t)x0, (uint32_t)y0, (uint32_t)x1, (uint32_t)y1 };
    PartitionCellRect window = PartitionVisWindowRect(cells, centre, level);
    const unsigned rowWords = ((400u >> level) + 31) / 32;
    const unsigned windowBits = 400u >> level;
    for (uint32_t row = cells.y0, wy = window.y0; row < cells.y1; ++row, ++wy) {
        for (uint32_t column = cells.x0, wx = window.x0; column < cells.x1; ++column, ++wx) {
            uint32_t user = 0;
            if (wx < windowBits && wy < windowBits) {
                unsigned word = wy * rowWords + wx / 32;
                uint32_t bit = 1u << (wx & 31);
                if (mask0 && (mask0[word] & bit))
                    user |= 1;
                if (mask1 && (mask1[word] & bit))
                    user |= 2;
            }
            if (!user)
                continue;
            IPartition::Cell & cell = partition->m_cells[row * partition->m_dims.x + column];
            if (!cell.m_tags.Head())
                continue;
            cell.m_user = user;
            partition->m_result.ArrayAdd(&cell);
        }
    }
}
