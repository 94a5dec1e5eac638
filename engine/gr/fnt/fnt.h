// Font glyphs: glyph bitmaps and their tables, coverage statistics, the
// built-in font, glyph bands and pages, the pen, text geometry, colour
// ramps and page converters.
//
// Fonts are pre-rendered: a range file holds one greyscale bitmap per
// character code, run-length coded in a nibble stream, and the graphics
// core's fonts own that data and call these operations to lay out and
// render text. Coverage is one byte per texel, 0 no ink, 255 full ink.
//
// Glyph stream (nibbles, low nibble of a byte first): top (number), width
// - 1 (number), height - 1 (number), type (0, 1 or 15), then spans until
// width x height texels are produced, row-major, top row first. Type 0
// alternates runs of 0 and 255 starting with 0, type 15 the same starting
// with 255; type 1 has tokens i giving grey table entry i, a run (length
// follows) for i = 0 or 15, else a single texel. A half-used byte counts
// as used. A number is n < 8, else (n - 8) + 8 x the next nibble; a run
// length is a + 1, and while the nibble just added is 15 the next one is
// added too.
//
// Range data comes from the archive and may be damaged: the decoder is
// given its block's end and a stream that runs past it, has a span longer
// than the texels left or an unknown type is refused without reading
// further. Operations on an accepted glyph decode it again from the same
// data without checks.
//
// Nothing here locks. The colour-ramp cache and the converter registry
// are the only shared state: the registry is filled while the program
// starts and only read afterwards; the ramp cache belongs to the thread
// that builds text.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/hash.h"

#include <cstdint>

struct FntDims {
    uint32_t x;
    uint32_t y;
};

// A texel rect, half-open: columns left .. right - 1, rows top .. bottom - 1.
struct FntClip {
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
};

//============================================================================
// Glyph streams (fntrle)
//============================================================================

constexpr unsigned FNT_RLE_TYPE_BINARY = 0x0;
constexpr unsigned FNT_RLE_TYPE_GREY = 0x1;
constexpr unsigned FNT_RLE_TYPE_BINARY_INK = 0xF;
constexpr uint32_t FNT_RLE_SKIP_ALL = 0xFFFFFFFF;

// The coverage of a type-1 token.
extern const uint8_t g_fntGreyTable[16];

struct FntRle {
    const uint8_t * m_cur;
    // 0: the next nibble is the low one of *m_cur; 1: the high one.
    uint32_t m_phase;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_top;
    // Texels still to deliver.
    uint32_t m_remaining;
    // Texels left in the current span.
    uint32_t m_spanCount;
    uint32_t m_value;
    uint32_t m_rleType;
    // The first byte past the stream's block.
    const uint8_t * m_end;
    // Set when the stream turned out damaged; nothing more is read.
    uint32_t m_damaged;
};

// Reads the header of the stream at data and loads the first span. False
// when the stream is damaged (past end, or a bad type or span).
[[nodiscard]] bool FntRleInit (FntRle * rle, const uint8_t * data, const uint8_t * end);
// One texel. False at the end of the bitmap or once the stream is damaged.
bool FntRleReadPixel (FntRle * rle, uint8_t * value);
// The rest of the current span. False at the end or once damaged.
bool FntRleReadSpan (FntRle * rle, uint8_t * value, uint32_t * count);
// Skips count texels (FNT_RLE_SKIP_ALL: the whole bitmap). False when the
// bitmap ends first or the stream is damaged.
bool FntRleSkip (FntRle * rle, uint32_t count);
// The byte after the glyph (a half-used byte counts as used).
const uint8_t * FntRleEnd (const FntRle * rle);

//============================================================================
// Glyph records (fntrle)
//============================================================================

// Tight horizontal placement: per quarter of the cell height, the leftmost
// inked column (all ones when the quarter has no ink) and the inked width.
struct FntProfile {
    uint32_t m_left[4];
    uint32_t m_width[4];
    // 1 when computed from the bitmap, 0 for the default.
    uint32_t m_valid;
};

