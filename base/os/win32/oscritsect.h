// Critical sections: every lock of the program is one of these.
#pragma once

#include <cstdint>

// Storage for the platform's critical section, kept opaque so that callers
// need no platform header.
struct CritSect {
    alignas(4) uint8_t m_storage[24];
};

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
