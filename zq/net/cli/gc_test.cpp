// The game connection against the loopback server, over real sockets on
// 127.0.0.1, with the game context on an injected clock.
#include "zq/net/cli/gc.h"

#include "zq/netsrv/gcsrv.h"

#include "engine/event/eventtest.h"

#include <windows.h>

#include <cstring>
#include <utility>
#include <vector>

using namespace evtest;

namespace {

// A channel of the tests' own: the client sends 0x7d40, receives 0x7d41 (codes no client uses).
const uint32_t s_hello[] = { 0x7d40, 0x404, 0x1417 };
const uint32_t s_reply[] = { 0x7d41, 0x404 };
const MsgSendFormat s_send[] = { { s_hello, 3 } };

struct Hello {
    uint32_t code;
    uint32_t value;
    wchar_t name[20];
};
struct Reply {
    uint32_t code;
    uint32_t value;
};

std::vector<uint32_t> s_replies;
unsigned OnReply (void *, MsgConn *, const void * record, unsigned) {
    s_replies.push_back(static_cast<const Reply *>(record)->value);
    return 1;
}
const MsgRecvFormat s_recv[] = { { s_reply, 2, OnReply } };
int s_owner;

// The notifications, in order.
struct Note {
    uint32_t kind;
    uint32_t value; // result or reason
    ExeAddr block;
};
std::vector<Note> s_notes;

void OnMessage (const EventHdr &, const void * data) {
    auto * msg = static_cast<const EventMessage *>(data);
    if (msg->code == GC_NET_EVENT_CONNECT) {
        auto * e = reinterpret_cast<const GcNetEventConnect *>(msg + 1);
        EXPECT_EQ(e->kind, GC_NET_EVENT_CONNECT);
        EXPECT_EQ(msg->bytes, sizeof(GcNetEventConnect));
        Note n = { e->kind, e->result, {} };
        std::memcpy(&n.block, e->serverBlock, sizeof(n.block));
        s_notes.push_back(n);
    } else if (msg->code == GC_NET_EVENT_DISCONNECT) {
        auto * e = reinterpret_cast<const GcNetEventDisconnect *>(msg + 1);
        EXPECT_EQ(e->kind, GC_NET_EVENT_DISCONNECT);
        s_notes.push_back({ e->kind, e->reason, {} });
    }
}

void CreateHandler (const EventHdr &, const void *) {
    GcStartup();
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
}

class Gc : public EventTest {
protected:
    EventContext * m_context = nullptr;
    GcSrv * m_srv = nullptr;

    void SetUp () override {
        EventTest::SetUp();
        s_notes.clear();
        s_replies.clear();
        MsgChannelRegister(MSG_PROTOCOL_GAME, &s_owner, s_send, 1, s_recv, 1);
        m_context = Create(0, CreateHandler);
        Idle(1000);
    }
    void TearDown () override {
        In(m_context, [] { GcShutdown(); });
        GcSrvStop(m_srv);
        MsgChannelUnregister(MSG_PROTOCOL_GAME, &s_owner);
        EventTest::TearDown();
    }

    void Start (unsigned mode, uint32_t result = 0) {
        m_srv = GcSrvStart(0, mode, result);
        ASSERT_TRUE(m_srv);
    }

    static ExeAddr Loopback (unsigned port) {
        ExeAddr addr;
        EXPECT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", port));
        return addr;
    }

    void Connect (unsigned port, uint32_t serverKey = 0x5eed) {
        ExeAddr addr = Loopback(port);
        In(m_context, [&] { GcConnectGameServer(serverKey, 77, &addr, 3, 4, 5); });
    }

