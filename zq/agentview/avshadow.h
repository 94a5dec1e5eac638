// Agent shadows: every character that casts a shadow owns one. A shadow
// is a round blob or, for the characters nearest the focus point, a
// projected shadow holding one render-target slot of a group. How many
// slots exist is set by the shadow detail; when the nearest set changes,
// the shadows that change kind fade out, swap and fade back in.
//
// Game thread only.
#pragma once

#include "zq/agentview/avagent.h"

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

struct ShadowObject {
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
};
using HShadow = ShadowObject *;

// The sun elevation clamped into [40, 85] degrees (radians).
float ShadowClampSunElevation (float radians);

// Levels outside 0..4 come from the preference store: clamped.
void ShadowSetDetail (int level);
int ShadowGetDetail ();
// The projected slots of the current detail (0 at 0 and 1).
unsigned ShadowGetGroupCapacity ();

HShadow ShadowCreate (HModel model, const MathVec3 & position, bool focus);
void ShadowDestroy (HShadow shadow);
// Once a frame: the position, the fade and the strength by distance.
// The strength (0 = not shown).
float ShadowUpdate (HShadow shadow, const MathVec3 & position, float seconds, float cameraDistance);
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
// Forgets the groups and the shadow list; owners still destroy their
// shadows.
void ShadowShutdown ();
