// Files and folders for the OS layer's tests: a scratch folder per test and
// whole-file reads and writes that go straight to the system.
#pragma once

#include <windows.h>

#include <string>

// A new, empty folder in the temporary folder (a full path).
inline std::wstring TestMakeScratchDir (const wchar_t prefix[]) {
    static unsigned s_serial;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t full[MAX_PATH];
    GetFullPathNameW(temp, MAX_PATH, full, nullptr);
    std::wstring dir = std::wstring(full) + prefix + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++s_serial);
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

// Removes a folder with everything in it, read-only files included.
inline void TestRemoveTree (const std::wstring & dir) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = dir + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                TestRemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
}

// The whole content of a file, or "<missing>" when it cannot be opened.
inline std::string TestReadFile (const std::wstring & path) {
    std::string data;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buf[65536];
    DWORD got;
    while (ReadFile(file, buf, sizeof(buf), &got, nullptr) && got)
        data.append(buf, got);
    CloseHandle(file);
    return data;
}

// Creates or replaces a file with data and the given attributes.
inline bool TestWriteFile (const std::wstring & path, const std::string & data, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    if (!data.empty())
        WriteFile(file, data.data(), (DWORD)data.size(), &written, nullptr);
    CloseHandle(file);
    return written == data.size();
}

inline std::string TestNarrow (const std::wstring & text) {
    char buf[1024];
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, buf, sizeof(buf), nullptr, nullptr);
    return buf;
}
