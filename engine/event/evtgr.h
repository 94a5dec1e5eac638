// The event system's own reference to the graphics device, so that the
// device outlives every frame and handler that draws. The frame system
// attaches it when it starts; the reference goes when the game context is
// destroyed. The file stands with the event system's but is built into the
// frame library, above the graphics core it validates the device with.
#pragma once

#include "engine/gr/gr.h"

// Keeps a duplicate of device (once), registers the detach as the event
// system's shutdown callback and validates the device; a device that
// cannot be validated is fatal.
void EventGrAttachDevice (HGrDevice device);
void EventGrDetachDevice ();
