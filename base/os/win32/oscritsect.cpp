#include "base/os/win32/oscritsect.h"

#include <windows.h>

static_assert(sizeof(CRITICAL_SECTION) == sizeof(CritSect));
static_assert(alignof(CRITICAL_SECTION) <= alignof(CritSect));

void CritSectInit (CritSect * cs) {
    InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION *>(cs->m_storage));
}

void CritSectDelete (CritSect * cs) {
    DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION *>(cs->m_storage));
}

void CritSectEnter (CritSect * cs) {
    EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION *>(cs->m_storage));
}

void CritSectLeave (CritSect * cs) {
    LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION *>(cs->m_storage));
}
