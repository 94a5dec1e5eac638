// Raw window-message queue, pump and translation into input records.
#include "base/os/win32/osinput.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

namespace {

// Bit 31 of a virtual key in the key table: the extended form of the key.
constexpr uint32_t VK_EXTENDED = 0x80000000;
constexpr unsigned KEY_PAIRS = 111;
constexpr unsigned QUEUE_GROWTH = 4096;

struct KeyPair {
    uint32_t vKey;
    uint32_t key;
};

constexpr KeyPair s_keyPairs[] = {
    { VK_MENU, 0 },
    { VK_CONTROL, 1 },
    { VK_SHIFT, 2 },
    { VK_OEM_7, 3 },
    { VK_OEM_5, 4 },
    { VK_CAPITAL, 5 },
    { VK_OEM_COMMA, 6 },
    { VK_OEM_MINUS, 7 },
    { VK_OEM_PLUS, 8 },
    { VK_ESCAPE, 9 },
    { VK_OEM_4, 10 },
    { VK_NUMLOCK | VK_EXTENDED, 11 },
    { VK_OEM_PERIOD, 12 },
    { VK_OEM_6, 13 },
    { VK_OEM_1, 14 },
    { VK_OEM_2, 15 },
    { VK_OEM_3, 17 },
    { VK_BACK, 18 },
    { VK_DELETE | VK_EXTENDED, 19 },
    { VK_RETURN, 20 },
    { VK_SPACE, 21 },
    { VK_TAB, 22 },
    { VK_END | VK_EXTENDED, 23 },
    { VK_HOME | VK_EXTENDED, 24 },
    { VK_INSERT | VK_EXTENDED, 25 },
    { VK_NEXT | VK_EXTENDED, 26 },
    { VK_PRIOR | VK_EXTENDED, 27 },
    { VK_DOWN | VK_EXTENDED, 28 },
    { VK_LEFT | VK_EXTENDED, 29 },
    { VK_RIGHT | VK_EXTENDED, 30 },
    { VK_UP | VK_EXTENDED, 31 },
    { VK_F1, 32 },
    { VK_F2, 33 },
    { VK_F3, 34 },
    { VK_F4, 35 },
    { VK_F5, 36 },
    { VK_F6, 37 },
    { VK_F7, 38 },
    { VK_F8, 39 },
    { VK_F9, 40 },
    { VK_F10, 41 },
    { VK_F11, 42 },
    { VK_F12, 43 },
    { '0', 48 },
    { '1', 49 },
    { '2', 50 },
    { '3', 51 },
    { '4', 52 },
    { '5', 53 },
    { '6', 54 },
    { '7', 55 },
    { '8', 56 },
    { '9', 57 },
    { 'A', 65 },
    { 'B', 66 },
    { 'C', 67 },
    { 'D', 68 },
    { 'E', 69 },
    { 'F', 70 },
    { 'G', 71 },
    { 'H', 72 },
    { 'I', 73 },
    { 'J', 74 },
    { 'K', 75 },
    { 'L', 76 },
    { 'M', 77 },
    { 'N', 78 },
    { 'O', 79 },
    { 'P', 80 },
    { 'Q', 81 },
    { 'R', 82 },
    { 'S', 83 },
    { 'T', 84 },
    { 'U', 85 },
    { 'V', 86 },
    { 'W', 87 },
    { 'X', 88 },
    { 'Y', 89 },
    { 'Z', 90 },
    { VK_ADD, 91 },
    { VK_DECIMAL, 92 },
    { VK_DELETE, 92 },
    { VK_DIVIDE, 93 },
    { VK_OEM_2 | VK_EXTENDED, 93 },
    { VK_MULTIPLY, 94 },
    { VK_NUMPAD0, 95 },
    { VK_NUMPAD1, 96 },
    { VK_NUMPAD2, 97 },
    { VK_NUMPAD3, 98 },
    { VK_NUMPAD4, 99 },
    { VK_NUMPAD5, 100 },
    { VK_NUMPAD6, 101 },
    { VK_NUMPAD7, 102 },
    { VK_NUMPAD8, 103 },
    { VK_NUMPAD9, 104 },
    { VK_INSERT, 95 },
    { VK_END, 96 },
    { VK_DOWN, 97 },
    { VK_NEXT, 98 },
    { VK_LEFT, 99 },
    { VK_CLEAR, 100 },
    { VK_RIGHT, 101 },
    { VK_HOME, 102 },
    { VK_UP, 103 },
    { VK_PRIOR, 104 },
    { VK_RETURN | VK_EXTENDED, 105 },
    { VK_SUBTRACT, 106 },
    { VK_KANA, 112 },
    { VK_KANJI, 113 },
    { VK_MENU | VK_EXTENDED, 114 },
    { VK_CONTROL | VK_EXTENDED, 115 },
};
static_assert(arrsize(s_keyPairs) == KEY_PAIRS);

KeyPair s_byVKey[KEY_PAIRS];
KeyPair s_byKey[KEY_PAIRS];

// The raw queue: fixed-size records in a growing byte block.
struct RawQueue {
    uint8_t * m_data = nullptr;
    unsigned m_bytes = 0;
    unsigned m_alloc = 0;
    unsigned m_size = 0; // record size, set by the first append
    unsigned m_read = 0;
    int m_close = -1;
    unsigned m_flip[2] = {};
    unsigned m_flipIndex = 0;

