// The HUD's bars' art: the stat bars' fills (health red, energy blue,
// experience violet and the others), their frames and highlights, the rate
// arrows, the action bars' fills, frame and pulses, the mission progress
// bar's fills and frame, the skill bar's backdrops, and the skill icons'
// borders and empty slot.
#include "tools/dataset/dsfiles.h"
#include "tools/dataset/dsui.h"

#include "engine/gr/writer/grwriter.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/controls/skillctl.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/party/party.h"

#include <cstdlib>
#include <iterator>

namespace {

constexpr uint32_t CLEAR = 0x00000000;
constexpr uint32_t TROUGH = 0xC0101018;
constexpr uint32_t EDGE = 0xFF7C8CAE;
constexpr uint32_t EDGE_LIGHT = 0xFFB8C6E4;
constexpr uint32_t GOLD = 0xFFD8B868;

// The stat fills by fill index: 0 poisoned green, 1 diseased olive, 2
// inactive grey, 3 energy blue, 4 experience violet, 5 health red, 6
// points gold, 7 the ghost's pale red, 8 the degenerating dark red, 9
// unknown grey.
const uint32_t s_statColors[] = {
    0xFF3C9A3C,
    0xFF8A8A30,
    0xFF707070,
    0xFF3A64D8,
    0xFF9A5AD0,
    0xFFC83030,
    0xFFD8B040,
    0xFFE8A0A0,
    0xFF801818,
    0xFF585858,
};
static_assert(std::size(s_statColors) == 10);

// A colour lighter over the top rows, darker over the bottom ones.
uint32_t Shaded (uint32_t c, unsigned y, unsigned h) {
    const int lift = (int)(h / 2) - (int)y; // positive over the upper half
    uint32_t out = c & 0xFF000000u;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        int v = (int)((c >> shift) & 0xFF) + lift * 6;
        v = v < 0 ? 0 : v > 255 ? 255
                                : v;
        out |= (uint32_t)v << shift;
    }
    return out;
}

// A fill strip: the fill's colour left of the edge's start, a light edge
// up to its end, the trough after it (the stretch past the edge).
std::vector<uint8_t> FillStrip (unsigned w, unsigned h, unsigned edgeStart, unsigned edgeEnd, uint32_t color) {
    return GrWriterArgbTgaFile(w, h, [=] (unsigned x, unsigned y) {
        if (x < edgeStart)
            return Shaded(color, y, h);
        if (x < edgeEnd)
            return Shaded(0xFFF0F0F0, y, h);
        return TROUGH;
    });
}

// A frame of width edgeWidth round a clear inside.
std::vector<uint8_t> Frame (unsigned side, unsigned edgeWidth, uint32_t edge) {
    return GrWriterArgbTgaFile(side, side, [=] (unsigned x, unsigned y) {
        const unsigned a = x < y ? x : y;
        const unsigned b = side - 1 - (x > y ? x : y);
        return (a < b ? a : b) < edgeWidth ? edge : CLEAR;
    });
}

// Two arrows of 10 by 16, the first pointing left, the second right.
uint32_t ArrowTexel (unsigned x, unsigned y) {
    if (x >= 20)
        return CLEAR;
    const int u = (int)(x % 10), v = std::abs((int)y - 8);
    const int reach = x < 10 ? u - 2 : 7 - u;
    return reach >= 0 && v <= reach && v < 6 ? EDGE_LIGHT : CLEAR;
}

// The skill bar's backdrop, cut in thirds of 64 by 64.
uint32_t SkillBarTexel (unsigned x, unsigned y) {
    const unsigned a = x < y ? x : y;
    const unsigned b = 63 - (x > y ? x : y);
    const unsigned d = a < b ? a : b;
    if (d < 2)
        return EDGE;
    if (d < 3)
        return GOLD;
    return 0xD0141C2C;
}

