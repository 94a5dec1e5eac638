// Printable names of data files for messages.
#pragma once

// The name of a file as messages show it: an archive id path gives its id
// as "%#08x", any other name a copy (a null name an empty string). The
// caller frees the result with MemFree.
[[nodiscard]] wchar_t * FileNameFromRef (const wchar_t name[]);
