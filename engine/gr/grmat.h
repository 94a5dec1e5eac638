// Materials: up to a few texture layers with their operations, interned so
// that equal requests share one object.
#pragma once

#include "engine/gr/gr.h"

#include <cstdint>

struct GrMatrix;

// A material of layerCount layers. textures and texOp are required;
// texFlags, texArray and texTransform may be null.
[[nodiscard]] HGrMaterial GrMaterialCreate (unsigned layerCount, const HGrTexture textures[], const uint32_t texOp[], const uint32_t texFlags[], const uint32_t texArray[], const GrMatrix * const texTransform[], uint32_t materialFlags, unsigned sortOrder);

// The id of a named shader constant (one register), the same for the whole
// run.
uint32_t GrMaterialConstantGetId (const char name[]);

// A pixel program (type 0) or vertex program (other types) of shader byte
// code with the names of the constants it reads; equal type and code give
// the same program.
[[nodiscard]] HGrMaterialProgram GrMaterialProgramCreate (uint32_t type, unsigned size, const void * data, unsigned constantCount, const char * const constants[]);
