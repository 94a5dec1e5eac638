// The district rules.
#include "zq/net/cli/gcdistrict.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(District, HomesUseTheirGroupAndTheInternationalRegion) {
    struct Case {
        int32_t home, territory;
        bool matches;
    };
    const Case cases[] = {
        { 0, 4, true },
        { 4, 0, true },
        { 2, 2, true },
        { 0, 5, false },
        { 5, 6, false },
        { 6, 6, true },
        { 0, -2, true },
        { 4, -2, true },
        { 5, -2, false },
        { 6, -2, false },
        // Homes and territories outside the table match nothing.
        { 7, -2, false },
        { 7, 0, false },
        { -1, 0, false },
        { 0, 7, false },
        { 0, -1, false },
        { 0, -3, false },
    };
    for (const Case & c : cases)
        EXPECT_EQ(DistrictTerritoryMatches(c.home, c.territory), c.matches) << c.home << " " << c.territory;
}

TEST(District, OnlyTerritoryTwoOffersMoreThanOneLanguage) {
    unsigned count = 0;
    const uint32_t * wide = DistrictGetLanguages(2, &count);
    ASSERT_EQ(count, 7u);
    EXPECT_EQ(std::vector<uint32_t>(wide, wide + count), (std::vector<uint32_t>{ 0, 2, 3, 4, 5, 9, 10 }));
    for (int32_t t : { 0, 1, 3, 6, -2 }) {
        const uint32_t * one = DistrictGetLanguages(t, &count);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(one[0], 0u);
    }
    EXPECT_EQ(DistrictGetLanguage(2, 9), 9u);
    EXPECT_EQ(DistrictGetLanguage(2, 1), 0u);
    EXPECT_EQ(DistrictGetLanguage(0, 9), 0u);
    EXPECT_EQ(DistrictGetLanguage(-2, 3), 0u);
}

} // namespace
