// For the tests that show a secret outlives its use nowhere: a search of
// the process's own memory for any piece of a secret, and a way to run a
// test with the heap's checks off, since they fill freed blocks and so hide
// what a freed block still holds.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

// A piece of a secret found in memory: where, which secret, and how it is
// stored (UTF-16 or one byte per character).
struct TestSecretHit {
    const uint8_t * at = nullptr;
    unsigned secret = 0;
    bool wide = false;
    // The printable bytes around it when it was found, the piece itself
    // shown as '#', so that a failure message holds no piece of it.
    std::string around;
};

// Calls f(thread id, thread handle, its thread information block) for
// each thread of this process.
template <class F>
inline void TestForEachThread (F f) {
    using FQuery = LONG(WINAPI *)(HANDLE, int, void *, ULONG, ULONG *);
    const auto query = (FQuery)(void *)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread");
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more && query; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        if (HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID)) {
            struct {
                LONG status;
                void * teb;
                void * ids[2];
                ULONG_PTR affinity;
                LONG priority, basePriority;
            } basic = {};
            if (!query(thread, 0, &basic, sizeof(basic), nullptr) && basic.teb)
                f(entry.th32ThreadID, thread, static_cast<const NT_TIB *>(basic.teb));
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
}

// Searches the committed, writable private pages of a process (in this
// process, its heaps and its stacks; this process by default) for any run of at
// least minChars consecutive characters of one of the secrets, in UTF-16
// or as single bytes. The secrets themselves should be read-only
// constants, which the search leaves out; it makes no copy of them.
// The search starts at from when given. Returns the first hit (for
// another process, at is its address there),
// or one whose at is null.
inline TestSecretHit TestFindSecretPiece (const wchar_t * const secrets[], unsigned count, unsigned minChars = 4, HANDLE process = GetCurrentProcess(), const void * from = nullptr) {
    // Pairs of consecutive characters that start a piece: a quick filter
    // before the whole piece is compared.
    std::vector<bool> narrowPairs(65536), widePairs(65536);
    for (unsigned s = 0; s < count; ++s) {
        const unsigned len = (unsigned)wcslen(secrets[s]);
        for (unsigned j = 0; j + minChars <= len; ++j) {
            const unsigned pair = (unsigned)(secrets[s][j] & 0xFF) | ((unsigned)(secrets[s][j + 1] & 0xFF) << 8);
            if (secrets[s][j] < 256 && secrets[s][j + 1] < 256)
                narrowPairs[pair] = true;
            widePairs[pair] = true;
        }
    }
    auto matches = [&] (const uint8_t * p, size_t room, bool wide, unsigned * which) {
        const unsigned step = wide ? 2 : 1;
        if (room < (size_t)minChars * step)
            return false;
        for (unsigned s = 0; s < count; ++s) {
            const wchar_t * secret = secrets[s];
            const unsigned len = (unsigned)wcslen(secret);
            for (unsigned j = 0; j + minChars <= len; ++j) {
                unsigned k = 0;
                for (; k < minChars; ++k) {
                    const wchar_t c = secret[j + k];
                    const bool same = wide ? (p[2 * k] == (c & 0xFF) && p[2 * k + 1] == (c >> 8)) : (c < 256 && p[k] == c);
                    if (!same)
                        break;
                }
                if (k == minChars) {
                    *which = s;
                    return true;
                }
            }
        }
        return false;
    };
    // The offset of the first piece in [base, base + size), or size.
    auto search = [&] (const uint8_t * base, size_t size, bool * wide, unsigned * which) {
        for (size_t i = 0; i + 1 < size; ++i) {
            const unsigned pair = (unsigned)base[i] | ((unsigned)base[i + 1] << 8);
            if (narrowPairs[pair] && matches(base + i, size - i, false, which)) {
                *wide = false;
                return i;
            }
            if (i + 3 < size && !base[i + 1] && !base[i + 3]) {
                const unsigned widePair = (unsigned)base[i] | ((unsigned)base[i + 2] << 8);
                if (widePairs[widePair] && matches(base + i, size - i, true, which)) {
                    *wide = true;
                    return i;
                }
            }
        }
        return size;
    };
    const bool own = GetProcessId(process) == GetCurrentProcessId();
    // In this process, the program's memory: its heaps' blocks, in use or
    // free, and its threads' stacks. Wine's own regions (its system-side
    // stacks, where it reads the kernel's numeric reports) are left out.
    std::vector<std::pair<const uint8_t *, const uint8_t *>> ranges;
    if (own) {
        HANDLE heaps[64];
        const DWORD heapCount = GetProcessHeaps(64, heaps);
        for (DWORD h = 0; h < heapCount && h < 64; ++h) {
            PROCESS_HEAP_ENTRY entry = {};
            while (HeapWalk(heaps[h], &entry)) {
                if (!(entry.wFlags & (PROCESS_HEAP_REGION | PROCESS_HEAP_UNCOMMITTED_RANGE)))
                    ranges.push_back({ static_cast<const uint8_t *>(entry.lpData), static_cast<const uint8_t *>(entry.lpData) + entry.cbData });
            }
        }
        TestForEachThread([&] (DWORD, HANDLE, const NT_TIB * tib) { ranges.push_back({ static_cast<const uint8_t *>(tib->StackLimit), static_cast<const uint8_t *>(tib->StackBase) }); });
    }
    auto programMemory = [&] (const uint8_t * at) {
        for (const auto & range : ranges)
            if (at >= range.first && at < range.second)
                return true;
        return false;
    };
    std::vector<uint8_t> chunk;
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const uint8_t * p = static_cast<const uint8_t *>(std::max<const void *>(si.lpMinimumApplicationAddress, from));
    while (p < static_cast<const uint8_t *>(si.lpMaximumApplicationAddress)) {
        MEMORY_BASIC_INFORMATION mbi;
        if (!VirtualQueryEx(process, p, &mbi, sizeof(mbi)))
            break;
        const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE && !(mbi.Protect & (PAGE_GUARD | PAGE_NOACCESS)) && (mbi.Protect & writable)) {
            const uint8_t * base = static_cast<const uint8_t *>(mbi.BaseAddress);
            bool wide = false;
            unsigned which = 0;
            if (own) {
                size_t at = 0;
                for (; at < mbi.RegionSize; ++at) {
                    at += search(base + at, mbi.RegionSize - at, &wide, &which);
                    if (at >= mbi.RegionSize || programMemory(base + at))
                        break;
                }
                if (at < mbi.RegionSize) {
                    TestSecretHit hit = { base + at, which, wide, {} };
                    const size_t first = at > 64 ? at - 64 : 0, last = std::min<size_t>(mbi.RegionSize, at + 64);
                    const size_t piece = (size_t)minChars * (wide ? 2 : 1);
                    for (size_t i = first; i < last; ++i)
                        hit.around += i >= at && i < at + piece ? '#' : (base[i] >= 32 && base[i] < 127 ? (char)base[i] : '.');
                    return hit;
                }
            } else {
                // Another process's region, read in chunks that overlap by
                // the longest piece.
                const size_t CHUNK = 1 << 20, OVERLAP = 2 * (size_t)minChars;
                for (size_t offset = 0; offset < mbi.RegionSize; offset += CHUNK) {
                    const size_t bytes = std::min<size_t>(CHUNK + OVERLAP, mbi.RegionSize - offset);
                    chunk.resize(bytes);
                    SIZE_T read = 0;
                    if (!ReadProcessMemory(process, base + offset, chunk.data(), bytes, &read))
                        continue;
                    const size_t at = search(chunk.data(), read, &wide, &which);
                    if (at < read) {
                        TestSecretHit hit = { base + offset + at, which, wide, {} };
                        const size_t first = at > 64 ? at - 64 : 0, last = std::min<size_t>(read, at + 64);
                        const size_t piece = (size_t)minChars * (wide ? 2 : 1);
                        for (size_t i = first; i < last; ++i)
                            hit.around += i >= at && i < at + piece ? '#' : (chunk[i] >= 32 && chunk[i] < 127 ? (char)chunk[i] : '.');
                        return hit;
                    }
                }
            }
        }
        p = static_cast<const uint8_t *>(mbi.BaseAddress) + mbi.RegionSize;
    }
    return {};
}

