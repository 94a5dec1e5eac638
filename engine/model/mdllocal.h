// Shared by the model sources: readers over spans of file data and of
// the loaded copies of it.
#pragma once

#include "base/services/recread.h"

#include <cstdint>
#include <cstring>
#include <vector>

// A reader over a copy of file data.
inline RecordReader MdlSpan (const std::vector<uint8_t> & bytes) {
    return { bytes.data(), bytes.data() + bytes.size() };
}
// The same from offset on; empty past the end.
inline RecordReader MdlSpan (const std::vector<uint8_t> & bytes, uint64_t offset) {
    if (offset > bytes.size())
        return {};
    return { bytes.data() + offset, bytes.data() + bytes.size() };
}

// The bytes at offset of a span as a reader of their own; empty when they
// pass the span's end.
inline RecordReader MdlBytesAt (const RecordReader & span, uint64_t offset, uint64_t bytes) {
    if (offset > span.Left() || bytes > span.Left() - offset)
        return {};
    return { span.at + offset, span.at + offset + bytes };
}

// Record index of a span of records of bytes each.
inline RecordReader MdlRecord (const RecordReader & span, uint64_t index, uint64_t bytes) {
    if (bytes && index >= span.Left() / bytes)
        return {};
    return { span.at + index * bytes, span.at + index * bytes + bytes };
}

// The record reader, taking spans and copies of them too.
struct MdlCursor : RecordReader {
    using RecordReader::Take;

    bool Take (uint64_t bytes, const uint8_t ** out) {
        const uint8_t * start = at;
        if (!Skip(bytes))
            return false;
        *out = start;
        return true;
    }
    bool Word (uint32_t * out) { return U32(out); }
    bool Copy (uint64_t bytes, std::vector<uint8_t> * out) {
        const uint8_t * p;
        if (!Take(bytes, &p))
            return false;
        out->insert(out->end(), p, p + bytes);
        return true;
    }
};
