// The hero pool: its bounds, its order, the broadcasts its changes make;
// the pet table's walk and the party-mode option.
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charplayer.h"

#include "engine/frame/frlocal.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The pool, the pet table and the option are statics that outlive a test, so TearDown empties them
// for the next one.
class CharHeroPool : public ::testing::Test {
protected:
    void SetUp () override {
        IFrameResetForTest();
        FrameSetScreenSize(800, 600);
        m_root = IFrameRootCreate();
        FrameId listener = FrameCreate(m_root, 0, 1, Listen, nullptr, nullptr);
        for (uint32_t id : { UI_MSG_HERO_ACTIVATED, UI_MSG_HERO_ADDED, UI_MSG_HERO_CHANGED, UI_MSG_HERO_DISABLED, UI_MSG_HERO_ENABLED, UI_MSG_PARTY_MODE_OPTION_CHANGED })
            FrameSubscribe(listener, id);
        // The list is shared by the tests, and the previous TearDown can add to it when it turns
        // the option off, so each test starts by clearing it.
        Heard().clear();
    }
    void TearDown () override {
        CharCliHeroDataRemoveAll();
        CharCliPetRemoveAll();
        // Done while the frames still exist, because a change of the option broadcasts.
        CharCliSetPartyModeOption(false);
        FrameDestroy(m_root);
        IFrameResetForTest();
    }
    // Message and the payload's first word.
    static std::vector<std::pair<uint32_t, uint32_t>> & Heard () {
        static std::vector<std::pair<uint32_t, uint32_t>> s_heard;
        return s_heard;
    }
    // Keeps interface messages only and passes every message on to FrameDefProc. The word kept is
    // the hero id for a hero message and 0 or 1 for the party-mode option.
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId >= FRAME_MSG_INTERFACE)
            Heard().emplace_back(hdr.msgId, msg ? *static_cast<const uint32_t *>(msg) : 0);
        return FrameDefProc(hdr, msg, result);
    }
    FrameId m_root = 0;
};

// The zeroed record has an empty name, which the pool accepts. A different primary gives a changed
// record without touching the agent.
CharHeroData Hero (uint32_t heroId, uint32_t agentId, uint32_t primary = 1) {
    CharHeroData data = {};
    data.heroId = heroId;
    data.agentId = agentId;
    data.level = 20;
    data.primary = primary;
    return data;
}

TEST_F(CharHeroPool, RecordsKeepTheirBoundsAndRunByHeroId) {
    EXPECT_FALSE(CharCliHeroDataSet(Hero(0, 0)));
    EXPECT_FALSE(CharCliHeroDataSet(Hero(CHAR_HERO_ID_LAST + 1, 0)));
    // Filling every character leaves the name no terminator, so the record is refused although its
    // id is in range.
    CharHeroData unended = Hero(5, 0);
    for (wchar_t & c : unended.name)
        c = L'x';
    EXPECT_FALSE(CharCliHeroDataSet(unended));
    EXPECT_EQ(CharCliHeroDataFind(5), nullptr);
    // Set out of order on purpose: the walk must follow the ids, not the order of arrival.
    for (uint32_t id : { 9u, 2u, CHAR_HERO_ID_LAST })
        ASSERT_TRUE(CharCliHeroDataSet(Hero(id, 0)));
    std::vector<uint32_t> order;
    unsigned cursor = 0;
    while (const CharHeroData * data = CharCliHeroDataEnum(&cursor))
        order.push_back(data->heroId);
    EXPECT_EQ(order, (std::vector<uint32_t>{ 2, 9, CHAR_HERO_ID_LAST }));
    // The cursor now rests at the last id, so asking again still gives the end.
    EXPECT_EQ(CharCliHeroDataEnum(&cursor), nullptr);
    EXPECT_EQ(CharCliHeroDataFind(0), nullptr);
    EXPECT_EQ(CharCliHeroDataFind(CHAR_HERO_ID_LAST + 1), nullptr);
}

