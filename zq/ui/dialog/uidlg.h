// The network wait dialog and the timeout dialog: message boxes over a
// window while a server request runs, and with a countdown.
#pragma once

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

#include <cstdint>

// The wait dialog: a child of the window that starts a request (no create
// parameter). It stays hidden for DLG_NET_CANCEL_DELAY seconds, then shows
// itself with text 342 and a cancel button (text 24) and takes the focus.
// The cancel button notifies the parent DLG_NET_CANCEL_NOTIFY; the parent
// cancels the request, disables the dialog and destroys it with the reply.
constexpr float DLG_NET_CANCEL_DELAY = 3.0f;
constexpr uint32_t DLG_NET_CANCEL_NOTIFY = 7;
constexpr uint32_t DLG_TEXT_NET_WAIT = 342;
constexpr uint32_t DLG_TEXT_CANCEL = 24;
int32_t DlgNetCancelProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The timeout dialog: its create parameter is the coded message (copied).
// The creator sets the buttons' texts through the message box's messages
// and starts the countdown with DlgTimeoutStart; the message then reads
// text 1416 with the message and the seconds left, once a second. At zero
// it notifies the parent DLG_TIMEOUT_NOTIFY (as the box's No button does)
// and destroys itself. A frame that stalls counts all the seconds that
// passed at once, never below zero.
constexpr uint32_t DLG_TIMEOUT_NOTIFY = 9;
constexpr uint32_t DLG_TEXT_TIMEOUT = 1416;
int32_t DlgTimeoutProc (const FrameMsgHdr & hdr, void * msg, void * result);
void DlgTimeoutStart (FrameId frameId, unsigned seconds);

// The key capture box: an edit box (base UiCtlEditProc) of the key
// bindings page that records one engine key. A key pressed while it has
// the focus shows the key's name and notifies the parent
// KEY_CAPTURE_NOTIFY_KEY with the key code instead of typing; Escape, Enter
// and Tab edit as usual while the box holds text; Backspace in a filled box
// empties it and notifies -1 (the binding cleared). Keys the engine does
// not know are ignored. While focused the box holds the hotkeys of Escape
// and of the function keys, so they reach it before their bindings.
constexpr uint32_t KEY_CAPTURE_NOTIFY_KEY = 12;
constexpr uint32_t KEY_CAPTURE_KEY_ESCAPE = 9;
constexpr uint32_t KEY_CAPTURE_KEY_CLEAR = 18;
constexpr uint32_t KEY_CAPTURE_KEY_ENTER = 20;
constexpr uint32_t KEY_CAPTURE_KEY_TAB = 22;
constexpr uint32_t KEY_CAPTURE_KEY_UNKNOWN = 116;
constexpr uint32_t KEY_CAPTURE_HOTKEY_ESCAPE = 9;
constexpr uint32_t KEY_CAPTURE_HOTKEY_FIRST = 32;
constexpr uint32_t KEY_CAPTURE_HOTKEY_LAST = 43;
int32_t KeyCaptureBoxProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The options dialog: a title and a paged control with the general,
// graphics, sound, key-binding and window-layout pages. Style
// DLG_OPTIONS_STYLE_FRONT_END leaves out the last two (their tabs
// disabled) and keeps the position in window preference
// DLG_OPTIONS_PREF_FRONT_END, else DLG_OPTIONS_PREF_GAME;
// DLG_OPTIONS_STYLE_LAYOUT opens on the window-layout page. The page shown
// last is remembered until the program ends. On creation and on every page
// change it broadcasts UI_MSG_WINDOW_LAYOUT_SHOWN with whether the window-layout
// page shows. A stored position that lies partly outside the parent is
// moved inside it.
constexpr uint32_t DLG_OPTIONS_STYLE_FRONT_END = 0x1000;
constexpr uint32_t DLG_OPTIONS_STYLE_LAYOUT = 0x2000;
constexpr unsigned DLG_OPTIONS_PREF_GAME = 69;
constexpr unsigned DLG_OPTIONS_PREF_FRONT_END = 70;
constexpr int32_t DLG_OPTIONS_CHILD_TITLE = 0;
constexpr int32_t DLG_OPTIONS_CHILD_PAGES = 1;
constexpr uint32_t DLG_OPTIONS_TEXT_TITLE = 1345;
constexpr uint32_t DLG_OPTIONS_TEXT_BUILD = 1346;
enum EDlgOptionsPage : int32_t {
    DLG_OPTIONS_PAGE_GENERAL,
    DLG_OPTIONS_PAGE_GRAPHICS,
    DLG_OPTIONS_PAGE_SOUND,
    DLG_OPTIONS_PAGE_KEYS,
    DLG_OPTIONS_PAGE_LAYOUT,
    DLG_OPTIONS_PAGES
};
int32_t DlgOptionsProc (const FrameMsgHdr & hdr, void * msg, void * result);
// Stores the dialog's position in its window preference (at the end of a
// move or resize): flags left and top, and {left, top edge's distance from
// the parent's top, right, bottom edge's distance from the parent's top}.
void DlgOptionsSavePosition (FrameId dialog);
// The page that the next dialog opens on (for tests: the remembered page
// is program-wide).
void DlgOptionsResetRememberedPage ();

