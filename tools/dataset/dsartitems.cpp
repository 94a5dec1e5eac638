// The item cells' art: the equipment panel's picture, the slots'
// backgrounds (a sheet of twenty 52 x 64 cells, the same for either sex),
// the item image's frame and overlay sheets, its stack-count digits, key
// labels and badge, the placeholder an item without an icon file shows,
// the picture that stands in while an icon file is on its way, and the
// icons of the servers' own items.
#include "tools/dataset/dsui.h"

#include "engine/gr/writer/grwriter.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/ui/game/inventory/inv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t CLEAR = 0x00000000;
constexpr uint32_t CELL_FACE = 0xE0141C2C;
constexpr uint32_t CELL_EDGE = 0xFF4A5468;
constexpr uint32_t CELL_EDGE_LIGHT = 0xFF7C8CAE;
constexpr uint32_t SLOT_SHAPE = 0xF0364260;
constexpr uint32_t SLOT_SHAPE_RIM = 0xF07A88A8;
constexpr uint32_t GOLD = 0xFFD8B868;
constexpr uint32_t INK = 0xFFF0F0E8;

constexpr uint32_t ITEM_FRAME_ART = 108152;
constexpr uint32_t ITEM_DIGIT_ART = 107278;
constexpr uint32_t ITEM_KEY_ART = 143031;
constexpr uint32_t ITEM_PLACEHOLDER_ART = 197730;
constexpr uint32_t ITEM_BADGE_ART = 337391;
constexpr uint32_t ITEM_OVERLAY_ART = 108154;
constexpr uint32_t ITEM_LOADING_ART = 257172;

constexpr unsigned CELL_W = 52, CELL_H = 64;

// Digits 0 to 9 in three by five dots, a row of bits each (high bit left).
constexpr uint8_t DIGITS[10][5] = {
    { 7, 5, 5, 5, 7 },
    { 2, 6, 2, 2, 7 },
    { 7, 1, 7, 4, 7 },
    { 7, 1, 7, 1, 7 },
    { 5, 5, 7, 1, 1 },
    { 7, 4, 7, 1, 7 },
    { 7, 4, 7, 5, 7 },
    { 7, 1, 1, 1, 1 },
    { 7, 5, 7, 5, 7 },
    { 7, 5, 7, 1, 7 },
};

// Whether (x, y) of a box w by h holds the digit d drawn dot by dot of
// scale texels, centred.
bool DigitAt (unsigned d, unsigned x, unsigned y, unsigned w, unsigned h, unsigned scale) {
    const unsigned gw = 3 * scale, gh = 5 * scale;
    const unsigned x0 = (w - gw) / 2, y0 = (h - gh) / 2;
    if (x < x0 || y < y0 || x >= x0 + gw || y >= y0 + gh)
        return false;
    const unsigned col = (x - x0) / scale, row = (y - y0) / scale;
    return (DIGITS[d % 10][row] >> (2 - col)) & 1;
}

// A cell's frame: its edge of two texels, its face inside.
uint32_t CellTexel (unsigned x, unsigned y, unsigned w, unsigned h, uint32_t face, uint32_t edge) {
    const unsigned dx = x < w - 1 - x ? x : w - 1 - x, dy = y < h - 1 - y ? y : h - 1 - y;
    return (dx < dy ? dx : dy) < 2 ? edge : face;
}

// The outlines the empty slots show of what they wait for, in a cell's
// texels (52 x 64, the middle at (26, 32)): each answers whether (x, y)
// lies inside its shape.
bool InEllipse (float x, float y, float cx, float cy, float rx, float ry) {
    const float u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1;
}

