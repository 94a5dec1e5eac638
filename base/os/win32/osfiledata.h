// Whole stand-alone files read and written in one piece, for modules that
// keep small text files (profiles) outside the data archive.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

// Replaces data by the file's whole content; false when the file cannot
// be opened or read.
[[nodiscard]] bool OsFileReadAll (const wchar_t path[], TArray<uint8_t> * data);

// Creates or replaces the file with bytes bytes; false when it cannot be
// opened or written.
[[nodiscard]] bool OsFileWriteAll (const wchar_t path[], const void * data, unsigned bytes);
