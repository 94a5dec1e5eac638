// Combining the geometries of several part models that share one
// skeleton into one geometry: geosets of equal material and visibility
// track become one geoset, vertex groups of equal transforms one group,
// seam vertices of the pieces are welded onto the bones all pieces bind
// them to, the skeleton keeps only the bones the result uses (and their
// parents), and the materials, texture names, material files, texture
// animations, clouds with their emitters and obstacles, and cloths are
// carried over with every index renumbered. Vertices are copied with
// every component of their format. The scratch records of a call are
// standard containers of that call and go with it.
#include "engine/model/mdlmodel.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfilename.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdlfvf.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdllocal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace {

constexpr unsigned TEXTURE_INDEX_MAX = 0x7f;
constexpr unsigned GROUPS_MAX = 256;
constexpr unsigned VERTICES_MAX = 0xffff;
constexpr unsigned GROUP_TRANSFORMS_MAX = 4;
constexpr uint32_t VIS_GEOSET = 0;
constexpr uint32_t VIS_UNSUPPORTED = 1;
constexpr uint32_t VIS_CLOUD = 2;
constexpr uint32_t VIS_CLOTH = 4;
constexpr unsigned CLOUDS_MAX = 255;
constexpr unsigned CLOUD_BYTES = 88;
constexpr unsigned EMITTER_BYTES = 80;
constexpr uint32_t CLASS_SLOT_CHECK = 0x10;
constexpr unsigned ATTACHMENT_BYTES = 24;
constexpr unsigned OBSTACLE_PLANE_BYTES = 16;
constexpr unsigned OBSTACLE_DRAG_BYTES = 4;
constexpr unsigned EMITTER_CARRIED_BYTES = 80;
// A bone takes at most this many attachment points; a skeleton at most
// this many (emitters name theirs by the low byte).
constexpr unsigned BONE_ATTACHMENTS_MAX = 30;
constexpr unsigned ATTACHMENTS_MAX = 256;
constexpr uint32_t BONE_NO_SLOT = 0x10000000;
constexpr uint32_t BONE_KEPT_FLAGS = 0xc0000000;
constexpr unsigned TEXANIM_HEADER_BYTES = 20;
constexpr uint32_t NONE = 0xffffffff;

struct Source {
    const ModelGeom * geom;
    unsigned geoset;
};

using Ids = std::array<uint32_t, GROUP_TRANSFORMS_MAX>;

// A vertex group: its transforms ascending (unused places hold NONE).
struct Group {
    Ids ids;
    uint32_t count;
};

// What the combine reads of one source geoset: its groups, each vertex's
// group and seam key.
struct SourceGroups {
    MdlGeosetView view;
    std::vector<Group> groups;
    std::vector<uint32_t> vertexGroup;
    std::map<uint32_t, uint64_t> seamKeys;
};

// One seam key met in the pieces: the position and normal of its first
// copy, the groups of all copies in the order met and, once settled, the
// group all copies take (count 0: each keeps its own).
struct Seam {
    uint8_t position[12];
    uint8_t normal[12];
    bool hasNormal;
    std::vector<Group> groups;
    Group merged = {};
};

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

struct Combo {
    bool binary;
    uint32_t track;
    // The material's words with every index made global: the key of the
    // combo and, split again, the output's tables.
    std::vector<uint32_t> key;
    const ModelGeom * geom;
    uint32_t material;
    std::vector<uint32_t> textureMap;
    uint32_t materialFile;
    uint32_t fvf = 0;
    std::vector<Source> sources;
    // Where the combiner's reading of the sources starts.
    size_t readFirst = 0;
    // Cloth records (bytes), clouds (part, record) of the combo.
    std::vector<std::vector<uint8_t>> cloths;
    std::vector<Source> clouds;
};

struct Combiner {
    const wchar_t * baseName;
    std::vector<std::wstring> textures;
    std::vector<std::wstring> materialFiles;
    std::vector<Combo> combos;
    bool failed = false;

    std::vector<SourceGroups> sources;
    std::map<uint64_t, size_t> seamIndex;
    std::vector<Seam> seams;
    // Per base bone: 0 unused, 1 used by the result, 2 kept as a parent
    // or for attachment points.
    std::vector<uint8_t> state;
    const Skeleton * skel = nullptr;

    void Fail (const char why[]) {
        if (failed)
            return;
        failed = true;
        wchar_t * printable = FileNameFromRef(baseName);
        LogMsg(2, L"%S for '%s'", why, printable);
        MemFree(printable);
    }

    uint32_t Intern (std::vector<std::wstring> * table, const std::wstring & name) {
        auto it = std::find(table->begin(), table->end(), name);
        if (it != table->end())
            return (uint32_t)(it - table->begin());
        table->push_back(name);
        return (uint32_t)table->size() - 1;
    }

    // The part's texture names in the combined list.
    std::vector<uint32_t> MapTextures (const ModelGeom * part) {
        std::vector<uint32_t> map;
        for (const std::wstring & name : part->m_textureNames)
            map.push_back(Intern(&textures, IMdlTexResolveName(part->m_name.c_str(), name.c_str())));
        if (textures.size() > TEXTURE_INDEX_MAX)
            Fail("too many textures for combine");
        return map;
    }

