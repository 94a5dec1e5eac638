// The texts of the markup layout benchmark, made the same way on both
// sides: words with breaks, colours, bold passages and anchors, from a
// fixed seed. Standard C++ only (the native comparison builds it too).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace markupgen {

struct Texts {
    std::vector<std::wstring> zq; // this client's markup
    std::vector<std::string> pango; // the same texts in Pango markup
};

inline Texts Make (unsigned count, unsigned minChars, unsigned maxChars) {
    uint32_t state = 20261228;
    auto next = [&state] (uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    Texts out;
    for (unsigned t = 0; t < count; ++t) {
        const unsigned target = minChars + (count > 1 ? (maxChars - minChars) * t / (count - 1) : 0);
        std::wstring zq;
        std::string pango;
        unsigned plain = 0;
        while (plain < target) {
            const uint32_t pick = next(20);
            std::string word;
            const unsigned letters = 2 + next(8);
            for (unsigned i = 0; i < letters; ++i)
                word += (char)('a' + next(26));
            const std::wstring wword(word.begin(), word.end());
            if (pick == 0) {
                zq += L"<br>";
                pango += "\n";
            } else if (pick == 1) {
                zq += L"<c=#ff8000>" + wword + L"</c> ";
                pango += "<span foreground=\"#ff8000\">" + word + "</span> ";
            } else if (pick == 2) {
                zq += L"<b>" + wword + L"</b> ";
                pango += "<b>" + word + "</b> ";
            } else if (pick == 3) {
                zq += L"<a=" + std::to_wstring(t) + L">" + wword + L"</a> ";
                pango += "<u>" + word + "</u> ";
            } else {
                zq += wword + L" ";
                pango += word + " ";
            }
            plain += letters + 1;
        }
        out.zq.push_back(zq);
        out.pango.push_back(pango);
    }
    return out;
}

} // namespace markupgen
