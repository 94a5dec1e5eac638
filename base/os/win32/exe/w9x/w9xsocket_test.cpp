// Tests of the sockets against servers of the test's own on 127.0.0.1.
#include "base/os/win32/exe/exesocket.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/os/win32/exe/exeapi.h"
#include "base/os/win32/exe/w9x/w9xsocket.h"
#include "base/os/win32/ostestwindows.h"
#include "base/rtl/log.h"

namespace {

// A blocking listener on 127.0.0.1 with a port of the system's choice.
class TestServer {
public:
    explicit TestServer(int backlog = 4) {
        m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, (sockaddr *)&addr, sizeof(addr));
        int len = sizeof(addr);
        getsockname(m_listen, (sockaddr *)&addr, &len);
        m_port = ntohs(addr.sin_port);
        listen(m_listen, backlog);
    }
    ~TestServer() {
        for (SOCKET s : m_clients)
            closesocket(s);
        closesocket(m_listen);
    }
    // The next connection, or INVALID_SOCKET after 20 s (a broken build).
    SOCKET Accept () {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_listen, &set);
        timeval wait = { 20, 0 };
        if (select(0, &set, nullptr, nullptr, &wait) != 1)
            return INVALID_SOCKET;
        SOCKET s = accept(m_listen, nullptr, nullptr);
        m_clients.push_back(s);
        return s;
    }
    static std::string Receive (SOCKET s, unsigned bytes) {
        std::string data;
        while (data.size() < bytes) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(s, &set);
            timeval wait = { 20, 0 };
            if (select(0, &set, nullptr, nullptr, &wait) != 1)
                break;
            char buffer[4096];
            int n = recv(s, buffer, (int)std::min<size_t>(sizeof(buffer), bytes - data.size()), 0);
            if (n <= 0)
                break;
            data.append(buffer, (size_t)n);
        }
        return data;
    }
    // True when the peer has shut its side down (recv gives 0).
    static bool SeesEnd (SOCKET s) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval wait = { 20, 0 };
        if (select(0, &set, nullptr, nullptr, &wait) != 1)
            return false;
        char c;
        return recv(s, &c, 1, 0) <= 0;
    }
    ExeAddr Addr () const {
        ExeAddr addr = {};
        addr.family = EXE_ADDR_FAMILY_IPV4;
        addr.address = htonl(INADDR_LOOPBACK);
        ExeAddrSetPort(m_port, &addr);
        return addr;
    }
    unsigned m_port;

private:
    SOCKET m_listen;
    std::vector<SOCKET> m_clients;
};

// Every notification, as the tests see them.
struct Note {
    unsigned code;
    ExeSocket * sock;
    uintptr_t param;
    uint32_t firstByte;
    ExeAddr peer;
    std::string data;
    uintptr_t userValue;
    DWORD thread;
};

std::mutex s_notesLock;
std::vector<Note> s_notes;
HANDLE s_noteEvent;
// The test's behaviour per notification; the default accepts everything
// and consumes all data.
std::function<unsigned(ExeSocket *, unsigned, void *, uintptr_t *)> s_behaviour;

unsigned Notify (ExeSocket * sock, unsigned code, void * info, uintptr_t * userValue) {
    Note note = {};
    note.code = code;
    note.sock = sock;
    note.thread = GetCurrentThreadId();
    if (code == NOTIFY_SOCKET_CONNECT_FAILED || code == NOTIFY_SOCKET_CONNECTED) {
        auto * c = (SocketConnectInfo *)info;
        note.param = c->param;
        note.firstByte = c->firstByte;
        note.peer = c->peerAddr;
        EXPECT_EQ(c->reserved, 0u);
        for (uint8_t b : c->localAddr.zero)
            EXPECT_EQ(b, 0);
        EXPECT_EQ(c->localAddr.address, 0u);
    } else if (code == NOTIFY_SOCKET_DATA || code == NOTIFY_SOCKET_SENT) {
        auto * d = (SocketDataInfo *)info;
        note.param = d->param;
        note.data.assign((const char *)d->data, d->bytes);
        EXPECT_EQ(d->consumed, 0u);
    } else {
        EXPECT_EQ(info, nullptr);
    }
    unsigned result = 1;
    if (code == NOTIFY_SOCKET_DATA)
        ((SocketDataInfo *)info)->consumed = ((SocketDataInfo *)info)->bytes;
    if (s_behaviour)
        result = s_behaviour(sock, code, info, userValue);
    note.userValue = *userValue;
    std::lock_guard<std::mutex> lock(s_notesLock);
    s_notes.push_back(note);
    SetEvent(s_noteEvent);
    return result;
}

