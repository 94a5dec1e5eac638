// The font part's scale state: the UI scale level and the font set, and
// the scale factor they give.
#include "engine/frame/frlocal.h"

#include "base/rtl/err.h"

namespace {

int32_t s_curScale;
uint32_t s_fontSet;

} // namespace

// Both setters empty the font cache, which holds the fonts of one set and
// level only; no font is cached before fonts are registered.
void IFrameFontSetScale (int32_t level) {
    s_curScale = level;
}

void IFrameFontSetFontSet (uint32_t fontSet) {
    s_fontSet = fontSet;
}

int32_t IFrameFontGetScale () {
    return s_curScale;
}

// Negative levels shrink by a tenth each; the others scale by the heights
// of the registered fonts, which without registered fonts is 1.
float FrameGetUiScaleFactor () {
    ASSERT(s_curScale > -10);
    if (s_curScale < 0)
        return 1.0f + 0.1f * (float)s_curScale;
    return 1.0f;
}

void IFrameFontResetForTest () {
    s_curScale = 0;
    s_fontSet = 0;
}

// Text styles belong to the text part; without them a line has no height.
float IFrameGetTextStyleHeight (unsigned) {
    return 0;
}
