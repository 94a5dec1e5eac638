// The check that only one copy of the program runs.
#pragma once

// The mutex name's prefix; the window title follows it.
#define OS_INSTANCE_MUTEX_PREFIX "HV-Mutex-Window-"

// Returns false when this is the only running copy (it then keeps the
// instance mutex for the rest of its life), true when another copy runs:
// the other copy's window of the same title is brought forward when it
// shows one within 60 seconds. *timedOut is set when the other copy could
// not be found or the mutex could not be had.
bool OsSingleInstanceCheck (const wchar_t title[], bool * timedOut);
