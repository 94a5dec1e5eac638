// The interface's art in the local data set: the controls' skins (buttons,
// check boxes, edit fields, drop lists, dialog frames and bodies, panels,
// tabs, tooltips, hints, scroll bars and sliders), bullets, separators,
// headings, the highlight and the start menu's button, popup and icons,
// drawn here as TGA files of the image layer's writer, each of the size
// the controls cut it by.
#include "tools/dataset/dsui.h"

#include "engine/gr/grtest/grtestfiles.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/uiart.h"

#include <cstdlib>
#include <iterator>

namespace {

// The palette: dark blue fields, lighter blue edges, a gold accent.
constexpr uint32_t FIELD = 0xFF101828;
constexpr uint32_t FACE = 0xFF34405A;
constexpr uint32_t FACE_LIGHT = 0xFF46546F;
constexpr uint32_t FACE_DARK = 0xFF252E42;
constexpr uint32_t EDGE = 0xFF7C8CAE;
constexpr uint32_t EDGE_LIGHT = 0xFFB8C6E4;
constexpr uint32_t EDGE_DIM = 0xFF4A5468;
constexpr uint32_t GOLD = 0xFFD8B868;
constexpr uint32_t BODY = 0xF0182236;
constexpr uint32_t CLEAR = 0x00000000;
constexpr uint32_t MARK = 0xFFFFEAB8;

// A box w by h at (x, y) inside the art: its edge of width edgeWidth in
// edge and its inside in fill; texels outside the box are clear.
struct Box {
    unsigned x, y, w, h;
    uint32_t fill, edge;
    unsigned edgeWidth;
};

uint32_t BoxTexel (const Box & b, unsigned x, unsigned y) {
    if (x < b.x || y < b.y || x >= b.x + b.w || y >= b.y + b.h)
        return CLEAR;
    const unsigned left = x - b.x, top = y - b.y, right = b.x + b.w - 1 - x, bottom = b.y + b.h - 1 - y;
    const unsigned inner = left < top ? left : top;
    const unsigned outer = right < bottom ? right : bottom;
    return (inner < outer ? inner : outer) < b.edgeWidth ? b.edge : b.fill;
}

// A face lit from the top: the fill lightened over the upper half.
uint32_t Lit (uint32_t fill, unsigned y, unsigned h) {
    if (y >= h / 2)
        return fill;
    const unsigned lift = (h / 2 - y) * 24 / (h / 2 ? h / 2 : 1);
    uint32_t out = fill & 0xFF000000u;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const unsigned c = ((fill >> shift) & 0xFF) + lift;
        out |= (c > 255 ? 255u : c) << shift;
    }
    return out;
}

// a moved towards b by t of range.
uint32_t Mix (uint32_t a, uint32_t b, unsigned t, unsigned range) {
    uint32_t out = 0xFF000000u;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const unsigned ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * (range - t) + cb * t) / range) << shift;
    }
    return out;
}

// The start menu's button, popup and icons.
constexpr uint32_t START_POPUP_ART = 143778;
constexpr uint32_t START_BUTTON_ART = 143780;
constexpr uint32_t START_ICON_ART = 143781;

struct Art {
    uint32_t fileId;
    unsigned w, h;
    // One box, the face lit from the top when lit is set.
    Box box;
    bool lit;
};