    void Append (const void * record, unsigned size) {
        ASSERT(!m_size || (size == m_size));
        m_size = size;
        if (m_bytes + size > m_alloc) {
            m_alloc = (m_bytes + size + QUEUE_GROWTH - 1) / QUEUE_GROWTH * QUEUE_GROWTH;
            m_data = (uint8_t *)REALLOC(m_data, m_alloc);
        }
        MemCopy(m_data + m_bytes, record, size);
        m_bytes += size;
    }

    void Empty () {
        m_bytes = 0;
        m_read = 0;
        m_flip[0] = m_flip[1] = 0;
        m_close = -1;
    }
};

RawQueue s_queue;

// Mouse state.
unsigned s_buttons;
bool s_relative;
POINT s_basis;
POINT s_savedCursor;
bool s_leaveRequested;

HKL s_usLayout;
FOsKeyMapProc s_keyMapProc;

//===========================================================================
// Input-method defaults: no input method.
unsigned DefProcessMessage (OsRawMsg *) {
    return 0;
}
bool DefRouteMessage (const OsRawMsg &, OsInputMsg *) {
    return false;
}
int DefGetMessage (void * msg, bool * swallow) {
    *swallow = false;
    return GetMessageW((MSG *)msg, nullptr, 0, 0);
}
bool DefPeekMessage (void * msg) {
    return PeekMessageW((MSG *)msg, nullptr, 0, 0, PM_NOREMOVE) != 0;
}
void DefFocus () {}
void DefKeyboardEvent (unsigned) {}
uintptr_t DefCall (uintptr_t) {
    return 0;
}
uintptr_t DefCall2 (uintptr_t, uintptr_t) {
    return 0;
}
uintptr_t DefCall3 (uintptr_t, uintptr_t, uintptr_t) {
    return 0;
}

constexpr OsInputImeHooks s_defaultHooks = {
    DefProcessMessage,
    DefRouteMessage,
    DefGetMessage,
    DefPeekMessage,
    DefFocus,
    DefFocus,
    DefKeyboardEvent,
    DefKeyboardEvent,
    DefCall,
    DefCall2,
    DefCall3,
};
const OsInputImeHooks * s_ime = &s_defaultHooks;

//===========================================================================
unsigned KeyMap (unsigned code, unsigned mapType, bool usLayout) {
    if (s_keyMapProc)
        return s_keyMapProc(code, mapType, usLayout);
    if (!usLayout)
        return MapVirtualKeyExW(code, mapType, GetKeyboardLayout(0));
    if (!s_usLayout)
        s_usLayout = LoadKeyboardLayoutW(L"00000409", 0);
    return MapVirtualKeyExW(code, mapType, s_usLayout);
}

uint32_t EngineKeyFromMessage (const OsRawMsg & raw) {
    if (raw.wParam == VK_SNAPSHOT)
        return KEY_PRINT_SCREEN;
    unsigned scan = (raw.lParam >> 16) & 0xFF;
    uint32_t vKey = KeyMap(scan, MAPVK_VSC_TO_VK, true);
    ASSERT(!(vKey & VK_EXTENDED));
    if (raw.lParam & (1 << 24))
        vKey |= VK_EXTENDED;
    const KeyPair * begin = s_byVKey;
    const KeyPair * end = begin + KEY_PAIRS;
    const KeyPair * found = std::lower_bound(begin, end, vKey, [] (const KeyPair & p, uint32_t v) { return p.vKey < v; });
    if (found == end || found->vKey != vKey)
        return KEY_OTHER;
    return found->key;
}

bool TranslateKey (const OsRawMsg & raw, OsInputMsg * input) {
    if (raw.wParam == VK_PROCESSKEY)
        return false;
    uint32_t key = EngineKeyFromMessage(raw);
    if (raw.message == WM_SYSKEYDOWN && (key == KEY_ENTER || key == KEY_F4))
        return false;
    switch (raw.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            input->kind = OSINPUT_KEY_DOWN;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            input->kind = OSINPUT_KEY_UP;
            break;
        default:
            FATAL("No valid case for switch variable 'input.message'");
    }
    input->code = key;
    input->value = (raw.lParam & (1 << 30)) ? OSINPUT_REPEAT : 0;
    return true;
}

bool TranslateChar (const OsRawMsg & raw, OsInputMsg * input, uint32_t kind) {
    wchar_t ch = (wchar_t)raw.wParam;
    if (ch < 32 || ch == 127)
        return false;
    input->kind = kind;
    input->code = ch;
    input->value = (raw.lParam & (1 << 30)) ? OSINPUT_REPEAT : 0;
    return true;
}

void SetClientPos (const OsRawMsg & raw, OsInputMsg * input) {
    input->x = (int16_t)LOWORD(raw.lParam);
    input->y = (int16_t)HIWORD(raw.lParam);
}

bool TranslateButton (const OsRawMsg & raw, OsInputMsg * input, uint32_t button, bool down, bool dblClick) {
    unsigned bit = 1u << button;
    if (down) {
        if (!s_buttons)
            SetCapture(raw.window);
        s_buttons |= bit;
    } else {
        s_buttons &= ~bit;
        if (!s_buttons)
            ReleaseCapture();
    }
    input->kind = down ? OSINPUT_BUTTON_DOWN : OSINPUT_BUTTON_UP;
    input->code = button;
    input->value = dblClick ? 1 : 0;
    SetClientPos(raw, input);
    return true;
}

bool ClipCentre (POINT * basis) {
    ASSERT(basis);
    RECT clip;
    if (!GetClipCursor(&clip))
        return false;
    basis->x = (clip.left + clip.right) / 2;
    basis->y = (clip.top + clip.bottom) / 2;
    return true;
}

bool TranslateMouseMove (const OsRawMsg & raw, OsInputMsg * input) {
    if (!s_leaveRequested) {
        TRACKMOUSEEVENT track = { sizeof(track), TME_LEAVE, raw.window, 0 };
        TrackMouseEvent(&track);
        s_leaveRequested = true;
    }
    input->kind = OSINPUT_MOUSE_MOVE;
    if (!s_relative) {
        SetClientPos(raw, input);
        return true;
    }
    POINT pt = { (int16_t)LOWORD(raw.lParam), (int16_t)HIWORD(raw.lParam) };
    if (!ClientToScreen(raw.window, &pt))
        return false;
    input->x = pt.x - s_basis.x;
    input->y = pt.y - s_basis.y;
    if (ClipCentre(&s_basis))
        SetCursorPos(s_basis.x, s_basis.y);
    return true;
}

bool TranslateButtonMessage (const OsRawMsg & raw, OsInputMsg * input) {
    uint32_t xButton = HIWORD(raw.wParam) == XBUTTON2 ? OSINPUT_BUTTON_X2 : OSINPUT_BUTTON_X1;
    switch (raw.message) {
        case WM_LBUTTONDOWN:
            return TranslateButton(raw, input, OSINPUT_BUTTON_LEFT, true, false);
        case WM_LBUTTONDBLCLK:
            return TranslateButton(raw, input, OSINPUT_BUTTON_LEFT, true, true);
        case WM_LBUTTONUP:
            return TranslateButton(raw, input, OSINPUT_BUTTON_LEFT, false, false);
        case WM_MBUTTONDOWN:
            return TranslateButton(raw, input, OSINPUT_BUTTON_MIDDLE, true, false);
        case WM_MBUTTONDBLCLK:
            return TranslateButton(raw, input, OSINPUT_BUTTON_MIDDLE, true, true);
        case WM_MBUTTONUP:
            return TranslateButton(raw, input, OSINPUT_BUTTON_MIDDLE, false, false);
        case WM_RBUTTONDOWN:
            return TranslateButton(raw, input, OSINPUT_BUTTON_RIGHT, true, false);
        case WM_RBUTTONDBLCLK:
            return TranslateButton(raw, input, OSINPUT_BUTTON_RIGHT, true, true);
        case WM_RBUTTONUP:
            return TranslateButton(raw, input, OSINPUT_BUTTON_RIGHT, false, false);
        case WM_XBUTTONDOWN:
            return TranslateButton(raw, input, xButton, true, false);
        case WM_XBUTTONDBLCLK:
            return TranslateButton(raw, input, xButton, true, true);
        case WM_XBUTTONUP:
            return TranslateButton(raw, input, xButton, false, false);
    }
    return false;
}

unsigned ReadFpuControl () {
    uint16_t cw;
    __asm__ __volatile__("fnstcw %0"
                         : "=m"(cw));
    return cw;
}

void WriteFpuControl (unsigned value) {
    uint16_t cw = (uint16_t)value;
    __asm__ __volatile__("fldcw %0"
                         :
                         : "m"(cw));
}

struct KeyTableInit {
    KeyTableInit() { OsKeyTableInit(); }
} s_keyTableInit;

} // namespace

