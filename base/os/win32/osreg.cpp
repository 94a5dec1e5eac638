// Registry wrappers: wide calls, or the ANSI calls on ANSI-only systems.
#include "base/os/win32/osreg.h"

#include <windows.h>

#include "base/os/win32/ospath.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

namespace {

constexpr unsigned ANSI_CHARS = 260;

// Set before the entry when the top bit of the Windows version is set.
bool s_ansiOnly = (GetVersion() & 0x80000000) != 0;

// A name converted to the ANSI code page.
struct AnsiName {
    char m_text[ANSI_CHARS];
    explicit AnsiName(const wchar_t name[]) { OsStrToAnsi(m_text, name, ANSI_CHARS); }
};

HKEY OpenOrCreate (HKEY key, const wchar_t keyName[], unsigned access, bool create) {
    HKEY result = nullptr;
    LONG error;
    if (s_ansiOnly) {
        AnsiName name(keyName);
        error = create ? RegCreateKeyExA(key, name.m_text, 0, nullptr, 0, access, nullptr, &result, nullptr)
                       : RegOpenKeyExA(key, name.m_text, 0, access, &result);
    } else {
        error = create ? RegCreateKeyExW(key, keyName, 0, nullptr, 0, access, nullptr, &result, nullptr)
                       : RegOpenKeyExW(key, keyName, 0, access, &result);
    }
    return error == ERROR_SUCCESS ? result : nullptr;
}

} // namespace

HOsRegKey OsRegOpenKey (HOsRegKey key, const wchar_t keyName[], unsigned access) {
    ASSERT(key);
    ASSERT(keyName);
    return OpenOrCreate(key, keyName, access, false);
}

HOsRegKey OsRegCreateKey (HOsRegKey key, const wchar_t keyName[], unsigned access) {
    ASSERT(key);
    ASSERT(keyName);
    return OpenOrCreate(key, keyName, access, true);
}

void OsRegCloseKey (HOsRegKey key) {
    if (key)
        RegCloseKey(key);
}

long OsRegDeleteKey (HOsRegKey key, const wchar_t keyName[]) {
    ASSERT(keyName);
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (s_ansiOnly)
        return RegDeleteKeyA(key, AnsiName(keyName).m_text);
    return RegDeleteKeyW(key, keyName);
}

void OsRegDeleteValue (HOsRegKey key, const wchar_t value[]) {
    ASSERT(value);
    if (!key)
        return;
    if (s_ansiOnly)
        RegDeleteValueA(key, AnsiName(value).m_text);
    else
        RegDeleteValueW(key, value);
}

void OsRegGetString (HOsRegKey key, const wchar_t value[], unsigned chars, wchar_t string[]) {
    ASSERT(value);
    ASSERT(chars);
    ASSERT(string);
    string[0] = 0;
    if (!key)
        return;

    // The value is read whole, then cut: the system refuses a buffer that
    // is too small rather than filling it.
    DWORD type = 0;
    DWORD bytes = 0;
    if (s_ansiOnly) {
        AnsiName name(value);
        if (RegQueryValueExA(key, name.m_text, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
            return;
        char * data = (char *)ALLOCZERO(bytes + 1);
        if (RegQueryValueExA(key, name.m_text, nullptr, &type, (BYTE *)data, &bytes) == ERROR_SUCCESS && type == REG_SZ)
            OsStrToWide(string, data, chars);
        MemFree(data);
        return;
    }
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
        return;
    wchar_t * data = (wchar_t *)ALLOCZERO(bytes + sizeof(wchar_t));
    if (RegQueryValueExW(key, value, nullptr, &type, (BYTE *)data, &bytes) == ERROR_SUCCESS && type == REG_SZ) {
        unsigned len = 0;
        unsigned stored = bytes / sizeof(wchar_t);
        while (len < stored && data[len] && len < chars - 1)
            ++len;
        MemCopy(string, data, len * sizeof(wchar_t));
        string[len] = 0;
    }
    MemFree(data);
}

unsigned OsRegGetDword (HOsRegKey key, const wchar_t value[], uint32_t * result) {
    ASSERT(value);
    ASSERT(result);
    *result = 0;
    if (!key)
        return 0;
    DWORD type = 0;
    DWORD number = 0;
    DWORD bytes = sizeof(number);
    LONG error = s_ansiOnly ? RegQueryValueExA(key, AnsiName(value).m_text, nullptr, &type, (BYTE *)&number, &bytes)
                            : RegQueryValueExW(key, value, nullptr, &type, (BYTE *)&number, &bytes);
    if (error != ERROR_SUCCESS || type != REG_DWORD || bytes != sizeof(number))
        return 0;
    *result = number;
    return 1;
}

void OsRegSetString (HOsRegKey key, const wchar_t value[], const wchar_t string[]) {
    ASSERT(value);
    ASSERT(string);
    if (!key)
        return;
    if (s_ansiOnly) {
        AnsiName name(value);
        AnsiName data(string);
        RegSetValueExA(key, name.m_text, 0, REG_SZ, (const BYTE *)data.m_text, (DWORD)strlen(data.m_text) + 1);
        return;
    }
    RegSetValueExW(key, value, 0, REG_SZ, (const BYTE *)string, (DWORD)(wcslen(string) + 1) * sizeof(wchar_t));
}

void OsRegSetDword (HOsRegKey key, const wchar_t value[], uint32_t number) {
    ASSERT(value);
    if (!key)
        return;
    DWORD data = number;
    if (s_ansiOnly)
        RegSetValueExA(key, AnsiName(value).m_text, 0, REG_DWORD, (const BYTE *)&data, sizeof(data));
    else
        RegSetValueExW(key, value, 0, REG_DWORD, (const BYTE *)&data, sizeof(data));
}

void OsRegReadProgramString (const wchar_t programName[], const wchar_t valueName[], wchar_t dest[], unsigned chars) {
    ASSERT(programName);
    ASSERT(valueName);
    ASSERT(dest);
    ASSERT(chars);
    wchar_t keyName[OS_PATH_CHARS];
    PathMake(keyName, OS_PATH_CHARS, nullptr, L"Software", programName, nullptr);
    HKEY key = OsRegOpenKey(HKEY_LOCAL_MACHINE, keyName, KEY_READ);
    if (!key)
        key = OsRegOpenKey(HKEY_CURRENT_USER, keyName, KEY_READ);
    OsRegGetString(key, valueName, chars, dest);
    OsRegCloseKey(key);
}

void OsRegSetAnsiOnly (bool ansiOnly) {
    s_ansiOnly = ansiOnly;
}
