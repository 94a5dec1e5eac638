// What the template windows share: their buttons, the list's selection and
// the warning shown when the agent a window names leaves.
#pragma once

#include "zq/ui/game/templates/templates.h"

constexpr float TEMPLATES_BUTTON_MIN_WIDTH = 100;
constexpr float TEMPLATES_BUTTON_HEIGHT = 24;

// A game button labelled with the text.
FrameId TemplatesButton (FrameId parent, int32_t id, uint32_t text);
// The button's width in a row of the width: its label's, at least 100.
float TemplatesButtonWidth (FrameId button, float width);
// The list's selection; {0, 1} (nothing) without a list.
TemplatesListSelection TemplatesListGetSelection (FrameId list);
// The red text in front of the window's children saying that the agent
// (its coded name, or null) left: text with the name as parameter 10.
void TemplatesCreateAgentLeftText (FrameId parent, int32_t childId, uint32_t text, const wchar_t agentName[]);
