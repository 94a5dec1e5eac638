#include "base/rtl/err.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring LogPath () {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path);
    return s.substr(0, s.find_last_of(L'\\') + 1) + L"Halvorik.log";
}

std::string ReadLog () {
    std::string text;
    HANDLE file = CreateFileW(LogPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buf[4096];
    DWORD got;
    while (ReadFile(file, buf, sizeof(buf), &got, nullptr) && got)
        text.append(buf, got);
    CloseHandle(file);
    return text;
}

int s_failingValue = 3;

} // namespace

TEST(ErrDeathTest, FailedCheckWritesLogAndExitsWithOne) {
    EXPECT_EXIT(ASSERT(s_failingValue == 4), testing::ExitedWithCode(1), "");
    std::string log = ReadLog();
    EXPECT_NE(log.find("Assertion: s_failingValue == 4\r\n"), std::string::npos) << log;
    // The path and line of the check follow on the next line.
    std::string where = std::string(__FILE__) + "(" + std::to_string(__LINE__ - 4) + ")";
    EXPECT_NE(log.find(where), std::string::npos) << where;
}

TEST(Err, BuiltInTextsStartWithTheEnglishDefaults) {
    EXPECT_STREQ(ErrGetBuiltInText(0), "&Send report to Halvorik");
    EXPECT_STREQ(ErrGetBuiltInText(8), "Cancel send:%u");
    EXPECT_STREQ(ErrGetBuiltInText(9), "Sho&w details >>");
}

TEST(Err, BuiltInTextsIgnoreOutOfRangeIndex) {
    static const char text[] = "Send";
    ErrSetBuiltInText(3, text);
    ErrSetBuiltInText(ERR_BUILT_IN_TEXTS, "ignored");
    EXPECT_EQ(ErrGetBuiltInText(3), text);
    EXPECT_EQ(ErrGetBuiltInText(ERR_BUILT_IN_TEXTS), nullptr);
}
