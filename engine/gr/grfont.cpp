// Fonts: glyph ranges, their coverage levels, layout and measuring, text
// models on shared pages, and the per-frame upkeep.
#include "engine/gr/grfont.h"

#include "engine/gr/fnt/fnt.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtexsheet.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

class CIGrFont;

namespace {

// Load reads a file only from RANGE_FILE or RANGE_UNLOADED. RANGE_FAILED is final, so a bad file
// is tried and logged once.
constexpr uint32_t RANGE_LOADED = 0;
constexpr uint32_t RANGE_FAILED = 1;
constexpr uint32_t RANGE_FILE = 2;
constexpr uint32_t RANGE_BUILTIN = 3;
constexpr uint32_t RANGE_UNLOADED = 4;

// Each of these four bits lets UpdateMetrics derive the level of the same number from the glyph
// data; without the bit the level keeps its constructor value, apart from the final ordering of
// the pairs.
constexpr uint32_t FLAG_B0 = 0x1;
constexpr uint32_t FLAG_B1 = 0x2;
constexpr uint32_t FLAG_B2 = 0x4;
constexpr uint32_t FLAG_B3 = 0x8;
constexpr uint32_t FLAG_EXTRA = 0x10;
constexpr uint32_t FLAG_MISSING = 0x20;
constexpr uint32_t DEFAULT_FLAGS = FLAG_EXTRA | FLAG_MISSING;

constexpr unsigned TRIM_MS = 300000;
// The texture coordinates in GrFontBuildModel divide by a literal 256 and shift by 1/512, so a new
// side must be carried over there too.
constexpr uint32_t PAGE_SIDE = 256;
// A frame counts as busy from this many builds on; IGrFontEndFrame sums the builds of busy frames
// towards THROTTLE_TOTAL.
constexpr unsigned THROTTLE_BUILDS = 51;
constexpr unsigned THROTTLE_TOTAL = 800;
constexpr unsigned THROTTLE_MS = 101;

// One run of characters, first up to but not including termChar. The table describes glyphs inside
// bytes, so the two are filled and dropped together.
struct Range {
    uint32_t state = RANGE_FILE;
    std::wstring name;
    uint16_t first = 0;
    // The frame end time current at the last lookup, not the exact moment of use; IGrFontTrim
    // measures age against the same clock value.
    uint32_t lastUse = 0;
    uint16_t termChar = 0;
    TArray<uint8_t> bytes;
    FntGlyphTable table;
};

// Shared by all fonts, with one reference per font: the first font creates it and the last one
// destroyed frees it with its sheets.
struct PageCache {
    std::atomic<int32_t> refs{ 0 };
    TArray<CIGrRectangleSheet *> sheets{ 64 };
};

PageCache * s_pageCache;
std::vector<CIGrFont *> s_fonts;
GrDims s_lastImageDims;
unsigned s_serial;
unsigned s_builds;
// Grows by one on a busy frame and shrinks by one on a quiet frame, down to 0.
unsigned s_streak;
unsigned s_total;
bool s_hadFrameEnd;
unsigned s_lastFrameEnd;

unsigned EngineClock () {
    return TimeGetMs();
}
FGrFontClock s_clock = EngineClock;

// Converts a single colour by blitting a 1 x 1 image; the ramp code calls it through
// FntRampSetConvertProc.
uint32_t PixelFromArgb (uint32_t format, uint32_t argb) {
    uint32_t pixel = 0;
    uint32_t source = argb;
    void * destLevels[1] = { &pixel };
    const void * sourceLevels[1] = { &source };
    ImgBlt(destLevels, nullptr, format, nullptr, sourceLevels, nullptr, GR_FORMAT_ARGB8888, nullptr, { 1, 1 }, 1, 0, nullptr);
    return pixel;
}

// A model build's lists, kept from build to build on the drawing thread
// (every build runs there) so that a text laid out again takes no new
// blocks. A list grown past FONT_SCRATCH_KEPT_MAX entries by a long text
// is given back after that build.
constexpr unsigned FONT_SCRATCH_KEPT_MAX = 4096;
struct BuildScratch {
    TArray<HGrGeoset> geosets;
    TArray<HGrMaterial> materials;
    TArray<void **> images;
    TArray<GrDims> imageDims;
    TArray<FntVertex> vertices;
    TArray<uint16_t> indices;
    TArray<uint32_t> starts;
};
// There is one set for all builds, so a build must finish with the lists before another starts.
BuildScratch s_scratch;

template <class T>
void TrimScratch (TArray<T> * list) {
    if (list->Count() > FONT_SCRATCH_KEPT_MAX)
        list->ArraySetAlloc(0, 0);
    else
        list->ArrayTruncate(0);
}

bool IsLetter (unsigned ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= 0xC0 && ch <= 0x17F);
}

} // namespace

