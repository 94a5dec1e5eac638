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
// Game dialogs: UiCtlDlgProc pushed over a window with FrameAddClass, its
// style as the class flags, draws the dialog's frame, title, close box and
// grip and reports them to the frame system's hit test.

constexpr uint32_t UI_CTL_DLG_STYLE_CLOSE = 0x01;
constexpr uint32_t UI_CTL_DLG_STYLE_NO_ESCAPE = 0x02;
constexpr uint32_t UI_CTL_DLG_STYLE_NO_MOVE_NOTIFY = 0x04;
constexpr uint32_t UI_CTL_DLG_STYLE_SIZE_X = 0x08;
constexpr uint32_t UI_CTL_DLG_STYLE_SIZE_Y = 0x10;
constexpr uint32_t UI_CTL_DLG_STYLE_THIN = 0x20;
constexpr uint32_t UI_CTL_DLG_STYLE_TITLE = 0x40; // implied by either size bit
constexpr uint32_t UI_CTL_DLG_STYLE_TRANSLUCENT = 0x80;

// Broadcast after the user moved or sized a dialog: {FrameId}.
constexpr uint32_t UI_MSG_DIALOG_MOVED = 0x10000083;
// The flag preference that keeps Escape from closing dialogs.
constexpr unsigned UI_CTL_DLG_PREF_NO_ESCAPE = 69;

// The frame system's non-client parts the dialog reports.
constexpr uint32_t UI_CTL_PART_CLOSE = 2;
constexpr uint32_t UI_CTL_PART_SIZE_XY = 6;
constexpr uint32_t UI_CTL_PART_SIZE_X = 9;
constexpr uint32_t UI_CTL_PART_SIZE_Y = 10;
constexpr uint32_t UI_CTL_PART_CAPTION = 12;

constexpr uint32_t UI_ART_DLG_FRAME = 134710;
constexpr uint32_t UI_ART_DLG_TITLE = 134731;
constexpr uint32_t UI_ART_DLG_BODY = 134712;
constexpr uint32_t UI_ART_DLG_BODY_GRIP = 134711;
constexpr uint32_t UI_ART_DLG_BODY_GRIP_X = 293020;
constexpr uint32_t UI_ART_DLG_BODY_GRIP_Y = 293021;
constexpr uint32_t UI_ART_DLG_BODY_TINTED = 158484;

int32_t UiCtlDlgProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The engine's message box with the game's buttons and text view.
int32_t UiCtlDlgMsgProc (const FrameMsgHdr & hdr, void * msg, void * result);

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
// The label margins of a button or tab, those above and below its label
// given up alike where the frame is too low for them and a line of its
// text: the line stays whole (descenders too).
MathRect UiCtlKeepLabelLine (FrameId frameId, MathRect margins);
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
// A screen's title: the heading's band, text and margins.
int32_t UiCtlTitleTextProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// Panels, separators, scroll bars, sliders, views and edit boxes.

// Class flags of UiCtlBackgroundProc.
constexpr uint32_t UI_CTL_BG_OVERLAY = 0x01;
constexpr uint32_t UI_CTL_BG_VARIANT_A = 0x02;
constexpr uint32_t UI_CTL_BG_VARIANT_B = 0x04;
constexpr uint32_t UI_CTL_BG_INSET = 0x08;
constexpr uint32_t UI_CTL_BG_VARIANT_C = 0x10;
constexpr uint32_t UI_CTL_BG_TRANSLUCENT = 0x20;
// Frame styles of UiCtlSeparatorProc.
constexpr uint32_t UI_CTL_SEPARATOR_ALT = 0x1000;
constexpr uint32_t UI_CTL_SEPARATOR_HEADING = 0x2000;
constexpr uint32_t UI_CTL_SEPARATOR_VERTICAL = 0x4000;

