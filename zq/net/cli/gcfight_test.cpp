// The loopback server's fight records cross a real socket to the character
// client, which hands them to its sink in the order they were sent; one it
// refuses leaves the connection open.
#include "zq/char/cli/charfight.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"

#include "base/rtl/exe/filetestutil.h"
#include "engine/event/eventtest.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace evtest;

namespace {

// Drives the character client over a real connection to a loopback server and checks what its
// fight sink is told. The fixture starts the client in an event context, installs a sink whose
// callbacks each become a line of text, and connects. OnMessage gathers connect results in
// s_connectResults, Call gathers the sink's lines in s_calls, and the test compares those lines
// with the expected ones. Both lists are globals, so SetUp has to empty them.
std::vector<uint32_t> s_connectResults;
std::vector<std::string> s_calls;

// The notification's own data lies right behind the EventMessage header, hence msg + 1. Other
// codes are passed over, so a disconnect leaves no trace here.
void OnMessage (const EventHdr &, const void * data) {
    auto * msg = static_cast<const EventMessage *>(data);
    if (msg->code == GC_NET_EVENT_CONNECT)
        s_connectResults.push_back(reinterpret_cast<const GcNetEventConnect *>(msg + 1)->result);
}

void CreateHandler (const EventHdr &, const void *) {
    GcStartup();
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
}

// A line holds the agent and three more numbers, absent ones as 0: awaitHit for agent 5 gives
// "awaitHit 5 0 0 0". %g keeps six significant digits, so 65536 prints in full but 1234567 would
// become 1.23457e+06.
void Call (const char what[], uint32_t agent, double a = 0, double b = 0, double c = 0) {
    char text[96];
    snprintf(text, sizeof(text), "%s %u %g %g %g", what, agent, a, b, c);
    s_calls.push_back(text);
}

// Entries match CharFightSink by position and must keep the order of its fields. The damage entry
// drops its fourth argument and records the flags in that place.
const CharFightSink s_sink = {
    [] (uint32_t agent, uint32_t target, uint32_t value) { Call("attack", agent, target, value); },
    [] (uint32_t agent) { Call("awaitHit", agent); },
    [] (uint32_t agent) { Call("awaitImpact", agent); },
    [] (uint32_t agent) { Call("skillAwaitHit", agent); },
    [] (uint32_t agent) { Call("skillAwaitImpact", agent); },
    [] (uint32_t agent) { Call("skillAwaitHitQuiet", agent); },
    [] (uint32_t agent) { Call("stopAttack", agent); },
    [] (uint32_t agent, uint32_t source, float amount, uint32_t, uint32_t flags) { Call("damage", agent, source, amount, flags); },
    [] (uint32_t agent, float seconds) { Call("castTime", agent, seconds); },
    [] (uint32_t agent, uint32_t target, uint32_t skill) { Call("cast", agent, target, skill); },
    [] (uint32_t agent) { Call("cancel", agent); },
    [] (uint32_t agent) { Call("interrupt", agent); },
    [] (uint32_t agent, float interval, float modifier) { Call("attackSpeed", agent, interval, modifier); },
    [] (uint32_t agent, uint32_t target, uint32_t skill) { Call("skillAttack", agent, target, skill); },
    [] (uint32_t agent, float x, float y, uint32_t, float flight, uint32_t, uint32_t) { Call("launch", agent, x, y, flight); },
    [] (uint32_t agent, uint32_t key, uint32_t sound) { Call("group", agent, key, sound); },
    [] (uint32_t victim, uint32_t attacker, uint32_t result) { Call("hitResult", victim, attacker, result); },
    [] (uint32_t agent, uint32_t status) { Call("status", agent, status); },
    [] (uint32_t agent, float seconds) { Call("knockDown", agent, seconds); },
    [] (uint32_t agent, uint32_t level) { Call("level", agent, level); },
    [] (uint32_t agent, uint32_t stat, uint32_t maximum, float fraction, float) { Call("stat", agent, stat, maximum, fraction); },
};

class GcFight : public EventTest {
protected:
    EventContext * m_context = nullptr;
    GcSrv * m_srv = nullptr;

    void SetUp () override {
        EventTest::SetUp();
        s_connectResults.clear();
        s_calls.clear();
        m_context = Create(0, CreateHandler);
        Idle(1000);
        In(m_context, [] { CharCliSetFightSink(&s_sink); });
    }
    void TearDown () override {
        In(m_context, [] {
            CharCliSetFightSink(nullptr);
            GcShutdown();
        });
        GcSrvStop(m_srv);
        EventTest::TearDown();
    }
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned) { Idle(F().ms); }, done);
    }
    void Connect () {
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        // A plain ExeAddr serves as the server block: GcConnectGameServer copies that many bytes
        // during the call, so the local may go afterwards.
        In(m_context, [&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
        ASSERT_TRUE(Pump([] { return !s_connectResults.empty(); }));
        ASSERT_EQ(s_connectResults[0], GC_CONNECT_RESULT_OK);
    }
    // The count is taken inside the client's context, where the sink appends to s_calls.
    unsigned Calls () {
        unsigned n = 0;
        In(m_context, [&] { n = (unsigned)s_calls.size(); });
        return n;
    }
};

TEST_F(GcFight, TheServersBlowReachesTheSinkInOrder) {
    // A failed ASSERT inside Connect leaves only Connect; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(Connect());
    CLogCapture log;
    // A record the client refuses, between two blows.
    const uint32_t bad[] = { CHAR_MSG_FIGHT_AWAIT, 5, 9 };
    ASSERT_TRUE(GcSrvSendBlow(m_srv, 5, 6, -0.25f, CHAR_FIGHT_DAMAGE_CRITICAL));
    ASSERT_TRUE(GcSrvSend(m_srv, sizeof(bad), bad));
    ASSERT_TRUE(GcSrvSendBlow(m_srv, 5, 6, -0.75f, CHAR_FIGHT_DAMAGE_NO_REACTION));
    // A blow makes three sink calls (attack, awaitHit, damage) and the refused record none, so six
    // are reached only when the second blow also got through.
    ASSERT_TRUE(Pump([&] { return Calls() >= 6; }));
    In(m_context, [] {
        const std::vector<std::string> expected = {
            "attack 5 6 0 0",
            "awaitHit 5 0 0 0",
            "damage 6 5 -0.25 1",
            "attack 5 6 0 0",
            "awaitHit 5 0 0 0",
            "damage 6 5 -0.75 65536",
        };
        // Damage names the victim first: the blow from 5 on 6 reads "damage 6 5". Its last number
        // is the flag word, 1 for the critical blow and 65536 for the one without reaction.
        EXPECT_EQ(s_calls, expected);
        EXPECT_TRUE(GcGetGameConn() && !MsgConnIsEnded(GcGetGameConn()));
    });
    EXPECT_TRUE(log.Contains("fight record 0x7e71 for agent 5 refused: unknown wait"));
    EXPECT_EQ(GcSrvOpen(m_srv), 1u);
}

} // namespace