    // Steps the context until done() holds, its clock where the test put
    // it (the timeouts are tested on it); false after the deadline.
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned) { Idle(F().ms); }, done);
    }
    // Steps the context for a while longer, for notifications that must
    // not come.
    void Settle () {
        for (DWORD start = GetTickCount(); GetTickCount() - start < 150;) {
            Idle(F().ms);
            Sleep(2);
        }
    }
    bool WaitNotes (size_t n) {
        return Pump([n] { return s_notes.size() >= n; });
    }

    MsgConn * Conn () {
        MsgConn * conn = nullptr;
        In(m_context, [&] { conn = GcGetGameConn(); });
        return conn;
    }

    void ConnectOk () {
        Start(GC_SRV_ANSWER);
        Connect(GcSrvPort(m_srv));
        ASSERT_TRUE(WaitNotes(1)) << "no connect answer";
        ASSERT_EQ(s_notes[0].kind, GC_NET_EVENT_CONNECT);
        ASSERT_EQ(s_notes[0].value, GC_CONNECT_RESULT_OK);
    }
};

TEST_F(Gc, ConnectsAndCarriesMessagesBothWays) {
    ConnectOk();
    EXPECT_EQ(ExeAddrGetPort(s_notes[0].block), GcSrvPort(m_srv));
    ASSERT_TRUE(Conn());
    // The server got the request with the connect's values.
    ASSERT_EQ(GcSrvRequests(m_srv), 1u);
    GcMsgConnectRequest request;
    ASSERT_TRUE(GcSrvGetRequest(m_srv, 0, &request, sizeof(request)));
    EXPECT_EQ(request.serverKey, 0x5eedu);
    EXPECT_EQ(request.missionId, 77u);
    EXPECT_EQ(request.value, 3u);
    EXPECT_EQ(request.guildValue, 4u);
    EXPECT_EQ(request.value2, 5u);

    // Client to server: queued, then flushed after the interval.
    Hello hello = { 0x7d40, 0xabcdef, L"Ilse" };
    unsigned now = F().ms;
    In(m_context, [&] {
        MsgSetClock([] { return F().ms; });
        MsgConnSend(GcGetGameConn(), sizeof(hello), &hello);
        MsgConnSend(GcGetGameConn(), sizeof(hello), &hello);
        F().ms = now + MSG_DEFAULT_FLUSH_MS;
        MsgQueueFlush();
        MsgSetClock(nullptr);
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) == 2; })) << "the server got " << GcSrvMessages(m_srv);
    Hello got = {};
    EXPECT_EQ(GcSrvGetMessage(m_srv, 1, &got, sizeof(got)), sizeof(got));
    EXPECT_EQ(got.value, 0xabcdefu);
    EXPECT_STREQ(got.name, L"Ilse");

    // Server to client.
    Reply reply = { 0x7d41, 42 };
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(reply), &reply));
    ASSERT_TRUE(Pump([] { return !s_replies.empty(); }));
    EXPECT_EQ(s_replies, std::vector<uint32_t>{ 42 });
    EXPECT_EQ(s_notes.size(), 1u);
}

// The ping: the last ten round trips, the latest and their average; an
// echo of a time not reached yet or too long ago counts for nothing, and a
// new connection starts without pings.
TEST_F(Gc, ThePingIsTheLastTenEchoes) {
    ConnectOk();
    // The connect's own ping comes back first.
    Settle();
    unsigned now = F().ms;
    auto echo = [&] (uint32_t sentMs) {
        const GcMsgPing e = { GC_MSG_PING_ECHO, sentMs };
        ASSERT_TRUE(GcSrvSend(m_srv, sizeof(e), &e));
    };
    auto ping = [&] () {
        std::pair<uint32_t, uint32_t> p;
        In(m_context, [&] { GcGetPing(&p.first, &p.second); });
        return p;
    };
    for (uint32_t trip = 100; trip <= 1100; trip += 100)
        echo(now - trip);
    ASSERT_TRUE(Pump([&] { return ping().first == 1100; })) << "latest " << ping().first;
    // 200 to 1100 remain.
    EXPECT_EQ(ping().second, 650u);
    echo(now + 5);
    echo(now - GC_PING_MAX_MS - 1);
    echo(now - 250);
    ASSERT_TRUE(Pump([&] { return ping().first == 250; }));
    EXPECT_EQ(ping().second, (300u + 400 + 500 + 600 + 700 + 800 + 900 + 1000 + 1100 + 250) / 10);
    In(m_context, [] { GcGameDisconnect(); });
    EXPECT_EQ(ping(), std::make_pair(0u, 0u));
}

