/*
 * Exercises the client's text channel, the chat designators, the notice text ids and the list of
 * pending objects. Four functions defined here stand in for neighbouring modules, and
 * FrameBroadcast and GcSendChatText record into s_d what they are given. In the CommTest cases a
 * text goes out inside the game context, Texts() reads what the scripted server got, and a forward
 * message from the server names a ring slot whose text should then turn up in s_d.loginTexts. Both
 * s_d and the ring outlive a test, so SetUp clears the one and TearDown the other.
 */
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/comm/comm.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/net/cli/gclogin.h"

#include "zq/comm/gameservertest.h"
#include "zq/net/cli/gc.h"

#include "engine/text/textshowtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Doubles {
    std::vector<std::wstring> loginTexts;
    std::vector<std::pair<uint32_t, std::wstring>> chat;
};
Doubles s_d;

} // namespace

// The cast of msg holds for UI_MSG_CHAT_TEXT alone, so other broadcasts are dropped. Show() turns
// the coded text into readable form during the call, for example 1646(1(Ann)||3), and that string
// is what the tests compare.
void FrameBroadcast (uint32_t msgId, void * msg, void *) {
    if (msgId == UI_MSG_CHAT_TEXT) {
        auto * m = static_cast<UiMsgChatText *>(msg);
        s_d.chat.push_back({ m->channel, texttest::Show(m->text) });
    }
}
void GcSendChatText (const wchar_t text[]) {
    s_d.loginTexts.push_back(text);
}
// Player 5 is called Ann; the others are unknown.
const wchar_t * CharCliPlayerGetName (unsigned playerId) {
    // The name is itself a coded text, which is why it shows up nested as 1(Ann) and not as plain
    // Ann.
    return playerId == 5 ? TextEncodeFormat(1, 7, L"Ann", 0) : nullptr;
}
// Looked up at each call, so a test that sets GameConn() to null appears disconnected from the
// next send on.
MsgConn * GcGetGameConn () {
    return gstest::GameServerTest::GameConn();
}

namespace {

struct SentText {
    uint32_t code;
    uint32_t target;
    std::wstring text;
};

class CommTest : public gstest::GameServerTest {
protected:
    void SetUp () override {
        s_d = Doubles();
        GameServerTest::SetUp();
    }
    void TearDown () override {
        // The reset runs through In, in the game context, and so comes before the base TearDown,
        // which closes both connections.
        In([] { CommCliReset(); });
        GameServerTest::TearDown();
    }
    // Received() flushes the client, delivers to the server and empties the inbox, so each call
    // gives just the texts sent since the one before. In a record the code is word 0, the target
    // word 1, and the text starts at byte 8 and is read up to its terminating zero.
    std::vector<SentText> Texts () {
        std::vector<SentText> texts;
        for (const gstest::Sent & s : Received())
            texts.push_back({ s.code, s.Word(1), reinterpret_cast<const wchar_t *>(s.record.data() + 8) });
        return texts;
    }
};

// The ring is left empty at exit.
class RingEnvironment : public testing::Environment {
public:
    void TearDown () override { CommCliFree(); }
};
// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it, so nothing here may.
testing::Environment * const s_ring = testing::AddGlobalTestEnvironment(new RingEnvironment);

TEST_F(CommTest, LongTextIsKeptWholeAndSentCut) {
    const std::wstring text(200, L'x');
    In([&] { CommCliSendText(text.c_str(), 0x51); });
    std::vector<SentText> sent = Texts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, COMM_MSG_TEXT);
    EXPECT_EQ(sent[0].target, 0x51u);
    EXPECT_EQ(sent[0].text, std::wstring(137, L'x'));
    In([&] { EXPECT_EQ(CommCliGetSentText(0), text); });
    // The second word is the slot. The forward hands over the kept 200 characters, not the 137
    // that went to the game server.
    ServerWords({ COMM_MSG_FORWARD, 0 });
    EXPECT_EQ(s_d.loginTexts, std::vector<std::wstring>{ text });
}

TEST_F(CommTest, ForwardNamesTheSlotOfTheRing) {
    In([] {
        for (unsigned i = 0; i < 18; ++i)
            CommCliSendText((L"t" + std::to_wstring(i)).c_str(), i);
    });
    EXPECT_EQ(Texts().size(), 18u);
    // Slots 0 and 1 were reused by texts 16 and 17.
    ServerWords({ COMM_MSG_FORWARD, 1 });
    // Slot 2 holds the oldest text still kept, slot 15 the last one stored before the ring
    // wrapped.
    ServerWords({ COMM_MSG_FORWARD, 2 });
    ServerWords({ COMM_MSG_FORWARD, 15 });
    EXPECT_EQ(s_d.loginTexts, (std::vector<std::wstring>{ L"t17", L"t2", L"t15" }));
}

