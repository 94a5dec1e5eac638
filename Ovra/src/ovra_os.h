// The sound library's operating-system layer: critical sections, counting
// semaphores, files, dynamic libraries, clocks, OS threads, the device-count
// poll, the named worker thread, the stopwatch that meters CPU use, and the
// library's string routines. Every operation answers an OvraResult so that
// callers can pass failures on unchanged.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstddef>
#include <cstdint>

namespace ovra {

struct OsCriticalSection;
struct MeteredSection;
using OsSemaphore = MeteredSection *;
using OsFileHandle = void *; // an OS file handle, null when closed
using OsThreadHandle = void *;
using OsModule = void *;

// Critical sections. With useStatic the section lives in the one static slot
// (the memory manager's own lock); else in a block of the memory manager.
[[nodiscard]] OvraResult OsCriticalSectionCreate (OsCriticalSection ** out, bool useStatic);
OvraResult OsCriticalSectionDestroy (OsCriticalSection * section);
OvraResult OsCriticalSectionEnter (OsCriticalSection * section);
OvraResult OsCriticalSectionLeave (OsCriticalSection * section);

// Counting semaphores: initial count 0, maximum 65535.
[[nodiscard]] OvraResult OsSemaphoreCreate (OsSemaphore * out);
OvraResult OsSemaphoreDestroy (OsSemaphore semaphore);
OvraResult OsSemaphoreWait (OsSemaphore semaphore);
OvraResult OsSemaphoreSignal (OsSemaphore semaphore);

// Files for reading, shared for reading, existing files only. Not found,
// path not found and an invalid name give 23, other failures 19.
[[nodiscard]] OvraResult OsFileOpen (const void * name, bool wide, uint32_t * outSize, OsFileHandle * outHandle);
OvraResult OsFileClose (OsFileHandle handle);
// 0 when all of length was read, 22 when fewer, 19 on failure.
[[nodiscard]] OvraResult OsFileRead (OsFileHandle handle, void * buffer, uint32_t length, uint32_t * outRead);
[[nodiscard]] OvraResult OsFileSeek (OsFileHandle handle, uint32_t position);
// Expands name to a full path of at most capacity - 1 characters (wide or
// narrow, as the name); 37 when it does not fit or cannot be expanded.
[[nodiscard]] OvraResult OsFileFullPath (const void * name, bool wide, void * out, uint32_t capacity);

[[nodiscard]] OvraResult OsLibraryLoad (const char * fileName, OsModule * outModule);
[[nodiscard]] OvraResult OsLibraryGetSymbol (OsModule module, const char * name, void ** outAddress);
OvraResult OsLibraryFree (OsModule module);

OvraResult OsClockUs (uint32_t * out);
OvraResult OsClockMs (uint32_t * out);
void OsSleep (uint32_t milliseconds);
OvraResult OsCurrentThreadId (uint32_t * out);

// Creates a running OS thread; priority -2 lowest to 3 time-critical, other
// values leave the OS default. The stack size is not passed on.
[[nodiscard]] OvraResult OsThreadCreate (const char * name, unsigned (*routine)(void *), void * parameter, int priority, uint32_t stackBytes, OsThreadHandle * outHandle);
OvraResult OsThreadClose (OsThreadHandle handle);
// Waits until an OS thread has ended.
void OsThreadJoin (OsThreadHandle handle);

// Reads the number of wave-out plus wave-in devices; changed is true when it
// differs from the previous poll's (never on the first poll).
OvraResult OsDeviceCountPoll (bool * outChanged);
// The major version of the running Windows.
int OsMajorVersion ();
// Whether the processor runs SSE and SSE2 instructions.
bool OsCpuHasSse2 ();
// The mixing and resampling code takes its vector paths where the
// processor has them; they can be turned off, for comparison.
bool OsVectorPaths ();
void OsSetVectorPaths (bool enabled);

// A worker thread with a name, a priority and a pass period. The body runs
// once per pass: after each wake when the thread has a wake semaphore, back
// to back otherwise, sleeping the pass period between passes.
constexpr int OVRA_THREAD_NAME_CHARS = 256;
class Thread {
public:
    virtual OvraResult run ();
    virtual ~Thread();

    // Starts the OS thread and returns once it runs; 37 for a priority
    // outside -2 to 3 (no thread is made).
    [[nodiscard]] OvraResult start (const char * name, void (*body)(void *), void * userData, int priority, uint32_t stackBytes, bool useWakeSemaphore, int32_t passPeriodMs);
    // Ends the loop and waits until the thread has left it.
    OvraResult stop ();
    OvraResult wake ();
    bool running () const { return m_running != 0; }
    const char * name () const { return m_name; }

private:
    static unsigned loop (void * self);

    char m_name[OVRA_THREAD_NAME_CHARS] = {};
    OsThreadHandle m_handle = nullptr;
    volatile uint8_t m_running = 0;
    void * m_userData = nullptr;
    OsSemaphore m_wake = nullptr;
    OsSemaphore m_end = nullptr;
    void (*m_body)(void *) = nullptr;
    int32_t m_passPeriodMs = 0;
};

// The CPU usage meter: the smoothed share of the time between two stops that
// the measured work took, pauses excluded. Times are microseconds.
struct Stopwatch {
    uint32_t m_start;
    uint32_t m_stop;
    uint32_t m_previousStop;
    uint32_t m_pauseStart;
    uint32_t m_pauseEnd;
    float m_busyAccumulator;
    float m_periodAccumulator;
    float m_usage;
    uint8_t m_paused;
    uint32_t m_excluded;
    int32_t m_pauseDepth;
    uint8_t m_running;
};
void StopwatchStart (Stopwatch * watch);
void StopwatchStop (Stopwatch * watch, float smoothingPercent);
// The stop step with its clock reading given, for callers that own a clock.
void StopwatchStopAt (Stopwatch * watch, float smoothingPercent, uint32_t nowUs);
void StopwatchPause (Stopwatch * watch, bool pause);
float StopwatchGetUsage (const Stopwatch * watch);

// Narrow strings, zero-terminated.
size_t StrLen (const char * s);
char * StrCopy (char * dst, const char * src);
// Copies up to n characters, stopping after a terminator; adds none when n
// is reached.
char * StrCopyN (char * dst, const char * src, size_t n);
char * StrCat (char * dst, const char * src);
// Appends up to n characters, then a terminator.
char * StrCatN (char * dst, const char * src, size_t n);
char StrLowerChar (char c); // only 'A' to 'Z' change
int StrCmp (const char * a, const char * b);
int StrCmpN (const char * a, const char * b, size_t n);
int StrICmp (const char * a, const char * b);
int StrICmpN (const char * a, const char * b, size_t n);
// An empty needle finds the start of the text.
const char * StrStr (const char * text, const char * needle);
int MemCmp (const void * a, const void * b, size_t n);
void * MemMove (void * dst, const void * src, size_t n);
// A copy from the memory manager; null when memory runs out.
char * StrDup (const char * s);
// Skips spaces, tabs and line feeds only.
const char * StrSkipWhite (const char * s);

// 16-bit strings, zero-terminated.
size_t WStrLen (const uint16_t * s);
uint16_t * WStrCopyN (uint16_t * dst, const uint16_t * src, size_t n);
uint16_t WStrLowerChar (uint16_t c);
int WStrICmpN (const uint16_t * a, const uint16_t * b, size_t n);

} // namespace ovra
