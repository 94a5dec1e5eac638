// Items dragged onto the world reach the loopback server as drop requests:
// what the view answers while dragging, a stack's count, the questions
// during and after a trade, waiting drops, and items that left their bag.
#include "zq/ui/game/gmitemsplit.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/gmview.h"
#include "zq/ui/uitest.h"

#include "engine/dialog/dlg.h"
#include "engine/frame/frlocal.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missionlocal.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"
#include "zq/ui/ui.h"
#include <windows.h>

#include <functional>
#include <vector>

namespace {

class ViewDrop : public uitest::Interface {};

TEST_F(ViewDrop, BagItemsDroppedOnTheWorldGoToTheServer) {
    static constexpr unsigned INVENTORY = 5, ONE = 700, STACK = 701, TRADED = 702, GONE = 703, UNKNOWN = 799;
    FrameId view = 0;
    In([&] {
        ItemCliSetInventory(INVENTORY);
        unsigned position = 0;
        for (unsigned item : { ONE, STACK, TRADED, GONE }) {
            ASSERT_TRUE(ItemCliSetData(item, ItemData{ 1, 2, 0, 0, 0, 0 }));
            ASSERT_TRUE(ItemCliSetPlace(item, { INVENTORY, 1, position++, ITEM_EQUIP_SLOTS, item == STACK ? 5u : 1u }));
        }
        MissionContext * c = MissionCliContext();
        c->mapKind = 1;
        c->playerFlags = 0;
        c->missionId = 12;
        UiGameSetViewParam(0);
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
        GcStartup();
    });
    ASSERT_TRUE(view);
    GcSrv * srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
    ASSERT_TRUE(srv);
    ExeAddr addr;
    ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(srv)));
    In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
    auto pump = [&] (const std::function<bool()> & done) { return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, done); };
    ASSERT_TRUE(pump([&] { return GcSrvRequests(srv) > 0 && GcGetGameConn() != nullptr; }));
    const unsigned before = GcSrvMessages(srv);
    auto over = [&] (uint32_t kind, uint32_t item) {
        uint32_t answer = 99;
        In([&] {
            FrameMsgDrag drag = { 100, 100, kind, reinterpret_cast<void *>((uintptr_t)item), &answer, 0, 0 };
            CMsg::Lookup(view)->msg.Send(FRAME_MSG_DRAG_OVER, &drag, nullptr);
        });
        return answer;
    };
    auto drop = [&] (uint32_t kind, uint32_t item) {
        In([&] {
            FrameMsgDrag drag = { 100, 100, kind, reinterpret_cast<void *>((uintptr_t)item), reinterpret_cast<void *>((uintptr_t)5), 0, 0 };
            CMsg::Lookup(view)->msg.Send(FRAME_MSG_DRAG_DROP, &drag, nullptr);
        });
    };
    auto notify = [&] (int32_t child, uint32_t code, void * param) {
        In([&] {
            FrameNotify n = { FrameGetChild(view, child), child, code, 0, param };
            CMsg::Lookup(view)->msg.Send(FRAME_MSG_CHILD_NOTIFY, &n, nullptr);
        });
    };

    // While dragging: a carried item may go on a game map, an unknown one
    // never, and nothing in an outpost.
    EXPECT_EQ(over(5, ONE), 5u);
    EXPECT_EQ(over(6, ONE), 5u);
    EXPECT_EQ(over(5, UNKNOWN), 0u);
    In([] { MissionCliContext()->mapKind = 0; });
    EXPECT_EQ(over(5, ONE), 0u);
    drop(5, ONE);
    In([] { MissionCliContext()->mapKind = 1; });

    std::vector<std::vector<uint32_t>> expected;
    // A single item goes at once; a second drop of it waits for the first.
    drop(5, ONE);
    expected.push_back({ ITEM_MSG_DROP, ONE, 1 });
    drop(5, ONE);
    In([] { EXPECT_EQ(ItemCliGetPendingDropCount(), 1u); });
    // A stack asks how many; the dialog's count goes.
    In([&] {
        // The dialog's own form: its size and its prompt; the view laid
        // out at a window's size.
        const FrameId scratch = FrameCreate(UiGetRootFrame(), 0, 0x7ffe, FrameDefProc, nullptr, nullptr);
        const FrameFormControl prompt[] = { { 0, 10, 8, 220, 20, FRAME_FORM_L | FRAME_FORM_T, 0, 0 } };
        FrameRegisterForm(scratch, L"GmItemSplit", { 240, 108 }, 1, prompt);
        FrameDestroy(scratch);
        FrameSetRect(view, { 0, 0 }, { 800, 600 });
        IFrameLayoutPass();
    });
    drop(5, STACK);
    In([&] {
        const FrameId split = FrameGetChild(view, GM_VIEW_CHILD_DROP_SPLIT);
        ASSERT_TRUE(split);
        // It stands in the middle of the view, not at its corner.
        IFrameLayoutPass();
        MathVec2 area = {}, pos = {}, size = {};
        FrameGetRects(view, nullptr, &area, nullptr, nullptr);
        FrameGetRects(split, &pos, &size, nullptr, nullptr);
        EXPECT_GT(size.x, 100.0f);
        EXPECT_GT(size.y, 50.0f);
        EXPECT_NEAR(pos.x + size.x / 2, area.x / 2, 1.0f);
        EXPECT_NEAR(pos.y + size.y / 2, area.y / 2, 1.0f);
    });
    GmItemSplitAnswer three = { STACK, 3 };
    notify(GM_VIEW_CHILD_DROP_SPLIT, GM_ITEM_SPLIT_NOTIFY_DONE, &three);
    expected.push_back({ ITEM_MSG_DROP, STACK, 3 });
    // Within a minute of a trade's end the view asks first; yes drops it.
    notify(CONTROL_DIALOG_FIRST + (int32_t)DLG_TRADE, 6, nullptr);
    drop(5, TRADED);
    In([&] { EXPECT_TRUE(FrameGetChild(view, GM_VIEW_CHILD_DROP_CONFIRM)); });
    notify(GM_VIEW_CHILD_DROP_CONFIRM, DLG_MSG_NOTIFY_YES, nullptr);
    expected.push_back({ ITEM_MSG_DROP, TRADED, 1 });
    // An item that left its bag while the box was open stays unsent.
    drop(5, GONE);
    In([] { ItemCliRemoveItem(GONE); });
    notify(GM_VIEW_CHILD_DROP_CONFIRM, DLG_MSG_NOTIFY_YES, nullptr);
    // Three drops wait: an item (kind 3) is not dropped past two.
    In([] { EXPECT_EQ(ItemCliGetPendingDropCount(), 3u); });
    drop(3, ONE);
    // The server took the single item: its drop is answered.
    In([] {
        ItemCliRemoveItem(ONE);
        EXPECT_EQ(ItemCliGetPendingDropCount(), 2u);
        if (MsgConn * conn = GcGetGameConn())
            MsgConnFlush(conn);
    });
    ASSERT_TRUE(pump([&] { return GcSrvMessages(srv) >= before + expected.size(); }));
    // A last request marks the end: whatever was wrongly sent came before.
    // The server took three of the stack: a further drop may go, of no
    // more than the two left.
    In([] {
        EXPECT_FALSE(ItemCliDropItem(STACK, 2)); // the first still waits
        ASSERT_TRUE(ItemCliSetPlace(STACK, { INVENTORY, 1, 1, ITEM_EQUIP_SLOTS, 2 }));
        EXPECT_FALSE(ItemCliDropItem(STACK, 3));
        EXPECT_TRUE(ItemCliDropItem(STACK, 2));
        MsgConnFlush(GcGetGameConn());
    });
    expected.push_back({ ITEM_MSG_DROP, STACK, 2 });
    ASSERT_TRUE(pump([&] { return GcSrvMessages(srv) >= before + expected.size(); }));
    EXPECT_EQ(GcSrvMessages(srv), before + expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        std::vector<uint32_t> record(expected[i].size());
        EXPECT_EQ(GcSrvGetMessage(srv, before + i, record.data(), (unsigned)(record.size() * 4)), record.size() * 4) << i;
        EXPECT_EQ(record, expected[i]) << i;
    }
    In([&] {
        UiGameSetState(UI_GAME_STATE_LOADING);
        ItemCliDropsReset();
        for (unsigned item : { STACK, TRADED })
            ItemCliRemoveItem(item);
        ItemCliRemoveAllData();
        ItemCliSetInventory(0);
        MissionCliContext()->mapKind = 0;
        GcShutdown();
    });
    GcSrvStop(srv);
}

} // namespace