class CIGrFont : public HandleObject {
public:
    // Set by the constructor and by each successful load; UpdateMetrics does nothing while it is
    // 0.
    uint32_t m_dirty = 0;
    uint32_t m_serial;
    // The last two ranges a lookup hit, tried before the full search. They point at entries of
    // m_ranges and own nothing.
    Range * m_recent = nullptr;
    Range * m_previous = nullptr;
    GrDims m_face;
    uint32_t m_flags;
    // The levels b0 to b3. UpdateMetrics keeps b0 <= b1 and b2 <= b3, and GrFontBuildModel makes
    // the colour ramp from them.
    uint8_t m_levels[4];
    uint32_t m_extraAdvance = 0;
    uint32_t m_missingAdvance = 0;
    uint8_t m_midLevel = 0;
    // Owned by the font. Glyphs refer to their range by its index here, so entries must not be
    // reordered or removed while the font lives.
    std::vector<Range *> m_ranges;

    CIGrFont(const GrDims & face, uint32_t flags)
        : m_serial(++s_serial), m_face(face), m_flags(flags), m_levels{ 0x00, 0xFF, 0xFF, 0xFF } {
        if (!s_pageCache)
            s_pageCache = new PageCache;
        s_pageCache->refs.fetch_add(1);
        // Makes the first UpdateMetrics compute the two advances even when no range has been
        // loaded yet.
        m_dirty = 1;
        s_fonts.push_back(this);
    }
    ~CIGrFont() override;

    Range * AddRange (unsigned first, unsigned termChar) {
        auto * range = new Range;
        range->first = (uint16_t)first;
        range->termChar = (uint16_t)termChar;
        FntGlyphTableInit(&range->table);
        // One slot more than the range has characters: 0x20 to 0x80 gives 97. An empty or reversed
        // range gets 1 instead of a wrapped count.
        FntGlyphTableSetSlots(&range->table, termChar > first ? termChar - first + 1 : 1);
        m_ranges.push_back(range);
        m_recent = m_previous = nullptr;
        return range;
    }

    // Decodes the range's bytes glyph by glyph from its first character.
    // A glyph that runs past the data or past termChar makes the range
    // unusable.
    bool Decode (Range * range) {
        // The position goes into FntGlyphInit because DataOf later finds the bytes through the
        // glyph's m_range.
        unsigned index = (unsigned)(std::find(m_ranges.begin(), m_ranges.end(), range) - m_ranges.begin());
        uint32_t bytes = range->bytes.Count();
        uint32_t offset = 0;
        unsigned ch = range->first;
        while (offset < bytes) {
            FntGlyph glyph{};
            // A size of 0 stands for both failures, and stopping on it also keeps the loop from
            // standing still. Data that ends before termChar is accepted; the remaining characters
            // simply have no glyph.
            uint32_t size = ch < range->termChar ? FntGlyphInit(&glyph, range->bytes.Ptr(), bytes, offset, index) : 0;
            if (!size)
                return false;
            FntGlyphTableAdd(&range->table, (uint16_t)ch, glyph);
            offset += size;
            ++ch;
        }
        return true;
    }

    // Drops the bytes and the table together, so no glyph entry is left describing data that is
    // gone.
    void Fail (Range * range) {
        LogMsg(2, "Failed to load font range 0x%x - 0x%x", (unsigned)range->first, (unsigned)range->termChar);
        range->bytes.ArraySetAlloc(0, 0);
        range->table = FntGlyphTable{};
        range->state = RANGE_FAILED;
    }

    // Reads and decodes the range on demand. Ranges that are loaded, built in or failed return at
    // once, so FindGlyph can call this on every lookup.
    void Load (Range * range) {
        if (range->state != RANGE_FILE && range->state != RANGE_UNLOADED)
            return;
        HFile file = FileOpen(range->name.c_str(), FILE_OPEN_READ, nullptr);
        if (!file) {
            Fail(range);
            return;
        }
        unsigned bytes = 0;
        const void * data = FileLock(file, &bytes);
        // Decode works on range->bytes and not on the locked data, because the lock and the file
        // are given up before it runs.
        range->bytes.ArrayAssign(static_cast<const uint8_t *>(data), data ? bytes : 0);
        FileUnlock(file, data);
        HandleClose(file);
        // An unloaded range has a blank table without slots, so the table is set up anew before
        // each decode.
        range->table = FntGlyphTable{};
        FntGlyphTableInit(&range->table);
        FntGlyphTableSetSlots(&range->table, range->termChar - range->first + 1);
        if (!Decode(range)) {
            Fail(range);
            return;
        }
        // New glyphs can shift the levels and have no profiles yet. Walk tests this flag right
        // after FindGlyph and calls UpdateMetrics before it places the glyph.
        m_dirty = 1;
        range->state = RANGE_LOADED;
    }