class SocketTest : public testing::Test {
protected:
    void SetUp () override {
        s_notes.clear();
        s_behaviour = nullptr;
        s_noteEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    void TearDown () override {
        s_behaviour = nullptr;
        CloseHandle(s_noteEvent);
    }
    // Waits (bounded, for a broken build) for a notification with code,
    // after the first `after` notes; returns its index or -1.
    static int WaitFor (unsigned code, size_t after = 0) {
        for (unsigned i = 0; i < 200; ++i) {
            {
                std::lock_guard<std::mutex> lock(s_notesLock);
                for (size_t n = after; n < s_notes.size(); ++n) {
                    if (s_notes[n].code == code)
                        return (int)n;
                }
            }
            WaitForSingleObject(s_noteEvent, 100);
        }
        return -1;
    }
    static bool HasNote (unsigned code) {
        std::lock_guard<std::mutex> lock(s_notesLock);
        for (const Note & n : s_notes) {
            if (n.code == code)
                return true;
        }
        return false;
    }
    static Note NoteAt (int index) {
        std::lock_guard<std::mutex> lock(s_notesLock);
        return s_notes[(size_t)index];
    }
    static size_t NoteCount () {
        std::lock_guard<std::mutex> lock(s_notesLock);
        return s_notes.size();
    }
    static std::string Received () {
        std::lock_guard<std::mutex> lock(s_notesLock);
        std::string all;
        for (const Note & n : s_notes) {
            if (n.code == NOTIFY_SOCKET_DATA)
                all += n.data;
        }
        return all;
    }
    // Connects and waits for the connection on both sides.
    ExeSocket * ConnectTo (TestServer & server, SOCKET * peer, const char * initial = nullptr, uintptr_t param = 7) {
        unsigned id = 0;
        unsigned error = SocketConnect(&id, server.Addr(), Notify, 0, param, initial, initial ? (unsigned)strlen(initial) : 0, 0, 0, 65535, 65535);
        EXPECT_TRUE(error == 0 || error == WSAEWOULDBLOCK) << error;
        EXPECT_NE(id, 0u);
        *peer = server.Accept();
        EXPECT_NE(*peer, INVALID_SOCKET);
        int index = WaitFor(NOTIFY_SOCKET_CONNECTED);
        EXPECT_GE(index, 0);
        return index < 0 ? nullptr : NoteAt(index).sock;
    }
    // Disconnects, waits for the notification and closes the object.
    void CloseSocket (ExeSocket * sock) {
        size_t before = NoteCount();
        SocketDisconnect(sock, true);
        ASSERT_GE(WaitFor(NOTIFY_SOCKET_DISCONNECTED, before), 0);
        SocketClose(sock);
    }
};

TEST_F(SocketTest, ConnectSendsTheInitialDataFirst) {
    TestServer server;
    s_behaviour = [] (ExeSocket * sock, unsigned code, void *, uintptr_t * userValue) -> unsigned {
        if (code == NOTIFY_SOCKET_CONNECTED) {
            *userValue = 0x1234;
            SocketSend(sock, "+more", 5);
        }
        return 1;
    };
    SOCKET peer;
    ExeSocket * sock = ConnectTo(server, &peer, "HELLO", 42);
    ASSERT_NE(sock, nullptr);
    EXPECT_EQ(SocketSend(sock, "+last", 5), 1u);
    EXPECT_EQ(TestServer::Receive(peer, 15), "HELLO+more+last");

    Note connected = NoteAt(WaitFor(NOTIFY_SOCKET_CONNECTED));
    EXPECT_EQ(connected.param, 42u);
    EXPECT_EQ(connected.firstByte, (uint32_t)'H');
    EXPECT_EQ(connected.peer.family, EXE_ADDR_FAMILY_IPV4);
    EXPECT_EQ(connected.peer.address, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ExeAddrGetPort(connected.peer), server.m_port);
    EXPECT_NE(connected.thread, GetCurrentThreadId());

    // The owner's value comes back in later notifications.
    send(peer, "x", 1, 0);
    int data = WaitFor(NOTIFY_SOCKET_DATA);
    ASSERT_GE(data, 0);
    EXPECT_EQ(NoteAt(data).userValue, 0x1234u);
    EXPECT_EQ(NoteAt(data).thread, connected.thread) << "all notifications come from one thread";
    CloseSocket(sock);
}

TEST_F(SocketTest, UnconsumedBytesAreOfferedAgainFirst) {
    TestServer server;
    // The first delivery gives up all but its first 10 bytes.
    bool first = true;
    std::string consumed;
    s_behaviour = [&] (ExeSocket *, unsigned code, void * info, uintptr_t *) -> unsigned {
        if (code != NOTIFY_SOCKET_DATA)
            return 1;
        auto * d = (SocketDataInfo *)info;
        if (first && d->bytes >= 10) {
            first = false;
            d->consumed = 10;
        }
        consumed.append((const char *)d->data, d->consumed);
        return 1;
    };
    SOCKET peer;
    ExeSocket * sock = ConnectTo(server, &peer);
    ASSERT_NE(sock, nullptr);
    const char stream[] = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    send(peer, stream, 25, 0);
    int firstData = WaitFor(NOTIFY_SOCKET_DATA);
    ASSERT_GE(firstData, 0);
    std::string firstSeen = NoteAt(firstData).data;
    // Whatever the first call saw, the 15 it left wait for the next bytes.
    while (Received().size() < 25) {
        int more = WaitFor(NOTIFY_SOCKET_DATA, NoteCount());
        ASSERT_GE(more, 0);
    }
    size_t before = NoteCount();
    send(peer, "Z", 1, 0);
    int next = WaitFor(NOTIFY_SOCKET_DATA, before);
    ASSERT_GE(next, 0);
    EXPECT_EQ(NoteAt(next).data, "KLMNOPQRSTUVWXYZ");
    EXPECT_EQ(consumed, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    CloseSocket(sock);
}

TEST_F(SocketTest, AStreamLongerThanTheBufferArrivesWholeInOrder) {
    // One receive a notice: the bytes that come while the last were read,
    // and those past a full buffer, bring notices of their own.
    TestServer server;
    SOCKET peer;
    ExeSocket * sock = ConnectTo(server, &peer);
    ASSERT_NE(sock, nullptr);
    std::string stream;
    for (unsigned i = 0; stream.size() < 5 * SOCKET_RECV_BUFFER_BYTES + 123; ++i)
        stream += std::to_string(i) + ',';
    for (size_t at = 0; at < stream.size(); at += 3001) {
        const int n = (int)std::min<size_t>(3001, stream.size() - at);
        ASSERT_EQ(send(peer, stream.data() + at, n, 0), n);
    }
    for (unsigned i = 0; i < 200 && Received().size() < stream.size(); ++i)
        WaitForSingleObject(s_noteEvent, 100);
    EXPECT_EQ(Received(), stream);
    CloseSocket(sock);
}

TEST_F(SocketTest, RefusedPortReportsTheFailure) {
    // A port that was just free and has no listener.
    unsigned port;
    {
        TestServer probe;
        port = probe.m_port;
    }
    ExeAddr addr = {};
    addr.family = EXE_ADDR_FAMILY_IPV4;
    addr.address = htonl(INADDR_LOOPBACK);
    ExeAddrSetPort(port, &addr);
    unsigned id = 0;
    unsigned error = SocketConnect(&id, addr, Notify, 0, 99, "Q", 1, 0, 0, 0, 0);
    EXPECT_TRUE(error == 0 || error == WSAEWOULDBLOCK || error == WSAECONNREFUSED) << error;
    int failed = WaitFor(NOTIFY_SOCKET_CONNECT_FAILED);
    ASSERT_GE(failed, 0);
    Note note = NoteAt(failed);
    EXPECT_EQ(note.sock, nullptr);
    EXPECT_EQ(note.param, 99u);
    EXPECT_EQ(note.firstByte, (uint32_t)'Q');
    EXPECT_EQ(note.peer.address, 0u);
}

TEST_F(SocketTest, PeerCloseDisconnectsAndLaterSendsAreRefused) {
    TestServer server;
    SOCKET peer;
    ExeSocket * sock = ConnectTo(server, &peer);
    ASSERT_NE(sock, nullptr);
    send(peer, "bye", 3, 0);
    shutdown(peer, SD_BOTH);
    int disconnected = WaitFor(NOTIFY_SOCKET_DISCONNECTED);
    ASSERT_GE(disconnected, 0);
    EXPECT_EQ(NoteAt(disconnected).sock, sock);
    EXPECT_EQ(Received(), "bye") << "data before the close is delivered";
    EXPECT_EQ(SocketSend(sock, "late", 4), 0u);
    SocketClose(sock);
}

// A paused socket reads nothing: the peer's bytes and its end wait, and
// once reading starts again the bytes come whole, in order, before the
// disconnection. A disconnect of a paused socket still reports.
TEST_F(SocketTest, APausedSocketLeavesTheBytesAndTheEndWaiting) {
    TestServer server;
    SOCKET peer;
    ExeSocket * sock = ConnectTo(server, &peer);
    ASSERT_NE(sock, nullptr);
    SocketPauseReceive(sock, true);
    std::string sent;
    for (unsigned i = 0; i < 20000; ++i)
        sent += (char)('a' + i % 26);
    ASSERT_EQ(send(peer, sent.data(), (int)sent.size(), 0), (int)sent.size());
    shutdown(peer, SD_SEND);
    Sleep(300);
    EXPECT_EQ(Received(), "");
    EXPECT_FALSE(HasNote(NOTIFY_SOCKET_DISCONNECTED));
    SocketPauseReceive(sock, false);
    ASSERT_GE(WaitFor(NOTIFY_SOCKET_DISCONNECTED), 0);
    EXPECT_EQ(Received(), sent);
    SocketClose(sock);

    {
        std::lock_guard<std::mutex> lock(s_notesLock);
        s_notes.clear();
    }
    SOCKET second;
    sock = ConnectTo(server, &second);
    ASSERT_NE(sock, nullptr);
    SocketPauseReceive(sock, true);
    send(second, "late", 4, 0);
    CloseSocket(sock);
}

// A peer that accepts and never reads: the bytes waiting to be sent stop at
// their bound, the connection ends with its log line and its notification,
// and later sends are refused.
TEST_F(SocketTest, PeerThatStopsReadingEndsTheConnectionAtTheBound) {
    TestServer server;
    SOCKET peer;
    ExeSocket * sock = ConnectTo(server, &peer);
    ASSERT_NE(sock, nullptr);
    LogQueue * log = LogQueueCreate(0);
    const std::string chunk(65536, 'z');
    // The system's buffers on both sides take some megabytes first.
    const unsigned most = (SOCKET_SEND_BUFFER_MAX + (64u << 20)) / (unsigned)chunk.size();
    unsigned sends = 0;
    while (sends < most && SocketSend(sock, chunk.data(), (unsigned)chunk.size()))
        ++sends;
    EXPECT_LT(sends, most) << "the buffer grew past " << SOCKET_SEND_BUFFER_MAX << " bytes";
    EXPECT_GE(WaitFor(NOTIFY_SOCKET_DISCONNECTED), 0);
    bool logged = false;
    int severity;
    while (const wchar_t * line = LogQueueNext(log, &severity))
        logged = logged || wcsstr(line, L"bytes wait to be sent; the connection ends") != nullptr;
    LogQueueDestroy(log);
    EXPECT_TRUE(logged);
    EXPECT_EQ(SocketSend(sock, "late", 4), 0u);
    SocketClose(sock);
}

// One thread sends while the socket thread reports the connection and its
// end, for a bounded count of rounds: every send before the end is
// delivered in order, and none after it is taken.
TEST_F(SocketTest, SendsRaceTheConnectionAndItsEnd) {
    for (unsigned round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        s_notes.clear();
        TestServer server;
        unsigned id = 0;
        unsigned error = SocketConnect(&id, server.Addr(), Notify, 0, 1, "i", 1, 0, 0, 0, 0);
        ASSERT_TRUE(error == 0 || error == WSAEWOULDBLOCK) << error;
        SOCKET peer = server.Accept();
        ASSERT_NE(peer, INVALID_SOCKET);
        int index = WaitFor(NOTIFY_SOCKET_CONNECTED);
        ASSERT_GE(index, 0);
        ExeSocket * sock = NoteAt(index).sock;
        std::atomic<unsigned> taken{ 0 };
        std::thread sender([&] {
            for (unsigned i = 0; i < 2000; ++i) {
                const char byte = (char)('a' + i % 26);
                if (SocketSend(sock, &byte, 1))
                    ++taken;
            }
        });
        shutdown(peer, SD_SEND);
        ASSERT_GE(WaitFor(NOTIFY_SOCKET_DISCONNECTED), 0);
        sender.join();
        const std::string got = TestServer::Receive(peer, 1 + taken.load());
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], 'i');
        for (size_t i = 1; i < got.size(); ++i)
            ASSERT_EQ(got[i], (char)('a' + (i - 1) % 26)) << i;
        EXPECT_EQ(SocketSend(sock, "late", 4), 0u);
        SocketClose(sock);
    }
}

