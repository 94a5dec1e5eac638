// Agent shadows: every character that casts a shadow owns one. A shadow
// is a round blob or, for the characters nearest the focus point, a
// projected shadow holding one render-target slot of a group. How many
// slots exist is set by the shadow detail; when the nearest set changes,
// the shadows that change kind fade out, swap and fade back in.
//
// Game thread only.
#pragma once

#include "zq/agentview/avagent.h"

#include "engine/map/mapoverlay.h"
#include "engine/model/mdlapi.h"

#include "base/rtl/math.h"

#include <cstdint>

constexpr int SHADOW_DETAIL_MAX = 4;
// Shadows this wide (or this tall) are always blobs.
constexpr float SHADOW_LARGE_WIDTH = 150;
constexpr float SHADOW_LARGE_HEIGHT = 200;
constexpr float SHADOW_BLOB_MAX_RADIUS = 150;
// Shadows weaken beyond this distance up to the range of the detail.
constexpr float SHADOW_FADE_START = 1000;
constexpr float SHADOW_RANGE = 1500;
constexpr float SHADOW_RANGE_FULL = 2500;
// The fade rate of a proximity transition (a quarter of a second).
constexpr float SHADOW_TRANSITION_RATE = 4;
// The sun's elevation is taken within these (40 and 85 degrees).
constexpr float SHADOW_SUN_MIN = 0.69813174f;
constexpr float SHADOW_SUN_MAX = 1.4835298f;
// A projected shadow's rectangle is at most this wide and deep.
constexpr float SHADOW_EXTENT_MAX_RADIUS = 150;
constexpr float SHADOW_EXTENT_MAX_DEPTH = 200;
// A grown extent takes this margin; it shrinks to what was seen after
// this many updates without growing.
constexpr float SHADOW_EXTENT_MARGIN = 10;
constexpr unsigned SHADOW_EXTENT_SAMPLES = 500;
// The blob's texture file and the overlays' layer flags.
constexpr uint32_t SHADOW_BLOB_FILE = 9087;
constexpr uint32_t SHADOW_OVERLAY_LAYER_FLAGS = MAP_OVERLAY_BLEND_ADD | MAP_OVERLAY_STAGE_FLAG;
// The shared target every projected shadow is drawn into first.
constexpr unsigned SHADOW_SHARED_TARGET_SIZE = 256;

struct ShadowObject {
    float extentRadius = 0;
    float extentDepth = 0;
    float runningRadius = 0;
    float runningDepth = 0;
    unsigned samples = 0;
    HMapOverlay overlay = nullptr;
    MathVec3 position = {};
    float alpha = 1;
    float fadeRate = 0;
    bool reset = false;
    int group = -1;
    int index = -1;
    int pendingGroup = -1;
    bool m_inProximityTransition = false;
    bool focus = false;
    bool large = false;
    // What the overlay's shade was made of last ({the ambient light's
    // colour, the darkness, the strength}, and the overlay it went to): a
    // shade made of the same is not made again.
    HMapOverlay m_shadedOverlay = nullptr;
    float m_shadeKey[5] = {};
};
using HShadow = ShadowObject *;

// The sun elevation clamped into [40, 85] degrees (radians).
float ShadowClampSunElevation (float radians);

// At the agent view's start: the sun, the blob texture, the shared target
// and the render targets of the detail's groups.
void ShadowInitialize ();
// The sun's elevation factors in use: cos, sin and cot.
void ShadowGetSunFactors (float factors[3]);

// Levels outside 0..4 come from the preference store: clamped. A device
// that cannot draw into render targets keeps every shadow a blob.
void ShadowSetDetail (int level);
int ShadowGetDetail ();
// The camera distance from which characters cast no shadow (the range of
// the detail).
float ShadowGetDistanceMax ();
// The projected slots of the current detail (0 at 0 and 1).
unsigned ShadowGetGroupCapacity ();

HShadow ShadowCreate (HModel model, const MathVec3 & position, bool focus);
void ShadowDestroy (HShadow shadow);
// Once a frame: the position, the fade and the strength by distance, the
// overlay placed on the plane; a projected shadow renders the model (by
// seconds x scale) and sets *drawn. The strength (0 = not shown).
float ShadowUpdate (HShadow shadow, HModel model, const MathVec3 & position, uint32_t plane, float seconds, float scale, float cameraDistance, bool * drawn);
// Alpha 1 fading out over seconds; 0 shows the shadow fully at once.
void ShadowFadeOut (HShadow shadow, float seconds);
// Starts a proximity transition around the focus agent's record ((0, 0,
// 0) without one) unless one runs.
void ShadowFocusStep (AgentId focus);
void ShadowProximityStart (const MathVec3 & point);
// Swaps the kinds once the transition's fade-out is over.
void ShadowProximityFinish ();
// Regroups around point at once, without fading.
void ShadowAssignGroups (const MathVec3 & point);
bool ShadowIsProjected (HShadow shadow);
// The render target of a projected shadow (no new reference), else null.
HGrTexture ShadowGetTarget (HShadow shadow);
// The blob texture (no new reference), null before the start.
HGrTexture ShadowGetBlobTexture ();
// Forgets the groups and the shadow list; owners still destroy their
// shadows.
void ShadowShutdown ();
