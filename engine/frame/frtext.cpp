// Frame fonts, text styles and text layout.
#include "engine/frame/frtext.h"
#include "engine/frame/frlocal.h"

#include "engine/gr/grfont.h"

#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "base/rtl/str.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a string, a rectangle and a style into positioned lines and text models, resolving fonts
// on demand from what was registered. Fonts and styles are registered first into one shared
// registry, and FrameGetFont fills a cache from it for the current font set and scale. The
// measuring, layout and content functions end in Layout, which picks style, font and flags, has
// FitLine cut the text line by line, then places the lines and builds models. The cache is keyed
// by font index alone, so it has to be flushed when the set or scale changes.
struct FontData {
    uint32_t flags = 0;
    GrDims extents = {};
    unsigned fileCount = 0;
    unsigned firstName = 0;
    unsigned firstRange = 0;
};

// One slot per font index. A null font means not resolved yet; otherwise the slot owns its handle,
// and height is in pixels, before the pixel scale is applied.
struct FontCacheEntry {
    HGrFont font;
    uint32_t flags;
    uint32_t height;
};

using FontLevels = TArray<TArray<FontData>>;

// sets is indexed by font set, then level, then font index. The two pools hold the file names and
// ranges of all fonts back to back; FontData refers to them by offset, because the pools may move
// as they grow.
struct FontRegistry {
    TArray<FontLevels> sets;
    TArray<wchar_t> namePool;
    TArray<FrameCharRange> rangePool;
    TArray<FontCacheEntry> cache;
    TArray<FrameTextStyle> styles;
};

// Built on first use, so registration works at any point of program start.
FontRegistry & Registry () {
    static FontRegistry s_registry;
    return s_registry;
}

constexpr uint32_t FRAME_DEFAULT_FONT_HEIGHT = 14;
constexpr float FRAME_TEXT_LINE_GAP = 2;
constexpr float FRAME_TEXT_HUGE_HEIGHT = 4194303;
constexpr unsigned FRAME_TEXT_HUGE_LINES = 1000;
// Lines of the layout list kept for the next layout; a longer list is freed.
constexpr unsigned FRAME_TEXT_KEPT_LINES = 64;

const FrameTextStyle s_defaultStyle = { 0, 0, { 0xFF, 0xFF, 0xFF, 0xFF }, nullptr };

// The font data of a set and level with the fallbacks: a set without
// levels reads set 0, the level is clamped (negative levels read level 0).
TArray<FontData> * FontDataArray (unsigned fontSet, int32_t level) {
    FontRegistry & r = Registry();
    if (fontSet >= r.sets.Count() || !r.sets[fontSet].Count())
        fontSet = 0;
    // Checked again because set 0 itself may be missing or empty. Past this line the set has at
    // least one level, which the clamp's Count() - 1 relies on.
    if (fontSet >= r.sets.Count() || !r.sets[fontSet].Count())
        return nullptr;
    FontLevels & levels = r.sets[fontSet];
    unsigned index = level < 0 ? 0 : (unsigned)level;
    if (index >= levels.Count())
        index = levels.Count() - 1;
    // An empty level gives null and no neighbouring level is tried, so callers may read element 0
    // of a non-null result.
    return levels[index].Count() ? &levels[index] : nullptr;
}

// The characters that may not start a line, and those that may not end
// one; both sorted.
const uint16_t s_noLineStart[] = {
    0x21, 0x22, 0x25, 0x27, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x5D, 0x7D, 0xB0, 0xB7, 0x2013, 0x2014,
    0x2019, 0x201D, 0x2022, 0x2025, 0x2026, 0x2027, 0x2032, 0x2033, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015,
    0x301E, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30FB, 0x30FC, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D,
    0xFF5D, 0xFF61, 0xFF64, 0xFF70, 0xFF9E, 0xFF9F, 0xFFE0
};
const uint16_t s_noLineEnd[] = {
    0x28, 0x5B, 0x5C, 0x7B, 0xA5, 0x2018, 0x2019, 0x201C, 0x2035, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x301D,
    0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6
};
// Counts are pinned so that an entry lost or added while editing is noticed. Order is not checked
// here, and InTable needs it ascending.
static_assert(arrsize(s_noLineStart) == 71);
static_assert(arrsize(s_noLineEnd) == 23);

