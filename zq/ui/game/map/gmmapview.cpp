// The map view's layers and their drawing: parchment, satellite, detail,
// clouds, footprints, border and the two quest markers, drawn in batches
// that keep their order.
#include "zq/ui/game/map/gmmapview.h"

#include "base/rtl/log.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/img.h"
#include "zq/agentview/av.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/map/map.h"
#include "zq/ui/game/map/worldmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Builds the map's layers once as models and draws them back to front each frame. Geometry is in
// map units with y negated, so north is up, while the view, player and marker positions arrive
// with y growing south. Render fills one list of models, and Bound marks the places where a batch
// ends, so that overlapping layers keep their order. The detail amount blends from the satellite
// image at 0 to the chunk tiles at 1. Render also settles which quest marker shows and how
// strongly, so RenderMarker has to come after it. An x of infinity means a marker is not set.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float PI = 3.14159265358979f;
constexpr uint32_t MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t MODEL_LAYER = 6;
constexpr uint32_t TEX_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
constexpr unsigned BORDER_TEXELS = 32;
// Footprint cells are 1152 world units (12 map units).
constexpr float FOOT_CELL = 1152.0f;

struct Art {
    uint32_t fileId;
    uint32_t texFlags;
    uint32_t op;
    uint32_t layerFlags;
    unsigned sort;
};
constexpr Art DETAIL_ART = { 72168, 0x10, 15, 0xe1a, 0 };
constexpr Art OVERLAY_ART = { 72304, 0x10, 15, 0xe1a, 0 };
constexpr Art FOOT_ART = { 66630, 0x10, 7, 0x192, 15 };
constexpr Art MARKER_ART = { 111829, 0x10, 7, 0x99a, 0 };
constexpr uint32_t CLOUD_FILES[2] = { 78881, 78880 };
constexpr uint32_t TILE_OP = 7;
constexpr uint32_t TILE_LAYER_FLAGS = 0x19a;
constexpr uint32_t PARCHMENT_TEX_FLAGS = 0x30;
constexpr uint32_t SATELLITE_TEX_FLAGS = 0x70;

struct TexVertex {
    float x, y, z, u, v;
};
// The size must agree with TEX_FVF: three floats of position and two of texture coordinates.
static_assert(sizeof(TexVertex) == 20);

// Two triangles over corners listed in pairs, with the edge between corners 1 and 2 shared.
const uint16_t s_quadIndices[6] = { 0, 1, 2, 2, 1, 3 };

HGrMaterial Material (HGrTexture texture, uint32_t op, uint32_t layerFlags, unsigned sort) {
    return GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, MATERIAL_FLAGS, sort);
}

// The texture handle is closed right after the material is made, so the material has to hold its
// own reference.
HGrMaterial ArtMaterial (const Art & art) {
    HGrTexture texture = GrTextureCreateFromFile(UiArtPath(art.fileId).chars, art.texFlags);
    HGrMaterial material = Material(texture, art.op, art.layerFlags, art.sort);
    HandleCloseSafe(texture);
    return material;
}

// Used for models whose vertices are already in world coordinates. Null is accepted, so builders
// can pass on a failed model unchecked.
void IdentityTransform (HGrModel model) {
    if (!model)
        return;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
}

// Texture transform slot: identity, translation t, then a scale.
void TextureTransform (HGrModel model, unsigned slot, const MathVec3 & t, const MathVec3 & s) {
    if (!model)
        return;
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, t);
    GrTransformScale3(GR_TRANSFORM_TEXTURE, s);
    GrModelSetTextureTransform(model, slot);
    GrTransformPop(GR_TRANSFORM_TEXTURE);
}

void Color (HGrModel model, uint32_t argb) {
    if (model)
        GrModelSetColor(model, &argb);
}

// Scales colour and alpha alike, 0x80 giving 0x80808080. It tints the layers that fade in all
// channels, where White changes the alpha alone.
uint32_t Grey (uint32_t v) {
    return v << 24 | v << 16 | v << 8 | v;
}

uint32_t White (uint32_t alpha) {
    return alpha << 24 | 0xffffff;
}

// A NaN fails both comparisons and comes back unchanged, so callers have to sort it out first.
float Clamp01 (float v) {
    return v < 0 ? 0 : v > 1 ? 1
                             : v;
}

} // namespace

// A ramp from 255 in row 0 to 0 in row 31; row 16 gives 255 - 131 = 124. The row must stay below
// 32, or the subtraction wraps.
uint8_t MapBorderTexel (unsigned row) {
    return (uint8_t)(255 - (unsigned)std::floor((float)row / 31.0f * 255.0f));
}

// Tiles run from the north-west corner row by row, and materials must hold cx * cy entries in that
// same order. An empty grid or a zero tile size gives null.
HGrModel MapBuildGridModel (const MathRect & rect, unsigned cx, unsigned cy, unsigned tw, unsigned th, unsigned overlap, const HGrMaterial materials[]) {
    if (!cx || !cy || !tw || !th)
        return nullptr;
    // The scale comes from the width and serves both axes, so texels stay square and the
    // rectangle's height is not used. With 4 tiles of 256 over 4096 units a texel is 4 units; an
    // overlap of 1 makes a tile 255 * 4 = 1020 wide, and the row ends at 4080.
    const float perTexel = (rect.x1 - rect.x0) / (float)(cx * tw);
    const float w = perTexel * (float)(tw - overlap), h = perTexel * (float)(th - overlap);
    // Half a texel is left out at each edge, so filtering samples texel centres and does not reach
    // over the tile's border.
    const float ua = 0.5f / (float)tw, ub = 1 - ua, va = 0.5f / (float)th, vb = 1 - va;
    std::vector<HGrGeoset> geosets;
    geosets.reserve((size_t)cx * cy);
    for (unsigned r = 0; r < cy; ++r) {
        const float top = rect.y1 - h * (float)r, bottom = top - h;
        for (unsigned c = 0; c < cx; ++c) {
            const float x = rect.x0 + w * (float)c;
            const TexVertex v[4] = {
                { x, top, 0, ua, va },
                { x, bottom, 0, ua, vb },
                { x + w, top, 0, ub, va },
                { x + w, bottom, 0, ub, vb },
            };
            geosets.push_back(GrGeosetCreate(4, TEX_FVF, v, 6, s_quadIndices, 0));
        }
    }
    HGrModel model = GrModelCreate((unsigned)geosets.size(), geosets.data(), materials, nullptr, nullptr);
    for (HGrGeoset g : geosets)
        HandleCloseSafe(g);
    IdentityTransform(model);
    return model;
}