TEST_F(SocketTest, DisconnectWithNotifyDeliversTheDisconnection) {
    TestServer server;
    SOCKET peer;
    ExeSocket * sock = ConnectTo(server, &peer);
    ASSERT_NE(sock, nullptr);
    SocketDisconnect(sock, true);
    ASSERT_GE(WaitFor(NOTIFY_SOCKET_DISCONNECTED), 0) << "the peer never closes";
    EXPECT_TRUE(TestServer::SeesEnd(peer));
    SocketClose(sock);
}

TEST_F(SocketTest, RefusalsByTheProcedureShutTheConnectionDown) {
    struct {
        const char * name;
        unsigned refusedCode;
    } const cases[] = {
        { "connection refused", NOTIFY_SOCKET_CONNECTED },
        { "data refused", NOTIFY_SOCKET_DATA },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        s_notes.clear();
        TestServer server;
        unsigned refused = c.refusedCode;
        s_behaviour = [refused] (ExeSocket *, unsigned code, void *, uintptr_t *) -> unsigned { return code == refused ? 0 : 1; };
        SOCKET peer;
        ExeSocket * sock = ConnectTo(server, &peer);
        ASSERT_NE(sock, nullptr);
        if (refused == NOTIFY_SOCKET_DATA)
            send(peer, "no", 2, 0);
        EXPECT_TRUE(TestServer::SeesEnd(peer));
        if (refused == NOTIFY_SOCKET_CONNECTED)
            ASSERT_GE(WaitFor(NOTIFY_SOCKET_DISCONNECTED), 0) << "closed at once";
        else
            CloseSocket(sock);
        if (refused == NOTIFY_SOCKET_CONNECTED)
            SocketClose(sock);
        s_behaviour = nullptr;
    }
}

