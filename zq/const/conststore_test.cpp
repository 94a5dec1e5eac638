// The store's product table, its categories and region codes, and its
// address tables.
#include "zq/const/const.h"
#include "zq/main/appstart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(ConstStore, RowsAreTheirIdsAndInShape) {
    for (unsigned id = 0; id < CONST_STORE_ITEMS; ++id) {
        const ConstStoreItem & row = ConstStoreGetItem(id);
        EXPECT_EQ(row.id, id);
        EXPECT_LT(row.category, CONST_STORE_CATEGORIES) << id;
        EXPECT_LE(row.region, CONST_STORE_REGIONS) << id;
        // Kinds run from 0 to 3, and 3 marks the skill unlocks, the rows that carry a fourth file.
        EXPECT_LE(row.kind, 3u) << id;
        EXPECT_GE(row.maxCount, 1u) << id;
        EXPECT_NE(row.nameText, 0u) << id;
        EXPECT_NE(row.files[0], 0u) << id; // every product has its picture
        EXPECT_EQ(row.files[3] != 0, row.kind == 3) << id;
    }
    // Past the table: the empty row, never a read past it.
    for (unsigned id : { CONST_STORE_NO_ITEM, 101u, 0xffffffffu }) {
        const ConstStoreItem & row = ConstStoreGetItem(id);
        EXPECT_EQ(row.id, CONST_STORE_NO_ITEM);
        // Table rows have a count of at least 1, so 0 also tells the empty row from a product.
        EXPECT_EQ(row.maxCount, 0u);
        EXPECT_EQ(row.files[0], 0u);
    }
}

TEST(ConstStore, RegionVariantsShareTheirTexts) {
    // Products 0..5 are one offer for regions 1..6; product 6 is for all.
    for (unsigned first : { 0u, 7u, 31u, 37u, 43u }) {
        for (unsigned r = 0; r < CONST_STORE_REGIONS; ++r) {
            const ConstStoreItem & row = ConstStoreGetItem(first + r);
            // The region follows from the place in the group: product 33 is 33 - 31 + 1 = 3. Its
            // name text comes from the group's first product, 98000 + 31 * 4 = 98124, as for the
            // other five.
            EXPECT_EQ(row.region, r + 1) << first + r;
            EXPECT_EQ(row.nameText, ConstStoreGetItem(first).nameText);
            EXPECT_EQ(row.descriptionText, ConstStoreGetItem(first).descriptionText);
        }
    }
    // Product 6 lies between the groups 0 to 5 and 7 to 12, so it keeps region 0 and a text of its
    // own, 98024 against 98000 for product 0.
    EXPECT_EQ(ConstStoreGetItem(6).region, 0u);
    EXPECT_NE(ConstStoreGetItem(6).nameText, ConstStoreGetItem(0).nameText);
}

TEST(ConstStore, CategoriesCoverTheTableInOrder) {
    // Carries the id at which the next category has to start. Together with the check against the
    // table size after the loop, this shows that the ranges leave no gap and do not overlap.
    unsigned next = 0;
    for (unsigned c = 0; c < CONST_STORE_CATEGORIES; ++c) {
        unsigned first = 0, last = 0;
        ConstStoreGetCategory(c, &first, &last);
        EXPECT_EQ(first, next);
        // An empty range would make the walk below check nothing and spoil next, so the test stops
        // here.
        ASSERT_LE(first, last);
        for (unsigned id = first; id <= last; ++id)
            EXPECT_EQ(ConstStoreGetItem(id).category, c) << id;
        next = last + 1;
    }
    EXPECT_EQ(next, CONST_STORE_ITEMS);
    unsigned first = 0, last = 0;
    // The first unknown category is answered with first 1 and last 0, so a loop running while id
    // <= last does nothing and needs no check of its own.
    ConstStoreGetCategory(CONST_STORE_CATEGORIES, &first, &last);
    EXPECT_GT(first, last); // an empty walk
}

