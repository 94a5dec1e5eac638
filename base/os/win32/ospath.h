// OS paths: building, splitting and resolving path texts, and the folders
// the program asks the system for.
//
// Paths are wide texts of at most OS_PATH_CHARS - 1 characters. '/' and
// '\' are both separators on input; the paths built here use '\'. Every
// capacity is in characters and includes the terminator.
#pragma once

#include <cstdint>

constexpr unsigned OS_PATH_CHARS = 260;

// True for '/' and '\'.
bool PathIsSlash (wchar_t ch);

// The full path of src, resolved against the current directory; dst may be
// src. On failure, or when the result is empty or does not fit, dst is
// emptied and false returned.
bool PathFromString (wchar_t dst[], const wchar_t src[], unsigned dstChars);

// The full path of a relative path as seen from baseDir. Changes the
// process's current directory for the duration of the call, so it must not
// run while another thread depends on it.
bool PathFromCurrentDir (wchar_t dst[], const wchar_t path[], unsigned dstChars, const wchar_t baseDir[]);

// Joins the optional parts (null or empty for none): the drive (no
// trailing separator), the folder (given a trailing '\' unless it has
// one), the file name (one leading separator dropped) and the extension
// (given a leading '.' unless it has one). '/' becomes '\'; the result is
// cut at the capacity. path must be none of the inputs.
void PathMake (wchar_t path[], unsigned chars, const wchar_t drive[], const wchar_t dir[], const wchar_t fname[], const wchar_t ext[]);

// Splits a path into its parts; each output is optional and holds at least
// OS_PATH_CHARS characters. The drive is a UNC root (\\server\share) or a
// letter and colon, else empty; the folder runs to the last separator and
// includes it; the extension starts at the last '.' after it; the file
// name lies between. The extension, and a file name without extension,
// are cut at 255 characters. No output may be the path.
void PathSplit (const wchar_t path[], wchar_t drive[], wchar_t dir[], wchar_t fname[], wchar_t ext[]);

// The position after the last '/', '\' or ':', after any UNC root.
const wchar_t * PathFindFileName (const wchar_t path[]);
wchar_t * PathFindFileName (wchar_t path[]);

// The last '.' of the file name, or the end of the path.
const wchar_t * PathFindExtension (const wchar_t path[]);
wchar_t * PathFindExtension (wchar_t path[]);

// True for the empty text and for text that neither starts with a
// separator nor has ':' as its second character.
bool PathIsRelative (const wchar_t path[]);

// PathMakeRelative flag: the path is itself a folder (else its folder part
// is used).
constexpr unsigned PATH_REL_FLAG_DIR = 2;

// Writes to dst the path of "to" relative to "from" ("." or ".." steps,
// then the rest of "to"). False when the two share no leading component
// (different drives, for instance).
bool PathMakeRelative (wchar_t dst[], unsigned fromFlags, const wchar_t from[], unsigned toFlags, const wchar_t to[], unsigned dstChars);

// The running program's full path; empty text on failure (logged).
void PathGetProgramPath (wchar_t dst[], unsigned dstChars);

// The user's documents folder, created if missing. Returns its length, or
// 0 with empty text on failure (logged). dstChars >= OS_PATH_CHARS.
unsigned PathGetPersonalFolder (wchar_t dst[], unsigned dstChars);

// The system's temporary folder, or "C:\temp\" when it cannot be had or
// does not fit.
void PathGetTempDir (wchar_t dst[], unsigned dstChars);

// Makes the program's folder the current directory.
void OsSetCurrentDirToProgram ();
