// Tasks for the worker threads: the interface of a queued task, queueing,
// references, and the workers' clock and idle pass.
//
// A task object is reference-counted; the worker layer holds one reference
// from queueing until the task has finished. Tasks are taken from one
// first-in, first-out queue by either of the two workers.
#pragma once

#include "base/os/win32/exe/exe.h"

#include <cstdint>

struct CritSect;

class CW9xTask {
public:
    // Called with flags 1 when the last reference is released: releases
    // the object's resources and frees it.
    virtual void Destroy (unsigned flags) = 0;
    // Performs the task. Entered with the worker lock held; takes its own
    // locks first if it needs them, then leaves workerLock before it
    // returns, so that tasks on one object run in queue order.
    virtual void Run (uintptr_t arg, CritSect * workerLock, unsigned key) = 0;
    // Called after Run with no lock held.
    virtual void Finish (uintptr_t arg) = 0;

    // The creator holds the first reference.
    volatile long m_refCount = 1;

protected:
    ~CW9xTask() = default;
};

// Queues a task with its argument and returns its key (never 0, unique
// among live tasks). Adds a reference to task. Asserts "!s_destroying"
// while the workers are being stopped.
unsigned W9xTaskQueue (CW9xTask * task, uintptr_t arg);

// Adds a reference.
void W9xTaskAddRef (CW9xTask * task);
// Releases a reference under the worker lock; the last one destroys the
// object. A release from 0 asserts "prevCount".
void W9xTaskRelease (CW9xTask * task);

// For tests: the key counter (the next key is its value plus one, 0
// skipped).
void W9xTaskSetKeyCounter (unsigned value);

// The workers' clock: the performance counter, anchored to the
// millisecond clock and re-anchored when the two drift apart by more than
// 100 ms; it never runs behind the last value it returned.
struct W9xClock {
    uint64_t frequency;
    uint64_t baseCounter;
    uint32_t baseTime;
    uint32_t last;
};
void W9xClockInit (W9xClock * clock, uint64_t frequency, uint64_t counter, uint32_t ms);
uint32_t W9xClockNow (W9xClock * clock, uint64_t counter, uint32_t ms);

// One idle pass: calls every registered idle procedure (on a copy of the
// list) with now and threadId and returns the smallest result, unsigned,
// EXE_IDLE_NO_WISH when there is none.
unsigned W9xIdlePass (unsigned now, unsigned threadId);

// For tests: copies up to capacity registered procedures in array order,
// returns how many are registered.
unsigned W9xIdleProcSnapshot (FExeIdleProc procs[], unsigned capacity);
