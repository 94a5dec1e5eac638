// Particle cloud drawing: colour and scale ramps over the particles' age
// precomputed into tables, texture-sheet animation, and the fill that
// writes one camera-facing quad or triangle per particle, back to front
// for blending materials.
#include "engine/gr/grcloudlocal.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <algorithm>
#include <cmath>

namespace {

// Ramps sample 60 entries per second of the longest lifetime, at most
// this many.
constexpr unsigned MAX_RAMP_ENTRIES = 256;
constexpr float RAMP_ENTRIES_PER_SECOND = 60;
// Texture animations of more frames are refused.
constexpr unsigned MAX_ANIMATION_FRAMES = 4096;
// Materials with any of these bits blend: their particles are drawn back
// to front.
constexpr uint32_t BLEND_FLAGS = 0xe0000;

// (0.5 cos(k 22.5 deg), -0.5 sin(k 22.5 deg)).
const float s_turnedCorners[16][2] = {
    { 0.5f, 0.0f },
    { 0.46193977f, -0.19134172f },
    { 0.35355339f, -0.35355339f },
    { 0.19134172f, -0.46193977f },
    { 0.0f, -0.5f },
    { -0.19134172f, -0.46193977f },
    { -0.35355339f, -0.35355339f },
    { -0.46193977f, -0.19134172f },
    { -0.5f, 0.0f },
    { -0.46193977f, 0.19134172f },
    { -0.35355339f, 0.35355339f },
    { -0.19134172f, 0.46193977f },
    { 0.0f, 0.5f },
    { 0.19134172f, 0.46193977f },
    { 0.35355339f, 0.35355339f },
    { 0.46193977f, 0.19134172f },
};

// Entries in a ramp over maxLifetime seconds, and its rate.
unsigned RampEntries (float maxLifetime, float * rate) {
    float x = maxLifetime * RAMP_ENTRIES_PER_SECOND;
    unsigned n = x >= MAX_RAMP_ENTRIES - 1 ? MAX_RAMP_ENTRIES : (unsigned)x + 1;
    *rate = (float)(n - 1) / maxLifetime;
    return n;
}

float SampleScale (unsigned keyCount, const float times[], const float scales[], float t) {
    if (t <= times[0])
        return scales[0];
    for (unsigned k = 1; k < keyCount; ++k)
        if (t < times[k]) {
            float span = times[k] - times[k - 1];
            float f = span > 0 ? (t - times[k - 1]) / span : 1;
            return scales[k - 1] + f * (scales[k] - scales[k - 1]);
        }
    return scales[keyCount - 1];
}

MathVec3 Add (const MathVec3 & a, const MathVec3 & b) {
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
MathVec3 Scale (const MathVec3 & a, float s) {
    return { a.x * s, a.y * s, a.z * s };
}

void Put (GrEffectVertex * v, const MathVec3 & p, uint32_t color, float u, float tv) {
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    v->color = color;
    v->u = u;
    v->v = tv;
}

} // namespace

uint32_t IGrEffectSampleColor (unsigned keyCount, const float times[], const uint32_t colors[], float t) {
    if (t <= times[0])
        return colors[0];
    for (unsigned k = 1; k < keyCount; ++k)
        if (t < times[k]) {
            float span = times[k] - times[k - 1];
            float f = span > 0 ? (t - times[k - 1]) / span : 1;
            uint32_t out = 0;
            for (unsigned shift = 0; shift < 32; shift += 8) {
                float a = (float)((colors[k - 1] >> shift) & 0xff);
                float b = (float)((colors[k] >> shift) & 0xff);
                uint32_t c = MathRoundPositive(a + f * (b - a));
                out |= (c > 255 ? 255 : c) << shift;
            }
            return out;
        }
    return colors[keyCount - 1];
}

void GrCloud::FillColorTable(unsigned keyCount, const float times[], const uint32_t colors[]) {
    if (keyCount < 2 && !m_scaleRamp.Count()) {
        m_colorRamp.ArrayAssign(colors, 1);
        m_rampRate = 0;
        return;
    }
    float rate;
    unsigned n = RampEntries(MaxLifetime(), &rate);
    m_colorRamp.ArraySetCount(n);
    for (unsigned i = 0; i < n; ++i)
        m_colorRamp[i] = IGrEffectSampleColor(keyCount, times, colors, rate > 0 ? (float)i / rate : 0);
    m_rampRate = rate;
}

void GrCloudSetColorRamp (HGrCloud h, unsigned rampKeyCount, const float rampTime[], const uint32_t rampColor[]) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    if (!rampKeyCount || !rampTime || !rampColor) {
        LogMsg(2, "Particle colour ramp refused: %u keys", rampKeyCount);
        return;
    }
    cloud->FillColorTable(rampKeyCount, rampTime, rampColor);
}

