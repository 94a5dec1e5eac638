// The upgrade exchange through the game view and its confirmation window,
// on the loopback game server.
#include "zq/ui/game/inventory/invupgrade.h"

#include "zq/ui/game/gmview.h"
#include "zq/ui/game/inventory/inv.h"
#include "zq/ui/game/vendor/vendortest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vendortest;

// Runs the upgrade exchange and judges it by the messages that reach the loopback server. The
// fixture puts four items into a bag, and Sent returns the messages of the exchange received so
// far. One test drives the confirmation window alone; the other hands the game view its requests
// and the two answers, written by hand, and checks which request they are applied to.
constexpr unsigned TARGET = 5, COMPONENT = 6, PREVIEW = 7, SECOND = 8;
constexpr int32_t WINDOW_ID = 45;

class Upgrade : public VendorOnline {
protected:
    void SetUp () override {
        VendorOnline::SetUp();
        In([] {
            Bag(1, 900);
            for (const unsigned id : { TARGET, COMPONENT, PREVIEW, SECOND }) {
                Item(id, 1);
                InBag(id, 1, id);
            }
        });
    }
    // The item requests 0x86..0x89 the server received.
    std::vector<std::vector<uint32_t>> Sent () {
        In([] {
            if (MsgConn * conn = GcGetGameConn())
                MsgConnFlush(conn);
        });
        // Flushed messages need time to arrive, so the client is run for 20 short rounds, with at
        // least 40 ms of sleep in all, before the server is read.
        for (unsigned i = 0; i < 20; ++i) {
            Pass(5);
            Sleep(2);
        }
        std::vector<std::vector<uint32_t>> out;
        for (unsigned i = 0; i < GcSrvMessages(m_srv); ++i) {
            std::vector<uint32_t> r(4);
            const unsigned bytes = GcSrvGetMessage(m_srv, i, r.data(), 16);
            // Cuts the record to whole words received, at most four: 12 bytes leave three words,
            // so comparisons with shorter requests are exact.
            r.resize(bytes / 4 < 4 ? bytes / 4 : 4);
            if (!r.empty() && r[0] >= 0x86 && r[0] <= 0x89)
                out.push_back(r);
        }
        return out;
    }
    FrameId OpenWindow () {
        FrameId w = 0;
        In([&] {
            // A local record is enough, as the window copies it in OnCreate.
            InvUpgradeCreate create = { TARGET, 1, PREVIEW, COMPONENT };
            w = FrameCreate(UiGetRootFrame(), 0, WINDOW_ID, InvUpgrade, &create, L"InvUpgrade");
        });
        return w;
    }
};

TEST_F(Upgrade, CancelOrCloseCancelsConfirmDoesNot) {
    // Three ways out must send 0x88, and only the confirm button 0x89. "destroyed" skips the close
    // query and so tests OnDestroy alone.
    struct Case {
        const char * what;
        void (*act)(FrameId w);
        uint32_t sent;
    };
    const Case cases[] = {
        { "closed", [] (FrameId w) { FrameClose(w); }, 0x88 },
        { "Cancel", [] (FrameId w) { Click(w, INV_UPGRADE_CHILD_CANCEL); }, 0x88 },
        { "destroyed", [] (FrameId w) { FrameDestroy(w); }, 0x88 },
        { "Confirm", [] (FrameId w) { Click(w, INV_UPGRADE_CHILD_CONFIRM); }, 0x89 },
    };
    for (const Case & c : cases) {
        // Sent returns everything since the start of the test, so each case is measured by growth.
        // Exactly one more message shows that closing, which passes both the close query and the
        // destruction, does not cancel twice.
        const size_t before = Sent().size();
        const FrameId w = OpenWindow();
        In([&] { c.act(w); });
        In([&] { EXPECT_FALSE(FrameIsValid(w)) << c.what; });
        const auto sent = Sent();
        ASSERT_EQ(sent.size(), before + 1) << c.what;
        EXPECT_EQ(sent.back()[0], c.sent) << c.what;
    }
}

TEST_F(Upgrade, TheViewRelaysTheStepsOfTheLastRequest) {
    FrameId view = 0;
    In([&] {
        UiGameSetState(UI_GAME_STATE_GAME_VIEW);
        view = FrameGetChild(UiGetGameFrame(), UI_GAME_CHILD_GAME_VIEW);
    });
    ASSERT_TRUE(view);
    In([&] {
        InvUpgradeRequest first = { 0, 2, TARGET, COMPONENT };
        GmViewOnUpgrade(view, UI_MSG_UPGRADE_REQUEST, reinterpret_cast<const uint32_t *>(&first));
        // A second request replaces the first before its window opens.
        InvUpgradeRequest second = { 0, 3, SECOND, COMPONENT };
        GmViewOnUpgrade(view, UI_MSG_UPGRADE_REQUEST, reinterpret_cast<const uint32_t *>(&second));
        const uint32_t preview[5] = { 0, PREVIEW, 0, 0, 0 };
        // The answers do not name the request, so the view has to match them with the latest one.
        GmViewOnUpgrade(view, UI_MSG_UPGRADE_PREVIEW, preview);
        const uint32_t ready[2] = {};
        GmViewOnUpgrade(view, UI_MSG_UPGRADE_READY, ready);
        EXPECT_TRUE(DialogGetFrame(view, DLG_INV_UPGRADE));
    });
    const auto sent = Sent();
    // Read while the window is still open, because destroying it sends a cancel that would be a
    // fourth message.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (std::vector<uint32_t>{ 0x87, INVENTORY, TARGET }));
    EXPECT_EQ(sent[1], (std::vector<uint32_t>{ 0x87, INVENTORY, SECOND }));
    // The 3 comes from the second request; the first carried 2 and must have been forgotten.
    EXPECT_EQ(sent[2], (std::vector<uint32_t>{ 0x86, 3, COMPONENT }));
    In([&] { FrameDestroy(DialogGetFrame(view, DLG_INV_UPGRADE)); });
}

} // namespace
