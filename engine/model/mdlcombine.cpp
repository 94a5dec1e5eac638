// Combining the geometries of several part models that share one
// skeleton into one geometry: geosets of equal material and visibility
// track become one geoset, vertex groups of equal transforms one group,
// seam vertices of the pieces are welded onto the bones all pieces bind
// them to, the skeleton keeps only the bones the result uses (and their
// parents), and the materials, texture names, material files, texture
// animations, clouds with their emitters and obstacles, and cloths are
// carried over with every index renumbered. Vertices are copied with
// every component of their format, in runs of one group. The combine
// table, its combos, their vertex groups with the copy runs and the seam
// vertices (mdlcombine.h) live for one call; the combine reads each
// source geoset's groups and seams into containers of its own.
#include "engine/model/mdlmodel.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grfilename.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdlcombine.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdlfvf.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdllocal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace {

// A texture reference holds its index in seven bits beside the flag 0x80. 0x7f itself marks a
// reference with no texture, so the combined list may hold 127 names, numbered 0 to 126.
constexpr unsigned TEXTURE_INDEX_MAX = 0x7f;
constexpr unsigned GROUPS_MAX = 256;
// The vertex count stops at 65535, so the highest index is 65534 and fits the 16-bit triangle
// indices.
constexpr unsigned VERTICES_MAX = 0xffff;
constexpr unsigned GROUP_TRANSFORMS_MAX = 4;
constexpr uint32_t VIS_GEOSET = 0;
constexpr uint32_t VIS_UNSUPPORTED = 1;
constexpr uint32_t VIS_CLOUD = 2;
constexpr uint32_t VIS_CLOTH = 4;
constexpr unsigned CLOUDS_MAX = 255;
// Of a cloud record the combine touches three words: the transform slot at 4, the material at 8
// and the emitter count at 80. The rest is copied as it is.
constexpr unsigned CLOUD_BYTES = 88;
// The word at 16 is the attachment point, the one field of an emitter record that is renumbered.
constexpr unsigned EMITTER_BYTES = 80;
// In a part's class flags this makes materials that need an unavailable texture slot drop out; in
// the result's it leaves out the base skeleton's own attachment points.
constexpr uint32_t CLASS_SLOT_CHECK = 0x10;
constexpr unsigned ATTACHMENT_BYTES = 24;
constexpr unsigned OBSTACLE_PLANE_BYTES = 16;
constexpr unsigned OBSTACLE_DRAG_BYTES = 4;
// Bytes kept per emitter behind the obstacle data of a part's cloud block, apart from the emitter
// record itself.
constexpr unsigned EMITTER_CARRIED_BYTES = 80;
// A bone takes at most this many attachment points; a skeleton at most
// this many (emitters name theirs by the low byte).
constexpr unsigned BONE_ATTACHMENTS_MAX = 30;
constexpr unsigned ATTACHMENTS_MAX = 256;
// A bone with this flag owns no transform slot. Slots number the other bones in bone order, so the
// flag on one bone shifts the slots of those after it.
constexpr uint32_t BONE_NO_SLOT = 0x10000000;
constexpr uint32_t BONE_KEPT_FLAGS = 0xc0000000;
constexpr unsigned TEXANIM_HEADER_BYTES = 20;
// Being the largest value, it sorts behind real transform numbers.
constexpr uint32_t NONE = 0xffffffff;

using MdlCombine::Source;

using Ids = std::array<uint32_t, GROUP_TRANSFORMS_MAX>;

// A vertex group: its transforms ascending (unused places hold NONE).
struct Group {
    Ids ids;
    uint32_t count;
};

// What the combine reads of one source geoset: its groups, each vertex's
// group and seam key.
struct SourceGroups {
    // The view points into the part's own geoset bytes, so the part must stay unchanged until the
    // combine ends.
    MdlGeosetView view;
    std::vector<Group> groups;
    std::vector<uint32_t> vertexGroup;
    // Seam key by vertex number, the first key word in the high half.
    std::map<uint32_t, uint64_t> seamKeys;
};

using MdlCombine::CopyVertex;
using MdlCombine::GroupData;
using MdlCombine::PathEntry;
using MdlCombine::SeamCopyCmd;
using MdlCombine::SeamGroup;
using MdlCombine::SeamVertex;

// The xor-rotate key of a run of words.
uint32_t WordsKey (const uint32_t words[], unsigned count) {
    // The order of the words counts: { 1, 2 } gives 1, rotated 8, then 8 ^ 2 = 10, rotated 80.
    // Different runs can share a key, so users of it compare the words as well.
    uint32_t key = 0;
    for (unsigned i = 0; i < count; ++i) {
        key ^= words[i];
        key = key << 3 | key >> 29;
    }
    return key;
}

// count must be at most GROUP_TRANSFORMS_MAX, as the array has no room for more. The ids are taken
// over in the order given.
Group GroupOf (uint32_t count, const uint32_t ids[]) {
    Group group;
    group.ids.fill(NONE);
    group.count = count;
    std::copy(ids, ids + count, group.ids.begin());
    return group;
}

// The base skeleton as the combine reads it: per bone its parent (-1 a
// root), flags and slot (NONE without one), the bone of each slot and of
// each attachment point.
struct Skeleton {
    std::vector<int32_t> parent;
    std::vector<uint32_t> flags;
    std::vector<uint32_t> slotBone;
    std::vector<uint32_t> attachmentBone;
    // Where each bone's key block starts and how long it is.
    std::vector<std::pair<size_t, size_t>> keys;
};

// Each entry is unlinked before it is freed, which also gives the loop a new head. The name was
// duplicated by Intern and is freed apart from the entry.
void FreePaths (THash<PathEntry> * paths) {
    while (PathEntry * entry = paths->HashHead()) {
        paths->HashRemove(entry);
        MemFree(entry->name);
        delete entry;
    }
}

// The names of a path table in index order.
std::vector<std::wstring> MdlCombinePathList (const THash<PathEntry> & paths) {
    // Relies on the table being walked in the order of insertion, which is the order in which
    // Intern hands out indices.
    std::vector<std::wstring> names;
    for (const PathEntry * entry = paths.HashHead(); entry; entry = paths.HashNext(entry))
        names.push_back(entry->name);
    return names;
}

bool SameWords (const TArray<uint32_t> & a, const TArray<uint32_t> & b) {
    return a.Count() == b.Count() && (!a.Count() || !memcmp(a.Ptr(), b.Ptr(), a.Bytes()));
}

// The state of one combine. It owns the combos, seams and path entries in the table; the skeleton
// and the parts are borrowed and must outlive it.
struct Combiner {
    const wchar_t * baseName;
    MdlCombineTable table;
    bool failed = false;

    // One run for the whole combine: the source at place j of a combo is at readFirst + j.
    std::vector<SourceGroups> sources;
    const Skeleton * skel = nullptr;

    Combiner() { IMdlCombineTableInit(&table); }
    Combiner(const Combiner &) = delete;
    Combiner & operator= (const Combiner &) = delete;
    ~Combiner() {
        // Combos and seams hold records from the shared pools, so both go before the pools are
        // destroyed.
        while (ComboSet * combo = table.combos.HashHead()) {
            ComboSetDestroy(combo);
            delete combo;
        }
        while (SeamVertex * seam = table.seams.HashHead())
            IMdlCombineSeamVertexFree(seam);
        FreePaths(&table.texPaths);
        FreePaths(&table.amatPaths);
        IMdlCombinePoolsDestroy();
    }

    void Fail (const char why[]) {
        // The first reason is the one logged; later calls change nothing. Failing does not unwind:
        // the caller returns false or, in the case of MapTextures, MdlCombineModels tests the flag
        // after all parts.
        if (failed)
            return;
        failed = true;
        wchar_t * printable = FileNameFromRef(baseName);
        LogMsg(2, L"%S for '%s'", why, printable);
        MemFree(printable);
    }

    // Gives equal names one index: a, b, a yields 0, 1, 0 and a count of 2. The index is the
    // name's place in the result's list.
    static uint32_t Intern (THash<PathEntry> * paths, uint32_t * count, const std::wstring & name) {
        if (const PathEntry * entry = paths->HashFindString(name.c_str()))
            return entry->index;
        PathEntry * entry = new PathEntry;
        entry->index = (*count)++;
        entry->name = StrDup(name.c_str());
        paths->HashAdd(entry, StrHashI(entry->name));
        return entry->index;
    }

    // The part's texture names in the combined list.
    std::vector<uint32_t> MapTextures (const ModelGeom * part) {
        // Names are resolved against the part's own name first, so what decides whether two parts
        // share a texture is the resolved name. Entry i of the map is the combined index of the
        // part's texture i.
        std::vector<uint32_t> map;
        for (const std::wstring & name : part->m_textureNames)
            map.push_back(Intern(&table.texPaths, &table.texPathCount, IMdlTexResolveName(part->m_name.c_str(), name.c_str())));
        if (table.texPathCount > TEXTURE_INDEX_MAX)
            Fail("too many textures for combine");
        return map;
    }

    static uint32_t TextureIndex (const uint32_t map[], unsigned count, uint32_t index) {
        // With map[2] = 5 the index 0x82 becomes 0x85. An index past the map becomes 0x7f with the
        // flag kept, 0xff for a flagged one.
        uint32_t i = index & 0x7f;
        return (i < count ? map[i] : TEXTURE_INDEX_MAX) | (index & 0x80);
    }