//===========================================================================
void OsKeyTableInit () {
    MemCopy(s_byVKey, s_keyPairs, sizeof(s_keyPairs));
    MemCopy(s_byKey, s_keyPairs, sizeof(s_keyPairs));
    std::stable_sort(s_byVKey, s_byVKey + KEY_PAIRS, [] (const KeyPair & a, const KeyPair & b) { return a.vKey < b.vKey; });
    std::stable_sort(s_byKey, s_byKey + KEY_PAIRS, [] (const KeyPair & a, const KeyPair & b) { return a.key < b.key; });
}

wchar_t OsKeyToChar (uint32_t key) {
    const KeyPair * begin = s_byKey;
    const KeyPair * end = begin + KEY_PAIRS;
    const KeyPair * found = std::lower_bound(begin, end, key, [] (const KeyPair & p, uint32_t k) { return p.key < k; });
    if (found == end || found->key != key)
        return 0;
    unsigned scan = KeyMap(found->vKey & ~VK_EXTENDED, MAPVK_VK_TO_VSC, true);
    unsigned vKey = KeyMap(scan, MAPVK_VSC_TO_VK, false);
    // Bit 31 of the character marks a dead key; the character stands.
    return (wchar_t)(KeyMap(vKey, MAPVK_VK_TO_CHAR, false) & 0xFFFF);
}

