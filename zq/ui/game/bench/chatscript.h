// The chat log benchmarks' script, shared by the client's benchmark and
// its native reference: the text and channel of line n.
#pragma once

#include <cstdint>
#include <string>

namespace chatscript {

constexpr unsigned LOG_LINES = 512;

// Five channels in turn: all, party, alliance, trade and guild.
inline uint32_t Channel (unsigned n) {
    static const uint32_t s_channels[5] = { 3, 9, 11, 12, 0 };
    return s_channels[n % 5];
}

// A sender, a few words by the line's number and, every seventh line, a
// template link.
inline std::wstring Line (unsigned n) {
    static const wchar_t * const s_words[8] = { L"looking", L"for", L"group", L"near", L"the", L"outpost", L"anyone", L"selling" };
    std::wstring text = L"Player " + std::to_wstring(n % 37) + L": ";
    for (unsigned w = 0; w < 3 + n % 9; ++w) {
        text += s_words[(n + w) % 8];
        text += L' ';
    }
    if (n % 7 == 0)
        text += L"[Build " + std::to_wstring(n) + L";OAAA]";
    return text;
}

} // namespace chatscript