// The skill icons' borders: twelve cells of 56 x 56 in a 256 x 256 sheet,
// each a ring in the colour of its kind of skill over a clear inside where
// the icon shows through; the elite form of each has a gold inner line.
// Cells by index: 0, 1 the gold kind; 2, 3 the lime; 4, 5 the rose; 6, 7
// the green; 8, 9 the plain grey; 10, 11 the bronze (the elite the odd).
struct BorderCell {
    unsigned x, y;
    uint32_t color;
    bool elite;
};
const BorderCell s_borderCells[] = {
    { 0, 56, 0xFFDFB13E, false },
    { 56, 56, 0xFFDFB13E, true },
    { 112, 56, 0xFFA8D438, false },
    { 168, 56, 0xFFA8D438, true },
    { 0, 112, 0xFFE93DB5, false },
    { 56, 112, 0xFFE93DB5, true },
    { 112, 0, 0xFF4E9C49, false },
    { 168, 0, 0xFF4E9C49, true },
    { 0, 0, 0xFFC3C1BB, false },
    { 56, 0, 0xFFC3C1BB, true },
    { 112, 112, 0xFFBE9F49, false },
    { 168, 112, 0xFFBE9F49, true },
};
constexpr unsigned BORDER_CELL = 56;

uint32_t SkillBorderTexel (unsigned x, unsigned y) {
    for (const BorderCell & c : s_borderCells) {
        if (x < c.x || y < c.y || x >= c.x + BORDER_CELL || y >= c.y + BORDER_CELL)
            continue;
        const unsigned u = x - c.x, v = y - c.y;
        const unsigned a = u < v ? u : v;
        const unsigned b = BORDER_CELL - 1 - (u > v ? u : v);
        const unsigned d = a < b ? a : b;
        if (d < 1)
            return 0xFF000000;
        if (d < 4)
            return Shaded(c.color, v, BORDER_CELL);
        if (c.elite && d < 6)
            return GOLD;
        return CLEAR;
    }
    return CLEAR;
}

// The empty slot: a well shaded from dark at its top to light at its
// bottom, with a faint inner rim. Stored DXT1, the form the icon cache
// keeps its icons in on this device, so that its copy there is a plain
// one (a copy that converts from a file still loading held up the other
// textures' changes behind it).
uint32_t EmptySkillTexel (unsigned x, unsigned y) {
    const unsigned a = x < y ? x : y;
    const unsigned b = 63 - (x > y ? x : y);
    const unsigned d = a < b ? a : b;
    if (d >= 4 && d < 6)
        return 0xFF2E3A52;
    return Shaded(0xFF161E2C, 63 - y, 64);
}

// The doubling overlays' art: mid grey, which leaves the icon under it as
// it is, but for a ring of light round the icon's edge, brightest at the
// edge (peak: the grey added at the edge, 0 to 127).
uint32_t EdgeLightTexel (unsigned x, unsigned y, unsigned side, unsigned width, unsigned peak, uint32_t tint) {
    const unsigned a = x < y ? x : y;
    const unsigned b = side - 1 - (x > y ? x : y);
    const unsigned d = a < b ? a : b;
    if (d >= width)
        return 0xFF808080;
    const unsigned add = peak * (width - d) / width;
    uint32_t out = 0xFF000000;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const unsigned share = ((tint >> shift) & 0xFF) * add / 255;
        out |= (0x80 + share) << shift;
    }
    return out;
}

// Sixteen images of 64 x 64 in a 256 x 256 sheet, image i at column i % 4,
// row i / 4.
template <class F>
std::vector<uint8_t> Sheet16 (F image) {
    return GrWriterArgbTgaFile(256, 256, [&] (unsigned x, unsigned y) { return image(y / 64 * 4 + x / 64, x % 64, y % 64); });
}

} // namespace