// Texture v is 0 on the north edge and grows southwards. If the geometry or the material is
// missing the result is null, which the drawing code skips.
HGrModel MapBuildWorldQuad (const MathRect & rect, float u, float v, HGrMaterial material) {
    const TexVertex vertices[4] = {
        { rect.x0, rect.y0, 0, 0, v },
        { rect.x0, rect.y1, 0, 0, 0 },
        { rect.x1, rect.y0, 0, u, v },
        { rect.x1, rect.y1, 0, u, 0 },
    };
    HGrGeoset geoset = GrGeosetCreate(4, TEX_FVF, vertices, 6, s_quadIndices, 0);
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    IdentityTransform(model);
    return model;
}

// Builds a frame in two parts: four bands that fade inwards from the inner rectangle's edge over b
// units, and a ring at full strength from that edge out to the outer rectangle. The bands run the
// full length of their sides, so they overlap in the corners.
HGrGeoset MapBuildBorderGeoset (const MathRect & in, float b, const MathRect & out) {
    struct V {
        float x, y, z, u, v;
    };
    // The centres of the first and last texel: p reads the ramp's 255 end, q its 0 end. Sampling
    // at centres avoids mixing in the opposite end through wrapping.
    const float p = 0.5f / BORDER_TEXELS, q = (BORDER_TEXELS - 0.5f) / BORDER_TEXELS;
    const V v[16] = {
        { in.x0, in.y1, 0, p, p },
        { in.x0 + b, in.y1, 0, q, q },
        { in.x0, in.y0, 0, p, p },
        { in.x0 + b, in.y0, 0, q, q },
        { in.x1 - b, in.y1, 0, q, q },
        { in.x1, in.y1, 0, p, p },
        { in.x1 - b, in.y0, 0, q, q },
        { in.x1, in.y0, 0, p, p },
        { in.x0, in.y1 - b, 0, q, q },
        { in.x1, in.y1 - b, 0, q, q },
        { in.x0, in.y0 + b, 0, q, q },
        { in.x1, in.y0 + b, 0, q, q },
        { out.x0, out.y1, 0, p, p },
        { out.x1, out.y1, 0, p, p },
        { out.x0, out.y0, 0, p, p },
        { out.x1, out.y0, 0, p, p },
    };
    static const uint16_t s_indices[48] = {
        0, 1, 3, 0, 3, 2, // west band
        4, 5, 7, 4, 7, 6, // east band
        0, 5, 9, 0, 9, 8, // north band
        10, 11, 7, 10, 7, 2, // south band
        12, 0, 2, 12, 2, 14, // west ring
        13, 15, 5, 5, 15, 7, // east ring
        12, 13, 5, 12, 5, 0, // north ring
        14, 2, 15, 2, 7, 15, // south ring
    };
    return GrGeosetCreate(16, TEX_FVF, v, 48, s_indices, 0);
}

HGrModel MapCreateBorderModel (const MathRect & inner, float band, const MathRect & outer) {
    void ** image = GrImageAlloc(GR_FORMAT_L8, { BORDER_TEXELS, BORDER_TEXELS }, 1, nullptr);
    if (!image)
        return nullptr;
    uint8_t * texels = static_cast<uint8_t *>(image[0]);
    // A row holds one value throughout, so the fade depends on v alone.
    for (unsigned row = 0; row < BORDER_TEXELS; ++row)
        std::fill(texels + row * BORDER_TEXELS, texels + (row + 1) * BORDER_TEXELS, MapBorderTexel(row));
    GrTextureCreateInfo info = { image, GR_FORMAT_L8, { BORDER_TEXELS, BORDER_TEXELS }, 1, 0x20 };
    HGrTexture texture = GrTextureCreate(info);
    // The image is freed after the texture has been created from it, not before.
    GrImageFree(image);
    HGrMaterial material = Material(texture, 15, 0x9a, 15);
    HandleCloseSafe(texture);
    HGrGeoset geoset = MapBuildBorderGeoset(inner, band, outer);
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    IdentityTransform(model);
    return model;
}

// Replaces the geometry and keeps model and material. If the geometry cannot be made, the old
// border stays.
void MapUpdateBorderModel (HGrModel model, const MathRect & inner, float band, const MathRect & outer) {
    HGrGeoset geoset = MapBuildBorderGeoset(inner, band, outer);
    if (!geoset)
        return;
    GrModelSetGeoset(model, 0, geoset);
    HandleClose(geoset);
}

