// The interface's shared art.
#pragma once

#include "engine/frame/frame.h"

struct HGrModel__;

// The highlight art: three square images side by side (highlighted,
// selected, both) in an art file four images wide.
constexpr uint32_t UI_ART_HIGHLIGHT = 134701;
constexpr uint32_t UI_ART_HIGHLIGHT_IMAGE = 32;

// Adds the highlight frame 2 units outside the rectangle: image 1 when
// selected, 2 when selected and highlighted, 0 when highlighted only;
// nothing when neither.
void UiArtAddHighlight (FrameId frameId, const MathRect & rect, uint32_t layer, bool selected, bool highlighted, HGrModel__ ** model);
