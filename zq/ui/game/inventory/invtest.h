// For the inventory's tests: the player's items and bags, a holder frame
// under the root that keeps what its children notify, and a listener of
// the requests the windows broadcast for the game view.
#pragma once

#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/uitest.h"

#include "engine/frame/frlocal.h"
#include "zq/char/cli/charagent.h"
#include "zq/item/cli/itemcli.h"
#include "zq/ui/game/gmhud.h"

#include <vector>

namespace invtest {

// Gives the inventory tests a small world and one place to read the results. The fixture names the
// player and inventory, creates the holder and subscribes it to the requests; HolderProc writes
// child notifications and requests into one log, which HeardOf and Notified filter. Item, InBag
// and Bag fill the item client, while Send, Query and DropOn act on a single frame. The log and
// the two answer words are function statics that outlast a test, so SetUp resets them; TearDown
// empties the item client.
constexpr unsigned PLAYER = 7;
constexpr unsigned INVENTORY = 70;
constexpr int32_t HOLDER = 420;
constexpr uint8_t TYPE_CHEST = 0; // worn in equip slot 2
constexpr uint8_t TYPE_WEAPON = 2; // equip slot 0
constexpr uint8_t TYPE_PLAIN = 11; // worn nowhere

// A child notification has four words: child id, notify id, value and the low 32 bits of the
// parameter. Requests keep their own two or four words.
struct Heard {
    uint32_t msgId;
    std::vector<uint32_t> words;
};
inline std::vector<Heard> & Log () {
    static std::vector<Heard> s_log;
    return s_log;
}
// What the holder answers the inventory window's query for the all-bags
// window.
inline uint32_t & AggregateAnswer () {
    static uint32_t s_open;
    return s_open;
}
// Zero means that the holder leaves the query's word untouched, as if nobody had answered.
inline uint32_t & EquipAgentAnswer () {
    static uint32_t s_agent;
    return s_agent;
}

inline int32_t HolderProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    // Copies the message as n 32-bit words, so n must not exceed its real size. A null message
    // gives n zeros.
    auto words = [&] (unsigned n) {
        std::vector<uint32_t> w(n);
        for (unsigned i = 0; i < n && msg; ++i)
            w[i] = static_cast<const uint32_t *>(msg)[i];
        return w;
    };
    switch (hdr.msgId) {
        case FRAME_MSG_CHILD_NOTIFY: {
            // The frame system's own notifications (below 6) are not kept.
            const auto * n = static_cast<const FrameNotify *>(msg);
            if (n->notifyId < 6)
                return 0;
            // Only the child with id 421 gets an answer, written through the notification's
            // parameter. The query is logged as well, and its last word is then part of an
            // address, of no use in a comparison.
            if (n->notifyId == INV_NOTIFY_AGGREGATE_QUERY && n->param && n->childId == HOLDER + 1)
                *static_cast<uint32_t *>(n->param) = AggregateAnswer();
            Log().push_back({ FRAME_MSG_CHILD_NOTIFY, { (uint32_t)n->childId, n->notifyId, n->value, (uint32_t)(uintptr_t)n->param } });
            return 0;
        }
        case UI_MSG_MOVE_ITEM_REQUEST:
        case UI_MSG_UPGRADE_REQUEST:
            Log().push_back({ hdr.msgId, words(4) });
            return 0;
        case UI_MSG_EQUIP_ITEM_REQUEST:
        case UI_MSG_DYE_ITEM_REQUEST:
        case UI_MSG_SALVAGE_PENDING:
            Log().push_back({ hdr.msgId, words(2) });
            return 0;
        // Answered but not logged, so tests that count entries are not disturbed by it.
        case UI_MSG_EQUIP_AGENT_QUERY:
            if (EquipAgentAnswer() && msg)
                *static_cast<uint32_t *>(msg) = EquipAgentAnswer();
            return 0;
        default:
            return FrameDefProc(hdr, msg, result);
    }
}