    // Whether the material draws from a texture slot the record cannot
    // fill.
    static bool UsesMissingSlot (const ModelGeom * part, uint32_t material, const bool available[]) {
        // Materials are numbered with the layered ones first, 7 words to a row, then the binary
        // ones, 9 to a row.
        const unsigned layered = (unsigned)(part->m_layeredMaterials.size() / 7);
        // The low five bits of a type name the slot; types past the slot array count as available.
        auto missing = [available] (uint32_t type) { return (type & 0x1f) < MODEL_NUM_TEX_BLITIDS && !available[type & 0x1f]; };
        if (material < layered) {
            // Layers of all materials lie end to end, and word 2 of a row counts its layers; the
            // sum over the rows before gives the first. With counts 2, 1, 3 material 2 starts at
            // layer 3.
            unsigned first = 0;
            for (unsigned m = 0; m < material; ++m)
                first += part->m_layeredMaterials[7 * m + 2];
            for (unsigned l = first; l < first + part->m_layeredMaterials[7 * material + 2]; ++l) {
                if (missing((uint32_t)part->m_layers[MODEL_LAYER_TEX_TYPE][l]))
                    return true;
            }
            return false;
        }
        unsigned b = material - layered, first = 0;
        for (unsigned m = 0; m < b; ++m)
            first += part->m_binaryMaterials[9 * m + 3];
        for (unsigned t = first; t < first + part->m_binaryMaterials[9 * b + 3]; ++t) {
            if (missing(part->m_textureRefs[3 * t + 2]))
                return true;
        }
        return false;
    }

    // Describes the material and track as a list of words, with texture and file numbers already
    // the combined ones, then finds the combo with the same words or makes one. Geosets, cloths
    // and clouds of different parts meet in one combo this way. Null when the material's file
    // number is past the part's names.
    ComboSet * ComboFor (const ModelGeom * part, uint32_t material, uint32_t track, const std::vector<uint32_t> & textureMap) {
        const unsigned layered = (unsigned)(part->m_layeredMaterials.size() / 7);
        const bool binary = material >= layered;
        const uint32_t * map = textureMap.data();
        const unsigned mapCount = (unsigned)textureMap.size();
        uint32_t materialFile = 0;
        TArray<uint32_t> key(64);
        key.ArrayAdd(binary);
        // The track is part of the key because a combo has one track and its objects are listed
        // under that one.
        key.ArrayAdd(track);
        if (!binary) {
            unsigned first = 0;
            for (unsigned m = 0; m < material; ++m)
                first += part->m_layeredMaterials[7 * m + 2];
            const uint32_t * row = &part->m_layeredMaterials[7 * material];
            key.ArrayAppend(row, 7);
            for (unsigned l = first; l < first + row[2]; ++l) {
                // The texture column is compared by combined index: two parts that number the same
                // texture differently still match.
                for (unsigned col = 0; col < MODEL_LAYER_COLUMNS; ++col) {
                    uint32_t v = (uint32_t)part->m_layers[col][l];
                    key.ArrayAdd(col == MODEL_LAYER_TEX_INDEX ? TextureIndex(map, mapCount, v) : v);
                }
            }
        } else {
            const unsigned b = material - layered;
            const uint32_t * row = &part->m_binaryMaterials[9 * b];
            if (row[2] >= part->m_materialNames.size())
                return nullptr;
            materialFile = Intern(&table.amatPaths, &table.amatPathCount, IMdlTexResolveName(part->m_name.c_str(), part->m_materialNames[row[2]].c_str()));
            // Words 6 and 7 bound the material's constant rows inside its part, so their
            // difference goes in instead of their values. Bounds 10 to 13 and 40 to 43 both count
            // as 3.
            const uint32_t head[] = { row[0], row[1], materialFile, row[3], row[4], row[7] - row[6], row[8] };
            key.ArrayAppend(head, 7);
            unsigned refs = 0, transforms = 0;
            // Texture references and transform entries are found by summing words 3 and 8 of the
            // rows before; constant rows have explicit bounds.
            for (unsigned m = 0; m < b; ++m) {
                refs += part->m_binaryMaterials[9 * m + 3];
                transforms += part->m_binaryMaterials[9 * m + 8];
            }
            for (unsigned t = refs; t < refs + row[3]; ++t) {
                const uint32_t words[] = { part->m_textureRefs[3 * t], TextureIndex(map, mapCount, part->m_textureRefs[3 * t + 1]), part->m_textureRefs[3 * t + 2] };
                key.ArrayAppend(words, 3);
            }
            for (unsigned r = row[6]; r < row[7]; ++r) {
                // Word 4 is a number into the part's own constant names and word 2 is written as 0
                // in the result, so neither takes part.
                const uint32_t words[] = { part->m_constantRows[5 * r], part->m_constantRows[5 * r + 1], part->m_constantRows[5 * r + 3] };
                key.ArrayAppend(words, 3);
            }
            for (unsigned t = transforms; t < transforms + row[8]; ++t) {
                const uint32_t words[] = { part->m_transformEntries[3 * t], part->m_transformEntries[3 * t + 2] };
                key.ArrayAppend(words, 2);
            }
        }
        const uint32_t hash = WordsKey(key.Ptr(), key.Count());
        ComboSet * found = table.combos.HashFind(hash);
        // The hash lookup gives one combo of this key. If its words differ, another with the same
        // key may stand behind it, so the whole table is compared.
        if (found && !SameWords(found->words, key)) {
            for (found = table.combos.HashHead(); found && !SameWords(found->words, key); found = table.combos.HashNext(found)) {
            }
        }
        if (found)
            return found;
        ComboSet * combo = new ComboSet;
        ComboSetInit(combo);
        combo->m_key = hash;
        combo->binary = binary;
        combo->track = track;
        // The first part to need the combo lends it the material: the rows written later come from
        // this geometry, and texPathIndex must be the map of the same part.
        combo->geom = part;
        combo->material = material;
        combo->materialFile = materialFile;
        combo->words.ArrayAssign(key.Ptr(), key.Count());
        combo->texPathIndex.ArrayAssign(map, mapCount);
        table.combos.HashAdd(combo, HashKeyDword(hash));
        ++table.comboCount;
        if (binary)
            ++table.binaryMtlCount;
        else
            ++table.layeredMtlCount;
        return combo;
    }
};

// Appends the value's bytes as they lie in memory, so the argument's type fixes the width: a
// uint16_t adds two bytes, a uint32_t four.
template <class T>
void Put (std::vector<uint8_t> * out, const T & value) {
    out->insert(out->end(), (const uint8_t *)&value, (const uint8_t *)&value + sizeof(T));
}

// Where each bone's key block lies in a skeleton's bone section; false
// when the section does not hold them.
bool KeyBlocks (const ModelSkel * s, std::vector<std::pair<size_t, size_t>> * out) {
    // The section holds 16 bytes per bone, then one key block per bone: three 16-bit counts, then
    // 16 bytes for each item of the first and third and 20 for each of the second. Counts 1, 2, 3
    // make 6 + 16 * 4 + 20 * 2 = 110 bytes.
    const std::vector<uint8_t> & b = s->m_bones;
    size_t at = 16ull * s->m_boneCount;
    if (at > b.size())
        return false;
    for (uint32_t i = 0; i < s->m_boneCount; ++i) {
        if (b.size() - at < 6)
            return false;
        const size_t bytes = 6 + 16ull * (MdlSpan(b).At<uint16_t>(at) + MdlSpan(b).At<uint16_t>(at + 4)) + 20ull * MdlSpan(b).At<uint16_t>(at + 2);
        if (b.size() - at < bytes)
            return false;
        out->push_back({ at, bytes });
        at += bytes;
    }
    return true;
}

// The bones' hierarchy as the pose walks it: a bone climbs its count of
// levels from the previous bone, and the level it lands on is its
// parent's.
bool ReadSkeleton (const ModelSkel * s, Skeleton * out) {
    if (!KeyBlocks(s, &out->keys))
        return false;
    // levels[depth] is the parent at each open level. With climbs 0, 0, 1 bone 0 is a root at
    // depth 1, bone 1 lands at depth 2 under bone 0, and bone 2 climbs back from 3 to 2 and is
    // also a child of bone 0.
    std::vector<int32_t> levels = { -1 };
    int32_t previous = -1;
    unsigned depth = 0;
    for (uint32_t i = 0; i < s->m_boneCount; ++i) {
        const uint32_t flags = MdlSpan(s->m_bones).At<uint32_t>(16ull * i + 12);
        const uint32_t climb = flags & MDL_BONE_CLIMB_MASK;
        // depth + 1 levels are the most there are to climb; more would wrap the unsigned depth.
        if (climb > depth + 1)
            return false;
        levels.resize(depth + 1);
        levels.push_back(previous);
        depth = depth + 1 - climb;
        out->parent.push_back(levels[depth]);
        levels.resize(depth + 1);
        previous = (int32_t)i;
        out->flags.push_back(flags);
        // Slots are numbered by their place here, attachment points by their place in the list
        // below, where a bone with two points stands twice.
        if (!(flags & BONE_NO_SLOT))
            out->slotBone.push_back(i);
        out->attachmentBone.insert(out->attachmentBone.end(), (flags >> MDL_BONE_ATTACHMENT_SHIFT) & MDL_BONE_ATTACHMENT_MASK, i);
    }
    return true;
}

