// The command-line parser's reading of response files: the whole content
// of a stand-alone file, through the OS layer's file calls.
#pragma once

#include "base/rtl/arrayfwd.h"

// Reads the file whole into data (replacing its contents); false when it
// cannot be opened or read.
[[nodiscard]] bool CmdReadFile (const wchar_t path[], TArray<unsigned char> * data);