TEST_F(CommTest, ForwardOfSlot16OrAnEmptySlotDoesNothing) {
    In([] { CommCliSendText(L"one", 1); });
    // 16 is the first index past the ring, 0xffffffff would be -1 if taken as signed, and slot 1
    // is in range but holds nothing.
    ServerWords({ COMM_MSG_FORWARD, 16 });
    ServerWords({ COMM_MSG_FORWARD, 0xffffffff });
    ServerWords({ COMM_MSG_FORWARD, 1 });
    EXPECT_TRUE(s_d.loginTexts.empty());
}

TEST_F(CommTest, TearDownEmptiesTheRingAndStartsAtSlot0) {
    In([] {
        CommCliSendText(L"a", 1);
        CommCliSendText(L"b", 1);
        CommCliReset();
    });
    ServerWords({ COMM_MSG_FORWARD, 0 });
    ServerWords({ COMM_MSG_FORWARD, 1 });
    EXPECT_TRUE(s_d.loginTexts.empty());
    In([] { CommCliSendText(L"c", 1); });
    ServerWords({ COMM_MSG_FORWARD, 0 });
    EXPECT_EQ(s_d.loginTexts, std::vector<std::wstring>{ L"c" });
    In([] { EXPECT_EQ(CommCliGetSentText(1), nullptr); });
}

TEST_F(CommTest, WithoutGameConnectionTheTextIsKeptButNotSent) {
    GameConn() = nullptr;
    In([] { CommCliSendText(L"offline", 3); });
    // Only the lookup was null; m_client and m_server stayed paired. Texts() flushes m_client, so
    // a text that had been queued while offline would show up here.
    GameConn() = m_client;
    EXPECT_TRUE(Texts().empty());
    ServerWords({ COMM_MSG_FORWARD, 0 });
    EXPECT_EQ(s_d.loginTexts, std::vector<std::wstring>{ L"offline" });
}

// Player references (codes 13 to 15) become the players' names for the chat:
// a known player's coded name, an unknown one's empty text.
TEST_F(CommTest, PostedTextIsReparsedWithNamesForTheChat) {
    // The arguments are pairs of code and value, ended by 0: player 5 becomes 1(Ann), player 6 is
    // unknown and leaves an empty place, and the number 3 passes through.
    In([] { CommCliPostCodedText(COMM_CHANNEL_NOTICE, TextEncodeFormat(1646, 13, 5, 14, 6, 1, 3, 0)); });
    ASSERT_EQ(s_d.chat.size(), 1u);
    EXPECT_EQ(s_d.chat[0].first, COMM_CHANNEL_NOTICE);
    EXPECT_EQ(s_d.chat[0].second, L"1646(1(Ann)||3)");
}

// The typed text's designators, which the chat window writes and the
// game server reads: each names one channel and back, a channel without
// one and a character that is none name nothing.
TEST(CommDesignators, EachNamesOneChannelAndBack) {
    for (const CommDesignator & d : COMM_DESIGNATORS) {
        uint32_t channel = 99;
        EXPECT_TRUE(CommChannelOfDesignator(d.designator, &channel)) << (unsigned)d.designator;
        EXPECT_EQ(channel, d.channel);
        EXPECT_EQ(CommDesignatorOf(d.channel), d.designator) << d.channel;
    }
    // 99 is a marker: a refused lookup has to leave the output as it was.
    uint32_t channel = 99;
    EXPECT_FALSE(CommChannelOfDesignator(L'/', &channel));
    EXPECT_FALSE(CommChannelOfDesignator(L'a', &channel));
    EXPECT_FALSE(CommChannelOfDesignator(0, &channel));
    EXPECT_EQ(channel, 99u);
    EXPECT_EQ(CommDesignatorOf(COMM_CHANNEL_NOTICE), 0);
    EXPECT_EQ(CommDesignatorOf(COMM_TYPES), 0);
}

// Codes 2 and 118 share a text. The codes giving 0 include neighbours of mapped ones (1 and 3
// around 2, 119 after 118, 232 after 231), which catches a range that is off by one.
TEST(ChatNotice, TextsOfCodes) {
    const struct {
        unsigned code;
        unsigned textId;
    } cases[] = {
        { 2, 1646 },
        { 118, 1646 },
        { 23, 501 },
        { 28, 715 },
        { 31, 1275 },
        { 36, 499 },
        { 37, 500 },
        { 44, 1268 },
        { 52, 1922 },
        { 53, 1920 },
        { 54, 1921 },
        { 55, 1918 },
        { 65, 1924 },
        { 91, 502 },
        { 117, 1919 },
        { 123, 1294 },
        { 231, 83574 },
        { 0, 0 },
        { 1, 0 },
        { 3, 0 },
        { 119, 0 },
        { 232, 0 },
        { 0xffffffff, 0 },
    };
    for (const auto & c : cases)
        EXPECT_EQ(ChatNoticeText(c.code), c.textId) << c.code;
}

} // namespace