// A world number out of range falls back to the last world. The row is read through m_world, not
// the argument, so m_world has to stay declared ahead of m_row.
GmMapView::GmMapView(unsigned world, uint32_t flags)
    : m_world(world < CONST_WORLDS ? world : CONST_WORLDS - 1), m_flags(flags), m_row(ConstWorldGetData(m_world)) {
    // The tile cache and its lookup texture.
    m_cache.world = m_world;
    m_cache.lookup = GrTextureCreateFromFile(UiArtPath(52024).chars, 0x10);
    // Pixels a side of a satellite tile, at 8 map units a pixel: 64 chunks over 8 tiles give 4096
    // / 8 = 512. It is 0 for a world without satellite tiles, which the later code tests for.
    // BuildSatellite needs it set.
    m_satTile = m_row.satelliteCX > 0 ? (uint32_t)(m_row.chunkCX * 512 / 8) / (uint32_t)m_row.satelliteCX : 0;
    // Kept with y negated, so y0 is the southern edge and y1 the northern one, with y0 below y1.
    m_contentRect = { (float)m_row.left, -(float)m_row.bottom, (float)m_row.right, -(float)m_row.top };
    m_borderOuter = m_contentRect;
    for (GmMapMarker & m : m_markers)
        m = { INF, INF, 0, nullptr };
    const float worldW = (float)(m_row.chunkCX * 512), worldH = (float)(m_row.chunkCY * 512);
    const MathRect worldQuad = { 0, -worldH, worldW, 0 };
    // The height of the world relative to its width, so that a texture is not stretched over a
    // world that is not square.
    const float vRange = m_row.chunkCX ? (float)m_row.chunkCY / (float)m_row.chunkCX : 1;
    if (flags & GM_MAP_VIEW_CLOUDS) {
        HGrTexture textures[2];
        for (unsigned i = 0; i < 2; ++i)
            textures[i] = GrTextureCreateFromFile(UiArtPath(CLOUD_FILES[i]).chars, 0x10);
        const uint32_t ops[2] = { 7, 7 }, layerFlags[2] = { 0xe1a, 0xe1a };
        const int32_t slots[2] = { 0, 1 };
        HGrMaterial clouds = GrMaterialCreate(2, textures, ops, layerFlags, nullptr, slots, MATERIAL_FLAGS, 0);
        for (HGrTexture t : textures)
            HandleCloseSafe(t);
        m_clouds = MapBuildWorldQuad(worldQuad, 1, vRange, clouds);
        HandleCloseSafe(clouds);
        HGrMaterial overlay = ArtMaterial(OVERLAY_ART);
        m_overlay = MapBuildWorldQuad(worldQuad, 1, vRange, overlay);
        HandleCloseSafe(overlay);
    }
    HGrMaterial detail = ArtMaterial(DETAIL_ART);
    m_detail = MapBuildWorldQuad(worldQuad, 1, vRange, detail);
    HandleCloseSafe(detail);
    // Sets how often the detail texture repeats: a square world of 8 by 8 chunks gives 4096 / 192,
    // about 21.3 times.
    const float repeat = (float)std::min(m_row.chunkCX, m_row.chunkCY) * 512.0f / 192.0f;
    TextureTransform(m_detail, 0, { 0, 0, 0 }, { repeat, repeat, repeat });
    RebuildBorder();
    BuildParchment();
    BuildSatellite();
    RebuildFrontiers();
    // Footprints.
    HGrMaterial foot = ArtMaterial(FOOT_ART);
    m_footDyn = GrDynasetCreate(TEX_FVF, 0);
    if (m_footDyn && foot) {
        // The dynamic set stands in as the model's geometry, so refilling it in UpdateFootprints
        // changes what is drawn without building a model again.
        HGrGeoset geoset = reinterpret_cast<HGrGeoset>(m_footDyn);
        m_footModel = GrModelCreate(1, &geoset, &foot, nullptr, nullptr);
        if (m_footModel)
            GrModelSetLayer(m_footModel, MODEL_LAYER);
        IdentityTransform(m_footModel);
    }
    HandleCloseSafe(foot);
    // Markers.
    HGrMaterial marker = ArtMaterial(MARKER_ART);
    for (GmMapMarker & m : m_markers) {
        m.model = marker ? GrModelCreateQuad({ -0.5f, -0.5f, 0.5f, 0.5f }, 0, 0, marker) : nullptr;
        if (m.model) {
            // Hidden until SetQuestMarkers gives a position.
            GrModelSetVisible(m.model, false);
            GrModelSetLayer(m.model, MODEL_LAYER);
            IdentityTransform(m.model);
            TextureTransform(m.model, 0, { 0, 0, 0 }, { 1, 1, 1 });
        }
    }
    HandleCloseSafe(marker);
    // The leading 0 starts the first batch. Render cuts the list back to this one entry and relies
    // on it.
    m_bounds.assign(1, 0);
    Update(0);
}

GmMapView::~GmMapView() {
    // The chunks are freed through the map, which owns them; the pending and fading lists only
    // refer to them and are just emptied.
    for (auto & entry : m_cache.chunks)
        FreeChunk(entry.second);
    m_cache.chunks.clear();
    m_cache.pending.clear();
    m_cache.fading.clear();
    HandleCloseSafe(m_cache.lookup);
    for (HGrModel m : { m_parchment, m_satellite, m_detail, m_overlay, m_clouds, m_border, m_footModel, m_markers[0].model, m_markers[1].model })
        HandleCloseSafe(m);
    HandleCloseSafe(m_footDyn);
    for (HGrTexture t : m_satTextures)
        HandleCloseSafe(t);
    // m_frontiers holds duplicated handles and m_frontierBands the originals, so both sets are
    // closed.
    for (auto it = m_frontiers.rbegin(); it != m_frontiers.rend(); ++it)
        HandleCloseSafe(*it);
    for (HGrModel band : m_frontierBands)
        HandleCloseSafe(band);
}

