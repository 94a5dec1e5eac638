// The markup language: tags, parameters, values, the layout walk and the
// image tag.
#include "engine/controls/ctlmarkup.h"

#include "engine/frame/frtext.h"

#include "engine/gr/grmat.h"
#include "engine/gr/grtex2d.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

#include <cmath>
#include <cstdarg>
#include <cwchar>
#include <cwctype>

namespace CtlTextMl {

namespace {

constexpr uint32_t TAG_BR = 0;
constexpr uint32_t TAG_BRX = 1;
constexpr uint32_t TAG_IMG = 2;
constexpr uint32_t TAG_P = 3;
constexpr uint32_t TAG_QUOTE = 4;
constexpr uint32_t TAG_A = 5;
constexpr uint32_t TAG_B = 6;
constexpr uint32_t TAG_C = 7;
constexpr uint32_t TAG_FONT = 8;
constexpr uint32_t TAG_INDENT = 9;
constexpr uint32_t TAG_LI = 10;
constexpr uint32_t TAG_U = 11;
constexpr uint32_t TAG_S = 12;
// Two flag bits sit above the tag's number. TAG_CLOSE holds both bits and so contains TAG_OPEN: a
// plain test for TAG_OPEN is true for a closing tag as well, so the closing test has to compare
// both bits and come first, as CWalk::Tag does. A tag with neither bit acts once and is never put
// on the stack.
constexpr uint32_t TAG_OPEN = 1u << 30;
constexpr uint32_t TAG_CLOSE = 3u << 30;
constexpr uint32_t TAG_ID_MASK = 0xFFFF;

// One name of a match table. What id means depends on the table: a tag number with its open or
// close bits, a PARAM number, or an ALIGN value.
struct Keyword {
    const wchar_t * text;
    uint32_t id;
};

// In match order: a longer name before its prefix.
const Keyword s_tags[] = {
    { L"</font", TAG_FONT | TAG_CLOSE },
    { L"</indent", TAG_INDENT | TAG_CLOSE },
    { L"</li", TAG_LI | TAG_CLOSE },
    { L"</a", TAG_A | TAG_CLOSE },
    { L"</b", TAG_B | TAG_CLOSE },
    { L"</c", TAG_C | TAG_CLOSE },
    { L"</u", TAG_U | TAG_CLOSE },
    { L"</s", TAG_S | TAG_CLOSE },
    { L"<brx", TAG_BRX },
    { L"<br", TAG_BR },
    { L"<img", TAG_IMG },
    { L"<p", TAG_P },
    { L"<quote", TAG_QUOTE },
    { L"<a", TAG_A | TAG_OPEN },
    { L"<b", TAG_B | TAG_OPEN },
    { L"<c", TAG_C | TAG_OPEN },
    { L"<font", TAG_FONT | TAG_OPEN },
    { L"<indent", TAG_INDENT | TAG_OPEN },
    { L"<li", TAG_LI | TAG_OPEN },
    { L"<u", TAG_U | TAG_OPEN },
    { L"<s", TAG_S | TAG_OPEN },
};

// The names include their equals sign, so after a match the cursor stands on the value. The bare
// "=" entry serves values written right after the tag name, as in c=#FF0000. The id is also the
// bit index in specifiedParams.
const Keyword s_params[TAG_PARAMS] = {
    { L"halign=", PARAM_HALIGN },
    { L"artSize=", PARAM_ART_SIZE },
    { L"consumeV=", PARAM_CONSUME_V },
    { L"fileId=", PARAM_FILE_ID },
    { L"color=", PARAM_COLOR },
    { L"size=", PARAM_SIZE },
    { L"hoverColor=", PARAM_HOVER_COLOR },
    { L"textFlow=", PARAM_TEXT_FLOW },
    { L"viewPos=", PARAM_VIEW_POS },
    { L"viewSize=", PARAM_VIEW_SIZE },
    { L"=", PARAM_VALUE },
    { L"text=", PARAM_TEXT },
};

const Keyword s_aligns[] = {
    { L"center", ALIGN_CENTER },
    { L"left", ALIGN_LEFT },
    { L"right", ALIGN_RIGHT },
};

struct NamedColor {
    const wchar_t * name;
    uint32_t color;
};

// Writable: the game may change a colour at run time.
NamedColor s_colors[] = {
    { L"CinName", 0xFFFFD373 },
    { L"ItemCommon", 0xFFFFFFFF },
    { L"ItemEnhance", 0xFFA0F5F8 },
    { L"ItemUncommon", 0xFFB38AEC },
    { L"ItemRare", 0xFFFFD24F },
    { L"ItemUnique", 0xFF00FF00 },
    { L"ItemUniquePvp", 0xFFED1C24 },
    { L"ItemDull", 0xFFA0A0A0 },
    { L"ItemBasic", 0xFFFFFFFF },
    { L"ItemBonus", 0xFFA0F5F8 },
    { L"ItemAssign", 0xFF6CC16D },
    { L"ItemCustom", 0xFFA0A0A0 },
    { L"ItemRestrict", 0xFFF67D4D },
    { L"ItemSell", 0xFFFFFF00 },
    { L"Label", 0xFFFFEAB8 },
    { L"Quest", 0xFF00FF00 },
    { L"SkillDull", 0xFFA0A0A0 },
    { L"Warning", 0xFFED0002 },
};

// The list bullet.
struct Bullet {
    // Owned by s_bullet; while it is null, list items are indented but get no picture.
    HGrMaterial material = nullptr;
    MathVec2 artSize = { 0, 0 };
    MathVec2 viewPos = { 0, 0 };
    // The size of the bullet unless the li tag gives its own, and in either case the size of the
    // part of the artwork that is shown.
    MathVec2 size = { 0, 0 };
    // Added to the computed place. The vertical axis points up, so a positive y raises the bullet.
    MathVec2 offset = { 0, 0 };
};
Bullet s_bullet;

// Compares only as many characters as the name has and takes the first entry that fits; nothing
// checks that the word ends there. Table order therefore decides: were "br" listed before "brx",
// the x would be left over and read as a parameter. The cursor moves past the name on a match and
// stays put otherwise, which callers rely on when they skip or log the unknown text.
template <size_t N>
const Keyword * Match (const Keyword (&table)[N], const wchar_t ** cursor) {
    for (const Keyword & k : table) {
        const unsigned length = StrLen(k.text);
        if (!StrCmpI(*cursor, k.text, length)) {
            *cursor += length;
            return &k;
        }
    }
    return nullptr;
}

bool IsBlank (wchar_t ch) {
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n';
}

const wchar_t * SkipBlanks (const wchar_t * text) {
    while (IsBlank(*text))
        ++text;
    return text;
}

// Stops at a blank, at the closing bracket or at the end of the text, so that error recovery never
// runs out of the tag it is in.
const wchar_t * SkipToken (const wchar_t * text) {
    while (*text && *text != L'>' && !IsBlank(*text))
        ++text;
    return text;
}

// Gives -1 for anything else, the terminating zero included, so loops over digits stop at the end
// of a text without a length check.
int HexDigit (wchar_t ch) {
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    if (ch >= L'a' && ch <= L'f')
        return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F')
        return ch - L'A' + 10;
    return -1;
}

// Formats into at most 1024 characters, cut after the first ">" so that a
// context ends with its tag, and logs at severity 2.
void Log (const wchar_t format[], ...) {
    wchar_t line[1024];
    va_list args;
    va_start(args, format);
    // The result is negative when the text did not fit, and the buffer may then lack its
    // terminator; the line below sets one in both cases. Since the cut is made at the first
    // closing bracket of the whole line, a message must not contain one ahead of its context.
    const int written = _vsnwprintf(line, arrsize(line) - 1, format, args);
    va_end(args);
    line[written < 0 ? arrsize(line) - 1 : (unsigned)written] = 0;
    if (wchar_t * close = wcschr(line, L'>'))
        close[1] = 0;
    // The line goes through "%s" because it contains markup text, in which a percent sign must not
    // be taken for a format.
    LogMsg(2, L"%s", line);
}

} // namespace

// Font -1 stands for no font chosen: CWalk::LineHeight then uses the caller's base line height.
// What is not set here stays zero.
Style DefaultStyle () {
    Style style = {};
    style.anchorId = 0;
    style.anchorColor = 0xFF64BEEB;
    style.anchorStyleFlags = 256;
    style.anchorHoverColor = 0xFF78D2FF;
    style.font = -1;
    return style;
}

// Reads one value and returns the position after it, or null on failure, with *value left at
// 0xFFFFFFFF. Accepted are #RRGGBB, @ with a colour name, $ with a text style name, 0x with hex
// digits, and a decimal number. The caller must check the pointer and not the value, since
// 0xFFFFFFFF can also be a proper result, as for @ItemCommon.
const wchar_t * ConvertParamUnsigned (const wchar_t text[], uint32_t * value, bool separatorWarnings) {
    ASSERT(value);
    ASSERT(text);
    *value = 0xFFFFFFFF;
    const wchar_t * p = text;
    // Exactly six digits are needed and full alpha is added: "#32F00d" gives 0xFF32F00D. The first
    // bad digit ends the loop, so a short text is not read past its end.
    if (*p == L'#') {
        uint32_t color = 0;
        for (unsigned i = 1; i <= 6; ++i) {
            const int digit = HexDigit(p[i]);
            if (digit < 0) {
                Log(L"CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that should be a set of six hex digits. Both upper and lower case letters are accepted. Example of a correct number: \"#32F00d\". Context: \"%s\".", text);
                return nullptr;
            }
            color = color << 4 | (uint32_t)digit;
        }
        *value = 0xFF000000 | color;
        return p + 7;
    }
    if (*p == L'@' || *p == L'$') {
        wchar_t name[81];
        unsigned n = 0;
        const wchar_t * q = p + 1;
        while (*q && *q != L'>' && !IsBlank(*q)) {
            // A name of 80 characters still fits with its terminator; a longer one fails as a
            // whole and is not cut, as a cut name could match another entry.
            if (n == 80)
                return nullptr;
            name[n++] = *q++;
        }
        name[n] = 0;
        if (*p == L'@') {
            for (const NamedColor & c : s_colors) {
                if (!StrCmpI(name, c.name)) {
                    *value = c.color;
                    return q;
                }
            }
            return nullptr;
        }
        const int32_t style = FrameFindTextStyle(name);
        if (style < 0)
            return nullptr;
        *value = (uint32_t)style;
        return q;
    }
    // Takes one to eight digits as they stand, without the alpha that the # form adds, so
    // "0xFF0000" is a colour with alpha 0. A ninth digit is left unread for the caller.
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) {
        p += 2;
        uint32_t v = 0;
        unsigned digits = 0;
        for (; digits < 8 && HexDigit(*p) >= 0; ++digits, ++p)
            v = v << 4 | (uint32_t)HexDigit(*p);
        if (!digits)
            return nullptr;
        *value = v;
        return p;
    }
    if (*p < L'0' || *p > L'9')
        return nullptr;
    // 64 bits and a check after each digit catch the overflow before it can wrap: 4294967295
    // passes, 4294967296 fails.
    uint64_t v = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        v = v * 10 + (uint64_t)(*p - L'0');
        if (v > 0xFFFFFFFFu)
            return nullptr;
        // Reading ends at a separator that stands between two digits: "1,234" gives 1 and returns
        // the position of the comma. Coordinates turn this off, since in "(200,100)" the comma
        // divides two dimensions.
        if (separatorWarnings && (p[1] == L',' || p[1] == L'.') && p[2] >= L'0' && p[2] <= L'9') {
            Log(L"CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of text for an unsigned integer. If this is because of a numerical substitution being made during text decoding, please use \"[nosep]\" to remove these digit serperators. Context: \"%s\".", text);
            ++p;
            break;
        }
    }
    *value = (uint32_t)v;
    return p;
}

