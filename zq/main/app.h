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
