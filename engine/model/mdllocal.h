// Shared by the model sources: bounded reads of little-endian file data.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

template <class T>
T MdlRead (const uint8_t * p) {
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

// A reader over [at, end): every take is tested against the end first.
struct MdlCursor {
    const uint8_t * at;
    const uint8_t * end;

    bool Take (uint64_t bytes, const uint8_t ** out) {
        if (bytes > (uint64_t)(end - at))
            return false;
        *out = at;
        at += bytes;
        return true;
    }
    bool Word (uint32_t * out) {
        const uint8_t * p;
        if (!Take(4, &p))
            return false;
        *out = MdlRead<uint32_t>(p);
        return true;
    }
    bool Copy (uint64_t bytes, std::vector<uint8_t> * out) {
        const uint8_t * p;
        if (!Take(bytes, &p))
            return false;
        out->insert(out->end(), p, p + bytes);
        return true;
    }
};