// Reads "(a, b, ...)" with count dimensions and returns the position after it, or null. Each
// dimension goes through ConvertParamUnsigned, so signs and fractions are refused: in "(1.5, 2)"
// the 1 is read and the dot then fails as a delimiter. After a failure format may hold the
// dimensions read so far, so it must not be used.
const wchar_t * ConvertParamCoordinateFloat (const wchar_t text[], unsigned count, float * format) {
    const wchar_t * coordinateStart = text;
    ASSERT(coordinateStart);
    ASSERT(format);
    for (unsigned i = 0; i < count; ++i)
        format[i] = 0;
    const wchar_t * p = SkipBlanks(text);
    if (*p != L'(') {
        Log(L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left parenthesis. Example: \"(200, 100)\" Context: \"%s\".", text);
        return nullptr;
    }
    ++p;
    for (unsigned i = 0; i < count; ++i) {
        p = SkipBlanks(p);
        uint32_t v = 0;
        const wchar_t * next = ConvertParamUnsigned(p, &v, false);
        if (!next) {
            Log(L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only %u dimension(s) could be parsed out. Context: \"%s\".", count, i, text);
            return nullptr;
        }
        format[i] = (float)v;
        p = SkipBlanks(next);
        // After the last dimension no comma may follow; the checks below the loop deal with what
        // ends the list.
        if (i + 1 == count)
            break;
        if (*p == L',') {
            ++p;
            continue;
        }
        if (*p == L')' || *p == L'>' || !*p)
            Log(L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only %u dimension(s) could be parsed out. Context: \"%s\".", count, i + 1, text);
        else
            Log(L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, but could not be found. Context: \"%s\".", text);
        return nullptr;
    }
    if (*p == L')')
        return p + 1;
    // A missing right parenthesis is accepted at the end of the tag. The bracket is not consumed,
    // because ConvertParamSeries has to see it to stop.
    if (*p == L'>' || !*p)
        return p;
    Log(L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but the coordinate's end was not found after %u dimensions were parsed out. Context: \"%s\".", count, count, text);
    return nullptr;
}

// Reads parameters up to the closing bracket or the end of the text and returns that position,
// never null. A bad parameter is logged and skipped while the others stay in force, so one mistake
// doesn't cost the whole tag. Only specifiedParams is reset here: a value field may be read only
// after Has says it was given, or after the caller has filled in a default.
const wchar_t * ConvertParamSeries (const wchar_t text[], ParamSeries * paramSeries) {
    ASSERT(paramSeries);
    ASSERT(text);
    paramSeries->specifiedParams = 0;
    const wchar_t * p = text;
    for (;;) {
        p = SkipBlanks(p);
        if (!*p || *p == L'>')
            return p;
        const wchar_t * context = p;
        const Keyword * param = Match(s_params, &p);
        if (!param) {
            Log(L"CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: \"%s\".", context);
            // The cursor stands on a character that is neither blank nor the end of the tag, so
            // this moves at least one character and the loop can't stall.
            p = SkipToken(p);
            continue;
        }
        const unsigned tagParam = param->id;
        ASSERT(tagParam < TAG_PARAMS);
        // The first good value wins. A parameter that failed to parse has not set its bit, so a
        // later repeat can still supply it.
        if (paramSeries->Has(tagParam)) {
            Log(L"CtlTextMl::ConvertParamSeries() WARNING: Redundant tag parameter found and ignored. Full Context: \"%s\".", text);
            continue;
        }
        const wchar_t * next = nullptr;
        const wchar_t * error = nullptr;
        switch (tagParam) {
            case PARAM_HALIGN: {
                const wchar_t * q = p;
                if (const Keyword * align = Match(s_aligns, &q)) {
                    paramSeries->halign = align->id;
                    next = q;
                } else {
                    error = L"CtlTextMl::ConvertParamSeries() ERROR: Unknown alignment name detected. Context: \"%s\".";
                }
                break;
            }
            case PARAM_ART_SIZE:
            case PARAM_SIZE:
            case PARAM_VIEW_POS:
            case PARAM_VIEW_SIZE: {
                MathVec2 & v = tagParam == PARAM_ART_SIZE ? paramSeries->artSize : tagParam == PARAM_SIZE ? paramSeries->size
                    : tagParam == PARAM_VIEW_POS                                                          ? paramSeries->viewPos
                                                                                                          : paramSeries->viewSize;
                // Parsed into a local first, so a coordinate that breaks off halfway leaves the
                // field untouched.
                float xy[2];
                next = ConvertParamCoordinateFloat(p, 2, xy);
                if (next)
                    v = { xy[0], xy[1] };
                else
                    error = L"CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"%s\".";
                break;
            }
            case PARAM_COLOR:
            case PARAM_HOVER_COLOR: {
                uint32_t v = 0;
                next = ConvertParamUnsigned(p, &v, true);
                if (next)
                    (tagParam == PARAM_COLOR ? paramSeries->color : paramSeries->hoverColor) = v;
                else
                    error = L"CtlTextMl::ConvertParamSeries() ERROR: Invalid color detected. Context: \"%s\".";
                break;
            }
            case PARAM_CONSUME_V:
            case PARAM_FILE_ID:
            case PARAM_TEXT_FLOW:
            case PARAM_VALUE: {
                uint32_t v = 0;
                next = ConvertParamUnsigned(p, &v, true);
                if (next)
                    (tagParam == PARAM_CONSUME_V ? paramSeries->consumeV : tagParam == PARAM_FILE_ID ? paramSeries->fileId
                            : tagParam == PARAM_TEXT_FLOW                                            ? paramSeries->textFlow
                                                                                                     : paramSeries->value) = v;
                else
                    error = L"CtlTextMl::ConvertParamSeries() ERROR: Invalid unsigned integer detected. Context: \"%s\".";
                break;
            }
            case PARAM_TEXT: {
                const wchar_t * q = p;
                unsigned n = 0;
                bool ok = true;
                // A quoted text may contain blanks and closing brackets; an unquoted one ends at
                // either. A missing end quote, or a text of TEXT_PARAM_CHARS characters or more,
                // fails and leaves the text empty instead of cut, as one place is kept for the
                // terminator.
                if (*q == L'"') {
                    ++q;
                    while (*q && *q != L'"') {
                        if (n + 1 >= TEXT_PARAM_CHARS) {
                            ok = false;
                            break;
                        }
                        paramSeries->text[n++] = *q++;
                    }
                    if (ok && *q == L'"')
                        ++q;
                    else
                        ok = false;
                } else {
                    while (*q && *q != L'>' && !IsBlank(*q)) {
                        if (n + 1 >= TEXT_PARAM_CHARS) {
                            ok = false;
                            break;
                        }
                        paramSeries->text[n++] = *q++;
                    }
                }
                paramSeries->text[ok ? n : 0] = 0;
                if (ok)
                    next = q;
                else
                    error = L"CtlTextMl::ConvertParamSeries() ERROR: Invalid text param. Context: \"%s\".";
                break;
            }
            // A name added to s_params needs a case of its own above, or the first tag that uses
            // it ends here.
            default:
                FATAL("tagParam < TAG_PARAMS");
        }
        if (next) {
            paramSeries->specifiedParams |= 1u << tagParam;
            p = next;
        } else {
            // The message chosen in the switch is itself the format and takes just the context, so
            // each of them must contain exactly one "%s".
            Log(error, context);
            p = SkipToken(p);
        }
    }
}

namespace {

// An open tag on the stack, with its flag bits removed so that a closing tag can be compared by
// number. The parameters are held by value because Rebuild applies them again whenever the stack
// changes, long after the tag was read.
struct TagEntry {
    uint32_t id;
    ParamSeries params;
};

// An image with text beside it, kept until the text has passed its lower edge. With textFlow 0 the
// text stays in its narrowed column even then.
struct Float {
    uint32_t textFlow;
    MathRect rect;
};

// Adds 30 to each colour channel, stops at 255 and keeps the alpha: 0xFF64BEEB becomes 0xFF82DCFF,
// where blue would have reached 265.
uint32_t Brighter (uint32_t color) {
    uint32_t out = color & 0xFF000000;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        uint32_t channel = ((color >> shift) & 0xFF) + 30;
        out |= (channel > 255 ? 255 : channel) << shift;
    }
    return out;
}

// Extends the bounds by a piece; one without width and without height is ignored. The first piece
// replaces the bounds, since uniting it with the initial zero rect would stretch them to the
// origin.
void AddBounds (MathRect * bounds, bool * have, const MathRect & piece) {
    if (!(piece.x1 > piece.x0) && !(piece.y1 > piece.y0))
        return;
    if (!*have) {
        *bounds = piece;
        *have = true;
        return;
    }
    *bounds = { MathMin(bounds->x0, piece.x0), MathMin(bounds->y0, piece.y0), MathMax(bounds->x1, piece.x1), MathMax(bounds->y1, piece.y1) };
}

// The state of one pass over a text. Walk alternates between Run, which hands plain text to the
// run callback, and Tag, which changes the stack or the position. The vertical axis points up:
// m_area.y1 is the current top and sinks as lines are laid, and m_area.y0 is the lower limit,
// raised to the bottom of an image while text runs beside it. The base style and the materials are
// referred to, not copied, so they must outlive the walk.
class CWalk {
public:
    const Style & m_base;
    float m_baseLh;
    MathRect m_rect;
    HGrMaterial const * m_materials;
    unsigned m_materialCount;
    FImageProc m_imageProc;
    FRunProc m_runProc;
    void * m_param;

    Style m_style;
    TArray<TagEntry> m_stack;
    MathRect m_area; // {x0, y0, x1, top}
    // Relative to m_area: its y is added to m_area.y1 to find the current line, so whoever moves
    // the top to that line must also set y back to zero.
    MathVec2 m_pen = { 0, 0 };
    TArray<Float> m_floats;
    int64_t m_literal = 0; // -1: all the rest
    // Set by the first text laid out and not reset; an image at the very start thus begins at the
    // top instead of one line down.
    bool m_laidOut = false;
    MathRect m_bounds = { 0, 0, 0, 0 };
    bool m_haveBounds = false;
    float m_lh = 0;

    CWalk(const Style & base, float baseLh, const MathRect & rect, HGrMaterial const * materials, unsigned count, FImageProc imageProc, FRunProc runProc, void * param)
        : m_base(base), m_baseLh(baseLh), m_rect(rect), m_materials(materials), m_materialCount(count), m_imageProc(imageProc), m_runProc(runProc), m_param(param), m_style(base), m_area(rect) {}

    float LineHeight (const Style & style) const { return style.font < 0 ? m_baseLh : FrameGetTextStyleHeight(style.font); }
    // The width of one indent level. It rests on the base line height and not on the current font,
    // so that levels line up across fonts.
    float Unit () const { return 3 * m_baseLh; }

    // Starts from the base style and applies the open tags from the outermost inwards, so that an
    // inner colour or font overrides an outer one. Because nothing is undone step by step, tags
    // may close in any order: after b, u and the closing of b, only u is left to apply.
    Style Rebuild () const {
        Style s = m_base;
        for (const TagEntry & e : m_stack) {
            const ParamSeries & p = e.params;
            switch (e.id & TAG_ID_MASK) {
                case TAG_A:
                    s.inAnchor = 1;
                    s.anchorId = p.Has(PARAM_VALUE) ? (int32_t)p.value : -1;
                    // The hover colour is derived from the anchor's colour here, so an explicit
                    // hoverColor has to be applied after it to win.
                    if (p.Has(PARAM_COLOR)) {
                        s.anchorColor = p.color;
                        s.anchorHoverColor = Brighter(p.color);
                    }
                    if (p.Has(PARAM_HOVER_COLOR))
                        s.anchorHoverColor = p.hoverColor;
                    if (p.Has(PARAM_TEXT))
                        StrCopy(s.anchorText, p.text, TEXT_PARAM_CHARS);
                    break;
                case TAG_B:
                    s.textStyleFlags |= 1;
                    break;
                case TAG_U:
                    s.textStyleFlags |= 0x100;
                    break;
                case TAG_S:
                    s.textStyleFlags |= 0x80;
                    break;
                case TAG_C:
                    s.textColor = p.Has(PARAM_VALUE) ? p.value : 0xFFFFFFFF;
                    break;
                case TAG_FONT:
                    if (p.Has(PARAM_VALUE))
                        s.font = (int32_t)p.value;
                    break;
                case TAG_INDENT:
                case TAG_LI:
                    ++s.indentLevel;
                    break;
                default:
                    break;
            }
        }
        return s;
    }

    // Moves the top to the pen's line and then down by drop. With y1 100, pen y -24 and drop 12
    // the new top is 64.
    void NewLine (float drop) {
        m_area.y1 = m_area.y1 + m_pen.y - drop;
        m_pen = { 0, 0 };
    }

    // Drops the images whose lower edge is the current limit, that is, those the text has just
    // passed, and gives their width back to the text. Images that reach further down stay, and the
    // highest of their lower edges becomes the next limit.
    void ExamineFloats () {
        bool removed = false, flowed = false;
        for (unsigned i = 0; i < m_floats.Count();) {
            // A copy, as the entry is removed from the array before its values are used.
            const Float f = m_floats[i];
            if (f.rect.y0 < m_area.y0) {
                ++i;
                continue;
            }
            m_floats.ArrayRemoveAt(i);
            removed = true;
            if (f.textFlow) {
                flowed = true;
                m_pen.x = 0;
                // Only the edge this image had narrowed fulfils its condition: the left one for an
                // image on the left, the right one for an image on the right.
                if (m_area.x0 > f.rect.x0)
                    m_area.x0 = m_rect.x0;
                if (m_area.x1 < f.rect.x1)
                    m_area.x1 = m_rect.x1;
            }
        }
        if (removed) {
            // The limit falls back to the bottom of the whole rect, and the loop at the end raises
            // it again for the images that remain.
            m_area.y0 = m_rect.y0;
            if (flowed) {
                m_area.y1 = m_area.y1 + m_pen.y - m_lh - 2;
                m_pen.y = 0;
            }
        }
        for (const Float & f : m_floats)
            m_area.y0 = MathMax(m_area.y0, f.rect.y0);
    }

    // Returns false when the walk ends.
    bool Run (const wchar_t ** text) {
        const wchar_t * t = *text;
        unsigned offered = 0;
        // A literal passage is offered whole, capped at the rest of the text, so brackets in it
        // are shown as text. Otherwise the run ends before the next opening bracket.
        if (m_literal) {
            const unsigned left = StrLen(t);
            offered = m_literal < 0 || (uint64_t)m_literal > left ? left : (unsigned)m_literal;
        } else {
            while (t[offered] && t[offered] != L'<')
                ++offered;
        }
        if (!offered)
            return false;
        const float step = m_lh + 2;
        // One line more than fits is offered, and at least one, so that a line that begins above
        // the limit may end below it. With a line height of 12 and 100 units of room the step is
        // 14: seven lines fit, eight are offered, and the run's rect ends 12 units below the
        // limit.
        const float steps = MathMax(std::floor((m_area.y1 - m_area.y0) / step) + 1, 1.0f);
        const MathRect runRect = { m_area.x0, m_area.y1 - steps * step, MathMax(m_area.x1, m_area.x0), m_area.y1 };
        MathRect runBounds = { 0, 0, 0, 0 };
        // Goes in as the number of characters offered and comes back as the number laid out.
        unsigned used = offered;
        m_runProc(m_style, runRect, &m_pen, &runBounds, &used, t, m_param);
        const unsigned outputSnippetCharCount = used, idealSnippetCharCount = offered;
        ASSERT(outputSnippetCharCount <= idealSnippetCharCount);
        const bool hasBounds = runBounds.x1 > runBounds.x0 || runBounds.y1 > runBounds.y0;
        // Either sign shows that the text is past the image beside it: the run could not take all
        // its characters, or its bottom lies a line height or more below the limit.
        if (used < offered || (hasBounds && runBounds.y0 + m_lh <= m_area.y0))
            ExamineFloats();
        if (used) {
            m_laidOut = true;
            if (t[used - 1] == L'\n') {
                m_pen.x = 0;
                m_area.y1 -= step;
                runBounds.y0 -= step;
            }
        }
        // A literal passage counts the characters laid out, so that the
        // rest of it is never read as markup.
        if (m_literal > 0)
            m_literal -= used;
        AddBounds(&m_bounds, &m_haveBounds, runBounds);
        *text = t + used;
        // A run cut short beside an image goes on with the rest in the area as it is now. The walk
        // ends when the cut run had already reached the bottom of the whole rect, or when nothing
        // was laid out, since the same text would then be offered again without end.
        return !(used < offered && (runRect.y0 <= m_rect.y0 || !used));
    }

    void Image (const ParamSeries & params, const wchar_t * context);

    // Reads one tag and always moves the text forward, so Walk can't loop on a bad one. An unknown
    // tag is logged and skipped up to its closing bracket.
    void Tag (const wchar_t ** text) {
        const wchar_t * context = *text;
        const wchar_t * p = context;
        const Keyword * tag = Match(s_tags, &p);
        if (!tag) {
            Log(L"CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"%s\".", context);
            while (*p && *p != L'>')
                ++p;
            *text = *p ? p + 1 : p;
            return;
        }
        ParamSeries params;
        p = ConvertParamSeries(p, &params);
        ASSERT(!*p || L'>' == *p);
        *text = *p ? p + 1 : p;
        const uint32_t id = tag->id & TAG_ID_MASK;
        if ((tag->id & TAG_CLOSE) == TAG_CLOSE) {
            // Searched from the top, so the innermost tag of that kind is closed, even if others
            // were opened after it. A closing tag without a partner does nothing.
            for (unsigned i = m_stack.Count(); i--;) {
                if (m_stack[i].id == id) {
                    m_stack.ArrayRemoveAt(i);
                    m_rebuild = true;
                    break;
                }
            }
            return;
        }
        if (tag->id & TAG_OPEN) {
            if (m_stack.Count() >= TAG_STACK_MAX) {
                Log(L"CtlTextMl::Markup() ERROR: Too many open tags. Context: \"%s\".", context);
                return;
            }
            m_stack.ArrayAdd({ id, params });
            m_rebuild = true;
            if (id == TAG_LI) {
                NewLine(m_lh);
                if (m_imageProc && s_bullet.material) {
                    const MathVec2 size = params.Has(PARAM_SIZE) ? params.size : s_bullet.size;
                    // The new indent is applied only at the next rebuild, so it is added here by
                    // hand. The bullet ends half a base line height before the text: with
                    // m_area.x0 0, base line height 12, a width of 8 and no offset, it spans 22 to
                    // 30 and the text begins at 36.
                    const float left = m_area.x0 + Unit() - m_baseLh / 2 - size.x + s_bullet.offset.x;
                    const float top = m_area.y1 + s_bullet.offset.y;
                    m_imageProc(m_style, s_bullet.material, { left, top - size.y }, size, s_bullet.artSize, s_bullet.viewPos, s_bullet.size, m_param);
                }
            }
            return;
        }
        switch (id) {
            case TAG_BR:
                NewLine(m_lh);
                break;
            case TAG_BRX:
                NewLine(FrameSnapValue(1.5f * m_lh));
                break;
            case TAG_P:
                NewLine(2 * m_lh);
                break;
            case TAG_QUOTE:
                // The text is already past the tag, so the count begins with the character after
                // the closing bracket. Without a number no later tag is read at all.
                m_literal = params.Has(PARAM_VALUE) ? (int64_t)params.value : -1;
                break;
            case TAG_IMG:
                if (!m_imageProc)
                    break;
                // Leaves the line in progress, so that the image never overlaps text already laid
                // out.
                if (m_laidOut)
                    m_area.y1 = m_area.y1 + m_pen.y - m_lh - 2;
                m_pen = { 0, 0 };
                Image(params, context);
                break;
            default:
                break;
        }
    }

    // Set when the stack changes and used up by Walk before the next piece, so the tag handlers
    // need not touch the style or the indent themselves.
    bool m_rebuild = false;

    void Walk (const wchar_t * text) {
        m_lh = LineHeight(m_style);
        while (*text) {
            m_lh = LineHeight(m_style);
            if (m_rebuild) {
                m_rebuild = false;
                const Style next = Rebuild();
                const float lh = LineHeight(next);
                // Text of two heights is not mixed on a line: the old height closes the line
                // before the new one takes over. A font of the same height continues on it.
                if (lh != m_lh) {
                    NewLine(m_lh);
                    m_lh = lh;
                }
                // Shifts by the difference in levels instead of setting the edge anew, so that the
                // space taken by an image on the left is kept.
                m_area.x0 += ((float)next.indentLevel - (float)m_style.indentLevel) * Unit();
                m_style = next;
            }
            if (m_literal || *text != L'<') {
                if (!Run(&text))
                    break;
            } else {
                Tag(&text);
            }
        }
    }
};

// Finds the material, fills in missing parameters, draws the image and then makes room for it in
// m_area. Tag has reset the pen before the call, so the image starts at the area's top. From the
// moment the material exists, every way out must close it.
void CWalk::Image(const ParamSeries & paramsIn, const wchar_t * context) {
    ParamSeries params = paramsIn;
    if (params.Has(PARAM_VIEW_SIZE) && !params.Has(PARAM_ART_SIZE))
        Log(L"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify a view size without also specifying the artwork size. Context: \"%s\".", context);
    if (params.Has(PARAM_VALUE) && params.Has(PARAM_FILE_ID))
        Log(L"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify both an image index and a file ID. Only one will be used. Context: \"%s\".", context);
    HGrMaterial material = nullptr;
    if (params.Has(PARAM_VALUE)) {
        if (params.value >= m_materialCount) {
            Log(L"CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is %u, but only %u image filenames have been specified (max image index = %u). Context: \"%s\".", params.value, m_materialCount, m_materialCount ? m_materialCount - 1 : 0, context);
            return;
        }
        // Duplicated so that this function owns its handle, just as it does for a material made
        // from a file; the HandleClose calls below then fit both cases. An empty entry in the list
        // shows nothing.
        material = m_materials[params.value] ? HandleDuplicateAs(m_materials[params.value]) : nullptr;
    } else if (params.Has(PARAM_FILE_ID)) {
        // Tested before the path is built, so FileMakeIdPath is given only an id from 1 to
        // FILE_ID_PATH_MAX that the archive holds.
        if (!params.fileId || params.fileId > FILE_ID_PATH_MAX || !ArchiveHasFile(nullptr, params.fileId, 0)) {
            Log(L"CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID %u does not exist in this client's archive. Context: \"%s\".", params.fileId, context);
            return;
        }
        wchar_t name[FILE_ID_PATH_CHARS];
        FileMakeIdPath(params.fileId, name);
        HGrTexture texture = GrTextureCreateFromFile(name, 0);
        if (texture) {
            const uint32_t texOp = 0;
            material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0x3e0, 0);
            HandleClose(texture);
        }
    } else {
        Log(L"CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag must be specified. Examples: \"img=3\" or \"img fileId=1337\". Context: \"%s\".", context);
        return;
    }
    if (!material)
        return;
    if (!params.Has(PARAM_SIZE)) {
        Log(L"CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be specified. Example: \"size=(32,32)\" Context: \"%s\".", context);
        HandleClose(material);
        return;
    }
    ParamSeries & expandedParams = params;
    if (!params.Has(PARAM_HALIGN))
        params.halign = ALIGN_LEFT;
    if (!params.Has(PARAM_ART_SIZE))
        params.artSize = params.size;
    if (!params.Has(PARAM_VIEW_POS))
        params.viewPos = { 0, 0 };
    if (!params.Has(PARAM_VIEW_SIZE))
        params.viewSize = params.size;
    if (!params.Has(PARAM_CONSUME_V))
        params.consumeV = 0;
    // From here on the defaults count as given. PARAM_TEXT_FLOW must stay out of this mask: it
    // gets no default above, and the last line of the function still asks whether the tag named
    // it.
    params.specifiedParams |= REQUIRED_TAG_PARAMS;
    ASSERT(REQUIRED_TAG_PARAMS == (expandedParams.specifiedParams & REQUIRED_TAG_PARAMS));
    // The numbers were read as unsigned, so what this turns away is a zero, as in size=(0,32).
    if (!(params.size.x > 0 && params.size.y > 0 && params.artSize.x > 0 && params.artSize.y > 0 && params.viewSize.x > 0 && params.viewSize.y > 0)) {
        Log(L"CtlTextMl::MarkupTagImage() ERROR: All size parameters must have dimensions greater than zero. Context: \"%s\".", context);
        HandleClose(material);
        return;
    }
    const float w = params.size.x, h = params.size.y;
    const float top = m_area.y1 + m_pen.y;
    float left;
    switch (params.halign) {
        case ALIGN_CENTER:
            left = (m_area.x0 + m_area.x1) / 2 - w / 2;
            break;
        case ALIGN_LEFT:
            left = m_area.x0;
            break;
        case ALIGN_RIGHT:
            left = m_area.x1 - w;
            break;
        default:
            FATAL("No valid case for switch variable '\"\"'");
    }
    // With an area from 0 to 200, a top of 100 and a size of (32,32), a centred image lies from 84
    // to 116 across and from 68 to 100 in height.
    const MathRect image = { left, top - h, left + w, top };
    m_imageProc(m_style, material, { image.x0, image.y0 }, params.size, params.artSize, params.viewPos, params.viewSize, m_param);
    HandleClose(material);
    AddBounds(&m_bounds, &m_haveBounds, image);
    if (params.halign == ALIGN_CENTER || params.consumeV) {
        // The text goes on below the image across the whole width.
        m_area.y1 = image.y0;
        m_pen = { 0, 0 };
        return;
    }
    // The text goes on beside the image. A left image of 32 by 32 at a top of 100 moves x0 from 0
    // to 32 and the limit up to 68; once the text gets there, ExamineFloats undoes both. With
    // several images the highest lower edge is the limit, as it is the first one reached.
    if (params.halign == ALIGN_LEFT)
        m_area.x0 += w;
    else
        m_area.x1 -= w;
    m_area.y0 = MathMax(m_area.y0, image.y0);
    m_floats.ArrayAdd({ params.Has(PARAM_TEXT_FLOW) ? params.textFlow : 1, image });
}

} // namespace

