// Content models: textured quads, art cut from image files, dashed
// outlines and nine-slice grids, built in UI coordinates; and the cache of
// art textures they share.
#include "engine/frame/frlocal.h"

#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <cmath>

namespace {

constexpr uint32_t FRAME_MODEL_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
// "frme", the word that names frame models in diagnostics.
constexpr uint32_t FRAME_MODEL_DEBUG_ID = 0x66726d65;
constexpr uint32_t FRAME_MODEL_FLAGS = 6;
constexpr uint32_t FRAME_MATERIAL_FLAGS = 0x3e0;
constexpr uint32_t ART_TEXTURE_FLAGS = 0x30;

struct FrameVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(FrameVertex) == 20);

struct ArtRecord {
    wchar_t * name;
    HGrTexture texture;
    THashLink<ArtRecord> link;
    const wchar_t * GetKey () const { return name; }
};

THash<ArtRecord> & ArtCache () {
    static THash<ArtRecord> s_cache{ (uint32_t)offsetof(ArtRecord, link), 8 };
    return s_cache;
}

HGrTexture ArtTexture (const wchar_t artFilename[]) {
    THash<ArtRecord> & cache = ArtCache();
    if (ArtRecord * r = cache.HashFindString(artFilename)) {
        ASSERT(r->texture);
        return r->texture;
    }
    HGrTexture texture = GrTextureCreateFromFile(artFilename, ART_TEXTURE_FLAGS);
    ASSERT(texture);
    ArtRecord * record = new ArtRecord{ StrDup(artFilename), texture, {} };
    cache.HashAdd(record, StrHashI(artFilename));
    return texture;
}

HGrModel Finish (unsigned vertexCount, const FrameVertex vertices[], unsigned indexCount, const uint16_t indices[], HGrMaterial material) {
    HGrGeoset geoset = GrGeosetCreate(vertexCount, FRAME_MODEL_FVF, vertices, indexCount, indices, 0);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    HandleClose(material);
    ASSERT(model);
    GrModelSetDebugId(model, FRAME_MODEL_DEBUG_ID);
    GrModelSetLayer(model, FRAME_MODEL_FLAGS);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    return model;
}

// One axis of the nine-slice: positions and texture coordinates of its
// four lines. lowBorder belongs to the low edge in both the geometry and
// the texture.
void GridAxis (float p0, float p1, float lowBorder, float highBorder, float artSize, float pos[4], float tex[4]) {
    float half = 0.5f / artSize;
    bool reversed = p1 < p0;
    float a = reversed ? p0 - lowBorder : p0 + lowBorder;
    float b = reversed ? p1 + highBorder : p1 - highBorder;
    pos[0] = p0;
    pos[3] = p1;
    tex[0] = half;
    tex[3] = 1 - half;
    bool crossed = reversed ? a < b : a > b;
    if (crossed && lowBorder + highBorder > 0) {
        float split = p0 + (p1 - p0) * lowBorder / (lowBorder + highBorder);
        pos[1] = pos[2] = split;
        tex[1] = std::fabs(split - p0) / artSize;
        tex[2] = 1 - std::fabs(p1 - split) / artSize;
    } else {
        pos[1] = a;
        pos[2] = b;
        tex[1] = half + (1 - 2 * half) * lowBorder / artSize;
        tex[2] = half + (1 - 2 * half) * (1 - highBorder / artSize);
    }
}

} // namespace

HGrModel IFrameModelImage (const MathRect & r, const MathVec2 & a, const MathVec2 & b, HGrMaterial material) {
    const FrameVertex vertices[4] = {
        { r.x0, r.y0, 0, a.x, b.y },
        { r.x1, r.y0, 0, b.x, b.y },
        { r.x0, r.y1, 0, a.x, a.y },
        { r.x1, r.y1, 0, b.x, a.y },
    };
    const uint16_t indices[6] = { 0, 2, 1, 1, 2, 3 };
    return Finish(4, vertices, 6, indices, material);
}

HGrMaterial IFrameModelArtMaterial (const wchar_t artFilename[], uint32_t texOp, uint32_t texFlags) {
    HGrTexture texture = ArtTexture(artFilename);
    uint32_t flags = texFlags | 0x180;
    if (!(texFlags & GR_TEXFLAG_DXTL))
        flags |= 0x12;
    HGrTexture textures[1] = { GrTextureDuplicate(texture) };
    HGrMaterial material = GrMaterialCreate(1, textures, &texOp, &flags, nullptr, nullptr, FRAME_MATERIAL_FLAGS, texOp < 13 ? 0 : 12);
    HandleClose(textures[0]);
    return material;
}

