// Post-processing screen effects.
//
// When the device can draw into XRGB render targets, the frame's scene is
// drawn off-screen and composed onto the back buffer through a short chain
// of shader passes: bloom (a blurred, brightened copy added to the scene),
// a colour tint with desaturation, a motion blur that blends the previous
// frame in, and a wave distortion. Without that support only bloom
// survives, as a brightening quad over the scene.
//
// Each effect has a base value (set by the map's environment) and an
// override (scripted moments) blended in by a fade weight; every value
// moves toward its target on a critically damped spring. All state is the
// process's own: these functions run on the thread that draws.
#pragma once

#include "engine/gr/gr.h"

#include <cstdint>

// Render-target slots: 0 the back buffer, 1 and 2 quarter size, 3 and 4
// full size.
constexpr unsigned POSTPROC_TARGETS = 5;
constexpr unsigned POSTPROC_TARGET_SCENE = 3;

// Tests the device and makes the targets and pass meshes; sets the
// initialised flag. Called after the device is made (and again after a
// PostProcTerm when the device changes).
void PostProcInit ();
// Releases every graphics object and resets every value, the fade weight,
// the overrides, the support and the initialised flag.
void PostProcTerm ();
bool PostProcIsInitialized ();
// Base values back to their defaults, the fade weight and its target to
// 0, no override.
void PostProcReset ();

// Base values.
void PostProcSetBloom (float bloom, bool addSmooth);
// color holds blue, green, red (bytes 0, 1, 2).
void PostProcSetTint (float amount, const uint8_t color[3], float saturation);

// The fade weight of the overrides moves to 1 (in) or 0 (out) with the
// given smoothing time in seconds; fading out over 0 seconds ends the
// overrides at the next update.
void PostProcFadeIn (float seconds);
void PostProcFadeOut (float seconds);

// Override targets; the first call of each starts its override.
void PostProcBlendBloom (float bloom);
void PostProcBlendWave (float amplitude, float frequency, float speed);
void PostProcBlendMotionBlur (float strength, float parameter);
// The motion blur override under the name the cinematic scripts use.
void PostProcBlendContrast (float strength, float contrast);
// color as in PostProcSetTint; null keeps the colour target as it is.
void PostProcBlendTint (float amount, const uint8_t color[3], float saturation);

// Advances the springs by seconds and computes the frame's values.
void PostProcUpdate (float seconds);
// Draws a frame: the scene models through the effects onto the back
// buffer, then the post models over it (they may sample
// PostProcGetRenderTarget(POSTPROC_TARGET_SCENE)). clear asks for the
// colour to be cleared as well as depth.
void PostProcRender (unsigned sceneCount, const HGrModel sceneModels[], unsigned postCount, const HGrModel postModels[], bool clear, uint32_t clearColor);
// The texture of a target slot; null for slot 0 or a missing target.
HGrTexture PostProcGetRenderTarget (unsigned slot);
