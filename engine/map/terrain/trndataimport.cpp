/*
 * Builds a terrain record from a block of tagged binary sections plus a list of texture names. A
 * table of import steps runs in order over one shared cursor, each step checking its section,
 * advancing the cursor and storing its result through a shared context. The header step creates
 * the record, and the steps after it write into that record without testing it for null. Once the
 * sections are in, the names are copied and the lighting, shine and textures are handed to the
 * texturing state. The first failure ends the import, destroys a record already made and yields
 * null.
 */
#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/trntex.h"

#include "engine/map/services/mschunk.h"
#include "engine/map/services/msprogress.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/services/recread.h"

#include <cmath>
#include <cwchar>
#include <vector>

namespace {

// Upper bound for the light elevation, an angle in radians since it goes to std::cos and std::sin.
constexpr float TERRAIN_ELEVATION_MAX = 1.5707963705062866f;
constexpr float TERRAIN_WEIGHT_MIN = 0.01f;

struct TerrainImportContext {
    MapRect rect;
    uint32_t flags;
    const uint8_t * start;
    const uint8_t * end;
    // Null until ImportHeader succeeds; TerrainDataImport destroys it if a later step fails.
    ITerrain::Terrain * terrain;
    // The tile lists stay apart until both are read.
    TArray<uint8_t> tileTypes;
    TArray<uint8_t> tileFlags;
};

// A section of the tag whose body holds at least minBytes; *body and
// *bytes receive it and the cursor moves past it.
bool Section (const uint8_t ** cursor, const uint8_t * end, unsigned tag, unsigned minBytes, const uint8_t ** body, unsigned * bytes) {
    unsigned length = 0;
    // The minimum is a floor, not an exact size: a longer body is accepted and its surplus
    // skipped, because the cursor moves by the stored length. Callers may therefore read minBytes
    // from the body without further checks.
    if (!MsChunkRead(MAP_STAGE_BLOAT, cursor, end, tag, &length) || length < minBytes)
        return false;
    *body = *cursor;
    *bytes = length;
    *cursor += length;
    return true;
}

// Usable only after ImportHeader, which sets the record's dims.
unsigned Samples (const TerrainImportContext & ctx) {
    return ctx.terrain->dims[0] * ctx.terrain->dims[1];
}

// Unlike the later steps, this reads eight raw bytes with no tag or length. The cursor moves only
// when both values match.
bool ImportSignature (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext *) {
    RecordReader r = { *cursor, end };
    uint32_t signature, version;
    if (!r.U32(&signature) || !r.U32(&version) || signature != TERRAIN_DATA_SIGNATURE || version != TERRAIN_DATA_VERSION)
        return false;
    *cursor = r.at;
    return true;
}

bool ImportHeader (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext * ctx) {
    const uint8_t * body;
    unsigned bytes;
    if (!Section(cursor, end, 0, 26, &body, &bytes))
        return false;
    // The section holds the 26 bytes read here.
    RecordReader r = { body, body + bytes };
    uint32_t w, h;
    float viewRange, elevation, ambient, diffuse;
    uint16_t tint;
    if (!(r.U32(&w) && r.U32(&h) && r.F32(&viewRange) && r.F32(&elevation) && r.U16(&tint) && r.F32(&ambient) && r.F32(&diffuse)))
        return false;
    // Whole chunks are required: 64 x 96 passes, while 48 x 32 fails because 48 % 32 is 16.
    if (!w || !h || w % TERRAIN_CHUNK_SIZE || h % TERRAIN_CHUNK_SIZE || w > TERRAIN_DIMS_MAX || h > TERRAIN_DIMS_MAX) {
        LogMsg(2, "Terrain: dims %u x %u are not multiples of 32 from 32 to %u", w, h, TERRAIN_DIMS_MAX);
        return false;
    }
    // The elevation test is written as a negated range so that a NaN, which fails both
    // comparisons, is rejected too.
    if (!std::isfinite(viewRange) || viewRange < 0.0f || !(elevation >= 0.0f && elevation <= TERRAIN_ELEVATION_MAX)) {
        LogMsg(2, "Terrain: view range %f or light elevation %f out of range", (double)viewRange, (double)elevation);
        return false;
    }
    // The record is as large as the file says; it is made only when the
    // height and tile id sections that follow can fill it (a tag and a
    // length, then four bytes and one byte a sample).
    const uint64_t needed = 2 * 5 + (uint64_t)w * h * 5;
    // Section has already moved the cursor past the header, so this measures only what follows it.
    // For 32 x 32 samples the need is 10 + 1024 * 5 = 5130 bytes. Checking first keeps a tiny file
    // with large dims from causing a large allocation.
    if ((uint64_t)(end - *cursor) < needed) {
        LogMsg(2, "Terrain: dims %u x %u need %llu bytes of heights and tile ids, the data holds %u", w, h, (unsigned long long)needed, (unsigned)(end - *cursor));
        return false;
    }
    ITerrain::Terrain * terrain = TerrainRecordCreate(ctx->rect, ctx->flags, w, h);
    // Stored in the context at once, so that the caller can destroy the record whichever later
    // step fails.
    ctx->terrain = terrain;
    ITerrain::Lighting & light = terrain->lighting;
    light.viewRange = viewRange;
    TerrainSetViewRange(terrain, viewRange);
    // A NaN compares false and so also becomes the minimum, as it does for diffuse below.
    light.ambient = ambient > TERRAIN_WEIGHT_MIN ? ambient : TERRAIN_WEIGHT_MIN;
    light.elevation = elevation;
    light.tint = tint;
    light.diffuse = diffuse > TERRAIN_WEIGHT_MIN ? diffuse : TERRAIN_WEIGHT_MIN;
    return true;
}

bool ImportHeights (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext * ctx) {
    const uint8_t * body;
    unsigned bytes;
    // Four bytes a sample, so a 32 x 32 terrain needs at least 4096.
    if (!Section(cursor, end, 1, Samples(*ctx) * 4, &body, &bytes))
        return false;
    TerrainMapLoadHeights(&ctx->terrain->mapMgr, body);
    return true;
}

bool ImportTileIds (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext * ctx) {
    const uint8_t * body;
    unsigned bytes;
    if (!Section(cursor, end, 2, Samples(*ctx), &body, &bytes))
        return false;
    TerrainMapLoadBytes(&ctx->terrain->mapMgr, &ctx->terrain->mapMgr.tileIds, body);
    return true;
}

// A count byte and that many bytes.
bool ImportList (const uint8_t ** cursor, const uint8_t * end, unsigned tag, TArray<uint8_t> * list) {
    const uint8_t * body;
    unsigned bytes;
    // body[0] is read only after Section has guaranteed one byte. A count of 3 needs four bytes in
    // all; a count of 0 is valid and gives an empty list.
    if (!Section(cursor, end, tag, 1, &body, &bytes) || bytes < 1u + body[0])
        return false;
    list->ArrayAssign(body + 1, body[0]);
    return true;
}

bool ImportTileTypes (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext * ctx) {
    return ImportList(cursor, end, 4, &ctx->tileTypes);
}

bool ImportTileFlags (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext * ctx) {
    if (!ImportList(cursor, end, 5, &ctx->tileFlags))
        return false;
    // The shorter list decides the tile count.
    unsigned count = ctx->tileTypes.Count();
    // A mismatch is logged but does not fail the import: 5 types with 3 flags give 3 tiles. This
    // step must follow ImportTileTypes, whose list it pairs with its own.
    if (ctx->tileFlags.Count() != count) {
        LogMsg(2, "Terrain: %u tile types but %u tile flags", count, ctx->tileFlags.Count());
        if (ctx->tileFlags.Count() < count)
            count = ctx->tileFlags.Count();
    }
    // A count of 0 still leaves the map with one default tile.
    TerrainMapSetTiles(&ctx->terrain->mapMgr, count, ctx->tileTypes.Ptr(), ctx->tileFlags.Ptr());
    return true;
}

bool ImportVariation (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext * ctx) {
    const uint8_t * body;
    unsigned bytes;
    // One byte covers four samples; the dims are multiples of 32, so the division is exact, and 32
    // x 32 samples need 256 bytes.
    if (!Section(cursor, end, 3, Samples(*ctx) / 4, &body, &bytes))
        return false;
    TerrainMapLoadVariation(&ctx->terrain->mapMgr, body);
    return true;
}

bool ImportIntensity (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext * ctx) {
    const uint8_t * body;
    unsigned bytes;
    if (!Section(cursor, end, 9, Samples(*ctx), &body, &bytes))
        return false;
    TerrainMapLoadBytes(&ctx->terrain->mapMgr, &ctx->terrain->mapMgr.intensity, body);
    return true;
}

bool ImportShadows (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext * ctx) {
    const uint8_t * body;
    unsigned bytes;
    // No minimum is set here because the size depends on each chunk's compressed length;
    // TerrainShadowRead checks the bounds chunk by chunk.
    if (!Section(cursor, end, 7, 0, &body, &bytes))
        return false;
    const uint8_t * p = body;
    if (!TerrainShadowRead(&ctx->terrain->mapMgr.shadows, &p, body + bytes)) {
        LogMsg(2, "Terrain: shadow section of %u bytes does not hold its chunks", bytes);
        return false;
    }
    return true;
}

bool ImportShine (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext * ctx) {
    // The shine section is optional. The tag is peeked without moving the cursor, and when it
    // differs the defaults in Lighting stay and ImportEnd sees the same position. Tag 3 also marks
    // the variation section, so only the position in the sequence tells the two apart.
    if (*cursor >= end || **cursor != 3)
        return true;
    const uint8_t * body;
    unsigned bytes;
    if (!Section(cursor, end, 3, 17, &body, &bytes))
        return false;
    // A byte the shine does not use, then its four values.
    ITerrain::Lighting & light = ctx->terrain->lighting;
    RecordReader r = { body, body + bytes };
    return r.Skip(1) && r.F32(&light.normalScale) && r.F32(&light.shineHeight) && r.F32(&light.shineScale) && r.F32(&light.shineStrength);
}

// Data that stops before the closing tag fails the import, even when every earlier section was
// read.
bool ImportEnd (const uint8_t ** cursor, const uint8_t * end, TerrainImportContext *) {
    const uint8_t * body;
    unsigned bytes;
    return Section(cursor, end, 255, 0, &body, &bytes);
}

struct Importer {
    bool (*proc)(const uint8_t ** cursor, const uint8_t * end, TerrainImportContext * ctx);
    float cost;
};

// The order is that of the sections in the data, since each step expects its own tag at the
// cursor. Moving a row breaks the import, and a step placed before ImportHeader would have no
// record to write to.
const Importer s_importers[] = {
    { ImportSignature, 0.04f },
    { ImportHeader, 0.10f },
    { ImportHeights, 0.10f },
    { ImportTileIds, 0.10f },
    { ImportTileTypes, 0.10f },
    { ImportTileFlags, 0.10f },
    { ImportVariation, 0.10f },
    { ImportIntensity, 0.12f },
    { ImportShadows, 0.12f },
    { ImportShine, 0.04f },
    { ImportEnd, 0.12f },
};

// Copies the dependency names: the shine texture (with its load flag),
// then one tile texture per tile id.
bool ApplyNames (ITerrain::Terrain * terrain, const wchar_t names[]) {
    // The names are NUL-terminated strings laid end to end, closed by an empty one. With the shine
    // flag set, "s", "a", "b" give shine texture "s" and two tile textures; without it, all three
    // are tile textures.
    const wchar_t * name = names;
    if ((terrain->flags & TERRAIN_FLAG_SHINE_TEXTURE) && *name) {
        const unsigned n = (unsigned)std::wcslen(name) + 1;
        terrain->shineTexture.ArrayAssign(name, n);
        name += n;
    }
    terrain->tileTextureNames.ArraySetCount(0);
    terrain->tileTextureCount = 0;
    for (; *name; name += std::wcslen(name) + 1) {
        // Tested before appending, so exactly TERRAIN_TILES_MAX names are accepted and one more
        // fails the import.
        if (terrain->tileTextureCount == TERRAIN_TILES_MAX) {
            LogMsg(2, "Terrain: more than %u tile textures", TERRAIN_TILES_MAX);
            return false;
        }
        terrain->tileTextureNames.ArrayAppend(name, (unsigned)std::wcslen(name) + 1);
        ++terrain->tileTextureCount;
    }
    return true;
}

// The imported lighting, shine and tile textures go to the texturing
// state; the preferences apply.
bool ApplyTexturing (ITerrain::Terrain * terrain) {
    ITerrain::TexState & tex = *terrain->tex;
    const ITerrain::Lighting & light = terrain->lighting;
    tex.altMaterials = light.altMaterials ? 1 : 0;
    tex.ambient = light.ambient;
    tex.diffuse = light.diffuse;
    // The 16-bit tint fills both halves: 0x1234 becomes 0x12341234.
    tex.tint = (uint32_t)light.tint << 16 | light.tint;
    tex.elevation = light.elevation;
    // A unit vector in the x-z plane; elevation 0 gives (1, 0, 0).
    tex.lightDir = { std::cos(light.elevation), 0.0f, std::sin(light.elevation) };
    TerrainSetShine(terrain, terrain->shineTexture.Count() ? terrain->shineTexture.Ptr() : nullptr, light.shineStrength, light.shineScale, light.normalScale, light.shineHeight);
    std::vector<const wchar_t *> names;
    // The loop stops on the count because the closing empty string was not copied, so the stored
    // names have no end mark. The pointers refer into tileTextureNames and hold only while that
    // array is unchanged.
    for (const wchar_t * name = terrain->tileTextureNames.Ptr(); names.size() < terrain->tileTextureCount; name += std::wcslen(name) + 1)
        names.push_back(name);
    if (!TerrainSetTileTextures(terrain, (unsigned)names.size(), names.data()))
        return false;
    TerrainApplyPrefs(terrain);
    return true;
}

} // namespace

