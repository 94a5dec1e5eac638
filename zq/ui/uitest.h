// The interface's test fixture: the frame system on the graphics core's
// recording back end inside an event context with an injected platform,
// the interface started in it.
#pragma once

#include "zq/ui/ui.h"

#include "base/rtl/cmdline.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "engine/event/eventtest.h"
#include "engine/frame/frgrtest.h"
#include "engine/text/texttest.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"

#include <gtest/gtest.h>

class Interface : public testing::Test {
protected:
    EventContext * m_context = nullptr;
    HGrDevice m_device = nullptr;
    HCmdParser m_parser = nullptr;

    void SetUp () override {
        frgr::Reset();
        evtest::F() = evtest::Fake();
        evtest::Calls().clear();
        EventSetPlatformOps(&evtest::FakeOps());
        EventResetForTest();
        PrefLoad();
        m_context = EventContextCreateEx(
            EVENT_CTX_INTERACTIVE, [] (const EventHdr &, const void *) {}, 0, nullptr, nullptr, nullptr, nullptr, 0);
        EventIdleProc(evtest::F().ms, 1);
        m_device = frgr::CreateDevice();
        In([&] { UiInitialize(m_device); });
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
        if (m_parser)
            HandleClose(m_parser);
        PrefDestroy();
        HandleClose(m_device);
        frgr::Reset();
    }

    template <class T>
    void In (T f) {
        evtest::In(m_context, f);
    }

    // The command line "-fps <fps>".
    void CommandLine (const wchar_t line[]) {
        static const CmdArgDef s_defs[] = { { CMD_ARG_NAMED | CMD_ARG_UNSIGNED, L"fps", 7 } };
        m_parser = CmdParserCreate(s_defs, 1);
        ASSERT_TRUE(CmdParserParse(m_parser, nullptr, nullptr, line, nullptr));
        ParamSetParser(m_parser, s_defs, 1);
    }

    // How many frame events the game context runs while the counter moves
    // through us microseconds in steps of 100.
    unsigned FramesIn (unsigned us) {
        static unsigned s_frames;
        s_frames = 0;
        FEventHandler count = [] (const EventHdr &, const void *) { ++s_frames; };
        In([&] { EventRegister(EVENT_FRAME, count, 0); });
        // The dispatcher spins out the last microseconds on the counter.
        evtest::F().counterStep = 1;
        for (unsigned t = 0; t < us; t += 100) {
            evtest::F().counter += 100;
            evtest::F().ms = (unsigned)(evtest::F().counter / 1000);
            EventIdleProc(evtest::F().ms, 1);
        }
        evtest::F().counterStep = 0;
        In([&] { EventUnregister(EVENT_FRAME, count); });
        return s_frames;
    }

    // Lets the text engine's file requests finish (within the file tests'
    // deadline).
    void Settle () {
        In([] {
            const DWORD start = GetTickCount();
            while (ITextActiveRequests() && GetTickCount() - start < FILE_TEST_DEADLINE_MS) {
                Sleep(1);
                TextUpdate(0);
            }
            EXPECT_EQ(ITextActiveRequests(), 0u);
        });
    }
};
