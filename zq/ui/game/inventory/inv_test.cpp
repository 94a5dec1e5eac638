// The inventory window with its bag bar, trash and equipment panel: which
// bag is open on hotkeys, clicks, hovers and preferences, the bag bar's
// drops, the trash's confirmation and the equipment slots of the shown
// agent.
#include "zq/ui/game/inventory/invtest.h"

#include "base/rtl/exe/filetestutil.h"
#include "engine/controls/ctl.h"
#include "engine/dialog/dlg.h"
#include "engine/frame/frgrtest.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtex2d.h"
#include "zq/agentview/avcharview.h"
#include "zq/char/cli/charappear.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/game/gmagentstatus.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/game/templates/templates.h"
#include "zq/ui/ui.h"

using namespace invtest;

namespace {

// The child id of the inventory window under the holder; ToHolder uses it to pick this window's
// notifications out of the log.
constexpr int32_t WINDOW = HOLDER + 1;

// The base class is the shared fixture, not the window procedure of the same name, which the code
// below has to reach as ::Inventory.
class Window : public Inventory {
protected:
    static constexpr unsigned BAG0 = 800, BAG1 = 801, BAG2 = 802, PACK = 804, LOOSE = 805, STONES = 806, HELD = 807, CHEST = 808, SWORD = 809;
    FrameId m_window = 0;
    void SetUp () override {
        Inventory::SetUp();
        In([&] {
            // Slots 0, 1, 2 and 4 get bags and slot 3 stays without one. Bag 1 holds HELD and bag
            // 2 holds nothing, so drops of a full and of an empty bag can both be tried; the loose
            // bag, the stack and the wearable items lie in bag 0.
            Bag(0, BAG0, 10);
            Bag(1, BAG1, 5);
            Bag(2, BAG2, 5);
            Bag(4, PACK, 5);
            Item(LOOSE, ITEM_TYPE_BAG);
            Item(STONES, TYPE_PLAIN);
            Item(HELD, TYPE_PLAIN);
            Item(CHEST, TYPE_CHEST);
            Item(SWORD, TYPE_WEAPON);
            InBag(LOOSE, 0, 0);
            InBag(STONES, 0, 1, 5);
            InBag(HELD, 1, 0);
            InBag(CHEST, 0, 2);
            InBag(SWORD, 0, 3);
            // The window reads this preference when it is created and writes it on every opened
            // bag, so each case starts from none remembered.
            PrefSetValue(INV_PREF_OPEN_BAG, 0);
        });
    }
    void TearDown () override {
        In([&] {
            // The window goes before the base fixture is torn down. A case that destroys it by
            // itself must set m_window back to 0.
            if (m_window)
                FrameDestroy(m_window);
            PrefSetValue(INV_PREF_OPEN_BAG, 0);
        });
        Inventory::TearDown();
    }
    // Creates the window without a wanted bag, so what opens depends on the preference and the
    // all-bags answer set beforehand. The layout pass runs at once, which gives the children their
    // rectangles before any input is sent.
    void Open () {
        m_window = FrameCreate(m_holder, 0, WINDOW, ::Inventory, nullptr, L"Inventory");
        FrameSetRect(m_window, { 0, 0 }, { 400, 600 });
        IFrameLayoutPass();
    }
    // The bag panels that exist and are shown.
    std::vector<unsigned> Shown () const {
        // Slots come out in ascending order, so a result can be compared with a literal list.
        // Together with Exists it tells a hidden panel, which exists but is not listed, from a
        // destroyed one.
        std::vector<unsigned> out;
        for (unsigned s = 0; s < ITEM_BASIC_BAG_SLOTS; ++s)
            if (const FrameId p = FrameGetChild(m_window, (int32_t)s); p && FrameIsShown(p))
                out.push_back(s);
        return out;
    }
    bool Exists (unsigned s) const { return FrameGetChild(m_window, (int32_t)s) != 0; }
    // Sends the key message straight to the window, so the codes reach Hotkey without going
    // through the registered hotkeys.
    void Key (uint32_t code) {
        FrameMsgKey k = { code, 0, 0 };
        Send(m_window, FRAME_MSG_KEY_DOWN, &k);
    }
    FrameId Bars () const { return FrameGetChild(m_window, INV_CHILD_BAGS); }
    FrameId Button (unsigned i) const { return FrameGetChild(Bars(), (int32_t)i); }
    FrameId Trash () const { return FrameGetChild(Bars(), INV_BAGS_CHILD_TRASH); }
    FrameId EquipSlot (unsigned s) const { return FrameGetChild(FrameGetChild(m_window, INV_CHILD_EQUIPMENT), INV_EQUIPMENT_CHILD_FIRST_SLOT + (int32_t)s); }
    // Both halves of the click go to the button itself, so the bar has to turn them into
    // INV_BAGS_NOTIFY_CLICKED on its own. Hover, by contrast, sends the bar's notification
    // directly.
    void ClickButton (unsigned i) {
        FrameMsgMouse m = Mouse(5, 5);
        Send(Button(i), FRAME_MSG_MOUSE_DOWN, &m);
        Send(Button(i), FRAME_MSG_MOUSE_UP, &m);
    }
    void Hover (unsigned i) { FrameNotifyParent(Bars(), INV_BAGS_NOTIFY_HOVERED, i, nullptr); }
    // Lists the notification ids the window sent its parent, oldest first. For a child
    // notification, words[0] is the child id and words[1] the notification id. An all-bags query
    // would be listed too, so an exact match also shows that none was made.
    std::vector<uint32_t> ToHolder () const {
        std::vector<uint32_t> out;
        for (const Heard & h : Log())
            if (h.msgId == FRAME_MSG_CHILD_NOTIFY && h.words[0] == (uint32_t)WINDOW)
                out.push_back(h.words[1]);
        return out;
    }
};

TEST_F(Window, HotkeysOpenCarriedBagsOnce) {
    In([&] {
        Open();
        EXPECT_TRUE(Shown().empty());
        Log().clear();
        Key(INV_KEY_COMMAND_OPEN_BAG + 1);
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 1 }));
        // Slot 1 is stored as 1 + 1.
        EXPECT_EQ(PrefGetValue(INV_PREF_OPEN_BAG), 2u);
        // The request to close the all-bags window comes from Hotkey before OpenBag reports the
        // new bag.
        EXPECT_EQ(ToHolder(), std::vector<uint32_t>({ INV_NOTIFY_CLOSE_AGGREGATE, INV_NOTIFY_BAG_OPENED }));
        Key(INV_KEY_COMMAND_OPEN_BAG + 1); // the open bag: nothing changes
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 1 }));
        // The repeated key left the bag alone but still asked the parent to close the all-bags
        // window. Clearing the log here keeps that request out of the check for the empty slot.
        Log().clear();
        Key(INV_KEY_COMMAND_OPEN_BAG + 3); // no bag in slot 3
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 1 }));
        EXPECT_TRUE(ToHolder().empty());
    });
}

