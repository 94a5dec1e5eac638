// Cube textures: six square faces with a mip chain each, from bits or
// cube-map files shared by name. Never modifiable.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grtex2d.h"

// bits: a cube block (six face entries, each the level pointers of a
// face) holding `levels` levels per face.
[[nodiscard]] HGrTextureCube GrTextureCubeCreate (const GrTextureCreateInfo & info);
[[nodiscard]] HGrTextureCube GrTextureCubeCreateFromFile (const wchar_t filename[], uint32_t flags);

// The cube texture as a texture of a material: materials take cube and
// two-dimensional textures alike (the collage records which are cubes).
// The handle is the same; no reference is added.
HGrTexture GrTextureCubeAsTexture (HGrTextureCube cube);
