// Simple GDI windows, the program folder and the application title.
#include "base/os/win32/oswindow.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>

#include "base/os/win32/osfile.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/ossysteminfo.h"
#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

namespace {

const wchar_t CLASS_NAME[] = L"Halvorik_Dialog_Class";
constexpr unsigned FONT_GROWTH = 32;
constexpr UINT_PTR TIMER_ID = 1;

struct WindowFont {
    HFONT font;
    unsigned height;
};

struct WindowEntry {
    HBITMAP bitmap;
    uint8_t * bits;
    TArray<WindowFont> * fonts;
    HDC memDc;
    OsWindow * owner;
    unsigned width;
    unsigned height;
    HWND window;
};

TArray<WindowEntry> s_windows;
TArray<unsigned> s_freeIndexes;
unsigned s_liveEntries;
HWND s_current;

wchar_t s_programPath[OS_PATH_CHARS];
char s_appTitle[256] = "The application";
unsigned s_appTitleFlag;

FOsWindowLocaleProc s_localeProc;

bool AnsiOnly () {
    return (GetVersion() & 0x80000000) != 0;
}

void GetLocale (unsigned * codePageIndex, unsigned * language) {
    if (s_localeProc) {
        s_localeProc(codePageIndex, language);
        return;
    }
    *codePageIndex = OsGetCodePageIndex();
    *language = OsGetDefaultLanguage();
}

// Japanese, Korean, traditional and simplified Chinese with their own code
// pages: text wraps at any character there.
bool IsCjkEnvironment () {
    unsigned codePage, language;
    GetLocale(&codePage, &language);
    return (codePage == 5 && language == 8) || (codePage == 2 && language == 1) || (codePage == 3 && language == 6) || (codePage == 4 && language == 7);
}

WindowEntry * EntryOf (const OsWindow * owner) {
    ASSERT(owner);
    ASSERT(owner->m_index < s_windows.Count());
    return &s_windows[owner->m_index];
}

WindowEntry * EntryOfWindow (HWND window) {
    unsigned index = (unsigned)GetWindowLongPtrW(window, GWLP_USERDATA);
    if (!index || index > s_windows.Count())
        return nullptr;
    return &s_windows[index - 1];
}

const WindowFont * FontOf (const WindowEntry * entry, unsigned font) {
    if (!entry->fonts || font >= entry->fonts->Count())
        return nullptr;
    return &(*entry->fonts)[font];
}

void PaintEntry (unsigned index, HDC dc) {
    WindowEntry * entry = &s_windows[index];
    if (entry->memDc)
        return;
    entry->memDc = CreateCompatibleDC(dc);
    if (!entry->memDc)
        return;
    if (!entry->bitmap) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = (LONG)entry->width;
        info.bmiHeader.biHeight = -(LONG)entry->height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void * bits = nullptr;
        entry->bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        entry->bits = (uint8_t *)bits;
    }
    if (entry->bitmap && entry->bits) {
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        uint8_t * p = entry->bits;
        for (unsigned n = entry->width * entry->height; n; --n, p += 3) {
            p[0] = GetBValue(face);
            p[1] = GetGValue(face);
            p[2] = GetRValue(face);
        }
        HGDIOBJ old = SelectObject(entry->memDc, entry->bitmap);
        GdiFlush();
        entry->owner->Paint(entry->bits, entry->width);
        // The owner's paint may have added fonts or windows: look again.
        entry = &s_windows[index];
        GdiFlush();
        BitBlt(dc, 0, 0, (int)entry->width, (int)entry->height, entry->memDc, 0, 0, SRCCOPY);
        SelectObject(entry->memDc, old);
    }
    DeleteDC(entry->memDc);
    entry->memDc = nullptr;
}