TEST_F(Window, ClicksOfTheBagBar) {
    In([&] {
        Open();
        ClickButton(0);
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 0 }));
        // OpenBag would close the bag on a second request; ChildNotify drops the click because the
        // value equals the open slot.
        ClickButton(0);
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 0 }));
        Log().clear();
        ClickButton(4); // the equipment pack keeps the all-bags window
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 4 }));
        EXPECT_EQ(ToHolder(), std::vector<uint32_t>({ INV_NOTIFY_BAG_OPENED }));
        // Slot 3 differs from the open slot 4, so the click gets as far as OpenBag, which destroys
        // the pack's panel, finds no bag in slot 3 and stops with none open.
        ClickButton(3); // empty: the open bag closes
        EXPECT_TRUE(Shown().empty());
    });
}

TEST_F(Window, TheRememberedBagOpensAtCreate) {
    // The preference is the slot plus one: 2 asks for bag 1 and 4 for slot 3. With 2 and the
    // all-bags window open, neither branch of Create opens a bag; with 0 and that window open, the
    // pack in slot 4 comes up.
    struct Case {
        uint32_t pref;
        uint32_t aggregate;
        std::vector<unsigned> shown;
    } const cases[] = {
        { 0, 0, {} }, { ITEM_BAG_SLOTS + 1, 0, {} }, { 2, 0, { 1 } }, { 2, 1, {} }, { 0, 1, { 4 } }, { 4, 0, {} }, // slot 3 holds no bag
    };
    for (const Case & c : cases)
        In([&] {
            // Set afresh for each case, because a window that opens a bag overwrites it: the case
            // that shows the pack leaves 5 behind.
            PrefSetValue(INV_PREF_OPEN_BAG, c.pref);
            AggregateAnswer() = c.aggregate;
            Open();
            EXPECT_EQ(Shown(), c.shown) << c.pref << " " << c.aggregate;
            FrameDestroy(m_window);
            // TearDown must not destroy the same window again.
            m_window = 0;
        });
}