// The skins drawn as one box filling the art.
const Art s_boxes[] = {
    { UI_ART_BTN, 32, 32, { 0, 0, 32, 32, FACE, EDGE, 2 }, true },
    { UI_ART_BTN_ACTIVE, 32, 32, { 0, 0, 32, 32, FACE_DARK, EDGE_LIGHT, 2 }, false },
    { UI_ART_BTN_DISABLED, 32, 32, { 0, 0, 32, 32, FACE_DARK, EDGE_DIM, 2 }, false },
    { UI_ART_BTN_DEFAULT, 32, 32, { 0, 0, 32, 32, FACE, GOLD, 2 }, true },
    { UI_ART_BTN_DEFAULT_ACTIVE, 32, 32, { 0, 0, 32, 32, FACE_DARK, GOLD, 2 }, false },
    { UI_ART_BTN_HOVER, 32, 32, { 0, 0, 32, 32, 0x18FFFFFF, 0x60FFFFFF, 2 }, false },
    { UI_ART_CHECK, 32, 32, { 0, 0, 32, 32, FACE, EDGE, 2 }, true },
    { UI_ART_CHECK_ACTIVE, 32, 32, { 0, 0, 32, 32, FACE_LIGHT, GOLD, 2 }, true },
    { UI_ART_CHECK_DISABLED, 32, 32, { 0, 0, 32, 32, FACE_DARK, EDGE_DIM, 2 }, false },
    { UI_ART_BG, 32, 32, { 0, 0, 32, 32, 0xC0101828, 0xFF3C4660, 1 }, false },
    { UI_ART_BG_A, 32, 32, { 0, 0, 32, 32, 0xC0182238, 0xFF46506C, 1 }, false },
    { UI_ART_BG_B, 32, 32, { 0, 0, 32, 32, 0xC0202A40, 0xFF505A76, 1 }, false },
    { UI_ART_BG_C, 32, 32, { 0, 0, 32, 32, 0xC0141C2C, 0xFF3C4660, 1 }, false },
    { UI_ART_BG_INSET, 32, 32, { 0, 0, 32, 32, 0xE00A101C, 0xFF2C3448, 2 }, false },
    { UI_ART_BG_OVERLAY, 32, 32, { 0, 0, 32, 32, 0x60000000, 0x80000000, 1 }, false },
    { UI_ART_FRAME_BORDER, 32, 32, { 0, 0, 32, 32, CLEAR, EDGE, 2 }, false },
    // Edges of two texels: drawn smaller than the art (the interface's scale
    // below 1), an edge of one falls between the screen's pixels at some
    // places and a box loses a side.
    { UI_ART_EDIT, 32, 16, { 0, 0, 32, 16, FIELD, EDGE_DIM, 2 }, false },
    { UI_ART_EDIT_FOCUS, 32, 16, { 0, 0, 32, 16, FIELD, EDGE_LIGHT, 2 }, false },
    // Drawn about the dialog's rectangle grown by 3 at the sides, 12 at the
    // top and 5 at the bottom: its edge lies on the rectangle, and it holds
    // the body of a dialog without a title band.
    { UI_ART_DLG_FRAME, 128, 128, { 3, 12, 122, 111, BODY, EDGE, 2 }, false },
    { UI_ART_DLG_TITLE, 128, 32, { 0, 0, 128, 32, FACE, EDGE, 2 }, true },
    { UI_ART_DLG_BODY, 128, 128, { 0, 0, 128, 128, BODY, BODY, 0 }, false },
    { UI_ART_DLG_BODY_TINTED, 128, 128, { 0, 0, 128, 128, 0xF0202C44, 0xF0202C44, 0 }, false },
    { UI_ART_DLG_BODY_GRIP, 128, 128, { 0, 0, 128, 128, BODY, BODY, 0 }, false },
    { UI_ART_DLG_BODY_GRIP_X, 128, 128, { 0, 0, 128, 128, BODY, BODY, 0 }, false },
    { UI_ART_DLG_BODY_GRIP_Y, 128, 128, { 0, 0, 128, 128, BODY, BODY, 0 }, false },
    { UI_ART_DROPLIST_PANEL, 32, 32, { 0, 0, 32, 32, 0xF0141C2C, EDGE, 1 }, false },
    { UI_ART_PAGE_TAB, 32, 32, { 0, 0, 32, 32, FACE_DARK, EDGE_DIM, 2 }, false },
    { UI_ART_PAGE_TAB_SHOWN, 32, 32, { 0, 0, 32, 32, FACE, EDGE_LIGHT, 2 }, true },
    { UI_ART_PAGE_PANEL, 32, 32, { 0, 0, 32, 32, 0xE0141C2C, EDGE, 1 }, false },
    { UI_ART_TIP_BORDER, 32, 32, { 0, 0, 32, 32, 0xF0101828, EDGE, 1 }, false },
    { UI_ART_TIP_BORDER_TINTED, 32, 32, { 0, 0, 32, 32, 0xF0202838, GOLD, 1 }, false },
    { UI_ART_HINT, 32, 32, { 0, 0, 32, 32, 0xF0182236, EDGE, 2 }, false },
    { UI_ART_HINT_ALT, 32, 32, { 0, 0, 32, 32, 0xF0182236, EDGE_LIGHT, 2 }, false },
    { UI_ART_HINT_WARNING, 32, 32, { 0, 0, 32, 32, 0xF0302010, GOLD, 2 }, false },
    { UI_ART_SCROLL_TRACK_V, 16, 16, { 0, 0, 16, 16, FIELD, FIELD, 0 }, false },
    { UI_ART_SCROLL_TRACK_H, 16, 16, { 0, 0, 16, 16, FIELD, FIELD, 0 }, false },
    { UI_ART_SCROLL_THUMB_V, 16, 16, { 2, 0, 12, 16, FACE_LIGHT, EDGE, 1 }, false },
    { UI_ART_SCROLL_THUMB_H, 16, 16, { 0, 2, 16, 12, FACE_LIGHT, EDGE, 1 }, false },
    { UI_ART_SLIDER_TRACK, 32, 16, { 0, 6, 32, 4, FIELD, EDGE_DIM, 1 }, false },
    { UI_ART_SLIDER_TRACK_DISABLED, 32, 16, { 0, 6, 32, 4, FIELD, FACE_DARK, 1 }, false },
    { UI_ART_SLIDER_THUMB, 32, 32, { 10, 6, 12, 20, FACE_LIGHT, EDGE_LIGHT, 2 }, true },
    { UI_ART_SLIDER_THUMB_DISABLED, 32, 32, { 10, 6, 12, 20, FACE_DARK, EDGE_DIM, 2 }, false },
    { UI_ART_SEPARATOR, 32, 4, { 0, 1, 32, 2, EDGE_DIM, EDGE_DIM, 0 }, false },
    { UI_ART_SEPARATOR_ALT, 32, 4, { 0, 1, 32, 2, EDGE, EDGE, 0 }, false },
    { UI_ART_SEPARATOR_HEADING, 32, 16, { 0, 7, 32, 2, GOLD, GOLD, 0 }, false },
    { UI_ART_HEADING, 512, 32, { 0, 0, 512, 32, 0xC0202C48, 0xC0202C48, 0 }, true },
    // The start menu's popup, cut in thirds about its entries.
    { START_POPUP_ART, 128, 128, { 0, 0, 128, 128, 0xF0141C2C, EDGE, 2 }, false },
};

