// The message layer: described messages on encrypted connections.
//
// A protocol is a set of channels; each module registers its channel (the
// formats of the messages it sends, and the formats and handlers of the
// messages it receives) before the entry. A format is a list of field
// codes whose first word is the message code. A record is the 32-bit
// message code followed by one slot per field, in order, unpadded.
//
// On the wire a message is its 16-bit code with the top bit set, then its
// fields, little-endian. Outgoing bytes collect in the connection's
// 1460-byte window: a full window leaves at once, the rest when
// MsgQueueFlush runs after the flush interval. Every window is enciphered
// with the connection's send key; received bytes are deciphered with the
// receive key and parsed message after message, across packets.
//
// Connections live on the thread that drives them (the game context for
// socket connections); nothing here takes a lock but the channel table
// (registration) and the socket links.
#pragma once

#include "base/os/win32/exe/exeaddr.h"

#include <cstdint>

struct MsgConn;

// Field codes: type in bits 0-3, log2 of the element size in bits 4-7,
// count from bit 8.
constexpr uint32_t MsgField (unsigned type, unsigned sizeLog2, unsigned count) {
    return type | (sizeLog2 << 4) | (count << 8);
}
constexpr unsigned MsgFieldType (uint32_t field) {
    return field & 0xF;
}
constexpr unsigned MsgFieldSizeLog2 (uint32_t field) {
    return (field >> 4) & 0xF;
}
constexpr unsigned MsgFieldCount (uint32_t field) {
    return field >> 8;
}

// Field types. Types 1, 8, 9 and 10 read as 0, 4, 5 and 6.
constexpr unsigned MSG_FIELD_VALUE = 0; // one 32-bit value
constexpr unsigned MSG_FIELD_VALUE_ALT = 1;
constexpr unsigned MSG_FIELD_VALUE2 = 2; // two 32-bit values
constexpr unsigned MSG_FIELD_VALUE3 = 3; // three 32-bit values
constexpr unsigned MSG_FIELD_INT = 4; // count bytes (1 to 4) from a 32-bit slot
constexpr unsigned MSG_FIELD_BLOCK = 5; // count bytes inline
constexpr unsigned MSG_FIELD_VARBLOCK = 6; // the length the preceding count gave; slot of its maximum
constexpr unsigned MSG_FIELD_STRING = 7; // 16-bit length below count, UTF-16; slot of count characters
constexpr unsigned MSG_FIELD_INT_ALT = 8;
constexpr unsigned MSG_FIELD_BLOCK_ALT = 9;
constexpr unsigned MSG_FIELD_VARBLOCK_ALT = 10;
constexpr unsigned MSG_FIELD_COUNT = 11; // 16-bit element count up to count; 32-bit slot
constexpr unsigned MSG_FIELD_ARRAY = 12; // 8-bit count up to count and 128; the rest repeats
constexpr unsigned MSG_FIELD_TYPES = 13;

// The most elements of a struct array, whatever its count says.
constexpr unsigned MSG_ARRAY_MAX = 128;
// The most bytes of one packed message, its code included.
constexpr unsigned MSG_MAX_PACKED_BYTES = 8192;
// The output window: bytes that leave together.
constexpr unsigned MSG_WINDOW_BYTES = 1460;
// The flush interval unless set ("MsgQueueFlushMs").
constexpr unsigned MSG_DEFAULT_FLUSH_MS = 16;
// Message codes are below this (the top bit of the 16-bit id marks it).
constexpr unsigned MSG_CODES = 0x8000;
// Protocols: 0 is the game protocol.
constexpr unsigned MSG_PROTOCOL_GAME = 0;
constexpr unsigned MSG_PROTOCOLS = 4;

// A received message's handler: the record (code and slots, zero-filled
// where the message left them) and its byte size. 0 is a protocol error
// and ends the connection.
using FMsgHandler = unsigned (*)(void * owner, MsgConn * conn, const void * record, unsigned bytes);

struct MsgSendFormat {
    const uint32_t * fields; // fields[0] is the message code
    unsigned count; // the words of fields, the code included
};