    // Finds the glyph of a character, loading its range if needed. Null covers a space, a
    // character outside the ranges, a range that failed and a gap in a range; Walk treats them
    // alike. The entry lies in the range's table, so it must not be kept across IGrFontTrim.
    const FntGlyphEntry * FindGlyph (unsigned ch) {
        if (ch == ' ' || !ch)
            return nullptr;
        Range * found = nullptr;
        for (Range * r : { m_recent, m_previous }) {
            if (r && ch >= r->first && ch < r->termChar) {
                found = r;
                break;
            }
        }
        if (!found) {
            // If ranges overlap, the one added first wins this search, but a range remembered from
            // an earlier lookup is taken before it.
            for (Range * r : m_ranges) {
                if (ch >= r->first && ch < r->termChar) {
                    found = r;
                    break;
                }
            }
        }
        if (!found)
            return nullptr;
        // A hit on m_previous swaps the two, so text alternating between two ranges stays out of
        // the full search.
        if (found != m_recent) {
            m_previous = m_recent;
            m_recent = found;
        }
        found->lastUse = s_lastFrameEnd;
        Load(found);
        if (found->state != RANGE_LOADED && found->state != RANGE_BUILTIN)
            return nullptr;
        return FntGlyphTableFind(&found->table, (uint16_t)ch);
    }

    // Valid only while the glyph's range keeps its bytes, that is until it is unloaded or the font
    // is destroyed.
    const uint8_t * DataOf (const FntGlyph & glyph) const { return m_ranges[glyph.m_range]->bytes.Ptr(); }

    void UpdateMetrics ();
};

namespace {

void ReleasePageCache () {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (s_pageCache->refs.fetch_sub(1) != 1)
        return;
    for (CIGrRectangleSheet * sheet : s_pageCache->sheets)
        IGrTextureSheetRelease(sheet);
    delete s_pageCache;
    s_pageCache = nullptr;
}

} // namespace

CIGrFont::~CIGrFont() {
    FntRampEndFrame(true);
    ReleasePageCache();
    // The constructor put the font into the list, so the search finds it; erase must not be given
    // end().
    s_fonts.erase(std::find(s_fonts.begin(), s_fonts.end(), this));
    for (Range * range : m_ranges)
        delete range;
}

// Recomputes the levels, the advances and the glyph profiles from the ranges loaded at this
// moment. Because it reads only those, the results can change as text brings in further ranges.
void CIGrFont::UpdateMetrics() {
    if (!m_dirty)
        return;
    m_dirty = 0;
    uint8_t * b = m_levels;
    if (m_flags & (FLAG_B0 | FLAG_B1 | FLAG_B2 | FLAG_B3)) {
        // Starting values for the loop below: b2 is lowered by min and so starts at the top, b1
        // and b3 are raised by max and so start at 0.
        if (m_flags & FLAG_B2)
            b[2] = 0xFF;
        if (m_flags & FLAG_B1)
            b[1] = 0;
        if (m_flags & FLAG_B3)
            b[3] = 0;
        // Sums the counts of the ranges visited so far, so each step judges its range together
        // with those before it.
        FntHist running{};
        for (Range * range : m_ranges) {
            if (range->state != RANGE_LOADED && range->state != RANGE_BUILTIN)
                continue;
            FntHist hist;
            (void)FntHistBuild(&hist, range->bytes.Ptr(), range->bytes.Ptr() + range->bytes.Count());
            for (unsigned v = 0; v < 256; ++v)
                running.m_counts[v] += hist.m_counts[v];
            // The peak is searched from the 50th percentile up to 254. The values 0 and 255 stay
            // out of both steps.
            if (m_flags & FLAG_B2) {
                uint32_t low = FntHistPercentile(&running, 1, 254, 50);
                b[2] = (uint8_t)std::min<uint32_t>(b[2], FntHistPeak(&running, low, 254));
            }
            if (m_flags & FLAG_B0)
                b[0] = 0;
            // Looks only below b2, which is why b2 is settled first. With b2 = 200 the percentile
            // covers 1 to 199; for b2 of 0 or 1 nothing is subtracted, so the bound cannot wrap.
            if (m_flags & FLAG_B1)
                b[1] = (uint8_t)std::max<uint32_t>(b[1], FntHistPercentile(&running, 1, b[2] <= 1 ? b[2] : b[2] - 1u, 90));
            // Looks only above b2: b2 = 200 covers 201 to 255, and b2 = 255 stays at 255 instead
            // of passing the byte range.
            if (m_flags & FLAG_B3)
                b[3] = (uint8_t)std::max<uint32_t>(b[3], FntHistPercentile(&running, b[2] == 255 ? 255u : b[2] + 1u, 255, 95));
        }
    }
    // Taken before b1 is raised to b0 below. The constructor's levels 0 and 255 give 127.
    m_midLevel = (uint8_t)((b[0] + b[1]) / 2);
    b[1] = std::max(b[1], b[0]);
    b[3] = std::max(b[3], b[2]);
    // The profiles depend on m_midLevel, so the glyphs of every loaded range are redone, not just
    // those of the newest.
    for (Range * range : m_ranges) {
        if (range->state != RANGE_LOADED && range->state != RANGE_BUILTIN)
            continue;
        uint16_t code = 0;
        for (FntGlyphEntry * e = FntGlyphTableNext(&range->table, nullptr, &code); e; e = FntGlyphTableNext(&range->table, e, &code))
            FntGlyphComputeProfile(&e->m_glyph, range->bytes.Ptr(), m_face.y, m_midLevel, IsLetter(e->m_code));
    }
    // A 24th of the face height, rounded up: 24 gives 1 and 25 gives 2.
    if (m_flags & FLAG_EXTRA)
        m_extraAdvance = (m_face.y + 23) / 24;
    // A quarter of the face height, rounded up: 13 gives 4. This is the advance of spaces and of
    // characters without a glyph.
    if (m_flags & FLAG_MISSING)
        m_missingAdvance = (m_face.y + 3) / 4;
}