constexpr uint32_t FNT_PROFILE_NO_INK = 0xFFFFFFFF;

struct FntGlyph {
    // Of the glyph's stream within its range's data.
    uint32_t m_offset;
    FntProfile m_profile;
    // Which of the font's ranges holds the data.
    uint32_t m_range;
};

// Records the glyph whose stream starts at offset in a range block of
// bytes bytes and answers its compressed size, or 0 when the stream is
// damaged or starts outside the block (the loader then ends the range).
[[nodiscard]] uint32_t FntGlyphInit (FntGlyph * glyph, const uint8_t * data, uint32_t bytes, uint32_t offset, uint32_t rangeIndex);
FntDims FntGlyphGetDims (const FntGlyph * glyph, const uint8_t * data);
// Draws the glyph into an 8-bit coverage buffer by maximum. The clip is in
// glyph coordinates (columns of the bitmap, rows of the cell); dest is the
// texel for column clip.left of cell row clip.top.
void FntGlyphDraw (const FntGlyph * glyph, uint8_t * dest, const uint8_t * data, uint32_t destPitch, const FntClip & clip);
// A letter gets its profile from the bitmap; anything else the default
// (left 0, width the bitmap width, not valid).
void FntGlyphComputeProfile (FntGlyph * glyph, const uint8_t * data, uint32_t cellHeight, uint32_t threshold, bool isLetter);
// The profile of the bitmap behind rle (after FntRleInit), whose cell has
// top rows above it and bottomMargin rows below (negative when the bitmap
// is taller than the cell).
void FntProfileCompute (FntRle * rle, uint32_t top, int bottomMargin, uint32_t threshold, FntProfile * profile);

//============================================================================
// Glyph table (fnthash)
//============================================================================

struct FntGlyphEntry {
    FntGlyph m_glyph;
    // 0: empty.
    uint16_t m_code;
    // Index of the next entry of the same slot; 0 ends the chain.
    uint32_t m_next;
};

constexpr unsigned FNT_GLYPH_TABLE_CHUNK = 4;
constexpr uint32_t FNT_GLYPH_TABLE_MASK = 2047;

struct FntGlyphTable {
    TArray<FntGlyphEntry> m_entries{ FNT_GLYPH_TABLE_CHUNK };
    uint32_t m_mask = FNT_GLYPH_TABLE_MASK;
};

void FntGlyphTableInit (FntGlyphTable * table);
// Slots for n codes: n rounded up to a power of two. Before the first add.
void FntGlyphTableSetSlots (FntGlyphTable * table, uint32_t n);
// The newest glyph of a code heads its slot's chain; older ones follow.
void FntGlyphTableAdd (FntGlyphTable * table, uint16_t code, const FntGlyph & glyph);
FntGlyphEntry * FntGlyphTableFind (FntGlyphTable * table, uint16_t code);
// The entry after entry (the first for null) that holds a code, or null.
FntGlyphEntry * FntGlyphTableNext (FntGlyphTable * table, FntGlyphEntry * entry, uint16_t * code);

//============================================================================
// Coverage statistics (fnthist)
//============================================================================

struct FntHist {
    uint32_t m_counts[256];
};

// Counts the texels of every value over the glyph streams from first up to
// term. False, logged, when a stream is damaged: the counts then hold the
// glyphs before it.
bool FntHistBuild (FntHist * hist, const uint8_t * first, const uint8_t * term);
// The most frequent value in [first, last], the lowest on ties.
uint32_t FntHistPeak (const FntHist * hist, uint32_t first, uint32_t last);
// The value at percent of the counts in [first, last]; first when empty.
uint32_t FntHistPercentile (const FntHist * hist, uint32_t first, uint32_t last, uint32_t percent);

//============================================================================
// The built-in font (fntfont)
//============================================================================

