// Install-environment services of the application shell: the installer's
// localized game name and texts, the recorded installation path and the
// system's special folders.
#pragma once

#include <cstdint>

struct HWND__;

// The installer's localized game name; empty until the start-up sequence
// sets it. The pointer is kept: the text must live for the process.
const wchar_t * IInStrGetLocalizedGameName ();
void IInStrSetLocalizedGameName (const wchar_t name[]);

// The installation path that the installer recorded in the registry, as a
// full path; the empty text when there is none.
void InstallGetPath (unsigned chars, wchar_t dst[]);

// The path of a special folder (CSIDL numbering): true with the path, else
// false with the empty text.
bool InstallGetSpecialFolder (unsigned csidl, unsigned chars, wchar_t dst[]);

// The installer's text table. Text 13 is a format of the required and the
// available megabytes (two %u).
constexpr unsigned INSTALL_TEXTS = 15;
const char * InstallGetText (unsigned index);

// Sets the text of each listed control of a dialog (control id 0: the
// dialog's caption) to the installer text at the same position.
void InstallSetDialogTexts (HWND__ * dialog, unsigned count, const uint8_t controlIds[], const uint8_t textIndices[]);

// The territory the installation was made for (0..6), from the value
// "Territory" of the program's registry key; -1 when there is none, or
// when it is not one of those numbers (logged).
constexpr int INSTALL_TERRITORIES = 7;
int InstallGetTerritory ();

// For tests: the registry key (under Software) that holds the recorded
// installation path; null restores the program's own.
void InstallSetRegistryKey (const wchar_t keyName[]);

// The folder of the player's own files (chat logs, templates): the
// program's folder before Windows Vista, else the product's folder in the
// user's documents, created when missing. chars >= OS_PATH_CHARS; the
// empty text when there is none.
void InstallGetUserDataPath (wchar_t path[], unsigned chars);