namespace {

CIGrFont * FontOf (HGrFont font) {
    return HandleGetAs<CIGrFont>(font, GR_KEY_FONT);
}

// One character of a walk over a text.
struct Step {
    unsigned index;
    // Null for a character without a glyph or an escape.
    const FntGlyphEntry * glyph;
    // The left edge in face pixels, before any scaling to the requested height. It stays 0 for an
    // escape.
    uint32_t x;
    bool escape;
    // The character follows an escaping underscore.
    bool escaped;
};

// Walks the text as the layout places it: f(step, newWidth) answers
// whether to go on. Returns the width of the characters taken and their
// number.
template <class F>
uint32_t Walk (CIGrFont * font, const wchar_t text[], unsigned count, uint32_t flags, unsigned * chars, F f) {
    // Ranges may have been loaded since the last update, and the advance read next must match
    // them.
    font->UpdateMetrics();
    uint32_t extra = font->m_extraAdvance + ((flags & GR_FONT_HEAVY) ? 1 : 0);
    FntPen pen;
    FntPenClear(&pen);
    uint32_t width = 0;
    // Starts as true so that the first glyph gets no extra lead in front of it.
    bool prevFlag = true;
    bool escaping = false;
    unsigned i = 0;
    for (; i < count && text[i]; ++i) {
        unsigned ch = text[i];
        Step step{ i, nullptr, 0, false, escaping };
        uint32_t newWidth = width;
        // Only an underscore that is not itself escaped counts as an escape, so "__" places one
        // underscore. The escape adds no width but is included in the character count.
        if ((flags & GR_FONT_ESCAPES) && ch == '_' && !escaping) {
            step.escape = true;
            if (!f(step, newWidth))
                break;
            escaping = true;
            continue;
        }
        escaping = false;
        const FntGlyphEntry * glyph = font->FindGlyph(ch);
        // The lookup has just loaded a range. Its profiles and the font's advances must be
        // computed before this glyph is placed.
        if (font->m_dirty) {
            font->UpdateMetrics();
            extra = font->m_extraAdvance + ((flags & GR_FONT_HEAVY) ? 1 : 0);
        }
        FntPen before = pen;
        if (!glyph) {
            // The advance is added to the pen position FntPenSpace returns and taken off again for
            // x: a position of 20 and an advance of 6 give a width of 26 and x = 20.
            newWidth = FntPenSpace(&pen, font->m_missingAdvance) + font->m_missingAdvance;
            step.x = newWidth - font->m_missingAdvance;
        } else {
            const FntProfile & profile = glyph->m_glyph.m_profile;
            bool flagged = profile.m_valid != 0;
            // The extra space goes in front of a glyph with a valid profile only when the one
            // before it had none; after a valid one it was already part of that glyph's advance.
            uint32_t lead = flagged && !prevFlag ? extra : 0;
            step.x = FntPenPlace(&pen, profile, lead, false);
            // extra already contains the pixel for GR_FONT_HEAVY, so only a glyph without a valid
            // profile adds that pixel here.
            newWidth = FntPenAdvance(&pen, profile, flagged ? extra : ((flags & GR_FONT_HEAVY) ? 1 : 0));
        }
        step.glyph = glyph;
        // A refused character counts neither in the width nor in the number, since both are taken
        // from the state before it.
        if (!f(step, newWidth)) {
            pen = before;
            break;
        }
        prevFlag = glyph ? glyph->m_glyph.m_profile.m_valid != 0 : true;
        width = newWidth;
    }
    *chars = i;
    return width;
}

// Stops before the first character that would pass maxWidth; 0xFFFFFFFF serves as no limit.
// Callers also rely on the walk to load the ranges the text needs.
uint32_t Layout (CIGrFont * font, const wchar_t text[], unsigned count, uint32_t maxWidth, uint32_t flags, unsigned * chars) {
    return Walk(font, text, count, flags, chars, [&] (const Step &, uint32_t newWidth) { return newWidth <= maxWidth; });
}

// A page image placed in the cache: its view and where it sits.
CIGrTextureView * PlacePage (void ** bits, const GrDims & dims, uint32_t rect[4]) {
    // Takes the first sheet with room and adds a new one only when none has any. rect receives the
    // place within the sheet, which the texture coordinates need.
    for (CIGrRectangleSheet * sheet : s_pageCache->sheets) {
        if (CIGrTextureView * view = IGrTextureSheetAllocateData(sheet, dims, bits, GR_FORMAT_ARGB4444, dims, 1, rect))
            return view;
    }
    CIGrRectangleSheet * sheet = IGrTextureSheetCreate({ PAGE_SIDE, PAGE_SIDE }, GR_FORMAT_ARGB4444, 0x20);
    s_pageCache->sheets.ArrayAdd(sheet);
    return IGrTextureSheetAllocateData(sheet, dims, bits, GR_FORMAT_ARGB4444, dims, 1, rect);
}

// Draws the strip's glyphs and lines into its raster; tracks the rows the
// text uses.
void RenderStrip (CIGrFont * font, const wchar_t text[], unsigned count, uint32_t flags, const FntBandRect & rect, uint8_t * raster, uint32_t pitch, uint32_t * usedTop, uint32_t * usedBottom) {
    // The rect is in face pixels of the whole text, while the raster starts at the strip's own
    // corner: column 0 is x0 and row 0 is top.
    int32_t x0 = rect.left;
    int32_t x1 = rect.right;
    uint32_t top = (uint32_t)rect.top;
    // The strip may reach below the face; rows past its height hold nothing to draw.
    uint32_t d = std::min<uint32_t>((uint32_t)rect.bottom, font->m_face.y);
    bool underlined = false;
    unsigned chars;
    (void)Walk(font, text, count, flags, &chars, [&] (const Step & step, uint32_t) {
        if (step.escape)
            return true;
        int32_t px = (int32_t)step.x;
        // This glyph starts right of the strip, so the walk ends here.
        if (px >= x1)
            return false;
        if (!step.glyph)
            return true;
        const FntGlyph & glyph = step.glyph->m_glyph;
        const uint8_t * data = font->DataOf(glyph);
        Coord2u dims = FntGlyphGetDims(&glyph, data);
        // A cheap test that takes the cell width as the glyph's reach, to skip glyphs wholly left
        // of the strip.
        if (px + (int32_t)font->m_face.x > x0 && d > top) {
            // Crops the glyph to the strip's columns. With x0 = 100, px = 95 and a glyph 12 wide,
            // left is 5 and right at most 12, and drawing starts at raster column 0.
            int32_t left = std::max(x0 - px, 0);
            int32_t right = std::min<int32_t>(x1 - px, (int32_t)dims.x);
            if (right > left) {
                uint8_t * dest = raster + (int32_t)(px + left - x0);
                FntGlyphDraw(&glyph, dest, data, pitch, { (uint32_t)left, top, (uint32_t)right, d });
            }
            // Only the first escaped character found in the strip gets a line. With
            // GR_FONT_UNDERLINE the full line drawn after the walk covers it.
            if (step.escaped && !underlined && !(flags & GR_FONT_UNDERLINE) && d) {
                underlined = true;
                int32_t from = std::max(px, x0);
                int32_t to = std::min<int32_t>(px + (int32_t)dims.x, x1);
                for (int32_t x = from; x < to; ++x)
                    raster[(d - 1 - top) * pitch + (uint32_t)(x - x0)] = 255;
            }
        }
        return true;
    });
    // Capped at the pitch so that a line cannot run on into the next raster row.
    uint32_t across = std::min<uint32_t>(pitch, (uint32_t)(x1 - x0));
    if ((flags & GR_FONT_UNDERLINE) && d > top)
        MemSet(raster + (d - 1 - top) * pitch, 255, across);
    // The middle of the strip's rows: top = 0 and d = 24 give row 12.
    if ((flags & GR_FONT_STRIKE) && d > top)
        MemSet(raster + ((d - top) / 2) * pitch, 255, across);
    *usedTop = std::min(*usedTop, top);
    *usedBottom = std::max(*usedBottom, d);
}

} // namespace