bool InBox (float x, float y, float x0, float y0, float x1, float y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// A sword, point up: the blade narrowing to its tip, the cross-guard, the
// grip and the pommel.
bool SwordShape (float x, float y) {
    const float u = std::fabs(x - 26);
    if (y >= 6 && y < 14 && u < 3.0f * (y - 6) / 8)
        return true;
    return (y >= 14 && y < 42 && u < 3) || InBox(x, y, 13, 42, 39, 46) || (y >= 46 && y < 55 && u < 2.5f) || InEllipse(x, y, 26, 57, 4, 3.5f);
}

// A heater shield: straight sides from its flat top, curving to a point.
bool ShieldShape (float x, float y) {
    const float u = std::fabs(x - 26);
    if (y < 10 || y >= 56)
        return false;
    if (y < 30)
        return u < 16;
    const float t = (y - 30) / 26;
    return u < 16 * std::sqrt(1 - t * t);
}

// A helm: a dome with a brow band and the eye slit left open.
bool HelmShape (float x, float y) {
    const float u = std::fabs(x - 26);
    if (y >= 33 && y < 36 && u < 10)
        return false;
    return (y < 30 && InEllipse(x, y, 26, 30, 16, 18)) || (y >= 30 && y < 48 && u < 16 - (y - 30) * 0.2f);
}

// A tunic: shoulders, sleeves and a body tapering to the waist, the neck
// cut out.
bool ChestShape (float x, float y) {
    if (InEllipse(x, y, 26, 12, 6, 5))
        return false;
    return InBox(x, y, 8, 12, 44, 26) || (y >= 26 && y < 52 && std::fabs(x - 26) < 13);
}

// Gloves: a mitten with its thumb and cuff.
bool GlovesShape (float x, float y) {
    return InBox(x, y, 18, 20, 34, 44) || InEllipse(x, y, 26, 20, 8, 8) || InEllipse(x, y, 15, 34, 5, 7) || InBox(x, y, 16, 44, 36, 52);
}

// Trousers: the waistband and two legs apart below the seat.
bool LegsShape (float x, float y) {
    if (InBox(x, y, 14, 10, 38, 24))
        return true;
    return y >= 24 && y < 56 && (InBox(x, y, 14, 24, 25, 56) || InBox(x, y, 27, 24, 38, 56));
}

// A boot: its shaft and its foot with a round toe.
bool BootsShape (float x, float y) {
    return InBox(x, y, 16, 10, 30, 46) || InBox(x, y, 16, 42, 36, 54) || InEllipse(x, y, 36, 48, 6, 6);
}

// A robe for the first costume slot: wide sleeves over a long skirt.
bool RobeShape (float x, float y) {
    if (InEllipse(x, y, 26, 10, 5, 4))
        return false;
    return InBox(x, y, 6, 10, 46, 20) || (y >= 20 && y < 58 && std::fabs(x - 26) < 8 + (y - 20) * 0.35f);
}

// A hat with a brim for the second.
bool HatShape (float x, float y) {
    const float u = std::fabs(x - 26);
    return (y >= 14 && y < 40 && u < 3 + (y - 14) * 0.45f) || InEllipse(x, y, 26, 41, 22, 5);
}

// A bag tied at its neck: the tie, the knot and the round body.
bool BagShape (float x, float y) {
    const float u = std::fabs(x - 26);
    return (y >= 12 && y < 20 && u < 4 + (y - 12) * 0.5f) || InBox(x, y, 17, 20, 35, 23) || InEllipse(x, y, 26, 38, 16, 16);
}

// A backpack: its body, the flap and the strap's loop.
bool BackpackShape (float x, float y) {
    if (InEllipse(x, y, 26, 12, 5, 5) && !InEllipse(x, y, 26, 12, 3, 3))
        return true;
    return InBox(x, y, 12, 16, 40, 56) || InEllipse(x, y, 26, 18, 14, 5);
}

// A belt pouch: a small purse on a strip of belt.
bool PouchShape (float x, float y) {
    return InBox(x, y, 4, 20, 48, 25) || InBox(x, y, 16, 25, 36, 46) || InEllipse(x, y, 26, 46, 10, 6);
}

// A cape: a mantle widening downwards from its collar.
bool CapeShape (float x, float y) {
    return InBox(x, y, 16, 10, 36, 14) || (y >= 14 && y < 56 && std::fabs(x - 26) < 9 + (y - 14) * 0.35f);
}

using FSlotShape = bool (*)(float, float);

// The shape an empty slot's background shows, by its index: the
// equipment slots' (invequipment.cpp), the bags' (invbags.cpp) and the
// cape's; null for the indexes that wait for nothing named.
FSlotShape SlotShape (unsigned cell) {
    switch (cell) {
        case 0:
            return HelmShape;
        case 1:
            return ChestShape;
        case 2:
            return GlovesShape;
        case 3:
            return LegsShape;
        case 5:
            return BootsShape;
        case 6:
            return SwordShape;
        case 7:
            return ShieldShape;
        case 9:
            return HatShape;
        case 10:
            return BackpackShape;
        case 11:
            return BagShape;
        case 12:
            return PouchShape;
        case 14:
            return RobeShape;
        case 17:
        case 18:
            return CapeShape;
        default:
            return nullptr;
    }
}

// The slots' backgrounds: the empty cell, showing the shape of what it
// waits for (a muted fill inside a light rim), plain for an index that
// waits for nothing named; 13 (the open bag) and 16 (an equipment slot
// that holds its item) lit with a gold edge.
uint32_t SlotBackgroundTexel (unsigned x, unsigned y) {
    const unsigned cell = (y / CELL_H) * 5 + x / CELL_W;
    const unsigned cx = x % CELL_W, cy = y % CELL_H;
    if (x >= 5 * CELL_W || cell >= 20)
        return CLEAR;
    if (cell == INV_SLOT_BACKGROUND_NONE)
        return CLEAR;
    if (cell == INV_BAGS_BACKGROUND_OPEN || cell == 16)
        return CellTexel(cx, cy, CELL_W, CELL_H, 0xE0202C44, GOLD);
    const uint32_t c = CellTexel(cx, cy, CELL_W, CELL_H, CELL_FACE, CELL_EDGE);
    if (const FSlotShape shape = SlotShape(cell)) {
        const float fx = (float)cx + 0.5f, fy = (float)cy + 0.5f;
        if (c == CELL_EDGE || !shape(fx, fy))
            return c;
        // The rim: a texel inside whose neighbour lies outside.
        const bool rim = !shape(fx - 1.5f, fy) || !shape(fx + 1.5f, fy) || !shape(fx, fy - 1.5f) || !shape(fx, fy + 1.5f);
        return rim ? SLOT_SHAPE_RIM : SLOT_SHAPE;
    }
    return c;
}

// The item image's frames (2 by 2 cells of 52 x 64): 0 the cell under an
// item, 1 a lighter one, 2 the second background, 3 the gold frame.
uint32_t ItemFrameTexel (unsigned x, unsigned y) {
    if (x >= 2 * CELL_W)
        return CLEAR;
    const unsigned cell = (y / CELL_H) * 2 + x / CELL_W;
    const unsigned cx = x % CELL_W, cy = y % CELL_H;
    static const uint32_t FACES[4] = { CELL_FACE, 0xE0202C44, 0xE01A2438, CELL_FACE };
    static const uint32_t EDGES[4] = { 0xFF5A6680, CELL_EDGE_LIGHT, CELL_EDGE, GOLD };
    return CellTexel(cx, cy, CELL_W, CELL_H, FACES[cell], EDGES[cell]);
}

// Its overlays over the icon: 0 nothing, 1 the highlight's light edge, 2
// the dimming, 3 the gold frame.
uint32_t ItemOverlayTexel (unsigned x, unsigned y) {
    if (x >= 2 * CELL_W)
        return CLEAR;
    const unsigned cell = (y / CELL_H) * 2 + x / CELL_W;
    const unsigned cx = x % CELL_W, cy = y % CELL_H;
    switch (cell) {
        case 1:
            return CellTexel(cx, cy, CELL_W, CELL_H, 0x18FFFFFF, 0xFFFFEAB8);
        case 2:
            return 0x90000000;
        case 3:
            return CellTexel(cx, cy, CELL_W, CELL_H, CLEAR, GOLD);
        default:
            return CLEAR;
    }
}

// The stack count's digits (6 by 3 cells of 20 x 20): 0 to 9, then the
// fourth badge at cell 11.
uint32_t ItemDigitTexel (unsigned x, unsigned y) {
    const unsigned cell = (y / 20) * 6 + x / 20;
    const unsigned cx = x % 20, cy = y % 20;
    if (x >= 120)
        return CLEAR;
    if (cell < 10) {
        if (DigitAt(cell, cx, cy, 20, 20, 3))
            return INK;
        // A dark rim about the dots keeps them readable over any icon.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((int)cx + dx >= 0 && (int)cy + dy >= 0 && DigitAt(cell, (unsigned)((int)cx + dx), (unsigned)((int)cy + dy), 20, 20, 3))
                    return 0xFF000000;
        return CLEAR;
    }
    if (cell == 11) {
        const int u = (int)cx - 10, v = (int)cy - 10;
        return u * u + v * v <= 64 ? GOLD : CLEAR;
    }
    return CLEAR;
}

// The key labels (5 by 5 cells of 24 x 24): the keys 1 to 9 and 0, then
// the others as a plain tab.
uint32_t ItemKeyTexel (unsigned x, unsigned y) {
    const unsigned cell = (y / 24) * 5 + x / 24;
    const unsigned cx = x % 24, cy = y % 24;
    if (x >= 120 || y >= 120)
        return CLEAR;
    if (cell < 10 && DigitAt((cell + 1) % 10, cx, cy, 24, 24, 3))
        return INK;
    return CellTexel(cx, cy, 24, 24, 0xC0101828, CELL_EDGE_LIGHT);
}

// The fifth badge: a gold disc with a light rim.
uint32_t ItemBadgeTexel (unsigned x, unsigned y) {
    const int u = (int)x - 32, v = (int)y - 32, r2 = u * u + v * v;
    return r2 > 400 ? CLEAR : r2 > 300 ? INK
                                       : GOLD;
}

// The placeholder icon of an item without one of its own: a pouch on the
// cell's left 52 texels (the part the icon's square shows).
uint32_t ItemPlaceholderTexel (unsigned x, unsigned y) {
    const int u = (int)x - 26, v = (int)y - 36;
    if (y >= 10 && y < 20 && std::abs(u) < 6 + (int)(y - 10) / 3)
        return (y < 12 || std::abs(u) > 3 + (int)(y - 10) / 3) ? 0xFF5A3A20 : 0xFF8A6A3A;
    if (y >= 20 && y < 23 && std::abs(u) < 10)
        return GOLD;
    const int r2 = u * u * 4 / 3 + v * v;
    if (r2 <= 300)
        return r2 > 250 ? 0xFF5A3A20 : (u < -4 && v < 0 ? 0xFFB08A50 : 0xFF8A6A3A);
    return CLEAR;
}

// The stand-in while an icon file comes: a ring of eight dots.
uint32_t ItemLoadingTexel (unsigned x, unsigned y) {
    static const int DX[8] = { 0, 11, 16, 11, 0, -11, -16, -11 };
    static const int DY[8] = { -16, -11, 0, 11, 16, 11, 0, -11 };
    const int u = (int)x - 28, v = (int)y - 28;
    for (unsigned d = 0; d < 8; ++d) {
        const int a = u - DX[d], b = v - DY[d];
        if (a * a + b * b <= 9)
            return (0x40u + d * 0x18u) << 24 | 0x00E0E8F0u;
    }
    return CLEAR;
}

// The equipment panel's picture behind the doll and the slots: a dark
// field with a light rim, lighter towards the middle where the doll stands.
uint32_t EquipmentPanelTexel (unsigned x, unsigned y) {
    const unsigned edge = std::min(std::min(x, 255 - x), std::min(y, 255 - y));
    if (edge < 2)
        return CELL_EDGE;
    const int u = (int)x - 128, v = (int)y - 120;
    const int r2 = u * u + v * v * 2 / 5;
    const unsigned lift = r2 < 9000 ? (unsigned)(9000 - r2) * 20 / 9000 : 0;
    return 0xE0000000u | (0x10 + lift) << 16 | (0x16 + lift) << 8 | (0x24 + lift);
}

} // namespace

