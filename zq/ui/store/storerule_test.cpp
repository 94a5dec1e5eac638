// The purchase rules for accounts with access masks and features, logged
// in on the loopback server over real sockets on 127.0.0.1.
#include "zq/ui/store/store.h"

#include "zq/net/cli/gc.h"
#include "zq/net/cli/gcauth.h"
#include "zq/net/cli/gclocal.h"
#include "zq/net/cli/gclogin.h"
#include "zq/net/cli/gcstore.h"
#include "zq/netsrv/gcsrv.h"

#include "engine/event/eventtest.h"
#include "net/msg/msg.h"

#include <windows.h>

using namespace evtest;

namespace {

// The channels the loopback server's libraries register before the entry
// are emptied at the end.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

const char s_accounts[] =
    "account all@example.test pw access=7 slots=4\n"
    "account more@example.test pw access=7 slots=5\n"
    "account first@example.test pw access=1 renames=1\n"
    "account second@example.test pw access=2 extra=0x10000\n"
    "account high@example.test pw access=2 extra=0x100000000\n";

bool s_loggedIn = false;

void OnMessage (const EventHdr &, const void * data) {
    if (static_cast<const EventMessage *>(data)->code == GC_REPLY_LOGIN)
        s_loggedIn = true;
}

void CreateHandler (const EventHdr &, const void *) {
    GcStartup();
    EventRegister(EVENT_MESSAGE, OnMessage, 0);
}

class StoreRule : public EventTest {
protected:
    EventContext * m_context = nullptr;
    GcSrv * m_srv = nullptr;

    void SetUp () override {
        EventTest::SetUp();
        m_context = Create(0, CreateHandler);
        Idle(1000);
        m_srv = GcSrvStartAuth(0, s_accounts);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In(m_context, [&] { GcAuthConnect(addr); });
        ASSERT_TRUE(Pump([&] {
            bool ready = false;
            In(m_context, [&] { ready = GcAuthIsReady(); });
            return ready;
        }));
    }
    void TearDown () override {
        In(m_context, [] { GcShutdown(); });
        GcSrvStop(m_srv);
        EventTest::TearDown();
    }
    template <class T>
    bool Pump (T done) {
        return evtest::PumpRealTime([&] (unsigned) { Idle(F().ms); }, done);
    }
    // Logs the account in and waits for its access masks.
    void LogIn (const wchar_t account[]) {
        s_loggedIn = false;
        In(m_context, [&] { GcLogin(account, L"pw", nullptr, L""); });
        ASSERT_TRUE(Pump([] { return s_loggedIn; }));
        ASSERT_TRUE(Pump([&] {
            uint64_t access = 0;
            In(m_context, [&] { access = GcGetAccountAccess(0); });
            return access != 0;
        }));
    }
};

TEST_F(StoreRule, ByAccessAndFeatures) {
    const struct {
        const wchar_t * account;
        unsigned product;
        uint32_t remaining;
        unsigned reason;
    } cases[] = {
        // Every campaign owned: n = 2, so four extra slots count as none
        // used; a fifth counts one.
        { L"all@example.test", 19, 26, 0 },
        { L"more@example.test", 19, 25, 0 },
        { L"all@example.test", 63, 0, 1 }, // more than one campaign
        { L"first@example.test", 0, 0, 1 }, // campaign 1 owned
        { L"first@example.test", 7, 1, 0 },
        { L"first@example.test", 37, 1, 0 }, // access bit 1
        { L"second@example.test", 37, 0, 3 },
        { L"first@example.test", 60, 0, 1 }, // feature 89 owned (renames)
        { L"second@example.test", 60, 1, 0 },
        { L"first@example.test", 88, 2, 0 }, // none of 87-89: 2, not 8
        { L"first@example.test", 87, 8, 0 },
        { L"second@example.test", 16, 0, 1 }, // the extra bit 0x10000 owned
        { L"first@example.test", 16, 1, 0 },
        { L"high@example.test", 53, 1, 0 }, // the extra high bit 1
        { L"first@example.test", 53, 0, 4 },
        { L"second@example.test", 50, 0, 4 },
        { L"first@example.test", 49, 1, 0 },
    };
    for (const auto & c : cases) {
        LogIn(c.account);
        In(m_context, [&] {
            StoreShop shop;
            StoreShopInit(&shop, nullptr, nullptr);
            EXPECT_EQ(StoreShopGetRemaining(shop, c.product, true), c.remaining) << c.product;
            EXPECT_EQ(StoreShopGetAddReason(shop, c.product), c.reason) << c.product;
        });
    }
}

// A count being set replaces the product's units in the cart: with 7 of
// product 87 in the cart, 8 more of it are allowed in all, not 1.
TEST_F(StoreRule, ACountSetReplacesTheProductsOwnUnits) {
    LogIn(L"first@example.test");
    In(m_context, [&] {
        StoreShop shop;
        StoreShopInit(&shop, nullptr, nullptr);
        StoreShopAddItem(&shop, 7);
        StoreShopAddItem(&shop, 87);
        StoreShopSetCount(&shop, 87, 7);
        EXPECT_EQ(StoreShopGetCount(shop, 87), 7u);
        EXPECT_EQ(StoreShopGetRemaining(shop, 87, true), 1u);
        EXPECT_EQ(StoreShopGetRemaining(shop, 87, false), 8u);
        const struct {
            unsigned product;
            uint32_t typed, count;
        } cases[] = {
            { 87, 73, 8 },
            { 87, 12, 8 },
            { 87, 5, 5 },
        };
        for (const auto & c : cases) {
            StoreShopSetCount(&shop, c.product, c.typed);
            EXPECT_EQ(StoreShopGetCount(shop, c.product), c.count) << c.typed;
        }
        // Product 88 counts three units of 87's: two of it with 87 at 2,
        // one with 87 at 3.
        StoreShopSetCount(&shop, 87, 2);
        StoreShopAddItem(&shop, 88);
        StoreShopSetCount(&shop, 88, 9);
        EXPECT_EQ(StoreShopGetCount(shop, 88), 2u);
        StoreShopSetCount(&shop, 88, 0);
        StoreShopSetCount(&shop, 87, 3);
        EXPECT_EQ(StoreShopGetCount(shop, 87), 3u);
        StoreShopSetCount(&shop, 88, 9);
        EXPECT_EQ(StoreShopGetCount(shop, 88), 1u);
    });
}

} // namespace
