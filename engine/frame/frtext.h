// Frame text: registered fonts, text styles, the layout of decoded text
// into lines and text models, and decoded text delivered to frames.
#pragma once

#include "base/rtl/arrayfwd.h"
#include "engine/frame/frame.h"

#include "engine/gr/gr.h"

#include <cstdint>

struct TextDecodeRequest;

// Message 54.
struct FrameMsgDecodedText {
    uint32_t code;
    const wchar_t * text; // valid during the message only
};

// Decodes the coded text and sends the result to the frame as message 54
// with the code. A later decode for the same frame and code replaces an
// earlier one still pending; a destroyed frame receives nothing.
TextDecodeRequest * FrameDecodeText (FrameId frameId, const wchar_t string[], uint32_t code);

// Fonts: per font set (language), scale level and font index, made of
// font files that cover character ranges.
struct FrameCharRange {
    uint32_t first;
    uint32_t last;
};
void FrameRegisterFont (unsigned fontSet, unsigned level, unsigned fontIndex, uint32_t flags, const GrDims & extents, unsigned fileCount, const wchar_t * const filenames[], const FrameCharRange charRange[]);
// Sets the font set and empties the font cache.
void FrameSetFontSet (unsigned fontSet);
// A new handle of the font (the caller closes it), its height in UI units
// and its rendering flags.
void FrameGetFont (unsigned fontIndex, HGrFont * font, float * height, uint32_t * flags);

// Text styles. -1 as a style means the frame's own.
constexpr int32_t FRAME_TEXT_STYLE_DEFAULT = -1;
struct FrameTextColor {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
struct FrameTextStyle {
    uint32_t fontIndex;
    uint32_t flags; // rendering flags of every text in the style
    FrameTextColor color;
    const wchar_t * tag; // the mark-up name, or null
};
void FrameRegisterTextStyle (unsigned style, uint32_t fontIndex, uint32_t flags, FrameTextColor color, const wchar_t tag[]);
const FrameTextStyle & FrameGetTextStyleData (unsigned style);
int32_t FrameFindTextStyle (const wchar_t textMlFontTag[]);
// Stores the style and sends the frame message 53.
void FrameSetTextStyle (FrameId frameId, uint32_t style);
uint32_t FrameGetTextStyle (FrameId frameId);
float FrameGetTextHeight (FrameId frameId);
float FrameGetTextStyleHeight (int32_t style);

// Layout flags.
constexpr uint32_t FRAME_TEXT_CENTER = 0x1;
constexpr uint32_t FRAME_TEXT_RIGHT = 0x2; // wins over FRAME_TEXT_CENTER
constexpr uint32_t FRAME_TEXT_VCENTER = 0x4;
constexpr uint32_t FRAME_TEXT_BOTTOM = 0x8;
constexpr uint32_t FRAME_TEXT_SINGLE_LINE = 0x10;

// Layout parameter flags: what the caller wants back or gives.
constexpr uint32_t FRAME_TEXT_WANT_BOUNDS = 0x1;
constexpr uint32_t FRAME_TEXT_WANT_CHARS = 0x2;
constexpr uint32_t FRAME_TEXT_WANT_LINES = 0x4;
constexpr uint32_t FRAME_TEXT_START_POS = 0x8;

struct FrameTextLine {
    const wchar_t * text;
    unsigned chars;
    float width;
    float left;
    float bottom;
    float right;
    float top;
};

struct FrameTextParams {
    uint32_t flags;
    float bounds[4]; // out: {left, bottom, right, top} of the lines
    unsigned chars; // out: the characters laid out
    TArray<FrameTextLine> * lines; // the lines are appended
    // In: the first line's x offset and the amount added to the top; out:
    // the same for text that continues after the last character.
    float startPos[2];
};

struct FrameTextSize {
    float width;
    float height;
};

// A character count below 0 means the whole text. Rectangles are {left,
// bottom, right, top}; the first line is the highest. Each appends one
// text model a line to models.
void FrameLayoutText (FrameId frameId, const wchar_t text[], int32_t chars, const float rect[4], uint32_t layoutFlags, int32_t style, uint32_t renderFlags, FrameTextColor color, FrameTextParams * params, TArray<HGrModel> * models);
FrameTextSize FrameMeasureText (FrameId frameId, const wchar_t text[], int32_t chars, const float rect[4], uint32_t layoutFlags, int32_t style, uint32_t renderFlags, FrameTextParams * params);
// Lays out into models (or a temporary array) and adds the models to the
// frame's content layer.
void FrameAddTextContent (FrameId frameId, const wchar_t text[], int32_t chars, const float rect[4], uint32_t layoutFlags, int32_t style, uint32_t renderFlags, FrameTextColor color, FrameTextParams * params, TArray<HGrModel> * models, uint32_t layer);
// The record's words are the layout flags and the rendering flags; its
// params a FrameTextParams and its models a TArray<HGrModel>.
void FrameAddTextContentRec (FrameId frameId, const FrameTextMsg & record);

// Internal: the frame system's hooks and the tests' reset.
void IFrameTextFrameDestroyed (FrameId frameId);
void IFrameFontFlush ();
uint32_t IFrameFontGetSet ();
// The height registered at (set, level, font 0) with the fallbacks of
// FrameGetFont; 0 when none.
uint32_t IFrameFontRegisteredHeight (unsigned fontSet, int32_t level);
bool IFrameFontSameData (unsigned setA, int32_t levelA, unsigned setB, int32_t levelB);
void IFrameTextResetForTest ();