namespace {

// Item icons are 64 x 64; the item cell shows their left 52 texels, so
// each item is drawn about (26, 32) within them, lit from the upper left.
constexpr float ICON_X = 26, ICON_Y = 32;

uint32_t Shade (uint32_t argb, float k) {
    uint32_t out = argb & 0xFF000000u;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const float c = (float)(argb >> shift & 0xFF) * k;
        out |= (uint32_t)std::lround(std::fmin(255.0f, std::fmax(0.0f, c))) << shift;
    }
    return out;
}

// The distance from (x, y) to the segment (ax, ay)-(bx, by), and where
// along it the nearest point lies (0 to 1).
float Segment (float x, float y, float ax, float ay, float bx, float by, float * along) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::fmin(1.0f, std::fmax(0.0f, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)));
    *along = t;
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// A rounded body of radius r about (cx, cy), squashed by sy: its colour lit
// by the side it faces, darker at its rim; clear outside. The outline is a
// texel of dark edge.
bool Blob (float x, float y, float cx, float cy, float rx, float ry, uint32_t color, uint32_t * out) {
    const float u = (x - cx) / rx, v = (y - cy) / ry;
    const float d = u * u + v * v;
    if (d > 1)
        return false;
    const float rim = std::sqrt(d);
    if (rim > 1 - 1.6f / std::fmin(rx, ry)) {
        *out = Shade(color, 0.35f);
        return true;
    }
    // Lit from the upper left: the face turned to (-0.6, -0.6).
    const float light = 0.75f + 0.45f * (-0.6f * u - 0.6f * v) * (1 - 0.4f * d);
    *out = Shade(color, light);
    return true;
}