// A failed ASSERT leaves only this helper; the caller runs on with the item missing, and the test
// is marked failed. The same holds for InBag and Bag.
inline void Item (unsigned id, uint8_t type, uint32_t flags = 0) {
    ItemData data = {};
    data.fileId = 1;
    data.type = type;
    data.flags = flags;
    ASSERT_TRUE(ItemCliSetData(id, data));
}
inline void InBag (unsigned id, unsigned bagSlot, unsigned position, unsigned quantity = 1) {
    ASSERT_TRUE(ItemCliMovePlace(id, { INVENTORY, bagSlot, position, ITEM_EQUIP_SLOTS, quantity }));
}
// A bag in a bag slot, itself a bag item.
inline void Bag (unsigned bagSlot, unsigned bagItem, unsigned slots) {
    Item(bagItem, ITEM_TYPE_BAG);
    // The bag's own id is 100 plus its slot, so slot 4 gets 104, apart from the id of the bag
    // item.
    ASSERT_TRUE(ItemCliAddBag(bagSlot, { 100 + bagSlot, bagItem, slots }));
}

inline FrameMsgMouse Mouse (float x, float y, bool doubleClick = false) {
    return { 0, doubleClick ? 1u : 0u, x, y, 1, 1, 0 };
}
inline void Send (FrameId frame, uint32_t msgId, void * msg) {
    // Goes straight to the frame, with no search for what lies under the mouse. The frame must
    // exist.
    IFrameLookup(frame)->msg.Send(msgId, msg, nullptr);
}
// A drop query over the frame: the answer written.
inline uint32_t Query (FrameId frame, uint32_t code, uint32_t value) {
    // 77 marks a word nobody wrote; a refusal has to overwrite it with 0.
    uint32_t answer = 77;
    FrameMsgDrag d = { 1, 1, code, reinterpret_cast<void *>((uintptr_t)value), &answer, 0, 0 };
    Send(frame, FRAME_MSG_DRAG_OVER, &d);
    return answer;
}
// A drop as the frame system delivers it: after a query that accepted.
inline void DropOn (FrameId frame, uint32_t code, uint32_t value, uint32_t modifiers = 0) {
    uint32_t answer = Query(frame, code, value);
    // A refused drop ends here, so a test sees no effect and no message from it.
    if (!answer)
        return;
    FrameMsgDrag d = { 1, 1, code, reinterpret_cast<void *>((uintptr_t)value), &answer, modifiers, 0 };
    Send(frame, FRAME_MSG_DRAG_DROP, &d);
}

class Inventory : public uitest::RootInterface {
protected:
    FrameId m_holder = 0;
    void SetUp () override {
        uitest::RootInterface::SetUp();
        Log().clear();
        EquipAgentAnswer() = 0;
        AggregateAnswer() = 0;
        In([&] {
            CharCliAgentSetControlled(PLAYER);
            ItemCliSetInventory(INVENTORY);
            m_holder = FrameCreate(UiGetRootFrame(), 0, HOLDER, HolderProc, nullptr, L"Holder");
            FrameSetRect(m_holder, { 0, 0 }, { 400, 400 });
            // These arrive as broadcasts, so a request missing from this list would never reach
            // the log, even with a case in HolderProc.
            for (uint32_t id : { UI_MSG_MOVE_ITEM_REQUEST, UI_MSG_UPGRADE_REQUEST, UI_MSG_EQUIP_ITEM_REQUEST, UI_MSG_DYE_ITEM_REQUEST, UI_MSG_SALVAGE_PENDING, UI_MSG_EQUIP_AGENT_QUERY })
                FrameSubscribe(m_holder, id);
        });
    }
    void TearDown () override {
        In([&] {
            // A test may end in the middle of a drag, so it is cancelled while its frames still
            // exist. The frames go next, before the items and bags they show are removed.
            FrameMouseOpCancel();
            FrameDestroy(m_holder);
            ItemCliRemoveAllBags();
            ItemCliClearEquippedItems();
            ItemCliRemoveAllTraits();
            ItemCliRemoveAllData();
            ItemCliSetInventory(0);
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
    }
    // What the holder heard of one kind, in order.
    static std::vector<std::vector<uint32_t>> HeardOf (uint32_t msgId) {
        std::vector<std::vector<uint32_t>> out;
        for (const Heard & h : Log())
            if (h.msgId == msgId)
                out.push_back(h.words);
        return out;
    }
    static std::vector<uint32_t> Notified () {
        std::vector<uint32_t> out;
        // Requests are skipped, since the second word is a notify id only in a child notification.
        for (const Heard & h : Log())
            if (h.msgId == FRAME_MSG_CHILD_NOTIFY)
                out.push_back(h.words[1]);
        return out;
    }
    static ItemMoveRequest LastRequest () {
        ItemMoveRequest r;
        ItemCliGetLastBagRequest(&r);
        return r;
    }
};

} // namespace invtest