// A triangle pointing up, down, left or right in the cell (x0, y0) of side
// 16.
enum Point {
    UP,
    DOWN,
    LEFT,
    RIGHT
};
bool InArrow (unsigned x, unsigned y, Point point) {
    const int u = (int)(x % 16) - 8, v = (int)(y % 16) - 8;
    switch (point) {
        case UP:
            return v >= -3 && v <= 3 && std::abs(u) <= (v + 3);
        case DOWN:
            return v >= -3 && v <= 3 && std::abs(u) <= (3 - v);
        case LEFT:
            return u >= -3 && u <= 3 && std::abs(v) <= (u + 3);
        case RIGHT:
            return u >= -3 && u <= 3 && std::abs(v) <= (3 - u);
    }
    return false;
}

// Scroll arrows, four cells of 16: previous, next, previous pressed, next
// pressed.
template <Point PREV, Point NEXT>
uint32_t ArrowsTexel (unsigned x, unsigned y) {
    const unsigned cell = x / 16;
    const Point point = cell % 2 ? NEXT : PREV;
    if (InArrow(x, y, point))
        return cell >= 2 ? GOLD : EDGE_LIGHT;
    return BoxTexel({ cell * 16, 0, 16, 16, cell >= 2 ? FACE_DARK : FACE, EDGE_DIM, 1 }, x, y);
}

// The check box's six cells of 21 in 128 by 32: unchecked, unchecked
// pressed, checked, checked pressed, disabled checked, disabled.
uint32_t CheckTexel (unsigned x, unsigned y) {
    const unsigned cell = x / 21;
    if (cell >= 6 || y >= 21)
        return CLEAR;
    const bool disabled = cell >= 4;
    const bool checked = cell == 2 || cell == 3 || cell == 4;
    const unsigned u = x % 21, v = y;
    const uint32_t box = BoxTexel({ 3, 3, 15, 15, cell % 2 && !disabled ? FACE_LIGHT : FIELD, disabled ? EDGE_DIM : EDGE_LIGHT, 1 }, u, v);
    // The tick: two strokes.
    const int a = (int)u, b = (int)v;
    const bool tick = (a >= 6 && a <= 9 && std::abs(b - (a + 4)) <= 1) || (a >= 9 && a <= 15 && std::abs(b - (22 - a)) <= 1);
    if (checked && tick)
        return disabled ? EDGE_DIM : GOLD;
    return box;
}

// The flat check: a square mark in each quarter of 64 by 64.
uint32_t FlatCheckTexel (unsigned x, unsigned y) {
    const unsigned qx = x / 32, qy = y / 32;
    return BoxTexel({ qx * 32 + 8, qy * 32 + 8, 16, 16, (qx + qy) % 2 ? GOLD : FACE_LIGHT, EDGE_LIGHT, 1 }, x, y);
}

