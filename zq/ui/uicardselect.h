// The card carousel: a row of picture cards on a curved path that the
// player highlights, picks by click, double-click or the arrow keys; it
// scrolls a row longer than its visible span, flips the cards in one after
// another and tells its parent of highlights and selections.
#pragma once

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

#include <cstdint>

struct HGrMaterial__;

// The create parameter.
struct UiCardSelectParams {
    float cardWidth, cardHeight;
    float nearDepth, farDepth;
    float captionDivisor;
    uint32_t visibleCards; // at least 2
};

// Private messages.
constexpr uint32_t UI_CARDSELECT_MSG_ADD = 70; // msg: const UiCardSelectAdd *
constexpr uint32_t UI_CARDSELECT_MSG_CLEAR = 71;
constexpr uint32_t UI_CARDSELECT_MSG_DISABLE = 72; // msg: card index as a word
constexpr uint32_t UI_CARDSELECT_MSG_ENABLE = 73; // msg: card index as a word
constexpr uint32_t UI_CARDSELECT_MSG_GET_SELECTED = 74; // result: uint32_t, -1 none
constexpr uint32_t UI_CARDSELECT_MSG_IS_VISIBLE = 75; // msg: card index as a word; result: uint32_t
constexpr uint32_t UI_CARDSELECT_MSG_RESTART = 76; // the flip-in again
constexpr uint32_t UI_CARDSELECT_MSG_SELECT = 77; // msg: card index as a word; no notification
constexpr uint32_t UI_CARDSELECT_MSG_SET_MATERIAL = 78; // msg: const UiCardSelectMaterial *
constexpr uint32_t UI_CARDSELECT_MSG_SET_CAPTION = 79; // msg: const UiCardSelectCaption *

struct UiCardSelectAdd {
    uint32_t enabled;
    HGrMaterial__ * material;
    float texLeft, texTop, texRight, texBottom;
};
struct UiCardSelectMaterial {
    uint32_t index;
    HGrMaterial__ * material;
};
struct UiCardSelectCaption {
    uint32_t index;
    uint32_t flags; // bit 0: vertical
    FrameId carousel;
    const wchar_t * codedText;
};

// Notifications to the parent: the highlight of a card changed (param
// const UiCardSelectNote *, value the hit flag), a card was selected
// (param const UiCardSelectNote *, whose value a parent may set), a click
// hit a disabled card (value: its index).
constexpr uint32_t UI_CARDSELECT_NOTIFY_HIGHLIGHT = 6;
constexpr uint32_t UI_CARDSELECT_NOTIFY_SELECT = 7;
constexpr uint32_t UI_CARDSELECT_NOTIFY_DISABLED = 8;
struct UiCardSelectNote {
    uint32_t value; // 1: the mouse ray hits the card / a double-click
    uint32_t index;
};

// Card flags.
constexpr uint32_t UI_CARD_FLIPPED = 0x1;
constexpr uint32_t UI_CARD_ENABLED = 0x2;
constexpr uint32_t UI_CARD_HIGHLIGHTED = 0x4;
constexpr uint32_t UI_CARD_SELECTED = 0x8;
constexpr uint32_t UI_CARD_VERTICAL = 0x10;
constexpr uint32_t UI_CARD_DRAWN = 0x20;

int32_t UiCardSelectProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The position of card i of n along the path (0 to 1 is visible) at a
// scroll value.
float UiCardSelectPosition (unsigned i, unsigned n, unsigned visibleCards, float scroll);
// The scroll's clamp: the largest scroll either way, 0 when the row fits.
float UiCardSelectScrollLimit (unsigned n, unsigned visibleCards);
// The scroll a frame of dt seconds adds with the mouse at its normalised
// x (-1 the left edge, 1 the right): in the outer eighths, growing with
// the square of the depth into them; the row moves away from the edge.
float UiCardSelectEdgeScroll (float mouseX, unsigned visibleCards, float dt);
// The next enabled card from the selected one (-1 none) stepping forwards
// or backwards with wrapping; -1 when no card is enabled.
int32_t UiCardSelectStep (const uint32_t flags[], unsigned n, int32_t selected, bool forwards);
// The path the cards travel: visibleCards - 1 points on a half-ellipse in
// the x-z plane, its ends at the near depth and its middle further back
// by the path's half width; a wide frame (aspect = width / height, 1 for
// a frame without a size) widens it and narrows the field of view.
constexpr unsigned UI_CARDSELECT_PATH_MAX = 64;
struct UiCardSelectPath {
    unsigned count;
    MathVec3 points[UI_CARDSELECT_PATH_MAX];
    float width; // W
    float fov; // horizontal, radians
};
void UiCardSelectMakePath (const UiCardSelectParams & params, float aspect, UiCardSelectPath * path);
// The Catmull-Rom spline through the path's points at t (0 to 1).
void UiCardSelectSpline (const UiCardSelectPath & path, float t, MathVec3 * position, MathVec3 * tangent);
// Where the mouse at a normalised point of the control (-1 to 1 each way)
// hits a card placed at t with fade value f and scale s, whose face is the
// rectangle r; tolerance widens it.
bool UiCardSelectHit (const UiCardSelectPath & path, float frameWidth, float frameHeight, float mouseX, float mouseY, float t, float fade, float scale, const MathRect & r, float tolerance);
