// The scratch records of combining part geometries: the combine table,
// one combo per output geoset, the vertex groups of a combo with their
// copy runs, and the seam vertices. How they start and end lives here;
// what the combine keeps in them is the combine's own business.
//
// The small records come from pools tagged with their type names. The
// pools are shared by every combine of the process: a combine holds the
// lock of IMdlCombineLock for its whole run and empties the pools at its
// end (IMdlCombinePoolsDestroy).
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/list.h"

#include <cstdint>
#include <mutex>

struct ModelGeom;
struct ComboSet;

namespace MdlCombine {

constexpr unsigned TABLE_SLOTS = 8;
constexpr unsigned MAX_TRANSFORM_IDS = 4;
constexpr uint32_t GROUP_FLAG_VERTICES = 1;
constexpr uint32_t GROUP_FLAG_CLOTH = 2;
constexpr unsigned TEXTURE_SLOTS = 6;

// A run of consecutive source vertices that share one group.
struct CopyVertex {
    TLink<CopyVertex> m_link;
    uint32_t vertexCount;
    const uint8_t * srcVertex;
    uint32_t srcIndex;
    uint32_t srcGeoset;
    // The run is one seam vertex.
    bool seamVert;
};

// A vertex group of a combo: its transforms ascending and the runs of
// vertices copied into it. Keyed by the xor-rotate key of its transforms.
struct GroupData {
    THashLink<GroupData> m_link;
    uint32_t m_key;
    uint32_t flags;
    // The group's number in its combo (-1 until numbered).
    uint32_t index;
    uint32_t transformCount;
    uint32_t transforms[MAX_TRANSFORM_IDS];
    TList<CopyVertex> copies;

    uint32_t GetKey () const { return m_key; }
};

// The group of one copy of a seam vertex (its transforms as the part
// names them).
struct SeamGroup {
    TLink<SeamGroup> m_link;
    uint32_t count;
    uint32_t ids[MAX_TRANSFORM_IDS];
};

// One output vertex of a seam vertex in one combo: the first copy's
// output index; every later copy with equal texture coordinates is
// welded onto it.
struct SeamCopyCmd {
    TLink<SeamCopyCmd> m_link;
    const ComboSet * combo;
    uint32_t vertex;
};

// One distinct seam key met in the pieces: the key's two words (its
// third word is the hash value of the seam table), the position and
// normal of the first copy met, its copies' output vertices and groups,
// and, once settled, the transforms every copy is bound to (count 0:
// each copy keeps its own group).
struct SeamVertex {
    uint32_t key[2];
    THashLink<SeamVertex> m_link;
    TList<SeamCopyCmd> copyCmds;
    TList<SeamGroup> seamGroups;
    uint8_t position[12];
    uint8_t normal[12];
    bool hasNormal;
    // The weight of the welded normal; the combine keeps the first copy's
    // normal as it stands, so the weight stays 1.
    float weight;
    uint32_t mergedCount;
    uint32_t merged[MAX_TRANSFORM_IDS];

    uint64_t GetKey () const { return (uint64_t)key[0] << 32 | key[1]; }
};

// A texture or material file name of the result: its index in the
// result's table. Keyed by the case-insensitive hash of the name.
struct PathEntry {
    THashLink<PathEntry> m_link;
    uint32_t index;
    wchar_t * name;

    const wchar_t * GetKey () const { return name; }
};

// A source geoset, cloud or cloth of a part.
struct Source {
    const ModelGeom * geom;
    unsigned index;
};

} // namespace MdlCombine

using MdlCombineGroupTable = THash<MdlCombine::GroupData>;

