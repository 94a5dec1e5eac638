// The application shell: the start-up and shutdown sequences that the
// program's entry runs, and the interface's download hook of the text
// engine.
#pragma once

#include <cstdint>

// The start-up sequence. Returns once it has either started the game's
// main loop on the worker threads or requested shutdown (ExeShutdown).
void AppStartup ();

// The termination, after the main loop has ended.
void AppShutdown ();

// A command line that cannot be used is shown in a message box of this
// caption, and the program ends with this exit code.
constexpr const wchar_t * APP_COMMAND_LINE_CAPTION = L"Command line";
constexpr int APP_EXIT_BAD_COMMAND_LINE = 2;

// The text engine's download function: asks the downloader for one string
// file with the high-priority flag. Until the downloader runs, requests
// are kept in order for it to take.
void UiTextDownloadFile (uint32_t fileId);

constexpr unsigned APP_DOWNLOAD_FLAG_HIGH_PRIORITY = 0x10;

struct AppDownloadRequest {
    uint32_t fileId;
    unsigned flags;
};

// Moves up to capacity queued requests, oldest first, into out and
// returns how many were moved; the downloader calls it when it starts.
unsigned AppTakeQueuedDownloads (AppDownloadRequest out[], unsigned capacity);
