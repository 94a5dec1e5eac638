// The spatial partition: which objects lie near a rect.
//
// A grid of square cells lies over a world rect; every object is filed into
// each cell its rect touches, through one pooled tag per object and cell.
// The tag sits both in the object's own tag list and in the cell's list, so
// an object that moves is refiled by the strips of cells it left and
// entered, and a query walks the non-empty cells of a cell rect and then
// their objects, each once.
//
// The cell edge is a whole number of map tiles (96 world units), 2 to 32
// tiles: the smallest cell is the area of one map visibility bit. Rows run
// from the top of the world rect (its y1) downwards: cell (column c, row r)
// covers x0 + c * size to x0 + (c + 1) * size and y1 - (r + 1) * size to
// y1 - r * size. Cell coordinates are kept in bytes, so a grid has at most
// 255 cells a side.
//
// Each object embeds an IPartition::Link at a byte offset the owner sets
// once; one partition holds one kind of object. A partition belongs to the
// thread of its owner and takes no lock.
//
// Usual order: PartitionInit (or construction), set m_objectOffset and
// m_stamp, PartitionCreate; per object PartitionUpdate as it moves and
// PartitionRemove when it goes; per query PartitionGetCellRect,
// PartitionGatherCells, then PartitionGatherObjects or the owner's own walk
// of m_result; at the end PartitionRemoveAll and PartitionClear.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "base/rtl/math.h"

#include <cstddef>
#include <cstdint>

// Map visibility: a bit covers 2 x 2 tiles at its finest level, and the
// mask has five levels. A cell edge in tiles lies in
// [PARTITION_MIN_CELL_TILES, PARTITION_MAX_CELL_TILES] and is a power of two.
constexpr unsigned MAP_VIS_TILES_PER_BIT_XY = 2;
constexpr unsigned MAP_VIS_TILES_PER_BIT_XY_LOG2 = 1;
constexpr unsigned MAP_VIS_MIP_LEVELS = 5;
constexpr float PARTITION_TILE_UNITS = 96.0f;
constexpr unsigned PARTITION_MIN_CELL_TILES = MAP_VIS_TILES_PER_BIT_XY;
constexpr unsigned PARTITION_MAX_CELL_TILES = (1u << (MAP_VIS_TILES_PER_BIT_XY_LOG2 + MAP_VIS_MIP_LEVELS)) / 2;
// Cells per side are below this.
constexpr unsigned PARTITION_MAX_DIMS = 256;

constexpr uint32_t PARTITION_STAMP_NONE = 0xFFFFFFFF;
constexpr unsigned PARTITION_RESULT_GROWTH = 64;

// A rect of cells, half-open: columns x0 .. x1 - 1, rows y0 .. y1 - 1.
struct PartitionCellRect {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

struct PartitionDims {
    uint32_t x;
    uint32_t y;
};

// A chunk of the map by column and row.
struct PartitionChunk {
    int x;
    int y;
};

struct IPartition {
    struct Tag;

    // An object's own part of its filing.
    struct Link {
        // The object's tags, through Tag::m_objectLink.
        TList<Tag> m_tags;
        // Half-open, in cells; all 0 while the object is in no cell.
        uint8_t m_cellRect[4];
        // The partition's stamp at the last object gather that returned
        // this object; PARTITION_STAMP_NONE while it is in no cell.
        uint32_t m_stamp;
        // A second gather stamp of the owner's; the partition only sets it
        // to PARTITION_STAMP_NONE while the object is in no cell.
        uint32_t m_stamp2;

        Link();
        Link(const Link &) = delete;
        Link & operator= (const Link &) = delete;
        // The object must have left the partition.
        ~Link();
    };

    struct Cell {
        // The cell's tags, through Tag::m_cellLink, in filing order.
        TList<Tag> m_tags;
        // The cell's world rect.
        MathRect m_rect;
        // Written by the owner's visibility gathers (1: in the first mask,
        // 2: in the second, 3: in both, 0: neither).
        uint32_t m_user;

        Cell();
    };

    // One object in one cell; pooled.
    struct Tag {
        void * m_object;
        uint8_t m_column;
        uint8_t m_row;
        TLink<Tag> m_objectLink;
        TLink<Tag> m_cellLink;
    };

    uint32_t m_created;
    // Cells per row and number of rows.
    PartitionDims m_dims;
    // 1 / cell size.
    float m_invCellSize;
    // The valid cell range, {0, 0, m_dims.x, m_dims.y}.
    PartitionCellRect m_clip;
    MathRect m_world;
    // m_dims.x * m_dims.y cells, row-major.
    TFArray<Cell> m_cells;
    TPool<Tag> m_tagPool;
    // Byte offset of the Link inside every object held.
    unsigned m_objectOffset;
    // The non-empty cells found by PartitionGatherCells.
    TArray<Cell *> m_result;
    // Incremented by every object gather.
    uint32_t m_stamp;

