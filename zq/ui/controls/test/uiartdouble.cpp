// For the game controls' tests, until the interface's art lands: the
// highlight calls are recorded.
#include "zq/ui/controls/test/uiartdouble.h"

std::vector<UiArtHighlightCall> & UiArtHighlightCalls () {
    static std::vector<UiArtHighlightCall> s_calls;
    return s_calls;
}

void UiArtAddHighlight (FrameId frameId, const MathRect & rect, uint32_t layer, bool selected, bool highlighted, HGrModel__ ** model) {
    UiArtHighlightCalls().push_back({ frameId, rect, layer, selected, highlighted });
    if (model)
        *model = nullptr;
}
