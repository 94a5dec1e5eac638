// The row layout of the options pages.
#include "zq/ui/dialog/dlgopt.h"

#include "base/rtl/math.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"

namespace {

// Gives a zero size for DLG_OPT_NONE and for a child that does not exist, so callers can add or
// compare sizes without testing each part of a row.
MathVec2 Natural (FrameId page, int32_t childId) {
    MathVec2 size = {};
    if (childId == DLG_OPT_NONE)
        return size;
    if (const FrameId child = FrameGetChild(page, childId))
        FrameGetNaturalSize(&size, child);
    return size;
}

// A fixed width wins outright. Otherwise the widest label plus the extra is used, capped by the
// limit: 180 with an extra of 10 and a limit of 300 gives 190, while 320 gives 300.
float LabelColumn (FrameId page, const DlgOptRow rows[], unsigned count, const DlgOptColumn & column) {
    if (column.width > 0)
        return column.width;
    float widest = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Rows without a control let their label run across the page, so a long heading must not
        // widen the column.
        if (rows[i].control != DLG_OPT_NONE)
            widest = MathMax(widest, Natural(page, rows[i].label).x);
    }
    const float width = widest + column.extra;
    // A limit of zero or less means no cap.
    return column.limit > 0 ? MathMin(width, column.limit) : width;
}

} // namespace

// Places rows from the top down. The y axis points up, so top starts at the page's height and
// falls with each row. Any change to the row rules here must be made in DlgOptMeasureRows too, or
// the page asks for a size that does not fit its rows.
void DlgOptLayoutRows (FrameId page, const DlgOptRow rows[], unsigned count, const DlgOptColumn & column, const FrameMsgLayout & layout) {
    const float labelWidth = LabelColumn(page, rows, count, column);
    float top = layout.height;
    for (unsigned i = 0; i < count; ++i) {
        const DlgOptRow & row = rows[i];
        const FrameId label = row.label == DLG_OPT_NONE ? 0 : FrameGetChild(page, row.label);
        const FrameId control = row.control == DLG_OPT_NONE ? 0 : FrameGetChild(page, row.control);
        // A row whose label and control are both absent takes no space, not even its gap, so
        // optional children leave no hole.
        if (!label && !control)
            continue;
        const MathVec2 labelSize = Natural(page, row.label);
        const MathVec2 controlSize = Natural(page, row.control);
        const FrameId trailing = row.trailing == DLG_OPT_NONE ? 0 : FrameGetChild(page, row.trailing);
        const MathVec2 trailingSize = Natural(page, row.trailing);
        // The tallest part sets the height, and every part of the row gets that height.
        const float height = MathMax(MathMax(labelSize.y, controlSize.y), trailingSize.y);
        // After this, top is the row's lower edge. On a page 400 high, a first row with gap 8 and
        // height 20 gets 372 and covers 372..392.
        top -= row.gapBefore + height;
        const float x = row.indent;
        float right = layout.width;
        if (trailing) {
            // The trailing part sits at the right edge and the rest of the row stops where it
            // begins: 60 wide on a page of 500 leaves 440. One wider than the page is cut to the
            // page's width.
            right = MathMax(layout.width - trailingSize.x, 0.0f);
            FrameSetRect(trailing, { right, top }, { layout.width - right, height });
        }
        if (label && control) {
            // The indent moves only the label and is taken from its width, so controls stay
            // aligned: with a column of 190 and an indent of 20, the label covers 20..190 and the
            // control starts at 190.
            FrameSetRect(label, { x, top }, { MathMax(labelWidth - x, 0.0f), height });
            FrameSetRect(control, { labelWidth, top }, { MathMax(right - labelWidth, 0.0f), height });
        } else if (label)
            FrameSetRect(label, { x, top }, { MathMax(right - x, 0.0f), height });
        else
            FrameSetRect(control, { x, top }, { MathMax(right - x, 0.0f), height });
    }
}

// Repeats the layout's rules on natural sizes: heights and gaps add up, and the widest row gives
// the width.
MathVec2 DlgOptMeasureRows (FrameId page, const DlgOptRow rows[], unsigned count, const DlgOptColumn & column) {
    const float labelWidth = LabelColumn(page, rows, count, column);
    MathVec2 size = {};
    for (unsigned i = 0; i < count; ++i) {
        const DlgOptRow & row = rows[i];
        const bool hasLabel = row.label != DLG_OPT_NONE && FrameGetChild(page, row.label);
        const bool hasControl = row.control != DLG_OPT_NONE && FrameGetChild(page, row.control);
        if (!hasLabel && !hasControl)
            continue;
        const MathVec2 labelSize = Natural(page, row.label);
        const MathVec2 controlSize = Natural(page, row.control);
        const MathVec2 trailingSize = Natural(page, row.trailing);
        size.y += row.gapBefore + MathMax(MathMax(labelSize.y, controlSize.y), trailingSize.y);
        // With both parts the label counts as the full column, however short it is. With one part
        // the missing one measures zero, so the larger of the two is the one present.
        if (hasLabel && hasControl)
            size.x = MathMax(size.x, labelWidth + controlSize.x + trailingSize.x);
        else
            size.x = MathMax(size.x, row.indent + MathMax(labelSize.x, controlSize.x) + trailingSize.x);
    }
    return size;
}

// The layout is marked stale first, so that the update right after it places the rows again.
void DlgOptRelayout (FrameId page) {
    FrameInvalidateLayout(page);
    FrameUpdateLayout(page);
}

// Expects text that is already coded, unlike DlgOptCreateCheck, which takes a text id and encodes
// it itself. The cast is there only because the creation argument is not const.
FrameId DlgOptCreateLabel (FrameId page, int32_t childId, uint32_t style, const wchar_t codedText[], const wchar_t name[]) {
    return FrameCreate(page, style, childId, CtlTextProc, const_cast<wchar_t *>(codedText), name);
}

FrameId DlgOptCreateCheck (FrameId page, int32_t childId, uint32_t style, uint32_t textId, const wchar_t name[]) {
    return FrameCreate(page, style, childId, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(textId)), name);
}

FrameId DlgOptCreateSlider (FrameId page, int32_t childId, int32_t min, int32_t max, int32_t value, const wchar_t name[]) {
    CtlSliderRange range = { min, max };
    const FrameId slider = FrameCreate(page, 0, childId, UiCtlSliderProc, &range, name);
    // The range goes in at creation; the value is set afterwards, and only on a frame that was
    // really made.
    if (slider && FrameIsValid(slider))
        DlgOptSetSlider(slider, min, max, value);
    return slider;
}

// Clamps the value but does not change the slider's range, so min and max must be the ones it was
// created with. With 0..100, a value of 130 is set as 100.
void DlgOptSetSlider (FrameId slider, int32_t min, int32_t max, int32_t value) {
    CtlSliderSetValue(slider, value < min ? min : value > max ? max
                                                              : value);
}
