// The trade window and its carts: the carts alone under a recording owner,
// the window with the trade client and the loopback game server.
#include "zq/ui/game/gmtrade.h"
#include "zq/ui/game/gmtradecart.h"

#include "zq/ui/game/controls/itemctl.h"
#include "zq/ui/game/gmgoldedit.h"
#include "zq/ui/game/gmhud.h"
#include "zq/ui/game/gmitemsplit.h"
#include "zq/ui/game/vendor/vendortest.h"

#include "engine/dialog/dlg.h"
#include "engine/frame/frtext.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/comm/comm.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/trade/cli/tradecli.h"
#include "zq/ui/controls/uictl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vendortest;

// HOST is the owner's child id under the root frame. Window and the tear-downs look the owner up
// by it, so a case that builds a second owner has to destroy the first one before.
constexpr int32_t HOST = 43;
// HostProc compares child ids with CART to decide whether a notification carries an item and
// quantity record. The trade window is created as child 1, so the two kinds of source cannot be
// confused.
constexpr int32_t CART = 5;
constexpr unsigned BAG_SLOT = 1;
constexpr unsigned BAG_ITEM = 900;
constexpr uint32_t PARTNER = 12;

// One notification as the owner saw it. The values are copied out because the cart's record is a
// local array that is gone once the notification returns. For senders other than the cart, item
// holds the notification's value and quantity stays 0, so the window's ended notice reads { 1,
// GM_TRADE_NOTIFY_ENDED, 0, 0 }.
struct Told {
    int32_t child;
    uint32_t notifyId;
    uint32_t item;
    uint32_t quantity;
    bool operator== (const Told &) const = default;
};
// Shared by the fixtures and filled by HostProc. Both SetUp methods empty it, and a test empties
// it again after its preparation when it wants to compare just what the next step tells.
std::vector<Told> s_told;
// The lines the trade posted to the chat, as the chat gets them.
std::vector<std::wstring> s_chat;