TEST(ConstStore, RegionByTerritoryAndLanguage) {
    // Language matters in territory 2 alone. There the regions do not follow the language order: 3
    // gives 5 and 4 gives 4, while 0, 1 and unknown languages fall back to 2.
    const struct {
        int territory;
        unsigned language;
        unsigned region;
    } cases[] = {
        { -1, 2, 1 },
        { 0, 3, 1 },
        { 1, 4, 1 },
        { 3, 2, 1 }, // outside territory 2: region 1
        { 2, 0, 2 },
        { 2, 1, 2 },
        { 2, 2, 3 },
        { 2, 3, 5 },
        { 2, 4, 4 },
        { 2, 5, 6 },
        { 2, 6, 2 },
        { 2, 0xffffffff, 2 },
    };
    for (const auto & c : cases)
        EXPECT_EQ(ConstStoreGetRegion(c.territory, c.language), c.region) << c.territory << " " << c.language;
}

} // namespace

// Every code once, two letters, the store's ranked codes and "Ot" there;
// past the tables nothing.
TEST(ConstAddress, CountriesStatesAndMonths) {
    // Both tables offer the same pair of lookups by index, so function pointers let one loop check
    // them alike.
    const struct {
        const char * name;
        unsigned count;
        const wchar_t * (*code)(unsigned);
        uint32_t (*text)(unsigned);
        std::vector<std::wstring> needed;
    } tables[] = {
        { "countries", CONST_COUNTRIES, ConstCountryGetCode, ConstCountryGetName, { L"CA", L"FR", L"DE", L"IT", L"ES", L"GB", L"US", L"Ot" } },
        { "states", CONST_STATES, ConstStateGetCode, ConstStateGetName, { L"Ot" } },
    };
    for (const auto & t : tables) {
        SCOPED_TRACE(t.name);
        std::set<std::wstring> codes;
        for (unsigned i = 0; i < t.count; ++i) {
            const std::wstring code = t.code(i);
            EXPECT_EQ(code.size(), 2u) << i;
            EXPECT_NE(t.text(i), 0u) << i;
            codes.insert(code);
        }
        // A set drops duplicates, so equal sizes mean that no code occurs twice.
        EXPECT_EQ(codes.size(), t.count);
        for (const std::wstring & code : t.needed)
            EXPECT_TRUE(codes.count(code)) << std::string(code.begin(), code.end());
        // The count itself is the first index past the table; it has to give an empty string, not
        // a null pointer, and text 0.
        EXPECT_STREQ(t.code(t.count), L"");
        EXPECT_EQ(t.text(t.count), 0u);
    }
    // Months are numbered from 1, so both 0 and 13 lie outside and give text 0.
    EXPECT_NE(ConstTimeGetMonthName(1), ConstTimeGetMonthName(12));
    EXPECT_EQ(ConstTimeGetMonthName(0), 0u);
    EXPECT_EQ(ConstTimeGetMonthName(13), 0u);
}

// Every text of the tables is one of the program's strings (below its
// string count), so string files can carry them, and no two share an id
// (a region variant shares its group's texts).
TEST(ConstStore, TheTablesTextsAreDistinctStringsOfTheProgram) {
    std::vector<uint32_t> ids;
    for (unsigned id = 0; id < CONST_STORE_ITEMS; ++id) {
        const ConstStoreItem & row = ConstStoreGetItem(id);
        // A region variant repeats its group's texts and would fail the distinctness check at the
        // end. Comparing the name is enough, since name, subtitle and description are all numbered
        // from the same base product.
        if (std::find(ids.begin(), ids.end(), row.nameText) != ids.end())
            continue;
        for (uint32_t t : { row.nameText, row.subtitleText, row.descriptionText })
            ids.push_back(t);
    }
    for (unsigned i = 0; i < CONST_COUNTRIES; ++i)
        ids.push_back(ConstCountryGetName(i));
    for (unsigned i = 0; i < CONST_STATES; ++i)
        ids.push_back(ConstStateGetName(i));
    for (unsigned m = 1; m <= 12; ++m)
        ids.push_back(ConstTimeGetMonthName(m));
    for (uint32_t t : ids) {
        EXPECT_NE(t, 0u);
        EXPECT_LT(t, APP_STRING_COUNT);
    }
    // Products take ids in steps of 4 and use three of them, so theirs cannot meet; this also
    // catches a clash with the country, state or month names.
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), ids.size());
}
