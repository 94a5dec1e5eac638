// The book window's art: the page backgrounds of the page-turning,
// cipher and single-page books (dark paper under a gilt rule, the texts
// are light), the missing page's picture, the turn shadows, the page
// corner, the close and contents buttons, the page state buttons and the
// book's scroll bar.
#include "tools/dataset/dsui.h"

#include "engine/gr/writer/grwriter.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t CLEAR = 0x00000000;
constexpr uint32_t PAPER = 0xFF2A2430;
constexpr uint32_t PAPER_DARK = 0xFF201C26;
constexpr uint32_t LEATHER = 0xFF4A2E22;
constexpr uint32_t GILT = 0xFFC8A860;
constexpr uint32_t GILT_DIM = 0xFF7A6A48;
constexpr uint32_t INK = 0xFFF0E8D8;

// Art of the page-turning book.
constexpr uint32_t BOOK_LEFT_PAGE = 329742;
constexpr uint32_t BOOK_LEFT_PAGE_MISSING = 329744;
constexpr uint32_t BOOK_MISSING_PICTURE = 329765;
constexpr uint32_t BOOK_RIGHT_PAGE = 329746;
constexpr uint32_t BOOK_SHADOW_LEFT = 332766;
constexpr uint32_t BOOK_SHADOW_RIGHT = 332768;
constexpr uint32_t BOOK_CORNER = 332770;
// The cipher book's and the single-page book's.
constexpr uint32_t BOOK_CIPHER_PAGE = 332762;
constexpr uint32_t BOOK_CIPHER_SIDE = 329763;
constexpr uint32_t BOOK_CIPHER_CONTROL = 335309;
constexpr uint32_t BOOK_SINGLE_PAGE = 329768;
// The buttons and the scroll bar.
constexpr uint32_t BOOK_CLOSE_BUTTON = 329767;
constexpr uint32_t BOOK_CONTENTS_BUTTON = 332772;
constexpr uint32_t BOOK_STATE_BUTTONS = 329741;
constexpr uint32_t BOOK_SCROLL_ARROWS = 329770;
constexpr uint32_t BOOK_SCROLL_TRACK = 329771;
constexpr uint32_t BOOK_SCROLL_THUMB = 329772;

// The pages are drawn into the upper 450 of their 512 rows (the page's
// height in the book's units): a leather edge outside, a gilt rule inside,
// the paper darkening towards the spine (spineRight: the spine is at the
// right edge, a left page).
uint32_t PageTexel (unsigned x, unsigned y, unsigned w, bool spineRight, bool missing) {
    constexpr unsigned H = 450;
    if (y >= H)
        return CLEAR;
    const unsigned outer = spineRight ? x : w - 1 - x;
    const unsigned spine = spineRight ? w - 1 - x : x;
    const unsigned edge = std::min(std::min(outer, y), H - 1 - y);
    if (edge < 6)
        return LEATHER;
    if (edge >= 14 && edge < 16 && spine >= 8)
        return missing ? GILT_DIM : GILT;
    if (spine < 24) {
        // The fold: darker the nearer the spine.
        const unsigned k = 24 - spine;
        const uint32_t c = missing ? PAPER_DARK : PAPER;
        uint32_t out = 0xFF000000u;
        for (unsigned shift = 0; shift < 24; shift += 8) {
            const unsigned v = (c >> shift) & 0xFF;
            out |= (v - v * k / 48) << shift;
        }
        return out;
    }
    return missing ? PAPER_DARK : PAPER;
}

// A missing page's picture: a torn sheet's outline.
uint32_t MissingPictureTexel (unsigned x, unsigned y) {
    const int u = (int)x - 64, v = (int)y - 64;
    if (std::abs(u) > 40 || std::abs(v) > 52)
        return CLEAR;
    const bool rim = std::abs(u) > 37 || std::abs(v) > 49 || (v > 30 && std::abs(u - (v - 30) * 2 % 16) < 2);
    return rim ? GILT_DIM : 0x40000000;
}

// The turn shadow: black fading away from the fold (its left edge).
uint32_t ShadowTexel (unsigned x, unsigned) {
    const unsigned a = x < 128 ? (128 - x) * 0x70 / 128 : 0;
    return a << 24;
}

// The page corner: a turned-up triangle in the square's top right.
uint32_t CornerTexel (unsigned x, unsigned y) {
    if (x + (63 - y) < 63)
        return CLEAR;
    return x + (63 - y) < 66 ? GILT : 0xFF3A3440;
}

// A button sheet of three 64 x 36 images (normal, under the mouse, pushed
// or disabled), one above the other, with the sign drawn by sign.
template <bool (*TSIGN)(int u, int v)>
uint32_t ButtonTexel (unsigned x, unsigned y) {
    const unsigned image = y / 36;
    if (image >= 3)
        return CLEAR;
    const unsigned cy = y % 36;
    const unsigned edge = std::min(std::min(x, 63 - x), std::min(cy, 35 - cy));
    static const uint32_t FACES[3] = { LEATHER, 0xFF5C3A2C, 0xFF3A241A };
    if (edge < 2)
        return image == 1 ? INK : GILT;
    if (TSIGN((int)x - 32, (int)cy - 18))
        return image == 2 ? GILT_DIM : INK;
    return FACES[image];
}
bool CrossSign (int u, int v) {
    return std::abs(u) <= 8 && std::abs(v) <= 8 && std::abs(std::abs(u) - std::abs(v)) <= 1;
}
bool ContentsSign (int u, int v) {
    // Three lines of a list.
    return std::abs(u) <= 12 && (std::abs(v) <= 1 || std::abs(v - 6) <= 1 || std::abs(v + 6) <= 1);
}