// The expand buttons: plus, minus, plus pressed, minus pressed in cells of
// 16 in 32 by 32.
uint32_t ExpandTexel (unsigned x, unsigned y) {
    const unsigned cell = (y / 16) * 2 + x / 16;
    const int u = (int)(x % 16) - 8, v = (int)(y % 16) - 8;
    const bool bar = (std::abs(v) <= 1 && std::abs(u) <= 4) || (cell % 2 == 0 && std::abs(u) <= 1 && std::abs(v) <= 4);
    if (bar)
        return cell >= 2 ? GOLD : EDGE_LIGHT;
    return BoxTexel({ (x / 16) * 16 + 2, (y / 16) * 16 + 2, 12, 12, FACE, EDGE, 1 }, x, y);
}

// Close crosses: normal, hover, pressed in cells of 16.
uint32_t CloseTexel (unsigned x, unsigned y) {
    const unsigned cell = x / 16;
    const int u = (int)(x % 16) - 8, v = (int)(y % 16) - 8;
    if (std::abs(u) <= 4 && std::abs(v) <= 4 && (std::abs(u - v) <= 1 || std::abs(u + v) <= 1))
        return cell == 0 ? EDGE_LIGHT : cell == 1 ? 0xFFFFFFFF
                                                  : GOLD;
    return CLEAR;
}

// Bullets: a diamond of 13 in cells of 16, normal and hovered.
uint32_t BulletTexel (unsigned x, unsigned y) {
    const unsigned cell = x / 16;
    const int u = (int)(x % 16) - 6, v = (int)y - 6;
    if (cell < 2 && y < 13 && std::abs(u) + std::abs(v) <= 5)
        return cell ? 0xFFFFFFFF : MARK;
    return CLEAR;
}

// The highlight: three frames of 32 (highlighted, selected, both) in an
// art four wide.
uint32_t HighlightTexel (unsigned x, unsigned y) {
    const unsigned cell = x / 32;
    const uint32_t edge = cell == 0 ? 0xC0FFFFFF : cell == 1 ? GOLD
                                                             : 0xFFFFF0C0;
    return cell < 3 ? BoxTexel({ cell * 32, 0, 32, 32, CLEAR, edge, 2 }, x, y) : CLEAR;
}

// A drop list's field with its arrow at the right: 128 by 32.
template <uint32_t TFILL, uint32_t TEDGE>
uint32_t DropListTexel (unsigned x, unsigned y) {
    if (x >= 104 && x < 120 && y >= 8 && y < 24 && InArrow(x - 104, y - 8, DOWN))
        return TEDGE;
    return BoxTexel({ 0, 0, 128, 32, TFILL, TEDGE, 1 }, x, y);
}

// The start menu's button: four looks of 128 by 27 stacked (normal,
// hovered, pushed, pushed and hovered), a bar with a gold rim whose left
// end carries a round emblem; the label sits to its right.
uint32_t StartButtonTexel (unsigned x, unsigned y) {
    static const uint32_t FACES[4] = { FACE, FACE_LIGHT, FACE_DARK, FACE };
    const unsigned look = y / 27;
    if (look >= 4)
        return CLEAR;
    const unsigned v = y % 27;
    const int u = (int)x - 13, w = (int)v - 13;
    if (u * u + w * w >= 49 && u * u + w * w <= 81)
        return GOLD;
    if (u * u + w * w < 49)
        return look >= 2 ? MARK : EDGE_LIGHT;
    return BoxTexel({ 0, 2, 128, 23, Lit(FACES[look], v, 27), look == 1 || look == 3 ? EDGE_LIGHT : GOLD, 1 }, x, v);
}

