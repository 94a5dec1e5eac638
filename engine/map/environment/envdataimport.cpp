// The reader of the map's "Environment" chunk at the stripped stage: eight
// pools of component entries, the global environment and the local ones
// (each an index into every pool), the tags and the optional outlines.
#include "engine/map/environment/env.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"
#include "engine/services/polygon.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <new>
#include <numbers>

namespace {

enum {
    POOL_CLOUDS,
    POOL_POST,
    POOL_FOG,
    POOL_LIGHTS,
    POOL_NAMES,
    POOL_SKY,
    POOL_WATER,
    POOL_WIND,
    POOLS
};

constexpr unsigned POOL_ENTRY_BYTES[POOLS] = { 10, 6, 19, 8, 2, 0, 57, 4 };
constexpr unsigned SKY_BYTES_SHORT = 15;
constexpr unsigned SKY_BYTES_LONG = 16;
constexpr unsigned INDEX_BLOCK_BYTES = 2 * POOLS;
constexpr unsigned GLOBAL_BYTES = INDEX_BLOCK_BYTES + 1;
constexpr unsigned LOCAL_BYTES = INDEX_BLOCK_BYTES + 16;
constexpr unsigned TAG_BYTES = 5;
constexpr unsigned TAG_GLOBAL = 8;
constexpr unsigned TAG_LOCALS = 9;
constexpr unsigned TAG_TAGS = 11;
constexpr unsigned TAG_SHAPES = 12;
constexpr unsigned TAG_END = 255;
constexpr uint16_t NAME_NONE = 0xFFFF;
constexpr uint16_t INDEX_GLOBAL = 0xFFFF;
constexpr uint32_t POOL_MASK_BITS[POOLS] = { ENV_COMP_CLOUDS, ENV_COMP_POST, ENV_COMP_FOG, ENV_COMP_LIGHTS, ENV_COMP_NAME, ENV_COMP_SKY, ENV_COMP_WATER, ENV_COMP_WIND };

constexpr float ANGLE_STEP = 0.024543693f; // 2 pi / 256
constexpr float SPEED_STEP = 3.90625f; // 1000 / 256
constexpr float TILING_STEP = 0.05859375f; // 15 / 256
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr float HALF_PI = std::numbers::pi_v<float> / 2.0f;

template <class T>
T Read (const uint8_t * at) {
    T value;
    MemCopy(&value, at, sizeof(value));
    return value;
}

float Byte256 (const uint8_t * at) {
    return (float)*at / 256.0f;
}

EnvColor Color (const uint8_t * at) {
    return { at[0], at[1], at[2] };
}

struct Pool {
    const uint8_t * entries;
    unsigned count;
};

struct Reader {
    const uint8_t * at = nullptr;
    const uint8_t * end = nullptr;
    Pool pools[POOLS] = {};
    unsigned entryBytes[POOLS] = {};
    TArray<const wchar_t *> names{ 32 };

    unsigned Left () const { return (unsigned)(end - at); }
};

bool ReadTag (Reader & r, unsigned tag) {
    return MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, tag, nullptr);
}

// A count and that many entries of entryBytes.
bool ReadCounted (Reader & r, unsigned tag, unsigned entryBytes, unsigned * count) {
    if (!ReadTag(r, tag) || r.Left() < 2)
        return false;
    *count = Read<uint16_t>(r.at);
    r.at += 2;
    return r.Left() >= *count * entryBytes;
}

// A name of the dependency list; a name index past the list is corrupt.
bool Name (const Reader & r, const uint8_t * at, const wchar_t ** name) {
    uint16_t index = Read<uint16_t>(at);
    if (index == NAME_NONE) {
        *name = nullptr;
        return true;
    }
    if (index >= r.names.Count())
        return false;
    *name = r.names[index];
    return true;
}

