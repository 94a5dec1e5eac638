// The start menu's entries: what each opens, its key, when it is shown,
// enabled and available, and the placement rules of its popup and of the
// entry icons the player drops on the game view.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

constexpr unsigned START_MENU_ITEMS = 17;
constexpr unsigned START_MENU_NONE = 17;
// The OS key reported for an entry whose command has no key bound.
constexpr uint32_t START_MENU_NO_OS_KEY = 117;

// Entry queries; an entry past the table is refused, logged (false, or
// no label).
uint32_t GmStartMenuGetLabel (unsigned entry);
bool GmStartMenuIsShown (unsigned entry);
bool GmStartMenuIsEnabled (unsigned entry);
bool GmStartMenuIsAvailable (unsigned entry);
unsigned GmStartMenuGetIcon (unsigned entry);
unsigned GmStartMenuGetWindowPref (unsigned entry);
void GmStartMenuGetKey (unsigned entry, uint32_t * commandKey, uint32_t * osKey);
// The n-th entry (counting *n up) whose command key is the key;
// START_MENU_NONE when there is no further one.
unsigned GmStartMenuFindByKey (uint32_t commandKey, unsigned * n);
// Runs the first available entry bound to the key in the view; false
// when the key belongs to no entry. An unavailable entry does nothing.
bool GmViewRunStartMenuKey (FrameId view, uint32_t commandKey);
// Runs an available entry: its dialog, the world map or its message.
void GmViewRunStartMenuEntry (FrameId view, unsigned entry);

// The popup's entries bottom to top (START_MENU_NONE a separator line).
constexpr unsigned START_MENU_DISPLAY = 20;
const unsigned * GmStartMenuDisplayOrder ();

// Where the popup of the given size opens for the button's rectangle in
// a parent of W × H (y grows upwards): its low corner, and whether its art
// and margins are mirrored left-right and top-bottom.
struct StartMenuPopupPlace {
    float x0, y0;
    bool mirrorX, mirrorY;
};
StartMenuPopupPlace GmStartMenuPlacePopup (const MathRect & button, const MathVec2 & parent, const MathVec2 & popup);

// The align flags of an icon of size w × h dropped at (x, y) in a parent
// of W × H: the nearest of left (2), right (8) or centred, and of the low
// edge (4), the high edge (0x10) or centred.
constexpr uint32_t START_MENU_ALIGN_LEFT = 0x2;
constexpr uint32_t START_MENU_ALIGN_RIGHT = 0x8;
constexpr uint32_t START_MENU_ALIGN_LOW = 0x4;
constexpr uint32_t START_MENU_ALIGN_HIGH = 0x10;
uint32_t GmStartMenuAnchor (const MathVec2 & drop, const MathVec2 & size, const MathVec2 & parent);
// The icon's preference: placed unless the preference says removed (2).
bool GmStartMenuIconIsPlaced (unsigned entry);
// Removing an icon stores {3, 0, 0, 0, 0}.
void GmStartMenuIconForget (unsigned entry);

