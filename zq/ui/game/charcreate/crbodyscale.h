// The body scale page's placement rule, for its tests, and its marker.
#pragma once

#include "engine/frame/frame.h"

#include "base/rtl/math.h"

#include <cstdint>

// Whether the slider is placed again for the model's new screen range
// {bottom, top} (view units, -1 to 1): the top moved by more than a tenth
// of the stored top, or the slider is nearly invisible. A range that is
// empty or off screen is never placed.
bool CrBodyScaleRangeShown (float bottom, float top);
bool CrBodyScaleNeedsPlacing (float storedTop, float top, float sliderOpacity);
// Where the slider, its marker (positions and sizes) and its label
// (position) go in the page for the range {bottom, top}: beside the
// head's rows of the page's parent, the slider from the screen's middle
// across half the root's width, wherever the page itself stands.
struct CrBodyScalePlacing {
    MathVec2 slider[2];
    MathVec2 marker[2];
    MathVec2 label;
};
CrBodyScalePlacing CrBodyScalePlace (float bottom, float top, const MathVec2 & pagePos, const MathVec2 & parentSize, float rootWidth);

// The page's slider: the engine's vertical slider with a thumb of the
// page's art, 16 thick with a thumb 32 high across half the root's width;
// it leaves the track to the page.
int32_t CrScaleSliderProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The marker beside the slider: the art grid of its file over its
// rectangle, margins {1, 3, 1, 3}, no hit tests.
int32_t CrSliderMarkerProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The body scale page takes the slider's thumb model (msg: a handle of
// its own, closed with the next one or the page) for the thumb's shimmer.
constexpr uint32_t CR_BODY_SCALE_MSG_SET_THUMB = 71;
