// Models: the unit the renderer draws. A model is a list of submodels,
// each one piece of geometry (a geometry set or dynamic geometry) with one
// material, plus the transforms that place the geometry.
//
// Callers address transforms by world slot: the geometry's vertex groups
// name world slots, and GrModelSetTransform sets each one. Inside, every
// group has a combined slot holding either the one world transform it
// uses, written straight into it, or the average of the one to four world
// transforms it blends, computed by a short instruction stream when the
// model is next combined (before picking, bounds queries and drawing).
//
// Models are id objects of DDI_ID_MODEL. Queued for drawing, a model's
// visible submodels go into the device's sort lists as submodel records;
// while queued, a model must not change. Everything here runs on the
// thread that draws; misuse ends in assertions.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmatrix.h"

#include "base/rtl/array.h"

#include <cstdint>

// A model of count (geometry, material) pairs; a geometry handle names a
// geometry set or dynamic geometry. shown and colors may be null (all
// shown, white). Null when an array is missing or a handle does not
// resolve.
[[nodiscard]] HGrModel GrModelCreate (unsigned count, const HGrGeoset geosets[], const HGrMaterial materials[], const uint8_t shown[], const uint32_t colors[]);
// A model of one submodel holding all count geometry sets (one group each)
// merged with one material: geometry set i moved by the world matrix of
// the rows x, y, z WorldTransform[i] and texture set 0 mapped by the rows
// x, y TextureTransform[i]. texCoordGenerators holds 4 bits per texture
// set k: 1 sets set k of each geometry's vertices to its world
// translation's (x, y), 2 to (0, 0), 3 to (z, 0), unless the geometry has
// that set.
[[nodiscard]] HGrModel GrModelCreateMerged (unsigned count, const HGrGeoset geosets[], HGrMaterial material, const float xWorldTransform[][4], const float yWorldTransform[][4], const float zWorldTransform[][4], const float xTextureTransform[][3], const float yTextureTransform[][3], uint32_t texCoordGenerators);
// A new model sharing the geometry and materials, with copies of the
// transforms, colours and constants; debug id 0, layer 0.
[[nodiscard]] HGrModel GrModelClone (HGrModel model);

// Replace the geometry of one submodel, or of submodels 0..count-1,
// keeping the world transforms.
void GrModelSetGeoset (HGrModel model, unsigned submodel, HGrGeoset geoset);
void GrModelSetGeosets (HGrModel model, unsigned count, const HGrGeoset geosets[]);
void GrModelSetMaterial (HGrModel model, unsigned submodel, HGrMaterial material);
void GrModelSetMaterialAll (HGrModel model, HGrMaterial material);
void GrModelSetColor (HGrModel model, const uint32_t * color);
void GrModelSetSubmodelColor (HGrModel model, unsigned submodel, const uint32_t * color);
// The top byte of every submodel's colour.
void GrModelSetAlpha (HGrModel model, uint8_t alpha);
// The shown flag of every submodel, or of one.
void GrModelSetVisible (HGrModel model, bool shown);
void GrModelSetSubmodelVisible (HGrModel model, unsigned submodel, bool shown);
// Inserts or overwrites a submodel's shader constant (an id of
// GrMaterialConstantGetId).
void GrModelSetConstant (HGrModel model, unsigned submodel, uint32_t constantId, const uint32_t values[4]);
// The word that names the model in diagnostics.
void GrModelSetDebugId (HGrModel model, uint32_t debugId);
// The render layer, 0 to 8.
void GrModelSetLayer (HGrModel model, uint32_t layer);
// Stores the current world matrix into a world slot; a matrix with an
// infinite row or a translation of 1e6 or more is replaced by the
// identity.
void GrModelSetTransform (HGrModel model, unsigned slot);
// Restarts the world stack with a world slot's matrix.
void GrModelGetTransform (HGrModel model, unsigned slot);
// The current world matrix in the space of a world slot: slot^-1 .
// current (an effect's emitter in the space its particles are drawn in).
void GrTransformLoadModelSlot (HGrModel model, unsigned slot);
// The current texture (bump-environment) matrix into a slot of the
// model's texture (bump-environment) transforms.
void GrModelSetTextureTransform (HGrModel model, unsigned index);
void GrModelSetBumpEnvTransform (HGrModel model, unsigned index);
// Binds the current view state (view and projection).
void GrModelBindTransform (HGrModel model);
void GrModelBindTransforms (unsigned count, const HGrModel models[]);
// Binds the current light zone, or the given one (null: none).
void GrModelUseCurrentLightZone (unsigned count, const HGrModel models[]);
void GrModelSetLightZone (unsigned count, const HGrModel models[], HGrLightZone zone);
// Picking flag: translucent submodels are passed over.
constexpr uint32_t GR_MODEL_PICK_SKIP_TRANSLUCENT = 0x1;
// 1 when a shown submodel's geometry set was met nearer than *distance
// (lowered) by the cone of the slope (0: the ray) from origin along the
// unit direction.
unsigned GrModelIntersectRay (HGrModel model, const MathVec3 & origin, const MathVec3 & direction, float slope, float * distance, uint32_t flags);
// The upright cylinder about point (x, y) that holds every bounding sphere
// (of non-zero radius) of the models: its radius and its z range {min,
// max}; 0 and {+infinity, -infinity} when there is none.
void GrModelCalcBounds (unsigned count, const HGrModel models[], const MathVec2 & point, float * radius, float zRange[2]);
// The z range {min, max} of the models' drawn geometry: the boxes about
// the vertices of each non-empty bone group, as its matrix moves them
// (tighter than the spheres above, which reach past a wide group's box);
// {+infinity, -infinity} when there is none.
void GrModelCalcBoxRange (unsigned count, const HGrModel models[], float zRange[2]);

