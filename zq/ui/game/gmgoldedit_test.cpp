// The gold entry: typed platinum and gold, the spinners, the limits from
// the gold carried and stored, and what the parent is told.
#include "zq/ui/game/gmgoldedit.h"
#include "zq/ui/uitest.h"

#include "engine/controls/ctl.h"
#include "engine/event/event.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/ui.h"

#include <string>
#include <vector>

namespace {

// Runs a real gold entry below a parent frame that records what it is told, and compares the
// entry's value, maximum, box texts and notifications with worked amounts. The fixture creates the
// parent for each test, and Open puts an entry below it in place of the one before. The record is
// a static list that outlives a test, so SetUp and Open empty it. The carried and stored gold is
// shared state too, and goes back to 0 when a test ends.
std::vector<std::pair<uint32_t, uint32_t>> & Told () {
    static std::vector<std::pair<uint32_t, uint32_t>> s_told;
    return s_told;
}

// Records only notifications from FRAME_NOTIFY_EX upward, so lower ids do not disturb the
// comparisons, then handles every message in the default way.
int32_t ParentProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg) {
        const auto * n = static_cast<const FrameNotify *>(msg);
        if (n->notifyId >= FRAME_NOTIFY_EX)
            Told().push_back({ n->notifyId, n->value });
    }
    return FrameDefProc(hdr, msg, result);
}

// Has the same name as the entry's state struct in gmgoldedit.cpp; both stand in unnamed
// namespaces, so they do not collide.
class GoldEdit : public uitest::RootInterface {
protected:
    FrameId m_parent = 0, m_edit = 0;
    void SetUp () override {
        uitest::RootInterface::SetUp();
        Told().clear();
        In([&] { m_parent = FrameCreate(UiGetRootFrame(), 0, 320, ParentProc, nullptr, nullptr); });
    }
    void TearDown () override {
        In([&] {
            FrameDestroy(m_parent);
            ItemCliSetGold(0);
            ItemCliSetStorageGold(0);
        });
        uitest::RootInterface::TearDown();
    }
    // Creates an entry with the given style bits. The list is emptied after the creation, because
    // a styled entry already reports its first maximum there and the tests count only what
    // follows.
    void Open (uint32_t style) {
        In([&] {
            if (m_edit)
                FrameDestroy(m_edit);
            m_edit = FrameCreate(m_parent, style, 1, GmGoldEditProc, nullptr, nullptr);
        });
        Told().clear();
    }
    void Send (uint32_t msgId, uint32_t value) {
        In([&] { FrameSendMessage(m_edit, msgId, (void *)(uintptr_t)value, nullptr); });
    }
    uint32_t Get (uint32_t msgId) {
        // The entry writes its answer over this mark; if the mark comes back, the message was not
        // answered.
        uint32_t value = 0xdeadbeef;
        In([&] { FrameSendMessage(m_edit, msgId, nullptr, &value); });
        return value;
    }
    std::wstring Box (int32_t child) {
        wchar_t text[32] = {};
        In([&] { CtlEditGetText(FrameGetChild(m_edit, child), 32, text); });
        return text;
    }
    // Replaces the whole text and raises the change notification itself, so the entry sees one
    // finished number and not each key.
    void Type (int32_t child, const wchar_t text[]) {
        In([&] {
            const FrameId box = FrameGetChild(m_edit, child);
            CtlEditSetText(box, text);
            FrameNotifyParent(box, CTL_EDIT_NOTIFY_CHANGED, 0, nullptr);
        });
    }
    // The player's keys into a box with the focus, its cursor at the end
    // of the text (where a click right of the number leaves it).
    void Keys (int32_t child, const wchar_t typed[]) {
        In([&] {
            const FrameId box = FrameGetChild(m_edit, child);
            FrameSetFocus(box);
            const unsigned end = CtlEditGetTextLength(box);
            CtlEditSetSelection(box, end, end);
            for (const wchar_t * c = typed; *c; ++c) {
                // The key code is the same for each character; what is typed travels in the
                // character event alone.
                const EventKey down = { 50, 0, 0 }, ch = { (uint32_t)*c, 0, 0 };
                EventRaise(m_context, EVENT_KEY_DOWN, sizeof(down), &down, true, false);
                EventRaise(m_context, EVENT_CHAR, sizeof(ch), &ch, true, false);
                EventRaise(m_context, EVENT_KEY_UP, sizeof(down), &down, true, false);
            }
        });
    }
    void Spin (int32_t child, uint32_t code) {
        In([&] { FrameNotifyParent(FrameGetChild(m_edit, child), code, 0, nullptr); });
    }
};

