// Shared by the post-processing sources and their tests.
#pragma once

#include "engine/services/postproc/postproc.h"

#include <cstdint>

// Override flags, one per effect.
constexpr uint32_t POSTPROC_OVERRIDE_BLOOM = 1;
constexpr uint32_t POSTPROC_OVERRIDE_WAVE = 2;
constexpr uint32_t POSTPROC_OVERRIDE_MOTION_BLUR = 4;
constexpr uint32_t POSTPROC_OVERRIDE_TINT = 8;

// Active-mask bits: the effects a frame draws (2: the post list has
// models, added by the render).
constexpr uint32_t POSTPROC_ACTIVE_BLOOM = 1;
constexpr uint32_t POSTPROC_ACTIVE_POST = 2;
constexpr uint32_t POSTPROC_ACTIVE_MOTION_BLUR = 4;
constexpr uint32_t POSTPROC_ACTIVE_TINT = 8;

// The values a frame is drawn with, as PostProcUpdate left them.
struct PostProcFrame {
    float bloom;
    bool bloomAddSmooth;
    float motionBlur[2]; // strength, parameter
    float tint[2]; // amount, saturation
    float tintColor[3]; // red, green, blue
    float waveAmplitude;
    float waveFrequency;
    float wavePhase;
    float fadeWeight;
    float fadeTarget;
    uint32_t overrideFlags;
    uint32_t activeMask;
};
const PostProcFrame & IPostProcGetFrame ();
// Every value back to the state before the first PostProcInit.
void IPostProcResetValues ();

// The passes of the chain.
enum EPostProcPass : uint8_t {
    POSTPROC_PASS_BLOOM,
    POSTPROC_PASS_BLOOM_ADD_SMOOTH,
    POSTPROC_PASS_TINT,
    POSTPROC_PASS_SATURATION,
    POSTPROC_PASS_WAVE,
    POSTPROC_PASS_BLUR_H,
    POSTPROC_PASS_BLUR_V,
    POSTPROC_PASS_COPY,
    POSTPROC_PASS_DOWNSAMPLE,
    POSTPROC_PASS_MOTION_BLUR,
    POSTPROC_PASS_KINDS,
};
constexpr unsigned POSTPROC_PASSES_MAX = 12;

// The passes of a frame's chain after the scene is drawn, in order, for
// the render's mask; the count.
unsigned IPostProcChoosePasses (uint32_t mask, const PostProcFrame & frame, EPostProcPass out[POSTPROC_PASSES_MAX]);
// The grey of the brightening quad that stands in for bloom without
// post-processing.
uint8_t IPostProcFallbackGrey (float bloom, bool addSmooth);

// The compiled material data of a pass program: an AMAT file of textures
// sources. Valid for the run.
void IPostProcPassProgram (EPostProcPass pass, const uint8_t ** bytes, unsigned * byteCount, unsigned * textureCount);
