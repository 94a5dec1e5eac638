// Sockets on the socket thread "W9xSock": Windows Sockets reports each
// socket's events to the thread's hidden window "IoSelectWindow", and the
// thread reads, writes and notifies.
//
// Locks: the table lock guards the socket table and the thread's state;
// each socket's own lock guards its command list and send buffer. The two
// are never held together: events look the object up under the table
// lock, leave it, then work under the socket lock.
#include "base/os/win32/exe/w9x/w9xsocket.h"

#include <windows.h>
#include <winsock2.h>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/array.h"
#include "base/rtl/err.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <atomic>
#include <new>

namespace {

constexpr uint32_t COMMAND_CONNECT = 0;
constexpr uint32_t COMMAND_SEND = 1;
constexpr unsigned FLAG_CONNECTED = 1;
constexpr unsigned FLAG_DISCONNECTED = 2;
constexpr unsigned FLAG_SEND_OVERFLOW = 4; // the send buffer passed its bound
constexpr unsigned FLAG_RECV_PAUSED = 8; // nothing is read (SocketPauseReceive)
constexpr unsigned FLAG_CLOSE_WAITING = 16; // the end came while paused
constexpr UINT WM_SOCKET_CONNECT_CHECK = WM_USER;
constexpr UINT WM_SOCKET_DRAIN = WM_USER + 1;
constexpr UINT WM_SOCKET_RESUME = WM_USER + 2;
constexpr UINT SOCKET_MESSAGE_FIRST = 0x8000;
constexpr UINT SOCKET_MESSAGE_LAST = 0xBFFF;
constexpr unsigned SEND_GROWTH = 256;
// After a notice whose reads took a few bytes only, the thread pauses this
// long before its next message: the small messages of a burst (a server
// sends a message a move) gather in the system's buffer and come with one
// notice and one receive, where each would wake the thread and cost its
// calls into the system. Far below a frame, which takes what arrived. A
// notice that found more goes on at once: a stream (a file download) is
// never held up, and a millisecond of even a fast stream fits in the
// system's buffer.
constexpr DWORD READ_GATHER_MS = 1;
constexpr unsigned READ_GATHER_BELOW = 1024;
// Both parameters of the WM_CLOSE that stops the socket thread.
constexpr uintptr_t SOCKET_THREAD_STOP = 0x53544F50;

const wchar_t SELECT_WINDOW[] = L"IoSelectWindow";

struct SocketCommand {
    TLink<SocketCommand> link;
    uint32_t code;
    uintptr_t param;
    const void * data; // connect: the first byte of the initial data
    unsigned bytes;
};

} // namespace

struct ExeSocket {
    CritSect lock;
    TList<SocketCommand> commands{ offsetof(SocketCommand, link) };
    TArray<uint8_t> sendBuffer{ SEND_GROWTH };
    UINT message;
    FSocketNotifyProc notifyProc;
    unsigned socketId;
    SOCKET sock;
    // Set by the socket thread (and by a sender whose bytes pass the bound),
    // read by every sender.
    std::atomic<unsigned> flags;
    uint8_t recvBuffer[SOCKET_RECV_BUFFER_BYTES];
    unsigned recvBytes;
    uintptr_t userValue;

    bool IsConnected () const { return (flags.load() & FLAG_CONNECTED) != 0; }
    bool IsDisconnected () const { return (flags.load() & FLAG_DISCONNECTED) != 0; }
    // A socket that connected is destroyed only once it is disconnected.
    void AssertClosable () const { ASSERT(IsDisconnected() || !IsConnected()); }
    // A new socket is neither connected nor disconnected.
    void AssertNew () const { ASSERT(!IsConnected() && !IsDisconnected()); }
};

