// Inside the model library: the placement matrix, the view stack, key
// tracks and how playing sequences advance.
#pragma once

#include "engine/model/mdlmodel.h"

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

// The key interval of t over count sorted times: times[lo] <= t <
// times[lo + 1] with the fraction between them. One key is a constant
// track (lo 0, fraction 0); key times that do not rise give fraction 0.
void IMdlKeyFind (const int32_t times[], unsigned count, int32_t t, unsigned * lo, float * fraction);
// The same over little-endian times that may be unaligned.
void IMdlKeyFindBytes (const uint8_t times[], unsigned count, int32_t t, unsigned * lo, float * fraction);
// count - 1 at or past the last time, else the key before t (0 before
// the first).
unsigned IMdlKeyFindIndex (const int32_t times[], unsigned count, int32_t t);

MdlQuat MdlQuatNlerp (const MdlQuat & a, const MdlQuat & b, float x);
MdlMatrix34 MdlQuatToMatrix (const MdlQuat & q, const MathVec3 & t);

// Whether the row loops: a loop start inside [start, end) of a row whose
// end is not before its start. Other rows play once.
bool IMdlSeqRowLoops (const ModelSeqRow & row);
// Moves a state on by dt model units; false when it has come to rest.
bool IMdlSeqAdvance (const ModelSkel * skel, ModelSeqState * state, int32_t dt);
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