void GmMapView::RebuildBorder() {
    // The inset grows by 4 units for each parchment tile after the first along the longer side: 5
    // tiles give 16. The fade then begins within the parchment, whose overlapping tiles end a
    // little short of the world's edge.
    const float d = 4.0f * (float)(std::max(m_row.parchmentCX, m_row.parchmentCY) - 1);
    const MathRect inner = { m_contentRect.x0 + d, m_contentRect.y0 + d, m_contentRect.x1 - d, m_contentRect.y1 - d };
    // The wide band when the content rectangle overlaps the world's.
    const MathRect world = { (float)m_row.left, -(float)m_row.bottom, (float)m_row.right, -(float)m_row.top };
    // The comparison is strict, so rectangles that merely touch count as apart and get the narrow
    // band.
    const bool overlaps = std::max(m_contentRect.x0, world.x0) < std::min(m_contentRect.x1, world.x1) && std::max(m_contentRect.y0, world.y0) < std::min(m_contentRect.y1, world.y1);
    const float band = overlaps ? 85.0f : 16.0f;
    // The first call makes the model; later ones swap its geometry, which keeps the layer set
    // here.
    if (!m_border) {
        m_border = MapCreateBorderModel(inner, band, m_borderOuter);
        if (m_border)
            GrModelSetLayer(m_border, MODEL_LAYER);
    } else
        MapUpdateBorderModel(m_border, inner, band, m_borderOuter);
}

void GmMapView::BuildParchment() {
    const unsigned cx = (unsigned)std::max(m_row.parchmentCX, 0), cy = (unsigned)std::max(m_row.parchmentCY, 0);
    const uint32_t black = 0xff000000;
    std::vector<HGrMaterial> materials;
    for (unsigned y = 0; y < cy; ++y)
        for (unsigned x = 0; x < cx; ++x) {
            const wchar_t * file = ConstWorldMapGetParchmentFile(m_world, (int32_t)x, (int32_t)y);
            HGrTexture texture = file ? GrTextureCreateFromFile(file, PARCHMENT_TEX_FLAGS) : nullptr;
            // A missing picture becomes solid black, so the grid keeps one material for each tile.
            if (!texture)
                texture = GrTextureCreateSolid(&black);
            materials.push_back(Material(texture, TILE_OP, TILE_LAYER_FLAGS, 0));
            HandleCloseSafe(texture);
        }
    const unsigned s = (unsigned)std::max(m_row.parchmentSize, 1);
    // The overlap of 1 lets neighbouring tiles share their edge texel, which hides the seam.
    m_parchment = MapBuildGridModel({ 0, -(float)(m_row.chunkCY * 512), (float)(m_row.chunkCX * 512), 0 }, cx, cy, s, s, 1, materials.data());
    for (HGrMaterial m : materials)
        HandleCloseSafe(m);
}

void GmMapView::BuildSatellite() {
    const unsigned cx = (unsigned)std::max(m_row.satelliteCX, 0), cy = (unsigned)std::max(m_row.satelliteCY, 0);
    std::vector<HGrMaterial> materials;
    for (unsigned y = 0; y < cy; ++y)
        for (unsigned x = 0; x < cx; ++x) {
            // The picture is copied into a modifiable DXT3 texture because UpdateSatelliteAlpha
            // later overwrites its alpha as ground is explored.
            HGrTexture texture = m_satTile >= GM_MAP_DXT_BLOCK ? GrTextureCreateModifiable(GR_FORMAT_DXT3, { m_satTile, m_satTile }, 0, SATELLITE_TEX_FLAGS) : nullptr;
            if (const wchar_t * file = ConstWorldMapGetSatelliteFile(m_world, (int32_t)x, (int32_t)y))
                if (HGrTexture picture = texture ? GrTextureCreateFromFile(file, 0x30) : nullptr) {
                    GrTextureCopy(texture, { 0, 0 }, picture, 0);
                    HandleClose(picture);
                }
            // Pushed even when null, since UpdateSatelliteAlpha finds a tile by row * satelliteCX
            // + column. The handles stay open for those writes until the destructor.
            m_satTextures.push_back(texture);
            materials.push_back(Material(texture, TILE_OP, TILE_LAYER_FLAGS, 0));
        }
    m_satellite = MapBuildGridModel({ 0, -(float)(m_row.chunkCY * 512), (float)(m_row.chunkCX * 512), 0 }, cx, cy, std::max(m_satTile, 1u), std::max(m_satTile, 1u), 0, materials.data());
    for (HGrMaterial m : materials)
        HandleCloseSafe(m);
    // Needs m_satTextures filled, so it comes last. It gives the whole image its first explored
    // alpha.
    UpdateSatelliteAlpha(0, 0, (int32_t)(cx * m_satTile), (int32_t)(cy * m_satTile));
}

namespace {

constexpr unsigned FRONTIER_WORLD = 2;
constexpr uint32_t FRONTIER_ART[2] = { 265588, 265590 };
constexpr uint32_t FRONTIER_OP = 7, FRONTIER_LAYER_FLAGS = 0x142;
constexpr uint32_t FRONTIER_PASS_FLAGS = 0x10003E0;
constexpr float FRONTIER_TEXTURE_SCALE = 0.5f;
constexpr uint32_t FRONTIER_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
static_assert(sizeof(MapFrontierVertex) == 24);
constexpr uint32_t OWNER_NONE = 4;

// Compares in order and allows positions to differ by 0.001, so an unchanged frontier is not
// traced again.
bool SamePoints (const std::vector<MapFrontierPoint> & a, const std::vector<MapFrontierPoint> & b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].mission != b[i].mission || a[i].owner != b[i].owner || std::fabs(a[i].pos.x - b[i].pos.x) > 0.001f || std::fabs(a[i].pos.y - b[i].pos.y) > 0.001f)
            return false;
    return true;
}

