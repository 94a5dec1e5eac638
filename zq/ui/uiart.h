// The interface's shared art.
#pragma once

#include "engine/frame/frame.h"

struct HGrModel__;

// Adds the highlight frame 2 units outside the rectangle: image 1 when
// selected, 2 when selected and highlighted, 0 when highlighted only;
// nothing when neither.
void UiArtAddHighlight (FrameId frameId, const MathRect & rect, uint32_t layer, bool selected, bool highlighted, HGrModel__ ** model);
