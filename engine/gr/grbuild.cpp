// Primitive builders: vertex tables of the box, disc, cylinder and quad,
// and the solid-colour textures and materials.
#include "engine/gr/grbuild.h"

#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/img/img.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <cmath>

namespace {

constexpr float TWO_PI = 6.28318530717958647692f;
constexpr float PI = 3.14159265358979323846f;

void Add (TArray<GrBuildVertex> * out, float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    out->ArrayAdd({ x, y, z, nx, ny, nz, u, v });
}

void AddTriangle (TArray<uint16_t> * out, unsigned a, unsigned b, unsigned c) {
    out->ArrayAdd((uint16_t)a);
    out->ArrayAdd((uint16_t)b);
    out->ArrayAdd((uint16_t)c);
}

HGrGeoset MakeGeoset (const TArray<GrBuildVertex> & vertices, const TArray<uint16_t> & indices) {
    return GrGeosetCreate(vertices.Count(), GR_BUILD_FVF, vertices.Ptr(), indices.Count(), indices.Ptr(), 0);
}

// A model of one submodel that holds the only reference to the geometry.
HGrModel MakeModel (HGrGeoset geoset, HGrMaterial material) {
    if (!geoset)
        return nullptr;
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    return model;
}

bool MaterialResolves (HGrMaterial material) {
    HandleObject * materialPtr = material ? HandleGet(material, GR_KEY_MATERIAL) : nullptr;
    ASSERT(materialPtr);
    return materialPtr != nullptr;
}

// Image memory of 3 levels of a 4 x 4 texture (or of each of six faces),
// every level the same block.
void FillLevels (void ** levels, const uint8_t block[16], unsigned blockBytes) {
    for (unsigned level = 0; level < 3; ++level)
        MemCopy(levels[level], block, blockBytes);
}

} // namespace

void IGrBuildBox (const MathVec3 & mn, const MathVec3 & mx, TArray<GrBuildVertex> * v, TArray<uint16_t> * indices) {
    float cx = (mn.x + mx.x) * 0.5f;
    float cy = (mn.y + mx.y) * 0.5f;
    v->ArraySetCount(0);
    Add(v, cx, cy, mn.z, 0, 0, -1, 0, 0);
    Add(v, mn.x, mn.y, mn.z, 0, 0, -1, 0, 0.25f);
    Add(v, mx.x, mn.y, mn.z, 0, 0, -1, 0.25f, 0.25f);
    Add(v, mx.x, mx.y, mn.z, 0, 0, -1, 0.5f, 0.25f);
    Add(v, mn.x, mx.y, mn.z, 0, 0, -1, 0.75f, 0.25f);
    Add(v, cx, cy, mx.z, 0, 0, 1, 0, 1);
    Add(v, mn.x, mn.y, mx.z, 0, 0, 1, 0, 0.75f);
    Add(v, mx.x, mn.y, mx.z, 0, 0, 1, 0.25f, 0.75f);
    Add(v, mx.x, mx.y, mx.z, 0, 0, 1, 0.5f, 0.75f);
    Add(v, mn.x, mx.y, mx.z, 0, 0, 1, 0.75f, 0.75f);
    Add(v, mn.x, mn.y, mn.z, 0, -1, 0, 0, 0.25f);
    Add(v, mx.x, mn.y, mn.z, 0, -1, 0, 0.25f, 0.25f);
    Add(v, mn.x, mn.y, mx.z, 0, -1, 0, 0, 0.75f);
    Add(v, mx.x, mn.y, mx.z, 0, -1, 0, 0.25f, 0.75f);
    Add(v, mx.x, mn.y, mn.z, 1, 0, 0, 0.25f, 0.25f);
    Add(v, mx.x, mx.y, mn.z, 1, 0, 0, 0.5f, 0.25f);
    Add(v, mx.x, mn.y, mx.z, 1, 0, 0, 0.25f, 0.75f);
    Add(v, mx.x, mx.y, mx.z, 1, 0, 0, 0.5f, 0.75f);
    Add(v, mx.x, mx.y, mn.z, 0, 1, 0, 0.5f, 0.25f);
    Add(v, mn.x, mx.y, mn.z, 0, 1, 0, 0.75f, 0.25f);
    Add(v, mx.x, mx.y, mx.z, 0, 1, 0, 0.5f, 0.75f);
    Add(v, mn.x, mx.y, mx.z, 0, 1, 0, 0.75f, 0.75f);
    Add(v, mn.x, mx.y, mn.z, -1, 0, 0, 0.75f, 0.25f);
    Add(v, mn.x, mn.y, mn.z, -1, 0, 0, 1, 0.25f);
    Add(v, mn.x, mx.y, mx.z, -1, 0, 0, 0.75f, 0.75f);
    Add(v, mn.x, mn.y, mx.z, -1, 0, 0, 1, 0.75f);
    static const uint16_t TRIANGLES[48] = { 0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 5, 6, 7, 5, 7, 8, 5, 8, 9, 5, 9, 6, 10, 11, 12, 12, 11, 13, 14, 15, 16, 16, 15, 17, 18, 19, 20, 20, 19, 21,
        22, 23, 24, 24, 23, 25 };
    indices->ArrayAssign(TRIANGLES, 48);
}

