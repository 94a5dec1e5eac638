// Frame queues: one item shown across all queues, the highest kind first,
// the sequence's wrap, hurrying, removal, and items that end themselves.
#include "zq/ui/ui.h"
#include "zq/ui/uitest.h"

#include <utility>
#include <vector>

namespace {

using Interface = uitest::RootInterface;

// What each item heard: {item, message}.
std::vector<std::pair<FrameId, uint32_t>> s_heard;
// Broadcasts of UI_MSG_FRAME_QUEUE_ACTIVE that ListenerProc received, by their value.
unsigned s_activeOn, s_activeOff;

// The create parameter of a test item.
struct ItemBehaviour {
    // Sends DONE from inside FRAME_MSG_CREATE, before Add has put the item in its queue.
    bool doneWhileCreating;
    bool fadesOnHide; // answers 0 to the hide flag
};

// Logs the show, hurry and hide messages and acts on its ItemBehaviour, which may be null. Only
// the pointer is kept in *hdr.param, so the behaviour must still exist when a hide message comes.
int32_t ItemProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CREATE: {
            const ItemBehaviour * behaviour = static_cast<const ItemBehaviour *>(*static_cast<void **>(msg));
            *hdr.param = const_cast<ItemBehaviour *>(behaviour);
            if (behaviour && behaviour->doneWhileCreating)
                FrameNotifyParent(hdr.frameId, UI_FRAME_QUEUE_NOTIFY_DONE, 0, nullptr);
            break;
        }
        case UI_FRAME_QUEUE_ITEM_SHOW:
        case UI_FRAME_QUEUE_ITEM_HURRY:
            s_heard.push_back({ hdr.frameId, hdr.msgId });
            return 0;
        case UI_FRAME_QUEUE_ITEM_HIDE: {
            s_heard.push_back({ hdr.frameId, hdr.msgId });
            const ItemBehaviour * behaviour = static_cast<const ItemBehaviour *>(*hdr.param);
            // RemoveCode then leaves the frame alone instead of destroying it.
            if (behaviour && behaviour->fadesOnHide)
                *static_cast<uint32_t *>(msg) = 0;
            return 0;
        }
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_FRAME_QUEUE_ACTIVE);
    if (hdr.msgId == UI_MSG_FRAME_QUEUE_ACTIVE) {
        // The conditional yields the counter itself, so the increment lands on the chosen one.
        ++(static_cast<UiMsgFrameQueueActive *>(msg)->active ? s_activeOn : s_activeOff);
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// Each test builds its queues under m_parent, whose ListenerProc counts the broadcasts, and runs
// its steps inside In. The log, the counters and the next number start afresh in SetUp, so the
// numbers in a test can be counted from 0.
class FrameQueue : public Interface {
protected:
    FrameId m_parent = 0;

    void SetUp () override {
        Interface::SetUp();
        s_heard.clear();
        s_activeOn = s_activeOff = 0;
        In([&] {
            m_parent = FrameCreate(UiGetRootFrame(), 0, 20, ListenerProc, nullptr, L"Queues");
            UiFrameQueueSetNextSequence(0);
        });
    }

    // The kind travels as the pointer's value, as UiFrameQueueProc reads it.
    FrameId Queue (int32_t childId, uintptr_t kind, uint32_t style = 0) {
        return FrameCreate(m_parent, style, childId, UiFrameQueueProc, reinterpret_cast<void *>(kind), nullptr);
    }

    static FrameId Add (FrameId queue, uint32_t code, const ItemBehaviour * behaviour = nullptr) {
        UiFrameQueueAdd add{ 0, code, ItemProc, const_cast<ItemBehaviour *>(behaviour) };
        FrameId item = 0;
        FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &add, &item);
        return item;
    }

    static uint32_t Ask (FrameId item, uint32_t notifyId) {
        // 99 is no valid answer, so a question left unanswered fails the comparison with 0 or 1.
        uint32_t answer = 99;
        FrameNotifyParent(item, notifyId, 0, &answer);
        return answer;
    }

    // Empties the log as it returns it, so each check sees only what came since the last call; a
    // bare call discards the messages of the setup.
    static std::vector<std::pair<FrameId, uint32_t>> Heard () {
        auto heard = s_heard;
        s_heard.clear();
        return heard;
    }
    using Heard_t = std::vector<std::pair<FrameId, uint32_t>>;
};

