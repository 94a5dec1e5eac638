/*
 * Fills a map's parameters and its mission, either with defaults or from the bytes of a file
 * chunk. Both imports check a signature and a version byte before they write to their output. The
 * parameter import is strict and leaves its output alone on failure, while the mission import
 * accepts a list cut short and keeps what it has read. The level in the upper bits of the flags
 * also drives a texture mode shared by the whole file, which later calls overwrite.
 */
#include "engine/map/map.h"

#include "base/rtl/mem.h"
#include "base/rtl/str.h"

#include <cmath>

namespace {

// A four-byte signature, one version byte, then the structure as it lies in memory, so a change to
// MapParams changes the file format.
constexpr unsigned MAP_PARAMS_CHUNK_BYTES = 4 + 1 + sizeof(MapParams);
constexpr unsigned MAP_PARAMS_REFUSED_BYTES = 16;

// The texture mode the map asks models to use.
unsigned s_textureMode;

unsigned Level (uint32_t flags) {
    return flags >> MAP_LEVEL_SHIFT;
}

// The finite test turns away NaN and the infinities before the range is compared.
bool CoordValid (float value) {
    return std::isfinite(value) && value >= -MAP_COORD_MAX && value <= MAP_COORD_MAX;
}

} // namespace

// Lays the rectangle around the origin in whole chunks. An odd count puts the extra chunk on the
// positive side: 5 columns run from -2 to 3 chunks.
void MapParamsCreate (MapParams * params, const MathVec2 & dims) {
    const int cx = MathRound(dims.x / CHUNK_DIMS);
    const int cy = MathRound(dims.y / CHUNK_DIMS);
    // The sizes must be exact multiples of CHUNK_DIMS, or rounding would alter the map's extent.
    ASSERT((float)cx * CHUNK_DIMS == dims.x);
    ASSERT((float)cy * CHUNK_DIMS == dims.y);
    *params = {};
    params->rect.x0 = -(float)(cx / 2) * CHUNK_DIMS;
    params->rect.y0 = -(float)(cy / 2) * CHUNK_DIMS;
    params->rect.x1 = (float)(cx - cx / 2) * CHUNK_DIMS;
    params->rect.y1 = (float)(cy - cy / 2) * CHUNK_DIMS;
    params->flags = 3u << MAP_LEVEL_SHIFT;
    s_textureMode = 1;
    params->flags |= MAP_FLAG_HIGH_LEVEL;
}

bool MapParamsImport (MapParams * params, const wchar_t fileName[], unsigned bytes, const void * data) {
    const uint8_t * at = static_cast<const uint8_t *>(data);
    if (!data || bytes == MAP_PARAMS_REFUSED_BYTES || bytes < MAP_PARAMS_CHUNK_BYTES)
        return false;
    uint32_t signature;
    // Fields are copied out because the structure starts at byte 5, where a direct read could be
    // misaligned.
    MemCopy(&signature, at, sizeof(signature));
    if (signature != MAP_PARAMS_SIGNATURE || at[4] != MAP_PARAMS_VERSION)
        return false;
    MapParams read;
    MemCopy(&read, at + 5, sizeof(read));
    // The rectangle is divided by and rounded to cells and chunks
    // everywhere: it must be finite, of positive size and within the
    // rounding range.
    const MapRect & r = read.rect;
    if (!CoordValid(r.x0) || !CoordValid(r.y0) || !CoordValid(r.x1) || !CoordValid(r.y1) || !(r.x1 > r.x0) || !(r.y1 > r.y0))
        return false;
    ASSERT(fileName && fileName[0]);
    *params = read;
    // Level 0 is raised to 1 and resets the texture mode. Other levels leave the mode as it was
    // until MapApplyTextureMode is called.
    if (Level(params->flags) == 0) {
        params->flags |= 1u << MAP_LEVEL_SHIFT;
        s_textureMode = 0;
    }
    if (Level(params->flags) >= 3)
        params->flags |= MAP_FLAG_HIGH_LEVEL;
    // The keys depend on the file name, so the same bytes under another name give other keys. The
    // name must not be empty, since the hash also starts at its second character.
    const uint32_t key = (StrHashI(fileName + 1) * 2) ^ StrHashI(fileName);
    for (uint32_t & k : params->keys)
        k ^= key;
    return true;
}