TEST_F(Window, TheAllBagsWindowShowsOnlyThePack) {
    In([&] {
        Open();
        Key(INV_KEY_COMMAND_OPEN_BAG);
        // This message is obeyed without asking the parent, so the answer needs to be 1 only from
        // the hover on. Bag 0 gives way to the pack, and the preference goes from 1 to 5.
        FrameSendMessage(m_window, INV_MSG_AGGREGATE_OPENED, nullptr, nullptr);
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 4 }));
        AggregateAnswer() = 1;
        // Bag 1 exists and is not open, so the parent's answer alone is what stops this hover.
        Hover(1);
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 4 }));
        AggregateAnswer() = 0;
        // The preference 5 names slot 4, which is already open. The window compares the two before
        // calling OpenBag, which would otherwise toggle the pack shut.
        FrameSendMessage(m_window, INV_MSG_AGGREGATE_CLOSED, nullptr, nullptr);
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 4 })); // the remembered bag is the pack now
    });
}

TEST_F(Window, BagsLeavingOrSwappingCloseTheOpenBag) {
    In([&] {
        Open();
        Key(INV_KEY_COMMAND_OPEN_BAG + 1);
        // The open slot 1 is one of the two swapped, so its panel closes even though slot 1 holds
        // a bag again afterwards.
        ASSERT_TRUE(ItemCliSwapBags(1, 2));
        EXPECT_TRUE(Shown().empty());
        Key(INV_KEY_COMMAND_OPEN_BAG + 2);
        ASSERT_TRUE(ItemCliSwapBags(0, 3)); // other slots: stays
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 2 }));
        ItemCliRemoveBag(2);
        EXPECT_TRUE(Shown().empty());
        // Shown would be empty for a hidden panel as well; this makes sure that the panel is gone.
        EXPECT_FALSE(Exists(2));
    });
}

TEST_F(Window, AHoverOpenedBagKeepsTheDragsSource) {
    In([&] {
        Open();
        Key(INV_KEY_COMMAND_OPEN_BAG);
        // Bag 0's panel stands for the source of a drag. The hover clears the open slot before
        // opening bag 1, so OpenBag has no old panel to destroy.
        Hover(1);
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 1 }));
        EXPECT_TRUE(Exists(0)); // hidden, not destroyed
        Hover(3); // holds no bag
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 1 }));
        // Sent in the name of the open panel, child 1. The sweep spares the open slot and removes
        // the hidden panel 0.
        FrameNotifyParent(FrameGetChild(m_window, 1), INV_BAG_NOTIFY_OP_ENDED, 0, nullptr);
        EXPECT_FALSE(Exists(0));
        EXPECT_EQ(Shown(), std::vector<unsigned>({ 1 }));
    });
}