// The recording owner of a cart or a trade window. It stores what its children tell it in s_told
// and the trade's chat lines in s_chat, and hands the remaining messages to FrameDefProc.
int32_t HostProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_CHAT_TEXT);
    if (hdr.msgId == UI_MSG_CHAT_TEXT && msg) {
        // The owner subscribes to chat text when it is created, so a line posted before a host
        // exists is not recorded. Lines of other channels are swallowed without being stored, and
        // a null text is kept as an empty string so that the number of lines still counts.
        const auto & line = *static_cast<const UiMsgChatText *>(msg);
        if (line.channel == GM_TRADE_CHAT_CHANNEL)
            s_chat.push_back(line.text ? line.text : L"");
        return 0;
    }
    // The frame system's own notifications (below 6) are not recorded.
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && msg && static_cast<const FrameNotify *>(msg)->notifyId >= 6) {
        const auto & n = *static_cast<const FrameNotify *>(msg);
        // The parameter is read as two words for the cart alone, because other children may pass
        // something else there. A cart notification without a parameter falls back to its value
        // and a quantity of 0.
        const auto * r = static_cast<const uint32_t *>(n.param);
        if (n.childId == CART)
            s_told.push_back({ n.childId, n.notifyId, r ? r[0] : n.value, r ? r[1] : 0 });
        else
            s_told.push_back({ n.childId, n.notifyId, n.value, 0 });
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

// The chat's line that the trade ended.
std::wstring EndedLine () {
    // The expected line is encoded from the same text id and run through the same name lookup
    // instead of being spelled out here, so a change of wording does not break the comparisons.
    // The tests call this inside In, like other client calls.
    const wchar_t * plain = TextEncodePlain(TextEncode(GM_TRADE_TEXT_ENDED), 13, 15, CharCliPlayerGetName);
    return plain ? plain : L"";
}

// Slots are children of the frame list inside the cart, so they are reached by asking that list
// for the frame at an index. The index travels as the message pointer itself, and the result stays
// 0 if nothing answers.
FrameId Slot (FrameId cart, unsigned index) {
    FrameId slot = 0;
    FrameSendMessage(FrameGetChild(cart, GM_TRADE_CART_CHILD_SLOTS), CTL_FRAMELIST_MSG_GET_ITEM_FRAME, reinterpret_cast<void *>((uintptr_t)index), &slot);
    return slot;
}
// Reads one number from the item control in a slot. The word starts at 0, so a slot that does not
// answer looks the same as an empty one.
uint32_t SlotWord (FrameId cart, unsigned index, uint32_t msgId) {
    uint32_t word = 0;
    FrameSendMessage(Slot(cart, index), msgId, nullptr, &word);
    return word;
}
// The items of the cart's slots, and their counts, in slot order (empty
// slots as 0).
std::vector<uint32_t> Items (FrameId cart) {
    std::vector<uint32_t> items;
    // Walks the full capacity and not just the filled part, so comparing the result also proves
    // that the slots behind the last item are empty and that no gap was left between items.
    for (unsigned i = 0; i < GM_TRADE_CART_CAPACITY; ++i)
        items.push_back(SlotWord(cart, i, GM_CTL_ITEM_MSG_GET_ITEM));
    return items;
}
uint32_t Count (FrameId cart, unsigned index) {
    return SlotWord(cart, index, GM_CTL_ITEM_MSG_GET_COUNT);
}

// Builds the drag message that a slot receives. The item id is packed into the data pointer, and
// accept is where a slot writes its answer while the drag hovers. A plain drop leaves accept null.
FrameMsgDrag Drag (uint32_t code, uint32_t item, uint32_t * accept = nullptr) {
    return { 1, 1, code, reinterpret_cast<void *>((uintptr_t)item), accept, 0, 0 };
}
// Sends the drop straight to the slot, without a mouse operation before it. The index chooses
// which slot hears the drop, not where the item lands: the cart puts a new item into its first
// free slot.
void Drop (FrameId cart, unsigned index, uint32_t item, uint32_t code = MOUSE_OP_DRAG_ITEM) {
    FrameMsgDrag d = Drag(code, item);
    IFrameLookup(Slot(cart, index))->msg.Send(FRAME_MSG_DRAG_DROP, &d, nullptr);
}
// Asks with a hover message whether the slot would take the item, and changes nothing in the cart.
// A result of 0 is a refusal; the accepting value is the slot's own, so callers compare with 0.
uint32_t DropAnswer (FrameId cart, unsigned index, uint32_t item, uint32_t code = MOUSE_OP_DRAG_ITEM) {
    uint32_t accept = 0;
    FrameMsgDrag d = Drag(code, item, &accept);
    IFrameLookup(Slot(cart, index))->msg.Send(FRAME_MSG_DRAG_OVER, &d, nullptr);
    return accept;
}
void AddOther (FrameId cart, uint32_t item, uint32_t quantity) {
    // The word order is the one the cart reads: item first, then quantity. Items added this way
    // count as the other side's, so they pass a disabled cart and are not announced to the owner.
    uint32_t record[2] = { item, quantity };
    FrameSendMessage(cart, GM_TRADE_CART_MSG_ADD, record, nullptr);
}

// The player's items 1..n in a basic bag, quantity 1 unless given.
class Cart : public Vendor {
protected:
    void SetUp () override {
        Vendor::SetUp();
        s_told.clear();
        In([] {
            Bag(BAG_SLOT, BAG_ITEM);
            for (unsigned id = 1; id <= 9; ++id) {
                Item(id, 10);
                // Item n lies in place n - 1 of the bag. Item 9 is the one stack, with a quantity
                // of 5, so that dropping it raises the question for a count while items 1 to 8 go
                // straight into the cart.
                InBag(id, BAG_SLOT, id - 1, id == 9 ? 5 : 1);
            }
        });
    }
    void TearDown () override {
        In([] {
            // The lookup is guarded because a test may have destroyed its host already. The host
            // goes before the base fixture is torn down, while the client it relies on still
            // exists.
            if (const FrameId h = FrameGetChild(UiGetRootFrame(), HOST))
                FrameDestroy(h);
        });
        Vendor::TearDown();
    }
    // Creates the cart under a recording host, so that its notifications end up in s_told. The
    // style decides whether the cart starts disabled, as the other side's cart does.
    static FrameId MakeCart (uint32_t style = 0) {
        const FrameId host = FrameCreate(UiGetRootFrame(), 0, HOST, HostProc, nullptr, L"Host");
        return FrameCreate(host, style, CART, GmTradeCartProc, nullptr, L"Cart");
    }
    // Drops items 1 to n on slot 0 one after another. From the second on that slot is already
    // filled, yet the items line up behind each other because the cart appends. With n = 3 the row
    // reads 1, 2, 3.
    static void Fill (FrameId cart, unsigned n) {
        for (unsigned i = 1; i <= n; ++i)
            Drop(cart, 0, i);
    }
};

// Eight drops meet a capacity of seven. The eighth is ignored without a notification, so the owner
// hears exactly seven additions, in the order of the drops.
TEST_F(Cart, DropsFillTheSlotsInOrderUpToSeven) {
    In([] {
        const FrameId cart = MakeCart();
        Fill(cart, 8);
        EXPECT_EQ(Items(cart), (std::vector<uint32_t>{ 1, 2, 3, 4, 5, 6, 7 }));
        ASSERT_EQ(s_told.size(), 7u);
        for (unsigned i = 0; i < 7; ++i)
            EXPECT_EQ(s_told[i], (Told{ CART, GM_TRADE_CART_NOTIFY_ADDED, i + 1, 1 }));
    });
}

TEST_F(Cart, DropAcceptance) {
    In([] {
        ItemData noTrade = {};
        // The bit that the slots test to refuse an item that may not be traded. Item 8 is
        // otherwise an ordinary bag item, so its refusal can come from this flag alone.
        noTrade.flags = 0x100;
        ASSERT_TRUE(ItemCliSetData(8, noTrade));
        // This item is created but not put into a bag, so the check on its bag slot turns it away.
        Item(20, 0);
        const FrameId cart = MakeCart();
        Drop(cart, 0, 1);
        struct Case {
            const char * what;
            uint32_t item;
            uint32_t code;
            bool accepted;
        };
        // Item 1 is already in the cart when the cases run, which makes it the duplicate. Code 7
        // is the one a cart's slot uses for its own drags, so an item dragged out of a cart cannot
        // be dropped into a slot again.
        const Case cases[] = {
            { "an inventory item", 2, MOUSE_OP_DRAG_ITEM, true },
            { "an item already offered", 1, MOUSE_OP_DRAG_ITEM, false },
            { "an item that may not be traded", 8, MOUSE_OP_DRAG_ITEM, false },
            { "an item in no bag", 20, MOUSE_OP_DRAG_ITEM, false },
            { "a bag in use", BAG_ITEM, 6, false },
            { "another kind of drag", 2, 7, false },
        };
        for (const Case & c : cases)
            EXPECT_EQ(DropAnswer(cart, 1, c.item, c.code) != 0, c.accepted) << c.what;
        // Repeats the duplicate as a real drop, since hovering and dropping are separate messages
        // and both must refuse it.
        Drop(cart, 1, 1);
        EXPECT_EQ(Items(cart)[1], 0u) << "a duplicate drop";
    });
}

// A stack is not added at the drop: the cart opens the count dialog and the slot stays empty until
// the answer. Cancelling leaves no trace and tells the owner nothing.
TEST_F(Cart, AStackAsksForTheCount) {
    In([] {
        const FrameId cart = MakeCart();
        Drop(cart, 0, 9);
        const FrameId split = FrameGetChild(cart, GM_TRADE_CART_CHILD_SPLIT);
        ASSERT_TRUE(split);
        EXPECT_EQ(Items(cart)[0], 0u);
        Click(split, GM_ITEM_SPLIT_CHILD_CANCEL);
        EXPECT_FALSE(FrameGetChild(cart, GM_TRADE_CART_CHILD_SPLIT));
        EXPECT_EQ(Items(cart)[0], 0u);
        EXPECT_TRUE(s_told.empty());

        Drop(cart, 0, 9);
        Click(FrameGetChild(cart, GM_TRADE_CART_CHILD_SPLIT), GM_ITEM_SPLIT_CHILD_OK);
        EXPECT_EQ(Items(cart)[0], 9u);
        // The dialog is confirmed without touching its number, and one item of the five is
        // offered. The slot and the notification must both carry the answered count, not the size
        // of the stack.
        EXPECT_EQ(Count(cart, 0), 1u);
        EXPECT_EQ(s_told, (std::vector<Told>{ { CART, GM_TRADE_CART_NOTIFY_ADDED, 9, 1 } }));
    });
}

// The dialog stays open when the cart is disabled, so its answer can arrive too late. The drop was
// allowed at the time, which is why the cart has to check again when it adds the item.
TEST_F(Cart, ACountAnsweredAfterTheCartWasDisabledIsRefused) {
    In([] {
        const FrameId cart = MakeCart();
        Drop(cart, 0, 9);
        FrameSendMessage(cart, GM_TRADE_CART_MSG_SET_DISABLED, reinterpret_cast<void *>(1), nullptr);
        Click(FrameGetChild(cart, GM_TRADE_CART_CHILD_SPLIT), GM_ITEM_SPLIT_CHILD_OK);
        EXPECT_EQ(Items(cart)[0], 0u);
        EXPECT_TRUE(s_told.empty());
    });
}

// Three different messages can tell the cart that an item left. Each must empty the slot, tell the
// owner once and pull the later items forward, so that the filled slots stay next to each other.
TEST_F(Cart, LeavingItemsCloseTheGap) {
    struct Case {
        const char * what;
        // A plain function pointer, so the lambdas in the table may not capture anything; the item
        // comes in as the argument.
        void (*leave)(uint32_t item);
    };
    const Case cases[] = {
        { "removed from its bag", [] (uint32_t item) { ItemCliRemoveItem(item); } },
        { "updated without an inventory place",
            [] (uint32_t item) {
                ASSERT_TRUE(ItemCliMovePlace(item, { 0, ITEM_BAG_SLOTS, 0, ITEM_EQUIP_SLOTS, 1 }));
                // This message carries a pointer to the id, while the icon message below carries
                // the id in the pointer value itself. Mixing the two forms up would make the cart
                // read a wrong item or a wrong address.
                uint32_t id = item;
                FrameBroadcast(UI_MSG_ITEM_UPDATED, &id, nullptr);
            } },
        { "its icon arrived without an inventory place",
            [] (uint32_t item) {
                ASSERT_TRUE(ItemCliMovePlace(item, { 0, ITEM_BAG_SLOTS, 0, ITEM_EQUIP_SLOTS, 1 }));
                FrameBroadcast(UI_MSG_ITEM_ICON_READY, reinterpret_cast<void *>((uintptr_t)item), nullptr);
            } },
    };
    for (const Case & c : cases) {
        In([&] {
            s_told.clear();
            const FrameId cart = MakeCart();
            Fill(cart, 4);
            // The four additions made by Fill are dropped here, so the comparison below sees the
            // single clearing notification.
            s_told.clear();
            // Item 2 sits in slot 1 of { 1, 2, 3, 4 }. Once it leaves, 3 and 4 each move one slot
            // down and slot 3 becomes free, which is where the next drop must land.
            c.leave(2);
            EXPECT_EQ(Items(cart), (std::vector<uint32_t>{ 1, 3, 4, 0, 0, 0, 0 })) << c.what;
            EXPECT_EQ(s_told, (std::vector<Told>{ { CART, GM_TRADE_CART_NOTIFY_CLEARED, 2, 1 } })) << c.what;
            // The freed slot takes the next drop.
            Drop(cart, 0, 5);
            EXPECT_EQ(Items(cart)[3], 5u) << c.what;
            FrameDestroy(FrameGetChild(UiGetRootFrame(), HOST));
        });
        In([] {
            // Each case leaves item 2 without its place in the bag. Items 1 to 5 are set up afresh
            // so that the next case starts from the same inventory.
            for (unsigned id = 1; id <= 5; ++id) {
                Item(id, 10);
                InBag(id, BAG_SLOT, id - 1);
            }
        });
    }
}

// The counterpart of the leaving items: the same update message, but the item still has its
// inventory place, so the cart may redraw it and must not remove it.
TEST_F(Cart, AnUpdatedItemStillCarriedStays) {
    In([] {
        const FrameId cart = MakeCart();
        Fill(cart, 2);
        uint32_t id = 1;
        FrameBroadcast(UI_MSG_ITEM_UPDATED, &id, nullptr);
        EXPECT_EQ(Items(cart)[0], 1u);
    });
}

// Tries three ways of emptying a slot on a locked cart: an item gone from the bag, a double press
// and the clear message. They share one check in the cart, and the owner must hear nothing, since
// no slot changed.
TEST_F(Cart, LockedCartKeepsItsSlots) {
    In([] {
        const FrameId cart = MakeCart();
        Fill(cart, 3);
        s_told.clear();
        FrameSendMessage(cart, GM_TRADE_CART_MSG_SET_LOCKED, reinterpret_cast<void *>(1), nullptr);
        ItemCliRemoveItem(2);
        // The slot has to see this as button 0 with the double click bit set; a single press would
        // just prepare a drag and prove nothing here.
        FrameMsgMouse press = { 0, 1, 1, 1, 1, 1, 0 };
        IFrameLookup(Slot(cart, 0))->msg.Send(FRAME_MSG_MOUSE_DOWN, &press, nullptr);
        FrameSendMessage(cart, GM_TRADE_CART_MSG_CLEAR, nullptr, nullptr);
        EXPECT_EQ(Items(cart), (std::vector<uint32_t>{ 1, 2, 3, 0, 0, 0, 0 }));
        EXPECT_TRUE(s_told.empty());
    });
}

TEST_F(Cart, ADoublePressGivesTheItemBack) {
    In([] {
        const FrameId cart = MakeCart();
        Fill(cart, 3);
        s_told.clear();
        FrameMsgMouse press = { 0, 1, 1, 1, 1, 1, 0 };
        // The press goes to the middle slot, so the test also shows that the slot's index reaches
        // the cart and that item 3 moves up into slot 1.
        IFrameLookup(Slot(cart, 1))->msg.Send(FRAME_MSG_MOUSE_DOWN, &press, nullptr);
        EXPECT_EQ(Items(cart), (std::vector<uint32_t>{ 1, 3, 0, 0, 0, 0, 0 }));
        EXPECT_EQ(s_told, (std::vector<Told>{ { CART, GM_TRADE_CART_NOTIFY_CLEARED, 2, 1 } }));
        // A disabled cart ignores it.
        FrameSendMessage(cart, GM_TRADE_CART_MSG_SET_DISABLED, reinterpret_cast<void *>(1), nullptr);
        IFrameLookup(Slot(cart, 0))->msg.Send(FRAME_MSG_MOUSE_DOWN, &press, nullptr);
        EXPECT_EQ(Items(cart)[0], 1u);
    });
}

TEST_F(Cart, TheOtherSidesOffer) {
    In([] {
        const FrameId cart = MakeCart(GM_TRADE_CART_STYLE_DISABLED);
        // A disabled cart takes no drop.
        EXPECT_EQ(DropAnswer(cart, 0, 1), 0u);
        // The count is given by the other side, so no dialog opens even for three items.
        AddOther(cart, 31, 3);
        AddOther(cart, 32, 0); // a quantity of 0 asks nothing of this player
        AddOther(cart, 33, 1);
        EXPECT_FALSE(FrameGetChild(cart, GM_TRADE_CART_CHILD_SPLIT));
        EXPECT_EQ(Items(cart), (std::vector<uint32_t>{ 31, 32, 33, 0, 0, 0, 0 }));
        EXPECT_EQ(Count(cart, 0), 3u);
        // Item 32 came with 0 and is unknown to the item client here, so the cart falls back to a
        // count of 1 instead of showing an empty stack.
        EXPECT_EQ(Count(cart, 1), 1u);
        EXPECT_TRUE(s_told.empty()) << "the other side's items are not announced";
        // Emptying tells every filled slot once, and the cart takes a new
        // offer afterwards.
        FrameSendMessage(cart, GM_TRADE_CART_MSG_CLEAR, nullptr, nullptr);
        // The order is part of the expectation: the cart empties from the last slot down, so 33
        // comes first and 31 last. Item 31 reports its count of 3, read before its slot was wiped.
        EXPECT_EQ(s_told, (std::vector<Told>{ { CART, GM_TRADE_CART_NOTIFY_CLEARED, 33, 1 }, { CART, GM_TRADE_CART_NOTIFY_CLEARED, 32, 1 }, { CART, GM_TRADE_CART_NOTIFY_CLEARED, 31, 3 } }));
        AddOther(cart, 34, 2);
        EXPECT_EQ(Items(cart), (std::vector<uint32_t>{ 34, 0, 0, 0, 0, 0, 0 }));
        // A rejected last item goes silently.
        s_told.clear();
        // Rejecting differs from clearing in that the owner is not told: it is the owner that
        // sends the message, so a notification would only repeat what it knows.
        FrameSendMessage(cart, GM_TRADE_CART_MSG_REJECT, nullptr, nullptr);
        EXPECT_EQ(Items(cart)[0], 0u);
        EXPECT_TRUE(s_told.empty());
    });
}

TEST_F(Cart, TheSummaryNamesTheItems) {
    In([] {
        const FrameId cart = MakeCart(GM_TRADE_CART_STYLE_DISABLED);
        const FrameId summary = FrameGetChild(cart, GM_TRADE_CART_CHILD_SUMMARY);
        // The text of an empty cart is remembered and compared instead of being assumed blank, as
        // the control may render an empty text in its own way.
        const std::wstring empty = MlTextOf(summary);
        AddOther(cart, 1, 1);
        // The second item has a count of 4, so the summary goes through both forms: the one for a
        // single item and the one for a stack.
        AddOther(cart, 2, 4);
        const std::wstring two = MlTextOf(summary);
        EXPECT_NE(two, empty);
        EXPECT_NE(two.find(L"Item 1"), std::wstring::npos);
        EXPECT_NE(two.find(L"Item 2"), std::wstring::npos);
        FrameSendMessage(cart, GM_TRADE_CART_MSG_CLEAR, nullptr, nullptr);
        EXPECT_EQ(MlTextOf(summary), empty);
    });
}

// The window, with the trade client on the loopback server's connection.
class TradeWindow : public VendorOnline {
protected:
    void SetUp () override {
        VendorOnline::SetUp();
        s_told.clear();
        In([] {
            Bag(BAG_SLOT, BAG_ITEM);
            for (unsigned id = 1; id <= 4; ++id) {
                Item(id, 10);
                InBag(id, BAG_SLOT, id - 1);
            }
            // The player gets gold of their own, and the partner gets a name, before a window is
            // created for that partner.
            ItemCliSetGold(5000);
            CharCliPlayerAdd(PARTNER, 0, L"Partner");
        });
        // With this answer the server grants the trade requests by itself, so a step can be
        // followed by Settled. Tests that need a refusal or silence change it after SetUp.
        GcSrvSetTradeAnswer(m_srv, TRADE_STATUS_GRANTED);
        ReOpen();
    }
    // The server opens a trade session.
    void ReOpen () {
        Server({ TS_MSG_OPEN, PARTNER });
        // The server's message takes a few passes to arrive, so the trade client is polled until
        // it marks the session open. A window created earlier would stand on a session that does
        // not exist yet.
        ASSERT_TRUE(Pump([this] {
            bool open = false;
            In([&] { open = TradeCliContext()->flags & TRADE_FLAG_OPEN; });
            return open;
        }));
    }
    void TearDown () override {
        In([] {
            // The trade client is reset while the window may still exist, so that it can close on
            // the reset. The host is looked up afterwards because some tests have destroyed it
            // already.
            TradeCliReset();
            if (const FrameId h = FrameGetChild(UiGetRootFrame(), HOST))
                FrameDestroy(h);
            CharCliReset();
        });
        VendorOnline::TearDown();
    }
    void Server (const std::vector<uint32_t> & words) {
        // The length is given in bytes, four for each word. A failed assertion here leaves just
        // this helper, so the calling test goes on.
        ASSERT_TRUE(GcSrvSend(m_srv, (unsigned)(words.size() * 4), words.data()));
    }
    FrameId Open (bool incoming) {
        FrameId w = 0;
        In([&] {
            const FrameId host = FrameCreate(UiGetRootFrame(), 0, HOST, HostProc, nullptr, L"Host");
            // An incoming trade opens in the prompt view, an outgoing one directly in the offer
            // view. The record lives on the stack, so it is valid during the FrameCreate call and
            // not after it.
            const GmTradeCreate create = { incoming ? 1u : 0u, PARTNER };
            w = FrameCreate(host, 0, 1, GmTradeProc, const_cast<GmTradeCreate *>(&create), L"DlgTrade");
        });
        return w;
    }
    // Looks the window up anew on each call instead of keeping its id, so a window that closed
    // itself gives 0. The tests use this to wait for the end of a trade.
    static FrameId Window () {
        const FrameId host = FrameGetChild(UiGetRootFrame(), HOST);
        return host ? FrameGetChild(host, 1) : 0;
    }
    std::vector<uint32_t> State () {
        // The first word is the trade state, the second the pending transaction. The 99s remain
        // when the window is gone or does not answer, so a comparison with a real state fails
        // instead of passing by chance.
        uint32_t s[2] = { 99, 99 };
        In([&] {
            if (const FrameId w = Window())
                FrameSendMessage(w, GM_TRADE_MSG_GET_STATE, nullptr, s);
        });
        return { s[0], s[1] };
    }
    // Waits until no transaction is pending (or the window went).
    bool Settled () {
        // A closed window counts as settled, or a trade that ended would wait until the pump gives
        // up. A test that needs the window to survive has to check its state as well.
        return Pump([this] { return !Window() || State()[1] == TRADE_TRANSACT_NONE; });
    }
    bool Enabled (int32_t child) {
        bool enabled = false;
        In([&] { enabled = FrameIsEnabled(FrameGetChild(Window(), child)); });
        return enabled;
    }
    void ClickIn (int32_t child) {
        In([&] { Click(Window(), child); });
    }
    // The trade requests the server received, codes only, from index on.
    std::vector<uint32_t> Requests (unsigned from = 0) {
        // Requests may still sit in the connection's send buffer. The flush is skipped when there
        // is no connection, so this can also be called after the connection ended.
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        // Gives the loopback server time to receive what was flushed: 20 rounds, with at least 40
        // milliseconds of sleep in total. A test that expects no request depends on this wait,
        // since a late message would otherwise be missed.
        for (unsigned i = 0; i < 20; ++i) {
            Pass(5);
            Sleep(2);
        }
        std::vector<uint32_t> codes;
        for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
            uint32_t r[4] = {};
            // Other game messages are left out by the range of codes from cancel to accept. A
            // trade code outside that range would not show up here.
            if (GcSrvGetMessage(m_srv, i, r, sizeof(r)) && r[0] >= TC_MSG_CANCEL && r[0] <= TC_MSG_ACCEPT)
                codes.push_back(r[0]);
        }
        // The start counts trade requests, not raw messages. With 5 codes recorded and from = 3
        // the last two come back; a start past the end is clamped and gives an empty list.
        return std::vector<uint32_t>(codes.begin() + (from < codes.size() ? from : codes.size()), codes.end());
    }
    // The partner's offer: items, then the gold that submits it.
    void PartnerOffers (const std::vector<uint32_t> & items, uint32_t gold) {
        for (const uint32_t item : items)
            Server({ TS_MSG_ITEM, item, 1 });
        // The gold message has to come last, because it is what submits the offer. The wait ends
        // when the partner's cart is shown and the offer enabled, so the caller can rely on both.
        Server({ TS_MSG_GOLD, gold });
        ASSERT_TRUE(Pump([this] { return Enabled(GM_TRADE_CHILD_PARTNER_OFFER) && FrameIsShown(FrameGetChild(Window(), GM_TRADE_CHILD_CART_PARTNER)); }));
    }
    void OfferItem (uint32_t item) {
        // Performs the drop and waits for the server's answer. The item stays in the cart or
        // leaves it depending on the answer that was set, so success is checked by the caller.
        In([&] { Drop(FrameGetChild(Window(), GM_TRADE_CHILD_CART_PLAYER), 0, item); });
        ASSERT_TRUE(Settled());
    }
    void Submit () {
        // While an offer is being composed this button submits it; once submitted, the same
        // control stands for changing the offer. The state is checked so that a refused submission
        // stops here.
        ClickIn(GM_TRADE_CHILD_MODIFY);
        ASSERT_TRUE(Settled());
        ASSERT_EQ(State()[0], TRADE_STATE_SUBMITTED);
    }
};

