// The socket transport. The socket thread only posts what happens (made,
// failed, bytes, ended) into the owner's event context; the connection
// deciphers and parses there, on the context's thread.
//
// A link joins a connection to its socket: the socket thread and the
// connection each hold a reference. When the connection lets go, the link
// is marked dead under the link lock, so the socket thread posts nothing
// more into a context that may be gone, and winds the socket down itself.
#include "net/msg/msglocal.h"

#include "base/os/win32/exe/exesocket.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/log.h"
#include "engine/event/event.h"

namespace {

// The code of the socket transport's posts, and what each one says.
constexpr unsigned MSG_EVENT_SOCKET = 0x4D534753; // 'MSGS'
constexpr uint32_t SOCKET_EVENT_CONNECTED = 1;
constexpr uint32_t SOCKET_EVENT_FAILED = 2;
constexpr uint32_t SOCKET_EVENT_DATA = 3;
constexpr uint32_t SOCKET_EVENT_ENDED = 4;

// Winsock's would-block error: a connect under way.
constexpr unsigned SOCKET_ERROR_WOULD_BLOCK = 10035;
// The buffer sizes the network client asks for.
constexpr unsigned SOCKET_BUFFER_BYTES = 65535;

struct SocketPost {
    uint32_t connId;
    uint32_t what;
    uint8_t data[SOCKET_RECV_BUFFER_BYTES];
};

struct Link {
    unsigned refs;
    bool dead;
    // Bytes posted that the context has not yet taken, and whether the
    // socket's reading waits for the context to take them.
    unsigned queued;
    bool paused;
    EventContext * context;
    unsigned connId;
    unsigned socketId;
    ExeSocket * sock;
};

CritSect & LinkLock () {
    static CritSect s_lock;
    static bool s_init = (CritSectInit(&s_lock), true);
    (void)s_init;
    return s_lock;
}

unsigned s_nextConnId;

// Under the link lock.
void Release (Link * link) {
    ASSERT(link->refs);
    if (!--link->refs)
        MemFree(link);
}

// Under the link lock: posts unless the connection has let go.
void Post (Link * link, uint32_t what, const void * data = nullptr, unsigned bytes = 0) {
    if (link->dead)
        return;
    SocketPost post;
    post.connId = link->connId;
    post.what = what;
    if (bytes)
        MemCopy(post.data, data, bytes);
    if (!EventPost(link->context, 0, MSG_EVENT_SOCKET, &post, 8 + bytes)) {
        LogMsg(2, "Msg: socket event %u of connection %u not delivered", what, link->connId);
        return;
    }
    link->queued += bytes;
    if (link->queued >= MSG_SOCKET_QUEUED_MAX && !link->paused && link->sock) {
        link->paused = true;
        SocketPauseReceive(link->sock, true);
    }
}

unsigned Notify (ExeSocket * sock, unsigned code, void * info, uintptr_t * userValue) {
    CCritSectLock lock(&LinkLock());
    switch (code) {
        case NOTIFY_SOCKET_CONNECT_FAILED: {
            auto * link = reinterpret_cast<Link *>(static_cast<SocketConnectInfo *>(info)->param);
            Post(link, SOCKET_EVENT_FAILED);
            Release(link);
            return 0;
        }
        case NOTIFY_SOCKET_CONNECTED: {
            auto * link = reinterpret_cast<Link *>(static_cast<SocketConnectInfo *>(info)->param);
            *userValue = reinterpret_cast<uintptr_t>(link);
            if (link->dead)
                return 0;
            link->sock = sock;
            Post(link, SOCKET_EVENT_CONNECTED);
            return 1;
        }
        case NOTIFY_SOCKET_DATA: {
            auto * link = reinterpret_cast<Link *>(*userValue);
            auto * d = static_cast<SocketDataInfo *>(info);
            Post(link, SOCKET_EVENT_DATA, d->data, d->bytes);
            d->consumed = d->bytes;
            return link->dead ? 0 : 1;
        }
        case NOTIFY_SOCKET_SENT:
            return 1;
        case NOTIFY_SOCKET_DISCONNECTED: {
            auto * link = reinterpret_cast<Link *>(*userValue);
            Post(link, SOCKET_EVENT_ENDED);
            link->sock = nullptr;
            SocketClose(sock);
            Release(link);
            return 0;
        }
        default:
            return 1;
    }
}

class CSocketTransport : public IMsgTransport {
public:
    explicit CSocketTransport(Link * link)
        : m_link(link) {}
    ~CSocketTransport() override { Disconnect(); }

    void Write (const void * data, unsigned bytes) override {
        CCritSectLock lock(&LinkLock());
        if (m_link && m_link->sock)
            SocketSend(m_link->sock, data, bytes);
    }

