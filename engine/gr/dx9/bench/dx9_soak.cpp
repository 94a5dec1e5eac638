// A long run of the Direct3D back end and the sockets together: frames are
// cleared, captured now and then and presented; every 20 s the device is
// lost through the device hook (a Present that loses it, then a while of
// "lost" answers) and comes back through its reset; a socket sends to a
// loopback server that stops reading for a minute, so that the send buffer
// reaches its bound and the connection ends and is made again. Prints the
// process's private bytes every 20 s and a summary; exits 1 on a failure
// it sees. Not run by ctest: tools/soak.sh runs it.
//
//   ZQ_BUILD=build bash -c 'source tools/wineenv.sh; wine build/bin/dx9_soak.exe [seconds [loss period s [sockets [captures]]]]'
//   ... dx9_soak.exe seconds raw
//
// A loss period of 0 loses no device, sockets 0 opens none, captures 0
// takes none: the figures of each part alone. "raw" clears and presents a
// device of the platform's own with no back end at all, the baseline of
// what the platform's driver itself holds over time.
#include "base/os/win32/exe/exeaddr.h"
#include "base/os/win32/exe/exesocket.h"
#include "engine/gr/dx9/dx9local.h"
#include "engine/gr/dx9/test/dx9hook.h"
#include "engine/gr/dx9/test/dx9standin.h"

#include <winsock2.h>

#include <windows.h>

#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t SLOT = 0;
constexpr unsigned W = 320;
constexpr unsigned H = 240;
// A number of "lost" answers from TestCooperativeLevel, not a time.
constexpr unsigned LOST_FRAMES = 30;
constexpr unsigned REPORT_PERIOD_MS = 20000;
// The server stops reading from 60,000 ms up to, but not including, 120,000 ms. A run of a minute
// or less never gets there.
constexpr unsigned STALL_FROM_MS = 60000;
constexpr unsigned STALL_MS = 60000;

// Takes fixed-size commands only, as the size comes from the static type.
template <class T>
int Send (const T & cmd) {
    return IDx9DdiExecute(SLOT, sizeof(cmd), &cmd);
}

// The process's committed bytes; Wine leaves the private count at 0, so
// the commit charge stands in when it does.
size_t PrivateBytes () {
    // The larger structure is passed through a pointer to the smaller one; cb tells the call which
    // of the two it has to fill.
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&counters), sizeof(counters));
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

size_t WorkingSetBytes () {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.WorkingSetSize;
}

// Throws the pixels away; a capture command needs somewhere to deliver them, and only the taking
// of it is under test.
void Capture (void *, uint32_t, const GrDims *, const void *, uint32_t, const GrDims *, unsigned) {
}

// The loopback server: accepts one connection at a time and reads it,
// except while it is told to stall.
struct Server {
    // The listener and port are set by Start before the thread exists and can be plain. The
    // atomics are shared while it runs: the main loop writes the two flags, and Run writes the two
    // counters.
    SOCKET listener = INVALID_SOCKET;
    unsigned short port = 0;
    std::atomic<bool> stalled{ false };
    std::atomic<bool> stop{ false };
    std::atomic<uint64_t> received{ 0 };
    std::atomic<unsigned> accepted{ 0 };

    // Needs Winsock started. The port is left at 0 in the address, so the system picks a free one,
    // and getsockname reads back which it was for Connect to use.
    bool Start () {
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) || listen(listener, 4))
            return false;
        int len = sizeof(addr);
        getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
        port = ntohs(addr.sin_port);
        return true;
    }

    // The body of the server thread. Each round waits at most 50 ms in select, so a change of
    // either flag is noticed soon even when no traffic comes. It closes all its sockets itself on
    // the way out.
    void Run () {
        std::vector<SOCKET> clients;
        char buffer[65536];
        while (!stop) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(listener, &set);
            // While stalled, the clients are left out of the set and nothing is read from them.
            // Their data piles up in the socket buffers until the sender is held back. The
            // listener stays in, so new connections are still accepted.
            if (!stalled)
                for (SOCKET s : clients)
                    FD_SET(s, &set);
            timeval wait = { 0, 50000 };
            // A timeout answers 0 and goes back to test the stop flag.
            if (select(0, &set, nullptr, nullptr, &wait) <= 0)
                continue;
            if (FD_ISSET(listener, &set)) {
                // The new client is not in this round's set, so the loop below passes over it and
                // it is first read in a later round.
                clients.push_back(accept(listener, nullptr, nullptr));
                ++accepted;
            }
            // The index moves on only when a client is kept, because erasing one shifts the next
            // into its place.
            for (size_t i = 0; i < clients.size();) {
                if (!FD_ISSET(clients[i], &set)) {
                    ++i;
                    continue;
                }
                int n = recv(clients[i], buffer, sizeof(buffer), 0);
                // Zero is the peer's orderly close and a negative answer an error; both end the
                // client.
                if (n <= 0) {
                    closesocket(clients[i]);
                    clients.erase(clients.begin() + (ptrdiff_t)i);
                    continue;
                }
                received += (uint64_t)n;
                ++i;
            }
        }
        for (SOCKET s : clients)
            closesocket(s);
        closesocket(listener);
    }
};

