// The licence dialog's layout cost: a licence text of 10 KB and of 1 MB
// broken into line frames at the dialog's width, over the interface's
// recording device. Not a test: it runs in the interface's test harness
// only to have the frames and text up, and prints its figures.
//   eula_bench (ZQ_BENCH_QUICK=1 for two rounds each)
#include "zq/ui/account/act.h"

#include "zq/ui/uitest.h"

#include "engine/frame/frlocal.h"

#include "base/rtl/exe/file.h"
#include "base/rtl/exe/filetestutil.h"
#include "engine/controls/ctl.h"
#include "zq/const/const.h"
#include "zq/ui/ui.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

double Seconds () {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Words of a few lengths, a paragraph break every 40 words.
std::wstring LicenceText (size_t bytes) {
    static const wchar_t * const s_words[] = { L"licence ", L"the ", L"player ", L"agrees ", L"to ", L"terms ", L"of ", L"service " };
    std::wstring text = L"\xFEFF";
    for (unsigned i = 0; text.size() * 2 < bytes; ++i) {
        text += s_words[i % 8];
        if (i % 40 == 39)
            text += L"\n";
    }
    return text;
}

class EulaBench : public uitest::Interface {
protected:
    HArchive m_archive = nullptr;
    std::wstring m_path;

    void SetUp () override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_path = std::wstring(temp) + L"zq-eula-bench-" + std::to_wstring(GetCurrentProcessId()) + L".dat";
        DeleteFileW(m_path.c_str());
        int error = 0;
        m_archive = ArchiveOpen(m_path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
        uitest::Interface::SetUp();
    }
    void TearDown () override {
        uitest::Interface::TearDown();
        FileTestCloseArchive(m_archive);
        DeleteFileW(m_path.c_str());
    }
};

TEST_F(EulaBench, LayoutOf10KBAnd1MB) {
    const ConstEula * row = ConstEulaGet(1);
    const bool quick = GetEnvironmentVariableW(L"ZQ_BENCH_QUICK", nullptr, 0) != 0;
    printf("licence bytes  lines  layout ms\n");
    for (const size_t bytes : { (size_t)10 * 1024, (size_t)1024 * 1024 }) {
        const std::wstring text = LicenceText(bytes);
        HFile file = FileOpenById(row->fileIds[0], FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, text.data(), (unsigned)(text.size() * 2)));
        ASSERT_TRUE(FileClose(file));
        const unsigned rounds = quick ? 2 : (bytes > 100000 ? 5 : 50);
        In([&] {
            const FrameId dialog = FrameCreate(UiGetRootFrame(), 0, 10, ActDlgEulaProc, reinterpret_cast<void *>(1), L"Eula");
            unsigned lines = 0;
            const double start = Seconds();
            for (unsigned r = 0; r < rounds; ++r) {
                // Two widths, so each round lays the text out anew.
                FrameSetRect(dialog, { 0, 0 }, { r % 2 ? 500.0f : 520.0f, 420 });
                IFrameLayoutPass();
            }
            const double ms = (Seconds() - start) * 1000 / rounds;
            FrameId page = 0;
            FrameSendMessage(FrameGetChild(dialog, ACT_EULA_CHILD_TEXT), CTL_VIEW_MSG_GET_PAGE, nullptr, &page);
            for (FrameId item = page ? FrameGetRelative(page, FRAME_REL_FIRST_CHILD, 0) : 0; item; item = FrameGetRelative(page, FRAME_REL_NEXT_CHILD, item))
                ++lines;
            printf("%13u  %5u  %9.2f\n", (unsigned)bytes, lines, ms);
            FrameDestroy(dialog);
        });
    }
}

} // namespace