// One side's band as a model: geosets of at most 65,536 vertices, cut
// between quads.
HGrModel BandModel (const std::vector<MapFrontierVertex> & vertices, const std::vector<uint32_t> & indices, HGrMaterial material) {
    std::vector<HGrGeoset> geosets;
    size_t q = 0;
    while (q < indices.size()) {
        const uint32_t base = indices[q];
        std::vector<uint16_t> local;
        uint32_t top = base;
        for (; q < indices.size(); q += 6) {
            uint32_t hi = 0;
            for (size_t k = 0; k < 6; ++k)
                hi = std::max(hi, indices[q + k]);
            // The highest vertex may lie 65,535 above base. If quads had four vertices each, quads
            // 0 to 16,383 would fit, and the next geoset would start with base 65,536.
            if (indices[q] < base || hi - base > 0xFFFF)
                break;
            for (size_t k = 0; k < 6; ++k)
                local.push_back((uint16_t)(indices[q + k] - base));
            top = std::max(top, hi);
        }
        // A quad too wide to fit by itself would leave q where it is; stopping here prevents an
        // endless loop.
        if (local.empty())
            break;
        geosets.push_back(GrGeosetCreate(top - base + 1, FRONTIER_FVF, &vertices[base], (unsigned)local.size(), local.data(), 0));
    }
    std::vector<HGrMaterial> materials(geosets.size(), material);
    HGrModel model = geosets.empty() ? nullptr : GrModelCreate((unsigned)geosets.size(), geosets.data(), materials.data(), nullptr, nullptr);
    for (HGrGeoset g : geosets)
        HandleCloseSafe(g);
    IdentityTransform(model);
    return model;
}

} // namespace

// One pass of two stages: the side's texture, then the band's vertex
// colour.
HGrMaterial MapFrontierMaterial (HGrTexture texture) {
    const uint32_t bufferOp = 7;
    const unsigned stages = 2;
    const uint32_t args[2] = { 0x23, 8 };
    const HGrTexture textures[2] = { texture, nullptr };
    const uint32_t colorOps[2] = { 0, 0x10 };
    const uint32_t alphaOps[2] = { 0xD, 0xD };
    const uint32_t flags[2] = { 0x100, 0 };
    const int32_t arrays[2] = { 0, 0 };
    const int32_t transforms[2] = { 0, -1 };
    HGrMaterial material = texture ? GrMaterialCreatePasses(1, &bufferOp, &stages, 2, args, textures, colorOps, alphaOps, flags, arrays, transforms, FRONTIER_PASS_FLAGS, 0) : nullptr;
    if (material && GrDeviceValidateMaterial(nullptr, material))
        return material;
    HandleCloseSafe(material);
    return Material(texture, FRONTIER_OP, FRONTIER_LAYER_FLAGS, 0);
}

const std::vector<MapFrontierPoint> & GmMapView::FrontierPoints() const {
    return m_frontierPoints;
}

// The frontier between the two sides of world 2: the locations with a
// place on the map and an owner are its control points.
void GmMapView::RebuildFrontiers() {
    // The duplicates are dropped first, so a world without a frontier ends up with an empty list
    // and draws none.
    for (auto it = m_frontiers.rbegin(); it != m_frontiers.rend(); ++it)
        HandleCloseSafe(*it);
    m_frontiers.clear();
    if (m_world != FRONTIER_WORLD)
        return;
    std::vector<MapFrontierPoint> points;
    unsigned count = 0;
    const uint32_t * missions = ConstMissionGetWorldMissions(m_world, &count);
    for (unsigned i = 0; missions && i < count; ++i) {
        const MissionClientData & row = ConstMissionGetClientData(missions[i]);
        // A zero in either coordinate means the location has no place on the map.
        if (!row.mapX || !row.mapY)
            continue;
        const uint32_t owner = MapGetTerritoryOwner(missions[i]);
        // What passes is 0 or 1, the range that indexes FRONTIER_ART and m_frontierBands below.
        if (owner == OWNER_NONE || owner > 1)
            continue;
        points.push_back({ missions[i], (int32_t)owner, { (float)row.mapX, -(float)row.mapY } });
    }
    // Tracing is done again when the points differ from the last ones. The separate flag covers
    // the first call, where an empty set of points would look unchanged.
    if (!m_frontierTraced || !SamePoints(points, m_frontierPoints)) {
        m_frontierPoints = points;
        m_frontierTraced = true;
        const MapFrontierParams params;
        for (int32_t owner = 0; owner < 2; ++owner) {
            HandleCloseSafe(m_frontierBands[owner]);
            // Cleared at once, so a side that yields no chain or no geometry is left without a
            // band instead of with a closed handle.
            m_frontierBands[owner] = nullptr;
            std::vector<MapFrontierChain> chains;
            if (!MapFrontierTrace(points, params, owner, &chains) || chains.empty())
                continue;
            std::vector<MapFrontierVertex> vertices;
            std::vector<uint32_t> indices;
            MapFrontierRibbon(chains, params, FRONTIER_TEXTURE_SCALE, &vertices, &indices);
            if (indices.empty())
                continue;
            HGrTexture texture = GrTextureCreateFromFile(UiArtPath(FRONTIER_ART[owner]).chars, 0);
            HGrMaterial material = MapFrontierMaterial(texture);
            HandleCloseSafe(texture);
            m_frontierBands[owner] = BandModel(vertices, indices, material);
            HandleCloseSafe(material);
        }
    }
    for (HGrModel band : m_frontierBands)
        if (band)
            m_frontiers.push_back(HandleDuplicateAs(band));
}

