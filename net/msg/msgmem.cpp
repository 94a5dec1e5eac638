// The in-memory transport: two connections whose writes land in the
// other's inbox until MsgMemDeliver hands them over.
#include "net/msg/msglocal.h"

namespace {

class CMemTransport : public IMsgTransport {
public:
    MsgConn * m_self = nullptr;
    CMemTransport * m_peer = nullptr;
    TArray<uint8_t> m_inbox{ 1024 }; // bytes for m_self
    bool m_lost = false; // the peer is gone: deliver the inbox, then end

    ~CMemTransport() override { Disconnect(); }

    void Write (const void * data, unsigned bytes) override {
        if (m_peer)
            m_peer->m_inbox.ArrayAppend(static_cast<const uint8_t *>(data), bytes);
    }

    void Disconnect () override {
        if (!m_peer)
            return;
        m_peer->m_lost = true;
        m_peer->m_peer = nullptr;
        m_peer = nullptr;
    }
};

CMemTransport * Mem (const MsgConn * conn) {
    ASSERT(conn && conn->m_transport);
    return static_cast<CMemTransport *>(conn->m_transport);
}

} // namespace

void MsgMemPair (MsgConn * a, MsgConn * b) {
    ASSERT(a && b && a != b);
    ASSERT(a->m_state == MSG_STATE_IDLE && b->m_state == MSG_STATE_IDLE);
    auto * ta = new CMemTransport;
    auto * tb = new CMemTransport;
    ta->m_self = a;
    ta->m_peer = tb;
    tb->m_self = b;
    tb->m_peer = ta;
    a->m_transport = ta;
    b->m_transport = tb;
    IMsgConnConnected(a);
    IMsgConnConnected(b);
}

unsigned MsgMemDeliver (MsgConn * conn, unsigned pieceBytes) {
    CMemTransport * t = Mem(conn);
    TArray<uint8_t> bytes;
    bytes.ArrayAssign(t->m_inbox.Ptr(), t->m_inbox.Count());
    t->m_inbox.ArraySetCount(0);
    bool lost = t->m_lost;
    IMsgConnEnter(conn);
    unsigned done = 0;
    while (done < bytes.Count() && !conn->m_closeRequested && conn->m_state != MSG_STATE_ENDED) {
        unsigned n = bytes.Count() - done;
        if (pieceBytes && n > pieceBytes)
            n = pieceBytes;
        MsgConnReceive(conn, bytes.Ptr() + done, n);
        done += n;
    }
    if (lost && !conn->m_closeRequested)
        IMsgConnLost(conn, MSG_END_LOST);
    IMsgConnLeave(conn);
    return done;
}

unsigned MsgMemPending (const MsgConn * conn) {
    CMemTransport * t = Mem(conn);
    return t->m_peer ? t->m_peer->m_inbox.Count() : 0;
}

void MsgMemBreak (MsgConn * conn) {
    Mem(conn)->Disconnect();
}
