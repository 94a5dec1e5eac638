// The creation pages' card carousels.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

struct UiCardSelectParams;
struct UiCardSelectNote;
struct FrameNotify;

// Creates the carousel as the page's child 0 (style 0x80, text style 9),
// replacing one there.
FrameId CrCardsCreate (FrameId page, const UiCardSelectParams & params);
// Adds card index (the carousel's next) of the texture (data file, texture
// flags) with its caption; the material's flags and the texture rectangle
// as the page gives them.
void CrCardsAdd (FrameId carousel, uint32_t index, uint32_t fileId, uint32_t textureFlags, uint32_t materialFlags, const float rect[4], uint32_t captionFlags, uint32_t captionText);
// The carousel's pick (from the page's child 0), or null for any other
// notification.
const UiCardSelectNote * CrCardsPicked (const FrameNotify & n);
// The page was shown: the cards flip in again.
void CrCardsShown (FrameId page, bool shown);
