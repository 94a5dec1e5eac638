/*
 * Turns a stripped terrain payload into the bloated form the importer reads, by running a fixed
 * list of converters over one input cursor and one output buffer. The header converter stores the
 * dims and elevation in a shared context, and the later ones size their sections from them. The
 * intensity section has no input at all: it is computed from the heights already written to the
 * output. If a converter fails, the whole run stops and the output is cut back to its former
 * length.
 */
#include "engine/map/terrain/trnlocal.h"

#include "engine/map/services/mschunk.h"
#include "engine/map/services/msprogress.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <cmath>
#include <cstring>

namespace {

struct TerrainBloatContext {
    uint32_t dims[2];
    MapRect rect;
    float elevation;
    // An offset and not a pointer, because the buffer may move as later sections are appended.
    unsigned heightsAt; // offset of the heights body in the output
};

void Put (TArray<uint8_t> * out, const void * data, unsigned bytes) {
    out->ArrayAppend(static_cast<const uint8_t *>(data), bytes);
}

void PutU32 (TArray<uint8_t> * out, uint32_t v) {
    Put(out, &v, 4);
}

void PutF32 (TArray<uint8_t> * out, float v) {
    Put(out, &v, 4);
}

// Stripped sections carry a tag but no length, so each converter has to work out or check its own
// size. The cursor then stands on the body.
bool Tag (const uint8_t ** cursor, const uint8_t * end, unsigned tag) {
    return MsChunkRead(MAP_STAGE_STRIP, cursor, end, tag, nullptr);
}

unsigned Samples (const TerrainBloatContext & ctx) {
    return ctx.dims[0] * ctx.dims[1];
}

bool BloatSignature (const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext *, TArray<uint8_t> * out) {
    uint32_t v[2];
    if (end - *cursor < 8)
        return false;
    std::memcpy(v, *cursor, 8);
    if (v[0] != TERRAIN_DATA_SIGNATURE || v[1] != TERRAIN_DATA_VERSION)
        return false;
    *cursor += 8;
    Put(out, v, 8);
    return true;
}

bool BloatHeader (const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext * ctx, TArray<uint8_t> * out) {
    if (!Tag(cursor, end, 0) || end - *cursor < 9)
        return false;
    const uint8_t * p = *cursor;
    uint32_t word;
    std::memcpy(&word, p, 4);
    // Bits 6-7 have to be 10 and the second byte has to equal the cell spacing, so a payload made
    // for another spacing is refused.
    if ((word & 0xC0) != 0x80 || ((word >> 8) & 0xFF) != (uint32_t)TERRAIN_XY_DIST)
        return false;
    // The top byte holds the width in chunks less one and the byte below it the height: 31 and 63
    // give 1024 x 2048 cells. A zero dimension therefore cannot occur.
    const uint32_t w = ((word >> 24) + 1) * TERRAIN_CHUNK_SIZE;
    const uint32_t h = (((word >> 16) & 0xFF) + 1) * TERRAIN_CHUNK_SIZE;
    // The dims are checked here, before any buffer grows for them.
    if (w > TERRAIN_DIMS_MAX || h > TERRAIN_DIMS_MAX || (float)w * TERRAIN_XY_DIST != ctx->rect.x1 - ctx->rect.x0 || (float)h * TERRAIN_XY_DIST != ctx->rect.y1 - ctx->rect.y0) {
        LogMsg(2, "Terrain: stripped dims %u x %u do not fit the map rectangle (%f, %f, %f, %f)", w, h, (double)ctx->rect.x0, (double)ctx->rect.y0, (double)ctx->rect.x1, (double)ctx->rect.y1);
        return false;
    }
    // The low six bits hold the view range in units of TERRAIN_CHUNK_DIMS.
    const float viewRange = (float)(word & 0x3F) * TERRAIN_CHUNK_DIMS;
    // 45720 is 254 * 180 and 282.743 is 90 pi, so bytes 0 to 254 span 0 to pi/2. Byte 255 lands
    // just above pi/2; it is not refused here but by the importer.
    const float elevation = (float)((double)p[4] * 282.74334716796875 / 45720.0);
    uint16_t tint;
    std::memcpy(&tint, p + 5, 2);
    // The weights map bytes 0 to 255 onto 0 to 2.
    const float ambient = (float)p[7] * 2.0f / 255.0f;
    const float diffuse = (float)p[8] * 2.0f / 255.0f;
    *cursor += 9;
    // Set before the later converters run, as they take their section sizes from these dims.
    ctx->dims[0] = w;
    ctx->dims[1] = h;
    ctx->elevation = elevation;
    unsigned pos;
    // The body is 26 bytes: four 4-byte values, the 2-byte tint and two floats. The length has to
    // change with the fields written below.
    MsChunkWriteBegin(MAP_STAGE_BLOAT, 0, 26, &pos, out);
    PutU32(out, w);
    PutU32(out, h);
    PutF32(out, viewRange);
    PutF32(out, elevation);
    Put(out, &tint, 2);
    PutF32(out, ambient);
    PutF32(out, diffuse);
    return true;
}

bool BloatHeights (const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext * ctx, TArray<uint8_t> * out) {
    if (!Tag(cursor, end, 1))
        return false;
    const unsigned samples = Samples(*ctx);
    // The tile ids and the variation map behind the heights are copied at
    // one and a quarter bytes a sample: a payload too short for them is
    // refused before the heights' W x H x 4 bytes are grown.
    const uint64_t needed = (uint64_t)samples + samples / 4;
    if ((uint64_t)(end - *cursor) < needed) {
        LogMsg(2, "Terrain: stripped dims %u x %u need %llu bytes of tile ids and variation, the payload holds %u", ctx->dims[0], ctx->dims[1], (unsigned long long)needed, (unsigned)(end - *cursor));
        return false;
    }
    unsigned pos;
    MsChunkWriteBegin(MAP_STAGE_BLOAT, 1, samples * 4, &pos, out);
    ctx->heightsAt = out->Count();
    out->ArraySetCount(out->Count() + samples * 4);
    // One reader serves all the chunks, each going on where the one before stopped. The cursor
    // moves only after the last, by the bytes used, so the next tag is looked for there.
    TerrainBitReader reader;
    TerrainBitReaderInit(&reader, *cursor, (unsigned)(end - *cursor));
    const unsigned chunks = samples / (TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE);
    float heights[TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE];
    for (unsigned chunk = 0; chunk < chunks; ++chunk) {
        if (!TerrainHeightDecodeChunk(&reader, heights)) {
            LogMsg(2, "Terrain: heights of chunk %u do not decode", chunk);
            return false;
        }
        // The heights stay in chunk order, one block of 32 x 32 samples after another, and not in
        // rows across the map. BloatIntensity depends on this.
        std::memcpy(out->Ptr() + ctx->heightsAt + chunk * sizeof(heights), heights, sizeof(heights));
    }
    *cursor += TerrainBitReaderBytesUsed(reader);
    return true;
}

// A stripped section copied whole; false when the payload is too short.
bool Copy (const uint8_t ** cursor, const uint8_t * end, unsigned tag, unsigned bytes, TArray<uint8_t> * out) {
    // The tag is read first, so the length test covers the body alone.
    if (!Tag(cursor, end, tag) || (unsigned)(end - *cursor) < bytes)
        return false;
    MsChunkWriteBegin(MAP_STAGE_BLOAT, tag, bytes, nullptr, out);
    Put(out, *cursor, bytes);
    *cursor += bytes;
    return true;
}

bool BloatTileIds (const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext * ctx, TArray<uint8_t> * out) {
    return Copy(cursor, end, 2, Samples(*ctx), out);
}

// A bit-packed byte list: 8-bit count, 3-bit width (1 to 7), the values.
// An empty list is written as the count byte 0.
bool BloatList (const uint8_t ** cursor, const uint8_t * end, unsigned tag, TArray<uint8_t> * out) {
    if (!Tag(cursor, end, tag) || *cursor >= end)
        return false;
    const unsigned left = (unsigned)(end - *cursor);
    TerrainBitReader reader;
    TerrainBitReaderInit(&reader, *cursor, left);
    const unsigned n = TerrainBitReaderRead(&reader, 8);
    uint8_t values[TERRAIN_TILES_MAX];
    // An empty list has no width field, so just the count byte is consumed.
    unsigned used = 1;
    if (n) {
        const unsigned width = TerrainBitReaderRead(&reader, 3);
        // Adding 18 covers the 11 bits of count and width plus 7 for rounding up, so this is the
        // same size as used below. It is tested before the values are read.
        if (!width || (width * n + 18) / 8 > left)
            return false;
        for (unsigned i = 0; i < n; ++i)
            values[i] = (uint8_t)TerrainBitReaderRead(&reader, width);
        used = (11 + width * n + 7) / 8;
    }
    *cursor += used;
    MsChunkWriteBegin(MAP_STAGE_BLOAT, tag, n + 1, nullptr, out);
    const uint8_t count = (uint8_t)n;
    Put(out, &count, 1);
    Put(out, values, n);
    return true;
}

bool BloatTileTypes (const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext *, TArray<uint8_t> * out) {
    return BloatList(cursor, end, 4, out);
}

bool BloatTileFlags (const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext *, TArray<uint8_t> * out) {
    return BloatList(cursor, end, 5, out);
}

bool BloatVariation (const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext * ctx, TArray<uint8_t> * out) {
    return Copy(cursor, end, 3, Samples(*ctx) / 4, out);
}

// Leaves the cursor alone. The heights are put into rows, because the light of a sample needs its
// neighbours across chunk borders, and the result goes back into chunk order.
bool BloatIntensity (const uint8_t **, const uint8_t *, TerrainBloatContext * ctx, TArray<uint8_t> * out) {
    const unsigned w = ctx->dims[0];
    const unsigned h = ctx->dims[1];
    const unsigned samples = w * h;
    const unsigned gx = w / TERRAIN_CHUNK_SIZE;
    const unsigned chunkSamples = TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE;
    TArray<float> rows;
    rows.ArraySetCount(samples);
    // Valid only while the output does not grow; the section for the result is therefore begun
    // after this loop is done with it.
    const auto * chunked = reinterpret_cast<const float *>(out->Ptr() + ctx->heightsAt);
    for (unsigned i = 0; i < samples; ++i) {
        const unsigned chunk = i / chunkSamples;
        const unsigned in = i % chunkSamples;
        // On a map 64 cells wide, sample 1067 is chunk 1, inner index 43: x = 32 + 11 = 43 and y =
        // 1.
        const unsigned x = (chunk % gx) * TERRAIN_CHUNK_SIZE + in % TERRAIN_CHUNK_SIZE;
        const unsigned y = (chunk / gx) * TERRAIN_CHUNK_SIZE + in / TERRAIN_CHUNK_SIZE;
        // Copied as bytes, since the heights start wherever the sections before them end, which
        // need not suit a float.
        std::memcpy(&rows[y * w + x], &chunked[i], 4);
    }
    TArray<uint8_t> light;
    light.ArraySetCount(samples);
    TerrainIntensityCompute(w, h, { std::cos(ctx->elevation), 0.0f, std::sin(ctx->elevation) }, rows.Ptr(), light.Ptr());
    MsChunkWriteBegin(MAP_STAGE_BLOAT, 9, samples, nullptr, out);
    const unsigned at = out->Count();
    out->ArraySetCount(at + samples);
    // The same mapping as above, now used to read from rows and write in chunk order.
    for (unsigned i = 0; i < samples; ++i) {
        const unsigned chunk = i / chunkSamples;
        const unsigned in = i % chunkSamples;
        const unsigned x = (chunk % gx) * TERRAIN_CHUNK_SIZE + in % TERRAIN_CHUNK_SIZE;
        const unsigned y = (chunk / gx) * TERRAIN_CHUNK_SIZE + in / TERRAIN_CHUNK_SIZE;
        (*out)[at + i] = light[y * w + x];
    }
    return true;
}

bool BloatShadows (const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext * ctx, TArray<uint8_t> * out) {
    if (!Tag(cursor, end, 7))
        return false;
    // The shadows are read into a store and written out anew, not copied, so data that does not
    // parse for these dims is refused here.
    ITerrain::ShadowStore store;
    TerrainShadowInit(&store, ctx->dims[0] / TERRAIN_CHUNK_SIZE, ctx->dims[1] / TERRAIN_CHUNK_SIZE);
    if (!TerrainShadowRead(&store, cursor, end)) {
        LogMsg(2, "Terrain: stripped shadows do not fit the payload");
        return false;
    }
    unsigned pos;
    // The size is unknown until the store has been written, so the length starts at 0 and
    // MsChunkWriteEnd completes it through pos.
    MsChunkWriteBegin(MAP_STAGE_BLOAT, 7, 0, &pos, out);
    TerrainShadowWrite(store, out);
    MsChunkWriteEnd(MAP_STAGE_BLOAT, pos, out);
    return true;
}

bool BloatShine (const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext *, TArray<uint8_t> * out) {
    // The section is optional: when the next byte is not its tag, nothing is consumed and the step
    // succeeds. Tag 3 also marks the variation map, and only the position in the sequence tells
    // the two apart.
    if (*cursor >= end || **cursor != 3)
        return true;
    return Copy(cursor, end, 3, 17, out);
}

bool BloatEnd (const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext *, TArray<uint8_t> * out) {
    if (!Tag(cursor, end, 255))
        return false;
    MsChunkWriteBegin(MAP_STAGE_BLOAT, 255, 0, nullptr, out);
    return true;
}

// One step of the conversion. cost is the share of progress pushed while the step runs.
struct Converter {
    bool (*proc)(const uint8_t ** cursor, const uint8_t * end, TerrainBloatContext * ctx, TArray<uint8_t> * out);
    float cost;
};

// The order is the order of sections in the payload and also one of need: the header has to come
// before whatever uses the dims, and the heights before the intensity.
const Converter s_converters[] = {
    { BloatSignature, 0.04f },
    { BloatHeader, 0.10f },
    { BloatHeights, 0.10f },
    { BloatTileIds, 0.10f },
    { BloatTileTypes, 0.10f },
    { BloatTileFlags, 0.10f },
    { BloatVariation, 0.10f },
    { BloatIntensity, 0.10f },
    { BloatShadows, 0.10f },
    { BloatShine, 0.04f },
    { BloatEnd, 0.04f },
};

} // namespace

