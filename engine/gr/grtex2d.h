// Two-dimensional textures: pixel formats, creation from bits, empty
// modifiable textures and image files, and the blits between them.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/img/img.h"

#include <cstdint>

// Pixel formats (GR_FORMAT_*) are the image layer's.

// Texture flags.
constexpr uint32_t GR_TEXTURE_TRANSFER_OWNERSHIP = 0x1;
constexpr uint32_t GR_TEXTURE_BLIT_SOURCE = 0x2;
constexpr uint32_t GR_TEXTURE_CURSOR = 0x4;
constexpr uint32_t GR_TEXTURE_ENABLE_MODIFICATION = 0x40;
constexpr uint32_t GR_TEXTURE_FORCE_MIP_LEVELS = 0x100;

// Blit flags: the image layer's GR_BLT_*.
constexpr uint32_t GR_BLT_BLEND = GR_BLT_ALPHA_BLEND;

// Derived texture flags: single level (no mip chain), and the back end's
// copy of it; the caller's render-target variant.
constexpr uint32_t GR_TEXTURE_SINGLE_LEVEL_DEVICE = 0x10;
constexpr uint32_t GR_TEXTURE_SINGLE_LEVEL = 0x20;
constexpr uint32_t GR_TEXTURE_TARGET_VARIANT = 0x200;

// What GrTextureCreate takes: image memory (level pointers, as
// GrImageAlloc gives) holding `levels` levels.
struct GrTextureCreateInfo {
    const void * bits;
    uint32_t format;
    GrDims dims; // powers of two, at least 4
    uint32_t levels;
    uint32_t flags;
};

[[nodiscard]] HGrTexture GrTextureCreate (const GrTextureCreateInfo & info);
// An empty texture that fills and blits may change; levels must be 0
// unless GR_TEXTURE_FORCE_MIP_LEVELS is given.
[[nodiscard]] HGrTexture GrTextureCreateModifiable (uint32_t format, const GrDims & dims, uint32_t levels, uint32_t flags);
// An image file by path or archive id path, shared by name.
[[nodiscard]] HGrTexture GrTextureCreateFromFile (const wchar_t filename[], uint32_t flags);

// A render target of one level: ARGB 8888 with alpha, else XRGB 8888.
[[nodiscard]] HGrTexture GrTextureCreateRenderTarget (const GrDims & dims, bool alpha);
[[nodiscard]] HGrTexture GrTextureCreateRenderTargetEx (const GrDims & dims, uint32_t format, bool variant);
// Changes a render target's dims and format; the devices drop their
// copies.
void GrTextureSetRenderTargetInfo (HGrTexture texture, const GrDims & dims, uint32_t format);
// The alpha (0..255) at a texture coordinate of a level (past the last:
// the last), once the data is there.
unsigned GrTextureSampleAlpha (HGrTexture texture, const float texcoord[2], unsigned level);
// The pixel format of a texture's data, a file still loading read first
// (as drawing it would); GR_FORMATS while its file is not there yet, and
// for a file that failed.
uint32_t GrTextureGetFormat (HGrTexture texture);

// Copies the source rectangle {x0, y0, x1, y1} of a source level to a
// point of a modifiable texture.
void GrTextureBlt (HGrTexture dest, const GrPoint & destPoint, HGrTexture source, const uint32_t sourceRect[4], unsigned sourceLevel, uint32_t bltFlags);
// GrTextureBlt of the whole source, level 0.
void GrTextureCopy (HGrTexture dest, const GrPoint & destPoint, HGrTexture source, uint32_t bltFlags);

// Changes of modifiable textures: applied at once when both textures are
// ready and the frame's budget allows, else queued in order. Identity is
// brightness 0, contrast 1, hue 0, saturation 1, value 1.
void GrTextureAdjustColor (HGrTexture texture, float brightness, float contrast, float hue, float saturation, float value);
// Drops the top level: the texture halves.
void GrTextureRemoveLevel (HGrTexture texture, bool notify);
// The format's unpack routine over every level.
void GrTextureUnpack (HGrTexture texture, uint32_t direction);
// 60 units of changes a frame when limited, else no limit.
void GrTextureSetModificationBudget (bool limited);
