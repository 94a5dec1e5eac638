// The model calls that the composite appearance and the agent view make
// beyond those of the model records (engine/model/mdlapi.h).
#pragma once

#include "engine/model/mdlapi.h"
#include "engine/model/mdlevent.h"

#include <cstdint>

// Blit texture slot 0 is the skin.
constexpr unsigned MODEL_TEX_BLITID_SKIN = 0;
// Constant slots of ModelSetConstant.
constexpr unsigned MODEL_CONSTANTS = 4;

// scale in (0, 10000).
void ModelSetScale (HModel model, float scale);
// ModelPlaySequence by the sequence id.
void ModelSetSequenceByKey (HModel model, uint32_t key, uint32_t flags);
// The interface image and mask stored with a model file named by an id
// path (null when absent, or for a file named by another path), with their
// texture flags; the caller closes both.
void ModelLoadUiTexture (const wchar_t fileName[], HGrTexture * texture, uint32_t textureFlags, HGrTexture * mask, uint32_t maskFlags);

// Rows of a model's skeleton by sequence id, their durations and events,
// and the program's table of sequence fallbacks.
struct ModelSequenceInfo {
    uint32_t id;
    float duration; // seconds
    float value;
};
struct ModelSequenceFallback {
    uint32_t id;
    uint32_t fallback;
};
// The first row with the id and the number of rows with it (0 when absent).
void ModelGetSequenceRange (HModel model, uint32_t id, unsigned * count, unsigned * first);
// An index past the table is logged and describes row 0; a skeleton
// without rows gives zeros.
void ModelQuerySequence (HModel model, unsigned index, ModelSequenceInfo * info);
// The row's events; null with count 0 for an index beyond the table.
const ModelSequenceEvent * ModelGetSequenceEvents (HModel model, unsigned index, unsigned * count);
// Once per program: a sequence id a skeleton lacks is played as its
// fallback (0xffffffff: none).
void ModelSetSequenceFallbacks (unsigned count, const ModelSequenceFallback pairs[]);

// Stops every emitter; the longest remaining particle lifetime in seconds.
float ModelStopEmitting (HModel model);
// Whether the model file is loaded, asking for it when it is not: true
// when there is nothing to wait for or the model is made.
bool ModelPreload (const wchar_t fileName[]);
// The flag word of the model's data, its skeleton's (0x8: it aligns to the
// ground, 0x10: an effect ghost follows its agent, 0x20: it faces its
// target).
uint32_t ModelGetDataFlags (HModel model);
// A colour slot of the model (the constant slots of ModelSetConstant:
// slot 0 the fixed colour, 1 and 2 a beam's end points, 3 the submodels'
// tint) as four values: red, green, blue and alpha 0..1, or a point's x,
// y, z and 0. A slot past MODEL_CONSTANTS is refused, logged.
void ModelSetTextureColor (HModel model, unsigned slot, float red, float green, float blue, float alpha);