// The order matters: visible tiles are stamped with the new time before EvictChunks compares
// against it, so even a frame longer than the limit does not free a tile in view.
void GmMapView::Update(float seconds) {
    m_time += seconds;
    LoadPendingChunk(seconds);
    UpdateVisibleChunks();
    EvictChunks(m_time);
    if (m_flags & GM_MAP_VIEW_CLOUDS) {
        // With the shorter side at 12 chunks the scale is 6144 / 6144 = 1.
        const float t = m_time, s = (float)std::min(m_row.chunkCX, m_row.chunkCY) * 512.0f / 6144.0f;
        TextureTransform(m_clouds, 0, { -0.01f * t, 0.01f * t, 0 }, { s, s, s });
        TextureTransform(m_overlay, 0, { -0.01f * t, 0.01f * t, 0 }, { 3 * s, 3 * s, 3 * s });
        // The second cloud layer drifts at half the speed of the first and is scaled by 1.5, so
        // the two slide over each other.
        TextureTransform(m_clouds, 1, { -0.005f * t, 0.005f * t, 0 }, { 1.5f * s, 1.5f * s, 1.5f * s });
    }
    GmMapMarker & world = m_markers[1];
    if (world.x != INF) {
        // A sixteenth of a turn per second, so one full turn takes 16 seconds.
        world.angle -= seconds * 0.0625f * 2 * PI;
        if (world.angle < 0)
            world.angle += 2 * PI;
    }
}

void GmMapView::SetViewRect(const MathRect & r) {
    m_viewRect = r;
    // The view has y growing south, so its edges are negated and swapped: -y1 is the southern one.
    // The outer edge can grow here but not shrink, which keeps panning from rebuilding the border
    // time after time.
    const MathRect grown = { std::min(m_borderOuter.x0, r.x0), std::min(m_borderOuter.y0, -r.y1), std::max(m_borderOuter.x1, r.x1), std::max(m_borderOuter.y1, -r.y0) };
    if (grown.x0 != m_borderOuter.x0 || grown.y0 != m_borderOuter.y0 || grown.x1 != m_borderOuter.x1 || grown.y1 != m_borderOuter.y1) {
        m_borderOuter = grown;
        if (m_border)
            RebuildBorder();
    }
}

void GmMapView::SetContentRect(const MathRect & r) {
    const MathRect content = { r.x0, -r.y1, r.x1, -r.y0 };
    if (content.x0 == m_contentRect.x0 && content.y0 == m_contentRect.y0 && content.x1 == m_contentRect.x1 && content.y1 == m_contentRect.y1)
        return;
    m_contentRect = content;
    // Throws away what earlier views had added to the outer edge; the next SetViewRect lets it
    // grow again.
    m_borderOuter = content;
    if (m_border)
        RebuildBorder();
}

void GmMapView::SetMapRect(const uint32_t rect[4]) {
    std::copy(rect, rect + 4, m_mapRect);
}

void GmMapView::SetShowFootprints(bool show) {
    m_showFootprints = show;
}

// The owners pass values computed from frame opacities and eased zooms,
// which a long frame can carry a little past the range: they are clamped.
void GmMapView::SetTransparency(float transparency) {
    // The last comparison is true for NaN alone, which the range tests miss. The flag is shared
    // with SetDetailAmount, so one message is logged for both.
    if ((transparency < 0 || transparency > 1 || transparency != transparency) && !m_clampLogged) {
        LogMsg(1, "Map view: transparency %g clamped", (double)transparency);
        m_clampLogged = true;
    }
    // NaN becomes 0 because Clamp01 would let it through to the casts to uint32_t in Render.
    m_transparency = transparency != transparency ? 0 : Clamp01(transparency);
}

void GmMapView::SetDetailAmount(float amount) {
    if ((amount < 0 || amount > 1 || amount != amount) && !m_clampLogged) {
        LogMsg(1, "Map view: detail amount %g clamped", (double)amount);
        m_clampLogged = true;
    }
    m_amount = amount != amount ? 0 : Clamp01(amount);
}

void GmMapView::SetMarkerScale(float scale) {
    m_markerScale = scale;
}

void GmMapView::SetPlayerPosition(const MathVec2 & p) {
    // The position (0, 0) stands for not known yet. The first real position sets the markers once
    // more, because the angle of marker 0 depends on the player; later moves leave that angle
    // alone.
    const bool unknown = m_player.x == 0 && m_player.y == 0;
    m_player = p;
    if (unknown)
        SetQuestMarkers(m_questId, { m_markers[0].x, m_markers[0].y }, { m_markers[1].x, m_markers[1].y });
}

void GmMapView::SetQuestMarkers(int32_t questId, const MathVec2 & p0, const MathVec2 & p1) {
    m_questId = questId;
    m_markers[0].x = p0.x;
    m_markers[0].y = p0.y;
    m_markers[1].x = p1.x;
    m_markers[1].y = p1.y;
    m_markers[0].angle = 0;
    const uint32_t * r = m_mapRect;
    // An unset marker would bring infinity into the sums, and an empty map rectangle has no useful
    // centre; in both cases the angle stays 0.
    if (p0.x != INF && r[0] < r[2] && r[1] < r[3]) {
        const MathVec2 a = { p0.x - ((float)r[0] + (float)r[2]) / 2, p0.y - ((float)r[1] + (float)r[3]) / 2 };
        const MathVec2 c = { p0.x - m_player.x, p0.y - m_player.y };
        // The marker points away from the map's centre unless that runs against the way from the
        // player. With centre (100, 100), marker (150, 100) and player (200, 100) the product is
        // 50 * -50, below 0, so the player's direction wins.
        const MathVec2 d = a.x * c.x + a.y * c.y < 0 ? c : a;
        // y is negated to turn the map's southward axis into the model's northward one.
        m_markers[0].angle = std::atan2(-d.y, d.x);
    }
    for (unsigned i = 0; i < 2; ++i) {
        GmMapMarker & m = m_markers[i];
        if (!m.model)
            continue;
        GrModelSetVisible(m.model, m.x != INF);
        // Each marker samples half the texture's width; the offset picks a different part for
        // marker 0 than for marker 1.
        if (m.x != INF)
            TextureTransform(m.model, 0, { i == 0 ? 0.5f : 0.0f, 0, 0 }, { 0.5f, 1, 1 });
    }
}

