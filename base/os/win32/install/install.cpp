// Install-environment services.
#include "base/os/win32/install/install.h"

#include "base/os/win32/ospath.h"
#include "base/os/win32/osreg.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"

#include <windows.h>

#include <shlobj.h>

namespace {

const wchar_t * s_gameName = L"";

const char * const s_installStrings[INSTALL_TEXTS] = {
    "Setup",
    "Install the game in this folder:",
    "Or choose a folder below:",
    "Choose Install Folder",
    "This folder cannot be used:",
    "This folder cannot be created or written to:",
    "OK",
    "Cancel",
    "Installing...",
    "Setup is complete.",
    "Uninstall",
    "Remove the game and all of its files?",
    "The game is already installed.",
    "There is not enough free disk space in this folder: %u MB are needed and %u MB are available.",
    "Setup could not be completed.",
};

// On systems with only the ANSI forms of the shell's calls.
const bool s_ansiOnly = (GetVersion() & 0x80000000) != 0;

// The value of the program's registry key that holds the path.
const wchar_t INSTALL_PATH_VALUE[] = L"Path";
const wchar_t INSTALL_TERRITORY_VALUE[] = L"Territory";
const wchar_t * s_registryKey;

const wchar_t * RegistryKey (wchar_t buffer[], unsigned chars) {
    if (s_registryKey)
        return s_registryKey;
    PathCombine(buffer, L"Halvorik", AppGetName(), chars);
    return buffer;
}

using FGetFolderPathW = HRESULT(WINAPI *)(HWND, int, HANDLE, DWORD, LPWSTR);
using FGetFolderPathA = HRESULT(WINAPI *)(HWND, int, HANDLE, DWORD, LPSTR);

// shfolder.dll's folder-path service; false when it is missing or fails.
bool FolderPathFromShfolder (unsigned csidl, wchar_t path[MAX_PATH]) {
    HMODULE module = LoadLibraryW(L"shfolder.dll");
    if (!module)
        return false;
    bool found = false;
    if (!s_ansiOnly) {
        if (auto proc = (FGetFolderPathW)(void *)GetProcAddress(module, "SHGetFolderPathW"))
            found = SUCCEEDED(proc(nullptr, (int)csidl, nullptr, 0, path)) && path[0];
    } else if (auto proc = (FGetFolderPathA)(void *)GetProcAddress(module, "SHGetFolderPathA")) {
        char ansi[MAX_PATH];
        found = SUCCEEDED(proc(nullptr, (int)csidl, nullptr, 0, ansi)) && ansi[0] && OsStrToWide(path, ansi, MAX_PATH);
    }
    FreeLibrary(module);
    return found;
}

bool FolderPathFromShell (unsigned csidl, wchar_t path[MAX_PATH]) {
    LPITEMIDLIST items = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, (int)csidl, &items)) || !items)
        return false;
    bool found = SHGetPathFromIDListW(items, path) && path[0];
    CoTaskMemFree(items);
    return found;
}

} // namespace

const wchar_t * IInStrGetLocalizedGameName () {
    return s_gameName;
}

void IInStrSetLocalizedGameName (const wchar_t name[]) {
    s_gameName = name ? name : L"";
}

void InstallSetRegistryKey (const wchar_t keyName[]) {
    s_registryKey = keyName;
}

void InstallGetPath (unsigned chars, wchar_t dst[]) {
    ASSERT(chars);
    wchar_t key[MAX_PATH];
    wchar_t recorded[MAX_PATH];
    OsRegReadProgramString(RegistryKey(key, MAX_PATH), INSTALL_PATH_VALUE, recorded, MAX_PATH);
    if (!recorded[0] || !PathFromString(dst, recorded, chars))
        dst[0] = 0;
}

int InstallGetTerritory () {
    wchar_t key[MAX_PATH];
    wchar_t recorded[16];
    OsRegReadProgramString(RegistryKey(key, MAX_PATH), INSTALL_TERRITORY_VALUE, recorded, 16);
    if (!recorded[0])
        return -1;
    const wchar_t * end = nullptr;
    const unsigned territory = StrToUnsigned(recorded, &end, 10);
    if (end == recorded || *end || territory >= (unsigned)INSTALL_TERRITORIES) {
        LogMsg(1, L"Install: the territory \"%s\" is not one of 0 to 6", recorded);
        return -1;
    }
    return (int)territory;
}

bool InstallGetSpecialFolder (unsigned csidl, unsigned chars, wchar_t dst[]) {
    ASSERT(chars);
    wchar_t path[MAX_PATH] = {};
    if (!FolderPathFromShfolder(csidl, path) && !FolderPathFromShell(csidl, path)) {
        dst[0] = 0;
        return false;
    }
    unsigned length = 0;
    while (path[length])
        ++length;
    if (length >= chars) {
        dst[0] = 0;
        return false;
    }
    for (unsigned i = 0; i <= length; ++i)
        dst[i] = path[i];
    return true;
}

const char * InstallGetText (unsigned index) {
    ASSERT(index < arrsize(s_installStrings));
    return s_installStrings[index];
}

void InstallSetDialogTexts (HWND__ * dialog, unsigned count, const uint8_t controlIds[], const uint8_t textIndices[]) {
    for (unsigned i = 0; i < count; ++i) {
        const char * text = InstallGetText(textIndices[i]);
        if (controlIds[i])
            SetDlgItemTextA(dialog, controlIds[i], text);
        else
            SetWindowTextA(dialog, text);
    }
}

void InstallGetUserDataPath (wchar_t path[], unsigned chars) {
    ASSERT(path && chars);
    path[0] = 0;
    const DWORD version = GetVersion();
    if ((version & 0xff) < 6) {
        PathGetProgramDir(path, chars);
        return;
    }
    wchar_t documents[OS_PATH_CHARS];
    if (!PathGetPersonalFolder(documents, OS_PATH_CHARS))
        return;
    PathMake(path, chars, nullptr, documents, AppGetName(), nullptr);
    if (!CreateDirectoryW(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        LogMsg(2, L"Install: the folder %s cannot be made (error %u)", path, (unsigned)GetLastError());
        path[0] = 0;
    }
}
