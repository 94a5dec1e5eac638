// The machine's identity: computer and user names, fresh GUIDs.
#pragma once

// The computer name (at most 15 characters); empty text on failure.
void OsGetComputerName (unsigned chars, wchar_t dst[]);

// The user's name (at most 256 characters); empty text on failure.
void OsGetUserName (unsigned chars, wchar_t dst[]);

// A new GUID in guid; false with the 16 bytes zeroed on failure.
[[nodiscard]] bool OsCreateGuid (void * guid);
