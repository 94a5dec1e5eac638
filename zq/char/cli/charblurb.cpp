// The character client's blurb lines: the newest lines of the current list.
#include "zq/char/cli/charinteract.h"

#include "base/rtl/log.h"

#include <cwchar>

namespace {

// Keeps the newest accepted lines in a fixed ring, so adding to a full list drops the oldest one
// and never allocates. Enumeration walks from the oldest line to the newest by a cursor the caller
// holds.
struct Line {
    wchar_t text[CHAR_BLURB_CHARS_MAX + 1];
    uint32_t flags;
};

// A ring of the newest lines: s_first is the oldest of s_count.
Line s_lines[CHAR_BLURBS_MAX];
unsigned s_first;
unsigned s_count;

} // namespace

bool CharCliBlurbAdd (const wchar_t codedText[], uint32_t flags) {
    if (!codedText) {
        LogMsg(1, L"Character client: a blurb line without text is refused");
        return false;
    }
    const size_t length = std::wcslen(codedText);
    if (length > CHAR_BLURB_CHARS_MAX) {
        LogMsg(1, L"Character client: a blurb line of %u characters is refused", (unsigned)length);
        return false;
    }
    // Clearing comes after the checks, so a refused line leaves the old list whole.
    if (flags & CHAR_BLURB_FLAG_NEW_LIST)
        CharCliBlurbClear();
    if (s_count == CHAR_BLURBS_MAX) {
        // With the ring full and s_first 0, s_first becomes 1 and the new line overwrites slot 0.
        s_first = (s_first + 1) % CHAR_BLURBS_MAX;
        --s_count;
    }
    Line & line = s_lines[(s_first + s_count) % CHAR_BLURBS_MAX];
    // The extra character is the terminator.
    std::wmemcpy(line.text, codedText, length + 1);
    line.flags = flags;
    ++s_count;
    return true;
}

void CharCliBlurbClear () {
    s_first = 0;
    s_count = 0;
}

bool CharCliBlurbEnum (unsigned * cursor, CharBlurb * line) {
    if (*cursor >= s_count)
        return false;
    const Line & stored = s_lines[(s_first + *cursor) % CHAR_BLURBS_MAX];
    *line = { stored.text, stored.flags };
    ++*cursor;
    return true;
}
