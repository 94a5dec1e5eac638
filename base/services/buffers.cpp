#include "base/services/buffers.h"

template <class T>
static const T * ListNext (const T ** cursor, const T * end) {
    const T * start = *cursor;
    for (const T * p = start; p < end; ++p) {
        if (!*p) {
            *cursor = p + 1;
            return start;
        }
    }
    return nullptr;
}

const wchar_t * StrListNext (const wchar_t ** cursor, const wchar_t * end) {
    return ListNext(cursor, end);
}

const char * StrListNext (const char ** cursor, const char * end) {
    return ListNext(cursor, end);
}

void MemCopyDwords (uint32_t * dst, const uint32_t * src, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        dst[i] = src[i];
}
