// The interface's art in the local data set: the controls' skins (buttons,
// check boxes, edit fields, drop lists, dialog frames and bodies, panels,
// tabs, tooltips, hints, scroll bars and sliders), bullets, separators,
// headings, the highlight and the start menu's button, popup and icons,
// drawn here as TGA files of the image layer's writer, each of the size
// the controls cut it by.
#include "tools/dataset/dsui.h"

#include "engine/gr/writer/grwriter.h"
#include "zq/ui/char/uichselect.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/game/gmdoll.h"
#include "zq/ui/game/party/party.h"
#include "zq/ui/uiart.h"

#include <cmath>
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
// The body of a dialog without a title band (a message, an error, a
// question): opaque, so that nothing behind it shows through its text.
constexpr uint32_t DIALOG_BODY = 0xFF182236;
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
    // The frames round an agent's doll, hovered and chosen: their middles
    // leave the doll seen.
    { AGENT_DOLL_ART_HOVERED, 64, 64, { 0, 0, 64, 64, CLEAR, EDGE_LIGHT, 2 }, false },
    { AGENT_DOLL_ART_CHOSEN, 64, 64, { 0, 0, 64, 64, CLEAR, GOLD, 3 }, false },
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
    { UI_ART_DLG_FRAME, 128, 128, { 3, 12, 122, 111, DIALOG_BODY, EDGE, 2 }, false },
    { UI_ART_DLG_TITLE, 128, 32, { 0, 0, 128, 32, FACE, EDGE, 2 }, true },
    { UI_ART_DLG_BODY, 128, 128, { 0, 0, 128, 128, BODY, BODY, 0 }, false },
    { UI_ART_DLG_BODY_TINTED, 128, 128, { 0, 0, 128, 128, 0xF0202C44, 0xF0202C44, 0 }, false },
    { UI_ART_DLG_BODY_GRIP, 128, 128, { 0, 0, 128, 128, BODY, BODY, 0 }, false },
    { UI_ART_DLG_BODY_GRIP_X, 128, 128, { 0, 0, 128, 128, BODY, BODY, 0 }, false },
    { UICH_ART_INFO_BACKDROP, 128, 128, { 0, 0, 128, 128, 0xC0101828, 0xFF3C4660, 2 }, false },
    { UI_ART_DLG_BODY_GRIP_Y, 128, 128, { 0, 0, 128, 128, BODY, BODY, 0 }, false },
    { UI_ART_DROPLIST_PANEL, 32, 32, { 0, 0, 32, 32, 0xF0141C2C, EDGE, 1 }, false },
    { UI_ART_PAGE_TAB, 32, 32, { 0, 0, 32, 32, FACE_DARK, EDGE_DIM, 2 }, false },
    { UI_ART_PAGE_TAB_SHOWN, 32, 32, { 0, 0, 32, 32, FACE, EDGE_LIGHT, 2 }, true },
    { UI_ART_PAGE_PANEL, 32, 32, { 0, 0, 32, 32, 0xE0141C2C, EDGE, 1 }, false },
    // Tooltips stand anywhere, a side of one texel may fall between the
    // screen's pixels: edges of two.
    { UI_ART_TIP_BORDER, 32, 32, { 0, 0, 32, 32, 0xF0101828, EDGE, 2 }, false },
    { UI_ART_TIP_BORDER_TINTED, 32, 32, { 0, 0, 32, 32, 0xF0202838, GOLD, 2 }, false },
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
    // The start menu's popup, cut in thirds about its entries. The popup
    // reaches 15 units over its button, with the art's bottom on the
    // button's side: those rows are clear, and the button shows.
    { START_POPUP_ART, 128, 128, { 0, 0, 128, 113, 0xF0141C2C, EDGE, 2 }, false },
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

