#include "base/os/win32/install/install.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/path.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>

namespace {

TEST(InstallText, TableHoldsFifteenTextsAndChecksTheIndex) {
    for (unsigned index = 0; index < INSTALL_TEXTS; ++index)
        EXPECT_TRUE(InstallGetText(index) && *InstallGetText(index)) << index;
    // The free-space text takes the required and the available megabytes.
    char text[256];
    _snprintf(text, sizeof(text), InstallGetText(13), 3600u, 12u);
    EXPECT_NE(strstr(text, "3600"), nullptr);
    EXPECT_NE(strstr(text, "12"), nullptr);
    EXPECT_EQ(AssertionOf([] { InstallGetText(INSTALL_TEXTS); }), "index < arrsize(s_installStrings)");
}

TEST(InstallText, DialogTextsGoToTheListedControlsAndTheCaption) {
    HWND dialog = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    HWND label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 50, 10, dialog, (HMENU)101, nullptr, nullptr);
    ASSERT_NE(label, nullptr);
    const uint8_t ids[] = { 0, 101 };
    const uint8_t texts[] = { 3, 1 };
    InstallSetDialogTexts(dialog, 2, ids, texts);
    char got[256];
    GetWindowTextA(dialog, got, sizeof(got));
    EXPECT_STREQ(got, InstallGetText(3));
    GetWindowTextA(label, got, sizeof(got));
    EXPECT_STREQ(got, InstallGetText(1));
    const uint8_t bad[] = { 200 };
    EXPECT_EQ(AssertionOf([&] { InstallSetDialogTexts(dialog, 1, ids, bad); }), "index < arrsize(s_installStrings)");
    DestroyWindow(dialog);
}

TEST(InstallGame, LocalizedNameIsEmptyUntilSet) {
    const wchar_t * before = IInStrGetLocalizedGameName();
    ASSERT_NE(before, nullptr);
    IInStrSetLocalizedGameName(L"Game");
    EXPECT_STREQ(IInStrGetLocalizedGameName(), L"Game");
    IInStrSetLocalizedGameName(before);
}

// The recorded path, under a key of the test's own in the current user's
// hive (the machine key of that name does not exist).
TEST(InstallPath, RecordedPathIsNormalisedAndMissingIsEmpty) {
    const wchar_t KEY[] = L"ZqInstallTest";
    InstallSetRegistryKey(KEY);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ZqInstallTest");
    wchar_t path[MAX_PATH] = L"x";
    InstallGetPath(MAX_PATH, path);
    EXPECT_STREQ(path, L"");

    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZqInstallTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    const wchar_t recorded[] = L"C:\\Games\\..\\Zq/Data";
    RegSetValueExW(key, L"Path", 0, REG_SZ, (const BYTE *)recorded, sizeof(recorded));
    RegCloseKey(key);
    InstallGetPath(MAX_PATH, path);
    EXPECT_STREQ(path, L"C:\\Zq\\Data");
    // A path that does not fit gives the empty text.
    InstallGetPath(5, path);
    EXPECT_STREQ(path, L"");

    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ZqInstallTest");
    InstallSetRegistryKey(nullptr);
}

TEST(InstallTerritory, RecordedTerritoryOrNone) {
    InstallSetRegistryKey(L"ZqInstallTest");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ZqInstallTest");
    EXPECT_EQ(InstallGetTerritory(), -1);
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZqInstallTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    const struct {
        const wchar_t * value;
        int territory;
    } cases[] = { { L"5", 5 }, { L"0", 0 }, { L"6", 6 }, { L"7", -1 }, { L"-1", -1 }, { L"5x", -1 }, { L"", -1 }, { L"4294967301", -1 } };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        RegSetValueExW(key, L"Territory", 0, REG_SZ, (const BYTE *)c.value, (DWORD)((wcslen(c.value) + 1) * sizeof(wchar_t)));
        EXPECT_EQ(InstallGetTerritory(), c.territory);
    }
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ZqInstallTest");
    InstallSetRegistryKey(nullptr);
}

TEST(InstallPath, SpecialFoldersAreFoundOrEmpty) {
    wchar_t path[MAX_PATH] = L"x";
    EXPECT_TRUE(InstallGetSpecialFolder(CSIDL_PERSONAL, MAX_PATH, path));
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_FALSE(InstallGetSpecialFolder(CSIDL_PERSONAL, 3, path));
    EXPECT_STREQ(path, L"");
    wcscpy(path, L"x");
    EXPECT_FALSE(InstallGetSpecialFolder(0x7F, MAX_PATH, path));
    EXPECT_STREQ(path, L"");
}

} // namespace

namespace {

TEST(InstallUserData, IsTheProductsFolderInTheDocuments) {
    wchar_t path[OS_PATH_CHARS];
    InstallGetUserDataPath(path, OS_PATH_CHARS);
    const std::wstring folder = path;
    const std::wstring name = AppGetName();
    ASSERT_GT(folder.size(), name.size());
    EXPECT_EQ(folder.substr(folder.size() - name.size() - 1), L"\\" + name);
    const DWORD attributes = GetFileAttributesW(path);
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace
