/*
 * Turns positions, angles and times into the gains, pitch factors and speaker levels of a 3D
 * channel. The functions keep no state between calls: the caller holds the last attenuation,
 * distance and occlusion and hands them back in. Distance gain, cone gain and Doppler factor are
 * worked out apart from each other, for the caller to combine. Panning takes a ring of speakers
 * sorted by rising angle, and fills one level per speaker id.
 */
#include "Ovra/src/ovra_channel3d.h"
#include "Ovra/src/ovra_systemi.h"
#include <cmath>

using namespace ovra;

float ovra::Channel3dAttenuation(float d, float minDistance, float maxDistance, uint32_t mode, float rolloffScale, const RolloffPoint * points, int count, float previous) {
    float a = previous;
    if (mode & ModeRolloffCustom) {
        if (!points || count <= 0) {
            a = 1.0f;
        } else if (d >= points[count - 1].m_distance) {
            a = points[count - 1].m_volume;
        } else {
            for (int i = 1; i < count; ++i) {
                // Half-open spans give a distance to one segment at most, and two points at the
                // same distance form an empty span, so the division below never meets zero. If no
                // span holds d, a keeps previous.
                if (points[i - 1].m_distance <= d && d < points[i].m_distance) {
                    float t = (d - points[i - 1].m_distance) / (points[i].m_distance - points[i - 1].m_distance);
                    a = (1.0f - t) * points[i - 1].m_volume + t * points[i].m_volume;
                    break;
                }
            }
        }
    } else {
        if (d > maxDistance)
            d = maxDistance;
        if (d < minDistance)
            d = minDistance;
        if (mode & ModeRolloffLinear) {
            a = maxDistance > minDistance ? (maxDistance - d) / (maxDistance - minDistance) : 1.0f;
        } else {
            // Scaling stretches just the part beyond minDistance. With minDistance 1, d 3 and
            // scale 0.5, d becomes 2 and the gain 0.5.
            if (d > minDistance && rolloffScale != 1.0f)
                d = minDistance + (d - minDistance) * rolloffScale;
            if (d < 1e-6f)
                d = 1e-6f;
            a = minDistance / d;
        }
    }
    return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
}

float ovra::Channel3dCone(float insideAngle, float outsideAngle, float outsideVolume, Vector3 o, Vector3 u, float d) {
    if (insideAngle >= 360.0f && outsideAngle >= 360.0f)
        return 1.0f;
    float measure = 0.0f;
    if (d > 0.0f) {
        // c is 1 when u runs opposite to the facing direction o, and -1 when it runs along it.
        float c = -(o.x * u.x + o.y * u.y + o.z * u.z);
        c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
        // This is linear in the cosine, not a true angle: 60 degrees off axis has c = 0.5 and
        // measures 90, while 90 degrees off measures 180.
        measure = (1.0f - c) * 180.0f;
    }
    if (measure < insideAngle)
        return 1.0f;
    if (measure >= outsideAngle)
        return outsideVolume;
    // Reached only with insideAngle <= measure < outsideAngle, so the divisor is above zero.
    float t = (measure - insideAngle) / (outsideAngle - insideAngle);
    return (1.0f - t) + t * outsideVolume;
}

float ovra::Channel3dDoppler(float distance, float previousDistance, float dt, float distanceFactor, float dopplerScale) {
    float c = distanceFactor * 340.0f;
    // dt divides here and must not be zero. A shrinking distance raises the factor above 1.
    float doppler = (c - ((distance - previousDistance) / dt) * dopplerScale) / c;
    return doppler < 1e-6f ? 1e-6f : doppler;
}

float ovra::Channel3dSmooth(float current, float target, uint32_t elapsedMs) {
    float step = (float)elapsedMs * 0.002f;
    if (current < target)
        return current + step > target ? target : current + step;
    return current - step < target ? target : current - step;
}

float ovra::Channel3dForwardAngle(float z) {
    z = z < -1.0f ? -1.0f : (z > 1.0f ? 1.0f : z);
    return std::acos(z) * (180.0f / 3.14159265f);
}

int ovra::Channel3dPanningSpeakers(int speakerMode) {
    static const int s_panning[] = { 0, 0, 2, 4, 5, 5, 7, 5 };
    return speakerMode >= 0 && speakerMode < (int)(sizeof(s_panning) / sizeof(s_panning[0])) ? s_panning[speakerMode] : 2;
}

void ovra::Channel3dPan(const Speaker * const * ring, int panning, int angle, float * outLevels) {
    for (int i = 0; i < OVRA_SPEAKERS; ++i)
        outLevels[i] = 0.0f;
    int count = 0;
    while (count < panning && count < OVRA_SPEAKERS && ring[count])
        ++count;
    if (count == 0)
        return;
    if (count == 1) {
        outLevels[ring[0]->m_id] = 1.0f;
        return;
    }
    for (int k = 0; k < count; ++k) {
        const Speaker * a = ring[k];
        const Speaker * b = ring[(k + 1) % count];
        int from = a->m_angle;
        // The last pair closes the circle, so its end is lifted by a full turn to stay above its
        // start.
        int to = k + 1 < count ? b->m_angle : ring[0]->m_angle + 360;
        if (from == to)
            continue;
        // The second test catches angles before the first speaker: with speakers at 30 and 330,
        // angle 0 is tried as 360 in the span 330 to 390.
        bool inside = (from <= angle && angle < to) || (from <= angle + 360 && angle + 360 < to);
        if (!inside)
            continue;
        int offset = angle - from;
        if (angle < from)
            offset += 360;
        float t = (float)offset / (float)(to - from);
        // The squares of the two levels add up to 1, which holds the power steady as the source
        // moves.
        outLevels[a->m_id] = std::sqrt(1.0f - t);
        outLevels[b->m_id] = std::sqrt(t);
        return;
    }
}