HGrFont GrFontCreate (unsigned allLevels, const GrDims & face) {
    ASSERT(PropIsInteractive());
    // All bits set makes UpdateMetrics derive all four levels; DEFAULT_FLAGS asks for the two
    // advances only.
    auto * font = new CIGrFont(face, allLevels ? 0xFFFFFFFFu : DEFAULT_FLAGS);
    return HandleCreateAs<HGrFont>(font, "HGrFont", GR_KEY_FONT);
}

HGrFont GrFontCreateDefault () {
    uint16_t first;
    const uint8_t * data;
    uint32_t bytes;
    Coord2u cell;
    FntGetBuiltinFont(&first, &data, &bytes, &cell);
    ASSERT(PropIsInteractive());
    auto * font = new CIGrFont({ cell.x, cell.y }, DEFAULT_FLAGS);
    Range * range = font->AddRange(first, first + FNT_BUILTIN_GLYPHS);
    range->bytes.ArrayAssign(data, bytes);
    bool decoded = font->Decode(range);
    ASSERT(decoded);
    // Keeps Load from looking for a file and IGrFontTrim from dropping bytes that no file could
    // bring back.
    range->state = RANGE_BUILTIN;
    return HandleCreateAs<HGrFont>(font, "HGrFont", GR_KEY_FONT);
}

