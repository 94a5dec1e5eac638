// Tests of the registry wrappers, in keys of the test's own that it removes.
#include "base/os/win32/osreg.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/rtl/testcatch.h"

namespace {

std::wstring TestName (const wchar_t prefix[]) {
    return std::wstring(prefix) + std::to_wstring(GetCurrentProcessId());
}

// A fresh key under HKEY_CURRENT_USER\Software, in wide and in ANSI mode.
class RegTest : public testing::TestWithParam<bool> {
protected:
    void SetUp () override {
        OsRegSetAnsiOnly(GetParam());
        m_name = L"Software\\" + TestName(L"ZqRegTest");
        m_key = OsRegCreateKey(HKEY_CURRENT_USER, m_name.c_str(), KEY_ALL_ACCESS);
        ASSERT_NE(m_key, nullptr);
    }
    void TearDown () override {
        OsRegCloseKey(m_key);
        OsRegDeleteKey(HKEY_CURRENT_USER, m_name.c_str());
        OsRegSetAnsiOnly(false);
    }
    std::wstring m_name;
    HOsRegKey m_key = nullptr;
};

TEST_P(RegTest, StringsRoundTripAndAreCutToTheCapacity) {
    OsRegSetString(m_key, L"Path", L"C:\\Games\\Zq");
    wchar_t text[64];
    OsRegGetString(m_key, L"Path", 64, text);
    EXPECT_STREQ(text, L"C:\\Games\\Zq");
    OsRegGetString(m_key, L"Path", 4, text);
    EXPECT_STREQ(text, L"C:\\");
    OsRegGetString(m_key, L"Path", 1, text);
    EXPECT_STREQ(text, L"");

    OsRegSetString(m_key, L"Empty", L"");
    wcscpy(text, L"junk");
    OsRegGetString(m_key, L"Empty", 64, text);
    EXPECT_STREQ(text, L"");
}

TEST_P(RegTest, OnlyValuesOfTheirOwnTypeAreRead) {
    OsRegSetString(m_key, L"Text", L"12");
    OsRegSetDword(m_key, L"Number", 0xDEADBEEF);

    uint32_t number = 7;
    EXPECT_EQ(OsRegGetDword(m_key, L"Number", &number), 1u);
    EXPECT_EQ(number, 0xDEADBEEFu);
    number = 7;
    EXPECT_EQ(OsRegGetDword(m_key, L"Text", &number), 0u);
    EXPECT_EQ(number, 0u);
    number = 7;
    EXPECT_EQ(OsRegGetDword(m_key, L"Missing", &number), 0u);
    EXPECT_EQ(number, 0u);

    wchar_t text[16] = L"junk";
    OsRegGetString(m_key, L"Number", 16, text);
    EXPECT_STREQ(text, L"");
    wcscpy(text, L"junk");
    OsRegGetString(m_key, L"Missing", 16, text);
    EXPECT_STREQ(text, L"");
}

TEST_P(RegTest, ValuesAndKeysAreDeleted) {
    OsRegSetDword(m_key, L"Number", 5);
    OsRegDeleteValue(m_key, L"Number");
    uint32_t number;
    EXPECT_EQ(OsRegGetDword(m_key, L"Number", &number), 0u);

    std::wstring child = m_name + L"\\Child";
    HOsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, child.c_str(), KEY_ALL_ACCESS);
    ASSERT_NE(key, nullptr);
    OsRegCloseKey(key);
    EXPECT_NE(OsRegOpenKey(m_key, L"Child", KEY_READ), nullptr);
    EXPECT_EQ(OsRegDeleteKey(m_key, L"Child"), ERROR_SUCCESS);
    EXPECT_EQ(OsRegOpenKey(m_key, L"Child", KEY_READ), nullptr);
    EXPECT_NE(OsRegDeleteKey(m_key, L"Child"), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(WideAndAnsi, RegTest, testing::Bool());

TEST(Reg, NullKeysDoNothing) {
    wchar_t text[8] = L"junk";
    OsRegGetString(nullptr, L"Value", 8, text);
    EXPECT_STREQ(text, L"");
    uint32_t number = 3;
    EXPECT_EQ(OsRegGetDword(nullptr, L"Value", &number), 0u);
    EXPECT_EQ(number, 0u);
    OsRegSetString(nullptr, L"Value", L"x");
    OsRegSetDword(nullptr, L"Value", 1);
    OsRegDeleteValue(nullptr, L"Value");
    EXPECT_EQ(OsRegDeleteKey(nullptr, L"Key"), ERROR_INVALID_HANDLE);
    OsRegCloseKey(nullptr);
}

TEST(Reg, ArgumentsAreChecked) {
    wchar_t text[4];
    uint32_t number;
    struct {
        const char * expr;
        void (*call)(wchar_t * text, uint32_t * number);
    } const cases[] = {
        { "key", [] (wchar_t *, uint32_t *) { OsRegOpenKey(nullptr, L"x", KEY_READ); } },
        { "keyName", [] (wchar_t *, uint32_t *) { OsRegCreateKey(HKEY_CURRENT_USER, nullptr, KEY_READ); } },
        { "value", [] (wchar_t * t, uint32_t *) { OsRegGetString(nullptr, nullptr, 4, t); } },
        { "chars", [] (wchar_t * t, uint32_t *) { OsRegGetString(nullptr, L"v", 0, t); } },
        { "string", [] (wchar_t *, uint32_t *) { OsRegSetString(nullptr, L"v", nullptr); } },
        { "result", [] (wchar_t *, uint32_t *) { OsRegGetDword(nullptr, L"v", nullptr); } },
        { "programName", [] (wchar_t * t, uint32_t *) { OsRegReadProgramString(nullptr, L"v", t, 4); } },
        { "dest", [] (wchar_t *, uint32_t *) { OsRegReadProgramString(L"p", L"v", nullptr, 4); } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(AssertionOf([&] { c.call(text, &number); }), c.expr);
    }
}

// The program's key is read from the machine's hive, or from the user's
// when the machine has none.
TEST(Reg, ProgramStringFallsBackToTheCurrentUser) {
    std::wstring program = TestName(L"ZqRegProgram");
    std::wstring keyName = L"Software\\" + program;
    wchar_t text[32] = L"junk";
    OsRegReadProgramString(program.c_str(), L"Src", text, 32);
    EXPECT_STREQ(text, L"") << "neither key exists";

    HOsRegKey user = OsRegCreateKey(HKEY_CURRENT_USER, keyName.c_str(), KEY_ALL_ACCESS);
    ASSERT_NE(user, nullptr);
    OsRegSetString(user, L"Src", L"user");
    OsRegReadProgramString(program.c_str(), L"Src", text, 32);
    EXPECT_STREQ(text, L"user");

    HOsRegKey machine = OsRegCreateKey(HKEY_LOCAL_MACHINE, keyName.c_str(), KEY_ALL_ACCESS);
    ASSERT_NE(machine, nullptr);
    OsRegReadProgramString(program.c_str(), L"Src", text, 32);
    EXPECT_STREQ(text, L"") << "the machine's key is used once it exists";
    OsRegSetString(machine, L"Src", L"machine");
    OsRegReadProgramString(program.c_str(), L"Src", text, 32);
    EXPECT_STREQ(text, L"machine");
    OsRegReadProgramString(program.c_str(), L"Src", text, 4);
    EXPECT_STREQ(text, L"mac");

    OsRegCloseKey(machine);
    OsRegCloseKey(user);
    EXPECT_EQ(OsRegDeleteKey(HKEY_LOCAL_MACHINE, keyName.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(OsRegDeleteKey(HKEY_CURRENT_USER, keyName.c_str()), ERROR_SUCCESS);
}

} // namespace
