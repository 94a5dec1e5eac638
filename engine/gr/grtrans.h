// Transform stacks and view states.
//
// Five process-wide stacks place the projection, the camera, the drawn
// model and the texture and bump-environment transforms. Each stack is an
// append-only chain of 96 matrices with 29 nested push levels: an
// operation writes its result into the slot after the current one, so a
// matrix pointer from IGrTransformGetMatrix stays valid until the stack is
// popped or restarted below it. Operations post-multiply: a new operation
// acts on points before the matrix already on the stack. Beside the
// projection stack a mirror stack keeps the projection's inverse.
//
// From the view and projection stacks the module builds on demand one
// reference-counted view state (DDI id kind 3): copies of both matrices,
// the five frustum planes and the corners in world space, the depth and
// any occluder planes. Operations that change the projection or the view
// drop the cached state; holders keep the state they bound.
//
// Everything here runs on the thread that draws and takes no lock.
// Misuse ends in assertions.
#pragma once

#include "engine/gr/grmatrix.h"

#include <cstdint>

constexpr unsigned GR_TRANSFORMS = 5;
constexpr unsigned GR_TRANSFORM_PROJECTION = 0;
constexpr unsigned GR_TRANSFORM_VIEW = 1;
constexpr unsigned GR_TRANSFORM_WORLD = 2;
constexpr unsigned GR_TRANSFORM_TEXTURE = 3;
constexpr unsigned GR_TRANSFORM_BUMP_ENV = 4;

// Which extent of the screen a perspective's field of view spans.
enum EGrPerspectiveType : uint32_t {
    // The diagonal, up to a 16:9 screen; wider screens keep that height.
    GR_PERSPECTIVE_DIAGONAL = 0,
    GR_PERSPECTIVE_HORIZONTAL = 1,
    GR_PERSPECTIVE_VERTICAL = 2,
};

// Restarts the stack after its push level's matrix with the identity.
void GrTransformIdentity (unsigned transform);
// Restarts it with a copy of the matrix (the mirror and the view state are
// left alone; for the world stack).
void GrTransformSet (unsigned transform, const GrMatrix & matrix);
// Saves the current matrix at a new push level (at most 29 levels).
void GrTransformPush (unsigned transform);
// Leaves popCount push levels: the current matrix is the one current when
// the lowest of them was entered.
void GrTransformPop (unsigned transform, unsigned popCount = 1);
// Returns to the matrix saved count levels down, keeping the push level.
void GrTransformRestore (unsigned transform, unsigned count = 1);
// Leaves one push level, keeping the inverse of the matrix that was
// current on top of the saved one.
void GrTransformPopInverse (unsigned transform);
// current . (view)^-1.
void GrTransformMultiplyViewInverse (unsigned transform);
// current . R with the given rows.
void GrTransformSetBasis (unsigned transform, const float row0[4], const float row1[4], const float row2[4]);
// current . T(p); changes a matrix made since the last push in place.
void GrTransformTranslate (unsigned transform, const MathVec3 & p);
// current . rotation by angle (radians) about a unit axis.
void GrTransformRotate (unsigned transform, float angle, const MathVec3 & axis);
void GrTransformScale (unsigned transform, float scale);
void GrTransformScale3 (unsigned transform, const MathVec3 & scale);
// current . [diag(scale) | translation].
void GrTransformScaleTranslate (unsigned transform, const MathVec3 & scale, const MathVec3 & translation);
// current . the viewing matrix of an eye looking at target; up must be of
// unit length.
void GrTransformLookAt (unsigned transform, const MathVec3 & eye, const MathVec3 & target, const MathVec3 & up);
// current . the perspective projection through the window rect at the
// given distance (a view point in it projects to -1..+1).
void GrTransformFrustum (unsigned transform, const MathRect & rect, float distance);
// current . the orthographic projection of rect with depth distance.
void GrTransformOrtho (unsigned transform, const MathRect & rect, float distance);
// A frustum of the field of view fov (radians) at the aspect width/height.
void GrTransformPerspective (unsigned transform, float fov, float distance, float aspect, EGrPerspectiveType type);
// The same with the aspect of the default device's current width and
// height (1 when either is 0).
void GrTransformPerspectiveScreen (unsigned transform, float fov, float distance, EGrPerspectiveType type);
// current . the map of rect from onto rect to, shifted by offset and
// scaled by scale; the projective form shifts after the division by w.
void GrTransformMapRect (unsigned transform, const MathRect & from, const MathRect & to, const MathVec2 & offset, const MathVec2 & scale, bool projective);
// GrMatrixNormalize on the current matrix (GR_NORMALIZE_* bits).
void GrTransformNormalize (unsigned transform, unsigned bits);