// Walks through a whole offer and checks Accept at each stage: after an item, after the own
// submission, and after the partner's. It opens at the last one, and the list of requests proves
// that the steps were sent in order and once.
TEST_F(TradeWindow, AcceptWaitsForBothSubmittedOffers) {
    Open(false);
    EXPECT_EQ(State(), (std::vector<uint32_t>{ TRADE_STATE_COMPOSING, TRADE_TRANSACT_NONE }));
    EXPECT_FALSE(Enabled(GM_TRADE_CHILD_ACCEPT));
    OfferItem(1);
    EXPECT_EQ(Requests(), (std::vector<uint32_t>{ TC_MSG_OFFER_ITEM }));
    EXPECT_FALSE(Enabled(GM_TRADE_CHILD_ACCEPT));
    Submit();
    EXPECT_FALSE(Enabled(GM_TRADE_CHILD_ACCEPT)) << "the partner has not submitted";
    // The own gold is fixed together with the items: a submitted offer must not change without
    // being withdrawn first.
    EXPECT_FALSE(Enabled(GM_TRADE_CHILD_GOLD_PLAYER));
    PartnerOffers({ 40 }, 100);
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_ACCEPT));
    ClickIn(GM_TRADE_CHILD_ACCEPT);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(State()[0], TRADE_STATE_ACCEPTED);
    EXPECT_EQ(Requests(), (std::vector<uint32_t>{ TC_MSG_OFFER_ITEM, TC_MSG_SUBMIT, TC_MSG_ACCEPT }));
}

