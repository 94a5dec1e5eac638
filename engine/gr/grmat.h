// Materials: up to a few texture layers with their operations, interned so
// that equal requests share one object.
#pragma once

#include "engine/gr/gr.h"

#include <cstdint>

struct GrMatrix;

// Texture-layer flags.
// The layer's texture is GR_FORMAT_DXTL; it takes no operation argument.
constexpr uint32_t GR_TEXFLAG_DXTL = 0x100000;

// A material of layerCount layers. textures and texOp are required;
// texFlags, texArray and texTransform may be null.
[[nodiscard]] HGrMaterial GrMaterialCreate (unsigned layerCount, const HGrTexture textures[], const uint32_t texOp[], const uint32_t texFlags[], const int32_t texArray[], const int32_t texTransform[], uint32_t materialFlags, unsigned sortOrder);

// Material flags.
constexpr uint32_t GR_MATERIAL_WAIT_FOR_TEXTURES = 0x2;
constexpr uint32_t GR_MATERIAL_DISABLE_CULLING = 0x80;

// Sort orders: 0 asks for the default.
constexpr unsigned GR_SORT_DEFAULT = 0;
constexpr unsigned GR_SORTS = 17;

// Explicit passes: stageCount[p] stages per pass without its end, with
// their argument masks and operations; a null texture gives a stage
// without one.
[[nodiscard]] HGrMaterial GrMaterialCreatePasses (unsigned passCount, const uint32_t bufferOp[], const unsigned stageCount[], unsigned stageTotalCount, const uint32_t texArg[], const HGrTexture textures[], const uint32_t texColorOp[], const uint32_t texAlphaOp[], const uint32_t texFlags[], const int32_t texArray[], const int32_t texTransform[], uint32_t materialFlags, unsigned sortOrder);
// One pass per program, each over its textureCount[p] textures.
[[nodiscard]] HGrMaterial GrMaterialCreateProgram (unsigned programCount, const HGrMaterialProgram pixelProgram[], const HGrMaterialProgram vertexProgram[], const unsigned textureCount[], const HGrTexture textures[], const uint32_t texFlags[], const int32_t texArray[], const int32_t texTransform[], const uint32_t frameBlend[], uint32_t materialFlags, unsigned sortOrder);
// Whether the material can be drawn as it should now.
bool GrMaterialIsReady (HGrMaterial material);

// The id of a named shader constant (one register), the same for the whole
// run.
uint32_t GrMaterialConstantGetId (const char name[]);

// A pixel program (type 0) or vertex program (other types) of shader byte
// code with the names of the constants it reads; equal type and code give
// the same program.
[[nodiscard]] HGrMaterialProgram GrMaterialProgramCreate (uint32_t type, unsigned size, const void * data, unsigned constantCount, const char * const constants[]);

// A material from the bytes of a material file (copied), with its
// textures and texture-transform indices; checked against them at once.
// Bytes that are no material file (none at all included) give an invalid
// material.
[[nodiscard]] HGrMaterial GrMaterialCreateFromData (unsigned bytes, const void * data, unsigned textureCount, const HGrTexture textures[], unsigned texTransformCount, const uint32_t texTransform[], uint32_t materialFlags);
// A material from a material file by path or archive id path, shared by
// name; loaded in the background and checked at its first use.
[[nodiscard]] HGrMaterial GrMaterialCreateFromFile (const wchar_t filename[], unsigned textureCount, const HGrTexture textures[], unsigned texTransformCount, const uint32_t texTransform[], uint32_t materialFlags);