// River stones: three smooth pebbles, one atop two.
uint32_t StonesIcon (float x, float y) {
    uint32_t c = CLEAR;
    if (Blob(x, y, ICON_X - 3, ICON_Y - 10, 11, 8, 0xFF9A9C98, &c) || Blob(x, y, ICON_X - 9, ICON_Y + 5, 12, 9, 0xFF7A8088, &c) || Blob(x, y, ICON_X + 10, ICON_Y + 8, 11, 8, 0xFFA89C88, &c))
        return c;
    return CLEAR;
}

// A walking staff of ash: a pale shaft across the cell, a knot near the
// top and a leather grip.
uint32_t StaffIcon (float x, float y) {
    float t = 0;
    const float d = Segment(x, y, ICON_X + 16, ICON_Y - 26, ICON_X - 14, ICON_Y + 27, &t);
    const float knob = std::hypot(x - (ICON_X + 16), y - (ICON_Y - 26));
    if (knob < 5.5f)
        return knob > 4.5f ? 0xFF3A2A18 : Shade(0xFFB08A5A, 1.1f - 0.08f * knob);
    if (d > 3.2f)
        return CLEAR;
    if (d > 2.4f)
        return 0xFF3A2A18;
    const bool grip = t > 0.3f && t < 0.45f;
    const float grain = 0.9f + 0.15f * std::sin(t * 90);
    return Shade(grip ? 0xFF6A3A22 : 0xFFC8A878, (grip ? 1.0f : grain) * (1.05f - 0.12f * d));
}