HGrModel IFrameModelArt (const MathRect & rect, const wchar_t artFilename[], const FrameDims & artDims, const uint32_t region[4], uint32_t texOp, uint32_t texFlags) {
    HGrMaterial material = IFrameModelArtMaterial(artFilename, texOp, texFlags);
    float aw = (float)artDims.x, ah = (float)artDims.y;
    MathVec2 a = { (float)region[0] / aw + 0.5f / aw, (float)region[1] / ah + 0.5f / ah };
    MathVec2 b = { (float)(region[0] + region[2]) / aw - 0.5f / aw, (float)(region[1] + region[3]) / ah - 0.5f / ah };
    return IFrameModelImage(rect, a, b, material);
}

HGrModel IFrameModelOutline (const MathRect & r, uint32_t color, uint32_t mask) {
    const GrDims dims = { 32, 32 };
    void ** image = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    uint32_t * pixels = static_cast<uint32_t *>(image[0]);
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned i = 0; i < 32; ++i)
            pixels[y * 32 + i] = (mask >> i) & 1 ? color : 0;
    HGrTexture texture = GrTextureCreate({ image, GR_FORMAT_ARGB8888, dims, 1, 0x30 });
    GrImageFree(image);
    uint32_t op = 7, flags = 0x400312;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, FRAME_MATERIAL_FLAGS, 0);
    HandleClose(texture);
    float w = (r.x1 - r.x0) / 32, h = (r.y1 - r.y0) / 32;
    const FrameVertex vertices[8] = {
        { r.x0, r.y0, 0, 0, 0 }, { r.x1, r.y0, 0, w, 0 }, // bottom
        { r.x0, r.y1, 0, 0, 0 }, { r.x1, r.y1, 0, w, 0 }, // top
        { r.x0, r.y0, 0, 0, 0 }, { r.x0, r.y1, 0, h, 0 }, // left
        { r.x1, r.y0, 0, 0, 0 }, { r.x1, r.y1, 0, h, 0 }, // right
    };
    const uint16_t indices[12] = { 0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7 };
    return Finish(8, vertices, 12, indices, material);
}

HGrModel IFrameModelGrid (const MathRect & rect, const float borders[4], const wchar_t artFilename[], const FrameDims & artDims, uint32_t texOp, uint32_t texFlags, uint32_t options) {
    HGrMaterial material = IFrameModelArtMaterial(artFilename, texOp, texFlags);
    const bool flip = (options & FRAME_ART_GRID_FLIP_V) != 0;
    float xs[4], us[4], ys[4], vs[4];
    GridAxis(rect.x0, rect.x1, borders[0], borders[2], (float)artDims.x, xs, us);
    // Rows count up from the bottom edge; the texture's v counts down from
    // its top row, so the bottom border's v is taken from the bottom. Flipped,
    // the bottom rows take the art's top rows and top border.
    GridAxis(rect.y0, rect.y1, flip ? borders[3] : borders[1], flip ? borders[1] : borders[3], (float)artDims.y, ys, vs);
    FrameVertex vertices[16];
    for (unsigned row = 0; row < 4; ++row)
        for (unsigned column = 0; column < 4; ++column)
            vertices[row * 4 + column] = { xs[column], ys[row], 0, us[column], flip ? vs[row] : 1 - vs[row] };
    uint16_t indices[54];
    unsigned n = 0;
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column) {
            uint16_t v0 = (uint16_t)(row * 4 + column);
            uint16_t v1 = (uint16_t)(v0 + 1), v2 = (uint16_t)(v0 + 4), v3 = (uint16_t)(v0 + 5);
            const uint16_t cell[6] = { v0, v2, v1, v1, v2, v3 };
            for (uint16_t i : cell)
                indices[n++] = i;
        }
    return Finish(16, vertices, 54, indices, material);
}

unsigned IFrameArtCacheCount () {
    unsigned count = 0;
    THash<ArtRecord> & cache = ArtCache();
    for (ArtRecord * r = cache.HashHead(); r; r = cache.HashNext(r))
        ++count;
    return count;
}

void FrameFlushModels () {
    THash<ArtRecord> & cache = ArtCache();
    while (ArtRecord * r = cache.HashHead()) {
        cache.HashRemove(r);
        HandleClose(r->texture);
        FREE(r->name);
        delete r;
    }
}