TEST_F(FrameQueue, OneItemShownAndTheHighestKindFirst) {
    In([&] {
        const FrameId low = Queue(1, 0);
        const FrameId high = Queue(2, 2);
        // a1, b1 and a2 get the numbers 0, 1 and 2; a1 shows at once because nothing else is on
        // show.
        const FrameId a1 = Add(low, 1);
        EXPECT_EQ(Heard(), (Heard_t{ { a1, UI_FRAME_QUEUE_ITEM_SHOW } }));
        EXPECT_TRUE(FrameIsShown(a1));
        EXPECT_EQ(s_activeOn, 1u);
        const FrameId b1 = Add(high, 1);
        const FrameId a2 = Add(low, 2); // hurries a1, its queue's shown item
        EXPECT_EQ(Heard(), (Heard_t{ { a1, UI_FRAME_QUEUE_ITEM_HURRY } }));
        EXPECT_FALSE(FrameIsShown(b1));
        EXPECT_EQ(Ask(a1, UI_FRAME_QUEUE_NOTIFY_IS_SHOWN), 1u);
        EXPECT_EQ(Ask(b1, UI_FRAME_QUEUE_NOTIFY_IS_SHOWN), 0u);
        // low holds a1, a2, and a2 has a number; behind a2 there is nothing.
        EXPECT_EQ(Ask(a1, UI_FRAME_QUEUE_NOTIFY_WAITING_AFTER), 1u);
        EXPECT_EQ(Ask(a2, UI_FRAME_QUEUE_NOTIFY_WAITING_AFTER), 0u);

        // a2 waited longer, but b1's queue is of the higher kind.
        FrameNotifyParent(a1, UI_FRAME_QUEUE_NOTIFY_DONE, 0, nullptr);
        EXPECT_FALSE(FrameIsShown(a1));
        EXPECT_EQ(Heard(), (Heard_t{ { b1, UI_FRAME_QUEUE_ITEM_SHOW } }));
        // An item fading out leaves the stage to the next at once.
        FrameNotifyParent(b1, UI_FRAME_QUEUE_NOTIFY_FADING, 0, nullptr);
        // FADING does not hide the frame, so b1 is still visible while a2 is shown.
        EXPECT_TRUE(FrameIsShown(b1));
        EXPECT_EQ(Heard(), (Heard_t{ { a2, UI_FRAME_QUEUE_ITEM_SHOW } }));
        FrameNotifyParent(a2, UI_FRAME_QUEUE_NOTIFY_DONE, 0, nullptr);
        // All three items have finished and lost their numbers, so ShowNext finds none.
        EXPECT_EQ(Heard(), Heard_t{});

        // Queued again, the finished a1 shows at once; the shown one is
        // not queued again.
        FrameNotifyParent(a1, UI_FRAME_QUEUE_NOTIFY_AGAIN, 0, nullptr);
        FrameNotifyParent(a1, UI_FRAME_QUEUE_NOTIFY_AGAIN, 0, nullptr);
        EXPECT_EQ(Heard(), (Heard_t{ { a1, UI_FRAME_QUEUE_ITEM_SHOW } }));
        uint32_t code = 1;
        FrameId found = 0;
        FrameSendMessage(low, UI_FRAME_QUEUE_MSG_FIND, &code, &found);
        // a1 was moved within its queue several times; the code still finds it.
        EXPECT_EQ(found, a1);
        code = 7;
        FrameSendMessage(low, UI_FRAME_QUEUE_MSG_FIND, &code, &found);
        EXPECT_EQ(found, 0u);
    });
}

TEST_F(FrameQueue, TheSequenceWrapsPastMinusTwoToZero) {
    In([&] {
        // Equal kinds in separate queues, so only the numbers decide: in one queue the position
        // would.
        const FrameId first = Queue(1, 1);
        const FrameId second = Queue(2, 1);
        const FrameId third = Queue(3, 1);
        const FrameId shown = Add(first, 1);
        UiFrameQueueSetNextSequence(0xfffffffe);
        const FrameId older = Add(second, 1); // 0xfffffffe
        const FrameId newer = Add(third, 1); // 0, never 0xffffffff
        Heard();
        // Compared unsigned, the wrapped number goes first.
        FrameNotifyParent(shown, UI_FRAME_QUEUE_NOTIFY_DONE, 0, nullptr);
        EXPECT_EQ(Heard(), (Heard_t{ { newer, UI_FRAME_QUEUE_ITEM_SHOW } }));
        FrameNotifyParent(newer, UI_FRAME_QUEUE_NOTIFY_DONE, 0, nullptr);
        EXPECT_EQ(Heard(), (Heard_t{ { older, UI_FRAME_QUEUE_ITEM_SHOW } }));
    });
}

