// For tests: memory whose end touches a page that faults on any access, so
// that a read past an input ends the test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

// A copy of bytes whose end touches a page that faults on any access.
class CTestGuarded {
public:
    explicit CTestGuarded(const std::vector<uint8_t> & bytes)
        : CTestGuarded(bytes.data(), bytes.size()) {}
    CTestGuarded(const void * bytes, size_t count) {
        const size_t page = 4096;
        const size_t pages = (count + page - 1) / page + 1;
        m_base = static_cast<uint8_t *>(VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(m_base + (pages - 1) * page, page, PAGE_NOACCESS, &old);
        m_ptr = m_base + (pages - 1) * page - count;
        if (count)
            memcpy(m_ptr, bytes, count);
    }
    ~CTestGuarded() { VirtualFree(m_base, 0, MEM_RELEASE); }
    CTestGuarded(const CTestGuarded &) = delete;
    CTestGuarded & operator= (const CTestGuarded &) = delete;
    uint8_t * Ptr () const { return m_ptr; }

private:
    uint8_t * m_base;
    uint8_t * m_ptr;
};