constexpr uint16_t FNT_BUILTIN_FIRST = 33;
constexpr uint32_t FNT_BUILTIN_GLYPHS = 94;
constexpr FntDims FNT_BUILTIN_CELL = { 18, 21 };

// The built-in glyph streams of the codes 33 to 126, back to back.
void FntGetBuiltinFont (uint16_t * first, const uint8_t ** data, uint32_t * bytes, FntDims * cell);

//============================================================================
// Bands and pages (fntband)
//============================================================================

// A string is rendered into an 8-bit image of the font's cell height, cut
// into bands of at most 256 columns that overlap by one; bands are stacked
// into texture pages of at most 256 x 256. Screen y grows upward and a
// string's position is its lower-left corner.

constexpr uint32_t FONT_MAX_CY = 256;

struct FntPoint2 {
    float x;
    float y;
};

struct FntPoint3 {
    float x;
    float y;
    float z;
};

struct FntScreenClip {
    float minX;
    float minY;
    float maxX;
    float maxY;
};

// A band's columns in the string image; left may be -1.
struct FntBandRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct FntBand {
    FntDims m_bandDims = { 4, 4 };
    // One heap block: the level pointers, then the levels, level 0 first.
    void * m_levelBlock = nullptr;
    uint8_t ** m_levels = nullptr;
    uint32_t m_levelCount = 0;
    // The visible texels of the string image.
    FntClip m_clip = { 0, 0, 0, 0 };
};

struct FntPages {
    uint32_t pages;
    FntDims fullPageDims;
    FntDims lastPageDims;
    uint32_t fullLevels;
    uint32_t lastLevels;
};

struct FntPagePos {
    uint32_t page;
    FntDims pos;
};

// height: the text's on-screen height; pos: its lower-left corner; clip:
// the screen clip; extent: the string image's size.
void FntBandInit (FntBand * band, float height, const FntPoint2 & pos, const FntScreenClip & clip, const FntDims & extent);
// Sizes the band and its levels for its clip.
void FntBandSetup (FntBand * band);
// Frees the level block.
void FntBandFree (FntBand * band);
FntPages FntBandGetPages (const FntBand * band);
// Band i: its dims, its rect and the left column of the next band. False
// when there is no band i.
bool FntBandGetBand (const FntBand * band, uint32_t i, FntDims * dims, FntBandRect * rect, int32_t * nextClipLeft);
FntPagePos FntBandGetPagePos (const FntBand * band, uint32_t i);
uint8_t ** FntBandGetLevels (const FntBand * band);
// Level 0 with its first dims.x x dims.y bytes cleared.
uint8_t * FntBandClear (FntBand * band, const FntDims & dims);

//============================================================================
// The pen and text geometry (fntgeo)
//============================================================================

struct FntPen {
    uint32_t x;
    // Per quarter of the cell height, the right-most column inked so far.
    uint32_t edge[4];
};

void FntPenInit (FntPen * pen, uint32_t x);
void FntPenClear (FntPen * pen);
// Moves everything past the ink by width; answers where the space starts.
uint32_t FntPenSpace (FntPen * pen, uint32_t width);
// Where to draw the glyph's left column (the pen's x becomes it).
uint32_t FntPenPlace (FntPen * pen, const FntProfile & profile, uint32_t spacing, bool forceProfile);
// After drawing at the pen's x: the new right-most extent.
uint32_t FntPenAdvance (FntPen * pen, const FntProfile & profile, uint32_t spacing);

struct FntVertex {
    float x;
    float y;
    float z;
    float u;
    float v;
};
static_assert(sizeof(FntVertex) == 20);

// Four vertices and six indices per band, grouped by page; starts holds
// pages + 1 vertex starts.
void FntGeoBuild (float height, const FntPoint3 & pos, const FntScreenClip & clip, const FntDims & extent, const FntBand * band, uint32_t bandCount,
    TArray<FntVertex> * vertices, TArray<uint16_t> * indices, TArray<uint32_t> * starts);