// A change by the partner takes back this player's acceptance but not the submission, so the
// window returns to submitted. Accept stays shut until the partner submits again, and then a
// warning shows that the offer is not the one seen before.
TEST_F(TradeWindow, APartnerChangeReturnsToSubmitted) {
    Open(false);
    Submit();
    PartnerOffers({ 40 }, 100);
    ClickIn(GM_TRADE_CHILD_ACCEPT);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(State()[0], TRADE_STATE_ACCEPTED);
    Server({ TS_MSG_CLEARED_UNACCEPT });
    ASSERT_TRUE(Pump([this] { return State()[0] == TRADE_STATE_SUBMITTED; }));
    EXPECT_FALSE(Enabled(GM_TRADE_CHILD_ACCEPT));
    In([] { EXPECT_TRUE(FrameIsShown(FrameGetChild(Window(), GM_TRADE_CHILD_PARTNER_MODIFYING))); });
    PartnerOffers({ 41 }, 50);
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_ACCEPT));
    In([] {
        const FrameId warn = FrameGetChild(Window(), GM_TRADE_CHILD_WARN_MODIFIED);
        EXPECT_TRUE(FrameIsShown(warn));
        // It gives way to the partner's cart under the mouse.
        EXPECT_TRUE(FrameHasClass(warn, UiCtlTextShyProc));
        EXPECT_EQ(FrameGetTextStyle(warn), 8u);
    });
}

