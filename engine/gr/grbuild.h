// Primitive builders: ready-made geometry and one-colour surfaces.
//
// A box, a flat disc, a closed cylinder and a quad as geometry sets or as
// one-submodel models, and 4 x 4 textures, cube textures and materials of
// one solid colour. The geometry has format 0x105 (position, normal, one
// texture-coordinate set: 32 bytes a vertex) and 16-bit indices, three a
// triangle. A model builder's model holds the only references to its
// geometry set.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grgeo.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr uint32_t GR_BUILD_FVF = 0x105;

// Texture modes: 1 maps the shape onto 0..1; any other the quad's corners
// onto -1..1 and the disc's rim onto the unit circle.
constexpr unsigned GR_BUILD_TEXMODE_UNIT = 1;

// Null when a max coordinate is below its min.
[[nodiscard]] HGrGeoset GrGeosetCreateBox (const MathVec3 & minPoint, const MathVec3 & maxPoint);
// A disc facing -z at the centre's height; null with fewer than 3 rings or
// a material that does not resolve.
[[nodiscard]] HGrModel GrModelCreateDisc (const MathVec3 & centre, float radius, unsigned rings, unsigned texMode, HGrMaterial material);
// A closed cylinder about (centre.x, centre.y) from height.x (bottom) to
// height.y (top); null with fewer than 3 rings.
[[nodiscard]] HGrGeoset GrGeosetCreateCylinder (const MathVec2 & centre, float radius, const MathVec2 & height, unsigned rings);
[[nodiscard]] HGrModel GrModelCreateCylinder (const MathVec2 & centre, float radius, const MathVec2 & height, unsigned rings, HGrMaterial material);
// A quad at height z facing -z.
[[nodiscard]] HGrGeoset GrGeosetCreateQuad (const MathRect & rect, float z, unsigned texMode);
[[nodiscard]] HGrModel GrModelCreateQuad (const MathRect & rect, float z, unsigned texMode, HGrMaterial material);

// A 4 x 4 texture of one ARGB colour: DXT1 when opaque or fully
// transparent, DXT5 otherwise.
[[nodiscard]] HGrTexture GrTextureCreateSolid (const uint32_t * color);
[[nodiscard]] HGrTexture GrTextureCreateSolidEx (const uint32_t * color, uint32_t textureFlags);
[[nodiscard]] HGrTextureCube GrTextureCubeCreateSolid (const uint32_t * color, uint32_t textureFlags);
// A material of one ARGB colour: opaque when its alpha is 255, blended
// otherwise. The caller closes it.
[[nodiscard]] HGrMaterial GrMaterialCreateSolid (const uint32_t * color);
[[nodiscard]] HGrMaterial GrMaterialCreateSolidEx (const uint32_t * color, uint32_t materialFlags, uint32_t textureFlags);

// Inside the graphics core, for tests: the vertices (8 floats each) and
// indices the builders hand to the geometry set, and the solid block.
struct GrBuildVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(GrBuildVertex) == 32);
void IGrBuildBox (const MathVec3 & minPoint, const MathVec3 & maxPoint, TArray<GrBuildVertex> * vertices, TArray<uint16_t> * indices);
void IGrBuildDisc (const MathVec3 & centre, float radius, unsigned rings, unsigned texMode, TArray<GrBuildVertex> * vertices, TArray<uint16_t> * indices);
void IGrBuildCylinder (const MathVec2 & centre, float radius, const MathVec2 & height, unsigned rings, TArray<GrBuildVertex> * vertices, TArray<uint16_t> * indices);
void IGrBuildQuad (const MathRect & rect, float z, unsigned texMode, TArray<GrBuildVertex> * vertices, TArray<uint16_t> * indices);
// The format and the 8 or 16 bytes of the block of a solid colour.
uint32_t IGrBuildSolidBlock (uint32_t color, uint8_t block[16]);
