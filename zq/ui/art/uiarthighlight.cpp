// The interface's highlight and selection frame around a rectangle.
#include "zq/ui/uiart.h"

#include "base/rtl/exe/file.h"

namespace {

// Adds one frame image around a rectangle, 2 outside each edge, chosen by its selected and
// highlighted states; with neither set it adds nothing.
constexpr uint32_t ART_MODE = 7;
constexpr float OUTSET = 2;

} // namespace

void UiArtAddHighlight (FrameId frameId, const MathRect & rect, uint32_t layer, bool selected, bool highlighted, HGrModel__ ** model) {
    // Cleared before the early return, so the caller finds null when nothing is added.
    if (model)
        *model = nullptr;
    if (!selected && !highlighted)
        return;
    const unsigned image = !selected ? 0 : highlighted ? 2
                                                       : 1;
    wchar_t name[FILE_ID_PATH_CHARS] = {};
    FileMakeIdPath(UI_ART_HIGHLIGHT, name);
    // Images lie side by side: selected and highlighted together pick image 2, starting two image
    // widths in.
    const uint32_t texRect[4] = { image * UI_ART_HIGHLIGHT_IMAGE, 0, UI_ART_HIGHLIGHT_IMAGE, UI_ART_HIGHLIGHT_IMAGE };
    const MathRect outer = { rect.x0 - OUTSET, rect.y0 - OUTSET, rect.x1 + OUTSET, rect.y1 + OUTSET };
    FrameAddArtContent(frameId, outer, name, { 4 * UI_ART_HIGHLIGHT_IMAGE, UI_ART_HIGHLIGHT_IMAGE }, texRect, ART_MODE, 0, layer, model);
}