TEST_F(TradeWindow, TakingBackAnItemWithdrawsTheOfferFirst) {
    Open(false);
    OfferItem(1);
    OfferItem(2);
    Submit();
    // Three requests have gone out by now, two offers and the submission. The later calls start
    // behind them and see just what the removal caused.
    const unsigned before = (unsigned)Requests().size();
    // The submitted cart is disabled: the item leaves the bag instead.
    In([] { ItemCliRemoveItem(1); });
    // Waits for the final state instead of Settled, since taking the item back needs two requests
    // in a row and the window is still submitted when the wait begins.
    ASSERT_TRUE(Pump([this] { return State() == std::vector<uint32_t>{ TRADE_STATE_COMPOSING, TRADE_TRANSACT_NONE }; }));
    EXPECT_EQ(Requests(before), (std::vector<uint32_t>{ TC_MSG_MODIFY, TC_MSG_REMOVE_ITEM }));
    In([] {
        uint32_t gold;
        unsigned count;
        const TradeItem * items;
        TradeCliGetOwnOffer(&gold, &count, &items);
        ASSERT_EQ(count, 1u);
        // The client's own offer and the cart must agree: item 1 is gone from both, and item 2 has
        // moved to the front.
        EXPECT_EQ(items[0].itemId, 2u);
        EXPECT_EQ(Items(FrameGetChild(Window(), GM_TRADE_CHILD_CART_PLAYER))[0], 2u);
    });
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_GOLD_PLAYER));
    // Composing, a double press takes an item back at once.
    In([] {
        FrameMsgMouse press = { 0, 1, 1, 1, 1, 1, 0 };
        IFrameLookup(Slot(FrameGetChild(Window(), GM_TRADE_CHILD_CART_PLAYER), 0))->msg.Send(FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    });
    ASSERT_TRUE(Settled());
    // This time there is no second TC_MSG_MODIFY: the offer is already open for changes, so the
    // item can be removed directly.
    EXPECT_EQ(Requests(before), (std::vector<uint32_t>{ TC_MSG_MODIFY, TC_MSG_REMOVE_ITEM, TC_MSG_REMOVE_ITEM }));
}

