// The book table: each book's row and its page records, in book order.
#include "zq/const/const.h"

#include <array>
#include <iterator>

namespace {

constexpr uint32_t NO_ITEM = CONST_BOOK_NO_PAGE_ITEM;
// The page counts in s_rows add up to exactly 252. The fill loop stops at this number, so a row
// that gains pages needs it raised as well, or the last pages get no record.
constexpr unsigned PAGE_RECORDS = 252;

struct BookRow {
    uint32_t type;
    uint32_t flags;
    uint32_t description;
    uint32_t cover;
    unsigned pages;
    // The page items (up to 7 listed; fewer: the rest have none) and the
    // pictures: either listed or counted up by 2 from the first.
    std::array<uint32_t, 9> items;
    std::array<uint32_t, 7> pictures;
    uint32_t pictureRun; // first of the run of odd ids, 0 for none
    std::array<uint32_t, 9> flagsOf; // per page; past 9: flagsOf[0]
};

constexpr uint32_t N = CONST_BOOK_TEXT_NONE;
constexpr std::array<uint32_t, 9> NONE9 = { NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM };
constexpr std::array<uint32_t, 7> NOPIC = {};
constexpr std::array<uint32_t, 9> F0 = {};
// Holds the place of a book number that is not in use. Its type is one past the valid ones, which
// is how the constructor of Tables recognises it.
constexpr BookRow EMPTY = { CONST_BOOK_TYPES, 0, N, 0, 0, NONE9, NOPIC, 0, F0 };

constexpr BookRow Turning (unsigned pages, uint32_t run, uint32_t flags = 0, uint32_t description = N, uint32_t cover = 0) {
    return { 0, flags, description, cover, pages, NONE9, NOPIC, run, F0 };
}
constexpr BookRow Single () {
    return { 3, 0, N, 0, 1, NONE9, NOPIC, 0, F0 };
}

// A book's number is its position here, so rows cannot be removed or reordered. Books 8 and 9 look
// the same but still get page records of their own.
const BookRow s_rows[CONST_ITEM_BOOKS] = {
    { 0, 0, N, 0, 4, { 26, 27, 28, 29, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM }, { 281705, 281702, 281699, 281696 }, 0, { 7, 5, 5, 5 } },
    { 3, 0, N, 0, 3, { 1699, 6134, 1700, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM }, { 284836, 9403, 284839 }, 0, { 5, 1, 5 } },
    { 2, 0, N, 0, 3, { 2982, 2983, 2984, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM }, NOPIC, 0, F0 },
    { 1, 0, N, 0, 1, { 477, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM, NO_ITEM }, { 281760 }, 0, { 1 } },
    { 2, 0, N, 0, 7, { 5585, 910, 15477, 19172, 19173, 2513, 24593, NO_ITEM, NO_ITEM }, { 281760, 152253, 152253, 175493, 153945, 175689, 152253 }, 0, { 7, 7, 7, 7, 7, 7, 7 } },
    EMPTY,
    { 2, 0, N, 0, 6, { 26478, 26504, 26505, 26502, 26784, 19194, NO_ITEM, NO_ITEM, NO_ITEM }, { 175680, 205933, 153960, 175683, 135916, 175587 }, 0, { 5, 5, 5, 5, 5, 5 } },
    Turning(13, 332817),
    Turning(18, 332843),
    Turning(18, 332843),
    Turning(16, 332879),
    Turning(16, 332879),
    { 1, 0, N, 0, 9, { 27976, 27976, 27976, 27977, 27977, 27977, 27978, 27978, 27978 }, { 153951, 153951, 153951, 153951, 153951, 153951, 153951 }, 0, { 5, 5, 5, 5, 5, 5, 5, 5, 5 } },
    Single(),
    Single(),
    Single(),
    EMPTY,
    EMPTY,
    EMPTY,
    EMPTY,
    Turning(6, 337395, CONST_BOOK_FLAG_REQUEST, 77031, 339651),
    Turning(6, 337407, CONST_BOOK_FLAG_REQUEST, 77195, 339653),
    Turning(6, 337419, CONST_BOOK_FLAG_REQUEST, 76972, 339655),
    Turning(6, 337431, CONST_BOOK_FLAG_REQUEST, 77149, 339657),
    Turning(5, 346499, CONST_BOOK_FLAG_REQUEST, 82779, 346497),
    Turning(11, 347797),
    Turning(11, 347797),
    Turning(17, 347819),
    Turning(17, 347819),
    Turning(18, 347853),
    Turning(18, 347853),
    Turning(13, 347889),
    Single(),
};

// Spreads the rows into one flat array of pages. Each book owns a half-open range of it: book 0
// has records 0 to 3 and pageTerm 4, book 1 has 4 to 6 and pageTerm 7.
struct Tables {
    BookDef books[CONST_ITEM_BOOKS];
    BookPageDef pages[PAGE_RECORDS];
    unsigned count = 0;

    Tables() {
        for (unsigned b = 0; b < CONST_ITEM_BOOKS; ++b) {
            const BookRow & r = s_rows[b];
            const bool none = r.type >= CONST_BOOK_TYPES;
            // Both ends of the page range start at the current count, and pageTerm moves on once
            // the pages are in. An unused book has no pages, so its range stays empty.
            books[b] = { none ? CONST_BOOK_NONE : b, r.type, r.flags, r.description, r.cover, count, count };
            for (unsigned p = 0; p < r.pages && count < PAGE_RECORDS; ++p) {
                const uint32_t item = p < r.items.size() ? r.items[p] : NO_ITEM;
                // A page past the ninth has flags 0.
                const uint32_t flags = p < r.flagsOf.size() ? r.flagsOf[p] : 0;
                // A run counts up by 2: from 332817, page 1 gets 332819 and page 12 gets 332841.
                uint32_t picture = r.pictureRun ? r.pictureRun + 2 * p : 0;
                // Without a run, pages past the seventh repeat the first picture, as the last two
                // of book 12 do with 153951.
                if (!r.pictureRun)
                    picture = p < r.pictures.size() ? r.pictures[p] : r.pictures[0];
                pages[count++] = { item, p, flags, picture };
            }
            books[b].pageTerm = count;
        }
    }
};

// Built once, on the first call, and kept until the program ends, so the pointers handed out stay
// valid.
const Tables & TablesOf () {
    static const Tables s_tables;
    return s_tables;
}

} // namespace

// Null only past the table. An unused number gives a row whose id is CONST_BOOK_NONE, so callers
// check for both.
const BookDef * ConstItemGetBook (unsigned book) {
    return book < CONST_ITEM_BOOKS ? &TablesOf().books[book] : nullptr;
}

// Takes a position in the flat array, from a book's range, not a page number within the book.
const BookPageDef * ConstBookGetPage (unsigned record) {
    const Tables & t = TablesOf();
    return record < t.count ? &t.pages[record] : nullptr;
}
