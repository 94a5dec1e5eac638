// Paths and program identity.
//
// The combinations of splitting and joining that the program uses, over
// the OS layer's PathSplit and PathMake (base/os/win32/ospath.h), and the
// accessors of the program's names, id and build number. Paths are wide
// texts of at most 259 characters; every operation takes the capacity of
// its destination in characters and cuts its result to fit.
#pragma once

#include <cstdint>

// Joins a folder and a relative path with one backslash between them (none
// after an empty folder; a leading slash of the name is dropped). dst may
// be either input.
void PathCombine (wchar_t dst[], const wchar_t dir[], const wchar_t fname[], unsigned dstChars);

// The drive and folder of src, with the trailing backslash.
void PathGetDir (wchar_t dst[], const wchar_t src[], unsigned dstChars);
// The file name and extension of src.
void PathGetFileName (wchar_t dst[], const wchar_t src[], unsigned dstChars);
// src without its extension.
void PathRemoveExtension (wchar_t dst[], const wchar_t src[], unsigned dstChars);
// src with its extension replaced by ext (given with or without its dot).
// dst may be src but not ext.
void PathSetExtension (wchar_t dst[], const wchar_t src[], const wchar_t ext[], unsigned dstChars);
// src, given the extension ext only when it has none. dst may be src but
// not ext.
void PathSetDefaultExtension (wchar_t dst[], const wchar_t src[], const wchar_t ext[], unsigned dstChars);

// The drive and folder of the running program's file.
void PathGetProgramDir (wchar_t dst[], unsigned dstChars);


// The program's identity.
const wchar_t * AppGetShortName (); // "Zq": names of files and folders
const wchar_t * AppGetName (); // "Vantreth": captions, install texts, shortcuts
const wchar_t * AppGetClientTag (); // "zq1": the client's tag in network requests
unsigned AppGetProgramId (); // 1
unsigned AppGetBuildId (); // 37063
