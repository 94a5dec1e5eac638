// Books in the item client: a book item's book and mask, the page texts
// the server sends, the page items found in the bags, and the requests'
// refusals.
#include "zq/item/cli/itemcli.h"

#include "engine/text/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct PageTexts {
    uint32_t code;
    uint32_t book;
    uint8_t page;
    uint8_t pad[3];
    wchar_t texts[ITEM_BOOK_PAGE_TEXTS][8];
};

PageTexts Record (uint32_t book, uint8_t page, const wchar_t * title) {
    PageTexts r{};
    r.code = 0x13b;
    r.book = book;
    r.page = page;
    std::wcsncpy(r.texts[0], title, 8);
    return r;
}

std::wstring Text (const wchar_t * text) {
    return text ? text : L"(none)";
}

class ItemBooks : public testing::Test {
protected:
    void SetUp () override {
        ItemCliRemoveAllData();
        ItemCliRemoveAllBags();
        ItemCliRemoveAllBooks();
        ItemCliRemoveAllBookPageTexts();
    }
    void TearDown () override { SetUp(); }
};

} // namespace

TEST_F(ItemBooks, TheBookAndItsMaskFollowTheItem) {
    EXPECT_EQ(ItemCliGetBook(5), ITEM_BOOK_NONE);
    EXPECT_EQ(ItemCliGetBookPageMask(5), 0u);
    ASSERT_TRUE(ItemCliSetBook(5, 12, 0x30));
    EXPECT_EQ(ItemCliGetBook(5), 12u);
    EXPECT_EQ(ItemCliGetBookPageMask(5), 0x30u);
    EXPECT_FALSE(ItemCliSetBook(6, ITEM_BOOK_NONE + 1, 0));
    EXPECT_FALSE(ItemCliSetBook(0, 1, 0));
    EXPECT_TRUE(ItemCliSetBook(6, ITEM_BOOK_NONE, 0)); // no book
}

// The server's book message names the item's book; one past the table is
// refused and the connection goes on.
TEST_F(ItemBooks, TheServersBookMessageNamesTheItemsBook) {
    const uint32_t book[] = { ITEM_MSG_BOOK, 5, 12, 0x30 };
    EXPECT_EQ(ItemCliOnBook(nullptr, nullptr, book, sizeof(book)), 1u);
    EXPECT_EQ(ItemCliGetBook(5), 12u);
    EXPECT_EQ(ItemCliGetBookPageMask(5), 0x30u);
    const uint32_t past[] = { ITEM_MSG_BOOK, 5, ITEM_BOOK_NONE + 1, 0 };
    EXPECT_EQ(ItemCliOnBook(nullptr, nullptr, past, sizeof(past)), 1u);
    EXPECT_EQ(ItemCliGetBook(5), 12u);
}

TEST_F(ItemBooks, PageTextsAreKeptPerBookAndPage) {
    ASSERT_TRUE(ItemCliSetBook(5, 12, 0));
    ASSERT_TRUE(ItemCliSetBook(6, 12, 0));
    ASSERT_TRUE(ItemCliSetBook(7, 3, 0));
    const wchar_t * texts[ITEM_BOOK_PAGE_TEXTS] = {};
    ItemCliGetBookPageTexts(5, 2, texts);
    EXPECT_FALSE(texts[0]);
    // A coded text of string 5 (its code and the final terminator).
    const std::wstring coded = TextEncode(5);
    ASSERT_LT(coded.size(), 8u);
    struct Case {
        const char * name;
        uint32_t book;
        uint8_t page;
        const wchar_t * title;
        bool kept;
    };
    const Case cases[] = {
        { "a coded title", 12, 2, coded.c_str(), true },
        { "past the books", ITEM_BOOK_NONE, 0, coded.c_str(), false },
        { "past the pages", 12, ITEM_BOOK_PAGES_MAX, coded.c_str(), false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        const PageTexts r = Record(c.book, c.page, c.title);
        EXPECT_EQ(ItemCliOnMsg13b(nullptr, nullptr, &r, sizeof(r)), 1u);
    }
    // Both items of book 12 read its texts; book 3 has none.
    for (unsigned item : { 5u, 6u }) {
        ItemCliGetBookPageTexts(item, 2, texts);
        EXPECT_EQ(Text(texts[0]), coded) << item;
        EXPECT_EQ(Text(texts[2]), L"") << item;
    }
    ItemCliGetBookPageTexts(7, 2, texts);
    EXPECT_FALSE(texts[0]);
    // A title that is no coded text is dropped.
    const PageTexts plain = Record(12, 2, L"plain");
    EXPECT_EQ(ItemCliOnMsg13b(nullptr, nullptr, &plain, sizeof(plain)), 1u);
    ItemCliGetBookPageTexts(5, 2, texts);
    EXPECT_EQ(Text(texts[0]), L"");
}

TEST_F(ItemBooks, PageItemsAreFoundInBagOrderAndLootHasNoFileWord) {
    ItemCliSetInventory(70);
    ASSERT_TRUE(ItemCliSetBag(0, { 101, 0, 10 }));
    ASSERT_TRUE(ItemCliSetBag(1, { 102, 0, 10 }));
    struct Item {
        unsigned id;
        uint32_t fileId, flags;
        unsigned bag, position;
    };
    for (const Item i : { Item{ 20, 27977, 0, 1, 0 }, Item{ 21, 27977, 0, 0, 5 }, Item{ 22, 27977, ITEM_FLAG_LOOT, 0, 1 }, Item{ 23, 27976, 0, 0, 2 } }) {
        ASSERT_TRUE(ItemCliSetData(i.id, { i.fileId, 1, 0, 0, 0, i.flags }));
        ASSERT_TRUE(ItemCliSetPlace(i.id, { 70, i.bag, i.position, ITEM_EQUIP_SLOTS, 1 }));
    }
    EXPECT_EQ(ItemCliFindInventoryItem(27977, 0), 21u);
    EXPECT_EQ(ItemCliFindInventoryItem(27977, 21), 20u);
    EXPECT_EQ(ItemCliFindInventoryItem(27977, 20), 0u);
    EXPECT_EQ(ItemCliFindInventoryItem(27978, 0), 0u);
    uint32_t word = 7;
    EXPECT_TRUE(ItemCliGetValue(23, &word));
    EXPECT_EQ(word, 27976u);
    EXPECT_FALSE(ItemCliGetValue(22, &word));
    EXPECT_EQ(word, 0u);
    EXPECT_FALSE(ItemCliGetValue(99, &word));
    // A page past a book's pages is never asked for.
    EXPECT_FALSE(ItemCliBookAddPage(5, 20, ITEM_BOOK_PAGES_MAX));
    EXPECT_FALSE(ItemCliBookRemovePage(5, ITEM_BOOK_PAGES_MAX, -1, -1));
}