TEST_F(Window, BagBarDrops) {
    In([&] {
        Open();
        // Bag slot 1 holds an item; bag slot 2 is empty; slot 3 holds none.
        struct Case {
            const char * what;
            uint32_t code, item;
            unsigned button;
            uint32_t modifiers;
            uint32_t request; // item message, or 0x1000019e for a move request
            // For a move request these are the fields of InvMoveRequest in order: item, bag slot,
            // position and split. 255 is INV_POSITION_ANY, and the last word is 1 for the drop
            // made with modifiers 4.
            std::vector<uint32_t> words;
        } const cases[] = {
            { "full bag onto an empty button", MOUSE_OP_DRAG_BAG, BAG1, 3, 0, 0x7b, { 1, 3 } },
            { "full bag onto another bag", MOUSE_OP_DRAG_BAG, BAG1, 0, 0, 0x7b, { 1, 0 } },
            { "empty bag onto another bag", MOUSE_OP_DRAG_BAG, BAG2, 0, 0, 0x84, { BAG2, 100, 256 } },
            { "loose bag onto an empty button", MOUSE_OP_DRAG_BAG, LOOSE, 3, 0, 0x72, { LOOSE, 4 } },
            { "loose bag onto a bag", MOUSE_OP_DRAG_BAG, LOOSE, 1, 0, UI_MSG_MOVE_ITEM_REQUEST, { LOOSE, 1, 255, 0 } },
            { "stack split into a bag", MOUSE_OP_DRAG_ITEM, STONES, 2, 4, UI_MSG_MOVE_ITEM_REQUEST, { STONES, 2, 255, 1 } },
        };
        // The cases share one set of bags. The second still names slot 1 as the source after the
        // first asked to move that bag to slot 3, so a drop has to send its request without moving
        // anything itself.
        for (const Case & c : cases) {
            Log().clear();
            ItemMoveRequest before, moved;
            // Requests are recorded in two places, each with a running count. Both counts are
            // taken before the drop, since two cases in a row expect code 0x7b and the older
            // request could otherwise pass for the new one.
            ItemCliGetLastMoveRequest(&before);
            const unsigned bagCount = LastRequest().count;
            DropOn(Button(c.button), c.code, c.item, c.modifiers);
            ItemCliGetLastMoveRequest(&moved);
            // Each kind of request is looked for where it arrives: moves that the game view
            // carries out as messages in the log, code 0x84 in the last move request, and the rest
            // in LastRequest.
            if (c.request == UI_MSG_MOVE_ITEM_REQUEST) {
                EXPECT_EQ(HeardOf(UI_MSG_MOVE_ITEM_REQUEST), std::vector<std::vector<uint32_t>>({ c.words })) << c.what;
            } else if (c.request == 0x84) {
                ASSERT_NE(moved.count, before.count) << c.what;
                EXPECT_EQ(moved.code, 0x84u) << c.what;
                EXPECT_EQ(std::vector<uint32_t>(moved.words, moved.words + 3), c.words) << c.what;
            } else {
                const ItemMoveRequest r = LastRequest();
                ASSERT_NE(r.count, bagCount) << c.what;
                EXPECT_EQ(r.code, c.request) << c.what;
                EXPECT_EQ(std::vector<uint32_t>(r.words, r.words + c.words.size()), c.words) << c.what;
            }
        }
        // The pack's button refuses what cannot be worn.
        EXPECT_EQ(Query(Button(4), MOUSE_OP_DRAG_ITEM, STONES), 0u);
        EXPECT_EQ(Query(Button(4), MOUSE_OP_DRAG_ITEM, CHEST), GM_DROP_ANSWER_MOVE);
        // A worn item of an inventory that is no agent's (a hero that left)
        // is not taken off, and nothing is asked of the server.
        ASSERT_TRUE(ItemCliMovePlace(CHEST, { INVENTORY + 5, ITEM_BAG_SLOTS, 0, 2, 1 }));
        ItemMoveRequest before, after;
        ItemCliGetLastMoveRequest(&before);
        const unsigned bagCount = LastRequest().count;
        // The log still holds the split request of the last case, so the check is that the number
        // has not grown, not that it is zero.
        const size_t heard = HeardOf(UI_MSG_MOVE_ITEM_REQUEST).size();
        // The slot's notification is sent directly, so the bar must turn the item down by itself,
        // with no drop query before it.
        FrameNotifyParent(Button(1), INV_SLOT_NOTIFY_MOVE, CHEST, nullptr);
        ItemCliGetLastMoveRequest(&after);
        EXPECT_EQ(after.count, before.count);
        EXPECT_EQ(LastRequest().count, bagCount);
        EXPECT_EQ(HeardOf(UI_MSG_MOVE_ITEM_REQUEST).size(), heard);
    });
}

TEST_F(Window, TrashAsksAndDestroysOnlyTheItemStillThere) {
    In([&] {
        Open();
        struct Case {
            uint32_t code, item, answer;
        } const cases[] = {
            { MOUSE_OP_DRAG_ITEM, STONES, INV_DROP_DESTROY },
            { MOUSE_OP_DRAG_BAG, BAG1, 0 }, // holds an item
            { MOUSE_OP_DRAG_BAG, BAG2, INV_DROP_DESTROY },
            { MOUSE_OP_DRAG_BAG, LOOSE, INV_DROP_DESTROY },
            { MOUSE_OP_DRAG_SKILL, 0, 0 },
        };
        // Bag 1 and bag 2 arrive with the same drag code; the item inside bag 1 makes the
        // difference between their answers.
        for (const Case & c : cases)
            EXPECT_EQ(Query(Trash(), c.code, c.item), c.answer) << c.item;
        ASSERT_TRUE(ItemCliSetBag(0, { 100, BAG0, 10 })); // an empty bag 0 stays
        // Bag 0 is emptied of all four items the fixture put there. The refusal that follows
        // therefore cannot come from its contents, as bag 1's did.
        ItemCliRemoveItem(LOOSE);
        ItemCliRemoveItem(STONES);
        ItemCliRemoveItem(CHEST);
        ItemCliRemoveItem(SWORD);
        EXPECT_EQ(Query(Trash(), MOUSE_OP_DRAG_BAG, BAG0), 0u);

        // Compared after the drop to show that dropping on the trash only puts the question and
        // sends nothing until it is confirmed.
        const unsigned before = LastRequest().count;
        Item(820, TYPE_PLAIN);
        InBag(820, 1, 1);
        DropOn(Trash(), MOUSE_OP_DRAG_ITEM, 820);
        const FrameId box = FrameGetChild(Trash(), INV_TRASH_CHILD_CONFIRM);
        ASSERT_TRUE(box);
        EXPECT_EQ(LastRequest().count, before); // only asked
        // Stands in for the player's OK: the box notifies its parent, the trash, which then sends
        // the request for item 820 and removes the box.
        FrameNotifyParent(box, DLG_MSG_NOTIFY_OK, 0, nullptr);
        EXPECT_EQ(LastRequest().code, 0x70u);
        EXPECT_EQ(LastRequest().words[0], 820u);
        EXPECT_FALSE(FrameGetChild(Trash(), INV_TRASH_CHILD_CONFIRM));
        // An item traded away meanwhile closes its question.
        Item(821, TYPE_PLAIN);
        InBag(821, 1, 2);
        DropOn(Trash(), MOUSE_OP_DRAG_ITEM, 821);
        ASSERT_TRUE(FrameGetChild(Trash(), INV_TRASH_CHILD_CONFIRM));
        // HELD lies in the same bag as 821, so the question has to be tied to its own item and not
        // to changes in the bag.
        ItemCliRemoveItem(HELD); // another item: the question stays
        ASSERT_TRUE(FrameGetChild(Trash(), INV_TRASH_CHILD_CONFIRM));
        ItemCliRemoveItem(821);
        EXPECT_FALSE(FrameGetChild(Trash(), INV_TRASH_CHILD_CONFIRM));
    });
}

