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
[[nodiscard]] HGrMaterial GrMaterialCreate (unsigned layerCount, const HGrTexture textures[], const uint32_t texOp[], const uint32_t texFlags[], const uint32_t texArray[], const GrMatrix * const texTransform[], uint32_t materialFlags, unsigned sortOrder);