// Inside the graphics core.
class CIGrModel;
class CIGrMaterial;
class CIGrIdObject;
class CIGrLightZone;

// Shader flags the model and the renderer read.
constexpr uint32_t GR_SHADER_BUMP_ENV = 0x4000;
constexpr uint32_t GR_SHADER_LIT = 0x80000;
constexpr uint32_t GR_SHADER_TRANSLUCENT = 0x4000000;
// Material flag: draw with half colour.
constexpr uint32_t GR_MATERIAL_HALF_COLOR = 0x2000;

// One shader constant of a submodel.
struct GrModelConstant {
    uint32_t id;
    uint32_t values[4];
};
static_assert(sizeof(GrModelConstant) == 20);

constexpr uint32_t GR_CULL_UNKNOWN = 0;
constexpr uint32_t GR_CULL_VISIBLE = 1;
constexpr uint32_t GR_CULL_HIDDEN = 2;

// A submodel as the device's sort lists and draw records read it. What
// queueing and the draw records read each frame comes first, side by side;
// the bound (read when it or the view changed) and the picking geometry
// come last.
struct GrSubmodel {
    uint32_t modelId;
    uint32_t index;
    uint32_t dynamicId;
    uint32_t geosetId;
    uint32_t sortOrder;
    float distance;
    uint32_t shaderId;
    uint32_t shaderFlags;
    uint32_t collageId;
    uint32_t materialFlags;
    uint32_t viewId;
    uint32_t color;
    CIGrLightZone * lightZone;
    CIGrLightZone * lightZone2;
    uint32_t lightMask;
    TArray<GrModelConstant> constants{ 12 };
    CIGrIdObject * dynamic;
    CIGrGeoset * geoset;
    CIGrMaterial * material;
    uint32_t shown;
    // The visibility test's result against the model's view as of the
    // last queueing (GR_CULL_*), and its distance: the bound and the view
    // are the same until the bound is worked out again or the view
    // changes.
    uint32_t cull;
    float cullDistance;
    // A geometry set's triangles and vertices as of the model's last
    // layout check, so that queueing need not read the set itself.
    uint32_t geosetTriangles;
    uint32_t geosetVertices;
    GrBound bound;
    CIGrGeoset * geosetPick;
};

