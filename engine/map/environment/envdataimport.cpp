// The reader of the map's "Environment" chunk at the stripped stage: eight
// pools of component entries, the global environment and the local ones
// (each an index into every pool), the tags and the optional outlines.
#include "engine/map/environment/env.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"
#include "engine/services/polygon.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/services/recread.h"

#include <new>
#include <numbers>

namespace {

// The order is fixed by the data: these values are the pools' chunk tags, the order of indices in
// an index block, and the positions in both tables below.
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

// Each size must equal the bytes IEnvDataParseRecord reads for that pool; clouds, for instance,
// take 1 + 1 + 4 + 1 + 1 + 2 = 10. The sky's 0 is a placeholder, as its size depends on the
// version.
constexpr unsigned POOL_ENTRY_BYTES[POOLS] = { 10, 6, 19, 8, 2, 0, 57, 4 };
constexpr unsigned SKY_BYTES_SHORT = 15;
constexpr unsigned SKY_BYTES_LONG = 16;
constexpr unsigned INDEX_BLOCK_BYTES = 2 * POOLS;
// The index block is followed by x, y, inner radius and outer radius, four bytes each.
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
// With the 1 added by the reader, byte 0 gives a tiling of 1, 128 gives 8.5 and 255 just under 16.
constexpr float TILING_STEP = 0.05859375f; // 15 / 256
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr float HALF_PI = std::numbers::pi_v<float> / 2.0f;

// The fields of a pool entry or index block; the entries' room is checked
// with their count, so a field read here lies inside its entry.
uint8_t Byte (RecordReader & q) {
    uint8_t v = 0;
    q.U8(&v);
    return v;
}

uint16_t Word (RecordReader & q) {
    uint16_t v = 0;
    q.U16(&v);
    return v;
}

uint32_t Dword (RecordReader & q) {
    uint32_t v = 0;
    q.U32(&v);
    return v;
}

// Byte 128 gives 0.5 and 255 about 0.996, so a full 1.0 can't be stored.
float Byte256 (RecordReader & q) {
    return (float)Byte(q) / 256.0f;
}

// The bytes are stored blue first; separate statements keep the reads in that order.
EnvColor Color (RecordReader & q) {
    EnvColor c;
    c.b = Byte(q);
    c.g = Byte(q);
    c.r = Byte(q);
    return c;
}

// Points straight into the imported data without copying, so it is valid only while that data is.
struct Pool {
    const uint8_t * entries;
    unsigned count;
};

// The state of one import: the position in the data, plus the pools and names that later records
// refer to by index.
struct Reader : RecordReader {
    Pool pools[POOLS] = {};
    unsigned entryBytes[POOLS] = {};
    TArray<const wchar_t *> names{ 32 };
};

bool ReadTag (Reader & r, unsigned tag) {
    return MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, tag, nullptr);
}

// A count and that many entries of entryBytes.
bool ReadCounted (Reader & r, unsigned tag, unsigned entryBytes, unsigned * count) {
    uint16_t n;
    if (!ReadTag(r, tag) || !r.U16(&n))
        return false;
    *count = n;
    // Checks the room without consuming the entries. For entries of varying length, entryBytes is
    // only the minimum and the caller has to check the rest.
    return r.Left() >= (uint64_t)n * entryBytes;
}