constexpr uint32_t UI_ART_BG = 134698;
constexpr uint32_t UI_ART_BG_A = 134696;
constexpr uint32_t UI_ART_BG_B = 134697;
constexpr uint32_t UI_ART_BG_INSET = 156340;
constexpr uint32_t UI_ART_BG_C = 191395;
constexpr uint32_t UI_ART_BG_OVERLAY = 144524;
constexpr uint32_t UI_ART_SEPARATOR_HEADING = 294789;
constexpr uint32_t UI_ART_SEPARATOR_ALT = 329728;
constexpr uint32_t UI_ART_SEPARATOR = 143760;
constexpr uint32_t UI_ART_SCROLL_ARROWS_V = 134723;
constexpr uint32_t UI_ART_SCROLL_ARROWS_H = 134724;
constexpr uint32_t UI_ART_SCROLL_TRACK_V = 134725;
constexpr uint32_t UI_ART_SCROLL_TRACK_H = 134726;
constexpr uint32_t UI_ART_SCROLL_THUMB_V = 134727;
constexpr uint32_t UI_ART_SCROLL_THUMB_H = 134728;
constexpr uint32_t UI_ART_SLIDER_TRACK = 134729;
constexpr uint32_t UI_ART_SLIDER_TRACK_DISABLED = 205451;
constexpr uint32_t UI_ART_SLIDER_THUMB = 134730;
constexpr uint32_t UI_ART_SLIDER_THUMB_DISABLED = 205452;
constexpr uint32_t UI_ART_EDIT = 134716;
constexpr uint32_t UI_ART_EDIT_FOCUS = 134717;
constexpr uint32_t UI_ART_IME_INDICATOR = 8959;
// The input-method indicator's images.
constexpr unsigned UI_CTL_IME_INDICATOR_IMAGES = 24;
// The string of the Caps Lock warning.
constexpr uint32_t UI_TEXT_CAPS_WARNING = 42;

// The panel background under a window's content, by class flags.
int32_t UiCtlBackgroundProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A horizontal or vertical line.
int32_t UiCtlSeparatorProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A decorative border around the rect of the frames it frames; it takes no
// mouse input, its art's middle is clear.
constexpr uint32_t UI_ART_FRAME_BORDER = 156341;
constexpr float UI_CTL_FRAME_BORDER_MARGIN = 6;
int32_t UiCtlFrameBorderProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A class pushed on a panel: a header band with the frame's title along
// the panel's top edge, kept free of content by 20 units of margin
// (layers outside the client rect).
constexpr uint32_t UI_CTL_PANEL_TITLE_COLOR = 0xffdcdcdc;
constexpr float UI_CTL_PANEL_TITLE_HEIGHT = 20;
constexpr uint32_t UI_CTL_PANEL_TITLE_LAYER_BAND = 2;
constexpr uint32_t UI_CTL_PANEL_TITLE_LAYER_TEXT = 3;
int32_t UiCtlPanelTitleProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t UiCtlScrollProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t UiCtlSliderProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The scroll view with the game's scroll bars.
int32_t UiCtlViewProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The edit box (base CtlEditProc), which pushes UiCtlEditBoxProc.
int32_t UiCtlEditProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The edit box's art: background, caret, selection, input-method
// indicator, text, Caps Lock warning and children.
int32_t UiCtlEditBoxProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr uint32_t UI_ART_AUTOCOMPLETE_LIST = 142998;

// The selectable text with the game's colours and highlight.
int32_t UiCtlTextSelectableProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The input-method windows on the game's panel.
int32_t UiCtlImeCandProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t UiCtlImeReadingProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The auto-complete edit box and its drop-down.
int32_t UiCtlEditAutoCompleteProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t UiCtlEditAutoCompleteListProc (const FrameMsgHdr & hdr, void * msg, void * result);
// An edit box (child 0) with a marked-up label (child 1) on its left; it
// forwards the edit box's messages 70 to 81 and notifications 6 to 11.
constexpr uint32_t UI_CTL_LABELED_EDIT_MSG_GET_LABEL_SIZE = 82; // result: MathVec2
constexpr uint32_t UI_CTL_LABELED_EDIT_MSG_SET_LABEL_STYLE = 83; // msg: const CtlTextMl::Style *
struct UiCtlLabeledEditCreate {
    uint32_t editStyle;
    const wchar_t * label; // coded text
};
int32_t UiCtlLabeledEditProc (const FrameMsgHdr & hdr, void * msg, void * result);
MathVec2 UiCtlLabeledEditGetLabelSize (FrameId frameId);

