// The start handler on a game context of its own, on an injected clock.
#include "zq/main/appstart.h"

#include "engine/event/eventtest.h"
#include "zq/net/cli/gc.h"

using namespace evtest;

namespace {

class AppStart : public EventTest {};

TEST_F(AppStart, RegistersTheShellHandlersAndTheFrameRateLimit) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    // EVENT_MESSAGE: the network client's, for its sockets' news.
    for (unsigned id : { EVENT_QUIT, EVENT_APP_ACTIVATE, EVENT_FOCUS_GAINED, EVENT_FOCUS_LOST, EVENT_FRAME, EVENT_MESSAGE }) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(c->m_handler[id].Head());
    }
    // With the limit of 60 frames a second the next frame is 16 ms away.
    EXPECT_EQ(c->m_due, 1016u);
}

TEST_F(AppStart, TheQuitHandlerStopsTheNetworkClient) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    // The session channel is registered while the client runs.
    EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, GC_MSG_CONNECT_ANSWER), sizeof(GcMsgConnectAnswer));
    // The injected performance counter stands still: no frame would ever
    // be due under the limit.
    EventSetFrameRateLimit(0);
    In(c, [] { EventPostQuit(); });
    for (unsigned now = 1016; EventContextCount() && now < 1200; now += 16)
        Idle(now);
    EXPECT_EQ(EventContextCount(), 0u);
    EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, GC_MSG_CONNECT_ANSWER), 0u);
}

} // namespace
