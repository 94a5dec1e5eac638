// The start handler: the first handler of the game's event context.
#pragma once

struct EventHdr;

// Receives the clock-start event, whose parameter block is the start-up
// record. Registers the shell's quit, activate and focus handlers, creates
// the device, starts the network client and the downloader, loads the
// composite data (fetched first when the archive lacks it), creates the
// interface (which sets the frame-rate limit) and starts the sound engine;
// the quit handler undoes it all.
void AppStartHandler (const EventHdr & hdr, const void * data);

#include "base/rtl/exe/file.h"

#include <cstdint>

// The strings of one string file, for the text engine's downloads.
constexpr unsigned APP_STRINGS_PER_FILE = 1024;
// The strings the program knows, and the string files of each language
// it registers (99 files of 1024 strings reach past the last one).
constexpr unsigned APP_STRING_COUNT = 100298;
constexpr unsigned APP_STRING_FILES = 99;
// The languages with string files: 0 to 10 and 17.
constexpr unsigned APP_STRING_LANGUAGES[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17 };
// The string files' ids are the project's own: one block of 256 ids a
// language from APP_STRING_FILE_BASE, file i of language l at
// APP_STRING_FILE_BASE + 256 l + i. Files are fetched by these ids from
// the file server when the archive lacks them.
constexpr FileId APP_STRING_FILE_BASE = 0x7E0000;
constexpr FileId AppStringFileId (unsigned language, unsigned file) {
    return APP_STRING_FILE_BASE + (language << 8) + file;
}
// The interface's form file (named layouts of windows' children), read
// from the archive once the interface is up; the id is the project's own,
// the one below the string files' block.
constexpr FileId APP_FORMS_FILE_ID = APP_STRING_FILE_BASE - 1;
