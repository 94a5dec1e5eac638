// The per-frame update: the local environments around the camera's target
// are weighed and mixed with the global one into the current environment,
// which then drives post-processing, the device fog and haze and the wind.
#include "engine/map/environment/env.h"

#include "engine/map/mapwater.h"
#include "engine/model/mdlapi.h"
#include "engine/services/polygon.h"
#include "engine/services/postproc/postproc.h"

#include "engine/gr/grdev.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The blendable components and how many values each has.
enum {
    // BLEND_BITS is indexed in this order, and Values and SetValues switch on it with water as
    // their default case. A new component needs its place in all three, and a case of its own
    // ahead of the default.
    BLEND_POST,
    BLEND_FOG,
    BLEND_LIGHTS,
    BLEND_SKY,
    BLEND_WIND,
    BLEND_WATER,
    BLENDS
};
constexpr uint32_t BLEND_BITS[BLENDS] = { ENV_COMP_POST, ENV_COMP_FOG, ENV_COMP_LIGHTS, ENV_COMP_SKY, ENV_COMP_WIND, ENV_COMP_WATER };
// Water is the widest component: nine values and two colours of four channels each, 9 + 4 + 4 =
// 17.
constexpr unsigned BLEND_VALUES_MAX = 17;
// The gather rect is the target's point widened by this much.
constexpr float ENV_GATHER_WIDTH = 16.0f;

// A running sum: each value is multiplied by its weight as it is added, so the values mean nothing
// until EnvUpdate has brought the weight to at least 1 and divided by it.
struct Accumulator {
    float weight;
    float values[BLEND_VALUES_MAX];
};

// One list serves every environment, so two updates must not overlap. EnvUpdate empties it before
// gathering.
TArray<EnvRecord *> s_gathered(ENV_ARRAY_GROWTH);
float s_windTime = 0.0f;

void PutColor (const EnvColor & c, float * out) {
    out[0] = c.b;
    out[1] = c.g;
    out[2] = c.r;
}

// The lowest byte comes first: 0x11223344 gives 68, 51, 34, 17. Bytes4 packs in the same order.
void PutColor4 (uint32_t c, float * out) {
    for (unsigned i = 0; i < 4; ++i)
        out[i] = (float)((c >> (8 * i)) & 0xFF);
}

// The values of one component, in accumulator order.
unsigned Values (const EnvComponents & c, unsigned blend, float * out) {
    // The slot of each value must match the one SetValues reads. Slots past the returned count are
    // left unset, so callers loop to that count only.
    switch (blend) {
        case BLEND_POST:
            out[0] = c.post.bloom;
            out[1] = c.post.tintSaturation;
            out[2] = c.post.tintAmount;
            PutColor(c.post.tintColor, out + 3);
            return 6;
        case BLEND_FOG:
            PutColor(c.fog.color, out);
            out[3] = c.fog.fogStart;
            out[4] = c.fog.fogEnd;
            out[5] = c.fog.hazeStart;
            out[6] = c.fog.hazeEnd;
            return 7;
        case BLEND_LIGHTS:
            PutColor(c.lights.secondaryColor, out);
            out[3] = c.lights.secondaryIntensity;
            PutColor(c.lights.sunColor, out + 4);
            out[7] = c.lights.sunIntensity;
            return 8;
        case BLEND_SKY:
            out[0] = c.sky.domeScale2;
            out[1] = c.sky.hazeOffset;
            out[2] = c.sky.hazeFalloff;
            out[3] = c.sky.scrollSpeed1;
            out[4] = c.sky.scrollSpeed2;
            out[5] = c.sky.sunSize;
            return 6;
        case BLEND_WIND:
            out[0] = c.wind.azimuth;
            out[1] = c.wind.elevation;
            out[2] = c.wind.gustiness;
            out[3] = c.wind.speed;
            return 4;
        default:
            // values[0] is left out because it is not blended: EnvUpdate takes it whole from the
            // chosen water record. The rest moves down one slot.
            for (unsigned i = 1; i < ENV_WATER_VALUES; ++i)
                out[i - 1] = c.water.values[i];
            PutColor4(c.water.color1, out + 9);
            PutColor4(c.water.color2, out + 13);
            return 17;
    }
}