// A hit for a failure message: where, which secret and what was around it.
inline std::string TestDescribeSecretHit (const TestSecretHit & hit) {
    if (!hit.at)
        return "";
    MEMORY_BASIC_INFORMATION mbi = {};
    VirtualQuery(hit.at, &mbi, sizeof(mbi));
    // The heap block that holds it, if any: in use or free, and its size.
    std::string block = "not in a heap block";
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD h = 0; h < count && h < 64; ++h) {
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[h], &entry)) {
            const uint8_t * data = static_cast<const uint8_t *>(entry.lpData);
            if (hit.at >= data && hit.at < data + entry.cbData) {
                char text[96];
                snprintf(text, sizeof(text), "in a %s heap block of %lu bytes at %p", (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ? "used" : "free", (unsigned long)entry.cbData, entry.lpData);
                block = text;
            }
        }
    }
    // Another thread's stack: which thread, by its start address.
    TestForEachThread([&] (DWORD id, HANDLE thread, const NT_TIB * tib) {
        MEMORY_BASIC_INFORMATION stack = {};
        VirtualQuery(static_cast<const uint8_t *>(tib->StackBase) - 1, &stack, sizeof(stack));
        if (stack.AllocationBase != mbi.AllocationBase)
            return;
        using FQuery = LONG(WINAPI *)(HANDLE, int, void *, ULONG, ULONG *);
        const auto query = (FQuery)(void *)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread");
        void * start = nullptr;
        query(thread, 9, &start, sizeof(start), nullptr);
        char text[128];
        snprintf(text, sizeof(text), "on the stack of thread %lu (start %p), %u bytes below its base", (unsigned long)id, start, (unsigned)(static_cast<const uint8_t *>(tib->StackBase) - hit.at));
        block = text;
    });
    MEMORY_BASIC_INFORMATION own = {};
    VirtualQuery(&own, &own, sizeof(own));
    if (own.AllocationBase == mbi.AllocationBase) {
        char text[96];
        snprintf(text, sizeof(text), "on this thread's stack, %u bytes above this frame", (unsigned)(hit.at - reinterpret_cast<const uint8_t *>(&own)));
        block = text;
    }
    char head[160];
    snprintf(head, sizeof(head), "secret %u (%s) at %p, region %p, ", hit.secret, hit.wide ? "UTF-16" : "bytes", (const void *)hit.at, mbi.AllocationBase);
    return head + block + ": " + hit.around;
}