// Fills a settings block from an index block, names left unpooled.
bool IEnvDataParseRecord (const Reader & r, const uint8_t * block, EnvSettings * s) {
    const uint8_t * e[POOLS];
    uint32_t mask = 0;
    for (unsigned i = 0; i < POOLS; ++i) {
        uint16_t index = Read<uint16_t>(block + 2 * i);
        if (index >= r.pools[i].count)
            return false;
        e[i] = r.pools[i].entries + index * r.entryBytes[i];
        if (index)
            mask |= POOL_MASK_BITS[i];
    }
    EnvComponents & c = s->comp;

    const uint8_t * p = e[POOL_CLOUDS];
    c.clouds.opacity = Byte256(p);
    c.clouds.fadeBand = Byte256(p + 1);
    c.clouds.altitude = (float)Read<uint32_t>(p + 2);
    c.clouds.tiling = (float)p[6] * TILING_STEP + 1.0f;
    c.clouds.driftSpeed = Byte256(p + 7);
    if (!Name(r, p + 8, &c.clouds.texture))
        return false;

    p = e[POOL_POST];
    c.post.bloom = Byte256(p);
    c.post.tintSaturation = Byte256(p + 1);
    c.post.tintAmount = Byte256(p + 2);
    c.post.tintColor = Color(p + 3);

    p = e[POOL_FOG];
    c.fog.color = Color(p);
    c.fog.fogStart = (float)Read<uint32_t>(p + 3);
    c.fog.fogEnd = (float)Read<uint32_t>(p + 7);
    c.fog.hazeStart = (float)Read<int32_t>(p + 11);
    c.fog.hazeEnd = (float)Read<int32_t>(p + 15);

    p = e[POOL_LIGHTS];
    c.lights.secondaryColor = Color(p);
    c.lights.secondaryIntensity = Byte256(p + 3);
    c.lights.sunColor = Color(p + 4);
    c.lights.sunIntensity = Byte256(p + 7);

    if (!Name(r, e[POOL_NAMES], &c.extraName))
        return false;

    p = e[POOL_SKY];
    c.sky.domeScale2 = Byte256(p);
    if (!Name(r, p + 1, &c.sky.ramp) || !Name(r, p + 3, &c.sky.cloud1) || !Name(r, p + 5, &c.sky.cloud2) || !Name(r, p + 7, &c.sky.sun))
        return false;
    c.sky.hazeFalloff = Byte256(p + 9);
    c.sky.scrollSpeed1 = (float)Read<uint16_t>(p + 10) / 32768.0f - 1.0f;
    c.sky.scrollSpeed2 = (float)Read<uint16_t>(p + 12) / 32768.0f - 1.0f;
    c.sky.sunSize = Byte256(p + 14);
    c.sky.hazeOffset = r.entryBytes[POOL_SKY] == SKY_BYTES_LONG ? Byte256(p + 15) : 0.0f;

    p = e[POOL_WATER];
    if (p[0] >= ENV_WATER_KINDS)
        return false;
    c.water.kind = p[0];
    c.water.flags = p[1] & ENV_WATER_FLAGS_MASK;
    for (unsigned i = 0; i < ENV_WATER_VALUES; ++i)
        c.water.values[i] = Read<float>(p + 5 + 4 * i);
    c.water.color1 = Read<uint32_t>(p + 45);
    c.water.color2 = Read<uint32_t>(p + 49);
    if (!Name(r, p + 53, &c.water.texture1) || !Name(r, p + 55, &c.water.texture2))
        return false;

    p = e[POOL_WIND];
    c.wind.azimuth = (float)p[0] * ANGLE_STEP;
    c.wind.elevation = (float)p[1] * ANGLE_STEP;
    if (c.wind.elevation > HALF_PI)
        c.wind.elevation -= TWO_PI;
    c.wind.gustiness = Byte256(p + 2);
    c.wind.speed = (float)p[3] * SPEED_STEP;

    s->mask = mask;
    return true;
}

bool ReadGlobal (Reader & r, Environment * env) {
    if (!ReadTag(r, TAG_GLOBAL) || r.Left() < GLOBAL_BYTES)
        return false;
    EnvSettings s = {};
    s.comp.sunAngle = (float)r.at[INDEX_BLOCK_BYTES] * ANGLE_STEP;
    if (!IEnvDataParseRecord(r, r.at, &s))
        return false;
    r.at += GLOBAL_BYTES;
    IEnvRecordAcquireNames(&s);
    s.mask = ENV_COMP_ALL;
    IEnvRecordReleaseNames(&env->global.settings);
    env->global.settings = s;
    env->global.tag = nullptr;
    return true;
}