TEST_F(Window, EquipmentSlotsOfTheShownAgent) {
    In([&] {
        constexpr unsigned HERO = 40;
        // Makes agent 40 a hero, so that the panel can be shown an agent other than the player.
        ASSERT_TRUE(CharCliHeroSet({ 3, HERO, 0, 0 }));
        Open();
        // Sent straight to the panel, past the roster and ShowAgent; the window's title does not
        // follow.
        FrameSendMessage(FrameGetChild(m_window, INV_CHILD_EQUIPMENT), INV_EQUIPMENT_MSG_SHOW_AGENT, reinterpret_cast<void *>((uintptr_t)PLAYER), nullptr);
        EXPECT_EQ(Query(EquipSlot(2), MOUSE_OP_DRAG_ITEM, CHEST), GM_DROP_ANSWER_EQUIP);
        DropOn(EquipSlot(2), MOUSE_OP_DRAG_ITEM, CHEST);
        // The request names the item first and then the agent who is to wear it, which is the
        // agent the panel shows.
        EXPECT_EQ(HeardOf(UI_MSG_EQUIP_ITEM_REQUEST), std::vector<std::vector<uint32_t>>({ { CHEST, PLAYER } }));
        uint32_t agent = 0;
        // The equipment panel answers this broadcast with the agent it shows. The same variable is
        // asked again after the hero is shown, so the answer has to change from PLAYER to HERO.
        FrameBroadcast(UI_MSG_EQUIP_AGENT_QUERY, &agent, nullptr);
        EXPECT_EQ(agent, PLAYER);
        // A hero's armour is locked, its weapons are not.
        FrameSendMessage(FrameGetChild(m_window, INV_CHILD_EQUIPMENT), INV_EQUIPMENT_MSG_SHOW_AGENT, reinterpret_cast<void *>((uintptr_t)HERO), nullptr);
        EXPECT_EQ(Query(EquipSlot(2), MOUSE_OP_DRAG_ITEM, CHEST), 0u);
        EXPECT_EQ(Query(EquipSlot(0), MOUSE_OP_DRAG_ITEM, SWORD), GM_DROP_ANSWER_EQUIP);
        FrameBroadcast(UI_MSG_EQUIP_AGENT_QUERY, &agent, nullptr);
        EXPECT_EQ(agent, HERO);
        // Takes the hero away again so that it does not stay behind for other cases.
        CharCliHeroRemoveAll();
    });
}

