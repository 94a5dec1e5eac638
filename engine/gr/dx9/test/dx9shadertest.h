// What the shader tests share: small valid shader token streams and the
// lines a call logs.
#pragma once

#include "base/rtl/log.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dx9test {

// ps_1_1 "mov r0, v0" and vs_1_1 "dcl_position v0; m4x4 oPos, v0, c0".
inline const std::vector<uint32_t> PS_TOKENS = { 0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF };
inline const std::vector<uint32_t> VS_TOKENS = { 0xFFFE0101, 0x1F, 0x80000000, 0x900F0000, 0x14, 0xC00F0000, 0x90E40000, 0xA0E40000, 0x0000FFFF };

inline std::vector<std::wstring> LogOf (const std::function<void()> & f) {
    LogQueue * reader = LogQueueCreate(0);
    f();
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(reader, &severity))
        lines.push_back(line);
    LogQueueDestroy(reader);
    return lines;
}

inline unsigned CountLines (const std::vector<std::wstring> & lines, const wchar_t * start) {
    unsigned n = 0;
    for (const std::wstring & l : lines)
        n += l.rfind(start, 0) == 0;
    return n;
}

} // namespace dx9test
