// Records of little-endian fields over a span of bytes, bounds-checked:
// the reader of every chunk and record parser. A read that would pass the
// end fails and leaves the cursor where it was; the parser then refuses the
// data. Whole records (trivially copyable structures of the file's layout)
// are copied as they lie, which is their little-endian layout on this
// platform; single fields are put together byte by byte.
#pragma once

#include "base/rtl/array.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct RecordReader {
    const uint8_t * at = nullptr;
    const uint8_t * end = nullptr;

    size_t Left () const { return (size_t)(end - at); }
    bool Done () const { return at == end; }

    bool Bytes (void * out, uint64_t n) {
        if (Left() < n)
            return false;
        if (n)
            std::memcpy(out, at, (size_t)n);
        at += n;
        return true;
    }
    bool Skip (uint64_t n) {
        if (Left() < n)
            return false;
        at += n;
        return true;
    }
    // The next n bytes as a reader of their own; this one moves past them.
    bool Take (uint64_t n, RecordReader * body) {
        if (Left() < n)
            return false;
        *body = { at, at + n };
        at += n;
        return true;
    }

    // A record of the file's layout.
    template <class T>
    bool Get (T * out) {
        static_assert(std::is_trivially_copyable_v<T>);
        return Bytes(out, sizeof(T));
    }
    // n records, the array sized to them; the array is left alone when
    // fewer bytes are left.
    template <class T>
    bool Array (TArray<T> * out, uint64_t n) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (n > Left() / sizeof(T))
            return false;
        out->ArraySetCount((unsigned)n);
        return Bytes(out->Ptr(), n * sizeof(T));
    }

    // The field of type T at offset bytes past the cursor, the cursor left
    // where it is: for records whose size an earlier check bounded. A field
    // that would pass the end reads as zero.
    template <class T>
    T At (uint64_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T v{};
        if (offset <= Left() && sizeof(T) <= Left() - offset)
            std::memcpy(&v, at + offset, sizeof(T));
        return v;
    }

    bool U8 (uint8_t * v) { return Bytes(v, 1); }
    bool U16 (uint16_t * v) {
        if (Left() < 2)
            return false;
        *v = (uint16_t)(at[0] | at[1] << 8);
        at += 2;
        return true;
    }
    bool U32 (uint32_t * v) {
        if (Left() < 4)
            return false;
        *v = (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
        at += 4;
        return true;
    }
    bool U64 (uint64_t * v) {
        uint32_t low, high;
        if (Left() < 8)
            return false;
        U32(&low);
        U32(&high);
        *v = (uint64_t)high << 32 | low;
        return true;
    }
    bool F32 (float * v) {
        uint32_t u;
        if (!U32(&u))
            return false;
        std::memcpy(v, &u, 4);
        return true;
    }
};
