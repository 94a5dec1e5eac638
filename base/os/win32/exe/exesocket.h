// TCP connections. Sockets are non-blocking and event-driven: one thread,
// "W9xSock", reads and writes them and calls each socket's notify
// procedure for every event. Other threads only queue bytes and ask for
// connects, disconnects and closes.
#pragma once

#include <cstdint>

#include "base/os/win32/exe/exeaddr.h"

struct ExeSocket;

// Notification codes.
constexpr unsigned NOTIFY_SOCKET_CONNECT_FAILED = 0; // null socket; the object is destroyed after the call
constexpr unsigned NOTIFY_SOCKET_CONNECTED = 1; // result 0 closes the connection at once
constexpr unsigned NOTIFY_SOCKET_DISCONNECTED = 2;
constexpr unsigned NOTIFY_SOCKET_DATA = 4; // result 0 shuts the connection down
constexpr unsigned NOTIFY_SOCKET_SENT = 5; // result 0 shuts the connection down

// The information record of NOTIFY_SOCKET_CONNECT_FAILED and
// NOTIFY_SOCKET_CONNECTED.
struct SocketConnectInfo {
    uintptr_t param; // the SocketConnect param
    uint32_t reserved; // 0
    ExeAddr localAddr; // always zero
    ExeAddr peerAddr; // zero when not connected
    uint32_t firstByte; // the first byte of the initial data, 0 without
};

// The information record of NOTIFY_SOCKET_DATA and NOTIFY_SOCKET_SENT. For
// received data, data is the receive buffer and bytes all it holds; the
// procedure sets consumed to the bytes it took from the front. Bytes not
// consumed are offered again, ahead of the next ones received.
struct SocketDataInfo {
    uintptr_t param; // 0 for received data; the send's param for NOTIFY_SOCKET_SENT
    uint32_t reserved; // 0
    const uint8_t * data;
    unsigned bytes;
    unsigned consumed;
};

// Called on the socket thread, one call at a time, with no lock of this
// layer held; info is a SocketConnectInfo, a SocketDataInfo or null.
// userValue addresses the socket's own 32 bits for the owner (0 at first).
// It may call SocketSend and SocketDisconnect, and from
// NOTIFY_SOCKET_DISCONNECTED on SocketClose, for its own socket.
using FSocketNotifyProc = unsigned (*)(ExeSocket * sock, unsigned code, void * info, uintptr_t * userValue);

// The receive buffer's size: a procedure that consumes nothing of a full
// buffer loses the connection.
constexpr unsigned SOCKET_RECV_BUFFER_BYTES = 2920;

// Opens a TCP connection to peer; *socketId receives the socket's id
// (never 0). Returns 0 or the system's socket error of the connect call (a
// connect under way reports the would-block error, 10035). The socket
// object reaches the owner with NOTIFY_SOCKET_CONNECTED. Initial data is
// sent first, once the connection is made. Buffer sizes of 0 leave the
// system's. The reserved arguments are 0.
unsigned SocketConnect (unsigned * socketId, const ExeAddr & peer, FSocketNotifyProc notifyProc, uintptr_t reserved1, uintptr_t param, const void * initialData, unsigned initialBytes, uintptr_t reserved2, uintptr_t reserved3, unsigned sendBufferSize, unsigned recvBufferSize);

// The most bytes a socket holds waiting to be sent: a send that would pass
// it ends the connection (logged), so that a peer that stops reading cannot
// grow the buffer without bound.
constexpr unsigned SOCKET_SEND_BUFFER_MAX = 8u << 20;

// Queues a copy of the bytes, sent in order. Returns 1, or 0 (bytes
// dropped) when the socket is disconnected or its waiting bytes would pass
// SOCKET_SEND_BUFFER_MAX; NOTIFY_SOCKET_DISCONNECTED follows the latter.
// Any thread.
unsigned SocketSend (ExeSocket * sock, const void * data, unsigned bytes);

// Shuts the connection down in both directions; with notify,
// NOTIFY_SOCKET_DISCONNECTED follows even when the peer never closes.
void SocketDisconnect (ExeSocket * sock, bool notify);

// Destroys the object. A socket that connected must have had its
// NOTIFY_SOCKET_DISCONNECTED delivered first.
void SocketClose (ExeSocket * sock);

// Settles pending connects at once (the socket with socketId, or every
// socket of notifyProc when it is 0): reported made when the connection is
// in fact established, else failed.
void SocketCancelConnect (FSocketNotifyProc notifyProc, unsigned socketId);

// The no-delay option: on for value 0, off otherwise.
void SocketSetOption (ExeSocket * sock, unsigned value);

// Stops (pause) or starts again the reading of the socket. While paused
// nothing more is received: what the peer sends waits in the system's
// buffers (and TCP's own flow control slows the peer), and the end of the
// connection is reported only once the bytes before it have been read.
// Any thread; the notify procedure may pause its own socket. A disconnect
// ends the pause.
void SocketPauseReceive (ExeSocket * sock, bool pause);

// The operation table's socket slots (the Win32 implementation fills
// them). socketSendNotify queues bytes as SocketSend does, then asks the socket
// thread to report them with NOTIFY_SOCKET_SENT and param; 0 when refused.
struct ExeApiSocketOps {
    unsigned (*socketConnect)(unsigned * socketId, const ExeAddr & peer, FSocketNotifyProc notifyProc, uintptr_t param, const void * initialData, unsigned initialBytes, unsigned sendBufferSize, unsigned recvBufferSize);
    void (*socketCancelConnect)(FSocketNotifyProc notifyProc, unsigned socketId);
    unsigned (*socketSend)(ExeSocket * sock, const void * data, unsigned bytes);
    unsigned (*socketSendNotify)(ExeSocket * sock, const void * data, unsigned bytes, uintptr_t param);
    void (*socketDisconnect)(ExeSocket * sock, bool notify);
    void (*socketClose)(ExeSocket * sock);
    void (*socketSetOption)(ExeSocket * sock, unsigned value);
    void (*socketPauseReceive)(ExeSocket * sock, bool pause);
};
