// Environment cube maps sampled at points of the map, from the map's
// "CubeMap" chunk: the texture of the sample nearest a point, and the
// map-wide one.
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr uint32_t CUBEMAP_CHUNK_SIGNATURE = 0x45425543;
constexpr uint32_t CUBEMAP_CHUNK_VERSION = 2;
// Sample flags: the sample may serve as the map-wide cube map.
constexpr uint32_t CUBEMAP_FLAG_GLOBAL = 1;

struct CubeMapSample {
    float x;
    float y;
    float z;
    HGrTextureCube texture;
    uint32_t flags;
};

struct CubeMaps {
    TArray<CubeMapSample> samples{ 12 };
    HGrTextureCube fallback = nullptr;
};

[[nodiscard]] CubeMaps * CubeMapCreate ();
// The chunk at the stripped stage's record framing; null when it is
// corrupt. A sample whose image does not decode becomes a white cube.
[[nodiscard]] CubeMaps * CubeMapDataImport (unsigned bytes, const void * data, const wchar_t names[]);
void CubeMapDestroy (CubeMaps * cubeMaps);
// The texture of the nearest sample (the earlier of equals), or a grey
// cube made once when there is none; owned by the cube maps.
HGrTextureCube CubeMapFindNearest (CubeMaps * cubeMaps, const MathVec3 & point);
// Index 1 only: a new handle of the first sample's texture when that sample
// is flagged global; else null.
[[nodiscard]] HGrTextureCube CubeMapGetGlobal (const CubeMaps * cubeMaps, unsigned index);
