// Texture stage and pass planning: material layers into passes of device
// texture stages, each pass ended by its frame-buffer blend.
#pragma once

#include <cstdint>

// Texture operations: 0..2 load (they ignore the value below), 3..15 the
// simple operations of layers, 16 leaves the value alone, 17..22 the
// argument-reversed forms of 2, 1, 5, 4, 8, 7, 23 the special effect.
constexpr uint32_t GR_TEXOP_LOAD = 0;
constexpr uint32_t GR_TEXOP_FIRST_EFFECT = 16;
constexpr uint32_t GR_TEXOP_NONE = 16;
constexpr uint32_t GR_TEXOP_SPECIAL = 23;
constexpr uint32_t GR_TEXOPS = 24;

// Layer flags.
constexpr uint32_t GR_TEXFLAG_OP_ARG_MASK = 0x7;
constexpr uint32_t GR_TEXFLAG_MODULATE_2X_ARG = 0x4;
constexpr uint32_t GR_TEXFLAG_ARG_COLOR_MASK = 0x28;
constexpr uint32_t GR_TEXFLAG_ARG_ALPHA_MASK = 0x50;
constexpr uint32_t GR_TEXFLAG_TRANSFORM = 0x800;
constexpr uint32_t GR_TEXFLAG_KEEP_OPAQUE = 0x40000;
constexpr uint32_t GR_TEXFLAG_CARRY = 0x80000;
constexpr uint32_t GR_TEXFLAG_TEXTURE_IDENTITY = 0x200000;
constexpr uint32_t GR_TEXFLAG_NEW_PASS = 0x400000;
constexpr uint32_t DDI_TEXFLAG_SPECIAL = 0x800000;
constexpr uint32_t DDI_TEXFLAG_PROCEDURAL_3D = 0x1000000;

// The most layers one group of the planner holds (its bit sets).
constexpr unsigned GR_STAGE_MAX_GROUP = 32;

// One texture stage, or the end of a pass (alphaOp GR_TEXOPS).
struct DdiStageDef {
    int32_t argMask;
    int32_t colorOp;
    int32_t alphaOp;
    int32_t texFlags;
    int32_t texLayer;
    int32_t texArray;
    int32_t texTransform;
    int32_t pixelProgram;
    int32_t vertexProgram;
};
static_assert(sizeof(DdiStageDef) == 36);

// The argument operation a layer's flags ask for, or GR_TEXOPS for none.
uint32_t IGrStageArgOp (uint32_t flags);
bool IGrStageIsOrderDependent (uint32_t op);

// Plans passes 0 .. passIndex of the layers and writes the definitions of
// pass passIndex. stageCount[p] holds, for the passes before passIndex,
// the counts earlier calls reported, and for passIndex the most
// definitions out[] takes; on return stageCount[passIndex] is the number
// written. lastPass tells whether the pass is the last.
void IGrStagePlan (unsigned layerCount, const uint32_t ops[], const uint32_t flags[], unsigned passIndex, unsigned stageCount[], DdiStageDef out[], bool * lastPass);

// Completes the argument masks and program words of a planned pass.
void IGrStageCompleteArgs (DdiStageDef defs[], unsigned count);
