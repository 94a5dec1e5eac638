// Shared by the font glyph tests.
#pragma once

#include "base/rtl/log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t FNT_TEST_ARGB8888 = 0;
constexpr uint32_t FNT_TEST_ARGB4444 = 2;

// The graphics core's ramp procedure: ARGB 8888 as it is, or packed to
// ARGB 4444 by dropping the low four bits of each channel.
inline uint32_t FntTestConvert (uint32_t format, uint32_t argb) {
    if (format == FNT_TEST_ARGB8888)
        return argb;
    EXPECT_EQ(format, FNT_TEST_ARGB4444);
    return (argb >> 28) << 12 | ((argb >> 20) & 0xF) << 8 | ((argb >> 12) & 0xF) << 4 | ((argb >> 4) & 0xF);
}

// The log lines a call produces.
template <class F>
std::vector<std::wstring> FntTestLogLines (F f) {
    LogQueue * reader = LogQueueCreate(0);
    f();
    std::vector<std::wstring> lines;
    int severity;
    while (const wchar_t * line = LogQueueNext(reader, &severity))
        lines.push_back(line);
    LogQueueDestroy(reader);
    return lines;
}
