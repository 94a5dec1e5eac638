// The interface's test fixture: the frame system on the graphics core's
// recording back end, inside an event context on an injected platform,
// with the Root and Game frames. For the test programs of the interface's
// screens.
#pragma once

#include "zq/ui/ui.h"

#include "engine/event/eventtest.h"
#include "engine/frame/frgrtest.h"
#include "net/msg/msg.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"

#include <gtest/gtest.h>

namespace uitest {

// The channels registered before the entry leave the registry empty at
// exit.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};

class Interface : public testing::Test {
protected:
    EventContext * m_context = nullptr;
    HGrDevice m_device = nullptr;
    // Runs first on the context (a fixture sets it before SetUp).
    FEventHandler m_createHandler = [] (const EventHdr &, const void *) {};
    uint32_t m_contextFlags = EVENT_CTX_INTERACTIVE;

    void SetUp () override {
        frgr::Reset();
        evtest::F() = evtest::Fake();
        evtest::Calls().clear();
        EventSetPlatformOps(&evtest::FakeOps());
        EventResetForTest();
        PrefLoad();
        m_context = EventContextCreateEx(m_contextFlags, m_createHandler, 0, nullptr, nullptr, nullptr, nullptr, 0);
        EventIdleProc(evtest::F().ms, 1);
        m_device = frgr::CreateDevice();
        In([&] { UiInitialize(m_device); });
        // Steps run whenever the test drives them, not at the frame rate.
        EventSetFrameRateLimit(0);
    }

    void TearDown () override {
        In([] { UiDestroy(); });
        EventSetFrameRateLimit(0);
        EventQuitAll();
        for (unsigned round = 0; round < 100 && EventContextCount(); ++round) {
            EventIdleProc(evtest::F().ms, 1);
            evtest::F().ms += 1;
        }
        EXPECT_EQ(EventContextCount(), 0u);
        PropContextSet(nullptr);
        EventResetForTest();
        EventSetPlatformOps(nullptr);
        ParamSetParser(nullptr, nullptr, 0);
        PrefDestroy();
        HandleClose(m_device);
        frgr::Reset();
    }

    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }

    // One pass of the frame system after ms milliseconds.
    void Pass (uint32_t ms) {
        evtest::F().ms += ms;
        EventIdleProc(evtest::F().ms, 1);
    }
    // Passes of at most 100 ms while the clock moves on by ms.
    void Advance (unsigned ms) {
        for (unsigned done = 0; done < ms;) {
            const unsigned step = ms - done < 100 ? ms - done : 100;
            Pass(step);
            done += step;
        }
    }
};

} // namespace uitest