// The start menu's icons: eighteen of 24 by 24, ten cells a row, four
// looks each (normal, hovered, pushed, pushed and hovered): a disc of the
// icon's own hue with a mark in the middle, lighter when hovered.
uint32_t StartIconTexel (unsigned x, unsigned y) {
    static const uint32_t HUE[] = { 0xFF8A3A2C, 0xFF3C7A3A, 0xFF3A6A8A, 0xFF5A3A7A, 0xFF8A7A3A, 0xFF3A4A9A };
    const unsigned cell = (y / 24) * 10 + x / 24;
    if (x >= 240 || cell >= 72)
        return CLEAR;
    const unsigned icon = cell / 4, look = cell % 4;
    const int u = (int)(x % 24) - 12, v = (int)(y % 24) - 12;
    const int r2 = u * u + v * v;
    if (r2 > 110)
        return CLEAR;
    if (r2 > 90)
        return look % 2 ? 0xFFFFFFFF : GOLD;
    // The mark: as many dots as the icon's number in its row of six.
    const unsigned dots = icon % 6 + 1;
    for (unsigned d = 0; d < dots; ++d) {
        const int dx = (int)(d % 3) * 5 - 5, dy = (int)(d / 3) * 6 - 3;
        if ((u - dx) * (u - dx) + (v - dy) * (v - dy) <= 3)
            return MARK;
    }
    const uint32_t hue = HUE[(icon / 6 + icon) % std::size(HUE)];
    if (look >= 2)
        return Mix(hue, 0xFF000000, 1, 3);
    return look == 1 ? Mix(hue, 0xFFFFFFFF, 1, 4) : hue;
}

struct Drawn {
    uint32_t fileId;
    unsigned w, h;
    uint32_t (*texel)(unsigned, unsigned);
};

const Drawn s_drawn[] = {
    { UI_ART_SCROLL_ARROWS_V, 64, 16, ArrowsTexel<UP, DOWN> },
    { UI_ART_SCROLL_ARROWS_H, 64, 16, ArrowsTexel<LEFT, RIGHT> },
    { UI_ART_CHECK_IMAGES, 128, 32, CheckTexel },
    { UI_ART_FLAT_CHECK, 64, 64, FlatCheckTexel },
    { UI_ART_EXPAND, 32, 32, ExpandTexel },
    { UI_ART_TIP_CLOSE, 64, 16, CloseTexel },
    { UI_ART_HINT_CLOSE, 32, 16, CloseTexel },
    { UI_ART_HINT_CLOSE_WARNING, 32, 16, CloseTexel },
    { UI_ART_BULLET, 32, 16, BulletTexel },
    { UI_ART_HIGHLIGHT, 128, 32, HighlightTexel },
    { UI_ART_DROPLIST, 128, 32, DropListTexel<FIELD, EDGE> },
    { UI_ART_DROPLIST_OPEN, 128, 32, DropListTexel<FIELD, EDGE_LIGHT> },
    { UI_ART_DROPLIST_DISABLED, 128, 32, DropListTexel<FACE_DARK, EDGE_DIM> },
    { START_BUTTON_ART, 128, 128, StartButtonTexel },
    { START_ICON_ART, 256, 256, StartIconTexel },
};

// The character cards (the selection's carousel): the card itself, a
// dark face in a gold frame; the strip along the top of the selection, a
// band fading downward over a gold rule; and a background for each region
// of the world, a sky over a land of the region's own colours, the cards of
// its characters drawn on them.
constexpr uint32_t CARD_ART = 164398;
constexpr uint32_t STRIP_ART = 200570;
constexpr uint32_t REGION_ART[] = { 164400, 164402, 164404, 164406, 164408, 164410, 164412, 164414, 164416, 164418, 164420, 164422, 256670, 256672, 256674, 256676, 256678, 283980, 283982, 283984, 283986, 293931 };

uint32_t CardTexel (unsigned x, unsigned y) {
    const Box frame = { 0, 0, 128, 128, 0xFF1A2234, GOLD, 3 };
    const uint32_t c = BoxTexel(frame, x, y);
    if (c != frame.fill)
        return c;
    return BoxTexel({ 6, 6, 116, 116, Lit(FACE_DARK, y, 128), EDGE_DIM, 1 }, x, y);
}

uint32_t StripTexel (unsigned, unsigned y) {
    if (y >= 240 && y < 244)
        return GOLD;
    if (y >= 244)
        return CLEAR;
    const unsigned alpha = 0xE0 - y * 0x60 / 240;
    return (alpha << 24) | 0x141C2C;
}