// A name of the dependency list; a name index past the list is corrupt.
bool Name (const Reader & r, RecordReader & q, const wchar_t ** name) {
    uint16_t index;
    if (!q.U16(&index))
        return false;
    // The absent name is a valid value and yields null, so it must be tested before the range
    // check, which would reject it.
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
bool IEnvDataParseRecord (const Reader & r, RecordReader block, EnvSettings * s) {
    // One reader per pool, each confined to its chosen entry. The fields below must be read in
    // stored order, since each read moves its reader on.
    RecordReader e[POOLS];
    uint32_t mask = 0;
    for (unsigned i = 0; i < POOLS; ++i) {
        uint16_t index;
        // Index 0 is checked like any other, so a pool with no entries makes the first record
        // fail.
        if (!block.U16(&index) || index >= r.pools[i].count)
            return false;
        const uint8_t * entry = r.pools[i].entries + index * r.entryBytes[i];
        e[i] = { entry, entry + r.entryBytes[i] };
        // Entry 0 is still read into the settings but leaves its bit clear, marking the component
        // as not set by this record. If only the fog index is nonzero, the mask is ENV_COMP_FOG.
        if (index)
            mask |= POOL_MASK_BITS[i];
    }
    EnvComponents & c = s->comp;

    RecordReader & clouds = e[POOL_CLOUDS];
    c.clouds.opacity = Byte256(clouds);
    c.clouds.fadeBand = Byte256(clouds);
    c.clouds.altitude = (float)Dword(clouds);
    c.clouds.tiling = (float)Byte(clouds) * TILING_STEP + 1.0f;
    c.clouds.driftSpeed = Byte256(clouds);
    if (!Name(r, clouds, &c.clouds.texture))
        return false;

    RecordReader & post = e[POOL_POST];
    c.post.bloom = Byte256(post);
    c.post.tintSaturation = Byte256(post);
    c.post.tintAmount = Byte256(post);
    c.post.tintColor = Color(post);

    RecordReader & fog = e[POOL_FOG];
    c.fog.color = Color(fog);
    c.fog.fogStart = (float)Dword(fog);
    c.fog.fogEnd = (float)Dword(fog);
    // The haze distances are signed and may be negative, unlike the fog distances above.
    c.fog.hazeStart = (float)(int32_t)Dword(fog);
    c.fog.hazeEnd = (float)(int32_t)Dword(fog);

    RecordReader & lights = e[POOL_LIGHTS];
    c.lights.secondaryColor = Color(lights);
    c.lights.secondaryIntensity = Byte256(lights);
    c.lights.sunColor = Color(lights);
    c.lights.sunIntensity = Byte256(lights);

    if (!Name(r, e[POOL_NAMES], &c.extraName))
        return false;

    RecordReader & sky = e[POOL_SKY];
    c.sky.domeScale2 = Byte256(sky);
    if (!Name(r, sky, &c.sky.ramp) || !Name(r, sky, &c.sky.cloud1) || !Name(r, sky, &c.sky.cloud2) || !Name(r, sky, &c.sky.sun))
        return false;
    c.sky.hazeFalloff = Byte256(sky);
    // Word 0 gives -1, 32768 gives 0 and 65535 just under 1, so the sign selects the direction.
    c.sky.scrollSpeed1 = (float)Word(sky) / 32768.0f - 1.0f;
    c.sky.scrollSpeed2 = (float)Word(sky) / 32768.0f - 1.0f;
    c.sky.sunSize = Byte256(sky);
    // The short sky entry ends before this byte, so reading it there would run past the entry.
    c.sky.hazeOffset = r.entryBytes[POOL_SKY] == SKY_BYTES_LONG ? Byte256(sky) : 0.0f;

    // The water's kind and flags, three bytes it does not use, its values,
    // colours and textures.
    RecordReader & water = e[POOL_WATER];
    const uint8_t kind = Byte(water);
    if (kind >= ENV_WATER_KINDS)
        return false;
    c.water.kind = kind;
    // Bits outside the mask are dropped, not treated as an error.
    c.water.flags = Byte(water) & ENV_WATER_FLAGS_MASK;
    water.Skip(3);
    for (unsigned i = 0; i < ENV_WATER_VALUES; ++i) {
        c.water.values[i] = 0.0f;
        water.F32(&c.water.values[i]);
    }
    c.water.color1 = Dword(water);
    c.water.color2 = Dword(water);
    if (!Name(r, water, &c.water.texture1) || !Name(r, water, &c.water.texture2))
        return false;

    RecordReader & wind = e[POOL_WIND];
    c.wind.azimuth = (float)Byte(wind) * ANGLE_STEP;
    c.wind.elevation = (float)Byte(wind) * ANGLE_STEP;
    // The byte covers a full turn, so large values stand for downward angles: 240 gives 5.890,
    // which becomes -0.393.
    if (c.wind.elevation > HALF_PI)
        c.wind.elevation -= TWO_PI;
    c.wind.gustiness = Byte256(wind);
    c.wind.speed = (float)Byte(wind) * SPEED_STEP;

    // Written last, so a record that fails to parse never receives a mask.
    s->mask = mask;
    return true;
}

bool ReadGlobal (Reader & r, Environment * env) {
    RecordReader block;
    uint8_t sunAngle;
    if (!ReadTag(r, TAG_GLOBAL) || !r.Take(INDEX_BLOCK_BYTES, &block) || !r.U8(&sunAngle))
        return false;
    EnvSettings s = {};
    // The sun angle is stored only with the global. Locals get it by starting from a copy of the
    // global's settings.
    s.comp.sunAngle = (float)sunAngle * ANGLE_STEP;
    if (!IEnvDataParseRecord(r, block, &s))
        return false;
    // The parse must have succeeded by now, so a failing record has no names to give back. The new
    // names are acquired before the old ones are released.
    IEnvRecordAcquireNames(&s);
    // The global backs every component, so its mask is complete even where it used entry 0.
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
    for (unsigned i = 0; i < count; ++i) {
        // The global's settings, never its partition link or outline.
        EnvSettings s = env->global.settings;
        RecordReader local, block;
        if (!r.Take(LOCAL_BYTES, &local) || !local.Take(INDEX_BLOCK_BYTES, &block))
            return false;
        // Positions are signed, while the radii below are read unsigned and kept squared: 3000 is
        // stored as 9000000.
        const float x = (float)(int32_t)Dword(local);
        const float y = (float)(int32_t)Dword(local);
        s.position = { x, y };
        float inner = (float)Dword(local);
        float outer = (float)Dword(local);
        s.innerRadiusSq = inner * inner;
        s.outerRadiusSq = outer * outer;
        if (!IEnvDataParseRecord(r, block, &s))
            return false;
        // The parse has replaced the name pointers copied from the global, so this acquires the
        // local's own names.
        IEnvRecordAcquireNames(&s);
        EnvRecord * rec = new (MemAlloc(sizeof(EnvRecord), 0, __FILE__, __LINE__)) EnvRecord();
        rec->settings = s;
        // The record joins the array only when complete; if a later one fails, it goes to IEnvFree
        // with the rest of env.
        env->envArray.ArrayAdd(rec);
    }
    return true;
}

bool ReadTags (Reader & r, Environment * env) {
    unsigned count;
    if (!ReadCounted(r, TAG_TAGS, TAG_BYTES, &count))
        return false;
    // Tags refer to locals by position, so ReadLocals must have run first.
    const unsigned locals = env->envArray.Count();
    for (unsigned i = 0; i < count; ++i) {
        RecordReader entry;
        if (!r.Take(TAG_BYTES, &entry))
            return false;
        const uint16_t id = Word(entry);
        const uint16_t index = Word(entry);
        const uint8_t flags = Byte(entry);
        // INDEX_GLOBAL has to be let through before the range check, as it lies beyond any local's
        // position.
        if (index != INDEX_GLOBAL && index >= locals)
            return false;
        EnvTag * tag = new (MemAlloc(sizeof(EnvTag), MEM_FLAG_ZERO, __FILE__, __LINE__)) EnvTag();
        tag->id = id;
        tag->index = index == INDEX_GLOBAL ? ENV_INDEX_GLOBAL : (int32_t)index;
        tag->flags = flags & ENV_TAG_FLAG_FADE_ONLY;
        // The id must be set before this, as it is the hash key. If two tags name the same record,
        // the record points to the last one read.
        env->tags.HashAdd(tag, HashKeyDword(tag->id));
        (index == INDEX_GLOBAL ? &env->global : env->envArray[index])->tag = tag;
    }
    return true;
}

bool ReadShapes (Reader & r, Environment * env) {
    unsigned count;
    // 3 is the fixed part of a shape, a point count and a record index. The points follow it and
    // are checked per shape, at two floats or 8 bytes each.
    if (!ReadCounted(r, TAG_SHAPES, 3, &count))
        return false;
    const unsigned locals = env->envArray.Count();
    for (unsigned i = 0; i < count; ++i) {
        uint8_t points;
        uint16_t index;
        if (!r.U8(&points) || !r.U16(&index))
            return false;
        // INDEX_GLOBAL fails this test too, since only locals can have an outline.
        if (index >= locals || r.Left() < points * 8u)
            return false;
        EnvRecord * rec = env->envArray[index];
        // An outline needs points: one without any would give a centre of
        // 0/0.
        if (!points && !rec->shape.Count())
            return false;
        for (unsigned k = 0; k < points; ++k) {
            float x = 0.0f, y = 0.0f;
            r.F32(&x);
            r.F32(&y);
            rec->shape.ArrayAdd({ x, y });
        }
        // Replaces the position and outer radius that ReadLocals stored; the inner radius stays.
        // Points are appended, so a second shape for the same record extends its outline and the
        // centre is worked out again over the whole of it.
        PolygonGetCentreRadius(rec->shape, &rec->settings.position, &rec->settings.outerRadiusSq);
    }
    return true;
}

bool Import (Reader & r, Environment * env) {
    uint32_t signature, version;
    if (!r.U32(&signature) || !r.U32(&version) || signature != ENV_CHUNK_SIGNATURE)
        return false;
    if ((version & 0xFFFF) != ENV_CHUNK_VERSION)
        return false;
    for (unsigned i = 0; i < POOLS; ++i) {
        // The low half of the version must match exactly, while a nonzero high half selects the
        // longer sky entry.
        r.entryBytes[i] = i == POOL_SKY ? (version >> 16 ? SKY_BYTES_LONG : SKY_BYTES_SHORT) : POOL_ENTRY_BYTES[i];
        if (!ReadCounted(r, i, r.entryBytes[i], &r.pools[i].count))
            return false;
        // Only the start of the pool is noted here. Entries are decoded when a record refers to
        // them, so the pools must come before the records.
        r.pools[i].entries = r.at;
        r.Skip((uint64_t)r.pools[i].count * r.entryBytes[i]);
    }
    if (!ReadGlobal(r, env) || !ReadLocals(r, env) || !ReadTags(r, env))
        return false;
    // The shapes are optional, so their tag is only probed. The position is restored either way:
    // ReadShapes reads the tag again itself, and without shapes the end tag has to be read from
    // the same place.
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

// Returns a new environment that the caller owns, or null if any part of the data is rejected; a
// partly filled one is freed here.
Environment * EnvDataImport (unsigned bytes, const void * data, const wchar_t names[]) {
    Reader r;
    r.at = static_cast<const uint8_t *>(data);
    // Null data gives an empty range whatever bytes says, so the first read fails and the import
    // returns null.
    r.end = r.at + (data ? bytes : 0);
    // The names lie back to back, each with its terminator, and an empty one ends the list. "a"
    // followed by "bc" become indices 0 and 1.
    for (const wchar_t * name = names; name && *name; name += StrLen(name) + 1)
        r.names.ArrayAdd(name);
    Environment * env = new (MemAlloc(sizeof(Environment), MEM_FLAG_ZERO, __FILE__, __LINE__)) Environment();
    if (!Import(r, env)) {
        IEnvFree(env);
        return nullptr;
    }
    return env;
}
