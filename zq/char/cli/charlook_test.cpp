// The looks of heroes and pets: bounds of both tables, and a look replaced
// in place.
#include "zq/char/cli/charcli.h"

#include <gtest/gtest.h>

TEST(CharCliLooks, HeroesByIdAndPetsByAgentWithinTheirBounds) {
    CharCliLooksRemoveAll();
    EXPECT_TRUE(CharCliHeroSetLook(CHAR_HERO_ID_LAST, { 100, 7 }));
    EXPECT_FALSE(CharCliHeroSetLook(CHAR_HERO_ID_LAST + 1, { 100, 7 }));
    EXPECT_EQ(CharCliHeroGetLook(CHAR_HERO_ID_LAST).modelFileId, 100u);
    EXPECT_EQ(CharCliHeroGetLook(CHAR_HERO_ID_LAST + 1).modelFileId, 0u);
    EXPECT_FALSE(CharCliPetSetLook(0, { 1, 1 }));
    for (unsigned agent = 1; agent <= CHAR_PETS_MAX; ++agent)
        ASSERT_TRUE(CharCliPetSetLook(agent, { 200 + agent, agent }));
    // A full table refuses a new pet but replaces a known one's look.
    EXPECT_FALSE(CharCliPetSetLook(CHAR_PETS_MAX + 1, { 1, 1 }));
    EXPECT_TRUE(CharCliPetSetLook(3, { 999, 4 }));
    EXPECT_EQ(CharCliPetGetLook(3).modelFileId, 999u);
    EXPECT_EQ(CharCliPetGetLook(3).skinFileId, 4u);
    EXPECT_EQ(CharCliPetGetLook(CHAR_PETS_MAX + 1).modelFileId, 0u);
    CharCliLooksRemoveAll();
    EXPECT_EQ(CharCliPetGetLook(3).modelFileId, 0u);
    EXPECT_EQ(CharCliHeroGetLook(CHAR_HERO_ID_LAST).modelFileId, 0u);
}
