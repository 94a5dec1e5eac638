// Connections: the key exchange, the output window and its flushing, and
// the receive path from deciphered bytes to handlers.
#include "net/msg/msglocal.h"

#include "base/os/win32/osrandom.h"
#include "base/rtl/log.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"

#include <cstdio>

namespace {

unsigned (*s_getMs)() = TimeGetMs;
bool (*s_random)(void *, unsigned) = OsCryptRandom;
void (*s_writeTap)(MsgConn *, const void *, unsigned) = nullptr;

void * CreateContext () {
    auto * c = new (MemAlloc(sizeof(MsgContext), MEM_FLAG_ZERO, __FILE__, __LINE__)) MsgContext;
    c->m_flushMs = MSG_DEFAULT_FLUSH_MS;
    return c;
}

void DestroyContext (void * value) {
    auto * c = static_cast<MsgContext *>(value);
    // Connections still queued are the owner's to close; they only lose
    // their place in the queue.
    for (MsgConn * conn : c->m_queue) {
        conn->m_queued = false;
        conn->m_context = nullptr;
    }
    c->~MsgContext();
    MemFree(c);
}

const unsigned s_propCreate = PropRegisterCreate(PROP_SLOT_MSG, CreateContext);
const unsigned s_propDestroy = PropRegisterDestroy(PROP_SLOT_MSG, DestroyContext);

void Write (MsgConn * conn, const void * data, unsigned bytes) {
    IMsgPerfCount(MSG_PERF_SENT, bytes, TimeGetMsRaw());
    if (s_writeTap)
        s_writeTap(conn, data, bytes);
    if (conn->m_transport)
        conn->m_transport->Write(data, bytes);
}

void Unqueue (MsgConn * conn) {
    if (!conn->m_queued)
        return;
    conn->m_queued = false;
    TArray<MsgConn *> & q = conn->m_context->m_queue;
    for (unsigned i = 0; i < q.Count(); ++i) {
        if (q[i] == conn) {
            q.ArrayRemoveAt(i);
            break;
        }
    }
}

void Queue (MsgConn * conn) {
    if (conn->m_queued || !conn->m_context)
        return;
    conn->m_queued = true;
    conn->m_context->m_queue.ArrayAdd(conn);
}

// Enciphers and writes the window.
void SendWindow (MsgConn * conn) {
    if (!conn->m_windowBytes || conn->m_state != MSG_STATE_ESTABLISHED)
        return;
    CryptApply(conn->m_sendKey, &conn->m_cipher, conn->m_windowBytes, conn->m_window);
    // The clear bytes (passwords and card numbers among them) go once
    // enciphered.
    MemZero(conn->m_window, conn->m_windowBytes);
    conn->m_windowBytes = 0;
    Write(conn, conn->m_cipher.Ptr(), conn->m_cipher.Count());
}

void FreeKeys (MsgConn * conn) {
    if (conn->m_sendKey)
        HandleClose(conn->m_sendKey);
    if (conn->m_recvKey)
        HandleClose(conn->m_recvKey);
    conn->m_sendKey = {};
    conn->m_recvKey = {};
    MemZero(conn->m_exponent, sizeof(conn->m_exponent));
}

void Free (MsgConn * conn) {
    Unqueue(conn);
    IMsgSocketForget(conn);
    if (conn->m_transport) {
        conn->m_transport->Disconnect();
        delete conn->m_transport;
        conn->m_transport = nullptr;
    }
    FreeKeys(conn);
    conn->~MsgConn();
    MemFree(conn);
}

// Ends the connection once and tells the owner.
void End (MsgConn * conn, unsigned reason) {
    if (conn->m_state == MSG_STATE_ENDED)
        return;
    conn->m_state = MSG_STATE_ENDED;
    conn->m_windowBytes = 0;
    Unqueue(conn);
    if (conn->m_transport)
        conn->m_transport->Disconnect();
    FreeKeys(conn);
    if (conn->m_notify.ended) {
        IMsgConnEnter(conn);
        conn->m_notify.ended(conn, conn->m_param, reason);
        IMsgConnLeave(conn);
    }
}

void ProtocolError (MsgConn * conn, const char text[]) {
    LogMsg(2, "Msg: protocol %u: %s; connection ended", conn->m_protocol, text);
    End(conn, MSG_END_PROTOCOL);
}

bool SetKeys (MsgConn * conn, const uint8_t peer[MSG_DH_BYTES]) {
    uint8_t secret[MSG_DH_BYTES];
    if (!MsgKeySecret(conn->m_exponent, peer, secret)) {
        MemZero(conn->m_exponent, sizeof(conn->m_exponent));
        return false;
    }
    MemZero(conn->m_exponent, sizeof(conn->m_exponent));
    uint8_t key[MSG_KEY_BYTES];
    bool client = conn->m_role == MSG_ROLE_CLIENT;
    MsgKeyDerive(client ? MSG_KEY_CLIENT_TO_SERVER : MSG_KEY_SERVER_TO_CLIENT, secret, key);
    conn->m_sendKey = CryptKeyCreate(CRYPT_ALGORITHM_RC4, sizeof(key), key);
    MsgKeyDerive(client ? MSG_KEY_SERVER_TO_CLIENT : MSG_KEY_CLIENT_TO_SERVER, secret, key);
    conn->m_recvKey = CryptKeyCreate(CRYPT_ALGORITHM_RC4, sizeof(key), key);
    MemZero(key, sizeof(key));
    MemZero(secret, sizeof(secret));
    return true;
}

// Draws the exponent and writes the public value.
bool SendPublic (MsgConn * conn) {
    if (!s_random(conn->m_exponent, sizeof(conn->m_exponent))) {
        LogMsg(2, "Msg: no random bytes for the key exchange; connection ended");
        End(conn, MSG_END_LOCAL);
        return false;
    }
    uint8_t pub[MSG_DH_BYTES];
    MsgKeyPublic(conn->m_exponent, pub);
    Write(conn, pub, sizeof(pub));
    return true;
}

// Parses and handles the messages at the front of the inbox.
void ParseInbox (MsgConn * conn) {
    TArray<uint8_t, ArrayWiping> & in = conn->m_inbox;
    unsigned offset = 0;
    while (conn->m_state == MSG_STATE_ESTABLISHED && !conn->m_closeRequested) {
        if (in.Count() - offset < conn->m_needBytes)
            break;
        MsgParseResult result;
        IMsgParse(conn->m_protocol, (conn->m_flags & MSG_CONN_MIRRORED) != 0, in.Ptr() + offset, in.Count() - offset, &conn->m_record, &result);
        if (result.status == MSG_PARSE_MORE) {
            conn->m_needBytes = result.needBytes;
            break;
        }
        conn->m_needBytes = 0;
        if (result.status == MSG_PARSE_ERROR) {
            ProtocolError(conn, result.error);
            return;
        }
        offset += result.consumed;
        FMsgHandler handler = result.handler;
        void * owner = result.owner;
        if ((conn->m_flags & MSG_CONN_MIRRORED) || conn->m_mirrorHandler) {
            handler = conn->m_mirrorHandler;
            owner = conn->m_mirrorOwner;
        }
        unsigned code = result.code;
        unsigned ok = handler ? handler(owner, conn, conn->m_record.Ptr(), result.recordBytes) : 0;
        // A handled record's clear data (a password or a card number) does
        // not stay behind.
        if (conn->m_record.Count())
            MemZero(conn->m_record.Ptr(), conn->m_record.Count());
        if (!ok && conn->m_state != MSG_STATE_ENDED) {
            char text[64];
            snprintf(text, sizeof(text), "handler of message 0x%x refused it", code);
            ProtocolError(conn, text);
            return;
        }
    }
    if (conn->m_state == MSG_STATE_ENDED)
        return;
    // The parsed bytes, and the stale copies the move leaves past the end,
    // are cleared.
    const unsigned before = in.Count();
    if (offset)
        MemZero(in.Ptr(), offset);
    in.ArrayRemoveRange(0, offset);
    if (before > in.Count())
        MemZero(in.Ptr() + in.Count(), before - in.Count());
}

class CProcTransport : public IMsgTransport {
public:
    CProcTransport(const MsgTransportProcs & procs, void * param)
        : m_procs(procs), m_param(param) {}
    ~CProcTransport() override { Disconnect(); }
    void Write (const void * data, unsigned bytes) override {
        if (m_open)
            m_procs.write(m_param, data, bytes);
    }
    void Disconnect () override {
        if (!m_open)
            return;
        m_open = false;
        if (m_procs.disconnect)
            m_procs.disconnect(m_param);
    }

private:
    MsgTransportProcs m_procs;
    void * m_param;
    bool m_open = true;
};

} // namespace