void OsKeySetMapProc (FOsKeyMapProc proc) {
    s_keyMapProc = proc;
}

//===========================================================================
uintptr_t OsInputPostMessage (HWND__ * window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    OsRawMsg raw = { window, message, wParam, lParam, 0 };
    uintptr_t result = s_ime->processMessage(&raw);
    if (message == WM_CLOSE)
        s_queue.m_close = (int)s_queue.m_bytes;
    s_queue.Append(&raw, sizeof(raw));
    return result;
}

unsigned OsInputPostRaw (const OsRawMsg & raw) {
    s_queue.Append(&raw, sizeof(raw));
    return 1;
}

unsigned OsInputPumpMessages (unsigned * quit) {
    MSG msg;
    if (!s_ime->peekMessage(&msg))
        return 0;
    bool swallow = false;
    s_ime->getMessage(&msg, &swallow);
    if (msg.message == WM_QUIT)
        *quit = 1;
    if (!swallow) {
        unsigned precision = OsFpuGetPrecision();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        OsFpuSetPrecision(precision);
    }
    return 1;
}

unsigned OsInputNextMessage (OsInputMsg * osMsg) {
    ASSERT(osMsg);
    RawQueue & q = s_queue;
    unsigned result = 0;
    while (q.m_size && q.m_read + q.m_size <= q.m_bytes) {
        OsRawMsg raw;
        MemCopy(&raw, q.m_data + q.m_read, sizeof(raw));
        q.m_read += q.m_size;
        if (OsInputTranslate(raw, osMsg)) {
            result = 1;
            break;
        }
    }
    if (q.m_read >= q.m_bytes)
        q.Empty();
    return result;
}