LRESULT CALLBACK WindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto * create = (const CREATESTRUCTW *)lParam;
        SetWindowLongPtrW(window, GWLP_USERDATA, (LONG_PTR)create->lpCreateParams + 1);
        if (WindowEntry * e = EntryOfWindow(window))
            e->window = window;
    }
    WindowEntry * entry = EntryOfWindow(window);
    unsigned index = entry ? (unsigned)(entry - s_windows.Ptr()) : 0;

    switch (message) {
        case WM_CREATE:
            s_current = window;
            break;

        case WM_DESTROY:
            if (entry)
                entry->window = nullptr;
            if (s_current == window)
                s_current = nullptr;
            break;

        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            if (entry && entry->owner)
                PaintEntry(index, dc);
            EndPaint(window, &ps);
            return 0;
        }

        case WM_ACTIVATEAPP:
            SetPriorityClass(GetCurrentProcess(), wParam ? NORMAL_PRIORITY_CLASS : IDLE_PRIORITY_CLASS);
            break;

        case WM_SYSCOMMAND:
            // Alt or F10 would open the system menu and stall the window.
            if ((wParam & 0xFFF0) == SC_KEYMENU)
                return 0;
            break;

        case WM_LBUTTONDOWN:
            SetCapture(window);
            break;

        case WM_LBUTTONUP:
            ReleaseCapture();
            break;
    }

    OsRawMsg raw = { window, message, wParam, lParam, 0 };
    OsInputMsg input;
    if (OsInputTranslate(raw, &input)) {
        entry = EntryOfWindow(window);
        if (entry && entry->owner)
            entry->owner->Input(input);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WindowStyle (bool closeBox) {
    return WS_VISIBLE | WS_CAPTION | WS_MINIMIZEBOX | (closeBox ? WS_SYSMENU : 0);
}

} // namespace

//===========================================================================
OsWindow::~OsWindow() {
    if (m_index != (unsigned)-1)
        OsWindowDestroy(this);
}

OsWindow * OsWindowCreate (OsWindow * owner, const wchar_t title[], unsigned width, unsigned height, bool closeBox) {
    ASSERT(owner);
    unsigned index;
    if (s_freeIndexes.Count())
        index = s_freeIndexes.ArrayPop();
    else {
        index = s_windows.Count();
        s_windows.ArraySetCount(index + 1);
    }
    ++s_liveEntries;
    owner->m_index = index;
    WindowEntry * entry = &s_windows[index];
    MemZero(entry, sizeof(*entry));
    entry->owner = owner;
    entry->width = (width + 3) & ~3u;
    entry->height = (height + 3) & ~3u;

    DWORD style = WindowStyle(closeBox);
    RECT rect = { 0, 0, (LONG)entry->width, (LONG)entry->height };
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    OffsetRect(&rect, (screenW - (int)entry->width) / 2, (screenH - (int)entry->height) / 2);
    AdjustWindowRect(&rect, style, FALSE);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!wc.hIcon)
        wc.hIcon = LoadIconW(nullptr, (LPCWSTR)IDI_WINLOGO);
    wc.lpszClassName = CLASS_NAME;
    RegisterClassW(&wc); // fails harmlessly when the class exists

    HWND window = CreateWindowExW(0, CLASS_NAME, title, style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, (void *)(uintptr_t)index);
    s_windows[index].window = window;
    return owner;
}

void OsWindowDestroy (OsWindow * owner) {
    WindowEntry * data = EntryOf(owner);
    ASSERT(!data->memDc);
    if (data->bitmap)
        DeleteObject(data->bitmap);
    if (data->fonts) {
        for (const WindowFont & f : *data->fonts) {
            if (f.font != (HFONT)GetStockObject(DEFAULT_GUI_FONT))
                DeleteObject(f.font);
        }
        delete data->fonts;
    }
    data->bitmap = nullptr;
    data->bits = nullptr;
    data->fonts = nullptr;
    HWND window = data->window;
    if (window) {
        // The procedure must not reach the owner while it goes away.
        data->owner = nullptr;
        DestroyWindow(window);
        data = EntryOf(owner);
    }
    data->owner = nullptr;
    data->window = nullptr;
    s_freeIndexes.ArrayAdd(owner->m_index);
    owner->m_index = (unsigned)-1;
    if (!--s_liveEntries) {
        s_windows.ArraySetAlloc(0, 0);
        s_freeIndexes.ArraySetAlloc(0, 0);
    }
}

bool OsWindowClose (OsWindow * owner) {
    WindowEntry * entry = EntryOf(owner);
    if (!entry->window)
        return false;
    return DestroyWindow(entry->window) != 0;
}

unsigned OsWindowPumpMessages (bool wait) {
    bool any = false;
    for (const WindowEntry & e : s_windows)
        any |= e.window != nullptr;
    if (!any)
        return 0;

    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        for (unsigned i = 0; i < s_windows.Count(); ++i) {
            if (s_windows[i].owner && s_windows[i].window)
                s_windows[i].owner->Idle();
        }
        if (!wait)
            return 1;
    }
    if (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 1;
}