void MsgConnAttach (MsgConn * conn, const MsgTransportProcs & procs, void * param) {
    ASSERT(conn && conn->m_state == MSG_STATE_IDLE && !conn->m_transport);
    ASSERT(procs.write);
    conn->m_transport = new CProcTransport(procs, param);
    IMsgConnConnected(conn);
}

void MsgConnLost (MsgConn * conn) {
    ASSERT(conn);
    IMsgConnEnter(conn);
    IMsgConnLost(conn, MSG_END_LOST);
    IMsgConnLeave(conn);
}

MsgContext * IMsgContext () {
    // The default context (threads without one of their own) makes its
    // record on first use; its teardown at exit destroys it.
    auto * c = static_cast<MsgContext *>(PropGet(PROP_SLOT_MSG));
    if (!c) {
        c = static_cast<MsgContext *>(CreateContext());
        PropSet(PROP_SLOT_MSG, c);
    }
    return c;
}

MsgConn * MsgConnCreate (unsigned protocol, unsigned role, unsigned flags, const MsgConnNotify & notify, void * param) {
    ASSERT(protocol < MSG_PROTOCOLS);
    ASSERT(role == MSG_ROLE_CLIENT || role == MSG_ROLE_SERVER);
    auto * conn = new (MemAlloc(sizeof(MsgConn), MEM_FLAG_ZERO, __FILE__, __LINE__)) MsgConn;
    conn->m_protocol = protocol;
    conn->m_role = role;
    conn->m_flags = flags;
    conn->m_notify = notify;
    conn->m_param = param;
    conn->m_state = MSG_STATE_IDLE;
    conn->m_context = (flags & MSG_CONN_FLUSH_EXPLICIT) ? nullptr : IMsgContext();
    return conn;
}