// The expand buttons in cells of 16 in 32 by 32, a row each: a closed
// group's plus, then under the mouse; an open group's minus, then under
// the mouse.
uint32_t ExpandTexel (unsigned x, unsigned y) {
    const unsigned cell = (y / 16) * 2 + x / 16;
    const int u = (int)(x % 16) - 8, v = (int)(y % 16) - 8;
    const bool bar = (std::abs(v) <= 1 && std::abs(u) <= 4) || (cell < 2 && std::abs(u) <= 1 && std::abs(v) <= 4);
    if (bar)
        return cell % 2 ? GOLD : EDGE_LIGHT;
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
// art four wide. A frame is stretched whole over the row it marks, so it
// has no upright edges (a column of it spreads over a row's width / 32):
// a light wash between a line along the top and one along the bottom,
// both fading out towards the row's ends.
uint32_t HighlightTexel (unsigned x, unsigned y) {
    const unsigned cell = x / 32;
    if (cell >= 3)
        return CLEAR;
    const uint32_t colour = cell == 0 ? 0xFFFFFF : cell == 1 ? GOLD & 0xFFFFFF
                                                             : 0xFFF0C0;
    const unsigned u = x % 32, fromEnd = u < 16 ? u : 31 - u;
    const unsigned line = y < 2 || y >= 30 ? (cell == 0 ? 0xA0u : 0xE0u) : (cell == 0 ? 0x20u : 0x38u);
    const unsigned alpha = fromEnd >= 8 ? line : line * (2 * fromEnd + 1) / 17;
    return alpha << 24 | colour;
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

// The party row's status menu: its entries' backgrounds, three of 24 in an
// art of 64 (disabled, the second entry, the first), small panels.
uint32_t PartyMenuBackgroundTexel (unsigned x, unsigned y) {
    const unsigned cell = (y / 24) * 2 + x / 24;
    if (x >= 48 || cell >= 3)
        return CLEAR;
    static const Box s_cells[3] = { { 0, 0, 24, 24, FACE_DARK, EDGE_DIM, 1 }, { 24, 0, 24, 24, FACE, EDGE, 1 }, { 0, 24, 24, 24, FACE_LIGHT, GOLD, 1 } };
    const Box & b = s_cells[cell];
    const uint32_t c = BoxTexel(b, x, y);
    return c == b.fill ? Lit(c, y - b.y, 24) : c;
}

// Whether (u, v) lies within width of the segment from a to b.
bool NearSegment (float u, float v, float ax, float ay, float bx, float by, float width) {
    const float dx = bx - ax, dy = by - ay;
    float t = ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1
                          : t;
    const float ex = u - ax - t * dx, ey = v - ay - t * dy;
    return ex * ex + ey * ey <= width * width;
}

// The party buttons' faces, 22 by 22, eleven a row: a disc with a rim; the
// invite button (6 normal, 7 pressed, 8 disabled) a plus on it, the status
// menu's face a white tick on green when ready (19), a light bar on the
// dark disc when not (20). The other cells are left clear.
uint32_t PartyButtonTexel (unsigned x, unsigned y) {
    const unsigned cell = (y / 22) * 11 + x / 22;
    if (x >= 242 || y >= 44)
        return CLEAR;
    const bool invite = cell >= 6 && cell <= 8;
    if (!invite && cell != 19 && cell != 20)
        return CLEAR;
    const float u = (float)(x % 22) - 10.5f, v = (float)(y % 22) - 10.5f;
    const float r2 = u * u + v * v;
    if (r2 > 100)
        return CLEAR;
    const bool dim = cell == 8;
    if (r2 > 72)
        return dim ? EDGE_DIM : cell == 19 ? GOLD
                                           : EDGE;
    if (invite) {
        if ((std::fabs(u) <= 1.2f && std::fabs(v) <= 5.5f) || (std::fabs(v) <= 1.2f && std::fabs(u) <= 5.5f))
            return dim ? EDGE_DIM : MARK;
        return Lit(cell == 7 ? FACE_DARK : dim ? FACE_DARK
                                               : FACE,
            y % 22, 22);
    }
    if (cell == 19)
        return NearSegment(u, v, -5, 0, -1.5f, 4, 1.3f) || NearSegment(u, v, -1.5f, 4, 5, -4, 1.3f) ? 0xFFFFFFFF : Lit(0xFF2E7A36, y % 22, 22);
    return std::fabs(v) <= 1.2f && std::fabs(u) <= 5.5f ? EDGE_LIGHT : Lit(FACE_DARK, y % 22, 22);
}

// The skill lists' menu icons, 24 by 24, ten a row: each item's icon and
// its pressed look (one texel lower and right, in gold) side by side. The
// view modes: large icons four squares, small icons nine, the list rows of
// a dot and a line; the sorts three bars shortening downward beside a mark
// of their own (a letter A for the name, a plus for the attribute, a book
// for the chapter, a blue drop for the energy, a ring for the recharge, an
// hourglass for the activation, a diamond for the kind, a shield for the
// profession); the filter a grid of sixteen (all) or four with a tick
// (owned); the disabled menus' looks (6 and 11) the list and the bars in a
// dim edge. The other cells are left clear.
bool InSquare (float u, float v, float x, float y, float side) {
    return u >= x && u < x + side && v >= y && v < y + side;
}

bool SkillMenuGlyph (unsigned glyph, float u, float v) {
    const float cu = u - 17.5f, cv = v - 12;
    switch (glyph) {
        case 0: // large icons
            return InSquare(u, v, 4, 4, 7) || InSquare(u, v, 13, 4, 7) || InSquare(u, v, 4, 13, 7) || InSquare(u, v, 13, 13, 7);
        case 2: // small icons
            for (unsigned i = 0; i < 9; ++i)
                if (InSquare(u, v, 4.0f + 6 * (float)(i % 3), 4.0f + 6 * (float)(i / 3), 4))
                    return true;
            return false;
        case 32: // every skill
            for (unsigned i = 0; i < 16; ++i)
                if (InSquare(u, v, 3.0f + 5 * (float)(i % 4), 3.0f + 5 * (float)(i / 4), 3))
                    return true;
            return false;
        case 4: // the list
        case 6:
            for (unsigned i = 0; i < 4; ++i) {
                const float top = 4.0f + 5 * (float)i;
                if (InSquare(u, v, 4, top, 3) || (u >= 9 && u < 20 && v >= top + 0.5f && v < top + 2.5f))
                    return true;
            }
            return false;
        case 34: // owned skills
            return InSquare(u, v, 3, 5, 5) || InSquare(u, v, 10, 5, 5) || InSquare(u, v, 3, 12, 5) || InSquare(u, v, 10, 12, 5) || NearSegment(u, v, 14, 14, 17, 18, 1.2f) || NearSegment(u, v, 17, 18, 21, 8, 1.2f);
        default:
            break;
    }
    // A sort: the bars, then its mark right of them.
    if ((u >= 3 && u < 13 && v >= 5 && v < 7) || (u >= 3 && u < 10 && v >= 11 && v < 13) || (u >= 3 && u < 7 && v >= 17 && v < 19))
        return true;
    switch (glyph) {
        case 18: // the name
            return NearSegment(u, v, 14.5f, 18, 17.5f, 6, 1) || NearSegment(u, v, 17.5f, 6, 20.5f, 18, 1) || (std::fabs(v - 14) <= 0.8f && u >= 15.5f && u <= 19.5f);
        case 20: // the attribute
            return (std::fabs(cu) <= 1 && std::fabs(cv) <= 4) || (std::fabs(cv) <= 1 && std::fabs(cu) <= 4);
        case 22: // the chapter
            return (u >= 14 && u < 22 && v >= 6 && v < 19) && (u < 15 || u >= 21 || v < 7 || v >= 18 || (u >= 17 && u < 18));
        case 24: // the energy
            return cu * cu + (cv - 1) * (cv - 1) <= 11 || NearSegment(u, v, 17.5f, 6, 17.5f, 11, std::fabs(v - 6) * 0.5f);
        case 26: { // the recharge
            const float r2 = cu * cu + cv * cv;
            return r2 <= 20 && r2 >= 9;
        }
        case 28: // the activation
            return (std::fabs(cv) <= 5 && std::fabs(cu) <= std::fabs(cv) * 0.7f) || (std::fabs(std::fabs(cv) - 5.5f) <= 0.6f && std::fabs(cu) <= 4);
        case 30: // the kind
            return std::fabs(cu) + std::fabs(cv) <= 4.5f;
        case 12: // the profession
            return std::fabs(cu) <= 3.5f && cv >= -5 && (cv <= 1 || std::fabs(cu) <= (6 - cv) * 0.7f);
        default:
            return false;
    }
}

uint32_t SkillMenuIconTexel (unsigned x, unsigned y) {
    const unsigned cell = (y / 24) * 10 + x / 24;
    if (x >= 240 || cell >= SKILL_LIST_MENU_ICON_COUNT)
        return CLEAR;
    const bool disabled = cell == 6 || cell == 11;
    const bool known = disabled || cell <= 5 || (cell >= 12 && cell <= 13) || cell >= 18;
    if (!known)
        return CLEAR;
    const bool pressed = !disabled && cell % 2 == 1;
    const unsigned glyph = disabled ? cell : cell & ~1u;
    const float shift = pressed ? 1.0f : 0.0f;
    const float u = (float)(x % 24) + 0.5f - shift, v = (float)(y % 24) + 0.5f - shift;
    if (!SkillMenuGlyph(glyph, u, v))
        return CLEAR;
    if (disabled)
        return EDGE_DIM;
    if (glyph == 24 && u >= 13.5f)
        return pressed ? 0xFF8CB4FF : 0xFF5A8CFF;
    return pressed ? MARK : EDGE_LIGHT;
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
    { PT_ART_MENU_BACKGROUND, 64, 64, PartyMenuBackgroundTexel },
    { PT_ART_BUTTONS, 256, 64, PartyButtonTexel },
    { SKILL_LIST_ART_MENU_ICONS, 256, 128, SkillMenuIconTexel },
};

// The character cards (the selection's carousel): the card itself, a
// dark face in a gold frame; the strip along the bottom of the selection, a
// band darkening downward to a gold rule; and a background for each region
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

// The strip lies along the bottom of the selection, over the lower half
// of the character on the stage: clear at its top (no edge across the
// character), darkening toward the rule under the cards.
uint32_t StripTexel (unsigned, unsigned y) {
    if (y >= 240 && y < 244)
        return GOLD;
    if (y >= 244)
        return CLEAR;
    const float t = (float)y / 240;
    const unsigned alpha = (unsigned)(0xD0 * t * std::sqrt(t));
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

// The creation pages' cards: the two ways to play, the chapters and each
// profession, a field of the card's own colour, darker downward, in a gold
// frame, with an emblem of its own in the upper half (a ring, a diamond, a
// cross, bars).
constexpr uint32_t PLAY_CARD_ART[] = { 0x28277, 0x28279 };
constexpr uint32_t CHAPTER_CARD_ART[] = { 0x2824D, 0x2824F, 0x32290 };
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

// The sex page's cards (sex 0, then sex 1): the field behind the
// character's preview, its colour darker downward in a gold frame, with no
// emblem to stand behind the character.
constexpr uint32_t SEX_CARD_ART[] = { 0x28273, 0x28271 };

uint32_t SexCardTexel (unsigned k, unsigned w, unsigned h, unsigned x, unsigned y) {
    static const uint32_t HUE[] = { 0xFF3A5A7A, 0xFF6A3A5A };
    if (BoxTexel({ 0, 0, w, h, CLEAR, GOLD, 3 }, x, y) == GOLD)
        return GOLD;
    return Mix(HUE[k % std::size(HUE)], 0xFF0C1018, y, h);
}

// The compass: the dial's three layers over the minimap disc (its radius
// 0.40625 of the side), each 128 by 128: the fixed bezel round the disc,
// the face turned with the view (the cardinal marks, north in gold) and
// the glass, neutral grey for its doubling blend but for a gleam at the
// upper left; the agents' dots, the target's highlight ring and the
// player's arrow, its point up.
constexpr uint32_t COMPASS_BEZEL_ART = 143016;
constexpr uint32_t COMPASS_FACE_ART = 143015;
constexpr uint32_t COMPASS_GLASS_ART = 143017;
constexpr uint32_t COMPASS_DOT_ART = 50465;
constexpr uint32_t COMPASS_HIGHLIGHT_ART = 50466;
constexpr uint32_t COMPASS_ARROW_ART = 23867;
constexpr float COMPASS_DISC = 0.8125f; // of the half side

// The point's distance from the middle of a side-by-side art, in half
// sides, and its angle from the top, clockwise.
float Radius (unsigned x, unsigned y, unsigned side) {
    const float h = side * 0.5f, u = (x + 0.5f - h) / h, v = (y + 0.5f - h) / h;
    return std::sqrt(u * u + v * v);
}

float Angle (unsigned x, unsigned y, unsigned side) {
    const float h = side * 0.5f;
    return std::atan2(x + 0.5f - h, h - (y + 0.5f));
}

uint32_t CompassBezelTexel (unsigned x, unsigned y) {
    const float r = Radius(x, y, 128);
    if (r < COMPASS_DISC || r > 0.99f)
        return CLEAR;
    if (r < COMPASS_DISC + 0.03f || r > 0.96f)
        return EDGE_LIGHT;
    return Mix(FACE_LIGHT, FACE_DARK, (unsigned)((r - COMPASS_DISC) * 100), 20);
}

uint32_t CompassFaceTexel (unsigned x, unsigned y) {
    const float r = Radius(x, y, 128);
    if (r < COMPASS_DISC + 0.03f || r > 0.96f)
        return CLEAR;
    // A mark every eighth of a turn; the four cardinal ones are triangles
    // pointing inward, north's the largest.
    constexpr float PI = 3.14159265f;
    const float a = Angle(x, y, 128);
    const float eighth = PI / 4;
    const float nearest = std::round(a / eighth);
    const float off = std::fabs(a - nearest * eighth) * r;
    const int mark = ((int)nearest + 8) % 8;
    if (mark % 2) {
        return off < 0.02f && r > 0.88f ? EDGE_LIGHT : CLEAR;
    }
    const float reach = (r - (COMPASS_DISC + 0.03f)) / (0.96f - COMPASS_DISC - 0.03f);
    const float half = (mark == 0 ? 0.09f : 0.06f) * reach;
    if (off > half)
        return CLEAR;
    return mark == 0 ? GOLD : MARK;
}

uint32_t CompassGlassTexel (unsigned x, unsigned y) {
    const float r = Radius(x, y, 128);
    const float gx = (float)x - 44, gy = (float)y - 40;
    if (r < COMPASS_DISC && gx * gx + gy * gy < 18 * 18)
        return 0xFFA0A0A0;
    return 0xFF808080;
}

// The dots' art, 32 by 32: in the top half a round dot (left) and a dot in
// a ring (right, a marked agent), each tinted by its agent's name colour;
// in the bottom half the drawings' soft white band.
uint32_t CompassDotTexel (unsigned x, unsigned y) {
    if (y >= 16) {
        const int off = std::abs((int)y - 24);
        return off > 6 ? CLEAR : (unsigned)(0xFF - off * 0x20) << 24 | 0xFFFFFF;
    }
    const float r = Radius(x % 16, y, 16);
    if (x >= 16 && r > 0.8f && r < 1)
        return 0xFFFFFFFF;
    const float edge = x >= 16 ? 0.6f : 1.0f;
    if (r > edge)
        return CLEAR;
    const unsigned alpha = r < edge - 0.25f ? 0xFF : (unsigned)((edge - r) / 0.25f * 0xFF);
    return alpha << 24 | 0xFFFFFF;
}

// The target's highlight over its dot: a ring in each of the top cells.
uint32_t CompassHighlightTexel (unsigned x, unsigned y) {
    if (y >= 16)
        return CLEAR;
    const float r = Radius(x % 16, y, 16);
    return r > 0.7f && r < 0.95f ? 0xFFFFFFFF : CLEAR;
}

uint32_t CompassArrowTexel (unsigned x, unsigned y) {
    // A point at the top, its base at three quarters down, notched.
    const int u = (int)x - 16, v = (int)y;
    if (v < 2 || v > 26)
        return CLEAR;
    const int halfWidth = (v - 2) / 2;
    const int notch = v > 18 ? (v - 18) : 0;
    if (std::abs(u) > halfWidth || std::abs(u) < notch)
        return CLEAR;
    return std::abs(u) >= halfWidth - 1 ? FACE_DARK : GOLD;
}

// The speech bubble, 64 by 64, drawn as nine pieces: 4-texel corners, the
// edges and the middle stretched over the line's box; the bottom 10 rows
// are the band of the tail (columns 28 to 35, pointing down at the
// speaker), clear beside it but for the box's bottom edge.
constexpr uint32_t BUBBLE_ART = 144538;
constexpr uint32_t BUBBLE_FILL = 0xD0101828;

uint32_t BubbleTexel (unsigned x, unsigned y) {
    constexpr unsigned BAND = 54;
    const unsigned right = 63 - x;
    const unsigned side = x < right ? x : right;
    if (y < BAND + 2) {
        // The box: a 2-texel edge, the corners cut round.
        const unsigned fromEdge = y < BAND ? y : BAND + 1 - y;
        if (side + fromEdge < 2)
            return CLEAR;
        if (y >= BAND && x >= 28 && x <= 35)
            return BUBBLE_FILL;
        return side < 2 || fromEdge < 2 || side + fromEdge < 4 ? EDGE_LIGHT : BUBBLE_FILL;
    }
    // The tail: 8 texels wide under the box, narrowing to its point.
    const unsigned down = y - BAND;
    const int u = (int)x - 28;
    const int left = (int)down / 2, last = 7 - (int)down / 2;
    if (u < left || u > last)
        return CLEAR;
    return u <= left + 1 || u >= last - 1 ? EDGE_LIGHT : BUBBLE_FILL;
}

// The store's art: the front page's and the promotion's banners, their
// side pieces, the logo and the top bar, the panels' frames, the tabs'
// pictures, the backdrop's overlay, the underline, the cart row's mark and
// the payment pages' pictures.
constexpr uint32_t STORE_BANNER_ART[] = { 341300, 347722, 352364, 357498, 361133, 368340, 353690, 365004, 369093, 369565, 369563, 369561, 371688, 373561, 375812 };
constexpr uint32_t STORE_TAB_ART[] = { 200541, 200542, 200543, 200544, 200547 };

// A banner: a field from blue to violet in a gold frame, a lighter band
// across it.
uint32_t StoreBannerTexel (unsigned k, unsigned x, unsigned y) {
    if (BoxTexel({ 0, 0, 1024, 256, CLEAR, GOLD, 4 }, x, y) == GOLD)
        return GOLD;
    const uint32_t field = Mix(0xFF203C6A + k * 0x060002u, 0xFF3A2458, x, 1024);
    const unsigned band = (x + 1024 - y * 2) % 1024;
    return band < 160 ? Mix(field, FACE_LIGHT, band < 80 ? band : 160 - band, 160) : Mix(field, FIELD, y, 512);
}

// The banner's side piece: gold bars on the dark field.
uint32_t StoreSideTexel (unsigned x, unsigned y) {
    return (x / 8 + y / 16) % 2 ? FACE_DARK : Mix(GOLD, FACE_DARK, x % 8, 16);
}

// The backdrop's overlay: faint diagonal lines.
uint32_t StoreOverlayTexel (unsigned x, unsigned y) {
    return (x + y) % 32 < 2 ? 0x20B8C6E4u : CLEAR;
}

// The panels' frames, drawn about the panel's rectangle grown by 13 at the
// left, 16 at the top, 11 at the right and 26 at the bottom: the edge lies
// on the rectangle.
uint32_t StorePanelTexel (unsigned x, unsigned y, uint32_t edge) {
    return BoxTexel({ 8, 21, 114, 96, BODY, edge, 3 }, x, y);
}
uint32_t StorePanelEdgeTexel (unsigned x, unsigned y) {
    return StorePanelTexel(x, y, EDGE);
}
uint32_t StorePanelGoldTexel (unsigned x, unsigned y) {
    return StorePanelTexel(x, y, GOLD);
}

// A tab's four pictures (64 by 64 each: plain, under the mouse, checked,
// the glow): a disc with the mark of the tab's kind (a dot for the
// categories, a cross to close, a box for the cart, an arrow on).
uint32_t StoreTabTexel (unsigned k, unsigned x, unsigned y) {
    const unsigned image = (x / 64) + 2 * (y / 64);
    const int u = (int)(x % 64) - 32, v = (int)(y % 64) - 32;
    const int r2 = u * u + v * v;
    if (image == 3)
        return r2 < 30 * 30 ? (uint32_t)(0x60 - r2 * 0x60 / (30 * 30)) << 24 | (GOLD & 0xFFFFFF) : CLEAR;
    if (r2 >= 26 * 26)
        return CLEAR;
    if (r2 >= 23 * 23)
        return image == 2 ? GOLD : image == 1 ? EDGE_LIGHT
                                              : EDGE;
    bool mark = false;
    switch (k) {
        case 1:
            mark = std::abs(std::abs(u) - std::abs(v)) < 3 && std::abs(u) < 11;
            break;
        case 2:
            mark = std::abs(u) < 11 && v > -6 && v < 10 && (std::abs(u) > 7 || v > 6 || v < -3);
            break;
        case 3:
            mark = u > -8 && u < 10 && std::abs(v) < 10 - (u + 8) / 2 && std::abs(v) > 5 - (u + 8) / 2 - 3;
            break;
        default:
            mark = r2 < 7 * 7;
            break;
    }
    if (mark)
        return MARK;
    return image == 1 ? FACE_LIGHT : FACE;
}

// The top bar.
uint32_t StoreTopBarTexel (unsigned, unsigned y) {
    return Mix(EDGE_DIM, FIELD, y, 8) & 0xC0FFFFFFu;
}

// The category strip's rule (the whole art over the strip, as high as its
// tabs): a gold line at its foot, under the tabs' discs and labels, which
// stand centred in the strip; a line higher up would run through the
// labels. The underline's cell (256 by 29 at (0, 3)) holds none of it.
uint32_t StoreUnderlineTexel (unsigned, unsigned y) {
    return y >= 60 && y < 62 ? GOLD : CLEAR;
}

// The cart row's mark: a gold dot.
uint32_t StoreRowMarkTexel (unsigned x, unsigned y) {
    const int u = (int)x * 2 - 15, v = (int)y * 2 - 15;
    return u * u + v * v < 100 ? GOLD : CLEAR;
}

// The payment pages' and the promotion's pictures: framed fields.
uint32_t StorePictureTexel (unsigned x, unsigned y) {
    const uint32_t c = BoxTexel({ 0, 0, 256, 128, FACE, EDGE, 3 }, x, y);
    return c == FACE ? Mix(FACE, FACE_DARK, y, 128) : c;
}
uint32_t StoreCardsTexel (unsigned x, unsigned y) {
    static const uint32_t CARD[] = { 0xFF3A6A9A, 0xFF9A5A3A, 0xFF4A8A5A };
    const unsigned card = x / 42;
    return card < 3 ? BoxTexel({ card * 42 + 2, 4, 38, 24, CARD[card], EDGE_LIGHT, 1 }, x, y) : CLEAR;
}
// Drawn 48 by 29 from the texture's top left (0.75 by 0.453125 of it).
uint32_t StoreCardMarkTexel (unsigned x, unsigned y) {
    return BoxTexel({ 0, 0, 48, 29, 0xFF3A6A9A, EDGE_LIGHT, 2 }, x, y);
}
uint32_t StorePromoTexel (unsigned x, unsigned y) {
    const uint32_t c = BoxTexel({ 0, 0, 256, 256, FACE_DARK, GOLD, 3 }, x, y);
    return c == FACE_DARK ? Mix(0xFF2A4470, 0xFF1A1430, y, 256) : c;
}
uint32_t StoreBulletTexel (unsigned x, unsigned y) {
    const int u = (int)x - 16, v = (int)y - 16;
    return std::abs(u) + std::abs(v) < 9 ? GOLD : CLEAR;
}
uint32_t StorePromoBarTexel (unsigned, unsigned y) {
    return Mix(GOLD, FACE_DARK, y, 32);
}

// The product's logo: its name, "ZQ", in gold letters with a dark rim,
// lighter at the top, between two gold rules that fade outward and end in
// diamonds. The letters are strokes (segments and a ring) of a unit high
// glyph; a texel is as opaque as the stroke covers it.
struct Stroke {
    float x0, y0, x1, y1;
};

float SegmentDistance (float x, float y, const Stroke & s) {
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1
                          : t;
    const float ex = x - (s.x0 + t * dx), ey = y - (s.y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The distance, in units of the glyph's height, from (x, y) to the
// strokes of the letters (x from the left of the word).
float LogoWordDistance (float x, float y) {
    static const Stroke Z[] = { { 0.04f, 0, 0.72f, 0 }, { 0.72f, 0, 0.04f, 1 }, { 0.04f, 1, 0.72f, 1 } };
    float d = 1e9f;
    for (const Stroke & s : Z)
        d = std::fmin(d, SegmentDistance(x, y, s));
    // The Q: a ring and its tail, 0.25 after the Z.
    constexpr float QX = 1.0f + 0.42f, QY = 0.5f, RX = 0.42f, RY = 0.5f;
    const float u = (x - QX) / RX, v = (y - QY) / RY;
    const float r = std::sqrt(u * u + v * v);
    d = std::fmin(d, std::fabs(r - 1) * RX);
    d = std::fmin(d, SegmentDistance(x, y, { QX + 0.12f, 0.68f, QX + 0.5f, 1.06f }));
    return d;
}
constexpr float LOGO_WORD_WIDTH = 1.92f; // of the height
constexpr float LOGO_STROKE = 0.09f; // half the stroke, of the height
constexpr float LOGO_RIM = 0.06f;

uint32_t WithAlpha (uint32_t c, float a) {
    a = a < 0 ? 0 : a > 1 ? 1
                          : a;
    return (uint32_t)(a * 255 + 0.5f) << 24 | (c & 0xFFFFFF);
}

// Over: the colour a over b (both with their alpha).
uint32_t Over (uint32_t a, uint32_t b) {
    const float aa = (a >> 24) / 255.0f, ba = (b >> 24) / 255.0f;
    const float oa = aa + ba * (1 - aa);
    if (oa <= 0)
        return CLEAR;
    uint32_t out = 0;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const float ca = ((a >> shift) & 0xFF) * aa, cb = ((b >> shift) & 0xFF) * ba * (1 - aa);
        out |= (uint32_t)((ca + cb) / oa + 0.5f) << shift;
    }
    return WithAlpha(out, oa);
}

// The logo in an art w wide: the letters size texels high from row top.
uint32_t LogoTexel (unsigned w, unsigned top, unsigned size, unsigned x, unsigned y) {
    const float h = (float)size;
    const float left = (w - LOGO_WORD_WIDTH * h) / 2;
    const float gx = (x + 0.5f - left) / h, gy = (y + 0.5f - top) / h;
    const float d = LogoWordDistance(gx, gy) * h; // in texels
    const float fill = LOGO_STROKE * h + 0.5f - d;
    const float rim = (LOGO_STROKE + LOGO_RIM) * h + 0.5f - d;
    uint32_t c = CLEAR;
    // The rules at mid height, from a gap beside the word to the diamonds.
    const float mid = top + h / 2, gap = h * 0.5f, reach = w / 2.0f - LOGO_WORD_WIDTH * h / 2 - gap - h * 0.4f;
    const float off = std::fabs(x + 0.5f - w / 2.0f) - LOGO_WORD_WIDTH * h / 2 - gap;
    const float dv = std::fabs(y + 0.5f - mid);
    if (off > 0 && off < reach) {
        const float end = reach - h * 0.25f;
        const float diamond = std::fabs(off - end) + dv;
        if (diamond < h * 0.18f)
            c = WithAlpha(GOLD, 1);
        else if (dv < 1.5f && off < end)
            c = WithAlpha(GOLD, 1.5f - dv);
    }
    if (rim > 0)
        c = Over(WithAlpha(0xFF1A140A, rim), c);
    if (fill > 0) {
        const uint32_t face = gy < 0.5f ? Mix(0xFFF6E2A4, GOLD, (unsigned)(gy * 200), 100) : Mix(GOLD, 0xFFA07C38, (unsigned)((gy - 0.5f) * 200), 100);
        c = Over(WithAlpha(face, fill), c);
    }
    return c;
}

// The English logo (512 by 128): the login screen shows the art's top
// rows above its bottom bar.
uint32_t LogoEnglishTexel (unsigned x, unsigned y) {
    return LogoTexel(512, 5, 36, x, y);
}
// The simplified Chinese one (512 by 256, drawn higher): the letters low
// in the art, under the login dialog.
uint32_t LogoChineseTexel (unsigned x, unsigned y) {
    return LogoTexel(512, 172, 36, x, y);
}

// The announcements' panel, cut in thirds: a gold rule along the top, and
// under it a dark translucent field in a blue edge with gold corners, which
// holds the title and the announcements.
uint32_t MotdBorderTexel (unsigned x, unsigned y) {
    if (y >= 2 && y < 4 && x >= 2 && x < 126)
        return Mix(GOLD, EDGE_DIM, x < 64 ? 63 - x : x - 64, 64);
    const uint32_t c = BoxTexel({ 2, 6, 124, 120, 0xB00C1220, EDGE_DIM, 2 }, x, y);
    const unsigned u = x < 64 ? x : 127 - x, v = y < 66 ? y - 6 : 125 - y;
    if (c == EDGE_DIM && u < 14 && v < 14)
        return GOLD;
    return c;
}

// The game-rating notice: on the left (167 texels) the reasons, three
// bars of content marks under a title band; on the right three cells of
// 85, the age marks, each a gold-rimmed disc with a bar across it.
uint32_t RatingTexel (unsigned x, unsigned y) {
    if (x < 167) {
        if (y >= 8 && y < 30 && x >= 8 && x < 159)
            return 0xFF2A3A5C;
        for (unsigned row = 0; row < 3; ++row) {
            const unsigned top = 40 + row * 28;
            if (y >= top && y < top + 20 && x >= 12 && x < 32)
                return GOLD;
            if (y >= top + 6 && y < top + 14 && x >= 40 && x < 150 - row * 20)
                return EDGE_LIGHT;
        }
        return 0xE0101622;
    }
    if (x >= 170 + 85)
        return CLEAR;
    const unsigned cell = (x - 170) / 85 + 2;
    const float cx = 170 + (cell - 2) * 85 + 42.5f, cy = 64;
    const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
    if (d > 40)
        return CLEAR;
    if (d > 35)
        return GOLD;
    if (std::fabs(y + 0.5f - cy) < 6 && std::fabs(x + 0.5f - cx) < 24)
        return 0xFFFFFFFF;
    return 0xFF8A2A2A;
}
// The reasons' border, cut in thirds: a blue edge around a clear middle.
uint32_t RatingBorderTexel (unsigned x, unsigned y) {
    return BoxTexel({ 0, 0, 64, 64, CLEAR, EDGE, 3 }, x, y);
}

// The appearance page's pickers: a cell's frame, the picker's background
// (cut in thirds) and the band under a picker's label.
uint32_t PickCellTexel (unsigned x, unsigned y) {
    return BoxTexel({ 0, 0, 64, 64, 0x30101828, EDGE, 2 }, x, y);
}
uint32_t PickBackgroundTexel (unsigned x, unsigned y) {
    return BoxTexel({ 0, 0, 128, 128, 0xC0141C2C, EDGE_DIM, 3 }, x, y);
}
// The label band is drawn over the label's text moved down by 8: its gold
// rule at the foot lies under the text.
uint32_t PickLabelTexel (unsigned x, unsigned y) {
    if (y >= 50 && y < 58)
        return Mix(GOLD, FIELD, x, 256);
    return y < 50 ? 0x80252E42u : CLEAR;
}

// The height page's slider: the thumb is a strip from the character's head
// to the knob at its right end (the last 87 of its 512 columns), drawn
// along the slider's width; the track a rail down the page's right edge;
// the marker a bracket over the heights the head can reach.
uint32_t HeightThumbTexel (unsigned x, unsigned y) {
    const unsigned fromMiddle = y < 32 ? 31 - y : y - 32;
    if (x < 425)
        return fromMiddle < 2 ? Mix(0x40D8B868, GOLD, x, 425) : CLEAR;
    const unsigned knob = x - 425;
    if (knob < 8 || knob >= 84 || fromMiddle >= 20)
        return CLEAR;
    if (knob < 11 || knob >= 81 || fromMiddle >= 17)
        return GOLD;
    return fromMiddle < 3 ? EDGE_LIGHT : 0xF0202C48;
}
uint32_t HeightTrackTexel (unsigned x, unsigned) {
    return x >= 6 && x < 10 ? (x == 6 || x == 9 ? EDGE_DIM : 0xC0141C2C) : CLEAR;
}
uint32_t HeightMarkerTexel (unsigned x, unsigned y) {
    return BoxTexel({ 0, 0, 32, 32, 0x50202C48, GOLD, 2 }, x, y);
}

// The creation state bar's marks, four 32 x 32 cells of a 64 x 64 picture
// (left to right, top to bottom): the dot a state shows and, over a
// passed state's dot, a gold ring; the other two cells the dot lit.
uint32_t StateMarksTexel (unsigned x, unsigned y) {
    const unsigned cell = (y / 32) * 2 + x / 32;
    const float d = std::hypot((float)(x % 32) + 0.5f - 16, (float)(y % 32) + 0.5f - 16);
    if (cell == 1)
        return d >= 7 && d < 10 ? GOLD : CLEAR;
    if (d < 5)
        return cell == 2 ? EDGE_LIGHT : 0xFFFFFFFF;
    return d < 6 ? 0x80B8C6E4u : CLEAR;
}
// The current state's band under its label: a rounded end at the left
// (the right end is the same half mirrored), a gold edge round a dark
// blue middle.
uint32_t StateHighlightTexel (unsigned x, unsigned y) {
    const float fx = (float)x + 0.5f, fy = (float)y + 0.5f, r = 24;
    const float d = fx < 32 ? std::hypot(32 - fx, fy - 32) : std::fabs(fy - 32);
    if (d > r)
        return CLEAR;
    return d > r - 3 ? GOLD : 0xE0202C48;
}
// The camera's help: a mouse, its right button lit, between two arrows
// that say it turns the character.
uint32_t CameraHelpTexel (unsigned x, unsigned y) {
    const float fx = (float)x + 0.5f, fy = (float)y + 0.5f;
    // The mouse: a rounded body 28 wide from y 40 to 100.
    const bool body = fx >= 18 && fx < 46 && fy >= 40 && fy < 100 && std::hypot(std::max(std::fabs(fx - 32) - 8, 0.0f), std::max(std::max(52 - fy, fy - 88), 0.0f)) < 6;
    if (body) {
        const bool edge = fx < 20 || fx >= 44 || fy < 42 || fy >= 98;
        if (edge)
            return EDGE_LIGHT;
        if (fy < 62 && fx >= 33)
            return GOLD;
        if (fy >= 61 && fy < 63)
            return EDGE_LIGHT;
        return fx >= 31 && fx < 33 && fy < 62 ? EDGE_LIGHT : 0xFF2A3450;
    }
    // The arrows at both sides, at the height of the buttons.
    const float ay = 52;
    if (std::fabs(fy - ay) < 2 && ((fx >= 4 && fx < 14) || (fx >= 50 && fx < 60)))
        return GOLD;
    // Their heads point outward, as the character turns.
    if ((fx >= 2 && fx < 9 && std::fabs(fy - ay) < (fx - 2) * 1.2f) || (fx >= 55 && fx < 62 && std::fabs(fy - ay) < (62 - fx) * 1.2f))
        return GOLD;
    return CLEAR;
}

// The selection box round a chosen cell or card: its top half the band
// that runs round the box (even along u, so that it looks the same as it
// runs), its bottom half the still edge, gold at the box's outer side
// fading inward.
uint32_t AnimSelectionTexel (unsigned x, unsigned y) {
    (void)x;
    if (y < 16)
        return y >= 5 && y < 11 ? 0xC0FFE8A0 : CLEAR;
    const unsigned depth = y - 16;
    if (depth < 3)
        return GOLD;
    return depth < 8 ? (uint32_t)((8 - depth) * 0x20) << 24 | (GOLD & 0xFFFFFF) : CLEAR;
}

// The creation pickers', the height slider's and the store's pictures.
const Drawn s_pageDrawn[] = {
    { UI_ART_ANIM_SELECTION, 128, 32, AnimSelectionTexel },
    { 0x23495, 64, 64, StateMarksTexel },
    { 0x28248, 64, 64, StateHighlightTexel },
    { 0x2AC10, 64, 128, CameraHelpTexel },
    { 0x28253, 64, 64, PickCellTexel },
    { 0x28255, 128, 128, PickBackgroundTexel },
    { 0x28257, 256, 64, PickLabelTexel },
    { 0x2826B, 512, 64, HeightThumbTexel },
    { 0x2826D, 16, 1024, HeightTrackTexel },
    { 0x2826F, 32, 32, HeightMarkerTexel },
    { 296965, 64, 64, StoreSideTexel },
    { 200556, 256, 256, StoreOverlayTexel },
    { 200552, 128, 128, StorePanelEdgeTexel },
    { 200554, 128, 128, StorePanelGoldTexel },
    { 134737, 512, 128, LogoEnglishTexel },
    { 199311, 512, 256, LogoChineseTexel },
    { 192406, 128, 128, MotdBorderTexel },
    { 106033, 256, 128, RatingTexel },
    { 106035, 64, 64, RatingBorderTexel },
    { 200563, 256, 8, StoreTopBarTexel },
    { 200548, 256, 64, StoreUnderlineTexel },
    { 200559, 16, 16, StoreRowMarkTexel },
    { 200561, 256, 128, StorePictureTexel },
    { 200550, 128, 32, StoreCardsTexel },
    { 296977, 64, 64, StoreCardMarkTexel },
    { 327193, 256, 256, StorePromoTexel },
    { 327189, 256, 256, StorePromoTexel },
    { 327191, 32, 32, StoreBulletTexel },
    { 296979, 32, 32, StorePromoBarTexel },
};

} // namespace

bool DsWriteArt (const FDsArtSink & sink) {
    // The texels are drawn with y downward from the top, as the image
    // layer's writer takes them.
    bool ok = true;
    for (const Art & art : s_boxes) {
        const Art a = art;
        ok = sink(a.fileId, GrWriterArgbTgaFile(a.w, a.h, [&a] (unsigned x, unsigned y) {
            const uint32_t c = BoxTexel(a.box, x, y);
            return a.lit && c == a.box.fill ? Lit(c, y, a.h) : c;
        })) &&
            ok;
    }
    for (const Drawn & d : s_drawn)
        ok = sink(d.fileId, GrWriterArgbTgaFile(d.w, d.h, d.texel)) && ok;
    ok = sink(CARD_ART, GrWriterArgbTgaFile(128, 128, CardTexel)) && ok;
    ok = sink(STRIP_ART, GrWriterArgbTgaFile(1024, 256, StripTexel)) && ok;
    for (unsigned k = 0; k < std::size(PLAY_CARD_ART); ++k)
        ok = sink(PLAY_CARD_ART[k], GrWriterArgbTgaFile(256, 256, [k] (unsigned x, unsigned y) { return CreationCardTexel(10 + k, 256, 256, x, y); })) && ok;
    for (unsigned k = 0; k < std::size(CHAPTER_CARD_ART); ++k)
        ok = sink(CHAPTER_CARD_ART[k], GrWriterArgbTgaFile(256, 256, [k] (unsigned x, unsigned y) { return CreationCardTexel(5 + 2 * k, 256, 256, x, y); })) && ok;
    for (unsigned k = 0; k < std::size(PROFESSION_CARD_ART); ++k)
        ok = sink(PROFESSION_CARD_ART[k], GrWriterArgbTgaFile(128, 256, [k] (unsigned x, unsigned y) { return CreationCardTexel(k, 128, 256, x, y); })) && ok;
    for (const Drawn & d : s_pageDrawn)
        ok = sink(d.fileId, GrWriterArgbTgaFile(d.w, d.h, d.texel)) && ok;
    for (unsigned k = 0; k < std::size(STORE_BANNER_ART); ++k)
        ok = sink(STORE_BANNER_ART[k], GrWriterArgbTgaFile(1024, 256, [k] (unsigned x, unsigned y) { return StoreBannerTexel(k, x, y); })) && ok;
    for (unsigned k = 0; k < std::size(STORE_TAB_ART); ++k)
        ok = sink(STORE_TAB_ART[k], GrWriterArgbTgaFile(128, 128, [k] (unsigned x, unsigned y) { return StoreTabTexel(k, x, y); })) && ok;
    for (unsigned k = 0; k < std::size(SEX_CARD_ART); ++k)
        ok = sink(SEX_CARD_ART[k], GrWriterArgbTgaFile(128, 256, [k] (unsigned x, unsigned y) { return SexCardTexel(k, 128, 256, x, y); })) && ok;
    ok = sink(COMPASS_BEZEL_ART, GrWriterArgbTgaFile(128, 128, CompassBezelTexel)) && ok;
    ok = sink(COMPASS_FACE_ART, GrWriterArgbTgaFile(128, 128, CompassFaceTexel)) && ok;
    ok = sink(COMPASS_GLASS_ART, GrWriterArgbTgaFile(128, 128, CompassGlassTexel)) && ok;
    ok = sink(COMPASS_DOT_ART, GrWriterArgbTgaFile(32, 32, CompassDotTexel)) && ok;
    ok = sink(COMPASS_HIGHLIGHT_ART, GrWriterArgbTgaFile(32, 32, CompassHighlightTexel)) && ok;
    ok = sink(COMPASS_ARROW_ART, GrWriterArgbTgaFile(32, 32, CompassArrowTexel)) && ok;
    ok = sink(BUBBLE_ART, GrWriterArgbTgaFile(64, 64, BubbleTexel)) && ok;
    for (unsigned k = 0; k < std::size(REGION_ART); ++k)
        ok = sink(REGION_ART[k], GrWriterArgbTgaFile(128, 128, [k] (unsigned x, unsigned y) { return RegionTexel(k, x, y); })) && ok;
    ok = DsWriteItemArt(sink) && ok;
    ok = DsWriteBookArt(sink) && ok;
    ok = DsWriteHudArt(sink) && ok;
    ok = DsWriteMapIconArt(sink) && ok;
    ok = DsWriteGuildArt(sink) && ok;
    return ok;
}