void OsInputFlushWindow (HWND__ * window) {
    RawQueue & q = s_queue;
    q.m_flipIndex ^= 1;
    unsigned drop = std::max(q.m_read, q.m_flip[q.m_flipIndex]);
    if (drop > q.m_bytes)
        drop = q.m_bytes;
    q.m_flip[q.m_flipIndex] = q.m_bytes;
    bool closeDropped = q.m_close >= 0 && (unsigned)q.m_close < drop;
    MemMove(q.m_data, q.m_data + drop, q.m_bytes - drop);
    q.m_bytes -= drop;
    auto down = [drop] (unsigned pos) { return pos > drop ? pos - drop : 0; };
    q.m_read = down(q.m_read);
    q.m_flip[0] = down(q.m_flip[0]);
    q.m_flip[1] = down(q.m_flip[1]);
    if (closeDropped)
        q.m_close = -1;
    else if (q.m_close >= 0)
        q.m_close -= (int)drop;
    if (closeDropped)
        DestroyWindow(window);
}

unsigned OsInputTranslate (const OsRawMsg & raw, OsInputMsg * input) {
    MemZero(input, sizeof(*input));
    switch (raw.message) {
        case WM_CLOSE:
            DestroyWindow(raw.window);
            return 0;

        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return TranslateKey(raw, input);

        case WM_CHAR:
            return TranslateChar(raw, input, OSINPUT_CHAR);

        case WM_MOUSEMOVE:
            return TranslateMouseMove(raw, input);

        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_MBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_RBUTTONUP:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
        case WM_XBUTTONUP:
            return TranslateButtonMessage(raw, input);

        case WM_CAPTURECHANGED:
            if (!s_buttons)
                return 0;
            s_buttons = 0;
            input->kind = OSINPUT_CAPTURE_LOST;
            return 1;

        case WM_MOUSELEAVE:
            s_leaveRequested = false;
            input->kind = OSINPUT_MOUSE_LEAVE;
            return 1;

        case WM_MOUSEWHEEL: {
            POINT pt = { (int16_t)LOWORD(raw.lParam), (int16_t)HIWORD(raw.lParam) };
            if (!ScreenToClient(raw.window, &pt))
                return 0;
            input->kind = OSINPUT_WHEEL;
            input->x = pt.x;
            input->y = pt.y;
            input->code = (uint32_t)(int32_t)(int16_t)HIWORD(raw.wParam);
            return 1;
        }

        case WM_MOVE:
            input->kind = OSINPUT_WINDOW_MOVE;
            SetClientPos(raw, input);
            return 1;

        case WM_SIZE:
            input->kind = OSINPUT_SIZE;
            SetClientPos(raw, input);
            return 1;

        case WM_ACTIVATE:
            input->kind = OSINPUT_ACTIVATE;
            input->code = LOWORD(raw.wParam) ? 1 : 0;
            return 1;

        case WM_ACTIVATEAPP:
            input->kind = OSINPUT_APP_ACTIVATE;
            input->code = (uint32_t)raw.wParam;
            return 1;

        case WM_TIMER:
            input->kind = OSINPUT_TIMER;
            return 1;

        case WM_DEVICECHANGE:
            if (raw.wParam != 0x8000 && raw.wParam != 0x8004)
                return 0;
            input->kind = OSINPUT_DEVICE_CHANGE;
            input->code = raw.wParam == 0x8000 ? 1 : 0;
            return 1;

        case WM_SETFOCUS:
            s_ime->onFocusGained();
            input->kind = OSINPUT_FOCUS_GAINED;
            return 1;

        case WM_KILLFOCUS:
            s_ime->onFocusLost();
            input->kind = OSINPUT_FOCUS_LOST;
            return 1;

        case WM_INPUTLANGCHANGE:
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_SETCONTEXT:
        case WM_IME_NOTIFY:
        case OSINPUT_MSG_IME_ROUTE:
            return s_ime->routeMessage(raw, input) ? 1 : 0;

        case OSINPUT_MSG_GRAPHICS_START:
            input->kind = OSINPUT_GRAPHICS_START;
            return 1;

        case OSINPUT_MSG_GRAPHICS_RESTORED:
            input->kind = OSINPUT_GRAPHICS_RESTORED;
            return 1;

        case OSINPUT_MSG_IME_CHAR:
            return TranslateChar(raw, input, OSINPUT_IME_CHAR);

        case OSINPUT_MSG_IME_RECORD:
            if (!raw.data)
                return 0;
            MemCopy(input, (const void *)raw.data, sizeof(*input));
            MemFree((void *)raw.data);
            return 1;
    }
    if (raw.message > OSINPUT_MSG_IME_RECORD && raw.message <= OSINPUT_MSG_IME_LAST)
        return s_ime->routeMessage(raw, input) ? 1 : 0;
    return 0;
}