// The item enters the cart before the server answers, so a refusal has to take it out again. The
// window must then be usable as before, with nothing pending.
TEST_F(TradeWindow, ARefusedOfferLeavesTheCart) {
    Open(false);
    GcSrvSetTradeAnswer(m_srv, TRADE_STATUS_REFUSED);
    OfferItem(3);
    In([] { EXPECT_EQ(Items(FrameGetChild(Window(), GM_TRADE_CHILD_CART_PLAYER))[0], 0u); });
    EXPECT_EQ(State(), (std::vector<uint32_t>{ TRADE_STATE_COMPOSING, TRADE_TRANSACT_NONE }));
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_MODIFY));
}

TEST_F(TradeWindow, ClosingIsVetoedUntilTheCancelIsGranted) {
    struct Case {
        const char * what;
        bool incoming;
        int32_t button; // 0: FrameClose
    };
    // A button of -1 leads to FrameClose, since the loop clicks only for ids of 0 and above.
    const Case cases[] = {
        { "the prompt's Decline", true, GM_TRADE_CHILD_DECLINE },
        { "the prompt closed", true, -1 },
        { "the offer's Cancel", false, GM_TRADE_CHILD_CANCEL },
    };
    for (const Case & c : cases) {
        // A silent server holds the cancel pending, which makes the time between request and
        // answer visible. The answer is sent by hand further down.
        GcSrvSetTradeAnswer(m_srv, GC_SRV_TRADE_SILENT);
        const unsigned before = (unsigned)Requests().size();
        Open(c.incoming);
        if (c.button >= 0)
            ClickIn(c.button);
        else
            In([] { FrameClose(Window()); });
        // The window has to survive its own close request: it stays until the server has granted
        // the cancel.
        EXPECT_TRUE(Window()) << c.what;
        EXPECT_EQ(Requests(before), (std::vector<uint32_t>{ TC_MSG_CANCEL })) << c.what;
        EXPECT_EQ(State()[1], TRADE_TRANSACT_CANCEL) << c.what;
        // A second close while the cancel waits sends nothing more.
        In([] { FrameClose(Window()); });
        EXPECT_EQ(Requests(before).size(), 1u) << c.what;
        Server({ TS_MSG_STATUS, TRADE_STATUS_GRANTED });
        EXPECT_TRUE(Pump([] { return !Window(); })) << c.what;
        In([] {
            if (const FrameId h = FrameGetChild(UiGetRootFrame(), HOST))
                FrameDestroy(h);
        });
    }
}