// The start button (a skinned game button) on the HUD: a press opens or
// closes its popup (child 0), as does GM_START_MENU_MSG_TOGGLE
// (GmStartMenuToggle, the game view's start-menu key); dragging over the
// open popup highlights the entry under the pointer and releasing there
// chooses it. It tells its parent GM_START_MENU_NOTIFY_RUN {entry} when an
// enabled entry was chosen.
constexpr uint32_t GM_START_MENU_MSG_TOGGLE = 81;
constexpr uint32_t GM_START_MENU_NOTIFY_DROPPED = 9;
constexpr uint32_t GM_START_MENU_NOTIFY_RUN = 10;
int32_t GmStartMenuButtonProc (const FrameMsgHdr & hdr, void * msg, void * result);
void GmStartMenuToggle (FrameId button);
// The popup: its shown entries stacked bottom to top in display order with
// separator lines (child ids from 100); GM_START_MENU_POPUP_MSG_CHOOSE
// {point} raises GM_START_MENU_NOTIFY_CHOSEN {entry} for the entry under
// the point, GM_START_MENU_POPUP_MSG_HOVER {point} moves the highlight.
constexpr uint32_t GM_START_MENU_POPUP_MSG_CHOOSE = 70; // msg: const MathVec2 *
constexpr uint32_t GM_START_MENU_POPUP_MSG_HOVER = 71; // msg: const MathVec2 *
constexpr uint32_t GM_START_MENU_NOTIFY_CHOSEN = 7;
constexpr uint32_t GM_START_MENU_NOTIFY_CANCEL = 8;
int32_t GmStartMenuProc (const FrameMsgHdr & hdr, void * msg, void * result);
// An entry of the popup (create parameter: the entry): its icon (child 0),
// label (2) and bound key's name (3); a click chooses it.
constexpr uint32_t GM_START_MENU_ENTRY_MSG_HIGHLIGHT = 70; // msg: flag as a word
int32_t GmStartMenuEntryProc (const FrameMsgHdr & hdr, void * msg, void * result);
// An entry's icon, 24 x 24: the entry's four images (normal, hovered,
// pushed, pushed and hovered) of the icon art. Its button base reads a
// create parameter as its label, so the entry comes by
// GM_START_MENU_ICON_MSG_SET_ENTRY: GmStartMenuIconMake makes one (0, logged,
// for an entry past the table).
constexpr uint32_t GM_START_MENU_ICON_MSG_SET_ENTRY = 83; // msg: entry as a word
constexpr uint32_t GM_START_MENU_ICON_STYLE_NO_TIP = 0x800000;
FrameId GmStartMenuIconMake (FrameId parent, uint32_t style, int32_t childId, unsigned entry);
// Dragging: an entry out of the popup is mouse operation 9 {entry}, a
// placed icon operation 10 {entry}; either shows the entry's icon under the
// pointer. The button answers operation 10 with 9 (the icon goes), an icon
// with 10. An entry dropped where it was taken (an answer) raises
// GM_START_MENU_NOTIFY_DRAGGED up to the button, which tells its parent
// GM_START_MENU_NOTIFY_DROPPED {entry, point in the parent}; a placed icon
// raises GM_START_MENU_ICON_NOTIFY_MOVED {entry, point in the parent} for
// answer 10 and GM_START_MENU_ICON_NOTIFY_REMOVED {entry} for answer 9. The
// points are the icon's corner (the pointer less 12, 12).
constexpr uint32_t GM_START_MENU_OP_ENTRY = 9;
constexpr uint32_t GM_START_MENU_OP_ICON = 10;
constexpr uint32_t GM_START_MENU_NOTIFY_DRAGGED = 6;
constexpr uint32_t GM_START_MENU_ICON_NOTIFY_REMOVED = 9;
constexpr uint32_t GM_START_MENU_ICON_NOTIFY_HOVER = 10;
constexpr uint32_t GM_START_MENU_ICON_NOTIFY_MOVED = 11;
void GmStartMenuDragIcon (FrameId source, unsigned entry, uint32_t operation);
// The dragging source's cursor while a target answers: the drop cursor for
// an answer of 9 or 10, else the default pointer with the refused file.
void GmStartMenuDragCursor (FrameId source, uint32_t answer);
// A placed icon's tooltip opens towards the screen's centre: above an icon
// in the lower half, below one in the upper half, on the side of the half
// it is in.
// Its anchor and align flags (the frame system's tooltip placement: 1
// bottom, 2 left, 4 right, 8 top).
struct StartMenuTipPlace {
    uint32_t anchor;
    uint32_t align;
};
StartMenuTipPlace GmStartMenuIconTooltipFlags (const FrameMsgRectChanged & rect);
void GmStartMenuIconTooltipPlace (FrameId icon, const FrameMsgRectChanged & rect);
// Placed icons show the hand cursor while the pointer is over them.
constexpr uint32_t GM_START_MENU_ICON_STYLE_HAND = 0x1000000;
constexpr uint32_t GM_START_MENU_ICON_MSG_HIGHLIGHT = 82; // msg: flag as a word
int32_t GmStartMenuIconProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The icons the player placed on the game view: made from the entry's
// window preference, placed at a drop (anchored to the nearest edges, the
// placement stored with flag 1) or removed (stored {3, 0, 0, 0, 0}). Each
// replaces the parent's child of that id.
void GmStartMenuIconCreate (unsigned entry, FrameId parent, int32_t childId);
void GmStartMenuIconPlace (unsigned entry, FrameId parent, int32_t childId, const MathVec2 & position);
void GmStartMenuIconRemove (unsigned entry, FrameId parent, int32_t childId);