// The indicator's image for a language and mode word, or -1 for none: the
// pair comes from the system.
int32_t UiCtlImeIndicatorImage (uint32_t language, uint32_t mode);

// ---------------------------------------------------------------------------
// Lists and drop lists.

constexpr uint32_t UI_ART_DROPLIST_OPEN = 134715;
constexpr uint32_t UI_ART_DROPLIST = 134713;
constexpr uint32_t UI_ART_DROPLIST_DISABLED = 300838;
constexpr uint32_t UI_ART_DROPLIST_PANEL = 134714;

int32_t UiCtlListProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t UiCtlDropListProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The drop list's popup list.
int32_t UiCtlDropListPanelProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// Progress looks over the engine progress bar.

constexpr uint32_t UI_CTL_PROGRESS_MSG_FLASH = 80; // rect look
constexpr uint32_t UI_CTL_PROGRESS_MSG_SET_COLOR = 81; // rect look; msg: ARGB as a word

// The thin timer look: a black background and a foreground rectangle that
// flashes white and settles.
int32_t UiCtlProgressRectProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The action look (skill recharge and activation): one of four fill arts
// with a fading change of art, a frame, a pulse overlay and centred text.
constexpr uint32_t UI_CTL_PROGRESS_MSG_PULSE = 80;
constexpr uint32_t UI_CTL_PROGRESS_MSG_PULSE_ALT = 81;
constexpr uint32_t UI_CTL_PROGRESS_MSG_SET_ACTION_SKIN = 82; // msg: skin as a word
constexpr unsigned UI_CTL_PROGRESS_ACTION_SKINS = 4; // also: none
constexpr float UI_CTL_PROGRESS_ACTION_FADE_SECONDS = 0.3f;
constexpr float UI_CTL_PROGRESS_PULSE_RISE_SECONDS = 0.2f;
constexpr float UI_CTL_PROGRESS_PULSE_SECONDS = 1.2f;
int32_t UiCtlProgressActionProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The mission look: a base and a marker fill, rate arrows and a frame;
// frame and fill colours blend to new colours in half a second.
constexpr uint32_t UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR = 80; // msg: const uint32_t *
constexpr uint32_t UI_CTL_PROGRESS_MSG_SET_FILL_COLOR = 81; // msg: const uint32_t *
constexpr uint32_t UI_CTL_PROGRESS_MSG_SET_ARROWS = 82; // msg: int32_t as a word (marker and stat)
constexpr float UI_CTL_PROGRESS_BLEND_SECONDS = 0.5f;
int32_t UiCtlProgressMarkerProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The stat look (health, energy): stat and team-coloured fills, a ghost
// value, rate arrows, text, frame and highlight overlays.
constexpr uint32_t UI_CTL_PROGRESS_MSG_SET_HIGHLIGHT = 80; // msg: bool as a word
constexpr uint32_t UI_CTL_PROGRESS_MSG_SET_GHOST = 81; // msg: value as a word, -1: none
constexpr uint32_t UI_CTL_PROGRESS_MSG_SET_SELECTED = 83; // msg: bool as a word
constexpr uint32_t UI_CTL_PROGRESS_MSG_SET_STAT_SKIN = 84; // msg: skin as a word
constexpr uint32_t UI_CTL_PROGRESS_MSG_SET_COLOR_ID = 85; // msg: colour id as a word
constexpr unsigned UI_CTL_PROGRESS_STAT_SKINS = 9; // also: none
constexpr unsigned UI_CTL_PROGRESS_COLOR_IDS = 8; // also: no colour
constexpr float UI_CTL_PROGRESS_STAT_FADE_SECONDS = 0.2f;
// Frame styles of the stat look.
constexpr uint32_t UI_CTL_PROGRESS_STAT_STYLE_TEXT_ALWAYS = 0x8000;
constexpr uint32_t UI_CTL_PROGRESS_STAT_STYLE_WIDE_FRAME = 0x10000;
constexpr uint32_t UI_CTL_PROGRESS_STAT_STYLE_FAINT = 0x20000;
int32_t UiCtlProgressStatProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The stat fill for a skin and colour id; UI_CTL_PROGRESS_FILLS for none.
constexpr unsigned UI_CTL_PROGRESS_FILLS = 18;
constexpr unsigned UI_CTL_PROGRESS_FILL_GHOST = 7;
constexpr unsigned UI_CTL_PROGRESS_FILL_TEAM_HEALTH = 10;
unsigned UiCtlProgressStatFill (unsigned skin, unsigned colorId);