// Whether the skeleton can take a part: every group of at most four
// transforms, each vertex in one of its geoset's groups, every transform
// of a geoset, cloth or cloud a slot of the skeleton.
bool PartFits (const ModelGeom * part, const Skeleton & skel) {
    // Runs before a part adds anything to the result, so a part that does not fit is left out
    // whole. Later steps index slotBone with the part's transforms on the strength of these tests.
    const size_t slots = skel.slotBone.size();
    for (unsigned g = 0; g < part->GeosetCount(); ++g) {
        const MdlGeosetView v = IMdlGeosetView(part, g);
        uint64_t refs = 0;
        for (uint32_t k = 0; k < v.groupCount; ++k) {
            const uint32_t count = v.Groups().At<uint32_t>(4 * k);
            if (count > GROUP_TRANSFORMS_MAX)
                return false;
            refs += count;
        }
        // A geoset without groups is read as a single group of one transform, which needs at least
        // one slot.
        if (refs > v.boneRefs || (!v.groupCount && !slots))
            return false;
        for (uint32_t b = 0; b < v.boneRefs; ++b) {
            if (v.Bones().At<uint32_t>(4 * b) >= slots)
                return false;
        }
        const unsigned stride = GrFvfGetStride(v.fvf);
        const RecordReader vertices = v.Vertices();
        // With GR_FVF_GROUP in the format the group number is the word at 12, behind the position;
        // without it every vertex is in group 0.
        for (uint32_t k = 0; k < v.vertexCount && (v.fvf & GR_FVF_GROUP); ++k) {
            if (vertices.At<uint32_t>((size_t)stride * k + 12) >= std::max(v.groupCount, 1u))
                return false;
        }
    }
    MdlCursor cursor = { part->m_cloths.data(), part->m_cloths.data() + part->m_cloths.size() };
    for (uint32_t k = 0; k < part->m_clothCount; ++k) {
        MdlClothView view;
        // An unreadable cloth ends the loop without refusing the part: MdlCombineModels stops at
        // the same cloth, so none behind it is carried.
        if (!IMdlReadCloth(&cursor, &view))
            break;
        for (uint32_t t = 0; t < view.transformCount; ++t) {
            if (view.Transforms().At<uint32_t>(4 * t) >= slots)
                return false;
        }
        for (uint32_t s = 0; s < view.shapeCount; ++s) {
            if (view.Shapes().At<uint32_t>((size_t)MDL_CLOTH_SHAPE_BYTES * s + 4) >= slots)
                return false;
        }
    }
    for (uint32_t k = 0; k < part->m_cloudCount && CLOUD_BYTES * (k + 1ull) <= part->m_clouds.size(); ++k) {
        // A negative number is a cloud bound to no slot.
        const int32_t bone = MdlSpan(part->m_clouds).At<int32_t>(CLOUD_BYTES * k + 4);
        if (bone >= 0 && (uint32_t)bone >= slots)
            return false;
    }
    return true;
}

// Reads the groups, vertex groups and seams of every source geoset.
bool ReadSources (Combiner * c) {
    // Fills c->sources combo by combo and notes in readFirst where each combo's run begins;
    // marking and writing both find their sources through it.
    for (ComboSet * k = c->table.combos.HashHead(); k; k = c->table.combos.HashNext(k)) {
        ComboSet & combo = *k;
        combo.readFirst = (unsigned)c->sources.size();
        for (const Source & s : combo.sources) {
            SourceGroups r;
            r.view = IMdlGeosetView(s.geom, s.index);
            const MdlGeosetView & v = r.view;
            uint32_t bone = 0;
            // Without groups one is made up, bound to the first transform listed, or to slot 0
            // when none is.
            for (uint32_t g = 0; g < std::max(v.groupCount, 1u); ++g) {
                Group group;
                group.count = v.groupCount ? v.Groups().At<uint32_t>(4 * g) : 1;
                // Places past count keep NONE through the sort: { 7, 3 } becomes { 3, 7, NONE,
                // NONE } and so equals a group stored as { 3, 7 }.
                group.ids.fill(NONE);
                if (group.count > GROUP_TRANSFORMS_MAX || (uint64_t)bone + group.count > std::max(v.boneRefs, v.groupCount ? 0u : 1u)) {
                    c->Fail("a vertex group of too many or missing transforms");
                    return false;
                }
                // bone runs on across the groups, since their transforms share one list: counts 2
                // and 1 take entries 0, 1 and then 2.
                for (uint32_t k = 0; k < group.count; ++k, ++bone)
                    group.ids[k] = v.boneRefs ? v.Bones().At<uint32_t>(4 * bone) : 0;
                // Unused places hold the largest value: they sort last.
                std::sort(group.ids.begin(), group.ids.end());
                r.groups.push_back(group);
            }
            const unsigned stride = GrFvfGetStride(v.fvf);
            const RecordReader vertices = v.Vertices();
            r.vertexGroup.resize(v.vertexCount, 0);
            for (uint32_t k = 0; k < v.vertexCount && (v.fvf & GR_FVF_GROUP); ++k) {
                r.vertexGroup[k] = vertices.At<uint32_t>((size_t)stride * k + 12);
                if (r.vertexGroup[k] >= r.groups.size()) {
                    c->Fail("a vertex group past its geoset's groups");
                    return false;
                }
            }
            for (uint32_t e = 0; e < v.seamCount; ++e) {
                const RecordReader seam = MdlRecord(v.Seams(), e, 12);
                uint32_t vertex = seam.At<uint32_t>(0);
                // emplace keeps the first key when a vertex is listed twice, and an entry past the
                // vertices is passed over.
                if (vertex < v.vertexCount)
                    r.seamKeys.emplace(vertex, (uint64_t)seam.At<uint32_t>(4) << 32 | seam.At<uint32_t>(8));
            }
            c->sources.push_back(std::move(r));
        }
    }
    return true;
}

// Marks the bone of a transform slot as used by the result.
bool MarkSlot (Combiner * c, uint32_t slot) {
    // transformState goes by base bone: 0 unused, 1 used by geometry and given a matrix, 2 kept as
    // a parent or for an attachment point, without a matrix.
    if (slot >= c->skel->slotBone.size()) {
        c->Fail("a transform past the skeleton");
        return false;
    }
    c->table.transformState[c->skel->slotBone[slot]] = 1;
    return true;
}

bool MarkGroup (Combiner * c, const Group & group) {
    for (uint32_t k = 0; k < group.count; ++k) {
        if (!MarkSlot(c, group.ids[k]))
            return false;
    }
    return true;
}

// Marks what the vertices, cloths and clouds use; gathers each seam
// key's copies, then settles the group each seam takes: the transforms of
// its copies' groups that the rest already uses, at most four.
bool MdlCombineMarkGroups (Combiner * c) {
    // This pass must see every combo before the seams settle: a seam takes bones in state 1, and a
    // bone may be marked by a later combo. Vertices with a seam key mark nothing here.
    for (const ComboSet * k = c->table.combos.HashHead(); k; k = c->table.combos.HashNext(k)) {
        const ComboSet & combo = *k;
        for (unsigned j = 0; j < combo.sources.Count(); ++j) {
            const SourceGroups & r = c->sources[combo.readFirst + j];
            const unsigned stride = GrFvfGetStride(r.view.fvf);
            const unsigned normalAt = (r.view.fvf & GR_FVF_GROUP) ? 16 : 12;
            for (uint32_t k = 0; k < r.view.vertexCount; ++k) {
                const Group & group = r.groups[r.vertexGroup[k]];
                auto seamKey = r.seamKeys.find(k);
                if (seamKey == r.seamKeys.end()) {
                    if (!MarkGroup(c, group))
                        return false;
                    continue;
                }
                SeamVertex * seam = c->table.seams.HashFindQword(seamKey->second);
                // The first copy met gives the seam its position and normal; the later copies take
                // them in WriteGeoset.
                if (!seam) {
                    seam = IMdlCombineSeamVertexAlloc();
                    seam->key[0] = (uint32_t)(seamKey->second >> 32);
                    seam->key[1] = (uint32_t)seamKey->second;
                    const uint8_t * src = r.view.vertices + (size_t)stride * k;
                    memcpy(seam->position, src, 12);
                    seam->hasNormal = (r.view.fvf & GR_FVF_NORMAL) != 0;
                    if (seam->hasNormal)
                        memcpy(seam->normal, src + normalAt, 12);
                    c->table.seams.HashAdd(seam, HashKeyQword(seamKey->second));
                }
                // Each copy adds its group, also one equal to another's; duplicates drop out when
                // the seam settles.
                SeamGroup * seamGroup = IMdlCombineSeamGroupAlloc();
                seamGroup->count = group.count;
                std::copy(group.ids.begin(), group.ids.end(), seamGroup->ids);
                seam->seamGroups.ListLinkTail(seamGroup);
            }
        }
        // Cloths name transforms in two places, a table and each shape; both are renumbered later
        // and so need a matrix.
        for (const TArray<uint8_t> & cloth : combo.cloths) {
            MdlCursor cursor = { cloth.Ptr(), cloth.Term() };
            MdlClothView view;
            if (!IMdlReadCloth(&cursor, &view))
                return false;
            for (uint32_t t = 0; t < view.transformCount; ++t) {
                if (!MarkSlot(c, view.Transforms().At<uint32_t>(4 * t)))
                    return false;
            }
            for (uint32_t s = 0; s < view.shapeCount; ++s) {
                if (!MarkSlot(c, view.Shapes().At<uint32_t>((size_t)MDL_CLOTH_SHAPE_BYTES * s + 4)))
                    return false;
            }
        }
        for (const Source & cloud : combo.clouds) {
            const int32_t bone = MdlSpan(cloud.geom->m_clouds).At<int32_t>((size_t)CLOUD_BYTES * cloud.index + 4);
            if (bone >= 0 && !MarkSlot(c, (uint32_t)bone))
                return false;
        }
    }
    THash<SeamVertex> & seams = c->table.seams;
    // With copies bound to { 1, 2 } and { 2, 3 } and 2 and 3 used elsewhere, the seam takes { 2, 3
    // }. All copies then move with the same bones.
    for (SeamVertex * seam = seams.HashHead(); seam; seam = seams.HashNext(seam)) {
        std::vector<uint32_t> ids;
        for (const SeamGroup * group = seam->seamGroups.Head(); group; group = seam->seamGroups.ListNext(group)) {
            for (uint32_t k = 0; k < group->count; ++k) {
                const uint32_t id = group->ids[k];
                if (c->table.transformState[c->skel->slotBone[id]] != 1 || std::find(ids.begin(), ids.end(), id) != ids.end())
                    continue;
                // A fifth transform is logged and dropped; the first four met stay.
                if (ids.size() == GROUP_TRANSFORMS_MAX) {
                    LogMsg(2, "too many seam groups for combine");
                    continue;
                }
                ids.push_back(id);
            }
        }
        std::sort(ids.begin(), ids.end());
        seam->mergedCount = (uint32_t)ids.size();
        std::fill(seam->merged, seam->merged + GROUP_TRANSFORMS_MAX, NONE);
        std::copy(ids.begin(), ids.end(), seam->merged);
    }
    // A seam whose bones nothing else uses keeps its copies' own groups.
    for (const SeamVertex * seam = seams.HashHead(); seam; seam = seams.HashNext(seam)) {
        // Done in a loop of its own, after all seams have settled: marking earlier would let one
        // seam's own bones count as used for the next.
        for (const SeamGroup * group = seam->seamGroups.Head(); !seam->mergedCount && group; group = seam->seamGroups.ListNext(group))
            (void)MarkGroup(c, GroupOf(group->count, group->ids));
    }
    return true;
}

