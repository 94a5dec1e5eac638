// Books on the item channel: a book item's book id and page mask, the page
// texts the server sends, the open and close messages and the requests.
#include "zq/item/cli/itemcli.h"

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "net/msg/msgrecord.h"
#include "zq/const/const.h"
#include "zq/download/download.h"

#include <array>
#include <iterator>
#include <string>
#include <unordered_map>

namespace {

struct Book {
    uint32_t book;
    uint32_t pageMask;
};
// Keyed by item id. Several items may name the same book, and they then share its page texts,
// which are kept by book id.
std::unordered_map<unsigned, Book> s_books;

constexpr unsigned TEXT_CHARS = 8;
// Per book id and page: bounded by the book table and its page limit.
std::wstring s_texts[ITEM_BOOK_NONE][ITEM_BOOK_PAGES_MAX][ITEM_BOOK_PAGE_TEXTS];
// Tells a page whose texts came but are empty from one that never came: the first reads as empty
// strings, the second as null.
bool s_textsSet[ITEM_BOOK_NONE][ITEM_BOOK_PAGES_MAX];

struct MsgBookPageTexts {
    uint32_t code;
    uint32_t book;
    uint8_t page;
    uint8_t pad[3];
    wchar_t texts[ITEM_BOOK_PAGE_TEXTS][TEXT_CHARS];
};
// 4 + 4 + 1 + 3 bytes and 4 texts of 8 characters at 2 bytes each make 76. This holds where
// wchar_t has 2 bytes, as on Windows; with 4 it would be 140.
static_assert(sizeof(MsgBookPageTexts) == 76);

// The cover and the page pictures of a book, asked of the downloader when
// a book item names the book (the downloader skips files it has).
void RequestFiles (uint32_t book) {
    // ItemCliSetBook also passes ITEM_BOOK_NONE on to here, so a book without a definition is a
    // normal case and asks for nothing.
    const BookDef * def = ConstItemGetBook(book);
    if (!def || def->bookId == CONST_BOOK_NONE)
        return;
    uint32_t files[1 + CONST_BOOK_PAGES_MAX];
    unsigned count = 0;
    if (def->coverFileId)
        files[count++] = def->coverFileId;
    // The range leaves out pageTerm. The second condition keeps the writes inside the array
    // whatever range the definition gives; pages without a row or a picture take no room.
    for (uint32_t r = def->pageStart; r < def->pageTerm && count < std::size(files); ++r)
        if (const BookPageDef * page = ConstBookGetPage(r))
            if (page->pictureFileId)
                files[count++] = page->pictureFileId;
    if (count)
        DownloadRequest(count, files, 0);
}

} // namespace

bool ItemCliSetBook (unsigned itemId, uint32_t book, uint32_t pageMask) {
    // ITEM_BOOK_NONE itself is accepted and means no book, so ids 0 to 33 pass. The size limit
    // applies to new items alone: one already held can still be changed when the map is full.
    if (!itemId || book > ITEM_BOOK_NONE || (!s_books.count(itemId) && s_books.size() >= ITEM_DATA_MAX)) {
        LogMsg(2, "ItemCli: book %u of item %u refused", book, itemId);
        return false;
    }
    const auto found = s_books.find(itemId);
    // Must be worked out before the assignment below, which overwrites the old book and, for a new
    // item, may rehash the map and invalidate the iterator.
    const bool known = found != s_books.end() && found->second.book == book;
    s_books[itemId] = { book, pageMask };
    // A message that changes just the page mask does not ask for the files again.
    if (!known)
        RequestFiles(book);
    return true;
}
// Returns 1 for a refused book too, so a bad id costs a log line and leaves the item's earlier
// book in place.
unsigned ItemCliOnBook (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<std::array<uint32_t, 4>>(record, bytes);
    (void)ItemCliSetBook(m[1], m[2], m[3]);
    return 1;
}
void ItemCliRemoveAllBooks () {
    s_books.clear();
}
uint32_t ItemCliGetBook (unsigned itemId) {
    const auto found = s_books.find(itemId);
    return found == s_books.end() ? ITEM_BOOK_NONE : found->second.book;
}
uint32_t ItemCliGetBookPageMask (unsigned itemId) {
    const auto found = s_books.find(itemId);
    return found == s_books.end() ? 0 : found->second.pageMask;
}

// Gives the file id, unlike the overload with one argument, which gives the item's value in gold.
// The word is zeroed first, so each false return leaves 0 in it.
bool ItemCliGetValue (unsigned itemId, uint32_t * word) {
    *word = 0;
    if (!ItemCliValidate(itemId) || (ItemCliGetData(itemId).flags & ITEM_FLAG_LOOT))
        return false;
    *word = ItemCliGetData(itemId).fileId;
    return true;
}

