// The network diagnostics window and its checks.
#include "net/diaglib/win32/diag.h"

#include "base/rtl/log.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT MSG_LINES = WM_APP + 1;
constexpr int ID_TEXT = 1;
constexpr int ID_CLOSE = 2;
// The most addresses listed for one name.
constexpr unsigned ADDRESSES_MAX = 16;
constexpr DWORD LOOPBACK_TIMEOUT_MS = 2000;

struct Run {
    HWND window = nullptr;
    HWND text = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool written = true;
    bool closed = false;
    std::atomic<bool> stop{ false };
    std::mutex lock;
    std::vector<std::string> pending; // lines for the window
};

void Line (Run & run, const char format[], ...) __attribute__((format(ms_printf, 2, 3)));

void Line (Run & run, const char format[], ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n < 0)
        return;
    std::string text(line);
    text += "\r\n";
    if (run.file != INVALID_HANDLE_VALUE) {
        DWORD wrote = 0;
        if (!WriteFile(run.file, text.data(), (DWORD)text.size(), &wrote, nullptr) || wrote != text.size())
            run.written = false;
    }
    {
        std::lock_guard<std::mutex> guard(run.lock);
        run.pending.push_back(text);
    }
    PostMessageW(run.window, MSG_LINES, 0, 0);
}

void ListAddresses (Run & run, const char name[]) {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo * found = nullptr;
    const int error = getaddrinfo(name, nullptr, &hints, &found);
    if (error) {
        Line(run, "Look-up of '%s': failed (error %d)", name, error);
        return;
    }
    unsigned count = 0;
    for (const addrinfo * a = found; a && count < ADDRESSES_MAX; a = a->ai_next, ++count) {
        char text[INET6_ADDRSTRLEN] = "?";
        const void * where = a->ai_family == AF_INET6 ? (const void *)&((const sockaddr_in6 *)a->ai_addr)->sin6_addr : (const void *)&((const sockaddr_in *)a->ai_addr)->sin_addr;
        inet_ntop(a->ai_family, where, text, sizeof(text));
        Line(run, "Look-up of '%s': %s", name, text);
    }
    freeaddrinfo(found);
}

bool WaitSocket (SOCKET s, bool write) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait = { (long)(LOOPBACK_TIMEOUT_MS / 1000), (long)(LOOPBACK_TIMEOUT_MS % 1000) * 1000 };
    return select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &wait) == 1;
}

// A connection to a listener of its own on 127.0.0.1 and four bytes
// through it; the error, 0 for none.
int LoopbackRoundTrip () {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET server = INVALID_SOCKET;
    int error = 0;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    u_long nonBlocking = 1;
    char got[4] = {};
    if (listener == INVALID_SOCKET || client == INVALID_SOCKET || bind(listener, (sockaddr *)&addr, sizeof(addr)) || listen(listener, 1) || getsockname(listener, (sockaddr *)&addr, &len) || ioctlsocket(client, FIONBIO, &nonBlocking))
        error = WSAGetLastError();
    else if (connect(client, (sockaddr *)&addr, sizeof(addr)) && WSAGetLastError() != WSAEWOULDBLOCK)
        error = WSAGetLastError();
    else if (!WaitSocket(listener, false) || (server = accept(listener, nullptr, nullptr)) == INVALID_SOCKET)
        error = WSAETIMEDOUT;
    else if (!WaitSocket(client, true) || send(client, "ping", 4, 0) != 4)
        error = WSAGetLastError() ? WSAGetLastError() : WSAETIMEDOUT;
    else if (!WaitSocket(server, false) || recv(server, got, 4, 0) != 4 || memcmp(got, "ping", 4))
        error = WSAETIMEDOUT;
    for (SOCKET s : { server, client, listener }) {
        if (s != INVALID_SOCKET)
            closesocket(s);
    }
    return error;
}

