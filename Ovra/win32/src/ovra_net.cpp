// The socket layer over Windows Sockets.
#include "Ovra/win32/src/ovra_net.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include <winsock2.h>

#include <windows.h>

#include <cstring>
#include <process.h>

namespace ovra {

namespace {

// Winsock's outcomes are turned into OvraResult codes here, for sockets that connect, listen,
// accept, read and write. NetSocketInit has to come first: it starts Winsock and creates the lock
// under which NetConnectTimeout resolves host names. A name is resolved on a thread of its own, so
// that the connecting thread can stop waiting at its time-out. Connected sockets end up blocking,
// with read and write time-outs; listening ones, and those accepted from them, are non-blocking
// and make the transfer functions answer ResultNetWouldBlock when nothing can move.
bool s_started = false;
OsCriticalSection * s_lookupLock = nullptr;

// One look-up, shared by the connecting thread and the thread that
// resolves: whichever lets go last frees it, so a look-up that outlives
// its time-out writes into memory that is still its own.
struct Lookup {
    // Starts at 2, one for each thread, and changes only through LookupRelease once the thread
    // runs.
    volatile long m_references;
    // Manual-reset event, set only when an address was found.
    HANDLE m_done;
    // IPv4 address in network byte order, ready for sin_addr.
    uint32_t m_address;
    bool m_found;
    // A copy of the name, because the caller's string may be gone while a late look-up still reads
    // it.
    char m_host[256];
};

// The interlocked decrement lets exactly one of the two threads see 0, so the event and the memory
// are given back once.
void LookupRelease (Lookup * lookup) {
    if (InterlockedDecrement(&lookup->m_references) == 0) {
        CloseHandle(lookup->m_done);
        OVRA_FREE(lookup);
    }
}

// gethostbyname cannot be given a time-out, which is why it runs here and not on the connecting
// thread. Its result belongs to Winsock, so the first IPv4 address is copied out before the thread
// ends.
unsigned __stdcall LookupThread(void * data) {
    auto * lookup = (Lookup *)data;
    if (hostent * entry = gethostbyname(lookup->m_host)) {
        if (entry->h_addrtype == AF_INET && entry->h_length == 4 && entry->h_addr_list && entry->h_addr_list[0]) {
            memcpy(&lookup->m_address, entry->h_addr_list[0], 4);
            lookup->m_found = true;
        }
    }
    // A name that is not found is no answer: the caller waits its time-out.
    if (lookup->m_found)
        SetEvent(lookup->m_done);
    // Must be the last use of the look-up: the caller may have let go already, and then this frees
    // it.
    LookupRelease(lookup);
    return 0;
}

// Waits at most timeoutMs for the look-up thread. outAddress is written only on success; a name
// not found and a wait that ran out both give ResultNetHostLookup.
OvraResult Resolve (const char * host, uint32_t timeoutMs, uint32_t * outAddress) {
    // The terminator needs a place too: 255 characters fit the 256-byte field, 256 are refused.
    if (strlen(host) >= sizeof(Lookup::m_host))
        return ResultNetHostLookup;
    auto * lookup = (Lookup *)OVRA_ALLOC(sizeof(Lookup));
    if (!lookup)
        return ResultOutOfMemory;
    strcpy(lookup->m_host, host);
    lookup->m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Both references are counted before the thread starts, since it may finish and release its
    // own before this function goes on.
    lookup->m_references = 2;
    uintptr_t thread = lookup->m_done ? _beginthreadex(nullptr, 0, LookupThread, lookup, 0, nullptr) : 0;
    // Without a thread nobody else holds the look-up, so it is freed directly instead of through
    // the count.
    if (!thread) {
        if (lookup->m_done)
            CloseHandle(lookup->m_done);
        OVRA_FREE(lookup);
        return ResultNetHostLookup;
    }
    // Closing the handle does not end the thread; it only gives up a handle nobody waits on.
    CloseHandle((HANDLE)thread);
    OvraResult result = ResultNetHostLookup;
    // The address is read only after the event, which the thread sets after writing it. After a
    // time-out the fields are left alone, as the thread may still be writing them.
    if (WaitForSingleObject(lookup->m_done, timeoutMs) == WAIT_OBJECT_0 && lookup->m_found) {
        *outAddress = lookup->m_address;
        result = ResultOk;
    }
    LookupRelease(lookup);
    return result;
}

} // namespace

// s_started is a flag and not a count: repeated calls change nothing, and a single
// NetSocketShutdown undoes them all.
OvraResult NetSocketInit () {
    if (s_started)
        return ResultOk;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 0), &data);
    OvraResult result = OsCriticalSectionCreate(&s_lookupLock, false);
    if (result != ResultOk) {
        WSACleanup();
        return result;
    }
    s_started = true;
    return ResultOk;
}

