// Posts input to the window titled "Zq", as a user would give it:
//   uipost type TEXT     characters, each while a key is held
//                        (WM_KEYDOWN of F24, WM_CHAR, WM_KEYUP)
//   uipost key VK [MS]   a key pressed and released (WM_KEYDOWN, WM_KEYUP),
//                        held MS milliseconds (50 unless given)
//   uipost click X Y     a left click at client coordinates
//   uipost move X Y      the pointer to client coordinates (WM_MOUSEMOVE)
//   uipost park          the pointer to the screen's last pixel, outside
//                        the window: a program started next finds it over
//                        none of its controls, wherever an earlier run left it
//   uipost dblclick X Y  a left double click (the second press comes as
//                        WM_LBUTTONDBLCLK: the window's class asks for them)
//   uipost button TITLE TEXT
//                        clicks the button TEXT of the program's visible
//                        window TITLE (a dialog of its own, not "Zq")
//   uipost drag X0 Y0 X1 Y1 [right]
//                        the left button (or the right one) pressed at X0
//                        Y0, the pointer moved to X1 Y1 in steps with the
//                        button held, released
// Each may end with "ctrl" and/or "shift": the modifier is held throughout,
// pressed and released as real key input (the program reads the keys'
// state, not only its messages) and named in the mouse messages' MK_ flags.
// Exits 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace {

// The visible window titled "Zq" (the program has hidden ones too).
BOOL CALLBACK FindVisible (HWND window, LPARAM param) {
    wchar_t title[8];
    if (IsWindowVisible(window) && GetWindowTextW(window, title, 8) && !wcscmp(title, L"Zq")) {
        *reinterpret_cast<HWND *>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// Presses or releases a modifier as the keyboard would: the key's state
// changes for every program (SendInput), and the window gets its key
// message (posted as well: the input goes to whichever window the window
// system holds the focus in, which need not be this one).
void Modifier (HWND window, WORD vk, bool down) {
    const LPARAM scan = (LPARAM)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16;
    if (!down)
        PostMessageW(window, WM_KEYUP, vk, scan | 1 | (1u << 30) | (1u << 31));
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = (WORD)(scan >> 16);
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof(in));
    if (down)
        PostMessageW(window, WM_KEYDOWN, vk, scan | 1);
    Sleep(50);
}

// The visible top-level window whose title is Find::title.
struct Find {
    const wchar_t * title;
    HWND window;
};

BOOL CALLBACK FindTitled (HWND window, LPARAM param) {
    Find * find = reinterpret_cast<Find *>(param);
    wchar_t title[128];
    if (IsWindowVisible(window) && GetWindowTextW(window, title, 128) && !wcscmp(title, find->title)) {
        find->window = window;
        return FALSE;
    }
    return TRUE;
}

// Puts the real pointer at AT (screen coordinates). A motion a window had
// not yet taken from an earlier move can put the pointer back where that
// move left it, or the server can refuse the warp while another client
// holds the pointer: the pointer is set again until it stays where it was
// sent. False when it would not stay.
bool PointerTo (POINT at) {
    int steady = 0;
    for (int tries = 0; tries < 100 && steady < 3; ++tries) {
        POINT now = {};
        if (GetCursorPos(&now) && now.x == at.x && now.y == at.y) {
            ++steady;
        } else {
            steady = 0;
            SetCursorPos(at.x, at.y);
        }
        Sleep(30);
    }
    if (steady < 3) {
        fprintf(stderr, "uipost: the pointer did not stay at %ld, %ld\n", at.x, at.y);
        return false;
    }
    return true;
}

} // namespace

