// The clipboard through the platform (needs a display).
#include "base/os/win32/osclip.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

static std::wstring Get (unsigned maxChars) {
    TArray<wchar_t> text;
    const wchar_t * result = OsClipboardGetText(maxChars, &text);
    EXPECT_EQ(result, text.Ptr());
    EXPECT_EQ(text.Count(), wcslen(result) + 1);
    return result;
}

TEST(Clipboard, RoundTripsText) {
    OsClipboardSetText(L"Zq clipboard \u00e9\u4e00");
    EXPECT_EQ(Get(100), L"Zq clipboard \u00e9\u4e00");
    EXPECT_EQ(Get(3), L"Zq");
    EXPECT_EQ(Get(1), L"");
    OsClipboardSetText(L"");
    EXPECT_EQ(Get(100), L"");
}

// A block without a terminator is read no further than its size. (The
// clipboard may hand back a copy with its last character made a
// terminator; the text is then shorter.)
TEST(Clipboard, ReadIsBoundedByTheBlock) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4 * sizeof(wchar_t));
    ASSERT_TRUE(block);
    wchar_t * p = (wchar_t *)GlobalLock(block);
    SIZE_T blockChars = GlobalSize(block) / sizeof(wchar_t);
    for (SIZE_T i = 0; i < blockChars; ++i)
        p[i] = L'a' + (wchar_t)(i % 26);
    GlobalUnlock(block);
    ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, block));
    CloseClipboard();

    std::wstring text = Get(1000);
    EXPECT_LE(text.size(), blockChars);
    EXPECT_GE(text.size(), 3u);
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(text[i], L'a' + (wchar_t)(i % 26)) << i;
}