// Binary search for the first entry not below ch. With 0x5B in s_noLineEnd the range narrows to
// index 1, which matches; a ch above the last entry ends with lo == N, hence the bound test before
// the read.
template <unsigned N>
bool InTable (const uint16_t (&table)[N], unsigned ch) {
    unsigned lo = 0;
    unsigned hi = N;
    while (lo < hi) {
        const unsigned mid = (lo + hi) / 2;
        if (table[mid] < ch)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < N && table[lo] == ch;
}

// Characters that may be separated from their neighbours without a space: the ranges cover kana,
// ideographs, Hangul syllables and full-width forms.
bool IsWide (unsigned ch) {
    return (ch >= 0x3000 && ch <= 0x9FAF) || (ch >= 0xAC00 && ch <= 0xD7A3) || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFF00 && ch <= 0xFFDC);
}

// Whether a line may break before text[pos] (pos 0: the line's start).
bool BreakAllowed (const wchar_t * text, unsigned pos) {
    const unsigned c = (uint16_t)text[pos];
    // At the start there is no previous character to test, so only a space or control character
    // counts as a break.
    if (!pos)
        return c < 33;
    const unsigned b = (uint16_t)text[pos - 1];
    // Between two narrow characters there is no break, which keeps words whole. One wide neighbour
    // is enough to allow it, subject to the two tables.
    if (c >= 33 && !IsWide(c) && !IsWide(b))
        return false;
    return !InTable(s_noLineStart, c) && !InTable(s_noLineEnd, b);
}

struct LineFit {
    unsigned chars; // on the line
    unsigned next; // where the next line starts
    float width;
};

// Measures how much fits, then moves the end back to a permitted break. For "ab  cd" with five
// characters fitting, the break is found at index 3: next becomes 4, chars is trimmed to 2, and
// the following line starts with "cd".
LineFit FitLine (HGrFont font, const wchar_t * text, unsigned count, float width, float offset, float height, uint32_t flags, bool singleLine) {
    unsigned fit = 0;
    float fitWidth = 0;
    GrFontMeasure(font, text, count, width - offset, height, flags, &fit, &fitWidth);
    if (fit > count)
        fit = count;
    LineFit line = { fit, fit, fitWidth };
    // A single line is cut where the width ends, with no regard for words or newlines.
    if (singleLine)
        return line;

    // The search starts at the first newline that fits, or else at the first character that did
    // not fit.
    unsigned end = fit;
    for (unsigned i = 0; i < fit; ++i) {
        if (text[i] == L'\n') {
            end = i;
            break;
        }
    }
    // When all the remaining text fits and holds no newline, the line keeps it whole, trailing
    // spaces included.
    if (end < count) {
        // One past end, since the loop decrements before the test: text[end] is tried first, so a
        // word followed directly by a space at the edge stays on the line.
        unsigned pos = end + 1;
        bool found = false;
        while (pos-- > 0) {
            if (BreakAllowed(text, pos)) {
                found = true;
                break;
            }
        }
        if (found) {
            // The single space or control character at the break is swallowed; a wide or other
            // visible character opens the next line instead.
            line.next = pos + ((uint16_t)text[pos] < 33 ? 1 : 0);
            unsigned chars = pos;
            while (chars && (uint16_t)text[chars - 1] <= 32)
                --chars;
            line.chars = chars;
        } else if (offset > 0) {
            // Behind a start offset an unbreakable word is not cut: the line stays empty, consumes
            // nothing, and the word is tried again at full width on the next line.
            line.chars = 0;
            line.next = 0;
        } else {
            // At full width there is nowhere better to go, so the word is cut where it stops
            // fitting.
            line.chars = end;
            line.next = end;
        }
    }
    // Where nothing fits at the start of a line, the line takes one
    // character: empty lines would otherwise repeat up to the limit.
    if (!line.next && offset <= 0 && count && width > 0) {
        line.chars = 1;
        line.next = 1;
    }
    // The first measurement covered fit characters. After trimming, the width has to be taken
    // again, or centred and right-aligned lines would be placed as if the dropped characters were
    // there.
    if (line.chars != fit) {
        line.width = 0;
        if (line.chars)
            GrFontMeasure(font, text, line.chars, 1e30f, height, flags, nullptr, &line.width);
    }
    return line;
}