    void Taken (unsigned bytes) override {
        CCritSectLock lock(&LinkLock());
        if (!m_link)
            return;
        m_link->queued -= bytes < m_link->queued ? bytes : m_link->queued;
        if (m_link->paused && m_link->queued <= MSG_SOCKET_QUEUED_MAX / 2) {
            m_link->paused = false;
            if (m_link->sock && !m_link->dead)
                SocketPauseReceive(m_link->sock, false);
        }
    }

    unsigned Queued () const override {
        CCritSectLock lock(&LinkLock());
        return m_link ? m_link->queued : 0;
    }

    void Disconnect () override {
        CCritSectLock lock(&LinkLock());
        if (!m_link)
            return;
        m_link->dead = true;
        if (m_link->sock)
            SocketDisconnect(m_link->sock, true);
        else if (m_link->socketId)
            SocketCancelConnect(Notify, m_link->socketId);
        Release(m_link);
        m_link = nullptr;
    }

private:
    Link * m_link;
};

MsgConn * FindConn (MsgContext * c, unsigned id) {
    for (MsgConn * conn : c->m_conns)
        if (conn->m_id == id)
            return conn;
    return nullptr;
}

void OnEvent (const EventHdr &, const void * data) {
    auto * msg = static_cast<const EventMessage *>(data);
    if (msg->code != MSG_EVENT_SOCKET || msg->bytes < 8)
        return;
    auto * post = reinterpret_cast<const SocketPost *>(msg + 1);
    MsgConn * conn = FindConn(IMsgContext(), post->connId);
    if (!conn)
        return;
    switch (post->what) {
        case SOCKET_EVENT_CONNECTED:
            IMsgConnConnected(conn);
            break;
        case SOCKET_EVENT_FAILED:
            IMsgSocketForget(conn);
            IMsgConnLost(conn, MSG_END_CONNECT_FAILED);
            break;
        case SOCKET_EVENT_DATA:
            if (conn->m_transport)
                conn->m_transport->Taken(msg->bytes - 8);
            MsgConnReceive(conn, post->data, msg->bytes - 8);
            break;
        case SOCKET_EVENT_ENDED:
            IMsgSocketForget(conn);
            IMsgConnLost(conn, MSG_END_LOST);
            break;
    }
}

} // namespace

void MsgStartup () {
    MsgContext * c = IMsgContext();
    if (c->m_started)
        return;
    c->m_started = true;
    EventRegister(EVENT_MESSAGE, OnEvent, 0);
}

void MsgShutdown () {
    MsgContext * c = IMsgContext();
    if (!c->m_started)
        return;
    // The owners close their connections first; any left lose their
    // sockets here so that nothing posts into the context any more.
    for (MsgConn * conn : c->m_conns) {
        if (conn->m_transport)
            conn->m_transport->Disconnect();
    }
    c->m_conns.ArraySetCount(0);
    EventUnregister(EVENT_MESSAGE, OnEvent);
    c->m_started = false;
}

void MsgConnConnectSocket (MsgConn * conn, const ExeAddr & addr) {
    ASSERT(conn && conn->m_state == MSG_STATE_IDLE && !conn->m_transport);
    MsgContext * c = IMsgContext();
    ASSERT(c->m_started);
    auto * link = static_cast<Link *>(MemAlloc(sizeof(Link), MEM_FLAG_ZERO, __FILE__, __LINE__));
    link->refs = 2;
    link->context = EventContextGetActive();
    {
        CCritSectLock lock(&LinkLock());
        if (!++s_nextConnId)
            s_nextConnId = 1;
        link->connId = s_nextConnId;
    }
    conn->m_id = link->connId;
    conn->m_state = MSG_STATE_CONNECTING;
    conn->m_transport = new CSocketTransport(link);
    c->m_conns.ArrayAdd(conn);

    unsigned socketId = 0;
    unsigned error = SocketConnect(&socketId, addr, Notify, 0, reinterpret_cast<uintptr_t>(link), nullptr, 0, 0, 0, SOCKET_BUFFER_BYTES, SOCKET_BUFFER_BYTES);
    CCritSectLock lock(&LinkLock());
    link->socketId = socketId;
    if (!error || error == SOCKET_ERROR_WOULD_BLOCK)
        return;
    if (socketId) {
        // The socket exists: settling its connect reports the failure.
        SocketCancelConnect(Notify, socketId);
        return;
    }
    // No socket was made: nothing will report, so fail here.
    LogMsg(2, "Msg: socket for connection %u not created (error %u)", link->connId, error);
    Post(link, SOCKET_EVENT_FAILED);
    Release(link);
}

unsigned MsgConnSocketQueued (const MsgConn * conn) {
    return conn && conn->m_transport ? conn->m_transport->Queued() : 0;
}

void IMsgSocketForget (MsgConn * conn) {
    if (!conn->m_id)
        return;
    MsgContext * c = IMsgContext();
    for (unsigned i = 0; i < c->m_conns.Count(); ++i) {
        if (c->m_conns[i] == conn) {
            c->m_conns.ArrayRemoveAtFast(i);
            break;
        }
    }
    conn->m_id = 0;
}