// A window opened before the own character is there (reopened as the
// world is entered, the server's player record not come yet) takes the
// character once its view is made: its doll in the roster and its name,
// the one it entered the world with, in the title.
TEST_F(Window, AWindowOpenedBeforeTheCharacterTakesItsNameWhenItComes) {
    CFileTestDir dir{ L"zq-invtitle" };
    // Gives the title's texts known contents. 51772 joins its two parameters with a colon, so the
    // window's word and the name come out in the order in which ShowAgent passes them.
    In([&] { uitest::UseTexts(dir.Path(L"title.dat"), { { 8, L"%str1%" }, { 849, L"Inventory" }, { 51772, L"%str1%: %str2%" } }); });
    FrameId roster = 0;
    // Lets pending work settle before it reads the title. It enters In by itself, so it is called
    // between the In blocks.
    auto title = [&] {
        Settle();
        std::wstring shown;
        In([&] { shown = FrameGetTitle(m_window); });
        return shown;
    };
    In([&] {
        // With no controlled character the roster has no one to select. ShowAgent gets agent 0 and
        // sets the plain title, although the character's name is known already.
        CharCliAgentSetControlled(0);
        MissionCliSetCharacterName(L"Rin Vale");
        Open();
        roster = FrameGetChild(m_window, INV_CHILD_ROSTER);
        EXPECT_FALSE(FrameGetChild(roster, POSSE_CHILD_DOLL_FIRST + (int32_t)PLAYER));
    });
    EXPECT_EQ(title(), L"Inventory");
    In([&] {
        // Naming the controlled character is not enough; the roster waits for that agent's own
        // UI_MSG_AGENT_CREATED, as the unchanged title below shows.
        CharCliAgentSetControlled(PLAYER);
        // Another agent's view changes nothing.
        FrameBroadcast(UI_MSG_AGENT_CREATED, reinterpret_cast<void *>((uintptr_t)(PLAYER + 1)), nullptr);
    });
    EXPECT_EQ(title(), L"Inventory");
    In([&] {
        FrameBroadcast(UI_MSG_AGENT_CREATED, reinterpret_cast<void *>((uintptr_t)PLAYER), nullptr);
        EXPECT_TRUE(FrameGetChild(roster, POSSE_CHILD_DOLL_FIRST + (int32_t)PLAYER));
        uint32_t selected = 0;
        // The roster must have selected the new character by itself. That selection is what leads
        // the window to ShowAgent and to the title with the name.
        FrameSendMessage(roster, POSSE_MSG_GET_SELECTED, &selected, nullptr);
        EXPECT_EQ(selected, PLAYER);
    });
    EXPECT_EQ(title(), L"Inventory: Rin Vale");
    // The name is set outside the fixture's window and is cleared here so that it does not carry
    // over.
    In([] { MissionCliSetCharacterName(nullptr); });
}

} // namespace

namespace {

TEST_F(Window, BagMessagesOfOtherOrBadSlotsLeaveTheButtons) {
    In([&] {
        Open();
        // Tells what a button shows from how it answers drags: true if it accepts the loose bag or
        // would move the stack into a bag. Comparing this before and after needs no look inside
        // the button.
        auto shows = [&] (unsigned i) { return Query(Button(i), MOUSE_OP_DRAG_BAG, LOOSE) != 0 || Query(Button(i), MOUSE_OP_DRAG_ITEM, STONES) == GM_DROP_ANSWER_MOVE; };
        const bool before = shows(3);
        // The auxiliary slot and two numbers far outside the bar. A button picked by such a number
        // without a range check would be the wrong one or none at all.
        for (uint32_t slot : { (uint32_t)ITEM_BAG_SLOT_AUXILIARY, 30u, 0xffffffffu }) {
            UiMsgBagChange added = { INVENTORY, slot, BAG1 };
            FrameBroadcast(UI_MSG_BAG_ADDED, &added, nullptr);
            // One side is the valid slot 0 and the other is not on the bar, so the swap must not
            // take bag 0 off its button.
            UiMsgBagsSwapped swapped = { INVENTORY, 0, slot };
            FrameBroadcast(UI_MSG_BAGS_SWAPPED, &swapped, nullptr);
        }
        EXPECT_EQ(shows(3), before);
        // Bag 0 is still shown on its button: a loose bag dropped there goes
        // into it.
        Log().clear();
        // On a button without a bag the same drop sends request 0x72, so a move request into slot
        // 0 proves that the button still has its bag.
        DropOn(Button(0), MOUSE_OP_DRAG_BAG, LOOSE);
        EXPECT_EQ(HeardOf(UI_MSG_MOVE_ITEM_REQUEST), std::vector<std::vector<uint32_t>>({ { LOOSE, 0, 255, 0 } }));
    });
}

} // namespace

namespace {

// Static, since SaveListener is a plain function with nowhere else to keep what it hears. The
// contents outlive a case and have to be cleared before use.
std::vector<UiMsgTemplatesOpenSave> & Saves () {
    static std::vector<UiMsgTemplatesOpenSave> s_saves;
    return s_saves;
}
int32_t SaveListener (const FrameMsgHdr & hdr, void * msg, void * result) {
    // The message is copied, as the pointer need not outlive the call, and is then passed on so
    // that the holder behaves as before.
    if (hdr.msgId == UI_MSG_TEMPLATES_OPEN_SAVE && msg)
        Saves().push_back(*static_cast<const UiMsgTemplatesOpenSave *>(msg));
    return FrameDefProc(hdr, msg, result);
}

// The pictures the equipment panel's background is given: the texture
// data ids of their materials, and their sizes.
struct Picture {
    std::vector<uint32_t> textures;
    MathVec2 size;
};
std::vector<Picture> & Pictures () {
    static std::vector<Picture> s_pictures;
    return s_pictures;
}
// Added to the background as a further class: it notes the texture ids and size of each image and
// hands the message on, so the picture is still set.
int32_t PictureSpy (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == CTL_IMG_MSG_SET_IMAGE && msg) {
        const auto & image = *static_cast<const CtlImgImage *>(msg);
        Pictures().push_back({ frgr::MaterialOf(image.material).textureIds, image.size });
    }
    return FrameDefProc(hdr, msg, result);
}