// A loaf of trail bread: a golden crust with three scores across it.
uint32_t BreadIcon (float x, float y) {
    uint32_t c = CLEAR;
    if (!Blob(x, y, ICON_X, ICON_Y + 2, 22, 14, 0xFFC88A40, &c))
        return CLEAR;
    for (float s : { -10.0f, 0.0f, 10.0f }) {
        // The scores run from upper left to lower right.
        const float along = (x - ICON_X - s) * 0.8f - (y - ICON_Y) * 0.6f;
        if (std::fabs(along) < 1.3f && std::fabs(y - ICON_Y + 2) < 9)
            return 0xFFF0D090;
    }
    return c;
}

// Lantern oil in a round glass flask: amber oil below a clear neck, a
// cork, and a highlight on the glass.
uint32_t OilIcon (float x, float y) {
    const float bx = ICON_X, by = ICON_Y + 7;
    if (std::fabs(x - bx) < 4.5f && y > ICON_Y - 24 && y < ICON_Y - 18)
        return std::fabs(x - bx) > 3.5f ? 0xFF3A2414 : 0xFF9A6A3A;
    if (std::fabs(x - bx) < 4 && y >= ICON_Y - 18 && y < ICON_Y - 8)
        return std::fabs(x - bx) > 3 ? 0xFF40505A : 0x90C8E0E8;
    uint32_t c = CLEAR;
    if (!Blob(x, y, bx, by, 15, 15, 0xFFD89028, &c))
        return CLEAR;
    if (std::hypot(x - (bx - 6), y - (by - 7)) < 3)
        return 0xFFFFF8E0;
    // Above the oil's level the flask is empty glass.
    if (y < by - 5 && c != Shade(0xFFD89028, 0.35f))
        return 0x90C8E0E8;
    return c;
}

