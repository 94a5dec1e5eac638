// What the template windows share.
#include "zq/ui/game/templates/templateslocal.h"

#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "zq/ui/controls/uictl.h"

#include <algorithm>

// Small stateless helpers for the template windows: they create and size buttons, read a list's
// selection and show a notice about an agent that left.
FrameId TemplatesButton (FrameId parent, int32_t id, uint32_t text) {
    return FrameCreate(parent, 0, id, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(text)), nullptr);
}

float TemplatesButtonWidth (FrameId button, float width) {
    MathVec2 size = {};
    FrameMeasure(&size, button, { width, TEMPLATES_BUTTON_HEIGHT });
    return std::max(TEMPLATES_BUTTON_MIN_WIDTH, size.x);
}

TemplatesListSelection TemplatesListGetSelection (FrameId list) {
    // { 0, 1 } means nothing selected, and is also the answer when there is no list.
    TemplatesListSelection s = { 0, 1 };
    if (list)
        FrameSendMessage(list, TEMPLATES_LIST_MSG_GET_SELECTION, nullptr, &s);
    return s;
}

void TemplatesCreateAgentLeftText (FrameId parent, int32_t childId, uint32_t text, const wchar_t agentName[]) {
    // A repeated call keeps the first notice, with the name it was given.
    if (FrameGetChild(parent, childId))
        return;
    const FrameId child = FrameCreate(parent, 0, childId, CtlTextProc, nullptr, nullptr);
    if (!child)
        return;
    FrameAddClass(child, UiCtlTipProc, 0);
    TArray<wchar_t> coded;
    // Without a name, the coded text for none fills the place.
    TextEncodeFormatTo(&coded, text, TEXT_PARAM_CODED_FIRST, agentName ? agentName : TextEncode(TEMPLATES_TEXT_NONE), 0);
    CtlTextSetCodedText(child, coded.Ptr());
    CtlTextSetColor(child, TEMPLATES_TARGET_LEFT_COLOR);
    FrameSetLayer(child, 1);
}