// One output geoset: a material on a visibility track and everything the
// parts draw with it.
struct ComboSet {
    // Its places in the combine table: the list of combos and the slot of
    // its material.
    THashLink<ComboSet> m_link;
    // The xor-rotate key of the material's words.
    uint32_t m_key = 0;
    // The material's words with every index made global: the key of the
    // combo and, split again, the output's tables.
    TArray<uint32_t> words;
    // The global index of each texture name of the combo's part.
    TArray<uint32_t> texPathIndex;
    TArray<MdlCombine::Source> sources;
    // Index counts of the three detail levels.
    TArray<uint32_t> indexCounts;
    // Per source geoset, the output index of each of its vertices.
    TArray<TArray<uint32_t>> indexRemaps;
    TArray<uint16_t> tris[3];
    TArray<uint8_t> verts;
    // Per shader texture flags: the combine compares and writes them
    // inside the material's words, so this stays empty.
    TArray<uint32_t> texFlags;
    MdlCombineGroupTable groups;
    TArray<MdlCombine::Source> clouds;
    // Emitters, obstacle planes, drags and types: the combine carries a
    // part's emitters and obstacles with its clouds and gathers them for
    // the whole result, so these stay empty.
    TArray<uint32_t> emitters;
    TArray<uint8_t> obPlanes;
    TArray<uint8_t> obDrags;
    TArray<uint8_t> obTypes;
    // Per source geoset group, the combo's group it became: the combine
    // finds each vertex's group through the group table (seam vertices
    // may leave their source group), so this stays empty.
    TArray<MdlCombine::GroupData *> groupMap;
    // The processed cloth records of the combo.
    TArray<TArray<uint8_t>> cloths;
    // The cloths' group maps: cloth groups keep the transforms of their
    // own records, so this stays empty.
    TArray<uint32_t> clothGroupMaps;

    bool binary = false;
    uint32_t track = 0;
    const ModelGeom * geom = nullptr;
    uint32_t material = 0;
    uint32_t materialFile = 0;
    uint32_t fvf = 0;
    // Where the combine's reading of the sources starts.
    unsigned readFirst = 0;

    uint32_t GetKey () const { return m_key; }
};

struct MdlCombineTable {
    // The combos in order (the full list), hashed by material.
    THash<ComboSet> combos;
    // The result's texture names and material file names.
    THash<MdlCombine::PathEntry> texPaths;
    THash<MdlCombine::PathEntry> amatPaths;
    // The seam vertices, by key.
    THash<MdlCombine::SeamVertex> seams;
    // Per base transform: 0 unused, 1 used by the result, 2 kept as a
    // parent or for attachment points.
    TArray<uint8_t> transformState;
    // Layered materials and their shaders, binary materials and their
    // textures, constants and texture-coordinate animations.
    uint32_t layeredMtlCount;
    uint32_t shaderCount;
    uint32_t binaryMtlCount;
    uint32_t binaryTextureCount;
    uint32_t binaryMtlConstCount;
    uint32_t binaryMtlUVAnimCount;
    // Texture names, material file names, combos, clouds and cloths.
    uint32_t texPathCount;
    uint32_t amatPathCount;
    uint32_t comboCount;
    uint32_t cloudCount;
    uint32_t clothCount;
    // Per texture slot whether a material uses it, and its cached texture
    // name index. The combine resolves a part's texture names once per
    // part, so the cache stays unfilled (all ones).
    uint32_t slotUsed[MdlCombine::TEXTURE_SLOTS];
    uint32_t slotTexPath[MdlCombine::TEXTURE_SLOTS];
};

// Each Init works on a record that holds nothing.
void IMdlCombineGroupTableInit (MdlCombineGroupTable * table);
void IMdlCombineTableInit (MdlCombineTable * table);
void ComboSetInit (ComboSet * combo);
void IMdlCombineSeamVertexInit (MdlCombine::SeamVertex * seamVertex);
// Frees every array of the combo, clears its group table and takes it out
// of the combine table.
void ComboSetDestroy (ComboSet * combo);
// Returns every group of the table and each of its copy runs to the pools.
void IMdlCombineGroupTableClear (MdlCombineGroupTable * table);

// Records from the pools, made empty.
MdlCombine::GroupData * IMdlCombineGroupAlloc ();
MdlCombine::CopyVertex * IMdlCombineCopyVertexAlloc ();
MdlCombine::SeamVertex * IMdlCombineSeamVertexAlloc ();
MdlCombine::SeamGroup * IMdlCombineSeamGroupAlloc ();
MdlCombine::SeamCopyCmd * IMdlCombineSeamCopyCmdAlloc ();
// Returns a seam vertex with its copy commands and seam groups.
void IMdlCombineSeamVertexFree (MdlCombine::SeamVertex * seamVertex);
// Frees the pools' blocks; every pooled record must have been returned.
void IMdlCombinePoolsDestroy ();
std::mutex & IMdlCombineLock ();
