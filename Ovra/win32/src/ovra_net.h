// The socket layer of the sound library: plain TCP sockets handed around as
// their socket values (-1 for none), for the network file stream and the
// profiler. Host-name look-ups are serialised.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstdint>

namespace ovra {

using NetSocket = intptr_t;
constexpr NetSocket OVRA_NET_NO_SOCKET = -1;
constexpr uint32_t OVRA_NET_TIMEOUT_MS = 5000;

[[nodiscard]] OvraResult NetSocketInit ();
OvraResult NetSocketShutdown ();
// Connects within the network time-out: 52 when a name is not resolved in
// time, 50 when the connection is refused or not made in time. A read or
// write on the socket that waits longer than the time-out fails with 51.
[[nodiscard]] OvraResult NetConnect (const char * host, uint16_t port, NetSocket * outSocket);
// The same with a time-out of the caller's (tests).
[[nodiscard]] OvraResult NetConnectTimeout (const char * host, uint16_t port, uint32_t timeoutMs, NetSocket * outSocket);
// A non-blocking socket listening on the loopback interface alone.
[[nodiscard]] OvraResult NetListen (uint16_t port, NetSocket * outSocket);
[[nodiscard]] OvraResult NetAccept (NetSocket listening, NetSocket * outSocket);
OvraResult NetCloseSocket (NetSocket socket);
[[nodiscard]] OvraResult NetWrite (NetSocket socket, const void * data, uint32_t length, uint32_t * outWritten);
// Reads exactly size bytes: 22 when the peer closes first (with what came).
[[nodiscard]] OvraResult NetRead (NetSocket socket, void * buffer, uint32_t size, uint32_t * outRead);
// Reads what has arrived, at least a byte and at most size (one receive,
// waiting only while nothing is there): 22 when the peer has closed.
[[nodiscard]] OvraResult NetReadSome (NetSocket socket, void * buffer, uint32_t size, uint32_t * outRead);
// Reads one line without its end (CR dropped, LF ends it), at most size - 1
// characters kept; 0 also when the peer closed during the line.
[[nodiscard]] OvraResult NetReadLine (NetSocket socket, char * buffer, uint32_t size);

} // namespace ovra