unsigned OsWindowRedraw (OsWindow * owner) {
    WindowEntry * entry = EntryOf(owner);
    if (!entry->window)
        return owner->m_index + 1;
    HWND window = entry->window;
    HDC dc = GetDC(window);
    if (dc) {
        PaintEntry(owner->m_index, dc);
        ReleaseDC(window, dc);
    }
    return 0;
}

unsigned OsWindowGetWidth (const OsWindow * owner) {
    return EntryOf(owner)->width;
}

unsigned OsWindowGetHeight (const OsWindow * owner) {
    return EntryOf(owner)->height;
}

HWND__ * OsWindowGetHandle (const OsWindow * owner) {
    return EntryOf(owner)->window;
}

//===========================================================================
unsigned OsWindowSetFont (OsWindow * owner, int height, bool bold, bool underline) {
    WindowEntry * entry = EntryOf(owner);
    int weight = bold ? FW_BOLD : FW_NORMAL;
    unsigned absHeight = (unsigned)std::abs(height);
    HFONT font = nullptr;
    if (AnsiOnly()) {
        HFONT stock = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        LOGFONTW lf;
        if (GetObjectW(stock, sizeof(lf), &lf)) {
            lf.lfHeight = height;
            lf.lfWeight = weight;
            lf.lfUnderline = underline;
            font = CreateFontIndirectW(&lf);
        }
        if (!font)
            font = stock;
    } else {
        font = CreateFontW(height, 0, 0, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, absHeight < 21 ? L"MS Shell Dlg" : nullptr);
    }
    if (!entry->fonts)
        entry->fonts = new TArray<WindowFont>(FONT_GROWTH);
    return entry->fonts->ArrayAdd({ font, absHeight });
}

unsigned OsWindowGetFontHeight (const OsWindow * owner, unsigned font) {
    const WindowFont * f = FontOf(EntryOf(owner), font);
    return f ? f->height : 0;
}

unsigned OsWindowGetFontSizeClass (const OsWindow * owner, unsigned font) {
    unsigned codePage, language;
    GetLocale(&codePage, &language);
    if (!codePage || !language)
        return 0;
    unsigned height = OsWindowGetFontHeight(owner, font);
    if (height <= 11)
        return 1;
    if (height <= 17)
        return 2;
    return 3;
}

void OsWindowDrawText (OsWindow * owner, unsigned font, const uint8_t colour[3], const OsWindowRect & rect, unsigned flags, const char text[], const char ** rest) {
    WindowEntry * entry = EntryOf(owner);
    const WindowFont * f = FontOf(entry, font);
    if (!entry->memDc || !f)
        return;
    HDC dc = entry->memDc;
    HGDIOBJ oldFont = SelectObject(dc, f->font);

    unsigned lineChars = 0;
    while (text[lineChars] && text[lineChars] != '\n' && text[lineChars] != '\r')
        ++lineChars;
    unsigned chars = lineChars;
    if ((flags & OSWINDOW_TEXT_WRAP) && chars) {
        int fit = 0;
        SIZE size;
        GetTextExtentExPointA(dc, text, (int)chars, rect.right - rect.left, &fit, nullptr, &size);
        if ((unsigned)fit < chars) {
            chars = (unsigned)fit;
            if (!IsCjkEnvironment()) {
                // Back to the last space after the first character, kept
                // with the drawn part.
                for (unsigned i = chars; i > 1; --i) {
                    if (text[i - 1] == ' ') {
                        chars = i;
                        break;
                    }
                }
            }
        }
    }

    SIZE extent = {};
    GetTextExtentPoint32A(dc, text, (int)chars, &extent);
    int x;
    UINT align;
    if (flags & OSWINDOW_TEXT_RIGHT) {
        x = rect.right;
        align = TA_RIGHT;
    } else if (flags & OSWINDOW_TEXT_CENTER) {
        x = (rect.left + rect.right) / 2;
        align = TA_CENTER;
    } else {
        x = rect.left;
        align = TA_LEFT;
    }
    int y;
    int rectHeight = rect.bottom - rect.top;
    if (flags & OSWINDOW_TEXT_BOTTOM) {
        y = rect.bottom;
        align |= TA_BOTTOM;
    } else if ((flags & OSWINDOW_TEXT_VCENTER) && (int)f->height < rectHeight) {
        y = rect.top + (rectHeight - (int)f->height) / 2;
        align |= TA_TOP;
    } else {
        y = rect.top;
        align |= TA_TOP;
    }
    SetTextAlign(dc, align);
    SetTextColor(dc, RGB(colour[2], colour[1], colour[0]));
    SetBkMode(dc, TRANSPARENT);
    RECT clip = { rect.left, rect.top, rect.right, rect.bottom };
    ExtTextOutA(dc, x, y, (flags & OSWINDOW_TEXT_WRAP) ? 0 : ETO_CLIPPED, &clip, text, chars, nullptr);
    SelectObject(dc, oldFont);

    if (rest) {
        const char * p = text + chars;
        while (*p == ' ')
            ++p;
        if (chars == lineChars || p == text + lineChars) {
            if (p[0] == '\r' && p[1] == '\n')
                p += 2;
            else if (p[0] == '\n' || p[0] == '\r')
                ++p;
        }
        *rest = p;
    }
}