    IPartition();
    IPartition(const IPartition &) = delete;
    IPartition & operator= (const IPartition &) = delete;
    // Tears the partition down as PartitionClear does.
    ~IPartition();
};

// A partition of objects of type T.
template <class T>
struct TPartition : IPartition {};

constexpr unsigned PARTITION_OFFSET_UNSET = 0xFFFFFFFF;

// Resets the record: not created, no cells, no tags, an empty result. The
// owner then sets m_objectOffset and m_stamp.
void PartitionInit (IPartition * partition);

// Builds the grid over world with cells of chunkTilesXy tiles (a power of
// two from 2 to 32; anything else is the caller's mistake). A partition
// created before is emptied first. m_dims is the world size rounded to the
// nearest cell. A world rect that is inverted, not finite or 256 cells a
// side or more is logged and gives an empty grid: no cells and an empty
// world rect, so updates file nothing and gathers find nothing.
void PartitionCreate (IPartition * partition, const MathRect & world, unsigned chunkTilesXy);

// The cells that rect overlaps with positive area once clipped to the
// world rect: the low corner rounded down, the high corner up (so it may
// reach past m_dims where the world rect is not a whole number of cells).
// {0, 0, 0, 0} when the clipped rect is empty.
PartitionCellRect PartitionGetCellRect (const IPartition * partition, const MathRect & rect);

// Fills m_result with the non-empty cells of cells clipped to the grid,
// row by row from the top, left to right.
void PartitionGatherCells (IPartition * partition, const PartitionCellRect & cells);

// Files object into every cell that rect touches (clipped to the grid); a
// rect that misses the world takes it out of every cell. An unchanged cell
// rect touches nothing; a move relinks only the strips that changed.
void PartitionUpdate (IPartition * partition, void * object, const MathRect & rect);

// PartitionUpdate with the square of half-edge radius around centre.
void PartitionUpdateCircle (IPartition * partition, void * object, const MathVec2 & centre, float radius);

// Takes object out of every cell.
void PartitionRemove (IPartition * partition, void * object);

// Takes every object out of every cell; the grid stays.
void PartitionRemoveAll (IPartition * partition);

// Takes every object out, then frees the result, the cells and the tag
// pool. The grid becomes empty; m_created stays, and PartitionCreate may
// build a new grid.
void PartitionClear (IPartition * partition);

// The next gather stamp: m_stamp incremented. When it would reach
// PARTITION_STAMP_NONE, every filed object's stamp is reset and counting
// starts again at 0, so no object holds the new stamp before it is seen.
// Owners that walk m_result themselves take their stamp from here.
uint32_t IPartitionNextStamp (IPartition * partition);

// Maps a cell rect onto the owners' visibility window of 25 x 25 chunks
// centred on centreChunk, at the visibility level whose bits are cells of
// this partition. The low corner is clamped at 0 and the high corner moved
// with it, so the rect keeps its size.
PartitionCellRect PartitionVisWindowRect (const PartitionCellRect & cells, const PartitionChunk & centreChunk, unsigned level);

// Fills m_result with the non-empty cells within radius cells of point
// (radius before the point's cell, radius - 1 after it) whose bit is set in
// either visibility mask of the level (rows of ((400 >> level) + 31) / 32
// words over the 25 x 25 chunks around the point's chunk), and sets each
// one's m_user to 1 (mask 0), 2 (mask 1) or 3 (both). The partition's cell
// edge is 2 << level tiles. A null mask has no bits.
void PartitionGatherVisibleCells (IPartition * partition, const MathVec2 & point, unsigned level, unsigned radius, const uint32_t * mask0, const uint32_t * mask1);

inline IPartition::Link * IPartitionLinkOf (const IPartition * partition, void * object) {
    return reinterpret_cast<IPartition::Link *>(static_cast<uint8_t *>(object) + partition->m_objectOffset);
}

// After PartitionGatherCells: appends each object of the gathered cells to
// objects once, in the order first met.
template <class T>
void PartitionGatherObjects (TPartition<T> * partition, TArray<T *> * objects) {
    uint32_t stamp = IPartitionNextStamp(partition);
    for (IPartition::Cell * cell : partition->m_result) {
        for (IPartition::Tag * tag = cell->m_tags.Head(); tag; tag = cell->m_tags.ListNext(tag)) {
            IPartition::Link * link = IPartitionLinkOf(partition, tag->m_object);
            if (link->m_stamp == stamp)
                continue;
            link->m_stamp = stamp;
            objects->ArrayAdd(static_cast<T *>(tag->m_object));
        }
    }
}