TEST_F(Window, TheEquipmentPanelsPictureGoldAndTemplateMenuFollowTheAgent) {
    constexpr unsigned HERO = 40;
    HGrTexture own = nullptr, hero = nullptr;
    FrameId panel = 0;
    In([&] {
        ASSERT_TRUE(CharCliHeroSet({ 3, HERO, 0, 0 }));
        // Both pictures are loaded here as well, so that their recorded texture ids can be
        // compared with those the panel draws. The two handles belong to the test and are closed
        // at its end.
        own = GrTextureCreateFromFile(UiArtPath(INV_ART_EQUIPMENT_OWN).chars, 0x10);
        hero = GrTextureCreateFromFile(UiArtPath(INV_ART_EQUIPMENT_HERO).chars, 0x10);
        Saves().clear();
        // The listener needs both steps: the class to see the holder's messages and the
        // subscription to have this one delivered there.
        FrameAddClass(m_holder, SaveListener, 0);
        FrameSubscribe(m_holder, UI_MSG_TEMPLATES_OPEN_SAVE);
        Open();
        panel = FrameGetChild(m_window, INV_CHILD_EQUIPMENT);
        // The window starts on the controlled character: the panel starts
        // from no agent here, for each agent's picture to be seen drawn.
        FrameSendMessage(panel, INV_EQUIPMENT_MSG_SHOW_AGENT, nullptr, nullptr);
        Pictures().clear();
        FrameAddClass(FrameGetChild(panel, INV_EQUIPMENT_CHILD_BACKGROUND), PictureSpy, 0);
        EXPECT_TRUE(FrameHasClass(FrameGetChild(panel, 13), UiCtlBackgroundProc)); // the gold
        // Without player flag 11 the template menu has style 1.
        EXPECT_TRUE(FrameTestStyles(FrameGetChild(panel, INV_EQUIPMENT_CHILD_TEMPLATES), 1));
    });
    // Shows an agent, picks Save in the template menu by sending the menu's notification, and then
    // lets passes run outside the In block. Calling it once for each agent gives one picture and
    // one save request apiece, in the same order.
    auto showAndSave = [&] (unsigned agent) {
        In([&] {
            FrameSendMessage(panel, INV_EQUIPMENT_MSG_SHOW_AGENT, reinterpret_cast<void *>((uintptr_t)agent), nullptr);
            const FrameId menu = FrameGetChild(FrameGetChild(panel, INV_EQUIPMENT_CHILD_TEMPLATES), TEMPLATES_STORAGE_CHILD_MENU);
            FrameNotifyParent(menu, UI_CTL_DROP_MENU_NOTIFY_CHOSEN, TEMPLATES_STORAGE_SAVE, nullptr);
        });
        Pass(20);
    };
    showAndSave(PLAYER);
    showAndSave(HERO);
    In([&] {
        // Exactly two also means that neither picture was set a second time while its agent stayed
        // shown.
        ASSERT_EQ(Pictures().size(), 2u);
        EXPECT_EQ(Pictures()[0].textures, std::vector<uint32_t>{ GrRecordTextureId(own) });
        EXPECT_EQ(Pictures()[1].textures, std::vector<uint32_t>{ GrRecordTextureId(hero) });
        EXPECT_EQ(Pictures()[1].size.x, 256);
        EXPECT_EQ(Pictures()[1].size.y, 256);
        // The menu saves equipment templates of the agent shown.
        ASSERT_EQ(Saves().size(), 2u);
        EXPECT_EQ(Saves()[0].type, ACCOUNT_TEMPLATE_TYPE_EQUIP);
        EXPECT_EQ(Saves()[0].agentId, PLAYER);
        EXPECT_EQ(Saves()[1].agentId, HERO);
        HandleClose(own);
        HandleClose(hero);
        CharCliHeroRemoveAll();
    });
}

