// The 3D arithmetic of a channel: distance attenuation under the rolloff
// laws, the sound cone, the Doppler factor, occlusion smoothing and the
// software panner's spread of a direction over the speaker ring.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstdint>

namespace ovra {

struct Speaker;

struct Vector3 {
    float x, y, z;
};

struct RolloffPoint {
    float m_distance;
    float m_volume;
};

// The attenuation at distance d (clamped to 0..1). A custom curve below
// its first point answers previous.
float Channel3dAttenuation (float d, float minDistance, float maxDistance, uint32_t mode, float rolloffScale, const RolloffPoint * points, int count, float previous);
// The cone gain of a source whose listener lies in unit direction u at
// distance d, its cone facing orientation.
float Channel3dCone (float insideAngle, float outsideAngle, float outsideVolume, Vector3 orientation, Vector3 u, float d);
// The pitch factor from the relative positions now and dt seconds ago,
// at 340 m/s times the distance factor; never below 1e-6.
float Channel3dDoppler (float distance, float previousDistance, float dt, float distanceFactor, float dopplerScale);
// Moves current towards target by elapsedMs x 0.002 without passing it.
float Channel3dSmooth (float current, float target, uint32_t elapsedMs);
// The angle off the forward axis in degrees of a direction whose forward
// component is z, kept finite for the slightly long vectors allowed.
float Channel3dForwardAngle (float z);

// Levels of the speakers (by speaker id, 8) for a source at angle degrees
// on the ring of ordered speakers (null ends it): constant power between
// the two speakers around it.
void Channel3dPan (const Speaker * const * ring, int panning, int angle, float * outLevels);
// The speakers a 3D source pans over in a speaker mode: none in raw and
// mono, else 2, 4, 5, 5, 7 and 5 for modes 2 to 7 (a mode outside the
// table pans as stereo).
int Channel3dPanningSpeakers (int speakerMode);

} // namespace ovra