constexpr uint32_t UI_ART_PROGRESS_ACTION_FILL = 205419; // to 205422
constexpr uint32_t UI_ART_PROGRESS_ACTION_PULSE = 205423;
constexpr uint32_t UI_ART_PROGRESS_ACTION_FRAME = 205424;
constexpr uint32_t UI_ART_PROGRESS_ACTION_PULSE_ALT = 205425;
constexpr uint32_t UI_ART_PROGRESS_STAT_FILL = 205426; // to 205434
constexpr uint32_t UI_ART_PROGRESS_TEAM_HEALTH = 205435;
constexpr uint32_t UI_ART_PROGRESS_STAT_FILL_LAST = 205436;
constexpr uint32_t UI_ART_PROGRESS_STAT_FRAME_WIDE = 205437;
constexpr uint32_t UI_ART_PROGRESS_STAT_FRAME = 205438;
constexpr uint32_t UI_ART_PROGRESS_HIGHLIGHT = 205439;
constexpr uint32_t UI_ART_PROGRESS_SELECTED = 205440;
constexpr uint32_t UI_ART_PROGRESS_SELECTED_HIGHLIGHT = 205441;
constexpr uint32_t UI_ART_PROGRESS_MARKER_BASE = 198581;
constexpr uint32_t UI_ART_PROGRESS_MARKER_FILL = 198582;
constexpr uint32_t UI_ART_PROGRESS_MARKER_FRAME = 198583;
constexpr uint32_t UI_ART_PROGRESS_ARROWS = 31522;

// Where a fill art lies for a value: the image is a strip laid one texel a
// unit whose columns from edgeStart to edgeEnd are the fill's leading edge.
struct UiCtlProgressFillSource {
    float u0, v0, u1, v1; // the image's place in its texture
    float width, height; // in texels
    float edgeStart, edgeEnd;
};
// One quad of a fill: a rectangle and the texture span across it.
struct UiCtlProgressFillPiece {
    MathRect rect;
    float u0, u1;
};
// The pieces covering rect for curr of max (an empty fill without a
// maximum, a full one past it): before the image its first column
// stretched, the image's span, after it its last column.
unsigned UiCtlProgressFillModel (const UiCtlProgressFillSource & source, const MathRect & rect, uint32_t curr, uint32_t max, UiCtlProgressFillPiece pieces[3]);

// s(a, b) of the looks' fades: 1 when b <= 0, else with c = 1 - a / b,
// 3c^2 - 2c^3 within [0, 1].
float UiCtlProgressSmoothstep (float a, float b);
// Each byte of from moved towards to by s(t, duration).
uint32_t UiCtlProgressBlend (uint32_t from, uint32_t to, float t, float duration);
// The rate arrows' rectangles for a count (positive: pointing right) in
// rect with arrows of the height and width, keeping the text's block
// around the centre free; none that would leave rect.
unsigned UiCtlProgressArrowRects (const MathRect & rect, int32_t arrows, float height, float width, float textWidth, MathRect out[], unsigned capacity);

// ---------------------------------------------------------------------------
// Menu buttons, paged controls, labels and overlays.