// Of the four bits 0x01, 0x08, 0x40 and 0x10 at most one survives, the earliest in s_order; other
// bits pass through. 0x5A holds 0x08, 0x40, 0x10 and 0x02 and becomes 0x0A.
uint32_t ExclusiveFlags (uint32_t flags) {
    static const uint32_t s_order[] = { 0x01, 0x08, 0x40, 0x10 };
    const uint32_t all = 0x01 | 0x08 | 0x40 | 0x10;
    for (uint32_t bit : s_order)
        if (flags & bit)
            return (flags & ~all) | bit;
    return flags;
}

// The nearest whole pixel; measuring heights run far beyond the screen.
float ToPixel (float value) {
    const float scale = FrameGetPixelScale();
    return std::floor(value / scale + 0.5f) * scale;
}

// Packs as 0xAARRGGBB: r 0x10, g 0x20, b 0x30, a 0xFF gives 0xFF102030.
uint32_t ColorWord (FrameTextColor color) {
    return ((uint32_t)color.a << 24) | ((uint32_t)color.r << 16) | ((uint32_t)color.g << 8) | color.b;
}

// Works in three passes: settle style, font and line limit; break the text into lines; place each
// line from the top down. At least one of params and models must be given, as the result goes
// nowhere else.
void Layout (FrameId frameId, const wchar_t * text, int32_t chars, const float rectIn[4], uint32_t layoutFlags, int32_t style, uint32_t renderFlags, FrameTextColor color, FrameTextParams * params, TArray<HGrModel> * models) {
    ASSERT(text);
    ASSERT(params || models);
    if (style == FRAME_TEXT_STYLE_DEFAULT)
        style = (int32_t)FrameGetTextStyle(frameId);
    const FrameTextStyle & entry = FrameGetTextStyleData((unsigned)style);
    HGrFont font = nullptr;
    float fontHeight = 0;
    uint32_t fontFlags = 0;
    // This returns a new font handle, closed on the last line of the function. An early return
    // added in between would have to close it too.
    FrameGetFont(entry.fontIndex, &font, &fontHeight, &fontFlags);
    ASSERT(fontHeight);

    const uint32_t flags = ExclusiveFlags(renderFlags | entry.flags | fontFlags);
    // Alpha 0 means no colour given and selects the style's.
    if (!color.a)
        color = entry.color;
    ASSERT(color.a);

    float rect[4] = { rectIn[0], rectIn[1], rectIn[2], rectIn[3] };
    // Kept because the top may move below, while startPos is handed back relative to the caller's
    // rectangle.
    const float originalTop = rect[3];
    const bool start = params && (params->flags & FRAME_TEXT_START_POS);
    if (start)
        rect[3] = std::max(rect[3] + params->startPos[1], rect[1]);
    float width = rect[2] - rect[0];
    float height = rect[3] - rect[1];
    if (width < 0 || height < 0)
        width = height = 0;

    const bool singleLine = (layoutFlags & FRAME_TEXT_SINGLE_LINE) != 0;
    // Distance from one line's bottom to the next. The gap lies between lines only, so n lines
    // take n * step - FRAME_TEXT_LINE_GAP.
    const float step = fontHeight + FRAME_TEXT_LINE_GAP;
    unsigned limit = 1;
    if (!singleLine) {
        if (height > FRAME_TEXT_HUGE_HEIGHT)
            limit = FRAME_TEXT_HUGE_LINES;
        else
            limit = (unsigned)std::max(std::floor((height + FRAME_TEXT_LINE_GAP) / step + 0.5f), 1.0f);
    }

    unsigned count = chars < 0 ? StrLen(text) : (unsigned)chars;
    // A given count is an upper bound: a terminator before it ends the text.
    for (unsigned i = 0; i < count; ++i) {
        if (!text[i]) {
            count = i;
            break;
        }
    }

    // The lines live on the heap: the limit may be large. The list is kept
    // from one layout to the next (texts are laid out every frame), at most
    // FRAME_TEXT_KEPT_LINES lines of it; a layout inside a layout (none is
    // made today) takes a list of its own.
    static TArray<FrameTextLine> s_lines;
    static bool s_linesInUse;
    TArray<FrameTextLine> ownLines;
    TArray<FrameTextLine> & lines = s_linesInUse ? ownLines : s_lines;
    struct LinesLease {
        TArray<FrameTextLine> & lines;
        bool kept;
        ~LinesLease() {
            if (!kept)
                return;
            s_linesInUse = false;
            if (lines.Count() > FRAME_TEXT_KEPT_LINES)
                lines.ArraySetAlloc(0, 0);
            else
                lines.ArraySetCount(0);
        }
    } lease = { lines, &lines == &s_lines };
    // Set after the list has been chosen above; the lease clears it on scope exit, and only for
    // the layout that took the shared list.
    s_linesInUse = true;
    lines.ArraySetCount(0);
    unsigned done = 0;
    const float startX = start ? params->startPos[0] : 0;
    // The body runs at least once, so even empty text yields one line and lineCount - 1 below is
    // valid. A trailing newline adds no line: "ab\n" is consumed whole by the first pass.
    do {
        // Only the first line continues earlier text; later lines start at the left edge.
        const float offset = lines.Count() ? 0 : startX;
        const LineFit fit = FitLine(font, text + done, count - done, width, offset, fontHeight, flags, singleLine);
        lines.ArrayAdd({ text + done, fit.chars, fit.width, 0, 0, 0, 0 });
        // A line that moves nothing on (no width at all) is the last.
        if (!fit.next && !offset)
            break;
        done += fit.next;
    } while (done < count && lines.Count() < limit);

    // Counts the swallowed break characters too, so text + chars is where the rest of the text
    // begins.
    if (params && (params->flags & FRAME_TEXT_WANT_CHARS))
        params->chars = done;

    const unsigned lineCount = lines.Count();
    float y;
    // y is the bottom of the first line. Here it is raised until the last line rests on the
    // rectangle's bottom.
    if (layoutFlags & FRAME_TEXT_BOTTOM)
        y = rect[1] + (float)(lineCount - 1) * step;
    else if (layoutFlags & FRAME_TEXT_VCENTER)
        y = ((float)lineCount * step - FRAME_TEXT_LINE_GAP) / 2 + (rect[1] + rect[3]) / 2 - fontHeight;
    else
        y = rect[3] - fontHeight;
    y = std::min(y, rect[3]);

    float bounds[4] = { 0, 0, 0, 0 };
    bool haveBounds = false;
    for (unsigned i = 0; i < lineCount; ++i) {
        FrameTextLine & line = lines[i];
        float x;
        if (layoutFlags & FRAME_TEXT_RIGHT)
            x = rect[2] - line.width;
        else if (layoutFlags & FRAME_TEXT_CENTER)
            x = (rect[0] + rect[2]) / 2 - line.width / 2;
        else
            x = rect[0];
        if (!i)
            x += (layoutFlags & (FRAME_TEXT_CENTER | FRAME_TEXT_RIGHT)) == FRAME_TEXT_CENTER ? startX / 2 : startX;
        line.left = ToPixel(x);
        line.bottom = ToPixel(y);
        line.right = line.left + line.width;
        line.top = line.bottom + fontHeight;
        // The first line replaces the zeros; merging with them would stretch the bounds to the
        // origin.
        if (!haveBounds) {
            bounds[0] = line.left;
            bounds[1] = line.bottom;
            bounds[2] = line.right;
            bounds[3] = line.top;
            haveBounds = true;
        } else {
            bounds[0] = std::min(bounds[0], line.left);
            bounds[1] = std::min(bounds[1], line.bottom);
            bounds[2] = std::max(bounds[2], line.right);
            bounds[3] = std::max(bounds[3], line.top);
        }
        // The copied line points into the caller's text, so it is usable only while that text
        // lives.
        if (params && (params->flags & FRAME_TEXT_WANT_LINES) && params->lines)
            params->lines->ArrayAdd(line);
        // Empty lines take up height but give no model, so there may be fewer models than lines.
        if (models && line.chars) {
            const MathVec3 origin = { line.left, line.bottom, 0 };
            const MathRect clip = { rect[0], rect[1], rect[2], rect[3] };
            HGrModel model = GrFontBuildModel(font, line.text, line.chars, fontHeight, origin, clip, ColorWord(color), flags);
            if (model)
                models->ArrayAdd(model);
        }
        y -= step;
    }

    if (params && (params->flags & FRAME_TEXT_WANT_BOUNDS)) {
        for (unsigned i = 0; i < 4; ++i)
            params->bounds[i] = bounds[i];
    }
    if (start) {
        // Lets a second call with the same rectangle continue on this line. With top 100, height
        // 14 and two lines, the last top is 84 and startPos[1] becomes -16; the next call lowers
        // its top to 84 and its first line lands level with this one.
        const FrameTextLine & last = lines[lineCount - 1];
        params->startPos[0] = last.right - rect[0];
        params->startPos[1] = last.top - originalTop;
    }
    HandleClose(font);
}

} // namespace

