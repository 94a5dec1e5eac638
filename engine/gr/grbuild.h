// Primitive builders: solid-colour textures and materials.
#pragma once

#include "engine/gr/gr.h"

#include <cstdint>

// A 4 x 4 texture of one ARGB colour.
[[nodiscard]] HGrTexture GrTextureCreateSolidEx (const uint32_t * color, uint32_t textureFlags);
// A material of one ARGB colour: opaque when its alpha is 255, blended
// otherwise. The caller closes it.
[[nodiscard]] HGrMaterial GrMaterialCreateSolidEx (const uint32_t * color, uint32_t materialFlags, uint32_t textureFlags);