struct MsgRecvFormat {
    const uint32_t * fields;
    unsigned count;
    FMsgHandler handler;
};

// Adds a channel to the protocol, under the channel lock. Each entry goes
// to the index of its code. A code registered twice in one direction, a
// format that cannot be packed (a variable block without its count, an
// array inside an array, an unknown type) or a message larger than
// MSG_MAX_PACKED_BYTES is an assertion.
void MsgChannelRegister (unsigned protocol, void * owner, const MsgSendFormat sendTable[], unsigned sendCount, const MsgRecvFormat recvTable[], unsigned recvCount);

// Removes every entry of the owner's channels in the protocol.
void MsgChannelUnregister (unsigned protocol, void * owner);

// Empties every protocol, at shutdown. An exit with entries left asserts.
void MsgChannelDestroyAll ();

// The byte size of a received record of the code, or 0 when the protocol
// receives no such message (mirrored: when it sends none).
unsigned MsgRecvRecordBytes (unsigned protocol, unsigned code, bool mirrored = false);

// Connections.

// Why a connection ended.
constexpr unsigned MSG_END_LOCAL = 1; // MsgConnDisconnect
constexpr unsigned MSG_END_PROTOCOL = 2; // a protocol error
constexpr unsigned MSG_END_LOST = 3; // the peer or the network ended the stream
constexpr unsigned MSG_END_CONNECT_FAILED = 4; // no connection was made

// What a connection tells its owner, on the thread that drives it. The
// connection stays valid until MsgConnClose, which may be called from
// either procedure.
struct MsgConnNotify {
    // The key exchange is done: messages flow from now on.
    void (*established)(MsgConn * conn, void * param);
    // The connection is over (one call); sends are dropped from now on.
    void (*ended)(MsgConn * conn, void * param, unsigned reason);
};

// Roles: the client sends its public value first; the server answers.
constexpr unsigned MSG_ROLE_CLIENT = 0;
constexpr unsigned MSG_ROLE_SERVER = 1;

// MsgConnCreate flags.
// A mirrored connection sends the protocol's receive formats and receives
// its send formats (the far side of a test server).
constexpr unsigned MSG_CONN_MIRRORED = 0x1;
// Not queued for MsgQueueFlush: the owner calls MsgConnFlush itself
// (connections driven by a thread without a game context).
constexpr unsigned MSG_CONN_FLUSH_EXPLICIT = 0x2;

// A connection of the protocol, without a transport yet.
[[nodiscard]] MsgConn * MsgConnCreate (unsigned protocol, unsigned role, unsigned flags, const MsgConnNotify & notify, void * param);

// Ends the connection (the transport is disconnected; no notification
// follows) and frees it. Null does nothing.
void MsgConnClose (MsgConn * conn);

// Ends the connection: ended (MSG_END_LOCAL) follows at once.
void MsgConnDisconnect (MsgConn * conn);

bool MsgConnIsEstablished (const MsgConn * conn);
bool MsgConnIsEnded (const MsgConn * conn);

// Packs one message by its send format and queues it. The record is the
// 32-bit code and the slots (a struct array's elements up to its count);
// bytes is its size. A null or ended connection sends nothing (logged).
// A record shorter than its format needs, a string slot without its
// terminator, a count over its maximum, or a code the protocol does not
// send is an assertion.
void MsgConnSend (MsgConn * conn, unsigned bytes, const void * record);
// The same with the size in 32-bit words.
void MsgConnSendCount (MsgConn * conn, unsigned words, const void * record);

// Sends the connection's window now (once the keys are in place).
void MsgConnFlush (MsgConn * conn);

// Flushes the queued connections of the calling thread's context once the
// flush interval has passed since the last flush.
void MsgQueueFlush ();
// The flush interval in ms ("MsgQueueFlushMs").
void MsgQueueSetFlushMs (unsigned ms);

// The handler of a mirrored connection's messages, for every code. A
// connection of the other side that is given one takes every code through
// it in place of the registered handlers (a second client of a test, whose
// messages must not reach the program's own clients).
void MsgConnSetMirrorHandler (MsgConn * conn, FMsgHandler handler, void * owner);