// Each (set, level, index) slot is filled once, and a nonzero extents.y marks it as taken. Slots
// skipped while growing keep height 0, which FrameGetFont uses to pass over them.
void FrameRegisterFont (unsigned fontSet, unsigned level, unsigned fontIndex, uint32_t flags, const GrDims & extents, unsigned fileCount, const wchar_t * const filenames[], const FrameCharRange charRange[]) {
    ASSERT(extents.y);
    ASSERT(!fileCount || filenames);
    ASSERT(!fileCount || charRange);
    FontRegistry & r = Registry();
    if (r.sets.Count() <= fontSet)
        r.sets.ArraySetCount(fontSet + 1);
    FontLevels & levels = r.sets[fontSet];
    if (levels.Count() <= level)
        levels.ArraySetCount(level + 1);
    TArray<FontData> & fonts = levels[level];
    if (fonts.Count() <= fontIndex)
        fonts.ArraySetCount(fontIndex + 1);
    FontData * data = &fonts[fontIndex];
    ASSERT(data->fileCount == 0);
    ASSERT(!data->extents.y);
    data->flags = flags;
    data->extents = extents;
    data->fileCount = fileCount;
    data->firstName = r.namePool.Count();
    data->firstRange = r.rangePool.Count();
    for (unsigned i = 0; i < fileCount; ++i) {
        // A null name is stored as an empty string, so that the names and ranges of a font stay in
        // step. Names are found by walking terminators: after "a.ttf" the next one starts 6
        // characters on.
        const wchar_t * name = filenames[i] ? filenames[i] : L"";
        r.namePool.ArrayAppend(name, StrLen(name) + 1);
        r.rangePool.ArrayAdd(charRange[i]);
    }
}