// The connected socket, or null. Notify writes it and the main loop reads it.
std::atomic<ExeSocket *> s_sock{ nullptr };
// True from just before SocketConnect until the attempt succeeds or fails. The main loop connects
// only when this is false and s_sock is null, which keeps it to one connection at a time.
std::atomic<bool> s_connecting{ false };
std::atomic<unsigned> s_disconnects{ 0 };

// Follows a connection through its life and passes its state to the main loop through the atomics
// above.
unsigned Notify (ExeSocket * sock, unsigned code, void * info, uintptr_t *) {
    if (code == NOTIFY_SOCKET_CONNECTED) {
        // The socket is published before the flag is dropped. The other way round, the main loop
        // could find neither set and start a second connection.
        s_sock = sock;
        s_connecting = false;
    } else if (code == NOTIFY_SOCKET_CONNECT_FAILED) {
        s_connecting = false;
    } else if (code == NOTIFY_SOCKET_DATA) {
        // Everything received is marked as consumed, as the content doesn't matter here.
        static_cast<SocketDataInfo *>(info)->consumed = static_cast<SocketDataInfo *>(info)->bytes;
    } else if (code == NOTIFY_SOCKET_DISCONNECTED) {
        ++s_disconnects;
        // Cleared before the close, so that a load made after it finds null and the main loop
        // makes a new connection.
        s_sock = nullptr;
        SocketClose(sock);
    }
    return 1;
}

void Connect (unsigned short port) {
    ExeAddr addr = {};
    addr.family = EXE_ADDR_FAMILY_IPV4;
    addr.address = htonl(INADDR_LOOPBACK);
    ExeAddrSetPort(port, &addr);
    unsigned id = 0;
    // Set before the call, since a notification that clears it could come before SocketConnect
    // returns.
    s_connecting = true;
    const unsigned error = SocketConnect(&id, addr, Notify, 0, 0, nullptr, 0, 0, 0, 0, 0);
    // WSAEWOULDBLOCK means the attempt is under way and Notify will report its end. After any
    // other error the flag is dropped here, and the next frame tries again.
    if (error && error != WSAEWOULDBLOCK)
        s_connecting = false;
}

