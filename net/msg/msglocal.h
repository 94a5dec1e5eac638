// Shared by net/msg/*.cpp only.
#pragma once

#include "net/msg/msg.h"
#include "net/msg/msgkey.h"

#include "base/crypt/crypt.h"
#include "base/rtl/array.h"

// A registered format with what registration worked out about it.
struct MsgEntry {
    const uint32_t * fields;
    unsigned count;
    FMsgHandler handler; // receive entries only
    void * owner;
    unsigned recordBytes; // a received record's size, arrays at their maximum
};

// The entry of code in one direction of the protocol, or null. Entries
// stay in place until their channel is unregistered, which another thread
// may do at any time: a caller that uses the entry on a connection's
// thread goes through IMsgPackCode or IMsgParse, which hold the channels'
// lock while they read it.
const MsgEntry * IMsgFindSend (unsigned protocol, unsigned code);
const MsgEntry * IMsgFindRecv (unsigned protocol, unsigned code);

// Packs a record by its format into out (at least MSG_MAX_PACKED_BYTES),
// returns the packed size. Misuse asserts.
unsigned IMsgPack (const MsgEntry & entry, const uint8_t * record, unsigned bytes, uint8_t * out);
// Packs a record by the format of its code in the send table (the receive
// table when mirrored); 0 when the protocol holds no such code (its
// channel was never registered or has been unregistered).
unsigned IMsgPackCode (unsigned protocol, bool mirrored, const uint8_t * record, unsigned bytes, uint8_t * out);

// Parsing one message from the front of the stream.
enum EMsgParse {
    MSG_PARSE_OK,
    MSG_PARSE_MORE,
    MSG_PARSE_ERROR
};
struct MsgParseResult {
    EMsgParse status;
    unsigned consumed; // wire bytes of the message
    unsigned recordBytes; // the record's size as received
    unsigned needBytes; // for MSG_PARSE_MORE: the stream bytes the next step needs
    // For MSG_PARSE_OK: the message's code and its receive entry's handler
    // and owner, copied while the entry was held.
    unsigned code;
    FMsgHandler handler;
    void * owner;
    char error[128]; // for MSG_PARSE_ERROR
};
// record holds the entry's recordBytes and is zero-filled here.
void IMsgParse (unsigned protocol, bool mirrored, const uint8_t * data, unsigned bytes, TArray<uint8_t, ArrayWiping> * record, MsgParseResult * result);

// How a connection reaches its peer.
class IMsgTransport {
public:
    virtual ~IMsgTransport() = default;
    virtual void Write (const void * data, unsigned bytes) = 0;
    // No writes and no deliveries after this.
    virtual void Disconnect () = 0;
    // The context takes bytes the transport delivered; the bytes it
    // delivered that wait to be taken.
    virtual void Taken (unsigned) {}
    virtual unsigned Queued () const { return 0; }
};

enum EMsgConnState {
    MSG_STATE_IDLE, // no transport yet
    MSG_STATE_CONNECTING,
    MSG_STATE_EXCHANGE, // waiting for the peer's public value
    MSG_STATE_ESTABLISHED,
    MSG_STATE_ENDED,
};

struct MsgContext;

struct MsgConn {
    unsigned m_protocol;
    unsigned m_role;
    unsigned m_flags;
    MsgConnNotify m_notify;
    void * m_param;
    EMsgConnState m_state;
    IMsgTransport * m_transport;
    MsgContext * m_context; // the queue it is flushed from, null when explicit
    bool m_queued;
    unsigned m_id; // for the socket transport's events

    // Mirrored connections.
    FMsgHandler m_mirrorHandler;
    void * m_mirrorOwner;

    uint8_t m_exponent[MSG_DH_BYTES];
    HCryptKey m_sendKey;
    HCryptKey m_recvKey;

    // Plain bytes waiting to leave, at most one window.
    uint8_t m_window[MSG_WINDOW_BYTES];
    unsigned m_windowBytes;

    // Received and deciphered bytes not parsed yet (the start of a message),
    // or the peer's public value while it arrives.
    // They hold messages in the clear (passwords, card numbers): their
    // blocks are zeroed when they grow or go.
    TArray<uint8_t, ArrayWiping> m_inbox{ 1024 };
    TArray<uint8_t, ArrayWiping> m_record{ 1024 };
    TArray<uint8_t, ArrayWiping> m_cipher{ 1024 };
    // The inbox bytes the parser needs before it looks again: a message
    // cut inside a field is not parsed again for every byte that arrives.
    unsigned m_needBytes;

    unsigned m_receiving; // depth of receive calls and handler calls
    bool m_closeRequested;
};

// The message layer's record in a property context.
struct MsgContext {
    TArray<MsgConn *> m_queue{ 8 };
    TArray<MsgConn *> m_conns{ 8 }; // socket connections by id
    unsigned m_lastFlush;
    unsigned m_flushMs;
    bool m_started;
};
MsgContext * IMsgContext ();

// Transport events, on the thread that drives the connection.
void IMsgConnConnected (MsgConn * conn);
void IMsgConnLost (MsgConn * conn, unsigned reason);

// Receive nesting: a connection closed inside is freed when the last
// level leaves. Leave returns false when it was freed.
void IMsgConnEnter (MsgConn * conn);
bool IMsgConnLeave (MsgConn * conn);

// Socket connections known to the context's event handler.
void IMsgSocketForget (MsgConn * conn);

// Puts plain bytes into the window as if a message had been packed there
// (for tests that need bytes no format would pack).
void IMsgConnSendRaw (MsgConn * conn, const void * data, unsigned bytes);

// The byte rates: every connection's bytes received and written to its
// transport (enciphered), counted at the given time; the rate over the
// last complete windows; the counts back to none (for tests).
void IMsgPerfCount (unsigned direction, unsigned bytes, unsigned nowMs);
uint32_t IMsgPerfGetRate (unsigned direction, unsigned nowMs);
void IMsgPerfReset ();