OvraResult NetSocketShutdown () {
    if (s_started) {
        OsCriticalSectionDestroy(s_lookupLock);
        s_lookupLock = nullptr;
        WSACleanup();
        s_started = false;
    }
    return ResultOk;
}

OvraResult NetConnect (const char * host, uint16_t port, NetSocket * outSocket) {
    return NetConnectTimeout(host, port, OVRA_NET_TIMEOUT_MS, outSocket);
}

// The look-up and the connect each get timeoutMs of their own. Every failure closes the socket and
// leaves OVRA_NET_NO_SOCKET in outSocket.
OvraResult NetConnectTimeout (const char * host, uint16_t port, uint32_t timeoutMs, NetSocket * outSocket) {
    *outSocket = OVRA_NET_NO_SOCKET;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return ResultOutOfMemory;
    uint32_t address = inet_addr(host);
    if (address == INADDR_NONE) {
        OvraResult result = OsCriticalSectionEnter(s_lookupLock);
        if (result != ResultOk) {
            closesocket(s);
            return result;
        }
        result = Resolve(host, timeoutMs, &address);
        OsCriticalSectionLeave(s_lookupLock);
        if (result != ResultOk) {
            closesocket(s);
            return result;
        }
    }
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    // A blocking connect would wait as long as the system likes; non-blocking, it returns at once
    // and select bounds the wait.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    bool connected = false;
    if (connect(s, (sockaddr *)&to, sizeof(to)) == 0) {
        connected = true;
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        // Whole seconds, then the rest in microseconds: 1500 ms becomes 1 s and 500000 us.
        timeval wait = { (long)(timeoutMs / 1000), (long)(timeoutMs % 1000 * 1000) };
        // A refused connect may answer as writable too: the socket's own
        // error decides.
        if (select(0, nullptr, &writable, &failed, &wait) > 0 && FD_ISSET(s, &writable) && !FD_ISSET(s, &failed)) {
            int error = 0;
            int length = sizeof(error);
            connected = getsockopt(s, SOL_SOCKET, SO_ERROR, (char *)&error, &length) == 0 && error == 0;
        }
    }
    if (!connected) {
        closesocket(s);
        return ResultNetConnect;
    }
    // Back to blocking, since the time-outs set below act on blocking calls only.
    nonBlocking = 0;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    // A peer that stalls for longer than the time-out fails the read or
    // write (51), so that no reader, and no close waiting for it, hangs.
    DWORD wait = timeoutMs;
    // Windows takes these two options as a DWORD of milliseconds, not as a timeval.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char *)&wait, sizeof(wait));
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char *)&wait, sizeof(wait));
    *outSocket = (NetSocket)s;
    return ResultOk;
}

OvraResult NetListen (uint16_t port, NetSocket * outSocket) {
    *outSocket = OVRA_NET_NO_SOCKET;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return ResultOutOfMemory;
    u_long nonBlocking = 1;
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    // Only this machine's own peers reach a listening socket.
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Non-blocking so that NetAccept can be polled: with no peer waiting it returns
    // ResultNetWouldBlock at once.
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 || bind(s, (sockaddr *)&at, sizeof(at)) != 0 || listen(s, 3) != 0) {
        closesocket(s);
        return ResultNetSocket;
    }
    *outSocket = (NetSocket)s;
    return ResultOk;
}