TEST_F(GoldEdit, TypedPlatinumKeepsTheGoldPart) {
    Open(0);
    // Sent before the value, which the starting maximum of 0 would otherwise clamp to 0.
    Send(GM_GOLD_EDIT_MSG_SET_MAX, 50000);
    Send(GM_GOLD_EDIT_MSG_SET_VALUE, 3456);
    EXPECT_EQ(Box(GM_GOLD_EDIT_CHILD_EDIT_PLAT), L"3");
    EXPECT_EQ(Box(GM_GOLD_EDIT_CHILD_EDIT_GOLD), L"456");
    Told().clear();
    // 12 * 1000 plus the kept 456 gives 12456.
    Type(GM_GOLD_EDIT_CHILD_EDIT_PLAT, L"12");
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 12456u);
    ASSERT_FALSE(Told().empty());
    EXPECT_EQ(Told().back(), std::make_pair(GM_GOLD_EDIT_NOTIFY_VALUE, 12456u));
    Type(GM_GOLD_EDIT_CHILD_EDIT_GOLD, L"7");
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 12007u);
    // Past the maximum the boxes snap back to the value.
    Send(GM_GOLD_EDIT_MSG_SET_MAX, 20000);
    // 99 * 1000 + 7 = 99007 lies above 20000, so the entry is refused and not cut down to the
    // maximum.
    Type(GM_GOLD_EDIT_CHILD_EDIT_PLAT, L"99");
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 12007u);
    EXPECT_EQ(Box(GM_GOLD_EDIT_CHILD_EDIT_PLAT), L"12");
    EXPECT_EQ(Box(GM_GOLD_EDIT_CHILD_EDIT_GOLD), L"7");
    Type(GM_GOLD_EDIT_CHILD_EDIT_GOLD, L"999");
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 12999u);
}

// A box showing 0 takes the typed digits in place of the 0; a box emptied
// shows 0 again.
TEST_F(GoldEdit, TypedDigitsReplaceALoneZero) {
    Open(0);
    Send(GM_GOLD_EDIT_MSG_SET_MAX, 50000);
    EXPECT_EQ(Box(GM_GOLD_EDIT_CHILD_EDIT_GOLD), L"0");
    // The cursor stands behind the 0, so the first key makes the text 01, which the entry reads as
    // 1 and writes back as 1. The next keys then give 10 and 100.
    Keys(GM_GOLD_EDIT_CHILD_EDIT_GOLD, L"100");
    EXPECT_EQ(Box(GM_GOLD_EDIT_CHILD_EDIT_GOLD), L"100");
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 100u);
    Keys(GM_GOLD_EDIT_CHILD_EDIT_PLAT, L"25");
    EXPECT_EQ(Box(GM_GOLD_EDIT_CHILD_EDIT_PLAT), L"25");
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 25100u);
    // Empty text counts as 0, so the value drops from 25100 to 25000 while the platinum part
    // stays.
    Type(GM_GOLD_EDIT_CHILD_EDIT_GOLD, L"");
    EXPECT_EQ(Box(GM_GOLD_EDIT_CHILD_EDIT_GOLD), L"0");
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 25000u);
    Type(GM_GOLD_EDIT_CHILD_EDIT_GOLD, L"007");
    EXPECT_EQ(Box(GM_GOLD_EDIT_CHILD_EDIT_GOLD), L"7");
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 25007u);
}

