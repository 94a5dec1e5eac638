// The chat's character rules: each character's block of the name rules
// and the blocks each territory allows.
#include "net/gamelib/gamelib.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/services/charclass.h"

namespace {

// Copies chat text one character at a time, putting '#' for refused ones. CharInRangeTable gives a
// character's block number, Block turns it into one bit, and the territory's mask tells whether
// that bit is allowed. Block numbers must stay below 32, the width of the mask.
constexpr uint32_t Block (unsigned index) {
    return 1u << index;
}

// Printable ASCII, Latin-1 and Latin Extended-A, general punctuation and
// the symbols, and the full-width forms are allowed everywhere.
constexpr uint32_t COMMON = Block(1) | Block(2) | Block(4) | Block(5) | Block(14) | Block(16);
constexpr uint32_t GREEK_CYRILLIC = Block(3);
constexpr uint32_t CJK_PUNCTUATION = Block(6);
constexpr uint32_t KANA = Block(7) | Block(8) | Block(15);
constexpr uint32_t BOPOMOFO = Block(9);
constexpr uint32_t HANGUL = Block(10) | Block(12);
constexpr uint32_t IDEOGRAPHS = Block(11) | Block(13);

// Indexed by territory. Row 3 holds KANA but not HANGUL, so there 0x3042 passes and 0xAC00 becomes
// '#'.
const uint32_t s_territoryBlocks[CHAT_TERRITORIES] = {
    COMMON | GREEK_CYRILLIC,
    COMMON | CJK_PUNCTUATION | HANGUL | IDEOGRAPHS,
    COMMON | GREEK_CYRILLIC,
    COMMON | CJK_PUNCTUATION | KANA | IDEOGRAPHS,
    COMMON | CJK_PUNCTUATION | BOPOMOFO | IDEOGRAPHS,
    COMMON | CJK_PUNCTUATION | IDEOGRAPHS,
    COMMON | GREEK_CYRILLIC,
    COMMON | GREEK_CYRILLIC,
};

} // namespace

int ChatTextValidate (wchar_t dest[], const wchar_t source[], unsigned destChars, int territory, bool unrestricted, unsigned * flags) {
    ASSERT(dest && source && destChars);
    unsigned failed = 0;
    if (!unrestricted && (territory < 0 || territory >= (int)CHAT_TERRITORIES)) {
        LogMsg(1, L"Chat: territory %d has no character rules; only invalid characters are checked", territory);
        // Also keeps the loop from indexing s_territoryBlocks out of its range.
        unrestricted = true;
    }
    unsigned i = 0;
    // Leaves room for the terminator: destChars 4 copies at most 3 characters.
    for (; source[i] && i + 1 < destChars; ++i) {
        const int block = CharInRangeTable(source[i]);
        wchar_t ch = source[i];
        // Tested first so that Block never gets a negative shift; it applies to unrestricted text
        // too.
        if (block <= 0) {
            failed |= CHAT_TEXT_INVALID;
            ch = L'#';
        } else if (!unrestricted && !(s_territoryBlocks[territory] & Block((unsigned)block))) {
            failed |= CHAT_TEXT_NOT_ALLOWED;
            ch = L'#';
        }
        dest[i] = ch;
    }
    dest[i] = 0;
    // Text remains only when room ran out, so 3 characters with destChars 4 do not set the flag.
    if (source[i])
        failed |= CHAT_TEXT_TOO_LONG;
    if (flags)
        *flags = failed;
    return failed ? CHAT_TEXT_FAILED : 0;
}