// An emitter of the result: its part and record there, its cloud among
// the result's clouds and its attachment point among the result's.
struct Emitter {
    const ModelGeom * part;
    size_t record;
    uint32_t cloud;
    uint32_t point;
};

// An attachment point to be written: its raw record, the base number of its bone, and the emitter
// it was made for, or NONE for one of the base's own.
struct Point {
    uint8_t record[ATTACHMENT_BYTES];
    uint32_t bone;
    uint32_t emitter;
};

// The result's skeleton: the kept bones (base numbers), their flags, the
// matrix id of each base bone (NONE for none) and the final level count.
struct Pruned {
    // kept and flags run in step by new bone number; newIndex and matrix go by base number.
    std::vector<uint32_t> kept;
    std::vector<uint32_t> flags;
    std::vector<uint32_t> newIndex;
    std::vector<uint32_t> matrix;
    uint32_t matrixCount = 0;
    unsigned depth = 0;
    std::vector<Point> points;
    std::vector<Emitter> emitters;
};

// The attachment points: the base's own (none for class flag 0x10), then
// one for each emitter at the bone of the point it names, sorted by bone.
bool GatherPoints (Combiner * c, const ModelSkel * base, uint32_t classFlags, Pruned * p) {
    const std::vector<uint8_t> & records = base->m_attachments;
    // The count is cut to what both the bones' point counts and the stored records cover, so any
    // number below it indexes either.
    const uint32_t attachments = std::min<uint32_t>(base->m_attachmentCount, (uint32_t)std::min(c->skel->attachmentBone.size(), records.size() / ATTACHMENT_BYTES));
    if (!(classFlags & CLASS_SLOT_CHECK)) {
        for (uint32_t a = 0; a < attachments; ++a) {
            Point point;
            memcpy(point.record, records.data() + (size_t)ATTACHMENT_BYTES * a, ATTACHMENT_BYTES);
            point.bone = c->skel->attachmentBone[a];
            point.emitter = NONE;
            p->points.push_back(point);
        }
    }
    // Counts clouds in combo order, in step with the loop in MdlCombineModels that appends them;
    // the two must walk alike for emitters to find their cloud.
    uint32_t cloudNumber = 0;
    for (const ComboSet * k = c->table.combos.HashHead(); k; k = c->table.combos.HashNext(k)) {
        const ComboSet & combo = *k;
        for (const Source & cloud : combo.clouds) {
            const ModelGeom * part = cloud.geom;
            for (size_t e = 0; e < part->m_emitterCloud.size() && EMITTER_BYTES * (e + 1) <= part->m_cloudEmitters.size(); ++e) {
                if (part->m_emitterCloud[e] != cloud.index)
                    continue;
                const uint32_t a = MdlSpan(part->m_cloudEmitters).At<uint32_t>(EMITTER_BYTES * e + 16);
                if (a >= attachments) {
                    wchar_t * printable = FileNameFromRef(part->m_name.c_str());
                    LogMsg(2, L"Model %s: an emitter at an attachment point the skeleton lacks is left out of the combine", printable);
                    MemFree(printable);
                    continue;
                }
                // The emitter's own point, where the one it names is;
                // no key, so that no link finds it.
                Point point;
                memcpy(point.record, records.data() + (size_t)ATTACHMENT_BYTES * a, ATTACHMENT_BYTES);
                memset(point.record, 0, 4);
                point.bone = c->skel->attachmentBone[a];
                point.emitter = (uint32_t)p->emitters.size();
                p->points.push_back(point);
                p->emitters.push_back({ part, e, cloudNumber, NONE });
            }
            ++cloudNumber;
        }
    }
    if (p->points.size() > ATTACHMENTS_MAX) {
        c->Fail("too many attachment points for combine");
        return false;
    }
    // The points must lie in bone order because a bone stores just its count. The sort is stable,
    // so at one bone the base's points stay ahead of those made for emitters.
    std::stable_sort(p->points.begin(), p->points.end(), [] (const Point & a, const Point & b) { return a.bone < b.bone; });
    for (size_t k = 0; k < p->points.size(); ++k) {
        if (p->points[k].emitter != NONE)
            p->emitters[p->points[k].emitter].point = (uint32_t)k;
        // A bone already in state 1 keeps it, and with it its matrix.
        if (!c->table.transformState[p->points[k].bone])
            c->table.transformState[p->points[k].bone] = 2;
    }
    return true;
}

// Keeps the marked bones and their parents; numbers them, gives the used
// ones matrix ids and writes each kept bone's climb and point count.
bool MdlCombineRemapTransforms (Combiner * c, const ModelSkel * base, Pruned * p) {
    const Skeleton & s = *c->skel;
    const uint32_t bones = base->m_boneCount;
    // Parents come before their children, so going down from the last bone carries a mark up the
    // whole chain: with 2 marked under 1 under 0, bone 2 marks 1 and then 1 marks 0.
    for (uint32_t i = bones; i-- > 0;) {
        if (c->table.transformState[i] && s.parent[i] >= 0 && !c->table.transformState[(size_t)s.parent[i]])
            c->table.transformState[(size_t)s.parent[i]] = 2;
    }
    std::vector<uint32_t> pointCount(bones, 0);
    for (const Point & point : p->points)
        ++pointCount[point.bone];
    p->newIndex.assign(bones, NONE);
    p->matrix.assign(bones, NONE);
    std::vector<int32_t> levels = { -1 };
    int32_t previous = -1;
    for (uint32_t i = 0; i < bones; ++i) {
        if (!c->table.transformState[i])
            continue;
        p->newIndex[i] = (uint32_t)p->kept.size();
        p->kept.push_back(i);
        // Bones in state 2 get no matrix and are flagged BONE_NO_SLOT below, so a matrix id is
        // also the bone's slot in the pruned skeleton.
        if (c->table.transformState[i] == 1)
            p->matrix[i] = p->matrixCount++;
        levels.resize(p->depth + 1);
        levels.push_back(previous);
        // The parent is on the chain of kept bones: the levels above it
        // are climbed.
        size_t at = levels.size();
        // Searches the open levels from the deepest up. After a root at depth 1 a child of it is
        // found at level 2, climb 0, and another root at level 1, climb 1. Without a match at
        // wraps to the largest value, which the test below catches.
        while (at-- > 0 && levels[at] != s.parent[i]) {
        }
        const uint32_t climb = (uint32_t)(levels.size() - 1 - at);
        if (at == (size_t)-1 || climb > MDL_BONE_CLIMB_MASK || p->depth + 1 > MDL_BONE_LEVELS_MAX || pointCount[i] > BONE_ATTACHMENTS_MAX) {
            c->Fail("a skeleton the combine cannot keep");
            return false;
        }
        p->depth = (unsigned)at;
        levels.resize(p->depth + 1);
        previous = (int32_t)i;
        // Built from the two kept bits, the slot flag as it is now, the climb among kept bones and
        // the count of gathered points; the base's own climb and count no longer fit.
        p->flags.push_back((s.flags[i] & BONE_KEPT_FLAGS) | (c->table.transformState[i] == 2 ? BONE_NO_SLOT : 0) | climb | pointCount[i] << MDL_BONE_ATTACHMENT_SHIFT);
    }
    return true;
}