void MapApplyTextureMode (const MapParams & params) {
    s_textureMode = Level(params.flags) >= 3 ? 1 : 0;
}

void MapClearTextureMode () {
    s_textureMode = 0;
}

unsigned MapGetTextureMode () {
    return s_textureMode;
}

// Appends one start point at the origin to each list without clearing it first.
void MapMissionCreate (MapMission * mission) {
    for (TArray<MapStartPoint> & starts : mission->starts)
        starts.ArrayAdd({ 0, 0, 0, 0 });
    mission->eye = { 0, 0, -7000 };
    mission->target = { 0, 1, 0 };
}

bool MapMissionImport (MapMission * mission, unsigned bytes, const void * data) {
    const uint8_t * at = static_cast<const uint8_t *>(data);
    constexpr unsigned HEADER_BYTES = 5 + 2 * sizeof(MathVec3);
    if (!data || bytes < HEADER_BYTES)
        return false;
    uint32_t signature;
    MemCopy(&signature, at, sizeof(signature));
    if (signature != MAP_MISSION_SIGNATURE || at[4] != MAP_MISSION_VERSION)
        return false;
    MemCopy(&mission->eye, at + 5, sizeof(MathVec3));
    MemCopy(&mission->target, at + 5 + sizeof(MathVec3), sizeof(MathVec3));
    const uint8_t * end = at + bytes;
    at += HEADER_BYTES;
    // The start-point lists are optional: one that does not fit ends the
    // reading.
    for (unsigned type = 0; type < 2; ++type) {
        if (end - at < 2)
            return true;
        uint16_t count;
        MemCopy(&count, at, sizeof(count));
        // Dividing the bytes left avoids an overflowing product. With 28 bytes left, (28 - 2) / 13
        // = 2, so a count of 3 ends the reading.
        if ((unsigned)(end - at - 2) / 13 < count)
            return true;
        at += 2;
        for (unsigned i = 0; i < count; ++i, at += 13) {
            int32_t x, y;
            uint32_t value;
            MemCopy(&x, at, 4);
            MemCopy(&y, at + 4, 4);
            MemCopy(&value, at + 9, 4);
            // The signed byte maps -127 .. 127 to -pi .. pi; -128 lands slightly beyond -pi.
            const float angle = (float)(int8_t)at[8] * 3.1415927f / 127.0f;
            mission->starts[type].ArrayAdd({ (float)x, (float)y, angle, value });
        }
    }
    if (end - at < 2)
        return true;
    uint16_t pairs;
    MemCopy(&pairs, at, sizeof(pairs));
    if ((unsigned)(end - at - 2) / 8 < pairs)
        return true;
    at += 2;
    // The third list holds only x and y, copied bit for bit instead of converted from integers;
    // angle and value stay zero.
    for (unsigned i = 0; i < pairs; ++i, at += 8) {
        MapStartPoint point = {};
        MemCopy(&point.x, at, 4);
        MemCopy(&point.y, at + 4, 4);
        mission->starts[2].ArrayAdd(point);
    }
    return true;
}

void MapMissionGetCamera (const MapMission & mission, MathVec3 * eye, MathVec3 * target) {
    *eye = mission.eye;
    *target = mission.target;
}

// Returns a pointer into the mission's own array, or null when the index is past the end.
const MapStartPoint * MapMissionGetStart (const MapMission & mission, unsigned type, unsigned index) {
    ASSERT(type < MAP_MISSION_START_TYPES);
    const TArray<MapStartPoint> & starts = mission.starts[type];
    return index < starts.Count() ? starts.Ptr() + index : nullptr;
}

unsigned MapMissionGetStartCount (const MapMission & mission, unsigned type) {
    ASSERT(type < MAP_MISSION_START_TYPES);
    return mission.starts[type].Count();
}