TEST_F(Gc, AServerThatGoesAwayIsLostWithReasonSeven) {
    ConnectOk();
    GcSrvCloseAll(m_srv);
    ASSERT_TRUE(WaitNotes(2));
    EXPECT_EQ(s_notes[1].kind, GC_NET_EVENT_DISCONNECT);
    EXPECT_EQ(s_notes[1].value, GC_DISCONNECT_LOST);
    EXPECT_FALSE(Conn());
    // Sending now sends nothing.
    Hello hello = { 0x7d40, 1, L"x" };
    In(m_context, [&] { MsgConnSend(GcGetGameConn(), sizeof(hello), &hello); });
    Settle();
    EXPECT_EQ(s_notes.size(), 2u);
}

TEST_F(Gc, TheClientDisconnects) {
    ConnectOk();
    In(m_context, [] { GcGameDisconnect(); });
    ASSERT_TRUE(WaitNotes(2));
    EXPECT_EQ(s_notes[1].kind, GC_NET_EVENT_DISCONNECT);
    EXPECT_EQ(s_notes[1].value, GC_DISCONNECT_CLIENT);
    EXPECT_FALSE(Conn());
    EXPECT_TRUE(Pump([&] { return GcSrvOpen(m_srv) == 0; })) << "the server still holds the connection";
    Settle();
    EXPECT_EQ(s_notes.size(), 2u);
    // A second disconnect has nothing to end.
    In(m_context, [] { GcGameDisconnect(); });
    Settle();
    EXPECT_EQ(s_notes.size(), 2u);
}

// Connects that fail, each with its one answer.
struct FailCase {
    const char * name;
    unsigned mode; // the server's, or ~0u for no server at all
    uint32_t serverResult;
    uint32_t result;
};
const FailCase s_failCases[] = {
    { "refused port", ~0u, 0, GC_CONNECT_RESULT_UNREACHABLE },
    { "server closes", GC_SRV_CLOSE, 0, GC_CONNECT_RESULT_CLOSED },
    { "server refuses", GC_SRV_ANSWER, 17, 17 },
};

TEST_F(Gc, FailedConnectsAnswerOnceWithTheirResult) {
    for (const FailCase & c : s_failCases) {
        SCOPED_TRACE(c.name);
        s_notes.clear();
        unsigned port;
        if (c.mode == ~0u) {
            // A port that was just free and has no listener now.
            Start(GC_SRV_ANSWER);
            port = GcSrvPort(m_srv);
            GcSrvStop(m_srv);
        } else {
            Start(c.mode, c.serverResult);
            port = GcSrvPort(m_srv);
        }
        Connect(port);
        ASSERT_TRUE(WaitNotes(1));
        Settle();
        ASSERT_EQ(s_notes.size(), 1u);
        EXPECT_EQ(s_notes[0].kind, GC_NET_EVENT_CONNECT);
        EXPECT_EQ(s_notes[0].value, c.result);
        EXPECT_FALSE(Conn());
        if (c.mode != ~0u)
            GcSrvStop(m_srv);
        m_srv = nullptr;
    }
}

TEST_F(Gc, ABlockWithoutAnAddressIsUnreachable) {
    ExeAddr zero = {};
    In(m_context, [&] { GcConnectGameServer(1, 2, &zero, 0, 0, 0); });
    ASSERT_TRUE(WaitNotes(1));
    EXPECT_EQ(s_notes[0].value, GC_CONNECT_RESULT_UNREACHABLE);
    Settle();
    EXPECT_EQ(s_notes.size(), 1u);
}

