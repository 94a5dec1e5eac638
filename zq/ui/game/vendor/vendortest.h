// For the vendor tests: the player's inventory, items with values and
// names, bags, and a vendor window under the root (or the game view's,
// through the broadcast the character client posts).
#pragma once

#include "zq/ui/game/vendor/vendor.h"
#include "zq/ui/uitest.h"

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frlocal.h"
#include "engine/text/text.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"
#include "zq/item/cli/itemcli.h"
#include "zq/net/cli/gc.h"
#include "zq/netsrv/gcsrv.h"

#include <windows.h>

#include <string>
#include <vector>

namespace vendortest {

constexpr unsigned PLAYER = 7;
constexpr unsigned VENDOR = 31;
constexpr unsigned INVENTORY = 70;
constexpr int32_t WINDOW = 42;

// A name as the server codes it.
inline std::wstring Named (const wchar_t name[]) {
    return TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, name, 0);
}

// An item of the player's: data, value and name.
inline void Item (unsigned id, uint32_t value, uint32_t flags = 0, uint8_t type = 0, bool customized = false) {
    ItemData data = {};
    data.type = type;
    data.flags = flags;
    ASSERT_TRUE(ItemCliSetData(id, data));
    const std::wstring name = Named((L"Item " + std::to_wstring(id)).c_str());
    const ItemDetails details = { value, name.c_str(), nullptr, customized, 0 };
    ASSERT_TRUE(ItemCliSetDetails(id, details));
}
// A carried item in a bag slot's position, or worn in an equipment slot.
inline void InBag (unsigned id, unsigned bagSlot, unsigned position, unsigned quantity = 1) {
    ASSERT_TRUE(ItemCliMovePlace(id, { INVENTORY, bagSlot, position, ITEM_EQUIP_SLOTS, quantity }));
}
inline void Worn (unsigned id, unsigned equipSlot) {
    ASSERT_TRUE(ItemCliMovePlace(id, { INVENTORY, ITEM_BAG_SLOTS, 0, equipSlot, 1 }));
    ASSERT_TRUE(ItemCliSetEquippedItem(INVENTORY, equipSlot, id, 0));
}
// A bag in a bag slot, itself an item named "Item <bagItem>".
inline void Bag (unsigned bagSlot, unsigned bagItem, unsigned slots = 20) {
    Item(bagItem, 0);
    ASSERT_TRUE(ItemCliAddBag(bagSlot, { 100 + bagSlot, bagItem, slots }));
}

inline std::wstring TextOf (FrameId text) {
    TArray<wchar_t> coded;
    CtlTextGetCodedText(text, &coded);
    return coded.Count() ? coded.Ptr() : L"";
}
inline std::wstring MlTextOf (FrameId text) {
    TArray<wchar_t> coded;
    FrameSendMessage(text, CTL_TEXTML_MSG_GET_CODED_TEXT, nullptr, &coded);
    return coded.Count() ? coded.Ptr() : L"";
}
inline void Click (FrameId parent, int32_t child) {
    FrameNotifyParent(FrameGetChild(parent, child), CTL_BTN_NOTIFY_CLICK, 0, nullptr);
}
// A press of the left button on a cell, as the frame system delivers it.
inline void Press (FrameId cell, bool doubleClick = false) {
    FrameMsgMouse m = { 0, doubleClick ? 1u : 0u, 1, 1, 1, 1, 0 };
    IFrameLookup(cell)->msg.Send(FRAME_MSG_MOUSE_DOWN, &m, nullptr);
}

inline UiMsgVendorService Service (uint32_t kind, bool newInteraction, const std::vector<uint32_t> & items = {}, float factor = 1.0f) {
    UiMsgVendorService s = {};
    s.kind = kind;
    s.vendorAgent = VENDOR;
    s.newInteraction = newInteraction ? 1 : 0;
    s.factor = factor;
    s.count = (uint32_t)items.size();
    s.itemIds = items.empty() ? nullptr : items.data();
    return s;
}

// The player (controlled, with an inventory) and a window of the root.
class Vendor : public uitest::RootInterface {
protected:
    void SetUp () override {
        uitest::RootInterface::SetUp();
        In([] {
            CharCliAgentSetControlled(PLAYER);
            ItemCliSetInventory(INVENTORY);
            ItemCliSetGold(0);
        });
    }
    void TearDown () override {
        In([] {
            if (const FrameId w = FrameGetChild(UiGetRootFrame(), WINDOW))
                FrameDestroy(w);
            ItemCliRemoveAllBags();
            ItemCliClearEquippedItems();
            ItemCliRemoveAllData();
            ItemCliRemoveAllDetails();
            ItemCliSetGold(0);
            ItemCliSetInventory(0);
            CharCliControlledSetFlags(0);
            CharCliAgentSetControlled(0);
        });
        uitest::RootInterface::TearDown();
    }
    static FrameId Window () {
        return FrameGetChild(UiGetRootFrame(), WINDOW);
    }
    // A vendor window of the root with the services' pages.
    static FrameId Open (const std::vector<UiMsgVendorService> & services) {
        const FrameId w = FrameCreate(UiGetRootFrame(), 0, WINDOW, VnFrameProc, nullptr, L"Vendor");
        for (const UiMsgVendorService & s : services)
            FrameSendMessage(w, VN_MSG_ADD_SERVICE, const_cast<UiMsgVendorService *>(&s), nullptr);
        return w;
    }
    static FrameId Page (FrameId window, int32_t code) {
        return CtlPageGetItemFrame(FrameGetChild(window, VN_CHILD_PAGES), code);
    }
};

// The same with the loopback game server: requests reach it as messages,
// and it answers as told.
class VendorOnline : public Vendor {
protected:
    VendorOnline() { m_noFrameLimit = true; }
    void SetUp () override {
        Vendor::SetUp();
        In([] { GcStartup(); });
        m_srv = GcSrvStart(0, GC_SRV_ANSWER, 0);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcConnectGameServer(1, 77, &addr, 0, 0, 0); });
        ASSERT_TRUE(Pump([this] { return GcSrvRequests(m_srv) > 0 && GcGetGameConn() != nullptr; }));
    }
    void TearDown () override {
        In([] { GcShutdown(); });
        if (m_srv)
            GcSrvStop(m_srv);
        Vendor::TearDown();
    }
    // Passes until done, the context's clock following the real one.
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, done);
    }
    // The vendor transactions the server received from index before on,
    // waiting until there are count of them.
    std::vector<std::vector<uint32_t>> Received (unsigned before, unsigned count) {
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        std::vector<std::vector<uint32_t>> out;
        EXPECT_TRUE(Pump([&] {
            out.clear();
            for (unsigned i = before; i < GcSrvMessages(m_srv); ++i) {
                std::vector<uint32_t> r(80);
                const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), (unsigned)(r.size() * 4));
                r.resize((bytes + 3) / 4);
                if (!r.empty() && (r[0] == CHAR_MSG_VENDOR_TRANSACT || r[0] == CHAR_MSG_VENDOR_TRANSACT_QUANTITIES))
                    out.push_back(r);
            }
            return out.size() >= count;
        }));
        return out;
    }
    GcSrv * m_srv = nullptr;
};

} // namespace vendortest
