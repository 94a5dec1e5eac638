// The start handler of the game's event context and the shell's handlers
// of the quit, activation and focus events.
#include "zq/main/appstart.h"

#include "engine/event/event.h"
#include "net/msg/msg.h"
#include "zq/net/cli/gc.h"

namespace {

// The subsystems that the quit event shuts down (preferences, interface,
// agents, network client, models, sound) hook in here as they arrive.
void QuitHandler (const EventHdr &, const void *) {
    GcShutdown();
}

// Outgoing messages leave once the flush interval has passed. The
// interface root's per-frame update takes this over once it exists.
void FrameHandler (const EventHdr &, const void *) {
    MsgQueueFlush();
}

// The sound device follows the window's activation and focus here once it
// exists.
void ActivateHandler (const EventHdr &, const void *) {
}

void FocusHandler (const EventHdr &, const void *) {
}

} // namespace

void AppStartHandler (const EventHdr &, const void *) {
    EventSetFrameRateLimit(APP_FRAME_RATE_LIMIT);
    EventRegister(EVENT_QUIT, QuitHandler, 0);
    EventRegister(EVENT_APP_ACTIVATE, ActivateHandler, 0);
    EventRegister(EVENT_FOCUS_GAINED, FocusHandler, 0);
    EventRegister(EVENT_FOCUS_LOST, FocusHandler, 0);
    EventRegister(EVENT_FRAME, FrameHandler, 0);
    GcStartup();
}