void Check (Run & run) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    Line(run, "Network diagnostics, %04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    WSADATA wsa;
    const int started = WSAStartup(MAKEWORD(2, 2), &wsa);
    if (started) {
        Line(run, "Windows Sockets: not started (error %d)", started);
        Line(run, "%s", DIAG_LINE_FINISHED);
        return;
    }
    Line(run, "Windows Sockets: version %u.%u", LOBYTE(wsa.wVersion), HIBYTE(wsa.wVersion));
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1))
        Line(run, "Host name: unknown (error %d)", WSAGetLastError());
    else {
        Line(run, "Host name: %s", host);
        if (!run.stop)
            ListAddresses(run, host);
    }
    if (!run.stop)
        ListAddresses(run, "localhost");
    if (!run.stop) {
        const DWORD start = GetTickCount();
        const int error = LoopbackRoundTrip();
        if (error)
            Line(run, "Loopback TCP: failed (error %d)", error);
        else
            Line(run, "Loopback TCP: ok (%u ms)", (unsigned)(GetTickCount() - start));
    }
    WSACleanup();
    Line(run, "%s", DIAG_LINE_FINISHED);
}

void ShowPending (Run & run) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> guard(run.lock);
        lines.swap(run.pending);
    }
    for (const std::string & line : lines) {
        const int end = GetWindowTextLengthW(run.text);
        SendMessageW(run.text, EM_SETSEL, end, end);
        SendMessageA(run.text, EM_REPLACESEL, FALSE, (LPARAM)line.c_str());
    }
}

LRESULT CALLBACK WindowProc (HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    Run * run = reinterpret_cast<Run *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (msg) {
        case WM_NCCREATE:
            SetWindowLongPtrW(window, GWLP_USERDATA, (LONG_PTR) reinterpret_cast<CREATESTRUCTW *>(lparam)->lpCreateParams);
            break;
        case MSG_LINES:
            if (run)
                ShowPending(*run);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wparam) == ID_CLOSE || LOWORD(wparam) == IDCANCEL)
                DestroyWindow(window);
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            if (run)
                run->closed = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, msg, wparam, lparam);
}

bool Register (HINSTANCE instance) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = DIAG_WINDOW_CLASS;
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

const wchar_t * DiagGetLogFileName () {
    return DIAG_LOG_FILE_NAME;
}

bool DiagRunDialog (const wchar_t logPath[]) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!Register(instance)) {
        LogMsg(2, "Diag: the window class cannot be registered (error %u)", (unsigned)GetLastError());
        return false;
    }
    Run run;
    run.file = CreateFileW(logPath ? logPath : DIAG_LOG_FILE_NAME, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (run.file == INVALID_HANDLE_VALUE) {
        LogMsg(2, L"Diag: the log '%s' cannot be written (error %u)", logPath ? logPath : DIAG_LOG_FILE_NAME, (unsigned)GetLastError());
        run.written = false;
    }
    const HWND owner = GetActiveWindow();
    run.window = CreateWindowExW(WS_EX_DLGMODALFRAME, DIAG_WINDOW_CLASS, L"Network diagnostics", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 520, 360, owner, nullptr, instance, &run);
    if (!run.window) {
        LogMsg(2, "Diag: the window cannot be made (error %u)", (unsigned)GetLastError());
        if (run.file != INVALID_HANDLE_VALUE)
            CloseHandle(run.file);
        return false;
    }
    RECT client;
    GetClientRect(run.window, &client);
    run.text = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 8, 8, client.right - 16, client.bottom - 52, run.window, (HMENU)(INT_PTR)ID_TEXT, instance, nullptr);
    CreateWindowExW(0, L"BUTTON", L"Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, client.right - 96, client.bottom - 36, 88, 28, run.window, (HMENU)(INT_PTR)ID_CLOSE, instance, nullptr);
    if (owner)
        EnableWindow(owner, FALSE);
    std::thread worker([&run] { Check(run); });
    MSG msg;
    while (!run.closed) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT belongs to the caller's loop.
            if (got == 0)
                PostQuitMessage((int)msg.wParam);
            break;
        }
        if (!IsDialogMessageW(run.window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    run.stop = true;
    worker.join();
    if (owner) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    if (IsWindow(run.window))
        DestroyWindow(run.window);
    if (run.file != INVALID_HANDLE_VALUE && !CloseHandle(run.file))
        run.written = false;
    if (!run.written && run.file != INVALID_HANDLE_VALUE)
        LogMsg(2, "Diag: the log was not written whole");
    return run.written && run.file != INVALID_HANDLE_VALUE;
}
