// The start handler: the first handler of the game's event context.
#pragma once

struct EventHdr;

// Receives the clock-start event, whose parameter block is the start-up
// record. Registers the shell's quit, activate and focus handlers, creates
// the device, starts the network client, creates the interface (which sets
// the frame-rate limit) and starts the sound engine; the quit handler
// undoes it all.
void AppStartHandler (const EventHdr & hdr, const void * data);

// The strings of one string file, for the text engine's downloads.
constexpr unsigned APP_STRINGS_PER_FILE = 1024;
