// Opening a document or URL with the shell's "open" verb.
#pragma once

#include <cstdint>

// Hands text to the shell's "open" verb (no parameters, no directory,
// shown by default) and returns the shell's result unexamined.
uintptr_t OsShellOpen (const char url[]);
uintptr_t OsShellOpenWide (const wchar_t url[]);
