// Inside the model library: the placement matrix, the view stack, key
// tracks and how playing sequences advance.
#pragma once

#include "engine/model/mdlmodel.h"
#include "engine/model/model.h"

#include <cstdint>

struct MdlQuat {
    float x, y, z, w;
};

// The top view of the stack.
struct ModelView {
    MathVec3 position;
    float view[3][4];
    float upright[3][4];
};
const ModelView & IModelTopView ();
unsigned IModelViewCount ();

// The record's placement as three rows (the translation alone without
// the orientation flag), scaled by the record's scale.
MdlMatrix34 IModelPlacementMatrix (const IModel * model);
// Stores a placement: position, forward and up, the flags given with the
// record's orientation flag replaced by theirs; tells the impostor manager.
void IModelPlace (IModel * model, const MathVec3 & position, const MathVec3 & forward, const MathVec3 & up, uint32_t placeFlags);
// Pushes the world transform and sets it to the record's placement,
// leaving the graphics models alone (the update pass writes their slots
// itself); IModelPopPlacement pops it.
void IModelPushPlacement (const IModel * model);
void IModelPopPlacement ();

// The key interval of t over count sorted times: times[lo] <= t <
// times[lo + 1] with the fraction between them. One key is a constant
// track (lo 0, fraction 0); key times that do not rise give fraction 0.
void IMdlKeyFind (const int32_t times[], unsigned count, int32_t t, unsigned * lo, float * fraction);
// The same over little-endian times that may be unaligned; the caller has
// bounded the 4 x count bytes.
void IMdlKeyFindBytes (const uint8_t times[], unsigned count, int32_t t, unsigned * lo, float * fraction);
// count - 1 at or past the last time, else the key before t (0 before
// the first).
unsigned IMdlKeyFindIndex (const int32_t times[], unsigned count, int32_t t);

MdlQuat MdlQuatNlerp (const MdlQuat & a, const MdlQuat & b, float x);
MdlMatrix34 MdlQuatToMatrix (const MdlQuat & q, const MathVec3 & t);

// Whether the row loops: a loop start inside [start, end) of a row whose
// end is not before its start. Other rows play once.
bool IMdlSeqRowLoops (const ModelSeqRow & row);

// The rows of a sequence id: first = the first row whose id is not below
// it, count = the rows from there that carry it (0 when none).
void IMdlSeqFindRange (const IModel * model, uint32_t id, unsigned * count, unsigned * first);
// The process's table of fallback ids for sequences a skeleton lacks:
// made once (a second making is fatal), freed at exit.
void IMdlSeqFallbackTableInit (unsigned count, const ModelSequenceFallback pairs[]);
void IMdlSeqFallbackTableDestroy ();
// The layered rows of sequence row `row`: added (or refreshed when they
// play), timed at a fraction of the sequence, removed.
void IMdlSeqAddLayer (IModel * model, unsigned row, uint32_t variant, float weight, uint32_t flags);
void IMdlSeqSetLayerTime (IModel * model, unsigned row, float fraction);
void IMdlSeqRemoveLayer (IModel * model, unsigned row);
// Moves a state on by dt model units; false when it has come to rest.
// With a record, the sound and spawn events the time passes fire on it.
bool IMdlSeqAdvance (const ModelSkel * skel, ModelSeqState * state, int32_t dt, IModel * fire = nullptr);
// The skeleton whose bones and tracks a state's row animates: the
// record's own or one of its lineage.
const ModelSkel * IMdlSeqSkeleton (const ModelSkel * skel, const ModelSeqState & state);
float IModelBlendWeight (const IModel * model);
// Advances the main, blend and layered states; the blend factor of the
// evaluation.
float IModelAdvanceSequences (IModel * model, int32_t dt);

// The model clock in model units (1/100000 s).
int32_t IModelClock ();
// Poses the skeleton into the graphics model's world slots below the
// current world matrix, blending the blend state by x.
void IModelEvalSkeleton (IModel * model, float x);
// The texture-coordinate animations into the graphics model's texture
// transforms, at the main time (blended with the blend time when x is 1)
// or on the model clock.
void IModelEvalTextureAnimations (IModel * model, float x);
// Shows and hides the objects of the main sequence's visibility tracks
// (the first 32): a track is on while its group is in the record's mask
// and the parity of its key at the main time differs from its default.
void IModelUpdateVisibility (IModel * model);

// Effects and events, in the order the update pass runs them.
//
// The sound events of the state's row whose times (from the row's start)
// fall in [from, to), and its skeleton's spawn events of [from, to).
void IModelFireSoundEvents (IModel * model, int32_t from, int32_t to, const ModelSeqState & state);
void IModelFireSpawnEvents (IModel * model, int32_t from, int32_t to, const ModelSeqState & state);
// At the build: the skeleton's permanent spawn (its last event, at
// MODEL_SPAWN_PERMANENT), unless it names the record's file or the file
// of a record whose build spawns it.
constexpr int32_t MODEL_SPAWN_PERMANENT = 0x7FFFFFFF;
void IModelSpawnPermanent (IModel * model);
// At a bone, with its transform current: the geometry's next light, and
// count attachment points from *attach on with their cloud and streak
// emitters (the running indices advance).
void IModelLightAtBone (IModel * model, unsigned * light);
void IModelEvalAttachments (IModel * model, unsigned count, unsigned * attach, unsigned * emitter, unsigned * streak);
// After the bones: emitters that no bone reached keep the transform they
// have, logged.
void IModelCheckEmitters (IModel * model, unsigned emitters, unsigned streaks);
void IModelUpdateSubmodelColors (IModel * model);
void IModelUpdateMaterialAnims (IModel * model);
// Whether anything still emits or lives.
bool IModelUpdateClouds (IModel * model, int32_t units);
void IModelUpdateCloths (IModel * model, int32_t units, bool switchFreeze);
void IModelUpdateLightnings (IModel * model, int32_t units);
void IModelUpdateStreaks (IModel * model, int32_t units);
void IModelUpdateLightAnims (IModel * model, int32_t time);
// With stop, the record and its links die (geosets hidden, no new
// particles); the longest remaining particle life over them, seconds.
float IModelStopEmitting (IModel * model, bool stop);
// The wind of cloths and clouds.
const MathVec3 & IModelClothWind ();
