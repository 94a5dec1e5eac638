// What the chat module calls of modules beside it. Each is declared here
// as its own module defines it; the program links their definitions.
#pragma once

#include <cstdint>

// Log-in connection: -1 until its downloaded data is usable, then 0.
int GcGetDataPending ();

// Install: the folder for user data.
void InstallGetUserDataPath (wchar_t path[], unsigned chars);

// Preferences: the value of a flag (0 before the preferences load).
uint32_t PrefGetFlag (unsigned flagId);
