// The quest complete window: its models and sequences by completion, the
// rewards blurb, what it posts to chat, its replacement by a later
// completion, its end and its layout between the letterbox bars.
#include "zq/ui/game/gmmission.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/char/cli/charquest.h"
#include "zq/comm/comm.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

// Turns a null text into an empty string, because building a wstring from a null pointer is
// undefined. The price is that null and empty compare equal, so a test that cares about the
// difference has to look at the pointer itself.
std::wstring W (const wchar_t * text) {
    return text ? std::wstring(text) : std::wstring();
}

TEST(QuestComplete, SimpleRewardTexts) {
    struct Case {
        uint32_t a, b, c;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer, and the expected text is encoded when the row is compared, not when the table
        // is built.
        std::wstring (*expected)(uint32_t, uint32_t, uint32_t);
    };
    // The zero values choose the text. 500, 20, 1 fills three slots, while 500, 0, 3 uses another
    // text that takes the third value in slot 2. With a first value of 0 the 20 does not appear
    // and plain text 3 is expected.
    const Case cases[] = {
        { 500, 0, 0, [] (uint32_t a, uint32_t, uint32_t) { return W(TextEncodeFormat(1237, 1, a, 0)); } },
        { 500, 20, 1, [] (uint32_t a, uint32_t b, uint32_t c) { return W(TextEncodeFormat(61803, 1, a, 2, b, 3, c, 0)); } },
        { 500, 20, 0, [] (uint32_t a, uint32_t b, uint32_t) { return W(TextEncodeFormat(61802, 1, a, 2, b, 0)); } },
        { 500, 0, 3, [] (uint32_t a, uint32_t, uint32_t c) { return W(TextEncodeFormat(64899, 1, a, 2, c, 0)); } },
        { 0, 20, 0, [] (uint32_t, uint32_t, uint32_t) { return W(TextEncode(3)); } },
    };
    for (const Case & c : cases) {
        const CharQuestReward r = { CHAR_QUEST_REWARD_SIMPLE, { c.a, c.b, c.c }, {} };
        TArray<wchar_t> buffer;
        EXPECT_EQ(W(GmQuestCompleteRewardsText(&buffer, 1, &r)), c.expected(c.a, c.b, c.c)) << c.a << " " << c.b << " " << c.c;
    }
    TArray<wchar_t> buffer;
    // No records must give a null pointer, not an empty text. The check skips W, which would hide
    // that difference.
    EXPECT_EQ(GmQuestCompleteRewardsText(&buffer, 0, nullptr), nullptr);
}

// Medal rewards: a heading, then a line per medal; kinds outside the
// medals are left out.
TEST(QuestComplete, MedalRewardLines) {
    // The record of kind 9 sits between two medal records, so the test also shows that an unknown
    // kind is passed over without ending the list or leaving an empty line behind.
    const CharQuestReward rewards[] = {
        { 1, { 10, 20, 30 }, {} },
        { 9, { 1, 1, 1 }, {} },
        { 3, { 40, 50, 60 }, {} },
    };
    TArray<wchar_t> buffer, want;
    (void)TextEncodeTo(&want, 33631);
    (void)TextAppend(&want, 2);
    (void)TextAppendFormat(&want, 33630, 1, 10u, 2, 20u, 3, 30u, 10, TextEncode(33633), 0);
    (void)TextAppend(&want, 2);
    (void)TextAppendFormat(&want, 33630, 1, 40u, 2, 50u, 3, 60u, 10, TextEncode(33634), 0);
    EXPECT_EQ(W(GmQuestCompleteRewardsText(&buffer, 3, rewards)), W(want.Ptr()));
}

