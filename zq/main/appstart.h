// The start handler: the first handler of the game's event context.
#pragma once

struct EventHdr;

// Receives the clock-start event, whose parameter block is the start-up
// record. Sets the frame-rate limit, registers the shell's quit, activate,
// focus and frame handlers, and starts the network client (the quit
// handler stops it; the frame handler flushes its outgoing messages).
void AppStartHandler (const EventHdr & hdr, const void * data);

// The frame-rate limit that the game runs with.
constexpr unsigned APP_FRAME_RATE_LIMIT = 60;
