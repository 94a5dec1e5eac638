// The main of every test program.
//
// A program must not end while one of its threads is still starting:
// Wine stops the other threads of an ending process with a signal, and a
// thread that takes it before its start-up is done faults in the handler,
// so the whole process ends with a segmentation fault instead of the
// tests' result. GoogleTest starts such threads of its own (a watcher for
// each thread that uses a trace or another thread-local value), and a
// short program can end within microseconds of starting one. Every thread
// that has started passes through the callback below; the program ends
// once each thread the system lists has.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <atomic>

namespace {

// Threads between their start and their end, this one aside.
std::atomic<long> s_threadsRunning;

void NTAPI ThreadCallback (PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH)
        ++s_threadsRunning;
    else if (reason == DLL_THREAD_DETACH)
        --s_threadsRunning;
}

// The threads of this process the system lists, this one included.
long ThreadsListed () {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    long count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

// Waits until no listed thread is still starting: bounded, since a thread
// the system starts with no start-up callback would otherwise hold the end
// back for ever.
void AwaitThreadStarts () {
    constexpr DWORD BOUND_MS = 2000;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < BOUND_MS; Sleep(1)) {
        if (ThreadsListed() <= s_threadsRunning.load() + 1)
            return;
    }
}

// The loader calls the program's thread callbacks on each thread's start
// and end; this one is kept though nothing names it.
__attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK s_threadCallback = ThreadCallback;

} // namespace

int main (int argc, char ** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    AwaitThreadStarts();
    return result;
}