namespace {

struct SocketEntry {
    unsigned socketId;
    SOCKET sock;
    UINT message;
    ExeSocket * object;
    FSocketNotifyProc notifyProc;
};

CritSect s_tableLock;
TArray<SocketEntry> s_table;
HWND s_window;
HANDLE s_thread;
HANDLE s_readyEvent;
unsigned s_socketIdCounter;
unsigned s_messageCounter;

struct SocketInit {
    SocketInit() { CritSectInit(&s_tableLock); }
} s_socketInit;

//===========================================================================
// Table, under the table lock.
void RemoveEntry (ExeSocket * object) {
    CCritSectLock lock(&s_tableLock);
    for (unsigned i = 0; i < s_table.Count(); ++i) {
        if (s_table[i].object == object) {
            s_table.ArrayRemoveAtFast(i);
            return;
        }
    }
}

ExeSocket * FindById (unsigned socketId) {
    CCritSectLock lock(&s_tableLock);
    for (const SocketEntry & e : s_table) {
        if (e.socketId == socketId)
            return e.object;
    }
    return nullptr;
}

ExeSocket * FindByMessage (UINT message, SOCKET sock) {
    CCritSectLock lock(&s_tableLock);
    for (const SocketEntry & e : s_table) {
        if (e.message == message && e.sock == sock)
            return e.object;
    }
    return nullptr;
}

void FreeCommands (ExeSocket * object) {
    while (SocketCommand * cmd = object->commands.Head()) {
        object->commands.ListUnlinkNode(cmd);
        delete cmd;
    }
}

void DestroyObject (ExeSocket * object) {
    object->AssertClosable();
    RemoveEntry(object);
    if (object->sock != INVALID_SOCKET) {
        closesocket(object->sock);
        object->sock = INVALID_SOCKET;
    }
    FreeCommands(object);
    CritSectDelete(&object->lock);
    object->~ExeSocket();
    MemFree(object);
}

void PostCloseEvent (ExeSocket * object) {
    HWND window;
    {
        CCritSectLock lock(&s_tableLock);
        window = s_window;
    }
    if (window)
        PostMessageW(window, object->message, (WPARAM)object->sock, WSAMAKESELECTREPLY(FD_CLOSE, 0));
}

void ShutDown (ExeSocket * object) {
    if (object->sock != INVALID_SOCKET)
        shutdown(object->sock, SD_BOTH);
}

void FillAddr (ExeAddr * addr, const sockaddr_in & in) {
    MemZero(addr, sizeof(*addr));
    addr->family = EXE_ADDR_FAMILY_IPV4;
    addr->port = in.sin_port;
    addr->address = in.sin_addr.s_addr;
}

// Sends as much of the send buffer as the system takes; false on an error
// other than would-block. Under the socket lock.
bool FlushSendBuffer (ExeSocket * object) {
    unsigned sent = 0;
    bool ok = true;
    while (sent < object->sendBuffer.Count()) {
        int n = send(object->sock, (const char *)object->sendBuffer.Ptr() + sent, (int)(object->sendBuffer.Count() - sent), 0);
        if (n == SOCKET_ERROR) {
            ok = WSAGetLastError() == WSAEWOULDBLOCK;
            break;
        }
        sent += (unsigned)n;
    }
    if (sent)
        object->sendBuffer.ArrayRemoveRange(0, sent);
    return ok;
}

void ClosePath (ExeSocket * object);

//===========================================================================
// Socket thread.
void DrainCommands (ExeSocket * object) {
    if (!object->IsConnected() || object->IsDisconnected())
        return;
    for (;;) {
        CritSectEnter(&object->lock);
        SocketCommand * command = object->commands.Head();
        if (command)
            object->commands.ListUnlinkNode(command);
        CritSectLeave(&object->lock);
        if (!command)
            return;
        if (command->code != COMMAND_SEND)
            FATAL("No valid case for switch variable 'command->code'");
        SocketDataInfo info = { command->param, 0, (const uint8_t *)command->data, command->bytes, 0 };
        if (!object->notifyProc(object, NOTIFY_SOCKET_SENT, &info, &object->userValue))
            ShutDown(object);
        delete command;
    }
}

void Write (ExeSocket * object) {
    if (!object->IsConnected() || object->IsDisconnected())
        return;
    CritSectEnter(&object->lock);
    bool ok = FlushSendBuffer(object);
    CritSectLeave(&object->lock);
    if (!ok) {
        ShutDown(object);
        PostCloseEvent(object);
        ClosePath(object);
    }
}

void ConnectCheck (ExeSocket * object) {
    if (object->IsConnected())
        return;
    CritSectEnter(&object->lock);
    SocketCommand * command = object->commands.Head();
    if (command && command->code == COMMAND_CONNECT)
        object->commands.ListUnlinkNode(command);
    else
        command = nullptr;
    CritSectLeave(&object->lock);
    if (!command)
        return;

    int error = 0;
    int len = sizeof(error);
    if (getsockopt(object->sock, SOL_SOCKET, SO_ERROR, (char *)&error, &len) == SOCKET_ERROR)
        error = WSAGetLastError();
    SocketConnectInfo info = {};
    info.param = command->param;
    info.firstByte = (uint32_t)(uintptr_t)command->data;
    sockaddr_in peer = {};
    int peerLen = sizeof(peer);
    if (getpeername(object->sock, (sockaddr *)&peer, &peerLen) == SOCKET_ERROR) {
        if (WSAGetLastError() == WSAENOTCONN)
            error = WSAENOTCONN;
    } else if (!error)
        FillAddr(&info.peerAddr, peer);
    delete command;

    if (error) {
        object->notifyProc(nullptr, NOTIFY_SOCKET_CONNECT_FAILED, &info, &object->userValue);
        DestroyObject(object);
        return;
    }
    unsigned result = object->notifyProc(object, NOTIFY_SOCKET_CONNECTED, &info, &object->userValue);
    object->flags |= FLAG_CONNECTED;
    if (!result) {
        ShutDown(object);
        PostCloseEvent(object);
        ClosePath(object);
        return;
    }
    // The bytes queued before the connection was made (the initial data
    // first) go out now, whatever the order of the connect and write
    // events.
    Write(object);
}

void ClosePath (ExeSocket * object) {
    if (!object->IsConnected()) {
        ConnectCheck(object);
        return;
    }
    if (object->IsDisconnected())
        return;
    DrainCommands(object);
    RemoveEntry(object);
    object->flags |= FLAG_DISCONNECTED;
    object->notifyProc(object, NOTIFY_SOCKET_DISCONNECTED, nullptr, &object->userValue);
}

bool Paused (const ExeSocket * object) {
    return (object->flags.load() & FLAG_RECV_PAUSED) != 0;
}

// The bytes the receives took.
unsigned Read (ExeSocket * object) {
    unsigned took = 0;
    for (;;) {
        if (Paused(object))
            return took;
        const int room = (int)(SOCKET_RECV_BUFFER_BYTES - object->recvBytes);
        int n = recv(object->sock, (char *)object->recvBuffer + object->recvBytes, room, 0);
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            return took;
        if (n <= 0)
            break;
        took += (unsigned)n;
        object->recvBytes += (unsigned)n;
        SocketDataInfo info = { 0, 0, object->recvBuffer, object->recvBytes, 0 };
        unsigned result = object->notifyProc(object, NOTIFY_SOCKET_DATA, &info, &object->userValue);
        if (info.consumed >= object->recvBytes)
            object->recvBytes = 0;
        else if (info.consumed) {
            object->recvBytes -= info.consumed;
            MemMove(object->recvBuffer, object->recvBuffer + info.consumed, object->recvBytes);
        }
        if (!result) {
            ShutDown(object);
            return took;
        }
        // A read short of the room took all the system held: the next
        // bytes come with their own read notice (each receive re-arms it),
        // so a second receive here would only be told to wait, one more
        // call into the system for each notice.
        if (n < room)
            return took;
    }
    ShutDown(object);
    PostCloseEvent(object);
    if (!object->IsConnected())
        ConnectCheck(object);
    else
        ClosePath(object);
    return took;
}

LRESULT CALLBACK SelectWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SOCKET_CONNECT_CHECK) {
        if (ExeSocket * object = FindById((unsigned)lParam))
            ConnectCheck(object);
        return 0;
    }
    if (message == WM_SOCKET_DRAIN) {
        if (ExeSocket * object = FindById((unsigned)lParam))
            DrainCommands(object);
        return 0;
    }
    if (message == WM_SOCKET_RESUME) {
        // What waited in the system's buffers is read now; an end that came
        // meanwhile follows it.
        ExeSocket * object = FindById((unsigned)lParam);
        if (!object || object->IsDisconnected() || Paused(object))
            return 0;
        Read(object);
        if (!object->IsDisconnected() && !Paused(object) && (object->flags.fetch_and(~FLAG_CLOSE_WAITING) & FLAG_CLOSE_WAITING))
            ClosePath(object);
        return 0;
    }
    if (message >= SOCKET_MESSAGE_FIRST && message <= SOCKET_MESSAGE_LAST) {
        ExeSocket * object = FindByMessage(message, (SOCKET)wParam);
        ASSERT(!object || !object->IsDisconnected());
        if (!object)
            return 0;
        switch (WSAGETSELECTEVENT(lParam)) {
            case FD_READ: {
                const unsigned took = Read(object);
                if (took && took < READ_GATHER_BELOW)
                    Sleep(READ_GATHER_MS);
                break;
            }
            case FD_WRITE:
                Write(object);
                break;
            case FD_CONNECT:
                ConnectCheck(object);
                break;
            case FD_CLOSE:
                if (Paused(object))
                    object->flags |= FLAG_CLOSE_WAITING;
                else
                    ClosePath(object);
                break;
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

unsigned SocketThreadProc (ExeThread *) {
    ASSERT(!s_window);
    HWND window;
    {
        CCritSectLock lock(&s_tableLock);
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = SelectWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = SELECT_WINDOW;
        RegisterClassW(&wc);
        window = CreateWindowW(SELECT_WINDOW, SELECT_WINDOW, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
        ASSERT(window);
        s_window = window;
    }
    SetEvent(s_readyEvent);

    // The system asks a program to close by posting WM_CLOSE to each of
    // its top-level windows, this hidden one too: the thread ends only at
    // the layer's own request, so that the connections serve the program
    // while it shuts down, and the window is not handed to the default
    // procedure, which would destroy it.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_CLOSE) {
            if (msg.wParam == SOCKET_THREAD_STOP && (uintptr_t)msg.lParam == SOCKET_THREAD_STOP)
                break;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    CCritSectLock lock(&s_tableLock);
    DestroyWindow(window);
    if (s_window == window)
        s_window = nullptr;
    return 0;
}

//===========================================================================
// Slots.
unsigned SendBytes (ExeSocket * object, const void * data, unsigned bytes) {
    if (object->flags.load() & (FLAG_DISCONNECTED | FLAG_SEND_OVERFLOW))
        return 0;
    {
        CCritSectLock lock(&object->lock);
        unsigned sent = 0;
        if (object->IsConnected() && !object->sendBuffer.Count()) {
            while (sent < bytes) {
                int n = send(object->sock, (const char *)data + sent, (int)(bytes - sent), 0);
                if (n == SOCKET_ERROR)
                    break;
                sent += (unsigned)n;
            }
        }
        if (sent == bytes)
            return 1;
        if (bytes - sent <= SOCKET_SEND_BUFFER_MAX - object->sendBuffer.Count()) {
            object->sendBuffer.ArrayAppend((const uint8_t *)data + sent, bytes - sent);
            return 1;
        }
    }
    // A peer that stops reading would grow the buffer without end: past the
    // bound the connection ends, and the socket thread reports it. Outside
    // the socket lock, as the close event takes the table lock.
    if (!(object->flags.fetch_or(FLAG_SEND_OVERFLOW) & FLAG_SEND_OVERFLOW)) {
        LogMsg(2, "Socket %u: more than %u bytes wait to be sent; the connection ends", object->socketId, SOCKET_SEND_BUFFER_MAX);
        ShutDown(object);
        PostCloseEvent(object);
    }
    return 0;
}

unsigned Connect (unsigned * socketId, const ExeAddr & peer, FSocketNotifyProc notifyProc, uintptr_t param, const void * initialData, unsigned initialBytes, unsigned sendBufferSize, unsigned recvBufferSize) {
    CritSectEnter(&s_tableLock);
    if (!s_window) {
        if (!s_thread) {
            ASSERT(!s_readyEvent);
            s_readyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            s_thread = ExeThreadCreate(SocketThreadProc, 0, L"W9xSock");
        }
        HANDLE ready = s_readyEvent;
        CritSectLeave(&s_tableLock);
        WaitForSingleObject(ready, INFINITE);
    } else
        CritSectLeave(&s_tableLock);

    SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (sock == INVALID_SOCKET)
        return (unsigned)WSAGetLastError();
    if (sendBufferSize)
        setsockopt(sock, SOL_SOCKET, SO_SNDBUF, (const char *)&sendBufferSize, sizeof(sendBufferSize));
    if (recvBufferSize)
        setsockopt(sock, SOL_SOCKET, SO_RCVBUF, (const char *)&recvBufferSize, sizeof(recvBufferSize));

    auto * object = new (MemAlloc(sizeof(ExeSocket), 0, "w9xsocket.cpp", 1005)) ExeSocket;
    CritSectInit(&object->lock);
    object->notifyProc = notifyProc;
    object->sock = sock;
    object->flags = 0;
    object->recvBytes = 0;
    object->userValue = 0;

    HWND window;
    {
        CCritSectLock lock(&s_tableLock);
        if (!++s_socketIdCounter)
            s_socketIdCounter = 1;
        object->socketId = s_socketIdCounter;
        object->message = SOCKET_MESSAGE_FIRST | (s_messageCounter++ & 0x3FFF);
        s_table.ArrayAdd({ object->socketId, sock, object->message, object, notifyProc });
        object->AssertNew();
        window = s_window;
    }
    *socketId = object->socketId;

    auto * command = new SocketCommand;
    command->code = COMMAND_CONNECT;
    command->param = param;
    command->data = (const void *)(uintptr_t)(initialBytes ? *(const uint8_t *)initialData : 0);
    command->bytes = 0;
    {
        CCritSectLock lock(&object->lock);
        object->commands.ListLinkTail(command);
    }
    if (initialBytes)
        SendBytes(object, initialData, initialBytes);

    WSAAsyncSelect(sock, window, object->message, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = peer.port;
    addr.sin_addr.s_addr = peer.address;
    if (connect(sock, (const sockaddr *)&addr, sizeof(addr)) == SOCKET_ERROR)
        return (unsigned)WSAGetLastError();
    return 0;
}

void CancelConnect (FSocketNotifyProc notifyProc, unsigned socketId) {
    CCritSectLock lock(&s_tableLock);
    if (!s_window)
        return;
    for (const SocketEntry & e : s_table) {
        if (socketId ? e.socketId == socketId : e.notifyProc == notifyProc)
            PostMessageW(s_window, WM_SOCKET_CONNECT_CHECK, 0, (LPARAM)e.socketId);
    }
}

unsigned SendNotify (ExeSocket * object, const void * data, unsigned bytes, uintptr_t param) {
    if (!SendBytes(object, data, bytes))
        return 0;
    auto * command = new SocketCommand;
    command->code = COMMAND_SEND;
    command->param = param;
    command->data = data;
    command->bytes = bytes;
    {
        CCritSectLock lock(&object->lock);
        object->commands.ListLinkTail(command);
    }
    CCritSectLock lock(&s_tableLock);
    if (s_window)
        PostMessageW(s_window, WM_SOCKET_DRAIN, 0, (LPARAM)object->socketId);
    return 1;
}

void Disconnect (ExeSocket * object, bool notify) {
    if (object->sock == INVALID_SOCKET)
        return;
    object->flags &= ~FLAG_RECV_PAUSED;
    shutdown(object->sock, SD_BOTH);
    if (notify)
        PostCloseEvent(object);
}

void Close (ExeSocket * object) {
    CCritSectLock lock(&s_tableLock);
    DestroyObject(object);
}

void SetOption (ExeSocket * object, unsigned value) {
    BOOL noDelay = value == 0;
    setsockopt(object->sock, IPPROTO_TCP, TCP_NODELAY, (const char *)&noDelay, sizeof(noDelay));
}

void PauseReceive (ExeSocket * object, bool pause) {
    if (pause) {
        object->flags |= FLAG_RECV_PAUSED;
        return;
    }
    if (!(object->flags.fetch_and(~FLAG_RECV_PAUSED) & FLAG_RECV_PAUSED))
        return;
    CCritSectLock lock(&s_tableLock);
    if (s_window)
        PostMessageW(s_window, WM_SOCKET_RESUME, 0, (LPARAM)object->socketId);
}

constexpr ExeApiSocketOps s_ops = {
    Connect,
    CancelConnect,
    SendBytes,
    SendNotify,
    Disconnect,
    Close,
    SetOption,
    PauseReceive,
};

} // namespace

const ExeApiSocketOps * W9xSocketGetOps () {
    return &s_ops;
}

void W9xSocketDestroy (unsigned waitMs) {
    CritSectEnter(&s_tableLock);
    if (s_window)
        PostMessageW(s_window, WM_CLOSE, SOCKET_THREAD_STOP, (LPARAM)SOCKET_THREAD_STOP);
    s_window = nullptr;
    HANDLE thread = s_thread;
    s_thread = nullptr;
    CritSectLeave(&s_tableLock);
    if (thread) {
        WaitForSingleObject(thread, waitMs);
        CloseHandle(thread);
    }
    if (s_readyEvent) {
        CloseHandle(s_readyEvent);
        s_readyEvent = nullptr;
    }
}

void W9xSocketSetMessageCounter (unsigned counter) {
    CCritSectLock lock(&s_tableLock);
    s_messageCounter = counter;
}