// Averages the unit normals of the four triangles that meet at a sample and lights the result.
// heights and out both hold w * h entries in rows.
void TerrainIntensityCompute (uint32_t w, uint32_t h, const MathVec3 & light, const float heights[], uint8_t out[]) {
    const float d = TERRAIN_XY_DIST;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const float hc = heights[y * w + x];
            // A neighbour off the map takes the sample's own height, so the ground counts as level
            // across the edge.
            const MathVec3 n = { 0.0f, -d, y ? heights[(y - 1) * w + x] : hc };
            const MathVec3 wp = { -d, 0.0f, x ? heights[y * w + x - 1] : hc };
            const MathVec3 c = { 0.0f, 0.0f, hc };
            const MathVec3 e = { d, 0.0f, x + 1 < w ? heights[y * w + x + 1] : hc };
            const MathVec3 s = { 0.0f, d, y + 1 < h ? heights[(y + 1) * w + x] : hc };
            const MathVec3 tris[4][3] = { { n, c, wp }, { n, e, c }, { wp, c, s }, { c, e, s } };
            MathVec3 sum = {};
            for (const auto & t : tris) {
                MathVec3 face = MathCross3(MathSub3(t[2], t[1]), MathSub3(t[0], t[1]));
                float len = MathDot3(face, face);
                // MathRSqrt leaves the reciprocal of the length in len, and scaling by it gives a
                // unit vector. Steep faces thus weigh no more than flat ones.
                MathRSqrt(&len);
                sum = MathAdd3(sum, MathScale3(face, len));
            }
            float len = MathDot3(sum, sum);
            MathRSqrt(&len);
            sum = MathScale3(sum, len);
            // The y part of the light is left out, so the light has to lie in the x-z plane, as
            // the one from BloatIntensity does.
            float dot = sum.x * light.x + sum.z * light.z;
            dot = dot < 0.0f ? 0.0f : (dot > 1.0f ? 1.0f : dot);
            // The fourth power keeps most slopes bright: a dot product of 0.5 gives 1 - 0.0625, so
            // 239. Ground facing away from the light gives 0.
            const float dark = 1.0f - dot;
            const float intensity = 1.0f - dark * dark * dark * dark;
            out[y * w + x] = (uint8_t)std::lround(255.0f * intensity);
        }
    }
}

// Appends to whatever the buffer already holds; on failure only the part added here is removed.
// progress may be null, and data may be null when bytes is 0, which then fails at the signature.
bool TerrainDataBloat (const MapBloatState & state, unsigned bytes, const void * data, MsProgress * progress, TArray<uint8_t> * buffer) {
    ASSERT(!bytes || data);
    ASSERT(buffer);
    TerrainBloatContext ctx = {};
    ctx.rect = state.params.rect;
    const auto * cursor = static_cast<const uint8_t *>(data);
    const uint8_t * end = cursor + bytes;
    const unsigned start = buffer->Count();
    for (const Converter & converter : s_converters) {
        if (progress)
            progress->Push(converter.cost);
        const bool ok = converter.proc(&cursor, end, &ctx, buffer);
        // Popped before the result is looked at, so a failing step leaves the progress stack as it
        // found it.
        if (progress)
            progress->Pop();
        if (!ok) {
            buffer->ArrayTruncate(start);
            return false;
        }
    }
    return true;
}