bool ReadLocals (Reader & r, Environment * env) {
    unsigned count;
    if (!ReadCounted(r, TAG_LOCALS, LOCAL_BYTES, &count))
        return false;
    env->envArray.ArrayGrow(env->envArray.Count() + count, env->envArray.Count());
    for (unsigned i = 0; i < count; ++i, r.at += LOCAL_BYTES) {
        // The global's settings, never its partition link or outline.
        EnvSettings s = env->global.settings;
        const uint8_t * p = r.at + INDEX_BLOCK_BYTES;
        s.position = { (float)Read<int32_t>(p), (float)Read<int32_t>(p + 4) };
        float inner = (float)Read<uint32_t>(p + 8);
        float outer = (float)Read<uint32_t>(p + 12);
        s.innerRadiusSq = inner * inner;
        s.outerRadiusSq = outer * outer;
        if (!IEnvDataParseRecord(r, r.at, &s))
            return false;
        IEnvRecordAcquireNames(&s);
        EnvRecord * rec = new (MemAlloc(sizeof(EnvRecord), 0, __FILE__, __LINE__)) EnvRecord();
        rec->settings = s;
        env->envArray.ArrayAdd(rec);
    }
    return true;
}

bool ReadTags (Reader & r, Environment * env) {
    unsigned count;
    if (!ReadCounted(r, TAG_TAGS, TAG_BYTES, &count))
        return false;
    const unsigned locals = env->envArray.Count();
    for (unsigned i = 0; i < count; ++i, r.at += TAG_BYTES) {
        uint16_t index = Read<uint16_t>(r.at + 2);
        if (index != INDEX_GLOBAL && index >= locals)
            return false;
        EnvTag * tag = new (MemAlloc(sizeof(EnvTag), MEM_FLAG_ZERO, __FILE__, __LINE__)) EnvTag();
        tag->id = Read<uint16_t>(r.at);
        tag->index = index == INDEX_GLOBAL ? ENV_INDEX_GLOBAL : (int32_t)index;
        tag->flags = r.at[4] & ENV_TAG_FLAG_FADE_ONLY;
        env->tags.HashAdd(tag, HashKeyDword(tag->id));
        (index == INDEX_GLOBAL ? &env->global : env->envArray[index])->tag = tag;
    }
    return true;
}

bool ReadShapes (Reader & r, Environment * env) {
    unsigned count;
    if (!ReadCounted(r, TAG_SHAPES, 3, &count))
        return false;
    const unsigned locals = env->envArray.Count();
    for (unsigned i = 0; i < count; ++i) {
        if (r.Left() < 3)
            return false;
        unsigned points = r.at[0];
        uint16_t index = Read<uint16_t>(r.at + 1);
        r.at += 3;
        if (index >= locals || r.Left() < points * 8)
            return false;
        EnvRecord * rec = env->envArray[index];
        // An outline needs points: one without any would give a centre of
        // 0/0.
        if (!points && !rec->shape.Count())
            return false;
        for (unsigned k = 0; k < points; ++k, r.at += 8)
            rec->shape.ArrayAdd({ Read<float>(r.at), Read<float>(r.at + 4) });
        PolygonGetCentreRadius(rec->shape, &rec->settings.position, &rec->settings.outerRadiusSq);
    }
    return true;
}

bool Import (Reader & r, Environment * env) {
    if (r.Left() < 8 || Read<uint32_t>(r.at) != ENV_CHUNK_SIGNATURE)
        return false;
    uint32_t version = Read<uint32_t>(r.at + 4);
    if ((version & 0xFFFF) != ENV_CHUNK_VERSION)
        return false;
    r.at += 8;
    for (unsigned i = 0; i < POOLS; ++i) {
        r.entryBytes[i] = i == POOL_SKY ? (version >> 16 ? SKY_BYTES_LONG : SKY_BYTES_SHORT) : POOL_ENTRY_BYTES[i];
        if (!ReadCounted(r, i, r.entryBytes[i], &r.pools[i].count))
            return false;
        r.pools[i].entries = r.at;
        r.at += r.pools[i].count * r.entryBytes[i];
    }
    if (!ReadGlobal(r, env) || !ReadLocals(r, env) || !ReadTags(r, env))
        return false;
    const uint8_t * mark = r.at;
    if (ReadTag(r, TAG_SHAPES)) {
        r.at = mark;
        if (!ReadShapes(r, env))
            return false;
    } else {
        r.at = mark;
    }
    return ReadTag(r, TAG_END);
}

} // namespace

Environment * EnvDataImport (unsigned bytes, const void * data, const wchar_t names[]) {
    Reader r;
    r.at = static_cast<const uint8_t *>(data);
    r.end = r.at + (data ? bytes : 0);
    for (const wchar_t * name = names; name && *name; name += StrLen(name) + 1)
        r.names.ArrayAdd(name);
    Environment * env = new (MemAlloc(sizeof(Environment), MEM_FLAG_ZERO, __FILE__, __LINE__)) Environment();
    if (!Import(r, env)) {
        IEnvFree(env);
        return nullptr;
    }
    return env;
}