void GrFontAddRange (HGrFont font, unsigned first, unsigned termChar, const wchar_t filename[]) {
    CIGrFont * fontPtr = FontOf(font);
    ASSERT(fontPtr);
    ASSERT(filename);
    if (!fontPtr || !filename)
        return;
    // Only the name is kept here. The file is opened at the first lookup of one of its characters,
    // so a missing one shows up then.
    Range * range = fontPtr->AddRange(first, termChar);
    range->name = filename;
}

void GrFontGetMetrics (GrDims * out, HGrFont font) {
    CIGrFont * fontPtr = FontOf(font);
    ASSERT(fontPtr);
    *out = fontPtr ? fontPtr->m_face : GrDims{ 0, 0 };
}

void GrFontMeasure (HGrFont font, const wchar_t text[], unsigned count, float maxWidth, float height, uint32_t flags, unsigned * outChars, float * outWidth) {
    CIGrFont * fontPtr = FontOf(font);
    ASSERT(fontPtr);
    ASSERT(text);
    ASSERT(height > 0);
    ASSERT(outChars || outWidth);
    // A bad argument leaves both outputs as they were.
    if (!fontPtr || !text || !(height > 0))
        return;
    // Layout counts whole face pixels, so the limit is converted to them and the width back. Face
    // height 24, height 12 and maxWidth 100 give 200.5, cut to 200; a width of 190 pixels is
    // reported as 95.
    float faceHeight = (float)fontPtr->m_face.y;
    // Rounded by the half height added before the division.
    float limit = (maxWidth * faceHeight + height / 2) / height;
    uint32_t maxPixels = 0;
    // Converting a float beyond the range of uint32_t is undefined, so large limits are clamped
    // first. Zero, negative and NaN limits leave 0.
    if (limit >= 4294967295.0f)
        maxPixels = 0xFFFFFFFFu;
    else if (limit > 0)
        maxPixels = (uint32_t)limit;
    unsigned chars = 0;
    uint32_t width = Layout(fontPtr, text, count, maxPixels, flags, &chars);
    if (outChars)
        *outChars = chars;
    if (outWidth)
        *outWidth = (float)width * height / faceHeight;
}