int wmain (int argc, wchar_t ** argv) {
    HWND window = nullptr;
    if (argc >= 4 && !wcscmp(argv[1], L"button")) {
        Find find = { argv[2], nullptr };
        EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&find));
        const HWND button = find.window ? FindWindowExW(find.window, nullptr, L"Button", argv[3]) : nullptr;
        if (!button) {
            fprintf(stderr, "uipost: no window \"%ls\" with a button \"%ls\"\n", argv[2], argv[3]);
            return 1;
        }
        PostMessageW(button, BM_CLICK, 0, 0);
        return 0;
    }
    if (argc >= 2 && !wcscmp(argv[1], L"park")) {
        const POINT corner = { GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1 };
        return PointerTo(corner) ? 0 : 1;
    }
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&window));
    if (!window || argc < 3) {
        fprintf(stderr, "uipost: no window \"Zq\" or no command\n");
        return 1;
    }
    // The program takes input while it is the active application.
    SetForegroundWindow(window);
    PostMessageW(window, WM_ACTIVATEAPP, TRUE, 0);
    PostMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    PostMessageW(window, WM_SETFOCUS, 0, 0);
    Sleep(50);
    // Trailing modifiers, held for the whole command.
    bool ctrl = false, shift = false;
    while (argc > 3) {
        if (!wcscmp(argv[argc - 1], L"ctrl"))
            ctrl = true;
        else if (!wcscmp(argv[argc - 1], L"shift"))
            shift = true;
        else
            break;
        --argc;
    }
    const WPARAM mk = (ctrl ? MK_CONTROL : 0) | (shift ? MK_SHIFT : 0);
    if (ctrl)
        Modifier(window, VK_CONTROL, true);
    if (shift)
        Modifier(window, VK_SHIFT, true);
    const int result = [&] {
        if (!wcscmp(argv[1], L"type")) {
            for (const wchar_t * p = argv[2]; *p; ++p) {
                // A character comes while a key is held; the key is one that
                // makes no character of its own (the program translates key
                // messages into characters).
                const UINT vk = VK_F24;
                const LPARAM scan = (LPARAM)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16;
                PostMessageW(window, WM_KEYDOWN, vk, scan | 1);
                PostMessageW(window, WM_CHAR, (WPARAM)*p, scan | 1);
                Sleep(30);
                PostMessageW(window, WM_KEYUP, vk, scan | 1 | (1u << 30) | (1u << 31));
                Sleep(30);
            }
        } else if (!wcscmp(argv[1], L"key")) {
            const UINT vk = (UINT)wcstoul(argv[2], nullptr, 0);
            const LPARAM scan = (LPARAM)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16;
            // A hold of its own length: a number after the key.
            const DWORD held = argc >= 4 && iswdigit(argv[3][0]) ? (DWORD)wcstoul(argv[3], nullptr, 10) : 50;
            PostMessageW(window, WM_KEYDOWN, vk, scan | 1);
            Sleep(held);
            PostMessageW(window, WM_KEYUP, vk, scan | 1 | (1u << 30) | (1u << 31));
            // The key's messages are taken before the modifier goes up.
            Sleep(100);
        } else if (!wcscmp(argv[1], L"click") && argc >= 4) {
            const int x = _wtoi(argv[2]), y = _wtoi(argv[3]);
            const LPARAM at = MAKELPARAM(x, y);
            PostMessageW(window, WM_MOUSEMOVE, mk, at);
            Sleep(50);
            PostMessageW(window, WM_LBUTTONDOWN, mk | MK_LBUTTON, at);
            Sleep(50);
            PostMessageW(window, WM_LBUTTONUP, mk, at);
        } else if (!wcscmp(argv[1], L"dblclick") && argc >= 4) {
            const LPARAM at = MAKELPARAM(_wtoi(argv[2]), _wtoi(argv[3]));
            PostMessageW(window, WM_MOUSEMOVE, mk, at);
            Sleep(50);
            PostMessageW(window, WM_LBUTTONDOWN, mk | MK_LBUTTON, at);
            PostMessageW(window, WM_LBUTTONUP, mk, at);
            Sleep(50);
            PostMessageW(window, WM_LBUTTONDBLCLK, mk | MK_LBUTTON, at);
            PostMessageW(window, WM_LBUTTONUP, mk, at);
        } else if (!wcscmp(argv[1], L"drag") && argc >= 6) {
            const int x0 = _wtoi(argv[2]), y0 = _wtoi(argv[3]);
            const int x1 = _wtoi(argv[4]), y1 = _wtoi(argv[5]);
            const bool right = argc >= 7 && !wcscmp(argv[6], L"right");
            const WPARAM held = right ? MK_RBUTTON : MK_LBUTTON;
            PostMessageW(window, WM_MOUSEMOVE, mk, MAKELPARAM(x0, y0));
            Sleep(50);
            PostMessageW(window, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, mk | held, MAKELPARAM(x0, y0));
            Sleep(50);
            // In steps, as a hand moves: a drag begins once the pointer has
            // left the press's few pixels.
            const int steps = 10;
            for (int i = 1; i <= steps; ++i) {
                const int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
                PostMessageW(window, WM_MOUSEMOVE, mk | held, MAKELPARAM(x, y));
                Sleep(30);
            }
            Sleep(50);
            PostMessageW(window, right ? WM_RBUTTONUP : WM_LBUTTONUP, mk, MAKELPARAM(x1, y1));
        } else if (!wcscmp(argv[1], L"move") && argc >= 4) {
            // The real pointer too: a program started later reads it.
            POINT at = { _wtoi(argv[2]), _wtoi(argv[3]) };
            const LPARAM client = MAKELPARAM(at.x, at.y);
            ClientToScreen(window, &at);
            const bool stayed = PointerTo(at);
            PostMessageW(window, WM_MOUSEMOVE, mk, client);
            if (!stayed)
                return 1;
        } else {
            fprintf(stderr, "uipost: unknown command\n");
            return 1;
        }
        return 0;
    }();
    // The window takes the posted messages before the modifier goes up.
    if (ctrl || shift)
        Sleep(100);
    if (shift)
        Modifier(window, VK_SHIFT, false);
    if (ctrl)
        Modifier(window, VK_CONTROL, false);
    return result;
}