TEST_F(Gc, ASilentServerTimesOutAtTheDeadline) {
    Start(GC_SRV_SILENT);
    Connect(GcSrvPort(m_srv));
    // The request has gone out: only the answer is missing.
    ASSERT_TRUE(Pump([&] { return GcSrvRequests(m_srv) == 1; }));
    unsigned start = F().ms;
    Idle(start + (unsigned)(GC_CONNECT_TIMEOUT_SECONDS * 1000) - 500);
    Settle();
    EXPECT_TRUE(s_notes.empty());
    Idle(start + (unsigned)(GC_CONNECT_TIMEOUT_SECONDS * 1000) + 500);
    ASSERT_TRUE(WaitNotes(1));
    EXPECT_EQ(s_notes[0].value, GC_CONNECT_RESULT_TIMEOUT);
    EXPECT_TRUE(Pump([&] { return GcSrvOpen(m_srv) == 0; }));
    Settle();
    EXPECT_EQ(s_notes.size(), 1u);
}

TEST_F(Gc, CancellingAConnectAnswersItOnce) {
    Start(GC_SRV_SILENT);
    // Cancelled while the socket connects, and after the request went out.
    for (bool afterRequest : { false, true }) {
        SCOPED_TRACE(afterRequest);
        s_notes.clear();
        Connect(GcSrvPort(m_srv));
        if (afterRequest) {
            ASSERT_TRUE(Pump([&] { return GcSrvRequests(m_srv) == 1; }));
        }
        // The game-server request has nothing pending to cancel.
        In(m_context, [] { GcTransCancel(GC_TRANS_GAME_SERVER_REQUEST); });
        In(m_context, [] { GcTransCancel(GC_TRANS_GAME_SERVER_CONNECT); });
        ASSERT_TRUE(WaitNotes(1));
        Settle();
        ASSERT_EQ(s_notes.size(), 1u);
        EXPECT_EQ(s_notes[0].value, GC_CONNECT_RESULT_CANCELLED);
        EXPECT_FALSE(Conn());
    }
    // The deadline of a cancelled connect passes without a word.
    Idle(F().ms + 60000);
    Settle();
    EXPECT_EQ(s_notes.size(), 1u);
}

TEST_F(Gc, AConnectWhileConnectedEndsTheOldConnectionFirst) {
    ConnectOk();
    Connect(GcSrvPort(m_srv), 0x600d);
    ASSERT_TRUE(WaitNotes(3));
    Settle();
    ASSERT_EQ(s_notes.size(), 3u);
    EXPECT_EQ(s_notes[1].kind, GC_NET_EVENT_DISCONNECT);
    EXPECT_EQ(s_notes[1].value, GC_DISCONNECT_CLIENT);
    EXPECT_EQ(s_notes[2].kind, GC_NET_EVENT_CONNECT);
    EXPECT_EQ(s_notes[2].value, GC_CONNECT_RESULT_OK);
    EXPECT_TRUE(Conn());
    EXPECT_EQ(GcSrvRequests(m_srv), 2u);
    GcMsgConnectRequest request;
    ASSERT_TRUE(GcSrvGetRequest(m_srv, 1, &request, sizeof(request)));
    EXPECT_EQ(request.serverKey, 0x600du);
    EXPECT_TRUE(Pump([&] { return GcSrvOpen(m_srv) == 1; }));
}

TEST_F(Gc, AConnectWhileConnectingCancelsTheFirst) {
    Start(GC_SRV_SILENT);
    Connect(GcSrvPort(m_srv));
    GcSrvSetMode(m_srv, GC_SRV_ANSWER);
    Connect(GcSrvPort(m_srv));
    ASSERT_TRUE(WaitNotes(2));
    Settle();
    ASSERT_EQ(s_notes.size(), 2u);
    EXPECT_EQ(s_notes[0].value, GC_CONNECT_RESULT_CANCELLED);
    EXPECT_EQ(s_notes[1].value, GC_CONNECT_RESULT_OK);
}

TEST_F(Gc, TheRatioAndTheDefaultRegionAreKept) {
    In(m_context, [] {
        GcSetServerRatio(0.25f);
        GcSetDefaultRegion(4);
        GcSetDefaultRegion(-3); // the default region itself: not stored
    });
    float ratio = 0;
    GcGetServerRatio(&ratio);
    EXPECT_EQ(ratio, 0.25f);
    EXPECT_EQ(GcGetDefaultRegion(), 4);
    GcSetDefaultRegion(-2);
    EXPECT_EQ(GcGetDefaultRegion(), -2);
}

} // namespace