bool DsWriteHudArt (const FDsArtSink & sink) {
    bool ok = true;
    for (unsigned i = 0; i < 9; ++i)
        ok = sink(UI_ART_PROGRESS_STAT_FILL + i, FillStrip(16, 16, 5, 5, s_statColors[i])) && ok;
    ok = sink(UI_ART_PROGRESS_STAT_FILL_LAST, FillStrip(16, 16, 5, 5, s_statColors[9])) && ok;
    // Recoloured per team by the bar.
    ok = sink(UI_ART_PROGRESS_TEAM_HEALTH, FillStrip(16, 16, 5, 5, 0xFFC0C0C0)) && ok;
    ok = sink(UI_ART_PROGRESS_STAT_FRAME_WIDE, Frame(32, 2, EDGE)) && ok;
    ok = sink(UI_ART_PROGRESS_STAT_FRAME, Frame(16, 1, EDGE)) && ok;
    ok = sink(UI_ART_PROGRESS_HIGHLIGHT, Frame(16, 2, 0x80FFFFFF)) && ok;
    ok = sink(UI_ART_PROGRESS_SELECTED, Frame(16, 2, GOLD)) && ok;
    ok = sink(UI_ART_PROGRESS_SELECTED_HIGHLIGHT, Frame(16, 2, 0xFFFFEAB8)) && ok;
    ok = sink(UI_ART_PROGRESS_ARROWS, GrWriterArgbTgaFile(32, 16, ArrowTexel)) && ok;
    for (unsigned i = 0; i < UI_CTL_PROGRESS_ACTION_SKINS; ++i)
        ok = sink(UI_ART_PROGRESS_ACTION_FILL + i, FillStrip(256, 16, 180, 186, s_statColors[i == 0 ? 3 : i == 1 ? 6
                                                                                        : i == 2                 ? 0
                                                                                                                 : 5])) &&
            ok;
    ok = sink(UI_ART_PROGRESS_ACTION_FRAME, Frame(32, 2, EDGE)) && ok;
    ok = sink(UI_ART_PROGRESS_ACTION_PULSE, Frame(32, 4, 0xA0FFFFFF)) && ok;
    ok = sink(UI_ART_PROGRESS_ACTION_PULSE_ALT, Frame(32, 4, 0xA0FFE080)) && ok;
    ok = sink(UI_ART_PROGRESS_MARKER_BASE, FillStrip(16, 16, 6, 6, 0xFFFFFFFF)) && ok;
    ok = sink(UI_ART_PROGRESS_MARKER_FILL, FillStrip(16, 16, 6, 6, 0xFFD8B040)) && ok;
    ok = sink(UI_ART_PROGRESS_MARKER_FRAME, Frame(16, 1, EDGE)) && ok;
    for (uint32_t id : { SKILL_BAR_ART_GAME, SKILL_BAR_ART_GAME_SIDE, SKILL_BAR_ART_OUTPOST, SKILL_BAR_ART_OUTPOST_SIDE })
        ok = sink(id, GrWriterArgbTgaFile(64, 64, SkillBarTexel)) && ok;
    ok = sink(SKILL_IMAGE_FRAMES_FILE, GrWriterArgbTgaFile(256, 256, SkillBorderTexel)) && ok;
    ok = sink(SKILL_IMAGE_EMPTY_FILE, DsTextureDds(GR_FORMAT_DXT1, 64, 64, 7, EmptySkillTexel)) && ok;
    // Hover: a white rim; highlight: a warm, wider one; the glow pulses
    // over its images; the charge sweep darkens the part of the icon not
    // yet charged, image i charged to (i + 1) / 16 from the bottom.
    ok = sink(SKILL_IMAGE_HOVER_FILE, GrWriterArgbTgaFile(64, 64, [] (unsigned x, unsigned y) { return EdgeLightTexel(x, y, 64, 6, 110, 0xFFFFFF); })) && ok;
    ok = sink(SKILL_IMAGE_HIGHLIGHT_FILE, GrWriterArgbTgaFile(64, 64, [] (unsigned x, unsigned y) { return EdgeLightTexel(x, y, 64, 10, 90, 0xFFE0A0); })) && ok;
    ok = sink(SKILL_IMAGE_GLOW_FILE, Sheet16([] (unsigned i, unsigned x, unsigned y) {
        const unsigned phase = i < 8 ? i : 15 - i;
        return EdgeLightTexel(x, y, 64, 8 + phase, 40 + phase * 10, 0xFFF0C0);
    })) &&
        ok;
    // The buttons' hover highlight (the party's, the commander's, the
    // storage's): a white rim as the skills' hover.
    ok = sink(PT_ART_HIGHLIGHT, GrWriterArgbTgaFile(32, 32, [] (unsigned x, unsigned y) { return EdgeLightTexel(x, y, 32, 4, 110, 0xFFFFFF); })) && ok;
    ok = sink(SKILL_IMAGE_CHARGE_FILE, Sheet16([] (unsigned i, unsigned, unsigned y) { return (63 - y) * 16 < (i + 1) * 64 ? 0xFFFFFFFFu : 0xFF606060u; })) && ok;
    return ok;
}