// Clear and present on a bare device for the given time, printing the
// same figures: what the driver alone does to the process's memory.
int RunRaw (unsigned seconds) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Dx9SoakRaw";
    RegisterClassW(&wc);
    HWND wnd = CreateWindowW(wc.lpszClassName, L"raw", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, W, H, nullptr, nullptr, wc.hInstance, nullptr);
    using FCreate = IDirect3D9 *(WINAPI *)(UINT);
    HMODULE module = LoadLibraryW(L"d3d9.dll");
    // A missing library or entry point leaves a null pointer that is carried on to d3d, so the one
    // test below covers every step.
    const FCreate create = module ? reinterpret_cast<FCreate>(reinterpret_cast<void *>(GetProcAddress(module, "Direct3DCreate9"))) : nullptr;
    IDirect3D9 * d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (!wnd || !d3d) {
        printf("no window or no Direct3D\n");
        return 1;
    }
    D3DPRESENT_PARAMETERS pp = {};
    // In windowed mode an unknown format takes the desktop's, and the sizes left at 0 take the
    // window's client area.
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.hDeviceWindow = wnd;
    IDirect3DDevice9 * device = nullptr;
    const HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, wnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device);
    if (FAILED(hr)) {
        printf("CreateDevice failed: 0x%08lx\n", (unsigned long)hr);
        d3d->Release();
        return 1;
    }
    const DWORD start = GetTickCount();
    DWORD nextReport = 0;
    unsigned frames = 0;
    size_t first = 0;
    for (;;) {
        // Unsigned subtraction gives the right elapsed time even if the tick count wraps during
        // the run.
        const DWORD now = GetTickCount() - start;
        if (now >= seconds * 1000)
            break;
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | (frames * 2654435761u >> 8), 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        ++frames;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (now >= nextReport) {
            // The first report comes with the first frame, and the next ones fall due at 20,000
            // ms, 40,000 ms and so on, however late each was printed.
            nextReport += REPORT_PERIOD_MS;
            const size_t bytes = PrivateBytes();
            first = first ? first : bytes;
            printf("%4u s: %u frames, private %u KB, working set %u KB\n", (unsigned)(now / 1000), frames, (unsigned)(bytes >> 10), (unsigned)(WorkingSetBytes() >> 10));
            fflush(stdout);
        }
        // Holds the loop to some 66 frames a second at most, so memory is watched over time and
        // not under full load.
        Sleep(15);
    }
    printf("summary: %u frames, private at the first report %u KB, at the end %u KB\n", frames, (unsigned)(first >> 10), (unsigned)(PrivateBytes() >> 10));
    device->Release();
    d3d->Release();
    DestroyWindow(wnd);
    return 0;
}

} // namespace

