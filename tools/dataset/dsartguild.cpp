// The guild cape's art and the coins: the colour swatches (frame,
// highlighted frame and the shape the colours tint), the emblem cells'
// frame, selection and ground, the arrows of the pattern picker and the
// zoom, the cape's cloth, its patterns and their variants, the emblems, and the
// platinum and gold coins of the money displays.
#include "tools/dataset/dsui.h"

#include "tools/dataset/dsfiles.h"

#include "engine/gr/writer/grwriter.h"
#include "zq/const/const.h"
#include "zq/ui/game/controls/colorpick.h"
#include "zq/ui/game/gmgold.h"
#include "zq/ui/game/vendor/vendor.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t CLEAR = 0x00000000;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t FIELD = 0xFF1E2638;
constexpr uint32_t FIELD_DARK = 0xFF121826;
constexpr uint32_t EDGE = 0xFF7C8CAE;
constexpr uint32_t EDGE_LIGHT = 0xFFB8C6E4;
constexpr uint32_t GOLD = 0xFFD8B868;
// The cape's texture, as the composite appearance draws it.
constexpr unsigned CAPE_W = 256, CAPE_H = 128, CAPE_LEVELS = 9;

bool Edge (unsigned x, unsigned y, unsigned side, unsigned width) {
    return x < width || y < width || x + width >= side || y + width >= side;
}

// The swatches, 32 each: the frame, a spare (the frame again), the
// highlighted frame, and the shape: a saturated red whose hue the colours
// turn and whose saturation and value they set.
uint32_t SwatchTexel (unsigned x, unsigned y) {
    const unsigned image = x / 32, cx = x % 32;
    if (image == 3)
        return Edge(cx, y, 32, 3) ? CLEAR : 0xFFD03030;
    if (!Edge(cx, y, 32, 2))
        return CLEAR;
    return image == 2 ? GOLD : EDGE;
}

// The emblem cells, 64 each: the frame (a thin edge), the selection (a
// wide gold edge) and the ground the emblem is drawn on.
uint32_t EmblemLayoutTexel (unsigned x, unsigned y) {
    const unsigned image = x / 64, cx = x % 64;
    switch (image) {
        case 0:
            return Edge(cx, y, 64, 2) ? EDGE : CLEAR;
        case 1:
            return Edge(cx, y, 64, 5) ? GOLD : CLEAR;
        case 2:
            return Edge(cx, y, 64, 2) ? FIELD_DARK : FIELD;
        default:
            return CLEAR;
    }
}

// The arrows, 21 each and six a row, a pair for each (not pushed, then
// pushed): two heads to the left, one to the left, one to the right, two
// to the right, and a magnifier for the zoom. Pushed, the button darkens
// and its mark moves a texel down and right.
bool ArrowMark (unsigned pair, int u, int v) {
    // A head pointing left with its tip at x0, or right with its tip at x0.
    const auto left = [] (int x0, int x, int y) { return x >= x0 && x < x0 + 6 && std::abs(y - 10) <= x - x0; };
    const auto right = [] (int x0, int x, int y) { return x <= x0 && x > x0 - 6 && std::abs(y - 10) <= x0 - x; };
    switch (pair) {
        case 0:
            return left(4, u, v) || left(10, u, v);
        case 1:
            return left(7, u, v);
        case 2:
            return right(13, u, v);
        case 3:
            return right(16, u, v) || right(10, u, v);
        default: {
            const float d = std::hypot((float)u - 8.5f, (float)v - 8.5f);
            const bool handle = u >= 12 && u <= 17 && std::abs(u - v) <= 1;
            return (d >= 3.5f && d <= 5.5f) || handle;
        }
    }
}

uint32_t ArrowsTexel (unsigned x, unsigned y) {
    if (x >= 126 || y >= 42)
        return CLEAR;
    const unsigned image = (y / 21) * 6 + x / 21;
    if (image >= 10)
        return CLEAR;
    const bool pushed = image % 2 != 0;
    const int u = (int)(x % 21) - (pushed ? 1 : 0), v = (int)(y % 21) - (pushed ? 1 : 0);
    if (Edge(x % 21, y % 21, 21, 1))
        return pushed ? EDGE : EDGE_LIGHT;
    if (ArrowMark(image / 2, u, v))
        return GOLD;
    return pushed ? FIELD_DARK : FIELD;
}

// The cape's patterns, white where the pattern colour goes, 64 each:
// design d (1 to 8) a band across the cape of its own kind, variant m (1
// to 31) a repeat over all of it.
uint32_t DesignTexel (unsigned d, unsigned x, unsigned y) {
    const int u = (int)x - 32, v = (int)y - 32;
    bool on = false;
    switch (d) {
        case 1:
            on = std::abs(v) < 8;
            break;
        case 2:
            on = std::abs(u) < 8;
            break;
        case 3:
            on = std::abs(u - v) < 8;
            break;
        case 4:
            on = std::abs(u + v) < 8;
            break;
        case 5:
            on = std::abs(u) < 6 || std::abs(v) < 6;
            break;
        case 6:
            on = std::abs(std::abs(u) - std::abs(v)) < 6;
            break;
        case 7:
            on = y < 20;
            break;
        default:
            on = std::abs(u) + std::abs(v) < 24;
            break;
    }
    return on ? WHITE : CLEAR;
}

uint32_t VariantTexel (unsigned m, unsigned x, unsigned y) {
    const unsigned period = 8 + 4 * (m % 4);
    const unsigned kind = m / 4;
    bool on = false;
    switch (kind % 4) {
        case 0:
            on = (y % period) < period / 2;
            break;
        case 1:
            on = (x % period) < period / 2;
            break;
        case 2:
            on = ((x / period) + (y / period)) % 2 == 0;
            break;
        default:
            on = ((x + y) % period) < period / 2;
            break;
    }
    // The higher variants keep the cape's middle clear of the repeat.
    if (kind >= 4 && std::abs((int)x - 32) < 12)
        on = false;
    return on ? WHITE : CLEAR;
}