void GmMapView::ClearQuestMarkers() {
    // Infinity hides both models, and RenderMarker tests for it as well.
    SetQuestMarkers(-1, { INF, INF }, { INF, INF });
}

void GmMapView::UpdateFootprints() {
    unsigned dims[2] = {};
    const uint16_t * grid = AvGetFootprintGrid(dims);
    if (!grid || !dims[0] || !dims[1] || !m_footDyn)
        return;
    const uint32_t * r = m_mapRect;
    const float px = std::clamp((m_player.x - (float)r[0]) * MAP_UNIT / FOOT_CELL, 0.0f, (float)(dims[0] - 1));
    // Grid rows count from the southern edge of the map rectangle, so y is measured back from
    // r[3].
    const float py = std::clamp(((float)r[3] - m_player.y) * MAP_UNIT / FOOT_CELL, 0.0f, (float)(dims[1] - 1));
    const int32_t cell[2] = { (int32_t)std::floor(px), (int32_t)std::floor(py) };
    // The quads are made again when the player enters another grid cell, not each frame.
    if (cell[0] == m_lastFootCell[0] && cell[1] == m_lastFootCell[1])
        return;
    m_lastFootCell[0] = cell[0];
    m_lastFootCell[1] = cell[1];
    m_footPoints.clear();
    for (unsigned i = 0; i < dims[1]; ++i)
        for (unsigned j = 0; j < dims[0]; ++j) {
            const uint16_t u = grid[i * dims[0] + j];
            // Zero marks a cell without a footprint.
            if (!u)
                continue;
            // The vertex numbers below are 16 bits at four a quad, so this limit must not exceed
            // 16,384. The break leaves one row, and later rows stop at their next footprint by the
            // same test.
            if (m_footPoints.size() >= MAP_QUADS_MAX) {
                if (!m_footCut)
                    LogMsg(1, "Map view: footprints past %u cut", MAP_QUADS_MAX);
                m_footCut = true;
                break;
            }
            // The low six bits place the print across the cell and the next six along it, 63 being
            // the far edge. A value of 63 in column 2 lies 3 * 1152 world units, 36 map units,
            // from the western edge.
            const float x = ((float)(u & 63) / 63.0f * FOOT_CELL + (float)j * FOOT_CELL) / MAP_UNIT + (float)r[0];
            const float y = (float)r[3] - ((float)((u >> 6) & 63) / 63.0f * FOOT_CELL + (float)i * FOOT_CELL) / MAP_UNIT;
            m_footPoints.push_back({ x, y });
        }
    const unsigned n = (unsigned)m_footPoints.size();
    uint16_t * indices = GrDynasetLockIndices(m_footDyn, 6 * n);
    TexVertex * v = static_cast<TexVertex *>(GrDynasetLockVertices(m_footDyn, 4 * n));
    // Runs when both locks succeeded; below, each buffer is unlocked by its own test, so one
    // failed lock does not leave the other held.
    for (unsigned k = 0; k < n && indices && v; ++k) {
        const float x = m_footPoints[k].x, y = m_footPoints[k].y;
        // A square of 8 by 8 map units centred on the print.
        v[4 * k] = { x - 4, -y - 4, 0, 0, 0 };
        v[4 * k + 1] = { x + 4, -y - 4, 0, 1, 0 };
        v[4 * k + 2] = { x - 4, -y + 4, 0, 0, 1 };
        v[4 * k + 3] = { x + 4, -y + 4, 0, 1, 1 };
        const uint16_t b = (uint16_t)(4 * k);
        const uint16_t q[6] = { b, (uint16_t)(b + 3), (uint16_t)(b + 2), b, (uint16_t)(b + 1), (uint16_t)(b + 3) };
        std::copy(q, q + 6, indices + 6 * k);
    }
    if (v)
        GrDynasetUnlockVertices(m_footDyn, { 0, -(float)(m_row.chunkCY * 512), 0 }, { (float)(m_row.chunkCX * 512), 0, 0 });
    if (indices)
        GrDynasetUnlockIndices(m_footDyn);
}

// Closes the batch begun at the previous mark. Models added after the last call would not be
// drawn.
void GmMapView::Bound() {
    m_bounds.push_back((unsigned)m_renderList.size());
}

void GmMapView::AddSatelliteModel(float f) {
    // A factor of 1 means the satellite image is drawn without chunk tiles, so the parchment under
    // it is added here; otherwise AddChunkModels has added it already.
    if (f == 1) {
        m_renderList.push_back(m_parchment);
        Bound();
    }
    const uint32_t b = (uint32_t)std::floor(m_transparency * 255 * f);
    Color(m_satellite, White(b));
    m_renderList.push_back(m_satellite);
    Bound();
    // When both layers are drawn this runs second and replaces the choice made by AddChunkModels,
    // so marker 1 shows until the detail amount reaches 1.
    m_markerToDraw = 1;
    m_markerAlpha = b;
}