// Measures the text, draws it strip by strip into page images, places those in the shared sheets
// and makes one geoset and one material per page. The caller owns the returned model.
HGrModel GrFontBuildModel (HGrFont font, const wchar_t text[], unsigned count, float height, const MathVec3 & origin, const MathRect & clip, uint32_t color, uint32_t flags) {
    CIGrFont * fontPtr = FontOf(font);
    ASSERT(fontPtr);
    ASSERT(text);
    ASSERT(height > 0);
    if (!fontPtr || !text || !(height > 0))
        return nullptr;
    // Counts towards the throttle even if the text turns out empty or clipped away.
    ++s_builds;
    FntRampSetConvertProc(PixelFromArgb);

    unsigned chars = 0;
    // This unlimited walk also loads every range the text uses, so the levels are settled before
    // the ramp is made from them below.
    uint32_t width = Layout(fontPtr, text, count, 0xFFFFFFFFu, flags, &chars);
    Coord2u extent = { width, fontPtr->m_face.y };
    FntBand band;
    FntScreenClip screenClip = { clip.x0, clip.y0, clip.x1, clip.y1 };
    FntBandInit(&band, height, { origin.x, origin.y }, screenClip, extent);
    bool empty = band.m_clip.right <= band.m_clip.left || band.m_clip.bottom <= band.m_clip.top;
    BuildScratch & k = s_scratch;
    TArray<HGrGeoset> & geosets = k.geosets;
    TArray<HGrMaterial> & materials = k.materials;
    geosets.ArrayTruncate(0);
    materials.ArrayTruncate(0);
    if (!empty) {
        FntPages pages = FntBandGetPages(&band);
        TArray<void **> & images = k.images;
        TArray<GrDims> & imageDims = k.imageDims;
        images.ArraySetCount(pages.pages);
        imageDims.ArraySetCount(pages.pages);
        for (uint32_t p = 0; p < pages.pages; ++p) {
            imageDims[p] = p + 1 == pages.pages ? pages.lastPageDims : pages.fullPageDims;
            images[p] = ImgMemAlloc(GR_FORMAT_ARGB4444, imageDims[p], 1, nullptr);
            // ARGB4444 takes two bytes a pixel.
            MemZero(images[p][0], imageDims[p].x * imageDims[p].y * 2);
        }
        const uint8_t * b = fontPtr->m_levels;
        // Each pair of levels is packed into 16 bits with the lower index in the low byte: b0 = 0
        // and b1 = 0x40 give 0x4000.
        const uint32_t * ramp = FntRampGet(GR_FORMAT_ARGB4444, color, (uint16_t)(b[0] | b[1] << 8), (uint16_t)(b[2] | b[3] << 8));
        uint32_t usedTop = 256;
        uint32_t usedBottom = 0;
        uint32_t strips = 0;
        Coord2u dims;
        FntBandRect rect;
        for (uint32_t i = 0; FntBandGetBand(&band, i, &dims, &rect, nullptr); ++i, ++strips) {
            // Every strip is cleared and converted at the band's full height, whatever
            // FntBandGetBand reported.
            dims.y = band.m_bandDims.y;
            uint8_t * raster = FntBandClear(&band, dims);
            RenderStrip(fontPtr, text, count, flags, rect, raster, dims.x, &usedTop, &usedBottom);
            FntPagePos place = FntBandGetPagePos(&band, i);
            FontConvert(images[place.page], place.pos, imageDims[place.page].x, FntBandGetLevels(&band), dims, 1, 0, ramp, 2);
        }
        // A single strip keeps only the rows it uses (4 more, in fours).
        if (strips == 1) {
            // Rows 3 to 16 give 13 + 4 = 17, cut to 16; the loop below then finds a side of 16,
            // while 20 rows would become 32.
            uint32_t rows = std::max<uint32_t>(4, (usedBottom > usedTop ? usedBottom - usedTop + 4 : 4) & ~3u);
            // Sheet images have power-of-two sides.
            uint32_t side = 4;
            while (side < rows)
                side <<= 1;
            // May only shrink the image, since the memory was allocated for the first height.
            imageDims[0].y = std::min(imageDims[0].y, side);
        }
        if (pages.pages)
            s_lastImageDims = imageDims[pages.pages - 1];
        TArray<FntVertex> & vertices = k.vertices;
        TArray<uint16_t> & indices = k.indices;
        TArray<uint32_t> & starts = k.starts;
        FntGeoBuild(height, { origin.x, origin.y, origin.z }, screenClip, extent, &band, strips, &vertices, &indices, &starts);
        const uint32_t texOp = 7;
        const uint32_t texFlags = 0x19A;
        for (uint32_t p = 0; p < pages.pages; ++p) {
            uint32_t placed[4] = {};
            CIGrTextureView * view = PlacePage(images[p], imageDims[p], placed);
            MemFree(images[p]);
            // The vertices were built for the uncut page, so its dims scale them, not the
            // imageDims that a single strip may have shortened.
            GrDims pageDims = p + 1 == pages.pages ? pages.lastPageDims : pages.fullPageDims;
            uint32_t firstVertex = starts[p];
            uint32_t vertexCount = starts[p + 1] - firstVertex;
            // Moves page coordinates to the page's place in the sheet and shifts them half a
            // texel: u right for even vertices and left for odd ones, v always down. A page 128
            // wide placed at 64 turns u = 1 on an odd vertex into 0.75 - 1/512.
            for (uint32_t v = 0; v < vertexCount; ++v) {
                FntVertex & vertex = vertices[firstVertex + v];
                vertex.u = (vertex.u * (float)pageDims.x + (float)placed[0]) / 256.0f + ((v & 1) ? -1.0f / 512 : 1.0f / 512);
                vertex.v = (vertex.v * (float)pageDims.y + (float)placed[1]) / 256.0f + 1.0f / 512;
            }
            HGrTexture texture = IGrTextureCreateHandle(view);
            IGrTextureRelease(view);
            materials.ArrayAdd(GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0x3E0, 0));
            HandleClose(texture);
            // Each quad has 4 vertices and 6 indices, so a page starting at vertex 8 starts at
            // index 12.
            uint32_t firstIndex = firstVertex / 4 * 6;
            geosets.ArrayAdd(GrGeosetCreate(vertexCount, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices.Ptr() + firstVertex, vertexCount / 4 * 6, indices.Ptr() + firstIndex, 0));
        }
    }
    FntBandFree(&band);
    HGrModel model = GrModelCreate(geosets.Count(), geosets.Ptr(), materials.Ptr(), nullptr, nullptr);
    // These are the build's own handles, closed only after the model has been made from them.
    for (HGrGeoset geoset : geosets)
        HandleCloseSafe(geoset);
    for (HGrMaterial material : materials)
        HandleCloseSafe(material);
    TrimScratch(&k.geosets);
    TrimScratch(&k.materials);
    TrimScratch(&k.images);
    TrimScratch(&k.imageDims);
    TrimScratch(&k.vertices);
    TrimScratch(&k.indices);
    TrimScratch(&k.starts);
    if (model) {
        CIGrModel * modelPtr = IGrModelFromHandle(model);
        IGrModelSetFlags(modelPtr, 6);
        // Empty or wholly clipped text gives no submodel, and then there is no transform 0 to
        // reset.
        if (IGrModelGetSubmodelCount(modelPtr))
            IGrModelResetTransform(modelPtr, 0);
    }
    return model;
}