void IGrBuildDisc (const MathVec3 & centre, float radius, unsigned rings, unsigned texMode, TArray<GrBuildVertex> * v, TArray<uint16_t> * indices) {
    v->ArraySetCount(0);
    indices->ArraySetCount(0);
    float c = texMode == GR_BUILD_TEXMODE_UNIT ? 0.5f : 0.0f;
    Add(v, centre.x, centre.y, centre.z, 0, 0, -1, c, c);
    float step = TWO_PI / (float)rings;
    float a = 0;
    for (unsigned i = 0; i < rings; ++i, a += step) {
        float ca = std::cos(a);
        float sa = std::sin(a);
        float u = texMode == GR_BUILD_TEXMODE_UNIT ? ca * 0.5f + 0.5f : ca;
        float w = texMode == GR_BUILD_TEXMODE_UNIT ? 0.5f - sa * 0.5f : sa;
        Add(v, centre.x + ca * radius, centre.y + sa * radius, centre.z, 0, 0, -1, u, w);
    }
    for (unsigned i = 0; i < rings; ++i)
        AddTriangle(indices, 0, (i + 1) % rings + 1, i + 1);
}

void IGrBuildCylinder (const MathVec2 & centre, float radius, const MathVec2 & height, unsigned k, TArray<GrBuildVertex> * v, TArray<uint16_t> * indices) {
    v->ArraySetCount(0);
    indices->ArraySetCount(0);
    float bottom = height.x;
    float top = height.y;
    float l = std::atan2(std::fabs(top - bottom) * 0.5f, radius) / PI;
    float vTop = 0.5f + l;
    float vBottom = 0.5f - l;
    TArray<float> angles;
    angles.ArraySetCount(k + 1);
    float step = TWO_PI / (float)k;
    float a = 0;
    for (unsigned i = 0; i < k; ++i, a += step)
        angles[i] = a;
    // The seam repeats the first rim point exactly.
    angles[k] = 0;
    auto rimX = [&] (unsigned i) { return centre.x + std::cos(angles[i]) * radius; };
    auto rimY = [&] (unsigned i) { return centre.y + std::sin(angles[i]) * radius; };
    Add(v, centre.x, centre.y, top, 0, 0, 1, 0.5f, 1);
    for (unsigned i = 0; i <= k; ++i)
        Add(v, rimX(i), rimY(i), top, 0, 0, 1, (float)i / (float)k, vTop);
    Add(v, centre.x, centre.y, bottom, 0, 0, -1, 0.5f, 0);
    for (unsigned i = 0; i <= k; ++i)
        Add(v, rimX(i), rimY(i), bottom, 0, 0, -1, (float)i / (float)k, vBottom);
    for (unsigned i = 0; i <= k; ++i) {
        float nx = std::cos(angles[i]);
        float ny = std::sin(angles[i]);
        Add(v, rimX(i), rimY(i), top, nx, ny, 0, (float)i / (float)k, vTop);
        Add(v, rimX(i), rimY(i), bottom, nx, ny, 0, (float)i / (float)k, vBottom);
    }
    for (unsigned j = 0; j < k; ++j)
        AddTriangle(indices, 0, j + 1, j + 2);
    for (unsigned j = 0; j < k; ++j)
        AddTriangle(indices, k + 2, k + j + 4, k + j + 3);
    for (unsigned j = 0; j < k; ++j) {
        unsigned r = 2 * (k + 2) + 2 * j;
        AddTriangle(indices, r, r + 1, r + 2);
        AddTriangle(indices, r + 2, r + 1, r + 3);
    }
}

void IGrBuildQuad (const MathRect & rect, float z, unsigned texMode, TArray<GrBuildVertex> * v, TArray<uint16_t> * indices) {
    v->ArraySetCount(0);
    bool unit = texMode == GR_BUILD_TEXMODE_UNIT;
    Add(v, rect.x0, rect.y0, z, 0, 0, -1, unit ? 0.0f : -1.0f, unit ? 1.0f : -1.0f);
    Add(v, rect.x0, rect.y1, z, 0, 0, -1, unit ? 0.0f : -1.0f, unit ? 0.0f : 1.0f);
    Add(v, rect.x1, rect.y0, z, 0, 0, -1, unit ? 1.0f : 1.0f, unit ? 1.0f : -1.0f);
    Add(v, rect.x1, rect.y1, z, 0, 0, -1, unit ? 1.0f : 1.0f, unit ? 0.0f : 1.0f);
    static const uint16_t TRIANGLES[6] = { 0, 1, 2, 2, 1, 3 };
    indices->ArrayAssign(TRIANGLES, 6);
}

