// CRC-32: the one checksum of the program (archive items, stored streams,
// downloaded files).
//
// The CRC-32 of zlib and ISO-HDLC: reflected polynomial 0xEDB88320, the
// register started from the inverted previous value and inverted at the end.
#pragma once

#include <cstdint>

// Returns the checksum of bytes bytes at data, continuing from previous:
// previous 0 starts a new checksum, and a result passed back as previous
// continues it, so Crc32(Crc32(0, a), b) is the checksum of a followed by b.
// data may be null only when bytes is 0; Crc32(0, any, 0) is 0.
[[nodiscard]] uint32_t Crc32 (uint32_t previous, const void * data, unsigned bytes);
