// The chat log's costs by the script of chatscript.h: a line added to
// logs of 10, 100 and 512 lines, the 512 lines decoded again, and a frame
// of the full log with its allocations. Not a test: run it by hand; the
// native reference of the same script is gmchatlog_imgui.cpp.
#include "zq/ui/game/bench/benchalloc.h"
#include "zq/ui/game/bench/chatscript.h"
#include "zq/ui/game/gmchat.h"
#include "zq/ui/uitest.h"

#include "base/os/win32/ostestfiles.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/controls/ctl.h"
#include "engine/text/text.h"
#include "engine/text/texttest.h"
#include "zq/chat/chat.h"
#include "zq/comm/comm.h"
#include "zq/ui/controls/uictl.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>


namespace {

using Clock = std::chrono::steady_clock;

double MsSince (Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The interface on the recording device, driven by hand.
class Bench : public uitest::Interface {
public:
    void TestBody () override {}
    void Run () {
        SetUp();
        // String 8 shows its literal; string 1 is empty.
        const std::wstring path = m_dir.Path(L"chatbench.dat");
        std::string records;
        for (unsigned id = 0; id < 16; ++id)
            records += TextWriterPlain(id == UI_TEXT_LITERAL ? L"%str1%" : L"");
        TestWriteFile(path, records);
        In([&] {
            TextSetDownloadFunc(nullptr, 16);
            const wchar_t * paths[] = { path.c_str() };
            TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, paths);
        });
        for (unsigned size : { 10u, 100u, (unsigned)CHAT_LOG_LINES })
            AddTo(size);
        FullLog();
        TearDown();
    }

private:
    FrameId m_log = 0;
    CFileTestDir m_dir{ L"zq-chatbench" };

    void Post (unsigned n) {
        const std::wstring text = chatscript::Line(n);
        const std::wstring coded = TextEncodeFormat(UI_TEXT_LITERAL, 7, text.c_str(), 0);
        UiMsgChatText m = { chatscript::Channel(n), coded.c_str() };
        FrameBroadcast(UI_MSG_CHAT_TEXT, &m, nullptr);
    }
    void Create () {
        In([&] {
            m_log = FrameCreate(UiGetRootFrame(), 0, 91, GmChatLogProc, nullptr, nullptr);
            FrameSetRect(m_log, MathVec2{ 0, 0 }, MathVec2{ 400, 300 });
            FrameSendMessage(m_log, CHAT_LOG_MSG_SET_ACTIVE, reinterpret_cast<void *>(1), nullptr);
        });
    }
    void Destroy () {
        In([&] { FrameDestroy(m_log); });
        m_log = 0;
    }
    // A log filled to size, then ADDS lines more, each into a log of that
    // size (the full log reuses its oldest line).
    void AddTo (unsigned size) {
        Create();
        In([&] {
            for (unsigned n = 0; n < size; ++n)
                Post(n);
        });
        Settle();
        Pass(16);
        // Below the full log the newest line goes again after each add, so
        // that each add meets a log of the size.
        constexpr unsigned ADDS = 200;
        unsigned allocations = 0;
        double ms = 0;
        In([&] {
            for (unsigned n = 0; n < ADDS; ++n) {
                const unsigned before = s_allocations.load();
                const auto start = Clock::now();
                Post(size + n);
                ms += MsSince(start);
                allocations += s_allocations.load() - before;
                if (size < CHAT_LOG_LINES)
                    FrameDestroy(FrameGetRelative(CtlViewGetPage(FrameGetChild(m_log, 0)), FRAME_REL_LAST_CHILD, 0));
            }
        });
        std::printf("line added to a log of %u lines: %.3f ms, %.1f allocations\n", size, ms / ADDS, (double)allocations / ADDS);
        Destroy();
    }
    void FullLog () {
        Create();
        In([&] {
            for (unsigned n = 0; n < CHAT_LOG_LINES; ++n)
                Post(n);
        });
        Settle();
        Pass(16);
        auto start = Clock::now();
        In([] { FrameBroadcast(UI_MSG_CHAT_FILTER_CHANGED, nullptr, nullptr); });
        Settle();
        std::printf("512 lines decoded again: %.3f ms\n", MsSince(start));
        for (unsigned i = 0; i < 10; ++i)
            Pass(16);
        const unsigned before = s_allocations.load();
        start = Clock::now();
        constexpr unsigned FRAMES = 100;
        for (unsigned i = 0; i < FRAMES; ++i)
            Pass(16);
        std::printf("frame of the full log: %.3f ms, %.1f allocations\n", MsSince(start) / FRAMES, (double)(s_allocations.load() - before) / FRAMES);
        Destroy();
    }
};

} // namespace

int main () {
    Bench bench;
    bench.Run();
    return 0;
}
