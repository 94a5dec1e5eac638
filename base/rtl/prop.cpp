// Property contexts: the slot tables, the per-thread current context and
// the default context's exit-time teardown.
#include "base/rtl/prop.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

namespace {

// Constant-initialised, so that registrations made by other modules'
// file-scope initialisers land here whatever the order of initialisation.
FPropCreateProc s_creators[PROP_SLOTS];
FPropDestroyProc s_destroyers[PROP_SLOTS];
PropContext s_defaultContext;

thread_local PropContext * s_current;

// Runs the registered destroyers for context's non-null slots, highest
// slot first. Each slot is cleared once its record is gone, so that a
// later destroyer reading it finds null rather than a freed record.
void RunDestroyers (PropContext * context, bool unregister) {
    for (unsigned slot = PROP_SLOTS; slot--;) {
        FPropDestroyProc destroyer = s_destroyers[slot];
        void * value = context->m_slots[slot];
        if (destroyer && value) {
            destroyer(value);
            context->m_slots[slot] = nullptr;
        }
        if (unregister) {
            s_creators[slot] = nullptr;
            s_destroyers[slot] = nullptr;
        }
    }
}

// At exit the default context's records are destroyed. The allocator's
// back end and the log are constructed earlier and so are torn down after
// this, so that a failed check here still reaches the crash report.
class PropDefaultTeardown {
public:
    PropDefaultTeardown() = default;
    ~PropDefaultTeardown() {
        PropContext * context = GetContextSafe();
        ASSERT(context == &s_defaultContext);
        RunDestroyers(context, true);
    }
};

PropDefaultTeardown s_teardown __attribute__((init_priority(104)));

} // namespace

PropContext * PropContextCreate (unsigned flags) {
    PropContext * context = static_cast<PropContext *>(ALLOCZERO(sizeof(PropContext)));
    context->m_notInteractive = (flags & PROP_FLAG_INTERACTIVE) ? 0 : 1;
    if (!(flags & PROP_FLAG_NO_CREATORS)) {
        PropContext * previous = s_current;
        s_current = context;
        for (unsigned slot = 0; slot < PROP_SLOTS; ++slot) {
            if (s_creators[slot])
                context->m_slots[slot] = s_creators[slot]();
        }
        s_current = previous;
    }
    return context;
}

void PropContextDestroy (PropContext * context) {
    PropContext * previous = s_current;
    s_current = context;
    RunDestroyers(context, false);
    s_current = previous == context ? nullptr : previous;
    ASSERT(context != GetContextSafe());
    FREE(context);
}

PropContext * PropContextGet () {
    return s_current;
}

void PropContextSet (PropContext * context) {
    s_current = context;
}

bool PropIsDefault () {
    return !s_current;
}

PropContext * GetContextSafe () {
    return s_current ? s_current : &s_defaultContext;
}

void * PropGet (unsigned slot) {
    return GetContextSafe()->m_slots[slot];
}

unsigned PropSet (unsigned slot, void * value) {
    GetContextSafe()->m_slots[slot] = value;
    return slot;
}

unsigned PropIsInteractive () {
    return GetContextSafe()->m_notInteractive ? 0 : 1;
}

unsigned PropRegisterCreate (unsigned slot, FPropCreateProc creator) {
    s_creators[slot] = creator;
    return slot;
}

unsigned PropRegisterDestroy (unsigned slot, FPropDestroyProc destroyer) {
    s_destroyers[slot] = destroyer;
    return slot;
}
