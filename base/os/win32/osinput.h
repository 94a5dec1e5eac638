// Window input: the raw message queue of the device window, the message
// pump, and the translation of window messages into input records.
//
// Window procedures never handle input themselves: they append the raw
// message here, and the owning thread's step later pumps, reads and
// translates the queue. The queue, the mouse state and the key tables have
// no lock: everything here runs on the thread that owns the device window.
#pragma once

#include <cstdint>

struct HWND__;

// Raw message record, the unit of the raw queue. data is 0 except for the
// input-method layer's OSINPUT_MSG_IME_RECORD, where it points to a ready
// OsInputMsg allocated with MemAlloc, which the reader copies and frees.
struct OsRawMsg {
    HWND__ * window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uintptr_t data;
};
static_assert(sizeof(OsRawMsg) == 20);

// The program's private window messages in the raw queue.
constexpr uint32_t OSINPUT_MSG_GRAPHICS_START = 0x8000;
constexpr uint32_t OSINPUT_MSG_GRAPHICS_RESTORED = 0x8001;
constexpr uint32_t OSINPUT_MSG_IME_ROUTE = 0x8002;
constexpr uint32_t OSINPUT_MSG_IME_CHAR = 0x8003;
constexpr uint32_t OSINPUT_MSG_IME_RECORD = 0x8004;
constexpr uint32_t OSINPUT_MSG_IME_LAST = 0x800A;

enum EOsInputKind : uint32_t {
    OSINPUT_CHAR,
    OSINPUT_DEVICE_CHANGE,
    OSINPUT_GRAPHICS_START,
    OSINPUT_GRAPHICS_RESTORED,
    OSINPUT_IME_CANDIDATE_CHANGE,
    OSINPUT_IME_CANDIDATE_OPEN,
    OSINPUT_IME_CANDIDATE_CLOSE,
    OSINPUT_IME_CHAR,
    OSINPUT_IME_STATUS,
    OSINPUT_IME_READING,
    OSINPUT_IME_READING_CLOSE,
    OSINPUT_IME_SELECTION,
    OSINPUT_IME_COMPOSITION,
    OSINPUT_KEY_DOWN,
    OSINPUT_KEY_UP,
    OSINPUT_FOCUS_LOST,
    OSINPUT_BUTTON_DOWN,
    OSINPUT_MOUSE_LEAVE,
    OSINPUT_MOUSE_MOVE,
    OSINPUT_BUTTON_UP,
    OSINPUT_CAPTURE_LOST,
    OSINPUT_WHEEL,
    OSINPUT_WINDOW_MOVE,
    OSINPUT_APP_ACTIVATE,
    OSINPUT_ACTIVATE,
    OSINPUT_FOCUS_GAINED,
    OSINPUT_SIZE,
    OSINPUT_TIMER,
    OSINPUT_KINDS
};

// Input record. x and y are client coordinates (or a relative movement);
// code is a key, button, character, flag or wheel delta; value an extra
// flag; data a pointer for the input-method kinds.
struct OsInputMsg {
    uint32_t kind;
    int32_t x;
    int32_t y;
    uint32_t code;
    uint32_t value;
    uintptr_t data;
};
static_assert(sizeof(OsInputMsg) == 24);

// value of key and character records when the key was already down (and
// of every key-up record).
constexpr uint32_t OSINPUT_REPEAT = 0x4000;

// Mouse buttons (code of the button records).
constexpr uint32_t OSINPUT_BUTTON_LEFT = 0;
constexpr uint32_t OSINPUT_BUTTON_MIDDLE = 1;
constexpr uint32_t OSINPUT_BUTTON_RIGHT = 2;
constexpr uint32_t OSINPUT_BUTTON_X1 = 3;
constexpr uint32_t OSINPUT_BUTTON_X2 = 4;

// Engine key codes.
constexpr uint32_t KEY_ALT = 0;
constexpr uint32_t KEY_CTRL = 1;
constexpr uint32_t KEY_SHIFT = 2;
constexpr uint32_t KEY_CAPS_LOCK = 5;
constexpr uint32_t KEY_ESC = 9;
constexpr uint32_t KEY_PRINT_SCREEN = 16;
constexpr uint32_t KEY_ENTER = 20;
constexpr uint32_t KEY_SPACE = 21;
constexpr uint32_t KEY_END = 23;
constexpr uint32_t KEY_RIGHT = 30;
constexpr uint32_t KEY_F1 = 32;
constexpr uint32_t KEY_F4 = 35;
constexpr uint32_t KEY_0 = 48;
constexpr uint32_t KEY_A = 65;
constexpr uint32_t KEY_PAD_0 = 95;
constexpr uint32_t KEY_PAD_ENTER = 105;
constexpr uint32_t KEY_RIGHT_ALT = 114;
constexpr uint32_t KEY_RIGHT_CTRL = 115;
constexpr uint32_t KEY_OTHER = 116;

