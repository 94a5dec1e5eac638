// The install folder: a proposed default, a folder-browser dialog over the
// shell's namespace, and the check that a folder can be created and
// written and has enough free space. Texts are the installer's localized
// texts, which the application shell supplies by number.
#pragma once

#include <cstdint>

struct HWND__;

// The application shell's installer services that this module uses. The
// shell installs them at start-up (OsInstallSetServices); until then the
// functions below that need them assert.
struct OsInstallServices {
    const wchar_t * (*getLocalizedGameName)();
    void (*getPath)(unsigned chars, wchar_t dst[]); // the recorded install path, or empty
    bool (*getSpecialFolder)(unsigned csidl, unsigned chars, wchar_t dst[]);
    const char * (*getText)(unsigned index);
    void (*setDialogTexts)(HWND__ * dialog, unsigned count, const uint8_t controlIds[], const uint8_t textIndices[]);
};
void OsInstallSetServices (const OsInstallServices * services);

// Shows the folder browser; 1 when the user confirmed a folder (copied
// into path, cut to chars), else 0.
unsigned OsInstallFolderDialog (unsigned chars, wchar_t path[]);

// The proposed install folder: the recorded install path's folder; else
// the program's own folder unless the program is the setup program; else
// Program Files, My Documents or the system's "ProgramFilesDir" joined
// with the game's name, the first that passes the folder check; else the
// root of drive C joined with the game's name.
void InstallGetDefaultFolder (unsigned chars, wchar_t directory[]);

// 1 when the folder is usable; else shows why in a message box (owned by
// owner or the active simple window) and returns 0. A folder that the
// check created is removed again.
unsigned InstallValidateFolder (HWND__ * owner, unsigned chars, const wchar_t path[]);

// Makes path absolute (in place), creates it with its missing parents and
// writes a test file in it. Returns 0 or a system error code (3 for an
// empty path). created receives the topmost folder that was created (to
// remove after the check), empty when the folder existed. created holds
// at least 260 characters.
unsigned InstallPrepareFolder (unsigned chars, wchar_t path[], wchar_t created[]);
// Removes the folders that InstallPrepareFolder created for path.
void InstallRemoveCreatedFolder (const wchar_t path[], const wchar_t created[]);

// Free space required, in MB of 1,000,000 bytes.
constexpr unsigned INSTALL_REQUIRED_MB_NT = 3600;
constexpr unsigned INSTALL_REQUIRED_MB_OLD = 2000;

// For tests: the free-space query, the message box, and the running
// program's file name. Null restores the system's.
using FOsInstallFreeSpaceProc = uint64_t (*)(const wchar_t path[]);
using FOsInstallMessageProc = void (*)(HWND__ * owner, const wchar_t text[], const wchar_t caption[]);
void OsInstallSetFreeSpaceProc (FOsInstallFreeSpaceProc proc);
void OsInstallSetMessageProc (FOsInstallMessageProc proc);
void OsInstallSetProgramName (const wchar_t name[]);
