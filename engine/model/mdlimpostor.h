// Inside the model library: impostors. A far model is drawn as a flat
// quad facing the viewer, textured with a picture of the model rendered
// from the nearest of eight directions into a cell of a shared
// render-target sheet. Models of one geometry, skeleton, facing sector and
// build flag share one target set of eight pictures. The manager fades
// between model and impostor over 1.5 s of model time, renders cells on
// first need, and every half second hands the cells of unused angles to
// the angles used most when the sheets are full.
//
// Game thread only.
#pragma once

#include "engine/gr/gr.h"
#include "engine/model/mdldata.h"

#include "base/rtl/math.h"

#include <cstdint>

constexpr unsigned MODEL_IMPOSTOR_ANGLES = 8;
constexpr uint32_t IMP_STATUS_NOT_AVAILABLE = 0;
constexpr uint32_t IMP_STATUS_READY = 1;
// The fade weight of a fully shown impostor, in model units.
constexpr int32_t IMP_WEIGHT_FULL = 150000;
constexpr unsigned MODEL_IMPOSTOR_SHEETS = 14;
constexpr unsigned MODEL_IMPOSTOR_SHEET_SIZE = 256;
// The scheduler runs at most this often, in model units.
constexpr int32_t MODEL_IMPOSTOR_TICK = 50000;
// The device capability word (metric 19) bits: impostors at all, and a
// second pass of effect 2 folded into the first.
constexpr unsigned MODEL_IMPOSTOR_CAPS_METRIC = 19;
constexpr uint32_t MODEL_IMPOSTOR_CAP_SHEETS = 0x100000;
constexpr uint32_t MODEL_IMPOSTOR_CAP_ONE_PASS = 0x8000;
// The sequence a picture shows.
constexpr uint32_t MODEL_IMPOSTOR_SEQUENCE = 0x8985fc36;

// Counters: cells of sets without and with layered materials, cells
// rendered since the last tick, 32 x 32, 64 x 64 and other cells, cells
// held.
enum EMdlImpostorCounter : unsigned {
    IMP_COUNTER_PLAIN_SETS,
    IMP_COUNTER_LAYERED_SETS,
    IMP_COUNTER_RENDERED,
    IMP_COUNTER_SMALL,
    IMP_COUNTER_LARGE,
    IMP_COUNTER_OTHER,
    IMP_COUNTER_TARGETS,
    IMP_COUNTERS,
};

// The angle (0..7) of a horizontal direction: angle k looks along
// (cos t, sin t), t = -22.5 - 45 k degrees.
unsigned ImpostorAngleFromDirection (float x, float y);
// The view window {x0, y0, x1, y1} and depth that frame the cylinder from
// the eye at distance R; false when the eye is inside the bounds (a
// corner at or behind it).
bool ImpostorProjectBounds (const ModelCylinder & cylinder, float distance, float window[4], float * depth);
// A cell's size by the cylinder's bounds.
GrDims ImpostorCellSize (const ModelCylinder & cylinder);

// A new impostor id, 0 when the model cannot have one (its bounds hold
// the eye). The target set holds the geometry and the skeleton.
uint32_t IMdlImpostorCreate (ModelGeom * geom, ModelSkel * skel, const MathVec3 & position, const MathVec3 & facing, const MathVec3 & up, unsigned angles, uint32_t flag);
// 0 for id 0, else 1.
int IMdlImpostorDestroy (uint32_t id);
// Whether the impostor is drawn this frame; handled tells whether the
// manager took part. Update flags: 0x1 no cross-fade, 0x2 weight and use
// kept.
bool IMdlImpostorUpdate (uint32_t id, const MathVec3 & viewer, float threshold, int32_t clock, uint32_t flags, bool * handled);
// -1 before the first update, then 0..IMP_WEIGHT_FULL.
int32_t IMdlImpostorGetWeight (uint32_t id);
HGrModel IMdlImpostorGetGrModel (uint32_t id);
// Places the quad below the view basis (its translation is not read),
// turned by the horizontal direction from the viewer to the model.
void IMdlImpostorSetTransform (uint32_t id, const float basis[3][4], const float direction[2], const float * scale);
void IMdlImpostorSetPosition (uint32_t id, const MathVec3 & position, const MathVec3 & facing, const MathVec3 & up);
// The quad's alpha for a model alpha; the model's share into modelAlpha.
// True when the impostor alone shows.
bool IMdlImpostorApplyAlpha (uint32_t id, float alpha, uint8_t * modelAlpha);
uint32_t IMdlImpostorsAvailable ();
// Once a frame, with the clock before it advances.
void IMdlImpostorTick (int32_t clock);

// For tests.
int32_t IMdlImpostorCounter (unsigned counter);
// The target set of an impostor and a target's state.
struct MdlImpostorTargetInfo {
    uint32_t set;
    uint32_t sector;
    uint32_t setCount;
    uint32_t status;
    GrDims cell;
    uint32_t useCount;
    HGrMaterial mtl;
    float rect[4];
    MathVec3 eye;
};
bool IMdlImpostorGetTarget (uint32_t id, unsigned angle, MdlImpostorTargetInfo * info);
// The material the quad shows now.
HGrMaterial IMdlImpostorGetMaterial (uint32_t id);
HGrMaterial IMdlImpostorDummyMaterial ();
