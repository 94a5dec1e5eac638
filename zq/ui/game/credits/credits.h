// The credits of a chapter: categories with a title, a subtitle and names
// in one centred column or two, either rolling over the game view by
// themselves or in a dialog with a drop list of the chapters.
#pragma once

#include "engine/frame/frame.h"
#include "zq/const/const.h"

#include <cstdint>

// The dialog's form of the window (style bit); without it the window rolls.
constexpr uint32_t CREDITS_STYLE_DIALOG = 0x1000;
// {chapter}: shows the chapter's categories.
constexpr uint32_t CREDITS_MSG_SHOW = FRAME_MSG_EX;
// Opens the dialog (no payload).
constexpr uint32_t UI_MSG_CREDITS_OPEN = 0x1000016b;

constexpr int32_t CREDITS_CHILD_LIST = 0; // the roll's list, or the dialog's view
constexpr int32_t CREDITS_CHILD_CHAPTERS = 1;
constexpr int32_t CREDITS_CATEGORY_CHILD_TITLE = 0;
constexpr int32_t CREDITS_CATEGORY_CHILD_SUBTITLE = 1;
constexpr int32_t CREDITS_NAMES_ONE_FIRST = 2;
constexpr int32_t CREDITS_NAMES_ONE_END = 0x1000002;
constexpr int32_t CREDITS_NAMES_TWO_FIRST = 0x1000003;
constexpr int32_t CREDITS_NAMES_TWO_END = 0x11000003;
// The roll's speed in units a second.
constexpr float CREDITS_ROLL_SPEED = 16;

int32_t CreditsProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A category: create parameter the const ConstCreditsRow *.
int32_t CreditsCategoryProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The chapter's next row from the cursor (0 starts at the chapter's first
// row); null past its last.
const ConstCreditsRow * CreditsGetCategory (unsigned chapter, unsigned * cursor);