// Colours are mixed as floats and become bytes only here, after the division, so the single
// contributions are not cut to bytes one by one.
EnvColor Bytes3 (const float * v) {
    uint8_t b[3];
    IEnvColorToBytes3({ v[0], v[1], v[2], 0.0f }, b);
    return { b[0], b[1], b[2] };
}

uint32_t Bytes4 (const float * v) {
    uint8_t b[4];
    IEnvColorToBytes4({ v[0], v[1], v[2], v[3] }, b);
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

// Writes resolved values back into a component.
void SetValues (unsigned blend, const float * v, EnvComponents * c) {
    // Only the blended fields are written. The others, such as the sun, the water's textures and
    // its flags, keep what the component held before.
    switch (blend) {
        case BLEND_POST:
            c->post.bloom = v[0];
            c->post.tintSaturation = v[1];
            c->post.tintAmount = v[2];
            c->post.tintColor = Bytes3(v + 3);
            break;
        case BLEND_FOG:
            c->fog.color = Bytes3(v);
            c->fog.fogStart = v[3];
            c->fog.fogEnd = v[4];
            c->fog.hazeStart = v[5];
            c->fog.hazeEnd = v[6];
            break;
        case BLEND_LIGHTS:
            c->lights.secondaryColor = Bytes3(v);
            c->lights.secondaryIntensity = v[3];
            c->lights.sunColor = Bytes3(v + 4);
            c->lights.sunIntensity = v[7];
            break;
        case BLEND_SKY:
            c->sky.domeScale2 = v[0];
            c->sky.hazeOffset = v[1];
            c->sky.hazeFalloff = v[2];
            c->sky.scrollSpeed1 = v[3];
            c->sky.scrollSpeed2 = v[4];
            c->sky.sunSize = v[5];
            break;
        case BLEND_WIND:
            c->wind.azimuth = v[0];
            c->wind.elevation = v[1];
            c->wind.gustiness = v[2];
            c->wind.speed = v[3];
            break;
        default:
            for (unsigned i = 1; i < ENV_WATER_VALUES; ++i)
                c->water.values[i] = v[i - 1];
            c->water.color1 = Bytes4(v + 9);
            c->water.color2 = Bytes4(v + 13);
            break;
    }
}

// A value of 3 at weight 1 and one of 6 at weight 0.5 leave the sum 6 and the weight 1.5, which
// EnvUpdate later resolves to 4.
void Accumulate (Accumulator * acc, const EnvComponents & c, unsigned blend, float w) {
    float v[BLEND_VALUES_MAX];
    unsigned n = Values(c, blend, v);
    acc->weight += w;
    for (unsigned i = 0; i < n; ++i)
        acc->values[i] += w * v[i];
}

bool SameColor (const EnvColor & a, const EnvColor & b) {
    return a.b == b.b && a.g == b.g && a.r == b.r;
}

// MathRSqrt turns the squared length into its reciprocal root, so one scale gives the unit vector.
// The negated test hands back a zero vector, or one with a NaN, unchanged instead of dividing by
// it.
MathVec3 Normalise (const MathVec3 & v) {
    float len = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(len > 0.0f))
        return v;
    MathRSqrt(&len);
    return MathScale3(v, len);
}

} // namespace

