// The platform services the run-time library calls: locks, text
// conversion, the clock, the command line, the end of the process or of a
// thread, address space held in reserve, the error reports' files and
// message box, and path splitting.
//
// The run-time library is the lowest library and links nothing of the OS
// layer above it. The OS layer (base/os/win32/osrtl.cpp) fills this table
// with its Win32 implementation before any other file-scope initialiser of
// the program runs, so before the first allocation; every program that
// links the OS layer gets that filler. A call through the table before it
// is filled (a program that links the run-time library without the OS
// layer) ends the process with a message on the standard error stream.
#pragma once

#include <cstdint>

// Storage for the platform's critical section, kept opaque so that callers
// need no platform header (base/os/win32/oscritsect.h has its calls).
struct CritSect {
    alignas(4) uint8_t m_storage[24];
};

struct OsTextFile;

struct PlatformOps {
    // Locks.
    void (*critSectInit)(CritSect * cs);
    void (*critSectDelete)(CritSect * cs);
    void (*critSectEnter)(CritSect * cs);
    void (*critSectLeave)(CritSect * cs);

    // ANSI text to wide text: characters written, terminator not counted.
    unsigned (*strToWide)(wchar_t dest[], const char src[], unsigned destChars);

    // The layer's millisecond clock and the system time as a FILETIME.
    unsigned (*timeGetMs)();
    uint64_t (*timeGetFileTime)();

    // The process's wide command line, and the blanking of a secret value
    // in it.
    const wchar_t * (*getCommandLine)();
    void (*wipeCommandLineValue)(const wchar_t name[], const wchar_t value[]);

    // The process and its threads; the first two do not return.
    void (*terminateProcess)(unsigned exitCode);
    void (*exitThread)(unsigned exitCode);
    unsigned (*getCurrentThreadId)();
    void * (*reserveAddressSpace)(unsigned bytes);
    void (*releaseAddressSpace)(void * address);

    // The error reports' files and message box.
    bool (*appendToProgramFile)(const wchar_t name[], const char text[]);
    OsTextFile * (*textFileCreate)(const char name[]);
    void (*textFileWrite)(OsTextFile * file, const char text[]);
    void (*textFileClose)(OsTextFile * file);
    bool (*memoryErrorBox)(const char text[]);

    // A whole file's bytes for reading: an open file, or null when it
    // cannot be opened; its size, a read of the next bytes (true only when
    // all of them were read) and its close.
    void * (*fileOpenForRead)(const wchar_t path[]);
    bool (*fileGetSize)(void * file, uint64_t * bytes);
    bool (*fileRead)(void * file, void * data, unsigned bytes);
    void (*fileClose)(void * file);

    // Paths (base/os/win32/ospath.h).
    void (*pathMake)(wchar_t path[], unsigned chars, const wchar_t drive[], const wchar_t dir[], const wchar_t fname[], const wchar_t ext[]);
    void (*pathSplit)(const wchar_t path[], wchar_t drive[], wchar_t dir[], wchar_t fname[], wchar_t ext[]);
    void (*pathGetProgramPath)(wchar_t dst[], unsigned dstChars);
};

// Paths the table's path calls take and give: at most this many characters
// with the terminator.
constexpr unsigned PLATFORM_PATH_CHARS = 260;

// Installs the table (every slot must be set; a table with an empty slot
// ends the process with a message) and returns the one it replaces, null
// the first time. Null empties the table again. Tests may stand a table of
// their own in and put the old one back.
const PlatformOps * PlatformInstall (const PlatformOps * ops);

// The installed table; the process ends with a message when there is none.
const PlatformOps & Platform ();

// The table's ends of the process and of the calling thread.
[[noreturn]] void PlatformTerminateProcess (unsigned exitCode);
[[noreturn]] void PlatformExitThread (unsigned exitCode);

// Holds a critical section for the life of a scope, through the table.
class CPlatformLock {
public:
    explicit CPlatformLock(CritSect * cs)
        : m_cs(cs) { Platform().critSectEnter(m_cs); }
    ~CPlatformLock() { Platform().critSectLeave(m_cs); }
    CPlatformLock(const CPlatformLock &) = delete;
    CPlatformLock & operator= (const CPlatformLock &) = delete;

private:
    CritSect * m_cs;
};
