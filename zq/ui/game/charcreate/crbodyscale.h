// The body scale page's placement rule, for its tests, and its marker.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// Whether the slider is placed again for the model's new screen range
// {bottom, top} (view units, -1 to 1): the top moved by more than a tenth
// of the stored top, or the slider is nearly invisible. A range that is
// empty or off screen is never placed.
bool CrBodyScaleRangeShown (float bottom, float top);
bool CrBodyScaleNeedsPlacing (float storedTop, float top, float sliderOpacity);

// The marker beside the slider: the art grid of its file over its
// rectangle, margins {1, 3, 1, 3}, no hit tests.
int32_t CrSliderMarkerProc (const FrameMsgHdr & hdr, void * msg, void * result);