// Each slot holds a handle of its own, including slots that share a font, so each is closed once.
// Fonts are rebuilt when next asked for.
void IFrameFontFlush () {
    FontRegistry & r = Registry();
    for (FontCacheEntry & entry : r.cache)
        if (entry.font)
            HandleClose(entry.font);
    r.cache.ArraySetAlloc(0, 0);
}

void FrameSetFontSet (unsigned fontSet) {
    IFrameFontSetFontSet(fontSet);
}

// The height as registered, neither measured from the created font nor multiplied by the pixel
// scale.
uint32_t IFrameFontRegisteredHeight (unsigned fontSet, int32_t level) {
    TArray<FontData> * fonts = FontDataArray(fontSet, level);
    return fonts ? (*fonts)[0].extents.y : 0;
}

// Compares where the data lives after the fallbacks: in a set of three levels, levels 2 and 5 are
// the same. Two lookups that find nothing also compare equal.
bool IFrameFontSameData (unsigned setA, int32_t levelA, unsigned setB, int32_t levelB) {
    return FontDataArray(setA, levelA) == FontDataArray(setB, levelB);
}

// On a miss, finds the slot j that really serves fontIndex, creates its font if needed, and gives
// fontIndex a duplicate handle when the two differ. The output pointers may each be null.
void FrameGetFont (unsigned fontIndex, HGrFont * font, float * height, uint32_t * flags) {
    FontRegistry & r = Registry();
    if (fontIndex >= r.cache.Count() || !r.cache[fontIndex].font) {
        if (r.cache.Count() <= fontIndex) {
            const unsigned old = r.cache.Count();
            r.cache.ArraySetCount(fontIndex + 1);
            // FontCacheEntry has no default values, and the null font is what marks a slot as
            // unresolved.
            for (unsigned i = old; i <= fontIndex; ++i)
                r.cache[i] = { nullptr, 0, 0 };
        }
        TArray<FontData> * fonts = FontDataArray(IFrameFontGetSet(), IFrameFontGetScale());
        unsigned j = 0;
        if (!fonts) {
            if (!r.cache[0].font)
                r.cache[0] = { GrFontCreateDefault(), 0, FRAME_DEFAULT_FONT_HEIGHT };
        } else {
            // With fonts 0, 1 and 3 registered, index 2 falls back to 1 and index 7 to 3. The
            // result never exceeds fontIndex, so cache slot j exists already.
            j = fontIndex < fonts->Count() ? fontIndex : fonts->Count() - 1;
            while (j && !(*fonts)[j].extents.y)
                --j;
            const FontData & data = (*fonts)[j];
            ASSERT(data.extents.y != 0);
            if (!r.cache[j].font) {
                FontCacheEntry entry = { nullptr, data.flags, data.extents.y };
                if (data.fileCount) {
                    entry.font = GrFontCreate(0, data.extents);
                    const wchar_t * name = r.namePool.Ptr() + data.firstName;
                    for (unsigned i = 0; i < data.fileCount; ++i) {
                        const FrameCharRange & range = r.rangePool[data.firstRange + i];
                        // Registered ranges include their last character, whereas GrFontAddRange
                        // is given the one after it: 0x20 to 0x7E is passed as 0x20 and 0x7F.
                        // Files without a name are skipped, but the pointer still has to step over
                        // their terminator.
                        if (*name)
                            GrFontAddRange(entry.font, range.first, range.last + 1, name);
                        name += StrLen(name) + 1;
                    }
                    GrDims metrics;
                    GrFontGetMetrics(&metrics, entry.font);
                    // A font made from files reports its real height, which replaces the
                    // registered one; the default font keeps the registered height.
                    entry.height = metrics.y;
                } else {
                    entry.font = GrFontCreateDefault();
                }
                r.cache[j] = entry;
            }
        }
        if (j != fontIndex)
            r.cache[fontIndex] = { HandleDuplicateAs(r.cache[j].font), 0, r.cache[j].height };
    }
    const FontCacheEntry & entry = r.cache[fontIndex];
    if (font)
        *font = HandleDuplicateAs(entry.font);
    if (height)
        *height = (float)entry.height * FrameGetPixelScale();
    if (flags)
        *flags = entry.flags;
}