// With 100 builds in each of a run of quick frames, the first adds nothing and each later one adds
// 100 and drains 1. The total is 792 after the ninth frame, and the tenth passes 800 and warns.
void IGrFontEndFrame () {
    if (s_pageCache)
        IGrPerfAddCounter(GR_COUNTER_FONT_PAGES, s_pageCache->sheets.Count());
    unsigned builds = s_builds;
    s_builds = 0;
    if (builds < THROTTLE_BUILDS) {
        if (s_streak)
            --s_streak;
        builds = 0;
    } else {
        // The first busy frame of a streak is forgiven, so a single burst, such as a screen being
        // set up, adds nothing.
        if (!s_streak)
            builds = 0;
        ++s_streak;
    }
    s_total += builds;
    // One test per frame end: quick frames let the count drain slowly, a
    // slow one empties it.
    unsigned now = s_clock();
    if (s_total >= THROTTLE_TOTAL) {
        IGrPerfWarn("GrFontBuildModel(): Extremely frequent calls. %u pages allocated.", s_pageCache ? s_pageCache->sheets.Count() : 0u);
        s_total = 0;
    } else if (!s_hadFrameEnd || now - s_lastFrameEnd < THROTTLE_MS) {
        if (s_total)
            --s_total;
    } else {
        s_total = 0;
    }
    // Stored after the test above, which needs the previous frame end. FindGlyph stamps ranges
    // with this value until the next one.
    s_hadFrameEnd = true;
    s_lastFrameEnd = now;
}

void IGrFontTrim () {
    for (CIGrFont * font : s_fonts) {
        for (Range * range : font->m_ranges) {
            // Only ranges read from a file are dropped, and an age of exactly TRIM_MS still stays.
            // The unsigned difference holds across a wrap of the clock.
            if (range->state != RANGE_LOADED || s_lastFrameEnd - range->lastUse <= TRIM_MS)
                continue;
            range->bytes.ArraySetAlloc(0, 0);
            range->table = FntGlyphTable{};
            // Lets Load read the file again at the next lookup. The font's levels stay as they are
            // until then.
            range->state = RANGE_UNLOADED;
        }
        font->m_recent = font->m_previous = nullptr;
    }
}

void IGrFontSetClock (FGrFontClock clock) {
    s_clock = clock ? clock : EngineClock;
}

unsigned IGrFontGetThrottleTotal () {
    return s_total;
}

GrDims IGrFontGetLastImageDims () {
    return s_lastImageDims;
}

unsigned IGrFontGetPageCount () {
    return s_pageCache ? s_pageCache->sheets.Count() : 0;
}

unsigned IGrFontGetCount () {
    return (unsigned)s_fonts.size();
}

bool IGrFontGetRange (HGrFont font, unsigned range, unsigned * first, unsigned * termChar) {
    CIGrFont * fontPtr = FontOf(font);
    if (range >= fontPtr->m_ranges.size())
        return false;
    *first = fontPtr->m_ranges[range]->first;
    *termChar = fontPtr->m_ranges[range]->termChar;
    return true;
}

unsigned IGrFontGetRangeState (HGrFont font, unsigned range) {
    // An index past the last range throws from at(), unlike IGrFontGetRange, which returns false.
    return FontOf(font)->m_ranges.at(range)->state;
}

void IGrFontGetLevels (HGrFont font, uint8_t levels[4]) {
    CIGrFont * fontPtr = FontOf(font);
    // Brings the levels up to date with the ranges loaded so far; it loads none itself.
    fontPtr->UpdateMetrics();
    MemCopy(levels, fontPtr->m_levels, 4);
}
