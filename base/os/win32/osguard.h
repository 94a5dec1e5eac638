// A guard around a call: an exception that no handler inside the call
// handles is shown to the guard's handler first, which may resume the
// faulting code, before the search goes on to the process's top-level
// filter. This toolchain has no frame-based exception filters of its own,
// so the guard registers a frame on the thread's exception chain by hand.
#pragma once

struct _EXCEPTION_POINTERS;

// True resumes execution at the (possibly changed) context; false lets
// the search go on. Called once per search, on the faulting thread.
using FOsGuardHandler = bool (*)(_EXCEPTION_POINTERS * info, void * param);

// Calls proc(param) under the guard and returns its result.
bool OsGuardedCall (bool (*proc)(void * param), void * param, FOsGuardHandler handler, void * handlerParam);

// A breakpoint instruction on its own (not followed by a return or by
// another breakpoint byte, as in padding) is stepped over: -1 then, else 1.
long OsFilterLoneBreakpoint (_EXCEPTION_POINTERS * info);
constexpr long OS_EXCEPTION_CONTINUE_EXECUTION = -1;

// Calls proc(param) and returns true when it returns, false when a
// hardware exception (an access violation, an illegal or privileged
// instruction, an integer division by zero, a misaligned access, a page
// that cannot be read in) was raised inside it and no handler inside the
// call took it. Execution then goes on after the call on the same thread;
// the frames of the call are left without running their destructors.
// Inner guards see an exception first; a stack overflow, a breakpoint,
// a software exception and anything raised outside the call go on to the
// handlers outside, as if no guard were there. proc throws no C++
// exception: one would leave the guard's frame on the exception chain.
bool OsRunGuarded (void (*proc)(void * param), void * param);