CIGrModel * IGrModelFromHandle (HGrModel model);
// The model of count (geometry object, material) pairs with one reference
// for the caller.
CIGrModel * IGrModelCreate (unsigned count, CIGrIdObject * const geometry[], CIGrMaterial * const materials[], const uint8_t shown[], const uint32_t colors[]);
void IGrModelAddRef (CIGrModel * model);
void IGrModelRelease (CIGrModel * model);
void IGrModelSetFlags (CIGrModel * model, uint32_t layer);
// The world slot's combined matrix becomes the identity.
void IGrModelResetTransform (CIGrModel * model, unsigned slot);

// Queues the model on the device for the sub-frame (a render reference)
// and, when bit (layer & 31) of layerMask is set, files its visible
// submodels into sortLists by sort order, adding their triangles to the
// layer's total and asking for their textures at textureLevel (the
// device's, IGrDeviceTextureLevel). passFlags bit 1: only sort order 16,
// else never it.
void IGrModelQueue (uint32_t deviceId, unsigned textureLevel, CIGrModel * model, float layerTriangles[9], uint32_t layerMask, uint32_t passFlags, TArray<GrSubmodel *> sortLists[GR_SORTS]);
// Gives back the render references of the device's queue.
void IGrModelReleaseQueue (uint32_t deviceId);

unsigned IGrModelGetSubmodelCount (const CIGrModel * model);
GrSubmodel * IGrModelGetSubmodel (CIGrModel * model, unsigned index);
// The submodel's run of combined matrices, one per group.
void IGrModelGetSubmodelTransforms (CIGrModel * model, unsigned submodel, unsigned * count, const GrMatrix ** first);
const GrMatrix * IGrModelGetWorldTransform (CIGrModel * model, unsigned slot);
void IGrModelGetTextureTransforms (CIGrModel * model, unsigned * count, const GrMatrix ** matrices);
void IGrModelGetBumpEnvTransforms (CIGrModel * model, unsigned * count, const GrMatrix ** matrices);
// The dynamic geometry, else the geometry set.
CIGrIdObject * IGrModelGetSubmodelGeometry (CIGrModel * model, unsigned index);
// The group bounds moved by their combined matrices.
void IGrModelGetBounds (CIGrModel * model, unsigned * count, const GrSphere ** spheres);
uint32_t IGrModelGetDebugId (const CIGrModel * model);
uint32_t IGrModelGetLayer (const CIGrModel * model);
// The frame caches that hold each model: one more, one less. A cached
// model's record stays while it is cached (closing it is fatal).
void IGrModelCache (unsigned count, const HGrModel models[]);
void IGrModelUncache (unsigned count, const HGrModel models[]);
// GrDeviceRenderModels for models whose records the caller holds (cached
// models), without going through their handles.
void IGrDeviceRenderModelRecords (HGrDevice device, unsigned count, CIGrModel * const models[], uint32_t flags);
// Asks the processor ahead for what queueing reads of the models after
// models[next] of a list queued in order (their records, then their
// submodels), so that a long list does not wait on each model's memory.
void IGrModelPrefetch (unsigned count, CIGrModel * const models[], unsigned next);

// For tests: the instruction stream (which a test may corrupt), the world
// slots' combined slots and the combined matrices.
TArray<uint32_t> * IGrModelGetInstructions (CIGrModel * model);
const TArray<uint32_t> & IGrModelGetWorldToCombined (const CIGrModel * model);
const TArray<GrMatrix> & IGrModelGetCombined (const CIGrModel * model);

// The back end's callback slots and its direct call.
uint32_t DdiModelGetDebugId (uint32_t modelId);
void DdiViewGetDepthRows (uint32_t viewId, uint32_t modelId, unsigned submodel, const float (**rows)[4]);
void DdiModelGetTransform (uint32_t modelId, unsigned submodel, const GrMatrix ** transform);
const float * DdiModelGetTransformEx (uint32_t modelId, unsigned submodel, unsigned * count, const float ** matrices);
const float * DdiModelGetBumpEnvMatrices (uint32_t modelId, unsigned count, const uint32_t indices[], const float ** out);
void DdiModelGetTextureMatrices (uint32_t modelId, unsigned count, const uint32_t indices[], const uint32_t is3d[], const float ** out);
void DdiModelGetTransforms3x4 (uint32_t modelId, unsigned submodel, unsigned * count, const float ** matrices);
