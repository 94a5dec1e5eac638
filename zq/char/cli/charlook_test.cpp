// The looks of heroes and pets: bounds of both tables, and a look replaced
// in place.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charhero.h"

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

TEST(CharCliLooks, ComboStatesWithinTheirBounds) {
    CharCliComboStatesRemoveAll();
    struct Case {
        unsigned agent;
        uint32_t state;
        bool taken;
        uint32_t kept; // the agent's state afterwards
    };
    const Case cases[] = {
        { 5, 2, true, 2 },
        { 5, 2, true, 2 }, // a repeat
        { 5, CHAR_COMBO_STATES, false, 2 },
        { 5, 0xffffffff, false, 2 },
        { 0, 1, false, 0 },
        { 5, 0, true, 0 },
        { 6, 0, true, 0 }, // none kept for none
    };
    for (const Case & c : cases) {
        EXPECT_EQ(CharCliAgentSetComboState(c.agent, c.state), c.taken) << c.agent << " " << c.state;
        EXPECT_EQ(CharCliAgentGetComboState(c.agent), c.kept) << c.agent << " " << c.state;
    }
    // A full table refuses a new agent; a state of 0 frees its entry.
    for (unsigned agent = 100; agent < 100 + CHAR_COMBO_AGENTS_MAX; ++agent)
        ASSERT_TRUE(CharCliAgentSetComboState(agent, 1));
    EXPECT_FALSE(CharCliAgentSetComboState(99, 3));
    EXPECT_TRUE(CharCliAgentSetComboState(100, 3));
    EXPECT_EQ(CharCliAgentGetComboState(100), 3u);
    EXPECT_TRUE(CharCliAgentSetComboState(101, 0));
    EXPECT_TRUE(CharCliAgentSetComboState(99, 3));
    EXPECT_EQ(CharCliAgentGetComboState(99), 3u);
    CharCliComboStatesRemoveAll();
    EXPECT_EQ(CharCliAgentGetComboState(99), 0u);
}