TEST(QuestComplete, ModelsAndSequences) {
    struct Case {
        uint32_t msgId;
        // For the medal message the first value is the medal; for the non-medal message it is the
        // flags already held, and the second value the flags just gained.
        uint32_t medalOrHeld, gained;
        bool flag10;
        uint32_t kind;
        bool shown;
        uint32_t model, sequence;
    };
    // With flag10 set, rows of different kinds share model 293044; without it, kind 2 gives 175190
    // and kind 5 gives 229493. For non-medal rows the sequence depends on both flag values:
    // gaining 2 plays 0xB23844D1 when 1 is held but 0xEFFC3528 when nothing is. Medals 0 and 4 lie
    // outside the range and show nothing.
    const Case cases[] = {
        { UI_MSG_QUEST_COMPLETE_QUEST, 0, 0, false, 7, true, 301094, 0x35E6AE29 },
        { UI_MSG_QUEST_COMPLETE_GENERAL, 0, 0, true, 7, true, 301107, 0x35E6AE29 },
        { UI_MSG_QUEST_COMPLETE_UNLOCK, 0, 0, false, 7, true, 293044, 0xD08981E2 },
        { UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 1, 0, true, 4, true, 293044, 0xEED59343 },
        { UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 1, 0, false, 2, true, 175190, 0x31E4DA33 },
        { UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 2, 0, false, 5, true, 229493, 0x36375250 },
        { UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 3, 0, true, 2, true, 293044, 0x3000A470 },
        { UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 0, 0, false, 2, false, 0, 0 },
        { UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 4, 0, false, 2, false, 0, 0 },
        { UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, 1, 0, false, 3, false, 0, 0 },
        { UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 1, 2, false, 0, true, 9179, 0xB23844D1 },
        { UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 2, false, 1, true, 9179, 0xEFFC3528 },
        { UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 2, 1, false, 0, true, 9179, 0xCB8A2E7F },
        { UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 1, false, 0, true, 9179, 0xEED59343 },
        { UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 3, 0, false, 0, false, 0, 0 },
        { UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 3, true, 0, true, 293044, 0x36375250 },
        { UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 1, 0, true, 1, true, 293044, 0xEED59343 },
        { UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 2, true, 0, true, 293044, 0xEFFC3528 },
        { UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 0, true, 0, false, 0, 0 },
        { UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 1, false, 2, false, 0, 0 },
    };
    for (const Case & c : cases) {
        // The rows share the same expectations, so the trace names the failing row, with its
        // message id in hex.
        SCOPED_TRACE(testing::Message() << std::hex << c.msgId << " " << c.medalOrHeld << " " << c.gained << " " << c.flag10 << " " << c.kind);
        // One struct serves the medal rows too: in both messages a three-member record comes
        // first, and the medal or the held flags follow it.
        UiMsgQuestCompleteMissionNonMedal m = { { nullptr, 0, nullptr }, c.medalOrHeld, c.gained };
        uint32_t model = 0, sequence = 0;
        EXPECT_EQ(GmQuestCompleteGetModel(c.msgId, &m, { c.flag10, c.kind }, &model, &sequence), c.shown);
        // When nothing is shown, the test makes no demand on what the call leaves in the two
        // outputs.
        if (c.shown) {
            EXPECT_EQ(model, c.model);
            EXPECT_EQ(sequence, c.sequence);
        }
    }
}

TEST(QuestComplete, TheLetterboxBarOfAWideScreen) {
    // Two bars of 62.5 leave 875 of the 1000 height for the picture.
    EXPECT_FLOAT_EQ(GmCinematicGetBarHeight(1850, 1000), 62.5f);
}

// Kept at file scope because the listener is a plain frame procedure with no instance. It grows
// through a whole test, so the sizes checked are running totals; SetUp empties it.
std::vector<std::wstring> s_chat;
int32_t ChatListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_CHAT_TEXT);
    if (hdr.msgId == UI_MSG_CHAT_TEXT && msg) {
        // The message is read as pointer-sized words: the channel first, then the text pointer.
        // The text is copied into a string, so the tests do not depend on how long the sender
        // keeps it.
        const auto * w = static_cast<const uintptr_t *>(msg);
        if (w[0] == GM_QUEST_COMPLETE_CHAT_CHANNEL)
            s_chat.push_back(W(reinterpret_cast<const wchar_t *>(w[1])));
    }
    return FrameDefProc(hdr, msg, result);
}