// The page state buttons: 15 images of 32 x 32 in the sheet's rows of
// eight, image column + 3 x row (columns normal, under the mouse, pushed;
// rows the page's states): a gilt ring, filled for a present page (row 3),
// hollow for a missing one.
uint32_t StateTexel (unsigned x, unsigned y) {
    const unsigned image = (y / 32) * 8 + x / 32;
    if (image >= 15)
        return CLEAR;
    const unsigned column = image % 3, row = image / 3;
    const int u = (int)(x % 32) - 16, v = (int)(y % 32) - 16, r2 = u * u + v * v;
    if (r2 > 144)
        return CLEAR;
    if (r2 > 100)
        return column == 1 ? INK : GILT;
    if (row != 3)
        return 0x40000000;
    return column == 2 ? GILT_DIM : GILT;
}

// The scroll bar: arrows (up, up lit, down, down lit, 16 x 16 each), the
// track and the thumb.
uint32_t ArrowsTexel (unsigned x, unsigned y) {
    const unsigned image = x / 16;
    const int u = (int)(x % 16) - 8, v = (int)y - 8;
    const bool up = image < 2;
    const int row = up ? v + 4 : 4 - v;
    const bool in = row >= 0 && row <= 8 && std::abs(u) <= row / 2 + 1;
    return in ? (image % 2 ? INK : GILT) : CLEAR;
}
uint32_t TrackTexel (unsigned x, unsigned) {
    return x == 7 || x == 8 ? GILT_DIM : CLEAR;
}
uint32_t ThumbTexel (unsigned x, unsigned y) {
    const unsigned edge = std::min(std::min(x, 15 - x), std::min(y, 15 - y));
    return edge < 1 ? GILT : edge < 4 ? LEATHER
                                      : CLEAR;
}

} // namespace

bool DsWriteBookArt (const FDsArtSink & sink) {
    bool ok = true;
    ok = sink(BOOK_LEFT_PAGE, GrWriterArgbTgaFile(256, 512, [] (unsigned x, unsigned y) { return PageTexel(x, y, 256, true, false); })) && ok;
    ok = sink(BOOK_LEFT_PAGE_MISSING, GrWriterArgbTgaFile(256, 512, [] (unsigned x, unsigned y) { return PageTexel(x, y, 256, true, true); })) && ok;
    ok = sink(BOOK_RIGHT_PAGE, GrWriterArgbTgaFile(256, 512, [] (unsigned x, unsigned y) { return PageTexel(x, y, 256, false, false); })) && ok;
    ok = sink(BOOK_CIPHER_PAGE, GrWriterArgbTgaFile(256, 512, [] (unsigned x, unsigned y) { return PageTexel(x, y, 256, false, false); })) && ok;
    ok = sink(BOOK_CIPHER_SIDE, GrWriterArgbTgaFile(128, 512, [] (unsigned x, unsigned y) { return PageTexel(x, y, 128, true, false); })) && ok;
    ok = sink(BOOK_CIPHER_CONTROL, GrWriterArgbTgaFile(64, 64, [] (unsigned x, unsigned y) { return std::min(std::min(x, 63 - x), std::min(y, 63 - y)) < 2 ? GILT : PAPER_DARK; })) && ok;
    ok = sink(BOOK_SINGLE_PAGE, GrWriterArgbTgaFile(512, 512, [] (unsigned x, unsigned y) { return PageTexel(x < 256 ? x : 511 - x, y, 512, false, false); })) && ok;
    ok = sink(BOOK_MISSING_PICTURE, GrWriterArgbTgaFile(128, 128, MissingPictureTexel)) && ok;
    ok = sink(BOOK_SHADOW_LEFT, GrWriterArgbTgaFile(128, 512, ShadowTexel)) && ok;
    ok = sink(BOOK_SHADOW_RIGHT, GrWriterArgbTgaFile(128, 512, [] (unsigned x, unsigned y) { return ShadowTexel(127 - x, y); })) && ok;
    ok = sink(BOOK_CORNER, GrWriterArgbTgaFile(64, 64, CornerTexel)) && ok;
    ok = sink(BOOK_CLOSE_BUTTON, GrWriterArgbTgaFile(64, 128, ButtonTexel<CrossSign>)) && ok;
    ok = sink(BOOK_CONTENTS_BUTTON, GrWriterArgbTgaFile(64, 128, ButtonTexel<ContentsSign>)) && ok;
    ok = sink(BOOK_STATE_BUTTONS, GrWriterArgbTgaFile(256, 64, StateTexel)) && ok;
    ok = sink(BOOK_SCROLL_ARROWS, GrWriterArgbTgaFile(64, 16, ArrowsTexel)) && ok;
    ok = sink(BOOK_SCROLL_TRACK, GrWriterArgbTgaFile(16, 16, TrackTexel)) && ok;
    ok = sink(BOOK_SCROLL_THUMB, GrWriterArgbTgaFile(16, 16, ThumbTexel)) && ok;
    return ok;
}