TEST_F(TradeWindow, ThePromptOpensTheOfferView) {
    const FrameId w = Open(true);
    In([&] {
        EXPECT_TRUE(FrameGetChild(w, GM_TRADE_CHILD_PROMPT));
        EXPECT_FALSE(FrameGetChild(w, GM_TRADE_CHILD_CART_PLAYER));
        // Starts with the opposite of the expected answer, so the 0 below proves that the window
        // wrote it.
        uint32_t past = 1;
        FrameSendMessage(w, GM_TRADE_MSG_IS_PAST_PROMPT, nullptr, &past);
        EXPECT_EQ(past, 0u);
        FrameSendMessage(w, GM_TRADE_MSG_VIEW, nullptr, nullptr);
        FrameSendMessage(w, GM_TRADE_MSG_IS_PAST_PROMPT, nullptr, &past);
        EXPECT_EQ(past, 1u);
        EXPECT_FALSE(FrameGetChild(w, GM_TRADE_CHILD_PROMPT));
        EXPECT_TRUE(FrameGetChild(w, GM_TRADE_CHILD_CART_PLAYER));
        uint32_t partner = 0;
        FrameSendMessage(w, GM_TRADE_MSG_GET_PARTNER, nullptr, &partner);
        EXPECT_EQ(partner, PARTNER);
    });
    // The owner is told as soon as the offer view replaces the prompt, and nothing else is told
    // after that.
    EXPECT_EQ(s_told.back().notifyId, GM_TRADE_NOTIFY_VIEW_OPENED);
}

// Acceptance of an item that is customised or carries the flag needs a second consent. No request
// may go out while the question is open; a plain item is accepted right away.
TEST_F(TradeWindow, CustomisedOrFlaggedItemsAskBeforeAccepting) {
    struct Case {
        const char * what;
        uint32_t flags;
        bool customized;
        bool asks;
    };
    const Case cases[] = {
        { "a plain item", 0, false, false },
        { "a customised item", 0, true, true },
        { "a flagged item", 0x40000000, false, true },
    };
    for (const Case & c : cases) {
        // Item 40 is defined anew before the partner offers it, because its properties are what
        // decides whether the question appears.
        In([&] { Item(40, 10, c.flags, 0, c.customized); });
        Open(false);
        Submit();
        PartnerOffers({ 40 }, 0);
        const unsigned before = (unsigned)Requests().size();
        ClickIn(GM_TRADE_CHILD_ACCEPT);
        FrameId box = 0;
        In([&] { box = FrameGetChild(Window(), GM_TRADE_CHILD_CONFIRM); });
        EXPECT_EQ(box != 0, c.asks) << c.what;
        if (box) {
            EXPECT_TRUE(Requests(before).empty()) << c.what;
            // Plays the dialog's Yes by sending its notification to the window. The accept request
            // must follow from this, just as it does without the question.
            In([&] { FrameNotifyParent(box, DLG_MSG_NOTIFY_YES, 0, nullptr); });
        }
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Requests(before), (std::vector<uint32_t>{ TC_MSG_ACCEPT })) << c.what;
        EXPECT_EQ(State()[0], TRADE_STATE_ACCEPTED) << c.what;
        In([] {
            // The accepted trade is dropped and a new session opened, so that the next case does
            // not start from an accepted state.
            TradeCliReset();
            FrameDestroy(FrameGetChild(UiGetRootFrame(), HOST));
        });
        ReOpen();
    }
}

TEST_F(TradeWindow, TheServerLockAndTheCompletion) {
    Open(false);
    OfferItem(1);
    Submit();
    PartnerOffers({ 40 }, 0);
    // The server can lock the trade after both sides have submitted. From then on the player's
    // cart keeps its items even if one leaves the bag, as the removal of item 1 shows.
    Server({ TS_MSG_STATUS, TRADE_STATUS_3 });
    ASSERT_TRUE(Pump([this] { return State()[0] == TRADE_STATE_LOCKED; }));
    // Locked: the own items stay.
    In([] { ItemCliRemoveItem(1); });
    In([] { EXPECT_EQ(Items(FrameGetChild(Window(), GM_TRADE_CHILD_CART_PLAYER))[0], 1u); });
    s_told.clear();
    s_chat.clear();
    Server({ TS_MSG_END });
    ASSERT_TRUE(Pump([] { return !Window(); }));
    // The window tells its owner once that the trade ended, and just this notice may be in the
    // list, since it was emptied before the server's message.
    EXPECT_EQ(s_told, (std::vector<Told>{ { 1, GM_TRADE_NOTIFY_ENDED, 0, 0 } }));
    // The exchange is told: what came and what went.
    EXPECT_EQ(s_chat.size(), 2u);
    // A completed exchange reports what was received and given. The plain line about an ended
    // trade must not appear beside that.
    In([] { EXPECT_EQ(std::count(s_chat.begin(), s_chat.end(), EndedLine()), 0); });
}