// Works as a cursor: pass the id returned last to get the next match. With carried items 22
// (loot), 23 (another file), 21 and 20 in bag order, 0 gives 21, 21 gives 20, and 20 gives 0.
unsigned ItemCliFindInventoryItem (uint32_t fileId, unsigned previous) {
    // Room for 5 carried bags of 256 slots, 1280 ids.
    uint32_t items[ITEM_BASIC_BAG_SLOTS * 256];
    const unsigned count = ItemCliGetInventoryItems(items, (unsigned)(sizeof(items) / sizeof(items[0])));
    bool past = previous == 0;
    for (unsigned i = 0; i < count; ++i) {
        // Skips up to and including previous. If previous is no longer carried, the whole list is
        // skipped and the result is 0.
        if (!past) {
            past = items[i] == previous;
            continue;
        }
        uint32_t word = 0;
        if (ItemCliGetValue(items[i], &word) && word == fileId)
            return items[i];
    }
    return 0;
}

// The pointers lead into s_texts and last until the page's next message or a clear. Either all
// four are null or none is.
void ItemCliGetBookPageTexts (unsigned bookItemId, unsigned pageIndex, const wchar_t * texts[ITEM_BOOK_PAGE_TEXTS]) {
    const uint32_t book = ItemCliGetBook(bookItemId);
    // The two range tests must stand before the lookup: an item without a book gives 33, one past
    // the end of the table.
    const bool set = book < ITEM_BOOK_NONE && pageIndex < ITEM_BOOK_PAGES_MAX && s_textsSet[book][pageIndex];
    for (unsigned t = 0; t < ITEM_BOOK_PAGE_TEXTS; ++t)
        texts[t] = set ? s_texts[book][pageIndex][t].c_str() : nullptr;
}
void ItemCliRemoveAllBookPageTexts () {
    for (auto & book : s_texts)
        for (auto & page : book)
            for (std::wstring & text : page)
                text.clear();
    for (auto & book : s_textsSet)
        for (bool & set : book)
            set = false;
}

bool ItemCliBookRequest (unsigned bookItemId) {
    return ItemCliSendMsg6c(bookItemId);
}
bool ItemCliBookAddPage (unsigned bookItemId, unsigned pageItemId, unsigned pageIndex) {
    // Pages count from 0, so 17 is the last one accepted. The item ids go out as given.
    if (pageIndex >= ITEM_BOOK_PAGES_MAX) {
        LogMsg(1, "ItemCli: page %u of book item %u not added: past the book", pageIndex, bookItemId);
        return false;
    }
    return ItemCliSendMsg6d(bookItemId, pageItemId, pageIndex);
}
bool ItemCliBookRemovePage (unsigned bookItemId, unsigned pageIndex, int32_t bagSlot, int32_t slot) {
    if (pageIndex >= ITEM_BOOK_PAGES_MAX) {
        LogMsg(1, "ItemCli: page %u of book item %u not removed: past the book", pageIndex, bookItemId);
        return false;
    }
    const uint32_t bagId = bagSlot < 0 ? 0 : ItemCliGetBagIdOfSlot((unsigned)bagSlot);
    // The sign is tested before the cast, since -1 cast directly would go on as 0xffffffff and not
    // as 0xff.
    return ItemCliSendMsg6e(bookItemId, pageIndex, bagId, slot < 0 ? 0xffu : (uint32_t)slot);
}

// Close the book: {sound file id}.
unsigned ItemCliOnMsg139 (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<std::array<uint32_t, 2>>(record, bytes);
    uint32_t sound = m[1];
    FrameBroadcast(UI_MSG_BOOK_CLOSE, &sound, nullptr);
    return 1;
}

// Open the book: {book item, sound file id}.
unsigned ItemCliOnMsg13a (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<std::array<uint32_t, 3>>(record, bytes);
    // The payload is a local, so a receiver must not keep the pointer after the handler returns.
    UiMsgBookOpen open = { m[1], m[2] };
    FrameBroadcast(UI_MSG_BOOK_OPEN, &open, nullptr);
    return 1;
}

// A page's texts: {book id, page, four coded texts}. Texts that are no
// coded text are kept empty.
unsigned ItemCliOnMsg13b (void *, MsgConn *, const void * record, unsigned bytes) {
    const auto m = MsgRecordCopy<MsgBookPageTexts>(record, bytes);
    // Both values index fixed tables below, so book 32 and page 17 are the last ones let through.
    if (m.book >= ITEM_BOOK_NONE || m.page >= ITEM_BOOK_PAGES_MAX) {
        LogMsg(1, "ItemCli: texts of book %u page %u ignored: past the book table", m.book, m.page);
        return 1;
    }
    // Replaces all four texts of the page, so none of an earlier message stays beside the new
    // ones.
    for (unsigned t = 0; t < ITEM_BOOK_PAGE_TEXTS; ++t) {
        std::wstring text = MsgFieldText(m.texts[t], TEXT_CHARS);
        // An empty text is a normal value and is stored without a check or a log line.
        if (!text.empty() && !TextValidateCoded(text.c_str())) {
            LogMsg(1, "ItemCli: text %u of book %u page %u is no coded text, dropped", t, m.book, m.page);
            text.clear();
        }
        s_texts[m.book][m.page][t] = text;
    }
    // Set even when every text was dropped, so the page then reads as empty texts and not as
    // missing.
    s_textsSet[m.book][m.page] = true;
    return 1;
}
