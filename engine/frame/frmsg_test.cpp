// Messages, notifications and broadcasts.
#include "engine/frame/frtest.h"

using namespace frtest;

namespace {

using Seqs = std::vector<std::string>;

class FrameMessages : public FrameTest {};

TEST_F(FrameMessages, PrivateMessagesOnlyAndTheirRecords) {
    FrameId id = Make(D);
    EXPECT_EQ(AssertionOf([&] { FrameSendMessage(id, FRAME_MSG_EX - 1, nullptr, nullptr); }), "msgId >= FRAME_MSG_EX");
    EXPECT_EQ(AssertionOf([&] { FrameSendMessage(0, FRAME_MSG_EX, nullptr, nullptr); }), "frameId");
    EXPECT_EQ(AssertionOf([&] { FrameSendTextMessage(id, FRAME_MSG_EX, nullptr, 0, nullptr, 0, 0, 0, nullptr, nullptr); }), "text");
    static FrameTextMsg s_text;
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void * msg, void *, int32_t * answer) {
        if (hdr.msgId != 80)
            return false;
        s_text = *static_cast<FrameTextMsg *>(msg);
        *answer = 17;
        return true;
    };
    float rect[4] = { 1, 2, 3, 4 };
    EXPECT_EQ(FrameSendTextMessage(id, 80, L"abc", 3, rect, 5, 6, 7, nullptr, nullptr), 17);
    EXPECT_STREQ(s_text.text, L"abc");
    EXPECT_EQ(s_text.chars, 3);
    EXPECT_EQ(s_text.rect[3], 4.0f);
    EXPECT_EQ(s_text.words[2], 7u);
}

TEST_F(FrameMessages, AFrameWithoutReadyClassesAnswersZero) {
    // The root has no classes.
    EXPECT_EQ(FrameSendMessage(m_root, 100, nullptr, nullptr), 0);
    FrameId id = Make(D);
    FrameSetClass(id, 0, nullptr, 0);
    EXPECT_EQ(FrameSendMessage(id, 100, nullptr, nullptr), 0);
    // A frame made without a procedure has no classes at all.
    FrameId bare = FrameCreate(id, 0, 4, nullptr, nullptr, nullptr);
    EXPECT_TRUE(FrameIsValid(bare));
    EXPECT_EQ(FrameSendMessage(bare, 100, nullptr, nullptr), 0);
    EXPECT_EQ(FrameGetChild(id, 4), bare);
}

TEST_F(FrameMessages, NotificationsReachTheFrameThenItsParent) {
    FrameId parent = Make(E);
    FrameId child = Make(D, parent, 0, 33);
    // The child marks notification 6 handled, not 7.
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        if (hdr.msgId == FRAME_MSG_NOTIFY && static_cast<FrameNotify *>(msg)->notifyId == 6)
            *static_cast<uint32_t *>(result) = 1;
        return false;
    };
    static FrameNotify s_seen;
    ScriptOf<4>().hook = [] (const FrameMsgHdr & hdr, void * msg, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY)
            s_seen = *static_cast<FrameNotify *>(msg);
        return false;
    };
    Log().clear();
    int param;
    FrameNotifyParent(child, 6, 1, &param);
    EXPECT_EQ(Seq(), (Seqs{ "D47" }));
    Log().clear();
    FrameNotifyParent(child, 7, 2, &param);
    EXPECT_EQ(Seq(), (Seqs{ "D47", "E46" }));
    EXPECT_EQ(s_seen.frameId, child);
    EXPECT_EQ(s_seen.childId, 33);
    EXPECT_EQ(s_seen.notifyId, 7u);
    EXPECT_EQ(s_seen.value, 2u);
    EXPECT_EQ(s_seen.param, &param);
    EXPECT_EQ(AssertionOf([&] { FrameNotifyParent(child, FRAME_NOTIFY_EX - 1, 0, nullptr); }), "notifyId >= FRAME_NOTIFY_EX");
    EXPECT_EQ(AssertionOf([&] { FrameNotifyParent(0, FRAME_NOTIFY_EX, 0, nullptr); }), "childId");
}

TEST_F(FrameMessages, TheRootsChildrenNotifyNobodyAndTheRootItselfNothing) {
    FrameId top = Make(D);
    Log().clear();
    FrameNotifyParent(top, 6, 0, nullptr);
    EXPECT_EQ(Seq(), (Seqs{ "D47" }));
    // The root has no parent: not even its own classes hear of it.
    FrameAddClass(m_root, E, 0);
    Log().clear();
    FrameNotifyParent(m_root, 6, 0, nullptr);
    EXPECT_EQ(Seq(), (Seqs{}));
}

TEST_F(FrameMessages, AFrameDestroyedByItsOwnNotifyHandlerIsNotPassedOn) {
    FrameId parent = Make(E);
    FrameId child = Make(D, parent);
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId == FRAME_MSG_NOTIFY)
            FrameDestroy(hdr.frameId);
        return false;
    };
    Log().clear();
    FrameNotifyParent(child, 6, 0, nullptr);
    EXPECT_FALSE(FrameIsValid(child));
    // Neither notification 6 nor the destruction's own 3, which the same
    // handler ends, reaches the parent.
    EXPECT_EQ(Seq({ FRAME_MSG_CHILD_NOTIFY }), (Seqs{}));
}