constexpr uint32_t UI_CTL_MENU_BTN_STYLE_ICON_ONLY = 0x1000;
constexpr uint32_t UI_CTL_MENU_BTN_MSG_SET_HIGHLIGHT = 70; // msg: bool as a word
constexpr uint32_t UI_CTL_MENU_BTN_MSG_SET_VALUE = 71; // msg: value as a word
constexpr uint32_t UI_CTL_MENU_BTN_MSG_SET_PRESSED = 72; // msg: bool as a word
constexpr uint32_t UI_CTL_MENU_BTN_NOTIFY_RELEASED = 6;
constexpr uint32_t UI_CTL_MENU_BTN_NOTIFY_PRESSED = 7;
// The kinds the menu button asks its skin for (message 1, value in the
// element's state word).
constexpr uint32_t UI_CTL_MENU_BTN_KIND_PRESSED = 1;
constexpr uint32_t UI_CTL_MENU_BTN_KIND_BACKGROUND = 2;
constexpr uint32_t UI_CTL_MENU_BTN_KIND_HIGHLIGHT = 3;
constexpr uint32_t UI_CTL_MENU_BTN_KIND_ICON_PRESSED = 4;
constexpr uint32_t UI_CTL_MENU_BTN_KIND_ICON = 5;

constexpr uint32_t UI_ART_PAGE_TAB_SHOWN = 134721;
constexpr uint32_t UI_ART_PAGE_TAB = 134722;
constexpr uint32_t UI_ART_PAGE_PANEL = 134720;

// A small square toggle; its art comes from a skin stacked above it. The
// create parameter is its value word.
int32_t UiCtlMenuButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Paints one element a menu button asks its skin for: the pressed and
// plain backgrounds (images 1 and 0), the highlight (image 0), and the
// icon pair from firstIcon (pressed: firstIcon + 1); UI_CTL_MENU_SKIN_NO_ICON
// paints no icon.
constexpr unsigned UI_CTL_MENU_SKIN_NO_ICON = ~0u;
void UiCtlMenuSkinPaint (FrameId frameId, const FrameElement & element, HFrameImageList background, HFrameImageList highlight, HFrameImageList icons, unsigned firstIcon);
// The game's paged control and the skins it stacks on its tab buttons and
// pages.
int32_t UiCtlPageProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t UiCtlPageTabProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t UiCtlPagePanelProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A text in text style 8 (base CtlTextProc).
int32_t UiCtlLabelProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Pushed on a frame: translucent except while the mouse is over it.
int32_t UiCtlOverlayProc (const FrameMsgHdr & hdr, void * msg, void * result);
constexpr float UI_CTL_OVERLAY_OPACITY = 0.7f;
constexpr float UI_CTL_OVERLAY_FADE_SECONDS = 0.2f;

// ---------------------------------------------------------------------------
// Stat rows and small procedures.

constexpr uint32_t UI_CTL_STAT_MSG_SET_NAME = 70; // msg: coded text
constexpr uint32_t UI_CTL_STAT_MSG_SET_TEXT = 71; // msg: coded text
constexpr uint32_t UI_CTL_STAT_MSG_SET_NUMBER = 72; // msg: int32_t as a word
constexpr int32_t UI_CTL_STAT_CHILD_NAME = 0;
constexpr int32_t UI_CTL_STAT_CHILD_VALUE = 1;
// The strings of a shown number: {n} and {-n} of parameter 1.
constexpr uint32_t UI_TEXT_NUMBER = 4;
constexpr uint32_t UI_TEXT_NUMBER_NEGATIVE = 5;
// String 8 shows its literal parameter 7.
constexpr uint32_t UI_TEXT_LITERAL = 8;

// A row of a name on the left and a value on the right.
int32_t UiCtlStatProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The value of a stat row on its panel background.
int32_t UiCtlStatValueProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t UiCtlStatValueBackProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A text in text style 3.
int32_t UiCtlTextStyle3Proc (const FrameMsgHdr & hdr, void * msg, void * result);
// Stacked on a window: the header art along its top and its title on it.
constexpr uint32_t UI_ART_TITLE_BAR = 134706;
int32_t UiCtlTitleBarProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A game button labelled "+", 16 units wider than its label.
int32_t UiCtlPlusBtnProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// Drop menus: a button (child 0) that opens a popup list of entries
// (child 1) which the parent fills on notification 6.