// Maps points (or directions) in place by the current matrix or its
// inverse.
void GrTransformPoints (unsigned transform, bool inverse, unsigned count, MathVec3 points[]);
void GrTransformVectors (unsigned transform, bool inverse, unsigned count, MathVec3 vectors[]);
// Maps 4-float row vectors by the 4x4 form of the current projection.
void GrTransformPoints4 (unsigned count, float points[][4]);
// The world point under screen position (x, y) (each -1..+1) on the far
// rectangle (atFar) or at the near distance.
void GrTransformUnproject (MathVec3 * out, float x, float y, bool atFar);
// The unit world direction under screen position (x, y).
void GrTransformUnprojectDir (MathVec3 * out, float x, float y);
// The field of view of type toType that shows the same view as fov of
// type fromType at that aspect.
float GrTransformConvertFov (float fov, float aspect, EGrPerspectiveType fromType, EGrPerspectiveType toType);
// The tangents of the half angles (x, y) of the current projection.
void GrTransformGetFovTangents (float out[2]);
// Replaces the occluder planes of the current view state with those of
// count quads of four corners each.
void GrTransformAddOccluders (unsigned count, const MathVec3 quads[][4]);

// 4x4 matrices in the back end's row-vector layout: row r is out[4r..4r+3].
// The transpose of an affine matrix, translation in row 3.
void GrMatrixTranspose4x4 (float out[16], const GrMatrix & matrix);
// The perspective form of a projection, depth 0 at distance/1024 and 1 at
// the distance.
void GrProjectionTo4x4 (float out[16], const GrMatrix & projection);

// Inside the graphics core.
class GrViewState;

// The current matrix of a stack.
const GrMatrix * IGrTransformGetMatrix (unsigned transform);
// The current view state, built when there is none; no reference is added
// for the caller. A holder that keeps it adds a reference
// (IGrTransformAddViewRef) and gives it back with IGrTransformReleaseView.
GrViewState * IGrTransformGetCurrent ();
GrViewState * IGrTransformGetView ();
void IGrTransformAddViewRef (GrViewState * state);
void IGrTransformReleaseView (GrViewState * state);
// The five frustum planes (left, bottom, right, top, far) and the five
// corners (eye, then the far rectangle) in world space.
void IGrTransformGetViewPlanes (const GrViewState * state, const GrPlane ** planes, const float (**corners)[3]);
// What the visibility test needs: the DDI id, the planes, the depth and
// the occluder planes (five per quad).
void IGrTransformGetViewCullData (const GrViewState * state, uint32_t * id, const GrPlane ** planes, float * depth, unsigned * occluderPlaneCount, const GrPlane ** occluderPlanes);
// Counts the changes of held view states' culling data (occluders added
// to a view that someone already keeps): a view's planes and depth never
// change while it is held, so a holder's culling results stand while this
// stays the same.
uint32_t IGrTransformGetCullSerial ();
const GrMatrix * IGrTransformGetViewMatrix (const GrViewState * state);
// The same for the view state of a DDI id; the projection follows it.
const GrMatrix * IGrTransformGetViewMatrixFromId (uint32_t viewId);
// Empties the view cache; run when a device is destroyed.
void IGrTransformShutdown ();
// For tests: every stack back at its start (identity at level 0), the
// cached view state dropped.
void IGrTransformResetStacks ();