TEST_F(SocketTest, SendWithNotifyReportsItsParam) {
    TestServer server;
    SOCKET peer;
    ExeSocket * sock = ConnectTo(server, &peer);
    ASSERT_NE(sock, nullptr);
    static const char data[] = "payload";
    ASSERT_EQ(ExeApiGet().socket->socketSendNotify(sock, data, 7, 0xBEEF), 1u);
    int sent = WaitFor(NOTIFY_SOCKET_SENT);
    ASSERT_GE(sent, 0);
    EXPECT_EQ(NoteAt(sent).param, 0xBEEFu);
    EXPECT_EQ(NoteAt(sent).data, "payload");
    EXPECT_EQ(TestServer::Receive(peer, 7), "payload");
    CloseSocket(sock);
}

TEST_F(SocketTest, CancelSettlesAPendingConnectAsFailed) {
    // A listener that accepts nothing: its queue holds one connection,
    // so the next connect stays under way.
    TestServer server(0);
    unsigned first = 0, second = 0;
    SocketConnect(&first, server.Addr(), Notify, 0, 1, nullptr, 0, 0, 0, 0, 0);
    ASSERT_GE(WaitFor(NOTIFY_SOCKET_CONNECTED), 0);
    ExeSocket * firstSock = NoteAt(WaitFor(NOTIFY_SOCKET_CONNECTED)).sock;
    size_t before = NoteCount();
    EXPECT_EQ(SocketConnect(&second, server.Addr(), Notify, 0, 2, nullptr, 0, 0, 0, 0, 0), (unsigned)WSAEWOULDBLOCK);
    EXPECT_NE(second, first);
    SocketCancelConnect(Notify, 0);
    int failed = WaitFor(NOTIFY_SOCKET_CONNECT_FAILED, before);
    ASSERT_GE(failed, 0);
    EXPECT_EQ(NoteAt(failed).param, 2u);
    EXPECT_EQ(NoteAt(failed).sock, nullptr);
    CloseSocket(firstSock);
}

