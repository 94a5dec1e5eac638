// For the card carousel's tests and benchmark: a card's flags, the scroll
// value, one animation step and a card's caption, read through the
// carousel's private messages.
#pragma once

#include "zq/ui/uicardselect.h"

// A card's flags and the scroll value, for tests (private messages 0x100
// and 0x101).
constexpr uint32_t UI_CARDSELECT_MSG_TEST_FLAGS = 0x100; // msg: card index as a word; result: uint32_t
constexpr uint32_t UI_CARDSELECT_MSG_TEST_SCROLL = 0x101; // result: float
// One animation step of the pre-draw, for tests.
constexpr uint32_t UI_CARDSELECT_MSG_TEST_ANIMATE = 0x102; // msg: const float * seconds
// A card's caption, for tests.
constexpr uint32_t UI_CARDSELECT_MSG_TEST_CAPTION = 0x103; // msg: card index as a word; result: UiCardSelectCaptionState
// The decoded caption of a card arriving, for tests.
constexpr uint32_t UI_CARDSELECT_MSG_TEST_DECODED = 0x104; // msg: const FrameMsgDecodedText *
struct UiCardSelectCaptionState {
    bool decoded;
    unsigned glyphModels;
    unsigned glyphs; // characters laid out alone
    float offset[2];
};
uint32_t UiCardSelectGetFlags (FrameId carousel, unsigned index);
float UiCardSelectGetScroll (FrameId carousel);
