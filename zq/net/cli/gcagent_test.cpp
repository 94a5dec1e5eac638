// The agent channel over a real socket: the loopback server creates and
// moves an agent and sends the clock; the client's worlds follow, and the
// client tells the server when its time messages stop.
#include "zq/net/cli/gc.h"

#include "zq/netsrv/gcsrv.h"

#include "engine/agent/agent.h"

#include "base/rtl/math.h"
#include "engine/event/eventtest.h"

#include <windows.h>

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

using namespace evtest;

namespace {

// The channels registered before the entry are emptied at the end.
class ChannelEnvironment : public testing::Environment {
public:
    // The loopback server's channels are set up outside the suites, so one global teardown empties
    // them after the last test, when no fixture still needs them.
    void TearDown () override { MsgChannelDestroyAll(); }
};
// Registration happens in the initialiser, before main runs the tests; the pointer itself is not
// used again.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

// The callbacks are plain functions without a context argument for the fixture, so results go to
// globals; SetUp clears them for each test.
std::vector<uint32_t> s_connects;
std::vector<uint32_t> s_agentNotes;

// The payload follows the EventMessage header directly, which is why the record is read from msg +
// 1.
void OnMessage (const EventHdr &, const void * data) {
    auto * msg = static_cast<const EventMessage *>(data);
    if (msg->code == GC_NET_EVENT_CONNECT)
        s_connects.push_back(reinterpret_cast<const GcNetEventConnect *>(msg + 1)->result);
}

// Runs inside the new context, so the client's startup and the message handler belong to that
// context.
void CreateHandler (const EventHdr &, const void *) {
    GcStartup();
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
}

void Notify (const AgentNotify & n) {
    s_agentNotes.push_back(n.code);
}

// The outputs other than the notify function are left as the caller set them.
void Factory (AgentId, uint32_t, const void *, AgentNotifyFunc * func, void **, float *, uint32_t *) {
    *func = Notify;
}

class GcAgents : public EventTest {
protected:
    EventContext * m_context = nullptr;
    GcSrv * m_srv = nullptr;

    // The lists are cleared before the context exists, so an event from its creation is not lost.
    void SetUp () override {
        EventTest::SetUp();
        s_connects.clear();
        s_agentNotes.clear();
        m_context = Create(0, CreateHandler);
        Idle(1000);
    }
    // The agent code lets go of the connection before GcShutdown ends it; both run in the client's
    // context. The server stops last.
    void TearDown () override {
        In(m_context, [] {
            AgentSetConnection(nullptr);
            AgentUpdate(true);
            GcShutdown();
        });
        GcSrvStop(m_srv);
        EventTest::TearDown();
    }

    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned) { Idle(F().ms); }, done);
    }

    // Sends raw words as one message; { 0x22, 5 } goes out as 8 bytes.
    bool Send (std::vector<uint32_t> words) { return GcSrvSend(m_srv, (unsigned)(words.size() * 4), words.data()); }
};

TEST_F(GcAgents, TheServerDrivesAnAgentOverTheSocket) {
    m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(m_srv);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
    // Port and address come from the server just started, so the test needs no fixed port.
    In(m_context, [&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
    ASSERT_TRUE(Pump([] { return !s_connects.empty(); }));
    ASSERT_EQ(s_connects[0], GC_CONNECT_RESULT_OK);
    In(m_context, [] {
        AgentRegisterDef(1, Factory);
        const float rect[4] = { 0, 0, 10000, 10000 };
        AgentSetWorldRect(rect);
        AgentSetConnection(GcGetGameConn());
    });

    // Agent 5 of definition 1 at (1000, 1000), standing, 300 units per second.
    const float inf = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(Send({ 0x21, 5, 0, 1, 1, MathFloatBits(1000), MathFloatBits(1000), 0, MathFloatBits(1), MathFloatBits(0), 1, MathFloatBits(300), MathFloatBits(1), MathFloatBits(20), 0, MathFloatBits(10), 0, 0, 0, 0, MathFloatBits(0), MathFloatBits(0), MathFloatBits(inf), MathFloatBits(inf), 0, 0, MathFloatBits(inf), MathFloatBits(inf), 0 }));
    // Arrival over the socket takes real time, so the test pumps until the agent exists instead of
    // checking once.
    ASSERT_TRUE(Pump([&] {
        bool valid = false;
        In(m_context, [&] { valid = AgentIsValid(5); });
        return valid;
    }));
    EXPECT_EQ(s_agentNotes, std::vector<uint32_t>{ AGENT_NOTIFY_CREATED });

    // The server moves it to (1300, 1000) and a second passes.
    ASSERT_TRUE(Send({ 0x2A, 5, MathFloatBits(1300), MathFloatBits(1000), 0, 0 }));
    ASSERT_TRUE(Send({ 0x1F, 1000 }));
    ASSERT_TRUE(Pump([&] {
        uint32_t t = 0;
        In(m_context, [&] { t = AgentGetTime(); });
        return t == 1000;
    }));
    AgentPoint p = {};
    // At 300 units per second the 300 units from x = 1000 take exactly these 1000 ms, so the agent
    // stands at 1300 and its move is done.
    In(m_context, [&] {
        AgentAdvanceTime(0);
        AgentAdvanceTime(1000);
        p = AgentGetPoint(5);
    });
    EXPECT_EQ(p.x, 1300.0f);
    EXPECT_EQ(p.y, 1000.0f);
    EXPECT_EQ(s_agentNotes, (std::vector<uint32_t>{ AGENT_NOTIFY_CREATED, AGENT_NOTIFY_MOVE_DONE }));

    // No time message for 1250 ms of client time: the client says so.
    In(m_context, [] {
        // With the 1000 ms above this makes 1300 ms since the server's clock message, past the
        // limit of 1250.
        AgentAdvanceTime(300);
        MsgConnFlush(GcGetGameConn());
    });
    ASSERT_TRUE(Pump([&] { return GcSrvMessages(m_srv) >= 1; }));
    uint32_t code = 0;
    // The message is its code alone, hence 4 bytes.
    EXPECT_EQ(GcSrvGetMessage(m_srv, 0, &code, sizeof(code)), 4u);
    EXPECT_EQ(code, 0x0Cu);

    // The server removes it.
    ASSERT_TRUE(Send({ 0x22, 5 }));
    // Created, move done and removed make three notes.
    ASSERT_TRUE(Pump([] { return s_agentNotes.size() == 3; }));
    EXPECT_EQ(s_agentNotes.back(), AGENT_NOTIFY_REMOVED);
}

} // namespace
