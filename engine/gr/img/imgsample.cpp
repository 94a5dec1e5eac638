// Point sampling of the interpolated alpha of a DXT5 level.
#include "engine/gr/img/imglocal.h"

#include "base/rtl/math.h"

uint32_t ImgSampleAlpha (const void * bits, uint32_t format, const Coord2u * dims, const float uv[2]) {
    if (!bits) {
        ErrAssertFailed("bits", __FILE__, __LINE__);
        return 255;
    }
    if (format != GR_FORMAT_DXT5) {
        ErrAssertFailed("format == GR_FORMAT_DXT5", __FILE__, __LINE__);
        return 255;
    }
    if (!(dims->x && dims->y)) {
        ErrAssertFailed("dims.x && dims.y", __FILE__, __LINE__);
        return 255;
    }
    // Written so that a NaN fails too.
    if (!(uv[0] >= 0 && uv[0] <= 1 && uv[1] >= 0 && uv[1] <= 1)) {
        ErrAssertFailed("uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1", __FILE__, __LINE__);
        return 255;
    }
    uint32_t x = MathFloorPositive(uv[0] * (float)(dims->x - 1));
    uint32_t y = MathFloorPositive(uv[1] * (float)(dims->y - 1));
    uint32_t blocksPerRow = (dims->x + 3) / 4;
    const uint8_t * block = static_cast<const uint8_t *>(bits) + 16 * ((y / 4) * blocksPerRow + x / 4);
    uint32_t t = 4 * (y % 4) + (x % 4);
    uint32_t m = (uint32_t)(ImgDxtInterpIndices(block) >> (3 * t)) & 7;
    uint32_t e0 = block[0], e1 = block[1];
    if (m == 0)
        return e0;
    if (m == 1)
        return e1;
    if (e0 > e1)
        return ((8 - m) * e0 + (m - 1) * e1 + 3) / 7;
    if (m == 6)
        return 0;
    if (m == 7)
        return 255;
    return ((6 - m) * e0 + (m - 1) * e1 + 3) / 5;
}