// The session's end before both sides accepted is no exchange, in
// whichever state the window stands: it says the trade ended.
TEST_F(TradeWindow, AnEndBeforeTheAcceptanceIsNoExchange) {
    for (const uint32_t state : { TRADE_STATE_NONE, TRADE_STATE_COMPOSING, TRADE_STATE_SUBMITTED }) {
        SCOPED_TRACE(state);
        // TRADE_STATE_NONE is the prompt, so that case opens an incoming trade; the other two open
        // the offer view directly.
        Open(state == TRADE_STATE_NONE);
        if (state == TRADE_STATE_SUBMITTED) {
            OfferItem(1);
            Submit();
        }
        if (state != TRADE_STATE_NONE)
            PartnerOffers({ 40 }, 250);
        ASSERT_EQ(State()[0], state);
        // Emptied after the preparation and before the end, because the added item and the opened
        // view also leave entries.
        s_told.clear();
        s_chat.clear();
        Server({ TS_MSG_END });
        ASSERT_TRUE(Pump([] { return !Window(); }));
        In([] { EXPECT_EQ(s_chat, std::vector<std::wstring>{ EndedLine() }); });
        // The prompt closes without telling the owner, while the offer view reports its end. The
        // chat line is the same for both.
        if (state == TRADE_STATE_NONE)
            EXPECT_TRUE(s_told.empty());
        else
            EXPECT_EQ(s_told, (std::vector<Told>{ { 1, GM_TRADE_NOTIFY_ENDED, 0, 0 } }));
        In([] {
            if (const FrameId h = FrameGetChild(UiGetRootFrame(), HOST))
                FrameDestroy(h);
        });
        ReOpen();
    }
}

TEST_F(TradeWindow, ACallTheTradeClientRefusesKeepsTheState) {
    Open(false);
    // Without a connection every request is refused.
    In([] { GcShutdown(); });
    // The button is pressed without waiting for an answer: no request can go out, so the window
    // must not enter a pending transaction or grey out its controls.
    ClickIn(GM_TRADE_CHILD_MODIFY);
    EXPECT_EQ(State(), (std::vector<uint32_t>{ TRADE_STATE_COMPOSING, TRADE_TRANSACT_NONE }));
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_MODIFY));
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_CANCEL));
    EXPECT_TRUE(Enabled(GM_TRADE_CHILD_GOLD_PLAYER));
    // The dropped item must not stay in the cart either, or the cart would show an offer that the
    // server does not know.
    In([] { Drop(FrameGetChild(Window(), GM_TRADE_CHILD_CART_PLAYER), 0, 1); });
    In([] { EXPECT_EQ(Items(FrameGetChild(Window(), GM_TRADE_CHILD_CART_PLAYER))[0], 0u); });
}

// The game connection's end (the mission client's tear-down resets the
// trade client) closes the window as an ended trade, in the prompt and
// after this player accepted, and sends nothing.
TEST_F(TradeWindow, TheConnectionsEndClosesAsAnEndedTrade) {
    // The prompt has to come first, since the second pass shuts the connection and no new session
    // could be opened after it.
    for (const bool prompt : { true, false }) {
        SCOPED_TRACE(prompt ? "the prompt" : "accepted, the server gone");
        Open(prompt);
        if (!prompt) {
            OfferItem(1);
            Submit();
            PartnerOffers({ 40 }, 250);
            ClickIn(GM_TRADE_CHILD_ACCEPT);
            ASSERT_TRUE(Settled());
            ASSERT_EQ(State()[0], TRADE_STATE_ACCEPTED);
        }
        const unsigned before = (unsigned)Requests().size();
        s_told.clear();
        s_chat.clear();
        if (!prompt) {
            GcSrvCloseAll(m_srv);
            // The end of the connection reaches the client with a delay, so the test polls until
            // the game connection is gone before it resets the trade client.
            ASSERT_TRUE(Pump([this] {
                bool gone = false;
                In([&] { gone = GcGetGameConn() == nullptr; });
                return gone;
            }));
        }
        In([] { TradeCliReset(); });
        // Checked at once and without pumping: the window has to close during the reset itself.
        EXPECT_FALSE(Window());
        In([] { EXPECT_EQ(s_chat, std::vector<std::wstring>{ EndedLine() }); });
        if (prompt)
            EXPECT_TRUE(s_told.empty());
        else
            EXPECT_EQ(s_told, (std::vector<Told>{ { 1, GM_TRADE_NOTIFY_ENDED, 0, 0 } }));
        // The session is over, so closing must not send a cancel as it would for a window the
        // player closes.
        EXPECT_TRUE(Requests(before).empty());
        In([] {
            EXPECT_TRUE(TradeCliIsIdle());
            if (const FrameId h = FrameGetChild(UiGetRootFrame(), HOST))
                FrameDestroy(h);
        });
        if (prompt)
            ReOpen();
    }
}

// A cancel from the server closes the window directly, without the request and the wait that a
// close by the player needs.
TEST_F(TradeWindow, TheEndFromOutsideCloses) {
    Open(true);
    Server({ TS_MSG_STATUS, TRADE_STATUS_CANCELLED });
    EXPECT_TRUE(Pump([] { return !Window(); }));
    EXPECT_TRUE(s_told.empty()) << "a prompt tells nothing";
}

} // namespace