// Broadcasts.

class FrameBroadcasts : public FrameTest {
protected:
    static constexpr uint32_t MSG = FRAME_MSG_INTERFACE + 1;
};

// Frames of procedure D named by their user data in the log.
std::vector<uint32_t> & Receivers () {
    static std::vector<uint32_t> s_receivers;
    return s_receivers;
}

std::function<void(FrameId)> & OnReceive () {
    static std::function<void(FrameId)> s_on;
    return s_on;
}

TEST_F(FrameBroadcasts, SubscribersInOrderAndChangesDuringADelivery) {
    Receivers().clear();
    OnReceive() = nullptr;
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void *, void *, int32_t *) {
        if (hdr.msgId == MSG) {
            Receivers().push_back(FrameGetUserData(hdr.frameId));
            if (OnReceive())
                OnReceive()(hdr.frameId);
        }
        return false;
    };
    FrameId f[4];
    for (uint32_t i = 0; i < 4; ++i) {
        f[i] = Make(D);
        FrameSetUserData(f[i], 'A' + i);
    }
    FrameSubscribe(f[0], MSG);
    FrameSubscribe(f[1], MSG);
    FrameSubscribe(f[2], MSG);
    FrameSubscribe(f[0], MSG); // one node, one delivery
    FrameBroadcast(MSG, nullptr, nullptr);
    EXPECT_EQ(Receivers(), (std::vector<uint32_t>{ 'A', 'B', 'C' }));

    // B unsubscribes C and subscribes D: C is not called, D only next time.
    Receivers().clear();
    OnReceive() = [&] (FrameId id) {
        if (id == f[1]) {
            FrameUnsubscribe(f[2], MSG);
            FrameSubscribe(f[3], MSG);
        }
    };
    FrameBroadcast(MSG, nullptr, nullptr);
    EXPECT_EQ(Receivers(), (std::vector<uint32_t>{ 'A', 'B' }));
    Receivers().clear();
    OnReceive() = nullptr;
    FrameBroadcast(MSG, nullptr, nullptr);
    EXPECT_EQ(Receivers(), (std::vector<uint32_t>{ 'A', 'B', 'D' }));

    // A nested broadcast from B reaches those already called, then the
    // outer delivery goes on.
    Receivers().clear();
    static bool s_nested;
    s_nested = false;
    OnReceive() = [&] (FrameId id) {
        if (id == f[1] && !s_nested) {
            s_nested = true;
            FrameBroadcast(MSG, nullptr, nullptr);
        }
    };
    FrameBroadcast(MSG, nullptr, nullptr);
    EXPECT_EQ(Receivers(), (std::vector<uint32_t>{ 'A', 'B', 'A', 'B', 'D' }));
    OnReceive() = nullptr;

    // The order is unchanged afterwards; a destroyed subscriber is gone
    // from every list.
    FrameSubscribe(f[1], MSG + 1);
    FrameDestroy(f[1]);
    Receivers().clear();
    FrameBroadcast(MSG, nullptr, nullptr);
    FrameBroadcast(MSG + 1, nullptr, nullptr);
    EXPECT_EQ(Receivers(), (std::vector<uint32_t>{ 'A', 'D' }));
}

TEST_F(FrameBroadcasts, EverySubscriberSeesTheSameRecordAndResult) {
    ScriptOf<3>().hook = [] (const FrameMsgHdr & hdr, void * msg, void * result, int32_t *) {
        if (hdr.msgId == MSG) {
            ++*static_cast<int *>(msg);
            *static_cast<int *>(result) = *static_cast<int *>(msg);
        }
        return false;
    };
    FrameSubscribe(Make(D), MSG);
    FrameSubscribe(Make(D), MSG);
    int record = 0, result = 0;
    FrameBroadcast(MSG, &record, &result);
    EXPECT_EQ(record, 2);
    EXPECT_EQ(result, 2);
}

TEST_F(FrameBroadcasts, EmptyAndUnknownIdsAndBuiltInIds) {
    FrameId id = Make(D);
    FrameSubscribe(id, MSG);
    FrameUnsubscribe(id, MSG);
    FrameUnsubscribe(id, MSG + 5); // never subscribed
    Log().clear();
    FrameBroadcast(MSG, nullptr, nullptr);
    FrameBroadcast(MSG + 9, nullptr, nullptr);
    EXPECT_EQ(Seq(), (Seqs{}));
    EXPECT_EQ(AssertionOf([] { FrameBroadcast(FRAME_MSG_TICK, nullptr, nullptr); }), "msgId >= FRAME_MSG_EX");
    EXPECT_EQ(AssertionOf([] { FrameSubscribe(0, MSG); }), "frameId");
    // The frame system's own broadcasts reach subscribers of built-in ids.
    FrameSubscribe(id, FRAME_MSG_TICK);
    Log().clear();
    CMsg::Broadcast(FRAME_MSG_TICK, nullptr, nullptr);
    EXPECT_EQ(Seq(), (Seqs{ "D61" }));
}

} // namespace
