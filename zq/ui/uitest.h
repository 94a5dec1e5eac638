// The interface's test fixture: the frame system on the graphics core's
// recording back end, inside an event context on an injected platform,
// with the Root and Game frames. For the test programs of the interface
// and its screens.
#pragma once

#include "zq/ui/ui.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/cmdline.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "engine/event/eventtest.h"
#include "engine/frame/frgrtest.h"
#include "engine/text/texttest.h"
#include "net/msg/msg.h"
#include "zq/param/param.h"
#include "zq/pref/pref.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace uitest {

// The English texts of a test by id: one string file at path holding them
// (every other id up to the last one empty), read and decoded on the text
// engine's own time as the program's are (Interface::Settle lets them
// come). Inside the test's event context.
inline void UseTexts (const std::wstring & path, const std::map<uint32_t, std::wstring> & texts) {
    const uint32_t count = texts.empty() ? 1 : texts.rbegin()->first + 1;
    std::string records;
    for (uint32_t id = 0; id < count; ++id) {
        const auto found = texts.find(id);
        records += TextWriterPlain(found == texts.end() ? std::wstring() : found->second);
    }
    ASSERT_TRUE(TestWriteFile(path, records));
    TextSetDownloadFunc(nullptr, count);
    const wchar_t * paths[] = { path.c_str() };
    TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
}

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
    HCmdParser m_parser = nullptr;
    // Runs first on the context (a fixture sets it before SetUp).
    FEventHandler m_createHandler = [] (const EventHdr &, const void *) {};
    uint32_t m_contextFlags = EVENT_CTX_INTERACTIVE;
    // Steps run whenever the test drives them, not at the frame rate the
    // interface sets; fixtures that test the frame rate clear it.
    bool m_noFrameLimit = true;
    // With a file name the context's run is recorded to it (saved when the
    // context quits, in TearDown).
    const wchar_t * m_recordFile = nullptr;
    // The recording back end's adapter capabilities (DDI_ADAPTER_*).
    uint32_t m_adapterCaps = 0;

    void SetUp () override {
        frgr::Reset();
        evtest::F() = evtest::Fake();
        evtest::Calls().clear();
        EventSetPlatformOps(&evtest::FakeOps());
        EventResetForTest();
        PrefLoad();
        m_context = EventContextCreateEx(m_contextFlags, m_createHandler, 0, nullptr, m_recordFile, nullptr, nullptr, 0);
        EventIdleProc(evtest::F().ms, 1);
        m_device = frgr::CreateDevice(m_adapterCaps);
        In([&] { UiInitialize(m_device); });
        if (m_noFrameLimit)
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
                TextTestPoll();
            }
            EXPECT_EQ(ITextActiveRequests(), 0u);
        });
    }
};

// The interface's own tests and the game view's: the frame rate stays the
// interface's.
class RootInterface : public Interface {
protected:
    RootInterface() { m_noFrameLimit = false; }
};

} // namespace uitest
