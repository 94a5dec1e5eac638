// The guard around each step of a context.
//
// This toolchain has no frame-based exception filters of its own, so the
// guard registers a frame on the thread's exception chain by hand for the
// length of the step. Handlers inside the step (a library's own guarded
// calls) see an exception first; only one that none of them handles reaches
// the guard, which resumes lone breakpoint instructions, adds the context's
// crash-report section, hands the exception to the crash reporter, and then
// lets the search go on, so the process's top-level filter ends the program.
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

// The guard's record on the exception chain; it lives in the frame of
// EventGuardedStep, above every frame of the step.
struct StepFrame {
    EXCEPTION_REGISTRATION_RECORD m_record;
    bool m_reported;
};

EXCEPTION_DISPOSITION __cdecl StepFrameHandler(EXCEPTION_RECORD * record, void * frame, CONTEXT * context, void *) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    StepFrame * step = static_cast<StepFrame *>(frame);
    EXCEPTION_POINTERS info = { record, context };
    if (s_hooks.filterBreakpoint && s_hooks.filterBreakpoint(&info) == EXCEPTION_CONTINUE_EXECUTION)
        return ExceptionContinueExecution;
    // Report once, however the search goes on.
    if (step->m_reported)
        return ExceptionContinueSearch;
    step->m_reported = true;
    AddGameContextSection();
    if (s_hooks.handleException)
        s_hooks.handleException(&info);
    return ExceptionContinueSearch;
}

} // namespace

//===========================================================================
void EventSetCrashHooks (const EventCrashHooks * hooks) {
    s_hooks = hooks ? *hooks : s_defaultHooks;
}

__attribute__((noinline)) bool EventGuardedStep (EventContext * context, unsigned now) {
    StepFrame frame;
    frame.m_reported = false;
    frame.m_record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(StepFrameHandler);
    EXCEPTION_REGISTRATION_RECORD * head;
    __asm__ volatile("movl %%fs:0, %0"
                     : "=r"(head));
    frame.m_record.Next = head;
    EXCEPTION_REGISTRATION_RECORD * self = &frame.m_record;
    __asm__ volatile("movl %0, %%fs:0"
                     :
                     : "r"(self)
                     : "memory");
    bool alive = EventContextStep(context, now);
    __asm__ volatile("movl %0, %%fs:0"
                     :
                     : "r"(head)
                     : "memory");
    return alive;
}
