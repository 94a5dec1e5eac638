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
