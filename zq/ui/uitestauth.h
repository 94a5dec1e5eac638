// The interface's test fixture with the loopback authentication server:
// the network client connected to a server of the test's made-up
// accounts. For test programs that link the loopback server (netsrv).
#pragma once

#include "zq/ui/uitest.h"

#include "zq/net/cli/gc.h"
#include "zq/net/cli/gcauth.h"
#include "zq/netsrv/gcsrv.h"

#include <windows.h>

namespace uitest {

class AuthInterface : public Interface {
protected:
    GcSrv * m_srv = nullptr;

    // Starts the server of the accounts and connects to it.
    void Connect (const char accounts[]) {
        In([] { GcStartup(); });
        m_srv = GcSrvStartAuth(0, accounts);
        ASSERT_TRUE(m_srv);
        ExeAddr addr;
        ASSERT_TRUE(ExeAddrParse(&addr, L"127.0.0.1", GcSrvPort(m_srv)));
        In([&] { GcAuthConnect(addr); });
        ASSERT_TRUE(Pump([] { return GcAuthIsReady(); }));
    }
    void TearDown () override {
        In([] { GcShutdown(); });
        if (m_srv)
            GcSrvStop(m_srv);
        m_srv = nullptr;
        Interface::TearDown();
    }
    // Passes until done holds on the context, its clock following the
    // real one.
    template <class T>
    bool Pump (T done) {
        const auto holds = [&] {
            bool yes = false;
            In([&] { yes = done(); });
            return yes;
        };
        return evtest::PumpRealTime([&] (unsigned ms) { Pass(ms); }, holds);
    }
};

} // namespace uitest
