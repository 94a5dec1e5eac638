// The start handler: the first handler of the game's event context.
#pragma once

struct EventHdr;

// Receives the clock-start event, whose parameter block is the start-up
// record. Sets the frame-rate limit and registers the shell's quit,
// activate and focus handlers.
void AppStartHandler (const EventHdr & hdr, const void * data);

// The frame-rate limit that the game runs with.
constexpr unsigned APP_FRAME_RATE_LIMIT = 60;