// Lays the text out from the top of rect by way of the callbacks. Without an imageProc, images and
// bullets are skipped and take no room, while the line break of a list item remains. bounds may be
// null; it receives the union of runs and images, or a zero rect if nothing was laid out.
void Markup (const Style & base, float baseLineHeight, const MathRect & rect, MathRect * bounds, const wchar_t text[], HGrMaterial const materials[], unsigned materialCount, FImageProc imageProc, FRunProc runProc, void * param) {
    ASSERT(text);
    ASSERT(runProc);
    CWalk walk(base, baseLineHeight, rect, materials, materialCount, imageProc, runProc, param);
    walk.Walk(text);
    if (bounds)
        *bounds = walk.m_haveBounds ? walk.m_bounds : MathRect{ 0, 0, 0, 0 };
}

} // namespace CtlTextMl

void CtlTextMlSetBulletImage (const wchar_t filename[], const MathVec2 & artSize, const MathVec2 & viewPos, const MathVec2 & bulletSize, const MathVec2 & offset) {
    using namespace CtlTextMl;
    HandleCloseSafe(s_bullet.material);
    // Cleared before the early return, so that a null filename switches the bullet off and no list
    // item meets a closed handle. If the texture can't be created it stays null too, and the sizes
    // stored below have no effect.
    s_bullet.material = nullptr;
    if (!filename)
        return;
    HGrTexture texture = GrTextureCreateFromFile(filename, 0);
    if (texture) {
        const uint32_t texOp = 0;
        s_bullet.material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0x3e0, 0);
        HandleClose(texture);
    }
    s_bullet.artSize = artSize;
    s_bullet.viewPos = viewPos;
    s_bullet.size = bulletSize;
    s_bullet.offset = offset;
}
