// The scratch buffer pool: temporary byte buffers lent and taken back.
//
// Buffers of up to SPACE_KEEP_BYTES stay in the pool for reuse; larger
// ones are allocated and freed on demand. Any thread may lend and give
// back. Every buffer must be given back before the process ends.
#pragma once

constexpr unsigned SPACE_KEEP_BYTES = 65536;

// A buffer of at least bytes (> 0) bytes; with zero, its first bytes bytes
// are zero. The largest free buffer is lent first.
[[nodiscard]] void * SpaceAlloc (unsigned bytes, bool zero);
// Gives a buffer back; it must have come from SpaceAlloc.
void SpaceFree (void * space);

// Diagnostics: the buffers the pool knows, and how many of them are free.
void SpaceGetCounts (unsigned * known, unsigned * free);