// Every server message of the channels this program registers, with random
// fields and damaged bytes: refused or handled, never a failed check.
TEST_F(CommTest, RandomServerMessagesNeverReachACheck) {
    // The fixed seed makes a run repeatable; a failure reports the message index together with
    // this seed.
    ServerMutations(97, TestMutationCount(2000));
}

namespace {

// A pending object done after a number of polls, counting the seconds it
// was given; one may unlink another when it is polled.
struct Waiter {
    // While linked, its owner points back at the enclosing Waiter, so a linked Waiter must stay at
    // its address.
    CommPending pending;
    int pollsLeft;
    float seconds;
    Waiter * unlinks;
};
// Returning true means done, and the list then unlinks the object. The seconds are added before
// the count drops, so the last poll counts too.
bool PollWaiter (CommPending & pending, float seconds) {
    Waiter & w = *static_cast<Waiter *>(pending.owner);
    w.seconds += seconds;
    if (w.unlinks)
        CommCliRemovePending(w.unlinks->pending);
    return --w.pollsLeft <= 0;
}
// The owner stays null until Link(), because the Waiter's final address is known only once the
// caller holds it.
Waiter MakeWaiter (int polls) {
    return { { PollWaiter, nullptr }, polls, 0, nullptr };
}

class CommPendingTest : public testing::Test {
protected:
    void TearDown () override { CommCliFree(); }
    static void Link (Waiter & w) {
        w.pending.owner = &w;
        // A failed ASSERT leaves just Link(); the test body goes on.
        ASSERT_TRUE(CommCliAddPending(w.pending));
    }
};

TEST_F(CommPendingTest, EachPollGetsTheSecondsAndTheDoneOnesAreUnlinked) {
    Waiter once = MakeWaiter(1), thrice = MakeWaiter(3);
    Link(once);
    Link(thrice);
    CommCliPollPending(0.25f);
    EXPECT_EQ(CommCliPendingCount(), 1u);
    CommCliPollPending(0.5f);
    CommCliPollPending(1);
    EXPECT_EQ(CommCliPendingCount(), 0u);
    EXPECT_FLOAT_EQ(once.seconds, 0.25f);
    // 0.25 + 0.5 + 1 = 1.75 over three polls, while the other object was dropped after the first
    // 0.25.
    EXPECT_FLOAT_EQ(thrice.seconds, 1.75f);
    CommCliPollPending(1); // nothing left to poll
    EXPECT_FLOAT_EQ(thrice.seconds, 1.75f);
}

// An object its owner unlinks is never polled again, also when that
// happens during the poll of another.
TEST_F(CommPendingTest, AnObjectUnlinkedDuringAPollIsNotPolled) {
    Waiter first = MakeWaiter(5), second = MakeWaiter(5), kept = MakeWaiter(5);
    first.unlinks = &second;
    Link(first);
    Link(second);
    Link(kept);
    CommCliPollPending(1);
    // The first object's poll unlinked the second before its turn came, and the walk still went on
    // to the third.
    EXPECT_EQ(second.seconds, 0);
    EXPECT_EQ(kept.seconds, 1);
    EXPECT_EQ(CommCliPendingCount(), 2u);
    CommCliRemovePending(kept.pending);
    CommCliPollPending(1);
    EXPECT_EQ(kept.seconds, 1);
}

TEST_F(CommPendingTest, TheListIsBoundedAndRefusesDoublesAndNoPoll) {
    // Sized once and not grown afterwards, since Link() stores the address of an element.
    std::vector<Waiter> waiters(COMM_PENDING_MAX + 1, MakeWaiter(1));
    for (unsigned i = 0; i < COMM_PENDING_MAX; ++i)
        Link(waiters[i]);
    waiters.back().pending.owner = &waiters.back();
    EXPECT_FALSE(CommCliAddPending(waiters.back().pending));
    // Frees one place, so that the two refusals below come from the double link and the null poll
    // and not from a full list.
    CommCliRemovePending(waiters[0].pending);
    EXPECT_FALSE(CommCliAddPending(waiters[1].pending)) << "linked already";
    CommPending none = { nullptr, nullptr };
    EXPECT_FALSE(CommCliAddPending(none));
    EXPECT_EQ(CommCliPendingCount(), COMM_PENDING_MAX - 1);
    CommCliFree();
    EXPECT_EQ(CommCliPendingCount(), 0u);
}

} // namespace