int main (int argc, char ** argv) {
    const unsigned seconds = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 10) : 600;
    // The word "raw" parses as 0 here, which has no effect because the next line returns before
    // the period is used.
    const unsigned lossPeriodMs = (argc > 2 ? (unsigned)strtoul(argv[2], nullptr, 10) : 20) * 1000;
    if (argc > 2 && !strcmp(argv[2], "raw"))
        return RunRaw(seconds);
    // Any number but 0 switches the part on. A word such as "yes" parses as 0 and switches it off.
    const bool sockets = argc > 3 ? strtoul(argv[3], nullptr, 10) != 0 : true;
    const bool takeCaptures = argc > 4 ? strtoul(argv[4], nullptr, 10) != 0 : true;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    Server server;
    if (!server.Start()) {
        printf("no loopback server\n");
        return 1;
    }
    // The thread works on the local server by reference, so it has to be joined before main leaves
    // this scope.
    std::thread serverThread([&] { server.Run(); });

    Dx9StandinReset();
    for (unsigned m = 0; m < 3; ++m) {
        Dx9StandinSetMetric(m, 10, W);
        Dx9StandinSetMetric(m, 11, H);
    }
    DdiCmdCreateContext create{ { sizeof(DdiCmdCreateContext), DDI_CMD_CREATE_CONTEXT }, 0, Dx9StandinCallbacks() };
    DdiCmdWord apply{ { sizeof(DdiCmdWord), DDI_CMD_APPLY_STATE }, 0x80 | 0x2000 };
    // The tests run from left to right: the context is made, then the state applied, and only then
    // is the device looked for.
    if (Send(create) != DDI_OK || Send(apply) != DDI_OK || !IDxContextGet(SLOT)->device) {
        printf("no device\n");
        return 1;
    }
    DxContext * context = IDxContextGet(SLOT);

    const DWORD start = GetTickCount();
    // With a period of 0 the first loss is put about 49 days away, out of reach of an ordinary
    // run.
    DWORD nextLoss = lossPeriodMs ? lossPeriodMs : 0xFFFFFFFF, nextReport = 0;
    unsigned frames = 0, losses = 0, recoveries = 0, captures = 0, failedCaptures = 0;
    // Memory is judged from the first recovery on, so that what the first reset brings in counts
    // as part of the base.
    size_t afterFirstLoss = 0, most = 0;
    bool wasLost = false;
    std::vector<char> chunk(4096, 'z');
    uint64_t sent = 0;
    for (;;) {
        const DWORD now = GetTickCount() - start;
        if (now >= seconds * 1000)
            break;
        server.stalled = now >= STALL_FROM_MS && now < STALL_FROM_MS + STALL_MS;
        if (sockets && !s_sock && !s_connecting)
            Connect(server.port);
        // The pointer is loaded once, so the one tested is the one used. Up to four chunks, 16 KB,
        // go out per frame, and only those SocketSend accepts are counted.
        if (ExeSocket * sock = s_sock.load())
            for (unsigned i = 0; i < 4; ++i)
                if (SocketSend(sock, chunk.data(), (unsigned)chunk.size()))
                    sent += chunk.size();

        // A loss that falls due while the device is still lost waits until it is back. The due
        // time moves on by whole periods, so a late loss doesn't shift the ones after it.
        if (context->device && !context->devLost && now >= nextLoss) {
            nextLoss += lossPeriodMs;
            // Installed anew for each loss, on the device the context holds at that moment.
            Dx9HookInstall(context->device);
            Dx9HookClear();
            // One failed Present starts the outage, and the "lost" answers that follow keep the
            // device from coming back at once.
            Dx9HookFail(Dx9HookFailable::PRESENT, D3DERR_DEVICELOST, 1);
            Dx9HookFail(Dx9HookFailable::TEST_COOPERATIVE_LEVEL, D3DERR_DEVICELOST, LOST_FRAMES);
            ++losses;
        }
        DdiCmdClear clear{ { sizeof(DdiCmdClear), DDI_CMD_CLEAR }, 3, 0xFF000000u | (frames * 2654435761u >> 8) };
        Send(clear);
        // Frames 0, 300, 600 and so on. A capture that isn't taken is counted for the summary and
        // doesn't end the run.
        if (takeCaptures && frames % 300 == 0) {
            DdiCmdCapture capture{ { sizeof(DdiCmdCapture), DDI_CMD_CAPTURE }, Capture, GR_FORMAT_ARGB8888, 0, 0, nullptr };
            ++captures;
            if (IDxCmdCapture(context, capture) != DDI_OK)
                ++failedCaptures;
        }
        DdiCmdWord present{ { sizeof(DdiCmdWord), DDI_CMD_PRESENT }, 0 };
        Send(present);
        ++frames;
        // A recovery is the change from lost after the last frame to not lost after this one, so
        // each outage counts once however many frames it lasts.
        if (wasLost && !context->devLost) {
            ++recoveries;
            if (recoveries == 1)
                afterFirstLoss = PrivateBytes();
        }
        wasLost = context->devLost != 0;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (now >= nextReport) {
            nextReport += REPORT_PERIOD_MS;
            const size_t bytes = PrivateBytes();
            if (recoveries)
                most = bytes > most ? bytes : most;
            printf("%4u s: %u frames, %u losses, %u recoveries, private %u KB, working set %u KB, sent %u MB, received %u MB, %u connections, %u ended%s\n", (unsigned)(now / 1000), frames, losses, recoveries, (unsigned)(bytes >> 10), (unsigned)(WorkingSetBytes() >> 10), (unsigned)(sent >> 20), (unsigned)(server.received.load() >> 20), server.accepted.load(), s_disconnects.load(), server.stalled ? " (server stalled)" : "");
            fflush(stdout);
        }
        Sleep(15);
    }
    // The hook comes off before the context and its device are destroyed.
    Dx9HookRemove();
    if (ExeSocket * sock = s_sock.load())
        SocketDisconnect(sock, true);
    // Gives the disconnect half a second to reach Notify and the server while the server thread is
    // still running.
    Sleep(500);
    server.stop = true;
    serverThread.join();
    // Taken before the context is destroyed, so the figure includes what the back end still holds.
    const size_t end = PrivateBytes();
    printf("summary: %u frames, %u losses, %u recoveries, %u captures (%u not taken while lost), private after the first loss %u KB, highest since %u KB, at the end %u KB; %u connections ended at the send bound or by the server\n", frames, losses, recoveries, captures, failedCaptures, (unsigned)(afterFirstLoss >> 10), (unsigned)(most >> 10), (unsigned)(end >> 10), s_disconnects.load());
    GrDdiCommand destroy{ sizeof(GrDdiCommand), DDI_CMD_DESTROY_CONTEXT };
    Send(destroy);
    // The last loss may still be open when time runs out, so one recovery may be missing: 29
    // losses pass with 28 recoveries and fail with 27. A run with a loss period must also see at
    // least one loss, so 10 s with a period of 20 s exits 1. The memory figures and the capture
    // count have no part in the result.
    const bool ok = recoveries + 1 >= losses && (losses || !lossPeriodMs);
    return ok ? 0 : 1;
}