// Appends a window message to the raw queue after the input-method layer
// has looked at it. Returns that layer's result: non-zero tells the window
// procedure to skip the default window procedure. A WM_CLOSE becomes the
// queue's close record.
uintptr_t OsInputPostMessage (HWND__ * window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Appends a ready raw record (the input-method layer's messages); returns 1.
unsigned OsInputPostRaw (const OsRawMsg & raw);

// Handles one waiting thread message: 1 when one was handled (quit set to
// 1 for the quit message), 0 when none was waiting. Callers loop until 0.
unsigned OsInputPumpMessages (unsigned * quit);

// The next input record of the raw queue; 0 when the queue holds no more.
// Raw messages that translate to nothing are skipped.
unsigned OsInputNextMessage (OsInputMsg * osMsg);

// Translates one raw message into an input record; 1 when it makes one.
unsigned OsInputTranslate (const OsRawMsg & raw, OsInputMsg * input);

// Called once per presented frame with the device window: drops the raw
// messages older than two frames, destroying the window when a close
// request among them was never read.
void OsInputFlushWindow (HWND__ * window);

// Relative mouse mode: the cursor is hidden and held at the centre of its
// clip rectangle, and mouse moves report the movement.
unsigned OsInputHideCursor ();
void OsInputShowCursor ();

// Asynchronous key state of KEY_ALT, KEY_CTRL, KEY_SHIFT, KEY_SPACE or
// KEY_RIGHT; other keys assert.
bool OsInputIsModifierDown (uint32_t key);
// Message-queue state of Shift; only KEY_SHIFT is accepted.
bool OsInputIsShiftDown (uint32_t key);
// Whether Caps Lock is toggled on; only KEY_CAPS_LOCK is accepted.
bool OsInputIsCapsLock (uint32_t key);

// Builds the key tables (run by a file-scope initialiser).
void OsKeyTableInit ();

// The character that the key's position produces, unshifted, on the
// user's current keyboard layout; 0 for a key not in the table.
wchar_t OsKeyToChar (uint32_t key);

// Sets the precision-control bits (bits 8 and 9, given in place) of the
// floating-point control word, keeping the others; returns the previous
// precision bits.
unsigned OsFpuSetPrecision (unsigned precisionBits);
unsigned OsFpuGetPrecision ();

// Keyboard layout mapping: MapVirtualKeyEx on the US English layout
// (usLayout true) or on the thread's current layout. Replaceable so that
// other layouts can be exercised where the system offers only one.
using FOsKeyMapProc = unsigned (*)(unsigned code, unsigned mapType, bool usLayout);
void OsKeySetMapProc (FOsKeyMapProc proc); // null restores the system's

// The input-method layer's hooks. Until that layer installs its own, the
// defaults stand for a system without an input method: nothing is
// filtered or routed, and the pump peeks and gets the thread's messages.
struct OsInputImeHooks {
    unsigned (*processMessage)(OsRawMsg * raw);
    bool (*routeMessage)(const OsRawMsg & raw, OsInputMsg * input);
    int (*getMessage)(void * msg, bool * swallow); // msg is a MSG
    bool (*peekMessage)(void * msg);
    void (*onFocusLost)();
    void (*onFocusGained)();
    void (*keyboardEventDown)(unsigned key);
    void (*keyboardEventUp)(unsigned key);
    uintptr_t (*call)(uintptr_t a);
    uintptr_t (*call2)(uintptr_t a, uintptr_t b);
    uintptr_t (*call3)(uintptr_t a, uintptr_t b, uintptr_t c);
};
void OsInputSetImeHooks (const OsInputImeHooks * hooks); // null restores the defaults

void OsInputKeyboardEventDown (unsigned key);
void OsInputKeyboardEventUp (unsigned key);
uintptr_t OsInputImeCall (uintptr_t a);
uintptr_t OsInputImeCall2 (uintptr_t a, uintptr_t b);
uintptr_t OsInputImeCall3 (uintptr_t a, uintptr_t b, uintptr_t c);
