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