// The accepted socket inherits the listener's non-blocking mode. outSocket is written only on
// success.
OvraResult NetAccept (NetSocket listening, NetSocket * outSocket) {
    if (listening == OVRA_NET_NO_SOCKET)
        return ResultNetSocket;
    SOCKET s = accept((SOCKET)listening, nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return WSAGetLastError() == WSAEWOULDBLOCK ? ResultNetWouldBlock : ResultNetSocket;
    *outSocket = (NetSocket)s;
    return ResultOk;
}

OvraResult NetCloseSocket (NetSocket socket) {
    if (socket != OVRA_NET_NO_SOCKET)
        closesocket((SOCKET)socket);
    return ResultOk;
}

// One send may take only part of the data, so the loop goes on until all is handed over.
// outWritten is kept up to date after each part; after ResultNetWouldBlock the caller can go on
// from that offset.
OvraResult NetWrite (NetSocket socket, const void * data, uint32_t length, uint32_t * outWritten) {
    if (socket == OVRA_NET_NO_SOCKET)
        return ResultNetSocket;
    uint32_t written = 0;
    if (outWritten)
        *outWritten = 0;
    while (written < length) {
        int sent = send((SOCKET)socket, (const char *)data + written, (int)(length - written), 0);
        if (sent == SOCKET_ERROR)
            return WSAGetLastError() == WSAEWOULDBLOCK ? ResultNetWouldBlock : ResultNetSocket;
        written += (uint32_t)sent;
        if (outWritten)
            *outWritten = written;
    }
    return ResultOk;
}

OvraResult NetRead (NetSocket socket, void * buffer, uint32_t size, uint32_t * outRead) {
    if (socket == OVRA_NET_NO_SOCKET)
        return ResultNetSocket;
    if (!buffer || size == 0)
        return ResultInvalidParameter;
    uint32_t read = 0;
    if (outRead)
        *outRead = 0;
    while (read < size) {
        int got = recv((SOCKET)socket, (char *)buffer + read, (int)(size - read), 0);
        if (got == SOCKET_ERROR)
            return WSAGetLastError() == WSAEWOULDBLOCK ? ResultNetWouldBlock : ResultNetSocket;
        // A receive of 0 bytes means the peer has closed its side; outRead still tells how much
        // came before.
        if (got == 0)
            return ResultEndOfData;
        read += (uint32_t)got;
        if (outRead)
            *outRead = read;
    }
    return ResultOk;
}

OvraResult NetReadSome (NetSocket socket, void * buffer, uint32_t size, uint32_t * outRead) {
    if (outRead)
        *outRead = 0;
    if (socket == OVRA_NET_NO_SOCKET)
        return ResultNetSocket;
    // A size of 0 has to be refused: recv would return 0 for it, which reads below as a closed
    // peer.
    if (!buffer || size == 0)
        return ResultInvalidParameter;
    // recv takes its length as an int, so larger sizes are capped at the largest one.
    int got = recv((SOCKET)socket, (char *)buffer, (int)(size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size), 0);
    if (got == SOCKET_ERROR)
        return WSAGetLastError() == WSAEWOULDBLOCK ? ResultNetWouldBlock : ResultNetSocket;
    if (got == 0)
        return ResultEndOfData;
    if (outRead)
        *outRead = (uint32_t)got;
    return ResultOk;
}

OvraResult NetReadLine (NetSocket socket, char * buffer, uint32_t size) {
    if (!buffer || size == 0)
        return ResultInvalidParameter;
    buffer[0] = 0;
    if (socket == OVRA_NET_NO_SOCKET)
        return ResultNetSocket;
    // The line is read byte by byte as the socket holds it, but a receive
    // is a round through the platform: the bytes waiting are looked at
    // first (left in the socket) and exactly those of the line, its end
    // included, are then taken out in one receive.
    uint32_t stored = 0;
    for (bool ended = false; !ended;) {
        char waiting[512];
        int peeked = recv((SOCKET)socket, waiting, (int)sizeof(waiting), MSG_PEEK);
        if (peeked == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            return ResultNetWouldBlock;
        if (peeked <= 0)
            break; // closed or failed: the line ends here
        int take = 0;
        // Counts the bytes to take out, CR and LF included, while only the others are stored.
        // "ab\r\n" gives take 4 and stored 2.
        while (take < peeked && !ended) {
            char c = waiting[take++];
            if (c == '\n') {
                ended = true;
            } else if (c != '\r') {
                buffer[stored++] = c;
                ended = stored == size; // the line's rest stays unread
            }
        }
        // These bytes were just peeked, so they are received again over the same array, only to
        // remove them from the socket.
        OvraResult result = NetRead(socket, waiting, (uint32_t)take, nullptr);
        if (result == ResultNetWouldBlock)
            return result;
        if (result != ResultOk)
            break;
    }
    // A full buffer gives its last place to the terminator: with size 4 and "abcdef" waiting, four
    // bytes are taken, "abc" is returned and "ef" stays in the socket.
    if (stored >= size)
        stored = size - 1;
    buffer[stored] = 0;
    return ResultOk;
}

} // namespace ovra