// A hooded travel cloak: a green mantle widening downwards, its hood a
// darker round at the top, a brass clasp.
uint32_t CloakIcon (float x, float y) {
    const float top = ICON_Y - 26, bottom = ICON_Y + 28;
    uint32_t c = CLEAR;
    if (Blob(x, y, ICON_X, top + 9, 9, 9, 0xFF2E5A2A, &c))
        return std::hypot(x - ICON_X, y - top - 11) < 5 ? 0xFF142014 : c;
    if (y < top + 14 || y > bottom)
        return CLEAR;
    const float half = 8 + (y - top - 14) * 0.42f;
    const float u = (x - ICON_X) / half;
    if (std::fabs(u) > 1)
        return CLEAR;
    if (std::fabs(u) > 1 - 1.5f / half || y > bottom - 1.5f)
        return 0xFF142014;
    if (std::hypot(x - ICON_X, y - top - 17) < 2.5f)
        return GOLD;
    // Folds down the mantle.
    const float folds = 0.82f + 0.18f * std::cos(u * 9.4f);
    return Shade(0xFF3E7A36, folds * (1.05f - 0.25f * u));
}

struct ItemIcon {
    uint32_t item;
    uint32_t (*texel)(float, float);
};

// The servers' own items (zq/netsrv/gcmerchantsrv.cpp's table).
const ItemIcon s_icons[] = {
    { GC_SRV_MERCHANT_ITEM + 0, StonesIcon },
    { GC_SRV_MERCHANT_ITEM + 1, StaffIcon },
    { GC_SRV_MERCHANT_ITEM + 0x10, BreadIcon },
    { GC_SRV_MERCHANT_ITEM + 0x11, OilIcon },
    { GC_SRV_MERCHANT_ITEM + 0x12, CloakIcon },
};

} // namespace

bool DsWriteItemArt (const FDsArtSink & sink) {
    bool ok = true;
    // The slots' list cuts its cells from a sheet of 260 x 256; a texture
    // is a power of two wide, so the sheet is drawn stretched over 512: the
    // list's texture coordinates (of the 260) land on the same cells.
    const auto slots = [] (unsigned x, unsigned y) { return SlotBackgroundTexel(x * 260 / 512, y); };
    ok = sink(INV_ART_SLOT_BACKGROUNDS, GrWriterArgbTgaFile(512, 256, slots)) && ok;
    ok = sink(INV_ART_EQUIPMENT_OWN, GrWriterArgbTgaFile(256, 256, EquipmentPanelTexel)) && ok;
    ok = sink(INV_ART_EQUIPMENT_HERO, GrWriterArgbTgaFile(256, 256, EquipmentPanelTexel)) && ok;
    ok = sink(INV_ART_SLOT_BACKGROUNDS_ALT, GrWriterArgbTgaFile(512, 256, slots)) && ok;
    ok = sink(ITEM_FRAME_ART, GrWriterArgbTgaFile(128, 128, ItemFrameTexel)) && ok;
    ok = sink(ITEM_OVERLAY_ART, GrWriterArgbTgaFile(128, 128, ItemOverlayTexel)) && ok;
    ok = sink(ITEM_DIGIT_ART, GrWriterArgbTgaFile(128, 64, ItemDigitTexel)) && ok;
    ok = sink(ITEM_KEY_ART, GrWriterArgbTgaFile(128, 128, ItemKeyTexel)) && ok;
    ok = sink(ITEM_BADGE_ART, GrWriterArgbTgaFile(64, 64, ItemBadgeTexel)) && ok;
    ok = sink(ITEM_PLACEHOLDER_ART, GrWriterArgbTgaFile(64, 64, ItemPlaceholderTexel)) && ok;
    ok = sink(ITEM_LOADING_ART, GrWriterArgbTgaFile(64, 64, ItemLoadingTexel)) && ok;
    for (const ItemIcon & icon : s_icons)
        ok = sink(GC_SRV_MERCHANT_ICON_FILE + (icon.item - GC_SRV_MERCHANT_ITEM), GrWriterArgbTgaFile(64, 64, [&icon] (unsigned x, unsigned y) { return icon.texel((float)x + 0.5f, (float)y + 0.5f); })) && ok;
    return ok;
}