void GmMapView::AddChunkModels(float f) {
    m_renderList.push_back(m_parchment);
    Bound();
    for (unsigned r = 0; r < m_visRows; ++r)
        for (unsigned c = 0; c < m_visCols; ++c) {
            const MapViewChunk * chunk = FindChunk(m_firstCol + (int32_t)c, m_firstRow + (int32_t)r);
            if (!chunk || !chunk->model)
                continue;
            float alpha = f * m_transparency;
            // A tile fresh from loading comes in over its last quarter second: a fade of 0.25
            // gives 0, 0.125 gives half. Larger values go negative and are clamped to 0 below.
            if (chunk->fade > 0)
                alpha *= 1 - 4 * chunk->fade;
            Color(chunk->model, White((uint32_t)std::floor(Clamp01(alpha) * 255)));
            m_renderList.push_back(chunk->model);
        }
    Bound();
    // At full detail marker 0 is preferred, with marker 1 as the substitute when it is not set.
    m_markerToDraw = m_markers[0].x == INF ? 1 : 0;
    m_markerAlpha = (uint32_t)std::floor(m_transparency * 255 * f);
}

void GmMapView::Render() {
    if (m_showFootprints)
        UpdateFootprints();
    const MathRect & r = m_viewRect;
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    // Moves the view's lower left corner to the origin. Model y is minus map y, so the southern
    // edge r.y1 lands on 0 and the northern edge r.y0 on h.
    GrTransformTranslate(GR_TRANSFORM_VIEW, { -r.x0, r.y1, 0 });
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, { 0, 0, w, h }, 1.0f);
    const uint32_t a = (uint32_t)std::floor(m_transparency * 255);
    const uint32_t v = (uint32_t)std::floor(m_amount * 255 * m_transparency);
    Color(m_parchment, White(a));
    if (m_amount == 0)
        AddSatelliteModel(1);
    else {
        // The fourth root brings the tiles in early: an amount of 0.0625 already shows them at
        // half strength, while the satellite image goes out in a straight line.
        AddChunkModels(std::pow(m_amount, 0.25f));
        if (m_amount < 1)
            AddSatelliteModel(1 - m_amount);
    }
    for (HGrModel f : m_frontiers) {
        Color(f, White(a));
        m_renderList.push_back(f);
    }
    Bound();
    Color(m_detail, Grey(v));
    m_renderList.push_back(m_detail);
    Bound();
    if (m_flags & GM_MAP_VIEW_CLOUDS) {
        Color(m_overlay, Grey(v));
        // Clouds stay full up to an amount of 0.75, are at half strength at 0.85 and gone from
        // 0.95 on.
        const float k = Clamp01(1 - (m_amount - 0.75f) / 0.2f);
        Color(m_clouds, White((uint32_t)std::floor(k * 255 * m_transparency)));
        m_renderList.push_back(m_overlay);
        m_renderList.push_back(m_clouds);
    }
    if (m_showFootprints && m_footModel) {
        Color(m_footModel, Grey(v));
        m_renderList.push_back(m_footModel);
    }
    Color(m_border, Grey(a));
    m_renderList.push_back(m_border);
    Bound();
    // A model that failed to build stays out of the batches. The batches'
    // arrays keep their storage from frame to frame.
    m_batchCount = 0;
    // Batch b covers the list from mark b - 1 up to mark b. Models within a batch are handed to
    // the device together; the order between layers comes from the separate calls.
    for (size_t b = 1; b < m_bounds.size(); ++b) {
        if (m_lastBatches.size() <= m_batchCount)
            m_lastBatches.emplace_back();
        std::vector<HGrModel> & batch = m_lastBatches[m_batchCount];
        batch.clear();
        for (unsigned i = m_bounds[b - 1]; i < m_bounds[b]; ++i)
            if (m_renderList[i])
                batch.push_back(m_renderList[i]);
        if (batch.empty())
            continue;
        GrModelBindTransforms((unsigned)batch.size(), batch.data());
        GrDeviceRenderModels(nullptr, (unsigned)batch.size(), batch.data(), 0);
        ++m_batchCount;
    }
    m_renderList.clear();
    // Leaves the single 0 for the next frame.
    m_bounds.resize(1);
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
}

void GmMapView::RenderMarker() {
    if (m_markerToDraw > 1)
        return;
    GmMapMarker & m = m_markers[m_markerToDraw];
    if (m.x == INF || !m.model)
        return;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, { m.x, -m.y, 0 });
    // The quad is one unit wide, so a marker measures 24 map units at scale 1. The offset is
    // applied before scale and rotation, so the marker turns about its own centre.
    GrTransformScale(GR_TRANSFORM_WORLD, 24 * m_markerScale);
    GrTransformRotate(GR_TRANSFORM_WORLD, m.angle, { 0, 0, -1 });
    GrModelSetTransform(m.model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD);
    uint32_t alpha = m_markerAlpha;
    const float dx = m.x - m_player.x, dy = m.y - m_player.y, d2 = dx * dx + dy * dy;
    // At full detail the marker fades as the player nears it, within 36 units (36 * 36 = 1296): at
    // 18 units an alpha of 255 becomes 127, and on the spot it is 0.
    if (m_amount == 1 && d2 <= 1296)
        alpha = (uint32_t)std::floor(std::sqrt(d2) * (float)alpha / 36);
    Color(m.model, White(alpha));
    const MathRect & r = m_viewRect;
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformTranslate(GR_TRANSFORM_VIEW, { -r.x0, r.y1, 0 });
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    // Render has restored the matrices by now, so the same view is set up once more for this
    // single model.
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, { 0, 0, r.x1 - r.x0, r.y1 - r.y0 }, 1.0f);
    GrModelBindTransforms(1, &m.model);
    GrDeviceRenderModels(nullptr, 1, &m.model, 0);
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
}
