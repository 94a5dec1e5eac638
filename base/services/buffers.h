// Walking buffers of consecutive zero-terminated strings, and copying
// 32-bit words.
#pragma once

#include <cstdint>

// The string at *cursor, moving the cursor past its terminator, when a
// terminator lies before end; otherwise null with the cursor unchanged.
const wchar_t * StrListNext (const wchar_t ** cursor, const wchar_t * end);
const char * StrListNext (const char ** cursor, const char * end);

// Copies count 32-bit words upward, one at a time.
void MemCopyDwords (uint32_t * dst, const uint32_t * src, unsigned count);
