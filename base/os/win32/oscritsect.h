// Critical sections: every lock of the program is one of these.
#pragma once

// The storage type CritSect is the run-time library's (base/rtl/platform.h).
#include "base/rtl/platform.h"

void CritSectInit (CritSect * cs);
void CritSectDelete (CritSect * cs);
void CritSectEnter (CritSect * cs);
void CritSectLeave (CritSect * cs);

// Holds a critical section for the life of a scope.
class CCritSectLock {
public:
    explicit CCritSectLock(CritSect * cs)
        : m_cs(cs) { CritSectEnter(m_cs); }
    ~CCritSectLock() { CritSectLeave(m_cs); }
    CCritSectLock(const CCritSectLock &) = delete;
    CCritSectLock & operator= (const CCritSectLock &) = delete;

private:
    CritSect * m_cs;
};
