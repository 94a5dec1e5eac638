// The public socket entries: argument checks, then the operation table's
// socket slots.
#include "base/os/win32/exe/exesocket.h"

#include "base/os/win32/exe/exeapi.h"
#include "base/os/win32/exe/w9x/w9xsocket.h"
#include "base/rtl/err.h"

namespace {

// The Win32 sockets fill the table's socket slots before the entry and
// stop their thread after the workers at teardown.
struct ExeSocketOpsInit {
    ExeSocketOpsInit() {
        ExeApiSetSocketOps(W9xSocketGetOps());
        // Registered together with the slots, so the socket layer's shutdown is in place before a
        // connection can be made.
        ExeApiSetTeardownProc(EXE_TEARDOWN_SOCKETS, W9xSocketDestroy);
    }
} s_socketOpsInit;

// Stops at the assertion if the socket slots were not filled.
const ExeApiSocketOps & Ops () {
    const ExeApiSocketOps * ops = ExeApiGet().socket;
    ASSERT(ops);
    return *ops;
}

} // namespace

// The three unnamed arguments are the reserved ones; they are dropped here and never reach the
// slot.
unsigned SocketConnect (unsigned * socketId, const ExeAddr & peer, FSocketNotifyProc notifyProc, uintptr_t, uintptr_t param, const void * initialData, unsigned initialBytes, uintptr_t, uintptr_t, unsigned sendBufferSize, unsigned recvBufferSize) {
    ASSERT(socketId);
    ASSERT(notifyProc);
    // A null pointer is accepted with a count of 0, meaning no initial data; SocketSend applies
    // the same rule.
    ASSERT(initialData || !initialBytes);
    // Starts the layer before the table is used. The other entries do not, so a connect has to
    // come first.
    ExeInitialize();
    return Ops().socketConnect(socketId, peer, notifyProc, param, initialData, initialBytes, sendBufferSize, recvBufferSize);
}

unsigned SocketSend (ExeSocket * sock, const void * data, unsigned bytes) {
    ASSERT(sock);
    ASSERT(data || !bytes);
    return Ops().socketSend(sock, data, bytes);
}

void SocketDisconnect (ExeSocket * sock, bool notify) {
    ASSERT(sock);
    Ops().socketDisconnect(sock, notify);
}

void SocketClose (ExeSocket * sock) {
    ASSERT(sock);
    Ops().socketClose(sock);
}

// An id of 0 is let through on purpose, as it selects every pending socket of notifyProc; the
// procedure itself is required.
void SocketCancelConnect (FSocketNotifyProc notifyProc, unsigned socketId) {
    ASSERT(notifyProc);
    Ops().socketCancelConnect(notifyProc, socketId);
}

void SocketSetOption (ExeSocket * sock, unsigned value) {
    ASSERT(sock);
    Ops().socketSetOption(sock, value);
}

void SocketPauseReceive (ExeSocket * sock, bool pause) {
    ASSERT(sock);
    Ops().socketPauseReceive(sock, pause);
}
