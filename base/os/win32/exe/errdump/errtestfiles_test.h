// For tests: the report files in the program's folder.
#pragma once

#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/ostestfiles.h"
#include "base/os/win32/oswindow.h"

#include <windows.h>

#include <string>

// The reports of this test program go to a folder of its own beside it,
// so that other test programs' crash logs never mix with them. Set before
// any test runs, in the dying children too.
inline bool ErrTestUseOwnFolder () {
    wchar_t path[MAX_PATH];
    DWORD chars = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, chars);
    folder = folder.substr(0, folder.find_last_of(L'\\') + 1) + L"errdump_reports\\";
    OsSetProgramPath(folder.c_str());
    return true;
}
inline const bool s_errTestOwnFolder = ErrTestUseOwnFolder();

inline std::wstring ErrTestPath (const wchar_t name[]) {
    wchar_t path[MAX_PATH];
    ErrProgramFilePath(name, path, MAX_PATH);
    return path;
}

// The whole file, or "" when there is none.
inline std::string ErrTestRead (const wchar_t name[]) {
    std::string text = TestReadFile(ErrTestPath(name));
    return text == "<missing>" ? "" : text;
}

inline bool ErrTestExists (const wchar_t name[]) {
    return GetFileAttributesW(ErrTestPath(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes the files an earlier report left.
inline void ErrTestRemoveReports () {
    DeleteFileW(ErrTestPath(L"Halvorik.log").c_str());
    DeleteFileW(ErrTestPath(L"Crash.dmp").c_str());
    DeleteFileW(ErrTestPath(L"MemLeak.log").c_str());
}

// The text between a section heading and the next heading.
inline std::string ErrTestSection (const std::string & log, const std::string & title) {
    std::string heading = "*--> " + title + " <--*\r\n";
    size_t start = log.find(heading);
    if (start == std::string::npos)
        return "";
    start += heading.size();
    size_t end = log.find("*--> ", start);
    return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