class QuestWindow : public uitest::Interface {
protected:
    FrameId m_frame = 0;
    void SetUp () override {
        uitest::Interface::SetUp();
        s_chat.clear();
        // The listener is created first, so its subscription is in place before the window can
        // post.
        In([&] {
            (void)FrameCreate(UiGetRootFrame(), 0, 397, ChatListenerProc, nullptr, nullptr);
            m_frame = FrameCreate(UiGetRootFrame(), 0x80, 8, GmQuestCompleteProc, nullptr, nullptr);
        });
    }
    void TearDown () override {
        In([&] {
            // A test may have run until the window ended by itself, so it is destroyed here only
            // if it still exists. The listener has no such end and is found again by its child id
            // 397.
            if (FrameIsValid(m_frame))
                FrameDestroy(m_frame);
            FrameDestroy(FrameGetChild(UiGetRootFrame(), 397));
        });
        uitest::Interface::TearDown();
    }
    // Looks the child up afresh on each call, since a completion can replace or remove the text
    // frames.
    FrameId Child (int32_t id) const { return FrameGetChild(m_frame, id); }
};

// Two medals post the notes and a line naming the mission for each; a
// later completion replaces both texts, and the window ends once they have
// faded.
TEST_F(QuestWindow, CompletionsPostAndReplaceAndEnd) {
    In([&] {
        const CharQuestReward rewards[] = { { 1, { 10, 20, 30 }, {} }, { 2, { 1, 2, 3 }, {} } };
        CharQuestCompleteMedal m = { { TextEncode(1500), 2, rewards }, 1 };
        FrameSendMessage(m_frame, UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, &m, nullptr);
        ASSERT_NE(Child(GM_QUEST_COMPLETE_CHILD_NOTES), 0u);
        ASSERT_NE(Child(GM_QUEST_COMPLETE_CHILD_REWARDS), 0u);
        // One post for the notes and one for each of the two medal records.
        ASSERT_EQ(s_chat.size(), 3u);
        EXPECT_EQ(s_chat[0], W(TextEncode(1500)));
        EXPECT_NE(s_chat[1], s_chat[2]);
    });
    Advance(3000);
    In([&] {
        // The old frame id is kept to show that the next completion makes a new notes frame.
        const FrameId notes = Child(GM_QUEST_COMPLETE_CHILD_NOTES);
        const CharQuestReward simple = { CHAR_QUEST_REWARD_SIMPLE, { 500, 0, 0 }, {} };
        CharQuestComplete q = { TextEncode(1501), 1, &simple };
        FrameSendMessage(m_frame, UI_MSG_QUEST_COMPLETE_QUEST, &q, nullptr);
        EXPECT_NE(Child(GM_QUEST_COMPLETE_CHILD_NOTES), notes);
        // A quest posts its notes, not its rewards.
        ASSERT_EQ(s_chat.size(), 4u);
        EXPECT_EQ(s_chat[3], W(TextEncode(1501)));
        // This completion has neither notes nor rewards, so both earlier text frames must go; text
        // 1236 is posted in their place.
        UiMsgQuestCompleteMissionNonMedal n = { { nullptr, 0, nullptr }, COMPLETION_FLAG_PRIMARY, COMPLETION_FLAG_SECONDARY };
        FrameSendMessage(m_frame, UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, &n, nullptr);
        EXPECT_EQ(Child(GM_QUEST_COMPLETE_CHILD_NOTES), 0u);
        EXPECT_EQ(Child(GM_QUEST_COMPLETE_CHILD_REWARDS), 0u);
        ASSERT_EQ(s_chat.size(), 5u);
        EXPECT_EQ(s_chat[4], W(TextEncode(1236)));
        // A general completion without notes posts its reward text, unlike the quest above.
        CharQuestComplete g = { nullptr, 1, &simple };
        FrameSendMessage(m_frame, UI_MSG_QUEST_COMPLETE_GENERAL, &g, nullptr);
        ASSERT_EQ(s_chat.size(), 6u);
        EXPECT_EQ(s_chat[5], W(TextEncodeFormat(1237, 1, 500u, 0)));
    });
    Advance(7200);
    // The texts fade on the frame passes: the test runs them.
    In([&] {
        EXPECT_TRUE(FrameIsValid(m_frame));
        // The first pass carries the fade past its end, and the second, short one lets the
        // finished texts be removed. The window itself must outlive them until time advances
        // again.
        IFrameContentUpdate(1.1f);
        IFrameContentUpdate(0.01f);
        EXPECT_EQ(Child(GM_QUEST_COMPLETE_CHILD_REWARDS), 0u);
        EXPECT_TRUE(FrameIsValid(m_frame));
    });
    Advance(1100);
    In([&] { EXPECT_FALSE(FrameIsValid(m_frame)); });
}