void MsgConnClose (MsgConn * conn) {
    if (!conn)
        return;
    conn->m_notify = {};
    if (conn->m_state != MSG_STATE_ENDED) {
        conn->m_state = MSG_STATE_ENDED;
        if (conn->m_transport)
            conn->m_transport->Disconnect();
        FreeKeys(conn);
        Unqueue(conn);
    }
    if (conn->m_receiving) {
        conn->m_closeRequested = true;
        return;
    }
    Free(conn);
}

void MsgConnDisconnect (MsgConn * conn) {
    ASSERT(conn);
    End(conn, MSG_END_LOCAL);
}

bool MsgConnIsEstablished (const MsgConn * conn) {
    return conn && conn->m_state == MSG_STATE_ESTABLISHED;
}

bool MsgConnIsEnded (const MsgConn * conn) {
    return conn && conn->m_state == MSG_STATE_ENDED;
}

void MsgConnSetMirrorHandler (MsgConn * conn, FMsgHandler handler, void * owner) {
    ASSERT(conn);
    conn->m_mirrorHandler = handler;
    conn->m_mirrorOwner = owner;
}

namespace {

// Appends bytes to the window: a full window leaves at once; before the
// keys are in place the bytes wait in the window and after it.
void QueueBytes (MsgConn * conn, const uint8_t * p, unsigned n, uint32_t code) {
    while (n) {
        unsigned room = MSG_WINDOW_BYTES - conn->m_windowBytes;
        if (!room) {
            if (conn->m_state != MSG_STATE_ESTABLISHED) {
                LogMsg(2, "Msg: message 0x%x dropped: the connection is not established", code);
                return;
            }
            SendWindow(conn);
            continue;
        }
        unsigned take = n < room ? n : room;
        MemCopy(conn->m_window + conn->m_windowBytes, p, take);
        conn->m_windowBytes += take;
        p += take;
        n -= take;
        if (conn->m_windowBytes == MSG_WINDOW_BYTES)
            SendWindow(conn);
    }
    if (conn->m_windowBytes)
        Queue(conn);
}

} // namespace

void MsgConnSend (MsgConn * conn, unsigned bytes, const void * record) {
    ASSERT(record && bytes >= 4);
    uint32_t code;
    MemCopy(&code, record, 4);
    if (!conn || conn->m_state == MSG_STATE_ENDED) {
        LogMsg(1, "Msg: message 0x%x not sent: no connection", code);
        return;
    }
    // A code its protocol does not hold is dropped: the channel that had
    // it may have been unregistered by another thread (a module shutting
    // down while its peer still answers it).
    uint8_t packed[MSG_MAX_PACKED_BYTES];
    unsigned n = IMsgPackCode(conn->m_protocol, (conn->m_flags & MSG_CONN_MIRRORED) != 0, static_cast<const uint8_t *>(record), bytes, packed);
    if (!n) {
        LogMsg(1, "Msg: message 0x%x not sent: protocol %u holds no such message", code, conn->m_protocol);
        return;
    }
    QueueBytes(conn, packed, n, code);
    MemZero(packed, n);
}

void MsgConnSendRaw (MsgConn * conn, unsigned bytes, const void * data) {
    ASSERT(data || !bytes);
    if (!conn || conn->m_state == MSG_STATE_ENDED)
        return;
    QueueBytes(conn, static_cast<const uint8_t *>(data), bytes, 0);
}

void MsgConnSendCount (MsgConn * conn, unsigned words, const void * record) {
    MsgConnSend(conn, 4 * words, record);
}

