/*
 * Parses a map's cube map chunk into a table of positioned textures and answers lookups against
 * it. Import walks the chunk with a bounds-checked reader and hands each sample's image bytes to
 * DecodeSample, which gives a solid cube when they can't be used, so one bad image doesn't reject
 * the map. A framing or header error does reject it, and CubeMapDataImport then destroys the
 * partly filled table. Lookups by point lend out a handle the table keeps, while the global lookup
 * gives the caller one of its own.
 */
#include "engine/map/cubemap/cubemap.h"

#include "engine/map/map.h"
#include "engine/map/services/mschunk.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexcube.h"

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/services/recread.h"

#include <new>

namespace {

// Size, x, y, z and flags at 4 bytes each. With 59 bytes left a count of 3 is refused, since 59 /
// 20 gives 2.
constexpr unsigned CUBEMAP_SAMPLE_HEADER_BYTES = 20;
constexpr uint32_t CUBEMAP_COLOR_FAILED = 0xFFFFFFFF;
constexpr uint32_t CUBEMAP_COLOR_FALLBACK = 0xFF808080;

HGrTextureCube DecodeSample (unsigned bytes, const uint8_t * data) {
    void ** bits = nullptr;
    uint32_t format = 0;
    GrDims dims{};
    unsigned levels = 0;
    // A cube texture's faces are powers of two from 4 x 4: the sample's
    // size is read before its faces are.
    if (GrImageLoadCube(bytes, data, nullptr, nullptr, &dims, nullptr)) {
        if (dims.x >= 4 && dims.y >= 4 && MathIsPow2(dims.x) && MathIsPow2(dims.y)) {
            // The second call decodes the faces; the texture then takes ownership of bits, so they
            // are not freed here.
            if (GrImageLoadCube(bytes, data, &bits, &format, &dims, &levels))
                return GrTextureCubeCreate({ bits, format, dims, levels, GR_TEXTURE_TRANSFER_OWNERSHIP });
        } else {
            LogMsg(2, "CubeMap sample of %u x %u refused: a cube texture is a power of two from 4 x 4", dims.x, dims.y);
        }
    }
    LogMsg(2, "Failed to load cubeMap sample cube texture data.");
    return GrTextureCubeCreateSolid(&CUBEMAP_COLOR_FAILED, 0);
}

// On false, samples added so far stay in cubeMaps with their textures, and the caller must destroy
// it.
bool Import (CubeMaps * cubeMaps, unsigned bytes, const uint8_t * at) {
    RecordReader r = { at, at + bytes };
    uint32_t signature, version;
    uint16_t count;
    if (!r.U32(&signature) || !r.U32(&version) || signature != CUBEMAP_CHUNK_SIGNATURE || version != CUBEMAP_CHUNK_VERSION)
        return false;
    if (!MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, 0, nullptr) || !r.U16(&count))
        return false;
    // Every sample has its header: the count is checked before the table grows.
    if (r.Left() / CUBEMAP_SAMPLE_HEADER_BYTES < count)
        return false;
    TArray<CubeMapSample> & samples = cubeMaps->samples;
    samples.ArrayGrow(samples.Count() + count, samples.Count());
    for (unsigned i = 0; i < count; ++i) {
        uint32_t size, flags;
        float x, y, z;
        if (!(r.U32(&size) && r.F32(&x) && r.F32(&y) && r.F32(&z) && r.U32(&flags)))
            return false;
        // The start is kept before Skip moves past the image, so the next header is found by size
        // whatever the decoder makes of these bytes.
        const uint8_t * sample = r.at;
        if (!r.Skip(size))
            return false;
        samples.ArrayAdd({ x, y, z, DecodeSample(size, sample), flags });
    }
    return MsChunkRead(MAP_STAGE_STRIP, &r.at, r.end, 255, nullptr);
}

} // namespace

CubeMaps * CubeMapCreate () {
    return new (MemAlloc(sizeof(CubeMaps), 0, __FILE__, __LINE__)) CubeMaps();
}

CubeMaps * CubeMapDataImport (unsigned bytes, const void * data, const wchar_t[]) {
    CubeMaps * cubeMaps = CubeMapCreate();
    if (!data || !Import(cubeMaps, bytes, static_cast<const uint8_t *>(data))) {
        CubeMapDestroy(cubeMaps);
        return nullptr;
    }
    return cubeMaps;
}

void CubeMapDestroy (CubeMaps * cubeMaps) {
    ASSERT(cubeMaps);
    for (const CubeMapSample & sample : cubeMaps->samples)
        HandleCloseSafe(sample.texture);
    HandleCloseSafe(cubeMaps->fallback);
    // Placement new in CubeMapCreate pairs with this explicit destructor call, which must come
    // before the memory is freed.
    cubeMaps->~CubeMaps();
    MemFree(cubeMaps);
}

HGrTextureCube CubeMapFindNearest (CubeMaps * cubeMaps, const MathVec3 & point) {
    ASSERT(cubeMaps);
    const CubeMapSample * best = nullptr;
    float bestDist = 0;
    for (const CubeMapSample & sample : cubeMaps->samples) {
        const float dx = sample.x - point.x;
        const float dy = sample.y - point.y;
        const float dz = sample.z - point.z;
        // Squared distance orders the samples as the true distance would, without a square root.
        const float dist = dx * dx + dy * dy + dz * dz;
        if (!best || dist < bestDist) {
            best = &sample;
            bestDist = dist;
        }
    }
    if (best)
        return best->texture;
    if (!cubeMaps->fallback)
        cubeMaps->fallback = GrTextureCubeCreateSolid(&CUBEMAP_COLOR_FALLBACK, 0);
    return cubeMaps->fallback;
}

HGrTextureCube CubeMapGetGlobal (const CubeMaps * cubeMaps, unsigned index) {
    if (!cubeMaps || index != 1 || !cubeMaps->samples.Count())
        return nullptr;
    const CubeMapSample & first = cubeMaps->samples[0];
    if (!(first.flags & CUBEMAP_FLAG_GLOBAL))
        return nullptr;
    // The caller closes this handle; CubeMapDestroy closes the table's own.
    return reinterpret_cast<HGrTextureCube>(HandleDuplicate(first.texture));
}