TEST_F(SocketTest, CancelReportsAnEstablishedConnectionAsMade) {
    TestServer server;
    // Hold the socket thread in the first socket's data notification
    // while the second connection is made and its connect cancelled.
    HANDLE entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s_behaviour = [&] (ExeSocket *, unsigned code, void *, uintptr_t *) -> unsigned {
        if (code == NOTIFY_SOCKET_DATA) {
            SetEvent(entered);
            WaitForSingleObject(release, 20000);
        }
        return 1;
    };
    SOCKET peer;
    ExeSocket * holder = ConnectTo(server, &peer, nullptr, 1);
    ASSERT_NE(holder, nullptr);
    send(peer, "h", 1, 0);
    ASSERT_EQ(WaitForSingleObject(entered, 20000), WAIT_OBJECT_0);

    unsigned id = 0;
    SocketConnect(&id, server.Addr(), Notify, 0, 2, nullptr, 0, 0, 0, 0, 0);
    SOCKET peer2 = server.Accept();
    ASSERT_NE(peer2, INVALID_SOCKET);
    SocketCancelConnect(Notify, id);
    size_t before = NoteCount();
    SetEvent(release);
    int made = WaitFor(NOTIFY_SOCKET_CONNECTED, before);
    ASSERT_GE(made, 0);
    EXPECT_EQ(NoteAt(made).param, 2u);
    EXPECT_FALSE(HasNote(NOTIFY_SOCKET_CONNECT_FAILED));
    s_behaviour = nullptr;
    CloseSocket(NoteAt(made).sock);
    CloseSocket(holder);
    CloseHandle(entered);
    CloseHandle(release);
}