// The bone section of the kept bones, with the new flags.
std::vector<uint8_t> PrunedBones (const ModelSkel * s, const std::vector<std::pair<size_t, size_t>> & keys, const Pruned & p) {
    // Writes the 16-byte rows and then the key blocks, both in kept order, as KeyBlocks reads
    // them. Row bytes 0 to 11 are copied and the flags replaced. For an animation skeleton the
    // keys are its own, the flags those made from the base.
    std::vector<uint8_t> out;
    for (size_t k = 0; k < p.kept.size(); ++k) {
        const uint8_t * row = s->m_bones.data() + 16ull * p.kept[k];
        out.insert(out.end(), row, row + 12);
        Put(&out, p.flags[k]);
    }
    for (uint32_t bone : p.kept)
        out.insert(out.end(), s->m_bones.begin() + (ptrdiff_t)keys[bone].first, s->m_bones.begin() + (ptrdiff_t)(keys[bone].first + keys[bone].second));
    return out;
}

// The deformers with each bone number (from 1) renumbered, 0 for a bone
// that went; false when the section does not hold together.
bool PrunedDeformers (const ModelSkel * s, const Pruned & p, std::vector<uint8_t> * out) {
    *out = s->m_deformers;
    // Each deformer has a 16-byte header with its bone count at 12, followed by that many bone
    // numbers. The length stays the same, so the copy is patched in place.
    size_t at = 0;
    for (uint32_t d = 0; d < s->m_deformerCount; ++d) {
        if (out->size() - at < 16)
            return false;
        const uint32_t bones = MdlSpan(*out).At<uint32_t>(at + 12);
        at += 16;
        if ((out->size() - at) / 4 < bones)
            return false;
        for (uint32_t b = 0; b < bones; ++b, at += 4) {
            const uint32_t number = MdlSpan(*out).At<uint32_t>(at);
            // With bones 0 and 2 kept, number 3 stands for bone 2, now bone 1, and becomes 2;
            // number 2 becomes 0.
            const uint32_t renumbered = number && number <= p.newIndex.size() && p.newIndex[number - 1] != NONE ? p.newIndex[number - 1] + 1 : 0;
            memcpy(out->data() + at, &renumbered, 4);
        }
    }
    return true;
}

// The texture animations whose key a material of the result names, in
// their order; false when the section does not hold together.
bool MdlCombineTexAnims (const ModelSkel * s, const ModelGeom * out, std::vector<uint8_t> * kept, uint32_t * keptCount) {
    // Reads the materials already written to the result, so it has to run after they are complete.
    std::vector<uint32_t> keys;
    for (int32_t key : out->m_layers[MODEL_LAYER_TRANSFORM_KEY])
        keys.push_back((uint32_t)key);
    for (size_t t = 0; t + 3 <= out->m_transformEntries.size(); t += 3)
        keys.push_back(out->m_transformEntries[t + 2]);
    const std::vector<uint8_t> & rows = s->m_textureAnimations;
    const uint32_t count = s->m_textureAnimationCount;
    // All headers come first, then one block per animation: two 16-bit counts and 16 bytes for
    // each item of both. Counts 2 and 3 make 84 bytes.
    size_t at = (size_t)TEXANIM_HEADER_BYTES * count;
    if (at > rows.size())
        return false;
    std::vector<uint8_t> headers, blocks;
    *keptCount = 0;
    for (uint32_t k = 0; k < count; ++k) {
        if (rows.size() - at < 4)
            return false;
        const size_t bytes = 4 + 16ull * (MdlSpan(rows).At<uint16_t>(at) + MdlSpan(rows).At<uint16_t>(at + 2));
        if (rows.size() - at < bytes)
            return false;
        const RecordReader header = MdlRecord(MdlSpan(rows), k, TEXANIM_HEADER_BYTES);
        const uint32_t key = header.At<uint32_t>(16);
        // An animation with key 0 is dropped even if a material holds 0.
        if (key && std::find(keys.begin(), keys.end(), key) != keys.end()) {
            headers.insert(headers.end(), header.at, header.end);
            blocks.insert(blocks.end(), rows.data() + at, rows.data() + at + bytes);
            ++*keptCount;
        }
        at += bytes;
    }
    *kept = std::move(headers);
    kept->insert(kept->end(), blocks.begin(), blocks.end());
    return true;
}

// The combo's group of the transforms (matrix ids), made when new.
GroupData * MdlCombineFindGroup (ComboSet * combo, const uint32_t ids[GROUP_TRANSFORMS_MAX], uint32_t count) {
    MdlCombineGroupTable & groups = combo->groups;
    // All four places go in, NONE included, so groups of different counts have different words.
    const uint32_t key = WordsKey(ids, GROUP_TRANSFORMS_MAX);
    auto same = [ids] (const GroupData * g) { return std::equal(ids, ids + GROUP_TRANSFORMS_MAX, g->transforms); };
    GroupData * found = groups.HashFind(key);
    if (found && !same(found)) {
        for (found = groups.HashHead(); found && !same(found); found = groups.HashNext(found)) {
        }
    }
    if (found)
        return found;
    uint32_t index = 0;
    // A group's index is its place in the full list. WriteGeoset writes the groups in that order,
    // so the index stored in the vertices points at the right one.
    if (const GroupData * last = groups.m_fullList.ListTail())
        index = last->index + 1;
    GroupData * group = IMdlCombineGroupAlloc();
    group->m_key = key;
    group->flags = MdlCombine::GROUP_FLAG_VERTICES;
    group->index = index;
    group->transformCount = count;
    std::copy(ids, ids + GROUP_TRANSFORMS_MAX, group->transforms);
    groups.HashAdd(group, HashKeyDword(key));
    return group;
}

