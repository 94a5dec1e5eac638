// The core as the back end sees it: the callback table each context's
// creation hands over, and the calls beside it. Kept apart from the
// entry, so that a program whose own stand-in takes the entry's place
// still links the core's hand-over.
#include "engine/gr/dx9/dx9local.h"

#include "base/rtl/err.h"

namespace {

IGrDdiCallbacks s_callbacks;
bool s_haveCallbacks;
IGrDdiDirectCalls s_direct;
bool s_haveDirect;

} // namespace

void IDxCoreReceive (const IGrDdiCallbacks & callbacks) {
    s_callbacks = callbacks;
    s_haveCallbacks = true;
}

const IGrDdiCallbacks & IDxCore () {
    if (!s_haveCallbacks)
        FATAL("The back end asks the core before a context's creation handed it the callbacks");
    return s_callbacks;
}

void IDx9DdiSetDirectCalls (const IGrDdiDirectCalls & calls) {
    s_direct = calls;
    s_haveDirect = true;
}

const IGrDdiDirectCalls & IDxCoreDirect () {
    if (!s_haveDirect)
        FATAL("The back end calls the core beside the table before the core handed it those calls");
    return s_direct;
}
