// The check that only one copy of the program runs.
#pragma once

// The instance mutex is named by this prefix followed by the window title.
#define OS_INSTANCE_MUTEX_PREFIX "HV-Mutex-Window-"

// The window class prefix of the program's own windows.
#define OS_INSTANCE_CLASS_PREFIX L"Halvorik"

// Returns false when this is the only running copy: the calling thread
// then owns the instance mutex for the rest of its life. Returns true when
// another copy runs; its top-level window of the same title, when it shows
// one within 60 seconds, is brought to the foreground. *timedOut is set
// when no such window appeared in time or the mutex could not be had.
// A copy that ends while this one waits hands the mutex on: the result is
// then false.
bool OsSingleInstanceCheck (const wchar_t title[], bool * timedOut);

// As OsSingleInstanceCheck, looking for the other copy's window for
// totalMs ms in steps of stepMs ms.
bool OsSingleInstanceCheckEx (const wchar_t title[], bool * timedOut, unsigned totalMs, unsigned stepMs);