// Region k's background: its sky and land colours turn with k; the
// horizon rises and falls in gentle hills.
uint32_t RegionTexel (unsigned k, unsigned x, unsigned y) {
    static const uint32_t SKY[] = { 0xFF6A8CC8, 0xFFC88A5A, 0xFF8A6AB0, 0xFF5AA8B8, 0xFFB8B0D0, 0xFF7890A0 };
    static const uint32_t LAND[] = { 0xFF3C6A34, 0xFF8A6A3A, 0xFF4A3A5C, 0xFF2C5A5A, 0xFFD8D8E0, 0xFF5A4A3A };
    const uint32_t sky = SKY[k % 6], land = LAND[(k / 6 + k) % 6];
    const int hill = (int)((x * (3 + k % 4) + k * 17) % 64);
    const unsigned horizon = 70 + (unsigned)(hill < 32 ? hill : 64 - hill) / 2;
    if (y < horizon)
        return Mix(0xFF101828, sky, y, horizon);
    return Mix(land, 0xFF0C1018, y - horizon, 128 - horizon + 1);
}

// The creation pages' cards: the two ways to play and each profession, a
// field of the card's own colour, darker downward, in a gold frame, with an
// emblem of its own in the upper half (a ring, a diamond, a cross, bars).
constexpr uint32_t PLAY_CARD_ART[] = { 0x28277, 0x28279 };
constexpr uint32_t PROFESSION_CARD_ART[] = { 0x28267, 0x28263, 0x2825F, 0x28261, 0x2825D, 0x2825B, 0x28259, 0x28265, 0x32298, 0x32296 };

uint32_t CreationCardTexel (unsigned k, unsigned w, unsigned h, unsigned x, unsigned y) {
    static const uint32_t HUE[] = { 0xFF8A3A2C, 0xFF3C7A3A, 0xFF3A6A8A, 0xFF5A3A7A, 0xFF8A7A3A, 0xFF3A4A9A, 0xFF9A4A6A, 0xFF3A8A7A, 0xFF6A5A8A, 0xFF7A6A4A, 0xFF4A6A5A, 0xFF8A5A3A };
    const uint32_t frame = BoxTexel({ 0, 0, w, h, CLEAR, GOLD, 3 }, x, y);
    if (frame == GOLD)
        return GOLD;
    const int cx = (int)w / 2, cy = (int)h / 3, r = (int)w / 5;
    const int u = (int)x - cx, v = (int)y - cy;
    bool emblem = false;
    switch (k % 4) {
        case 0:
            emblem = u * u + v * v <= r * r && u * u + v * v >= (r - 5) * (r - 5);
            break;
        case 1:
            emblem = std::abs(u) + std::abs(v) <= r;
            break;
        case 2:
            emblem = (std::abs(u) <= 4 && std::abs(v) <= r) || (std::abs(v) <= 4 && std::abs(u) <= r);
            break;
        case 3:
            emblem = std::abs(u) <= r && std::abs(v) <= r && (v + r) % 12 < 6;
            break;
    }
    if (emblem)
        return MARK;
    return Mix(HUE[k % std::size(HUE)], 0xFF0C1018, y, h);
}

} // namespace

bool DsWriteArt (const FDsArtSink & sink) {
    // The texels are drawn with y downward from the top, as the image
    // layer's writer takes them.
    bool ok = true;
    for (const Art & art : s_boxes) {
        const Art a = art;
        ok = sink(a.fileId, GrTestArgbTgaFile(a.w, a.h, [&a] (unsigned x, unsigned y) {
            const uint32_t c = BoxTexel(a.box, x, y);
            return a.lit && c == a.box.fill ? Lit(c, y, a.h) : c;
        })) &&
            ok;
    }
    for (const Drawn & d : s_drawn)
        ok = sink(d.fileId, GrTestArgbTgaFile(d.w, d.h, d.texel)) && ok;
    ok = sink(CARD_ART, GrTestArgbTgaFile(128, 128, CardTexel)) && ok;
    ok = sink(STRIP_ART, GrTestArgbTgaFile(1024, 256, StripTexel)) && ok;
    for (unsigned k = 0; k < std::size(PLAY_CARD_ART); ++k)
        ok = sink(PLAY_CARD_ART[k], GrTestArgbTgaFile(256, 256, [k] (unsigned x, unsigned y) { return CreationCardTexel(10 + k, 256, 256, x, y); })) && ok;
    for (unsigned k = 0; k < std::size(PROFESSION_CARD_ART); ++k)
        ok = sink(PROFESSION_CARD_ART[k], GrTestArgbTgaFile(128, 256, [k] (unsigned x, unsigned y) { return CreationCardTexel(k, 128, 256, x, y); })) && ok;
    for (unsigned k = 0; k < std::size(REGION_ART); ++k)
        ok = sink(REGION_ART[k], GrTestArgbTgaFile(128, 128, [k] (unsigned x, unsigned y) { return RegionTexel(k, x, y); })) && ok;
    return ok;
}