constexpr int32_t UI_CTL_DROP_MENU_CHILD_BUTTON = 0;
constexpr int32_t UI_CTL_DROP_MENU_CHILD_ENTRIES = 1;
constexpr uint32_t UI_CTL_DROP_MENU_MSG_ADD_ENTRY = 70; // msg: const UiCtlDropMenuEntryDef *
constexpr uint32_t UI_CTL_DROP_MENU_MSG_ADD_DISABLED_ENTRY = 71; // msg: const UiCtlDropMenuEntryDef *
constexpr uint32_t UI_CTL_DROP_MENU_MSG_ADD_SEPARATOR = 72; // result: the separator's FrameProc or null
constexpr uint32_t UI_CTL_DROP_MENU_MSG_GET_BUTTON = 73; // result: FrameId
constexpr uint32_t UI_CTL_DROP_MENU_MSG_REFILL = 74;
constexpr uint32_t UI_CTL_DROP_MENU_MSG_SET_BUTTON_VALUE = 75; // msg: value as a word
constexpr uint32_t UI_CTL_DROP_MENU_NOTIFY_FILL = 6;
constexpr uint32_t UI_CTL_DROP_MENU_NOTIFY_CHOSEN = 7; // value: the entry's id

// The create parameter of a drop menu.
struct UiCtlDropMenuCreate {
    FrameProc buttonProc;
    void * buttonParam;
};
// An entry; the entry frame gets &entryProc as its create parameter.
struct UiCtlDropMenuEntryDef {
    uint32_t id;
    FrameProc entryProc; // null: UiCtlDropMenuEntryProc
    FrameProc iconProc; // null: no icon
    void * iconParam;
    const wchar_t * label; // coded, null: none
};

int32_t UiCtlDropMenuProc (const FrameMsgHdr & hdr, void * msg, void * result);
int32_t UiCtlDropMenuEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The hide-interface box: a check box; while checked, one second after
// the last input a ten-second countdown runs on its label, then frame
// input is suspended and the cursor hidden until the next input.
constexpr uint32_t UI_TEXT_HIDE_UI = 50513;
constexpr uint32_t UI_CTL_HIDE_UI_TIMER = 1;
constexpr float UI_CTL_HIDE_UI_DELAY = 1.0f;
constexpr int UI_CTL_HIDE_UI_COUNTDOWN = 10;
int32_t UiCtlHideUiProc (const FrameMsgHdr & hdr, void * msg, void * result);

// ---------------------------------------------------------------------------
// Hint balloons and bullets.

constexpr uint32_t UI_CTL_HINT_CLOSE = 0x01;
constexpr uint32_t UI_CTL_HINT_WARNING = 0x02;
constexpr uint32_t UI_CTL_HINT_ALT = 0x04;
constexpr uint32_t UI_ART_HINT = 151817;
constexpr uint32_t UI_ART_HINT_WARNING = 151819;
constexpr uint32_t UI_ART_HINT_ALT = 344369;
constexpr uint32_t UI_ART_HINT_CLOSE = 151818;
constexpr uint32_t UI_ART_HINT_CLOSE_WARNING = 151820;
constexpr uint32_t UI_ART_BULLET = 108147;
constexpr uint32_t UI_CTL_BULLET_MSG_SET_STATE = 74; // msg: bool as a word