// The window-layout page asks the game view which windows take part:
// the page zeroes the record and broadcasts it; the game view fills it at
// once with the windows' parent, their codes (child ids under the parent),
// their flags (DLG_WINDOW_LAYOUT_UNLISTED: no check box) and window
// preference ids, and the first child id of the placement outlines. At
// most DLG_WINDOW_LAYOUT_WINDOWS_MAX windows take part; a longer answer is
// cut there, logged.
constexpr uint32_t UI_MSG_WINDOW_LAYOUT_QUERY = 0x10000169;
constexpr uint32_t DLG_WINDOW_LAYOUT_UNLISTED = 0x1;
constexpr unsigned DLG_WINDOW_LAYOUT_WINDOWS_MAX = 64;
struct WindowLayoutQuery {
    FrameId parent;
    uint32_t count;
    const uint32_t * codes;
    const uint32_t * flags;
    const uint32_t * prefIds;
    uint32_t firstOutlineId;
};

// The developer sound dialog: live 3D sound fall-off (rolloff, minimum and
// maximum distance scales, default distance, each passed on with
// SndSet3dSettings) and a level slider per sound category. One at a time.
// Its form "GmView-DlgDevSound" it registers itself.
constexpr unsigned DLG_DEV_SOUND_CATEGORIES = 23;
constexpr unsigned DLG_DEV_SOUND_CONTROLS = 14 + 3 * DLG_DEV_SOUND_CATEGORIES;
int32_t DlgDevSoundProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The settings the dialog holds (x 100, percent, percent, feet).
struct DlgDevSoundSettings {
    uint32_t rolloff;
    uint32_t minScale;
    uint32_t maxScale;
    uint32_t distance;
};
DlgDevSoundSettings DlgDevSoundGetSettings ();
// The level a category holds (its table index).
int32_t DlgDevSoundGetLevel (unsigned category);

// The developer text dialog: every text style with a sample and its
// description, then the colour tags of the marked-up text.
int32_t DlgDevTextProc (const FrameMsgHdr & hdr, void * msg, void * result);
// The description of text style index with its row (plain text, at most
// chars - 1 characters, always terminated).
struct ConstTxtStyle;
void DlgDevTextDescribeStyle (unsigned index, const ConstTxtStyle & style, unsigned chars, wchar_t out[]);

// The full-screen display modes the graphics page offers: modes of adapter
// 0 with more than 23 colour bits and at least 800 x 600, grouped by size
// (sorted by width, then height) with each group's refresh rates once,
// ascending. At most DLG_GR_DISPLAY_MODES_MAX modes are read.
constexpr unsigned DLG_GR_DISPLAY_MODES_MAX = 4096;
struct DlgGrModeGroup {
    uint32_t width;
    uint32_t height;
    TArray<uint32_t> rates;
};
struct DlgGrDisplayModes {
    TArray<DlgGrModeGroup> groups{ 8 };
};
void DlgGrEnumDisplayModes (DlgGrDisplayModes * modes);