void MsgConnFlush (MsgConn * conn) {
    ASSERT(conn);
    SendWindow(conn);
    if (!conn->m_windowBytes)
        Unqueue(conn);
}

void MsgQueueFlush () {
    MsgContext * c = IMsgContext();
    unsigned now = s_getMs();
    if ((int)(now - c->m_lastFlush) < (int)c->m_flushMs)
        return;
    c->m_lastFlush = now;
    // A flush may end a connection (a write that fails), which leaves the
    // queue: work on a copy.
    TArray<MsgConn *> queued;
    queued.ArrayAssign(c->m_queue.Ptr(), c->m_queue.Count());
    for (MsgConn * conn : queued)
        MsgConnFlush(conn);
}

void MsgQueueSetFlushMs (unsigned ms) {
    IMsgContext()->m_flushMs = ms;
}

void IMsgConnEnter (MsgConn * conn) {
    ++conn->m_receiving;
}

bool IMsgConnLeave (MsgConn * conn) {
    ASSERT(conn->m_receiving);
    if (--conn->m_receiving || !conn->m_closeRequested)
        return true;
    Free(conn);
    return false;
}

void IMsgConnConnected (MsgConn * conn) {
    if (conn->m_state != MSG_STATE_CONNECTING && conn->m_state != MSG_STATE_IDLE)
        return;
    conn->m_state = MSG_STATE_EXCHANGE;
    if (conn->m_role == MSG_ROLE_CLIENT)
        SendPublic(conn);
}

void IMsgConnLost (MsgConn * conn, unsigned reason) {
    if (conn->m_state == MSG_STATE_ESTABLISHED && conn->m_inbox.Count()) {
        LogMsg(2, "Msg: protocol %u: the stream ended inside a message; connection ended", conn->m_protocol);
        reason = MSG_END_PROTOCOL;
    }
    End(conn, reason);
}

void MsgConnReceive (MsgConn * conn, const void * data, unsigned bytes) {
    ASSERT(conn);
    if (conn->m_state != MSG_STATE_EXCHANGE && conn->m_state != MSG_STATE_ESTABLISHED)
        return;
    IMsgPerfCount(MSG_PERF_RECEIVED, bytes, TimeGetMsRaw());
    IMsgConnEnter(conn);
    const uint8_t * p = static_cast<const uint8_t *>(data);
    if (conn->m_state == MSG_STATE_EXCHANGE) {
        // The peer's public value comes first, in the clear.
        unsigned need = MSG_DH_BYTES - conn->m_inbox.Count();
        unsigned take = bytes < need ? bytes : need;
        conn->m_inbox.ArrayAppend(p, take);
        p += take;
        bytes -= take;
        if (conn->m_inbox.Count() == MSG_DH_BYTES) {
            uint8_t peer[MSG_DH_BYTES];
            MemCopy(peer, conn->m_inbox.Ptr(), MSG_DH_BYTES);
            conn->m_inbox.ArraySetCount(0);
            bool sent = conn->m_role == MSG_ROLE_CLIENT || SendPublic(conn);
            if (sent && !SetKeys(conn, peer))
                ProtocolError(conn, "the peer's public value lies outside 2 .. p - 2");
            else if (sent) {
                conn->m_state = MSG_STATE_ESTABLISHED;
                SendWindow(conn);
                if (conn->m_notify.established)
                    conn->m_notify.established(conn, conn->m_param);
            }
        }
    }
    if (bytes && conn->m_state == MSG_STATE_ESTABLISHED && !conn->m_closeRequested) {
        CryptApply(conn->m_recvKey, &conn->m_cipher, bytes, p);
        conn->m_inbox.ArrayAppend(conn->m_cipher.Ptr(), conn->m_cipher.Count());
        MemZero(conn->m_cipher.Ptr(), conn->m_cipher.Count());
        ParseInbox(conn);
    }
    IMsgConnLeave(conn);
}

void MsgSetClock (unsigned (*getMs)()) {
    s_getMs = getMs ? getMs : TimeGetMs;
}

void MsgSetRandom (bool (*random)(void * buffer, unsigned bytes)) {
    s_random = random ? random : OsCryptRandom;
}

void MsgSetWriteTap (void (*tap)(MsgConn * conn, const void * data, unsigned bytes)) {
    s_writeTap = tap;
}

void IMsgConnSendRaw (MsgConn * conn, const void * data, unsigned bytes) {
    ASSERT(conn && bytes <= MSG_WINDOW_BYTES - conn->m_windowBytes);
    MemCopy(conn->m_window + conn->m_windowBytes, data, bytes);
    conn->m_windowBytes += bytes;
    Queue(conn);
}