// A hint balloon by class flags (no base).
int32_t UiCtlHintProc (const FrameMsgHdr & hdr, void * msg, void * result);
// A bullet image: image 0 for a true state, 1 for false.
int32_t UiCtlBulletProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The collapsible group header: an expand button (child 0) and a text
// button with the name (child 1) that clicks it; the create parameter is
// the coded name.
constexpr uint32_t UI_CTL_GROUP_HEADER_STYLE_FIXED = 0x1000; // no button, the name disabled
constexpr uint32_t UI_CTL_GROUP_HEADER_STYLE_NAME_NO_MOUSE = 0x2000;
constexpr int32_t UI_CTL_GROUP_HEADER_CHILD_OPEN = 0;
constexpr int32_t UI_CTL_GROUP_HEADER_CHILD_NAME = 1;
constexpr uint32_t UI_CTL_GROUP_HEADER_MSG_IS_OPEN = 70; // result: uint32_t
constexpr uint32_t UI_CTL_GROUP_HEADER_MSG_GET_NAME = 71; // result: TArray<wchar_t>
constexpr uint32_t UI_CTL_GROUP_HEADER_MSG_SET_OPEN = 72; // msg: bool as a word
constexpr uint32_t UI_CTL_GROUP_HEADER_MSG_SET_NAME = 73; // msg: coded text
constexpr uint32_t UI_CTL_GROUP_HEADER_NOTIFY_TOGGLED = 6; // value: 1 open, 0 closed
constexpr uint32_t UI_CTL_GROUP_HEADER_NOTIFY_TEXT_READY = 7; // value: the decode code
int32_t UiCtlGroupHeaderProc (const FrameMsgHdr & hdr, void * msg, void * result);

// A text button (base CtlTextBtnProc) that opens one of the game's web
// pages; its create parameter is a row of its table (a word below
// UI_CTL_URL_ROWS) naming the URL id and the label.
constexpr unsigned UI_CTL_URL_ROWS = 26;
constexpr uint32_t UI_CTL_URL_MSG_SET_ROW = 81; // msg: row as a word
int32_t UiCtlUrlProc (const FrameMsgHdr & hdr, void * msg, void * result);