void FrameRegisterTextStyle (unsigned style, uint32_t fontIndex, uint32_t flags, FrameTextColor color, const wchar_t tag[]) {
    ASSERT(color.a != 0);
    TArray<FrameTextStyle> & styles = Registry().styles;
    // Skipped styles are filled with opaque white on font 0, so they can be used at once.
    while (styles.Count() <= style)
        styles.ArrayAdd({ 0, 0, { 0xFF, 0xFF, 0xFF, 0xFF }, nullptr });
    FrameTextStyle & entry = styles[style];
    MemFree(const_cast<wchar_t *>(entry.tag));
    // The style owns its copy of the tag; the previous one is released above when a style is
    // registered again.
    entry = { fontIndex, flags, color, tag ? StrDup(tag) : nullptr };
}

// An index past the end reads the last style. The reference points into the style array, so it
// should not be held across FrameRegisterTextStyle, which may move the array.
const FrameTextStyle & FrameGetTextStyleData (unsigned style) {
    TArray<FrameTextStyle> & styles = Registry().styles;
    if (!styles.Count())
        return s_defaultStyle;
    if (style >= styles.Count())
        style = styles.Count() - 1;
    while (style && !styles[style].color.a)
        --style;
    ASSERT(styles[style].color.a != 0);
    return styles[style];
}

int32_t FrameFindTextStyle (const wchar_t textMlFontTag[]) {
    ASSERT(textMlFontTag);
    TArray<FrameTextStyle> & styles = Registry().styles;
    // With duplicate tags the lowest index wins. The -1 for no match equals
    // FRAME_TEXT_STYLE_DEFAULT, so the layout functions take it as the frame's own style, while
    // FrameGetTextStyleHeight asserts on it.
    for (unsigned i = 0; i < styles.Count(); ++i)
        if (styles[i].tag && !StrCmp(styles[i].tag, textMlFontTag))
            return (int32_t)i;
    return -1;
}

void FrameSetTextStyle (FrameId frameId, uint32_t style) {
    Frame * frame = IFrameLookup(frameId);
    // Stored before the message goes out, so a handler that asks for the frame's style or text
    // height gets the new one.
    frame->textStyle = style;
    frame->msg.Send(FRAME_MSG_TEXT_STYLE, nullptr, nullptr);
}

