// Titles and hotkey labels decoded from string files of two languages.
#include "engine/frame/frtest.h"

#include "engine/text/texttest.h"

#include <string>

using namespace frtest;

namespace {

class FrameTitles : public FrameTest {
protected:
    CFileTestDir m_dir{ L"zq-frtitle" };
    std::wstring m_paths[2];

    void SetUp () override {
        // The fixture's interactive context is current.
        FrameTest::SetUp();
        TextSetDownloadFunc(nullptr, 4);
        static unsigned s_files = 0;
        ++s_files;
        for (unsigned language = 0; language < 2; ++language) {
            m_paths[language] = m_dir.Path((L"titles" + std::to_wstring(s_files) + L"_" + std::to_wstring(language) + L".dat").c_str());
            const wchar_t * paths[] = { m_paths[language].c_str() };
            TextSetLanguageFiles(language, 1, paths);
        }
        EXPECT_TRUE(TestWriteFile(m_paths[0], TextWriterPlain(L"Bag") + TextWriterPlain(L"Map") + TextWriterPlain(L"B")));
        EXPECT_TRUE(TestWriteFile(m_paths[1], TextWriterPlain(L"Sac") + TextWriterPlain(L"Carte") + TextWriterPlain(L"S")));
    }


    // Polls the string files until no decode is active.
    static void Settle () {
        const DWORD start = GetTickCount();
        while (ITextActiveRequests() && GetTickCount() - start < FILE_TEST_DEADLINE_MS) {
            Sleep(1);
            TextTestPoll();
        }
        EXPECT_EQ(ITextActiveRequests(), 0u);
    }
};

TEST_F(FrameTitles, TheLatestTitleWinsAndLanguagesDecodeBothAgain) {
    FrameId frame = Make(D);
    EXPECT_STREQ(FrameGetHotkeyText(frame), L"");
    // The first title may still be decoding (or done already, when the
    // string file is in): either way the second one wins.
    FrameSetTitle(frame, TextEncode(0));
    FrameSetTitle(frame, TextEncode(1));
    FrameSetHotkeyText(frame, TextEncode(2));
    Settle();
    EXPECT_STREQ(FrameGetTitle(frame), L"Map");
    EXPECT_STREQ(FrameGetHotkeyText(frame), L"B");

    ASSERT_TRUE(TextSetLanguage(1));
    FrameSetLanguage(1, 1);
    Settle();
    EXPECT_STREQ(FrameGetTitle(frame), L"Carte");
    EXPECT_STREQ(FrameGetHotkeyText(frame), L"S");

    // A frame with a label only has no title.
    FrameId labelled = Make(D);
    FrameSetHotkeyText(labelled, TextEncode(2));
    Settle();
    EXPECT_STREQ(FrameGetTitle(labelled), L"");
    EXPECT_STREQ(FrameGetHotkeyText(labelled), L"S");

    // Destroyed while a decode is pending: nothing arrives for it.
    FrameId other = Make(D);
    FrameSetTitle(other, TextEncode(0));
    FrameDestroy(other);
    Settle();
}

TEST_F(FrameTitles, MissingTextsAreFatal) {
    FrameId frame = Make(D);
    EXPECT_EQ(AssertionOf([&] { FrameSetTitle(frame, nullptr); }), "encodedTitle && \"encodedTitle\"");
    EXPECT_EQ(AssertionOf([&] { FrameSetHotkeyText(frame, nullptr); }), "encodedHotkey && \"encodedHotkey\"");
}

} // namespace
