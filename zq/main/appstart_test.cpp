// The start handler on a game context of its own, on an injected clock.
#include "zq/main/appstart.h"

#include "base/rtl/log.h"
#include "engine/event/eventtest.h"
#include "engine/sound/snd.h"
#include "engine/sound/sndlocal.h"
#include "zq/main/app.h"
#include "zq/main/appparam.h"
#include "zq/net/cli/gc.h"
#include <initializer_list>
#include <set>
#include <string>

#include <windows.h>

using namespace evtest;

namespace {

BOOL CALLBACK FindZqWindow (HWND window, LPARAM param) {
    wchar_t title[16] = L"";
    GetWindowTextW(window, title, 16);
    if (IsWindowVisible(window) && std::wstring(title) == L"Zq") {
        *reinterpret_cast<HWND *>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// The device window that the start handler opens on this thread, or null.
HWND FindDeviceWindow () {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindZqWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

class AppStart : public EventTest {
protected:
    void TearDown () override {
        EventTest::TearDown();
        // The last device window posts the thread's quit message when it
        // goes; the next test's game context must not read it.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
};

TEST_F(AppStart, RegistersTheShellHandlersAndTheFrameRateLimit) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    // EVENT_MESSAGE: the network client's, for its sockets' news.
    for (unsigned id : { EVENT_QUIT, EVENT_APP_ACTIVATE, EVENT_FOCUS_GAINED, EVENT_FOCUS_LOST, EVENT_FRAME, EVENT_MESSAGE }) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(c->m_handler[id].Head());
    }
    // With the limit of 60 frames a second the next frame is 16 ms away.
    EXPECT_EQ(c->m_due, 1016u);
    HWND window = FindDeviceWindow();
    EXPECT_TRUE(window) << "no visible window titled Zq";
    // The sound devices start on that window.
    EXPECT_EQ(SndGetWindow(), static_cast<void *>(window));
}

TEST_F(AppStart, TheQuitHandlerStopsTheNetworkClient) {
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    // The session channel is registered while the client runs.
    EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, GC_MSG_CONNECT_ANSWER), sizeof(GcMsgConnectAnswer));
    // The injected performance counter stands still: no frame would ever
    // be due under the limit.
    EventSetFrameRateLimit(0);
    In(c, [] { EventPostQuit(); });
    for (unsigned now = 1016; EventContextCount() && now < 1200; now += 16)
        Idle(now);
    EXPECT_EQ(EventContextCount(), 0u);
    EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, GC_MSG_CONNECT_ANSWER), 0u);
    // The device, and with it its window, goes with the game context.
    EXPECT_FALSE(FindDeviceWindow());
}

// The default device is Ovra: the start plays through the library's
// automatic output, and the device reports its channels.
TEST_F(AppStart, TheDefaultDevicePlaysThroughOvra) {
    LogQueue * log = LogQueueCreate(0);
    EventContext * c = Create(EVENT_CTX_INTERACTIVE, AppStartHandler);
    Idle(1000);
    bool ovra = false, failed = false;
    int severity = 0;
    while (const wchar_t * text = LogQueueNext(log, &severity)) {
        ovra |= std::wstring(text).find(L"Unable to initialize Ovra.") != std::wstring::npos;
        failed |= std::wstring(text).find(L"Sound failed to init") != std::wstring::npos;
    }
    LogQueueDestroy(log);
    EXPECT_FALSE(ovra);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(SndIsNullDevice());
    EXPECT_NE(DsDeviceLastReport().find("3D channels  = "), std::string::npos) << DsDeviceLastReport();
    EventSetFrameRateLimit(0);
    In(c, [] { EventPostQuit(); });
    for (unsigned now = 1016; EventContextCount() && now < 1200; now += 16)
        Idle(now);
    EXPECT_EQ(EventContextCount(), 0u);
}

std::set<unsigned> s_flags;
bool TestFlag (unsigned param) {
    return s_flags.count(param) != 0;
}

TEST(AppSound, TheFirstDeviceParameterWins) {
    struct Case {
        std::initializer_list<unsigned> flags;
        uint32_t kind;
        uint32_t key;
    } cases[] = {
        { {}, SND_DEVICE_DEFAULT, 0 },
        { { APP_PARAM_NOSOUND, APP_PARAM_DSOUND }, SND_DEVICE_NULL, 0 },
        { { APP_PARAM_MUTE, APP_PARAM_DSOUND }, SND_DEVICE_MUTE, 0 },
        { { APP_PARAM_DSOUND, APP_PARAM_SNDASIO }, SND_DEVICE_DSOUND, 0 },
        { { APP_PARAM_SNDASIO }, SND_DEVICE_OVRA, SND_KEY_OUTPUT_ASIO },
        { { APP_PARAM_SNDWINMM }, SND_DEVICE_OVRA, SND_KEY_OUTPUT_WINMM },
        { { APP_PARAM_SNDFASTBUF }, SND_DEVICE_DEFAULT, SND_KEY_FAST_BUFFER },
    };
    for (const Case & c : cases) {
        for (uint32_t key : { SND_KEY_OUTPUT_ASIO, SND_KEY_OUTPUT_WINMM, SND_KEY_FAST_BUFFER })
            SndSetKeyValue(key, 0);
        s_flags = c.flags;
        EXPECT_EQ(AppChooseSoundDevice(TestFlag), c.kind);
        for (uint32_t key : { SND_KEY_OUTPUT_ASIO, SND_KEY_OUTPUT_WINMM, SND_KEY_FAST_BUFFER })
            EXPECT_EQ(SndGetKeyValue(key), key == c.key ? 1 : 0) << std::hex << key;
    }
}

} // namespace
