// A name pack: a chunk's dependency names, each zero-terminated, back to
// back and ended by an empty name. Records name a file by its place in the
// pack.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

// Fills charIndex, which must be empty, with the character offset of each
// name of the pack in order; a null pack has no names.
void MsPathPackIndex (TArray<uint32_t> * charIndex, const wchar_t names[]);
