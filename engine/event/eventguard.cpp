// The guard around each step of a context.
//
// Handlers inside the step (a library's own guarded calls) see an exception
// first; only one that none of them handles reaches the guard, which
// resumes lone breakpoint instructions, adds the context's crash-report
// section, hands the exception to the crash reporter, and then lets the
// search go on, so the process's top-level filter ends the program.
#include "engine/event/eventlocal.h"

#include "base/os/win32/osguard.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"

namespace {

const EventCrashHooks s_defaultHooks = { OsFilterLoneBreakpoint, nullptr, nullptr };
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

// One step under the guard: the exception is reported once, however the
// search goes on.
struct StepCall {
    EventContext * m_context;
    unsigned m_now;
    bool m_reported;
};

bool StepProc (void * param) {
    StepCall * call = static_cast<StepCall *>(param);
    return EventContextStep(call->m_context, call->m_now);
}

bool StepHandler (_EXCEPTION_POINTERS * info, void * param) {
    StepCall * call = static_cast<StepCall *>(param);
    if (s_hooks.filterBreakpoint && s_hooks.filterBreakpoint(info) == OS_EXCEPTION_CONTINUE_EXECUTION)
        return true;
    if (call->m_reported)
        return false;
    call->m_reported = true;
    AddGameContextSection();
    if (s_hooks.handleException)
        s_hooks.handleException(info);
    return false;
}

} // namespace

//===========================================================================
void EventSetCrashHooks (const EventCrashHooks * hooks) {
    s_hooks = hooks ? *hooks : s_defaultHooks;
}

bool EventGuardedStep (EventContext * context, unsigned now) {
    StepCall call = { context, now, false };
    return OsGuardedCall(StepProc, &call, StepHandler, &call);
}
