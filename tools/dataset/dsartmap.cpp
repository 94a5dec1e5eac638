// The world map's location icons: the art of each of their image lists,
// cut as the icons cut it. A place's base is a round badge in its list's
// colour (lighter, with a gold rim, where the art holds a hover image);
// the completion marks are gold dots round its rim, the pulse of a place
// not yet done a pale ring, the territory fill a band round the base that
// the icon tints with the holder's colour, and the compact marks small badges.
#include "tools/dataset/dsui.h"

#include "engine/gr/writer/grwriter.h"
#include "zq/ui/game/map/worldmaplists.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr uint32_t CLEAR = 0x00000000;
constexpr uint32_t GOLD = 0xFFD8B868;
constexpr uint32_t RIM = 0xFF2A2418;
constexpr uint32_t RING = 0xFFF4ECD0;
constexpr uint32_t FILL = 0xFFD89070;

enum class Role {
    BASE,
    MARK,
    RING,
    FILL
};

// The lists whose pictures lie over a place's base.
Role RoleOf (unsigned list, unsigned * mark) {
    static const unsigned s_marks[][2] = { { 9, 0 }, { 10, 1 }, { 18, 0 }, { 19, 1 }, { 20, 2 }, { 31, 0 }, { 32, 1 }, { 33, 2 }, { 40, 0 }, { 41, 1 }, { 42, 2 }, { 52, 0 }, { 53, 1 }, { 54, 2 } };
    for (const auto & m : s_marks)
        if (m[0] == list) {
            *mark = m[1];
            return Role::MARK;
        }
    switch (list) {
        case 2:
        case 8:
        case 17:
        case 24:
        case 51:
            return Role::RING;
        case 14:
            return Role::FILL;
        default:
            return Role::BASE;
    }
}

// The bases' colours, one a list in turn: moss, slate blue, rust, teal,
// plum, ochre, pine, brick.
const uint32_t s_colors[] = { 0xFF4E7A3A, 0xFF46609A, 0xFF9A5A36, 0xFF2E8282, 0xFF7A4A86, 0xFFB08A36, 0xFF2E5E44, 0xFF8A3A32 };

uint32_t Lighter (uint32_t c) {
    uint32_t out = c & 0xFF000000u;
    for (unsigned shift = 0; shift < 24; shift += 8)
        out |= std::min(255u, ((c >> shift) & 0xFF) + 48) << shift;
    return out;
}

// One image's texel: the picture round the image's anchor (or the middle
// of its inside, when the anchor lies at its edge), as large as the inside
// allows.
uint32_t IconTexel (unsigned list, unsigned image, const MapLocationListParams & p, unsigned x, unsigned y) {
    const float x0 = (float)p.margins[0], y0 = (float)p.margins[1];
    const float x1 = (float)(p.imageW - p.margins[2]), y1 = (float)(p.imageH - p.margins[3]);
    float cx = (float)p.anchorX, cy = (float)p.anchorY;
    float r = std::min({ cx - x0, x1 - cx, cy - y0, y1 - cy });
    if (r < 6) {
        cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        r = std::min(x1 - x0, y1 - y0) / 2;
    }
    const float fx = (float)x + 0.5f, fy = (float)y + 0.5f;
    const float d = std::hypot(fx - cx, fy - cy);
    unsigned mark = 0;
    switch (RoleOf(list, &mark)) {
        case Role::MARK: {
            // Marks 0, 1 and 2 at the rim's upper left, top and upper right.
            const float angle = (float)(-2.356 + 0.785 * mark);
            const float mx = cx + 0.78f * r * std::cos(angle), my = cy + 0.78f * r * std::sin(angle);
            const float md = std::hypot(fx - mx, fy - my), mr = std::max(2.5f, 0.2f * r);
            return md < mr ? (md > mr - 1.5f ? RIM : GOLD) : CLEAR;
        }
        case Role::RING:
            return d < 0.95f * r && d > 0.95f * r - std::max(2.0f, 0.12f * r) ? RING : CLEAR;
        case Role::FILL:
            // A band round the base, which shows through its middle.
            return d < 0.98f * r && d >= 0.8f * r ? FILL : CLEAR;
        case Role::BASE:
            break;
    }
    const float br = 0.8f * r;
    if (d >= br)
        return CLEAR;
    // The compact marks' list holds sixteen small badges, in turn of the
    // colours; the others a normal base and its hover.
    const uint32_t base = s_colors[(list == 1 ? image : list) % std::size(s_colors)];
    const bool hover = list != 1 && image == 1;
    if (d > br - std::max(1.5f, 0.12f * br))
        return hover ? GOLD : RIM;
    // A light dot in the middle.
    if (d < 0.25f * br)
        return Lighter(Lighter(base));
    return hover ? Lighter(base) : base;
}

} // namespace

bool DsWriteMapIconArt (const FDsArtSink & sink) {
    bool ok = true;
    for (unsigned list = 0; list < MAP_LOCATION_IMAGE_LISTS; ++list) {
        const MapLocationListRow & row = MAP_LOCATION_LISTS[list];
        const MapLocationListParams & p = MAP_LOCATION_LIST_PARAMS[row.params];
        const unsigned w = row.single ? p.imageW : p.artW, h = row.single ? p.imageH : p.artH;
        const unsigned across = std::max(1u, w / p.imageW);
        ok = sink(row.art, GrWriterArgbTgaFile(w, h, [&] (unsigned x, unsigned y) {
            const unsigned image = (y / p.imageH) * across + x / p.imageW;
            return IconTexel(list, image, p, x % p.imageW, y % p.imageH);
        })) &&
            ok;
    }
    return ok;
}