// Whether Wine's heap checks are on in this process: they fill freed
// blocks, so a search of memory would miss what freed blocks hold.
inline bool TestHeapChecksOn () {
    char value[512];
    const DWORD n = GetEnvironmentVariableA("WINEDEBUG", value, sizeof(value));
    return n && n < sizeof(value) && strstr(value, "heap");
}

// Runs the one test named (Suite.Name) in a new copy of this program with
// the heap checks off, and returns its exit code (0: passed), or -1 when
// it could not start or did not end within the deadline.
inline int TestRunWithoutHeapChecks (const char testName[], DWORD deadlineMs = 240000) {
    wchar_t exe[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, exe, MAX_PATH))
        return -1;
    std::wstring line = L"\"" + std::wstring(exe) + L"\" --gtest_filter=";
    for (const char * c = testName; *c; ++c)
        line += (wchar_t)*c;
    // The child gets this environment with WINEDEBUG replaced.
    std::wstring env;
    if (wchar_t * block = GetEnvironmentStringsW()) {
        for (const wchar_t * v = block; *v; v += wcslen(v) + 1) {
            if (_wcsnicmp(v, L"WINEDEBUG=", 10) != 0)
                env.append(v, wcslen(v) + 1);
        }
        FreeEnvironmentStringsW(block);
    }
    env.append(L"WINEDEBUG=-all");
    env.push_back(0);
    env.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(exe, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, env.data(), nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(pi.hProcess, deadlineMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return (int)code;
}
