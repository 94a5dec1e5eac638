#include "zq/net/cli/gc.h"

#include "base/rtl/str.h"

#include <iterator>

namespace {

// The built-in words by the lowest level that masks them. These words are
// made up, placeholders until the real lists are known.
struct BuiltInWord {
    unsigned level;
    const wchar_t * word;
};
const BuiltInWord s_builtInWords[] = {
    { 1, L"zqcurseone" },
    { 1, L"zqcursetwo" },
    { 2, L"zqrudeone" },
    { 2, L"zqrudetwo" },
    { 3, L"zqmildone" },
    { 3, L"zqmildtwo" },
};

} // namespace

void ChatFilterBuiltIn (wchar_t text[], unsigned level) {
    for (const BuiltInWord & entry : s_builtInWords) {
        if (entry.level > level)
            continue;
        const unsigned chars = StrLen(entry.word);
        for (wchar_t * found = StrStrI(text, entry.word); found; found = StrStrI(found + chars, entry.word)) {
            for (unsigned i = 0; i < chars; ++i)
                found[i] = L'-';
        }
    }
}