// Transport input, for the transports: bytes as received (enciphered).
void MsgConnReceive (MsgConn * conn, const void * data, unsigned bytes);

// Transports.

// The socket transport: connects to addr (Windows Sockets through the
// platform layer). The socket thread posts what happens into the calling
// thread's event context, where the bytes are deciphered and parsed; the
// context must run MsgStartup first. A connect that fails ends the
// connection with MSG_END_CONNECT_FAILED.
//
// What a connection has received and the context has not yet taken is at
// most about MSG_SOCKET_QUEUED_MAX bytes (one receive buffer more): past
// it the socket is read no further until the context has taken half of it
// (back-pressure: the bytes wait in the system's buffers and the peer is
// slowed, nothing is dropped).
constexpr unsigned MSG_SOCKET_QUEUED_MAX = 64u << 10;
void MsgConnConnectSocket (MsgConn * conn, const ExeAddr & addr);
// The bytes the connection's socket posted that its context has not yet
// taken (0 for a connection without a socket).
unsigned MsgConnSocketQueued (const MsgConn * conn);

// Registers the socket transport's event handler on the active event
// context. MsgShutdown closes the context's connections and removes it.
void MsgStartup ();
void MsgShutdown ();

// The in-memory pair: two connections whose writes go to the other's
// inbox; MsgMemDeliver hands the inbox to the parser in pieces of at most
// pieceBytes bytes (0: at once) and returns the bytes delivered. Both start
// their key exchange when paired.
void MsgMemPair (MsgConn * a, MsgConn * b);
unsigned MsgMemDeliver (MsgConn * conn, unsigned pieceBytes = 0);
// The bytes written by conn that its peer has not been given yet.
unsigned MsgMemPending (const MsgConn * conn);
// Ends the pair as the network would: the peer sees MSG_END_LOST once its
// inbox is delivered.
void MsgMemBreak (MsgConn * conn);

// A transport of the owner's own (a test server's accepted socket): the
// connection writes through write, and the owner hands it the bytes it
// receives (MsgConnReceive) and the end of the stream (MsgConnLost). The
// key exchange starts here.
struct MsgTransportProcs {
    void (*write)(void * param, const void * data, unsigned bytes);
    void (*disconnect)(void * param); // no writes after this
};
void MsgConnAttach (MsgConn * conn, const MsgTransportProcs & procs, void * param);
// The stream has ended: ended (MSG_END_LOST) follows.
void MsgConnLost (MsgConn * conn);

// Seams for tests.

// The millisecond clock of MsgQueueFlush; null restores TimeGetMs.
void MsgSetClock (unsigned (*getMs)());
// The source of the key-exchange exponents; null restores the platform's
// cryptographic source. Returns false when it cannot give bytes.
void MsgSetRandom (bool (*random)(void * buffer, unsigned bytes));
// Bytes a second over the last counting windows (MSG_PERF_WINDOWS windows
// of MSG_PERF_WINDOW_MS; 0 before the first has ended), of every
// connection: those received (enciphered, as they arrive) or those sent
// (as written to the transports).
constexpr unsigned MSG_PERF_RECEIVED = 0;
constexpr unsigned MSG_PERF_SENT = 1;
constexpr unsigned MSG_PERF_WINDOWS = 4;
constexpr unsigned MSG_PERF_WINDOW_MS = 1000;
uint32_t MsgPerfGetRate (unsigned direction);
// Observes the bytes a connection writes to its transport (enciphered).
void MsgSetWriteTap (void (*tap)(MsgConn * conn, const void * data, unsigned bytes));
// The receive format of a code (fields[0] is the code; *count its words),
// or null: for tests that write messages of every format.
const uint32_t * MsgRecvFormatFields (unsigned protocol, unsigned code, unsigned * count);
// Queues bytes as they are, packed or not, as the next messages: for tests
// of the peer's parser with messages no format describes. A null or ended
// connection sends nothing.
void MsgConnSendRaw (MsgConn * conn, unsigned bytes, const void * data);
