// The status controls of the pre-game scene and the game view: the
// network status indicator and the clock.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The clock "StClock": the time of day by preference PREF_VALUE_CLOCK
// (local or server time, or nothing), refreshed each second and at once
// when the preference changes. Child 0 is its text.
constexpr int32_t UI_CLOCK_CHILD_TEXT = 0;
int32_t ClockProc (const FrameMsgHdr & hdr, void * msg, void * result);