// A link to a help page about a game object: a text button (child 0)
// whose click opens the page; its tooltip shows the page's address.
constexpr uint32_t UI_CTL_WEB_LINK_STYLE_TALL = 0x1000; // 8 units added to the height
constexpr uint32_t UI_CTL_WEB_LINK_MSG_SET_URL = 70; // msg: URL id as a word
constexpr uint32_t UI_CTL_WEB_LINK_MSG_SET_CHALLENGE = 71; // msg: challenge id as a word
constexpr uint32_t UI_CTL_WEB_LINK_MSG_SET_GUILD = 72; // msg: the guild's name
constexpr uint32_t UI_CTL_WEB_LINK_MSG_SET_MISSION = 73; // msg: const UiCtlWebLinkMission *
constexpr uint32_t UI_CTL_WEB_LINK_MSG_SET_SKILL = 74; // msg: skill id as a word
constexpr uint32_t UI_CTL_WEB_LINK_MSG_SET_PROFESSION = 75; // msg: profession id as a word
constexpr uint32_t UI_CTL_WEB_LINK_MSG_GET_TEXT = 76; // result: TArray<wchar_t>
constexpr uint32_t UI_CTL_WEB_LINK_MSG_IS_AVAILABLE = 77; // result: uint32_t
constexpr uint32_t UI_CTL_WEB_LINK_MSG_SET_TEXT = 78; // msg: coded text
constexpr uint32_t UI_CTL_WEB_LINK_NOTIFY_AVAILABLE = 6; // value: 1
constexpr uint32_t UI_CTL_WEB_LINK_NOTIFY_TEXT_READY = 7; // value: the decode code
constexpr unsigned UI_CTL_WEB_LINK_TYPES = 6; // also: none
constexpr unsigned UI_CTL_WEB_LINK_CHALLENGES = 1440;
constexpr unsigned UI_CTL_WEB_LINK_PROFESSIONS = 11;
constexpr unsigned UI_CTL_WEB_LINK_MISSION_MAPS = 2;
constexpr unsigned UI_CTL_WEB_LINK_URL_CHARS = 256;
// The guild name kept, in characters with the terminator.
constexpr unsigned UI_CTL_WEB_LINK_NAME_CHARS = 64;
struct UiCtlWebLinkMission {
    uint32_t missionId;
    uint32_t missionMap; // 0: the outpost
};
// What a link points at: a type below UI_CTL_WEB_LINK_TYPES and its value.
struct UiCtlWebLinkTarget {
    unsigned type;
    uint32_t value;
    uint32_t missionMap;
    const wchar_t * guild;
};
// The page's address; false (logged, nothing written) for a value outside
// its table or an empty guild name.
bool UiCtlWebLinkBuildUrl (const UiCtlWebLinkTarget & target, char url[UI_CTL_WEB_LINK_URL_CHARS]);
// What the tooltip shows of an address: without its plain-web scheme,
// only the site for a help-site page.
void UiCtlWebLinkShownUrl (const char url[], char shown[UI_CTL_WEB_LINK_URL_CHARS]);
int32_t UiCtlWebLinkProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The selection frame whose art runs around a rectangle: two rings over
// the unit square scaled to the frame, the second's texture scrolling
// along the ring.
constexpr uint32_t UI_CTL_ANIM_SELECTION_STYLE_THIN = 0x1000;
constexpr uint32_t UI_ART_ANIM_SELECTION = 164397;
constexpr float UI_CTL_ANIM_SELECTION_PERIOD = 0.01666f;
constexpr float UI_CTL_ANIM_SELECTION_RING = 0.12987f;
constexpr float UI_CTL_ANIM_SELECTION_RING_THIN = 0.051948f;
// Texture widths a second.
constexpr float UI_CTL_ANIM_SELECTION_SPEED = 0.5f;
constexpr float UI_CTL_ANIM_SELECTION_SPEED_THIN = 0.2f;
int32_t UiCtlAnimSelectionProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The placement control: an overlay over one interface window (a sibling,
// the target) that moves and sizes it while the interface is customised
// and keeps the result in the window's placement preference.
struct UiCtlPlaceCreate {
    uint32_t targetId; // the target's child id under the same parent
    unsigned pref; // the window preference
};
// Non-client parts: handles 4 top-left, 5 top-right, 6 bottom-right, 7
// bottom-left, 8 top, 9 right, 10 bottom, 11 left; 12 the whole rect.
constexpr uint32_t UI_CTL_PLACE_PART_FIRST_HANDLE = 4;
constexpr uint32_t UI_CTL_PLACE_PART_LAST_HANDLE = 11;
constexpr uint32_t UI_CTL_PLACE_PART_MOVE = 12;
// A target with this style is never anchored to its parent's centre.
constexpr uint32_t UI_CTL_PLACE_TARGET_STYLE_NO_CENTRE = 0x800;
constexpr uint32_t UI_CTL_PLACE_COLOR_FOCUS = 0xffffff00;
constexpr uint32_t UI_CTL_PLACE_COLOR_PRESSED = 0xffffffff;
constexpr uint32_t UI_CTL_PLACE_COLOR = 0xffc8c8c8;
// The part at a point of a rectangle {0, 0, width, height}: the first
// handle whose square (its point +- 4) holds it, else 12 inside, else 0.
uint32_t UiCtlPlaceHitTest (float x, float y, float width, float height);
int32_t UiCtlPlaceProc (const FrameMsgHdr & hdr, void * msg, void * result);

// A text (base CtlTextProc) that fades to 20 % in 0.2 s while the mouse is
// over the watched sibling and back to full in 0.6 s when it leaves.
constexpr uint32_t UI_CTL_TEXT_SHY_MSG_SET_WATCHED = 78; // msg: sibling child id as a word, -1: none
int32_t UiCtlTextShyProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The archive name of an art file id, for the frame system's art calls.
struct UiArtName {
    wchar_t chars[4];
};
UiArtName UiArtPath (uint32_t fileId);
// Adjusts a modifiable texture by the colour adjustment of a team colour
// (its five words are floats; a word that is no finite number leaves its
// parameter as it is).
void UiArtAdjustForTeam (HGrTexture__ * texture, unsigned team);