// Rewards the server gets wrong show as far as they go.
TEST_F(QuestWindow, BadRecordsShowWhatTheyCan) {
    In([&] {
        // A count of 3 with a null array must neither be read nor post anything; the single chat
        // entry checked below proves the latter.
        CharQuestComplete none = { nullptr, 3, nullptr };
        FrameSendMessage(m_frame, UI_MSG_QUEST_COMPLETE_GENERAL, &none, nullptr);
        EXPECT_EQ(Child(GM_QUEST_COMPLETE_CHILD_REWARDS), 0u);
        // A hundred records of 5 still post one text, the same as for a single record.
        std::vector<CharQuestReward> many(100, CharQuestReward{ CHAR_QUEST_REWARD_SIMPLE, { 5, 0, 0 }, {} });
        CharQuestComplete simple = { L"\x1", 100, many.data() };
        FrameSendMessage(m_frame, UI_MSG_QUEST_COMPLETE_GENERAL, &simple, nullptr);
        EXPECT_EQ(Child(GM_QUEST_COMPLETE_CHILD_NOTES), 0u);
        EXPECT_NE(Child(GM_QUEST_COMPLETE_CHILD_REWARDS), 0u);
        ASSERT_EQ(s_chat.size(), 1u);
        EXPECT_EQ(s_chat[0], W(TextEncodeFormat(1237, 1, 5u, 0)));
        // Neither the kind 7 nor the medal 9 is known. The rewards frame is still there, but the
        // chat gains no line.
        CharQuestReward odd = { 7, { 1, 2, 3 }, {} };
        CharQuestCompleteMedal m = { { nullptr, 1, &odd }, 9 };
        FrameSendMessage(m_frame, UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, &m, nullptr);
        EXPECT_NE(Child(GM_QUEST_COMPLETE_CHILD_REWARDS), 0u);
        EXPECT_EQ(s_chat.size(), 1u);
    });
}

// The notes hang 70 under the top bar, the rewards stand 60 over the
// bottom one.
TEST_F(QuestWindow, TextsKeepClearOfTheBars) {
    In([&] {
        const CharQuestReward simple = { CHAR_QUEST_REWARD_SIMPLE, { 500, 0, 0 }, {} };
        CharQuestComplete q = { TextEncode(1501), 1, &simple };
        FrameSendMessage(m_frame, UI_MSG_QUEST_COMPLETE_QUEST, &q, nullptr);
        // Runs the layout by hand, so that the rectangles read below are up to date.
        IFrameLayoutPass();
        MathVec2 root, pos, size, frame;
        FrameGetRootSize(&root);
        FrameGetRects(m_frame, nullptr, &frame, nullptr, nullptr);
        const float b = GmCinematicGetBarHeight(root.x, root.y);
        FrameGetRects(Child(GM_QUEST_COMPLETE_CHILD_NOTES), &pos, &size, nullptr, nullptr);
        // Positions grow upwards, so y plus height is the top edge of the notes. In a frame 1000
        // high with bars of 62.5, that edge is at 867.5 and the bottom edge of the rewards at
        // 122.5.
        EXPECT_FLOAT_EQ(pos.y + size.y, frame.y - b - 70);
        EXPECT_FLOAT_EQ(pos.x, (frame.x - size.x) / 2);
        FrameGetRects(Child(GM_QUEST_COMPLETE_CHILD_REWARDS), &pos, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(pos.y, b + 60);
    });
}

} // namespace
