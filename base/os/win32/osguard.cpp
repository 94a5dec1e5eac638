// The guard's frame on the exception chain.
#include "base/os/win32/osguard.h"

#include <windows.h>

#include <cstdint>

namespace {

// The guard's record on the exception chain; it lives in the frame of
// OsGuardedCall, above every frame of the call.
struct GuardFrame {
    EXCEPTION_REGISTRATION_RECORD m_record;
    FOsGuardHandler m_handler;
    void * m_param;
};

EXCEPTION_DISPOSITION __cdecl GuardFrameHandler(EXCEPTION_RECORD * record, void * frame, CONTEXT * context, void *) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    GuardFrame * guard = static_cast<GuardFrame *>(frame);
    EXCEPTION_POINTERS info = { record, context };
    return guard->m_handler(&info, guard->m_param) ? ExceptionContinueExecution : ExceptionContinueSearch;
}

// The state of one OsRunGuarded, in its own frame: each thread's guards
// live on that thread's stack. m_jump is the resume point taken by
// __builtin_setjmp; m_head the exception chain as it was before the call.
struct RunGuard {
    void * m_jump[5];
    EXCEPTION_REGISTRATION_RECORD * m_head;
    void (*m_proc)(void * param);
    void * m_param;
};

bool IsHardwareFault (DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_DATATYPE_MISALIGNMENT:
        case EXCEPTION_IN_PAGE_ERROR:
            return true;
        default:
            return false;
    }
}

// Entered in place of the faulting instruction, on the faulting thread's
// stack, with the guard in ecx: drops every exception frame the call
// registered and returns to the guard's resume point.
__attribute__((fastcall, noreturn, noinline, used)) void RunGuardLanding (RunGuard * guard) {
    EXCEPTION_REGISTRATION_RECORD * head = guard->m_head;
    __asm__ volatile("movl %0, %%fs:0"
                     :
                     : "r"(head)
                     : "memory");
    __builtin_longjmp(guard->m_jump, 1);
}

bool RunGuardHandler (_EXCEPTION_POINTERS * info, void * param) {
    if (!IsHardwareFault(info->ExceptionRecord->ExceptionCode) || (info->ExceptionRecord->ExceptionFlags & EXCEPTION_NONCONTINUABLE))
        return false;
    info->ContextRecord->Eip = (DWORD)(uintptr_t)&RunGuardLanding;
    info->ContextRecord->Ecx = (DWORD)(uintptr_t)param;
    return true;
}

bool RunGuardProc (void * param) {
    RunGuard * guard = static_cast<RunGuard *>(param);
    guard->m_proc(guard->m_param);
    return true;
}

} // namespace

__attribute__((noinline)) bool OsGuardedCall (bool (*proc)(void * param), void * param, FOsGuardHandler handler, void * handlerParam) {
    GuardFrame frame;
    frame.m_record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(GuardFrameHandler);
    frame.m_handler = handler;
    frame.m_param = handlerParam;
    EXCEPTION_REGISTRATION_RECORD * head;
    __asm__ volatile("movl %%fs:0, %0"
                     : "=r"(head));
    frame.m_record.Next = head;
    EXCEPTION_REGISTRATION_RECORD * self = &frame.m_record;
    __asm__ volatile("movl %0, %%fs:0"
                     :
                     : "r"(self)
                     : "memory");
    const bool result = proc(param);
    __asm__ volatile("movl %0, %%fs:0"
                     :
                     : "r"(head)
                     : "memory");
    return result;
}

long OsFilterLoneBreakpoint (_EXCEPTION_POINTERS * info) {
    if (info->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT)
        return EXCEPTION_EXECUTE_HANDLER;
    uint8_t bytes[2];
    SIZE_T read = 0;
    if (!ReadProcessMemory(GetCurrentProcess(), (const void *)(uintptr_t)info->ContextRecord->Eip, bytes, sizeof(bytes), &read) || read != sizeof(bytes))
        return EXCEPTION_EXECUTE_HANDLER;
    if (bytes[0] != 0xCC || bytes[1] == 0xC3 || bytes[1] == 0xCC)
        return EXCEPTION_EXECUTE_HANDLER;
    info->ContextRecord->Eip += 1;
    return EXCEPTION_CONTINUE_EXECUTION;
}

__attribute__((noinline)) bool OsRunGuarded (void (*proc)(void * param), void * param) {
    RunGuard guard;
    guard.m_proc = proc;
    guard.m_param = param;
    __asm__ volatile("movl %%fs:0, %0"
                     : "=r"(guard.m_head));
    if (__builtin_setjmp(guard.m_jump))
        return false;
    return OsGuardedCall(RunGuardProc, &guard, RunGuardHandler, &guard);
}