HGrGeoset GrGeosetCreateBox (const MathVec3 & minPoint, const MathVec3 & maxPoint) {
    ASSERT(maxPoint.x >= minPoint.x);
    ASSERT(maxPoint.y >= minPoint.y);
    ASSERT(maxPoint.z >= minPoint.z);
    if (maxPoint.x < minPoint.x || maxPoint.y < minPoint.y || maxPoint.z < minPoint.z)
        return nullptr;
    TArray<GrBuildVertex> vertices;
    TArray<uint16_t> indices;
    IGrBuildBox(minPoint, maxPoint, &vertices, &indices);
    return MakeGeoset(vertices, indices);
}

HGrModel GrModelCreateDisc (const MathVec3 & centre, float radius, unsigned rings, unsigned texMode, HGrMaterial material) {
    ASSERT(rings >= 3);
    if (rings < 3 || !MaterialResolves(material))
        return nullptr;
    TArray<GrBuildVertex> vertices;
    TArray<uint16_t> indices;
    IGrBuildDisc(centre, radius, rings, texMode, &vertices, &indices);
    return MakeModel(MakeGeoset(vertices, indices), material);
}

HGrGeoset GrGeosetCreateCylinder (const MathVec2 & centre, float radius, const MathVec2 & height, unsigned rings) {
    ASSERT(rings >= 3);
    if (rings < 3)
        return nullptr;
    TArray<GrBuildVertex> vertices;
    TArray<uint16_t> indices;
    IGrBuildCylinder(centre, radius, height, rings, &vertices, &indices);
    return MakeGeoset(vertices, indices);
}

HGrModel GrModelCreateCylinder (const MathVec2 & centre, float radius, const MathVec2 & height, unsigned rings, HGrMaterial material) {
    return MakeModel(GrGeosetCreateCylinder(centre, radius, height, rings), material);
}

HGrGeoset GrGeosetCreateQuad (const MathRect & rect, float z, unsigned texMode) {
    TArray<GrBuildVertex> vertices;
    TArray<uint16_t> indices;
    IGrBuildQuad(rect, z, texMode, &vertices, &indices);
    return MakeGeoset(vertices, indices);
}

HGrModel GrModelCreateQuad (const MathRect & rect, float z, unsigned texMode, HGrMaterial material) {
    return MakeModel(GrGeosetCreateQuad(rect, z, texMode), material);
}

uint32_t IGrBuildSolidBlock (uint32_t color, uint8_t block[16]) {
    uint32_t alpha = color >> 24;
    if (alpha == 0) {
        // Both end colours 0xFFFF and every index 3: transparent black.
        MemSet(block, 0xff, 8);
        return GR_FORMAT_DXT1;
    }
    if (alpha == 255) {
        ImgDxtSolidColorBlock(block, color, true);
        return GR_FORMAT_DXT1;
    }
    ImgDxtSolidAlphaBlock(block, alpha);
    ImgDxtSolidColorBlock(block + 8, color, false);
    return GR_FORMAT_DXT5;
}

HGrTexture GrTextureCreateSolid (const uint32_t * color) {
    return GrTextureCreateSolidEx(color, 0);
}

HGrTexture GrTextureCreateSolidEx (const uint32_t * color, uint32_t textureFlags) {
    ASSERT(color);
    uint8_t block[16];
    uint32_t format = IGrBuildSolidBlock(*color, block);
    void ** bits = ImgMemAlloc(format, { 4, 4 }, 3, nullptr);
    FillLevels(bits, block, format == GR_FORMAT_DXT1 ? 8 : 16);
    HGrTexture texture = GrTextureCreate({ bits, format, { 4, 4 }, 3, textureFlags });
    if (!(textureFlags & GR_TEXTURE_TRANSFER_OWNERSHIP))
        MemFree(bits);
    return texture;
}

HGrTextureCube GrTextureCubeCreateSolid (const uint32_t * color, uint32_t textureFlags) {
    ASSERT(color);
    uint8_t block[16];
    uint32_t format = IGrBuildSolidBlock(*color, block);
    void ** faces = ImgMemAllocCube(format, { 4, 4 }, 3);
    for (unsigned face = 0; face < 6; ++face)
        FillLevels(static_cast<void **>(faces[face]), block, format == GR_FORMAT_DXT1 ? 8 : 16);
    HGrTextureCube cube = GrTextureCubeCreate({ faces, format, { 4, 4 }, 3, textureFlags });
    if (!(textureFlags & GR_TEXTURE_TRANSFER_OWNERSHIP))
        MemFree(faces);
    return cube;
}

HGrMaterial GrMaterialCreateSolid (const uint32_t * color) {
    return GrMaterialCreateSolidEx(color, 0, 0);
}

HGrMaterial GrMaterialCreateSolidEx (const uint32_t * color, uint32_t materialFlags, uint32_t textureFlags) {
    ASSERT(color);
    HGrTexture texture = GrTextureCreateSolidEx(color, textureFlags);
    const uint32_t texOp = (*color >> 24) == 255 ? 0 : 7;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, materialFlags, 0);
    HandleClose(texture);
    return material;
}
