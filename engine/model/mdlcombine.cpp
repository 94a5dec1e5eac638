// Combining the geometries of several part models that share one
// skeleton into one geometry: geosets of equal material and visibility
// track become one geoset, vertex groups of equal transforms one group,
// and the materials, texture names and material files are carried over
// with every index renumbered. Vertices are copied with every component
// of their format.
#include "engine/model/mdlmodel.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfilename.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdldecomp.h"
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
constexpr uint32_t CLASS_SLOT_CHECK = 0x10;

struct Source {
    const ModelGeom * geom;
    unsigned geoset;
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
};

struct Combiner {
    const wchar_t * baseName;
    std::vector<std::wstring> textures;
    std::vector<std::wstring> materialFiles;
    std::vector<Combo> combos;
    bool failed = false;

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

struct GeosetView {
    uint32_t material;
    uint16_t flags;
    uint32_t counts[3];
    uint32_t vertexCount;
    uint32_t fvf;
    uint32_t groupCount;
    uint32_t boneRefs;
    const uint8_t * levels[3];
    const uint8_t * vertices;
    const uint8_t * groups;
    const uint8_t * bones;
};

GeosetView View (const ModelGeom * geom, unsigned g) {
    const uint8_t * p = geom->Geoset(g);
    GeosetView v;
    v.material = MdlRead<uint16_t>(p);
    v.flags = MdlRead<uint16_t>(p + 2);
    for (unsigned l = 0; l < 3; ++l)
        v.counts[l] = MdlRead<uint32_t>(p + 4 + 4 * l);
    v.vertexCount = MdlRead<uint32_t>(p + 16);
    v.fvf = MdlRead<uint32_t>(p + 20);
    v.groupCount = MdlRead<uint32_t>(p + 24);
    v.boneRefs = MdlRead<uint32_t>(p + 28);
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
    return v;
}

template <class T>
void Put (std::vector<uint8_t> * out, const T & value) {
    out->insert(out->end(), (const uint8_t *)&value, (const uint8_t *)&value + sizeof(T));
}

// Writes one combo's geoset record; false when a limit is hit.
bool WriteGeoset (Combiner * c, const Combo & combo, uint16_t material, std::vector<uint8_t> * out) {
    const uint32_t fvf = combo.fvf | GR_FVF_GROUP;
    const unsigned stride = GrFvfGetStride(fvf);
    std::vector<std::array<uint32_t, GROUP_TRANSFORMS_MAX>> groups;
    std::vector<uint32_t> groupSizes;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> levels[3];
    uint32_t vertexBase = 0;
    uint16_t flags = 0xffff;
    for (const Source & s : combo.sources) {
        GeosetView v = View(s.geom, s.geoset);
        flags &= v.flags;
        // The part's groups in the combined table.
        std::vector<uint32_t> groupMap;
        uint32_t bone = 0;
        for (uint32_t g = 0; g < std::max(v.groupCount, 1u); ++g) {
            uint32_t count = v.groupCount ? MdlRead<uint32_t>(v.groups + 4 * g) : 1;
            std::array<uint32_t, GROUP_TRANSFORMS_MAX> ids;
            ids.fill(0xffffffff);
            for (uint32_t k = 0; k < count && k < GROUP_TRANSFORMS_MAX; ++k) {
                ids[k] = bone < v.boneRefs ? MdlRead<uint32_t>(v.bones + 4 * (bone)) : 0;
                ++bone;
            }
            std::sort(ids.begin(), ids.begin() + std::min(count, GROUP_TRANSFORMS_MAX));
            auto it = std::find(groups.begin(), groups.end(), ids);
            if (it == groups.end()) {
                groups.push_back(ids);
                groupSizes.push_back(std::min(count, GROUP_TRANSFORMS_MAX));
                it = groups.end() - 1;
            }
            groupMap.push_back((uint32_t)(it - groups.begin()));
        }
        if (groups.size() > GROUPS_MAX) {
            c->Fail("Too many groups");
            return false;
        }
        if (vertexBase + v.vertexCount > VERTICES_MAX) {
            c->Fail("too many vertices for combine");
            return false;
        }
        // Position, the combined group, then every other component as the
        // part has it.
        const unsigned sourceStride = GrFvfGetStride(v.fvf);
        const unsigned restAt = (v.fvf & GR_FVF_GROUP) ? 16 : 12;
        for (uint32_t k = 0; k < v.vertexCount; ++k) {
            const uint8_t * src = v.vertices + (size_t)sourceStride * k;
            uint32_t group = (v.fvf & GR_FVF_GROUP) ? MdlRead<uint32_t>(src + 12) : 0;
            uint32_t mapped = group < groupMap.size() ? groupMap[group] : 0;
            vertices.insert(vertices.end(), src, src + 12);
            Put(&vertices, mapped);
            vertices.insert(vertices.end(), src + restAt, src + sourceStride);
        }
        for (unsigned l = 0; l < 3; ++l) {
            for (uint32_t i = 0; i < v.counts[l]; ++i)
                levels[l].push_back((uint16_t)(MdlRead<uint16_t>(v.levels[l] + 2 * i) + vertexBase));
        }
        vertexBase += v.vertexCount;
    }
    (void)stride;
    uint32_t boneRefs = 0;
    for (uint32_t n : groupSizes)
        boneRefs += n;
    Put(out, material);
    Put(out, (uint16_t)(flags & 1));
    const uint32_t header[8] = { (uint32_t)levels[0].size(), (uint32_t)levels[1].size(), (uint32_t)levels[2].size(), vertexBase, fvf, (uint32_t)groups.size(), boneRefs, 0 };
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

// The visibility track of each geoset of a part (0: always shown).
std::vector<uint32_t> GeosetTracks (const ModelGeom * part) {
    std::vector<uint32_t> tracks(part->GeosetCount(), 0);
    size_t at = 0;
    const std::vector<uint8_t> & lists = part->m_visibilityLists;
    for (uint32_t t = 0; t < part->m_visibilityListCount && at + 4 <= lists.size(); ++t) {
        uint32_t count = MdlRead<uint32_t>(lists.data() + at);
        at += 4;
        for (uint32_t k = 0; k < count && at + 8 <= lists.size(); ++k, at += 8) {
            uint32_t type = MdlRead<uint32_t>(lists.data() + at), index = MdlRead<uint32_t>(lists.data() + at + 4);
            if (type == VIS_UNSUPPORTED)
                LogMsg(2, "unsupported visobject");
            else if (type == VIS_GEOSET && index < tracks.size())
                tracks[index] = t + 1;
        }
    }
    return tracks;
}

} // namespace

bool MdlCombineModels (ModelGeom * out, unsigned partCount, ModelGeom * const parts[], const ModelSkel * base, const bool available[MODEL_NUM_TEX_BLITIDS], uint32_t perPart[]) {
    Combiner c;
    c.baseName = base->m_name.c_str();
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
        perPart[i] = part->m_classFlags | 1;
        out->m_classFlags |= part->m_classFlags;
        out->m_geometryFlags |= part->m_geometryFlags & (MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM | MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM | MODEL_GEOMETRY_FLAG_ANIMATED);
        out->m_boneCount = std::max(out->m_boneCount, part->m_boneCount);
        out->m_visibilityListCount = std::max(out->m_visibilityListCount, part->m_visibilityListCount);
        const std::vector<uint32_t> textureMap = c.MapTextures(part);
        const std::vector<uint32_t> tracks = GeosetTracks(part);
        for (unsigned g = 0; g < part->GeosetCount(); ++g) {
            const uint32_t material = part->GeosetMaterial(g);
            if (material >= part->m_layeredMaterials.size() / 7 + part->m_binaryMaterials.size() / 9)
                continue;
            if ((part->m_classFlags & CLASS_SLOT_CHECK) && Combiner::UsesMissingSlot(part, material, available))
                continue;
            Combo * combo = c.ComboFor(part, material, tracks[g], textureMap);
            if (!combo)
                continue;
            const uint32_t fvf = View(part, g).fvf;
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
    // Layered combos first, then binary ones: their place is their
    // material index.
    std::stable_partition(c.combos.begin(), c.combos.end(), [] (const Combo & k) { return !k.binary; });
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
    std::vector<std::vector<uint32_t>> trackLists(out->m_visibilityListCount);
    for (size_t k = 0; k < c.combos.size(); ++k) {
        if (c.combos[k].sources.empty())
            continue;
        out->m_geosetOffsets.push_back((uint32_t)out->m_geosets.size());
        if (!WriteGeoset(&c, c.combos[k], (uint16_t)k, &out->m_geosets))
            return false;
        if (c.combos[k].track && c.combos[k].track <= trackLists.size())
            trackLists[c.combos[k].track - 1].push_back((uint32_t)out->m_geosetOffsets.size() - 1);
    }
    for (const std::vector<uint32_t> & list : trackLists) {
        Put(&out->m_visibilityLists, (uint32_t)list.size());
        for (uint32_t g : list) {
            Put(&out->m_visibilityLists, VIS_GEOSET);
            Put(&out->m_visibilityLists, g);
        }
    }
    out->m_modelSignature = base->m_modelSignature;
    out->m_visSignature = base->m_visSignature;
    return true;
}