void GrCloudSetScaleRamp (HGrCloud h, unsigned rampKeyCount, const float rampTime[], const float rampScale[]) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    if (!rampKeyCount || !rampTime || !rampScale) {
        LogMsg(2, "Particle scale ramp refused: %u keys", rampKeyCount);
        return;
    }
    if (rampKeyCount < 2) {
        cloud->m_scaleRamp.ArraySetCount(0);
        cloud->m_size = rampScale[0];
        return;
    }
    float rate;
    unsigned n = RampEntries(cloud->MaxLifetime(), &rate);
    if (cloud->m_colorRamp.Count() != n) {
        uint32_t first = cloud->m_colorRamp[0];
        cloud->m_colorRamp.ArraySetCount(n);
        for (uint32_t & c : cloud->m_colorRamp)
            c = first;
    }
    cloud->m_scaleRamp.ArraySetCount(n);
    for (unsigned i = 0; i < n; ++i)
        cloud->m_scaleRamp[i] = SampleScale(rampKeyCount, rampTime, rampScale, rate > 0 ? (float)i / rate : 0);
    cloud->m_rampRate = rate;
    cloud->m_size = 0;
}

void GrCloudSetTextureAnimation (HGrCloud h, uint32_t columns, uint32_t rows, uint32_t first, uint32_t frameCount, float framesPerSecond) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    if (!columns || !rows || !frameCount || frameCount > MAX_ANIMATION_FRAMES || !std::isfinite(framesPerSecond)) {
        LogMsg(2, "Particle texture animation refused: %u x %u cells, %u frames", columns, rows, frameCount);
        return;
    }
    GrCloudAnimation * a = cloud->m_animation ? cloud->m_animation : new GrCloudAnimation{};
    a->columns = columns;
    a->rows = rows;
    a->first = first;
    a->frameCount = frameCount;
    a->framesPerSecond = framesPerSecond;
    a->frames.ArraySetCount(frameCount * 8);
    float du = 1.0f / (float)columns;
    float dv = 1.0f / (float)rows;
    for (uint32_t k = 0; k < frameCount; ++k) {
        uint32_t c = first + k;
        float cu = (float)(c % columns) / (float)columns;
        float cv = (float)(c / columns) / (float)rows;
        const float corners[8] = { cu, cv, cu + du, cv, cu + du, cv + dv, cu, cv + dv };
        for (unsigned i = 0; i < 8; ++i)
            a->frames[k * 8 + i] = corners[i];
    }
    cloud->m_animation = a;
    cloud->m_flags |= GR_CLOUD_QUAD_GEOMETRY;
}