TEST_F(GoldEdit, SpinnersStepWithinTheLimits) {
    Open(0);
    Send(GM_GOLD_EDIT_MSG_SET_MAX, 5000);
    Send(GM_GOLD_EDIT_MSG_SET_MIN, 100);
    Send(GM_GOLD_EDIT_MSG_SET_VALUE, 800);
    struct Case {
        int32_t spinner;
        uint32_t code;
        uint32_t value;
    };
    // The rows run in order, each from the value the one before left. The first tries 800 - 1000
    // and changes nothing, even though the minimum is 100.
    const Case cases[] = {
        { GM_GOLD_EDIT_CHILD_SPIN_PLAT, CTL_SCROLL_NOTIFY_NEXT, 800 }, // no step below 0
        { GM_GOLD_EDIT_CHILD_SPIN_PLAT, CTL_SCROLL_NOTIFY_PREV, 1800 },
        { GM_GOLD_EDIT_CHILD_SPIN_GOLD, CTL_SCROLL_NOTIFY_PREV, 1801 },
        { GM_GOLD_EDIT_CHILD_SPIN_GOLD, CTL_SCROLL_NOTIFY_NEXT, 1800 },
    };
    for (const Case & c : cases) {
        Spin(c.spinner, c.code);
        EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), c.value) << c.spinner << " " << c.code;
    }
    Send(GM_GOLD_EDIT_MSG_SET_VALUE, 0); // clamped to the minimum
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 100u);
    // 100 - 1 = 99 is not below 0, so this step does reach the clamp, which lifts it back to 100.
    Spin(GM_GOLD_EDIT_CHILD_SPIN_GOLD, CTL_SCROLL_NOTIFY_NEXT);
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 100u) << "the minimum holds";
    Send(GM_GOLD_EDIT_MSG_SET_TO_MAX, 0);
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 5000u);
    Spin(GM_GOLD_EDIT_CHILD_SPIN_PLAT, CTL_SCROLL_NOTIFY_PREV);
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 5000u) << "the maximum holds";
}

TEST_F(GoldEdit, LimitsFollowTheGold) {
    In([] {
        ItemCliSetGold(ITEM_GOLD_CHARACTER_MAX - 500);
        ItemCliSetStorageGold(300);
    });
    // The character has room for 500 and the storage holds 300, so 300 is the limit. With 2000
    // stored the room decides, and the limit becomes 500.
    Open(GM_GOLD_EDIT_STYLE_WITHDRAW);
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_MAX), 300u);
    In([] { ItemCliSetStorageGold(2000); });
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_MAX), 500u);
    EXPECT_EQ(Told().back(), std::make_pair(GM_GOLD_EDIT_NOTIFY_MAX, 500u));
    In([] { ItemCliSetGold(ITEM_GOLD_CHARACTER_MAX); });
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_MAX), 0u);

    // A full storage takes no deposit: the value falls to the minimum, and
    // the parent hears that the maximum is below it.
    In([] {
        ItemCliSetGold(4000);
        ItemCliSetStorageGold(ITEM_GOLD_STORAGE_MAX - 1000);
    });
    Open(GM_GOLD_EDIT_STYLE_DEPOSIT);
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_MAX), 1000u);
    Send(GM_GOLD_EDIT_MSG_SET_MIN, 5);
    // Raises the value to 1000 without a notification, so that the full storage below has a value
    // to push down.
    Send(GM_GOLD_EDIT_MSG_SET_TO_MAX, 0);
    Told().clear();
    In([] { ItemCliSetStorageGold(ITEM_GOLD_STORAGE_MAX); });
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_MAX), 0u);
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_VALUE), 5u);
    // The order is part of what is tested: the value after its clamp to the minimum 5, then the
    // new maximum 0, then the report that 0 is below 5.
    const std::vector<std::pair<uint32_t, uint32_t>> told = { { GM_GOLD_EDIT_NOTIFY_VALUE, 5 }, { GM_GOLD_EDIT_NOTIFY_MAX, 0 }, { GM_GOLD_EDIT_NOTIFY_MAX_BELOW_MIN, 0 } };
    EXPECT_EQ(Told(), told);

    // Unsubscribed, it no longer follows.
    Open(GM_GOLD_EDIT_STYLE_CARRIED);
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_MAX), 4000u);
    // A null word unsubscribes. The maximum then keeps the 4000 it had, although the character's
    // gold falls to 60.
    Send(GM_GOLD_EDIT_MSG_SUBSCRIBE, 0);
    In([] { ItemCliSetGold(60); });
    EXPECT_EQ(Get(GM_GOLD_EDIT_MSG_GET_MAX), 4000u);
    In([] {
        EXPECT_EQ(GmGoldGetDepositMax(), 0u);
        ItemCliSetStorageGold(0);
        EXPECT_EQ(GmGoldGetDepositMax(), 60u);
        EXPECT_EQ(GmGoldGetWithdrawMax(), 0u);
    });
}

} // namespace
