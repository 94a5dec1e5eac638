// For the game controls' tests: the recorded calls of the interface's
// highlight art.
#pragma once

#include "zq/ui/uiart.h"

#include <vector>

struct UiArtHighlightCall {
    FrameId frameId;
    MathRect rect;
    uint32_t layer;
    bool selected;
    bool highlighted;
};
std::vector<UiArtHighlightCall> & UiArtHighlightCalls ();