void GrCloud::Fill(unsigned vertexCount, void * vertices, uint32_t vertexFvf, unsigned indexCount, uint16_t * indices, const GrMatrix * transforms, const GrMatrix * view, bool * preTransformed,
    uint32_t materialFlags) {
    bool quads = (m_flags & GR_CLOUD_QUAD_GEOMETRY) != 0;
    ASSERT(vertexFvf == GR_EFFECT_FVF);
    ASSERT(vertexCount == (quads ? 4 * m_particleArray.Count() : 3 * m_particleArray.Count()));
    ASSERT(indexCount == (quads ? 6 * m_particleArray.Count() : 0));
    *preTransformed = true;
    const GrMatrix & world = transforms[0];

    if ((materialFlags & BLEND_FLAGS) && m_particleArray.Count() >= 2) {
        // The view's depth axis in the particles' space.
        MathVec3 w{ world.m[0][0] * view->m[2][0] + world.m[1][0] * view->m[2][1] + world.m[2][0] * view->m[2][2],
            world.m[0][1] * view->m[2][0] + world.m[1][1] * view->m[2][1] + world.m[2][1] * view->m[2][2],
            world.m[0][2] * view->m[2][0] + world.m[1][2] * view->m[2][1] + world.m[2][2] * view->m[2][2] };
        std::sort(m_particleArray.begin(), m_particleArray.end(), [&] (const GrCloudParticle & a, const GrCloudParticle & b) {
            return a.position.x * w.x + a.position.y * w.y + a.position.z * w.z > b.position.x * w.x + b.position.y * w.y + b.position.z * w.z;
        });
    }

    float s = std::sqrt(world.m[0][0] * world.m[0][0] + world.m[0][1] * world.m[0][1] + world.m[0][2] * world.m[0][2]);
    // Camera-facing corners in the particles' space, per unit of size.
    MathVec3 facing[4];
    const float quad[4][2] = { { -0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, -0.5f }, { -0.5f, -0.5f } };
    const float tri[3][2] = { { 0, 1.5f }, { 1, -0.5f }, { -1, -0.5f } };
    for (unsigned k = 0; k < (quads ? 4u : 3u); ++k) {
        const float * c = quads ? quad[k] : tri[k];
        GrMatrixInverseRotate(*view, &facing[k], c[0] * s, c[1] * s, 0);
    }
    static const float s_quadUv[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
    static const float s_triUv[6] = { 0.5f, -1, 1.5f, 1, -0.5f, 1 };

    GrEffectVertex * pv = (GrEffectVertex *)vertices;
    uint16_t * pi = indices;
    unsigned colorCount = m_colorRamp.Count();
    unsigned scaleCount = m_scaleRamp.Count();
    for (unsigned n = 0; n < m_particleArray.Count(); ++n) {
        const GrCloudParticle & p = m_particleArray[n];
        float entry = p.age * m_rampRate;
        unsigned index = entry > 0 ? (entry >= (float)colorCount ? colorCount - 1 : MathRoundPositive(entry)) : 0;
        if (index >= colorCount)
            index = colorCount - 1;
        uint32_t color = GrEffectColor(m_colorRamp[index], materialFlags);
        float size = scaleCount ? m_scaleRamp[index < scaleCount ? index : scaleCount - 1] : m_size;
        MathVec3 centre;
        GrMatrixTransformPoint(world, &centre, p.position);
        if (quads) {
            const float * uv = s_quadUv;
            if (m_animation) {
                double frame = std::nearbyint((double)m_animation->framesPerSecond * p.age) + m_animation->first;
                frame = std::fmod(frame, (double)m_animation->frameCount);
                if (frame < 0)
                    frame += m_animation->frameCount;
                uint32_t k = (uint32_t)frame;
                if (k >= m_animation->frameCount)
                    k = 0;
                uv = &m_animation->frames[k * 8];
            }
            for (unsigned k = 0; k < 4; ++k) {
                MathVec3 offset = facing[k];
                if (m_flags & GR_CLOUD_TURNED_QUADS) {
                    const float * t = s_turnedCorners[(p.variant + 4 * k) & 15];
                    offset = { t[0] * s, t[1] * s, 0 };
                }
                Put(pv++, Add(centre, Scale(offset, size)), color, uv[2 * k], uv[2 * k + 1]);
            }
            uint16_t b = (uint16_t)(4 * n);
            const uint16_t quadIndices[6] = { b, (uint16_t)(b + 1), (uint16_t)(b + 3), (uint16_t)(b + 3), (uint16_t)(b + 1), (uint16_t)(b + 2) };
            for (uint16_t i : quadIndices)
                *pi++ = i;
        } else {
            for (unsigned k = 0; k < 3; ++k)
                Put(pv++, Add(centre, Scale(facing[k], size)), color, s_triUv[2 * k], s_triUv[2 * k + 1]);
        }
    }
    ASSERT(pv == (GrEffectVertex *)vertices + vertexCount);
    ASSERT(pi == indices + indexCount);
}

void IGrCloudGetRamps (HGrCloud h, unsigned * colorCount, const uint32_t ** colors, unsigned * scaleCount, const float ** scales, float * rate, float * size) {
    GrCloud * cloud = IGrCloudFromHandle(h);
    *colorCount = cloud->m_colorRamp.Count();
    *colors = cloud->m_colorRamp.Ptr();
    *scaleCount = cloud->m_scaleRamp.Count();
    *scales = cloud->m_scaleRamp.Ptr();
    *rate = cloud->m_rampRate;
    *size = cloud->m_size;
}