unsigned OsWindowMeasureText (OsWindow * owner, unsigned font, const char text[]) {
    WindowEntry * entry = EntryOf(owner);
    const WindowFont * f = FontOf(entry, font);
    if (!entry->memDc || !f)
        return 0;
    HGDIOBJ old = SelectObject(entry->memDc, f->font);
    SIZE size = {};
    GetTextExtentPoint32A(entry->memDc, text, (int)strlen(text), &size);
    SelectObject(entry->memDc, old);
    return (unsigned)size.cx;
}

void OsWindowSetTimer (OsWindow * owner, unsigned periodMs) {
    WindowEntry * entry = EntryOf(owner);
    if (entry->window)
        SetTimer(entry->window, TIMER_ID, periodMs, nullptr);
}

void OsWindowKillTimer (OsWindow * owner) {
    WindowEntry * entry = EntryOf(owner);
    if (entry->window)
        KillTimer(entry->window, TIMER_ID);
}

HWND__ * OsWindowGetActive () {
    return s_current;
}

void OsWindowCenter (HWND__ * window) {
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return;
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    int x = (screenW - width) / 2;
    int y = (screenH - height) / 2;
    if (x < 0)
        x = 0;
    else if (x + width > screenW)
        x = screenW - width;
    if (y < 0)
        y = 0;
    else if (y + height > screenH)
        y = screenH - height;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OsWindowMinimize (HWND__ * window) {
    if (IsWindow(window) && !IsIconic(window))
        ShowWindow(window, SW_MINIMIZE);
}

void OsWindowShow (HWND__ * window) {
    if (IsWindow(window))
        ShowWindow(window, SW_RESTORE);
}

void OsWindowSetLocaleProc (FOsWindowLocaleProc proc) {
    s_localeProc = proc;
}

//===========================================================================
void OsSetAppTitle (const char title[], unsigned flag) {
    ASSERT(title);
    unsigned i = 0;
    for (; title[i] && i < sizeof(s_appTitle) - 1; ++i)
        s_appTitle[i] = title[i];
    s_appTitle[i] = 0;
    s_appTitleFlag = flag;
}

const char * OsGetAppTitle () {
    return s_appTitle;
}

unsigned OsGetAppTitleFlag () {
    return s_appTitleFlag;
}

void OsSetProgramPath (const wchar_t path[]) {
    ASSERT(path);
    if (s_programPath[0])
        return;
    unsigned i = 0;
    for (; path[i] && i < OS_PATH_CHARS - 1; ++i)
        s_programPath[i] = path[i];
    s_programPath[i] = 0;
    (void)PathCreateDirectory(s_programPath, PATH_CREATE_FLAG_SKIP_ROOT);
}

void OsGetProgramPath (unsigned chars, wchar_t dst[]) {
    ASSERT(dst);
    ASSERT(chars);
    if (!s_programPath[0]) {
        wchar_t program[OS_PATH_CHARS];
        PathGetProgramPath(program, OS_PATH_CHARS);
        *PathFindFileName(program) = 0;
        OsSetProgramPath(program);
    }
    unsigned i = 0;
    for (; s_programPath[i] && i < chars - 1; ++i)
        dst[i] = s_programPath[i];
    dst[i] = 0;
}

void OsRunMediaCenter () {
    if (!GetSystemMetrics(SM_MEDIACENTER))
        return;
    wchar_t path[OS_PATH_CHARS];
    DWORD len = ExpandEnvironmentStringsW(L"%SystemRoot%\\ehome\\ehshell.exe", path, OS_PATH_CHARS);
    if (!len || len > OS_PATH_CHARS || !OsFileExists(path))
        return;
    ShellExecuteW(nullptr, L"open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

void OsShowErrorMessage (const wchar_t caption[], const wchar_t text[]) {
    MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