// Writes one combo's geoset record; false when a limit is hit.
bool WriteGeoset (Combiner * c, ComboSet & combo, uint16_t material, const Pruned & pruned, std::vector<uint8_t> * out) {
    const uint32_t fvf = combo.fvf | GR_FVF_GROUP;
    const unsigned stride = GrFvfGetStride(fvf);
    // The combo's group of a source group: its transforms as matrix ids.
    auto groupOf = [&] (const Group & g) -> GroupData * {
        // The way is slot, base bone, matrix id. Both steps keep the ascending order, so groups
        // sorted by slot still compare equal as matrix ids.
        uint32_t ids[GROUP_TRANSFORMS_MAX];
        std::fill(ids, ids + GROUP_TRANSFORMS_MAX, NONE);
        for (uint32_t k = 0; k < g.count; ++k)
            ids[k] = pruned.matrix[c->skel->slotBone[g.ids[k]]];
        return MdlCombineFindGroup(&combo, ids, g.count);
    };
    uint16_t flags = 0xffff;
    combo.indexRemaps.ArraySetCount(combo.sources.Count());
    TArray<uint8_t> candidate;
    candidate.ArraySetCount(stride);
    for (unsigned j = 0; j < combo.sources.Count(); ++j) {
        const SourceGroups & r = c->sources[combo.readFirst + j];
        const MdlGeosetView & v = r.view;
        // Bit 0 survives if every source geoset has it; the other bits are cleared on writing.
        flags &= v.flags;
        // Position, the combined group, then every other component as the
        // part has it, copied in runs of one group. A seam vertex met
        // before in the combo with the same texture coordinates is that
        // vertex; another copy takes the first copy's position and normal,
        // so that the pieces meet.
        const unsigned sourceStride = GrFvfGetStride(v.fvf);
        const unsigned restAt = (v.fvf & GR_FVF_GROUP) ? 16 : 12;
        TArray<uint32_t> & remap = combo.indexRemaps[j];
        remap.ArraySetCount(v.vertexCount);
        CopyVertex * run = nullptr;
        const GroupData * runGroup = nullptr;
        for (uint32_t k = 0; k < v.vertexCount; ++k) {
            const uint8_t * src = v.vertices + (size_t)sourceStride * k;
            auto seamKey = r.seamKeys.find(k);
            SeamVertex * seam = seamKey == r.seamKeys.end() ? nullptr : c->table.seams.HashFindQword(seamKey->second);
            // A settled seam overrides the vertex's own group; if nothing was merged the own group
            // stands.
            GroupData * group = groupOf(seam && seam->mergedCount ? GroupOf(seam->mergedCount, seam->merged) : r.groups[r.vertexGroup[k]]);
            if (group->index >= GROUPS_MAX) {
                c->Fail("Too many groups");
                return false;
            }
            uint8_t * vertex = candidate.Ptr();
            memcpy(vertex, src, 12);
            memcpy(vertex + 12, &group->index, 4);
            // Apart from the group word both formats are the same, so what follows it fills the
            // target vertex exactly.
            memcpy(vertex + 16, src + restAt, sourceStride - restAt);
            const uint32_t next = combo.verts.Count() / stride;
            uint32_t index = next;
            if (seam) {
                memcpy(vertex, seam->position, 12);
                if (seam->hasNormal && (fvf & GR_FVF_NORMAL))
                    memcpy(vertex + 16, seam->normal, 12);
                // A seam's copies can lie in several combos, and a vertex can be shared inside its
                // own combo alone. Other texture coordinates need another vertex.
                for (const SeamCopyCmd * cmd = seam->copyCmds.Head(); cmd; cmd = seam->copyCmds.ListNext(cmd)) {
                    if (cmd->combo == &combo && MdlFvfTexCoordsEqual(fvf, stride, combo.verts.Ptr() + (size_t)stride * cmd->vertex, vertex)) {
                        index = cmd->vertex;
                        break;
                    }
                }
                if (index == next) {
                    SeamCopyCmd * cmd = IMdlCombineSeamCopyCmdAlloc();
                    cmd->combo = &combo;
                    cmd->vertex = index;
                    seam->copyCmds.ListLinkTail(cmd);
                }
            }
            if (index == next) {
                if (index >= VERTICES_MAX) {
                    c->Fail("too many vertices for combine");
                    return false;
                }
                combo.verts.ArrayAppend(vertex, stride);
                // A seam vertex is a run of its own; other vertices extend
                // the run of their group.
                if (seam || !run || run->seamVert || runGroup != group) {
                    // A run starts at its first source vertex and grows by the count below, so it
                    // must stay within one source geoset; run is null again for each.
                    run = IMdlCombineCopyVertexAlloc();
                    run->srcVertex = src;
                    run->srcIndex = k;
                    run->srcGeoset = j;
                    run->seamVert = seam != nullptr;
                    runGroup = group;
                    group->copies.ListLinkTail(run);
                }
                ++run->vertexCount;
            } else {
                // The reused vertex leaves a gap in the source order, so the next one must start a
                // new run.
                run = nullptr;
            }
            remap[k] = index;
        }
        for (unsigned l = 0; l < 3; ++l) {
            for (uint32_t i = 0; i < v.counts[l]; ++i) {
                // An index past the source's vertices falls to vertex 0 instead of reading past
                // the map.
                uint16_t source = v.Level(l).At<uint16_t>(2 * i);
                combo.tris[l].ArrayAdd((uint16_t)(source < remap.Count() ? remap[source] : 0));
            }
        }
    }
    combo.indexCounts.ArraySetCount(3);
    for (unsigned l = 0; l < 3; ++l)
        combo.indexCounts[l] = combo.tris[l].Count();
    const uint32_t vertexCount = combo.verts.Count() / stride;
    uint32_t groupCount = 0, boneRefs = 0;
    const MdlCombineGroupTable & groups = combo.groups;
    for (const GroupData * g = groups.HashHead(); g; g = groups.HashNext(g)) {
        ++groupCount;
        boneRefs += g->transformCount;
    }
    Put(out, material);
    Put(out, (uint16_t)(flags & 1));
    // The last word is the seam count: the pieces are welded by now, so 0 is stored and no seam
    // table follows.
    const uint32_t header[8] = { combo.indexCounts[0], combo.indexCounts[1], combo.indexCounts[2], vertexCount, fvf, groupCount, boneRefs, 0 };
    out->insert(out->end(), (const uint8_t *)header, (const uint8_t *)header + sizeof(header));
    for (unsigned l = 0; l < 3; ++l) {
        // A level with as many indices as the one before is not stored; IMdlGeosetView applies the
        // same test and points both at one run.
        if (l && combo.tris[l].Count() == combo.tris[l - 1].Count())
            continue;
        out->insert(out->end(), (const uint8_t *)combo.tris[l].Ptr(), (const uint8_t *)combo.tris[l].Term());
    }
    out->insert(out->end(), combo.verts.Ptr(), combo.verts.Term());
    // First all counts, then all transforms, in list order, as ReadSources walks them.
    for (const GroupData * g = groups.HashHead(); g; g = groups.HashNext(g))
        Put(out, g->transformCount);
    for (const GroupData * g = groups.HashHead(); g; g = groups.HashNext(g)) {
        for (uint32_t k = 0; k < g->transformCount; ++k)
            Put(out, g->transforms[k]);
    }
    return true;
}

// The visibility track of each object of a kind of a part (0: always
// shown).
std::vector<uint32_t> Tracks (const ModelGeom * part, uint32_t kind, unsigned count) {
    // Each list is a count and that many pairs {type, index}. List t gives its objects track t +
    // 1; an object in two lists keeps the later one.
    std::vector<uint32_t> tracks(count, 0);
    size_t at = 0;
    const std::vector<uint8_t> & lists = part->m_visibilityLists;
    for (uint32_t t = 0; t < part->m_visibilityListCount && at + 4 <= lists.size(); ++t) {
        uint32_t objects = MdlSpan(lists).At<uint32_t>(at);
        at += 4;
        for (uint32_t k = 0; k < objects && at + 8 <= lists.size(); ++k, at += 8) {
            uint32_t type = MdlSpan(lists).At<uint32_t>(at), index = MdlSpan(lists).At<uint32_t>(at + 4);
            // MdlCombineModels calls this three times per part, once for each kind; logging for
            // geosets alone gives one line per object and not three.
            if (type == VIS_UNSUPPORTED && kind == VIS_GEOSET)
                LogMsg(2, "unsupported visobject");
            else if (type == kind && index < tracks.size())
                tracks[index] = t + 1;
        }
    }
    return tracks;
}

} // namespace

MdlGeosetView IMdlGeosetView (const ModelGeom * geom, unsigned g) {
    // Follows the geoset's bytes: header, up to three index levels, vertices, group counts,
    // transforms, seams. With counts 6, 6, 3 levels 0 and 1 share the first 12 bytes and level 2
    // is the 6 after them.
    const uint8_t * p = geom->Geoset(g);
    const RecordReader head = { p, p + MDL_GEOSET_HEADER_BYTES };
    MdlGeosetView v;
    v.material = head.At<uint16_t>(0);
    v.flags = head.At<uint16_t>(2);
    for (unsigned l = 0; l < 3; ++l)
        v.counts[l] = head.At<uint32_t>(4 + 4 * l);
    v.vertexCount = head.At<uint32_t>(16);
    v.fvf = head.At<uint32_t>(20);
    v.groupCount = head.At<uint32_t>(24);
    v.boneRefs = head.At<uint32_t>(28);
    v.seamCount = head.At<uint32_t>(32);
    const uint8_t * at = p + MDL_GEOSET_HEADER_BYTES;
    v.levels[0] = at;
    at += 2ull * v.counts[0];
    v.levels[1] = v.levels[0];
    if (v.counts[1] != v.counts[0]) {
        v.levels[1] = at;
        at += 2ull * v.counts[1];
    }
    v.levels[2] = v.levels[1];
    if (v.counts[2] != v.counts[1]) {
        v.levels[2] = at;
        at += 2ull * v.counts[2];
    }
    v.vertices = at;
    at += (size_t)v.vertexCount * GrFvfGetStride(v.fvf);
    v.groups = at;
    v.bones = at + 4ull * v.groupCount;
    v.seams = v.bones + 4ull * v.boneRefs;
    return v;
}

