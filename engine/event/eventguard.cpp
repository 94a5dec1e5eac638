// The guard around each step of a context.
//
// This toolchain has no frame-based exception filters, so the guard is a
// vectored exception handler that acts only while its thread runs a step.
// It resumes lone breakpoint instructions, adds the context's crash-report
// section and hands the exception to the crash reporter, and then lets the
// search go on, so the process's top-level filter ends the program.
// Vectored handlers see exceptions before any handler inside the step, so
// only the system's error codes are reported: not its warnings and notes,
// nor the exceptions that libraries raise and catch themselves (codes with
// the customer bit, such as C++ exceptions of other compilers).
#include "engine/event/eventlocal.h"

#include "base/rtl/prop.h"
#include "base/rtl/str.h"

#include <windows.h>

namespace {

// A breakpoint instruction on its own (not followed by a return or by
// another breakpoint byte, as in padding) is stepped over.
long DefaultFilterBreakpoint (_EXCEPTION_POINTERS * info) {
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

const EventCrashHooks s_defaultHooks = { DefaultFilterBreakpoint, nullptr, nullptr };
EventCrashHooks s_hooks = s_defaultHooks;

DWORD s_stepSlot = TLS_OUT_OF_INDEXES;
void * s_handler;
CritSect s_installLock;
bool s_installLockReady = [] {
    CritSectInit(&s_installLock);
    return true;
}();

void AddGameContextSection () {
    if (!s_hooks.addSection)
        return;
    PropContext * property = PropContextGet();
    EventContext * context = property ? static_cast<EventContext *>(property->m_slots[PROP_SLOT_EVENT]) : nullptr;
    if (!context || !(context->m_flags & EVENT_CTX_INTERACTIVE))
        return;
    unsigned elapsed = context->m_now - context->m_startTime;
    char text[64];
    StrPrintf(text, arrsize(text), "MapId: %u\r\nFlags: 0x%x\r\nElapsedTime: %02u:%02u:%02u\r\n", context->m_mapId, context->m_flags, elapsed / 3600000, (elapsed % 3600000) / 60000, (elapsed % 60000) / 1000);
    s_hooks.addSection("Game Context", text);
}

LONG CALLBACK StepFilter (EXCEPTION_POINTERS * info) {
    if (s_stepSlot == TLS_OUT_OF_INDEXES || !TlsGetValue(s_stepSlot))
        return EXCEPTION_CONTINUE_SEARCH;
    if (s_hooks.filterBreakpoint && s_hooks.filterBreakpoint(info) == EXCEPTION_CONTINUE_EXECUTION)
        return EXCEPTION_CONTINUE_EXECUTION;
    if ((info->ExceptionRecord->ExceptionCode & 0xE0000000) != 0xC0000000)
        return EXCEPTION_CONTINUE_SEARCH;
    // Report once, however the search goes on.
    TlsSetValue(s_stepSlot, nullptr);
    AddGameContextSection();
    if (s_hooks.handleException)
        s_hooks.handleException(info);
    return EXCEPTION_CONTINUE_SEARCH;
}

void Install () {
    CCritSectLock lock(&s_installLock);
    if (s_handler)
        return;
    s_stepSlot = TlsAlloc();
    s_handler = AddVectoredExceptionHandler(1, StepFilter);
}

} // namespace

//===========================================================================
void EventSetCrashHooks (const EventCrashHooks * hooks) {
    s_hooks = hooks ? *hooks : s_defaultHooks;
}

bool EventGuardedStep (EventContext * context, unsigned now) {
    if (!s_handler)
        Install();
    void * outer = TlsGetValue(s_stepSlot);
    TlsSetValue(s_stepSlot, context);
    bool alive = EventContextStep(context, now);
    TlsSetValue(s_stepSlot, outer);
    return alive;
}
