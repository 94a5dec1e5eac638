// The district chooser's entries and the list it offers.
#include "zq/ui/controls/uictldistrict.h"

#include <gtest/gtest.h>

namespace {

// Checks the packing of entry words, the territory table, the list order with its selected index,
// and the handling of out-of-range input. Facts builds a plain starting state that each case
// changes, and E builds the expected words. The language lists and home matching come from the
// district functions the list code calls, so the expected lists also depend on their tables.
constexpr uint32_t REGION = UI_CTL_DISTRICT_ENTRY_REGION;
constexpr uint32_t MORE = UI_CTL_DISTRICT_ENTRY_MORE;
constexpr uint32_t DISTRICT = UI_CTL_DISTRICT_ENTRY_DISTRICT;

// Uses the packer under test, so a wrong bit layout would appear on both sides of a list
// comparison. The first test pins the layout against a constant and by unpacking.
uint32_t E (uint32_t kind, int32_t territory, uint32_t language, uint32_t number = 0) {
    return UiCtlDistrictEntryData({ kind, territory, language, number });
}

// The zeroed struct means counts unknown, nothing selected and interface language 0. With shown
// equal to current, no extra entry appears unless a case sets one.
UiCtlDistrictFacts Facts (UiCtlDistrict current, int32_t home = 0) {
    UiCtlDistrictFacts f = {};
    f.current = current;
    f.shown = current;
    f.home = home;
    // 7 and 18 stand for no last visit; the range tests in UiCtlDistrictFill reject them.
    f.lastTerritory = 7;
    f.lastLanguage = 18;
    return f;
}

TEST(District, EntryWordsKeepTheirFields) {
    // 0x12 is 18, the value for no language.
    EXPECT_EQ(E(MORE, 7, 0x12), UI_CTL_DISTRICT_MORE_DATA);
    // -2 exercises the sign of the top byte, and 4095 fills the number's twelve bits.
    const UiCtlDistrictEntry e = UiCtlDistrictEntryOf(E(DISTRICT, -2, 9, 4095));
    EXPECT_EQ(e.kind, DISTRICT);
    EXPECT_EQ(e.territory, -2);
    EXPECT_EQ(e.language, 9u);
    EXPECT_EQ(e.number, 4095u);
    // A number past twelve bits stays a number: it never spills into the
    // kind.
    EXPECT_EQ(UiCtlDistrictEntryOf(E(DISTRICT, 1, 0, 4096)).kind, DISTRICT);
    EXPECT_EQ(UiCtlDistrictEntryOf(E(DISTRICT, 1, 0, 0xffffffff)).number, 4095u);
}

TEST(District, RegionsAndTheLanguageTheirNamesShow) {
    struct Case {
        int32_t territory;
        unsigned region;
        uint32_t shown; // for language 9
    };
    // Language 9 comes back only for territories 0 and 2; the other rows have a fixed language or
    // none. Territories 7, -1 and 100 have no row and give region 6.
    const Case cases[] = { { 0, 0, 9 }, { 1, 3, 1 }, { 2, 4, 9 }, { 3, 3, 6 }, { 4, 3, 8 }, { 5, 2, 7 }, { 6, 1, 7 }, { -2, 5, 18 }, { 7, 6, 18 }, { -1, 6, 18 }, { 100, 6, 18 } };
    for (const Case & c : cases) {
        EXPECT_EQ(UiCtlDistrictRegion(c.territory), c.region) << c.territory;
        EXPECT_EQ(UiCtlDistrictShownLanguage(c.territory, 9), c.shown) << c.territory;
    }
    EXPECT_EQ(UiCtlDistrictRegionText(7, 0), nullptr);
    // A region entry of territory 7 has no text, yet the More word below, which carries the same
    // territory, does.
    EXPECT_EQ(UiCtlDistrictEntryText(E(REGION, 7, 0)), nullptr);
    EXPECT_NE(UiCtlDistrictEntryText(E(DISTRICT, 2, 3, 4)), nullptr);
    EXPECT_NE(UiCtlDistrictEntryText(UI_CTL_DISTRICT_MORE_DATA), nullptr);
}

TEST(District, TheListOffersNumbersRegionsAndTheWayOut) {
    struct Case {
        const char * name;
        UiCtlDistrictFacts facts;
        std::vector<uint32_t> entries;
        int32_t selected;
    };
    // With no counts the list offers district 1, so the current district 3 has to be appended
    // after it.
    UiCtlDistrictFacts noCounts = Facts({ 5, 0, 0, 3 });
    UiCtlDistrictFacts counted = Facts({ 5, 2, 3, 2 });
    counted.countsKnown = true;
    counted.count = 3;
    counted.interfaceLanguage = 3;
    // Copied after the counts and interface language are set, so it inherits both; moving it up
    // would lose them.
    UiCtlDistrictFacts germanUi = counted;
    germanUi.current.language = 0;
    germanUi.shown.language = 0;
    // Home 2 matches the last territory 2, so the way back is region 2 in language 9.
    UiCtlDistrictFacts international = Facts({ 5, -2, 0, 1 }, 2);
    international.lastTerritory = 2;
    international.lastLanguage = 9;
    UiCtlDistrictFacts internationalNoLast = international;
    internationalNoLast.lastTerritory = 5; // not the home's group
    // With the last territory refused, the home region is offered in the interface's language, 4.
    internationalNoLast.interfaceLanguage = 4;
    UiCtlDistrictFacts farHome = Facts({ 5, 6, 0, 1 }, 6);
    UiCtlDistrictFacts barred = Facts({ 5, 0, 0, 1 });
    barred.internationalBarred = true;
    UiCtlDistrictFacts barredFar = Facts({ 5, 5, 0, 1 }, 5);
    barredFar.internationalBarred = true;
    UiCtlDistrictFacts shownElsewhere = Facts({ 5, 0, 0, 1 });
    // Another territory, so number 7 is listed even though the count for the current one is
    // unknown.
    shownElsewhere.shown = { 5, 1, 0, 7 };
    UiCtlDistrictFacts kept = counted;
    kept.hasSelection = true;
    kept.selectedData = UI_CTL_DISTRICT_MORE_DATA;
    // Checked after the loop, since its list is too long to write out as a case.
    UiCtlDistrictFacts hugeCount = Facts({ 5, 1, 0, 1 });
    hugeCount.countsKnown = true;
    hugeCount.count = 5000000;
    // The count stays 0 from Facts but is marked as known; the list must still reach district 1.
    UiCtlDistrictFacts zeroCount = Facts({ 5, 1, 0, 2 });
    zeroCount.countsKnown = true;

    // The selected value is an index into the expected entries: in the first case, index 2 is the
    // current district 3.
    const Case cases[] = {
        { "no counts: the region, district 1 and the current one", noCounts, { E(REGION, 0, 0), E(DISTRICT, 0, 0, 1), E(DISTRICT, 0, 0, 3), E(REGION, -2, 0), UI_CTL_DISTRICT_MORE_DATA }, 2 },
        { "counts and the interface's language", counted, { E(REGION, 2, 3), E(DISTRICT, 2, 3, 1), E(DISTRICT, 2, 3, 2), E(DISTRICT, 2, 3, 3), E(REGION, 2, 0), E(REGION, -2, 0), UI_CTL_DISTRICT_MORE_DATA }, 2 },
        { "the interface's language offered beside language 0", germanUi, { E(REGION, 2, 0), E(DISTRICT, 2, 0, 1), E(DISTRICT, 2, 0, 2), E(DISTRICT, 2, 0, 3), E(REGION, 2, 3), E(REGION, -2, 0), UI_CTL_DISTRICT_MORE_DATA }, 2 },
        { "international: back to the last region visited", international, { E(REGION, -2, 0), E(DISTRICT, -2, 0, 1), E(REGION, 2, 9), UI_CTL_DISTRICT_MORE_DATA }, 1 },
        { "international: else the home region", internationalNoLast, { E(REGION, -2, 0), E(DISTRICT, -2, 0, 1), E(REGION, 2, 4), UI_CTL_DISTRICT_MORE_DATA }, 1 },
        { "a home of 6 is never offered the international region", farHome, { E(REGION, 6, 0), E(DISTRICT, 6, 0, 1) }, 1 },
        { "the barred map type offers no other region", barred, { E(REGION, 0, 0), E(DISTRICT, 0, 0, 1) }, 1 },
        { "the bar holds only where the home may go international", barredFar, { E(REGION, 5, 0), E(DISTRICT, 5, 0, 1) }, 1 },
        { "the shown district of another region", shownElsewhere, { E(REGION, 0, 0), E(DISTRICT, 0, 0, 1), E(DISTRICT, 1, 0, 7), E(REGION, -2, 0), UI_CTL_DISTRICT_MORE_DATA }, 1 },
        { "the entry selected before is kept", kept, { E(REGION, 2, 3), E(DISTRICT, 2, 3, 1), E(DISTRICT, 2, 3, 2), E(DISTRICT, 2, 3, 3), E(REGION, 2, 0), E(REGION, -2, 0), UI_CTL_DISTRICT_MORE_DATA }, 6 },
        { "a count of 0 offers district 1", zeroCount, { E(REGION, 1, 0), E(DISTRICT, 1, 0, 1), E(DISTRICT, 1, 0, 2), E(REGION, -2, 0), UI_CTL_DISTRICT_MORE_DATA }, 2 },
    };
    for (const Case & c : cases) {
        std::vector<uint32_t> entries;
        EXPECT_EQ(UiCtlDistrictFill(c.facts, &entries), c.selected) << c.name;
        EXPECT_EQ(entries, c.entries) << c.name;
    }
    // A huge count from the server offers at most the numbers an entry
    // holds.
    std::vector<uint32_t> entries;
    EXPECT_EQ(UiCtlDistrictFill(hugeCount, &entries), 1);
    EXPECT_EQ(UiCtlDistrictCount(hugeCount), 4095u);
    // One "any" entry, 4095 numbers, then the international region and More: 4098 in all.
    ASSERT_EQ(entries.size(), 1u + 4095u + 2u);
    // Index 0 is the "any" entry, so district i sits at index i.
    EXPECT_EQ(UiCtlDistrictEntryOf(entries[4095]).number, 4095u);
}

TEST(District, BadServerDataShowsNoRegion) {
    std::vector<uint32_t> entries;
    // A territory outside the table: no entry of it, nothing selected.
    UiCtlDistrictFacts outside = Facts({ 5, 9, 0, 1 });
    // Both entries of territory 9 are dropped, but the way out for home 0 is still offered.
    EXPECT_EQ(UiCtlDistrictFill(outside, &entries), -1);
    EXPECT_EQ(entries, (std::vector<uint32_t>{ E(REGION, -2, 0), UI_CTL_DISTRICT_MORE_DATA }));
    // A home of 7 or more may go nowhere else.
    UiCtlDistrictFacts badHome = Facts({ 5, 0, 0, 1 }, 7);
    // No territory in the walk matches home 7, so the list ends after the current region's own
    // entries.
    EXPECT_EQ(UiCtlDistrictFill(badHome, &entries), 1);
    EXPECT_EQ(entries, (std::vector<uint32_t>{ E(REGION, 0, 0), E(DISTRICT, 0, 0, 1) }));
    // A district number past what an entry holds is not offered.
    UiCtlDistrictFacts hugeNumber = Facts({ 5, 0, 0, 100000 });
    // The four entries are any, district 1, the international region and More. The lookup clamps
    // 100000 to 4095, which isn't among them, hence -1.
    EXPECT_EQ(UiCtlDistrictFill(hugeNumber, &entries), -1);
    EXPECT_EQ(entries.size(), 4u);
    // A selection of an unknown kind is not kept.
    UiCtlDistrictFacts badSelection = Facts({ 5, 0, 0, 1 });
    badSelection.hasSelection = true;
    // The kind bits read 15, past the last kind, so the selection falls back to the current
    // district at index 1.
    badSelection.selectedData = 0x0000f000;
    EXPECT_EQ(UiCtlDistrictFill(badSelection, &entries), 1);
}

} // namespace