// On success the caller receives the record. Empty data is allowed by the assertion but returns
// null, as the signature cannot be read.
ITerrain::Terrain * TerrainDataImport (const MapRect & rect, uint32_t flags, unsigned bytes, const void * data, const wchar_t names[], MsProgress * progress) {
    ASSERT(!bytes || data);
    ASSERT(names && progress);
    TerrainImportContext ctx;
    ctx.rect = rect;
    ctx.flags = flags;
    ctx.start = static_cast<const uint8_t *>(data);
    ctx.end = ctx.start + bytes;
    ctx.terrain = nullptr;
    const uint8_t * cursor = ctx.start;
    bool ok = true;
    for (const Importer & importer : s_importers) {
        progress->Push(importer.cost);
        ok = importer.proc(&cursor, ctx.end, &ctx);
        // Popped before the result is tested, so Push and Pop stay paired on failure.
        progress->Pop();
        if (!ok)
            break;
    }
    // ApplyNames must come first, because ApplyTexturing reads the names it stores.
    if (ok)
        ok = ApplyNames(ctx.terrain, names) && ApplyTexturing(ctx.terrain);
    if (!ok) {
        if (ctx.terrain)
            TerrainDestroy(ctx.terrain);
        return nullptr;
    }
    return ctx.terrain;
}
