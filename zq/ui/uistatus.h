// The status controls of the pre-game scene and the game view: the
// network status indicator and the clock.
#pragma once

#include "engine/frame/frame.h"

#include <cstdint>

// The network status indicator "DnStat", 16 x 16: the ping's band as an
// icon (below 250 ms, below 750 ms, else the third; none without a ping),
// the download picture (child 0) while the tracked transfer moves and for
// 3 seconds after, and a tooltip of the frame rate, the ping, the game
// server's address and the amount downloaded. DnStatSetEnabled switches
// the tracking of transfers for all indicators.
constexpr int32_t UI_DNSTAT_CHILD_ACTIVITY = 0;
constexpr unsigned UI_DNSTAT_BAND_NONE = 3;
constexpr float UI_DNSTAT_LINGER_SECONDS = 3.0f;
int32_t DnStatProc (const FrameMsgHdr & hdr, void * msg, void * result);
void DnStatSetEnabled (bool enabled);
// The band of a latest ping (0 with no ping data is UI_DNSTAT_BAND_NONE
// when the average is 0 too).
unsigned DnStatPingBand (uint32_t latest, uint32_t average);
// The amount's text: string 47336 with the whole kilobytes below 1000,
// else string 47337 with the megabytes and their tenths.
const wchar_t * DnStatAmountText (uint32_t bytes);
// The indicator's band (its private message 70, for tests).
constexpr uint32_t UI_DNSTAT_MSG_GET_BAND = 70; // result: uint32_t
unsigned DnStatGetBand (FrameId frameId);

// The clock "StClock": the time of day by preference PREF_VALUE_CLOCK
// (local or server time, or nothing), refreshed each second and at once
// when the preference changes. Child 0 is its text.
constexpr int32_t UI_CLOCK_CHILD_TEXT = 0;
int32_t ClockProc (const FrameMsgHdr & hdr, void * msg, void * result);
