// The start handler on a game context of its own, on an injected clock.
#include "zq/main/appstart.h"

#include "engine/event/eventtest.h"

using namespace evtest;

namespace {

class AppStart : public EventTest {};

TEST_F(AppStart, RegistersTheShellHandlersAndTheFrameRateLimit) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    for (unsigned id : { EVENT_QUIT, EVENT_APP_ACTIVATE, EVENT_FOCUS_GAINED, EVENT_FOCUS_LOST }) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(c->m_handler[id].Head());
    }
    // With the limit of 60 frames a second the next frame is 16 ms away.
    EXPECT_EQ(c->m_due, 1016u);
}

} // namespace
