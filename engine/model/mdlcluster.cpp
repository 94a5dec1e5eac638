// Cluster models: single-geoset, single-material models batched by the
// zone map, handed out as their geoset, a shared texture and two flags.
#include "engine/model/mdlapi.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/grfilename.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grtex2d.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlmodel.h"

#include <string>
#include <vector>

namespace {

// The one bit a cluster's layered material may carry in its first word; Refusal turns down a model
// with any other bit set.
constexpr uint32_t CLUSTER_MTL_FLAGS = 0x80;
constexpr uint32_t CLUSTER_TEX_FLAGS = 0x40000;
constexpr int32_t CLUSTER_TEX_OP = 7;
constexpr uint32_t CLUSTER_TEXTURE_FLAG = 2;
// Input bits that ModelGetClusterInfo folds into its own flags: this one becomes 0x1, and either
// bit of FVF_CLUSTER_BITS becomes 0x2.
constexpr uint32_t GEOMETRY_CLUSTER_FLAG = 0x20;
constexpr uint32_t FVF_CLUSTER_BITS = 0x300;

bool Absolute (const std::wstring & name) {
    return (name.size() > 1 && name[1] == L':') || (!name.empty() && (name[0] == L'\\' || name[0] == L'/'));
}

// Keeps the trailing separator, so folder + leaf gives the name back: "art\grass.dds" splits into
// "art\" and "grass.dds". A bare name has an empty folder.
std::wstring FolderOf (const std::wstring & name) {
    const size_t slash = name.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : name.substr(0, slash + 1);
}

std::wstring LeafOf (const std::wstring & name) {
    const size_t slash = name.find_last_of(L"\\/");
    return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

// Why a geometry cannot be a cluster, or null.
const char * Refusal (const ModelGeom * g) {
    // The material arrays are flat, with 7 words to a layered record and 9 to a binary one. A
    // cluster has exactly one record across both arrays.
    const size_t layered = g->m_layeredMaterials.size() / 7, binary = g->m_binaryMaterials.size() / 9;
    if (g->GeosetCount() != 1 || layered + binary != 1 || g->m_textureTypeWord)
        return "(undefined)";
    // A single binary material needs no further test; the flag and operation limits below concern
    // layered ones.
    if (layered) {
        if (g->m_layeredMaterials[0] & ~CLUSTER_MTL_FLAGS)
            return "(undefined)";
        if (g->m_layers[MODEL_LAYER_TEX_FLAGS].empty() || ((uint32_t)g->m_layers[MODEL_LAYER_TEX_FLAGS][0] & ~CLUSTER_TEX_FLAGS) || g->m_layers[MODEL_LAYER_TEX_OP][0] != CLUSTER_TEX_OP)
            return "(undefined)";
    }
    return nullptr;
}

} // namespace

// Works in three passes: load and reference the models, fill the outputs, then release the models.
// geosets, textureIndices and clusterFlags run parallel to fileNames, while textures is packed:
// its first *textureCount slots belong to the distinct textures that textureIndices points into.
void ModelGetClusterInfo (unsigned fileNameCount, const wchar_t * const fileNames[], HGrGeoset geosets[], unsigned * textureCount, unsigned textureIndices[], HGrTexture textures[], uint32_t clusterFlags[]) {
    if (!fileNames)
        FATAL("fileNames");
    if (!geosets)
        FATAL("geosets");
    if (!textureIndices)
        FATAL("textureIndices");
    if (!textures)
        FATAL("textures");
    if (!clusterFlags)
        FATAL("clusterFlags");
    if (!textureCount)
        FATAL("textureCount");
    std::vector<ModelGeom *> geoms(fileNameCount, nullptr);
    for (unsigned i = 0; i < fileNameCount; ++i) {
        // Opening the file only tests that it is there; the handle is not handed to the loader. A
        // missing file is skipped here without a log line, and its geoms slot stays null.
        HFile file = IMdlOpenModelFile(fileNames[i], FILE_OPEN_READ);
        if (!file)
            continue;
        ModelGeom * geom = nullptr;
        ModelLoadData(fileNames[i], &geom, nullptr, nullptr);
        (void)FileClose(file);
        if (!geom)
            continue;
        IMdlDataAddRef(geom);
        // A model with no geosets, clouds, streaks, lightning or cloth gives its reference back at
        // once and then counts as missing.
        if (!geom->GeosetCount() && !geom->m_cloudCount && !geom->m_streakCount && !geom->m_lightningCount && !geom->m_clothCount) {
            IMdlDataRelease(geom, true);
            continue;
        }
        geoms[i] = geom;
    }
    struct Entry {
        std::wstring folder, name;
    };
    // Entry e describes textures[e], so the two must grow in step.
    std::vector<Entry> entries;
    for (unsigned i = 0; i < fileNameCount; ++i)
        textures[i] = nullptr;
    for (unsigned i = 0; i < fileNameCount; ++i) {
        ModelGeom * g = geoms[i];
        clusterFlags[i] = 0;
        textureIndices[i] = 0;
        if (!g) {
            geosets[i] = nullptr;
            continue;
        }
        if (const char * why = Refusal(g)) {
            wchar_t * printable = FileNameFromRef(fileNames[i]);
            LogMsg(2, L"Model: GetClusterInfo failed on '%s' %S", printable, why);
            MemFree(printable);
            continue;
        }
        // Only logged: the model still goes on as a cluster.
        if (!g->m_layeredMaterials.empty() && !(g->m_layeredMaterials[0] & CLUSTER_MTL_FLAGS)) {
            wchar_t * printable = FileNameFromRef(fileNames[i]);
            LogMsg(1, L"ClusterModel '%s' doesn't use GR_MATERIAL_DISABLE_CULLING", printable);
            MemFree(printable);
        }
        IMdlGeomBuildGeosets(g);
        // The caller gets its own duplicate of the handle, because the model's reference is
        // dropped at the end of this function.
        geosets[i] = g->m_geosetLevels[0][0] ? HandleDuplicateAs(g->m_geosetLevels[0][0]) : nullptr;
        std::wstring texture = g->m_textureNames.empty() ? std::wstring() : g->m_textureNames[0];
        // A served model (named by id) names files by id or inside the data
        // folder; one from a disk folder never names a share.
        const bool served = ExtractArchiveFileId(fileNames[i], nullptr) != 0;
        // Refusing the name costs the model only its texture; the geoset and flags are still
        // delivered.
        if (!texture.empty() && (FileIsShareName(texture.c_str()) || (served && !FileIsDataName(texture.c_str())))) {
            wchar_t * printable = FileNameFromRef(texture.c_str());
            LogMsg(2, L"Model: the file name '%s' is not a data file name: refused", printable);
            MemFree(printable);
            texture.clear();
        }
        // A relative texture name belongs to the model's folder: model "m\a" with texture
        // "art\grass.dds" gives folder "m\" and leaf "art\grass.dds". An absolute name is split at
        // its own last separator.
        const std::wstring folder = Absolute(texture) ? FolderOf(texture) : FolderOf(fileNames[i]);
        const std::wstring leaf = Absolute(texture) ? LeafOf(texture) : texture;
        // One past the last entry means "not found"; the search, which ignores case, lowers it on
        // a match.
        unsigned index = (unsigned)entries.size();
        for (unsigned e = 0; e < entries.size(); ++e) {
            if (entries[e].folder.size() == folder.size() && StrCmpI(entries[e].folder.c_str(), folder.c_str()) == 0 && StrCmpI(entries[e].name.c_str(), leaf.c_str()) == 0) {
                index = e;
                break;
            }
        }
        // The entry is added even if no texture gets created, so later models with the same name
        // share the null slot and do not try again.
        if (index == entries.size() && index < fileNameCount) {
            entries.push_back({ folder, leaf });
            const std::wstring path = folder.empty() ? leaf : folder + leaf;
            if (!path.empty())
                textures[index] = GrTextureCreateFromFile(path.c_str(), CLUSTER_TEXTURE_FLAG);
        }
        textureIndices[i] = index;
        const MdlGeosetView v = IMdlGeosetView(g, 0);
        clusterFlags[i] = ((g->m_geometryFlags & GEOMETRY_CLUSTER_FLAG) ? 0x1 : 0) | ((v.fvf & FVF_CLUSTER_BITS) ? 0x2 : 0);
    }
    *textureCount = (unsigned)entries.size();
    for (ModelGeom * g : geoms) {
        if (g)
            IMdlDataRelease(g, true);
    }
}