// Emblem e (1 to 173), white on clear, 64 square: one of eight shapes,
// its size and a hole in it set by the emblem's number.
uint32_t EmblemTexel (unsigned e, unsigned x, unsigned y) {
    const float u = (float)x + 0.5f - 32, v = (float)y + 0.5f - 32;
    const float r = 14.0f + (float)((e / 8) % 4) * 4.0f;
    const float d = std::hypot(u, v);
    bool on = false;
    switch (e % 8) {
        case 0:
            on = d < r;
            break;
        case 1:
            on = d < r && d > r - 6;
            break;
        case 2:
            on = std::fabs(u) + std::fabs(v) < r;
            break;
        case 3:
            on = (std::fabs(u) < 5 && std::fabs(v) < r) || (std::fabs(v) < 5 && std::fabs(u) < r);
            break;
        case 4:
            on = std::fabs(u) < r * 0.8f && std::fabs(v) < r * 0.8f;
            break;
        case 5:
            on = v > -r && v < r * 0.7f && std::fabs(u) < (v + r) * 0.6f;
            break;
        case 6: {
            // A star of five points.
            const float a = std::atan2(v, u) + 1.5707963f;
            const float spoke = 0.5f + 0.5f * std::cos(5 * a);
            on = d < r * (0.5f + 0.5f * spoke);
            break;
        }
        default:
            on = (std::fabs(u) < r && std::fabs(v) < 4) || (std::fabs(v - 9) < 4 && std::fabs(u) < r * 0.7f) || (std::fabs(v + 9) < 4 && std::fabs(u) < r * 0.7f);
            break;
    }
    // Every third size round, a hole of its own in the middle.
    if (on && (e / 32) % 3 == 1 && d < 5)
        on = false;
    return on ? WHITE : CLEAR;
}

// The coins, 32 each: platinum (a pale silver disc), then gold, each with
// a darker rim and a lighter gleam at its upper left.
uint32_t CoinTexel (unsigned x, unsigned y) {
    const bool platinum = x < 32;
    const float u = (float)(x % 32) + 0.5f - 16, v = (float)y + 0.5f - 16;
    const float d = std::hypot(u, v);
    if (d >= 13)
        return CLEAR;
    if (d >= 11)
        return platinum ? 0xFF8A90A0 : 0xFF9A7428;
    if (std::hypot(u + 4, v + 4) < 4)
        return platinum ? 0xFFFFFFFF : 0xFFFFF0B0;
    return platinum ? 0xFFD4D8E4 : 0xFFE8C050;
}

} // namespace

bool DsWriteGuildArt (const FDsArtSink & sink) {
    bool ok = sink(GM_CTL_COLOR_PICK_ART, GrWriterArgbTgaFile(128, 32, SwatchTexel));
    ok = sink(VN_TABARD_ART_LAYOUT, GrWriterArgbTgaFile(256, 64, EmblemLayoutTexel)) && ok;
    ok = sink(VN_TABARD_ART_ARROWS, GrWriterArgbTgaFile(128, 64, ArrowsTexel)) && ok;
    ok = sink(GM_GOLD_ART_COINS, GrWriterArgbTgaFile(64, 32, CoinTexel)) && ok;
    // The cape's textures are DXT5 files as the cape's other textures
    // are, each with its half-size companion at id + 1: each design's
    // cloth (a light field the background colour tints, a little darker
    // toward its hem), its pattern and the variants, the size of the
    // cape's texture; the emblems the size of their cells.
    const auto texture = [&sink] (FileId id, unsigned w, unsigned h, unsigned levels, const DsTexel & texel) {
        bool written = sink(id, DsTextureDds(GR_FORMAT_DXT5, w, h, levels, texel));
        written = sink(id + 1, DsTextureDds(GR_FORMAT_DXT5, w / 2, h / 2, levels - 1, [&texel] (unsigned x, unsigned y) { return texel(x * 2, y * 2); })) && written;
        return written;
    };
    // Scaled from the 64 square the patterns are drawn in.
    const auto wide = [] (uint32_t (*texel)(unsigned, unsigned, unsigned), unsigned k) {
        return [texel, k] (unsigned x, unsigned y) { return texel(k, x * 64 / CAPE_W, y * 64 / CAPE_H); };
    };
    for (unsigned d = 0; d < CONST_CAPE_SHAPES; ++d)
        ok = texture(ConstGuildCapeGetShape(d).baseFile, CAPE_W, CAPE_H, CAPE_LEVELS, [] (unsigned, unsigned y) { return 0xFF000000u | (0xF0u - y * 0x30u / CAPE_H) * 0x010101u; }) && ok;
    for (unsigned d = 1; d < CONST_CAPE_SHAPES; ++d)
        ok = texture(ConstGuildCapeGetShape(d).patternFile, CAPE_W, CAPE_H, CAPE_LEVELS, wide(DesignTexel, d)) && ok;
    for (unsigned m = 1; m < CONST_CAPE_MASKS; ++m)
        ok = texture(ConstGuildCapeGetMask(m), CAPE_W, CAPE_H, CAPE_LEVELS, wide(VariantTexel, m)) && ok;
    for (unsigned e = 1; e < CONST_GUILD_EMBLEMS; ++e)
        ok = texture(ConstGuildEmblemGet(e), 64, 64, 7, [e] (unsigned x, unsigned y) { return EmblemTexel(e, x, y); }) && ok;
    return ok;
}