TEST_F(FrameQueue, RemovingShownAndWaitingItems) {
    In([&] {
        const ItemBehaviour fades{ false, true };
        const FrameId queue = Queue(1, 0);
        const FrameId fading = Add(queue, 1, &fades);
        const FrameId plain = Add(queue, 2);
        const FrameId waiting = Add(queue, 3);
        // Drops the first show and the two hurries that adding plain and waiting caused.
        Heard();
        uint32_t code = 3; // waiting: destroyed
        FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_REMOVE, &code, nullptr);
        EXPECT_FALSE(FrameIsValid(waiting));
        code = 1; // shown, fades itself: stays until it says so
        FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_REMOVE, &code, nullptr);
        // The waiting item was destroyed without a hide message: RemoveCode asks only the shown
        // item.
        EXPECT_EQ(Heard(), (Heard_t{ { fading, UI_FRAME_QUEUE_ITEM_HIDE } }));
        EXPECT_TRUE(FrameIsValid(fading));
        FrameNotifyParent(fading, UI_FRAME_QUEUE_NOTIFY_FADING, 0, nullptr);
        EXPECT_EQ(Heard(), (Heard_t{ { plain, UI_FRAME_QUEUE_ITEM_SHOW } }));
        code = 2; // shown, leaves the hide flag: destroyed at once
        FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_REMOVE, &code, nullptr);
        EXPECT_FALSE(FrameIsValid(plain));
        EXPECT_EQ(Heard(), (Heard_t{ { plain, UI_FRAME_QUEUE_ITEM_HIDE } }));
        // Only the destruction of plain while shown sends 0: FADING sends none, and the item with
        // code 3 was never shown.
        EXPECT_EQ(s_activeOff, 1u);
    });
}

TEST_F(FrameQueue, ItemsThatEndThemselves) {
    In([&] {
        const ItemBehaviour done{ true, false };
        const FrameId queue = Queue(1, 0, UI_FRAME_QUEUE_STYLE_TRANSIENT);
        // Its DONE takes the s_creating path of OnNotify, so Add stores it without a number and
        // still returns its frame.
        const FrameId early = Add(queue, 1, &done);
        EXPECT_NE(early, 0u);
        EXPECT_EQ(Heard(), Heard_t{}); // finished in its creation: never shown
        // early holds the first place but is not on show, so this one shows at once.
        const FrameId shown = Add(queue, 2);
        const FrameId next = Add(queue, 3);
        Heard();
        // A destroyed shown item counts as finished: the next one shows.
        FrameDestroy(shown);
        EXPECT_EQ(Heard(), (Heard_t{ { next, UI_FRAME_QUEUE_ITEM_SHOW } }));
        // next is still in the queue, so the count falls to 1 and the queue stays.
        FrameDestroy(early);
        EXPECT_TRUE(FrameIsValid(queue));
        // The transient queue goes with its last item.
        FrameDestroy(next);
        EXPECT_FALSE(FrameIsValid(queue));
    });
}

TEST_F(FrameQueue, AFullQueueRefusesItems) {
    In([&] {
        const FrameId queue = Queue(1, 0);
        // The first item is shown and the others wait; all of them take up places.
        for (uint32_t code = 0; code < UI_FRAME_QUEUE_ITEMS_MAX; ++code)
            ASSERT_NE(Add(queue, code + 1), 0u);
        EXPECT_EQ(Add(queue, 1000), 0u);
        // No procedure is given. item starts at 1, so the 0 below was written by the answer to
        // ADD.
        UiFrameQueueAdd none{ 0, 5, nullptr, nullptr };
        FrameId item = 1;
        FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &none, &item);
        EXPECT_EQ(item, 0u);
    });
}

} // namespace
