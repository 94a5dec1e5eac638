// Self-patching: a newly downloaded program image replaces the running
// program and restarts it.
//
// The cycle: OsPatchApply writes the image beside the program as ".tmp"
// and starts it, and the caller exits. The copy finds in OsPatchCheck that
// it is a copy, writes itself over the ".exe" (moving a locked old file
// aside to ".000"), starts it and exits; the new program removes the
// leftovers on its own start. The mutex "HV-Mutex-OsPatch" keeps two
// processes from patching at once.
#pragma once

#define OS_PATCH_MUTEX_NAME "HV-Mutex-OsPatch"

// Writes the image (when bytes is not 0) beside target, or beside the
// program when target is null or names no existing file, under the
// extension ".tmp" (or ".000", ".001", ... when that cannot be written),
// and starts it with this process's arguments. Failures are fatal. The
// patch mutex stays held; the caller ends the process afterwards.
void OsPatchApply (const void * data, unsigned bytes, const wchar_t target[], bool imageFlag);

// Returns false when this process is a patch copy that has installed
// itself over the program and started it: the caller must exit at once.
// Returns true to go on with the normal start; a real program then removes
// the leftovers of an earlier patch.
[[nodiscard]] bool OsPatchCheck ();

// Replaces the content of the file at path with bytes of data. The data is
// written to a scratch file beside it (path + ".new") and swapped in only
// when every byte is written, so that a failure leaves the old file as it
// was. A file that cannot be replaced (a running program) is moved aside
// to the first free name among the extensions ".000" to ".099"; a sharing
// violation is retried for up to waitMs ms. True on success.
[[nodiscard]] bool OsPatch (const wchar_t path[], const void * data, unsigned bytes, unsigned waitMs);

// Starts the program at path with this process's command-line arguments,
// followed by " -image" when imageFlag is set. True on success.
[[nodiscard]] bool OsRunProgram (const wchar_t path[], bool imageFlag);

// Leaves the file with the access rights it inherits from its folder: no
// entry is added or widened, so that no other local user gains the right
// to replace it.
void OsFileGrantAllAccess (const wchar_t path[]);
