// The markup language of marked-up texts and its layout walk.
//
// Texts may carry tags: "<br", "<brx" (one and a half lines), "<p"
// (two lines), "<quote=N" (N literal characters, or all the rest), "<img"
// (an inline image), and the paired "<a" (anchor), "<b", "<u", "<s" (style
// flags 1, 0x100, 0x80), "<c" (colour), "<font", "<indent" and "<li" (list
// item with a bullet), closed by "</a" and so on. The walk goes through a
// text, keeps the style and the open tags, and hands each plain run to a
// run callback and each image to an image callback. Markup errors never
// stop a walk: each is logged at severity 2 and the offending tag or
// parameter is skipped. Each walk starts with no open tags. Interface
// thread only.
#pragma once

#include "engine/frame/frame.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>
#include <cwchar>
#include <string>

struct HGrMaterial__;

namespace CtlTextMl {

constexpr unsigned TAG_PARAMS = 12;
constexpr unsigned TEXT_PARAM_CHARS = 128;
// The open paired tags a walk keeps; further ones are logged and ignored.
constexpr unsigned TAG_STACK_MAX = 64;

// Parameter n of a tag sets bit 1 << n of the specified mask.
constexpr unsigned PARAM_HALIGN = 0;
constexpr unsigned PARAM_ART_SIZE = 1;
constexpr unsigned PARAM_CONSUME_V = 2;
constexpr unsigned PARAM_FILE_ID = 3;
constexpr unsigned PARAM_COLOR = 4;
constexpr unsigned PARAM_SIZE = 5;
constexpr unsigned PARAM_HOVER_COLOR = 6;
constexpr unsigned PARAM_TEXT_FLOW = 7;
constexpr unsigned PARAM_VIEW_POS = 8;
constexpr unsigned PARAM_VIEW_SIZE = 9;
constexpr unsigned PARAM_VALUE = 10;
constexpr unsigned PARAM_TEXT = 11;
constexpr uint32_t REQUIRED_TAG_PARAMS = 0x303;

constexpr uint32_t ALIGN_CENTER = 1;
constexpr uint32_t ALIGN_LEFT = 2;
constexpr uint32_t ALIGN_RIGHT = 3;

struct ParamSeries {
    uint32_t specifiedParams;
    MathVec2 artSize;
    uint32_t halign;
    uint32_t consumeV;
    uint32_t fileId;
    uint32_t textFlow;
    uint32_t color;
    MathVec2 size;
    uint32_t hoverColor;
    MathVec2 viewPos;
    MathVec2 viewSize;
    uint32_t value;
    wchar_t text[TEXT_PARAM_CHARS];

    bool Has (unsigned param) const { return (specifiedParams >> param) & 1; }
};

struct Style {
    int32_t anchorId; // -1: an anchor given no id
    uint32_t anchorColor;
    uint32_t anchorStyleFlags;
    uint32_t anchorHoverColor;
    uint32_t textColor; // 0: the text style's own
    uint32_t textStyleFlags;
    int32_t font; // text style, -1: the frame's
    uint32_t indentLevel;
    uint32_t inAnchor;
    wchar_t anchorText[TEXT_PARAM_CHARS];
};

// The control's defaults.
Style DefaultStyle ();

// Lays out at most *chars characters of text from the pen (the offset of
// the next character from the run rectangle's top-left corner, y 0 or
// negative), wrapping inside the rectangle; sets *chars to those used,
// *bounds to what they cover and the pen to where the text continues.
using FRunProc = void (*)(const Style & style, const MathRect & runRect, MathVec2 * pen, MathRect * bounds, unsigned * chars, const wchar_t text[], void * param);
// pos: the image's bottom-left corner; the view rectangle is in artwork
// units.
using FImageProc = void (*)(const Style & style, struct HGrMaterial__ * material, const MathVec2 & pos, const MathVec2 & size, const MathVec2 & artSize, const MathVec2 & viewPos, const MathVec2 & viewSize, void * param);

// Walks text inside rect; bounds (optional) receives the union of what
// the runs and images covered ({0, 0, 0, 0} for nothing). With a null
// image callback images and bullets are skipped.
void Markup (const Style & base, float baseLineHeight, const MathRect & rect, MathRect * bounds, const wchar_t text[], struct HGrMaterial__ * const materials[], unsigned materialCount, FImageProc imageProc, FRunProc runProc, void * param);

// From behind a tag's name to its ">" (or the end), which it returns.
const wchar_t * ConvertParamSeries (const wchar_t text[], ParamSeries * paramSeries);
// "#RRGGBB", "@colour name", "$font name", "0x" hex, or decimal; the cursor
// after the value, or null (value -1) when there is none.
const wchar_t * ConvertParamUnsigned (const wchar_t text[], uint32_t * value, bool separatorWarnings);
// "(a, b, ...)" of count values; the cursor after it, or null.
const wchar_t * ConvertParamCoordinateFloat (const wchar_t text[], unsigned count, float * format);

// A text from outside (another player's, a server's) as its characters:
// one quoted run of its length, so that none of them reads as markup.
// Empty for an empty or null text.
inline std::wstring QuotedRun (const wchar_t text[]) {
    const size_t chars = text ? std::wcslen(text) : 0;
    return chars ? L"<quote=" + std::to_wstring(chars) + L">" + text : std::wstring();
}
// The same run written into out, whose capacity is kept (a caller that
// keeps the list makes it without a block); the run's characters.
inline const wchar_t * QuotedRunTo (TArray<wchar_t> * out, const wchar_t text[]) {
    const size_t chars = text ? std::wcslen(text) : 0;
    out->ArraySetCount(0);
    if (chars) {
        wchar_t head[24];
        const int n = std::swprintf(head, 24, L"<quote=%u>", (unsigned)chars);
        out->ArrayAppend(head, n > 0 ? (unsigned)n : 0);
        out->ArrayAppend(text, (unsigned)chars);
    }
    out->ArrayAdd(0);
    return out->Ptr();
}

} // namespace CtlTextMl

// The list bullet of every walk; a null file name releases it.
void CtlTextMlSetBulletImage (const wchar_t filename[], const MathVec2 & artSize, const MathVec2 & viewPos, const MathVec2 & bulletSize, const MathVec2 & offset);
