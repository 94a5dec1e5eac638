// OS file wrappers that take and return the platform's own types; for the
// platform layer itself.
#pragma once

#include <windows.h>

// CreateFile with the same arguments.
HANDLE OsFileCreate (const wchar_t path[], DWORD access, DWORD share, SECURITY_ATTRIBUTES * security, DWORD disposition, DWORD flags, HANDLE templateFile);

// FindFirstFile and FindNextFile.
HANDLE OsFindFirstFile (const wchar_t pattern[], WIN32_FIND_DATAW * data);
bool OsFindNextFile (HANDLE find, WIN32_FIND_DATAW * data);