//============================================================================
// Colour ramps (fntcolor)
//============================================================================

// Levels l0 <= l1 <= l2 <= l3 shape a ramp: at or below l0 transparent,
// alpha full from l1, colour from a dark shade (to l1) through the base
// colour (at l2) to a highlight (from l3). A ramp maps coverage c to
// m_ramp[c] and, over a black shadow of strength r (0..15), to
// m_ramp[FONT_RAMP_BLENDED_BLACK + 256 r + c]; row 0 equals the plain one.

constexpr unsigned FONT_RAMP_NORMAL = 0;
constexpr unsigned FONT_RAMP_BLENDED_BLACK = 256;
constexpr unsigned FONT_RAMP_ENTRIES = 256 + 16 * 256;
constexpr uint32_t FONT_RAMP_MAX_AGE = 6001;

struct FntRamp {
    uint32_t m_format;
    // ARGB 8888: bytes blue, green, red, alpha.
    uint32_t m_color;
    uint8_t m_levels[4];
    uint32_t m_ramp[FONT_RAMP_ENTRIES];
    // End-of-frame calls since the last use.
    uint32_t m_age;
    THashLink<FntRamp> m_link;
};

// Converts an ARGB 8888 colour into a pixel of a format; the graphics core
// installs one that converts with the image layer before building text.
using FFntRampConvertProc = uint32_t (*)(uint32_t format, uint32_t argb);
void FntRampSetConvertProc (FFntRampConvertProc proc);

// The cached ramp of a page format, colour and levels (l0l1: l0 in the
// low byte, l1 in the high byte; l2l3 likewise), built when missing.
const uint32_t * FntRampGet (uint32_t format, uint32_t color, uint16_t l0l1, uint16_t l2l3);
// Per frame: ages every ramp and frees those unused for FONT_RAMP_MAX_AGE
// calls; with flush, frees every ramp.
void FntRampEndFrame (bool flush);
// Ramps in the cache (for upkeep checks).
unsigned FntRampCount ();

//============================================================================
// Page converters (fntconv)
//============================================================================

constexpr uint32_t FONT_EFFECT_BOLD = 0x01;
constexpr uint32_t FONT_EFFECT_INVERSE = 0x04;
constexpr uint32_t FONT_EFFECT_OUTLINE = 0x08;
constexpr uint32_t FONT_EFFECT_SHADOW = 0x10;
constexpr uint32_t FONT_EFFECT_SHADOW_UP = 0x20;
constexpr uint32_t FONT_EFFECT_GLOW = 0x40;
constexpr uint32_t FONT_EFFECT_MASK = 0x7D;

// Turns coverage rows into page pixels through a ramp. Instances register
// themselves by (bytes per pixel, effects) while the program starts.
class FntConverter {
public:
    uint32_t m_bytesPerPixel;
    uint32_t m_effects;
    THashLink<FntConverter> m_link;

    FntConverter(uint32_t bytesPerPixel, uint32_t effects);
    FntConverter(const FntConverter &) = delete;
    FntConverter & operator= (const FntConverter &) = delete;
    virtual ~FntConverter();

    uint32_t GetKey () const { return (m_effects << 2) ^ m_bytesPerPixel; }

    // dest advances by destPitch pixels after each of dims.y coverage rows
    // of dims.x bytes.
    virtual void Convert (void * dest, uint32_t destPitch, const uint8_t * coverage, const FntDims & dims, const uint32_t * ramp) const = 0;
};

FntConverter * FntConverterFind (uint32_t bytesPerPixel, uint32_t effects);

// Converts every level of a band into its place at pos (level 0 texels)
// in the page levels, each destWidth >> i pixels wide.
void FontConvert (void * const * destLevels, const FntDims & pos, uint32_t destWidth, uint8_t * const * bandLevels, const FntDims & bandDims, uint32_t levelCount,
    uint32_t effects, const uint32_t * ramp, uint32_t bytesPerPixel);
