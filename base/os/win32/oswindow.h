// Simple GDI windows: fixed-size, centred, non-resizable windows whose
// client area the owner paints into a 24-bit off-screen bitmap, with
// fonts, word-wrapped text, a timer, a message pump and input through the
// same input records as the game. Also the program folder used for
// reports, the application title of system message boxes, and the Media
// Center shell at exit.
//
// Everything here runs on the thread that created the windows; the window
// table has no lock.
#pragma once

#include <cstdint>

#include "base/os/win32/osinput.h"

struct HWND__;

// The owner object; the program's windows derive from it. The base class
// does nothing in each operation. Destroying the owner destroys its window
// and frees its entry (OsWindowDestroy).
class OsWindow {
public:
    OsWindow() = default;
    virtual ~OsWindow();
    OsWindow(const OsWindow &) = delete;
    OsWindow & operator= (const OsWindow &) = delete;

    // Called by OsWindowPumpMessages when no message is waiting.
    virtual void Idle () {}
    // Every input record made from the window's messages.
    virtual void Input (const OsInputMsg & msg) { (void)msg; }
    // Draws the whole client area: bits of a top-down 24-bit bitmap (blue,
    // green, red) of width pixels per row, already filled with the
    // button-face colour.
    virtual void Paint (uint8_t * bits, unsigned width) {
        (void)bits;
        (void)width;
    }

    unsigned m_index = (unsigned)-1; // entry in the window table
};

// Opens and shows a window of that client size (each raised to a multiple
// of 4) centred on the screen; with closeBox, a system menu with a close
// box. Returns owner.
OsWindow * OsWindowCreate (OsWindow * owner, const wchar_t title[], unsigned width, unsigned height, bool closeBox);
// The owner's destructor calls it: frees the bitmap and fonts, destroys the
// window if it still exists and frees the entry. Not during painting.
void OsWindowDestroy (OsWindow * owner);
// Whether a window was destroyed.
bool OsWindowClose (OsWindow * owner);

// 0 when no simple window exists any more; else 1 after handling at most
// one message (waiting for one when wait is set). Without a waiting
// message, every window's Idle runs first.
unsigned OsWindowPumpMessages (bool wait);

// Repaints the window at once and returns 0; non-zero when the window no
// longer exists (the user closed it).
unsigned OsWindowRedraw (OsWindow * owner);

// The client size after rounding.
unsigned OsWindowGetWidth (const OsWindow * owner);
unsigned OsWindowGetHeight (const OsWindow * owner);
// The window handle (null once destroyed).
HWND__ * OsWindowGetHandle (const OsWindow * owner);

// Adds a font of that height in pixels (negative: character height) and
// returns its index.
unsigned OsWindowSetFont (OsWindow * owner, int height, bool bold, bool underline);
unsigned OsWindowGetFontHeight (const OsWindow * owner, unsigned font);
// 0 when the code page index or the default language is 0; else 1 for a
// height up to 11, 2 for 12 to 17, 3 above.
unsigned OsWindowGetFontSizeClass (const OsWindow * owner, unsigned font);

// OsWindowDrawText flags.
constexpr unsigned OSWINDOW_TEXT_CENTER = 0x01;
constexpr unsigned OSWINDOW_TEXT_RIGHT = 0x02;
constexpr unsigned OSWINDOW_TEXT_VCENTER = 0x04;
constexpr unsigned OSWINDOW_TEXT_BOTTOM = 0x08;
constexpr unsigned OSWINDOW_TEXT_WRAP = 0x10;

struct OsWindowRect {
    int left, top, right, bottom;
};

// Draws one line of text (up to its first line break) in colour {blue,
// green, red} with a transparent background; with OSWINDOW_TEXT_WRAP only
// what fits the width, cut at the last space outside CJK environments.
// *rest (when given) then points past the drawn part, the spaces after it
// and one line break. Only inside Paint; nothing for an unknown font.
void OsWindowDrawText (OsWindow * owner, unsigned font, const uint8_t colour[3], const OsWindowRect & rect, unsigned flags, const char text[], const char ** rest);
// Width in pixels of the text; 0 outside Paint or for an unknown font.
unsigned OsWindowMeasureText (OsWindow * owner, unsigned font, const char text[]);

// The window's timer; its ticks reach Input as OSINPUT_TIMER records.
void OsWindowSetTimer (OsWindow * owner, unsigned periodMs);
void OsWindowKillTimer (OsWindow * owner);

// The most recently created simple window that still exists, or null;
// the owner of dialogs.
HWND__ * OsWindowGetActive ();

// Centres any window on the screen, kept within the screen's edges.
void OsWindowCenter (HWND__ * window);
void OsWindowMinimize (HWND__ * window);
void OsWindowShow (HWND__ * window);

// The locale that text wrapping and font size classes follow: the code
// page index and the default language index of the system's locale
// queries. Replaceable for tests of other environments; null restores the
// system's.
using FOsWindowLocaleProc = void (*)(unsigned * codePageIndex, unsigned * language);
void OsWindowSetLocaleProc (FOsWindowLocaleProc proc);

// The application title (narrow, cut to 255 characters, initially "The
// application") and its flag word.
void OsSetAppTitle (const char title[], unsigned flag);
const char * OsGetAppTitle ();
unsigned OsGetAppTitleFlag ();

// Stores the program folder the first time (later calls do nothing) and
// creates it with its parents.
void OsSetProgramPath (const wchar_t path[]);
// The stored folder; when none was stored, the program's own folder is
// stored (and created) first.
void OsGetProgramPath (unsigned chars, wchar_t dst[]);

// On a Media Center system, starts the Media Center shell when it exists.
void OsRunMediaCenter ();

// Shows text in a modal message box with an error icon and an OK button,
// owned by no window; returns when the user closes it.
void OsShowErrorMessage (const wchar_t caption[], const wchar_t text[]);
