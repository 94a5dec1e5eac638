// Reading the records the message layer hands to receive handlers.
#pragma once

#include <cstring>
#include <string>

// The handler's record type filled from a received record: bytes past those
// handed over (a record shorter than the type) read as zeros.
template <class T>
T MsgRecordCopy (const void * record, unsigned bytes) {
    T r;
    std::memset(&r, 0, sizeof(r));
    std::memcpy(&r, record, bytes < sizeof(r) ? bytes : sizeof(r));
    return r;
}

// The text of a fixed-size wide field: up to its terminator or the end of
// the field, whichever comes first.
inline std::wstring MsgFieldText (const wchar_t field[], unsigned chars) {
    unsigned length = 0;
    while (length < chars && field[length])
        ++length;
    return std::wstring(field, length);
}