TEST_F(SocketTest, SocketsSharingAMessageNumberAreKeptApart) {
    TestServer server;
    W9xSocketSetMessageCounter(0x4123);
    SOCKET peerA, peerB;
    ExeSocket * a = ConnectTo(server, &peerA, nullptr, 1);
    W9xSocketSetMessageCounter(0x123); // the same low 14 bits
    size_t before = NoteCount();
    unsigned id = 0;
    SocketConnect(&id, server.Addr(), Notify, 0, 2, nullptr, 0, 0, 0, 0, 0);
    peerB = server.Accept();
    int connected = WaitFor(NOTIFY_SOCKET_CONNECTED, before);
    ASSERT_GE(connected, 0);
    ExeSocket * b = NoteAt(connected).sock;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, a);

    before = NoteCount();
    send(peerB, "to-b", 4, 0);
    int data = WaitFor(NOTIFY_SOCKET_DATA, before);
    ASSERT_GE(data, 0);
    EXPECT_EQ(NoteAt(data).sock, b);
    EXPECT_EQ(NoteAt(data).data, "to-b");
    before = NoteCount();
    send(peerA, "to-a", 4, 0);
    data = WaitFor(NOTIFY_SOCKET_DATA, before);
    ASSERT_GE(data, 0);
    EXPECT_EQ(NoteAt(data).sock, a);
    CloseSocket(a);
    CloseSocket(b);
}

TEST_F(SocketTest, ThreadStopsAndStartsAgain) {
    W9xSocketDestroy(EXE_WAIT_INFINITE);
    TestServer server;
    SOCKET peer;
    ExeSocket * sock = ConnectTo(server, &peer, "again");
    ASSERT_NE(sock, nullptr);
    EXPECT_EQ(TestServer::Receive(peer, 5), "again");
    CloseSocket(sock);
}

// A program asked to close (an end-task) gets WM_CLOSE in each of its
// top-level windows: the socket thread's goes on serving the connections,
// and the layer's own stop still ends it.
TEST_F(SocketTest, AClosePostedToTheHiddenWindowLeavesTheThreadServing) {
    TestServer server;
    SOCKET peer;
    ExeSocket * sock = ConnectTo(server, &peer);
    ASSERT_NE(sock, nullptr);
    std::vector<HWND> windows = TestProcessWindows(L"IoSelectWindow");
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_TRUE(PostMessageW(windows[0], WM_CLOSE, 0, 0));
    // Posted after the close, the data's event comes after it.
    ASSERT_EQ(send(peer, "still", 5, 0), 5);
    ASSERT_GE(WaitFor(NOTIFY_SOCKET_DATA), 0);
    EXPECT_EQ(Received(), "still");
    EXPECT_TRUE(IsWindow(windows[0]));
    CloseSocket(sock);

    W9xSocketDestroy(EXE_WAIT_INFINITE);
    EXPECT_TRUE(TestProcessWindows(L"IoSelectWindow").empty());
}

} // namespace
