// Tagged records inside a map chunk. At the raw and bloated stages a
// record is a tag byte and a u32 body size followed by the body; at the
// stripped stage the tag byte alone, the body's length known to the reader
// of that tag.
//
// A cursor points into the chunk's bytes and is advanced by the reads; end
// is the first byte after the chunk. Reads report only true or false.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

constexpr unsigned MS_CHUNK_TAGS = 256;

// The header length of a record at a stage (1 stripped, else 5).
unsigned MsChunkHeaderBytes (unsigned stage);

// Reads a header of the wanted tag. False, with the cursor left, when the
// header does not fit; false, with the cursor past the header, for another
// tag. At the raw and bloated stages the body size goes to *bytes (when
// given) and the result is whether the whole body lies before end. bytes
// must be null at the stripped stage.
[[nodiscard]] bool MsChunkRead (unsigned stage, const uint8_t ** cursor, const uint8_t * end, unsigned tag, unsigned * bytes);
// As MsChunkRead for any tag, which goes to *tag; bytes is ignored at the
// stripped stage.
[[nodiscard]] bool MsChunkReadTag (unsigned stage, const uint8_t ** cursor, const uint8_t * end, unsigned * tag, unsigned * bytes);
// Passes a record's header and body (not at the stripped stage); false when
// either does not fit.
[[nodiscard]] bool MsChunkSkip (unsigned stage, const uint8_t ** cursor, const uint8_t * end);

// Appends a header. At the raw and bloated stages *sizePos (when given)
// receives the offset of the size field for MsChunkWriteEnd.
void MsChunkWriteBegin (unsigned stage, unsigned tag, unsigned size, unsigned * sizePos, TArray<uint8_t> * out);
// Patches the size field at sizePos to the bytes written after it.
void MsChunkWriteEnd (unsigned stage, unsigned sizePos, TArray<uint8_t> * out);
