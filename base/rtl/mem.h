// Memory: the one process-wide allocator and the byte-block operations.
//
// Every allocation names its call site, so that a failure is reported at
// the place that asked for it. Callers never handle running out of memory:
// the allocator stops the program through the assertion handler.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr unsigned MAX_ALLOC = 0x7FFFFFFF;

// The number of elements of an array (not a pointer).
#define arrsize(a) (sizeof(a) / sizeof((a)[0]))

// For MemRealloc only: resize the block where it lies or return null.
constexpr unsigned MEM_FLAG_IN_PLACE = 1;
// Zero a newly allocated block (not the grown tail of an existing one).
constexpr unsigned MEM_FLAG_ZERO = 2;
// For MemAlloc: return null when the block cannot be had, instead of the
// out-of-memory stop. For sizes that come from outside the program.
constexpr unsigned MEM_FLAG_MAY_FAIL = 4;

// Returns a block of at least bytes bytes (bytes < MAX_ALLOC), 8-byte
// aligned; never null unless MEM_FLAG_MAY_FAIL is given. A request of 0
// bytes returns a distinct block.
[[nodiscard]] void * MemAlloc (unsigned bytes, unsigned flags, const char path[], int line);

// Resizes a block. A null block is MemAlloc. With MEM_FLAG_IN_PLACE the
// result is the same block or null (then the block is unchanged).
[[nodiscard]] void * MemRealloc (void * block, unsigned bytes, unsigned flags, const char path[], int line);

// Allocates bytes and copies them from source.
[[nodiscard]] void * MemDup (const void * source, unsigned bytes, unsigned flags, const char path[], int line);

// Releases a block; null does nothing.
void MemFree (void * block);
void MemFreeProc (void * block);

// The largest block asked of MemAlloc or MemRealloc since the last reset,
// refused and failed requests included: a watch for the tests of outside
// data, which must never make the program ask for more than its bound.
unsigned MemGetLargestRequest ();
void MemResetLargestRequest ();

// The usable size of a live block, at least what was asked for.
unsigned MemSize (const void * block);

// The fatal out-of-memory stop at the caller's source line. Does not return.
[[noreturn]] void MemReportOutOfMemory (const char path[], int line);

// Turns off the leak report at exit (a crashed process writes none).
void MemDisableLeakReport ();
bool MemLeakReportDisabled ();

void MemCopy (void * dst, const void * src, unsigned bytes);
void MemMove (void * dst, const void * src, unsigned bytes);
void MemSet (void * dst, unsigned value, unsigned bytes);
void MemZero (void * dst, unsigned bytes);
// Zeroes memory that held a secret: the stores are kept even when the
// memory is freed or goes out of scope right after.
void MemWipe (void * dst, unsigned bytes);

// Zeroes bytes of the calling thread's stack below the caller's frame,
// where frames that have returned may have left copies of a secret.
void MemWipeStack (unsigned bytes);

// Blocks that hold secrets (passwords, codes, payment data), known to the
// crash report so that it leaves them out. At most MEM_SECRET_BLOCKS_MAX are
// known at once; a block past that is still wiped by its owner, but a crash
// report written while it lives may show it (a log line says so once).
constexpr unsigned MEM_SECRET_BLOCKS_MAX = 256;
void MemSecretAdd (const void * block, unsigned bytes);
// Forgets the block that starts at block; nothing when it is not known.
void MemSecretRemove (const void * block);
// Whether [address, address + bytes) touches a known secret block.
[[nodiscard]] bool MemSecretOverlaps (const void * address, unsigned bytes);
// Zeroes every known secret block, for a report of a fatal error: the
// program is ending, and nothing it writes may hold a secret.
void MemSecretWipeAll ();
// Compares as unsigned bytes; returns -1, 0 or 1.
int MemCompare (const void * a, const void * b, unsigned bytes);

// The heap back end. The client used here keeps no per-block records, so
// its walk visits nothing.
using FHeapWalkProc = void (*)(void * param, const void * block, unsigned bytes, const char path[], int line);
void MemWalkBlocks (FHeapWalkProc proc, void * param);

// Allocation helpers that pass the caller's own source line.
#define ALLOC(b) MemAlloc((b), 0, __FILE__, __LINE__)
#define ALLOCZERO(b) MemAlloc((b), MEM_FLAG_ZERO, __FILE__, __LINE__)
#define REALLOC(p, b) MemRealloc((p), (b), 0, __FILE__, __LINE__)
#define FREE(p) MemFree(p)