TEST_F(Window, TheOpenBagShowsItsTitleBandAndTheBorderLetsClicksThrough) {
    In([&] {
        Open();
        ClickButton(0);
        ASSERT_EQ(Shown(), std::vector<unsigned>{ 0 });
        EXPECT_TRUE(FrameHasClass(FrameGetChild(m_window, 0), UiCtlPanelTitleProc));
        MathRect margins = {};
        // The top margin is the room the title keeps free above the slots, so it must equal the
        // title's height.
        FrameGetMargins(FrameGetChild(m_window, 0), &margins);
        EXPECT_EQ(margins.y1, UI_CTL_PANEL_TITLE_HEIGHT);
        // The border lies over the equipment panel and takes no mouse.
        const FrameId border = FrameGetChild(m_window, INV_CHILD_BORDER);
        EXPECT_EQ(IFrameLookup(border)->mouse.m_flags, 0u);
    });
}

TEST(SlotBackgrounds, TheArtFollowsAppearanceFieldSix) {
    // The last two cases differ only in the field. With every bit but the field's set, the art is
    // the usual one; with all bits set it is the alternative, so no neighbouring bit may take part
    // in the choice.
    struct Case {
        uint32_t appearance;
        uint32_t art;
    } const cases[] = {
        { 0, INV_ART_SLOT_BACKGROUNDS },
        { CharCliAppearancePack(CHAR_APPEARANCE_SEX, 1), INV_ART_SLOT_BACKGROUNDS_ALT },
        { ~CharCliAppearancePack(CHAR_APPEARANCE_SEX, -1), INV_ART_SLOT_BACKGROUNDS },
        { 0xffffffffu, INV_ART_SLOT_BACKGROUNDS_ALT },
    };
    for (const Case & c : cases)
        EXPECT_EQ(InvSlotBackgroundArt(c.appearance), c.art) << std::hex << c.appearance;
}

// Opens no window of its own, because the game view creates the real one. Just the remembered bag
// needs to be put back.
class ViewDialogs : public Inventory {
protected:
    void TearDown () override {
        In([] { PrefSetValue(INV_PREF_OPEN_BAG, 0); });
        Inventory::TearDown();
    }
};

TEST_F(ViewDialogs, TheInventoryRowOpensTheWindowAndHearsTheAllBagsCloseBox) {
    In([&] {
        Bag(0, 950, 5);
        Bag(1, 951, 5);
        Bag(4, 954, 5);
        // Has to be set before the key opens the window, since Create reads it then.
        PrefSetValue(INV_PREF_OPEN_BAG, 2); // bag 1 remembered
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        const FrameId view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        ASSERT_TRUE(view);
        // Looks the all-bags row up by its procedure. If another dialog stood there, all would
        // become GM_DIALOGS and the assertion below would stop the test before a wrong window is
        // opened.
        const unsigned all = GmViewGetDialogRow(DLG_INVENTORY + 2).proc == InvAggregateProc ? DLG_INVENTORY + 2 : GM_DIALOGS;
        ASSERT_LT(all, GM_DIALOGS);
        const FrameId aggregate = GmViewOpenDialog(view, all, true, nullptr);
        // A bag's key opens the real window, which opens no bag while the
        // all-bags window is open.
        GmViewCommandKey(view, INV_KEY_COMMAND_OPEN_BAG + 0, 0);
        const FrameId inventory = DialogGetFrame(view, DLG_INVENTORY);
        ASSERT_TRUE(inventory);
        for (int32_t child : { INV_CHILD_BAGS, INV_CHILD_EQUIPMENT, INV_CHILD_BORDER, INV_CHILD_ROSTER })
            EXPECT_TRUE(FrameGetChild(inventory, child)) << child;
        // Bag 1 is remembered, but Create leaves it closed while the parent reports the all-bags
        // window open. The pack stays closed too, as it comes up only when no bag is remembered.
        for (int32_t bag : { 0, 1, 4 })
            EXPECT_FALSE(FrameGetChild(inventory, bag)) << bag;
        // The all-bags close box shuts it as its key does: the remembered
        // bag opens and the window is not reopened at the next start.
        FrameClose(aggregate);
        EXPECT_FALSE(FrameIsValid(aggregate));
        EXPECT_FALSE(DialogGetFrame(view, all));
        EXPECT_FALSE(PrefGetWindowVisible(GmViewGetDialogRow(all).windowPref));
        // When INV_MSG_AGGREGATE_CLOSED arrives, the preference is still 2, since no bag was
        // opened in the meantime, and 2 - 1 brings up bag 1.
        EXPECT_TRUE(FrameGetChild(inventory, 1));
        // Leaves the game view, whose dialogs were opened in this test.
        UiGameSetState(UI_GAME_STATE_LOADING);
    });
}

} // namespace
