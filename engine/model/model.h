// Model instances: a model file (or a skeleton with geometries set later)
// made into a record behind an HModel handle, with its six blit textures,
// attachment points, scale and constants, as the composite appearance and
// the agent view call them.
//
// The model records are not part of this library yet: the program links no
// caller of these, and the callers' tests link a double of their own.
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/exe/archfmt.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"

#include <cstdint>

HANDLE_TYPE(HModel);

// The access key of model handles ('mdl ').
constexpr uint32_t MODEL_HANDLE_KEY = HandleKey('m', 'd', 'l', ' ');

// Blit texture slots; slot 0 is the skin.
constexpr unsigned MODEL_NUM_TEX_BLITIDS = 6;
constexpr unsigned MODEL_TEX_BLITID_SKIN = 0;
// Constant slots of ModelSetConstant.
constexpr unsigned MODEL_CONSTANTS = 4;

// A model of a file (name or archive id path) at a position; flags are
// creation flags; blit holds MODEL_NUM_TEX_BLITIDS textures (null entries
// allowed) or is null. The record keeps duplicates of the textures.
[[nodiscard]] HModel ModelCreate (const wchar_t fileName[], const MathVec3 * position, uint32_t flags, const HGrTexture blit[]);
// ModelCreate with flags 0 and no blit textures; an empty name gives an
// empty model.
[[nodiscard]] HModel ModelCreateAt (const wchar_t fileName[], const MathVec3 * position);
// A model of a skeleton alone; it is not ready until geometries are set.
[[nodiscard]] HModel ModelCreateComposite (const wchar_t skelFileName[], const MathVec3 * position, uint32_t flags, const HGrTexture blit[]);
// Sets the geometries of a composite model (count > 0); parts, when not
// null, receives each geometry's file flags.
void ModelSetGeometries (HModel model, unsigned count, const wchar_t * const fileNames[], uint32_t parts[]);
void ModelSetGeometryFiles (HModel model, unsigned count, const FileId fileIds[], uint32_t parts[]);

// Duplicated handles of the blit texture of a slot and of the texture it
// was made from (null where there is none); either pointer may be null.
void ModelGetTexture (HModel model, unsigned blitTexId, HGrTexture * blit, HGrTexture * base);
void ModelSetConstant (HModel model, unsigned index, const float values[4]);

// Attaches link at the first attachment point with the key (nothing when
// there is none); the parent holds a reference to it.
void ModelLink (HModel model, uint32_t key, HModel link, uint32_t flags);
void ModelUnlink (HModel model, uint32_t key, HModel link);

void ModelSetScale (HModel model, float scale);
float ModelGetScale (HModel model);
// The skeleton's default scale, 1.0 when the file gives none.
float ModelGetDefaultScale (HModel model);
// The bounds triple of index 0..2: radius, top and bottom (extent = top -
// bottom).
void ModelGetAxisBounds (HModel model, unsigned index, float * radius, float * top, float * bottom);
uint32_t ModelGetFileFlags (HModel model);
bool ModelIsReady (HModel model);
void ModelSetRenderFlags (HModel model, uint32_t flags);
void ModelSetSequenceByKey (HModel model, uint32_t key, uint32_t flags);

// The interface image and mask stored with a model file (null when
// absent).
void ModelLoadUiTexture (const wchar_t fileName[], HGrTexture * texture, uint32_t textureFlags, HGrTexture * mask, uint32_t maskFlags);