TEST_F(CharHeroPool, ChangesBroadcastWhatChanged) {
    ASSERT_TRUE(CharCliHeroDataSet(Hero(4, 0)));
    ASSERT_TRUE(CharCliHeroDataSet(Hero(4, 0, 2)));
    ASSERT_TRUE(CharCliHeroDataSet(Hero(4, 77)));
    // The same agent again activates nothing.
    ASSERT_TRUE(CharCliHeroDataSet(Hero(4, 77)));
    // The first call broadcasts, the repeat succeeds silently, and hero 6 below is refused because
    // it was never set.
    EXPECT_TRUE(CharCliHeroDataSetDisabled(4, true));
    EXPECT_TRUE(CharCliHeroDataSetDisabled(4, true));
    EXPECT_TRUE(CharCliHeroIsDisabled(4));
    EXPECT_TRUE(CharCliHeroDataSetDisabled(4, false));
    EXPECT_FALSE(CharCliHeroDataSetDisabled(6, true));
    EXPECT_FALSE(CharCliHeroIsDisabled(6));
    using P = std::pair<uint32_t, uint32_t>;
    // The four sets give added, changed, changed with activated (agent 0 to 77), and changed. The
    // two real switches of the disabled bit add one message each, which makes seven.
    EXPECT_EQ(Heard(), (std::vector<P>{ { UI_MSG_HERO_ADDED, 4 }, { UI_MSG_HERO_CHANGED, 4 }, { UI_MSG_HERO_CHANGED, 4 }, { UI_MSG_HERO_ACTIVATED, 4 }, { UI_MSG_HERO_CHANGED, 4 }, { UI_MSG_HERO_DISABLED, 4 }, { UI_MSG_HERO_ENABLED, 4 } }));
}

// CHAR_HERO_ID_LAST is in the first list only: an add stops one short of it, while a kick takes
// it.
TEST_F(CharHeroPool, HeroRequestsOutOfRangeAreRefused) {
    // Without a game connection the valid ones are not sent either, but
    // the range is checked first.
    for (unsigned id : { 0u, CHAR_HERO_ID_LAST, CHAR_HERO_ID_LAST + 1 })
        EXPECT_FALSE(CharCliHeroAdd(id)) << id;
    for (unsigned id : { 0u, CHAR_HERO_ID_LAST + 1 })
        EXPECT_FALSE(CharCliHeroKick(id)) << id;
}

TEST_F(CharHeroPool, PetsRunInTableOrderSkippingFreeSlots) {
    ASSERT_TRUE(CharCliPetSet(30, 1, L"", 0, 0));
    ASSERT_TRUE(CharCliPetSet(31, 1, L"", 0, 0));
    ASSERT_TRUE(CharCliPetSet(32, 1, L"", 0, 0));
    // Leaves a gap between two pets, which the walk has to pass without taking its agent 0 for the
    // end.
    CharCliPetRemove(31);
    std::vector<unsigned> pets;
    unsigned cursor = 0;
    for (unsigned agent; (agent = CharCliPetEnumNext(&cursor)) != 0;)
        pets.push_back(agent);
    EXPECT_EQ(pets, (std::vector<unsigned>{ 30, 32 }));
    EXPECT_EQ(CharCliPetEnumNext(&cursor), 0u);
}

TEST_F(CharHeroPool, ThePartyModeOptionBroadcastsOnlyItsChanges) {
    CharCliSetPartyModeOption(true);
    CharCliSetPartyModeOption(true);
    EXPECT_TRUE(CharCliHasPartyModeOption());
    CharCliSetPartyModeOption(false);
    using P = std::pair<uint32_t, uint32_t>;
    // Three calls but two messages: the second call repeats the value already held.
    EXPECT_EQ(Heard(), (std::vector<P>{ { UI_MSG_PARTY_MODE_OPTION_CHANGED, 1 }, { UI_MSG_PARTY_MODE_OPTION_CHANGED, 0 } }));
}

} // namespace
