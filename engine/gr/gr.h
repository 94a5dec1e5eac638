// Graphics: the handle types that name graphics objects across modules,
// their access keys, and the small records the graphics interfaces share.
//
// Every graphics handle is a handle of base/rtl/handle; callers close what
// they create with HandleClose. A null HGrDevice names the default device.
// Graphics objects are created and used on the thread that draws, which
// must have an interactive property context.
#pragma once

#include "engine/gr/img/img.h"

#include "base/rtl/handle.h"

#include <cstdint>

HANDLE_TYPE(HGrDevice);
HANDLE_TYPE(HGrTexture);
HANDLE_TYPE(HGrTextureCube);
HANDLE_TYPE(HGrTextureSheet);
HANDLE_TYPE(HGrMaterial);
HANDLE_TYPE(HGrMaterialProgram);
HANDLE_TYPE(HGrModel);
HANDLE_TYPE(HGrFont);
HANDLE_TYPE(HGrPerfGraph);

// Access keys of the graphics handles.
constexpr uint32_t GR_KEY_DEVICE = HandleKey('g', 'r', 'd', 'v');
constexpr uint32_t GR_KEY_PERF_GRAPH = HandleKey('g', 'r', 'p', 'g');
constexpr uint32_t GR_KEY_TEXTURE = HandleKey('g', 'r', 't', 'x');
constexpr uint32_t GR_KEY_TEXTURE_SHEET = HandleKey('g', 'r', 't', 's');
constexpr uint32_t GR_KEY_MATERIAL = HandleKey('g', 'r', 'm', 't');
constexpr uint32_t GR_KEY_MATERIAL_PROGRAM = HandleKey('g', 'r', 'm', 'p');
constexpr uint32_t GR_KEY_FONT = HandleKey('g', 'r', 'f', 'o');
constexpr uint32_t GR_KEY_GEOMETRY = HandleKey('g', 'r', 'g', 'm');
constexpr uint32_t GR_KEY_MODEL = HandleKey('g', 'r', 'm', 'd');

// Pixel sizes of images and textures: the image library's dims, so that
// both layers' image operations take the same type.
using GrDims = Coord2u;

// A pixel position, such as a cursor's hot spot.
struct GrPoint {
    int32_t x;
    int32_t y;
};