// Writes the weight only when it returns true. Distances stay squared throughout, so the weight
// does not fall linearly with the distance itself.
bool IEnvComputeWeight (const MathVec2 & point, const EnvRecord & rec, float * weight) {
    const EnvSettings & s = rec.settings;
    if (rec.shape.Count()) {
        if (!PolygonContainsPoint(point, rec.shape))
            return false;
        *weight = 1.0f;
        // The weight rises from 0 on the outline to 1 at the inner radius: with innerRadiusSq 100,
        // a point 5 units inside the nearest edge gets 25 / 100 = 0.25. A zero radius gives full
        // weight everywhere inside and would otherwise be a divisor.
        if (s.innerRadiusSq != 0.0f) {
            float d = INFINITY;
            unsigned n = rec.shape.Count();
            // The last edge runs from the final corner back to corner 0.
            for (unsigned i = 0; i < n; ++i)
                d = std::min(d, MathDistSqPointSegment2F(point, rec.shape[i], rec.shape[i + 1 < n ? i + 1 : 0]));
            *weight = std::min(1.0f, d / s.innerRadiusSq);
        }
        return true;
    }
    // With squared radii of 400 outside and 100 inside, a squared distance of 250 gives (400 -
    // 250) / 300 = 0.5. A point exactly on the outer circle still counts, with weight 0.
    const float dx = point.x - s.position.x;
    const float dy = point.y - s.position.y;
    const float d = dx * dx + dy * dy;
    if (!(d <= s.outerRadiusSq))
        return false;
    // Equal radii leave the ramp no width: full weight on the circle.
    const float band = s.outerRadiusSq - s.innerRadiusSq;
    *weight = d < s.innerRadiusSq || band <= 0.0f ? 1.0f : (s.outerRadiusSq - d) / band;
    return true;
}

// Must run while env->current still holds the previous frame, and after the wind direction and the
// lights have been updated, since it reads all three.
void IEnvUpdateWater (Environment * env, MapWater * water, float seconds, const MathVec3 & target, const EnvComponents & next) {
    const MathVec3 & dir = env->windDirection;
    MathVec2 wind = { 0.0f, 0.0f };
    // A wind straight up or down has no horizontal direction.
    float len = dir.x * dir.x + dir.y * dir.y;
    if (len > 0.0f) {
        MathRSqrt(&len);
        wind = { dir.x * len, dir.y * len };
    }
    const EnvWater & w = next.water;
    const EnvWater & before = env->current.comp.water;
    // The names are compared as pointers, not as text, and a null one is handed on as an empty
    // string.
    if (w.texture1 != before.texture1)
        MapWaterSetPattern(water, w.texture1 ? w.texture1 : L"");
    if (w.texture2 != before.texture2)
        MapWaterSetPerturbation(water, w.texture2 ? w.texture2 : L"");

    WaterSettings s;
    s.baseHeight = w.values[0];
    s.radius = ENV_SKY_RADIUS;
    s.amplitude = w.values[1];
    s.noiseScale = w.values[2];
    s.perturbation = w.values[3];
    s.perturbScroll = w.values[4];
    s.patternScale = w.values[5];
    s.patternScroll = w.values[6];
    s.fresnel = w.values[7];
    s.specular = w.values[8];
    s.reflectStage = w.values[9];
    s.directionX = wind.x;
    s.directionY = wind.y;
    std::memcpy(s.color, &w.color1, 4);
    std::memcpy(s.modelColor, &w.color2, 4);

    const EnvLightColors & l = next.lights;
    uint8_t sun[3];
    // The intensity is applied before the conversion to bytes, in the order blue, green, red.
    IEnvColorToBytes3({ l.sunColor.b * l.sunIntensity, l.sunColor.g * l.sunIntensity, l.sunColor.r * l.sunIntensity, 0.0f }, sun);
    MapWaterUpdate(water, seconds, target, EnvLightsGetSunDirection(&env->lights), sun, s, &env->waterState);
}

// This clock stands still while the wind is unchanged and has no gusts, so it is not the time
// since the map started.
float IEnvGetWindTime () {
    return s_windTime;
}

