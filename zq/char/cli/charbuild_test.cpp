// Characters' builds and the build requests.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"

#include "engine/frame/frlocal.h"
#include "net/msg/msg.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The channels the game connection's library registers at load leave the
// registry empty at exit.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here does. As a static
// it is registered before the tests run.
testing::Environment * const s_channelEnvironment = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

// Gives each test an empty build table, agent 7 as the controlled character and a frame that
// records the three build broadcasts. Tests act through the public functions, then compare Heard()
// and Requests() with what they expect.
class CharBuild : public ::testing::Test {
protected:
    void SetUp () override {
        IFrameResetForTest();
        FrameSetScreenSize(800, 600);
        m_root = IFrameRootCreate();
        FrameId listener = FrameCreate(m_root, 0, 1, Listen, nullptr, nullptr);
        for (uint32_t id : { UI_MSG_PROFESSION_BITS_CHANGED, UI_MSG_AGENT_PROFESSIONS_CHANGED, UI_MSG_SKILL_BAR_CHANGED })
            FrameSubscribe(listener, id);
        // The list is static and outlives a test, so entries from the previous one must go.
        Heard().clear();
        CharCliBuildReset();
        // Requests are refused without a controlled character; a test of that case clears it
        // itself.
        CharCliAgentSetControlled(7);
    }
    void TearDown () override {
        CharCliBuildReset();
        // CharCliBuildReset does not touch the controlled agent, so it is cleared separately to
        // keep it from reaching the next test.
        CharCliAgentSetControlled(0);
        FrameDestroy(m_root);
        IFrameResetForTest();
    }
    // Static because Listen is a plain callback with no fixture object to store into.
    static std::vector<std::vector<uint32_t>> & Heard () {
        static std::vector<std::vector<uint32_t>> s_heard;
        return s_heard;
    }
    // Copies the words out during the call, since the senders pass a pointer to a local variable.
    // The number of words read differs by message: two, three or one.
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        const uint32_t * w = static_cast<const uint32_t *>(msg);
        switch (hdr.msgId) {
            case UI_MSG_PROFESSION_BITS_CHANGED:
                Heard().push_back({ hdr.msgId, w[0], w[1] });
                return 0;
            case UI_MSG_AGENT_PROFESSIONS_CHANGED:
                Heard().push_back({ hdr.msgId, w[0], w[1], w[2] });
                return 0;
            case UI_MSG_SKILL_BAR_CHANGED:
                Heard().push_back({ hdr.msgId, w[0] });
                return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    // Reads through the public enumeration, so the list comes oldest first.
    std::vector<CharBuildRequest> Requests () {
        std::vector<CharBuildRequest> list;
        CharBuildRequest r;
        for (unsigned cursor = 0; CharCliBuildRequestEnum(&cursor, &r);)
            list.push_back(r);
        return list;
    }
    FrameId m_root = 0;
};

TEST_F(CharBuild, ProfessionsAndTheirBitsBroadcastOnlyChanges) {
    // Agent 7 has no record yet, so both professions answer with the out-of-range value and the
    // mask with 0.
    EXPECT_EQ(CharCliAgentGetPrimaryProf(7), CHAR_PROFESSIONS);
    EXPECT_EQ(CharCliAgentGetSecondaryProf(7), CHAR_PROFESSIONS);
    EXPECT_EQ(CharCliAgentGetSecondaryProfMask(7), 0u);
    EXPECT_TRUE(CharCliAgentSetProfessions(7, 3, 0));
    // The repeated calls succeed but must add nothing to Heard(), which is compared whole at the
    // end.
    EXPECT_TRUE(CharCliAgentSetProfessions(7, 3, 0));
    EXPECT_TRUE(CharCliAgentSetSecondaryProfMask(7, 0x90));
    EXPECT_TRUE(CharCliAgentSetSecondaryProfMask(7, 0x90));
    // 11 is the first value past the range. The refused calls must leave 3/0 in place.
    EXPECT_FALSE(CharCliAgentSetProfessions(7, 11, 0));
    EXPECT_FALSE(CharCliAgentSetProfessions(7, 1, 12));
    EXPECT_EQ(CharCliAgentGetPrimaryProf(7), 3u);
    EXPECT_EQ(CharCliAgentGetSecondaryProf(7), 0u);
    EXPECT_EQ(Heard(), (std::vector<std::vector<uint32_t>>{ { UI_MSG_AGENT_PROFESSIONS_CHANGED, 7, 3, 0 }, { UI_MSG_PROFESSION_BITS_CHANGED, 7, 0x90 } }));
}

TEST_F(CharBuild, AttributesAndTheSkillBar) {
    const CharAttribEntry entries[] = { { 10, 12 }, { 11, 0 } };
    ASSERT_TRUE(CharCliAttribSet(7, 2, entries));
    unsigned it = 0;
    std::vector<uint32_t> read;
    while (const CharAttribEntry * e = CharCliAttribEnum(7, &it))
        read.insert(read.end(), { e->attrib, e->points });
    EXPECT_EQ(read, (std::vector<uint32_t>{ 10, 12, 11, 0 }));
    // 13 is one past the limit and is refused before the entries are read, so the two-element
    // array is not overrun.
    EXPECT_FALSE(CharCliAttribSet(7, 13, entries));
    it = 0;
    EXPECT_EQ(CharCliAttribEnum(99, &it), nullptr);

    // Skill 5 stands in slots 0, 2 and 4 and gets copies 0, 1 and 2; skill 9 in slots 3 and 7 gets
    // 0 and 1. Empty slots are not counted as copies of each other.
    const uint32_t bar[] = { 5, 0, 5, 9, 5, 0, 0, 9 };
    ASSERT_TRUE(CharCliSkillBarSet(7, 8, bar));
    const uint32_t want[][2] = { { 5, 0 }, { 0, 0 }, { 5, 1 }, { 9, 0 }, { 5, 2 }, { 0, 0 }, { 0, 0 }, { 9, 1 } };
    for (unsigned slot = 0; slot < 8; ++slot) {
        uint32_t skill, value;
        CharCliSkillGetHotKeyState(7, slot, &skill, &value);
        EXPECT_EQ(skill, want[slot][0]) << slot;
        EXPECT_EQ(value, want[slot][1]) << slot;
    }
    // Starting from 1 shows that the call writes zeros for a slot past the bar and doesn't just
    // leave the results alone.
    uint32_t skill = 1, value = 1;
    CharCliSkillGetHotKeyState(7, 8, &skill, &value);
    EXPECT_EQ(skill + value, 0u);
}

TEST_F(CharBuild, RequestsAreKeptInOrderAndBounded) {
    const uint32_t attribs[] = { 1, 2 }, points[] = { 12, 3 };
    const uint32_t skills[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    CharCliSendSecondaryProfChange(7, 4);
    CharCliAttribSendSet(7, 2, attribs, points);
    CharCliSkillBarLoad(7, 8, skills);
    std::vector<CharBuildRequest> list = Requests();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind, CHAR_REQUEST_SECONDARY_PROF);
    EXPECT_EQ(list[0].profession, 4u);
    EXPECT_EQ(list[1].kind, CHAR_REQUEST_ATTRIBUTES);
    EXPECT_EQ(list[1].attribs[1].points, 3u);
    EXPECT_EQ(list[2].kind, CHAR_REQUEST_SKILL_BAR);
    uint32_t skill, value;
    // The load must change the local bar as well as store a request.
    CharCliSkillGetHotKeyState(7, 7, &skill, &value);
    EXPECT_EQ(skill, 8u);
    EXPECT_EQ(Heard().back(), (std::vector<uint32_t>{ UI_MSG_SKILL_BAR_CHANGED, 7 }));

    // Refused: lists past their bounds, a profession past the table, a
    // skill load of other than eight skills; nothing without a character.
    CharCliAttribSendSet(7, 13, attribs, points);
    CharCliSendSecondaryProfChange(7, 11);
    CharCliSkillBarLoad(7, 7, skills);
    CharCliAgentSetControlled(0);
    CharCliSendSecondaryProfChange(7, 4);
    EXPECT_EQ(Requests().size(), 3u);
    EXPECT_FALSE(CharCliIsFlag11Set());

    CharCliAgentSetControlled(7);
    // With the three requests above, 23 have been made and the newest 16 are kept, indexes 7 to
    // 22. Index 3 was the first of this loop, so index 7 is i = 4 and index 22 is i = 19,
    // profession 9.
    for (unsigned i = 0; i < 20; ++i)
        CharCliSendSecondaryProfChange(7, i % 10);
    list = Requests();
    ASSERT_EQ(list.size(), CHAR_BUILD_REQUESTS_MAX);
    EXPECT_EQ(list.front().profession, 4u); // the 5th of the 20
    EXPECT_EQ(list.back().profession, 9u);
}

TEST_F(CharBuild, FlagElevenOfTheControlledPlayer) {
    // The neighbouring bit shows that bit 11 alone is tested, not any non-zero word.
    CharCliSetPlayerFlags(1u << 10);
    EXPECT_FALSE(CharCliIsFlag11Set());
    CharCliSetPlayerFlags(1u << 11);
    EXPECT_TRUE(CharCliIsFlag11Set());
}

} // namespace