//===========================================================================
unsigned OsInputHideCursor () {
    if (s_relative)
        return 1;
    if (!GetCursorPos(&s_savedCursor))
        return 0;
    POINT basis;
    if (!ClipCentre(&basis))
        return 0;
    s_basis = basis;
    if (!SetCursorPos(s_basis.x, s_basis.y))
        return 0;
    ShowCursor(FALSE);
    s_relative = true;
    return 1;
}

void OsInputShowCursor () {
    if (!s_relative)
        return;
    SetCursorPos(s_savedCursor.x, s_savedCursor.y);
    s_relative = false;
    ShowCursor(TRUE);
}

bool OsInputIsModifierDown (uint32_t key) {
    int vKey = 0;
    switch (key) {
        case KEY_ALT:
            vKey = VK_MENU;
            break;
        case KEY_CTRL:
            vKey = VK_CONTROL;
            break;
        case KEY_SHIFT:
            vKey = VK_SHIFT;
            break;
        case KEY_SPACE:
            vKey = VK_SPACE;
            break;
        case KEY_RIGHT:
            vKey = VK_RIGHT;
            break;
        default:
            FATAL("No valid case for switch variable 'key'");
    }
    return (GetAsyncKeyState(vKey) & 0x8000) != 0;
}

bool OsInputIsShiftDown (uint32_t key) {
    if (key != KEY_SHIFT)
        FATAL("No valid case for switch variable 'key'");
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

bool OsInputIsCapsLock (uint32_t key) {
    if (key != KEY_CAPS_LOCK)
        FATAL("No valid case for switch variable 'key'");
    return (GetKeyState(VK_CAPITAL) & 1) != 0;
}

unsigned OsFpuGetPrecision () {
    return ReadFpuControl() & 0x300;
}

unsigned OsFpuSetPrecision (unsigned precisionBits) {
    unsigned cw = ReadFpuControl();
    unsigned previous = cw & 0x300;
    if (previous != (precisionBits & 0x300))
        WriteFpuControl((cw & ~0x300u) | (precisionBits & 0x300));
    return previous;
}

//===========================================================================
void OsInputSetImeHooks (const OsInputImeHooks * hooks) {
    s_ime = hooks ? hooks : &s_defaultHooks;
}

void OsInputKeyboardEventDown (unsigned key) {
    s_ime->keyboardEventDown(key);
}
void OsInputKeyboardEventUp (unsigned key) {
    s_ime->keyboardEventUp(key);
}
uintptr_t OsInputImeCall (uintptr_t a) {
    return s_ime->call(a);
}
uintptr_t OsInputImeCall2 (uintptr_t a, uintptr_t b) {
    return s_ime->call2(a, b);
}
uintptr_t OsInputImeCall3 (uintptr_t a, uintptr_t b, uintptr_t c) {
    return s_ime->call3(a, b, c);
}
