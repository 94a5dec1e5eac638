// Profiles: sections of named keys, each key an ordered list of text
// values, read from and written to INI-style UTF-16 text files.
//
// Sections and keys are matched without regard to ASCII case. Files added
// to a profile are parsed at the profile's next use. A profile belongs to
// one thread at a time.
//
// The text format: "[name]" starts a section (keys before the first one
// belong to the section with the empty name); a key line is a name,
// optionally followed by "=" and values separated by ",". A ";" after a
// blank starts a comment. In a value, double quotes toggle quoting and are
// dropped; quoted text is taken as it stands, blanks, commas, semicolons
// and line breaks included (a CR is dropped).
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"

#include <cstdint>

HANDLE_TYPE(HProfile);
HANDLE_TYPE(HProfSectionEnum);
HANDLE_TYPE(HProfKeyEnum);

// An empty profile. Profiles and enumerators are released with HandleClose.
[[nodiscard]] HProfile ProfileCreate ();

// Reads the file (an OS path or an archive id path) and queues it for
// parsing; false when it cannot be opened. Files are parsed in the order
// they were added; a key that occurs again replaces its values index by
// index.
[[nodiscard]] bool ProfileAddFile (HProfile profile, const wchar_t path[]);

// Writes the whole profile as UTF-16 little-endian text; false when the
// file cannot be written. Values that need it are quoted so that loading
// the file gives them back; a value that no text can keep (one with a
// double quote or a CR) is logged and written as well as it can be.
[[nodiscard]] bool ProfileSave (HProfile profile, const wchar_t path[]);

// The value at index when it exists and is not empty, else def. The text
// belongs to the profile and stays valid until the value is replaced or
// the profile is destroyed.
const wchar_t * ProfileGetString (HProfile profile, const wchar_t section[], const wchar_t key[], const wchar_t def[], unsigned index);
// The value as a number (integers with automatic base: 0x hexadecimal, a
// leading 0 octal). A value that is no number is logged and gives def; a
// number followed by other characters is logged and still returned.
int32_t ProfileGetInt (HProfile profile, const wchar_t section[], const wchar_t key[], int32_t def, unsigned index);
uint32_t ProfileGetUnsigned (HProfile profile, const wchar_t section[], const wchar_t key[], uint32_t def, unsigned index);
float ProfileGetFloat (HProfile profile, const wchar_t section[], const wchar_t key[], float def, unsigned index);

// Sets the value at index, creating the section and key as needed; the
// values below index that do not exist become gaps.
void ProfileSetStringA (HProfile profile, const wchar_t section[], const wchar_t key[], const wchar_t value[], unsigned index);
// Sets the value to the unsigned decimal text of value.
void ProfileSetInt (HProfile profile, const wchar_t section[], const wchar_t key[], uint32_t value, unsigned index);

// Sections in creation order; ProfileEnumNextSection gives null at the end.
[[nodiscard]] HProfSectionEnum ProfileEnumSections (HProfile profile);
const wchar_t * ProfileEnumNextSection (HProfSectionEnum enumerator);
// The keys of a section in creation order (none for a missing section).
[[nodiscard]] HProfKeyEnum ProfileEnumKeys (HProfile profile, const wchar_t section[]);
const wchar_t * ProfileEnumNextKey (HProfKeyEnum enumerator);

// The file layer behind profiles: reading a file whole and writing one in
// one piece. The default goes through the file interface (FileOpen), so
// OS paths and id paths of the default archive both work. Null restores
// the default.
using FProfileReadProc = bool (*)(const wchar_t path[], TArray<uint8_t> * data);
using FProfileWriteProc = bool (*)(const wchar_t path[], const void * data, unsigned bytes);
void ProfileSetFileProcs (FProfileReadProc readProc, FProfileWriteProc writeProc);