uint32_t FrameGetTextStyle (FrameId frameId) {
    return IFrameLookup(frameId)->textStyle;
}

float FrameGetTextStyleHeight (int32_t style) {
    ASSERT(style != FRAME_TEXT_STYLE_DEFAULT);
    float height = 0;
    // No font pointer is passed, so no handle is duplicated and there is nothing to close.
    FrameGetFont(FrameGetTextStyleData((unsigned)style).fontIndex, nullptr, &height, nullptr);
    return height;
}

float FrameGetTextHeight (FrameId frameId) {
    return FrameGetTextStyleHeight((int32_t)FrameGetTextStyle(frameId));
}

void FrameLayoutText (FrameId frameId, const wchar_t text[], int32_t chars, const float rect[4], uint32_t layoutFlags, int32_t style, uint32_t renderFlags, FrameTextColor color, FrameTextParams * params, TArray<HGrModel> * models) {
    FrameAssertValid(frameId);
    Layout(frameId, text, chars, rect, layoutFlags, style, renderFlags, color, params, models);
}

FrameTextSize FrameMeasureText (FrameId frameId, const wchar_t text[], int32_t chars, const float rect[4], uint32_t layoutFlags, int32_t style, uint32_t renderFlags, FrameTextParams * params) {
    FrameAssertValid(frameId);
    ASSERT(text);
    FrameTextParams local = {};
    FrameTextParams * used = params ? params : &local;
    // Added to the caller's params as well, and still set there on return.
    used->flags |= FRAME_TEXT_WANT_BOUNDS;
    // The zero colour falls back to the style's; without a models array it is not drawn with
    // anyway.
    Layout(frameId, text, chars, rect, layoutFlags, style, renderFlags, { 0, 0, 0, 0 }, used, nullptr);
    const float w = used->bounds[2] - used->bounds[0];
    const float h = used->bounds[3] - used->bounds[1];
    // Empty text still makes a line of full height but of no width, so it is reported as zero in
    // both directions.
    if (w <= 0 || h <= 0)
        return { 0, 0 };
    return { w, h };
}

void FrameAddTextContent (FrameId frameId, const wchar_t text[], int32_t chars, const float rect[4], uint32_t layoutFlags, int32_t style, uint32_t renderFlags, FrameTextColor color, FrameTextParams * params, TArray<HGrModel> * models, uint32_t layer) {
    ASSERT(IFrameLookup(frameId));
    ASSERT(text);
    TArray<HGrModel> temporary;
    TArray<HGrModel> * target = models ? models : &temporary;
    // The caller's array may already hold models. If it has 3 and the layout appends 2, only the 2
    // starting at index 3 are added to the frame; the caller keeps the handles of all of them.
    const unsigned first = target->Count();
    Layout(frameId, text, chars, rect, layoutFlags, style, renderFlags, color, params, target);
    if (target->Count() > first)
        FrameAddModelContent(frameId, target->Count() - first, target->Ptr() + first, layer);
    // The content holds its own references; temporaries are released here.
    if (!models) {
        for (unsigned i = 0; i < temporary.Count(); ++i)
            HandleClose(temporary[i]);
    }
}

void FrameAddTextContentRec (FrameId frameId, const FrameTextMsg & record) {
    const FrameTextStyle & style = FrameGetTextStyleData(FrameGetTextStyle(frameId));
    // Passes the frame's own style by the default marker. The const is cast off because the layout
    // writes its results into the params.
    FrameAddTextContent(frameId, record.text, record.chars, record.rect, record.words[0], FRAME_TEXT_STYLE_DEFAULT, record.words[1], style.color,
        static_cast<FrameTextParams *>(const_cast<void *>(record.params)), static_cast<TArray<HGrModel> *>(record.models), 6);
}

// Drops the registrations as well as the cache, so the same font slots can be registered again
// without tripping the asserts. Tags are freed before the array that holds their pointers.
void IFrameTextResetForTest () {
    IFrameFontFlush();
    FontRegistry & r = Registry();
    for (FrameTextStyle & style : r.styles)
        MemFree(const_cast<wchar_t *>(style.tag));
    r.styles.ArraySetAlloc(0, 0);
    r.sets.ArraySetAlloc(0, 0);
    r.namePool.ArraySetAlloc(0, 0);
    r.rangePool.ArraySetAlloc(0, 0);
}