// Builds the new settings in a local copy and leaves env->current alone until the end, because the
// fog, wind, water, light and sky steps compare the two.
void EnvUpdate (Environment * env, MapWater * water, float seconds, const MathVec3 & target, const MathVec3 & view) {
    if (env->fireworks)
        EnvFireworksUpdate(env->fireworks, seconds, target, view);
    const EnvRecord * chosenClouds = &env->global;
    const EnvRecord * chosenSky = &env->global;
    const EnvRecord * chosenWater = &env->global;
    // Starting below 0 lets a record of weight 0 replace the global one. On equal weights the
    // record gathered first stays.
    float cloudsWeight = -1.0f, skyWeight = -1.0f, waterWeight = -1.0f;
    float total = 0.0f;
    Accumulator acc[BLENDS] = {};
    s_gathered.ArrayTruncate(0);
    env->sky.weights.ArrayTruncate(0);
    env->clouds.weights.ArrayTruncate(0);

    // The cells have to be gathered before their objects. The result is only a rough choice;
    // IEnvComputeWeight then drops records that do not reach the point.
    PartitionGatherCells(&env->partition, PartitionGetCellRect(&env->partition, { target.x, target.y, target.x + ENV_GATHER_WIDTH, target.y + ENV_GATHER_WIDTH }));
    PartitionGatherObjects(&env->partition, &s_gathered);

    const EnvComponents & global = env->global.settings.comp;
    const MathVec2 point = { target.x, target.y };
    for (EnvRecord * r : s_gathered) {
        if (r->tag && (r->tag->flags & ENV_TAG_FLAG_FADE_ONLY))
            continue;
        float w;
        if (!IEnvComputeWeight(point, *r, &w))
            continue;
        const uint32_t mask = r->settings.mask;
        if (w > cloudsWeight && (mask & ENV_COMP_CLOUDS)) {
            chosenClouds = r;
            cloudsWeight = w;
        }
        if (w > skyWeight && (mask & ENV_COMP_SKY)) {
            chosenSky = r;
            skyWeight = w;
        }
        if (w > waterWeight && (mask & ENV_COMP_WATER)) {
            chosenWater = r;
            waterWeight = w;
        }
        // A record without the component votes for the global environment with its own weight, so
        // both lists add up to the same total as the accumulators.
        EnvCloudsAddWeight(&env->clouds, (mask & ENV_COMP_CLOUDS) ? r->index : ENV_INDEX_GLOBAL, w);
        EnvSkyAddWeight(&env->sky, (mask & ENV_COMP_SKY) ? r->index : ENV_INDEX_GLOBAL, w);
        total += w;
        for (unsigned b = 0; b < BLENDS; ++b)
            Accumulate(&acc[b], (mask & BLEND_BITS[b]) ? r->settings.comp : global, b, w);
    }
    env->gatherTotal = total;

    // Whatever is neither blended nor chosen below keeps the global value.
    EnvSettings next = env->global.settings;
    if (total < 1.0f) {
        EnvCloudsAddWeight(&env->clouds, ENV_INDEX_GLOBAL, 1.0f - total);
        EnvSkyAddWeight(&env->sky, ENV_INDEX_GLOBAL, 1.0f - total);
    } else {
        EnvCloudsNormalize(&env->clouds, total);
        EnvSkyNormalize(&env->sky, total);
    }
    for (unsigned b = 0; b < BLENDS; ++b) {
        Accumulator & a = acc[b];
        // The global environment fills the weight up to 1: a record of weight 0.25 with bloom 0.8
        // over a global 0.4 gives 0.2 + 0.75 * 0.4 = 0.5. At 1 or more the global values add
        // nothing here and the division brings the sum back into scale.
        if (a.weight < 1.0f) {
            float v[BLEND_VALUES_MAX];
            unsigned n = Values(global, b, v);
            for (unsigned i = 0; i < n; ++i)
                a.values[i] += (1.0f - a.weight) * v[i];
            a.weight = 1.0f;
        }
        for (float & v : a.values)
            v /= a.weight;
        SetValues(b, a.values, &next.comp);
    }
    // These parts cannot be mixed, so each comes whole from the heaviest record that has the
    // component, however small its weight.
    next.comp.clouds = chosenClouds->settings.comp.clouds;
    next.comp.sky.sun = chosenSky->settings.comp.sky.sun;
    const EnvWater & chosen = chosenWater->settings.comp.water;
    next.comp.water.kind = chosen.kind;
    next.comp.water.flags = chosen.flags;
    next.comp.water.values[0] = chosen.values[0];
    next.comp.water.texture1 = chosen.texture1 ? chosen.texture1 : global.water.texture1;
    next.comp.water.texture2 = chosen.texture2 ? chosen.texture2 : global.water.texture2;

    PostProcSetBloom(next.comp.post.bloom, false);
    const uint8_t tint[3] = { next.comp.post.tintColor.b, next.comp.post.tintColor.g, next.comp.post.tintColor.r };
    PostProcSetTint(next.comp.post.tintAmount, tint, next.comp.post.tintSaturation);
    PostProcUpdate(seconds);

    const EnvFog & fog = next.comp.fog;
    const EnvFog & before = env->current.comp.fog;
    const float fogScale = EnvGetFogScale();
    if (GrDeviceExists()) {
        // The fog scale is compared too, since it can change while the environment's own fog stays
        // the same.
        if (fogScale != env->fogScale || !SameColor(fog.color, before.color) || fog.fogStart != before.fogStart || fog.fogEnd != before.fogEnd) {
            const uint32_t color = 0xFF000000u | (uint32_t)fog.color.r << 16 | (uint32_t)fog.color.g << 8 | fog.color.b;
            GrDeviceSetFog(nullptr, &color, fog.fogStart, fog.fogEnd * fogScale);
        }
        if (fog.hazeStart != before.hazeStart || fog.hazeEnd != before.hazeEnd)
            GrDeviceSetHaze(nullptr, -fog.hazeStart, -fog.hazeEnd);
    }

    const EnvWind & wind = next.comp.wind;
    // Without gusts, an unchanged wind keeps the direction and cloth wind computed earlier.
    if (wind.gustiness > 0.0f || std::memcmp(&wind, &env->current.comp.wind, sizeof(wind))) {
        s_windTime += seconds;
        const float t = s_windTime;
        // Two sines of different rates make the gust wander in the horizontal plane. The phase
        // keeps the vector from being zero at time 0.
        const MathVec3 gust = Normalise({ std::sin(2.223f * t), std::sin(3.223f * t + 0.1243123f), 0.0f });
        const MathVec3 dir = { std::cos(wind.azimuth) * std::cos(wind.elevation), std::sin(wind.azimuth) * std::cos(wind.elevation), std::sin(wind.elevation) };
        env->windDirection = dir;
        // Gustiness 0 keeps the steady direction and 1 follows the gust alone. The mix is made
        // unit length again so that the speed alone sets the strength. windDirection stays free of
        // gusts for the clouds and the water.
        env->clothWind = MathScale3(Normalise(MathAdd3(dir, MathScale3(MathSub3(gust, dir), wind.gustiness))), wind.speed);
        ModelSetClothWind(&env->clothWind);
    }

    if (GrDeviceExists())
        EnvCloudsUpdate(&env->clouds, seconds, env->windDirection);
    EnvLighting lightsBefore, lightsAfter;
    IEnvLightingOf(env->current.comp, &lightsBefore);
    IEnvLightingOf(next.comp, &lightsAfter);
    EnvLightsUpdate(&env->lights, view, lightsBefore, lightsAfter);
    // EnvSkyUpdate finds a changed sun by comparing these values with env->current, so it has to
    // come before the assignment below.
    if (GrDeviceExists())
        EnvSkyUpdate(&env->sky, seconds, env, next.comp);

    if (water)
        IEnvUpdateWater(env, water, seconds, target, next.comp);

    // Last of all: from here on, these are the previous values for the next update.
    env->current = next;
    env->fogScale = fogScale;
}