// Collects the objects of all fitting parts into combos, reads and marks what they use, prunes the
// skeleton, then writes materials, geometry and sections. A perPart word is 0 for a part left out,
// else its class flags with bit 0 set. On false the base is unchanged while out may be partly
// filled. On true keptBones lists base numbers by new number, and is empty when no part was taken.
bool MdlCombineModels (ModelGeom * out, unsigned partCount, ModelGeom * const parts[], ModelSkel * base, const bool available[MODEL_NUM_TEX_BLITIDS], uint32_t perPart[], std::vector<uint32_t> * keptBones) {
    // The record pools are shared: one combine at a time.
    std::lock_guard<std::mutex> lock(IMdlCombineLock());
    // Declared after the lock, so its destructor gives back the pools while the lock is still
    // held.
    Combiner c;
    c.baseName = base->m_name.c_str();
    Skeleton skel;
    if (!ReadSkeleton(base, &skel)) {
        c.Fail("a skeleton the combine cannot read");
        return false;
    }
    c.skel = &skel;
    c.table.transformState.ArraySetCount(base->m_boneCount);
    if (base->m_boneCount)
        memset(c.table.transformState.Ptr(), 0, c.table.transformState.Bytes());
    for (unsigned i = 0; i < partCount; ++i) {
        const ModelGeom * part = parts[i];
        perPart[i] = 0;
        // Signatures tie a part to the skeleton; a part of another one is passed over without a
        // log line.
        if (part->m_modelSignature != base->m_modelSignature || part->m_visSignature != base->m_visSignature)
            continue;
        if (part->m_lightCount || part->m_lightningCount || part->m_streakCount) {
            wchar_t * printable = FileNameFromRef(part->m_name.c_str());
            LogMsg(2, L"Model %s: a part with lights, lightnings or streaks is left out", printable);
            MemFree(printable);
            continue;
        }
        if (!PartFits(part, skel)) {
            wchar_t * printable = FileNameFromRef(part->m_name.c_str());
            LogMsg(2, L"Model %s: a part bound to transforms the skeleton lacks is left out", printable);
            MemFree(printable);
            continue;
        }
        perPart[i] = part->m_classFlags | 1;
        out->m_classFlags |= part->m_classFlags;
        out->m_geometryFlags |= part->m_geometryFlags & (MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM | MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM | MODEL_GEOMETRY_FLAG_ANIMATED);
        out->m_visibilityListCount = std::max(out->m_visibilityListCount, part->m_visibilityListCount);
        const std::vector<uint32_t> textureMap = c.MapTextures(part);
        const unsigned materialCount = (unsigned)(part->m_layeredMaterials.size() / 7 + part->m_binaryMaterials.size() / 9);
        // Null drops the object: its material is out of range, or its part asks for the slot check
        // and a needed slot is not available.
        auto comboOf = [&] (uint32_t material, uint32_t track) -> ComboSet * {
            if (material >= materialCount || ((part->m_classFlags & CLASS_SLOT_CHECK) && Combiner::UsesMissingSlot(part, material, available)))
                return nullptr;
            return c.ComboFor(part, material, track, textureMap);
        };
        const std::vector<uint32_t> cloudTracks = Tracks(part, VIS_CLOUD, part->m_cloudCount);
        for (uint32_t k = 0; k < part->m_cloudCount && CLOUD_BYTES * (k + 1ull) <= part->m_clouds.size(); ++k) {
            // Clouds and cloths may be the first to make a combo. One that gets no geoset still
            // supplies a material to the result.
            if (ComboSet * combo = comboOf(MdlSpan(part->m_clouds).At<uint32_t>(CLOUD_BYTES * k + 8), cloudTracks[k]))
                combo->clouds.ArrayAdd({ part, k });
        }
        const std::vector<uint32_t> clothTracks = Tracks(part, VIS_CLOTH, part->m_clothCount);
        MdlCursor cursor = { part->m_cloths.data(), part->m_cloths.data() + part->m_cloths.size() };
        for (uint32_t k = 0; k < part->m_clothCount; ++k) {
            const uint8_t * start = cursor.at;
            MdlClothView view;
            if (!IMdlReadCloth(&cursor, &view))
                break;
            if (ComboSet * combo = comboOf(view.material, clothTracks[k])) {
                TArray<uint8_t> cloth;
                cloth.ArrayAssign(start, (unsigned)(cursor.at - start));
                combo->cloths.ArrayAdd(cloth);
            }
        }
        const std::vector<uint32_t> tracks = Tracks(part, VIS_GEOSET, part->GeosetCount());
        for (unsigned g = 0; g < part->GeosetCount(); ++g) {
            ComboSet * combo = comboOf(part->GeosetMaterial(g), tracks[g]);
            if (!combo)
                continue;
            const uint32_t fvf = IMdlGeosetView(part, g).fvf;
            // The first geoset sets the combo's format. The group bit is ignored, as each written
            // vertex gets a group anyway.
            if (!combo->sources.Count()) {
                combo->fvf = fvf & ~GR_FVF_GROUP;
            } else if ((fvf & ~GR_FVF_GROUP) != combo->fvf) {
                wchar_t * printable = FileNameFromRef(part->m_name.c_str());
                LogMsg(2, L"Model %s: geoset %u of another vertex format is left out of the combine", printable, g);
                MemFree(printable);
                continue;
            }
            combo->sources.ArrayAdd({ part, g });
        }
    }
    // A texture overflow noted by MapTextures surfaces here, after all parts.
    if (c.failed)
        return false;
    // Without a part the skeleton stays whole.
    keptBones->clear();
    if (std::all_of(perPart, perPart + partCount, [] (uint32_t word) { return !word; }))
        return true;
    // Layered combos first, then binary ones: their place is their
    // material index.
    THash<ComboSet> & combos = c.table.combos;
    // Collected first and moved afterwards, since moving while walking would bring the moved
    // combos round again at the end.
    std::vector<ComboSet *> binaries;
    for (ComboSet * k = combos.HashHead(); k; k = combos.HashNext(k)) {
        if (k->binary)
            binaries.push_back(k);
    }
    for (ComboSet * k : binaries)
        combos.HashMoveInFull(k, LIST_LINK_BEFORE, nullptr);
    // Order matters: the groups must be read before marking, and marking done before points and
    // matrices are settled, as these build on transformState.
    if (!ReadSources(&c) || !MdlCombineMarkGroups(&c))
        return false;
    Pruned pruned;
    if (!GatherPoints(&c, base, out->m_classFlags, &pruned) || !MdlCombineRemapTransforms(&c, base, &pruned))
        return false;

    // Walks the combos in their settled order and writes one material each, so a combo's place and
    // its material number agree.
    for (const ComboSet * kp = combos.HashHead(); kp; kp = combos.HashNext(kp)) {
        const ComboSet & k = *kp;
        const ModelGeom * part = k.geom;
        const unsigned layered = (unsigned)(part->m_layeredMaterials.size() / 7);
        if (!k.binary) {
            unsigned first = 0;
            for (unsigned m = 0; m < k.material; ++m)
                first += part->m_layeredMaterials[7 * m + 2];
            const uint32_t * row = &part->m_layeredMaterials[7 * k.material];
            out->m_layeredMaterials.insert(out->m_layeredMaterials.end(), row, row + 7);
            for (unsigned l = first; l < first + row[2]; ++l) {
                for (unsigned col = 0; col < MODEL_LAYER_COLUMNS; ++col) {
                    int32_t v = part->m_layers[col][l];
                    out->m_layers[col].push_back(col == MODEL_LAYER_TEX_INDEX ? (int32_t)Combiner::TextureIndex(k.texPathIndex.Ptr(), k.texPathIndex.Count(), (uint32_t)v) : v);
                }
            }
            continue;
        }
        const unsigned b = k.material - layered;
        const uint32_t * row = &part->m_binaryMaterials[9 * b];
        unsigned refs = 0, transforms = 0;
        for (unsigned m = 0; m < b; ++m) {
            refs += part->m_binaryMaterials[9 * m + 3];
            transforms += part->m_binaryMaterials[9 * m + 8];
        }
        const uint32_t rowsFirst = (uint32_t)(out->m_constantRows.size() / 5);
        // Word 2 is the combined file, word 5 is 0, and words 6 and 7 bound the rows now appended:
        // with 4 rows present and 3 to add they are 4 and 7.
        out->m_binaryMaterials.insert(out->m_binaryMaterials.end(), { row[0], row[1], k.materialFile, row[3], row[4], 0, rowsFirst, rowsFirst + (row[7] - row[6]), row[8] });
        for (unsigned t = refs; t < refs + row[3]; ++t)
            out->m_textureRefs.insert(out->m_textureRefs.end(), { part->m_textureRefs[3 * t], Combiner::TextureIndex(k.texPathIndex.Ptr(), k.texPathIndex.Count(), part->m_textureRefs[3 * t + 1]), part->m_textureRefs[3 * t + 2] });
        for (unsigned r = row[6]; r < row[7]; ++r) {
            uint32_t name = part->m_constantRows[5 * r + 4];
            // Each row gets a name entry of its own, so the row numbers its name by the list's
            // size before the push. A number past the part's names gives an empty name.
            out->m_constantRows.insert(out->m_constantRows.end(), { part->m_constantRows[5 * r], part->m_constantRows[5 * r + 1], 0, part->m_constantRows[5 * r + 3], (uint32_t)out->m_constantNames.size() });
            out->m_constantNames.push_back(name < part->m_constantNames.size() ? part->m_constantNames[name] : std::string());
        }
        for (unsigned t = transforms; t < transforms + row[8]; ++t)
            out->m_transformEntries.insert(out->m_transformEntries.end(), { part->m_transformEntries[3 * t], 0, part->m_transformEntries[3 * t + 2] });
    }
    out->m_textureNames = MdlCombinePathList(c.table.texPaths);
    out->m_materialNames = MdlCombinePathList(c.table.amatPaths);

    // The skeleton's sections as the result has them, made before any is
    // changed.
    std::vector<uint8_t> textureAnimations, deformers;
    uint32_t textureAnimationCount = 0;
    if (!MdlCombineTexAnims(base, out, &textureAnimations, &textureAnimationCount) || !PrunedDeformers(base, pruned, &deformers)) {
        c.Fail("a skeleton the combine cannot read");
        return false;
    }
    // The pruned sections of one animation skeleton, held until nothing can fail any more.
    struct Kin {
        ModelSkel * skel;
        std::vector<uint8_t> bones, deformers;
    };
    std::vector<Kin> kin;
    for (ModelSkel * lineage : base->m_lineage) {
        if (!lineage)
            continue;
        Kin k = { lineage, {}, {} };
        std::vector<std::pair<size_t, size_t>> keys;
        // It must have as many bones as the base, because the kept bones and new numbers are those
        // of the base.
        if (lineage->m_boneCount != base->m_boneCount || !KeyBlocks(lineage, &keys) || !PrunedDeformers(lineage, pruned, &k.deformers)) {
            c.Fail("an animation skeleton the combine cannot read");
            return false;
        }
        k.bones = PrunedBones(lineage, keys, pruned);
        kin.push_back(std::move(k));
    }

    // Per track, its objects {type, running number}.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> trackLists(out->m_visibilityListCount);
    // Track 0 stands for an object that is always shown and goes into no list.
    auto list = [&trackLists] (uint32_t track, uint32_t type, uint32_t index) {
        if (track && track <= trackLists.size())
            trackLists[track - 1].push_back({ type, index });
    };
    // Meant for slots that were marked, which covers each transform of a carried cloth or cloud.
    auto matrixOf = [&] (uint32_t slot) { return pruned.matrix[skel.slotBone[slot]]; };
    // Each part's obstacles come once, with the first of its clouds the
    // result has.
    std::vector<const ModelGeom *> obstacleParts;
    std::vector<uint8_t> planes, drags;
    std::vector<uint32_t> cloudEmitters;
    size_t k = 0;
    for (ComboSet * kp = combos.HashHead(); kp; kp = combos.HashNext(kp), ++k) {
        ComboSet & combo = *kp;
        if (combo.sources.Count()) {
            out->m_geosetOffsets.push_back((uint32_t)out->m_geosets.size());
            if (!WriteGeoset(&c, combo, (uint16_t)k, pruned, &out->m_geosets))
                return false;
            list(combo.track, VIS_GEOSET, (uint32_t)out->m_geosetOffsets.size() - 1);
        }
        // Cloths and clouds draw with the combo's material and hang at the
        // result's matrices.
        for (const TArray<uint8_t> & cloth : combo.cloths) {
            // An offset, as the insert may move the vector's bytes; the pointer below is taken
            // after it.
            const size_t at = out->m_cloths.size();
            out->m_cloths.insert(out->m_cloths.end(), cloth.begin(), cloth.end());
            uint8_t * copy = out->m_cloths.data() + at;
            const uint32_t material = (uint32_t)k;
            memcpy(copy + 8, &material, 4);
            MdlCursor cursor = { copy, copy + cloth.Count() };
            MdlClothView view;
            if (IMdlReadCloth(&cursor, &view)) {
                for (uint32_t t = 0; t < view.transformCount; ++t) {
                    const uint32_t id = matrixOf(view.Transforms().At<uint32_t>(4 * t));
                    // The view points into this same copy. Each slot is read once and then
                    // overwritten by its matrix id, so no place is mapped twice.
                    memcpy(copy + (view.table2 - copy) + 4 * t, &id, 4);
                }
                for (uint32_t s = 0; s < view.shapeCount; ++s) {
                    const size_t shapeAt = (size_t)(view.shapes - copy) + (size_t)MDL_CLOTH_SHAPE_BYTES * s + 4;
                    const uint32_t id = matrixOf(view.Shapes().At<uint32_t>((size_t)MDL_CLOTH_SHAPE_BYTES * s + 4));
                    memcpy(copy + shapeAt, &id, 4);
                }
            }
            list(combo.track, VIS_CLOTH, out->m_clothCount++);
        }
        for (const Source & cloud : combo.clouds) {
            // At most 255 clouds: the emitters store their cloud's number in a byte.
            if (out->m_cloudCount >= CLOUDS_MAX) {
                c.Fail("too many clouds for combine");
                return false;
            }
            const ModelGeom * part = cloud.geom;
            const uint8_t * record = part->m_clouds.data() + (size_t)CLOUD_BYTES * cloud.index;
            const size_t at = out->m_clouds.size();
            out->m_clouds.insert(out->m_clouds.end(), record, record + CLOUD_BYTES);
            const uint32_t material = (uint32_t)k;
            memcpy(&out->m_clouds[at + 8], &material, 4);
            const int32_t bone = RecordReader{ record, record + CLOUD_BYTES }.At<int32_t>(4);
            // With no slot to map the record keeps its negative number, and the geometry is marked
            // rigid.
            if (bone < 0) {
                out->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RIGID;
            } else {
                const uint32_t id = matrixOf((uint32_t)bone);
                memcpy(&out->m_clouds[at + 4], &id, 4);
            }
            // One counter per cloud, raised as the emitters are written and then stored at 80 of
            // the cloud record.
            cloudEmitters.push_back(0);
            if (std::find(obstacleParts.begin(), obstacleParts.end(), part) == obstacleParts.end()) {
                obstacleParts.push_back(part);
                const size_t obstacles = part->m_cloudWords.size();
                // A cloud block holds all planes, then all drags, then the carried bytes of the
                // emitters: with 2 obstacles 32 bytes, 8 bytes, and emitters from 40 on. A block
                // too short for its obstacles brings none.
                if (part->m_cloudBlock.size() >= (OBSTACLE_PLANE_BYTES + OBSTACLE_DRAG_BYTES) * obstacles) {
                    const uint8_t * block = part->m_cloudBlock.data();
                    planes.insert(planes.end(), block, block + OBSTACLE_PLANE_BYTES * obstacles);
                    drags.insert(drags.end(), block + OBSTACLE_PLANE_BYTES * obstacles, block + (OBSTACLE_PLANE_BYTES + OBSTACLE_DRAG_BYTES) * obstacles);
                    out->m_cloudWords.insert(out->m_cloudWords.end(), part->m_cloudWords.begin(), part->m_cloudWords.end());
                }
            }
            list(combo.track, VIS_CLOUD, out->m_cloudCount++);
        }
    }
    // Emitters by their attachment point (each has its own), each with its
    // cloud and its place among the emitters at its point.
    std::vector<Emitter> emitters = pruned.emitters;
    std::stable_sort(emitters.begin(), emitters.end(), [] (const Emitter & a, const Emitter & b) { return a.point < b.point; });
    std::vector<uint8_t> carried;
    for (size_t e = 0; e < emitters.size(); ++e) {
        const Emitter & emitter = emitters[e];
        const uint8_t * record = emitter.part->m_cloudEmitters.data() + EMITTER_BYTES * emitter.record;
        const size_t at = out->m_cloudEmitters.size();
        out->m_cloudEmitters.insert(out->m_cloudEmitters.end(), record, record + EMITTER_BYTES);
        memcpy(&out->m_cloudEmitters[at + 16], &emitter.point, 4);
        out->m_emitterCloud.push_back((uint8_t)emitter.cloud);
        out->m_emitterOrdinal.push_back((uint8_t)(e && emitters[e - 1].point == emitter.point ? out->m_emitterOrdinal.back() + 1 : 0));
        ++cloudEmitters[emitter.cloud];
        // For record 1 of a part with 2 obstacles this is 20 * 2 + 80 * 1 = 120. If the block is
        // too short, zeros keep one entry per emitter.
        const size_t carriedAt = (OBSTACLE_PLANE_BYTES + OBSTACLE_DRAG_BYTES) * emitter.part->m_cloudWords.size() + EMITTER_CARRIED_BYTES * emitter.record;
        if (emitter.part->m_cloudBlock.size() >= carriedAt + EMITTER_CARRIED_BYTES)
            carried.insert(carried.end(), emitter.part->m_cloudBlock.begin() + (ptrdiff_t)carriedAt, emitter.part->m_cloudBlock.begin() + (ptrdiff_t)(carriedAt + EMITTER_CARRIED_BYTES));
        else
            carried.insert(carried.end(), EMITTER_CARRIED_BYTES, 0);
    }
    for (uint32_t k = 0; k < out->m_cloudCount; ++k)
        memcpy(&out->m_clouds[(size_t)CLOUD_BYTES * k + 80], &cloudEmitters[k], 4);
    // Planes and drags of all parts were gathered apart so that each kind lies in one run here.
    if (out->m_cloudCount) {
        out->m_cloudBlock = planes;
        out->m_cloudBlock.insert(out->m_cloudBlock.end(), drags.begin(), drags.end());
        out->m_cloudBlock.insert(out->m_cloudBlock.end(), carried.begin(), carried.end());
    }
    if (out->m_cloudCount || out->m_clothCount)
        out->m_geometryFlags |= MODEL_GEOMETRY_FLAG_ANIMATED;
    // Empty lists are written too: a track's number is its place.
    for (const auto & objects : trackLists) {
        Put(&out->m_visibilityLists, (uint32_t)objects.size());
        for (const auto & o : objects) {
            Put(&out->m_visibilityLists, o.first);
            Put(&out->m_visibilityLists, o.second);
        }
    }
    out->m_modelSignature = base->m_modelSignature;
    out->m_visSignature = base->m_visSignature;
    // The geometry counts matrices, the skeleton below counts kept bones; the second can be
    // larger.
    out->m_boneCount = pruned.matrixCount;

    // The skeleton keeps the bones the result uses, their parents and the
    // bones of attachment points; its animation skeletons likewise.
    base->m_bones = PrunedBones(base, skel.keys, pruned);
    base->m_boneCount = (uint32_t)pruned.kept.size();
    base->m_boneLevelsLeft = (int32_t)pruned.depth;
    base->m_attachments.clear();
    for (const Point & point : pruned.points)
        base->m_attachments.insert(base->m_attachments.end(), point.record, point.record + ATTACHMENT_BYTES);
    base->m_attachmentCount = (uint32_t)pruned.points.size();
    base->m_textureAnimations = std::move(textureAnimations);
    base->m_textureAnimationCount = textureAnimationCount;
    base->m_deformers = std::move(deformers);
    for (Kin & k : kin) {
        k.skel->m_bones = std::move(k.bones);
        k.skel->m_boneCount = base->m_boneCount;
        k.skel->m_boneLevelsLeft = base->m_boneLevelsLeft;
        k.skel->m_deformers = std::move(k.deformers);
    }
    *keptBones = pruned.kept;
    return true;
}