    static uint32_t TextureIndex (const std::vector<uint32_t> & map, uint32_t index) {
        uint32_t i = index & 0x7f;
        return (i < map.size() ? map[i] : TEXTURE_INDEX_MAX) | (index & 0x80);
    }

    // Whether the material draws from a texture slot the record cannot
    // fill.
    static bool UsesMissingSlot (const ModelGeom * part, uint32_t material, const bool available[]) {
        const unsigned layered = (unsigned)(part->m_layeredMaterials.size() / 7);
        auto missing = [available] (uint32_t type) { return (type & 0x1f) < MODEL_NUM_TEX_BLITIDS && !available[type & 0x1f]; };
        if (material < layered) {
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

    Combo * ComboFor (const ModelGeom * part, uint32_t material, uint32_t track, const std::vector<uint32_t> & textureMap) {
        Combo c;
        const unsigned layered = (unsigned)(part->m_layeredMaterials.size() / 7);
        c.binary = material >= layered;
        c.track = track;
        c.geom = part;
        c.material = material;
        c.textureMap = textureMap;
        c.materialFile = 0;
        c.key.push_back(c.binary);
        c.key.push_back(track);
        if (!c.binary) {
            unsigned first = 0;
            for (unsigned m = 0; m < material; ++m)
                first += part->m_layeredMaterials[7 * m + 2];
            const uint32_t * row = &part->m_layeredMaterials[7 * material];
            c.key.insert(c.key.end(), row, row + 7);
            for (unsigned l = first; l < first + row[2]; ++l) {
                for (unsigned col = 0; col < MODEL_LAYER_COLUMNS; ++col) {
                    uint32_t v = (uint32_t)part->m_layers[col][l];
                    c.key.push_back(col == MODEL_LAYER_TEX_INDEX ? TextureIndex(textureMap, v) : v);
                }
            }
        } else {
            const unsigned b = material - layered;
            const uint32_t * row = &part->m_binaryMaterials[9 * b];
            if (row[2] >= part->m_materialNames.size())
                return nullptr;
            c.materialFile = Intern(&materialFiles, IMdlTexResolveName(part->m_name.c_str(), part->m_materialNames[row[2]].c_str()));
            c.key.insert(c.key.end(), { row[0], row[1], c.materialFile, row[3], row[4], row[7] - row[6], row[8] });
            unsigned refs = 0, transforms = 0;
            for (unsigned m = 0; m < b; ++m) {
                refs += part->m_binaryMaterials[9 * m + 3];
                transforms += part->m_binaryMaterials[9 * m + 8];
            }
            for (unsigned t = refs; t < refs + row[3]; ++t)
                c.key.insert(c.key.end(), { part->m_textureRefs[3 * t], TextureIndex(textureMap, part->m_textureRefs[3 * t + 1]), part->m_textureRefs[3 * t + 2] });
            for (unsigned r = row[6]; r < row[7]; ++r)
                c.key.insert(c.key.end(), { part->m_constantRows[5 * r], part->m_constantRows[5 * r + 1], part->m_constantRows[5 * r + 3] });
            for (unsigned t = transforms; t < transforms + row[8]; ++t)
                c.key.insert(c.key.end(), { part->m_transformEntries[3 * t], part->m_transformEntries[3 * t + 2] });
        }
        for (Combo & existing : combos) {
            if (existing.key == c.key)
                return &existing;
        }
        combos.push_back(std::move(c));
        return &combos.back();
    }
};

template <class T>
void Put (std::vector<uint8_t> * out, const T & value) {
    out->insert(out->end(), (const uint8_t *)&value, (const uint8_t *)&value + sizeof(T));
}

// Where each bone's key block lies in a skeleton's bone section; false
// when the section does not hold them.
bool KeyBlocks (const ModelSkel * s, std::vector<std::pair<size_t, size_t>> * out) {
    const std::vector<uint8_t> & b = s->m_bones;
    size_t at = 16ull * s->m_boneCount;
    if (at > b.size())
        return false;
    for (uint32_t i = 0; i < s->m_boneCount; ++i) {
        if (b.size() - at < 6)
            return false;
        const size_t bytes = 6 + 16ull * (MdlRead<uint16_t>(b.data() + at) + MdlRead<uint16_t>(b.data() + at + 4)) + 20ull * MdlRead<uint16_t>(b.data() + at + 2);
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
    std::vector<int32_t> levels = { -1 };
    int32_t previous = -1;
    unsigned depth = 0;
    for (uint32_t i = 0; i < s->m_boneCount; ++i) {
        const uint32_t flags = MdlRead<uint32_t>(s->m_bones.data() + 16ull * i + 12);
        const uint32_t climb = flags & MDL_BONE_CLIMB_MASK;
        if (climb > depth + 1)
            return false;
        levels.resize(depth + 1);
        levels.push_back(previous);
        depth = depth + 1 - climb;
        out->parent.push_back(levels[depth]);
        levels.resize(depth + 1);
        previous = (int32_t)i;
        out->flags.push_back(flags);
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
    const size_t slots = skel.slotBone.size();
    for (unsigned g = 0; g < part->GeosetCount(); ++g) {
        const MdlGeosetView v = IMdlGeosetView(part, g);
        uint64_t refs = 0;
        for (uint32_t k = 0; k < v.groupCount; ++k) {
            const uint32_t count = MdlRead<uint32_t>(v.groups + 4 * k);
            if (count > GROUP_TRANSFORMS_MAX)
                return false;
            refs += count;
        }
        if (refs > v.boneRefs || (!v.groupCount && !slots))
            return false;
        for (uint32_t b = 0; b < v.boneRefs; ++b) {
            if (MdlRead<uint32_t>(v.bones + 4 * b) >= slots)
                return false;
        }
        const unsigned stride = GrFvfGetStride(v.fvf);
        for (uint32_t k = 0; k < v.vertexCount && (v.fvf & GR_FVF_GROUP); ++k) {
            if (MdlRead<uint32_t>(v.vertices + (size_t)stride * k + 12) >= std::max(v.groupCount, 1u))
                return false;
        }
    }
    MdlCursor cursor = { part->m_cloths.data(), part->m_cloths.data() + part->m_cloths.size() };
    for (uint32_t k = 0; k < part->m_clothCount; ++k) {
        MdlClothView view;
        if (!IMdlReadCloth(&cursor, &view))
            break;
        for (uint32_t t = 0; t < view.transformCount; ++t) {
            if (MdlRead<uint32_t>(view.table2 + 4 * t) >= slots)
                return false;
        }
        for (uint32_t s = 0; s < view.shapeCount; ++s) {
            if (MdlRead<uint32_t>(view.shapes + (size_t)MDL_CLOTH_SHAPE_BYTES * s + 4) >= slots)
                return false;
        }
    }
    for (uint32_t k = 0; k < part->m_cloudCount && CLOUD_BYTES * (k + 1ull) <= part->m_clouds.size(); ++k) {
        const int32_t bone = MdlRead<int32_t>(part->m_clouds.data() + CLOUD_BYTES * k + 4);
        if (bone >= 0 && (uint32_t)bone >= slots)
            return false;
    }
    return true;
}

// Reads the groups, vertex groups and seams of every source geoset.
bool ReadSources (Combiner * c) {
    for (Combo & combo : c->combos) {
        combo.readFirst = c->sources.size();
        for (const Source & s : combo.sources) {
            SourceGroups r;
            r.view = IMdlGeosetView(s.geom, s.geoset);
            const MdlGeosetView & v = r.view;
            uint32_t bone = 0;
            for (uint32_t g = 0; g < std::max(v.groupCount, 1u); ++g) {
                Group group;
                group.count = v.groupCount ? MdlRead<uint32_t>(v.groups + 4 * g) : 1;
                group.ids.fill(NONE);
                if (group.count > GROUP_TRANSFORMS_MAX || (uint64_t)bone + group.count > std::max(v.boneRefs, v.groupCount ? 0u : 1u)) {
                    c->Fail("a vertex group of too many or missing transforms");
                    return false;
                }
                for (uint32_t k = 0; k < group.count; ++k, ++bone)
                    group.ids[k] = v.boneRefs ? MdlRead<uint32_t>(v.bones + 4 * bone) : 0;
                // Unused places hold the largest value: they sort last.
                std::sort(group.ids.begin(), group.ids.end());
                r.groups.push_back(group);
            }
            const unsigned stride = GrFvfGetStride(v.fvf);
            r.vertexGroup.resize(v.vertexCount, 0);
            for (uint32_t k = 0; k < v.vertexCount && (v.fvf & GR_FVF_GROUP); ++k) {
                r.vertexGroup[k] = MdlRead<uint32_t>(v.vertices + (size_t)stride * k + 12);
                if (r.vertexGroup[k] >= r.groups.size()) {
                    c->Fail("a vertex group past its geoset's groups");
                    return false;
                }
            }
            for (uint32_t e = 0; e < v.seamCount; ++e) {
                const uint8_t * seam = v.seams + 12ull * e;
                uint32_t vertex = MdlRead<uint32_t>(seam);
                if (vertex < v.vertexCount)
                    r.seamKeys.emplace(vertex, (uint64_t)MdlRead<uint32_t>(seam + 4) << 32 | MdlRead<uint32_t>(seam + 8));
            }
            c->sources.push_back(std::move(r));
        }
    }
    return true;
}

// Marks the bone of a transform slot as used by the result.
bool MarkSlot (Combiner * c, uint32_t slot) {
    if (slot >= c->skel->slotBone.size()) {
        c->Fail("a transform past the skeleton");
        return false;
    }
    c->state[c->skel->slotBone[slot]] = 1;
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
bool MarkTransforms (Combiner * c) {
    for (const Combo & combo : c->combos) {
        for (size_t j = 0; j < combo.sources.size(); ++j) {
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
                auto found = c->seamIndex.find(seamKey->second);
                if (found == c->seamIndex.end()) {
                    Seam seam;
                    const uint8_t * src = r.view.vertices + (size_t)stride * k;
                    memcpy(seam.position, src, 12);
                    seam.hasNormal = (r.view.fvf & GR_FVF_NORMAL) != 0;
                    if (seam.hasNormal)
                        memcpy(seam.normal, src + normalAt, 12);
                    found = c->seamIndex.emplace(seamKey->second, c->seams.size()).first;
                    c->seams.push_back(seam);
                }
                c->seams[found->second].groups.push_back(group);
            }
        }
        for (const std::vector<uint8_t> & cloth : combo.cloths) {
            MdlCursor cursor = { cloth.data(), cloth.data() + cloth.size() };
            MdlClothView view;
            if (!IMdlReadCloth(&cursor, &view))
                return false;
            for (uint32_t t = 0; t < view.transformCount; ++t) {
                if (!MarkSlot(c, MdlRead<uint32_t>(view.table2 + 4 * t)))
                    return false;
            }
            for (uint32_t s = 0; s < view.shapeCount; ++s) {
                if (!MarkSlot(c, MdlRead<uint32_t>(view.shapes + (size_t)MDL_CLOTH_SHAPE_BYTES * s + 4)))
                    return false;
            }
        }
        for (const Source & cloud : combo.clouds) {
            const int32_t bone = MdlRead<int32_t>(cloud.geom->m_clouds.data() + (size_t)CLOUD_BYTES * cloud.geoset + 4);
            if (bone >= 0 && !MarkSlot(c, (uint32_t)bone))
                return false;
        }
    }
    for (Seam & seam : c->seams) {
        std::vector<uint32_t> ids;
        for (const Group & group : seam.groups) {
            for (uint32_t k = 0; k < group.count; ++k) {
                const uint32_t id = group.ids[k];
                if (c->state[c->skel->slotBone[id]] != 1 || std::find(ids.begin(), ids.end(), id) != ids.end())
                    continue;
                if (ids.size() == GROUP_TRANSFORMS_MAX) {
                    LogMsg(2, "too many seam groups for combine");
                    continue;
                }
                ids.push_back(id);
            }
        }
        std::sort(ids.begin(), ids.end());
        seam.merged.count = (uint32_t)ids.size();
        seam.merged.ids.fill(NONE);
        std::copy(ids.begin(), ids.end(), seam.merged.ids.begin());
    }
    // A seam whose bones nothing else uses keeps its copies' own groups.
    for (const Seam & seam : c->seams) {
        for (size_t g = 0; !seam.merged.count && g < seam.groups.size(); ++g)
            (void)MarkGroup(c, seam.groups[g]);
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

struct Point {
    uint8_t record[ATTACHMENT_BYTES];
    uint32_t bone;
    uint32_t emitter;
};

// The result's skeleton: the kept bones (base numbers), their flags, the
// matrix id of each base bone (NONE for none) and the final level count.
struct Pruned {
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
    uint32_t cloudNumber = 0;
    for (const Combo & combo : c->combos) {
        for (const Source & cloud : combo.clouds) {
            const ModelGeom * part = cloud.geom;
            for (size_t e = 0; e < part->m_emitterCloud.size() && EMITTER_BYTES * (e + 1) <= part->m_cloudEmitters.size(); ++e) {
                if (part->m_emitterCloud[e] != cloud.geoset)
                    continue;
                const uint32_t a = MdlRead<uint32_t>(part->m_cloudEmitters.data() + EMITTER_BYTES * e + 16);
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
    std::stable_sort(p->points.begin(), p->points.end(), [] (const Point & a, const Point & b) { return a.bone < b.bone; });
    for (size_t k = 0; k < p->points.size(); ++k) {
        if (p->points[k].emitter != NONE)
            p->emitters[p->points[k].emitter].point = (uint32_t)k;
        if (!c->state[p->points[k].bone])
            c->state[p->points[k].bone] = 2;
    }
    return true;
}

// Keeps the marked bones and their parents; numbers them, gives the used
// ones matrix ids and writes each kept bone's climb and point count.
bool Prune (Combiner * c, const ModelSkel * base, Pruned * p) {
    const Skeleton & s = *c->skel;
    const uint32_t bones = base->m_boneCount;
    for (uint32_t i = bones; i-- > 0;) {
        if (c->state[i] && s.parent[i] >= 0 && !c->state[(size_t)s.parent[i]])
            c->state[(size_t)s.parent[i]] = 2;
    }
    std::vector<uint32_t> pointCount(bones, 0);
    for (const Point & point : p->points)
        ++pointCount[point.bone];
    p->newIndex.assign(bones, NONE);
    p->matrix.assign(bones, NONE);
    std::vector<int32_t> levels = { -1 };
    int32_t previous = -1;
    for (uint32_t i = 0; i < bones; ++i) {
        if (!c->state[i])
            continue;
        p->newIndex[i] = (uint32_t)p->kept.size();
        p->kept.push_back(i);
        if (c->state[i] == 1)
            p->matrix[i] = p->matrixCount++;
        levels.resize(p->depth + 1);
        levels.push_back(previous);
        // The parent is on the chain of kept bones: the levels above it
        // are climbed.
        size_t at = levels.size();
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
        p->flags.push_back((s.flags[i] & BONE_KEPT_FLAGS) | (c->state[i] == 2 ? BONE_NO_SLOT : 0) | climb | pointCount[i] << MDL_BONE_ATTACHMENT_SHIFT);
    }
    return true;
}

// The bone section of the kept bones, with the new flags.
std::vector<uint8_t> PrunedBones (const ModelSkel * s, const std::vector<std::pair<size_t, size_t>> & keys, const Pruned & p) {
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
    size_t at = 0;
    for (uint32_t d = 0; d < s->m_deformerCount; ++d) {
        if (out->size() - at < 16)
            return false;
        const uint32_t bones = MdlRead<uint32_t>(out->data() + at + 12);
        at += 16;
        if ((out->size() - at) / 4 < bones)
            return false;
        for (uint32_t b = 0; b < bones; ++b, at += 4) {
            const uint32_t number = MdlRead<uint32_t>(out->data() + at);
            const uint32_t renumbered = number && number <= p.newIndex.size() && p.newIndex[number - 1] != NONE ? p.newIndex[number - 1] + 1 : 0;
            memcpy(out->data() + at, &renumbered, 4);
        }
    }
    return true;
}

// The texture animations whose key a material of the result names, in
// their order; false when the section does not hold together.
bool PrunedTextureAnimations (const ModelSkel * s, const ModelGeom * out, std::vector<uint8_t> * kept, uint32_t * keptCount) {
    std::vector<uint32_t> keys;
    for (int32_t key : out->m_layers[MODEL_LAYER_TRANSFORM_KEY])
        keys.push_back((uint32_t)key);
    for (size_t t = 0; t + 3 <= out->m_transformEntries.size(); t += 3)
        keys.push_back(out->m_transformEntries[t + 2]);
    const std::vector<uint8_t> & rows = s->m_textureAnimations;
    const uint32_t count = s->m_textureAnimationCount;
    size_t at = (size_t)TEXANIM_HEADER_BYTES * count;
    if (at > rows.size())
        return false;
    std::vector<uint8_t> headers, blocks;
    *keptCount = 0;
    for (uint32_t k = 0; k < count; ++k) {
        if (rows.size() - at < 4)
            return false;
        const size_t bytes = 4 + 16ull * (MdlRead<uint16_t>(rows.data() + at) + MdlRead<uint16_t>(rows.data() + at + 2));
        if (rows.size() - at < bytes)
            return false;
        const uint8_t * header = rows.data() + (size_t)TEXANIM_HEADER_BYTES * k;
        const uint32_t key = MdlRead<uint32_t>(header + 16);
        if (key && std::find(keys.begin(), keys.end(), key) != keys.end()) {
            headers.insert(headers.end(), header, header + TEXANIM_HEADER_BYTES);
            blocks.insert(blocks.end(), rows.data() + at, rows.data() + at + bytes);
            ++*keptCount;
        }
        at += bytes;
    }
    *kept = std::move(headers);
    kept->insert(kept->end(), blocks.begin(), blocks.end());
    return true;
}

// Writes one combo's geoset record; false when a limit is hit.
bool WriteGeoset (Combiner * c, const Combo & combo, uint16_t material, const Pruned & pruned, std::vector<uint8_t> * out) {
    const uint32_t fvf = combo.fvf | GR_FVF_GROUP;
    const unsigned stride = GrFvfGetStride(fvf);
    std::vector<Ids> groups;
    std::vector<uint32_t> groupSizes;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> levels[3];
    std::map<uint64_t, std::vector<uint32_t>> seamCopies;
    // The combo's group of a source group: its transforms as matrix ids.
    auto groupOf = [&] (const Group & g) -> uint32_t {
        Ids ids;
        ids.fill(NONE);
        for (uint32_t k = 0; k < g.count; ++k)
            ids[k] = pruned.matrix[c->skel->slotBone[g.ids[k]]];
        auto it = std::find(groups.begin(), groups.end(), ids);
        if (it != groups.end())
            return (uint32_t)(it - groups.begin());
        groups.push_back(ids);
        groupSizes.push_back(g.count);
        return (uint32_t)groups.size() - 1;
    };
    uint16_t flags = 0xffff;
    for (size_t j = 0; j < combo.sources.size(); ++j) {
        const SourceGroups & r = c->sources[combo.readFirst + j];
        const MdlGeosetView & v = r.view;
        flags &= v.flags;
        // Position, the combined group, then every other component as the
        // part has it. A seam vertex met before in the combo with the same
        // texture coordinates is that vertex; another copy takes the first
        // copy's position and normal, so that the pieces meet.
        const unsigned sourceStride = GrFvfGetStride(v.fvf);
        const unsigned restAt = (v.fvf & GR_FVF_GROUP) ? 16 : 12;
        std::vector<uint32_t> remap(v.vertexCount);
        std::vector<uint8_t> candidate(stride);
        for (uint32_t k = 0; k < v.vertexCount; ++k) {
            const uint8_t * src = v.vertices + (size_t)sourceStride * k;
            auto seamKey = r.seamKeys.find(k);
            const Seam * seam = seamKey == r.seamKeys.end() ? nullptr : &c->seams[c->seamIndex.at(seamKey->second)];
            const uint32_t mapped = groupOf(seam && seam->merged.count ? seam->merged : r.groups[r.vertexGroup[k]]);
            if (groups.size() > GROUPS_MAX) {
                c->Fail("Too many groups");
                return false;
            }
            memcpy(candidate.data(), src, 12);
            memcpy(candidate.data() + 12, &mapped, 4);
            memcpy(candidate.data() + 16, src + restAt, sourceStride - restAt);
            uint32_t index = (uint32_t)(vertices.size() / stride);
            if (seam) {
                memcpy(candidate.data(), seam->position, 12);
                if (seam->hasNormal && (fvf & GR_FVF_NORMAL))
                    memcpy(candidate.data() + 16, seam->normal, 12);
                std::vector<uint32_t> & copies = seamCopies[seamKey->second];
                for (uint32_t copy : copies) {
                    if (MdlFvfTexCoordsEqual(fvf, stride, vertices.data() + (size_t)stride * copy, candidate.data())) {
                        index = copy;
                        break;
                    }
                }
                if (index == vertices.size() / stride)
                    copies.push_back(index);
            }
            if (index == vertices.size() / stride) {
                if (index >= VERTICES_MAX) {
                    c->Fail("too many vertices for combine");
                    return false;
                }
                vertices.insert(vertices.end(), candidate.begin(), candidate.end());
            }
            remap[k] = index;
        }
        for (unsigned l = 0; l < 3; ++l) {
            for (uint32_t i = 0; i < v.counts[l]; ++i) {
                uint16_t source = MdlRead<uint16_t>(v.levels[l] + 2 * i);
                levels[l].push_back((uint16_t)(source < remap.size() ? remap[source] : 0));
            }
        }
    }
    const uint32_t vertexCount = (uint32_t)(vertices.size() / stride);
    uint32_t boneRefs = 0;
    for (uint32_t n : groupSizes)
        boneRefs += n;
    Put(out, material);
    Put(out, (uint16_t)(flags & 1));
    const uint32_t header[8] = { (uint32_t)levels[0].size(), (uint32_t)levels[1].size(), (uint32_t)levels[2].size(), vertexCount, fvf, (uint32_t)groups.size(), boneRefs, 0 };
    out->insert(out->end(), (const uint8_t *)header, (const uint8_t *)header + sizeof(header));
    for (unsigned l = 0; l < 3; ++l) {
        if (l && levels[l].size() == levels[l - 1].size())
            continue;
        out->insert(out->end(), (const uint8_t *)levels[l].data(), (const uint8_t *)levels[l].data() + 2 * levels[l].size());
    }
    out->insert(out->end(), vertices.begin(), vertices.end());
    for (uint32_t n : groupSizes)
        Put(out, n);
    for (size_t g = 0; g < groups.size(); ++g) {
        for (uint32_t k = 0; k < groupSizes[g]; ++k)
            Put(out, groups[g][k]);
    }
    return true;
}

// The visibility track of each object of a kind of a part (0: always
// shown).
std::vector<uint32_t> Tracks (const ModelGeom * part, uint32_t kind, unsigned count) {
    std::vector<uint32_t> tracks(count, 0);
    size_t at = 0;
    const std::vector<uint8_t> & lists = part->m_visibilityLists;
    for (uint32_t t = 0; t < part->m_visibilityListCount && at + 4 <= lists.size(); ++t) {
        uint32_t objects = MdlRead<uint32_t>(lists.data() + at);
        at += 4;
        for (uint32_t k = 0; k < objects && at + 8 <= lists.size(); ++k, at += 8) {
            uint32_t type = MdlRead<uint32_t>(lists.data() + at), index = MdlRead<uint32_t>(lists.data() + at + 4);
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
    const uint8_t * p = geom->Geoset(g);
    MdlGeosetView v;
    v.material = MdlRead<uint16_t>(p);
    v.flags = MdlRead<uint16_t>(p + 2);
    for (unsigned l = 0; l < 3; ++l)
        v.counts[l] = MdlRead<uint32_t>(p + 4 + 4 * l);
    v.vertexCount = MdlRead<uint32_t>(p + 16);
    v.fvf = MdlRead<uint32_t>(p + 20);
    v.groupCount = MdlRead<uint32_t>(p + 24);
    v.boneRefs = MdlRead<uint32_t>(p + 28);
    v.seamCount = MdlRead<uint32_t>(p + 32);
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

bool MdlCombineModels (ModelGeom * out, unsigned partCount, ModelGeom * const parts[], ModelSkel * base, const bool available[MODEL_NUM_TEX_BLITIDS], uint32_t perPart[], std::vector<uint32_t> * keptBones) {
    Combiner c;
    c.baseName = base->m_name.c_str();
    Skeleton skel;
    if (!ReadSkeleton(base, &skel)) {
        c.Fail("a skeleton the combine cannot read");
        return false;
    }
    c.skel = &skel;
    c.state.assign(base->m_boneCount, 0);
    for (unsigned i = 0; i < partCount; ++i) {
        const ModelGeom * part = parts[i];
        perPart[i] = 0;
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
        auto comboOf = [&] (uint32_t material, uint32_t track) -> Combo * {
            if (material >= materialCount || ((part->m_classFlags & CLASS_SLOT_CHECK) && Combiner::UsesMissingSlot(part, material, available)))
                return nullptr;
            return c.ComboFor(part, material, track, textureMap);
        };
        const std::vector<uint32_t> cloudTracks = Tracks(part, VIS_CLOUD, part->m_cloudCount);
        for (uint32_t k = 0; k < part->m_cloudCount && CLOUD_BYTES * (k + 1ull) <= part->m_clouds.size(); ++k) {
            if (Combo * combo = comboOf(MdlRead<uint32_t>(part->m_clouds.data() + CLOUD_BYTES * k + 8), cloudTracks[k]))
                combo->clouds.push_back({ part, k });
        }
        const std::vector<uint32_t> clothTracks = Tracks(part, VIS_CLOTH, part->m_clothCount);
        MdlCursor cursor = { part->m_cloths.data(), part->m_cloths.data() + part->m_cloths.size() };
        for (uint32_t k = 0; k < part->m_clothCount; ++k) {
            const uint8_t * start = cursor.at;
            MdlClothView view;
            if (!IMdlReadCloth(&cursor, &view))
                break;
            if (Combo * combo = comboOf(view.material, clothTracks[k]))
                combo->cloths.emplace_back(start, cursor.at);
        }
        const std::vector<uint32_t> tracks = Tracks(part, VIS_GEOSET, part->GeosetCount());
        for (unsigned g = 0; g < part->GeosetCount(); ++g) {
            Combo * combo = comboOf(part->GeosetMaterial(g), tracks[g]);
            if (!combo)
                continue;
            const uint32_t fvf = IMdlGeosetView(part, g).fvf;
            if (combo->sources.empty()) {
                combo->fvf = fvf & ~GR_FVF_GROUP;
            } else if ((fvf & ~GR_FVF_GROUP) != combo->fvf) {
                wchar_t * printable = FileNameFromRef(part->m_name.c_str());
                LogMsg(2, L"Model %s: geoset %u of another vertex format is left out of the combine", printable, g);
                MemFree(printable);
                continue;
            }
            combo->sources.push_back({ part, g });
        }
    }
    if (c.failed)
        return false;
    // Without a part the skeleton stays whole.
    keptBones->clear();
    if (std::all_of(perPart, perPart + partCount, [] (uint32_t word) { return !word; }))
        return true;
    // Layered combos first, then binary ones: their place is their
    // material index.
    std::stable_partition(c.combos.begin(), c.combos.end(), [] (const Combo & k) { return !k.binary; });
    if (!ReadSources(&c) || !MarkTransforms(&c))
        return false;
    Pruned pruned;
    if (!GatherPoints(&c, base, out->m_classFlags, &pruned) || !Prune(&c, base, &pruned))
        return false;

    for (const Combo & k : c.combos) {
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
                    out->m_layers[col].push_back(col == MODEL_LAYER_TEX_INDEX ? (int32_t)Combiner::TextureIndex(k.textureMap, (uint32_t)v) : v);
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
        out->m_binaryMaterials.insert(out->m_binaryMaterials.end(), { row[0], row[1], k.materialFile, row[3], row[4], 0, rowsFirst, rowsFirst + (row[7] - row[6]), row[8] });
        for (unsigned t = refs; t < refs + row[3]; ++t)
            out->m_textureRefs.insert(out->m_textureRefs.end(), { part->m_textureRefs[3 * t], Combiner::TextureIndex(k.textureMap, part->m_textureRefs[3 * t + 1]), part->m_textureRefs[3 * t + 2] });
        for (unsigned r = row[6]; r < row[7]; ++r) {
            uint32_t name = part->m_constantRows[5 * r + 4];
            out->m_constantRows.insert(out->m_constantRows.end(), { part->m_constantRows[5 * r], part->m_constantRows[5 * r + 1], 0, part->m_constantRows[5 * r + 3], (uint32_t)out->m_constantNames.size() });
            out->m_constantNames.push_back(name < part->m_constantNames.size() ? part->m_constantNames[name] : std::string());
        }
        for (unsigned t = transforms; t < transforms + row[8]; ++t)
            out->m_transformEntries.insert(out->m_transformEntries.end(), { part->m_transformEntries[3 * t], 0, part->m_transformEntries[3 * t + 2] });
    }
    out->m_textureNames = c.textures;
    out->m_materialNames = c.materialFiles;

    // The skeleton's sections as the result has them, made before any is
    // changed.
    std::vector<uint8_t> textureAnimations, deformers;
    uint32_t textureAnimationCount = 0;
    if (!PrunedTextureAnimations(base, out, &textureAnimations, &textureAnimationCount) || !PrunedDeformers(base, pruned, &deformers)) {
        c.Fail("a skeleton the combine cannot read");
        return false;
    }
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
        if (lineage->m_boneCount != base->m_boneCount || !KeyBlocks(lineage, &keys) || !PrunedDeformers(lineage, pruned, &k.deformers)) {
            c.Fail("an animation skeleton the combine cannot read");
            return false;
        }
        k.bones = PrunedBones(lineage, keys, pruned);
        kin.push_back(std::move(k));
    }

    // Per track, its objects {type, running number}.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> trackLists(out->m_visibilityListCount);
    auto list = [&trackLists] (uint32_t track, uint32_t type, uint32_t index) {
        if (track && track <= trackLists.size())
            trackLists[track - 1].push_back({ type, index });
    };
    auto matrixOf = [&] (uint32_t slot) { return pruned.matrix[skel.slotBone[slot]]; };
    // Each part's obstacles come once, with the first of its clouds the
    // result has.
    std::vector<const ModelGeom *> obstacleParts;
    std::vector<uint8_t> planes, drags;
    std::vector<uint32_t> cloudEmitters;
    for (size_t k = 0; k < c.combos.size(); ++k) {
        const Combo & combo = c.combos[k];
        if (!combo.sources.empty()) {
            out->m_geosetOffsets.push_back((uint32_t)out->m_geosets.size());
            if (!WriteGeoset(&c, combo, (uint16_t)k, pruned, &out->m_geosets))
                return false;
            list(combo.track, VIS_GEOSET, (uint32_t)out->m_geosetOffsets.size() - 1);
        }
        // Cloths and clouds draw with the combo's material and hang at the
        // result's matrices.
        for (const std::vector<uint8_t> & cloth : combo.cloths) {
            const size_t at = out->m_cloths.size();
            out->m_cloths.insert(out->m_cloths.end(), cloth.begin(), cloth.end());
            uint8_t * copy = out->m_cloths.data() + at;
            const uint32_t material = (uint32_t)k;
            memcpy(copy + 8, &material, 4);
            MdlCursor cursor = { copy, copy + cloth.size() };
            MdlClothView view;
            if (IMdlReadCloth(&cursor, &view)) {
                for (uint32_t t = 0; t < view.transformCount; ++t) {
                    const uint32_t id = matrixOf(MdlRead<uint32_t>(view.table2 + 4 * t));
                    memcpy(copy + (view.table2 - copy) + 4 * t, &id, 4);
                }
                for (uint32_t s = 0; s < view.shapeCount; ++s) {
                    const size_t shapeAt = (size_t)(view.shapes - copy) + (size_t)MDL_CLOTH_SHAPE_BYTES * s + 4;
                    const uint32_t id = matrixOf(MdlRead<uint32_t>(copy + shapeAt));
                    memcpy(copy + shapeAt, &id, 4);
                }
            }
            list(combo.track, VIS_CLOTH, out->m_clothCount++);
        }
        for (const Source & cloud : combo.clouds) {
            if (out->m_cloudCount >= CLOUDS_MAX) {
                c.Fail("too many clouds for combine");
                return false;
            }
            const ModelGeom * part = cloud.geom;
            const uint8_t * record = part->m_clouds.data() + (size_t)CLOUD_BYTES * cloud.geoset;
            const size_t at = out->m_clouds.size();
            out->m_clouds.insert(out->m_clouds.end(), record, record + CLOUD_BYTES);
            const uint32_t material = (uint32_t)k;
            memcpy(&out->m_clouds[at + 8], &material, 4);
            const int32_t bone = MdlRead<int32_t>(record + 4);
            if (bone < 0) {
                out->m_geometryFlags |= MODEL_GEOMETRY_FLAG_RIGID;
            } else {
                const uint32_t id = matrixOf((uint32_t)bone);
                memcpy(&out->m_clouds[at + 4], &id, 4);
            }
            cloudEmitters.push_back(0);
            if (std::find(obstacleParts.begin(), obstacleParts.end(), part) == obstacleParts.end()) {
                obstacleParts.push_back(part);
                const size_t obstacles = part->m_cloudWords.size();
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
        const size_t carriedAt = (OBSTACLE_PLANE_BYTES + OBSTACLE_DRAG_BYTES) * emitter.part->m_cloudWords.size() + EMITTER_CARRIED_BYTES * emitter.record;
        if (emitter.part->m_cloudBlock.size() >= carriedAt + EMITTER_CARRIED_BYTES)
            carried.insert(carried.end(), emitter.part->m_cloudBlock.begin() + (ptrdiff_t)carriedAt, emitter.part->m_cloudBlock.begin() + (ptrdiff_t)(carriedAt + EMITTER_CARRIED_BYTES));
        else
            carried.insert(carried.end(), EMITTER_CARRIED_BYTES, 0);
    }
    for (uint32_t k = 0; k < out->m_cloudCount; ++k)
        memcpy(&out->m_clouds[(size_t)CLOUD_BYTES * k + 80], &cloudEmitters[k], 4);
    if (out->m_cloudCount) {
        out->m_cloudBlock = planes;
        out->m_cloudBlock.insert(out->m_cloudBlock.end(), drags.begin(), drags.end());
        out->m_cloudBlock.insert(out->m_cloudBlock.end(), carried.begin(), carried.end());
    }
    if (out->m_cloudCount || out->m_clothCount)
        out->m_geometryFlags |= MODEL_GEOMETRY_FLAG_ANIMATED;
    for (const auto & objects : trackLists) {
        Put(&out->m_visibilityLists, (uint32_t)objects.size());
        for (const auto & o : objects) {
            Put(&out->m_visibilityLists, o.first);
            Put(&out->m_visibilityLists, o.second);
        }
    }
    out->m_modelSignature = base->m_modelSignature;
    out->m_visSignature = base->m_visSignature;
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
