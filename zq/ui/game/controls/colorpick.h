// The colour picker: a grid of swatches, one per colour of a list its
// owner gives (guild colours or item dye colours), of which the player
// picks one. The chosen swatch shows at full size with a highlight, the
// others at 85 % and grow while the mouse is over them.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The create parameter.
struct GmCtlColorPickCreate {
    const uint32_t * colors; // count packed colours
    uint32_t guildColors; // non-zero: guild colours, else item dye colours
    uint32_t noneFirst; // non-zero: swatch 0 shows no colour
    uint32_t count;
    uint32_t rows; // 0 reads as 1
    uint32_t selection; // GM_CTL_COLOR_PICK_NONE for none
};
// An item dye colour packs the dye's colour word in its low 16 bits and
// the dye byte in the next 8.

constexpr uint32_t GM_CTL_COLOR_PICK_NONE = ~0u;
// The swatches' art: four of 32 x 32 in 128 x 32, the frame, a spare, the
// highlighted frame and the shape the colours tint.
constexpr uint32_t GM_CTL_COLOR_PICK_ART = 175123;
// At most this many swatches (each one image of the picker's list).
constexpr uint32_t GM_CTL_COLOR_PICK_MAX_COLORS = 256;

// Messages.
constexpr uint32_t GM_CTL_COLOR_PICK_MSG_GET = 70; // out uint32_t index
constexpr uint32_t GM_CTL_COLOR_PICK_MSG_SELECT = 71; // index as the pointer
constexpr uint32_t GM_CTL_COLOR_PICK_MSG_SET_COLORS = 72; // const GmCtlColorPickColors *
struct GmCtlColorPickColors {
    const uint32_t * colors; // as many as at creation
    uint32_t selection;
};
// To the parent: the swatch index.
constexpr uint32_t GM_CTL_COLOR_PICK_NOTIFY_SELECT = 6;

// The swatches' scales and spring.
constexpr float GM_CTL_COLOR_SWATCH_SMALL = 0.85f;
constexpr float GM_CTL_COLOR_SWATCH_SPRING = 0.075f;

int32_t GmCtlColorPickProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t GmCtlColorSwatchProc (const FrameMsgHdr & hdr, void * msg, void * result);

// One step of the critically damped spring toward target over t seconds.
void GmCtlColorSwatchSpring (float target, float t, float * current, float * velocity);
// The side of a swatch's square cell and the number of columns.
float GmCtlColorPickCell (uint32_t count, uint32_t rows, float width, float height, uint32_t * columns);

// What a swatch shows (for its owners' tests).
struct GmCtlColorSwatchLook {
    float scale;
    float target;
    unsigned frameImage; // 0 normal, 2 highlighted
    bool color; // the colour image is drawn
    bool highlight; // the animated selection shows
};
constexpr uint32_t GM_CTL_COLOR_SWATCH_MSG_GET_LOOK = 82; // out GmCtlColorSwatchLook
