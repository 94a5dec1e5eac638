// The game's skins of the engine's controls: thin frame procedures stacked
// over an engine control (each names it as its base in the class query)
// that draw the game's art, keep class-wide image lists and answer margins
// and metrics of their own. Art is named by the id of a data file of the
// archive.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// A tint {ARGB} for the dialog and tooltip frames; stored in the class
// slot, the frame redrawn when it changes.
constexpr uint32_t UI_CTL_MSG_SET_TINT = 0x7fffffff; // msg: const uint32_t *

// ---------------------------------------------------------------------------
// Buttons, tooltips and headings.

// Class flags of UiCtlBtnProc.
constexpr uint32_t UI_CTL_BTN_CHECK_ART = 0x01;
constexpr uint32_t UI_CTL_BTN_MIN_WIDTH_100 = 0x02;
constexpr uint32_t UI_CTL_BTN_MIN_WIDTH_120 = 0x04;
// Class flag of UiCtlTipProc.
constexpr uint32_t UI_CTL_TIP_CLOSE = 0x01;
// The close box's non-client part.
constexpr uint32_t UI_CTL_TIP_PART_CLOSE = 2;

// Art file ids.
constexpr uint32_t UI_ART_BTN_DEFAULT_ACTIVE = 195338;
constexpr uint32_t UI_ART_BTN_DEFAULT = 134702;
constexpr uint32_t UI_ART_BTN_ACTIVE = 134704;
constexpr uint32_t UI_ART_BTN = 134705;
constexpr uint32_t UI_ART_BTN_DISABLED = 134703;
constexpr uint32_t UI_ART_CHECK_ACTIVE = 134708;
constexpr uint32_t UI_ART_CHECK = 134709;
constexpr uint32_t UI_ART_CHECK_DISABLED = 134707;
constexpr uint32_t UI_ART_BTN_HOVER = 134700;
constexpr uint32_t UI_ART_CHECK_IMAGES = 134699;
constexpr uint32_t UI_ART_FLAT_PUSHED = 134698;
constexpr uint32_t UI_ART_FLAT_HOVER = 134696;
constexpr uint32_t UI_ART_FLAT_CHECK = 157942;
constexpr uint32_t UI_ART_EXPAND = 193142;
constexpr uint32_t UI_ART_TIP_CLOSE = 134733;
constexpr uint32_t UI_ART_TIP_BORDER = 143005;
constexpr uint32_t UI_ART_TIP_BORDER_TINTED = 284000;
constexpr uint32_t UI_ART_HEADING = 164469;

// The game's push button and check box (base CtlBtnProc).
int32_t UiCtlBtnProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A button with art only while pressed or under the mouse.
int32_t UiCtlFlatBtnProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The expand/collapse toggle: a check button that clicks on press.
int32_t UiCtlBtnExpandProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The tooltip and balloon frame: background, border, close box and tint.
int32_t UiCtlTipProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A tooltip-styled frame around one UiCtlBtnProc child (child 0), to which
// it forwards its private messages. The create parameter is a record whose
// first word is the button's create parameter.
int32_t UiCtlTipButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A heading: white text in text style 8 over a band (base CtlTextProc).
int32_t UiCtlHeadingProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The archive name of an art file id, for the frame system's art calls.
struct UiArtName {
    wchar_t chars[4];
};
UiArtName UiArtPath (uint32_t fileId);
