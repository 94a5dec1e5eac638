// IPv4 addresses, their text forms, and host-name look-ups on the look-up
// thread "ExeLookup".
#pragma once

#include <cstdint>

// The layout of a Windows Sockets IPv4 address, padded with zeros;
// compared and copied as a whole.
struct ExeAddr {
    uint16_t family; // 2 (IPv4)
    uint16_t port; // network byte order
    uint32_t address; // network byte order
    uint8_t zero[16];
};
static_assert(sizeof(ExeAddr) == 24);

constexpr uint16_t EXE_ADDR_FAMILY_IPV4 = 2;

// ExeAddrToString formats.
constexpr unsigned EXE_ADDR_FORMAT_ADDRESS = 0; // "1.2.3.4"
constexpr unsigned EXE_ADDR_FORMAT_ADDRESS_PORT = 1; // "1.2.3.4:6112"

// Parses "a[.b[.c[.d]]][:port]" after leading white space; each part a C
// number below 256 (0x.. hexadecimal, 0.. octal), missing parts 0. The
// port is defaultPort without a colon; 0, above 65535 and the address 0
// fail. Returns 1, or 0 with *addr unusable. Text after the port is not
// looked at.
[[nodiscard]] unsigned ExeAddrParse (ExeAddr * addr, const wchar_t str[], unsigned defaultPort);

// Writes the dotted form (with ":port" for format 1), cut to the capacity;
// returns the characters written.
unsigned ExeAddrToString (const ExeAddr & addr, wchar_t str[], unsigned chars, unsigned format);

// A total order for sorting and finding: the stored 32-bit addresses as
// unsigned numbers (-1 or 1), then the stored ports' difference. Stored
// means as they lie in the record, network byte order included.
int ExeAddrCompare (const ExeAddr & a, const ExeAddr & b);
// Whether the addresses are equal; ports are not compared.
bool ExeAddrEqual (const ExeAddr & a, const ExeAddr & b);

// The port in host byte order.
unsigned ExeAddrGetPort (const ExeAddr & addr);
void ExeAddrSetPort (unsigned port, ExeAddr * addr);

// Called on the look-up thread with the caller's param, the name it
// passed, and the addresses found (count 0 and null on failure or
// cancel), each with the look-up's port. addrs is valid during the call.
// May start and cancel look-ups.
using FExeAddrLookupProc = void (*)(uintptr_t param, const wchar_t name[], unsigned count, const ExeAddr addrs[]);

// Starts a look-up of name ("host" or "host:port"; a port of 0 means
// defaultPort) and returns its cancel id (odd, never 0). Any thread.
void ExeAddrLookup (unsigned * cancelId, FExeAddrLookupProc lookupProc, const wchar_t name[], unsigned defaultPort, uintptr_t param);

// Cancels the pending look-ups of lookupProc (only the one with cancelId
// when it is not 0). Each still gets its one call, with no addresses.
void ExeAddrCancelLookups (FExeAddrLookupProc lookupProc, unsigned cancelId);

// Stops the look-up thread, waiting up to waitMs for it; look-ups still
// pending complete as failed. Part of the teardown; also for tests.
void ExeAddrLookupShutdown (unsigned waitMs);

// For tests: the resolver the look-up thread calls (blocking) with the
// narrow host name. It writes up to maxAddrs IPv4 addresses in network
// byte order and returns their count, 0 when the name is not known. Null
// restores the system's.
using FExeAddrResolveProc = unsigned (*)(const char host[], uint32_t addrs[], unsigned maxAddrs);
void ExeAddrSetResolveProc (FExeAddrResolveProc proc);
